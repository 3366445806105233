/*
 * Converts VELK21 packet values to and from their wire bytes, and supplies the helpers around
 * them: a table-driven 7-bit CRC, a reply framer, error texts, and the fixed-point and integer
 * views of the four data bytes. Encoders move each field's eighth bit into the mainbits byte and
 * append the CRC. Decoders check the marker bits, the clear high bits and the CRC before they
 * write anything into the packet, then rebuild the fields through takeDataFields. The CRC tables
 * are built at compile time from crcStep, and no function keeps state between calls.
 */
#include "protocol/velk21packet.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace Velk21
{

namespace
{

// Positions inside a data packet.
constexpr int MainbitsByte = 10;
constexpr int CrcByte = 11;

// The six bytes whose eighth bit travels in mainbits, in mainbits bit order.
void eighthBitFields(const VELK21DataPacket& p, quint8 (&out)[7])
{
    // The array index is the bit position in mainbits: code is bit 0 and data3 is bit 6.
    // takeDataFields reads the bits back in this same order.
    out[0] = p.code;
    out[1] = p.index;
    out[2] = p.status;
    for (int i = 0; i < 4; ++i)
        out[3 + i] = p.data[i];
}

// Fills the data fields of p from 12 bytes already checked for shape and CRC.
void takeDataFields(const quint8* b, VELK21DataPacket& p)
{
    const quint8 mainbits = b[MainbitsByte];
    // Puts bit `bit` of mainbits back as bit 7 of the 7-bit wire byte. For example, b[3] = 0x05
    // with mainbits bit 0 set gives code 0x85.
    auto withBit = [mainbits](quint8 low, int bit) -> quint8 {
        return quint8(low | (((mainbits >> bit) & 1) << 7));
    };
    p.ao = b[1];
    p.ntxt = b[2];
    p.code = withBit(b[3], 0);
    p.index = withBit(b[4], 1);
    p.status = withBit(b[5], 2);
    for (int i = 0; i < 4; ++i)
        p.data[i] = withBit(b[6 + i], 3 + i);
    // zerobyte is not touched here; each caller sets it in its own way.
    p.expectedReplies = 0;
    p.packetOrigin = OriginWire;
}

bool highBitsClear(const quint8* b, int from, int to)
{
    // Both ends of the range are included.
    for (int i = from; i <= to; ++i)
        if (b[i] & 0x80)
            return false;
    return true;
}

} // namespace

namespace
{
// One byte through the register, bit by bit (least significant first).
constexpr quint8 crcStep(quint8 r, quint8 byte)
{
    for (int bit = 0; bit < 8; ++bit) {
        // Shifting into an 8-bit value drops the old bit 7, so the x^7 term needs no xor of its
        // own. The bit 7 left set here is shifted out on the next step or masked off by crc7.
        r = quint8((r << 1) | ((byte >> bit) & 1));
        if (r & 0x80)
            r ^= 0x09;
    }
    return r;
}

// The step is linear in the register and the byte, so one byte's step is
// the register's part (the byte 0) xor the byte's part (the register 0).
// Bit 7 of the register is shifted out before it counts: 128 entries do.
struct CrcTables {
    quint8 byRegister[128] = {};
    quint8 byByte[256] = {};
};

constexpr CrcTables makeCrcTables()
{
    CrcTables t;
    // Because the first shift in crcStep drops bit 7, a register value and its low seven bits give
    // the same step, so crc7 indexes this table with r & 0x7F.
    for (int r = 0; r < 128; ++r)
        t.byRegister[r] = crcStep(quint8(r), 0);
    for (int b = 0; b < 256; ++b)
        t.byByte[b] = crcStep(0, quint8(b));
    return t;
}

constexpr CrcTables crcTables = makeCrcTables();
} // namespace

quint8 crc7(const quint8* bytes, int length)
{
    quint8 r = 0;
    // Example: for the single byte 0x01 the register climbs 1, 2, 4 … 0x80 and then takes the xor
    // 0x09, so byByte[1] is 0x89 and crc7 returns 0x09. A length of 0 returns 0.
    for (int i = 0; i < length; ++i)
        r = crcTables.byRegister[r & 0x7F] ^ crcTables.byByte[bytes[i]];
    return r & 0x7F;
}

quint8 expectedReplies(const VELK21DestAddressPacket& destination)
{
    // Example: flags 0x10 with levels {3,5,0,0} expect 1 + 2 = 3 replies. With flags 0x30 the
    // levels are ignored, giving 1 + 1 = 2.
    int n = (destination.zerobyte & DestExtraReply) ? 1 : 0;
    if (destination.zerobyte & DestFullRoute) {
        n += 1;
    } else {
        for (quint8 level : destination.address)
            if (level != 0)
                ++n;
    }
    return quint8(n);
}

int encodeAddress(const VELK21DestAddressPacket& destination, quint8* out)
{
    if (!out)
        return -1;
    // Bit 7 marks a packet start and bit 6 stays 0 for an address packet. Levels are masked to
    // seven bits but not checked against MaxAddressLevel.
    out[0] = quint8(0x80 | (destination.zerobyte & 0x3F));
    for (int i = 0; i < 4; ++i)
        out[1 + i] = destination.address[i] & 0x7F;
    out[5] = crc7(out, 5);
    return AddressPacketSize;
}

int decodeAddress(const quint8* bytes, int length, VELK21DestAddressPacket& destination)
{
    if (!bytes || length != AddressPacketSize)
        return -1;
    // Every check runs before destination is written, so a rejected packet leaves it as it was.
    if ((bytes[0] & 0xC0) != 0x80 || !highBitsClear(bytes, 1, 4) || bytes[5] != crc7(bytes, 5))
        return -1;
    destination.zerobyte = bytes[0] & 0x3F;
    bool levelsValid = true;
    for (int i = 0; i < 4; ++i)
        levelsValid = levelsValid && bytes[1 + i] <= MaxAddressLevel;
    if (levelsValid)
        for (int i = 0; i < 4; ++i)
            destination.address[i] = bytes[1 + i];
    return AddressPacketSize;
}

int encodeData(const VELK21DataPacket& packet, quint8* out)
{
    if (!out)
        return -1;
    quint8 fields[7];
    eighthBitFields(packet, fields);
    // 0xC0 sets both marker bits: packet start and data packet.
    out[0] = quint8(0xC0 | (packet.zerobyte & 0x3F));
    out[1] = packet.ao & 0x7F;
    out[2] = packet.ntxt & 0x7F;
    quint8 mainbits = 0;
    for (int i = 0; i < 7; ++i) {
        out[3 + i] = fields[i] & 0x7F;
        // Example: code 0x85 goes out as 0x05 and sets mainbits bit 0. mainbits never exceeds
        // 0x7F, so it keeps bit 7 clear like every non-first byte.
        mainbits |= quint8(((fields[i] >> 7) & 1) << i);
    }
    out[MainbitsByte] = mainbits;
    // The CRC covers bytes 0..10, mainbits included.
    out[CrcByte] = crc7(out, CrcByte);
    return DataPacketSize;
}

int encodeRequest(VELK21DataPacket& packet, quint8* out)
{
    if (!out)
        return -1;
    // out must hold 18 bytes: the 6 address bytes, then the data packet at offset 6.
    encodeAddress(packet.destination, out);
    encodeData(packet, out + AddressPacketSize);
    packet.expectedReplies = expectedReplies(packet.destination);
    return RequestSize;
}

int decodeRequest(const quint8* bytes, int length, VELK21DataPacket& packet)
{
    if (!bytes || length != RequestSize)
        return -1;
    const quint8* d = bytes + AddressPacketSize;
    // Both halves are validated before any field is written, so a failing request leaves packet
    // unchanged. After this, decodeAddress can only skip the levels.
    if ((bytes[0] & 0xC0) != 0x80 || (d[0] & 0xC0) != 0xC0)
        return -1;
    if (!highBitsClear(bytes, 1, 4) || !highBitsClear(d, 1, MainbitsByte))
        return -1;
    if (bytes[5] != crc7(bytes, 5) || d[CrcByte] != crc7(d, CrcByte))
        return -1;
    decodeAddress(bytes, AddressPacketSize, packet.destination);
    takeDataFields(d, packet);
    // Stored without the marker bits, unlike decodeReply, which keeps the whole first byte.
    packet.zerobyte = d[0] & 0x3F;
    return RequestSize;
}

int decodeReply(const quint8* bytes, int length, VELK21DataPacket& packet)
{
    // The checks run in this order, so bytes with several problems report the first one found:
    // size, markers, high bits, checksum.
    if (!bytes || length != ReplySize)
        return DecodeBadSize;
    // Only the two marker bits are checked here; the 0x04 reply flag is checked only by
    // frameReplyByte.
    if ((bytes[0] & 0xC0) != 0xC0)
        return DecodeNoMarkers;
    if (!highBitsClear(bytes, 1, MainbitsByte))
        return DecodeHighBitSet;
    if (bytes[CrcByte] != crc7(bytes, CrcByte))
        return DecodeBadChecksum;
    packet.zerobyte = bytes[0];
    takeDataFields(bytes, packet);
    return ReplySize;
}

int frameReplyByte(quint8* buffer, int position, int replySize, quint8 byte)
{
    // Example with replySize 12: position 14 lies in the packet that starts at 12, while position
    // 24 is a packet boundary.
    const int slotStart = (position / replySize) * replySize;
    const bool startsPacket = (byte & ReplyStartMask) == ReplyStartMask;
    // At a boundary, a byte that does not carry all of the 0xC4 bits is dropped and position stays
    // where it was.
    if (position == slotStart) {
        if (!startsPacket)
            return position; // noise between packets
        buffer[position] = byte;
        return position + 1;
    }
    if (!(byte & 0x80)) {
        buffer[position] = byte;
        return position + 1;
    }
    // A packet start inside a packet: the partial packet is lost.
    if (!startsPacket)
        return slotStart;
    buffer[slotStart] = byte;
    return slotStart + 1;
}

QString decodeErrorText(int error)
{
    // Any value that is not a DecodeError, such as the byte count decodeReply returns on success,
    // gives an empty string.
    switch (error) {
    case DecodeBadSize:
        return QCoreApplication::translate("VELK21Packet", "Ошибка: неверный размер пакета");
    case DecodeNoMarkers:
        return QCoreApplication::translate("VELK21Packet",
                                           "Ошибка: биты 8 и 7 пакета подтверждения не взведены");
    case DecodeHighBitSet:
        return QCoreApplication::translate("VELK21Packet", "Ошибка: старший бит не занулен");
    case DecodeBadChecksum:
        return QCoreApplication::translate("VELK21Packet", "Ошибка: неверная контрольная сумма");
    default:
        return QString();
    }
}

QString decodeErrorTrace(int error)
{
    switch (error) {
    case DecodeBadSize:
        return QStringLiteral("VELK21Link неверный размер пакета\n");
    case DecodeNoMarkers:
        return QStringLiteral("VELK21Link биты 8 и 7 пакета подтверждения не взведены\n");
    case DecodeHighBitSet:
        return QStringLiteral("VELK21Link старший бит не занулен\n");
    case DecodeBadChecksum:
        return QStringLiteral("VELK21Link неверная контрольная сумма\n");
    default:
        return QString();
    }
}

double fixedValue(const VELK21DataPacket& packet)
{
    // data0..data2 form a little-endian 24-bit value, and data3 is taken as the number of decimal
    // places.
    const quint32 n =
        quint32(packet.data[0]) | (quint32(packet.data[1]) << 8) | (quint32(packet.data[2]) << 16);
    double divisor = 1.0;
    for (int i = 0; i < packet.data[3]; ++i)
        divisor *= 10.0;
    // Two's complement: for data {0xFF,0xFF,0xFF,2}, n is 0xFFFFFF, its complement plus one is 1,
    // so the value is -1/100 = -0.01.
    if (n & 0x800000)
        return -double(((~n) & 0xFFFFFF) + 1) / divisor;
    return double(n) / divisor;
}

void setFixedValue(VELK21DataPacket& packet, double x, int digits)
{
    double product = x;
    for (int i = 0; i < digits; ++i)
        product *= 10.0;
    // Adding ±0.5 before the truncating conversion rounds half away from zero: 2.5 becomes 3 and
    // -2.5 becomes -3.
    product += product >= 0 ? 0.5 : -0.5;
    // Converting a double outside the 64-bit range is undefined; such values
    // cannot be shown in 24 bits anyway, so clamp them first.
    constexpr double Limit = 9.0e18;
    qint64 m = 0;
    if (std::isfinite(product))
        m = qint64(std::clamp(product, -Limit, Limit));
    // Only the low 24 bits of the two's complement are kept, so -3 is stored as {0xFD,0xFF,0xFF};
    // larger magnitudes wrap.
    packet.data[0] = quint8(m & 0xFF);
    packet.data[1] = quint8((m >> 8) & 0xFF);
    packet.data[2] = quint8((m >> 16) & 0xFF);
    packet.data[3] = quint8(digits);
}

namespace
{
double powerOfTen(int digits)
{
    // Zero or negative digits give 1.
    double p = 1.0;
    for (int i = 0; i < digits; ++i)
        p *= 10.0;
    return p;
}
} // namespace

bool fixedValueFits(double x, int digits)
{
    if (!std::isfinite(x) || digits < 0)
        return false;
    double product = x * powerOfTen(digits);
    // Uses the same rounding as setFixedValue, so a value passes only when the mantissa it would
    // store is within range. Example: 8388608 with 0 digits fails, while -8388608.4 rounds to
    // -8388608 and fits.
    product += product >= 0 ? 0.5 : -0.5;
    const double m = std::trunc(product);
    return m >= double(FixedMantissaMin) && m <= double(FixedMantissaMax);
}

bool integerValueFits(double x)
{
    // trunc lets a fraction through: 4294967295.9 fits, but 4294967296 does not.
    return std::isfinite(x) && x >= 0.0 && std::trunc(x) <= IntegerValueMax;
}

QString valueRangeError(const QString& text, double x, bool fixedPoint, int digits)
{
    if (fixedPoint ? fixedValueFits(x, digits) : integerValueFits(x))
        return QString();
    QString low;
    QString high;
    if (fixedPoint) {
        // Example: digits 2 gives the limits -83886.08 and 83886.07.
        const int d = std::max(digits, 0);
        low = QString::number(double(FixedMantissaMin) / powerOfTen(d), 'f', d);
        high = QString::number(double(FixedMantissaMax) / powerOfTen(d), 'f', d);
    } else {
        low = QStringLiteral("0");
        high = QString::number(IntegerValueMax, 'f', 0);
    }
    return QCoreApplication::translate("VELK21Packet",
                                       "значение %1 вне допустимого диапазона: от %2 до %3")
        .arg(text.trimmed(), low, high);
}

quint32 integerValue(const VELK21DataPacket& packet)
{
    // data0 is least significant, and here data3 is the high byte, not a digit count.
    return quint32(packet.data[0]) | (quint32(packet.data[1]) << 8) |
           (quint32(packet.data[2]) << 16) | (quint32(packet.data[3]) << 24);
}

void setIntegerValue(VELK21DataPacket& packet, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        packet.data[i] = quint8((value >> (8 * i)) & 0xFF);
}

void registerMetaTypes()
{
    qRegisterMetaType<VELK21DataPacket>("VELK21DataPacket");
    qRegisterMetaType<VELK21DestAddressPacket>("VELK21DestAddressPacket");
}

} // namespace Velk21
