#include "storage/accesspasswords.h"

#include "platform/durablefile.h"
#include "platform/homepaths.h"

#include <sodium.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QDebug>
#include <QSettings>
#include <QStringList>
#include <utility>

namespace
{
// Hashes that older stations wrote into "access.ini" by themselves when the
// file had no password keys: the factory values of those versions. They are
// no site's choice, so a file that still holds one of them is read as if the
// key were missing (no default password, master password off). They are
// never accepted as a password.
const char kRetiredDefaultHash[] = "$argon2id$v=19$m=65536,t=2,p=1$qXV8BptYDkohS3uvMlELyw$m/"
                                   "NarL8p5xKI66o456UGRh/5urU8H31ZaJuLptfksiQ";
const char kRetiredMasterHash[] = "$argon2id$v=19$m=65536,t=2,p=1$TnaooLj/"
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

bool AccessSettings::isRetiredFactoryHash(const QString& stored)
{
    return stored == QLatin1String(kRetiredDefaultHash) ||
           stored == QLatin1String(kRetiredMasterHash);
}

AccessSettings AccessSettings::load()
{
    AccessSettings result;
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
        // Event-log texts: set anew, removed as an older version's, unreadable.
        const char* setNote;
        const char* retiredNote;
        const char* unreadableNote;
    };
    const Entry entries[] = {
        {kDefaultHashKey, kDefaultClearKey, &result.m_defaultHash, "default password",
         QT_TRANSLATE_NOOP("AccessSettings", "access.ini: задан пароль по умолчанию"),
         QT_TRANSLATE_NOOP("AccessSettings",
                           "access.ini: пароль по умолчанию старой версии удалён"),
         QT_TRANSLATE_NOOP("AccessSettings",
                           "access.ini: пароль по умолчанию не читается, не используется")},
        {kMasterHashKey, kMasterClearKey, &result.m_masterHash, "master password",
         QT_TRANSLATE_NOOP("AccessSettings", "access.ini: задан мастер-пароль"),
         QT_TRANSLATE_NOOP("AccessSettings", "access.ini: мастер-пароль старой версии отключён"),
         QT_TRANSLATE_NOOP("AccessSettings", "access.ini: мастер-пароль не читается, отключён")},
    };
    const auto note = [&result](const char* text) {
        result.m_notes << QCoreApplication::translate("AccessSettings", text);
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
                note(e.setNote);
                continue;
            }
            qWarning().noquote() << "AccessSettings: cannot hash the new" << e.what
                                 << "- the file's previous one stays";
            // The clear text never stays in the file.
            toRemove.append(QLatin1String(e.clearKey));
            changed = true;
        } else if (file.contains(QLatin1String(e.clearKey))) {
            toRemove.append(QLatin1String(e.clearKey));
            changed = true;
        }
        if (!file.contains(QLatin1String(e.hashKey)))
            continue; // not set by the site: none
        const QString h = readText(file, e.hashKey);
        if (isRetiredFactoryHash(h)) {
            // Written by an older station, not by the site.
            qWarning().noquote() << "AccessSettings: the" << e.what << "of an older version in"
                                 << filePath() << "is removed";
            toRemove.append(QLatin1String(e.hashKey));
            changed = true;
            note(e.retiredNote);
        } else if (AccessPasswords::isHash(h)) {
            *e.value = h;
        } else if (!h.isEmpty()) {
            // Never fall back to any built-in password.
            qWarning().noquote() << "AccessSettings: unreadable" << e.what << "hash in"
                                 << filePath() << "- it is switched off";
            note(e.unreadableNote);
        }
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
        if (!written && dirOk) {
            // A file with lines the INI reader cannot take is not edited in
            // place: it is written anew with what the station keeps in it (the
            // two hashes), so that no clear password ever stays.
            QByteArray text("[passwords]\n");
            for (const auto& [key, value] :
                 {std::pair<const char*, const QString&>{kDefaultHashKey, result.m_defaultHash},
                  std::pair<const char*, const QString&>{kMasterHashKey, result.m_masterHash}})
                if (!value.isEmpty())
                    text += QByteArray(key).mid(int(qstrlen("passwords/"))) + "=\"" +
                            value.toUtf8() + "\"\n";
            qWarning().noquote() << "AccessSettings: cannot edit" << filePath() << reason
                                 << "- written anew with the hashes only";
            if (!DurableFile::replace(filePath(), text, &reason, true))
                qWarning().noquote() << "AccessSettings: cannot write" << filePath() << reason;
        } else if (!written) {
            qWarning().noquote() << "AccessSettings: cannot write" << filePath() << reason;
        }
    }
    return result;
}

bool AccessSettings::setMasterPassword(const QString& password, QString* error)
{
    const bool dirOk = HomePaths::ensureDir(HomePaths::settingsDir());
    QString hash;
    if (!password.isEmpty()) {
        bool ok = false;
        hash = AccessPasswords::hash(password, &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("the password cannot be hashed");
            return false;
        }
    }
    // Replaced as a whole (DurableFile), readable by the owner only.
    QString reason;
    const bool written = dirOk && DurableFile::updateIni(
                                      filePath(),
                                      [&hash](QSettings& ini) {
                                          ini.remove(QLatin1String(kMasterClearKey));
                                          if (hash.isEmpty())
                                              ini.remove(QLatin1String(kMasterHashKey));
                                          else
                                              ini.setValue(QLatin1String(kMasterHashKey), hash);
                                      },
                                      &reason, true);
    if (!written) {
        if (error)
            *error = QStringLiteral("cannot write ") + filePath() + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}
