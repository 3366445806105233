// The serial port on a pseudo-terminal: opening by name, failures, byte
// transfer with time-outs, setters, and the previous settings put back.
#include "bus/serialport.h"
#include "platform/serialbackend.h"
#include "ptypeer.h"

#include <QtTest>

#include <chrono>
#include <cstring>
#include <memory>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

namespace
{

// Compares only the POSIX termios members, the c_cc array byte for byte, and the speeds read
// through cfgetispeed/cfgetospeed, so fields outside these never make two equal settings differ.
bool sameTermios(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace

// Each slot makes its own PtyPeer and SerialPort, so no test inherits a device, a setting or an
// environment variable from another.
class TestSerialPort : public QObject
{
    Q_OBJECT
private slots:
    void deviceNames_data();
    void deviceNames();
    void openFailure_data();
    void openFailure();
    void openByComName();
    void settingsRestoredOnClose();
    void transfers();
    void readStopsAtSilence();
    void readAvailableTakesABurst_data();
    void readAvailableTakesABurst();
    void readAvailableDoesNotWaitForMore();
    void clearBuffersDiscardsWhatWaits_data();
    void clearBuffersDiscardsWhatWaits();
    void peerHangUp();
    void hangUpCountsAsGone();
    void closedPortRefusesEverything();
    void setters();
    void noSharing();
    void reopen();
};

void TestSerialPort::deviceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("device");
    // A COM name maps to /dev/ttyS with the number minus one: COM12 gives /dev/ttyS11.
    QTest::newRow("COM1") << "COM1" << QString() << "/dev/ttyS0";
    QTest::newRow("COM12") << "COM12" << QString() << "/dev/ttyS11";
    QTest::newRow("com3 any case") << "com3" << QString() << "/dev/ttyS2";
    // A non-empty LINE_STATION_<NAME> variable overrides the default device for that COM name.
    QTest::newRow("COM1 from environment") << "COM1"
                                           << "/tmp/line-com1"
                                           << "/tmp/line-com1";
    // An empty but non-null string is put into the environment as an empty value, which must fall
    // back to /dev/ttyS0; a null string instead unsets the variable.
    QTest::newRow("empty variable ignored") << "COM1"
                                            << ""
                                            << "/dev/ttyS0";
    QTest::newRow("device path") << "/dev/ttyUSB0" << QString() << "/dev/ttyUSB0";
    // Only COM followed by a number from 1 up is translated; COM0 and COMX come back unchanged, as
    // paths.
    QTest::newRow("COM0 is a path") << "COM0" << QString() << "COM0";
    QTest::newRow("COMX is a path") << "COMX" << QString() << "COMX";
}

void TestSerialPort::deviceNames()
{
    QFETCH(QString, name);
    QFETCH(QString, env);
    QFETCH(QString, device);
    // The variable name uses the upper-cased name, so the "com3" row touches LINE_STATION_COM3.
    const QByteArray var = "LINE_STATION_" + name.toUpper().toLatin1();
    // Unsetting for the null rows keeps a variable left in the test's environment from changing
    // the expected default.
    if (env.isNull())
        qunsetenv(var);
    else
        qputenv(var, env.toLocal8Bit());
    QCOMPARE(QString::fromStdString(serialDeviceFor(name.toStdString())), device);
    // Removed again so the next row starts without it.
    qunsetenv(var);
}

void TestSerialPort::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("com9");
    QTest::newRow("missing path") << "/nonexistent/tty" << QString();
    QTest::newRow("COM9 to a missing device") << "COM9"
                                              << "/nonexistent/com9";
    QTest::newRow("not a terminal") << "/dev/null" << QString();
}

void TestSerialPort::openFailure()
{
    QFETCH(QString, name);
    QFETCH(QString, com9);
    // Only the COM9 row sets the variable, pointing COM9 at a device that does not exist.
    if (!com9.isEmpty())
        qputenv("LINE_STATION_COM9", com9.toLocal8Bit());
    SerialPort port;
    QVERIFY(!port.open(name));
    QVERIFY(!port.isOpen());
    // A failed open leaves no port name, reads fail with -1, and close on a port that never opened
    // still succeeds.
    QVERIFY(port.portName().isEmpty());
    QCOMPARE(port.read(nullptr, 0), -1);
    QVERIFY(port.close());
    qunsetenv("LINE_STATION_COM9");
}

