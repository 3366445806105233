#pragma once
// Reading side of the weight history for the shift chart: the start of one
// reporting period (table Batch) and its Task rows, each row one recorded
// increase of the period's weight with the time it was written.
//
// Every value is bound as a statement parameter. Rows whose date, time or
// weight cannot be read are left out and counted, so a damaged row never
// turns into a point at a wrong place.
//
// Thread affinity: the thread that uses the database object (the GUI thread
// in the station). Ownership: nothing here owns the database object.
#include <QDateTime>
#include <QList>
#include <QString>

class SqliteDatabase;

namespace ShiftHistory
{

// ? = period id.
inline constexpr const char* kPeriodStartSql =
    "SELECT date_begin, time_begin FROM Batch WHERE id = ?;";

// ? = period id, doser id, last row id already read.
inline constexpr const char* kDosesSql =
    "SELECT id, date, time, uploaded_weight FROM Task WHERE batch_id = ? AND doser_id = ? "
    "AND id > ? ORDER BY id;";

// Local date and time of the stored "yyyy.MM.dd" and "hh:mm:ss" texts;
// invalid when either does not read.
QDateTime stampTime(const QString& date, const QString& time);

struct PeriodStart {
    bool ok = false;    // the statement ran
    bool found = false; // the row exists and its start reads
    QDateTime begin;
};
PeriodStart readPeriodStart(SqliteDatabase* db, int periodId);

struct Dose {
    qint64 rowId = 0;
    QDateTime when;
    double kilograms = 0;
};
struct Doses {
    bool ok = false;      // the statement ran
    QList<Dose> doses;    // in row order
    int skipped = 0;      // rows that did not read
    qint64 lastRowId = 0; // highest row id seen, read or skipped (0 = none)
    QString error;        // the database's error text when !ok
};
// The Task rows of period periodId and doser doserId written after row
// afterRowId.
Doses readDoses(SqliteDatabase* db, int periodId, const QString& doserId, qint64 afterRowId = 0);

} // namespace ShiftHistory
