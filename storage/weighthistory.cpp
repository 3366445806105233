#include "storage/weighthistory.h"

#include "platform/homepaths.h"
#include "storage/databaseidentity.h"
#include "storage/sqlitedatabase.h"

#include <QCoreApplication>

#include "platform/recordslanguage.h"
#include <QDir>
#include <QLoggingCategory>
#include <QStringList>
#include <cmath>

Q_LOGGING_CATEGORY(lcHistory, "line.history")

namespace WeightHistory
{

QString taskWriteErrorText()
{
    return QCoreApplication::translate("WeightHistory",
                                       "Ошибка записи в базу данных истории веса (таблица Task): ");
}
QString noConnectionText()
{
    return QCoreApplication::translate(
        "WeightHistory", "Нет связи с контроллером! Для того, чтобы начать новый отчётный "
                         "период необходимо запросить значение несбрасываемого счетчика веса!");
}
QString newPeriodQuestionText()
{
    return QCoreApplication::translate("WeightHistory", "начать новый отчётный период?");
}
QString newLinePeriodQuestionText()
{
    return QCoreApplication::translate("WeightHistory",
                                       "начать новый отчётный период для всех дозаторов линии?");
}
QString lookupErrorText()
{
    return QCoreApplication::translate(
        "WeightHistory", "Ошибка запроса данных о незавершённом отчётном периоде в базе данных "
                         "истории веса (таблица Batch): ");
}
QString closeErrorText()
{
    return QCoreApplication::translate(
        "WeightHistory", "Ошибка обновления записи о завершении отчётного периода в базе данных "
                         "истории веса (таблица Batch): ");
}
QString insertErrorText()
{
    return QCoreApplication::translate(
        "WeightHistory", "Ошибка добавления записи о начале нового отчётного периода в базу "
                         "данных истории веса (таблица Batch): ");
}
QString linePeriodErrorText(const QString& deviceName, const QString& error)
{
    return QCoreApplication::translate("WeightHistory",
                                       "Новый отчётный период не начат ни для одного дозатора "
                                       "(%1): %2")
        .arg(deviceName, error);
}
QString linePeriodRefusalText(const QString& deviceName, const QString& reason)
{
    return QCoreApplication::translate("WeightHistory",
                                       "%1 не может начать новый отчётный период, поэтому он не "
                                       "начат ни для одного дозатора линии. %2")
        .arg(deviceName, reason);
}
QString newPeriodLogText(const QString& deviceName)
{
    return RecordsLanguage::translate("WeightHistory", "%1: начат новый отчётный период")
        .arg(deviceName);
}
QString initErrorText()
{
    return QCoreApplication::translate("WeightHistory",
                                       "Ошибка инициализации базы данных истории веса");
}
QString readOnlyText(const QString& path)
{
    return QCoreApplication::translate("WeightHistory",
                                       ": файл открыт только для чтения, вес не записывается (%1)")
        .arg(path);
}
QString counterJumpLogText(const QString& deviceName, quint32 from, quint32 to)
{
    return RecordsLanguage::translate("WeightHistory", "%1: разрыв несбрасываемого счетчика веса (%2 -> %3), учёт продолжен "
               "от нового значения")
        .arg(deviceName)
        .arg(from)
        .arg(to);
}

double counterDifference(quint32 begin, quint32 now, int decimalDigits)
{
    const quint32 raw = now - begin; // unsigned: wraps modulo 2^32
    return double(raw) / std::pow(10.0, decimalDigits);
}

double toKilograms(double value, int weightUnit)
{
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
    switch (weightUnit) {
    case 0:
        return kilograms * 1000.0;
    case 2:
        return kilograms / 1000.0;
    default:
        return kilograms;
    }
}

int kilogramDecimals(int decimalDigits, int weightUnit)
{
    int d = decimalDigits;
    if (weightUnit == 0)
        d += 3;
    else if (weightUnit == 2)
        d -= 3;
    return qBound(0, d, 12);
}

QString weightText(double kilograms, int decimals)
{
    return QString::number(kilograms, 'f', decimals);
}

bool believableStep(qint64 rawStep, qint64 elapsedMs, bool elapsedKnown, double doseWeight,
                    int decimalDigits)
{
    if (rawStep < 0)
        return false;
    if (!elapsedKnown || doseWeight <= 0)
        return true;
    const double seconds = qMax<qint64>(0, elapsedMs) / 1000.0;
    const double doses = kBoundDosesPerSecond * seconds + kBoundSlackDoses;
    return double(rawStep) <= doses * doseWeight * std::pow(10.0, decimalDigits);
}

bool isIncrease(double diff, int decimalDigits)
{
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
    return db && db->isOpen();
}

static QString lastErrorOf(SqliteDatabase* db)
{
    return db ? db->lastError() : QString();
}

static OpenPeriod lookupWith(SqliteDatabase* db, const char* sql, const QString& doserId)
{
    OpenPeriod p;
    if (!usable(db))
        return p;
    if (db->query(QString::fromLatin1(sql), {doserId}) != 0)
        return p;
    p.ok = true;
    if (db->rowCount() > 0) {
        p.found = true;
        p.id = db->value(0, 0).toInt();
        p.beginCounter = db->value(0, 1).toUInt();
    }
    return p;
}

OpenPeriod lookupOpenPeriod(SqliteDatabase* db, const QString& doserId)
{
    return lookupWith(db, kOpenPeriodSql, doserId);
}

CountReference lookupReference(SqliteDatabase* db, int batchId, const QString& doserId,
                               quint32 beginCounter)
{
    CountReference ref;
    if (!usable(db) ||
        db->query(QString::fromLatin1(kReferenceSql), {QString::number(batchId), doserId}) != 0)
        return ref;
    ref.ok = true;
    ref.counter = beginCounter;
    if (db->rowCount() > 0) {
        ref.counter = db->value(0, 0).toUInt();
        ref.weight = double(db->value(0, 1).toLongLong()) /
                     std::pow(10.0, db->value(0, 2).toInt());
    }
    return ref;
}

SqliteDatabase* openDatabase(const QString& dataDir, bool* ok)
{
    *ok = false;
    if (!HomePaths::ensureDir(dataDir))
        return nullptr;
    auto* db = new SqliteDatabase(dataDir + QString::fromLatin1(kFileName));
    // WAL: a report or an export reading years of rows never holds up the
    // booking of a dose. synchronous=FULL: a Task row the station has booked
    // (and so counted off the controller's counter) must survive a power
    // cut; with NORMAL the last commits before the cut could vanish while
    // the counter has moved on, and that weight would be counted nowhere.
    // One sync per dose is little beside the dose cycle.
    if (db->isOpen() && !db->isReadOnly() &&
        !db->useWriteAheadLog(SqliteDatabase::Synchronous::Full))
        qCWarning(lcHistory, "%s: no write-ahead log: %s", qUtf8Printable(db->path()),
                  qUtf8Printable(db->lastError()));
    if (db->isOpen() && db->queryAtStart(QString::fromLatin1(kCreateBatchSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kCreateTaskSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kCreateReferenceSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kCreateBatchIndexSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(kCreateTaskIndexSql)) == 0 &&
        db->queryAtStart(QString::fromLatin1(DatabaseIdentity::kCreateSql)) == 0)
        *ok = true;
    if (db->isReadOnly()) {
        // the CREATEs of existing tables succeed on a write-protected file,
        // but no dose could ever be written
        qCWarning(lcHistory, "%s is open read-only: no weight can be recorded",
                  qUtf8Printable(db->path()));
        *ok = false;
    } else if (!*ok) {
        qCWarning(lcHistory, "%s: %s", qUtf8Printable(db->path()), qUtf8Printable(db->lastError()));
    }
    return db;
}

namespace
{

// The counter step from a to b read as signed 32-bit.
qint64 signedStep(quint32 a, quint32 b)
{
    return qint64(qint32(b - a));
}

// The counter at which the period's logged weight was reached.
quint32 booksCounter(const HistoryRecord& r)
{
    const double steps =
        std::round((r.loggedBatchWeight - r.track.anchorWeight) * std::pow(10.0, r.decimalDigits));
    return r.track.anchorCounter + quint32(qint64(steps));
}

// When the books of the period last moved, on the monotonic clock of the
// counter reading; false when the stamp cannot be read.
bool readBooksTime(HistoryRecord& r, SqliteDatabase* db, const Clock& clock)
{
    const QString id = QString::number(r.batchId);
    if (db->query(QString::fromLatin1(kBooksStampSql), {id, r.doserId, id}) != 0)
        return false;
    const QDateTime stamp =
        QDateTime::fromString(db->value(0, 0), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    if (!stamp.isValid())
        return false;
    // the stamp has whole seconds: one more keeps the bound generous
    const qint64 ago = stamp.msecsTo(clock()) + 1000;
    r.track.booksMs = r.counterReadMs - qMax<qint64>(0, ago);
    return true;
}

// Takes the reading c into the track. Returns false when it is not believed
// (nothing changes but the pending reading); *jumpFrom is set when the
// reading confirmed a discontinuity.
bool followCounter(HistoryRecord& r, bool* jumped, quint32* jumpFrom)
{
    CounterTrack& t = r.track;
    const quint32 c = r.totalWeightCounter;
    const qint64 now = r.counterReadMs;
    const quint32 ref = t.hasLast ? t.lastCounter : booksCounter(r);
    const bool refTimeKnown = t.hasLast || t.hasBooksTime;
    const qint64 refMs = t.hasLast ? t.lastMs : t.booksMs;
    *jumped = false;
    if (!believableStep(signedStep(ref, c), now - refMs, refTimeKnown, r.doseWeight,
                        r.decimalDigits)) {
        if (!t.hasPending ||
            !believableStep(signedStep(t.pendingLastCounter, c), now - t.pendingLastMs, true,
                            r.doseWeight, r.decimalDigits)) {
            // the first reading after the jump, or one that disagrees with
            // the readings before it: a new chain begins
            t.hasPending = true;
            t.pendingCounter = c;
            t.pendingMs = now;
            t.pendingLastCounter = c;
            t.pendingLastMs = now;
            return false;
        }
        t.pendingLastCounter = c;
        t.pendingLastMs = now;
        if (now - t.pendingMs < kJumpConfirmMs)
            return false;
        // readings agreeing long enough: the count goes on from the first of
        // them, and the weight reached before the jump stays
        *jumped = true;
        *jumpFrom = ref;
        t.anchorWeight = r.batchWeight;
        t.anchorCounter = t.pendingCounter;
        t.anchorUnsaved = true;
    }
    t.hasPending = false;
    t.hasLast = true;
    t.lastCounter = c;
    t.lastMs = now;
    r.batchWeight = t.anchorWeight + counterDifference(t.anchorCounter, c, r.decimalDigits);
    return true;
}

} // namespace

StepResult historyStep(HistoryRecord& r, bool connectionGood, const QString& deviceName,
                       SqliteDatabase* db, const Clock& clock)
{
    StepResult result;
    // 0. nothing is booked before the counter, its decimals and its unit are
    //    known for this connection
    if (!r.valuesKnown)
        return result;
    // 1. the open period, while the counter is trusted; looked up again only
    //    when it may have changed (CounterTrack::lookup)
    using Lookup = CounterTrack::Lookup;
    if (!connectionGood || r.needTaskResum)
        r.track.lookup = Lookup::Unknown;
    bool follow = false;
    bool noPeriod = false;
    if (connectionGood && usable(db)) {
        if (r.track.lookup == Lookup::Open && r.track.periodId != 0) {
            r.batchId = r.track.periodId;
            follow = true;
        } else if (r.track.lookup == Lookup::None) {
            noPeriod = true;
        } else {
            OpenPeriod p = lookupOpenPeriod(db, r.doserId);
            if (p.ok && p.found && r.track.periodId != p.id) {
                // a period this run has not followed yet (a restart): its
                // count goes on from the reference last booked against
                const CountReference ref = lookupReference(db, p.id, r.doserId, p.beginCounter);
                if (ref.ok) {
                    r.track = CounterTrack();
                    r.track.periodId = p.id;
                    r.track.anchorCounter = ref.counter;
                    r.track.anchorWeight = ref.weight;
                    r.batchWeight = 0;
                } else {
                    qCWarning(lcHistory, "reference of period %d unreadable: %s", p.id,
                              qUtf8Printable(db->lastError()));
                    p.ok = false; // looked up again on the next pass
                }
            }
            if (p.ok && p.found) {
                r.batchId = p.id;
                follow = true;
            }
            noPeriod = p.ok && !p.found;
            if (p.ok)
                r.track.lookup = p.found ? Lookup::Open : Lookup::None;
        }
    }
    // 2. after a (re)connection: what of the period is already in Task; the
    //    counter is then checked against those books. The recount waits for
    //    a pass that found the period and could read Task (a locked file):
    //    until then nothing is booked, so nothing is written twice or lost.
    if (r.needTaskResum) {
        if (noPeriod) {
            r.needTaskResum = false; // nothing to recount
        } else if (!follow) {
            return result;
        } else if (db->query(QString::fromLatin1(kTaskSumSql),
                             {QString::number(r.batchId), r.doserId}) == 0) {
            r.loggedBatchWeight =
                db->rowCount() > 0 ? fromKilograms(db->value(0, 0).toDouble(), r.weightUnit) : 0.0;
            r.batchWeight = r.loggedBatchWeight;
            r.track.hasLast = false;
            r.track.hasPending = false;
            r.track.hasBooksTime = readBooksTime(r, db, clock);
            r.needTaskResum = false;
        } else {
            qCWarning(lcHistory, "recount of period %d failed: %s", r.batchId,
                      qUtf8Printable(db->lastError()));
            return result;
        }
    }
    if (follow) {
        bool jumped = false;
        quint32 from = 0;
        if (followCounter(r, &jumped, &from) && jumped) {
            result.logText = counterJumpLogText(deviceName, from, r.track.anchorCounter);
            r.track.lookup = Lookup::Unknown;
        }
    }
    // 3. one row for the weight uploaded since the last row; the logged
    //    weight moves only with a row written
    //    (with the moved anchor in the same transaction); a moved anchor
    //    without an increase is stored alone
    if (r.batchId != 0) {
        const double diff = r.batchWeight - r.loggedBatchWeight;
        const bool increase = isIncrease(diff, r.decimalDigits);
        const bool anchor = r.track.anchorUnsaved && r.track.periodId == r.batchId;
        QStringList values;
        if (increase) {
            const QString kg = weightText(toKilograms(diff, r.weightUnit),
                                          kilogramDecimals(r.decimalDigits, r.weightUnit));
            const ClockStamp now = stampOf(clock());
            values << QString::number(r.batchId) << r.doserId << deviceName << now.date
                   << now.time << kg;
        }
        if (anchor) {
            const double steps = std::round(r.track.anchorWeight * std::pow(10.0, r.decimalDigits));
            values << QString::number(r.batchId) << r.doserId
                   << QString::number(r.track.anchorCounter) << QString::number(qint64(steps))
                   << QString::number(r.decimalDigits);
        }
        const char* sql = increase ? (anchor ? kInsertTaskWithReferenceSql : kInsertTaskSql)
                                   : kStoreReferenceSql;
        if (!increase && !anchor) {
            // nothing to write
        } else if (!usable(db) || db->query(QString::fromLatin1(sql), values) != 0) {
            result.warning = taskWriteErrorText() + lastErrorOf(db);
            qCWarning(lcHistory, "%s", qUtf8Printable(result.warning));
            r.track.lookup = Lookup::Unknown;
        } else {
            r.track.anchorUnsaved = false;
            if (increase) {
                r.loggedBatchWeight = r.batchWeight;
                result.wroteTask = true;
            }
        }
    }
    return result;
}

namespace
{

// Closes the open period of part.record's doser at part.counter and opens
// its new one, inside the transaction the caller opened. Returns the error
// text (without SQLite's text) or an empty text.
QString closeAndOpen(const LinePeriodPart& part, const ClockStamp& now, SqliteDatabase* db)
{
    HistoryRecord& r = *part.record;
    quint32 c = part.counter;
    const OpenPeriod p = lookupWith(db, kOpenPeriodInTransactionSql, r.doserId);
    if (!p.ok)
        return lookupErrorText();
    const int dd = r.decimalDigits;
    const int unit = r.weightUnit;
    if (p.found) {
        double inUnit = 0;
        if (r.track.periodId == p.id) {
            // the history follows this period: after a counter jump only its
            // own count is right, and a reading it does not believe (yet) is
            // no place to end a period
            if (r.track.hasLast)
                c = r.track.lastCounter;
            inUnit = r.track.anchorWeight + counterDifference(r.track.anchorCounter, c, dd);
        } else {
            // counted from where the stored reference says the period stands
            const CountReference ref = lookupReference(db, p.id, r.doserId, p.beginCounter);
            if (!ref.ok)
                return lookupErrorText();
            inUnit = ref.weight + counterDifference(ref.counter, c, dd);
        }
        const double w = toKilograms(inUnit, unit);
        if (db->query(QString::fromLatin1(kClosePeriodSql),
                      {now.date, now.time, QString::number(unit), QString::number(dd),
                       QString::number(c), weightText(w, kilogramDecimals(dd, unit)),
                       QString::number(p.id)}) != 0)
            return closeErrorText();
    }
    if (db->query(QString::fromLatin1(kOpenNewPeriodSql),
                  {r.doserId, part.deviceName, now.date, now.time, QString::number(unit),
                   QString::number(dd), QString::number(c)}) != 0)
        return insertErrorText();
    return QString();
}

} // namespace

QString startNewLinePeriod(const QList<LinePeriodPart>& parts, SqliteDatabase* db,
                           const Clock& clock)
{
    // whatever the outcome, the next steps look the open periods up again
    for (const LinePeriodPart& part : parts)
        part.record->track.lookup = CounterTrack::Lookup::Unknown;
    if (parts.isEmpty())
        return QString();
    // With several dosers an error says which doser's statement failed.
    const auto named = [&parts](const LinePeriodPart& part, const QString& text) {
        return parts.size() > 1 ? linePeriodErrorText(part.deviceName, text) : text;
    };
    if (!usable(db))
        return named(parts.first(), lookupErrorText() + lastErrorOf(db));
    // BEGIN IMMEDIATE takes the write lock first: the lookups and all writes
    // see one state of the table, and nothing of them stays on failure.
    if (db->query(QStringLiteral("BEGIN IMMEDIATE;")) != 0)
        return named(parts.first(), lookupErrorText() + db->lastError());
    const auto rollback = [db](const QString& text) {
        const QString error = text + db->lastError();
        db->query(QStringLiteral("ROLLBACK;"));
        return error;
    };
    // one clock reading: every doser's period ends and begins at one moment
    const ClockStamp now = stampOf(clock());
    for (const LinePeriodPart& part : parts) {
        const QString error = closeAndOpen(part, now, db);
        if (!error.isEmpty())
            return rollback(named(part, error));
    }
    if (db->query(QStringLiteral("COMMIT;")) != 0)
        return rollback(named(parts.last(), insertErrorText()));
    // only what is committed changes the records
    for (const LinePeriodPart& part : parts) {
        part.record->batchWeight = 0;
        part.record->loggedBatchWeight = 0;
        part.record->track = CounterTrack();
    }
    return QString();
}

QString startNewPeriod(HistoryRecord& r, quint32 c, const QString& deviceName, SqliteDatabase* db,
                       const Clock& clock)
{
    return startNewLinePeriod({LinePeriodPart{&r, c, deviceName}}, db, clock);
}

} // namespace WeightHistory
