#pragma once
// ClockJumpWatcher: logs a change of the station's clock - set by hand, by
// the system's date and time tool or by a time sync - so that the dates of
// the records around it can be read right. Every kCheckIntervalMs the wall
// clock is compared with a monotonic clock (which no one sets): when the
// wall clock moved more than kJumpThresholdMs away from where the monotonic
// clock says it should be, one event-log line is written, in the records'
// language, with the time it would have shown and the time it shows:
//   "время станции изменено: 2026.12.14 10:00:07 -> 2026.12.14 11:30:00"
// A slow drift or a time sync's small steps stay below the threshold
// (every check starts from the last reading).
//
// Both clocks are injected (tests step them); the default monotonic clock
// also counts the time the machine was suspended (Linux: CLOCK_BOOTTIME),
// so a resume is not taken for a clock change.
//
// Thread affinity: the thread that made it. Ownership: owns its timer.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class ClockJumpWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 1000;
    static constexpr qint64 kJumpThresholdMs = 2000;

    using WallClock = std::function<QDateTime()>;
    using MonotonicClock = std::function<qint64()>; // milliseconds, any origin

    static WallClock systemWallClock();
    static MonotonicClock systemMonotonicClock();

    explicit ClockJumpWatcher(QObject* parent = nullptr);
    ClockJumpWatcher(WallClock wall, MonotonicClock monotonic, QObject* parent = nullptr);

    // Takes the first reading and checks every kCheckIntervalMs.
    void start();
    void stop();
    // Compares the clocks now; the line (also emitted) or an empty text.
    // The first call only takes the reading.
    QString check();

    // "время станции изменено: <was> -> <now>" in the records' language.
    static QString changeText(const QDateTime& was, const QDateTime& now);

signals:
    void logLine(const QString& text);

private:
    WallClock m_wall;
    MonotonicClock m_monotonic;
    QTimer m_timer;
    bool m_haveReading = false;
    QDateTime m_lastWall;
    qint64 m_lastMonotonic = 0;
};
