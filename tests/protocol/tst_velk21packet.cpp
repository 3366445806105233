// Wire coding of the bus packets: request and reply bytes, checksum, values,
// decoding errors.
#include "protocol/velk21packet.h"

#include <QByteArray>
#include <QVariant>
#include <QtTest>

#include <cmath>
#include <limits>

namespace
{

// Spaces are stripped before decoding, so test rows can write bytes in readable groups such as "88
// 01 00 00 00".
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Views the array's bytes as unsigned, which is what the Velk21 coding functions take.
const quint8* bytes(const QByteArray& a)
{
    return reinterpret_cast<const quint8*>(a.constData());
}

// Builds a read request: destination flags DestDevice with level 0 set to 1, ao StationAddress.
// The other levels and fields keep the all-zero default that plainValues checks.
VELK21DataPacket requestTo1000(quint8 code, quint8 index)
{
    VELK21DataPacket p;
    p.destination.zerobyte = Velk21::DestDevice;
    p.destination.address[0] = 1;
    p.ao = Velk21::StationAddress;
    p.code = code;
    p.index = index;
    return p;
}

// The packet is not const because encoding stores the expected reply count into it. Any return
// other than RequestSize, such as -1, gives an empty array, so a later comparison fails visibly.
QByteArray encodeRequest(VELK21DataPacket& p)
{
    QByteArray out(Velk21::RequestSize, '\0');
    const int n = Velk21::encodeRequest(p, reinterpret_cast<quint8*>(out.data()));
    return n == Velk21::RequestSize ? out : QByteArray();
}

// The encoder's return value is not checked here; the result is always DataPacketSize bytes.
QByteArray encodeData(const VELK21DataPacket& p)
{
    QByteArray out(Velk21::DataPacketSize, '\0');
    Velk21::encodeData(p, reinterpret_cast<quint8*>(out.data()));
    return out;
}

// A valid reply from the doser: flags 0x04, ao 1.
VELK21DataPacket replyFrom1(quint8 code, quint8 index, quint8 status, quint32 value)
{
    VELK21DataPacket p;
    p.zerobyte = Velk21::DataReply;
    p.ao = 1;
    p.ntxt = 5;
    p.code = code;
    p.index = index;
    p.status = status;
    Velk21::setIntegerValue(p, value);
    return p;
}

// Replaces the checksum byte so that the packet passes the CRC check.
void fixCrc(QByteArray& packet)
{
    // The checksum covers every byte before the last one. For a 12-byte reply that is bytes 0..10,
    // written into byte 11.
    const int last = packet.size() - 1;
    packet[last] = char(Velk21::crc7(bytes(packet), last));
}

} // namespace

class TestVelk21Packet : public QObject
{
    Q_OBJECT
private slots:
    void crc7_data();
    void crc7();
    void crc7MatchesTheBitwiseDefinition();
    void workedExamples();
    void requestRoundTrip();
    void requestRejected_data();
    void requestRejected();
    void requestLevelsAbove31KeepOldLevels();
    void expectedReplies_data();
    void expectedReplies();
    void addressPacket();
    void replyDecodes();
    void replyErrors_data();
    void replyErrors();
    void errorTexts_data();
    void errorTexts();
    void fixedPoint_data();
    void fixedPoint();
    void fixedPointNonFinite();
    void integerValue();
    void plainValues();
    void framing_data();
    void framing();
};

void TestVelk21Packet::crc7_data()
{
    // Each expected value is the checksum byte that follows that part on the wire. In
    // workedExamples 0x65 follows the address part and 0x3A follows the read's data part.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("crc");
    // With no input the register keeps its starting value of 0.
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("address 1.0.0.0") << hex("88 01 00 00 00") << 0x65;
    QTest::newRow("read code 0") << hex("C0 1F 00 00 00 00 00 00 00 00 00") << 0x3A;
    QTest::newRow("write 12.5") << hex("C1 1F 00 04 00 00 7D 00 00 01 00") << 0x24;
    // One set bit walks through the register: bit 0 of a single byte ends up
    // shifted seven times, passing 0x80 once (0x80 ^ 0x09 = 0x89 -> 0x09).
    QTest::newRow("single bit") << hex("01") << 0x09;
}

