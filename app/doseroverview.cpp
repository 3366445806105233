// Doser overview: the periodic pass over the dosers (history step, refresh,
// one event-loop turn each) and the refresh of one doser's widgets from its
// status record by role, with the enabling by work state and access level.
// GUI thread only.
#include "app/line.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/doserroles.h"
#include "devices/velk21device.h"
#include "station/dosertexts.h"
#include "storage/eventlog.h"
#include "ui/usersimple.h"
#include "ui_lineclass.h"

namespace
{

// Writes the text only when it differs from what a QLineEdit or QLabel already shows, so an
// unchanged value costs no repaint; any other widget type is left untouched.
void setTextIfChanged(QWidget* w, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text() != text)
            label->setText(text);
    }
}

// Moves a QComboBox to the record's index, and does nothing for any other widget. An index outside
// the item list clears the selection: with three items, 5 or -2 both become -1.
void setComboIndex(QWidget* w, int index)
{
    auto* box = qobject_cast<QComboBox*>(w);
    if (!box)
        return;
    if (index < 0 || index >= box->count())
        index = -1; // no item selected
    if (box->currentIndex() != index)
        box->setCurrentIndex(index);
}

} // namespace

void Line::processDosers()
{
    // Stops at the shorter of doserList and doserCount, so doserInfo and doserList are never read
    // past either bound.
    for (int i = 0; i < doserList.size() && i < doserCount; ++i) {
        const int digits = doserInfo[i].decimalDigits;
        // The history step runs before the refresh, so the widgets show the record as the step
        // left it.
        doserHistoryStep(i);
        showDosersInfo(i, doserList.at(i)->deviceNumber(), digits);
        // Runs one event-loop turn after each doser, so the screen can repaint and take input
        // while a long list is processed.
        QCoreApplication::processEvents();
    }
}

