// The line on its own thread (LineCore with its acquisition thread) against
// the simulated controller on a real pseudo-terminal, in a plain core
// application: every request is sent from the line's thread, and stop()
// takes the line down and ends the thread at any moment (working, during a
// full update, during an outage, with requests unanswered) without hanging,
// with every kilogram the station has read booked.
//
// The test reaches the line only as the window does: calls and snapshots on
// the line's thread, queued signals, and its own database connections.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "common/simprocess.h"
#include "devices/b358.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "station/pollloop.h"
#include "storage/sqlitedatabase.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state
// is reached (never asserted as times).
constexpr int kConnectTimeoutMs = 20000;
constexpr int kDoseTimeoutMs = 30000;
} // namespace

class TestLineCoreSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestsGoOutOnTheLineThread();
    void restBeforeTheNextPassShowsThePass();
    void screenGetsEverySecondPassOfAWorkingDoser();
    void stopAtAnyMoment_data();
    void stopAtAnyMoment();

private:
    QString sim(const QString& command) { return m_sim.controlCommand(command); }
    std::unique_ptr<LineCore> makeLine()
    {
        LineConfig config = LineConfig::site();
        config.portName = m_sim.path;
        config.plantFeed = false;
        return std::make_unique<LineCore>(config);
    }
    bool connected(LineCore* line)
    {
        return line->call([line] {
            DoserStation* s = line->station();
            return s->doserCount() > 0 && !s->doser(0)->needsChecking() && s->valuesCurrent(0);
        });
    }
    double scalar(const QString& sql, const QStringList& args = {})
    {
        SqliteDatabase db(m_home.path() + QStringLiteral("/data/data.sqlite"));
        return db.query(sql, args) == 0 ? db.value(0, 0).toDouble() : -1;
    }

    QTemporaryDir m_home;
    SimTest::Sim m_sim;
};

