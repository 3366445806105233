// The operator's doser commands from the main screen: the widgets bound by
// role are connected to the slots below, which queue controller writes for
// the kernel loop and write the event-log lines of parameter changes.
// GUI thread only.
#include "app/line.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/doserroles.h"
#include "devices/velk21device.h"
#include "station/dosertexts.h"
#include "widgets/commandcombobox.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandpushbutton.h"

namespace
{
// The message for an entry that the doser's command cannot carry, judged on
// the value as the kernel loop sends it (formatted with the entry's digits);
// empty when it fits or when the entry is not checked here (no such command,
// not a number: those are refused elsewhere).
QString entryRangeError(const VELK21Device* doser, uint code, uint param, const QString& data,
                        int digits)
{
    // The command is looked up by code and parameter narrowed to 8 bits; a missing command or an
    // entry that is not a number gives no message here.
    const Command* command = doser->command(quint8(code), quint8(param));
    const std::optional<double> value = DoserTexts::entryValue(data);
    if (!command || !value)
        return QString();
    // The value is rounded as the kernel loop would send it, so the check sees what the controller
    // gets: "12.345" with 2 digits is checked as 12.35.
    const QString sent = QStringLiteral("%1").arg(*value, 0, 'f', digits);
    return Command::rangeError(command->dataType(), data, sent.toDouble());
}
} // namespace

void Line::connectOperatorCommands()
{
    // Only combo boxes of the command type are bound, and only for the two roles below;
    // UniqueConnection stops a second call of this method from connecting a slot twice.
    for (QWidget* w : std::as_const(comboBoxList)) {
        auto* box = qobject_cast<CommandComboBox*>(w);
        if (!box)
            continue;
        switch (DoserRoles::roleOf(box)) {
        case B358_PRODUCTIVITY_CONTROL:
            connect(box, &CommandComboBox::textEntered, this, &Line::setDoserProductivityControl,
                    Qt::UniqueConnection);
            break;
        case B358_THROUGH_WEIGHT_MODE:
            connect(box, &CommandComboBox::textEntered, this, &Line::setDoserMode,
                    Qt::UniqueConnection);
            break;
        default:
            break;
        }
    }
    for (QWidget* w : std::as_const(lineEditList)) {
        auto* edit = qobject_cast<CommandLineEdit*>(w);
        if (!edit)
            continue;
        // The slot is chosen by the edit's role; an edit with no matching role stays unconnected.
        void (Line::*slot)(QString, QString, QString) = nullptr;
        switch (DoserRoles::roleOf(edit)) {
        case B358_DOSE_WEIGHT:
            slot = &Line::setDoserDoseWeight;
            break;
        case B358_PRODUCTIVITY:
            slot = &Line::setDoserProductivity;
            break;
        case B358_UPLOAD_PERIOD:
            slot = &Line::setDoserUploadPeriod;
            break;
        case B358_DOSE_FAULT:
            slot = &Line::setDoserDoseFault;
            break;
        case B358_DOWNLOAD_TEMP:
            slot = &Line::setDoserDownloadTemp;
            break;
        case B358_UPLOAD_TIME:
            slot = &Line::setDoserUploadTime;
            break;
        default:
            break;
        }
        if (slot)
            connect(edit, &CommandLineEdit::textEntered, this, slot, Qt::UniqueConnection);
    }
    for (QPushButton* w : std::as_const(pushButtonList)) {
        auto* button = qobject_cast<CommandPushButton*>(w);
        if (!button)
            continue;
        void (Line::*slot)(QString, QString) = nullptr;
        switch (DoserRoles::roleOf(button)) {
        case B358_START_WORK:
            slot = &Line::startDoserWork;
            break;
        case B358_STOP_WORK:
            slot = &Line::stopDoserWork;
            break;
        case B358_SET_ALGORITHM:
            slot = &Line::setDoserAlgorithm;
            break;
        case B358_START_NEW_BATCH:
            slot = &Line::startDoserNewBatch;
            break;
        default:
            break;
        }
        // qOverload picks the two-string commandEntered signal, which matches these slots.
        if (slot)
            connect(button, qOverload<QString, QString>(&CommandPushButton::commandEntered), this,
                    slot, Qt::UniqueConnection);
    }
}

int Line::findDoserByNumber(const QString& accessible_description) const
{
    bool ok = false;
    // The accessible description carries the doser's number as text: " 3 " finds the doser whose
    // deviceNumber is 3.
    const int number = accessible_description.trimmed().toInt(&ok);
    if (!ok)
        return -1;
    // Only the first doserCount entries are searched, and never past the end of the list; the
    // result is -1 when none matches.
    for (int i = 0; i < doserList.size() && i < doserCount; ++i)
        if (doserList.at(i)->deviceNumber() == number)
            return i;
    return -1;
}

void Line::setDoserParameter(uint code, uint param, QString data, QString accessible_description,
                             uint default_point_count)
{
    const int i = findDoserByNumber(accessible_description);
    if (i < 0)
        return;
    // 0 means the doser's own decimal digits; any other value overrides them.
    const int digits =
        default_point_count == 0 ? doserInfo[i].decimalDigits : int(default_point_count);
    const QString rangeError = entryRangeError(doserList.at(i), code, param, data, digits);
    // An entry out of range is shown as a warning and never queued.
    if (!rangeError.isEmpty()) {
        showWarning(rangeError);
        return;
    }
    // Queued on the user write queue for the kernel loop; nothing is sent from here.
    enqueueCommand(userWriteQueue, doserList.at(i), int(code), int(param), data, digits);
}

