#pragma once
// PollLoop: the station's bus polling as a small state machine, the one
// owner of the bus traffic of its devices. A pass sends the operator's
// queued writes (those queued when the pass starts, in queue order), then
// the reads queued once (such as a panel's read-back after its write), then
// the fast poll list, then, while a device's controller panel is on screen,
// the next read of that device's own lists (Device::pollNext), then, every
// second pass, the next entry of the slow poll list (round robin, one idle
// pass pair after the last entry). Each request is sent alone: the loop goes
// on when an answer arrives (answerArrived()) or when replyWaitTimeout() has
// passed, whichever comes first. A new pass starts on the first tick of the
// pass timer after the previous one ended, and not while a full update
// holds the bus; passes go on whatever the screen shows, so every pass is
// booked.
//
// Thread affinity: the thread it lives on (the line's thread in the
// station); it never blocks and runs no nested event loop. Ownership: owns
// the write queue, both poll lists and its two timers; the devices in the
// entries and the panel's device are not owned.
#include <QList>
#include <QObject>
#include <QTimer>

#include "station/commandqueueentry.h"

class VELK21Device;

class PollLoop : public QObject
{
    Q_OBJECT
public:
    // Period of the pass timer.
    static constexpr int passPeriodMs = 50;
    // Wait for one answer when the port has no worker yet (2 x the
    // station's read time-out of 50 ms, as the port's worker computes it).
    static constexpr int defaultReplyWaitTimeoutMs = 2 * 50;
    // Longest wait for one answer without a port at hand.
    static int replyWaitTimeout();
    // Longest wait for an answer of the device: its port worker's reply
    // wait time-out.
    static int replyWaitTimeout(const VELK21Device* device);

    explicit PollLoop(QObject* parent = nullptr);

    // Add-if-absent of one entry to a queue or poll list; false for a null
    // device or an entry already listed.
    static bool enqueue(QList<CommandQueueEntry>& list, VELK21Device* device, int code, int param,
                        const QString& data, int digits);

    QList<CommandQueueEntry>& writeQueue() { return m_writeQueue; }
    // Reads sent once, in the next pass after the writes.
    QList<CommandQueueEntry>& readQueue() { return m_readQueue; }
    QList<CommandQueueEntry>& fastPolls() { return m_fastPolls; }
    QList<CommandQueueEntry>& slowPolls() { return m_slowPolls; }
    // Drops every queued write and poll entry (before their devices go) and
    // ends the pass under way and a hold: the loop is idle afterwards.
    void clear();

    // The period timer; a pass runs on each tick when the loop is idle.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    QTimer* timer() { return &m_timer; }

    // Starts one pass now when no pass runs and no full update holds the
    // bus; false otherwise.
    bool runPass();
    // No request is outstanding and no pass runs.
    bool isIdle() const { return m_state == State::Idle; }
    // Requests whose wait ended on the time-out instead of an answer.
    int timeouts() const { return m_timeouts; }

    // The device whose controller panel is on screen (null: none): every
    // pass also reads the next entry of its own lists. Dropped by clear().
    void setPanelDevice(VELK21Device* device) { m_panelDevice = device; }
    VELK21Device* panelDevice() const { return m_panelDevice; }
    // A full update talks to the device: the outstanding request's wait is
    // suspended and answers do not move the pass on. release() lets it go
    // on as answered (the update's answers came in its place) unless its own
    // answer arrives first.
    void hold();
    void release();
    bool isHeld() const { return m_held; }

public slots:
    // Any answer of a device (also a no-answer packet or another device's)
    // ends the wait for the outstanding request.
    void answerArrived();

signals:
    // A pass has sent everything it had; the loop is idle again.
    void passFinished();

private:
    enum class State { Idle, Running, Awaiting };
    struct Step {
        CommandQueueEntry entry;
        bool write = false;
        bool panel = false; // the next read of the panel device's lists
    };
    void onTick();
    void onAnswerTimeout();
    // Sends the next sendable step and awaits its answer, or ends the pass.
    void advance();
    // One request; false when nothing was sent (inactive device, a value the
    // command cannot carry, a write no longer queued or not a number).
    bool send(const Step& step);

    QList<CommandQueueEntry> m_writeQueue;
    QList<CommandQueueEntry> m_readQueue;
    QList<CommandQueueEntry> m_fastPolls;
    QList<CommandQueueEntry> m_slowPolls;
    QList<Step> m_steps;
    int m_next = 0;
    State m_state = State::Idle;
    bool m_slowToggle = false;
    int m_slowIndex = 0;
    VELK21Device* m_panelDevice = nullptr;
    bool m_held = false;
    quint64 m_requestNumber = 0;
    int m_timeouts = 0;
    QTimer m_timer;
    QTimer m_answerTimer;
};