void TestVelk21Packet::crc7()
{
    QFETCH(QByteArray, input);
    QFETCH(int, crc);
    // Both sides are converted to int so QCOMPARE compares like types.
    QCOMPARE(int(Velk21::crc7(bytes(input), input.size())), crc);
}

// The register fed one bit at a time, as the controller's manual defines it.
static int bitwiseCrc7(const QByteArray& input)
{
    // Reference model: each byte is fed least significant bit first into an 8-bit register, and
    // 0x09 is XORed in whenever bit 7 is set.
    int r = 0;
    for (const char c : input) {
        for (int bit = 0; bit < 8; ++bit) {
            // The XOR with 0x09 leaves bit 7 set. That bit is pushed out and dropped by & 0xFF on
            // the next shift, or removed by the final mask.
            r = ((r << 1) | ((quint8(c) >> bit) & 1)) & 0xFF;
            if (r & 0x80)
                r ^= 0x09;
        }
    }
    // Only seven bits remain, so the checksum byte always has bit 7 clear, like the other
    // non-marker bytes on the wire.
    return r & 0x7F;
}

void TestVelk21Packet::crc7MatchesTheBitwiseDefinition()
{
    // Every two-byte message (each register state meets each byte), and
    // longer ones of fixed pseudo-random bytes up to a request's length.
    QByteArray two(2, '\0');
    // All 65536 pairs are tried.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            two[0] = char(a);
            two[1] = char(b);
            QCOMPARE(int(Velk21::crc7(bytes(two), 2)), bitwiseCrc7(two));
        }
    }
    // A fixed seed makes every run use the same messages. The top byte of this linear congruential
    // step is taken because its low bits repeat with short periods.
    quint32 seed = 12345;
    // Lengths 0..18 cover the empty message, the 5- and 11-byte checksummed parts and a whole
    // 18-byte request.
    for (int length = 0; length <= 18; ++length) {
        for (int n = 0; n < 50; ++n) {
            QByteArray message(length, '\0');
            for (char& c : message) {
                seed = seed * 1103515245u + 12345u;
                c = char(seed >> 24);
            }
            QCOMPARE(int(Velk21::crc7(bytes(message), length)), bitwiseCrc7(message));
        }
    }
}

void TestVelk21Packet::workedExamples()
{
    VELK21DataPacket read = requestTo1000(0, 0);
    // Wire layout: a 6-byte address part (flags with marker 0x80, four levels, checksum), then a
    // 12-byte data part (first byte, ao, fields, value, mainbits, checksum).
    QCOMPARE(encodeRequest(read), hex("88 01 00 00 00 65 C0 1F 00 00 00 00 00 00 00 00 00 3A"));
    QCOMPARE(int(read.expectedReplies), 1);

    VELK21DataPacket write = requestTo1000(4, 0);
    write.zerobyte = Velk21::DataWrite;
    // 12.5 with one decimal is stored as 125 = 0x7D in the low three value bytes, and the decimals
    // count 1 in the fourth.
    Velk21::setFixedValue(write, 12.5, 1);
    // DataWrite turns the data part's first byte from 0xC0 into 0xC1, which also changes the data
    // checksum from 0x3A to 0x24.
    QCOMPARE(encodeRequest(write), hex("88 01 00 00 00 65 C1 1F 00 04 00 00 7D 00 00 01 00 24"));
    QCOMPARE(int(write.expectedReplies), 1);

    // With no output buffer the encoder returns -1.
    QCOMPARE(Velk21::encodeRequest(write, nullptr), -1);
}

