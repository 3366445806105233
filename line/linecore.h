#pragma once
// LineCore: the whole dosing line without a screen, built from a LineConfig:
// the bus port and its keeper (a port whose adapter goes away is closed and
// opened again), one B358 device per doser, the DoserStation (records, poll
// loop, operator commands, alarms, history step), the weight history and
// the event log, and the plant feed. The window, the benchmarks and the
// headless tests build their line through it and take it down with stop().
//
// start() runs the steps in order; each step is also public for the window's
// tests that build a line in parts (a closed port, databases only):
//   openPort → createDosers → openHistory / openEventLog → startPlantFeed →
//   startPolling.
// A port that does not open does not stop the line: the failure is logged
// with the device tried, the port keeper opens the port as soon as it
// appears (PortKeeper::awaitPort), and until then the dosers' requests go
// unanswered, so their values are not current and commands are refused
// (start() and openPort() return false).
// stop() ends polling after the pass under way and books it (the history
// step runs once more), stops the plant feed, removes the dosers, closes the
// databases and ends the line's thread; the port is closed when the core
// goes. A stopped core can be started again.
//
// Threads: with LineConfig::ownThread the line runs on the acquisition
// thread that the core owns (started with the core and by start(), ended by
// stop()): the poll loop decides every next request there right after the
// answer, and the alarms, the history step and the plant feed run there
// every pass, whatever the screen does. The port's bus worker runs on the
// same thread: the transactions are written and read there, so no other
// thread wakes between an answer and the next request. The core itself and its methods
// belong to the thread that made it (the GUI thread), which reaches the line
// only through call() (runs a function on the line's thread and waits for
// it: the line never waits for the screen), post() (queues it) and the
// station's signals, which arrive queued with a snapshot of the doser. The
// objects returned by the accessors live on the line's thread: use them only
// in call()/post() or through queued connections. Without ownThread
// everything runs on the caller's thread and call()/post() call directly.
//
// Ownership: owns the port, the keeper, the devices, the station, both
// databases, the plant feed and the thread.
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "line/lineconfig.h"
#include "platform/threadcall.h"
#include "station/dosersnapshot.h"

class B358;
class BusWorker;
class DoserStation;
class PlantFeed;
class PortKeeper;
class QThread;
class SerialPort;
class SqliteDatabase;

class LineCore : public QObject
{
    Q_OBJECT
public:
    // Longest wait for the line's thread to end after stop() has taken the
    // line down.
    static constexpr int kThreadEndTimeoutMs = 5000;

    explicit LineCore(const LineConfig& config, QObject* parent = nullptr);
    ~LineCore() override;

    const LineConfig& config() const { return m_config; }
    int doserCount() const { return int(m_config.dosers.size()); }

    // Every step below in order; false when the port did not open (the
    // rest is done all the same).
    bool start();
    void stop();

    // ---- the steps of start()
    // Opens the port under the configured name with the read time-out and
    // sets up its keeper; false when it does not open: then the failure is
    // logged (portError()) and the keeper tries again until it opens.
    bool openPort();
    // "порт COM1 (/dev/ttyUSB0) не открыт: …" of the last failed open, or
    // empty.
    QString portError() const;
    static QString portNotOpenText(const QString& name, const QString& device, const QString& why);
    static QString portOpenedText(const QString& name, const QString& device);
    // One B358 per configured doser, handed to the station ("дозатор k");
    // nothing when the dosers exist already.
    void createDosers();
    // The weight history and the event log in the data folder; false when
    // the database could not be opened and set up (the object may exist,
    // for a read-only file, so that the caller can say why).
    bool openHistory();
    bool openEventLog();
    // Reads plant.ini and publishes when it names a broker; true when the
    // feed runs.
    bool startPlantFeed();
    // Devices active, the poll loop's pass timer running.
    void startPolling();
    // Devices inactive, the pass timer stopped (the pass under way ends).
    void stopPolling();

    // ---- the line's thread
    // The thread the line runs on (the core's own thread without ownThread).
    QThread* lineThread() const;
    // Runs fn on the line's thread and waits for its result.
    template <class F> auto call(F&& fn) { return ThreadCall::call(m_anchor, std::forward<F>(fn)); }
    // Queues fn to the line's thread (runs it at once without ownThread).
    template <class F> void post(F&& fn) { ThreadCall::post(m_anchor, std::forward<F>(fn)); }
    // Writes one event-log row (queued).
    void log(const QString& text);
    // The row that stop() writes as the event log's last, after the last
    // pass is booked and anything its answers logged (such as the exit of
    // the program); empty: none.
    void setLastLogLine(const QString& text) { m_lastLogLine = text; }
    // A copy of the doser's record and freshness, taken on the line's thread.
    DoserSnapshot snapshot(int doser);

    SerialPort* port() const { return m_port.get(); }
    // Null until the port opened.
    PortKeeper* portKeeper() const { return m_keeper; }
    DoserStation* station() const { return m_station; }
    const QList<B358*>& dosers() const { return m_dosers; }
    SqliteDatabase* historyDb() const { return m_history.get(); }
    SqliteDatabase* eventLogDb() const { return m_eventLog.get(); }
    // Null while no broker is configured (or plant.ini is bad).
    PlantFeed* plantFeed() const { return m_plantFeed; }

    // "дозатор k" (k from 1) in the language of the moment.
    static QString doserName(int doser);
    // Gives the dosers their names again (after a language change; queued).
    void renameDosers();

private:
    // Starts the line's thread when it is not running (ownThread only).
    void ensureThread();
    // The port's configured timings, after it opened late (line's thread).
    void setPortTimings();
    // The bodies of stop() and the destructor, on the line's thread.
    void takeDown();

    LineConfig m_config;
    // Lives on the line's thread: the context of call() and post().
    QObject* m_anchor = nullptr;
    QThread* m_thread = nullptr;
    std::unique_ptr<SerialPort> m_port;
    // With ownThread, the port's bus worker runs on the line's thread.
    std::shared_ptr<BusWorker> m_worker;
    PortKeeper* m_keeper = nullptr;
    QString m_portError; // line's thread
    QString m_lastLogLine; // set on the core's thread, read by stop()'s call
    DoserStation* m_station = nullptr;
    QList<B358*> m_dosers;
    std::unique_ptr<SqliteDatabase> m_history;
    std::unique_ptr<SqliteDatabase> m_eventLog;
    PlantFeed* m_plantFeed = nullptr;
};
