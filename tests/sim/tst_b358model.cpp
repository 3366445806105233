// The simulated controller's model, driven by explicit time steps.
#include "protocol/b358commandtable.h"
#include "sim/b358model.h"
#include "sim/b358parameters.h"

#include <QTest>

using namespace B358Sim;

namespace
{

// Writes a value the way a request would carry it: integer commands take
// the integer, fixed-point ones the number.
B358Model::Value put(B358Model& m, quint8 code, quint8 param, double value)
{
    // Going through qint64 makes the integer the value truncated toward zero, and a negative value
    // wraps: -1.0 becomes 0xFFFFFFFF. A direct conversion of a negative double to unsigned would
    // be undefined.
    return m.write(code, param, quint32(qint64(value)), value);
}

B358Model::Value act(B358Model& m, quint8 code, quint32 value = 0)
{
    // Action commands get the same value both as an integer and as a number, with parameter 0.
    return m.write(code, 0, value, double(value));
}

// Steps until the phase changes from `phase` or `limitMs` passes; returns the new phase.
int stepWhile(B358Model& m, int phase, qint64 limitMs = 60000)
{
    // One-millisecond steps catch the phase change at the millisecond it happens. The loop also
    // stops on any error, so a failed cycle returns at once instead of running to the limit.
    for (qint64 t = 0; t < limitMs && m.phase() == phase && m.error() == 0; t += 1)
        m.step(1);
    return m.phase();
}

// Steps until the controller is no longer working.
void stepUntilIdle(B358Model& m, qint64 limitMs = 120000)
{
    // Ten-millisecond steps keep long runs short; the limit bounds a controller that never becomes
    // idle.
    for (qint64 t = 0; t < limitMs && m.working(); t += 10)
        m.step(10);
}

} // namespace

class TestB358Model : public QObject
{
    Q_OBJECT
private slots:
    void parameterMapMatchesCommandTable();
    void readCodingFollowsTable();
    void writes_data();
    void writes();
    void weightDigitsFollowSetting();
    void fillPhasesAndStatus();
    void fillSpeedFollowsTempo();
    void uploadCountsInTotalsUnit_data();
    void uploadCountsInTotalsUnit();
    void cycleOrder();
    void feedCutGivesError8();
    void hopperNotEmptyGivesError9();
    void toleranceErrorAndLatchedReset();
    void throughWeigherPacing_data();
    void throughWeigherPacing();
    void lowProductivityStops();
    void stopAndStart();
    void forcedErrorPersistsUntilCauseGone();
    void powerLossKeepsCounters();
    void tareAndCalibration();
    void emptyBunkerHoldToRun();
    void jammedUploadGivesError7();
    void timeSlicingDoesNotMatter();
};

void TestB358Model::parameterMapMatchesCommandTable()
{
    const auto& rows = B358CommandTable::rows();
    const auto& specs = parameterSpecs();
    // Specs and table rows must match one for one, in the same order.
    QCOMPARE(specs.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(specs[i].code, rows[i].code);
        QCOMPARE(specs[i].param, rows[i].param);
        // findSpec must return the very element of parameterSpecs, not an equal copy.
        QCOMPARE(findSpec(rows[i].code, rows[i].param), &specs[i]);
        // Action commands of the table are actions of the controller too.
        if (rows[i].action)
            QCOMPARE(int(specs[i].access), int(Access::Action));
        // Every spec's initial value must lie within its own minimum and maximum.
        QVERIFY(specs[i].initial >= specs[i].minimum && specs[i].initial <= specs[i].maximum);
    }
    // Code 2 with parameter 0 is absent from the table, so findSpec must find nothing.
    QCOMPARE(findSpec(2, 0), nullptr);
}

void TestB358Model::readCodingFollowsTable()
{
    B358Model m;
    for (const auto& row : B358CommandTable::rows()) {
        QVERIFY(m.knows(row.code, row.param));
        const B358Model::Value v = m.read(row.code, row.param);
        // A value reads as an integer exactly when the table types the command UNSIGNED_INTEGER.
        QCOMPARE(v.integer, row.dataType == B358CommandTable::UNSIGNED_INTEGER);
    }
    QVERIFY(!m.knows(2, 0));
    // An unknown command still reads, as the integer 0.
    const B358Model::Value unknown = m.read(2, 0);
    QVERIFY(unknown.integer);
    QCOMPARE(unknown.raw, 0u);
    // Times answer with 2 decimals, the conveyor speed with 1, the version with 2.
    QCOMPARE(m.read(80, 0).digits, 2);
    QCOMPARE(m.read(92, 0).digits, 1);
    QCOMPARE(m.read(1, 1).digits, 2);
    QCOMPARE(m.read(1, 1).number, 3.12);
}

