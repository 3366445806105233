/*
 * A modal test window builds one request packet from its form, sends it over a VELK21Link on the
 * port it is given, and shows up to five reply packets in reply boxes. The four data bytes are
 * typed as hex or derived from a number entry through TestToolConvert; m_dataEntryValid gates both
 * the single send and the repeat timer, which sends only while s_ready is set and the link has no
 * pending requests. Rate and time-out changes are announced before and after through
 * portSettingsChanging and portSettingsChanged. Every way of closing goes through endSession once,
 * which stops the timer and the link and emits closeWasClicked; a programmatic show rearms it. The
 * window also starts service programs, logging the result in its message box.
 */
#include "ui/protocoltestwindow.h"

#include "access/accesssession.h"
#include "bus/busworker.h"
#include "bus/serialport.h"
#include "bus/velk21link.h"
#include "platform/serviceprograms.h"
#include "storage/eventlog.h"
#include "ui/testtoolconvert.h"
#include "ui_protocoltestwindow.h"
#include "widgets/commandlineedit.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

using TestToolConvert::hexByte;
using TestToolConvert::hexText;

// Shared by all windows of this class; false only while sendCommand builds and hands over a
// packet, and sendTimerCommand skips a tick meanwhile.
bool ProtocolTestWindow::s_ready = true;

namespace
{

// Data flag bits in the order of the flag check boxes: cs, subLData, ic, sd,
// lg, wts.
constexpr std::array<quint8, 6> flagBits = {0x04, 0x20, 0x02, 0x10, 0x08, 0x01};
// Joined with a box suffix from "_2" to "_6" to find each reply box's check boxes; the order must
// match flagBits.
const char* const flagNames[6] = {"cs", "subLData", "ic", "sd", "lg", "wts"};
// Same order as the values array in writeReply.
const char* const fieldNames[5] = {"ao", "ntxt", "code", "index", "status"};
// Index 0 is reply box 1.
const char* const boxNames[ProtocolTestWindow::ReplyBoxes] = {
    "receivedData1groupBox", "receivedData2groupBox", "receivedData2groupBox_2",
    "receivedData2groupBox_3", "receivedData2groupBox_4"};

// The captions in the reply boxes: small, so that the fields keep the room.
constexpr int ReplyCaptionPoints = 7;
// In the 15-column reply boxes the UINT and FLOAT fields start here.
constexpr int NumberColumnsFrom = 8;
// Room beside a spin box's longest value (the value's own frame and margins).
constexpr int SpinValueMarginPx = 12;

// OR'ed into the destination's zerobyte by sendCommand, each for its check box.
constexpr quint8 addressExtraReply = 0x10; // md
constexpr quint8 addressFullRoute = 0x20;  // subLAddress
constexpr quint8 addressTime = 0x08;       // time

} // namespace

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level function.
static void initTestToolResources()
{
    Q_INIT_RESOURCE(testtool);
}

// Language and font changes both alter text widths, so captions and spin box widths are measured
// again after the base handler.
void ProtocolTestWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        applyReplyCaptionFont();
        applyTouchSizes();
    }
}

// Width is two touch targets plus the longest value's text advance plus the margin: with a 40 px
// target and a value 32 px wide that gives 80 + 32 + 12 = 124 px. The guard returns until the
// constructor has set m_formBuilt after setupUi.
void ProtocolTestWindow::applyTouchSizes()
{
    if (!m_formBuilt) // a font change while the form is being built
        return;
    // The spin boxes' values keep their room between the two buttons.
    for (QSpinBox* spin : {m_ui->floatDigitsSpinBox, m_ui->intervalSpinBox,
                           m_ui->comPortWaitSpinBox}) {
        const QString longest = QString::number(spin->maximum()) + spin->suffix();
        spin->setMinimumWidth(2 * TouchTargetPx + spin->fontMetrics().horizontalAdvance(longest) +
                              SpinValueMarginPx);
    }
}

