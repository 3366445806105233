/*
 * Holds one doser's shift-chart data: dose points, a running count and total, per-hour sums, and
 * the set-value band. setPeriod clears all of it, and load reads the period's start and every row.
 * readNewDoses then reads only rows after m_lastRowId, or rereads the whole period when no read
 * has succeeded yet or database() now returns another object. append is the single way doses enter
 * the list, totals and hour map. follow wires the station's doserChanged and historyWritten
 * signals to these reads and to setBand.
 */
#include "station/shiftchartmodel.h"

#include <QLoggingCategory>
#include <cmath>

#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

Q_LOGGING_CATEGORY(lcShiftChart, "line.shiftchart")

ShiftChartModel::ShiftChartModel(QObject* parent) : QObject(parent) {}

void ShiftChartModel::setDatabase(SqliteDatabase* db)
{
    m_db = db;
}

SqliteDatabase* ShiftChartModel::database() const
{
    // An explicitly set database wins. The QPointer to the station turns null once the station is
    // destroyed, so its database is then no longer asked for.
    return m_db ? m_db : (m_station ? m_station->historyDb() : nullptr);
}

QDateTime ShiftChartModel::hourOf(const QDateTime& t)
{
    // Drops minutes, seconds and milliseconds: 10:47:12.500 gives 10:00 of the same date.
    return QDateTime(t.date(), QTime(t.time().hour(), 0));
}

void ShiftChartModel::setPeriod(const QString& doserId, int periodId)
{
    m_doserId = doserId;
    m_periodId = periodId;
    m_loaded = false;
    m_loadedFrom = nullptr;
    m_periodBegin = QDateTime();
    // Row id 0 makes load read every row of the period.
    m_lastRowId = 0;
    m_doses.clear();
    m_doseCount = 0;
    m_totalKg = 0;
    m_hours.clear();
    load();
    emit changed();
}

bool ShiftChartModel::load()
{
    if (m_periodId == 0)
        return false;
    SqliteDatabase* db = database();
    // This is recorded before the open check, so a missing or closed database still counts as the
    // one last tried; readNewDoses compares database() with it.
    m_loadedFrom = db;
    if (!db || !db->isOpen())
        return false;
    const ShiftHistory::PeriodStart start = ShiftHistory::readPeriodStart(db, m_periodId);
    if (!start.ok)
        return false;
    const ShiftHistory::Doses read = ShiftHistory::readDoses(db, m_periodId, m_doserId, 0);
    if (!read.ok)
        return false;
    m_periodBegin = start.begin;
    m_loaded = true;
    // readNewDoses passes this id to read only later rows.
    m_lastRowId = read.lastRowId;
    append(read.doses);
    return true;
}

bool ShiftChartModel::readNewDoses()
{
    if (m_periodId == 0)
        return false;
    if (!m_loaded || database() != m_loadedFrom) {
        // the first read failed, or the station works on another database
        // object now: the period is read again as a whole
        const bool hadDoses = m_doseCount > 0;
        m_doses.clear();
        m_doseCount = 0;
        m_totalKg = 0;
        m_hours.clear();
        m_loaded = false;
        if (!load())
            return false;
        // Emits also when earlier doses were cleared and none came back, so the chart empties.
        if (m_doseCount > 0 || hadDoses)
            emit changed();
        return m_doseCount > 0;
    }
    const ShiftHistory::Doses read =
        ShiftHistory::readDoses(database(), m_periodId, m_doserId, m_lastRowId);
    if (!read.ok)
        return false;
    // Stored before the empty check, so the next read starts after whatever id the read returned.
    m_lastRowId = read.lastRowId;
    if (read.doses.isEmpty())
        return false;
    append(read.doses);
    emit changed();
    return true;
}

void ShiftChartModel::append(const QList<ShiftHistory::Dose>& doses)
{
    for (const ShiftHistory::Dose& d : doses) {
        m_doses.append({d.when, d.kilograms});
        ++m_doseCount;
        m_totalKg += d.kilograms;
        const QDateTime hour = hourOf(d.when);
        // Keys are milliseconds since the epoch, so the map is in time order; hourlySums relies on
        // first() and last() being the earliest and latest hours.
        HourSum& sum = m_hours[hour.toMSecsSinceEpoch()];
        sum.hourStart = hour;
        sum.kilograms += d.kilograms;
        ++sum.doses;
    }
    // Only the plotted points are trimmed: 50003 points drop the 3 oldest, while m_doseCount,
    // m_totalKg and m_hours keep them.
    if (m_doses.size() > kMaxDosePoints)
        m_doses.remove(0, m_doses.size() - kMaxDosePoints);
}

