/*
 * Builds and runs the report queries over Batch, Task and Log on raw SQLite handles. A Range names
 * a table, its selected columns and a filter column. It either lists the wanted values, or, with
 * allNotNull, takes every non-NULL value except an excluded list; it may also carry a doser.
 * dayList() lists Log's days; bounds() and measure() find the id span a range covers; count()
 * counts rows inside an id window. Reader prepares a forward and a backward statement for a range
 * once, then pages through it by id. Value lists are bound as one parameter each, or past 32
 * values as one JSON array.
 */
#include "storage/reportquery.h"

#include "storage/sqlitedatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace ReportQuery
{

// Batch rows whose date_begin is one of the days. An empty doserId leaves the doser condition out
// of every statement built from this range.
Range batchRange(const QStringList& days, const QString& doserId)
{
    return {QStringLiteral("Batch"),
            QStringLiteral("date_begin, time_begin, date_end, time_end, batch_weight, id"),
            QStringLiteral("date_begin"),
            days,
            false,
            {},
            doserId};
}

// Task rows of one batch. The batch id is the single value in the list, as its decimal text.
Range taskRange(quint64 batchId)
{
    return {QStringLiteral("Task"),
            QStringLiteral("date, time, uploaded_weight"),
            QStringLiteral("batch_id"),
            {QString::number(batchId)},
            false,
            {}};
}

// Picks the days from index a to index b of allDays. When they are at most half the list they
// become the values; otherwise the range takes every non-NULL date except the days outside the
// span, which is the shorter list. Example: with 10 days, a=2 and b=8 select 7 days; 7*2 > 10, so
// the excluded list holds days 0, 1 and 9. A negative a, or b below a, leaves values empty, which
// measure() reads as no rows.
Range logRange(const QStringList& allDays, int a, int b)
{
    Range r{QStringLiteral("Log"), QStringLiteral("date, time, log_str"), QStringLiteral("date"),
            {}, false, {}};
    if (a < 0 || b < a)
        return r;
    const QStringList inside = allDays.mid(a, b - a + 1);
    if (inside.size() * 2 <= allDays.size()) {
        r.values = inside;
        return r;
    }
    // A NULL date is listed as an empty text, which selects only empty dates.
    const std::set<QString> in(inside.begin(), inside.end());
    std::set<QString> out;
    for (int i = 0; i < allDays.size(); ++i)
        if ((i < a || i > b) && !in.count(allDays.at(i)))
            out.insert(allDays.at(i));
    r.allNotNull = true;
    r.excluded = QStringList(out.begin(), out.end());
    return r;
}

// Export connections are opened with SQLITE_OPEN_NOMUTEX. Other readers get a page cache of 2048
// KiB, since a negative cache_size is given in KiB.
sqlite3* openReader(const QString& path, bool forExport)
{
    sqlite3* db = SqliteDatabase::openReadOnly(path, forExport ? SQLITE_OPEN_NOMUTEX : 0);
    if (db && !forExport)
        sqlite3_exec(db, "PRAGMA cache_size=-2048;", nullptr, nullptr, nullptr);
    return db;
}

void closeReader(sqlite3* db)
{
    // close_v2 defers the close while statements are still open, instead of failing.
    sqlite3_close_v2(db);
}

QString lastError(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
}

const char* const dayListError = "\n updateData db error = ";
const char* const batchError = "\n fillBatchlTable db error = ";
const char* const taskError = "\n fill task table db error = ";
const char* const logError = "\n fill log table db error = ";

namespace
{

// A prepared statement that finalizes itself.
class Statement
{
public:
    // A constructor cannot return a code, so prepare's result comes back through rc. On failure
    // m_st stays null, and finalizing null in the destructor does nothing.
    Statement(sqlite3* db, const QByteArray& sql, int* rc)
    {
        *rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_st; }

private:
    sqlite3_stmt* m_st = nullptr;
};

// Longer value lists reach a statement as one JSON array (one parameter,
// read by json_each): a statement with thousands of parameters costs more
// to prepare and bind than the rows it reads.
constexpr qsizetype listedValuesMax = 32;

// Example: 32 values are bound as 32 parameters, while 33 are bound as one JSON text.
bool asJsonArray(const QStringList& values)
{
    return values.size() > listedValuesMax;
}

// A JSON array of the texts, each escaped as a JSON string.
QByteArray jsonArray(const QStringList& values)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += '"';
        for (const char c : values.at(i).toUtf8()) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
        out += '"';
    }
    out += ']';
    return out;
}