void ProtocolTestWindow::applyReplyCaptionFont()
{
    // Each caption gets the small font and a minimum width from its own size hint, so the layout
    // cannot cut it.
    QFont caption = font();
    caption.setPointSize(ReplyCaptionPoints);
    for (const ReplyBox& r : m_replies) {
        if (!r.box)
            continue;
        for (QLabel* label : r.box->findChildren<QLabel*>()) {
            label->setFont(caption);
            label->setMinimumWidth(label->sizeHint().width()); // whole captions first
        }
        // In the narrow boxes the number fields keep room for their longest
        // value (the wide box has it anyway).
        auto* grid = qobject_cast<QGridLayout*>(r.box->layout());
        // Only boxes whose grid has more than NumberColumnsFrom columns size their number fields;
        // the others are left as laid out.
        if (!grid || grid->columnCount() <= NumberColumnsFrom)
            continue;
        const QFontMetrics metrics(font());
        // Two default frame widths plus 6 px: a frame width of 1 gives 8 px.
        const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 6;
        // Room for "99999" and "-1234.5" is measured in the window's font, not the smaller caption
        // font.
        if (r.uintField)
            r.uintField->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("99999")) + frame);
        if (r.fixedField)
            r.fixedField->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("-1234.5")) + frame);
    }
}

ProtocolTestWindow::ProtocolTestWindow(SerialPort* port, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ProtocolTestWindowClass>()), m_port(port)
{
    initTestToolResources();
    Velk21::registerMetaTypes();
    m_ui->setupUi(this);
    // From here on applyTouchSizes may touch the spin boxes.
    m_formBuilt = true;
    // Finger-sized targets in the request part. Down and up buttons sit on
    // either side of a spin box's value.
    const QString touch =
        QStringLiteral(
            "QCheckBox::indicator, QGroupBox::indicator { width: %1px; height: %1px; }"
            "QCheckBox { min-height: %1px; }"
            "QGroupBox::title { subcontrol-origin: margin; padding-top: 1px; }"
            "QComboBox { min-height: %1px; }"
            "QAbstractSpinBox { min-height: %1px; }"
            "QAbstractSpinBox::up-button { subcontrol-origin: border;"
            " subcontrol-position: center right; width: %1px; height: %1px; }"
            "QAbstractSpinBox::down-button { subcontrol-origin: border;"
            " subcontrol-position: center left; width: %1px; height: %1px; }")
            .arg(TouchTargetPx);
    // The touch style goes only to the request groups; the reply boxes keep the default look.
    for (QWidget* part : {static_cast<QWidget*>(m_ui->addressGroupBox),
                          static_cast<QWidget*>(m_ui->dataGroupBox),
                          static_cast<QWidget*>(m_ui->repeatSendGroupBox),
                          static_cast<QWidget*>(m_ui->groupBox_3)})
        part->setStyleSheet(touch);
    setModal(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Closing only hides the window; the object is reused and showEvent rearms the session.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(NormalWidth, WindowHeight);

    // A disabled placeholder: the window always works on the port passed in.
    m_ui->comPortNameComboBox->addItem(QStringLiteral("COM port"));
    m_ui->comPortNameComboBox->setEnabled(false);

    // Box b uses suffix "_(b+2)": box 0 finds "cs_2", box 4 finds "cs_6". Each flag box is used at
    // once, so the form must contain all six per box.
    for (int b = 0; b < ReplyBoxes; ++b) {
        const QString suffix = QStringLiteral("_%1").arg(b + 2);
        ReplyBox& r = m_replies[size_t(b)];
        r.box = findChild<QGroupBox*>(QLatin1String(boxNames[b]));
        for (int i = 0; i < 6; ++i) {
            r.flags[size_t(i)] = findChild<QCheckBox*>(QLatin1String(flagNames[i]) + suffix);
            // Reply flags are display only; writeReply shows just the ones set.
            r.flags[size_t(i)]->setEnabled(false);
            r.flags[size_t(i)]->hide();
        }
        for (int i = 0; i < 5; ++i)
            r.fields[size_t(i)] = findChild<QLineEdit*>(QLatin1String(fieldNames[i]) + suffix);
        for (int i = 0; i < 4; ++i)
            r.data[size_t(i)] = findChild<QLineEdit*>(QStringLiteral("data%1").arg(i) + suffix);
        // Per box, data4_13 holds the unsigned view and data4_12 the fixed-point view, as in the
        // request part.
        r.uintField = findChild<QLineEdit*>(QStringLiteral("data4_13") + suffix);
        r.fixedField = findChild<QLineEdit*>(QStringLiteral("data4_12") + suffix);
    }
    // Applied again here because before the loop m_replies held no boxes.
    applyReplyCaptionFont();
    applyTouchSizes();
    // Hidden but still read by sendCommand, so its bit goes out only if the form checks it.
    m_ui->cs->hide();
    // Levels 2 to 4 start hidden, so sendCommand sends 0 for them.
    setAddressFieldsVisible(false);
    m_ui->goodSignalLabel->hide();
    m_ui->badSignalLabel->hide();
    // Initial sync; the toggled connection keeps it later.
    m_ui->floatDigitsSpinBox->setEnabled(m_ui->floatDigitsEnable->isChecked());

    // One child process for programs whose output is collected; on finishing, its exit code and
    // merged output go to the log.
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus) {
        const QString out = QString::fromLocal8Bit(m_process->readAll()).trimmed();
        log(tr("%1 завершена (код %2)%3")
                .arg(ServicePrograms::displayName(ServicePrograms::Program::DiskCheck))
                .arg(exitCode)
                .arg(out.isEmpty() ? QString() : QStringLiteral(":\n") + out));
    });

    // Child of the window, and also deleted explicitly in the destructor.
    m_link = new VELK21Link(port, this);

    // A touch field reports the keyboard's confirmed text and leaves its own
    // text alone; here the field is the value, so it takes the text first,
    // before the conversions connected below read it.
    for (CommandLineEdit* field : findChildren<CommandLineEdit*>())
        connect(field, &QLineEdit::textEdited, field, &QLineEdit::setText);

    // The oldest blocks drop out once MessageLinesMax is reached.
    m_ui->errorTextEdit->document()->setMaximumBlockCount(MessageLinesMax);
    // log() and the link's messages both end in appendMessage.
    connect(this, &ProtocolTestWindow::systemMessagePosted, this,
            &ProtocolTestWindow::appendMessage);
    connect(m_link, &SerialSchedule::systemMessagePosted, this, &ProtocolTestWindow::appendMessage);
    m_ui->intervalSpinBox->setMinimum(MinRepeatIntervalMs);
    connect(m_ui->closePushButton, &QPushButton::clicked, this,
            &ProtocolTestWindow::closeVelk21Test);
    connect(m_ui->chkdsk, &QPushButton::clicked, this, &ProtocolTestWindow::showChkdsk);
    m_expandedColumn = {m_ui->receivedData2groupBox, m_ui->receivedData2groupBox_2,
                        m_ui->receivedData2groupBox_3, m_ui->receivedData2groupBox_4,
                        m_ui->scrKbrd, m_ui->taskMgr, m_ui->screenCalibr};
