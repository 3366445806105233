#pragma once
// CommandReading: the value of one reply, decoded once from the packet's four
// data bytes by the data type its command had when the reply came. The
// station stores these numbers as they are; text is made only where a value
// is shown (text()).
//
// A plain value (copyable, registered as a meta type for queued signals); no
// ownership, any thread.
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "protocol/command.h"

struct CommandReading {
    quint8 code = 0;
    quint8 param = 0;
    // The command's data type (Command_Types::DataType); a type without a
    // value (key only, unknown) leaves every number 0.
    int dataType = Command_Types::KEY_ONLY;
    // The data bytes as they came.
    CommandData data{};
    // Fixed point: the signed 24-bit integer of data0..data2; unsigned
    // integer: the 32-bit value; 0 without a value.
    qint64 raw = 0;
    // Fixed point: the decimals the controller wrote (data3); otherwise 0.
    int decimals = 0;
    // raw / 10^decimals: the value in the controller's own unit of the
    // command (the doser's weight unit for weights, seconds for times).
    double value = 0;

    static CommandReading decode(quint8 code, quint8 param, int dataType, const CommandData& data);

    bool hasValue() const { return Command::hasValue(dataType); }
    // The value as an unsigned 32-bit whole number: an unsigned integer, or a
    // fixed-point value that is whole and not negative; none otherwise.
    std::optional<quint32> unsignedValue() const;
    // The value as a whole number in int range (options, digits, units); 0
    // when it is no such number.
    int intValue() const;
    // The value as the controller wrote it: fixed notation with its decimals,
    // the unsigned integer in decimal, empty without a value.
    QString text() const { return Command::formatValue(dataType, data); }
};

Q_DECLARE_METATYPE(CommandReading)
