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
#include <QList>
#include <QString>
#include <cmath>
#include <QtGlobal>
#include <functional>

class SqliteDatabase;

namespace WeightHistory
{

// File name of the history database under the data folder.
inline constexpr const char* kFileName = "data.sqlite";

// New databases take AUTOINCREMENT ids: an id is never used twice, also
// after the newest rows were removed, so the readers that remember ids (the
// plant publisher) never take a new row for one they have seen. Tables of
// existing databases stay as they were made.
inline constexpr const char* kCreateBatchSql =
    "CREATE TABLE IF NOT EXISTS Batch (id INTEGER PRIMARY KEY AUTOINCREMENT, doser_id TEXT NOT "
    "NULL, "
    "doser_name TEXT NOT NULL, date_begin TEXT NOT NULL, time_begin TEXT NOT NULL, "
    "weight_scale_begin INTEGER NOT NULL, decimal_digits_begin INTEGER NOT NULL, "
    "uploaded_weight_total_begin TEXT NOT NULL, date_end TEXT, time_end TEXT, "
    "weight_scale_end INTEGER, decimal_digits_end INTEGER, uploaded_weight_total_end TEXT, "
    "batch_weight TEXT);";

inline constexpr const char* kCreateTaskSql =
    "CREATE TABLE IF NOT EXISTS Task (id INTEGER PRIMARY KEY AUTOINCREMENT, batch_id TEXT, "
    "doser_id TEXT, "
    "doser_name TEXT, date TEXT, time TEXT, uploaded_weight TEXT);";

// Indexes for the readers of the history: the periods of a range of days and
// the doses of one period are looked up without reading every row.
inline constexpr const char* kCreateBatchIndexSql =
    "CREATE INDEX IF NOT EXISTS Batch_date_begin ON Batch(date_begin);";
inline constexpr const char* kCreateTaskIndexSql =
    "CREATE INDEX IF NOT EXISTS Task_batch_id ON Task(batch_id);";

// Where the count of a period stands after a counter discontinuity: the
// period's weight is weight_steps / 10^decimal_digits (doser unit) at the
// counter reading counter, and goes on from there. A period without a row
// counts from its begin counter. The row is written in the same transaction
// as the Task row booked against it (or alone when the discontinuity booked
// nothing), so after a restart the count goes on from the reference the
// station last booked against, also after any number of resets.
inline constexpr const char* kCreateReferenceSql =
    "CREATE TABLE IF NOT EXISTS CounterReference (batch_id INTEGER NOT NULL, "
    "doser_id TEXT NOT NULL, counter INTEGER NOT NULL, weight_steps INTEGER NOT NULL, "
    "decimal_digits INTEGER NOT NULL, PRIMARY KEY (batch_id, doser_id)) WITHOUT ROWID;";

// ? = batch id, doser id.
inline constexpr const char* kReferenceSql =
    "SELECT counter, weight_steps, decimal_digits FROM CounterReference WHERE batch_id = ? "
    "AND doser_id = ?;";

// ? = batch id, doser id, counter, weight steps, decimal digits.
inline constexpr const char* kStoreReferenceSql =
    "BEGIN TRANSACTION;INSERT OR REPLACE INTO CounterReference (batch_id, doser_id, counter, "
    "weight_steps, decimal_digits) VALUES (?,?,?,?,?);COMMIT;";

// A Task row and the reference it was booked against, in one transaction.
// ? = batch id, doser id, doser name, date, time, weight text, then the
// reference as in kStoreReferenceSql.
inline constexpr const char* kInsertTaskWithReferenceSql =
    "BEGIN TRANSACTION;INSERT INTO Task (id, batch_id, doser_id, doser_name, date, time, "
    "uploaded_weight) VALUES (NULL,?,?,?,?,?,?);INSERT OR REPLACE INTO CounterReference "
    "(batch_id, doser_id, counter, weight_steps, decimal_digits) VALUES (?,?,?,?,?);COMMIT;";

// ? = doser id.
inline constexpr const char* kOpenPeriodSql =
    "BEGIN TRANSACTION; SELECT id, uploaded_weight_total_begin FROM Batch WHERE doser_id = ? "
    "AND uploaded_weight_total_end IS NULL; COMMIT;";

// The same lookup inside a transaction the caller opened. ? = doser id.
inline constexpr const char* kOpenPeriodInTransactionSql =
    "SELECT id, uploaded_weight_total_begin FROM Batch WHERE doser_id = ? "
    "AND uploaded_weight_total_end IS NULL;";

// ? = batch id, doser id.
inline constexpr const char* kTaskSumSql =
    "SELECT SUM(uploaded_weight) FROM Task WHERE (batch_id == ?) AND (doser_id = ?) "
    "GROUP BY doser_id;";

// ? = batch id, doser id, doser name, date, time, weight text.
inline constexpr const char* kInsertTaskSql =
    "BEGIN TRANSACTION;INSERT INTO Task (id, batch_id, doser_id, doser_name, date, time, "
    "uploaded_weight) VALUES (NULL,?,?,?,?,?,?);COMMIT;";

// The close of the old period and the start of the new one run in one
// transaction that startNewPeriod opens (BEGIN IMMEDIATE) and commits itself,
// so a failure or a kill between them leaves the old period open.
// ? = date, time, unit, digits, end counter, weight text, period id.
inline constexpr const char* kClosePeriodSql =
    "UPDATE Batch SET date_end = ?, time_end = ?, weight_scale_end = ?, "
    "decimal_digits_end = ?, uploaded_weight_total_end = ?, batch_weight = ? WHERE id = ?;";

// ? = doser id, doser name, date, time, unit, digits, begin counter.
inline constexpr const char* kOpenNewPeriodSql =
    "INSERT INTO Batch (id, doser_id, doser_name, date_begin, time_begin, "
    "weight_scale_begin, decimal_digits_begin, uploaded_weight_total_begin, date_end, time_end, "
    "weight_scale_end, decimal_digits_end, uploaded_weight_total_end, batch_weight) VALUES "
    "(NULL, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL, NULL, NULL, NULL);";

// When the books of the open period last moved: the stamp of its last Task
// row, or its start without rows. ? = batch id, doser id, batch id.
inline constexpr const char* kBooksStampSql =
    "SELECT COALESCE((SELECT date || ' ' || time FROM Task WHERE batch_id = ? AND doser_id = ? "
    "ORDER BY id DESC LIMIT 1), (SELECT date_begin || ' ' || time_begin FROM Batch WHERE id = ?));";

// Warning texts of the history.
QString taskWriteErrorText();    // "Ошибка записи ... (таблица Task): "
QString noConnectionText();      // new period without a counter reading
QString newPeriodQuestionText(); // "начать новый отчётный период?"
// The same question on a line of several dosers: the period is the line's.
QString newLinePeriodQuestionText();
QString lookupErrorText();       // lookup failed at a new-period request
QString closeErrorText();        // UPDATE of the old period failed
QString insertErrorText();       // INSERT of the new period failed
// A failed new period of a line of several dosers: the doser whose
// statement failed and the error text above (nothing changed for any doser).
QString linePeriodErrorText(const QString& deviceName, const QString& error);
// A new period of the line refused because one doser cannot take part now
// (reason: noConnectionText() or the like).
QString linePeriodRefusalText(const QString& deviceName, const QString& reason);
// Event-log lines, in the records' language (RecordsLanguage).
QString newPeriodLogText(const QString& deviceName); // "%1: начат новый отчётный период"
QString initErrorText(); // "Ошибка инициализации базы данных истории веса"
// Added to initErrorText() when the file opened read-only.
QString readOnlyText(const QString& path);
// Event-log line of a counter discontinuity taken over after a second reading.
QString counterJumpLogText(const QString& deviceName, quint32 from, quint32 to);

// Counter difference from begin to now in the doser's unit: the unsigned
// 32-bit difference (so a wrapped counter still counts forward) divided by
// 10 to the power of digits.
double counterDifference(quint32 begin, quint32 now, int decimalDigits);
// The counter itself in the doser's unit: counter / 10^digits (the number
// the counter's text shows, without making the text).
inline double counterValue(quint32 counter, int decimalDigits)
{
    return double(counter) / std::pow(10.0, decimalDigits);
}
// Doser unit (0 g, 1 kg, 2 t, other values as kg) to kilograms and back.
double toKilograms(double value, int weightUnit);
double fromKilograms(double kilograms, int weightUnit);
// Decimals of a weight in kilograms that keep every counter step of a doser
// with digits decimals in its unit: grams need 3 more, tonnes 3 fewer (not
// below 0: a tonne counter with 3 decimals counts whole kilograms).
int kilogramDecimals(int decimalDigits, int weightUnit);
// Weight text of the stored columns: fixed notation with the given decimals
// (point as separator), so large totals keep every digit.
QString weightText(double kilograms, int decimals);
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

// A believable counter step: the counter never goes back (a step read as
// signed 32-bit below 0 is a discontinuity; a forward wrap past 2^32 is a
// small positive step), and it cannot grow faster than the doser can upload.
// The bound, in doses of the set dose weight:
//   kBoundDosesPerSecond * elapsed seconds + kBoundSlackDoses
// No doser completes a cycle in less than kMinCycleSeconds; the bound allows
// kBoundCycleFactor times that rate, and the slack covers overshoot, the
// reply of a counter read just before the time stamp and rounding. Without a
// dose weight (0) or a time of the reference reading only the sign counts.
inline constexpr double kMinCycleSeconds = 0.5;
inline constexpr double kBoundCycleFactor = 4.0;
inline constexpr double kBoundDosesPerSecond = kBoundCycleFactor / kMinCycleSeconds;
inline constexpr double kBoundSlackDoses = 10.0;
// rawStep in counter steps, elapsedMs since the reference reading.
bool believableStep(qint64 rawStep, qint64 elapsedMs, bool elapsedKnown, double doseWeight,
                    int decimalDigits);
// A jump is taken over only when the readings after it agree with each other
// for at least this long: a late or garbled reply, or the same reply seen by
// two passes, never moves the anchor.
inline constexpr qint64 kJumpConfirmMs = 2000;

// How the history follows the counter within the open period: the period's
// weight is anchorWeight + the counter difference from anchorCounter (at the
// start both come from the Batch row; after a discontinuity the anchor moves
// to the new counter and the weight goes on from what was reached). Times
// are milliseconds of a monotonic clock (the reading time of the counter).
struct CounterTrack {
    int periodId = 0; // period the anchor belongs to; 0 = take it from the next lookup
    quint32 anchorCounter = 0;
    double anchorWeight = 0; // doser unit
    bool hasLast = false;    // last believed reading of this station run
    quint32 lastCounter = 0;
    qint64 lastMs = 0;
    bool hasPending = false;    // readings after a jump, agreeing with each other
    quint32 pendingCounter = 0; // the first of them: the new anchor
    qint64 pendingMs = 0;
    quint32 pendingLastCounter = 0; // the latest of them
    qint64 pendingLastMs = 0;
    // The anchor moved (a discontinuity) and is not stored yet: it goes into
    // CounterReference with the next Task row, or alone.
    bool anchorUnsaved = false;
    bool hasBooksTime = false; // when the Task rows last moved (after a recount)
    qint64 booksMs = 0;
    // What the last open-period lookup found, kept until something that can
    // change it happens: periodId is the open period (Open) or none is open
    // (None). Unknown makes the next step look it up again. Only the station
    // opens and closes periods, so the result holds until a new period
    // (this track is reset then), a pass without connection, a recount, a
    // counter discontinuity or a failed write.
    enum class Lookup { Unknown, Open, None };
    Lookup lookup = Lookup::Unknown;
};

// The fields of a doser's status record that the history uses.
struct HistoryRecord {
    int batchId = 0;
    QString doserId;
    int decimalDigits = 0;
    int weightUnit = 0;
    quint32 totalWeightCounter = 0;
    qint64 counterReadMs = 0; // monotonic time of the counter reading
    double doseWeight = 0;    // doser unit; bounds a believable counter step
    // The counter, its decimals and its unit were read on the present
    // connection: until then the history books nothing.
    bool valuesKnown = false;
    double batchWeight = 0;
    double loggedBatchWeight = 0;
    bool needTaskResum = false;
    CounterTrack track;
};

// Result of the open-period lookup.
struct OpenPeriod {
    bool ok = false;    // the statement ran (result 0)
    bool found = false; // a period is open
    int id = 0;
    quint32 beginCounter = 0;
};
OpenPeriod lookupOpenPeriod(SqliteDatabase* db, const QString& doserId);

// Where the count of the period stands (CounterReference, or its begin
// counter with weight 0 when it has no row).
struct CountReference {
    bool ok = false; // the statement ran
    quint32 counter = 0;
    double weight = 0; // doser unit
};
CountReference lookupReference(SqliteDatabase* db, int batchId, const QString& doserId,
                               quint32 beginCounter);

// Makes the data folder, opens "data.sqlite" there and creates its tables
// (Batch, Task, CounterReference) and the indexes (an older file gets the indexes here). Returns the
// database object (owned by the caller) or null when the folder could not be
// made; *ok is true only when the file opened and every CREATE succeeded.
SqliteDatabase* openDatabase(const QString& dataDir, bool* ok);

// The history step of one doser, run on every pass before its refresh.
// connectionGood: the device is not in the need-to-be-checked state.
// Nothing happens until r.valuesKnown. A counter step that is not
// believable writes nothing; when the next reading is believable from it,
// the count goes on from there (logText then holds the event-log line).
// Returns the warning text to show when a Task row could not be written; the
// increase then stays unlogged and the next pass tries again.
struct StepResult {
    bool wroteTask = false;
    QString warning;
    QString logText;
};
StepResult historyStep(HistoryRecord& r, bool connectionGood, const QString& deviceName,
                       SqliteDatabase* db, const Clock& clock = systemClock());

// Closes the open period of the doser (if any) at counter c and opens a new
// one beginning at c, both in one transaction. When the history follows that
// period (r.track), it ends at the last counter reading the history believed,
// with the weight the history counted (right also after a counter jump). On success batchWeight and
// loggedBatchWeight are 0 and batchId is left for the next step to find.
// Returns an empty text on success or the warning text to show; on failure
// nothing is written (the old period stays open) and r is unchanged but for
// the open-period lookup, which the next step runs again.
QString startNewPeriod(HistoryRecord& r, quint32 c, const QString& deviceName, SqliteDatabase* db,
                       const Clock& clock = systemClock());

// One doser's part in a new period of the whole line: its record, the
// counter its old period ends at (as c above) and its name.
struct LinePeriodPart {
    HistoryRecord* record = nullptr;
    quint32 counter = 0;
    QString deviceName;
};
// startNewPeriod for every doser of the line in ONE transaction, with one
// clock reading: either every doser's old period is closed and its new one
// opened, or nothing is written and every record is as it was (but for the
// open-period lookup). The error text of one part is the one startNewPeriod
// gives; with several parts it names the doser whose statement failed
// (linePeriodErrorText). startNewPeriod is this with one part.
QString startNewLinePeriod(const QList<LinePeriodPart>& parts, SqliteDatabase* db,
                           const Clock& clock = systemClock());

} // namespace WeightHistory
