#include "bus/portkeeper.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "bus/busworker.h"
#include "bus/serialport.h"

Q_LOGGING_CATEGORY(lcPort, "line.link.port")

PortKeeper::PortKeeper(SerialPort* port, QObject* parent)
    : QObject(parent), m_port(port), m_worker(port ? BusWorker::forPort(port) : nullptr)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PortKeeper::step);
    if (!m_port)
        return;
    m_port->setGoneWatcher(
        [this] { QMetaObject::invokeMethod(this, &PortKeeper::step, Qt::QueuedConnection); });
    // Gone before the keeper came (nothing would tell it again).
    if (m_port->goneCount() > 0)
        m_timer.start(0);
}

PortKeeper::~PortKeeper()
{
    // After this no call comes from the worker; steps already posted go with
    // the object.
    if (m_port)
        m_port->setGoneWatcher(nullptr);
}

QString PortKeeper::portLostText(const QString& name)
{
    return QCoreApplication::translate("PortKeeper", "%1: потеряна связь с COM портом").arg(name);
}

QString PortKeeper::portRestoredText(const QString& name)
{
    return QCoreApplication::translate("PortKeeper", "%1: связь с COM портом восстановлена")
        .arg(name);
}

void PortKeeper::awaitPort(const QString& name)
{
    if (!m_port || m_port->isOpen())
        return;
    m_port->setLost(true);
    m_name = name;
    m_lost = true;
    m_awaiting = true;
    m_delayMs = awaitIntervalMs;
    qCWarning(lcPort) << "port" << name << "not there: trying every" << m_delayMs << "ms";
    m_timer.start(m_delayMs);
}

void PortKeeper::step()
{
    if (!m_port)
        return;
    if (m_inStep) {
        m_stepAgain = true;
        return;
    }
    m_inStep = true;
    m_stepAgain = false;
    const QPointer<PortKeeper> self(this);
    if (m_lost)
        reopen();
    else
        watch();
    if (!self)
        return; // taken down while the port closed or opened
    m_inStep = false;
    if (m_lost)
        m_timer.start(m_delayMs);
    else if (m_stepAgain || (m_port->isOpen() && m_port->goneCount() >= goneLimit))
        m_timer.start(m_stepAgain ? 0 : watchIntervalMs); // in use meanwhile: look again
    else
        m_timer.stop(); // the port works: the next gone transfer wakes the keeper
}

void PortKeeper::watch()
{
    if (!m_port->isOpen() || m_port->goneCount() < goneLimit)
        return;
    if (!m_worker->tryHoldIdlePort())
        return; // the port is in use; next tick
    const QString name = m_port->portName();
    // The device is gone: closing only gives the handle back. Closing lets
    // events run (the port settles), and one of them may take the line down
    // with this keeper: the hold is given back through a copy, and nothing
    // of the keeper is touched after that.
    const QPointer<PortKeeper> self(this);
    const std::shared_ptr<BusWorker> worker = m_worker;
    const bool closed = m_port->close();
    worker->releasePort();
    if (!self)
        return;
    if (!closed) {
        qCWarning(lcPort) << "port" << name << "lost, but it could not be closed";
        return;
    }
    m_port->setLost(true);
    m_name = name;
    m_lost = true;
    m_delayMs = reopenFirstDelayMs;
    qCWarning(lcPort) << "port" << name << "lost: closed, reopening every" << m_delayMs << "to"
                      << reopenMaxDelayMs << "ms";
    emit portLost(name);
}

void PortKeeper::reopen()
{
    if (m_port->isOpen() || !m_port->isLost()) {
        // Opened (or given up) by someone else meanwhile, such as the test
        // window: back to watching.
        m_lost = false;
        m_awaiting = false;
        m_delayMs = reopenFirstDelayMs;
        qCInfo(lcPort) << "port" << m_name << "taken over by another user";
        return;
    }
    if (!m_worker->tryHoldIdlePort())
        return;
    // As in watch(): the keeper may be gone when the port call returns.
    const QPointer<PortKeeper> self(this);
    const std::shared_ptr<BusWorker> worker = m_worker;
    const bool opened = m_port->open(m_name);
    worker->releasePort();
    if (!self)
        return;
    if (!opened) {
        m_delayMs = m_awaiting ? awaitIntervalMs : std::min(2 * m_delayMs, reopenMaxDelayMs);
        qCDebug(lcPort) << "port" << m_name << "still missing; next attempt in" << m_delayMs
                        << "ms";
        return;
    }
    m_lost = false;
    m_delayMs = reopenFirstDelayMs;
    if (std::exchange(m_awaiting, false)) {
        qCInfo(lcPort) << "port" << m_name << "open";
        emit portOpened(m_name);
        return;
    }
    qCInfo(lcPort) << "port" << m_name << "open again";
    emit portRestored(m_name);
}
