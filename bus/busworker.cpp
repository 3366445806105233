#include "bus/busworker.h"

#include "bus/buslog.h"
#include "bus/serialport.h"
#include "bus/serialschedule.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcBus, "line.bus")

namespace
{

quint16 clampMs(qint64 ms)
{
    return quint16(std::clamp<qint64>(ms, 0, 0xFFFF));
}

using Lock = std::unique_lock<std::mutex>;
using Clock = std::chrono::steady_clock;

// The workers by port, so that every link of a port finds the same one.
struct Registry {
    std::mutex mutex;
    QHash<const SerialPort*, std::weak_ptr<BusWorker>> workers;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

std::shared_ptr<BusWorker> BusWorker::forPort(SerialPort* port)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (std::shared_ptr<BusWorker> existing = r.workers.value(port).lock())
        return existing;
    std::shared_ptr<BusWorker> worker(new BusWorker(port));
    r.workers.insert(port, worker);
    return worker;
}

int BusWorker::replyWaitTimeoutOf(const SerialPort* port)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const std::shared_ptr<BusWorker> worker = r.workers.value(port).lock();
    return worker ? worker->replyWaitTimeout() : 0;
}

BusWorker::BusWorker(SerialPort* port) : m_port(port)
{
    m_clock.start();
    takeTimeoutsFromPort();
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("bus worker"));
    m_thread->start();
}

BusWorker::~BusWorker()
{
    {
        Lock lock(m_mutex);
        m_stopping = true;
        m_cut = true;
        if (!m_queue.empty())
            qCWarning(lcBus) << "bus worker ends with" << m_queue.size() << "requests unserved";
    }
    m_wake.notify_all();
    m_thread->wait();
    delete m_thread;
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    // A worker made for the same port after this one's last user let go
    // stays registered.
    if (r.workers.value(m_port).expired())
        r.workers.remove(m_port);
}

void BusWorker::takeTimeoutsFromPort()
{
    const int readTimeout = m_port ? m_port->readTimeout() : SerialPort::DefaultReadTimeoutMs;
    m_replyWaitTimeout.store(clampMs(2 * qint64(readTimeout)));
    m_linkStopTimeout.store(clampMs(4 * qint64(readTimeout)));
}

void BusWorker::readTimeoutChanged(int readTimeoutMs)
{
    m_replyWaitTimeout.store(clampMs(2 * qint64(readTimeoutMs)));
}

bool BusWorker::post(SerialSchedule* owner, const quint8* request, int length, int replySize,
                     int replyCount)
{
    Item item;
    item.owner = owner;
    item.request = QByteArray(reinterpret_cast<const char*>(request), length);
    item.replySize = replySize;
    item.replyCount = replyCount;
    {
        Lock lock(m_mutex);
        if (m_queuedRequests >= maxQueuedRequests)
            return false;
        item.postedAt = m_clock.elapsed();
        m_queue.push_back(std::move(item));
        ++m_queuedRequests;
    }
    m_wake.notify_one();
    return true;
}

void BusWorker::waitForOwner(const SerialSchedule* owner, Lock& lock)
{
    // Every step of a transaction is bounded by the port's time-outs, so it
    // does end; handing the owner back earlier would not be safe.
    if (!m_done.wait_for(lock, std::chrono::milliseconds(linkStopTimeout()),
                         [&] { return m_current != owner; })) {
        qCWarning(lcBus).noquote()
            << QStringLiteral("bus worker: a link's transaction still runs after %1 ms, waiting")
                   .arg(linkStopTimeout());
        m_done.wait(lock, [&] { return m_current != owner; });
    }
}

void BusWorker::cutShort(SerialSchedule* owner)
{
    if (!owner || QThread::currentThread() == m_thread)
        return;
    Lock lock(m_mutex);
    if (m_current != owner)
        return;
    m_cut = true;
    waitForOwner(owner, lock);
}

void BusWorker::detach(SerialSchedule* owner)
{
    if (!owner || QThread::currentThread() == m_thread)
        return;
    Lock lock(m_mutex);
    const auto before = m_queue.size();
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [owner](const Item& i) { return i.owner == owner; }),
                  m_queue.end());
    m_queuedRequests -= int(before - m_queue.size());
    if (m_current == owner) {
        m_cut = true;
        waitForOwner(owner, lock);
    }
}

bool BusWorker::holdPort(int waitMs)
{
    Lock lock(m_mutex);
    if (m_queue.empty() && !m_current && !m_held) {
        m_held = true;
        return true;
    }
    Item hold;
    hold.holdId = m_nextHoldId++;
    const quint64 id = hold.holdId;
    m_queue.push_back(std::move(hold));
    m_wake.notify_one();
    if (!m_done.wait_until(lock, Clock::now() + std::chrono::milliseconds(std::max(0, waitMs)),
                           [&] { return m_grantedHold == id; })) {
        // Withdrawn; the worker has not reached it (it would be granted).
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                     [id](const Item& i) { return i.holdId == id; }),
                      m_queue.end());
        return false;
    }
    m_grantedHold = 0;
    return true;
}

bool BusWorker::tryHoldIdlePort()
{
    Lock lock(m_mutex);
    if (!m_queue.empty() || m_current || m_held)
        return false;
    m_held = true;
    return true;
}

void BusWorker::releasePort()
{
    {
        Lock lock(m_mutex);
        m_held = false;
    }
    m_wake.notify_all();
}

bool BusWorker::isIdle() const
{
    Lock lock(m_mutex);
    return m_queue.empty() && !m_current && !m_held;
}

bool BusWorker::isTransacting() const
{
    Lock lock(m_mutex);
    return m_current != nullptr;
}

int BusWorker::pendingOf(const SerialSchedule* owner) const
{
    Lock lock(m_mutex);
    int n = m_current == owner ? 1 : 0;
    for (const Item& i : m_queue)
        n += i.owner == owner ? 1 : 0;
    return n;
}

void BusWorker::markLate(qint64 started, qint64 ended)
{
    const qint64 limit = replyWaitTimeout();
    for (Item& i : m_queue)
        if (i.owner && ended - std::max(started, i.postedAt) > limit)
            i.late = true;
}

void BusWorker::run()
{
    Lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || (!m_queue.empty() && !m_held); });
        if (m_stopping)
            return;
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        if (!item.owner) {
            // A hold: the port is the holder's until it releases it.
            m_held = true;
            m_grantedHold = item.holdId;
            m_done.notify_all();
            continue;
        }
        --m_queuedRequests;
        m_current = item.owner;
        m_cut = false;
        lock.unlock();

        const qint64 started = m_clock.elapsed();
        if (item.late)
            item.owner->refuseLate(replyWaitTimeout());
        else
            item.owner->serve(item.request, item.replySize, quint32(item.replyCount), m_cut);

        lock.lock();
        if (!item.late)
            markLate(started, m_clock.elapsed());
        m_current = nullptr;
        m_cut = false;
        m_done.notify_all();
    }
}
