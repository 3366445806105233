/*
 * Implements the VELK21 side of a bus device: it builds request packets from the four address
 * levels and hands them to a VELK21Link, then filters and decodes the replies. The status bits of
 * each reply become work, task, hand-mode, connection, error and state signals. A full update runs
 * as a small state machine on one single-shot timer. startFullUpdate arms a settling wait,
 * continueFullUpdate sends one table read at a time, and setAnswerHandled queues the next step
 * when the answer arrives. updateTimerExpired ends the run as failed when no answer comes within
 * deviceReplyTimeout. Error and state texts are announced once per change through per-number
 * marks.
 */
#include "devices/velk21device.h"

#include <QTimer>

#include "bus/velk21link.h"
#include "devices/deviceslog.h"
#include "platform/uilanguage.h"
#include "protocol/b358codes.h"
#include "protocol/commandwrite.h"

Q_LOGGING_CATEGORY(lcDevices, "line.devices")

namespace
{
void logWarning(const QString& text)
{
    qCWarning(lcDevices).noquote() << text;
}

CommandData dataOf(const VELK21DataPacket& packet)
{
    // The reply's four data bytes, in order, become the CommandData that CommandReading::decode
    // reads.
    return CommandData{packet.data[0], packet.data[1], packet.data[2], packet.data[3]};
}

} // namespace

using namespace B358CommandTable;

VELK21Device::VELK21Device(SerialPort* port, int address0, int address1, int address2, int address3,
                           bool routedAddressing, bool active, bool needsChecking, QObject* parent)
    : Device(port, address0, address1, address2, address3, active, needsChecking, parent),
      m_routedAddressing(routedAddressing)
{
    // prepareRequest puts this own address into the ao field of every request.
    m_ownAddress = stationOwnAddress;
    // One timer serves both the settling wait and the reply timeout; m_updateStage tells
    // updateTimerExpired which one it was.
    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &VELK21Device::updateTimerExpired);
    Velk21::registerMetaTypes();
    qRegisterMetaType<CommandReading>("CommandReading");
    // This is a virtual call made inside the constructor, so it runs VELK21Device::connectToBus
    // even in a subclass that overrides it.
    connectToBus();
}

VELK21Device::~VELK21Device()
{
    delete m_link; // stops the link's thread
    m_link = nullptr;
}

namespace
{
// The text in the screen's language, made once per language and thread:
// the link's state goes with every reply.
struct LinkTexts {
    UiLanguage::Language language = UiLanguage::Language::Russian;
    bool made = false;
    QString ok;
    QString error;
};

const LinkTexts& linkTexts()
{
    // Each thread keeps its own copy. The texts are rebuilt only when UiLanguage::current()
    // differs from the language they were made in.
    thread_local LinkTexts texts;
    const UiLanguage::Language language = UiLanguage::current();
    if (!texts.made || texts.language != language) {
        texts.ok = VELK21Device::tr("Связь установлена");
        texts.error = VELK21Device::tr("Нет связи");
        texts.language = language;
        texts.made = true;
    }
    return texts;
}
} // namespace

QString VELK21Device::connectionOkText()
{
    return linkTexts().ok;
}

QString VELK21Device::connectionErrorText()
{
    return linkTexts().error;
}

// Without routed addressing the number is level 0. With routing it is level 1 when level 2 is 0,
// else the last nonzero of levels 2 and 3. For example, (5, 7, 0, 4) gives 7, (5, 7, 3, 0) gives 3
// and (5, 7, 3, 9) gives 9.
int VELK21Device::deviceNumber() const
{
    if (!m_routedAddressing)
        return m_address[0];
    if (m_address[2] == 0)
        return m_address[1];
    return m_address[3] != 0 ? m_address[3] : m_address[2];
}

void VELK21Device::connectToBus()
{
    // Both directions of the old link's connections are cut before it is deleted. This way no late
    // reply of the old link reaches this device and no request is emitted to a deleted link.
    if (m_link) {
        disconnect(m_link, nullptr, this, nullptr);
        disconnect(this, &VELK21Device::requestSignal, m_link, nullptr);
        delete m_link;
        m_link = nullptr;
    }
    m_link = new VELK21Link(m_port);
    // The request is posted on the device's thread. The reply comes from the
    // port's bus worker: handled at once when the worker runs on this
    // device's thread (the line's), where the next request is then decided
    // within the same wake-up; queued from a worker on another thread.
    connect(this, &VELK21Device::requestSignal, m_link, &VELK21Link::sendCommandPacket,
            Qt::DirectConnection);
    connect(m_link, &VELK21Link::replyPacketReceived, this, &VELK21Device::replyPacketReceived);
}

