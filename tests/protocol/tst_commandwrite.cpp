// A value to write, read, rounded, checked and coded in one step for a
// command's data type: what goes into the data bytes, and what is refused.
#include "protocol/commandwrite.h"

#include <QTest>

using CommandWrite::Status;

Q_DECLARE_METATYPE(CommandWrite::Status)

class TestCommandWrite : public QObject
{
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void sameBytesAsTheCommandsCoding();
};

void TestCommandWrite::encode_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("digits"); // -1: as entered
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // data0..data3, Ok only

    const auto b = [](quint8 a, quint8 b, quint8 c, quint8 d) {
        const char bytes[] = {char(a), char(b), char(c), char(d)};
        return QByteArray(bytes, 4);
    };
    QTest::newRow("fixed 1") << 1 << "12.5" << -1 << Status::Ok << "12.5" << b(125, 0, 0, 1);
    QTest::newRow("decimal comma, blanks")
        << 2 << " 1,25 " << -1 << Status::Ok << "1.25" << b(125, 0, 0, 2);
    QTest::newRow("rounded to the digits sent")
        << 2 << "1.256" << 2 << Status::Ok << "1.26" << b(126, 0, 0, 2);
    QTest::newRow("negative fixed")
        << 1 << "-1.5" << -1 << Status::Ok << "-1.5" << b(0xF1, 0xFF, 0xFF, 1);
    QTest::newRow("empty is 0") << 4 << "" << -1 << Status::Ok << "" << b(0, 0, 0, 0);
    QTest::newRow("unsigned largest")
        << 4 << "4294967295" << 0 << Status::Ok << "4294967295" << b(0xFF, 0xFF, 0xFF, 0xFF);
    QTest::newRow("fixed largest")
        << 3 << "8388.607" << 3 << Status::Ok << "8388.607" << b(0xFF, 0xFF, 0x7F, 3);
    // the check is on the value as sent: rounding may carry it out of range
    QTest::newRow("rounded beyond the largest")
        << 3 << "8388.6075" << 3 << Status::OutOfRange << "8388.608" << QByteArray();
    QTest::newRow("rounded into range")
        << 3 << "8388.6074" << 3 << Status::Ok << "8388.607" << b(0xFF, 0xFF, 0x7F, 3);
    QTest::newRow("unsigned negative")
        << 4 << "-1" << -1 << Status::OutOfRange << "-1" << QByteArray();
    QTest::newRow("unsigned beyond 32 bits")
        << 4 << "4294967296" << -1 << Status::OutOfRange << "4294967296" << QByteArray();
    QTest::newRow("fixed 0 beyond 24 bits")
        << 0 << "8388608" << -1 << Status::OutOfRange << "8388608" << QByteArray();
    QTest::newRow("no number") << 1 << "12a" << -1 << Status::NotANumber << "" << QByteArray();
    QTest::newRow("two points") << 1 << "1.2.3" << 1 << Status::NotANumber << "" << QByteArray();
    QTest::newRow("key only") << 8 << "1" << -1 << Status::NoValue << "1" << QByteArray();
}

void TestCommandWrite::encode()
{
    QFETCH(int, dataType);
    QFETCH(QString, entry);
    QFETCH(int, digits);
    QFETCH(Status, status);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const CommandWrite::Encoded e = CommandWrite::encode(
        dataType, entry, digits < 0 ? std::nullopt : std::optional<int>(digits));
    QCOMPARE(e.status, status);
    QCOMPARE(e.ok(), status == Status::Ok);
    QCOMPARE(e.text, text);
    // a refusal for the range names the entry as typed; no other has a message
    QCOMPARE(e.error.isEmpty(), status != Status::OutOfRange);
    if (status == Status::OutOfRange)
        QVERIFY2(e.error.contains(entry.trimmed()), qPrintable(e.error));
    if (status == Status::Ok) {
        const CommandData expected{quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]),
                                   quint8(bytes[3])};
        QCOMPARE(e.data, expected);
    }
}

// The bytes are those of the command's own coding of the text sent, and the
// value is what that text reads as (the station, the poll loop and the device
// all send the same).
void TestCommandWrite::sameBytesAsTheCommandsCoding()
{
    for (int type = 0; type <= 4; ++type)
        for (const char* entry : {"0", "1", "2.5", "12,34", "99.999", "-3.7", "1000", "7.0005"})
            for (int digits = 0; digits <= 3; ++digits) {
                const CommandWrite::Encoded e =
                    CommandWrite::encode(type, QString::fromLatin1(entry), digits);
                if (!e.ok())
                    continue;
                CommandData data{};
                QVERIFY(Command::encodeText(type, e.text, data));
                QCOMPARE(e.data, data);
                QCOMPARE(e.value, e.text.toDouble());
            }
}

QTEST_GUILESS_MAIN(TestCommandWrite)
#include "tst_commandwrite.moc"
