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
// weight decimals (command 64, parameter 0), every command whose data type is
// not UNSIGNED_INTEGER and whose code is not a time (80..89) or a conveyor
// setting (92..95) is written with the reported decimals.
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

// Codes of the commands the station uses by name.
enum Code : quint8 {
    CODE_COUNTERS = 0,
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
    CODE_DECIMAL_DIGITS = 64,
    CODE_WEIGHT_UNIT = 65,
    CODE_CAPACITY = 66,
    CODE_SCALE_INTERVAL = 67,
    CODE_CALIBRATION_WEIGHT = 68,
    CODE_ADC = 71,
    CODE_CALIBRATE_ZERO = 73,
    CODE_CALIBRATE_SPAN = 74,
    CODE_STABILITY = 75,
    CODE_FILTER = 76,
    CODE_DETECTION_THRESHOLD = 77,
    CODE_UPLOAD_TIME = 80,
    CODE_FILL_AGITATOR_ON = 81,
    CODE_FILL_AGITATOR_OFF = 82,
    CODE_UPLOAD_AGITATOR_ON = 83,
    CODE_UPLOAD_AGITATOR_OFF = 84,
    CODE_COARSE_TIME = 85,
    CODE_TECH_OPERATION_1 = 86,
    CODE_TECH_OPERATION_2 = 87,
    CODE_UPLOAD_PERIOD = 88,
    CODE_AUTOTARE_PERIOD = 89,
    CODE_REJECT_LOW = 90,
    CODE_REJECT_HIGH = 91,
    CODE_CONVEYOR_SPEED = 92,
    CODE_REJECT_DELAY = 93,
    CODE_REJECT_DURATION = 94,
    CODE_CONVEYOR_MEASURING = 95,
    CODE_FLAP_LAST = 96,
    CODE_COARSE_OFF_LAST = 97,
    CODE_PIECE_FEED_SPEED = 98,
    CODE_EMPTY_BUNKER = 99
};

// Parameters of code 0 (counters and weights).
enum CounterParam : quint8 {
    PARAM_WEIGHT = 0,
    PARAM_LAST_DOSE = 1,
    PARAM_SHIFT_DOSES = 2,
    PARAM_SHIFT_WEIGHT = 3,
    PARAM_TOTAL_DOSES = 5,
    PARAM_TOTAL_WEIGHT = 6,
    PARAM_MEASURED_PRODUCTIVITY = 8
};

} // namespace B358CommandTable
