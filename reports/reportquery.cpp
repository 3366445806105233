/*
 * Reads report rows from SQLite through its C API. dayList and measure each run inside a
 * ReadTransaction, so their several statements see one snapshot. measure counts the rows a Range
 * selects, finds their id span and decides whether the range is dense. Reader then prepares a
 * forward and a backward page query from the same Range and that Extent, and streams rows to a
 * callback as arrays of text pointers and byte sizes. Its queries take their id bounds and index
 * choice from the Extent passed to open.
 */
#include "reports/reportquery.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ReportQuery
{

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
    Statement(sqlite3* db, const QByteArray& sql, int* rc)
    {
        *rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_st); }
    // Copying is deleted so that each statement is finalized exactly once.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_st; }

private:
    sqlite3_stmt* m_st = nullptr;
};

int bindTexts(sqlite3_stmt* st, int first, const QStringList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values.at(i).toUtf8();
        const int rc =
            sqlite3_bind_text(st, first + i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

QByteArray marks(qsizetype n)
{
    QByteArray s;
    s.reserve(n * 2);
    // Example: n = 3 gives ?,?,? and n = 0 gives an empty string.
    for (qsizetype i = 0; i < n; ++i)
        s += i ? ",?" : "?";
    return s;
}

// One integer of a one-row statement; SQLITE_OK with *value = 0 when the row
// or the value is missing.
int singleInteger(sqlite3_stmt* st, qint64* value)
{
    *value = 0;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *value = sqlite3_column_int64(st, 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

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
    explicit ReadTransaction(sqlite3* db) : m_db(db)
    {
        m_rc = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    }
    ~ReadTransaction()
    {
        // COMMIT runs only when BEGIN succeeded. Statements declared after the transaction object
        // are destroyed before it, so they are finalized before COMMIT runs.
        if (m_rc == SQLITE_OK)
            sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
    }
    int result() const { return m_rc; }

private:
    sqlite3* m_db;
    int m_rc;
};

} // namespace

int dayList(sqlite3* db, QStringList* days, QString* error)
{
    days->clear();
    // A null database returns 1 (SQLite's generic error code) and leaves error untouched.
    if (!db)
        return 1;
    ReadTransaction txn(db);
    if (txn.result() != SQLITE_OK)
        return fail(db, txn.result(), error);
    int rc = SQLITE_OK;
    // Walks the index on date: one step from each day to the next.
    Statement first(db, "SELECT date FROM Log WHERE date IS NOT NULL ORDER BY date LIMIT 1;", &rc);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    Statement next(db, "SELECT date FROM Log WHERE date > ?1 ORDER BY date LIMIT 1;", &rc);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    Statement latest(db, "SELECT id FROM Log WHERE date = ?1 ORDER BY id DESC LIMIT 1;", &rc);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    Statement latestNull(db, "SELECT id FROM Log WHERE date IS NULL ORDER BY id DESC LIMIT 1;",
                         &rc);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);

    std::vector<std::pair<qint64, QString>> found; // latest id, day
    qint64 nullId = 0;
    rc = singleInteger(latestNull.get(), &nullId);
    if (rc != SQLITE_OK)
        return fail(db, rc, error);
    // Rows without a date, if any, are listed as one empty-string day; an id of 0 counts as none.
    if (nullId != 0)
        found.emplace_back(nullId, QString());

    QByteArray day;
    rc = sqlite3_step(first.get());
    bool have = rc == SQLITE_ROW;
    if (have)
        day = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(first.get(), 0)),
                         sqlite3_column_bytes(first.get(), 0));
    else if (rc != SQLITE_DONE)
        return fail(db, rc, error);
    while (have) {
        // A statement that has stepped takes new bindings only after a reset.
        sqlite3_reset(latest.get());
        sqlite3_bind_text(latest.get(), 1, day.constData(), int(day.size()), SQLITE_STATIC);
        qint64 id = 0;
        rc = singleInteger(latest.get(), &id);
        if (rc != SQLITE_OK)
            return fail(db, rc, error);
        found.emplace_back(id, QString::fromUtf8(day));

        sqlite3_reset(next.get());
        sqlite3_bind_text(next.get(), 1, day.constData(), int(day.size()), SQLITE_STATIC);
        // Finds the smallest date above the current one, so each distinct date costs one indexed
        // lookup instead of a scan over all its rows.
        rc = sqlite3_step(next.get());
        have = rc == SQLITE_ROW;
        if (have)
            day = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(next.get(), 0)),
                             sqlite3_column_bytes(next.get(), 0));
        else if (rc != SQLITE_DONE)
            return fail(db, rc, error);
    }
    // Days are ordered by their most recent row, not by date text: a day whose latest id is 30
    // comes before one whose latest id is 50.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    days->reserve(qsizetype(found.size()));
    for (const auto& f : found)
        days->append(f.second);
    if (error)
        error->clear();
    return SQLITE_OK;
}

