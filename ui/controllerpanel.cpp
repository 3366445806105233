// The B358 controller panel: the form, page navigation, page headers, hand
// mode and the panel's reactions to the device's signals.
#include "ui/controllerpanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <tuple>
#include <QTabBar>

#include <utility>

#include "access/accesssession.h"
#include "devices/b358.h"
#include "platform/threadcall.h"
#include "protocol/b358commandtable.h"
#include "protocol/commandwrite.h"
#include "station/dosertexts.h"
#include "station/parameterranges.h"
#include "storage/eventlog.h"
#include "ui_controllerpanel.h"
#include "widgets/commandcombobox.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandpushbutton.h"
#include "widgets/stalemark.h"
#include "widgets/touchdialogs.h"

namespace
{

// The panel's texts keep the translation context of the controller ("B358").
QString panelText(const char* text)
{
    return QCoreApplication::translate("B358", text);
}

// Every panel on screen, in creation order: the main pages follow each other.
QList<ControllerPanel*>& allPanels()
{
    static QList<ControllerPanel*> panels;
    return panels;
}

// Set while one panel makes all other panels show its page, so that their
// own show slots switch only themselves.
bool pageSyncInProgress = false;

// Controller commands the panel writes by hand.
enum HandCode : quint8 {
    codeResetError = B358CommandTable::CODE_RESET_ERROR,
    codeFill = B358CommandTable::CODE_FILL,
    codeUpload = B358CommandTable::CODE_UPLOAD,
    codeCycle = B358CommandTable::CODE_CYCLE,
    codeStop = B358CommandTable::CODE_STOP,
    codeEmptyBunker = B358CommandTable::CODE_EMPTY_BUNKER,
};

// Controller values that limit the ranges of others.
constexpr quint8 codeDoseWeight = B358CommandTable::CODE_DOSE_WEIGHT;
constexpr quint8 codeCapacity = B358CommandTable::CODE_CAPACITY;

// Option indexes of the boxes the reply rules look at.
constexpr int keyFillingAgitator = 0; // TRIAC4/TRIAC5 "побудитель набора"
constexpr int keyUploadAgitator = 1;  // "побудитель разгрузки"
constexpr int keyBlind = 2;           // TRIAC4 "шторка"
constexpr int keyTechOperation = 4;   // "тех. операция № 1/2"
constexpr int algorithmThroughWeigher = B358CommandTable::ALGORITHM_THROUGH_WEIGHER;
constexpr int drivesVibratoryFeeder = 0;
constexpr int triac3CoarseFilling = 0;

// The option a reading selects in an option box: the number of an unsigned
// command, 0 for any other.
quint32 optionOf(const CommandReading& reading)
{
    return reading.dataType == Command_Types::UNSIGNED_INT32 ? quint32(reading.raw) : 0;
}

// Scoped setter of the page synchronisation flag.
struct PageSyncGuard {
    PageSyncGuard() { pageSyncInProgress = true; }
    ~PageSyncGuard() { pageSyncInProgress = false; }
    PageSyncGuard(const PageSyncGuard&) = delete;
    PageSyncGuard& operator=(const PageSyncGuard&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------
// Construction

ControllerPanel::ControllerPanel(B358* device, QWidget* parent)
    : QWidget(parent), m_device(device), m_ui(new Ui::B358UiClass)
{
    m_bunkerTimer.setInterval(bunkerRepeatInterval);
    m_bunkerTimer.setSingleShot(false);

    m_ui->setupUi(this);
    // Pages are switched by the panel's own buttons only.
    m_ui->tabWidget->tabBar()->hide();
    resize(panelWidth, panelHeight);
    m_workLabelPalette = m_ui->isworkingLabel->palette();

    m_ui->b358Service->hide();
    // The frame that covers the hand-mode buttons while the doser works
    // leaves "стоп" above it: the operator can always stop the controller.
    m_ui->b358StopButton->raise();
    // Replies for the output keys show these when the controller uses them.
    m_ui->b358TechOperationConfiguration->hide();
    m_ui->b358AttivatoreConfiguration->hide();

    // Page 0 of a weigher: dose weight, tolerance and current weight with
    // their units; no piece-doser feed speed.
    m_ui->command6200->hide();
    m_ui->command6200Label->hide();
    const QList<QWidget*> weigherPage = {
        m_ui->command2000,    m_ui->label_2000,  m_ui->weight_label, m_ui->command2100,
        m_ui->command2200,    m_ui->label_2100,  m_ui->label_plus,   m_ui->label_minus,
        m_ui->weight_label_2, m_ui->command0000, m_ui->label_0000,   m_ui->weight_label_3,
        m_ui->b358Calibration};
    for (QWidget* w : weigherPage)
        w->show();
    m_mainPageIndex = PageMain;

    // The unit labels, once: their number is fixed by the form.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->accessibleName() == QLatin1String(weightUnitLabelName))
            m_unitLabels.append(label);

    buildCommandTable();
    buildFreshnessLabel();
    connectNavigation();
    connectDevice();
    allPanels().append(this);

    if (m_device) {
        B358* d = m_device;
        const auto [name, unit, checking] = ThreadCall::call(d, [d] {
            return std::tuple<QString, int, bool>(d->getDeviceName(), d->weightUnit(),
                                                  d->needsChecking());
        });
        changeB358Name(name);
        showWeightUnit(unit);
        // Values are current once the device has confirmed the connection.
        m_valuesCurrent = !checking;
    }
    for (QWidget* w : valueWidgets())
        StaleMark::apply(w, !m_valuesCurrent);
    showFreshness();
    showMain();
}

ControllerPanel::~ControllerPanel()
{
    allPanels().removeAll(this);
}

void ControllerPanel::FormDeleter::operator()(Ui::B358UiClass* form) const
{
    delete form;
}

// The command widgets of the form, named one by one. Widgets that only show
// values are bound for display and never write.
void ControllerPanel::buildCommandTable()
{
    const QList<CommandLineEdit*> edits = {
        m_ui->command2000, m_ui->command2100, m_ui->command2200,   m_ui->command0000,
        m_ui->command6200, m_ui->command0101, m_ui->command0008,   m_ui->command5900,
        m_ui->command3F00, m_ui->command5000, m_ui->command4200,   m_ui->command4300,
        m_ui->command4400, m_ui->command4700, m_ui->command0000_1, m_ui->command6000,
        m_ui->command5800, m_ui->command2C00, m_ui->command5100,   m_ui->command5200,
        m_ui->command5300, m_ui->command5400, m_ui->command6100,   m_ui->command5500,
        m_ui->command5600, m_ui->command5700, m_ui->command4B00};
    const QList<CommandComboBox*> boxes = {
        m_ui->command3600, m_ui->command3100, m_ui->command3400, m_ui->command3300,
        m_ui->command3500, m_ui->command3200, m_ui->command3800, m_ui->command3900,
        m_ui->command3B00, m_ui->command3A00, m_ui->command3E00, m_ui->command4000,
        m_ui->command4C00, m_ui->command3700, m_ui->command3C00, m_ui->command3D00};
    const QList<CommandPushButton*> buttons = {m_ui->command4900, m_ui->command4A00,
                                               m_ui->command2F00};
    const QList<QWidget*> displayOnly = {m_ui->command0000, m_ui->command0000_1, m_ui->command0008,
                                         m_ui->command0101};

    const auto write = [this](int code, int param, const QString& data) {
        writePanelEntry(code, param, data);
    };
    for (CommandLineEdit* w : edits) {
        m_editsByKey.insert(commandKey(quint8(w->commandCode()), quint8(w->commandCodeParam())), w);
        if (displayOnly.contains(w))
            continue;
        connect(w, qOverload<int, int, QString>(&CommandLineEdit::commandEntered), this, write);
        // The keypad shows the field's physical range as of its opening.
        const int code = int(w->commandCode());
        const int param = int(w->commandCodeParam());
        w->setRangeSource([this, code, param] {
            return ParameterRanges::keypadText(code, param, rangeContext());
        });
    }
    for (CommandComboBox* w : boxes) {
        m_boxesByKey.insert(commandKey(quint8(w->commandCode()), quint8(w->commandCodeParam())), w);
        if (!displayOnly.contains(w))
            connect(w, qOverload<int, int, QString>(&CommandComboBox::commandEntered), this, write);
    }
    for (CommandPushButton* w : buttons)
        connect(w, qOverload<int, int, QString>(&CommandPushButton::commandEntered), this, write);
}

void ControllerPanel::connectDevice()
{
    if (!m_device)
        return;
    // What happens seldom is followed all the time; the replies themselves
    // only while the panel is on screen (connectReplies).
    connect(m_device, &Device::deviceNameChanged, this, &ControllerPanel::changeB358Name);
    connect(m_device, &B358::weightUnitChanged, this, &ControllerPanel::showWeightUnit);

    // Not current from a lost connection until the next complete full
    // update; every good reply dates the values.
    connect(m_device, &VELK21Device::connectionLost, this, [this] {
        if (m_lineFreshness)
            return;
        if (!m_valuesCurrent && m_lostSince.isValid())
            return; // the device repeats the report while the controller is silent
        m_lostSince = QDateTime::currentDateTimeUtc();
        setValuesCurrent(false);
    });
    connect(m_device, &VELK21Device::fullUpdateFinished, this, [this](bool complete) {
        if (complete && !m_lineFreshness)
            setValuesCurrent(true);
    });
}

void ControllerPanel::connectReplies(bool on)
{
    for (const QMetaObject::Connection& c : std::as_const(m_replyConnections))
        disconnect(c);
    m_replyConnections.clear();
    B358* d = m_device;
    if (!on || !d)
        return;
    m_replyConnections
        << connect(d, &VELK21Device::valueReceived, this, &ControllerPanel::showValue)
        << connect(d, &B358::statusReceived, this, &ControllerPanel::showStatus)
        << connect(d, &B358::configurationReceived, this, &ControllerPanel::applyConfiguration)
        << connect(d, &VELK21Device::answerReceived, this, [this](VELK21DataPacket packet) {
               if (packet.packetOrigin == Velk21::OriginNoAnswer)
                   return;
               // Kept in UTC: the local time (a time zone look-up) only when shown.
               m_lastGoodReading = QDateTime::currentDateTimeUtc();
               // The time shown follows the replies only while it is shown.
               if (!m_valuesCurrent)
                   showFreshness();
           });
    // What the device read while the panel was not on screen, taken after
    // the connections are made: a reply on its way is newer and comes after.
    struct Latest {
        QList<CommandReading> values;
        B358::LatestStatus status;
        QDateTime lastRealReply;
    };
    const Latest latest = ThreadCall::call(
        d, [d] { return Latest{d->latestValues(), d->latestStatus(), d->lastRealReply()}; });
    for (const CommandReading& v : latest.values)
        showValue(v);
    if (latest.status.hasStatus)
        showStatus(latest.status.working, latest.status.hopperEmpty);
    for (const auto& [code, value] : latest.status.configuration)
        applyConfiguration(code, value);
    if (latest.lastRealReply.isValid() &&
        (!m_lastGoodReading.isValid() || latest.lastRealReply > m_lastGoodReading)) {
        m_lastGoodReading = latest.lastRealReply;
        if (!m_valuesCurrent)
            showFreshness();
    }
}

void ControllerPanel::buildFreshnessLabel()
{
    // Over the header row of the pages (the name stays in the line), while
    // the values are not current.
    m_freshnessLabel = new QLabel(this);
    m_freshnessLabel->setObjectName(QStringLiteral("freshnessLabel"));
    const QRect tabs = m_ui->tabWidget->geometry();
    const QRect header = m_ui->doserNameInDoserSet_11->geometry();
    m_freshnessLabel->setGeometry(tabs.left() + header.left(), tabs.top() + header.top(),
                                  header.width(), header.height());
    m_freshnessLabel->setAlignment(Qt::AlignCenter);
    m_freshnessLabel->setFont(m_ui->doserNameInDoserSet_11->font());
    m_freshnessLabel->setAutoFillBackground(true);
    QPalette red = m_freshnessLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
    m_freshnessLabel->setPalette(red);
    m_freshnessLabel->hide();
}

QList<QWidget*> ControllerPanel::valueWidgets() const
{
    QList<QWidget*> widgets;
    for (CommandLineEdit* w : m_editsByKey)
        widgets.append(w);
    for (CommandComboBox* w : m_boxesByKey)
        widgets.append(w);
    widgets << m_ui->isworkingLabel << m_ui->gpuStateLabel;
    return widgets;
}

void ControllerPanel::setFreshness(const DoserFreshness& freshness)
{
    m_lineFreshness = true;
    const QDateTime lastGood = freshness.lastGoodReading();
    if (lastGood.isValid())
        m_lastGoodReading = lastGood.toUTC();
    setValuesCurrent(freshness.isCurrent());
    const QDateTime lost = freshness.lostSince();
    m_lostSince = lost.isValid() ? lost.toUTC() : QDateTime();
    showFreshness();
}

void ControllerPanel::setValuesCurrent(bool current)
{
    if (current)
        m_lostSince = QDateTime();
    if (m_valuesCurrent != current) {
        m_valuesCurrent = current;
        for (QWidget* w : valueWidgets())
            StaleMark::apply(w, !current);
    }
    showFreshness();
}

void ControllerPanel::showFreshness()
{
    if (m_valuesCurrent) {
        m_freshnessLabel->hide();
        return;
    }
    const QString format = QStringLiteral("hh:mm:ss");
    // Literal translate() calls in the controller's context, so that the
    // translation tools find them.
    QStringList parts;
    if (m_lostSince.isValid())
        parts << QCoreApplication::translate("B358", "нет связи с %1")
                     .arg(lostSince().toString(format));
    parts << (m_lastGoodReading.isValid()
                  ? QCoreApplication::translate("B358", "данные на %1")
                        .arg(lastGoodReading().toString(format))
                  : QCoreApplication::translate("B358", "данные не получены"));
    const QString name = m_device ? m_device->getDeviceName() : QString();
    const QString text = name + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    if (m_freshnessLabel->text() != text)
        m_freshnessLabel->setText(text);
    m_freshnessLabel->show();
    m_freshnessLabel->raise();
}

void ControllerPanel::connectNavigation()
{
    // The page buttons show which page is open.
    for (QPushButton* b : {m_ui->b358Main, m_ui->b358WorkParam, m_ui->b358Calibration,
                           m_ui->b358WorkConfiguration, m_ui->b358Service}) {
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral(
            "QPushButton:checked { background-color: rgb(25, 140, 25); color: white; "
            "border: 2px solid rgb(15, 90, 15); border-radius: 4px; }"));
    }
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &ControllerPanel::markOpenPage);
    markOpenPage(m_ui->tabWidget->currentIndex());
    connect(m_ui->b358Main, &QPushButton::clicked, this, &ControllerPanel::showMain);
    connect(m_ui->b358WorkConfiguration, &QPushButton::clicked, this,
            &ControllerPanel::showB358WorkConf);
    connect(m_ui->b358WorkParam, &QPushButton::clicked, this, &ControllerPanel::showB358WorkParam);
    connect(m_ui->b358Calibration, &QPushButton::clicked, this,
            &ControllerPanel::showB358Calibration);
    connect(m_ui->b358Service, &QPushButton::clicked, this, &ControllerPanel::showB358Service);
    connect(m_ui->b358BlindConfiguration, &QPushButton::clicked, this,
            &ControllerPanel::showB358BlindConfiguration);
    connect(m_ui->b358ThroughWeightConfiguration, &QPushButton::clicked, this,
            &ControllerPanel::showB358ThroughWeightConfiguration);
    connect(m_ui->b358AttivatoreConfiguration, &QPushButton::clicked, this,
            &ControllerPanel::showB358AttivatoreConfiguration);
    connect(m_ui->b358RoughDownloadConfiguration, &QPushButton::clicked, this,
            &ControllerPanel::showB358RoughDownloadConfiguration);
    connect(m_ui->b358TechOperationConfiguration, &QPushButton::clicked, this,
            &ControllerPanel::showB358TechOperationConfiguration);

