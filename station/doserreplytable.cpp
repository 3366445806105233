/*
 * Maps each doser reply, named by its command code and parameter, to a small function that writes
 * the reading into the doser's status record. apply() finds the row and runs it with the caller's
 * monotonic time. Only the total-weight counter row uses that time. It stamps counterReadMs and
 * sets counterRead, which together with the decimal-digits and weight-unit flags lets the weight
 * history book weight.
 */
#include "station/doserreplytable.h"

#include <iterator>

#include "protocol/b358codes.h"
#include "protocol/commandreading.h"
#include "station/doserinfo.h"

using namespace B358CommandTable;

namespace DoserReplyTable
{
namespace
{

// Values the doser cannot have below zero are shown as zero.
double clamped(const CommandReading& r)
{
    // For example, a reading of -0.5 is stored as 0.0, and 3.2 stays 3.2.
    return r.value < 0 ? 0.0 : r.value;
}

const Row rows[] = {
    {CODE_COUNTERS, PARAM_WEIGHT,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.weight = r.value; }},
    {CODE_COUNTERS, PARAM_TOTAL_DOSES,
     [](DoserInfo& i, const CommandReading& r, qint64) {
         // A reply with no unsigned value stores 0 here, while the counter row below keeps its old
         // value instead.
         i.totalDoses = r.unsignedValue().value_or(0);
     }},
    {CODE_COUNTERS, PARAM_TOTAL_WEIGHT,
     [](DoserInfo& i, const CommandReading& r, qint64 now) {
         const std::optional<quint32> c = r.unsignedValue();
         // Without an unsigned value nothing changes: counterRead stays as it was, and the counter
         // and its time stay too.
         if (!c)
             return;
         i.totalWeightCounter = *c;
         i.counterRead = true;
         i.counterReadMs = now;
     }},
    {CODE_COUNTERS, PARAM_MEASURED_PRODUCTIVITY,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.measuredProductivity = clamped(r); }},
    {CODE_DOSE_WEIGHT, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.doseWeight = clamped(r); }},
    {CODE_TOLERANCE_PLUS, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.tolerancePlus = clamped(r); }},
    {CODE_TOLERANCE_MINUS, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.toleranceMinus = clamped(r); }},
    {CODE_PRODUCTIVITY, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.productivity = clamped(r); }},
    {CODE_ALGORITHM, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.algorithm = r.intValue(); }},
    {CODE_THROUGH_MODE, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.throughWeightMode = r.intValue(); }},
    {CODE_PRODUCTIVITY_CONTROL, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.productivityControl = r.intValue(); }},
    {CODE_FILLING_TEMPO, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.fillingTempo = r.intValue(); }},
    {CODE_DECIMAL_DIGITS, PARAM_OF_WEIGHTS,
     [](DoserInfo& i, const CommandReading& r, qint64) {
         i.decimalDigits = r.intValue();
         // This flag and weightUnitRead are cleared while the connection is lost, so they show a
         // read on the present connection.
         i.decimalDigitsRead = true;
     }},
    {CODE_WEIGHT_UNIT, PARAM_OF_WEIGHTS,
     [](DoserInfo& i, const CommandReading& r, qint64) {
         i.weightUnit = r.intValue();
         i.weightUnitRead = true;
     }},
    {CODE_CAPACITY, PARAM_VALUE,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.capacity = clamped(r); }},
    {CODE_UPLOAD_TIME, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.uploadTime = clamped(r); }},
    {CODE_UPLOAD_PERIOD, anyParam,
     [](DoserInfo& i, const CommandReading& r, qint64) { i.uploadPeriod = clamped(r); }},
};

} // namespace

const Row* find(int code, int param)
{
    // Rows are tried in table order, and the first match wins. A row with anyParam matches every
    // parameter of its code, so (CODE_DOSE_WEIGHT, 5) finds the dose-weight row.
    for (const Row& row : rows)
        if (row.code == code && (row.param == anyParam || row.param == param))
            return &row;
    return nullptr;
}

bool apply(DoserInfo& info, const CommandReading& reading, qint64 nowMs)
{
    const Row* row = find(reading.code, reading.param);
    // A reply no row names leaves the record untouched.
    if (!row)
        return false;
    row->apply(info, reading, nowMs);
    return true;
}

} // namespace DoserReplyTable
