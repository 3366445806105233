// The station on the plant network, end to end: the main window polls the
// simulated controller (b358-sim over a pseudo-terminal) and, with plant.ini
// naming a broker of the test's own, publishes its status, the doser's
// state, the doses of a short run and every event-log row; without plant.ini
// nothing is started.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainwindow.h"
#include "line/linecore.h"
#include "line/plantfeed.h"
#include "station/doserstation.h"
#include "common/modalanswerer.h"
#include "devices/velk21device.h"
#include "plant/plantfixture.h"
#include "storage/plantrejectedstore.h"
#include "storage/sqlitedatabase.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state
// is reached.
constexpr int kSimStartTimeoutMs = 5000;
// Bounds both the wait for the doser to come up after the window starts and the wait for a new
// period to give the record a positive batchId.
constexpr int kConnectTimeoutMs = 20000;
// Bounds the wait for the first three Task rows of the run and the wait for the doser to stop
// working after the simulator is told to stop.
constexpr int kDoseTimeoutMs = 30000;
// Bounds every wait on the plant side: a message reaching a subscriber, the status label's text,
// the refused-messages label turning visible.
constexpr int kPublishTimeoutMs = 20000;
} // namespace

// One simulator serves every test: initTestCase starts and configures it once and points COM1 at
// its pseudo-terminal. Each test then sets its own LINE_STATION_HOME before building a window, and
// cleanup destroys that window so the next test starts from its own home.
class StationPlantTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // The simulator's first output line is the pseudo-terminal path; after that, each command
    // written to the control file gets one reply line.
    QProcess m_sim;
    // Path of the control file the simulator creates under m_home; sim() writes commands to it.
    QString m_control;
    // Destroyed in cleanup after each test and, in the publishing test, by its scope guard before
    // the broker goes.
    std::unique_ptr<MainWindow> m_line;

    // Sends one command and returns the first reply line, trimmed, waiting at most
    // kSimStartTimeoutMs for it. It returns an empty string if the control file cannot be opened.
    // Setup checks replies for an "ok" prefix; the weight check splits the reply to "get 0 0" on
    // spaces.
    QString sim(const QString& command)
    {
        QFile fifo(m_control);
        if (!fifo.open(QIODevice::WriteOnly))
            return QString();
        fifo.write(command.toUtf8() + '\n');
        fifo.close();
        QElapsedTimer t;
        t.start();
        while (!m_sim.canReadLine() && t.elapsed() < kSimStartTimeoutMs)
            m_sim.waitForReadyRead(50);
        return QString::fromUtf8(m_sim.readLine()).trimmed();
    }
    // Splits the query's flat value list into rows of `columns` values. With columns 3 and seven
    // values, two rows come back and the seventh value is dropped. A failed query or a null
    // database gives an empty list.
    QList<QStringList> rows(SqliteDatabase* db, const QString& sql, int columns)
    {
        QList<QStringList> out;
        // On failure the result is empty, so the waits built on it keep polling instead of failing
        // at once.
        if (!db || db->query(sql) != 0)
            return out;
        const QStringList v = db->values();
        for (int i = 0; i + columns <= v.size(); i += columns)
            out << v.mid(i, columns);
        return out;
    }
    // The line runs on its own thread: the doser is read through snapshots
    // and calls there, the databases over the test's own connections.
    DoserInfo info() { return m_line->line()->snapshot(0).record; }
    // The check runs on the line's own thread through call(). It is false while doser 0 is absent
    // or still needs checking.
    bool connected()
    {
        return m_line->line()->call(
            [s = m_line->station()] { return s->doser(0) && !s->doser(0)->needsChecking(); });
    }
    // The test's own connections to the history and event-log databases, replaced on every
    // startStation.
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_eventLog;
    // Must run after the window exists, because the data directory comes from the line's
    // configuration.
    void openOwnConnections()
    {
        const QString data = m_line->line()->config().dataDir;
        m_history = std::make_unique<SqliteDatabase>(data + QStringLiteral("data.sqlite"));
        m_eventLog = std::make_unique<SqliteDatabase>(data + QStringLiteral("log.sqlite"));
    }
    QString plantStatusText()
    {
        // The placeholder text makes a missing label fail the text comparisons with a readable
        // value instead of a null dereference.
        auto* l = m_line->findChild<QLabel*>(QStringLiteral("plantStatus"));
        return l ? l->text() : QStringLiteral("<no status>");
    }
    // Tests set LINE_STATION_HOME before calling this. The window is shown before initAfterShow,
    // and the call blocks until the doser answers or kConnectTimeoutMs passes.
    void startStation()
    {
        m_line = std::make_unique<MainWindow>();
        m_line->show();
        m_line->initAfterShow();
        openOwnConnections();
        QVERIFY2(QTest::qWaitFor([this] { return connected(); }, kConnectTimeoutMs),
                 "the doser never came up");
    }

