// The reconnect policy of the plant publisher on a simulated clock: a broker
// that accepts the connection and drops it after a hold time, run for a
// minute and for hours of simulated time (a table of hold times): the waits
// between attempts, their reset, and the event-log lines.
#include "plant/plantreconnect.h"

#include <QTest>
#include <algorithm>
#include <set>

Q_DECLARE_METATYPE(std::vector<PlantReconnect::Line>)

namespace
{
using Line = PlantReconnect::Line;
// The worker looks at the policy at least this often.
constexpr qint64 kTickMs = 100;
constexpr qint64 kMinute = 60000;
constexpr qint64 kHour = 3600000;

struct Run {
    std::vector<PlantReconnect::Report> reports;
    std::vector<qint64> reportTimes;
    std::vector<qint64> connectTimes;
    std::vector<qint64> waits;      // each wait the policy asked for
    std::vector<qint64> baseDelays; // the delay each wait was made from
};

// A broker that accepts every connection and drops it holdMs later (never
// when holdMs < 0), for durationMs of simulated time.
Run flap(qint64 holdMs, qint64 durationMs, quint32 seed)
{
    PlantReconnect p({}, seed);
    Run run;
    qint64 now = 0;
    auto collect = [&] {
        for (const auto& r : p.takeReports()) {
            run.reports.push_back(r);
            run.reportTimes.push_back(now);
        }
    };
    while (now < durationMs) {
        p.connected(now);
        run.connectTimes.push_back(now);
        collect();
        const qint64 dropAt = holdMs < 0 ? durationMs : now + holdMs;
        while (now + kTickMs < dropAt && now + kTickMs < durationMs) {
            now += kTickMs;
            p.tick(now);
            collect();
        }
        if (dropAt >= durationMs)
            break;
        now = dropAt;
        run.baseDelays.push_back(p.currentDelayMs());
        const qint64 wait = p.lost(now);
        run.waits.push_back(wait);
        collect();
        const qint64 next = now + wait;
        while (now + kTickMs < next) {
            now += kTickMs;
            p.tick(now);
            collect();
        }
        now = next;
    }
    return run;
}

std::vector<Line> lines(const Run& r)
{
    std::vector<Line> out;
    for (const auto& rep : r.reports)
        out.push_back(rep.line);
    return out;
}
} // namespace

class TestPlantReconnect : public QObject
{
    Q_OBJECT

private slots:
    void oneMinuteOfFlapping_data()
    {
        QTest::addColumn<qint64>("holdMs");
        QTest::addColumn<int>("maxConnections");
        QTest::addColumn<std::vector<Line>>("expected");
        // Waits 1, 2, 4, 8, 16, 32 s at most (shortened by the jitter).
        QTest::newRow("dropped after 0.3 s")
            << qint64(300) << 7 << std::vector{Line::Made, Line::Lost};
        QTest::newRow("dropped after 5 s")
            << qint64(5000) << 6 << std::vector{Line::Made, Line::Lost};
        QTest::newRow("dropped after 30 s")
            << qint64(30000) << 2 << std::vector{Line::Made, Line::Lost};
        QTest::newRow("dropped after 59 s")
            << qint64(59000) << 2 << std::vector{Line::Made, Line::Lost};
        QTest::newRow("never dropped") << qint64(-1) << 1 << std::vector{Line::Made};
    }
    void oneMinuteOfFlapping()
    {
        QFETCH(qint64, holdMs);
        QFETCH(int, maxConnections);
        QFETCH(std::vector<Line>, expected);
        for (quint32 seed : {1u, 2u, 3u}) {
            const Run r = flap(holdMs, kMinute, seed);
            QCOMPARE(lines(r), expected);
            QVERIFY2(int(r.connectTimes.size()) <= maxConnections,
                     qPrintable(QString::number(r.connectTimes.size())));
            // Never reset by a connection that did not hold: each wait grows
            // from the one before.
            for (size_t i = 0; i < r.waits.size(); ++i) {
                const qint64 base = std::min<qint64>(1000LL << i, 60000);
                QCOMPARE(r.baseDelays[i], base);
                QVERIFY(r.waits[i] <= base);
                QVERIFY(r.waits[i] >= std::max<qint64>(1000, qint64(base * 0.75)));
            }
        }
    }

