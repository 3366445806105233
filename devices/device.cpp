#include "devices/device.h"

#include <QCoreApplication>

#include "storage/deviceparameterstore.h"

Device::Device(SerialPort* port, int address0, int address1, int address2, int address3,
               bool active, bool needsChecking, QObject* parent)
    : QObject(parent), m_port(port), m_address{address0, address1, address2, address3},
      m_active(active), m_needsChecking(needsChecking)
{
    connect(&m_fastTimer, &QTimer::timeout, this, &Device::getPermanentDataFromDeviceOrCheckDevice);
    connect(&m_checkTimer, &QTimer::timeout, this,
            &Device::getPermanentDataFromDeviceOrCheckDevice);
    m_switchTimer.setSingleShot(true);
    connect(&m_switchTimer, &QTimer::timeout, this, &Device::finishTimerSwitch);
    // The fast timer runs from construction whatever the needs-checking flag
    // says; the flag acts on the timers at the next setDeviceNeedToBeChecked.
    m_fastTimer.start(m_fastPollInterval);
}

Device::~Device()
{
    stopPollTimers();
    clearCommands();
}

Command* Device::insertCommand(Command* command)
{
    if (!command)
        return nullptr;
    const int key = command->key();
    Command* old = m_commands.value(key, nullptr);
    if (old && old != command) {
        // Poll lists point into the table: drop the replaced entry there.
        m_permanentList.removeAll(old);
        m_checkList.removeAll(old);
        delete old;
    }
    m_commands.insert(key, command);
    return command;
}

void Device::clearCommands()
{
    m_permanentList.clear();
    m_checkList.clear();
    qDeleteAll(m_commands);
    m_commands.clear();
}

bool Device::addToList(QList<Command*>& list, int key)
{
    Command* c = command(key);
    if (!c)
        return false;
    for (const Command* listed : list)
        if (listed->code() == c->code() && listed->param() == c->param())
            return false;
    list.append(c);
    return true;
}

bool Device::addToPermanentList(int key)
{
    return addToList(m_permanentList, key);
}

bool Device::addToCheckList(int key)
{
    return addToList(m_checkList, key);
}

void Device::setDeviceNeedToBeChecked(bool needsChecking)
{
    m_needsChecking = needsChecking;
    const int fast = m_fastPollInterval;
    const int check = m_checkPollInterval;
    // The timer switched off stops at once and its period is waited out
    // before the other one starts, so that a request still under way is
    // answered first. The wait runs on m_switchTimer: nothing blocks here.
    QTimer* stopping = needsChecking ? &m_fastTimer : &m_checkTimer;
    QTimer* starting = needsChecking ? &m_checkTimer : &m_fastTimer;
    int delay = 0;
    if (stopping->isActive()) {
        stopping->stop();
        delay += needsChecking ? fast : check;
    }
    if (starting->isActive()) {
        // Already running: a switch still pending the other way is void.
        m_switchTimer.stop();
        m_pendingTimer = nullptr;
        return;
    }
    const int period = needsChecking ? check : fast;
    scheduleTimerStart(starting, period, delay + period);
}

void Device::scheduleTimerStart(QTimer* target, int period, int delay)
{
    m_pendingTimer = target;
    m_pendingPeriod = period;
    if (delay <= 0) {
        m_switchTimer.stop();
        finishTimerSwitch();
        return;
    }
    m_switchTimer.start(delay);
}

void Device::finishTimerSwitch()
{
    QTimer* target = m_pendingTimer;
    m_pendingTimer = nullptr;
    if (!target)
        return;
    // The flag may have been switched back during the wait.
    const bool wantsCheck = target == &m_checkTimer;
    if (wantsCheck != m_needsChecking)
        return;
    QTimer* other = wantsCheck ? &m_fastTimer : &m_checkTimer;
    if (!target->isActive() && !other->isActive())
        target->start(m_pendingPeriod);
}

void Device::stopPollTimers()
{
    m_switchTimer.stop();
    m_pendingTimer = nullptr;
    m_fastTimer.stop();
    m_checkTimer.stop();
}

void Device::setDeviceActive(bool active)
{
    m_active = active;
}

void Device::setDeviceName(const QString& name)
{
    m_name = name;
    emit deviceNameChanged(name);
}

void Device::getPermanentDataFromDeviceOrCheckDevice()
{
    // A device polls itself only while its panel is on screen; otherwise the
    // main window's kernel loop polls it.
    if (!m_panelShown)
        return;
    if (!m_active)
        return;
    if (m_needsChecking)
        pollList(m_checkList);
    else
        pollList(m_permanentList);
}

void Device::checkDeviceState()
{
    pollList(m_checkList);
}

void Device::pollList(const QList<Command*>& list)
{
    if (!m_active)
        return;
    if (list.isEmpty()) {
        getDeviceData(0, 0, 0, 0);
        return;
    }
    if (m_pollIndex >= list.size() || m_pollIndex < 0)
        m_pollIndex = 0;
    const Command* c = list.at(m_pollIndex);
    ++m_pollIndex;
    getDeviceData(c->code(), c->param(), 0, 0);
}

// ---- device parameter database ----

namespace
{
// Opened as soon as the application object exists (the program folder is
// known from then on), before the main window is built.
void openParameterDatabaseAtStart()
{
    DeviceParameterStore::open();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(openParameterDatabaseAtStart)

QString Device::settingsFolder()
{
    return DeviceParameterStore::settingsFolder();
}

bool Device::openParameterDatabase()
{
    return DeviceParameterStore::open();
}

bool Device::parameterDatabaseOpen()
{
    return DeviceParameterStore::isOpen();
}