private slots:
    void initTestCase()
    {
        const QString simPath = qEnvironmentVariable("LINE_STATION_SIM");
        // Skipping here skips every test in the class, since all of them need the simulator.
        if (simPath.isEmpty() || !QFile::exists(simPath))
            QSKIP("LINE_STATION_SIM does not name the simulator");
        QVERIFY(m_home.isValid());
        m_control = m_home.path() + QStringLiteral("/sim.ctl");
        m_sim.start(simPath,
                    {QStringLiteral("--control"), m_control, QStringLiteral("--no-stdin")});
        QVERIFY(m_sim.waitForStarted(kSimStartTimeoutMs));
        QVERIFY(m_sim.waitForReadyRead(kSimStartTimeoutMs));
        const QString pty = QString::fromUtf8(m_sim.readLine()).trimmed();
        QVERIFY(pty.startsWith(QLatin1String("/dev/")));
        // The simulator prints the pseudo-terminal path first; the control file can appear later,
        // and sim() needs it to exist.
        QVERIFY(QTest::qWaitFor([this] { return QFile::exists(m_control); }, kSimStartTimeoutMs));
        // small doses, quick filling, a through weigher with a short period
        for (const char* c : {"set 32 0 1.5", "set 63 0 16", "set 54 0 3", "set 60 0 1",
                              "set 88 0 1", "set 80 0 0.2", "set 61 0 0"})
            QVERIFY(sim(QString::fromLatin1(c)).startsWith(QLatin1String("ok")));
        // Set only after the simulator is configured, so every window a test starts opens the
        // configured pseudo-terminal as COM1.
        qputenv("LINE_STATION_COM1", pty.toLocal8Bit());
    }
    void cleanup() { m_line.reset(); }
    void cleanupTestCase()
    {
        // The state check covers a run where initTestCase skipped before starting the process.
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(3000);
        }
    }

    void withoutPlantIniNothingStarts()
    {
        // A fresh home with no settings directory, so there is no plant.ini to find.
        QTemporaryDir home;
        qputenv("LINE_STATION_HOME", home.path().toLocal8Bit());
        // With no role given, the answerer only collects dialog texts; an empty list means the
        // station raised no dialog.
        ModalAnswerer answerer;
        startStation();
        QCOMPARE(answerer.texts(), QStringList{});
        QVERIFY(!m_line->plantFeed());
        QCOMPARE(plantStatusText(), QStringLiteral("сеть MQTT: выключена"));
        QVERIFY(!m_line->findChild<QLabel*>(QStringLiteral("plantRejected"))->isVisible());
        // no publisher thread, no acknowledged numbers, no MQTT line in the log
        QVERIFY(!QFile::exists(home.path() + QStringLiteral("/settings/plant-acked.json")));
        // Every Log row of this run is checked, so no line beginning with "MQTT" may appear
        // anywhere in the log.
        for (const QStringList& r :
             rows(m_eventLog.get(), QStringLiteral("SELECT log_str FROM Log"), 1))
            QVERIFY2(!r[0].startsWith(QLatin1String("MQTT")), qPrintable(r[0]));
    }

    // Messages the broker refused (set aside in earlier runs) are counted on
    // the status line, under the plant lamp; none: no line.
    void refusedMessagesCountedOnTheStatusLine()
    {
        QTemporaryDir home;
        qputenv("LINE_STATION_HOME", home.path().toLocal8Bit());
        // The data directory must exist before the store file is written into it.
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/settings")));
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/data")));
        QFile ini(home.path() + QStringLiteral("/settings/plant.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // No broker on that port: the count does not need one.
        ini.write("[mqtt]\nhost=127.0.0.1\nport=" + QByteArray::number(PlantFixture::freePort()) +
                  "\nstation=line1\n");
        ini.close();
        {
            // The store lives in its own scope, so it is destroyed before the station starts and
            // reads the file.
            PlantRejectedStore store(home.path() + QStringLiteral("/data/") +
                                     QLatin1String(PlantRejectedStore::kFileName));
            QString error;
            // Two refused entries on two topics; their counts 2 and 7 do not add up to the label's
            // number, which counts entries.
            QVERIFY(store.add(QStringLiteral("events"), 2, "t", "{}", &error));
            QVERIFY(store.add(QStringLiteral("doses"), 7, "t", "{}", &error));
        }
        ModalAnswerer answerer;
        startStation();
        auto* label = m_line->findChild<QLabel*>(QStringLiteral("plantRejected"));
        QVERIFY(label);
        // The count is polled rather than read once, because the label need not be visible as soon
        // as the doser is connected.
        QVERIFY(QTest::qWaitFor([&] { return label->isVisible(); }, kPublishTimeoutMs));
        QCOMPARE(label->text(), QStringLiteral("сообщения не приняты брокером: 2"));
    }

    void publishesStatusStateDosesAndEvents()
    {
        QTemporaryDir home;
        qputenv("LINE_STATION_HOME", home.path().toLocal8Bit());
        // A broker run by the test on a free port, its files kept under this test's home.
        PlantFixture::Broker broker(home.path() + QStringLiteral("/broker"),
                                    PlantFixture::freePort());
        QVERIFY(broker.start());
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/settings")));
        QFile ini(home.path() + QStringLiteral("/settings/plant.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[mqtt]\nhost=127.0.0.1\nport=" + QByteArray::number(broker.port()) +
                  "\nstation=line1\n");
        ini.close();
        // The wildcard subscriber is up before the station starts, so it sees the station's first
        // messages.
        PlantFixture::Subscriber sub("watcher", broker.port(), "line-station/#");
        QVERIFY(sub.subscribed());

        ModalAnswerer answerer(QMessageBox::YesRole);
        // The station stops before the broker, the watcher and the home go.
        const auto stopStation = qScopeGuard([this] { m_line.reset(); });
        startStation();
        QVERIFY(m_line->plantFeed());
        // Every topic is built from this root; "line1" is the station name written to plant.ini.
        const QByteArray root = "line-station/line1/";
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const auto& m : sub.messages())
                             if (m.topic == root + "status" &&
                                 m.json().value("state").toString() == QLatin1String("online"))
                                 return true;
                         return false;
                     },
                     kPublishTimeoutMs),
                 "no status");
        QVERIFY(QTest::qWaitFor(
            [&] { return plantStatusText() == QStringLiteral("сеть MQTT: связь есть"); },
            kPublishTimeoutMs));
        // A consumer that comes later finds "online" kept by the broker.
        {
            PlantFixture::Subscriber late("late", broker.port(), root + "status");
            QVERIFY(QTest::qWaitFor([&] { return late.count() > 0; }, kPublishTimeoutMs));
            QCOMPARE(late.messages().front().json().value("state").toString(),
                     QStringLiteral("online"));
            // Only a retained message could reach a subscriber that connected after it was
            // published.
            QVERIFY(late.messages().front().retained);
        }

        // The doser's state: the simulator's weight, the connection good.
        const QByteArray stateTopic = root + "doser/" + info().doserId.toUtf8() + "/state";
        // The fifth space-separated field of the reply (section index 4) is taken as the weight
        // the doser should publish.
        const double simWeight =
            sim(QStringLiteral("get 0 0")).section(QLatin1Char(' '), 4).toDouble();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto states = sub.on(stateTopic);
                         if (states.empty())
                             return false;
                         const QJsonObject o = states.back().json();
                         // The tolerance of 1e-9 asks for the simulator's value itself, not a
                         // rounded one.
                         return o.value("connection").toString() == QLatin1String("ok") &&
                                qAbs(o.value("weight_kg").toDouble() - simWeight) < 1e-9;
                     },
                     kPublishTimeoutMs),
                 qPrintable(QStringLiteral("state for weight %1: %2")
                                .arg(simWeight)
                                .arg(sub.on(stateTopic).empty()
                                         ? QStringLiteral("none")
                                         : QString::fromUtf8(sub.on(stateTopic).back().payload))));

        // A short run: a new period, a few doses, stop.
        m_line->startDoserNewBatch(0);
        // A positive batchId means the new period is open, so the start button is clicked only
        // inside it.
        QVERIFY(QTest::qWaitFor([this] { return info().batchId > 0; }, kConnectTimeoutMs));
        m_line->findChild<QPushButton*>(QStringLiteral("startWork_1"))->click();
        SqliteDatabase* history = m_history.get();
        const QString taskSql =
            QStringLiteral("SELECT id, batch_id, uploaded_weight FROM Task ORDER BY id");
        QVERIFY2(
            QTest::qWaitFor([&] { return rows(history, taskSql, 3).size() >= 3; }, kDoseTimeoutMs),
            "no doses");
        // The reply is not checked; the wait below confirms the stop through the record instead.
        sim(QStringLiteral("set 43 0 0"));
        QVERIFY(QTest::qWaitFor([this] { return !info().isWorking; }, kDoseTimeoutMs));

        // Every Task row went out once at least, with its id as seq.
        const QList<QStringList> tasks = rows(history, taskSql, 3);
        const QByteArray doseTopic = root + "doser/" + info().doserId.toUtf8() + "/dose";
        const auto doseSeqs = [&] {
            QSet<qint64> seqs;
            for (const auto& m : sub.on(doseTopic))
                seqs << qint64(m.json().value("seq").toDouble());
            return seqs;
        };
        // The set drops repeated seqs, so a row published twice still passes; only a missing id
        // fails.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QSet<qint64> got = doseSeqs();
                         for (const QStringList& t : tasks)
                             if (!got.contains(t[0].toLongLong()))
                                 return false;
                         return true;
                     },
                     kPublishTimeoutMs),
                 qPrintable(QStringLiteral("%1 doses seen of %2 rows")
                                .arg(doseSeqs().size())
                                .arg(tasks.size())));
        // Every dose message, repeats included, must carry its row's batch_id as period and its
        // uploaded_weight exactly.
        for (const auto& m : sub.on(doseTopic)) {
            const QJsonObject o = m.json();
            const qint64 seq = qint64(o.value("seq").toDouble());
            const auto row = std::find_if(tasks.begin(), tasks.end(), [seq](const QStringList& t) {
                return t[0].toLongLong() == seq;
            });
            if (row == tasks.end())
                continue; // a row written after the snapshot
            QCOMPARE(o.value("period").toDouble(), (*row)[1].toDouble());
            QCOMPARE(o.value("weight_kg").toDouble(), (*row)[2].toDouble());
        }

        // One event per Log row: its id as seq and its text.
        const QString logSql = QStringLiteral("SELECT id, log_str FROM Log ORDER BY id");
        // Read after the run, so the log holds at least the lines of connecting, the period and
        // the run.
        const QList<QStringList> logRows = rows(m_eventLog.get(), logSql, 2);
        QVERIFY(logRows.size() >= 3);
        const auto events = [&] {
            // A later message with the same seq overwrites an earlier one, so the last text
            // published for each row is the one compared.
            QMap<qint64, QString> byId;
            for (const auto& m : sub.on(root + "event")) {
                const QJsonObject o = m.json();
                byId.insert(qint64(o.value("seq").toDouble()), o.value("text").toString());
            }
            return byId;
        };
        // Each Log row must have an event whose text equals the row's log_str; extra events for
        // later rows do not fail the check.
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    const QMap<qint64, QString> got = events();
                    for (const QStringList& r : logRows)
                        if (got.value(r[0].toLongLong()) != r[1])
                            return false;
                    return true;
                },
                kPublishTimeoutMs),
            qPrintable(
                QStringLiteral("%1 events for %2 rows").arg(events().size()).arg(logRows.size())));
        // The station's own connection to the broker is itself logged and goes out as an event.
        QVERIFY(events().values().contains(QStringLiteral("MQTT: связь с брокером установлена")));
    }
};

QTEST_MAIN(StationPlantTest)
#include "tst_stationplant.moc"
