#pragma once
// Event log of the station: table Log in "log.sqlite", one row per event,
// each in its own transaction, and the texts of the events this subsystem
// writes. GUI-free; the main window's addLogRecord runs appendRecord and
// shows the returned warning text in its box.
//
// The event text, date and time are bound as statement parameters, so a
// quote, semicolon or line break in a text is stored verbatim.
//
// Thread affinity: GUI thread. Ownership: nothing here owns the database
// object passed in; openDatabase hands its new object to the caller.
#include "storage/weighthistory.h"

#include <QString>

class SqliteDatabase;

namespace EventLog
{

inline constexpr const char* kFileName = "log.sqlite";

inline constexpr const char* kCreateLogSql =
    "CREATE TABLE IF NOT EXISTS Log (id INTEGER PRIMARY KEY, date TEXT, time TEXT, log_str TEXT);";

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

QString initErrorText(); // "Ошибка инициализации базы данных событий"
QString writeErrorText(); // "Ошибка записи в базу данных событий (таблица Log): "

// Event texts.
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