    connect(m_ui->fillDoseButton, &QPushButton::clicked, this,
            &ControllerPanel::fillDose);
    connect(m_ui->b358UploadDose, &QPushButton::clicked, this, &ControllerPanel::b358UploadDose);
    connect(m_ui->b358DoCycle, &QPushButton::clicked, this, &ControllerPanel::b358DoCycle);
    connect(m_ui->b358StopButton, &QPushButton::clicked, this, &ControllerPanel::b358StopButton);
    connect(m_ui->b358ErrorReset, &QPushButton::clicked, this, &ControllerPanel::b358ErrorReset);
    connect(m_ui->b358UploadBunker, &QPushButton::pressed, this,
            &ControllerPanel::uploadBunkerPressed);
    connect(m_ui->b358UploadBunker, &QPushButton::released, this,
            &ControllerPanel::uploadBunkerReleased);
    connect(&m_bunkerTimer, &QTimer::timeout, this, &ControllerPanel::uploadBunker);
}

void ControllerPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyWaitingValues();
    connectReplies(true);
}

void ControllerPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    connectReplies(false);
}

bool ControllerPanel::deviceNeedsChecking() const
{
    B358* d = m_device;
    return !d || ThreadCall::call(d, [d] { return d->needsChecking(); });
}

// ---------------------------------------------------------------------------
// Pages

