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

std::shared_ptr<BusWorker> BusWorker::forPort(SerialPort* port, QThread* host)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (std::shared_ptr<BusWorker> existing = r.workers.value(port).lock()) {
        if (host && existing->thread() != host)
            qCWarning(lcBus) << "the port's bus worker runs on another thread already";
        return existing;
    }
    std::shared_ptr<BusWorker> worker(new BusWorker(port, host));
    r.workers.insert(port, worker);
    return worker;
}

std::shared_ptr<BusWorker> BusWorker::existingFor(const SerialPort* port)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    return r.workers.value(port).lock();
}

int BusWorker::replyWaitTimeoutOf(const SerialPort* port)
{
    const std::shared_ptr<BusWorker> worker = existingFor(port);
    return worker ? worker->replyWaitTimeout() : 0;
}

bool BusWorker::delayLastReplyReadOf(const SerialPort* port, int delayMs)
{
    const std::shared_ptr<BusWorker> worker = existingFor(port);
    return worker && worker->delayLastReplyRead(delayMs);
}

BusWorker::BusWorker(SerialPort* port, QThread* host) : m_port(port), m_ownThread(!host)
{
    m_clock.start();
    takeTimeoutsFromPort();
    m_receiver = new QObject;
    if (m_ownThread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("bus worker"));
        m_receiver->moveToThread(m_thread);
        m_thread->start();
    } else {
        m_thread = host;
        m_receiver->moveToThread(host);
    }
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
    if (m_ownThread) {
        m_thread->quit();
        m_thread->wait();
        delete m_receiver; // its pending events go with it
        delete m_thread;
    } else if (onWorkerThread() || !m_thread->isRunning()) {
        delete m_receiver;
    } else {
        // The host runs on: the receiver goes on its own thread, before any
        // event of this worker still waiting there could reach it.
        QObject* receiver = m_receiver;
        QMetaObject::invokeMethod(receiver, [receiver] { delete receiver; },
                                  Qt::BlockingQueuedConnection);
    }
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    // A worker made for the same port after this one's last user let go
    // stays registered.
    if (r.workers.value(m_port).expired())
        r.workers.remove(m_port);
}

bool BusWorker::onWorkerThread() const
{
    return QThread::currentThread() == m_thread;
}

void BusWorker::schedule(Lock&)
{
    if (m_scheduled || m_running || m_stopping || m_held || m_queue.empty())
        return;
    m_scheduled = true;
    // The event carries no pointer that could outlive the worker: the
    // receiver goes with it, and its pending events with the receiver.
    QMetaObject::invokeMethod(m_receiver, [this] { serveNext(); }, Qt::QueuedConnection);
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
        schedule(lock);
    }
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
    // On the worker's thread no transaction is on the wire outside serve().
    if (!owner || onWorkerThread())
        return;
    Lock lock(m_mutex);
    if (m_current != owner)
        return;
    m_cut = true;
    waitForOwner(owner, lock);
}

void BusWorker::detach(SerialSchedule* owner)
{
    if (!owner)
        return;
    Lock lock(m_mutex);
    const auto before = m_queue.size();
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [owner](const Item& i) { return i.owner == owner; }),
                  m_queue.end());
    m_queuedRequests -= int(before - m_queue.size());
    if (m_current == owner && !onWorkerThread()) {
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
    if (onWorkerThread()) {
        // Nobody else would serve the requests before the hold: they are
        // served now, in order (each bounded by the port's time-outs).
        if (m_current) {
            qCWarning(lcBus) << "bus worker: a hold asked for inside a transaction";
            return false;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
        for (;;) {
            // Another thread's hold (granted, or reached on the way) ends first.
            if (m_held && !m_done.wait_until(lock, deadline, [this] { return !m_held; }))
                return false;
            if (m_queue.empty() || m_stopping)
                break;
            serveFront(lock);
        }
        m_held = true;
        return true;
    }
    Item hold;
    hold.holdId = m_nextHoldId++;
    const quint64 id = hold.holdId;
    m_queue.push_back(std::move(hold));
    schedule(lock);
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
    Lock lock(m_mutex);
    m_held = false;
    m_done.notify_all();
    schedule(lock);
}

bool BusWorker::delayLastReplyRead(int delayMs)
{
    const int readTimeout = m_port ? m_port->readTimeout() : SerialPort::DefaultReadTimeoutMs;
    Lock lock(m_mutex);
    if (m_queue.empty() || !m_queue.back().owner)
        return false;
    m_queue.back().readDelayMs = std::clamp(delayMs, 0, readTimeout);
    return true;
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

void BusWorker::serveNext()
{
    Lock lock(m_mutex);
    m_scheduled = false;
    // What the replies' receivers post meanwhile is served in this run,
    // without another event (and wake-up) of the thread.
    m_running = true;
    const qint64 runStarted = m_clock.elapsed();
    const int budget = m_runBudgetMs.load();
    while (!m_stopping && !m_held && !m_queue.empty()) {
        const bool rested = serveFront(lock);
        if (rested || m_clock.elapsed() - runStarted >= budget)
            break;
    }
    m_running = false;
    schedule(lock);
}

bool BusWorker::serveFront(Lock& lock)
{
    Item item = std::move(m_queue.front());
    m_queue.pop_front();
    if (!item.owner) {
        // A hold: the port is the holder's until it releases it.
        m_held = true;
        m_grantedHold = item.holdId;
        m_done.notify_all();
        return false;
    }
    --m_queuedRequests;
    m_current = item.owner;
    m_cut = false;
    // A request waiting behind it is not kept waiting by the delay.
    const int readDelayMs = m_queue.empty() ? item.readDelayMs : 0;
    lock.unlock();

    const qint64 started = m_clock.elapsed();
    if (item.late)
        item.owner->refuseLate(replyWaitTimeout());
    else
        item.owner->serve(item.request, item.replySize, quint32(item.replyCount), m_cut,
                          readDelayMs);

    lock.lock();
    if (!item.late)
        markLate(started, m_clock.elapsed());
    m_current = nullptr;
    m_cut = false;
    m_done.notify_all();
    return readDelayMs > 0 && !item.late;
}
