#pragma once
// Passwords of the access levels.
//
// AccessPasswords turns passwords into salted hashes (libsodium
// crypto_pwhash_str, Argon2id, interactive limits) and checks entries against
// what the user database holds. The empty password stays an empty text, so a
// level without password is still recognisable in the table. A stored text
// that is not a hash is a clear password written by an older station; it is
// compared as it is until the user database converts it (AccessButton::InitDB).
//
// AccessSettings keeps the site's password settings in "access.ini" in the
// settings folder (HomePaths::settingsDir()):
//   [passwords]
//   default_hash = hash of the password that a new user database gives the
//                  adjuster and the technologist
//   master_hash  = hash of the master password
// A missing file or key is written with the station's defaults (the same
// passwords as always, given here only as their hashes). A site changes a
// password by writing it in clear under "default" or "master"; the next load
// replaces it by its hash and removes the clear text from the file. An
// unreadable default_hash gives the station's default; an unreadable
// master_hash switches the master password off (masterPasswordHash() empty).
//
// No function here writes a password or a hash to any log.
// Thread affinity: plain functions without shared state except the hash cost
// (set by tests before use) and the sodium library's own initialisation.
#include <QString>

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

    const QString& defaultPasswordHash() const { return m_defaultHash; }
    const QString& masterPasswordHash() const { return m_masterHash; }

private:
    QString m_defaultHash;
    QString m_masterHash;
};
