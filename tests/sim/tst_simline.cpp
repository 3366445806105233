// Several simulated controllers on one line: the "@A.B.C.D" target of a
// control command, which controllers a command reaches, and which controller
// answers a request heard on the line.
#include "protocol/velk21packet.h"
#include "sim/simline.h"

#include <QTest>

using namespace B358Sim;

namespace
{

// Like the single-controller builder, but the first address level comes first; writes are always
// fixed point, with 1 decimal by default.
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

// The sender address of a reply packet, -1 when it does not decode.
int replySender(const QByteArray& bytes)
{
    // Anything other than a whole ReplySize decode gives -1, so a damaged reply is never read as
    // sender 0.
    VELK21DataPacket reply;
    if (Velk21::decodeReply(reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size()),
                            reply) != Velk21::ReplySize)
        return -1;
    return reply.ao;
}

// Controller i sits at (i+1).0.0.0; the tests rely on this index-to-address mapping.
QList<SimAddress> addresses(int count)
{
    QList<SimAddress> out;
    for (int i = 1; i <= count; ++i)
        out.append(SimAddress{quint8(i), 0, 0, 0});
    return out;
}

// Per controller, separated by spaces: its fault mode and its dose weight (32, 0).
QString faults(SimLine& line)
{
    QStringList out;
    // Each responder's fault mode name, in line order.
    for (int i = 0; i < line.size(); ++i)
        out << faultModeName(line.responder(i).fault().mode);
    return out.join(QLatin1Char(' '));
}

QString doses(SimLine& line)
{
    QStringList out;
    // One decimal each, so the default dose weight prints as "10.0".
    for (int i = 0; i < line.size(); ++i)
        out << QString::number(line.model(i).setting(32), 'f', 1);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestSimLine : public QObject
{
    Q_OBJECT
private slots:
    void address_data();
    void address();
    void target_data();
    void target();
    void execute_data();
    void execute();
    void statusOfSeveral();
    void eachRequestAnsweredByItsController();
    void silencedControllerLeavesTheOthersAnswering();
};

void TestSimLine::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused

    QTest::newRow("plain") << "2.0.0.0"
                           << "2.0.0.0";
    QTest::newRow("highest levels") << "31.31.31.31"
                                    << "31.31.31.31";
    QTest::newRow("zeros") << "0.0.0.0"
                           << "0.0.0.0";
    // Leading zeros are allowed within the two digits and are dropped in the printed form.
    QTest::newRow("leading zero") << "02.0.0.07"
                                  << "2.0.0.7";
    QTest::newRow("level 32") << "32.0.0.0"
                              << "";
    // Three digits are refused even when the value is small.
    QTest::newRow("three digits") << "001.0.0.0"
                                  << "";
    QTest::newRow("three levels") << "2.0.0"
                                  << "";
    QTest::newRow("five levels") << "2.0.0.0.0"
                                 << "";
    QTest::newRow("empty level") << "2..0.0"
                                 << "";
    QTest::newRow("sign") << "+2.0.0.0"
                          << "";
    QTest::newRow("minus") << "2.0.0.-1"
                           << "";
    QTest::newRow("space") << " 2.0.0.0"
                           << "";
    QTest::newRow("letters") << "a.b.c.d"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSimLine::address()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    SimAddress address{9, 9, 9, 9};
    QCOMPARE(parseSimAddress(text, &address), !parsed.isEmpty());
    if (parsed.isEmpty())
        QCOMPARE(address, (SimAddress{9, 9, 9, 9})); // untouched
    else
        QCOMPARE(simAddressText(address), parsed);
}

// splitTarget separates an optional leading @address from the command and trims both. Errors quote
// the whole first word.
void TestSimLine::target_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("target"); // empty: none
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");

    QTest::newRow("no target") << "status" << true << ""
                               << "status"
                               << "";
    QTest::newRow("no target, spaces") << "  fault silence  " << true << ""
                                       << "fault silence"
                                       << "";
    QTest::newRow("target") << "@2.0.0.0 fault silence" << true << "2.0.0.0"
                            << "fault silence"
                            << "";
    QTest::newRow("target, spaces") << "  @3.0.0.0    load 120 " << true << "3.0.0.0"
                                    << "load 120"
                                    << "";
    QTest::newRow("highest target") << "@31.31.31.31 status" << true << "31.31.31.31"
                                    << "status"
                                    << "";
    QTest::newRow("lone @") << "@" << false << ""
                            << ""
                            << "error: '@' is not a controller address (@A.B.C.D, levels 0..31)";
    QTest::newRow("space after @")
        << "@ 2.0.0.0 status" << false << ""
        << ""
        << "error: '@' is not a controller address (@A.B.C.D, levels 0..31)";
    QTest::newRow("short address")
        << "@2.0.0 status" << false << ""
        << ""
        << "error: '@2.0.0' is not a controller address (@A.B.C.D, levels 0..31)";
    QTest::newRow("level out of range")
        << "@2.0.0.32 fault silence" << false << ""
        << ""
        << "error: '@2.0.0.32' is not a controller address (@A.B.C.D, levels 0..31)";
    // With no space after it, the whole first word is taken as the address and refused.
    QTest::newRow("no space before command")
        << "@2.0.0.0status" << false << ""
        << ""
        << "error: '@2.0.0.0status' is not a controller address (@A.B.C.D, levels 0..31)";
    QTest::newRow("two targets")
        << "@1.0.0.0@2.0.0.0 status" << false << ""
        << ""
        << "error: '@1.0.0.0@2.0.0.0' is not a controller address (@A.B.C.D, levels 0..31)";
    QTest::newRow("target only") << "@2.0.0.0" << false << ""
                                 << ""
                                 << "error: @2.0.0.0 needs a command";
    QTest::newRow("target and spaces") << "@2.0.0.0   " << false << ""
                                       << ""
                                       << "error: @2.0.0.0 needs a command";
    // A comment after the target counts as no command.
    QTest::newRow("target and comment") << "@2.0.0.0 # later" << false << ""
                                        << ""
                                        << "error: @2.0.0.0 needs a command";
}

