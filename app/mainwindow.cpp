#include "app/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dosingresources.h"
#include "access/accesssession.h"
#include "app/plantfeed.h"
#include "bus/portkeeper.h"
#include "devices/b358.h"
#include "devices/device.h"
#include "platform/homepaths.h"
#include "platform/timerresolution.h"
#include "station/shiftchartmodel.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/accessbutton.h"
#include "ui/controllerpanel.h"
#include "ui/protocoltestwindow.h"
#include "ui/reports.h"
#include "ui/shiftchartpage.h"

#include "ui_mainwindow.h"
#include "widgets/timelabel.h"
#include "widgets/touchdialogs.h"

Q_LOGGING_CATEGORY(lcApp, "line.app")

namespace
{
const char* const comPortInitError =
    QT_TRANSLATE_NOOP("MainWindow", "Ошибка инициализации COM порта");
const char* const messageTitle = QT_TRANSLATE_NOOP("MainWindow", "сообщение");

// Why a database that opened cannot be used: a write-protected file.
QString readOnlyNote(const SqliteDatabase* db)
{
    return db && db->isReadOnly() ? WeightHistory::readOnlyText(db->path()) : QString();
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), m_port(QString())
{
    TimerResolution::begin1ms();
    m_station = new DoserStation(this);

    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    initDosingResources();
    ui = new Ui::MainWindowForm;
    ui->setupUi(this);
    // The operator's changes are logged with the access level that made them.
    m_station->setActor([session = ui->accessLevel->session()] {
        return AccessSession::levelName(session->level());
    });
    setWindowTitle(QString());
    setFixedSize(1024, 600);
    ui->lineTabWidget->setCurrentIndex(0);
    ui->lineTabWidget->resize(1054, 600);

    connect(ui->clearErrorsButton, &QPushButton::clicked, this,
            &MainWindow::clearAllSystemInformation);

    buildWaitDialog();
    buildMessageBoxes();
    bindDoserScreen();
    connectOperatorCommands();
    connectStation();
    buildStatusLine();

    // The shift chart of the first doser, on a page of its own.
    m_shiftChartModel = new ShiftChartModel(this);
    m_shiftChartModel->follow(m_station, 0);
    m_shiftChart = new ShiftChartPage(m_shiftChartModel);
    m_shiftChart->attachTo(ui->lineTabWidget, ui->main_tab);

    // The alarm browser keeps the newest lines only.
    ui->errorTextBrowser->document()->setMaximumBlockCount(alarmBrowserMaxLines);

    // Only the adjuster (and above) may set the panel computer's clock.
    ui->timeLabel->setRestrictDateTimeAccess(true);

    connect(ui->russianLanguageButton, &QPushButton::clicked, this,
            [this] { setLanguage(UiLanguage::Language::Russian); });
    connect(ui->englishLanguageButton, &QPushButton::clicked, this,
            [this] { setLanguage(UiLanguage::Language::English); });
    // Enabled for the adjuster once logged in.
    ui->languageGroupBox->setEnabled(false);
    showLanguageChoice();
}

void MainWindow::loadLanguageSetting()
{
    const UiLanguage::Setting setting = UiLanguage::readSetting(UiLanguage::settingsFile());
    if (!UiLanguage::apply(setting.language))
        qCWarning(lcApp) << "English translation missing, the station stays in Russian";
    showLanguageChoice();
    if (setting.problem.isEmpty())
        return;
    qCWarning(lcApp).noquote() << setting.problem;
    if (eventLogDatabase)
        m_station->addLogRecord(setting.problem);
    else
        pendingLanguageNote = setting.problem;
}

bool MainWindow::setLanguage(UiLanguage::Language language)
{
    // A touch on the language already active changes nothing.
    if (language == UiLanguage::current()) {
        showLanguageChoice();
        return true;
    }
    if (!UiLanguage::apply(language)) {
        showLanguageChoice();
        showWarning(tr("Перевод не загружен, язык интерфейса не изменён"));
        return false;
    }
    showLanguageChoice();
    QString error;
    const bool saved = UiLanguage::writeSetting(UiLanguage::settingsFile(), language, &error);
    // Written in the language just chosen.
    m_station->addLogRecord(tr("выбран язык интерфейса: %1")
                                .arg(language == UiLanguage::Language::English
                                         ? QStringLiteral("English")
                                         : QStringLiteral("русский")));
    if (!saved)
        showWarning(error);
    return saved;
}

void MainWindow::showLanguageChoice()
{
    const bool english = UiLanguage::current() == UiLanguage::Language::English;
    ui->englishLanguageButton->setChecked(english);
    ui->russianLanguageButton->setChecked(!english);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && ui)
        retranslateWindow();
    QWidget::changeEvent(event);
}

