#include "app/line.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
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
#include "bus/portkeeper.h"
#include "devices/device.h"
#include "platform/homepaths.h"
#include "platform/timerresolution.h"
#include "storage/eventlog.h"
#include "storage/sqlitedatabase.h"
#include "storage/weighthistory.h"
#include "ui/reports.h"
#include "ui/usersimple.h"
#include "ui/velk21testgui.h"
#include "ui_lineclass.h"
#include "widgets/commandcombobox.h"
#include "widgets/commandlineedit.h"
#include "widgets/commandtabbutton.h"
#include "widgets/timelabel.h"

namespace
{
const char* const comPortInitError = "Ошибка инициализации COM порта";
const char* const messageTitle = "сообщение";

// Why a database that opened cannot be used: a write-protected file.
QString readOnlyNote(const SqliteDatabase* db)
{
    return db && db->isReadOnly() ? WeightHistory::readOnlyText(db->path()) : QString();
}
} // namespace

Line::Line(QWidget* parent) : QWidget(parent), m_port(QString())
{
    kernelTimer = new QTimer;
    kernelBusy = false;
    TimerResolution::begin1ms();

    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    initDosingResources();
    ui = new Ui::LineClass;
    ui->setupUi(this);
    setWindowTitle(QString());
    setFixedSize(1024, 600);
    ui->lineTabWidget->setCurrentIndex(0);
    ui->lineTabWidget->resize(1054, 600);

    collectWidgetLists();

    connect(ui->clearErrorsButton, &QPushButton::clicked, this, &Line::clearAllSystemInformation);

    buildWaitDialog();
    buildMessageBoxes();

    // The alarm browser keeps the newest lines only.
    ui->errorTextBrowser->document()->setMaximumBlockCount(alarmBrowserMaxLines);

    // Only the adjuster (and above) may set the panel computer's clock.
    ui->timeLabel->setRestrictDateTimeAccess(true);
}

void Line::collectWidgetLists()
{
    checkBoxList = findChildren<QCheckBox*>();
    groupBoxList = findChildren<QGroupBox*>();
    labelList = findChildren<QLabel*>();
    pushButtonList = findChildren<QPushButton*>();
    for (CommandLineEdit* w : findChildren<CommandLineEdit*>())
        lineEditList.append(w);
    for (CommandTabButton* w : findChildren<CommandTabButton*>()) {
        // The main window's page buttons get their tab widget handed over.
        if (w->tabWidgetObjectName() == ui->lineTabWidget->objectName())
            w->setTabWidget(ui->lineTabWidget);
        tabShowButtonList.append(w);
    }
    for (CommandComboBox* w : findChildren<CommandComboBox*>())
        comboBoxList.append(w);
}

void Line::buildWaitDialog()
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
    waitDialog->hide();
}

void Line::buildMessageBoxes()
{
    warningBox = new QMessageBox(this);
    warningBox->setTextFormat(Qt::RichText);
    warningBox->setIcon(QMessageBox::Warning);
    warningBox->setWindowTitle(QString::fromUtf8(messageTitle));
    warningBox->addButton(QStringLiteral("Ok"), QMessageBox::YesRole);

    // Not modal: it may stay up while polling goes on underneath.
    writeErrorBox = new QMessageBox(this);
    writeErrorBox->setWindowModality(Qt::NonModal);
    writeErrorBox->setIcon(QMessageBox::Warning);
    writeErrorBox->setWindowTitle(QString::fromUtf8(messageTitle));
    writeErrorBox->addButton(QStringLiteral("Ok"), QMessageBox::YesRole);

    questionBox = new QMessageBox(this);
    questionBox->setIcon(QMessageBox::Information);
    questionBox->setWindowTitle(QString::fromUtf8(messageTitle));
    questionBox->addButton(QStringLiteral("да"), QMessageBox::YesRole);
    questionBox->addButton(QStringLiteral("отмена"), QMessageBox::NoRole);
}

void Line::showWarning(const QString& text)
{
    warningBox->setText(text);
    warningBox->exec();
}

void Line::showWriteError(WriteSource source, const QString& text)
{
    (source == WriteSource::History ? historyWriteError : eventLogWriteError) = text;
    updateWriteErrorBox();
}

void Line::clearWriteError(WriteSource source)
{
    QString& current = source == WriteSource::History ? historyWriteError : eventLogWriteError;
    if (current.isEmpty())
        return;
    current.clear();
    updateWriteErrorBox();
}

bool Line::writeErrorShown() const
{
    return writeErrorBox && writeErrorBox->isVisible();
}

void Line::updateWriteErrorBox()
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

bool Line::askQuestion(const QString& text)
{
    questionBox->setText(text);
    questionBox->exec();
    return questionBox->buttonRole(questionBox->clickedButton()) == QMessageBox::YesRole;
}

