#pragma once
// Bus packets of the VELK21 protocol spoken by the dosing controllers, and
// their wire coding.
//
// A request is an address packet (6 bytes) followed by a data packet (12
// bytes); every reply is one 12-byte data packet. The first byte of each
// packet has bit 7 set (bit 6: 0 = address packet, 1 = data packet), every
// other byte has bit 7 clear, so a receiver can resynchronise on any byte with
// bit 7 set. The eighth bits of code, index, status and data0..data3 travel in
// the `mainbits` byte; the last byte of each packet is a 7-bit CRC.
//
// Everything here is pure: bytes in, values out. The packet types are plain
// values (copyable, all zeros when default-constructed) and are registered as
// Qt meta-types so that they cross threads in queued signals. No function
// here keeps state; all are callable from any thread.
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Destination of a request: flags and the four address levels (0..31 each).
struct VELK21DestAddressPacket {
    // Address flags; only the low six bits travel.
    //   0x20 full-route addressing: exactly one reply expected (plus one for 0x10)
    //   0x10 one further reply packet expected
    //   0x08 set by every device request
    quint8 zerobyte = 0;
    // Address levels 0..3 (request bytes addr_data_0 .. addr_data_3).
    quint8 address[4] = {0, 0, 0, 0};

    bool operator==(const VELK21DestAddressPacket&) const = default;
};

// One data packet with its destination. In a reply `destination` is that of
// the request it answers (the link fills it in).
struct VELK21DataPacket {
    VELK21DestAddressPacket destination;
    // Packet flags. 0x01 in a request: write (1) or read (0). 0x04: set in
    // every reply. 0x20: the no-answer packet of a full-route request. A
    // decoded reply keeps its first byte as received (marker bits included).
    quint8 zerobyte = 0;
    quint8 ao = 0;   // sender address (7 bits): the station puts 31
    quint8 ntxt = 0; // error, state or work-phase number (7 bits)
    quint8 code = 0;
    quint8 index = 0;
    quint8 status = 0;
    quint8 data[4] = {0, 0, 0, 0}; // data0 (least significant) .. data3
    // Replies a request expects; set by encodeRequest, 0 in decoded packets.
    quint8 expectedReplies = 0;
    // 0: decoded from the wire; 2: the no-answer packet made by the link.
    quint8 packetOrigin = 0;

    bool operator==(const VELK21DataPacket&) const = default;
};

Q_DECLARE_METATYPE(VELK21DestAddressPacket)
Q_DECLARE_METATYPE(VELK21DataPacket)