void TestVelk21Packet::requestRoundTrip()
{
    // Eighth bits of every field travel through mainbits.
    VELK21DataPacket p = requestTo1000(130, 0x81);
    // Values up to 31 are used as levels; addressPacket shows 31 travelling intact.
    p.destination.address[1] = 31;
    p.destination.address[3] = 7;
    p.zerobyte = Velk21::DataWrite;
    p.ntxt = 0x55;
    p.status = 0xF0;
    // This value sets bit 7 in all four value bytes, so all four bits must come back through
    // mainbits.
    Velk21::setIntegerValue(p, 0x80FF7F81);
    const QByteArray wire = encodeRequest(p);
    QCOMPARE(wire.size(), 18);
    QCOMPARE(quint8(wire[9]), quint8(0x02)); // code 130 without its eighth bit
    QVERIFY(quint8(wire[16]) & 0x01);        // ... which travels in mainbits bit 0
    // Byte 0 is skipped and byte 6 allowed, because those are the two parts' first bytes, which
    // carry marker bit 7.
    for (int i = 1; i < 18; ++i)
        QVERIFY2(i == 6 || !(quint8(wire[i]) & 0x80), qPrintable(QString::number(i)));

    VELK21DataPacket back;
    // A nonzero preset shows that decoding overwrites expectedReplies rather than keeping it.
    back.expectedReplies = 9;
    // A successful decode returns the number of bytes consumed.
    QCOMPARE(Velk21::decodeRequest(bytes(wire), wire.size(), back), 18);
    VELK21DataPacket expected = p;
    expected.expectedReplies = 0; // decoded packets carry 0
    QCOMPARE(back, expected);
}

void TestVelk21Packet::requestRejected_data()
{
    QTest::addColumn<QByteArray>("wire");
    const QByteArray good = hex("88 01 00 00 00 65 C1 1F 00 04 00 00 7D 00 00 01 00 24");
    // With keepCrcValid both checksums are recomputed (bytes 0..4 into byte 5, bytes 6..16 into
    // byte 17). The row is then rejected for the patched byte, not for its checksum.
    auto patched = [&](int at, quint8 value, bool keepCrcValid) {
        QByteArray w = good;
        w[at] = char(value);
        if (keepCrcValid) {
            w[5] = char(Velk21::crc7(bytes(w), 5));
            w[17] = char(Velk21::crc7(bytes(w) + 6, 11));
        }
        return w;
    };
    QTest::newRow("17 bytes") << good.left(17);
    QTest::newRow("19 bytes") << good + char(0);
    // 0xC8 carries both marker bits, the form of a data part's first byte.
    QTest::newRow("address is a data packet") << patched(0, 0xC8, true);
    QTest::newRow("address without marker") << patched(0, 0x08, true);
    // 0x81 has bit 7 but not bit 6, the form of an address part's first byte.
    QTest::newRow("data packet is an address") << patched(6, 0x81, true);
    QTest::newRow("high bit in a level") << patched(2, 0x81, true);
    QTest::newRow("high bit in mainbits") << patched(16, 0x80, true);
    // Each checksum is off by one and not recomputed, so only the checksum test can reject it.
    QTest::newRow("address checksum") << patched(5, 0x66, false);
    QTest::newRow("data checksum") << patched(17, 0x25, false);
}

void TestVelk21Packet::requestRejected()
{
    QFETCH(QByteArray, wire);
    // Nonzero code and index make any partial write by a failing decode visible in the comparison.
    VELK21DataPacket p = requestTo1000(9, 9);
    const VELK21DataPacket before = p;
    QCOMPARE(Velk21::decodeRequest(bytes(wire), wire.size(), p), -1);
    QCOMPARE(p, before);
    // A null buffer is refused even with the right length.
    QCOMPARE(Velk21::decodeRequest(nullptr, 18, p), -1);
}

