#include "station/pollloop.h"

#include <QLoggingCategory>
#include <algorithm>

#include "bus/busworker.h"
#include "devices/velk21device.h"
#include "protocol/commandwrite.h"

Q_LOGGING_CATEGORY(lcPoll, "line.station.poll")

namespace
{
QList<BusSchedule::Read> scheduleReads(const PollLoop::Reads& reads)
{
    QList<BusSchedule::Read> out;
    out.reserve(reads.size());
    for (const auto& [code, param] : reads)
        out.append(BusSchedule::Read{code, param});
    return out;
}
} // namespace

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

PollLoop::PollLoop(QObject* parent) : QObject(parent), m_schedule(passPeriodMs)
{
    m_clock.start();
    m_schedule.setAutoPasses(false);
    m_wakeTimer.setSingleShot(true);
    m_answerTimer.setSingleShot(true);
    connect(&m_wakeTimer, &QTimer::timeout, this, &PollLoop::onWake);
    connect(&m_answerTimer, &QTimer::timeout, this, &PollLoop::onAnswerTimeout);
}

bool PollLoop::enqueue(QList<CommandQueueEntry>& list, VELK21Device* device, int code, int param,
                       double value, int digits)
{
    if (!device)
        return false;
    CommandQueueEntry entry;
    entry.device = device;
    entry.code = code;
    entry.param = param;
    entry.value = value;
    entry.digits = digits;
    return addCommandQueueEntry(list, entry);
}

int PollLoop::addDevice(VELK21Device* device, const Reads& fast, const Reads& slow)
{
    if (!device || m_devices.contains(device))
        return -1;
    BusSchedule::DoserReads reads;
    reads.fast = scheduleReads(fast);
    reads.slow = scheduleReads(slow);
    if (!reads.fast.isEmpty())
        reads.probe = reads.fast.first();
    const int i = m_schedule.addDoser(reads);
    m_devices.append(device);
    m_updateComplete.append(true);
    for (const auto& [code, param] : fast)
        enqueue(m_fastPolls, device, code, param, 0, 0);
    for (const auto& [code, param] : slow)
        enqueue(m_slowPolls, device, code, param, 0, 0);
    return i;
}

void PollLoop::clear()
{
    m_writeQueue.clear();
    m_readQueue.clear();
    m_fastPolls.clear();
    m_slowPolls.clear();
    m_devices.clear();
    m_updateComplete.clear();
    // The pass under way ends with its devices: no answer is awaited any
    // more, and a hold ends with the device that asked for it. The loop is
    // idle, ready for the next devices.
    m_schedule.clear();
    m_answerTimer.stop();
    m_wakeTimer.stop();
    m_held = false;
    m_panelDevice = nullptr;
    m_updateRead = -1;
    m_passOpen = false;
    m_state = State::Idle;
}

void PollLoop::start()
{
    if (m_running)
        return;
    m_running = true;
    m_schedule.setAutoPasses(true);
    // The first pass one period from now, as on a period timer.
    if (m_state == State::Idle && !m_held)
        m_wakeTimer.start(m_passPeriodMs);
}

void PollLoop::stop()
{
    m_running = false;
    m_schedule.setAutoPasses(false);
    m_wakeTimer.stop();
}

void PollLoop::setPassPeriodMs(int ms)
{
    m_passPeriodMs = std::max(1, ms);
    m_schedule.setPassPeriodMs(m_passPeriodMs);
}

void PollLoop::onWake()
{
    if (m_state == State::Idle && !m_held)
        advance();
}

bool PollLoop::runPass()
{
    if (m_state != State::Idle || m_held)
        return false;
    m_wakeTimer.stop();
    m_schedule.startPassNow();
    advance();
    return true;
}

void PollLoop::setPanelDevice(VELK21Device* device)
{
    m_panelDevice = device;
    m_schedule.setPanelDoser(indexOf(device));
}

