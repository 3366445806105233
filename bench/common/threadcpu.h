#pragma once
// CPU time of this process's threads by thread name, from the scheduler's
// own accounting (/proc/self/task/<tid>/schedstat, nanoseconds on the CPU),
// which is finer than the clock-tick counts of /proc/<pid>/stat. Linux only;
// elsewhere the snapshot is empty. Any thread; owns nothing.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <cstdio>

namespace ThreadCpu
{
// Nanoseconds on the CPU so far, summed per thread name (threads of one
// name, e.g. a pool, together).
inline QMap<QString, qint64> snapshot()
{
    QMap<QString, qint64> ns;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        ns[name] += stat.readAll().split(' ').value(0).toLongLong();
    }
    return ns;
}

// Prints each thread's share of one core between two snapshots; the main
// thread is the one named like the program.
inline void print(const QMap<QString, qint64>& before, const QMap<QString, qint64>& after,
                  double seconds)
{
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const double share = (it.value() - before.value(it.key())) / (seconds * 1e9) * 100.0;
        if (share >= 0.005)
            std::printf("    thread %-16s %.2f %% of one core\n", qPrintable(it.key()), share);
    }
}
} // namespace ThreadCpu
