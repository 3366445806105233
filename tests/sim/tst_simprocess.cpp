// The built simulator as a peer on a pseudo-terminal: hand-made requests,
// faults switched through its control inputs, port reopening, clean exits.
#include "common/ptyline.h"
#include "common/simprocess.h"
#include "protocol/velk21packet.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

using namespace SimTest;

namespace
{

constexpr int kReplyTimeoutMs = 1000;
// Silence is judged over this window; the simulator answers in well under 1 ms.
constexpr int kSilenceWindowMs = 300;

// Spaces are stripped first, so hand-written bytes can be grouped one per pair; fromHex then turns
// each pair of hex digits into one byte, e.g. "88 01" gives the two bytes 0x88 and 0x01.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Builds one encoded request of Velk21::RequestSize bytes, aimed at the destination whose first
// address byte is address0. The default of 1 is the doser the simulator answers;
// ignoresOtherAddresses passes 2 to get silence.
QByteArray request(quint8 code, quint8 index, bool write = false, double value = 0, int digits = -1,
                   quint8 address0 = 1)
{
    VELK21DataPacket p;
    p.destination.zerobyte = Velk21::DestDevice;
    p.destination.address[0] = address0;
    // The write flag travels in the packet's zerobyte; a read leaves it 0.
    p.zerobyte = write ? Velk21::DataWrite : 0;
    p.ao = Velk21::StationAddress;
    p.code = code;
    p.index = index;
    if (write) {
        // A negative digits value picks the integer form. quint32(value) drops any fraction, so
        // integer writes pass whole numbers such as 42 or 16. Otherwise the value is stored as
        // fixed point with that many decimals, e.g. 12.5 with digits 1.
        if (digits < 0)
            Velk21::setIntegerValue(p, quint32(value));
        else
            Velk21::setFixedValue(p, value, digits);
    }
    // encodeRequest fills the whole fixed-size buffer, which is then copied into the returned
    // array.
    quint8 bytes[Velk21::RequestSize];
    Velk21::encodeRequest(p, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), Velk21::RequestSize);
}

// Returns decodeReply's result unchanged. The tests expect 12, the full reply length, for a reply
// that decodes, and Velk21::DecodeBadChecksum for a reply with a corrupted checksum.
int decode(const QByteArray& bytes, VELK21DataPacket& reply)
{
    return Velk21::decodeReply(reinterpret_cast<const quint8*>(bytes.constData()),
                               int(bytes.size()), reply);
}

using Line = PtyLine;

} // namespace

// Each test starts its own simulator through Sim and talks to it over a PtyLine opened on the path
// Sim reports. A Line is opened directly on a link path when --link is used, and on a master
// descriptor when --port is used.
class TestSimProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void help();
    void version();
    void answersHandMadeRead();
    void writeThenReadBack();
    void ignoresOtherAddresses();
    void faults_data();
    void faults();
    void powerLossThenCountersSurvive();
    void stationReopensPort();
    void modelRunsInRealTime();
    void linkAndCleanExitOnSignal_data();
    void linkAndCleanExitOnSignal();
    void endOfControlInputEnds();
    void backgroundRunKeepsRunning();
    void controlFifo();
    void servesExistingDevice();
    void refusesToReplaceAFile();

private:
    QString m_program;
};

// Every other test starts the program named here, so the whole case stops if LINE_STATION_SIM is
// unset or does not name an executable file.
void TestSimProcess::initTestCase()
{
    m_program = qEnvironmentVariable("LINE_STATION_SIM");
    QVERIFY2(!m_program.isEmpty(), "LINE_STATION_SIM is not set");
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
}

