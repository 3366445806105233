// The shift chart's data from a prepared weight history in a temporary
// "data.sqlite": dose points of one period, the set value band, the hourly
// sums (hours without doses, doses on an hour boundary), a change of
// period, rows appended while the period runs, an empty period.
#include "station/shiftchartmodel.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
// The doser id the model is asked about; rows with doser "2000" belong to another doser and must
// never show up in its chart.
const QString kDoser = QStringLiteral("1000");

// Gives an invalid QDateTime for text in any other format, which addPeriod checks before
// inserting.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

// "dd hh:mm kg doses" per hour, for comparing whole lists.
QStringList describe(const QList<ShiftChartModel::HourSum>& sums)
{
    QStringList out;
    // Kilograms are printed with up to six significant digits ('g', 6), so a sum such as 1.5 + 1.4
    // + 1.6 prints as 4.5 and not with binary rounding digits.
    for (const ShiftChartModel::HourSum& s : sums)
        out << QStringLiteral("%1 %2 %3")
                   .arg(s.hourStart.toString(QStringLiteral("dd hh:mm")))
                   .arg(s.kilograms, 0, 'g', 6)
                   .arg(s.doses);
    return out;
}

QStringList describe(const QList<ShiftChartModel::DosePoint>& doses)
{
    QStringList out;
    // Same six-digit format as the hourly list, with the full date and time, so whole lists
    // compare as strings.
    for (const ShiftChartModel::DosePoint& d : doses)
        out << QStringLiteral("%1 %2")
                   .arg(d.when.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")))
                   .arg(d.kilograms, 0, 'g', 6);
    return out;
}
} // namespace