void TestSerialPort::openByComName()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    // The variable is removed right after construction, yet the port stays open under the name
    // COM4: the name is resolved once, at open.
    qputenv("LINE_STATION_COM4", peer.slavePath().toLocal8Bit());
    SerialPort port(QStringLiteral("COM4"));
    qunsetenv("LINE_STATION_COM4");
    QVERIFY(port.isOpen());
    QCOMPARE(port.portName(), QStringLiteral("COM4"));
    // Defaults of a freshly opened port: 115200 bit/s, 100 ms read and write time-outs.
    QCOMPARE(port.rate(), 115200);
    QCOMPARE(port.readTimeout(), 100);
    QCOMPARE(port.writeTimeout(), 100);
    QVERIFY(!port.hasRtsControl()); // a pty has no RTS line, and that is no error
}

void TestSerialPort::settingsRestoredOnClose()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    // What some other program left on the device: 9600 7E2, canonical, echo.
    termios before;
    QCOMPARE(tcgetattr(peer.slaveFd(), &before), 0);
    // Deliberately far from what SerialPort sets (7 bits, even parity, two stop bits, canonical,
    // echo, flow control, output translation), so a missing restore would show.
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST | ONLCR;
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    before.c_cc[VMIN] = 3;
    before.c_cc[VTIME] = 7;
    cfsetispeed(&before, B9600);
    cfsetospeed(&before, B9600);
    QCOMPARE(tcsetattr(peer.slaveFd(), TCSANOW, &before), 0);
    // Read back after setting, because the driver may not keep every requested bit; the comparison
    // after close needs what the device really held.
    QCOMPARE(tcgetattr(peer.slaveFd(), &before), 0);

    SerialPort port;
    QVERIFY(port.open(peer.slavePath()));
    termios running;
    QCOMPARE(tcgetattr(peer.slaveFd(), &running), 0);
    QVERIFY(!sameTermios(before, running));
    // While open the line is 8 data bits, no parity, one stop bit, raw input, no software flow
    // control, 115200 bit/s.
    QCOMPARE(running.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    QCOMPARE(running.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    QCOMPARE(running.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0));
    QCOMPARE(cfgetospeed(&running), speed_t(B115200));

    QVERIFY(port.close());
    QVERIFY(!port.isOpen());
    QVERIFY(port.portName().isEmpty());
    termios after;
    QCOMPARE(tcgetattr(peer.slaveFd(), &after), 0);
    // Closing puts back exactly the settings found at open.
    QVERIFY(sameTermios(before, after));
}

void TestSerialPort::transfers()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    SerialPort port(peer.slavePath());
    QVERIFY(port.isOpen());

    // All 256 byte values pass unchanged both ways (binary, no translation).
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QCOMPARE(port.write(reinterpret_cast<const quint8*>(all.constData()), int(all.size())), 256);
    // The peer gets up to 1000 ms to collect the 256 bytes.
    QCOMPARE(peer.receive(256, 1000), all);

    QVERIFY(peer.send(all));
    QByteArray got(256, '\0');
    QCOMPARE(port.read(reinterpret_cast<quint8*>(got.data()), 256), 256);
    QCOMPARE(got, all);

    // clearBuffers discards what arrived unread.
    QVERIFY(peer.send("\xC4\x01\x02"));
    // Gives the three bytes time to reach the port's input queue; cleared too early, they would
    // arrive afterwards and the read below would return them.
    QTest::qWait(20);
    QVERIFY(port.clearBuffers());
    quint8 b;
    // A short time-out keeps the read of an empty queue quick; it must return 0 (silence), not -1.
    QVERIFY(port.setReadTimeout(10));
    QCOMPARE(port.read(&b, 1), 0);
}

void TestSerialPort::readStopsAtSilence()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    SerialPort port(peer.slavePath());
    QVERIFY(port.setReadTimeout(30));
    QVERIFY(peer.send("ab"));
    quint8 buffer[8];
    // Fewer bytes than asked: the read returns what came when the time-out ends.
    QCOMPARE(port.read(buffer, 8), 2);
    QCOMPARE(buffer[0], quint8('a'));
    QCOMPARE(port.read(buffer, 1), 0);
    // A read time-out of 0 returns at once with what is there.
    QVERIFY(port.setReadTimeout(0));
    // With a time-out of 0 and nothing queued the read returns 0 at once; after the 10 ms wait "z"
    // is queued and a read of 4 returns just 1.
    QCOMPARE(port.read(buffer, 1), 0);
    QVERIFY(peer.send("z"));
    QTest::qWait(10);
    QCOMPARE(port.read(buffer, 4), 1);
}

void TestSerialPort::readAvailableTakesABurst_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QList<int>>("calls"); // bytes returned by successive calls, then 0

    QTest::newRow("one reply") << 12 << 24 << QList<int>{12};
    QTest::newRow("exactly asked") << 12 << 12 << QList<int>{12};
    // 30 bytes read 12 at a time come back as 12, 12, 6; every row then ends with one call
    // returning 0.
    QTest::newRow("bounded by count") << 30 << 12 << QList<int>{12, 12, 6};
    QTest::newRow("one byte") << 1 << 12 << QList<int>{1};
    QTest::newRow("nothing") << 0 << 12 << QList<int>{};
}