void PollLoop::setWorking(VELK21Device* device, bool working)
{
    m_schedule.setWorking(indexOf(device), working);
}

bool PollLoop::deviceLost(VELK21Device* device)
{
    const int i = indexOf(device);
    if (i < 0)
        return false;
    const bool updating = m_schedule.link(i) == BusSchedule::Link::Updating;
    m_schedule.lost(i, nowMs());
    if (m_updateRead == i)
        m_updateRead = -1;
    if (updating)
        m_updateComplete[i] = false;
    return updating;
}

bool PollLoop::startFullUpdate(VELK21Device* device)
{
    const int i = indexOf(device);
    if (i < 0 || !device->isActive())
        return false;
    const QList<QPair<quint8, quint8>> reads = device->fullUpdateReads();
    if (reads.isEmpty())
        return false;
    QList<BusSchedule::Read> list;
    for (const auto& [code, param] : reads)
        list.append(BusSchedule::Read{code, param});
    if (!m_schedule.beginFullUpdate(i, list))
        return false;
    m_updateComplete[i] = true;
    // A loop at rest sends the first read now rather than at the next pass.
    if (m_state == State::Idle && !m_held)
        QTimer::singleShot(0, this, &PollLoop::onWake);
    return true;
}

bool PollLoop::fullUpdateUnderWay(const VELK21Device* device) const
{
    const int i = indexOf(device);
    return i >= 0 && m_schedule.link(i) == BusSchedule::Link::Updating;
}

void PollLoop::advance()
{
    for (;;) {
        // A full update whose last read is answered has ended.
        for (int i = 0; i < m_devices.size(); ++i) {
            if (m_schedule.link(i) == BusSchedule::Link::Updating &&
                m_schedule.fullUpdateReadsLeft(i) == 0 && m_updateRead != i) {
                m_schedule.fullUpdateDone(i);
                emit fullUpdateEnded(m_devices.at(i), m_updateComplete.at(i));
            }
        }
        if (m_passOpen && !m_schedule.passUnderWay()) {
            m_passOpen = false;
            emit passFinished();
            // The receivers may have stopped the loop or cleared it.
            if (m_state != State::Idle || m_held)
                return;
        }

        bool sent = false;
        VELK21Device* device = nullptr;
        if (!m_writeQueue.isEmpty()) {
            const CommandQueueEntry entry = m_writeQueue.takeFirst();
            device = entry.device;
            sent = sendWrite(entry);
        } else if (!m_readQueue.isEmpty()) {
            const CommandQueueEntry entry = m_readQueue.takeFirst();
            BusSchedule::Request r;
            r.kind = BusSchedule::Kind::Slow;
            r.doser = indexOf(entry.device);
            r.code = entry.code;
            r.param = entry.param;
            device = entry.device;
            sent = r.doser >= 0 && sendRead(r);
        } else {
            const BusSchedule::Request r = m_schedule.next(nowMs());
            if (m_schedule.passNumber() != m_passNumber) {
                m_passNumber = m_schedule.passNumber();
                m_passOpen = true;
            }
            if (r.isNone()) {
                if (m_passOpen)
                    continue; // a pass with nothing sendable ends now
                m_state = State::Idle;
                if (m_running && r.wakeAtMs >= 0)
                    m_wakeTimer.start(int(std::clamp<qint64>(r.wakeAtMs - nowMs(), 0, 60000)));
                return;
            }
            device = m_devices.value(r.doser, nullptr);
            sent = sendRead(r);
            if (sent && r.kind == BusSchedule::Kind::FullUpdate)
                m_updateRead = r.doser;
        }
        if (!sent)
            continue;
        m_state = State::Awaiting;
        ++m_requestNumber;
        // A full-update read waits as long as the device's own update does
        // (the port's no-answer packet comes much sooner): a time-out there
        // ends the update.
        if (!m_held)
            m_answerTimer.start(m_updateRead >= 0 ? VELK21Device::deviceReplyTimeout
                                                  : replyWaitTimeout(device));
        if (delayReplyUntilDue(device))
            emit passResting();
        return;
    }
}