void TestLineCoreSim::initTestCase()
{
    QCOMPARE(QCoreApplication::instance()->metaObject()->className(), "QCoreApplication");
    QVERIFY(m_home.isValid());
    qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
    QVERIFY2(m_sim.startWithControl(m_home.path(), {QStringLiteral("--wire-time")}),
             "the simulator (LINE_STATION_SIM) did not start");
    // small doses, quick filling, a through weigher with a short period
    for (const char* c : {"set 32 0 1.5", "set 63 0 16", "set 54 0 3", "set 60 0 1", "set 88 0 1",
                          "set 80 0 0.2", "set 61 0 0"})
        QVERIFY2(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")), c);
}

void TestLineCoreSim::requestsGoOutOnTheLineThread()
{
    std::unique_ptr<LineCore> line = makeLine();
    QVERIFY(line->config().ownThread);
    QVERIFY(line->start());
    QThread* lineThread = line->lineThread();
    QVERIFY(lineThread != QThread::currentThread());
    QCOMPARE(line->station()->thread(), lineThread);
    QCOMPARE(line->dosers().first()->thread(), lineThread);
    // Every request the doser sends, counted on the thread that sends it.
    std::atomic<int> onLine{0}, elsewhere{0};
    QObject::connect(
        line->dosers().first(), &VELK21Device::requestSignal, line->dosers().first(),
        [&, lineThread] { (QThread::currentThread() == lineThread ? onLine : elsewhere)++; },
        Qt::DirectConnection);
    QTRY_VERIFY_WITH_TIMEOUT(connected(line.get()), kConnectTimeoutMs);
    // Passes go on while this thread only sleeps, handling no event at all.
    const int before = onLine;
    const qint64 end = SimTest::nowMs() + kConnectTimeoutMs;
    while (onLine < before + 40 && SimTest::nowMs() < end)
        QThread::msleep(50);
    QVERIFY2(onLine >= before + 40, qPrintable(QString::number(onLine - before)));
    QCOMPARE(elsewhere.load(), 0);
    line->stop();
    QVERIFY(lineThread->isFinished());
}

// A pass whose last answer is read when the next pass falls due: the thread
// rests after the last request, and the pass is shown before that rest
// (with the weight it read), its last answer read and booked at its end.
void TestLineCoreSim::restBeforeTheNextPassShowsThePass()
{
    for (const char* c : {"fault none", "set 17 0 0"})
        QVERIFY2(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")), c);
    LineConfig config = LineConfig::site();
    config.portName = m_sim.path;
    config.plantFeed = false;
    // A long period, so that every pass leaves the bus free before the next.
    config.passPeriodMs = 200;
    LineCore line(config);
    QVERIFY(line.start());
    QTRY_VERIFY_WITH_TIMEOUT(connected(&line), kConnectTimeoutMs);
    QVERIFY(sim(QStringLiteral("set 45 0 0")).startsWith(QLatin1String("ok")));

    // What happens on the line's thread, in order: R request, A answer (a
    // real one), S rest, F pass end. At each rest: the weight the station
    // holds and the one last announced to the screen.
    struct Step {
        char kind;
        double held = 0;
        double shown = 0;
    };
    std::mutex mutex;
    QList<Step> steps;
    double announced = std::nan("");
    DoserStation* station = line.station();
    B358* doser = line.dosers().first();
    PollLoop* poll = station->pollLoop();
    QObject watcher;
    watcher.moveToThread(line.lineThread());
    const auto add = [&](Step s) {
        const std::lock_guard<std::mutex> lock(mutex);
        steps.append(s);
    };
    line.call([&] {
        connect(doser, &VELK21Device::requestSignal, &watcher, [&] { add({'R'}); },
                Qt::DirectConnection);
        connect(doser, &VELK21Device::answerReceived, &watcher,
                [&](VELK21DataPacket p) {
                    if (p.packetOrigin != Velk21::OriginNoAnswer)
                        add({'A'});
                },
                Qt::DirectConnection);
        connect(station, &DoserStation::doserChanged, &watcher,
                [&](int, const DoserSnapshot& s) {
                    announced = s.record.weight;
                    add({'C'});
                },
                Qt::DirectConnection);
        // Connected after the station's own receivers: the pass is shown.
        connect(poll, &PollLoop::passResting, &watcher,
                [&] { add({'S', station->record(0).weight, announced}); }, Qt::DirectConnection);
        connect(poll, &PollLoop::passFinished, &watcher, [&] { add({'F'}); },
                Qt::DirectConnection);
    });
    const auto rests = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return int(std::count_if(steps.cbegin(), steps.cend(),
                                 [](const Step& s) { return s.kind == 'S'; }));
    };
    QTRY_VERIFY_WITH_TIMEOUT(rests() >= 12, kDoseTimeoutMs);
    line.call([&] { QObject::disconnect(poll, nullptr, &watcher, nullptr); });
    line.call([&] { QObject::disconnect(doser, nullptr, &watcher, nullptr); });
    line.call([&] { QObject::disconnect(station, nullptr, &watcher, nullptr); });
    line.stop();

    const std::lock_guard<std::mutex> lock(mutex);
    QString trace;
    for (const Step& s : std::as_const(steps))
        trace += QLatin1Char(s.kind);
    // C: an announcement to the screen, made at the rest (just before S)
    // or at a pass's end.
    int checked = 0;
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i].kind != 'S')
            continue;
        // The rest follows the pass's last request, and that request's
        // answer ends the pass: nothing is sent between the rest and the
        // pass's end. (A device announces an answer after the loop has
        // taken it, so an answer's A may follow the next request's R.)
        const bool shownAtRest = i > 0 && steps[i - 1].kind == 'C';
        const int request = shownAtRest ? i - 2 : i - 1;
        QVERIFY2(request >= 0 && steps[request].kind == 'R', qPrintable(trace));
        int end = i + 1;
        while (end < steps.size() && (steps[end].kind == 'A' || steps[end].kind == 'C'))
            ++end;
        if (end >= steps.size())
            break; // the line stopped during the rest
        QVERIFY2(steps[end].kind == 'F', qPrintable(trace));
        // A rest that announced showed the weight the pass read. (One that
        // did not either had nothing new or was within the screen's refresh
        // interval of the pass's end before.)
        if (!shownAtRest)
            continue;
        QCOMPARE(steps[i].shown, steps[i].held);
        ++checked;
    }
    QVERIFY2(checked >= 6, qPrintable(trace));
}