void ControllerPanel::markOpenPage(int index)
{
    QPushButton* open = nullptr;
    if (index == m_mainPageIndex || index == PageMain)
        open = m_ui->b358Main;
    else if (index == PageConfiguration)
        open = m_ui->b358WorkConfiguration;
    else if (index == PageCalibration)
        open = m_ui->b358Calibration;
    else if (index == PageService)
        open = m_ui->b358Service;
    else
        open = m_ui->b358WorkParam; // the work parameters and the pages opened from there
    for (QPushButton* b : {m_ui->b358Main, m_ui->b358WorkParam, m_ui->b358Calibration,
                           m_ui->b358WorkConfiguration, m_ui->b358Service})
        b->setChecked(b == open);
}

void ControllerPanel::showPage(int index, void (ControllerPanel::*slot)(), bool synchronise)
{
    m_ui->tabWidget->setCurrentIndex(index);
    markOpenPage(index); // also when the page was open already
    if (!synchronise || pageSyncInProgress)
        return;
    PageSyncGuard guard;
    const QList<ControllerPanel*> panels = allPanels();
    for (ControllerPanel* panel : panels)
        if (panel != this)
            (panel->*slot)();
}

void ControllerPanel::showMain()
{
    showPage(m_mainPageIndex, &ControllerPanel::showMain, true);
}
void ControllerPanel::showB358WorkConf()
{
    showPage(PageConfiguration, &ControllerPanel::showB358WorkConf, true);
}
void ControllerPanel::showB358WorkParam()
{
    showPage(PageWorkParameters, &ControllerPanel::showB358WorkParam, true);
}
void ControllerPanel::showB358Calibration()
{
    showPage(PageCalibration, &ControllerPanel::showB358Calibration, true);
}
void ControllerPanel::showB358Service()
{
    showPage(PageService, &ControllerPanel::showB358Service, true);
}
void ControllerPanel::showB358BlindConfiguration()
{
    showPage(PageBlind, &ControllerPanel::showB358BlindConfiguration, false);
}
void ControllerPanel::showB358ThroughWeightConfiguration()
{
    showPage(PageThroughWeigher, &ControllerPanel::showB358ThroughWeightConfiguration, false);
}
void ControllerPanel::showB358AttivatoreConfiguration()
{
    showPage(PageAgitator, &ControllerPanel::showB358AttivatoreConfiguration, false);
}
void ControllerPanel::showB358RoughDownloadConfiguration()
{
    showPage(PageCoarseFilling, &ControllerPanel::showB358RoughDownloadConfiguration, false);
}
void ControllerPanel::showB358TechOperationConfiguration()
{
    showPage(PageTechOperation, &ControllerPanel::showB358TechOperationConfiguration, false);
}

