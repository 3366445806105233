#pragma once
// The worker of one serial port: the only thread that writes requests to the
// port and reads its replies. Every link of the port posts its requests into
// the worker's queue; the worker serves them strictly in the order posted,
// one transaction on the wire at a time, calling the posting link's framing
// and decoding (SerialSchedule::serve) on its thread, so the replies reach
// the links' receivers as queued signals.
//
// Reconfiguring the port (rate, time-outs, reopening it, closing a lost one)
// happens only while the port is held: a hold is queued like a request, so it
// takes effect between the requests posted before it and those posted after
// it, and no request is on the wire while it lasts.
//
// A request whose wait for the wire ran into one transaction longer than the
// port's replyWaitTimeout is not written: its link reports -8, as a sender
// that could not get the port in time. At most maxQueuedRequests wait.
//
// There is one worker per port, shared by its links (forPort()); it ends when
// the last link (or port keeper) lets it go.
//
// The transactions run on the worker's thread, in runs: one event of its
// event loop serves the requests waiting and those posted meanwhile (by the
// replies' receivers on that thread, which decide the next request right
// after an answer) back to back, until the queue is empty, a hold is
// granted, a transaction's reply read was delayed (a rest: the poller has
// nothing before a known moment) or the run has lasted runBudgetMs. Then
// other work of that thread (timers, queued calls) runs before the next
// run. That thread is either the worker's own or one the worker is hosted
// on (forPort(port, host)): the line's thread. On its own thread, a request
// posted from the thread itself outside a run is served when it returns to
// its event loop; holdPort() called there first serves the requests posted
// before it, at once, and setting a hold never blocks that thread's event
// loop.
//
// Threads: made and destroyed on any thread (a hosted worker on its host,
// or after the host ended); every public call is safe from any thread (the
// queue and the state are under one mutex). Posting never waits for the
// wire; holdPort() waits for the requests posted before it.
// Ownership: owns its own thread (when not hosted), the object that receives
// its events on that thread, and the queue (request bytes by value). The
// port, the host thread and the links are not owned; a link detaches before
// it goes.
#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QObject;
class QThread;
class SerialPort;
class SerialSchedule;

class BusWorker
{
public:
    // Requests waiting in the queue at most; a further one is refused (-8).
    static constexpr int maxQueuedRequests = 1000;
    // A run of transactions served back to back in one event of the
    // worker's thread starts no further one after this long (the default of
    // setRunBudgetMs): the thread's timers and queued calls wait no longer
    // than that and one transaction.
    static constexpr int runBudgetMs = 50;

    // The worker of the port, created when the port has none: on its own
    // thread, or on `host` (which must run an event loop) when given. An
    // existing worker stays where it is.
    static std::shared_ptr<BusWorker> forPort(SerialPort* port, QThread* host = nullptr);
    // The replyWaitTimeout of the port's worker, or 0 when it has none.
    static int replyWaitTimeoutOf(const SerialPort* port);

    ~BusWorker();
    BusWorker(const BusWorker&) = delete;
    BusWorker& operator=(const BusWorker&) = delete;

    SerialPort* port() const { return m_port; }
    // The thread the transactions run on.
    QThread* thread() const { return m_thread; }
    bool isHosted() const { return !m_ownThread; }

    // Appends a request of `owner`; false (nothing queued) when the queue is
    // full. Never waits.
    bool post(SerialSchedule* owner, const quint8* request, int length, int replySize,
              int replyCount);
    // Ends the owner's transaction on the wire at the next byte boundary and
    // waits until its replies are handed over; nothing when it has none there.
    void cutShort(SerialSchedule* owner);
    // Drops the owner's waiting requests (nothing is emitted for them), then
    // cuts its transaction on the wire short. After this the worker no longer
    // touches the owner.
    void detach(SerialSchedule* owner);

    // Exclusive use of the port for the calling thread, in queue order: waits
    // at most waitMs for the requests posted before. True when held; then
    // releasePort() must follow. False: the hold is withdrawn, nothing held.
    bool holdPort(int waitMs);
    // The hold only when nothing waits or is on the wire; never waits.
    bool tryHoldIdlePort();
    void releasePort();

