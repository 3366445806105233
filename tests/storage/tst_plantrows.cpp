// The plant feed's reads of the station's databases: rows after a cursor in
// id order and up to a limit, NULL cells kept apart from empty texts, open
// and closed periods, the newest ids, the identity, and a file replaced
// under an open reader.
#include "storage/databaseidentity.h"
#include "storage/eventlog.h"
#include "storage/plantrows.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
using R = PlantRowReader;

// Picks the table a data row reads: doses from Task, events from Log, periods from Batch.
enum Kind { kDoses, kEvents, kPeriods };

// Row n (1-based) of each table, all texts differing per row.
QStringList doseValues(int n)
{
    // For n = 3 this gives batch_id 103, doser_id 103, a name with single quotes, 2026.12.03,
    // 08:00:03 and 3.5. The quotes show that a text reaches the reader unchanged.
    return {QString::number(100 + n), QStringLiteral("10%1").arg(n),
            QStringLiteral("дозатор '%1'").arg(n), QStringLiteral("2026.12.%1").arg(n, 2, 10, QLatin1Char('0')),
            QStringLiteral("08:00:%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("%1.5").arg(n)};
}
QStringList eventValues(int n)
{
    // The semicolon and the double quotes in the text must come back unchanged from a read.
    return {QStringLiteral("2026.12.%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("09:00:00"),
            QStringLiteral("событие %1; \"x\"").arg(n)};
}
// A closed period (all end columns set).
QStringList periodValues(int n)
{
    // Thirteen values in kInsertPeriod's column order. The begin side is doser, name, date, time,
    // scale n, digits 2 and total n000. The end side is date, time, scale n+1, digits 3 and total
    // n500, then batch weight n.25.
    return {QStringLiteral("10%1").arg(n), QStringLiteral("дозатор %1").arg(n),
            QStringLiteral("2026.11.%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("07:00:00"),
            QString::number(n), QStringLiteral("2"), QStringLiteral("%1000").arg(n),
            QStringLiteral("2026.12.%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("19:00:00"),
            QString::number(n + 1), QStringLiteral("3"), QStringLiteral("%1500").arg(n),
            QStringLiteral("%1.25").arg(n)};
}
// The inserts leave out id, so in a fresh table row n gets id n.
const char* const kInsertDose = "INSERT INTO Task (batch_id, doser_id, doser_name, date, time, "
                                "uploaded_weight) VALUES (?, ?, ?, ?, ?, ?)";
const char* const kInsertEvent = "INSERT INTO Log (date, time, log_str) VALUES (?, ?, ?)";
const char* const kInsertPeriod =
    "INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, weight_scale_begin, "
    "decimal_digits_begin, uploaded_weight_total_begin, date_end, time_end, weight_scale_end, "
    "decimal_digits_end, uploaded_weight_total_end, batch_weight) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Only the seven begin columns are given, so every end column and batch_weight stay NULL: this is
// an open period.
const char* const kInsertOpenPeriod =
    "INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, weight_scale_begin, "
    "decimal_digits_begin, uploaded_weight_total_begin) VALUES (?, ?, ?, ?, ?, ?, ?)";

// Keeps only each cell's text; whether a cell was NULL is checked separately through isNull.
QStringList texts(const R::Row& row)
{
    QStringList out;
    for (const auto& c : row)
        out << c.text;
    return out;
}
} // namespace

class TestPlantRows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Counts the folders made by makeData, so each call gets a new folder d1, d2 and so on inside
    // m_tmp.
    int m_dirs = 0;

    // A fresh data folder with the station's data.sqlite and log.sqlite made
    // as the station makes them, rows 1..rows in Task, Log and Batch.
    QString makeData(int rows)
    {
        const QString dir = m_tmp.path() + QStringLiteral("/d%1/").arg(++m_dirs);
        if (!QDir().mkpath(dir))
            return {};
        // Any failed step returns an empty string, and every caller checks for it with QVERIFY
        // before using the folder.
        bool ok = false;
        // Both files are opened with the station's own openDatabase, so their tables and identity
        // are made the way the station makes them.
        std::unique_ptr<SqliteDatabase> data(WeightHistory::openDatabase(dir, &ok));
        if (!ok)
            return {};
        std::unique_ptr<SqliteDatabase> log(EventLog::openDatabase(dir, &ok));
        if (!ok)
            return {};
        // One transaction per file: a commit per row would sync every row.
        if (data->query(QStringLiteral("BEGIN")) != 0 || log->query(QStringLiteral("BEGIN")) != 0)
            return {};
        // Row n goes into all three tables in the same round, so Task, Batch and Log each hold ids
        // 1 to rows.
        for (int n = 1; n <= rows; ++n) {
            if (data->query(QString::fromLatin1(kInsertDose), doseValues(n)) != 0 ||
                data->query(QString::fromLatin1(kInsertPeriod), periodValues(n)) != 0 ||
                log->query(QString::fromLatin1(kInsertEvent), eventValues(n)) != 0)
                return {};
        }
        if (data->query(QStringLiteral("COMMIT")) != 0 || log->query(QStringLiteral("COMMIT")) != 0)
            return {};
        return dir;
    }
    // Events are read from the event log's file; doses and periods are read from the weight
    // history's file.
    static QString fileOf(Kind kind)
    {
        return QString::fromLatin1(kind == kEvents ? EventLog::kFileName
                                                   : WeightHistory::kFileName);
    }
    // Routes to the reader method for the kind. The false after the switch covers a value outside
    // the enum.
    static bool read(R& reader, Kind kind, qint64 after, qint64 limit, std::vector<R::Row>* out)
    {
        switch (kind) {
        case kDoses:
            return reader.doses(after, limit, out);
        case kEvents:
            return reader.events(after, limit, out);
        case kPeriods:
            return reader.periods(after, limit, out);
        }
        return false;
    }
    static QStringList expected(Kind kind, int n)
    {
        // The expected row is the inserted values with the id in front, since row n has id n.
        QStringList v = kind == kDoses    ? doseValues(n)
                        : kind == kEvents ? eventValues(n)
                                          : periodValues(n);
        v.prepend(QString::number(n));
        return v;
    }

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    void rowsAfterCursor_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QList<int>>("ids");
        const struct {
            const char* name;
            Kind kind;
        } kinds[] = {{"doses", kDoses}, {"events", kEvents}, {"periods", kPeriods}};
        // Six rows per kind, eighteen in all, each named "kind: case".
        for (const auto& k : kinds) {
            auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(
                    QLatin1String(k.name), QLatin1String(what))));
            };
            row("empty table") << int(k.kind) << 0 << qint64(0) << qint64(10) << QList<int>{};
            row("all from the start") << int(k.kind) << 5 << qint64(0) << qint64(10)
                                      << QList<int>{1, 2, 3, 4, 5};
            row("after a cursor") << int(k.kind) << 5 << qint64(2) << qint64(10)
                                  << QList<int>{3, 4, 5};
            // Rows come strictly after the cursor, at most limit of them. A cursor of 1 with limit
            // 2 gives ids 2 and 3, although five rows are stored.
            row("window smaller than the rows") << int(k.kind) << 5 << qint64(1) << qint64(2)
                                                << QList<int>{2, 3};
            row("cursor at the newest") << int(k.kind) << 5 << qint64(5) << qint64(10)
                                        << QList<int>{};
            // A cursor past the newest id is not an error: the read succeeds and returns no rows.
            row("cursor beyond the newest") << int(k.kind) << 5 << qint64(99) << qint64(10)
                                            << QList<int>{};
        }
    }
    void rowsAfterCursor()
    {
        QFETCH(int, kind);
        QFETCH(int, stored);
        QFETCH(qint64, after);
        QFETCH(qint64, limit);
        QFETCH(QList<int>, ids);
        const QString dir = makeData(stored);
        QVERIFY(!dir.isEmpty());
        R reader(dir + fileOf(Kind(kind)));
        // The vector starts with one stray row, so an empty result proves that the read cleared it
        // rather than appending to it.
        std::vector<R::Row> rows{R::Row{}}; // cleared by the read
        QVERIFY(read(reader, Kind(kind), after, limit, &rows));
        QCOMPARE(int(rows.size()), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(texts(rows[i]), expected(Kind(kind), ids[i]));
            // Every column of these rows was written, so no cell may read as NULL.
            for (const auto& c : rows[i])
                QVERIFY(!c.isNull);
        }
    }

    void newestIds_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("empty tables") << 0;
        QTest::newRow("three rows") << 3;
    }
    void newestIds()
    {
        QFETCH(int, stored);
        const QString dir = makeData(stored);
        QVERIFY(!dir.isEmpty());
        R data(dir + QLatin1String(WeightHistory::kFileName));
        R log(dir + QLatin1String(EventLog::kFileName));
        // The values start at -1 so that a read which leaves a value untouched would show up.
        qint64 task = -1, batch = -1, events = -1;
        QVERIFY(data.newestId(R::Table::Task, &task));
        QVERIFY(data.newestId(R::Table::Batch, &batch));
        QVERIFY(log.newestId(R::Table::Log, &events));
        // The newest id equals the number of rows written. For empty tables it is 0 and the read
        // still succeeds.
        QCOMPARE(task, qint64(stored));
        QCOMPARE(batch, qint64(stored));
        QCOMPARE(events, qint64(stored));
        // The names under which the feed stores these numbers.
        QCOMPARE(R::tableName(R::Table::Task), QStringLiteral("Task"));
        QCOMPARE(R::tableName(R::Table::Batch), QStringLiteral("Batch"));
        QCOMPARE(R::tableName(R::Table::Log), QStringLiteral("Log"));
        // A table that is not in the file is a failed read, not 0.
        qint64 none = -1;
        // log.sqlite has no Task table, so newestId returns false and leaves the output at -1.
        QVERIFY(!log.newestId(R::Table::Task, &none));
        QCOMPARE(none, qint64(-1));
    }

    // A period still open has NULL end columns; once closed, the same id
    // reads with its end.
    void periodOpenThenClosed()
    {
        // Two closed periods are made first, so the open period inserted next gets id 3.
        const QString dir = makeData(2);
        QVERIFY(!dir.isEmpty());
        SqliteDatabase writer(dir + QLatin1String(WeightHistory::kFileName));
        // The first seven values are the begin columns that kInsertOpenPeriod expects.
        const QStringList begin = periodValues(3).mid(0, 7);
        QCOMPARE(writer.query(QString::fromLatin1(kInsertOpenPeriod), begin), 0);

        R reader(dir + QLatin1String(WeightHistory::kFileName));
        std::vector<R::Row> rows;
        // period() reads the single given id into the vector, and one row comes back for id 3.
        QVERIFY(reader.period(3, &rows));
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(int(rows[0].size()), int(R::kPeriodColumns));
        QVERIFY(R::isOpenPeriod(rows[0]));
        // The end columns run contiguously from kPeriodDateEnd to kPeriodBatchWeight, and all of
        // them are NULL while the period is open.
        for (int c = R::kPeriodDateEnd; c <= R::kPeriodBatchWeight; ++c)
            QVERIFY2(rows[0][c].isNull, qPrintable(QString::number(c)));
        QCOMPARE(rows[0][R::kPeriodDoserName].text, begin[1]);

        // Closed periods around it read closed, in the scan as well.
        QVERIFY(reader.periods(0, 10, &rows));
        QCOMPARE(int(rows.size()), 3);
        QVERIFY(!R::isOpenPeriod(rows[0]));
        QVERIFY(!R::isOpenPeriod(rows[1]));
        QVERIFY(R::isOpenPeriod(rows[2]));

        // An empty text is not NULL: the period counts as closed.
        const QStringList end = periodValues(3).mid(7);
        // Only the end total gets an empty text; every other end column gets its usual value.
        QCOMPARE(writer.query(QStringLiteral("UPDATE Batch SET date_end = ?, time_end = ?, "
                                             "weight_scale_end = ?, decimal_digits_end = ?, "
                                             "uploaded_weight_total_end = ?, batch_weight = ? "
                                             "WHERE id = 3"),
                              {end[0], end[1], end[2], end[3], QString(), end[5]}),
                 0);
        // The same reader sees the update, because it holds no read between calls.
        QVERIFY(reader.period(3, &rows));
        QCOMPARE(int(rows.size()), 1);
        QVERIFY(!R::isOpenPeriod(rows[0]));
        QCOMPARE(rows[0][R::kPeriodTotalEnd].text, QString());
        QCOMPARE(rows[0][R::kPeriodDateEnd].text, end[0]);

        // No such period: no row, and the read succeeded.
        QVERIFY(reader.period(42, &rows));
        QVERIFY(rows.empty());
    }

    // NULL cells of a dose (a row of an older station) stay NULL.
    void nullCellsOfADose()
    {
        // The tables start empty, so the one row inserted below gets id 1.
        const QString dir = makeData(0);
        QVERIFY(!dir.isEmpty());
        SqliteDatabase writer(dir + QLatin1String(WeightHistory::kFileName));
        // Only doser_id is given; batch_id, name, date, time and weight are left NULL.
        QCOMPARE(writer.query(QStringLiteral("INSERT INTO Task (doser_id) VALUES ('1001')")), 0);
        R reader(dir + QLatin1String(WeightHistory::kFileName));
        std::vector<R::Row> rows;
        QVERIFY(reader.doses(0, 10, &rows));
        QCOMPARE(int(rows.size()), 1);
        // A row with NULL cells still has every dose column, so the positions of the cells stay
        // fixed.
        QCOMPARE(int(rows[0].size()), int(R::kDoseColumns));
        QVERIFY(!rows[0][R::kDoseDoserId].isNull);
        for (const int c : {R::kDoseBatchId, R::kDoseDoserName, R::kDoseDate, R::kDoseTime,
                            R::kDoseWeight})
            QVERIFY2(rows[0][c].isNull, qPrintable(QString::number(c)));
    }

    void identity_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("data.sqlite") << QString::fromLatin1(WeightHistory::kFileName);
        QTest::newRow("log.sqlite") << QString::fromLatin1(EventLog::kFileName);
    }
    void identity()
    {
        QFETCH(QString, file);
        const QString dir = makeData(1);
        QVERIFY(!dir.isEmpty());
        SqliteDatabase db(dir + file);
        // The identity is read directly with DatabaseIdentity's own query, as the reference to
        // compare the reader against.
        QCOMPARE(db.query(QString::fromLatin1(DatabaseIdentity::kSelectSql)), 0);
        const QString stored = db.value(0, 0);
        QCOMPARE(stored.size(), 32);
        R reader(dir + file);
        QCOMPARE(reader.identity(), stored);
        QCOMPARE(reader.identity(), stored); // the kept statements again
    }

    // A database made by an older station has no identity table: empty.
    void noIdentityTable()
    {
        const QString path = m_tmp.path() + QStringLiteral("/old.sqlite");
        {
            // The file is made with SqliteDatabase directly, not with openDatabase, so no identity
            // table is added to it.
            SqliteDatabase db(path);
            QCOMPARE(db.query(QStringLiteral("CREATE TABLE Log (id INTEGER PRIMARY KEY, date "
                                             "TEXT, time TEXT, log_str TEXT)")),
                     0);
        }
        R reader(path);
        QVERIFY(reader.exists());
        // A missing identity table gives an empty identity rather than failing the reader.
        QCOMPARE(reader.identity(), QString());
        qint64 newest = -1;
        // The Log table exists but is empty, so newestId succeeds with 0.
        QVERIFY(reader.newestId(R::Table::Log, &newest));
        QCOMPARE(newest, qint64(0));
    }

    // No file: every read fails and nothing is created.
    void missingFile()
    {
        const QString path = m_tmp.path() + QStringLiteral("/none/data.sqlite");
        R reader(path);
        QVERIFY(!reader.exists());
        std::vector<R::Row> rows;
        // doses() fails here, unlike a read on an empty table, which succeeds with no rows.
        QVERIFY(!reader.doses(0, 10, &rows));
        QCOMPARE(reader.identity(), QString());
        // The reader made nothing on disk: the missing path is still missing.
        QVERIFY(!QFile::exists(path));
    }

    // The reader holds no read transaction between calls: a writer commits
    // at once, and the reader's next call sees the new row.
    void noReadHeldBetweenCalls()
    {
        const QString dir = makeData(1);
        QVERIFY(!dir.isEmpty());
        const QString path = dir + QLatin1String(EventLog::kFileName);
        R reader(path);
        std::vector<R::Row> rows;
        // This first read ends its transaction on return, so the writer below commits without
        // waiting.
        QVERIFY(reader.events(0, 10, &rows));
        SqliteDatabase writer(path);
        QCOMPARE(writer.query(QString::fromLatin1(kInsertEvent), eventValues(2)), 0);
        // Cursor 1 skips the row already seen and returns only the new row, which has id 2.
        QVERIFY(reader.events(1, 10, &rows));
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(texts(rows[0]), expected(kEvents, 2));
    }

    // A file replaced by another database under an open reader is read
    // from the new file after closeIfReplaced().
    void replacedFile()
    {
        // Folder a holds three rows and folder b one, so the newest id tells the two files apart.
        const QString a = makeData(3);
        const QString b = makeData(1);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        const QString path = a + QLatin1String(EventLog::kFileName);
        R reader(path);
        const QString first = reader.identity();
        QVERIFY(!first.isEmpty());
        // The file at path is still the one the reader opened, so nothing is closed and the call
        // returns false.
        QVERIFY(!reader.closeIfReplaced()); // same file

        // A copy inside a is renamed over path. This replaces the directory entry while the reader
        // still has the old file open.
        const QString copy = a + QStringLiteral("new.sqlite");
        QVERIFY(QFile::copy(b + QLatin1String(EventLog::kFileName), copy));
        QVERIFY(std::rename(QFile::encodeName(copy).constData(),
                            QFile::encodeName(path).constData()) == 0);
#ifdef Q_OS_UNIX
        // This is checked only on Unix, where renaming over an open file leaves the reader on the
        // old file until it closes it.
        QVERIFY(reader.closeIfReplaced());
#endif
        // The next call opens the new file: it has a different identity, and b's single row is the
        // newest id.
        const QString second = reader.identity();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        qint64 newest = -1;
        QVERIFY(reader.newestId(R::Table::Log, &newest));
        QCOMPARE(newest, qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestPlantRows)
#include "tst_plantrows.moc"