int ControllerPanel::currentPage() const
{
    return m_ui->tabWidget->currentIndex();
}

QString ControllerPanel::pageTitle(int page)
{
    switch (page) {
    case PageMain:
        return panelText(QT_TRANSLATE_NOOP("B358", "параметры дозирования"));
    case PageConfiguration:
        return panelText(QT_TRANSLATE_NOOP("B358", "конфигурация"));
    case PageWorkParameters:
        return panelText(QT_TRANSLATE_NOOP("B358", "параметры работы"));
    case PageCalibration:
        return panelText(QT_TRANSLATE_NOOP("B358", "калибровка"));
    case PageService:
        return panelText(QT_TRANSLATE_NOOP("B358", "сервис"));
    case PageBlind:
        return panelText(QT_TRANSLATE_NOOP("B358", "параметры шторки"));
    case PageThroughWeigher:
        return panelText(QT_TRANSLATE_NOOP("B358", "проходные весы"));
    case PageAgitator:
        return panelText(QT_TRANSLATE_NOOP("B358", "параметры побудителя"));
    case PageCoarseFilling:
        return panelText(QT_TRANSLATE_NOOP("B358", "грубый набор"));
    case PageTechOperation:
        return panelText(QT_TRANSLATE_NOOP("B358", "технологическая операция"));
    default:
        return QString();
    }
}

