// The built simulator playing several controllers on one pseudo-terminal:
// each address answered by its own controller only, faults aimed with
// "@A.B.C.D" at one controller, commands without "@" reaching all of them,
// and the refused address lists.
//
// A controller that must stay silent is checked without waiting for a time:
// a request to another controller follows at once, and its reply must be the
// next bytes on the line (the simulator handles the line in order), while the
// silent controller's figures show it heard the request.
#include "common/ptyline.h"
#include "common/simprocess.h"
#include "protocol/velk21packet.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace SimTest;

namespace
{

// Pause between two status questions while waiting for the simulator.
constexpr int kStatusPollMs = 5;

QByteArray request(quint8 address0, quint8 code, quint8 index, bool write = false, double value = 0,
                   int digits = 1)
{
    VELK21DataPacket p;
    p.destination.zerobyte = Velk21::DestDevice;
    p.destination.address[0] = address0;
    p.zerobyte = write ? Velk21::DataWrite : 0;
    p.ao = Velk21::StationAddress;
    p.code = code;
    p.index = index;
    if (write)
        Velk21::setFixedValue(p, value, digits);
    quint8 bytes[Velk21::RequestSize];
    Velk21::encodeRequest(p, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), Velk21::RequestSize);
}

int decode(const QByteArray& bytes, VELK21DataPacket& reply)
{
    return Velk21::decodeReply(reinterpret_cast<const quint8*>(bytes.constData()),
                               int(bytes.size()), reply);
}

QStringList threeAddresses()
{
    return {"--address", "1.0.0.0", "--address", "2.0.0.0", "--address", "3.0.0.0"};
}

// "@A.B.C.D status k=v ..." lines by address: the figures of each controller.
QHash<QString, QHash<QString, QString>> statusByAddress(const QStringList& lines)
{
    static const QRegularExpression line(
        QStringLiteral("^@(\\d+\\.\\d+\\.\\d+\\.\\d+) status (.*)$"));
    QHash<QString, QHash<QString, QString>> out;
    for (const QString& text : lines) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        QHash<QString, QString>& fields = out[m.captured(1)];
        for (const QString& pair : m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            fields.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    return out;
}

// Asks for the status until the controller at `address` counts `reads`
// weight reads (bounded by kControlCommandTimeoutMs, never judged as a time).
bool waitForWeightReads(Sim& sim, const QString& address, const QString& reads)
{
    const qint64 end = nowMs() + kControlCommandTimeoutMs;
    while (nowMs() < end) {
        if (statusByAddress(sim.commandLines("status", 3))[address].value("weight_reads") == reads)
            return true;
        QThread::msleep(kStatusPollMs);
    }
    return false;
}

} // namespace

class TestSimLineProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachAddressAnsweredByItsController();
    void faultOnOneLeavesTheOthers_data();
    void faultOnOneLeavesTheOthers();
    void commandWithoutTargetReachesAll();
    void unknownTargetAppliesNothing();
    void targetThroughControlFifo();
    void loneControllerAtAnotherAddress();
    void refusedAddressLists_data();
    void refusedAddressLists();
};

void TestSimLineProcess::initTestCase()
{
    const QString program = qEnvironmentVariable("LINE_STATION_SIM");
    QVERIFY2(!program.isEmpty(), "LINE_STATION_SIM is not set");
}

