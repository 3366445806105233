#pragma once
// The read statements of the reports window, built so that their cost does
// not grow with the history.
//
// A table of the window is a Range: the rows of one table whose filter column
// holds one of a set of values (a day set, one period id), in id order. The
// window never loads a range: measure() counts it and finds its id bounds
// through the filter column's index, and fetch() reads a few rows next to a
// known id (forward or backward), so a screen of rows costs the same after a
// week or after ten years. The export walks the same range with forEachRow().
//
// Values that come from the data (days, a period id) are always bound as
// statement parameters, never pasted into the text; a long list of them is
// bound as one JSON array text.
//
// Every statement of the reports to the station's databases is here (the
// window itself holds no SQL).
//
// Thread affinity: the caller's thread; a connection must not be used by two
// threads at the same time (the export opens its own).
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace ReportQuery
{

// Debug texts written before the database's error text.
extern const char* const dayListError;
extern const char* const batchError;
extern const char* const taskError;
extern const char* const logError;

// The days that have at least one event, each day once, ordered by the id of
// its latest event (so in logging order; a day of a clock set back comes
// where it was last used). A NULL date is listed as an empty text. Reads two
// index entries per day. Returns SQLite's result code, 0 on success.
int dayList(sqlite3* db, QStringList* days, QString* error = nullptr);

struct Range {
    QString table;        // "Log", "Batch", "Task"
    QString columns;      // the selected columns, e.g. "date, time, log_str"
    QString filterColumn; // "date", "date_begin", "batch_id"
    // Which rows: filterColumn IN (values); or, with allNotNull, every row
    // whose filterColumn is not NULL except those IN (excluded) - the cheap
    // form of a range that covers most of the history.
    QStringList values;
    bool allNotNull = false;
    QStringList excluded;
    // Not empty: only the rows of this doser (doser_id, bound as a
    // parameter); empty: the rows of every doser of the line.
    QString doserId;
};

// The tables of the reports window. Periods whose first day is one of days;
// with doserId, only that doser's periods.
Range batchRange(const QStringList& days, const QString& doserId = QString());
// The doses of one period.
Range taskRange(quint64 batchId);
// The events of the days [a, b] of the day list (allDays, as dayList()
// gives it). A range that covers most of the list is read as every dated
// event except the other days.
Range logRange(const QStringList& allDays, int a, int b);

// The running total of an open period: the sum of the weights of its doses
// logged so far (*total), and the weight decimals it began with (*digits).
// Reads the period's doses through the batch_id index. Returns SQLite's
// result code, 0 on success (a period without doses: 0).
int openPeriodTotal(sqlite3* db, quint64 batchId, double* total, int* digits,
                    QString* error = nullptr);

// A read-only connection to the file at path, with the station's busy
// time-out (SqliteDatabase::kBusyTimeoutMs); null when it cannot be opened.
// forExport: for one export thread only (no locking per call), streaming
// with SQLite's default cache; otherwise for browsing, with room for the
// inner index pages and a screen of rows (the day list reads one leaf page
// per day and never again, so a larger cache would only fill fresh memory).
sqlite3* openReader(const QString& path, bool forExport = false);
// Closes a reader; the connection ends once its last statement is finalized
// (a table model may still hold some).
void closeReader(sqlite3* db);
// SQLite's text of the connection's last error.
QString lastError(sqlite3* db);

// The rows of a range between two ids (inclusive) that a table shows: all
// of the range, or, for a range of more rows than the view may hold, a
// window of it. Rows added later have higher ids and stay outside until the
// next measure(), so a table does not shift under the operator's finger.
struct Extent {
    qint64 count = 0; // rows of the range with lowId <= id <= highId
    qint64 lowId = 0;
    qint64 highId = 0;
    bool dense = true; // rows fill most ids between the bounds
};

// Ids that no row of the range lies outside of: one index entry per value
// at each end, or the table's ends for an allNotNull range. *low > *high
// when the range is empty.
int bounds(sqlite3* db, const Range& range, qint64* low, qint64* high, QString* error = nullptr);

// Finds what a table shows. With at most maxRows rows in the range (read
// through the index, never more than maxRows + 1 entries), the extent is the
// whole range and *whole is true. Otherwise it is the last maxRows rows of
// the range. *rangeLow and *rangeHigh receive the range's bounds.
int measure(sqlite3* db, const Range& range, qint64 maxRows, Extent* extent, bool* whole,
            qint64* rangeLow, qint64* rangeHigh, QString* error = nullptr);

// The exact number of rows of the range between two ids (through the index;
// its cost grows with the rows counted). limit >= 0: stops counting there,
// so *n is at most limit.
int count(sqlite3* db, const Range& range, qint64 low, qint64 high, qint64* n,
          QString* error = nullptr, qint64 limit = -1);

class Reader
{
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Prepares the statements; false (with *error) when that fails. dense:
    // read along the table checking the filter (the rows fill most ids
    // between the bounds), else through the filter column's index.
    bool open(sqlite3* db, const Range& range, bool dense, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_forward != nullptr; }

    // Column count of a row passed to the callback: id, then range.columns.
    int columnCount() const { return m_columns; }

    // One row: the cells as UTF-8 (a NULL cell is empty). Return false to stop.
    using RowFn = std::function<bool(const char* const* cells, const int* sizes)>;

    // forward: up to limit rows with id above `id` and not above bound,
    // skipping the first skip of them, in ascending id order. Backward: rows
    // with id below `id` and not below bound, in descending id order. limit
    // < 0: no limit. Returns SQLite's result code, 0 on success.
    int fetch(bool forward, qint64 id, qint64 bound, qint64 skip, qint64 limit, const RowFn& row);
    // The id of the row `skip` rows on from `id` (as fetch), or 0 when there
    // is none.
    qint64 idAt(bool forward, qint64 id, qint64 bound, qint64 skip);

    // Every row with id above `id` and not above bound, in ascending id
    // order, for an export: the id as a number, then the cells of
    // range.columns (columnCount() - 1 of them). Return false to stop.
    using StreamFn = std::function<bool(qint64 id, const char* const* cells, const int* sizes)>;
    int stream(qint64 id, qint64 bound, const StreamFn& row);

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_forward = nullptr;
    sqlite3_stmt* m_backward = nullptr;
    int m_columns = 0;
};

} // namespace ReportQuery