void TestVelk21Packet::requestLevelsAbove31KeepOldLevels()
{
    VELK21DataPacket sent = requestTo1000(3, 0);
    QByteArray wire = encodeRequest(sent);
    wire[3] = char(40); // level 2 = 40
    // Only the address checksum is recomputed, since level 2 lies in the address part.
    wire[5] = char(Velk21::crc7(bytes(wire), 5));

    VELK21DataPacket p;
    p.destination.address[0] = 2;
    p.destination.address[1] = 3;
    // The decode still succeeds with 18. The levels shown below keep the packet's earlier 2, 3 and
    // 0 instead of taking the wire's 1, 0, 40.
    QCOMPARE(Velk21::decodeRequest(bytes(wire), wire.size(), p), 18);
    QCOMPARE(int(p.destination.address[0]), 2);
    QCOMPARE(int(p.destination.address[1]), 3);
    QCOMPARE(int(p.destination.address[2]), 0);
    QCOMPARE(int(p.code), 3); // the rest is decoded
}

void TestVelk21Packet::expectedReplies_data()
{
    // With flags 0x08 the count is the number of nonzero levels (01 02 00 00 gives 2). Flag 0x20
    // gives 1 whatever the levels, and 0x10 adds one to either count (0x18 with two levels gives
    // 3, 0x30 gives 2).
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("levels");
    QTest::addColumn<int>("replies");
    QTest::newRow("doser 1.0.0.0") << 0x08 << hex("01 00 00 00") << 1;
    QTest::newRow("two levels") << 0x08 << hex("01 02 00 00") << 2;
    QTest::newRow("four levels") << 0x08 << hex("01 02 03 04") << 4;
    QTest::newRow("all zero") << 0x08 << hex("00 00 00 00") << 0;
    QTest::newRow("full route") << 0x28 << hex("01 02 03 00") << 1;
    QTest::newRow("full route + extra") << 0x30 << hex("01 00 00 00") << 2;
    QTest::newRow("extra + levels") << 0x18 << hex("01 02 00 00") << 3;
}

void TestVelk21Packet::expectedReplies()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, levels);
    QFETCH(int, replies);
    VELK21DataPacket p;
    p.destination.zerobyte = quint8(flags);
    for (int i = 0; i < 4; ++i)
        p.destination.address[i] = quint8(levels[i]);
    QCOMPARE(int(Velk21::expectedReplies(p.destination)), replies);
    // Encoding must succeed and store the same count into the packet.
    QVERIFY(!encodeRequest(p).isEmpty());
    QCOMPARE(int(p.expectedReplies), replies);
}

void TestVelk21Packet::addressPacket()
{
    VELK21DestAddressPacket a;
    a.zerobyte = 0xFF; // only the low six bits travel
    a.address[0] = 1;
    a.address[3] = 31;
    quint8 out[6];
    QCOMPARE(Velk21::encodeAddress(a, out), 6);
    // 0xFF keeps its low six bits 0x3F, and the encoder adds marker 0x80, giving 0xBF.
    QCOMPARE(int(out[0]), 0xBF);
    QCOMPARE(Velk21::encodeAddress(a, nullptr), -1);

    VELK21DestAddressPacket b;
    QCOMPARE(Velk21::decodeAddress(out, 6, b), 6);
    // The decoded flags hold the six bits without the marker.
    QCOMPARE(int(b.zerobyte), 0x3F);
    QCOMPARE(int(b.address[3]), 31);
    QCOMPARE(Velk21::decodeAddress(out, 5, b), -1);
    // Flipping one checksum bit must make an otherwise valid address part fail.
    out[5] ^= 1;
    QCOMPARE(Velk21::decodeAddress(out, 6, b), -1);
}

