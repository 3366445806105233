// line-soak: the station against the simulated controller for a given time
// with random faults on the bus (silence, noise, bad checksums, late answers,
// controller errors), station kills (SIGKILL and restart), counter resets
// (the controller's total weight counter jumps back, as after an exchange)
// and a locked history database (the harness holds BEGIN EXCLUSIVE on
// data.sqlite for a few seconds). At the end it checks every database with
// PRAGMA integrity_check and compares the Task rows of the open reporting
// period with the controller's counter.
//
//   line-soak [--seconds N] [--seed S] [--station PATH] [--sim PATH] [--home DIR]
//
// What "exact" means with counter resets: the station cannot know what was
// uploaded between its last reading before a jump and its first after it, so
// the harness stops the doser around every reset (and around every kill after
// a reset, because the station re-anchors after a restart again), waits until
// the counter is still and the station has booked it, and starts the doser
// again only after the station wrote its discontinuity line. Nothing is then
// uploaded unseen, and the Task sum of the period must equal, to 0.01 kg, the
// sum of the counter differences of the segments between the resets (begin ->
// first reset's old value, reset value -> next reset's old value, ..., last
// reset value -> end).
//
// During the run the harness compares, after every action, the Task sum with
// the counter difference read after it: the Task sum may lag (the station
// books once per pass) but never lead; the first time it leads is printed as
// the first divergence, with the largest Task row at the end.
//
// The figures go to standard output; the exit status is 0 only when every
// check passed. Not a timed test: the figures are for the reader.
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>

namespace
{

// Time limits of the harness, in ms.
constexpr int SimStartTimeoutMs = 5000;
constexpr int SimAnswerTimeoutMs = 3000;
constexpr int CatchUpTimeoutMs = 60000;
constexpr int SettleMs = 4000;
constexpr int BookedTimeoutMs = 30000;
constexpr int ReanchorTimeoutMs = 30000;

// The discontinuity line of the event log.
const char* const JumpLike = "%разрыв несбрасываемого счетчика веса%";

QTextStream out(stdout);

void say(const QString& line)
{
    out << QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")) << "  " << line
        << Qt::endl;
}

void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

// The simulator with its control pipe; every command answers one line.
class Sim
{
public:
    bool start(const QString& program, const QString& home)
    {
        m_control = home + QStringLiteral("/sim.ctl");
        m_proc.setProgram(program);
        m_proc.setArguments({QStringLiteral("--link"), home + QStringLiteral("/com1"),
                             QStringLiteral("--control"), m_control, QStringLiteral("--no-stdin")});
        m_proc.setStandardErrorFile(home + QStringLiteral("/sim.err"));
        m_proc.start();
        if (!m_proc.waitForStarted(SimStartTimeoutMs))
            return false;
        m_pty = readLine(SimStartTimeoutMs);
        for (int i = 0; i < 50 && !QFile::exists(m_control); ++i)
            sleepMs(20);
        return !m_pty.isEmpty() && QFile::exists(m_control);
    }
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.terminate();
        if (!m_proc.waitForFinished(3000))
            m_proc.kill();
        m_proc.waitForFinished(3000);
    }
    QString pty() const { return m_pty; }

    QString command(const QString& text)
    {
        QFile fifo(m_control);
        if (!fifo.open(QIODevice::WriteOnly))
            return QString();
        fifo.write(text.toUtf8() + '\n');
        fifo.close();
        return readLine(SimAnswerTimeoutMs);
    }
    // The value of a "get" command.
    QString get(int code, int param)
    {
        const QString a = command(QStringLiteral("get %1 %2").arg(code).arg(param));
        return a.section(QLatin1Char(' '), 4, 4);
    }
    // One field of "status", e.g. "phase".
    QString status(const QString& field)
    {
        const QStringList parts = command(QStringLiteral("status")).split(QLatin1Char(' '));
        for (const QString& p : parts)
            if (p.startsWith(field + QLatin1Char('=')))
                return p.mid(field.size() + 1);
        return QString();
    }

private:
    QString readLine(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!m_proc.canReadLine()) {
            if (t.elapsed() > timeoutMs || m_proc.state() == QProcess::NotRunning)
                return QString();
            m_proc.waitForReadyRead(100);
        }
        return QString::fromUtf8(m_proc.readLine()).trimmed();
    }

    QProcess m_proc;
    QString m_control;
    QString m_pty;
};

