/*
 * Keeps the station's user table and login throttle table through a SqliteDatabase it does not
 * own. prepare() must run before the other calls: it creates both tables, adds a row without
 * password for each missing login level, empties the operator's password and hashes clear ones.
 * The password calls read and write a level's usersimple row, and the throttle calls read and
 * replace its one access_throttle row; both tables key a level by its number as text.
 */
#include "storage/accessstore.h"

#include "storage/accesspasswords.h"
#include "storage/sqlitedatabase.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAccessStore, "line.access.store")

namespace
{
const char kCreateUsers[] =
    "CREATE TABLE IF NOT EXISTS usersimple (access_level_id TEXT, password TEXT);";
const char kCreateThrottle[] = "CREATE TABLE IF NOT EXISTS access_throttle (access_level_id TEXT "
                               "PRIMARY KEY, failures INTEGER, not_before INTEGER);";

// Key of a level in both tables: its enum value as decimal text, since access_level_id is a TEXT
// column.
QString id(AccessLevelTypes level)
{
    return QString::number(int(level));
}
} // namespace

AccessStore::AccessStore(SqliteDatabase* db) : m_db(db) {}

QString AccessStore::lastError() const
{
    return m_db ? m_db->lastError() : QStringLiteral("no database");
}

bool AccessStore::prepare()
{
    if (!m_db || !m_db->isOpen())
        return false;
    if (m_db->query(QString::fromLatin1(kCreateUsers)) != 0 ||
        m_db->query(QString::fromLatin1(kCreateThrottle)) != 0)
        return false;
    // Every level gets its row, without password: a new table opens nothing
    // above the operator. One transaction, so that a cut-off start never
    // leaves a table with only some of the levels.
    QString missing;
    QStringList ids;
    // A level counts as present when at least one row carries its id; only absent levels get an
    // INSERT, so running prepare() again adds nothing.
    for (AccessLevelTypes level : kLoginLevels) {
        if (m_db->query(QStringLiteral("SELECT COUNT(*) FROM usersimple WHERE access_level_id = ?"),
                        {id(level)}) != 0)
            return false;
        if (m_db->value(0, 0).toInt() > 0)
            continue;
        missing +=
            QStringLiteral("INSERT INTO usersimple (access_level_id, password) VALUES (?, '');");
        ids << id(level);
    }
    // Each INSERT takes one id from ids, in the order the statements were added; with every level
    // present no transaction is run.
    if (!ids.isEmpty() &&
        m_db->query(QStringLiteral("BEGIN TRANSACTION;") + missing + QStringLiteral("COMMIT;"),
                    ids) != 0)
        return false;
    // The operator never has a password; this also clears one set by hand.
    if (m_db->query(QStringLiteral("UPDATE usersimple SET password = '' WHERE access_level_id = ?"),
                    {id(AccessLevel::ACCESS_OPERATOR)}) != 0)
        return false;

    // A database of an older station may hold clear passwords: keep only
    // their hashes from now on.
    if (m_db->query(QStringLiteral("SELECT rowid, password FROM usersimple")) != 0)
        return false;
    const QStringList cells = m_db->values(); // rowid, password per row
    // values() gives the cells flat, two per row; the i + 1 bound skips a lone trailing cell.
    for (int i = 0; i + 1 < cells.size(); i += 2) {
        const QString& stored = cells.at(i + 1);
        if (stored.isEmpty() || AccessPasswords::isHash(stored))
            continue;
        // A text with the Argon2 prefix that isHash() does not accept is left as it is rather than
        // hashed as if it were a password.
        if (stored.startsWith(QLatin1String("$argon2")))
            continue; // an unreadable hash: never taken for a clear password
        bool ok = false;
        const QString hashed = AccessPasswords::hash(stored, &ok);
        if (!ok)
            continue; // compared in clear until the next start
        if (m_db->query(QStringLiteral("UPDATE usersimple SET password = ? WHERE rowid = ?"),
                        {hashed, cells.at(i)}) != 0)
            return false;
    }
    return true;
}

