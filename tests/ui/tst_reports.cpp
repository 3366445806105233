// The reports window on real history and event databases in a temporary home
// folder: day list, ranges, the three tables and the exported files.
#include "csvparse.h"
#include "platform/uilanguage.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/reportcsv.h"
#include "ui/reports.h"
#include "ui/reporttablemodel.h"
#include "ui_reports.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QAbstractButton>
#include <QTimer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace
{

// Batch holds periods. The begin columns are NOT NULL and the end columns may be NULL, which is
// how an open period, one without date_end, is stored.
const char* createBatch =
    "CREATE TABLE IF NOT EXISTS Batch (id INTEGER PRIMARY KEY, doser_id TEXT NOT NULL, doser_name "
    "TEXT NOT NULL, date_begin TEXT NOT NULL, time_begin TEXT NOT NULL, weight_scale_begin INTEGER "
    "NOT NULL, decimal_digits_begin INTEGER NOT NULL, uploaded_weight_total_begin TEXT NOT NULL, "
    "date_end TEXT, time_end TEXT, weight_scale_end INTEGER, decimal_digits_end INTEGER, "
    "uploaded_weight_total_end TEXT, batch_weight TEXT);";
// Task holds doses. batch_id is text, so the task helper stores the period id as its decimal text.
const char* createTask = "CREATE TABLE IF NOT EXISTS Task (id INTEGER PRIMARY KEY, batch_id TEXT, "
                         "doser_id TEXT, doser_name TEXT, date TEXT, time TEXT, uploaded_weight "
                         "TEXT);";
const char* createLog =
    "CREATE TABLE IF NOT EXISTS Log (id INTEGER PRIMARY KEY, date TEXT, time TEXT, log_str TEXT);";

// Any failure to open gives empty bytes, so a missing file compares equal to an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Tests of the Reports window over real SQLite files. init gives every test a new temporary home
// with empty Batch, Task and Log tables. makeReports routes the window's messages into m_messages,
// so exports do not wait on a message box.
class TstReports : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_home = nullptr;
    // Both connections are opened on files under the temporary home and are closed in cleanup
    // before that folder goes.
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_events;
    // Texts the window reported through the message hook, in order; init clears them.
    QStringList m_messages;

    // A NULL id lets SQLite give the next rowid, so ids follow the order of the calls, which the
    // tests use as the logging order.
    void log(const QString& date, const QString& time, const QString& text)
    {
        QCOMPARE(m_events->query("INSERT INTO Log (id, date, time, log_str) VALUES (NULL,?,?,?);",
                                 {date, time, text}),
                 0);
    }
    // A period; an empty end date leaves it open.
    qint64 batch(const QString& dateBegin, const QString& timeBegin, const QString& dateEnd = {},
                 const QString& timeEnd = {}, const QString& weight = {})
    {
        // An open period leaves every end column NULL, while a closed one stores its end date,
        // time and weight. Both store 2 decimal digits, so running totals of these periods show
        // two decimals, as 90.00 in openPeriodNameAndRunningTotal.
        const int rc =
            dateEnd.isEmpty()
                ? m_history->query(
                      "INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, "
                      "weight_scale_begin, decimal_digits_begin, "
                      "uploaded_weight_total_begin) VALUES (\"1000\", \"дозатор 1\", "
                      "?, ?, 1, 2, \"0\");",
                      {dateBegin, timeBegin})
                : m_history->query(
                      "INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, "
                      "weight_scale_begin, decimal_digits_begin, uploaded_weight_total_begin, "
                      "date_end, time_end, weight_scale_end, decimal_digits_end, "
                      "uploaded_weight_total_end, batch_weight) VALUES (\"1000\", \"дозатор 1\", "
                      "?, "
                      "?, 1, 2, \"0\", ?, ?, 1, 2, \"100\", ?);",
                      {dateBegin, timeBegin, dateEnd, timeEnd, weight});
        // A failed insert gives -1; manyDayRangesMatchPlainQuery checks for an id above 0.
        if (rc != 0)
            return -1;
        // last_insert_rowid is asked on the same connection right after the insert, so it gives
        // that period's id. The query replaces the result set that value reads.
        m_history->query("SELECT last_insert_rowid();");
        return m_history->value(0, 0).toLongLong();
    }
    // The period id goes in as text to match the batch_id column.
    void task(qint64 batchId, const QString& date, const QString& time, const QString& weight)
    {
        QCOMPARE(m_history->query("INSERT INTO Task (batch_id, doser_id, doser_name, date, time, "
                                  "uploaded_weight) VALUES (?, \"1000\", \"дозатор 1\", ?, ?, ?);",
                                  {QString::number(batchId), date, time, weight}),
                 0);
    }

    // A Reports made without this hook shows a real message box, which successIsNoWarning relies
    // on.
    std::unique_ptr<Reports> makeReports()
    {
        auto r = std::make_unique<Reports>(m_history.get(), m_events.get());
        r->setMessageHook([this](const QString& text) { m_messages << text; });
        return r;
    }
    // The slot is called by name through the meta-object, so a renamed slot fails here at run
    // time. QVERIFY inside this helper only leaves the helper, yet the test is still marked
    // failed.
    static void invoke(Reports* r, const char* slot)
    {
        QVERIFY(QMetaObject::invokeMethod(r, slot));
    }
    // Passes the row and a 0 as two int arguments, the shape of a current-cell slot such as
    // newBatchSelected.
    static void invoke(Reports* r, const char* slot, int row)
    {
        QVERIFY(QMetaObject::invokeMethod(r, slot, Q_ARG(int, row), Q_ARG(int, 0)));
    }
    // Both combo indexes are set first and the slot is called afterwards, so the new range is read
    // with both ends in place.
    static void choose(Reports* r, int from, int to)
    {
        r->form()->fromComboBox->setCurrentIndex(from);
        r->form()->toComboBox->setCurrentIndex(to);
        invoke(r, "selectedNewDateRange");
    }
    // The displayed texts carry a trailing space, for example "2.5 ", and every expectation keeps
    // it.
    static QStringList column(ReportTableModel* m, int c)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, c)).toString();
        return out;
    }
    // Gives file names only, sorted by name; an export folder that does not exist gives an empty
    // list.
    QStringList exportedFiles() const
    {
        return QDir(m_home->filePath("export")).entryList(QDir::Files, QDir::Name);
    }
    QString exported(const QString& name) const { return m_home->filePath("export/" + name); }
    // The message after a successful export into folder, naming the files
    // in it in the order they are written (periods, doses, events).
    static QString savedIn(const QString& folder)
    {
        // Names are sorted by name, then stable-sorted by the rank of their prefix, so within a
        // rank the order stays alphabetical. Example: вес..., отчётные..., события... become
        // отчётные..., вес..., события....
        QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        const auto rank = [](const QString& name) {
            return name.startsWith("отчётные") ? 0 : name.startsWith("вес") ? 1 : 2;
        };
        std::stable_sort(files.begin(), files.end(), [&](const QString& a, const QString& b) {
            return rank(a) < rank(b);
        });
        return "отчёт сохранён<br>файлы в папке: " + folder + "<br>записаны файлы:<br>" +
               files.join("<br>");
    }

