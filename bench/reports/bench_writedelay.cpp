// How long the station's writes wait while the largest range is exported:
// a history of N years (default 10) is built once, then the event log's
// every day (the largest range of the reports window) and every period are
// streamed into CSV files on a thread of their own, with the reports'
// read-only connections and statements, while the main thread writes as the
// station does: one event row (EventLog::Queue, as DoserStation) and one dose
// (WeightHistory::historyStep) every --interval-ms. Every write call is
// timed; a call that fails ("database is locked") counts as failed, and its
// row waits for the next call. Ends with
//   bench_writedelay: journal=J busy_ms=T years=N export_rows=R export_ms=E writes=W
//   failed_log=F failed_task=G max_log_ms=A max_task_ms=B p99_ms=C
//   pending_log_rows=P
//
// Usage: bench_writedelay [--years N] [--journal wal|delete] [--dir DIR]
//                         [--interval-ms N] [--busy-ms N]
// --journal wal: the databases as the station opens them (WAL, its own
// synchronous setting). --journal delete: the same connections switched back
// to the rollback journal the station used before WAL (the busy time-out
// stays SqliteDatabase::kBusyTimeoutMs unless --busy-ms sets another, e.g.
// 500, the writers' time-out before). --dir keeps the built history there
// (built when missing, reused otherwise), so both journals can be measured
// on the same files.
#include "benchhistory.h"
#include "storage/eventlog.h"
#include "storage/reportquery.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/reportcsv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

struct Export {
    qint64 rows = 0;
    double ms = 0;
    QString error;
};

