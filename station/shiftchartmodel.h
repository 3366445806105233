#pragma once
// ShiftChartModel: what the shift chart shows for one doser, without any
// widget. It holds the open reporting period's doses (one point per Task
// row: the time it was written and its weight in kilograms), the band of
// the dose weight set value with the controller's + and - tolerances
// (kilograms; the two differ in general), and
// the sum of the doses of every hour of the period (kilograms per hour).
//
// It reads the period from the weight history (its Batch row and Task
// rows) and follows the station: a new Task row is read when the station
// announces it, a new period (another batch id in the doser's record) is
// read afresh, a changed set value or tolerance moves the band. changed()
// is emitted only when something shown changed; the chart decides when to
// redraw.
//
// Hours are local clock hours: a dose written at 10:00:00 belongs to the
// hour from 10:00, one at 09:59:59 to the hour from 09:00.
//
// Thread affinity: GUI thread (the thread of the station and the database
// object). Ownership: owns its copies of the doses and sums; the station and
// the database are not owned (the station's database is asked for on every
// use, so one the station drops is not used).
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "station/dosersnapshot.h"
#include "storage/shifthistory.h"

class DoserStation;
class SqliteDatabase;

class ShiftChartModel : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kHourMs = 3600 * 1000;
    // Dose points kept for the chart; older points of a very long period
    // drop out of the dose plot (the hourly sums keep every dose).
    static constexpr int kMaxDosePoints = 50000;
    // Relative rounding allowed at the band's edges.
    static constexpr double kBandSlack = 1e-9;

    struct DosePoint {
        QDateTime when;
        double kilograms = 0;
    };
    struct HourSum {
        QDateTime hourStart;
        double kilograms = 0;
        int doses = 0;
    };
    struct Band {
        bool known = false; // a set value above 0 was read
        double setValue = 0;
        double lower = 0;
        double upper = 0;
    };

    explicit ShiftChartModel(QObject* parent = nullptr);

    // The database read by setPeriod() and readNewDoses(); when none is set,
    // the followed station's own (only where both share one thread).
    void setDatabase(SqliteDatabase* db);
    // Shows period periodId of doser doserId (0: no open period): reads its
    // start and all its rows.
    void setPeriod(const QString& doserId, int periodId);
    // Reads the rows written since the last read; true when any was added.
    bool readNewDoses();
    // Set value and its + and - tolerances in kilograms (each read as its
    // size: the band runs from set - minus to set + plus); a set value of 0
    // or below means not known (no band).
    void setBand(double setValueKg, double plusToleranceKg, double minusToleranceKg);

    // Follows doser index doser of the station (its record and its history
    // announcements) and reads that doser's period at once.
    void follow(DoserStation* station, int doser);
    // Follows another doser of the same station from now on and shows its
    // period as the snapshot (taken on the station's thread) says.
    void followDoser(int doser, const DoserSnapshot& snapshot);
    int doser() const { return m_doser; }

    int periodId() const { return m_periodId; }
    const QString& doserId() const { return m_doserId; }
    // Start of the period (its Batch row), or the first dose when the row
    // does not read; invalid without either.
    QDateTime periodStart() const;
    const QList<DosePoint>& doses() const { return m_doses; }
    // Every dose read for the period, also those that dropped out of doses().
    int doseCount() const { return m_doseCount; }
    double totalKilograms() const { return m_totalKg; }
    Band band() const { return m_band; }
    bool inBand(double kilograms) const;
    // One entry per clock hour from the period's first hour to the hour of
    // now (or of the last dose, if later), with 0 for hours without doses.
    QList<HourSum> hourlySums(const QDateTime& now) const;
    // Start of the clock hour of t.
    static QDateTime hourOf(const QDateTime& t);

signals:
    void changed();

private:
    SqliteDatabase* database() const;
    bool load();
    void append(const QList<ShiftHistory::Dose>& doses);
    void onDoserChanged(int doser, const DoserSnapshot& snapshot);
    void onHistoryWritten(int doser);

    QPointer<DoserStation> m_station;
    int m_doser = -1;
    SqliteDatabase* m_db = nullptr;
    SqliteDatabase* m_loadedFrom = nullptr; // the database the period was last read from

    QString m_doserId;
    int m_periodId = 0;
    bool m_loaded = false; // the period's rows were read (a failed read is tried again)
    QDateTime m_periodBegin;
    qint64 m_lastRowId = 0;
    QList<DosePoint> m_doses;
    int m_doseCount = 0;
    double m_totalKg = 0;
    QMap<qint64, HourSum> m_hours; // by the hour's start, ms since the epoch
    Band m_band;
};
