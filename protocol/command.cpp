/*
 * Codes command values: text to numbers, fixed point as a 24-bit two's-complement integer plus a
 * digit count, and unsigned 32-bit integers, both least significant byte first. Encoding never
 * refuses a value of a coded type but truncates or wraps it, so callers check rangeError (which
 * defers to Velk21::valueRangeError) first.
 */
#include "protocol/command.h"

#include "protocol/velk21packet.h"

#include <QLocale>
#include <cmath>
#include <limits>

Command::Command(quint8 code, quint8 param, int dataType, const QString& description)
    : m_code(code), m_param(param), m_dataType(dataType), m_description(description)
{
}

int Command::key() const
{
    return commandKey(m_code, m_param);
}

double Command::textToNumber(const QString& text)
{
    bool ok = false;
    const double x = text.toDouble(&ok);
    // "inf" and "nan" convert, but no controller value is made of them.
    if (!ok || !std::isfinite(x))
        return 0.0;
    return x;
}

std::optional<double> Command::entryToNumber(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    // More than one separator in total, as in "1,000.5", is refused rather than guessed at.
    if (t.count(QLatin1Char(',')) + t.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

namespace
{
// Truncation towards zero into 64 bits; values beyond the range saturate
// instead of being undefined.
qint64 truncateTo64(double x)
{
    if (!std::isfinite(x))
        return 0;
    // 2^63 does not fit in qint64, and the cast would be undefined there, so values at or beyond
    // it saturate first.
    constexpr double lim = 9223372036854775807.0; // rounds to 2^63
    if (x >= lim)
        return std::numeric_limits<qint64>::max();
    if (x <= -lim)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(x);
}
} // namespace

QString Command::rangeError(int dataType, const QString& text, double value)
{
    if (!hasValue(dataType))
        return QString();
    return Velk21::valueRangeError(text, value, isFixedPoint(dataType),
                                   isFixedPoint(dataType) ? dataType : 0);
}

CommandData Command::writeFixedPoint(double value, int digits)
{
    double x = value;
    for (int i = 0; i < digits; ++i)
        x *= 10.0;
    // Rounds half away from zero before truncating: with 0 digits, 2.5 becomes 3.0 and then 3, and
    // -2.5 becomes -3.
    x += (x >= 0.0) ? 0.5 : -0.5;
    const qint64 m = truncateTo64(x);
    // Only the low 24 bits of the scaled integer are kept, so larger values wrap; data3 holds the
    // digit count.
    return CommandData{quint8(m & 0xFF), quint8((m >> 8) & 0xFF), quint8((m >> 16) & 0xFF),
                       quint8(digits)};
}

double Command::readFixedPoint(const CommandData& data)
{
    const quint32 n = quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16);
    double divisor = 1.0;
    for (int i = 0; i < data[3]; ++i)
        divisor *= 10.0;
    if (n & 0x800000)
        return -double((~n & 0xFFFFFF) + 1) / divisor;
    return double(n) / divisor;
}

CommandData Command::writeUInt32(quint32 value)
{
    return CommandData{quint8(value & 0xFF), quint8((value >> 8) & 0xFF),
                       quint8((value >> 16) & 0xFF), quint8((value >> 24) & 0xFF)};
}

quint32 Command::readUInt32(const CommandData& data)
{
    return quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16) |
           (quint32(data[3]) << 24);
}

bool Command::encodeText(int dataType, const QString& text, CommandData& data)
{
    return encodeNumber(dataType, textToNumber(text), data);
}

bool Command::encodeNumber(int dataType, double x, CommandData& data)
{
    if (!hasValue(dataType))
        return false;
    if (isFixedPoint(dataType)) {
        data = writeFixedPoint(x, dataType);
    } else {
        // Low 32 bits of the value truncated towards zero.
        data = writeUInt32(quint32(quint64(truncateTo64(x)) & 0xFFFFFFFFu));
    }
    return true;
}

QString Command::formatValue(int dataType, const CommandData& data)
{
    if (isFixedPoint(dataType))
        return QString("%1").arg(readFixedPoint(data), 0, 'f', int(data[3]));
    if (dataType == Command_Types::UNSIGNED_INT32)
        return QString::number(readUInt32(data));
    return QString();
}

VELK21Command::VELK21Command(quint8 code, quint8 param, int dataType, CommandType commandType,
                             const QString& description)
    : Command(code, param, dataType, description), m_commandType(commandType)
{
}
