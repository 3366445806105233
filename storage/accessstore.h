#pragma once
// AccessStore: the station's user table and login throttling state, the only
// place that holds their SQL.
//
// "user.sqlite" keeps one row per access level in "usersimple"
// (access_level_id TEXT, password TEXT): the password is the salted hash made
// by AccessPasswords, or an empty text while the level has none. A new table
// gets no password at all: the adjuster and the technologist stay closed
// until the site sets their passwords (see AccessSession). The operator never
// has one. Clear passwords written by an older station are replaced by their
// hashes in prepare(); existing hashes are kept as they are, so a site's
// passwords keep working across an upgrade.
//
// "access_throttle" (access_level_id TEXT PRIMARY KEY, failures INTEGER,
// not_before INTEGER) keeps, per level, the count of failed logins in a row
// and the wall-clock time (ms since the epoch, UTC) before which no login to
// the level is tried: it survives a restart.
//
// No function here writes a password or a hash to any log.
//
// Thread affinity: the thread of the database object (the GUI thread).
// Ownership: the database is not owned and must outlive the store.
#include "storage/accesslevel.h"

#include <QList>
#include <QString>

#include <optional>

class SqliteDatabase;

class AccessStore
{
public:
    // The levels a login can choose, highest first as the table lists them.
    static constexpr AccessLevelTypes kLoginLevels[] = {AccessLevel::ACCESS_ADJUSTER,
                                                        AccessLevel::ACCESS_TECHNOLOGIST,
                                                        AccessLevel::ACCESS_OPERATOR};

    explicit AccessStore(SqliteDatabase* db);

    // Creates the tables, the rows of the three levels (without password),
    // clears an operator password set by hand and hashes clear passwords.
    // False on a database error (lastError()).
    bool prepare();
    SqliteDatabase* database() const { return m_db; }
    QString lastError() const;

    // The levels in the table, in the table's order.
    QList<AccessLevelTypes> levels() const;
    // The stored text of the level's password ("" for none); nothing when the
    // level has no row or the database fails.
    std::optional<QString> storedPassword(AccessLevelTypes level) const;
    // True when the level has a stored password.
    bool hasPassword(AccessLevelTypes level) const;
    // Stores the hash of password for the level (the operator: always "").
    // False when the password cannot be hashed or the database fails.
    bool setPassword(AccessLevelTypes level, const QString& password);

    // Stores an already made hash for a level that has no password yet.
    bool setStoredHashIfNone(AccessLevelTypes level, const QString& hash);

    struct Throttle {
        int failures = 0;
        qint64 notBeforeMs = 0; // wall clock, ms since the epoch; 0: none
        bool operator==(const Throttle&) const = default;
    };
    // A level without a throttling row (or a failing database) has none.
    Throttle throttle(AccessLevelTypes level) const;
    bool setThrottle(AccessLevelTypes level, const Throttle& state);

private:
    SqliteDatabase* m_db;
};
