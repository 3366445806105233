// The home folder rule: LINE_STATION_HOME first, then the installed home for
// a program in the installed bin folder, else the program's own folder.
#include "platform/homepaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Tests HomePaths::resolveHome as a pure function of four strings (the environment value, the
// program's folder, the installed bin folder and the installed home), then home() and dataDir() of
// this very process.
class TstHomePaths : public QObject
{
    Q_OBJECT

private slots:
    // Each row's expected home follows one rule: a non-empty environment value wins whatever the
    // program folder is; without it, only a program folder equal to the installed bin folder after
    // slash cleanup maps to the installed home, and any other folder is its own home.
    void resolveHome_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("expected");
        const QString home = QStringLiteral("/srv/station");
        const QString installed = QStringLiteral("/var/lib/line-station");
        const QString build = QStringLiteral("/home/eng/line/build");
        // Ends in "usr/bin" yet is not the bin folder, so the match is on the whole path, not on a
        // suffix.
        const QString extracted = QStringLiteral("/tmp/root/usr/bin");
        QTest::newRow("env, installed") << home << QStringLiteral("/usr/bin") << home;
        QTest::newRow("env, build folder") << home << build << home;
        QTest::newRow("env, extracted tree") << home << extracted << home;
        // Trailing slashes are dropped: "/srv/station//" gives "/srv/station".
        QTest::newRow("env with trailing slashes")
            << QStringLiteral("/srv/station//") << QStringLiteral("/usr/bin") << home;
        // The root keeps its one slash rather than becoming empty.
        QTest::newRow("env is the root") << QStringLiteral("/") << build << QStringLiteral("/");
        QTest::newRow("unset, installed") << QString() << QStringLiteral("/usr/bin") << installed;
        QTest::newRow("unset, installed, written with a slash")
            << QString() << QStringLiteral("/usr/bin/") << installed;
        // Doubled slashes are folded, so "/usr//bin" still counts as the bin folder.
        QTest::newRow("unset, installed, written with a double slash")
            << QString() << QStringLiteral("/usr//bin") << installed;
        QTest::newRow("unset, build folder") << QString() << build << build;
        QTest::newRow("unset, extracted tree") << QString() << extracted << extracted;
        QTest::newRow("unset, other prefix")
            << QString() << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/local/bin");
        // ".." is not resolved: the path differs from "/usr/bin" as written, so it stays its own
        // home.
        QTest::newRow("unset, parent of the bin folder")
            << QString() << QStringLiteral("/usr/bin/..") << QStringLiteral("/usr/bin/..");
        QTest::newRow("unset, build folder with a slash")
            << QString() << build + QLatin1Char('/') << build;
    }
    // Passes the same bin folder and installed home the data rows were written against.
    void resolveHome()
    {
        QFETCH(QString, env);
        QFETCH(QString, programDir);
        QFETCH(QString, expected);
        QCOMPARE(HomePaths::resolveHome(env, programDir, QStringLiteral("/usr/bin"),
                                        QStringLiteral("/var/lib/line-station")),
                 expected);
    }

    // Without an installed home (nothing compiled in) the program's folder
    // stays the home, even in the bin folder.
    void noInstalledHome()
    {
        QCOMPARE(HomePaths::resolveHome(QString(), QStringLiteral("/usr/bin"),
                                        QStringLiteral("/usr/bin"), QString()),
                 QStringLiteral("/usr/bin"));
        // An empty installed bin folder also keeps the program's folder, although an installed
        // home is given.
        QCOMPARE(HomePaths::resolveHome(QString(), QStringLiteral("/usr/bin"), QString(),
                                        QStringLiteral("/var/lib/line-station")),
                 QStringLiteral("/usr/bin"));
    }

    // The process's own home follows the environment variable; without it a
    // test in the build folder gets the build-folder rule.
    void homeOfThisProcess()
    {
        // Kept to put back at the end; isNull() tells an unset variable from one set to an empty
        // value.
        const QByteArray saved = qgetenv("LINE_STATION_HOME");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("LINE_STATION_HOME", dir.path().toLocal8Bit());
        QCOMPARE(HomePaths::home(), dir.path());
        // The data folder is the home plus "/data/", with a trailing slash.
        QCOMPARE(HomePaths::dataDir(), dir.path() + QStringLiteral("/data/"));
        // An empty value is expected to act like an unset one.
        qputenv("LINE_STATION_HOME", QByteArray());
        // canonicalPath() resolves links, so home() is expected to give the canonical folder.
        const QString programDir = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
        // Precondition: a test binary in the installed bin folder would get the installed home and
        // the next checks would not hold.
        QVERIFY(programDir != HomePaths::installedBinDir());
        QCOMPARE(HomePaths::home(), programDir);
        qunsetenv("LINE_STATION_HOME");
        QCOMPARE(HomePaths::home(), programDir);
        // When the variable was unset before, it stays unset after the earlier qunsetenv().
        if (!saved.isNull())
            qputenv("LINE_STATION_HOME", saved);
    }
};

QTEST_GUILESS_MAIN(TstHomePaths)
#include "tst_homepaths.moc"
