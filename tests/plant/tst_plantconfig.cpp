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

class TestPlantConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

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
        QTest::newRow("plain") << QByteArray("[mqtt]\nhost=127.0.0.1\nport=1883\nstation=line1\n")
                               << "127.0.0.1" << 1883 << "line1" << false << "";
        QTest::newRow("default port, comments, CRLF")
            << QByteArray(
                   "; plant\r\n[mqtt]\r\n# note\r\nhost = broker.plant \r\nstation=Линия 2\r\n")
            << "broker.plant" << 1883 << "Линия 2" << false << "";
        QTest::newRow("tls default port") << QByteArray("[mqtt]\nhost=h\nstation=s\ntls=true\n")
                                          << "h" << 8883 << "s" << true << "";
        QTest::newRow("password verbatim")
            << QByteArray("[mqtt]\nhost=h\nstation=s\nusername=u\npassword= a,b;\"c\"\\d \n") << "h"
            << 1883 << "s" << false << " a,b;\"c\"\\d ";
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
        const int priv = int(QFile::ReadOwner | QFile::WriteOwner);
        const int shared = priv | int(QFile::ReadGroup | QFile::ReadOther);
        const QByteArray base = "[mqtt]\nhost=127.0.0.1\n";
        QTest::newRow("port text") << base + "station=s\nport=abc\n" << priv << "port=«abc»";
        QTest::newRow("port zero") << base + "station=s\nport=0\n" << priv << "port=«0»";
        QTest::newRow("port too big") << base + "station=s\nport=65536\n" << priv << "port=«65536»";
        QTest::newRow("port negative") << base + "station=s\nport=-1\n" << priv << "port=«-1»";
        QTest::newRow("no station") << base << priv << "не задано имя станции";
        QTest::newRow("station slash") << base + "station=a/b\n" << priv << "station=«a/b»";
        QTest::newRow("station plus") << base + "station=+\n" << priv << "station=«+»";
        QTest::newRow("station hash") << base + "station=line#\n" << priv << "station=«line#»";
        QTest::newRow("station control") << base + "station=a\tb\n" << priv << "station=«a\\x09b»";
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
        QTest::newRow("not UTF-8") << base + "station=\xff\xfe\n" << priv << "UTF-8";
    }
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
            writeIni("[mqtt]\nhost=127.0.0.1\nstation=s\nusername=u\npassword=Secret1\n",
                     QFile::ReadOwner | QFile::WriteOwner);
        const PlantConfigResult r = PlantConfigFile::load(settings + "plant.ini");
        QCOMPARE(r.error, QString());
        QVERIFY(r.config.enabled);
        QCOMPARE(r.config.password, QString("Secret1"));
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

QTEST_GUILESS_MAIN(TestPlantConfig)
#include "tst_plantconfig.moc"
