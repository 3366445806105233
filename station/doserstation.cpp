#include "station/doserstation.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTime>
#include <algorithm>
#include <limits>

#include "devices/velk21device.h"
#include "platform/recordslanguage.h"
#include "protocol/b358codes.h"
#include "protocol/commandwrite.h"
#include "station/doserreplytable.h"
#include "station/dosertexts.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

Q_LOGGING_CATEGORY(lcStation, "line.station")

using namespace B358CommandTable;

namespace
{
// The doser's cyclic reads: (code, param) of the fast list (every pass) and
// of the slow list (one entry every second pass), in reading order.
struct PollPair {
    int code;
    int param;
};
constexpr PollPair doserFastPoll[] = {{CODE_COUNTERS, PARAM_WEIGHT},
                                      {CODE_COUNTERS, PARAM_TOTAL_WEIGHT}};
constexpr PollPair doserSlowPoll[] = {
    {CODE_COUNTERS, PARAM_TOTAL_DOSES},      {CODE_COUNTERS, PARAM_MEASURED_PRODUCTIVITY},
    {CODE_DOSE_WEIGHT, PARAM_VALUE},         {CODE_PRODUCTIVITY, PARAM_VALUE},
    {CODE_ALGORITHM, PARAM_VALUE},           {CODE_THROUGH_MODE, PARAM_VALUE},
    {CODE_DECIMAL_DIGITS, PARAM_OF_WEIGHTS}, {CODE_WEIGHT_UNIT, PARAM_OF_WEIGHTS},
    {CODE_UPLOAD_PERIOD, PARAM_VALUE},       {CODE_TOLERANCE_PLUS, PARAM_VALUE},
    {CODE_TOLERANCE_MINUS, PARAM_VALUE},     {CODE_PRODUCTIVITY_CONTROL, PARAM_VALUE},
    {CODE_FILLING_TEMPO, PARAM_VALUE},       {CODE_UPLOAD_TIME, PARAM_VALUE}};

// The work phases that the state label shows; the others pass unseen.
bool phaseShownOnStateLabel(qint32 code)
{
    switch (code) {
    case PHASE_READY:
    case PHASE_FILLING:
    case PHASE_UPLOADING:
    case PHASE_STOPPED:
    case PHASE_PAUSE:
    case PHASE_WAIT_PERIOD:
    case PHASE_REFILL:
        return true;
    default:
        return false;
    }
}

// Milliseconds of a clock that never goes back (not the wall clock).
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Why the values are (not) current, for the log.
const char* reasonText(DoserFreshness::Reason reason)
{
    switch (reason) {
    case DoserFreshness::Reason::Current:
        return "current";
    case DoserFreshness::Reason::NotConfirmed:
        return "not current: not confirmed yet";
    case DoserFreshness::Reason::ConnectionLost:
        return "not current: connection lost";
    case DoserFreshness::Reason::NoFreshReading:
        return "not current: no fresh reading";
    }
    return "";
}

BusAddress addressOf(const VELK21Device* d)
{
    return BusAddress(d->address0(), d->address1(), d->address2(), d->address3());
}

// The counter, its decimals and its unit were read on this connection.
bool valuesRead(const DoserInfo& info)
{
    return info.counterRead && info.decimalDigitsRead && info.weightUnitRead;
}

WeightHistory::HistoryRecord historyRecordOf(const DoserInfo& info)
{
    WeightHistory::HistoryRecord r;
    r.batchId = info.batchId;
    r.doserId = info.doserId;
    r.decimalDigits = info.decimalDigits;
    r.weightUnit = info.weightUnit;
    r.totalWeightCounter = info.totalWeightCounter;
    r.counterReadMs = info.counterReadMs;
    r.doseWeight = info.doseWeight;
    r.valuesKnown = valuesRead(info);
    r.track = info.counterTrack;
    r.batchWeight = info.batchWeight;
    r.loggedBatchWeight = info.loggedBatchWeight;
    r.needTaskResum = info.needTaskResum;
    return r;
}

// Only the fields the history computes go back; the others may have changed
// meanwhile through the replies.
void storeHistoryRecord(const WeightHistory::HistoryRecord& r, DoserInfo& info)
{
    info.batchId = r.batchId;
    info.batchWeight = r.batchWeight;
    info.loggedBatchWeight = r.loggedBatchWeight;
    info.needTaskResum = r.needTaskResum;
    info.counterTrack = r.track;
}

// The message for an entry that the doser's command cannot carry, judged on
// the value as the poll loop sends it (the entry read and rounded to its
// digits, coded by the same CommandWrite::encodeValue) and naming the entry
// as typed; empty when it fits or when the entry is not checked here (no
// such command: refused where it is sent).
QString entryRangeError(const VELK21Device* doser, int code, int param, double value,
                        const QString& entry)
{
    const Command* command = doser->command(quint8(code), quint8(param));
    if (!command)
        return QString();
    const CommandWrite::Encoded coded = CommandWrite::encodeValue(command->dataType(), value);
    return coded.status == CommandWrite::Status::OutOfRange
               ? Command::rangeError(command->dataType(), entry, value)
               : QString();
}
} // namespace

