#include "storage/accesspasswords.h"

#include "platform/durablefile.h"
#include "platform/homepaths.h"

#include <sodium.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QDebug>
#include <QSettings>
#include <QStringList>

namespace
{
// The station's default passwords, as hashes only (Argon2id, interactive
// limits): the adjuster's and technologist's password of a new user database,
// and the master password.
const char kDefaultPasswordHash[] = "$argon2id$v=19$m=65536,t=2,p=1$qXV8BptYDkohS3uvMlELyw$m/"
                                    "NarL8p5xKI66o456UGRh/5urU8H31ZaJuLptfksiQ";
const char kMasterPasswordHash[] = "$argon2id$v=19$m=65536,t=2,p=1$TnaooLj/"
                                   "wqtHlsJtRPWayQ$GpkyjECKezOFGRedzlV8d2Zzr1nVbNbI/tKsOWK/9Q4";

const char kFileName[] = "access.ini";
const char kDefaultHashKey[] = "passwords/default_hash";
const char kDefaultClearKey[] = "passwords/default";
const char kMasterHashKey[] = "passwords/master_hash";
const char kMasterClearKey[] = "passwords/master";

unsigned long long g_opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
std::size_t g_memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool g_unavailableForTests = false;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready && !g_unavailableForTests;
}

// Clears a buffer that held a password.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

// An INI value with commas is read back as a list; a hash has commas.
QString readText(const QSettings& s, const char* key)
{
    const QVariant v = s.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}
} // namespace

namespace AccessPasswords
{

QString hash(const QString& password, bool* ok)
{
    if (ok)
        *ok = true;
    if (password.isEmpty())
        return QString("");
    QByteArray clear = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool done =
        sodiumReady() && crypto_pwhash_str(out, clear.constData(), (unsigned long long)clear.size(),
                                           g_opsLimit, g_memLimit) == 0;
    wipe(clear);
    if (!done) {
        if (ok)
            *ok = false;
        return QString("");
    }
    return QString::fromLatin1(out);
}

bool available()
{
    return sodiumReady();
}

bool isHash(const QString& stored)
{
    if (!stored.startsWith(QLatin1String("$argon2")) || !sodiumReady())
        return false;
    const QByteArray s = stored.toLatin1();
    // -1 means the text is not a hash string libsodium can read.
    return crypto_pwhash_str_needs_rehash(s.constData(), g_opsLimit, g_memLimit) != -1;
}

bool matches(const QString& stored, const QString& entered)
{
    if (stored.isEmpty())
        return entered.isEmpty();
    // Without the hashing library no stored password can be checked: the
    // entry is refused rather than compared with the stored text.
    if (!sodiumReady()) {
        qCritical().noquote() << "AccessPasswords: the password library is not initialised, "
                                 "the password cannot be checked";
        return false;
    }
    // A text in the hash format is never a clear password, readable or not.
    if (stored.startsWith(QLatin1String("$argon2")) && !isHash(stored))
        return false;
    if (!isHash(stored))
        return stored == entered; // a clear password of an older database
    if (entered.isEmpty())
        return false;
    const QByteArray s = stored.toLatin1();
    QByteArray clear = entered.toUtf8();
    const bool ok = crypto_pwhash_str_verify(s.constData(), clear.constData(),
                                             (unsigned long long)clear.size()) == 0;
    wipe(clear);
    return ok;
}

void setHashCostForTests(unsigned long long opsLimit, std::size_t memLimit)
{
    g_opsLimit = opsLimit;
    g_memLimit = memLimit;
}

void setUnavailableForTests(bool unavailable)
{
    g_unavailableForTests = unavailable;
}

void restoreDefaultCost()
{
    g_opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    g_memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

} // namespace AccessPasswords

QString AccessSettings::filePath()
{
    return HomePaths::settingsDir() + QLatin1String(kFileName);
}

AccessSettings AccessSettings::load()
{
    AccessSettings result;
    result.m_defaultHash = QString::fromLatin1(kDefaultPasswordHash);
    result.m_masterHash = QString::fromLatin1(kMasterPasswordHash);
    const bool dirOk = HomePaths::ensureDir(HomePaths::settingsDir());
    const QSettings file(filePath(), QSettings::IniFormat);
    // What load writes back: keys to set (hashes) and clear keys to remove.
    QList<QPair<QString, QString>> toSet;
    QStringList toRemove;

    struct Entry {
        const char* hashKey;
        const char* clearKey;
        QString* value;
        const char* what;
        bool keepDefaultWhenUnreadable;
    };
    const Entry entries[] = {
        {kDefaultHashKey, kDefaultClearKey, &result.m_defaultHash, "default password", true},
        {kMasterHashKey, kMasterClearKey, &result.m_masterHash, "master password", false},
    };
    bool changed = false;
    for (const Entry& e : entries) {
        const QString clear = readText(file, e.clearKey);
        if (file.contains(QLatin1String(e.clearKey)) && !clear.isEmpty()) {
            // A site's new password: keep only its hash.
            bool ok = false;
            const QString h = AccessPasswords::hash(clear, &ok);
            if (ok) {
                *e.value = h;
                toSet.append({QLatin1String(e.hashKey), h});
                toRemove.append(QLatin1String(e.clearKey));
                changed = true;
                continue;
            }
            qWarning().noquote() << "AccessSettings: cannot hash the new" << e.what;
        }
        if (file.contains(QLatin1String(e.hashKey))) {
            const QString h = readText(file, e.hashKey);
            if (AccessPasswords::isHash(h)) {
                *e.value = h;
            } else if (e.keepDefaultWhenUnreadable) {
                qWarning().noquote() << "AccessSettings: unreadable" << e.what << "hash in"
                                     << filePath() << "- the default is used";
            } else {
                // Never fall back to a well-known master password.
                qWarning().noquote() << "AccessSettings: unreadable" << e.what << "hash in"
                                     << filePath() << "- it is switched off";
                e.value->clear();
            }
            continue;
        }
        toSet.append({QLatin1String(e.hashKey), *e.value});
        changed = true;
    }
    if (changed) {
        // The file is replaced as a whole (DurableFile): a power cut leaves
        // the old or the new passwords, never an empty or torn file; only the
        // owner may read it.
        QString reason;
        const bool written = dirOk && DurableFile::updateIni(
                                          filePath(),
                                          [&toSet, &toRemove](QSettings& ini) {
                                              for (const auto& kv : toSet)
                                                  ini.setValue(kv.first, kv.second);
                                              for (const QString& key : toRemove)
                                                  ini.remove(key);
                                          },
                                          &reason, true);
        if (!written)
            qWarning().noquote() << "AccessSettings: cannot write" << filePath() << reason;
    }
    return result;
}
