// Access levels, login and password management, driven through the
// dialogs' own buttons. Modal message boxes are answered by a timer. The
// station has no password of its own: the tests give the site's passwords
// through the site's settings file (access.ini), as a site may, or set them
// on the first start.
#include "access/accesssession.h"
#include "platform/homepaths.h"
#include "storage/accesspasswords.h"
#include "storage/sqlitedatabase.h"
#include "ui/accessbutton.h"
#include "ui/accesslevelsdialog.h"
#include "ui/logindialog.h"
#include "ui/passworddialog.h"
#include "widgets/commandlineedit.h"
#include "widgets/keyboard.h"

#include "ui_accesslevelsdialog.h"
#include "ui_logindialog.h"
#include "ui_passworddialog.h"

#include <sodium.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{
// The site's passwords of these tests (access.ini: default and master).
const QString kDefaultPassword = QStringLiteral("Site-5150");
// Both passwords reach access.ini only as hashes written by init, so the tests type them in clear
// while the station sees only their hashes; withoutMasterPassword removes the master one again
// where a test needs it off.
const QString kMasterPassword = QStringLiteral("Master-8086");

// Every text given to the Qt message handler since init, of any type, so cleanup can scan it for
// typed passwords and initFails can look for the database error.
QStringList g_messages;
// The handler that was in place before initTestCase; captureMessages forwards to it so output
// still appears where it did before.
QtMessageHandler g_previousHandler = nullptr;
// Keeps each message before forwarding it, so a message is recorded even if the earlier handler
// does something else with it.
void captureMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_messages.append(text);
    // Forwarding only when a previous handler exists keeps a null pointer from being called.
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Clicks the button of every message box that comes up modally and keeps
// its text.
class ModalAnswerer : public QObject
{
public:
    // The timer starts at once because a modal box blocks the click that opened it in a nested
    // event loop; that loop still delivers this timer's ticks. An answerer must therefore exist
    // before the click, and only boxes shown during its lifetime are answered.
    ModalAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only the top modal widget is looked at; a modal dialog that is not a QMessageBox
            // casts to null and is left alone.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box not yet shown or still without buttons cannot be answered, so the tick does
            // nothing and the next one, 10 ms later, tries again.
            if (box && box->isVisible() && !box->buttons().isEmpty()) {
                // Texts are taken in the order the boxes appear, so a test can compare the whole
                // sequence, one entry per box.
                texts.append(box->text());
                // The smallest height over every button of every answered box, so touchSizes can
                // check the refusal box's buttons as well.
                for (QAbstractButton* b : box->buttons())
                    minButtonHeight = qMin(minButtonHeight, b->height());
                // The picture is taken while the box is still visible, before the click; a second
                // box in the same answerer overwrites the same file.
                if (!shotPath.isEmpty())
                    box->grab().save(shotPath);
                // Always the first button in the box's list; with more than one button the answer
                // depends on the box's own button order.
                box->buttons().constFirst()->click();
            }
        });
        // 10 ms between looks; the timer is a member, so it stops when the answerer goes out of
        // scope, which is why the tests put answerers in their own blocks.
        m_timer.start(10);
    }
    QStringList texts;
    // Starts at 1 << 20, that is 1048576, so with no box answered the minimum stays huge;
    // touchSizes therefore also checks that exactly one text was taken.
    int minButtonHeight = 1 << 20;
    QString shotPath; // where to save a picture of the box, when set

private:
    // Owned by the answerer and destroyed with it, ending the answering.
    QTimer m_timer;
};

// Returns the rows flattened as id, password, id, password in insertion order, so three rows give
// six entries and the passwords sit at indexes 1, 3 and 5. On a failed query it returns one entry
// starting with "error: ", which fails any comparison visibly.
QStringList table(SqliteDatabase& db)
{
    // A non-zero result marks failure, the same convention makeTable checks with 0.
    if (db.query(
            QStringLiteral("SELECT access_level_id, password FROM usersimple ORDER BY rowid")) != 0)
        return {QStringLiteral("error: ") + db.lastError()};
    return db.values();
}
} // namespace

class TstAccess : public QObject
{
    Q_OBJECT

private:
    // One temporary root for the whole run; each test gets a numbered subfolder, and everything is
    // removed when the object is destroyed.
    QTemporaryDir m_root;
    // Counts tests so each home folder name is new: 1, 2, 3 and so on.
    int m_n = 0;
    QString m_home;
    // Passwords typed during the current test; none may reach a log line.
    QStringList m_typed;

    // The path comes from HomePaths::dataDir, which init has pointed at this test's home through
    // LINE_STATION_HOME, so each test gets a new, empty user database file; call it only after
    // init.
    std::unique_ptr<SqliteDatabase> openUserDatabase()
    {
        return std::make_unique<SqliteDatabase>(HomePaths::dataDir() + "user.sqlite");
    }
    // The level lists carry each level's number as text in the item data, so a level is found by
    // data, not by row; a missing level gives -1.
    static int indexOfLevel(QComboBox* list, int level)
    {
        return list->findData(QString::number(level));
    }
    // Logs in through the button's dialog. Returns the texts of the message
    // boxes shown on the way.
    QStringList login(AccessButton& button, int level, const QString& password)
    {
        // Recorded before anything else so cleanup checks it even if the dialog never opens.
        m_typed.append(password);
        button.click();
        LoginDialog* dialog = button.loginDialog();
        // When no dialog appears, the one returned string can never equal an expected list of box
        // texts, so the caller's comparison fails.
        if (!dialog->isVisible())
            return {QStringLiteral("login dialog not shown")};
        Ui::LoginUserSimpleUI* ui = dialog->form();
        ui->usersList->setCurrentIndex(indexOfLevel(ui->usersList, level));
        ui->password->setText(password);
        // Made before the enter click because a refusal box blocks that click until answered. An
        // empty result means no box came up: the login was accepted or, for a level without
        // password, the editor opened instead.
        ModalAnswerer answerer;
        ui->enterButton->click();
        return answerer.texts;
    }
    // Builds a usersimple table from alternating id and password entries; a trailing odd entry is
    // skipped by the i + 1 bound.
    static void makeTable(SqliteDatabase& db, const QStringList& idsAndPasswords)
    {
        QCOMPARE(db.query(QStringLiteral(
                     "CREATE TABLE usersimple (access_level_id TEXT, password TEXT);")),
                 0);
        for (int i = 0; i + 1 < idsAndPasswords.size(); i += 2)
            QCOMPARE(db.query(QStringLiteral("INSERT INTO usersimple VALUES (?, ?)"),
                              {idsAndPasswords.at(i), idsAndPasswords.at(i + 1)}),
                     0);
    }

private slots:
    void initTestCase()
    {
        // Every test home lies under this root, so nothing can run without it.
        QVERIFY(m_root.isValid());
        // libsodium returns 0 on first initialisation and 1 when already initialised; only a
        // negative value is failure, hence the >= 0.
        QVERIFY(sodium_init() >= 0);
        // New hashes at the lowest cost.
        AccessPasswords::setHashCostForTests(crypto_pwhash_OPSLIMIT_MIN,
                                             crypto_pwhash_MEMLIMIT_MIN);
        // Installed once for the whole run; init clears the collected messages before each test.
        g_previousHandler = qInstallMessageHandler(captureMessages);
    }