void TestB358Model::writes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("expected");

    // Refused writes leave the initial value in place, so their expected column shows the
    // defaults: dose 10.0, tempo 8, weight decimals 1, unit 1, through mode 0, conveyor speed
    // 50.0, piece feed speed 128. Read-only values also stay unchanged.
    QTest::newRow("dose weight") << 32 << 0 << 12.5 << 12.5;
    // With one weight decimal, 12.46 is stored as 12.5.
    QTest::newRow("dose weight rounded to the weight decimals") << 32 << 0 << 12.46 << 12.5;
    QTest::newRow("negative dose refused") << 32 << 0 << -1.0 << 10.0;
    QTest::newRow("tempo 16") << 63 << 0 << 16.0 << 16.0;
    QTest::newRow("tempo 0 refused") << 63 << 0 << 0.0 << 8.0;
    QTest::newRow("tempo 17 refused") << 63 << 0 << 17.0 << 8.0;
    QTest::newRow("weight decimals 3") << 64 << 0 << 3.0 << 3.0;
    QTest::newRow("weight decimals 4 refused") << 64 << 0 << 4.0 << 1.0;
    QTest::newRow("unit 3 refused") << 65 << 0 << 3.0 << 1.0;
    QTest::newRow("through mode 2") << 60 << 0 << 2.0 << 2.0;
    QTest::newRow("through mode 3 refused") << 60 << 0 << 3.0 << 0.0;
    QTest::newRow("upload time") << 80 << 0 << 1.25 << 1.25;
    QTest::newRow("conveyor speed") << 92 << 0 << 75.5 << 75.5;
    QTest::newRow("conveyor speed above 100 refused") << 92 << 0 << 100.1 << 50.0;
    QTest::newRow("total weight is read-only") << 0 << 6 << 5.0 << 0.0;
    QTest::newRow("weight is read-only") << 0 << 0 << 5.0 << 0.0;
    QTest::newRow("version is read-only") << 1 << 1 << 9.0 << 3.12;
    QTest::newRow("shift doses settable") << 0 << 2 << 7.0 << 7.0;
    QTest::newRow("piece feed speed 255") << 98 << 0 << 255.0 << 255.0;
    QTest::newRow("piece feed speed 256 refused") << 98 << 0 << 256.0 << 128.0;
}

void TestB358Model::writes()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(double, written);
    QFETCH(double, expected);
    B358Model m;
    const B358Model::Value reply = put(m, quint8(code), quint8(param), written);
    const B358Model::Value later = m.read(quint8(code), quint8(param));
    // Each answer is compared as whichever kind it carries, integer or number, so one column
    // serves both.
    const double replied = reply.integer ? double(reply.raw) : reply.number;
    const double read = later.integer ? double(later.raw) : later.number;
    QCOMPARE(replied, expected);
    QCOMPARE(read, expected);
}

void TestB358Model::weightDigitsFollowSetting()
{
    B358Model m;
    QCOMPARE(m.read(32, 0).digits, 1);
    // Setting code 64 parameter 0 to 2 changes the decimals of every weight value checked below.
    put(m, 64, 0, 2);
    QCOMPARE(m.read(32, 0).digits, 2);
    QCOMPARE(m.read(0, 0).digits, 2);
    QCOMPARE(m.read(66, 0).digits, 2);
    QCOMPARE(m.read(88, 0).digits, 2);
    put(m, 64, 0, 0);
    QCOMPARE(m.read(32, 0).digits, 0);
    QCOMPARE(m.read(80, 0).digits, 2); // times keep their own decimals
    QCOMPARE(m.read(92, 0).digits, 1);
}