// Exit code 0 and each option and fault command must appear in standard output. An unknown option
// must end the program with exit code 2.
void TestSimProcess::help()
{
    QProcess p;
    p.start(m_program, {"--help"});
    QVERIFY(p.waitForFinished(kExitTimeoutMs));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* word : {"--link PATH", "--port DEVICE", "--wire-time", "--control FIFO",
                             "--stdin", "fault silence", "fault late", "fault noise",
                             "fault badcrc", "fault sender", "fault error N", "fault power"})
        QVERIFY2(text.contains(QLatin1String(word)), word);

    QProcess bad;
    bad.start(m_program, {"--frobnicate"});
    QVERIFY(bad.waitForFinished(kExitTimeoutMs));
    QCOMPARE(bad.exitCode(), 2);
}

void TestSimProcess::version()
{
    // One line with the version, and nothing started: no pseudo-terminal path.
    QProcess p;
    p.start(m_program, {"--version"});
    QVERIFY(p.waitForFinished(kExitTimeoutMs));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The pattern is anchored at both ends and allows a single newline. Any further output, such
    // as a pseudo-terminal path, fails the match.
    QVERIFY2(QRegularExpression(QStringLiteral("^b358-sim \\d+\\.\\d+(\\.\\d+)*\n$"))
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
}

// The request bytes are written by hand rather than built with request(), so the exchange checks
// the wire format independently of Velk21::encodeRequest.
void TestSimProcess::answersHandMadeRead()
{
    Sim sim;
    QVERIFY(sim.start({"--stdin"}));
    QVERIFY2(sim.path.startsWith("/dev/pts/"), qPrintable(sim.path));
    Line line(sim.path);
    QVERIFY(line.isOpen());
    // Read of code 0, index 0 from the station to 1.0.0.0, written out by hand.
    const QByteArray reply =
        line.transact(hex("88 01 00 00 00 65 C0 1F 00 00 00 00 00 00 00 00 00 3A"));
    // toHex(' ') gives lowercase, space-separated pairs, which is why the expected text is written
    // that way.
    QCOMPARE(reply.toHex(' '), QByteArray("c4 01 00 00 00 10 00 00 00 01 00 2c"));
}

void TestSimProcess::writeThenReadBack()
{
    Sim sim;
    QVERIFY(sim.start({"--stdin", "--wire-time"}));
    Line line(sim.path);
    // The worked example: write 12.5 with one decimal to code 4 is not a
    // controller command; write the dose weight (32) the same way instead.
    VELK21DataPacket reply;
    // The reply to the write already carries the stored value. The read that follows must return
    // the same 12.5, and the control input's get must agree with it.
    QCOMPARE(decode(line.transact(request(32, 0, true, 12.5, 1)), reply), 12);
    QCOMPARE(Velk21::fixedValue(reply), 12.5);
    QCOMPARE(decode(line.transact(request(32, 0)), reply), 12);
    QCOMPARE(int(reply.code), 32);
    QCOMPARE(Velk21::fixedValue(reply), 12.5);
    QCOMPARE(int(reply.data[3]), 1);
    QCOMPARE(sim.command("get 32 0"), QString("ok get 32 0 12.5"));
}

void TestSimProcess::ignoresOtherAddresses()
{
    Sim sim;
    QVERIFY(sim.start({"--stdin"}));
    Line line(sim.path);
    // Asking for 12 bytes within the silence window must return nothing for address 2. The request
    // to address 1 right after shows the simulator still answers.
    QVERIFY(line.transact(request(0, 0, false, 0, -1, 2), 12, kSilenceWindowMs).isEmpty());
    QCOMPARE(line.transact(request(0, 0)).size(), 12);
}

// Each row pairs a control command with the reply it causes. For example, "fault noise 5" gives 17
// bytes: 5 extra bytes come ahead of the 12-byte reply, which is why faults decodes only the last
// 12.
void TestSimProcess::faults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("expectedBytes"); // 0 = silence
    QTest::addColumn<int>("decodeResult");  // of the last 12 bytes
    QTest::addColumn<int>("ao");
    QTest::addColumn<int>("errorNumber"); // -1: no error bit

    QTest::newRow("silence") << "fault silence" << 0 << 0 << 0 << -1;
    QTest::newRow("noise") << "fault noise 5" << 17 << 12 << 1 << -1;
    // The reply does not decode in this row, so the ao and error columns are never checked.
    QTest::newRow("bad checksum") << "fault badcrc" << 12 << int(Velk21::DecodeBadChecksum) << 0
                                  << -1;
    QTest::newRow("wrong sender") << "fault sender 2" << 12 << 12 << 2 << -1;
    QTest::newRow("error number") << "fault error 3" << 12 << 12 << 1 << 3;
    QTest::newRow("power loss") << "fault power" << 0 << 0 << 0 << -1;
}

