#include "storage/eventlog.h"

#include "platform/homepaths.h"
#include "storage/sqlitedatabase.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEventLog, "line.eventlog")

namespace EventLog
{

SqliteDatabase* openDatabase(const QString& dataDir, bool* ok)
{
    *ok = false;
    if (!HomePaths::ensureDir(dataDir))
        return nullptr;
    auto* db = new SqliteDatabase(dataDir + QString::fromLatin1(kFileName));
    if (db->isOpen() && db->queryAtStart(QString::fromLatin1(kCreateLogSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kCreateLogIndexSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kProtectLogSql)) == 0)
        *ok = true;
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
    const WeightHistory::ClockStamp now = WeightHistory::stampOf(clock());
    if (db->query(QString::fromLatin1(kInsertLogSql), {now.date, now.time, text}) != 0) {
        qCWarning(lcEventLog, "%s: %s", qUtf8Printable(db->lastError()), qUtf8Printable(text));
        return writeErrorText() + db->lastError();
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

QString hexCode(qint64 code)
{
    // the controller's codes are bytes; a negative code is shown as its
    // 32-bit pattern rather than with a minus sign
    return QString::number(quint32(code), 16);
}

QString workText(const QString& device, bool working)
{
    return working ? QCoreApplication::translate("EventLog", "%1: работа").arg(device)
                   : QCoreApplication::translate("EventLog", "%1: останов").arg(device);
}

QString errorText(const QString& device, const QString& text, qint32 code)
{
    return QCoreApplication::translate("EventLog", "%1: %2 (код = 0x%3)")
        .arg(device, text, hexCode(code));
}

QString errorResetText(const QString& device, qint32 lastCode)
{
    return QCoreApplication::translate("EventLog", "%1: сброс кода ошибки (код = 0x%2)")
        .arg(device, hexCode(lastCode));
}

QString clearInformationText()
{
    return QCoreApplication::translate("EventLog", "обновление информации об ошибках");
}
QString loginText(const QString& levelName)
{
    return QCoreApplication::translate("EventLog", "%1 вошел в систему").arg(levelName);
}
QString auditSuffix(const QString& oldValue, const QString& levelName)
{
    if (levelName.isEmpty())
        return QCoreApplication::translate("EventLog", " (было: %1)").arg(oldValue);
    return QCoreApplication::translate("EventLog", " (было: %1; уровень: %2)")
        .arg(oldValue, levelName);
}
QString parameterChangeText(const QString& device, const QString& parameter,
                            const QString& oldValue, const QString& newValue,
                            const QString& levelName)
{
    return QCoreApplication::translate("EventLog", "%1: %2: %3 -> %4 (уровень: %5)")
        .arg(device, parameter, oldValue.isEmpty() ? QStringLiteral("?") : oldValue, newValue,
             levelName);
}
QString exitText()
{
    return QCoreApplication::translate("EventLog", "выход из приложения");
}

} // namespace EventLog
