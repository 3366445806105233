// The link against a peer on a pseudo-terminal: replies, framing, the
// no-answer packet, damaged replies, several replies per request, two links
// on one port, statuses and messages of the setters, stopping mid-reception.
#include "bus/busworker.h"
#include "bus/serialport.h"
#include "bus/velk21link.h"
#include "scriptedpeer.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <termios.h>

namespace
{

// Read time-out of the tests that expect answers: roomy, so that a loaded
// machine does not turn a reply into silence.
constexpr int RoomyReadTimeoutMs = 150;

QByteArray wire(const VELK21DataPacket& p)
{
    QByteArray out(Velk21::DataPacketSize, '\0');
    Velk21::encodeData(p, reinterpret_cast<quint8*>(out.data()));
    return out;
}

// The doser's reply to a request: same code and index, ao 1.
QByteArray replyTo(const QByteArray& request, quint32 value, quint8 ao = 1)
{
    VELK21DataPacket req;
    if (Velk21::decodeRequest(reinterpret_cast<const quint8*>(request.constData()),
                              int(request.size()), req) != 18)
        return QByteArray();
    VELK21DataPacket p;
    p.zerobyte = Velk21::DataReply;
    p.ao = ao;
    p.ntxt = 4;
    p.code = req.code;
    p.index = req.index;
    p.status = 0x12;
    Velk21::setIntegerValue(p, value);
    return wire(p);
}

VELK21DataPacket request(quint8 code, quint8 index = 0, quint8 flags = Velk21::DestDevice,
                         quint8 level0 = 1)
{
    VELK21DataPacket p;
    p.destination.zerobyte = flags;
    p.destination.address[0] = level0;
    p.ao = Velk21::StationAddress;
    p.code = code;
    p.index = index;
    return p;
}

struct Reply {
    VELK21DataPacket packet;
    quint32 number = 0;
    quint32 expected = 0;
};

QList<Reply> replies(const QSignalSpy& spy)
{
    QList<Reply> out;
    for (const QList<QVariant>& args : spy)
        out << Reply{args.at(0).value<VELK21DataPacket>(), args.at(1).toUInt(),
                     args.at(2).toUInt()};
    return out;
}

QStringList messages(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

// Waits until the link's port worker has nothing left (no request waiting or
// on the wire), then delivers the signals it queued before.
bool waitLinkIdle(const SerialSchedule& link, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!link.worker()->isIdle()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    QCoreApplication::processEvents();
    return true;
}

// A message with its stamp: "dd.MM.yyyy (hh:mm:ss:zzz) text\n".
bool stampedAs(const QString& message, const QString& text)
{
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\(\\d\\d:\\d\\d:\\d\\d:\\d{3}\\) "));
    return stamp.match(message).hasMatch() && message.mid(26) == text + QLatin1Char('\n');
}

// The command code of a request on the wire, -1 when it does not decode.
int codeOf(const QByteArray& request)
{
    VELK21DataPacket req;
    if (Velk21::decodeRequest(reinterpret_cast<const quint8*>(request.constData()),
                              int(request.size()), req) != Velk21::RequestSize)
        return -1;
    return req.code;
}

QList<PeerStep> answer(QByteArray bytes, int delayMs = 0)
{
    return {PeerStep{delayMs, std::move(bytes)}};
}

// A peer that keeps the line busy with noise (never silent for a read
// time-out) for about `ms` milliseconds.
QList<PeerStep> noiseFor(int ms)
{
    QList<PeerStep> steps;
    for (int t = 0; t < ms; t += 10)
        steps << PeerStep{10, QByteArray(1, '\x01')};
    return steps;
}

} // namespace

class TestVelk21Link : public QObject
{
    Q_OBJECT
private slots:
    void timeoutsFollowThePort();
    void reply();
    void framing_data();
    void framing();
    void silenceGivesNoAnswerPacket();
    void replyLaterThanReadTimeout();
    void unacceptedReplyIsNoAnswer_data();
    void unacceptedReplyIsNoAnswer();
    void twoReplies_data();
    void twoReplies();
    void fullRouteNoAnswer();
    void twoLinksNeverWriteAtOnce();
    void requestsServedInOrder();
    void twoLinksOneWorkerNoOverlap();
    void postingDoesNotWaitForTheWire();
    void hostedRunServesWhatTheAnswersPost_data();
    void hostedRunServesWhatTheAnswersPost();
    void setterAppliesBetweenRequests();
    void destroyedWithRequestsQueued();
    void fullQueueIsRefused();
    void refusedSends();
    void setters_data();
    void setters();
    void openPort();
    void setterDuringReception();
    void setterWaitsForOtherLink();
    void destroyedWhileReceiving();
    void garbageNeverHangs();
};

void TestVelk21Link::timeoutsFollowThePort()
{
    ScriptedPeer peer;
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(50));
    VELK21Link link(&port);
    QCOMPARE(int(link.replyWaitTimeout()), 100);
    QCOMPARE(int(link.linkStopTimeout()), 200);
    QCOMPARE(SerialSchedule::receiveWindow, 1000);
    QCOMPARE(link.setReadTimeout(70), 1);
    QCOMPARE(int(link.replyWaitTimeout()), 140);
    QCOMPARE(int(link.linkStopTimeout()), 200); // only set on construction
}