    // Nothing waiting, on the wire or holding the port.
    bool isIdle() const;
    // The latest request posted, while it still waits in the queue, reads
    // its reply no sooner than delayMs (at most the port's read time-out)
    // after it is written, unless another request waits behind it when it
    // is served. For a poller that has nothing to send before a known
    // moment: it then handles the reply and sends its next request in one
    // wake-up of the thread instead of two. False when no such request
    // waits (it was served already).
    bool delayLastReplyRead(int delayMs);
    // The same for the port's worker; false when the port has none.
    static bool delayLastReplyReadOf(const SerialPort* port, int delayMs);

    // The run's budget (runBudgetMs unless set; at least 0: one
    // transaction a run).
    void setRunBudgetMs(int ms) { m_runBudgetMs.store(std::max(0, ms)); }

    // A transaction is on the wire (written, reception running).
    bool isTransacting() const;
    // Requests of the owner waiting or on the wire.
    int pendingOf(const SerialSchedule* owner) const;

    // Longest wait of a request for the wire (and of the main window for an
    // answer): 2 x the port's read time-out. Longest expected wait for a
    // transaction to end when cut short: 4 x the read time-out.
    quint16 replyWaitTimeout() const { return m_replyWaitTimeout.load(); }
    quint16 linkStopTimeout() const { return m_linkStopTimeout.load(); }
    // Both from the port's current read time-out (a link joining the port).
    void takeTimeoutsFromPort();
    // replyWaitTimeout after the read time-out was set to `readTimeoutMs`.
    void readTimeoutChanged(int readTimeoutMs);

private:
    struct Item {
        SerialSchedule* owner = nullptr; // null: a hold
        QByteArray request;
        int replySize = 0;
        int replyCount = 0;
        qint64 postedAt = 0;
        bool late = false; // a transaction held the wire too long meanwhile
        int readDelayMs = 0; // see delayLastReplyRead()
        quint64 holdId = 0;
    };

    BusWorker(SerialPort* port, QThread* host);
    // The port's worker, or null when it has none (none is made).
    static std::shared_ptr<BusWorker> existingFor(const SerialPort* port);
    // On the worker's thread: a run of the queue's items (transactions, or
    // granting a hold, which ends the run), then the next event when more
    // wait.
    void serveNext();
    // Asks the worker's thread for serveNext() unless it is asked already.
    // Under the mutex.
    void schedule(std::unique_lock<std::mutex>& lock);
    // Takes the front item and serves it; the lock is released while the
    // transaction runs. Under the mutex, the queue not empty, not held.
    // True when the transaction's reply read was delayed.
    bool serveFront(std::unique_lock<std::mutex>& lock);
    bool onWorkerThread() const;
    void markLate(qint64 started, qint64 ended);
    void waitForOwner(const SerialSchedule* owner, std::unique_lock<std::mutex>& lock);

    SerialPort* const m_port;
    QThread* m_thread = nullptr;
    bool m_ownThread = false;
    QObject* m_receiver = nullptr; // lives on m_thread
    QElapsedTimer m_clock;
    std::atomic<quint16> m_replyWaitTimeout;
    std::atomic<quint16> m_linkStopTimeout;
    std::atomic<int> m_runBudgetMs{runBudgetMs};

    // Standard primitives rather than Qt's: thread checkers see every wait.
    mutable std::mutex m_mutex;
    std::condition_variable m_done; // a transaction ended, or a hold granted
    std::deque<Item> m_queue;
    int m_queuedRequests = 0;
    SerialSchedule* m_current = nullptr; // owner of the transaction on the wire
    std::atomic<bool> m_cut{false};      // end the transaction on the wire
    bool m_held = false;
    quint64 m_grantedHold = 0;
    quint64 m_nextHoldId = 1;
    bool m_stopping = false;
    bool m_scheduled = false; // a serveNext() event is on its way
    bool m_running = false;   // serveNext() serves a run: it takes what is posted
};
