#include "station/doserreplytable.h"

#include <iterator>

#include "station/doserinfo.h"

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
    {0, 0, [](DoserInfo& i, const QString& v, qint64) { i.weight = v.toDouble(); }},
    {0, 5, [](DoserInfo& i, const QString& v, qint64) { i.totalDoses = v.toUInt(nullptr, 10); }},
    {0, 6,
     [](DoserInfo& i, const QString& v, qint64 now) {
         bool ok = false;
         const quint32 c = v.toUInt(&ok, 10);
         if (!ok)
             return;
         i.totalWeightCounter = c;
         i.counterRead = true;
         i.counterReadMs = now;
     }},
    {0, 8, [](DoserInfo& i, const QString& v, qint64) { i.measuredProductivity = clamped(v); }},
    {32, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.doseWeight = clamped(v); }},
    {33, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.tolerancePlus = clamped(v); }},
    {34, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.toleranceMinus = clamped(v); }},
    {44, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.productivity = clamped(v); }},
    {54, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.algorithm = v.toInt(); }},
    {60, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.throughWeightMode = v.toInt(); }},
    {61, anyParam,
     [](DoserInfo& i, const QString& v, qint64) { i.productivityControl = v.toInt(); }},
    {63, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.fillingTempo = v.toInt(); }},
    {64, 0,
     [](DoserInfo& i, const QString& v, qint64) {
         i.decimalDigits = v.toInt();
         i.decimalDigitsRead = true;
     }},
    {65, 0,
     [](DoserInfo& i, const QString& v, qint64) {
         i.weightUnit = v.toInt();
         i.weightUnitRead = true;
     }},
    {66, 0, [](DoserInfo& i, const QString& v, qint64) { i.capacity = clamped(v); }},
    {80, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.uploadTime = clamped(v); }},
    {88, anyParam, [](DoserInfo& i, const QString& v, qint64) { i.uploadPeriod = clamped(v); }},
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