void MainWindow::retranslateWindow()
{
    ui->retranslateUi(this);
    setWindowTitle(QString());
    for (QMessageBox* box : {warningBox, writeErrorBox, questionBox})
        box->setWindowTitle(tr(messageTitle));
    for (QAbstractButton* b : questionBox->buttons())
        b->setText(questionBox->buttonRole(b) == QMessageBox::YesRole ? tr("да") : tr("отмена"));
    for (int j = 0; j < doserDeviceList.size(); ++j)
        doserDeviceList[j]->setDeviceName(tr("дозатор %1").arg(j + 1));
    for (int j = 0; j < m_station->doserCount(); ++j) {
        showDoserInfo(j);
        showDoserFreshness(j);
    }
    if (controllerStatus)
        showControllerConnection(m_controllerOk);
    if (plantStatus)
        showPlantConnection(m_plantConnection);
    showLanguageChoice();
}

void MainWindow::buildWaitDialog()
{
    waitDialog =
        new QDialog(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    waitDialog->setModal(true);
    waitDialog->setWindowTitle(QString());
    waitLayout = new QVBoxLayout(waitDialog);
    waitLabel = new QLabel(QString(), waitDialog);
    waitLabel->setFont(font());
    waitProgress = new QProgressBar(waitDialog);
    waitProgress->setTextVisible(false);
    // QWidget::setStyle() does not take ownership: the bar owns its style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        fusion->setParent(waitProgress);
        waitProgress->setStyle(fusion);
    }
    waitLayout->addWidget(waitLabel);
    waitLayout->addWidget(waitProgress);
    TouchDialogs::prepare(waitDialog);
    waitDialog->hide();
}

void MainWindow::buildMessageBoxes()
{
    warningBox =
        TouchDialogs::makeMessageBox(this, QMessageBox::Warning, tr(messageTitle),
                                     QStringLiteral("Ok"), QMessageBox::YesRole);
    warningBox->setTextFormat(Qt::RichText);

    // Not modal: it may stay up while polling goes on underneath.
    writeErrorBox =
        TouchDialogs::makeMessageBox(this, QMessageBox::Warning, tr(messageTitle),
                                     QStringLiteral("Ok"), QMessageBox::YesRole);
    writeErrorBox->setWindowModality(Qt::NonModal);

    questionBox = TouchDialogs::makeQuestionBox(this, tr(messageTitle), tr("да"), tr("отмена"));
}

void MainWindow::showWarning(const QString& text)
{
    warningBox->setText(text);
    warningBox->exec();
}

void MainWindow::showWriteError(WriteSource source, const QString& text)
{
    (source == WriteSource::History ? historyWriteError : eventLogWriteError) = text;
    updateWriteErrorBox();
}

void MainWindow::clearWriteError(WriteSource source)
{
    QString& current = source == WriteSource::History ? historyWriteError : eventLogWriteError;
    if (current.isEmpty())
        return;
    current.clear();
    updateWriteErrorBox();
}

bool MainWindow::writeErrorShown() const
{
    return writeErrorBox && writeErrorBox->isVisible();
}

void MainWindow::updateWriteErrorBox()
{
    QStringList texts;
    for (const QString* t : {&historyWriteError, &eventLogWriteError})
        if (!t->isEmpty())
            texts << *t;
    if (texts.isEmpty()) {
        writeErrorBox->hide();
        return;
    }
    const QString text = texts.join(QLatin1Char('\n'));
    if (writeErrorBox->text() != text)
        writeErrorBox->setText(text);
    // show() returns at once; an Ok hides the box until the next failure
    if (!writeErrorBox->isVisible())
        writeErrorBox->show();
}

bool MainWindow::askQuestion(const QString& text)
{
    questionBox->setText(text);
    questionBox->exec();
    return questionBox->buttonRole(questionBox->clickedButton()) == QMessageBox::YesRole;
}

