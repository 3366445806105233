// A reply's value decoded once from its data bytes: the numbers a station
// stores and the text a widget shows, by data type.
#include "protocol/commandreading.h"

#include <QTest>

#include <limits>

class TestCommandReading : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void textIsTheCommandsFormat();
};

void TestCommandReading::decode_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QByteArray>("bytes"); // data0..data3
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("unsignedValue"); // -1: none
    QTest::addColumn<int>("intValue");

    const auto b = [](quint8 a, quint8 b, quint8 c, quint8 d) {
        const char bytes[] = {char(a), char(b), char(c), char(d)};
        return QByteArray(bytes, 4);
    };
    // raw is the signed 24-bit integer, decimals comes from byte 3, and value is raw /
    // 10^decimals: D2 04 00 with 2 gives 1234, read as 12.34.
    QTest::newRow("fixed 2, 12.34")
        << 2 << b(0xD2, 0x04, 0x00, 2) << qint64(1234) << 2 << 12.34 << "12.34" << qint64(-1) << 0;
    QTest::newRow("fixed, negative")
        << 1 << b(0xF1, 0xFF, 0xFF, 1) << qint64(-15) << 1 << -1.5 << "-1.5" << qint64(-1) << 0;
    // Decimals follow byte 3 as received, not the data type, so type 0 with byte 3 = 1 reads 25 as
    // 2.5.
    QTest::newRow("fixed, decimals as sent")
        << 0 << b(0x19, 0x00, 0x00, 1) << qint64(25) << 1 << 2.5 << "2.5" << qint64(-1) << 0;
    // unsignedValue is present only for a whole, non-negative value, and intValue only for a whole
    // value that fits in int; so 12.34 and -1.5 give 0, while -8388608 gives itself.
    QTest::newRow("fixed, whole") << 0 << b(0x07, 0x00, 0x00, 0) << qint64(7) << 0 << 7.0 << "7"
                                  << qint64(7) << 7;
    QTest::newRow("fixed, smallest") << 0 << b(0x00, 0x00, 0x80, 0) << qint64(-8388608) << 0
                                     << -8388608.0 << "-8388608" << qint64(-1) << -8388608;
    QTest::newRow("unsigned") << 4 << b(0x03, 0x00, 0x00, 0x00) << qint64(3) << 0 << 3.0 << "3"
                              << qint64(3) << 3;
    QTest::newRow("unsigned, largest")
        << 4 << b(0xFF, 0xFF, 0xFF, 0xFF) << qint64(4294967295u) << 0 << 4294967295.0
        << "4294967295" << qint64(4294967295u) << 0; // beyond int: no option number
    QTest::newRow("unsigned, int max")
        << 4 << b(0xFF, 0xFF, 0xFF, 0x7F) << qint64(std::numeric_limits<int>::max()) << 0
        << double(std::numeric_limits<int>::max()) << "2147483647"
        << qint64(std::numeric_limits<int>::max()) << std::numeric_limits<int>::max();
    // Types with no value coding decode to zero and empty text, whatever the bytes hold.
    QTest::newRow("key only") << 8 << b(1, 2, 3, 4) << qint64(0) << 0 << 0.0 << "" << qint64(-1)
                              << 0;
    QTest::newRow("unknown type") << 5 << b(1, 2, 3, 4) << qint64(0) << 0 << 0.0 << "" << qint64(-1)
                                  << 0;
}

void TestCommandReading::decode()
{
    QFETCH(int, dataType);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, raw);
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(qint64, unsignedValue);
    QFETCH(int, intValue);
    const CommandData data{quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]), quint8(bytes[3])};
    // Code 44 and param 3 are copied into the reading unchanged.
    const CommandReading r = CommandReading::decode(44, 3, dataType, data);
    QCOMPARE(r.code, quint8(44));
    QCOMPARE(r.param, quint8(3));
    QCOMPARE(r.raw, raw);
    QCOMPARE(r.decimals, decimals);
    QCOMPARE(r.value, value);
    QCOMPARE(r.text(), text);
    QCOMPARE(r.unsignedValue().has_value(), unsignedValue >= 0);
    if (unsignedValue >= 0)
        QCOMPARE(qint64(*r.unsignedValue()), unsignedValue);
    QCOMPARE(r.intValue(), intValue);
}

// The text a widget shows is the one the command's own coding gives, and the
// number is the one that text reads as, for every fixed-point coding.
void TestCommandReading::textIsTheCommandsFormat()
{
    // For types below 3, writeFixedPoint rounds values such as 99.999 or 0.001 to fewer decimals,
    // and the reading must follow that rounded text.
    for (int type = 0; type <= 3; ++type)
        for (double x : {0.0, 0.001, 0.5, 1.25, 12.34, 99.999, -3.7, 8388.607, -8388.608}) {
            const CommandData data = Command::writeFixedPoint(x, type);
            const CommandReading r = CommandReading::decode(32, 0, type, data);
            QCOMPARE(r.text(), Command::formatValue(type, data));
            QCOMPARE(r.value, r.text().toDouble());
        }
}

QTEST_GUILESS_MAIN(TestCommandReading)
#include "tst_commandreading.moc"
