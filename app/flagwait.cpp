/*
 * Runs a local event loop, registered in m_loops, that a single-shot timer or wakeAll() quits; it
 * is entered again until the flag is set or the deadline passes.
 */
#include "app/flagwait.h"

#include <QDeadlineTimer>
#include <QTimer>

bool FlagWait::wait(const bool& flag, int timeoutMs, QEventLoop::ProcessEventsFlags events)
{
    if (flag)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_loops.append(&loop);
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    timer.start(timeoutMs);
    // exec() returns -1 at once when the application is quitting: the wait
    // ends then too instead of spinning.
    while (!flag && !deadline.hasExpired()) {
        // A timeout leaves the timer stopped, so it is restarted for the remaining time, at least
        // 1 ms.
        if (!timer.isActive())
            timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
        if (loop.exec(events) < 0)
            break;
    }
    // Unregistered before the loop leaves the stack, so wakeAll never reaches a destroyed loop.
    m_loops.removeAll(&loop);
    return flag;
}

void FlagWait::wakeAll()
{
    for (QEventLoop* loop : std::as_const(m_loops))
        loop->quit();
}
