// End to end over a pseudo-terminal: the main window polls the simulated
// controller (b358-sim, path in LINE_STATION_SIM), the operator opens a
// period and starts the doser, the controller uploads doses, loses and
// regains the connection and reports an error; the event log and the Task
// rows must follow exactly. The line runs on its own thread, as in the
// station: the test reads the databases over its own connections and the
// doser through snapshots and calls on the line's thread.
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

#include "app/mainwindow.h"
#include "common/modalanswerer.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/accessbutton.h"
#include "ui_mainwindow.h"
#include "widgets/stalemark.h"
#include "app/doserroles.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state is reached.
constexpr int SimStartTimeoutMs = 5000;
constexpr int ConnectTimeoutMs = 20000;
constexpr int DoseTimeoutMs = 30000;
} // namespace

class DoserLineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_sim;
    QString m_control;
    std::unique_ptr<MainWindow> m_line;
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_eventLog;

    QString sim(const QString& command)
    {
        QFile fifo(m_control);
        if (!fifo.open(QIODevice::WriteOnly))
            return QString();
        fifo.write(command.toUtf8() + '\n');
        fifo.close();
        QElapsedTimer t;
        t.start();
        while (!m_sim.canReadLine() && t.elapsed() < SimStartTimeoutMs)
            m_sim.waitForReadyRead(50);
        return QString::fromUtf8(m_sim.readLine()).trimmed();
    }
    quint32 simCounter()
    {
        return sim(QStringLiteral("get 0 6")).section(QLatin1Char(' '), 4).toUInt();
    }
    int simDoses()
    {
        const QStringList parts = sim(QStringLiteral("status")).split(QLatin1Char(' '));
        for (const QString& p : parts)
            if (p.startsWith(QLatin1String("total_doses=")))
                return p.mid(12).toInt();
        return -1;
    }
    QStringList query(SqliteDatabase* db, const QString& sql)
    {
        if (!db || db->query(sql) != 0)
            return {QStringLiteral("<failed>")};
        return db->values();
    }
    QStringList log()
    {
        return query(m_eventLog.get(), QStringLiteral("SELECT log_str FROM Log ORDER BY id"));
    }
    double taskSum()
    {
        return query(m_history.get(), QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task"))
            .value(0)
            .toDouble();
    }
    DoserInfo info() { return m_line->line()->snapshot(0).record; }
    bool connected()
    {
        return m_line->line()->call(
            [s = m_line->station()] { return s->doser(0) && !s->doser(0)->needsChecking(); });
    }
    QString stateText()
    {
        return m_line->findChild<QLabel*>(QStringLiteral("stateLabel"))->text();
    }
    // Waits in the event loop (the station keeps running meanwhile).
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

private slots:
    void initTestCase()
    {
        const QString simPath = qEnvironmentVariable("LINE_STATION_SIM");
        if (simPath.isEmpty() || !QFile::exists(simPath))
            QSKIP("LINE_STATION_SIM does not name the simulator");
        QVERIFY(m_home.isValid());
        m_control = m_home.path() + QStringLiteral("/sim.ctl");
        m_sim.start(simPath,
                    {QStringLiteral("--control"), m_control, QStringLiteral("--no-stdin")});
        QVERIFY(m_sim.waitForStarted(SimStartTimeoutMs));
        QVERIFY(m_sim.waitForReadyRead(SimStartTimeoutMs));
        const QString pty = QString::fromUtf8(m_sim.readLine()).trimmed();
        QVERIFY(pty.startsWith(QLatin1String("/dev/")));
        for (int i = 0; i < 100 && !QFile::exists(m_control); ++i)
            QTest::qWait(20);
        // small doses, quick filling, a through weigher with a short period
        for (const char* c : {"set 32 0 1.5", "set 63 0 16", "set 54 0 3", "set 60 0 1",
                              "set 88 0 1", "set 80 0 0.2", "set 61 0 0"})
            QVERIFY(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")));
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        qputenv("LINE_STATION_COM1", pty.toLocal8Bit());
    }
    void cleanupTestCase()
    {
        m_line.reset();
        m_history.reset();
        m_eventLog.reset();
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(3000);
        }
    }

    void stationFollowsTheController()
    {
        ModalAnswerer answerer(QMessageBox::YesRole);
        m_line = std::make_unique<MainWindow>();
        m_line->show();
        m_line->initAfterShow();
        QCOMPARE(answerer.texts(), QStringList{}); // port and databases opened
        QVERIFY(m_line->line()->config().ownThread);
        QVERIFY(m_line->line()->lineThread() != QThread::currentThread());
        const QString data = m_home.path() + QStringLiteral("/data/");
        m_history = std::make_unique<SqliteDatabase>(data + QStringLiteral("data.sqlite"));
        m_eventLog = std::make_unique<SqliteDatabase>(data + QStringLiteral("log.sqlite"));
        QVERIFY2(waitFor(
                     [this] {
                         return connected() && info().decimalDigits == 1 &&
                                info().weightUnit == 1;
                     },
                     ConnectTimeoutMs),
                 "the doser never came up");
        QVERIFY(waitFor(
            [this] {
                return m_line->ui->errorTextBrowser->toPlainText().endsWith(
                    QStringLiteral("дозатор 1: Связь установлена"));
            },
            ConnectTimeoutMs));

        // the operator opens a period and starts the doser
        m_line->startDoserNewBatch(0);
        QCOMPARE(answerer.texts(), QStringList{"начать новый отчётный период?"});
        const quint32 begin = info().totalWeightCounter;
        QVERIFY(waitFor([this] { return info().batchId > 0; }, ConnectTimeoutMs));
        m_line->ui->startWork_1->click();
        QVERIFY2(waitFor([this] { return info().isWorking; }, DoseTimeoutMs), "never started");
        const int doses0 = simDoses();
        QVERIFY2(waitFor([&] { return simDoses() >= doses0 + 3; }, DoseTimeoutMs), "no doses");
        QVERIFY2(
            waitFor([&] { return qAbs(taskSum() - (simCounter() - begin) / 10.0) < 1e-6; },
                    DoseTimeoutMs),
            qPrintable(
                QStringLiteral("Task %1, counter %2").arg(taskSum()).arg(simCounter() - begin)));
        const int rowsBefore =
            query(m_history.get(), QStringLiteral("SELECT COUNT(*) FROM Task")).value(0).toInt();
        QVERIFY(rowsBefore >= 2);

        // the controller falls silent while it goes on dosing, then returns
        const qsizetype stopsBefore = log().count(QStringLiteral("дозатор 1: останов"));
        sim(QStringLiteral("fault silence"));
        QVERIFY2(waitFor([this] { return !connected(); }, ConnectTimeoutMs), "no loss");
        QVERIFY(waitFor(
            [this] { return log().contains(QStringLiteral("дозатор 1: Нет связи (код = 0x0)")); },
            ConnectTimeoutMs));
        // the state keeps the last phase read, struck through like every value
        auto* stateLabel = m_line->findChild<QLabel*>(QStringLiteral("stateLabel"));
        QVERIFY(waitFor([&] { return StaleMark::isMarked(stateLabel); }, ConnectTimeoutMs));
        QVERIFY2(!stateText().isEmpty() && stateText() != QStringLiteral("ошибка в работе"),
                 qPrintable(stateText()));
        // the operator's commands are refused at once while the link is lost
        QVERIFY(!m_line->ui->startWork_1->isEnabled());
        const qsizetype asked = answerer.texts().size();
        m_line->ui->stopWork_1->click();
        QCOMPARE(answerer.texts().mid(asked),
                 QStringList{QStringLiteral("нет связи: команда не отправлена")});
        m_line->enterDoserValue(0, B358_DOSE_WEIGHT, QStringLiteral("1.6"));
        QCOMPARE(answerer.texts().mid(asked + 1),
                 QStringList{QStringLiteral("нет связи: команда не отправлена")});
        const int missedFrom = simDoses();
        QVERIFY(waitFor([&] { return simDoses() >= missedFrom + 2; }, DoseTimeoutMs));
        const int rowsDuringSilence =
            query(m_history.get(), QStringLiteral("SELECT COUNT(*) FROM Task")).value(0).toInt();
        sim(QStringLiteral("fault none"));
        QVERIFY2(waitFor([this] { return connected(); }, ConnectTimeoutMs), "no return");
        QVERIFY(waitFor(
            [this] {
                return log().contains(QStringLiteral("дозатор 1: сброс кода ошибки (код = 0x0)"));
            },
            ConnectTimeoutMs));
        QVERIFY(waitFor(
            [this] {
                return m_line->ui->errorTextBrowser->toPlainText().endsWith(
                    QStringLiteral("дозатор 1: Связь установлена"));
            },
            ConnectTimeoutMs));
        // nothing refused during the loss goes out after the return: the
        // doser goes on dosing with its old dose
        QVERIFY(waitFor([this] { return m_line->ui->startWork_1->isEnabled(); }, ConnectTimeoutMs));
        const int afterReturn = simDoses();
        QVERIFY2(waitFor([&] { return simDoses() >= afterReturn + 2; }, DoseTimeoutMs),
                 "the doser stopped after the return");
        QVERIFY(info().isWorking);
        QCOMPARE(sim(QStringLiteral("get 32 0")).section(QLatin1Char(' '), 4).toDouble(), 1.5);
        QCOMPARE(log().count(QStringLiteral("дозатор 1: останов")), stopsBefore);
        // the weight uploaded while cut off is one row, then every dose its own
        sim(QStringLiteral("set 43 0 0"));
        QVERIFY(waitFor([this] { return !info().isWorking; }, DoseTimeoutMs));
        QTest::qWait(1500);
        const quint32 end = simCounter();
        QVERIFY2(
            waitFor([&] { return qAbs(taskSum() - (end - begin) / 10.0) < 1e-6; }, DoseTimeoutMs),
            qPrintable(QStringLiteral("Task %1, counter %2").arg(taskSum()).arg(end - begin)));
        const QStringList rows = query(
            m_history.get(), QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id"));
        QVERIFY(rows.size() > rowsDuringSilence);
        // a row after the silence holds at least the two doses missed
        bool bigRow = false;
        for (int i = rowsDuringSilence; i < rows.size(); ++i)
            bigRow |= rows[i].toDouble() >= 2 * 1.5 - 1e-9;
        QVERIFY2(bigRow, qPrintable(rows.join(QLatin1Char(' '))));

        // an error and the operator's stop with reset
        sim(QStringLiteral("fault error 3"));
        QVERIFY(waitFor(
            [this] {
                return log().contains(
                    QStringLiteral("дозатор 1: Нет питания в силовых цепях (код = 0x3)"));
            },
            ConnectTimeoutMs));
        sim(QStringLiteral("fault none"));
        m_line->ui->stopWork_1->click();
        QVERIFY(waitFor(
            [this] {
                return log().contains(QStringLiteral("дозатор 1: сброс кода ошибки (код = 0x3)"));
            },
            ConnectTimeoutMs));
        const QStringList all = log();
        QVERIFY(all.contains(QStringLiteral("дозатор 1: работа")));
        QVERIFY(all.contains(QStringLiteral("дозатор 1: останов")));
        QVERIFY(all.contains(QStringLiteral("дозатор 1: начат новый отчётный период")));
        m_line->close();
        // The exit line is written on the line's thread; the line stops after it.
        m_line.reset();
        QCOMPARE(log().last(), QStringLiteral("выход из приложения"));
    }
};

QTEST_MAIN(DoserLineTest)
#include "tst_doserstation.moc"
