// The station's databases as the plant publisher relies on them: each has a
// random identity made once and kept, new tables number rows with
// AUTOINCREMENT (an id is never used twice), and tables of an existing
// database stay as they were made.
#include "storage/databaseidentity.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
using Opener = SqliteDatabase* (*)(const QString&, bool*);
struct Kind {
    Opener open;
    const char* file;
    const char* table;
    const char* insert; // one row
    const char* oldCreate;
};
const Kind kKinds[] = {
    {EventLog::openDatabase, EventLog::kFileName, "Log",
     "INSERT INTO Log (id, date, time, log_str) VALUES (NULL, 'd', 't', 'x')",
     "CREATE TABLE Log (id INTEGER PRIMARY KEY, date TEXT, time TEXT, log_str TEXT)"},
    {WeightHistory::openDatabase, WeightHistory::kFileName, "Task",
     "INSERT INTO Task (id, batch_id, doser_id, doser_name, date, time, uploaded_weight) "
     "VALUES (NULL, '1', '1000', 'n', 'd', 't', '1')",
     "CREATE TABLE Task (id INTEGER PRIMARY KEY, batch_id TEXT, doser_id TEXT, doser_name TEXT, "
     "date TEXT, time TEXT, uploaded_weight TEXT)"},
};
} // namespace

class TestDatabaseIdentity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString identity(SqliteDatabase* db)
    {
        return db->query(QString::fromLatin1(DatabaseIdentity::kSelectSql)) == 0 ? db->value(0, 0)
                                                                                 : QString();
    }

private slots:
    void newDatabases_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("log.sqlite") << 0;
        QTest::newRow("data.sqlite") << 1;
    }
    void newDatabases()
    {
        QFETCH(int, kind);
        const Kind& k = kKinds[kind];
        const QString data = m_dir.path() + QStringLiteral("/new%1/").arg(kind);
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(k.open(data, &ok));
        QVERIFY(ok);
        const QString id = identity(db.get());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(),
                 qPrintable(id));
        // Ids are not used again after the newest rows were removed.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(db->query(QString::fromLatin1(k.insert)), 0);
        // The station never deletes a Log row (a trigger refuses it); a hand
        // edit of the file can, after dropping the trigger.
        QCOMPARE(db->query(QStringLiteral("DROP TRIGGER IF EXISTS Log_keep_rows")), 0);
        QCOMPARE(db->query(QStringLiteral("DELETE FROM %1 WHERE id >= 2").arg(k.table)), 0);
        QCOMPARE(db->query(QString::fromLatin1(k.insert) +
                           QStringLiteral("; SELECT last_insert_rowid()")),
                 0);
        QCOMPARE(db->value(0, 0), QStringLiteral("4"));
        db.reset();
        // Opened again: the same identity, one row.
        db.reset(k.open(data, &ok));
        QVERIFY(ok);
        QCOMPARE(identity(db.get()), id);
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM DbIdentity")), 0);
        QCOMPARE(db->value(0, 0), QStringLiteral("1"));
        // Another database has another identity.
        std::unique_ptr<SqliteDatabase> other(k.open(data + QStringLiteral("other/"), &ok));
        QVERIFY(ok);
        QVERIFY(identity(other.get()) != id);
    }

    void existingTablesStayAsTheyAre_data() { newDatabases_data(); }
    void existingTablesStayAsTheyAre()
    {
        QFETCH(int, kind);
        const Kind& k = kKinds[kind];
        const QString data = m_dir.path() + QStringLiteral("/old%1/").arg(kind);
        QVERIFY(QDir().mkpath(data));
        {
            SqliteDatabase old(data + QLatin1String(k.file));
            QCOMPARE(old.query(QString::fromLatin1(k.oldCreate)), 0);
            QCOMPARE(old.query(QString::fromLatin1(k.insert)), 0);
        }
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(k.open(data, &ok));
        QVERIFY(ok);
        QCOMPARE(
            db->query(
                QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(k.table)),
            0);
        QCOMPARE(db->value(0, 0), QString::fromLatin1(k.oldCreate));
        QCOMPARE(identity(db.get()).size(), 32); // the identity is added
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM %1").arg(k.table)), 0);
        QCOMPARE(db->value(0, 0), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseIdentity)
#include "tst_databaseidentity.moc"
