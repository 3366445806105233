#pragma once
// The simulated controller's own view of its parameter map: for every command
// of the B358 command table, how the controller treats it (setting, read-only
// value, shift counter or action), its value at first power-up, the range it
// accepts and the decimals it answers with. One row per command, in the order
// of the command table. Constant data, readable from any thread.
#include "protocol/b358commandtable.h"

#include <array>

namespace B358Sim
{

enum class Access {
    Setting,      // stored; a write inside the range replaces the value
    ReadOnly,     // computed by the controller; writes are ignored
    ShiftCounter, // a counter that the operator may set (usually to 0)
    Action        // the write makes the controller act; the value is stored
};

// Decimals the controller answers a fixed-point command with.
inline constexpr int WeightDigits = -1; // the configured weight decimals (64, 0)

struct ParameterSpec {
    quint8 code;
    quint8 param;
    Access access;
    double initial; // value at first power-up, in the command's own unit
    double minimum; // writes outside [minimum, maximum] are refused
    double maximum;
    int digits; // WeightDigits or a fixed count; ignored for integer commands
};

const std::array<ParameterSpec, B358CommandTable::RowCount>& parameterSpecs();
const ParameterSpec* findSpec(quint8 code, quint8 param);

} // namespace B358Sim
