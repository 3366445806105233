/*
 * Reads an operator's entry into a number, optionally rounded through its decimal notation, then
 * checks and codes that number for a data type. encode chains the two and rewrites the result's
 * text and error so that they follow the entry rather than the number.
 */
#include "protocol/commandwrite.h"

#include <QLocale>
#include <cmath>

namespace CommandWrite
{

std::optional<double> readEntry(const QString& entry, std::optional<int> digits)
{
    const std::optional<double> number = Command::entryToNumber(entry);
    if (!number || !digits)
        return number;
    // The number as its notation with `digits` decimals reads: the value the
    // operator sees for the entry is the value that is sent.
    return QStringLiteral("%1").arg(*number, 0, 'f', *digits).toDouble();
}

Encoded encodeValue(int dataType, double value)
{
    Encoded e;
    if (!std::isfinite(value))
        return e; // NotANumber
    e.value = value;
    // The shortest fixed notation, for example 12.5 rather than 12.500000, is the text that a
    // range message names.
    e.text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!Command::hasValue(dataType)) {
        e.status = Status::NoValue;
        return e;
    }
    e.error = Command::rangeError(dataType, e.text, value);
    if (!e.error.isEmpty()) {
        e.status = Status::OutOfRange;
        return e;
    }
    Command::encodeNumber(dataType, value, e.data);
    e.status = Status::Ok;
    return e;
}

Encoded encode(int dataType, const QString& entry, std::optional<int> digits)
{
    const std::optional<double> number = readEntry(entry, digits);
    if (!number)
        return Encoded{}; // NotANumber
    Encoded e = encodeValue(dataType, *number);
    e.text = digits ? QStringLiteral("%1").arg(*number, 0, 'f', *digits)
                    : entry.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    // Only an out-of-range result gets its message rebuilt, from the entry as typed and e.value,
    // the rounded number.
    if (e.status == Status::OutOfRange)
        e.error = Command::rangeError(dataType, entry, e.value);
    return e;
}

} // namespace CommandWrite