void TestSerialPort::readAvailableTakesABurst()
{
    QFETCH(int, sent);
    QFETCH(int, asked);
    QFETCH(QList<int>, calls);
    PtyPeer peer;
    QVERIFY(peer.isValid());
    SerialPort port(peer.slavePath());
    QVERIFY(port.setReadTimeout(30));
    QByteArray burst(sent, '\0');
    for (int i = 0; i < sent; ++i)
        burst[i] = char(0x80 + i);
    if (sent > 0) {
        QVERIFY(peer.send(burst));
        // the whole burst is in the terminal's input before the first call
        int queued = 0;
        // Polls the terminal's input count until the whole burst is queued; otherwise the first
        // call could see only part of it and the per-call counts would depend on timing.
        QTRY_VERIFY((::ioctl(peer.slaveFd(), FIONREAD, &queued) == 0 && queued == sent));
    }
    QByteArray got;
    for (int expected : calls) {
        quint8 buffer[64];
        std::memset(buffer, 0, sizeof buffer);
        QCOMPARE(port.readAvailable(buffer, asked), expected);
        got.append(reinterpret_cast<const char*>(buffer), expected);
    }
    quint8 rest[64];
    QCOMPARE(port.readAvailable(rest, asked), 0); // silence after the burst
    QCOMPARE(got, burst);
}

void TestSerialPort::clearBuffersDiscardsWhatWaits_data()
{
    QTest::addColumn<int>("waiting");
    QTest::newRow("nothing") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("more than a reply") << 300;
}

// Whatever waits unread is gone after clearBuffers, however little; with
// nothing waiting it succeeds too, and the next exchange is whole both ways.
void TestSerialPort::clearBuffersDiscardsWhatWaits()
{
    QFETCH(int, waiting);
    PtyPeer peer;
    QVERIFY(peer.isValid());
    SerialPort port(peer.slavePath());
    QVERIFY(port.setReadTimeout(30));
    if (waiting > 0) {
        QVERIFY(peer.send(QByteArray(waiting, '\x5A')));
        int queued = 0;
        QTRY_VERIFY((::ioctl(peer.slaveFd(), FIONREAD, &queued) == 0 && queued == waiting));
    }
    QVERIFY(port.clearBuffers());
    // Starts at -1 so a stale value cannot pass as an empty queue; the ioctl result itself is
    // checked as 0.
    int left = -1;
    QCOMPARE(::ioctl(peer.slaveFd(), FIONREAD, &left), 0);
    QCOMPARE(left, 0);

    // After clearing, a request and a reply still pass whole both ways.
    const QByteArray request("\xC4\x01\x02");
    QCOMPARE(port.write(reinterpret_cast<const quint8*>(request.constData()), 3), 3);
    QCOMPARE(peer.receive(3, 1000), request);
    QVERIFY(peer.send("xy"));
    quint8 reply[2] = {0, 0};
    QCOMPARE(port.read(reply, 2), 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(reply), 2), QByteArray("xy"));
}

void TestSerialPort::readAvailableDoesNotWaitForMore()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    SerialPort port(peer.slavePath());
    QVERIFY(port.setReadTimeout(3000));
    quint8 buffer[16];
    // What is there comes back at once, although more was asked for and the
    // time-out is long: bytes sent while the call could still wait are not
    // in its result (a byte-wise wait for 16 bytes would have taken them).
    QVERIFY(peer.send("abc"));
    // Lets "abc" arrive before the call; "de" is sent 600 ms later from another thread, well
    // within the 3000 ms time-out.
    QTest::qWait(20);
    std::thread later([&peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        peer.send("de");
    });
    // Must return 3 without waiting for the 16 bytes asked; join follows the call, so the thread
    // cannot delay it.
    const int first = port.readAvailable(buffer, 16);
    later.join();
    QCOMPARE(first, 3);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), 3), QByteArray("abc"));
    // The bytes sent later wait for the next call.
    QCOMPARE(port.readAvailable(buffer, 16), 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), 2), QByteArray("de"));
    // Count 0 transfers nothing; a closed port refuses.
    QCOMPARE(port.readAvailable(buffer, 0), 0);
    QVERIFY(port.close());
    QCOMPARE(port.readAvailable(buffer, 16), -1);
}