VELK21Command* VELK21Device::addCommand(quint8 code, quint8 param, int dataType,
                                        VELK21Command::CommandType commandType,
                                        const QString& description)
{
    // insertCommand deletes an earlier entry under the same key, so the returned pointer is the
    // one now in the table.
    auto* c = new VELK21Command(code, param, dataType, commandType, description);
    insertCommand(c);
    return c;
}

void VELK21Device::setErrorText(int number, const QString& text)
{
    // A newly registered text starts with its mark up, so its number is announced the next time it
    // is reported.
    m_errorTexts.insert(number, text);
    m_errorMarks.insert(number, true);
}

void VELK21Device::setStateText(int number, const QString& text)
{
    m_stateTexts.insert(number, text);
    m_stateMarks.insert(number, true);
}

void VELK21Device::clearErrorAndStateTexts()
{
    m_errorTexts.clear();
    m_errorMarks.clear();
    m_stateTexts.clear();
    m_stateMarks.clear();
    // Empty mark maps count as all up, which lets the next setAllErrorMarks(true) or
    // setAllStateMarks(true) return at once.
    m_errorMarksAllUp = true;
    m_stateMarksAllUp = true;
}

void VELK21Device::setAllErrorMarks(bool value)
{
    // The all-up flag spares the loop when every mark is already up. Lowering all marks leaves the
    // flag false unless there are no marks at all.
    if (value && m_errorMarksAllUp)
        return;
    for (auto it = m_errorMarks.begin(); it != m_errorMarks.end(); ++it)
        it.value() = value;
    m_errorMarksAllUp = value || m_errorMarks.isEmpty();
}

void VELK21Device::setErrorMark(int number, bool value)
{
    auto it = m_errorMarks.find(number);
    // Only numbers with a registered text have a mark; other numbers are ignored here.
    if (it == m_errorMarks.end())
        return;
    it.value() = value;
    if (!value)
        m_errorMarksAllUp = false;
}

void VELK21Device::setAllStateMarks(bool value)
{
    if (value && m_stateMarksAllUp)
        return;
    for (auto it = m_stateMarks.begin(); it != m_stateMarks.end(); ++it)
        it.value() = value;
    m_stateMarksAllUp = value || m_stateMarks.isEmpty();
}

void VELK21Device::prepareRequest()
{
    // Each request starts from a default packet, so no data bytes or write bit of the previous
    // request carry over.
    m_request = VELK21DataPacket();
    // Each address level is cut to its low byte, so 300 is sent as 44.
    m_request.destination.zerobyte =
        Velk21::DestDevice | (m_routedAddressing ? Velk21::DestFullRoute : 0);
    for (int i = 0; i < 4; ++i)
        m_request.destination.address[i] = quint8(m_address[i] & 0xFF);
    m_request.ao = quint8(m_ownAddress);
}

void VELK21Device::getDeviceData(quint8 code, quint8 param, quint8 codeErrorWorkPhase,
                                 quint8 status)
{
    const VELK21Command key = VELK21Command::keyOnly(code, param);
    // Reads of a code and param that are not in the table are dropped without a message.
    if (!command(key.key()))
        return;
    prepareRequest();
    // Marks the packet as a read.
    m_request.zerobyte &= quint8(~Velk21::DataWrite);
    m_request.code = code;
    m_request.index = param;
    m_request.ntxt = codeErrorWorkPhase;
    m_request.status = status;
    const VELK21DataPacket copy = m_request;
    emit requestSignal(copy);
}

void VELK21Device::setDeviceData(const Command* cmd, QString data, quint8 codeErrorWorkPhase,
                                 quint8 status)
{
    // The command passed in only supplies the key; the table's entry under that key is what gets
    // encoded and sent.
    const auto* velk = dynamic_cast<const VELK21Command*>(cmd);
    if (!velk) {
        logWarning(m_name + QStringLiteral(" setDeviceData: команда НЕ VELK21 протокола"));
        return;
    }
    const Command* entry = command(velk->key());
    if (!entry) {
        logWarning(m_name + QStringLiteral(" setDeviceData: команда ") +
                   QString::number(velk->code()) + QStringLiteral(" не поддерживается"));
        return;
    }
    const auto* tableCommand = dynamic_cast<const VELK21Command*>(entry);
    if (!tableCommand) {
        logWarning(m_name + QStringLiteral(" setDeviceData: в списке команд, данная команда НЕ "
                                           "VELK21 протокола"));
        return;
    }
    // Read, checked and coded by the table's data type (the command passed
    // in only supplies the key). An entry that is not a number is not sent
    // at all (it would go out as 0), nor is a value beyond what the data type
    // carries (it would wrap in the data block).
    const CommandWrite::Encoded value = CommandWrite::encode(tableCommand->dataType(), data);
    switch (value.status) {
    case CommandWrite::Status::NotANumber:
        logWarning(m_name + QStringLiteral(" setDeviceData: значение не является числом"));
        return;
    case CommandWrite::Status::OutOfRange:
        logWarning(m_name + QStringLiteral(" setDeviceData: ") + value.error);
        return;
    case CommandWrite::Status::NoValue:
        logWarning(m_name + QStringLiteral(" setDeviceData: неподдерживаемый тип команды"));
        return;
    case CommandWrite::Status::Ok:
        break;
    }
    sendWrite(tableCommand->code(), tableCommand->param(), value.data, codeErrorWorkPhase, status);
}

