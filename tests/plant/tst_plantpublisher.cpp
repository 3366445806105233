// The plant publisher against a real mosquitto broker: status and last
// will, every dose, event and period of a database delivered with its seq,
// a broker outage and a restart of the publisher without a loss, the
// doser state retained and coalesced, TLS with a throw-away CA.
#include "plant/plantclientid.h"
#include "plant/plantpublisher.h"
#include "storage/plantrejectedstore.h"
#include "plant/plantseqstore.h"
#include "plantfixture.h"
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>

using namespace PlantFixture;

namespace
{
// Longest wait for messages that should arrive.
constexpr int kDeliveryTimeoutMs = 60000;
// Longest wait for a connection to be made.
constexpr int kConnectTimeoutMs = 20000;
// How long the broker stays away in the outage test.
constexpr int kOutageMs = 4000;
// How long a test waits to see that nothing more arrives.
constexpr int kQuietMs = 1500;
// How long a publisher is given to send into a held broker.
constexpr int kInFlightFillMs = 300;
// Longest wait for openssl.
constexpr int kOpensslTimeoutMs = 30000;
// The reconnect policy at 1/20 of its times: waits from 50 ms to 3 s, a
// connection holds after 3 s, a summary every 3 minutes.
constexpr PlantReconnectTiming kQuickTiming{50, 3000, 3000, 180000, 0.25};
// How long the flapping broker is watched: two minutes at that scale.
constexpr int kFlapWatchMs = 6000;

QStringList texts(const QSignalSpy& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << l.at(0).toString();
    return out;
}
} // namespace