namespace Velk21
{

constexpr int AddressPacketSize = 6;
constexpr int DataPacketSize = 12;
constexpr int RequestSize = AddressPacketSize + DataPacketSize; // 18
constexpr int ReplySize = DataPacketSize;                       // 12

// Sender address the station puts into its requests.
constexpr quint8 StationAddress = 31;
// Highest valid address level.
constexpr quint8 MaxAddressLevel = 31;

// Destination flags.
constexpr quint8 DestFullRoute = 0x20;
constexpr quint8 DestExtraReply = 0x10;
constexpr quint8 DestDevice = 0x08;
// Data flags.
constexpr quint8 DataWrite = 0x01;
constexpr quint8 DataReply = 0x04;
constexpr quint8 DataNoAnswerFullRoute = 0x20;
// A reply's first byte AND this mask equals it (both marker bits and 0x04).
constexpr quint8 ReplyStartMask = 0xC4;

// packetOrigin values.
constexpr quint8 OriginWire = 0;
constexpr quint8 OriginNoAnswer = 2;

// Reply decoding errors.
enum DecodeError {
    DecodeBadSize = -1,     // length is not 12
    DecodeNoMarkers = -2,   // byte 0 lacks bits 7 and 6
    DecodeHighBitSet = -3,  // bit 7 set in one of bytes 1..10
    DecodeBadChecksum = -4, // byte 11 is not the crc7 of bytes 0..10
};

// 7-bit CRC (x^7 + x^3 + 1, bits fed least significant first, no inversion).
quint8 crc7(const quint8* bytes, int length);

// Replies a request with this destination expects:
// (1 if flag 0x10) + (1 if flag 0x20, else the number of non-zero levels).
quint8 expectedReplies(const VELK21DestAddressPacket& destination);

// Address packet: destination -> 6 bytes. Returns 6, or -1 when out is null.
int encodeAddress(const VELK21DestAddressPacket& destination, quint8* out);
// 6 bytes -> destination (flags without the marker bits). Returns 6, or -1
// when the bytes are not a valid address packet (destination unchanged).
// Levels above 31 are not taken (the levels stay as they were).
int decodeAddress(const quint8* bytes, int length, VELK21DestAddressPacket& destination);

// Data packet: the data fields -> 12 bytes (first byte 0xC0 | low six flag
// bits). Used for the second half of a request and by peers for replies.
// Returns 12, or -1 when out is null.
int encodeData(const VELK21DataPacket& packet, quint8* out);

// Request: packet -> 18 bytes; sets packet.expectedReplies. Returns 18, or -1
// when out is null.
int encodeRequest(VELK21DataPacket& packet, quint8* out);
// 18 bytes -> packet. Returns 18, or -1 when the bytes are not a valid
// request (packet unchanged). Flags are stored without marker bits; the
// address levels are taken only when all four are 0..31.
int decodeRequest(const quint8* bytes, int length, VELK21DataPacket& packet);

// 12 reply bytes -> the data fields of packet (its destination is left as
// it was). Returns 12 or a DecodeError; on error the packet is unchanged. On
// success packetOrigin and expectedReplies are 0.
int decodeReply(const quint8* bytes, int length, VELK21DataPacket& packet);

// Framing of reply bytes into packets of replySize bytes, resynchronising on
// bytes with bit 7 set. buffer[0, position) holds the bytes accepted so far:
// complete packets, then the start of the current one; position / replySize
// packets are complete. Returns the new position after `byte`:
// - first byte of a packet: kept only when (byte AND 0xC4) = 0xC4;
// - inside a packet: a byte with bit 7 clear is appended; one with bit 7 set
//   abandons the partial packet and, when it matches 0xC4, starts it anew.
// The caller makes sure buffer has room for position + 1 bytes and that
// replySize > 0.
int frameReplyByte(quint8* buffer, int position, int replySize, quint8 byte);

// System-message text of a decoding error ("Ошибка: ..."), empty for others.
QString decodeErrorText(int error);
// Standard-error text of a decoding error ("VELK21Link ...\n"), empty for others.
QString decodeErrorTrace(int error);

// Fixed-point value: data0..data2 a 24-bit two's-complement integer, data3
// the number of decimal digits.
double fixedValue(const VELK21DataPacket& packet);
// Stores x with the given digits, rounded half away from zero. A value that
// is not finite is stored as 0; a product beyond the 64-bit range is
// clamped before it is truncated to 24 bits.
void setFixedValue(VELK21DataPacket& packet, double x, int digits);

// Range of the values the data block carries. A fixed-point value fits when
// its rounded product x * 10^digits (as setFixedValue makes it) lies in
// -8388608 .. 8388607; an integer value fits when it is not negative and its
// part before the point is at most 4294967295. Values that do not fit would
// silently wrap in the data block: they are refused instead.
constexpr qint64 FixedMantissaMin = -0x800000;
constexpr qint64 FixedMantissaMax = 0x7FFFFF;
constexpr double IntegerValueMax = 4294967295.0;
bool fixedValueFits(double x, int digits);
bool integerValueFits(double x);
// The operator's message for a value that does not fit (empty when it does):
// "значение <text> вне допустимого диапазона: от <min> до <max>" with the
// limits written with the given decimals (0 for integers).
QString valueRangeError(const QString& text, double x, bool fixedPoint, int digits);

// Integer value: data0..data3 one unsigned 32-bit integer, data0 least
// significant.
quint32 integerValue(const VELK21DataPacket& packet);
void setIntegerValue(VELK21DataPacket& packet, quint32 value);

// Registers both packet types under their names ("VELK21DataPacket",
// "VELK21DestAddressPacket"). Safe to call more than once.
void registerMetaTypes();

} // namespace Velk21