void MainWindow::initAfterShow()
{
    // The bus port. Without it the window stays up with its static
    // content only.
    m_port.open(QString::fromLatin1(defaultPortName));
    m_port.setReadTimeout(stationReadTimeoutMs);
    if (!m_port.isOpen()) {
        qCWarning(lcApp) << "port" << defaultPortName << "did not open";
        showWarning(tr(comPortInitError));
        return;
    }
    // A port whose adapter is pulled is closed and opened again when it
    // returns; both are written to the event log.
    m_portKeeper = new PortKeeper(&m_port, this);
    connect(m_portKeeper, &PortKeeper::portLost, this, [this](const QString& name) {
        m_station->addLogRecord(PortKeeper::portLostText(name));
    });
    connect(m_portKeeper, &PortKeeper::portRestored, this, [this](const QString& name) {
        m_station->addLogRecord(PortKeeper::portRestoredText(name));
    });

    // Doser setup, poll lists and polling.
    setupDosers();

    // The protocol test window.
    testWindow = new ProtocolTestWindow(&m_port);
    QFont testFont = QApplication::font();
    testFont.setPointSize(8);
    testWindow->setFont(testFont);
    connect(ui->notisLabel, &QPushButton::clicked, this, &MainWindow::showVelk21TestGui);
    connect(testWindow, &ProtocolTestWindow::closeWasClicked, this, &MainWindow::hideVelk21TestGui);
    testWindow->setAccessSession(ui->accessLevel->session());
    connect(testWindow, &ProtocolTestWindow::auditLine, m_station, &DoserStation::addLogRecord);

    // Weight history and event log; a failure is reported and the
    // station goes on without that database
    if (!initHistoryDatabase())
        showWarning(WeightHistory::initErrorText() + readOnlyNote(historyDatabase));
    if (!initEventLogDatabase())
        showWarning(EventLog::initErrorText() + readOnlyNote(eventLogDatabase));

    // User database and the access button.
    initUserDatabase();

    // The plant network, when plant.ini names a broker.
    startPlantFeed();

    // The reports window, only with both the history and the event log
    if (historyDatabase && eventLogDatabase) {
        reportsWindow = new Reports(historyDatabase, eventLogDatabase, this);
        connect(ui->reportsButton, &QPushButton::released, this, &MainWindow::reportsShow);
    }
}

void MainWindow::initUserDatabase()
{
    AccessButton* access = ui->accessLevel;
    if (!access->database()) {
        const QString dir = HomePaths::dataDir();
        HomePaths::ensureDir(dir);
        userDatabase = new SqliteDatabase(dir + QStringLiteral("user.sqlite"));
        if (userDatabase->isOpen())
            access->InitDB(userDatabase);
    }
    if (access->database() && access->initialised()) {
        access->setEnabled(true);
        connect(access, &AccessButton::userLoggedIn, this, &MainWindow::userLoggedIn);
        connect(access, &AccessButton::logLine, m_station, &DoserStation::addLogRecord);
        userLoggedIn(access->session()->level());
    } else {
        access->setEnabled(false);
        showWarning(tr("Ошибка инициализации базы данных пользователей"));
    }
}

QString MainWindow::getCurrentTime()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString MainWindow::getCurrentDate()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
}

void MainWindow::showVelk21TestGui()
{
    if (!testWindow)
        return;
    // No poll may reach the bus while packets are sent by hand: the window
    // opens once the request on its way (if any) is answered or timed out.
    stopBusTraffic();
    const ProtocolTestWindow::PortSettings saved = testWindow->portSettings();
    savedPortRate = saved.rate;
    savedReadTimeout = saved.readTimeoutMs;
    PollLoop* poll = m_station->pollLoop();
    if (poll->isIdle()) {
        testWindow->show();
        return;
    }
    connect(poll, &PollLoop::passFinished, testWindow, &QWidget::show, Qt::SingleShotConnection);
}

bool MainWindow::isKernelRunning() const
{
    return m_station->isRunning();
}

