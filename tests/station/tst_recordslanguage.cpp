// The records' language: the doser's stored name and every event-log line
// the station writes follow "[records] language" of station.ini, never the
// screen's language; a change of it is logged once.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "bus/serialport.h"
#include "devices/b358.h"
#include "platform/recordslanguage.h"
#include "platform/uilanguage.h"
#include "station/doserstation.h"
#include "station/dosertexts.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

using Language = UiLanguage::Language;

// One temporary directory serves the whole class; each data row of the stored-text test opens its
// databases in its own subdirectory.
class TestRecordsLanguage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs after every test function and data row, so an English setting never leaks into the next
    // row or test.
    void cleanup()
    {
        UiLanguage::apply(Language::Russian);
        RecordsLanguage::apply(Language::Russian);
    }

    // The screen switches between the two languages while the station logs
    // and books: every stored text stays in the records' language.
    void storedTextsFollowTheRecordsLanguageOnly_data()
    {
        QTest::addColumn<Language>("records");
        // The last entry is the doser's stored name; all the others are the log lines one pass of
        // the loop writes, in that order.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ru") << Language::Russian
                            << QStringList{"дозатор 1: установлена масса дозы 12.5 кг (было: 0 кг)",
                                           "дозатор 1: установлен режим работы проходных весов - "
                                           "заданная производительность (было: режим измерения)",
                                           "дозатор 1: Нет питания в силовых цепях (код = 0x3)",
                                           "дозатор 1: работа",
                                           "дозатор 1: останов",
                                           "наладчик вошел в систему",
                                           "дозатор 1"};
        QTest::newRow("en")
            << Language::English
            << QStringList{"doser 1: dose weight set to 12.5 kg (was: 0 kg)",
                           "doser 1: through-weigher mode set to set productivity (was: measuring)",
                           "doser 1: No power in the power circuits (code = 0x3)",
                           "doser 1: running",
                           "doser 1: stopped",
                           "adjuster logged in",
                           "doser 1"};
    }
    void storedTextsFollowTheRecordsLanguageOnly()
    {
        QFETCH(Language, records);
        QFETCH(QStringList, expected);
        QVERIFY(RecordsLanguage::apply(records));
        // Each language row gets its own data directory, since reopening the first row's files
        // would add its lines to the exact comparison at the end.
        const QString data =
            m_dir.path() + QStringLiteral("/%1/data/").arg(UiLanguage::code(records));
        bool ok = false;
        std::unique_ptr<SqliteDatabase> log(EventLog::openDatabase(data, &ok));
        QVERIFY(ok);
        std::unique_ptr<SqliteDatabase> history(WeightHistory::openDatabase(data, &ok));
        QVERIFY(ok);
        SerialPort port{QString()};
        B358 doser(&port, 1, 0, 0, 0, false, true, true);
        DoserStation station;
        station.setDatabases(history.get(), log.get());
        // addDoser returns the new doser's index, 0, which every later station call uses.
        QCOMPARE(station.addDoser(&doser), 0);
        station.record(0).weightUnit = 1; // kg, as read from the controller

        // Three passes, English, Russian, English, switch the screen both ways; each pass writes
        // the same six log lines, so the log ends with them three times over.
        for (const Language screen : {Language::English, Language::Russian, Language::English}) {
            QVERIFY(UiLanguage::apply(screen));
            // the screen has its own words (the check that it really switched)
            QCOMPARE(DoserTexts::unitName(1),
                     screen == Language::English ? QStringLiteral("kg") : QStringLiteral("кг"));
            // The device name follows the screen, yet doserName must still give the
            // records-language name, expected.last().
            doser.setDeviceName(screen == Language::English ? QStringLiteral("doser 1")
                                                            : QStringLiteral("дозатор 1"));
            QCOMPARE(station.doserName(0), expected.last());
            // An empty return means the entry was accepted and its line logged.
            QCOMPARE(station.setDoseWeight(0, QStringLiteral("12.5")), QString());
            QCOMPARE(station.setThroughWeightMode(0, QStringLiteral("2")), QString());
            // the controller reports error 3 and starts working, in the
            // device's (screen) words
            emit doser.errorReported(3, doser.errorTexts().value(3), BusAddress(1, 0, 0, 0));
            // A start then a stop give the running and stopped lines.
            emit doser.workingChanged(true, BusAddress(1, 0, 0, 0));
            emit doser.workingChanged(false, BusAddress(1, 0, 0, 0));
            // The role name goes through RecordsLanguage::translate, so the login line does not
            // follow the screen.
            station.addLogRecord(
                EventLog::loginText(RecordsLanguage::translate("AccessButton", "наладчик")));
            // a period and a dose of this doser under its stored name
            WeightHistory::HistoryRecord r;
            r.doserId = QStringLiteral("1000");
            r.decimalDigits = 1;
            r.weightUnit = 1;
            r.valuesKnown = true;
            // Each pass opens a new period under the stored name; an empty return means no error.
            QCOMPARE(WeightHistory::startNewPeriod(r, 0, station.doserName(0), history.get()),
                     QString());
            r.totalWeightCounter = 0;
            WeightHistory::historyStep(r, true, station.doserName(0), history.get());
            // With the counter 25 above the previous step, the second step must write a task row
            // carrying the stored name.
            r.totalWeightCounter = 25;
            QVERIFY(
                WeightHistory::historyStep(r, true, station.doserName(0), history.get()).wroteTask);
        }
        // No rows are left queued, so every line has reached Log before it is read.
        QCOMPARE(station.pendingLogRows(), 0);
        QCOMPARE(log->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")), 0);
        // Drops the stored name from expected, leaving only the log lines.
        const QStringList lines = expected.mid(0, expected.size() - 1);
        QCOMPARE(log->values(), lines + lines + lines);
        // UNION removes duplicates, so a single value proves that every period and task row of all
        // three passes carries the same name.
        QCOMPARE(history->query(QStringLiteral(
                     "SELECT doser_name FROM Batch UNION SELECT doser_name FROM Task")),
                 0);
        QCOMPARE(history->values(), QStringList{expected.last()});
        station.removeDosers();
    }

    // The setting: default ru, en, and a wrong value (ru, with a line for
    // the log). A change is logged once, in the new language, and noted.
    void settingAndItsChange()
    {
        // The ini file lies in a settings subdirectory of the shared temporary directory, created
        // first so QSettings can write there.
        const QString ini = m_dir.path() + QStringLiteral("/settings/station.ini");
        QDir().mkpath(QFileInfo(ini).absolutePath());
        // With no file yet, load returns no lines and the language stays Russian.
        QCOMPARE(RecordsLanguage::load(ini), QStringList());
        QCOMPARE(RecordsLanguage::current(), Language::Russian);
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("records/language"), QStringLiteral("en"));
            // ui/language is written only so the end can check that load leaves it alone.
            s.setValue(QStringLiteral("ui/language"), QStringLiteral("ru"));
        }
        // The change line is written in the new language, English, and names the old one in
        // Russian.
        QCOMPARE(RecordsLanguage::load(ini),
                 QStringList{QStringLiteral("records language: English (was: русский)")});
        QCOMPARE(RecordsLanguage::current(), Language::English);
        QCOMPARE(RecordsLanguage::load(ini), QStringList()); // already noted
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("records/language"), QStringLiteral("de"));
        }
        // An unknown value gives two lines: first one quoting the bad value, then the return to
        // Russian, written in Russian.
        const QStringList lines = RecordsLanguage::load(ini);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().contains(QStringLiteral("\"de\"")), qPrintable(lines.first()));
        QCOMPARE(lines.last(), QStringLiteral("язык записей: русский (был: English)"));
        QCOMPARE(RecordsLanguage::current(), Language::Russian);
        // the screen's setting is untouched
        QSettings s(ini, QSettings::IniFormat);
        // load rewrote nothing in the screen's key.
        QCOMPARE(s.value(QStringLiteral("ui/language")).toString(), QStringLiteral("ru"));
    }
};

QTEST_GUILESS_MAIN(TestRecordsLanguage)
#include "tst_recordslanguage.moc"