int measure(sqlite3* db, const Range& range, Extent* extent, QString* error)
{
    *extent = Extent();
    if (!db)
        return 1;
    ReadTransaction txn(db);
    if (txn.result() != SQLITE_OK)
        return fail(db, txn.result(), error);
    const QByteArray table = range.table.toUtf8();
    const QByteArray column = range.filterColumn.toUtf8();
    int rc = SQLITE_OK;
    if (!range.allNotNull) {
        // An empty value list selects nothing, so the extent stays zero and no query runs.
        if (range.values.isEmpty())
            return SQLITE_OK;
        // Counted on the filter column's index: only the range's entries are read.
        Statement st(db,
                     "SELECT count(*), min(id), max(id) FROM " + table + " WHERE " + column +
                         " IN (" + marks(range.values.size()) + ");",
                     &rc);
        if (rc != SQLITE_OK || (rc = bindTexts(st.get(), 1, range.values)) != SQLITE_OK)
            return fail(db, rc, error);
        rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW)
            return fail(db, rc, error);
        extent->count = sqlite3_column_int64(st.get(), 0);
        // Over no matching rows, min and max are NULL, so sqlite3_column_int64 reads them as 0.
        // The count check below resets the extent in that case anyway.
        extent->lowId = sqlite3_column_int64(st.get(), 1);
        extent->highId = sqlite3_column_int64(st.get(), 2);
    } else {
        // Every row less the few that are not in the range: the whole-table
        // count walks pages without reading rows; the rest comes from the index.
        auto integer = [&](const QByteArray& sql, const QStringList& values, qint64* value) {
            Statement st(db, sql, &rc);
            if (rc == SQLITE_OK)
                rc = bindTexts(st.get(), 1, values);
            if (rc == SQLITE_OK)
                rc = singleInteger(st.get(), value);
            return rc == SQLITE_OK;
        };
        // rc is captured by reference, so fail below reports the code of whichever query stopped
        // the chain; the || chain stops at the first failure.
        qint64 all = 0, nulls = 0, excluded = 0;
        if (!integer("SELECT count(*) FROM " + table + ";", {}, &all) ||
            !integer("SELECT count(*) FROM " + table + " WHERE " + column + " IS NULL;", {},
                     &nulls) ||
            (!range.excluded.isEmpty() &&
             !integer("SELECT count(*) FROM " + table + " WHERE " + column + " IN (" +
                          marks(range.excluded.size()) + ");",
                      range.excluded, &excluded)) ||
            !integer("SELECT min(id) FROM " + table + ";", {}, &extent->lowId) ||
            !integer("SELECT max(id) FROM " + table + ";", {}, &extent->highId))
            return fail(db, rc, error);
        // Example: 1000 rows, 40 with a NULL filter value and 10 with an excluded value give 950.
        // In this branch lowId and highId span the whole table.
        extent->count = all - nulls - excluded;
    }
    if (extent->count <= 0) {
        *extent = Extent();
    } else {
        const qint64 span = extent->highId - extent->lowId + 1;
        // Dense when at least a quarter of the id span matches. For ids 1..100, a count of 30
        // gives 120 >= 100 (dense) and a count of 20 gives 80 < 100 (sparse).
        extent->dense = extent->count * 4 >= span;
    }
    if (error)
        error->clear();
    return SQLITE_OK;
}