QLabel* ControllerPanel::pageHeader(int page) const
{
    switch (page) {
    case PageMain:
        return m_ui->doserNameInDoserSet_11;
    case PageConfiguration:
        return m_ui->doserNameInDoserSet_4;
    case PageWorkParameters:
        return m_ui->doserNameInDoserSet_3;
    case PageCalibration:
        return m_ui->doserNameInDoserSet_2;
    case PageService:
        return m_ui->doserNameInDoserSet_10;
    case PageBlind:
        return m_ui->doserNameInDoserSet_5;
    case PageThroughWeigher:
        return m_ui->doserNameInDoserSet_6;
    case PageAgitator:
        return m_ui->doserNameInDoserSet_7;
    case PageCoarseFilling:
        return m_ui->doserNameInDoserSet_8;
    case PageTechOperation:
        return m_ui->doserNameInDoserSet_9;
    default:
        return nullptr;
    }
}

void ControllerPanel::changeB358Name(const QString& name)
{
    for (int page = 0; page < PageCount; ++page)
        pageHeader(page)->setText(name + " - " + pageTitle(page));
    showFreshness(); // its line names the device too
}

void ControllerPanel::showWeightUnit(int unit)
{
    const QString text = B358::weightUnitText(unit);
    if (text.isEmpty())
        return;
    for (QLabel* label : std::as_const(m_unitLabels))
        label->setText(text);
}

// ---------------------------------------------------------------------------
// Entries and hand mode: each writes its command at once, outside the main
// window's write queue.

void ControllerPanel::setAccessSession(AccessSession* session)
{
    m_session = session;
}

void ControllerPanel::showEntryMessage(const QString& text)
{
    if (!m_entryBox) {
        m_entryBox =
            TouchDialogs::makeMessageBox(this, QMessageBox::Warning, QStringLiteral("сообщение"),
                                         QStringLiteral("OK"), QMessageBox::YesRole);
        m_entryBox->setTextFormat(Qt::PlainText);
    }
    // in the language of the moment
    m_entryBox->setWindowTitle(tr("сообщение"));
    m_entryBox->setText(text);
    m_entryBox->exec();
}

bool ControllerPanel::askQuestion(const QString& text)
{
    if (!m_questionBox)
        m_questionBox = TouchDialogs::makeQuestionBox(this, tr("вопрос"), tr("да"), tr("нет"));
    m_questionBox->setWindowTitle(tr("вопрос"));
    m_questionBox->setText(text);
    m_questionBox->exec();
    return m_questionBox->buttonRole(m_questionBox->clickedButton()) == QMessageBox::YesRole;
}

ParameterRanges::Context ControllerPanel::rangeContext() const
{
    int digits = 0;
    int unit = -1;
    if (B358* d = m_device)
        std::tie(digits, unit) = ThreadCall::call(
            d, [d] { return std::pair<int, int>(d->weightDigits(), d->weightUnit()); });
    // Digits the controller did not report (or cannot have) show none.
    if (digits < 0 || digits > 3)
        digits = 0;
    return ParameterRanges::contextFrom(
        readValue(commandKey(codeCapacity, B358CommandTable::PARAM_VALUE)),
        readValue(commandKey(codeDoseWeight, B358CommandTable::PARAM_VALUE)), digits,
        B358::weightUnitText(unit));
}

std::optional<double> ControllerPanel::readValue(int key) const
{
    const auto read = m_readValues.constFind(key);
    if (read == m_readValues.cend() || !read->hasValue())
        return std::nullopt;
    return read->value;
}

bool ControllerPanel::methodChangeAllowed()
{
    if (!m_session || !m_session->canChangeMethod()) {
        showEntryMessage(tr("метод дозирования может сменить только технолог или наладчик"));
        return false;
    }
    const QString working =
        tr("метод дозирования нельзя сменить, пока дозатор работает: сначала остановите его");
    if (m_working) {
        showEntryMessage(working);
        return false;
    }
    if (!askQuestion(tr("сменить метод дозирования?")))
        return false;
    // The question kept the event loop running: the doser may have started.
    if (m_working) {
        showEntryMessage(working);
        return false;
    }
    return m_session && m_session->canChangeMethod();
}