void TestVelk21Link::reply()
{
    // While the peer holds its answer back, the request is on the wire
    // (written, reception running) and nothing else waits.
    std::atomic<const SerialSchedule*> linkSeen{nullptr};
    std::atomic<int> pendingDuringReception{-1};
    std::atomic<bool> busyDuringReception{false};
    ScriptedPeer peer([&](const QByteArray& req) {
        QThread::msleep(30);
        if (const SerialSchedule* l = linkSeen.load()) {
            pendingDuringReception = l->pendingRequests();
            busyDuringReception = l->worker()->isTransacting();
        }
        return answer(replyTo(req, 123456));
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link link(&port);
    linkSeen = &link;
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);

    VELK21DataPacket req = request(44, 0);
    QCOMPARE(int(link.sendCommandPacket(req)), 1);
    QVERIFY2(link.pendingRequests() == 1, "posted or written");
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(pendingDuringReception.load(), 1);
    QVERIFY(busyDuringReception.load());
    QCOMPARE(link.pendingRequests(), 0);
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 1u);
    QCOMPARE(got[0].expected, 1u);
    const VELK21DataPacket& p = got[0].packet;
    QCOMPARE(int(p.code), 44);
    QCOMPARE(int(p.ao), 1);
    QCOMPARE(int(p.status), 0x12);
    QCOMPARE(Velk21::integerValue(p), 123456u);
    QCOMPARE(int(p.packetOrigin), 0);
    QCOMPARE(p.destination, req.destination); // the request's destination
    QCOMPARE(link.status(), 1);

    // Exactly the 18 request bytes went out.
    QByteArray expected(18, '\0');
    Velk21::encodeRequest(req, reinterpret_cast<quint8*>(expected.data()));
    QCOMPARE(peer.received(), expected);
}

void TestVelk21Link::framing_data()
{
    QTest::addColumn<QList<PeerStep>>("script");
    // The reply to request(7, 3) from the doser, value 99.
    VELK21DataPacket p;
    p.zerobyte = Velk21::DataReply;
    p.ao = 1;
    p.code = 7;
    p.index = 3;
    Velk21::setIntegerValue(p, 99);
    const QByteArray r = wire(p);

    QTest::newRow("clean") << answer(r);
    QTest::newRow("late 20 ms") << answer(r, 20);
    QTest::newRow("noise before") << answer(QByteArray::fromHex("017f8085bf3c00") + r);
    QTest::newRow("repeated first byte") << answer(r.left(1) + r);
    QTest::newRow("split with gaps")
        << QList<PeerStep>{{0, r.left(1)}, {30, r.mid(1, 6)}, {30, r.mid(7)}};
    QTest::newRow("one byte at a time") << [&] {
        QList<PeerStep> steps;
        for (char c : r)
            steps << PeerStep{3, QByteArray(1, c)};
        return steps;
    }();
    QTest::newRow("partial packet, then a new start") << answer(r.left(5) + r);
    QTest::newRow("partial packet, stray high byte") << answer(r.left(5) + "\x85" + r);
    QTest::newRow("garbage after the reply") << answer(r + QByteArray::fromHex("c4c4c4"));
}

void TestVelk21Link::framing()
{
    QFETCH(QList<PeerStep>, script);
    ScriptedPeer peer([script](const QByteArray&) { return script; });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    QSignalSpy mes(&link, &SerialSchedule::systemMessagePosted);

    QCOMPARE(int(link.sendCommandPacket(request(7, 3))), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 1u);
    QCOMPARE(int(got[0].packet.code), 7);
    QCOMPARE(int(got[0].packet.index), 3);
    QCOMPARE(Velk21::integerValue(got[0].packet), 99u);
    QCOMPARE(mes.count(), 0);
}

void TestVelk21Link::silenceGivesNoAnswerPacket()
{
    ScriptedPeer peer; // never answers
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(50));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(link.sendCommandPacket(request(131, 5))), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 0u);
    QCOMPARE(got[0].expected, 1u);
    const VELK21DataPacket& p = got[0].packet;
    QCOMPARE(int(p.packetOrigin), 2);
    QCOMPARE(int(p.zerobyte), 0x04);
    QCOMPARE(int(p.status), 0x80);
    QCOMPARE(int(p.code), 131); // the request's code and index are kept
    QCOMPARE(int(p.index), 5);
    QCOMPARE(int(p.ao), 1); // address level 0
    QCOMPARE(int(p.ntxt), 0);
    QCOMPARE(Velk21::integerValue(p), 0u);
    QCOMPARE(int(p.destination.zerobyte), 0x08);
}

