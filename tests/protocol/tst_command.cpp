// Command descriptors: keys, key-only lookups and value coding by data type.
#include "protocol/command.h"

#include <QSet>
#include <QtTest>
#include <cmath>
#include <map>
#include <memory>

// CommandData serves as a QTest column type in the data rows, which requires it to be declared as
// a metatype.
Q_DECLARE_METATYPE(CommandData)

class TestCommand : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void allKeysDistinct();
    void sameKeyReplacesInTable();
    void copyCarriesAllFields();
    void encode_data();
    void encode();
    void encodeRefusesValuelessTypes_data();
    void encodeRefusesValuelessTypes();
    void format_data();
    void format();
    void fixedPointRoundTrip_data();
    void fixedPointRoundTrip();
    void enumerationsAreRegistered();
    void rangeOfDataTypes_data();
    void rangeOfDataTypes();
};

void TestCommand::keys_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("key");
    // key = code * 256 + param: 1/1 gives 257, 64/1 gives 16385, and 255/255 gives the largest
    // key, 65535.
    QTest::newRow("1,1") << 1 << 1 << 257;
    QTest::newRow("0,255") << 0 << 255 << 255;
    QTest::newRow("0,0") << 0 << 0 << 0;
    QTest::newRow("255,255") << 255 << 255 << 65535;
    QTest::newRow("64,1") << 64 << 1 << 16385;
}

void TestCommand::keys()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(int, key);
    // The other constructor arguments (data type 2, RW, description) play no part in the key.
    const VELK21Command c(quint8(code), quint8(param), 2, VELK21Command::RW, "x");
    QCOMPARE(c.key(), key);
    QCOMPARE(commandKey(quint8(code), quint8(param)), key);
    // A key-only command finds the same entry.
    const VELK21Command k = VELK21Command::keyOnly(quint8(code), quint8(param));
    QCOMPARE(k.key(), key);
    // A key-only probe has data type KEY_ONLY and command type UNCNOWNCOMANDTYPE; type 8 has no
    // value coding, as encodeRefusesValuelessTypes shows.
    QCOMPARE(k.dataType(), int(Command_Types::KEY_ONLY));
    QCOMPARE(k.commandType(), VELK21Command::UNCNOWNCOMANDTYPE);
}

void TestCommand::allKeysDistinct()
{
    QSet<int> seen;
    // This walks all 65536 (code, param) pairs; a set of 65536 keys means no two pairs collide.
    for (int code = 0; code < 256; ++code)
        for (int param = 0; param < 256; ++param)
            seen.insert(VELK21Command::keyOnly(quint8(code), quint8(param)).key());
    QCOMPARE(seen.size(), 65536);
}

void TestCommand::sameKeyReplacesInTable()
{
    // The way a device's table keeps commands: the second (code, param) wins.
    std::map<int, std::unique_ptr<Command>> table;
    // Each add builds the command, reads its key and assigns into the map, which destroys any
    // earlier command stored under that key.
    auto add = [&](quint8 code, quint8 param, int type, const QString& d) {
        auto c =
            std::make_unique<VELK21Command>(code, param, type, VELK21Command::UNCNOWNCOMANDTYPE, d);
        const int key = c->key();
        table[key] = std::move(c);
    };
    add(5, 0, 2, "первая");
    add(5, 0, 4, "вторая");
    QCOMPARE(table.size(), size_t(1));
    // The lookup uses a key-only probe for 5/0, yet the stored object must still be the full
    // VELK21Command carrying the second description and data type 4.
    const Command* found = table.at(VELK21Command::keyOnly(5, 0).key()).get();
    QCOMPARE(found->description(), QString("вторая"));
    QCOMPARE(found->dataType(), 4);
    QVERIFY(dynamic_cast<const VELK21Command*>(found) != nullptr);
}

