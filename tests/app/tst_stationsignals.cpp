// The installed program as systemd runs it: SIGTERM (systemctl stop, an
// upgrade, a reboot) and SIGINT end the station as its window's close does:
// the exit line in the event log, a clean "offline" on the plant network
// (an MQTT DISCONNECT after it, not the broker's last will), exit status 0.
// Its standard error carries no debug line unless QT_LOGGING_RULES asks
// for them.
//
// Each run: b358-sim on a pty, a mosquitto broker of the test's own, the
// station (line-station, offscreen) as a child process with a home of its
// own; the station counts as up once its "online" status reaches the
// broker, and is then sent the signal.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "common/simprocess.h"
#include "plant/plantfixture.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"

namespace
{
// Limits of the waits on a loaded machine; each ends as soon as its state
// is reached.
constexpr int kOnlineTimeoutMs = 60000;
constexpr int kStopTimeoutMs = 30000;
// Each line of the child's standard error starts with its type ("debug",
// "info", "warning", ...) and category.
constexpr char kMessagePattern[] = "%{type} %{category}: %{message}";
} // namespace

class TstStationSignals : public QObject
{
    Q_OBJECT

    struct Run {
        int exitStatus = -1;
        int exitCode = -1;
        QStringList stderrLines;
        QStringList logRows;         // log_str of every Log row, in order
        QByteArrayList statusValues; // the station's status messages, in order
        QString brokerLog;
        QString clientId; // the station's MQTT client id (plant-client-id)
    };

    // Starts the station, waits for its "online", sends signalNumber and
    // collects what it left.
    void runStation(int signalNumber, const QString& loggingRules, Run* run)
    {
        const QString station = QCoreApplication::applicationDirPath() + "/line-station";
        if (!QFileInfo::exists(station))
            QSKIP("line-station is not built");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SimTest::Sim sim;
        QVERIFY2(sim.start({}), "b358-sim did not start (LINE_STATION_SIM)");
        PlantFixture::Broker broker(dir.filePath("broker"), PlantFixture::freePort());
        QVERIFY(broker.start());
        const QString home = dir.filePath("home");
        QVERIFY(QDir().mkpath(home + "/settings"));
        QFile ini(home + "/settings/plant.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[mqtt]\nhost=127.0.0.1\nport=" + QByteArray::number(broker.port()) +
                  "\nstation=line1\n");
        ini.close();
        PlantFixture::Subscriber sub("watcher", broker.port(), "line-station/line1/status");
        QVERIFY(sub.subscribed());

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINE_STATION_HOME", home);
        env.insert("LINE_STATION_COM1", sim.path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_MESSAGE_PATTERN", QString::fromLatin1(kMessagePattern));
        env.remove("QT_LOGGING_CONF");
        if (loggingRules.isEmpty())
            env.remove("QT_LOGGING_RULES");
        else
            env.insert("QT_LOGGING_RULES", loggingRules);
        process.setProcessEnvironment(env);
        process.start(station, {});
        QVERIFY(process.waitForStarted());
        auto statuses = [&sub] {
            QByteArrayList out;
            // The status payload's state ("online", "offline").
            for (const PlantFixture::Message& m : sub.on("/status"))
                out << m.json().value(QStringLiteral("state")).toString().toUtf8();
            return out;
        };
        const bool online = QTest::qWaitFor(
            [&] {
                return statuses().contains("online") || process.state() == QProcess::NotRunning;
            },
            kOnlineTimeoutMs);
        if (!online || process.state() == QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            QFAIL(qPrintable("the station never came online: " +
                             QString::fromLocal8Bit(process.readAllStandardError())));
        }
        QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
        if (!process.waitForFinished(kStopTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            QFAIL("the station did not end after the signal");
        }
        run->exitStatus = int(process.exitStatus());
        run->exitCode = process.exitCode();
        run->stderrLines = QString::fromLocal8Bit(process.readAllStandardError())
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The retained "offline" may need a moment to be relayed.
        (void)QTest::qWaitFor([&] { return statuses().endsWith("offline"); }, kStopTimeoutMs);
        run->statusValues = statuses();
        SqliteDatabase log(home + "/data/" + EventLog::kFileName);
        QCOMPARE(log.query("SELECT log_str FROM Log ORDER BY id"), 0);
        run->logRows = log.values();
        broker.stop();
        QFile brokerLog(dir.filePath("broker/broker.log"));
        QVERIFY(brokerLog.open(QIODevice::ReadOnly));
        run->brokerLog = QString::fromUtf8(brokerLog.readAll());
        // The installation's own client id, kept in the settings folder.
        QFile clientId(home + "/settings/plant-client-id");
        if (clientId.open(QIODevice::ReadOnly))
            run->clientId = QString::fromUtf8(clientId.readAll()).trimmed();
    }

    static QStringList linesOfType(const QStringList& lines, const QString& type)
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(type + QLatin1Char(' ')))
                out << l;
        return out;
    }

private slots:
    void signalEndsLikeTheWindowsClose_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalEndsLikeTheWindowsClose()
    {
        QFETCH(int, signalNumber);
        Run run;
        runStation(signalNumber, QString(), &run);
        if (QTest::currentTestFailed())
            return;
        const QString err = run.stderrLines.join(QLatin1Char('\n'));
        QCOMPARE(run.exitStatus, int(QProcess::NormalExit));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.logRows.isEmpty(), "no event log");
        QCOMPARE(run.logRows.last(), EventLog::exitText());
        QCOMPARE(run.logRows.count(EventLog::exitText()), 1);
        // The station's own "offline", then an MQTT DISCONNECT: the broker
        // did not have to give the last will.
        QVERIFY2(!run.statusValues.isEmpty(), "no status at all");
        QCOMPARE(run.statusValues.last(), QByteArray("offline"));
        QVERIFY2(!run.clientId.isEmpty(), "no client id kept");
        QVERIFY2(run.brokerLog.contains("Client " + run.clientId + " disconnected."),
                 qPrintable(run.brokerLog));
        QVERIFY2(!run.brokerLog.contains("Client " + run.clientId + " closed its connection"),
                 qPrintable(run.brokerLog));
        // Quiet by default: no debug line from start to stop.
        QCOMPARE(linesOfType(run.stderrLines, "debug"), QStringList());
        QVERIFY2(err.contains(QStringLiteral("line.app.main: %1 received")
                                  .arg(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT")),
                 qPrintable(err));
    }

    // QT_LOGGING_RULES switches the debug lines on (the bus's, which every
    // start and stop writes, among them).
    void loggingRulesSwitchDebugOn()
    {
        Run run;
        runStation(SIGTERM, QStringLiteral("line.*.debug=true"), &run);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(run.exitCode, 0);
        const QStringList debug = linesOfType(run.stderrLines, "debug");
        QVERIFY2(!debug.filter(QRegularExpression("^debug line\\.bus: ")).isEmpty(),
                 qPrintable(run.stderrLines.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstStationSignals)
#include "tst_stationsignals.moc"