void ShiftChartModel::setBand(double setValueKg, double plusToleranceKg, double minusToleranceKg)
{
    // A NaN or infinite tolerance counts as 0 and the sign is ignored: set 2.0, plus 0.1, minus
    // -0.05 gives 1.95 to 2.1.
    const auto size = [](double v) { return std::isfinite(v) ? std::abs(v) : 0.0; };
    Band b;
    if (std::isfinite(setValueKg) && setValueKg > 0) {
        b.known = true;
        b.setValue = setValueKg;
        b.lower = setValueKg - size(minusToleranceKg);
        b.upper = setValueKg + size(plusToleranceKg);
    }
    // onDoserChanged calls this on every record change, so an unchanged band emits nothing.
    if (b.known == m_band.known && b.setValue == m_band.setValue && b.lower == m_band.lower &&
        b.upper == m_band.upper)
        return;
    m_band = b;
    emit changed();
}

bool ShiftChartModel::inBand(double kilograms) const
{
    // set value and tolerance are decimal texts: 0.7 + 0.1 is a hair below
    // 0.8 in binary, and a dose of 0.8 is still on the edge of the band
    const double slack = kBandSlack * qMax(1.0, std::abs(m_band.upper));
    return m_band.known && kilograms >= m_band.lower - slack && kilograms <= m_band.upper + slack;
}

QDateTime ShiftChartModel::periodStart() const
{
    if (m_periodBegin.isValid())
        return m_periodBegin;
    if (!m_doses.isEmpty())
        return m_doses.first().when;
    return QDateTime();
}

QList<ShiftChartModel::HourSum> ShiftChartModel::hourlySums(const QDateTime& now) const
{
    QList<HourSum> sums;
    QDateTime first = m_periodBegin;
    if (!m_hours.isEmpty()) {
        // The first hour is the earlier of the period's begin and the first dose's hour.
        const QDateTime firstDose = m_hours.first().hourStart;
        if (!first.isValid() || firstDose < first)
            first = firstDose;
    }
    if (!first.isValid())
        return sums;
    QDateTime last = now.isValid() ? now : first;
    if (!m_hours.isEmpty() && m_hours.last().hourStart > last)
        last = m_hours.last().hourStart;
    const QDateTime lastHour = hourOf(last);
    for (QDateTime h = hourOf(first); h <= lastHour;) {
        const auto it = m_hours.constFind(h.toMSecsSinceEpoch());
        sums.append(it != m_hours.cend() ? *it : HourSum{h, 0, 0});
        // the next clock hour; where the clock goes back an hour the same
        // clock hour comes twice and counts once
        QDateTime next = hourOf(h.addSecs(3600 + 60));
        // This keeps the loop moving forward when flooring lands on or before h.
        if (next <= h)
            next = h.addSecs(3600);
        h = next;
    }
    return sums;
}

void ShiftChartModel::follow(DoserStation* station, int doser)
{
    // Drops every connection from the old station to this model.
    if (m_station)
        disconnect(m_station, nullptr, this, nullptr);
    m_station = station;
    m_doser = doser;
    if (!station)
        return;
    connect(station, &DoserStation::doserChanged, this, &ShiftChartModel::onDoserChanged);
    connect(station, &DoserStation::historyWritten, this, &ShiftChartModel::onHistoryWritten);
    // An index outside the station's range is kept, but nothing is read until a signal names it.
    if (doser >= 0 && doser < station->doserCount())
        onDoserChanged(doser, station->snapshot(doser));
}

void ShiftChartModel::followDoser(int doser, const DoserSnapshot& snapshot)
{
    m_doser = doser;
    onDoserChanged(doser, snapshot);
}

void ShiftChartModel::onDoserChanged(int doser, const DoserSnapshot& snapshot)
{
    if (doser != m_doser)
        return;
    const DoserInfo& r = snapshot.record;
    if (r.batchId != m_periodId || r.doserId != m_doserId) {
        qCDebug(lcShiftChart) << "doser" << r.doserId << "period" << r.batchId;
        setPeriod(r.doserId, r.batchId);
    } else if (database() != m_loadedFrom && m_periodId != 0) {
        readNewDoses();
    }
    // Weights and tolerances are converted from the record's unit to kilograms first.
    setBand(WeightHistory::toKilograms(r.doseWeight, r.weightUnit),
            WeightHistory::toKilograms(r.tolerancePlus, r.weightUnit),
            WeightHistory::toKilograms(r.toleranceMinus, r.weightUnit));
}

void ShiftChartModel::onHistoryWritten(int doser)
{
    if (doser == m_doser)
        readNewDoses();
}
