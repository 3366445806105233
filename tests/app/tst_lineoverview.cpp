// The screen of a line of several dosers, without a bus: the window is
// built on a closed port from a line.ini of N dosers, polling stopped, and
// the station's announcements are made as the station makes them. Checks
// the overview page (one tile per doser, what each shows, fit and size of
// the tiles in both languages), the choice of a doser (the main page, its
// commands, its panel and its chart follow it), the "stop all" (level,
// question, only working dosers, one event-log line each, a lost link said)
// and that one doser keeps the screen without an overview.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <memory>
#include <sodium.h>

#include "access/accesssession.h"
#include "app/mainwindow.h"
#include "app/stationlook.h"
#include "common/modalanswerer.h"
#include "common/steppedline.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "platform/homepaths.h"
#include "platform/uilanguage.h"
#include "station/linestop.h"
#include "station/shiftchartmodel.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/sqlitedatabase.h"
#include "ui/accessbutton.h"
#include "ui/controllerpanel.h"
#include "ui/lineoverview.h"
#include "ui/shiftchartpage.h"
#include "ui_mainwindow.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandpushbutton.h"
#include "widgets/dosertile.h"
#include "widgets/stalemark.h"

// Each test builds its own window through makeLine, which first tears down whatever the previous
// one left, and cleanup() tears it down again; loginAs adds the user database and access store
// only when a test needs a level.
class LineOverviewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Created lazily by loginAs and owned here; m_store is built on its pointer, so the store must
    // be reset before it.
    std::unique_ptr<SqliteDatabase> m_users;
    std::unique_ptr<AccessStore> m_store;
    // Reset before m_store and m_users everywhere, because loginAs hands the store to the window's
    // access session.
    std::unique_ptr<MainWindow> m_line;

    DoserStation& station() { return *m_line->station(); }
    Ui::MainWindowForm* ui() { return m_line->form(); }
    // Null for a one-doser line, which builds no overview; oneDoserKeepsTheScreen relies on that.
    LineOverview* overview() { return m_line->lineOverview(); }

    // The window of a line of `dosers` dosers (no line.ini for one).
    void makeLine(int dosers)
    {
        // Teardown order matters: the window holds the session that points at the store, and the
        // store was built on m_users.
        m_line.reset();
        m_store.reset();
        m_users.reset();
        // Wiping the home means a one-doser case finds no line.ini left over from an earlier
        // many-doser case.
        QDir(m_home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_home.path() + QStringLiteral("/settings")));
        // Set before the line.ini path is taken and before the config and window are built.
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        if (dosers > 1) {
            QStringList addresses;
            for (int k = 1; k <= dosers; ++k)
                addresses << QStringLiteral("%1.0.0.0").arg(k);
            QFile ini(HomePaths::settingsDir() + QStringLiteral("/line.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[line]\ndosers=" + addresses.join(QStringLiteral(", ")).toLatin1() + "\n");
        }
        // readLineIni must succeed even with no line.ini, and the size check then requires a
        // single doser, so a one-doser line is configured purely by the file's absence.
        LineConfig config = steppedLine();
        QVERIFY(config.readLineIni());
        QCOMPARE(int(config.dosers.size()), dosers);
        // The application look is applied before the window exists and the window look after it,
        // as each call needs its target.
        StationLook::applyToApplication();
        m_line = std::make_unique<MainWindow>(config);
        StationLook::applyToWindow(m_line.get());
        // Both databases are opened before setupDosers; logTexts reads the event log opened here.
        QVERIFY(m_line->initHistoryDatabase());
        QVERIFY(m_line->initEventLogDatabase());
        m_line->setupDosers();
        // With the station stopped, every command stays in the poll loop's write queue, where
        // queued() inspects it instead of it being sent.
        station().stop();
        QCOMPARE(station().doserCount(), dosers);
    }
    // Levels are numbers where a smaller value means more rights: 1 adjuster, 2 technologist, 3
    // operator, as stopAll_data uses them.
    void loginAs(int level)
    {
        AccessSession* session = ui()->accessLevel->session();
        // makeLine resets m_store, so the first login on each new window creates a fresh user
        // database and store and attaches it to that window's session.
        if (!m_store) {
            m_users = std::make_unique<SqliteDatabase>(m_home.path() + QStringLiteral("/u.sqlite"));
            m_store = std::make_unique<AccessStore>(m_users.get());
            QVERIFY(m_store->prepare());
            session->setStore(m_store.get());
        }
        // The operator needs no password and is reached by logging out; every other level gets the
        // password "pw" set once, then a login that must be accepted.
        if (level != AccessLevel::ACCESS_OPERATOR) {
            if (!m_store->hasPassword(AccessLevelTypes(level)))
                QVERIFY(m_store->setPassword(AccessLevelTypes(level), QStringLiteral("pw")));
            QCOMPARE(session->login(AccessLevelTypes(level), QStringLiteral("pw")).outcome,
                     AccessSession::Outcome::Accepted);
        } else {
            session->logout();
        }
        // what the access button's announcement runs
        m_line->userLoggedIn(AccessLevelTypes(level));
    }
    // A missing log database or a failed query yields the single entry "<no log>", so comparisons
    // against expected lines fail visibly instead of silently matching an empty list.
    QStringList logTexts()
    {
        SqliteDatabase* db = m_line->eventLogDb();
        if (!db || db->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")) != 0)
            return {QStringLiteral("<no log>")};
        return db->values();
    }
    // The queued writes as "doser k: code".
    QStringList queued()
    {
        QStringList q;
        for (const CommandQueueEntry& e : std::as_const(station().pollLoop()->writeQueue()))
            q << QStringLiteral("doser %1: %2")
                     .arg(station().dosers().indexOf(e.device) + 1)
                     .arg(e.code);
        return q;
    }
    void tap(QWidget* w)
    {
        QVERIFY(w);
        // Clicks at the centre so the press and release land on the widget itself.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // With one decimal digit and unit 1, a weight of 12.5 reads as "12.5 кг" on a tile; `current`
    // chooses between a finished full update and a lost connection, both stamped with the present
    // time.
    static DoserSnapshot snapshotWith(double weight, double dose, bool working, bool current)
    {
        DoserSnapshot s;
        s.record.decimalDigits = 1;
        s.record.weightUnit = 1;
        s.record.weight = weight;
        s.record.doseWeight = dose;
        s.record.isWorking = working;
        const QDateTime wall = QDateTime::currentDateTime();
        if (current)
            s.freshness.fullUpdateFinished(true, 1000, wall);
        else
            s.freshness.connectionLost(wall);
        return s;
    }
    // "<no label>" tells a missing label apart from a label with empty text, which the alarm
    // checks expect.
    QString tileText(int doser, const char* label)
    {
        auto* l = overview()->tile(doser)->findChild<QLabel*>(QString::fromLatin1(label));
        return l ? l->text() : QStringLiteral("<no label>");
    }

private slots:
    void initTestCase()
    {
        // Password hashing runs at libsodium's minimum cost so logins in the tests stay quick.
        AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN,
                                             crypto_pwhash_MEMLIMIT_MIN);
        QVERIFY(m_home.isValid());
    }
    // Same teardown order as in makeLine; the language goes back to Russian because some cases
    // switch to English and the expected texts elsewhere are Russian.
    void cleanup()
    {
        m_line.reset();
        m_store.reset();
        m_users.reset();
        UiLanguage::apply(UiLanguage::Language::Russian);
    }

    // One doser: no overview, the main page first, the right column as
    // before.
    void oneDoserKeepsTheScreen()
    {
        makeLine(1);
        // A single doser gets neither the overview nor the overview button on the main page.
        QVERIFY(!overview());
        QVERIFY(!m_line->findChild<QWidget*>(QStringLiteral("showOverviewTab")));
        QCOMPARE(ui()->lineTabWidget->currentWidget(), ui()->main_tab);
        // Four tabs: without an overview the tab widget keeps only its own pages.
        QCOMPARE(ui()->lineTabWidget->count(), 4);
        // The right column keeps its exact one-doser geometry.
        QCOMPARE(ui()->reportsButton->geometry(), QRect(780, 440, 236, 72));
        QCOMPARE(m_line->shiftChart()->openButton()->geometry(),
                 ShiftChartPage::kOpenButtonGeometry);
        m_line->showDoserInfo(0);
        // The group box title carries no "дозатор" prefix when there is only one doser.
        QVERIFY(!ui()->doserGroupBox_1->title().contains(QStringLiteral("дозатор")));
    }

    void overviewIsTheFirstPage_data()
    {
        QTest::addColumn<int>("dosers");
        // One row per line size: 2, 4 and 8 dosers.
        for (int n : {2, 4, 8})
            QTest::addRow("%d dosers", n) << n;
    }
    void overviewIsTheFirstPage()
    {
        QFETCH(int, dosers);
        makeLine(dosers);
        QVERIFY(overview());
        QCOMPARE(ui()->lineTabWidget->currentWidget(), overview());
        QCOMPARE(overview()->tileCount(), dosers);
        for (int j = 0; j < dosers; ++j)
            QCOMPARE(overview()->tile(j)->name(), QStringLiteral("дозатор %1").arg(j + 1));
    }

    // The tiles show what the station announces of each doser, and mark
    // values that are not current as the main page does.
    void tilesFollowTheAnnouncements()
    {
        // Tile indices are 0-based: tile(1) is doser 2, tile(2) doser 3, tile(3) doser 4.
        makeLine(4);
        m_line->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_line.get()));
        // Taken before any announcement so that the end can show tile 0 was untouched by the
        // others' updates.
        const QString firstWeight = tileText(0, "tileWeight");
        emit station().doserChanged(1, snapshotWith(12.5, 10, true, true));
        // Doser 3 turns not current: its weight still shows, its connection text names the loss
        // and its weight label gets the stale mark.
        emit station().freshnessChanged(2, false, QDateTime(), snapshotWith(3.5, 8, false, false));
        emit station().stateTextChanged(1, QStringLiteral("набор дозы"));
        emit station().errorReported(3, 3, QStringLiteral("Нет питания в силовых цепях"));
        QCOMPARE(tileText(1, "tileWeight"), QStringLiteral("12.5 кг"));
        QCOMPARE(tileText(1, "tileDose"), QStringLiteral("доза 10.0 кг"));
        QCOMPARE(tileText(1, "tileState"), QStringLiteral("набор дозы"));
        QCOMPARE(tileText(1, "tileConnection"), QStringLiteral("связь есть"));
        QVERIFY(!overview()->tile(1)->isNotCurrent());
        QCOMPARE(tileText(2, "tileWeight"), QStringLiteral("3.5 кг"));
        QVERIFY(tileText(2, "tileConnection").startsWith(QStringLiteral("нет связи с ")));
        QVERIFY(overview()->tile(2)->isNotCurrent());
        QVERIFY(StaleMark::isMarked(
            overview()->tile(2)->findChild<QLabel*>(QStringLiteral("tileWeight"))));
        QVERIFY(!StaleMark::isMarked(
            overview()->tile(1)->findChild<QLabel*>(QStringLiteral("tileWeight"))));
        QCOMPARE(tileText(3, "tileAlarm"), QStringLiteral("Нет питания в силовых цепях"));
        // a lost link is the connection's, not an alarm
        emit station().errorReported(2, DoserStation::noLinkErrorCode, QStringLiteral("Нет связи"));
        QCOMPARE(tileText(2, "tileAlarm"), QString());
        emit station().errorCleared(3);
        QCOMPARE(tileText(3, "tileAlarm"), QString());
        // the other tiles are untouched
        // current again: the mark goes, the lamp is back
        emit station().freshnessChanged(2, true, QDateTime(), snapshotWith(3.5, 8, true, true));
        QVERIFY(!overview()->tile(2)->isNotCurrent());
        QVERIFY(!StaleMark::isMarked(
            overview()->tile(2)->findChild<QLabel*>(QStringLiteral("tileWeight"))));
        QVERIFY(overview()->tile(2)->findChild<QLabel*>(QStringLiteral("tileLamp"))->isVisible());
        QCOMPARE(tileText(2, "tileConnection"), QStringLiteral("связь есть"));
        QCOMPARE(tileText(0, "tileWeight"), firstWeight);
        QCOMPARE(tileText(0, "tileAlarm"), QString());
    }

    // A tap on a tile binds the main page to that doser: what it shows,
    // what its entries and buttons command, its panel and its chart.
    void tappingATileChoosesTheDoser()
    {
        // Technologist level so the entries and the start command are allowed to queue writes.
        makeLine(4);
        m_line->show();
        loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
        // Doser index j gets dose 10+j and weight 1.5+j; index 2 therefore shows "12.0" and "3.5"
        // with one decimal digit.
        for (int j = 0; j < 4; ++j) {
            DoserInfo& r = station().record(j);
            r.decimalDigits = 1;
            r.weightUnit = 1;
            r.doseWeight = 10 + j;
            r.weight = 1.5 + j;
        }
        // Choosing a tile switches to the main page and rebinds its fields, group title, shift
        // chart model and controller panel to that doser.
        tap(overview()->tile(2));
        QCOMPARE(m_line->chosenDoser(), 2);
        QCOMPARE(ui()->lineTabWidget->currentWidget(), ui()->main_tab);
        QCOMPARE(ui()->doseWeightLineEdit->text(), QStringLiteral("12.0"));
        QCOMPARE(ui()->weightInHopper->text(), QStringLiteral("3.5"));
        QVERIFY(ui()->doserGroupBox_1->title().startsWith(QStringLiteral("дозатор 3: ")));
        QCOMPARE(m_line->shiftChartModel()->doser(), 2);
        // Only the chosen doser's panel is visible within the doser tab; the others stay hidden.
        for (int j = 0; j < 4; ++j)
            QCOMPARE(m_line->controllerPanels().at(j)->isVisibleTo(ui()->doser_tab), j == 2);

        // the entry and the start go to doser 3 only
        station().pollLoop()->writeQueue().clear();
        // Counted before the commands so that only lines they add are checked.
        const int logged = int(logTexts().size());
        emit ui()->doseWeightLineEdit->textEntered(QStringLiteral("12.5"), QString(), QString());
        emit ui()->startWork_1->commandEntered(QString(), QString());
        // The dose entry queues code 32 and the start code 45, both for doser 3 and in that order.
        QCOMPARE(queued(), (QStringList{"doser 3: 32", "doser 3: 45"}));
        // Two commands add a single event-log line, and it names doser 3.
        QCOMPARE(logTexts().size(), logged + 1);
        QVERIFY2(logTexts().last().startsWith(QStringLiteral("дозатор 3: ")),
                 qPrintable(logTexts().last()));

        // the page follows doser 3's announcements, not doser 1's
        DoserSnapshot other = station().snapshot(0);
        other.record.weight = 77;
        emit station().doserChanged(0, other);
        QCOMPARE(ui()->weightInHopper->text(), QStringLiteral("3.5"));
        DoserSnapshot chosen = station().snapshot(2);
        chosen.record.weight = 4.5;
        emit station().doserChanged(2, chosen);
        QCOMPARE(ui()->weightInHopper->text(), QStringLiteral("4.5"));

        // back to the overview with the page's button, and to another doser
        auto* back = m_line->findChild<QPushButton*>(QStringLiteral("showOverviewTab"));
        QVERIFY(back);
        // The back button must be at least a finger-sized target in both directions.
        QVERIFY(back->width() >= DoserTile::kMinTouchSize &&
                back->height() >= DoserTile::kMinTouchSize);
        tap(back);
        QCOMPARE(ui()->lineTabWidget->currentWidget(), overview());
        // On the overview the button back to the doser page is hidden.
        QVERIFY(!ui()->showDoserTab->isVisible());
        tap(overview()->tile(0));
        QCOMPARE(m_line->chosenDoser(), 0);
        // Doser 1's dose, 10 with one digit, replaces doser 3's on the page.
        QCOMPARE(ui()->doseWeightLineEdit->text(), QStringLiteral("10.0"));
        station().pollLoop()->writeQueue().clear();
        emit ui()->startWork_1->commandEntered(QString(), QString());
        // After switching, the same start button commands doser 1 only.
        QCOMPARE(queued(), QStringList{"doser 1: 45"});
    }

    // Every line of the alarm area names its doser.
    void alarmLinesNameTheDoser()
    {
        makeLine(3);
        emit station().doser(1)->errorReported(3, QStringLiteral("Нет питания в силовых цепях"),
                                               BusAddress(2, 0, 0, 0));
        const QString text = ui()->errorTextBrowser->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("дозатор 2: Нет питания в силовых цепях")),
                 qPrintable(text));
    }

    void stopAll_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("stops");
        QTest::addColumn<QStringList>("logLines");
        const QStringList none;
        // Each working doser gets code 17 then code 43; doser 2 is idle and doser 4 has no link,
        // so neither gets a write.
        const QStringList both{"doser 1: 17", "doser 1: 43", "doser 3: 17", "doser 3: 43"};
        // Doser 4 gets a log line even though nothing is sent, stating the lost link; each line
        // ends with the level's name.
        const auto lines = [](const char* level) {
            return QStringList{
                QStringLiteral("дозатор 1: стоп всех дозаторов: останов отправлен (уровень: %1)")
                    .arg(QString::fromUtf8(level)),
                QStringLiteral("дозатор 3: стоп всех дозаторов: останов отправлен (уровень: %1)")
                    .arg(QString::fromUtf8(level)),
                QStringLiteral("дозатор 4: стоп всех дозаторов: нет связи, команда не "
                               "отправлена (уровень: %1)")
                    .arg(QString::fromUtf8(level))};
        };
        // Rows: the operator is refused, a technologist who answers no sends nothing, and a
        // confirmed technologist or adjuster stops dosers 1 and 3.
        QTest::newRow("operator: refused") << 3 << true << none << none;
        QTest::newRow("technologist, cancelled") << 2 << false << none << none;
        QTest::newRow("technologist") << 2 << true << both << lines("технолог");
        QTest::newRow("adjuster") << 1 << true << both << lines("наладчик");
    }
    // Dosers 1 and 3 work, 2 does not, 4 works but its link is lost.
    void stopAll()
    {
        QFETCH(int, level);
        QFETCH(bool, confirm);
        QFETCH(QStringList, stops);
        QFETCH(QStringList, logLines);
        makeLine(4);
        loginAs(level);
        // The stop-all button is enabled for levels 1 and 2 only.
        QCOMPARE(overview()->stopAllButton()->isEnabled(),
                 level <= AccessLevel::ACCESS_TECHNOLOGIST);
        // the link of doser 4 goes, as its device reports it
        emit station().doser(3)->connectionLost(QStringLiteral("Нет связи"), BusAddress(4, 0, 0, 0));
        QCOMPARE(station().commandRefusal(3), QStringLiteral("нет связи: команда не отправлена"));
        // Indices 0, 2 and 3 are marked working; index 1 stays idle and must get no stop.
        for (int j : {0, 2, 3})
            station().record(j).isWorking = true;
        station().pollLoop()->writeQueue().clear();
        const int logged = int(logTexts().size());

        // Every dialog gets the answer with the chosen role; its texts are collected in order for
        // the checks below.
        ModalAnswerer answerer(confirm ? QMessageBox::YesRole : QMessageBox::NoRole);
        m_line->stopAllDosers();
        QCOMPARE(queued(), stops);
        QCOMPARE(logTexts().mid(logged), logLines);
        // The refusal is the only dialog for an operator, no answer gives only the question, and a
        // confirmed stop shows the question followed by doser 4's refusal.
        if (level > AccessLevel::ACCESS_TECHNOLOGIST) {
            QCOMPARE(answerer.texts(),
                     QStringList{"остановить все дозаторы может только технолог или наладчик"});
        } else if (!confirm) {
            QCOMPARE(answerer.texts(), QStringList{"остановить все работающие дозаторы?"});
        } else {
            QCOMPARE(answerer.texts().size(), 2);
            QCOMPARE(answerer.texts().at(1),
                     QStringLiteral("дозатор 4: нет связи: команда не отправлена"));
        }
    }

    // Neither doser of a fresh line is working, so the question is followed by a notice and
    // nothing is queued or logged.
    void stopAllWithNothingWorking()
    {
        makeLine(2);
        loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
        station().pollLoop()->writeQueue().clear();
        const int logged = int(logTexts().size());
        ModalAnswerer answerer;
        m_line->stopAllDosers();
        QCOMPARE(queued(), QStringList{});
        QCOMPARE(logTexts().size(), logged);
        QCOMPARE(answerer.texts(), (QStringList{"остановить все работающие дозаторы?",
                                                "ни один дозатор не работает"}));
    }

    // Eight tiles on the 1024x600 screen: each a finger-sized target, every
    // text whole (long texts of the moment: a lost link, a long alarm), in
    // both languages; the page's own texts fit.
    void tilesFitAndAreFingerSized_data()
    {
        // Four rows: Russian and English, each with 4 and 8 dosers.
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("dosers");
        for (bool english : {false, true})
            for (int n : {4, 8})
                QTest::addRow("%s, %d dosers", english ? "English" : "Russian", n) << english << n;
    }
    void tilesFitAndAreFingerSized()
    {
        QFETCH(bool, english);
        QFETCH(int, dosers);
        makeLine(dosers);
        if (english)
            QVERIFY(m_line->setLanguage(UiLanguage::Language::English));
        m_line->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_line.get()));
        // The longest state text in each language, so every tile holds its widest content.
        const QString longestState =
            english ? QStringLiteral("pause, no permission to work")
                    : QStringLiteral("пауза, нет разрешения работы");
        for (int j = 0; j < dosers; ++j) {
            // Values of -9999.99 and 9999.99 with two digits are the widest numbers; j%2 and j%3
            // mix working and current, so j=0 is working but not current and j=3 is neither.
            DoserSnapshot s = snapshotWith(-9999.99, 9999.99, j % 2 == 0, j % 3 != 0);
            s.record.decimalDigits = 2;
            emit station().freshnessChanged(j, s.freshness.isCurrent(), QDateTime(), s);
            emit station().stateTextChanged(j, longestState);
            emit station().errorReported(j, 3, english
                                                   ? QStringLiteral("No power in the power circuits")
                                                   : QStringLiteral("Нет питания в силовых цепях"));
        }
        // Lets pending layout and repaint happen before geometries are read.
        QCoreApplication::processEvents();
        // The target screen size in pixels; each tile must lie wholly inside it.
        const QRect screen(0, 0, 1024, 600);
        QStringList problems;
        for (int j = 0; j < dosers; ++j) {
            DoserTile* tile = overview()->tile(j);
            // The tile's rectangle in window coordinates, to compare with the screen rectangle.
            const QRect onScreen(tile->mapTo(m_line.get(), QPoint(0, 0)), tile->size());
            if (tile->width() < DoserTile::kMinTouchSize || tile->height() < DoserTile::kMinTouchSize)
                problems << QStringLiteral("tile %1 is %2x%3").arg(j + 1).arg(tile->width()).arg(
                    tile->height());
            if (!screen.contains(onScreen))
                problems << QStringLiteral("tile %1 is off the screen").arg(j + 1);
            for (QLabel* l : tile->textLabels()) {
                // Any label with a tooltip counts as a problem by itself, and the tooltip is what
                // the report shows as the label's full text.
                const QString full = l->toolTip().isEmpty() ? l->text() : l->toolTip();
                const int need = l->fontMetrics().horizontalAdvance(l->text());
                // A label also fails if its text is wider than its contents, it is shorter than
                // one line of its font, or it reaches outside its tile.
                if (!l->toolTip().isEmpty() || need > l->contentsRect().width() ||
                    l->height() < l->fontMetrics().height() ||
                    !tile->rect().contains(l->geometry()))
                    problems << QStringLiteral("tile %1 %2: \"%3\" needs %4, has %5x%6")
                                    .arg(j + 1)
                                    .arg(l->objectName(), full)
                                    .arg(need)
                                    .arg(l->contentsRect().width())
                                    .arg(l->height());
            }
            // no two tiles overlap
            for (int k = j + 1; k < dosers; ++k)
                if (tile->geometry().intersects(overview()->tile(k)->geometry()))
                    problems << QStringLiteral("tiles %1 and %2 overlap").arg(j + 1).arg(k + 1);
        }
        QPushButton* stopAll = overview()->stopAllButton();
        // The stop-all text must fit within the button's width less 8 pixels, and the button must
        // be finger high.
        if (stopAll->height() < DoserTile::kMinTouchSize ||
            stopAll->fontMetrics().horizontalAdvance(stopAll->text()) > stopAll->width() - 8)
            problems << QStringLiteral("stop all: \"%1\"").arg(stopAll->text());
        // A hint whose wrapped text needs more height than the label has is cut off.
        for (QLabel* l : overview()->findChildren<QLabel*>(QStringLiteral("chooseHint")))
            if (l->heightForWidth(l->width()) > l->height())
                problems << QStringLiteral("hint: \"%1\"").arg(l->text());
        // All problems of all tiles are gathered first so a single failure reports every one of
        // them.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(overview()->tile(0)->name(),
                 english ? QStringLiteral("doser 1") : QStringLiteral("дозатор 1"));
    }

    // Pictures of the overview for the reader (LINE_SCREENSHOT_DIR): eight
    // dosers at the technologist's level ("stop all" enabled), one working,
    // one with an alarm, one whose link is lost, in both languages.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("LINE_SCREENSHOT_DIR");
        // Pictures are taken only when a directory is named; otherwise the case is skipped.
        if (dir.isEmpty())
            QSKIP("LINE_SCREENSHOT_DIR not set");
        for (bool english : {false, true}) {
            // A fresh eight-doser window per language, so the English picture starts from the same
            // state as the Russian one.
            makeLine(8);
            if (english)
                QVERIFY(m_line->setLanguage(UiLanguage::Language::English));
            loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
            m_line->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_line.get()));
            // Doser 1 works with 7.3 on the scale, doser 3 has lost its link, and the rest are
            // current and idle at zero.
            for (int j = 0; j < 8; ++j)
                emit station().freshnessChanged(
                    j, j != 2, QDateTime(), snapshotWith(j == 0 ? 7.3 : 0, 10, j == 0, j != 2));
            emit station().stateTextChanged(0, english ? QStringLiteral("filling dose")
                                                       : QStringLiteral("набор дозы"));
            emit station().errorReported(1, 3, english
                                                   ? QStringLiteral("No power in the power circuits")
                                                   : QStringLiteral("Нет питания в силовых цепях"));
            QCoreApplication::processEvents();
            // Checks the technologist's login has taken effect before the picture is saved.
            QVERIFY(overview()->stopAllButton()->isEnabled());
            QVERIFY(m_line->grab().save(
                dir + QStringLiteral("/overview-8-technologist-%1.png")
                          .arg(english ? QStringLiteral("en") : QStringLiteral("ru"))));
            // Restores Russian inside the loop, since cleanup runs only after the whole case.
            UiLanguage::apply(UiLanguage::Language::Russian);
        }
    }
};

// Supplies main(), which creates the application object the widgets need and runs every private
// slot as a test.
QTEST_MAIN(LineOverviewTest)
#include "tst_lineoverview.moc"
