#include "sim/b358parameters.h"

#include <limits>

namespace B358Sim
{

namespace
{

// Largest magnitude a fixed-point value may take: 24-bit two's complement.
constexpr double kFixedMax = 8388607.0;
constexpr double kUintMax = double(std::numeric_limits<quint32>::max());
constexpr int W = WeightDigits;
constexpr Access S = Access::Setting;
constexpr Access R = Access::ReadOnly;
constexpr Access C = Access::ShiftCounter;
constexpr Access A = Access::Action;

// clang-format off
constexpr std::array<ParameterSpec, B358CommandTable::RowCount> kSpecs = {{
    {0, 0, R, 0, -kFixedMax, kFixedMax, W},       // current net weight
    {0, 1, R, 0, -kFixedMax, kFixedMax, W},       // weight of the last dose
    {0, 2, C, 0, 0, kUintMax, 0},                 // doses in the shift
    {0, 3, C, 0, 0, kUintMax, 0},                 // weight in the shift, raw
    {0, 5, R, 0, 0, kUintMax, 0},                 // total doses
    {0, 6, R, 0, 0, kUintMax, 0},                 // total weight, raw, never reset
    {0, 8, R, 0, 0, kFixedMax, W},                // measured productivity per minute
    {1, 1, R, 3.12, 0, kFixedMax, 2},             // software version
    {17, 0, A, 0, 0, kUintMax, 0},                // reset error
    {30, 0, R, 0, 0, kUintMax, 0},                // sub-level link error: none
    {32, 0, S, 10.0, 0, kFixedMax, W},            // dose weight
    {33, 0, S, 0.2, 0, kFixedMax, W},             // tolerance +
    {34, 0, S, 0.2, 0, kFixedMax, W},             // tolerance -
    {36, 0, A, 0, 0, kUintMax, 0},                // fill
    {37, 0, A, 0, 0, kFixedMax, W},               // fill the weight written
    {38, 0, A, 0, 0, kUintMax, 0},                // upload
    {40, 0, A, 0, 0, kUintMax, 0},                // cycle
    {43, 0, A, 0, 0, kUintMax, 0},                // stop
    {44, 0, S, 120.0, 0, kFixedMax, W},           // productivity, weight per minute
    {45, 0, A, 0, 0, kUintMax, 0},                // start
    {47, 0, A, 0, 0, kUintMax, 0},                // tare
    {48, 0, S, 0, 0, 1, 0},                       // test mode
    {49, 0, S, 0, 0, 4, 0},                       // TRIAC1 drive: vibratory feeder
    {50, 0, S, 0, 0, 3, 0},                       // TRIAC2: upload
    {51, 0, S, 1, 0, 5, 0},                       // TRIAC3: end of filling
    {52, 0, S, 1, 0, 4, 0},                       // TRIAC4: upload agitator
    {53, 0, S, 3, 0, 4, 0},                       // TRIAC5: ready signal
    {54, 0, S, 0, 0, 3, 0},                       // dosing algorithm
    {55, 0, S, 0, 0, 2, 0},                       // flap mode
    {56, 0, S, 1, 0, 1, 0},                       // order: fill -> upload
    {57, 0, S, 0, 0, 1, 0},                       // upload mode: by time
    {58, 0, S, 0, 0, 2, 0},                       // zero check: every cycle
    {59, 0, S, 0, 0, 2, 0},                       // feed control: fast feed
    {60, 0, S, 0, 0, 2, 0},                       // through-weigher mode
    {61, 0, S, 0, 0, 2, 0},                       // productivity control
    {62, 0, S, 0, 0, 5, 0},                       // ready signal
    {63, 0, S, 8, 1, 16, 0},                      // filling tempo
    {64, 0, S, 1, 0, 3, 0},                       // weight decimals
    {64, 1, S, 1, 0, 3, 0},                       // totals decimals
    {65, 0, S, 1, 0, 2, 0},                       // weight unit: kg
    {65, 1, S, 1, 0, 2, 0},                       // totals unit: kg
    {66, 0, S, 50.0, 0, kFixedMax, W},            // maximum capacity
    {67, 0, S, 0.1, 0, kFixedMax, W},             // scale interval
    {68, 0, S, 20.0, 0, kFixedMax, W},            // calibration weight
    {71, 0, R, 0, 0, kUintMax, 0},                // ADC code
    {73, 0, A, 0, 0, kUintMax, 0},                // calibrate zero
    {74, 0, A, 0, 0, kUintMax, 0},                // calibrate span
    {75, 0, S, 0.5, 0, kFixedMax, W},             // stability criterion
    {76, 0, S, 2, 0, 4, 0},                       // filter cut-off
    {77, 0, S, 0.5, 0, kFixedMax, W},             // object detection threshold
    {80, 0, S, 1.5, 0, 600, 2},                   // upload time, s
    {81, 0, S, 0.5, 0, 600, 2},                   // filling agitator on
    {82, 0, S, 0.5, 0, 600, 2},                   // filling agitator off
    {83, 0, S, 0.5, 0, 600, 2},                   // upload agitator on
    {84, 0, S, 0.5, 0, 600, 2},                   // upload agitator off
    {85, 0, S, 0, 0, 600, 2},                     // coarse filling time
    {86, 0, S, 1.0, 0, 600, 2},                   // tech operation 1
    {87, 0, S, 1.0, 0, 600, 2},                   // tech operation 2
    {88, 0, S, 10.0, 0, 36000, 2},                // through-weigher upload period
    {89, 0, S, 60.0, 0, 36000, 2},                // automatic tare period
    {90, 0, S, 0, 0, kFixedMax, W},               // reject limit low
    {91, 0, S, 0, 0, kFixedMax, W},               // reject limit high
    {92, 0, S, 50.0, 0, 100, 1},                  // conveyor speed, %
    {93, 0, S, 0.5, 0, 600, 2},                   // reject delay
    {94, 0, S, 0.5, 0, 600, 2},                   // reject duration
    {95, 0, S, 500, 0, 65535, 0},                 // conveyor measuring time
    {96, 0, S, 0.5, 0, kFixedMax, W},             // flap closes for the last part
    {97, 0, S, 1.0, 0, kFixedMax, W},             // coarse feed off for the last part
    {98, 0, S, 128, 0, 255, 0},                   // piece doser feed speed
    {99, 0, A, 0, 0, 1, 0},                       // empty the bunker while 1
}};
// clang-format on

} // namespace

const std::array<ParameterSpec, B358CommandTable::RowCount>& parameterSpecs()
{
    return kSpecs;
}

const ParameterSpec* findSpec(quint8 code, quint8 param)
{
    const int i = B358CommandTable::indexOf(code, param);
    if (i < 0)
        return nullptr;
    const ParameterSpec& spec = kSpecs[std::size_t(i)];
    // The two tables are kept in the same order (checked by the tests).
    if (spec.code != code || spec.param != param)
        return nullptr;
    return &spec;
}

} // namespace B358Sim