void TestCommand::copyCarriesAllFields()
{
    VELK21Command a(33, 7, 3, VELK21Command::EEPROM_SAVED_RW, "вес");
    // fullUpdate is moved off its default so the copy has to carry the changed flag; the last
    // check shows that the default is true.
    a.setFullUpdate(false);
    const VELK21Command b = a;
    QCOMPARE(b.code(), quint8(33));
    QCOMPARE(b.param(), quint8(7));
    QCOMPARE(b.dataType(), 3);
    QCOMPARE(b.commandType(), VELK21Command::EEPROM_SAVED_RW);
    QCOMPARE(b.description(), QString("вес"));
    QCOMPARE(b.fullUpdate(), false);
    QCOMPARE(VELK21Command(1, 1).fullUpdate(), true);
}

void TestCommand::encode_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommandData>("bytes");
    // Fixed-point types 0..3 scale by 10^type, round half away from zero and store 24-bit
    // little-endian two's complement in bytes 0..2, with the type in byte 3. For example, 3.14159
    // at 2 digits gives 314 = 0x013A, stored as bytes 3A 01 00 02.
    QTest::newRow("pi with 2 digits") << 2 << "3.14159" << CommandData{0x3A, 0x01, 0x00, 2};
    // Only a point counts as the decimal separator; text that does not read as a number codes as
    // 0, but the digit byte is still written.
    QTest::newRow("comma is not a number") << 1 << "12,5" << CommandData{0, 0, 0, 1};
    QTest::newRow("garbage is 0") << 4 << "abc" << CommandData{0, 0, 0, 0};
    QTest::newRow("12.5 one digit") << 1 << "12.5" << CommandData{0x7D, 0, 0, 1};
    // -1.5 scaled by 10 is -15, which in 24 bits is 0xFFFFF1.
    QTest::newRow("-1.5 one digit") << 1 << "-1.5" << CommandData{0xF1, 0xFF, 0xFF, 1};
    QTest::newRow("0.05 rounds away") << 1 << "0.05" << CommandData{1, 0, 0, 1};
    QTest::newRow("-0.05 rounds away") << 1 << "-0.05" << CommandData{0xFF, 0xFF, 0xFF, 1};
    QTest::newRow("2.5 no digits") << 0 << "2.5" << CommandData{3, 0, 0, 0};
    QTest::newRow("2.5 two digits") << 2 << "2.5" << CommandData{0xFA, 0, 0, 2};
    QTest::newRow("three digits") << 3 << "1.2344" << CommandData{0xD2, 0x04, 0, 3};
    // Type 4 writes 32 bits little-endian: 0x12345678 becomes 78 56 34 12. Fractions truncate,
    // 4294967297 keeps its low 32 bits (1), -1 gives all ones, 1e300 saturates to all ones, and
    // inf or nan give 0.
    QTest::newRow("uint") << 4 << "305419896" << CommandData{0x78, 0x56, 0x34, 0x12};
    QTest::newRow("uint truncates") << 4 << "7.9" << CommandData{7, 0, 0, 0};
    QTest::newRow("uint max") << 4 << "4294967295" << CommandData{0xFF, 0xFF, 0xFF, 0xFF};
    QTest::newRow("uint low 32 bits") << 4 << "4294967297" << CommandData{1, 0, 0, 0};
    QTest::newRow("uint negative") << 4 << "-1" << CommandData{0xFF, 0xFF, 0xFF, 0xFF};
    QTest::newRow("inf is 0") << 4 << "inf" << CommandData{0, 0, 0, 0};
    QTest::newRow("nan is 0") << 2 << "nan" << CommandData{0, 0, 0, 2};
    QTest::newRow("huge saturates") << 4 << "1e300" << CommandData{0xFF, 0xFF, 0xFF, 0xFF};
}

