#include "station/doserreplytable.h"

#include <iterator>

#include "protocol/b358codes.h"
#include "station/doserinfo.h"

using namespace B358CommandTable;

namespace DoserReplyTable
{
namespace
{

// Values the doser cannot have below zero are shown as zero.
double clamped(const QString& text)
{
    const double v = text.toDouble();
    return v < 0 ? 0.0 : v;
}

const Row rows[] = {
    {CODE_COUNTERS, PARAM_WEIGHT,
     [](DoserInfo& i, const QString& v, qint64) { i.weight = v.toDouble(); }},
    {CODE_COUNTERS, PARAM_TOTAL_DOSES,
     [](DoserInfo& i, const QString& v, qint64) { i.totalDoses = v.toUInt(nullptr, 10); }},
    {CODE_COUNTERS, PARAM_TOTAL_WEIGHT,
     [](DoserInfo& i, const QString& v, qint64 now) {
         bool ok = false;
         const quint32 c = v.toUInt(&ok, 10);
         if (!ok)
             return;
         i.totalWeightCounter = c;
         i.counterRead = true;
         i.counterReadMs = now;
     }},
    {CODE_COUNTERS, PARAM_MEASURED_PRODUCTIVITY,
     [](DoserInfo& i, const QString& v, qint64) { i.measuredProductivity = clamped(v); }},
    {CODE_DOSE_WEIGHT, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.doseWeight = clamped(v); }},
    {CODE_TOLERANCE_PLUS, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.tolerancePlus = clamped(v); }},
    {CODE_TOLERANCE_MINUS, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.toleranceMinus = clamped(v); }},
    {CODE_PRODUCTIVITY, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.productivity = clamped(v); }},
    {CODE_ALGORITHM, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.algorithm = v.toInt(); }},
    {CODE_THROUGH_MODE, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.throughWeightMode = v.toInt(); }},
    {CODE_PRODUCTIVITY_CONTROL, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.productivityControl = v.toInt(); }},
    {CODE_FILLING_TEMPO, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.fillingTempo = v.toInt(); }},
    {CODE_DECIMAL_DIGITS, PARAM_OF_WEIGHTS,
     [](DoserInfo& i, const QString& v, qint64) {
         i.decimalDigits = v.toInt();
         i.decimalDigitsRead = true;
     }},
    {CODE_WEIGHT_UNIT, PARAM_OF_WEIGHTS,
     [](DoserInfo& i, const QString& v, qint64) {
         i.weightUnit = v.toInt();
         i.weightUnitRead = true;
     }},
    {CODE_CAPACITY, PARAM_VALUE,
     [](DoserInfo& i, const QString& v, qint64) { i.capacity = clamped(v); }},
    {CODE_UPLOAD_TIME, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.uploadTime = clamped(v); }},
    {CODE_UPLOAD_PERIOD, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.uploadPeriod = clamped(v); }},
};

} // namespace

const Row* find(int code, int param)
{
    for (const Row& row : rows)
        if (row.code == code && (row.param == anyParam || row.param == param))
            return &row;
    return nullptr;
}

bool apply(DoserInfo& info, int code, int param, const QString& value, qint64 nowMs)
{
    const Row* row = find(code, param);
    if (!row)
        return false;
    row->apply(info, value, nowMs);
    return true;
}

} // namespace DoserReplyTable