private slots:
    // LINE_STATION_HOME is set before any Reports is made, so its export and data folders lie in
    // the temporary home. The tables are created with the statements at the top of this file.
    void init()
    {
        m_home = new QTemporaryDir;
        QVERIFY(m_home->isValid());
        qputenv("LINE_STATION_HOME", m_home->path().toLocal8Bit());
        QVERIFY(QDir(m_home->path()).mkpath("data"));
        m_history = std::make_unique<SqliteDatabase>(m_home->filePath("data/data.sqlite"));
        m_events = std::make_unique<SqliteDatabase>(m_home->filePath("data/log.sqlite"));
        QCOMPARE(m_history->query(createBatch), 0);
        QCOMPARE(m_history->query(createTask), 0);
        QCOMPARE(m_events->query(createLog), 0);
        m_messages.clear();
    }
    // The connections are reset before the folder is deleted, so no open file remains in it.
    void cleanup()
    {
        m_history.reset();
        m_events.reset();
        delete m_home;
        m_home = nullptr;
    }

    // Column 5 of the periods' model exists but its view column is hidden. The events table takes
    // no selection, and the dose table selects whole rows.
    void formAtStart()
    {
        auto r = makeReports();
        QCOMPARE(r->windowTitle(), QStringLiteral("отчёты"));
        QCOMPARE(r->size(), QSize(1024, 600));
        QVERIFY(r->isModal());
        QVERIFY(QDir(m_home->filePath("export")).exists()); // made by the constructor
        const auto* b = r->batchModel();
        QCOMPARE(b->columnCount(), 6);
        QCOMPARE(b->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Дата\nначала"));
        QCOMPARE(b->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Итого, кг"));
        QCOMPARE(b->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignHCenter | Qt::AlignVCenter));
        QVERIFY(r->form()->batchTable->isColumnHidden(5));
        QCOMPARE(r->taskModel()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Вес, кг\n"));
        QCOMPARE(r->logModel()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Событие"));
        QCOMPARE(r->form()->batchTable->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(r->form()->logTable->selectionMode(), QAbstractItemView::NoSelection);
        QCOMPARE(r->form()->taskTable->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // Each show by the program reloads the days and resets the range to all.
    void showLoadsDaysAndLatestPeriod()
    {
        // The second period is open. After show the periods' table sits on it, the latest, so the
        // dose table lists only its dose, "2.5 ", while the events of both days show.
        log("2026.03.05", "08:00:00", "a");
        log("2026.03.06", "08:00:00", "b");
        const qint64 first = batch("2026.03.05", "08:00:00", "2026.03.06", "07:59:00", "10");
        const qint64 second = batch("2026.03.06", "08:00:00");
        task(first, "2026.03.05", "09:00:00", "4");
        task(second, "2026.03.06", "09:00:00", "2.5");
        auto r = makeReports();
        r->show();
        QCOMPARE(r->form()->fromComboBox->count(), 2);
        QCOMPARE(r->form()->fromComboBox->currentText(), QStringLiteral("2026.03.05"));
        QCOMPARE(r->form()->toComboBox->currentText(), QStringLiteral("2026.03.06"));
        QCOMPARE(r->batchModel()->rowCount(), 2);
        QCOMPARE(r->form()->batchTable->currentIndex().row(), 1); // the latest period
        QCOMPARE(column(r->taskModel(), 2), QStringList({"2.5 "}));
        QCOMPARE(column(r->logModel(), 2), QStringList({"a ", "b "}));

        // A new day logged while hidden appears at the next show.
        r->hide();
        log("2026.03.07", "08:00:00", "c");
        // Narrowing the range to the first day before showing again makes the checks below prove
        // that show resets the range: three days listed and all three current.
        choose(r.get(), 0, 0);
        r->show();
        QCOMPARE(r->form()->fromComboBox->count(), 3);
        QCOMPARE(r->currentDays().size(), 3);
    }

    // Clicking a cell of the first period's row replaces the latest period's doses with its own,
    // in insertion order, and leaves exactly that row selected; the one event stays.
    void clickSelectsPeriod()
    {
        log("2026.03.05", "08:00:00", "a");
        const qint64 first = batch("2026.03.05", "08:00:00", "2026.03.05", "12:00:00", "1");
        const qint64 second = batch("2026.03.05", "12:00:00");
        task(first, "2026.03.05", "09:00:00", "0.5");
        task(first, "2026.03.05", "10:00:00", "0.25");
        task(second, "2026.03.05", "13:00:00", "7");
        auto r = makeReports();
        r->show();
        // The window must be exposed before visualRect and the click, or the cell would have no
        // laid-out position.
        QVERIFY(QTest::qWaitForWindowExposed(r.get()));
        QCOMPARE(column(r->taskModel(), 2), QStringList({"7 "}));
        QTableView* view = r->form()->batchTable;
        const QRect cell = view->visualRect(r->batchModel()->index(0, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(column(r->taskModel(), 2), QStringList({"0.5 ", "0.25 "}));
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view->selectionModel()->selectedRows().at(0).row(), 0);
        QCOMPARE(r->logModel()->rowCount(), 1);
    }

    // With one logged day, both combos show it and every file name carries that day twice. The
    // dose file is named after the closed period's begin and end.
    void oneLoggedDayNamesEveryFile()
    {
        log("2026.03.07", "08:00:00", "дозатор 1: работа");
        const qint64 b = batch("2026.03.07", "08:00:00", "2026.03.07", "20:00:00", "12.5");
        task(b, "2026.03.07", "09:00:00", "12.5");
        auto r = makeReports();
        r->show();
        QCOMPARE(r->form()->fromComboBox->currentText(), QStringLiteral("2026.03.07"));
        QCOMPARE(r->form()->toComboBox->currentText(), QStringLiteral("2026.03.07"));
        invoke(r.get(), "exportDataToCsv");
        // The message is checked against the files actually in the folder, in the order savedIn
        // gives.
        QCOMPARE(m_messages, QStringList({savedIn(m_home->filePath("export") + "/")}));
        QCOMPARE(exportedFiles(),
                 QStringList(
                     {"вес_за_отчётный_период_с_2026_03_07_(08_00_00)_по_2026_03_07_(20_00_00).csv",
                      "отчётные_периоды_с_2026_03_07_по_2026_03_07.csv",
                      "события_с_2026_03_07_по_2026_03_07.csv"}));
    }

    // A line of several dosers: the choice of the whole line or one doser
    // (only with more than one doser); the period table and its CSV follow
    // it with the same columns; a doser's files carry its name, the whole
    // line's keep today's names. The doser is a bound value: an id that
    // reads like SQL selects only the rows that hold exactly that text.
    void doserChoice_data()
    {
        // choice is the combo index to pick: 0 is the whole line and k is dosers[k-1]. periods are
        // the begin times the table must show. Periods are inserted below for 1000 at 08:00 and
        // 10:00, for 2000 at 09:00 and for the odd id at 11:00, so "doser 1" shows 08:00:00 and
        // 10:00:00, and 3000 shows none.
        QTest::addColumn<QStringList>("dosers");
        QTest::addColumn<int>("choice");          // combo index; -1: no choice shown
        QTest::addColumn<QStringList>("periods"); // begin times of the rows shown
        QTest::addColumn<QString>("suffix");      // in the names of both history files
        const QStringList line{"1000", "2000", "3000"};
        QTest::newRow("one doser")
            << QStringList{"1000"} << -1
            << QStringList{"08:00:00", "09:00:00", "10:00:00", "11:00:00"} << QString();
        QTest::newRow("whole line")
            << line << 0 << QStringList{"08:00:00", "09:00:00", "10:00:00", "11:00:00"}
            << QString();
        QTest::newRow("doser 1") << line << 1 << QStringList{"08:00:00", "10:00:00"}
                                 << "_дозатор_1";
        QTest::newRow("doser 2") << line << 2 << QStringList{"09:00:00"} << "_дозатор_2";
        QTest::newRow("doser without periods") << line << 3 << QStringList{} << "_дозатор_3";
        // Here the second entry is the odd id itself, so index 2 must show only its 11:00 period,
        // not the rows its text would match if read as SQL.
        QTest::newRow("id that reads like SQL") << QStringList{"1000", "2000' OR '1'='1"} << 2
                                                << QStringList{"11:00:00"} << "_дозатор_2";
    }
    void doserChoice()
    {
        QFETCH(QStringList, dosers);
        QFETCH(int, choice);
        QFETCH(QStringList, periods);
        QFETCH(QString, suffix);
        log("2026.03.07", "08:00:00", "a");
        // The doser id is bound as a value. Each period lasts one hour from its begin and carries
        // its own weight.
        const auto periodOf = [this](const QString& doser, const QString& begin, const QString& end,
                                     const QString& weight) {
            QCOMPARE(m_history->query(
                         "INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, "
                         "weight_scale_begin, decimal_digits_begin, uploaded_weight_total_begin, "
                         "date_end, time_end, weight_scale_end, decimal_digits_end, "
                         "uploaded_weight_total_end, batch_weight) VALUES (?, 'дозатор', "
                         "'2026.03.07', ?, 1, 1, '0', '2026.03.07', ?, 1, 1, '1', ?);",
                         {doser, begin, end, weight}),
                     0);
        };
        periodOf("1000", "08:00:00", "09:00:00", "1.5");
        periodOf("2000", "09:00:00", "10:00:00", "2.5");
        periodOf("1000", "10:00:00", "11:00:00", "3.5");
        periodOf("2000' OR '1'='1", "11:00:00", "12:00:00", "4.5");
        // one dose per period, at its begin
        for (qint64 id = 1; id <= 4; ++id)
            task(id, "2026.03.07", QStringLiteral("%1:00:00").arg(7 + id, 2, 10, QLatin1Char('0')),
                 "1");
        auto r = makeReports();
        // Names come from the index, so the file suffix "_дозатор_2" follows the combo position,
        // not the id.
        r->setDosers(dosers, [](int k) { return QStringLiteral("дозатор %1").arg(k + 1); });
        r->show();
        QComboBox* box = r->form()->doserComboBox;
        // The combo shows only with more than one doser; the "one doser" row passes -1.
        QCOMPARE(box->isVisible(), choice >= 0);
        if (choice >= 0) {
            // One entry per doser plus the whole-line entry at index 0.
            QCOMPARE(box->count(), dosers.size() + 1);
            QCOMPARE(box->itemText(0), Reports::wholeLineText());
            QCOMPARE(box->itemText(2), QStringLiteral("дозатор 2"));
            QVERIFY(box->height() >= 40); // for a finger
            // the tables make room for it
            QVERIFY(r->form()->batchTable->geometry().top() > box->geometry().bottom());
            box->setCurrentIndex(choice);
            // setCurrentIndex does not emit activated, which QComboBox sends only for a user's
            // choice, so the test emits it as a tap would.
            emit box->activated(choice);
            QCOMPARE(r->chosenDoser(), choice == 0 ? QString() : dosers.at(choice - 1));
        }
        // Spaces are dropped from the shown texts, so "08:00:00 " compares as "08:00:00".
        QCOMPARE(column(r->batchModel(), 1).replaceInStrings(" ", ""), periods);
        invoke(r.get(), "exportDataToCsv");
        const QString batchFile = "отчётные_периоды_с_2026_03_07_по_2026_03_07" + suffix + ".csv";
        // A doser without periods gets no periods' file under its name, and the checks stop there.
        if (periods.isEmpty()) {
            QVERIFY(!QFileInfo::exists(exported(batchFile)));
            return;
        }
        QVERIFY2(QFileInfo::exists(exported(batchFile)), qPrintable(exportedFiles().join(' ')));
        const auto records = parseCsv(readFile(exported(batchFile)));
        // One header line plus one record per shown period.
        QCOMPARE(records.size(), periods.size() + 1);
        QCOMPARE(records.at(0), (QStringList{"Дата начала", "Время начала", "Дата завершения",
                                             "Время завершения", "Итого, кг"}));
        for (int i = 0; i < periods.size(); ++i)
            QCOMPARE(records.at(i + 1).value(1), periods.at(i));
        // the doses of the latest period shown, named like it
        const QString begin = periods.last();
        // Each period ends one hour after it begins: a begin of 10:00:00 gives 10 + 1 = 11, so the
        // end is 11:00:00.
        const QString end =
            QStringLiteral("%1:00:00").arg(begin.left(2).toInt() + 1, 2, 10, QLatin1Char('0'));
        // withDoser with a null name returns the name unchanged. chopped(4) cuts ".csv" so the
        // suffix goes before it, for example "..._(11_00_00)" + "_дозатор_1" + ".csv".
        const QString taskFile = ReportCsv::withDoser(
            ReportCsv::taskFileName("2026.03.07", begin, "2026.03.07", end), QString());
        // The first record holds the period's one dose, dated at its begin; "1" has no point, so
        // no comma appears.
        QCOMPARE(parseCsv(readFile(exported(taskFile.chopped(4) + suffix + ".csv"))).value(1),
                 (QStringList{"2026.03.07", begin, "1"}));
        // The events file keeps its name without the doser suffix.
        QVERIFY(QFileInfo::exists(exported("события_с_2026_03_07_по_2026_03_07.csv")));
        // Back to the whole line: every period again.
        if (choice > 0) {
            box->setCurrentIndex(0);
            emit box->activated(0);
            // All four periods are back after returning to index 0.
            QCOMPARE(r->batchModel()->rowCount(), 4);
        }
    }

    // The whole line's table holds one open period per doser: each shows
    // its own running total, on screen and in the CSV.
    void everyDosersOpenPeriodShowsItsRunningTotal()
    {
        log("2026.03.07", "08:00:00", "a");
        // One closed period of 1000 is stored first (id 1), then one open period per doser (ids 2,
        // 3 and 4), all with 1 decimal digit.
        QCOMPARE(m_history->query(
                     "INSERT INTO Batch (doser_id, doser_name, date_begin, time_begin, "
                     "weight_scale_begin, decimal_digits_begin, uploaded_weight_total_begin, "
                     "date_end, time_end, weight_scale_end, decimal_digits_end, "
                     "uploaded_weight_total_end, batch_weight) VALUES "
                     "('1000', 'дозатор 1', '2026.03.07', '07:00:00', 1, 1, '0', '2026.03.07', "
                     "'08:00:00', 1, 1, '20', '2.0');"),
                 0);
        for (const char* doser : {"1000", "2000", "3000"})
            QCOMPARE(m_history->query("INSERT INTO Batch (doser_id, doser_name, date_begin, "
                                      "time_begin, weight_scale_begin, decimal_digits_begin, "
                                      "uploaded_weight_total_begin) VALUES (?, 'дозатор', "
                                      "'2026.03.07', '08:00:00', 1, 1, '20');",
                                      {QString::fromLatin1(doser)}),
                     0);
        // Ids 2 and 4 are the open periods of 1000 and 3000; the open period of 2000, id 3, gets
        // no dose.
        task(2, "2026.03.07", "08:10:00", "1.5");
        task(2, "2026.03.07", "08:20:00", "1.6");
        task(4, "2026.03.07", "08:30:00", "0.7");
        auto r = makeReports();
        r->setDosers({"1000", "2000", "3000"}, [](int k) { return QString::number(k); });
        r->show();
        // The closed row shows its stored "2.0". Each open row sums only its own doses: 1.5 + 1.6
        // = 3.1, none gives 0.0, and 0.7. Each is marked as running.
        QCOMPARE(column(r->batchModel(), 4),
                 (QStringList{"2.0 ", "3.1 (текущий) ", "0.0 (текущий) ", "0.7 (текущий) "}));
        invoke(r.get(), "exportDataToCsv");
        const auto records =
            parseCsv(readFile(exported("отчётные_периоды_с_2026_03_07_по_2026_03_07.csv")));
        QCOMPARE(records.size(), 5);
        QStringList totals;
        for (int i = 1; i < records.size(); ++i)
            totals << records.at(i).value(4);
        // The CSV keeps these totals without the running mark and with decimal commas.
        QCOMPARE(totals, (QStringList{"2,0", "3,1", "0,0", "0,7"}));
    }

    void reversedRangeGivesSameRows()
    {
        // Each day gets one event and one closed period. Choosing days 1 to 2 either way round
        // must give the same rows in the same order.
        const QStringList days = {"2026.03.01", "2026.03.02", "2026.03.03", "2026.03.04"};
        for (const QString& d : days) {
            log(d, "08:00:00", "event " + d);
            batch(d, "08:00:00", d, "20:00:00", "1");
        }
        auto r = makeReports();
        r->show();
        choose(r.get(), 1, 2);
        const QStringList forwardBatches = column(r->batchModel(), 0);
        const QStringList forwardEvents = column(r->logModel(), 2);
        QCOMPARE(forwardBatches, QStringList({"2026.03.02 ", "2026.03.03 "}));
        QCOMPARE(forwardEvents, QStringList({"event 2026.03.02 ", "event 2026.03.03 "}));
        choose(r.get(), 2, 1);
        QCOMPARE(column(r->batchModel(), 0), forwardBatches);
        QCOMPARE(column(r->logModel(), 2), forwardEvents);
        // The file names put the lower day first in both directions.
        invoke(r.get(), "exportDataToCsv");
        QVERIFY(exportedFiles().contains("события_с_2026_03_02_по_2026_03_03.csv"));
    }

    // Only the two logged days are listed. So the period that begins on 2026.03.02 is left out,
    // although it ends on a logged day, while the open one of 2026.03.03 shows.
    void periodsOfUnloggedDaysAreNotListed()
    {
        log("2026.03.01", "08:00:00", "a");
        log("2026.03.03", "08:00:00", "c");
        batch("2026.03.01", "08:00:00", "2026.03.02", "08:00:00", "1");
        batch("2026.03.02", "08:00:00", "2026.03.03", "08:00:00", "2"); // no event that day
        batch("2026.03.03", "08:00:00");
        auto r = makeReports();
        r->show();
        QCOMPARE(column(r->batchModel(), 0), QStringList({"2026.03.01 ", "2026.03.03 "}));
    }

    void decimalCommaInWeightColumnsOnly()
    {
        // The event text holds "12.5", which must keep its point in the events file, while the
        // period's and the dose's weights get commas.
        log("2026.03.07", "08:00:00", "дозатор 1: установлена масса дозы 12.5 кг");
        const qint64 b = batch("2026.03.07", "08:00:00", "2026.03.07", "20:00:00", "1.25");
        task(b, "2026.03.07", "09:00:00", "0.75");
        auto r = makeReports();
        r->show();
        choose(r.get(), 0, 0);
        // Row 0 is made current so the dose file is that period's.
        r->form()->batchTable->setCurrentIndex(r->batchModel()->index(0, 0));
        QCOMPARE(column(r->batchModel(), 4), QStringList({"1.25 "})); // shown as stored
        invoke(r.get(), "exportDataToCsv");
        const auto batches =
            parseCsv(readFile(exported("отчётные_периоды_с_2026_03_07_по_2026_03_07.csv")));
        QCOMPARE(batches.value(0), QStringList({"Дата начала", "Время начала", "Дата завершения",
                                                "Время завершения", "Итого, кг"}));
        QCOMPARE(batches.value(1),
                 QStringList({"2026.03.07", "08:00:00", "2026.03.07", "20:00:00", "1,25"}));
        const auto tasks = parseCsv(readFile(exported(
            "вес_за_отчётный_период_с_2026_03_07_(08_00_00)_по_2026_03_07_(20_00_00).csv")));
        QCOMPARE(tasks.value(0), QStringList({"Дата", "Время", "Вес, кг"}));
        QCOMPARE(tasks.value(1), QStringList({"2026.03.07", "09:00:00", "0,75"}));
        const auto events = parseCsv(readFile(exported("события_с_2026_03_07_по_2026_03_07.csv")));
        QCOMPARE(events.value(1).value(2),
                 QStringLiteral("дозатор 1: установлена масса дозы 12.5 кг"));
    }

    // The open period: its dose file is named "..._по_текущий", and its
    // total, not stored yet, is the running total of its doses, in the table
    // and in the periods' file.
    void openPeriodNameAndRunningTotal()
    {
        log("2026.03.06", "08:00:00", "a");
        // The closed period on the first day shows its stored "10.00". The open one has no stored
        // total, so it shows its doses' sum, 30.00 + 60.00 = 90.00, with the running mark.
        const qint64 closed = batch("2026.03.06", "08:00:00", "2026.03.06", "20:00:00", "10.00");
        task(closed, "2026.03.06", "09:00:00", "10.00");
        log("2026.03.07", "08:00:00", "b");
        // The begin 08:15:30 appears in the dose file name as (08_15_30).
        const qint64 b = batch("2026.03.07", "08:15:30");
        task(b, "2026.03.07", "09:00:00", "30.00");
        task(b, "2026.03.07", "09:10:00", "60.00");
        auto r = makeReports();
        r->show();
        const int last = r->batchModel()->rowCount() - 1;
        QCOMPARE(last, 1);
        QCOMPARE(r->batchModel()->data(r->batchModel()->index(last, 4)).toString(),
                 Reports::runningTotalText("90.00") + " ");
        QCOMPARE(r->batchModel()->data(r->batchModel()->index(0, 4)).toString(),
                 QStringLiteral("10.00 "));
        invoke(r.get(), "exportDataToCsv");
        const QString doses = "вес_за_отчётный_период_с_2026_03_07_(08_15_30)_по_текущий.csv";
        QVERIFY2(exportedFiles().contains(doses), qPrintable(exportedFiles().join(", ")));
        const auto periods =
            parseCsv(readFile(exported("отчётные_периоды_с_2026_03_06_по_2026_03_07.csv")));
        // The file holds the header plus both periods, over both logged days. The open period's
        // end date cell is empty, and its total 90,00 carries no mark.
        QCOMPARE(periods.size(), 3);
        QCOMPARE(periods.at(1).value(4), QStringLiteral("10,00"));
        QCOMPARE(periods.at(2).value(2), QString());
        QCOMPARE(periods.at(2).value(4), QStringLiteral("90,00"));
    }

    void runningTotalFollowsTheLanguage()
    {
        log("2026.03.07", "08:00:00", "a");
        const qint64 b = batch("2026.03.07", "08:15:30");
        task(b, "2026.03.07", "09:00:00", "12.5");
        auto r = makeReports();
        r->show();
        const auto total = [&r] {
            return r->batchModel()->data(r->batchModel()->index(0, 4)).toString();
        };
        // 12.5 is shown as 12.50, with the two decimal digits stored with the period.
        QCOMPARE(total(), QStringLiteral("12.50 (текущий) "));
        QVERIFY(UiLanguage::apply(UiLanguage::Language::English));
        // processEvents lets the language change reach the window before the table is read again.
        QCoreApplication::processEvents();
        const QString english = total();
        // Russian is restored before the checks, so a failed comparison cannot leave English to
        // later tests.
        UiLanguage::apply(UiLanguage::Language::Russian);
        QCoreApplication::processEvents();
        QCOMPARE(english, QStringLiteral("12.50 (running) "));
        QCOMPARE(total(), QStringLiteral("12.50 (текущий) "));
    }

    // With no period there is no dose table and no dose file. The events file is still written,
    // and the message still reports saving.
    void noPeriodNoDoseFileButMessage()
    {
        log("2026.03.07", "08:00:00", "a");
        auto r = makeReports();
        r->show();
        QCOMPARE(r->batchModel()->rowCount(), 0);
        QCOMPARE(r->taskModel()->rowCount(), 0);
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(m_messages, QStringList({savedIn(m_home->filePath("export") + "/")}));
        QCOMPARE(exportedFiles(), QStringList({"события_с_2026_03_07_по_2026_03_07.csv"}));
    }

    // A second export of the same range keeps the first files: the new ones
    // are numbered, and the message names them.
    void secondExportKeepsTheFirst()
    {
        log("2026.03.07", "08:00:00", "first");
        auto r = makeReports();
        r->show();
        invoke(r.get(), "exportDataToCsv");
        const QString name = exported("события_с_2026_03_07_по_2026_03_07.csv");
        // The first export writes the header and one event.
        QCOMPARE(parseCsv(readFile(name)).size(), 2);
        log("2026.03.07", "09:00:00", "second");
        // updateData reloads the range, so the second event is in the next export.
        invoke(r.get(), "updateData");
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(parseCsv(readFile(name)).size(), 2); // untouched
        const auto records = parseCsv(readFile(exported("события_с_2026_03_07_по_2026_03_07_2.csv")));
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(2).value(2), QStringLiteral("second"));
        QCOMPARE(exportedFiles(), (QStringList{"события_с_2026_03_07_по_2026_03_07.csv",
                                               "события_с_2026_03_07_по_2026_03_07_2.csv"}));
        // Two messages in all; the second names only the new file.
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_messages.at(1).endsWith("<br>записаны файлы:<br>"
                                          "события_с_2026_03_07_по_2026_03_07_2.csv"));
        // A third one takes the next number.
        invoke(r.get(), "exportDataToCsv");
        QVERIFY(QFileInfo::exists(exported("события_с_2026_03_07_по_2026_03_07_3.csv")));
    }

    void quotesSemicolonsAndLineBreakSurvive()
    {
        // The event holds quotes, a semicolon and a line break. Simplifying folds the break into a
        // space, so its record stays on one CSV line.
        const QString text = "дозатор 1: \"смена\"; итог\nвторая строка \"\"";
        log("2026.03.07", "08:00:00", text);
        log("2026.03.07", "08:00:01", "после");
        auto r = makeReports();
        r->show();
        invoke(r.get(), "exportDataToCsv");
        const QByteArray bytes = readFile(exported("события_с_2026_03_07_по_2026_03_07.csv"));
        QCOMPARE(bytes.count("\r\n"), 3); // the event stays on one line
        const auto records = parseCsv(bytes);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(1), QStringList({"2026.03.07", "08:00:00", text.simplified()}));
        QCOMPARE(records.at(2), QStringList({"2026.03.07", "08:00:01", "после"}));
    }

    // The three files byte for byte: cp1251, every field quoted and followed
    // by ";", CR LF after every line, decimal commas only in the weight
    // columns, an open period's end cells empty and its total the running
    // total of its doses (in its period's 2 decimals), white space folded.
    void exportedFilesByteForByte()
    {
        // Three events: one plain, one with edge and double spaces, a semicolon, quotes and signs
        // of the code page, and one empty.
        log("2026.03.07", "08:00:00", "Наладчик вошел в систему");
        log("2026.03.07", "08:00:01", " дозатор 1:  масса 12.5 кг; \"ёЁ\" № ");
        log("2026.03.07", "08:00:02", "");
        const qint64 closed = batch("2026.03.07", "08:00:00", "2026.03.07", "09:30:00", "10.5");
        // The open period, the latest, is current after show, so only its doses are written. The
        // closed period gets no dose file, which leaves three files.
        const qint64 open = batch("2026.03.07", "09:30:00");
        task(closed, "2026.03.07", "08:10:00", "99.5");
        task(open, "2026.03.07", "09:40:00", "100.25");
        task(open, "2026.03.07", "09:50:00", "7");
        auto r = makeReports();
        r->show();
        QCOMPARE(r->batchModel()->rowCount(), 2);
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(m_messages, QStringList({savedIn(m_home->filePath("export") + "/")}));
        QTextCodec* cp1251 = QTextCodec::codecForName("cp1251");
        QVERIFY(cp1251);
        // fromUnicode gives the bytes the file must hold, so each expectation is written as
        // readable text.
        auto expect = [cp1251](const QString& text) { return cp1251->fromUnicode(text); };
        // The open total is 100.25 + 7 = 107.25, in the period's 2 decimals, and its end cells are
        // empty. The closed total is kept as stored, 10,5, not padded to two decimals.
        QCOMPARE(readFile(exported("отчётные_периоды_с_2026_03_07_по_2026_03_07.csv")),
                 expect("\"Дата начала\";\"Время начала\";\"Дата завершения\";\"Время "
                        "завершения\";\"Итого, кг\";\r\n"
                        "\"2026.03.07\";\"08:00:00\";\"2026.03.07\";\"09:30:00\";\"10,5\";\r\n"
                        "\"2026.03.07\";\"09:30:00\";\"\";\"\";\"107,25\";\r\n"));
        // The dose "7" has no point and is written as stored.
        QCOMPARE(readFile(exported("вес_за_отчётный_период_с_2026_03_07_(09_30_00)_по_текущий.csv")),
                 expect("\"Дата\";\"Время\";\"Вес, кг\";\r\n"
                        "\"2026.03.07\";\"09:40:00\";\"100,25\";\r\n"
                        "\"2026.03.07\";\"09:50:00\";\"7\";\r\n"));
        // The second event is simplified and its quotes are doubled; the empty event still gives
        // "".
        QCOMPARE(readFile(exported("события_с_2026_03_07_по_2026_03_07.csv")),
                 expect("\"Дата\";\"Время\";\"Событие\";\r\n"
                        "\"2026.03.07\";\"08:00:00\";\"Наладчик вошел в систему\";\r\n"
                        "\"2026.03.07\";\"08:00:01\";\"дозатор 1: масса 12.5 кг; "
                        "\"\"ёЁ\"\" №\";\r\n"
                        "\"2026.03.07\";\"08:00:02\";\"\";\r\n"));
        QCOMPARE(exportedFiles().size(), 3);
    }

    void unwritableFileIsReported()
    {
        log("2026.03.07", "08:00:00", "a");
        auto r = makeReports();
        // Reports is made first because its constructor creates the export folder. A folder with
        // the events file's name then blocks that file, and the message must start with failedText
        // and name the file.
        QVERIFY(QDir(m_home->filePath("export")).mkdir("события_с_2026_03_07_по_2026_03_07.csv"));
        r->show();
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.at(0).startsWith(Reports::failedText()));
        QVERIFY(m_messages.at(0).contains("события_с_2026_03_07_по_2026_03_07.csv"));
    }

    // A database that can no longer be read when the export starts is a
    // failure of that file, never "saved".
    void unreadableDatabaseIsReported()
    {
        log("2026.03.07", "08:00:00", "a");
        auto r = makeReports();
        r->show();
        QCOMPARE(r->logModel()->rowCount(), 1);
        // The open connections keep the old file; a new one finds nothing.
        QVERIFY(QFile::remove(m_home->filePath("data/log.sqlite")));
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.at(0).startsWith(Reports::failedText()), qPrintable(m_messages.at(0)));
        QVERIFY(m_messages.at(0).contains("события_с_2026_03_07_по_2026_03_07.csv"));
        QCOMPARE(exportedFiles(), QStringList());
    }

    // Without the event database there are no days; with only the event
    // database the events still show.
    void missingDatabase()
    {
        log("2026.03.07", "08:00:00", "a");
        batch("2026.03.07", "08:00:00");
        {
            // Without the history database the day list still comes from the events, and no
            // periods show.
            Reports r(nullptr, m_events.get());
            r.show();
            QCOMPARE(r.form()->fromComboBox->count(), 1);
            QCOMPARE(r.batchModel()->rowCount(), 0);
            QCOMPARE(r.logModel()->rowCount(), 1);
        }
        {
            // Without the events database there are no days, so nothing shows even though a period
            // is stored.
            Reports r(m_history.get(), nullptr);
            r.show();
            QCOMPARE(r.form()->fromComboBox->count(), 0);
            QCOMPARE(r.batchModel()->rowCount(), 0);
            QCOMPARE(r.logModel()->rowCount(), 0);
        }
    }

    // A failing statement leaves its table empty and the others working.
    void missingTable()
    {
        log("2026.03.07", "08:00:00", "a");
        // Dropping Batch makes the periods' statement fail.
        QCOMPARE(m_history->query("DROP TABLE Batch;"), 0);
        auto r = makeReports();
        // The window prints this debug text when the statement fails. ignoreMessage also fails the
        // test if the text never appears, so its wording is checked too.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("fillBatchlTable db error = no such table"));
        r->show();
        QCOMPARE(r->batchModel()->rowCount(), 0);
        QCOMPARE(r->logModel()->rowCount(), 1);
    }

    // Opening shows the events of the whole day list; choosing the same whole
    // range again gives the same rows in the same order (rows without a date
    // belong to no day and show in neither).
    void wholeRangeEventsMatchChosenRange()
    {
        // Logging order is kept, not date order: "b" of 2026.03.01 shows after "a". The empty day
        // is a listed day with its own event; the NULL date is not shown.
        log("2026.03.02", "08:00:00", "a");
        log("2026.03.01", "08:00:00", "b"); // clock set back
        log("2026.03.02", "09:00:00", "c");
        QCOMPARE(
            m_events->query(
                "INSERT INTO Log (date, time, log_str) VALUES (NULL, \"10:00:00\", \"no day\");"),
            0);
        log("", "11:00:00", "empty day");
        auto r = makeReports();
        r->show();
        const QStringList opened = column(r->logModel(), 2);
        QCOMPARE(opened, QStringList({"a ", "b ", "c ", "empty day "}));
        const int last = r->form()->fromComboBox->count() - 1;
        // Going from the last entry back to the first covers the whole list in reverse.
        choose(r.get(), last, 0);
        QCOMPARE(column(r->logModel(), 2), opened);
    }

    // Stored days reach the statements as values: a day that reads like a
    // column name or holds a quote selects only its own rows.
    void storedDaysAreValuesNotSql()
    {
        // If a day were pasted into the statement, "date" would read as the column and match every
        // row, and the quote would break the statement. As bound values, each day selects only its
        // own event.
        log("2026.03.07", "08:00:00", "a");
        log("date", "08:00:00", "b");
        log("2026\"x", "08:00:00", "c");
        auto r = makeReports();
        r->show();
        QCOMPARE(r->form()->fromComboBox->count(), 3);
        choose(r.get(), 1, 1);
        QCOMPARE(r->currentDays(), QStringList({"date"}));
        QCOMPARE(column(r->logModel(), 2), QStringList({"b "}));
        choose(r.get(), 2, 2);
        QCOMPARE(column(r->logModel(), 2), QStringList({"c "}));
        invoke(r.get(), "exportDataToCsv");
        // The quote in the stored day becomes "_" in the file name.
        QVERIFY(exportedFiles().contains("события_с_2026_x_по_2026_x.csv"));
    }

    // Every range of days, whichever way it is read (the days listed, or all
    // but the others), shows the events of those days in logging order.
    void everyRangeMatchesPlainQuery()
    {
        // Fifteen events over five days, a second use of 2026.03.02 after a later day, an empty
        // day and a NULL day.
        const QStringList days = {"2026.03.01", "2026.03.02", "2026.03.03", "2026.03.04",
                                  "2026.03.05"};
        int n = 0;
        for (const QString& d : days)
            for (int k = 0; k < 3; ++k)
                log(d, "08:00:00", QString("%1 %2").arg(d).arg(++n));
        log("2026.03.02", "09:00:00", "clock set back"); // a day used again
        log("", "09:00:00", "empty day");
        QCOMPARE(m_events->query("INSERT INTO Log (date, time, log_str) VALUES (NULL, "
                                 "\"10:00:00\", \"no day\");"),
                 0);
        auto r = makeReports();
        r->show();
        const int count = r->form()->fromComboBox->count();
        QCOMPARE(count, 7); // five days, the empty day and the NULL day
        // Every range from a to b with a ≤ b is compared, 28 in all for seven entries. Each is
        // checked against a plain IN query in id order over the days the window reports as chosen.
        for (int a = 0; a < count; ++a) {
            for (int b = a; b < count; ++b) {
                choose(r.get(), a, b);
                const QStringList chosen = r->currentDays();
                QStringList marks;
                for (int i = 0; i < chosen.size(); ++i)
                    marks << "?";
                QCOMPARE(m_events->query("SELECT log_str FROM Log WHERE date IN (" +
                                             marks.join(",") + ") ORDER BY id;",
                                         chosen),
                         0);
                QStringList expected;
                // The trailing space matches the displayed texts.
                for (int i = 0; i < m_events->rowCount(); ++i)
                    expected << m_events->value(i, 0) + " ";
                QVERIFY2(column(r->logModel(), 2) == expected,
                         qPrintable(QString("days %1..%2").arg(a).arg(b)));
            }
        }
    }

    // Ranges of many days (listed, all but the others, with quotes,
    // backslashes and control characters in the stored days) show the
    // periods and events of exactly those days.
    void manyDayRangesMatchPlainQuery_data()
    {
        // from and to are combo indexes into the 80 listed days. "all but 35 days" covers 0 to 44,
        // which is 45 days, and the reversed half covers 40 to 79.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("whole list") << 0 << 79;
        QTest::newRow("all but 35 days") << 0 << 44;
        QTest::newRow("half") << 0 << 39;
        QTest::newRow("half, reversed") << 79 << 40;
        QTest::newRow("all but 20 days") << 20 << 79;
        QTest::newRow("five days") << 10 << 14;
        QTest::newRow("last day") << 79 << 79;
    }
    void manyDayRangesMatchPlainQuery()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QStringList days;
        // Eighty consecutive days from 2026.01.01. Four of them are replaced below by texts
        // holding a quote, a backslash, a tab and a non-ASCII letter.
        for (int d = 0; d < 80; ++d)
            days << QDate(2026, 1, 1).addDays(d).toString("yyyy.MM.dd");
        days[3] = "2026\"01";
        days[4] = "2026\\01";
        days[5] = "2026\t01";
        days[6] = "день \u00e9";
        // Each file's inserts run in one transaction, so the hundreds of rows are committed at
        // once.
        QCOMPARE(m_history->query("BEGIN;"), 0);
        QCOMPARE(m_events->query("BEGIN;"), 0);
        for (int d = 0; d < days.size(); ++d) {
            log(days[d], "08:00:00", QString("a%1").arg(d));
            log(days[d], "09:00:00", QString("b%1").arg(d));
            QVERIFY(batch(days[d], "08:00:00", days[d], "09:00:00", "1") > 0);
            // Every tenth day also gets a period that begins on that day with "x" appended. That
            // day is not in the list, so no range may show the period.
            if (d % 10 == 0) // a period of a day without events
                QVERIFY(batch(days[d] + "x", "10:00:00", days[d], "11:00:00", "1") > 0);
        }
        QCOMPARE(m_history->query("COMMIT;"), 0);
        QCOMPARE(m_events->query("COMMIT;"), 0);
        auto r = makeReports();
        r->show();
        QCOMPARE(r->form()->fromComboBox->count(), days.size());
        choose(r.get(), from, to);
        const QStringList chosen = r->currentDays();
        // The chosen days are the slice between the two indexes, whichever comes first: from 79 to
        // 40 gives days.mid(40, 40).
        QCOMPARE(chosen, days.mid(std::min(from, to), std::abs(to - from) + 1));
        QStringList marks;
        for (int i = 0; i < chosen.size(); ++i)
            marks << "?";
        // A failed query returns a marker that cannot equal any shown column.
        auto plain = [&chosen, &marks](SqliteDatabase* db, const QString& sql) {
            QStringList out;
            if (db->query(sql.arg(marks.join(",")), chosen) != 0)
                return QStringList({"query failed"});
            for (int i = 0; i < db->rowCount(); ++i)
                out << db->value(i, 0) + " ";
            return out;
        };
        QCOMPARE(column(r->batchModel(), 0),
                 plain(m_history.get(),
                       "SELECT date_begin FROM Batch WHERE date_begin IN (%1) ORDER BY id;"));
        QCOMPARE(column(r->logModel(), 2),
                 plain(m_events.get(), "SELECT log_str FROM Log WHERE date IN (%1) ORDER BY id;"));
    }

    // A station that ran before the indexes existed gets them at its next
    // start; the window shows the same rows on the indexed files.
    void olderDatabaseGetsIndexes()
    {
        // Two logged days, a closed period with two doses and an open period, on files that have
        // no indexes yet.
        log("2026.03.05", "08:00:00", "a");
        log("2026.03.06", "08:00:00", "b");
        const qint64 b = batch("2026.03.05", "08:00:00", "2026.03.06", "07:00:00", "3.5");
        task(b, "2026.03.05", "09:00:00", "1.5");
        task(b, "2026.03.05", "10:00:00", "2");
        batch("2026.03.06", "08:00:00");
        auto indexes = [](SqliteDatabase* db) {
            db->query("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;");
            QStringList names;
            for (int i = 0; i < db->rowCount(); ++i)
                names << db->value(i, 0);
            return names;
        };
        QCOMPARE(indexes(m_history.get()), QStringList());
        // shown collects the periods' begin days and the events. Then it makes the first period
        // current, calls newBatchSelected and adds that period's doses.
        auto shown = [this] {
            auto r = makeReports();
            r->show();
            QStringList rows = column(r->batchModel(), 0) + column(r->logModel(), 2);
            r->form()->batchTable->setCurrentIndex(r->batchModel()->index(0, 0));
            invoke(r.get(), "newBatchSelected", 0);
            return rows + column(r->taskModel(), 2);
        };
        const QStringList before = shown();

        const QString dataDir = m_home->filePath("data") + "/";
        bool ok = false;
        // Opening through WeightHistory and EventLog adds the indexes to the same files. The
        // window is then shown again over its own connections.
        std::unique_ptr<SqliteDatabase> history(WeightHistory::openDatabase(dataDir, &ok));
        QVERIFY(ok);
        std::unique_ptr<SqliteDatabase> events(EventLog::openDatabase(dataDir, &ok));
        QVERIFY(ok);
        QCOMPARE(indexes(history.get()), QStringList({"Batch_date_begin", "Task_batch_id"}));
        QCOMPARE(indexes(events.get()), QStringList({"Log_date"}));
        QCOMPARE(shown(), before);
        // Two begin days, two events, then the first period's doses "1.5 " and "2 ".
        QCOMPARE(before, QStringList({"2026.03.05 ", "2026.03.06 ", "a ", "b ", "1.5 ", "2 "}));
    }

    // A range of more events than the view holds shows its last rows, read
    // a screen at a time; the window moves back and forth by half; the
    // export still writes every event of the range.
    // The CSV headers are in the language of the moment of the export; the
    // file names stay the same.
    void exportHeadersFollowLanguage_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("batchHeader");
        QTest::addColumn<QString>("logHeader");
        // Each row gives the language and the exact first lines the two files must start with,
        // quotes and ";" included.
        QTest::newRow("ru") << false
                            << "\"Дата начала\";\"Время начала\";\"Дата завершения\";\"Время "
                               "завершения\";\"Итого, кг\";"
                            << "\"Дата\";\"Время\";\"Событие\";";
        QTest::newRow("en") << true
                            << "\"Start date\";\"Start time\";\"End date\";\"End time\";"
                               "\"Total, kg\";"
                            << "\"Date\";\"Time\";\"Event\";";
    }
    void exportHeadersFollowLanguage()
    {
        QFETCH(bool, english);
        QFETCH(QString, batchHeader);
        QFETCH(QString, logHeader);
        log("2026.03.07", "08:00:00", "first");
        batch("2026.03.07", "08:00:00", "2026.03.07", "09:30:00", "10.5");
        auto r = makeReports();
        r->show();
        // The language changes after show, so the headers must be taken at export time, not when
        // the tables were filled.
        QVERIFY(UiLanguage::apply(english ? UiLanguage::Language::English
                                          : UiLanguage::Language::Russian));
        QCoreApplication::processEvents();
        invoke(r.get(), "exportDataToCsv");
        // Russian is restored before the checks, so a failure cannot leave English behind.
        UiLanguage::apply(UiLanguage::Language::Russian);
        QTextCodec* cp1251 = QTextCodec::codecForName("cp1251");
        QVERIFY(cp1251);
        auto firstLine = [cp1251](const QByteArray& bytes) {
            return cp1251->toUnicode(bytes.left(bytes.indexOf("\r\n")));
        };
        QCOMPARE(firstLine(readFile(exported("отчётные_периоды_с_2026_03_07_по_2026_03_07.csv"))),
                 batchHeader);
        QCOMPARE(firstLine(readFile(exported("события_с_2026_03_07_по_2026_03_07.csv"))),
                 logHeader);
        // The period has no doses, so no dose file is written; the file names stay the same in
        // both languages.
        QCOMPARE(exportedFiles().size(), 2);
    }

    void largeRangeShowsWindowAndExportsAll()
    {
        // A recursive query inserts 30000 events: e1 to e15000 on the first day and e15001 to
        // e30000 on the second.
        QCOMPARE(m_events->query(
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                     "30000) INSERT INTO Log (date, time, log_str) SELECT CASE WHEN x <= 15000 "
                     "THEN '2026.03.01' ELSE '2026.03.02' END, '08:00:00', 'e' || x FROM c;"),
                 0);
        auto r = makeReports();
        r->show();
        ReportTableModel* m = r->logModel();
        // The model holds a window of 20000 of the 30000 rows, the last ones: row 0 is e10001 and
        // row 19999 is e30000. At most 8 blocks were read to fill it.
        QCOMPARE(m->rowCount(), 20000);
        QVERIFY(!m->isWhole());
        QCOMPARE(m->storedText(19999, 2), QStringLiteral("e30000"));
        QCOMPARE(m->storedText(0, 2), QStringLiteral("e10001"));
        QVERIFY2(m->blocksRead() <= 8, qPrintable(QString::number(m->blocksRead())));

        // slide(true) moves back by half the window, 10000 rows, here to the start, giving e1 to
        // e20000. At the start it moves 0, and slide(false) goes forward 10000 again.
        QCOMPARE(m->slide(true), 10000);
        QCOMPARE(m->storedText(0, 2), QStringLiteral("e1"));
        QCOMPARE(m->storedText(10000, 2), QStringLiteral("e10001"));
        QCOMPARE(m->storedText(19999, 2), QStringLiteral("e20000"));
        QCOMPARE(m->slide(true), 0); // at the start
        QCOMPARE(m->slide(false), 10000);
        QCOMPARE(m->storedText(19999, 2), QStringLiteral("e30000"));

        // Scrolling the view to its top moves the window too.
        r->form()->logTable->scrollToTop();
        QCOMPARE(m->storedText(0, 2), QStringLiteral("e1"));

        // The export reads every event of the range, not just the window: 30000 records plus the
        // header.
        invoke(r.get(), "exportDataToCsv");
        const auto records = parseCsv(readFile(exported("события_с_2026_03_01_по_2026_03_02.csv")));
        QCOMPARE(records.size(), 30001);
        QCOMPARE(records.at(1).value(2), QStringLiteral("e1"));
        QCOMPARE(records.at(30000).value(2), QStringLiteral("e30000"));

        // One day's 15000 rows fit within 20000, so the model holds them all, starting at e15001.
        choose(r.get(), 1, 1); // one day: 15000 rows, all shown
        QVERIFY(m->isWhole());
        QCOMPARE(m->rowCount(), 15000);
        QCOMPARE(m->storedText(0, 2), QStringLiteral("e15001"));
    }

    // With a removable volume mounted, the operator chooses where the files
    // go; on the volume they land in the station's folder.
    void exportToRemovableVolume_data()
    {
        // choice is the index the destination hook returns: 0 the station folder, 1 the volume, -1
        // cancel.
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("onStick");
        QTest::newRow("stick") << 1 << true;
        QTest::newRow("station folder") << 0 << false;
        QTest::newRow("cancel") << -1 << false;
    }
    void exportToRemovableVolume()
    {
        QFETCH(int, choice);
        QFETCH(bool, onStick);
        log("2026.03.07", "08:00:00", "a");
        QTemporaryDir stick;
        auto r = makeReports();
        // One writable volume labelled STICK; the third field is its read-only flag.
        r->setVolumeProvider([&stick] {
            return QList<ExportVolume>{{stick.path(), "STICK", false}};
        });
        QStringList offered;
        // The hook gets the offered names and returns the chosen index; it also records the names.
        r->setDestinationHook([&](const QStringList& choices) {
            offered = choices;
            return choice;
        });
        r->show();
        invoke(r.get(), "exportDataToCsv");
        // The station folder is offered first, then each volume by its label.
        QCOMPARE(offered, QStringList({"папка станции", "USB: STICK"}));
        const QString stickFolder = stick.path() + "/" + ExportVolumes::stationFolderName() + "/";
        const QStringList onStickFiles = QDir(stickFolder).entryList(QDir::Files);
        // Cancelling writes nothing anywhere and gives no message.
        if (choice < 0) {
            QCOMPARE(m_messages, QStringList());
            QCOMPARE(exportedFiles(), QStringList());
            QVERIFY(onStickFiles.isEmpty());
        } else if (onStick) {
            QCOMPARE(onStickFiles, QStringList({"события_с_2026_03_07_по_2026_03_07.csv"}));
            QCOMPARE(exportedFiles(), QStringList());
            // The message names the folder on the volume, not the station's export folder.
            QCOMPARE(m_messages, QStringList({savedIn(stickFolder)}));
        } else {
            QVERIFY(onStickFiles.isEmpty());
            QCOMPARE(exportedFiles(), QStringList({"события_с_2026_03_07_по_2026_03_07.csv"}));
            QCOMPARE(m_messages, QStringList({savedIn(m_home->filePath("export") + "/")}));
        }
    }

    // After the last file on a stick the volume is synced (with the files in
    // place), then "извлечь" is offered; only an unmount that worked says
    // the stick may be pulled. The station's own folder is neither synced
    // nor offered for ejecting.
    void stickIsSyncedThenOfferedForEject_data()
    {
        // syncs, questions and ejects are how often each action must be called. message is the
        // start of the one expected message: "saved" means the full success text and "" means
        // none.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("syncError");  // empty: the sync works
        QTest::addColumn<bool>("answer");        // "извлечь" tapped
        QTest::addColumn<QString>("ejectError"); // empty: the unmount works
        QTest::addColumn<int>("syncs");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("ejects");
        QTest::addColumn<QString>("message"); // the one message after it ("" none)
        QTest::newRow("eject") << 1 << "" << true << "" << 1 << 1 << 1 << Reports::ejectedText();
        QTest::newRow("kept in") << 1 << "" << false << "" << 1 << 1 << 0 << "";
        QTest::newRow("eject refused") << 1 << "" << true << "error: target is busy" << 1 << 1 << 1
                                       << Reports::ejectFailedText() + "error: target is busy";
        // A failed sync asks nothing and ejects nothing, and the message starts with failedText.
        QTest::newRow("sync fails") << 1 << "syncfs: Input/output error" << true << "" << 1 << 0
                                    << 0 << Reports::failedText();
        // The station folder is neither synced nor offered for ejecting.
        QTest::newRow("station folder") << 0 << "" << true << "" << 0 << 0 << 0 << "saved";
    }
    void stickIsSyncedThenOfferedForEject()
    {
        QFETCH(int, choice);
        QFETCH(QString, syncError);
        QFETCH(bool, answer);
        QFETCH(QString, ejectError);
        QFETCH(int, syncs);
        QFETCH(int, questions);
        QFETCH(int, ejects);
        QFETCH(QString, message);
        log("2026.03.07", "08:00:00", "a");
        QTemporaryDir stick;
        const QString stickFolder = stick.path() + "/" + ExportVolumes::stationFolderName() + "/";
        auto r = makeReports();
        r->setVolumeProvider([&stick] {
            return QList<ExportVolume>{{stick.path(), "STICK", false}};
        });
        r->setDestinationHook([choice](const QStringList&) { return choice; });
        QStringList syncedPaths, filesAtSync, asked, ejected;
        Reports::VolumeActions actions;
        // Each action records its call. The lambdas capture locals by reference, which live until
        // the test ends.
        actions.sync = [&](const QString& path, QString* error) {
            syncedPaths << path;
            // The files are listed at the moment of the sync, so it must come after the file is
            // written.
            filesAtSync = QDir(path).entryList(QDir::Files);
            *error = syncError;
            return syncError.isEmpty();
        };
        actions.askEject = [&](const QString& text) {
            asked << text;
            return answer;
        };
        actions.eject = [&](const QString& mountPoint, QString* error) {
            ejected << mountPoint;
            *error = ejectError;
            return ejectError.isEmpty();
        };
        r->setVolumeActions(actions);
        r->show();
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(syncedPaths.size(), syncs);
        if (syncs) {
            // The sync gets the station's folder on the volume, with its trailing "/".
            QCOMPARE(syncedPaths.at(0), stickFolder);
            QCOMPARE(filesAtSync, QStringList({"события_с_2026_03_07_по_2026_03_07.csv"}));
        }
        QCOMPARE(asked.size(), questions);
        if (questions)
            QCOMPARE(asked.at(0), savedIn(stickFolder));
        // QStringList(n, text) holds n copies, so ejects 0 expects no eject and 1 expects one
        // eject of the mount point.
        QCOMPARE(ejected, QStringList(ejects, stick.path()));
        if (message.isEmpty()) {
            QCOMPARE(m_messages, QStringList());
        } else if (message == "saved") {
            QCOMPARE(m_messages, QStringList({savedIn(m_home->filePath("export") + "/")}));
        } else {
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages.at(0).startsWith(message), qPrintable(m_messages.at(0)));
            // A sync error shows in the message right after syncFailedText.
            if (!syncError.isEmpty())
                QVERIFY2(m_messages.at(0).contains(Reports::syncFailedText() + syncError),
                         qPrintable(m_messages.at(0)));
        }
    }

    // A stick that is read-only, or where the station's folder cannot be
    // made: a clear message and nothing written anywhere.
    void unwritableVolume_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only") << true;
        QTest::newRow("folder blocked") << false;
    }
    void unwritableVolume()
    {
        QFETCH(bool, readOnly);
        log("2026.03.07", "08:00:00", "a");
        QTemporaryDir stick;
        const QString stickFolder = stick.path() + "/" + ExportVolumes::stationFolderName();
        // The blocker file is created empty and closed at the end of this block.
        if (!readOnly) { // a file where the folder should go
            QFile blocker(stickFolder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        auto r = makeReports();
        // The volume has no label, and readOnly sets its flag.
        r->setVolumeProvider([&] { return QList<ExportVolume>{{stick.path(), "", readOnly}}; });
        // Always chooses the volume.
        r->setDestinationHook([](const QStringList&) { return 1; });
        r->show();
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.at(0).startsWith(readOnly ? Reports::readOnlyText()
                                                      : Reports::noFolderText()),
                 qPrintable(m_messages.at(0)));
        QVERIFY(m_messages.at(0).contains(stick.path()));
        // A read-only volume is left untouched; a blocked one still holds only the blocker file.
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 readOnly ? QStringList() : QStringList({ExportVolumes::stationFolderName()}));
        QCOMPARE(exportedFiles(), QStringList());
    }

    // A kiosk has no title bar: the window's own button closes it.
    // With the station's 14-point font: finger-sized scroll bars on every
    // table, and every header line fits its column (the headers are drawn
    // bold).
    void tablesForFingers()
    {
        // The 14-point font is set for the whole application before the window is built. The scope
        // guard puts the old font back even when a check leaves the test early.
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSize(14);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([before] { QApplication::setFont(before); });
        log("2026.03.07", "08:00:00", "a");
        // Weights with five integer digits make the widest cells, in both the closed and the open
        // period.
        const qint64 b = batch("2026.03.07", "08:00:00", "2026.03.07", "20:00:00", "12345.67");
        task(b, "2026.03.07", "09:00:00", "12.5");
        const qint64 open = batch("2026.03.07", "20:00:00");
        task(open, "2026.03.07", "21:00:00", "12345.5");
        auto r = makeReports();
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.get()));
        for (QTableView* view : {r->form()->batchTable, r->form()->taskTable, r->form()->logTable}) {
            // Scroll bars at least 40 pixels across, so a finger can use them.
            QVERIFY2(view->verticalScrollBar()->sizeHint().width() >= 40,
                     qPrintable(view->objectName()));
            QVERIFY2(view->horizontalScrollBar()->sizeHint().height() >= 40,
                     qPrintable(view->objectName()));
            QHeaderView* header = view->horizontalHeader();
            QFont bold = header->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            // Hidden columns take no room. Each header line, split at its line breaks, must fit
            // its section with 8 pixels to spare, measured in bold.
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QString text = view->model()->headerData(c, Qt::Horizontal).toString();
                for (const QString& line : text.split('\n'))
                    QVERIFY2(metrics.horizontalAdvance(line) + 8 <= header->sectionSize(c),
                             qPrintable(view->objectName() + ": " + line));
            }
        }
        // The periods' table shows all its columns without scrolling sideways.
        QVERIFY(!r->form()->batchTable->horizontalScrollBar()->isVisible());
    }

    // After an export every table keeps its column widths and shows its
    // rows: no column narrowed, no row on screen left blank.
    void tablesStayAfterExport()
    {
        // Three days, each with 40 events and a closed period of 30 doses, then an open period of
        // 30 doses: enough rows to fill every table.
        for (int d = 1; d <= 3; ++d) {
            const QString day = QString("2026.03.0%1").arg(d);
            for (int i = 0; i < 40; ++i)
                log(day, QString("08:%1:00").arg(i, 2, 10, QChar('0')),
                    QString("дозатор 1: событие %1").arg(i));
            const qint64 b = batch(day, "08:15:30", day, "18:00:00", "123.45");
            for (int i = 0; i < 30; ++i)
                task(b, day, QString("09:%1:00").arg(i, 2, 10, QChar('0')), "3.5");
        }
        const qint64 open = batch("2026.03.03", "19:00:00");
        for (int i = 0; i < 30; ++i)
            task(open, "2026.03.03", QString("19:%1:00").arg(i, 2, 10, QChar('0')), "3");
        auto r = makeReports();
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.get()));
        const QList<QTableView*> views{r->form()->batchTable, r->form()->taskTable,
                                       r->form()->logTable};
        const auto widths = [&views] {
            QList<int> w;
            for (QTableView* v : views)
                for (int c = 0; c < v->model()->columnCount(); ++c)
                    w << v->columnWidth(c);
            return w;
        };
        const QList<int> before = widths();
        invoke(r.get(), "exportDataToCsv");
        QCOMPARE(m_messages.size(), 1);
        // processEvents lets any deferred layout run before the widths are compared.
        QCoreApplication::processEvents();
        QCOMPARE(widths(), before);
        for (QTableView* v : views) {
            const int first = v->rowAt(0);
            int last = v->rowAt(v->viewport()->height() - 1);
            // rowAt gives -1 below the last row, so a view whose rows end above its bottom is
            // checked up to its last row.
            if (last < 0)
                last = v->model()->rowCount() - 1;
            QVERIFY(first >= 0);
            for (int row = first; row <= last; ++row)
                QVERIFY2(!v->model()->data(v->model()->index(row, 0)).toString().trimmed().isEmpty(),
                         qPrintable(v->objectName() + QString(" row %1").arg(row)));
        }
    }

    // Columns measured while rows could not be read (only the headers'
    // width) widen to their texts once the model reads the rows again, and
    // never narrow: a late read does not leave a table collapsed.
    void columnsWidenWhenRowsAreReadLate()
    {
        for (int i = 0; i < 30; ++i)
            log("2026.03.01", QString("08:%1:00").arg(i, 2, 10, QChar('0')),
                QString("дозатор 1: длинное сообщение о событии номер %1").arg(i));
        const qint64 b = batch("2026.03.01", "08:15:30", "2026.03.01", "18:00:00", "123.45");
        for (int i = 0; i < 30; ++i)
            task(b, "2026.03.01", QString("09:%1:00").arg(i, 2, 10, QChar('0')), "3.5");
        auto r = makeReports();
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.get()));
        // For each table, every measured column is shrunk to 1 pixel. Then rowsRead is emitted
        // over all rows, as the model does after a late read, and each column must be back to at
        // least its former width.
        for (auto [view, model] : {std::pair{r->form()->batchTable, r->batchModel()},
                                   std::pair{r->form()->taskTable, r->taskModel()},
                                   std::pair{r->form()->logTable, r->logModel()}}) {
            QHeaderView* header = view->horizontalHeader();
            int last = header->count() - 1; // takes what is left: not measured
            while (header->isSectionHidden(last))
                --last;
            // filled is indexed by column, hidden ones included, so filled.at(c) matches c below.
            QList<int> filled;
            for (int c = 0; c < last; ++c) {
                filled << header->sectionSize(c);
                if (!header->isSectionHidden(c))
                    header->resizeSection(c, 1); // as measured over unreadable rows
            }
            QVERIFY(model->rowCount() > 0);
            emit model->rowsRead(0, model->rowCount() - 1);
            for (int c = 0; c < last; ++c) {
                if (header->isSectionHidden(c))
                    continue;
                QVERIFY2(header->sectionSize(c) >= filled.at(c),
                         qPrintable(view->objectName() + QString(" column %1: %2 < %3")
                                                             .arg(c)
                                                             .arg(header->sectionSize(c))
                                                             .arg(filled.at(c))));
            }
            // A second late read of the same rows changes nothing (grows only).
            const int before = header->sectionSize(0);
            // A column wider than its texts must keep its width after another read.
            header->resizeSection(0, before + 50);
            emit model->rowsRead(0, model->rowCount() - 1);
            QCOMPARE(header->sectionSize(0), before + 50);
        }
    }

    // A successful export is told with the information icon, not a warning.
    void successIsNoWarning()
    {
        log("2026.03.07", "08:00:00", "a");
        // Without the message hook the window shows a real QMessageBox, whose exec blocks
        // invokeMethod.
        Reports r(m_history.get(), m_events.get());
        r.show();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        // A timer checks every 10 ms for the active modal box, records its icon and text, and
        // clicks its first button, which lets exec and the export slot return.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &r, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            icon = box->icon();
            text = box->text();
            box->buttons().first()->click();
        });
        poll.start(10);
        invoke(&r, "exportDataToCsv");
        QCOMPARE(icon, QMessageBox::Information);
        // The text ends with the one file written.
        QVERIFY(text.endsWith("<br>события_с_2026_03_07_по_2026_03_07.csv"));
    }

    void closeButtonCloses()
    {
        auto r = makeReports();
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.get()));
        auto* button = r->findChild<QPushButton*>("closeButton");
        QVERIFY(button);
        // At least 44 pixels high, for a finger.
        QVERIFY(button->height() >= 44);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!r->isVisible());
        // Closing with this button rejects the dialog.
        QCOMPARE(r->result(), int(QDialog::Rejected));
    }

    // The dialog never writes: its connections are read-only.
    void readsOnly()
    {
        log("2026.03.07", "08:00:00", "a");
        // The events file's bytes before the window opens must equal those after the window and
        // its export are gone; the block destroys the window first.
        const QByteArray before = readFile(m_home->filePath("data/log.sqlite"));
        {
            auto r = makeReports();
            r->show();
            invoke(r.get(), "exportDataToCsv");
        }
        QCOMPARE(readFile(m_home->filePath("data/log.sqlite")), before);
    }
};

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(TstReports)
#include "tst_reports.moc"