QString ControllerPanel::parameterName(int key, const QString& commandDescription) const
{
    if (const CommandLineEdit* edit = m_editsByKey.value(key, nullptr))
        if (!edit->description().isEmpty())
            return edit->description();
    if (const CommandComboBox* box = m_boxesByKey.value(key, nullptr))
        if (!box->description().isEmpty())
            return box->description();
    if (!commandDescription.isEmpty())
        return commandDescription;
    return QStringLiteral("%1/%2").arg(key >> 8).arg(key & 0xff);
}

QString ControllerPanel::shownText(int key, const CommandReading& reading) const
{
    if (const CommandComboBox* box = m_boxesByKey.value(key, nullptr)) {
        const quint32 option = optionOf(reading);
        if (option < quint32(box->count()))
            return box->itemText(int(option));
        return QString::number(option);
    }
    return reading.text();
}

QString ControllerPanel::entryText(int key, const QString& data) const
{
    if (const CommandComboBox* box = m_boxesByKey.value(key, nullptr)) {
        bool ok = false;
        const int index = data.toInt(&ok);
        if (ok && index >= 0 && index < box->count())
            return box->itemText(index);
    }
    return data;
}

void ControllerPanel::writePanelEntry(int code, int param, const QString& data)
{
    B358* d = m_device;
    if (!d)
        return;
    // Nothing can be confirmed while the link is lost: said at once, and
    // nothing is sent later by itself.
    if (m_lostSince.isValid()) {
        showEntryMessage(DoserTexts::notSentText());
        return;
    }
    // What is no number would not be sent (the station refuses it): said
    // at once, and no audit line is written for it.
    if (!CommandWrite::readEntry(data)) {
        showEntryMessage(DoserTexts::notANumberText(data));
        return;
    }
    const int key = commandKey(quint8(code), quint8(param));
    // The value's physical range first (the capacity and the dose as read),
    // then a question before a change of more than half of the value read.
    const std::optional<double> current = readValue(key);
    const ParameterRanges::Judgement judgement =
        ParameterRanges::judge(code, param, data, current, rangeContext());
    if (judgement.verdict == ParameterRanges::Verdict::Refused) {
        showEntryMessage(judgement.message);
        return;
    }
    if (judgement.verdict == ParameterRanges::Verdict::Ask && !askQuestion(judgement.message))
        return;
    // The command table belongs to the device's thread (the weight commands
    // are re-typed there when the controller reports its decimals).
    const QString error = ThreadCall::call(d, [d, code, param, data] {
        const Command* entry = d->command(quint8(code), quint8(param));
        return entry ? CommandWrite::encode(entry->dataType(), data).error : QString();
    });
    {
        if (!error.isEmpty()) {
            showEntryMessage(error);
            return;
        }
    }
    const bool parameter = m_editsByKey.contains(key) || m_boxesByKey.contains(key);
    if (code == B358::codeAlgorithm && !methodChangeAllowed()) {
        // The list shows the controller's method again (none before it is read).
        const auto read = m_readValues.constFind(key);
        const int option = read != m_readValues.cend() ? int(optionOf(*read)) : -1;
        for (auto it = m_boxesByKey.constFind(key); it != m_boxesByKey.cend() && it.key() == key;
             ++it)
            it.value()->setCurrentIndex(option < it.value()->count() ? option : -1);
        return;
    }
    // A command the device does not know goes in as a bare key: the device
    // refuses it with its own message. Written on the device's thread, which
    // also gives the names for the audit line.
    // The panel shows what the controller holds after the write, not what
    // was entered: the read-back requests go out behind the write.
    const QList<QPair<quint8, quint8>> reads = readBackAfterWrite(quint8(code), quint8(param));
    const bool direct = !m_writer;
    const auto [deviceName, description, known] =
        ThreadCall::call(d, [d, code, param, data, direct, reads] {
            const Command* entry = d->command(quint8(code), quint8(param));
            const VELK21Command bare = VELK21Command::keyOnly(quint8(code), quint8(param));
            if (direct) {
                d->setDeviceData(entry ? entry : &bare, data, 0, 0);
                if (entry)
                    for (const auto& [readCode, readParam] : reads)
                        d->getDeviceData(readCode, readParam, 0, 0);
            }
            return std::tuple<QString, QString, bool>(
                d->getDeviceName(), entry ? entry->description() : QString(), entry != nullptr);
        });
    if (!direct)
        m_writer(quint8(code), quint8(param), data,
                 known ? reads : QList<QPair<quint8, quint8>>{});
    // The value read as it is now: the questions above let replies come in.
    const auto read = m_readValues.constFind(key);
    if (parameter)
        emit auditLine(EventLog::parameterChangeText(
            deviceName, parameterName(key, description),
            read != m_readValues.cend() ? shownText(key, *read) : QString(), entryText(key, data),
            m_session ? AccessSession::levelRecordName(m_session->level()) : QStringLiteral("?")));
}