void MainWindow::hideVelk21TestGui()
{
    if (!testWindow)
        return;
    ProtocolTestWindow::PortSettings saved;
    saved.rate = savedPortRate;
    saved.readTimeoutMs = savedReadTimeout;
    testWindow->restorePortSettings(saved);
    for (Device* d : std::as_const(deviceList))
        d->setDeviceActive(true);
    m_station->start();
}

void MainWindow::reportsShow()
{
    if (reportsWindow)
        reportsWindow->show();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_station->addLogRecord(EventLog::exitText());
    QWidget::closeEvent(event);
}

MainWindow::~MainWindow()
{
    // The plant publisher goes first: it reads the databases, and nothing of
    // it may reach the window while the rest is taken down.
    delete m_plantFeed;
    m_plantFeed = nullptr;

    // The port stays as it is from here on.
    delete m_portKeeper;
    m_portKeeper = nullptr;

    // ---- devices inactive, polling stopped ----
    stopBusTraffic();

    // ---- delete devices (devices) ----
    deleteDevices();

    // ---- delete test window, databases, reports window ----
    delete testWindow;
    testWindow = nullptr;
    // The reports window reads the databases: it goes before them.
    delete reportsWindow;
    reportsWindow = nullptr;
    m_station->setDatabases(nullptr, nullptr);
    delete historyDatabase;
    historyDatabase = nullptr;
    delete eventLogDatabase;
    eventLogDatabase = nullptr;
    delete userDatabase;
    userDatabase = nullptr;

    delete waitProgress;
    delete waitLabel;
    delete waitLayout;
    delete waitDialog;
    delete questionBox;
    delete warningBox;
    delete writeErrorBox;
    writeErrorBox = nullptr;
    waitProgress = nullptr;
    waitLabel = nullptr;
    waitLayout = nullptr;
    waitDialog = nullptr;
    questionBox = nullptr;
    warningBox = nullptr;

    TimerResolution::end1ms();
    delete ui;
    // m_port is the first member: it is destroyed, and so closed, last.
}

bool MainWindow::initHistoryDatabase()
{
    bool ok = false;
    m_station->setDatabases(nullptr, eventLogDatabase);
    delete historyDatabase;
    historyDatabase = WeightHistory::openDatabase(HomePaths::dataDir(), &ok);
    m_station->setDatabases(historyDatabase, eventLogDatabase);
    return ok;
}

bool MainWindow::initEventLogDatabase()
{
    bool ok = false;
    m_station->setDatabases(historyDatabase, nullptr);
    delete eventLogDatabase;
    eventLogDatabase = EventLog::openDatabase(HomePaths::dataDir(), &ok);
    m_station->setDatabases(historyDatabase, eventLogDatabase);
    if (ok && !pendingLanguageNote.isEmpty()) {
        m_station->addLogRecord(pendingLanguageNote);
        pendingLanguageNote.clear();
    }
    return ok;
}

void MainWindow::setupDosers()
{
    for (int j = 0; j < doserCount; ++j) {
        auto* doser = new B358(&m_port, j + 1, 0, 0, 0, false, true, true, this);
        doser->setNoAnswerLimit(doserNoAnswerLimit);
        doser->setFastPollInterval(doserPollIntervalMs);
        doser->setCheckPollInterval(doserPollIntervalMs);
        // The controller's panel sits on the doser tab.
        auto* panel = new ControllerPanel(doser, ui->doser_tab);
        panel->move(10, 10);
        panel->setAccessSession(ui->accessLevel->session());
        connect(panel, &ControllerPanel::auditLine, m_station, &DoserStation::addLogRecord);
        controllerPanelList.append(panel);
        doser->setDeviceName(tr("дозатор %1").arg(j + 1));
        doserDeviceList.append(doser);
        deviceList.append(doser);
        showDoserFreshness(m_station->addDoser(doser));
    }
    m_station->start();
}

void MainWindow::stopBusTraffic()
{
    for (Device* d : std::as_const(deviceList))
        d->setDeviceActive(false);
    m_station->stop();
}

void MainWindow::deleteDevices()
{
    // Deleting a device deletes its link, which stops the link's thread.
    m_station->removeDosers();
    const QList<Device*> devices = deviceList;
    const QList<ControllerPanel*> panels = controllerPanelList;
    deviceList.clear();
    doserDeviceList.clear();
    controllerPanelList.clear();
    qDeleteAll(panels);
    qDeleteAll(devices);
}
