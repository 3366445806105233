#pragma once
// The physical and logical model of a simulated B358 dosing controller: its
// parameters (the command table), a weigh hopper fed by a feeder and emptied
// by an upload gate, the work phases, the error numbers and the counters.
//
// Time is explicit: nothing happens between calls; step(ms) advances the
// model in fixed 1 ms ticks, so a test drives it deterministically and the
// result does not depend on how the time is cut into steps.
//
// Values cross the model's interface as numbers; packet coding is the
// responder's job. Not thread-safe: one owner thread (the simulator's loop or
// a test) calls everything. Plain value class, no Qt object.
#include "sim/b358parameters.h"

#include <QHash>
#include <QtGlobal>

#include <deque>

namespace B358Sim
{

// The controller's work phases (the ntxt of an error-free reply), error
// numbers (the ntxt of a reply with STATUS_ERROR) and status bits, by their
// names in the controller's vocabulary.
using B358CommandTable::ErrorNumber;
using B358CommandTable::Phase;
using B358CommandTable::StatusBit;
using enum B358CommandTable::Phase;
using enum B358CommandTable::ErrorNumber;
using enum B358CommandTable::StatusBit;
// The model's error state when no error is active.
inline constexpr int ERROR_NONE = 0;

// Timings of the controller, in ms.
inline constexpr qint64 TickMs = 1;
inline constexpr qint64 TarePhaseMs = 300;
inline constexpr qint64 MeasureBeforeMs = 300;
inline constexpr qint64 MeasureAfterMs = 500;
inline constexpr qint64 MinimumUploadMs = 100;
// The upload gate gives up and reports error 7 after this many upload times.
inline constexpr int UploadJamFactor = 3;
// Feed control (59): no weight increase for this long while filling = error 8.
inline constexpr qint64 FeedTimeoutFastMs = 10000; // 0 "подается быстро"
inline constexpr qint64 FeedTimeoutSlowMs = 30000; // 1 "медленная подача"; 2: no control
// Productivity control (61): cycles behind the period that stop the work
// with error 18 (0: no control).
inline constexpr int LagLimitMode1 = 4;
inline constexpr int LagLimitMode2 = 2;
// Empty the bunker (99) runs while "1" is repeated at least this often.
inline constexpr qint64 BunkerHoldMs = 500;
// Feeder speed: tempo/TempoDivisor of the capacity per second.
inline constexpr double TempoDivisor = 160.0;
// Product still falling when the feeder stops, as seconds of feed.
inline constexpr double InFlightSeconds = 0.02;
// Raw ADC code: offset and counts per weight unit of the load cell.
inline constexpr double AdcOffset = 100000.0;
inline constexpr double AdcCountsPerUnit = 10000.0;

class B358Model
{
public:
    // A value as the controller answers it.
    struct Value {
        bool integer = true; // data type 4; otherwise fixed point
        quint32 raw = 0;     // the integer value
        double number = 0;   // the fixed-point value
        int digits = 0;      // decimals of the fixed-point value
    };

    B358Model();

    // Advances the model by ms milliseconds (whole ticks of TickMs).
    void step(qint64 ms);
    qint64 now() const { return m_now; }

    // True when the controller has the command.
    bool knows(quint8 code, quint8 param) const;
    // The current value of a command. Unknown commands read as integer 0.
    Value read(quint8 code, quint8 param) const;
    // A write of a request: `raw` is the data bytes read as an unsigned
    // integer, `number` the same bytes read as a fixed-point value. The model
    // takes whichever its command uses, acts, and returns the value after the
    // write (what the reply carries). Refused or read-only writes leave the
    // value unchanged.
    Value write(quint8 code, quint8 param, quint32 raw, double number);

    quint8 status() const;
    // Error number when an error is active, else the work phase.
    quint8 ntxt() const;

    int phase() const { return m_phase; }
    int error() const { return m_error; }
    bool working() const;
    bool automatic() const { return m_auto; }
    double netWeight() const;
    double product() const { return m_product; }
    double setting(quint8 code, quint8 param = 0) const;
    quint32 counter(quint8 param) const;

