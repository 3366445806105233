// The B358 controller panel: the form, page navigation, page headers, hand
// mode and the panel's reactions to controller replies. The device side of
// B358 (command table, texts, bus) lives in b358.cpp.
#include "devices/b358.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>

#include "ui_b358uiclass.h"
#include "widgets/comboboxembedded.h"
#include "widgets/lineeditembedded.h"
#include "widgets/pushbuttonembedded.h"

namespace
{

// Set while one panel makes all other panels show its page, so that their
// own show slots switch only themselves.
bool pageSyncInProgress = false;

// Status bits of a reply that the panel shows.
constexpr quint8 statusWorking = 0x02;
constexpr quint8 statusHopperEmpty = 0x10;

// Controller commands the panel reacts to or writes by hand.
enum PanelCode : quint8 {
    codeResetError = 17,
    codeFill = 36,
    codeUpload = 38,
    codeCycle = 40,
    codeStop = 43,
    codeTriac1 = 49,
    codeTriac3 = 51,
    codeTriac4 = 52,
    codeTriac5 = 53,
    codeAlgorithm = 54,
    codeEmptyBunker = 99,
};

// Option indexes of the boxes the reply rules look at.
constexpr int keyFillingAgitator = 0; // TRIAC4/TRIAC5 "побудитель набора"
constexpr int keyUploadAgitator = 1;  // "побудитель разгрузки"
constexpr int keyBlind = 2;           // TRIAC4 "шторка"
constexpr int keyTechOperation = 4;   // "тех. операция № 1/2"
constexpr int algorithmThroughWeigher = 3;
constexpr int drivesVibratoryFeeder = 0;
constexpr int triac3CoarseFilling = 0;

// Widgets bound to commands that only show values: they are never written.
const char* const displayOnlyWidgets[] = {"command0000", "command0000_1", "command0008",
                                          "command0101"};

bool isDisplayOnly(const QObject* widget)
{
    for (const char* name : displayOnlyWidgets)
        if (widget->objectName() == QLatin1String(name))
            return true;
    return false;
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

void B358::setupPanel()
{
    m_bunkerTimer.setInterval(bunkerRepeatInterval);
    m_bunkerTimer.setSingleShot(false);
    m_mainPageIndex = PageMain;

    m_ui.reset(new Ui::B358UiClass);
    m_ui->setupUi(this);
    // Pages are switched by the panel's own buttons only.
    m_ui->tabWidget->tabBar()->hide();
    resize(panelWidth, panelHeight);
    m_workLabelPalette = m_ui->isworkingLabel->palette();

    m_ui->b358Service->hide();
    // Replies for the output keys show these when the controller uses them.
    m_ui->b358TechOperationConfiguration->hide();
    m_ui->b358AttivatoreConfiguration->hide();
}

void B358::finishPanel()
{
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

    connect(this, &Device::deviceNameHasChanged, this, &B358::changeB358Name);
    connect(m_ui->b358Main, &QPushButton::clicked, this, &B358::showMain);
    connect(m_ui->b358WorkConfiguration, &QPushButton::clicked, this, &B358::showB358WorkConf);
    connect(m_ui->b358WorkParam, &QPushButton::clicked, this, &B358::showB358WorkParam);
    connect(m_ui->b358Calibration, &QPushButton::clicked, this, &B358::showB358Calibration);
    connect(m_ui->b358Service, &QPushButton::clicked, this, &B358::showB358Service);
    connect(m_ui->b358BlindConfiguration, &QPushButton::clicked, this,
            &B358::showB358BlindConfiguration);
    connect(m_ui->b358ThroughWeightConfiguration, &QPushButton::clicked, this,
            &B358::showB358ThroughWeightConfiguration);
    connect(m_ui->b358AttivatoreConfiguration, &QPushButton::clicked, this,
            &B358::showB358AttivatoreConfiguration);
    connect(m_ui->b358RoughDownloadConfiguration, &QPushButton::clicked, this,
            &B358::showB358RoughDownloadConfiguration);
    connect(m_ui->b358TechOperationConfiguration, &QPushButton::clicked, this,
            &B358::showB358TechOperationConfiguration);

    connect(m_ui->b358DownloadDose, &QPushButton::clicked, this, &B358::b358DownloadDose);
    connect(m_ui->b358UploadDose, &QPushButton::clicked, this, &B358::b358UploadDose);
    connect(m_ui->b358DoCycle, &QPushButton::clicked, this, &B358::b358DoCycle);
    connect(m_ui->b358StopButton, &QPushButton::clicked, this, &B358::b358StopButton);
    connect(m_ui->b358ErrorReset, &QPushButton::clicked, this, &B358::b358ErrorReset);
    connect(m_ui->b358UploadBunker, &QPushButton::pressed, this, &B358::uploadBunkerPressed);
    connect(m_ui->b358UploadBunker, &QPushButton::released, this, &B358::uploadBunkerReleased);
    connect(&m_bunkerTimer, &QTimer::timeout, this, &B358::uploadBunker);
    connectPanelCommands();

    // The name was given before the headers were connected to it.
    changeB358Name(getDeviceName());
    showMain();
}

void B358::PanelFormDeleter::operator()(Ui::B358UiClass* form) const
{
    delete form;
}

void B358::connectPanelCommands()
{
    const auto write = &B358::writePanelEntry;
    for (LineEditEmbedded* w : findChildren<LineEditEmbedded*>()) {
        if (!isDisplayOnly(w))
            connect(w, qOverload<const Command*, QString>(&LineEditEmbedded::commandEntered), this,
                    write);
    }
    for (ComboBoxEmbedded* w : findChildren<ComboBoxEmbedded*>()) {
        if (!isDisplayOnly(w))
            connect(w, qOverload<const Command*, QString>(&ComboBoxEmbedded::commandEntered), this,
                    write);
    }
    for (PushButtonEmbedded* w : findChildren<PushButtonEmbedded*>()) {
        if (!isDisplayOnly(w))
            connect(w, qOverload<const Command*, QString>(&PushButtonEmbedded::commandEntered),
                    this, write);
    }
}

// ---------------------------------------------------------------------------
// Pages

void B358::showPage(int index, void (B358::*slot)(), bool synchronise)
{
    m_ui->tabWidget->setCurrentIndex(index);
    if (!synchronise || pageSyncInProgress)
        return;
    PageSyncGuard guard;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        B358* panel = qobject_cast<B358*>(w);
        if (panel && panel != this)
            (panel->*slot)();
    }
}

void B358::showMain()
{
    showPage(m_mainPageIndex, &B358::showMain, true);
}
void B358::showB358WorkConf()
{
    showPage(PageConfiguration, &B358::showB358WorkConf, true);
}
void B358::showB358WorkParam()
{
    showPage(PageWorkParameters, &B358::showB358WorkParam, true);
}
void B358::showB358Calibration()
{
    showPage(PageCalibration, &B358::showB358Calibration, true);
}
void B358::showB358Service()
{
    showPage(PageService, &B358::showB358Service, true);
}
void B358::showB358BlindConfiguration()
{
    showPage(PageBlind, &B358::showB358BlindConfiguration, false);
}
void B358::showB358ThroughWeightConfiguration()
{
    showPage(PageThroughWeigher, &B358::showB358ThroughWeightConfiguration, false);
}
void B358::showB358AttivatoreConfiguration()
{
    showPage(PageAgitator, &B358::showB358AttivatoreConfiguration, false);
}
void B358::showB358RoughDownloadConfiguration()
{
    showPage(PageCoarseFilling, &B358::showB358RoughDownloadConfiguration, false);
}
void B358::showB358TechOperationConfiguration()
{
    showPage(PageTechOperation, &B358::showB358TechOperationConfiguration, false);
}

int B358::currentPage() const
{
    return m_ui->tabWidget->currentIndex();
}

QString B358::pageTitle(int page)
{
    switch (page) {
    case PageMain:
        return tr("параметры дозирования");
    case PageConfiguration:
        return tr("конфигурация");
    case PageWorkParameters:
        return tr("параметры работы");
    case PageCalibration:
        return tr("калибровка");
    case PageService:
        return tr("сервис");
    case PageBlind:
        return tr("параметры шторки");
    case PageThroughWeigher:
        return tr("проходные весы");
    case PageAgitator:
        return tr("параметры побудителя");
    case PageCoarseFilling:
        return tr("грубый набор");
    case PageTechOperation:
        return tr("технологическая операция");
    default:
        return QString();
    }
}

QLabel* B358::pageHeader(int page) const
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

void B358::changeB358Name(QString name)
{
    for (int page = 0; page < PageCount; ++page)
        pageHeader(page)->setText(name + " - " + pageTitle(page));
}

// ---------------------------------------------------------------------------
// Hand mode: each button writes its command at once, outside the main
// window's write queue.

void B358::writePanelEntry(const Command* cmd, QString data)
{
    const Command* entry = cmd ? command(cmd->key()) : nullptr;
    const std::optional<double> value = Command::entryToNumber(data);
    if (entry && value) {
        const QString error = Command::rangeError(entry->dataType(), data, *value);
        if (!error.isEmpty()) {
            if (!m_entryBox) {
                m_entryBox = new QMessageBox(this);
                m_entryBox->setIcon(QMessageBox::Warning);
                m_entryBox->setTextFormat(Qt::PlainText);
                m_entryBox->setWindowTitle(QStringLiteral("сообщение"));
                m_entryBox->addButton(QStringLiteral("Ok"), QMessageBox::YesRole);
            }
            m_entryBox->setText(error);
            m_entryBox->exec();
            return;
        }
    }
    setDeviceData(cmd, data, 0, 0);
}

void B358::writeHandCommand(quint8 code, const QString& data)
{
    const VELK21Command key = VELK21Command::keyOnly(code, 0);
    setDeviceData(&key, data, 0, 0);
}

void B358::b358DownloadDose()
{
    writeHandCommand(codeFill, QStringLiteral("0"));
}
void B358::b358UploadDose()
{
    writeHandCommand(codeUpload, QStringLiteral("0"));
}
void B358::b358DoCycle()
{
    writeHandCommand(codeCycle, QStringLiteral("0"));
}
void B358::b358StopButton()
{
    writeHandCommand(codeStop, QStringLiteral("0"));
}
void B358::b358ErrorReset()
{
    writeHandCommand(codeResetError, QStringLiteral("0"));
}

// The bunker button is hold-to-run: "1" every bunkerRepeatInterval while it
// is held, "0" when it is let go.
void B358::uploadBunkerPressed()
{
    if (!needsChecking() && !m_bunkerTimer.isActive())
        m_bunkerTimer.start(bunkerRepeatInterval);
}

void B358::uploadBunker()
{
    if (needsChecking()) {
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

void B358::uploadBunkerReleased()
{
    if (m_bunkerTimer.isActive())
        m_bunkerTimer.stop();
    stopUploadBunker();
}

void B358::stopUploadBunker()
{
    if (!needsChecking())
        writeHandCommand(codeEmptyBunker, QStringLiteral("0"));
    else if (m_bunkerTimer.isActive())
        m_bunkerTimer.stop();
}

// ---------------------------------------------------------------------------
// Reactions to replies

void B358::panelReplyHook(const VELK21DataPacket& packet, quint32 replyNumber,
                          quint32 repliesExpected)
{
    Q_UNUSED(replyNumber)
    Q_UNUSED(repliesExpected)
    const bool noAnswer = packet.packetOrigin == Velk21::OriginNoAnswer;
    const quint8 status = packet.status;

    if (status & statusWorking) {
        m_ui->handControlFrame->show();
        setWorkLabel(tr("работа"), QColor(25, 140, 25));
    } else {
        m_ui->handControlFrame->hide();
        setWorkLabel(tr("останов"), QColor(Qt::black));
    }
    m_ui->gpuStateLabel->setText((status & statusHopperEmpty)
                                     ? tr("ГПУ пустое, готов к набору дозы")
                                     : tr("ГПУ с продуктом, разгрузка обязательна"));

    const int param = packet.index;
    // The no-answer packet carries no value: the rules see 0.
    const int value = noAnswer ? 0 : int(Velk21::integerValue(packet));
    switch (packet.code) {
    case codeTriac1:
        if (param == 0) {
            const bool tempo = value == drivesVibratoryFeeder;
            m_ui->label_3F00->setVisible(tempo);
            m_ui->command3F00->setVisible(tempo);
        }
        break;
    case codeTriac3:
        if (param == 0)
            m_ui->b358RoughDownloadConfiguration->setVisible(value == triac3CoarseFilling);
        break;
    case codeTriac4:
    case codeTriac5:
        if (param == 0)
            applyOutputKey(packet.code == codeTriac4, value);
        break;
    case codeAlgorithm:
        if (param == 0) {
            if (value == algorithmThroughWeigher) {
                m_ui->command3800->setCurrentIndex(0);
                m_ui->b358ThroughWeightConfiguration->show();
                m_ui->workLineGroupBox->hide();
            } else {
                m_ui->b358ThroughWeightConfiguration->hide();
                m_ui->workLineGroupBox->show();
            }
        }
        break;
    default:
        break;
    }
}

void B358::setWorkLabel(const QString& text, const QColor& color)
{
    m_workLabelPalette.setColor(QPalette::WindowText, color);
    m_ui->isworkingLabel->setPalette(m_workLabelPalette);
    m_ui->isworkingLabel->setText(text);
}

// One output key (TRIAC4 or TRIAC5) decides which agitator groups, the blind
// button and the technological operation of the form are shown. The other
// key's option box may be moved off a function this key now has; that only
// changes the display, nothing is written to the controller.
void B358::applyOutputKey(bool triac4, int value)
{
    ComboBoxEmbedded* other = triac4 ? m_ui->command3500 : m_ui->command3400;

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
    LineEditEmbedded* duration = triac4 ? m_ui->command5600 : m_ui->command5700;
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

void B358::retranslatePanel()
{
    m_ui->retranslateUi(this);
    // The form's translation puts the form's own texts back: the headers and
    // the unit labels show the device again.
    changeB358Name(getDeviceName());
    showWeightUnit(weightUnit());
}
