// The doser logic of the main window without a bus: the doser is created by
// the setup on a closed port, the kernel timer is stopped, and the device
// messages are delivered by calling the slots as the device would. Checks the
// status record, the main screen's widgets, the queued writes and the rows of
// "log.sqlite" and "data.sqlite".
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <memory>
#include <sodium.h>

#include "access/accesssession.h"
#include "app/mainwindow.h"
#include "common/freshnesssteps.h"
#include "common/modalanswerer.h"
#include "common/readingof.h"
#include "common/steppedline.h"
#include "devices/b358.h"
#include "devices/velk21device.h"
#include "line/plantfeed.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/accessbutton.h"
#include "ui/accesslevelsdialog.h"
#include "ui/controllerpanel.h"
#include "ui/exportvolumes.h"
#include "ui/logindialog.h"
#include "ui/passworddialog.h"
#include "ui/reports.h"
#include "ui_mainwindow.h"
#include "widgets/commandlineedit.h"
#include "widgets/stalemark.h"

// Friend of MainWindow: builds the doser the way the station does, on a closed port.
class DoserLineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<SqliteDatabase> m_users;
    std::unique_ptr<AccessStore> m_store;
    std::unique_ptr<MainWindow> m_line;

    // The accessors below each reach through the window that init builds anew, so a pointer or
    // reference they return is only good until cleanup resets the window or a test calls makeLine
    // again.
    MainWindow& line() { return *m_line; }
    DoserStation& station() { return *m_line->station(); }
    Ui::MainWindowForm* ui() { return m_line->ui; }
    DoserInfo& info() { return station().record(0); }
    VELK21Device* doser() { return station().doser(0); }
    // The queue is returned by reference, so tests can clear it before the calls they check and
    // read every entry the station has not sent yet; init stopped the station, so nothing drains
    // it between calls.
    QList<CommandQueueEntry>& queue() { return station().pollLoop()->writeQueue(); }

    // Reads the log_str column of every Log row in id order, oldest first. When there is no
    // event-log database or the query does not return 0, the result is one marker entry, so a
    // comparison with any expected list, even an empty one, fails and shows why.
    QStringList logTexts()
    {
        SqliteDatabase* db = m_line->eventLogDb();
        if (!db || db->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")) != 0)
            return {QStringLiteral("<no log>")};
        return db->values();
    }
    // Runs any SQL on the window's history database and returns all cells. The tests compare a
    // one-row, five-column query with a five-entry list, so the cells of a row come as consecutive
    // entries. A missing database or a failed query gives one marker entry instead.
    QStringList historyRows(const QString& sql)
    {
        SqliteDatabase* db = m_line->historyDb();
        if (!db || db->query(sql) != 0)
            return {QStringLiteral("<failed>")};
        return db->values();
    }
    // Looks the child up by object name. It warns and returns null when the name is missing, so
    // the caller's QVERIFY2 can fail with the name rather than crash on the pointer.
    template <class W> W* widget(const char* name)
    {
        W* w = m_line->findChild<W*>(QString::fromLatin1(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }
    // A line edit of that name is tried first, then a label. When neither exists, the returned
    // text names the widget, so a QCOMPARE on it fails with the missing name in its message.
    QString text(const char* name)
    {
        if (auto* e = m_line->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return e->text();
        if (auto* l = m_line->findChild<QLabel*>(QString::fromLatin1(name)))
            return l->text();
        return QStringLiteral("<no widget %1>").arg(QString::fromLatin1(name));
    }
    // The state area's text colour is the WindowText role of the label's palette. A missing label
    // gives an invalid QColor, which matches neither the alarm red nor the stale grey.
    QColor stateColour()
    {
        auto* label = m_line->findChild<QLabel*>(QStringLiteral("stateLabel"));
        return label ? label->palette().color(QPalette::WindowText) : QColor();
    }
    // A good link is the doser not needing a check, so the flag is set to the inverse of good;
    // needsChecking() reads back the same state.
    void setConnected(bool good) { doser()->setDeviceNeedToBeChecked(!good); }
    // One reply of the doser, delivered as the device does.
    void reply(int code, int param, const QString& value)
    {
        // The packet carries only the code and the index. readingOf turns the text value into the
        // reading for that code and index, and the signal goes out with the bus address that the
        // record of doser 1 answers to. otherAddressesChangeNothing shows that other addresses are
        // ignored.
        VELK21DataPacket packet;
        packet.code = quint8(code);
        packet.index = quint8(param);
        emit doser()->answerReceived(packet, readingOf(packet.code, packet.index, value),
                                     BusAddress(1, 0, 0, 0));
    }
    // Counter, decimals and unit as read on the present connection.
    void readValues(quint32 counter, int digits, int unit)
    {
        // The decimals (code 64) and the unit (code 65) are sent before the counter (code 0, index
        // 6). restartIntoSilentController shows that nothing is booked until all three have come
        // in on the present connection.
        reply(64, 0, QString::number(digits));
        reply(65, 0, QString::number(unit));
        reply(0, 6, QString::number(counter));
    }
    void makeLine()
    {
        // The history and event-log databases are opened before setupDosers, so the doser and the
        // station it creates write to them. The station is then stopped, so only the test's own
        // calls run passes and drain the write queue.
        m_line = std::make_unique<MainWindow>(steppedLine());
        QVERIFY(m_line->initHistoryDatabase());
        QVERIFY(m_line->initEventLogDatabase());
        m_line->setupDosers();
        station().stop();
        // Every test here works on one doser, at index 0; the index-1 calls in formats and
        // commandsForNoDoser depend on there being no second doser.
        QCOMPARE(station().doserCount(), 1);
    }
    // Logs the window's access session in at level, on a user database of
    // the test (the window's own is not opened: its login rows would be in
    // the event log).
    void loginAs(int level)
    {
        // The store and its database are created on the first call in a test, whatever the level,
        // and handed to the window's session. Later calls in the same test reuse them; cleanup
        // drops both.
        AccessSession* session = ui()->accessLevel->session();
        if (!m_store) {
            m_users =
                std::make_unique<SqliteDatabase>(m_home.path() + QStringLiteral("/users.sqlite"));
            m_store = std::make_unique<AccessStore>(m_users.get());
            QVERIFY(m_store->prepare());
            session->setStore(m_store.get());
        }
        // The operator level has no password here: reaching it is a logout of whatever level was
        // logged in before.
        if (level == AccessLevel::ACCESS_OPERATOR) {
            session->logout();
            return;
        }
        // The password "pw" is set only when the level has none yet, so a second login at the same
        // level in one test uses the hash already stored.
        if (!m_store->hasPassword(AccessLevelTypes(level)))
            QVERIFY(m_store->setPassword(AccessLevelTypes(level), QStringLiteral("pw")));
        QCOMPARE(session->login(AccessLevelTypes(level), QStringLiteral("pw")).outcome,
                 AccessSession::Outcome::Accepted);
    }
    // The operator's entry in the doser widget of the named command.
    void enter(const QString& command, const QString& data, int doser = 0)
    {
        // Maps the slot names used in the data tables onto the B358 roles that enterDoserValue
        // takes. The table is static, so it is built once for the whole run.
        static const QHash<QString, B358Role> roles{
            {"setDoserDoseWeight", B358_DOSE_WEIGHT},
            {"setDoserDoseFault", B358_DOSE_FAULT},
            {"setDoserProductivity", B358_PRODUCTIVITY},
            {"setDoserUploadPeriod", B358_UPLOAD_PERIOD},
            {"setDoserUploadTime", B358_UPLOAD_TIME},
            {"setDoserDownloadTemp", B358_DOWNLOAD_TEMP},
            {"setDoserMode", B358_THROUGH_WEIGHT_MODE},
            {"setDoserProductivityControl", B358_PRODUCTIVITY_CONTROL}};
        // An unknown command fails the test with its name rather than entering a default role.
        QVERIFY2(roles.contains(command), qPrintable(command));
        line().enterDoserValue(doser, roles.value(command), data);
    }
    // The queued writes as "code/param/value/digits".
    QStringList queued()
    {
        // Each entry is written as "code/param/value/digits". For example, a dose weight of 2.5
        // with one decimal becomes "32/0/2.5/1". Entries come in queue order, the order the writes
        // will go out.
        QStringList q;
        for (const CommandQueueEntry& e : std::as_const(queue()))
            q << QStringLiteral("%1/%2/%3/%4").arg(e.code).arg(e.param).arg(e.value).arg(e.digits);
        return q;
    }

private slots:
    // Every login in the tests hashes a password, so libsodium's lowest operation and memory
    // limits keep each one quick; this is set once, before the first test.
    void initTestCase()
    {
        // The passwords of the tests' logins are hashed at the lowest cost.
        AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN,
                                             crypto_pwhash_MEMLIMIT_MIN);
    }
    void init()
    {
        // The data directory under the temporary home is removed before each test, so every test
        // starts with new history and event-log databases. closeWritesExit reads the event log
        // from that same directory.
        QVERIFY(m_home.isValid());
        QDir(m_home.path() + QStringLiteral("/data")).removeRecursively();
        // The variable points the window at the temporary home. It is set before makeLine, so the
        // window built there sees it.
        qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
        makeLine();
    }
    void cleanup()
    {
        // Released in order of use: the window's session holds the store, and the store holds the
        // user database, so each one goes before what it points at.
        m_line.reset();
        m_store.reset();
        m_users.reset();
    }

    // The window's doser: its panel on the doser page, its poll settings, and
    // the station polling it from the start.
    void setupPlacesThePanel()
    {
        // The window from init is replaced by one whose databases are not opened and whose station
        // is not stopped, so the test can see that setupDosers alone starts polling at the loop's
        // default pass period.
        m_line.reset();
        m_line = std::make_unique<MainWindow>(steppedLine());
        m_line->setupDosers();
        QVERIFY(station().isRunning());
        QCOMPARE(station().pollLoop()->passPeriod(), PollLoop::passPeriodMs);
        // Stopping right after the check keeps the poll loop from running passes during the
        // remaining checks.
        station().stop();
        B358* doser = m_line->doserDevices().first();
        QCOMPARE(station().doser(0), doser);
        ControllerPanel* panel = m_line->controllerPanels().first();
        QCOMPARE(panel->device(), doser);
        QCOMPARE(panel->parentWidget()->objectName(), QString("doser_tab"));
        QCOMPARE(panel->pos(), QPoint(10, 10));
        QCOMPARE(doser->fastPollInterval(), 90);
        QCOMPARE(doser->checkPollInterval(), 90);
        QCOMPARE(doser->noAnswerLimit(), 5);
        QVERIFY(doser->needsChecking());
        QVERIFY(doser->isActive());
    }

    // ---- status and alarms

    void errorAndReset()
    {
        // The log rows at the end show the code in hex: code 10 is logged as 0xa and 255 as 0xff.
        emit doser()->errorReported(10,
                                    QStringLiteral("Тайм-аут концевика открытия шиберной задвижки"),
                                    BusAddress(1, 0, 0, 0));
        QVERIFY(info().hasError);
        QCOMPARE(info().lastErrorCode, 10);
        // the state area names the cause
        QCOMPARE(text("stateLabel"),
                 QStringLiteral("Тайм-аут концевика открытия шиберной задвижки"));
        const QString lineText = QStringLiteral(" (%1) дозатор 1: Тайм-аут концевика открытия "
                                                "шиберной задвижки");
        // The line starts with the time of day in brackets, so a pattern with two digits per field
        // matches it whatever the clock says.
        const QString browser = ui()->errorTextBrowser->toPlainText();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^ \\(\\d\\d:\\d\\d:\\d\\d\\) дозатор 1: Тайм-аут "
                                              "концевика открытия шиберной задвижки$"))
                .match(browser)
                .hasMatch(),
            qPrintable(browser));
        // The doser tab's browser holds the same text as the main alarm list while only one alarm
        // has come.
        QCOMPARE(ui()->b358TextBrowser->toPlainText(), browser);
        Q_UNUSED(lineText)
        // a second error adds a second line; the doser tab shows the latest
        emit doser()->errorReported(255, QStringLiteral("Ошибка номер 255"),
                                    BusAddress(1, 0, 0, 0));
        // Each alarm is a block of its own in the alarm list, so two alarms make two blocks.
        QCOMPARE(ui()->errorTextBrowser->document()->blockCount(), 2);
        QVERIFY(ui()->b358TextBrowser->toPlainText().endsWith(QStringLiteral("Ошибка номер 255")));
        QCOMPARE(text("stateLabel"), QStringLiteral("Ошибка номер 255"));
        // a phase reported while the error is active does not hide the cause
        emit doser()->stateReported(4, QStringLiteral("набор дозы"), BusAddress(1, 0, 0, 0));
        QCOMPARE(text("stateLabel"), QStringLiteral("Ошибка номер 255"));
        emit doser()->errorReset(QString(), BusAddress(1, 0, 0, 0));
        // The reset empties the doser tab's browser, but the main alarm list keeps both lines.
        QVERIFY(!info().hasError);
        QVERIFY(ui()->b358TextBrowser->toPlainText().isEmpty());
        QCOMPARE(ui()->errorTextBrowser->document()->blockCount(), 2);
        // reset: the last phase again
        QCOMPARE(text("stateLabel"), QStringLiteral("набор дозы"));
        // The second reset leaves the log at three rows; the reset row carries the code of the
        // last error, 0xff.
        emit doser()->errorReset(QString(), BusAddress(1, 0, 0, 0)); // no active error: nothing
        QCOMPARE(
            logTexts(),
            (QStringList{"дозатор 1: Тайм-аут концевика открытия шиберной задвижки (код = 0xa)",
                         "дозатор 1: Ошибка номер 255 (код = 0xff)",
                         "дозатор 1: сброс кода ошибки (код = 0xff)"}));
    }

    // The active alarm's text is red in the state area while the values are
    // current (a phase reported meanwhile does not replace it), grey and
    // struck through as every value while they are not, and the phase in the
    // usual colour again once the error is reset.
    void alarmTextIsRed()
    {
        // The alarm colour comes from the constant of the state display, so this test follows any
        // change to it.
        const QColor alarmRed = QColor::fromRgb(DoserStateShown::kAlarmRgb);
        // The driver plays the named freshness steps on the station and the doser. After "answer"
        // the values are current, so the colour read then is the usual one: neither the alarm red
        // nor the stale grey.
        FreshnessSteps::Driver driver(&station(), doser());
        driver.step(QStringLiteral("answer"));
        const QColor normal = stateColour();
        QVERIFY(normal != alarmRed);
        QVERIFY(normal != StaleMark::textColor);
        emit doser()->errorReported(3, QStringLiteral("Нет питания в силовых цепях"),
                                    BusAddress(1, 0, 0, 0));
        QCOMPARE(text("stateLabel"), QStringLiteral("Нет питания в силовых цепях"));
        QCOMPARE(stateColour(), alarmRed);
        QVERIFY(ui()->errorTextBrowser->toPlainText().endsWith(
            QStringLiteral("дозатор 1: Нет питания в силовых цепях")));
        // A phase reported during the alarm leaves both the text and the red in place.
        emit doser()->stateReported(4, QStringLiteral("набор дозы"), BusAddress(1, 0, 0, 0));
        QCOMPARE(stateColour(), alarmRed);
        // After "lose" the alarm text stays, but it is drawn in the stale grey like every other
        // value.
        driver.step(QStringLiteral("lose"));
        QCOMPARE(text("stateLabel"), QStringLiteral("Нет питания в силовых цепях"));
        QCOMPARE(stateColour(), StaleMark::textColor);
        // the controller answers again without an error: reset while marked,
        // then current in the usual colour, with the phase read by the update
        driver.step(QStringLiteral("answer"));
        QVERIFY(!info().hasError);
        QCOMPARE(text("stateLabel"), QStringLiteral("готов к работе"));
        QCOMPARE(stateColour(), normal);
        emit doser()->errorReported(3, QStringLiteral("Нет питания в силовых цепях"),
                                    BusAddress(1, 0, 0, 0));
        QCOMPARE(stateColour(), alarmRed);
        // the controller's longest alarm text fits the state area (smaller)
        auto* state = widget<QLabel>("stateLabel");
        const int points = state->font().pointSize();
        const QString longest = QStringLiteral(
            "Контроллер PIXOL штучного дозатора не отвечает (нет готовности)");
        emit doser()->errorReported(23, longest, BusAddress(1, 0, 0, 0));
        QCOMPARE(text("stateLabel"), longest);
        QVERIFY(state->font().pointSize() < points);
        QVERIFY(QFontMetrics(state->font()).horizontalAdvance(longest) <=
                state->contentsRect().width());
        emit doser()->errorReset(QString(), BusAddress(1, 0, 0, 0));
        QCOMPARE(stateColour(), normal);
        QCOMPARE(state->font().pointSize(), points);
        // the list keeps the alarm's line
        QVERIFY(ui()->errorTextBrowser->toPlainText().contains(
            QStringLiteral("дозатор 1: Нет питания в силовых цепях")));
    }

    // The alarm browser keeps the newest lines only; the event log keeps
    // every alarm.
    void alarmBrowserKeepsNewestLines()
    {
        // Three alarms more than the list holds: alarms 0, 1 and 2 are dropped, so the first block
        // left is alarm 3 and the last one is alarm total - 1. The code is taken modulo 200, so it
        // stays below 200 whatever the limit is.
        const int total = MainWindow::alarmBrowserMaxLines + 3;
        for (int i = 0; i < total; ++i)
            emit doser()->errorReported(i % 200, QStringLiteral("alarm %1").arg(i),
                                        BusAddress(1, 0, 0, 0));
        QTextDocument* doc = ui()->errorTextBrowser->document();
        QCOMPARE(doc->blockCount(), MainWindow::alarmBrowserMaxLines);
        QVERIFY(doc->firstBlock().text().endsWith(QStringLiteral("дозатор 1: alarm 3")));
        QVERIFY(
            doc->lastBlock().text().endsWith(QStringLiteral("дозатор 1: alarm %1").arg(total - 1)));
        // The event log is not trimmed, so it has one row for every alarm.
        QCOMPARE(logTexts().size(), total);
    }

    void markupInTextIsShownAsText()
    {
        // Tags and an ampersand come back unchanged in the plain text of both browsers, so the
        // alarm text is shown as it arrived rather than read as rich text.
        emit doser()->errorReported(3, QStringLiteral("<b>x</b> & y"), BusAddress(1, 0, 0, 0));
        QVERIFY(ui()->errorTextBrowser->toPlainText().endsWith(QStringLiteral("<b>x</b> & y")));
        QVERIFY(ui()->b358TextBrowser->toPlainText().endsWith(QStringLiteral("<b>x</b> & y")));
    }

    // Codes 0 to 21, of which only 0, 4, 8, 11, 12, 13 and 15 change the state area; every other
    // code must leave it as it was.
    void workPhases_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("shown");
        for (int c = 0; c <= 21; ++c)
            QTest::addRow("phase %d", c) << c << QList<int>{0, 4, 8, 11, 12, 13, 15}.contains(c);
    }
    void workPhases()
    {
        QFETCH(int, code);
        QFETCH(bool, shown);
        // Putting a known text into the label first makes "left as it was" visible: a phase that
        // is not shown leaves "before" there.
        line()
            .findChild<QLabel*>(QStringLiteral("stateLabel"))
            ->setText(QStringLiteral("before"));
        emit doser()->stateReported(code, QStringLiteral("фаза %1").arg(code),
                                    BusAddress(1, 0, 0, 0));
        QCOMPARE(text("stateLabel"),
                 shown ? QStringLiteral("фаза %1").arg(code) : QStringLiteral("before"));
        // Phases are never logged, whether shown or not.
        QCOMPARE(logTexts(), QStringList{});
    }

    void workStartedAndStopped()
    {
        // Each change of the work flag sets the record and adds one log row, in the order of the
        // changes.
        emit doser()->workingChanged(true, BusAddress(1, 0, 0, 0));
        QVERIFY(info().isWorking);
        emit doser()->workingChanged(false, BusAddress(1, 0, 0, 0));
        QVERIFY(!info().isWorking);
        QCOMPARE(logTexts(), (QStringList{"дозатор 1: работа", "дозатор 1: останов"}));
    }

    // Each address differs from the doser's in one field, the first or the last. None of them
    // changes the record, the alarm list, the state area or the log.
    void otherAddressesChangeNothing()
    {
        emit doser()->errorReported(3, QStringLiteral("x"), BusAddress(2, 0, 0, 0));
        emit doser()->errorReported(3, QStringLiteral("x"), BusAddress(1, 0, 0, 1));
        emit doser()->workingChanged(true, BusAddress(2, 0, 0, 0));
        emit doser()->stateReported(4, QStringLiteral("набор дозы"), BusAddress(10, 0, 0, 0));
        QVERIFY(!info().hasError);
        QVERIFY(!info().isWorking);
        QVERIFY(ui()->errorTextBrowser->toPlainText().isEmpty());
        QCOMPARE(text("stateLabel"), QString());
        QCOMPARE(logTexts(), QStringList{});
    }

    // "↻" asks first; "No" keeps the messages and the announcements as they are.
    void clearingAsksFirst()
    {
        // Clearing every error mark stands for announcements already made, so the check after a
        // "No" can see that the mark of code 3 stayed cleared.
        auto* panel = m_line->doserDevices().at(0);
        emit doser()->errorReported(3, QStringLiteral("Нет питания в силовых цепях"),
                                    BusAddress(1, 0, 0, 0));
        panel->setAllErrorMarks(false);
        const QStringList logBefore = logTexts();
        // The answerer picks "No" for the question and keeps the text of every box it answered, so
        // the test can check that exactly one question was asked.
        ModalAnswerer answerer(QMessageBox::NoRole);
        ui()->clearErrorsButton->click();
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Очистить список сообщений?")});
        QVERIFY(ui()->errorTextBrowser->toPlainText().contains(QStringLiteral("Нет питания")));
        QVERIFY(!ui()->b358TextBrowser->toPlainText().isEmpty());
        QVERIFY(!panel->errorMark(3));
        QCOMPARE(logTexts(), logBefore);
    }

    void clearingReArmsTheAnnouncements()
    {
        // The marks are cleared and an unknown error is recorded, so that the "Yes" answer can be
        // seen to re-arm every mark (codes 3 and 21, state 4) and to set the unknown error back to
        // 0.
        auto* panel = m_line->doserDevices().at(0);
        emit doser()->errorReported(3, QStringLiteral("Нет питания в силовых цепях"),
                                    BusAddress(1, 0, 0, 0));
        panel->setAllErrorMarks(false);
        panel->setAllStateMarks(false);
        panel->setLastUnknownError(77);
        ModalAnswerer answerer(QMessageBox::YesRole);
        ui()->clearErrorsButton->click();
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Очистить список сообщений?")});
        QVERIFY(ui()->errorTextBrowser->toPlainText().isEmpty());
        QVERIFY(ui()->b358TextBrowser->toPlainText().isEmpty());
        QVERIFY(panel->errorMark(3));
        QVERIFY(panel->errorMark(21));
        QVERIFY(panel->stateMark(4));
        QCOMPARE(panel->lastUnknownError(), 0);
        // Clearing after "Yes" writes one row to the event log, and it is the last one.
        QCOMPARE(logTexts().last(), QStringLiteral("обновление информации об ошибках"));
    }

    void restoredConnectionLine()
    {
        // an inactive doser skips the full update; the line is shown all the same
        doser()->setDeviceActive(false);
        QVERIFY(doser()->needsChecking());
        emit doser()->connectionRestored(QStringLiteral("Связь установлена"),
                                         BusAddress(1, 0, 0, 0));
        QVERIFY(ui()->errorTextBrowser->toPlainText().endsWith(
            QStringLiteral("дозатор 1: Связь установлена")));
        QCOMPARE(ui()->b358TextBrowser->toPlainText(), ui()->errorTextBrowser->toPlainText());
        QCOMPARE(logTexts(), QStringList{});
    }

    // ---- commands and the link

    // While the link is lost every command is refused at once with its
    // message, nothing queued and nothing logged, and "пуск" is not offered;
    // at the start and once the full update after the return has ended they
    // go out as usual. Steps: see common/freshnesssteps.h.
    void commandsFollowTheLink_data()
    {
        // Each row lists the freshness steps to play, separated by spaces, and whether commands
        // must be refused afterwards. A reading older than the limit ("age:2001") with the link
        // still up does not refuse commands.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("refused");
        QTest::newRow("not confirmed since start") << "" << false;
        QTest::newRow("confirmed by the full update") << "answer" << false;
        QTest::newRow("connection lost") << "answer lose" << true;
        QTest::newRow("restored, full update not yet done")
            << "answer lose silent startupdate read" << true;
        QTest::newRow("restored and full update done") << "answer lose answer" << false;
        QTest::newRow("no fresh reading, link up") << "answer age:2001" << false;
    }
    void commandsFollowTheLink()
    {
        QFETCH(QString, steps);
        QFETCH(bool, refused);
        FreshnessSteps::Driver driver(&station(), doser());
        // Steps run in order. The loop stops at the first step that fails, so the command checks
        // do not run on a state the steps never reached.
        for (const QString& s : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            driver.step(s);
            if (QTest::currentTestFailed())
                return;
        }
        // The technologist level is logged in so that the dose-weight write is not held back by
        // the access level. With one decimal in the record, every queued entry carries 1 as its
        // digits.
        loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
        info().decimalDigits = 1;
        info().doseWeight = 2.0;
        // Emptying the queue and counting the log rows first means the checks below see only what
        // these five calls add.
        queue().clear();
        const int logged = int(logTexts().size());
        const QString notSent = QStringLiteral("нет связи: команда не отправлена");
        QCOMPARE(widget<QWidget>("startWork_1")->isEnabled(), !refused);
        QCOMPARE(station().commandRefusal(0), refused ? notSent : QString());
        QCOMPARE(station().startWork(0), refused ? notSent : QString());
        QCOMPARE(station().stopWork(0), refused ? notSent : QString());
        QCOMPARE(station().setDoseWeight(0, QStringLiteral("2.5")), refused ? notSent : QString());
        QCOMPARE(station().setThroughWeigherAlgorithm(0), refused ? notSent : QString());
        // Start queues code 45, stop queues 17 then 43, the dose weight queues 32 with 2.5, and
        // the method queues 54 with 3.
        QCOMPARE(queued(), refused ? QStringList{}
                                   : QStringList({"45/0/0/1", "17/0/0/1", "43/0/0/1", "32/0/2.5/1",
                                                  "54/0/3/1"}));
        // Of the five calls, only the dose weight and the method write a log row; start and stop
        // write none.
        QCOMPARE(int(logTexts().size()) - logged, refused ? 0 : 2);
    }

    // Writes the operator asked for before the link went and not sent yet
    // are dropped with the loss: the return sends nothing by itself.
    void writesQueuedBeforeTheLossAreDropped()
    {
        FreshnessSteps::Driver driver(&station(), doser());
        driver.step(QStringLiteral("answer"));
        queue().clear();
        QCOMPARE(station().stopWork(0), QString());
        // A stop queues two writes, 17 and 43, so the count shows the stop reached the queue
        // before the loss.
        QCOMPARE(queued().size(), 2);
        driver.step(QStringLiteral("lose"));
        QCOMPARE(queued(), QStringList{});
        driver.step(QStringLiteral("answer"));
        // After the answer that restores the link, the queue is still empty: the dropped writes
        // are not sent again.
        QCOMPARE(queued(), QStringList{});
    }


    // Every value read from the doser is struck through and greyed while it
    // is not current, the lamps are neither lit nor dark (hidden), the doser
    // group says how old the data is and the alarm group since when the
    // connection is lost. Steps: see common/freshnesssteps.h.
    void notCurrentValuesAreMarked_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("lostShown");
        QTest::newRow("not confirmed since start") << "" << true << false;
        QTest::newRow("confirmed by the full update") << "answer" << false << false;
        QTest::newRow("connection lost") << "answer lose" << true << true;
        QTest::newRow("restored, full update not yet done")
            << "answer lose silent startupdate read" << true << true;
        QTest::newRow("restored and full update done") << "answer lose answer" << false << false;
        QTest::newRow("no fresh reading beyond the limit") << "answer age:2001" << true << false;
        QTest::newRow("fresh reading again") << "answer age:2001 read" << false << false;
    }
    void notCurrentValuesAreMarked()
    {
        QFETCH(QString, steps);
        QFETCH(bool, marked);
        QFETCH(bool, lostShown);
        FreshnessSteps::Driver driver(&station(), doser());
        // The work and error flags are set so that, when current, both lamps would be lit. The
        // first showDoserInfo draws them before any freshness step.
        info().isWorking = true;
        info().hasError = true;
        line().showDoserInfo(0);
        for (const QString& s : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            driver.step(s);
            if (QTest::currentTestFailed())
                return;
        }
        // A pass after the change leaves the marks as they are.
        line().showDoserInfo(0);

        // Every widget that shows a value read from the doser must be struck through and greyed
        // exactly when the row expects marking, and plain otherwise.
        for (const char* name :
             {"weightInHopper", "doseWeightLineEdit", "doseFaultLineEdit", "uploadedWeightInBatch",
              "uploadedWeightTotal", "measuredProductivity", "productivityLineEdit",
              "uploadPeriodLineEdit", "uploadDoseTimeLineEdit", "stateLabel",
              "workAlgorithmLabel", "doserMode", "productivityControlMode", "workCaption",
              "errorCaption"}) {
            auto* w = widget<QWidget>(name);
            QVERIFY2(w, name);
            QVERIFY2(w->font().strikeOut() == marked, name);
            QVERIFY2((w->palette().color(QPalette::Active, QPalette::Text) ==
                      StaleMark::textColor) == marked,
                     name);
        }
        // While the values are marked, the lamps are hidden rather than drawn lit or dark.
        QCOMPARE(widget<QLabel>("work_1")->isHidden(), marked);
        QCOMPARE(widget<QLabel>("error_1")->isHidden(), marked);
        // Not read from the doser: the operator's buttons keep their look.
        QVERIFY(!widget<QWidget>("startWork_1")->font().strikeOut());

        const DoserFreshness& f = station().freshness(0);
        auto* age = widget<QLabel>("lastReadingLabel");
        // The age label is shown only while marked. It gives the time of the last good reading, or
        // says that no data came when there was none.
        QCOMPARE(age->isHidden(), !marked);
        if (marked)
            QCOMPARE(age->text(), f.lastGoodReading().isValid()
                                      ? "данные на " + f.lastGoodReading().toString("hh:mm:ss")
                                      : QStringLiteral("данные не получены"));
        auto* lost = widget<QLabel>("connectionLostLabel");
        // The connection-lost label is shown only for rows that lost the link and have not
        // finished the update after the return; it gives the time of the loss.
        QCOMPARE(lost->isHidden(), !lostShown);
        if (lostShown)
            QCOMPARE(lost->text(), "нет связи с " + f.lostSince().toString("hh:mm:ss"));
        // The existing alarm texts stay as they are.
        if (lostShown)
            QVERIFY(ui()->errorTextBrowser->toPlainText().endsWith(
                QStringLiteral("дозатор 1: Нет связи")));
    }

    // ---- overview

    void formats()
    {
        // Unit 1 is kilograms, as the unit labels below show. With two decimals the hopper weight
        // 12.346 reads "12.35", and the tolerance 0.125 reads "0.13".
        info().weightUnit = 1;
        info().decimalDigits = 2;
        info().weight = 12.346;
        info().totalWeightCounter = 654321;
        info().doseWeight = 2.5;
        info().tolerancePlus = 0.125;
        info().measuredProductivity = 3.14159;
        info().uploadTime = 1.5;
        info().algorithm = 3;
        info().throughWeightMode = 2;
        line().showDoserInfo(0);
        QCOMPARE(text("weightInHopper"), QStringLiteral("12.35"));
        // The total counter is a whole number scaled by the decimals: 654321 with 2 decimals is
        // "6543.21", and with 3 decimals it is "654.321".
        QCOMPARE(text("uploadedWeightTotal"), QStringLiteral("6543.21"));
        QCOMPARE(text("doseWeightLineEdit"), QStringLiteral("2.50"));
        QCOMPARE(text("doseFaultLineEdit"), QStringLiteral("0.13"));
        QCOMPARE(text("measuredProductivity"), QStringLiteral("3.14"));
        QCOMPARE(text("uploadDoseTimeLineEdit"), QStringLiteral("1.50"));
        // Without a reporting period the batch weight is "---". Once batchId is set to 4, the
        // batch weight of 1.5 reads "1.500" with 3 decimals.
        QCOMPARE(text("uploadedWeightInBatch"), QStringLiteral("---")); // no period
        // Method 3 with mode 2 gives both the method label and the group title that follows, with
        // the mode in brackets.
        QCOMPARE(text("workAlgorithmLabel"), QStringLiteral("проходные весы"));
        QCOMPARE(ui()->doserGroupBox_1->title(),
                 QStringLiteral("проходные весы (заданная производительность)"));
        for (const char* unit :
             {"weightlabel_6", "weightlabel_9", "weightlabel_7", "weightlabel_12", "weightlabel_8",
              "weightlabel_14", "weightlabel_13"})
            QCOMPARE(text(unit), QStringLiteral("кг"));
        info().decimalDigits = 3;
        info().batchId = 4;
        info().batchWeight = 1.5;
        line().showDoserInfo(0);
        QCOMPARE(text("uploadedWeightTotal"), QStringLiteral("654.321"));
        QCOMPARE(text("uploadedWeightInBatch"), QStringLiteral("1.500"));
        info().weightUnit = 5;
        info().algorithm = 7;
        info().throughWeightMode = 0;
        line().showDoserInfo(0);
        // Unit 5 has no name, so every unit label reads "--". Method 7 has none either, so the
        // title starts with "--" while mode 0 still gives its name in brackets.
        QCOMPARE(text("weightlabel_6"), QStringLiteral("--"));
        QCOMPARE(ui()->doserGroupBox_1->title(), QStringLiteral("-- (режим измерения)"));
        // another doser touches nothing of doser 1
        info().weight = 99;
        // The hopper weight keeps the "12.346" drawn with 3 decimals, although the record now
        // holds 99: a call for a doser index without a doser draws nothing.
        line().showDoserInfo(1);
        QCOMPARE(text("weightInHopper"), QStringLiteral("12.346"));
    }

    void comboIndexes()
    {
        info().throughWeightMode = 2;
        info().productivityControl = 1;
        line().showDoserInfo(0);
        QCOMPARE(ui()->doserMode->currentIndex(), 2);
        QCOMPARE(ui()->productivityControlMode->currentIndex(), 1);
        // Values outside the lists of both combos leave them with no current item (-1) rather than
        // a clamped one.
        info().throughWeightMode = 9;
        info().productivityControl = -1;
        line().showDoserInfo(0);
        QCOMPARE(ui()->doserMode->currentIndex(), -1);
        QCOMPARE(ui()->productivityControlMode->currentIndex(), -1);
    }

    // Period and productivity by mode, level and work state.
    void periodAndProductivity_data()
    {
        // Level 2 is the technologist and level 3 the operator, as the row names say. Visible
        // covers the frame and both edits; the two enabled columns apply to each edit on its own.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("periodEnabled");
        QTest::addColumn<bool>("productivityEnabled");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("productivity");
        // doseWeight 2.5, uploadPeriod 30, productivity 0, 1 digit
        QTest::newRow("mode 0") << 0 << 3 << false << false << true << true << "30.00"
                                << "0.0";
        // With mode 1 the period is set and the productivity derived from it: a dose of 2.5 kg
        // every 30 s is 5 kg a minute, shown as "5.0" with one decimal. The period is always shown
        // with two decimals.
        QTest::newRow("mode 1, technologist, working")
            << 1 << 2 << true << true << true << false << "30.00"
            << "5.0";
        QTest::newRow("mode 1, operator, working")
            << 1 << 3 << true << true << false << false << "30.00"
            << "5.0";
        QTest::newRow("mode 1, operator, stopped")
            << 1 << 3 << false << true << true << false << "30.00"
            << "5.0";
        // With mode 2 the period is derived from the productivity. With a productivity of 0 the
        // period reads "0.00".
        QTest::newRow("mode 2, no productivity")
            << 2 << 3 << false << true << false << true << "0.00"
            << "0.0";
        QTest::newRow("mode 2, operator, working")
            << 2 << 3 << true << true << false << false << "0.00"
            << "0.0";
        // With mode 5 both edits are shown and enabled even while working, and the productivity
        // stays at the record's 0.
        QTest::newRow("mode 5") << 5 << 3 << true << true << true << true << "30.00"
                                << "0.0";
    }
    void periodAndProductivity()
    {
        QFETCH(int, mode);
        QFETCH(int, level);
        QFETCH(bool, working);
        QFETCH(bool, visible);
        QFETCH(bool, periodEnabled);
        QFETCH(bool, productivityEnabled);
        QFETCH(QString, period);
        QFETCH(QString, productivity);
        // isVisible is true only when every ancestor is shown, so the window is shown first.
        line().show();
        loginAs(level);
        info().throughWeightMode = mode;
        info().isWorking = working;
        info().doseWeight = 2.5;
        info().uploadPeriod = 30;
        info().decimalDigits = 1;
        line().showDoserInfo(0);
        QCOMPARE(ui()->productivityOrPeriodFrame->isVisible(), visible);
        QCOMPARE(ui()->uploadPeriodLineEdit->isVisible(), visible);
        QCOMPARE(ui()->productivityLineEdit->isVisible(), visible);
        QCOMPARE(ui()->uploadPeriodLineEdit->isEnabled(), periodEnabled);
        QCOMPARE(ui()->productivityLineEdit->isEnabled(), productivityEnabled);
        QCOMPARE(ui()->uploadPeriodLineEdit->text(), period);
        QCOMPARE(ui()->productivityLineEdit->text(), productivity);
    }

    void derivedPeriodFromProductivity()
    {
        info().throughWeightMode = 2;
        info().doseWeight = 2.5;
        info().productivity = 5;
        info().decimalDigits = 1; // the screen shows the record's decimals
        line().showDoserInfo(0);
        // In mode 2 the period comes from dose and productivity: 2.5 kg at 5 kg a minute is half a
        // minute, so "30.00" seconds.
        QCOMPARE(ui()->uploadPeriodLineEdit->text(), QStringLiteral("30.00"));
        QCOMPARE(ui()->productivityLineEdit->text(), QStringLiteral("5.0"));
    }

    void enablingByLevelAndState_data()
    {
        // Levels 1 to 3 are the adjuster, the technologist and the operator, as the row names say.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("lineTab");
        QTest::addColumn<bool>("newBatch");
        QTest::addColumn<bool>("doseWeight");
        // The operator gets neither the line tab nor the dose weight while the doser works. A new
        // period is offered only to the operator with the doser stopped; the adjuster and the
        // technologist are checked only while it works, when no level gets it.
        QTest::newRow("operator, working") << 3 << true << false << false << false;
        QTest::newRow("operator, stopped") << 3 << false << true << true << true;
        QTest::newRow("technologist, working") << 2 << true << true << false << true;
        QTest::newRow("adjuster, working") << 1 << true << true << false << true;
    }
    void enablingByLevelAndState()
    {
        QFETCH(int, level);
        QFETCH(bool, working);
        QFETCH(bool, lineTab);
        QFETCH(bool, newBatch);
        QFETCH(bool, doseWeight);
        loginAs(level);
        info().isWorking = working;
        line().showDoserInfo(0);
        QCOMPARE(ui()->showLineTab->isEnabled(), lineTab);
        QCOMPARE(ui()->startBatch_1->isEnabled(), newBatch);
        QCOMPARE(ui()->doseWeightLineEdit->isEnabled(), doseWeight);
        // The work lamp is drawn lit by being enabled, so its enabled state follows the work flag.
        QCOMPARE(ui()->work_1->isEnabled(), working);
    }

    void indicators()
    {
        // An error lights the error lamp and leaves the work lamp dark. The second call turns both
        // around.
        info().hasError = true;
        line().showDoserInfo(0);
        QVERIFY(ui()->error_1->isEnabled());
        QVERIFY(!ui()->work_1->isEnabled());
        info().hasError = false;
        info().isWorking = true;
        line().showDoserInfo(0);
        QVERIFY(!ui()->error_1->isEnabled());
        QVERIFY(ui()->work_1->isEnabled());
    }

    // ---- access level

    // Until a login applies a level, the panel and the test window stay closed.
    void closedUntilLogin()
    {
        // Right after construction, before any level has been applied, the doser-tab button and
        // the service button are disabled.
        QVERIFY(!ui()->showDoserTab->isEnabled());
        QVERIFY(!ui()->serviceButton->isEnabled());
    }

    void loginEffects_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("testWindowButton");
        QTest::addColumn<bool>("doserTabButton");
        QTest::addColumn<int>("tabAfter");
        QTest::addColumn<QString>("log");
        QTest::newRow("adjuster") << 1 << true << true << 1 << "наладчик вошел в систему";
        QTest::newRow("technologist") << 2 << false << true << 1 << "технолог вошел в систему";
        QTest::newRow("operator") << 3 << false << false << 0 << "оператор вошел в систему";
    }
    void loginEffects()
    {
        QFETCH(int, level);
        QFETCH(bool, testWindowButton);
        QFETCH(bool, doserTabButton);
        QFETCH(int, tabAfter);
        QFETCH(QString, log);
        // Tab 1 is selected first, so the operator row can show that the login moves the view back
        // to tab 0, while the other levels keep tab 1.
        ui()->lineTabWidget->setCurrentIndex(1);
        // What the access button's announcement of a new level runs.
        loginAs(level);
        // userLoggedIn is called directly, as the access button's announcement would call it.
        // loginAs alone changes only the session.
        line().userLoggedIn(AccessLevelTypes(level));
        QCOMPARE(ui()->serviceButton->isEnabled(), testWindowButton);
        QCOMPARE(ui()->showDoserTab->isEnabled(), doserTabButton);
        QCOMPARE(ui()->lineTabWidget->currentIndex(), tabAfter);
        QCOMPARE(ui()->timeLabel->accessLevel(), level);
        // The log holds only the window's own row for the login; the test's login goes to its own
        // user database, which the log never sees.
        QCOMPARE(logTexts(), QStringList{log});
    }

    // ---- commands

    // Every parameter written from the main page leaves one line: the
    // parameter, its new value, the value the record held before, and the
    // access level that wrote it.
    void parameterCommands_data()
    {
        // "entry" is the queued write as "code/param/value/digits", "log" the start of the row,
        // and "old" the value the record held before, as the row prints it.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("old");
        QTest::newRow("dose weight") << "setDoserDoseWeight"
                                     << "2.5"
                                     << "32/0/2.5/1"
                                     << "дозатор 1: установлена масса дозы 2.5 кг"
                                     << "2.0 кг";
        // A comma is accepted: the queued value has a dot, while the log keeps the text as typed.
        QTest::newRow("dose weight, comma") << "setDoserDoseWeight"
                                            << "2,5"
                                            << "32/0/2.5/1" // read when queued
                                            << "дозатор 1: установлена масса дозы 2,5 кг"
                                            << "2.0 кг";
        QTest::newRow("dose fault") << "setDoserDoseFault"
                                    << "0.1"
                                    << "33/0/0.1/1"
                                    << "дозатор 1: установлена точность 0.1 кг"
                                    << "0.2 кг";
        QTest::newRow("productivity") << "setDoserProductivity"
                                      << "5"
                                      << "44/0/5/1"
                                      << "дозатор 1: установлена производительность 5 кг/мин"
                                      << "4.0 кг/мин";
        // The upload period and the upload time go out with two decimals, although the record has
        // one, and the old value is printed with two decimals as well.
        QTest::newRow("upload period") << "setDoserUploadPeriod"
                                       << "30"
                                       << "88/0/30/2"
                                       << "дозатор 1: установлен период разгрузки 30 сек"
                                       << "20.00";
        QTest::newRow("upload time") << "setDoserUploadTime"
                                     << "1.5"
                                     << "80/0/1.5/2"
                                     << "дозатор 1: установлено время разгрузки дозы 1.5 сек"
                                     << "1.00";
        // The tempo's old value is a whole number, printed without decimals.
        QTest::newRow("tempo") << "setDoserDownloadTemp"
                               << "8"
                               << "63/0/8/1"
                               << "дозатор 1: установлен темп набора дозы 8"
                               << "6";
        // For the mode and for the productivity control, the log names the old and new settings
        // rather than their numbers.
        QTest::newRow("mode") << "setDoserMode"
                              << "2"
                              << "60/0/2/1"
                              << "дозатор 1: установлен режим работы проходных весов - заданная "
                                 "производительность"
                              << "постоянный период";
        QTest::newRow("control") << "setDoserProductivityControl"
                                 << "0"
                                 << "61/0/0/1"
                                 << "дозатор 1: установлен контроль производительности - без "
                                    "ошибки подачи"
                                 << "запаздывание на 2 цикла - останов";
    }
    void parameterCommands()
    {
        QFETCH(QString, slot);
        QFETCH(QString, data);
        QFETCH(QString, entry);
        QFETCH(QString, log);
        QFETCH(QString, old);
        loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
        info().weightUnit = 1;
        info().decimalDigits = 1;
        info().doseWeight = 2.0;
        info().tolerancePlus = 0.2;
        info().productivity = 4;
        info().uploadPeriod = 20;
        info().uploadTime = 1;
        info().fillingTempo = 6;
        info().throughWeightMode = 1;
        info().productivityControl = 2;
        // The same entry is made twice: the queue keeps one write for it, while the log gets a row
        // for each entry.
        for (int i = 0; i < 2; ++i)
            enter(slot, data);
        const QString line = log + QStringLiteral(" (было: %1; уровень: технолог)").arg(old);
        QCOMPARE(queued(), QStringList{entry});          // queued once
        QCOMPARE(logTexts(), (QStringList{line, line})); // logged twice
        // The write is addressed to the doser object itself.
        QCOMPARE(queue().first().device, doser());
    }

    void commandsForNoDoser_data()
    {
        QTest::addColumn<int>("doserIndex");
        // Only index 0 has a doser, so 1, -1 and 1000 all fall outside.
        QTest::newRow("doser 2") << 1;
        QTest::newRow("negative") << -1;
        QTest::newRow("far beyond") << 1000;
    }
    void commandsForNoDoser()
    {
        QFETCH(int, doserIndex);
        // The answerer would answer "Yes" to any box, so an empty list of texts proves that no
        // call asked anything.
        ModalAnswerer answerer(QMessageBox::YesRole);
        enter("setDoserDoseWeight", QStringLiteral("1"), doserIndex);
        station().startWork(doserIndex);
        station().setThroughWeigherAlgorithm(doserIndex);
        line().startDoserNewBatch(doserIndex);
        line().stopDoserWork(doserIndex);
        QCOMPARE(queued(), QStringList{});
        QCOMPARE(logTexts(), QStringList{});
        QCOMPARE(answerer.texts(), QStringList{});
    }

    // A value beyond what the controller's command carries would wrap in the
    // 24-bit data: refused with a message, nothing queued, nothing logged.
    // (No capacity and no dose read: those set no upper limits here.)
    void outOfRangeEntrySendsAndLogsNothing_data()
    {
        // The data type is the one set on the command, and the message gives the range the 24-bit
        // signed data can carry with that many decimals. For example, with 3 decimals 20000 would
        // be 20000000 on the wire, beyond 8388607, so the range is -8388.608 to 8388.607.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("dose weight, 3 decimals")
            << "setDoserDoseWeight" << 32 << 3 << "20000"
            << "значение 20000 вне допустимого диапазона: от -8388.608 до 8388.607";
        QTest::newRow("dose fault, 0 decimals")
            << "setDoserDoseFault" << 33 << 0 << "8388608"
            << "значение 8388608 вне допустимого диапазона: от -8388608 до 8388607";
        QTest::newRow("productivity, 3 decimals")
            << "setDoserProductivity" << 44 << 3 << "8388.608"
            << "значение 8388.608 вне допустимого диапазона: от -8388.608 до 8388.607";
        // the physical range is judged first
        QTest::newRow("tempo, negative")
            << "setDoserDownloadTemp" << 63 << 4 << "-1"
            << "значение -1 вне допустимого диапазона: от 1 до 16, целое число";
    }
    void outOfRangeEntrySendsAndLogsNothing()
    {
        QFETCH(QString, slot);
        QFETCH(int, code);
        QFETCH(int, dataType);
        QFETCH(QString, data);
        QFETCH(QString, message);
        info().weightUnit = 1;
        // The record's decimals follow the data type for types 0 and 3; for type 4, the tempo's
        // row, they are 0.
        info().decimalDigits = dataType == 4 ? 0 : dataType;
        Command* command = doser()->command(quint8(code), 0);
        QVERIFY(command);
        // The command's data type is changed for this test so that the limit follows it. The doser
        // is built anew for each test, so the change ends with the test.
        command->setDataType(dataType);
        {
            // The answerer lives only in this block, so its texts hold just the refusal, and the
            // entry after the block runs without one.
            ModalAnswerer answerer(QMessageBox::YesRole);
            enter(slot, data);
            QCOMPARE(answerer.texts(), QStringList{message});
        }
        QCOMPARE(queued(), QStringList{});
        QCOMPARE(logTexts(), QStringList{});
        // a value that fits goes on as before
        enter(slot, QStringLiteral("1"));
        QCOMPARE(queued().size(), 1);
        QCOMPARE(logTexts().size(), 1);
    }

    // Each entry against its physical range with the doser's values as read
    // (capacity 50 kg, dose 10 kg, 1 decimal): refused with a message, asked
    // about (sent only on "да") or sent at once.
    void physicalRangeOfTheEntries_data()
    {
        // "answer" is the button role the answerer picks, "message" the text of the one box
        // expected (an empty text means no box), and "sent" the queued writes.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message"); // "" none
        QTest::addColumn<QStringList>("sent");
        const int yes = QMessageBox::YesRole;
        const int no = QMessageBox::NoRole;
        const QString doseRange = "больше 0.0 и не больше 50.0 кг";
        QTest::newRow("dose 500") << "setDoserDoseWeight" << "500" << yes
                                  << "значение 500 вне допустимого диапазона: " + doseRange
                                  << QStringList{};
        QTest::newRow("dose 0.0") << "setDoserDoseWeight" << "0.0" << yes
                                  << "значение 0.0 вне допустимого диапазона: " + doseRange
                                  << QStringList{};
        // 10 kg to 50 kg is more than half the old value, so the entry is put as a question first;
        // "No" sends nothing. 10 to 12 changes by a fifth and goes out without asking.
        QTest::newRow("dose 50") << "setDoserDoseWeight" << "50" << no
                                 << "значение меняется больше чем наполовину: с 10.0 кг на 50 "
                                    "кг. Записать?"
                                 << QStringList{};
        QTest::newRow("dose 50, confirmed")
            << "setDoserDoseWeight" << "50" << yes
            << "значение меняется больше чем наполовину: с 10.0 кг на 50 кг. Записать?"
            << QStringList{"32/0/50/1"};
        QTest::newRow("dose 12") << "setDoserDoseWeight" << "12" << yes << ""
                                 << QStringList{"32/0/12/1"};
        // The tolerance may not exceed the dose, 10 kg, so 10.5 is refused.
        QTest::newRow("tolerance over the dose")
            << "setDoserDoseFault" << "10.5" << yes
            << "значение 10.5 вне допустимого диапазона: от 0.0 до 10.0 кг" << QStringList{};
        // 0.15 passes the range and is rounded to the record's one decimal when queued, giving
        // 0.1.
        QTest::newRow("tolerance 0.15") << "setDoserDoseFault" << "0.15" << yes << ""
                                        << QStringList{"33/0/0.1/1"}; // rounded when queued
        QTest::newRow("productivity 0")
            << "setDoserProductivity" << "0" << yes
            << "значение 0 вне допустимого диапазона: больше 0.0 кг/мин" << QStringList{};
        // The period must be above 0 s and at most 3600 s, so 0 is refused.
        QTest::newRow("upload period 0")
            << "setDoserUploadPeriod" << "0" << yes
            << "значение 0 вне допустимого диапазона: больше 0 и не больше 3600 с"
            << QStringList{};
        QTest::newRow("tempo 17") << "setDoserDownloadTemp" << "17" << yes
                                  << "значение 17 вне допустимого диапазона: от 1 до 16, целое "
                                     "число"
                                  << QStringList{};
    }
    void physicalRangeOfTheEntries()
    {
        QFETCH(QString, slot);
        QFETCH(QString, data);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QStringList, sent);
        loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
        info().weightUnit = 1;
        info().weightUnitRead = true;
        info().decimalDigits = 1;
        info().capacity = 50;
        info().doseWeight = 10;
        info().tolerancePlus = 0.2;
        info().productivity = 100;
        info().uploadPeriod = 10;
        info().fillingTempo = 8;
        {
            ModalAnswerer answerer{QMessageBox::ButtonRole(answer)};
            enter(slot, data);
            QCOMPARE(answerer.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        }
        QCOMPARE(queued(), sent);
        // Each write that went out also writes one log row, and a refused or declined entry writes
        // none.
        QCOMPARE(logTexts().size(), sent.size());
    }

    // The keypad of a main-screen field shows its range with the doser's
    // values of the moment.
    void keypadShowsTheRange()
    {
        info().weightUnit = 1;
        info().weightUnitRead = true;
        info().decimalDigits = 1;
        info().doseWeight = 10;
        // rangeText reads the record when it is called. Without a capacity only the lower bound is
        // given; setting a capacity of 50 adds the upper bound at the next call.
        QCOMPARE(ui()->doseWeightLineEdit->rangeText(), QStringLiteral("допустимо: больше 0.0 кг"));
        info().capacity = 50;
        QCOMPARE(ui()->doseWeightLineEdit->rangeText(),
                 QStringLiteral("допустимо: больше 0.0 и не больше 50.0 кг"));
        // The tolerance's range runs up to the dose of 10 kg held at this moment.
        QCOMPARE(ui()->doseFaultLineEdit->rangeText(),
                 QStringLiteral("допустимо: от 0.0 до 10.0 кг"));
    }

    // Refused with a message, not taken in silence: nothing is sent or logged.
    void entryThatIsNoNumberSendsNothing()
    {
        ModalAnswerer answerer(QMessageBox::YesRole);
        enter("setDoserDoseWeight", QStringLiteral("abc"));
        // A single comma counts as the decimal sign, as "2,5" does in parameterCommands, but
        // "1,2,3" is not a number and is refused.
        enter("setDoserUploadPeriod", QStringLiteral("1,2,3"));
        QCOMPARE(answerer.texts(),
                 (QStringList{"значение abc не является числом: не отправлено",
                              "значение 1,2,3 не является числом: не отправлено"}));
        QCOMPARE(queued(), QStringList{});
        QCOMPARE(logTexts(), QStringList{});
    }

    void startStopAlgorithm()
    {
        info().decimalDigits = 2;
        // No login, so these run at the operator level. Start goes out without a question, with
        // the record's two decimals as its digits.
        station().startWork(0);
        QCOMPARE(queued(), QStringList{"45/0/0/2"});
        queue().clear();
        {
            // Stopping asks first. "No" leaves the queue empty; "Yes" queues 17 then 43.
            ModalAnswerer cancel(QMessageBox::NoRole);
            line().stopDoserWork(0);
            QCOMPARE(cancel.texts(), QStringList{"выполнить останов/сброс ошибки?"});
        }
        QCOMPARE(queued(), QStringList{});
        {
            ModalAnswerer yes(QMessageBox::YesRole);
            line().stopDoserWork(0);
        }
        QCOMPARE(queued(), (QStringList{"17/0/0/2", "43/0/0/2"}));
        queue().clear();
        // Called on the station, the method goes out without the question and level check of the
        // main-page button, and it is logged at the operator level with the method it replaces.
        station().setThroughWeigherAlgorithm(0);
        QCOMPARE(queued(), QStringList{"54/0/3/2"});
        QCOMPARE(logTexts(), QStringList{"дозатор 1: установлен режим работы - проходные весы "
                                         "(было: набор веса; уровень: оператор)"});
    }

    // The dosing method on the main page: below the technologist and while
    // the doser works it is refused with a message; otherwise it is sent
    // only after a yes, and logged with the method it replaces.
    void dosingMethod_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("working");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sent");
        // Only the two technologist rows reach the question; the operator row and the working
        // adjuster row are refused with their messages before any question.
        const QString question = QStringLiteral("сменить метод дозирования на \"проходные весы\"?");
        QTest::newRow("technologist, yes") << int(AccessLevel::ACCESS_TECHNOLOGIST) << false
                                           << int(QMessageBox::YesRole) << question << true;
        QTest::newRow("technologist, no") << int(AccessLevel::ACCESS_TECHNOLOGIST) << false
                                          << int(QMessageBox::NoRole) << question << false;
        QTest::newRow("operator")
            << int(AccessLevel::ACCESS_OPERATOR) << false << int(QMessageBox::YesRole)
            << QStringLiteral("метод дозирования может сменить только технолог или наладчик")
            << false;
        QTest::newRow("adjuster, doser works")
            << int(AccessLevel::ACCESS_ADJUSTER) << true << int(QMessageBox::YesRole)
            << QStringLiteral("метод дозирования нельзя сменить, пока дозатор работает: сначала "
                              "остановите его")
            << false;
    }
    void dosingMethod()
    {
        QFETCH(int, level);
        QFETCH(bool, working);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, sent);
        loginAs(level);
        info().isWorking = working;
        // Method 1 is the one the log row names as replaced.
        info().algorithm = 1;
        info().decimalDigits = 2;
        {
            ModalAnswerer answerer{QMessageBox::ButtonRole(answer)};
            ui()->setDoserAlgorithm->click();
            QCOMPARE(answerer.texts(), QStringList{message});
        }
        QCOMPARE(queued(), sent ? QStringList{"54/0/3/2"} : QStringList{});
        QCOMPARE(logTexts(),
                 sent ? QStringList{"дозатор 1: установлен режим работы - проходные весы "
                                    "(было: разгрузка веса; уровень: технолог)"}
                      : QStringList{});
    }

    // The form's widgets reach the slots through their signals.
    void widgetsAreConnectedByRole()
    {
        // The first argument of textEntered is the value written: 3.5 goes out as code 32 with the
        // record's one decimal.
        info().decimalDigits = 1;
        emit ui()->doseWeightLineEdit->textEntered(QStringLiteral("3.5"), QStringLiteral("4"),
                                                   QStringLiteral("1"));
        // The current item is cleared first, so activating item 1 is a change and goes out as mode
        // 1.
        ui()->doserMode->setCurrentIndex(-1);
        emit ui()->doserMode->activated(1);
        // The upload time goes out with two decimals, as in parameterCommands, although the record
        // has one.
        emit ui()->uploadDoseTimeLineEdit->textEntered(QStringLiteral("2"), QStringLiteral("21"),
                                                       QStringLiteral("1"));
        ui()->startWork_1->click();
        loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
        {
            // The button asks first, and its writes join the queue after those of the widgets
            // already used.
            ModalAnswerer yes(QMessageBox::YesRole); // the method asks first
            ui()->setDoserAlgorithm->click();
        }
        // The queue keeps the order in which the widgets fired.
        QCOMPARE(queued(),
                 (QStringList{"32/0/3.5/1", "60/0/1/1", "80/0/2/2", "45/0/0/1", "54/0/3/1"}));
    }

    // ---- history through the window

    void newPeriodWithoutConnection()
    {
        ModalAnswerer answerer(QMessageBox::YesRole);
        // A doser still to be checked has no link, so a new period only shows the no-connection
        // text and writes no Batch row.
        QVERIFY(doser()->needsChecking());
        line().startDoserNewBatch(0);
        QCOMPARE(answerer.texts(), QStringList{WeightHistory::noConnectionText()});
        QCOMPARE(historyRows(QStringLiteral("SELECT COUNT(*) FROM Batch")), QStringList{"0"});
    }

    void newPeriodAndRowsPerPass()
    {
        setConnected(true);
        // The counter stands at 100 with one decimal and unit 1 before the question; the new Batch
        // row records these as its starting values.
        readValues(100, 1, 1);
        {
            ModalAnswerer no(QMessageBox::NoRole);
            line().startDoserNewBatch(0);
            QCOMPARE(no.texts(), QStringList{"начать новый отчётный период?"});
        }
        QCOMPARE(historyRows(QStringLiteral("SELECT COUNT(*) FROM Batch")), QStringList{"0"});
        {
            ModalAnswerer yes(QMessageBox::YesRole);
            line().startDoserNewBatch(0);
        }
        QCOMPARE(
            historyRows(QStringLiteral("SELECT doser_id, doser_name, uploaded_weight_total_begin, "
                                       "weight_scale_begin, decimal_digits_begin FROM Batch")),
            (QStringList{"1000", "дозатор 1", "100", "1", "1"}));
        QCOMPARE(logTexts(), QStringList{"дозатор 1: начат новый отчётный период"});
        // The first pass after the new period gives the record its batch id; nothing has been
        // uploaded since, so the batch weight is "0.0".
        station().processDosers();
        QVERIFY(info().batchId > 0);
        QCOMPARE(text("uploadedWeightInBatch"), QStringLiteral("0.0"));
        // 100 to 115 is 15 counts at one decimal, booked as 1.5. The second pass with no change
        // books no row, and 115 to 120 books 0.5. The batch weight is (120 - 100) × 0.1 = 2.0.
        info().totalWeightCounter = 115;
        station().processDosers();
        station().processDosers();
        info().totalWeightCounter = 120;
        station().processDosers();
        QCOMPARE(text("uploadedWeightInBatch"), QStringLiteral("2.0"));
        QCOMPARE(historyRows(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"1.5", "0.5"}));
        // while the connection is lost the counter is not followed
        setConnected(false);
        info().totalWeightCounter = 150;
        station().processDosers();
        QCOMPARE(historyRows(QStringLiteral("SELECT COUNT(*) FROM Task")), QStringList{"2"});
        setConnected(true);
        // After the link returns, the recount and a fresh reading of all three values book the 30
        // counts from 120 to 150 as one row of 3.0.
        info().needTaskResum = true;
        readValues(150, 1, 1);
        station().processDosers();
        QCOMPARE(historyRows(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"1.5", "0.5", "3.0"}));
    }

    // The counter moves while the question is open: the closed period's rows
    // add up to its weight and the new period begins where it ended.
    void counterMovingDuringTheQuestion()
    {
        setConnected(true);
        // With no decimals, counts are weights: the period begins at 0, and the pass after the
        // counter reaches 10 books 10.
        readValues(0, 0, 1);
        {
            ModalAnswerer yes(QMessageBox::YesRole);
            line().startDoserNewBatch(0);
        }
        station().processDosers();
        info().totalWeightCounter = 10;
        station().processDosers();
        // The zero timer fires inside the question's event loop: the counter reaches 17 and a pass
        // books 7 while the box is open. The 5 ms timer moves it to 20 without a pass.
        QTimer::singleShot(0, this, [this] {
            info().totalWeightCounter = 17; // a dose uploaded while the box is open
            m_line->station()->processDosers();
        });
        QTimer::singleShot(5, this, [this] { info().totalWeightCounter = 20; });
        {
            ModalAnswerer yes(QMessageBox::YesRole);
            line().startDoserNewBatch(0);
        }
        // The closed period ends at 20 with a weight of 20, and its rows add up to 20 (10 + 7 +
        // 3), so the 3 counts after the last pass are booked to it. The new period begins at 20.
        QCOMPARE(
            historyRows(QStringLiteral("SELECT uploaded_weight_total_end, batch_weight FROM Batch "
                                       "WHERE uploaded_weight_total_end IS NOT NULL")),
            (QStringList{"20", "20"}));
        QCOMPARE(historyRows(QStringLiteral("SELECT SUM(uploaded_weight) FROM Task"))
                     .value(0)
                     .toDouble(),
                 20.0);
        QCOMPARE(historyRows(QStringLiteral("SELECT uploaded_weight_total_begin FROM Batch WHERE "
                                            "uploaded_weight_total_end IS NULL")),
                 QStringList{"20"});
    }

    // The station's three databases run in WAL mode (readers never hold up
    // a write) with synchronous=FULL (a written row survives a power cut).
    void databasesRunInWriteAheadLogMode()
    {
        // The user database is opened only here, so that all three can be checked.
        line().initUserDatabase();
        const QList<SqliteDatabase*> dbs{line().historyDb(), line().eventLogDb(),
                                         ui()->accessLevel->database()};
        for (SqliteDatabase* db : dbs) {
            QVERIFY(db && db->isOpen());
            QCOMPARE(db->journalMode(), QStringLiteral("wal"));
            QCOMPARE(db->query(QStringLiteral("PRAGMA synchronous")), 0);
            QCOMPARE(db->value(0, 0), QStringLiteral("2"));
        }
    }

    // ---- event-log failures keep the station running

    // Write errors met while polling show a box that does not wait for
    // anyone and goes away by itself once writing works again; the event
    // rows that met the error are written then, in order, before the later
    // ones.
    void eventLogWriteErrorBox()
    {
        // In SQLite, query_only makes every write fail, so the two work events below fail to reach
        // the event log.
        QCOMPARE(line().eventLogDb()->query(QStringLiteral("PRAGMA query_only = ON")), 0);
        // The answerer would answer any modal box; its empty list at the end shows that the error
        // box never waited for an answer.
        ModalAnswerer answerer(QMessageBox::YesRole);
        emit doser()->workingChanged(true, BusAddress(1, 0, 0, 0));
        emit doser()->workingChanged(false, BusAddress(1, 0, 0, 0));
        QVERIFY(line().writeErrorShown());
        QVERIFY(m_line->writeErrorBox->text().startsWith(
            QStringLiteral("Ошибка записи в базу данных событий (таблица Log): ")));
        QVERIFY(!info().isWorking); // the handler's other effects stand
        QCOMPARE(line().eventLogDb()->query(QStringLiteral("PRAGMA query_only = OFF")), 0);
        // Once writes work again, the next event writes the two held rows first and its own row
        // after them, and the box hides itself; QTRY_VERIFY waits for that.
        emit doser()->workingChanged(true, BusAddress(1, 0, 0, 0));
        QTRY_VERIFY(!line().writeErrorShown());
        QCOMPARE(answerer.texts(), QStringList{});
        QCOMPARE(logTexts(),
                 (QStringList{"дозатор 1: работа", "дозатор 1: останов", "дозатор 1: работа"}));
    }

    // A history write that fails while the passes run: the passes go on
    // (no box waits for a person), the weight is written once the database
    // takes writes again, and the box goes away by itself.
    void failingWriteKeepsPassesGoing()
    {
        setConnected(true);
        readValues(100, 1, 1);
        {
            ModalAnswerer yes(QMessageBox::YesRole);
            line().startDoserNewBatch(0);
        }
        // This pass gives the record its batch id, so later counter moves are booked to the new
        // period.
        station().processDosers();
        ModalAnswerer answerer(QMessageBox::YesRole);
        int passes = 0;
        // The timer runs a pass every 20 ms, as the station's own timer would, since init stopped
        // it.
        QTimer kernel;
        connect(&kernel, &QTimer::timeout, this, [&] {
            ++passes;
            m_line->station()->processDosers();
        });
        kernel.start(20);
        QCOMPARE(line().historyDb()->query(QStringLiteral("PRAGMA query_only = ON")), 0);
        // With the history database read-only, the counter's move from 100 to 120 cannot be
        // booked, and the box comes up.
        reply(0, 6, QStringLiteral("120"));
        QTRY_VERIFY(line().writeErrorShown());
        QVERIFY(m_line->writeErrorBox->text().startsWith(WeightHistory::taskWriteErrorText()));
        const int atFailure = passes;
        reply(0, 6, QStringLiteral("140"));
        // Five more passes after the failure show that polling did not stop while the box was up.
        QTRY_VERIFY(passes >= atFailure + 5);
        QCOMPARE(historyRows(QStringLiteral("SELECT COUNT(*) FROM Task")), QStringList{"0"});
        QCOMPARE(line().historyDb()->query(QStringLiteral("PRAGMA query_only = OFF")), 0);
        QTRY_VERIFY(!line().writeErrorShown());
        kernel.stop();
        // When writes work again, one row books the whole 40 counts since 100, that is 4.0, rather
        // than one row for each failed attempt.
        QCOMPARE(historyRows(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 QStringList{"4.0"});
        QCOMPARE(answerer.texts(), QStringList{});
    }

    // A station restarted into a silent controller: when it answers again,
    // nothing is booked until the counter, its decimals and its unit were
    // read on this connection; then exactly the weight uploaded meanwhile.
    void restartIntoSilentController_data()
    {
        QTest::addColumn<QStringList>("firstReplies");
        // Each reply is "code index value". The last row sends no counter, so the record keeps the
        // counter of the last run.
        QTest::newRow("counter only") << QStringList{"0 6 1042"};
        QTest::newRow("counter and decimals") << QStringList{"0 6 1042", "64 0 1"};
        QTest::newRow("counter and unit") << QStringList{"0 6 1042", "65 0 1"};
        QTest::newRow("decimals and unit, counter of the last run")
            << QStringList{"64 0 1", "65 0 1"};
    }
    void restartIntoSilentController()
    {
        QFETCH(QStringList, firstReplies);
        setConnected(true);
        readValues(1000, 1, 1);
        {
            ModalAnswerer yes(QMessageBox::YesRole);
            line().startDoserNewBatch(0);
        }
        station().processDosers();
        // 1000 to 1021 at one decimal books 2.1 in the first run.
        reply(0, 6, QStringLiteral("1021"));
        station().processDosers();
        // killed and started again; the controller is silent at first
        m_line.reset();
        makeLine();
        QVERIFY(doser()->needsChecking());
        station().processDosers();
        // The record is given the last counter of the first run, which it must not use as a start
        // until the counter has been read again.
        info().totalWeightCounter = 1021; // a value the record must not trust
        // it answers again: the recount is due, some values came in
        setConnected(true);
        info().needTaskResum = true;
        for (const QString& r : firstReplies)
            reply(r.section(' ', 0, 0).toInt(), r.section(' ', 1, 1).toInt(), r.section(' ', 2, 2));
        station().processDosers();
        station().processDosers();
        // The partial replies book nothing new: only the first run's row is there.
        QCOMPARE(historyRows(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 QStringList{"2.1"});
        // A full reading at 1042 books (1042 - 1021) × 0.1 = 2.1.
        readValues(1042, 1, 1);
        station().processDosers();
        station().processDosers();
        QCOMPARE(historyRows(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"2.1", "2.1"}));
        // the connection is lost again: what was read before is not trusted
        setConnected(false);
        station().processDosers();
        setConnected(true);
        info().needTaskResum = true;
        // After the second loss, a counter of 1063 alone books nothing; once the decimals and the
        // unit have come in too, the 21 counts are booked as 2.1.
        reply(0, 6, QStringLiteral("1063"));
        station().processDosers();
        QCOMPARE(historyRows(QStringLiteral("SELECT COUNT(*) FROM Task")), QStringList{"2"});
        reply(64, 0, QStringLiteral("1"));
        reply(65, 0, QStringLiteral("1"));
        station().processDosers();
        QCOMPARE(historyRows(QStringLiteral("SELECT uploaded_weight FROM Task ORDER BY id")),
                 (QStringList{"2.1", "2.1", "2.1"}));
    }

    // ---- touch and look

    // Every button and box is big enough for a finger.
    // (The controller panel on the doser page has its own layout checks.)
private:
    // How a dialog looked when it was on screen.
    struct DialogLook {
        // Whether any dialog was caught; the other fields are empty until one is.
        bool seen = false;
        // The class name, followed by the text when the dialog is a message box; the test rows
        // match against the start of it.
        QString name;
        // Visible buttons narrower than 120 px or lower than 48 px, each with its size.
        QStringList smallButtons; // "text (w × h)"
        // True when the dialog's font, and a message box's text label if it has one, equal the
        // application font.
        bool applicationFont = false;
        // The centres of the dialog's frame and of its screen's free area, compared later to
        // within 2 px.
        QPoint centre;
        QPoint screenCentre;
    };
    static DialogLook lookAt(QDialog* d)
    {
        DialogLook look;
        look.seen = true;
        look.name = QString::fromLatin1(d->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(d))
            look.name += QStringLiteral(": ") + box->text();
        // Hidden buttons are skipped, so a box's unused standard buttons do not count.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->isVisible() && (b->width() < 120 || b->height() < 48))
                look.smallButtons << QStringLiteral("%1 (%2 x %3)")
                                         .arg(b->text())
                                         .arg(b->width())
                                         .arg(b->height());
        look.applicationFont = d->font() == QApplication::font();
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            look.applicationFont = look.applicationFont && label->font() == QApplication::font();
        look.centre = d->frameGeometry().center();
        look.screenCentre = d->screen()->availableGeometry().center();
        return look;
    }
    // Runs trigger and looks at the dialog it brings up: a modal one while it
    // runs (then closed without an answer), otherwise the one left shown.
    DialogLook catchDialog(const std::function<void()>& trigger, bool messageBoxOnly = false)
    {
        // The timer fires inside the event loop of a modal dialog the trigger opens. It takes the
        // first dialog it sees (only message boxes when messageBoxOnly is set) and rejects any
        // message box, so the trigger returns.
        DialogLook look;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&look, messageBoxOnly] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            auto* box = qobject_cast<QMessageBox*>(d);
            if (!look.seen && (box || !messageBoxOnly))
                look = lookAt(d);
            if (box)
                box->reject();
        });
        poll.start(10);
        trigger();
        // If no modal dialog was caught, the first visible top-level dialog, one opened with
        // show(), is looked at instead.
        QCoreApplication::processEvents();
        if (!look.seen)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                    look = lookAt(d);
                    break;
                }
        // Every top-level dialog is hidden afterwards, so the next row's search does not find this
        // one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                w->hide();
        return look;
    }