void TestVelk21Link::replyLaterThanReadTimeout()
{
    ScriptedPeer peer([](const QByteArray& req) { return answer(replyTo(req, 1), 300); });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(50));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(link.sendCommandPacket(request(10))), 1);
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(replies(spy)[0].number, 0u); // no answer in time

    // The late reply lands after the reception; the next request's answer is
    // read, not the stale one.
    QTest::qWait(450);
    spy.clear();
    peer.setResponder([](const QByteArray& req) { return answer(replyTo(req, 2)); });
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    QCOMPARE(int(link.sendCommandPacket(request(11))), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), 1);
    QCOMPARE(int(got[0].packet.code), 11);
    QCOMPARE(Velk21::integerValue(got[0].packet), 2u);
}

void TestVelk21Link::unacceptedReplyIsNoAnswer_data()
{
    QTest::addColumn<QString>("kind"); // "reply", "bad checksum" or "noise only"
    QTest::addColumn<int>("sender");
    QTest::addColumn<QList<quint32>>("numbers"); // of the emitted packets, 0 = no-answer
    QTest::addColumn<QString>("message");        // the one system message, if any

    const QString crc = QStringLiteral("Ошибка: неверная контрольная сумма");
    QTest::newRow("bad checksum") << "bad checksum" << 1 << QList<quint32>{0} << crc;
    QTest::newRow("another sender") << "reply" << 2 << QList<quint32>{1, 0} << QString();
    QTest::newRow("another sender, bad checksum")
        << "bad checksum" << 2 << QList<quint32>{0} << crc;
    QTest::newRow("noise only") << "noise only" << 1 << QList<quint32>{0} << QString();
    QTest::newRow("the addressee") << "reply" << 1 << QList<quint32>{1} << QString();
}

void TestVelk21Link::unacceptedReplyIsNoAnswer()
{
    QFETCH(QString, kind);
    QFETCH(int, sender);
    QFETCH(QList<quint32>, numbers);
    QFETCH(QString, message);
    ScriptedPeer peer([=](const QByteArray& req) {
        if (kind == QLatin1String("noise only"))
            return answer(QByteArray::fromHex("01 80 55 90 7f c0 12 34 a5 00 ff 3c"));
        QByteArray r = replyTo(req, 5, quint8(sender));
        if (kind == QLatin1String("bad checksum"))
            r[11] = char(r[11] ^ 0x01);
        return answer(r);
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    QSignalSpy mes(&link, &SerialSchedule::systemMessagePosted);

    const VELK21DataPacket req = request(2, 3);
    QCOMPARE(int(link.sendCommandPacket(req)), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), numbers.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].number, numbers[i]);
        QCOMPARE(got[i].expected, 1u);
        if (numbers[i] == 0) {
            // The same packet as for silence.
            QCOMPARE(got[i].packet, VELK21Link::noAnswerPacket(req));
        } else {
            QCOMPARE(int(got[i].packet.ao), sender);
            QCOMPARE(Velk21::integerValue(got[i].packet), 5u);
        }
    }
    const QStringList m = messages(mes);
    QCOMPARE(m.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(stampedAs(m[0], message), qPrintable(m[0]));
}

void TestVelk21Link::twoReplies_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("sent");          // replies the peer sends
    QTest::addColumn<bool>("secondBroken"); // second reply with a bad checksum
    QTest::addColumn<QList<quint32>>("numbers");
    QTest::addColumn<int>("errorMessages");
    QTest::newRow("0x10: both") << 0x18 << 2 << false << QList<quint32>{1, 2} << 0;
    QTest::newRow("0x10 + 0x20: both") << 0x38 << 2 << false << QList<quint32>{1, 2} << 0;
    QTest::newRow("0x10 + 0x20: only the first") << 0x38 << 1 << false << QList<quint32>{1} << 0;
    QTest::newRow("0x10 + 0x20: second damaged") << 0x38 << 2 << true << QList<quint32>{1} << 1;
    QTest::newRow("0x10 + 0x20: none") << 0x38 << 0 << false << QList<quint32>{0} << 0;
}

void TestVelk21Link::twoReplies()
{
    QFETCH(int, flags);
    QFETCH(int, sent);
    QFETCH(bool, secondBroken);
    QFETCH(QList<quint32>, numbers);
    QFETCH(int, errorMessages);
    ScriptedPeer peer([=](const QByteArray& req) {
        QList<PeerStep> steps;
        for (int i = 0; i < sent; ++i) {
            QByteArray r = replyTo(req, 100 + i, quint8(1 + i));
            if (i == 1 && secondBroken)
                r[11] = char(r[11] ^ 0x01);
            steps << PeerStep{5, r};
        }
        return steps;
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    QSignalSpy mes(&link, &SerialSchedule::systemMessagePosted);

    QCOMPARE(int(link.sendCommandPacket(request(20, 1, quint8(flags)))), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), numbers.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].number, numbers[i]);
        QCOMPARE(got[i].expected, 2u);
        if (numbers[i] > 0) {
            QCOMPARE(Velk21::integerValue(got[i].packet), quint32(100 + i));
            QCOMPARE(int(got[i].packet.ao), 1 + i);
        }
    }
    QCOMPARE(mes.count(), errorMessages);
}

