// A line of N dosers on one bus, built as the station builds it (LineCore on
// its own thread), against one simulator playing N controllers with the
// wire time of 115200 bit/s. W of them work (automatic start); D others go
// silent after the warm-up and answer again after the measuring window.
// Prints, per doser, weight reads a second, and for the line how busy the
// bus was (the wire time of the transactions over the elapsed time), the
// oldest any slow-list value of a polled doser got, when the loss of the
// silent dosers was logged and their return noticed, how long their full
// update took and how often the others were read meanwhile.
//
// Usage: bench_line [dosers=4] [working=dosers-dead] [dead=0] [seconds=20]
// Last line: "bench_line: dosers=N working=W dead=D weight_reads_per_s_min=…
// bus_busy_pct=… slow_max_age_s=… loss_logged_s=… return_noticed_s=…
// update_done_s=… others_during_update_reads_per_s_min=…" (the loss and
// return figures are -1 without dead dosers).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "common/benchsim.h"
#include "devices/b358.h"
#include "line/linecore.h"
#include "platform/eventdispatcher.h"
#include "protocol/velk21packet.h"
#include "station/doserstation.h"
#include "station/pollloop.h"

using BenchSim::runEvents;
using BenchSim::startTimeoutMs;

namespace
{
constexpr int kMaxDosers = 8;
constexpr int kDefaultSeconds = 20;
// Longest wait for the loss of a silent doser and for its return.
constexpr int kLossTimeoutMs = 15000;
// The others' reads during a returning doser's full update are counted
// over at least this window from its return.
constexpr int kUpdateWindowMs = 1500;
// Wire time of one request alone and of a request with its reply, in
// microseconds, at the simulator's 115200 bit/s (10 bits a byte).
constexpr double kRequestWireUs = Velk21::RequestSize * 10 * 1e6 / 115200;
constexpr double kTransactionWireUs = (Velk21::RequestSize + Velk21::ReplySize) * 10 * 1e6 / 115200;

QString addressOf(int doser)
{
    return QStringLiteral("%1.0.0.0").arg(doser + 1);
}

// Everything the line's thread reports, stamped with one monotonic clock.
struct Record {
    std::mutex mutex;
    QElapsedTimer clock;
    std::vector<std::vector<qint64>> weightReads; // per doser, ms
    long long answered = 0;
    long long unanswered = 0;
    // Per doser and slow-list key: the times of its real replies.
    std::vector<QHash<int, std::vector<qint64>>> slowReads;
    std::vector<qint64> lostAt, updateStartedAt, updateFinishedAt;

    explicit Record(int dosers)
        : weightReads(size_t(dosers)), slowReads(size_t(dosers)), lostAt(size_t(dosers), -1),
          updateStartedAt(size_t(dosers), -1), updateFinishedAt(size_t(dosers), -1)
    {
        clock.start();
    }
    qint64 now() const { return clock.elapsed(); }
};

int countIn(const std::vector<qint64>& times, qint64 from, qint64 to)
{
    return int(std::count_if(times.begin(), times.end(),
                             [&](qint64 t) { return t >= from && t < to; }));
}

// The longest gap between reads within [from, to], the window's ends
// included (a value never read counts the whole window).
qint64 longestGap(const std::vector<qint64>& times, qint64 from, qint64 to)
{
    qint64 last = from, gap = 0;
    for (qint64 t : times) {
        if (t < from || t > to)
            continue;
        gap = std::max(gap, t - last);
        last = t;
    }
    return std::max(gap, to - last);
}

bool simCommand(QProcess& sim, const QString& line)
{
    sim.write(line.toUtf8() + '\n');
    return sim.waitForBytesWritten(startTimeoutMs);
}
} // namespace