void TestVelk21Packet::replyDecodes()
{
    VELK21DataPacket sent = replyFrom1(130, 0, 0x92, 0xDEADBEEF);
    const QByteArray wire = encodeData(sent);
    // Reply flags 0x04 travel with both marker bits added, as 0xC4.
    QCOMPARE(quint8(wire[0]), quint8(0xC4));
    QCOMPARE(quint8(wire[3]), quint8(0x02));

    VELK21DataPacket p;
    // Fields preset before decoding show which ones decodeReply resets to 0 (packetOrigin,
    // expectedReplies) and which it leaves alone (destination).
    p.destination.zerobyte = 0x08;
    p.destination.address[0] = 1;
    p.expectedReplies = 1;
    p.packetOrigin = 2;
    // A reply is 12 bytes, with no address part.
    QCOMPARE(Velk21::decodeReply(bytes(wire), wire.size(), p), 12);
    QCOMPARE(int(p.zerobyte), 0xC4); // as received, with the marker bits
    QCOMPARE(int(p.ao), 1);
    QCOMPARE(int(p.ntxt), 5);
    QCOMPARE(int(p.code), 130);
    QCOMPARE(int(p.status), 0x92);
    // Every byte of 0xDEADBEEF has bit 7 set, so each one comes back through mainbits.
    QCOMPARE(Velk21::integerValue(p), 0xDEADBEEFu);
    QCOMPARE(int(p.packetOrigin), 0);
    QCOMPARE(int(p.expectedReplies), 0);
    QCOMPARE(int(p.destination.address[0]), 1); // the destination is left alone
    QCOMPARE(int(p.destination.zerobyte), 0x08);
}

void TestVelk21Packet::replyErrors_data()
{
    QTest::addColumn<QByteArray>("wire");
    // The error codes are -1 for size, -2 for first byte, -3 for a high bit and -4 for the
    // checksum, matching the texts in errorTexts_data.
    QTest::addColumn<int>("error");
    const QByteArray good = encodeData(replyFrom1(2, 0, 0, 1234));

    QTest::newRow("11 bytes") << good.left(11) << -1;
    QTest::newRow("13 bytes") << good + char(0) << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    // Each value lacks at least one of the two marker bits 0xC0. The checksum is made valid, so
    // only the first-byte check can reject the row.
    for (int first : {0x80, 0x88, 0xBF, 0x44, 0x04}) {
        QByteArray w = good;
        w[0] = char(first);
        fixCrc(w);
        QTest::newRow(qPrintable(QStringLiteral("first byte %1").arg(first, 2, 16))) << w << -2;
    }
    QByteArray high7 = good;
    high7[7] = char(0x85);
    fixCrc(high7);
    QTest::newRow("byte 7 = 0x85, checksum right") << high7 << -3;
    QByteArray highMainbits = good;
    highMainbits[10] = char(0x80);
    fixCrc(highMainbits);
    QTest::newRow("mainbits bit 7") << highMainbits << -3;
    QByteArray badCrc = good;
    badCrc[11] = char(badCrc[11] ^ 0x01);
    QTest::newRow("checksum") << badCrc << -4;
    QByteArray flipped = good;
    // Bit 4 of a data byte is flipped while the checksum is left as it was, so the row must be
    // rejected with -4.
    flipped[6] = char(flipped[6] ^ 0x10);
    QTest::newRow("flipped data bit") << flipped << -4;
    // Checks run in order: a bad first byte wins over a high bit elsewhere.
    QByteArray both = high7;
    // The checksum is stale after this change as well, so -2 also takes precedence over -4.
    both[0] = char(0x84);
    QTest::newRow("first byte before high bit") << both << -2;
}

void TestVelk21Packet::replyErrors()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, error);
    // A failing decode must leave every field of the packet as it was.
    VELK21DataPacket p = replyFrom1(7, 7, 7, 7);
    const VELK21DataPacket before = p;
    QCOMPARE(Velk21::decodeReply(bytes(wire), wire.size(), p), error);
    QCOMPARE(p, before);
}

