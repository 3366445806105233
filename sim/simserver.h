#pragma once
// The simulated controller as a process: serves the bus on a pseudo-terminal
// it creates (or on an existing serial device), keeps the model running in
// real time, and takes text commands from standard input and/or a control
// FIFO. One or several controllers share the line (see SimLine). POSIX only.
//
// One thread: run() owns every descriptor and returns when asked to stop
// (SIGINT, SIGTERM, SIGHUP, "quit", end of a control standard input).
#include "sim/b358responder.h"
#include "sim/simline.h"

#include <QString>

namespace B358Sim
{

struct ServerOptions {
    QString port;        // serve this serial device; empty: create a pseudo-terminal
    QString link;        // also make a symbolic link to the pseudo-terminal here
    QString controlFifo; // read commands from this FIFO (made when missing)
    enum class Stdin { Auto, On, Off } stdinControl = Stdin::Auto;
    bool wireTime = false;
    bool verbose = false; // trace every request and reply on standard error
    // The controllers on the line, one per address; empty: one at 1.0.0.0.
    QList<SimAddress> addresses;
};

// How often the model is advanced while nothing else happens.
inline constexpr int IdleTickMs = 20;
// Reply bytes waiting for the line beyond this are dropped (nobody reads).
inline constexpr int MaxPendingOutput = 65536;

class SimServer
{
public:
    explicit SimServer(const ServerOptions& options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Opens the line, prints its path as the first line of standard output
    // and serves until stopped. Returns the process exit code.
    int run();

    // The commands on the line itself (a pulled and replugged adapter), one
    // line each, for --help.
    static QString lineCommandHelp();

private:
    bool openPseudoTerminal();
    bool openSerialDevice();
    bool makeLink();
    bool openControlFifo();
    bool stdinIsControl() const;
    void cleanUp();
    void advanceModel(qint64 nowUs);
    void handleBusInput(qint64 nowUs);
    void flushDueOutput(qint64 nowUs);
    void writePending();
    bool handleControlInput(int fd, QByteArray& buffer, bool* endOfInput);
    // "unplug" / "replug": the answer, or an empty text for other commands.
    QString lineCommand(const QString& line);
    void trace(const char* direction, const QByteArray& bytes) const;

    ServerOptions m_options;
    SimLine m_line;
    int m_busFd = -1;
    int m_slaveFd = -1; // kept open so that the station may close and reopen the port
    QString m_linePath;
    bool m_linkMade = false;
    int m_fifoFd = -1;
    bool m_fifoMade = false;
    bool m_stdinControl = false;
    bool m_savedTermios = false;
    QByteArray m_savedTermiosBytes;
    qint64 m_startUs = 0;
    QList<B358Responder::Output> m_scheduled; // sorted by due time
    QByteArray m_pending;                     // due bytes not yet written
    QByteArray m_stdinBuffer;
    QByteArray m_fifoBuffer;
};

// Monotonic clock in microseconds.
qint64 monotonicUs();

} // namespace B358Sim