DoserStation::DoserStation(QObject* parent) : QObject(parent), m_poll(this), m_clock(monotonicMs)
{
    qRegisterMetaType<DoserSnapshot>();
    connect(&m_poll, &PollLoop::passFinished, this, &DoserStation::processDosers);
    connect(&m_poll, &PollLoop::passResting, this, &DoserStation::announceDosers);
    connect(&m_poll, &PollLoop::fullUpdateEnded, this, &DoserStation::onFullUpdateEnded);
    m_freshnessTimer.setSingleShot(true);
    m_logRetryTimer.setSingleShot(true);
    connect(&m_logRetryTimer, &QTimer::timeout, this, &DoserStation::flushLog);
    connect(&m_freshnessTimer, &QTimer::timeout, this, &DoserStation::checkFreshness);
}

DoserStation::~DoserStation() = default;

int DoserStation::addDoser(VELK21Device* device)
{
    const int i = int(m_dosers.size());
    m_dosers.append(device);
    m_addresses.append(addressOf(device));
    DoserInfo info;
    info.address = device->deviceNumber();
    info.doserId = m_addresses.last().doserId();
    m_records.append(info);
    m_freshness.append(DoserFreshness());
    m_announced.append(std::nullopt);
    m_announcedAtMs.append(0);
    m_loggedReasons.append(m_freshness.last().reason());

    connect(device, &VELK21Device::connectionRestored, this, &DoserStation::onConnectionRestored);
    connect(device, &VELK21Device::connectionLost, this, &DoserStation::onConnectionLost);
    connect(device, &VELK21Device::answerReceived, this, &DoserStation::onAnswer);
    connect(device, &VELK21Device::errorReported, this, &DoserStation::onError);
    connect(device, &VELK21Device::stateReported, this, &DoserStation::onState);
    connect(device, &VELK21Device::errorReset, this, &DoserStation::onErrorReset);
    connect(device, &VELK21Device::workingChanged, this, &DoserStation::onWorking);

    PollLoop::Reads fast;
    for (const PollPair& p : doserFastPoll)
        fast.append({p.code, p.param});
    PollLoop::Reads slow;
    for (const PollPair& p : doserSlowPoll)
        slow.append({p.code, p.param});
    m_poll.addDevice(device, fast, slow);
    return i;
}

void DoserStation::removeDosers()
{
    for (VELK21Device* d : std::as_const(m_dosers))
        disconnect(d, nullptr, this, nullptr);
    m_poll.clear();
    m_dosers.clear();
    m_addresses.clear();
    m_records.clear();
    m_restoredText.clear();
    m_freshness.clear();
    m_announced.clear();
    m_announcedAtMs.clear();
    m_loggedReasons.clear();
    m_freshnessTimer.stop();
}

QString DoserStation::doserName(int i) const
{
    return RecordsLanguage::doserName(i + 1);
}

int DoserStation::findDoser(const BusAddress& address) const
{
    return int(m_addresses.indexOf(address));
}

void DoserStation::setDatabases(SqliteDatabase* history, SqliteDatabase* eventLog)
{
    // the rows still waiting go into the log they were logged for while it
    // is there, else into the next one
    if (eventLog != m_eventLog)
        flushLog();
    m_history = history;
    m_eventLog = eventLog;
    flushLog();
    // another history file: its open periods are looked up afresh
    for (DoserInfo& info : m_records)
        info.counterTrack.lookup = WeightHistory::CounterTrack::Lookup::Unknown;
}

