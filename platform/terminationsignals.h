#pragma once
// TerminationSignals: SIGTERM (systemctl stop, an upgrade, a reboot) and
// SIGINT (Ctrl+C in a terminal) as a Qt signal, so that the station can stop
// the way its window's own close does instead of dying in the middle of its
// work.
//
// The C signal handler only writes the signal's number into a pipe (the
// self-pipe: write() is async-signal-safe); a QSocketNotifier on the pipe's
// read end emits received() from the event loop. The handlers are installed
// with SA_RESETHAND: the first signal is handled, a second one of the same
// kind ends the process the default way, so a stop that hangs can still be
// forced from the terminal.
//
// Thread affinity: create it in the GUI thread, after the application object
// and before the event loop; received() is emitted in that thread. At most
// one object at a time (the pipe is process-wide); it owns the pipe and puts
// the default handlers back when destroyed. On Windows installed() is false
// and nothing is caught.
#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // True when both handlers are in place.
    bool installed() const { return m_installed; }
    // "SIGTERM", "SIGINT" or the number.
    static QString name(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
