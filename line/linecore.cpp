#include "line/linecore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include "bus/busworker.h"
#include "bus/portkeeper.h"
#include "bus/serialport.h"
#include "bus/serialschedule.h"
#include "devices/b358.h"
#include "line/plantfeed.h"
#include "plant/plantpublisher.h"
#include "station/doserstation.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

Q_LOGGING_CATEGORY(lcLine, "line.core")

LineCore::LineCore(const LineConfig& config, QObject* parent)
    : QObject(parent), m_config(config), m_anchor(new QObject)
{
    if (m_config.ownThread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("line"));
        m_anchor->moveToThread(m_thread);
        m_thread->start();
    }
    // Made on the line's thread, so that they live there.
    call([this] {
        m_port = std::make_unique<SerialPort>(QString());
        // On its own thread the line is the port's worker too: the answer
        // is read, handled and the next request decided and written there,
        // with no other thread woken in between.
        if (m_thread)
            m_worker = BusWorker::forPort(m_port.get(), m_thread);
        m_station = new DoserStation;
        m_station->pollLoop()->setPassPeriodMs(m_config.passPeriodMs);
    });
}

LineCore::~LineCore()
{
    ensureThread();
    call([this] {
        takeDown();
        delete m_station;
        m_station = nullptr;
        // The port is closed last.
        m_worker.reset();
        m_port.reset();
    });
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    delete m_anchor;
    delete m_thread;
}

void LineCore::ensureThread()
{
    if (m_thread && !m_thread->isRunning())
        m_thread->start();
}

QThread* LineCore::lineThread() const
{
    return m_thread ? m_thread : thread();
}

bool LineCore::start()
{
    const bool opened = openPort();
    createDosers();
    openHistory();
    openEventLog();
    startPlantFeed();
    startPolling();
    return opened;
}

void LineCore::stop()
{
    if (m_thread && !m_thread->isRunning())
        return;
    call([this] { takeDown(); });
    if (m_thread) {
        m_thread->quit();
        if (!m_thread->wait(kThreadEndTimeoutMs))
            qCWarning(lcLine) << "the line's thread did not end";
    }
}

void LineCore::takeDown()
{
    // The plant feed goes first: it reads the databases, and nothing of it
    // may reach the station while the rest is taken down.
    delete m_plantFeed;
    m_plantFeed = nullptr;
    const bool polling = m_station->isRunning();
    m_station->stop();
    for (B358* d : std::as_const(m_dosers))
        d->setDeviceActive(false);
    // The pass under way has read what it read: it is booked.
    if (polling && !m_dosers.isEmpty())
        m_station->processDosers();
    // Deleting a device deletes its link, which detaches it from the port's
    // worker.
    m_station->removeDosers();
    const QList<B358*> dosers = m_dosers;
    m_dosers.clear();
    qDeleteAll(dosers);
    // Nothing of the dosers can log any more: the last row goes in now.
    if (!m_lastLogLine.isEmpty())
        m_station->addLogRecord(m_lastLogLine);
    m_station->setDatabases(nullptr, nullptr);
    m_history.reset();
    m_eventLog.reset();
    // The keeper's timers belong to this thread, which may end now.
    delete m_keeper;
    m_keeper = nullptr;
}

bool LineCore::openPort()
{
    ensureThread();
    return call([this] {
        if (!m_port->isOpen() && !(m_keeper && m_keeper->isAwaiting())) {
            if (m_port->open(m_config.portName))
                m_port->setReadTimeout(m_config.readTimeoutMs);
        }
        if (!m_keeper) {
            // A port whose adapter is pulled is closed and opened again when
            // it returns; both are written to the event log.
            m_keeper = new PortKeeper(m_port.get());
            connect(m_keeper, &PortKeeper::portLost, m_station, [this](const QString& name) {
                m_station->addLogRecord(PortKeeper::portLostText(name));
            });
            connect(m_keeper, &PortKeeper::portRestored, m_station, [this](const QString& name) {
                m_station->addLogRecord(PortKeeper::portRestoredText(name));
            });
            connect(m_keeper, &PortKeeper::portOpened, m_station, [this](const QString& name) {
                setPortTimings();
                m_station->addLogRecord(portOpenedText(name, SerialPort::deviceFor(name)));
            });
        }
        if (m_port->isOpen())
            return true;
        if (!m_keeper->isAwaiting()) {
            // The line starts all the same: its requests go unanswered (the
            // values are not current, commands are refused) until the
            // keeper finds the port.
            const QString device = SerialPort::deviceFor(m_config.portName);
            m_portError = portNotOpenText(m_config.portName, device, m_port->lastError());
            qCWarning(lcLine).noquote() << m_portError;
            m_station->addLogRecord(m_portError);
            m_keeper->awaitPort(m_config.portName);
        }
        return false;
    });
}

