// Start-up of the main window: fixed geometry, the named form parts, and
// the behaviour when the bus port cannot be opened.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "app/mainwindow.h"
#include "bus/serialport.h"
#include "common/modalanswerer.h"
#include "common/simprocess.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/accessbutton.h"
#include "ui/protocoltestwindow.h"
#include "ui/reports.h"

#include "ui_mainwindow.h"
#include "widgets/timelabel.h"

namespace
{
// Generous for a loaded machine; the wait ends as soon as the link is up.
constexpr int kLinkUpTimeoutMs = 20000;
} // namespace

class TestLine : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
    }

    void formHasNamedPartsAndFixedSize()
    {
        MainWindow w;
        QCOMPARE(w.size(), QSize(1024, 600));
        QCOMPARE(w.minimumSize(), QSize(1024, 600));
        QCOMPARE(w.maximumSize(), QSize(1024, 600));
        QVERIFY(w.windowTitle().isEmpty());
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("lineTabWidget"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->size(), QSize(1054, 600));
        QCOMPARE(tabs->tabPosition(), QTabWidget::South);
        QCOMPARE(tabs->tabShape(), QTabWidget::Triangular);
        // the form's three pages, then the shift chart's
        const QStringList pages{QStringLiteral("main_tab"), QStringLiteral("doser_tab"),
                                QStringLiteral("line_tab"), QStringLiteral("chart_tab")};
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
            QCOMPARE(tabs->tabText(i), pages[i]);
        }
        QVERIFY(w.findChild<QTextBrowser*>(QStringLiteral("errorTextBrowser")));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("clearErrorsButton")));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("serviceButton")));
        auto* reports = w.findChild<QPushButton*>(QStringLiteral("reportsButton"));
        QVERIFY(reports);
        QCOMPARE(reports->text(), QStringLiteral("отчёты"));
        bool hasVersion = false;
        for (QLabel* l : w.findChildren<QLabel*>())
            hasVersion |= l->text() == QStringLiteral("v 1.1");
        QVERIFY(hasVersion);
    }

    // A port that is not there at the start (an adapter that appears after
    // boot): the line starts all the same, the failure is shown once and
    // logged with the device tried, the values are not current; when the
    // device appears the port keeper opens it and polling goes on by itself.
    void portThatAppearsLaterIsOpenedAndPolled()
    {
        const QString device = m_home.path() + QStringLiteral("/later-tty");
        qputenv("LINE_STATION_COM1", device.toLocal8Bit());
        ModalAnswerer answerer;
        MainWindow w;
        w.show();
        w.initAfterShow();
        QCOMPARE(answerer.texts().size(), 1);
        QVERIFY2(answerer.texts().at(0).startsWith(
                     QStringLiteral("Ошибка инициализации COM порта: порт COM1 (%1) не открыт: ")
                         .arg(device)),
                 qPrintable(answerer.texts().at(0)));
        QVERIFY(!w.serialPort().isOpen());
        // The line is up: its databases, the line written to its log.
        const QString data = m_home.path() + QStringLiteral("/data/");
        for (const char* f : {"data.sqlite", "log.sqlite"})
            QVERIFY2(QFile::exists(data + QLatin1String(f)), f);
        QVERIFY(!w.line()->snapshot(0).freshness.isCurrent());

        SimTest::Sim sim;
        QVERIFY(sim.start({QStringLiteral("--no-stdin"), QStringLiteral("--link"), device}));
        QTRY_VERIFY_WITH_TIMEOUT(w.line()->snapshot(0).freshness.isCurrent(), 20000);
        QVERIFY(w.serialPort().isOpen());
        QCOMPARE(w.serialPort().readTimeout(), 50);
        SqliteDatabase log(data + QStringLiteral("log.sqlite"));
        for (const QString& text :
             {LineCore::portNotOpenText(QStringLiteral("COM1"), device, QString()).chopped(1),
              LineCore::portOpenedText(QStringLiteral("COM1"), device)}) {
            QTRY_COMPARE_WITH_TIMEOUT(
                log.query(QStringLiteral("SELECT COUNT(*) FROM Log WHERE log_str LIKE ?;"),
                          {text + QLatin1Char('%')}) == 0 &&
                    log.value(0, 0) == QStringLiteral("1"),
                true, 10000);
        }
        w.close();
        QCOMPARE(answerer.texts().size(), 1);
    }

    // The test window leaves the line polling while the port has the line's
    // settings; a rate or read time-out of its own pauses polling (the
    // status line says so) until the settings are the line's again or the
    // window closes, which puts the rate and read time-out back.
    void testWindowPausesPollingOnlyForOtherPortSettings()
    {
        SimTest::Sim sim;
        QVERIFY(sim.start({QStringLiteral("--no-stdin")}));
        qputenv("LINE_STATION_COM1", sim.path.toLocal8Bit());
        ModalAnswerer answerer;
        MainWindow w;
        w.show();
        w.initAfterShow();
        QVERIFY(w.serialPort().isOpen());
        QCOMPARE(w.serialPort().readTimeout(), 50);
        const int rate = w.serialPort().rate();
        ProtocolTestWindow* gui = w.testGui();
        QVERIFY(gui);
        QCOMPARE(gui->font().pointSize(), 8);

        auto* notis = w.findChild<QPushButton*>(QStringLiteral("serviceButton"));
        QVERIFY(notis);
        QVERIFY(!notis->isFlat()); // "сервис" is drawn as the button it is
        auto* status = w.findChild<QLabel*>(QStringLiteral("controllerStatus"));
        QVERIFY(status);
        const QString linkUp = QStringLiteral("контроллер: связь есть");
        const QString paused = QStringLiteral("контроллер: опрос приостановлен");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), linkUp, kLinkUpTimeoutMs);
        w.showVelk21TestGui();
        QVERIFY(gui->isVisible());
        QVERIFY(w.isKernelRunning());
        QCOMPARE(status->text(), linkUp);
        QCOMPARE(gui->findChild<QSpinBox*>(QStringLiteral("comPortWaitSpinBox"))->value(), 50);

        const auto setRate = [gui](const QString& r) {
            QMetaObject::invokeMethod(gui, "setCOMPortRate", Q_ARG(QString, r));
        };
        const auto setTimeout = [gui](int ms) {
            QMetaObject::invokeMethod(gui, "setCOMPortReadTimeout", Q_ARG(int, ms));
        };
        setRate(QStringLiteral("9600"));
        QCOMPARE(w.serialPort().rate(), 9600);
        QVERIFY(!w.isKernelRunning());
        QCOMPARE(status->text(), paused);
        setTimeout(300);
        QCOMPARE(w.serialPort().readTimeout(), 300);
        QVERIFY(!w.isKernelRunning());
        setRate(QString::number(rate)); // the time-out still differs
        QVERIFY(!w.isKernelRunning());
        QCOMPARE(status->text(), paused);
        setTimeout(50); // the line's settings again
        QVERIFY(w.isKernelRunning());
        QCOMPARE(status->text(), linkUp);
        setTimeout(300);
        QVERIFY(!w.isKernelRunning());
        QCOMPARE(status->text(), paused);

        emit gui->closeWasClicked();
        QCOMPARE(w.serialPort().rate(), rate);
        QCOMPARE(w.serialPort().readTimeout(), 50);
        QVERIFY(w.isKernelRunning());
        QCOMPARE(status->text(), linkUp);
    }

    // With the port open: the databases are made in <home>/data/, the access
    // button gets the user database and logs in at operator level at once,
    // and the reports window exists.
    void startWithPortCreatesDatabasesAccessAndReports()
    {
        SimTest::Sim sim;
        QVERIFY(sim.start({QStringLiteral("--no-stdin")}));
        qputenv("LINE_STATION_COM1", sim.path.toLocal8Bit());
        ModalAnswerer answerer;
        {
            MainWindow w;
            w.show();
            w.initAfterShow();
            QVERIFY2(answerer.texts().isEmpty(),
                     qPrintable(answerer.texts().join(QLatin1Char('|'))));
            const QString data = m_home.path() + QStringLiteral("/data/");
            for (const char* f : {"data.sqlite", "log.sqlite", "user.sqlite"})
                QVERIFY2(QFile::exists(data + QLatin1String(f)), f);
            auto* access = w.findChild<AccessButton*>(QStringLiteral("accessLevel"));
            QVERIFY(access);
            QVERIFY(access->isEnabled());
            QVERIFY(access->database());
            QVERIFY(w.reports());
            QVERIFY(!w.reports()->isVisible());
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("reportsButton")),
                              Qt::LeftButton);
            QVERIFY(w.reports()->isVisible());
            w.reports()->hide();
            w.close();
        }
        SqliteDatabase log(m_home.path() + QStringLiteral("/data/log.sqlite"));
        QCOMPARE(log.query(QStringLiteral("SELECT log_str FROM Log;")), 0);
        QVERIFY2(log.values().contains(QStringLiteral("оператор вошел в систему")),
                 qPrintable(log.values().join(QLatin1Char('|'))));
        QVERIFY(log.values().contains(QStringLiteral("выход из приложения")));
    }

    // A line of three dosers (line.ini): the new reporting period asked on
    // any doser's screen is the line's - refused, naming the doser, while
    // one doser is silent (nothing written), then asked as the line's and
    // opened for every doser; the reports window offers the doser choice.
    void lineOfThreeStartsItsPeriodTogether()
    {
        QTemporaryDir home;
        qputenv("LINE_STATION_HOME", home.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/settings")));
        QFile ini(home.path() + QStringLiteral("/settings/line.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[line]\ndosers=1.0.0.0, 2.0.0.0, 3.0.0.0\n");
        ini.close();
        SimTest::Sim sim;
        QVERIFY(sim.start({QStringLiteral("--stdin"), QStringLiteral("--address"),
                           QStringLiteral("1.0.0.0"), QStringLiteral("--address"),
                           QStringLiteral("2.0.0.0"), QStringLiteral("--address"),
                           QStringLiteral("3.0.0.0")}));
        qputenv("LINE_STATION_COM1", sim.path.toLocal8Bit());
        ModalAnswerer answerer(QMessageBox::YesRole);
        LineConfig config = LineConfig::site();
        QVERIFY(config.readLineIni());
        MainWindow w(config);
        w.show();
        w.initAfterShow();
        LineCore* line = w.line();
        QCOMPARE(line->doserCount(), 3);
        const auto up = [line](int k) {
            return line->call([line, k] {
                DoserStation* s = line->station();
                return !s->doser(k)->needsChecking() && s->valuesCurrent(k);
            });
        };
        for (int k = 0; k < 3; ++k)
            QTRY_VERIFY_WITH_TIMEOUT(up(k), kLinkUpTimeoutMs);
        const auto batchRows = [&] {
            SqliteDatabase db(home.path() + QStringLiteral("/data/data.sqlite"));
            return db.query(QStringLiteral("SELECT doser_id FROM Batch WHERE "
                                           "uploaded_weight_total_end IS NULL ORDER BY id")) == 0
                       ? db.values()
                       : QStringList{QStringLiteral("<failed>")};
        };
        QCOMPARE(sim.command(QStringLiteral("@3.0.0.0 fault silence")),
                 QStringLiteral("ok fault silence"));
        QTRY_VERIFY_WITH_TIMEOUT(
            line->call([line] { return line->station()->doser(2)->needsChecking(); }),
            kLinkUpTimeoutMs);
        w.startDoserNewBatch(0);
        QCOMPARE(answerer.texts(),
                 QStringList{WeightHistory::linePeriodRefusalText(
                     QStringLiteral("дозатор 3"), WeightHistory::noConnectionText())});
        QCOMPARE(batchRows(), QStringList{});
        QCOMPARE(sim.command(QStringLiteral("@3.0.0.0 fault none")),
                 QStringLiteral("ok fault none"));
        QTRY_VERIFY_WITH_TIMEOUT(up(2), kLinkUpTimeoutMs);
        w.startDoserNewBatch(1);
        QCOMPARE(answerer.texts().mid(1), QStringList{WeightHistory::newLinePeriodQuestionText()});
        QCOMPARE(batchRows(), (QStringList{"1000", "2000", "3000"}));
        QVERIFY(w.reports());
        auto* choice = w.reports()->findChild<QComboBox*>(QStringLiteral("doserComboBox"));
        QVERIFY(choice);
        QCOMPARE(choice->count(), 4);
        w.close();
    }

    // The main window's clock opens the date and time settings only for the
    // levels that may set the clock.
    void clockOpensSettingsOnlyForAdjuster_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("opens");
        QTest::newRow("root") << int(AccessLevel::ACCESS_ROOT) << true;
        QTest::newRow("adjuster") << int(AccessLevel::ACCESS_ADJUSTER) << true;
        QTest::newRow("technologist") << int(AccessLevel::ACCESS_TECHNOLOGIST) << false;
        QTest::newRow("operator") << int(AccessLevel::ACCESS_OPERATOR) << false;
        QTest::newRow("nobody") << int(AccessLevel::ACCESS_DENY) << false;
    }
    void clockOpensSettingsOnlyForAdjuster()
    {
        QFETCH(int, level);
        QFETCH(bool, opens);
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        TimeLabel::setSettingsCommand({sleep, {QStringLiteral("30")}});
        MainWindow w;
        auto* clock = w.findChild<TimeLabel*>(QStringLiteral("timeLabel"));
        QVERIFY(clock);
        w.userLoggedIn(AccessLevelTypes(level));
        QTest::mouseClick(clock, Qt::LeftButton);
        QProcess* process = TimeLabel::sharedProcess();
        const bool started = process->state() == QProcess::Running;
        if (process->state() != QProcess::NotRunning)
            process->close();
        QCOMPARE(started, opens);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestLine)
#include "tst_line.moc"