    // Every test starts in a new home folder: no settings, no user database.
    void init()
    {
        // The home is a new numbered folder under the root, so no test sees another's settings or
        // database.
        m_home = m_root.filePath(QString::number(++m_n));
        // Set before any HomePaths call below so the data and settings folders resolve inside the
        // new home.
        qputenv("LINE_STATION_HOME", m_home.toLocal8Bit());
        // The data folder is needed by every test for the user database; the settings folder is
        // made only where settings are written.
        QVERIFY(HomePaths::ensureDir(HomePaths::dataDir()));
        // Each test's typed passwords and messages start empty, so cleanup judges only this test.
        m_typed.clear();
        g_messages.clear();
        // The tests of a fresh station have no site passwords; the others
        // get the site's default and master password.
        const QByteArray test = QTest::currentTestFunction();
        // Data-driven tests share their function name, so every row of them gets the site
        // passwords; only the two named fresh-station tests start without any.
        if (test != "newDatabase" && test != "firstStartAsksForPasswords") {
            QVERIFY(HomePaths::ensureDir(HomePaths::settingsDir()));
            // The QSettings object is destroyed at the end of the block, which writes the file
            // before the test body creates an AccessButton that reads it.
            QSettings file(AccessSettings::filePath(), QSettings::IniFormat);
            // Only hashes are written, under the _hash keys, as a site that never keeps clear
            // passwords would.
            file.setValue("passwords/default_hash", AccessPasswords::hash(kDefaultPassword));
            file.setValue("passwords/master_hash", AccessPasswords::hash(kMasterPassword));
        }
    }

    void cleanup()
    {
        // Every typed password is checked against every collected message, including messages from
        // tests that failed early.
        for (const QString& p : std::as_const(m_typed)) {
            // An empty password would be contained in every message, and one- or two-character
            // ones could match ordinary text by chance, so only passwords of three or more
            // characters are checked.
            if (p.size() < 3)
                continue;
            for (const QString& m : std::as_const(g_messages))
                QVERIFY2(!m.contains(p), qPrintable("a password reached the log: " + m));
        }
    }
    // Must run before the AccessButton loads the settings, since it removes the master hash
    // written by init; loginEntry calls it before opening the database.
    static void withoutMasterPassword()
    {
        QSettings file(AccessSettings::filePath(), QSettings::IniFormat);
        file.remove("passwords/master_hash");
    }

    // A new user database on a fresh home: every level's row, no password
    // at all (nothing above the operator opens), no master password, and no
    // password in the settings file.
    void newDatabase()
    {
        // Opening the database creates an empty file in the fresh data folder, so useUserDatabase
        // has to build the table itself.
        auto db = openUserDatabase();
        AccessButton button;
        // The spy is made before useUserDatabase so the start announcement is counted.
        QSignalSpy spy(&button, &AccessButton::userLoggedIn);
        QVERIFY(button.useUserDatabase(db.get()));
        QVERIFY(button.initialised());
        QCOMPARE(button.database(), db.get());

        // One row per level 1, 2 and 3, passwords empty: init wrote no site passwords for this
        // test, so no default fills them.
        QCOMPARE(table(*db), (QStringList{"1", "", "2", "", "3", ""}));
        // Started as operator, announced once.
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        QCOMPARE(button.text(), QStringLiteral("оператор"));
        // Exactly one announcement of the operator level at start.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<AccessLevelTypes>(), AccessLevel::ACCESS_OPERATOR);
        QVERIFY(!button.session()->masterPasswordSet());
        // The settings file may not exist at all on a fresh station; only when it opens is it
        // checked for any hash key.
        QFile settingsFile(AccessSettings::filePath());
        if (settingsFile.open(QIODevice::ReadOnly))
            QVERIFY(!settingsFile.readAll().contains("hash"));

        // A second useUserDatabase does nothing.
        QVERIFY(button.useUserDatabase(db.get()));
        QCOMPARE(table(*db).size(), 6);
        QCOMPARE(spy.size(), 1);
    }

