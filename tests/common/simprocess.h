#pragma once
// Test helper: one running b358-sim (the binary named by LINE_STATION_SIM),
// its line path and its command answers. Commands go either to its standard
// input (start, command) or, when the simulator runs without standard input,
// through its control FIFO (startWithControl, controlCommand); each command
// answers one line on its standard output. Lives on the test's thread; owns
// the simulator process.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <time.h>

namespace SimTest
{

// Limits of the waits (never asserted as timings).
constexpr int kStartTimeoutMs = 5000;
constexpr int kExitTimeoutMs = 5000;
// Start and answer limits of a simulator driven through its control FIFO.
constexpr int kControlStartTimeoutMs = 10000;
constexpr int kControlCommandTimeoutMs = 5000;
// Poll step while waiting for the control FIFO to appear.
constexpr int kFifoPollMs = 10;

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
    // Starts the simulator without standard input, its control FIFO in
    // `folder`; true once the line path is known and the FIFO exists.
    // extraArguments go to the simulator after the control arguments.
    bool startWithControl(const QString& folder, const QStringList& extraArguments = {})
    {
        const QString program = qEnvironmentVariable("LINE_STATION_SIM");
        if (program.isEmpty())
            return false;
        fifo = folder + QStringLiteral("/sim-control");
        process.start(program,
                      QStringList{QStringLiteral("--no-stdin"), QStringLiteral("--control"), fifo} +
                          extraArguments);
        if (!process.waitForStarted(kControlStartTimeoutMs))
            return false;
        path = readLine(kControlCommandTimeoutMs);
        // The FIFO exists once the simulator has opened it.
        const qint64 end = nowMs() + kControlStartTimeoutMs;
        while (!QFile::exists(fifo) && nowMs() < end)
            QThread::msleep(kFifoPollMs);
        return !path.isEmpty() && QFile::exists(fifo);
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
    // Sends one command on standard input and returns its `count` answer
    // lines (a command to several simulated controllers answers one line
    // each); a missing line reads as an empty text.
    QStringList commandLines(const QString& line, int count)
    {
        process.write(line.toUtf8() + '\n');
        process.waitForBytesWritten();
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << readLine();
        return lines;
    }
    // Sends one command through the control FIFO and returns its answer line.
    QString controlCommand(const QString& line)
    {
        QFile control(fifo);
        if (!control.open(QIODevice::WriteOnly))
            return QString();
        control.write((line + QLatin1Char('\n')).toUtf8());
        control.close();
        return readLine(kControlCommandTimeoutMs);
    }
    QProcess process;
    QString path;
    QString fifo;
};

} // namespace SimTest