// Binding starts at index first, and the statement must have been built with valueList() over the
// same list: one parameter for a JSON array, one per value otherwise. An empty list binds nothing,
// so the lone "?" from valueList() stays NULL, and IN (NULL) matches no row. Returns the first
// failing bind code, or SQLITE_OK.
int bindTexts(sqlite3_stmt* st, int first, const QStringList& values)
{
    if (asJsonArray(values)) {
        const QByteArray array = jsonArray(values);
        return sqlite3_bind_text(st, first, array.constData(), int(array.size()), SQLITE_TRANSIENT);
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values.at(i).toUtf8();
        const int rc =
            sqlite3_bind_text(st, first + i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// The doser of a range, in the statements that select by it.
constexpr const char* doserParameter = ":doser";

// A named parameter rather than a numbered one, so its index never collides with the value list's
// parameters, whatever their count.
QByteArray doserFilter(const Range& range)
{
    return range.doserId.isEmpty() ? QByteArray() : QByteArray(" AND doser_id = :doser");
}

// Binds the range's doser where the statement has its parameter.
int bindDoser(sqlite3_stmt* st, const Range& range)
{
    // Index 0 means the statement has no :doser, which happens when the range has no doser.
    // Nothing is bound then.
    const int index = sqlite3_bind_parameter_index(st, doserParameter);
    if (index == 0 || range.doserId.isEmpty())
        return SQLITE_OK;
    const QByteArray v = range.doserId.toUtf8();
    return sqlite3_bind_text(st, index, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// n question marks joined by commas; for example, 3 gives "?,?,?".
QByteArray marks(qsizetype n)
{
    QByteArray s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? ",?" : "?";
    return s;
}

// One integer of a one-row statement; SQLITE_OK with *value = 0 when the row
// or the value is missing.
int singleInteger(sqlite3_stmt* st, qint64* value)
{
    *value = 0;
    // min() or max() over no rows still yields one row, holding NULL, which sqlite3_column_int64
    // reads as 0.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *value = sqlite3_column_int64(st, 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Copies SQLite's message for db into *error and hands rc back unchanged, so callers can return
// fail(...) directly.
int fail(sqlite3* db, int rc, QString* error)
{
    if (error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    return rc;
}

// Ends the read transaction of measure() however it leaves.
class ReadTransaction
{
public:
    // BEGIN is deferred, so no lock is taken until the first read. From then on every statement in
    // scope sees the same database state until COMMIT.
    explicit ReadTransaction(sqlite3* db) : m_db(db)
    {
        m_rc = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    }
    ~ReadTransaction()
    {
        // COMMIT runs only when BEGIN succeeded, since there is no transaction to end otherwise.
        if (m_rc == SQLITE_OK)
            sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
    }
    int result() const { return m_rc; }

private:
    sqlite3* m_db;
    int m_rc;
};

} // namespace

// Gives the decimal digits recorded at the batch's start and the sum of its Task weights. The
// aggregate makes the query return exactly one row even when there are no tasks: TOTAL gives 0.0,
// and a missing batch makes the digits NULL, which reads as 0. Task.batch_id is compared with the
// id's decimal text, as in taskRange().
int openPeriodTotal(sqlite3* db, quint64 batchId, double* total, int* digits, QString* error)
{
    *total = 0;
    *digits = 0;
    int rc = SQLITE_OK;
    Statement st(db,
                 "SELECT (SELECT decimal_digits_begin FROM Batch WHERE id = ?1), "
                 "TOTAL(CAST(uploaded_weight AS REAL)) FROM Task WHERE batch_id = ?2;",
                 &rc);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    const QByteArray id = QByteArray::number(batchId);
    sqlite3_bind_int64(st.get(), 1, sqlite3_int64(batchId));
    sqlite3_bind_text(st.get(), 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW)
        return fail(db, rc, error);
    *digits = sqlite3_column_int(st.get(), 0);
    *total = sqlite3_column_double(st.get(), 1);
    return SQLITE_OK;
}

// Lists Log's distinct days, ordered by each day's latest id. A NULL date is listed as an empty
// text. Everything is read in one read transaction.
int dayList(sqlite3* db, QStringList* days, QString* error)
{
    days->clear();
    if (!db)
        return 1;
    ReadTransaction txn(db);
    if (txn.result() != SQLITE_OK)
        return fail(db, txn.result(), error);
    int rc = SQLITE_OK;
    // Walks the index on date from each day straight to the next one; the
    // same step finds the day's latest event, which sits next to the next
    // day's first entry in the index (the same page, as a rule).
    Statement list(db,
                   "WITH RECURSIVE d(day, prev) AS (SELECT (SELECT min(date) FROM Log), NULL "
                   "UNION ALL SELECT (SELECT min(date) FROM Log WHERE date > d.day), "
                   "(SELECT id FROM Log WHERE date = d.day ORDER BY id DESC LIMIT 1) "
                   "FROM d WHERE d.day IS NOT NULL) SELECT day, prev FROM d;",
                   &rc);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    // The id starts at 0 and is filled in by the next row of the walk.
    std::vector<std::pair<qint64, QString>> found; // latest id, day
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
        // Each row: the next day, and the latest id of the day before it.
        if (!found.empty())
            found.back().first = sqlite3_column_int64(list.get(), 1);
        if (sqlite3_column_type(list.get(), 0) == SQLITE_NULL)
            break;
        found.emplace_back(
            0, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)),
                                 sqlite3_column_bytes(list.get(), 0)));
    }
    // A break leaves rc at SQLITE_ROW, which counts as success here.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fail(db, rc, error);
    Statement nulls(db, "SELECT id FROM Log WHERE date IS NULL ORDER BY id DESC LIMIT 1;", &rc);
    qint64 nullId = 0;
    if (rc != SQLITE_OK || (rc = singleInteger(nulls.get(), &nullId)) != SQLITE_OK)
        return fail(db, rc, error);
    // nullId stays 0 when no entry has a NULL date, so no empty day is added.
    if (nullId != 0)
        found.emplace_back(nullId, QString()); // listed as an empty text
    // Days are ordered by when their last entry was written, not by their text. Example: if 'b'
    // ends at id 5 and 'a' at id 9, 'b' comes first. Ids are unique, so no two days tie.
    std::sort(found.begin(), found.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    days->reserve(qsizetype(found.size()));
    for (const auto& f : found)
        days->append(f.second);
    if (error)
        error->clear();
    return SQLITE_OK;
}

// Finds the lowest and highest id the range covers; low=1 and high=0 (an empty window) when
// nothing matches. For allNotNull, the whole table's span is taken, or the doser's span, and the
// excluded values are ignored. Otherwise each value's first and last ids are looked up and the
// spans merged. Example: x at ids 3..7 and y at ids 10..12 give 3..12.
int bounds(sqlite3* db, const Range& range, qint64* low, qint64* high, QString* error)
{
    *low = 1;
    *high = 0;
    if (!db)
        return 1;
    const QByteArray table = range.table.toUtf8();
    const QByteArray column = range.filterColumn.toUtf8();
    int rc = SQLITE_OK;
    if (range.allNotNull) {
        const QByteArray where =
            range.doserId.isEmpty() ? QByteArray() : " WHERE doser_id = :doser";
        Statement first(db, "SELECT min(id) FROM " + table + where + ";", &rc);
        if (rc == SQLITE_OK)
            rc = bindDoser(first.get(), range);
        if (rc != SQLITE_OK || (rc = singleInteger(first.get(), low)) != SQLITE_OK)
            return fail(db, rc, error);
        Statement last(db, "SELECT max(id) FROM " + table + where + ";", &rc);
        if (rc == SQLITE_OK)
            rc = bindDoser(last.get(), range);
        if (rc != SQLITE_OK || (rc = singleInteger(last.get(), high)) != SQLITE_OK)
            return fail(db, rc, error);
        // Both are 0 only when min and max were NULL, meaning no rows. Setting low back to 1 keeps
        // the window empty.
        if (*high == 0 && *low == 0)
            *low = 1;
        return SQLITE_OK;
    }
    const QByteArray doser = doserFilter(range);
    Statement first(db,
                    "SELECT id FROM " + table + " WHERE " + column + " = ?1" + doser +
                        " ORDER BY id LIMIT 1;",
                    &rc);
    if (rc == SQLITE_OK)
        rc = bindDoser(first.get(), range);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    Statement last(db,
                   "SELECT id FROM " + table + " WHERE " + column + " = ?1" + doser +
                       " ORDER BY id DESC LIMIT 1;",
                   &rc);
    if (rc == SQLITE_OK)
        rc = bindDoser(last.get(), range);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    bool any = false;
    for (const QString& value : range.values) {
        const QByteArray v = value.toUtf8();
        qint64 a = 0, b = 0;
        // Each statement is reset before rebinding, because it was left after one step on the
        // previous value.
        for (auto [st, out] : {std::pair{first.get(), &a}, std::pair{last.get(), &b}}) {
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            const int step = sqlite3_step(st);
            if (step == SQLITE_ROW)
                *out = sqlite3_column_int64(st, 0);
            else if (step != SQLITE_DONE)
                return fail(db, step, error);
            else
                *out = -1;
        }
        if (a < 0)
            continue;
        *low = any ? std::min(*low, a) : a;
        *high = any ? std::max(*high, b) : b;
        any = true;
    }
    return SQLITE_OK;
}

namespace
{

// The parameters of a value list, as bindTexts() binds them.
QByteArray valueList(const QStringList& values)
{
    // Yields a subquery over the JSON array, or one "?" per value. An empty list still yields one
    // "?" so the SQL stays valid.
    if (asJsonArray(values))
        return "SELECT value FROM json_each(?)";
    return marks(std::max<qsizetype>(1, values.size()));
}

// With dense set, the column gets a "+" prefix, which keeps SQLite from using its index for that
// term. *values is set to the list that the statement's numbered parameters must be bound to, or
// null when there is none. The doser condition comes last.
QByteArray filterOf(const Range& range, bool dense, const QStringList** values)
{
    const QByteArray column = (dense ? "+" : "") + range.filterColumn.toUtf8();
    *values = nullptr;
    if (range.allNotNull) {
        QByteArray filter = column + " IS NOT NULL";
        if (!range.excluded.isEmpty()) {
            filter += " AND " + column + " NOT IN (" + valueList(range.excluded) + ")";
            *values = &range.excluded;
        }
        return filter + doserFilter(range);
    }
    *values = &range.values;
    return column + " IN (" + valueList(range.values) + ")" + doserFilter(range);
}

} // namespace

// low and high are written into the SQL as numbers, so the value list's parameters start at 1. A
// non-negative limit stops counting after that many rows: a limit of 100 over 5000 matches gives
// 100. A negative limit counts every row.
int count(sqlite3* db, const Range& range, qint64 low, qint64 high, qint64* n, QString* error,
          qint64 limit)
{
    *n = 0;
    if (!db)
        return 1;
    const QStringList* values = nullptr;
    const QByteArray filter = filterOf(range, false, &values);
    const QByteArray where = " FROM " + range.table.toUtf8() + " WHERE " + filter +
                             " AND id >= " + QByteArray::number(low) +
                             " AND id <= " + QByteArray::number(high);
    int rc = SQLITE_OK;
    Statement st(db,
                 limit < 0 ? "SELECT count(*)" + where + ";"
                           : "SELECT count(*) FROM (SELECT id" + where + " LIMIT " +
                                 QByteArray::number(limit) + ");",
                 &rc);
    if (rc == SQLITE_OK && values)
        rc = bindTexts(st.get(), 1, *values);
    if (rc == SQLITE_OK)
        rc = bindDoser(st.get(), range);
    if (rc == SQLITE_OK)
        rc = singleInteger(st.get(), n);
    return rc == SQLITE_OK ? rc : fail(db, rc, error);
}

// Decides which rows one view of the range holds. A first read of up to maxRows+1 matching ids
// gives their count, min and max. If they fit, the range is whole, and dense when matches fill at
// least a quarter of the id span; for example, 30 rows over ids 101..200 give 120 >= 100. Beyond
// maxRows, only the newest maxRows rows are kept.
int measure(sqlite3* db, const Range& range, qint64 maxRows, Extent* extent, bool* whole,
            qint64* rangeLow, qint64* rangeHigh, QString* error)
{
    *extent = Extent();
    *whole = true;
    *rangeLow = 1;
    *rangeHigh = 0;
    if (!db)
        return 1;
    // A value list with no values cannot match anything, so the empty defaults are returned.
    if (!range.allNotNull && range.values.isEmpty())
        return SQLITE_OK;
    // One transaction makes the count, bounds() and the backward read all see the same rows.
    ReadTransaction txn(db);
    if (txn.result() != SQLITE_OK)
        return fail(db, txn.result(), error);
    // Through the filter column's index, at most maxRows + 1 entries.
    const QStringList* values = nullptr;
    const QByteArray filter = filterOf(range, false, &values);
    int rc = SQLITE_OK;
    {
        Statement st(db,
                     "SELECT count(*), min(id), max(id) FROM (SELECT id FROM " +
                         range.table.toUtf8() + " WHERE " + filter + " LIMIT " +
                         QByteArray::number(maxRows + 1) + ");",
                     &rc);
        if (rc == SQLITE_OK && values)
            rc = bindTexts(st.get(), 1, *values);
        if (rc == SQLITE_OK)
            rc = bindDoser(st.get(), range);
        if (rc != SQLITE_OK)
            return fail(db, rc, error);
        rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            return fail(db, rc, error);
        extent->count = sqlite3_column_int64(st.get(), 0);
        extent->lowId = sqlite3_column_int64(st.get(), 1);
        extent->highId = sqlite3_column_int64(st.get(), 2);
    }
    // With no rows, min and max are NULL; clearing the extent keeps their 0 readings out of it.
    if (extent->count == 0) {
        *extent = Extent();
        return SQLITE_OK;
    }
    if (extent->count <= maxRows) {
        extent->dense = extent->count * 4 >= extent->highId - extent->lowId + 1;
        *rangeLow = extent->lowId;
        *rangeHigh = extent->highId;
        return SQLITE_OK;
    }
    // More rows than a view holds: the last maxRows of them.
    *whole = false;
    if ((rc = bounds(db, range, rangeLow, rangeHigh, error)) != SQLITE_OK)
        return rc;
    Reader reader;
    if (!reader.open(db, range, true, error))
        return 1;
    // Reads backward from just above the span's top and skips maxRows-1 rows, which lands on the
    // oldest of the newest maxRows ids. idAt returns 0 when it finds nothing, and that is reported
    // as an error.
    const qint64 low = reader.idAt(false, *rangeHigh + 1, *rangeLow, maxRows - 1);
    if (low == 0)
        return fail(db, SQLITE_ERROR, error);
    extent->count = maxRows;
    extent->lowId = low;
    extent->highId = *rangeHigh;
    extent->dense = true;
    return SQLITE_OK;
}

Reader::~Reader()
{
    close();
}

// Only forgets the connection, leaving it open, since the caller owns it. Finalizing null
// statements does nothing.
void Reader::close()
{
    sqlite3_finalize(m_forward);
    sqlite3_finalize(m_backward);
    m_forward = m_backward = nullptr;
    m_db = nullptr;
}

// The value list and doser are bound once here. Later reads rebind only :a, :b, :l and :o, because
// a reset keeps earlier bindings. db must stay open for as long as this reader is open.
bool Reader::open(sqlite3* db, const Range& range, bool dense, QString* error)
{
    close();
    if (!db)
        return false;
    m_db = db;
    // A dense range is read along the table in id order, the filter only
    // checked ("+" keeps SQLite from the index); a sparse one through the index.
    const QStringList* values = nullptr;
    const QByteArray filter = filterOf(range, dense, &values);
    const QByteArray head = "SELECT id, " + range.columns.toUtf8() + " FROM " +
                            range.table.toUtf8() + " WHERE " + filter;
    // Forward, :a is an exclusive start and :b an inclusive end; backward, the comparisons mirror
    // this. Paging from the last id seen therefore never repeats a row.
    const QByteArray forward = head + " AND id > :a AND id <= :b ORDER BY id LIMIT :l OFFSET :o;";
    const QByteArray backward =
        head + " AND id < :a AND id >= :b ORDER BY id DESC LIMIT :l OFFSET :o;";
    int rc = sqlite3_prepare_v2(db, forward.constData(), int(forward.size()), &m_forward, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, backward.constData(), int(backward.size()), &m_backward,
                                nullptr);
    if (rc == SQLITE_OK && values) {
        rc = bindTexts(m_forward, 1, *values);
        if (rc == SQLITE_OK)
            rc = bindTexts(m_backward, 1, *values);
    }
    if (rc == SQLITE_OK)
        rc = bindDoser(m_forward, range);
    if (rc == SQLITE_OK)
        rc = bindDoser(m_backward, range);
    if (rc != SQLITE_OK) {
        fail(db, rc, error);
        close();
        return false;
    }
    // The count includes the leading id column.
    m_columns = sqlite3_column_count(m_forward);
    return true;
}

// Each row's cells reach the callback as pointers that are valid only during that call. A NULL
// cell arrives as an empty text of size 0. When the callback returns false, reading stops and
// counts as success. A negative skip is treated as 0.
int Reader::fetch(bool forward, qint64 id, qint64 bound, qint64 skip, qint64 limit,
                  const RowFn& row)
{
    if (!isOpen())
        return 1;
    sqlite3_stmt* st = forward ? m_forward : m_backward;
    sqlite3_reset(st);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":a"), id);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":b"), bound);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":l"), limit);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":o"), std::max<qint64>(0, skip));
    std::vector<const char*> cells(static_cast<size_t>(m_columns));
    std::vector<int> sizes(static_cast<size_t>(m_columns));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < m_columns; ++c) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            sizes[size_t(c)] = p ? sqlite3_column_bytes(st, c) : 0;
            cells[size_t(c)] = p ? p : "";
        }
        if (!row(cells.data(), sizes.data())) {
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_reset(st); // ends the statement's read
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Reads every row forward after id, up to bound inclusive, since LIMIT -1 means no limit in
// SQLite. The callback gets the id on its own and the remaining columns shifted down by one.
int Reader::stream(qint64 id, qint64 bound, const StreamFn& row)
{
    if (!isOpen())
        return 1;
    sqlite3_stmt* st = m_forward;
    sqlite3_reset(st);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":a"), id);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":b"), bound);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":l"), -1);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":o"), 0);
    const int n = std::max(0, m_columns - 1);
    std::vector<const char*> cells(static_cast<size_t>(n));
    std::vector<int> sizes(static_cast<size_t>(n));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c + 1));
            sizes[size_t(c)] = p ? sqlite3_column_bytes(st, c + 1) : 0;
            cells[size_t(c)] = p ? p : "";
        }
        if (!row(sqlite3_column_int64(st, 0), cells.data(), sizes.data())) {
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Gives the id of the row skip rows past id in the given direction, or 0 when there is none.
// fetch's result is not checked, so a failed read also gives 0.
qint64 Reader::idAt(bool forward, qint64 id, qint64 bound, qint64 skip)
{
    qint64 found = 0;
    fetch(forward, id, bound, skip, 1, [&found](const char* const* cells, const int* sizes) {
        found = QByteArray(cells[0], sizes[0]).toLongLong();
        return false;
    });
    return found;
}

} // namespace ReportQuery
