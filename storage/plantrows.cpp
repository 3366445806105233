/*
 * Carries out PlantRowReader's reads of a station database. Every public read goes through
 * select(), which opens the connection on demand and prepares each SQL text once, caching it in
 * m_statements. It binds the integer arguments by position, copies each cell out as text with a
 * NULL flag, and resets the statement. A failed prepare or step goes through failed(), which logs
 * and closes, so the next read reopens. open() records the file's inode and device so that
 * closeIfReplaced() can tell when another file has taken the path.
 */
#include "storage/plantrows.h"

#include "storage/databaseidentity.h"
#include "storage/sqlitedatabase.h"

#include <QFile>
#include <QLoggingCategory>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

Q_LOGGING_CATEGORY(lcPlantRows, "line.plant.rows")

namespace
{
const char* const kDosesSql = "SELECT id, batch_id, doser_id, doser_name, date, time, "
                              "uploaded_weight FROM Task WHERE id > ? ORDER BY id LIMIT ?";
const char* const kEventsSql =
    "SELECT id, date, time, log_str FROM Log WHERE id > ? ORDER BY id LIMIT ?";
// One shared column list keeps kPeriodsSql and kPeriodSql returning the same columns, in
// PeriodColumn order.
#define LINE_PLANT_BATCH_COLUMNS                                                                   \
    "SELECT id, doser_id, doser_name, date_begin, time_begin, weight_scale_begin, "                \
    "decimal_digits_begin, uploaded_weight_total_begin, date_end, time_end, weight_scale_end, "    \
    "decimal_digits_end, uploaded_weight_total_end, batch_weight FROM Batch "
const char* const kPeriodsSql = LINE_PLANT_BATCH_COLUMNS "WHERE id > ? ORDER BY id LIMIT ?";
const char* const kPeriodSql = LINE_PLANT_BATCH_COLUMNS "WHERE id = ?";
#undef LINE_PLANT_BATCH_COLUMNS
// On an empty table, max(id) still yields one row, holding NULL. newestId() turns that NULL into
// 0.
const char* const kNewestTaskSql = "SELECT max(id) FROM Task";
const char* const kNewestBatchSql = "SELECT max(id) FROM Batch";
const char* const kNewestLogSql = "SELECT max(id) FROM Log";
// This table check comes first, so identity() on a database without DbIdentity returns empty.
// Otherwise a failed prepare would log and close the connection.
const char* const kHasIdentitySql =
    "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='DbIdentity'";
} // namespace

QString PlantRowReader::tableName(Table table)
{
    switch (table) {
    case Table::Task:
        return QStringLiteral("Task");
    case Table::Batch:
        return QStringLiteral("Batch");
    case Table::Log:
        return QStringLiteral("Log");
    }
    // This is reached only for a value outside the enum, and gives an empty name.
    return {};
}

PlantRowReader::PlantRowReader(const QString& path) : m_path(path) {}

PlantRowReader::~PlantRowReader()
{
    close();
}

bool PlantRowReader::doses(qint64 afterId, qint64 limit, std::vector<Row>* out)
{
    return select(kDosesSql, {afterId, limit}, out);
}

bool PlantRowReader::events(qint64 afterId, qint64 limit, std::vector<Row>* out)
{
    return select(kEventsSql, {afterId, limit}, out);
}

bool PlantRowReader::periods(qint64 afterId, qint64 limit, std::vector<Row>* out)
{
    return select(kPeriodsSql, {afterId, limit}, out);
}

bool PlantRowReader::period(qint64 id, std::vector<Row>* out)
{
    return select(kPeriodSql, {id}, out);
}

bool PlantRowReader::newestId(Table table, qint64* id)
{
    // Any value that is neither Task nor Batch selects Log.
    const char* sql = table == Table::Task    ? kNewestTaskSql
                      : table == Table::Batch ? kNewestBatchSql
                                              : kNewestLogSql;
    std::vector<Row> rows;
    if (!select(sql, {}, &rows) || rows.empty())
        return false;
    *id = rows[0][0].isNull ? 0 : rows[0][0].text.toLongLong();
    return true;
}

QString PlantRowReader::identity()
{
    std::vector<Row> rows;
    // count(*) arrives as text, so the table exists only when that text is exactly "1".
    if (!select(kHasIdentitySql, {}, &rows) || rows.empty() ||
        rows[0][0].text != QLatin1String("1"))
        return {};
    if (!select(DatabaseIdentity::kSelectSql, {}, &rows) || rows.empty())
        return {};
    return rows[0][0].text;
}

bool PlantRowReader::select(const char* sql, std::initializer_list<qint64> args,
                            std::vector<Row>* out)
{
    out->clear();
    if (!m_db && !open())
        return false;
    // The key is the constant's pointer, not its text, so each SQL constant in this file is one
    // key. The reference lets prepare store its handle straight into the map. close() empties the
    // map, so a new connection prepares everything again.
    sqlite3_stmt*& st = m_statements[sql];
    if (!st && sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
        failed("prepare");
        return false;
    }
    int i = 1;
    // Parameters are bound from index 1 in the order given. An empty list binds nothing.
    for (const qint64 a : args)
        sqlite3_bind_int64(st, i++, a);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        const int n = sqlite3_column_count(st);
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            // The type is read before sqlite3_column_text, since asking for text may convert the
            // value. A NULL becomes an empty text with isNull set.
            const bool isNull = sqlite3_column_type(st, c) == SQLITE_NULL;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row.push_back({QString::fromUtf8(text, sqlite3_column_bytes(st, c)), isNull});
        }
        out->push_back(std::move(row));
    }
    // Reset at once: a statement left open would hold the read transaction.
    sqlite3_reset(st);
    // Rows read before the failure are dropped, so a caller gets either all rows or none.
    if (rc != SQLITE_DONE) {
        out->clear();
        failed("step");
        return false;
    }
    return true;
}

bool PlantRowReader::closeIfReplaced()
{
#ifdef Q_OS_UNIX
    if (!m_db)
        return false;
    struct stat st {
    };
    // A failed stat, such as when the file was deleted, also counts as replaced. The next select()
    // then finds no file and returns false.
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0 || quint64(st.st_ino) != m_inode ||
        quint64(st.st_dev) != m_device) {
        qCInfo(lcPlantRows) << m_path << "was replaced; opened again";
        close();
        return true;
    }
#endif
    return false;
}

bool PlantRowReader::exists() const
{
    // Asks nothing of SQLite. A connection that is still open counts as existing even after the
    // file is gone.
    return m_db || QFile::exists(m_path);
}

bool PlantRowReader::open()
{
    if (!QFile::exists(m_path))
        return false;
    m_db = SqliteDatabase::openReadOnly(m_path);
    if (!m_db) {
        qCWarning(lcPlantRows) << "reading" << m_path << "open failed";
        return false;
    }
#ifdef Q_OS_UNIX
    struct stat st {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_inode = quint64(st.st_ino);
        m_device = quint64(st.st_dev);
    }
#endif
    return true;
}

void PlantRowReader::failed(const char* what)
{
    qCWarning(lcPlantRows) << "reading" << m_path << what
                           << "failed:" << (m_db ? sqlite3_errmsg(m_db) : "no connection");
    close();
}

void PlantRowReader::close()
{
    // Statements are finalized before the connection is closed, because sqlite3_close will not
    // close a connection that still has statements.
    for (auto& [sql, st] : m_statements)
        sqlite3_finalize(st);
    m_statements.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}