void Line::initAfterShow()
{
    // 1-2: the bus port. Without it the window stays up with its static
    // content only.
    m_port.open(QString::fromLatin1(defaultPortName));
    m_port.setReadTimeout(stationReadTimeoutMs);
    linkIdle = true;
    if (!m_port.isOpen()) {
        showWarning(QString::fromUtf8(comPortInitError));
        return;
    }
    // A port whose adapter is pulled is closed and opened again when it
    // returns; both are written to the event log.
    m_portKeeper = new PortKeeper(&m_port, this);
    connect(m_portKeeper, &PortKeeper::portLost, this,
            [this](const QString& name) { addLogRecord(PortKeeper::portLostText(name)); });
    connect(m_portKeeper, &PortKeeper::portRestored, this,
            [this](const QString& name) { addLogRecord(PortKeeper::portRestoredText(name)); });

    // ---- 3: doser setup, poll lists and kernel timer (devices) ----
    setupDosers();

    // ---- 4: protocol test window ----
    testWindow = new velk21testgui(&m_port);
    QFont testFont = QApplication::font();
    testFont.setPointSize(8);
    testWindow->setFont(testFont);
    connect(ui->notisLabel, &QPushButton::clicked, this, &Line::showVelk21TestGui);
    connect(testWindow, &velk21testgui::closeWasClicked, this, &Line::hideVelk21TestGui);

    // 5-6: weight history and event log; a failure is reported and the
    // station goes on without that database
    if (!initHistoryDatabase())
        showWarning(WeightHistory::initErrorText() + readOnlyNote(historyDatabase));
    if (!initEventLogDatabase())
        showWarning(EventLog::initErrorText() + readOnlyNote(eventLogDatabase));

    // 7: user database and the access button
    initUserDatabase();

    // 8: the reports window, only with both the history and the event log
    if (historyDatabase && eventLogDatabase) {
        reportsWindow = new Reports(historyDatabase, eventLogDatabase, this);
        connect(ui->reportsButton, &QPushButton::released, this, &Line::reportsShow);
    }
}

void Line::initUserDatabase()
{
    UserSimple* access = ui->accessLevel;
    if (!access->database()) {
        const QString dir = HomePaths::dataDir();
        HomePaths::ensureDir(dir);
        userDatabase = new SqliteDatabase(dir + QStringLiteral("user.sqlite"));
        if (userDatabase->isOpen())
            access->InitDB(userDatabase);
    }
    if (access->database() && UserSimple::initialised()) {
        access->setEnabled(true);
        UserSimple::setMasterPasswordEnabled(true);
        connect(access, &UserSimple::userLoggedIn, this, &Line::userLoggedIn);
        userLoggedIn(UserSimple::currentAccessLevel());
    } else {
        access->setEnabled(false);
        showWarning(QStringLiteral("Ошибка инициализации базы данных пользователей"));
    }
}

QString Line::getCurrentTime()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString Line::getCurrentDate()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
}

void Line::showVelk21TestGui()
{
    if (!testWindow)
        return;
    // No poll may reach the bus while packets are sent by hand.
    for (Device* d : std::as_const(deviceList))
        d->setDeviceActive(false);
    if (kernelTimer->isActive())
        kernelTimer->stop();
    waitForLinkIdle();
    const velk21testgui::PortSettings saved = testWindow->portSettings();
    savedPortRate = saved.rate;
    savedReadTimeout = saved.readTimeoutMs;
    testWindow->show();
}

bool Line::isKernelRunning() const
{
    return kernelTimer->isActive();
}

void Line::hideVelk21TestGui()
{
    if (!testWindow)
        return;
    velk21testgui::PortSettings saved;
    saved.rate = savedPortRate;
    saved.readTimeoutMs = savedReadTimeout;
    testWindow->restorePortSettings(saved);
    for (Device* d : std::as_const(deviceList))
        d->setDeviceActive(true);
    if (!kernelTimer->isActive())
        kernelTimer->start(kernelPeriodMs);
}

void Line::reportsShow()
{
    if (reportsWindow)
        reportsWindow->show();
}

void Line::closeEvent(QCloseEvent* event)
{
    addLogRecord(EventLog::exitText());
    QWidget::closeEvent(event);
}

Line::~Line()
{
    // The port stays as it is from here on.
    delete m_portKeeper;
    m_portKeeper = nullptr;

    // ---- devices inactive, kernel timer stopped, wait for the link (devices) ----
    stopBusTraffic();

    // ---- delete devices (devices) ----
    deleteDevices();

    // ---- delete test window, databases, reports window ----
    delete testWindow;
    testWindow = nullptr;
    // The reports window reads the databases: it goes before them.
    delete reportsWindow;
    reportsWindow = nullptr;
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

    delete kernelTimer;
    TimerResolution::end1ms();
    delete ui;
    // m_port is the first member: it is destroyed, and so closed, last.
}
