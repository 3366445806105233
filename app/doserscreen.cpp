// The doser widgets of the main screen: the explicit (widget, doser, role)
// table, the refresh of a doser's widgets from its status record with the
// enabling by work state and access level, the operator's input passed to
// the station, and the station's announcements on screen. GUI thread only.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>

#include "access/accesssession.h"
#include "app/livefield.h"
#include "app/mainwindow.h"
#include "line/linecore.h"
#include "devices/b358.h"
#include "protocol/b358codes.h"
#include "station/dosertexts.h"
#include "station/parameterranges.h"
#include "storage/eventlog.h"
#include "storage/weighthistory.h"
#include "ui/controllerpanel.h"
#include "ui/lineoverview.h"
#include "ui/accessbutton.h"
#include "ui_mainwindow.h"
#include "widgets/commandcombobox.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandpushbutton.h"
#include "widgets/stalemark.h"

namespace
{

void setTextIfChanged(QWidget* w, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (LiveField* live = LiveField::of(edit))
            live->setText(text);
        else if (edit->text() != text)
            edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text() != text)
            label->setText(text);
    }
}

QString weightText(const DoserInfo& r)
{
    return DoserTexts::fixed(r.weight, r.decimalDigits);
}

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

// The roles whose widgets show a value read from the doser.
bool showsDoserValue(B358Role role)
{
    switch (role) {
    case B358_WEIGHT:
    case B358_DOSE_WEIGHT:
    case B358_DOSE_FAULT:
    case B358_PRODUCTIVITY:
    case B358_UPLOAD_PERIOD:
    case B358_STATE:
    case B358_MEASURED_PRODUCTIVITY:
    case B358_UPLOADED_WEIGHT_TOTAL:
    case B358_UPLOADED_WEIGHT_IN_BATCH:
    case B358_UPLOAD_TIME:
    case B358_DOWNLOAD_TEMP:
    case B358_PRODUCTIVITY_CONTROL:
    case B358_ALGORITHM:
    case B358_THROUGH_WEIGHT_MODE:
        return true;
    default:
        return false;
    }
}

