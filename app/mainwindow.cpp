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

#include "access/accesssession.h"
#include "app/dosingresources.h"
#include "bus/portkeeper.h"
#include "bus/serialport.h"
#include "devices/b358.h"
#include "devices/device.h"
#include "line/linecore.h"
#include "line/plantfeed.h"
#include "platform/homepaths.h"
#include "platform/recordslanguage.h"
#include "platform/timerresolution.h"
#include "station/shiftchartmodel.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/userdatabase.h"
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

MainWindow::MainWindow(const LineConfig& config, QWidget* parent)
    : QWidget(parent), m_core(std::make_unique<LineCore>(config))
{
    TimerResolution::begin1ms();
    m_station = m_core->station();

    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    initDosingResources();
    ui = new Ui::MainWindowForm;
    ui->setupUi(this);
    // The operator's changes are logged with the access level that made
    // them. The station asks on the line's thread: it reads the level the
    // window keeps for it there, never the session itself.
    m_core->call([station = m_station, level = m_actorLevel] {
        station->setActor([level] { return AccessSession::levelRecordName(level->load()); });
    });
    AccessSession* session = ui->accessLevel->session();
    m_actorLevel->store(int(session->level()));
    connect(session, &AccessSession::levelChanged, this,
            [level = m_actorLevel, session] { level->store(int(session->level())); });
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

    // A line of several dosers opens on its overview.
    if (m_core->doserCount() > 1)
        buildLineOverview();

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
    // The records' language first: the lines below are written in it (an
    // event logged before the event log is open waits for it).
    for (const QString& line : RecordsLanguage::load(UiLanguage::settingsFile()))
        m_core->log(line);
    const UiLanguage::Setting setting = UiLanguage::readSetting(UiLanguage::settingsFile());
    if (!UiLanguage::apply(setting.language))
        qCWarning(lcApp) << "English translation missing, the station stays in Russian";
    showLanguageChoice();
    if (setting.problem.isEmpty())
        return;
    qCWarning(lcApp).noquote() << setting.problem;
    if (eventLogDb())
        m_core->log(setting.problem);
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
    // Written in the records' language, whatever the screen's.
    m_core->log(RecordsLanguage::translate("MainWindow", "выбран язык интерфейса: %1")
                    .arg(language == UiLanguage::Language::English ? QStringLiteral("English")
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
    m_core->renameDosers();
    for (int j = 0; j < m_shown.size(); ++j) {
        showDoserInfo(j);
        showDoserFreshness(j);
    }
    if (controllerStatus)
        showControllerConnection(m_controllerOk);
    if (plantStatus)
        showPlantConnection(m_plantConnection);
    if (plantRejected)
        showPlantRejected(m_plantRejected);
    retranslateLineOverview();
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
    warningBox = TouchDialogs::makeMessageBox(this, QMessageBox::Warning, tr(messageTitle),
                                              QStringLiteral("OK"), QMessageBox::YesRole);
    warningBox->setTextFormat(Qt::RichText);

    // Not modal: it may stay up while polling goes on underneath.
    writeErrorBox = TouchDialogs::makeMessageBox(this, QMessageBox::Warning, tr(messageTitle),
                                                 QStringLiteral("OK"), QMessageBox::YesRole);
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
    // The bus port. A port that is not there yet does not stop the line:
    // the failure is logged with the device tried and shown, the values
    // stay not current and commands refused until the line's port keeper
    // opens the port, as soon as it appears; polling then starts by itself.
    // (A port whose adapter is pulled later is closed and opened again when
    // it returns, the same way.)
    const bool portOpen = m_core->openPort();

    // Doser setup, poll lists and polling.
    setupDosers();

    // The protocol test window.
    testWindow = new ProtocolTestWindow(m_core->port());
    QFont testFont = QApplication::font();
    testFont.setPointSize(8);
    testWindow->setFont(testFont);
    connect(ui->serviceButton, &QPushButton::clicked, this, &MainWindow::showVelk21TestGui);
    connect(testWindow, &ProtocolTestWindow::closeWasClicked, this, &MainWindow::hideVelk21TestGui);
    // Direct: polling pauses before the window changes the port.
    connect(
        testWindow, &ProtocolTestWindow::portSettingsChanging, this,
        [this](ProtocolTestWindow::PortSettings next) {
            testWindowPortChanging(next.rate, next.readTimeoutMs);
        },
        Qt::DirectConnection);
    connect(
        testWindow, &ProtocolTestWindow::portSettingsChanged, this,
        [this](ProtocolTestWindow::PortSettings now) {
            testWindowPortChanged(now.rate, now.readTimeoutMs);
        },
        Qt::DirectConnection);
    testWindow->setAccessSession(ui->accessLevel->session());
    connect(testWindow, &ProtocolTestWindow::auditLine, m_station, &DoserStation::addLogRecord);

    // Weight history and event log; a failure is reported and the
    // station goes on without that database
    if (!initHistoryDatabase())
        showWarning(WeightHistory::initErrorText() + readOnlyNote(historyDb()));
    if (!initEventLogDatabase())
        showWarning(EventLog::initErrorText() + readOnlyNote(eventLogDb()));

    // User database and the access button.
    initUserDatabase();

    // The plant network, when plant.ini names a broker.
    startPlantFeed();

    // The reports window, only with both the history and the event log
    // The screen reads the databases over connections of its own: the
    // line's connections belong to the line's thread.
    if (historyDb() && eventLogDb()) {
        const QString dataDir = m_core->config().dataDir;
        m_screenHistory =
            std::make_unique<SqliteDatabase>(dataDir + QLatin1String(WeightHistory::kFileName));
        m_screenEventLog =
            std::make_unique<SqliteDatabase>(dataDir + QLatin1String(EventLog::kFileName));
        m_shiftChartModel->setDatabase(m_screenHistory.get());
        reportsWindow = new Reports(m_screenHistory.get(), m_screenEventLog.get(), this);
        QStringList doserIds;
        for (const LineConfig::Doser& d : m_core->config().dosers)
            doserIds << d.address.doserId();
        reportsWindow->setDosers(doserIds, &LineCore::doserName);
        connect(ui->reportsButton, &QPushButton::released, this, &MainWindow::reportsShow);
    }

    // Said last: the line runs meanwhile.
    if (!portOpen)
        showWarning(tr(comPortInitError) + QLatin1String(": ") +
                    m_core->portError().toHtmlEscaped());
}

void MainWindow::initUserDatabase()
{
    AccessButton* access = ui->accessLevel;
    if (!access->database()) {
        const QString dir = HomePaths::dataDir();
        HomePaths::ensureDir(dir);
        userDatabase = UserDatabase::open(dir);
        if (userDatabase->isOpen())
            access->useUserDatabase(userDatabase);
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
    // The line goes on polling: the window's requests take their turns in
    // the port's queue between the poll requests. The port's settings now
    // are the line's; the window's changes are measured against them.
    const ProtocolTestWindow::PortSettings saved = testWindow->portSettings();
    savedPortRate = saved.rate;
    savedReadTimeout = saved.readTimeoutMs;
    testWindow->show();
}

void MainWindow::testWindowPortChanging(int rate, int readTimeoutMs)
{
    // Poll requests at another rate or with another reply wait would go
    // unanswered and count as a lost connection: polling pauses before the
    // change reaches the port (the request on its way is still served with
    // the line's settings: the change waits for it in the port's queue).
    if (rate != savedPortRate || readTimeoutMs != savedReadTimeout)
        pausePolling();
}

void MainWindow::testWindowPortChanged(int rate, int readTimeoutMs)
{
    if (rate == savedPortRate && readTimeoutMs == savedReadTimeout)
        resumePolling();
}

void MainWindow::pausePolling()
{
    if (m_pollingPaused)
        return;
    stopBusTraffic();
    m_pollingPaused = true;
    if (controllerStatus)
        showControllerConnection(m_controllerOk);
}

void MainWindow::resumePolling()
{
    m_core->startPolling();
    m_pollingPaused = false;
    if (controllerStatus)
        showControllerConnection(m_controllerOk);
}

bool MainWindow::isKernelRunning() const
{
    return m_core->call([station = m_station] { return station->isRunning(); });
}

void MainWindow::hideVelk21TestGui()
{
    if (!testWindow)
        return;
    ProtocolTestWindow::PortSettings saved;
    saved.rate = savedPortRate;
    saved.readTimeoutMs = savedReadTimeout;
    if (testWindow->portSettings() != saved)
        testWindow->restorePortSettings(saved);
    resumePolling();
}

void MainWindow::reportsShow()
{
    if (reportsWindow)
        reportsWindow->show();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The exit is the event log's last row: the line writes it when it is
    // taken down, after the last pass and what its answers logged.
    m_core->setLastLogLine(EventLog::exitText());
    QWidget::closeEvent(event);
}

MainWindow::~MainWindow()
{
    // What reads the line goes before it: the reports window reads the
    // databases, the panels show the devices, the test window has a link on
    // the port.
    delete reportsWindow;
    reportsWindow = nullptr;
    const QList<ControllerPanel*> panels = controllerPanelList;
    controllerPanelList.clear();
    qDeleteAll(panels);
    delete testWindow;
    testWindow = nullptr;

    // Polling ends with the last pass booked; the plant feed, the devices
    // and the databases go; the port is closed with the line.
    m_shiftChartModel->setDatabase(nullptr);
    m_shiftChartModel->follow(nullptr, 0);
    m_screenHistory.reset();
    m_screenEventLog.reset();
    m_core->stop();
    m_core.reset();
    m_station = nullptr;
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
}

SerialPort& MainWindow::serialPort() const
{
    return *m_core->port();
}

PortKeeper* MainWindow::portKeeper() const
{
    return m_core->portKeeper();
}

PlantFeed* MainWindow::plantFeed() const
{
    return m_core->plantFeed();
}

const QList<B358*>& MainWindow::doserDevices() const
{
    return m_core->dosers();
}

SqliteDatabase* MainWindow::historyDb() const
{
    return m_core->historyDb();
}

SqliteDatabase* MainWindow::eventLogDb() const
{
    return m_core->eventLogDb();
}

bool MainWindow::initHistoryDatabase()
{
    return m_core->openHistory();
}

bool MainWindow::initEventLogDatabase()
{
    const bool ok = m_core->openEventLog();
    if (ok && !pendingLanguageNote.isEmpty()) {
        m_core->log(pendingLanguageNote);
        pendingLanguageNote.clear();
    }
    return ok;
}

void MainWindow::setupDosers()
{
    m_core->createDosers();
    const QList<B358*>& dosers = m_core->dosers();
    while (m_shown.size() < dosers.size())
        m_shown.append(DoserSnapshot{});
    for (int j = controllerPanelList.size(); j < dosers.size(); ++j) {
        // The controller's panel sits on the doser tab.
        auto* panel = new ControllerPanel(dosers.at(j), ui->doser_tab);
        panel->move(10, 10);
        panel->setAccessSession(ui->accessLevel->session());
        connect(panel, &ControllerPanel::auditLine, m_station, &DoserStation::addLogRecord);
        // Its writes go through the line's write queue, sent in the passes.
        panel->setWriter([core = m_core.get(), station = m_station,
                          j](quint8 code, quint8 param, const QString& data,
                             const QList<QPair<quint8, quint8>>& readBack) {
            core->post([station, j, code, param, data, readBack] {
                station->queuePanelWrite(j, code, param, data, readBack);
            });
        });
        controllerPanelList.append(panel);
        // Only the chosen doser's panel is on the doser tab.
        panel->setVisible(j == m_chosenDoser);
        showDoserFreshness(j);
    }
    m_core->startPolling();
}

void MainWindow::stopBusTraffic()
{
    m_core->stopPolling();
}
