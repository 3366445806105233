#pragma once
// Device: the base of every bus device. Knows the device's four address
// levels, its name and state flags, owns its command table and its two poll
// lists, and polls the device on its own timers while the device's panel is
// on screen (the panel says so through setPanelShown). The bus protocol is
// left to the subclass (VELK21Device) through setDeviceData/getDeviceData.
//
// Thread affinity: GUI thread only. Ownership: owns its commands (deleted
// when the table is cleared or the device destroyed) and its timers; the
// serial port is not owned. No widget: a panel (ui/) binds to the signals.
//
// The poll-timer switch never blocks: the timer that is switched off stops at
// once, the other one starts after the settling wait (the old period of the
// stopped timer plus its own period) on a single-shot timer; a later switch
// replaces a pending one.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include "protocol/busaddress.h"
#include "protocol/command.h"

class SerialPort;

class Device : public QObject
{
    Q_OBJECT
public:
    // Default periods of the two poll timers and the default no-answer limit.
    static constexpr int defaultFastPollInterval = 120;
    static constexpr int defaultCheckPollInterval = 220;
    static constexpr int defaultNoAnswerLimit = 2;

    Device(SerialPort* port, int address0, int address1, int address2, int address3, bool active,
           bool needsChecking, QObject* parent = nullptr);
    ~Device() override;

    // The number by which the line knows the device.
    virtual int deviceNumber() const = 0;
    // Creates the device's link and connects to it.
    virtual void connectToBus() = 0;
    // Fills the command table and the poll lists.
    virtual void createCommands() = 0;

    SerialPort* port() const { return m_port; }
    int address0() const { return m_address[0]; }
    int address1() const { return m_address[1]; }
    int address2() const { return m_address[2]; }
    int address3() const { return m_address[3]; }
    int address(int level) const { return m_address[level & 3]; }
    int ownAddress() const { return m_ownAddress; }
    bool isActive() const { return m_active; }
    bool needsChecking() const { return m_needsChecking; }
    bool isWorking() const { return m_working; }

    int fastPollInterval() const { return m_fastPollInterval; }
    int checkPollInterval() const { return m_checkPollInterval; }
    // A new period applies from the next timer switch.
    void setFastPollInterval(int ms) { m_fastPollInterval = ms; }
    void setCheckPollInterval(int ms) { m_checkPollInterval = ms; }
    int noAnswerLimit() const { return m_noAnswerLimit; }
    void setNoAnswerLimit(int limit) { m_noAnswerLimit = limit; }
    int noAnswerCount() const { return m_noAnswerCount; }
    const QTimer& fastTimer() const { return m_fastTimer; }
    const QTimer& checkTimer() const { return m_checkTimer; }
    // True while a timer switch waits to start its timer.
    bool timerSwitchPending() const { return m_switchTimer.isActive(); }

    // The device polls itself only while its panel is on screen; the panel
    // reports it (a device without a panel never polls itself).
    void setPanelShown(bool shown) { m_panelShown = shown; }
    bool panelShown() const { return m_panelShown; }

    // ---- command table ----
    // Takes ownership; an entry with the same key is replaced and deleted.
    // Returns the table's entry.
    Command* insertCommand(Command* command);
    // The entry under key, or null.
    Command* command(int key) const { return m_commands.value(key, nullptr); }
    Command* command(quint8 code, quint8 param) const { return command(commandKey(code, param)); }
    // Table in key order (the order of a full update).
    const QMap<int, Command*>& commands() const { return m_commands; }
    void clearCommands();

    // Adds the table's command with this key to a poll list; nothing when the
    // key is not in the table or the same (code, param) is already listed.
    bool addToPermanentList(int key);
    bool addToCheckList(int key);
    const QList<Command*>& permanentList() const { return m_permanentList; }
    const QList<Command*>& checkList() const { return m_checkList; }
    int pollIndex() const { return m_pollIndex; }

    // The folder of "devices.db" (see DeviceParameterStore).
    static QString settingsFolder();
    // Opens (creating folder and file) the device parameter database. Called
    // once at start; true when open. Closed at program exit.
    static bool openParameterDatabase();
    static bool parameterDatabaseOpen();

signals:
    void deviceNameChanged(QString name);
    void deviceAnswered(int code, int param, QString value, BusAddress address);

public slots:
    void setDeviceNeedToBeChecked(bool needsChecking);
    void setDeviceActive(bool active);
    void checkDeviceState();
    void setDeviceName(const QString& name);
    QString getDeviceName() const { return m_name; }

    virtual void setDeviceData(const Command* command, QString data, quint8 codeErrorWorkPhase,
                               quint8 status) = 0;
    virtual void getDeviceData(quint8 code, quint8 param, quint8 codeErrorWorkPhase,
                               quint8 status) = 0;
    void setDeviceData(const Command* command, QString data, quint8 codeErrorWorkPhase)
    {
        setDeviceData(command, data, codeErrorWorkPhase, 0);
    }
    void setDeviceData(const Command* command, QString data) { setDeviceData(command, data, 0, 0); }
    void getDeviceData(quint8 code, quint8 param, quint8 codeErrorWorkPhase)
    {
        getDeviceData(code, param, codeErrorWorkPhase, 0);
    }
    void getDeviceData(quint8 code, quint8 param) { getDeviceData(code, param, 0, 0); }

private slots:
    void getPermanentDataFromDeviceOrCheckDevice();

private slots:
    void finishTimerSwitch();

protected:
    // Stops both poll timers and drops a pending timer switch.
    void stopPollTimers();
    void pollList(const QList<Command*>& list);
    bool addToList(QList<Command*>& list, int key);

    SerialPort* m_port;
    int m_address[4];
    int m_ownAddress = 0;
    bool m_active;
    bool m_needsChecking;
    QString m_name;
    QMap<int, Command*> m_commands;
    QList<Command*> m_permanentList;
    QList<Command*> m_checkList;
    int m_pollIndex = 0;
    int m_fastPollInterval = defaultFastPollInterval;
    int m_checkPollInterval = defaultCheckPollInterval;
    QTimer m_fastTimer;
    QTimer m_checkTimer;
    int m_noAnswerLimit = defaultNoAnswerLimit;
    int m_noAnswerCount = 0;
    bool m_working = false;
    bool m_panelShown = false;

private:
    // Starts target with period after delay ms (at once for 0), unless the
    // needs-checking flag or the other timer says otherwise by then.
    void scheduleTimerStart(QTimer* target, int period, int delay);
    QTimer m_switchTimer;
    QTimer* m_pendingTimer = nullptr;
    int m_pendingPeriod = 0;
};
