/*
 * Simulates a weighing controller in fixed ticks: step() advances the clock by TickMs and, while
 * powered, tick() advances the running operation. Work is a queue of operations (fill, wait for
 * period, upload), started by hand through write() or repeated by automatic mode, each passing
 * through phases that ntxt() reports unless an error is set. The shown weight comes from a
 * simulated ADC reading through the zero, span and tare captured by the calibration and tare
 * actions. Uploads add to dose and weight counters in the totals unit, carrying the rounding
 * remainder between doses. raiseError() clears all work, and a forced error is reapplied on every
 * tick.
 */
#include "sim/b358model.h"

#include <algorithm>
#include <cmath>

namespace B358Sim
{

using namespace B358CommandTable;

namespace
{

// The controller stops the feeder this long (as seconds of feed) before the
// target; the product still in the air is InFlightSeconds of feed, so a dose
// ends slightly above its target, more so at a faster tempo.
constexpr double kPreactSeconds = 0.01;

// Kilograms per weight unit: 0 g, 1 kg, 2 t (anything else counts as kg).
double kilogramsPerUnit(int unit)
{
    switch (unit) {
    case UNIT_GRAM:
        return 0.001;
    case UNIT_TONNE:
        return 1000.0;
    default:
        return 1.0;
    }
}

// Rounds half away from zero at the given decimals; e.g. 2.25 with 1 digit gives 22.5, then 23,
// then 2.3.
double roundTo(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

} // namespace

B358Model::B358Model()
{
    // Each parameter of the specs starts at its initial value, and setting() gives 0 for a pair
    // with no entry.
    for (const ParameterSpec& spec : parameterSpecs()) {
        m_values.insert(key(spec.code, spec.param), spec.initial);
    }
}

void B358Model::step(qint64 ms)
{
    // Runs ceil(ms / TickMs) ticks, so a remainder still costs a whole tick. The clock also
    // advances while unpowered, but nothing else happens then.
    for (qint64 t = 0; t < ms; t += TickMs) {
        m_now += TickMs;
        if (m_powered)
            tick();
    }
}

bool B358Model::knows(quint8 code, quint8 param) const
{
    return findSpec(code, param) != nullptr;
}

double B358Model::setting(quint8 code, quint8 param) const
{
    return m_values.value(key(code, param), 0.0);
}

quint32 B358Model::counter(quint8 param) const
{
    switch (param) {
    case PARAM_SHIFT_DOSES:
        return m_shiftDoses;
    case PARAM_SHIFT_WEIGHT:
        return m_shiftWeight;
    case PARAM_TOTAL_DOSES:
        return m_totalDoses;
    case PARAM_TOTAL_WEIGHT:
        return m_totalWeight;
    default:
        return 0;
    }
}

int B358Model::weightDigits() const
{
    return int(setting(CODE_DECIMAL_DIGITS, PARAM_OF_WEIGHTS));
}

int B358Model::specDigits(const ParameterSpec& spec) const
{
    return spec.digits == WeightDigits ? weightDigits() : spec.digits;
}

B358Model::Value B358Model::read(quint8 code, quint8 param) const
{
    Value value;
    const ParameterSpec* spec = findSpec(code, param);
    const Row* row = find(code, param);
    // An unknown pair reads as integer 0.
    if (!spec || !row)
        return value; // integer 0
    if (row->dataType == UNSIGNED_INTEGER) {
        value.integer = true;
        double number = 0;
        if (code == CODE_COUNTERS) {
            value.raw = counter(param);
            return value;
        }
        if (code == CODE_ADC) {
            // Raw ADC counts follow the true load (product plus external load), unaffected by
            // calibration and tare, and are clamped to a 32-bit register.
            const double adc = AdcOffset + (m_product + m_externalLoad) * AdcCountsPerUnit;
            value.raw = quint32(std::clamp(std::llround(adc), 0LL, 0xFFFFFFFFLL));
            return value;
        }
        // This code reads 0.
        if (code == CODE_SUBLEVEL_LINK_ERROR)
            return value;
        number = setting(code, param);
        // Other integer settings round to the nearest whole number and are clamped to 0 to 2^32 -
        // 1.
        value.raw = quint32(std::clamp(std::llround(number), 0LL, 0xFFFFFFFFLL));
        return value;
    }
    value.integer = false;
    value.digits = specDigits(*spec);
    double number = 0;
    if (code == CODE_COUNTERS) {
        switch (param) {
        case PARAM_WEIGHT: {
            // The shown weight is the net weight snapped to the scale interval; e.g. 12.37 with an
            // interval of 0.05 gives 247.4 steps, rounded to 247, which is 12.35.
            number = netWeight();
            const double interval = setting(CODE_SCALE_INTERVAL);
            if (interval > 0)
                number = std::round(number / interval) * interval;
            break;
        }
        case PARAM_LAST_DOSE:
            number = m_lastDose;
            break;
        case PARAM_MEASURED_PRODUCTIVITY:
            number = m_measuredProductivity;
            break;
        default:
            break;
        }
    } else {
        number = setting(code, param);
    }
    // Every decimal value is rounded to its display digits.
    value.number = roundTo(number, value.digits);
    return value;
}

B358Model::Value B358Model::write(quint8 code, quint8 param, quint32 raw, double number)
{
    const ParameterSpec* spec = findSpec(code, param);
    const Row* row = find(code, param);
    // A write to an unknown pair changes nothing and returns its read, integer 0.
    if (!spec || !row)
        return read(code, param);
    const bool integer = row->dataType == UNSIGNED_INTEGER;
    // Integer rows take raw and decimal rows take number; the range check applies to the value
    // taken.
    const double written = integer ? double(raw) : number;
    const bool inRange = written >= spec->minimum && written <= spec->maximum;

    // Access decides the effect. Read-only ignores the write, shift counters take raw without a
    // range check, settings are stored only when in range, and actions are stored when in range
    // and then carried out.
    switch (spec->access) {
    case Access::ReadOnly:
        break;
    case Access::ShiftCounter:
        if (param == PARAM_SHIFT_DOSES)
            m_shiftDoses = raw;
        else if (param == PARAM_SHIFT_WEIGHT)
            m_shiftWeight = raw;
        break;
    case Access::Setting:
        if (inRange)
            m_values.insert(key(code, param), written);
        break;
    case Access::Action:
        if (!inRange)
            break;
        m_values.insert(key(code, param), written);
        switch (code) {
        case CODE_RESET_ERROR:
            // A forced error cannot be reset. Clearing an error returns to ready only when no work
            // is pending.
            if (m_forcedError == ERROR_NONE && m_error != ERROR_NONE) {
                m_error = ERROR_NONE;
                if (!busy())
                    enterPhase(PHASE_READY);
            }
            break;
        case CODE_FILL:
            m_handFillWeight = 0;
            startOps({Op::Fill}, true);
            break;
        case CODE_FILL_WEIGHT:
            // The hand weight is set only when the fill can start, so a refused request leaves
            // nothing behind for a later automatic fill.
            if (written > 0 && !busy() && m_error == ERROR_NONE) {
                m_handFillWeight = written;
                startOps({Op::Fill}, true);
            }
            break;
        case CODE_UPLOAD:
            startOps({Op::Upload}, true);
            break;
        case CODE_CYCLE:
            m_handFillWeight = 0;
            // Work order 0 uploads first and then fills; any other value fills first.
            if (int(setting(CODE_WORK_ORDER)) == 0)
                startOps({Op::Upload, Op::Fill}, true);
            else
                startOps({Op::Fill, Op::Upload}, true);
            break;
        case CODE_STOP:
            stopWork(PHASE_STOPPED);
            break;
        case CODE_START:
            startAutomatic();
            break;
        case CODE_TARE:
            // Tare captures the present gross weight so that net reads zero.
            if (!busy())
                m_tare = grossMeasured();
            break;
        case CODE_CALIBRATE_ZERO:
            if (!busy()) {
                // Zero calibration takes the ADC counts of the present load as zero and drops the
                // tare.
                m_calZero = AdcOffset + (m_product + m_externalLoad) * AdcCountsPerUnit;
                m_tare = 0;
            }
            break;
        case CODE_CALIBRATE_SPAN: {
            // Span sets counts per weight unit from the counts above zero over the reference; e.g.
            // 50000 counts with a reference of 100 gives 500.
            const double reference = setting(CODE_CALIBRATION_WEIGHT);
            const double counts =
                AdcOffset + (m_product + m_externalLoad) * AdcCountsPerUnit - m_calZero;
            // Refused without a reference weight or without a load on the hopper.
            if (!busy() && reference > 0 && counts > AdcCountsPerUnit * emptyLimit())
                m_calCountsPerUnit = counts / reference;
            break;
        }
        case CODE_EMPTY_BUNKER:
            // A nonzero value starts the bunker emptying, or extends it by BunkerHoldMs while it
            // runs even though that counts as busy. Zero ends it early.
            if (raw != 0) {
                const bool bunkerRunning = m_bunkerUntil >= 0;
                if (m_error == ERROR_NONE && (bunkerRunning || !busy())) {
                    m_bunkerUntil = m_now + BunkerHoldMs;
                    m_taskDone = false;
                    if (!bunkerRunning)
                        enterPhase(PHASE_EMPTY_BUNKER);
                }
            } else if (m_bunkerUntil >= 0) {
                m_bunkerUntil = -1;
                enterPhase(PHASE_READY);
            }
            break;
        default:
            break;
        }
        break;
    }
    return read(code, param);
}

bool B358Model::busy() const
{
    // Queued or running operations, automatic mode or a bunker emptying all count as busy, and
    // most actions are refused then.
    return m_opRunning || !m_ops.empty() || m_auto || m_bunkerUntil >= 0;
}

bool B358Model::working() const
{
    return busy();
}

quint8 B358Model::status() const
{
    quint8 s = 0;
    if (m_taskDone)
        s |= STATUS_TASK_DONE;
    if (working())
        s |= STATUS_WORKING;
    if (m_auto)
        s |= STATUS_AUTOMATIC;
    // The hopper counts as empty when the net weight is at or below the larger of the detection
    // threshold and the scale interval.
    if (netWeight() <= emptyLimit())
        s |= STATUS_HOPPER_EMPTY;
    if (m_error != ERROR_NONE)
        s |= STATUS_ERROR;
    return s;
}

quint8 B358Model::ntxt() const
{
    // The error number is shown while an error is set, otherwise the phase, in 7 bits.
    return quint8((m_error != ERROR_NONE ? m_error : m_phase) & 0x7F);
}

double B358Model::grossMeasured() const
{
    const double adc = AdcOffset + (m_product + m_externalLoad) * AdcCountsPerUnit;
    // Without a span calibration the weight reads 0.
    if (m_calCountsPerUnit <= 0)
        return 0;
    // Example: ADC 60000 with zero 10000 and 500 counts per unit gives a gross weight of 100.
    return (adc - m_calZero) / m_calCountsPerUnit;
}

double B358Model::netWeight() const
{
    return grossMeasured() - m_tare;
}

double B358Model::emptyLimit() const
{
    return std::max(setting(CODE_DETECTION_THRESHOLD), setting(CODE_SCALE_INTERVAL));
}

// Weight units per second: the capacity (1 when unset) scaled by the tempo over TempoDivisor.
double B358Model::feedRate() const
{
    double capacity = setting(CODE_CAPACITY);
    if (capacity <= 0)
        capacity = 1.0;
    return capacity * setting(CODE_FILLING_TEMPO) / TempoDivisor;
}

qint64 B358Model::feedTimeoutMs() const
{
    // Feed control 0 or 1 picks a timeout; any other value gives 0, which turns the no-feed check
    // off.
    switch (int(setting(CODE_FEED_CONTROL))) {
    case 0:
        return FeedTimeoutFastMs;
    case 1:
        return FeedTimeoutSlowMs;
    default:
        return 0;
    }
}

qint64 B358Model::uploadTimeMs() const
{
    // The upload time setting in seconds, never shorter than MinimumUploadMs.
    return std::max(MinimumUploadMs, qint64(std::llround(setting(CODE_UPLOAD_TIME) * 1000.0)));
}

double B358Model::cyclePeriodSeconds() const
{
    // Only the through weigher has a cycle period, and 0 means none.
    if (int(setting(CODE_ALGORITHM)) != ALGORITHM_THROUGH_WEIGHER)
        return 0;
    switch (int(setting(CODE_THROUGH_MODE))) {
    case THROUGH_FIXED_PERIOD:
        return setting(CODE_UPLOAD_PERIOD);
    case THROUGH_PRODUCTIVITY: {
        const double productivity = setting(CODE_PRODUCTIVITY);
        if (productivity <= 0)
            return 0;
        // Example: a dose of 50 at 600 per minute gives 60 × 50 / 600 = 5 s.
        return 60.0 * setting(CODE_DOSE_WEIGHT) / productivity;
    }
    default:
        return 0;
    }
}

double B358Model::fillTarget() const
{
    // A hand fill weight overrides the dose weight.
    return m_handFillWeight > 0 ? m_handFillWeight : setting(CODE_DOSE_WEIGHT);
}

void B358Model::setForcedError(int number)
{
    // Clamped to 0..127, the range ntxt() can show. It applies at once only while powered;
    // otherwise it applies at power-up.
    m_forcedError = std::clamp(number, 0, 127);
    if (m_powered)
        applyForcedError();
}

void B358Model::setPowered(bool powered)
{
    if (powered == m_powered)
        return;
    m_powered = powered;
    if (!powered)
        return;
    // Power-up: settings, counters, calibration and the product stay; the
    // work does not resume.
    m_ops.clear();
    m_opRunning = false;
    m_auto = false;
    m_handTask = false;
    m_taskDone = false;
    m_feederOn = false;
    m_bunkerUntil = -1;
    m_error = ERROR_NONE;
    m_measuredProductivity = 0;
    m_lastUploadEnd = -1;
    enterPhase(PHASE_READY);
    // A forced error set while off takes hold right after power-up.
    applyForcedError();
}

void B358Model::applyForcedError()
{
    // Skipped while that error already stands, so the per-tick call does nothing then; a different
    // error is replaced.
    if (m_forcedError != ERROR_NONE && m_error != m_forcedError)
        raiseError(m_forcedError);
}

void B358Model::enterPhase(int phase)
{
    m_phase = phase;
    m_phaseStart = m_now;
}

void B358Model::raiseError(int number)
{
    // An error stops everything, including automatic mode and bunker emptying, and clears task
    // done. The phase is left as it was, and ntxt() shows the error instead.
    m_error = number;
    m_ops.clear();
    m_opRunning = false;
    m_auto = false;
    m_handTask = false;
    m_taskDone = false;
    m_feederOn = false;
    m_bunkerUntil = -1;
    m_measuredProductivity = 0;
}

void B358Model::stopWork(int phase)
{
    // Unlike raiseError(), this keeps m_taskDone and sets the given phase.
    m_ops.clear();
    m_opRunning = false;
    m_auto = false;
    m_handTask = false;
    m_feederOn = false;
    m_bunkerUntil = -1;
    m_measuredProductivity = 0;
    enterPhase(phase);
}

void B358Model::startOps(std::initializer_list<Op> ops, bool handTask)
{
    // Refused while busy or in error.
    if (busy() || m_error != ERROR_NONE)
        return;
    m_ops.assign(ops.begin(), ops.end());
    m_handTask = handTask;
    m_taskDone = false;
    startNextOp();
}

void B358Model::startNextOp()
{
    // When the queue is done, a hand task ends with task done, clears the hand weight and returns
    // to ready. tick() refills the queue in automatic mode.
    if (m_ops.empty()) {
        m_opRunning = false;
        if (m_handTask) {
            m_handTask = false;
            m_taskDone = true;
            m_handFillWeight = 0;
            enterPhase(PHASE_READY);
        }
        return;
    }
    m_op = m_ops.front();
    m_ops.pop_front();
    m_opRunning = true;
    switch (m_op) {
    case Op::Fill:
        // The target is fixed at the start, so later setting changes do not affect this fill.
        m_fillTarget = fillTarget();
        enterPhase(PHASE_TARE);
        break;
    case Op::Upload: {
        m_uploadStartWeight = std::max(0.0, netWeight());
        // The rate empties the present product in the upload time.
        m_uploadRate = m_product / (double(uploadTimeMs()) / 1000.0);
        enterPhase(PHASE_UPLOADING);
        const double period = cyclePeriodSeconds();
        // In automatic mode, the next due time is set from the previous due time, not from now, so
        // lateness adds up for productivityLagging() to measure. The first due time counts from
        // now.
        if (m_auto && period > 0) {
            const qint64 periodMs = qint64(std::llround(period * 1000.0));
            m_nextUploadAt = (m_nextUploadAt < 0 ? m_now : m_nextUploadAt) + periodMs;
        }
        break;
    }
    case Op::WaitPeriod:
        // Checked before waiting: if the cycle is already late by the lag limit, it stops with an
        // error.
        if (productivityLagging()) {
            raiseError(ERROR_LOW_PRODUCTIVITY);
            return;
        }
        enterPhase(PHASE_WAIT_PERIOD);
        break;
    }
}

bool B358Model::productivityLagging()
{
    int limit = 0;
    switch (int(setting(CODE_PRODUCTIVITY_CONTROL))) {
    case CONTROL_LAG_4_STOP:
        limit = LagLimitMode1;
        break;
    case CONTROL_LAG_2_STOP:
        limit = LagLimitMode2;
        break;
    default:
        return false;
    }
    const double period = cyclePeriodSeconds();
    // No check is made before the first due time, without a period, or while not late.
    if (m_nextUploadAt < 0 || period <= 0 || m_now <= m_nextUploadAt)
        return false;
    // Lateness in periods; e.g. a 5 s period and 12 s late gives 2.4, which reaches a limit of 2.
    const double behind = double(m_now - m_nextUploadAt) / (period * 1000.0);
    return behind >= double(limit);
}

void B358Model::finishOp()
{
    m_opRunning = false;
    startNextOp();
}

void B358Model::startAutomatic()
{
    if (busy() || m_error != ERROR_NONE)
        return;
    m_auto = true;
    m_taskDone = false;
    m_autoCycles = 0;
    m_lastUploadEnd = -1;
    m_nextUploadAt = -1;
    m_measuredProductivity = 0;
    queueAutomaticCycle();
}

void B358Model::queueAutomaticCycle()
{
    // A positive period means a through weigher in fixed-period or productivity mode.
    if (cyclePeriodSeconds() > 0) {
        // Through weigher with a period: fill, wait for the upload time, upload.
        m_ops.assign({Op::Fill, Op::WaitPeriod, Op::Upload});
    } else if (int(setting(CODE_ALGORITHM)) == ALGORITHM_THROUGH_WEIGHER ||
               int(setting(CODE_WORK_ORDER)) != 0) {
        // A through weigher without a period, or a nonzero work order, fills first.
        m_ops.assign({Op::Fill, Op::Upload});
    } else {
        // Otherwise the cycle uploads first.
        m_ops.assign({Op::Upload, Op::Fill});
    }
    startNextOp();
}

void B358Model::countUpload(double uploaded)
{
    const int digits = weightDigits();
    // The counted weight is rounded first, and a dose that rounds to 0 or less is not counted.
    uploaded = roundTo(uploaded, digits);
    if (uploaded <= 0)
        return;
    m_shiftDoses += 1;
    m_totalDoses += 1;
    // The weight is converted to kilograms and then into the totals unit.
    const double kilograms =
        uploaded * kilogramsPerUnit(int(setting(CODE_WEIGHT_UNIT, PARAM_OF_WEIGHTS)));
    const double totals =
        kilograms / kilogramsPerUnit(int(setting(CODE_WEIGHT_UNIT, PARAM_OF_TOTALS)));
    const double exact =
        totals * std::pow(10.0, int(setting(CODE_DECIMAL_DIGITS, PARAM_OF_TOTALS))) +
        m_weightRemainder;
    // Whole steps at the totals decimals, with the remainder carried on; e.g. 2.5 kg in kg with 0
    // decimals counts 3 and leaves -0.5, so a second 2.5 counts 2.
    const qint64 steps = std::llround(exact);
    m_weightRemainder = exact - double(steps);
    // Counters wrap around modulo 2^32 like the controller's registers.
    m_shiftWeight += quint32(quint64(steps));
    m_totalWeight += quint32(quint64(steps));
    if (m_auto) {
        // Productivity per minute from the dose and the time since the previous upload ended; e.g.
        // 50 uploaded 6 s later gives 500.
        if (m_lastUploadEnd >= 0 && m_now > m_lastUploadEnd)
            m_measuredProductivity = uploaded * 60000.0 / double(m_now - m_lastUploadEnd);
        m_lastUploadEnd = m_now;
    }
}

void B358Model::tick()
{
    // The forced error comes first, so it stops work before this tick's step.
    applyForcedError();
    if (m_bunkerUntil >= 0)
        tickBunker();
    if (m_opRunning) {
        switch (m_op) {
        case Op::Fill:
            tickFill();
            break;
        case Op::Upload:
            tickUpload();
            break;
        case Op::WaitPeriod:
            tickWaitPeriod();
            break;
        }
    }
    // Automatic mode refills the queue once a cycle ends. An error ends this, because raiseError()
    // clears m_auto.
    if (m_auto && !m_opRunning && m_ops.empty() && m_error == ERROR_NONE)
        queueAutomaticCycle();
}

void B358Model::tickFill()
{
    const qint64 elapsed = m_now - m_phaseStart;
    switch (m_phase) {
    case PHASE_TARE:
        if (elapsed >= TarePhaseMs) {
            // Zero check: every cycle, every 10th or every 50th.
            static constexpr quint32 kEvery[] = {1, 10, 50};
            const int mode = std::clamp(int(setting(CODE_ZERO_CHECK)), 0, 2);
            // m_cycles counts fills, and the zero is reset only when the hopper reads empty.
            if (m_cycles % kEvery[mode] == 0 && std::abs(netWeight()) <= emptyLimit())
                m_tare = grossMeasured();
            ++m_cycles;
            enterPhase(PHASE_MEASURE_BEFORE);
        }
        break;
    case PHASE_MEASURE_BEFORE:
        if (elapsed >= MeasureBeforeMs) {
            // A hopper that is not empty before filling is an error.
            if (netWeight() > emptyLimit()) {
                raiseError(ERROR_HOPPER_NOT_EMPTY);
                return;
            }
            enterPhase(PHASE_FILLING);
            m_feederOn = true;
            m_lastFeedWeight = netWeight();
            m_lastFeedProgress = m_now;
        }
        break;
    case PHASE_FILLING: {
        const double rate = feedRate();
        // Product rises only while the feeder is on and feed is available.
        if (m_feederOn && m_feedAvailable)
            m_product += rate * double(TickMs) / 1000.0;
        const double net = netWeight();
        // The feeder stops preact seconds of feed early, and the in-flight product then lands;
        // e.g. at 10 per second it stops at target - 0.1 and adds 10 × InFlightSeconds.
        if (net >= m_fillTarget - rate * kPreactSeconds) {
            m_feederOn = false;
            if (m_feedAvailable)
                m_product += rate * InFlightSeconds;
            enterPhase(PHASE_MEASURE_AFTER);
            break;
        }
        // Any rise in net weight restarts the no-feed timer.
        if (net > m_lastFeedWeight) {
            m_lastFeedWeight = net;
            m_lastFeedProgress = m_now;
        } else {
            const qint64 timeout = feedTimeoutMs();
            if (timeout > 0 && m_now - m_lastFeedProgress >= timeout)
                raiseError(ERROR_NO_FEED);
        }
        break;
    }
    case PHASE_MEASURE_AFTER:
        if (elapsed >= MeasureAfterMs) {
            const double net = netWeight();
            m_lastDose = roundTo(net, weightDigits());
            const double plus = setting(CODE_TOLERANCE_PLUS);
            const double minus = setting(CODE_TOLERANCE_MINUS);
            // A tolerance of 0 is off.
            if ((plus > 0 && net > m_fillTarget + plus) ||
                (minus > 0 && net < m_fillTarget - minus)) {
                raiseError(ERROR_FILL_TOLERANCE);
                return;
            }
            finishOp();
        }
        break;
    default:
        break;
    }
}

void B358Model::tickUpload()
{
    const qint64 elapsed = m_now - m_phaseStart;
    // A jammed gate keeps the product in the hopper.
    if (!m_uploadJammed)
        m_product = std::max(0.0, m_product - m_uploadRate * double(TickMs) / 1000.0);
    const qint64 uploadMs = uploadTimeMs();
    const bool byWeight = int(setting(CODE_UPLOAD_MODE)) == 1;
    bool done = false;
    // By weight, the upload is done when the hopper reads empty; still not empty after
    // UploadJamFactor times the upload time is an error.
    if (byWeight) {
        if (netWeight() <= emptyLimit() && !m_uploadJammed) {
            done = true;
        } else if (elapsed >= uploadMs * UploadJamFactor) {
            raiseError(ERROR_UPLOAD);
            return;
        }
    } else if (elapsed >= uploadMs) {
        // By time the gate closes after the upload time whatever is left.
        if (!m_uploadJammed)
            m_product = 0;
        done = true;
    }
    if (!done)
        return;
    const double residual = std::max(0.0, netWeight());
    // Uploaded is the net weight at the start minus what is left. An amount at or below the empty
    // limit is not counted.
    const double uploaded = m_uploadStartWeight - residual;
    if (uploaded > emptyLimit())
        countUpload(uploaded);
    if (m_auto)
        ++m_autoCycles;
    finishOp();
}

void B358Model::tickWaitPeriod()
{
    // Without a due time, the wait ends at once.
    if (m_nextUploadAt < 0 || m_now >= m_nextUploadAt) {
        finishOp();
    }
}

void B358Model::tickBunker()
{
    if (m_now >= m_bunkerUntil) {
        m_bunkerUntil = -1;
        // Returns to ready only when no other work is active.
        if (!m_opRunning && m_ops.empty() && !m_auto)
            enterPhase(PHASE_READY);
        return;
    }
    // Feeder and upload gate both open: the product passes through and the
    // hopper runs empty; nothing is counted.
    if (!m_uploadJammed) {
        // Empties at the capacity (at least 1) per upload time.
        const double rate =
            std::max(setting(CODE_CAPACITY), 1.0) / (double(uploadTimeMs()) / 1000.0);
        m_product = std::max(0.0, m_product - rate * double(TickMs) / 1000.0);
    }
}

} // namespace B358Sim