QList<QPair<quint8, quint8>> ControllerPanel::readBackAfterWrite(quint8 code, quint8 param)
{
    QList<QPair<quint8, quint8>> keys;
    const B358CommandTable::Row* written = B358CommandTable::find(code, param);
    if (!written || written->action || written->dataType == B358CommandTable::KEY_ONLY)
        return keys;
    const bool meaningChanges =
        param == B358CommandTable::PARAM_VALUE &&
        (code == B358::codeAlgorithm || code == B358::codeTriac1 || code == B358::codeTriac3 ||
         code == B358::codeTriac4 || code == B358::codeTriac5 ||
         code == B358CommandTable::CODE_DECIMAL_DIGITS ||
         code == B358CommandTable::CODE_WEIGHT_UNIT);
    if (!meaningChanges) {
        keys.append({code, param});
        return keys;
    }
    for (const B358CommandTable::Row& row : B358CommandTable::rows())
        if (row.fullUpdate && !row.action && row.dataType != B358CommandTable::KEY_ONLY)
            keys.append({row.code, row.param});
    return keys;
}

void ControllerPanel::writeHandCommand(quint8 code, const QString& data)
{
    B358* d = m_device;
    if (!d)
        return;
    if (m_lostSince.isValid()) {
        showEntryMessage(DoserTexts::notSentText());
        return;
    }
    if (m_writer) {
        m_writer(code, 0, data, {});
        return;
    }
    ThreadCall::post(d, [d, code, data] {
        const VELK21Command key = VELK21Command::keyOnly(code, 0);
        d->setDeviceData(&key, data, 0, 0);
    });
}

void ControllerPanel::fillDose()
{
    writeHandCommand(codeFill, QStringLiteral("0"));
}
void ControllerPanel::b358UploadDose()
{
    writeHandCommand(codeUpload, QStringLiteral("0"));
}
void ControllerPanel::b358DoCycle()
{
    writeHandCommand(codeCycle, QStringLiteral("0"));
}
void ControllerPanel::b358StopButton()
{
    writeHandCommand(codeStop, QStringLiteral("0"));
}
void ControllerPanel::b358ErrorReset()
{
    writeHandCommand(codeResetError, QStringLiteral("0"));
}

// The bunker button is hold-to-run: "1" every bunkerRepeatInterval while it
// is held, "0" when it is let go.
void ControllerPanel::uploadBunkerPressed()
{
    if (!deviceNeedsChecking() && !m_bunkerTimer.isActive())
        m_bunkerTimer.start(bunkerRepeatInterval);
}

void ControllerPanel::uploadBunker()
{
    if (deviceNeedsChecking()) {
        m_bunkerTimer.stop();
        return;
    }
    // The button is no longer held but its release never arrived (the panel
    // was hidden or the touch was taken away): end the run as a release
    // would, so that the controller does not go on emptying the bunker.
    if (!m_ui->b358UploadBunker->isDown()) {
        m_bunkerTimer.stop();
        stopUploadBunker();
        return;
    }
    writeHandCommand(codeEmptyBunker, QStringLiteral("1"));
}

void ControllerPanel::uploadBunkerReleased()
{
    if (m_bunkerTimer.isActive())
        m_bunkerTimer.stop();
    stopUploadBunker();
    // Let go while the doser works: no new run until it stops.
    if (m_working)
        m_ui->b358UploadBunker->setEnabled(false);
}

void ControllerPanel::stopUploadBunker()
{
    if (!deviceNeedsChecking())
        writeHandCommand(codeEmptyBunker, QStringLiteral("0"));
    else if (m_bunkerTimer.isActive())
        m_bunkerTimer.stop();
}

// ---------------------------------------------------------------------------
// Reactions to replies

void ControllerPanel::showValue(const CommandReading& reading)
{
    const int key = commandKey(reading.code, reading.param);
    if (m_editsByKey.contains(key) || m_boxesByKey.contains(key))
        m_readValues.insert(key, reading);
    // Behind another tab of a window on screen the value waits for the panel
    // to be shown; a panel without a window on screen takes it at once.
    if (!isVisible() && window()->isVisible()) {
        m_waitingValues.insert(key, reading);
        return;
    }
    if (!m_waitingValues.isEmpty())
        m_waitingValues.remove(key);
    applyValue(key, reading);
}

void ControllerPanel::applyValue(int key, const CommandReading& reading)
{
    // The line edits show the value as the controller wrote it (its
    // decimals); the option boxes take its option.
    auto edit = m_editsByKey.constFind(key);
    if (edit != m_editsByKey.cend()) {
        const QString text = reading.text();
        for (; edit != m_editsByKey.cend() && edit.key() == key; ++edit)
            // an unchanged value is not set again: setText lays the text out anew
            if (edit.value()->protocol() != Command_Types::NONE_PROTOCOL &&
                edit.value()->text() != text)
                edit.value()->setText(text);
    }
    for (auto it = m_boxesByKey.constFind(key); it != m_boxesByKey.cend() && it.key() == key; ++it)
        it.value()->setCurrentIndex(int(optionOf(reading)));
}

void ControllerPanel::applyWaitingValues()
{
    const QHash<int, CommandReading> waiting = std::exchange(m_waitingValues, {});
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        applyValue(it.key(), it.value());
}

