// A Designer form with every touch widget promoted, driven as an operator would:
// numeric and full-size keyboard entries, a password field, a combo box, a
// confirmed push button, a tab button, a help button and the clock.
//
// With LINE_WIDGETS_SHOTS=<folder> in the environment the test also saves
// screen shots of the form, both keyboards and the help window there (run it
// under Xvfb with QT_QPA_PLATFORM=xcb to see the real window system).
#include "ui_widgetsdemo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace
{

// Finds a key by its English plain character, so lookup does not depend on the current mode.
KeyboardButton* keyFor(Keyboard* kb, QChar enPlain)
{
    for (KeyboardButton* k : kb->characterKeys())
        if (k->character(Keyboard::EN) == enPlain)
            return k;
    return nullptr;
}

void tap(QWidget* w)
{
    // Takes any QWidget, so the same helper taps line edits, labels and buttons.
    QTest::mouseClick(w, Qt::LeftButton);
}

// Presses keys named by their plain English character; "^" is Shift, "~" the
// language key, "_" the space bar.
void typeKeys(Keyboard* kb, const QString& keys)
{
    // Each character is one action. An unknown character fails the test, but QFAIL returns only
    // from this helper, so the calling test continues.
    for (QChar c : keys) {
        if (c == QLatin1Char('^'))
            tap(kb->shiftButton());
        else if (c == QLatin1Char('~'))
            tap(kb->languageButton());
        else if (c == QLatin1Char('_'))
            tap(kb->spaceButton());
        else if (KeyboardButton* k = keyFor(kb, c))
            tap(k);
        else
            QFAIL(qPrintable(QStringLiteral("no key %1").arg(c)));
    }
}

void shot(const QString& name, QWidget* window)
{
    // Screen shots are taken only when the variable names a folder; otherwise this does nothing.
    const QString dir = qEnvironmentVariable("LINE_WIDGETS_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // The short wait lets the window finish painting before the grab.
    QTest::qWait(200);
    QPixmap pixmap;
    // Under xcb, grabWindow(0) takes the whole screen, including the window frame; on other
    // platforms only the widget's own rendering is saved.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        pixmap = window->screen()->grabWindow(0);
    else
        pixmap = window->grab();
    pixmap.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestWidgetsDemo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void formSetsEveryProperty();
    void numericEntry();
    void fullsizeEntryInRussianAndEnglish();
    void passwordEntryIsMasked();
    void readOnlyFieldIgnoresTouch();
    void comboBoxChoice();
    void confirmedStart();
    void tabButtonAndHelp();
    void clockTicks();

private:
    // Created in initTestCase and deleted in cleanupTestCase; ui holds pointers to its children.
    QWidget* form = nullptr;
    Ui::widgetsDemo ui;
    // Each test clears this log first and compares its whole content at the end.
    QStringList log;
};

void TestWidgetsDemo::initTestCase()
{
    // The application font is set before setupUi, so the form's widgets are created with it.
    QFont f = QApplication::font();
    f.setPointSize(14);
    QApplication::setFont(f);
    form = new QWidget;
    ui.setupUi(form);
    form->move(0, 0);
    form->show();
    // Waiting for exposure makes later mapToGlobal positions, popups and screen shots refer to a
    // mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(form));

    // Each line edit logs both its commandEntered and its textEntered signal, prefixed with its
    // object name, so the order of the two signals shows in the log.
    for (CommandLineEdit* e : {ui.doseWeightLineEdit, ui.nameLineEdit, ui.passwordLineEdit}) {
        connect(e, qOverload<int, int, QString>(&CommandLineEdit::commandEntered), this,
                [this, e](int code, int param, const QString& d) {
                    log << QStringLiteral("%1 command %2/%3 [%4]")
                               .arg(e->objectName())
                               .arg(code)
                               .arg(param)
                               .arg(d);
                });
        connect(e, &CommandLineEdit::textEntered, this,
                [this, e](const QString& t, const QString& n, const QString& d) {
                    log << QStringLiteral("%1 text [%2] %3 %4").arg(e->objectName(), t, n, d);
                });
    }
    // From the combo box's seven-argument signal, only the code, the data and the sixth argument
    // are logged.
    connect(ui.modeComboBox,
            qOverload<int, int, QString, uint, uint, uint, uint>(&CommandComboBox::commandEntered),
            this, [this](int code, int, const QString& d, uint, uint, uint a2, uint) {
                log << QStringLiteral("combo command %1 [%2] %3").arg(code).arg(d).arg(a2);
            });
    // The start button's log line also records its dataType() at the moment of the command.
    connect(ui.startButton, qOverload<int, int, QString>(&CommandPushButton::commandEntered), this,
            [this](int code, int, const QString& d) {
                log << QStringLiteral("start command %1/t%2 [%3]")
                           .arg(code)
                           .arg(ui.startButton->dataType())
                           .arg(d);
            });
    shot(QStringLiteral("demo-form"), form);
}

void TestWidgetsDemo::cleanupTestCase()
{
    delete form;
}

// Reads back the properties set in the Designer form through each promoted widget's getters.
void TestWidgetsDemo::formSetsEveryProperty()
{
    QCOMPARE(ui.doseWeightLineEdit->keyboardType(), Keyboard::NumericKeyboard);
    QCOMPARE(ui.doseWeightLineEdit->commandCode(), 44u);
    QCOMPARE(ui.doseWeightLineEdit->commandCodeParam(), 1u);
    QCOMPARE(ui.doseWeightLineEdit->address0(), 1u);
    QCOMPARE(ui.doseWeightLineEdit->protocol(), Command_Types::VELK_2_PROTOCOL);
    QCOMPARE(ui.nameLineEdit->keyboardType(), Keyboard::FullsizeKeyboard);
    QCOMPARE(ui.nameLineEdit->protocol(), Command_Types::NONE_PROTOCOL);
    QCOMPARE(ui.passwordLineEdit->keyboardType(), Keyboard::FullsizeKeyboard);
    QVERIFY(ui.readOnlyLineEdit->readOnlyMode());
    QCOMPARE(ui.modeComboBox->address2(), 7u);
    QCOMPARE(ui.modeComboBox->description(), QStringLiteral("режим"));
    QCOMPARE(ui.startButton->datatype(), Command_Types::UNSIGNED_INT32);
    QCOMPARE(ui.startButton->commandData(), QStringLiteral("1"));
    QVERIFY(ui.startButton->confirmEnable());
    QCOMPARE(ui.stopButton->datatype(), Command_Types::UNSIGNED_INT32);
    QCOMPARE(ui.pageButton_2->tabWidget(), ui.demoTabWidget);
    QCOMPARE(ui.pageButton_2->tabNumber(), 1u);
    QVERIFY(ui.helpButton->helpText().startsWith(QLatin1String("<b>")));
    QVERIFY(ui.timeLabel->restrictDateTimeAccess());
}

void TestWidgetsDemo::numericEntry()
{
    log.clear();
    tap(ui.doseWeightLineEdit);
    Keyboard* kb = ui.doseWeightLineEdit->keyboard();
    QVERIFY(kb->isVisible());
    QCOMPARE(kb->captionView()->toPlainText(), QStringLiteral("Доза\nвес одной дозы, кг"));
    // Tapping the field opens its keyboard with the field's text selected, ready to be replaced.
    QCOMPARE(kb->entryLine()->selectedText(), QStringLiteral("12.5"));
    // The keyboard leaves the field (upper half of the screen) uncovered.
    const QRect field(ui.doseWeightLineEdit->mapToGlobal(QPoint(0, 0)),
                      ui.doseWeightLineEdit->size());
    // The keyboard is a separate window, so its frame geometry and the field's rectangle are both
    // compared in global coordinates.
    QVERIFY(!kb->frameGeometry().intersects(field));
    // "2" replaces the selection, and the second point is dropped, giving "20.5".
    typeKeys(kb, QStringLiteral("20.5."));
    QCOMPARE(kb->entryLine()->text(), QStringLiteral("20.5"));
    shot(QStringLiteral("numeric-keyboard"), kb);
    tap(kb->enterButton());
    // With a protocol set, the field emits commandEntered first and then textEntered.
    QCOMPARE(log, (QStringList{"doseWeightLineEdit command 44/1 [20.5]",
                               "doseWeightLineEdit text [20.5] 3 0"}));
    // Confirming reports the text through signals but leaves the field's own text as it was.
    QCOMPARE(ui.doseWeightLineEdit->text(), QStringLiteral("12.5"));
}

void TestWidgetsDemo::fullsizeEntryInRussianAndEnglish()
{
    log.clear();
    tap(ui.nameLineEdit);
    Keyboard* kb = ui.nameLineEdit->keyboard();
    QVERIFY(kb->isVisible());
    // This keyboard opens in LC, so English key names type Russian letters.
    QCOMPARE(kb->mode(), int(Keyboard::LC));
    QCOMPARE(kb->entryLine()->selectedText(), QStringLiteral("Дозатор 1"));
    // "Шаг" in Russian, a blank, then "B2" in English.
    typeKeys(kb, QStringLiteral("^ifu_~^b2"));
    QCOMPARE(kb->entryLine()->text(), QStringLiteral("Шаг B2"));
    shot(QStringLiteral("fullsize-keyboard-en"), kb);
    // These language and caps taps are there only for the screen shots; caps is switched back off
    // before Enter.
    tap(kb->languageButton());
    shot(QStringLiteral("fullsize-keyboard-ru"), kb);
    tap(kb->capsButton());
    shot(QStringLiteral("fullsize-keyboard-ru-caps"), kb);
    tap(kb->capsButton());
    tap(kb->enterButton());
    // NONE_PROTOCOL: the text only.
    QCOMPARE(log, (QStringList{"nameLineEdit text [Шаг B2]  "}));
}

void TestWidgetsDemo::passwordEntryIsMasked()
{
    log.clear();
    tap(ui.passwordLineEdit);
    Keyboard* kb = ui.passwordLineEdit->keyboard();
    QCOMPARE(kb->entryLine()->echoMode(), QLineEdit::Password);
    // The two full-size fields share one keyboard, which the previous test left in LC, so "~"
    // switches to EN before "abc".
    typeKeys(kb, QStringLiteral("~abc"));
    QCOMPARE(kb->entryLine()->text(), QStringLiteral("abc"));
    QVERIFY(!kb->entryLine()->displayText().contains(QLatin1String("abc")));
    shot(QStringLiteral("password-keyboard"), kb);
    tap(kb->enterButton());
    QCOMPARE(log, (QStringList{"passwordLineEdit text [abc]  "}));
    // The next plain field is shown plainly.
    tap(ui.nameLineEdit);
    // Reopening the shared keyboard for a plain field puts the echo mode back to Normal; escape
    // then closes it without logging.
    QCOMPARE(kb->entryLine()->echoMode(), QLineEdit::Normal);
    tap(kb->escapeButton());
}

void TestWidgetsDemo::readOnlyFieldIgnoresTouch()
{
    // A read-only field must not open its keyboard when tapped.
    tap(ui.readOnlyLineEdit);
    QVERIFY(!ui.readOnlyLineEdit->keyboard()->isVisible());
}

void TestWidgetsDemo::comboBoxChoice()
{
    log.clear();
    ui.modeComboBox->showPopup();
    QAbstractItemView* list = ui.modeComboBox->view();
    QTRY_VERIFY(list->isVisible());
    // Each popup row must be at least TouchRowHeight tall.
    QVERIFY(list->visualRect(list->model()->index(1, 0)).height() >=
            CommandComboBox::TouchRowHeight);
    shot(QStringLiteral("combo-popup"), form);
    ui.modeComboBox->hidePopup();
    // activated is emitted directly instead of clicking in the popup; the log shows index 2 as the
    // data and 7, the combo's address2, as the last field.
    emit ui.modeComboBox->activated(2);
    QCOMPARE(log, QStringList{"combo command 50 [2] 7"});
}

void TestWidgetsDemo::confirmedStart()
{
    log.clear();
    // The zero-delay timer runs inside the modal loop of the confirmation box that the tap below
    // opens. It clicks the "продолжить" button; a failing QVERIFY here returns only from the
    // lambda.
    QTimer::singleShot(0, this, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Запустить дозатор?"));
        shot(QStringLiteral("confirmation"), box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("продолжить"))
                tap(b);
    });
    tap(ui.startButton);
    // The command is logged only after confirmation; t4 is the button's dataType().
    QCOMPARE(log, QStringList{"start command 33/t4 [1]"});
}

void TestWidgetsDemo::tabButtonAndHelp()
{
    QCOMPARE(ui.demoTabWidget->currentIndex(), 0);
    tap(ui.pageButton_2);
    QCOMPARE(ui.demoTabWidget->currentIndex(), 1);
    tap(ui.helpButton);
    HelpWindow* help = ui.helpButton->helpWindow();
    QVERIFY(help->isVisible());
    QVERIFY(help->helpText->toPlainText().startsWith(QStringLiteral("Доза — вес")));
    shot(QStringLiteral("help-window"), help);
    tap(help->closeBtn);
    QVERIFY(!help->isVisible());

    // A long text scrolls with the touch-sized scroll bar.
    QString longText;
    // Forty lines make the help text taller than the window, so the vertical scroll bar appears.
    for (int i = 1; i <= 40; ++i)
        longText += QStringLiteral("<b>%1.</b> строка справки<br>").arg(i);
    ui.helpButton->setHelpText(longText);
    tap(ui.helpButton);
    QScrollBar* bar = help->helpText->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->width(), 40);
    QVERIFY(bar->maximum() > 0);
    // A click 20 px above the bottom of the 40 px wide bar lands on the down arrow, so the value
    // must rise above 0.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 20));
    QVERIFY(bar->value() > 0); // the bottom arrow scrolls down
    shot(QStringLiteral("help-window-long"), help);
    tap(help->closeBtn);
}

void TestWidgetsDemo::clockTicks()
{
    // Waits up to 3 s for the clock to show five characters.
    QTRY_VERIFY_WITH_TIMEOUT(ui.timeLabel->text().size() == 5, 3000);
    // Nobody is logged in: the restricted clock does not open the settings.
    TimeLabel::setSettingsCommand({QStringLiteral("/bin/true"), {}});
    tap(ui.timeLabel);
    // With restricted access and nobody logged in, the tap starts no process: state NotRunning and
    // process id 0.
    QCOMPARE(TimeLabel::sharedProcess()->state(), QProcess::NotRunning);
    QCOMPARE(TimeLabel::sharedProcess()->processId(), 0);
}

QTEST_MAIN(TestWidgetsDemo)
#include "tst_widgetsdemo.moc"