bool PollLoop::delayReplyUntilDue(const VELK21Device* device)
{
    // When nothing is due after this request until the next pass (asked of
    // a copy of the schedule, as if the answer came now), the line's thread
    // reads the answer at that moment: the answer and the pass then cost
    // one wake-up, not two. Writes and reads queued meanwhile go out right
    // after the answer, as before.
    if (!m_running || m_held || !device || m_updateRead >= 0 || !m_writeQueue.isEmpty() ||
        !m_readQueue.isEmpty())
        return false;
    const qint64 now = nowMs();
    BusSchedule after = m_schedule;
    const BusSchedule::Request r = after.next(now);
    if (!r.isNone() || r.wakeAtMs <= now)
        return false;
    return BusWorker::delayLastReplyReadOf(device->port(),
                                           int(std::min<qint64>(r.wakeAtMs - now, 60000)));
}

bool PollLoop::sendWrite(const CommandQueueEntry& entry)
{
    VELK21Device* device = entry.device;
    if (!device || !device->isActive())
        return false;
    // The number read when the entry was queued, checked and coded by the
    // command's data type as it is now (it may have changed since the entry
    // was queued). What cannot be sent is not: a value the command cannot
    // carry, a command without a value or one the device does not have; no
    // answer would come.
    const Command* command = device->command(quint8(entry.code), quint8(entry.param));
    if (!command)
        return false;
    const CommandWrite::Encoded value = CommandWrite::encodeValue(command->dataType(), entry.value);
    if (!value.ok()) {
        if (value.status == CommandWrite::Status::OutOfRange)
            qCWarning(lcPoll) << "write" << entry.code << entry.param << value.text
                              << "dropped: out of range";
        return false;
    }
    return device->writeData(quint8(entry.code), quint8(entry.param), value.data);
}

bool PollLoop::sendRead(const BusSchedule::Request& r)
{
    VELK21Device* device = m_devices.value(r.doser, nullptr);
    if (!device || !device->isActive())
        return false;
    if (r.kind == BusSchedule::Kind::Panel)
        return device->pollNext();
    device->getDeviceData(quint8(r.code), quint8(r.param), 0, 0);
    return true;
}

void PollLoop::answered(bool replied)
{
    m_answerTimer.stop();
    // A full-update read counts as done when any reply came (a no-answer
    // packet of the port included: the device counts those towards a loss,
    // which ends the update); a wait that ran out ends the update at once,
    // incomplete (the device still needs checking: its next answer starts
    // a new one).
    const int updating = m_updateRead;
    m_updateRead = -1;
    m_state = State::Idle;
    if (updating >= 0 && !replied && updating < m_devices.size()) {
        m_updateComplete[updating] = false;
        m_schedule.fullUpdateDone(updating);
        emit fullUpdateEnded(m_devices.at(updating), false);
        if (m_state != State::Idle || m_held)
            return;
    }
    advance();
}

void PollLoop::answerArrived(bool /*real*/)
{
    if (m_state != State::Awaiting || m_held)
        return;
    answered(true);
}

void PollLoop::onAnswerTimeout()
{
    if (m_state != State::Awaiting || m_held)
        return;
    ++m_timeouts;
    answered(false);
}

void PollLoop::hold()
{
    m_held = true;
    m_answerTimer.stop();
    m_wakeTimer.stop();
}

void PollLoop::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_state != State::Awaiting) {
        if (m_running)
            QTimer::singleShot(0, this, &PollLoop::onWake);
        return;
    }
    // The request's own answer may still come right after the device's
    // answers (the device announces the restored connection before the
    // answer); it moves the loop on then. Otherwise the device's answers
    // stand for it.
    const quint64 request = m_requestNumber;
    QTimer::singleShot(0, this, [this, request] {
        if (m_state == State::Awaiting && !m_held && m_requestNumber == request)
            answered(true);
    });
}