class Station
{
public:
    Station(const QString& program, const QString& home, const QString& pty)
    {
        m_proc.setProgram(program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LINE_STATION_HOME"), home);
        env.insert(QStringLiteral("LINE_STATION_COM1"), pty);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_proc.setProcessEnvironment(env);
        m_proc.setStandardOutputFile(home + QStringLiteral("/station.out"), QIODevice::Append);
        m_proc.setStandardErrorFile(home + QStringLiteral("/station.err"), QIODevice::Append);
    }
    bool start()
    {
        m_proc.start();
        ++starts;
        return m_proc.waitForStarted(5000);
    }
    void kill()
    {
        m_proc.kill(); // SIGKILL
        m_proc.waitForFinished(5000);
        ++kills;
    }
    void terminate()
    {
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000))
            m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    bool running() const { return m_proc.state() == QProcess::Running; }
    int starts = 0;
    int kills = 0;
    int unexpectedExits = 0;

    void checkAlive()
    {
        if (!running()) {
            ++unexpectedExits;
            say(QStringLiteral("station not running (exit %1): restarted").arg(m_proc.exitCode()));
            start();
        }
    }

private:
    QProcess m_proc;
};

QString scalar(SqliteDatabase& db, const QString& sql, const QStringList& values = {})
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (db.query(sql, values) == 0)
            return db.values().value(0);
        sleepMs(100); // the station may hold the write lock for a moment
    }
    return QStringLiteral("<error: %1>").arg(db.lastError());
}