bool DoserStation::queuePanelWrite(int doser, int code, int param, const QString& data,
                                   const QList<QPair<quint8, quint8>>& readBack)
{
    if (!validIndex(doser))
        return false;
    VELK21Device* d = m_dosers.at(doser);
    const Command* command = d->command(quint8(code), quint8(param));
    const int type = command ? command->dataType() : 0;
    // Fixed point with 0..3 decimals; every other type is written whole.
    const int digits = type >= 0 && type <= 3 ? type : 0;
    // Read once, here: what is no number would reach the controller as 0.
    const std::optional<double> value = CommandWrite::readEntry(data, digits);
    if (!value) {
        qCWarning(lcStation) << d->getDeviceName() << "panel write" << code << param << data
                             << "refused: the entry is no number";
        return false;
    }
    PollLoop::enqueue(m_poll.writeQueue(), d, code, param, *value, digits);
    for (const auto& [readCode, readParam] : readBack)
        PollLoop::enqueue(m_poll.readQueue(), d, readCode, readParam, 0, 0);
    return true;
}

void DoserStation::setPanelDoser(int doser)
{
    m_poll.setPanelDevice(validIndex(doser) ? m_dosers.at(doser) : nullptr);
}

// ---- device announcements

void DoserStation::onAnswer(VELK21DataPacket packet, CommandReading reading, BusAddress address)
{
    const int i = findDoser(address);
    bool freshWeight = false;
    if (packet.packetOrigin != Velk21::OriginNoAnswer && i >= 0) {
        DoserReplyTable::apply(m_records[i], reading, monotonicMs());
        freshWeight = packet.code == CODE_COUNTERS && packet.index == PARAM_WEIGHT;
        if (freshWeight)
            // UTC: no time zone look-up on every reading (shown as local time).
            announceFreshness(
                i, m_freshness[i].freshReading(m_clock(), QDateTime::currentDateTimeUtc()));
    }
    // Ends the poll loop's wait for the current request, whatever came. The
    // next request goes to the bus worker before the screen draws the weight.
    m_poll.answerArrived(packet.packetOrigin != Velk21::OriginNoAnswer);
    if (freshWeight)
        emit weightRead(i, snapshot(i));
}

void DoserStation::onConnectionRestored(QString text, BusAddress address)
{
    const int i = findDoser(address);
    if (i < 0)
        return;
    VELK21Device* doser = m_dosers.at(i);
    // Acted on only while the connection is not confirmed yet (and not by
    // the replies of the full update itself).
    if (!doser->needsChecking() || doser->fullUpdateRunning() || m_poll.fullUpdateUnderWay(doser))
        return;
    m_records[i].needTaskResum = true;
    qCInfo(lcStation) << doser->getDeviceName() << "answers again, full update";
    runFullUpdate(i, text, address);
}

void DoserStation::forgetConnectionValues(int i)
{
    // Values read before the connection was lost may no longer hold (another
    // controller, changed decimals): they are read again first.
    DoserInfo& info = m_records[i];
    info.counterRead = false;
    info.decimalDigitsRead = false;
    info.weightUnitRead = false;
}

void DoserStation::runFullUpdate(int i, const QString& text, BusAddress address)
{
    VELK21Device* doser = m_dosers.at(i);
    forgetConnectionValues(i);
    emit fullUpdateStarted(i, DoserTexts::pollingText(doser->getDeviceName()));
    // The poll loop reads the update between the other dosers' reads; the
    // restored connection is announced once it has ended.
    m_restoredText[i] = {text, address};
    if (!m_poll.startFullUpdate(doser))
        // nothing to read (an inactive device): the connection is shown at once
        endFullUpdate(i, false, false);
}

void DoserStation::onFullUpdateEnded(VELK21Device* device, bool complete)
{
    const int i = int(m_dosers.indexOf(device));
    if (i < 0)
        return;
    endFullUpdate(i, complete, false);
}

void DoserStation::endFullUpdate(int i, bool complete, bool lost)
{
    VELK21Device* doser = m_dosers.at(i);
    if (!complete)
        qCWarning(lcStation) << doser->getDeviceName() << "full update incomplete";
    doser->fullUpdateReadByLine(complete);
    const auto [text, address] = m_restoredText.value(i);
    if (lost) {
        emit fullUpdateFinished(i);
        return;
    }
    announceFreshness(
        i, m_freshness[i].fullUpdateFinished(complete, m_clock(), QDateTime::currentDateTime()));
    emit fullUpdateFinished(i);
    emitAlarmLine(i, text);
    emit connectionRestored(i, text, address);
}

