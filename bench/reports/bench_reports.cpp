// Builds a year of history (about 1,000,000 events over 365 days, 100,000
// doses in 1,000 reporting periods) and times the reports window on it:
// opening (day list and the whole history), one day, one period, and the
// export of a month. Each step is printed beside the sqlite3 command-line
// tool running the same statements on the same files (output to /dev/null).
//
// Usage: bench_reports [work folder]   (default: a temporary folder)
// Needs a Qt platform; run with QT_QPA_PLATFORM=offscreen when headless.
#include "storage/reportquery.h"
#include "storage/sqlitedatabase.h"
#include "ui/reports.h"
#include "ui/reporttablemodel.h"
#include "ui_reports.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace
{

constexpr int days = 365;
constexpr int events = 1000000;
constexpr int periods = 1000;
constexpr int doses = 100000;

long rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * sysconf(_SC_PAGESIZE) / (1024 * 1024) : -1;
}

// CPU time (user + system) of this process or of its finished children, ms:
// steadier than wall time on a busy machine.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
double g_selfCpu = 0;  // CPU of the last timed step
double g_childCpu = 0; // CPU of the last sqlite3 runs

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

bool exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

QString dayText(int d)
{
    return QDate(2025, 1, 1).addDays(d).toString(QStringLiteral("yyyy.MM.dd"));
}
QString timeText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool buildHistory(const QString& dataDir)
{
    sqlite3* log = nullptr;
    sqlite3* data = nullptr;
    if (sqlite3_open((dataDir + "log.sqlite").toUtf8().constData(), &log) != SQLITE_OK ||
        sqlite3_open((dataDir + "data.sqlite").toUtf8().constData(), &data) != SQLITE_OK)
        return false;
    bool ok =
        exec(log, "CREATE TABLE IF NOT EXISTS Log (id INTEGER PRIMARY KEY, date TEXT, time "
                  "TEXT, log_str TEXT);") &&
        exec(data, "CREATE TABLE IF NOT EXISTS Batch (id INTEGER PRIMARY KEY, doser_id TEXT NOT "
                   "NULL, doser_name TEXT NOT NULL, date_begin TEXT NOT NULL, time_begin TEXT "
                   "NOT NULL, weight_scale_begin INTEGER NOT NULL, decimal_digits_begin INTEGER "
                   "NOT NULL, uploaded_weight_total_begin TEXT NOT NULL, date_end TEXT, "
                   "time_end TEXT, weight_scale_end INTEGER, decimal_digits_end INTEGER, "
                   "uploaded_weight_total_end TEXT, batch_weight TEXT);") &&
        exec(data, "CREATE TABLE IF NOT EXISTS Task (id INTEGER PRIMARY KEY, batch_id TEXT, "
                   "doser_id TEXT, doser_name TEXT, date TEXT, time TEXT, uploaded_weight "
                   "TEXT);");
    const QStringList texts = {QStringLiteral("дозатор 1: работа"),
                               QStringLiteral("дозатор 1: останов"),
                               QStringLiteral("дозатор 1: установлена масса дозы 12.5 кг"),
                               QStringLiteral("дозатор 1: Перегруз весового датчика (код = 0x1f)"),
                               QStringLiteral("дозатор 1: сброс кода ошибки (код = 0x1f)"),
                               QStringLiteral("Наладчик вошел в систему")};

    sqlite3_stmt* st = nullptr;
    ok = ok && exec(log, "BEGIN;") &&
         sqlite3_prepare_v2(log, "INSERT INTO Log VALUES (NULL,?,?,?);", -1, &st, nullptr) ==
             SQLITE_OK;
    for (int i = 0; ok && i < events; ++i) {
        const int d = int(qint64(i) * days / events);
        const int second = int((qint64(i) * days * 86400 / events) % 86400);
        const QByteArray a = dayText(d).toUtf8(), b = timeText(second).toUtf8(),
                         c = texts.at(i % texts.size()).toUtf8();
        sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && exec(log, "COMMIT;");

    ok = ok && exec(data, "BEGIN;");
    sqlite3_stmt* bs = nullptr;
    sqlite3_stmt* ts = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(
             data, "INSERT INTO Batch VALUES (NULL,'1000','дозатор 1',?,?,1,2,?,?,?,1,2,?,?);", -1,
             &bs, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(data, "INSERT INTO Task VALUES (NULL,?,'1000','дозатор 1',?,?,?);", -1,
                            &ts, nullptr) == SQLITE_OK;
    const int dosesPerPeriod = doses / periods;
    for (int p = 0; ok && p < periods; ++p) {
        const qint64 beginSec = qint64(p) * days * 86400 / periods;
        const qint64 endSec = qint64(p + 1) * days * 86400 / periods;
        const QByteArray db = dayText(int(beginSec / 86400)).toUtf8(),
                         tb = timeText(int(beginSec % 86400)).toUtf8();
        const QByteArray de = dayText(int(endSec / 86400)).toUtf8(),
                         te = timeText(int(endSec % 86400)).toUtf8();
        const QByteArray counterBegin = QByteArray::number(p * 1000000),
                         counterEnd = QByteArray::number((p + 1) * 1000000);
        const bool open = p == periods - 1;
        sqlite3_bind_text(bs, 1, db.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(bs, 2, tb.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(bs, 3, counterBegin.constData(), -1, SQLITE_TRANSIENT);
        for (int k = 4; k <= 7; ++k)
            sqlite3_bind_null(bs, k);
        if (!open) {
            sqlite3_bind_text(bs, 4, de.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(bs, 5, te.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(bs, 6, counterEnd.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(bs, 7, "10000", -1, SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(bs) == SQLITE_DONE;
        sqlite3_reset(bs);
        const QByteArray batchId = QByteArray::number(p + 1);
        for (int k = 0; ok && k < dosesPerPeriod; ++k) {
            const qint64 s = beginSec + (endSec - beginSec) * k / dosesPerPeriod;
            const QByteArray dd = dayText(int(s / 86400)).toUtf8(),
                             tt = timeText(int(s % 86400)).toUtf8();
            sqlite3_bind_text(ts, 1, batchId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ts, 2, dd.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ts, 3, tt.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ts, 4, k % 2 ? "100.5" : "99.5", -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(ts) == SQLITE_DONE;
            sqlite3_reset(ts);
        }
    }
    sqlite3_finalize(bs);
    sqlite3_finalize(ts);
    ok = ok && exec(data, "COMMIT;");
    sqlite3_close(log);
    sqlite3_close(data);
    return ok;
}

// The window's statements with their values written in as literals.
QString inList(const QStringList& values)
{
    QStringList quoted;
    for (const QString& v : values)
        quoted << QLatin1Char('\'') + v + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}
QString dayListSql()
{
    return QStringLiteral("SELECT date FROM Log GROUP BY date ORDER BY id;");
}
QString batchSql(const QStringList& d)
{
    return QStringLiteral(
               "SELECT date_begin, time_begin, date_end, time_end, batch_weight, id FROM "
               "Batch WHERE date_begin IN (%1) ORDER BY id;")
        .arg(inList(d));
}
QString taskSql(const QString& id)
{
    return QStringLiteral("SELECT date, time, uploaded_weight FROM Task WHERE batch_id = '%1';")
        .arg(id);
}
QString logSql(const QStringList& d)
{
    return QStringLiteral("SELECT date, time, log_str FROM Log WHERE date IN (%1);").arg(inList(d));
}

// Runs statements through the sqlite3 tool, output to /dev/null; ms.
double cli(const QList<QPair<QString, QString>>& work)
{
    const double childBefore = cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    for (const auto& [file, sql] : work) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
    }
    g_childCpu = cpuMs(RUSAGE_CHILDREN) - childBefore;
    return double(t.nsecsElapsed()) / 1e6;
}

void row(const char* step, double ms, double cliMs, double targetMs)
{
    std::printf("%-30s wall %7.1f ms (cpu %7.1f)  sqlite3 wall %7.1f ms (cpu %7.1f)  ratio %4.2f "
                "(cpu %4.2f)  target %4.0f ms  rss %3ld MB  peak %3ld MB\n",
                step, ms, g_selfCpu, cliMs, g_childCpu, cliMs > 0 ? ms / cliMs : 0.0,
                g_childCpu > 0 ? g_selfCpu / g_childCpu : 0.0, targetMs, rssMb(), peakRssMb());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString home = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    qputenv("LINE_STATION_HOME", home.toLocal8Bit());
    const QString dataDir = home + QStringLiteral("/data/");
    QDir().mkpath(dataDir);
    const QString logFile = dataDir + "log.sqlite", dataFile = dataDir + "data.sqlite";
    if (!QFile::exists(logFile)) {
        QElapsedTimer t;
        t.start();
        if (!buildHistory(dataDir)) {
            std::fprintf(stderr, "could not build the history\n");
            return 1;
        }
        std::printf("history built in %.1f s: %d events over %d days, %d doses in %d periods\n",
                    t.elapsed() / 1000.0, events, days, doses, periods);
    }
    std::printf("files: log.sqlite %lld MB, data.sqlite %lld MB; rss before the window %ld MB\n",
                QFileInfo(logFile).size() / (1024 * 1024),
                QFileInfo(dataFile).size() / (1024 * 1024), rssMb());

    {
        // The statements alone, straight into row stores (no window).
        sqlite3* db = nullptr;
        sqlite3_open_v2(logFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        QElapsedTimer s;
        s.start();
        ReportRowStore dayRows(1);
        ReportQuery::run(db, QString::fromLatin1(ReportQuery::dayListSql), {}, dayRows);
        const double dayListMs = double(s.nsecsElapsed()) / 1e6;
        QStringList all;
        for (qsizetype r = 0; r < dayRows.rowCount(); ++r)
            all << dayRows.cell(r, 0);
        s.restart();
        ReportRowStore logRows(3);
        ReportQuery::run(db,
                         QString::fromLatin1(ReportQuery::logSql)
                             .arg(ReportQuery::inPlaceholders(int(all.size()))),
                         all, logRows);
        const double logMs = double(s.nsecsElapsed()) / 1e6;
        std::printf("statements alone: day list %.1f ms, events of the whole history %.1f ms "
                    "(%lld rows, store %zu MB)\n",
                    dayListMs, logMs, (long long)logRows.rowCount(), logRows.memoryBytes() >> 20);
        sqlite3_close(db);
    }

    SqliteDatabase history(dataFile);
    SqliteDatabase eventsDb(logFile);
    int messages = 0;

    // 1. Opening: construction and the first show (day list, the whole range,
    //    the latest period's doses, every event).
    QElapsedTimer t;
    double cpu0 = cpuMs(RUSAGE_SELF);
    t.start();
    Reports reports(&history, &eventsDb);
    reports.setMessageHook([&messages](const QString&) { ++messages; });
    reports.show();
    app.processEvents();
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    Ui::ReportsUI* ui = reports.form();
    const QStringList allDays = reports.currentDays();
    const QString lastId =
        reports.batchModel()->storedText(reports.batchModel()->rowCount() - 1, 5);
    const double openCli = cli({{logFile, dayListSql()},
                                {dataFile, batchSql(allDays)},
                                {dataFile, taskSql(lastId)},
                                {logFile, QString::fromLatin1(ReportQuery::logAllDaysSql)}});
    row("open (day list, whole history)", openMs, openCli, 1000);
    std::printf("   %d days, %d periods, %d doses, %d events shown\n", ui->fromComboBox->count(),
                reports.batchModel()->rowCount(), reports.taskModel()->rowCount(),
                reports.logModel()->rowCount());

    // 2. One day in the middle of the year.
    const int day = ui->fromComboBox->count() / 2;
    t.restart();
    cpu0 = cpuMs(RUSAGE_SELF);
    ui->fromComboBox->setCurrentIndex(day);
    ui->toComboBox->setCurrentIndex(day);
    QMetaObject::invokeMethod(&reports, "selectedNewDateRange");
    app.processEvents();
    const double dayMs = double(t.nsecsElapsed()) / 1e6;
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    const QStringList oneDay = reports.currentDays();
    const QString dayLastId =
        reports.batchModel()->storedText(reports.batchModel()->rowCount() - 1, 5);
    const double dayCli = cli(
        {{dataFile, batchSql(oneDay)}, {dataFile, taskSql(dayLastId)}, {logFile, logSql(oneDay)}});
    row("range -> one day", dayMs, dayCli, 300);

    // 3. Selecting the first period of that day.
    const QString firstId = reports.batchModel()->storedText(0, 5);
    t.restart();
    cpu0 = cpuMs(RUSAGE_SELF);
    QMetaObject::invokeMethod(&reports, "newBatchSelected", Q_ARG(int, 0), Q_ARG(int, 0));
    app.processEvents();
    const double selMs = double(t.nsecsElapsed()) / 1e6;
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    const double selCli = cli({{dataFile, taskSql(firstId)}, {logFile, logSql(oneDay)}});
    row("select a period", selMs, selCli, 300);

    // 4. A month: the range change, then the export.
    t.restart();
    cpu0 = cpuMs(RUSAGE_SELF);
    ui->fromComboBox->setCurrentIndex(day);
    ui->toComboBox->setCurrentIndex(day + 29);
    QMetaObject::invokeMethod(&reports, "selectedNewDateRange");
    app.processEvents();
    const double monthMs = double(t.nsecsElapsed()) / 1e6;
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    const QStringList month = reports.currentDays();
    const QString monthLastId =
        reports.batchModel()->storedText(reports.batchModel()->rowCount() - 1, 5);
    const double monthCli = cli(
        {{dataFile, batchSql(month)}, {dataFile, taskSql(monthLastId)}, {logFile, logSql(month)}});
    row("range -> one month", monthMs, monthCli, 300);

    t.restart();
    cpu0 = cpuMs(RUSAGE_SELF);
    QMetaObject::invokeMethod(&reports, "exportDataToCsv");
    const double exportMs = double(t.nsecsElapsed()) / 1e6;
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    // The tool's part of an export: the same three tables written as CSV.
    const QString csvDir = home + "/cli-export/";
    QDir().mkpath(csvDir);
    const double exportCli = cli(
        {{dataFile, ".mode csv\n.separator ;\n.once " + csvDir + "b.csv\n" + batchSql(month)},
         {dataFile, ".mode csv\n.separator ;\n.once " + csvDir + "t.csv\n" + taskSql(monthLastId)},
         {logFile, ".mode csv\n.separator ;\n.once " + csvDir + "l.csv\n" + logSql(month)}});
    row("export a month (3 CSV files)", exportMs, exportCli, 300);
    std::printf("   %d periods, %d doses, %d events exported; %d message(s)\n",
                reports.batchModel()->rowCount(), reports.taskModel()->rowCount(),
                reports.logModel()->rowCount(), messages);
    std::printf("peak memory %ld MB (target 300 MB)\n", peakRssMb());
    return 0;
}