void Line::showDosersInfo(int doser_index, int doser_id, int decimal_digits)
{
    if (doser_index < 0 || doser_index >= doserCount)
        return;
    const DoserInfo& r = doserInfo[doser_index];
    const int dd = decimal_digits;
    // A doser's fields stay editable at access level 0 to 2, or at any level while the doser is
    // stopped. For example, level 3 with a working doser gives false.
    const bool freeToEdit = int(UserSimple::currentAccessLevel()) < 3 || !r.isWorking;
    // Widgets are matched by doser_id, the device number passed in, not by doser_index, which only
    // selects the record.
    const auto matches = [doser_id](const QWidget* w, int role) {
        return DoserRoles::matches(w, role, doser_id);
    };

    for (QWidget* w : std::as_const(tabShowButtonList))
        if (matches(w, B358_SHOW_LINE_TAB))
            w->setEnabled(freeToEdit);

    for (QPushButton* w : std::as_const(pushButtonList))
        if (matches(w, B358_START_NEW_BATCH))
            w->setEnabled(!r.isWorking);

    for (QWidget* w : std::as_const(comboBoxList)) {
        if (matches(w, B358_PRODUCTIVITY_CONTROL))
            setComboIndex(w, r.productivityControl);
        else if (matches(w, B358_THROUGH_WEIGHT_MODE))
            setComboIndex(w, r.throughWeightMode);
    }

    for (QLabel* w : std::as_const(labelList)) {
        if (matches(w, B358_ERROR_INDICATOR))
            w->setEnabled(r.hasError);
        else if (matches(w, B358_WORK_INDICATOR))
            w->setEnabled(r.isWorking);
        else if (matches(w, B358_WEIGHT_UNIT))
            setTextIfChanged(w, DoserTexts::unitName(r.weightUnit));
        else if (matches(w, B358_ALGORITHM))
            setTextIfChanged(w, DoserTexts::algorithmName(r.algorithm));
    }

    // Period and productivity by through-weigher mode.
    const int mode = r.throughWeightMode;
    // Mode 0 hides the period and productivity fields and their frame.
    const bool periodVisible = mode != 0;
    bool periodEnabled = true;
    bool productivityEnabled = true;
    double periodShown = r.uploadPeriod;
    double productivityShown = r.productivity;
    // In mode 1 the period is entered and the productivity is shown computed from dose weight and
    // period. In mode 2 it is the other way round. Any other nonzero mode shows both stored
    // values, enabled.
    if (mode == 1) {
        periodEnabled = freeToEdit;
        productivityEnabled = false;
        productivityShown = DoserTexts::derivedProductivity(r.doseWeight, r.uploadPeriod, dd);
    } else if (mode == 2) {
        periodEnabled = false;
        productivityEnabled = freeToEdit;
        periodShown = DoserTexts::derivedPeriod(r.doseWeight, r.productivity);
    }

    for (QWidget* w : std::as_const(lineEditList)) {
        // Switches on the widget's role first and then checks that it belongs to this doser, so
        // each line edit is tested for one role only.
        switch (DoserRoles::roleOf(w)) {
        case B358_UPLOAD_TIME:
            if (matches(w, B358_UPLOAD_TIME))
                setTextIfChanged(w, DoserTexts::fixed(r.uploadTime, 2));
            break;
        case B358_DOWNLOAD_TEMP:
            if (matches(w, B358_DOWNLOAD_TEMP))
                setTextIfChanged(w, QString::number(r.downloadTemp));
            break;
        case B358_UPLOADED_WEIGHT_IN_BATCH:
            if (matches(w, B358_UPLOADED_WEIGHT_IN_BATCH))
                setTextIfChanged(w, r.batchId != 0 ? DoserTexts::fixed(r.batchWeight, dd)
                                                   : QStringLiteral("---"));
            break;
        case B358_WEIGHT:
            if (matches(w, B358_WEIGHT))
                setTextIfChanged(w, DoserTexts::fixed(r.weight, dd));
            break;
        case B358_UPLOADED_WEIGHT_TOTAL:
            if (matches(w, B358_UPLOADED_WEIGHT_TOTAL))
                setTextIfChanged(w, DoserTexts::counterText(r.totalWeightCounter, dd));
            break;
        case B358_MEASURED_PRODUCTIVITY:
            if (matches(w, B358_MEASURED_PRODUCTIVITY))
                setTextIfChanged(w, DoserTexts::fixed(r.measuredProductivity, dd));
            break;
        case B358_DOSE_WEIGHT:
            if (matches(w, B358_DOSE_WEIGHT)) {
                w->setEnabled(freeToEdit);
                setTextIfChanged(w, DoserTexts::fixed(r.doseWeight, dd));
            }
            break;
        case B358_DOSE_FAULT:
            if (matches(w, B358_DOSE_FAULT))
                setTextIfChanged(w, DoserTexts::fixed(r.doseFault, dd));
            break;
        case B358_UPLOAD_PERIOD:
            if (matches(w, B358_UPLOAD_PERIOD)) {
                // Both the period and the productivity cases set the shared frame, to the same
                // value, so it is right whichever widget is found.
                ui->productivityOrPeriodFrame->setVisible(periodVisible);
                w->setVisible(periodVisible);
                w->setEnabled(periodEnabled);
                setTextIfChanged(w, DoserTexts::fixed(periodShown, 2));
            }
            break;
        case B358_PRODUCTIVITY:
            if (matches(w, B358_PRODUCTIVITY)) {
                ui->productivityOrPeriodFrame->setVisible(periodVisible);
                w->setVisible(periodVisible);
                w->setEnabled(productivityEnabled);
                setTextIfChanged(w, DoserTexts::fixed(productivityShown, dd));
            }
            break;
        default:
            break;
        }
    }

    // The title is compared before it is set, so an unchanged title causes no repaint.
    for (QGroupBox* w : std::as_const(groupBoxList))
        if (matches(w, B358_DOSER_GROUP)) {
            const QString title = DoserTexts::groupTitle(r.algorithm, r.throughWeightMode);
            if (w->title() != title)
                w->setTitle(title);
        }
}

void Line::userLoggedIn(AccessLevelTypes level)
{
    // The thresholds differ by control. Notices are enabled below level 2. The doser-tab buttons
    // are enabled below 3. Above 2, tab 1 is left for tab 0. At level 2, for example, notices are
    // disabled, the buttons stay enabled and the tab is kept.
    const int l = int(level);
    ui->timeLabel->setAccessLevel(l);
    ui->notisLabel->setEnabled(l < 2);
    if (l > 2 && ui->lineTabWidget->currentIndex() == 1)
        ui->lineTabWidget->setCurrentIndex(0);
    for (QPushButton* w : std::as_const(pushButtonList))
        if (DoserRoles::roleOf(w) == B358_SHOW_DOSER_TAB)
            w->setEnabled(l < 3);
    // Each login is written to the log with the name of the level.
    addLogRecord(EventLog::loginText(UserSimple::accessLevelName(l)));
}
