#pragma once
// VELK21Device: a Device that speaks the controllers' bus protocol. It turns
// a command and a value into a request packet for its own link, accepts the
// replies addressed to it, announces each reply's value (valueReceived, for
// the widgets a panel binds to the command), keeps track of the connection,
// the status bits, errors and work states, and announces all of this through
// signals whose last argument is the device's bus address (one receiver
// can serve several devices).
//
// The full update (startFullUpdate) is a state machine driven by the replies
// and a single-shot timer (the settling wait, then deviceReplyTimeout per
// answer); it ends with fullUpdateFinished(ok). Nothing here blocks or runs a
// nested event loop.
//
// Thread affinity: the thread it lives on (the line's thread in the
// station). The link's replies are handled at once when the port's worker
// runs on that thread (the line's: inside the worker's transaction, which
// allows no hold of the port from there), queued from a worker on another
// thread. Ownership: owns its
// link (deleted with the device, which detaches it from the port's worker),
// the update timer and, through Device, its command table.
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QList>
#include <QTimer>

#include "devices/device.h"
#include "protocol/busaddress.h"
#include "protocol/commandreading.h"
#include "protocol/velk21packet.h"

class VELK21Link;

class VELK21Device : public Device
{
    Q_OBJECT
public:
    // Longest wait for one answer during a full update.
    static constexpr int deviceReplyTimeout = 1000;
    // Sender address the device puts into its requests.
    static constexpr int stationOwnAddress = 31;

    VELK21Device(SerialPort* port, int address0, int address1, int address2, int address3,
                 bool routedAddressing, bool active, bool needsChecking, QObject* parent = nullptr);
    ~VELK21Device() override;

    int deviceNumber() const override;
    void connectToBus() override;

    // Creates a VELK21Command and puts it into the table under its key,
    // replacing (and deleting) an entry with the same key. Returns the entry.
    virtual VELK21Command* addCommand(quint8 code, quint8 param, int dataType,
                                      VELK21Command::CommandType commandType,
                                      const QString& description);

    // Starts reading every full-update command of the table once, one
    // request per answer, each answer awaited at most deviceReplyTimeout.
    // Only when forced or when the device is active and needs checking, and
    // one update at a time. Returns true when the update started; it then
    // ends with fullUpdateFinished(true) when every answer came in time, or
    // fullUpdateFinished(false). The device needs checking until the update
    // has succeeded.
    bool startFullUpdate(bool force);
    bool fullUpdateRunning() const { return m_updateStage != UpdateIdle; }
    // The (code, param) of every full-update command, in table order: what
    // a full update reads when the line's poll loop sends it itself.
    QList<QPair<quint8, quint8>> fullUpdateReads() const;
    // The line's poll loop has read the full update itself, between the
    // other dosers' reads: the device no longer needs checking when every
    // read was answered, and fullUpdateFinished(complete) is announced as
    // after startFullUpdate().
    void fullUpdateReadByLine(bool complete);

    // Error and work-state texts; each call also arms the number's mark.
    void setErrorText(int number, const QString& text);
    void setStateText(int number, const QString& text);
    void clearErrorAndStateTexts();
    const QHash<int, QString>& errorTexts() const { return m_errorTexts; }
    const QHash<int, QString>& stateTexts() const { return m_stateTexts; }
    // Re-arms the reporting: every error and state is announced again by the
    // next reply that carries it.
    void setAllErrorMarks(bool value);
    void setAllStateMarks(bool value);
    // false: the error is announced already and is not reported again.
    void setErrorMark(int number, bool value);
    void setLastUnknownError(int number) { m_lastUnknownError = number; }
    int lastUnknownError() const { return m_lastUnknownError; }
    bool errorMark(int number) const { return m_errorMarks.value(number, false); }
    bool stateMark(int number) const { return m_stateMarks.value(number, false); }

    bool routedAddressing() const { return m_routedAddressing; }
    bool answerHandled() const { return m_answerHandled; }
    bool updateFailed() const { return m_updateFailed; }
    VELK21Link* link() const { return m_link; }

