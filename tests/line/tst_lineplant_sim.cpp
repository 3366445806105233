// The plant feed of a line of four dosers (line.ini) against four simulated
// controllers on one pseudo-terminal and a real mosquitto broker started by
// the test: each doser publishes under its own doser/<doser id>/ topics
// with its own values - the state with its controller's weight, the open
// period of the line's new period with its own counter, and the doses of
// its own Task rows (none for a doser that made none).
//
// Expected values come from the simulator and the station's own rows; the
// test waits for conditions, never for times.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "common/simprocess.h"
#include "devices/velk21device.h"
#include "line/linecore.h"
#include "line/plantfeed.h"
#include "plant/plantfixture.h"
#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"

namespace
{
// Generous limits for a loaded machine; the waits end as soon as the state
// is reached (never asserted as times).
constexpr int kConnectTimeoutMs = 30000;
constexpr int kPublishTimeoutMs = 30000;
constexpr int kDoseTimeoutMs = 30000;
const QStringList kAddresses{"1.0.0.0", "2.0.0.0", "3.0.0.0", "4.0.0.0"};
const QStringList kIds{"1000", "2000", "3000", "4000"};
const QByteArray kRoot = "line-station/line1/doser/";
} // namespace

class TestLinePlantSim : public QObject
{
    Q_OBJECT
private slots:
    void fourDosersPublishUnderTheirOwnTopics();

private:
    QString sim(int k, const QString& command)
    {
        return m_sim.controlCommand(QLatin1Char('@') + kAddresses.at(k) + QLatin1Char(' ') +
                                    command);
    }
    bool simOk(int k, const QString& command)
    {
        return sim(k, command).startsWith(QLatin1String("ok"));
    }
    QString simStatus(int k, const QString& field)
    {
        for (const QString& p : sim(k, QStringLiteral("status")).split(QLatin1Char(' ')))
            if (p.startsWith(field + QLatin1Char('=')))
                return p.mid(field.size() + 1);
        return QString();
    }
    bool connected(int k)
    {
        LineCore* line = m_line.get();
        return line->call([line, k] {
            DoserStation* s = line->station();
            return !s->doser(k)->needsChecking() && s->valuesCurrent(k);
        });
    }
    QStringList rows(const QString& sql, const QStringList& args = {})
    {
        SqliteDatabase db(m_home.path() + QStringLiteral("/data/data.sqlite"));
        if (db.query(sql, args) != 0)
            return {QStringLiteral("<failed: %1>").arg(db.lastError())};
        return db.values();
    }
    // The seq numbers of the messages on topic.
    QSet<QString> seqs(PlantFixture::Subscriber& sub, const QByteArray& topic)
    {
        QSet<QString> out;
        for (const auto& m : sub.messages())
            if (m.topic == topic)
                out << QString::number(qint64(m.json().value("seq").toDouble()));
        return out;
    }

    QTemporaryDir m_home;
    SimTest::Sim m_sim;
    std::unique_ptr<LineCore> m_line;
};