void TestSimProcess::faults()
{
    QFETCH(QString, command);
    QFETCH(int, expectedBytes);
    QFETCH(int, decodeResult);
    QFETCH(int, ao);
    QFETCH(int, errorNumber);

    Sim sim;
    QVERIFY(sim.start({"--stdin"}));
    Line line(sim.path);
    QVERIFY(sim.command(command).startsWith("ok fault"));
    // Rows that expect silence wait only for the shorter window. At least one byte is always asked
    // for, so a silence row still has something to wait for during that window.
    const int window = expectedBytes == 0 ? kSilenceWindowMs : kReplyTimeoutMs;
    const QByteArray out = line.transact(request(0, 0), std::max(expectedBytes, 1), window);
    QCOMPARE(int(out.size()), expectedBytes);
    if (expectedBytes > 0) {
        VELK21DataPacket reply;
        QCOMPARE(decode(out.right(12), reply), decodeResult);
        if (decodeResult == 12) {
            QCOMPARE(int(reply.ao), ao);
            // The 0x80 status bit is checked both ways: it must be set in the error-number row and
            // clear in every other row that decodes.
            QCOMPARE(bool(reply.status & 0x80), errorNumber >= 0);
            if (errorNumber >= 0)
                QCOMPARE(int(reply.ntxt), errorNumber);
        }
    }
    // Back to normal answers.
    QCOMPARE(sim.command("fault none"), QString("ok fault none"));
    // After "fault none" the same line must again get a normal reply from sender 1, which shows
    // each fault is switched off again.
    VELK21DataPacket reply;
    QCOMPARE(decode(line.transact(request(0, 0)), reply), 12);
    QCOMPARE(reply.ao, quint8(1));
}

// The values written before the power fault, 42 at code 0 index 2 and 4.5 at code 32, must read
// back afterwards. The 9.5 written during the loss gets no reply and must not replace 4.5.
void TestSimProcess::powerLossThenCountersSurvive()
{
    Sim sim;
    QVERIFY(sim.start({"--stdin"}));
    Line line(sim.path);
    VELK21DataPacket reply;
    QCOMPARE(decode(line.transact(request(0, 2, true, 42)), reply), 12);
    QCOMPARE(Velk21::integerValue(reply), 42u);
    QCOMPARE(decode(line.transact(request(32, 0, true, 4.5, 1)), reply), 12);
    QCOMPARE(sim.command("fault power"), QString("ok fault power"));
    // A write during the power loss is lost.
    QVERIFY(line.transact(request(32, 0, true, 9.5, 1), 12, kSilenceWindowMs).isEmpty());
    QCOMPARE(sim.command("fault none"), QString("ok fault none"));
    QCOMPARE(decode(line.transact(request(0, 2)), reply), 12);
    QCOMPARE(Velk21::integerValue(reply), 42u);
    QCOMPARE(decode(line.transact(request(32, 0)), reply), 12);
    QCOMPARE(Velk21::fixedValue(reply), 4.5);
}

// Each Line is closed at the end of its loop turn. After three opens and closes, and a pause with
// no Line open, the process must still be running and answer a new opener.
void TestSimProcess::stationReopensPort()
{
    Sim sim;
    QVERIFY(sim.start({"--stdin"}));
    for (int i = 0; i < 3; ++i) {
        Line line(sim.path);
        QVERIFY(line.isOpen());
        QCOMPARE(line.transact(request(0, 0)).size(), 12);
    }
    // With nobody on the line the simulator carries on.
    QThread::msleep(100);
    QCOMPARE(sim.process.state(), QProcess::Running);
    Line line(sim.path);
    QCOMPARE(line.transact(request(0, 0)).size(), 12);
}