// The weight of a working doser changes every pass; the screen is told at
// most every DoserStation::screenRefreshMs of the station's clock, which the
// test holds still and steps: a held clock lets passes go by unannounced, a
// step announces the next pass, and the line's stop announces what the
// passes held back.
void TestLineCoreSim::screenGetsEverySecondPassOfAWorkingDoser()
{
    for (const char* c : {"fault none", "set 17 0 0"})
        QVERIFY2(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")), c);
    std::unique_ptr<LineCore> line = makeLine();
    QVERIFY(line->start());
    QTRY_VERIFY_WITH_TIMEOUT(connected(line.get()), kConnectTimeoutMs);
    QVERIFY(sim(QStringLiteral("set 45 0 0")).startsWith(QLatin1String("ok")));
    DoserStation* station = line->station();
    PollLoop* poll = station->pollLoop();
    QTRY_VERIFY_WITH_TIMEOUT(line->call([&] { return station->record(0).isWorking; }),
                             kDoseTimeoutMs);
    std::atomic<qint64> clock{0};
    std::atomic<int> passes{0}, announced{0};
    std::atomic<double> shownWeight{0}, heldWeight{0};
    QObject watcher;
    watcher.moveToThread(line->lineThread());
    line->call([&] {
        connect(poll, &PollLoop::passFinished, &watcher, [&] {
            heldWeight = station->record(0).weight;
            ++passes;
        }, Qt::DirectConnection);
        connect(station, &DoserStation::doserChanged, &watcher,
                [&](int, const DoserSnapshot& s) {
                    shownWeight = s.record.weight;
                    // Only a working doser is held back: should it stop
                    // (an error of the simulated controller), that change
                    // goes out at once and is not counted.
                    if (s.record.isWorking)
                        ++announced;
                },
                Qt::DirectConnection);
        // Far from the real clock's last announcement: the first change
        // after this goes out at once, then the clock stands.
        clock = 1'000'000'000;
        station->setMonotonicClock([&clock] { return clock.load(); });
    });
    const auto waitPasses = [&](int n) {
        const int until = passes + n;
        return QTest::qWaitFor([&] { return passes >= until; }, kDoseTimeoutMs);
    };
    // The first change after the clock was set is shown at once.
    QTRY_VERIFY_WITH_TIMEOUT(announced >= 1, kDoseTimeoutMs);
    const int first = announced;
    QCOMPARE(first, 1);
    // The clock stands: passes go by and change the weight, none is shown.
    QVERIFY(waitPasses(10));
    QCOMPARE(announced.load(), first);
    const double shown = shownWeight;
    QTRY_VERIFY_WITH_TIMEOUT(heldWeight != shown, kDoseTimeoutMs);
    QCOMPARE(announced.load(), first);
    // One refresh interval on: the next pass is shown, then the clock stands
    // again.
    clock += DoserStation::screenRefreshMs;
    QTRY_VERIFY_WITH_TIMEOUT(announced == first + 1, kDoseTimeoutMs);
    QVERIFY(waitPasses(10));
    QCOMPARE(announced.load(), first + 1);
    // The stop shows what the held passes read.
    QTRY_VERIFY_WITH_TIMEOUT(heldWeight != shownWeight, kDoseTimeoutMs);
    line->call([&] { station->stop(); });
    QCOMPARE(announced.load(), first + 2);
    // The request still out when the loop stopped is answered and its pass
    // ends: what the screen was told is what the station holds.
    QTRY_VERIFY_WITH_TIMEOUT(line->call([&] { return poll->isIdle(); }), kDoseTimeoutMs);
    QCOMPARE(shownWeight.load(), line->call([&] { return station->record(0).weight; }));
    line->call([&] {
        QObject::disconnect(poll, nullptr, &watcher, nullptr);
        QObject::disconnect(station, nullptr, &watcher, nullptr);
        station->setMonotonicClock(nullptr);
    });
    // The doser doses on for the next case (a stop in the middle of a dose
    // would leave the hopper full).
    line->stop();
}

void TestLineCoreSim::stopAtAnyMoment_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("working") << "working";
    QTest::newRow("full update") << "full update";
    QTest::newRow("outage") << "outage";
    QTest::newRow("requests unanswered") << "requests unanswered";
}