// Waits until the counter stays the same for a second; returns it.
quint32 stillCounter(Sim& sim)
{
    quint32 c = sim.get(0, 6).toUInt();
    for (int i = 0; i < 40; ++i) {
        sleepMs(500);
        const quint32 again = sim.get(0, 6).toUInt();
        if (again == c && i > 0)
            break;
        c = again;
    }
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    int seconds = qEnvironmentVariableIntValue("LINE_SOAK_SECONDS");
    if (seconds <= 0)
        seconds = 120;
    quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    QString dir = QCoreApplication::applicationDirPath();
    QString stationPath = dir + QStringLiteral("/line-station");
    QString simPath = dir + QStringLiteral("/b358-sim");
    QString homeArg;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toUInt();
        else if (args[i] == QLatin1String("--station"))
            stationPath = args[i + 1];
        else if (args[i] == QLatin1String("--sim"))
            simPath = args[i + 1];
        else if (args[i] == QLatin1String("--home"))
            homeArg = args[i + 1];
    }
    if (!qEnvironmentVariableIsEmpty("LINE_STATION_SIM") && !args.contains(QStringLiteral("--sim")))
        simPath = qEnvironmentVariable("LINE_STATION_SIM");

    QTemporaryDir tmp;
    tmp.setAutoRemove(homeArg.isEmpty() && qEnvironmentVariableIsEmpty("LINE_SOAK_KEEP"));
    const QString home = homeArg.isEmpty() ? tmp.path() : homeArg;
    QDir().mkpath(home);
    QRandomGenerator rng(seed);
    say(QStringLiteral("soak: %1 s, seed %2, home %3").arg(seconds).arg(seed).arg(home));

    Sim sim;
    if (!sim.start(simPath, home)) {
        say(QStringLiteral("FAIL: simulator did not start (%1)").arg(simPath));
        return 2;
    }
    // A brisk doser: small doses, fast filling, through weigher with a short
    // period, and no productivity stop.
    for (const char* c : {"set 32 0 2", "set 63 0 16", "set 54 0 3", "set 60 0 1", "set 88 0 2",
                          "set 80 0 0.3", "set 61 0 0"})
        sim.command(QString::fromLatin1(c));
    const quint32 begin = sim.get(0, 6).toUInt();
    const QString doseText = sim.get(32, 0);
    const int dosesBegin = sim.status(QStringLiteral("total_doses")).toInt();
    const int digits = sim.get(64, 0).toInt();
    const int unit = sim.get(65, 0).toInt();

    // The open period, as the station writes it when the operator opens one.
    {
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(
            WeightHistory::openDatabase(home + QStringLiteral("/data/"), &ok));
        WeightHistory::HistoryRecord r;
        r.doserId = QStringLiteral("1000");
        r.decimalDigits = digits;
        r.weightUnit = unit;
        const QString e =
            ok ? WeightHistory::startNewPeriod(r, begin, QStringLiteral("дозатор 1"), db.get())
               : QStringLiteral("no database");
        if (!e.isEmpty()) {
            say(QStringLiteral("FAIL: cannot open the period: %1").arg(e));
            return 2;
        }
    }

    // Counter segments of the period (see the head of this file).
    double closedKg = 0;
    quint32 segmentBegin = begin;
    const auto expectedKgAt = [&](quint32 counter) {
        return closedKg +
               WeightHistory::toKilograms(
                   WeightHistory::counterDifference(segmentBegin, counter, digits), unit);
    };
    const QString openIdSql =
        QStringLiteral("SELECT id FROM Batch WHERE uploaded_weight_total_end IS NULL");
    const QString taskSumSql = QStringLiteral(
        "SELECT printf('%.6f', TOTAL(uploaded_weight)) FROM Task WHERE batch_id = ?");
    SqliteDatabase watch(home + QStringLiteral("/data/data.sqlite"));
    const QString periodId = scalar(watch, openIdSql);
    QString firstDivergence;
    double largestLead = 0;
    int resets = 0;
    int resetsUnbooked = 0;
    int reanchorsMissed = 0;
    int locks = 0;
    QRandomGenerator extra(seed ^ 0x5a5a5a5au); // the added faults keep the old sequence

    Station station(stationPath, home, sim.pty());
    if (!station.start()) {
        say(QStringLiteral("FAIL: station did not start (%1)").arg(stationPath));
        return 2;
    }
    sim.command(QStringLiteral("set 45 0 0"));

    QHash<QString, int> actions;
    QElapsedTimer run;
    // Stops the doser, waits for a still counter booked by the station;
    // returns the counter, or false in *booked when the station did not
    // catch up in time.
    const auto stopAndBook = [&](bool* booked) {
        sim.command(QStringLiteral("fault none"));
        sim.command(QStringLiteral("set 43 0 0"));
        const quint32 c = stillCounter(sim);
        QElapsedTimer t;
        t.start();
        *booked = false;
        while (t.elapsed() < BookedTimeoutMs) {
            station.checkAlive();
            if (qAbs(scalar(watch, taskSumSql, {periodId}).toDouble() - expectedKgAt(c)) <= 0.01) {
                *booked = true;
                break;
            }
            sleepMs(250);
        }
        return c;
    };
    const auto jumpLines = [&home]() {
        SqliteDatabase log(home + QStringLiteral("/data/log.sqlite"));
        return scalar(log, QStringLiteral("SELECT COUNT(*) FROM Log WHERE log_str LIKE ?"),
                      {QString::fromUtf8(JumpLike)})
            .toInt();
    };
    const auto waitReanchor = [&](int before) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ReanchorTimeoutMs) {
            station.checkAlive();
            if (jumpLines() > before)
                return true;
            sleepMs(250);
        }
        ++reanchorsMissed;
        say(QStringLiteral("no discontinuity line within %1 ms").arg(ReanchorTimeoutMs));
        return false;
    };
    // The Task sum may lag behind the counter but never lead it.
    const auto sample = [&]() {
        const double sum = scalar(watch, taskSumSql, {periodId}).toDouble();
        const double kg = expectedKgAt(sim.get(0, 6).toUInt());
        if (sum - kg > 0.01) {
            largestLead = qMax(largestLead, sum - kg);
            if (firstDivergence.isEmpty()) {
                firstDivergence =
                    QStringLiteral("%1 (run second %2): Task sum %3 kg, counter difference %4 kg")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")))
                        .arg(run.elapsed() / 1000)
                        .arg(sum, 0, 'f', 3)
                        .arg(kg, 0, 'f', 3);
                say(QStringLiteral("first divergence: ") + firstDivergence);
            }
        }
    };
    // Lets ms pass while keeping the doser working as an operator would:
    // a stopped doser is started again, an error is reset first.
    const auto keepWorking = [&sim](int ms, bool restart) {
        QElapsedTimer t;
        t.start();
        do {
            if (restart) {
                const QString phase = sim.status(QStringLiteral("phase"));
                const QString error = sim.status(QStringLiteral("error"));
                if (error == QLatin1String("9")) {
                    // product left in the hopper (after a power loss): upload it first
                    sim.command(QStringLiteral("set 17 0 0"));
                    sim.command(QStringLiteral("set 38 0 0"));
                } else if (error != QLatin1String("0")) {
                    sim.command(QStringLiteral("set 17 0 0"));
                    sim.command(QStringLiteral("set 45 0 0"));
                } else if (phase == QLatin1String("0") || phase == QLatin1String("11")) {
                    sim.command(QStringLiteral("set 45 0 0"));
                }
            }
            sleepMs(int(qMin<qint64>(500, qMax<qint64>(0, ms - t.elapsed()))));
        } while (t.elapsed() < ms);
    };
    run.start();
    while (run.elapsed() < qint64(seconds) * 1000) {
        station.checkAlive();
        sample();
        // the added faults, drawn from their own generator
        const int more = int(extra.bounded(100));
        if (more < 4) {
            // the controller's counter jumps back while the doser stands
            bool booked = false;
            const quint32 c = stopAndBook(&booked);
            if (!booked)
                ++resetsUnbooked;
            const quint32 to = c > 2 ? quint32(extra.bounded(c / 2)) : 0;
            const int before = jumpLines();
            closedKg += WeightHistory::toKilograms(
                WeightHistory::counterDifference(segmentBegin, c, digits), unit);
            segmentBegin = to;
            sim.command(QStringLiteral("counter reset %1").arg(to));
            if (c != to)
                waitReanchor(before);
            ++resets;
            ++actions[QStringLiteral("counter-reset")];
            sim.command(QStringLiteral("set 45 0 0"));
        } else if (more < 10) {
            // another program holds the history database for a few seconds
            SqliteDatabase holder(home + QStringLiteral("/data/data.sqlite"));
            bool held = false;
            for (int i = 0; i < 20 && !held; ++i)
                held = holder.query(QStringLiteral("BEGIN EXCLUSIVE;")) == 0;
            if (held) {
                keepWorking(int(extra.bounded(1000, 6000)), true);
                holder.query(QStringLiteral("COMMIT;"));
                ++locks;
            }
            ++actions[QStringLiteral("db-lock")];
        }
        // keep the doser working like an operator would
        keepWorking(0, true);
        const int pick = int(rng.bounded(100));
        QString action;
        if (pick < 20) {
            action = QStringLiteral("quiet");
            keepWorking(int(rng.bounded(2000, 8000)), true);
        } else if (pick < 35) {
            action = QStringLiteral("silence");
            sim.command(QStringLiteral("fault silence"));
            keepWorking(int(rng.bounded(300, 6000)), true);
            sim.command(QStringLiteral("fault none"));
        } else if (pick < 47) {
            action = QStringLiteral("noise");
            sim.command(QStringLiteral("fault noise %1").arg(rng.bounded(1, 65)));
            keepWorking(int(rng.bounded(500, 5000)), true);
            sim.command(QStringLiteral("fault none"));
        } else if (pick < 59) {
            action = QStringLiteral("badcrc");
            sim.command(QStringLiteral("fault badcrc"));
            keepWorking(int(rng.bounded(300, 4000)), true);
            sim.command(QStringLiteral("fault none"));
        } else if (pick < 66) {
            action = QStringLiteral("late");
            sim.command(QStringLiteral("fault late %1").arg(rng.bounded(60, 1500)));
            keepWorking(int(rng.bounded(500, 4000)), true);
            sim.command(QStringLiteral("fault none"));
        } else if (pick < 78) {
            static const int errors[] = {3, 5, 6, 8, 21};
            const int n = errors[rng.bounded(5)];
            action = QStringLiteral("error");
            sim.command(QStringLiteral("fault error %1").arg(n));
            sleepMs(int(rng.bounded(500, 4000)));
            sim.command(QStringLiteral("fault none"));
            sleepMs(int(rng.bounded(0, 1500)));
            sim.command(QStringLiteral("set 17 0 0"));
            sim.command(QStringLiteral("set 45 0 0"));
        } else if (pick < 84) {
            action = QStringLiteral("power");
            sim.command(QStringLiteral("fault power"));
            sleepMs(int(rng.bounded(500, 5000)));
            sim.command(QStringLiteral("fault none"));
        } else if (resets > 0) {
            // after a counter jump the station re-anchors at its restart:
            // nothing may be uploaded unseen meanwhile
            action = QStringLiteral("kill");
            sleepMs(int(rng.bounded(0, 3000)));
            bool booked = false;
            stopAndBook(&booked);
            if (!booked)
                ++resetsUnbooked;
            const int before = jumpLines();
            station.kill();
            keepWorking(int(rng.bounded(100, 3000)), false);
            station.start();
            waitReanchor(before);
            sim.command(QStringLiteral("set 45 0 0"));
        } else {
            action = QStringLiteral("kill");
            sleepMs(int(rng.bounded(0, 3000)));
            station.kill();
            keepWorking(int(rng.bounded(100, 3000)), true);
            station.start();
        }
        ++actions[action];
    }

    // Wind down: faults off, the doser stopped, the counter settled.
    sim.command(QStringLiteral("fault none"));
    station.checkAlive();
    sim.command(QStringLiteral("set 43 0 0"));
    sleepMs(SettleMs);
    quint32 end = sim.get(0, 6).toUInt();
    for (int i = 0; i < 20; ++i) {
        sleepMs(500);
        const quint32 again = sim.get(0, 6).toUInt();
        if (again == end)
            break;
        end = again;
    }
    const int doses = sim.status(QStringLiteral("total_doses")).toInt() - dosesBegin;
    const double expectedKg = expectedKgAt(end);

    SqliteDatabase data(home + QStringLiteral("/data/data.sqlite"));
    const QString openId = scalar(data, QStringLiteral("SELECT id FROM Batch WHERE "
                                                       "uploaded_weight_total_end IS NULL"));
    const QString sumSql = QStringLiteral("SELECT printf('%.6f', TOTAL(uploaded_weight)) FROM Task "
                                          "WHERE batch_id = ?");
    double taskKg = 0;
    QElapsedTimer catchUp;
    catchUp.start();
    while (catchUp.elapsed() < CatchUpTimeoutMs) {
        taskKg = scalar(data, sumSql, {openId}).toDouble();
        if (qAbs(taskKg - expectedKg) <= 0.01)
            break;
        station.checkAlive();
        sleepMs(500);
    }
    station.terminate();
    sim.stop();

    // Checks.
    bool pass = true;
    auto check = [&pass](bool ok, const QString& what) {
        say(QStringLiteral("%1  %2").arg(ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"),
                                         what));
        pass = pass && ok;
    };
    taskKg = scalar(data, sumSql, {openId}).toDouble();
    for (const char* file : {"data.sqlite", "log.sqlite", "user.sqlite"}) {
        const QString path = home + QStringLiteral("/data/") + QString::fromLatin1(file);
        if (!QFile::exists(path)) {
            // the user database is made by the access part of the start-up
            check(QString::fromLatin1(file) == QLatin1String("user.sqlite"),
                  QStringLiteral("%1 not present").arg(QString::fromLatin1(file)));
            continue;
        }
        SqliteDatabase db(path);
        const QString r = scalar(db, QStringLiteral("PRAGMA integrity_check"));
        check(r == QLatin1String("ok"),
              QStringLiteral("integrity_check %1: %2").arg(QString::fromLatin1(file), r));
    }
    const QString rows =
        scalar(data, QStringLiteral("SELECT COUNT(*) FROM Task WHERE batch_id = ?"), {openId});
    const QString otherRows =
        scalar(data, QStringLiteral("SELECT COUNT(*) FROM Task WHERE batch_id <> ?"), {openId});
    const QString nonPositive = scalar(
        data, QStringLiteral("SELECT COUNT(*) FROM Task WHERE CAST(uploaded_weight AS REAL) <= 0"));
    const QString periods = scalar(data, QStringLiteral("SELECT COUNT(*) FROM Batch"));
    const QString sameStamp =
        scalar(data, QStringLiteral(
                         "SELECT COUNT(*) FROM (SELECT 1 FROM Task GROUP BY batch_id, date, time, "
                         "uploaded_weight HAVING COUNT(*) > 1)"));
    check(qAbs(taskKg - expectedKg) <= 0.01,
          QStringLiteral("Task sum of the open period %1 kg, counter difference %2 kg (%3 -> %4, "
                         "%5 digits, unit %6), difference %7 kg")
              .arg(taskKg, 0, 'f', 3)
              .arg(expectedKg, 0, 'f', 3)
              .arg(begin)
              .arg(end)
              .arg(digits)
              .arg(unit)
              .arg(taskKg - expectedKg, 0, 'f', 4));
    const QString largest = scalar(
        data, QStringLiteral("SELECT printf('%s at %s %s', uploaded_weight, date, time) FROM Task "
                             "ORDER BY CAST(uploaded_weight AS REAL) DESC LIMIT 1"));
    say(QStringLiteral("largest Task row: %1 (set dose %2)").arg(largest, doseText));
    check(firstDivergence.isEmpty(),
          firstDivergence.isEmpty()
              ? QStringLiteral("the Task sum never led the counter difference")
              : QStringLiteral("first divergence %1; largest lead %2 kg")
                    .arg(firstDivergence)
                    .arg(largestLead, 0, 'f', 3));
    check(resetsUnbooked == 0 && reanchorsMissed == 0,
          QStringLiteral("counter resets %1, database locks %2; not booked before a stop %3, "
                         "discontinuity lines missing %4")
              .arg(resets)
              .arg(locks)
              .arg(resetsUnbooked)
              .arg(reanchorsMissed));
    check(periods == QLatin1String("1") && otherRows == QLatin1String("0"),
          QStringLiteral("one period, %1 Task rows outside it").arg(otherRows));
    check(nonPositive == QLatin1String("0"),
          QStringLiteral("%1 Task rows without a positive weight").arg(nonPositive));
    say(QStringLiteral("doses uploaded %1; Task rows %2; row groups with equal period, date, time "
                       "and weight %3")
            .arg(doses)
            .arg(rows, sameStamp));

    SqliteDatabase log(home + QStringLiteral("/data/log.sqlite"));
    for (const char* like : {"%: работа", "%: останов", "%Нет связи (код = 0x0)", "%(код = 0x%",
                             "%сброс кода ошибки%", "%вошел в систему", JumpLike}) {
        say(QStringLiteral("log rows like '%1': %2")
                .arg(QString::fromUtf8(like),
                     scalar(log, QStringLiteral("SELECT COUNT(*) FROM Log WHERE log_str LIKE ?"),
                            {QString::fromUtf8(like)})));
    }
    say(QStringLiteral("log rows: %1")
            .arg(scalar(log, QStringLiteral("SELECT COUNT(*) FROM Log"))));
    QStringList a;
    for (auto it = actions.cbegin(); it != actions.cend(); ++it)
        a << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    a.sort();
    say(QStringLiteral("actions: %1; station starts %2, kills %3, unexpected exits %4")
            .arg(a.join(QStringLiteral(", ")))
            .arg(station.starts)
            .arg(station.kills)
            .arg(station.unexpectedExits));
    check(station.unexpectedExits == 0, QStringLiteral("the station never ended by itself"));
    say(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    return pass ? 0 : 1;
}