void TestSimLineProcess::eachAddressAnsweredByItsController()
{
    Sim sim;
    QVERIFY(sim.start(QStringList{"--stdin"} + threeAddresses()));
    PtyLine line(sim.path);
    QVERIFY(line.isOpen());
    VELK21DataPacket reply;
    // The dose weight (32) written to 2.0.0.0 only.
    QCOMPARE(decode(line.transact(request(2, 32, 0, true, 20.5)), reply), 12);
    QCOMPARE(int(reply.ao), 2);
    for (quint8 a = 1; a <= 3; ++a) {
        QCOMPARE(decode(line.transact(request(a, 32, 0)), reply), 12);
        QCOMPARE(int(reply.ao), int(a));
        QCOMPARE(Velk21::fixedValue(reply), a == 2 ? 20.5 : 10.0);
        QCOMPARE(decode(line.transact(request(a, 0, 0)), reply), 12);
        QCOMPARE(int(reply.ao), int(a));
    }
    // Nobody at 4.0.0.0; the next reply is 1.0.0.0's own.
    line.write(request(4, 0, 0));
    QCOMPARE(decode(line.transact(request(1, 0, 0)), reply), 12);
    QCOMPARE(int(reply.ao), 1);

    const auto status = statusByAddress(sim.commandLines("status", 3));
    QCOMPARE(status.size(), 3);
    // Everyone heard all nine requests; each answered its own.
    const QHash<QString, QString> answered{{"1.0.0.0", "3"}, {"2.0.0.0", "3"}, {"3.0.0.0", "2"}};
    const QHash<QString, QString> weightReads{{"1.0.0.0", "2"}, {"2.0.0.0", "1"}, {"3.0.0.0", "1"}};
    for (const QString& a :
         {QStringLiteral("1.0.0.0"), QStringLiteral("2.0.0.0"), QStringLiteral("3.0.0.0")}) {
        QCOMPARE(status[a].value("requests"), QString("9"));
        QCOMPARE(status[a].value("answered"), answered[a]);
        QCOMPARE(status[a].value("weight_reads"), weightReads[a]);
    }
}

void TestSimLineProcess::faultOnOneLeavesTheOthers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answers");        // the faulty controller answers at all
    QTest::addColumn<int>("decodeResult");    // of its reply
    QTest::addColumn<int>("ao");              // sender of its reply
    QTest::addColumn<int>("errorNumber");     // -1: no error bit
    QTest::addColumn<QString>("weightReads"); // its count after the request

    QTest::newRow("silence") << "silence" << false << 0 << 0 << -1 << "1";
    QTest::newRow("power loss") << "power" << false << 0 << 0 << -1 << "0";
    QTest::newRow("error number") << "error 3" << true << 12 << 2 << 3 << "1";
    QTest::newRow("bad checksum") << "badcrc" << true << int(Velk21::DecodeBadChecksum) << 0 << -1
                                  << "1";
    QTest::newRow("wrong sender") << "sender 9" << true << 12 << 9 << -1 << "1";
}

void TestSimLineProcess::faultOnOneLeavesTheOthers()
{
    QFETCH(QString, fault);
    QFETCH(bool, answers);
    QFETCH(int, decodeResult);
    QFETCH(int, ao);
    QFETCH(int, errorNumber);
    QFETCH(QString, weightReads);

    Sim sim;
    QVERIFY(sim.start(QStringList{"--stdin"} + threeAddresses()));
    PtyLine line(sim.path);
    QVERIFY(line.isOpen());
    const QString answer = sim.command("@2.0.0.0 fault " + fault);
    QVERIFY2(answer.startsWith("ok fault " + fault.section(' ', 0, 0)), qPrintable(answer));

    VELK21DataPacket reply;
    for (quint8 a = 1; a <= 3; ++a) {
        if (a == 2 && !answers) {
            line.write(request(a, 0, 0));
            continue; // the reply of 3.0.0.0 must be the next bytes
        }
        const QByteArray bytes = line.transact(request(a, 0, 0));
        QCOMPARE(int(bytes.size()), 12);
        if (a == 2) {
            QCOMPARE(decode(bytes, reply), decodeResult);
            if (decodeResult != 12)
                continue;
            QCOMPARE(int(reply.ao), ao);
            QCOMPARE(bool(reply.status & 0x80), errorNumber >= 0);
            if (errorNumber >= 0)
                QCOMPARE(int(reply.ntxt), errorNumber);
        } else {
            QCOMPARE(decode(bytes, reply), 12);
            QCOMPARE(int(reply.ao), int(a));
            QVERIFY(!(reply.status & 0x80));
        }
    }
    const auto status = statusByAddress(sim.commandLines("status", 3));
    QCOMPARE(status["2.0.0.0"].value("weight_reads"), weightReads);
    QCOMPARE(status["2.0.0.0"].value("answered"), QString(answers ? "1" : "0"));
    QCOMPARE(status["1.0.0.0"].value("fault"), QString("none"));
    QCOMPARE(status["3.0.0.0"].value("fault"), QString("none"));

    // "fault none" without a target reaches the faulty one too.
    QCOMPARE(sim.commandLines("fault none", 3),
             (QStringList{"@1.0.0.0 ok fault none", "@2.0.0.0 ok fault none",
                          "@3.0.0.0 ok fault none"}));
    QCOMPARE(decode(line.transact(request(2, 0, 0)), reply), 12);
    QCOMPARE(int(reply.ao), 2);
}

