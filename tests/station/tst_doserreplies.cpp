// The station's side of the doser without a bus: reply values into the doser
// record, the doser lookup by bus address, and the poll loop's wait for each
// answer (an answer or the time-out moves it on).
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "bus/serialport.h"
#include "common/readingof.h"
#include "devices/b358.h"
#include "devices/velk21fixture.h"
#include "station/doserstation.h"

using namespace fixture;

namespace
{
// Generous bound for a pass to end on a loaded machine (never asserted as a time).
constexpr int PassTimeoutMs = 10000;
} // namespace

class TestDoserReplies : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void replyValues_data();
    void replyValues();
    void packetsReachTheRecordAsNumbers();
    void addressesWithTheSameDoserIdStayApart();
    void noAnswerAndStrangersChangeNothingButEndTheWait();
    void waitEndsOnAnswerOrTimeout();
    void writesThatCannotBeSentAreNotWaitedFor();
    void setupRegistersPollLists();
    void fullUpdateHoldsThePass();
    // Last: leaves the application in its quitting state.
    void waitsEndWhenTheApplicationQuits();

private:
    // A doser on a closed port (it sends nothing) at 1.0.0.0, added to the station.
    B358* addDoser(int a0 = 1, int a1 = 0)
    {
        auto* d = new B358(&m_port, a0, a1, 0, 0, false, true, true);
        d->setDeviceName(QStringLiteral("дозатор %1").arg(m_dosers.size() + 1));
        m_dosers.emplace_back(d);
        m_station->addDoser(d);
        return d;
    }
    // The device's answer with the value as the reading of its text.
    void emitAnswer(B358* d, const VELK21DataPacket& p, const QString& value, BusAddress a)
    {
        emit d->answerReceived(p, readingOf(p.code, p.index, value), a);
    }

    QTemporaryDir m_home;
    SerialPort m_port{QString()};
    std::unique_ptr<DoserStation> m_station;
    std::vector<std::unique_ptr<B358>> m_dosers;
};

void TestDoserReplies::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
}

void TestDoserReplies::init()
{
    m_station = std::make_unique<DoserStation>();
}

void TestDoserReplies::cleanup()
{
    m_station.reset();
    m_dosers.clear();
}

void TestDoserReplies::replyValues_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    QTest::newRow("weight not clamped") << 0 << 0 << "-1.5"
                                        << "weight" << -1.5;
    QTest::newRow("total doses") << 0 << 5 << "4000000000"
                                 << "totalDoses" << 4e9;
    QTest::newRow("total weight") << 0 << 6 << "123456"
                                  << "totalWeightCounter" << 123456.0;
    QTest::newRow("measured productivity clamped") << 0 << 8 << "-3"
                                                   << "measuredProductivity" << 0.0;
    QTest::newRow("dose weight clamped") << 32 << 0 << "-1.5"
                                         << "doseWeight" << 0.0;
    QTest::newRow("dose weight any param") << 32 << 3 << "2.5"
                                           << "doseWeight" << 2.5;
    QTest::newRow("tolerance") << 33 << 0 << "0.2"
                               << "tolerancePlus" << 0.2;
    QTest::newRow("tolerance minus") << 34 << 0 << "0.3"
                                     << "toleranceMinus" << 0.3;
    QTest::newRow("tolerance minus clamped") << 34 << 0 << "-0.3"
                                             << "toleranceMinus" << 0.0;
    QTest::newRow("productivity") << 44 << 0 << "12"
                                  << "productivity" << 12.0;
    QTest::newRow("algorithm") << 54 << 0 << "3"
                               << "algorithm" << 3.0;
    QTest::newRow("through mode") << 60 << 0 << "1"
                                  << "throughWeightMode" << 1.0;
    QTest::newRow("productivity control") << 61 << 0 << "2"
                                          << "productivityControl" << 2.0;
    QTest::newRow("filling tempo") << 63 << 0 << "16"
                                   << "fillingTempo" << 16.0;
    QTest::newRow("digits") << 64 << 0 << "2"
                            << "decimalDigits" << 2.0;
    QTest::newRow("totals digits change nothing") << 64 << 1 << "3"
                                                  << "decimalDigits" << 0.0;
    QTest::newRow("unit") << 65 << 0 << "1"
                          << "weightUnit" << 1.0;
    QTest::newRow("upload time") << 80 << 0 << "1.25"
                                 << "uploadTime" << 1.25;
    QTest::newRow("upload period") << 88 << 0 << "30"
                                   << "uploadPeriod" << 30.0;
    QTest::newRow("bad text gives 0") << 44 << 0 << "x"
                                      << "productivity" << 0.0;
    QTest::newRow("bad counter keeps the last") << 0 << 6 << "x"
                                                << "totalWeightCounter" << 0.0;
    QTest::newRow("command without a row") << 71 << 0 << "5"
                                           << "weight" << 0.0;
}

