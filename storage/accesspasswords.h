#pragma once
// Passwords of the access levels.
//
// AccessPasswords turns passwords into salted hashes (libsodium
// crypto_pwhash_str, Argon2id, interactive limits) and checks entries against
// what the user database holds. The empty password stays an empty text, so a
// level without password is still recognisable in the table. A stored text
// that is not a hash is a clear password written by an older station; it is
// compared as it is until the user database converts it (AccessStore::prepare).
//
// AccessSettings keeps the site's password settings in "access.ini" in the
// settings folder (HomePaths::settingsDir()):
//   [passwords]
//   default_hash = hash of a password the site gives every level above the
//                  operator that has none yet (optional; none when missing)
//   master_hash  = hash of the master password (optional; the master
//                  password is off when missing)
// The program holds no password of its own: a missing file or key means no
// such password. A site sets a password by writing it in clear under
// "default" or "master"; the next load replaces it by its hash and removes
// the clear text from the file. An unreadable hash, or a hash that an older
// version wrote there by itself, counts as none (and the latter is removed).
//
// No function here writes a password or a hash to any log.
// Thread affinity: plain functions without shared state except the hash cost
// (set by tests before use) and the sodium library's own initialisation.
#include <QString>
#include <QStringList>

#include <cstddef>

namespace AccessPasswords
{
// Salted hash of password; "" for "", and "" when hashing fails (out of memory)
// together with ok = false.
QString hash(const QString& password, bool* ok = nullptr);
// False when the hashing library could not be initialised: then no password
// other than the empty one is accepted (matches() fails closed) and hash()
// fails.
bool available();
// True when stored is a password hash written by hash().
bool isHash(const QString& stored);
// True when entered is the password that stored represents: "" matches "",
// a hash matches the password it was made from, a clear text matches itself.
// A non-empty stored text never matches while available() is false.
bool matches(const QString& stored, const QString& entered);

// Test hook: cost of the hashes made from now on (the verification of a hash
// always uses the cost written in it). restoreDefaultCost() goes back to
// crypto_pwhash's interactive limits.
void setHashCostForTests(unsigned long long opsLimit, std::size_t memLimit);
void restoreDefaultCost();
// Test hook: behaves as if the hashing library had failed to initialise.
void setUnavailableForTests(bool unavailable);
} // namespace AccessPasswords

class AccessSettings
{
public:
    // "<settings folder>/access.ini".
    static QString filePath();
    // Reads the file (completing it with the defaults and hashing clear
    // entries, as above). A file that cannot be written still gives usable
    // values: the defaults, or what could be read.
    static AccessSettings load();

    // Empty when the site set none.
    const QString& defaultPasswordHash() const { return m_defaultHash; }
    // One event-log line per change the load found or made in the file (a
    // password set in clear and now hashed, an older version's hash removed,
    // an unreadable hash); never a password.
    const QStringList& notes() const { return m_notes; }
    const QString& masterPasswordHash() const { return m_masterHash; }

    // Stores the hash of the master password ("" switches it off). False with
    // the reason in *error when the file cannot be written.
    static bool setMasterPassword(const QString& password, QString* error = nullptr);
    // True for a hash that an older version wrote into the file by itself.
    static bool isRetiredFactoryHash(const QString& stored);

private:
    QString m_defaultHash;
    QString m_masterHash;
    QStringList m_notes;
};
