#pragma once
// CommandWrite: the one place where a value to write is read, checked and
// coded for a command. An operator's entry is read once, where it is taken
// (readEntry: the station when it queues a write, refusing at once what is
// no number); from there on the value is a number, coded for the command's
// data type where it is sent (encodeValue: the poll loop, whose command may
// have changed its data type meanwhile). encode does both in one step for a
// writer that sends the entry at once (the device when it is handed a value
// text, the controller panel's check).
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
    // the blanks around it removed and a decimal comma made a point (for a
    // number coded by encodeValue: its shortest fixed notation).
    QString text;
    // The four data bytes (Ok only).
    CommandData data{};
    // OutOfRange: the message for the operator, naming the entry as typed
    // (for a number: its text above).
    QString error;

    bool ok() const { return status == Status::Ok; }
};

// Reads entry as an operator's entry (Command::entryToNumber: blanks ignored,
// a comma is the decimal point, empty is 0) and rounds it to `digits`
// decimals when given (the decimals the value is sent with; halves are
// rounded as the decimal notation of the number with that many decimals
// rounds them). None when the entry is no number.
std::optional<double> readEntry(const QString& entry, std::optional<int> digits = std::nullopt);

// Checks a number against what dataType carries (Command::rangeError) and
// codes it (Command::encodeNumber: fixed point with the type's decimals).
// Never NotANumber for a finite value.
Encoded encodeValue(int dataType, double value);

// readEntry, then encodeValue; an OutOfRange message names the entry as typed.
Encoded encode(int dataType, const QString& entry, std::optional<int> digits = std::nullopt);

} // namespace CommandWrite
