// The shift chart in the main window: its page is reached from the main
// page and left again, and over a pseudo-terminal with the simulated
// controller (b358-sim, path in LINE_STATION_SIM) the chart follows the
// station: every Task row written becomes a dose, the band is the doser's
// set value and tolerance, and a new reporting period starts it afresh.
#include <QProcess>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainwindow.h"
#include "common/modalanswerer.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "station/shiftchartmodel.h"
#include "storage/sqlitedatabase.h"
#include "ui/shiftchartpage.h"
#include "ui_mainwindow.h"
#include "widgets/commandtabbutton.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state is reached.
constexpr int SimStartTimeoutMs = 5000;
constexpr int ConnectTimeoutMs = 20000;
constexpr int DoseTimeoutMs = 30000;
} // namespace

class ShiftChartTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    bool waitFor(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QTest::qWait(20);
        }
        return true;
    }
    static int count(SqliteDatabase* db, const QString& sql, const QStringList& values = {})
    {
        if (!db || db->query(sql, values) != 0 || db->rowCount() < 1)
            return -1;
        return db->value(0, 0).toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
    }

    void pageOpensAndCloses()
    {
        MainWindow line;
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        QTabWidget* tabs = line.form()->lineTabWidget;
        ShiftChartPage* page = line.shiftChart();
        QVERIFY(page);
        QCOMPARE(tabs->indexOf(page), 3); // after the three pages of the form
        auto* open =
            line.form()->main_tab->findChild<CommandTabButton*>(QStringLiteral("showChartTab"));
        QVERIFY(open);
        QVERIFY(open->isVisible());
        QCOMPARE(open->text(), QStringLiteral("график смены"));
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(tabs->currentWidget(), page);
        QVERIFY(page->isVisible());
        QCOMPARE(page->headerText(), QStringLiteral("нет открытого отчётного периода"));
        QVERIFY(page->backButton()->isVisible());
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QCOMPARE(tabs->currentWidget(), line.form()->main_tab);
        QVERIFY(!page->isVisible());
    }

    void chartFollowsTheStation()
    {
        const QString simPath = qEnvironmentVariable("LINE_STATION_SIM");
        if (simPath.isEmpty() || !QFile::exists(simPath))
            QSKIP("LINE_STATION_SIM does not name the simulator");
        QProcess sim;
        const QString control = m_home.path() + QStringLiteral("/sim.ctl");
        sim.start(simPath, {QStringLiteral("--control"), control, QStringLiteral("--no-stdin")});
        QVERIFY(sim.waitForStarted(SimStartTimeoutMs));
        QVERIFY(sim.waitForReadyRead(SimStartTimeoutMs));
        const QString pty = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY(pty.startsWith(QLatin1String("/dev/")));
        for (int i = 0; i < 100 && !QFile::exists(control); ++i)
            QTest::qWait(20);
        const auto simCommand = [&](const char* c) {
            QFile fifo(control);
            if (!fifo.open(QIODevice::WriteOnly))
                return false;
            fifo.write(QByteArray(c) + '\n');
            fifo.close();
            QElapsedTimer t;
            t.start();
            while (!sim.canReadLine() && t.elapsed() < SimStartTimeoutMs)
                sim.waitForReadyRead(50);
            return sim.readLine().startsWith("ok");
        };
        // small doses in a short period, tolerance + 0.3 and - 0.2
        for (const char* c :
             {"set 32 0 1.5", "set 33 0 0.3", "set 34 0 0.2", "set 63 0 16", "set 54 0 3",
              "set 60 0 1", "set 88 0 1", "set 80 0 0.2", "set 61 0 0"})
            QVERIFY2(simCommand(c), c);
        qputenv("LINE_STATION_COM1", pty.toLocal8Bit());

        ModalAnswerer answerer(QMessageBox::YesRole);
        {
            MainWindow line;
            line.show();
            line.initAfterShow();
            QCOMPARE(answerer.texts(), QStringList{});
            ShiftChartModel* model = line.shiftChartModel();
            // The line runs on its own thread: its doser is read through
            // snapshots and calls there, the history over the test's own
            // connection.
            LineCore* core = line.line();
            DoserStation* station = line.station();
            const auto record = [core] { return core->snapshot(0).record; };
            SqliteDatabase own(core->config().dataDir + QStringLiteral("data.sqlite"));
            SqliteDatabase* db = &own;
            QVERIFY(waitFor(
                [&] {
                    const DoserInfo r = record();
                    const bool connected =
                        core->call([station] { return !station->doser(0)->needsChecking(); });
                    return connected && r.decimalDigitsRead && r.weightUnitRead &&
                           r.doseWeight == 1.5;
                },
                ConnectTimeoutMs));
            // The band is the controller's: + 0.3, - 0.2 (read in the slow list).
            QVERIFY(waitFor([&] { return model->band().known && model->band().lower < 1.5; },
                            ConnectTimeoutMs));
            QCOMPARE(model->band().setValue, 1.5);
            QCOMPARE(model->band().lower, 1.3);
            QCOMPARE(model->band().upper, 1.8);

            // a period opens; the doser works
            line.startDoserNewBatch(0);
            QVERIFY(waitFor([&] { return record().batchId > 0; }, ConnectTimeoutMs));
            const int first = record().batchId;
            QTRY_COMPARE(model->periodId(), first);
            QTest::mouseClick(line.shiftChart()->openButton(), Qt::LeftButton);
            line.form()->startWork_1->click();
            const QString taskCount =
                QStringLiteral("SELECT COUNT(*) FROM Task WHERE batch_id = ?");
            QVERIFY2(waitFor([&] { return count(db, taskCount, {QString::number(first)}) >= 3; },
                             DoseTimeoutMs),
                     "no Task rows");
            // stopped and quiet: every row written is a dose of the chart,
            // and on the page
            QVERIFY(simCommand("set 43 0 0"));
            QVERIFY(waitFor([&] { return !record().isWorking; }, DoseTimeoutMs));
            QTest::qWait(1500);
            const int rows = count(db, taskCount, {QString::number(first)});
            QTRY_COMPARE(model->doseCount(), rows);
            QVERIFY(db->query(QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task WHERE "
                                             "batch_id = ?"),
                              {QString::number(first)}) == 0);
            QVERIFY(qAbs(model->totalKilograms() - db->value(0, 0).toDouble()) < 1e-9);
            QTRY_COMPARE(line.shiftChart()->inBandSeries()->count() +
                             line.shiftChart()->outOfBandSeries()->count(),
                         rows);
            QVERIFY(line.shiftChart()->headerText().contains(QStringLiteral("доз: %1").arg(rows)));

            // a new period: the chart starts afresh
            line.startDoserNewBatch(0);
            QVERIFY(waitFor([&] { return record().batchId > first; }, ConnectTimeoutMs));
            const int second = record().batchId;
            QTRY_COMPARE(model->periodId(), second);
            QCOMPARE(model->doseCount(), count(db, taskCount, {QString::number(second)}));
            QTRY_VERIFY(line.shiftChart()->headerText().contains(QStringLiteral("доз: 0")));
            line.close();
        }
        sim.terminate();
        sim.waitForFinished(3000);
    }
};

QTEST_MAIN(ShiftChartTest)
#include "tst_shiftchart.moc"