void TestVelk21Link::fullRouteNoAnswer()
{
    ScriptedPeer peer;
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(50));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);

    VELK21DataPacket req = request(44, 2, 0x28, 3);
    req.destination.address[1] = 2;
    req.destination.address[2] = 1;
    QCOMPARE(int(link.sendCommandPacket(req)), 1);
    QVERIFY(waitLinkIdle(link));
    const QList<Reply> got = replies(spy);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 0u);
    QCOMPARE(got[0].expected, 1u); // full route: one reply, whatever the levels
    const VELK21DataPacket& p = got[0].packet;
    QCOMPARE(int(p.zerobyte), 0x24);
    QCOMPARE(int(p.code), 30);
    QCOMPARE(int(p.index), 0);
    QCOMPARE(int(p.ao), 3);
    QCOMPARE(int(p.status), 0);
    QCOMPARE(int(p.packetOrigin), 2);
    QCOMPARE(p.destination, req.destination);
}

void TestVelk21Link::twoLinksNeverWriteAtOnce()
{
    // The peer keeps the line busy with noise: the first link's reception
    // runs for its whole receive window.
    ScriptedPeer peer([](const QByteArray&) { return noiseFor(1400); });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link first(&port);
    VELK21Link second(&port);
    QSignalSpy firstSpy(&first, &VELK21Link::replyPacketReceived);
    QSignalSpy secondMes(&second, &SerialSchedule::systemMessagePosted);

    QSignalSpy secondEarly(&second, &VELK21Link::replyPacketReceived);
    QCOMPARE(int(first.sendCommandPacket(request(1))), 1);
    QTRY_COMPARE(peer.requests().size(), 1);
    // Posted behind a transaction that keeps the wire longer than
    // replyWaitTimeout: it never goes out and its link reports -8.
    QCOMPARE(int(second.sendCommandPacket(request(2))), 1);

    // A line that never falls silent still ends at the receive window.
    QVERIFY(waitLinkIdle(first));
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(replies(firstSpy)[0].number, 0u);
    QCOMPARE(second.status(), -8);
    QCOMPARE(peer.received().size(), 18); // only the first request went out
    QCOMPARE(secondMes.count(), 1);
    QVERIFY(stampedAs(
        messages(secondMes)[0],
        QStringLiteral("Ошибка: таймаут записи в порт %1 мс").arg(2 * RoomyReadTimeoutMs)));
    QCOMPARE(secondEarly.count(), 0); // a refused request emits nothing

    // Once the first transaction is over, the second link gets the port.
    QTest::qWait(500); // let the peer finish its noise
    peer.setResponder([](const QByteArray& req) { return answer(replyTo(req, 7)); });
    QSignalSpy secondSpy(&second, &VELK21Link::replyPacketReceived);
    QCOMPARE(int(second.sendCommandPacket(request(2))), 1);
    QVERIFY(waitLinkIdle(first));
    QCOMPARE(peer.requests().size(), 2);
    QCOMPARE(secondSpy.count(), 1);
    QCOMPARE(int(replies(secondSpy)[0].packet.code), 2);
}