void TestSimLineProcess::commandWithoutTargetReachesAll()
{
    Sim sim;
    QVERIFY(sim.start(QStringList{"--stdin"} + threeAddresses()));
    PtyLine line(sim.path);
    QVERIFY(line.isOpen());
    QCOMPARE(sim.commandLines("load 120", 3),
             (QStringList{"@1.0.0.0 ok load 120", "@2.0.0.0 ok load 120", "@3.0.0.0 ok load 120"}));
    QCOMPARE(sim.command("@3.0.0.0 load 0"), QString("ok load 0"));
    VELK21DataPacket reply;
    for (quint8 a = 1; a <= 3; ++a) {
        QCOMPARE(decode(line.transact(request(a, 0, 0)), reply), 12);
        QCOMPARE(int(reply.ao), int(a));
        QCOMPARE(Velk21::fixedValue(reply), a == 3 ? 0.0 : 120.0);
    }

    // Silence for all: none of the three answers, each hears its request.
    QCOMPARE(sim.commandLines("fault silence", 3),
             (QStringList{"@1.0.0.0 ok fault silence", "@2.0.0.0 ok fault silence",
                          "@3.0.0.0 ok fault silence"}));
    for (quint8 a = 1; a <= 3; ++a)
        line.write(request(a, 0, 0));
    // The line and the commands are separate inputs: wait until the simulator
    // has taken the three requests before the next command.
    QVERIFY(waitForWeightReads(sim, "3.0.0.0", "2"));
    // Once 1.0.0.0 answers again, its reply is the next bytes on the line.
    QCOMPARE(sim.command("@1.0.0.0 fault none"), QString("ok fault none"));
    QCOMPARE(decode(line.transact(request(1, 0, 0)), reply), 12);
    QCOMPARE(int(reply.ao), 1);
    const auto status = statusByAddress(sim.commandLines("status", 3));
    QCOMPARE(status.size(), 3);
    QCOMPARE(status["1.0.0.0"].value("weight_reads"), QString("3"));
    QCOMPARE(status["1.0.0.0"].value("answered"), QString("2"));
    for (const char* a : {"2.0.0.0", "3.0.0.0"}) {
        QCOMPARE(status[a].value("weight_reads"), QString("2"));
        QCOMPARE(status[a].value("answered"), QString("1"));
        QCOMPARE(status[a].value("fault"), QString("silence"));
    }
}

void TestSimLineProcess::unknownTargetAppliesNothing()
{
    Sim sim;
    QVERIFY(sim.start(QStringList{"--stdin"} + threeAddresses()));
    PtyLine line(sim.path);
    QVERIFY(line.isOpen());
    QCOMPARE(sim.command("@4.0.0.0 fault silence"),
             QString("error: no simulated controller at 4.0.0.0"));
    QCOMPARE(sim.command("@2.0.0 fault silence"),
             QString("error: '@2.0.0' is not a controller address (@A.B.C.D, levels 0..31)"));
    VELK21DataPacket reply;
    for (quint8 a = 1; a <= 3; ++a) {
        QCOMPARE(decode(line.transact(request(a, 0, 0)), reply), 12);
        QCOMPARE(int(reply.ao), int(a));
    }
    // Still running: the line commands are refused with a target, not obeyed.
    QCOMPARE(sim.command("@1.0.0.0 quit"),
             QString("error: 'quit' concerns the whole line; give it without @"));
    QCOMPARE(sim.process.state(), QProcess::Running);
    QCOMPARE(sim.command("quit"), QString("ok quit"));
    QVERIFY(sim.process.waitForFinished(kExitTimeoutMs));
    QCOMPARE(sim.process.exitCode(), 0);
}