void Line::setDoserParameter(uint code, uint param, QString data, QString accessible_description)
{
    // 0 makes the doser's own decimal digits apply.
    setDoserParameter(code, param, data, accessible_description, 0);
}

void Line::queueDoserParameterWithLog(uint code, const QString& data,
                                      const QString& accessible_description, uint digits,
                                      const std::function<QString(const QString&, int)>& logText)
{
    // an entry that is no number would reach the controller as 0: nothing is
    // sent and nothing is logged for it
    if (!DoserTexts::entryValue(data).has_value())
        return;
    const int i = findDoserByNumber(accessible_description);
    if (i < 0)
        return;
    // a value beyond what the command carries: refused with a message, nothing
    // queued and nothing logged
    const int sentDigits = digits == 0 ? doserInfo[i].decimalDigits : int(digits);
    const QString rangeError = entryRangeError(doserList.at(i), code, 0, data, sentDigits);
    if (!rangeError.isEmpty()) {
        showWarning(rangeError);
        return;
    }
    // setDoserParameter finds the doser and checks the range again with the same digits, so the
    // entry is queued; the log line is added only after that.
    setDoserParameter(code, 0, data, accessible_description, digits);
    // The log text gets the doser's name and weight unit; these commands always use parameter 0.
    addLogRecord(logText(doserList.at(i)->getDeviceName(), doserInfo[i].weightUnit));
}

void Line::setDoserDoseWeight(QString data, QString, QString accessible_description)
{
    // With digits 0 the entry is sent with the doser's own decimal digits; the lambda reads data
    // by reference and is called before this slot returns.
    queueDoserParameterWithLog(32, data, accessible_description, 0,
                               [&data](const QString& name, int unit) {
                                   return DoserTexts::doseWeightText(name, data, unit);
                               });
}

void Line::setDoserDoseFault(QString data, QString, QString accessible_description)
{
    queueDoserParameterWithLog(33, data, accessible_description, 0,
                               [&data](const QString& name, int unit) {
                                   return DoserTexts::doseFaultText(name, data, unit);
                               });
}

void Line::setDoserProductivity(QString data, QString, QString accessible_description)
{
    queueDoserParameterWithLog(44, data, accessible_description, 0,
                               [&data](const QString& name, int unit) {
                                   return DoserTexts::productivityText(name, data, unit);
                               });
}

void Line::setDoserUploadPeriod(QString data, QString, QString accessible_description)
{
    // Two decimal digits are forced here instead of the doser's own; this log text takes no weight
    // unit.
    queueDoserParameterWithLog(
        88, data, accessible_description, 2,
        [&data](const QString& name, int) { return DoserTexts::uploadPeriodText(name, data); });
}

void Line::setDoserUploadTime(QString data, QString, QString accessible_description)
{
    // Also sent with two forced decimal digits and logged without a unit.
    queueDoserParameterWithLog(
        80, data, accessible_description, 2,
        [&data](const QString& name, int) { return DoserTexts::uploadTimeText(name, data); });
}

void Line::setDoserDownloadTemp(QString data, QString, QString accessible_description)
{
    // Sent with the doser's own digits; the log text takes no weight unit.
    queueDoserParameterWithLog(
        63, data, accessible_description, 0,
        [&data](const QString& name, int) { return DoserTexts::downloadTempText(name, data); });
}

void Line::setDoserMode(QString data, QString, QString accessible_description)
{
    queueDoserParameterWithLog(
        60, data, accessible_description, 0,
        [&data](const QString& name, int) { return DoserTexts::modeText(name, data); });
}

void Line::setDoserProductivityControl(QString data, QString, QString accessible_description)
{
    queueDoserParameterWithLog(
        61, data, accessible_description, 0,
        [&data](const QString& name, int) { return DoserTexts::controlText(name, data); });
}

void Line::startDoserWork(QString, QString accessible_description)
{
    // An empty data string with the doser's own digits; no event-log line is written for a start.
    setDoserParameter(45, 0, QString(), accessible_description);
}

void Line::stopDoserWork(QString, QString accessible_description)
{
    if (!askQuestion(DoserTexts::stopQuestionText()))
        return;
    // the error is reset before the stop is sent
    setDoserParameter(17, 0, QString(), accessible_description);
    // Queued right after the reset, and only after the operator confirmed the question.
    setDoserParameter(43, 0, QString(), accessible_description);
}

void Line::setDoserAlgorithm(QString, QString accessible_description)
{
    // Always sends the value 3, formatted with the doser's own digits.
    setDoserParameter(54, 0, QStringLiteral("3"), accessible_description);
    // The log line is written only when the doser is found; this lookup repeats the one inside
    // setDoserParameter.
    const int i = findDoserByNumber(accessible_description);
    if (i < 0)
        return;
    addLogRecord(DoserTexts::algorithmText(doserList.at(i)->getDeviceName()));
}
