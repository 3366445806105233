#pragma once
// Test helper: one running b358-sim (the binary named by LINE_STATION_SIM),
// its line path and its command answers. Lives on the test's thread.
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <time.h>

namespace SimTest
{

// Limits of the waits (never asserted as timings).
constexpr int kStartTimeoutMs = 5000;
constexpr int kExitTimeoutMs = 5000;

inline qint64 nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One running simulator; terminated (then killed) when destroyed.
class Sim
{
public:
    bool start(const QStringList& args)
    {
        const QString program = qEnvironmentVariable("LINE_STATION_SIM");
        if (program.isEmpty() || !QFileInfo(program).isExecutable())
            return false;
        process.start(program, args);
        if (!process.waitForStarted(kStartTimeoutMs))
            return false;
        path = readLine();
        return !path.isEmpty();
    }
    ~Sim()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(kExitTimeoutMs))
                process.kill();
            process.waitForFinished();
        }
    }
    QString readLine(int timeoutMs = kStartTimeoutMs)
    {
        const qint64 end = nowMs() + timeoutMs;
        while (!process.canReadLine() && nowMs() < end)
            process.waitForReadyRead(int(std::max<qint64>(1, end - nowMs())));
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    // Sends one command on standard input and returns its answer line.
    QString command(const QString& line)
    {
        process.write(line.toUtf8() + '\n');
        process.waitForBytesWritten();
        return readLine();
    }
    QProcess process;
    QString path;
};

} // namespace SimTest
