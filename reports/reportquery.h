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
// statement parameters, never pasted into the text.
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
};

// What measure() found: the number of rows and the id bounds they lie in.
// Rows added later have higher ids and stay outside the range until the next
// measure(), so a table does not shift under the operator's finger.
struct Extent {
    qint64 count = 0;
    qint64 lowId = 0;  // no row of the range has a lower id
    qint64 highId = 0; // nor a higher one
    bool dense = true; // rows fill most ids between the bounds
};

int measure(sqlite3* db, const Range& range, Extent* extent, QString* error = nullptr);

// Prepared reads of one range: rows next to an id, in id order.
class Reader
{
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Prepares the statements; false (with *error) when that fails.
    bool open(sqlite3* db, const Range& range, const Extent& extent, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_forward != nullptr; }

    // Column count of a row passed to the callback: id, then range.columns.
    int columnCount() const { return m_columns; }

    // One row: the cells as UTF-8 (a NULL cell is empty). Return false to stop.
    using RowFn = std::function<bool(const char* const* cells, const int* sizes)>;

    // forward: up to limit rows with id above `id`, skipping the first skip of
    // them, in ascending id order. Backward: rows with id below `id`, skipping
    // skip, in descending id order. limit < 0: no limit. Returns SQLite's
    // result code, 0 on success.
    int fetch(bool forward, qint64 id, qint64 skip, qint64 limit, const RowFn& row);

private:
    int bindAndStep(sqlite3_stmt* st, qint64 id, qint64 bound, qint64 skip, qint64 limit,
                    const RowFn& row);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_forward = nullptr;
    sqlite3_stmt* m_backward = nullptr;
    Extent m_extent;
    int m_columns = 0;
};

} // namespace ReportQuery