// Sends ready-made data bytes. Only the table lookup is checked, with no data-type encoding or
// range check.
bool VELK21Device::writeData(quint8 code, quint8 param, const CommandData& data)
{
    if (!command(commandKey(code, param))) {
        logWarning(m_name + QStringLiteral(" writeData: команда ") + QString::number(code) +
                   QStringLiteral(" не поддерживается"));
        return false;
    }
    sendWrite(code, param, data, 0, 0);
    return true;
}

void VELK21Device::sendWrite(quint8 code, quint8 param, const CommandData& data,
                             quint8 codeErrorWorkPhase, quint8 status)
{
    prepareRequest();
    m_request.zerobyte |= Velk21::DataWrite;
    m_request.code = code;
    m_request.index = param;
    m_request.ntxt = codeErrorWorkPhase;
    m_request.status = status;
    for (int i = 0; i < 4; ++i)
        m_request.data[i] = data[size_t(i)];
    const VELK21DataPacket copy = m_request;
    emit requestSignal(copy);
}

bool VELK21Device::belongsToDevice(const VELK21DataPacket& packet) const
{
    // A full-route reply must match all four address levels byte for byte. A short reply must
    // carry level 0 in ao, and level 0 must fit in 7 bits. For example, address 130 never matches
    // a short reply, because 130 & 0x7F is 2.
    if (packet.zerobyte & Velk21::DataNoAnswerFullRoute) {
        for (int i = 0; i < 4; ++i)
            if (packet.destination.address[i] != quint8(m_address[i] & 0xFF))
                return false;
        return true;
    }
    return packet.ao == quint8(m_address[0] & 0x7F) && m_address[0] == (m_address[0] & 0x7F);
}

void VELK21Device::replyPacketReceived(VELK21DataPacket packet, quint32 replyNumber,
                                       quint32 repliesExpected)
{
    if (!belongsToDevice(packet))
        return;
    // Status is handled before the command lookup, so a reply to a code missing from the table
    // still updates connection, error and state.
    processStatus(packet);

    const Command* entry = command(VELK21Command::keyOnly(packet.code, packet.index).key());
    if (!entry) {
        // Every path after the address check ends in setAnswerHandled, so a full update waiting
        // for this answer moves on at once instead of running into its timeout.
        setAnswerHandled();
        return;
    }
    const auto* velk = dynamic_cast<const VELK21Command*>(entry);
    if (!velk) {
        logWarning(QStringLiteral("VELK21Device::replyPacketReceived dynamic_cast<const "
                                  "VELK21Command *> VELK21command ERROR"));
        setAnswerHandled();
        return;
    }
    // Decoded once, by the data type the command has now (the weight
    // commands follow the controller's decimals).
    const CommandReading reading =
        CommandReading::decode(packet.code, packet.index, velk->dataType(), dataOf(packet));
    m_latestValues.insert(entry->key(), reading);
    // A no-answer packet is still stored and emitted as a reading, but it does not move the time
    // of the last real reply.
    if (packet.packetOrigin != Velk21::OriginNoAnswer)
        m_lastRealReply = QDateTime::currentDateTimeUtc();
    emit valueReceived(reading);
    replyHook(packet, replyNumber, repliesExpected);
    const BusAddress address(m_address[0], m_address[1], m_address[2], m_address[3]);
    emit answerReceived(packet, reading, address);
    setAnswerHandled();
}

