#pragma once
// CommandWrite: the one place where a value to write is read, checked and
// coded for a command. Every writer calls it: the station when it queues an
// operator's parameter (to refuse at once), the poll loop when it sends the
// write (the command's data type may have changed meanwhile), the device
// when it is handed a value text, and the controller panel.
//
// Pure functions; any thread, owns nothing.
#include <QString>

#include <optional>

#include "protocol/command.h"

namespace CommandWrite
{

enum class Status {
    Ok,
    NotANumber, // the entry is no number: nothing may be sent (it would go out as 0)
    NoValue,    // the data type carries no value (key only, unknown)
    OutOfRange  // the data type cannot carry the value (it would wrap)
};

struct Encoded {
    Status status = Status::NotANumber;
    // The number as it is sent: the entry rounded to the decimals asked for.
    double value = 0;
    // That number as text: with the decimals asked for, else the entry with
    // the blanks around it removed and a decimal comma made a point.
    QString text;
    // The four data bytes (Ok only).
    CommandData data{};
    // OutOfRange: the message for the operator, naming the entry as typed.
    QString error;

    bool ok() const { return status == Status::Ok; }
};

// Reads entry as an operator's entry (Command::entryToNumber: blanks ignored,
// a comma is the decimal point, empty is 0), rounds it to `digits` decimals
// when given (the decimals the value is sent with), checks the rounded value
// against what dataType carries (Command::rangeError) and codes it.
Encoded encode(int dataType, const QString& entry, std::optional<int> digits = std::nullopt);

} // namespace CommandWrite
