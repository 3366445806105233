#pragma once
// The doser's replies as data: one row per reply kind, naming the command,
// its parameter (or any parameter) and how the reading's number goes into
// the doser's status record. Replies no row names change nothing. Pure data
// and functions; any thread, owns nothing.
#include <QtGlobal>

struct CommandReading;
struct DoserInfo;

namespace DoserReplyTable
{

constexpr int anyParam = -1;

struct Row {
    int code;
    int param; // anyParam: every parameter of the code
    void (*apply)(DoserInfo& info, const CommandReading& reading, qint64 nowMs);
};

// The row for (code, param), or null.
const Row* find(int code, int param);
// Applies the reading (its code and parameter name the row) to the record;
// false when no row names it.
bool apply(DoserInfo& info, const CommandReading& reading, qint64 nowMs);

} // namespace DoserReplyTable