void VELK21Device::processStatus(const VELK21DataPacket& packet)
{
    const BusAddress address(m_address[0], m_address[1], m_address[2], m_address[3]);
    const quint8 s = packet.status;

    // A no-answer packet carries no status of the controller: its bits say
    // nothing about work, task or hand mode, so they are not taken as
    // changes (a single lost reply would otherwise log a stop and a start).
    if (packet.packetOrigin != Velk21::OriginNoAnswer) {
        // Hand mode is emitted on every real reply, not only when it changes.
        emit handModeChanged((s & STATUS_AUTOMATIC) == 0, address);

        // Each bit keeps its last value and its inverse, and a signal goes out only on a change.
        // For example, task bits 0, 1, 1, 0 emit true once at the first 1 and false once at the
        // last 0.
        const int task = (s & STATUS_TASK_DONE) ? 1 : 0;
        if (task == 1 && m_previousTaskBit == 0)
            emit lastTaskFinishedChanged(true, address);
        if (task == 0 && m_previousNotTaskBit == 0)
            emit lastTaskFinishedChanged(false, address);
        m_previousTaskBit = task;
        m_previousNotTaskBit = task ? 0 : 1;

        const int working = (s & STATUS_WORKING) ? 1 : 0;
        m_working = working != 0;
        if (working == 1 && m_previousWorkingBit == 0)
            emit workingChanged(true, address);
        if (working == 0 && m_previousNotWorkingBit == 0)
            emit workingChanged(false, address);
        m_previousWorkingBit = working;
        m_previousNotWorkingBit = working ? 0 : 1;
    }

    // CODE_SUBLEVEL_LINK_ERROR reports a failed link to a lower address
    // level; the no-answer packet of a full-route request imitates it.
    const bool sublevelError =
        packet.code == CODE_SUBLEVEL_LINK_ERROR && packet.index == PARAM_VALUE;
    const bool errorCase = (s & STATUS_ERROR) || sublevelError;
    // The reported number is ERROR_NO_LINK for a sublevel link error, else the reply's ntxt.
    const int n = sublevelError ? int(ERROR_NO_LINK) : packet.ntxt;

    // This is cleared on each reply of this device and set again only when the no-answer limit is
    // reached; continueFullUpdate reads it to end a running update.
    m_updateFailed = false;

    if (errorCase) {
        if (packet.packetOrigin == Velk21::OriginNoAnswer) {
            // With the default limit of 2, the first lost reply only counts. The second emits
            // connectionLost, puts the device back into checking and resets the count to 0.
            ++m_noAnswerCount;
            if (m_noAnswerCount >= m_noAnswerLimit) {
                m_updateFailed = true;
                setDeviceNeedToBeChecked(true);
                emit connectionLost(connectionErrorText(), address);
                m_noAnswerCount = 0;
            }
        } else {
            m_noAnswerCount = 0;
            emit connectionRestored(connectionOkText(), address);
        }

        // The announcement rule: with no texts registered nothing is announced. A registered
        // number follows its mark. An unregistered number is announced once, until another one
        // comes in between; when it repeats, all marks are raised instead.
        bool announce = false;
        if (m_errorTexts.isEmpty()) {
            announce = false;
        } else if (m_errorMarks.contains(n)) {
            announce = m_errorMarks.value(n);
        } else if (n != m_lastUnknownError) {
            announce = true;
            m_lastUnknownError = n;
        } else {
            announce = false;
            setAllErrorMarks(true);
        }
        // A lost reply still below the limit announces nothing. The reply that reaches the limit
        // resets the count and so can announce.
        if (!announce || m_noAnswerCount != 0)
            return;
        // After an announcement every other mark goes up and only this number's goes down. The
        // same error is then not repeated while it lasts, but another error is announced. State
        // marks go up too, so a state after the error is announced again.
        setAllErrorMarks(true);
        setErrorMark(n, false);
        setAllStateMarks(true);
        const QString text =
            m_errorTexts.contains(n) ? m_errorTexts.value(n) : tr("Ошибка номер %1").arg(n);
        emit errorReported(n, text, address);
        return;
    }

    // Every error-free reply resets the lost-reply count, emits errorReset and connectionRestored,
    // raises the error marks and forgets the last unregistered error.
    m_noAnswerCount = 0;
    emit errorReset(QString(), address);
    emit connectionRestored(connectionOkText(), address);
    setAllErrorMarks(true);
    m_lastUnknownError = 0;

    // A registered state is announced once and then not again until another number takes its
    // place. An unregistered state number raises all state marks.
    bool announce = false;
    if (m_stateTexts.isEmpty()) {
        announce = false;
    } else if (m_stateMarks.contains(n)) {
        announce = m_stateMarks.value(n);
    } else {
        announce = false;
        setAllStateMarks(true);
    }
    if (!announce)
        return;
    setAllStateMarks(true);
    m_stateMarks[n] = false;
    m_stateMarksAllUp = false;
    emit stateReported(n, m_stateTexts.value(n), address);
}