void TestSimLine::target()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QString, target);
    QFETCH(QString, command);
    QFETCH(QString, error);
    const TargetedCommand split = splitTarget(line);
    QCOMPARE(split.valid, valid);
    QCOMPARE(split.error, error);
    // For an invalid line, only the error text is checked.
    if (!valid)
        return;
    QCOMPARE(split.targeted, !target.isEmpty());
    if (split.targeted)
        QCOMPARE(simAddressText(split.address), target);
    QCOMPARE(split.command, command);
}

// Each row gives the number of controllers, a line and its answer lines. It also gives each
// controller's fault mode and dose weight afterwards, and whether quit was set.
void TestSimLine::execute_data()
{
    QTest::addColumn<int>("controllers");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QString>("faultsAfter");
    QTest::addColumn<QString>("dosesAfter");
    QTest::addColumn<bool>("quits");

    // One controller: the answers it has always given; its own address may be named.
    QTest::newRow("one: to all") << 1 << "fault silence" << QStringList{"ok fault silence"}
                                 << "silence"
                                 << "10.0" << false;
    QTest::newRow("one: to itself")
        << 1 << "@1.0.0.0 fault late 300" << QStringList{"ok fault late 300"} << "late"
        << "10.0" << false;
    // With an unknown target, nothing is changed on the one controller that does exist.
    QTest::newRow("one: to another")
        << 1 << "@2.0.0.0 fault silence" << QStringList{"error: no simulated controller at 2.0.0.0"}
        << "none"
        << "10.0" << false;
    QTest::newRow("one: quit") << 1 << "quit" << QStringList{"ok quit"} << "none"
                               << "10.0" << true;

    // Three controllers at 1.0.0.0, 2.0.0.0 and 3.0.0.0.
    QTest::newRow("fault to one") << 3 << "@2.0.0.0 fault silence"
                                  << QStringList{"ok fault silence"} << "none silence none"
                                  << "10.0 10.0 10.0" << false;
    QTest::newRow("set to one") << 3 << "@3.0.0.0 set 32 0 12.5" << QStringList{"ok set 32 0 12.5"}
                                << "none none none"
                                << "10.0 10.0 12.5" << false;
    // An untargeted command goes to every controller and yields one answer per controller,
    // prefixed with its address and in line order.
    QTest::newRow("fault to all") << 3 << "fault power"
                                  << QStringList{"@1.0.0.0 ok fault power",
                                                 "@2.0.0.0 ok fault power",
                                                 "@3.0.0.0 ok fault power"}
                                  << "power power power"
                                  << "10.0 10.0 10.0" << false;
    QTest::newRow("set to all") << 3 << "set 32 0 7.5"
                                << QStringList{"@1.0.0.0 ok set 32 0 7.5",
                                               "@2.0.0.0 ok set 32 0 7.5",
                                               "@3.0.0.0 ok set 32 0 7.5"}
                                << "none none none"
                                << "7.5 7.5 7.5" << false;
    QTest::newRow("bad command to all")
        << 3 << "fault frobnicate"
        << QStringList{"@1.0.0.0 error: unknown fault mode 'frobnicate'",
                       "@2.0.0.0 error: unknown fault mode 'frobnicate'",
                       "@3.0.0.0 error: unknown fault mode 'frobnicate'"}
        << "none none none"
        << "10.0 10.0 10.0" << false;
    // A target with no controller behind it is refused, and no controller changes.
    QTest::newRow("no such controller")
        << 3 << "@4.0.0.0 fault silence" << QStringList{"error: no simulated controller at 4.0.0.0"}
        << "none none none"
        << "10.0 10.0 10.0" << false;
    QTest::newRow("bad target")
        << 3 << "@2.0.0 fault silence"
        << QStringList{"error: '@2.0.0' is not a controller address (@A.B.C.D, levels 0..31)"}
        << "none none none"
        << "10.0 10.0 10.0" << false;
    // A targeted command gives a single unprefixed answer, even when it is an error.
    QTest::newRow("bad command to one")
        << 3 << "@2.0.0.0 set 32 0 lots" << QStringList{"error: 'lots' is not a number"}
        << "none none none"
        << "10.0 10.0 10.0" << false;
    // quit acts on the whole line, so a targeted quit is refused and quit stays false.
    QTest::newRow("quit to one")
        << 3 << "@2.0.0.0 quit"
        << QStringList{"error: 'quit' concerns the whole line; give it without @"}
        << "none none none"
        << "10.0 10.0 10.0" << false;
    // An untargeted quit answers once, not once per controller.
    QTest::newRow("quit once") << 3 << "quit" << QStringList{"ok quit"} << "none none none"
                               << "10.0 10.0 10.0" << true;
    QTest::newRow("comment") << 3 << "# fault silence" << QStringList{} << "none none none"
                             << "10.0 10.0 10.0" << false;
}

