// The language setting: reading "[ui] language" from the station's settings
// file (good, missing and bad values), writing it without losing the file's
// other keys, refusing an unwritable place with a clear reason, and
// installing and removing the English translation.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "platform/uilanguage.h"

using UiLanguage::Language;

namespace
{
// Counts the language changes the application is told about.
class LanguageChangeCounter : public QObject
{
public:
    int count = 0;

protected:
    // Counts only LanguageChange events addressed to the application object, and passes every
    // event on to the base class, so the filter never stops one.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

// Every slot writes its own settings file under one temporary folder that lives as long as the
// test object.
class TstUiLanguage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by newIniPath() and writeRefusedWithReason(), so no two rows reuse a path: the first
    // call gives "1/station.ini", the next "2/station.ini".
    int m_n = 0;

    // Only builds the path; the numbered folder is made by writeFile(), and not at all for the "no
    // file" row.
    QString newIniPath() { return m_dir.filePath(QStringLiteral("%1/station.ini").arg(++m_n)); }
    // QVERIFY returns from this helper only, so a failure is recorded while the calling slot
    // carries on.
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    // Only the exact value "en" selects English. A missing file or key is no problem; any other
    // value is, and its message quotes the value and names the file.
    void readSetting_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" for no file at all
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("problemShows"); // empty: no problem

