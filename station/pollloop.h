#pragma once
// PollLoop: the station's bus polling, the one owner of the bus traffic of
// its devices. Each device is a doser of its BusSchedule, which decides the
// order: the operator's queued writes first (at the next request, in queue
// order), then the reads queued once (such as a panel's read-back after its
// write), then what the schedule hands out: every pass the fast reads of
// the working dosers, then of the idle ones, one read of each full update
// under way, the next read of the panel device's own lists while its
// controller panel is on screen (Device::pollNext), and every second pass
// each doser's next slow entry; between passes the probe of a doser whose
// connection is lost (once a second, when it shares the bus) and the rest
// of a full update. Each request is sent alone: the loop goes on when an
// answer arrives (answerArrived()) or when replyWaitTimeout() has passed,
// whichever comes first. Passes start by themselves on the period's grid
// while the loop runs (start()); runPass() starts one at once. Passes go on
// whatever the screen shows, so every pass is booked (passFinished). When
// a request is the last one before the next pass falls due, the line's
// thread reads its answer at that moment rather than when it arrives
// (passResting first): the answer and the next pass then cost the thread
// one wake-up instead of two, and the pass keeps its grid.
//
// Thread affinity: the thread it lives on (the line's thread in the
// station); it never blocks and runs no nested event loop. Ownership: owns
// the write and read-once queues, the poll lists, the schedule and its two
// timers; the devices are not owned (clear() before they go).
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

#include "station/busschedule.h"
#include "station/commandqueueentry.h"

class VELK21Device;

class PollLoop : public QObject
{
    Q_OBJECT
public:
    // Period of the passes.
    static constexpr int passPeriodMs = 50;
    // Wait for one answer when the port has no worker yet (2 x the
    // station's read time-out of 50 ms, as the port's worker computes it).
    static constexpr int defaultReplyWaitTimeoutMs = 2 * 50;
    // Longest wait for one answer without a port at hand.
    static int replyWaitTimeout();
    // Longest wait for an answer of the device: its port worker's reply
    // wait time-out.
    static int replyWaitTimeout(const VELK21Device* device);

    using Reads = QList<QPair<int, int>>;

    explicit PollLoop(QObject* parent = nullptr);

    // Add-if-absent of one entry to a queue; false for a null device or an
    // entry already listed. value: the number to write, already read and
    // rounded to digits (0 for a read).
    static bool enqueue(QList<CommandQueueEntry>& list, VELK21Device* device, int code, int param,
                        double value, int digits);

    // Takes the device as the next doser of the bus with its fast and slow
    // lists of (code, param); the probe of a lost device is its first fast
    // read. Returns its index, -1 for a null device or one already there.
    int addDevice(VELK21Device* device, const Reads& fast, const Reads& slow);
    int deviceCount() const { return int(m_devices.size()); }

    QList<CommandQueueEntry>& writeQueue() { return m_writeQueue; }
    // Reads sent once, at the next request after the writes.
    QList<CommandQueueEntry>& readQueue() { return m_readQueue; }
    // Every device's fast and slow lists, in device order (to look at).
    const QList<CommandQueueEntry>& fastPolls() const { return m_fastPolls; }
    const QList<CommandQueueEntry>& slowPolls() const { return m_slowPolls; }
    // Drops every device, queued write and poll entry (before their devices
    // go) and ends the pass under way and a hold: the loop is idle
    // afterwards.
    void clear();

    // Passes start by themselves on the period's grid (and the probes and
    // full updates go on between them) until stop(); a stopped loop ends
    // what it has under way and then waits for runPass().
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    void setPassPeriodMs(int ms);
    int passPeriod() const { return m_passPeriodMs; }

    // Starts one pass now when no request is outstanding and no hold is
    // on; false otherwise.
    bool runPass();
    // No request is outstanding and nothing is due now.
    bool isIdle() const { return m_state == State::Idle; }
    // Requests whose wait ended on the time-out instead of an answer.
    int timeouts() const { return m_timeouts; }

    // The device whose controller panel is on screen (null: none): every
    // pass also reads the next entry of its own lists. Dropped by clear().
    void setPanelDevice(VELK21Device* device);
    VELK21Device* panelDevice() const { return m_panelDevice; }

    // What the schedule learns from the devices.
    void setWorking(VELK21Device* device, bool working);
    // The device's connection is lost: it is left out of the passes and
    // probed (when it shares the bus). True when this ended its full update
    // under way (not complete; no fullUpdateEnded follows for it).
    bool deviceLost(VELK21Device* device);
    // Reads the device's full update (VELK21Device::fullUpdateReads) in the
    // passes and between them; fullUpdateEnded follows. False when the
    // device is unknown, has nothing to read or its update is under way.
    bool startFullUpdate(VELK21Device* device);
    bool fullUpdateUnderWay(const VELK21Device* device) const;
    // The schedule, to look at.
    const BusSchedule& schedule() const { return m_schedule; }

    // A device talks to the bus on its own (its own full update): the
    // outstanding request's wait is suspended and answers do not move the
    // loop on. release() lets it go on as answered (the device's answers
    // came in its place) unless its own answer arrives first.
    void hold();
    void release();
    bool isHeld() const { return m_held; }

public slots:
    // Any answer of a device (also a no-answer packet or another device's)
    // ends the wait for the outstanding request; real is false for a
    // no-answer packet.
    void answerArrived(bool real = true);

signals:
    // A pass has sent everything it had and its last answer is in.
    void passFinished();
    // The pass has sent its last request, whose answer is read when the
    // next pass falls due (the line's thread rests until then): what the
    // pass has read so far may be shown now.
    void passResting();
    // The device's full update has ended; complete when every read of it
    // was answered.
    void fullUpdateEnded(VELK21Device* device, bool complete);

private:
    enum class State { Idle, Awaiting };
    void onWake();
    void onAnswerTimeout();
    // Ends a finished pass and a finished full update, then sends the next
    // sendable request and awaits its answer, or goes idle until the next
    // one falls due.
    void advance();
    // The outstanding request has a reply (or, replied false, its wait ran
    // out).
    void answered(bool replied);
    // One request; false when nothing was sent (inactive device, a value the
    // command cannot carry, not a number).
    bool sendWrite(const CommandQueueEntry& entry);
    bool sendRead(const BusSchedule::Request& request);
    // The request just sent is the last before the next pass: its answer
    // is read when that pass falls due (BusWorker::delayLastReplyRead).
    // True when it is.
    bool delayReplyUntilDue(const VELK21Device* device);
    int indexOf(const VELK21Device* device) const { return int(m_devices.indexOf(device)); }
    qint64 nowMs() const { return m_clock.elapsed(); }

    QList<VELK21Device*> m_devices;
    QList<bool> m_updateComplete;
    QList<CommandQueueEntry> m_writeQueue;
    QList<CommandQueueEntry> m_readQueue;
    QList<CommandQueueEntry> m_fastPolls;
    QList<CommandQueueEntry> m_slowPolls;
    BusSchedule m_schedule;
    QElapsedTimer m_clock;
    State m_state = State::Idle;
    // The outstanding request was a full-update read of this device (-1:
    // something else).
    int m_updateRead = -1;
    // A pass was started and its passFinished is still to come.
    bool m_passOpen = false;
    quint64 m_passNumber = 0;
    bool m_running = false;
    int m_passPeriodMs = passPeriodMs;
    VELK21Device* m_panelDevice = nullptr;
    bool m_held = false;
    quint64 m_requestNumber = 0;
    int m_timeouts = 0;
    QTimer m_wakeTimer;
    QTimer m_answerTimer;
};
