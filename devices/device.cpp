/*
 * Implements the base device's command table, its two poll lists and the round-robin reads from
 * them, and forwards the parameter database calls to DeviceParameterStore. The table owns every
 * Command, while the poll lists only hold pointers into it. So insertCommand and clearCommands
 * take an entry out of the lists before deleting it. pollNext and checkDeviceState only choose the
 * list and entry; the bus request itself is left to the subclass's getDeviceData.
 */
#include "devices/device.h"

#include <QCoreApplication>

#include "storage/deviceparameterstore.h"

Device::Device(SerialPort* port, int address0, int address1, int address2, int address3,
               bool active, bool needsChecking, QObject* parent)
    : QObject(parent), m_port(port), m_address{address0, address1, address2, address3},
      m_active(active), m_needsChecking(needsChecking)
{
}

Device::~Device()
{
    clearCommands();
}

Command* Device::insertCommand(Command* command)
{
    if (!command)
        return nullptr;
    const int key = command->key();
    Command* old = m_commands.value(key, nullptr);
    // Inserting the very same pointer again keeps it: it is neither deleted nor taken off the poll
    // lists.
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
    // A duplicate is judged by code and param, not by key or pointer.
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
    // m_afterLoss follows the flag, so settlingWaitMs gives the longer wait until checking is
    // cleared: with the defaults, 220 + 2 × 120 = 460 ms instead of 120 ms.
    m_afterLoss = needsChecking;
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

bool Device::pollNext()
{
    return pollList(m_needsChecking ? m_checkList : m_permanentList);
}

void Device::checkDeviceState()
{
    pollList(m_checkList);
}

bool Device::pollList(const QList<Command*>& list)
{
    if (!m_active)
        return false;
    if (list.isEmpty()) {
        // An empty list still sends a read with code 0 and param 0, and this counts as sent.
        getDeviceData(0, 0, 0, 0);
        return true;
    }
    // The two lists share one index. After a switch to a shorter list, an index past its end
    // starts over: index 5 on a three-entry list reads entry 0.
    if (m_pollIndex >= list.size() || m_pollIndex < 0)
        m_pollIndex = 0;
    const Command* c = list.at(m_pollIndex);
    ++m_pollIndex;
    getDeviceData(c->code(), c->param(), 0, 0);
    return true;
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

// Q_COREAPP_STARTUP_FUNCTION runs the function when the QCoreApplication object is constructed.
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