void TestVelk21Link::requestsServedInOrder()
{
    ScriptedPeer peer([](const QByteArray& req) { return answer(replyTo(req, 0), 2); });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link a(&port);
    VELK21Link b(&port);
    QList<int> order;
    auto record = [&order](const VELK21DataPacket& p, quint32, quint32) { order << p.code; };
    connect(&a, &VELK21Link::replyPacketReceived, this, record);
    connect(&b, &VELK21Link::replyPacketReceived, this, record);

    // The worker serves the requests of both links in the order posted.
    for (int code = 1; code <= 8; ++code)
        QCOMPARE(int((code % 2 ? a : b).sendCommandPacket(request(quint8(code)))), 1);
    QVERIFY(waitLinkIdle(a));
    QCOMPARE(order, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(peer.requests().size(), 8);

    // Back to back on one link with an immediate answer: each request is
    // posted while the worker is busy with the ones before. None may be left
    // unserved or reordered.
    peer.setResponder([](const QByteArray& req) { return answer(replyTo(req, 0)); });
    order.clear();
    QList<int> expected;
    for (int i = 0; i < 300; ++i) {
        expected << i % 128;
        QCOMPARE(int(a.sendCommandPacket(request(quint8(i % 128)))), 1);
    }
    QVERIFY(waitLinkIdle(a));
    QCOMPARE(order, expected);
}

void TestVelk21Link::twoLinksOneWorkerNoOverlap()
{
    // Each request must reach the peer only after every earlier transaction
    // handed its replies over: the peer counts the replies handed over so far
    // (counted on the worker thread, as they are emitted).
    std::atomic<int> handedOver{0};
    std::atomic<int> seen{0};
    std::atomic<int> overlaps{0};
    ScriptedPeer peer([&](const QByteArray& req) {
        if (handedOver.load() != seen.fetch_add(1))
            ++overlaps;
        return QList<PeerStep>{{5, replyTo(req, 0).left(6)}, {5, replyTo(req, 0).mid(6)}};
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link a(&port);
    VELK21Link b(&port);
    QCOMPARE(a.worker(), b.worker()); // one worker per port
    QList<int> order;
    for (VELK21Link* l : {&a, &b}) {
        connect(
            l, &VELK21Link::replyPacketReceived, this,
            [&handedOver](const VELK21DataPacket&, quint32, quint32) { ++handedOver; },
            Qt::DirectConnection);
        connect(l, &VELK21Link::replyPacketReceived, this,
                [&order](const VELK21DataPacket& p, quint32, quint32) { order << p.code; });
    }

    QList<int> posted;
    for (int i = 0; i < 12; ++i) {
        const quint8 code = quint8(10 + (i * 7) % 13);
        posted << code;
        QCOMPARE(int((i % 3 ? b : a).sendCommandPacket(request(code))), 1);
    }
    QVERIFY(waitLinkIdle(a));
    QCOMPARE(overlaps.load(), 0);
    QCOMPARE(order, posted);
    const QList<QByteArray> onWire = peer.requests();
    QCOMPARE(onWire.size(), posted.size());
    for (int i = 0; i < onWire.size(); ++i)
        QCOMPARE(codeOf(onWire[i]), posted[i]);
    QCOMPARE(peer.received().size(), 18 * posted.size()); // nothing else was written
}

void TestVelk21Link::postingDoesNotWaitForTheWire()
{
    // The first request keeps the wire: the peer sends the first byte of its
    // reply and the rest only when the test lets it.
    constexpr int SlowReadTimeoutMs = 500;
    std::atomic<bool> release{false};
    ScriptedPeer peer([&release](const QByteArray& req) {
        const QByteArray r = replyTo(req, 4);
        if (codeOf(req) != 1)
            return answer(r);
        QList<PeerStep> steps{{0, r.left(1)}};
        for (int waited = 0; !release.load() && waited < SlowReadTimeoutMs / 2; waited += 5)
            QThread::msleep(5);
        steps << PeerStep{0, r.mid(1)};
        return steps;
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(SlowReadTimeoutMs));
    VELK21Link first(&port);
    VELK21Link second(&port);
    QSignalSpy firstSpy(&first, &VELK21Link::replyPacketReceived);
    QSignalSpy secondSpy(&second, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(first.sendCommandPacket(request(1))), 1);
    QTRY_COMPARE(peer.requests().size(), 1);
    QVERIFY(first.worker()->isTransacting());
    // Posting behind it returns while the first transaction is still on the
    // wire, its reply not yet handed over.
    QCOMPARE(int(second.sendCommandPacket(request(2))), 1);
    QCOMPARE(first.pendingRequests(), 1);
    QCOMPARE(second.pendingRequests(), 1);
    QCOMPARE(firstSpy.count(), 0);
    QCOMPARE(peer.requests().size(), 1);
    release = true;

    QVERIFY(waitLinkIdle(first));
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(replies(firstSpy)[0].number, 1u);
    QCOMPARE(secondSpy.count(), 1);
    QCOMPARE(replies(secondSpy)[0].number, 1u);
    QCOMPARE(int(replies(secondSpy)[0].packet.code), 2);
    QCOMPARE(second.status(), 1);
}

void TestVelk21Link::hostedRunServesWhatTheAnswersPost_data()
{
    QTest::addColumn<int>("budgetMs");
    QTest::addColumn<int>("peerDelayMs");
    QTest::addColumn<int>("restMs");
    QTest::addColumn<QList<int>>("expected");
    // Each answer's receiver queues a call on the worker's thread (-code),
    // then posts the next request (codes 1..4). Within one run the next
    // request is served before the thread's queued calls (a budget no
    // machine reaches here).
    constexpr int endless = 60000;
    QTest::newRow("one run") << endless << 0 << 0 << QList<int>{1, 2, 3, 4, -1, -2, -3, -4};
    // A transaction whose reply read was delayed ends its run: the calls
    // queued before run between it and the next request.
    QTest::newRow("a rest ends the run")
        << endless << 0 << 5 << QList<int>{1, -1, 2, -2, 3, -3, 4, -4};
    // Transactions of 30 ms at least against a budget of 50: no run holds
    // more than two of them (a slower machine ends runs sooner still).
    QTest::newRow("the budget ends the run") << 50 << 30 << 0 << QList<int>();
}

void TestVelk21Link::hostedRunServesWhatTheAnswersPost()
{
    QFETCH(int, budgetMs);
    QFETCH(int, peerDelayMs);
    QFETCH(int, restMs);
    QFETCH(QList<int>, expected);
    ScriptedPeer peer([peerDelayMs](const QByteArray& req) {
        return answer(replyTo(req, 0), peerDelayMs);
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    QThread host;
    host.start();
    QObject context;
    context.moveToThread(&host);
    const auto onHost = [&context](auto f) {
        QMetaObject::invokeMethod(&context, f, Qt::BlockingQueuedConnection);
    };
    std::shared_ptr<BusWorker> worker;
    std::unique_ptr<VELK21Link> link;
    QMutex mutex;
    QList<int> order;
    onHost([&] {
        worker = BusWorker::forPort(&port, &host);
        worker->setRunBudgetMs(budgetMs);
        link = std::make_unique<VELK21Link>(&port);
        // Handled on the worker's own thread, at once (the link is there).
        connect(link.get(), &VELK21Link::replyPacketReceived, &context,
                [&](const VELK21DataPacket& p, quint32 number, quint32) {
                    if (number == 0)
                        return; // a no-answer packet: the order below shows it
                    const int code = p.code;
                    {
                        const QMutexLocker lock(&mutex);
                        order << code;
                    }
                    QMetaObject::invokeMethod(
                        &context,
                        [&, code] {
                            const QMutexLocker lock(&mutex);
                            order << -code;
                        },
                        Qt::QueuedConnection);
                    if (code < 4) {
                        link->sendCommandPacket(request(quint8(code + 1)));
                        if (restMs > 0)
                            QVERIFY(worker->delayLastReplyRead(restMs));
                    }
                });
        link->sendCommandPacket(request(1));
        if (restMs > 0)
            QVERIFY(worker->delayLastReplyRead(restMs));
    });
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            const QMutexLocker lock(&mutex);
            return order.size();
        }(),
        8, 5000);
    onHost([&] {
        link.reset();
        worker.reset();
    });
    host.quit();
    host.wait();
    if (!expected.isEmpty()) {
        QCOMPARE(order, expected);
        return;
    }
    // Every answer's queued call runs before the answer two requests later.
    for (int code = 1; code + 2 <= 4; ++code)
        QVERIFY2(order.indexOf(-code) < order.indexOf(code + 2),
                 qPrintable(QStringLiteral("order %1").arg(QVariant::fromValue(order).toString())));
}

void TestVelk21Link::setterAppliesBetweenRequests()
{
    // The peer notes the line speed each request was written at.
    QList<speed_t> speeds;
    QMutex speedsMutex;
    std::atomic<int> slaveFd{-1};
    ScriptedPeer peer([&](const QByteArray& req) {
        termios t;
        if (::tcgetattr(slaveFd.load(), &t) == 0) {
            QMutexLocker lock(&speedsMutex);
            speeds << ::cfgetospeed(&t);
        }
        return answer(replyTo(req, 1), 20);
    });
    slaveFd = peer.slaveFd();
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    QCOMPARE(port.rate(), 115200);
    VELK21Link poller(&port);
    VELK21Link tester(&port);
    QSignalSpy spy(&poller, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(poller.sendCommandPacket(request(1))), 1);
    QCOMPARE(int(poller.sendCommandPacket(request(2))), 1);
    // Taken in queue order: after both requests, before the next one.
    QCOMPARE(tester.setRate(57600), 1);
    QCOMPARE(spy.count(), 2); // both handed over before the port changed
    QCOMPARE(peer.requests().size(), 2);
    QCOMPARE(int(poller.sendCommandPacket(request(3))), 1);
    QVERIFY(waitLinkIdle(poller));
    QCOMPARE(spy.count(), 3);
    for (const Reply& r : replies(spy))
        QCOMPARE(r.number, 1u);
    QMutexLocker lock(&speedsMutex);
    QCOMPARE(speeds, (QList<speed_t>{B115200, B115200, B57600}));
}

void TestVelk21Link::destroyedWithRequestsQueued()
{
    // The first request of the doomed link is on the wire (noise keeps it
    // there), two more of it wait, and another link's request waits behind.
    ScriptedPeer peer([](const QByteArray& req) {
        return codeOf(req) == 1 ? noiseFor(400) : answer(replyTo(req, 6));
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link other(&port);
    auto doomed = std::make_unique<VELK21Link>(&port);
    QSignalSpy doomedSpy(doomed.get(), &VELK21Link::replyPacketReceived);
    QSignalSpy otherSpy(&other, &VELK21Link::replyPacketReceived);
    QCOMPARE(int(doomed->sendCommandPacket(request(1))), 1);
    QTRY_COMPARE(peer.requests().size(), 1);
    QCOMPARE(int(doomed->sendCommandPacket(request(2))), 1);
    QCOMPARE(int(doomed->sendCommandPacket(request(3))), 1);
    QCOMPARE(int(other.sendCommandPacket(request(4))), 1);
    QCOMPARE(doomed->pendingRequests(), 3);

    doomed.reset();
    // The reception on the wire ended and handed over its no-answer packet;
    // the waiting requests went with their link, emitting nothing.
    QCOMPARE(doomedSpy.count(), 1);
    QCOMPARE(replies(doomedSpy)[0].number, 0u);
    QCOMPARE(int(replies(doomedSpy)[0].packet.code), 1);

    // The other link's request is next on the wire and gets its answer.
    QVERIFY(waitLinkIdle(other));
    QCOMPARE(doomedSpy.count(), 1);
    QCOMPARE(otherSpy.count(), 1);
    QCOMPARE(replies(otherSpy)[0].number, 1u);
    QCOMPARE(int(replies(otherSpy)[0].packet.code), 4);
    QCOMPARE(peer.requests().size(), 2); // requests 2 and 3 never went out
    QCOMPARE(codeOf(peer.requests()[1]), 4);
}

void TestVelk21Link::fullQueueIsRefused()
{
    ScriptedPeer peer([](const QByteArray& req) { return answer(replyTo(req, 0)); });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    auto link = std::make_unique<VELK21Link>(&port);
    const std::shared_ptr<BusWorker> worker = BusWorker::forPort(&port);
    QSignalSpy mes(link.get(), &SerialSchedule::systemMessagePosted);
    QSignalSpy spy(link.get(), &VELK21Link::replyPacketReceived);

    QVERIFY(worker->holdPort(0)); // the port is idle: held at once, nothing is served
    for (int i = 0; i < BusWorker::maxQueuedRequests; ++i)
        QCOMPARE(int(link->sendCommandPacket(request(quint8(i % 128)))), 1);
    QCOMPARE(mes.count(), 0);
    QCOMPARE(int(link->sendCommandPacket(request(1))), -8);
    QCOMPARE(link->status(), -8);
    QCOMPARE(mes.count(), 1);
    QVERIFY(stampedAs(
        messages(mes)[0],
        QStringLiteral("Ошибка: таймаут записи в порт %1 мс").arg(2 * RoomyReadTimeoutMs)));
    QCOMPARE(link->pendingRequests(), BusWorker::maxQueuedRequests);

    link.reset(); // its waiting requests go with it
    QVERIFY(!worker->isTransacting());
    worker->releasePort();
    QVERIFY(worker->isIdle());
    QTest::qWait(50);
    QCOMPARE(peer.requests().size(), 0);
    QCOMPARE(spy.count(), 0);
}

void TestVelk21Link::refusedSends()
{
    SerialPort closed;
    VELK21Link link(&closed);
    QSignalSpy mes(&link, &SerialSchedule::systemMessagePosted);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    QSignalSpy master(&link, &SerialSchedule::linkMaster);

    QCOMPARE(int(link.sendCommandPacket(request(1))), -3);
    QCOMPARE(link.status(), -3);
    QVERIFY(stampedAs(messages(mes).value(0), QStringLiteral("Ошибка: порт не открыт")));

    link.setMode(SerialSchedule::SLAVE);
    QCOMPARE(master.count(), 1);
    QCOMPARE(master[0][0].toBool(), false);
    QCOMPARE(int(link.sendCommandPacket(request(1))), 0); // at once, no message
    QCOMPARE(mes.count(), 1);
    const quint8 bytes[18] = {};
    QCOMPARE(link.send(bytes, 18, 12, 1), -5);
    QVERIFY(stampedAs(messages(mes).value(1),
                      QStringLiteral("Ошибка: невозможно отослать команду, режим SLAVE")));
    link.setMode(SerialSchedule::MASTER);
    QCOMPARE(master[1][0].toBool(), true);

    QTest::qWait(20);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0); // refused sends emit nothing
    QVERIFY(link.worker()->isIdle());
}

void TestVelk21Link::setters_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("rate") << "rate" << 9600 << 1 << "Установлена скорость 9600 бит/с";
    QTest::newRow("rate refused") << "rate" << 12345 << -4
                                  << "Ошибка: невозможно установиьт скорость 12345 бит/с";
    QTest::newRow("read") << "read" << 30 << 1
                          << "Установлено предельное время ожидания ответного сообщения (чтение "
                             "из COM порта) 30 мс";
    QTest::newRow("read refused")
        << "read" << -5 << -10
        << "Ошибка: невозможно установиьт предельное время ожидания ответного сообщения (чтение "
           "из COM порта) -5 мс";
    QTest::newRow("write") << "write" << 40 << 1
                           << "Установлено предельное время передачи сообщения (запись в COM "
                              "порт) 40 мс";
    QTest::newRow("write refused")
        << "write" << -1 << -9
        << "Ошибка: невозможно установиьт предельное время передачи сообщения (запись в COM "
           "порт) -1 мс";
}

void TestVelk21Link::setters()
{
    QFETCH(QString, setter);
    QFETCH(int, value);
    QFETCH(int, status);
    QFETCH(QString, message);
    ScriptedPeer peer;
    SerialPort port(peer.path());
    VELK21Link link(&port);
    QSignalSpy mes(&link, &SerialSchedule::systemMessagePosted);
    const int before = setter == "rate"   ? link.rate()
                       : setter == "read" ? link.readTimeout()
                                          : link.writeTimeout();
    const int result = setter == "rate"   ? link.setRate(value)
                       : setter == "read" ? link.setReadTimeout(value)
                                          : link.setWriteTimeout(value);
    const int after = setter == "rate"   ? link.rate()
                      : setter == "read" ? link.readTimeout()
                                         : link.writeTimeout();
    QCOMPARE(result, status);
    QCOMPARE(link.status(), status);
    QCOMPARE(after, status == 1 ? value : before);
    QCOMPARE(mes.count(), 1);
    QVERIFY2(stampedAs(messages(mes)[0], message), qPrintable(messages(mes)[0]));
    if (setter == "read" && status == 1)
        QCOMPARE(int(link.replyWaitTimeout()), 2 * value);
}

void TestVelk21Link::openPort()
{
    ScriptedPeer peer([](const QByteArray& req) { return answer(replyTo(req, 3)); });
    SerialPort port;
    VELK21Link link(&port);
    QSignalSpy mes(&link, &SerialSchedule::systemMessagePosted);

    QCOMPARE(link.openPort(QStringLiteral("/nonexistent/tty")), -11);
    QCOMPARE(mes.count(), 1);
    QVERIFY(stampedAs(messages(mes)[0],
                      QStringLiteral("Ошибка: невозможно открыть порт /nonexistent/tty")));

    QCOMPARE(link.openPort(peer.path()), 1);
    QCOMPARE(mes.count(), 1); // success says nothing
    QVERIFY(port.isOpen());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    QCOMPARE(int(link.sendCommandPacket(request(9))), 1);
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(replies(spy)[0].number, 1u);
}

void TestVelk21Link::setterDuringReception()
{
    ScriptedPeer peer([](const QByteArray&) { return noiseFor(600); });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(link.sendCommandPacket(request(1))), 1);
    QTRY_COMPARE(peer.requests().size(), 1);
    // The reception is cut short, the port changes with no transaction on it.
    QCOMPARE(link.setRate(57600), 1);
    QCOMPARE(port.rate(), 57600);
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(replies(spy)[0].number, 0u);

    QTest::qWait(700);
    peer.setResponder([](const QByteArray& req) { return answer(replyTo(req, 8)); });
    spy.clear();
    QCOMPARE(int(link.sendCommandPacket(request(2))), 1);
    QVERIFY(waitLinkIdle(link));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(replies(spy)[0].number, 1u);
}

void TestVelk21Link::setterWaitsForOtherLink()
{
    // Another link's transaction keeps the line busy with noise: the setter
    // changes the port only once that transaction is over.
    ScriptedPeer peer([](const QByteArray&) { return noiseFor(1400); });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    VELK21Link busy(&port);
    VELK21Link tester(&port);
    QSignalSpy busySpy(&busy, &VELK21Link::replyPacketReceived);

    QCOMPARE(int(busy.sendCommandPacket(request(1))), 1);
    QTRY_COMPARE(peer.requests().size(), 1);
    QVERIFY(busy.worker()->isTransacting());
    QCOMPARE(tester.setRate(38400), 1);
    QVERIFY(!busy.worker()->isTransacting()); // the other transaction ended first
    QCOMPARE(port.rate(), 38400);
    QVERIFY(waitLinkIdle(busy));
    QCOMPARE(busySpy.count(), 1); // ended by its receive window, not cut short
    QCOMPARE(replies(busySpy)[0].number, 0u);
    QTest::qWait(500); // let the peer finish its noise
}

void TestVelk21Link::destroyedWhileReceiving()
{
    ScriptedPeer peer([](const QByteArray&) { return noiseFor(600); });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(RoomyReadTimeoutMs));
    const std::shared_ptr<BusWorker> worker = BusWorker::forPort(&port);
    auto doomed = std::make_unique<VELK21Link>(&port);
    QCOMPARE(int(doomed->sendCommandPacket(request(1))), 1);
    QTRY_COMPARE(peer.requests().size(), 1);
    doomed.reset(); // ends its reception; the port is given back
    QVERIFY(worker->isIdle());
    QVERIFY(!worker->isTransacting());

    QTest::qWait(700);
    peer.setResponder([](const QByteArray& req) { return answer(replyTo(req, 8)); });
    VELK21Link next(&port);
    QSignalSpy spy(&next, &VELK21Link::replyPacketReceived);
    QCOMPARE(int(next.sendCommandPacket(request(2))), 1);
    QVERIFY(waitLinkIdle(next));
    QCOMPARE(spy.count(), 1);
}

void TestVelk21Link::garbageNeverHangs()
{
    // Random bytes, with and without markers: every transaction ends, with
    // decoded packets, error messages or the no-answer packet.
    QRandomGenerator rng(358);
    ScriptedPeer peer([&rng](const QByteArray& req) {
        QList<PeerStep> steps;
        const int parts = int(rng.bounded(1, 4));
        for (int i = 0; i < parts; ++i) {
            QByteArray b(int(rng.bounded(0, 40)), '\0');
            for (char& c : b)
                c = char(rng.bounded(256));
            if (rng.bounded(2))
                b += replyTo(req, rng.generate());
            steps << PeerStep{int(rng.bounded(0, 5)), b};
        }
        return steps;
    });
    SerialPort port(peer.path());
    QVERIFY(port.setReadTimeout(40));
    VELK21Link link(&port);
    QSignalSpy spy(&link, &VELK21Link::replyPacketReceived);
    for (int i = 0; i < 40; ++i) {
        VELK21DataPacket req = request(quint8(i), 0, quint8(i % 3 == 0 ? 0x38 : 0x08));
        QCOMPARE(int(link.sendCommandPacket(req)), 1);
        QVERIFY(waitLinkIdle(link));
    }
    for (const Reply& r : replies(spy)) {
        QVERIFY(r.number <= r.expected);
        QVERIFY(r.number > 0 || r.packet.packetOrigin == 2);
    }
    QVERIFY(spy.count() > 0);
}

QTEST_MAIN(TestVelk21Link)
#include "tst_velk21link.moc"
