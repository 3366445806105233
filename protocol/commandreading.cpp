/*
 * Decodes a reply's data bytes once, by the data type given, keeping the raw integer, the decimals
 * and the scaled value side by side. It also derives whole-number views of that value for callers
 * that need integers.
 */
#include "protocol/commandreading.h"

#include <cmath>
#include <limits>

CommandReading CommandReading::decode(quint8 code, quint8 param, int dataType,
                                      const CommandData& data)
{
    CommandReading r;
    r.code = code;
    r.param = param;
    r.dataType = dataType;
    r.data = data;
    if (Command::isFixedPoint(dataType)) {
        const quint32 n = quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16);
        // Sign-extends the 24 bits: 0xFFFFFF gives -1 and 0x800000 gives -8388608.
        r.raw = (n & 0x800000) ? qint64(n) - 0x1000000 : qint64(n);
        r.decimals = data[3];
        r.value = Command::readFixedPoint(data);
    } else if (dataType == Command_Types::UNSIGNED_INT32) {
        const quint32 n = Command::readUInt32(data);
        r.raw = n;
        r.value = double(n);
    }
    return r;
}

std::optional<quint32> CommandReading::unsignedValue() const
{
    if (dataType == Command_Types::UNSIGNED_INT32)
        return quint32(raw);
    if (Command::isFixedPoint(dataType) && value >= 0 && value == std::floor(value))
        return quint32(value); // at most 2^23 - 1
    return std::nullopt;
}

int CommandReading::intValue() const
{
    // Fractional values, valueless types and numbers beyond int range give 0 rather than a
    // truncated or wrapped number.
    if (!hasValue() || value != std::floor(value) ||
        value > double(std::numeric_limits<int>::max()) ||
        value < double(std::numeric_limits<int>::min()))
        return 0;
    return int(value);
}
