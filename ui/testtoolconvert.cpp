/*
 * Converts between the test window's text fields and the four data bytes of a VELK21DataPacket.
 * Numbers are read leniently by the local number helper and then coded or decoded by the Velk21
 * functions, so text that does not parse becomes 0 rather than an error.
 */
#include "ui/testtoolconvert.h"

#include <cmath>
#include <limits>

namespace TestToolConvert
{

namespace
{

// A comma becomes the decimal point, so "1,5" reads as 1.5; text that does not parse, and
// infinities or NaN, give 0.0.
double number(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

VELK21DataPacket packetOf(const DataBytes& data)
{
    VELK21DataPacket p;
    for (int i = 0; i < 4; ++i)
        p.data[i] = data[size_t(i)];
    return p;
}

} // namespace

quint8 hexByte(const QString& text)
{
    bool ok = false;
    // The text is parsed as a 64-bit value first, so longer text such as "1ff" still parses and is
    // then masked down to 0xff.
    const qulonglong v = text.trimmed().toULongLong(&ok, 16);
    return ok ? quint8(v & 0xff) : 0;
}

QString hexText(quint8 value)
{
    return QString::number(value, 16);
}

DataBytes dataFromNumber(const QString& text, bool fixedPoint, int digits)
{
    const double v = number(text);
    VELK21DataPacket p;
    if (fixedPoint) {
        Velk21::setFixedValue(p, v, digits);
    } else {
        // Truncate towards zero; out-of-range values are clamped first so the
        // conversion is defined, then the low 32 bits are kept.
        const double t = std::trunc(v);
        // A double outside qint64 has no defined conversion, hence the clamp. For example, -1.7
        // truncates to -1 and keeps 0xffffffff, and 1e20 clamps to the qint64 maximum, whose low
        // 32 bits are also 0xffffffff.
        const double lo = double(std::numeric_limits<qint64>::min());
        const double hi = 9.2233720368547748e18; // just below 2^63
        const qint64 i = t <= lo ? std::numeric_limits<qint64>::min()
                                 : (t >= hi ? std::numeric_limits<qint64>::max() : qint64(t));
        Velk21::setIntegerValue(p, quint32(quint64(i) & 0xffffffffu));
    }
    return {p.data[0], p.data[1], p.data[2], p.data[3]};
}

QString numberRangeError(const QString& text, bool fixedPoint, int digits)
{
    return Velk21::valueRangeError(text, number(text), fixedPoint, digits);
}

QString uintText(const DataBytes& data)
{
    return QString::number(Velk21::integerValue(packetOf(data)));
}

QString fixedText(const DataBytes& data)
{
    // The number of printed decimals is read from byte 3, the same byte where dataFromNumber
    // stores digits in fixed-point mode.
    return QString::number(Velk21::fixedValue(packetOf(data)), 'f', data[3]);
}

QString withDecimals(const QString& text, int digits)
{
    return QString::number(number(text), 'f', digits < 0 ? 0 : digits);
}

} // namespace TestToolConvert