void TestCommand::encode()
{
    QFETCH(int, dataType);
    QFETCH(QString, text);
    QFETCH(CommandData, bytes);
    // out starts filled with 0xAA, so any byte left unwritten would show up in the comparison; the
    // command's own encode must then give the same bytes.
    CommandData out{0xAA, 0xAA, 0xAA, 0xAA};
    QVERIFY(Command::encodeText(dataType, text, out));
    QCOMPARE(out, bytes);
    const VELK21Command c(1, 0, dataType);
    CommandData viaCommand{};
    QVERIFY(c.encode(text, viaCommand));
    QCOMPARE(viaCommand, bytes);
}

void TestCommand::encodeRefusesValuelessTypes_data()
{
    QTest::addColumn<int>("dataType");
    // Types 8 (key only), 5, -1 and 100 carry no value: encodeText returns false and leaves out
    // untouched, and formatValue returns an empty string.
    QTest::newRow("key only") << 8;
    QTest::newRow("5") << 5;
    QTest::newRow("-1") << -1;
    QTest::newRow("100") << 100;
}

void TestCommand::encodeRefusesValuelessTypes()
{
    QFETCH(int, dataType);
    CommandData out{9, 9, 9, 9};
    QVERIFY(!Command::encodeText(dataType, "1", out));
    QCOMPARE(out, (CommandData{9, 9, 9, 9}));
    QCOMPARE(Command::formatValue(dataType, CommandData{1, 2, 3, 4}), QString());
}

void TestCommand::format_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<CommandData>("bytes");
    QTest::addColumn<QString>("text");
    // The reply's digit byte decides the decimals, not the data type.
    QTest::newRow("125 with 1 digit") << 1 << CommandData{0x7D, 0, 0, 1} << "12.5";
    // 0x7D = 125 with digit byte 2 reads as 1.25 even though the data type is 0.
    QTest::newRow("125 with 2 digits as type 0") << 0 << CommandData{0x7D, 0, 0, 2} << "1.25";
    QTest::newRow("no digits") << 3 << CommandData{0x7D, 0, 0, 0} << "125";
    QTest::newRow("negative") << 1 << CommandData{0xF1, 0xFF, 0xFF, 1} << "-1.5";
    // Zero keeps its trailing decimals: digit byte 3 gives "0.000".
    QTest::newRow("zero with 3") << 2 << CommandData{0, 0, 0, 3} << "0.000";
    // Bytes 0..2 are sign-extended from 24 bits: 0x800000 is -8388608 and 0x7FFFFF is 8388607.
    QTest::newRow("min 24 bit") << 0 << CommandData{0, 0, 0x80, 0} << "-8388608";
    QTest::newRow("max 24 bit") << 0 << CommandData{0xFF, 0xFF, 0x7F, 0} << "8388607";
    // Type 4 reads all four bytes as unsigned, so FF FF FF FF is 4294967295 rather than -1.
    QTest::newRow("uint") << 4 << CommandData{0xFF, 0xFF, 0xFF, 0xFF} << "4294967295";
    QTest::newRow("uint small") << 4 << CommandData{0x2A, 0, 0, 0} << "42";
}

void TestCommand::format()
{
    QFETCH(int, dataType);
    QFETCH(CommandData, bytes);
    QFETCH(QString, text);
    QCOMPARE(Command::formatValue(dataType, bytes), text);
    QCOMPARE(VELK21Command(2, 0, dataType).format(bytes), text);
}

void TestCommand::fixedPointRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    // Each value is exact at its digit count, so writing and reading it back returns it unchanged;
    // -8388.607 at 3 digits scales to -8388607, inside the 24-bit range.
    QTest::newRow("-1.5/1") << -1.5 << 1;
    QTest::newRow("1234.567/3") << 1234.567 << 3;
    QTest::newRow("-8388.607/3") << -8388.607 << 3;
    QTest::newRow("99/0") << 99.0 << 0;
}

void TestCommand::fixedPointRoundTrip()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    const CommandData d = Command::writeFixedPoint(value, digits);
    // Byte 3 of the coded value records the digit count that was used.
    QCOMPARE(d[3], quint8(digits));
    QCOMPARE(Command::readFixedPoint(d), value);
}

