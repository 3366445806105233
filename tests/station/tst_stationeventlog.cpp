// The station's event rows against a real "log.sqlite": a read held open on
// Log (a long export) stops none of them; another writer holding the file
// makes them wait, and they reach Log later, all and in logging order.
#include <sqlite3.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "station/doserstation.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"

namespace
{
// Ends a wait that never comes true on a loaded machine (never asserted as a time).
constexpr int RetryTimeoutMs = 20000;
} // namespace

class TestStationEventLog : public QObject
{
    Q_OBJECT
private slots:
    void eventsReachLogInOrder_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read held open on Log") << "read";
        QTest::newRow("another writer holds the file") << "write";
    }
    void eventsReachLogInOrder()
    {
        QFETCH(QString, obstacle);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.path() + QStringLiteral("/data/");
        bool ok = false;
        std::unique_ptr<SqliteDatabase> log(EventLog::openDatabase(data, &ok));
        QVERIFY(ok);
        DoserStation station;
        station.setDatabases(nullptr, log.get());
        QSignalSpy failed(&station, &DoserStation::writeFailed);
        QSignalSpy recovered(&station, &DoserStation::writeRecovered);
        QSignalSpy written(&station, &DoserStation::rowsWritten);
        station.addLogRecord(QStringLiteral("до"));
        QCOMPARE(written.count(), 1);

        // the obstacle: an open read on Log, or a write transaction
        sqlite3* reader = nullptr;
        sqlite3_stmt* st = nullptr;
        SqliteDatabase writer(data + QStringLiteral("log.sqlite"));
        if (obstacle == QLatin1String("read")) {
            reader = SqliteDatabase::openReadOnly(data + QStringLiteral("log.sqlite"));
            QVERIFY(reader);
            QCOMPARE(sqlite3_prepare_v2(reader, "SELECT log_str FROM Log", -1, &st, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        } else {
            QCOMPARE(writer.query(QStringLiteral("BEGIN IMMEDIATE;")), 0);
        }
        QStringList expected{"до"};
        for (int i = 0; i < 10; ++i) {
            expected << QStringLiteral("дозатор 1: Нет питания в силовых цепях (код = 0x%1)").arg(i);
            station.addLogRecord(expected.last());
        }
        if (obstacle == QLatin1String("read")) {
            QCOMPARE(failed.count(), 0);
            QCOMPARE(station.pendingLogRows(), 0);
            sqlite3_finalize(st);
            sqlite3_close_v2(reader);
        } else {
            QVERIFY(failed.count() >= 1);
            QCOMPARE(failed.first().at(0).value<DoserStation::WriteSource>(),
                     DoserStation::WriteSource::EventLog);
            QCOMPARE(station.pendingLogRows(), 10);
            QCOMPARE(recovered.count(), 0);
            // retried on its own once the file is free
            QCOMPARE(writer.query(QStringLiteral("COMMIT;")), 0);
            QTRY_COMPARE_WITH_TIMEOUT(station.pendingLogRows(), 0, RetryTimeoutMs);
            QCOMPARE(recovered.count(), 1);
        }
        QCOMPARE(log->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")), 0);
        QCOMPARE(log->values(), expected);
    }

    // Rows logged while no log is set wait for the next one.
    void rowsWaitForTheLog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DoserStation station;
        station.addLogRecord(QStringLiteral("первое"));
        QCOMPARE(station.pendingLogRows(), 1);
        bool ok = false;
        std::unique_ptr<SqliteDatabase> log(
            EventLog::openDatabase(dir.path() + QStringLiteral("/data/"), &ok));
        QVERIFY(ok);
        station.setDatabases(nullptr, log.get());
        station.addLogRecord(QStringLiteral("второе"));
        QCOMPARE(station.pendingLogRows(), 0);
        QCOMPARE(log->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")), 0);
        QCOMPARE(log->values(), (QStringList{"первое", "второе"}));
    }
};

QTEST_GUILESS_MAIN(TestStationEventLog)
#include "tst_stationeventlog.moc"