void TestSimLineProcess::targetThroughControlFifo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Sim sim;
    QVERIFY(sim.startWithControl(dir.path(), threeAddresses()));
    PtyLine line(sim.path);
    QVERIFY(line.isOpen());
    QCOMPARE(sim.controlCommand("@3.0.0.0 fault silence"), QString("ok fault silence"));
    // 3.0.0.0 hears and keeps quiet: the reply to 1.0.0.0 is the next bytes.
    line.write(request(3, 0, 0));
    VELK21DataPacket reply;
    QCOMPARE(decode(line.transact(request(1, 0, 0)), reply), 12);
    QCOMPARE(int(reply.ao), 1);
    QCOMPARE(decode(line.transact(request(2, 0, 0)), reply), 12);
    QCOMPARE(int(reply.ao), 2);
    // Several answer lines come through the FIFO's answers too.
    QCOMPARE(sim.controlCommand("status").left(24), QString("@1.0.0.0 status phase=0 "));
    QStringList rest{sim.readLine(kControlCommandTimeoutMs),
                     sim.readLine(kControlCommandTimeoutMs)};
    const auto status = statusByAddress(rest);
    QCOMPARE(status["2.0.0.0"].value("fault"), QString("none"));
    QCOMPARE(status["3.0.0.0"].value("fault"), QString("silence"));
    QCOMPARE(status["3.0.0.0"].value("weight_reads"), QString("1"));
    QCOMPARE(status["3.0.0.0"].value("answered"), QString("0"));
}

void TestSimLineProcess::loneControllerAtAnotherAddress()
{
    // One --address: the answers of a lone controller, at that address.
    Sim sim;
    QVERIFY(sim.start({"--stdin", "--address", "5.0.0.0"}));
    PtyLine line(sim.path);
    QVERIFY(line.isOpen());
    QCOMPARE(sim.command("fault badcrc"), QString("ok fault badcrc"));
    QCOMPARE(sim.command("@5.0.0.0 fault none"), QString("ok fault none"));
    line.write(request(1, 0, 0));
    VELK21DataPacket reply;
    QCOMPARE(decode(line.transact(request(5, 0, 0)), reply), 12);
    QCOMPARE(int(reply.ao), 5);
    const QString status = sim.command("status");
    QVERIFY2(status.startsWith("status phase=") &&
                 status.endsWith(" requests=2 answered=1 weight_reads=1"),
             qPrintable(status));
}

void TestSimLineProcess::refusedAddressLists_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("twice") << QStringList{"--address", "2.0.0.0",   "--address",
                                          "1.0.0.0",   "--address", "2.0.0.0"}
                           << "--address 2.0.0.0 is given twice";
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << "--address" << QString("%1.0.0.0").arg(i);
    QTest::newRow("nine") << nine << "at most 8 controllers on one line";
    QTest::newRow("bad level") << QStringList{"--address", "1.0.0.0", "--address", "1.0.0.32"}
                               << "--address needs A.B.C.D with levels 0..31";
}

void TestSimLineProcess::refusedAddressLists()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess p;
    p.start(qEnvironmentVariable("LINE_STATION_SIM"), arguments);
    QVERIFY(p.waitForFinished(kExitTimeoutMs));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    // Refused before anything starts: no line path printed.
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestSimLineProcess)
#include "tst_simlineprocess.moc"
