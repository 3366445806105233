// Help button with its window, and the clock label: shared timer, access
// restriction, the one shared date-and-time settings process.
#include "widgets/helpbutton.h"
#include "widgets/timelabel.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

class TestHelpClock : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before each test: it stops any panel left running and sets the settings
    // command again, since noSettingsProgramDoesNothing clears it.
    void init();
    void helpWindowShowsHtml();
    void helpWindowIsReusedAndModal();
    void emptyHelpOpensEmptyWindow();
    void clockText_data();
    void clockText();
    void clockLabelsShareOneTimer();
    void touchRestriction_data();
    void touchRestriction();
    void secondTouchReplacesThePanel();
    void noSettingsProgramDoesNothing();

private:
    static void touch(TimeLabel* label, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(label, button);
    }
    static void stopPanel()
    {
        // There is one process object for all clock labels, so a panel left running by one test
        // would be seen by the next.
        QProcess* p = TimeLabel::sharedProcess();
        if (p->state() != QProcess::NotRunning)
            p->close();
    }
};

void TestHelpClock::init()
{
    stopPanel();
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    // The settings command is replaced by "sleep 30", a process that stays running long enough for
    // its state to be checked as Running.
    TimeLabel::setSettingsCommand({sleep, {QStringLiteral("30")}});
}

void TestHelpClock::helpWindowShowsHtml()
{
    HelpButton button;
    // The help text is rendered as rich text: the bold tags are applied and <br> becomes a line
    // break in the plain text.
    button.setProperty("helpText", QStringLiteral("<b>Доза</b> — вес порции<br>вторая строка"));
    QCOMPARE(button.helpText(), QStringLiteral("<b>Доза</b> — вес порции<br>вторая строка"));
    HelpWindow* help = button.helpWindow();
    QVERIFY(!help->isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(help->isVisible());
    QCOMPARE(help->helpText->toPlainText(), QStringLiteral("Доза — вес порции\nвторая строка"));
    QTextCursor cursor(help->helpText->document());
    // charFormat gives the format of the character just before the cursor. Position 1 covers "Д"
    // of the bold word, and position 8 covers "в" of the plain "вес".
    cursor.setPosition(1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(8);
    QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));
    help->hide();
}

void TestHelpClock::helpWindowIsReusedAndModal()
{
    HelpButton first;
    HelpButton second;
    first.setHelpText(QStringLiteral("one"));
    second.setHelpText(QStringLiteral("two"));
    // Each button owns its own help window.
    QVERIFY(first.helpWindow() != second.helpWindow());
    HelpWindow* help = first.helpWindow();
    QCOMPARE(help->parent(), nullptr);
    QCOMPARE(help->objectName(), QStringLiteral("helpForm"));
    QCOMPARE(help->size(), QSize(550, 550));
    // Inside the 550 x 550 window, the text spans y 1 to 492 and the button y 498 to 549, leaving
    // a 1-pixel margin around them and a 6-pixel gap between.
    QCOMPARE(help->helpText->geometry(), QRect(1, 1, 548, 491));
    QCOMPARE(help->closeBtn->geometry(), QRect(1, 498, 548, 51));
    QVERIFY(help->helpText->isReadOnly());
    QCOMPARE(help->helpText->focusPolicy(), Qt::NoFocus);
    QCOMPARE(help->helpText->font().pointSize(), 14);
    QVERIFY(!help->closeBtn->icon().isNull()); // the compiled-in image is there
    QVERIFY(!help->windowIcon().isNull());
    QVERIFY(help->helpText->styleSheet().contains(QLatin1String("width: 40px")));

    QTest::mouseClick(&first, Qt::LeftButton);
    QVERIFY(help->isVisible());
    QVERIFY(help->isModal());
    QCOMPARE(QApplication::activeModalWidget(), help);
    QTest::mouseClick(help->closeBtn, Qt::LeftButton);
    QVERIFY(!help->isVisible());
    // A second click reopens the same window with the same text.
    QTest::mouseClick(&first, Qt::LeftButton);
    QVERIFY(help->isVisible());
    QCOMPARE(help->helpText->toPlainText(), QStringLiteral("one"));
    help->hide();
}

void TestHelpClock::emptyHelpOpensEmptyWindow()
{
    HelpButton button;
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.helpWindow()->isVisible());
    QVERIFY(button.helpWindow()->helpText->toPlainText().isEmpty());
    button.helpWindow()->hide();
}

void TestHelpClock::clockText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // The main window's clock: the date, then the same time.
    QTest::addColumn<QString>("dateText");
    // Seconds are dropped, not rounded: 09:05:59 gives "09:05". The date form puts two blanks
    // between the date and the time.
    QTest::newRow("09:05:59") << QTime(9, 5, 59) << "09:05"
                              << "13.12.2026  09:05";
    QTest::newRow("09:06:00") << QTime(9, 6, 0) << "09:06"
                              << "13.12.2026  09:06";
    QTest::newRow("afternoon") << QTime(21, 7, 1) << "21:07"
                               << "13.12.2026  21:07";
    QTest::newRow("midnight") << QTime(0, 0, 0) << "00:00"
                              << "13.12.2026  00:00";
}

