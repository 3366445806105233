// The station core without a window against the simulated controller
// (b358-sim) on a real pseudo-terminal: polling from the start, the full
// update on the first answer, a reporting period and a started dose cycle
// whose doses land in table Task, an outage with its "Нет связи" event and
// the return with a second full update.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "common/simprocess.h"
#include "devices/b358.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state
// is reached (never asserted as times).
constexpr int ConnectTimeoutMs = 20000;
constexpr int DoseTimeoutMs = 30000;
} // namespace

class TestDoserStationSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pollsDosesAndSurvivesAnOutage();
    void restartAfterCounterResetKeepsEveryKilogram();

private:
    QString sim(const QString& command) { return m_sim.controlCommand(command); }
    quint32 simCounter() { return sim(QStringLiteral("get 0 6")).section(' ', 4).toUInt(); }
    int simDoses()
    {
        for (const QString& p : sim(QStringLiteral("status")).split(' '))
            if (p.startsWith(QLatin1String("total_doses=")))
                return p.mid(12).toInt();
        return -1;
    }
    QStringList query(SqliteDatabase* db, const QString& sql)
    {
        if (!db || db->query(sql) != 0)
            return {QStringLiteral("<failed>")};
        return db->values();
    }
    QStringList log()
    {
        return query(m_line->eventLogDb(), QStringLiteral("SELECT log_str FROM Log ORDER BY id"));
    }
    double taskSum()
    {
        return query(m_line->historyDb(), QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task"))
            .value(0)
            .toDouble();
    }
    int taskRows()
    {
        return query(m_line->historyDb(), QStringLiteral("SELECT COUNT(*) FROM Task")).value(0).toInt();
    }
    const DoserInfo& info() { return m_station->record(0); }
    quint8 simStatusBits()
    {
        for (const QString& p : sim(QStringLiteral("status")).split(' '))
            if (p.startsWith(QLatin1String("status=0x")))
                return quint8(p.mid(9).toUInt(nullptr, 16));
        return 0;
    }
    double periodSum(int batchId)
    {
        return query(m_line->historyDb(),
                     QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task WHERE batch_id = %1")
                         .arg(batchId))
            .value(0)
            .toDouble();
    }
    // A new line as at a start: the port, the databases and the doser (not
    // polling yet), on the test's thread: the test reads the records and
    // spies directly.
    void startStation()
    {
        LineConfig config = LineConfig::site();
        config.portName = m_sim.path;
        config.plantFeed = false;
        config.ownThread = false;
        m_line = std::make_unique<LineCore>(config);
        QVERIFY(m_line->openPort());
        QVERIFY(m_line->openHistory());
        QVERIFY(m_line->openEventLog());
        m_line->createDosers();
        m_station = m_line->station();
        QCOMPARE(m_line->dosers().size(), 1);
        m_doser = m_line->dosers().first();
    }

    QTemporaryDir m_home;
    SimTest::Sim m_sim;
    // The line as the station builds it (the site's settings) on the
    // simulator's port, without the plant feed.
    std::unique_ptr<LineCore> m_line;
    DoserStation* m_station = nullptr;
    B358* m_doser = nullptr;
};

void TestDoserStationSim::initTestCase()
{
    // The station core runs without a screen: a plain core application, and
    // neither Qt's widget nor its GUI library in the process.
    QCOMPARE(QCoreApplication::instance()->metaObject()->className(), "QCoreApplication");
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("libQt6Widgets"), "Qt Widgets is linked into the station core");
    QVERIFY2(!mapped.contains("libQt6Gui"), "Qt GUI is linked into the station core");
    QVERIFY(m_home.isValid());
    qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
    QVERIFY2(m_sim.startWithControl(m_home.path()),
             "the simulator (LINE_STATION_SIM) did not start");
    // small doses, quick filling, a through weigher with a short period
    for (const char* c : {"set 32 0 1.5", "set 63 0 16", "set 54 0 3", "set 60 0 1", "set 88 0 1",
                          "set 80 0 0.2", "set 61 0 0"})
        QVERIFY2(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")), c);

    startStation();
}

void TestDoserStationSim::cleanupTestCase()
{
    m_line.reset();
}