void TestB358Model::fillPhasesAndStatus()
{
    B358Model m;
    // A new model is ready, with only the hopper-empty bit in its status.
    QCOMPARE(m.phase(), int(PHASE_READY));
    QCOMPARE(m.status(), quint8(STATUS_HOPPER_EMPTY));
    act(m, 36);
    QCOMPARE(m.phase(), int(PHASE_TARE));
    QVERIFY(m.status() & STATUS_WORKING);
    QVERIFY(!(m.status() & STATUS_AUTOMATIC));
    QCOMPARE(stepWhile(m, PHASE_TARE), int(PHASE_MEASURE_BEFORE));
    QCOMPARE(stepWhile(m, PHASE_MEASURE_BEFORE), int(PHASE_FILLING));
    // During filling ntxt carries the phase number.
    QCOMPARE(int(m.ntxt()), int(PHASE_FILLING));
    m.step(500);
    // Half a second into filling the net weight is above zero but below the 10 kg dose.
    QVERIFY(m.netWeight() > 0 && m.netWeight() < 10.0);
    QCOMPARE(stepWhile(m, PHASE_FILLING), int(PHASE_MEASURE_AFTER));
    QCOMPARE(stepWhile(m, PHASE_MEASURE_AFTER), int(PHASE_READY));
    QCOMPARE(m.error(), 0);
    // The dose is in the hopper within its tolerance; the task is done.
    QVERIFY(m.netWeight() >= 10.0 - 0.2 && m.netWeight() <= 10.0 + 0.2);
    // The dose recorded at code 0 parameter 1 equals the weight then on the scale.
    QCOMPARE(m.read(0, 1).number, m.read(0, 0).number);
    // Status is exactly task-done: working and hopper-empty are both cleared.
    QCOMPARE(m.status(), quint8(STATUS_TASK_DONE));
    QCOMPARE(m.counter(5), 0u); // nothing uploaded yet
}

void TestB358Model::fillSpeedFollowsTempo()
{
    // Times only the filling phase, from its first millisecond until the phase changes.
    auto fillTime = [](int tempo) {
        B358Model m;
        put(m, 63, 0, tempo);
        act(m, 36);
        stepWhile(m, PHASE_TARE);
        stepWhile(m, PHASE_MEASURE_BEFORE);
        const qint64 start = m.now();
        stepWhile(m, PHASE_FILLING);
        return m.now() - start;
    };
    const qint64 slow = fillTime(4);
    const qint64 fast = fillTime(16);
    // 50 kg capacity: tempo t feeds 50 * t / 160 kg/s; the 10 kg dose takes
    // 8 s at tempo 4 and 2 s at tempo 16.
    QVERIFY2(slow > 7900 && slow < 8000, qPrintable(QString::number(slow)));
    QVERIFY2(fast > 1950 && fast < 2000, qPrintable(QString::number(fast)));
}

void TestB358Model::uploadCountsInTotalsUnit_data()
{
    QTest::addColumn<int>("weightUnit");
    QTest::addColumn<int>("weightDigits");
    QTest::addColumn<int>("totalsUnit");
    QTest::addColumn<int>("totalsDigits");
    QTest::addColumn<double>("dose");
    QTest::addColumn<quint32>("counterStep");

    // counterStep is the growth of counter 3 in the totals unit and decimals, with units 0 g, 1 kg
    // and 2 t. For example 2.5 kg counted in grams with 0 decimals grows it by 2500, and 900 g
    // counted in kg with 3 decimals (0.900) grows it by 900.
    QTest::newRow("kg 1 -> kg 1") << 1 << 1 << 1 << 1 << 10.0 << 100u;
    QTest::newRow("kg 2 -> kg 2") << 1 << 2 << 1 << 2 << 2.5 << 250u;
    QTest::newRow("kg 1 -> g 0") << 1 << 1 << 0 << 0 << 2.5 << 2500u;
    QTest::newRow("g 0 -> kg 3") << 0 << 0 << 1 << 3 << 900.0 << 900u;
    QTest::newRow("kg 1 -> t 3") << 1 << 1 << 2 << 3 << 20.0 << 20u;
}

