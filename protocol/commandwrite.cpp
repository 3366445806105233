#include "protocol/commandwrite.h"

namespace CommandWrite
{

Encoded encode(int dataType, const QString& entry, std::optional<int> digits)
{
    Encoded e;
    const std::optional<double> number = Command::entryToNumber(entry);
    if (!number)
        return e; // NotANumber
    if (digits) {
        e.text = QStringLiteral("%1").arg(*number, 0, 'f', *digits);
        e.value = e.text.toDouble();
    } else {
        e.text = entry.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
        e.value = *number;
    }
    if (!Command::hasValue(dataType)) {
        e.status = Status::NoValue;
        return e;
    }
    e.error = Command::rangeError(dataType, entry, e.value);
    if (!e.error.isEmpty()) {
        e.status = Status::OutOfRange;
        return e;
    }
    Command::encodeText(dataType, e.text, e.data);
    e.status = Status::Ok;
    return e;
}

} // namespace CommandWrite
