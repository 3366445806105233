#pragma once
// Runs the simulated controller (LINE_STATION_SIM) on a pseudo-terminal for a
// test: the slave path is the first line it prints; commands go through its
// control FIFO and each answers one line on its standard output.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

class SimProcess
{
public:
    // Longest wait for the simulator's start and for a command's answer.
    static constexpr int startTimeoutMs = 10000;
    static constexpr int commandTimeoutMs = 5000;

    // extraArguments go to the simulator after the control arguments.
    bool start(const QString& folder, const QStringList& extraArguments = {})
    {
        const QString program = qEnvironmentVariable("LINE_STATION_SIM");
        if (program.isEmpty())
            return false;
        m_fifo = folder + QStringLiteral("/sim-control");
        m_process.start(program, QStringList{QStringLiteral("--no-stdin"),
                                             QStringLiteral("--control"), m_fifo} +
                                     extraArguments);
        if (!m_process.waitForStarted(startTimeoutMs))
            return false;
        m_slave = readLine();
        // The FIFO exists once the simulator has opened it.
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(m_fifo) && t.elapsed() < startTimeoutMs)
            QThread::msleep(10);
        return !m_slave.isEmpty() && QFile::exists(m_fifo);
    }

    QString slavePath() const { return m_slave; }

    // Sends one control command; returns its answer line.
    QString command(const QString& text)
    {
        QFile fifo(m_fifo);
        if (!fifo.open(QIODevice::WriteOnly))
            return QString();
        fifo.write((text + QLatin1Char('\n')).toUtf8());
        fifo.close();
        return readLine();
    }

    ~SimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(startTimeoutMs))
                m_process.kill();
            m_process.waitForFinished(startTimeoutMs);
        }
    }

private:
    QString readLine()
    {
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < commandTimeoutMs)
            m_process.waitForReadyRead(100);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QString m_fifo;
    QString m_slave;
};