void TestB358Model::uploadCountsInTotalsUnit()
{
    QFETCH(int, weightUnit);
    QFETCH(int, weightDigits);
    QFETCH(int, totalsUnit);
    QFETCH(int, totalsDigits);
    QFETCH(double, dose);
    QFETCH(quint32, counterStep);

    B358Model m;
    // Units and decimals are set before the weight values, since weight writes are rounded to the
    // current weight decimals.
    put(m, 65, 0, weightUnit);
    put(m, 64, 0, weightDigits);
    put(m, 65, 1, totalsUnit);
    put(m, 64, 1, totalsDigits);
    // Code 66 at 5 * dose gives, at tempo 8, 5 * dose * 8 / 160 = dose / 4 per second.
    put(m, 66, 0, 5.0 * dose); // feeds dose / 4 per second at tempo 8
    put(m, 33, 0, 0);          // no tolerance check
    put(m, 34, 0, 0);
    put(m, 77, 0, dose / 100);
    put(m, 67, 0, 0);
    put(m, 32, 0, dose);
    // Fill, then read the measured dose, upload and count it.
    act(m, 36);
    stepUntilIdle(m);
    QCOMPARE(m.error(), 0);
    const double measured = m.read(0, 1).number;
    QVERIFY(qAbs(measured - dose) <= dose * 0.01);
    // The counter grows by the measured dose; put the dose back exactly.
    act(m, 38);
    QCOMPARE(m.phase(), int(PHASE_UPLOADING));
    QVERIFY(m.status() & STATUS_WORKING);
    stepUntilIdle(m);
    QCOMPARE(m.phase(), int(PHASE_READY));
    QVERIFY(m.status() & STATUS_HOPPER_EMPTY);
    // Counters 2 and 5 each count the one upload.
    QCOMPARE(m.counter(2), 1u);
    QCOMPARE(m.counter(5), 1u);
    const double scale = measured / dose;
    // The counter grows by the measured dose, not the target. For example, 2.5 kg measured as 2.51
    // kg gives llround(2500 * 1.004) = 2510.
    QCOMPARE(m.counter(3), quint32(std::llround(counterStep * scale)));
    // Counter 6 tracks counter 3 here, since counting starts from zero.
    QCOMPARE(m.counter(6), m.counter(3));
}

void TestB358Model::cycleOrder()
{
    // Order 1 "набор -> разгрузка": one cycle leaves the hopper empty.
    B358Model a;
    // Action 40 runs one whole cycle.
    act(a, 40);
    QCOMPARE(a.phase(), int(PHASE_TARE));
    stepUntilIdle(a);
    QCOMPARE(a.counter(5), 1u);
    QVERIFY(a.status() & STATUS_HOPPER_EMPTY);
    QVERIFY(a.status() & STATUS_TASK_DONE);

    // Order 0 "разгрузка -> набор": the cycle uploads first and leaves the
    // next dose in the hopper.
    B358Model b;
    // Code 56 set to 0 selects the order that uploads first.
    put(b, 56, 0, 0);
    act(b, 40);
    QCOMPARE(b.phase(), int(PHASE_UPLOADING));
    stepUntilIdle(b);
    QCOMPARE(b.counter(5), 0u); // the hopper was empty: nothing counted
    QVERIFY(!(b.status() & STATUS_HOPPER_EMPTY));
    act(b, 40);
    stepUntilIdle(b);
    QCOMPARE(b.counter(5), 1u);
    // In this order each later cycle uploads the previous dose and refills, so the hopper stays
    // loaded.
    QVERIFY(!(b.status() & STATUS_HOPPER_EMPTY));
}

void TestB358Model::feedCutGivesError8()
{
    B358Model m;
    m.setFeedAvailable(false);
    act(m, 36);
    stepWhile(m, PHASE_TARE);
    stepWhile(m, PHASE_MEASURE_BEFORE);
    QCOMPARE(m.phase(), int(PHASE_FILLING));
    // The feed timeout is checked on both sides: no error 10 ms before it, error 8 within 10 ms
    // after it.
    m.step(FeedTimeoutFastMs - 10);
    QCOMPARE(m.error(), 0);
    m.step(20);
    QCOMPARE(m.error(), int(ERROR_NO_FEED));
    QCOMPARE(int(m.ntxt()), 8);
    QVERIFY(m.status() & STATUS_ERROR);
    QVERIFY(!(m.status() & STATUS_WORKING));
    // No action while the error is active; reset clears it.
    act(m, 36);
    QVERIFY(!m.working());
    act(m, 17);
    QCOMPARE(m.error(), 0);
    QCOMPARE(m.phase(), int(PHASE_READY));
    QVERIFY(!(m.status() & STATUS_ERROR));

    // "нет контроля" never gives up.
    B358Model n;
    n.setFeedAvailable(false);
    // Code 59 set to 2 selects the mode without feed control, so even twice the slow timeout gives
    // no error.
    put(n, 59, 0, 2);
    act(n, 36);
    n.step(FeedTimeoutSlowMs * 2);
    QCOMPARE(n.error(), 0);
    QCOMPARE(n.phase(), int(PHASE_FILLING));
    n.setFeedAvailable(true);
    stepUntilIdle(n);
    QCOMPARE(n.error(), 0);
}

