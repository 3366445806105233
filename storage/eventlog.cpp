/*
 * Opens and prepares the event log database and writes rows to its Log table, either directly
 * (appendRecord) or through a Queue that keeps clock-stamped rows in memory until flush()
 * succeeds. openDatabase() must run first; it returns the object even when preparation fails, with
 * *ok telling whether rows can be written. The text functions build event lines in the records'
 * language, while the two error texts use the application's translation.
 */
#include "storage/eventlog.h"

#include "platform/homepaths.h"
#include "platform/recordslanguage.h"
#include "storage/databaseidentity.h"
#include "storage/sqlitedatabase.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEventLog, "line.eventlog")

namespace EventLog
{

SqliteDatabase* openDatabase(const QString& dataDir, bool* ok)
{
    *ok = false;
    // Only a missing folder gives null; every other outcome returns the object for the caller to
    // own and delete.
    if (!HomePaths::ensureDir(dataDir))
        return nullptr;
    auto* db = new SqliteDatabase(dataDir + QString::fromLatin1(kFileName));
    // WAL: the reports and the plant feed read the log while the station
    // writes it; no reader can make an event row wait or fail.
    // synchronous=FULL: an event the station has written (an alarm, a
    // parameter change, a login) is part of the site's records and must
    // survive a power cut; events come seconds apart at most, so a sync per
    // row costs nothing that matters.
    if (db->isOpen() && !db->isReadOnly() &&
        !db->useWriteAheadLog(SqliteDatabase::Synchronous::Full))
        qCWarning(lcEventLog, "%s: no write-ahead log: %s", qUtf8Printable(db->path()),
                  qUtf8Printable(db->lastError()));
    // Each step runs only when the previous one succeeded; the identity table lets readers notice
    // a replaced file.
    if (db->isOpen() && db->queryAtStart(QString::fromLatin1(kCreateLogSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kCreateLogIndexSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(DatabaseIdentity::kCreateSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kProtectLogSql)) == 0)
        *ok = true;
    // A read-only file sets ok to false whatever the statements above returned.
    if (db->isReadOnly()) {
        qCWarning(lcEventLog, "%s is open read-only: no event can be recorded",
                  qUtf8Printable(db->path()));
        *ok = false;
    }
    return db;
}

QString appendRecord(SqliteDatabase* db, const QString& text, const WeightHistory::Clock& clock)
{
    if (!db || !db->isOpen())
        return QString();
    // One clock reading gives both the date and the time columns, so the two always belong to the
    // same instant.
    const WeightHistory::ClockStamp now = WeightHistory::stampOf(clock());
    if (db->query(QString::fromLatin1(kInsertLogSql), {now.date, now.time, text}) != 0) {
        qCWarning(lcEventLog, "%s: %s", qUtf8Printable(db->lastError()), qUtf8Printable(text));
        return writeErrorText() + db->lastError();
    }
    return QString();
}

void Queue::add(const QString& text, const WeightHistory::Clock& clock)
{
    m_rows.append({WeightHistory::stampOf(clock()), text});
    // Example: with 100000 rows waiting, one more makes over = 1; the oldest row goes and the
    // warning gives the running total dropped.
    if (m_rows.size() > kMaxPendingRows) {
        const qsizetype over = m_rows.size() - kMaxPendingRows;
        m_rows.remove(0, over);
        m_dropped += over;
        qCWarning(lcEventLog, "event log unwritable too long: %lld oldest rows dropped",
                  qlonglong(m_dropped));
    }
}

QString Queue::flush(SqliteDatabase* db, int* written)
{
    if (written)
        *written = 0;
    if (!db || !db->isOpen())
        return QString();
    static const QString insert = QString::fromLatin1(
        "INSERT INTO Log (id, date, time, log_str) VALUES (NULL,?,?,?);");
    while (!m_rows.isEmpty()) {
        // Example: 600 waiting rows go as batches of 256, 256 and 88, each in its own transaction.
        const int n = int(qMin<qsizetype>(m_rows.size(), kFlushRows));
        QString sql;
        QStringList values;
        // A single row uses the same statement as appendRecord; larger batches repeat the bare
        // INSERT n times between one BEGIN and COMMIT, with three values per row in row order.
        if (n == 1) {
            sql = QString::fromLatin1(kInsertLogSql);
        } else {
            sql = QStringLiteral("BEGIN TRANSACTION;");
            for (int i = 0; i < n; ++i)
                sql += insert;
            sql += QStringLiteral("COMMIT;");
        }
        values.reserve(n * 3);
        for (int i = 0; i < n; ++i) {
            const Row& row = m_rows.at(i);
            values << row.stamp.date << row.stamp.time << row.text;
        }
        // Batches written before a failure are already removed and counted in *written; the failed
        // batch and those behind it stay queued.
        if (db->query(sql, values) != 0) {
            qCWarning(lcEventLog, "%s: %d rows wait, first: %s", qUtf8Printable(db->lastError()),
                      int(m_rows.size()), qUtf8Printable(m_rows.first().text));
            return writeErrorText() + db->lastError();
        }
        m_rows.remove(0, n);
        if (written)
            *written += n;
    }
    return QString();
}

QString initErrorText()
{
    return QCoreApplication::translate("EventLog", "Ошибка инициализации базы данных событий");
}
QString writeErrorText()
{
    return QCoreApplication::translate("EventLog",
                                       "Ошибка записи в базу данных событий (таблица Log): ");
}

// Example: 10 gives "a" and -1 gives "ffffffff"; values beyond 32 bits keep only their low 32
// bits.
QString hexCode(qint64 code)
{
    // the controller's codes are bytes; a negative code is shown as its
    // 32-bit pattern rather than with a minus sign
    return QString::number(quint32(code), 16);
}

QString workText(const QString& device, bool working)
{
    return working ? RecordsLanguage::translate("EventLog", "%1: работа").arg(device)
                   : RecordsLanguage::translate("EventLog", "%1: останов").arg(device);
}

QString errorText(const QString& device, const QString& text, qint32 code)
{
    return RecordsLanguage::translate("EventLog", "%1: %2 (код = 0x%3)")
        .arg(device, text, hexCode(code));
}

QString errorResetText(const QString& device, qint32 lastCode)
{
    return RecordsLanguage::translate("EventLog", "%1: сброс кода ошибки (код = 0x%2)")
        .arg(device, hexCode(lastCode));
}

QString clearInformationText()
{
    return RecordsLanguage::translate("EventLog", "обновление информации об ошибках");
}
QString loginText(const QString& levelName)
{
    return RecordsLanguage::translate("EventLog", "%1 вошел в систему").arg(levelName);
}
QString auditSuffix(const QString& oldValue, const QString& levelName)
{
    // An empty level name drops the level part; the old value is inserted as it is, even when
    // empty.
    if (levelName.isEmpty())
        return RecordsLanguage::translate("EventLog", " (было: %1)").arg(oldValue);
    return RecordsLanguage::translate("EventLog", " (было: %1; уровень: %2)")
        .arg(oldValue, levelName);
}
QString parameterChangeText(const QString& device, const QString& parameter,
                            const QString& oldValue, const QString& newValue,
                            const QString& levelName)
{
    // An unknown, empty old value shows as "?".
    return RecordsLanguage::translate("EventLog", "%1: %2: %3 -> %4 (уровень: %5)")
        .arg(device, parameter, oldValue.isEmpty() ? QStringLiteral("?") : oldValue, newValue,
             levelName);
}
QString exitText()
{
    return RecordsLanguage::translate("EventLog", "выход из приложения");
}

} // namespace EventLog
