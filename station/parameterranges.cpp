/*
 * Judges operator entries for doser parameters against a table of per-command rules and puts the
 * ranges into words. rangeFor finds a command's rule and takes the upper limit from the Context
 * (capacity or dose weight, either of which may be absent) or from the rule's fixed number.
 * contains and rangeText work on that Range. judge combines them with entryValue and the present
 * value to refuse or to ask. contextFrom and contextOf build the Context, and currentOf gives the
 * present value from a status record.
 */
#include "station/parameterranges.h"

#include <QCoreApplication>

#include <cmath>

#include "protocol/b358codes.h"
#include "station/doserinfo.h"
#include "station/dosertexts.h"

using namespace B358CommandTable;

namespace ParameterRanges
{
namespace
{

// Free functions have no QObject tr, so texts are translated under the "ParameterRanges" context
// here.
QString tr(const char* text)
{
    return QCoreApplication::translate("ParameterRanges", text);
}

// Where the upper limit of a parameter comes from.
enum class Upper { None, Capacity, Dose, Fixed };

// One row per command code. upper says where the limit comes from, and fixedHigh counts only with
// Upper::Fixed. rangeFor stops at the first row whose code matches.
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
    {CODE_DOSE_WEIGHT,        Quantity::Weight,          0, false, Upper::Capacity, 0,          false}, // dose weight
    {CODE_TOLERANCE_PLUS,     Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // tolerance +
    {CODE_TOLERANCE_MINUS,    Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // tolerance -
    {CODE_PRODUCTIVITY,       Quantity::WeightPerMinute, 0, false, Upper::None,     0,          false}, // productivity
    {CODE_FILLING_TEMPO,      Quantity::Number,          1, true,  Upper::Fixed,    16,         true},  // filling tempo
    {CODE_CAPACITY,           Quantity::Weight,          0, false, Upper::None,     0,          false}, // capacity
    {CODE_SCALE_INTERVAL,     Quantity::Weight,          0, false, Upper::Capacity, 0,          false}, // scale interval
    {CODE_CALIBRATION_WEIGHT, Quantity::Weight,          0, false, Upper::Capacity, 0,          false}, // calibration weight
    {CODE_STABILITY,          Quantity::Weight,          0, true,  Upper::Capacity, 0,          false}, // stability criterion
    {CODE_DETECTION_THRESHOLD, Quantity::Weight,          0, true,  Upper::Capacity, 0,          false}, // object threshold
    {CODE_UPLOAD_TIME,        Quantity::Seconds,         0, false, Upper::Fixed,    maxSeconds, false}, // upload time
    {CODE_FILL_AGITATOR_ON,   Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // agitators
    {CODE_FILL_AGITATOR_OFF,  Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {CODE_UPLOAD_AGITATOR_ON, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {CODE_UPLOAD_AGITATOR_OFF, Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {CODE_COARSE_TIME,        Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // coarse filling
    {CODE_TECH_OPERATION_1,   Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // tech. operations
    {CODE_TECH_OPERATION_2,   Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {CODE_UPLOAD_PERIOD,      Quantity::Seconds,         0, false, Upper::Fixed,    maxSeconds, false}, // upload period
    {CODE_AUTOTARE_PERIOD,    Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // autotare period
    {CODE_REJECT_LOW,         Quantity::Weight,          0, true,  Upper::Capacity, 0,          false}, // reject limits
    {CODE_REJECT_HIGH,        Quantity::Weight,          0, true,  Upper::Capacity, 0,          false},
    {CODE_CONVEYOR_SPEED,     Quantity::Percent,         0, true,  Upper::Fixed,    100,        false}, // conveyor speed
    {CODE_REJECT_DELAY,       Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false}, // reject timing
    {CODE_REJECT_DURATION,    Quantity::Seconds,         0, true,  Upper::Fixed,    maxSeconds, false},
    {CODE_FLAP_LAST,          Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // flap, last part
    {CODE_COARSE_OFF_LAST,    Quantity::Weight,          0, true,  Upper::Dose,     0,          false}, // coarse off, last part
    {CODE_PIECE_FEED_SPEED,   Quantity::Number,          0, true,  Upper::Fixed,    255,        true},  // piece feed speed
};
// clang-format on

QString number(double value, Quantity quantity, const Context& context)
{
    // Weights use the doser's weight decimals: 12.5 with weightDigits 2 gives "12.50". Other
    // quantities use up to 12 significant digits, so 3600 stays "3600".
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
        // With no weight unit known, the per-minute unit is left out rather than shown as a bare
        // "/мин".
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

} // namespace

std::optional<Range> rangeFor(int code, int param, const Context& context)
{
    // Only the value parameter has a range; any other param, like a code not in the table, gives
    // none.
    if (param != PARAM_VALUE)
        return std::nullopt;
    for (const Rule& rule : rules) {
        if (rule.code != code)
            continue;
        Range range;
        range.low = rule.low;
        range.lowIncluded = rule.lowIncluded;
        range.whole = rule.whole;
        range.quantity = rule.quantity;
        // A Capacity or Dose limit stays unset when the context lacks that value, so the range
        // then has no upper limit, like Upper::None.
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
    // With low 0, an included low accepts 0 (tolerance +), while an excluded one refuses 0 and
    // accepts 0.001 (dose weight).
    if (range.lowIncluded ? value < range.low : value <= range.low)
        return false;
    if (range.high && value > *range.high)
        return false;
    // Whole-number rules refuse fractions: filling tempo 2.5 fails, while 17 has already failed
    // the upper limit of 16.
    return !range.whole || value == std::floor(value);
}

QString rangeText(const Range& range, const Context& context)
{
    const QString low = number(range.low, range.quantity, context);
    QString text;
    // Dose weight with capacity 50, no decimals and unit кг gives "больше 0 и не больше 50 кг".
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
    // No range means an empty line, so no hint is built.
    if (!range)
        return QString();
    return tr("допустимо: %1").arg(rangeText(*range, context));
}

Judgement judge(int code, int param, const QString& entry, std::optional<double> current,
                const Context& context)
{
    const std::optional<Range> range = rangeFor(code, param, context);
    const std::optional<double> value = DoserTexts::entryValue(entry);
    // No range, or an entry that is no number, is accepted here; a non-number is refused where the
    // entry is read.
    if (!range || !value)
        return {};
    if (!contains(*range, *value))
        return {Verdict::Refused, tr("значение %1 вне допустимого диапазона: %2")
                                      .arg(entry.trimmed(), rangeText(*range, context))};
    // Asks only for a known non-zero present value changed by more than askShare of its size. For
    // present 10, entry 16 differs by 6 > 5 and asks, while 14 does not. A present value of 0
    // never asks.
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

Context contextFrom(std::optional<double> capacity, std::optional<double> doseWeight,
                    int weightDigits, const QString& weightUnit)
{
    Context context;
    // Capacity 0 or below counts as not read, so it never becomes an upper limit of 0. The dose
    // weight is kept as given, even 0.
    if (capacity && *capacity > 0)
        context.capacity = capacity;
    context.doseWeight = doseWeight;
    context.weightDigits = weightDigits;
    context.weightUnit = weightUnit;
    return context;
}

Context contextOf(const DoserInfo& record)
{
    Context context;
    if (record.capacity > 0)
        context.capacity = record.capacity;
    // Unlike contextFrom, a dose weight of 0 or below counts as not read here.
    if (record.doseWeight > 0)
        context.doseWeight = record.doseWeight;
    // Decimals outside 0..3 fall back to 0.
    context.weightDigits = record.decimalDigits >= 0 && record.decimalDigits <= 3
                               ? record.decimalDigits
                               : 0;
    // The unit is named only once read and within the gram..tonne codes; otherwise it stays empty
    // and the texts show no unit.
    if (record.weightUnitRead && record.weightUnit >= UNIT_GRAM && record.weightUnit <= UNIT_TONNE)
        context.weightUnit = DoserTexts::unitName(record.weightUnit);
    return context;
}

std::optional<double> currentOf(const DoserInfo& record, int code)
{
    // Only codes the record holds give a present value; for others judge gets none and asks
    // nothing.
    switch (code) {
    case CODE_DOSE_WEIGHT:
        return record.doseWeight;
    case CODE_TOLERANCE_PLUS:
        return record.tolerancePlus;
    case CODE_TOLERANCE_MINUS:
        return record.toleranceMinus;
    case CODE_PRODUCTIVITY:
        return record.productivity;
    case CODE_FILLING_TEMPO:
        return double(record.fillingTempo);
    case CODE_CAPACITY:
        return record.capacity;
    case CODE_UPLOAD_TIME:
        return record.uploadTime;
    case CODE_UPLOAD_PERIOD:
        return record.uploadPeriod;
    default:
        return std::nullopt;
    }
}

} // namespace ParameterRanges
