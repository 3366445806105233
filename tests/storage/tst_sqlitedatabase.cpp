// Result conventions of SqliteDatabase (both the plain and the bound query
// run the same checks) and parameter binding.
#include "common/unwritablefile.h"
#include "storage/sqlitedatabase.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <thread>

// Most cases run twice through addVariants, once with the plain query and once with the bound
// query given no values, so both paths must give the same return codes, cells and error texts.
class TstSqliteDatabase : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run; each test gets its own database file in it through
    // freshPath, so no test sees tables left by another.
    QTemporaryDir m_dir;
    // Counter behind freshPath; it is incremented before use, so the first file is db1.sqlite, the
    // second db2.sqlite, and no name repeats within a run.
    int m_n = 0;
    QString freshPath() { return m_dir.filePath(QStringLiteral("db%1.sqlite").arg(++m_n)); }
    // The plain query, or the bound one with no values: both must follow the
    // same result conventions.
    static int run(SqliteDatabase& db, const QString& sql, bool bound)
    {
        // An empty QStringList makes the bound overload run the same text with zero values; a text
        // with no placeholders must then behave exactly like the plain call.
        return bound ? db.query(sql, QStringList()) : db.query(sql);
    }
    // Adds the single bool column "bound" with one row per variant; QTest calls a test's _data
    // slot before the test, so each test that fetches "bound" pairs with one of these slots.
    static void addVariants()
    {
        QTest::addColumn<bool>("bound");
        QTest::newRow("plain") << false;
        QTest::newRow("bound") << true;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void failedOpen_data() { addVariants(); }
    // The parent folder does not exist, so the open fails with SQLITE_CANTOPEN; later calls return
    // 1, keep that code, set no error text and give no rows or cells.
    void failedOpen()
    {
        QFETCH(bool, bound);
        SqliteDatabase db(m_dir.filePath(QStringLiteral("missing/folder/x.sqlite")));
        QVERIFY(!db.isOpen());
        QCOMPARE(db.lastResult(), SQLITE_CANTOPEN);
        QCOMPARE(run(db, QStringLiteral("SELECT 1"), bound), 1);
        // Also checks the bound path with a real value, whatever the row's variant.
        QCOMPARE(db.query(QStringLiteral("SELECT ?"), {QStringLiteral("a")}), 1);
        QVERIFY(db.lastError().isEmpty());
        QCOMPARE(db.lastResult(), SQLITE_CANTOPEN);
        QCOMPARE(db.rowCount(), 0);
        QVERIFY(db.values().isEmpty());
    }

    // Another connection holds the write lock: a write waits for it up to
    // the busy time-out instead of failing at once, and fails after it.
    void writeWaitsForAnotherConnectionsLock_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("result");
        // The 100 ms rows rely on that hold being shorter than kBusyTimeoutMs, so the insert
        // succeeds once the lock goes; the last row holds four times the time-out, so the write
        // must give up with SQLITE_BUSY.
        QTest::newRow("short lock, plain") << false << 100 << 0;
        QTest::newRow("short lock, bound") << true << 100 << 0;
        QTest::newRow("lock past the time-out")
            << true << SqliteDatabase::kBusyTimeoutMs * 4 << int(SQLITE_BUSY);
    }
    void writeWaitsForAnotherConnectionsLock()
    {
        QFETCH(bool, bound);
        QFETCH(int, holdMs);
        QFETCH(int, result);
        const QString path = freshPath();
        SqliteDatabase db(path);
        QCOMPARE(db.query(QStringLiteral("CREATE TABLE t (v TEXT);")), 0);
        // The promise makes the main thread wait until the other connection has tried BEGIN
        // EXCLUSIVE, so the insert surely runs while the lock is held; without it the insert could
        // run first and pass without waiting.
        std::promise<bool> locked;
        std::thread holder([&] {
            sqlite3* other = nullptr;
            // The raw sqlite3 API is used so the lock comes from a connection SqliteDatabase does
            // not manage.
            sqlite3_open(path.toUtf8().constData(), &other);
            const bool ok =
                sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
            locked.set_value(ok);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        });
        const bool held = locked.get_future().get();
        const int rc = run(db, QStringLiteral("INSERT INTO t VALUES ('x');"), bound);
        // Joined before any check, because a failing QVERIFY returns from the function and
        // destroying a joinable std::thread calls std::terminate.
        holder.join();
        QVERIFY(held);
        QCOMPARE(rc, result);
        if (result != 0)
            QCOMPARE(db.lastError(), QStringLiteral("database is locked"));
    }

    // A file SQLite can only read is reported as such.
    void readOnlyFileIsReported()
    {
        const QString path = freshPath();
        {
            SqliteDatabase db(path);
            QCOMPARE(db.query(QStringLiteral("CREATE TABLE t (v TEXT);")), 0);
            QVERIFY(!db.isReadOnly());
        }
        // Made unwritable only after the first connection has closed at the end of its scope; when
        // this platform cannot take write access away from the user, the test is skipped rather
        // than failed.
        const UnwritableFile unwritable(path);
        if (!unwritable.ok())
            QSKIP("no way to make a file unwritable for this user here");
        SqliteDatabase db(path);
        QVERIFY(db.isOpen());
        // The file still opens, but read-only, and a write through it returns a nonzero code.
        QVERIFY(db.isReadOnly());
        QVERIFY(db.query(QStringLiteral("INSERT INTO t VALUES ('x');")) != 0);
    }

    void openCreatesFile()
    {
        const QString path = freshPath();
        SqliteDatabase db(path);
        QVERIFY(db.isOpen());
        QCOMPARE(db.lastResult(), 0);
        QCOMPARE(db.path(), path);
        QVERIFY(QFile::exists(path));
    }

    void constantSelect_data() { addVariants(); }
    void constantSelect()
    {
        QFETCH(bool, bound);
        SqliteDatabase db(freshPath());
        QCOMPARE(run(db, QStringLiteral("SELECT 1"), bound), 0);
        QCOMPARE(db.columnCount(), 1);
        QCOMPARE(db.rowCount(), 1);
        QCOMPARE(db.values(), QStringList{QStringLiteral("1")});
        // A column without an alias is named by its expression text, here "1".
        QCOMPARE(db.columnNames(), QStringList{QStringLiteral("1")});
        QVERIFY(db.lastError().isEmpty());
    }

    void rowMajorCellsAndNull_data() { addVariants(); }
    void rowMajorCellsAndNull()
    {
        QFETCH(bool, bound);
        SqliteDatabase db(freshPath());
        QCOMPARE(run(db,
                     QStringLiteral("CREATE TABLE t (a TEXT, b TEXT, c REAL);"
                                    "INSERT INTO t VALUES ('x', NULL, 1.5);"
                                    "INSERT INTO t VALUES ('', 'отчёт', NULL);"
                                    "SELECT a, b, c FROM t ORDER BY rowid;"),
                     bound),
                 0);
        QCOMPARE(db.columnNames(), (QStringList{"a", "b", "c"}));
        QCOMPARE(db.rowCount(), 2);
        QCOMPARE(db.columnCount(), 3);
        // Cells come row by row, so with 3 columns cell (r, c) sits at index r*3+c; both NULLs
        // become empty strings and the REAL 1.5 comes back as the text "1.5".
        QCOMPARE(db.values(), (QStringList{"x", "", "1.5", "", "отчёт", ""}));
        QCOMPARE(db.value(1, 1), QStringLiteral("отчёт"));
        QCOMPARE(db.value(0, 2), QStringLiteral("1.5"));
        // value takes the row, then the column; row 2 and column 3 are out of range and give a
        // null QString rather than failing.
        QCOMPARE(db.value(2, 0), QString());
        QCOMPARE(db.value(0, 3), QString());
        // A NULL cell and an empty text read the same.
        QCOMPARE(db.value(0, 1), db.value(1, 0));
    }

    void noRowsGivesNoHeader_data() { addVariants(); }
    void noRowsGivesNoHeader()
    {
        QFETCH(bool, bound);
        SqliteDatabase db(freshPath());
        // A SELECT with no rows gives no column names either, so columnCount is 0 though the table
        // has one column.
        QCOMPARE(run(db, QStringLiteral("CREATE TABLE t (a TEXT); SELECT a FROM t;"), bound), 0);
        QCOMPARE(db.rowCount(), 0);
        QCOMPARE(db.columnCount(), 0);
        QVERIFY(db.columnNames().isEmpty());
    }

    void emptyTextChangesNothing_data() { addVariants(); }
    void emptyTextChangesNothing()
    {
        QFETCH(bool, bound);
        SqliteDatabase db(freshPath());
        QCOMPARE(db.query(QStringLiteral("SELECT 7")), 0);
        // Empty text returns 1 and leaves lastResult, the cells and the error text of the previous
        // call untouched: here after a success, below after a failure.
        QCOMPARE(run(db, QString(), bound), 1);
        QCOMPARE(db.lastResult(), 0);
        QCOMPARE(db.values(), QStringList{QStringLiteral("7")});
        // The misspelt keyword is a syntax error, so lastError is set; the empty text that follows
        // must keep that message and the nonzero code.
        QVERIFY(db.query(QStringLiteral("SELEC 1")) != 0);
        const QString err = db.lastError();
        QCOMPARE(run(db, QString(), bound), 1);
        QCOMPARE(db.lastError(), err);
        QVERIFY(db.lastResult() != 0);
    }

    void failureClearsResultAndSuccessClearsError_data() { addVariants(); }
    void failureClearsResultAndSuccessClearsError()
    {
        QFETCH(bool, bound);
        SqliteDatabase db(freshPath());
        QCOMPARE(run(db, QStringLiteral("SELECT 1, 2"), bound), 0);
        // A failure clears the cells and column names of the earlier success; the next success
        // clears the error text.
        QCOMPARE(run(db, QStringLiteral("SELECT * FROM nowhere"), bound), SQLITE_ERROR);
        QCOMPARE(db.lastResult(), SQLITE_ERROR);
        QCOMPARE(db.rowCount(), 0);
        QCOMPARE(db.columnCount(), 0);
        QVERIFY(db.columnNames().isEmpty());
        QVERIFY(db.values().isEmpty());
        QCOMPARE(db.lastError(), QStringLiteral("no such table: nowhere"));
        QCOMPARE(run(db, QStringLiteral("SELECT 3"), bound), 0);
        QVERIFY(db.lastError().isEmpty());
    }

    void incompatibleRowSets_data() { addVariants(); }
    void incompatibleRowSets()
    {
        QFETCH(bool, bound);
        SqliteDatabase db(freshPath());
        // Row sets of different widths cannot share one header, so the whole call fails and keeps
        // no cells; with equal widths they are joined and the second alias b is dropped.
        QCOMPARE(run(db, QStringLiteral("SELECT 1; SELECT 2, 3;"), bound), SQLITE_ERROR);
        QVERIFY(db.values().isEmpty());
        QVERIFY(!db.lastError().isEmpty());
        // Row sets of the same width are joined under the first header.
        QCOMPARE(run(db, QStringLiteral("SELECT 1 AS a; SELECT 2 AS b;"), bound), 0);
        QCOMPARE(db.columnNames(), QStringList{QStringLiteral("a")});
        QCOMPARE(db.values(), (QStringList{"1", "2"}));
    }

    // A text whose last statement fails returns that statement's code; the
    // statements before it stay done unless the text wraps them in a
    // transaction, which is then rolled back so the next write can begin.
    void lastStatementFails_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("transaction");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("plain, no transaction") << false << false << 1;
        QTest::newRow("plain, transaction") << false << true << 0;
        QTest::newRow("bound, no transaction") << true << false << 1;
        QTest::newRow("bound, transaction") << true << true << 0;
    }
    void lastStatementFails()
    {
        QFETCH(bool, bound);
        QFETCH(bool, transaction);
        QFETCH(int, rowsAfter);
        SqliteDatabase db(freshPath());
        QCOMPARE(db.query(QStringLiteral("CREATE TABLE t (a TEXT UNIQUE);")), 0);
        // The second insert breaks the UNIQUE constraint; without a transaction the first insert
        // stays (rowsAfter 1), inside one the whole text is rolled back (rowsAfter 0).
        QString text = QStringLiteral("INSERT INTO t VALUES ('1'); INSERT INTO t VALUES ('1');");
        if (transaction)
            text = QStringLiteral("BEGIN TRANSACTION;") + text + QStringLiteral("COMMIT;");
        QCOMPARE(run(db, text, bound), SQLITE_CONSTRAINT);
        QVERIFY(db.lastError().contains(QStringLiteral("UNIQUE")));
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM t")), 0);
        QCOMPARE(db.values(), QStringList{QString::number(rowsAfter)});
        // The connection is not left inside a transaction.
        QCOMPARE(db.query(QStringLiteral("BEGIN TRANSACTION; INSERT INTO t VALUES ('2'); COMMIT;")),
                 0);
        // A second connection sees the new row only if db really committed it, which shows db was
        // not left inside a transaction.
        SqliteDatabase other(db.path());
        QCOMPARE(other.query(QStringLiteral("SELECT count(*) FROM t")), 0);
        QCOMPARE(other.values(), QStringList{QString::number(rowsAfter + 1)});
    }

    // A transaction opened by an earlier text belongs to the caller.
    void callersTransactionIsLeftOpen()
    {
        SqliteDatabase db(freshPath());
        QCOMPARE(db.query(QStringLiteral("CREATE TABLE t (a TEXT);")), 0);
        // The BEGIN stays open after this call; the failing insert that follows must not roll it
        // back, so the later COMMIT keeps the row and the count is 1.
        QCOMPARE(db.query(QStringLiteral("BEGIN; INSERT INTO t VALUES ('1');")), 0);
        QVERIFY(db.query(QStringLiteral("INSERT INTO nowhere VALUES (1)")) != 0);
        QCOMPARE(db.query(QStringLiteral("COMMIT;")), 0);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM t")), 0);
        QCOMPARE(db.values(), QStringList{QStringLiteral("1")});
    }

    // Texts that would break a pasted statement are stored as they are.
    void boundValuesVerbatim_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("double quote") << QStringLiteral("a \"b\" c");
        QTest::newRow("single quote") << QStringLiteral("it's");
        QTest::newRow("semicolon and SQL") << QStringLiteral("x\"); DROP TABLE t; --");
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree");
        QTest::newRow("backslash") << QStringLiteral("a\\\"b\\n");
        QTest::newRow("cyrillic") << QStringLiteral("выход из приложения");
        QTest::newRow("empty") << QString();
        QTest::newRow("column name") << QStringLiteral("a");
        // Leading zeros and the trailing zero must survive, so the value must not be stored as the
        // number 12.5.
        QTest::newRow("number") << QStringLiteral("0012.50");
    }
    void boundValuesVerbatim()
    {
        QFETCH(QString, value);
        SqliteDatabase db(freshPath());
        QCOMPARE(db.query(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT);")), 0);
        // The four values fill the four placeholders in order across two statements: a and b of
        // the insert, then b = value+value where a = value.
        QCOMPARE(db.query(QStringLiteral("BEGIN TRANSACTION;"
                                         "INSERT INTO t (a, b) VALUES (?, ?);\n"
                                         "UPDATE t SET b = ? WHERE a = ?;"
                                         "COMMIT;"),
                          {value, QStringLiteral("-"), value + value, value}),
                 0);
        QCOMPARE(db.query(QStringLiteral("SELECT a, b, typeof(a) FROM t WHERE a = ?"), {value}), 0);
        QCOMPARE(db.rowCount(), 1);
        QCOMPARE(db.value(0, 0), value);
        QCOMPARE(db.value(0, 1), value + value);
        // Stored as text, as a quoted literal would have been.
        QCOMPARE(db.value(0, 2), QStringLiteral("text"));
        // sqlite_master holds only table t, so the DROP TABLE text inside a value was never run as
        // SQL.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM sqlite_master")), 0);
        QCOMPARE(db.values(), QStringList{QStringLiteral("1")});
    }

    void numberedAndNamedParameters()
    {
        SqliteDatabase db(freshPath());
        // Values go to the statements in order: the first statement's highest index is 2, so it
        // takes a and b and ?2||?1||?2 gives bab; the named :x and :y of the second take c and d.
        QCOMPARE(db.query(QStringLiteral("SELECT ?2 || ?1 || ?2; SELECT :x || :y;"),
                          {"a", "b", "c", "d"}),
                 0);
        QCOMPARE(db.values(), (QStringList{"bab", "cd"}));
    }

    // A wrong number of values runs nothing that would leave half a write.
    void valueCountMismatch_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("too few") << QStringList{"1"};
        QTest::newRow("too many") << QStringList{"1", "2", "3"};
        QTest::newRow("none") << QStringList();
    }
    void valueCountMismatch()
    {
        QFETCH(QStringList, values);
        SqliteDatabase db(freshPath());
        QCOMPARE(db.query(QStringLiteral("CREATE TABLE t (a TEXT);")), 0);
        // Two placeholders across two statements: one, three or zero values return SQLITE_RANGE
        // before anything runs, so the count stays 0 and the later BEGIN shows no transaction was
        // left open.
        QCOMPARE(db.query(QStringLiteral("BEGIN TRANSACTION; INSERT INTO t VALUES (?);"
                                         "INSERT INTO t VALUES (?); COMMIT;"),
                          values),
                 SQLITE_RANGE);
        QVERIFY(!db.lastError().isEmpty());
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM t")), 0);
        QCOMPARE(db.values(), QStringList{QStringLiteral("0")});
        QCOMPARE(db.query(QStringLiteral("BEGIN; INSERT INTO t VALUES (?); COMMIT;"), {"x"}), 0);
    }

    // A text run again (its statement is kept prepared) gives each call's own
    // result, follows schema changes of other connections, holds no lock
    // between calls and still refuses a wrong number of values.
    void repeatedTextRunsAfresh()
    {
        const QString path = freshPath();
        SqliteDatabase db(path);
        QCOMPARE(db.query(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT);"
                                         "INSERT INTO t VALUES ('1', 'x'), ('2', 'y');")),
                 0);
        const QString select = QStringLiteral("SELECT * FROM t WHERE a = ?");
        // Key 1 comes again after a key with no rows, so a kept statement must be reset and
        // rebound on each call.
        for (const auto& [key, expected] :
             {std::pair{"1", QStringList{"1", "x"}}, std::pair{"2", QStringList{"2", "y"}},
              std::pair{"3", QStringList{}}, std::pair{"1", QStringList{"1", "x"}}}) {
            QCOMPARE(db.query(select, {QString::fromLatin1(key)}), 0);
            QCOMPARE(db.values(), expected);
        }
        // Wrong value counts still give SQLITE_RANGE and clear the rows of the last success.
        QCOMPARE(db.query(select, {}), int(SQLITE_RANGE));
        QCOMPARE(db.query(select, {"1", "2"}), int(SQLITE_RANGE));
        QCOMPARE(db.rowCount(), 0);

        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        // no statement of db is left open between calls: another writer gets
        // the file at once
        QCOMPARE(db.query(select, {"2"}), 0);
        // This exclusive lock and schema change succeed only if db holds no read lock from the
        // select before; the next select must then see the new column c.
        QCOMPARE(sqlite3_exec(other,
                              "BEGIN EXCLUSIVE; ALTER TABLE t ADD COLUMN c TEXT;"
                              "UPDATE t SET c = 'z'; COMMIT;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(db.query(select, {"2"}), 0);
        QCOMPARE(db.columnNames(), (QStringList{"a", "b", "c"}));
        QCOMPARE(db.values(), (QStringList{"2", "y", "z"}));

        // a kept write that met a lock works again once the lock is gone
        const QString insert = QStringLiteral("INSERT INTO t (a) VALUES (?);");
        QCOMPARE(db.query(insert, {"4"}), 0);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        // While other holds the exclusive lock the kept insert fails with SQLITE_BUSY; after the
        // commit the same statement inserts 6, and 5 is never stored.
        QCOMPARE(db.query(insert, {"5"}), int(SQLITE_BUSY));
        QCOMPARE(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(db.query(insert, {"6"}), 0);
        sqlite3_close(other);
        QCOMPARE(db.query(QStringLiteral("SELECT a FROM t ORDER BY a")), 0);
        QCOMPARE(db.values(), (QStringList{"1", "2", "4", "6"}));
    }

    void valuesWithoutStatement()
    {
        SqliteDatabase db(freshPath());
        // A text of only a comment holds no statement: any value given for it is out of range,
        // while no values return 0.
        QCOMPARE(db.query(QStringLiteral("  -- nothing\n"), {"x"}), SQLITE_RANGE);
        QCOMPARE(db.query(QStringLiteral("  -- nothing\n"), {}), 0);
    }
};

// Builds main with a QCoreApplication and no GUI, then runs every private slot as a test.
QTEST_GUILESS_MAIN(TstSqliteDatabase)
#include "tst_sqlitedatabase.moc"
