#pragma once
// The B358 dosing controller's vocabulary: the names of its command codes and
// parameter indexes, of the work phases and error numbers it reports in a
// reply's ntxt byte, of the status bits, and of the option values the station
// acts on. Every part of the system that speaks to the controller or imitates
// it (devices, station, reply table, panel, simulator, plant feed) uses these
// names instead of bare numbers.
//
// namedCommands() lists every command the controller has, with the kind of
// value the rest of the system expects it to carry; the command table
// (b358commandtable.h) must agree with it (tst_b358commandtable checks both
// directions).
//
// Constants only: no state, no ownership, any thread.
#include <QtGlobal>

#include <array>
#include <cstddef>

namespace B358CommandTable
{

// ---- command codes
enum Code : quint8 {
    CODE_COUNTERS = 0, // the weights and counters, see CounterParam
    CODE_VERSION = 1,
    CODE_RESET_ERROR = 17,
    CODE_SUBLEVEL_LINK_ERROR = 30,
    CODE_DOSE_WEIGHT = 32,
    CODE_TOLERANCE_PLUS = 33,
    CODE_TOLERANCE_MINUS = 34,
    CODE_FILL = 36,
    CODE_FILL_WEIGHT = 37,
    CODE_UPLOAD = 38,
    CODE_CYCLE = 40,
    CODE_STOP = 43,
    CODE_PRODUCTIVITY = 44,
    CODE_START = 45,
    CODE_TARE = 47,
    CODE_TEST_MODE = 48,
    CODE_TRIAC1 = 49,
    CODE_TRIAC2 = 50,
    CODE_TRIAC3 = 51,
    CODE_TRIAC4 = 52,
    CODE_TRIAC5 = 53,
    CODE_ALGORITHM = 54,
    CODE_FLAP_MODE = 55,
    CODE_WORK_ORDER = 56,
    CODE_UPLOAD_MODE = 57,
    CODE_ZERO_CHECK = 58,
    CODE_FEED_CONTROL = 59,
    CODE_THROUGH_MODE = 60,
    CODE_PRODUCTIVITY_CONTROL = 61,
    CODE_READY_SIGNAL = 62,
    CODE_FILLING_TEMPO = 63,
    CODE_DECIMAL_DIGITS = 64, // see UnitParam
    CODE_WEIGHT_UNIT = 65,    // see UnitParam and WeightUnit
    CODE_CAPACITY = 66,
    CODE_SCALE_INTERVAL = 67,
    CODE_CALIBRATION_WEIGHT = 68,
    CODE_ADC = 71,
    CODE_CALIBRATE_ZERO = 73,
    CODE_CALIBRATE_SPAN = 74,
    CODE_STABILITY = 75,
    CODE_FILTER = 76,
    CODE_DETECTION_THRESHOLD = 77,
    CODE_UPLOAD_TIME = 80, // first of the times in seconds (80..89)
    CODE_FILL_AGITATOR_ON = 81,
    CODE_FILL_AGITATOR_OFF = 82,
    CODE_UPLOAD_AGITATOR_ON = 83,
    CODE_UPLOAD_AGITATOR_OFF = 84,
    CODE_COARSE_TIME = 85,
    CODE_TECH_OPERATION_1 = 86,
    CODE_TECH_OPERATION_2 = 87,
    CODE_UPLOAD_PERIOD = 88,
    CODE_AUTOTARE_PERIOD = 89, // last of the times
    CODE_REJECT_LOW = 90,
    CODE_REJECT_HIGH = 91,
    CODE_CONVEYOR_SPEED = 92, // first of the conveyor settings (92..95)
    CODE_REJECT_DELAY = 93,
    CODE_REJECT_DURATION = 94,
    CODE_CONVEYOR_MEASURING = 95, // last of the conveyor settings
    CODE_FLAP_LAST = 96,
    CODE_COARSE_OFF_LAST = 97,
    CODE_PIECE_FEED_SPEED = 98,
    CODE_EMPTY_BUNKER = 99
};

// The parameter of every code that has only one.
inline constexpr quint8 PARAM_VALUE = 0;

// Parameters of CODE_COUNTERS (the weights and counters).
enum CounterParam : quint8 {
    PARAM_WEIGHT = 0,
    PARAM_LAST_DOSE = 1,
    PARAM_SHIFT_DOSES = 2,
    PARAM_SHIFT_WEIGHT = 3,
    PARAM_TOTAL_DOSES = 5,
    PARAM_TOTAL_WEIGHT = 6, // the non-resettable total weight counter, raw
    PARAM_MEASURED_PRODUCTIVITY = 8
};

// Parameter of CODE_VERSION.
inline constexpr quint8 PARAM_SOFTWARE_VERSION = 1;

// Parameters of CODE_DECIMAL_DIGITS and CODE_WEIGHT_UNIT.
enum UnitParam : quint8 {
    PARAM_OF_WEIGHTS = 0, // the weights (and the total weight counter's unit)
    PARAM_OF_TOTALS = 1   // the "ИТОГ" totals
};

// The times in seconds (80..89) and the conveyor settings (92..95) keep their
// own decimals when the weight decimals change.
constexpr bool isTimeCode(int code)
{
    return code >= CODE_UPLOAD_TIME && code <= CODE_AUTOTARE_PERIOD;
}
constexpr bool isConveyorCode(int code)
{
    return code >= CODE_CONVEYOR_SPEED && code <= CODE_CONVEYOR_MEASURING;
}

// ---- option values

// Values of CODE_WEIGHT_UNIT.
enum WeightUnit : int { UNIT_GRAM = 0, UNIT_KILOGRAM = 1, UNIT_TONNE = 2 };

// Values of CODE_ALGORITHM, the dosing method.
enum Algorithm : int {
    ALGORITHM_FILL = 0,           // "набор веса"
    ALGORITHM_UPLOAD = 1,         // "разгрузка веса"
    ALGORITHM_FLOW = 2,           // "расход в минуту"
    ALGORITHM_THROUGH_WEIGHER = 3 // "проходные весы"
};

// Values of CODE_THROUGH_MODE.
enum ThroughMode : int {
    THROUGH_MEASURING = 0,    // "режим измерения"
    THROUGH_FIXED_PERIOD = 1, // "постоянный период"
    THROUGH_PRODUCTIVITY = 2  // "заданная производительность"
};

// Values of CODE_PRODUCTIVITY_CONTROL.
enum ProductivityControl : int {
    CONTROL_NONE = 0,       // "без ошибки подачи"
    CONTROL_LAG_4_STOP = 1, // "запаздывание на 4 цикла - останов"
    CONTROL_LAG_2_STOP = 2  // "запаздывание на 2 цикла - останов"
};

// ---- the ntxt byte of a reply

// Work phases: ntxt of a reply without STATUS_ERROR.
enum Phase : int {
    PHASE_READY = 0,
    PHASE_TARE = 1,
    PHASE_MEASURE_BEFORE = 2,
    PHASE_MEASURE_AFTER = 3,
    PHASE_FILLING = 4,
    // 5 is not used
    PHASE_FILL_GATE_OPENING = 6,
    PHASE_FILL_GATE_CLOSING = 7,
    PHASE_UPLOADING = 8,
    PHASE_UPLOAD_GATE_OPENING = 9,
    PHASE_UPLOAD_GATE_CLOSING = 10,
    PHASE_STOPPED = 11,
    PHASE_PAUSE = 12,
    PHASE_WAIT_PERIOD = 13,
    PHASE_CONVEYOR_ON = 14,
    PHASE_REFILL = 15,
    PHASE_LIQUID_DOSING = 16,
    PHASE_LIQUID_TOPPING_UP = 17,
    PHASE_LIQUID_AVERAGE = 18,
    PHASE_SLIDE_OPENING = 19,
    PHASE_SLIDE_CLOSING = 20,
    PHASE_EMPTY_BUNKER = 21
};
inline constexpr int PhaseCount = 22;

// Error numbers: ntxt of a reply with STATUS_ERROR. Number 0 is the lost
// link (to the controller, or to a lower address level: CODE_SUBLEVEL_LINK_ERROR).
enum ErrorNumber : int {
    ERROR_NO_LINK = 0,
    ERROR_EEPROM_CALIBRATION = 1,
    ERROR_EEPROM_PARAMETERS = 2,
    ERROR_NO_POWER = 3,
    ERROR_COMPONENT_NUMBER = 4,
    ERROR_UNSTABLE = 5,
    ERROR_FILL_TOLERANCE = 6,
    ERROR_UPLOAD = 7,
    ERROR_NO_FEED = 8,
    ERROR_HOPPER_NOT_EMPTY = 9,
    ERROR_GATE_OPEN_TIMEOUT = 10,
    ERROR_GATE_CLOSE_TIMEOUT = 11,
    ERROR_WEIGHT_DECREASE = 12,
    ERROR_TARE_NOT_FIXED = 13,
    ERROR_LOW_PRODUCT = 14,
    ERROR_LOW_PRESSURE = 15,
    ERROR_CONTROL_OUT_OF_RANGE = 16,
    ERROR_LIQUID_OVERUSE = 17,
    ERROR_LOW_PRODUCTIVITY = 18,
    ERROR_PIECE_NOT_READY = 19,
    ERROR_PIECE_NO_ANSWER = 20,
    ERROR_ADC = 21
};

// Status bits of every reply.
enum StatusBit : quint8 {
    STATUS_TASK_DONE = 0x01, // the last hand task (fill, upload, cycle) finished
    STATUS_WORKING = 0x02,   // a task or the automatic work runs
    STATUS_AUTOMATIC = 0x04, // the automatic work runs; clear: hand mode
    STATUS_HOPPER_EMPTY = 0x10,
    STATUS_ERROR = 0x80 // ntxt is an error number
};

// ---- what each command carries

enum class ValueKind {
    WeightDecimals, // fixed point written with the controller's weight decimals
    OwnDecimals,    // fixed point with decimals of its own (times, conveyor)
    Integer,        // unsigned integer: counters, options, digits, unit
    Action          // makes the controller do something; its value is a trigger
};

struct NamedCommand {
    quint8 code;
    quint8 param;
    ValueKind kind;
};

// clang-format off
inline constexpr std::array<NamedCommand, 70> namedCommands = {{
    {CODE_COUNTERS, PARAM_WEIGHT, ValueKind::WeightDecimals},
    {CODE_COUNTERS, PARAM_LAST_DOSE, ValueKind::WeightDecimals},
    {CODE_COUNTERS, PARAM_SHIFT_DOSES, ValueKind::Integer},
    {CODE_COUNTERS, PARAM_SHIFT_WEIGHT, ValueKind::Integer},
    {CODE_COUNTERS, PARAM_TOTAL_DOSES, ValueKind::Integer},
    {CODE_COUNTERS, PARAM_TOTAL_WEIGHT, ValueKind::Integer},
    {CODE_COUNTERS, PARAM_MEASURED_PRODUCTIVITY, ValueKind::WeightDecimals},
    {CODE_VERSION, PARAM_SOFTWARE_VERSION, ValueKind::WeightDecimals},
    {CODE_RESET_ERROR, PARAM_VALUE, ValueKind::Action},
    {CODE_SUBLEVEL_LINK_ERROR, PARAM_VALUE, ValueKind::Integer},
    {CODE_DOSE_WEIGHT, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_TOLERANCE_PLUS, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_TOLERANCE_MINUS, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_FILL, PARAM_VALUE, ValueKind::Action},
    {CODE_FILL_WEIGHT, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_UPLOAD, PARAM_VALUE, ValueKind::Action},
    {CODE_CYCLE, PARAM_VALUE, ValueKind::Action},
    {CODE_STOP, PARAM_VALUE, ValueKind::Action},
    {CODE_PRODUCTIVITY, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_START, PARAM_VALUE, ValueKind::Action},
    {CODE_TARE, PARAM_VALUE, ValueKind::Action},
    {CODE_TEST_MODE, PARAM_VALUE, ValueKind::Integer},
    {CODE_TRIAC1, PARAM_VALUE, ValueKind::Integer},
    {CODE_TRIAC2, PARAM_VALUE, ValueKind::Integer},
    {CODE_TRIAC3, PARAM_VALUE, ValueKind::Integer},
    {CODE_TRIAC4, PARAM_VALUE, ValueKind::Integer},
    {CODE_TRIAC5, PARAM_VALUE, ValueKind::Integer},
    {CODE_ALGORITHM, PARAM_VALUE, ValueKind::Integer},
    {CODE_FLAP_MODE, PARAM_VALUE, ValueKind::Integer},
    {CODE_WORK_ORDER, PARAM_VALUE, ValueKind::Integer},
    {CODE_UPLOAD_MODE, PARAM_VALUE, ValueKind::Integer},
    {CODE_ZERO_CHECK, PARAM_VALUE, ValueKind::Integer},
    {CODE_FEED_CONTROL, PARAM_VALUE, ValueKind::Integer},
    {CODE_THROUGH_MODE, PARAM_VALUE, ValueKind::Integer},
    {CODE_PRODUCTIVITY_CONTROL, PARAM_VALUE, ValueKind::Integer},
    {CODE_READY_SIGNAL, PARAM_VALUE, ValueKind::Integer},
    {CODE_FILLING_TEMPO, PARAM_VALUE, ValueKind::Integer},
    {CODE_DECIMAL_DIGITS, PARAM_OF_WEIGHTS, ValueKind::Integer},
    {CODE_DECIMAL_DIGITS, PARAM_OF_TOTALS, ValueKind::Integer},
    {CODE_WEIGHT_UNIT, PARAM_OF_WEIGHTS, ValueKind::Integer},
    {CODE_WEIGHT_UNIT, PARAM_OF_TOTALS, ValueKind::Integer},
    {CODE_CAPACITY, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_SCALE_INTERVAL, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_CALIBRATION_WEIGHT, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_ADC, PARAM_VALUE, ValueKind::Integer},
    {CODE_CALIBRATE_ZERO, PARAM_VALUE, ValueKind::Action},
    {CODE_CALIBRATE_SPAN, PARAM_VALUE, ValueKind::Action},
    {CODE_STABILITY, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_FILTER, PARAM_VALUE, ValueKind::Integer},
    {CODE_DETECTION_THRESHOLD, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_UPLOAD_TIME, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_FILL_AGITATOR_ON, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_FILL_AGITATOR_OFF, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_UPLOAD_AGITATOR_ON, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_UPLOAD_AGITATOR_OFF, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_COARSE_TIME, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_TECH_OPERATION_1, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_TECH_OPERATION_2, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_UPLOAD_PERIOD, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_AUTOTARE_PERIOD, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_REJECT_LOW, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_REJECT_HIGH, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_CONVEYOR_SPEED, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_REJECT_DELAY, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_REJECT_DURATION, PARAM_VALUE, ValueKind::OwnDecimals},
    {CODE_CONVEYOR_MEASURING, PARAM_VALUE, ValueKind::Integer},
    {CODE_FLAP_LAST, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_COARSE_OFF_LAST, PARAM_VALUE, ValueKind::WeightDecimals},
    {CODE_PIECE_FEED_SPEED, PARAM_VALUE, ValueKind::Integer},
    {CODE_EMPTY_BUNKER, PARAM_VALUE, ValueKind::Action},
}};
// clang-format on

} // namespace B358CommandTable