// The writes set up a cycle: 1.0 with one decimal to code 32, 16 to code 63, 0.1 with two decimals
// to code 80. A write to code 40 then starts it, and its reply must already show status bit 0x02.
void TestSimProcess::modelRunsInRealTime()
{
    Sim sim;
    QVERIFY(sim.start({"--stdin", "--wire-time"}));
    Line line(sim.path);
    VELK21DataPacket reply;
    // A quick cycle: 1 kg at tempo 16 (5 kg/s), 0.1 s upload.
    QCOMPARE(decode(line.transact(request(32, 0, true, 1.0, 1)), reply), 12);
    QCOMPARE(decode(line.transact(request(63, 0, true, 16)), reply), 12);
    QCOMPARE(decode(line.transact(request(80, 0, true, 0.1, 2)), reply), 12);
    QCOMPARE(decode(line.transact(request(40, 0, true, 0)), reply), 12);
    QVERIFY(reply.status & 0x02);
    // Poll the weight as the station does until the cycle is over.
    QSet<int> phases;
    double heaviest = 0;
    // The deadline is 20000 ms on nowMs's clock. If bit 0x02 never clears, the loop ends and the
    // check right after it fails instead of hanging.
    const qint64 end = nowMs() + 20000;
    while (nowMs() < end) {
        QCOMPARE(decode(line.transact(request(0, 0)), reply), 12);
        QVERIFY(!(reply.status & 0x80));
        // The ntxt of every poll is collected; the cycle must pass through both 4 and 8. On
        // failure the message gives how many distinct values were seen.
        phases.insert(reply.ntxt);
        heaviest = std::max(heaviest, Velk21::fixedValue(reply));
        if (!(reply.status & 0x02))
            break;
        QThread::msleep(20);
    }
    QVERIFY(!(reply.status & 0x02));
    QVERIFY(reply.status & 0x01); // the hand task is done
    QVERIFY(reply.status & 0x10); // the hopper is empty again
    QVERIFY2(phases.contains(4) && phases.contains(8), qPrintable(QString::number(phases.size())));
    // Polling every 20 ms samples the weight, so the peak is accepted from 0.9 upward rather than
    // exactly at the 1.0 set.
    QVERIFY(heaviest >= 0.9);
    // Index 5 must count one finished cycle. Index 6 counts weight in tenths, so the 1 kg cycle
    // adds at least 10.
    QCOMPARE(decode(line.transact(request(0, 5)), reply), 12);
    QCOMPARE(Velk21::integerValue(reply), 1u);
    QCOMPARE(decode(line.transact(request(0, 6)), reply), 12);
    QVERIFY(Velk21::integerValue(reply) >= 10u); // one decimal: 1 kg counts 10
}

void TestSimProcess::linkAndCleanExitOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// --link makes a symlink to the pseudo-terminal. The inner block closes the line before the signal
// is sent. Both SIGTERM and SIGINT must end the process normally with code 0 and remove the link.
void TestSimProcess::linkAndCleanExitOnSignal()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("com1");
    Sim sim;
    QVERIFY(sim.start({"--link", link, "--wire-time"}));
    const QFileInfo info(link);
    QVERIFY(info.isSymLink());
    QCOMPARE(info.symLinkTarget(), sim.path);
    {
        Line line(link);
        QCOMPARE(line.transact(request(0, 0)).size(), 12);
    }
    ::kill(pid_t(sim.process.processId()), signal);
    QVERIFY(sim.process.waitForFinished(kExitTimeoutMs));
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    // QFileInfo::exists follows the link, so isSymLink is checked as well to catch a link left
    // dangling.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