void TestB358Model::hopperNotEmptyGivesError9()
{
    B358Model m;
    act(m, 36);
    stepUntilIdle(m);
    // Starting a fill with the previous dose still in the hopper must end in error 9.
    act(m, 36); // the dose is still in the hopper
    stepUntilIdle(m);
    QCOMPARE(m.error(), int(ERROR_HOPPER_NOT_EMPTY));
    QCOMPARE(int(m.ntxt()), 9);
}

void TestB358Model::toleranceErrorAndLatchedReset()
{
    B358Model m;
    // Three weight decimals let the 0.01 kg tolerance and the 0.05 kg overshoot be represented
    // exactly.
    put(m, 64, 0, 3);
    put(m, 67, 0, 0.001);
    put(m, 63, 0, 16);   // fast and coarse: 0.05 kg above the target
    put(m, 33, 0, 0.01); // tolerance + 10 g
    act(m, 36);
    stepUntilIdle(m);
    QCOMPARE(m.error(), int(ERROR_FILL_TOLERANCE));
    act(m, 17);
    QCOMPARE(m.error(), 0);
}

void TestB358Model::throughWeigherPacing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("period");
    QTest::addColumn<double>("productivity");
    QTest::addColumn<double>("expectedPeriod");

    // Mode 1 paces uploads by the constant period of code 88. Mode 2 derives the period from the
    // productivity of code 44: a 10 kg dose at 60 kg/min gives 10 s.
    QTest::newRow("constant period 8 s") << 1 << 8.0 << 0.0 << 8.0;
    QTest::newRow("productivity 60 kg/min, 10 kg doses") << 2 << 0.0 << 60.0 << 10.0;
}

void TestB358Model::throughWeigherPacing()
{
    QFETCH(int, mode);
    QFETCH(double, period);
    QFETCH(double, productivity);
    QFETCH(double, expectedPeriod);

    B358Model m;
    put(m, 54, 0, 3);
    put(m, 60, 0, mode);
    put(m, 88, 0, period);
    put(m, 44, 0, productivity);
    // Code 54 is set to 3, and action 45 starts automatic work.
    act(m, 45);
    QVERIFY(m.status() & STATUS_WORKING);
    QVERIFY(m.status() & STATUS_AUTOMATIC);
    // Record upload starts.
    QList<qint64> uploads;
    int last = m.phase();
    bool waited = false;
    // Sixty seconds in 1 ms steps, recording the millisecond of each upload start.
    for (int t = 0; t < 60000; ++t) {
        m.step(1);
        if (m.phase() == PHASE_WAIT_PERIOD)
            waited = true;
        if (m.phase() == PHASE_UPLOADING && last != PHASE_UPLOADING)
            uploads.append(m.now());
        last = m.phase();
    }
    QCOMPARE(m.error(), 0);
    QVERIFY(waited);
    QVERIFY(uploads.size() >= 5);
    for (int i = 1; i < uploads.size(); ++i)
        QCOMPARE(uploads[i] - uploads[i - 1], qint64(expectedPeriod * 1000));
    // Counter 5 counts finished uploads: an upload still running at the end is not yet counted.
    QCOMPARE(m.counter(5), quint32(uploads.size() - 1 + (m.phase() == PHASE_UPLOADING ? 0 : 1)));
    // Measured productivity: one dose per period, as weight per minute.
    const double measured = m.read(0, 8).number;
    const double dose = m.read(0, 1).number;
    QVERIFY2(qAbs(measured - dose * 60.0 / expectedPeriod) < 0.2,
             qPrintable(QString::number(measured)));

    // Measuring mode: no waiting between cycles.
    B358Model n;
    put(n, 54, 0, 3);
    act(n, 45);
    for (int t = 0; t < 40000; ++t) {
        n.step(1);
        QVERIFY(n.phase() != PHASE_WAIT_PERIOD);
    }
    QVERIFY(n.counter(5) >= 5);
}

