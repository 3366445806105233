// The port keeper against a peer on a pseudo-terminal reached through a
// symbolic link: the peer hangs up and goes away (an adapter pulled), the
// port is closed, requests meanwhile end unanswered, attempts to open it
// back off, and a new peer behind the same link (the adapter plugged in
// again) is opened and polled without anyone's help.
#include "bus/busworker.h"
#include "bus/portkeeper.h"
#include "bus/serialport.h"
#include "bus/velk21link.h"
#include "scriptedpeer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{

constexpr int ReadTimeoutMs = 100;
constexpr int PollPeriodMs = 20;
// Bounds of the waits, generous for a loaded machine.
constexpr int LossWaitMs = 10000;
constexpr int ReturnWaitMs = 20000;

// A peer whose every reply carries `value`, from the controller at address 1.
PeerResponder answering(quint32 value)
{
    return [value](const QByteArray& request) {
        VELK21DataPacket req;
        Velk21::decodeRequest(reinterpret_cast<const quint8*>(request.constData()),
                              int(request.size()), req);
        VELK21DataPacket p;
        p.zerobyte = Velk21::DataReply;
        p.ao = 1;
        p.code = req.code;
        p.index = req.index;
        Velk21::setIntegerValue(p, value);
        QByteArray out(Velk21::DataPacketSize, '\0');
        Velk21::encodeData(p, reinterpret_cast<quint8*>(out.data()));
        return QList<PeerStep>{PeerStep{0, out}};
    };
}

// Last decoded value seen, -1 before any; counts the no-answer packets.
struct ReplyWatch : QObject {
    qint64 lastValue = -1;
    int noAnswers = 0;
    explicit ReplyWatch(VELK21Link* link)
    {
        connect(link, &VELK21Link::replyPacketReceived, this,
                [this](VELK21DataPacket p, quint32 number, quint32) {
                    if (number == 0 && p.packetOrigin == Velk21::OriginNoAnswer)
                        ++noAnswers;
                    else
                        lastValue = Velk21::integerValue(p);
                });
    }
};

} // namespace

class TestPortKeeper : public QObject
{
    Q_OBJECT
private slots:
    void lostPortOpensAgainWhenBack();
    void portMissingAtTheStartOpensWhenItAppears();
};

void TestPortKeeper::lostPortOpensAgainWhenBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/ttyBus");
    auto peer = std::make_unique<ScriptedPeer>(answering(1));
    QVERIFY(peer->isValid());
    QVERIFY(QFile::link(peer->path(), path));

    SerialPort port(path);
    QVERIFY(port.isOpen());
    QVERIFY(port.setReadTimeout(ReadTimeoutMs));
    VELK21Link link(&port);
    PortKeeper keeper(&port);
    ReplyWatch watch(&link);
    QSignalSpy lost(&keeper, &PortKeeper::portLost);
    QSignalSpy back(&keeper, &PortKeeper::portRestored);

    // Polls like the station: a request whenever the link is idle.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &link, [&] {
        if (link.worker()->isIdle())
            link.sendCommandPacket(
                VELK21DataPacket{{Velk21::DestDevice, {1, 0, 0, 0}}, 0, Velk21::StationAddress});
    });
    poll.start(PollPeriodMs);
    QTRY_COMPARE_WITH_TIMEOUT(watch.lastValue, qint64(1), ReturnWaitMs);
    QCOMPARE(watch.noAnswers, 0);
    // While the port works the keeper has nothing due: the port wakes it.
    QVERIFY(!keeper.hasStepDue());

    // Pulled: the line hangs up and the device name goes away.
    peer.reset();
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, LossWaitMs);
    QCOMPARE(lost.at(0).at(0).toString(), path);
    QVERIFY(!port.isOpen());
    QVERIFY(port.isLost());
    // Missing for a while: the requests end unanswered, the attempts back
    // off, the loss is announced once.
    const int unansweredBefore = watch.noAnswers;
    QTest::qWait(3 * PortKeeper::reopenFirstDelayMs);
    QVERIFY(watch.noAnswers > unansweredBefore);
    QVERIFY(keeper.isPortLost());
    QVERIFY(keeper.hasStepDue()); // the next attempt to open it
    QVERIFY(keeper.reopenDelayMs() > PortKeeper::reopenFirstDelayMs);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(back.count(), 0);

    // Plugged in again under the same name, with other values.
    peer = std::make_unique<ScriptedPeer>(answering(2));
    QVERIFY(QFile::link(peer->path(), path));
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, ReturnWaitMs);
    QCOMPARE(back.at(0).at(0).toString(), path);
    QVERIFY(port.isOpen());
    QCOMPARE(port.readTimeout(), ReadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(watch.lastValue, qint64(2), ReturnWaitMs);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(keeper.reopenDelayMs(), PortKeeper::reopenFirstDelayMs);
    QVERIFY(!keeper.hasStepDue());
    poll.stop();
}

// Not there at the start (an adapter that appears after boot): requests end
// unanswered, the keeper keeps trying at its short interval, without backing
// off, and announces the first open as such (not as a return).
void TestPortKeeper::portMissingAtTheStartOpensWhenItAppears()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/ttyLater");
    SerialPort port;
    QVERIFY(!port.open(path));
    VELK21Link link(&port);
    PortKeeper keeper(&port);
    ReplyWatch watch(&link);
    QSignalSpy opened(&keeper, &PortKeeper::portOpened);
    QSignalSpy back(&keeper, &PortKeeper::portRestored);
    keeper.awaitPort(path);
    QVERIFY(keeper.isAwaiting());
    QVERIFY(port.isLost());
    QVERIFY(keeper.hasStepDue());

    link.sendCommandPacket(
        VELK21DataPacket{{Velk21::DestDevice, {1, 0, 0, 0}}, 0, Velk21::StationAddress});
    QTRY_COMPARE_WITH_TIMEOUT(watch.noAnswers, 1, LossWaitMs);
    // Several failed attempts: the interval stays the short one.
    QTest::qWait(3 * PortKeeper::awaitIntervalMs);
    QCOMPARE(keeper.reopenDelayMs(), PortKeeper::awaitIntervalMs);
    QCOMPARE(opened.count(), 0);

    auto peer = std::make_unique<ScriptedPeer>(answering(7));
    QVERIFY(peer->isValid());
    QVERIFY(QFile::link(peer->path(), path));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, ReturnWaitMs);
    QCOMPARE(opened.at(0).at(0).toString(), path);
    QCOMPARE(back.count(), 0);
    QVERIFY(port.isOpen());
    QVERIFY(!keeper.isAwaiting());
    QVERIFY(!keeper.hasStepDue());
    link.sendCommandPacket(
        VELK21DataPacket{{Velk21::DestDevice, {1, 0, 0, 0}}, 0, Velk21::StationAddress});
    QTRY_COMPARE_WITH_TIMEOUT(watch.lastValue, qint64(7), ReturnWaitMs);
}

QTEST_MAIN(TestPortKeeper)
#include "tst_portkeeper.moc"
