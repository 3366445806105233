// line-soak: the station against the simulated controller for a given time
// with random faults on the bus (silence, noise, bad checksums, late answers,
// controller errors), station kills (SIGKILL and restart), counter resets
// (the controller's total weight counter jumps back, as after an exchange)
// and a locked history database (the harness holds BEGIN EXCLUSIVE on
// data.sqlite for a few seconds). At the end it checks every database with
// PRAGMA integrity_check and compares the Task rows of the open reporting
// period with the controller's counter.
//
//   line-soak [--seconds N] [--seed S] [--dosers N] [--station PATH] [--sim PATH]
//             [--home DIR]
//
// --dosers N (1..8, default 1) runs a line of N dosers on the one port: the
// simulator gets the controllers 1.0.0.0 .. N.0.0.0 (--address), the
// station's home <home>/settings/line.ini with "[line]" and
// "dosers=1.0.0.0, 2.0.0.0, ...". The dosers work at the same time, each
// started by its own "@A.B.C.D" command; every bus fault and counter reset
// goes to one controller picked at random, with the stop and settle rules
// below for that doser alone; database locks and station kills concern the
// whole line. Every doser's Task rows (doser_id "k000" for k.0.0.0) of its
// open period are compared with its own controller's counter; the run prints
// one line per doser and a summary. With one doser (the default) the line is
// the simulator's and the station's default one: no --address, no line.ini.
//
// What "exact" means with counter resets: the station cannot know what was
// uploaded between its last reading before a jump and its first after it, so
// the harness stops the doser around every reset, waits until the counter is
// still and the station has booked it, and starts the doser again only after
// the station wrote its discontinuity line. A kill needs no such care, also
// after resets: the station stores the reference each period is counted from
// with its Task rows and goes on from it at its restart. Nothing is then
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
#include <QSet>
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