class TestPlantPublisher : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->path() + "/" + name; }

    static bool waitConnected(PlantPublisher& p)
    {
        return QTest::qWaitFor(
            [&p] { return p.connection() == PlantPublisher::Connection::Connected; },
            kConnectTimeoutMs);
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void statusOnlineRetainedAndOfflineOnKill()
    {
        Home home(path("home"));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());

        QProcess station;
        station.setProcessChannelMode(QProcess::ForwardedChannels);
        station.start(QCoreApplication::applicationFilePath(),
                      {"--publisher", home.settingsDir(), home.dataDir()});
        QVERIFY(station.waitForStarted());
        {
            Subscriber probe("probe", broker.port(), "line-station/line1/status");
            QVERIFY(QTest::qWaitFor([&] { return !probe.messages().empty(); }, kDeliveryTimeoutMs));
        }
        // A late subscriber gets "online" as the retained value.
        Subscriber sub("status-sub", broker.port(), "line-station/#");
        QVERIFY(QTest::qWaitFor([&] { return !sub.on("/status").empty(); }, kDeliveryTimeoutMs));
        QCOMPARE(sub.on("/status").back().json().value("state").toString(), QString("online"));
        QVERIFY(sub.on("/status").back().retained);
        QCOMPARE(sub.on("/status").back().topic, QByteArray("line-station/line1/status"));

        // Killed without a word: the broker gives the last will.
        ::kill(pid_t(station.processId()), SIGKILL);
        QVERIFY(station.waitForFinished());
        QVERIFY(QTest::qWaitFor([&] { return sub.on("/status").size() >= 2; }, kDeliveryTimeoutMs));
        QCOMPARE(sub.on("/status").back().json().value("state").toString(), QString("offline"));
        // The will names the same client as "online".
        QCOMPARE(sub.on("/status").back().json().value("client_id"),
                 sub.on("/status").front().json().value("client_id"));
    }

    void cleanStopSetsOffline()
    {
        Home home(path("home"));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("stop-sub", broker.port(), "line-station/+/status");
        {
            PlantPublisher p({home.settingsDir(), home.dataDir()});
            QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
            QVERIFY(p.start());
            QCOMPARE(p.connection(), PlantPublisher::Connection::NotConnected);
            QVERIFY(waitConnected(p));
            QCOMPARE(lines.count(), 1);
            QCOMPARE(lines.at(0).at(0).toString(), PlantPublisher::connectionMadeLine());
            QVERIFY(QTest::qWaitFor([&] { return !sub.messages().empty(); }, kDeliveryTimeoutMs));
        }
        QVERIFY(QTest::qWaitFor([&] { return sub.messages().size() >= 2; }, kDeliveryTimeoutMs));
        QCOMPARE(sub.messages().back().json().value("state").toString(), QString("offline"));
        // Retained: a new subscriber sees "offline" too.
        Subscriber late("stop-late", broker.port(), "line-station/+/status");
        QVERIFY(QTest::qWaitFor([&] { return !late.messages().empty(); }, kDeliveryTimeoutMs));
        QCOMPARE(late.messages().back().json().value("state").toString(), QString("offline"));
    }

    void everyRowDeliveredOnceWithItsSeq()
    {
        Home home(path("home"));
        const qint64 p1 = home.openPeriod("1000", "4294967295");
        const qint64 p2 = home.openPeriod("2000", "100");
        QVERIFY(home.closePeriod(p1, "150", "1.51"));
        const int doses = 300, events = 120;
        for (int i = 0; i < doses; ++i)
            QCOMPARE(home.addDose(i % 2 ? p2 : p1, i % 2 ? "2000" : "1000", "0.25"), qint64(i + 1));
        for (int i = 0; i < events; ++i)
            QCOMPARE(home.addEvent(QString("событие %1 \"; DROP TABLE Log; --").arg(i)),
                     qint64(i + 1));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("rows-sub", broker.port(), "line-station/#");

        PlantPublisher p({home.settingsDir(), home.dataDir()});
        QVERIFY(p.start());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return sub.on("/dose").size() >= size_t(doses) &&
                       sub.on("/event").size() >= size_t(events) && sub.on("/period").size() >= 3;
            },
            kDeliveryTimeoutMs));
        QTest::qWait(kQuietMs);

        std::vector<qint64> expected(doses);
        for (int i = 0; i < doses; ++i)
            expected[size_t(i)] = i + 1;
        const auto doseMessages = sub.on("/dose");
        std::vector<qint64> odd, even;
        for (const Message& m : doseMessages)
            (m.topic.endsWith("/doser/1000/dose") ? even : odd)
                .push_back(qint64(m.json().value("seq").toDouble()));
        QCOMPARE(int(doseMessages.size()), doses); // once each
        QCOMPARE(int(even.size()), doses / 2);
        QVERIFY(std::is_sorted(even.begin(), even.end()));
        QVERIFY(std::is_sorted(odd.begin(), odd.end()));
        QCOMPARE(seqs(doseMessages), expected);

        const QJsonObject d = doseMessages.front().json();
        QCOMPARE(doseMessages.front().topic, QByteArray("line-station/line1/doser/1000/dose"));
        QVERIFY(d.value("weight_kg").isDouble());
        QCOMPARE(d.value("weight_kg").toDouble(), 0.25);
        QCOMPARE(d.value("period").toDouble(), double(p1));
        QCOMPARE(d.value("date").toString(), QString("2026.12.13"));
        QCOMPARE(d.value("time").toString(), QString("10:00:00"));

        const auto eventMessages = sub.on("/event");
        QCOMPARE(int(eventMessages.size()), events);
        for (int i = 0; i < events; ++i) {
            QCOMPARE(eventMessages[size_t(i)].json().value("seq").toDouble(), double(i + 1));
            QCOMPARE(eventMessages[size_t(i)].json().value("text").toString(),
                     QString("событие %1 \"; DROP TABLE Log; --").arg(i));
        }

        // Period 1: open then close; period 2: open only.
        const auto periods = sub.on("/period");
        QCOMPARE(int(periods.size()), 3);
        QStringList kinds;
        for (const Message& m : periods)
            kinds << QString("%1:%2")
                         .arg(m.json().value("seq").toDouble())
                         .arg(m.json().value("kind").toString());
        QCOMPARE(kinds.indexOf("1:open") < kinds.indexOf("1:close"), true);
        QVERIFY(kinds.contains("2:open"));
        for (const Message& m : periods) {
            const QJsonObject o = m.json();
            if (o.value("kind").toString() == "close") {
                QCOMPARE(o.value("batch_weight").toDouble(), 1.51);
                QCOMPARE(o.value("uploaded_weight_total_end").toDouble(), 150.0);
            }
            if (o.value("seq").toDouble() == double(p1))
                QCOMPARE(o.value("uploaded_weight_total_begin").toDouble(), 4294967295.0);
        }

        // The acknowledged numbers reach the ends of the streams.
        const QString store = home.settingsDir() + PlantSeqStore::kFileName;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto s = PlantSeqStore::load(store);
                return s.value("doses") == doses && s.value("events") == events &&
                       s.value("periods_open") == 2 && s.value("periods_close") == p1;
            },
            kDeliveryTimeoutMs));

        // A period that closes later is published then, after its open.
        QVERIFY(home.closePeriod(p2, "300", "2"));
        p.poke();
        QVERIFY(QTest::qWaitFor([&] { return sub.on("/period").size() >= 4; }, kDeliveryTimeoutMs));
        const QJsonObject close2 = sub.on("/period").back().json();
        QCOMPARE(close2.value("seq").toDouble(), double(p2));
        QCOMPARE(close2.value("kind").toString(), QString("close"));
        QCOMPARE(sub.on("/period").back().topic,
                 QByteArray("line-station/line1/doser/2000/period"));
    }

    void brokerOutageLosesNothing()
    {
        Home home(path("home"));
        const qint64 period = home.openPeriod("1000", "0");
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("outage-sub", broker.port(), "line-station/#");
        PlantPublisher p({home.settingsDir(), home.dataDir()});
        p.setReconnectTiming(kQuickTiming);
        QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
        QVERIFY(p.start());
        QVERIFY(waitConnected(p));

        int doses = 0, events = 0;
        auto addSome = [&](int n) {
            for (int i = 0; i < n; ++i) {
                QCOMPARE(home.addDose(int(period), "1000", "0.5"), qint64(++doses));
                ++events;
                QCOMPARE(home.addEvent(QString("e%1").arg(events)), qint64(events));
            }
            p.poke();
        };
        addSome(50);
        QVERIFY(QTest::qWaitFor([&] { return sub.on("/dose").size() >= 20; }, kDeliveryTimeoutMs));
        addSome(50);
        QVERIFY(QTest::qWaitFor([&] { return distinct(seqs(sub.on("/dose"))) >= size_t(doses); },
                                kDeliveryTimeoutMs));
        // A backlog handed to the publisher while the broker is held, so that
        // the broker goes while messages are in flight, however fast the
        // publisher is.
        broker.pause();
        QVERIFY(home.addDoses(3000, int(period), "1000"));
        doses += 3000;
        p.poke();
        QTest::qWait(kInFlightFillMs);
        broker.stop();
        QVERIFY(QTest::qWaitFor(
            [&] { return p.connection() == PlantPublisher::Connection::NotConnected; },
            kConnectTimeoutMs));
        // Rows keep coming while the broker is away.
        QElapsedTimer away;
        away.start();
        while (away.elapsed() < kOutageMs) {
            addSome(10);
            QTest::qWait(200);
        }
        QVERIFY(broker.start());
        QVERIFY(waitConnected(p));
        addSome(50);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Repeats do not count: wait for every different seq.
                return distinct(seqs(sub.on("/dose"))) >= size_t(doses) &&
                       distinct(seqs(sub.on("/event"))) >= size_t(events);
            },
            kDeliveryTimeoutMs));
        QString why;
        QVERIFY2(completeInOrder(seqs(sub.on("/dose")), doses, &why), qPrintable(why));
        QVERIFY2(completeInOrder(seqs(sub.on("/event")), events, &why), qPrintable(why));
        // A repeat is the same message.
        std::map<qint64, QByteArray> first;
        for (const Message& m : sub.on("/event")) {
            const qint64 s = qint64(m.json().value("seq").toDouble());
            if (first.count(s))
                QCOMPARE(m.payload, first[s]);
            first[s] = m.payload;
        }
        // One line when the connection went, one when it came back and held.
        QVERIFY(QTest::qWaitFor([&] { return lines.count() >= 3; }, kDeliveryTimeoutMs));
        QStringList texts;
        for (const auto& l : lines)
            texts << l.at(0).toString();
        QCOMPARE(texts, (QStringList{PlantPublisher::connectionMadeLine(),
                                     PlantPublisher::connectionLostLine(),
                                     PlantPublisher::connectionRestoredLine()}));
    }

    void restartContinuesFromTheStoredSeq()
    {
        Home home(path("home"));
        // The first publisher is stopped in the middle of a backlog with
        // messages in flight: it delivers a first part completely, then the
        // broker is held (it acknowledges nothing more) while the rest of the
        // backlog is handed to the publisher, and the publisher is stopped.
        // The stored number is then exactly the first part, whatever the
        // machine's speed.
        const int firstPart = 1000;
        const int doses = 20000;
        QVERIFY(firstPart > 2 * PlantPublisher::kMaxInFlightPerStream);
        QVERIFY(home.addDoses(firstPart, 1, "1000"));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("restart-sub", broker.port(), "line-station/+/doser/+/dose");
        const QString seqFile = home.settingsDir() + PlantSeqStore::kFileName;
        {
            PlantPublisher first({home.settingsDir(), home.dataDir()});
            QVERIFY(first.start());
            QVERIFY(QTest::qWaitFor(
                [&] { return PlantSeqStore::load(seqFile).value("doses") == firstPart; },
                kDeliveryTimeoutMs));
            broker.pause();
            QVERIFY(home.addDoses(doses - firstPart, 1, "1000"));
            first.poke();
            // Time for the publisher to put a window of messages on the wire;
            // none of them can be acknowledged.
            QTest::qWait(kInFlightFillMs);
        } // stopped in the middle of the backlog
        broker.resume();
        QCOMPARE(PlantSeqStore::load(seqFile).value("doses"), qint64(firstPart));
        QVERIFY(home.addDoses(100, 1, "1000"));

        PlantPublisher second({home.settingsDir(), home.dataDir()});
        QVERIFY(second.start());
        QVERIFY(
            QTest::qWaitFor([&] { return distinct(seqs(sub.messages())) >= size_t(doses + 100); },
                            kDeliveryTimeoutMs));
        QTest::qWait(kQuietMs);
        const auto got = seqs(sub.messages());
        QString why;
        QVERIFY2(completeInOrder(got, doses + 100, &why), qPrintable(why));
        // Only what was in flight at the stop is sent again, not the history.
        const auto repeats = qint64(got.size()) - (doses + 100);
        QVERIFY2(repeats <= 2 * PlantPublisher::kMaxInFlightPerStream,
                 qPrintable(QString::number(repeats)));
    }

    void stateRetainedOnChangeAndCoalesced()
    {
        Home home(path("home"));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("state-sub", broker.port(), "line-station/+/doser/+/state");
        PlantPublisher p({home.settingsDir(), home.dataDir()});
        QVERIFY(p.start());
        QVERIFY(waitConnected(p));

        PlantDoserState s;
        s.totalKg = 1234.5;
        s.perMinuteKg = 12.25;
        s.working = true;
        s.errorCode = 3;
        s.errorText = "перегруз";
        s.stateText = "дозирование";
        s.connectionOk = true;
        s.ts = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0), Qt::OffsetFromUTC, 3 * 3600);
        QElapsedTimer burst;
        burst.start();
        const int updates = 60;
        for (int i = 1; i <= updates; ++i) {
            s.weightKg = i;
            p.publishDoserState("1000", s);
            QTest::qWait(5);
        }
        const double seconds = burst.elapsed() / 1000.0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto m = sub.messages();
                return !m.empty() && m.back().json().value("weight_kg").toDouble() == updates;
            },
            kDeliveryTimeoutMs));
        QTest::qWait(kQuietMs);
        const auto got = sub.messages();
        // The latest value is the last one; never more than the rate allows.
        QCOMPARE(got.back().json().value("weight_kg").toDouble(), double(updates));
        const int allowed =
            int(std::ceil((seconds + kQuietMs / 1000.0) * PlantPublisher::kStateMaxPerSecond)) + 1;
        QVERIFY2(int(got.size()) <= allowed,
                 qPrintable(QString("%1 > %2").arg(got.size()).arg(allowed)));
        QVERIFY(got.size() < size_t(updates));
        double previous = 0;
        for (const Message& m : got) { // never a stale value after a newer one
            QVERIFY(m.json().value("weight_kg").toDouble() > previous);
            previous = m.json().value("weight_kg").toDouble();
        }
        const QJsonObject o = got.back().json();
        QCOMPARE(got.back().topic, QByteArray("line-station/line1/doser/1000/state"));
        QCOMPARE(o.value("total_kg").toDouble(), 1234.5);
        QCOMPARE(o.value("per_minute_kg").toDouble(), 12.25);
        QCOMPARE(o.value("working").toBool(), true);
        QCOMPARE(o.value("error_code").toInt(), 3);
        QCOMPARE(o.value("error_text").toString(), QString("перегруз"));
        QCOMPARE(o.value("state_text").toString(), QString("дозирование"));
        QCOMPARE(o.value("connection").toString(), QString("ok"));
        QCOMPARE(o.value("ts").toString(), QString("2026-12-13T10:00:00.000+03:00"));

        // The same values with a new time stamp are not a change.
        const size_t before = sub.messages().size();
        s.ts = s.ts.addSecs(5);
        p.publishDoserState("1000", s);
        QTest::qWait(kQuietMs);
        QCOMPARE(sub.messages().size(), before);

        // Retained: a subscriber that comes later gets the latest value.
        Subscriber late("state-late", broker.port(), "line-station/+/doser/+/state");
        QVERIFY(QTest::qWaitFor([&] { return !late.messages().empty(); }, kDeliveryTimeoutMs));
        QVERIFY(late.messages().front().retained);
        QCOMPARE(late.messages().front().json().value("weight_kg").toDouble(), double(updates));

        // A doser id cannot add topic levels.
        s.connectionOk = false;
        p.publishDoserState("a/+/#", s);
        QVERIFY(
            QTest::qWaitFor([&] { return sub.messages().size() > before; }, kDeliveryTimeoutMs));
        QCOMPARE(sub.messages().back().topic,
                 QByteArray("line-station/line1/doser/a%2F%2B%2F%23/state"));
        QCOMPARE(sub.messages().back().json().value("connection").toString(), QString("lost"));
    }

    void tlsWithCertificateCheck()
    {
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            QFAIL("openssl is not installed (scripts/install-deps.sh installs it)");
        const QString tls = path("tls");
        QDir().mkpath(tls);
        auto openssl = [&](const QStringList& args) {
            QProcess p;
            p.setWorkingDirectory(tls);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start("openssl", args);
            const bool ok = p.waitForFinished(kOpensslTimeoutMs) && p.exitCode() == 0;
            if (!ok)
                qWarning() << p.readAll();
            return ok;
        };
        QFile ext(tls + "/san.ext");
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        for (const char* ca : {"ca", "otherca"})
            QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                             QString("/CN=throw-away %1").arg(ca), "-keyout", QString(ca) + ".key",
                             "-out", QString(ca) + ".pem"}));
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                         "-keyout", "server.key", "-out", "server.csr"}));
        QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-days", "2", "-extfile", "san.ext", "-out",
                         "server.pem"}));

        Home home(path("home"));
        QCOMPARE(home.addDose(1, "1000", "2.5"), qint64(1));
        Broker broker(
            path("broker"), freePort(),
            QString("cafile %1/ca.pem\ncertfile %1/server.pem\nkeyfile %1/server.key\n").arg(tls));
        QVERIFY(broker.start());

        // A certificate of another CA: no connection, nothing sent.
        home.writeBrokerIni(broker.port(),
                            "tls=true\ncafile=" + (tls + "/otherca.pem").toUtf8() + "\n");
        {
            PlantPublisher p({home.settingsDir(), home.dataDir()});
            QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
            QVERIFY(p.start());
            QVERIFY(QTest::qWaitFor([&] { return lines.count() > 0; }, kConnectTimeoutMs));
            QCOMPARE(lines.at(0).at(0).toString(), PlantPublisher::noConnectionLine());
            QTest::qWait(kQuietMs);
            QCOMPARE(p.connection(), PlantPublisher::Connection::NotConnected);
            QCOMPARE(lines.count(), 1); // not one per retry
        }
        QCOMPARE(PlantSeqStore::load(home.settingsDir() + PlantSeqStore::kFileName).value("doses"),
                 0);

        home.writeBrokerIni(broker.port(), "tls=true\ncafile=" + (tls + "/ca.pem").toUtf8() + "\n");
        Subscriber sub("tls-sub", broker.port(), "line-station/#", tls + "/ca.pem");
        PlantPublisher p({home.settingsDir(), home.dataDir()});
        QVERIFY(p.start());
        QVERIFY(waitConnected(p));
        QVERIFY(QTest::qWaitFor([&] { return !sub.on("/dose").empty(); }, kDeliveryTimeoutMs));
        QCOMPARE(sub.on("/dose").front().json().value("weight_kg").toDouble(), 2.5);
    }
    // A broker that takes the connection and drops it after a hold time
    // (a table of hold times, the policy's times compressed 20 times): the
    // attempts thin out and the event log gets one "lost", never one line
    // per cycle.
    void flappingBrokerNoStormNoFlood_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("maxConnections");
        QTest::addColumn<QStringList>("expected");
        const QString made = PlantPublisher::connectionMadeLine();
        const QString lost = PlantPublisher::connectionLostLine();
        const QString restored = PlantPublisher::connectionRestoredLine();
        // Waits 50, 100, ... 1600 ms, then 3 s (minus up to a quarter).
        QTest::newRow("held 0.3 s (scaled)") << 15 << 8 << QStringList{made, lost};
        QTest::newRow("held 5 s (scaled)") << 250 << 7 << QStringList{made, lost};
        QTest::newRow("held 30 s (scaled)") << 1500 << 4 << QStringList{made, lost};
        // Held 90 s (scaled): past the hold, so restored, the wait back at
        // the shortest, and lost again at the next drop.
        QTest::newRow("held 90 s (scaled)") << 4500 << 3 << QStringList{made, lost, restored, lost};
    }
    void flappingBrokerNoStormNoFlood()
    {
        QFETCH(int, holdMs);
        QFETCH(int, maxConnections);
        QFETCH(QStringList, expected);
        Home home(path("home"));
        ScriptedBroker broker(holdMs);
        QVERIFY(broker.port() > 0);
        home.writeBrokerIni(broker.port());
        PlantPublisher p({home.settingsDir(), home.dataDir()});
        p.setReconnectTiming(kQuickTiming);
        QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
        QVERIFY(p.start());
        QVERIFY(QTest::qWaitFor([&] { return broker.connections() >= 1; }, kConnectTimeoutMs));
        const int watch = holdMs > kQuickTiming.holdMs ? 2 * holdMs + 1500 : kFlapWatchMs;
        QTest::qWait(watch);
        QVERIFY2(broker.connections() <= maxConnections,
                 qPrintable(QString::number(broker.connections())));
        QVERIFY(broker.connections() >= 2);
        QCOMPARE(texts(lines), expected);
    }

    // While it flaps, at most one summary per period, with the drops counted.
    void flappingBrokerSummaryOncePerPeriod()
    {
        Home home(path("home"));
        ScriptedBroker broker(15);
        home.writeBrokerIni(broker.port());
        PlantPublisher p({home.settingsDir(), home.dataDir()});
        // A "period" of 2.5 s and waits of at most 200 ms.
        p.setReconnectTiming({50, 200, 3000, 2500, 0.25});
        QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
        QVERIFY(p.start());
        QVERIFY(QTest::qWaitFor([&] { return lines.count() >= 3; }, kDeliveryTimeoutMs));
        const QStringList got = texts(lines);
        QCOMPARE(got.mid(0, 2), (QStringList{PlantPublisher::connectionMadeLine(),
                                             PlantPublisher::connectionLostLine()}));
        QVERIFY2(got.at(2).startsWith("MQTT: связь нестабильна: ") &&
                     got.at(2).endsWith(" обрывов за час"),
                 qPrintable(got.at(2)));
        const int drops = got.at(2).section(' ', 3, 3).toInt();
        QVERIFY2(drops >= 2 && drops <= broker.connections(), qPrintable(got.at(2)));
        // The next one comes a period later, not sooner.
        const int before = broker.connections();
        QTest::qWait(1000);
        QCOMPARE(lines.count(), 3);
        QVERIFY(broker.connections() > before);
    }

    // mosquitto drops a client that sends a packet over max_packet_size: the
    // 3 kB event is set aside after its fourth disconnect in a row, logged
    // once, counted, kept in its table, and the events after it go out.
    void messageRejectedByDisconnectIsSetAside()
    {
        Home home(path("home"));
        const QString big = QString(3000, QChar('x'));
        QCOMPARE(home.addEvent("before"), qint64(1));
        QCOMPARE(home.addEvent(big), qint64(2));
        for (int i = 3; i <= 5; ++i)
            QCOMPARE(home.addEvent(QString("after %1").arg(i)), qint64(i));
        Broker broker(path("broker"), freePort(), "max_packet_size 2000\n");
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("reject-sub", broker.port(), "line-station/+/event");
        {
            PlantPublisher p({home.settingsDir(), home.dataDir()});
            p.setReconnectTiming(kQuickTiming);
            QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
            QSignalSpy rejected(&p, &PlantPublisher::rejectedCountChanged);
            QVERIFY(p.start());
            QVERIFY(
                QTest::qWaitFor([&] { return sub.on("/event").size() >= 4; }, kDeliveryTimeoutMs));
            QCOMPARE(seqs(sub.on("/event")), (std::vector<qint64>{1, 3, 4, 5}));
            QCOMPARE(p.rejectedCount(), 1);
            QCOMPARE(rejected.count(), 1);
            QCOMPARE(texts(lines).count(PlantPublisher::rejectedLine("events", 2)), 1);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return PlantSeqStore::load(home.settingsDir() + PlantSeqStore::kFileName)
                               .value("events") == 5;
                },
                kDeliveryTimeoutMs));
            // New rows keep going out.
            QCOMPARE(home.addEvent("later"), qint64(6));
            p.poke();
            QVERIFY(
                QTest::qWaitFor([&] { return sub.on("/event").size() >= 5; }, kDeliveryTimeoutMs));
        }
        // Kept in its table, whole.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2((home.dataDir() + PlantRejectedStore::kFileName).toUtf8(), &db,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT stream, seq, topic, payload FROM Rejected", -1, &st,
                                    nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 QString("events"));
        QCOMPARE(sqlite3_column_int64(st, 1), qint64(2));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
                 QByteArray("line-station/line1/event"));
        const QJsonObject o =
            QJsonDocument::fromJson(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)))
                .object();
        QCOMPARE(o.value("text").toString(), big);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
        // The count is there at the next start.
        PlantPublisher again({home.settingsDir(), home.dataDir()});
        QSignalSpy rejected(&again, &PlantPublisher::rejectedCountChanged);
        QVERIFY(again.start());
        QVERIFY(QTest::qWaitFor([&] { return again.rejectedCount() == 1; }, kConnectTimeoutMs));
    }

    // One period left open, 1,100 later periods closed: every close goes
    // out, and a restart sends none of them again.
    void closesFoundPastManyPeriodsAfterAnOpenOne()
    {
        Home home(path("home"));
        const qint64 open = home.openPeriod("1000", "0");
        const int later = 1100;
        for (int i = 0; i < later; ++i) {
            const qint64 id = home.openPeriod("2000", "0");
            QVERIFY(home.closePeriod(id, "10", "1"));
        }
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("closes-sub", broker.port(), "line-station/+/doser/+/period");
        const QString store = home.settingsDir() + PlantSeqStore::kFileName;
        auto closes = [&] {
            std::vector<qint64> out;
            for (const Message& m : sub.on("/period")) {
                if (m.json().value("kind").toString() == "close")
                    out.push_back(qint64(m.json().value("seq").toDouble()));
            }
            return out;
        };
        {
            PlantPublisher p({home.settingsDir(), home.dataDir()});
            QVERIFY(p.start());
            QVERIFY(QTest::qWaitFor([&] { return distinct(closes()) >= size_t(later); },
                                    kDeliveryTimeoutMs));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const auto st = PlantSeqStore::loadState(store);
                    return st.closesScanned == open + later &&
                           st.closesWaiting == QList<qint64>{open};
                },
                kDeliveryTimeoutMs));
            QCOMPARE(PlantSeqStore::load(store).value("periods_close"), open - 1);
        }
        const auto first = closes();
        QCOMPARE(std::set<qint64>(first.begin(), first.end()).count(open), size_t(0));
        PlantPublisher second({home.settingsDir(), home.dataDir()});
        QVERIFY(second.start());
        QVERIFY(waitConnected(second));
        QTest::qWait(kQuietMs);
        QCOMPARE(closes().size(), first.size()); // nothing sent again
        // The open one is published when it closes.
        QVERIFY(home.closePeriod(open, "5", "0.5"));
        second.poke();
        QVERIFY(
            QTest::qWaitFor([&] { return closes().size() > first.size(); }, kDeliveryTimeoutMs));
        QCOMPARE(closes().back(), open);
    }

    // The event log replaced under the publisher: a restored copy (fewer
    // rows than were acknowledged) or another database (a new identity):
    // its rows go out from the first, with one line.
    void replacedDatabaseStartsAgain_data()
    {
        QTest::addColumn<bool>("restartPublisher");
        QTest::addColumn<bool>("otherDatabase");
        QTest::newRow("copy restored, publisher running") << false << false;
        QTest::newRow("copy restored, publisher restarted") << true << false;
        QTest::newRow("another database with more rows") << false << true;
    }
    void replacedDatabaseStartsAgain()
    {
        QFETCH(bool, restartPublisher);
        QFETCH(bool, otherDatabase);
        Home home(path("home"));
        QCOMPARE(home.addEvent("e1"), qint64(1));
        QCOMPARE(home.addEvent("e2"), qint64(2));
        QVERIFY(home.copyLog(path("backup.sqlite")));
        for (int i = 3; i <= 33; ++i)
            QCOMPARE(home.addEvent(QString("e%1").arg(i)), qint64(i));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("restore-sub", broker.port(), "line-station/+/event");
        const QString store = home.settingsDir() + PlantSeqStore::kFileName;
        auto p = std::make_unique<PlantPublisher>(
            PlantPublisher::Paths{home.settingsDir(), home.dataDir()});
        auto lines = std::make_unique<QSignalSpy>(p.get(), &PlantPublisher::eventLogLine);
        QVERIFY(p->start());
        QVERIFY(QTest::qWaitFor([&] { return PlantSeqStore::load(store).value("events") == 33; },
                                kDeliveryTimeoutMs));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return PlantSeqStore::loadState(store)
                           .databases.value("log.sqlite")
                           .newest.value("Log") == 33;
            },
            kDeliveryTimeoutMs));
        if (restartPublisher)
            p.reset();
        int rows = 5;
        if (otherDatabase) {
            // A fresh database (its own identity) that already has more rows
            // than were acknowledged.
            rows = 40;
            Home other(path("other"));
            for (int i = 1; i <= rows; ++i)
                QCOMPARE(other.addEvent(QString("new %1").arg(i)), qint64(i));
            QVERIFY(QFile::copy(other.dataDir() + EventLog::kFileName, path("new.sqlite")));
            QVERIFY(home.replaceLog(path("new.sqlite")));
        } else {
            QVERIFY(home.replaceLog(path("backup.sqlite")));
            for (int i = 3; i <= rows; ++i)
                QCOMPARE(home.addEvent(QString("new %1").arg(i)), qint64(i));
        }
        if (restartPublisher) {
            p = std::make_unique<PlantPublisher>(
                PlantPublisher::Paths{home.settingsDir(), home.dataDir()});
            lines = std::make_unique<QSignalSpy>(p.get(), &PlantPublisher::eventLogLine);
            QVERIFY(p->start());
        }
        p->poke();
        auto newTexts = [&] {
            QStringList out;
            for (const Message& m : sub.on("/event")) {
                if (m.json().value("text").toString().startsWith("new "))
                    out << m.json().value("text").toString();
            }
            return out;
        };
        const int firstNew = otherDatabase ? 1 : 3;
        QVERIFY(QTest::qWaitFor([&] { return newTexts().size() >= rows - firstNew + 1; },
                                kDeliveryTimeoutMs));
        QStringList expected;
        for (int i = firstNew; i <= rows; ++i)
            expected << QString("new %1").arg(i);
        QCOMPARE(newTexts(), expected);
        QVERIFY(QTest::qWaitFor([&] { return PlantSeqStore::load(store).value("events") == rows; },
                                kDeliveryTimeoutMs));
        QTest::qWait(kQuietMs);
        QCOMPARE(texts(*lines).count(PlantPublisher::databaseReplacedLine("log.sqlite")), 1);
    }

    // Two stations with the same station=: each its own client id, both
    // stay connected, and the status payload tells them apart.
    void duplicateStationNamesStayConnected()
    {
        Home a(path("a")), b(path("b"));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        a.writeBrokerIni(broker.port());
        b.writeBrokerIni(broker.port());
        Subscriber sub("dup-sub", broker.port(), "line-station/line1/status");
        PlantPublisher pa({a.settingsDir(), a.dataDir()}), pb({b.settingsDir(), b.dataDir()});
        QSignalSpy la(&pa, &PlantPublisher::eventLogLine), lb(&pb, &PlantPublisher::eventLogLine);
        QVERIFY(pa.start());
        QVERIFY(pb.start());
        QVERIFY(waitConnected(pa));
        QVERIFY(waitConnected(pb));
        QTest::qWait(3 * kQuietMs);
        QCOMPARE(texts(la), QStringList{PlantPublisher::connectionMadeLine()});
        QCOMPARE(texts(lb), QStringList{PlantPublisher::connectionMadeLine()});
        QCOMPARE(pa.connection(), PlantPublisher::Connection::Connected);
        QCOMPARE(pb.connection(), PlantPublisher::Connection::Connected);
        std::set<QString> ids;
        for (const Message& m : sub.messages())
            ids.insert(m.json().value("client_id").toString());
        QCOMPARE(ids.size(), size_t(2));
        for (const QString& id : ids)
            QVERIFY2(PlantClientId::isValid(id), qPrintable(id));
        // Made once, kept in the settings folder.
        QFile kept(a.settingsDir() + PlantClientId::kFileName);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(ids.count(QString::fromLatin1(kept.readAll()).trimmed()));
    }

    // Settings the MQTT library refuses at run time (given without the
    // file's check): one settings line and off, not "no connection" for
    // ever. (A station= with such characters is refused by the file's check
    // and written as %XX in the topic, so the library never sees it.)
    void refusedSettingsTurnThePublisherOff_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: the broker's
        auto cp = [](char32_t c) { return QString("user") + QString::fromUcs4(&c, 1); };
        QTest::newRow("user name U+FFFF") << cp(0xffff) << "127.0.0.1" << 0;
        QTest::newRow("user name U+FDD0") << cp(0xfdd0) << "127.0.0.1" << 0;
        QTest::newRow("user name U+10FFFF") << cp(0x10ffff) << "127.0.0.1" << 0;
        QTest::newRow("user name C1 control") << cp(0x85) << "127.0.0.1" << 0;
        QTest::newRow("port out of range") << ""
                                           << "127.0.0.1" << 70000;
    }
    void refusedSettingsTurnThePublisherOff()
    {
        QFETCH(QString, username);
        QFETCH(QString, host);
        QFETCH(int, port);
        Home home(path("home"));
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        PlantConfigResult config;
        config.config.enabled = true;
        config.config.host = host;
        config.config.port = port ? port : broker.port();
        config.config.station = "line1";
        config.config.username = username;
        PlantPublisher p({home.settingsDir(), home.dataDir()});
        QSignalSpy lines(&p, &PlantPublisher::eventLogLine);
        QVERIFY(p.start(config));
        QVERIFY(QTest::qWaitFor([&] { return p.connection() == PlantPublisher::Connection::Off; },
                                kConnectTimeoutMs));
        QTest::qWait(kQuietMs);
        QCOMPARE(lines.count(), 1);
        QVERIFY2(lines.at(0).at(0).toString().startsWith("MQTT: ошибка в plant.ini: "),
                 qPrintable(lines.at(0).at(0).toString()));
        QCOMPARE(p.connection(), PlantPublisher::Connection::Off);
    }

    // Every dose, event and period carries "ts" with the offset of the
    // station's time zone at the stored local time.
    void timesCarryTheirOffset()
    {
        Home home(path("home"));
        const qint64 period = home.openPeriod("1000", "0");
        QVERIFY(home.closePeriod(period, "1", "1"));
        home.addDose(int(period), "1000", "1");
        home.addEvent("e");
        Broker broker(path("broker"), freePort());
        QVERIFY(broker.start());
        home.writeBrokerIni(broker.port());
        Subscriber sub("ts-sub", broker.port(), "line-station/#");
        PlantPublisher p({home.settingsDir(), home.dataDir()});
        QVERIFY(p.start());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return sub.on("/dose").size() == 1 && sub.on("/event").size() == 1 &&
                       sub.on("/period").size() == 2;
            },
            kDeliveryTimeoutMs));
        // TZ is set for this test program in main().
        QCOMPARE(sub.on("/dose")[0].json().value("ts").toString(),
                 QString("2026-12-13T10:00:00.000+03:00"));
        QCOMPARE(sub.on("/event")[0].json().value("ts").toString(),
                 QString("2026-12-13T10:00:01.000+03:00"));
        for (const Message& m : sub.on("/period")) {
            const QJsonObject o = m.json();
            if (o.value("kind") == "open") {
                QCOMPARE(o.value("ts").toString(), QString("2026-12-13T08:00:00.000+03:00"));
            } else {
                QCOMPARE(o.value("ts").toString(), QString("2026-12-13T20:00:00.000+03:00"));
                QCOMPARE(o.value("ts_begin").toString(), QString("2026-12-13T08:00:00.000+03:00"));
            }
        }
        // The stored columns stay.
        QCOMPARE(sub.on("/dose")[0].json().value("date").toString(), QString("2026.12.13"));
        QCOMPARE(sub.on("/dose")[0].json().value("time").toString(), QString("10:00:00"));
    }
};

// "--publisher <settings> <data>": run a publisher until killed (the last
// will test kills this process).
int main(int argc, char** argv)
{
    // A zone with a fixed offset, so that "ts" is known in the tests.
    qputenv("TZ", "MSK-3");
    if (argc == 4 && qstrcmp(argv[1], "--publisher") == 0) {
        QCoreApplication app(argc, argv);
        PlantPublisher p({QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])});
        if (!p.start())
            return 1;
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    TestPlantPublisher test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_plantpublisher.moc"
