// The reports' table model on a real SQLite file while another connection
// holds the file locked: a block whose read fails is not kept as (empty)
// rows; the rows show as not available, are read again on the model's retry
// and come back with their values without the table being filled again.
#include "storage/reportquery.h"
#include "ui/reporttablemodel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace
{

constexpr int kRows = 5 * ReportTableModel::blockRows;
const char* const kDay = "2026.03.01";

QString eventText(int row)
{
    return QStringLiteral("событие %1").arg(row);
}

// A second connection to the file that takes the lock a writer takes for its
// commit (a file in rollback-journal mode: readers then fail with
// SQLITE_BUSY after their busy time-out).
class Locker
{
public:
    explicit Locker(const QString& path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
    }
    ~Locker()
    {
        release();
        sqlite3_close(m_db);
    }
    bool lock() { return exec("BEGIN EXCLUSIVE;") && (m_held = true); }
    void release()
    {
        if (m_held)
            exec("ROLLBACK;");
        m_held = false;
    }

private:
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == 0; }
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

} // namespace

class TstReportTableModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    static QString cell(const ReportTableModel& m, int row, int column = 2)
    {
        return m.data(m.index(row, column)).toString();
    }
    static bool unavailable(const ReportTableModel& m, int row)
    {
        const QModelIndex i = m.index(row, 2);
        return !m.data(i).isValid() && m.data(i, Qt::BackgroundRole).isValid();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath("events.db");
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        auto exec = [db](const QByteArray& sql) {
            return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        };
        QCOMPARE(exec("CREATE TABLE Log (id INTEGER PRIMARY KEY, date TEXT, time TEXT, log_str "
                      "TEXT); CREATE INDEX Log_date ON Log(date); BEGIN;"),
                 SQLITE_OK);
        for (int i = 0; i < kRows; ++i)
            QCOMPARE(exec("INSERT INTO Log (date, time, log_str) VALUES ('" + QByteArray(kDay) +
                          "', '08:00:00', '" + eventText(i).toUtf8() + "');"),
                     SQLITE_OK);
        QCOMPARE(exec("COMMIT;"), SQLITE_OK);
        sqlite3_close(db);
    }

    // held: a row read before the lock (-1: none); failing: the row asked
    // for while the file is locked.
    void failedReadIsReadAgain_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("failing");
        QTest::newRow("block after a held one") << 0 << 3 * ReportTableModel::blockRows + 5;
        QTest::newRow("last block, read backwards") << 0 << kRows - 1;
        QTest::newRow("first read of the table") << -1 << 2 * ReportTableModel::blockRows;
    }
    void failedReadIsReadAgain()
    {
        QFETCH(int, held);
        QFETCH(int, failing);
        sqlite3* db = ReportQuery::openReader(m_path);
        QVERIFY(db);
        auto closeDb = qScopeGuard([db] { ReportQuery::closeReader(db); });
        ReportQuery::Range range;
        range.table = "Log";
        range.columns = "date, time, log_str";
        range.filterColumn = "date";
        range.values = QStringList{kDay};
        ReportTableModel model({"date", "time", "text"});
        QCOMPARE(model.setRange(db, range), 0);
        QCOMPARE(model.rowCount(), kRows);
        if (held >= 0)
            QCOMPARE(cell(model, held), eventText(held) + ' ');

        Locker locker(m_path);
        QVERIFY(locker.lock());
        const int readsBefore = model.blocksRead();
        QCOMPARE(cell(model, failing), QString()); // the read failed: nothing shown
        QCOMPARE(model.blocksRead(), readsBefore + 1);
        QVERIFY(unavailable(model, failing));
        // Its neighbours of the same block too, and asking again does not
        // read again (no read per cell drawn while the file stays locked).
        const int first = failing - failing % ReportTableModel::blockRows;
        for (int row = first; row < first + ReportTableModel::blockRows; ++row)
            for (int column = 0; column < 3; ++column)
                QVERIFY(!model.data(model.index(row, column)).isValid());
        QCOMPARE(model.blocksRead(), readsBefore + 1);

        // The retry while the file is still locked fails too: still not
        // available, nothing kept.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(model.blocksRead() > readsBefore + 1, 10000);
        QVERIFY(unavailable(model, failing));
        QCOMPARE(changed.count(), 0);

        // Released: the rows come back with their values, and the views are
        // told, without a new setRange().
        locker.release();
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 20000);
        const QModelIndex topLeft = changed.last().at(0).value<QModelIndex>();
        const QModelIndex bottomRight = changed.last().at(1).value<QModelIndex>();
        QVERIFY(topLeft.row() <= first);
        QVERIFY(bottomRight.row() >= first + ReportTableModel::blockRows - 1);
        QCOMPARE(topLeft.column(), 0);
        QCOMPARE(bottomRight.column(), 2);
        for (int row = first; row < first + ReportTableModel::blockRows; ++row) {
            QCOMPARE(cell(model, row), eventText(row) + ' ');
            QCOMPARE(cell(model, row, 0), QString(kDay) + ' ');
            QVERIFY(!model.data(model.index(row, 2), Qt::BackgroundRole).isValid());
        }
        if (held >= 0)
            QCOMPARE(cell(model, held), eventText(held) + ' ');
    }

    // A new range forgets the failed reads: no retry of the old range's
    // blocks reads into the new one.
    void newRangeDropsPendingRetry()
    {
        sqlite3* db = ReportQuery::openReader(m_path);
        QVERIFY(db);
        auto closeDb = qScopeGuard([db] { ReportQuery::closeReader(db); });
        ReportQuery::Range range;
        range.table = "Log";
        range.columns = "date, time, log_str";
        range.filterColumn = "date";
        range.values = QStringList{kDay};
        ReportTableModel model({"date", "time", "text"});
        QCOMPARE(model.setRange(db, range), 0);
        {
            Locker locker(m_path);
            QVERIFY(locker.lock());
            QVERIFY(unavailable(model, 10) || cell(model, 10).isEmpty());
        }
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QTest::qWait(2 * ReportTableModel::retryIntervalMs);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.blocksRead(), 0);
    }
};

QTEST_MAIN(TstReportTableModel)
#include "tst_reporttablemodel.moc"