void TestLinePlantSim::fourDosersPublishUnderTheirOwnTopics()
{
    QVERIFY(m_home.isValid());
    qputenv("LINE_STATION_HOME", m_home.path().toLocal8Bit());
    PlantFixture::Broker broker(m_home.path() + QStringLiteral("/broker"),
                                PlantFixture::freePort());
    QVERIFY(broker.start());
    QVERIFY(QDir().mkpath(m_home.path() + QStringLiteral("/settings")));
    QFile plant(m_home.path() + QStringLiteral("/settings/plant.ini"));
    QVERIFY(plant.open(QIODevice::WriteOnly));
    plant.write("[mqtt]\nhost=127.0.0.1\nport=" + QByteArray::number(broker.port()) +
                "\nstation=line1\n");
    plant.close();
    QFile ini(m_home.path() + QStringLiteral("/settings/line.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[line]\ndosers=" + kAddresses.join(QLatin1Char(',')).toLatin1() + '\n');
    ini.close();
    PlantFixture::Subscriber sub("watcher", broker.port(), "line-station/#");
    QVERIFY(sub.subscribed());

    QStringList args{QStringLiteral("--wire-time")};
    for (const QString& a : kAddresses)
        args << QStringLiteral("--address") << a;
    QVERIFY2(m_sim.startWithControl(m_home.path(), args),
             "the simulator (LINE_STATION_SIM) did not start");
    // A different weight on each hopper; small quick doses.
    for (int k = 0; k < kAddresses.size(); ++k) {
        QVERIFY(simOk(k, QStringLiteral("load %1").arg(1.5 * (k + 1))));
        for (const char* c : {"set 32 0 1.5", "set 63 0 16", "set 80 0 0.2"})
            QVERIFY2(simOk(k, QString::fromLatin1(c)), c);
    }

    LineConfig config = LineConfig::site();
    QString error;
    QVERIFY2(config.readLineIni(&error), qPrintable(error));
    QCOMPARE(config.dosers.size(), kAddresses.size());
    config.portName = m_sim.path;
    m_line = std::make_unique<LineCore>(config);
    // The line goes before the broker, the watcher and the simulator.
    const auto stopLine = qScopeGuard([this] { m_line.reset(); });
    m_line->start();
    QVERIFY(m_line->plantFeed());
    for (int k = 0; k < kAddresses.size(); ++k) {
        QTRY_VERIFY_WITH_TIMEOUT(connected(k), kConnectTimeoutMs);
        QCOMPARE(m_line->snapshot(k).record.doserId, kIds.at(k));
    }

    // State: each doser's topic carries its own controller's weight.
    QSet<double> weights;
    for (int k = 0; k < kAddresses.size(); ++k) {
        const double simWeight = sim(k, QStringLiteral("get 0 0")).section(' ', 4).toDouble();
        weights << simWeight;
        const QByteArray topic = kRoot + kIds.at(k).toUtf8() + "/state";
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                const auto states = sub.on(topic);
                if (states.empty())
                    return false;
                const QJsonObject o = states.back().json();
                return o.value("connection").toString() == QLatin1String("ok") &&
                       std::abs(o.value("weight_kg").toDouble() - simWeight) < 1e-9;
            }(),
            qPrintable(QStringLiteral("%1: weight %2, last %3")
                           .arg(QString::fromUtf8(topic))
                           .arg(simWeight)
                           .arg(sub.on(topic).empty()
                                    ? QStringLiteral("none")
                                    : QString::fromUtf8(sub.on(topic).back().payload))),
            kPublishTimeoutMs);
    }
    QCOMPARE(weights.size(), kAddresses.size()); // four different values

    // The line's new period: one open period per doser, each on its own
    // topic with its own doser id and counter.
    for (int k = 0; k < kAddresses.size(); ++k)
        QVERIFY(simOk(k, QStringLiteral("load 0")));
    LineCore* line = m_line.get();
    const QString opened = line->call([line] { return line->station()->startNewLinePeriod(); });
    QVERIFY2(opened.isEmpty(), qPrintable(opened));
    for (int k = 0; k < kAddresses.size(); ++k) {
        const QByteArray topic = kRoot + kIds.at(k).toUtf8() + "/period";
        const QStringList period =
            rows(QStringLiteral("SELECT id, uploaded_weight_total_begin FROM Batch "
                                "WHERE doser_id = ?"),
                 {kIds.at(k)});
        QCOMPARE(period.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(seqs(sub, topic) == QSet<QString>{period.at(0)},
                                 kPublishTimeoutMs);
        for (const auto& m : sub.on(topic)) {
            QCOMPARE(m.json().value("doser_id").toString(), kIds.at(k));
            QCOMPARE(
                QString::number(qint64(m.json().value("uploaded_weight_total_begin").toDouble())),
                period.at(1));
        }
    }

    // Doses on dosers 2 and 4 only: their dose topics carry exactly their
    // own Task rows; 1 and 3 publish none.
    const QList<int> dosing{1, 3};
    for (int round = 0; round < 2; ++round) {
        QList<int> before;
        for (int k : dosing) {
            before << simStatus(k, QStringLiteral("total_doses")).toInt();
            QVERIFY(simOk(k, QStringLiteral("set 40 0 0")));
        }
        for (int i = 0; i < dosing.size(); ++i)
            QTRY_VERIFY_WITH_TIMEOUT(
                simStatus(dosing.at(i), QStringLiteral("total_doses")).toInt() ==
                        before.at(i) + 1 &&
                    simStatus(dosing.at(i), QStringLiteral("phase")) == QLatin1String("0"),
                kDoseTimeoutMs);
    }
    for (int k : dosing) {
        // every dose booked (the Task rows reach the counter)...
        const double step = std::pow(10.0, m_line->snapshot(k).record.decimalDigits);
        const auto counter = [&] {
            return sim(k, QStringLiteral("get 0 6")).section(' ', 4).toDouble() / step;
        };
        const QString beginSql =
            QStringLiteral("SELECT uploaded_weight_total_begin FROM Batch WHERE doser_id = ?");
        const double begin = rows(beginSql, {kIds.at(k)}).value(0).toDouble() / step;
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(rows(QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task WHERE "
                                         "doser_id = ?"),
                          {kIds.at(k)})
                         .value(0)
                         .toDouble() -
                     (counter() - begin)) < 1e-6,
            kDoseTimeoutMs);
        // ...and published under its own topic, with its own id
        const QSet<QString> ids = [&] {
            const QStringList v =
                rows(QStringLiteral("SELECT id FROM Task WHERE doser_id = ?"), {kIds.at(k)});
            return QSet<QString>(v.begin(), v.end());
        }();
        QVERIFY(!ids.isEmpty());
        const QByteArray topic = kRoot + kIds.at(k).toUtf8() + "/dose";
        QTRY_VERIFY_WITH_TIMEOUT(seqs(sub, topic) == ids, kPublishTimeoutMs);
        for (const auto& m : sub.on(topic))
            QCOMPARE(m.json().value("doser_id").toString(), kIds.at(k));
    }
    for (int k : {0, 2}) {
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Task WHERE doser_id = ?"), {kIds.at(k)}),
                 QStringList{"0"});
        QVERIFY(sub.on(kRoot + kIds.at(k).toUtf8() + "/dose").empty());
    }
}

QTEST_GUILESS_MAIN(TestLinePlantSim)
#include "tst_lineplant_sim.moc"