void TestSerialPort::peerHangUp()
{
    // The port outlives the peer declared in the inner block, so leaving the block hangs up the
    // line under an open port.
    SerialPort port;
    {
        PtyPeer peer;
        QVERIFY(peer.isValid());
        QVERIFY(port.open(peer.slavePath()));
        QVERIFY(port.setReadTimeout(200));
    }
    // The master is gone: a read fails (-1) rather than reporting silence (0).
    quint8 b;
    // After the hang-up both kinds of read fail with -1 instead of returning 0 at the 200 ms
    // time-out.
    QCOMPARE(port.read(&b, 1), -1);
    QCOMPARE(port.readAvailable(&b, 1), -1);
    QVERIFY(port.close());
}

void TestSerialPort::hangUpCountsAsGone()
{
    auto peer = std::make_unique<PtyPeer>();
    QVERIFY(peer->isValid());
    SerialPort port(peer->slavePath());
    QVERIFY(port.setReadTimeout(20));
    quint8 b = 0x55;
    // Silence and a successful write leave goneCount at 0.
    QCOMPARE(port.read(&b, 1), 0); // silence is no failure
    QCOMPARE(port.write(&b, 1), 1);
    QCOMPARE(port.goneCount(), 0);

    peer.reset(); // hang-up
    // Each failing operation after the hang-up adds one: read, write, read give 3, and close
    // resets the count to 0.
    QCOMPARE(port.read(&b, 1), -1);
    QCOMPARE(port.goneCount(), 1);
    QCOMPARE(port.write(&b, 1), -1);
    QCOMPARE(port.read(&b, 1), -1);
    QCOMPARE(port.goneCount(), 3);
    QVERIFY(port.close());
    QCOMPARE(port.goneCount(), 0);
}

void TestSerialPort::closedPortRefusesEverything()
{
    SerialPort port;
    QVERIFY(!port.isOpen());
    // Closing a port that never opened succeeds; the setters refuse, and the getters keep the
    // defaults 115200 and 100 ms.
    QVERIFY(port.close()); // never opened
    QVERIFY(!port.setRate(9600));
    QVERIFY(!port.setReadTimeout(50));
    QVERIFY(!port.setWriteTimeout(50));
    QCOMPARE(port.rate(), 115200);
    QCOMPARE(port.readTimeout(), 100);
    QCOMPARE(port.writeTimeout(), 100);
    quint8 b = 0;
    QCOMPARE(port.read(&b, 1), -1);
    QCOMPARE(port.write(&b, 1), -1);
    QVERIFY(!port.clearBuffers());
}

void TestSerialPort::setters()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    SerialPort port(peer.slavePath());
    QVERIFY(port.isOpen());
    QVERIFY(port.setRate(9600));
    QCOMPARE(port.rate(), 9600);
    termios t;
    QCOMPARE(tcgetattr(peer.slaveFd(), &t), 0);
    // The new rate reaches the device itself, as read through the peer's slave descriptor.
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
    // 12345 is no supported rate: refused, and the stored rate stays 9600; a negative read
    // time-out is refused too.
    QVERIFY(!port.setRate(12345)); // no such rate: refused, nothing changes
    QCOMPARE(port.rate(), 9600);
    QVERIFY(!port.setReadTimeout(-1));
    QVERIFY(port.setReadTimeout(50));
    QCOMPARE(port.readTimeout(), 50);
    QVERIFY(port.setWriteTimeout(70));
    QCOMPARE(port.writeTimeout(), 70);

    // The stored values are used when the port is opened again.
    QVERIFY(port.close());
    // Rate and read time-out survive close and are applied again at the next open of the same
    // device.
    QCOMPARE(port.rate(), 9600);
    QVERIFY(port.open(peer.slavePath()));
    QCOMPARE(port.rate(), 9600);
    QCOMPARE(port.readTimeout(), 50);
}

void TestSerialPort::noSharing()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    SerialPort first(peer.slavePath());
    QVERIFY(first.isOpen());
    SerialPort second;
    // A second port cannot open a device already held by another; once the first closes, it can.
    QVERIFY(!second.open(peer.slavePath()));
    QVERIFY(first.close());
    QVERIFY(second.open(peer.slavePath()));
}

void TestSerialPort::reopen()
{
    PtyPeer a;
    PtyPeer b;
    QVERIFY(a.isValid() && b.isValid());
    SerialPort port(a.slavePath());
    QVERIFY(port.isOpen());
    // Opening an open port moves it to the new device and releases the old one, as the second port
    // opening a shows.
    QVERIFY(port.open(b.slavePath())); // closes a first
    QCOMPARE(port.portName(), b.slavePath());
    SerialPort other(a.slavePath()); // a is free again
    QVERIFY(other.isOpen());
    // A failed open leaves the port closed with no name; the previously open device b is not kept.
    QVERIFY(!port.open(QStringLiteral("/nonexistent/tty")));
    QVERIFY(!port.isOpen());
    QVERIFY(port.portName().isEmpty());
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