#ifdef Q_OS_WIN
    m_expandedColumn.append(m_ui->chkdsk);
#else
    // The disk check of drive D: is a Windows program; elsewhere it is not offered.
    m_ui->chkdsk->hide();
#endif
    setWindowWidth(NormalWidth);
    connect(m_ui->scrKbrd, &QPushButton::clicked, this, &ProtocolTestWindow::showScreenKbrd);
    connect(m_ui->taskMgr, &QPushButton::clicked, this, &ProtocolTestWindow::showTaskMgr);
    connect(m_ui->screenCalibr, &QPushButton::clicked, this,
            &ProtocolTestWindow::screenCalibrStart);
    connect(m_ui->comPortRatecomboBox, &QComboBox::currentTextChanged, this,
            &ProtocolTestWindow::setCOMPortRate);
    connect(m_ui->comPortWaitSpinBox, &QSpinBox::valueChanged, this,
            &ProtocolTestWindow::setCOMPortReadTimeout);
    connect(m_link, &VELK21Link::replyPacketReceived, this,
            &ProtocolTestWindow::replyPacketReceived);
    // Qt calls slots in connection order: the first packet goes out at the click, then the timer
    // is armed.
    connect(m_ui->sendCommandButton, &QPushButton::clicked, this, &ProtocolTestWindow::sendCommand);
    connect(m_ui->sendCommandButton, &QPushButton::clicked, this,
            &ProtocolTestWindow::startSendCommandTimer);
    connect(m_ui->stopPushButton, &QPushButton::clicked, this,
            &ProtocolTestWindow::stopSendCommandTimer);
    // Clicking the repeat group's check stops any running repeat whichever way it turns.
    connect(m_ui->repeatSendGroupBox, &QGroupBox::clicked, this,
            &ProtocolTestWindow::stopSendCommandTimer);
    connect(m_ui->repeatSendGroupBox, &QGroupBox::toggled, this, [this](bool on) {
        m_ui->stopPushButton->setEnabled(on && m_ui->sendCommandButton->isEnabled());
    });
    connect(&m_repeatTimer, &QTimer::timeout, this, &ProtocolTestWindow::sendTimerCommand);
    connect(m_ui->subLAddress, &QCheckBox::stateChanged, this,
            &ProtocolTestWindow::showHideAddresses);
    connect(m_ui->md, &QCheckBox::stateChanged, this, &ProtocolTestWindow::showHideExpandMdMode);
    connect(m_ui->expandCheckBox, &QCheckBox::stateChanged, this,
            &ProtocolTestWindow::showHideExpandMode);
    // textEdited fires only on user edits, so the setText in setFloatDigits does not call
    // convertData twice.
    connect(m_ui->dataSum, &QLineEdit::textEdited, this, &ProtocolTestWindow::convertData);
    connect(m_ui->floatDigitsSpinBox, &QSpinBox::valueChanged, this,
            &ProtocolTestWindow::setFloatDigits);
    connect(m_ui->floatDigitsEnable, &QCheckBox::toggled, m_ui->floatDigitsSpinBox,
            &QWidget::setEnabled);
    // textEdited marks the bytes valid and converts; textChanged also covers the setText done by
    // convertData, so the number views follow either way.
    for (QLineEdit* d : {m_ui->data0, m_ui->data1, m_ui->data2, m_ui->data3}) {
        // Bytes typed by hand are what is sent, whatever the number entry holds.
        connect(d, &QLineEdit::textEdited, this, [this] { m_dataEntryValid = true; });
        connect(d, &QLineEdit::textEdited, this, &ProtocolTestWindow::convertDataOnFly);
        connect(d, &QLineEdit::textChanged, this, &ProtocolTestWindow::convertDataOnFly);
    }

    // The window works on the port the main window opened. Its rate and
    // time-out controls take the port's settings when it is shown; neither
    // creating nor showing the window changes the station's port.
    setControlsEnabled(m_port && m_port->isOpen());
}