    // Choosing another level moves nothing: the dialog keeps its size and
    // "✓" its place, with and without a password row or a status line.
    void loginDialogKeepsItsSize()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        button.click();
        LoginDialog* dialog = button.loginDialog();
        // Waiting for exposure makes the size and positions the laid-out ones rather than
        // defaults.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        Ui::LoginUserSimpleUI* ui = dialog->form();
        QVERIFY(ui->usersList->count() >= 2);
        // Starting from the first level and letting events run gives the reference size after
        // layout has settled.
        ui->usersList->setCurrentIndex(0);
        QCoreApplication::processEvents();
        const QSize size = dialog->size();
        const QPoint enter = ui->enterButton->mapTo(dialog, QPoint(0, 0));
        // Two rounds, so switching back from the last level to the first and revisiting each level
        // is checked too.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < ui->usersList->count(); ++i) {
                ui->usersList->setCurrentIndex(i);
                QCoreApplication::processEvents();
                QCOMPARE(dialog->size(), size);
                QCOMPARE(ui->enterButton->mapTo(dialog, QPoint(0, 0)), enter);
            }
        }
        dialog->hide();
    }

    // "✓" stands left of "✖" in the login dialog and in the password dialog.
    void confirmBeforeCloseInBothDialogs()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        button.click();
        Ui::LoginUserSimpleUI* login = button.loginDialog()->form();
        // Both buttons are compared by x in the login form, so "✓" must lie left of "✖".
        QVERIFY(login->enterButton->x() < login->closeButton->x());
        button.loginDialog()->hide();
        // The editor is opened directly for the adjuster level, without the levels list.
        button.editDialog()->ShowEditUserDialog(AccessLevel::ACCESS_ADJUSTER);
        auto* save = button.editDialog()->findChild<QPushButton*>(QStringLiteral("saveButton"));
        auto* close = button.editDialog()->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(save && close);
        // Positions are read only after the editor is exposed, so they are the laid-out ones.
        QVERIFY(QTest::qWaitForWindowExposed(button.editDialog()));
        QVERIFY(save->x() < close->x());
        button.editDialog()->hide();
    }

    // The first start on site: a level without password asks for one before
    // anything else; whoever sets it first sets it (then only the adjuster
    // changes it), it is logged, and it opens the level from then on.
    void firstStartAsksForPasswords()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        // The spy starts after useUserDatabase, so only lines from setting the password are
        // counted.
        QSignalSpy lines(&button, &AccessButton::logLine);
        button.click();
        LoginDialog* dialog = button.loginDialog();
        Ui::LoginUserSimpleUI* ui = dialog->form();
        // Level 1, the adjuster, has no password in this fresh database, so the dialog shows the
        // hint instead of asking.
        ui->usersList->setCurrentIndex(indexOfLevel(ui->usersList, 1));
        QVERIFY(!ui->statusLabel->isHidden());
        QCOMPARE(ui->statusLabel->text(),
                 QStringLiteral("пароль не задан: нажмите ✓, чтобы задать его"));
        {
            // No box appears: enter on a level without password opens the editor rather than
            // checking anything.
            ModalAnswerer answerer;
            ui->enterButton->click();
            QVERIFY(answerer.texts.isEmpty());
        }
        QVERIFY(!dialog->isVisible());
        PasswordDialog* editor = button.editDialog();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->editedLevel(), AccessLevel::ACCESS_ADJUSTER);
        // Setting a password does not log in; the session stays at the operator until a real
        // login.
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        m_typed << QStringLiteral("Fresh-Adj-1");
        editor->form()->passwordFirst->setText(QStringLiteral("Fresh-Adj-1"));
        editor->form()->passwordSecond->setText(QStringLiteral("Fresh-Adj-1"));
        editor->form()->saveButton->click();
        QVERIFY(!editor->isVisible());
        QVERIFY(dialog->isVisible()); // back to the login
        // One line, and its text holds only the level's name, never the password.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0).toString(), QStringLiteral("задан пароль уровня наладчик"));
        const QStringList rows = table(*db);
        // Index 1 is the adjuster's stored password, index 3 the technologist's, following table's
        // flattening.
        QVERIFY(AccessPasswords::matches(rows.at(1), QStringLiteral("Fresh-Adj-1")));
        QCOMPARE(rows.at(3), QString("")); // the technologist still has none
        dialog->hide();

        // Set now: the level asks for its password, and an operator can no
        // longer replace it through the editor.
        QCOMPARE(login(button, 1, QStringLiteral("wrong-1")),
                 QStringList{QStringLiteral("ошибка ввода пароля")});
        dialog->hide();
        // Reopened directly while still at the operator level, to try replacing a password that is
        // now set.
        editor->ShowEditUserDialog(AccessLevel::ACCESS_ADJUSTER);
        editor->form()->passwordFirst->setText(QStringLiteral("Taken-2"));
        editor->form()->passwordSecond->setText(QStringLiteral("Taken-2"));
        // Recorded so cleanup checks that the refused password never reached a log line.
        m_typed << QStringLiteral("Taken-2");
        {
            ModalAnswerer answerer;
            editor->form()->saveButton->click();
            QCOMPARE(answerer.texts, QStringList{QStringLiteral(
                                         "пароль этого уровня может сменить только наладчик")});
        }
        // Closing the editor after the refusal leaves the stored password as the first one set,
        // which the next login proves.
        editor->form()->closeButton->click();
        dialog->hide();
        // The first password set now opens the adjuster level.
        QVERIFY(login(button, 1, QStringLiteral("Fresh-Adj-1")).isEmpty());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_ADJUSTER);
    }

    // Five wrong passwords lock the level; the box and the dialog's status
    // line show the time left, the event log gets every failure and the
    // lockout, and the right password is refused until the time is up.
    void lockoutShownWithTimeLeft()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        // A fixed wall-clock start in milliseconds; only its differences matter to the test.
        qint64 wall = 1'800'000'000'000;
        qint64 mono = 0;
        // Both clocks read these locals by reference, so moving wall or mono moves the session's
        // time without waiting.
        button.session()->setClocks([&wall] { return wall; }, [&mono] { return mono; });
        QSignalSpy lines(&button, &AccessButton::logLine);
        QStringList boxes;
        for (int i = 0; i < AccessSession::kFailuresBeforeLockout; ++i) {
            wall += AccessSession::kLockoutMs; // past any wait
            // Only the last attempt's boxes are kept; the earlier ones show the plain refusal, the
            // fifth the lockout with the time left.
            boxes = login(button, 2, QStringLiteral("bad-%1").arg(i));
            button.loginDialog()->hide();
        }
        QCOMPARE(boxes, QStringList{QStringLiteral(
                            "вход для уровня технолог заблокирован после 5 неудачных попыток, "
                            "осталось 5:00")});
        // One log line per failure plus one for the lockout: 5 + 1 = 6.
        QCOMPARE(lines.size(), AccessSession::kFailuresBeforeLockout + 1);
        QCOMPARE(lines.last().at(0).toString(),
                 QStringLiteral("технолог: вход заблокирован на 5 мин после 5 неудачных попыток"));
        // One minute later by the wall clock, with the monotonic clock unchanged, the time left
        // drops from 5:00 to 4:00, so the wait is measured on the wall clock.
        wall += 60 * 1000;
        QCOMPARE(login(button, 2, kDefaultPassword),
                 QStringList{QStringLiteral("вход для уровня технолог заблокирован после 5 "
                                            "неудачных попыток, осталось 4:00")});
        // The dialog's status line repeats the time left after the refused attempt.
        QCOMPARE(button.loginDialog()->form()->statusLabel->text(),
                 QStringLiteral("вход заблокирован, осталось 4:00"));
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        button.loginDialog()->hide();
        // Four more minutes makes 60 000 + 240 000 = 300 000 ms since the lockout, its full five
        // minutes; the correct password is accepted at exactly that point.
        wall += 4 * 60 * 1000;
        QVERIFY(login(button, 2, kDefaultPassword).isEmpty());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_TECHNOLOGIST);
    }

    // A touch anywhere in the application keeps the level; the site's idle
    // time without one returns to the operator.
    void idleReturnAfterNoTouch()
    {
        {
            // Written in its own block so the file is flushed before the button reads the idle
            // time.
            QSettings station(HomePaths::settingsDir() + "station.ini", QSettings::IniFormat);
            station.setValue("access/idle_logout_minutes", 2);
        }
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        // Two minutes from station.ini become 2 × 60 × 1000 = 120 000 ms.
        QCOMPARE(button.session()->idleLogoutMs(), 2 * 60 * 1000);
        qint64 mono = 0;
        qint64 wall = 1'800'000'000'000;
        // The idle check reads the monotonic clock, so the wall clock is never advanced here.
        button.session()->setClocks([&wall] { return wall; }, [&mono] { return mono; });
        QVERIFY(login(button, 1, kDefaultPassword).isEmpty());
        // Made after the login so only the idle return is counted.
        QSignalSpy lines(&button, &AccessButton::logLine);
        // A separate top-level widget shows that a touch outside the access button still counts as
        // activity.
        QWidget elsewhere;
        elsewhere.show();
        // Traced: the click lands at 119 999 ms, just under the limit, and restarts idle time.
        // Then 119 999 ms more stays under 120 000, so the level holds; one more millisecond
        // reaches 120 000 and returns to the operator. Without the click the first check would
        // already log out.
        mono += 2 * 60 * 1000 - 1;
        QTest::mouseClick(&elsewhere, Qt::LeftButton);
        mono += 2 * 60 * 1000 - 1;
        button.session()->checkIdle();
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_ADJUSTER);
        mono += 1;
        button.session()->checkIdle();
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        QCOMPARE(button.text(), QStringLiteral("оператор"));
        // Exactly one line, for the return to the operator.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0).toString(),
                 QStringLiteral("нет действий 2 мин: возврат к уровню оператор"));
    }

    void levelNames_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        // Any number outside 1 to 3, including 0, 4 and negative values, gets the authorisation
        // error name.
        QTest::newRow("root") << 0 << QStringLiteral("ошибка авторизации");
        QTest::newRow("adjuster") << 1 << QStringLiteral("наладчик");
        QTest::newRow("technologist") << 2 << QStringLiteral("технолог");
        QTest::newRow("operator") << 3 << QStringLiteral("оператор");
        QTest::newRow("deny") << 4 << QStringLiteral("ошибка авторизации");
        QTest::newRow("other") << -7 << QStringLiteral("ошибка авторизации");
    }
    void levelNames()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        QCOMPARE(AccessButton::accessLevelName(level), name);
    }

    // Every start begins at the operator level; the operator's password is
    // cleared on every start; a level above the operator found without
    // password gets the site's own default password (when the site set one);
    // clear passwords of an older station are replaced by their hashes.
    void startLevel_data()
    {
        // Each row is a flattened table: id, password, id, password.
        QTest::addColumn<QStringList>("rows");
        // An operator password written by hand is cleared at start; the clear "a1" and "t2" become
        // hashes.
        QTest::newRow("operator password set by hand")
            << QStringList{"1", "a1", "2", "t2", "3", "op3"};
        QTest::newRow("technologist empty") << QStringList{"1", "a1", "2", "", "3", ""};
        // The operator row here holds "x" while the adjuster is empty; the adjuster gets the
        // default, the operator is cleared.
        QTest::newRow("adjuster empty") << QStringList{"1", "", "2", "", "3", "x"};
        // The operator row stored first shows the rules follow each row's level, not its position.
        QTest::newRow("operator row first") << QStringList{"3", "x", "1", "", "2", ""};
    }
    void startLevel()
    {
        QFETCH(QStringList, rows);
        auto db = openUserDatabase();
        // The table exists before the button starts, so useUserDatabase rewrites rows it finds
        // rather than creating them.
        makeTable(*db, rows);
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        QCOMPARE(button.text(), QStringLiteral("оператор"));
        // Rows keep their count and order, so ids can be compared entry by entry.
        const QStringList after = table(*db);
        QCOMPARE(after.size(), rows.size());
        for (int i = 0; i < rows.size(); i += 2) {
            QCOMPARE(after.at(i), rows.at(i));
            const QString stored = after.at(i + 1);
            // Traced for the second row set: "3" becomes empty, "1" with "a1" becomes a hash
            // matching "a1", and "2" with empty becomes a hash matching the default password.
            if (rows.at(i) == QLatin1String("3")) {
                QCOMPARE(stored, QString(""));
            } else {
                const QString expected =
                    rows.at(i + 1).isEmpty() ? kDefaultPassword : rows.at(i + 1);
                QVERIFY(AccessPasswords::isHash(stored));
                QVERIFY(AccessPasswords::matches(stored, expected));
            }
        }
        // Nobody enters a level above the operator without a password.
        for (int level : {1, 2})
            QCOMPARE(login(button, level, QString()),
                     QStringList{QStringLiteral("ошибка ввода пароля")});
        // The two refused empty logins leave the session at the operator.
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
    }

    // A user table of an older version that still holds its factory
    // password keeps working (a site's stored passwords survive the
    // upgrade), and every start writes a line that asks to change it.
    void olderFactoryPasswordNoted()
    {
        auto db = openUserDatabase();
        // The adjuster row holds a fixed older-version hash string, the technologist a fresh hash
        // of its own password.
        makeTable(*db, {"1",
                        QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$qXV8BptYDkohS3uvMlELyw$m/"
                                       "NarL8p5xKI66o456UGRh/5urU8H31ZaJuLptfksiQ"),
                        "2", AccessPasswords::hash(QStringLiteral("Own-Tech")), "3", ""});
        AccessButton button;
        // Made before useUserDatabase, since the note is written during the start.
        QSignalSpy lines(&button, &AccessButton::logLine);
        QVERIFY(button.useUserDatabase(db.get()));
        // One line only: the technologist's own hash brings no note.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0).toString(),
                 QStringLiteral("наладчик: пароль старой версии не менялся, смените его"));
        m_typed << QStringLiteral("Own-Tech");
        // Recorded before the login so cleanup checks this password too.
        QVERIFY(login(button, 2, QStringLiteral("Own-Tech")).isEmpty());
    }

    void initFails()
    {
        {
            AccessButton button;
            // A null database is refused without marking the button initialised.
            QVERIFY(!button.useUserDatabase(nullptr));
            QVERIFY(!button.initialised());
        }
        // 4096 bytes of 'x' over the database file make it something SQLite will not accept.
        QFile junk(HomePaths::dataDir() + "user.sqlite");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        auto db = openUserDatabase();
        QVERIFY(db->isOpen()); // SQLite reads the file only at the first statement
        AccessButton button;
        // The first statement fails, so the start is refused here.
        QVERIFY(!button.useUserDatabase(db.get()));
        QVERIFY(!button.initialised());
        // A failed start keeps no database and creates no login dialog.
        QCOMPARE(button.database(), nullptr);
        QVERIFY(!button.loginDialog());
        // The failure reaches the Qt log, collected by captureMessages.
        QVERIFY(g_messages.contains(QStringLiteral("user database: file is not a database")));
    }

    void loginEntry_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("password");
        // master says whether the master hash stays in the settings; when false, the test removes
        // it before the start.
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("adjuster") << 1 << kDefaultPassword << false << true;
        QTest::newRow("technologist") << 2 << kDefaultPassword << false << true;
        QTest::newRow("wrong password") << 1 << QStringLiteral("12345") << false << false;
        // Even with the master password enabled, an empty password does not open the adjuster.
        QTest::newRow("empty for adjuster") << 1 << QString() << true << false;
        QTest::newRow("master, enabled, adjuster") << 1 << kMasterPassword << true << true;
        QTest::newRow("master, enabled, technologist") << 2 << kMasterPassword << true << true;
        // The master password opens nothing once its hash is removed from the settings.
        QTest::newRow("master, not enabled") << 1 << kMasterPassword << false << false;
        QTest::newRow("operator") << 3 << QString() << false << true;
    }
    void loginEntry()
    {
        QFETCH(int, level);
        QFETCH(QString, password);
        QFETCH(bool, master);
        QFETCH(bool, accepted);
        // Removed before the button loads the settings, or the master hash from init would still
        // count.
        if (!master)
            withoutMasterPassword();
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        QCOMPARE(button.session()->masterPasswordSet(), master);
        // Start from another level than the one logged into.
        if (level != AccessLevel::ACCESS_TECHNOLOGIST)
            QVERIFY(login(button, AccessLevel::ACCESS_TECHNOLOGIST, kDefaultPassword).isEmpty());
        // The level before the tested login, to show a refusal leaves it unchanged.
        const AccessLevelTypes before = button.session()->level();
        // Made after the preparatory login so only the tested login is counted.
        QSignalSpy spy(&button, &AccessButton::userLoggedIn);

        const QStringList boxes = login(button, level, password);
        LoginDialog* dialog = button.loginDialog();
        if (accepted) {
            QVERIFY(boxes.isEmpty());
            QCOMPARE(int(button.session()->level()), level);
            QCOMPARE(spy.size(), 1);
            QCOMPARE(int(spy.at(0).at(0).value<AccessLevelTypes>()), level);
            // The button then shows the name of the level entered.
            QCOMPARE(button.text(), AccessButton::accessLevelName(level));
            QVERIFY(!dialog->isVisible());
        } else {
            // A refusal shows one box, keeps the level, announces nothing, keeps the dialog open
            // and empties the typed password.
            QCOMPARE(boxes, QStringList{QStringLiteral("ошибка ввода пароля")});
            QCOMPARE(button.session()->level(), before);
            QCOMPARE(spy.size(), 0);
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->form()->password->text().isEmpty());
            dialog->form()->closeButton->click();
            QVERIFY(!dialog->isVisible());
        }
    }

    void operatorNeedsNoPassword()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        button.click();
        Ui::LoginUserSimpleUI* ui = button.loginDialog()->form();
        // Shown for the operator: the list stands on "оператор", no password.
        QCOMPARE(ui->usersList->count(), 3);
        QCOMPARE(ui->usersList->currentText(), QStringLiteral("оператор"));
        QVERIFY(ui->password->isHidden());
        QVERIFY(ui->passwordLabel->isHidden());
        // Choosing the adjuster shows the password field.
        ui->usersList->setCurrentIndex(indexOfLevel(ui->usersList, 1));
        QVERIFY(!ui->password->isHidden());
        // Something typed for the adjuster is not sent with the operator.
        ui->password->setText(QStringLiteral("typed"));
        m_typed.append(QStringLiteral("typed"));
        // Back on the operator the field hides again, and the text typed for the adjuster is not
        // used for the operator's login.
        ui->usersList->setCurrentIndex(indexOfLevel(ui->usersList, 3));
        QVERIFY(ui->password->isHidden());
        ModalAnswerer answerer;
        // No box: the operator logs in without any password check.
        ui->enterButton->click();
        QVERIFY(answerer.texts.isEmpty());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        QVERIFY(!button.loginDialog()->isVisible());
    }

    // The password is typed on the full-size on-screen keyboard, masked
    // there too, and the enter button then logs in.
    void passwordOnKeyboard()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        button.click();
        Ui::LoginUserSimpleUI* ui = button.loginDialog()->form();
        ui->usersList->setCurrentIndex(indexOfLevel(ui->usersList, 2));
        CommandLineEdit* field = ui->password;
        // Passwords use the full-size on-screen keyboard.
        QCOMPARE(field->keyboardType(), Keyboard::FullsizeKeyboard);
        // No protocol is set, so the field sends no command.
        QCOMPARE(field->protocol(), Command_Types::NONE_PROTOCOL);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // qOverload picks the int, int, QString form of the signal, the one counted below.
        QSignalSpy commands(field, qOverload<int, int, QString>(&CommandLineEdit::commandEntered));
        // A click on the field opens its keyboard.
        QTest::mouseClick(field, Qt::LeftButton);
        Keyboard* keyboard = field->keyboard();
        QVERIFY(keyboard && keyboard->isVisible());
        // The keyboard's caption names the field being typed into.
        QCOMPARE(keyboard->captionView()->toPlainText(), QStringLiteral("пароль"));
        QCOMPARE(keyboard->entryLine()->echoMode(), QLineEdit::Password);
        m_typed.append(kDefaultPassword);
        for (QChar c : kDefaultPassword)
            keyboard->typeCharacter(c);
        // Enter on the keyboard copies its text into the field and closes the keyboard.
        keyboard->enterButton()->click();
        QVERIFY(!keyboard->isVisible());
        QCOMPARE(field->text(), kDefaultPassword);
        QCOMPARE(commands.size(), 0); // a password is never sent as a command
        ModalAnswerer answerer;
        ui->enterButton->click();
        QVERIFY(answerer.texts.isEmpty());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_TECHNOLOGIST);
    }

    void manageButtonOnlyForAdjuster_data()
    {
        // Only the adjuster gets the manage button.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("adjuster") << 1 << true;
        QTest::newRow("technologist") << 2 << false;
        QTest::newRow("operator") << 3 << false;
    }
    void manageButtonOnlyForAdjuster()
    {
        QFETCH(int, level);
        QFETCH(bool, enabled);
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        // The operator is the start level, so only the other two levels log in first.
        if (level != AccessLevel::ACCESS_OPERATOR)
            QVERIFY(login(button, level, kDefaultPassword).isEmpty());
        // Clicking again reopens the login dialog at the current level.
        button.click();
        Ui::LoginUserSimpleUI* ui = button.loginDialog()->form();
        QCOMPARE(ui->manageButton->isEnabled(), enabled);
        // The list stands on the current level; its password field is hidden only for the
        // operator.
        QCOMPARE(ui->usersList->currentData().toString(), QString::number(level));
        QCOMPARE(ui->password->isHidden(), level == AccessLevel::ACCESS_OPERATOR);
    }

    // Adjuster changes the technologist's password through the three
    // dialogs: a mismatch writes nothing, a saved password counts from the
    // next login, and the adjuster stays logged in.
    void changePasswordFlow()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        QVERIFY(login(button, 1, kDefaultPassword).isEmpty());
        // Snapshot of the table, to show a refused save writes nothing.
        const QStringList before = table(*db);

        button.click();
        LoginDialog* loginDialog = button.loginDialog();
        AccessLevelsDialog* list = button.manageDialog();
        PasswordDialog* editor = button.editDialog();
        // The manage button hides the login dialog and shows the levels list.
        loginDialog->form()->manageButton->click();
        QVERIFY(!loginDialog->isVisible());
        QVERIFY(list->isVisible());

        QTableWidget* userTable = list->form()->userTable;
        // Two rows: the operator has no password to change, so it is not listed.
        QCOMPARE(userTable->rowCount(), 2);
        QCOMPARE(userTable->item(0, 0)->text(), QStringLiteral("наладчик"));
        QCOMPARE(userTable->item(1, 0)->text(), QStringLiteral("технолог"));
        QCOMPARE(userTable->horizontalHeaderItem(0)->text(), QStringLiteral("уровень доступа"));
        const QRect cell = userTable->visualItemRect(userTable->item(1, 0));
        // The click goes to the viewport at the cell's centre, as a touch would.
        QTest::mouseClick(userTable->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(list->selectedLevel(), AccessLevel::ACCESS_TECHNOLOGIST);
        list->form()->editButton->click();
        QVERIFY(!list->isVisible());
        QVERIFY(editor->isVisible());

        Ui::EditUserSimpleUI* ui = editor->form();
        // The editor lists only the selected level.
        QCOMPARE(ui->usersList->count(), 1);
        QCOMPARE(ui->usersList->currentText(), QStringLiteral("технолог"));
        QVERIFY(!ui->passwordFirst->isHidden());
        QVERIFY(!ui->passwordSecond->isHidden());

        // Both recorded so cleanup checks neither reached a log line.
        m_typed << QStringLiteral("24680") << QStringLiteral("24681");
        ui->passwordFirst->setText(QStringLiteral("24680"));
        ui->passwordSecond->setText(QStringLiteral("24681"));
        {
            ModalAnswerer answerer;
            ui->saveButton->click();
            // Mismatched fields give one box; the editor stays open and the table stays as it was.
            QCOMPARE(answerer.texts, QStringList{QStringLiteral("пароли не совподают")});
        }
        QVERIFY(editor->isVisible());
        QCOMPARE(table(*db), before);

        ui->passwordSecond->setText(QStringLiteral("24680"));
        // Made before the save to show that saving logs nobody in.
        QSignalSpy loggedIn(&button, &AccessButton::userLoggedIn);
        ui->saveButton->click();
        QVERIFY(!editor->isVisible());
        QVERIFY(list->isVisible());
        const QStringList after = table(*db);
        // The adjuster's row is untouched; only the technologist's holds a new hash.
        QCOMPARE(after.at(1), before.at(1));
        QVERIFY(AccessPasswords::isHash(after.at(3)));
        QVERIFY(AccessPasswords::matches(after.at(3), QStringLiteral("24680")));
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_ADJUSTER);
        QCOMPARE(loggedIn.size(), 0);

        // Closing the list returns to the login dialog.
        list->form()->closeButton->click();
        QVERIFY(!list->isVisible());
        QVERIFY(loginDialog->isVisible());
        loginDialog->form()->closeButton->click();

        // The technologist's old password is refused after the change.
        QCOMPARE(login(button, 2, kDefaultPassword),
                 QStringList{QStringLiteral("ошибка ввода пароля")});
        // Closing after the refusal lets the next login reopen the dialog with a fresh click.
        loginDialog->form()->closeButton->click();
        QVERIFY(login(button, 2, QStringLiteral("24680")).isEmpty());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_TECHNOLOGIST);
    }

    // Two equal empty passwords are refused for the levels above the
    // operator: the stored password stays, and the next start is at the
    // operator level.
    void emptyPasswordRefused_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("adjuster") << 1;
        QTest::newRow("technologist") << 2;
    }
    void emptyPasswordRefused()
    {
        QFETCH(int, level);
        auto db = openUserDatabase();
        {
            AccessButton button;
            QVERIFY(button.useUserDatabase(db.get()));
            // Logged in as adjuster, the only level allowed to change passwords.
            QVERIFY(login(button, 1, kDefaultPassword).isEmpty());
            const QStringList before = table(*db);
            PasswordDialog* editor = button.editDialog();
            // The row's int becomes the level type the editor expects.
            editor->ShowEditUserDialog(AccessLevelTypes(level));
            Ui::EditUserSimpleUI* ui = editor->form();
            QVERIFY(ui->passwordFirst->text().isEmpty());
            QVERIFY(ui->passwordSecond->text().isEmpty());
            ModalAnswerer answerer;
            ui->saveButton->click();
            // Two empty fields give one box; the editor stays, the table and the adjuster's
            // session are unchanged.
            QCOMPARE(answerer.texts, QStringList{QStringLiteral("пароль не может быть пустым")});
            QVERIFY(editor->isVisible());
            QCOMPARE(table(*db), before);
            QCOMPARE(button.session()->level(), AccessLevel::ACCESS_ADJUSTER);
            ui->closeButton->click();
        }
        // A second start on the same database, as after a restart.
        AccessButton next;
        QVERIFY(next.useUserDatabase(db.get()));
        QCOMPARE(next.session()->level(), AccessLevel::ACCESS_OPERATOR);
        QCOMPARE(next.text(), QStringLiteral("оператор"));
        // Empty stays refused and the default opens the level, so the stored password survived the
        // refused save.
        QCOMPARE(login(next, level, QString()), QStringList{QStringLiteral("ошибка ввода пароля")});
        QVERIFY(login(next, level, kDefaultPassword).isEmpty());
    }

    // Without the hashing library a stored hash is never compared as a clear
    // text: the login fails closed with its own message.
    void failsClosedWithoutLibrary()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        // Index 1 is the adjuster's hash, written from the site default at start.
        const QString stored = table(*db).at(1);
        QVERIFY(AccessPasswords::isHash(stored));
        // Everything that needs the library off runs between these two calls and is checked only
        // afterwards, so a failing check cannot leave the library off for later tests.
        AccessPasswords::setUnavailableForTests(true);
        const bool hashTextMatches = AccessPasswords::matches(stored, stored);
        const bool passwordMatches = AccessPasswords::matches(stored, kDefaultPassword);
        // Typing the stored hash text itself must not open the level.
        const QStringList withHash = login(button, 1, stored);
        const QStringList withPassword = login(button, 2, kDefaultPassword);
        const AccessLevelTypes level = button.session()->level();
        AccessPasswords::setUnavailableForTests(false);
        QVERIFY(!hashTextMatches);
        QVERIFY(!passwordMatches);
        const QString refused = QStringLiteral("ошибка проверки пароля: вход невозможен");
        QCOMPARE(withHash, QStringList{refused});
        QCOMPARE(withPassword, QStringList{refused});
        // The failed logins left the session at the operator.
        QCOMPARE(level, AccessLevel::ACCESS_OPERATOR);
        button.loginDialog()->hide();
        // The operator needs no password and still gets in.
        QVERIFY(login(button, 3, QString()).isEmpty());
    }

    // Until a row is clicked the editor opens for the level that was current
    // when the list was made: the start level, the operator, without fields.
    void editorBeforeAnyRowClicked()
    {
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        QVERIFY(login(button, 1, kDefaultPassword).isEmpty());
        // The list is shown directly, so no row was ever clicked and the edit button works on the
        // level current when the list was made.
        button.manageDialog()->show();
        button.manageDialog()->form()->editButton->click();
        PasswordDialog* editor = button.editDialog();
        QVERIFY(editor->isVisible());
        // That level is the start level, the operator, so the editor offers no password fields.
        QCOMPARE(editor->editedLevel(), AccessLevel::ACCESS_OPERATOR);
        QCOMPARE(editor->form()->usersList->currentText(), QStringLiteral("оператор"));
        QVERIFY(editor->form()->passwordFirst->isHidden());
        QVERIFY(editor->form()->passwordSecondLabel->isHidden());
        editor->form()->closeButton->click();
        QVERIFY(!editor->isVisible());
        // Closing the editor returns to the levels list.
        QVERIFY(button.manageDialog()->isVisible());
    }

    // Empty passwords in the site's settings set nothing: the levels stay
    // without password and ask for one, the start is at the operator.
    void emptySiteSettings()
    {
        QVERIFY(HomePaths::ensureDir(HomePaths::settingsDir()));
        {
            QSettings file(AccessSettings::filePath(), QSettings::IniFormat);
            // Both keys set empty, so the default hash written by init is overwritten with
            // nothing.
            file.setValue("passwords/default", "");
            file.setValue("passwords/default_hash", "");
        }
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        const QStringList rows = table(*db);
        // Indexes 1 and 3 are the adjuster's and technologist's passwords, both still empty.
        for (int i : {1, 3})
            QCOMPARE(rows.at(i), QString(""));
        // No box appears: a level without password opens the editor instead of logging in.
        QVERIFY(login(button, 2, QString()).isEmpty());
        QVERIFY(button.editDialog()->isVisible());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_OPERATOR);
        // Closing the editor and hiding the login dialog leaves no window open.
        button.editDialog()->form()->closeButton->click();
        button.loginDialog()->hide();
    }

    // A site sets its own passwords in clear in the settings file; the
    // station keeps only their hashes.
    void siteSettings()
    {
        QVERIFY(HomePaths::ensureDir(HomePaths::settingsDir()));
        {
            QSettings file(AccessSettings::filePath(), QSettings::IniFormat);
            // Clear passwords replace the hashes init wrote; the old master password is later
            // refused.
            file.setValue("passwords/default", "31415");
            file.setValue("passwords/master", "27182");
        }
        // Recorded so cleanup checks these passwords against every log line.
        m_typed << QStringLiteral("31415") << QStringLiteral("27182");
        auto db = openUserDatabase();
        AccessButton button;
        // Made before useUserDatabase, since the start writes the lines.
        QSignalSpy lines(&button, &AccessButton::logLine);
        QVERIFY(button.useUserDatabase(db.get()));
        // The change of the site's settings is logged, without the passwords.
        QCOMPARE(lines.size(), 2);
        // Only the fact of the change is logged, never the password.
        QCOMPARE(lines.at(0).at(0).toString(),
                 QStringLiteral("access.ini: задан пароль по умолчанию"));
        QCOMPARE(lines.at(1).at(0).toString(), QStringLiteral("access.ini: задан мастер-пароль"));

        QFile settingsFile(AccessSettings::filePath());
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        const QByteArray text = settingsFile.readAll();
        // Neither clear password remains anywhere in the file.
        QVERIFY(!text.contains("31415"));
        QVERIFY(!text.contains("27182"));
        QSettings file(AccessSettings::filePath(), QSettings::IniFormat);
        // The clear keys are removed, so the next start finds only hashes.
        QVERIFY(!file.contains("passwords/default"));
        QVERIFY(!file.contains("passwords/master"));

        // The adjuster's row now matches the new default.
        QVERIFY(AccessPasswords::matches(table(*db).at(1), QStringLiteral("31415")));
        // The master password hashed by init no longer opens anything.
        QCOMPARE(login(button, 1, kMasterPassword),
                 QStringList{QStringLiteral("ошибка ввода пароля")});
        button.loginDialog()->form()->closeButton->click();
        // The new master password opens the technologist, the new default the adjuster.
        QVERIFY(login(button, 2, QStringLiteral("27182")).isEmpty());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_TECHNOLOGIST);
        QVERIFY(login(button, 1, QStringLiteral("31415")).isEmpty());
        QCOMPARE(button.session()->level(), AccessLevel::ACCESS_ADJUSTER);
    }

    // A damaged master hash switches the master password off.
    void unreadableMasterHash()
    {
        QVERIFY(HomePaths::ensureDir(HomePaths::settingsDir()));
        {
            QSettings file(AccessSettings::filePath(), QSettings::IniFormat);
            // A value that is not a hash stands in the master key.
            file.setValue("passwords/master_hash", "garbage");
        }
        // Loading alone shows the master hash dropped while the default from init is kept.
        const AccessSettings settings = AccessSettings::load();
        QVERIFY(settings.masterPasswordHash().isEmpty());
        QVERIFY(AccessPasswords::matches(settings.defaultPasswordHash(), kDefaultPassword));
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        QVERIFY(!button.session()->masterPasswordSet());
        // The old master password and an empty one are both refused.
        QCOMPARE(login(button, 1, kMasterPassword),
                 QStringList{QStringLiteral("ошибка ввода пароля")});
        QCOMPARE(login(button, 1, QString()), QStringList{QStringLiteral("ошибка ввода пароля")});
        button.loginDialog()->form()->closeButton->click();
    }

    // Touch sizes on the 1024 x 600 panel with the station's 14-point font:
    // every button at least 48 pixels high, nothing outside its dialog.
    // With LINE_SHOT_DIR set, the dialogs are also saved as pictures.
    void touchSizes()
    {
        // Saved so the application font is put back at the end.
        const QFont oldFont = QApplication::font();
        QFont font = oldFont;
        font.setPointSize(14);
        // Set before the button exists so its dialogs are made with the 14-point font.
        QApplication::setFont(font);
        auto db = openUserDatabase();
        AccessButton button;
        QVERIFY(button.useUserDatabase(db.get()));
        // Logged in as adjuster so the levels list may open.
        QVERIFY(login(button, 1, kDefaultPassword).isEmpty());
        button.click();
        button.editDialog()->ShowEditUserDialog(AccessLevel::ACCESS_TECHNOLOGIST);
        button.manageDialog()->show();
        const QString shots = qEnvironmentVariable("LINE_SHOT_DIR");
        const QList<QDialog*> dialogs{button.loginDialog(), button.manageDialog(),
                                      button.editDialog()};
        QCoreApplication::processEvents(); // pending layout of the shown dialogs
        for (QDialog* dialog : dialogs) {
            QVERIFY(dialog->isVisible());
            // Each dialog fits the 1024 × 600 panel.
            QVERIFY(dialog->width() <= 1024 && dialog->height() <= 600);
            const QRect inside = dialog->rect();
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                // Only visible direct children of the dialog are checked against its rectangle;
                // separate windows are skipped.
                if (!w->isVisible() || w->isWindow() || w->parentWidget() != dialog)
                    continue;
                QVERIFY2(inside.contains(w->geometry()), qPrintable(w->objectName()));
            }
            // Every visible push button, at any depth, must be at least 48 pixels high.
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->isVisible())
                    QVERIFY2(b->height() >= 48, qPrintable(b->objectName()));
            }
            if (!shots.isEmpty())
                dialog->grab().save(shots + "/" + dialog->metaObject()->className() + ".png");
        }
        // The refusal box of the login dialog.
        button.manageDialog()->hide();
        button.editDialog()->hide();
        Ui::LoginUserSimpleUI* ui = button.loginDialog()->form();
        // A wrong password, so enter brings up the refusal box.
        ui->password->setText(QStringLiteral("00000"));
        m_typed.append(QStringLiteral("00000"));
        {
            ModalAnswerer answerer;
            if (!shots.isEmpty())
                answerer.shotPath = shots + "/LoginUserSimpleRefusal.png";
            ui->enterButton->click();
            QCOMPARE(answerer.texts.size(), 1);
            // The refusal box's buttons meet the same 48-pixel minimum.
            QVERIFY(answerer.minButtonHeight >= 48);
        }
        QApplication::setFont(oldFont);
    }

    void hashes()
    {
        bool ok = false;
        // ok reports whether hashing succeeded.
        const QString a = AccessPasswords::hash(QStringLiteral("пароль 1"), &ok);
        QVERIFY(ok);
        const QString b = AccessPasswords::hash(QStringLiteral("пароль 1"));
        // Two hashes of the same text differ yet both match it.
        QVERIFY(a != b); // salted
        QVERIFY(AccessPasswords::isHash(a));
        QVERIFY(AccessPasswords::matches(a, QStringLiteral("пароль 1")));
        QVERIFY(AccessPasswords::matches(b, QStringLiteral("пароль 1")));
        QVERIFY(!AccessPasswords::matches(a, QStringLiteral("пароль 2")));
        QVERIFY(!AccessPasswords::matches(a, QString()));
        // An empty password hashes to an empty string with ok true, and an empty stored value
        // matches only an empty password.
        QCOMPARE(AccessPasswords::hash(QString(), &ok), QString(""));
        QVERIFY(ok);
        QVERIFY(AccessPasswords::matches(QString(""), QString()));
        QVERIFY(!AccessPasswords::matches(QString(""), QStringLiteral("x")));
        // A hash prefix with a malformed rest is not accepted as a hash.
        QVERIFY(!AccessPasswords::isHash(QStringLiteral("$argon2id$broken")));
    }
};

// Runs every private slot of TstAccess under a Qt application, each wrapped by init and cleanup.
QTEST_MAIN(TstAccess)
#include "tst_access.moc"