// Each test starts from an empty data.sqlite opened in init, fills Batch and Task directly with
// SQL, and then reads them back through ShiftChartModel.
class TestShiftChartModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the open history database; it is released before init removes the file and in cleanup.
    std::unique_ptr<SqliteDatabase> m_db;

    // begin: "yyyy.MM.dd hh:mm:ss"
    void addPeriod(int id, const QString& doser, const QString& begin)
    {
        // The begin text is split into separate date and time columns, as the station stores them.
        const QDateTime t = at(begin);
        // A malformed begin would otherwise insert empty date and time columns without notice.
        QVERIFY(t.isValid());
        // One Batch row per period, whose id is what the model's setPeriod and the tasks' batch_id
        // refer to; the remaining begin columns are fixed values.
        QCOMPARE(m_db->query(
                     QStringLiteral("INSERT INTO Batch (id, doser_id, doser_name, date_begin, "
                                    "time_begin, weight_scale_begin, decimal_digits_begin, "
                                    "uploaded_weight_total_begin) VALUES (?, ?, 'дозатор 1', ?, ?, "
                                    "1, 1, '0');"),
                     {QString::number(id), doser, t.toString(QStringLiteral("yyyy.MM.dd")),
                      t.toString(QStringLiteral("hh:mm:ss"))}),
                 0);
    }
    // when: "yyyy.MM.dd hh:mm:ss" split as the station stores it
    void addTask(int id, int period, const QString& doser, const QString& when, const QString& kg)
    {
        // One Task row per dose; the weight stays text, so unreadable values such as "abc" can be
        // stored, and batch_id ties the dose to its period.
        QCOMPARE(m_db->query(QStringLiteral("INSERT INTO Task (id, batch_id, doser_id, doser_name, "
                                            "date, time, uploaded_weight) VALUES (?, ?, ?, "
                                            "'дозатор 1', ?, ?, ?);"),
                             {QString::number(id), QString::number(period), doser,
                              when.section(QLatin1Char(' '), 0, 0),
                              when.section(QLatin1Char(' '), 1, 1), kg}),
                 0);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The old connection is closed first so the file can be removed, and the next openDatabase
        // starts from an empty one.
        m_db.reset();
        QFile::remove(m_dir.path() + QStringLiteral("/data/data.sqlite"));
        bool ok = false;
        m_db.reset(WeightHistory::openDatabase(m_dir.path() + QStringLiteral("/data/"), &ok));
        QVERIFY(m_db && ok);
    }
    void cleanup() { m_db.reset(); }

    // Only the rows of the period and doser, in row order; a row whose
    // time or weight does not read is no point.
    void dosePointsOfOnePeriod()
    {
        addPeriod(1, kDoser, QStringLiteral("2026.12.13 07:45:00"));
        // Period 2 belongs to doser "2000" and starts later, so none of its rows may reach period
        // 1's chart.
        addPeriod(2, QStringLiteral("2000"), QStringLiteral("2026.12.13 07:50:00"));
        addTask(3, 1, kDoser, QStringLiteral("2026.12.13 07:46:10"), QStringLiteral("10.1"));
        addTask(4, 2, QStringLiteral("2000"), QStringLiteral("2026.12.13 07:51:00"),
                QStringLiteral("99"));
        // Task 5 has batch_id 1 but doser "2000": matching the period alone is not enough for a
        // row to count.
        addTask(5, 1, QStringLiteral("2000"), QStringLiteral("2026.12.13 07:52:00"),
                QStringLiteral("98"));
        // Weight "abc" does not read, and on the next row hour 25 gives no valid time, so both
        // rows are dropped.
        addTask(7, 1, kDoser, QStringLiteral("2026.12.13 07:47:00"), QStringLiteral("abc"));
        addTask(8, 1, kDoser, QStringLiteral("2026.12.13 25:47:00"), QStringLiteral("9.5"));
        // Ids 12 and 30 leave gaps, and the points still follow row order.
        addTask(12, 1, kDoser, QStringLiteral("2026.12.13 07:48:30"), QStringLiteral("9.85"));
        addTask(30, 1, kDoser, QStringLiteral("2026.12.13 07:50:00"), QStringLiteral("20.3"));

        ShiftChartModel model;
        model.setDatabase(m_db.get());
        QSignalSpy changed(&model, &ShiftChartModel::changed);
        model.setPeriod(kDoser, 1);
        // A single setPeriod emits changed exactly once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.periodStart(), at(QStringLiteral("2026.12.13 07:45:00")));
        QCOMPARE(describe(model.doses()),
                 (QStringList{"2026.12.13 07:46:10 10.1", "2026.12.13 07:48:30 9.85",
                              "2026.12.13 07:50:00 20.3"}));
        QCOMPARE(model.doseCount(), 3);
        // Only the three kept points add up to the total; the dropped 9.5 kg row is not in it.
        QCOMPARE(model.totalKilograms(), 10.1 + 9.85 + 20.3);
    }

    // Each row gives set value, + and - tolerance, whether the band is known, and the expected
    // lower and upper edges, lower being set minus the - size and upper set plus the + size.
    void band_data()
    {
        QTest::addColumn<double>("setValue");
        QTest::addColumn<double>("plus");
        QTest::addColumn<double>("minus");
        QTest::addColumn<bool>("known");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("10 +- 0.2") << 10.0 << 0.2 << 0.2 << true << 9.8 << 10.2;
        QTest::newRow("10 +0.5 -0.2") << 10.0 << 0.5 << 0.2 << true << 9.8 << 10.5;
        QTest::newRow("10 +0.1 -0.3") << 10.0 << 0.1 << 0.3 << true << 9.7 << 10.1;
        QTest::newRow("no tolerance") << 1.5 << 0.0 << 0.0 << true << 1.5 << 1.5;
        // The row requires inBand(0.6) and inBand(0.8) to hold, whatever rounding set minus or
        // plus tolerance leaves in a double.
        QTest::newRow("0.7 +- 0.1, edges not exact in binary")
            << 0.7 << 0.1 << 0.1 << true << 0.6 << 0.8;
        // 0.025 - 0.002 = 0.023 and 0.025 + 0.003 = 0.028.
        QTest::newRow("grams as kg") << 0.025 << 0.003 << 0.002 << true << 0.023 << 0.028;
        // 2.0 - 0.25 = 1.75 and 2.0 + 0.5 = 2.5: the signs of the tolerances are ignored.
        QTest::newRow("negative tolerances read as their size")
            << 2.0 << -0.5 << -0.25 << true << 1.75 << 2.5;
        // A set value of 0 or below gives an unknown band, whatever the tolerances.
        QTest::newRow("no set value") << 0.0 << 0.2 << 0.2 << false << 0.0 << 0.0;
        QTest::newRow("negative set value") << -3.0 << 0.2 << 0.2 << false << 0.0 << 0.0;
    }
    void band()
    {
        QFETCH(double, setValue);
        QFETCH(double, plus);
        QFETCH(double, minus);
        QFETCH(bool, known);
        QFETCH(double, lower);
        QFETCH(double, upper);
        ShiftChartModel model;
        QSignalSpy changed(&model, &ShiftChartModel::changed);
        model.setBand(setValue, plus, minus);
        const ShiftChartModel::Band b = model.band();
        QCOMPARE(b.known, known);
        // A known band emits once; an unknown band emits nothing.
        QCOMPARE(changed.count(), known ? 1 : 0);
        // the same values again change nothing
        model.setBand(setValue, plus, minus);
        QCOMPARE(changed.count(), known ? 1 : 0);
        if (!known) {
            // An unknown band holds no weight, not even the set value.
            QVERIFY(!model.inBand(setValue));
            return;
        }
        QCOMPARE(b.setValue, setValue);
        QCOMPARE(b.lower, lower);
        QCOMPARE(b.upper, upper);
        // the band's edges, as written, belong to it
        QVERIFY(model.inBand(lower));
        QVERIFY(model.inBand(upper));
        // 0.0001 beyond either edge is already out, so the test allows no slack of that size at
        // the edges.
        QVERIFY(!model.inBand(lower - 0.0001));
        QVERIFY(!model.inBand(upper + 0.0001));
    }

    // The controller holds + and - separately: with set 10, +0.5 and -0.2 a
    // 9.6 kg dose is short although it lies within 0.5 of the set value, and
    // a change of only the - tolerance moves the band.
    void asymmetricBand()
    {
        ShiftChartModel model;
        model.setBand(10.0, 0.5, 0.2);
        QVERIFY(!model.inBand(9.6));
        QVERIFY(model.inBand(9.8));
        QVERIFY(model.inBand(10.4));
        QVERIFY(!model.inBand(10.6));
        QSignalSpy changed(&model, &ShiftChartModel::changed);
        // Only the - tolerance changes, from 0.2 to 0.5, so the lower edge moves from 9.8 to 9.5
        // and 9.6 falls inside.
        model.setBand(10.0, 0.5, 0.5);
        QCOMPARE(changed.count(), 1);
        QVERIFY(model.inBand(9.6));
    }

    // Each row gives the period start, the doses as "time=kg", the time passed to hourlySums, and
    // the expected hour list, empty hours included as "0 0".
    void hourlySums_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QStringList>("doses"); // "yyyy.MM.dd hh:mm:ss=kg"
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("expected");
        // 08:59:59 falls in hour 08 and 09:00:00 in hour 09, so hour 08 holds 2 + 1 = 3 kg in two
        // doses; hours 07, 10 and 12 have no doses and still appear.
        QTest::newRow("hour boundary and an hour without doses")
            << "2026.12.13 07:45:00"
            << QStringList{"2026.12.13 08:10:00=2", "2026.12.13 08:59:59=1",
                           "2026.12.13 09:00:00=4", "2026.12.13 11:30:00=3"}
            << "2026.12.13 12:15:00" << QStringList{"13 07:00 0 0", "13 08:00 3 2", "13 09:00 4 1",
                                                    "13 10:00 0 0", "13 11:00 3 1", "13 12:00 0 0"};
        // A period without doses still lists every hour from 07 through the hour of "now", 09.
        QTest::newRow("empty period")
            << "2026.12.13 07:45:00" << QStringList{} << "2026.12.13 09:05:00"
            << QStringList{"13 07:00 0 0", "13 08:00 0 0", "13 09:00 0 0"};
        // Start, doses and "now" all fall within hour 10, so there is one sum: 1.5 + 0.5 = 2 kg in
        // two doses.
        QTest::newRow("period begins on the hour")
            << "2026.12.13 10:00:00"
            << QStringList{"2026.12.13 10:00:00=1.5", "2026.12.13 10:59:59=0.5"}
            << "2026.12.13 10:59:59" << QStringList{"13 10:00 2 2"};
        // 23:59:59 stays in the 13th's hour 23, and the hours go on into the 14th.
        QTest::newRow("across midnight")
            << "2026.12.13 23:20:00"
            << QStringList{"2026.12.13 23:59:59=1", "2026.12.14 00:00:00=2.25"}
            << "2026.12.14 01:00:00"
            << QStringList{"13 23:00 1 1", "14 00:00 2.25 1", "14 01:00 0 0"};
        // "Now" is 11:10, before the 12:30 dose, yet the expected list runs to hour 12 and counts
        // the dose there.
        QTest::newRow("dose later than now (clock set back)")
            << "2026.12.13 10:00:00" << QStringList{"2026.12.13 12:30:00=1"}
            << "2026.12.13 11:10:00" << QStringList{"13 10:00 0 0", "13 11:00 0 0", "13 12:00 1 1"};
    }
    void hourlySums()
    {
        QFETCH(QString, begin);
        QFETCH(QStringList, doses);
        QFETCH(QString, now);
        QFETCH(QStringList, expected);
        // Every row uses period id 4, and its tasks take ids from 1 in the order given.
        addPeriod(4, kDoser, begin);
        int id = 1;
        for (const QString& d : doses)
            addTask(id++, 4, kDoser, d.section(QLatin1Char('='), 0, 0),
                    d.section(QLatin1Char('='), 1));
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        model.setPeriod(kDoser, 4);
        // In these rows no dose is dropped, so the count equals the number given.
        QCOMPARE(model.doseCount(), doses.size());
        QCOMPARE(describe(model.hourlySums(at(now))), expected);
    }

    // Another period replaces everything of the last one; no period shows
    // nothing.
    void periodChange()
    {
        addPeriod(1, kDoser, QStringLiteral("2026.12.13 06:00:00"));
        addPeriod(2, kDoser, QStringLiteral("2026.12.13 14:05:00"));
        addTask(1, 1, kDoser, QStringLiteral("2026.12.13 06:30:00"), QStringLiteral("5"));
        // The 13:59 dose is in period 1 by its batch_id.
        addTask(2, 1, kDoser, QStringLiteral("2026.12.13 13:59:00"), QStringLiteral("6"));
        addTask(3, 2, kDoser, QStringLiteral("2026.12.13 14:06:00"), QStringLiteral("7"));
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        // The band is set before the period changes, so the check below shows the change kept it.
        model.setBand(5.0, 0.5, 0.5);
        model.setPeriod(kDoser, 1);
        QCOMPARE(model.doseCount(), 2);
        QSignalSpy changed(&model, &ShiftChartModel::changed);
        model.setPeriod(kDoser, 2);
        // Replacing the period emits changed exactly once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.periodId(), 2);
        QCOMPARE(describe(model.doses()), QStringList{"2026.12.13 14:06:00 7"});
        QCOMPARE(model.totalKilograms(), 7.0);
        // Period 2 starts at 14:05, so the hours start at 14:00 and run to 15:00.
        QCOMPARE(describe(model.hourlySums(at(QStringLiteral("2026.12.13 15:01:00")))),
                 (QStringList{"13 14:00 7 1", "13 15:00 0 0"}));
        QVERIFY(model.band().known); // the band belongs to the doser, not the period

        // Period id 0 stands for no period: no doses, an invalid start, no hours, and nothing new
        // to read.
        model.setPeriod(kDoser, 0);
        QCOMPARE(model.doseCount(), 0);
        QVERIFY(model.doses().isEmpty());
        QVERIFY(!model.periodStart().isValid());
        QVERIFY(model.hourlySums(at(QStringLiteral("2026.12.13 15:01:00"))).isEmpty());
        QVERIFY(!model.readNewDoses());
    }

    // Rows written while the period runs are read once each, past row id 9
    // as well (ids compare as numbers).
    void liveAppend()
    {
        addPeriod(1, kDoser, QStringLiteral("2026.12.13 08:00:00"));
        addTask(2, 1, kDoser, QStringLiteral("2026.12.13 08:01:00"), QStringLiteral("1.5"));
        // Ids 2 and 9 come before the new rows 10 to 12; compared as text, 10 would sort before 9
        // and the new rows would be missed.
        addTask(9, 1, kDoser, QStringLiteral("2026.12.13 08:02:00"), QStringLiteral("1.4"));
        ShiftChartModel model;
        model.setDatabase(m_db.get());
        model.setPeriod(kDoser, 1);
        QCOMPARE(model.doseCount(), 2);
        QSignalSpy changed(&model, &ShiftChartModel::changed);
        QVERIFY(!model.readNewDoses()); // nothing new
        QCOMPARE(changed.count(), 0);

        addTask(10, 1, kDoser, QStringLiteral("2026.12.13 08:59:59"), QStringLiteral("1.6"));
        // Task 11 is in another period and must be skipped; tasks 10 and 12 are added.
        addTask(11, 2, kDoser, QStringLiteral("2026.12.13 09:00:00"), QStringLiteral("50"));
        addTask(12, 1, kDoser, QStringLiteral("2026.12.13 09:00:00"), QStringLiteral("1.55"));
        // The whole batch of new rows gives true and a single changed signal.
        QVERIFY(model.readNewDoses());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(describe(model.doses()),
                 (QStringList{"2026.12.13 08:01:00 1.5", "2026.12.13 08:02:00 1.4",
                              "2026.12.13 08:59:59 1.6", "2026.12.13 09:00:00 1.55"}));
        // Hour 08 now holds 1.5 + 1.4 + 1.6 = 4.5 kg in three doses, and hour 09 holds 1.55 kg in
        // one.
        QCOMPARE(describe(model.hourlySums(at(QStringLiteral("2026.12.13 09:10:00")))),
                 (QStringList{"13 08:00 4.5 3", "13 09:00 1.55 1"}));
        // A second read finds nothing and emits nothing, so each row was read once.
        QVERIFY(!model.readNewDoses());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.doseCount(), 4);
    }

    // A period asked for before its database is there is read as a whole
    // once the database is.
    void periodReadWhenTheDatabaseComes()
    {
        addPeriod(1, kDoser, QStringLiteral("2026.12.13 08:00:00"));
        addTask(1, 1, kDoser, QStringLiteral("2026.12.13 08:01:00"), QStringLiteral("1.5"));
        ShiftChartModel model;
        model.setPeriod(kDoser, 1);
        // With no database, setPeriod only keeps the period: no doses and no start are read yet.
        QCOMPARE(model.doseCount(), 0);
        QVERIFY(!model.periodStart().isValid());
        model.setDatabase(m_db.get());
        // The spy starts after setDatabase, so the one signal counted comes from readNewDoses,
        // which reads the whole period at once.
        QSignalSpy changed(&model, &ShiftChartModel::changed);
        QVERIFY(model.readNewDoses());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.periodStart(), at(QStringLiteral("2026.12.13 08:00:00")));
        QCOMPARE(describe(model.doses()), QStringList{"2026.12.13 08:01:00 1.5"});
        // After the whole period has been read, a further read finds nothing and the count stays
        // 1.
        QVERIFY(!model.readNewDoses());
        QCOMPARE(model.doseCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestShiftChartModel)
#include "tst_shiftchartmodel.moc"