void VELK21Device::setAnswerHandled()
{
    // The flag is set whether or not a full update is running; only an update waiting for an
    // answer goes on from here.
    m_answerHandled = true;
    if (m_updateStage != UpdateAwaitingAnswer)
        return;
    m_updateTimer.stop();
    m_updateStage = UpdateAnswered;
    // The next request goes out from the event loop, not from inside the
    // reply's handling.
    QMetaObject::invokeMethod(this, &VELK21Device::continueFullUpdate, Qt::QueuedConnection);
}

bool VELK21Device::startFullUpdate(bool force)
{
    // force starts even an inactive device's update. continueFullUpdate then ends it as failed
    // before the first read, unless no keys remain to read.
    if (!force && (!m_active || !m_needsChecking))
        return false;
    if (fullUpdateRunning())
        return false; // one full update at a time
    // The settling wait first, so that a request still under way is
    // answered before the update begins.
    const int settle = settlingWaitMs();
    // The device still needs checking until the update has succeeded.
    m_answerHandled = true;
    m_updateFailed = false;
    // This is a snapshot of the keys in ascending order. Commands added later are not read, and a
    // key removed meanwhile is skipped with a warning.
    m_updateKeys = m_commands.keys();
    m_updateIndex = 0;
    m_updateStage = UpdateSettling;
    // The first read goes out only after the settling wait: 120 ms with the defaults, or 460 ms
    // after a lost connection.
    m_updateTimer.start(settle);
    return true;
}

// Lists the code and param of every table command marked for the full update, in key order, for a
// caller that does the reads itself. Nothing is sent from here.
QList<QPair<quint8, quint8>> VELK21Device::fullUpdateReads() const
{
    QList<QPair<quint8, quint8>> reads;
    for (const Command* command : std::as_const(m_commands)) {
        const auto* velk = dynamic_cast<const VELK21Command*>(command);
        if (velk && velk->fullUpdate())
            reads.append({velk->code(), velk->param()});
    }
    return reads;
}

void VELK21Device::fullUpdateReadByLine(bool complete)
{
    // When the line did the reads, only the checking flag and the signal follow from the outcome.
    // The update timer and stage stay untouched.
    setDeviceNeedToBeChecked(!complete);
    emit fullUpdateFinished(complete);
}

void VELK21Device::updateTimerExpired()
{
    if (m_updateStage == UpdateSettling)
        continueFullUpdate();
    else if (m_updateStage == UpdateAwaitingAnswer)
        finishFullUpdate(false); // no answer within deviceReplyTimeout
}

void VELK21Device::continueFullUpdate()
{
    // Calls in other stages are ignored, such as a queued continue that arrives after
    // finishFullUpdate has set the stage to idle.
    if (m_updateStage != UpdateSettling && m_updateStage != UpdateAnswered)
        return;
    // The last answer reported the connection lost.
    if (m_updateFailed) {
        finishFullUpdate(false);
        return;
    }
    while (m_updateIndex < m_updateKeys.size()) {
        // An inactive device sends nothing, a full update included.
        if (!m_active) {
            finishFullUpdate(false);
            return;
        }
        const int key = m_updateKeys.at(m_updateIndex++);
        const auto* velk = dynamic_cast<const VELK21Command*>(m_commands.value(key, nullptr));
        if (!velk) {
            logWarning(QStringLiteral("VELK21Device::updateAllInformation dynamic_cast<const "
                                      "VELK21Command *> VELK21command ERROR"));
            continue;
        }
        if (!velk->fullUpdate())
            continue;
        m_answerHandled = false;
        // This stays true unless processStatus clears it when this device's answer arrives.
        m_updateFailed = true;
        m_updateStage = UpdateAwaitingAnswer;
        m_updateTimer.start(deviceReplyTimeout);
        getDeviceData(velk->code(), velk->param(), 0, 0);
        return;
    }
    // Commands not marked for the full update are passed over; when none is left, or the table was
    // empty, the update succeeds.
    finishFullUpdate(true);
}

void VELK21Device::finishFullUpdate(bool ok)
{
    m_updateTimer.stop();
    m_updateStage = UpdateIdle;
    m_updateKeys.clear();
    // Success clears checking and the longer settling wait. Failure keeps the device polling its
    // check list and keeps the longer wait for the next attempt.
    if (ok) {
        // Back to normal polling: the permanent list.
        setDeviceNeedToBeChecked(false);
    } else {
        setDeviceNeedToBeChecked(true);
    }
    emit fullUpdateFinished(ok);
}