int main(int argc, char** argv)
{
    const int dosers = std::clamp(argc > 1 ? atoi(argv[1]) : 4, 1, kMaxDosers);
    const int dead = std::clamp(argc > 3 ? atoi(argv[3]) : 0, 0, dosers - 1);
    const int working = std::clamp(argc > 2 ? atoi(argv[2]) : dosers - dead, 0, dosers - dead);
    const int seconds = argc > 4 ? std::max(1, atoi(argv[4])) : kDefaultSeconds;

    QTemporaryDir home;
    QStringList addresses;
    for (int i = 0; i < dosers; ++i)
        addresses << QStringLiteral("--address") << addressOf(i);
    QProcess sim;
    const QByteArray slave = BenchSim::startSimulator(sim, home, "bench_line", addresses);
    if (slave.isEmpty())
        return 1;

    EventDispatcher::chooseBeforeApplication();
    QCoreApplication app(argc, argv);
    int result = 0;
    {
        LineConfig config = BenchSim::lineConfig(slave, home);
        config.dosers.clear();
        for (int i = 0; i < dosers; ++i)
            config.dosers.append(LineConfig::Doser{BusAddress(quint8(i + 1), 0, 0, 0)});
        LineCore line(config);
        if (!BenchSim::openLine(line, "bench_line"))
            return 1;
        DoserStation& station = *line.station();
        Record rec(dosers);
        QList<int> slowKeys;
        for (const CommandQueueEntry& e : line.call([&] { return station.pollLoop()->slowPolls(); }))
            if (e.device == line.dosers().first())
                slowKeys << (e.code << 8 | e.param);

        // Counted on the line's thread, where the answers arrive.
        for (int i = 0; i < dosers; ++i) {
            B358* device = line.dosers().at(i);
            QObject::connect(device, &VELK21Device::answerReceived, device,
                             [&rec, &slowKeys, i](VELK21DataPacket p) {
                                 std::lock_guard lock(rec.mutex);
                                 const qint64 t = rec.now();
                                 if (p.packetOrigin == Velk21::OriginNoAnswer) {
                                     ++rec.unanswered;
                                     return;
                                 }
                                 ++rec.answered;
                                 if (p.code == 0 && p.index == 0)
                                     rec.weightReads[size_t(i)].push_back(t);
                                 const int key = p.code << 8 | p.index;
                                 if (slowKeys.contains(key))
                                     rec.slowReads[size_t(i)][key].push_back(t);
                             });
        }
        QObject::connect(&station, &DoserStation::connectionLost, &station, [&rec](int i) {
            std::lock_guard lock(rec.mutex);
            if (rec.lostAt[size_t(i)] < 0)
                rec.lostAt[size_t(i)] = rec.now();
        });
        QObject::connect(&station, &DoserStation::fullUpdateStarted, &station, [&rec](int i) {
            std::lock_guard lock(rec.mutex);
            rec.updateStartedAt[size_t(i)] = rec.now();
            rec.updateFinishedAt[size_t(i)] = -1;
        });
        QObject::connect(&station, &DoserStation::fullUpdateFinished, &station, [&rec](int i) {
            std::lock_guard lock(rec.mutex);
            rec.updateFinishedAt[size_t(i)] = rec.now();
        });
        line.startPolling();

        const auto allUpdated = [&] {
            return line.call([&] {
                for (B358* d : line.dosers())
                    if (d->needsChecking())
                        return false;
                return true;
            });
        };
        QElapsedTimer wait;
        wait.start();
        while (!allUpdated() && wait.elapsed() < startTimeoutMs)
            runEvents(100);
        if (!allUpdated()) {
            std::fprintf(stderr, "bench_line: not every doser answered\n");
            line.stop();
            BenchSim::stopSimulator(sim);
            return 1;
        }
        // Working: the first W dosers; silent: the last D.
        for (int i = 0; i < working; ++i)
            simCommand(sim, QStringLiteral("@%1 set 45 0 0").arg(addressOf(i)));
        runEvents(1000);

        qint64 silencedAt = -1;
        if (dead > 0) {
            silencedAt = rec.now();
            for (int i = dosers - dead; i < dosers; ++i)
                simCommand(sim, QStringLiteral("@%1 fault silence").arg(addressOf(i)));
            wait.restart();
            const auto allLost = [&] {
                std::lock_guard lock(rec.mutex);
                for (int i = dosers - dead; i < dosers; ++i)
                    if (rec.lostAt[size_t(i)] < 0)
                        return false;
                return true;
            };
            while (!allLost() && wait.elapsed() < kLossTimeoutMs)
                runEvents(20);
            if (!allLost()) {
                std::fprintf(stderr, "bench_line: the silent dosers' loss was never seen\n");
                result = 1;
            }
            runEvents(500);
        }

        const long long answered0 = rec.answered, unanswered0 = rec.unanswered;
        const qint64 from = rec.now();
        runEvents(seconds * 1000);
        const qint64 to = rec.now();
        const double windowS = (to - from) / 1000.0;

        double minRate = 1e9, slowMaxAgeS = 0, busBusyPct = 0;
        {
            std::lock_guard lock(rec.mutex);
            std::printf("line bench: %d dosers (%d working, %d silent), %.1f s against b358-sim "
                        "(--wire-time)\n",
                        dosers, working, dead, windowS);
            for (int i = 0; i < dosers - dead; ++i) {
                const double rate = countIn(rec.weightReads[size_t(i)], from, to) / windowS;
                qint64 age = 0;
                for (int key : slowKeys)
                    age = std::max(age, longestGap(rec.slowReads[size_t(i)][key], from, to));
                std::printf("  doser %d: %.1f weight reads/s, oldest slow value %.2f s\n", i + 1,
                            rate, age / 1000.0);
                minRate = std::min(minRate, rate);
                slowMaxAgeS = std::max(slowMaxAgeS, age / 1000.0);
            }
            const double wireUs = (rec.answered - answered0) * kTransactionWireUs +
                                  (rec.unanswered - unanswered0) * kRequestWireUs;
            busBusyPct = wireUs / 1000.0 / (to - from) * 100.0;
            std::printf("  bus: %lld answered, %lld unanswered, busy %.1f %%\n",
                        rec.answered - answered0, rec.unanswered - unanswered0, busBusyPct);
        }

        double lossS = -1, returnS = -1, updateS = -1, othersDuringUpdate = -1;
        if (dead > 0) {
            const qint64 returnedAt = rec.now();
            for (int i = dosers - dead; i < dosers; ++i)
                simCommand(sim, QStringLiteral("@%1 fault none").arg(addressOf(i)));
            wait.restart();
            const auto allBack = [&] {
                std::lock_guard lock(rec.mutex);
                for (int i = dosers - dead; i < dosers; ++i)
                    if (rec.updateFinishedAt[size_t(i)] < 0 ||
                        rec.updateStartedAt[size_t(i)] < returnedAt)
                        return false;
                return true;
            };
            while (!allBack() && wait.elapsed() < kLossTimeoutMs)
                runEvents(20);
            runEvents(kUpdateWindowMs);
            std::lock_guard lock(rec.mutex);
            qint64 lossMs = 0, returnMs = 0, updateMs = 0, updateEnd = returnedAt;
            for (int i = dosers - dead; i < dosers; ++i) {
                lossMs = std::max(lossMs, rec.lostAt[size_t(i)] - silencedAt);
                if (rec.updateStartedAt[size_t(i)] < returnedAt ||
                    rec.updateFinishedAt[size_t(i)] < 0) {
                    returnMs = updateMs = -1000;
                    break;
                }
                returnMs = std::max(returnMs, rec.updateStartedAt[size_t(i)] - returnedAt);
                updateMs = std::max(updateMs, rec.updateFinishedAt[size_t(i)] - returnedAt);
                updateEnd = std::max(updateEnd, rec.updateFinishedAt[size_t(i)]);
            }
            lossS = lossMs / 1000.0;
            returnS = returnMs / 1000.0;
            updateS = updateMs / 1000.0;
            const qint64 windowEnd = std::max(updateEnd, returnedAt + kUpdateWindowMs);
            othersDuringUpdate = 1e9;
            for (int i = 0; i < dosers - dead; ++i)
                othersDuringUpdate = std::min(
                    othersDuringUpdate, countIn(rec.weightReads[size_t(i)], returnedAt, windowEnd) /
                                            ((windowEnd - returnedAt) / 1000.0));
            std::printf("  silent dosers: loss logged after %.2f s; after they answer again, "
                        "return noticed after %.2f s, full update done after %.2f s; the others "
                        "meanwhile read at least %.1f times a second\n",
                        lossS, returnS, updateS, othersDuringUpdate);
            if (returnMs < 0)
                result = 1;
        }
        line.stop();
        std::printf("bench_line: dosers=%d working=%d dead=%d weight_reads_per_s_min=%.1f "
                    "bus_busy_pct=%.1f slow_max_age_s=%.2f loss_logged_s=%.2f "
                    "return_noticed_s=%.2f update_done_s=%.2f "
                    "others_during_update_reads_per_s_min=%.1f\n",
                    dosers, working, dead, minRate, busBusyPct, slowMaxAgeS, lossS, returnS,
                    updateS, othersDuringUpdate);
        std::fflush(stdout);
    }
    BenchSim::stopSimulator(sim);
    return result;
}
