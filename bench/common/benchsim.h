#pragma once
// Shared start-up of the benchmarks that run the station against the
// simulated controller: a temporary home, the simulator on a pseudo-terminal
// (its command input open), the port pointed at it, and the wait for the
// doser's first full update. GUI thread only; owns nothing beyond what the
// caller passes in.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "common/threadcpu.h"
#include "common/wakeupfloor.h"
#include "devices/b358.h"
#include "line/linecore.h"

namespace BenchSim
{
// Longest wait for the simulator to start and for the first full update.
constexpr int startTimeoutMs = 20000;

// Lets the event loop run for ms milliseconds.
inline void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Points LINE_STATION_HOME at home and starts the simulator (LINE_STATION_SIM
// or the one built next to the bench) with --stdin --wire-time; points
// LINE_STATION_COM1 at its pseudo-terminal. Returns the terminal's path, or
// an empty text after printing why.
inline QByteArray startSimulator(QProcess& sim, const QTemporaryDir& home, const char* bench,
                                 const QStringList& extraArgs = {})
{
    qputenv("LINE_STATION_HOME", home.path().toLocal8Bit());
    QString program = qEnvironmentVariable("LINE_STATION_SIM");
    if (program.isEmpty())
        program = QStringLiteral(LINE_DEFAULT_SIM);
    sim.start(program, QStringList{QStringLiteral("--stdin"), QStringLiteral("--wire-time")} +
                           extraArgs);
    if (!sim.waitForStarted(startTimeoutMs) || !sim.waitForReadyRead(startTimeoutMs)) {
        std::fprintf(stderr, "%s: the simulator %s did not start\n", bench, qPrintable(program));
        return QByteArray();
    }
    const QByteArray slave = sim.readLine().trimmed();
    qputenv("LINE_STATION_COM1", slave);
    return slave;
}

// The line of a bench on the simulator's terminal, in the temporary home,
// on its own thread, without the plant feed.
inline LineConfig lineConfig(const QByteArray& slave, const QTemporaryDir& home)
{
    LineConfig config;
    config.portName = QString::fromLocal8Bit(slave);
    config.dataDir = home.path() + QStringLiteral("/data/");
    config.settingsDir = home.path() + QStringLiteral("/settings/");
    config.plantFeed = false;
    config.ownThread = true;
    return config;
}

// Opens the line's port, makes its dosers and opens its databases; false
// after printing why.
inline bool openLine(LineCore& line, const char* bench)
{
    if (!line.openPort()) {
        std::fprintf(stderr, "%s: no port %s\n", bench, qPrintable(line.config().portName));
        return false;
    }
    line.createDosers();
    if (!line.openHistory() || !line.openEventLog()) {
        std::fprintf(stderr, "%s: the databases did not open\n", bench);
        return false;
    }
    return true;
}

// Runs events until the doser's first full update is over; false when it
// did not end within startTimeoutMs.
inline bool waitForFirstUpdate(const B358* doser)
{
    QElapsedTimer timer;
    timer.start();
    while (doser->needsChecking() && timer.elapsed() < startTimeoutMs)
        runEvents(100);
    return !doser->needsChecking();
}

// Prints the polling figures of one measuring window of `seconds`.
inline void printPolling(long long requests, long long weightReads, int timeouts, double seconds)
{
    std::printf("  requests:        %lld (%.1f/s)\n", requests, requests / seconds);
    std::printf("  weight reads:    %lld (%.1f/s)\n", weightReads, weightReads / seconds);
    std::printf("  wait time-outs:  %d\n", timeouts);
}

// How long the floor of bare wake-ups is measured after the window.
constexpr int kFloorMeasureMs = 5000;

// The last line of a polling bench: requests a second, wake-ups of all the
// process's threads per request, the GUI (main) thread's wake-ups a second,
// the process's CPU and, measured now, what the same number of bare
// thread wake-ups costs (the floor): "<name>: requests_per_s=… …".
inline void printSummary(const char* name, long long requests, const ThreadCpu::Window& window)
{
    const double seconds = window.seconds();
    const double wakeupsPerSecond = window.wakeups() / seconds;
    const double guiWakeupsPerSecond =
        window.wakeupsOf(ThreadCpu::Window::mainThreadName()) / seconds;
    // Two wake-ups a cycle (the waker's timer and the eventfd).
    const WakeupFloor::Cost floor =
        WakeupFloor::measure(std::max(1, int(wakeupsPerSecond / 2)), kFloorMeasureMs);
    const double floorPct = wakeupsPerSecond * floor.perWakeupNs() / 1e9 * 100.0;
    std::printf("%s: requests_per_s=%.1f wakeups_per_request=%.2f gui_wakeups_per_s=%.1f "
                "cpu_pct=%.2f floor_pct=%.2f\n",
                name, requests / seconds, requests > 0 ? window.wakeups() / double(requests) : 0.0,
                guiWakeupsPerSecond, window.selfCpu(), floorPct);
    std::fflush(stdout);
}

// Asks the simulator to quit and waits for it; kills it when it does not.
inline void stopSimulator(QProcess& sim)
{
    sim.write("quit\n");
    sim.closeWriteChannel();
    if (!sim.waitForFinished(startTimeoutMs))
        sim.kill();
}
} // namespace BenchSim