void TestDoserStationSim::pollsDosesAndSurvivesAnOutage()
{
    QCOMPARE(m_station->doser(0), m_doser);
    QCOMPARE(m_doser->getDeviceName(), QStringLiteral("дозатор 1"));
    QCOMPARE(m_doser->noAnswerLimit(), LineConfig::kDoserNoAnswerLimit);
    QSignalSpy updates(m_station, &DoserStation::fullUpdateFinished);
    QSignalSpy restored(m_station, &DoserStation::connectionRestored);
    QSignalSpy lost(m_station, &DoserStation::connectionLost);
    QSignalSpy alarms(m_station, &DoserStation::alarmLine);
    QSignalSpy changed(m_station, &DoserStation::doserChanged);
    QSignalSpy failures(m_station, &DoserStation::writeFailed);
    QSignalSpy requests(m_doser, &VELK21Device::requestSignal);
    // The weight is announced as soon as a pass has read it, once the pass
    // has sent its next request (the weight's successor in the fast list).
    int weightReads = 0;
    int weightReadsBeforeNextRequest = 0;
    QObject weightWatch;
    connect(m_station, &DoserStation::weightRead, &weightWatch, [&](int doser) {
        QCOMPARE(doser, 0);
        if (m_station->pollLoop()->fullUpdateUnderWay(m_doser) || requests.isEmpty())
            return; // the full update's own read of the weight
        ++weightReads;
        const auto last = requests.last().at(0).value<VELK21DataPacket>();
        if (last.code == 0 && last.index == 0)
            ++weightReadsBeforeNextRequest;
    });

    // Polling from the start; the first answer brings the full update.
    m_line->startPolling();
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking() && info().decimalDigits == 1 &&
                                 info().weightUnit == 1,
                             ConnectTimeoutMs);
    QCOMPARE(updates.count(), 1);
    QCOMPARE(restored.count(), 1);
    QVERIFY(m_station->valuesCurrent(0));
    QCOMPARE(restored.at(0).at(2).value<BusAddress>(), BusAddress(1, 0, 0, 0));
    QVERIFY(
        alarms.last().at(1).toString().endsWith(QStringLiteral("дозатор 1: Связь установлена")));
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty() && info().counterRead, ConnectTimeoutMs);
    QCOMPARE(info().doseWeight, 1.5);
    QCOMPARE(info().throughWeightMode, 1);
    QTRY_VERIFY_WITH_TIMEOUT(weightReads >= 5, ConnectTimeoutMs);
    QCOMPARE(weightReadsBeforeNextRequest, 0);

    // A reporting period, then the operator starts the doser.
    QCOMPARE(m_station->newPeriodRefusal(0), QString());
    QCOMPARE(m_station->startNewPeriod(0), QString());
    const quint32 begin = info().totalWeightCounter;
    QTRY_VERIFY_WITH_TIMEOUT(info().batchId > 0, ConnectTimeoutMs);
    m_station->startWork(0);
    QTRY_VERIFY_WITH_TIMEOUT(info().isWorking, DoseTimeoutMs);
    const int doses0 = simDoses();
    QTRY_VERIFY_WITH_TIMEOUT(simDoses() >= doses0 + 3, DoseTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(
        qAbs(taskSum() - (simCounter() - begin) / 10.0) < 1e-6,
        qPrintable(QStringLiteral("Task %1, counter %2").arg(taskSum()).arg(simCounter() - begin)),
        DoseTimeoutMs);
    QVERIFY(taskRows() >= 2);

    // The controller falls silent while it goes on dosing, then returns.
    QVERIFY(sim(QStringLiteral("fault silence")).startsWith(QLatin1String("ok")));
    QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), ConnectTimeoutMs);
    QVERIFY(m_doser->needsChecking());
    // The values read before are no longer current, and say since when.
    QVERIFY(!m_station->valuesCurrent(0));
    QCOMPARE(m_station->freshness(0).reason(), DoserFreshness::Reason::ConnectionLost);
    const QDateTime lastBeforeSilence = m_station->freshness(0).lastGoodReading();
    QVERIFY(lastBeforeSilence.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("дозатор 1: Нет связи (код = 0x0)")),
                             ConnectTimeoutMs);
    const int missedFrom = simDoses();
    QTRY_VERIFY_WITH_TIMEOUT(simDoses() >= missedFrom + 2, DoseTimeoutMs);
    const int rowsDuringSilence = taskRows();
    const int requestsDuringSilence = int(requests.count());
    QVERIFY(sim(QStringLiteral("fault none")).startsWith(QLatin1String("ok")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking(), ConnectTimeoutMs);
    QVERIFY(!m_station->freshness(0).lostSince().isValid());
    QTRY_VERIFY_WITH_TIMEOUT(m_station->valuesCurrent(0), ConnectTimeoutMs);
    QVERIFY(m_station->freshness(0).lastGoodReading() > lastBeforeSilence);
    QTRY_VERIFY_WITH_TIMEOUT(
        log().contains(QStringLiteral("дозатор 1: сброс кода ошибки (код = 0x0)")),
        ConnectTimeoutMs);
    QVERIFY(requests.count() > requestsDuringSilence);
    QCOMPARE(updates.count(), 2);
    QCOMPARE(restored.count(), 2);

    // The controller is stopped; every dose uploaded, also while cut off,
    // is in table Task.
    QVERIFY(sim(QStringLiteral("set 43 0 0")).startsWith(QLatin1String("ok")));
    QTRY_VERIFY_WITH_TIMEOUT(!info().isWorking, DoseTimeoutMs);
    const quint32 end = simCounter();
    QTRY_VERIFY2_WITH_TIMEOUT(
        qAbs(taskSum() - (end - begin) / 10.0) < 1e-6,
        qPrintable(QStringLiteral("Task %1, counter %2").arg(taskSum()).arg(end - begin)),
        DoseTimeoutMs);
    QVERIFY(taskRows() > rowsDuringSilence);
    const QStringList all = log();
    QVERIFY(all.contains(QStringLiteral("дозатор 1: работа")));
    QVERIFY(all.contains(QStringLiteral("дозатор 1: останов")));
    QVERIFY(all.contains(QStringLiteral("дозатор 1: начат новый отчётный период")));
    QCOMPARE(failures.count(), 0);
    // The passes' waits ended by answers almost always; a time-out per
    // unanswered request of the silence is expected.
    qInfo("requests %lld, wait time-outs %d", qlonglong(requests.count()),
          m_station->pollLoop()->timeouts());
}

