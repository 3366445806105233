// Watcher of hand edits of the site files: the exact event-log line of each
// kind of change made outside the station, nothing for the station's own
// writes, secrets never in a line nor in the record, changes made between
// two runs, the record's own problems, and a change seen while running
// without anyone asking for a check.
#include "platform/durablefile.h"
#include "platform/recordslanguage.h"
#include "platform/sitefilewrites.h"
#include "storage/sitefilewatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
const QByteArray kStation = "[records]\nlanguage=ru\n[access]\nidle_logout_minutes=10\n";
const QByteArray kPlant = "[mqtt]\nhost=10.0.0.5\nport=1883\nusername=line\npassword=Tr0ub4dor&3\n";
const QByteArray kAccess = "[passwords]\nmaster_hash=$argon2id$v=19$m=65536,t=2,p=1$AAAA$BBBB\n";
} // namespace

class TestSiteFileWatcher : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString settings() const { return m_dir->path() + QStringLiteral("/settings/"); }
    QString data() const { return m_dir->path() + QStringLiteral("/data/"); }

    // A hand edit: the file written in place, as an editor or echo does.
    void handWrite(const QString& name, const QByteArray& content)
    {
        QFile f(settings() + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }
    void stationWrite(const QString& name, const QByteArray& content)
    {
        QString error;
        QVERIFY2(DurableFile::replace(settings() + name, content, &error), qPrintable(error));
    }
    QByteArray readRecord(const SiteFileWatcher& w)
    {
        QFile f(w.recordPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A watcher that has taken its first look at the files as they are.
    std::unique_ptr<SiteFileWatcher> started()
    {
        auto w = std::make_unique<SiteFileWatcher>(settings(), data());
        w->start();
        return w;
    }

private slots:
    void initTestCase() { RecordsLanguage::apply(RecordsLanguage::Language::Russian); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(settings()));
        handWrite(QStringLiteral("station.ini"), kStation);
        handWrite(QStringLiteral("plant.ini"), kPlant);
        handWrite(QStringLiteral("access.ini"), kAccess);
        handWrite(QStringLiteral("devices.db"), QByteArray(4096, '\0'));
    }
    void cleanup() { m_dir.reset(); }

    // The change made to the files of init() after the watcher took its
    // first look, and the one line per changed file it gives.
    void changeGivesItsLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("byStation");
        QTest::addColumn<QByteArray>("content"); // "-" removes the file
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("key changed")
            << "station.ini" << false
            << QByteArray("[records]\nlanguage=ru\n[access]\nidle_logout_minutes=5\n")
            << QStringList{"файл настроек station.ini изменён вне станции: "
                           "access/idle_logout_minutes: 10 -> 5"};
        QTest::newRow("key added")
            << "station.ini" << false << QByteArray(kStation + "[ui]\nlanguage=en\n")
            << QStringList{"файл настроек station.ini изменён вне станции: "
                           "ui/language: (нет) -> en"};
        QTest::newRow("key removed")
            << "station.ini" << false << QByteArray("[records]\nlanguage=ru\n")
            << QStringList{"файл настроек station.ini изменён вне станции: "
                           "access/idle_logout_minutes: 10 -> (нет)"};
        QTest::newRow("two keys, one emptied")
            << "plant.ini" << false
            << QByteArray("[mqtt]\nhost=plant-broker\nport=\nusername=line\npassword=Tr0ub4dor&3\n")
            << QStringList{"файл настроек plant.ini изменён вне станции: "
                           "mqtt/host: 10.0.0.5 -> plant-broker; mqtt/port: 1883 -> (пусто)"};
        QTest::newRow("secret changed")
            << "plant.ini" << false
            << QByteArray(
                   "[mqtt]\nhost=10.0.0.5\nport=1883\nusername=line\npassword=correct horse\n")
            << QStringList{
                   "файл настроек plant.ini изменён вне станции: mqtt/password: (изменено)"};
        QTest::newRow("secret removed")
            << "plant.ini" << false
            << QByteArray("[mqtt]\nhost=10.0.0.5\nport=1883\nusername=line\n")
            << QStringList{"файл настроек plant.ini изменён вне станции: mqtt/password: (удалено)"};
        QTest::newRow("access.ini: every value is secret")
            << "access.ini" << false
            << QByteArray("[passwords]\nmaster_hash=$argon2id$v=19$m=65536,t=2,p=1$CCCC$DDDD\n"
                          "default=1234\n")
            << QStringList{"файл настроек access.ini изменён вне станции: "
                           "passwords/default: (задано); passwords/master_hash: (изменено)"};
        QTest::newRow("comment only")
            << "station.ini" << false << QByteArray("; set by the installer\n" + kStation)
            << QStringList{"файл настроек station.ini изменён вне станции "
                           "(ключи и значения прежние)"};
        QTest::newRow("file deleted") << "plant.ini" << false << QByteArray("-")
                                      << QStringList{"файл настроек plant.ini удалён вне станции"};
        QTest::newRow("file appears")
            << "plant-client-id" << false << QByteArray("linestation0123456789abcdef\n")
            << QStringList{"файл настроек plant-client-id создан вне станции (размер: 28 байт)"};
        QTest::newRow("database replaced")
            << "devices.db" << false << QByteArray(8192, '\1')
            << QStringList{"файл настроек devices.db изменён вне станции "
                           "(размер: 4096 -> 8192 байт)"};
        QTest::newRow("same size, other content")
            << "devices.db" << false << QByteArray(4096, '\1')
            << QStringList{"файл настроек devices.db изменён вне станции "
                           "(размер: 4096 -> 4096 байт)"};
        QTest::newRow("station's own write")
            << "station.ini" << true
            << QByteArray("[records]\nlanguage=ru\nnoted=en\n[access]\nidle_logout_minutes=10\n")
            << QStringList{};
        QTest::newRow("station's own write of a new file")
            << "plant-client-id" << true << QByteArray("linestation0123456789abcdef\n")
            << QStringList{};
        QTest::newRow("same content written by hand")
            << "plant.ini" << false << kPlant << QStringList{};
    }
    void changeGivesItsLine()
    {
        QFETCH(QString, file);
        QFETCH(bool, byStation);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);

        auto w = started();
        QCOMPARE(w->check(), QStringList{});
        QSignalSpy spy(w.get(), &SiteFileWatcher::logLine);
        if (content == "-")
            QVERIFY(QFile::remove(settings() + file));
        else if (byStation)
            stationWrite(file, content);
        else
            handWrite(file, content);
        QCOMPARE(w->check(), lines);
        QCOMPARE(spy.count(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(spy.at(i).at(0).toString(), lines.at(i));
        // reported once: the record now holds the new state
        QCOMPARE(w->check(), QStringList{});
    }

    // The station's updateIni of a file an installer has just edited: the
    // hand edit is reported (against what the station found), the station's
    // own key is not.
    void handEditThenStationWrite()
    {
        auto w = started();
        handWrite(QStringLiteral("station.ini"),
                  "[records]\nlanguage=en\n[access]\nidle_logout_minutes=10\n");
        QString error;
        QVERIFY(DurableFile::updateIni(
            settings() + QStringLiteral("station.ini"),
            [](QSettings& ini) { ini.setValue(QStringLiteral("records/noted"), "en"); }, &error));
        QCOMPARE(w->check(), QStringList{"файл настроек station.ini изменён вне станции: "
                                         "records/language: ru -> en"});
        QCOMPARE(w->check(), QStringList{});
    }

    // A hand edit after the station's write is measured from the station's
    // content.
    void stationWriteThenHandEdit()
    {
        auto w = started();
        stationWrite(QStringLiteral("station.ini"), kStation + "[ui]\nlanguage=en\n");
        handWrite(QStringLiteral("station.ini"), kStation + "[ui]\nlanguage=ru\n");
        QCOMPARE(w->check(), QStringList{"файл настроек station.ini изменён вне станции: "
                                         "ui/language: en -> ru"});
    }

    // Two writes of the station in a row, none checked in between: nothing.
    void stationWritesInARow()
    {
        auto w = started();
        stationWrite(QStringLiteral("station.ini"), kStation + "[ui]\nlanguage=en\n");
        stationWrite(QStringLiteral("station.ini"), kStation + "[ui]\nlanguage=ru\n");
        QCOMPARE(w->check(), QStringList{});
    }

    // Changes made while the station was off are found at the next start.
    void changeBetweenRuns()
    {
        {
            SiteFileWatcher first(settings(), data());
            QSignalSpy spy(&first, &SiteFileWatcher::logLine);
            first.start();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toString(),
                     QStringLiteral("контроль файлов настроек: отпечатки файлов записаны впервые"));
        }
        {
            // a run without changes logs nothing
            SiteFileWatcher second(settings(), data());
            QSignalSpy spy(&second, &SiteFileWatcher::logLine);
            second.start();
            QCOMPARE(spy.count(), 0);
        }
        handWrite(QStringLiteral("plant.ini"), "[mqtt]\nhost=10.0.0.6\n");
        QVERIFY(QFile::remove(settings() + QStringLiteral("devices.db")));
        SiteFileWatcher third(settings(), data());
        QSignalSpy spy(&third, &SiteFileWatcher::logLine);
        third.start();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(),
                 QStringLiteral("файл настроек plant.ini изменён вне станции: mqtt/host: 10.0.0.5 "
                                "-> 10.0.0.6; mqtt/password: (удалено); mqtt/port: 1883 -> (нет); "
                                "mqtt/username: line -> (нет)"));
        QCOMPARE(spy.at(1).at(0).toString(),
                 QStringLiteral("файл настроек devices.db удалён вне станции"));
    }

    // Another process of the station (the password command) writes a site
    // file with a watcher of its own around the write: the running
    // station's watcher takes its record over and logs nothing.
    void writeOfAnotherStationProcess()
    {
        auto station = started();
        {
            SiteFileWatcher command(settings(), data());
            QCOMPARE(command.check(), QStringList{});
            stationWrite(QStringLiteral("access.ini"), "[passwords]\nmaster_hash=other\n");
            QCOMPARE(command.check(), QStringList{});
        }
        QCOMPARE(station->check(), QStringList{});
        // the station's own writes are still known after the other watcher went
        stationWrite(QStringLiteral("access.ini"), "[passwords]\nmaster_hash=third\n");
        QCOMPARE(station->check(), QStringList{});
        handWrite(QStringLiteral("access.ini"), "[passwords]\n");
        QCOMPARE(station->check(), QStringList{"файл настроек access.ini изменён вне станции: "
                                               "passwords/master_hash: (удалено)"});
    }

    // A file the station makes at its start, before the watcher exists
    // (the empty parameter database), is its own: a hand removal before
    // it is still reported.
    void fileMadeByTheStationAtStart()
    {
        {
            SiteFileWatcher first(settings(), data());
            first.start();
        }
        const QString path = settings() + QStringLiteral("devices.db");
        QVERIFY(QFile::remove(path));
        {
            SiteFileWrites::OwnWrite own(path, true);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            own.done(QByteArray());
        }
        SiteFileWatcher second(settings(), data());
        QSignalSpy spy(&second, &SiteFileWatcher::logLine);
        second.start();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(),
                 QStringLiteral("файл настроек devices.db удалён вне станции"));
        QCOMPARE(second.check(), QStringList{});
    }

    // The record keeps no secret, is readable by the station's user only,
    // and a secret never reaches a line, whatever happens to it.
    void secretsStayOut()
    {
        auto w = started();
        handWrite(QStringLiteral("plant.ini"),
                  "[mqtt]\nhost=10.0.0.5\npassword=s3cret-new\napi_token=tok-123\n");
        handWrite(QStringLiteral("access.ini"), "[passwords]\nmaster=open-sesame\n");
        const QStringList lines = w->check();
        QCOMPARE(lines.size(), 2);
        const QByteArray record = readRecord(*w);
        QVERIFY(!record.isEmpty());
        for (const QString& secret : {QStringLiteral("Tr0ub4dor&3"), QStringLiteral("s3cret-new"),
                                      QStringLiteral("tok-123"), QStringLiteral("open-sesame"),
                                      QStringLiteral("argon2id")}) {
            QVERIFY2(!lines.join(QLatin1Char('\n')).contains(secret), qPrintable(secret));
            QVERIFY2(!record.contains(secret.toUtf8()), qPrintable(secret));
        }
        QCOMPARE(QFileInfo(w->recordPath()).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(lines.at(0).contains(QStringLiteral("mqtt/api_token: (задано)")));
    }

    void recordProblems()
    {
        {
            SiteFileWatcher first(settings(), data());
            first.start();
        }
        // an unreadable record: started again, without inventing changes
        QFile f(data() + QLatin1String(SiteFileWatcher::kRecordFileName));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{ not json");
        f.close();
        handWrite(QStringLiteral("plant.ini"), "[mqtt]\nhost=elsewhere\n");
        SiteFileWatcher second(settings(), data());
        QSignalSpy spy(&second, &SiteFileWatcher::logLine);
        second.start();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(),
                 QStringLiteral("контроль файлов настроек: прежние отпечатки не читаются, "
                                "записаны заново"));
        QCOMPARE(second.check(), QStringList{});
    }

    // The lines are written in the records' language.
    void englishRecords()
    {
        auto w = started();
        handWrite(QStringLiteral("station.ini"),
                  "[records]\nlanguage=ru\n[access]\nidle_logout_minutes=5\n");
        handWrite(QStringLiteral("plant.ini"), "[mqtt]\nhost=10.0.0.5\n");
        QVERIFY(QFile::remove(settings() + QStringLiteral("devices.db")));
        QVERIFY(RecordsLanguage::apply(RecordsLanguage::Language::English));
        const QStringList lines = w->check();
        RecordsLanguage::apply(RecordsLanguage::Language::Russian);
        QCOMPARE(lines, (QStringList{"settings file station.ini changed outside the station: "
                                     "access/idle_logout_minutes: 10 -> 5",
                                     "settings file plant.ini changed outside the station: "
                                     "mqtt/password: (removed); mqtt/port: 1883 -> (none); "
                                     "mqtt/username: line -> (none)",
                                     "settings file devices.db deleted outside the station"}));
    }

    void iniKeyNames()
    {
        const QMap<QString, QString> keys = SiteFileWatcher::iniKeys(
            "top = 1\r\n[General]\ng=2\n# c=3\n; d=4\n[s]\n k = v = w \nnoequals\n=x\nk=last\n");
        const QMap<QString, QString> expected{{"top", "1"}, {"g", "2"}, {"s/k", "last"}};
        QCOMPARE(keys, expected);
        QVERIFY(SiteFileWatcher::isSecretKeyName(QStringLiteral("mqtt/password")));
        QVERIFY(SiteFileWatcher::isSecretKeyName(QStringLiteral("passwords/master_hash")));
        QVERIFY(SiteFileWatcher::isSecretKeyName(QStringLiteral("x/API_Token")));
        QVERIFY(!SiteFileWatcher::isSecretKeyName(QStringLiteral("passwords/idle")));
        QVERIFY(!SiteFileWatcher::isSecretKeyName(QStringLiteral("mqtt/host")));
    }

    // While the station runs, a hand edit is seen without a check asked for:
    // the file system watcher starts one (the periodic check is a minute).
    void handEditSeenWhileRunning()
    {
        auto w = started();
        QSignalSpy spy(w.get(), &SiteFileWatcher::logLine);
        handWrite(QStringLiteral("station.ini"),
                  "[records]\nlanguage=ru\n[access]\nidle_logout_minutes=0\n");
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
        QCOMPARE(spy.at(0).at(0).toString(),
                 QStringLiteral("файл настроек station.ini изменён вне станции: "
                                "access/idle_logout_minutes: 10 -> 0"));
        // a file that appears in the folder is seen as well
        handWrite(QStringLiteral("plant-client-id"), "id\n");
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 20000);
        QCOMPARE(
            spy.at(1).at(0).toString(),
            QStringLiteral("файл настроек plant-client-id создан вне станции (размер: 3 байт)"));
    }
};

QTEST_GUILESS_MAIN(TestSiteFileWatcher)
#include "tst_sitefilewatcher.moc"