void TestLineCoreSim::stopAtAnyMoment()
{
    QFETCH(QString, moment);
    // The controller as a row finds it: answering, no error (it doses on
    // from the row before: a stop in the middle of a dose would leave the
    // hopper full).
    for (const char* c : {"fault none", "set 17 0 0"})
        QVERIFY2(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")), c);
    std::unique_ptr<LineCore> line = makeLine();
    DoserStation* station = line->station();
    // Announcements come queued to this thread, as to the window.
    QObject receiver;
    int updates = 0, lost = 0;
    connect(station, &DoserStation::fullUpdateStarted, &receiver, [&] { ++updates; });
    connect(station, &DoserStation::connectionLost, &receiver, [&] { ++lost; });
    QVERIFY(line->start());
    if (moment == QLatin1String("full update")) {
        // The first full update runs once the controller has answered; it
        // lasts some sixty transactions.
        QTRY_VERIFY_WITH_TIMEOUT(updates > 0, kConnectTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(connected(line.get()), kConnectTimeoutMs);
        const QString refusal = line->call([station] { return station->startNewPeriod(0); });
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QVERIFY(sim(QStringLiteral("set 45 0 0")).startsWith(QLatin1String("ok")));
        // The new period is looked up by the next pass.
        QTRY_VERIFY_WITH_TIMEOUT(line->snapshot(0).record.batchId > 0, kConnectTimeoutMs);
        const int batch = line->snapshot(0).record.batchId;
        QTRY_VERIFY2_WITH_TIMEOUT(
            scalar(QStringLiteral("SELECT COUNT(*) FROM Task WHERE batch_id = ?"),
                   {QString::number(batch)}) >= 1,
            qPrintable(sim(QStringLiteral("status"))), kDoseTimeoutMs);
        if (moment == QLatin1String("outage")) {
            QVERIFY(sim(QStringLiteral("fault silence")).startsWith(QLatin1String("ok")));
            QTRY_VERIFY_WITH_TIMEOUT(lost > 0, kConnectTimeoutMs);
        } else if (moment == QLatin1String("requests unanswered")) {
            QVERIFY(sim(QStringLiteral("fault silence")).startsWith(QLatin1String("ok")));
        }
    }
    QThread* lineThread = line->lineThread();
    line->stop();
    QVERIFY(lineThread->isFinished());

    // Every kilogram read from the controller is booked: the period's rows
    // add up to the last counter the station read less the period's start.
    const DoserSnapshot s = line->snapshot(0);
    if (s.record.batchId > 0) {
        const QString id = QString::number(s.record.batchId);
        const double begin =
            scalar(QStringLiteral("SELECT uploaded_weight_total_begin FROM Batch WHERE id = ?"),
                   {id});
        const double sum =
            scalar(QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task WHERE batch_id = ?"),
                   {id});
        const double read =
            (double(s.record.totalWeightCounter) - begin) / std::pow(10.0, s.record.decimalDigits);
        QVERIFY2(std::abs(sum - read) < 1e-6,
                 qPrintable(QStringLiteral("booked %1, read %2").arg(sum).arg(read)));
    }
    // A stopped line starts again.
    QVERIFY(sim(QStringLiteral("fault none")).startsWith(QLatin1String("ok")));
    QVERIFY(line->start());
    QVERIFY(!lineThread->isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(connected(line.get()), kConnectTimeoutMs);
    line.reset();
}

QTEST_GUILESS_MAIN(TestLineCoreSim)
#include "tst_linecore_sim.moc"