static double field(const DoserInfo& info, const QString& name)
{
    if (name == "weight")
        return info.weight;
    if (name == "totalDoses")
        return info.totalDoses;
    if (name == "totalWeightCounter")
        return info.totalWeightCounter;
    if (name == "measuredProductivity")
        return info.measuredProductivity;
    if (name == "doseWeight")
        return info.doseWeight;
    if (name == "tolerancePlus")
        return info.tolerancePlus;
    if (name == "toleranceMinus")
        return info.toleranceMinus;
    if (name == "productivity")
        return info.productivity;
    if (name == "algorithm")
        return info.algorithm;
    if (name == "throughWeightMode")
        return info.throughWeightMode;
    if (name == "productivityControl")
        return info.productivityControl;
    if (name == "fillingTempo")
        return info.fillingTempo;
    if (name == "decimalDigits")
        return info.decimalDigits;
    if (name == "weightUnit")
        return info.weightUnit;
    if (name == "uploadTime")
        return info.uploadTime;
    if (name == "uploadPeriod")
        return info.uploadPeriod;
    return -999;
}

void TestDoserReplies::replyValues()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(double, expected);
    B358* d = addDoser();
    emitAnswer(d, reply(quint8(code), quint8(param)), text, BusAddress(1, 0, 0, 0));
    QCOMPARE(::field(m_station->record(0), field), expected);
    QCOMPARE(m_station->record(0).counterRead, code == 0 && param == 6 && text != "x");
    QVERIFY(m_station->pollLoop()->isIdle());
}

// The replies as the link delivers them, through the device: each value is
// decoded once from the data bytes by the command's data type at that moment
// (the weights follow the decimals the controller reports), and the record
// holds the numbers exactly.
void TestDoserReplies::packetsReachTheRecordAsNumbers()
{
    B358* d = addDoser();
    const auto fixedReply = [](quint8 code, double value, int digits) {
        VELK21DataPacket p = reply(code, 0);
        Velk21::setFixedValue(p, value, digits);
        return p;
    };
    deliver(*d, reply(64, 0, 0, 0, 2));
    deliver(*d, reply(65, 0, 0, 0, 1));
    deliver(*d, fixedReply(32, 12.34, 2));
    deliver(*d, fixedReply(0, -0.07, 2));
    deliver(*d, fixedReply(80, 1.25, 2));
    deliver(*d, reply(0, 6, 0, 0, 4000000123u));
    deliver(*d, reply(0, 5, 0, 0, 77));
    deliver(*d, reply(54, 0, 0, 0, 3));
    const DoserInfo& r = m_station->record(0);
    QCOMPARE(r.decimalDigits, 2);
    QVERIFY(r.decimalDigitsRead);
    QCOMPARE(r.weightUnit, 1);
    QCOMPARE(r.doseWeight, 12.34);
    QCOMPARE(r.weight, -0.07);
    QCOMPARE(r.uploadTime, 1.25);
    QCOMPARE(r.totalWeightCounter, 4000000123u);
    QVERIFY(r.counterRead);
    QCOMPARE(r.totalDoses, 77u);
    QCOMPARE(r.algorithm, 3);
    // The no-answer packet's value (0) is not taken.
    deliver(*d, noAnswer(0, 6));
    QCOMPARE(m_station->record(0).totalWeightCounter, 4000000123u);
}

// 1.11.0.0 and 11.1.0.0 are both stored as doser_id "11100"; each reply
// still reaches its own doser.
void TestDoserReplies::addressesWithTheSameDoserIdStayApart()
{
    B358* first = addDoser(1, 11);
    B358* second = addDoser(11, 1);
    QCOMPARE(m_station->record(0).doserId, QString("11100"));
    QCOMPARE(m_station->record(1).doserId, QString("11100"));
    QCOMPARE(m_station->findDoser(BusAddress(1, 11, 0, 0)), 0);
    QCOMPARE(m_station->findDoser(BusAddress(11, 1, 0, 0)), 1);
    QCOMPARE(m_station->findDoser(BusAddress(1, 1, 1, 0)), -1);
    emitAnswer(second, reply(0, 0), "7", BusAddress(11, 1, 0, 0));
    emitAnswer(first, reply(0, 0), "3", BusAddress(1, 11, 0, 0));
    QCOMPARE(m_station->record(0).weight, 3.0);
    QCOMPARE(m_station->record(1).weight, 7.0);
    QSignalSpy working(m_station.get(), &DoserStation::workingChanged);
    emit second->workingChanged(true, BusAddress(11, 1, 0, 0));
    QCOMPARE(working.count(), 1);
    QCOMPARE(working.at(0).at(0).toInt(), 1);
    QVERIFY(!m_station->record(0).isWorking);
    QVERIFY(m_station->record(1).isWorking);
}

