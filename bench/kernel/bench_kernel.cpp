// Runs the station's main window against the simulated controller (on a
// pseudo-terminal, with the wire time of 115200 bit/s) and reports, over a
// measuring window that starts after the first full update:
//   - CPU use of the station process (user + system time from /proc) as a
//     share of one core, and of the simulator;
//   - bus requests per second and weight reads (code 0, param 0) per second;
//   - waits for the link that ended on the time-out instead of the answer.
// The doser works during the window (started through the simulator's command
// input with the request the start button sends), so weights change on every
// read. Usage: bench_kernel [seconds, default 30] [idle] [period] [chart]:
// idle leaves the doser stopped; period opens a reporting period first, so
// that every dose is written to the history; chart opens one as well and
// shows the shift chart page during the window; fullshift (with period or
// chart) backdates the period by kFullShiftHours and fills it with one dose
// every kFullShiftDoseSeconds, as at the end of a long shift; fastdoses sets
// the simulated doser to a dose about every second. Runs offscreen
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

#include <atomic>
#include <cstdio>

#include "app/mainwindow.h"
#include "app/stationlook.h"
#include "common/benchsim.h"
#include "common/modalanswerer.h"
#include "common/threadcpu.h"
#include "devices/b358.h"
#include "line/linecore.h"
#include "platform/eventdispatcher.h"
#include "station/shiftchartmodel.h"
#include "storage/sqlitedatabase.h"
#include "ui/shiftchartpage.h"
#include "widgets/commandtabbutton.h"

using BenchSim::runEvents;
using BenchSim::startTimeoutMs;

