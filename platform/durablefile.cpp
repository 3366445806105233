#include "platform/durablefile.h"

#include "platform/sitefilewrites.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryFile>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcDurableFile, "line.durablefile")

namespace DurableFile
{
namespace
{

#ifdef Q_OS_WIN
QString lastSystemError()
{
    return QStringLiteral("error %1").arg(GetLastError());
}
#else
QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// write() until everything is written or a real error.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
#endif

class SystemDisk final : public Disk
{
public:
    bool writeNew(const QString& path, const QByteArray& bytes, bool ownerOnly,
                  QString* error) override
    {
#ifdef Q_OS_WIN
        Q_UNUSED(ownerOnly);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            *error = f.errorString();
            return false;
        }
        f.close();
        return true;
#else
        const QByteArray name = QFile::encodeName(path);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
        if (fd < 0) {
            *error = lastSystemError();
            return false;
        }
        const bool ok = writeAll(fd, bytes.constData(), bytes.size());
        if (!ok)
            *error = lastSystemError();
        ::close(fd);
        return ok;
#endif
    }

    bool syncFile(const QString& path, QString* error) override
    {
#ifdef Q_OS_WIN
        const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            *error = lastSystemError();
            return false;
        }
        const bool ok = FlushFileBuffers(h);
        if (!ok)
            *error = lastSystemError();
        CloseHandle(h);
        return ok;
#else
        return syncPath(path, O_WRONLY, error);
#endif
    }

    bool rename(const QString& from, const QString& to, QString* error) override
    {
#ifdef Q_OS_WIN
        const bool ok = MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                                    reinterpret_cast<const wchar_t*>(to.utf16()),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
        const bool ok =
            ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
        if (!ok)
            *error = lastSystemError();
        return ok;
    }

    bool syncFolder(const QString& folder, QString* error) override
    {
#ifdef Q_OS_WIN
        // MOVEFILE_WRITE_THROUGH has flushed the rename already.
        Q_UNUSED(folder);
        Q_UNUSED(error);
        return true;
#else
        return syncPath(folder, O_RDONLY | O_DIRECTORY, error);
#endif
    }

    void remove(const QString& path) override { QFile::remove(path); }

private:
#ifndef Q_OS_WIN
    static bool syncPath(const QString& path, int flags, QString* error)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
        if (fd < 0) {
            *error = lastSystemError();
            return false;
        }
        int rc;
        do {
            rc = ::fsync(fd);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0)
            *error = lastSystemError();
        ::close(fd);
        return rc == 0;
    }
#endif
};

// The temporary file of a replacement: "<name>.new-<12 hex digits>".
const char kTempInfix[] = ".new-";

std::atomic<Disk*> g_testDisk{nullptr};

Disk& disk()
{
    Disk* d = g_testDisk.load();
    return d ? *d : systemDisk();
}

// QSettings keeps INI files it read in a process-wide cache and reads a
// file again only when its size or modification time (in milliseconds)
// changed: a new file of the same size written within the same millisecond
// gets a later time, so no reader keeps the old values.
void keepTimeMovingForward(const QString& temp, const QFileInfo& target)
{
    const QFileInfo fresh(temp);
    const QDateTime old = target.lastModified();
    if (fresh.size() != target.size() || fresh.lastModified() > old)
        return;
    QFile f(temp);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(old.addMSecs(1), QFileDevice::FileModificationTime);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

Disk& systemDisk()
{
    static SystemDisk d;
    return d;
}

void setDiskForTests(Disk* d)
{
    g_testDisk.store(d);
}

bool replace(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // A name of our own beside the target: same file system, so the rename
    // is atomic; never a name another writer could be using.
    const QString temp = folder + QLatin1Char('/') + target.fileName() + QLatin1String(kTempInfix) +
                         QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString reason;
    Disk& d = disk();
    // A power cut in an earlier replacement can leave its temporary file
    // behind: it is never the file, so it goes.
    const QStringList stale = QDir(folder).entryList(
        {target.fileName() + QLatin1String(kTempInfix) + QLatin1Char('*')},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : stale)
        d.remove(folder + QLatin1Char('/') + name);
    bool ok = d.writeNew(temp, bytes, ownerOnly, &reason);
    if (ok && target.exists()) {
        // a file the site set up keeps its permissions
        ok = QFile::setPermissions(temp, QFile::permissions(path));
        if (!ok)
            reason = QStringLiteral("cannot set the permissions of %1").arg(temp);
        keepTimeMovingForward(temp, target);
    }
    ok = ok && d.syncFile(temp, &reason);
    if (ok) {
        // A watched site file: the watcher of outside changes learns that
        // this content is the station's own.
        SiteFileWrites::OwnWrite own(path);
        ok = d.rename(temp, path, &reason);
        if (ok)
            own.done(bytes);
    }
    if (!ok) {
        d.remove(temp);
        setError(error, reason);
        qCWarning(lcDurableFile) << "cannot replace" << path << ":" << reason;
        return false;
    }
    // The new name is in place; only the folder sync makes it survive a
    // power cut.
    if (!d.syncFolder(folder, &reason)) {
        setError(error, reason);
        qCWarning(lcDurableFile) << "cannot sync the folder of" << path << ":" << reason;
        return false;
    }
    return true;
}

bool updateIni(const QString& path, const std::function<void(QSettings&)>& edit, QString* error,
               bool ownerOnly)
{
    QByteArray before;
    if (QFileInfo::exists(path)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            setError(error, in.errorString());
            return false;
        }
        before = in.readAll();
        if (in.error() != QFileDevice::NoError) {
            setError(error, in.errorString());
            return false;
        }
    }
    // The scratch copy lives in the temporary folder, away from the
    // settings: only replace() touches the settings folder.
    QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/line-ini-XXXXXX.ini"));
    if (!scratch.open() || scratch.write(before) != before.size() || !scratch.flush()) {
        setError(error, scratch.errorString());
        return false;
    }
    scratch.close();
    QByteArray after;
    {
        QSettings ini(scratch.fileName(), QSettings::IniFormat);
        edit(ini);
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            setError(error, QStringLiteral("cannot write the scratch copy %1").arg(scratch.fileName()));
            return false;
        }
    }
    QFile out(scratch.fileName());
    if (!out.open(QIODevice::ReadOnly)) {
        setError(error, out.errorString());
        return false;
    }
    after = out.readAll();
    return replace(path, after, error, ownerOnly);
}

} // namespace DurableFile
