// Weight history and event log on the main window's side: opening both
// databases, the history step of one doser in every pass, the new reporting
// period, and the event-log writer. GUI thread only.
#include "app/line.h"

#include "devices/velk21device.h"
#include "platform/homepaths.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"

namespace
{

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
// meanwhile through the reply handlers.
void storeHistoryRecord(const WeightHistory::HistoryRecord& r, DoserInfo& info)
{
    info.batchId = r.batchId;
    info.batchWeight = r.batchWeight;
    info.loggedBatchWeight = r.loggedBatchWeight;
    info.needTaskResum = r.needTaskResum;
    info.counterTrack = r.track;
}

} // namespace

bool Line::initHistoryDatabase()
{
    bool ok = false;
    delete historyDatabase;
    historyDatabase = WeightHistory::openDatabase(HomePaths::dataDir(), &ok);
    return ok;
}

bool Line::initEventLogDatabase()
{
    bool ok = false;
    delete eventLogDatabase;
    eventLogDatabase = EventLog::openDatabase(HomePaths::dataDir(), &ok);
    return ok;
}

void Line::addLogRecord(const QString& text)
{
    const QString warning = EventLog::appendRecord(eventLogDatabase, text);
    if (!warning.isEmpty())
        showWriteError(WriteSource::EventLog, warning);
    else
        clearWriteError(WriteSource::EventLog);
}

void Line::doserHistoryStep(int i)
{
    if (i < 0 || i >= doserList.size() || i >= doserCount)
        return;
    VELK21Device* doser = doserList.at(i);
    DoserInfo& info = doserInfo[i];
    if (doser->needsChecking()) {
        // values read before the connection was lost may no longer hold
        // (another controller, changed decimals): they are read again first
        info.counterRead = false;
        info.decimalDigitsRead = false;
        info.weightUnitRead = false;
    }
    WeightHistory::HistoryRecord r = historyRecordOf(info);
    const WeightHistory::StepResult s = WeightHistory::historyStep(
        r, !doser->needsChecking(), doser->getDeviceName(), historyDatabase);
    storeHistoryRecord(r, info);
    if (!s.logText.isEmpty())
        addLogRecord(s.logText);
    if (!s.warning.isEmpty())
        showWriteError(WriteSource::History, s.warning);
    else if (s.wroteTask)
        clearWriteError(WriteSource::History);
}

void Line::startDoserNewBatch(QString, QString accessible_description)
{
    const int i = findDoserByNumber(accessible_description);
    if (i < 0)
        return;
    VELK21Device* doser = doserList.at(i);
    if (doser->needsChecking() || !valuesRead(doserInfo[i])) {
        showWarning(WeightHistory::noConnectionText());
        return;
    }
    if (!askQuestion(WeightHistory::newPeriodQuestionText()))
        return;
    // The question keeps the event loop running, so the connection may have
    // gone and the counter moved meanwhile. The old period is closed at the
    // counter of the last history step, after that step has written the
    // increase up to it: the old period's rows then add up to its weight, and
    // no weight is counted in both periods.
    if (doser->needsChecking() || !valuesRead(doserInfo[i])) {
        showWarning(WeightHistory::noConnectionText());
        return;
    }
    doserHistoryStep(i);
    // weight that could not be written yet would be lost with the old period
    if (WeightHistory::isIncrease(doserInfo[i].batchWeight - doserInfo[i].loggedBatchWeight,
                                  doserInfo[i].decimalDigits)) {
        showWarning(WeightHistory::taskWriteErrorText() +
                    (historyDatabase ? historyDatabase->lastError() : QString()));
        return;
    }
    const quint32 counter = doserInfo[i].totalWeightCounter;
    WeightHistory::HistoryRecord r = historyRecordOf(doserInfo[i]);
    const QString name = doser->getDeviceName();
    const QString error = WeightHistory::startNewPeriod(r, counter, name, historyDatabase);
    storeHistoryRecord(r, doserInfo[i]);
    if (!error.isEmpty())
        showWarning(error);
    else
        addLogRecord(WeightHistory::newPeriodLogText(name));
}
