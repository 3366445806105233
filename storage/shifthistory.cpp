/*
 * Reads one period's start and one doser's Task rows through the shared SqliteDatabase, turning
 * the stored date and time texts into QDateTime values. readDoses reads onward from a row id and
 * returns the highest id it saw, so passing back the previous lastRowId reads only rows written
 * since.
 */
#include "storage/shifthistory.h"

#include "storage/sqlitedatabase.h"

#include <QLoggingCategory>
#include <QStringList>
#include <cmath>

Q_LOGGING_CATEGORY(lcShiftHistory, "line.shifthistory")

namespace ShiftHistory
{

QDateTime stampTime(const QString& date, const QString& time)
{
    const QDate d = QDate::fromString(date, QStringLiteral("yyyy.MM.dd"));
    const QTime t = QTime::fromString(time, QStringLiteral("hh:mm:ss"));
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

static bool usable(SqliteDatabase* db)
{
    return db && db->isOpen();
}

PeriodStart readPeriodStart(SqliteDatabase* db, int periodId)
{
    PeriodStart p;
    if (!usable(db))
        return p;
    if (db->query(QString::fromLatin1(kPeriodStartSql), {QString::number(periodId)}) != 0) {
        qCWarning(lcShiftHistory) << "period start" << periodId << "not read:" << db->lastError();
        return p;
    }
    // ok is set before the row check, so a missing period gives ok with found false.
    p.ok = true;
    if (db->rowCount() < 1)
        return p;
    p.begin = stampTime(db->value(0, 0), db->value(0, 1));
    p.found = p.begin.isValid();
    return p;
}

Doses readDoses(SqliteDatabase* db, int periodId, const QString& doserId, qint64 afterRowId)
{
    Doses r;
    // An empty result hands back afterRowId unchanged.
    r.lastRowId = afterRowId;
    if (!usable(db))
        return r;
    const QStringList values = {QString::number(periodId), doserId, QString::number(afterRowId)};
    if (db->query(QString::fromLatin1(kDosesSql), values) != 0) {
        r.error = db->lastError();
        qCWarning(lcShiftHistory) << "doses of period" << periodId << "not read:" << r.error;
        return r;
    }
    r.ok = true;
    const int rows = db->rowCount();
    r.doses.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        bool idOk = false;
        // Columns follow kDosesSql: id, date, time, uploaded_weight.
        const qint64 id = db->value(i, 0).toLongLong(&idOk);
        // Raised before the checks, so a skipped row is also passed over on the next call.
        if (idOk && id > r.lastRowId)
            r.lastRowId = id;
        bool weightOk = false;
        const double kg = db->value(i, 3).toDouble(&weightOk);
        const QDateTime when = stampTime(db->value(i, 1), db->value(i, 2));
        if (!idOk || !weightOk || !std::isfinite(kg) || !when.isValid()) {
            ++r.skipped;
            continue;
        }
        r.doses.append({id, when, kg});
    }
    if (r.skipped > 0)
        qCWarning(lcShiftHistory) << r.skipped << "Task rows of period" << periodId
                                  << "left out: date, time or weight does not read";
    return r;
}

} // namespace ShiftHistory
