/*
 * Weight history helpers for one doser at a time. historyStep runs each pass in three parts: it
 * looks up the open Batch period to derive batchWeight from the counter, resums the period's Task
 * rows once after a reconnection, and then inserts one Task row for any new increase.
 * startNewPeriod closes the open period at a given counter and opens the next one. All state
 * travels in the caller's HistoryRecord, and the caller supplies the database object.
 */
#include "dosing/weighthistory.h"

#include "app/homepaths.h"
#include "app/sqlitedatabase.h"

#include <QDir>
#include <QStringList>
#include <cmath>

namespace WeightHistory
{

QString taskWriteErrorText()
{
    return QStringLiteral("Ошибка записи в базу данных истории веса (таблица Task): ");
}
QString noConnectionText()
{
    return QStringLiteral("Нет связи с контроллером! Для того, чтобы начать новый отчётный "
                          "период необходимо запросить значение несбрасываемого счетчика веса!");
}
QString newPeriodQuestionText()
{
    return QStringLiteral("начать новый отчётный период?");
}
QString lookupErrorText()
{
    return QStringLiteral("Ошибка запроса данных о незавершённом отчётном периоде в базе данных "
                          "истории веса (таблица Batch): ");
}
QString closeErrorText()
{
    return QStringLiteral("Ошибка обновления записи о завершении отчётного периода в базе данных "
                          "истории веса (таблица Batch): ");
}
QString insertErrorText()
{
    return QStringLiteral("Ошибка добавления записи о начале нового отчётного периода в базу "
                          "данных истории веса (таблица Batch): ");
}
QString newPeriodLogText(const QString& deviceName)
{
    return QStringLiteral("%1: начат новый отчётный период").arg(deviceName);
}
QString initErrorText()
{
    return QStringLiteral("Ошибка инициализации базы данных истории веса");
}

double counterDifference(quint32 begin, quint32 now, int decimalDigits)
{
    // Example: begin 4294967290 and now 5 give raw 11, not a negative number. With 2 digits the
    // result is 0.11.
    const quint32 raw = now - begin; // unsigned: wraps modulo 2^32
    return double(raw) / std::pow(10.0, decimalDigits);
}

double toKilograms(double value, int weightUnit)
{
    // Example: unit 0 (grams) turns 1500 into 1.5 kg. Unit 2 multiplies by 1000, and any other
    // code passes the value through as kilograms.
    switch (weightUnit) {
    case 0:
        return value / 1000.0;
    case 2:
        return value * 1000.0;
    default:
        return value;
    }
}

double fromKilograms(double kilograms, int weightUnit)
{
    // Inverse of toKilograms. historyStep uses it to bring the kilogram Task sum back into the
    // doser's unit before comparing it with batchWeight.
    switch (weightUnit) {
    case 0:
        return kilograms * 1000.0;
    case 2:
        return kilograms / 1000.0;
    default:
        return kilograms;
    }
}

QString weightText(double kilograms)
{
    // Example: 1234.5678 becomes "1234.57", and values of seven or more integer digits switch to
    // exponent form.
    return QString::number(kilograms, 'g', 6);
}

bool isIncrease(double diff, int decimalDigits)
{
    // Example: with 2 digits the threshold is 0.005. A diff of 0.004 is ignored and 0.01 counts.
    return diff > 0.5 / std::pow(10.0, decimalDigits);
}

ClockStamp stampOf(const QDateTime& when)
{
    return {when.toString(QStringLiteral("yyyy.MM.dd")), when.toString(QStringLiteral("hh:mm:ss"))};
}

Clock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

static bool usable(SqliteDatabase* db)
{
    // Null and unopened databases are treated alike: the operations skip the statement instead of
    // calling into the object.
    return db && db->isOpen();
}

static QString lastErrorOf(SqliteDatabase* db)
{
    return db ? db->lastError() : QString();
}

OpenPeriod lookupOpenPeriod(SqliteDatabase* db, const QString& doserId)
{
    OpenPeriod p;
    // ok stays false, so callers can tell a failed lookup from the case where no period is open.
    if (!usable(db))
        return p;
    if (db->query(QString::fromLatin1(kOpenPeriodSql), {doserId}) != 0)
        return p;
    p.ok = true;
    // Only the first row is used. The begin counter is stored as text and read back as an unsigned
    // value.
    if (db->rowCount() > 0) {
        p.found = true;
        p.id = db->value(0, 0).toInt();
        p.beginCounter = db->value(0, 1).toUInt();
    }
    return p;
}

SqliteDatabase* openDatabase(const QString& dataDir, bool* ok)
{
    *ok = false;
    if (!HomePaths::ensureDir(dataDir))
        return nullptr;
    auto* db = new SqliteDatabase(dataDir + QString::fromLatin1(kFileName));
    // The && chain stops at the first failing statement. The object is still returned, so the
    // caller owns it and must delete it either way.
    if (db->isOpen() && db->query(QString::fromLatin1(kCreateBatchSql)) == 0 &&
        db->query(QString::fromLatin1(kCreateTaskSql)) == 0 &&
        db->query(QString::fromLatin1(kCreateBatchIndexSql)) == 0 &&
        db->query(QString::fromLatin1(kCreateTaskIndexSql)) == 0)
        *ok = true;
    return db;
}

StepResult historyStep(HistoryRecord& r, bool connectionGood, const QString& deviceName,
                       SqliteDatabase* db, const Clock& clock)
{
    StepResult result;
    // 1. follow the open period while the counter is trusted
    if (connectionGood && usable(db)) {
        const OpenPeriod p = lookupOpenPeriod(db, r.doserId);
        if (p.ok && p.found) {
            r.batchId = p.id;
            r.batchWeight =
                counterDifference(p.beginCounter, r.totalWeightCounter, r.decimalDigits);
        }
    }
    // 2. after a (re)connection: what of the period is already in Task
    if (r.needTaskResum) {
        // batchId 0 means no period is known yet. The flag is still cleared below, so a resum is
        // tried at most once per reconnection.
        if (r.batchId != 0) {
            if (usable(db) && db->query(QString::fromLatin1(kTaskSumSql),
                                        {QString::number(r.batchId), r.doserId}) == 0) {
                // No rows means nothing of this period is logged yet.
                r.loggedBatchWeight = db->rowCount() > 0
                                          ? fromKilograms(db->value(0, 0).toDouble(), r.weightUnit)
                                          : 0.0;
            } else {
                // cannot tell: count everything as written rather than write twice
                r.loggedBatchWeight = r.batchWeight;
            }
        }
        r.needTaskResum = false;
    }
    // 3. one row for the weight uploaded since the last row
    if (r.batchId != 0) {
        // Example: batchWeight 12.34, logged 12.30 and 2 digits give diff 0.04, which is above
        // 0.005, so a row is written.
        const double diff = r.batchWeight - r.loggedBatchWeight;
        if (isIncrease(diff, r.decimalDigits)) {
            // Updated before the insert, so a failed write still counts as logged and is not
            // retried on the next pass.
            r.loggedBatchWeight = r.batchWeight;
            const QString kg = weightText(toKilograms(diff, r.weightUnit));
            const ClockStamp now = stampOf(clock());
            if (!usable(db) || db->query(QString::fromLatin1(kInsertTaskSql),
                                         {QString::number(r.batchId), r.doserId, deviceName,
                                          now.date, now.time, kg}) != 0) {
                result.warning = taskWriteErrorText() + lastErrorOf(db);
            } else {
                result.wroteTask = true;
            }
        }
    }
    return result;
}

QString startNewPeriod(HistoryRecord& r, quint32 c, const QString& deviceName, SqliteDatabase* db,
                       const Clock& clock)
{
    // Nothing in r changes before this lookup succeeds.
    const OpenPeriod p = lookupOpenPeriod(db, r.doserId);
    if (!p.ok)
        return lookupErrorText() + lastErrorOf(db);
    const int dd = r.decimalDigits;
    const int unit = r.weightUnit;
    // One clock reading serves both statements, so the old period's end and the new period's begin
    // carry the same stamp.
    const ClockStamp now = stampOf(clock());
    if (p.found) {
        const double w = toKilograms(counterDifference(p.beginCounter, c, dd), unit);
        if (db->query(QString::fromLatin1(kClosePeriodSql),
                      {now.date, now.time, QString::number(unit), QString::number(dd),
                       QString::number(c), weightText(w), QString::number(p.id)}) != 0)
            return closeErrorText() + db->lastError();
    }
    // The weights restart at zero because the new period begins at counter c. batchId is left for
    // the next historyStep to find.
    r.batchWeight = 0;
    r.loggedBatchWeight = 0;
    if (db->query(QString::fromLatin1(kOpenNewPeriodSql),
                  {r.doserId, deviceName, now.date, now.time, QString::number(unit),
                   QString::number(dd), QString::number(c)}) != 0)
        return insertErrorText() + db->lastError();
    return QString();
}

} // namespace WeightHistory
