// Runs the station's main window against the simulated controller (on a
// pseudo-terminal, with the wire time of 115200 bit/s) and reports, over a
// measuring window that starts after the first full update:
//   - CPU use of the station process (user + system time from /proc) as a
//     share of one core, and of the simulator;
//   - bus requests per second and weight reads (code 0, param 0) per second;
//   - waits for the link that ended on the time-out instead of the answer.
// The doser works during the window (started through the simulator's command
// input with the request the start button sends), so weights change on every
// read. Usage: bench_kernel [seconds, default 30] [idle]. Runs offscreen
// unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb for a real display).
// Environment: LINE_STATION_SIM (default: the simulator built next to this
// program).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

#include "app/mainwindow.h"
#include "common/benchsim.h"
#include "common/modalanswerer.h"
#include "devices/b358.h"

using BenchSim::runEvents;
using BenchSim::startTimeoutMs;

namespace
{
constexpr int defaultSeconds = 30;

// utime + stime of a process in clock ticks, or -1.
long long cpuTicks(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // Fields after the command name (which may hold blanks) start after ')'.
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); utime is field 14, stime field 15.
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : defaultSeconds;
    const bool idle = argc > 2 && QByteArray(argv[2]) == "idle";

    QTemporaryDir home;
    QProcess sim;
    const QByteArray slave = BenchSim::startSimulator(sim, home, "bench_kernel");
    if (slave.isEmpty())
        return 1;

    QApplication app(argc, argv);
    // Answers a warning box of the start-up, if any; gone before measuring.
    auto* answerer = new ModalAnswerer;
    int result = 0;
    {
        MainWindow line;
        line.show();
        line.initAfterShow();
        if (line.doserDevices().isEmpty()) {
            std::fprintf(stderr, "bench_kernel: no doser (port %s)\n", slave.constData());
            return 1;
        }
        B358* doser = line.doserDevices().first();
        long long requests = 0, weightReads = 0;
        QObject::connect(doser, &VELK21Device::requestSignal, [&](VELK21DataPacket p) {
            ++requests;
            weightReads += p.code == 0 && p.index == 0 && !(p.zerobyte & Velk21::DataWrite);
        });

        // Until the first full update is over.
        const bool updated = BenchSim::waitForFirstUpdate(doser);
        if (!updated) {
            std::fprintf(stderr, "bench_kernel: the doser never answered\n");
            result = 1;
        } else {
            if (!idle) {
                // Start of automatic work (45, 0), as the start button sends it.
                sim.write("set 45 0 0\n");
                sim.waitForBytesWritten(startTimeoutMs);
            }
            runEvents(1000);
            delete answerer;
            answerer = nullptr;
            const QString selfPid = QString::number(QCoreApplication::applicationPid());
            const QString simPid = QString::number(sim.processId());
            const long long requests0 = requests, weights0 = weightReads;
            const int timeouts0 = line.station()->pollLoop()->timeouts();
            const long long self0 = cpuTicks(selfPid), sim0 = cpuTicks(simPid);
            QElapsedTimer window;
            window.start();
            runEvents(seconds * 1000);
            const double elapsed = window.elapsed() / 1000.0;
            const long long self1 = cpuTicks(selfPid), sim1 = cpuTicks(simPid);
            const double tick = double(sysconf(_SC_CLK_TCK));
            const double selfCpu = (self1 - self0) / tick / elapsed * 100.0;
            const double simCpu = (sim1 - sim0) / tick / elapsed * 100.0;
            // The simulator's state at the end: its answer line to "status".
            const QByteArray phase = [&sim] {
                sim.write("status\n");
                sim.waitForBytesWritten(startTimeoutMs);
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < startTimeoutMs) {
                    if (!sim.canReadLine() && !sim.waitForReadyRead(startTimeoutMs))
                        break;
                    while (sim.canReadLine()) {
                        const QByteArray line = sim.readLine().trimmed();
                        if (line.startsWith("status"))
                            return line;
                    }
                }
                return QByteArray("no answer");
            }();
            std::printf("kernel bench: %.1f s against b358-sim (--wire-time), platform %s, "
                        "doser %s\n",
                        elapsed, qPrintable(QGuiApplication::platformName()),
                        idle ? "idle" : "working");
            std::printf("  simulator:       %s\n", phase.constData());
            std::printf("  requests:        %lld (%.1f/s)\n", requests - requests0,
                        (requests - requests0) / elapsed);
            std::printf("  weight reads:    %lld (%.1f/s)\n", weightReads - weights0,
                        (weightReads - weights0) / elapsed);
            std::printf("  wait time-outs:  %d\n",
                        line.station()->pollLoop()->timeouts() - timeouts0);
            std::printf("  station CPU:     %.2f %% of one core\n", selfCpu);
            std::printf("  simulator CPU:   %.2f %% of one core\n", simCpu);
            std::fflush(stdout);
        }
        line.close();
    }
    delete answerer;
    sim.write("quit\n");
    sim.closeWriteChannel();
    if (!sim.waitForFinished(startTimeoutMs))
        sim.kill();
    return result;
}
