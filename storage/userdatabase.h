#pragma once
// The users' database "user.sqlite" in the data folder: table usersimple,
// one row per access level (access_level_id, password: a salted hash, or ""
// for none). The statements of every reader and writer of the table are
// here; the access dialogs run them through SqliteDatabase with their values
// bound as parameters.
//
// Thread affinity: GUI thread. Ownership: open() hands its new object to the
// caller.
#include <QString>

class SqliteDatabase;

namespace UserDatabase
{

inline constexpr const char* kFileName = "user.sqlite";

inline constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS usersimple (access_level_id TEXT, password TEXT);";
inline constexpr const char* kAllRowsSql = "SELECT * FROM usersimple";
// A new table: ? = adjuster level, its password, technologist level, its
// password, operator level (no password), in one transaction.
inline constexpr const char* kInsertLevelsSql =
    "BEGIN TRANSACTION;"
    "INSERT INTO usersimple (access_level_id, password) VALUES (?, ?);"
    "INSERT INTO usersimple (access_level_id, password) VALUES (?, ?);"
    "INSERT INTO usersimple (access_level_id, password) VALUES (?, '');"
    "COMMIT;";
// ? = level.
inline constexpr const char* kClearPasswordSql =
    "UPDATE usersimple SET password = '' WHERE access_level_id = ?";
inline constexpr const char* kRowPasswordsSql = "SELECT rowid, password FROM usersimple";
// ? = password, rowid.
inline constexpr const char* kSetRowPasswordSql =
    "UPDATE usersimple SET password = ? WHERE rowid = ?";
// ? = two levels.
inline constexpr const char* kCountWithoutPasswordSql =
    "SELECT COUNT(*) FROM usersimple WHERE password = '' AND access_level_id IN (?, ?)";
// ? = password, two levels.
inline constexpr const char* kSetMissingPasswordsSql =
    "UPDATE usersimple SET password = ? WHERE password = '' AND access_level_id IN (?, ?)";
inline constexpr const char* kLevelsSql = "SELECT access_level_id FROM usersimple";
// ? = level.
inline constexpr const char* kPasswordOfLevelSql =
    "SELECT password FROM usersimple WHERE access_level_id = ?";
// ? = password, level.
inline constexpr const char* kSetPasswordSql =
    "UPDATE usersimple SET password = ? WHERE access_level_id = ?";

// Makes the data folder and opens "user.sqlite" there (created when
// missing) in WAL mode. Returns the object (owned by the caller); check
// isOpen().
SqliteDatabase* open(const QString& dataDir);

} // namespace UserDatabase
