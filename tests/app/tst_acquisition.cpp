// The screen cannot stop the line: the main window runs against the
// simulated controller (b358-sim on a real pseudo-terminal), the doser
// working; then the GUI thread is blocked in a slot, as by a hung display,
// and the controller falls silent in the middle of the block. The line on its
// own thread keeps reading the weight, books the doses of the block and logs
// the lost connection, all before the GUI thread handles another event.
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "app/mainwindow.h"
#include "common/modalanswerer.h"
#include "common/simprocess.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state
// is reached (never asserted as times).
constexpr int kConnectTimeoutMs = 20000;
constexpr int kDoseTimeoutMs = 30000;
// The block: the weight is counted over its first part, then the
// controller falls silent; by the block's end the loss must be in the log.
constexpr int kBlockBeforeSilenceMs = 2000;
constexpr int kBlockAfterSilenceMs = 2000;
// Weight reads a second the line must keep while the screen is blocked:
// the pass reads the weight every 50 ms (20 a second); a quarter is left to
// a loaded machine.
constexpr double kMinWeightReadsPerSecond = 15.0;
} // namespace

class TestAcquisition : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    SimTest::Sim m_sim;

    QString sim(const QString& command) { return m_sim.controlCommand(command); }
    qint64 simField(const QString& key)
    {
        for (const QString& p : sim(QStringLiteral("status")).split(QLatin1Char(' ')))
            if (p.startsWith(key + QLatin1Char('=')))
                return p.mid(key.size() + 1).toLongLong();
        return -1;
    }
    static qint64 count(SqliteDatabase& db, const QString& sql)
    {
        return db.query(sql) == 0 ? db.value(0, 0).toLongLong() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        QVERIFY2(m_sim.startWithControl(m_home.path(), {QStringLiteral("--wire-time")}),
                 "the simulator (LINE_STATION_SIM) did not start");
        // small doses, quick filling, a through weigher with a one-second period
        for (const char* c : {"set 32 0 1.5", "set 63 0 16", "set 54 0 3", "set 60 0 1",
                              "set 88 0 1", "set 80 0 0.2", "set 61 0 0"})
            QVERIFY2(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")), c);
        qputenv("LINE_STATION_COM1", m_sim.path.toLocal8Bit());
    }

    void blockedScreenKeepsTheLineGoing()
    {
        ModalAnswerer answerer(QMessageBox::YesRole);
        MainWindow window;
        window.show();
        window.initAfterShow();
        QCOMPARE(answerer.texts(), QStringList{});
        LineCore* line = window.line();
        QVERIFY(line->config().ownThread);
        DoserStation* station = window.station();
        const auto connected = [line, station] {
            return line->call([station] {
                return !station->doser(0)->needsChecking() && station->valuesCurrent(0);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(connected(), kConnectTimeoutMs);
        window.startDoserNewBatch(0);
        QTRY_VERIFY_WITH_TIMEOUT(line->snapshot(0).record.batchId > 0, kConnectTimeoutMs);
        QVERIFY(sim(QStringLiteral("set 45 0 0")).startsWith(QLatin1String("ok")));
        SqliteDatabase history(m_home.path() + QStringLiteral("/data/data.sqlite"));
        SqliteDatabase log(m_home.path() + QStringLiteral("/data/log.sqlite"));
        const QString taskCount = QStringLiteral("SELECT COUNT(*) FROM Task");
        const QString lossCount =
            QStringLiteral("SELECT COUNT(*) FROM Log WHERE log_str = 'дозатор 1: Нет связи (код = 0x0)'");
        QTRY_VERIFY_WITH_TIMEOUT(count(history, taskCount) >= 1, kDoseTimeoutMs);

        // The block: a slot that sleeps on the GUI thread. Everything inside
        // it is read from the simulator and the databases, not the screen.
        qint64 reads0 = -1, reads1 = -1, tasks0 = -1, tasks1 = -1, losses0 = -1, losses1 = -1;
        qint64 blockedFor = 0;
        QTimer::singleShot(0, &window, [&] {
            const qint64 start = SimTest::nowMs();
            reads0 = simField(QStringLiteral("weight_reads"));
            tasks0 = count(history, taskCount);
            losses0 = count(log, lossCount);
            QThread::msleep(kBlockBeforeSilenceMs);
            reads1 = simField(QStringLiteral("weight_reads"));
            sim(QStringLiteral("fault silence"));
            QThread::msleep(kBlockAfterSilenceMs);
            tasks1 = count(history, taskCount);
            losses1 = count(log, lossCount);
            blockedFor = SimTest::nowMs() - start;
        });
        QTRY_VERIFY_WITH_TIMEOUT(blockedFor > 0, kDoseTimeoutMs);

        const double readsPerSecond = (reads1 - reads0) * 1000.0 / kBlockBeforeSilenceMs;
        qInfo("screen blocked for %lld ms: weight read %.1f times a second, %lld Task rows "
              "written, loss logged %lld time(s)",
              blockedFor, readsPerSecond, tasks1 - tasks0, losses1 - losses0);
        QVERIFY2(reads0 >= 0 && readsPerSecond >= kMinWeightReadsPerSecond,
                 qPrintable(QString::number(readsPerSecond)));
        QVERIFY2(tasks1 > tasks0, qPrintable(QStringLiteral("%1 -> %2").arg(tasks0).arg(tasks1)));
        QCOMPARE(losses0, 0);
        QCOMPARE(losses1, 1);

        QVERIFY(sim(QStringLiteral("fault none")).startsWith(QLatin1String("ok")));
        QVERIFY(sim(QStringLiteral("set 43 0 0")).startsWith(QLatin1String("ok")));
        window.close();
    }
};

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
