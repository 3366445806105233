// The records of a line of three dosers (line.ini) against three simulated
// controllers on one real pseudo-terminal, the line on its own thread
// (LineCore, no screen): the new reporting period is the whole line's,
// refused while one doser is silent; controllers 1 and 2 upload doses,
// controller 3 goes silent during some of them and comes back. Each
// doser's Task rows add up exactly to what its own controller counted, in
// its own period, and the closing period of each doser carries its sum.
//
// Every expected figure comes from the simulator's own counters; the test
// waits for conditions on the records, never for times, and depends on no
// request order or polling rate.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "common/simprocess.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state
// is reached (never asserted as times).
constexpr int kConnectTimeoutMs = 30000;
constexpr int kDoseTimeoutMs = 30000;
const QStringList kAddresses{"1.0.0.0", "2.0.0.0", "3.0.0.0"};
} // namespace

class TestLineRecordsSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordsPerDoser();

private:
    // A command to controller k (from 0).
    QString sim(int k, const QString& command)
    {
        return m_sim.controlCommand(QLatin1Char('@') + kAddresses.at(k) + QLatin1Char(' ') +
                                    command);
    }
    bool simOk(int k, const QString& command)
    {
        return sim(k, command).startsWith(QLatin1String("ok"));
    }
    quint32 simCounter(int k) { return sim(k, QStringLiteral("get 0 6")).section(' ', 4).toUInt(); }
    QString simStatus(int k, const QString& field)
    {
        for (const QString& p : sim(k, QStringLiteral("status")).split(QLatin1Char(' ')))
            if (p.startsWith(field + QLatin1Char('=')))
                return p.mid(field.size() + 1);
        return QString();
    }
    int simDoses(int k) { return simStatus(k, QStringLiteral("total_doses")).toInt(); }
    // Idle: ready phase, no cycle running.
    bool simIdle(int k)
    {
        return simStatus(k, QStringLiteral("phase")) == QLatin1String("0") &&
               (simStatus(k, QStringLiteral("status")).mid(2).toUInt(nullptr, 16) & 0x02) == 0;
    }
    bool connected(int k)
    {
        LineCore* line = m_line.get();
        return line->call([line, k] {
            DoserStation* s = line->station();
            return !s->doser(k)->needsChecking() && s->valuesCurrent(k);
        });
    }
    bool lost(int k)
    {
        LineCore* line = m_line.get();
        return line->call([line, k] { return line->station()->doser(k)->needsChecking(); });
    }
    QStringList rows(const QString& sql, const QStringList& args = {})
    {
        SqliteDatabase db(m_home.path() + QStringLiteral("/data/data.sqlite"));
        if (db.query(sql, args) != 0)
            return {QStringLiteral("<failed: %1>").arg(db.lastError())};
        return db.values();
    }
    double scalar(const QString& sql, const QStringList& args = {})
    {
        return rows(sql, args).value(0).toDouble();
    }
    // The Task rows of doser k in its open period, in kilograms.
    double openPeriodSum(int k)
    {
        return scalar(QStringLiteral("SELECT TOTAL(t.uploaded_weight) FROM Task t JOIN Batch b ON "
                                     "b.id = t.batch_id WHERE b.doser_id = ? AND "
                                     "b.uploaded_weight_total_end IS NULL"),
                      {m_ids.at(k)});
    }
    // What controller k counted since the period began, in kilograms.
    double counted(int k)
    {
        return (double(simCounter(k)) - double(m_begin.at(k))) / std::pow(10.0, m_digits.at(k));
    }
    // One dose cycle on each of the given controllers, at the same time.
    void dose(const QList<int>& controllers)
    {
        QList<int> before;
        for (int k : controllers) {
            QTRY_VERIFY_WITH_TIMEOUT(simIdle(k), kDoseTimeoutMs);
            before << simDoses(k);
            QVERIFY(simOk(k, QStringLiteral("set 40 0 0")));
        }
        for (int i = 0; i < controllers.size(); ++i) {
            const int k = controllers.at(i);
            QTRY_VERIFY_WITH_TIMEOUT(simDoses(k) == before.at(i) + 1 && simIdle(k), kDoseTimeoutMs);
        }
    }
    QString newLinePeriod()
    {
        LineCore* line = m_line.get();
        return line->call([line] { return line->station()->startNewLinePeriod(); });
    }
    QStringList periodRowsOf(int k)
    {
        return rows(QStringLiteral("SELECT id, uploaded_weight_total_begin, "
                                   "uploaded_weight_total_end FROM Batch WHERE doser_id = ? "
                                   "ORDER BY id"),
                    {m_ids.at(k)});
    }

    QTemporaryDir m_home;
    SimTest::Sim m_sim;
    std::unique_ptr<LineCore> m_line;
    QStringList m_ids{"1000", "2000", "3000"};
    QList<quint32> m_begin;
    QList<int> m_digits;
};

void TestLineRecordsSim::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
    QVERIFY(QDir().mkpath(m_home.path() + QStringLiteral("/settings")));
    QFile ini(m_home.path() + QStringLiteral("/settings/line.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[line]\ndosers=" + kAddresses.join(QLatin1Char(',')).toLatin1() + '\n');
    ini.close();
    QStringList args{QStringLiteral("--wire-time")};
    for (const QString& a : kAddresses)
        args << QStringLiteral("--address") << a;
    QVERIFY2(m_sim.startWithControl(m_home.path(), args),
             "the simulator (LINE_STATION_SIM) did not start");
    // small doses, quick filling and upload
    for (int k = 0; k < kAddresses.size(); ++k)
        for (const char* c : {"set 32 0 1.5", "set 63 0 16", "set 80 0 0.2"})
            QVERIFY2(simOk(k, QString::fromLatin1(c)), c);
    LineConfig config = LineConfig::site();
    QString error;
    QVERIFY2(config.readLineIni(&error), qPrintable(error));
    QCOMPARE(config.dosers.size(), kAddresses.size());
    config.portName = m_sim.path;
    config.plantFeed = false;
    m_line = std::make_unique<LineCore>(config);
    m_line->start();
    for (int k = 0; k < kAddresses.size(); ++k)
        QTRY_VERIFY_WITH_TIMEOUT(connected(k), kConnectTimeoutMs);
}