void ControllerPanel::showStatus(bool working, bool hopperEmpty)
{
    // Every status reply (about 20 a second) comes here; the texts change
    // only with the status or the language.
    m_working = working;
    const int status = (working ? 1 : 0) | (hopperEmpty ? 2 : 0);
    if (status == m_shownStatus)
        return;
    m_shownStatus = status;
    // Only "стоп" stays usable while the doser works, and the bunker button
    // while it is held: its own run makes the doser work, and a disabled
    // button would let go of the press.
    for (QPushButton* button : {m_ui->fillDoseButton, m_ui->b358UploadDose, m_ui->b358DoCycle,
                                m_ui->b358ErrorReset})
        button->setEnabled(!working);
    m_ui->b358UploadBunker->setEnabled(!working || m_ui->b358UploadBunker->isDown());
    m_ui->b358StopButton->setEnabled(true);
    if (working) {
        m_ui->handControlFrame->show();
        setWorkLabel(panelText(QT_TRANSLATE_NOOP("B358", "работа")), QColor(25, 140, 25));
    } else {
        m_ui->handControlFrame->hide();
        setWorkLabel(panelText(QT_TRANSLATE_NOOP("B358", "останов")), QColor(Qt::black));
    }
    m_ui->gpuStateLabel->setText(
        hopperEmpty
            ? panelText(QT_TRANSLATE_NOOP("B358", "ГПУ пустое, готов к набору дозы"))
            : panelText(QT_TRANSLATE_NOOP("B358", "ГПУ с продуктом, разгрузка обязательна")));
}

void ControllerPanel::applyConfiguration(quint8 code, int value)
{
    switch (code) {
    case B358::codeTriac1: {
        const bool tempo = value == drivesVibratoryFeeder;
        m_ui->label_3F00->setVisible(tempo);
        m_ui->command3F00->setVisible(tempo);
        break;
    }
    case B358::codeTriac3:
        m_ui->b358RoughDownloadConfiguration->setVisible(value == triac3CoarseFilling);
        break;
    case B358::codeTriac4:
    case B358::codeTriac5:
        applyOutputKey(code == B358::codeTriac4, value);
        break;
    case B358::codeAlgorithm:
        if (value == algorithmThroughWeigher) {
            m_ui->command3800->setCurrentIndex(0);
            m_ui->b358ThroughWeightConfiguration->show();
            m_ui->workLineGroupBox->hide();
        } else {
            m_ui->b358ThroughWeightConfiguration->hide();
            m_ui->workLineGroupBox->show();
        }
        break;
    default:
        break;
    }
}

void ControllerPanel::setWorkLabel(const QString& text, const QColor& color)
{
    // every status reply comes here: a palette set again repaints the label
    if (m_workLabelPalette.color(QPalette::WindowText) != color) {
        m_workLabelPalette.setColor(QPalette::WindowText, color);
        StaleMark::setPalette(m_ui->isworkingLabel, m_workLabelPalette);
    }
    m_ui->isworkingLabel->setText(text);
}

// One output key (TRIAC4 or TRIAC5) decides which agitator groups, the blind
// button and the technological operation of the form are shown. The other
// key's option box may be moved off a function this key now has; that only
// changes the display, nothing is written to the controller.
void ControllerPanel::applyOutputKey(bool triac4, int value)
{
    CommandComboBox* other = triac4 ? m_ui->command3500 : m_ui->command3400;

    if (value == keyFillingAgitator) {
        m_ui->downloadAttivatoreGroupBox->show();
        m_ui->b358AttivatoreConfiguration->show();
        if (other->currentIndex() == keyFillingAgitator)
            other->setCurrentIndex(keyUploadAgitator);
    } else if (other->currentIndex() != keyFillingAgitator) {
        m_ui->downloadAttivatoreGroupBox->hide();
    }

    if (value == keyUploadAgitator) {
        m_ui->uploadAttivatoreGroupBox->show();
        m_ui->b358AttivatoreConfiguration->show();
        if (other->currentIndex() == keyUploadAgitator)
            other->setCurrentIndex(keyFillingAgitator);
    } else if (other->currentIndex() != keyUploadAgitator) {
        m_ui->uploadAttivatoreGroupBox->hide();
    }
    if (value > keyUploadAgitator && other->currentIndex() > keyUploadAgitator)
        m_ui->b358AttivatoreConfiguration->hide();

    if (triac4)
        m_ui->b358BlindConfiguration->setVisible(value == keyBlind);

    QLabel* caption = triac4 ? m_ui->label_38 : m_ui->label_37;
    CommandLineEdit* duration = triac4 ? m_ui->command5600 : m_ui->command5700;
    if (value == keyTechOperation) {
        caption->show();
        duration->show();
        m_ui->b358TechOperationConfiguration->show();
    } else {
        caption->hide();
        duration->hide();
        if (other->currentIndex() != keyTechOperation)
            m_ui->b358TechOperationConfiguration->hide();
    }
}

// ---------------------------------------------------------------------------
// Language change

void ControllerPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslatePanel();
    QWidget::changeEvent(event);
}

void ControllerPanel::retranslatePanel()
{
    m_ui->retranslateUi(this);
    // The next status reply shows the work and hopper texts in the new
    // language.
    m_shownStatus = -1;
    if (!m_device)
        return;
    // The form's translation puts the form's own texts back: the headers and
    // the unit labels show the device again. The device's error and phase
    // texts follow the language too.
    B358* d = m_device;
    const auto [name, unit] = ThreadCall::call(d, [d] {
        d->fillErrorAndStateTexts();
        return std::pair<QString, int>(d->getDeviceName(), d->weightUnit());
    });
    changeB358Name(name);
    showWeightUnit(unit);
}