// The most dosers a line has (the simulator's and the station's limit).
constexpr int MaxDosers = 8;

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
    // addresses: the controllers of the line, "A.B.C.D"; empty for the
    // simulator's one controller at its default address.
    bool start(const QString& program, const QString& home, const QStringList& addresses)
    {
        m_control = home + QStringLiteral("/sim.ctl");
        m_proc.setProgram(program);
        QStringList arguments{QStringLiteral("--link"), home + QStringLiteral("/com1"),
                              QStringLiteral("--control"), m_control, QStringLiteral("--no-stdin")};
        for (const QString& a : addresses)
            arguments << QStringLiteral("--address") << a;
        m_proc.setArguments(arguments);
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
    // The value of a "get" command; at is the controller's "@A.B.C.D "
    // prefix (empty with one controller).
    QString get(int code, int param, const QString& at = QString())
    {
        const QString a = command(at + QStringLiteral("get %1 %2").arg(code).arg(param));
        return a.section(QLatin1Char(' '), 4, 4);
    }
    // One field of "status", e.g. "phase".
    QString status(const QString& field, const QString& at = QString())
    {
        const QStringList parts = command(at + QStringLiteral("status")).split(QLatin1Char(' '));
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

// Waits until the counter of the controller at (its "@A.B.C.D " prefix)
// stays the same for a second; returns it.
quint32 stillCounter(Sim& sim, const QString& at)
{
    quint32 c = sim.get(0, 6, at).toUInt();
    for (int i = 0; i < 40; ++i) {
        sleepMs(500);
        const quint32 again = sim.get(0, 6, at).toUInt();
        if (again == c && i > 0)
            break;
        c = again;
    }
    return c;
}

// One doser of the line: its controller in the simulator, its open period
// and what the harness did to it.
struct Doser {
    QString address; // "2.0.0.0"
    QString at;      // "@2.0.0.0 " before a simulator command; empty with one doser
    QString id;      // the stored doser id, "2000"
    QString name;    // "дозатор 2", as the station names it in the event log
    QString jumpLike;
    quint32 begin = 0;
    quint32 end = 0;
    QString doseText;
    int dosesBegin = 0;
    int doses = 0;
    int digits = 0;
    int unit = 0;
    QString periodId;
    // Counter segments of the period (see the head of this file).
    double closedKg = 0;
    quint32 segmentBegin = 0;
    QString firstDivergence;
    double largestLead = 0;
    int resets = 0;
    int resetsUnbooked = 0;
    int reanchorsMissed = 0;
    int faults = 0;
    double taskKg = 0;

    double expectedKgAt(quint32 counter) const
    {
        return closedKg +
               WeightHistory::toKilograms(
                   WeightHistory::counterDifference(segmentBegin, counter, digits), unit);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    int seconds = qEnvironmentVariableIntValue("LINE_SOAK_SECONDS");
    if (seconds <= 0)
        seconds = 120;
    quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    int doserCount = 1;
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
        else if (args[i] == QLatin1String("--dosers"))
            doserCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--station"))
            stationPath = args[i + 1];
        else if (args[i] == QLatin1String("--sim"))
            simPath = args[i + 1];
        else if (args[i] == QLatin1String("--home"))
            homeArg = args[i + 1];
    }
    if (!qEnvironmentVariableIsEmpty("LINE_STATION_SIM") && !args.contains(QStringLiteral("--sim")))
        simPath = qEnvironmentVariable("LINE_STATION_SIM");
    if (doserCount < 1 || doserCount > MaxDosers) {
        say(QStringLiteral("FAIL: --dosers takes 1..%1").arg(MaxDosers));
        return 2;
    }

    QTemporaryDir tmp;
    tmp.setAutoRemove(homeArg.isEmpty() && qEnvironmentVariableIsEmpty("LINE_SOAK_KEEP"));
    const QString home = homeArg.isEmpty() ? tmp.path() : homeArg;
    QDir().mkpath(home);
    QRandomGenerator rng(seed);
    say(QStringLiteral("soak: %1 s, seed %2, dosers %3, home %4")
            .arg(seconds)
            .arg(seed)
            .arg(doserCount)
            .arg(home));

    // The dosers at 1.0.0.0 .. N.0.0.0; one doser is the simulator's and the
    // station's default line (no --address, no line.ini, no @ before the
    // commands).
    QList<Doser> dosers(doserCount);
    QStringList addresses;
    for (int k = 0; k < doserCount; ++k) {
        Doser& d = dosers[k];
        d.address = QStringLiteral("%1.0.0.0").arg(k + 1);
        d.at = doserCount > 1 ? QStringLiteral("@%1 ").arg(d.address) : QString();
        d.id = QString::number(k + 1) + QStringLiteral("000");
        d.name = QStringLiteral("дозатор %1").arg(k + 1);
        d.jumpLike = doserCount > 1
                         ? QStringLiteral("%%1: %2").arg(d.name, QString::fromUtf8(JumpLike))
                         : QString::fromUtf8(JumpLike);
        addresses << d.address;
    }
    if (doserCount > 1) {
        QDir().mkpath(home + QStringLiteral("/settings"));
        QFile ini(home + QStringLiteral("/settings/line.ini"));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            ini.write(QStringLiteral("[line]\ndosers=%1\n")
                          .arg(addresses.join(QStringLiteral(", ")))
                          .toUtf8()) < 0) {
            say(QStringLiteral("FAIL: cannot write %1").arg(ini.fileName()));
            return 2;
        }
    }

    Sim sim;
    if (!sim.start(simPath, home, doserCount > 1 ? addresses : QStringList())) {
        say(QStringLiteral("FAIL: simulator did not start (%1)").arg(simPath));
        return 2;
    }
    // Brisk dosers: small doses, fast filling, through weigher with a short
    // period, and no productivity stop.
    for (Doser& d : dosers) {
        for (const char* c : {"set 32 0 2", "set 63 0 16", "set 54 0 3", "set 60 0 1", "set 88 0 2",
                              "set 80 0 0.3", "set 61 0 0"})
            sim.command(d.at + QString::fromLatin1(c));
        d.begin = sim.get(0, 6, d.at).toUInt();
        d.segmentBegin = d.begin;
        d.doseText = sim.get(32, 0, d.at);
        d.dosesBegin = sim.status(QStringLiteral("total_doses"), d.at).toInt();
        d.digits = sim.get(64, 0, d.at).toInt();
        d.unit = sim.get(65, 0, d.at).toInt();
    }

    // The open period of every doser, as the station writes it when the
    // operator opens one.
    {
        bool ok = false;
        std::unique_ptr<SqliteDatabase> db(
            WeightHistory::openDatabase(home + QStringLiteral("/data/"), &ok));
        QList<WeightHistory::HistoryRecord> records(doserCount);
        QList<WeightHistory::LinePeriodPart> parts;
        for (int k = 0; k < doserCount; ++k) {
            records[k].doserId = dosers[k].id;
            records[k].decimalDigits = dosers[k].digits;
            records[k].weightUnit = dosers[k].unit;
            parts.append({&records[k], dosers[k].begin, dosers[k].name});
        }
        const QString e =
            ok ? WeightHistory::startNewLinePeriod(parts, db.get()) : QStringLiteral("no database");
        if (!e.isEmpty()) {
            say(QStringLiteral("FAIL: cannot open the period: %1").arg(e));
            return 2;
        }
    }

    const QString openIdSql = QStringLiteral(
        "SELECT id FROM Batch WHERE uploaded_weight_total_end IS NULL AND doser_id = ?");
    const QString taskSumSql =
        QStringLiteral("SELECT printf('%.6f', TOTAL(uploaded_weight)) FROM Task WHERE batch_id = "
                       "? AND doser_id = ?");
    SqliteDatabase watch(home + QStringLiteral("/data/data.sqlite"));
    for (Doser& d : dosers)
        d.periodId = scalar(watch, openIdSql, {d.id});
    const auto taskSum = [&](SqliteDatabase& db, const Doser& d) {
        return scalar(db, taskSumSql, {d.periodId, d.id}).toDouble();
    };
    int locks = 0;
    QRandomGenerator extra(seed ^ 0x5a5a5a5au); // the added faults keep the old sequence
    // Which controller a fault goes to, from its own generator (with one
    // doser nothing is drawn, so the sequences above stay as they were).
    QRandomGenerator which(seed ^ 0x3c3c3c3cu);
    const auto pickDoser = [&]() -> Doser& {
        Doser& d = dosers[doserCount > 1 ? int(which.bounded(doserCount)) : 0];
        ++d.faults;
        return d;
    };

    Station station(stationPath, home, sim.pty());
    if (!station.start()) {
        say(QStringLiteral("FAIL: station did not start (%1)").arg(stationPath));
        return 2;
    }
    for (const Doser& d : dosers)
        sim.command(d.at + QStringLiteral("set 45 0 0"));

    QHash<QString, int> actions;
    QElapsedTimer run;
    // Stops the doser, waits for a still counter booked by the station;
    // returns the counter, or false in *booked when the station did not
    // catch up in time.
    const auto stopAndBook = [&](Doser& d, bool* booked) {
        sim.command(d.at + QStringLiteral("fault none"));
        sim.command(d.at + QStringLiteral("set 43 0 0"));
        const quint32 c = stillCounter(sim, d.at);
        QElapsedTimer t;
        t.start();
        *booked = false;
        while (t.elapsed() < BookedTimeoutMs) {
            station.checkAlive();
            if (qAbs(taskSum(watch, d) - d.expectedKgAt(c)) <= 0.01) {
                *booked = true;
                break;
            }
            sleepMs(250);
        }
        return c;
    };
    const auto jumpLines = [&home](const Doser& d) {
        SqliteDatabase log(home + QStringLiteral("/data/log.sqlite"));
        return scalar(log, QStringLiteral("SELECT COUNT(*) FROM Log WHERE log_str LIKE ?"),
                      {d.jumpLike})
            .toInt();
    };
    const auto waitReanchor = [&](Doser& d, int before) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ReanchorTimeoutMs) {
            station.checkAlive();
            if (jumpLines(d) > before)
                return true;
            sleepMs(250);
        }
        ++d.reanchorsMissed;
        say(QStringLiteral("doser %1: no discontinuity line within %2 ms")
                .arg(d.id)
                .arg(ReanchorTimeoutMs));
        return false;
    };
    // The Task sum may lag behind the counter but never lead it.
    const auto sample = [&]() {
        for (Doser& d : dosers) {
            const double sum = taskSum(watch, d);
            const double kg = d.expectedKgAt(sim.get(0, 6, d.at).toUInt());
            if (sum - kg > 0.01) {
                d.largestLead = qMax(d.largestLead, sum - kg);
                if (d.firstDivergence.isEmpty()) {
                    d.firstDivergence =
                        QStringLiteral(
                            "%1 (run second %2): Task sum %3 kg, counter difference %4 kg")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")))
                            .arg(run.elapsed() / 1000)
                            .arg(sum, 0, 'f', 3)
                            .arg(kg, 0, 'f', 3);
                    say(QStringLiteral("doser %1: first divergence: %2")
                            .arg(d.id, d.firstDivergence));
                }
            }
        }
    };
    // Lets ms pass while keeping the dosers working as an operator would: a
    // stopped doser is started again, an error is reset first; the dosers in
    // held are left as they are.
    const auto keepWorking = [&](int ms, const QSet<int>& held = {}) {
        QElapsedTimer t;
        t.start();
        do {
            for (int k = 0; k < doserCount; ++k) {
                if (held.contains(k))
                    continue;
                const QString& at = dosers[k].at;
                const QString phase = sim.status(QStringLiteral("phase"), at);
                const QString error = sim.status(QStringLiteral("error"), at);
                if (error == QLatin1String("9")) {
                    // product left in the hopper (after a power loss): upload it first
                    sim.command(at + QStringLiteral("set 17 0 0"));
                    sim.command(at + QStringLiteral("set 38 0 0"));
                } else if (error != QLatin1String("0")) {
                    sim.command(at + QStringLiteral("set 17 0 0"));
                    sim.command(at + QStringLiteral("set 45 0 0"));
                } else if (phase == QLatin1String("0") || phase == QLatin1String("11")) {
                    sim.command(at + QStringLiteral("set 45 0 0"));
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
            Doser& d = pickDoser();
            bool booked = false;
            const quint32 c = stopAndBook(d, &booked);
            if (!booked)
                ++d.resetsUnbooked;
            const quint32 to = c > 2 ? quint32(extra.bounded(c / 2)) : 0;
            const int before = jumpLines(d);
            d.closedKg += WeightHistory::toKilograms(
                WeightHistory::counterDifference(d.segmentBegin, c, d.digits), d.unit);
            d.segmentBegin = to;
            sim.command(d.at + QStringLiteral("counter reset %1").arg(to));
            if (c != to)
                waitReanchor(d, before);
            ++d.resets;
            ++actions[QStringLiteral("counter-reset")];
            sim.command(d.at + QStringLiteral("set 45 0 0"));
        } else if (more < 10) {
            // another program holds the history database for a few seconds
            SqliteDatabase holder(home + QStringLiteral("/data/data.sqlite"));
            bool held = false;
            for (int i = 0; i < 20 && !held; ++i)
                held = holder.query(QStringLiteral("BEGIN EXCLUSIVE;")) == 0;
            if (held) {
                keepWorking(int(extra.bounded(1000, 6000)));
                holder.query(QStringLiteral("COMMIT;"));
                ++locks;
            }
            ++actions[QStringLiteral("db-lock")];
        }
        // keep the dosers working like an operator would
        keepWorking(0);
        const int pick = int(rng.bounded(100));
        QString action;
        if (pick < 20) {
            action = QStringLiteral("quiet");
            keepWorking(int(rng.bounded(2000, 8000)));
        } else if (pick < 35) {
            action = QStringLiteral("silence");
            const Doser& d = pickDoser();
            sim.command(d.at + QStringLiteral("fault silence"));
            keepWorking(int(rng.bounded(300, 6000)));
            sim.command(d.at + QStringLiteral("fault none"));
        } else if (pick < 47) {
            action = QStringLiteral("noise");
            const Doser& d = pickDoser();
            sim.command(d.at + QStringLiteral("fault noise %1").arg(rng.bounded(1, 65)));
            keepWorking(int(rng.bounded(500, 5000)));
            sim.command(d.at + QStringLiteral("fault none"));
        } else if (pick < 59) {
            action = QStringLiteral("badcrc");
            const Doser& d = pickDoser();
            sim.command(d.at + QStringLiteral("fault badcrc"));
            keepWorking(int(rng.bounded(300, 4000)));
            sim.command(d.at + QStringLiteral("fault none"));
        } else if (pick < 66) {
            action = QStringLiteral("late");
            const Doser& d = pickDoser();
            sim.command(d.at + QStringLiteral("fault late %1").arg(rng.bounded(60, 1500)));
            keepWorking(int(rng.bounded(500, 4000)));
            sim.command(d.at + QStringLiteral("fault none"));
        } else if (pick < 78) {
            static const int errors[] = {3, 5, 6, 8, 21};
            const int n = errors[rng.bounded(5)];
            action = QStringLiteral("error");
            const Doser& d = pickDoser();
            sim.command(d.at + QStringLiteral("fault error %1").arg(n));
            sleepMs(int(rng.bounded(500, 4000)));
            sim.command(d.at + QStringLiteral("fault none"));
            sleepMs(int(rng.bounded(0, 1500)));
            sim.command(d.at + QStringLiteral("set 17 0 0"));
            sim.command(d.at + QStringLiteral("set 45 0 0"));
        } else if (pick < 84) {
            action = QStringLiteral("power");
            const Doser& d = pickDoser();
            sim.command(d.at + QStringLiteral("fault power"));
            sleepMs(int(rng.bounded(500, 5000)));
            sim.command(d.at + QStringLiteral("fault none"));
        } else {
            // the station keeps the reference each period is counted from
            // (CounterReference), also after counter resets: the dosers go on
            // working while it is down, and it books that weight at its
            // restart
            action = QStringLiteral("kill");
            sleepMs(int(rng.bounded(0, 3000)));
            station.kill();
            keepWorking(int(rng.bounded(100, 3000)));
            station.start();
        }
        ++actions[action];
    }

    // Wind down: faults off, the dosers stopped, the counters settled.
    for (const Doser& d : dosers)
        sim.command(d.at + QStringLiteral("fault none"));
    station.checkAlive();
    for (const Doser& d : dosers)
        sim.command(d.at + QStringLiteral("set 43 0 0"));
    sleepMs(SettleMs);
    for (Doser& d : dosers) {
        d.end = sim.get(0, 6, d.at).toUInt();
        for (int i = 0; i < 20; ++i) {
            sleepMs(500);
            const quint32 again = sim.get(0, 6, d.at).toUInt();
            if (again == d.end)
                break;
            d.end = again;
        }
        d.doses = sim.status(QStringLiteral("total_doses"), d.at).toInt() - d.dosesBegin;
    }

    SqliteDatabase data(home + QStringLiteral("/data/data.sqlite"));
    QElapsedTimer catchUp;
    catchUp.start();
    while (catchUp.elapsed() < CatchUpTimeoutMs) {
        bool all = true;
        for (const Doser& d : dosers)
            all = all && qAbs(taskSum(data, d) - d.expectedKgAt(d.end)) <= 0.01;
        if (all)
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
        return ok;
    };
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
    // One line per doser: its Task sum against its controller's counter, and
    // whether the sum ever led during the run.
    int dosersPassed = 0;
    int resets = 0;
    int resetsUnbooked = 0;
    int reanchorsMissed = 0;
    QStringList faultsPerDoser;
    for (Doser& d : dosers) {
        d.taskKg = taskSum(data, d);
        const double expectedKg = d.expectedKgAt(d.end);
        const QString rows = scalar(
            data, QStringLiteral("SELECT COUNT(*) FROM Task WHERE batch_id = ? AND doser_id = ?"),
            {d.periodId, d.id});
        const bool sumOk = qAbs(d.taskKg - expectedKg) <= 0.01;
        const bool leadOk = d.firstDivergence.isEmpty();
        const bool resetsOk = d.resetsUnbooked == 0 && d.reanchorsMissed == 0;
        const bool ok =
            check(sumOk && leadOk && resetsOk,
                  QStringLiteral(
                      "doser %1 (%2): Task sum of the open period %3 kg, counter difference "
                      "%4 kg (%5 -> %6, %7 digits, unit %8), difference %9 kg; %10; doses "
                      "uploaded %11, Task rows %12, faults %13, counter resets %14 (not booked "
                      "before a stop %15, discontinuity lines missing %16)")
                      .arg(d.id, d.address)
                      .arg(d.taskKg, 0, 'f', 3)
                      .arg(expectedKg, 0, 'f', 3)
                      .arg(d.begin)
                      .arg(d.end)
                      .arg(d.digits)
                      .arg(d.unit)
                      .arg(d.taskKg - expectedKg, 0, 'f', 4)
                      .arg(leadOk ? QStringLiteral("the Task sum never led the counter difference")
                                  : QStringLiteral("first divergence %1, largest lead %2 kg")
                                        .arg(d.firstDivergence)
                                        .arg(d.largestLead, 0, 'f', 3))
                      .arg(d.doses)
                      .arg(rows)
                      .arg(d.faults)
                      .arg(d.resets)
                      .arg(d.resetsUnbooked)
                      .arg(d.reanchorsMissed));
        if (ok)
            ++dosersPassed;
        resets += d.resets;
        resetsUnbooked += d.resetsUnbooked;
        reanchorsMissed += d.reanchorsMissed;
        const QString largest =
            scalar(data,
                   QStringLiteral(
                       "SELECT printf('%s at %s %s', uploaded_weight, date, time) FROM Task "
                       "WHERE doser_id = ? ORDER BY CAST(uploaded_weight AS REAL) DESC LIMIT 1"),
                   {d.id});
        say(QStringLiteral("doser %1: largest Task row: %2 (set dose %3)")
                .arg(d.id, largest, d.doseText));
    }
    say(QStringLiteral("dosers passed %1 of %2; counter resets %3, database locks %4; not booked "
                       "before a stop %5, discontinuity lines missing %6")
            .arg(dosersPassed)
            .arg(doserCount)
            .arg(resets)
            .arg(locks)
            .arg(resetsUnbooked)
            .arg(reanchorsMissed));

    // Every Task row belongs to its doser's open period.
    const QString otherRows = scalar(
        data, QStringLiteral("SELECT COUNT(*) FROM Task t WHERE NOT EXISTS (SELECT 1 FROM Batch b "
                             "WHERE b.uploaded_weight_total_end IS NULL AND b.id = t.batch_id AND "
                             "b.doser_id = t.doser_id)"));
    const QString nonPositive = scalar(
        data, QStringLiteral("SELECT COUNT(*) FROM Task WHERE CAST(uploaded_weight AS REAL) <= 0"));
    const QString periods = scalar(data, QStringLiteral("SELECT COUNT(*) FROM Batch"));
    const QString rows = scalar(data, QStringLiteral("SELECT COUNT(*) FROM Task"));
    const QString sameStamp =
        scalar(data, QStringLiteral(
                         "SELECT COUNT(*) FROM (SELECT 1 FROM Task GROUP BY batch_id, doser_id, "
                         "date, time, uploaded_weight HAVING COUNT(*) > 1)"));
    check(periods == QString::number(doserCount) && otherRows == QLatin1String("0"),
          QStringLiteral("%1 periods for %2 dosers, %3 Task rows outside their doser's open period")
              .arg(periods)
              .arg(doserCount)
              .arg(otherRows));
    check(nonPositive == QLatin1String("0"),
          QStringLiteral("%1 Task rows without a positive weight").arg(nonPositive));
    int doses = 0;
    for (const Doser& d : dosers) {
        doses += d.doses;
        faultsPerDoser << QStringLiteral("%1 %2").arg(d.id).arg(d.faults);
    }
    say(QStringLiteral("doses uploaded %1; Task rows %2; row groups with equal period, doser, "
                       "date, time and weight %3")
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
    say(QStringLiteral("actions: %1; faults per doser: %2; station starts %3, kills %4, "
                       "unexpected exits %5")
            .arg(a.join(QStringLiteral(", ")), faultsPerDoser.join(QStringLiteral(", ")))
            .arg(station.starts)
            .arg(station.kills)
            .arg(station.unexpectedExits));
    check(station.unexpectedExits == 0, QStringLiteral("the station never ended by itself"));
    say(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    return pass ? 0 : 1;
}
