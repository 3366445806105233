// Platform layer: which date-and-time settings program is used.
#include "platform/datetimesettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDateTimeSettings : public QObject
{
    Q_OBJECT
private slots:
    void firstInstalledToolWins_data();
    void firstInstalledToolWins();
};

// Each row lists the files to place on PATH, the program expected and its arguments; a leading '-'
// marks a file made without the execute bit. In "GNOME" the Xfce tool is listed first yet
// gnome-control-center is expected, so the preference comes from dateTimeSettingsCommand, not from
// the row's order.
void TestDateTimeSettings::firstInstalledToolWins_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none installed") << QStringList() << QString() << QStringList();
    QTest::newRow("GNOME") << QStringList{"xfce4-datetime-settings", "gnome-control-center"}
                           << "gnome-control-center" << QStringList{"datetime"};
    QTest::newRow("Plasma") << QStringList{"systemsettings", "time-admin"} << "systemsettings"
                            << QStringList{"kcm_clock"};
    QTest::newRow("Xfce") << QStringList{"xfce4-datetime-settings"} << "xfce4-datetime-settings"
                          << QStringList();
    // time-admin is chosen, with no arguments, because the gnome file lacks the execute bit.
    QTest::newRow("not executable is not installed")
        << QStringList{"-gnome-control-center", "time-admin"} << "time-admin" << QStringList();
}

void TestDateTimeSettings::firstInstalledToolWins()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // This folder becomes the whole PATH, so only the files written here can be found.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    for (QString name : installed) {
        const bool executable = !name.startsWith(QLatin1Char('-'));
        // Drop the marker so the file gets the real tool name.
        if (!executable)
            name.remove(0, 1);
        QFile f(bin.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        QVERIFY(f.setPermissions(p));
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const DateTimeSettingsCommand command = dateTimeSettingsCommand();
    // PATH is restored before any QCOMPARE, since a failing check returns from the function early.
    qputenv("PATH", savedPath);
    QCOMPARE(command.isValid(), !program.isEmpty());
    // A match is the full path inside the temporary folder; no match gives an empty string.
    QCOMPARE(command.program, program.isEmpty() ? QString() : bin.filePath(program));
    QCOMPARE(command.arguments, arguments);
}

QTEST_GUILESS_MAIN(TestDateTimeSettings)
#include "tst_datetimesettings.moc"
