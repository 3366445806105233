#include "storage/reportquery.h"

#include <sqlite3.h>

namespace ReportQuery
{

const char* const dayListSql = "SELECT date FROM Log GROUP BY date ORDER BY id;";
const char* const batchSql = "SELECT date_begin, time_begin, date_end, time_end, batch_weight, id "
                             "FROM Batch WHERE date_begin IN (%1) ORDER BY id;";
const char* const taskSql = "SELECT date, time, uploaded_weight FROM Task WHERE batch_id = ?;";
const char* const logSql = "SELECT date, time, log_str FROM Log WHERE date IN (%1);";
const char* const logAllDaysSql = "SELECT date, time, log_str FROM Log WHERE date IS NOT NULL;";

const char* const dayListError = "\n updateData db error = ";
const char* const batchError = "\n fillBatchlTable db error = ";
const char* const taskError = "\n fill task table db error = ";
const char* const logError = "\n fill log table db error = ";

QString inPlaceholders(int n)
{
    QString s;
    s.reserve(n * 2);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += QLatin1Char(',');
        s += QLatin1Char('?');
    }
    return s;
}

int run(sqlite3* db, const QString& sql, const QStringList& values, ReportRowStore& store,
        QString* error)
{
    if (!db || sql.isEmpty())
        return 1;
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* const end = text.constData() + text.size();
    int nextValue = 0;
    int rc = SQLITE_OK;
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &tail);
        if (rc != SQLITE_OK)
            break;
        if (!stmt) // only white space or a comment was left
            continue;
        const int params = sqlite3_bind_parameter_count(stmt);
        for (int p = 1; p <= params && rc == SQLITE_OK; ++p) {
            const QByteArray v =
                nextValue < values.size() ? values.at(nextValue).toUtf8() : QByteArray();
            ++nextValue;
            rc = sqlite3_bind_text(stmt, p, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        const int columns = sqlite3_column_count(stmt);
        while (rc == SQLITE_OK) {
            const int step = sqlite3_step(stmt);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW) {
                rc = step;
                break;
            }
            for (int c = 0; c < store.columnCount(); ++c) {
                if (c >= columns) {
                    store.appendCell({});
                    continue;
                }
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                const int n = sqlite3_column_bytes(stmt, c);
                store.appendCell(p ? std::string_view(p, size_t(n)) : std::string_view());
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            break;
    }
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    else if (error)
        error->clear();
    return rc;
}

} // namespace ReportQuery