void TestDoserReplies::noAnswerAndStrangersChangeNothingButEndTheWait()
{
    B358* d = addDoser();
    QCOMPARE(m_station->findDoser(BusAddress(1, 0, 0, 0)), 0);
    QCOMPARE(m_station->findDoser(BusAddress(2, 0, 0, 0)), -1);
    QCOMPARE(m_station->findDoser(BusAddress(10, 0, 0, 0)), -1);
    PollLoop* poll = m_station->pollLoop();
    QSignalSpy passes(poll, &PollLoop::passFinished);
    // The pass reads (0,0) and (0,6). A reply for another address, and the
    // no-answer packet: no field moves, but each ends the wait.
    QVERIFY(poll->runPass());
    QVERIFY(!poll->isIdle());
    emitAnswer(d, reply(0, 0), "7", BusAddress(2, 0, 0, 0));
    QVERIFY(!poll->isIdle());
    emitAnswer(d, noAnswer(0, 6), "0", BusAddress(1, 0, 0, 0));
    QVERIFY(poll->isIdle());
    QCOMPARE(passes.count(), 1);
    QCOMPARE(m_station->record(0).weight, 0.0);
    QCOMPARE(poll->timeouts(), 0);
}

void TestDoserReplies::waitEndsOnAnswerOrTimeout()
{
    B358* d = addDoser();
    PollLoop* poll = m_station->pollLoop();
    // Nothing answers (the port is closed): each wait runs out and the pass
    // goes on.
    QVERIFY(poll->runPass());
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), PassTimeoutMs);
    QCOMPARE(poll->timeouts(), 2);
    // An answer ends a wait; the others run out (this second pass also
    // reads the first slow entry).
    QVERIFY(poll->runPass());
    emitAnswer(d, reply(0, 0), "3.5", BusAddress(1, 0, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), PassTimeoutMs);
    QCOMPARE(poll->timeouts(), 4);
    QCOMPARE(m_station->record(0).weight, 3.5);
    // An inactive device: no request, no wait; the pass ends at once.
    d->setDeviceActive(false);
    PollLoop::enqueue(poll->writeQueue(), d, 32, 0, 1, 0);
    QVERIFY(poll->runPass());
    QVERIFY(poll->isIdle());
    QVERIFY(poll->writeQueue().isEmpty());
    QCOMPARE(poll->timeouts(), 4);
}

// An entry is read into a number once, when it is queued (one that is no
// number is not queued: it would go out as 0); the number is coded by the
// command's data type when it is sent. A write that cannot be sent (no such
// command, beyond what the command carries) sends nothing, and the pass does
// not wait for an answer.
void TestDoserReplies::writesThatCannotBeSentAreNotWaitedFor()
{
    B358* d = addDoser();
    PollLoop* poll = m_station->pollLoop();
    QSignalSpy requests(d, &VELK21Device::requestSignal);
    QVERIFY(!m_station->queuePanelWrite(0, 32, 0, QStringLiteral("1x"), {{32, 0}}));
    QVERIFY(poll->writeQueue().isEmpty());
    QVERIFY(poll->readQueue().isEmpty());
    PollLoop::enqueue(poll->writeQueue(), d, 200, 0, 1, 0);     // no such command
    PollLoop::enqueue(poll->writeQueue(), d, 63, 0, -1, 0);     // unsigned: below 0
    PollLoop::enqueue(poll->writeQueue(), d, 32, 0, 9000000, 0); // beyond 24 bits
    // None goes out: the pass's first request is its first fast read, and
    // only the two fast reads wait (nothing answers: the port is closed).
    QVERIFY(poll->runPass());
    QVERIFY(poll->writeQueue().isEmpty());
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).value<VELK21DataPacket>().code, quint8(0));
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), PassTimeoutMs);
    QCOMPARE(requests.count(), 2);
    QCOMPARE(poll->timeouts(), 2);
    requests.clear();

    // The dose weight with the doser's 2 decimals, the entry typed with a
    // comma: read and rounded when queued. (The link is confirmed: the reply
    // runs no full update.)
    d->setDeviceNeedToBeChecked(false);
    deliver(*d, reply(64, 0, 0, 0, 2));
    QVERIFY(m_station->queuePanelWrite(0, 32, 0, QStringLiteral(" 1,256 ")));
    QCOMPARE(poll->writeQueue().size(), 1);
    QCOMPARE(poll->writeQueue().first().value, 1.26);
    QCOMPARE(poll->writeQueue().first().digits, 2);
    QVERIFY(poll->runPass());
    QVERIFY(!poll->isIdle()); // the answer is awaited
    QCOMPARE(requests.count(), 1);
    const auto sent = requests.at(0).at(0).value<VELK21DataPacket>();
    QCOMPARE(sent.code, quint8(32));
    QCOMPARE(sent.data[0], quint8(126));
    QCOMPARE(sent.data[1], quint8(0));
    QCOMPARE(sent.data[2], quint8(0));
    QCOMPARE(sent.data[3], quint8(2));
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), PassTimeoutMs);
    requests.clear();

    // The controller's decimals change between queueing and sending: the
    // number goes out with the command's decimals as they are then.
    QVERIFY(m_station->queuePanelWrite(0, 32, 0, QStringLiteral("1.256")));
    Command* dose = d->command(32, 0);
    QVERIFY(dose);
    dose->setDataType(Command_Types::FIXED_POINT_3);
    QVERIFY(poll->runPass());
    QCOMPARE(requests.count(), 1);
    const auto retyped = requests.at(0).at(0).value<VELK21DataPacket>();
    QCOMPARE(retyped.code, quint8(32));
    QCOMPARE(retyped.data[0], quint8(1260 & 0xFF));
    QCOMPARE(retyped.data[1], quint8(1260 >> 8));
    QCOMPARE(retyped.data[2], quint8(0));
    QCOMPARE(retyped.data[3], quint8(3));
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), PassTimeoutMs);
}

