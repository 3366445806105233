/*
 * Wraps a platform serial backend. open and close manage the device handle, while the rate and
 * time-outs are kept across them so the next open applies them again. Every read and write is
 * clipped to MaxTransfer and passed through countTransfer, whose gone count and gone watcher let a
 * keeper notice a vanished device. Closing and a failed configuration wait SettleMs while the
 * calling thread keeps handling events.
 */
#include "bus/serialport.h"

#include "bus/buslog.h"
#include "platform/serialbackend.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace
{

// Waits ms milliseconds while the calling thread keeps processing its events
// (in an event loop, not by spinning); sleeps when the thread has no event
// dispatcher.
void waitProcessingEvents(int ms)
{
    if (ms <= 0)
        return;
    // Without an application object or a dispatcher on this thread no event loop can run, so the
    // thread just sleeps.
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // User input is excluded, but timers and queued calls still run during the wait, so code of
    // the calling thread may run inside open() or close().
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

SerialPort::SerialPort(const QString& name) : m_backend(createSerialBackend())
{
    // An empty name leaves the port closed, with the default settings.
    if (!name.isEmpty())
        open(name);
}

SerialPort::~SerialPort()
{
    qCDebug(lcBus).noquote() << "\n ~SerialPort() begin";
    close();
    qCDebug(lcBus).noquote() << "\n ~SerialPort() end";
}

QString SerialPort::lastError() const
{
    return QString::fromStdString(m_backend->lastError());
}

QString SerialPort::deviceFor(const QString& name)
{
    return QString::fromStdString(serialDeviceFor(name.toStdString()));
}

bool SerialPort::open(const QString& name)
{
    // If closing the open port fails, it stays open under its old name and nothing else changes.
    if (m_open && !close())
        return false;
    // Reset first, so that any failure below leaves the port closed, with no name and a gone count
    // of 0.
    m_open = false;
    m_name.clear();
    m_goneCount.store(0);

    // The defaults, or the last values a setter got accepted, so a reopened port runs as before.
    SerialBackend::Settings settings;
    settings.rate = m_rate;
    settings.readTimeoutMs = m_readTimeoutMs;
    settings.writeTimeoutMs = m_writeTimeoutMs;
    switch (m_backend->open(name.toStdString(), settings)) {
    case SerialBackend::OpenResult::Ok:
        m_open = true;
        m_lost = false;
        m_name = name;
        return true;
    case SerialBackend::OpenResult::ConfigFailed:
        waitProcessingEvents(SettleMs);
        // m_open stays false here. NotOpened returns at once, without settling.
        m_backend->abandon();
        return false;
    case SerialBackend::OpenResult::NotOpened:
        break;
    }
    return false;
}

bool SerialPort::close()
{
    if (!m_open)
        return true;
    m_backend->restoreAndPurge();
    waitProcessingEvents(SettleMs);
    qCDebug(lcBus).noquote() << "\n comport close before CloseHandle";
    // If the handle cannot be closed, the port still reports open and keeps its name.
    if (!m_backend->closeHandle())
        return false;
    qCDebug(lcBus).noquote() << "\n comport close after CloseHandle";
    m_open = false;
    m_name.clear();
    m_goneCount.store(0);
    return true;
}

int SerialPort::read(quint8* buffer, int count)
{
    // A closed port or a negative count gives -1 without touching the backend or the gone count.
    if (!m_open || count < 0)
        return -1;
    return countTransfer(m_backend->read(buffer, qMin(count, MaxTransfer)));
}

int SerialPort::readAvailable(quint8* buffer, int count)
{
    if (!m_open || count < 0)
        return -1;
    return countTransfer(m_backend->readAvailable(buffer, qMin(count, MaxTransfer)));
}

int SerialPort::write(const quint8* buffer, int count)
{
    if (!m_open || count < 0)
        return -1;
    return countTransfer(m_backend->write(buffer, qMin(count, MaxTransfer)));
}

int SerialPort::countTransfer(int result)
{
    // Any success, even 0 bytes of silence, resets the count. A failure counts only when the
    // backend reports the device gone. Three such reads in a row make it 3, and one success makes
    // it 0 again.
    if (result >= 0) {
        m_goneCount.store(0);
    } else if (m_backend->deviceGone()) {
        m_goneCount.fetch_add(1);
        // The watcher runs under the mutex, so setGoneWatcher() blocks until a running call ends.
        // A watcher that called setGoneWatcher() itself would deadlock.
        const std::lock_guard<std::mutex> lock(m_goneWatcherMutex);
        if (m_goneWatcher)
            m_goneWatcher();
    }
    return result;
}

void SerialPort::setGoneWatcher(std::function<void()> watcher)
{
    const std::lock_guard<std::mutex> lock(m_goneWatcherMutex);
    m_goneWatcher = std::move(watcher);
}

bool SerialPort::clearBuffers()
{
    return m_open && m_backend->clearBuffers();
}

bool SerialPort::setRate(int bitsPerSecond)
{
    // The stored value changes only after the device accepts it, so the next open reapplies the
    // last accepted value.
    if (!m_open || !m_backend->setRate(bitsPerSecond))
        return false;
    m_rate = bitsPerSecond;
    return true;
}

bool SerialPort::setReadTimeout(int ms)
{
    if (!m_open || !m_backend->setReadTimeout(ms))
        return false;
    m_readTimeoutMs = ms;
    return true;
}

bool SerialPort::setWriteTimeout(int ms)
{
    if (!m_open || !m_backend->setWriteTimeout(ms))
        return false;
    m_writeTimeoutMs = ms;
    return true;
}

int SerialPort::rate() const
{
    // While open this is the device's current value; while closed it is the stored one the next
    // open will use.
    return m_open ? m_backend->rate() : m_rate;
}

int SerialPort::readTimeout() const
{
    return m_open ? m_backend->readTimeout() : m_readTimeoutMs;
}

int SerialPort::writeTimeout() const
{
    return m_open ? m_backend->writeTimeout() : m_writeTimeoutMs;
}

bool SerialPort::hasRtsControl() const
{
    return m_open && m_backend->rtsMode() != SerialBackend::RtsMode::None;
}
