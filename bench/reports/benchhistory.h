/*
 * Fills a data directory with a synthetic history for the report benchmarks: log.sqlite gets the
 * Log table with evenly spaced events, and data.sqlite gets the Batch periods and their Task
 * doses. Size turns the number of years into row counts, and buildHistory creates the tables from
 * the storage schema strings before it inserts rows. The inserts use prepared statements inside
 * one transaction per file. Every step is chained through one flag, so the first failure skips the
 * rest and makes the result false.
 */
#pragma once
// The history the report benchmarks read: `years` years of events and doses,
// made as the station makes its tables (without indexes, as an older station
// left them; the station's start adds those).
#include "storage/eventlog.h"
#include "storage/weighthistory.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace BenchHistory
{

// Runs one or more statements separated by semicolons, prints SQLite's message (or "?" when there
// is none) to stderr, and frees it.
inline bool exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

// History of `years` years: years * 1,000,000 events over years * 365 days
// (six kinds of text), years * 100,000 doses in years * 1,000 periods, the
// last one open. The tables are made as the station makes them, without
// indexes (as an older station left them); the station's start adds those.
struct Size {
    // All counts scale linearly with years; with years = 2 there are 730 days, 2,000,000 events,
    // 2,000 periods and 200,000 doses, so 100 doses per period.
    int years = 1;
    int days() const { return 365 * years; }
    qint64 events() const { return qint64(1000000) * years; }
    int periods() const { return 1000 * years; }
    qint64 doses() const { return qint64(100000) * years; }
};

// dataDir is joined to the file names by plain concatenation, so it must end with a separator.
inline bool buildHistory(const QString& dataDir, const Size& size)
{
    sqlite3* log = nullptr;
    sqlite3* data = nullptr;
    if (sqlite3_open((dataDir + "log.sqlite").toUtf8().constData(), &log) != SQLITE_OK ||
        sqlite3_open((dataDir + "data.sqlite").toUtf8().constData(), &data) != SQLITE_OK)
        return false;
    // Only the build runs without a journal; the window reads normal files.
    bool ok = exec(log, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") &&
              exec(data, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") &&
              exec(log, EventLog::kCreateLogSql) && exec(data, WeightHistory::kCreateBatchSql) &&
              exec(data, WeightHistory::kCreateTaskSql);

    // Day and time texts made once.
    std::vector<QByteArray> dayTexts;
    // Index d is the day offset from 2020-01-01, written as yyyy.MM.dd.
    for (int d = 0; d <= size.days(); ++d)
        dayTexts.push_back(QDate(2020, 1, 1).addDays(d).toString("yyyy.MM.dd").toUtf8());
    std::vector<QByteArray> timeTexts;
    // Index t is the second of the day.
    for (int t = 0; t < 86400; ++t)
        timeTexts.push_back(QTime(0, 0).addSecs(t).toString("hh:mm:ss").toUtf8());
    const QList<QByteArray> texts = {
        QStringLiteral("дозатор 1: работа").toUtf8(),
        QStringLiteral("дозатор 1: останов").toUtf8(),
        QStringLiteral("дозатор 1: установлена масса дозы 12.5 кг").toUtf8(),
        QStringLiteral("дозатор 1: Перегруз весового датчика (код = 0x1f)").toUtf8(),
        QStringLiteral("дозатор 1: сброс кода ошибки (код = 0x1f)").toUtf8(),
        QStringLiteral("Наладчик вошел в систему").toUtf8()};
    // SQLITE_STATIC makes SQLite read the caller's bytes without copying them, so each bound array
    // must stay alive until the step that uses it.
    auto bind = [](sqlite3_stmt* st, int i, const QByteArray& v) {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_STATIC);
    };
    const qint64 secondsTotal = qint64(size.days()) * 86400;

    sqlite3_stmt* st = nullptr;
    ok = ok && exec(log, "BEGIN;") &&
         sqlite3_prepare_v2(log, "INSERT INTO Log VALUES (NULL,?,?,?);", -1, &st, nullptr) ==
             SQLITE_OK;
    // Events are spread evenly over the days; with one year they are 31.536 s apart, so event 2
    // lands at 63 s, on day 0 at 00:01:03. The text kinds rotate with i % 6.
    for (qint64 i = 0; ok && i < size.events(); ++i) {
        const qint64 s = i * secondsTotal / size.events();
        bind(st, 1, dayTexts[size_t(s / 86400)]);
        bind(st, 2, timeTexts[size_t(s % 86400)]);
        bind(st, 3, texts.at(int(i % texts.size())));
        ok = sqlite3_step(st) == SQLITE_DONE;
        // The reset makes the statement reusable; the bindings stay in place and are overwritten
        // on the next pass.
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
    // Integer division: with 100,000 doses over 1,000 periods, each period gets 100.
    const qint64 dosesPerPeriod = size.doses() / size.periods();
    const QByteArray light = "99.5", heavy = "100.5", weight = "10000";
    for (int p = 0; ok && p < size.periods(); ++p) {
        // With one year each period spans 31,536 s, so period 1 begins on day 0 at 08:45:36.
        const qint64 beginSec = qint64(p) * secondsTotal / size.periods();
        const qint64 endSec = qint64(p + 1) * secondsTotal / size.periods();
        // Each period's end counter equals the next period's begin counter, in steps of 1,000,000.
        const QByteArray counterBegin = QByteArray::number(qint64(p) * 1000000),
                         counterEnd = QByteArray::number(qint64(p + 1) * 1000000);
        const bool open = p == size.periods() - 1;
        // Clearing the bindings leaves parameters 4 to 7 NULL for the open last period.
        sqlite3_clear_bindings(bs);
        bind(bs, 1, dayTexts[size_t(beginSec / 86400)]);
        bind(bs, 2, timeTexts[size_t(beginSec % 86400)]);
        bind(bs, 3, counterBegin);
        if (!open) {
            bind(bs, 4, dayTexts[size_t(endSec / 86400)]);
            bind(bs, 5, timeTexts[size_t(endSec % 86400)]);
            bind(bs, 6, counterEnd);
            bind(bs, 7, weight);
        }
        ok = sqlite3_step(bs) == SQLITE_DONE;
        sqlite3_reset(bs);
        // Doses refer to their period as p + 1, the period's place in the insert order counted
        // from 1.
        const QByteArray batchId = QByteArray::number(p + 1);
        for (qint64 k = 0; ok && k < dosesPerPeriod; ++k) {
            // In a 31,536 s period, dose k = 1 lands 315 s after the period's start.
            const qint64 s = beginSec + (endSec - beginSec) * k / dosesPerPeriod;
            bind(ts, 1, batchId);
            bind(ts, 2, dayTexts[size_t(s / 86400)]);
            bind(ts, 3, timeTexts[size_t(s % 86400)]);
            // The weights alternate between 99.5 and 100.5, averaging 100 per dose.
            bind(ts, 4, k % 2 ? heavy : light);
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

} // namespace BenchHistory
