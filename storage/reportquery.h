#pragma once
// Runs a read statement of the reports window straight into a row store.
//
// The statement text is one of the window's fixed templates; the values that
// come from the data (days, a period id) are bound as parameters, never pasted
// into the text. Rows stream from SQLite into the store cell by cell, so a
// year of history never exists as a list of strings.
//
// Thread affinity: the caller's thread; the connection must not be used by
// another thread at the same time.
#include "storage/reportrowstore.h"

#include <QString>
#include <QStringList>

struct sqlite3;

namespace ReportQuery
{

// The fixed statements of the window. "?" stands where the values go: the
// day list of a range is written as "?,?,?" by inPlaceholders().
extern const char* const dayListSql; // "SELECT date FROM Log GROUP BY date ORDER BY id;"
extern const char* const batchSql;   // reporting periods of a day set
extern const char* const taskSql;    // doses of one period
extern const char* const logSql;     // events of a day set
// Events of every logged day, right after the day list was read from the same
// table on the same thread (nothing can be written in between): the same rows
// in the same order as logSql over the whole list, without a lookup per row.
extern const char* const logAllDaysSql;

// Debug texts written before the database's error text.
extern const char* const dayListError;
extern const char* const batchError;
extern const char* const taskError;
extern const char* const logError;

// "?,?,...,?" with n marks (n >= 1), to fill %1 of an IN (...) template.
QString inPlaceholders(int n);

// Prepares every statement of sql in turn, binds values to the "?" marks in
// order (as text) and appends the rows of the statements that return rows to
// store (a NULL cell is an empty text). Returns the SQLite result code, 0 on
// success; on failure the error text goes to *error and the store keeps the
// rows read so far (callers clear it). Returns 1 when db is null or sql empty.
int run(sqlite3* db, const QString& sql, const QStringList& values, ReportRowStore& store,
        QString* error = nullptr);

} // namespace ReportQuery