// Streams one range into a CSV file through the reports' reader.
bool exportRange(sqlite3* db, const ReportQuery::Range& range, const QString& path, int columns,
                 qint64* rows, QString* error)
{
    qint64 low = 1;
    qint64 high = 0;
    if (ReportQuery::bounds(db, range, &low, &high, error) != 0)
        return false;
    ReportQuery::Reader reader;
    if (!reader.open(db, range, true, error))
        return false;
    ReportCsv::FileWriter writer(path, -1);
    QStringList headers;
    for (int i = 0; i < columns; ++i)
        headers << QStringLiteral("c%1").arg(i);
    if (!writer.open(headers)) {
        *error = writer.errorString();
        return false;
    }
    bool ok = true;
    const int rc = reader.stream(low - 1, high, [&](qint64, const char* const* cells,
                                                    const int* sizes) {
        ++*rows;
        return ok = writer.addRow(cells, sizes, columns);
    });
    if (rc != 0 || !ok) {
        *error = rc != 0 ? ReportQuery::lastError(db) : writer.errorString();
        return false;
    }
    return writer.commit();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int years = 10;
    QString journal = QStringLiteral("wal");
    QString keptDir;
    int intervalMs = 50;
    int busyMs = -1;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--years"))
            years = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--journal"))
            journal = args[i + 1];
        else if (args[i] == QLatin1String("--dir"))
            keptDir = args[i + 1];
        else if (args[i] == QLatin1String("--interval-ms"))
            intervalMs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--busy-ms"))
            busyMs = args[i + 1].toInt();
    }
    QTemporaryDir temp;
    const QString dataDir = (keptDir.isEmpty() ? temp.path() : keptDir) + QStringLiteral("/");
    QDir().mkpath(dataDir);
    if (!QFile::exists(dataDir + QStringLiteral("log.sqlite"))) {
        QElapsedTimer t;
        t.start();
        BenchHistory::Size size;
        size.years = years;
        if (!BenchHistory::buildHistory(dataDir, size)) {
            std::fprintf(stderr, "cannot build the history in %s\n", qPrintable(dataDir));
            return 1;
        }
        std::printf("history of %d years built in %.1f s\n", years, t.elapsed() / 1000.0);
    }

    // The writers, opened as the station opens them.
    bool ok = false;
    std::unique_ptr<SqliteDatabase> history(WeightHistory::openDatabase(dataDir, &ok));
    std::unique_ptr<SqliteDatabase> log(ok ? EventLog::openDatabase(dataDir, &ok) : nullptr);
    if (!ok) {
        std::fprintf(stderr, "cannot open the databases\n");
        return 1;
    }
    if (journal == QLatin1String("delete")) {
        for (SqliteDatabase* db : {history.get(), log.get()})
            if (db->query(QStringLiteral("PRAGMA journal_mode=DELETE;")) != 0)
                return 1;
    }
    if (busyMs >= 0) {
        for (SqliteDatabase* db : {history.get(), log.get()})
            if (db->query(QStringLiteral("PRAGMA busy_timeout=%1;").arg(busyMs)) != 0)
                return 1;
    }
    std::printf("journal: history %s, log %s\n", qPrintable(history->journalMode()),
                qPrintable(log->journalMode()));

    // The open period: its Task rows are recounted, then one dose per write.
    WeightHistory::HistoryRecord dose;
    dose.doserId = QStringLiteral("1000");
    dose.decimalDigits = 2;
    dose.weightUnit = 1;
    dose.valuesKnown = true;
    dose.needTaskResum = true;
    {
        const WeightHistory::OpenPeriod p = WeightHistory::lookupOpenPeriod(history.get(), "1000");
        if (!p.found || history->query(QStringLiteral("SELECT TOTAL(uploaded_weight) FROM Task "
                                                      "WHERE batch_id = ?"),
                                       {QString::number(p.id)}) != 0)
            return 1;
        dose.totalWeightCounter =
            p.beginCounter + quint32(std::llround(history->value(0, 0).toDouble() * 100));
    }
    const QString name = QStringLiteral("дозатор 1");
    WeightHistory::historyStep(dose, true, name, history.get());

    // The export: the event log's every day, then every period.
    std::atomic<bool> done{false};
    Export result;
    const QString outDir = temp.path() + QStringLiteral("/export/");
    QDir().mkpath(outDir);
    std::thread exporter([&] {
        QElapsedTimer t;
        t.start();
        sqlite3* events = ReportQuery::openReader(dataDir + QStringLiteral("log.sqlite"), true);
        sqlite3* data = ReportQuery::openReader(dataDir + QStringLiteral("data.sqlite"), true);
        QStringList days;
        if (!events || !data || ReportQuery::dayList(events, &days, &result.error) != 0) {
            result.error = QStringLiteral("cannot open the readers ") + result.error;
        } else if (exportRange(events, ReportQuery::logRange(days, 0, int(days.size()) - 1),
                               outDir + QStringLiteral("log.csv"), 3, &result.rows,
                               &result.error) &&
                   exportRange(data, ReportQuery::batchRange(days),
                               outDir + QStringLiteral("batch.csv"), 5, &result.rows,
                               &result.error)) {
            result.error.clear();
        }
        ReportQuery::closeReader(events);
        ReportQuery::closeReader(data);
        result.ms = double(t.nsecsElapsed()) / 1e6;
        done = true;
    });

    EventLog::Queue queue;
    std::vector<double> logMs;
    std::vector<double> taskMs;
    int failedLog = 0;
    int failedTask = 0;
    qint64 readMs = 0;
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        QElapsedTimer t;
        t.start();
        queue.add(QStringLiteral("дозатор 1: установлена масса дозы 2.5 кг"));
        if (!queue.flush(log.get()).isEmpty())
            ++failedLog;
        logMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        dose.totalWeightCounter += 250;
        dose.counterReadMs = (readMs += intervalMs);
        if (!WeightHistory::historyStep(dose, true, name, history.get()).warning.isEmpty())
            ++failedTask;
        taskMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    exporter.join();
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(result.error));
        return 1;
    }
    std::vector<double> all = logMs;
    all.insert(all.end(), taskMs.begin(), taskMs.end());
    std::printf("bench_writedelay: journal=%s busy_ms=%d years=%d export_rows=%lld export_ms=%.0f writes=%zu "
                "failed_log=%d failed_task=%d max_log_ms=%.1f max_task_ms=%.1f p99_ms=%.1f "
                "pending_log_rows=%d\n",
                qPrintable(journal),
                busyMs >= 0 ? busyMs : SqliteDatabase::kBusyTimeoutMs, years, qlonglong(result.rows), result.ms, all.size(),
                failedLog, failedTask,
                logMs.empty() ? 0.0 : *std::max_element(logMs.begin(), logMs.end()),
                taskMs.empty() ? 0.0 : *std::max_element(taskMs.begin(), taskMs.end()),
                percentile(all, 0.99), queue.pending());
    // the rows that waited are written once the export is over
    queue.flush(log.get());
    return 0;
}