// The controller is replaced during a period (its counter drops to 120) and
// the station re-anchors; then the station is killed, the doser goes on
// dosing while it is down, and the station starts again into a controller
// that stays silent for a while. Every kilogram the controller counted in
// the period is in its Task rows, and no second discontinuity is logged.
void TestDoserStationSim::restartAfterCounterResetKeepsEveryKilogram()
{
    QVERIFY(m_station); // the station of the test before, its doser stopped
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking() && info().counterRead && !info().isWorking,
                             ConnectTimeoutMs);
    const int earlier = info().batchId;
    QCOMPARE(m_station->startNewPeriod(0), QString());
    const quint32 begin = simCounter();
    QTRY_VERIFY_WITH_TIMEOUT(info().batchId > earlier && info().totalWeightCounter == begin,
                             ConnectTimeoutMs);
    const int period = info().batchId;
    // Automatic work until n more doses are uploaded. A stop in the middle
    // of a cycle leaves product in the hopper, which the next fill refuses
    // (error 9): the error is reset and the hopper uploaded (counted as any
    // upload), then the work starts once the controller is idle.
    const auto doses = [this](int n) {
        const int from = simDoses();
        const auto step = [&] {
            const quint8 bits = simStatusBits();
            if (bits & 0x80) { // error
                sim(QStringLiteral("set 17 0 0"));
                sim(QStringLiteral("set 38 0 0"));
            } else if (!(bits & 0x06)) { // neither working nor automatic
                m_station->startWork(0);
            }
            return simDoses() >= from + n;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(step(), qPrintable(sim(QStringLiteral("status"))),
                                  DoseTimeoutMs);
    };
    const auto stopDoser = [this] {
        QVERIFY(sim(QStringLiteral("set 43 0 0")).startsWith(QLatin1String("ok")));
        QTRY_VERIFY_WITH_TIMEOUT(!info().isWorking, DoseTimeoutMs);
    };
    doses(3);
    stopDoser();
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(periodSum(period) - (simCounter() - begin) / 10.0) < 1e-6,
                              qPrintable(QStringLiteral("Task %1, counter %2 from %3, period %4")
                                             .arg(periodSum(period))
                                             .arg(simCounter())
                                             .arg(begin)
                                             .arg(period)),
                              DoseTimeoutMs);
    const quint32 beforeReset = simCounter();
    double counted = (beforeReset - begin) / 10.0;

    // the controller is replaced: its counter starts at 120
    QVERIFY(sim(QStringLiteral("counter reset 120")).startsWith(QLatin1String("ok")));
    const QString jump = QStringLiteral("дозатор 1: разрыв несбрасываемого счетчика веса (%1 -> "
                                        "120), учёт продолжен от нового значения")
                             .arg(beforeReset);
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(jump), ConnectTimeoutMs);
    doses(2);

    // killed while the doser works; it goes on dosing meanwhile
    // (No pass is booked at the end: as after a kill.)
    m_line->stopPolling();
    m_line.reset();
    m_station = nullptr;
    m_doser = nullptr;
    const int downFrom = simDoses();
    QTRY_VERIFY_WITH_TIMEOUT(simDoses() >= downFrom + 3, DoseTimeoutMs);

    // started again into a silent controller, which answers after a while
    QVERIFY(sim(QStringLiteral("fault silence")).startsWith(QLatin1String("ok")));
    startStation();
    QSignalSpy requests(m_doser, &VELK21Device::requestSignal);
    m_line->startPolling();
    QTRY_VERIFY_WITH_TIMEOUT(requests.count() >= 3 * LineConfig::kDoserNoAnswerLimit, ConnectTimeoutMs);
    QVERIFY(m_doser->needsChecking());
    QVERIFY(sim(QStringLiteral("fault none")).startsWith(QLatin1String("ok")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_doser->needsChecking() && info().counterRead, ConnectTimeoutMs);
    stopDoser();
    const quint32 end = simCounter();
    counted += (end - 120) / 10.0;
    QTRY_VERIFY2_WITH_TIMEOUT(
        qAbs(periodSum(period) - counted) < 1e-6,
        qPrintable(QStringLiteral("Task %1, counted %2").arg(periodSum(period)).arg(counted)),
        DoseTimeoutMs);
    QCOMPARE(log().filter(QStringLiteral("разрыв")), QStringList{jump});
}

QTEST_GUILESS_MAIN(TestDoserStationSim)
#include "tst_doserstation_sim.moc"
