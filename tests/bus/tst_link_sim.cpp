// The link against the simulated controller b358-sim on a pseudo-terminal:
// replies, written values, the no-answer packet, late, noisy and damaged
// answers, destination flags 0x10 and 0x20, two links taking turns.
#include "bus/busworker.h"
#include "bus/serialport.h"
#include "bus/velk21link.h"
#include "common/simprocess.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Read time-out each test starts with (set again in init): long enough that the "fault late 20"
// row still counts as answered, while lateReplyIsDiscarded drops it to 50 ms so a 200 ms late
// reply misses it.
constexpr int RoomyReadTimeoutMs = 150;

// b358-sim started by the test, commands on its standard input.
class Sim : public SimTest::Sim
{
public:
    // Starts with commands taken on standard input; it succeeds only if the simulator also
    // reported an absolute terminal path, which initTestCase opens as the port.
    bool start()
    {
        return SimTest::Sim::start({QStringLiteral("--stdin")}) &&
               path.startsWith(QLatin1Char('/'));
    }
    QString tty() const { return path; }
};

// A read request to the controller at address 1 from the station's address; flags go into the
// destination's zero byte, and writers set the packet's own zerobyte to DataWrite afterwards.
VELK21DataPacket request(quint8 code, quint8 index = 0, quint8 flags = Velk21::DestDevice)
{
    VELK21DataPacket p;
    p.destination.zerobyte = flags;
    p.destination.address[0] = 1;
    p.ao = Velk21::StationAddress;
    p.code = code;
    p.index = index;
    return p;
}

// One replyPacketReceived emission: number is the reply's place among the request's replies (0 for
// the no-answer packet, as the fault rows expect), expected how many the link awaited.
struct Reply {
    VELK21DataPacket packet;
    quint32 number = 0;
    quint32 expected = 0;
};

// Until the link's port worker has nothing left; then its queued signals.
bool waitLinkIdle(const SerialSchedule& link)
{
    // Polls every 2 ms for at most 5 s; a false return makes transact report no replies at all.
    QDeadlineTimer deadline(5000);
    while (!link.worker()->isIdle()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    // Delivers the worker's queued emissions now, so the spies in transact have counted them
    // before it returns.
    QCoreApplication::processEvents();
    return true;
}

// One request through the link; the replies it produced.
QList<Reply> transact(VELK21Link& link, const VELK21DataPacket& req, QStringList* mes = nullptr)
{
    // The spies exist before the send so that no emission is missed; any result of
    // sendCommandPacket other than 1 also yields an empty list.
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    QSignalSpy sys(&link, &SerialSchedule::systemMessagePosted);
    QList<Reply> out;
    if (link.sendCommandPacket(req) != 1 || !waitLinkIdle(link))
        return out;
    for (const QList<QVariant>& a : spy)
        out << Reply{a.at(0).value<VELK21DataPacket>(), a.at(1).toUInt(), a.at(2).toUInt()};
    if (mes)
        for (const QList<QVariant>& a : sys)
            *mes << a.at(0).toString();
    return out;
}

} // namespace

class TestLinkSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void readAndWrite();
    void faults_data();
    void faults();
    void lateReplyIsDiscarded();
    void destinationFlags_data();
    void destinationFlags();
    void twoLinksTakeTurns();

private:
    // The simulator and port live for the whole test case; the link is made anew in init and
    // deleted in cleanup.
    Sim* m_sim = nullptr;
    SerialPort* m_port = nullptr;
    VELK21Link* m_link = nullptr;
};

void TestLinkSim::initTestCase()
{
    m_sim = new Sim;
    QVERIFY2(m_sim->start(), "b358-sim (LINE_STATION_SIM) did not start");
    m_port = new SerialPort(m_sim->tty());
    QVERIFY(m_port->isOpen());
}

void TestLinkSim::cleanupTestCase()
{
    // The port goes before the simulator whose terminal it has open.
    delete m_port;
    delete m_sim;
}

void TestLinkSim::init()
{
    // Reset each time because lateReplyIsDiscarded shortens the time-out.
    QVERIFY(m_port->setReadTimeout(RoomyReadTimeoutMs));
    m_link = new VELK21Link(m_port);
}

void TestLinkSim::cleanup()
{
    delete m_link;
    m_link = nullptr;
    // Clears any fault so that the next test gets normal answers.
    m_sim->command(QStringLiteral("fault none"));
}

void TestLinkSim::readAndWrite()
{
    // A plain read: one reply, number 1, from address 1, origin 0 and carrying the DataReply flag.
    QList<Reply> got = transact(*m_link, request(0, 0));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 1u);
    QCOMPARE(int(got[0].packet.ao), 1);
    QCOMPARE(int(got[0].packet.code), 0);
    QCOMPARE(int(got[0].packet.packetOrigin), 0);
    QVERIFY(got[0].packet.zerobyte & Velk21::DataReply);

    // Filling tempo (63, 0): written, answered with the new value, read back.
    VELK21DataPacket write = request(63, 0);
    // The write flag replaces the request's zero byte; the value 7 must come back in the answer
    // and in the next read.
    write.zerobyte = Velk21::DataWrite;
    Velk21::setIntegerValue(write, 7);
    got = transact(*m_link, write);
    QCOMPARE(got.size(), 1);
    QCOMPARE(int(got[0].packet.code), 63);
    QCOMPARE(Velk21::integerValue(got[0].packet), 7u);
    got = transact(*m_link, request(63, 0));
    QCOMPARE(got.size(), 1);
    QCOMPARE(Velk21::integerValue(got[0].packet), 7u);
}

