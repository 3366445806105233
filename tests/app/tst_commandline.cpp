// The station's command line: --help and --version answer, the installer's
// password commands set the site's passwords, anything else is refused
// before the station starts.
#include "access/accesssession.h"
#include "app/commandline.h"
#include "storage/accesspasswords.h"
#include "storage/accessstore.h"
#include "storage/sqlitedatabase.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using CommandLine::Action;

// Checks the parser's action and message for each argument list, the help text, and the built
// program's exits, output and files.
class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("inText");
        // Substrings the help and version texts must contain; an empty expected text means the
        // result's text must be empty.
        const QString help = QStringLiteral("LINE_STATION_HOME");
        const QString version = QStringLiteral("line-station ");
        QTest::newRow("none") << QStringList() << int(Action::Run) << QString();
        QTest::newRow("--help") << QStringList{"--help"} << int(Action::Help) << help;
        QTest::newRow("-h") << QStringList{"-h"} << int(Action::Help) << help;
        QTest::newRow("--version") << QStringList{"--version"} << int(Action::Version) << version;
        // When both --help and --version are given, the first one decides the action.
        QTest::newRow("help before version")
            << QStringList{"--help", "--version"} << int(Action::Help) << help;
        QTest::newRow("--set-password adjuster")
            << QStringList{"--set-password", "adjuster"} << int(Action::SetPassword)
            << QStringLiteral("adjuster");
        // --set-password takes exactly one level; none or two are an error with the same message.
        QTest::newRow("--set-password without level")
            << QStringList{"--set-password"} << int(Action::Error)
            << QStringLiteral("--set-password takes one level");
        QTest::newRow("--set-password, two levels")
            << QStringList{"--set-password", "adjuster", "master"} << int(Action::Error)
            << QStringLiteral("--set-password takes one level");
        QTest::newRow("--password-status")
            << QStringList{"--password-status"} << int(Action::PasswordStatus) << QString();
        QTest::newRow("version before help")
            << QStringList{"--version", "--help"} << int(Action::Version) << version;
        QTest::newRow("unknown option") << QStringList{"--fullscreen"} << int(Action::Error)
                                        << QStringLiteral("unknown option '--fullscreen'");
        // Qt's own options are refused like any unknown one, so the station cannot be given a
        // platform from its command line.
        QTest::newRow("Qt's own option")
            << QStringList{"-platform", "offscreen"} << int(Action::Error)
            << QStringLiteral("unknown option '-platform'");
        QTest::newRow("argument") << QStringList{"COM2"} << int(Action::Error)
                                  << QStringLiteral("unexpected argument 'COM2'");
        // An unknown option after --help still makes the whole line an error, so every argument is
        // checked before an action is chosen.
        QTest::newRow("unknown after --help")
            << QStringList{"--help", "--bogus"} << int(Action::Error)
            << QStringLiteral("unknown option '--bogus'");
        // Options take no value after '='; the whole word is reported as unknown.
        QTest::newRow("--version=1") << QStringList{"--version=1"} << int(Action::Error)
                                     << QStringLiteral("unknown option '--version=1'");
        // An empty argument is reported in quotes like any other.
        QTest::newRow("empty argument")
            << QStringList{""} << int(Action::Error) << QStringLiteral("unexpected argument ''");
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, inText);
        const CommandLine::Result result = CommandLine::parse(arguments);
        QCOMPARE(int(result.action), action);
        if (inText.isEmpty())
            QVERIFY(result.text.isEmpty());
        else
            QVERIFY2(result.text.contains(inText), qPrintable(result.text));
    }

    // The help text names every variable and file that a plant engineer can
    // set or back up.
    void helpNamesEnvironmentAndFiles()
    {
        const QString help = CommandLine::helpText();
        for (const char* word :
             {"--help", "--version", "--set-password", "--password-status", "idle_logout_minutes",
              "LINE_STATION_HOME", "LINE_STATION_COMn", "QT_QPA_PLATFORM", "QT_NO_GLIB",
              "QT_LOGGING_RULES", "line.*.debug=true", "SIGTERM", "data.sqlite",
              "log.sqlite", "user.sqlite", "export/", "access.ini", "devices.db",
              "/etc/default/line-station", "/var/lib/line-station", "/usr/bin"})
            QVERIFY2(help.contains(QLatin1String(word)), word);
    }

    // The real program: output streams, exit codes, and that a refused
    // command line starts nothing (no display is needed and no home
    // folder is made).
    void program_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version")
            << QStringList{"--version"} << 0 << QStringLiteral("line-station ") << QString();
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QStringLiteral("Usage:")
                                << QString();
        QTest::newRow("unknown") << QStringList{"--kiosk"} << 2 << QString()
                                 << QStringLiteral("line-station: unknown option '--kiosk'\n"
                                                   "Try 'line-station --help'.\n");
    }
    void program()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // The station binary is expected next to the test binary; without it the test is skipped
        // instead of failing.
        const QString station = QCoreApplication::applicationDirPath() + "/line-station";
        if (!QFileInfo::exists(station))
            QSKIP("line-station is not built");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINE_STATION_HOME", home.path());
        // The port points at a file that does not exist, so nothing could talk to a controller.
        env.insert("LINE_STATION_COM1", home.filePath("no-such-port"));
        // Without a display and with xcb forced, any attempt to open a window would abort, so a
        // normal exit proves the station never got that far.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb"); // would abort if it got as far as a window
        process.setProcessEnvironment(env);
        process.start(station, arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
        if (out.isEmpty())
            QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
        else
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        // Errors go to stderr only, as the program name, the message and a pointer to --help; exit
        // code 2 marks a refused command line.
        QCOMPARE(stdErr, err);
        // The home folder stays empty, so a refused or informational command creates no files.
        QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // The installer's way (debconf, postinst): passwords from standard input,
    // stored as hashes in the home's files, logged without the password; the
    // station then opens the levels with them and with nothing else.
    void passwordsForTheInstaller()
    {
        const QString station = QCoreApplication::applicationDirPath() + "/line-station";
        if (!QFileInfo::exists(station))
            QSKIP("line-station is not built");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        struct Run {
            int exitCode;
            QString out;
            QString err;
        };
        // Writes the input and closes the channel so the program sees the end of standard input; a
        // timeout comes back as exit code -1.
        const auto run = [&](const QStringList& arguments, const QByteArray& input) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LINE_STATION_HOME", home.path());
            env.remove("DISPLAY");
            process.setProcessEnvironment(env);
            process.start(station, arguments);
            process.write(input);
            process.closeWriteChannel();
            if (!process.waitForFinished(20000))
                return Run{-1, QString(), QStringLiteral("timed out")};
            return Run{process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                       QString::fromLocal8Bit(process.readAllStandardError())};
        };
        Run r = run({"--password-status"}, {});
        QCOMPARE(r.exitCode, 0);
        // On an empty home both levels are unset and the master password is off.
        QCOMPARE(r.out, QStringLiteral("adjuster not set\ntechnologist not set\nmaster off\n"));

        struct Step {
            const char* level;
            QByteArray input;
            int exitCode;
        };
        // A CRLF ending is stripped (the password logs in below), an empty line is refused with 1,
        // an unknown level with 2, and the master entry is taken without a newline.
        const Step steps[] = {
            {"adjuster", "Inst-Adj-1\n", 0}, {"technologist", "Inst-Tech-2\r\n", 0},
            {"technologist", "\n", 1}, // never empty
            {"master", "Inst-Master-3", 0},  {"root", "x\n", 2},
        };
        for (const Step& step : steps) {
            r = run({"--set-password", QString::fromLatin1(step.level)}, step.input);
            QVERIFY2(r.exitCode == step.exitCode,
                     qPrintable(QString::fromLatin1(step.level) + QStringLiteral(": ") + r.err));
            QVERIFY(r.out.isEmpty());
            // Neither stdout nor stderr ever shows a password entered here.
            QVERIFY(!r.err.contains(QStringLiteral("Inst-")));
        }
        r = run({"--password-status"}, {});
        QCOMPARE(r.out, QStringLiteral("adjuster set\ntechnologist set\nmaster set\n"));

        // No clear password in any file of the home.
        QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("Inst-"), qPrintable(f.fileName()));
        }
        {
            SqliteDatabase log(home.filePath("data/log.sqlite"));
            // One log line per password that was set, in order; the refused steps log nothing.
            QCOMPARE(log.query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")), 0);
            QCOMPARE(log.values(),
                     (QStringList{"задан пароль уровня наладчик", "задан пароль уровня технолог",
                                  "задан мастер-пароль"}));
        }
        {
            SqliteDatabase users(home.filePath("data/user.sqlite"));
            AccessStore store(&users);
            QVERIFY(store.prepare());
            AccessSession session;
            session.setStore(&store);
            const QSettings access(home.filePath("settings/access.ini"), QSettings::IniFormat);
            // QSettings reads an unquoted value that holds commas as a string list, so joining
            // with ',' gives back the whole hash either way.
            session.setMasterPasswordHash(
                access.value("passwords/master_hash").toStringList().join(','));
            QCOMPARE(session.login(AccessLevel::ACCESS_ADJUSTER, "Inst-Adj-1").outcome,
                     AccessSession::Outcome::Accepted);
            QCOMPARE(session.login(AccessLevel::ACCESS_TECHNOLOGIST, "Inst-Tech-2").outcome,
                     AccessSession::Outcome::Accepted);
            // The master password opens a level that has its own password too, and is marked as a
            // master login.
            QVERIFY(session.login(AccessLevel::ACCESS_TECHNOLOGIST, "Inst-Master-3").byMaster);
        }
        // An empty line switches the master password off again.
        QCOMPARE(run({"--set-password", "master"}, "\n").exitCode, 0);
        QCOMPARE(run({"--password-status"}, {}).out,
                 QStringLiteral("adjuster set\ntechnologist set\nmaster off\n"));
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
