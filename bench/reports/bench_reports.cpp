// Times the reports window on one year and on ten years of history:
// opening, one day, selecting a period, a month, and the export of a month,
// each beside the sqlite3 command-line tool running the window's statements
// (as plain SQL over the whole result, output to /dev/null) on the same
// files, with the process's peak memory. Ends with one summary line per
// history size:
//   bench_reports: events=N open_ms=... day_ms=... period_ms=... month_ms=...
//   export_ms=... peak_mb=...
//
// Usage: bench_reports [--years N] [--repeat N]  (default: 1 and 10 years,
// each in a temporary folder that is removed afterwards; the export runs 5
// times on each side and the medians are compared). --build DIR and
// --measure DIR run one part on a kept folder; with --measure, --shot DIR
// saves pictures of the window and of the export's destination question.
// Every size runs in a child process of its own, so its peak memory is its
// own; the history is built by another child first. Runs headless
// (offscreen) when there is no display.
#include "benchhistory.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/reports.h"
#include "ui/reporttablemodel.h"
#include "ui_reports.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using BenchHistory::Size;
using BenchHistory::buildHistory;
using BenchHistory::exec;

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
int g_repeats = 5;     // runs of the export on each side (--repeat N)

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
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

// The tool writing a table in the station's own file form: every field in
// double quotes (inner quotes doubled, NULL as empty) and followed by ";",
// CR LF after each line, the header line first, "." -> "," in the weight
// column. Only the code page is left out (the tool writes UTF-8).
QString sameFormSql(const QString& file, const QStringList& columns, const QStringList& headers,
                    int decimalComma, const QString& from)
{
    QStringList fields;
    for (int i = 0; i < columns.size(); ++i) {
        QString v = "ifnull(" + columns.at(i) + ",'')";
        if (i == decimalComma)
            v = "replace(" + v + ",'.',',')";
        fields << "'\"'||replace(" + v + ",'\"','\"\"')||'\"' AS '\"" + headers.at(i) + "\"'";
    }
    fields << "'' AS ''";
    return ".mode list\n.separator ; \"\\r\\n\"\n.headers on\n.once " + file + "\nSELECT " +
           fields.join(", ") + " " + from;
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

namespace
{

// Lines of the first file in folder whose name starts with prefix.
qint64 csvLines(const QString& folder, const QString& prefix)
{
    const QStringList names = QDir(folder).entryList({prefix + "*"}, QDir::Files);
    QFile f(folder + "/" + names.value(0));
    if (names.isEmpty() || !f.open(QIODevice::ReadOnly))
        return 0;
    qint64 lines = 0;
    while (!f.atEnd())
        lines += f.read(1 << 20).count('\n');
    return lines;
}

QString g_shotDir; // --shot: where the pictures go

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

int build(const QString& home, const Size& size)
{
    const QString dataDir = home + QStringLiteral("/data/");
    QDir().mkpath(dataDir);
    QElapsedTimer t;
    t.start();
    if (!buildHistory(dataDir, size)) {
        std::fprintf(stderr, "could not build the history\n");
        return 1;
    }
    std::printf("history built in %.1f s: %lld events over %d days, %lld doses in %d periods\n",
                t.elapsed() / 1000.0, (long long)size.events(), size.days(),
                (long long)size.doses(), size.periods());
    // The station's start on these older files adds the indexes.
    t.restart();
    bool okHistory = false, okEvents = false;
    delete WeightHistory::openDatabase(dataDir, &okHistory);
    delete EventLog::openDatabase(dataDir, &okEvents);
    std::printf("station start on the older files (indexes made) %.1f s, %s\n",
                t.elapsed() / 1000.0, okHistory && okEvents ? "ok" : "FAILED");
    std::printf("files: log.sqlite %lld MB, data.sqlite %lld MB\n",
                QFileInfo(dataDir + "log.sqlite").size() / (1024 * 1024),
                QFileInfo(dataDir + "data.sqlite").size() / (1024 * 1024));
    std::fflush(stdout);
    return okHistory && okEvents ? 0 : 1;
}

int measure(QApplication& app, const QString& home, const Size& size)
{
    qputenv("LINE_STATION_HOME", home.toLocal8Bit());
    const QString dataDir = home + QStringLiteral("/data/");
    const QString logFile = dataDir + "log.sqlite", dataFile = dataDir + "data.sqlite";
    // The station's start: the writers' databases (indexes already there).
    bool okHistory = false, okEvents = false;
    std::unique_ptr<SqliteDatabase> history(WeightHistory::openDatabase(dataDir, &okHistory));
    std::unique_ptr<SqliteDatabase> eventsDb(EventLog::openDatabase(dataDir, &okEvents));
    if (!okHistory || !okEvents) {
        std::fprintf(stderr, "the station could not open its databases\n");
        return 1;
    }
    std::printf("rss before the window %ld MB\n", rssMb());
    int messages = 0;

    // 1. Opening: construction and the first show (day list, the whole range,
    //    the latest period's doses, the events of every day; first screens).
    QElapsedTimer t;
    double cpu0 = cpuMs(RUSAGE_SELF);
    t.start();
    Reports reports(history.get(), eventsDb.get());
    reports.setMessageHook([&messages](const QString&) { ++messages; });
    reports.setVolumeProvider([] { return QList<ExportVolume>(); });
    reports.show();
    app.processEvents();
    const double openMs = msSince(t);
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    Ui::ReportsUI* ui = reports.form();
    const QStringList allDays = reports.currentDays();
    auto lastBatchId = [&reports] {
        return reports.batchModel()->storedText(reports.batchModel()->rowCount() - 1, 5);
    };
    const double openCli = cli({{logFile, dayListSql()},
                                {dataFile, batchSql(allDays)},
                                {dataFile, taskSql(lastBatchId())},
                                {logFile, logSql(allDays)}});
    row("open (day list, whole history)", openMs, openCli, 150);
    std::printf("   %d days, %d periods, %d doses, %d events shown (%s)\n",
                ui->fromComboBox->count(), reports.batchModel()->rowCount(),
                reports.taskModel()->rowCount(), reports.logModel()->rowCount(),
                reports.logModel()->isWhole() ? "all of the range" : "the last of the range");

    // 2. One day in the middle of the history.
    const int day = ui->fromComboBox->count() / 2;
    t.restart();
    cpu0 = cpuMs(RUSAGE_SELF);
    ui->fromComboBox->setCurrentIndex(day);
    ui->toComboBox->setCurrentIndex(day);
    QMetaObject::invokeMethod(&reports, "selectedNewDateRange");
    app.processEvents();
    const double dayMs = msSince(t);
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    const QStringList oneDay = reports.currentDays();
    const double dayCli = cli({{dataFile, batchSql(oneDay)},
                               {dataFile, taskSql(lastBatchId())},
                               {logFile, logSql(oneDay)}});
    row("range -> one day", dayMs, dayCli, 100);

    // 3. Selecting the first period of that day.
    const QString firstId = reports.batchModel()->storedText(0, 5);
    t.restart();
    cpu0 = cpuMs(RUSAGE_SELF);
    QMetaObject::invokeMethod(&reports, "newBatchSelected", Q_ARG(int, 0), Q_ARG(int, 0));
    app.processEvents();
    const double periodMs = msSince(t);
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    const double periodCli = cli({{dataFile, taskSql(firstId)}, {logFile, logSql(oneDay)}});
    row("select a period", periodMs, periodCli, 100);

    // 4. A month: the range change, then the export.
    t.restart();
    cpu0 = cpuMs(RUSAGE_SELF);
    ui->fromComboBox->setCurrentIndex(day);
    ui->toComboBox->setCurrentIndex(day + 29);
    QMetaObject::invokeMethod(&reports, "selectedNewDateRange");
    app.processEvents();
    const double monthMs = msSince(t);
    g_selfCpu = cpuMs(RUSAGE_SELF) - cpu0;
    const QStringList month = reports.currentDays();
    const QString monthLastId = lastBatchId();
    const double monthCli = cli(
        {{dataFile, batchSql(month)}, {dataFile, taskSql(monthLastId)}, {logFile, logSql(month)}});
    row("range -> one month", monthMs, monthCli, 100);

    // The export, and the tool's part of it: the same three tables written
    // as CSV files, (a) in the tool's own CSV mode (";" between fields, CR LF
    // after each line, quotes only where needed, no header) and (b) in the
    // station's file form. The tool writes UTF-8 and neither syncs nor
    // renames its files, so it does less than the station, which converts
    // to cp1251 and puts each file in place only once it is on the disk.
    // The station is compared with the faster of the two. All sides run
    // g_repeats times, taking turns, and the medians are compared; the
    // first run of each side already reads from a warm file cache (the
    // month's rows were just read by the range change). Between the runs
    // (not timed) the file system is synced, so no side waits for
    // another's writes.
    const QString csvDir = home + "/cli-export/";
    QDir().mkpath(csvDir);
    const QString monthIn = "(" + inList(month) + ")";
    const QList<QPair<QString, QString>> csvMode = {
        {dataFile, ".mode csv\n.separator ;\n.once " + csvDir + "b.csv\n" + batchSql(month)},
        {dataFile, ".mode csv\n.separator ;\n.once " + csvDir + "t.csv\n" + taskSql(monthLastId)},
        {logFile, ".mode csv\n.separator ;\n.once " + csvDir + "l.csv\n" + logSql(month)}};
    const QList<QPair<QString, QString>> sameForm = {
        {dataFile, sameFormSql(csvDir + "b2.csv",
                               {"date_begin", "time_begin", "date_end", "time_end", "batch_weight"},
                               {"Дата начала", "Время начала", "Дата завершения",
                                "Время завершения", "Итого, кг"},
                               4, "FROM Batch WHERE date_begin IN " + monthIn + " ORDER BY id;")},
        {dataFile, sameFormSql(csvDir + "t2.csv", {"date", "time", "uploaded_weight"},
                               {"Дата", "Время", "Вес, кг"}, 2,
                               "FROM Task WHERE batch_id = '" + monthLastId + "';")},
        {logFile,
         sameFormSql(csvDir + "l2.csv", {"date", "time", "log_str"}, {"Дата", "Время", "Событие"},
                     -1, "FROM Log WHERE date IN " + monthIn + ";")}};
    std::vector<double> exportRuns, exportCpu, csvRuns, csvCpu, formRuns, formCpu;
    for (int i = 0; i < g_repeats; ++i) {
        // An export never replaces earlier files (it numbers its own): each
        // run starts from an empty folder, so that every run writes the same.
        QDir exported(home + "/export");
        for (const QString& name : exported.entryList(QDir::Files))
            exported.remove(name);
        sync();
        t.restart();
        cpu0 = cpuMs(RUSAGE_SELF);
        QMetaObject::invokeMethod(&reports, "exportDataToCsv");
        exportRuns.push_back(msSince(t));
        exportCpu.push_back(cpuMs(RUSAGE_SELF) - cpu0);
        // The tool leaves its files to the kernel's write-back; that must
        // not land in the next side's syncs.
        sync();
        csvRuns.push_back(cli(csvMode));
        csvCpu.push_back(g_childCpu);
        sync();
        formRuns.push_back(cli(sameForm));
        formCpu.push_back(g_childCpu);
        sync();
    }
    auto print = [](const char* what, const std::vector<double>& runs) {
        std::printf("   %-34s", what);
        for (double ms : runs)
            std::printf(" %6.1f", ms);
        std::printf("  median %6.1f\n", median(runs));
    };
    print("export runs (ms):", exportRuns);
    print("sqlite3 csv mode runs (ms):", csvRuns);
    print("sqlite3 station's form runs (ms):", formRuns);
    const double exportMs = median(exportRuns);
    g_selfCpu = median(exportCpu);
    const bool csvFaster = median(csvRuns) <= median(formRuns);
    const double exportCli = csvFaster ? median(csvRuns) : median(formRuns);
    g_childCpu = csvFaster ? median(csvCpu) : median(formCpu);
    std::printf("   compared with the sqlite3 %s\n", csvFaster ? "csv mode" : "station's form");
    row("export a month (3 CSV files)", exportMs, exportCli, std::min(100.0, exportCli));
    std::printf("   %d periods, %d doses, %lld events exported; %d message(s)\n",
                reports.batchModel()->rowCount(), reports.taskModel()->rowCount(),
                (long long)std::max<qint64>(0, csvLines(home + "/export", "события_") - 1),
                messages);
    if (!g_shotDir.isEmpty()) {
        // Pictures of the window and of the destination question (a folder
        // stands in for a stick); the question is answered with cancel.
        reports.grab().save(g_shotDir + "/reports.png");
        reports.setVolumeProvider([home] {
            return QList<ExportVolume>{{home, QStringLiteral("STICK"), false}};
        });
        QTimer::singleShot(500, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(g_shotDir + "/destination.png");
                QScreen* screen = QGuiApplication::primaryScreen();
                screen->grabWindow(0).save(g_shotDir + "/screen.png");
                box->close();
            }
        });
        QMetaObject::invokeMethod(&reports, "exportDataToCsv");
    }
    std::printf("bench_reports: events=%lld open_ms=%.1f day_ms=%.1f period_ms=%.1f "
                "month_ms=%.1f export_ms=%.1f peak_mb=%ld\n",
                (long long)size.events(), openMs, dayMs, periodMs, monthMs, exportMs, peakRssMb());
    std::fflush(stdout);
    return 0;
}