void TestLinkSim::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("replies");     // replyPacketReceived count
    QTest::addColumn<quint32>("number");  // number of the first one
    QTest::addColumn<QString>("message"); // expected system message, if any
    // Silence and power loss give only the no-answer packet (number 0); noise and a 20 ms late
    // answer still produce the real reply.
    QTest::newRow("silence") << "fault silence" << 1 << 0u << QString();
    QTest::newRow("power loss") << "fault power" << 1 << 0u << QString();
    QTest::newRow("noise") << "fault noise 40" << 1 << 1u << QString();
    QTest::newRow("late within the time-out") << "fault late 20" << 1 << 1u << QString();
    // A reply that fails to decode leaves the request unanswered.
    QTest::newRow("bad checksum") << "fault badcrc" << 1 << 0u
                                  << "Ошибка: неверная контрольная сумма\n";
    // The foreign reply is passed on, then the request counts as unanswered.
    QTest::newRow("other sender") << "fault sender 2" << 2 << 1u << QString();
    QTest::newRow("error 3") << "fault error 3" << 1 << 1u << QString();
}

void TestLinkSim::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, replies);
    QFETCH(quint32, number);
    QFETCH(QString, message);
    QVERIFY(!m_sim->command(fault).isEmpty());
    QStringList mes;
    const QList<Reply> got = transact(*m_link, request(0, 0), &mes);
    QCOMPARE(got.size(), replies);
    if (replies > 0) {
        QCOMPARE(got[0].number, number);
        QCOMPARE(got[0].expected, 1u);
        // Origin follows from number: 0 means the no-answer packet (origin 2), otherwise a reply
        // off the wire (origin 0).
        QCOMPARE(int(got[0].packet.packetOrigin), number == 0 ? 2 : 0);
    }
    if (message.isEmpty()) {
        QCOMPARE(mes.size(), 0);
    } else {
        QCOMPARE(mes.size(), 1);
        QVERIFY2(mes[0].endsWith(message), qPrintable(mes[0]));
    }
    // The foreign reply comes first as number 1 with sender 2; the request then ends in its own
    // no-answer packet.
    if (fault == "fault sender 2") {
        QCOMPARE(int(got[0].packet.ao), 2); // passed on; the device ignores it
        QCOMPARE(got[1].number, 0u);
        QCOMPARE(int(got[1].packet.packetOrigin), 2);
    }
    if (fault == "fault error 3") {
        // The error answer has status bit 7 set and carries the error number 3 in ntxt.
        QVERIFY(got[0].packet.status & 0x80);
        QCOMPARE(int(got[0].packet.ntxt), 3);
    }
}

void TestLinkSim::lateReplyIsDiscarded()
{
    // 50 ms is shorter than the 200 ms delay, so the first request ends unanswered.
    QVERIFY(m_port->setReadTimeout(50));
    QVERIFY(!m_sim->command(QStringLiteral("fault late 200")).isEmpty());
    QList<Reply> got = transact(*m_link, request(0, 0));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 0u);
    QVERIFY(!m_sim->command(QStringLiteral("fault none")).isEmpty());
    // The stale answer to (0, 0) now waits in the port; the next request must still get its own
    // reply with code 63.
    QTest::qWait(300); // the late reply lands in the port's input
    QVERIFY(m_port->setReadTimeout(RoomyReadTimeoutMs));
    got = transact(*m_link, request(63, 0));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 1u);
    QCOMPARE(int(got[0].packet.code), 63); // not the stale answer to (0, 0)
}

void TestLinkSim::destinationFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expected");
    // Each row's flags include 0x08; with bit 0x10 the link awaits two replies, e.g. 0x18 gives
    // replies numbered 1 and 2, each with expected 2, while 0x20 alone awaits one.
    QTest::newRow("0x08") << 0x08 << 1;
    QTest::newRow("0x10") << 0x18 << 2;
    QTest::newRow("0x20") << 0x28 << 1;
    QTest::newRow("0x10 + 0x20") << 0x38 << 2;
}

void TestLinkSim::destinationFlags()
{
    QFETCH(int, flags);
    QFETCH(int, expected);
    const QList<Reply> got = transact(*m_link, request(0, 2, quint8(flags)));
    QCOMPARE(got.size(), expected);
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].number, quint32(i + 1));
        QCOMPARE(got[i].expected, quint32(expected));
        QCOMPARE(int(got[i].packet.index), 2);
        QCOMPARE(int(got[i].packet.destination.zerobyte), flags);
    }
}

void TestLinkSim::twoLinksTakeTurns()
{
    // A second link on the same port; even indices go through m_link, odd ones through other, all
    // sent before any wait.
    VELK21Link other(m_port);
    QList<int> codes;
    QList<quint32> numbers;
    auto record = [&](const VELK21DataPacket& p, quint32 n, quint32) {
        codes << p.code;
        numbers << n;
    };
    connect(m_link, &VELK21Link::replyPacketReceived, this, record);
    connect(&other, &VELK21Link::replyPacketReceived, this, record);
    // The codes must come back in exactly this order, each as reply number 1, so the two links'
    // requests are served one at a time in sending order.
    const QList<int> sequence{0, 63, 32, 33, 34, 44, 64, 65, 66, 67};
    for (int i = 0; i < sequence.size(); ++i)
        QCOMPARE(int((i % 2 ? other : *m_link).sendCommandPacket(request(quint8(sequence[i])))), 1);
    QVERIFY(waitLinkIdle(other));
    QCOMPARE(codes, sequence);
    QCOMPARE(numbers, QList<quint32>(sequence.size(), 1u));
}

QTEST_MAIN(TestLinkSim)
#include "tst_link_sim.moc"
