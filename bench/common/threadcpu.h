#pragma once
// CPU time of a process from its clock-tick counts, and CPU time and
// wake-ups of this process's threads by thread name, from the
// scheduler's own accounting (/proc/self/task/<tid>/schedstat: nanoseconds
// on the CPU, finer than the clock-tick counts of /proc/<pid>/stat; and the
// voluntary context switches of .../status: each one a sleep that a wake-up
// ended). Linux only; elsewhere the snapshot is empty. Any thread; owns
// nothing.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace ThreadCpu
{
// utime + stime of a process in clock ticks (/proc/<pid>/stat), or -1.
inline long long processTicks(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // Fields after the command name (which may hold blanks) start after ')'.
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); utime is field 14, stime field 15.
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

struct Usage {
    qint64 ns = 0;     // on the CPU
    qint64 sleeps = 0; // voluntary context switches
};

// Usage so far, summed per thread name (threads of one name, e.g. a pool,
// together).
inline QMap<QString, Usage> snapshot()
{
    QMap<QString, Usage> usage;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly) ||
            !status.open(QIODevice::ReadOnly))
            continue;
        Usage& u = usage[QString::fromUtf8(comm.readAll()).trimmed()];
        u.ns += stat.readAll().split(' ').value(0).toLongLong();
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                u.sleeps += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return usage;
}

// Prints each thread's share of one core and its wake-ups per second
// between two snapshots; the main thread is the one named like the program.
inline void print(const QMap<QString, Usage>& before, const QMap<QString, Usage>& after,
                  double seconds)
{
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const Usage was = before.value(it.key());
        const double share = (it.value().ns - was.ns) / (seconds * 1e9) * 100.0;
        if (share >= 0.005)
            std::printf("    thread %-16s %.2f %% of one core, %.0f wake-ups/s\n",
                        qPrintable(it.key()), share, (it.value().sleeps - was.sleeps) / seconds);
    }
}

// One measuring window: the CPU share of this process and of another one
// (the simulator) between start() and finish(), and this process's threads.
class Window
{
public:
    explicit Window(qint64 otherPid)
        : m_selfPid(QString::number(QCoreApplication::applicationPid())),
          m_otherPid(QString::number(otherPid))
    {
    }
    void start()
    {
        m_self0 = processTicks(m_selfPid);
        m_other0 = processTicks(m_otherPid);
        m_threads0 = snapshot();
        m_clock.start();
    }
    void finish()
    {
        m_seconds = m_clock.elapsed() / 1000.0;
        m_self1 = processTicks(m_selfPid);
        m_other1 = processTicks(m_otherPid);
        m_threads1 = snapshot();
    }
    double seconds() const { return m_seconds; }
    // Shares of one core, in per cent.
    double selfCpu() const { return share(m_self1 - m_self0); }
    double otherCpu() const { return share(m_other1 - m_other0); }
    void printThreads() const { print(m_threads0, m_threads1, m_seconds); }
    // Wake-ups (voluntary context switches) in the window: of every thread
    // of this process together, and of the threads of one name.
    qint64 wakeups() const
    {
        qint64 n = 0;
        for (auto it = m_threads1.cbegin(); it != m_threads1.cend(); ++it)
            n += it.value().sleeps - m_threads0.value(it.key()).sleeps;
        return n;
    }
    qint64 wakeupsOf(const QString& thread) const
    {
        return m_threads1.value(thread).sleeps - m_threads0.value(thread).sleeps;
    }
    // The name of this process's main thread (the program's, cut as the
    // kernel cuts it).
    static QString mainThreadName()
    {
        QFile comm(QStringLiteral("/proc/self/comm"));
        return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed()
                                              : QString();
    }

private:
    double share(long long ticks) const
    {
        return ticks / double(sysconf(_SC_CLK_TCK)) / m_seconds * 100.0;
    }
    QString m_selfPid;
    QString m_otherPid;
    QElapsedTimer m_clock;
    double m_seconds = 0;
    long long m_self0 = 0, m_self1 = 0, m_other0 = 0, m_other1 = 0;
    QMap<QString, Usage> m_threads0, m_threads1;
};
} // namespace ThreadCpu
