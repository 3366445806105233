#pragma once
// Weight history of the dosers: reporting periods (table Batch) anchored to
// the controller's non-resettable total weight counter, and one Task row per
// recorded increase of the open period's weight, in "data.sqlite".
//
// Everything here is GUI-free: the counter arithmetic, the weight texts, the
// SQL of both tables and the two operations that use them (the history step
// of one doser and the opening of a new period). The main window copies a
// doser's fields into a HistoryRecord, runs the operation and copies them
// back; it shows the returned error texts in its own boxes.
//
// Every statement that carries a value (doser id and name, dates, counters,
// weights) binds it as a parameter; the stored values are the same texts a
// quoted literal would have given.
//
// Thread affinity: GUI thread (the database object has no locking).
// Ownership: nothing here owns the database object passed in.
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

class SqliteDatabase;

namespace WeightHistory
{

// File name of the history database under the data folder.
inline constexpr const char* kFileName = "data.sqlite";

inline constexpr const char* kCreateBatchSql =
    "CREATE TABLE IF NOT EXISTS Batch (id INTEGER PRIMARY KEY, doser_id TEXT NOT NULL, "
    "doser_name TEXT NOT NULL, date_begin TEXT NOT NULL, time_begin TEXT NOT NULL, "
    "weight_scale_begin INTEGER NOT NULL, decimal_digits_begin INTEGER NOT NULL, "
    "uploaded_weight_total_begin TEXT NOT NULL, date_end TEXT, time_end TEXT, "
    "weight_scale_end INTEGER, decimal_digits_end INTEGER, uploaded_weight_total_end TEXT, "
    "batch_weight TEXT);";

inline constexpr const char* kCreateTaskSql =
    "CREATE TABLE IF NOT EXISTS Task (id INTEGER PRIMARY KEY, batch_id TEXT, doser_id TEXT, "
    "doser_name TEXT, date TEXT, time TEXT, uploaded_weight TEXT);";

// Indexes for the readers of the history: the periods of a range of days and
// the doses of one period are looked up without reading every row.
inline constexpr const char* kCreateBatchIndexSql =
    "CREATE INDEX IF NOT EXISTS Batch_date_begin ON Batch(date_begin);";
inline constexpr const char* kCreateTaskIndexSql =
    "CREATE INDEX IF NOT EXISTS Task_batch_id ON Task(batch_id);";

// ? = doser id.
inline constexpr const char* kOpenPeriodSql =
    "BEGIN TRANSACTION; SELECT id, uploaded_weight_total_begin FROM Batch WHERE doser_id = ? "
    "AND uploaded_weight_total_end IS NULL; COMMIT;";

// ? = batch id, doser id.
inline constexpr const char* kTaskSumSql =
    "SELECT SUM(uploaded_weight) FROM Task WHERE (batch_id == ?) AND (doser_id = ?) "
    "GROUP BY doser_id;";

// ? = batch id, doser id, doser name, date, time, weight text.
inline constexpr const char* kInsertTaskSql =
    "BEGIN TRANSACTION;INSERT INTO Task (id, batch_id, doser_id, doser_name, date, time, "
    "uploaded_weight) VALUES (NULL,?,?,?,?,?,?);COMMIT;";

// ? = date, time, unit, digits, end counter, weight text, period id.
inline constexpr const char* kClosePeriodSql =
    "BEGIN TRANSACTION;UPDATE Batch SET date_end = ?, time_end = ?, weight_scale_end = ?, "
    "decimal_digits_end = ?, uploaded_weight_total_end = ?, batch_weight = ? WHERE id = ?; "
    "COMMIT;";

// ? = doser id, doser name, date, time, unit, digits, begin counter.
inline constexpr const char* kOpenNewPeriodSql =
    "BEGIN TRANSACTION;INSERT INTO Batch (id, doser_id, doser_name, date_begin, time_begin, "
    "weight_scale_begin, decimal_digits_begin, uploaded_weight_total_begin, date_end, time_end, "
    "weight_scale_end, decimal_digits_end, uploaded_weight_total_end, batch_weight) VALUES "
    "(NULL, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL, NULL, NULL, NULL);COMMIT;";

// Warning texts of the history.
QString taskWriteErrorText();    // "Ошибка записи ... (таблица Task): "
QString noConnectionText();      // new period without a counter reading
QString newPeriodQuestionText(); // "начать новый отчётный период?"
QString lookupErrorText();       // lookup failed at a new-period request
QString closeErrorText();        // UPDATE of the old period failed
QString insertErrorText();       // INSERT of the new period failed
QString newPeriodLogText(const QString& deviceName); // "%1: начат новый отчётный период"
QString initErrorText(); // "Ошибка инициализации базы данных истории веса"

// Counter difference from begin to now in the doser's unit: the unsigned
// 32-bit difference (so a wrapped counter still counts forward) divided by
// 10 to the power of digits.
double counterDifference(quint32 begin, quint32 now, int decimalDigits);
// Doser unit (0 g, 1 kg, 2 t, other values as kg) to kilograms and back.
double toKilograms(double value, int weightUnit);
double fromKilograms(double kilograms, int weightUnit);
// Weight text of the stored columns: general format, 6 significant digits.
QString weightText(double kilograms);
// Whether diff (in the doser's unit) is a real increase: the counter moves in
// whole steps of 10^-digits, so anything below half a step is rounding left
// over from the kilogram texts and is no weight.
bool isIncrease(double diff, int decimalDigits);

// Date and time of one clock reading, "yyyy.MM.dd" and "hh:mm:ss".
struct ClockStamp {
    QString date;
    QString time;
};
ClockStamp stampOf(const QDateTime& when);
// The clock used by the operations below; tests replace it.
using Clock = std::function<QDateTime()>;
Clock systemClock();

// The fields of a doser's status record that the history uses.
struct HistoryRecord {
    int batchId = 0;
    QString doserId;
    int decimalDigits = 0;
    int weightUnit = 0;
    quint32 totalWeightCounter = 0;
    double batchWeight = 0;
    double loggedBatchWeight = 0;
    bool needTaskResum = false;
};

// Result of the open-period lookup.
struct OpenPeriod {
    bool ok = false;    // the statement ran (result 0)
    bool found = false; // a period is open
    int id = 0;
    quint32 beginCounter = 0;
};
OpenPeriod lookupOpenPeriod(SqliteDatabase* db, const QString& doserId);

// Makes the data folder, opens "data.sqlite" there and creates both tables
// and their indexes (an older file gets the indexes here). Returns the
// database object (owned by the caller) or null when the folder could not be
// made; *ok is true only when the file opened and every CREATE succeeded.
SqliteDatabase* openDatabase(const QString& dataDir, bool* ok);

// The history step of one doser, run on every pass before its refresh.
// connectionGood: the device is not in the need-to-be-checked state.
// Returns an empty text, or the warning text to show when a Task row could
// not be written (the increase then counts as logged and is not retried).
struct StepResult {
    bool wroteTask = false;
    QString warning;
};
StepResult historyStep(HistoryRecord& r, bool connectionGood, const QString& deviceName,
                       SqliteDatabase* db, const Clock& clock = systemClock());

// Closes the open period of the doser (if any) at counter c and opens a new
// one beginning at c. On success batchWeight and loggedBatchWeight are 0 and
// batchId is left for the next step to find. Returns an empty text on success
// or the warning text to show; a failing statement leaves the state before it.
QString startNewPeriod(HistoryRecord& r, quint32 c, const QString& deviceName, SqliteDatabase* db,
                       const Clock& clock = systemClock());

} // namespace WeightHistory