void DoserStation::onConnectionLost(QString text, BusAddress address)
{
    const int i = findDoser(address);
    if (i < 0)
        return;
    qCDebug(lcStation) << m_dosers.at(i)->getDeviceName() << "connection lost";
    // what the operator asked for before the loss and is not sent yet would
    // otherwise go out at the return, unasked
    QList<CommandQueueEntry>& queue = m_poll.writeQueue();
    const qsizetype dropped = queue.removeIf(
        [device = m_dosers.at(i)](const CommandQueueEntry& e) { return e.device == device; });
    if (dropped > 0)
        qCWarning(lcStation) << m_dosers.at(i)->getDeviceName() << dropped
                             << "queued writes dropped: connection lost";
    forgetConnectionValues(i);
    announceFreshness(i, m_freshness[i].connectionLost(QDateTime::currentDateTime()));
    // The doser leaves the passes (it is probed); an update under way ends
    // without announcing a restored connection.
    if (m_poll.deviceLost(m_dosers.at(i)))
        endFullUpdate(i, false, true);
    emit connectionLost(i, text, address);
}

void DoserStation::onError(qint32 code, QString text, BusAddress address)
{
    const int i = findDoser(address);
    if (i < 0)
        return;
    DoserInfo& info = m_records[i];
    info.lastErrorCode = code;
    info.hasError = true;
    // A lost link (ERROR_NO_LINK) is no state of the controller: the state shown
    // stays the last one read, marked not current with the other values.
    if (code != noLinkErrorCode)
        emit stateTextChanged(i, DoserTexts::errorStateText());
    addLogRecord(EventLog::errorText(doserName(i), DoserTexts::errorRecordText(code), code));
    emit errorReported(i, code, text);
    emitAlarmLine(i, text);
}

void DoserStation::onState(qint32 code, QString text, BusAddress address)
{
    if (!phaseShownOnStateLabel(code))
        return;
    const int i = findDoser(address);
    if (i < 0)
        return;
    emit stateTextChanged(i, text);
}

void DoserStation::onErrorReset(QString /*text*/, BusAddress address)
{
    const int i = findDoser(address);
    if (i < 0)
        return;
    DoserInfo& info = m_records[i];
    if (!info.hasError)
        return;
    info.hasError = false;
    emit errorCleared(i);
    addLogRecord(EventLog::errorResetText(doserName(i), info.lastErrorCode));
}

void DoserStation::onWorking(bool working, BusAddress address)
{
    const int i = findDoser(address);
    if (i < 0)
        return;
    m_records[i].isWorking = working;
    m_poll.setWorking(m_dosers.at(i), working);
    addLogRecord(EventLog::workText(doserName(i), working));
    emit workingChanged(i, working);
}

void DoserStation::emitAlarmLine(int i, const QString& text)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    emit alarmLine(i, DoserTexts::browserLine(time, m_dosers.at(i)->getDeviceName(), text));
}

void DoserStation::clearAlarms()
{
    addLogRecord(EventLog::clearInformationText());
    for (VELK21Device* d : std::as_const(m_dosers)) {
        d->setAllErrorMarks(true);
        d->setLastUnknownError(0);
        d->setAllStateMarks(true);
    }
}

// ---- event log and history

void DoserStation::reportWriteError(WriteSource source, const QString& text)
{
    (source == WriteSource::History ? m_historyFailing : m_eventLogFailing) = true;
    qCWarning(lcStation) << text;
    emit writeFailed(source, text);
}

void DoserStation::reportWriteOk(WriteSource source)
{
    bool& failing = source == WriteSource::History ? m_historyFailing : m_eventLogFailing;
    if (!failing)
        return;
    failing = false;
    emit writeRecovered(source);
}

void DoserStation::addLogRecord(const QString& text)
{
    m_logQueue.add(text);
    // While earlier rows wait, the retry writes this one behind them: no
    // second busy wait per event while the file is held.
    if (!m_logRetryTimer.isActive())
        flushLog();
}

