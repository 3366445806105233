// Weight history: counter arithmetic, weight texts, the history step and the
// opening of reporting periods against a real "data.sqlite" in a temporary
// folder.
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
        QFile::remove(m_dir.path() + QStringLiteral("/data/data.sqlite"));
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
        QTest::newRow("kg 2 digits") << 1000u << 3500u << 2 << 1 << 25.0 << "25";
        QTest::newRow("g 2 digits") << 1000u << 3500u << 2 << 0 << 25.0 << "0.025";
        QTest::newRow("t 3 digits") << 0u << 1500u << 3 << 2 << 1.5 << "1500";
        QTest::newRow("wrap") << 4294967000u << 200u << 0 << 1 << 496.0 << "496";
        QTest::newRow("wrap to 0") << 4294967295u << 0u << 0 << 1 << 1.0 << "1";
        QTest::newRow("unknown unit as kg") << 0u << 5u << 1 << 7 << 0.5 << "0.5";
        QTest::newRow("no change") << 77u << 77u << 2 << 1 << 0.0 << "0";
        QTest::newRow("large, 6 digits") << 0u << 7654321u << 0 << 1 << 7654321.0 << "7.65432e+06";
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
        QCOMPARE(weightText(toKilograms(d, unit)), kgText);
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
        QTest::newRow("kg") << 1 << 2 << 1000u << 3500u << "25";
        QTest::newRow("g") << 0 << 2 << 1000u << 3500u << "0.025";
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
                 (QStringList{"2.5", "2.5", "10"}));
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

    // A failing SUM counts everything as written: no second row.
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
        QCOMPARE(r.loggedBatchWeight, 10.0);
    }

    // A failing INSERT gives the warning and the increase is not retried.
    void failingInsertWarnsOnce()
    {
        HistoryRecord r = doser(1, 0, 0);
        QCOMPARE(startNewPeriod(r, 0, QStringLiteral("дозатор 1"), m_db.get()), QString());
        pass(r, 0);
        QVERIFY(m_db->query(QStringLiteral("DROP TABLE Task")) == 0);
        r.totalWeightCounter = 4;
        StepResult s = historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY(s.warning.startsWith(taskWriteErrorText()));
        QVERIFY(s.warning.contains(QStringLiteral("no such table")));
        s = historyStep(r, true, QStringLiteral("дозатор 1"), m_db.get());
        QVERIFY(s.warning.isEmpty());
        // the failed transaction was rolled back: the next write can begin
        QCOMPARE(startNewPeriod(r, 4, QStringLiteral("дозатор 1"), m_db.get()), QString());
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
