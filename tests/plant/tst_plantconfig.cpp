// plant.ini: what turns publishing on, every bad value with its one event-log
// line and the publisher staying off, the password kept verbatim and never
// shown, the file mode a password needs, topic levels that cannot inject.
#include "plant/plantconfig.h"
#include "plant/plantpublisher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <mosquitto.h>

// Data-driven tests: each slot ending in _data builds named rows and the slot of the same name
// without _data runs once per row, reading the columns with QFETCH or QTEST. Some tests call
// PlantConfigFile::parse on raw text, so no file or file mode is involved; others write a real
// plant.ini and go through PlantPublisher::start, which also reads the file's permissions and
// reports through the eventLogLine signal.
class TestPlantConfig : public QObject
{
    Q_OBJECT

    // U+FFFD is valid MQTT text, but in plant.ini it stands for a byte the
    // decoder could not read: refused by the check only.
    static QString replacementName() { return QString("a") + QChar(0xfffd); }

    // One temporary folder for the whole test object; every writeIni call truncates the same
    // settings/plant.ini, so one row's text never carries over into the next.
    QTemporaryDir m_dir;

    // Returns the settings folder with its trailing slash, which is the form PlantPublisher takes,
    // or an empty string when the file cannot be opened; callers must check for empty. The mode is
    // set after writing, so the permission check sees exactly the mode the row asked for.
    QString writeIni(const QByteArray& text, QFile::Permissions mode)
    {
        const QString settings = m_dir.path() + "/settings/";
        QDir().mkpath(settings);
        QFile f(settings + "plant.ini");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(text);
        f.close();
        f.setPermissions(mode);
        return settings;
    }

private slots:
    void goodFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("password");
        // The expected port follows the tls flag when no port is given: 1883 without TLS and 8883
        // with tls=true, as the rows "default port" and "tls default port" show.
        QTest::newRow("plain") << QByteArray("[mqtt]\nhost=127.0.0.1\nport=1883\nstation=line1\n")
                               << "127.0.0.1" << 1883 << "line1" << false << "";
        // Covers both comment markers (';' and '#'), CRLF line ends and spaces around the value: "
        // broker.plant " is expected back as "broker.plant".
        QTest::newRow("default port, comments, CRLF")
            << QByteArray(
                   "; plant\r\n[mqtt]\r\n# note\r\nhost = broker.plant \r\nstation=Линия 2\r\n")
            << "broker.plant" << 1883 << "Линия 2" << false << "";
        QTest::newRow("tls default port") << QByteArray("[mqtt]\nhost=h\nstation=s\ntls=true\n")
                                          << "h" << 8883 << "s" << true << "";
        // Unlike host, the password is not trimmed or unquoted: " a,b;\"c\"\\d " keeps its leading
        // and trailing spaces, quotes, backslash, comma and semicolon.
        QTest::newRow("password verbatim")
            << QByteArray("[mqtt]\nhost=h\nstation=s\nusername=u\ntls=true\n"
                          "password= a,b;\"c\"\\d \n")
            << "h" << 8883 << "s" << true << " a,b;\"c\"\\d ";
        QTest::newRow("emoji and cyrillic station")
            << QByteArray("[mqtt]\nhost=h\nstation=Линия \xf0\x9f\x98\x80\n") << "h" << 1883
            << "Линия 😀" << false << "";
        // Keys in other sections are neither read nor reported as unknown: host=x under [other]
        // does not override host=h under [mqtt].
        QTest::newRow("other sections ignored")
            << QByteArray("[other]\nhost=x\nfoo=bar\n[mqtt]\nhost=h\nstation=s\n") << "h" << 1883
            << "s" << false << "";
    }
    void goodFiles()
    {
        QFETCH(QByteArray, text);
        const PlantConfigResult r = PlantConfigFile::parse(text, true);
        QCOMPARE(r.error, QString());
        QVERIFY(r.config.enabled);
        QTEST(r.config.host, "host");
        QTEST(r.config.port, "port");
        QTEST(r.config.station, "station");
        QTEST(r.config.tls, "tls");
        QTEST(r.config.password, "password");
    }

    // A missing or empty host under [mqtt] means publishing is simply not configured: disabled
    // with no error text, unlike the bad values below, which each produce an error.
    void notConfiguredIsOffWithoutALine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("no host") << QByteArray("[mqtt]\nport=1883\nstation=line1\n");
        QTest::newRow("empty host") << QByteArray("[mqtt]\nhost=\nstation=line1\n");
        QTest::newRow("host in another section") << QByteArray("[x]\nhost=h\n[mqtt]\nstation=s\n");
    }
    void notConfiguredIsOffWithoutALine()
    {
        QFETCH(QByteArray, text);
        const PlantConfigResult r = PlantConfigFile::parse(text, true);
        QVERIFY(!r.config.enabled);
        QCOMPARE(r.error, QString());
    }

    void missingFileIsOff()
    {
        // Both folders are paths that do not exist; a missing plant.ini must leave the publisher
        // Off without writing any event-log line.
        PlantPublisher p({m_dir.path() + "/nowhere/settings/", m_dir.path() + "/nowhere/data/"});
        QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
        QVERIFY(!p.start());
        QCOMPARE(p.connection(), PlantPublisher::Connection::Off);
        QCOMPARE(lines.count(), 0);
    }

    // Each bad file: the publisher does not start, stays off and writes
    // exactly one line naming the problem; the password never appears.
    void badValuesGiveOneLineAndOff_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        // The mode column is an int; it is turned back into QFile::Permissions where the file is
        // written.
        const int priv = int(QFile::ReadOwner | QFile::WriteOwner);
        // Adds read access for group and others to the private owner read/write; only the
        // "password in a shared file" row uses it and expects the 0600 message.
        const int shared = priv | int(QFile::ReadGroup | QFile::ReadOther);
        // Has a host but no station, so every row except "no station" appends its own station
        // line.
        const QByteArray base = "[mqtt]\nhost=127.0.0.1\n";
        QTest::newRow("port text") << base + "station=s\nport=abc\n" << priv << "port=«abc»";
        QTest::newRow("port zero") << base + "station=s\nport=0\n" << priv << "port=«0»";
        QTest::newRow("port too big") << base + "station=s\nport=65536\n" << priv << "port=«65536»";
        QTest::newRow("port negative") << base + "station=s\nport=-1\n" << priv << "port=«-1»";
        QTest::newRow("no station") << base << priv << "не задано имя станции";
        QTest::newRow("station slash") << base + "station=a/b\n" << priv << "station=«a/b»";
        QTest::newRow("station plus") << base + "station=+\n" << priv << "station=«+»";
        QTest::newRow("station hash") << base + "station=line#\n" << priv << "station=«line#»";
        // Control characters are shown escaped in the log line: the tab appears as \x09.
        QTest::newRow("station control") << base + "station=a\tb\n" << priv << "station=«a\\x09b»";
        // A station of 65 characters is refused with a generic message, not the value itself.
        QTest::newRow("station too long") << base + "station=" + QByteArray(65, 'x') + "\n"
                                          << priv << "недопустимое имя станции";
        QTest::newRow("tls yes") << base + "station=s\ntls=yes\n" << priv << "tls=«yes»";
        QTest::newRow("cafile without tls") << base + "station=s\ncafile=/etc/hostname\n"
                                            << priv << "cafile задан без tls=true";
        QTest::newRow("cafile missing")
            << base + "station=s\ntls=true\ncafile=/nonexistent/ca.pem\n"
            << priv << "cafile=«/nonexistent/ca.pem» не найден";
        QTest::newRow("password without user") << base + "station=s\npassword=Secret1\n"
                                               << priv << "без имени пользователя";
        QTest::newRow("password in a shared file")
            << base + "station=s\nusername=u\npassword=Secret1\n"
            << shared << "нужны права 0600";
        QTest::newRow("unknown key") << base + "station=s\nhots=x\n" << priv << "ключ «hots»";
        QTest::newRow("not key=value") << base + "station=s\ngarbage\n" << priv << "строка 4";
        QTest::newRow("host with space")
            << QByteArray("[mqtt]\nhost=a b\nstation=s\n") << priv << "host=«a b»";
        // Bytes FF FE are not UTF-8; the error names the encoding rather than the station.
        QTest::newRow("not UTF-8") << base + "station=\xff\xfe\n" << priv << "UTF-8";
        // What libmosquitto refuses in a client id or topic: it would never
        // connect, so it is a settings error, not "no connection".
        QTest::newRow("station U+FFFF") << base + "station=a\xef\xbf\xbf\n"
                                        << priv << "station=«a\\uFFFF»";
        QTest::newRow("station U+FFFE") << base + "station=\xef\xbf\xbe\n"
                                        << priv << "station=«\\uFFFE»";
        QTest::newRow("station U+FDD0") << base + "station=\xef\xb7\x90x\n"
                                        << priv << "station=«\\uFDD0x»";
        QTest::newRow("station U+1FFFE") << base + "station=\xf0\x9f\xbf\xbe\n"
                                         << priv << "station=«\\u1FFFE»";
        QTest::newRow("station U+10FFFF") << base + "station=\xf4\x8f\xbf\xbf\n"
                                          << priv << "station=«\\u10FFFF»";
        // The literal is split so that 'b' is not read as part of the \x85 hex escape; the C1
        // control U+0085 is reported as \x85.
        QTest::newRow("station C1 control") << base + "station=a\xc2\x85"
                                                      "b\n"
                                            << priv << "station=«a\\x85b»";
        // A surrogate encoded as three bytes is not valid UTF-8, so it fails the decoding check
        // before any name check.
        QTest::newRow("station surrogate as UTF-8") << base + "station=\xed\xa0\x80\n"
                                                    << priv << "UTF-8";
        QTest::newRow("username non-character") << base + "station=s\nusername=u\xef\xbf\xbf\n"
                                                << priv << "имя пользователя";
        // Without tls, a username and password are refused unless allowed; the line names
        // allow_plain_password=true as the way to allow it. With the key set to false, the message
        // points to tls=true instead.
        QTest::newRow("password without TLS") << base + "station=s\nusername=u\npassword=Secret1\n"
                                              << priv << "allow_plain_password=true";
        QTest::newRow("password without TLS, allowed off")
            << base + "station=s\nusername=u\npassword=Secret1\nallow_plain_password=false\n"
            << priv << "без tls=true";
        QTest::newRow("allow_plain_password yes") << base + "station=s\nallow_plain_password=yes\n"
                                                  << priv << "allow_plain_password=«yes»";
    }
    // For each row: the file is written with the row's mode, start fails, the state stays Off with
    // no connectionChanged emission, and exactly one event-log line appears with the fixed prefix,
    // the row's fragment and the fixed suffix. Rows that carry Secret1 also prove the password is
    // never echoed.
    void badValuesGiveOneLineAndOff()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const QString settings = writeIni(text, QFile::Permissions(mode));
        QVERIFY(!settings.isEmpty());
        PlantPublisher p({settings, m_dir.path() + "/data/"});
        QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
        QSignalSpy states(&p, &PlantPublisher::connectionChanged);
        QVERIFY(!p.start());
        QCOMPARE(p.connection(), PlantPublisher::Connection::Off);
        QCOMPARE(states.count(), 0);
        QCOMPARE(lines.count(), 1);
        const QString line = lines.at(0).at(0).toString();
        QVERIFY2(line.startsWith("MQTT: ошибка в plant.ini: "), qPrintable(line));
        QVERIFY2(line.contains(expected), qPrintable(line));
        QVERIFY2(line.endsWith("передача данных на сервер завода выключена"), qPrintable(line));
        QVERIFY2(!line.contains("Secret1"), qPrintable(line));
    }

    void passwordInPrivateFileIsAccepted()
    {
        const QString settings =
            writeIni("[mqtt]\nhost=127.0.0.1\nstation=s\nusername=u\npassword=Secret1\ntls=true\n",
                     QFile::ReadOwner | QFile::WriteOwner);
        // load reads from a path, so the file mode is checked too; mode 0600 with tls=true gives
        // neither an error nor a warning.
        const PlantConfigResult r = PlantConfigFile::load(settings + "plant.ini");
        QCOMPARE(r.error, QString());
        QCOMPARE(r.warning, QString());
        QVERIFY(r.config.enabled);
        QCOMPARE(r.config.password, QString("Secret1"));
    }

    // A password in the clear on purpose: accepted, and said at every start.
    void plainPasswordAllowedIsLoggedAtEveryStart()
    {
        const QString settings = writeIni("[mqtt]\nhost=127.0.0.1\nport=9\nstation=s\nusername=u\n"
                                          "password=Secret1\nallow_plain_password=true\n",
                                          QFile::ReadOwner | QFile::WriteOwner);
        // A new publisher on each pass shows the notice is repeated at every start, not only the
        // first time the file is seen. Port 9 is given explicitly.
        for (int start = 0; start < 2; ++start) {
            PlantPublisher p({settings, m_dir.path() + "/data/"});
            QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
            QVERIFY(p.start());
            // The plain-password notice must be the first line emitted by start.
            QVERIFY(lines.count() >= 1);
            const QString line = lines.at(0).at(0).toString();
            QVERIFY2(line.contains("без шифрования"), qPrintable(line));
            QVERIFY2(!line.contains("Secret1"), qPrintable(line));
        }
    }

    // The check agrees with the library: every name it takes, libmosquitto
    // takes as a topic level of the last will; every name it refuses for a
    // character, libmosquitto refuses too.
    void stationCheckAgreesWithTheLibrary_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        // Prefixes 'a' so each name is non-empty and the tested code point is never at the start.
        auto cp = [](char32_t c) { return QString("a") + QString::fromUcs4(&c, 1); };
        QTest::newRow("plain") << "line1" << true;
        QTest::newRow("cyrillic") << "Линия" << true;
        QTest::newRow("emoji") << cp(0x1f600) << true;
        QTest::newRow("BOM") << cp(0xfeff) << true;
        QTest::newRow("no-break space") << cp(0xa0) << true;
        QTest::newRow("U+FFFD") << cp(0xfffd) << false;
        // Noncharacters from several planes, C1 controls (U+0085, U+009F), a C0 control and DEL;
        // the check must refuse each of them, as libmosquitto does.
        for (const char32_t c : {0xfffeU, 0xffffU, 0xfdd0U, 0xfdefU, 0x1fffeU, 0x2ffffU, 0x10fffeU,
                                 0x10ffffU, 0x85U, 0x9fU, 0x1U, 0x7fU})
            QTest::addRow("U+%04X", uint(c)) << cp(c) << false;
    }
    void stationCheckAgreesWithTheLibrary()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(PlantConfigFile::isValidTopicLevel(name), valid);
        // The library is initialised and a fresh client is made for each row, and the client is
        // destroyed before any comparison can return early.
        mosquitto_lib_init();
        mosquitto* m = mosquitto_new("agree", true, nullptr);
        QVERIFY(m);
        const QByteArray topic = "line-station/" + name.toUtf8() + "/status";
        // mosquitto_will_set validates the topic as UTF-8 MQTT text, so its return code is the
        // library's verdict on the name inside a real topic of three levels.
        const int rc = mosquitto_will_set(m, topic.constData(), 1, "x", 1, true);
        mosquitto_destroy(m);
        // U+FFFD is the one case where the two differ: the library takes it, but the check refuses
        // it because in plant.ini it marks an undecodable byte.
        if (name != replacementName())
            QCOMPARE(rc == MOSQ_ERR_SUCCESS, valid);
    }

    void topicLevels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "line1" << true;
        QTest::newRow("cyrillic and space") << "Линия 1" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("plus") << "+" << false;
        QTest::newRow("hash") << "#" << false;
        // Built from a QChar so the string holds one NUL character; a "" literal would give an
        // empty string instead.
        QTest::newRow("nul") << QString(QChar(0)) << false;
        QTest::newRow("newline") << "a\nb" << false;
        QTest::newRow("DEL") << "a\x7f" << false;
    }
    void topicLevels()
    {
        QFETCH(QString, name);
        QTEST(PlantConfigFile::isValidTopicLevel(name), "valid");
    }
};

// Creates a QCoreApplication-based main without a GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPlantConfig)
#include "tst_plantconfig.moc"