void TestB358Model::lowProductivityStops()
{
    // A 2 s period while a cycle takes about 5 s: two cycles behind stops
    // the work with error 18 when the control is "2 cycles".
    B358Model m;
    put(m, 54, 0, 3);
    put(m, 60, 0, 1);
    put(m, 88, 0, 2.0);
    // Code 61 set to 2 enables the stop after two cycles behind.
    put(m, 61, 0, 2);
    act(m, 45);
    for (int t = 0; t < 60000 && m.error() == 0; ++t)
        m.step(1);
    QCOMPARE(m.error(), int(ERROR_LOW_PRODUCTIVITY));
    QVERIFY(!m.working());

    // Without the control it keeps working.
    B358Model n;
    put(n, 54, 0, 3);
    put(n, 60, 0, 1);
    put(n, 88, 0, 2.0);
    act(n, 45);
    // Without that control a full minute passes with no error and the work still running.
    n.step(60000);
    QCOMPARE(n.error(), 0);
    QVERIFY(n.working());
}

void TestB358Model::stopAndStart()
{
    B358Model m;
    act(m, 45);
    m.step(30000);
    QVERIFY(m.counter(5) >= 2);
    // Action 43 stops automatic work: counters freeze and the measured productivity drops to 0.
    act(m, 43);
    QCOMPARE(m.phase(), int(PHASE_STOPPED));
    QVERIFY(!(m.status() & (STATUS_WORKING | STATUS_AUTOMATIC)));
    const quint32 doses = m.counter(5);
    m.step(10000);
    QCOMPARE(m.counter(5), doses);
    QCOMPARE(m.read(0, 8).number, 0.0);
    // Hand tasks are refused while the automatic work runs.
    act(m, 45);
    QCOMPARE(m.phase(), int(PHASE_TARE));
    // Action 38 is ignored while automatic work runs: the phase stays tare.
    act(m, 38);
    QVERIFY(m.automatic());
    QCOMPARE(m.phase(), int(PHASE_TARE));
}

void TestB358Model::forcedErrorPersistsUntilCauseGone()
{
    B358Model m;
    act(m, 45);
    m.step(1000);
    // A forced error stops the work at once and shows its number in ntxt.
    m.setForcedError(3);
    QCOMPARE(m.error(), 3);
    QCOMPARE(int(m.ntxt()), 3);
    QVERIFY(m.status() & STATUS_ERROR);
    QVERIFY(!m.working());
    // Reset is ignored while the forced cause remains.
    act(m, 17); // the cause is still there
    m.step(10);
    QCOMPARE(m.error(), 3);
    m.setForcedError(0);
    m.step(10);
    // Once the cause is gone the error stays latched until the next reset.
    QCOMPARE(m.error(), 3); // latched
    act(m, 17);
    QCOMPARE(m.error(), 0);
}

void TestB358Model::powerLossKeepsCounters()
{
    B358Model m;
    put(m, 32, 0, 5.0);
    act(m, 45);
    m.step(20000);
    const quint32 total = m.counter(6);
    const quint32 doses = m.counter(5);
    QVERIFY(doses >= 2);
    m.setPowered(false);
    // While the power is off, steps change neither the product nor the counters.
    const double productBefore = m.product();
    m.step(5000);
    QCOMPARE(m.product(), productBefore); // nothing moves without power
    QCOMPARE(m.counter(6), total);
    m.setPowered(true);
    // Power returns to the ready phase, with counters and settings kept and automatic work not
    // resumed.
    QVERIFY(!m.working());
    QCOMPARE(m.phase(), int(PHASE_READY));
    QCOMPARE(m.counter(6), total);
    QCOMPARE(m.counter(5), doses);
    QCOMPARE(m.setting(32), 5.0);
    m.step(5000);
    QCOMPARE(m.counter(5), doses); // the work does not resume by itself
}