// With --stdin, closing the write channel gives the simulator end of input on standard input,
// which must end it with exit code 0.
void TestSimProcess::endOfControlInputEnds()
{
    Sim sim;
    QVERIFY(sim.start({"--stdin"}));
    sim.process.closeWriteChannel();
    QVERIFY(sim.process.waitForFinished(kExitTimeoutMs));
    QCOMPARE(sim.process.exitCode(), 0);
}

void TestSimProcess::backgroundRunKeepsRunning()
{
    // As the run script starts it: standard input not a terminal, then closed.
    QTemporaryDir dir;
    const QString link = dir.filePath("com1");
    Sim sim;
    QVERIFY(sim.start({"--link", link, "--wire-time"}));
    sim.process.closeWriteChannel();
    // Without --stdin, a closed standard input must not end the run. waitForFinished timing out
    // here means the process is still running, and the line through the link must still answer.
    QVERIFY(!sim.process.waitForFinished(kSilenceWindowMs));
    Line line(link);
    QCOMPARE(line.transact(request(0, 0)).size(), 12);
}

// --control creates the FIFO and --no-stdin leaves standard input unused, so commands arrive only
// through the FIFO. Answers still come back through sim.readLine.
void TestSimProcess::controlFifo()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("control");
    Sim sim;
    QVERIFY(sim.start({"--control", fifo, "--no-stdin"}));
    QVERIFY(QFileInfo::exists(fifo));
    Line line(sim.path);
    auto send = [&](const QByteArray& text) {
        // A non-blocking open for writing on a FIFO fails when no reader has it open, so this
        // check also shows the simulator holds the FIFO open. Each command comes from a new writer
        // that closes at once.
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    };
    send("fault silence\n");
    QCOMPARE(sim.readLine(), QString("ok fault silence"));
    QVERIFY(line.transact(request(0, 0), 12, kSilenceWindowMs).isEmpty());
    // A writer that closes does not end the control input.
    send("fault late 700\n");
    QCOMPARE(sim.readLine(), QString("ok fault late 700"));
    // The late reply misses a 50 ms read time-out but arrives afterwards.
    line.write(request(0, 0));
    // With "late 700", a 50 ms read gets fewer than 12 bytes. The next read, within
    // kReplyTimeoutMs, must then receive the whole late reply.
    QVERIFY(line.read(12, 50).size() < 12);
    QCOMPARE(line.read(12, kReplyTimeoutMs).size(), 12);
    send("fault none\n");
    QCOMPARE(sim.readLine(), QString("ok fault none"));
    QCOMPARE(line.transact(request(0, 0)).size(), 12);
    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(kExitTimeoutMs));
    // Terminating the simulator must also remove the FIFO it created.
    QVERIFY(!QFileInfo::exists(fifo));
}

void TestSimProcess::servesExistingDevice()
{
    // A pseudo-terminal made here plays the serial device.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QCOMPARE(grantpt(master), 0);
    QCOMPARE(unlockpt(master), 0);
    // The test owns the master side; the slave path is what --port hands to the simulator, and Sim
    // must report that same path.
    const QString device = QString::fromLocal8Bit(ptsname(master));
    // Keep a slave open so that the master stays usable around the simulator.
    const int keep = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(keep >= 0);
    // The master is made non-blocking before Line takes it over. The extra slave descriptor is
    // closed only after the Sim scope has ended.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    Line line(master);
    {
        Sim sim;
        QVERIFY(sim.start({"--port", device, "--stdin"}));
        QCOMPARE(sim.path, device);
        QByteArray reply = line.transact(request(0, 0));
        QCOMPARE(reply.size(), 12);
        VELK21DataPacket packet;
        QCOMPARE(decode(reply, packet), 12);
        QCOMPARE(packet.ao, quint8(1));
    }
    ::close(keep);
}

// A --link path that is already a regular file must make the simulator exit with code 1 and leave
// the file's contents untouched.
void TestSimProcess::refusesToReplaceAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QProcess p;
    p.start(m_program, {"--link", path});
    QVERIFY(p.waitForFinished(kExitTimeoutMs));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_simprocess.moc"
