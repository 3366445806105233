// The station's language at run time: a sample of texts on every window
// (main window, controller panel, reports, access dialogs, test window,
// keyboard, help) changes when the adjuster switches the language and
// changes back; event-log lines are written in the language active at the
// time; the choice is saved in the site's settings file and read at the next
// start; a bad setting gives one event-log line and Russian; and no text is
// clipped on the main window (every page, the panel's pages included) in
// either language.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "access/accesssession.h"
#include "app/mainwindow.h"
#include "common/idlemainwindow.h"
#include "common/modalanswerer.h"
#include "common/textfit.h"
#include "platform/homepaths.h"
#include "platform/uilanguage.h"
#include "storage/sqlitedatabase.h"
#include "ui/accessbutton.h"
#include "ui/accesslevelsdialog.h"
#include "ui/controllerpanel.h"
#include "ui/logindialog.h"
#include "ui/passworddialog.h"
#include "ui/protocoltestwindow.h"
#include "ui/reports.h"
#include "ui_mainwindow.h"
#include "widgets/helpbutton.h"
#include "widgets/keyboard.h"

using UiLanguage::Language;

// Holds one main window, built in a temporary home by IdleMainWindow::make, and shares it with
// every test function in this class, together with its reports window, test window and user
// database. Members are destroyed in reverse order of declaration. So m_users outlives m_line,
// which holds a pointer to it, and m_home, the temporary directory, is removed last, after every
// database in it is closed.
class LanguageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // The user database in the home's data folder; the access button gets a raw pointer to it in
    // initTestCase.
    std::unique_ptr<SqliteDatabase> m_users;
    // Owns the main window under test; the reports window, the test window and the access dialogs
    // all reach the line's databases and port through it.
    std::unique_ptr<MainWindow> m_line;
    std::unique_ptr<Reports> m_reports;
    std::unique_ptr<ProtocolTestWindow> m_testWindow;

    AccessButton* access() { return m_line->form()->accessLevel; }
    // constFirst needs a non-empty list, so the line must have at least one controller panel.
    ControllerPanel* panel() { return m_line->controllerPanels().constFirst(); }
    HelpButton* helpButton()
    {
        // Looked up by object name inside the panel; it is null if no such child exists, which
        // initTestCase checks once so later tests can dereference it.
        return panel()->findChild<HelpButton*>(QStringLiteral("helpButton"));
    }

    // Returns every event-log line in insertion order, by id. Tests take the size first and then
    // mid(before), so they see only the lines their own steps added. When there is no database or
    // the query fails, a single placeholder line comes back, so a later comparison shows the
    // failure instead of crashing.
    QStringList logTexts()
    {
        SqliteDatabase* db = m_line->eventLogDb();
        // query returns 0 on success, and values() then holds the selected column.
        if (!db || db->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")) != 0)
            return {QStringLiteral("<no log>")};
        return db->values();
    }
    QString settingsFile() const
    {
        return HomePaths::settingsDir() + QStringLiteral("station.ini");
    }

    // Maps the short window names used in the data rows to live widgets. An unknown name gives
    // nullptr, and "help" gives nullptr when the panel has no help button.
    QWidget* window(const QString& name)
    {
        if (name == "main")
            return m_line.get();
        if (name == "panel")
            return panel();
        if (name == "reports")
            return m_reports.get();
        if (name == "login")
            return access()->loginDialog();
        if (name == "password")
            return access()->editDialog();
        if (name == "levels")
            return access()->manageDialog();
        if (name == "test")
            return m_testWindow.get();
        if (name == "help")
            return helpButton() ? helpButton()->helpWindow() : nullptr;
        return nullptr;
    }
    // The text a widget shows: a group box's title, a help button's help
    // text, a table's first header, a button's or label's text.
    QString textOf(const QString& windowName, const QString& object)
    {
        QWidget* root = window(windowName);
        if (!root)
            return QStringLiteral("<no window %1>").arg(windowName);
        // An empty object name means the window's own text.
        QWidget* w = object.isEmpty() ? root : root->findChild<QWidget*>(object);
        if (!w)
            return QStringLiteral("<no widget %1>").arg(object);
        // The help button is tested before QAbstractButton, so it yields its help text rather than
        // any caption it may carry as a button.
        if (auto* help = qobject_cast<HelpButton*>(w))
            return help->helpText();
        if (auto* group = qobject_cast<QGroupBox*>(w))
            return group->title();
        // A table without a first header item gives a placeholder, so the comparison fails with a
        // readable value.
        if (auto* table = qobject_cast<QTableWidget*>(w))
            return table->horizontalHeaderItem(0) ? table->horizontalHeaderItem(0)->text()
                                                  : QStringLiteral("<no header>");
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->text();
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        // Every failure path returns a tagged placeholder naming what was missing, so QCOMPARE
        // prints the cause.
        return QStringLiteral("<no text in %1>").arg(object);
    }
    // The language change reaches the windows as posted events.
    void switchTo(Language language)
    {
        // setLanguage returns false when the choice could not be saved, and that fails the test
        // here.
        QVERIFY(m_line->setLanguage(language));
        QCoreApplication::processEvents();
        // A second pass delivers any events that were posted while the first pass ran.
        QCoreApplication::processEvents();
        // A failed check here returns from this helper only. The test is already marked failed,
        // but the caller's next statements still run.
        QCOMPARE(UiLanguage::current(), language);
    }

private slots:
    // The line must be made first, because the reports window takes its history and event-log
    // databases and the test window takes its serial port.
    void initTestCase()
    {
        QString why;
        m_line = IdleMainWindow::make(m_home, &why);
        // When make returns null, why carries the reason into the failure message.
        QVERIFY2(m_line, qPrintable(why));
        m_users = std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "user.sqlite");
        QVERIFY(access()->useUserDatabase(m_users.get()));
        m_reports = std::make_unique<Reports>(m_line->historyDb(), m_line->eventLogDb());
        m_testWindow = std::make_unique<ProtocolTestWindow>(&m_line->serialPort());
        QVERIFY(helpButton());
    }

    // Runs after every test function and every data row. It puts Russian back, so the next test's
    // opening checks, which expect Russian, hold even when a test stopped midway in English.
    void cleanup()
    {
        if (UiLanguage::current() != Language::Russian)
            UiLanguage::apply(Language::Russian);
        QCoreApplication::processEvents();
    }

    // The reports window and the test window are released before the line whose databases and port
    // they use.
    void cleanupTestCase()
    {
        m_testWindow.reset();
        m_reports.reset();
        m_line.reset();
    }

    // Each row gives a window name as understood by window(), an object name inside it, and its
    // expected Russian and English texts. Rows marked "set from code" cover texts that the code
    // sets rather than the form.
    void switchingChangesEveryWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");

        QTest::newRow("main: form button") << "main"
                                           << "reportsButton"
                                           << "отчёты"
                                           << "reports";
        QTest::newRow("main: two-line button") << "main"
                                               << "showDoserTab"
                                               << "расширенные\nпараметры дозатора"
                                               << "advanced\ndoser parameters";
        QTest::newRow("main: language group") << "main"
                                              << "languageGroupBox"
                                              << "язык интерфейса"
                                              << "screen language";
        QTest::newRow("main: access level set from code") << "main"
                                                          << "accessLevel"
                                                          << "оператор"
                                                          << "operator";
        QTest::newRow("panel: page button") << "panel"
                                            << "b358Calibration"
                                            << "калибровка"
                                            << "calibration";
        QTest::newRow("panel: header set from code") << "panel"
                                                     << "doserNameInDoserSet_11"
                                                     << "дозатор 1 - параметры дозирования"
                                                     << "doser 1 - dosing parameters";
        QTest::newRow("reports: button") << "reports"
                                         << "updateDataButton"
                                         << "обновить"
                                         << "refresh";
        QTest::newRow("reports: caption") << "reports"
                                          << "label_5"
                                          << "отчётные периоды"
                                          << "reporting periods";
        QTest::newRow("login dialog") << "login"
                                      << "loginLabel"
                                      << "уровень доступа:"
                                      << "access level:";
        QTest::newRow("password dialog") << "password"
                                         << "passwordSecondLabel"
                                         << "подтверждение пароля:"
                                         << "confirm password:";
        QTest::newRow("access levels dialog: header set from code") << "levels"
                                                                    << "userTable"
                                                                    << "уровень доступа"
                                                                    << "access level";
        QTest::newRow("test window: button") << "test"
                                             << "sendCommandButton"
                                             << "Отправить"
                                             << "Send";
        QTest::newRow("test window: group") << "test"
                                            << "groupBox_3"
                                            << "Параметры"
                                            << "Settings";
        QTest::newRow("help text of the panel")
            << "panel"
            << "helpButton" << QStringLiteral("<b>Набор заданного веса</b><br>Заданное")
            << QStringLiteral("<b>Fill to set weight</b><br>The quantity");
    }
    // Checks Russian first, then English, then Russian again, so a text that changes only one way
    // is caught.
    void switchingChangesEveryWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, object);
        QFETCH(QString, russian);
        QFETCH(QString, english);
        // The access levels dialog fills its table when shown.
        if (window == "levels")
            access()->manageDialog()->show();
        // A help text is long: its beginning is enough.
        const bool help = object.startsWith(QLatin1String("helpButton"));
        // For help texts, the shown text is cut to the expected length. For example, the Russian
        // prefix "<b>Набор заданного веса</b><br>Заданное" is 39 characters, so text.left(39) is
        // compared.
        auto shown = [&](const QString& expected) {
            const QString text = textOf(window, object);
            return help ? text.left(expected.size()) : text;
        };
        QCOMPARE(shown(russian), russian);
        switchTo(Language::English);
        QCOMPARE(shown(english), english);
        switchTo(Language::Russian);
        QCOMPARE(shown(russian), russian);
        // Hiding is harmless for the windows that never showed the dialog.
        access()->manageDialog()->hide();
    }

    void reportHeadersFollowLanguage()
    {
        // The event log's view is found by object name, and its header comes from the model rather
        // than from a header item.
        QTableView* view = m_reports->findChild<QTableView*>(QStringLiteral("logTable"));
        QVERIFY(view);
        auto header = [view] {
            // Column 2 is the third column, the event text.
            return view->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString();
        };
        QCOMPARE(header(), QStringLiteral("Событие"));
        switchTo(Language::English);
        QCOMPARE(header(), QStringLiteral("Event"));
        switchTo(Language::Russian);
        QCOMPARE(header(), QStringLiteral("Событие"));
    }

    void keyboardDefaultLayerFollowsLanguage()
    {
        // The keyboard is a shared instance, so its mode carries over from one test to the next;
        // the LC bit is set while Russian is active.
        Keyboard* keyboard = Keyboard::sharedKeyboard(Keyboard::FullsizeKeyboard);
        QVERIFY(keyboard);
        QVERIFY(keyboard->mode() & Keyboard::LC);
        // The first letter key of the second row: "й" in Russian, "q" in Latin.
        auto firstLetter = [keyboard] {
            // The key is found by its Latin character 'q', which stays fixed, so the same physical
            // key is read in either language while its text shows the current layer.
            const auto keys = keyboard->findChildren<KeyboardButton*>();
            for (KeyboardButton* k : keys)
                if (k->character(Keyboard::EN) == QLatin1Char('q'))
                    return k->text();
            return QStringLiteral("<no key>");
        };
        QCOMPARE(firstLetter(), QStringLiteral("й"));
        switchTo(Language::English);
        QVERIFY(!(keyboard->mode() & Keyboard::LC));
        QCOMPARE(firstLetter(), QStringLiteral("q"));
        switchTo(Language::Russian);
        QVERIFY(keyboard->mode() & Keyboard::LC);
        QCOMPARE(firstLetter(), QStringLiteral("й"));
    }

    void openHelpWindowFollowsLanguage()
    {
        HelpButton* button = helpButton();
        // The help window is opened before the switch, so this checks that an already visible
        // window updates in place.
        button->click();
        HelpWindow* help = button->helpWindow();
        QVERIFY(help->isVisible());
        QVERIFY(help->helpText->toPlainText().startsWith(QStringLiteral("Набор заданного веса")));
        switchTo(Language::English);
        QVERIFY2(help->helpText->toPlainText().startsWith(QStringLiteral("Fill to set weight")),
                 qPrintable(help->helpText->toPlainText().left(60)));
        // Only the window is hidden here; cleanup() restores Russian.
        help->hide();
    }

    // Event lines are written in the records' language (Russian, the
    // default), whatever the screen shows at the moment.
    void eventLoggedInTheRecordsLanguage()
    {
        // The count is taken before the logins, so only this test's lines are compared.
        const int before = int(logTexts().size());
        m_line->userLoggedIn(AccessLevel::ACCESS_OPERATOR);
        switchTo(Language::English);
        m_line->userLoggedIn(AccessLevel::ACCESS_OPERATOR);
        switchTo(Language::Russian);
        m_line->userLoggedIn(AccessLevel::ACCESS_OPERATOR);
        // Five lines are expected: each switch writes its own line between the logins, and every
        // line is in Russian, even the one that announces English.
        const QStringList added = logTexts().mid(before);
        const QStringList expected{
            QStringLiteral("оператор вошел в систему"),
            QStringLiteral("выбран язык интерфейса: English"),
            QStringLiteral("оператор вошел в систему"),
            QStringLiteral("выбран язык интерфейса: русский"),
            QStringLiteral("оператор вошел в систему"),
        };
        QCOMPARE(added, expected);
    }

    void choiceIsSavedForTheNextStart()
    {
        // The file is removed so the value read back below can only come from this switch.
        QFile::remove(settingsFile());
        switchTo(Language::English);
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value("ui/language").toString(),
                 QStringLiteral("en"));
        // The next start: Russian active, the setting read before the window shows.
        UiLanguage::apply(Language::Russian);
        // This stands in for a fresh start: the active language is Russian, and only the file can
        // bring English back.
        m_line->loadLanguageSetting();
        QCOMPARE(UiLanguage::current(), Language::English);
        // The language buttons follow the loaded setting as well as the active language.
        QVERIFY(m_line->form()->englishLanguageButton->isChecked());
        QVERIFY(!m_line->form()->russianLanguageButton->isChecked());
        switchTo(Language::Russian);
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value("ui/language").toString(),
                 QStringLiteral("ru"));
        QVERIFY(m_line->form()->russianLanguageButton->isChecked());
    }

    // The setting cannot be saved: the language changes for this run, the
    // adjuster is told, and the change is still logged.
    void unsavedChoiceIsReported()
    {
        QFile::remove(settingsFile());
        // A folder at the file's path makes writing the settings fail.
        QVERIFY(QDir().mkpath(settingsFile())); // a folder where the file belongs
        const int before = int(logTexts().size());
        bool saved = true;
        QStringList shown;
        {
            // The answerer answers the message box with the Yes role and records its text. The
            // inner scope ends it before the checks start.
            ModalAnswerer answerer(QMessageBox::YesRole);
            saved = m_line->setLanguage(Language::English);
            shown = answerer.texts();
        }
        // The folder is removed before any check, because a failing check returns at once and
        // would leave it in the way of later tests.
        QVERIFY(QDir().rmdir(settingsFile()));
        QVERIFY(!saved);
        QCOMPARE(UiLanguage::current(), Language::English);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(settingsFile()), qPrintable(shown.first()));
        QVERIFY2(shown.first().startsWith(QStringLiteral("language not saved")),
                 qPrintable(shown.first()));
        // Exactly one log line is expected: the switch is logged even though the save failed.
        QCOMPARE(logTexts().mid(before),
                 QStringList({QStringLiteral("выбран язык интерфейса: English")}));
    }

    // Three bad values: an unknown code, an empty value and a full word in place of a code.
    void badSettingLoggedOnce_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("unknown") << QByteArray("fr");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("word") << QByteArray("russian");
    }
    void badSettingLoggedOnce()
    {
        QFETCH(QByteArray, value);
        // Starting from English makes the fall-back to Russian visible.
        UiLanguage::apply(Language::English);
        {
            QFile f(settingsFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The INI text is written by hand so that the bad value reaches the file exactly as
            // given.
            f.write("[ui]\nlanguage=" + value + "\n");
        }
        const int before = int(logTexts().size());
        m_line->loadLanguageSetting();
        QCOMPARE(UiLanguage::current(), Language::Russian);
        const QStringList added = logTexts().mid(before);
        // Exactly one line per load, so a bad value is not reported twice.
        QCOMPARE(added.size(), 1);
        QVERIFY2(added.first().contains(QStringLiteral("station.ini")), qPrintable(added.first()));
        // The value appears in quotes, so the empty row expects a pair of quote marks with nothing
        // between them.
        QVERIFY2(added.first().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(value))),
                 qPrintable(added.first()));
    }

    void adjusterOnlyChangesLanguage()
    {
        AccessSession* session = access()->session();
        // The login and the window's announcement of the new level.
        const auto loginAs = [&](AccessLevelTypes level) {
            // Operator level is reached by logging out, not by a password.
            if (level == AccessLevel::ACCESS_OPERATOR) {
                session->logout();
            } else {
                // The password is set only once; the session keeps it, so later calls log in with
                // the same one.
                if (!session->hasPassword(level))
                    QVERIFY(session->setPassword(level, QStringLiteral("Pw-1")));
                QCOMPARE(session->login(level, QStringLiteral("Pw-1")).outcome,
                         AccessSession::Outcome::Accepted);
            }
            // The window is told the level separately from the session, and it enables the
            // language group from that.
            m_line->userLoggedIn(level);
        };
        loginAs(AccessLevel::ACCESS_OPERATOR);
        QVERIFY(!m_line->form()->languageGroupBox->isEnabled());
        loginAs(AccessLevel::ACCESS_TECHNOLOGIST);
        QVERIFY(!m_line->form()->languageGroupBox->isEnabled());
        loginAs(AccessLevel::ACCESS_ADJUSTER);
        QVERIFY(m_line->form()->languageGroupBox->isEnabled());
        // The adjuster's touch on the page switches at once.
        m_line->form()->englishLanguageButton->click();
        QCoreApplication::processEvents();
        QCOMPARE(UiLanguage::current(), Language::English);
        QCOMPARE(m_line->form()->lineTabTitle->text(), QStringLiteral("doser parameters"));
        m_line->form()->russianLanguageButton->click();
        QCoreApplication::processEvents();
        QCOMPARE(UiLanguage::current(), Language::Russian);
        QCOMPARE(m_line->form()->lineTabTitle->text(), QStringLiteral("параметры дозатора"));
        // A touch on the active language writes nothing.
        const int logged = int(logTexts().size());
        m_line->form()->russianLanguageButton->click();
        QCoreApplication::processEvents();
        QCOMPARE(int(logTexts().size()), logged);
        QVERIFY(m_line->form()->russianLanguageButton->isChecked());
        QVERIFY(!m_line->form()->englishLanguageButton->isChecked());
        // Returns to operator level, so the language group is disabled again for any later test.
        m_line->userLoggedIn(AccessLevel::ACCESS_OPERATOR);
    }

    void mainWindowTextsFit_data()
    {
        // The four rows cover each language with either the plain texts or the combo box items.
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("combos"); // the combo box items instead of the other texts
        QTest::newRow("ru") << false << false;
        QTest::newRow("en") << true << false;
        QTest::newRow("ru, combo items") << false << true;
        QTest::newRow("en, combo items") << true << true;
    }
    void mainWindowTextsFit()
    {
        QFETCH(bool, english);
        QFETCH(bool, combos);
        // The window must be shown and exposed before measuring, because text fit depends on the
        // laid-out sizes.
        switchTo(english ? Language::English : Language::Russian);
        m_line->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_line.get()));
        const QStringList clipped = TextFit::clippedTexts(m_line.get(), combos);
        // The window is hidden before the check, so a failure does not leave it on screen.
        m_line->hide();
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }
};

// Creates the QApplication that the widgets need and runs every private slot of LanguageTest.
QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