namespace
{
constexpr int defaultSeconds = 30;
constexpr int kFullShiftHours = 8;
constexpr int kFullShiftDoseSeconds = 6;

// Backdates the newest period and gives it a dose every few seconds up to
// now; returns the rows written or -1.
int fillShift(SqliteDatabase* db)
{
    if (!db || db->query(QStringLiteral("SELECT MAX(id), doser_id FROM Batch;")) != 0 ||
        db->rowCount() < 1)
        return -1;
    const QString period = db->value(0, 0);
    const QString doser = db->value(0, 1);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime begin = now.addSecs(-kFullShiftHours * 3600);
    if (db->query(QStringLiteral("BEGIN;")) != 0)
        return -1;
    db->query(QStringLiteral("UPDATE Batch SET date_begin = ?, time_begin = ? WHERE id = ?;"),
              {begin.toString(QStringLiteral("yyyy.MM.dd")),
               begin.toString(QStringLiteral("hh:mm:ss")), period});
    int rows = 0;
    for (QDateTime t = begin.addSecs(kFullShiftDoseSeconds); t < now;
         t = t.addSecs(kFullShiftDoseSeconds)) {
        // around the set value, now and then outside the band
        const double kg = 10.0 + ((rows * 7) % 11 - 5) * 0.05;
        if (db->query(QStringLiteral("INSERT INTO Task (batch_id, doser_id, doser_name, date, "
                                     "time, uploaded_weight) VALUES (?, ?, ?, ?, ?, ?);"),
                      {period, doser, QStringLiteral("дозатор 1"),
                       t.toString(QStringLiteral("yyyy.MM.dd")),
                       t.toString(QStringLiteral("hh:mm:ss")), QString::number(kg)}) != 0)
            break;
        ++rows;
    }
    return db->query(QStringLiteral("COMMIT;")) == 0 ? rows : -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : defaultSeconds;
    bool idle = false, period = false, chart = false, fullShift = false, fastDoses = false;
    for (int i = 2; i < argc; ++i) {
        const QByteArray option(argv[i]);
        idle = idle || option == "idle";
        chart = chart || option == "chart";
        period = period || option == "period" || option == "chart";
        fullShift = fullShift || option == "fullshift";
        fastDoses = fastDoses || option == "fastdoses";
    }

    QTemporaryDir home;
    QProcess sim;
    const QByteArray slave = BenchSim::startSimulator(sim, home, "bench_kernel");
    if (slave.isEmpty())
        return 1;

    EventDispatcher::chooseBeforeApplication();
    QApplication app(argc, argv);
    // The station's own look, as main() sets it.
    StationLook::applyToApplication();
    // Answers a warning box of the start-up, if any; gone before measuring.
    auto* answerer = new ModalAnswerer;
    int result = 0;
    {
        MainWindow line;
        StationLook::applyToWindow(&line);
        line.show();
        line.initAfterShow();
        if (line.doserDevices().isEmpty()) {
            std::fprintf(stderr, "bench_kernel: no doser (port %s)\n", slave.constData());
            return 1;
        }
        B358* doser = line.doserDevices().first();
        // Counted on the line's thread, where the requests are sent.
        std::atomic<long long> requests = 0, weightReads = 0;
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
            if (period) {
                LineCore* core = line.line();
                const QString error =
                    core->call([core] { return core->station()->startNewPeriod(0); });
                if (!error.isEmpty())
                    std::fprintf(stderr, "bench_kernel: no period: %s\n", qPrintable(error));
                else if (fullShift)
                    std::printf("  history filled:  %d doses over %d h\n",
                                core->call([core] { return fillShift(core->historyDb()); }),
                                kFullShiftHours);
            }
            if (chart)
                line.shiftChart()->openButton()->click();
            if (fastDoses) {
                // a through weigher with a one-second period and small doses
                for (const char* c : {"set 32 0 1.5\n", "set 63 0 16\n", "set 54 0 3\n",
                                      "set 60 0 1\n", "set 88 0 1\n", "set 80 0 0.2\n"})
                    sim.write(c);
                sim.waitForBytesWritten(startTimeoutMs);
            }
            if (!idle) {
                // Start of automatic work (45, 0), as the start button sends it.
                sim.write("set 45 0 0\n");
                sim.waitForBytesWritten(startTimeoutMs);
            }
            runEvents(1000);
            delete answerer;
            answerer = nullptr;
            const long long requests0 = requests, weights0 = weightReads;
            const auto timeouts = [&line] {
                return line.line()->call(
                    [s = line.station()] { return s->pollLoop()->timeouts(); });
            };
            const int timeouts0 = timeouts();
            const int doses0 = line.shiftChartModel()->doseCount();
            const int redraws0 = line.shiftChart()->redrawCount();
            ThreadCpu::Window window(sim.processId());
            window.start();
            runEvents(seconds * 1000);
            window.finish();
            const double elapsed = window.seconds();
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
                        "doser %s, %s, %s shown\n",
                        elapsed, qPrintable(QGuiApplication::platformName()),
                        idle ? "idle" : "working",
                        period ? "reporting period open" : "no reporting period",
                        chart ? "shift chart page" : "main page");
            std::printf("  simulator:       %s\n", phase.constData());
            BenchSim::printPolling(requests - requests0, weightReads - weights0,
                                   timeouts() - timeouts0, elapsed);
            if (period)
                std::printf("  doses on chart:  %d (%d in the window)\n",
                            line.shiftChartModel()->doseCount(),
                            line.shiftChartModel()->doseCount() - doses0);
            if (chart)
                std::printf("  chart redraws:   %d (%.2f/s)\n",
                            line.shiftChart()->redrawCount() - redraws0,
                            (line.shiftChart()->redrawCount() - redraws0) / elapsed);
            std::printf("  station CPU:     %.2f %% of one core\n", window.selfCpu());
            window.printThreads();
            std::printf("  simulator CPU:   %.2f %% of one core\n", window.otherCpu());
            std::fflush(stdout);
            line.line()->stop();
            BenchSim::printSummary("bench_kernel", requests - requests0, window);
        }
        line.close();
    }
    delete answerer;
    BenchSim::stopSimulator(sim);
    return result;
}