void DoserStation::flushLog()
{
    if (m_logQueue.isEmpty() || !m_eventLog)
        return;
    int written = 0;
    const QString warning = m_logQueue.flush(m_eventLog, &written);
    if (!warning.isEmpty()) {
        reportWriteError(WriteSource::EventLog, warning);
        if (!m_logRetryTimer.isActive())
            m_logRetryTimer.start(logRetryMs);
    } else {
        m_logRetryTimer.stop();
        reportWriteOk(WriteSource::EventLog);
    }
    if (written > 0)
        emit rowsWritten();
}

void DoserStation::processDosers()
{
    for (int i = 0; i < m_dosers.size(); ++i)
        historyStep(i);
    announceDosers();
}

void DoserStation::announceDosers()
{
    // Only when the screen would show something else: an idle doser costs
    // the screen nothing. A pass whose last answer is read at the start of
    // the next one (the line's thread rests meanwhile) is shown before that
    // rest; its end announces again only what its last answer changed.
    const bool onGrid = m_poll.isRunning();
    const qint64 nowMs = m_clock();
    for (int i = 0; i < m_dosers.size(); ++i) {
        DoserSnapshot now = snapshot(i);
        std::optional<DoserSnapshot>& last = m_announced[i];
        if (last && DoserSnapshot::sameOnScreen(*last, now))
            continue;
        if (last && onGrid && now.record.isWorking &&
            nowMs - m_announcedAtMs.at(i) < screenRefreshMs)
            continue; // a later pass announces it
        last = now;
        m_announcedAtMs[i] = nowMs;
        emit doserChanged(i, now);
    }
}

void DoserStation::checkFreshness()
{
    const qint64 now = m_clock();
    for (int i = 0; i < m_freshness.size(); ++i)
        announceFreshness(i, m_freshness[i].check(now));
    scheduleFreshnessCheck();
}

void DoserStation::scheduleFreshnessCheck()
{
    // The values age also while polling is stopped (the test window): the
    // check does not wait for replies.
    qint64 first = std::numeric_limits<qint64>::max();
    for (const DoserFreshness& f : std::as_const(m_freshness))
        if (f.isCurrent())
            first = std::min(first, f.staleAtMs());
    if (first == std::numeric_limits<qint64>::max()) {
        m_freshnessTimer.stop();
        return;
    }
    const qint64 delay = std::clamp<qint64>(first - m_clock(), freshnessCheckMinDelayMs,
                                            DoserFreshness::staleAfterMs + 1);
    m_freshnessTimer.start(int(delay));
}

void DoserStation::setMonotonicClock(std::function<qint64()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<qint64()>(monotonicMs);
}

void DoserStation::announceFreshness(int i, bool changed)
{
    if (!changed || !validIndex(i))
        return;
    const DoserFreshness& f = m_freshness.at(i);
    // Logged when the reason changes, not for every reading's new time.
    if (m_loggedReasons.value(i) != f.reason()) {
        m_loggedReasons[i] = f.reason();
        qCInfo(lcStation) << m_dosers.at(i)->getDeviceName() << "values" << reasonText(f.reason());
    }
    emit freshnessChanged(i, f.isCurrent(), f.lastGoodReading(), snapshot(i));
    // Values that became current start ageing; a reading that keeps them
    // current needs no new check (the one set finds the later moment).
    if (f.isCurrent() && !m_freshnessTimer.isActive())
        scheduleFreshnessCheck();
}

void DoserStation::historyStep(int i)
{
    if (!validIndex(i))
        return;
    VELK21Device* doser = m_dosers.at(i);
    DoserInfo& info = m_records[i];
    // Not while its full update runs: passes end between the update's reads,
    // which are what is read on this connection.
    if (doser->needsChecking() && !m_poll.fullUpdateUnderWay(doser))
        forgetConnectionValues(i);
    WeightHistory::HistoryRecord r = historyRecordOf(info);
    const WeightHistory::StepResult s =
        WeightHistory::historyStep(r, !doser->needsChecking(), doserName(i), m_history);
    storeHistoryRecord(r, info);
    if (!s.logText.isEmpty())
        addLogRecord(s.logText);
    if (!s.warning.isEmpty())
        reportWriteError(WriteSource::History, s.warning);
    else if (s.wroteTask)
        reportWriteOk(WriteSource::History);
    if (s.wroteTask) {
        emit historyWritten(i);
        emit rowsWritten();
    }
}

QString DoserStation::newPeriodRefusal(int i) const
{
    if (!validIndex(i))
        return QString();
    if (m_dosers.at(i)->needsChecking() || !valuesRead(m_records.at(i)))
        return WeightHistory::noConnectionText();
    return QString();
}

