#include "station/pollloop.h"

#include <QLoggingCategory>

#include "bus/busworker.h"
#include "devices/velk21device.h"
#include "protocol/commandwrite.h"

Q_LOGGING_CATEGORY(lcPoll, "line.station.poll")

int PollLoop::replyWaitTimeout()
{
    return defaultReplyWaitTimeoutMs;
}

int PollLoop::replyWaitTimeout(const VELK21Device* device)
{
    // The port's worker knows the wait that matches the port's read time-out.
    const int ms = device ? BusWorker::replyWaitTimeoutOf(device->port()) : 0;
    return ms > 0 ? ms : defaultReplyWaitTimeoutMs;
}

PollLoop::PollLoop(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(passPeriodMs);
    m_answerTimer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PollLoop::onTick);
    connect(&m_answerTimer, &QTimer::timeout, this, &PollLoop::onAnswerTimeout);
}

bool PollLoop::enqueue(QList<CommandQueueEntry>& list, VELK21Device* device, int code, int param,
                       const QString& data, int digits)
{
    if (!device)
        return false;
    CommandQueueEntry entry;
    entry.device = device;
    entry.code = code;
    entry.param = param;
    entry.data = data;
    entry.digits = digits;
    return addCommandQueueEntry(list, entry);
}

void PollLoop::clear()
{
    m_writeQueue.clear();
    m_readQueue.clear();
    m_fastPolls.clear();
    m_slowPolls.clear();
    // The pass under way ends with its devices (its own copies name the
    // same ones): no answer is awaited any more, and the hold of a full
    // update ends with the device that ran it. The loop is idle, ready for
    // the next devices.
    m_steps.clear();
    m_next = 0;
    m_answerTimer.stop();
    m_held = false;
    m_panelDevice = nullptr;
    m_state = State::Idle;
}

void PollLoop::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void PollLoop::stop()
{
    m_timer.stop();
}

void PollLoop::onTick()
{
    runPass();
}

bool PollLoop::runPass()
{
    if (m_state != State::Idle || m_held)
        return false;
    m_steps.clear();
    for (const CommandQueueEntry& entry : std::as_const(m_writeQueue))
        m_steps.append({entry, true, false});
    for (const CommandQueueEntry& entry : std::as_const(m_readQueue))
        m_steps.append({entry, false, false});
    m_readQueue.clear();
    for (const CommandQueueEntry& entry : std::as_const(m_fastPolls))
        m_steps.append({entry, false, false});
    if (m_panelDevice) {
        CommandQueueEntry entry;
        entry.device = m_panelDevice;
        m_steps.append({entry, false, true});
    }
    m_slowToggle = !m_slowToggle;
    if (!m_slowToggle) { // turned from true to false: one slow read on this pass
        if (m_slowIndex < m_slowPolls.size())
            m_steps.append({m_slowPolls.at(m_slowIndex++), false, false});
        else
            m_slowIndex = 0;
    }
    m_next = 0;
    m_state = State::Running;
    advance();
    return true;
}

void PollLoop::advance()
{
    while (m_next < m_steps.size()) {
        const Step step = m_steps.at(m_next++);
        if (send(step)) {
            m_state = State::Awaiting;
            ++m_requestNumber;
            if (!m_held)
                m_answerTimer.start(replyWaitTimeout(step.entry.device));
            return;
        }
    }
    m_steps.clear();
    m_next = 0;
    m_state = State::Idle;
    emit passFinished();
}

bool PollLoop::send(const Step& step)
{
    const CommandQueueEntry& entry = step.entry;
    VELK21Device* device = entry.device;
    if (step.write) {
        // Taken from the queue when it is sent; an entry that is still no
        // number is not sent (it would reach the controller as 0).
        const int at = int(m_writeQueue.indexOf(entry));
        if (at < 0)
            return false;
        m_writeQueue.removeAt(at);
        if (!device || !device->isActive())
            return false;
        // Read, rounded to the entry's decimals, checked and coded by the
        // command's data type as it is now (it may have changed since the
        // entry was queued). What cannot be sent is not: no number (it would
        // reach the controller as 0), a value the command cannot carry, a
        // command the device does not have; no answer would come.
        const Command* command = device->command(quint8(entry.code), quint8(entry.param));
        if (!command)
            return false;
        const CommandWrite::Encoded value =
            CommandWrite::encode(command->dataType(), entry.data, entry.digits);
        if (!value.ok()) {
            if (value.status == CommandWrite::Status::OutOfRange)
                qCWarning(lcPoll) << "write" << entry.code << entry.param << value.text
                                  << "dropped: out of range";
            return false;
        }
        return device->writeData(quint8(entry.code), quint8(entry.param), value.data);
    }
    if (!device || !device->isActive())
        return false;
    if (step.panel)
        return device->pollNext();
    device->getDeviceData(quint8(entry.code), quint8(entry.param), 0, 0);
    return true;
}

void PollLoop::answerArrived()
{
    if (m_state != State::Awaiting || m_held)
        return;
    m_answerTimer.stop();
    m_state = State::Running;
    advance();
}

void PollLoop::onAnswerTimeout()
{
    if (m_state != State::Awaiting || m_held)
        return;
    ++m_timeouts;
    m_state = State::Running;
    advance();
}

void PollLoop::hold()
{
    m_held = true;
    m_answerTimer.stop();
}

void PollLoop::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_state != State::Awaiting)
        return;
    // The request's own answer may still come right after the update (the
    // device announces the restored connection before the answer); it moves
    // the pass on then. Otherwise the update's answers stand for it.
    const quint64 request = m_requestNumber;
    QTimer::singleShot(0, this, [this, request] {
        if (m_state == State::Awaiting && !m_held && m_requestNumber == request) {
            m_answerTimer.stop();
            m_state = State::Running;
            advance();
        }
    });
}
