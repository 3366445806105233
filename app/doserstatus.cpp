// Doser status and alarms on the main window's side: the device messages
// (work, work phase, error, error reset, restored connection) turned into the
// status record, the state label, the two alarm browsers and event-log lines;
// clearing the alarm information. GUI thread only.
#include "app/line.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>

#include "app/doserroles.h"
#include "devices/b358.h"
#include "devices/velk21device.h"
#include "station/dosertexts.h"
#include "storage/eventlog.h"
#include "ui_lineclass.h"

namespace
{

// The work phases that the state label shows; the others pass unseen.
bool phaseShownOnStateLabel(qint32 code)
{
    switch (code) {
    case 0:
    case 4:
    case 8:
    case 11:
    case 12:
    case 13:
    case 15:
        return true;
    default:
        return false;
    }
}

// Appends one line as plain text (a device text is never read as markup).
void appendPlainLine(QTextBrowser* browser, const QString& line)
{
    // A block break goes only between lines, so an empty browser gets no leading blank line;
    // insertText keeps the device text from being parsed as markup.
    QTextCursor cursor(browser->document());
    cursor.movePosition(QTextCursor::End);
    if (!browser->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    // Scrolls to the bottom so the newest line is in view.
    browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
}

} // namespace

void Line::connectDoserAlarms(VELK21Device* doser)
{
    // Called by setupDosers once for each doser; the four messages are handled by the slots below.
    connect(doser, &VELK21Device::errorReported, this, &Line::hasB358ErrorMes);
    connect(doser, &VELK21Device::stateReported, this, &Line::hasB358StateMes);
    connect(doser, &VELK21Device::errorReset, this, &Line::hasB358ErrorResetMes);
    connect(doser, &VELK21Device::workingChanged, this, &Line::b358IsWorking);
}

QLabel* Line::doserStateLabel(int i) const
{
    // The first label with the state role and this doser's device number; the callers treat a null
    // result as having no state label.
    return DoserRoles::first(labelList, B358_STATE, doserList.at(i)->deviceNumber());
}

void Line::showDoserAlarmLine(int i, const QString& text)
{
    const QString line =
        DoserTexts::browserLine(getCurrentTime(), doserList.at(i)->getDeviceName(), text);
    // The error browser collects every line, while the b358 browser is replaced with only the
    // latest one.
    appendPlainLine(ui->errorTextBrowser, line);
    ui->b358TextBrowser->setPlainText(line);
}

void Line::showConnectionRestored(int i, const QString& text)
{
    // The index comes from the full-update lambda in setupDosers, captured before the update ran,
    // so it is checked again here.
    if (i < 0 || i >= doserList.size())
        return;
    showDoserAlarmLine(i, text);
}

void Line::hasB358ErrorMes(qint32 code, QString text, BusAddress address)
{
    const int i = findDoser(address);
    // doserInfo is indexed by the position in doserList, so a doser beyond doserCount or an
    // unknown address is ignored.
    if (i < 0 || i >= doserCount)
        return;
    DoserInfo& info = doserInfo[i];
    // The code is kept so that the later reset can name the error it ends in the event log.
    info.lastErrorCode = code;
    info.hasError = true;
    if (QLabel* state = doserStateLabel(i))
        state->setText(DoserTexts::errorStateText());
    addLogRecord(EventLog::errorText(doserList.at(i)->getDeviceName(), text, code));
    showDoserAlarmLine(i, text);
}

void Line::hasB358StateMes(qint32 code, QString text, BusAddress address)
{
    // The phase filter runs before the lookup, so a phase that is not shown costs no search.
    if (!phaseShownOnStateLabel(code))
        return;
    const int i = findDoser(address);
    if (i < 0 || i >= doserCount)
        return;
    if (QLabel* state = doserStateLabel(i))
        state->setText(text);
}

void Line::hasB358ErrorResetMes(QString /*text*/, BusAddress address)
{
    const int i = findDoser(address);
    if (i < 0 || i >= doserCount)
        return;
    DoserInfo& info = doserInfo[i];
    // A reset without a recorded error is ignored, so repeated resets write only one log line.
    if (!info.hasError)
        return;
    info.hasError = false;
    // Only the latest-line browser is emptied; the error browser keeps its history until
    // clearAllSystemInformation.
    ui->b358TextBrowser->clear();
    addLogRecord(EventLog::errorResetText(doserList.at(i)->getDeviceName(), info.lastErrorCode));
}

void Line::b358IsWorking(bool working, BusAddress address)
{
    const int i = findDoser(address);
    if (i < 0 || i >= doserCount)
        return;
    doserInfo[i].isWorking = working;
    addLogRecord(EventLog::workText(doserList.at(i)->getDeviceName(), working));
}

void Line::clearAllSystemInformation()
{
    addLogRecord(EventLog::clearInformationText());
    ui->errorTextBrowser->clear();
    ui->b358TextBrowser->clear();
    // Each doser's error and state marks and its last unknown error are reset; the status records
    // and the state labels are left unchanged.
    for (B358* panel : std::as_const(doserPanelList)) {
        panel->setAllErrorMarks(true);
        panel->setLastUnknownError(0);
        panel->setAllStateMarks(true);
    }
}