QString DoserStation::newLinePeriodRefusal() const
{
    if (m_dosers.size() == 1)
        return newPeriodRefusal(0);
    for (int i = 0; i < m_dosers.size(); ++i)
        if (const QString refusal = newPeriodRefusal(i); !refusal.isEmpty())
            return WeightHistory::linePeriodRefusalText(doserName(i), refusal);
    return QString();
}

QString DoserStation::startNewPeriod(int i)
{
    if (!validIndex(i))
        return QString();
    return startNewLinePeriod();
}

QString DoserStation::startNewLinePeriod()
{
    // The question before keeps the event loop running, so a connection
    // may have gone and the counters moved meanwhile. Each old period is
    // closed at the counter of the last history step, after that step has
    // written the increase up to it: the old period's rows then add up to
    // its weight, and no weight is counted in both periods.
    if (const QString refusal = newLinePeriodRefusal(); !refusal.isEmpty())
        return refusal;
    const int n = int(m_dosers.size());
    if (n == 0)
        return QString();
    QList<WeightHistory::HistoryRecord> records;
    QList<WeightHistory::LinePeriodPart> parts;
    records.reserve(n); // parts point into it
    for (int i = 0; i < n; ++i) {
        historyStep(i);
        const DoserInfo& info = m_records.at(i);
        // weight that could not be written yet would be lost with the old period
        if (WeightHistory::isIncrease(info.batchWeight - info.loggedBatchWeight,
                                      info.decimalDigits)) {
            const QString error = WeightHistory::taskWriteErrorText() +
                                  (m_history ? m_history->lastError() : QString());
            return n > 1 ? WeightHistory::linePeriodErrorText(doserName(i), error) : error;
        }
        records.append(historyRecordOf(info));
        parts.append({&records.last(), info.totalWeightCounter, doserName(i)});
    }
    const QString error = WeightHistory::startNewLinePeriod(parts, m_history);
    for (int i = 0; i < n; ++i)
        storeHistoryRecord(records.at(i), m_records[i]);
    if (!error.isEmpty())
        return error;
    emit rowsWritten();
    for (int i = 0; i < n; ++i)
        addLogRecord(WeightHistory::newPeriodLogText(doserName(i)));
    return QString();
}

// ---- operator commands

int DoserStation::sentDigits(int i, int digits) const
{
    return digits == 0 ? m_records.at(i).decimalDigits : digits;
}

void DoserStation::queueWrite(int i, int code, double value, int digits)
{
    PollLoop::enqueue(m_poll.writeQueue(), m_dosers.at(i), code, PARAM_VALUE, value,
                      sentDigits(i, digits));
}

QString DoserStation::queueParameterWithLog(int i, int code, const QString& value, int digits,
                                            const QString& logText, const QString& oldValue)
{
    if (!validIndex(i))
        return QString();
    // Read once, here, rounded to the decimals it is sent with. An entry that
    // is no number would reach the controller as 0: nothing is sent and
    // nothing is logged for it, and the operator is told so.
    const std::optional<double> number = CommandWrite::readEntry(value, sentDigits(i, digits));
    if (!number) {
        qCWarning(lcStation) << m_dosers.at(i)->getDeviceName() << "entry" << value << "for"
                             << code << "refused: no number";
        return DoserTexts::notANumberText(value);
    }
    if (const QString refusal = commandRefusal(i); !refusal.isEmpty())
        return refusal;
    // a value beyond what the command carries: refused with a message, nothing
    // queued and nothing logged
    const QString rangeError = entryRangeError(m_dosers.at(i), code, PARAM_VALUE, *number, value);
    if (!rangeError.isEmpty())
        return rangeError;
    queueWrite(i, code, *number, digits);
    addLogRecord(logText + EventLog::auditSuffix(oldValue, m_actor ? m_actor() : QString()));
    return QString();
}

QString DoserStation::setDoseWeight(int i, const QString& value)
{
    if (!validIndex(i))
        return QString();
    const DoserInfo& r = m_records.at(i);
    return queueParameterWithLog(i, CODE_DOSE_WEIGHT, value, 0,
                                 DoserTexts::doseWeightText(doserName(i), value, r.weightUnit),
                                 DoserTexts::fixed(r.doseWeight, r.decimalDigits) + u' ' +
                                     DoserTexts::unitRecordName(r.weightUnit));
}

