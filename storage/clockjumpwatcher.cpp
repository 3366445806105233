/*
 * Reports a wall-clock jump by comparing, on each timer tick, how far the wall clock moved since
 * the last reading with how far the monotonic clock moved. start() must come first: it drops any
 * old reading and takes a fresh one, which check() then replaces on every call, so each comparison
 * spans only one interval.
 */
#include "storage/clockjumpwatcher.h"

#include "platform/recordslanguage.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <utility>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

Q_LOGGING_CATEGORY(lcClockJump, "line.clockjump")

ClockJumpWatcher::WallClock ClockJumpWatcher::systemWallClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

ClockJumpWatcher::MonotonicClock ClockJumpWatcher::systemMonotonicClock()
{
#ifdef Q_OS_LINUX
    return [] {
        timespec ts{};
        // CLOCK_BOOTTIME keeps counting through a suspend; seconds and nanoseconds become
        // milliseconds. If it fails, a timer started on the first failing call takes over.
        if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
            return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
        static QElapsedTimer fallback = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return fallback.elapsed();
    };
#else
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
#endif
}

ClockJumpWatcher::ClockJumpWatcher(QObject* parent)
    : ClockJumpWatcher(systemWallClock(), systemMonotonicClock(), parent)
{
}

ClockJumpWatcher::ClockJumpWatcher(WallClock wall, MonotonicClock monotonic, QObject* parent)
    : QObject(parent), m_wall(std::move(wall)), m_monotonic(std::move(monotonic))
{
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ClockJumpWatcher::check);
}

void ClockJumpWatcher::start()
{
    // A change made while stopped is not reported: the first reading after a restart is only
    // stored.
    m_haveReading = false;
    check();
    m_timer.start();
}

void ClockJumpWatcher::stop()
{
    m_timer.stop();
}

QString ClockJumpWatcher::check()
{
    const QDateTime wall = m_wall();
    const qint64 monotonic = m_monotonic();
    QString line;
    if (m_haveReading) {
        // Example: last reading 10:00:00 and 1000 ms monotonic since, so 10:00:01 is expected; a
        // wall of 10:00:04 is 3000 ms off, beyond the 2000 ms threshold, and gives a line.
        const QDateTime expected = m_lastWall.addMSecs(monotonic - m_lastMonotonic);
        const qint64 offset = expected.msecsTo(wall);
        if (offset > kJumpThresholdMs || offset < -kJumpThresholdMs)
            line = changeText(expected, wall);
    }
    m_haveReading = true;
    m_lastWall = wall;
    m_lastMonotonic = monotonic;
    if (!line.isEmpty()) {
        qCInfo(lcClockJump).noquote() << line;
        emit logLine(line);
    }
    return line;
}

QString ClockJumpWatcher::changeText(const QDateTime& was, const QDateTime& now)
{
    const QString format = QStringLiteral("yyyy.MM.dd hh:mm:ss");
    return RecordsLanguage::translate("ClockJumpWatcher", "время станции изменено: %1 -> %2")
        .arg(was.toString(format), now.toString(format));
}
