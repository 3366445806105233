// libFuzzer target: the site's password settings file as a site may have
// edited it. Whatever "access.ini" holds, loading it must give a default
// password and a master password that are each a hash or none (never a hash
// an older version wrote by itself), leave no clear password in the file,
// and a second load must give the same.
//
// Input: the file's bytes. Each run uses a fresh home folder so that no
// cached copy of an earlier file can answer.
#include "storage/accesspasswords.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstddef>
#include <cstdint>

namespace
{

[[noreturn]] void broken()
{
    __builtin_trap();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QTemporaryDir& base()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    // Clear passwords in the file are hashed at the lowest cost, or a run
    // would take a tenth of a second.
    AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    if (!base().isValid())
        broken();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    static quint64 run = 0;
    const QString home = base().path() + QLatin1Char('/') + QString::number(run++);
    if (!QDir().mkpath(home + QLatin1String("/settings")))
        broken();
    qputenv("LINE_STATION_HOME", QFile::encodeName(home));
    {
        QFile file(AccessSettings::filePath());
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            broken();
    }

    const AccessSettings first = AccessSettings::load();
    for (const QString& h : {first.defaultPasswordHash(), first.masterPasswordHash()}) {
        if (!h.isEmpty() && !AccessPasswords::isHash(h))
            broken();
        if (AccessSettings::isRetiredFactoryHash(h))
            broken();
    }
    {
        const QSettings file(AccessSettings::filePath(), QSettings::IniFormat);
        for (const char* key : {"passwords/default", "passwords/master"}) {
            const QVariant v = file.value(QLatin1String(key));
            if (!v.toString().isEmpty() || !v.toStringList().join(QString()).isEmpty())
                broken(); // a clear password stayed in the file
        }
    }
    const AccessSettings second = AccessSettings::load();
    if (second.defaultPasswordHash() != first.defaultPasswordHash() ||
        second.masterPasswordHash() != first.masterPasswordHash())
        broken();

    QDir(home).removeRecursively();
    return 0;
}