private slots:
    void touchTargets_data()
    {
        // The name of the row, which also picks the branch in touchTargets.
        QTest::addColumn<QString>("screen");
        // What the dialog caught must show (its class, and a box's text).
        QTest::addColumn<QString>("shows");
        // For each row, the start of the caught dialog's name that the row must show; the main
        // screen needs none.
        const QList<std::pair<const char*, QString>> rows{
            {"main screen", {}},
            {"warning", "QMessageBox: сообщение для проверки"},
            {"stop question", "QMessageBox: выполнить останов/сброс ошибки?"},
            {"new period question", "QMessageBox: начать новый отчётный период?"},
            {"write error", "QMessageBox: ошибка"},
            {"wait dialog", "QDialog"},
            {"controller panel entry", "QMessageBox: значение 99999999999 вне допустимого"},
            {"report saved", "QMessageBox: отчёт сохранён"},
            {"report destination", "QMessageBox: куда сохранить отчёт?"},
            {"login", "LoginDialog"},
            {"login warning", "QMessageBox: ошибка ввода пароля"},
            {"access levels", "AccessLevelsDialog"},
            {"password", "PasswordDialog"}};
        for (const auto& [row, shows] : rows)
            QTest::newRow(row) << QString::fromLatin1(row) << shows;
    }
    void touchTargets()
    {
        QFETCH(QString, screen);
        // The main screen's buttons, combos and edits must be at least 48 px high. Widgets in
        // another window, or inside a controller panel, are left out.
        if (screen == QLatin1String("main screen")) {
            const auto onMainScreen = [this](QWidget* w) {
                if (w->window() != &line())
                    return false;
                for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                    if (qobject_cast<ControllerPanel*>(p))
                        return false;
                return true;
            };
            for (QPushButton* b : line().findChildren<QPushButton*>())
                if (onMainScreen(b))
                    QVERIFY2(b->height() >= 48, qPrintable(b->objectName()));
            for (QComboBox* b : line().findChildren<QComboBox*>())
                if (onMainScreen(b))
                    QVERIFY2(b->height() >= 48, qPrintable(b->objectName()));
            for (QLineEdit* e : line().findChildren<QLineEdit*>())
                if (onMainScreen(e))
                    QVERIFY2(e->height() >= 48, qPrintable(e->objectName()));
            return;
        }
        // Every dialog of the station: finger-sized buttons, the application
        // font, over the centre of the screen.
        line().show();
        std::function<void()> trigger;
        std::unique_ptr<Reports> reports;
        if (screen == QLatin1String("warning")) {
            trigger = [this] { line().showWarning(QStringLiteral("сообщение для проверки")); };
        } else if (screen == QLatin1String("stop question")) {
            trigger = [this] { line().stopDoserWork(0); };
        } else if (screen == QLatin1String("new period question")) {
            // With a link and the values read, the new period asks its question rather than
            // showing the no-connection text.
            setConnected(true);
            readValues(1000, 1, 1);
            trigger = [this] { line().startDoserNewBatch(0); };
        } else if (screen == QLatin1String("write error")) {
            trigger = [this] {
                line().showWriteError(MainWindow::WriteSource::History, QStringLiteral("ошибка"));
            };
        } else if (screen == QLatin1String("wait dialog")) {
            // The signal that a full update has started brings up the wait dialog.
            trigger = [this] { emit station().fullUpdateStarted(0, QStringLiteral("опрос")); };
        } else if (screen == QLatin1String("controller panel entry")) {
            ControllerPanel* panel = line().controllerPanels().value(0);
            QVERIFY(panel);
            auto* edit = panel->findChild<CommandLineEdit*>(QStringLiteral("command2000"));
            QVERIFY(edit);
            // The controller panel's edit is given a value too large for it, which brings up its
            // out-of-range box.
            trigger = [edit] { edit->acceptKeyboardText(QStringLiteral("99999999999")); };
        } else if (screen.startsWith(QLatin1String("report"))) {
            // Offering one volume makes the export ask where to save; the hook that returns 0
            // stands for a chosen destination, so the export reports it as saved.
            reports = std::make_unique<Reports>(line().historyDb(), line().eventLogDb(), &line());
            Reports* r = reports.get();
            const QString stick = m_home.path() + QStringLiteral("/stick");
            QVERIFY(QDir().mkpath(stick));
            if (screen == QLatin1String("report destination"))
                r->setVolumeProvider([stick] { return QList<ExportVolume>{{stick, "STICK"}}; });
            else
                r->setDestinationHook([](const QStringList&) { return 0; });
            trigger = [r] {
                r->findChild<QPushButton*>(QStringLiteral("exportDataButton"))->click();
            };
        } else {
            // The login rows need the user database and the login dialog. For the warning row, a
            // password is set first, so the wrong one is refused.
            line().initUserDatabase();
            AccessButton* access = ui()->accessLevel;
            QVERIFY(access->loginDialog());
            if (screen == QLatin1String("login")) {
                trigger = [access] { access->click(); };
            } else if (screen == QLatin1String("login warning")) {
                // A level with its password: a wrong one gets the warning.
                QVERIFY(access->session()->store()->setPassword(AccessLevel::ACCESS_ADJUSTER,
                                                                QStringLiteral("right")));
                trigger = [access] {
                    access->click();
                    LoginDialog* login = access->loginDialog();
                    auto* levels = login->findChild<QComboBox*>(QStringLiteral("usersList"));
                    levels->setCurrentIndex(0);
                    login->findChild<QLineEdit*>(QStringLiteral("password"))
                        ->setText(QStringLiteral("wrong"));
                    login->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
                };
            } else if (screen == QLatin1String("access levels")) {
                trigger = [access] { access->manageDialog()->show(); };
            } else {
                trigger = [access] { access->editDialog()->show(); };
            }
        }
        QVERIFY(trigger);
        // For the report rows only a message box counts, so the answer box is caught rather than
        // another dialog.
        const DialogLook look = catchDialog(trigger, screen.startsWith(QLatin1String("report")));
        QVERIFY2(look.seen, "no dialog came up");
        QFETCH(QString, shows);
        QVERIFY2(look.name.startsWith(shows), qPrintable(look.name));
        QVERIFY2(look.smallButtons.isEmpty(),
                 qPrintable(look.name + QStringLiteral(": ") + look.smallButtons.join(", ")));
        QVERIFY2(look.applicationFont, qPrintable(look.name));
        // Centred to within 2 px, measured as the sum of the x and y offsets.
        QVERIFY2((look.centre - look.screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1: centre %2,%3, screen centre %4,%5")
                                .arg(look.name)
                                .arg(look.centre.x())
                                .arg(look.centre.y())
                                .arg(look.screenCentre.x())
                                .arg(look.screenCentre.y())));
    }

    // Every row the station writes is announced (the plant publisher reads
    // it at once); a write that did not happen is not.
    void writtenRowsAreAnnounced()
    {
        // The spy counts the station's announcements of written rows.
        QSignalSpy written(&station(), &DoserStation::rowsWritten);
        station().addLogRecord(QStringLiteral("одна строка"));
        QCOMPARE(written.size(), 1);
        QCOMPARE(logTexts().last(), QStringLiteral("одна строка"));
        // a new period: its Batch row and its event-log row
        setConnected(true);
        readValues(1000, 1, 1);
        // A new period writes two rows, its Batch row and its log row, each announced on its own:
        // 1 + 2 = 3.
        QCOMPARE(station().startNewPeriod(0), QString());
        QCOMPARE(written.size(), 3);
        // without the event log nothing is written, nothing announced
        station().setDatabases(line().historyDb(), nullptr);
        station().addLogRecord(QStringLiteral("никуда"));
        QCOMPARE(written.size(), 3);
        station().setDatabases(line().historyDb(), line().eventLogDb());
    }

    // The plant network gets every weight in kilograms, whatever the
    // doser's unit.
    void plantWeightsInKilograms_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("kg");
        // Unit 0 is grams, divided by 1000; unit 1 is kilograms, as read; unit 2 is tonnes, times
        // 1000; any other unit is passed on unchanged.
        QTest::newRow("grams") << 0 << 1500.0 << 1.5;
        QTest::newRow("kilograms") << 1 << 2.5 << 2.5;
        QTest::newRow("tonnes") << 2 << 1.25 << 1250.0;
        QTest::newRow("unknown unit: as read") << 3 << 7.0 << 7.0;
    }
    void plantWeightsInKilograms()
    {
        QFETCH(int, unit);
        QFETCH(double, value);
        QFETCH(double, kg);
        QCOMPARE(PlantFeed::toKg(value, unit), kg);
    }

    // With the longest values the station can show, no text is cut off.
    void longestTextsFit()
    {
        line().show();
        // The adjuster level and mode 2 enable and show the most fields. The values are the widest
        // each field can hold; the counter is the largest 32-bit unsigned value.
        loginAs(AccessLevel::ACCESS_ADJUSTER);
        info().weightUnit = 1;
        info().decimalDigits = 2;
        info().weight = -9999.99;
        info().doseWeight = 9999.99;
        info().tolerancePlus = 999.99;
        info().measuredProductivity = 9999.99;
        info().totalWeightCounter = 4294967295u;
        info().batchId = 1;
        info().batchWeight = 9999999.99;
        info().uploadTime = 999.99;
        info().uploadPeriod = 9999.99;
        info().productivity = 9999.99;
        info().algorithm = 1;
        info().throughWeightMode = 2;
        info().productivityControl = 1;
        line().showDoserInfo(0);
        emit doser()->stateReported(12, QStringLiteral("пауза, нет разрешения работы"),
                                    BusAddress(1, 0, 0, 0));
        QStringList cut;
        // Each of the three tabs is shown in turn and the events are processed, so the widgets on
        // it have their final sizes before they are measured.
        for (int page = 0; page < 3; ++page) {
            ui()->lineTabWidget->setCurrentIndex(page);
            QCoreApplication::processEvents();
            // Hidden widgets are skipped. Text with line breaks is measured line by line against
            // the room left for text.
            const auto fits = [&cut](QWidget* w, const QString& text, int room) {
                if (!w->isVisible())
                    return;
                const QFontMetrics fm(w->font());
                for (const QString& part : text.split(QLatin1Char('\n')))
                    if (fm.horizontalAdvance(part) > room)
                        cut << QStringLiteral("%1 \"%2\" (%3 > %4)")
                                   .arg(w->objectName(), part)
                                   .arg(fm.horizontalAdvance(part))
                                   .arg(room);
            };
            // Labels with a picture or with word wrap are left out, since their text is not laid
            // out on one line.
            for (QLabel* l : line().findChildren<QLabel*>())
                if (l->pixmap().isNull() && !l->wordWrap())
                    fits(l, l->text(), l->contentsRect().width());
            for (QLineEdit* e : line().findChildren<QLineEdit*>())
                fits(e, e->text(), e->width() - 8);
            // Only the main window's buttons are measured, with 8 px of margin and, when the
            // button has an icon, its width plus 4 px taken off the room.
            for (QPushButton* b : line().findChildren<QPushButton*>())
                if (b->window() == &line())
                    fits(b, b->text(),
                         b->width() - 8 - (b->icon().isNull() ? 0 : b->iconSize().width() + 4));
            for (QGroupBox* g : line().findChildren<QGroupBox*>())
                fits(g, g->title(), g->width() - 8);
            // Every item of a combo must fit, not only the current one, with 36 px kept for the
            // arrow and margins.
            for (QComboBox* c : line().findChildren<QComboBox*>())
                for (int i = 0; i < c->count(); ++i)
                    fits(c, c->itemText(i), c->width() - 36);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // Pictures of the main screen for the reader (LINE_SCREENSHOT_DIR):
    // every access level with the doser working, stopped and in error.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("LINE_SCREENSHOT_DIR");
        // Without the directory the test is skipped, so an ordinary run writes no files.
        if (dir.isEmpty())
            QSKIP("LINE_SCREENSHOT_DIR not set");
        QDir().mkpath(dir);
        line().show();
        info().weightUnit = 1;
        info().decimalDigits = 1;
        info().doseWeight = 2.5;
        info().tolerancePlus = 0.1;
        info().uploadPeriod = 30;
        info().uploadTime = 1.5;
        info().algorithm = 3;
        info().throughWeightMode = 1;
        info().totalWeightCounter = 1234567;
        info().batchId = 3;
        info().batchWeight = 512.5;
        info().measuredProductivity = 4.9;
        const struct {
            const char* name;
            bool working;
            bool error;
        } states[] = {{"working", true, false}, {"stopped", false, false}, {"error", false, true}};
        // Three levels times three states times two tabs make eighteen pictures, named by level,
        // state and tab.
        for (int level = 1; level <= 3; ++level) {
            for (const auto& s : states) {
                // The alarm list is cleared and the error flag reset for each picture, so only the
                // error state's own alarm is shown and its flag comes from errorReported.
                ui()->errorTextBrowser->clear();
                info().isWorking = s.working;
                info().hasError = false;
                info().weight = s.working ? 1.7 : 0;
                if (s.error) {
                    emit doser()->errorReported(
                        8, QStringLiteral("Нет подачи продукта (в течение тайм-аута)"),
                        BusAddress(1, 0, 0, 0));
                } else {
                    emit doser()->stateReported(s.working ? 4 : 11,
                                                s.working ? QStringLiteral("набор дозы")
                                                          : QStringLiteral("работа остановлена"),
                                                BusAddress(1, 0, 0, 0));
                }
                loginAs(level);
                line().userLoggedIn(AccessLevelTypes(level));
                // The access button's caption is set to the level's name, since the test's login
                // does not go through the button.
                ui()->accessLevel->setText(AccessButton::accessLevelName(level));
                line().showDoserInfo(0);
                for (int page : {0, 2}) {
                    ui()->lineTabWidget->setCurrentIndex(page);
                    QCoreApplication::processEvents();
                    QVERIFY(line().grab().save(QStringLiteral("%1/level%2-%3-tab%4.png")
                                                   .arg(dir)
                                                   .arg(level)
                                                   .arg(QString::fromLatin1(s.name))
                                                   .arg(page)));
                }
            }
        }
    }

    // The exit is the log's last row: written when the closed window takes
    // the line down, after anything the last pass logged.
    void closeWritesExit()
    {
        line().show();
        station().addLogRecord(QStringLiteral("before the close"));
        // Closing alone writes no row yet: the exit row is written when the window is destroyed.
        line().close();
        QCOMPARE(logTexts(), QStringList{"before the close"});
        m_line.reset();
        // The event log is opened afresh from its file after the window is gone. It must end with
        // the exit row, after the row written before the close.
        SqliteDatabase log(m_home.path() + QStringLiteral("/data/") + EventLog::kFileName);
        QCOMPARE(log.query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")), 0);
        QCOMPARE(log.values(), (QStringList{"before the close", "выход из приложения"}));
    }
};

// Creates the application object, runs every private slot of the class, and returns the test
// result.
QTEST_MAIN(DoserLineTest)
#include "tst_doserline.moc"
