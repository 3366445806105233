#include "station/parameterranges.h"

#include <QCoreApplication>

#include <cmath>

#include "station/doserinfo.h"
#include "station/dosertexts.h"

namespace ParameterRanges
{
namespace
{

QString tr(const char* text)
{
    return QCoreApplication::translate("ParameterRanges", text);
}

// Where the upper limit of a parameter comes from.
enum class Upper { None, Capacity, Dose, Fixed };

struct Rule {
    int code;
    Quantity quantity;
    double low;
    bool lowIncluded;
    Upper upper;
    double fixedHigh; // with Upper::Fixed
    bool whole;
};

// clang-format off
constexpr Rule rules[] = {
    {32, Quantity::Weight,          0, false, Upper::Capacity, 0,          false}, // dose weight
    {33, Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // tolerance +
    {34, Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // tolerance -
    {44, Quantity::WeightPerMinute, 0, false, Upper::None,     0,          false}, // productivity
    {63, Quantity::Number,          1, true,  Upper::Fixed,    16,         true},  // filling tempo
    {66, Quantity::Weight,          0, false, Upper::None,     0,          false}, // capacity
    {67, Quantity::Weight,          0, false, Upper::Capacity, 0,          false}, // scale interval
    {68, Quantity::Weight,          0, false, Upper::Capacity, 0,          false}, // calibration weight
    {75, Quantity::Weight,          0, true,  Upper::Capacity, 0,          false}, // stability criterion
    {77, Quantity::Weight,          0, true,  Upper::Capacity, 0,          false}, // object threshold
    {80, Quantity::Seconds,         0, false, Upper::Fixed,    maxSeconds, false}, // upload time
    {81, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // agitators
    {82, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {83, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {84, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {85, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // coarse filling
    {86, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // tech. operations
    {87, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {88, Quantity::Seconds,         0, false, Upper::Fixed,    maxSeconds, false}, // upload period
    {89, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // autotare period
    {90, Quantity::Weight,          0, true,  Upper::Capacity, 0,          false}, // reject limits
    {91, Quantity::Weight,          0, true,  Upper::Capacity, 0,          false},
    {92, Quantity::Percent,         0, true,  Upper::Fixed,    100,        false}, // conveyor speed
    {93, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // reject timing
    {94, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {96, Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // flap, last part
    {97, Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // coarse off, last part
    {98, Quantity::Number,          0, true,  Upper::Fixed,    255,        true},  // piece feed speed
};
// clang-format on

QString number(double value, Quantity quantity, const Context& context)
{
    if (quantity == Quantity::Weight || quantity == Quantity::WeightPerMinute)
        return DoserTexts::fixed(value, context.weightDigits);
    return QString::number(value, 'g', 12);
}

QString unitOf(Quantity quantity, const Context& context)
{
    switch (quantity) {
    case Quantity::Weight:
        return context.weightUnit;
    case Quantity::WeightPerMinute:
        return context.weightUnit.isEmpty() ? QString() : context.weightUnit + tr("/мин");
    case Quantity::Seconds:
        return tr("с");
    case Quantity::Percent:
        return QStringLiteral("%");
    case Quantity::Number:
        break;
    }
    return QString();
}

std::optional<double> positive(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> v = DoserTexts::entryValue(text);
    if (!v || !(*v > 0))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<Range> rangeFor(int code, int param, const Context& context)
{
    if (param != 0)
        return std::nullopt;
    for (const Rule& rule : rules) {
        if (rule.code != code)
            continue;
        Range range;
        range.low = rule.low;
        range.lowIncluded = rule.lowIncluded;
        range.whole = rule.whole;
        range.quantity = rule.quantity;
        switch (rule.upper) {
        case Upper::None:
            break;
        case Upper::Capacity:
            range.high = context.capacity;
            break;
        case Upper::Dose:
            range.high = context.doseWeight;
            break;
        case Upper::Fixed:
            range.high = rule.fixedHigh;
            break;
        }
        return range;
    }
    return std::nullopt;
}

bool contains(const Range& range, double value)
{
    if (!std::isfinite(value))
        return false;
    if (range.lowIncluded ? value < range.low : value <= range.low)
        return false;
    if (range.high && value > *range.high)
        return false;
    return !range.whole || value == std::floor(value);
}

QString rangeText(const Range& range, const Context& context)
{
    const QString low = number(range.low, range.quantity, context);
    QString text;
    if (range.high) {
        const QString high = number(*range.high, range.quantity, context);
        text = range.lowIncluded ? tr("от %1 до %2").arg(low, high)
                                 : tr("больше %1 и не больше %2").arg(low, high);
    } else {
        text = range.lowIncluded ? tr("не меньше %1").arg(low) : tr("больше %1").arg(low);
    }
    const QString unit = unitOf(range.quantity, context);
    if (!unit.isEmpty())
        text += u' ' + unit;
    if (range.whole)
        text += tr(", целое число");
    return text;
}

QString keypadText(int code, int param, const Context& context)
{
    const std::optional<Range> range = rangeFor(code, param, context);
    if (!range)
        return QString();
    return tr("допустимо: %1").arg(rangeText(*range, context));
}

Judgement judge(int code, int param, const QString& entry, std::optional<double> current,
                const Context& context)
{
    const std::optional<Range> range = rangeFor(code, param, context);
    const std::optional<double> value = DoserTexts::entryValue(entry);
    if (!range || !value)
        return {};
    if (!contains(*range, *value))
        return {Verdict::Refused, tr("значение %1 вне допустимого диапазона: %2")
                                      .arg(entry.trimmed(), rangeText(*range, context))};
    if (current && *current != 0 && std::abs(*value - *current) > askShare * std::abs(*current)) {
        const QString unit = unitOf(range->quantity, context);
        const QString tail = unit.isEmpty() ? QString() : u' ' + unit;
        return {Verdict::Ask,
                tr("значение меняется больше чем наполовину: с %1 на %2. Записать?")
                    .arg(number(*current, range->quantity, context) + tail,
                         entry.trimmed() + tail)};
    }
    return {};
}

Context contextFrom(const QString& capacity, const QString& doseWeight, int weightDigits,
                    const QString& weightUnit)
{
    Context context;
    context.capacity = positive(capacity);
    if (!doseWeight.trimmed().isEmpty())
        context.doseWeight = DoserTexts::entryValue(doseWeight);
    context.weightDigits = weightDigits;
    context.weightUnit = weightUnit;
    return context;
}

Context contextOf(const DoserInfo& record)
{
    Context context;
    if (record.capacity > 0)
        context.capacity = record.capacity;
    if (record.doseWeight > 0)
        context.doseWeight = record.doseWeight;
    context.weightDigits = record.decimalDigits >= 0 && record.decimalDigits <= 3
                               ? record.decimalDigits
                               : 0;
    if (record.weightUnitRead && record.weightUnit >= 0 && record.weightUnit <= 2)
        context.weightUnit = DoserTexts::unitName(record.weightUnit);
    return context;
}

std::optional<double> currentOf(const DoserInfo& record, int code)
{
    switch (code) {
    case 32:
        return record.doseWeight;
    case 33:
        return record.tolerancePlus;
    case 34:
        return record.toleranceMinus;
    case 44:
        return record.productivity;
    case 63:
        return double(record.fillingTempo);
    case 66:
        return record.capacity;
    case 80:
        return record.uploadTime;
    case 88:
        return record.uploadPeriod;
    default:
        return std::nullopt;
    }
}

} // namespace ParameterRanges