// Debug output of this window is switched on through the "line.testwindow" category.
Q_LOGGING_CATEGORY(lcTestWindow, "line.testwindow")

ProtocolTestWindow::~ProtocolTestWindow()
{
    qCDebug(lcTestWindow).noquote() << "\n ~velk21testgui begin";
    // The timer stops before the link goes, so no tick reaches a deleted link.
    m_repeatTimer.stop();
    delete m_link;
    m_link = nullptr;
    qCDebug(lcTestWindow).noquote() << "\n ~velk21testgui end";
}

void ProtocolTestWindow::log(const QString& text)
{
    // Each line gets the local date and time to milliseconds in front and a newline at the end.
    emit systemMessagePosted(
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy (hh:mm:ss:zzz) ")) + text +
        QLatin1Char('\n'));
}

void ProtocolTestWindow::appendMessage(const QString& text)
{
    QTextEdit* box = m_ui->errorTextEdit;
    // A document cursor, not the view's, so the user's selection is not moved.
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    // A new block only after existing text, so the box never starts with an empty line.
    if (!box->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void ProtocolTestWindow::setControlsEnabled(bool on)
{
    m_ui->sendCommandButton->setEnabled(on);
    m_ui->repeatSendGroupBox->setEnabled(on);
    m_ui->addressGroupBox->setEnabled(on);
    m_ui->dataGroupBox->setEnabled(on);
    // Stop is offered only while repeating is checked.
    m_ui->stopPushButton->setEnabled(on && m_ui->repeatSendGroupBox->isChecked());
}

// The name is only tested for being empty; otherwise the window uses m_port whatever the name is.
void ProtocolTestWindow::openCOMPort(QString name)
{
    if (name.isEmpty()) {
        log(tr("Предупреждение: COM порты в системе отсутствуют либо заняты другими "
               "приложениями. Закройте все приложения которые могут использовать COM "
               "порты (либо перезагрузите компьютер) и перезапустите данную программу"));
        setControlsEnabled(false);
        return;
    }
    if (m_port && m_port->isOpen()) {
        // The port is the line's and is polled meanwhile: the window starts
        // with its settings rather than imposing its own.
        setControlsEnabled(true);
        showPortSettings();
    } else {
        setControlsEnabled(false);
    }
}

void ProtocolTestWindow::showPortSettings()
{
    const PortSettings now = portSettings();
    const QString rate = QString::number(now.rate);
    // The blockers keep setCOMPortRate and setCOMPortReadTimeout from firing and reprogramming the
    // port while the controls take its values.
    const QSignalBlocker rateBlocker(m_ui->comPortRatecomboBox);
    const QSignalBlocker waitBlocker(m_ui->comPortWaitSpinBox);
    // A rate missing from the list is appended first, so setCurrentText can select it.
    if (m_ui->comPortRatecomboBox->findText(rate) < 0)
        m_ui->comPortRatecomboBox->addItem(rate);
    m_ui->comPortRatecomboBox->setCurrentText(rate);
    m_ui->comPortWaitSpinBox->setValue(now.readTimeoutMs);
}

void ProtocolTestWindow::setCOMPortRate(QString text)
{
    PortSettings next = portSettings();
    // Non-numeric text gives 0.
    next.rate = text.toInt();
    emit portSettingsChanging(next);
    const int status = m_link->setRate(next.rate);
    // Status 1 enables the controls, a negative one disables them, and 0 leaves them as they are;
    // the after-signal carries what the port really reports.
    if (status == 1)
        setControlsEnabled(true);
    else if (status < 0)
        setControlsEnabled(false);
    emit portSettingsChanged(portSettings());
}

void ProtocolTestWindow::setCOMPortReadTimeout(int ms)
{
    PortSettings next = portSettings();
    next.readTimeoutMs = ms;
    emit portSettingsChanging(next);
    const int status = m_link->setReadTimeout(ms);
    if (status == 1)
        setControlsEnabled(true);
    else if (status < 0)
        setControlsEnabled(false);
    emit portSettingsChanged(portSettings());
}

ProtocolTestWindow::PortSettings ProtocolTestWindow::portSettings() const
{
    // Without a port the PortSettings defaults are returned.
    PortSettings s;
    if (m_port) {
        s.rate = m_port->rate();
        s.readTimeoutMs = m_port->readTimeout();
    }
    return s;
}

bool ProtocolTestWindow::restorePortSettings(const PortSettings& saved)
{
    if (!m_port || !m_port->isOpen())
        return false;
    // Both setters run even if the first fails; the result is true only when both return 1. A
    // closed port returns false without trying.
    const bool rateOk = m_link->setRate(saved.rate) == 1;
    const bool timeoutOk = m_link->setReadTimeout(saved.readTimeoutMs) == 1;
    return rateOk && timeoutOk;
}

void ProtocolTestWindow::setAddressFieldsVisible(bool visible)
{
    const std::initializer_list<QWidget*> widgets = {m_ui->addresLineEdit_2, m_ui->addresLineEdit_3,
                                                     m_ui->addresLineEdit_4, m_ui->addresLabel_2,
                                                     m_ui->addresLabel_3,    m_ui->addresLabel_4};
    for (QWidget* w : widgets)
        w->setVisible(visible);
}

void ProtocolTestWindow::showHideAddresses(int state)
{
    // The address fields hide only when neither subLAddress nor expandCheckBox is checked.
    if (state == Qt::Checked)
        setAddressFieldsVisible(true);
    else if (!m_ui->expandCheckBox->isChecked())
        setAddressFieldsVisible(false);
}

void ProtocolTestWindow::showHideExpandMode(int state)
{
    if (state == Qt::Checked) {
        setAddressFieldsVisible(true);
        setWindowWidth(ExpandedWidth);
        return;
    }
    // Turning expansion off keeps the fields while subLAddress is checked and keeps the wide
    // window while md is checked.
    if (!m_ui->subLAddress->isChecked())
        setAddressFieldsVisible(false);
    if (!m_ui->md->isChecked())
        setWindowWidth(NormalWidth);
}

void ProtocolTestWindow::showHideExpandMdMode(int state)
{
    if (state == Qt::Checked)
        setWindowWidth(ExpandedWidth);
    else if (!m_ui->expandCheckBox->isChecked())
        setWindowWidth(NormalWidth);
}

void ProtocolTestWindow::setWindowWidth(int width)
{
    // The expanded column is shown exactly when width reaches ExpandedWidth.
    setFixedSize(width, WindowHeight);
    // The expanded column is there only when the window is wide.
    for (QWidget* part : std::as_const(m_expandedColumn))
        part->setVisible(width >= ExpandedWidth);
    if (!isVisible() || !screen())
        return;
    const QRect room = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    // The shift is the overflow, capped by the room on the left: with a screen from 0 to 1023 and
    // a frame from 300 to 1100 the window moves 77 px left; with the frame from 20 to 1100 it
    // moves only 20.
    if (frame.right() > room.right())
        move(pos().x() - std::min(frame.right() - room.right(), frame.left() - room.left()),
             pos().y());
}

void ProtocolTestWindow::sendCommand()
{
    // Nothing is sent while the number entry holds what the data block cannot
    // carry; the repeat stops with it.
    if (!m_dataEntryValid) {
        m_repeatTimer.stop();
        QString reason = TestToolConvert::numberRangeError(m_ui->dataSum->text(),
                                                           m_ui->floatDigitsEnable->isChecked(),
                                                           m_ui->floatDigitsSpinBox->value());
        // An empty reason means the entry fits the current coding, so it was converted under
        // another coding.
        if (reason.isEmpty()) // the coding was switched since: enter the number again
            reason = tr("значение %1 не пересчитано в данные").arg(m_ui->dataSum->text().trimmed());
        log(tr("Команда не отправлена: ") + reason);
        return;
    }
    s_ready = false;
    // A fresh packet each time, so no bit from the previous request stays.
    m_request = VELK21DataPacket();

    VELK21DestAddressPacket& dest = m_request.destination;
    if (m_ui->md->isChecked())
        dest.zerobyte |= addressExtraReply;
    if (m_ui->subLAddress->isChecked())
        dest.zerobyte |= addressFullRoute;
    if (m_ui->time->isChecked())
        dest.zerobyte |= addressTime;
    // Levels 1 to 3 count only while their fields are shown.
    QLineEdit* const levels[4] = {m_ui->addresLineEdit_1, m_ui->addresLineEdit_2,
                                  m_ui->addresLineEdit_3, m_ui->addresLineEdit_4};
    // Level 0 is always sent; isVisibleTo checks visibility relative to the window, so it also
    // holds while the window is hidden.
    dest.address[0] = hexByte(levels[0]->text());
    for (int i = 1; i < 4; ++i)
        dest.address[i] = levels[i]->isVisibleTo(this) ? hexByte(levels[i]->text()) : 0;

    QCheckBox* const flags[6] = {m_ui->cs, m_ui->subLData, m_ui->ic, m_ui->sd, m_ui->lg, m_ui->wts};
    // Each checked flag ORs its bit from flagBits into the data zerobyte.
    for (int i = 0; i < 6; ++i)
        if (flags[i]->isChecked())
            m_request.zerobyte |= flagBits[size_t(i)];
    m_request.ao = hexByte(m_ui->ao->text());
    m_request.ntxt = hexByte(m_ui->ntxt->text());
    m_request.code = hexByte(m_ui->code->text());
    m_request.index = hexByte(m_ui->index->text());
    m_request.status = hexByte(m_ui->status->text());
    m_request.data[0] = hexByte(m_ui->data0->text());
    m_request.data[1] = hexByte(m_ui->data1->text());
    m_request.data[2] = hexByte(m_ui->data2->text());
    m_request.data[3] = hexByte(m_ui->data3->text());

    m_link->sendCommandPacket(m_request);
    // The audit runs after the hand-over, with s_ready already set again.
    s_ready = true;
    auditWrite();
}

void ProtocolTestWindow::auditWrite()
{
    constexpr quint8 writeFlag = 0x01; // in a request: write
    // Only requests with the write bit set are audited.
    if (!(m_request.zerobyte & writeFlag))
        return;
    // A repeat of the same write leaves no further line.
    if (m_auditedRequest && m_repeatTimer.isActive() && *m_auditedRequest == m_request)
        return;
    m_auditedRequest = m_request;
    const VELK21DestAddressPacket& a = m_request.destination;
    // Address levels are printed in decimal; code as two hex digits and index in decimal: code
    // 0x0A, index 3 gives "0x0a/3".
    const QString device = tr("тестовое окно, адрес %1.%2.%3.%4")
                               .arg(a.address[0])
                               .arg(a.address[1])
                               .arg(a.address[2])
                               .arg(a.address[3]);
    const QString parameter =
        tr("команда 0x%1/%2").arg(m_request.code, 2, 16, QLatin1Char('0')).arg(m_request.index);
    const QString data = QStringLiteral("%1 %2 %3 %4")
                             .arg(m_request.data[0], 2, 16, QLatin1Char('0'))
                             .arg(m_request.data[1], 2, 16, QLatin1Char('0'))
                             .arg(m_request.data[2], 2, 16, QLatin1Char('0'))
                             .arg(m_request.data[3], 2, 16, QLatin1Char('0'));
    emit auditLine(EventLog::parameterChangeText(
        device, parameter, QString(), data,
        m_session ? AccessSession::levelRecordName(m_session->level()) : QStringLiteral("?")));
}

void ProtocolTestWindow::sendTimerCommand()
{
    // Busy while a request is being handed over, or the window's previous
    // request still waits or is on the bus: a tick then never piles requests
    // up. The line's poll requests in the port's queue do not count: the
    // window's request takes its turn between them.
    if (s_ready && m_link->pendingRequests() == 0) {
        sendCommand();
        return;
    }
    log(tr("Предупреждение: невозможно отослать команду, ресурс занят."));
}

void ProtocolTestWindow::startSendCommandTimer()
{
    if (!m_ui->repeatSendGroupBox->isChecked())
        return;
    // Stopping first makes a restart take the current interval; an invalid entry leaves no timer
    // running.
    m_repeatTimer.stop();
    if (!m_dataEntryValid)
        return;
    // The interval is never below MinRepeatIntervalMs, whatever the spin box allows.
    m_repeatTimer.start(std::max(m_ui->intervalSpinBox->value(), MinRepeatIntervalMs));
}

void ProtocolTestWindow::stopSendCommandTimer()
{
    m_repeatTimer.stop();
}

void ProtocolTestWindow::convertData(QString arg_str)
{
    const bool fixedPoint = m_ui->floatDigitsEnable->isChecked();
    const int digits = m_ui->floatDigitsSpinBox->value();
    // A number the data block cannot carry would wrap: the data bytes are
    // left alone and nothing is sent until the entry fits.
    const QString error = TestToolConvert::numberRangeError(arg_str, fixedPoint, digits);
    if (!error.isEmpty()) {
        // Only the change from valid to invalid is logged, so a run of bad keystrokes leaves one
        // line.
        if (m_dataEntryValid)
            log(error);
        m_dataEntryValid = false;
        return;
    }
    m_dataEntryValid = true;
    const TestToolConvert::DataBytes bytes =
        TestToolConvert::dataFromNumber(arg_str, fixedPoint, digits);
    // setText fires textChanged but not textEdited, so the number views update and
    // m_dataEntryValid is left as set here.
    m_ui->data0->setText(hexText(bytes[0]));
    m_ui->data1->setText(hexText(bytes[1]));
    m_ui->data2->setText(hexText(bytes[2]));
    m_ui->data3->setText(hexText(bytes[3]));
}

void ProtocolTestWindow::convertDataOnFly()
{
    // Reads the four hex fields back, so hand-typed bytes and converted ones give the same views.
    const TestToolConvert::DataBytes bytes = {
        hexByte(m_ui->data0->text()), hexByte(m_ui->data1->text()), hexByte(m_ui->data2->text()),
        hexByte(m_ui->data3->text())};
    m_ui->data4_13->setText(TestToolConvert::uintText(bytes));
    m_ui->data4_12->setText(TestToolConvert::fixedText(bytes));
}

void ProtocolTestWindow::setFloatDigits(int digits)
{
    // setText does not fire textEdited, so the conversion is called here directly.
    m_ui->dataSum->setText(TestToolConvert::withDecimals(m_ui->dataSum->text(), digits));
    convertData(m_ui->dataSum->text());
}

void ProtocolTestWindow::writeReply(int box, const VELK21DataPacket& packet)
{
    // Boxes are 1-based; numbers outside 1 to ReplyBoxes are ignored.
    if (box < 1 || box > ReplyBoxes)
        return;
    ReplyBox& r = m_replies[size_t(box - 1)];
    for (int i = 0; i < 6; ++i) {
        const bool set = (packet.zerobyte & flagBits[size_t(i)]) != 0;
        r.flags[size_t(i)]->setChecked(set);
        // Flags not set are hidden, not just unchecked.
        r.flags[size_t(i)]->setVisible(set);
    }
    const quint8 values[5] = {packet.ao, packet.ntxt, packet.code, packet.index, packet.status};
    for (int i = 0; i < 5; ++i)
        r.fields[size_t(i)]->setText(hexText(values[i]));
    for (int i = 0; i < 4; ++i)
        r.data[size_t(i)]->setText(hexText(packet.data[i]));
    const TestToolConvert::DataBytes bytes = {packet.data[0], packet.data[1], packet.data[2],
                                              packet.data[3]};
    r.uintField->setText(TestToolConvert::uintText(bytes));
    r.fixedField->setText(TestToolConvert::fixedText(bytes));
}

void ProtocolTestWindow::showIndicator(bool good)
{
    m_ui->goodSignalLabel->setVisible(good);
    m_ui->badSignalLabel->setVisible(!good);
}

void ProtocolTestWindow::replyPacketReceived(VELK21DataPacket packet, quint32 number, quint32 count)
{
    // Boxes past the reported count are blanked with empty packets: count 2 clears boxes 3 to 5.
    if (count >= 1 && count < quint32(ReplyBoxes))
        for (int b = int(count) + 1; b <= ReplyBoxes; ++b)
            writeReply(b, VELK21DataPacket());
    if (number >= 1 && number <= quint32(ReplyBoxes)) {
        writeReply(int(number), packet);
        // Only the first reply drives the indicator: good when its origin is Velk21::OriginWire.
        if (number == 1)
            showIndicator(packet.packetOrigin == Velk21::OriginWire);
    } else if (number == 0 && count >= 1 && count <= quint32(ReplyBoxes)) {
        for (int b = 1; b <= int(count); ++b)
            writeReply(b, packet);
        showIndicator(false);
    }
}

void ProtocolTestWindow::endSession()
{
    // The close button calls endSession and then close(), which fires closeEvent and endSession
    // again; the flag keeps the stop and the signal to one.
    if (m_sessionEnded)
        return;
    m_sessionEnded = true;
    m_repeatTimer.stop();
    m_link->stop();
    emit closeWasClicked();
}

void ProtocolTestWindow::closeVelk21Test()
{
    endSession();
    close();
}

// Every way of closing the window (its button, Escape, the title bar) ends the
// session once, so the main window always gets its port back and resumes.
void ProtocolTestWindow::reject()
{
    endSession();
    QDialog::reject();
}

void ProtocolTestWindow::closeEvent(QCloseEvent* event)
{
    endSession();
    QDialog::closeEvent(event);
}

void ProtocolTestWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows raised by the window system, such as un-minimizing, do not rearm the session or reread
    // the port settings.
    if (event->spontaneous())
        return;
    m_sessionEnded = false;
    openCOMPort(QStringLiteral("COM1"));
}

void ProtocolTestWindow::startProgram(int which)
{
    const auto program = ServicePrograms::Program(which);
    const QString name = ServicePrograms::displayName(program);
    const ServicePrograms::Command command = ServicePrograms::find(program);
    // An empty program means none of the candidates was found; the candidates go into the log.
    if (command.program.isEmpty()) {
        log(tr("Ошибка: программа \"%1\" не установлена (искали: %2)")
                .arg(name, ServicePrograms::candidates(program).join(QStringLiteral(", "))));
        return;
    }
    if (command.collectOutput) {
        // Output-collecting programs share the one process, so only one runs at a time.
        if (m_process->state() != QProcess::NotRunning) {
            log(tr("Предупреждение: %1 уже выполняется").arg(name));
            return;
        }
        m_process->start(command.program, command.arguments);
        // Blocks the window for up to ProgramStartTimeoutMs while the program starts.
        if (!m_process->waitForStarted(ProgramStartTimeoutMs)) {
            log(tr("Ошибка: невозможно запустить %1: %2")
                    .arg(command.program, m_process->errorString()));
            return;
        }
        log(tr("Запущена %1: %2 %3")
                .arg(name, command.program, command.arguments.join(QLatin1Char(' '))));
        return;
    }
    // A program with its own window runs on its own; the window does not wait
    // for it to end.
    QProcess starter;
    starter.setProgram(command.program);
    starter.setArguments(command.arguments);
    if (!starter.startDetached()) {
        log(tr("Ошибка: невозможно запустить %1").arg(command.program));
        return;
    }
    log(tr("Запущена программа %1 (%2)").arg(name, command.program));
}

void ProtocolTestWindow::showScreenKbrd()
{
    startProgram(int(ServicePrograms::Program::ScreenKeyboard));
}
void ProtocolTestWindow::showTaskMgr()
{
    startProgram(int(ServicePrograms::Program::TaskManager));
}
void ProtocolTestWindow::showChkdsk()
{
    startProgram(int(ServicePrograms::Program::DiskCheck));
}
void ProtocolTestWindow::screenCalibrStart()
{
    startProgram(int(ServicePrograms::Program::TouchCalibration));
}
