#pragma once
// The parameter map of the B358 dosing controller as data: one row per
// controller command (code, parameter, value coding, description, full-update
// flag), in the order in which the controller's device builds its command
// table, plus the device's own poll lists and small lookup helpers.
//
// GUI-free, Qt Core only. The table is a constant array with static storage:
// no ownership, safe to read from any thread.
//
// The data-type numbers are those of Command_Types::DataType (0..3 fixed
// point written with that many decimals, 4 unsigned 32-bit integer, 8 key
// only); B358CommandTable::DataType uses the same numbers so that a device can
// static_cast between the two.
#include <QString>
#include <QtGlobal>

#include "protocol/b358codes.h"

#include <array>
#include <cstddef>
#include <optional>

namespace B358CommandTable
{

enum DataType : int {
    FIXED_POINT_0 = 0, // fixed point, written with 0 decimals
    FIXED_POINT_1 = 1,
    FIXED_POINT_2 = 2,
    FIXED_POINT_3 = 3,
    UNSIGNED_INTEGER = 4, // unsigned 32-bit integer
    KEY_ONLY = 8          // no value: the command only serves as a lookup key
};

// One command of the controller.
struct Row {
    quint8 code;
    quint8 param;
    // UTF-8 text exactly as the controller's table names it; devices pass it
    // through the translation function in the context "B358".
    const char* description;
    DataType dataType;   // start value; see dataTypeForWeightDigits()
    bool fullUpdate;     // read during a full update; false for the action commands
    bool action;         // the command makes the controller do something
    const char* meaning; // short English note for developers, not shown to users

    int key() const { return code * 256 + param; }
    QString descriptionText() const { return QString::fromUtf8(description); }
};

inline constexpr std::size_t RowCount = 70;

// All commands, in the order of the device's command table.
const std::array<Row, RowCount>& rows();

// key of a (code, param) pair, the key of a device's command table.
constexpr int commandKey(quint8 code, quint8 param)
{
    return code * 256 + param;
}

// The row of (code, param), or nullptr when the controller has no such command.
const Row* find(quint8 code, quint8 param);
const Row* findByKey(int key);
// Position of (code, param) in rows(), or -1.
int indexOf(quint8 code, quint8 param);

// Weight data types follow the controller: once the controller reports its
// weight decimals (CODE_DECIMAL_DIGITS, PARAM_OF_WEIGHTS), every command whose
// data type is not UNSIGNED_INTEGER and whose code is not a time or a conveyor
// setting (isTimeCode, isConveyorCode) is written with the reported decimals.
bool followsWeightDigits(const Row& row);
// The data type a row gets when the controller reports `weightDigits` weight
// decimals: the row's own type when it does not follow the weight digits,
// otherwise weightDigits when it is 1, 2 or 3, else FIXED_POINT_0.
DataType dataTypeForWeightDigits(const Row& row, int weightDigits);
bool isFixedPoint(DataType type);

// A (code, param) pair of a poll list.
struct PollEntry {
    quint8 code;
    quint8 param;
};
// The device's own poll lists: permanent data (0,0), (0,8), (71,0) and the
// connection check (0,0), (65,0).
const std::array<PollEntry, 3>& permanentPollList();
const std::array<PollEntry, 2>& checkPollList();

// The controller's error texts by error number (0 is the lost connection):
// Russian sources, translated in context "B358" (the screen's language by
// the device, the records' language by the event log).
inline constexpr int ErrorTextCount = 22;
const std::array<const char*, ErrorTextCount>& errorTexts();

// The controller's work-phase texts by phase number (Phase), translated in
// context "B358" like the error texts.
const std::array<const char*, PhaseCount>& phaseTexts();

} // namespace B358CommandTable