void TestB358Model::tareAndCalibration()
{
    B358Model m;
    m.setExternalLoad(20.0);
    QCOMPARE(m.read(0, 0).number, 20.0);
    QVERIFY(!(m.status() & STATUS_HOPPER_EMPTY));
    // Code 71 gives the raw converter count: AdcOffset plus AdcCountsPerUnit for each unit of
    // load.
    QCOMPARE(m.read(71, 0).raw, quint32(AdcOffset + 20.0 * AdcCountsPerUnit));
    // Action 47 tares: the current load reads 0, so removing it reads -20.
    act(m, 47);
    QCOMPARE(m.read(0, 0).number, 0.0);
    QVERIFY(m.status() & STATUS_HOPPER_EMPTY);
    m.setExternalLoad(0);
    QCOMPARE(m.read(0, 0).number, -20.0);

    // Zero on the empty hopper, then span with a 10 kg load said to be 20 kg:
    // afterwards 10 kg read as 20.
    act(m, 73);
    QCOMPARE(m.read(0, 0).number, 0.0);
    m.setExternalLoad(10.0);
    act(m, 74);
    QCOMPARE(m.read(0, 0).number, 20.0);
    m.setExternalLoad(5.0);
    QCOMPARE(m.read(0, 0).number, 10.0);
    // Span without a load is refused.
    m.setExternalLoad(0);
    act(m, 73);
    // With no load the span action is refused, so the gain of 2 remains: 5 kg still reads 10.
    act(m, 74);
    m.setExternalLoad(5.0);
    QCOMPARE(m.read(0, 0).number, 10.0);
}

void TestB358Model::emptyBunkerHoldToRun()
{
    B358Model m;
    act(m, 36);
    stepUntilIdle(m);
    QVERIFY(m.netWeight() > 9.0);
    // Code 99 with value 1 runs the emptying for as long as it is repeated.
    act(m, 99, 1);
    QCOMPARE(m.phase(), int(PHASE_EMPTY_BUNKER));
    QVERIFY(m.status() & STATUS_WORKING);
    // Held: "1" every 300 ms keeps it running.
    for (int i = 0; i < 5; ++i) {
        m.step(300);
        QCOMPARE(m.phase(), int(PHASE_EMPTY_BUNKER));
        // Repeating within 300 ms keeps the emptying running.
        act(m, 99, 1);
    }
    QVERIFY(m.status() & STATUS_HOPPER_EMPTY);
    act(m, 99, 0);
    QCOMPARE(m.phase(), int(PHASE_READY));
    QVERIFY(!m.working());
    // Emptying does not add to counter 5.
    QCOMPARE(m.counter(5), 0u); // emptying is not a dose
    // Released without a "0": it stops by itself.
    act(m, 99, 1);
    // Without a repeat, the emptying ends on its own once BunkerHoldMs has passed.
    m.step(BunkerHoldMs + 5);
    QVERIFY(!m.working());
}

void TestB358Model::jammedUploadGivesError7()
{
    B358Model m;
    // Code 57 set to 1 makes the upload check the weight; with the upload jammed that check gives
    // error 7 and nothing is counted.
    put(m, 57, 0, 1); // upload with weight control
    act(m, 36);
    stepUntilIdle(m);
    m.setUploadJammed(true);
    act(m, 38);
    stepUntilIdle(m);
    QCOMPARE(m.error(), int(ERROR_UPLOAD));
    QCOMPARE(m.counter(5), 0u);
}

void TestB358Model::timeSlicingDoesNotMatter()
{
    B358Model a;
    B358Model b;
    act(a, 45);
    act(b, 45);
    // 37000 ms in one step and in 3700 steps of 10 ms must give the same time, phase, product and
    // counters.
    a.step(37000);
    for (int i = 0; i < 3700; ++i)
        b.step(10);
    QCOMPARE(a.now(), b.now());
    QCOMPARE(a.phase(), b.phase());
    QCOMPARE(a.product(), b.product());
    QCOMPARE(a.counter(6), b.counter(6));
    QVERIFY(a.counter(5) > 0);
}

QTEST_GUILESS_MAIN(TestB358Model)
#include "tst_b358model.moc"