void TestCommand::enumerationsAreRegistered()
{
    const QMetaEnum protocol = QMetaEnum::fromType<Command_Types::ProtocolType>();
    QCOMPARE(protocol.keyToValue("VELK_2_PROTOCOL"), 2);
    QCOMPARE(protocol.keyToValue("B358_PROTOCOL"), 1);
    QCOMPARE(protocol.keyToValue("NONE_PROTOCOL"), 0);
    const QMetaEnum type = QMetaEnum::fromType<VELK21Command::CommandType>();
    QCOMPARE(type.keyToValue("UNCNOWNCOMANDTYPE"), 5);
    QCOMPARE(type.keyToValue("EEPROM_SAVED_RW"), 4);
    QCOMPARE(QMetaEnum::fromType<Command_Types::DataType>().keyToValue("UNSIGNED_INT32"), 4);
}

// A value fits exactly when coding it and reading it back gives the value
// (as rounded to the type's digits); every value that would wrap is refused.
void TestCommand::rangeOfDataTypes_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    // 20000 at 3 decimals scales to 20000000, past 8388607, so it would wrap in 24 bits and is
    // refused.
    QTest::newRow("3 decimals, 20000 wraps") << 3 << "20000" << false;
    QTest::newRow("3 decimals, largest") << 3 << "8388.607" << true;
    QTest::newRow("3 decimals, just above") << 3 << "8388.608" << false;
    QTest::newRow("3 decimals, smallest") << 3 << "-8388.608" << true;
    QTest::newRow("3 decimals, just below") << 3 << "-8388.609" << false;
    QTest::newRow("0 decimals, largest") << 0 << "8388607" << true;
    QTest::newRow("0 decimals, above") << 0 << "8388608" << false;
    QTest::newRow("0 decimals, negative") << 0 << "-5" << true;
    QTest::newRow("2 decimals, 83886.07") << 2 << "83886.07" << true;
    QTest::newRow("2 decimals, 83886.08") << 2 << "83886.08" << false;
    QTest::newRow("integer, largest") << 4 << "4294967295" << true;
    QTest::newRow("integer, 2^32") << 4 << "4294967296" << false;
    QTest::newRow("integer, negative") << 4 << "-1" << false;
    QTest::newRow("integer, zero") << 4 << "0" << true;
    QTest::newRow("integer, huge") << 4 << "1e30" << false;
    // A key-only type accepts any text because it codes no value.
    QTest::newRow("key only, anything") << 8 << "1e30" << true;
}

void TestCommand::rangeOfDataTypes()
{
    QFETCH(int, dataType);
    QFETCH(QString, text);
    QFETCH(bool, fits);
    // Every text in the rows reads as a number, so the optional from entryToNumber holds a value
    // here.
    const double value = *Command::entryToNumber(text);
    const QString error = Command::rangeError(dataType, text, value);
    QCOMPARE(error.isEmpty(), fits);
    if (!fits) {
        // A refusal message begins with the fixed range wording and contains the text as it was
        // typed.
        QVERIFY2(error.startsWith(QStringLiteral("значение ") + text +
                                  QStringLiteral(" вне допустимого диапазона: от ")),
                 qPrintable(error));
        return;
    }
    CommandData data{};
    // A key-only type passes the range check, but encodeText refuses it, so the row ends with
    // nothing to compare.
    if (!Command::encodeText(dataType, text, data))
        return; // no value to code
    // For fixed point, the read-back value times 10^type must equal the value rounded at that
    // scale (8388.607 at 3 gives 8388607 both ways); unsigned values must come back exactly.
    if (Command::isFixedPoint(dataType))
        QCOMPARE(Command::readFixedPoint(data) * std::pow(10.0, dataType),
                 std::round(value * std::pow(10.0, dataType)));
    else
        QCOMPARE(double(Command::readUInt32(data)), value);
}

QTEST_GUILESS_MAIN(TestCommand)
#include "tst_command.moc"