void TestLineRecordsSim::cleanupTestCase()
{
    if (m_line)
        m_line->stop();
    m_line.reset();
}

void TestLineRecordsSim::recordsPerDoser()
{
    // The ids the station gives the dosers.
    for (int k = 0; k < kAddresses.size(); ++k)
        QCOMPARE(m_line->snapshot(k).record.doserId, m_ids.at(k));
    // A silent doser refuses the new period of the whole line, by name, and
    // nothing is written for any doser.
    QVERIFY(simOk(2, QStringLiteral("fault silence")));
    QTRY_VERIFY_WITH_TIMEOUT(lost(2), kConnectTimeoutMs);
    const QString refusal = newLinePeriod();
    QCOMPARE(refusal, WeightHistory::linePeriodRefusalText(QStringLiteral("дозатор 3"),
                                                           WeightHistory::noConnectionText()));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Batch")), QStringList{"0"});
    QVERIFY(simOk(2, QStringLiteral("fault none")));
    QTRY_VERIFY_WITH_TIMEOUT(connected(2), kConnectTimeoutMs);

    // The period of the line: one open period per doser, begun at its
    // controller's counter (all controllers idle).
    const QString opened = newLinePeriod();
    QVERIFY2(opened.isEmpty(), qPrintable(opened));
    for (int k = 0; k < kAddresses.size(); ++k) {
        m_begin << simCounter(k);
        m_digits << m_line->snapshot(k).record.decimalDigits;
        const QStringList period = periodRowsOf(k);
        QCOMPARE(period.size(), 3);
        QCOMPARE(period.at(1), QString::number(m_begin.at(k)));
        QCOMPARE(period.at(2), QString());
    }

    // Doses on 1 and 2; 3 falls silent during some of them and comes back.
    dose({0, 1});
    QVERIFY(simOk(2, QStringLiteral("fault silence")));
    QTRY_VERIFY_WITH_TIMEOUT(lost(2), kConnectTimeoutMs);
    dose({0, 1});
    dose({0});
    dose({1, 0});
    QVERIFY(simOk(2, QStringLiteral("fault none")));
    QTRY_VERIFY_WITH_TIMEOUT(connected(2), kConnectTimeoutMs);
    dose({1});
    dose({0, 1});

    // Each doser's rows in its open period add up to what its controller
    // counted; the silent one booked nothing.
    for (int k = 0; k < kAddresses.size(); ++k)
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(openPeriodSum(k) - counted(k)) < 1e-6,
                                  qPrintable(QStringLiteral("doser %1: booked %2, counted %3")
                                                 .arg(k + 1)
                                                 .arg(openPeriodSum(k))
                                                 .arg(counted(k))),
                                  kDoseTimeoutMs);
    QVERIFY(counted(0) > 0);
    QVERIFY(counted(1) > 0);
    QCOMPARE(counted(2), 0.0);
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Task WHERE doser_id = ?"), {m_ids.at(2)}),
             QStringList{"0"});
    // Every row sits in a period of its own doser.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Task t JOIN Batch b ON b.id = t.batch_id "
                                 "WHERE b.doser_id <> t.doser_id")),
             QStringList{"0"});
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Task")),
             rows(QStringLiteral("SELECT COUNT(*) FROM Task t JOIN Batch b ON b.id = t.batch_id")));

    // The next period of the line closes each doser's at its counter with
    // its own sum, and opens the new ones there.
    QList<quint32> end;
    QList<double> sums;
    for (int k = 0; k < kAddresses.size(); ++k) {
        end << simCounter(k);
        sums << openPeriodSum(k);
    }
    const QString next = newLinePeriod();
    QVERIFY2(next.isEmpty(), qPrintable(next));
    for (int k = 0; k < kAddresses.size(); ++k) {
        const QStringList period = periodRowsOf(k);
        QCOMPARE(period.size(), 6);
        QCOMPARE(period.at(2), QString::number(end.at(k)));
        QCOMPARE(period.at(4), QString::number(end.at(k)));
        QCOMPARE(period.at(5), QString());
        QCOMPARE(
            scalar(QStringLiteral("SELECT batch_weight FROM Batch WHERE id = ?"), {period.at(0)}),
            sums.at(k));
    }
    // One event-log line per doser for each new period.
    SqliteDatabase log(m_home.path() + QStringLiteral("/data/log.sqlite"));
    QTRY_VERIFY_WITH_TIMEOUT(
        log.query(QStringLiteral("SELECT log_str FROM Log WHERE log_str LIKE ? ORDER BY id"),
                  {QStringLiteral("%новый отчётный период")}) == 0 &&
            log.rowCount() == 6,
        kConnectTimeoutMs);
    QStringList expected;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < kAddresses.size(); ++k)
            expected << WeightHistory::newPeriodLogText(QStringLiteral("дозатор %1").arg(k + 1));
    QCOMPARE(log.values(), expected);
}

QTEST_GUILESS_MAIN(TestLineRecordsSim)
#include "tst_linerecords_sim.moc"