QString clockText(const QDateTime& time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

// Appends one line as plain text (a device text is never read as markup).
void appendPlainLine(QTextBrowser* browser, const QString& line)
{
    QTextCursor cursor(browser->document());
    cursor.movePosition(QTextCursor::End);
    if (!browser->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
}

// The controller command a main-screen entry writes; 0 for none.
int entryCommand(B358Role role)
{
    switch (role) {
    case B358_DOSE_WEIGHT:
        return 32;
    case B358_DOSE_FAULT:
        return 33;
    case B358_PRODUCTIVITY:
        return 44;
    case B358_UPLOAD_PERIOD:
        return 88;
    case B358_UPLOAD_TIME:
        return 80;
    case B358_DOWNLOAD_TEMP:
        return 63;
    default:
        return 0;
    }
}

} // namespace

void MainWindow::bindDoserScreen()
{
    // The form shows the first doser.
    constexpr int d = 0;
    doserWidgets = {
        {ui->doserGroupBox_1, d, B358_DOSER_GROUP},
        {ui->weightlabel_6, d, B358_WEIGHT_UNIT},
        {ui->weightlabel_7, d, B358_WEIGHT_UNIT},
        {ui->weightlabel_8, d, B358_WEIGHT_UNIT},
        {ui->weightlabel_9, d, B358_WEIGHT_UNIT},
        {ui->weightlabel_12, d, B358_WEIGHT_UNIT},
        {ui->weightlabel_13, d, B358_WEIGHT_UNIT},
        {ui->weightlabel_14, d, B358_WEIGHT_UNIT},
        {ui->weightInHopper, d, B358_WEIGHT},
        {ui->doseWeightLineEdit, d, B358_DOSE_WEIGHT},
        {ui->doseFaultLineEdit, d, B358_DOSE_FAULT},
        {ui->uploadedWeightInBatch, d, B358_UPLOADED_WEIGHT_IN_BATCH},
        {ui->uploadedWeightTotal, d, B358_UPLOADED_WEIGHT_TOTAL},
        {ui->measuredProductivity, d, B358_MEASURED_PRODUCTIVITY},
        {ui->productivityLineEdit, d, B358_PRODUCTIVITY},
        {ui->uploadPeriodLineEdit, d, B358_UPLOAD_PERIOD},
        {ui->uploadDoseTimeLineEdit, d, B358_UPLOAD_TIME},
        {ui->startBatch_1, d, B358_START_NEW_BATCH},
        {ui->startWork_1, d, B358_START_WORK},
        {ui->stopWork_1, d, B358_STOP_WORK},
        {ui->showLineTab, d, B358_SHOW_LINE_TAB},
        {ui->showDoserTab, d, B358_SHOW_DOSER_TAB},
        {ui->work_1, d, B358_WORK_INDICATOR},
        {ui->error_1, d, B358_ERROR_INDICATOR},
        {ui->stateLabel, d, B358_STATE},
        {ui->workAlgorithmLabel, d, B358_ALGORITHM},
        {ui->setDoserAlgorithm, d, B358_SET_ALGORITHM},
        {ui->doserMode, d, B358_THROUGH_WEIGHT_MODE},
        {ui->productivityControlMode, d, B358_PRODUCTIVITY_CONTROL},
    };
    // The fields that change while the doser works repaint alone, without
    // their group box beneath, and are drawn the cheap way.
    for (QLineEdit* live :
         std::initializer_list<QLineEdit*>{ui->weightInHopper, ui->uploadedWeightInBatch,
                                           ui->uploadedWeightTotal, ui->measuredProductivity})
        LiveField::install(live);
    buildFreshnessLabels();
}

void MainWindow::buildFreshnessLabels()
{
    // The age of the values, in the title row of the doser group (right of
    // the title), shown only while they are not current.
    lastReadingLabel = new QLabel(ui->doserGroupBox_1);
    lastReadingLabel->setObjectName(QStringLiteral("lastReadingLabel"));
    lastReadingLabel->setGeometry(386, 0, 374, 26);
    lastReadingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = ui->doserGroupBox_1->font();
    small.setPointSize(13);
    small.setBold(true);
    lastReadingLabel->setFont(small);
    lastReadingLabel->hide();

    // Since when the connection is lost, in the alarm group beside the state
    // text (which is short then: "ошибка в работе").
    QWidget* alarms = ui->stateLabel->parentWidget();
    connectionLostLabel = new QLabel(alarms);
    connectionLostLabel->setObjectName(QStringLiteral("connectionLostLabel"));
    const QRect state = ui->stateLabel->geometry();
    connectionLostLabel->setGeometry(state.right() - 420, state.top(), 420, state.height());
    connectionLostLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connectionLostLabel->setFont(ui->stateLabel->font());
    QPalette red = connectionLostLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
    connectionLostLabel->setPalette(red);
    lastReadingLabel->setPalette(red);
    connectionLostLabel->hide();
}

void MainWindow::enterDoserValue(int doser, B358Role role, const QString& text)
{
    using Setter = QString (DoserStation::*)(int, const QString&);
    Setter setter = nullptr;
    switch (role) {
    case B358_DOSE_WEIGHT:
        setter = &DoserStation::setDoseWeight;
        break;
    case B358_DOSE_FAULT:
        setter = &DoserStation::setDoseFault;
        break;
    case B358_PRODUCTIVITY:
        setter = &DoserStation::setProductivity;
        break;
    case B358_UPLOAD_PERIOD:
        setter = &DoserStation::setUploadPeriod;
        break;
    case B358_UPLOAD_TIME:
        setter = &DoserStation::setUploadTime;
        break;
    case B358_DOWNLOAD_TEMP:
        setter = &DoserStation::setDownloadTemp;
        break;
    case B358_THROUGH_WEIGHT_MODE:
        setter = &DoserStation::setThroughWeightMode;
        break;
    case B358_PRODUCTIVITY_CONTROL:
        setter = &DoserStation::setProductivityControl;
        break;
    default:
        return;
    }
    // The physical range of the value (with the doser's capacity and dose as
    // read), and a question before a change of more than half.
    if (doser >= 0 && doser < m_shown.size()) {
        const DoserInfo read = m_core->snapshot(doser).record;
        const int code = entryCommand(role);
        const ParameterRanges::Judgement judgement =
            ParameterRanges::judge(code, 0, text, ParameterRanges::currentOf(read, code),
                                   ParameterRanges::contextOf(read));
        if (judgement.verdict == ParameterRanges::Verdict::Refused) {
            showWarning(judgement.message);
            return;
        }
        if (judgement.verdict == ParameterRanges::Verdict::Ask && !askQuestion(judgement.message))
            return;
    }
    DoserStation* station = m_station;
    const QString refusal = m_core->call([station, setter, doser, text] {
        return (station->*setter)(doser, text);
    });
    if (!refusal.isEmpty())
        showWarning(refusal);
}

void MainWindow::connectOperatorCommands()
{
    // The widgets' entry signals; the accessible texts they carry are not
    // used (the binding says which doser and what for). The doser is the
    // binding's at the moment of the entry: choosing another doser of the
    // line rebinds the page.
    const auto buttonCommand = qOverload<QString, QString>(&CommandPushButton::commandEntered);
    for (qsizetype k = 0; k < doserWidgets.size(); ++k) {
        const DoserWidget& b = doserWidgets.at(k);
        const B358Role role = b.role;
        const auto bound = [this, k] { return doserWidgets.at(k).doser; };
        if (auto* edit = qobject_cast<CommandLineEdit*>(b.widget)) {
            connect(edit, &CommandLineEdit::textEntered, this,
                    [this, bound, role](const QString& text) {
                        enterDoserValue(bound(), role, text);
                    });
            // The keypad shows the value's range with the doser's values of
            // the moment.
            edit->setRangeSource([this, bound, role] {
                const int d = bound();
                if (d < 0 || d >= m_shown.size())
                    return QString();
                return ParameterRanges::keypadText(
                    entryCommand(role), 0, ParameterRanges::contextOf(m_core->snapshot(d).record));
            });
        } else if (auto* box = qobject_cast<CommandComboBox*>(b.widget)) {
            connect(box, &CommandComboBox::textEntered, this,
                    [this, bound, role](const QString& text) {
                        enterDoserValue(bound(), role, text);
                    });
        } else if (auto* button = qobject_cast<CommandPushButton*>(b.widget)) {
            switch (role) {
            case B358_START_WORK:
                connect(button, buttonCommand, this, [this, bound] {
                    DoserStation* station = m_station;
                    const int d = bound();
                    const QString refusal =
                        m_core->call([station, d] { return station->startWork(d); });
                    if (!refusal.isEmpty())
                        showWarning(refusal);
                });
                break;
            case B358_STOP_WORK:
                connect(button, buttonCommand, this, [this, bound] { stopDoserWork(bound()); });
                break;
            case B358_SET_ALGORITHM:
                connect(button, buttonCommand, this, [this, bound] { changeDosingMethod(bound()); });
                break;
            case B358_START_NEW_BATCH:
                connect(button, buttonCommand, this, [this, bound] { startDoserNewBatch(bound()); });
                break;
            default:
                break;
            }
        }
    }
}

void MainWindow::connectStation()
{
    // The station's signals come from the line's thread, queued, each with a
    // snapshot of the doser: the screen never reads the station's records.
    connect(m_station, &DoserStation::doserChanged, this, &MainWindow::showDoser);
    // On the GUI thread's own line the weight is shown as soon as the pass
    // has read it, not after the pass's remaining requests, which wait for
    // the screen there. On the line's own thread the pass ends a few
    // transactions after the weight without waiting for anything: its one
    // snapshot a pass is as early, and the screen wakes once a pass.
    if (!m_core->config().ownThread)
        connect(m_station, &DoserStation::weightRead, this,
                [this](int doser, const DoserSnapshot& s) {
                    if (!takeSnapshot(doser, s))
                        return;
                    if (QWidget* weight = doserWidget(doser, B358_WEIGHT))
                        setTextIfChanged(weight, weightText(s.record));
                });
    // The state label shows the work phase, or the active alarm's text in red.
    const auto showState = [this](int doser) {
        m_stateShown[doser].applyTo(qobject_cast<QLabel*>(doserWidget(doser, B358_STATE)));
    };
    connect(m_station, &DoserStation::stateTextChanged, this,
            [this, showState](int doser, const QString& text) {
                m_stateShown[doser].setStateText(text);
                showState(doser);
            });
    connect(m_station, &DoserStation::errorReported, this,
            [this, showState](int doser, qint32 code, const QString& text) {
                m_stateShown[doser].setAlarm(code, text);
                showState(doser);
            });
    connect(m_station, &DoserStation::alarmLine, this,
            [this](int, const QString& line) { showDoserAlarmLine(line); });
    connect(m_station, &DoserStation::errorCleared, this, [this, showState](int doser) {
        ui->b358TextBrowser->clear();
        m_stateShown[doser].clearAlarm();
        showState(doser);
    });
    connect(m_station, &DoserStation::fullUpdateStarted, this, [this](int, const QString& text) {
        waitLabel->setText(text);
        waitProgress->hide();
        waitDialog->show();
    });
    connect(m_station, &DoserStation::fullUpdateFinished, this, [this](int) {
        waitDialog->hide();
        waitProgress->show();
    });
    connect(m_station, &DoserStation::freshnessChanged, this,
            [this](int doser, bool, const QDateTime&, const DoserSnapshot& s) {
                if (takeSnapshot(doser, s))
                    showFreshness(doser, s.freshness);
            });
    connect(m_station, &DoserStation::writeFailed, this, &MainWindow::showWriteError);
    connect(m_station, &DoserStation::writeRecovered, this, &MainWindow::clearWriteError);
    // While the controller panel is on screen the passes read its device's
    // own lists too.
    connect(ui->lineTabWidget, &QTabWidget::currentChanged, this, [this] {
        const int doser =
            ui->lineTabWidget->currentWidget() == ui->doser_tab ? m_chosenDoser : -1;
        m_core->post([station = m_station, doser] { station->setPanelDoser(doser); });
    });
}

QWidget* MainWindow::doserWidget(int doser, B358Role role) const
{
    for (const DoserWidget& b : doserWidgets)
        if (b.doser == doser && b.role == role)
            return b.widget;
    return nullptr;
}

void MainWindow::showDoserAlarmLine(const QString& line)
{
    appendPlainLine(ui->errorTextBrowser, line);
    ui->b358TextBrowser->setPlainText(line);
}

void MainWindow::clearAllSystemInformation()
{
    if (!askQuestion(tr("Очистить список сообщений?")))
        return;
    m_core->post([station = m_station] { station->clearAlarms(); });
    ui->errorTextBrowser->clear();
    ui->b358TextBrowser->clear();
}

void MainWindow::stopDoserWork(int doser)
{
    if (doser < 0 || doser >= m_shown.size())
        return;
    // A command that cannot be sent says so at once, before any question;
    // the question keeps the event loop running, so the station looks again.
    DoserStation* station = m_station;
    if (const QString refusal =
            m_core->call([station, doser] { return station->commandRefusal(doser); });
        !refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    if (!askQuestion(DoserTexts::stopQuestionText()))
        return;
    if (const QString refusal = m_core->call([station, doser] { return station->stopWork(doser); });
        !refusal.isEmpty())
        showWarning(refusal);
}

void MainWindow::startDoserNewBatch(int doser)
{
    if (doser < 0 || doser >= m_shown.size())
        return;
    DoserStation* station = m_station;
    if (const QString refusal = m_core->call([station] { return station->newLinePeriodRefusal(); });
        !refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    if (!askQuestion(m_shown.size() > 1 ? WeightHistory::newLinePeriodQuestionText()
                                        : WeightHistory::newPeriodQuestionText()))
        return;
    // The question keeps the event loop running: the station checks again.
    if (const QString error =
            m_core->call([station, doser] { return station->startNewPeriod(doser); });
        !error.isEmpty())
        showWarning(error);
}

bool MainWindow::takeSnapshot(int doser, const DoserSnapshot& snapshot)
{
    if (doser < 0 || doser >= m_shown.size())
        return false;
    m_shown[doser] = snapshot;
    return true;
}

void MainWindow::changeDosingMethod(int doser)
{
    if (doser < 0 || doser >= m_shown.size())
        return;
    const AccessSession* access = ui->accessLevel->session();
    if (!access->canChangeMethod()) {
        showWarning(tr("метод дозирования может сменить только технолог или наладчик"));
        return;
    }
    const QString working =
        tr("метод дозирования нельзя сменить, пока дозатор работает: сначала остановите его");
    if (m_core->snapshot(doser).record.isWorking) {
        showWarning(working);
        return;
    }
    DoserStation* station = m_station;
    if (const QString refusal =
            m_core->call([station, doser] { return station->commandRefusal(doser); });
        !refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    if (!askQuestion(
            tr("сменить метод дозирования на \"%1\"?")
                .arg(DoserTexts::algorithmName(B358CommandTable::ALGORITHM_THROUGH_WEIGHER))))
        return;
    // The question keeps the event loop running: the state may have changed.
    // The last look and the change are one step on the line's thread.
    if (!access->canChangeMethod())
        return;
    const QString refusal = m_core->call([station, doser, working] {
        if (station->record(doser).isWorking)
            return working;
        return station->setThroughWeigherAlgorithm(doser);
    });
    if (!refusal.isEmpty())
        showWarning(refusal);
}

void MainWindow::showDoserInfo(int doser)
{
    if (doser >= 0 && doser < m_shown.size())
        showDoser(doser, m_core->snapshot(doser));
}

void MainWindow::showDoser(int doser, const DoserSnapshot& snapshot)
{
    if (!takeSnapshot(doser, snapshot))
        return;
    const DoserInfo& r = snapshot.record;
    const int dd = r.decimalDigits;
    const bool freeToEdit = ui->accessLevel->session()->canSetParameters(r.isWorking);

    // Period and productivity by through-weigher mode.
    const int mode = r.throughWeightMode;
    const bool periodVisible = mode != 0;
    bool periodEnabled = true;
    bool productivityEnabled = true;
    double periodShown = r.uploadPeriod;
    double productivityShown = r.productivity;
    if (mode == 1) {
        periodEnabled = freeToEdit;
        productivityEnabled = false;
        productivityShown = DoserTexts::derivedProductivity(r.doseWeight, r.uploadPeriod, dd);
    } else if (mode == 2) {
        periodEnabled = false;
        productivityEnabled = freeToEdit;
        periodShown = DoserTexts::derivedPeriod(r.doseWeight, r.productivity);
    }

    for (const DoserWidget& b : std::as_const(doserWidgets)) {
        if (b.doser != doser)
            continue;
        QWidget* w = b.widget;
        switch (b.role) {
        case B358_SHOW_LINE_TAB:
            w->setEnabled(freeToEdit);
            break;
        case B358_START_NEW_BATCH:
            w->setEnabled(!r.isWorking);
            break;
        case B358_PRODUCTIVITY_CONTROL:
            setComboIndex(w, r.productivityControl);
            break;
        case B358_THROUGH_WEIGHT_MODE:
            setComboIndex(w, r.throughWeightMode);
            break;
        case B358_ERROR_INDICATOR:
            w->setEnabled(r.hasError);
            break;
        case B358_WORK_INDICATOR:
            w->setEnabled(r.isWorking);
            break;
        case B358_WEIGHT_UNIT:
            setTextIfChanged(w, DoserTexts::unitName(r.weightUnit));
            break;
        case B358_ALGORITHM:
            setTextIfChanged(w, DoserTexts::algorithmName(r.algorithm));
            break;
        case B358_UPLOAD_TIME:
            setTextIfChanged(w, DoserTexts::fixed(r.uploadTime, 2));
            break;
        case B358_DOWNLOAD_TEMP:
            setTextIfChanged(w, QString::number(r.fillingTempo));
            break;
        case B358_UPLOADED_WEIGHT_IN_BATCH:
            setTextIfChanged(w, r.batchId != 0 ? DoserTexts::fixed(r.batchWeight, dd)
                                               : QStringLiteral("---"));
            break;
        case B358_WEIGHT:
            setTextIfChanged(w, weightText(r));
            break;
        case B358_UPLOADED_WEIGHT_TOTAL:
            setTextIfChanged(w, DoserTexts::counterText(r.totalWeightCounter, dd));
            break;
        case B358_MEASURED_PRODUCTIVITY:
            setTextIfChanged(w, DoserTexts::fixed(r.measuredProductivity, dd));
            break;
        case B358_DOSE_WEIGHT:
            w->setEnabled(freeToEdit);
            setTextIfChanged(w, DoserTexts::fixed(r.doseWeight, dd));
            break;
        case B358_DOSE_FAULT:
            setTextIfChanged(w, DoserTexts::fixed(r.tolerancePlus, dd));
            break;
        case B358_UPLOAD_PERIOD:
            ui->productivityOrPeriodFrame->setVisible(periodVisible);
            w->setVisible(periodVisible);
            w->setEnabled(periodEnabled);
            setTextIfChanged(w, DoserTexts::fixed(periodShown, 2));
            break;
        case B358_PRODUCTIVITY:
            ui->productivityOrPeriodFrame->setVisible(periodVisible);
            w->setVisible(periodVisible);
            w->setEnabled(productivityEnabled);
            setTextIfChanged(w, DoserTexts::fixed(productivityShown, dd));
            break;
        case B358_DOSER_GROUP:
            if (auto* group = qobject_cast<QGroupBox*>(w)) {
                // On a line of several dosers the title names the doser.
                QString title = DoserTexts::groupTitle(r.algorithm, r.throughWeightMode);
                if (showsLine())
                    title = LineCore::doserName(doser) + QStringLiteral(": ") + title;
                if (group->title() != title)
                    group->setTitle(title);
            }
            break;
        default:
            break;
        }
    }
}

void MainWindow::showDoserFreshness(int doser)
{
    if (doser < 0 || doser >= m_shown.size())
        return;
    const DoserSnapshot s = m_core->snapshot(doser);
    takeSnapshot(doser, s);
    showFreshness(doser, s.freshness);
}

void MainWindow::showFreshness(int doser, const DoserFreshness& f)
{
    const bool current = f.isCurrent();
    // The doser's panel marks its values by the same rule.
    if (doser >= 0 && doser < controllerPanelList.size())
        controllerPanelList.at(doser)->setFreshness(f);
    for (const DoserWidget& b : std::as_const(doserWidgets)) {
        if (b.doser != doser)
            continue;
        if (showsDoserValue(b.role))
            StaleMark::apply(b.widget, !current);
        else if (b.role == B358_WORK_INDICATOR || b.role == B358_ERROR_INDICATOR)
            b.widget->setVisible(current); // neither lit nor dark: not known
        else if (b.role == B358_START_WORK)
            // a start could not be sent while the link is lost, and is not
            // offered before the values are current again
            b.widget->setEnabled(current ||
                                 f.reason() != DoserFreshness::Reason::ConnectionLost);
    }
    // The lamps' captions and the age lines belong to the doser on the page.
    if (doser != m_chosenDoser)
        return;
    StaleMark::apply(ui->workCaption, !current);
    StaleMark::apply(ui->errorCaption, !current);

    lastReadingLabel->setText(f.lastGoodReading().isValid()
                                  ? tr("данные на %1").arg(clockText(f.lastGoodReading()))
                                  : tr("данные не получены"));
    lastReadingLabel->setVisible(!current);
    const bool lost = f.reason() == DoserFreshness::Reason::ConnectionLost;
    if (lost)
        connectionLostLabel->setText(tr("нет связи с %1").arg(clockText(f.lostSince())));
    connectionLostLabel->setVisible(lost);
}

void MainWindow::userLoggedIn(AccessLevelTypes level)
{
    const AccessSession* access = ui->accessLevel->session();
    ui->timeLabel->setAccessLevel(int(level));
    ui->serviceButton->setEnabled(access->canOpenTestWindow());
    ui->languageGroupBox->setEnabled(access->canChangeLanguage());
    if (m_overview)
        m_overview->setStopAllAllowed(access->canStopAllDosers());
    if (!access->canOpenPanel() && ui->lineTabWidget->currentIndex() == 1)
        ui->lineTabWidget->setCurrentIndex(0);
    for (const DoserWidget& b : std::as_const(doserWidgets))
        if (b.role == B358_SHOW_DOSER_TAB)
            b.widget->setEnabled(access->canOpenPanel());
    m_core->log(EventLog::loginText(AccessSession::levelRecordName(level)));
    // The enabling of the doser's fields follows the new level at once.
    for (int d = 0; d < m_shown.size(); ++d)
        showDoserInfo(d);
}