void TestSimLine::execute()
{
    QFETCH(int, controllers);
    QFETCH(QString, line);
    QFETCH(QStringList, answer);
    QFETCH(QString, faultsAfter);
    QFETCH(QString, dosesAfter);
    QFETCH(bool, quits);

    SimLine simLine(addresses(controllers));
    bool quit = false;
    const QString text = simLine.execute(line, &quit);
    // Splitting an empty QString would give one empty item, so an empty answer is compared as an
    // empty list.
    QCOMPARE(text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n')), answer);
    QCOMPARE(faults(simLine), faultsAfter);
    QCOMPARE(doses(simLine), dosesAfter);
    QCOMPARE(quit, quits);
}

void TestSimLine::statusOfSeveral()
{
    SimLine line(addresses(3));
    line.model(1).setExternalLoad(120);
    // One status line per controller, each with its address and its own figures.
    const QStringList lines = line.execute(QStringLiteral("status")).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString prefix = QStringLiteral("@%1.0.0.0 status phase=").arg(i + 1);
        QVERIFY2(lines[i].startsWith(prefix), qPrintable(lines[i]));
        QVERIFY2(lines[i].contains(i == 1 ? QLatin1String(" weight=120.0 ")
                                          : QLatin1String(" weight=0.0 ")),
                 qPrintable(lines[i]));
    }
    // Aimed at one, the line of a lone controller.
    const QString one = line.execute(QStringLiteral("@2.0.0.0 status"));
    QVERIFY2(one.startsWith(QLatin1String("status phase=")) &&
                 one.contains(QLatin1String(" weight=120.0 ")) && !one.contains(QLatin1Char('\n')),
             qPrintable(one));
}

void TestSimLine::eachRequestAnsweredByItsController()
{
    SimLine line(addresses(3));
    // A write to 2.0.0.0 changes its setting only.
    QList<B358Responder::Output> out = line.receive(request(2, 32, 0, true, 20.5), 0);
    QCOMPARE(out.size(), 1);
    QCOMPARE(doses(line), QString("10.0 20.5 10.0"));

    for (quint8 a = 1; a <= 3; ++a) {
        // Every address from 1 to 3 is answered by its own controller, which reports its own dose.
        out = line.receive(request(a, 32, 0), 0);
        QCOMPARE(out.size(), 1);
        VELK21DataPacket reply;
        QCOMPARE(Velk21::decodeReply(reinterpret_cast<const quint8*>(out[0].bytes.constData()),
                                     int(out[0].bytes.size()), reply),
                 int(Velk21::ReplySize));
        QCOMPARE(int(reply.ao), int(a));
        QCOMPARE(Velk21::fixedValue(reply), a == 2 ? 20.5 : 10.0);
    }
    // Nobody at 4.0.0.0.
    QVERIFY(line.receive(request(4, 32, 0), 0).isEmpty());
    // Every controller heard all five requests and answered its own.
    const quint64 answered[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(line.responder(i).stats().requests, quint64(5));
        QCOMPARE(line.responder(i).stats().answered, answered[i]);
    }
}

void TestSimLine::silencedControllerLeavesTheOthersAnswering()
{
    SimLine line(addresses(3));
    QCOMPARE(line.execute(QStringLiteral("@2.0.0.0 fault silence")), QString("ok fault silence"));
    // The three requests in one burst: the replies of 1 and 3 only, in order.
    const QList<B358Responder::Output> out =
        line.receive(request(1, 0, 0) + request(2, 0, 0) + request(3, 0, 0), 0);
    QCOMPARE(out.size(), 2);
    QCOMPARE(replySender(out[0].bytes), 1);
    QCOMPARE(replySender(out[1].bytes), 3);
    // The silent one still heard and acted on its request.
    QCOMPARE(line.responder(1).stats().weightReads, quint64(1));
    QCOMPARE(line.responder(1).stats().answered, quint64(0));
}

QTEST_GUILESS_MAIN(TestSimLine)
#include "tst_simline.moc"
