#pragma once
// Waiting on the GUI thread for a flag that a slot sets: the caller blocks
// in a nested event loop (so replies, timers and touches are still served)
// until the flag is true, the time-out passes, or the application quits.
// Never spins. Waits may nest; wakeAll() ends every one of them, and each
// then looks at the flag and its own deadline.
//
// Thread affinity: the thread that runs the waits (the GUI thread). Owns
// nothing; the event loops live on the waiters' stacks.
#include <QEventLoop>
#include <QList>

class FlagWait
{
public:
    FlagWait() = default;
    FlagWait(const FlagWait&) = delete;
    FlagWait& operator=(const FlagWait&) = delete;

    // Returns the flag's value at the end of the wait.
    bool wait(const bool& flag, int timeoutMs,
              QEventLoop::ProcessEventsFlags events = QEventLoop::AllEvents);
    // Wakes every running wait, typically right after setting the flag.
    void wakeAll();

private:
    QList<QEventLoop*> m_loops;
};