QList<AccessLevelTypes> AccessStore::levels() const
{
    QList<AccessLevelTypes> result;
    if (!m_db || m_db->query(QStringLiteral("SELECT access_level_id FROM usersimple")) != 0)
        return result;
    // Non-numeric ids and numbers outside the adjuster to operator range are skipped, and a level
    // with several rows is listed once.
    for (int r = 0; r < m_db->rowCount(); ++r) {
        bool ok = false;
        const int level = m_db->value(r, 0).toInt(&ok);
        if (ok && level >= AccessLevel::ACCESS_ADJUSTER && level <= AccessLevel::ACCESS_OPERATOR &&
            !result.contains(AccessLevelTypes(level)))
            result.append(AccessLevelTypes(level));
    }
    return result;
}

std::optional<QString> AccessStore::storedPassword(AccessLevelTypes level) const
{
    if (!m_db ||
        m_db->query(QStringLiteral("SELECT password FROM usersimple WHERE access_level_id = ?"),
                    {id(level)}) != 0) {
        qCWarning(lcAccessStore).noquote() << "user table:" << lastError();
        return std::nullopt;
    }
    // No row gives nothing, as a failing query does, but only the failure is logged; with several
    // rows the first returned counts.
    if (m_db->rowCount() == 0)
        return std::nullopt;
    return m_db->value(0, 0);
}

bool AccessStore::hasPassword(AccessLevelTypes level) const
{
    const std::optional<QString> stored = storedPassword(level);
    return stored && !stored->isEmpty();
}

bool AccessStore::setPassword(AccessLevelTypes level, const QString& password)
{
    if (!m_db)
        return false;
    bool ok = false;
    // The operator's text is always empty; for other levels an empty password hashes to "" and is
    // refused below, so no level is cleared here.
    const QString stored =
        level == AccessLevel::ACCESS_OPERATOR ? QString("") : AccessPasswords::hash(password, &ok);
    if (level != AccessLevel::ACCESS_OPERATOR && (!ok || stored.isEmpty()))
        return false;
    // SELECT changes() gives the rows the UPDATE touched: a level without a row returns false
    // though the UPDATE succeeded.
    return m_db->query(
               QStringLiteral("UPDATE usersimple SET password = ? WHERE access_level_id = ?"),
               {stored, id(level)}) == 0 &&
           m_db->query(QStringLiteral("SELECT changes()")) == 0 && m_db->value(0, 0).toInt() > 0;
}

bool AccessStore::setStoredHashIfNone(AccessLevelTypes level, const QString& hash)
{
    if (!m_db || level == AccessLevel::ACCESS_OPERATOR || !AccessPasswords::isHash(hash))
        return false;
    // The WHERE keeps an existing password; the result is still true then, since only the
    // statement's success is checked.
    return m_db->query(
               QStringLiteral("UPDATE usersimple SET password = ? WHERE access_level_id = ? "
                              "AND (password IS NULL OR password = '')"),
               {hash, id(level)}) == 0;
}

AccessStore::Throttle AccessStore::throttle(AccessLevelTypes level) const
{
    Throttle t;
    // A failing query or a missing row leaves the zero Throttle: no failures, no waiting time.
    if (!m_db ||
        m_db->query(QStringLiteral("SELECT failures, not_before FROM access_throttle "
                                   "WHERE access_level_id = ?"),
                    {id(level)}) != 0 ||
        m_db->rowCount() == 0)
        return t;
    t.failures = m_db->value(0, 0).toInt();
    t.notBeforeMs = m_db->value(0, 1).toLongLong();
    return t;
}

bool AccessStore::setThrottle(AccessLevelTypes level, const Throttle& state)
{
    if (!m_db)
        return false;
    // access_level_id is the primary key, so REPLACE keeps one row per level and overwrites both
    // numbers.
    return m_db->query(QStringLiteral("INSERT OR REPLACE INTO access_throttle "
                                      "(access_level_id, failures, not_before) VALUES (?, ?, ?)"),
                       {id(level), QString::number(state.failures),
                        QString::number(state.notBeforeMs)}) == 0;
}
