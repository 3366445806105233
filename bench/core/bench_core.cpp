// The station core alone, without a screen: DoserStation polling one doser
// of the simulated controller (on a pseudo-terminal, with the wire time of
// 115200 bit/s) as the main window sets it up, in a plain core application.
// Prints, over a measuring window that starts after the first full update,
// the CPU use of this process and of the simulator as a share of one core
// (user + system time from /proc), each thread's share (scheduler
// accounting), bus requests and weight reads per second and the waits that
// ran into the time-out; the last line gives wake-ups per request and the
// CPU against the floor of as many bare wake-ups (BenchSim::printSummary). What the screen adds is the difference to
// bench_kernel. Usage: bench_core [seconds, default 30] [idle]: idle leaves
// the doser stopped. Environment: LINE_STATION_SIM (default: the simulator
// built next to this program).
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>

#include "common/benchsim.h"
#include "common/threadcpu.h"
#include "devices/b358.h"
#include "line/linecore.h"
#include "platform/eventdispatcher.h"
#include "station/doserstation.h"
#include "station/pollloop.h"

using BenchSim::runEvents;
using BenchSim::startTimeoutMs;

namespace
{
constexpr int defaultSeconds = 30;

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : defaultSeconds;
    const bool idle = argc > 2 && QByteArray(argv[2]) == "idle";

    QTemporaryDir home;
    QProcess sim;
    const QByteArray slave = BenchSim::startSimulator(sim, home, "bench_core");
    if (slave.isEmpty())
        return 1;

    EventDispatcher::chooseBeforeApplication();
    QCoreApplication app(argc, argv);
    int result = 0;
    {
        // The site's line, as the station builds it, on the simulator's port.
        LineCore line(BenchSim::lineConfig(slave, home));
        if (!BenchSim::openLine(line, "bench_core"))
            return 1;
        DoserStation& station = *line.station();
        B358& doser = *line.dosers().first();
        // Counted on the line's thread, where the requests are sent.
        std::atomic<long long> requests = 0, weightReads = 0;
        QObject::connect(&doser, &VELK21Device::requestSignal, [&](VELK21DataPacket p) {
            ++requests;
            weightReads += p.code == 0 && p.index == 0 && !(p.zerobyte & Velk21::DataWrite);
        });
        line.startPolling();

        if (!BenchSim::waitForFirstUpdate(&doser)) {
            std::fprintf(stderr, "bench_core: the doser never answered\n");
            result = 1;
        } else {
            if (!idle) {
                // Start of automatic work (45, 0), as the start button sends it.
                sim.write("set 45 0 0\n");
                sim.waitForBytesWritten(startTimeoutMs);
            }
            runEvents(1000);
            const long long requests0 = requests, weights0 = weightReads;
            const auto timeouts = [&line, &station] {
                return line.call([&station] { return station.pollLoop()->timeouts(); });
            };
            const int timeouts0 = timeouts();
            ThreadCpu::Window window(sim.processId());
            window.start();
            runEvents(seconds * 1000);
            window.finish();
            const double elapsed = window.seconds();
            std::printf("core bench: %.1f s against b358-sim (--wire-time), no screen, doser %s\n",
                        elapsed, idle ? "idle" : "working");
            BenchSim::printPolling(requests - requests0, weightReads - weights0,
                                   timeouts() - timeouts0, elapsed);
            std::printf("  core CPU:        %.2f %% of one core\n", window.selfCpu());
            window.printThreads();
            std::printf("  simulator CPU:   %.2f %% of one core\n", window.otherCpu());
            std::fflush(stdout);
            line.stop();
            BenchSim::printSummary("bench_core", requests - requests0, window);
        }
        line.stop();
    }
    BenchSim::stopSimulator(sim);
    return result;
}