    // Outside conditions and faults.
    // Product supply on or off (off: filling stops, error 8 after the feed time-out).
    void setFeedAvailable(bool available) { m_feedAvailable = available; }
    bool feedAvailable() const { return m_feedAvailable; }
    // The upload gate jams (on) or works (off).
    void setUploadJammed(bool jammed) { m_uploadJammed = jammed; }
    // A cause that keeps error `number` active (0: the cause is gone; the
    // error stays until reset by command 17).
    void setForcedError(int number);
    int forcedError() const { return m_forcedError; }
    // A load placed on the hopper by hand (a calibration weight), in weight units.
    void setExternalLoad(double load) { m_externalLoad = load; }
    // Power: off freezes the controller; on restarts it with its settings
    // and counters kept, no task running and no error.
    void setPowered(bool powered);
    // The non-resettable total weight counter set to value, as after a
    // controller exchange or a memory loss (the fraction of a step is dropped).
    void resetTotalWeight(quint32 value)
    {
        m_totalWeight = value;
        m_weightRemainder = 0;
    }
    bool powered() const { return m_powered; }

private:
    enum class Op { Fill, Upload, WaitPeriod };

    void tick();
    void applyForcedError();
    void startOps(std::initializer_list<Op> ops, bool handTask);
    void startNextOp();
    void finishOp();
    void enterPhase(int phase);
    void raiseError(int number);
    void stopWork(int phase);
    void startAutomatic();
    void queueAutomaticCycle();
    void countUpload(double uploaded);
    void tickFill();
    void tickUpload();
    void tickWaitPeriod();
    void tickBunker();
    bool productivityLagging();
    bool busy() const;
    double grossMeasured() const;
    double emptyLimit() const;
    double feedRate() const;
    qint64 feedTimeoutMs() const;
    qint64 uploadTimeMs() const;
    double cyclePeriodSeconds() const;
    int weightDigits() const;
    int specDigits(const ParameterSpec& spec) const;
    double fillTarget() const;
    static int key(quint8 code, quint8 param) { return code * 256 + param; }

    QHash<int, double> m_values; // settings and stored action values
    qint64 m_now = 0;
    bool m_powered = true;

    // Hopper and scale.
    double m_product = 0;      // product in the hopper, weight units
    double m_externalLoad = 0; // weight placed by hand
    double m_tare = 0;
    double m_calZero = AdcOffset;
    double m_calCountsPerUnit = AdcCountsPerUnit;

    // Work.
    std::deque<Op> m_ops;
    bool m_opRunning = false;
    Op m_op = Op::Fill;
    int m_phase = PHASE_READY;
    qint64 m_phaseStart = 0;
    int m_error = ERROR_NONE;
    int m_forcedError = ERROR_NONE;
    bool m_taskDone = false;
    bool m_handTask = false;
    bool m_auto = false;
    double m_handFillWeight = 0; // > 0: the fill of command 37
    double m_fillTarget = 0;
    double m_lastFeedWeight = 0;
    qint64 m_lastFeedProgress = 0;
    bool m_feederOn = false;
    double m_uploadStartWeight = 0;
    double m_uploadRate = 0;
    quint32 m_cycles = 0; // cycles since power-up, for the zero check
    qint64 m_autoStart = 0;
    quint32 m_autoCycles = 0;
    qint64 m_nextUploadAt = -1; // paced through weigher: time of the next upload
    qint64 m_lastUploadEnd = -1;
    double m_measuredProductivity = 0;
    qint64 m_bunkerUntil = -1;

    // Outside conditions.
    bool m_feedAvailable = true;
    bool m_uploadJammed = false;

    // Counters, kept through power loss.
    quint32 m_shiftDoses = 0;
    quint32 m_shiftWeight = 0;
    quint32 m_totalDoses = 0;
    quint32 m_totalWeight = 0;
    double m_lastDose = 0;
    double m_weightRemainder = 0; // fraction of a counter step not yet counted
};

} // namespace B358Sim
