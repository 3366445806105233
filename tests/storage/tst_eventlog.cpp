// Event log: the file and table, one clock reading per row, the texts with
// their codes, verbatim storage of any text, and the write-error text.
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The slots use separate subfolders of m_dir. The rows of anyTextIsStoredVerbatim all share one
// file, which is why that slot reads back only the newest row.
class TestEventLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Builds a clock that counts its readings in *calls and returns the parsed time, one second
    // later from the second reading on. With "2026.12.31 23:59:59.999", a first reading stays in
    // 2026 while a second would give 2027.01.01 00:00:00.999. A stored date of 2026.12.31
    // therefore shows that appendRecord read the clock once for both date and time.
    static WeightHistory::Clock fixedClock(const char* when, int* calls)
    {
        return [when, calls] {
            // The counter is reached through the pointer, so the slot can read it after a call and
            // reset it before the next record.
            ++*calls;
            return QDateTime::fromString(QString::fromLatin1(when),
                                         QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"))
                .addSecs(*calls > 1 ? 1 : 0); // a second reading would give the next day
        };
    }

private slots:
    void firstStartCreatesFolderAndTable()
    {
        const QString data = m_dir.path() + QStringLiteral("/first/data/");
        // The path does not exist yet, so openDatabase has to create every missing folder level as
        // well as the file.
        QVERIFY(!QDir(data).exists());
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(EventLog::openDatabase(data, &ok));
        QVERIFY(db && ok);
        QVERIFY(QFile::exists(data + QStringLiteral("log.sqlite")));
        QCOMPARE(db->query(QStringLiteral("SELECT COUNT(*) FROM Log")), 0);
        // values() gives every cell of the result as one flat list, row after row. A fresh table
        // holds no rows, so the count is 0.
        QCOMPARE(db->values(), QStringList{"0"});
        QCOMPARE(db->query(QStringLiteral("SELECT name, type, pk FROM pragma_table_info('Log')")),
                 0);
        // Read as triples of name, type and pk: only id is the primary key, and each column keeps
        // the type it was declared with.
        QCOMPARE(db->values(), (QStringList{"id", "INTEGER", "1", "date", "TEXT", "0", "time",
                                            "TEXT", "0", "log_str", "TEXT", "0"}));
    }

    // The log is an audit trail: no statement can change or delete a row,
    // also not on a second opening of an older file, and a refused statement
    // leaves the row as written.
    void rowsCannotBeChangedOrDeleted_data()
    {
        // Each row tries to remove, rewrite or replace row 1 in a different way. INSERT OR REPLACE
        // would delete the old row and insert a new one under the same id.
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete one") << QStringLiteral("DELETE FROM Log WHERE id = 1");
        QTest::newRow("delete all") << QStringLiteral("DELETE FROM Log");
        QTest::newRow("change text") << QStringLiteral("UPDATE Log SET log_str = 'x'");
        QTest::newRow("change date") << QStringLiteral("UPDATE Log SET date = '2000.01.01'");
        QTest::newRow("replace row")
            << QStringLiteral("INSERT OR REPLACE INTO Log (id, date, time, log_str) "
                              "VALUES (1, 'd', 't', 'x')");
    }
    void rowsCannotBeChangedOrDeleted()
    {
        QFETCH(QString, sql);
        // The data tag names the folder, so every row starts from its own fresh file made the
        // older way.
        const QString data =
            m_dir.path() + QStringLiteral("/keep/%1/").arg(QTest::currentDataTag());
        {
            // A file made before the rows were protected.
            QVERIFY(QDir().mkpath(data));
            SqliteDatabase older(data + QString::fromLatin1(EventLog::kFileName));
            // Only the Log table is created here, with nothing protecting its rows. openDatabase
            // must add the protection to a file that already has the table.
            QCOMPARE(older.query(QString::fromLatin1(EventLog::kCreateLogSql)), 0);
        }
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(EventLog::openDatabase(data, &ok));
        QVERIFY(ok);
        // An empty return means success. This row gets id 1, the row that every statement in the
        // data aims at.
        QCOMPARE(EventLog::appendRecord(db.get(), QStringLiteral("запись")), QString());
        // query() returns 0 on success, so any other value means the statement was refused.
        QVERIFY(db->query(sql) != 0);
        // lastError() carries the reason the database gave for the refusal; the word checked here
        // sets it apart from an unrelated failure.
        QVERIFY2(db->lastError().contains(QStringLiteral("never")), qPrintable(db->lastError()));
        QCOMPARE(db->query(QStringLiteral("SELECT id, log_str FROM Log")), 0);
        // Both the id and the text are unchanged, so the refused statement left nothing half done.
        QCOMPARE(db->values(), (QStringList{"1", "запись"}));
        // New rows still go in.
        QCOMPARE(EventLog::appendRecord(db.get(), QStringLiteral("дальше")), QString());
    }

    void rowsInOrderWithOneClockReading()
    {
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(
            EventLog::openDatabase(m_dir.path() + QStringLiteral("/order/data/"), &ok));
        QVERIFY(ok);
        // Each record gets its own counter, reset in between, so the check after the first record
        // counts only that record's readings.
        int calls = 0;
        QCOMPARE(EventLog::appendRecord(db.get(), QStringLiteral("первое"),
                                        fixedClock("2026.12.31 23:59:59.999", &calls)),
                 QString());
        // There is one reading for the whole record. A date from one reading and a time from
        // another could straddle midnight.
        QCOMPARE(calls, 1);
        calls = 0;
        QCOMPARE(EventLog::appendRecord(db.get(), QStringLiteral("второе"),
                                        fixedClock("2026.12.31 23:59:59.999", &calls)),
                 QString());
        QCOMPARE(db->query(QStringLiteral("SELECT id, date, time, log_str FROM Log ORDER BY id")),
                 0);
        // Ids follow the order of the calls, and the time column keeps whole seconds only: the
        // .999 milliseconds are dropped.
        QCOMPARE(db->values(), (QStringList{"1", "2026.12.31", "23:59:59", "первое", "2",
                                            "2026.12.31", "23:59:59", "второе"}));
    }

    void anyTextIsStoredVerbatim_data()
    {
        // The rows hold double quotes, an SQL statement, a real line break, a backslash followed
        // by n, and %n placeholders. None of these may be interpreted on the way into the table.
        QTest::addColumn<QString>("text");
        QTest::newRow("double quote") << QStringLiteral("дозатор \"1\": работа");
        QTest::newRow("statement") << QStringLiteral("x\"); DROP TABLE Log; --");
        QTest::newRow("line break") << QStringLiteral("строка 1\nстрока 2");
        QTest::newRow("backslash n") << QStringLiteral("a\\nb");
        QTest::newRow("percent") << QStringLiteral("%1 %2 %3");
    }
    void anyTextIsStoredVerbatim()
    {
        QFETCH(QString, text);
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(
            EventLog::openDatabase(m_dir.path() + QStringLiteral("/verbatim/data/"), &ok));
        QVERIFY(ok);
        QCOMPARE(EventLog::appendRecord(db.get(), text), QString());
        // Every data row writes into the same folder, so the newest row by id is the one this row
        // just wrote.
        QCOMPARE(db->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id DESC LIMIT 1")), 0);
        QCOMPARE(db->values(), QStringList{text});
    }

    void writeFailures()
    {
        // no database, or one that did not open: silently nothing
        QCOMPARE(EventLog::appendRecord(nullptr, QStringLiteral("x")), QString());
        // The folder does not exist, so the constructor leaves this database closed. Unlike
        // openDatabase, it creates no folders.
        SqliteDatabase closed(m_dir.path() + QStringLiteral("/no/such/folder/log.sqlite"));
        QVERIFY(!closed.isOpen());
        // A null pointer and a closed database both give an empty string, the same as success, so
        // the caller sees no warning for them.
        QCOMPARE(EventLog::appendRecord(&closed, QStringLiteral("x")), QString());
        // a database that refuses writes: the warning text with SQLite's reason,
        // every time, and the next write works again once it is writable
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(
            EventLog::openDatabase(m_dir.path() + QStringLiteral("/ro/data/"), &ok));
        QVERIFY(ok);
        // query_only makes this connection refuse every write with a readonly error, while reads
        // still work.
        QCOMPARE(db->query(QStringLiteral("PRAGMA query_only = ON")), 0);
        // There are two rounds because the warning must come back on every failed write, not only
        // on the first one.
        for (int i = 0; i < 2; ++i) {
            const QString w = EventLog::appendRecord(db.get(), QStringLiteral("событие"));
            // The returned text begins with writeErrorText() and continues with the reason SQLite
            // gave.
            QVERIFY(w.startsWith(EventLog::writeErrorText()));
            QVERIFY2(w.contains(QStringLiteral("readonly")), qPrintable(w));
        }
        QCOMPARE(db->query(QStringLiteral("PRAGMA query_only = OFF")), 0);
        // Switching query_only off lets the same connection write again without reopening it.
        QCOMPARE(EventLog::appendRecord(db.get(), QStringLiteral("событие")), QString());
        // a missing table fails each time
        QCOMPARE(db->query(QStringLiteral("DROP TABLE Log")), 0);
        // With the table dropped, the reason carried in the warning is SQLite's own "no such
        // table" message.
        QVERIFY(EventLog::appendRecord(db.get(), QStringLiteral("x"))
                    .contains(QStringLiteral("no such table")));
    }

    // The station's databases run in WAL mode: an export holding a read open
    // on Log over a whole range does not stop a single event row, and the
    // read-only connection of a reader cannot write.
    void eventsPassAReadHeldOpen()
    {
        bool ok = false;
        const QString data = m_dir.path() + QStringLiteral("/held/data/");
        std::unique_ptr<SqliteDatabase> db(EventLog::openDatabase(data, &ok));
        QVERIFY(ok);
        // openDatabase leaves the file in write-ahead logging mode. This is what lets the writes
        // below pass the read held open.
        QCOMPARE(db->journalMode(), QStringLiteral("wal"));
        QCOMPARE(db->query(QStringLiteral("PRAGMA synchronous")), 0);
        QCOMPARE(db->values(), QStringList{"2"}); // FULL
        // Queue collects rows with add() and writes them with flush(), which returns an empty
        // string on success.
        EventLog::Queue queue;
        for (int i = 0; i < 3; ++i)
            queue.add(QStringLiteral("до %1").arg(i));
        QCOMPARE(queue.flush(db.get()), QString());

        // openReadOnly returns a raw sqlite3 handle on a connection of its own, separate from db.
        sqlite3* reader = SqliteDatabase::openReadOnly(data + QStringLiteral("log.sqlite"));
        QVERIFY(reader);
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(reader, "SELECT log_str FROM Log ORDER BY id", -1, &st,
                                    nullptr),
                 SQLITE_OK);
        // After the first step, the statement keeps its read open until it is finalized, so its
        // snapshot is fixed at this point.
        QCOMPARE(sqlite3_step(st), SQLITE_ROW); // the read stays open from here
        QStringList expected{"до 0", "до 1", "до 2"};
        // There are forty flushes while the read is held, and each reports one row written: the
        // writer never waits for the reader.
        for (int i = 0; i < 40; ++i) {
            const QString text = QStringLiteral("событие %1").arg(i);
            expected << text;
            queue.add(text);
            int written = 0;
            QCOMPARE(queue.flush(db.get(), &written), QString());
            QCOMPARE(written, 1);
        }
        // the reader still sees the state it began with
        int seen = 1;
        // seen started at 1 for the row already stepped. A total of three means the reader never
        // saw the forty new rows.
        while (sqlite3_step(st) == SQLITE_ROW)
            ++seen;
        QCOMPARE(seen, 3);
        sqlite3_finalize(st);
        // The reader's connection was opened read-only, so even a plain insert fails with
        // SQLITE_READONLY.
        QVERIFY(sqlite3_exec(reader, "INSERT INTO Log (log_str) VALUES ('x')", nullptr, nullptr,
                             nullptr) == SQLITE_READONLY);
        sqlite3_close_v2(reader);
        // db sees all 43 rows: the first three followed by the forty, in the order they were
        // added.
        QCOMPARE(db->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")), 0);
        QCOMPARE(db->values(), expected);
    }

    // A row that cannot be written (another writer holds the file) waits
    // with the rows logged after it, each with the clock reading of its
    // event, and they reach Log in logging order once the file is free -
    // also when more wait than one transaction takes.
    void failedRowsWaitAndKeepTheirOrder_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1;
        QTest::newRow("a few") << 5;
        // kFlushRows*2+7 rows need more than two full transactions, yet the single flush call
        // below must still write them all.
        QTest::newRow("more than one transaction takes") << EventLog::Queue::kFlushRows * 2 + 7;
    }
    void failedRowsWaitAndKeepTheirOrder()
    {
        QFETCH(int, rows);
        bool ok = false;
        const QString data = m_dir.path() + QStringLiteral("/queue%1/data/").arg(rows);
        std::unique_ptr<SqliteDatabase> db(EventLog::openDatabase(data, &ok));
        QVERIFY(ok);
        // other is a second connection on the same file. BEGIN IMMEDIATE takes the write lock and
        // holds it until the COMMIT below.
        SqliteDatabase other(data + QStringLiteral("log.sqlite"));
        QCOMPARE(other.query(QStringLiteral("BEGIN IMMEDIATE;")), 0);

        EventLog::Queue queue;
        QStringList expected;
        // Row i is stamped start plus i seconds. With three or more rows, the later rows fall on
        // 2027.01.01 and their expected date changes with them.
        const QDateTime start = QDateTime::fromString(QStringLiteral("2026.12.31 23:59:58"),
                                                      QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        for (int i = 0; i < rows; ++i) {
            const QDateTime when = start.addSecs(i);
            queue.add(QStringLiteral("событие %1").arg(i), [when] { return when; });
            // This matches the SELECT below, which joins date, time and text with no separator and
            // turns a NULL date or time into ''.
            expected << when.toString(QStringLiteral("yyyy.MM.dd")) +
                            when.toString(QStringLiteral("hh:mm:ss")) +
                            QStringLiteral("событие %1").arg(i);
            // Only the first and the last add try a flush (one add when rows is 1). Each flush
            // meets the lock, reports "locked", writes nothing and leaves the rows queued.
            if (i == 0 || i == rows - 1) {
                int written = -1;
                const QString w = queue.flush(db.get(), &written);
                QVERIFY2(w.startsWith(EventLog::writeErrorText()), qPrintable(w));
                QVERIFY2(w.contains(QStringLiteral("locked")), qPrintable(w));
                QCOMPARE(written, 0);
            }
        }
        QCOMPARE(queue.pending(), rows);
        // The other writer's row commits first and so takes the lowest id. It has no date or time,
        // so the ifnull turns it into just "other".
        QCOMPARE(other.query(QStringLiteral("INSERT INTO Log (log_str) VALUES ('other');COMMIT;")),
                 0);
        expected.prepend(QStringLiteral("other"));
        int written = 0;
        // With the lock released, one flush writes every waiting row, reports their count and
        // empties the queue.
        QCOMPARE(queue.flush(db.get(), &written), QString());
        QCOMPARE(written, rows);
        QVERIFY(queue.isEmpty());
        QCOMPARE(db->query(QStringLiteral(
                     "SELECT ifnull(date, '') || ifnull(time, '') || log_str FROM Log ORDER BY id")),
                 0);
        QCOMPARE(db->values(), expected);
    }

    // Without a database the rows wait for one.
    void rowsWaitForADatabase()
    {
        EventLog::Queue queue;
        queue.add(QStringLiteral("первое"));
        queue.add(QStringLiteral("второе"));
        // flush(nullptr) is not an error: it returns an empty string and keeps both rows waiting.
        QCOMPARE(queue.flush(nullptr), QString());
        QCOMPARE(queue.pending(), 2);
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(
            EventLog::openDatabase(m_dir.path() + QStringLiteral("/later/data/"), &ok));
        QVERIFY(ok);
        // The waiting rows go into the first database offered, in the order they were added.
        QCOMPARE(queue.flush(db.get()), QString());
        QCOMPARE(db->query(QStringLiteral("SELECT log_str FROM Log ORDER BY id")), 0);
        QCOMPARE(db->values(), (QStringList{"первое", "второе"}));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString d = QStringLiteral("дозатор 1");
        QTest::newRow("work") << EventLog::workText(d, true) << "дозатор 1: работа";
        QTest::newRow("stop") << EventLog::workText(d, false) << "дозатор 1: останов";
        // The code is printed in lowercase hex after 0x with no padding: 10 reads 0xa, 255 reads
        // 0xff and 0 reads 0x0.
        QTest::newRow("error 10")
            << EventLog::errorText(
                   d, QStringLiteral("Тайм-аут концевика открытия шиберной задвижки"), 10)
            << "дозатор 1: Тайм-аут концевика открытия шиберной задвижки (код = 0xa)";
        QTest::newRow("error 255")
            << EventLog::errorText(d, QStringLiteral("Ошибка номер 255"), 255)
            << "дозатор 1: Ошибка номер 255 (код = 0xff)";
        QTest::newRow("no connection") << EventLog::errorText(d, QStringLiteral("Нет связи"), 0)
                                       << "дозатор 1: Нет связи (код = 0x0)";
        QTest::newRow("reset") << EventLog::errorResetText(d, 10)
                               << "дозатор 1: сброс кода ошибки (код = 0xa)";
        // Percent signs in the doser name and in the text come through unchanged; neither part is
        // treated as a %n placeholder.
        QTest::newRow("percent in text is kept")
            << EventLog::errorText(QStringLiteral("%2"), QStringLiteral("%1"), 1)
            << "%2: %1 (код = 0x1)";
        QTest::newRow("clear") << EventLog::clearInformationText()
                               << "обновление информации об ошибках";
        QTest::newRow("login") << EventLog::loginText(QStringLiteral("наладчик"))
                               << "наладчик вошел в систему";
        QTest::newRow("exit") << EventLog::exitText() << "выход из приложения";
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
