#pragma once
// Event log of the station: table Log in "log.sqlite", one row per event,
// and the texts of the events this subsystem writes. GUI-free; the station
// writes its events through a Queue (below), so an event that meets a locked
// or failing file is written later, in order; the returned warning text is
// shown in the main window's box.
//
// The event text, date and time are bound as statement parameters, so a
// quote, semicolon or line break in a text is stored verbatim.
//
// Thread affinity: GUI thread. Ownership: nothing here owns the database
// object passed in; openDatabase hands its new object to the caller.
#include "storage/weighthistory.h"

#include <QList>
#include <QString>

class SqliteDatabase;

namespace EventLog
{

inline constexpr const char* kFileName = "log.sqlite";

// AUTOINCREMENT in new databases: see WeightHistory::kCreateBatchSql.
inline constexpr const char* kCreateLogSql =
    "CREATE TABLE IF NOT EXISTS Log (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, time TEXT, "
    "log_str TEXT);";

// Index for the readers of the log: the logged days and the events of a range
// of days are found without reading every row.
inline constexpr const char* kCreateLogIndexSql =
    "CREATE INDEX IF NOT EXISTS Log_date ON Log(date);";

// The event log is an audit trail: a written row is never changed or deleted.
// The triggers make SQLite refuse any UPDATE or DELETE of Log, and an INSERT
// that would replace a row (REPLACE deletes without a DELETE trigger).
inline constexpr const char* kProtectLogSql =
    "CREATE TRIGGER IF NOT EXISTS Log_keep_rows BEFORE DELETE ON Log "
    "BEGIN SELECT RAISE(ABORT, 'Log rows are never deleted'); END;"
    "CREATE TRIGGER IF NOT EXISTS Log_keep_texts BEFORE UPDATE ON Log "
    "BEGIN SELECT RAISE(ABORT, 'Log rows are never changed'); END;"
    "CREATE TRIGGER IF NOT EXISTS Log_keep_ids BEFORE INSERT ON Log "
    "WHEN NEW.id IS NOT NULL AND EXISTS (SELECT 1 FROM Log WHERE id = NEW.id) "
    "BEGIN SELECT RAISE(ABORT, 'Log rows are never replaced'); END;";

// ? = date, time, text.
inline constexpr const char* kInsertLogSql =
    "BEGIN TRANSACTION;INSERT INTO Log (id, date, time, log_str) VALUES (NULL,?,?,?);COMMIT;";

// Makes the data folder, opens "log.sqlite" and creates the table. Returns the
// database object (owned by the caller) or null when the folder could not be
// made; *ok is true only when the file opened and the CREATE (table, index
// and the triggers that keep every row as written) succeeded.
SqliteDatabase* openDatabase(const QString& dataDir, bool* ok);

// Appends one row stamped with one reading of the clock. A missing or closed
// database returns an empty text without writing; a failing INSERT returns
// the warning text to show ("Ошибка записи ...: " + SQLite's error).
QString appendRecord(SqliteDatabase* db, const QString& text,
                     const WeightHistory::Clock& clock = WeightHistory::systemClock());

// The rows the station has logged but not yet written, in logging order.
// The station writes every event through a queue: a row that cannot be
// written now (the file locked by another writer, the disk full) stays with
// the clock reading of its event, and the rows logged after it wait behind
// it, so the log keeps the order of the events. flush() writes the waiting
// rows front first, up to kFlushRows of them in one transaction; on failure
// nothing of that transaction stays and the rows wait for the next flush.
// While no database is set the rows wait as well (a log being reopened).
// At most kMaxPendingRows wait; beyond that the oldest are dropped with a
// warning in the program's log.
//
// Thread affinity: the thread of its owner. Ownership: owns the waiting
// rows; not the database.
class Queue
{
public:
    static constexpr int kFlushRows = 256;
    static constexpr int kMaxPendingRows = 100000;

    // Takes the row, stamped with one reading of the clock now.
    void add(const QString& text, const WeightHistory::Clock& clock = WeightHistory::systemClock());
    // Writes the waiting rows. Returns an empty text when none is left, or
    // the warning text of the failed write ("Ошибка записи ...: " + SQLite's
    // error); a missing or closed database writes nothing and returns an
    // empty text. *written (optional) receives the rows written.
    QString flush(SqliteDatabase* db, int* written = nullptr);
    int pending() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Rows dropped because too many waited.
    qint64 dropped() const { return m_dropped; }

private:
    struct Row {
        WeightHistory::ClockStamp stamp;
        QString text;
    };
    QList<Row> m_rows;
    qint64 m_dropped = 0;
};

QString initErrorText(); // "Ошибка инициализации базы данных событий"
QString writeErrorText(); // "Ошибка записи в базу данных событий (таблица Log): "

// Event texts, in the records' language (RecordsLanguage); device is the
// doser's stored name, text a text in the records' language.
QString hexCode(qint64 code); // lower-case hexadecimal, no leading zeros: 10 -> "a"
QString workText(const QString& device, bool working);
QString errorText(const QString& device, const QString& text, qint32 code);
QString errorResetText(const QString& device, qint32 lastCode);
QString clearInformationText();
QString loginText(const QString& levelName);
// The audit part of a parameter change's line: " (было: <old>; уровень:
// <level>)"; without level when levelName is empty.
QString auditSuffix(const QString& oldValue, const QString& levelName);
// A parameter change without a text of its own (controller panel, test
// window): "<device>: <parameter>: <old> -> <new> (уровень: <level>)".
QString parameterChangeText(const QString& device, const QString& parameter,
                            const QString& oldValue, const QString& newValue,
                            const QString& levelName);
QString exitText();

} // namespace EventLog