    // The latest reading of each command read (key order) and when the last
    // real reply came (UTC; invalid before the first): what a panel coming
    // on screen shows at once, without having followed every reply.
    QList<CommandReading> latestValues() const { return m_latestValues.values(); }
    QDateTime lastRealReply() const { return m_lastRealReply; }

    // "Связь установлена" / "Нет связи" in this class's translation context,
    // made again when the screen's language (UiLanguage) changes.
    static QString connectionOkText();
    static QString connectionErrorText();

signals:
    void requestSignal(VELK21DataPacket packet);
    // A reply of a known command (no-answer packets included) carried this
    // reading (the widgets bound to the command show it). Emitted before
    // the answer signals.
    void valueReceived(CommandReading reading);
    // End of a started full update.
    void fullUpdateFinished(bool ok);
    void connectionRestored(QString text, BusAddress address);
    void connectionLost(QString text, BusAddress address);
    void errorReported(qint32 number, QString text, BusAddress address);
    void stateReported(qint32 number, QString text, BusAddress address);
    void errorReset(QString text, BusAddress address);
    void workingChanged(bool working, BusAddress address);
    void lastTaskFinishedChanged(bool finished, BusAddress address);
    void handModeChanged(bool handMode, BusAddress address);
    // A reply of a known command (no-answer packets included: their value is
    // 0), its value decoded once by the command's data type at that moment.
    void answerReceived(VELK21DataPacket packet, CommandReading reading, BusAddress address);

public:
    using Device::getDeviceData;
    using Device::setDeviceData;

public slots:
    void setDeviceData(const Command* command, QString data, quint8 codeErrorWorkPhase,
                       quint8 status) override;
    // Without data the value 0 is written.
    void setDeviceData(const Command* command) { setDeviceData(command, QString(), 0, 0); }
    // Writes data bytes already coded for the command (CommandWrite::encode
    // by its data type). False, nothing sent, when the device has no such
    // command.
    bool writeData(quint8 code, quint8 param, const CommandData& data);
    void getDeviceData(quint8 code, quint8 param, quint8 codeErrorWorkPhase,
                       quint8 status) override;
    void getDeviceData(quint8 code) { getDeviceData(code, 0, 0, 0); }

    void replyPacketReceived(VELK21DataPacket packet, quint32 replyNumber, quint32 repliesExpected);

protected:
    // Called for every processed reply of a known command (no-answer packets
    // included), before the answer signals.
    virtual void replyHook(const VELK21DataPacket& packet, quint32 replyNumber,
                           quint32 repliesExpected) = 0;

private:
    bool belongsToDevice(const VELK21DataPacket& packet) const;
    // Sends the write request of (code, param) with these data bytes.
    void sendWrite(quint8 code, quint8 param, const CommandData& data, quint8 codeErrorWorkPhase,
                   quint8 status);
    void prepareRequest();
    void processStatus(const VELK21DataPacket& packet);
    void setAnswerHandled();
    // Full update steps: the next request (or the end), the end.
    void continueFullUpdate();
    void updateTimerExpired();
    void finishFullUpdate(bool ok);

    enum UpdateStage { UpdateIdle, UpdateSettling, UpdateAwaitingAnswer, UpdateAnswered };

    VELK21Link* m_link = nullptr;
    VELK21DataPacket m_request;
    bool m_routedAddressing;
    bool m_answerHandled = true;
    bool m_updateFailed = false;
    UpdateStage m_updateStage = UpdateIdle;
    QList<int> m_updateKeys;
    QMap<int, CommandReading> m_latestValues;
    QDateTime m_lastRealReply;
    int m_updateIndex = 0;
    QTimer m_updateTimer;
    QHash<int, QString> m_errorTexts;
    QHash<int, QString> m_stateTexts;
    QHash<int, bool> m_errorMarks;
    QHash<int, bool> m_stateMarks;
    // Every mark is known to be true: re-arming has nothing to do (every
    // good reply re-arms the errors).
    bool m_errorMarksAllUp = true;
    bool m_stateMarksAllUp = true;
    int m_lastUnknownError = 0;
    int m_previousTaskBit = 0;
    int m_previousNotTaskBit = 0;
    int m_previousWorkingBit = 0;
    int m_previousNotWorkingBit = 0;
};
