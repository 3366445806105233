#pragma once
// SqliteDatabase: one connection to one SQLite file.
//
// A caller hands over a complete SQL text (often a whole transaction from
// "BEGIN TRANSACTION;" to "COMMIT;") and afterwards reads the result table as
// texts: the header row in columnNames() and every cell, row after row, in
// values() (cell (r, c) is values()[r * columnCount() + c]; a NULL cell is an
// empty text). Failures are results: query() returns SQLite's result code,
// 0 on success, and 1 without touching anything when the object is not open
// or the text is empty.
//
// Outside text (names, entered values, event texts, passwords) never goes
// into the SQL text itself: query(sql, values) binds it as statement
// parameters ("?", "?NNN", ":name"), so a quote, semicolon or line break in a
// value is stored verbatim. Every bound value is stored as TEXT, exactly as a
// quoted literal would have been.
//
// When a failing text had opened a transaction itself (the connection was in
// autocommit mode before the text and is not any more), the transaction is
// rolled back, so that nothing of a failed "BEGIN ... COMMIT" text stays
// pending and the next write can begin its own transaction. A transaction the
// caller opened with an earlier text is left to the caller.
//
// Every connection starts with "PRAGMA synchronous=EXTRA": a commit that
// query() reports done survives a power cut also in the rollback-journal mode
// (see the constructor).
//
// A statement that finds the file locked by another connection waits up to
// kBusyTimeoutMs for the lock before it fails with "database is locked".
// That one time-out serves every connection to the station's databases, the
// read-only ones of the reports included (openReadOnly).
//
// Journal: the station's databases run in write-ahead-log mode
// (useWriteAheadLog), so a reader - a report, an export over years of rows,
// the plant feed - never blocks a writer's commit and a writer never blocks
// a reader; only two writers wait for each other. The WAL lives beside the
// file ("<file>-wal", "<file>-shm") until the last connection closes; a copy
// of the file alone, taken while the station runs, misses what is still in
// the WAL.
//
// A text of a single statement is prepared once and kept, reset, for the
// next call with the same text (at most kCachedStatements texts per
// connection); other texts are prepared on every call.
//
// Thread affinity: use an object from one thread only (the GUI thread in the
// station); there is no locking. Ownership: the object owns its connection
// and closes it on destruction. Not copyable.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

class SqliteDatabase
{
public:
    // Longest wait for another connection's lock, for every connection to
    // the station's databases. Short, because the station's writes run
    // inside the polling pass; in WAL mode only another writer holds a
    // writer up, and a write that still fails is queued and tried again on
    // the next pass (history and event log alike).
    static constexpr int kBusyTimeoutMs = 200;
    // Prepared statements kept per connection.
    static constexpr int kCachedStatements = 32;

    // Opens (creating when missing) the file at path for reading and writing.
    explicit SqliteDatabase(const QString& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs every statement of sql in order; keeps the rows of the statements
    // that return rows.
    int query(const QString& sql);
    // query() for the statements that set a file up at start, when another
    // program may hold the file for a moment: a busy file is tried again up
    // to kStartAttempts busy time-outs (about ten seconds) before the result
    // is given back.
    static constexpr int kStartAttempts = 50;
    int queryAtStart(const QString& sql);
    // As query(sql), with the statement parameters bound to values. The
    // values are taken in order across the statements of the text: each
    // statement takes as many as its highest parameter index. A statement
    // that would run short of values, or a last statement that would leave
    // values over, is not run and the text fails with SQLITE_RANGE.
    int query(const QString& sql, const QStringList& values);

    // How a commit reaches the disk (PRAGMA synchronous) in WAL mode:
    // Full syncs the WAL on every commit, so a transaction the station has
    // reported written survives a power cut; Normal syncs only at
    // checkpoints, so the last commits before a power cut may be lost (the
    // file stays consistent).
    enum class Synchronous { Normal, Full };
    // Switches the file to WAL mode (kept in the file) with the given
    // synchronous setting for this connection. False (lastError() says why)
    // when the mode could not be set, e.g. on a read-only file.
    bool useWriteAheadLog(Synchronous synchronous);
    // The file's journal mode as SQLite reports it ("wal", "delete", ...).
    QString journalMode();

    // A read-only connection to the file at path for a reader of its own
    // (reports, export), with the station's busy time-out; null when it
    // cannot be opened. extraFlags: e.g. SQLITE_OPEN_NOMUTEX for a
    // connection used by one thread only. Close with sqlite3_close_v2.
    static sqlite3* openReadOnly(const QString& path, int extraFlags = 0);

    bool isOpen() const { return m_open; }
    // True when the file is open but SQLite could only open it for reading
    // (a write-protected file): every write would fail.
    bool isReadOnly() const;
    int lastResult() const { return m_lastResult; }
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    const QStringList& columnNames() const { return m_columnNames; }
    const QStringList& values() const { return m_values; }
    // Cell (row, column) of the last result; empty text outside the table.
    QString value(int row, int column) const;
    const QString& lastError() const { return m_lastError; }
    const QString& path() const { return m_path; }

private:
    void clearResult();
    void failed(int rc, const QString& message, bool wasAutocommit);

    sqlite3* m_db = nullptr;
    bool m_open = false;
    int m_lastResult = 0;
    int m_rowCount = 0;
    int m_columnCount = 0;
    QString m_lastError;
    QString m_path;
    QStringList m_columnNames;
    QStringList m_values;
    // Prepared single-statement texts by their UTF-8 text.
    QHash<QByteArray, sqlite3_stmt*> m_statements;
};
