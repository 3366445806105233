// Plant publisher figures against a local mosquitto broker:
//  1. catching up 100,000 stored doses after an outage: the doses are
//     written while the broker is away, then the broker comes back; printed
//     is the time from its start until a subscriber has every dose and until
//     the publisher has stored the last acknowledged seq; and the CPU time
//     the publisher's worker thread spent on it (a figure that depends much
//     less on what else the machine runs than the elapsed time does);
//  2. the CPU cost of publishing one doser's state at 20 updates a second
//     (coalesced to 5 messages a second), as % of one core, against the same
//     process with the publisher connected and idle; and the publisher's
//     worker thread alone (its database polls, keep-alive and publishing).
//   build/bench_plant [doses] [cpu-seconds]
#include "plant/plantfixture.h"
#include "plant/plantpublisher.h"
#include "plant/plantseqstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace PlantFixture;

namespace
{
// Longest wait for the catch-up; the target is 10 s.
constexpr int kCatchUpTimeoutMs = 300000;
constexpr int kConnectTimeoutMs = 20000;
// The doser's poll rate the state is fed at.
constexpr int kUpdatesPerSecond = 20;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of this process's threads named name (the publisher's worker
// is "plant-mqtt"), from /proc (schedstat: nanoseconds on a CPU).
double threadCpuSeconds(const char* name)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += double(stat.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return total;
}

// CPU share of this process over seconds of the event loop while a timer
// makes the doser state at kUpdatesPerSecond, as the station's poll does;
// the state goes to the publisher when publish is set. *workerShare: the
// publisher's worker thread alone.
double cpuShare(PlantPublisher* publisher, int seconds, bool publish, double* workerShare)
{
    PlantDoserState s;
    s.working = true;
    s.stateText = QStringLiteral("дозирование");
    int n = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        s.weightKg = 100 + (n++ % 50) * 0.01;
        s.totalKg += 0.01;
        s.perMinuteKg = 12.5;
        s.ts = QDateTime::currentDateTime();
        if (publish)
            publisher->publishDoserState(QStringLiteral("1000"), s);
    });
    const double cpu0 = cpuSeconds();
    const double worker0 = threadCpuSeconds("plant-mqtt");
    QElapsedTimer wall;
    wall.start();
    feed.start(1000 / kUpdatesPerSecond);
    // A plain event loop: QTest::qWait would add its own polling.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    feed.stop();
    const double elapsed = wall.elapsed() / 1000.0;
    *workerShare = 100.0 * (threadCpuSeconds("plant-mqtt") - worker0) / elapsed;
    return 100.0 * (cpuSeconds() - cpu0) / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int doses = argc > 1 ? atoi(argv[1]) : 100000;
    const int cpuWindow = argc > 2 ? atoi(argv[2]) : 20;
    QTemporaryDir dir;
    Home home(dir.path() + "/home");
    Broker broker(dir.path() + "/broker", freePort());
    if (!broker.start()) {
        std::fprintf(stderr, "bench_plant: mosquitto did not start\n");
        return 1;
    }
    home.writeBrokerIni(broker.port());

    // 1. Catch-up after an outage.
    {
        Subscriber sub("bench-sub", broker.port(), "line-station/+/doser/+/dose");
        broker.stop(); // the subscriber's session stays with the broker
        PlantPublisher publisher({home.settingsDir(), home.dataDir()});
        publisher.start();
        QElapsedTimer writing;
        writing.start();
        if (!home.addDoses(doses, 1, QStringLiteral("1000"))) {
            std::fprintf(stderr, "bench_plant: writing the doses failed\n");
            return 1;
        }
        std::printf("stored %d doses while the broker was away (%.1f s)\n", doses,
                    writing.elapsed() / 1000.0);
        QElapsedTimer t;
        if (!broker.start()) {
            std::fprintf(stderr, "bench_plant: mosquitto did not start again\n");
            return 1;
        }
        t.start();
        const double worker0 = threadCpuSeconds("plant-mqtt");
        double workerCpu = -1;
        const QString store = home.settingsDir() + PlantSeqStore::kFileName;
        double first = -1, delivered = -1, stored = -1;
        (void)QTest::qWaitFor(
            [&] {
                if (first < 0 && sub.count() > 0)
                    first = t.elapsed() / 1000.0;
                if (delivered < 0 && sub.count() >= size_t(doses))
                    delivered = t.elapsed() / 1000.0;
                if (stored < 0 &&
                    PlantSeqStore::load(store).value(PlantSeqStore::kDoses) == doses) {
                    stored = t.elapsed() / 1000.0;
                    workerCpu = threadCpuSeconds("plant-mqtt") - worker0;
                }
                return delivered >= 0 && stored >= 0;
            },
            kCatchUpTimeoutMs);
        std::printf("catch-up of %d doses from the broker's start: all at the subscriber after "
                    "%.2f s, last seq stored after %.2f s (target <= 10 s; %zu messages "
                    "received)\n",
                    doses, delivered, stored, sub.count());
        std::printf("  the first dose arrived %.2f s after the broker's start (the reconnect wait, "
                    "1 s doubling up to 60 s); from the first dose to the last %.2f s "
                    "(%.0f doses/s)\n",
                    first, delivered - first, doses / std::max(0.001, delivered - first));
        std::printf("  the publisher's worker thread used %.2f s of CPU for the catch-up "
                    "(%.1f us a dose)\n",
                    workerCpu, workerCpu * 1e6 / std::max(1, doses));
    }

    // 2. CPU of the doser state.
    {
        PlantPublisher publisher({home.settingsDir(), home.dataDir()});
        publisher.start();
        (void)QTest::qWaitFor(
            [&] { return publisher.connection() == PlantPublisher::Connection::Connected; },
            kConnectTimeoutMs);
        QTest::qWait(1000);
        double idleWorker = 0, feedingWorker = 0;
        const double idle = cpuShare(&publisher, cpuWindow, false, &idleWorker);
        const double feeding = cpuShare(&publisher, cpuWindow, true, &feedingWorker);
        std::printf("CPU over %d s each, state made at %d/s: not published %.3f %% of a core, "
                    "published %.3f %%: publishing costs %.3f %% (target <= 0.3 %%)\n",
                    cpuWindow, kUpdatesPerSecond, idle, feeding, feeding - idle);
        std::printf("  the publisher's worker thread alone: %.3f %% of a core idle, %.3f %% "
                    "while publishing the state\n",
                    idleWorker, feedingWorker);
    }
    return 0;
}
