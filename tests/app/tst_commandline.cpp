// The station's command line: --help and --version answer, anything else is
// refused before the station starts.
#include "app/commandline.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using CommandLine::Action;

class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("inText");
        const QString help = QStringLiteral("LINE_STATION_HOME");
        const QString version = QStringLiteral("line-station ");
        QTest::newRow("none") << QStringList() << int(Action::Run) << QString();
        QTest::newRow("--help") << QStringList{"--help"} << int(Action::Help) << help;
        QTest::newRow("-h") << QStringList{"-h"} << int(Action::Help) << help;
        QTest::newRow("--version") << QStringList{"--version"} << int(Action::Version) << version;
        QTest::newRow("help before version")
            << QStringList{"--help", "--version"} << int(Action::Help) << help;
        QTest::newRow("version before help")
            << QStringList{"--version", "--help"} << int(Action::Version) << version;
        QTest::newRow("unknown option") << QStringList{"--fullscreen"} << int(Action::Error)
                                        << QStringLiteral("unknown option '--fullscreen'");
        QTest::newRow("Qt's own option")
            << QStringList{"-platform", "offscreen"} << int(Action::Error)
            << QStringLiteral("unknown option '-platform'");
        QTest::newRow("argument") << QStringList{"COM2"} << int(Action::Error)
                                  << QStringLiteral("unexpected argument 'COM2'");
        QTest::newRow("unknown after --help")
            << QStringList{"--help", "--bogus"} << int(Action::Error)
            << QStringLiteral("unknown option '--bogus'");
        QTest::newRow("--version=1") << QStringList{"--version=1"} << int(Action::Error)
                                     << QStringLiteral("unknown option '--version=1'");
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
             {"--help", "--version", "LINE_STATION_HOME", "LINE_STATION_COMn", "QT_QPA_PLATFORM",
              "QT_NO_GLIB", "QT_LOGGING_RULES", "line.*.debug=true", "SIGTERM", "data.sqlite",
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
        const QString station = QCoreApplication::applicationDirPath() + "/line-station";
        if (!QFileInfo::exists(station))
            QSKIP("line-station is not built");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINE_STATION_HOME", home.path());
        env.insert("LINE_STATION_COM1", home.filePath("no-such-port"));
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
        QCOMPARE(stdErr, err);
        QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
