#pragma once
// Keeps the bus port usable when its device goes away and comes back (a
// USB-RS-485 adapter pulled and plugged in again, a line hung up): after
// goneLimit transfers in a row found the device gone, it closes the port and
// tries to open it again under the same name, first after reopenFirstDelayMs
// and then at doubling intervals up to reopenMaxDelayMs, until it opens.
// The loss and the return are announced once each (portLost, portRestored)
// and logged in the category "line.link.port"; the links simply find the
// port open again and polling goes on by itself.
//
// While the port works the keeper sleeps: the port tells it (from the
// worker thread, queued to the keeper's) of every transfer that found the
// device gone, and only then does it look at the gone count.
//
// The keeper is a client of the port's worker (bus/busworker.h): the port is
// closed and opened only while the keeper holds it, which it takes only when
// no request waits or is on the wire, so never under a transaction; when the
// port is in use, the step is tried again after watchIntervalMs.
//
// Threads: GUI thread only (the port's open and close belong there); the
// gone count it watches is written by the port's worker thread, which also
// calls the keeper's gone watcher (it only posts a step). Ownership: the
// timer is a child; holds a share of the port's worker; the port is not
// owned and must outlive the keeper (the keeper's destructor removes its
// gone watcher from the port).
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class BusWorker;
class SerialPort;

class PortKeeper : public QObject
{
    Q_OBJECT
public:
    // Transfers in a row that found the device gone before the port is
    // taken as lost.
    static constexpr int goneLimit = 3;
    // Wait before the next look at a port whose device is gone while the
    // port was in use.
    static constexpr int watchIntervalMs = 200;
    // First wait before opening a lost port again; doubled after every
    // failed attempt, up to the longest wait.
    static constexpr int reopenFirstDelayMs = 500;
    static constexpr int reopenMaxDelayMs = 8000;
    // Wait between attempts to open a port that was not there at the start
    // (an adapter that appears some seconds after boot): it is opened at
    // most this long after it appears.
    static constexpr int awaitIntervalMs = 1000;

    explicit PortKeeper(SerialPort* port, QObject* parent = nullptr);
    ~PortKeeper() override;

    bool isPortLost() const { return m_lost; }
    // The port did not open under `name` at the start: it is tried again
    // every awaitIntervalMs until it opens (portOpened); meanwhile requests
    // get no answer, as on a lost port.
    void awaitPort(const QString& name);
    bool isAwaiting() const { return m_awaiting; }
    // Wait before the next attempt while the port is lost.
    int reopenDelayMs() const { return m_delayMs; }
    // A next look at the port is due on the timer (a loss being handled);
    // false while the port works.
    bool hasStepDue() const { return m_timer.isActive(); }

    // "%1: потеряна связь с COM портом" / "%1: связь с COM портом
    // восстановлена" with the port's name.
    static QString portLostText(const QString& name);
    static QString portRestoredText(const QString& name);

signals:
    // The port's device is gone and the port was closed (once per loss).
    void portLost(QString name);
    // The port was opened again under its name (once per loss).
    void portRestored(QString name);
    // The port awaited since the start opened.
    void portOpened(QString name);

private:
    void step();
    void watch();
    void reopen();
    SerialPort* m_port;
    bool m_awaiting = false; // lost since the start: never opened yet
    std::shared_ptr<BusWorker> m_worker;
    QTimer m_timer;
    QString m_name; // of the lost port
    bool m_lost = false;
    bool m_inStep = false;    // close and open wait with events: no nested step
    bool m_stepAgain = false; // a step was asked for during one
    int m_delayMs = reopenFirstDelayMs;
};
