#pragma once
// The physical ranges of the doser parameters an operator enters (the main
// screen's fields and the controller panel's), and the judgement of one
// entry: accepted, refused because it lies outside its range, or to be
// confirmed first because it changes the present value by more than half.
// Limits that depend on the doser (its capacity, the dose weight) come in a
// Context filled from the values read from the controller; a limit not read
// yet is left out (the controller's own number range still applies, checked
// where the value is coded). The screens ask here; the keypad shows
// rangeText. Pure functions, no widgets; any thread, owns nothing.
#include <QString>

#include <optional>

struct DoserInfo;

namespace ParameterRanges
{

// What a parameter measures: decides the unit shown after its limits.
enum class Quantity { Weight, WeightPerMinute, Seconds, Percent, Number };

struct Range {
    double low = 0;
    bool lowIncluded = true;   // false: the value must be above low
    std::optional<double> high; // included; none: no upper limit known
    bool whole = false;         // whole numbers only
    Quantity quantity = Quantity::Number;
};

struct Context {
    std::optional<double> capacity;   // maximum capacity (command 66), when read and above 0
    std::optional<double> doseWeight; // dose weight (command 32), when read
    int weightDigits = 0;             // decimals of the weights
    QString weightUnit;               // "кг", "г" or "т"; empty when not known
};

enum class Verdict { Accepted, Refused, Ask };

struct Judgement {
    Verdict verdict = Verdict::Accepted;
    QString message; // the refusal or the question; empty when accepted
};

// The longest time an operator may set for any step of the cycle, seconds.
inline constexpr double maxSeconds = 3600.0;
// A change of more than this share of the present value is confirmed first.
inline constexpr double askShare = 0.5;

// The range of a command's value; none for commands without one here (the
// option lists, the actions, the values that are only shown).
std::optional<Range> rangeFor(int code, int param, const Context& context);
bool contains(const Range& range, double value);
// The range in words, with its unit: "больше 0 и не больше 50 кг".
QString rangeText(const Range& range, const Context& context);
// The line the keypad shows for the command ("допустимо: ..."); empty when
// the command has no range here.
QString keypadText(int code, int param, const Context& context);
// Judges an entry (the operator's text) against the command's range and the
// present value (none when not read; a present value of 0 asks nothing). An
// entry that is no number is accepted here: it is refused where it is read.
Judgement judge(int code, int param, const QString& entry, std::optional<double> current,
                const Context& context);

// Builds a context from the controller's values (none: not read; a
// capacity of 0 or below counts as not read).
Context contextFrom(std::optional<double> capacity, std::optional<double> doseWeight,
                    int weightDigits, const QString& weightUnit);

// The context of a doser's status record (a capacity or dose of 0 counts as
// not read), and the present value of a command the record holds (none for
// one it does not hold).
Context contextOf(const DoserInfo& record);
std::optional<double> currentOf(const DoserInfo& record, int code);

} // namespace ParameterRanges
