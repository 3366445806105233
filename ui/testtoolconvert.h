#pragma once
// Text conversions of the protocol test window: hexadecimal packet fields
// and the data block as one number (fixed point or integer).
//
// Pure functions, no state; callable from any thread.
#include "protocol/velk21packet.h"

#include <QString>

#include <array>

namespace TestToolConvert
{

using DataBytes = std::array<quint8, 4>;

// A field's text read as a hexadecimal number: text that is not a number
// gives 0, and only the low 8 bits are used ("ff" -> 255, "1ff" -> 255).
quint8 hexByte(const QString& text);
// Lower-case hexadecimal without leading zeros ("0", "7d", "ff").
QString hexText(quint8 value);

// The data block from a decimal number: with fixedPoint, value x 10^digits
// rounded half away from zero in bytes 0..2 and digits in byte 3; otherwise
// the value truncated to an integer as 32-bit little-endian. A comma counts
// as the decimal point; text that is not a number gives 0.
DataBytes dataFromNumber(const QString& text, bool fixedPoint, int digits);

// Why a number cannot go into the data block as dataFromNumber codes it:
// empty when it fits (text that is not a number counts as 0), otherwise the
// operator's message (beyond the 24-bit fixed-point range for the digits, or
// negative or beyond 32 bits for the integer).
QString numberRangeError(const QString& text, bool fixedPoint, int digits);

// The data block read back: as an unsigned 32-bit integer in decimal, and as
// a fixed-point number printed with byte 3 as the number of decimals.
QString uintText(const DataBytes& data);
QString fixedText(const DataBytes& data);

// The decimal text of the number in text with the given decimals ("12.5" with
// 2 -> "12.50"); text that is not a number counts as 0.
QString withDecimals(const QString& text, int digits);

} // namespace TestToolConvert
