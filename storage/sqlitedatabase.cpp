#include "storage/sqlitedatabase.h"

#include <sqlite3.h>

#include <QByteArray>

namespace
{
// sqlite3_get_table's own text for row sets of different widths.
const char kIncompatibleQueries[] =
    "sqlite3_get_table() called with two or more incompatible queries";

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // A statement of the connection's cache is reset for its next use
    // instead of being finalized.
    bool cached = false;
    ~Statement()
    {
        if (cached) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        } else {
            sqlite3_finalize(stmt);
        }
    }
};

// True when nothing but white space, semicolons and comments follows.
bool onlyTrailer(sqlite3* db, const char* tail)
{
    Statement next;
    const int rc = sqlite3_prepare_v2(db, tail, -1, &next.stmt, nullptr);
    return rc == SQLITE_OK && next.stmt == nullptr;
}
} // namespace

SqliteDatabase::SqliteDatabase(const QString& path) : m_path(path)
{
    const QByteArray file = path.toUtf8();
    m_lastResult = sqlite3_open_v2(file.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (m_lastResult == SQLITE_OK) {
        m_open = true;
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // A write query() reports done must survive a power cut. With the
        // rollback journal, removing the journal is what commits, and FULL
        // leaves that removal to the file system's next flush: a power cut
        // before it brings the journal back and the next open rolls the
        // reported commit back. EXTRA syncs the folder after the removal.
        // (In WAL mode FULL is enough: every commit syncs the WAL; whoever
        // switches a database to WAL may set that after opening.)
        sqlite3_exec(m_db, "PRAGMA synchronous=EXTRA;", nullptr, nullptr, nullptr);
    } else {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteDatabase::~SqliteDatabase()
{
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    if (m_db)
        sqlite3_close(m_db);
}

bool SqliteDatabase::useWriteAheadLog(Synchronous synchronous)
{
    if (!m_open)
        return false;
    if (queryAtStart(QStringLiteral("PRAGMA journal_mode=WAL;")) != 0)
        return false;
    if (value(0, 0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        m_lastError = QStringLiteral("journal mode stays %1").arg(value(0, 0));
        return false;
    }
    return query(synchronous == Synchronous::Full ? QStringLiteral("PRAGMA synchronous=FULL;")
                                                  : QStringLiteral("PRAGMA synchronous=NORMAL;")) ==
           0;
}

QString SqliteDatabase::journalMode()
{
    return query(QStringLiteral("PRAGMA journal_mode;")) == 0 ? value(0, 0) : QString();
}

sqlite3* SqliteDatabase::openReadOnly(const QString& path, int extraFlags)
{
    sqlite3* handle = nullptr;
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READONLY | extraFlags, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    return handle;
}

int SqliteDatabase::queryAtStart(const QString& sql)
{
    int rc = query(sql);
    for (int i = 1; i < kStartAttempts && rc == SQLITE_BUSY; ++i)
        rc = query(sql);
    return rc;
}

bool SqliteDatabase::isReadOnly() const
{
    return m_open && sqlite3_db_readonly(m_db, "main") == 1;
}

QString SqliteDatabase::value(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rowCount || column >= m_columnCount)
        return QString();
    return m_values.value(row * m_columnCount + column);
}

void SqliteDatabase::clearResult()
{
    m_rowCount = 0;
    m_columnCount = 0;
    m_columnNames.clear();
    m_values.clear();
}

void SqliteDatabase::failed(int rc, const QString& message, bool wasAutocommit)
{
    clearResult();
    m_lastResult = rc;
    m_lastError = message;
    // A transaction begun by the failed text must not stay open.
    if (wasAutocommit && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
}

int SqliteDatabase::query(const QString& sql)
{
    if (!m_open || sql.isEmpty())
        return 1;
    const QByteArray text = sql.toUtf8();
    const bool wasAutocommit = sqlite3_get_autocommit(m_db);
    char** table = nullptr;
    int rows = 0;
    int columns = 0;
    char* err = nullptr;
    const int rc = sqlite3_get_table(m_db, text.constData(), &table, &rows, &columns, &err);
    if (rc != SQLITE_OK) {
        // sqlite3_get_table reports row sets of different widths only through
        // its own message; everything else is the connection's error.
        QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        if (err && qstrcmp(err, kIncompatibleQueries) == 0)
            message = QString::fromUtf8(err);
        sqlite3_free(err);
        sqlite3_free_table(table);
        failed(rc, message, wasAutocommit);
        return rc;
    }
    sqlite3_free(err);
    clearResult();
    m_rowCount = rows;
    m_columnCount = columns;
    m_columnNames.reserve(columns);
    for (int c = 0; c < columns; ++c)
        m_columnNames.append(QString::fromUtf8(table[c]));
    m_values.reserve(rows * columns);
    for (int i = 0; i < rows * columns; ++i) {
        const char* cell = table[columns + i];
        m_values.append(cell ? QString::fromUtf8(cell) : QString(""));
    }
    sqlite3_free_table(table);
    m_lastResult = SQLITE_OK;
    m_lastError.clear();
    return SQLITE_OK;
}

int SqliteDatabase::query(const QString& sql, const QStringList& values)
{
    if (!m_open || sql.isEmpty())
        return 1;
    const QByteArray text = sql.toUtf8();
    const bool wasAutocommit = sqlite3_get_autocommit(m_db);
    const char* rest = text.constData();
    qsizetype nextValue = 0;
    int rows = 0;
    int columns = 0;
    QStringList names;
    QStringList cells;

    while (rest && *rest) {
        Statement st;
        const char* tail = nullptr;
        int rc = SQLITE_OK;
        const bool wholeText = rest == text.constData();
        if (sqlite3_stmt* kept = wholeText ? m_statements.value(text) : nullptr) {
            st.stmt = kept;
            st.cached = true;
            tail = text.constData() + text.size();
        } else {
            rc = sqlite3_prepare_v2(m_db, rest, -1, &st.stmt, &tail);
            if (rc != SQLITE_OK) {
                failed(rc, QString::fromUtf8(sqlite3_errmsg(m_db)), wasAutocommit);
                return rc;
            }
            // A text of one statement is parsed once and kept for the next
            // call with the same text (the polling pass repeats its queries).
            if (wholeText && st.stmt && m_statements.size() < kCachedStatements &&
                onlyTrailer(m_db, tail)) {
                m_statements.insert(text, st.stmt);
                st.cached = true;
            }
        }
        rest = tail;
        if (!st.stmt)
            continue; // white space or a comment
        const int wanted = sqlite3_bind_parameter_count(st.stmt);
        const qsizetype left = values.size() - nextValue;
        if (wanted > left) {
            failed(SQLITE_RANGE, QStringLiteral("not enough values for the statement parameters"),
                   wasAutocommit);
            return SQLITE_RANGE;
        }
        if (wanted < left && onlyTrailer(m_db, rest)) {
            failed(SQLITE_RANGE, QStringLiteral("more values than statement parameters"),
                   wasAutocommit);
            return SQLITE_RANGE;
        }
        for (int i = 1; i <= wanted; ++i) {
            const QByteArray v = values.at(nextValue++).toUtf8();
            rc = sqlite3_bind_text(st.stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) {
                failed(rc, QString::fromUtf8(sqlite3_errmsg(m_db)), wasAutocommit);
                return rc;
            }
        }
        // Rows are collected as sqlite3_get_table does: the header comes with
        // the first row, and every later row set must have the same width.
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st.stmt);
            if (rows == 0 && columns == 0) {
                columns = n;
                for (int c = 0; c < n; ++c)
                    names.append(QString::fromUtf8(sqlite3_column_name(st.stmt, c)));
            } else if (n != columns) {
                sqlite3_reset(st.stmt);
                failed(SQLITE_ERROR, QString::fromLatin1(kIncompatibleQueries), wasAutocommit);
                return SQLITE_ERROR;
            }
            for (int c = 0; c < n; ++c) {
                const auto* cell = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, c));
                const int bytes = sqlite3_column_bytes(st.stmt, c);
                cells.append(cell ? QString::fromUtf8(cell, bytes) : QString(""));
            }
            ++rows;
        }
        if (rc != SQLITE_DONE) {
            failed(rc, QString::fromUtf8(sqlite3_errmsg(m_db)), wasAutocommit);
            return rc;
        }
    }
    if (nextValue != values.size()) {
        // Only reachable when the text held no statement at all.
        failed(SQLITE_RANGE, QStringLiteral("more values than statement parameters"),
               wasAutocommit);
        return SQLITE_RANGE;
    }
    clearResult();
    m_rowCount = rows;
    m_columnCount = columns;
    m_columnNames = names;
    m_values = cells;
    m_lastResult = SQLITE_OK;
    m_lastError.clear();
    return SQLITE_OK;
}
