#pragma once
// The users' database "user.sqlite" in the data folder: table usersimple,
// one row per access level (access_level_id, password: a salted hash, or ""
// for none), and the login throttling. Opened here; every statement on its
// tables is AccessStore's (storage/accessstore.h).
//
// Thread affinity: GUI thread. Ownership: open() hands its new object to the
// caller.
#include <QString>

class SqliteDatabase;

namespace UserDatabase
{

inline constexpr const char* kFileName = "user.sqlite";

// Makes the data folder and opens "user.sqlite" there (created when
// missing) in WAL mode. Returns the object (owned by the caller); check
// isOpen().
SqliteDatabase* open(const QString& dataDir);

} // namespace UserDatabase
