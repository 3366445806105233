/*
 * Appends messages to a SQLite file and counts them, through one connection that is opened on
 * first use and kept until destruction. add() opens the file, creating it and the Rejected table
 * when needed, then binds the stream, sequence, local date and time, topic and payload into one
 * INSERT, prepared and finalized on each call. count() opens the file only when it already exists
 * and reads count(*). Once m_db is set, open() returns at once, so the table statement runs once
 * per connection.
 */
#include "storage/plantrejectedstore.h"

#include <QDateTime>
#include <QFile>
#include <sqlite3.h>

namespace
{
// Longest wait for another connection's lock on the file.
constexpr int kBusyTimeoutMs = 1000;

// IF NOT EXISTS lets open() run this on every new connection, whether the file is new or already
// holds rows. AUTOINCREMENT keeps SQLite from reusing the id of a deleted row.
const char* const kCreateSql =
    "CREATE TABLE IF NOT EXISTS Rejected (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "stream TEXT NOT NULL, seq INTEGER NOT NULL, date TEXT NOT NULL, time TEXT NOT NULL, "
    "topic TEXT NOT NULL, payload TEXT NOT NULL);";
} // namespace

PlantRejectedStore::~PlantRejectedStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool PlantRejectedStore::open(bool create, QString* error)
{
    if (m_db)
        return true;
    // Without create, a missing file is never made. count() relies on this to tell "no file" (0)
    // from "cannot be read" (-1) by checking whether the file exists again.
    if (!create && !QFile::exists(m_path))
        return false;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, kCreateSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can leave a handle even when it fails, so the message is read from that
        // handle before it is closed. Closing a null handle does nothing, and clearing m_db lets
        // the next call try again.
        if (error)
            *error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // The time-out is set only after a successful open. With it, a lock held by another connection
    // makes calls wait up to kBusyTimeoutMs instead of returning SQLITE_BUSY at once.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return true;
}

bool PlantRejectedStore::add(const QString& stream, qint64 seq, const QByteArray& topic,
                             const QByteArray& payload, QString* error)
{
    if (!open(true, error))
        return false;
    sqlite3_stmt* st = nullptr;
    const char* sql = "INSERT INTO Rejected (stream, seq, date, time, topic, payload) "
                      "VALUES (?,?,?,?,?,?)";
    if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The UTF-8 buffers outlive the bind calls. SQLITE_TRANSIENT also makes SQLite take its own
    // copy of each one before the step.
    const QByteArray s = stream.toUtf8();
    const QByteArray date = now.toString(QStringLiteral("yyyy.MM.dd")).toUtf8();
    const QByteArray time = now.toString(QStringLiteral("hh:mm:ss")).toUtf8();
    sqlite3_bind_text(st, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, seq);
    sqlite3_bind_text(st, 3, date.constData(), int(date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, time.constData(), int(time.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, topic.constData(), int(topic.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
    // An INSERT that succeeds ends with SQLITE_DONE. Any other code, such as busy past the
    // time-out, is reported as a failure.
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    return ok;
}

int PlantRejectedStore::count()
{
    // When the file exists but cannot be opened, -1 is returned. When there is no file, the count
    // is 0, and no file is created.
    if (!open(false, nullptr))
        return QFile::exists(m_path) ? -1 : 0;
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(m_db, "SELECT count(*) FROM Rejected", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
}