void LineCore::setPortTimings()
{
    // Set while the port is held: no transaction runs meanwhile.
    const std::shared_ptr<BusWorker> worker = BusWorker::forPort(m_port.get());
    if (!worker->holdPort(SerialSchedule::reconfigureWaitMs))
        return;
    if (m_port->setReadTimeout(m_config.readTimeoutMs))
        worker->readTimeoutChanged(m_config.readTimeoutMs);
    worker->releasePort();
}

QString LineCore::portNotOpenText(const QString& name, const QString& device, const QString& why)
{
    return QCoreApplication::translate("LineCore", "порт %1 (%2) не открыт: %3")
        .arg(name, device, why.isEmpty() ? QStringLiteral("?") : why);
}

QString LineCore::portOpenedText(const QString& name, const QString& device)
{
    return QCoreApplication::translate("LineCore", "порт %1 (%2) открыт").arg(name, device);
}

QString LineCore::portError() const
{
    return m_portError;
}

void LineCore::createDosers()
{
    ensureThread();
    call([this] {
        if (!m_dosers.isEmpty())
            return;
        for (int j = 0; j < m_config.dosers.size(); ++j) {
            const BusAddress a = m_config.dosers.at(j).address;
            auto* doser = new B358(m_port.get(), a.level(0), a.level(1), a.level(2), a.level(3),
                                   false, true, true);
            doser->setNoAnswerLimit(m_config.doserNoAnswerLimit);
            doser->setFastPollInterval(m_config.doserPollIntervalMs);
            doser->setCheckPollInterval(m_config.doserPollIntervalMs);
            doser->setDeviceName(doserName(j));
            m_dosers.append(doser);
            m_station->addDoser(doser);
        }
    });
}

bool LineCore::openHistory()
{
    ensureThread();
    return call([this] {
        bool ok = false;
        m_station->setDatabases(nullptr, m_eventLog.get());
        m_history.reset(WeightHistory::openDatabase(m_config.dataDir, &ok));
        m_station->setDatabases(m_history.get(), m_eventLog.get());
        return ok;
    });
}

bool LineCore::openEventLog()
{
    ensureThread();
    return call([this] {
        bool ok = false;
        m_station->setDatabases(m_history.get(), nullptr);
        m_eventLog.reset(EventLog::openDatabase(m_config.dataDir, &ok));
        m_station->setDatabases(m_history.get(), m_eventLog.get());
        return ok;
    });
}

bool LineCore::startPlantFeed()
{
    if (!m_config.plantFeed)
        return false;
    ensureThread();
    return call([this] {
        if (m_plantFeed)
            return m_plantFeed->isRunning();
        auto* feed = new PlantFeed(m_station, {m_config.settingsDir, m_config.dataDir});
        if (!feed->start()) {
            delete feed;
            return false;
        }
        m_plantFeed = feed;
        return true;
    });
}

void LineCore::startPolling()
{
    ensureThread();
    call([this] {
        for (B358* d : std::as_const(m_dosers))
            d->setDeviceActive(true);
        m_station->start();
    });
}

void LineCore::stopPolling()
{
    call([this] {
        for (B358* d : std::as_const(m_dosers))
            d->setDeviceActive(false);
        m_station->stop();
    });
}

void LineCore::log(const QString& text)
{
    post([this, text] {
        if (m_station)
            m_station->addLogRecord(text);
    });
}

DoserSnapshot LineCore::snapshot(int doser)
{
    return call([this, doser] {
        return m_station && doser >= 0 && doser < m_station->doserCount()
                   ? m_station->snapshot(doser)
                   : DoserSnapshot{};
    });
}

QString LineCore::doserName(int doser)
{
    return QCoreApplication::translate("MainWindow", "дозатор %1").arg(doser + 1);
}

void LineCore::renameDosers()
{
    // The names in the language of the moment, taken here on the caller's
    // thread (the translators are the application's).
    QStringList names;
    for (int j = 0; j < doserCount(); ++j)
        names << doserName(j);
    post([this, names] {
        for (int j = 0; j < m_dosers.size() && j < names.size(); ++j)
            m_dosers[j]->setDeviceName(names.at(j));
    });
}