        QTest::newRow("no file") << QByteArray("-") << false << QString();
        QTest::newRow("no ui key") << QByteArray("[plant]\nhost=x\n") << false << QString();
        QTest::newRow("ru") << QByteArray("[ui]\nlanguage=ru\n") << false << QString();
        QTest::newRow("en") << QByteArray("[ui]\nlanguage=en\n") << true << QString();
        QTest::newRow("en among others")
            << QByteArray("[plant]\nhost=x\n[ui]\nlanguage=en\nother=1\n") << true << QString();
        QTest::newRow("unknown language")
            << QByteArray("[ui]\nlanguage=de\n") << false << QStringLiteral("\"de\"");
        // Case matters: "EN" is refused like an unknown language.
        QTest::newRow("upper case")
            << QByteArray("[ui]\nlanguage=EN\n") << false << QStringLiteral("\"EN\"");
        // The value is empty, so the check can only look for the file's name.
        QTest::newRow("empty value")
            << QByteArray("[ui]\nlanguage=\n") << false << QStringLiteral("station.ini");
        QTest::newRow("language name")
            << QByteArray("[ui]\nlanguage=english\n") << false << QStringLiteral("english");
    }
    void readSetting()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, english);
        QFETCH(QString, problemShows);
        const QString path = newIniPath();
        // "-" writes nothing, so readSetting() meets a path whose folder does not exist either.
        if (content != "-")
            writeFile(path, content);
        const UiLanguage::Setting s = UiLanguage::readSetting(path);
        QCOMPARE(s.language == Language::English, english);
        if (problemShows.isEmpty()) {
            QVERIFY2(s.problem.isEmpty(), qPrintable(s.problem));
        } else {
            QVERIFY2(s.problem.contains(problemShows), qPrintable(s.problem));
            // Every problem names the settings file, whatever the value was.
            QVERIFY2(s.problem.contains(QStringLiteral("station.ini")), qPrintable(s.problem));
            // one line: it goes into the event log as it is
            QVERIFY(!s.problem.contains(QLatin1Char('\n')));
        }
    }

    // Rewriting the language must keep keys in other groups and other keys of [ui]; the second
    // write passes no error pointer, so that argument can be left out.
    void writeKeepsOtherKeys()
    {
        const QString path = newIniPath();
        writeFile(path, "[plant]\nhost=broker.local\n[ui]\nlanguage=ru\nkeyboard=numeric\n");
        QString error;
        QVERIFY(UiLanguage::writeSetting(path, Language::English, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(UiLanguage::readSetting(path).language, Language::English);
        QSettings ini(path, QSettings::IniFormat);
        QCOMPARE(ini.value("plant/host").toString(), QStringLiteral("broker.local"));
        QCOMPARE(ini.value("ui/keyboard").toString(), QStringLiteral("numeric"));
        QVERIFY(UiLanguage::writeSetting(path, Language::Russian));
        QCOMPARE(QSettings(path, QSettings::IniFormat).value("ui/language").toString(),
                 QStringLiteral("ru"));
    }

    // Neither "fresh" nor "settings" exists yet; writeSetting() is expected to create the folders
    // on the way.
    void writeCreatesSettingsFolder()
    {
        const QString path = m_dir.filePath(QStringLiteral("fresh/settings/station.ini"));
        QVERIFY(UiLanguage::writeSetting(path, Language::English));
        QCOMPARE(UiLanguage::readSetting(path).language, Language::English);
    }

    void writeRefusedWithReason_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands where the file goes
        QTest::newRow("settings folder is a file") << QStringLiteral("file above");
        QTest::newRow("settings file is a folder") << QStringLiteral("folder in place");
    }
    // Blocks the write in two ways: a regular file where the settings folder should be, or a
    // folder at the file's own path. The error must name the path.
    void writeRefusedWithReason()
    {
        QFETCH(QString, blocker);
        // Uses the shared counter too, so each row gets a fresh base.
        const QString base = m_dir.filePath(QStringLiteral("blocked%1").arg(++m_n));
        QString path;
        if (blocker == "file above") {
            writeFile(base, "x");
            path = base + QStringLiteral("/station.ini");
        } else {
            path = base + QStringLiteral("/station.ini");
            QVERIFY(QDir().mkpath(path));
        }
        QString error;
        QVERIFY(!UiLanguage::writeSetting(path, Language::English, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        // Nothing was saved, and the process does not believe otherwise:
        // once the way is free, the file says what it says.
        QCOMPARE(UiLanguage::readSetting(path).language, Language::Russian);
        if (blocker == "file above") {
            // The blocking file still holds its one byte, so the write did not replace it.
            QCOMPARE(QFileInfo(base).size(), 1);
            return;
        }
        // With the folder gone and a real file written, the file reads back as Russian with no
        // problem.
        QVERIFY(QDir().rmdir(path));
        writeFile(path, "[ui]\nlanguage=ru\n");
        const UiLanguage::Setting s = UiLanguage::readSetting(path);
        QCOMPARE(s.language, Language::Russian);
        QVERIFY2(s.problem.isEmpty(), qPrintable(s.problem));
    }

    // The source strings come back unchanged while Russian is current; applying English installs a
    // translation covering both the "EventLog" and "B358" contexts, and going back to Russian
    // removes it.
    void applyInstallsAndRemovesTranslation()
    {
        LanguageChangeCounter counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        QCOMPARE(UiLanguage::current(), Language::Russian);
        QCOMPARE(QCoreApplication::translate("EventLog", "выход из приложения"),
                 QStringLiteral("выход из приложения"));

        QVERIFY(UiLanguage::apply(Language::English));
        QCOMPARE(UiLanguage::current(), Language::English);
        QCOMPARE(QCoreApplication::translate("EventLog", "выход из приложения"),
                 QStringLiteral("station closed"));
        QCOMPARE(QCoreApplication::translate("B358", "Нет связи"), QStringLiteral("No connection"));
        // LanguageChange is counted only once events are processed, so the count is checked after
        // this call.
        QCoreApplication::processEvents();
        QVERIFY(counter.count >= 1);

        // The same language again changes nothing.
        const int before = counter.count;
        // Applying the current language again succeeds but posts no change, as the unchanged count
        // shows.
        QVERIFY(UiLanguage::apply(Language::English));
        QCoreApplication::processEvents();
        QCOMPARE(counter.count, before);

        QVERIFY(UiLanguage::apply(Language::Russian));
        QCOMPARE(UiLanguage::current(), Language::Russian);
        QCOMPARE(QCoreApplication::translate("EventLog", "выход из приложения"),
                 QStringLiteral("выход из приложения"));
        QCoreApplication::processEvents();
        QVERIFY(counter.count > before);
        // Removed before the counter goes out of scope, so the application keeps no pointer to it.
        QCoreApplication::instance()->removeEventFilter(&counter);
    }
};

QTEST_GUILESS_MAIN(TstUiLanguage)
#include "tst_uilanguage.moc"
