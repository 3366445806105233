// The station's serial port and link against the simulated controller on a
// pseudo-terminal: the two peers fit, including every fault mode.
#include "bus/busworker.h"
#include "bus/serialport.h"
#include "bus/serialschedule.h"
#include "bus/velk21link.h"
#include "common/simprocess.h"
#include "protocol/velk21packet.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

using namespace SimTest;

namespace
{

// Read time-out of the port in these tests: roomier than the station's 50 ms
// so that a loaded test machine does not turn answers into no-answers.
constexpr int kReadTimeoutMs = 200;
// A late reply comes well after that read time-out.
constexpr int kLateReplyMs = 700;

// One emission of replyPacketReceived: the packet, then the two counters that follow it. In
// destinationFlags a burst of two replies carries numbers 1 and 2, each with expected 2; the
// link's own no-answer packet carries number 0.
struct Reply {
    VELK21DataPacket packet;
    quint32 number = 0;
    quint32 expected = 0;
};

// Reads the spy's emissions in order, taking the signal arguments by position (0 packet, 1 number,
// 2 expected).
QList<Reply> replies(const QSignalSpy& spy)
{
    QList<Reply> out;
    for (const QList<QVariant>& args : spy)
        out.append({args.at(0).value<VELK21DataPacket>(), args.at(1).value<quint32>(),
                    args.at(2).value<quint32>()});
    return out;
}

// Until the link's port worker has nothing left; then its queued signals.
bool waitLinkIdle(const SerialSchedule& link, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 2 ms. After idle, processEvents delivers the signals the worker has queued, so
    // the spy is not still empty when the caller reads it.
    while (!link.worker()->isIdle()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    QCoreApplication::processEvents();
    return true;
}

// Always aimed at controller 1 (first address byte 1), from the station's address. destFlags
// defaults to DestDevice, and destinationFlags varies it.
VELK21DataPacket request(quint8 code, quint8 index, quint8 destFlags = Velk21::DestDevice)
{
    VELK21DataPacket p;
    p.destination.zerobyte = destFlags;
    p.destination.address[0] = 1;
    p.ao = Velk21::StationAddress;
    p.code = code;
    p.index = index;
    return p;
}

// A write of the fixed-point value with the given digits, at index 0 of the code. For example
// write(32, 7.5, 1) sets the dose weight that the next read of code 32 returns.
VELK21DataPacket write(quint8 code, double value, int digits)
{
    VELK21DataPacket p = request(code, 0);
    p.zerobyte = Velk21::DataWrite;
    Velk21::setFixedValue(p, value, digits);
    return p;
}

} // namespace

class TestSimLink : public QObject
{
    Q_OBJECT
private slots:
    void writeAndReadBack();
    void faults_data();
    void faults();
    void destinationFlags_data();
    void destinationFlags();
};

void TestSimLink::writeAndReadBack()
{
    Sim sim;
    // Each test starts its own simulator, so no fault or written value carries over from one test
    // or data row to the next.
    QVERIFY(sim.start({"--stdin", "--wire-time"}));
    SerialPort port(sim.path);
    QVERIFY(port.isOpen());
    QVERIFY(port.setReadTimeout(kReadTimeoutMs));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(link.sendCommandPacket(write(32, 7.5, 1))), 1);
    // Waiting for idle after each send keeps the three replies in the spy in send order: the write
    // echo, the read-back, then code 0.
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(int(link.sendCommandPacket(request(32, 0))), 1);
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(int(link.sendCommandPacket(request(0, 6))), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), 3);
    for (const Reply& r : got) {
        // A single reply is number 1, and origin 0 marks bytes that came from the line.
        QCOMPARE(r.number, 1u);
        QCOMPARE(int(r.packet.packetOrigin), 0);
        QCOMPARE(int(r.packet.ao), 1);
        QCOMPARE(r.packet.zerobyte & Velk21::ReplyStartMask, Velk21::ReplyStartMask);
    }
    QCOMPARE(int(got[0].packet.code), 32);
    QCOMPARE(Velk21::fixedValue(got[0].packet), 7.5);
    QCOMPARE(Velk21::fixedValue(got[1].packet), 7.5);
    QCOMPARE(int(got[2].packet.code), 0);
    QCOMPARE(int(got[2].packet.index), 6);
    QCOMPARE(Velk21::integerValue(got[2].packet), 0u);
    QCOMPARE(int(got[2].packet.status), 0x10); // ready, hopper empty

    // The station closes and reopens its port; the controller is still there.
    QVERIFY(port.close());
    QVERIFY(port.open(sim.path));
    QVERIFY(port.setReadTimeout(kReadTimeoutMs));
    spy.clear();
    QCOMPARE(int(link.sendCommandPacket(request(32, 0))), 1);
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(Velk21::fixedValue(replies(spy)[0].packet), 7.5);
}