// Runs this program again with args, its output passed through.
int child(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return 1;
    return p.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int y = args.indexOf(QStringLiteral("--years"));
    const int b = args.indexOf(QStringLiteral("--build"));
    const int m = args.indexOf(QStringLiteral("--measure"));
    const int shot = args.indexOf(QStringLiteral("--shot"));
    const int repeat = args.indexOf(QStringLiteral("--repeat"));
    if (repeat >= 0 && repeat + 1 < args.size())
        g_repeats = std::max(1, args.at(repeat + 1).toInt());
    if (shot >= 0 && shot + 1 < args.size())
        g_shotDir = args.at(shot + 1);
    Size size;
    if (y >= 0 && y + 1 < args.size())
        size.years = std::max(1, args.at(y + 1).toInt());
    if (b >= 0 && b + 1 < args.size())
        return build(args.at(b + 1), size);
    if (m >= 0 && m + 1 < args.size())
        return measure(app, args.at(m + 1), size);

    const QList<int> years = y >= 0 ? QList<int>{size.years} : QList<int>{1, 10};
    int rc = 0;
    for (int n : years) {
        QTemporaryDir home; // removed with its gigabytes after the size
        if (!home.isValid())
            return 1;
        std::printf("== %d year(s) of history in %s\n", n, qPrintable(home.path()));
        std::fflush(stdout);
        const QString ys = QString::number(n);
        if (child({"--years", ys, "--build", home.path()}) != 0 ||
            child({"--years", ys, "--repeat", QString::number(g_repeats), "--measure",
                   home.path()}) != 0)
            rc = 1;
    }
    return rc;
}