void TestVelk21Packet::errorTexts_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("trace");
    QTest::newRow("-1") << -1 << "Ошибка: неверный размер пакета"
                        << "VELK21Link неверный размер пакета\n";
    QTest::newRow("-2") << -2 << "Ошибка: биты 8 и 7 пакета подтверждения не взведены"
                        << "VELK21Link биты 8 и 7 пакета подтверждения не взведены\n";
    QTest::newRow("-3") << -3 << "Ошибка: старший бит не занулен"
                        << "VELK21Link старший бит не занулен\n";
    QTest::newRow("-4") << -4 << "Ошибка: неверная контрольная сумма"
                        << "VELK21Link неверная контрольная сумма\n";
    // The success value 12 and the unknown code -5 both give empty strings.
    QTest::newRow("12") << 12 << QString() << QString();
    QTest::newRow("-5") << -5 << QString() << QString();
}

void TestVelk21Packet::errorTexts()
{
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(QString, trace);
    QCOMPARE(Velk21::decodeErrorText(error), message);
    QCOMPARE(Velk21::decodeErrorTrace(error), trace);
}

// The first three bytes hold the scaled value as little-endian 24-bit two's complement, and the
// fourth holds the decimals. For example -1.5 * 10 = -15 = 0xFFFFF1 gives F1 FF FF.
void TestVelk21Packet::fixedPoint_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("readBack");
    QTest::newRow("12.5 / 1") << 12.5 << 1 << hex("7D 00 00 01") << 12.5;
    QTest::newRow("-1.5 / 1") << -1.5 << 1 << hex("F1 FF FF 01") << -1.5;
    // 0.05 * 10 is rounded to 1, and -0.05 * 10 to -1, so the value read back is 0.1 and -0.1.
    QTest::newRow("0.05 / 1 rounds up") << 0.05 << 1 << hex("01 00 00 01") << 0.1;
    QTest::newRow("-0.05 / 1 rounds down") << -0.05 << 1 << hex("FF FF FF 01") << -0.1;
    QTest::newRow("0 / 3") << 0.0 << 3 << hex("00 00 00 03") << 0.0;
    // 1234.567 * 1000 = 1234567 = 0x12D687, stored low byte first.
    QTest::newRow("1234.567 / 3") << 1234.567 << 3 << hex("87 D6 12 03") << 1234.567;
    QTest::newRow("integer 100 / 0") << 100.0 << 0 << hex("64 00 00 00") << 100.0;
    QTest::newRow("largest") << 8388607.0 << 0 << hex("FF FF 7F 00") << 8388607.0;
    QTest::newRow("smallest") << -8388608.0 << 0 << hex("00 00 80 00") << -8388608.0;
    // Beyond 24 bits the value wraps (only the low 24 bits travel).
    QTest::newRow("wraps") << 8388608.0 << 0 << hex("00 00 80 00") << -8388608.0;
    // Beyond the 64-bit range the product is clamped to +-9e18 first.
    QTest::newRow("huge clamps") << 1e300 << 0 << hex("00 00 84 00") << -8126464.0;
    QTest::newRow("-huge clamps") << -1e300 << 0 << hex("00 00 7C 00") << 8126464.0;
}

void TestVelk21Packet::fixedPoint()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QByteArray, data);
    QFETCH(double, readBack);
    VELK21DataPacket p;
    Velk21::setFixedValue(p, value, digits);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(p.data), 4), data);
    QCOMPARE(Velk21::fixedValue(p), readBack);

    // Through the wire and back (eighth bits via mainbits).
    p.zerobyte = Velk21::DataReply;
    const QByteArray wire = encodeData(p);
    VELK21DataPacket q;
    QCOMPARE(Velk21::decodeReply(bytes(wire), wire.size(), q), 12);
    QCOMPARE(Velk21::fixedValue(q), readBack);
}

void TestVelk21Packet::fixedPointNonFinite()
{
    for (double x :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        VELK21DataPacket p;
        // All four bytes are set first, so the check below proves that a non-finite value
        // overwrites them all. The result is a zero value with decimals byte 1.
        Velk21::setIntegerValue(p, 0xFFFFFFFF);
        Velk21::setFixedValue(p, x, 1);
        QCOMPARE(Velk21::integerValue(p), 0x01000000u);
    }
}