Reader::~Reader()
{
    close();
}

void Reader::close()
{
    // Finalizing a null statement does nothing, so close also works on a Reader that was never
    // opened.
    sqlite3_finalize(m_forward);
    sqlite3_finalize(m_backward);
    m_forward = m_backward = nullptr;
    m_db = nullptr;
}

bool Reader::open(sqlite3* db, const Range& range, const Extent& extent, QString* error)
{
    close();
    if (!db)
        return false;
    m_db = db;
    m_extent = extent;
    // A dense range is read along the table in id order, the filter only
    // checked ("+" keeps SQLite from the index); a sparse one through the index.
    const QByteArray column = (extent.dense ? "+" : "") + range.filterColumn.toUtf8();
    QByteArray filter;
    const QStringList* values = nullptr;
    if (range.allNotNull) {
        filter = column + " IS NOT NULL";
        if (!range.excluded.isEmpty()) {
            filter += " AND " + column + " NOT IN (" + marks(range.excluded.size()) + ")";
            values = &range.excluded;
        }
    } else {
        // There is at least one ? even for an empty list. Left unbound it is NULL, and IN (NULL)
        // matches no row.
        filter = column + " IN (" + marks(std::max<qsizetype>(1, range.values.size())) + ")";
        values = &range.values;
    }
    const QByteArray head = "SELECT id, " + range.columns.toUtf8() + " FROM " +
                            range.table.toUtf8() + " WHERE " + filter;
    // The ? marks come before :a, :b, :l and :o in the text, so they take indices 1..n and
    // bindTexts can start at 1. The named parameters are looked up by name in bindAndStep.
    const QByteArray forward = head + " AND id > :a AND id <= :b ORDER BY id LIMIT :l OFFSET :o;";
    const QByteArray backward =
        head + " AND id < :a AND id >= :b ORDER BY id DESC LIMIT :l OFFSET :o;";
    int rc = sqlite3_prepare_v2(db, forward.constData(), int(forward.size()), &m_forward, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, backward.constData(), int(backward.size()), &m_backward,
                                nullptr);
    // Both statements get the same filter values, bound once here; the later sqlite3_reset calls
    // keep these bindings.
    if (rc == SQLITE_OK && values) {
        rc = bindTexts(m_forward, 1, *values);
        if (rc == SQLITE_OK)
            rc = bindTexts(m_backward, 1, *values);
    }
    if (rc != SQLITE_OK) {
        fail(db, rc, error);
        close();
        return false;
    }
    // The count is id plus the columns listed in range.columns; both statements select the same
    // list.
    m_columns = sqlite3_column_count(m_forward);
    return true;
}

int Reader::fetch(bool forward, qint64 id, qint64 skip, qint64 limit, const RowFn& row)
{
    if (!isOpen())
        return 1;
    // Forward pages run from just past id up to highId, and backward pages from just below id down
    // to lowId, so a fetch stays within the measured id span.
    return forward ? bindAndStep(m_forward, id, m_extent.highId, skip, limit, row)
                   : bindAndStep(m_backward, id, m_extent.lowId, skip, limit, row);
}

int Reader::bindAndStep(sqlite3_stmt* st, qint64 id, qint64 bound, qint64 skip, qint64 limit,
                        const RowFn& row)
{
    sqlite3_reset(st);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":a"), id);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":b"), bound);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":l"), limit);
    // A negative skip counts as 0. limit is passed on as given, and SQLite treats a negative LIMIT
    // as no limit.
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":o"), std::max<qint64>(0, skip));
    std::vector<const char*> cells(static_cast<size_t>(m_columns));
    std::vector<int> sizes(static_cast<size_t>(m_columns));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < m_columns; ++c) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            // A NULL cell is passed on as an empty string of size 0. The pointers stay valid only
            // until the next step, so row must copy whatever it keeps.
            sizes[size_t(c)] = p ? sqlite3_column_bytes(st, c) : 0;
            cells[size_t(c)] = p ? p : "";
        }
        if (!row(cells.data(), sizes.data())) {
            // Stopping from the callback counts as success.
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_reset(st); // ends the statement's read
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

} // namespace ReportQuery
