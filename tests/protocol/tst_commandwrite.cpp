// A value to write, read, rounded, checked and coded in one step for a
// command's data type: what goes into the data bytes, and what is refused.
#include "protocol/commandwrite.h"

#include <QTest>

using CommandWrite::Status;

namespace
{
// The four data bytes data0..data3 of a coded value.
QByteArray b(quint8 data0, quint8 data1, quint8 data2, quint8 data3)
{
    const char bytes[] = {char(data0), char(data1), char(data2), char(data3)};
    return QByteArray(bytes, 4);
}
} // namespace

Q_DECLARE_METATYPE(CommandWrite::Status)

class TestCommandWrite : public QObject
{
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void readEntry_data();
    void readEntry();
    void encodeValue_data();
    void encodeValue();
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

// An entry is read once into the number that is sent.
void TestCommandWrite::readEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("digits"); // -1: as entered
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");
    QTest::newRow("as entered") << "12.345" << -1 << true << 12.345;
    QTest::newRow("comma, blanks") << " 1,25 " << -1 << true << 1.25;
    QTest::newRow("empty is 0") << "" << 2 << true << 0.0;
    QTest::newRow("rounded up") << "1.256" << 2 << true << 1.26;
    QTest::newRow("rounded down") << "1.254" << 2 << true << 1.25;
    QTest::newRow("negative, rounded away from 0") << "-0.75" << 1 << true << -0.8;
    QTest::newRow("whole") << "7.5" << 0 << true << 8.0;
    QTest::newRow("no number") << "12a" << 2 << false << 0.0;
    QTest::newRow("two separators") << "1,2.3" << -1 << false << 0.0;
    QTest::newRow("not finite") << "inf" << -1 << false << 0.0;
}

void TestCommandWrite::readEntry()
{
    QFETCH(QString, entry);
    QFETCH(int, digits);
    QFETCH(bool, read);
    QFETCH(double, value);
    const std::optional<double> v =
        CommandWrite::readEntry(entry, digits < 0 ? std::nullopt : std::optional<int>(digits));
    QCOMPARE(v.has_value(), read);
    if (read)
        QCOMPARE(*v, value);
}

// A number, coded for the data type the command has when it is sent.
void TestCommandWrite::encodeValue_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<double>("value");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // data0..data3, Ok only

    QTest::newRow("the type's decimals") << 2 << 1.25 << Status::Ok << "1.25" << b(125, 0, 0, 2);
    QTest::newRow("more decimals than given") << 3 << 1.5 << Status::Ok << "1.5" << b(0xDC, 5, 0, 3);
    QTest::newRow("rounded to the type's decimals")
        << 1 << 1.25 << Status::Ok << "1.25" << b(13, 0, 0, 1);
    QTest::newRow("negative rounded away from 0")
        << 0 << -2.5 << Status::Ok << "-2.5" << b(0xFD, 0xFF, 0xFF, 0);
    QTest::newRow("unsigned") << 4 << 4000000000.0 << Status::Ok << "4000000000"
                              << b(0x00, 0x28, 0x6B, 0xEE);
    QTest::newRow("unsigned truncated") << 4 << 7.9 << Status::Ok << "7.9" << b(7, 0, 0, 0);
    QTest::newRow("fixed largest") << 3 << 8388.607 << Status::Ok << "8388.607"
                                   << b(0xFF, 0xFF, 0x7F, 3);
    QTest::newRow("fixed beyond the largest")
        << 3 << 8388.608 << Status::OutOfRange << "8388.608" << QByteArray();
    QTest::newRow("fixed below the smallest")
        << 0 << -8388609.0 << Status::OutOfRange << "-8388609" << QByteArray();
    QTest::newRow("unsigned negative") << 4 << -1.0 << Status::OutOfRange << "-1" << QByteArray();
    QTest::newRow("unsigned beyond 32 bits")
        << 4 << 4294967296.0 << Status::OutOfRange << "4294967296" << QByteArray();
    QTest::newRow("key only") << 8 << 1.0 << Status::NoValue << "1" << QByteArray();
    QTest::newRow("unknown type") << 5 << 1.0 << Status::NoValue << "1" << QByteArray();
    QTest::newRow("not finite") << 1 << qInf() << Status::NotANumber << "" << QByteArray();
}

void TestCommandWrite::encodeValue()
{
    QFETCH(int, dataType);
    QFETCH(double, value);
    QFETCH(Status, status);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const CommandWrite::Encoded e = CommandWrite::encodeValue(dataType, value);
    QCOMPARE(e.status, status);
    QCOMPARE(e.text, text);
    // only a value the type cannot carry has a message, and it names the number
    QCOMPARE(e.error.isEmpty(), status != Status::OutOfRange);
    if (status == Status::OutOfRange)
        QVERIFY2(e.error.contains(text), qPrintable(e.error));
    if (status == Status::Ok) {
        QCOMPARE(e.value, value);
        const CommandData expected{quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]),
                                   quint8(bytes[3])};
        QCOMPARE(e.data, expected);
    }
}

// The bytes are those of the command's own coding of the text sent, and the
// value is what that text reads as (the station, the poll loop and the device
// all send the same, whether the entry is coded at once or read when queued
// and coded when sent).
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
                // the entry read once and coded as a number later: the same bytes
                const std::optional<double> read =
                    CommandWrite::readEntry(QString::fromLatin1(entry), digits);
                QVERIFY(read);
                QCOMPARE(CommandWrite::encodeValue(type, *read).data, data);
            }
}

QTEST_GUILESS_MAIN(TestCommandWrite)
#include "tst_commandwrite.moc"