void TestHelpClock::clockText()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QFETCH(QString, dateText);
    QCOMPARE(TimeLabel::clockText(QDateTime(QDate(2026, 12, 13), time)), text);
    QCOMPARE(TimeLabel::dateClockText(QDateTime(QDate(2026, 12, 13), time)), dateText);
}

void TestHelpClock::clockLabelsShareOneTimer()
{
    // a is allocated on the heap so it can be deleted partway through the test while b keeps
    // running.
    auto* a = new TimeLabel;
    TimeLabel b;
    QVERIFY(a->text().isEmpty()); // empty until the first tick
    QTimer* timer = TimeLabel::sharedTimer();
    QCOMPARE(timer->interval(), TimeLabel::ClockIntervalMs);
    QVERIFY(timer->isActive());
    // The timer belongs to the application object, so it outlives any single label.
    QCOMPARE(timer->parent(), QCoreApplication::instance());
    const QRegularExpression hhmm(QStringLiteral("^\\d\\d:\\d\\d$"));
    QTRY_VERIFY_WITH_TIMEOUT(hhmm.match(a->text()).hasMatch() && hhmm.match(b.text()).hasMatch(),
                             3000);
    // One tick of the shared timer updates both.
    a->clear();
    b.clear();
    // Emitting timeout directly forces one tick at once instead of waiting for the interval.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    QVERIFY(hhmm.match(a->text()).hasMatch());
    QVERIFY(hhmm.match(b.text()).hasMatch());
    // A label that goes away leaves the others ticking.
    delete a;
    b.clear();
    QTRY_VERIFY_WITH_TIMEOUT(hhmm.match(b.text()).hasMatch(), 3000);
    // Deleting a label leaves the same shared timer in place.
    QCOMPARE(TimeLabel::sharedTimer(), timer);
}

void TestHelpClock::touchRestriction_data()
{
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    // A lower level means more access. A restricted clock opens only at level 1 or 0, an
    // unrestricted one at any level, and the right button never opens it. New labels start at
    // level 4.
    const int left = Qt::LeftButton;
    QTest::newRow("free clock, nobody logged in") << false << 4 << left << true;
    QTest::newRow("free clock, operator") << false << 3 << left << true;
    QTest::newRow("main clock, nobody logged in") << true << 4 << left << false;
    QTest::newRow("main clock, operator") << true << 3 << left << false;
    QTest::newRow("main clock, technologist") << true << 2 << left << false;
    QTest::newRow("main clock, adjuster") << true << 1 << left << true;
    QTest::newRow("main clock, root") << true << 0 << left << true;
    QTest::newRow("right button, root") << true << 0 << int(Qt::RightButton) << false;
    QTest::newRow("right button, free clock") << false << 4 << int(Qt::RightButton) << false;
}

void TestHelpClock::touchRestriction()
{
    QFETCH(bool, restricted);
    QFETCH(int, level);
    QFETCH(int, button);
    QFETCH(bool, opens);
    TimeLabel label;
    QCOMPARE(label.accessLevel(), 4);
    label.setProperty("restrictDateTimeAccess", restricted);
    label.setAccessLevel(level);
    touch(&label, Qt::MouseButton(button));
    // A running shared process means the settings panel was opened.
    QCOMPARE(TimeLabel::sharedProcess()->state() == QProcess::Running, opens);
    stopPanel();
}

void TestHelpClock::secondTouchReplacesThePanel()
{
    TimeLabel label;
    label.setRestrictDateTimeAccess(true);
    label.setAccessLevel(1);
    QProcess* process = TimeLabel::sharedProcess();
    touch(&label);
    QCOMPARE(process->state(), QProcess::Running);
    const qint64 first = process->processId();
    // A second touch closes the running panel and starts a new one in the same process object, so
    // the process id changes.
    touch(&label);
    QCOMPARE(TimeLabel::sharedProcess(), process);
    QCOMPARE(process->state(), QProcess::Running);
    const qint64 second = process->processId();
    QVERIFY(second != first);
#ifdef Q_OS_LINUX
    // On Linux, a missing /proc entry shows that the first process has exited and been reaped.
    QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(first))); // closed and reaped
#endif
    stopPanel();
}

void TestHelpClock::noSettingsProgramDoesNothing()
{
    // An empty settings command makes a touch start nothing, even at level 0.
    TimeLabel::setSettingsCommand({});
    TimeLabel label;
    label.setAccessLevel(0);
    touch(&label);
    QCOMPARE(TimeLabel::sharedProcess()->state(), QProcess::NotRunning);
}

QTEST_MAIN(TestHelpClock)
#include "tst_helpclock.moc"