void TestVelk21Packet::integerValue()
{
    VELK21DataPacket p;
    Velk21::setIntegerValue(p, 0x01020304);
    // The integer is stored little-endian: data[0] holds the lowest byte.
    QCOMPARE(int(p.data[0]), 0x04);
    QCOMPARE(int(p.data[3]), 0x01);
    QCOMPARE(Velk21::integerValue(p), 0x01020304u);
    Velk21::setIntegerValue(p, quint32(-1)); // a signed -1 reads back unsigned
    QCOMPARE(Velk21::integerValue(p), 4294967295u);
}

void TestVelk21Packet::plainValues()
{
    // A default-constructed packet must be zero in every byte, padding included, since the whole
    // object is compared as raw memory.
    const VELK21DataPacket zero;
    const QByteArray raw(reinterpret_cast<const char*>(&zero), sizeof zero);
    QCOMPARE(raw, QByteArray(int(sizeof zero), '\0'));

    // Registration makes both type names resolvable through QMetaType::fromName.
    Velk21::registerMetaTypes();
    QVERIFY(QMetaType::fromName("VELK21DataPacket").isValid());
    QVERIFY(QMetaType::fromName("VELK21DestAddressPacket").isValid());
    VELK21DataPacket p = replyFrom1(44, 0, 2, 77);
    const QVariant v = QVariant::fromValue(p);
    QCOMPARE(v.value<VELK21DataPacket>(), p);
}

void TestVelk21Packet::framing_data()
{
    // Bytes fed one at a time into 12-byte packets; "packets" are the complete
    // packets afterwards, "position" the bytes held.
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("packets");
    QTest::addColumn<int>("position");
    // Both replies are valid 12-byte packets, with different code, index and value, so a mix-up
    // shows in the comparison.
    const QByteArray r = encodeData(replyFrom1(2, 0, 0, 1234));
    const QByteArray s = encodeData(replyFrom1(3, 1, 0, 99));
    QTest::newRow("one packet") << r << r << 12;
    QTest::newRow("noise without markers") << hex("00 7F 80 84 C0 BF") + r << r << 12;
    QTest::newRow("repeated first byte") << r.left(1) + r << r << 12;
    QTest::newRow("start inside a packet") << r.left(7) + r << r << 12;
    // The 0x85 byte drops the seven bytes held before it, and is itself dropped.
    QTest::newRow("high byte inside drops both") << r.left(7) + hex("85") + r << r << 12;
    QTest::newRow("two packets") << r + s << r + s << 24;
    // Position 17 is the 12 complete bytes plus the five held from the second packet.
    QTest::newRow("second packet partial") << r + s.left(5) << r << 17;
    // 01 is ignored and C4 starts a packet; the high byte 0x85 then drops that partial packet but
    // not the complete one before it.
    QTest::newRow("complete packets stay") << r + hex("01 C4 02 85") << r << 12;
    // A request data part's first byte, 0xC0, is not taken as the start of a reply, so nothing is
    // held.
    QTest::newRow("data packet of a request") << hex("C0 1F") << QByteArray() << 0;
}

void TestVelk21Packet::framing()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, packets);
    QFETCH(int, position);
    // 64 bytes is more than the 24 that the longest row keeps.
    QByteArray buffer(64, '\0');
    int p = 0;
    for (char c : stream)
        p = Velk21::frameReplyByte(reinterpret_cast<quint8*>(buffer.data()), p, 12, quint8(c));
    QCOMPARE(p, position);
    // Only whole packets are compared: 17 bytes held gives 17 / 12 * 12 = 12.
    QCOMPARE(buffer.left(p / 12 * 12), packets);
}

QTEST_GUILESS_MAIN(TestVelk21Packet)
#include "tst_velk21packet.moc"
