#pragma once
// Device: the base of every bus device. Knows the device's four address
// levels, its name and state flags, owns its command table and its two poll
// lists. The device runs no timer of its own: the station's poll loop owns
// the bus traffic and, while the device's panel is on screen, asks it for
// the next read of its lists (pollNext). The bus protocol is left to the
// subclass (VELK21Device) through setDeviceData/getDeviceData.
//
// Thread affinity: the thread it lives on (the line's thread in the
// station). Ownership: owns its commands (deleted when the table is cleared
// or the device destroyed); the serial port is not owned. No widget: a panel
// (ui/) binds to the signals.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "protocol/command.h"

class SerialPort;

class Device : public QObject
{
    Q_OBJECT
public:
    // Default poll periods (they set the settling wait before a full
    // update) and the default no-answer limit.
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
    void setFastPollInterval(int ms) { m_fastPollInterval = ms; }
    void setCheckPollInterval(int ms) { m_checkPollInterval = ms; }
    int noAnswerLimit() const { return m_noAnswerLimit; }
    void setNoAnswerLimit(int limit) { m_noAnswerLimit = limit; }
    int noAnswerCount() const { return m_noAnswerCount; }
    // The wait before a full update's first request, so that a request
    // still under way is answered first: one fast period for a device that
    // answers (and at construction); after a lost connection the check
    // period and two fast periods.
    int settlingWaitMs() const
    {
        return m_afterLoss ? m_checkPollInterval + 2 * m_fastPollInterval : m_fastPollInterval;
    }

    // The next read of the device's own lists, round robin: the check list
    // while the device needs checking, else the permanent list (code 0 for
    // an empty list). False (nothing sent) for an inactive device.
    bool pollNext();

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

public slots:
    void setDeviceNeedToBeChecked(bool needsChecking);
    void setDeviceActive(bool active);
    // The next read of the check list.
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

protected:
    // The next entry of the list (round robin, one index for both lists);
    // code 0 for an empty list. False for an inactive device.
    bool pollList(const QList<Command*>& list);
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
    bool m_afterLoss = false; // needs checking since it was set so
    int m_noAnswerLimit = defaultNoAnswerLimit;
    int m_noAnswerCount = 0;
    bool m_working = false;
};