void TestSimLink::faults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("packets"); // emitted by the link
    QTest::addColumn<int>("origin");  // of the packet, when one
    QTest::addColumn<int>("ao");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("ntxt");

    // Silence, late, bad checksum and power loss all end in one packet of origin 2 with status
    // 0x80 and number 0. Noise still yields a proper reply. The error row adds 0x80 to the ready
    // 0x10, giving 0x90, with ntxt 3.
    QTest::newRow("none") << "fault none" << 1 << 0 << 1 << 0x10 << 0;
    QTest::newRow("silence") << "fault silence" << 1 << 2 << 1 << 0x80 << 0;
    QTest::newRow("late") << QString("fault late %1").arg(kLateReplyMs) << 1 << 2 << 1 << 0x80 << 0;
    QTest::newRow("noise") << "fault noise 7" << 1 << 0 << 1 << 0x10 << 0;
    QTest::newRow("bad checksum") << "fault badcrc" << 1 << 2 << 1 << 0x80 << 0;
    // The foreign reply is passed on, followed by the no-answer packet.
    QTest::newRow("wrong sender") << "fault sender 2" << 2 << 0 << 2 << 0x10 << 0;
    QTest::newRow("error 3") << "fault error 3" << 1 << 0 << 1 << 0x90 << 3;
    QTest::newRow("power loss") << "fault power" << 1 << 2 << 1 << 0x80 << 0;
}

void TestSimLink::faults()
{
    QFETCH(QString, command);
    QFETCH(int, packets);
    QFETCH(int, origin);
    QFETCH(int, ao);
    QFETCH(int, status);
    QFETCH(int, ntxt);

    Sim sim;
    QVERIFY(sim.start({"--stdin", "--wire-time"}));
    // The fault is set before the port opens, so the very first request already meets it.
    QVERIFY(sim.command(command).startsWith("ok fault"));
    SerialPort port(sim.path);
    QVERIFY(port.setReadTimeout(kReadTimeoutMs));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(link.sendCommandPacket(request(0, 0))), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(int(got.size()), packets);
    // With a foreign sender the foreign reply comes first, then the no-answer packet for
    // controller 1 as the second emission.
    if (packets == 2) {
        QCOMPARE(got[1].number, 0u);
        QCOMPARE(int(got[1].packet.packetOrigin), 2);
        QCOMPARE(int(got[1].packet.ao), 1);
    }
    if (packets >= 1) {
        const VELK21DataPacket& p = got[0].packet;
        QCOMPARE(int(p.packetOrigin), origin);
        // Only a reply taken off the line is numbered 1. An origin 2 packet is number 0.
        QCOMPARE(got[0].number, origin == 2 ? 0u : 1u);
        QCOMPARE(int(p.code), 0);
        QCOMPARE(int(p.ao), ao);
        QCOMPARE(int(p.status), status);
        QCOMPARE(int(p.ntxt), ntxt);
    }

    // After the fault the next request gets a proper answer, stale late bytes
    // or not.
    QCOMPARE(sim.command("fault none"), QString("ok fault none"));
    // Waits until the late bytes have arrived, so the next request runs with them already sitting
    // on the port.
    if (command.startsWith("fault late"))
        QTest::qWait(kLateReplyMs + 200); // the late reply has landed and is stale
    spy.clear();
    QCOMPARE(int(link.sendCommandPacket(request(32, 0))), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> after = replies(spy);
    QCOMPARE(after.size(), 1);
    QCOMPARE(int(after[0].packet.packetOrigin), 0);
    QCOMPARE(int(after[0].packet.code), 32);
    // 10.0 is the value read from code 32 when nothing was written, the same as for the unwritten
    // controllers in the line-process test.
    QCOMPARE(Velk21::fixedValue(after[0].packet), 10.0);
}

void TestSimLink::destinationFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("replies");
    // The rows that include bit 0x10 (0x18 and 0x38) get two replies. The others get one.
    QTest::newRow("0x08") << 0x08 << 1;
    QTest::newRow("0x18") << 0x18 << 2;
    QTest::newRow("0x28") << 0x28 << 1;
    QTest::newRow("0x38") << 0x38 << 2;
}

void TestSimLink::destinationFlags()
{
    QFETCH(int, flags);
    QFETCH(int, replies);
    Sim sim;
    QVERIFY(sim.start({"--stdin", "--wire-time"}));
    SerialPort port(sim.path);
    QVERIFY(port.setReadTimeout(kReadTimeoutMs));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    QCOMPARE(int(link.sendCommandPacket(request(0, 0, quint8(flags)))), 1);
    QVERIFY(waitLinkIdle(link));
    // The global scope is needed because the local int named replies hides the helper function.
    const QList<Reply> got = ::replies(spy);
    QCOMPARE(int(got.size()), replies);
    for (int i = 0; i < replies; ++i) {
        // The replies of a burst are numbered from 1, and each one carries the total it belongs
        // to.
        QCOMPARE(got[i].number, quint32(i + 1));
        QCOMPARE(got[i].expected, quint32(replies));
        QCOMPARE(int(got[i].packet.packetOrigin), 0);
    }
}

QTEST_GUILESS_MAIN(TestSimLink)
#include "tst_simlink.moc"
