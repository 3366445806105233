#pragma once
// A reply's reading as a device decodes it, for a value the test writes as
// text: a number with a decimal point is fixed point with as many decimals as
// written, a whole number not below zero an unsigned integer, a negative
// whole number fixed point without decimals; anything else is a reading
// without a value (a key-only command).
#include <QString>

#include "protocol/command.h"
#include "protocol/commandreading.h"

inline CommandReading readingOf(quint8 code, quint8 param, const QString& text)
{
    bool number = false;
    text.toDouble(&number);
    int type = Command_Types::KEY_ONLY;
    if (number) {
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        if (point >= 0)
            type = int(text.size() - point - 1);
        else
            type = text.startsWith(QLatin1Char('-')) ? int(Command_Types::FIXED_POINT_0)
                                                     : int(Command_Types::UNSIGNED_INT32);
    }
    CommandData data{};
    Command::encodeText(type, text, data);
    return CommandReading::decode(code, param, type, data);
}
