// Weight history: counter arithmetic, weight texts, the history step and the
// opening of reporting periods against a real "data.sqlite" in a temporary
// folder.
#include "common/unwritablefile.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace WeightHistory;

namespace
{

// A clock that returns the given readings in turn and counts the calls.
struct ScriptedClock {
    QList<QDateTime> readings;
    int calls = 0;
    Clock clock()
    {
        return [this] {
            const QDateTime t = readings.at(qMin(calls, int(readings.size()) - 1));
            ++calls;
            return t;
        };
    }
};

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text),
                                 QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
}

} // namespace

class TestWeightHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDatabase> m_db;
    ScriptedClock m_clock;

    HistoryRecord doser(int unit = 1, int digits = 2, quint32 counter = 0)
    {
        HistoryRecord r;
        r.doserId = QStringLiteral("1000");
        r.weightUnit = unit;
        r.decimalDigits = digits;
        r.totalWeightCounter = counter;
        r.valuesKnown = true;
        return r;
    }
    QStringList column(const QString& sql)
    {
        if (m_db->query(sql) != 0)
            return {QStringLiteral("<failed: %1>").arg(m_db->lastError())};
        return m_db->values();
    }
    // One pass with a good connection; the increase rows it wrote.
    void pass(HistoryRecord& r, quint32 counter)
    {
        r.totalWeightCounter = counter;
        const StepResult s =
            historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get(), m_clock.clock());
        QVERIFY2(s.warning.isEmpty(), qPrintable(s.warning));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db.reset();
        for (const char* file : {"data.sqlite", "data.sqlite-wal", "data.sqlite-shm"})
            QFile::remove(m_dir.path() + QStringLiteral("/data/") + QLatin1String(file));
        bool ok = false;
        m_db.reset(openDatabase(m_dir.path() + QStringLiteral("/data/"), &ok));
        QVERIFY(m_db && ok);
        m_clock = ScriptedClock{{at("2026.12.13 14:02:11.000")}, 0};
    }
    void cleanup() { m_db.reset(); }

    void counterArithmetic_data()
    {
        QTest::addColumn<quint32>("begin");
        QTest::addColumn<quint32>("now");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("inUnit");
        QTest::addColumn<QString>("kgText");
        QTest::newRow("kg 2 digits") << 1000u << 3500u << 2 << 1 << 25.0 << "25.00";
        QTest::newRow("g 2 digits") << 1000u << 3500u << 2 << 0 << 25.0 << "0.02500";
        QTest::newRow("t 3 digits") << 0u << 1500u << 3 << 2 << 1.5 << "1500";
        QTest::newRow("wrap") << 4294967000u << 200u << 0 << 1 << 496.0 << "496";
        QTest::newRow("wrap to 0") << 4294967295u << 0u << 0 << 1 << 1.0 << "1";
        QTest::newRow("unknown unit as kg") << 0u << 5u << 1 << 7 << 0.5 << "0.5";
        QTest::newRow("no change") << 77u << 77u << 2 << 1 << 0.0 << "0.00";
        QTest::newRow("large, every digit") << 0u << 7654321u << 0 << 1 << 7654321.0 << "7654321";
        QTest::newRow("gram total") << 0u << 1u << 0 << 0 << 1.0 << "0.001";
    }
    void counterArithmetic()
    {
        QFETCH(quint32, begin);
        QFETCH(quint32, now);
        QFETCH(int, digits);
        QFETCH(int, unit);
        QFETCH(double, inUnit);
        QFETCH(QString, kgText);
        const double d = counterDifference(begin, now, digits);
        QCOMPARE(d, inUnit);
        QCOMPARE(weightText(toKilograms(d, unit), kilogramDecimals(digits, unit)), kgText);
        QCOMPARE(fromKilograms(toKilograms(d, unit), unit), inUnit);
    }

    void increaseThreshold_data()
    {
        QTest::addColumn<double>("diff");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("increase");
        QTest::newRow("one step, 2 digits") << 0.01 << 2 << true;
        QTest::newRow("rounding residue") << 3e-14 << 2 << false;
        QTest::newRow("residue at 0 digits") << 1e-9 << 0 << false;
        QTest::newRow("one gram step") << 1.0 << 0 << true;
        QTest::newRow("zero") << 0.0 << 2 << false;
        QTest::newRow("backwards") << -5.0 << 2 << false;
    }
    void increaseThreshold()
    {
        QFETCH(double, diff);
        QFETCH(int, digits);
        QFETCH(bool, increase);
        QCOMPARE(isIncrease(diff, digits), increase);
    }

    void firstPeriodOnEmptyDatabase()
    {
        HistoryRecord r = doser(1, 2, 1000);
        QCOMPARE(startNewPeriod(r, 1000, QStringLiteral("дозатор 1"), m_db.get(), m_clock.clock()),
                 QString());
        QCOMPARE(column(QStringLiteral("SELECT doser_id, doser_name, date_begin, time_begin, "
                                       "weight_scale_begin, decimal_digits_begin, "
                                       "uploaded_weight_total_begin, typeof(weight_scale_begin), "
                                       "date_end, uploaded_weight_total_end, batch_weight, "
                                       "typeof(batch_weight) FROM Batch")),
                 (QStringList{"1000", "дозатор 1", "2026.12.13", "14:02:11", "1", "2", "1000",
                              "integer", "", "", "", "null"}));
        QCOMPARE(r.batchId, 0); // the next step finds it
        pass(r, 1000);
        QVERIFY(r.batchId > 0);
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Task")), QStringList{"0"});
    }

    void closingStoresPeriodWeight_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("digits");
        QTest::addColumn<quint32>("begin");
        QTest::addColumn<quint32>("end");
        QTest::addColumn<QString>("batchWeight");
        QTest::newRow("kg") << 1 << 2 << 1000u << 3500u << "25.00";
        QTest::newRow("g") << 0 << 2 << 1000u << 3500u << "0.02500";
        QTest::newRow("wrap") << 1 << 0 << 4294967000u << 200u << "496";
    }
    void closingStoresPeriodWeight()
    {
        QFETCH(int, unit);
        QFETCH(int, digits);
        QFETCH(quint32, begin);
        QFETCH(quint32, end);
        QFETCH(QString, batchWeight);
        HistoryRecord r = doser(unit, digits, begin);
        QCOMPARE(startNewPeriod(r, begin, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, end);
        QCOMPARE(r.batchWeight, counterDifference(begin, end, digits));
        QCOMPARE(startNewPeriod(r, end, QStringLiteral("дозатор 1"), m_db.get()), QString());
        QCOMPARE(column(QStringLiteral("SELECT batch_weight, uploaded_weight_total_end, "
                                       "weight_scale_end, decimal_digits_end FROM Batch "
                                       "WHERE uploaded_weight_total_end IS NOT NULL")),
                 (QStringList{batchWeight, QString::number(end), QString::number(unit),
                              QString::number(digits)}));
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight_total_begin FROM Batch "
                                       "WHERE uploaded_weight_total_end IS NULL")),
                 QStringList{QString::number(end)});
        QCOMPARE(r.batchWeight, 0.0);
        QCOMPARE(r.loggedBatchWeight, 0.0);
    }

    // Three doses between two passes are one row; doses between separate
    // passes are one row each; no row without an increase.
    void oneRowPerPassWithIncrease()
    {
        HistoryRecord r = doser(1, 1, 100);
        QCOMPARE(startNewPeriod(r, 100, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 100);
        pass(r, 115); // three doses of 0.5 kg
        pass(r, 115);
        pass(r, 120);
        pass(r, 125);
        pass(r, 124); // counter went backwards: nothing
        pass(r, 125); // back to the logged weight: nothing
        pass(r, 126);
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"1.5", "0.5", "0.5", "0.1"}));
        QCOMPARE(column(QStringLiteral("SELECT DISTINCT batch_id, doser_id, doser_name FROM Task")),
                 (QStringList{QString::number(r.batchId), "1000", "дозатор 1"}));
    }

    // The station was cut off while the controller uploaded 10 kg: one row
    // of "10" after the recount, and nothing written twice.
    void outageRecountWritesMissedWeightOnce()
    {
        HistoryRecord r = doser(1, 2, 0);
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 0);
        pass(r, 250);
        pass(r, 500);
        // connection lost: the step does not follow the counter
        r.totalWeightCounter = 1500;
        historyStep(r, false, QStringLiteral("дозатор 1"), m_db.get());
        // restored: the record is read afresh, then the recount
        r.needTaskResum = true;
        pass(r, 1500);
        QVERIFY(!r.needTaskResum);
        pass(r, 1500);
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"2.50", "2.50", "10.00"}));
    }

    // A station restarted with an empty record: the recount takes what Task
    // already holds, so only the weight uploaded while it was down is added.
    void restartRecountsFromTask_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("digits");
        QTest::addColumn<quint32>("step");
        QTest::addColumn<int>("doses");
        QTest::newRow("kg, 0.1 steps") << 1 << 1 << 1u << 200;
        QTest::newRow("t, 3 digits") << 2 << 3 << 7u << 50;
        QTest::newRow("kg, 2 digits") << 1 << 2 << 13u << 50;
        // sums whose kilogram texts come back a hair below the counter
        QTest::newRow("g, 1 digit, 0.7 g") << 0 << 1 << 7u << 7;
        QTest::newRow("g, 31 g") << 0 << 0 << 31u << 33;
    }
    void restartRecountsFromTask()
    {
        QFETCH(int, unit);
        QFETCH(int, digits);
        QFETCH(quint32, step);
        QFETCH(int, doses);
        HistoryRecord r = doser(unit, digits, 4294967000u);
        QCOMPARE(startNewPeriod(r, 4294967000u, QStringLiteral("дозатор 1"), m_db.get()),
                 QString());
        quint32 c = 4294967000u;
        for (int i = 0; i < doses; ++i) {
            c += step; // wraps on the way
            pass(r, c);
        }
        HistoryRecord fresh = doser(unit, digits, c);
        fresh.needTaskResum = true;
        pass(fresh, c);
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Task")),
                 QStringList{QString::number(doses)});
        pass(fresh, c + 5 * step);
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Task")),
                 QStringList{QString::number(doses + 1)});
        m_db->query(QStringLiteral("SELECT SUM(uploaded_weight) FROM Task"));
        QVERIFY(qAbs(m_db->value(0, 0).toDouble() -
                     toKilograms(counterDifference(4294967000u, c + 5 * step, digits), unit)) <
                1e-6);
    }

    // Without a period nothing is written, whatever the counter does.
    void noPeriodNoRows()
    {
        HistoryRecord r = doser(1, 2, 0);
        r.needTaskResum = true;
        pass(r, 0);
        pass(r, 5000);
        QCOMPARE(r.batchId, 0);
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Task")), QStringList{"0"});
    }

    // A recount that cannot read Task writes nothing (no second row) and is
    // done again at the next pass; neither a duplicate nor a loss.
    void failingRecountWritesNothingTwice()
    {
        HistoryRecord r = doser(1, 0, 0);
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 0);
        pass(r, 10);
        QVERIFY(m_db->query(QStringLiteral("ALTER TABLE Task RENAME TO TaskAway")) == 0);
        r.needTaskResum = true;
        r.loggedBatchWeight = 0;
        r.totalWeightCounter = 10;
        const StepResult s = historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY(s.warning.isEmpty());
        QVERIFY(!s.wroteTask);
        QVERIFY(r.needTaskResum);
        QVERIFY(m_db->query(QStringLiteral("ALTER TABLE TaskAway RENAME TO Task")) == 0);
        pass(r, 12);
        QVERIFY(!r.needTaskResum);
        QCOMPARE(r.loggedBatchWeight, 12.0);
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"10", "2"}));
    }

    // A restart while another connection holds the history file's write
    // lock: the recount still reads (WAL), the row of the weight uploaded
    // meanwhile waits for the lock to go, and is then booked once.
    void recountWaitsForALockedFile()
    {
        HistoryRecord r = doser(1, 1, 0);
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 0);
        pass(r, 630);
        HistoryRecord fresh = doser(1, 1, 714);
        fresh.needTaskResum = true;
        SqliteDatabase other(m_db->path());
        QCOMPARE(other.query(QStringLiteral("BEGIN EXCLUSIVE;")), 0);
        const StepResult locked = historyStep(fresh, true, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY2(locked.warning.contains(QStringLiteral("locked")), qPrintable(locked.warning));
        QVERIFY(!locked.wroteTask);
        QCOMPARE(other.query(QStringLiteral("COMMIT;")), 0);
        pass(fresh, 756);
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"63.0", "12.6"}));
    }

    // A failing INSERT gives the warning and leaves the increase unlogged:
    // the next pass writes it, so no kilogram is lost.
    void failedWriteIsRetried_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("table missing") << "drop"
                                       << "no such table";
        QTest::newRow("writes refused") << "query_only"
                                        << "readonly";
        QTest::newRow("locked by another connection") << "lock"
                                                      << "database is locked";
    }
    void failedWriteIsRetried()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        HistoryRecord r = doser(1, 0, 0);
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 0);
        pass(r, 3);
        std::unique_ptr<SqliteDatabase> other;
        if (obstacle == QLatin1String("drop")) {
            QCOMPARE(m_db->query(QStringLiteral("ALTER TABLE Task RENAME TO TaskAway")), 0);
        } else if (obstacle == QLatin1String("query_only")) {
            QCOMPARE(m_db->query(QStringLiteral("PRAGMA query_only = ON")), 0);
        } else {
            // the lookup before the write may still read: the lock is taken
            // as RESERVED, which blocks writers only
            other = std::make_unique<SqliteDatabase>(m_db->path());
            QCOMPARE(other->query(QStringLiteral("BEGIN IMMEDIATE;")), 0);
        }
        r.totalWeightCounter = 7;
        StepResult s = historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY2(s.warning.startsWith(taskWriteErrorText()), qPrintable(s.warning));
        QVERIFY2(s.warning.contains(reason), qPrintable(s.warning));
        QVERIFY(!s.wroteTask);
        // still failing: the warning comes again, nothing is written
        s = historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY(s.warning.startsWith(taskWriteErrorText()));
        if (obstacle == QLatin1String("drop"))
            QCOMPARE(m_db->query(QStringLiteral("ALTER TABLE TaskAway RENAME TO Task")), 0);
        else if (obstacle == QLatin1String("query_only"))
            QCOMPARE(m_db->query(QStringLiteral("PRAGMA query_only = OFF")), 0);
        else
            QCOMPARE(other->query(QStringLiteral("COMMIT;")), 0);
        r.totalWeightCounter = 9;
        s = historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY2(s.warning.isEmpty(), qPrintable(s.warning));
        QVERIFY(s.wroteTask);
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"3", "6"}));
        // the failed transactions were rolled back: the next write can begin
        QCOMPARE(startNewPeriod(r, 9, QStringLiteral("дозатор 1"), m_db.get()), QString());
    }

    // Counter readings "counter@seconds" of one period begun at the first
    // reading, with a set dose of 2.0 kg (20 steps of 0.1 kg). A step back
    // or beyond what the doser can upload in the time is no weight: once the
    // readings after it have agreed for two seconds the count goes on from
    // there (one event-log line); single wrong readings, late replies and a
    // reading seen twice are passed over. The period's rows add up to what
    // was really uploaded.
    void counterDiscontinuity_data()
    {
        QTest::addColumn<QString>("readings");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("jumps");
        QTest::newRow("controller reset to 120")
            << "50000@0 50020@2 120@4 140@6 160@8" << QStringList{"2.0", "2.0", "2.0"}
            << QStringList{"50020 -> 120"};
        QTest::newRow("reset to 0, doser stopped")
            << "50000@0 50020@2 0@4 0@6 20@8" << QStringList{"2.0", "2.0"}
            << QStringList{"50020 -> 0"};
        QTest::newRow("one corrupted reading") << "50000@0 50020@2 3000000000@4 50040@6 50060@8"
                                               << QStringList{"2.0", "2.0", "2.0"} << QStringList{};
        QTest::newRow("one reading far ahead")
            << "50000@0 50020@2 950000@3 50040@4" << QStringList{"2.0", "2.0"} << QStringList{};
        QTest::newRow("jump ahead, confirmed")
            << "50000@0 50020@2 950000@3 950020@5" << QStringList{"2.0", "2.0"}
            << QStringList{"50020 -> 950000"};
        QTest::newRow("two disagreeing wrong readings")
            << "50000@0 50020@2 10@3 3000000000@4 50040@5" << QStringList{"2.0", "2.0"}
            << QStringList{};
        QTest::newRow("one wrong reading seen by two passes")
            << "50000@0 50020@2 120@4 120@4 50040@5" << QStringList{"2.0", "2.0"} << QStringList{};
        QTest::newRow("late replies agreeing for a moment")
            << "50000@0 50040@2 50020@2.5 50030@3 50060@4" << QStringList{"4.0", "2.0"}
            << QStringList{};
        QTest::newRow("forward wrap past 2^32 still counts")
            << "4294967290@0 14@2 34@4" << QStringList{"2.0", "2.0"} << QStringList{};
        QTest::newRow("many doses after a long pause")
            << "50000@0 50020@2 52020@100" << QStringList{"2.0", "200.0"} << QStringList{};
    }
    void counterDiscontinuity()
    {
        QFETCH(QString, readings);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, jumps);
        const QStringList list = readings.split(QLatin1Char(' '));
        HistoryRecord r = doser(1, 1, list.first().section(QLatin1Char('@'), 0, 0).toUInt());
        r.doseWeight = 2.0;
        QCOMPARE(startNewPeriod(r, r.totalWeightCounter, QStringLiteral("дозатор 1"), m_db.get()),
                 QString());
        QStringList logged;
        for (const QString& reading : list) {
            r.totalWeightCounter = reading.section(QLatin1Char('@'), 0, 0).toUInt();
            r.counterReadMs = qint64(reading.section(QLatin1Char('@'), 1, 1).toDouble() * 1000);
            const StepResult s = historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get());
            QVERIFY2(s.warning.isEmpty(), qPrintable(s.warning));
            if (!s.logText.isEmpty())
                logged << s.logText;
        }
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")), rows);
        QStringList expectedLog;
        for (const QString& j : jumps)
            expectedLog << QStringLiteral("дозатор 1: разрыв несбрасываемого счетчика веса (%1), "
                                          "учёт продолжен от нового значения")
                               .arg(j);
        QCOMPARE(logged, expectedLog);
    }

    // A period opened at 123456; the controller is replaced during it (its
    // counter drops) and the station re-anchors; then the station is killed,
    // doses are uploaded while it is down, and it starts again with an empty
    // record. The weight of the stopped time is booked, after every reset
    // and every restart, and no second discontinuity is seen at a restart.
    void restartAfterCounterResetKeepsEveryKilogram_data()
    {
        QTest::addColumn<QList<quint32>>("resets");
        QTest::newRow("one reset, one restart") << QList<quint32>{120};
        QTest::newRow("resets and restarts in turn") << QList<quint32>{120, 40, 77000};
        QTest::newRow("reset to zero") << QList<quint32>{0};
    }
    void restartAfterCounterResetKeepsEveryKilogram()
    {
        QFETCH(QList<quint32>, resets);
        const QString name = QStringLiteral("дозатор 1");
        constexpr quint32 dose = 250; // 2.50 kg at two decimals
        HistoryRecord r = doser(1, 2, 123456);
        r.doseWeight = 2.5;
        QCOMPARE(startNewPeriod(r, 123456, name, m_db.get()), QString());
        quint32 counter = 123456;
        qint64 ms = 0;
        double counted = 0; // kilograms the controller uploaded in the period
        QStringList jumps;
        const auto step = [&](quint32 c) {
            ms += 1000;
            r.totalWeightCounter = c;
            r.counterReadMs = ms;
            const StepResult s = historyStep(r, true, name, m_db.get(), m_clock.clock());
            QVERIFY2(s.warning.isEmpty(), qPrintable(s.warning));
            if (!s.logText.isEmpty())
                jumps << s.logText;
        };
        const auto doses = [&](int n) {
            for (int i = 0; i < n; ++i) {
                counter += dose;
                counted += 2.5;
                step(counter);
            }
        };
        const auto restart = [&](int dosesWhileDown) {
            counter += dosesWhileDown * dose;
            counted += dosesWhileDown * 2.5;
            HistoryRecord fresh = doser(1, 2, counter);
            fresh.doseWeight = 2.5;
            fresh.needTaskResum = true;
            r = fresh;
            ms = 0; // a new process: a new monotonic clock
            m_clock.readings = {m_clock.readings.last().addSecs(60)};
            m_clock.calls = 0;
            // the controller stays silent for a moment, then answers
            step(counter);
            step(counter);
        };
        step(counter);
        doses(40);
        for (const quint32 to : resets) {
            const quint32 from = counter;
            counter = to; // controller replaced: the count starts anew
            step(counter);
            ms += 2000;
            step(counter);
            QCOMPARE(jumps.size(), 1);
            QVERIFY2(jumps.first().contains(QStringLiteral("(%1 -> %2)").arg(from).arg(to)),
                     qPrintable(jumps.first()));
            jumps.clear();
            doses(16);
            restart(4);
            QCOMPARE(jumps, QStringList());
            doses(3);
            restart(10);
            QCOMPARE(jumps, QStringList());
            m_db->query(QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task"));
            QCOMPARE(m_db->value(0, 0).toDouble(), counted);
        }
        // the period closes with the weight counted, not with the counter
        // difference from its start
        QCOMPARE(startNewPeriod(r, counter, name, m_db.get()), QString());
        QCOMPARE(column(QStringLiteral("SELECT batch_weight FROM Batch ORDER BY id LIMIT 1")),
                 QStringList{weightText(counted, 2)});
    }

    // The step keeps the open period it found instead of asking the table
    // on every pass. After each of these events it must look again: here the
    // table's open period was moved behind its back before the event (period
    // A closed, B opened), so a step that kept its old answer would go on
    // booking into A.
    void openPeriodLookedUpAgain_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("pass without connection") << "offline";
        QTest::newRow("recount after a restored connection") << "recount";
        QTest::newRow("failed Task write") << "failedWrite";
        QTest::newRow("counter discontinuity") << "jump";
        QTest::newRow("new period") << "newPeriod";
    }
    void openPeriodLookedUpAgain()
    {
        QFETCH(QString, event);
        const QString name = QStringLiteral("дозатор 1");
        HistoryRecord r = doser(1, 1, 50000);
        r.doseWeight = 2.0;
        QCOMPARE(startNewPeriod(r, 50000, name, m_db.get()), QString());
        const auto step = [&](quint32 counter, double seconds, bool connected = true) {
            r.totalWeightCounter = counter;
            r.counterReadMs = qint64(seconds * 1000);
            return historyStep(r, connected, name, m_db.get());
        };
        QVERIFY(step(50000, 0).warning.isEmpty());
        QVERIFY(step(50020, 2).wroteTask);
        const int periodA = r.batchId;
        QVERIFY(periodA > 0);
        QCOMPARE(m_db->query(
                     QStringLiteral(
                         "UPDATE Batch SET date_end = '2026.12.13', time_end = '14:00:00', "
                         "weight_scale_end = 1, decimal_digits_end = 1, "
                         "uploaded_weight_total_end = '50020', batch_weight = '2' WHERE id = %1; "
                         "INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, "
                         "weight_scale_begin, decimal_digits_begin, uploaded_weight_total_begin) "
                         "VALUES ('1000', 'дозатор 1', '2026.12.13', '14:00:00', 1, 1, '50020');")
                         .arg(periodA)),
                 0);

        if (event == QLatin1String("offline")) {
            QVERIFY(step(50020, 3, false).warning.isEmpty());
        } else if (event == QLatin1String("recount")) {
            r.needTaskResum = true;
        } else if (event == QLatin1String("failedWrite")) {
            QCOMPARE(m_db->query(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON Task BEGIN "
                                                "SELECT RAISE(ABORT, 'full'); END;")),
                     0);
            QVERIFY(step(50040, 4).warning.startsWith(taskWriteErrorText()));
            QCOMPARE(m_db->query(QStringLiteral("DROP TRIGGER full;")), 0);
        } else if (event == QLatin1String("jump")) {
            // the controller restarts its counter; confirmed two seconds later
            QVERIFY(step(100, 4).logText.isEmpty());
            QVERIFY(!step(120, 6.5).logText.isEmpty());
        } else {
            QCOMPARE(startNewPeriod(r, 50020, name, m_db.get()), QString());
        }
        QVERIFY(step(r.totalWeightCounter + 20, 9).warning.isEmpty());

        const QStringList open =
            column(QStringLiteral("SELECT id FROM Batch WHERE uploaded_weight_total_end IS NULL"));
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first().toInt() != periodA);
        QCOMPARE(r.batchId, open.first().toInt());
    }

    // Nothing is booked before the counter, its decimals and its unit were
    // read on this connection, whatever stale values the record holds.
    void nothingBookedBeforeValuesAreKnown()
    {
        HistoryRecord r = doser(1, 1, 1000);
        QCOMPARE(startNewPeriod(r, 1000, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 1000);
        pass(r, 1021);
        // restart: an empty record, decimals not read yet (0 instead of 1)
        HistoryRecord fresh = doser(1, 0, 1042);
        fresh.valuesKnown = false;
        fresh.needTaskResum = true;
        QVERIFY(
            historyStep(fresh, true, QStringLiteral("дозатор 1"), m_db.get()).warning.isEmpty());
        QVERIFY(fresh.needTaskResum);
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Task")), QStringList{"1"});
        fresh.decimalDigits = 1;
        fresh.valuesKnown = true;
        pass(fresh, 1042);
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"2.1", "2.1"}));
    }

    // Closing the old period and opening the new one is one transaction: a
    // failure leaves the old period open, the record as it was, and later
    // doses still go into the old period.
    void newPeriodIsOneTransaction_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("insert refused")
            << "CREATE TRIGGER t BEFORE INSERT ON Batch BEGIN SELECT RAISE(ABORT, 'full'); END;"
            << insertErrorText();
        QTest::newRow("close refused")
            << "CREATE TRIGGER t BEFORE UPDATE ON Batch BEGIN SELECT RAISE(ABORT, 'no'); END;"
            << closeErrorText();
        QTest::newRow("locked by another connection") << "lock" << lookupErrorText();
    }
    void newPeriodIsOneTransaction()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, errorStart);
        HistoryRecord r = doser(1, 1, 100);
        QCOMPARE(startNewPeriod(r, 100, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 100);
        pass(r, 150);
        const int period = r.batchId;
        std::unique_ptr<SqliteDatabase> other;
        if (obstacle == QLatin1String("lock")) {
            other = std::make_unique<SqliteDatabase>(m_db->path());
            QCOMPARE(other->query(QStringLiteral("BEGIN EXCLUSIVE;")), 0);
        } else {
            QCOMPARE(m_db->query(obstacle), 0);
        }
        const QString e = startNewPeriod(r, 150, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY2(e.startsWith(errorStart) && e.size() > errorStart.size(), qPrintable(e));
        QCOMPARE(r.batchWeight, 5.0);
        QCOMPARE(r.loggedBatchWeight, 5.0);
        if (other)
            QCOMPARE(other->query(QStringLiteral("COMMIT;")), 0);
        QCOMPARE(column(QStringLiteral("SELECT id, uploaded_weight_total_begin, "
                                       "uploaded_weight_total_end FROM Batch")),
                 (QStringList{QString::number(period), "100", ""}));
        pass(r, 170);
        QCOMPARE(column(QStringLiteral("SELECT batch_id, uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{QString::number(period), "5.0", QString::number(period), "2.0"}));
    }

    // A new period of a line of three dosers is one transaction: either
    // every doser's period is closed at its counter and a new one opened
    // (one stamp for all), or a failure at any doser's statement leaves
    // every doser's period and record as they were, names that doser, and
    // the doses go on into the old periods.
    void newLinePeriodIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("failingDoser"); // empty: all succeed
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("all ok") << QString() << QString() << QString();
        QTest::newRow("new period of the second refused")
            << "CREATE TRIGGER t BEFORE INSERT ON Batch WHEN NEW.doser_id = '2000' BEGIN "
               "SELECT RAISE(ABORT, 'full'); END;"
            << "дозатор 2" << insertErrorText();
        QTest::newRow("close of the third refused")
            << "CREATE TRIGGER t BEFORE UPDATE ON Batch WHEN OLD.doser_id = '3000' BEGIN "
               "SELECT RAISE(ABORT, 'no'); END;"
            << "дозатор 3" << closeErrorText();
        QTest::newRow("reference of the second unreadable")
            << "ALTER TABLE CounterReference RENAME TO Elsewhere"
            << "дозатор 2" << lookupErrorText();
        QTest::newRow("locked by another connection") << "lock"
                                                      << "дозатор 1" << lookupErrorText();
    }
    void newLinePeriodIsAllOrNothing()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, failingDoser);
        QFETCH(QString, errorStart);
        const QStringList ids{"1000", "2000", "3000"};
        QList<HistoryRecord> records;
        for (const QString& id : ids) {
            HistoryRecord r = doser(1, 1, 100);
            r.doserId = id;
            records << r;
        }
        const auto partsAt = [&](const QList<quint32>& counters) {
            QList<LinePeriodPart> parts;
            for (int i = 0; i < records.size(); ++i)
                parts << LinePeriodPart{&records[i], counters.at(i),
                                        QStringLiteral("дозатор %1").arg(i + 1)};
            return parts;
        };
        QCOMPARE(startNewLinePeriod(partsAt({100, 100, 100}), m_db.get(), m_clock.clock()),
                 QString());
        // the second doser is followed from a stored reference (as after a
        // restart) except in one case, where its reference table is gone
        const QList<quint32> counters{130, 250, 100};
        for (int i = 0; i < records.size(); ++i) {
            if (i == 1)
                continue;
            pass(records[i], 100);
            pass(records[i], counters.at(i));
        }
        QCOMPARE(column(QStringLiteral("SELECT doser_id, uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"1000", "3.0"}));
        const QStringList batchBefore = column(QStringLiteral("SELECT * FROM Batch ORDER BY id"));
        QCOMPARE(batchBefore.size(), 3 * 14);
        const QList<HistoryRecord> recordsBefore = records;
        std::unique_ptr<SqliteDatabase> other;
        if (obstacle == QLatin1String("lock")) {
            other = std::make_unique<SqliteDatabase>(m_db->path());
            QCOMPARE(other->query(QStringLiteral("BEGIN EXCLUSIVE;")), 0);
        } else if (!obstacle.isEmpty()) {
            QCOMPARE(m_db->query(obstacle), 0);
        }
        m_clock = ScriptedClock{{at("2026.12.14 06:00:00.000")}, 0};
        const QString e = startNewLinePeriod(partsAt(counters), m_db.get(), m_clock.clock());
        if (other)
            QCOMPARE(other->query(QStringLiteral("COMMIT;")), 0);
        if (failingDoser.isEmpty()) {
            QCOMPARE(e, QString());
            // every old period closed at its counter with its weight, every
            // new one begun there, all at one moment
            QCOMPARE(
                column(QStringLiteral("SELECT doser_id, uploaded_weight_total_end, "
                                      "batch_weight, date_end || ' ' || time_end FROM Batch "
                                      "WHERE uploaded_weight_total_end IS NOT NULL "
                                      "ORDER BY id")),
                (QStringList{"1000", "130", "3.0", "2026.12.14 06:00:00", "2000", "250", "15.0",
                             "2026.12.14 06:00:00", "3000", "100", "0.0", "2026.12.14 06:00:00"}));
            QCOMPARE(column(QStringLiteral("SELECT doser_id, doser_name, "
                                           "uploaded_weight_total_begin, date_begin || ' ' || "
                                           "time_begin FROM Batch WHERE uploaded_weight_total_end "
                                           "IS NULL ORDER BY id")),
                     (QStringList{"1000", "дозатор 1", "130", "2026.12.14 06:00:00", "2000",
                                  "дозатор 2", "250", "2026.12.14 06:00:00", "3000", "дозатор 3",
                                  "100", "2026.12.14 06:00:00"}));
            for (const HistoryRecord& r : std::as_const(records)) {
                QCOMPARE(r.batchWeight, 0.0);
                QCOMPARE(r.loggedBatchWeight, 0.0);
                QCOMPARE(r.track.periodId, 0);
            }
            return;
        }
        QVERIFY2(e.startsWith(linePeriodErrorText(failingDoser, errorStart)), qPrintable(e));
        QVERIFY2(e.size() > linePeriodErrorText(failingDoser, errorStart).size(), qPrintable(e));
        // nothing of any doser changed
        QCOMPARE(column(QStringLiteral("SELECT * FROM Batch ORDER BY id")), batchBefore);
        for (int i = 0; i < records.size(); ++i) {
            QCOMPARE(records.at(i).batchId, recordsBefore.at(i).batchId);
            QCOMPARE(records.at(i).batchWeight, recordsBefore.at(i).batchWeight);
            QCOMPARE(records.at(i).loggedBatchWeight, recordsBefore.at(i).loggedBatchWeight);
            QCOMPARE(records.at(i).track.periodId, recordsBefore.at(i).track.periodId);
        }
        // the doses go on into the old periods
        if (obstacle.startsWith(QLatin1String("CREATE TRIGGER")))
            QCOMPARE(m_db->query(QStringLiteral("DROP TRIGGER t")), 0);
        else if (obstacle.startsWith(QLatin1String("ALTER")))
            QCOMPARE(m_db->query(QStringLiteral("ALTER TABLE Elsewhere RENAME TO "
                                                "CounterReference")),
                     0);
        pass(records[0], 150);
        QCOMPARE(column(QStringLiteral("SELECT doser_id, batch_id, uploaded_weight FROM Task "
                                       "ORDER BY id")),
                 (QStringList{"1000", QString::number(recordsBefore.at(0).batchId), "3.0", "1000",
                              QString::number(recordsBefore.at(0).batchId), "2.0"}));
    }

    // Counter resets, restarts and failed writes of one doser leave the rows
    // of the other as they are: two dosers share the file, one of them meets
    // the trouble, and each doser's rows add up to its own counter.
    void troubleOfOneDoserLeavesTheOther_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::newRow("counter reset") << "reset";
        QTest::newRow("restart") << "restart";
        QTest::newRow("failed write") << "write";
        QTest::newRow("outage and recount") << "outage";
    }
    void troubleOfOneDoserLeavesTheOther()
    {
        QFETCH(QString, trouble);
        HistoryRecord a = doser(1, 1, 1000);
        HistoryRecord b = doser(1, 1, 5000);
        b.doserId = QStringLiteral("2000");
        a.doseWeight = b.doseWeight = 2.0;
        const auto step = [this](HistoryRecord& r, quint32 counter, qint64 ms, bool good = true) {
            r.totalWeightCounter = counter;
            r.counterReadMs = ms;
            const QString name = r.doserId == QLatin1String("1000") ? QStringLiteral("дозатор 1")
                                                                    : QStringLiteral("дозатор 2");
            return historyStep(r, good, name, m_db.get(), m_clock.clock());
        };
        QCOMPARE(startNewLinePeriod({LinePeriodPart{&a, 1000, QStringLiteral("дозатор 1")},
                                     LinePeriodPart{&b, 5000, QStringLiteral("дозатор 2")}},
                                    m_db.get(), m_clock.clock()),
                 QString());
        // b doses 2 kg per second all along; a doses, meets its trouble, doses on
        quint32 bc = 5000;
        qint64 ms = 0;
        const auto tick = [&] {
            ms += 1000;
            bc += 20;
            const StepResult s = step(b, bc, ms);
            QVERIFY2(s.warning.isEmpty(), qPrintable(s.warning));
        };
        QVERIFY(step(a, 1000, ms).warning.isEmpty());
        QVERIFY(step(b, bc, ms).warning.isEmpty());
        tick();
        QVERIFY(step(a, 1020, ms).wroteTask);
        double aWeight = 2.0; // what a really uploaded
        if (trouble == QLatin1String("reset")) {
            // a's controller exchanged: its counter starts again at 7
            for (quint32 c : {7u, 27u, 47u, 67u}) {
                tick();
                step(a, c, ms);
            }
            aWeight += 6.0;
        } else if (trouble == QLatin1String("restart")) {
            // the station restarts; b's record stays (only a's is empty, as
            // if a's values were read afresh); a uploaded 4 kg meanwhile
            HistoryRecord fresh = doser(1, 1, 1060);
            fresh.needTaskResum = true;
            a = fresh;
            tick();
            step(a, 1060, ms);
            aWeight += 4.0;
        } else if (trouble == QLatin1String("write")) {
            QCOMPARE(m_db->query(QStringLiteral(
                         "CREATE TRIGGER t BEFORE INSERT ON Task WHEN NEW.doser_id = '1000' BEGIN "
                         "SELECT RAISE(ABORT, 'disk of a'); END;")),
                     0);
            tick();
            QVERIFY(step(a, 1040, ms).warning.startsWith(taskWriteErrorText()));
            tick();
            QVERIFY(step(a, 1060, ms).warning.startsWith(taskWriteErrorText()));
            QCOMPARE(m_db->query(QStringLiteral("DROP TRIGGER t")), 0);
            aWeight += 4.0;
        } else {
            tick();
            step(a, 1040, ms, false);
            tick();
            a.needTaskResum = true;
            step(a, 1080, ms);
            aWeight += 6.0;
        }
        tick();
        QVERIFY(step(a, a.totalWeightCounter + 20, ms).warning.isEmpty());
        aWeight += 2.0;
        tick();
        const QString sumSql = QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task "
                                              "WHERE doser_id = '%1'");
        QCOMPARE(column(sumSql.arg(QLatin1String("1000"))).value(0).toDouble(), aWeight);
        QCOMPARE(column(sumSql.arg(QLatin1String("2000"))).value(0).toDouble(), (bc - 5000) / 10.0);
        // b wrote one row per second of its doses, into its own period only
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT batch_id), "
                                       "MIN(uploaded_weight), MAX(uploaded_weight) FROM Task "
                                       "WHERE doser_id = '2000'")),
                 (QStringList{QString::number((bc - 5000) / 20), "1", "2.0", "2.0"}));
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Task t JOIN Batch b ON "
                                       "b.id = t.batch_id WHERE b.doser_id <> t.doser_id")),
                 QStringList{"0"});
    }

    // Stored weights keep every counter step, in fixed notation, also when
    // the unit changes to kilograms.
    void weightTextKeepsEveryStep_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("digits");
        QTest::addColumn<quint32>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("12 345 678 kg") << 1 << 0 << 12345678u << "12345678";
        QTest::newRow("kg, 1 digit") << 1 << 1 << 123456789u << "12345678.9";
        QTest::newRow("g, 2 digits") << 0 << 2 << 123456789u << "1234.56789";
        QTest::newRow("g, 0 digits") << 0 << 0 << 7u << "0.007";
        QTest::newRow("t, 3 digits") << 2 << 3 << 12345678u << "12345678";
        QTest::newRow("t, 4 digits") << 2 << 4 << 123456789u << "12345678.9";
        QTest::newRow("t, 1 digit") << 2 << 1 << 2147483647u << "214748364700";
    }
    void weightTextKeepsEveryStep()
    {
        QFETCH(int, unit);
        QFETCH(int, digits);
        QFETCH(quint32, end);
        QFETCH(QString, text);
        HistoryRecord r = doser(unit, digits, 0);
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 0);
        pass(r, end);
        QCOMPARE(startNewPeriod(r, end, QStringLiteral("дозатор 1"), m_db.get()), QString());
        QCOMPARE(column(QStringLiteral("SELECT uploaded_weight FROM Task")), QStringList{text});
        QCOMPARE(column(QStringLiteral("SELECT batch_weight FROM Batch WHERE batch_weight IS NOT "
                                       "NULL")),
                 QStringList{text});
    }

    // Date and time of a row come from one clock reading: a row written just
    // before midnight never gets the next day's date.
    void oneClockReadingPerRow()
    {
        HistoryRecord r = doser(1, 0, 0);
        m_clock = ScriptedClock{{at("2026.12.31 23:59:59.999"), at("2027.01.01 00:00:00.001")}, 0};
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get(), m_clock.clock()),
                 QString());
        QCOMPARE(m_clock.calls, 1);
        m_clock = ScriptedClock{{at("2027.01.01 23:59:59.999"), at("2027.01.02 00:00:00.001")}, 0};
        pass(r, 0);
        pass(r, 3);
        QCOMPARE(m_clock.calls, 1);
        QCOMPARE(column(QStringLiteral("SELECT date_begin, time_begin FROM Batch")),
                 (QStringList{"2026.12.31", "23:59:59"}));
        QCOMPARE(column(QStringLiteral("SELECT date, time FROM Task")),
                 (QStringList{"2027.01.01", "23:59:59"}));
    }

    // Outside text never changes a statement.
    void namesAreStoredVerbatim()
    {
        const QString name = QStringLiteral("доз\"атор'; DROP TABLE Task; --\n1");
        HistoryRecord r = doser(1, 0, 0);
        r.doserId = QStringLiteral("10\"00");
        QCOMPARE(startNewPeriod(r, 0, name, m_db.get()), QString());
        r.totalWeightCounter = 0;
        historyStep(r, true, name, m_db.get());
        r.totalWeightCounter = 2;
        QVERIFY(historyStep(r, true, name, m_db.get()).wroteTask);
        QCOMPARE(column(QStringLiteral("SELECT doser_id, doser_name FROM Task")),
                 (QStringList{r.doserId, name}));
    }

    void newPeriodFailures()
    {
        HistoryRecord r = doser(1, 0, 0);
        // no database: the lookup counts as failed, empty error text
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), nullptr), lookupErrorText());
        // missing table: the lookup fails with SQLite's text
        QVERIFY(m_db->query(QStringLiteral("ALTER TABLE Batch RENAME TO Other")) == 0);
        const QString e = startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY(e.startsWith(lookupErrorText()));
        QVERIFY(e.size() > lookupErrorText().size());
        // an open period whose close fails: no new period is opened
        QVERIFY(m_db->query(QStringLiteral("ALTER TABLE Other RENAME TO Batch")) == 0);
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get()), QString());
        QVERIFY(m_db->query(
                    QStringLiteral("CREATE TRIGGER noclose BEFORE UPDATE ON Batch BEGIN "
                                   "SELECT RAISE(ABORT, 'closed for maintenance'); END;")) == 0);
        r.batchWeight = 3;
        const QString c = startNewPeriod(r, 9, QStringLiteral("дозатор 1"), m_db.get());
        QCOMPARE(c, closeErrorText() + QStringLiteral("closed for maintenance"));
        QCOMPARE(r.batchWeight, 3.0);
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM Batch")), QStringList{"1"});
        // the insert fails
        QVERIFY(m_db->query(QStringLiteral("DROP TRIGGER noclose; CREATE TRIGGER noopen BEFORE "
                                           "INSERT ON Batch BEGIN SELECT RAISE(ABORT, 'full'); "
                                           "END;")) == 0);
        QCOMPARE(startNewPeriod(r, 9, QStringLiteral("дозатор 1"), m_db.get()),
                 insertErrorText() + QStringLiteral("full"));
    }

    // A history or event-log file the station may only read opens, but
    // counts as failed: otherwise every dose or event would be lost while
    // the station looked as if it started normally.
    void unwritableFileFailsInit_data()
    {
        QTest::addColumn<bool>("history");
        QTest::newRow("data.sqlite") << true;
        QTest::newRow("log.sqlite") << false;
    }
    void unwritableFileFailsInit()
    {
        QFETCH(bool, history);
        const QString data = m_dir.path() + (history ? QStringLiteral("/rohist/data/")
                                                     : QStringLiteral("/rolog/data/"));
        const auto open = [&](bool* ok) {
            return std::unique_ptr<SqliteDatabase>(history ? openDatabase(data, ok)
                                                           : EventLog::openDatabase(data, ok));
        };
        bool ok = false;
        QString path;
        {
            const std::unique_ptr<SqliteDatabase> db = open(&ok);
            QVERIFY(ok);
            path = db->path();
        }
        const UnwritableFile unwritable(path);
        if (!unwritable.ok())
            QSKIP("no way to make a file unwritable for this user here");
        ok = true;
        const std::unique_ptr<SqliteDatabase> db = open(&ok);
        QVERIFY(db);
        QVERIFY(db->isReadOnly());
        QVERIFY(!ok);
    }

    void unopenableFolder()
    {
        bool ok = true;
        QFile blocker(m_dir.path() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        std::unique_ptr<SqliteDatabase> db(
            openDatabase(m_dir.path() + QStringLiteral("/blocker/data/"), &ok));
        QVERIFY(!db);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestWeightHistory)
#include "tst_weighthistory.moc"