    void jitterSpreadsTheWaits()
    {
        std::set<qint64> firsts;
        for (quint32 seed = 1; seed <= 20; ++seed)
            firsts.insert(flap(300, 20000, seed).waits.at(2));
        QVERIFY(firsts.size() > 10);
    }

    void waitsStopAtOneMinute()
    {
        const Run r = flap(300, 3 * kHour, 7);
        QVERIFY(r.waits.size() > 100);
        for (size_t i = 7; i < r.waits.size(); ++i) {
            QCOMPARE(r.baseDelays[i], qint64(60000));
            QVERIFY(r.waits[i] >= 45000 && r.waits[i] <= 60000);
        }
    }

    void hoursOfFlappingGiveOneSummaryAnHour_data()
    {
        QTest::addColumn<qint64>("holdMs");
        QTest::newRow("dropped after 0.3 s") << qint64(300);
        QTest::newRow("dropped after 30 s") << qint64(30000);
        QTest::newRow("dropped after 59 s") << qint64(59000);
    }
    void hoursOfFlappingGiveOneSummaryAnHour()
    {
        QFETCH(qint64, holdMs);
        const qint64 duration = 5 * kHour + kMinute;
        const Run r = flap(holdMs, duration, 11);
        const auto l = lines(r);
        QCOMPARE(l.size(), size_t(2 + 5));
        QCOMPARE(l[0], Line::Made);
        QCOMPARE(l[1], Line::Lost);
        const qint64 lostAt = r.reportTimes[1];
        for (size_t i = 2; i < l.size(); ++i) {
            QCOMPARE(l[i], Line::Unstable);
            const qint64 end = lostAt + qint64(i - 1) * kHour;
            // Each summary tells the drops of its hour.
            const auto dropsIn =
                std::count_if(r.connectTimes.begin(), r.connectTimes.end(), [&](qint64 c) {
                    const qint64 drop = c + holdMs;
                    return drop >= end - kHour && drop < end;
                });
            QCOMPARE(r.reports[i].drops, int(dropsIn));
            QVERIFY(r.reports[i].drops > 1);
            QVERIFY(r.reportTimes[i] >= end && r.reportTimes[i] < end + kTickMs + 60000);
        }
    }

    void connectionThatHoldsIsRestoredAndResetsTheWait()
    {
        PlantReconnect p({}, 5);
        p.connected(0);
        QCOMPARE(p.lost(1000), qint64(1000)); // the shortest wait is not shortened
        p.connected(2000);
        p.lost(2300);
        p.connected(5000);
        p.lost(5300);
        QCOMPARE(p.currentDelayMs(), qint64(8000));
        p.connected(20000);
        p.tick(20000 + 59999);
        QVERIFY(!p.hasHeld());
        QCOMPARE(p.currentDelayMs(), qint64(8000));
        p.tick(20000 + 60000);
        QVERIFY(p.hasHeld());
        QCOMPARE(p.currentDelayMs(), qint64(1000));
        p.lost(100000);
        std::vector<Line> got;
        for (const auto& rep : p.takeReports())
            got.push_back(rep.line);
        QCOMPARE(got, (std::vector{Line::Made, Line::Lost, Line::Restored, Line::Lost}));
    }

    void brokerAwayFromTheStartGivesOneLine()
    {
        PlantReconnect p({}, 3);
        qint64 now = 0;
        std::vector<qint64> waits;
        while (now < 2 * kHour) {
            const qint64 w = p.attemptFailed(now);
            waits.push_back(w);
            now += w;
        }
        const auto reports = p.takeReports();
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(reports[0].line, Line::NoConnection);
        // 1, 2, ... 32 s, then about a minute each.
        for (size_t i = 0; i < waits.size(); ++i)
            QVERIFY(waits[i] <= std::min<qint64>(1000LL << std::min<size_t>(i, 6), 60000) &&
                    waits[i] >= (i < 6 ? (1000LL << i) * 3 / 4 : 45000));
        // Then the broker comes and stays: one line once the connection held.
        p.connected(now);
        p.tick(now + kMinute - 1);
        QVERIFY(p.takeReports().empty());
        p.tick(now + kHour);
        const auto later = p.takeReports();
        QCOMPARE(later.size(), size_t(1));
        QCOMPARE(later[0].line, Line::Restored);
    }
};

QTEST_APPLESS_MAIN(TestPlantReconnect)
#include "tst_plantreconnect.moc"