void TestDoserReplies::setupRegistersPollLists()
{
    B358* d = addDoser();
    PollLoop* poll = m_station->pollLoop();
    QCOMPARE(m_station->record(0).doserId, QString("1000"));
    QCOMPARE(m_station->record(0).address, 1);
    QCOMPARE(poll->fastPolls().size(), 2);
    QCOMPARE(poll->slowPolls().size(), 14);
    QCOMPARE(poll->slowPolls().first().code, 0);
    QCOMPARE(poll->slowPolls().first().param, 5);
    QCOMPARE(poll->slowPolls().last().code, 80);
    QCOMPARE(poll->slowPolls().first().device, d);
    QVERIFY(!m_station->isRunning());
    m_station->start();
    QVERIFY(m_station->isRunning());
    QCOMPARE(poll->passPeriod(), DoserStation::passPeriodMs);
    m_station->stop();
    // Gone with its doser.
    m_station->removeDosers();
    QCOMPARE(m_station->doserCount(), 0);
    QVERIFY(poll->fastPolls().isEmpty());
    QVERIFY(poll->slowPolls().isEmpty());
}

// A full update talks to the device in the middle of a pass: the pass's
// wait is suspended meanwhile (no time-out, no further request), and the
// pass goes on after it.
void TestDoserReplies::fullUpdateHoldsThePass()
{
    B358* d = addDoser();
    PollLoop* poll = m_station->pollLoop();
    QSignalSpy requests(d, &VELK21Device::requestSignal);
    QVERIFY(poll->runPass());
    QCOMPARE(requests.count(), 1);
    poll->hold();
    QTest::qWait(3 * PollLoop::replyWaitTimeout());
    QCOMPARE(poll->timeouts(), 0);
    QCOMPARE(requests.count(), 1);
    emitAnswer(d, reply(0, 0), "1", BusAddress(1, 0, 0, 0)); // an answer of the update
    QCOMPARE(requests.count(), 1);
    QVERIFY(!poll->runPass()); // no second pass meanwhile
    poll->release();
    // Its own answer right after the update moves the pass on once.
    emitAnswer(d, reply(0, 0), "2", BusAddress(1, 0, 0, 0));
    QCOMPARE(requests.count(), 2);
    QTest::qWait(0);
    QCOMPARE(requests.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), PassTimeoutMs);
    QCOMPARE(requests.count(), 2);
    QCOMPARE(poll->timeouts(), 1);
}

void TestDoserReplies::waitsEndWhenTheApplicationQuits()
{
    B358* d = addDoser();
    PollLoop* poll = m_station->pollLoop();
    // Nothing answers (the port is closed); the application quits during the
    // pass. The pass ends on its time-outs; the device's full update does not
    // spin either.
    QTimer::singleShot(10, qApp, [] { QCoreApplication::exit(0); });
    QVERIFY(poll->runPass());
    QTRY_VERIFY_WITH_TIMEOUT(poll->isIdle(), PassTimeoutMs);
    // The full update runs on replies and its time-out, without an event
    // loop of its own: it ends as well.
    QSignalSpy finished(d, &VELK21Device::fullUpdateFinished);
    QVERIFY(d->startFullUpdate(true));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1,
                             int(d->commands().size() + 2) * VELK21Device::deviceReplyTimeout);
    QVERIFY(!finished.at(0).at(0).toBool());
    QVERIFY(d->needsChecking());
}

QTEST_MAIN(TestDoserReplies)
#include "tst_doserreplies.moc"
