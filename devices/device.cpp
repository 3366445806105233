#include "devices/device.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <sqlite3.h>

#include <cstdio>

#include "platform/homepaths.h"

Device::Device(SerialPort* port, int address0, int address1, int address2, int address3,
               bool active, bool needsChecking, QWidget* parent)
    : QWidget(parent), m_port(port), m_address{address0, address1, address2, address3},
      m_active(active), m_needsChecking(needsChecking)
{
    connect(&m_fastTimer, &QTimer::timeout, this, &Device::getPermanentDataFromDeviceOrCheckDevice);
    connect(&m_checkTimer, &QTimer::timeout, this,
            &Device::getPermanentDataFromDeviceOrCheckDevice);
    // The fast timer runs from construction whatever the needs-checking flag
    // says; the flag acts on the timers at the next setDeviceNeedToBeChecked.
    // No wait here: an event loop run inside a constructor could deliver
    // events to a half-built object.
    m_fastTimer.start(m_fastPollInterval);
}

Device::~Device()
{
    m_fastTimer.stop();
    m_checkTimer.stop();
    clearCommands();
}

void Device::collectChildWidgets()
{
    m_childWidgets = findChildren<QWidget*>();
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

void Device::waitWithEvents(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Device::setDeviceNeedToBeChecked(bool needsChecking)
{
    m_needsChecking = needsChecking;
    const int fast = m_fastPollInterval;
    const int check = m_checkPollInterval;
    // After each wait the flag is looked at again: a nested call during the
    // wait may have switched the other way, and then this one must not start
    // its timer as well.
    if (needsChecking) {
        if (m_fastTimer.isActive()) {
            m_fastTimer.stop();
            waitWithEvents(fast);
        }
        if (!m_checkTimer.isActive() && m_needsChecking) {
            waitWithEvents(check);
            if (!m_checkTimer.isActive() && m_needsChecking && !m_fastTimer.isActive())
                m_checkTimer.start(check);
        }
    } else {
        if (m_checkTimer.isActive()) {
            m_checkTimer.stop();
            waitWithEvents(check);
        }
        if (!m_fastTimer.isActive() && !m_needsChecking) {
            waitWithEvents(fast);
            if (!m_fastTimer.isActive() && !m_needsChecking && !m_checkTimer.isActive())
                m_fastTimer.start(fast);
        }
    }
}

void Device::setDeviceActive(bool active)
{
    m_active = active;
}

void Device::setDeviceName(const QString& name)
{
    m_name = name;
    emit deviceNameHasChanged(name);
}

void Device::getPermanentDataFromDeviceOrCheckDevice()
{
    // A device polls itself only while its panel is on screen; otherwise the
    // main window's kernel loop polls it.
    if (!isVisible())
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
sqlite3* g_parameterDb = nullptr;

void closeParameterDatabase()
{
    if (g_parameterDb) {
        sqlite3_close(g_parameterDb);
        g_parameterDb = nullptr;
    }
}

// Opened as soon as the application object exists (the program folder is
// known from then on), before the main window is built.
void openParameterDatabaseAtStart()
{
    Device::openParameterDatabase();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(openParameterDatabaseAtStart)

QString Device::settingsFolder()
{
#ifdef Q_OS_WIN
    const QString fixed = QStringLiteral("D:/settings/");
    if (QDir().mkpath(fixed) && QDir(fixed).exists())
        return fixed;
#endif
    return HomePaths::settingsDir();
}

bool Device::openParameterDatabase()
{
    if (g_parameterDb)
        return true;
    const QString folder = settingsFolder();
    HomePaths::ensureDir(folder);
    const QByteArray path =
        QDir::toNativeSeparators(folder + QStringLiteral("devices.db")).toUtf8();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "\nCan't open database:\n%s",
                     db ? sqlite3_errmsg(db) : "out of memory");
        std::fflush(stderr);
        sqlite3_close(db);
        return false;
    }
    g_parameterDb = db;
    qAddPostRoutine(closeParameterDatabase);
    return true;
}

bool Device::parameterDatabaseOpen()
{
    return g_parameterDb != nullptr;
}