QString DoserStation::setDoseFault(int i, const QString& value)
{
    if (!validIndex(i))
        return QString();
    const DoserInfo& r = m_records.at(i);
    return queueParameterWithLog(i, CODE_TOLERANCE_PLUS, value, 0,
                                 DoserTexts::doseFaultText(doserName(i), value, r.weightUnit),
                                 DoserTexts::fixed(r.tolerancePlus, r.decimalDigits) + u' ' +
                                     DoserTexts::unitRecordName(r.weightUnit));
}

QString DoserStation::setProductivity(int i, const QString& value)
{
    if (!validIndex(i))
        return QString();
    const DoserInfo& r = m_records.at(i);
    return queueParameterWithLog(i, CODE_PRODUCTIVITY, value, 0,
                                 DoserTexts::productivityText(doserName(i), value, r.weightUnit),
                                 DoserTexts::fixed(r.productivity, r.decimalDigits) + u' ' +
                                     DoserTexts::unitRecordName(r.weightUnit) +
                                     QStringLiteral("/мин"));
}

QString DoserStation::setUploadPeriod(int i, const QString& value)
{
    if (!validIndex(i))
        return QString();
    return queueParameterWithLog(i, CODE_UPLOAD_PERIOD, value, 2,
                                 DoserTexts::uploadPeriodText(doserName(i), value),
                                 DoserTexts::fixed(m_records.at(i).uploadPeriod, 2));
}

QString DoserStation::setUploadTime(int i, const QString& value)
{
    if (!validIndex(i))
        return QString();
    return queueParameterWithLog(i, CODE_UPLOAD_TIME, value, 2,
                                 DoserTexts::uploadTimeText(doserName(i), value),
                                 DoserTexts::fixed(m_records.at(i).uploadTime, 2));
}

QString DoserStation::setDownloadTemp(int i, const QString& value)
{
    if (!validIndex(i))
        return QString();
    return queueParameterWithLog(i, CODE_FILLING_TEMPO, value, 0,
                                 DoserTexts::downloadTempText(doserName(i), value),
                                 QString::number(m_records.at(i).fillingTempo));
}

QString DoserStation::setThroughWeightMode(int i, const QString& itemIndex)
{
    if (!validIndex(i))
        return QString();
    return queueParameterWithLog(i, CODE_THROUGH_MODE, itemIndex, 0,
                                 DoserTexts::modeText(doserName(i), itemIndex),
                                 DoserTexts::modeRecordName(m_records.at(i).throughWeightMode));
}

QString DoserStation::setProductivityControl(int i, const QString& itemIndex)
{
    if (!validIndex(i))
        return QString();
    return queueParameterWithLog(
        i, CODE_PRODUCTIVITY_CONTROL, itemIndex, 0,
        DoserTexts::controlText(doserName(i), itemIndex),
        DoserTexts::controlRecordName(m_records.at(i).productivityControl));
}

QString DoserStation::commandRefusal(int i) const
{
    if (validIndex(i) && m_freshness.at(i).reason() == DoserFreshness::Reason::ConnectionLost)
        return DoserTexts::notSentText();
    return QString();
}

QString DoserStation::startWork(int i)
{
    if (!validIndex(i))
        return QString();
    if (const QString refusal = commandRefusal(i); !refusal.isEmpty())
        return refusal;
    queueWrite(i, CODE_START, 0, 0);
    return QString();
}

QString DoserStation::stopWork(int i)
{
    if (!validIndex(i))
        return QString();
    if (const QString refusal = commandRefusal(i); !refusal.isEmpty())
        return refusal;
    // the error is reset before the stop is sent
    queueWrite(i, CODE_RESET_ERROR, 0, 0);
    queueWrite(i, CODE_STOP, 0, 0);
    return QString();
}

QString DoserStation::setThroughWeigherAlgorithm(int i)
{
    if (!validIndex(i))
        return QString();
    if (const QString refusal = commandRefusal(i); !refusal.isEmpty())
        return refusal;
    queueWrite(i, CODE_ALGORITHM, ALGORITHM_THROUGH_WEIGHER, 0);
    addLogRecord(DoserTexts::algorithmText(doserName(i)) +
                 EventLog::auditSuffix(DoserTexts::algorithmRecordName(m_records.at(i).algorithm),
                                       m_actor ? m_actor() : QString()));
    return QString();
}
