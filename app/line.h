#pragma once
// The station's main window. Owns the serial port (by value), the bus
// devices, the kernel loop's queues and timer, the databases of the doser
// logic, the reports and test windows and the operator's message boxes.
//
// Thread affinity: GUI thread only. The link threads are reached only
// through the devices; replies come back as queued signals.
//
// The class is implemented across several files, one per concern:
// app/line.cpp (life cycle), app/kernelloop.cpp (bus polling),
// app/doser*.cpp and app/history.cpp (doser status, overview, commands,
// history, event log).
#include <QList>
#include <QWidget>
#include <functional>

#include "app/flagwait.h"
#include "bus/serialport.h"
#include "protocol/velk21packet.h"
#include "station/commandqueueentry.h"
#include "station/doserinfo.h"
#include "storage/accesslevel.h"

class B358;
class ControllerPanel;
class Device;
class PortKeeper;
class QCheckBox;
class SqliteDatabase;
class VELK21Device;
class QCloseEvent;
class QEventLoop;
class QDialog;
class QGroupBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;
class velk21testgui;
class Reports;
class VELK21Device;

namespace Ui
{
class LineClass;
}

class Line : public QWidget
{
    Q_OBJECT

public:
    // Time-outs and periods of the main window, readable by tests.
    static constexpr int kernelPeriodMs = 50;
    static constexpr int stationReadTimeoutMs = 50;
    static constexpr const char* defaultPortName = "COM1";
    // Lines kept in the main screen's alarm browser; older lines drop out
    // (the event log keeps every one).
    static constexpr int alarmBrowserMaxLines = 500;

    explicit Line(QWidget* parent = nullptr);
    ~Line() override;

    // Runs once after the window is shown: opens the port and creates the
    // doser, the test window, the databases and the reports window.
    void initAfterShow();

    static QString getCurrentTime();
    static QString getCurrentDate();

    SerialPort& serialPort() { return m_port; }
    // Closes the port when its device goes away and opens it again when it
    // returns; null until the port opened at start.
    PortKeeper* portKeeper() const { return m_portKeeper; }
    velk21testgui* testGui() const { return testWindow; }
    Reports* reports() const { return reportsWindow; }
    bool isKernelRunning() const;
    Ui::LineClass* form() const { return ui; }

    // Message boxes of the window. Both run modally; tests answer them by
    // closing the active modal widget.
    void showWarning(const QString& text);
    bool askQuestion(const QString& text);
    // Write failures met while polling (history rows, event-log rows): a
    // non-modal box that polling never waits for. It lists the failing
    // writers and goes away by itself when each has written again.
    enum class WriteSource { History, EventLog };
    void showWriteError(WriteSource source, const QString& text);
    void clearWriteError(WriteSource source);
    bool writeErrorShown() const;

public slots:
    void showVelk21TestGui();
    void hideVelk21TestGui();
    void userLoggedIn(AccessLevelTypes level);
    void reportsShow();
    void clearAllSystemInformation();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void collectWidgetLists();
    void buildWaitDialog();
    void buildMessageBoxes();

    SerialPort m_port;
    PortKeeper* m_portKeeper = nullptr;
    bool linkIdle = true;
    int savedPortRate = 0;
    int savedReadTimeout = 0;

    Ui::LineClass* ui = nullptr;

    // All descendants of these types, collected once after the form is built.
    QList<QCheckBox*> checkBoxList;
    QList<QGroupBox*> groupBoxList;
    QList<QLabel*> labelList;
    QList<QWidget*> lineEditList;
    QList<QPushButton*> pushButtonList;
    QList<QWidget*> tabShowButtonList;
    QList<QWidget*> comboBoxList;

    QTimer* kernelTimer = nullptr;
    bool kernelBusy = false;

    QDialog* waitDialog = nullptr;
    QVBoxLayout* waitLayout = nullptr;
    QLabel* waitLabel = nullptr;
    QProgressBar* waitProgress = nullptr;
    QMessageBox* warningBox = nullptr;
    QMessageBox* questionBox = nullptr;
    QMessageBox* writeErrorBox = nullptr;
    QString historyWriteError;
    QString eventLogWriteError;
    void updateWriteErrorBox();

    // ---- kernel loop and doser setup (devices) ----
public:
    // The line's dosers, and the settings the setup gives each of them.
    static constexpr int doserCount = 1;
    static constexpr int doserPollIntervalMs = 90;
    static constexpr int doserNoAnswerLimit = 5;
    // Wait for an answer when no link has set the process-wide value yet
    // (2 x the station's read time-out, as the link computes it).
    static constexpr int defaultReplyWaitTimeoutMs = 2 * stationReadTimeoutMs;
    // Longest wait of the kernel loop for one answer: the link's
    // replyWaitTimeout (100 ms in this station).
    static int replyWaitTimeout();

    // Add-if-absent of one entry to a queue or poll list.
    bool enqueueCommand(QList<CommandQueueEntry>& list, VELK21Device* device, int code, int param,
                        const QString& data, int digits);
    // Blocks in a local event loop until linkIdle is set or
    // replyWaitTimeout() has passed; false on time-out (linkIdle is then set
    // anyway).
    bool waitForLinkIdle();
    // One request each, followed by waitForLinkIdle(); nothing for an
    // inactive device.
    void writeCommand(VELK21Device* device, int code, int param, double value, int digits);
    void readCommand(VELK21Device* device, int code, int param);
    // Creates the dosers, fills the poll lists and starts the kernel timer.
    void setupDosers();
    // Index of the doser whose "%1%2%3%4" address text matches, or -1.
    int findDoser(int address0, int address1, int address2, int address3) const;

    QList<CommandQueueEntry>& writeQueue() { return userWriteQueue; }
    const QList<CommandQueueEntry>& fastPolls() const { return fastPollList; }
    const QList<CommandQueueEntry>& slowPolls() const { return slowPollList; }
    const QList<VELK21Device*>& dosers() const { return doserList; }
    const QList<B358*>& doserPanels() const { return doserPanelList; }
    // The controller panels on the doser tab, one per doser.
    const QList<ControllerPanel*>& controllerPanels() const { return controllerPanelList; }
    const DoserInfo& doserRecord(int i) const { return doserInfo[i]; }
    QTimer* kernelLoopTimer() const { return kernelTimer; }
    bool isLinkIdle() const { return linkIdle; }
    // Waits for linkIdle that ended on the time-out instead of an answer.
    int linkWaitTimeouts() const { return linkWaitTimeoutCount; }

public slots:
    void mainKernelLoop();
    void processUserWriteCommands();
    void processSystemReadCommands();
    void hasB358AnswerEx(VELK21DataPacket packet, QString value, int address0, int address1,
                         int address2, int address3);
    void hasB358ConnectionOkMes(QString text, int address0, int address1, int address2,
                                int address3);

private:
    // Sets linkIdle and ends every wait blocked on it.
    void setLinkIdle();
    // Marks the devices inactive, stops the kernel timer and waits for the
    // link (closing the window, opening the test window).
    void stopBusTraffic();
    void deleteDevices();

    // Defined by the doser logic (app/doser*.cpp): the kernel pass's doser step,
    // the connections of the alarm slots and the operator widgets, and the
    // browser line of a restored connection.
    void connectDoserAlarms(VELK21Device* doser);
    void connectOperatorCommands();
    void showConnectionRestored(int doserIndex, const QString& text);

    QList<CommandQueueEntry> userWriteQueue;
    QList<CommandQueueEntry> fastPollList;
    QList<CommandQueueEntry> slowPollList;
    QList<Device*> deviceList;
    QList<B358*> doserPanelList;
    QList<ControllerPanel*> controllerPanelList;
    // Full updates of dosers under way: a kernel pass waits for them before
    // its next request, at most fullUpdateWaitLimitMs.
    static constexpr int fullUpdateWaitLimitMs = 120000;
    int fullUpdatesRunning = 0;
    bool noFullUpdateRunning = true;
    FlagWait fullUpdateWait;
    void waitForFullUpdates();
    QList<VELK21Device*> doserList;
    DoserInfo doserInfo[doserCount];
    // Waits blocked on linkIdle, innermost last.
    FlagWait linkIdleWait;
    // Alternate passes and round-robin position of the slow poll list.
    bool slowPollToggle = false;
    int slowPollIndex = 0;
    int linkWaitTimeoutCount = 0;

    // ---- doser status, overview, commands, history, event log (dosing) ----
public:
    // Event-log writer: one row per event; a failed write shows the warning
    // box with SQLite's reason.
    void addLogRecord(const QString& text);
    // Open "data.sqlite" and "log.sqlite" under the data folder and create
    // their tables; false on failure (the caller reports it).
    bool initHistoryDatabase();
    bool initEventLogDatabase();
    SqliteDatabase* historyDb() const { return historyDatabase; }
    SqliteDatabase* eventLogDb() const { return eventLogDatabase; }

public slots:
    void hasB358ErrorMes(qint32 code, QString text, int address0, int address1, int address2,
                         int address3);
    void hasB358StateMes(qint32 code, QString text, int address0, int address1, int address2,
                         int address3);
    void hasB358ErrorResetMes(QString text, int address0, int address1, int address2, int address3);
    void b358IsWorking(bool working, int address0, int address1, int address2, int address3);

    void processDosers();
    void showDosersInfo(int doser_index, int doser_id, int decimal_digits);

    void setDoserParameter(uint code, uint param, QString data, QString accessible_description,
                           uint default_point_count);
    void setDoserParameter(uint code, uint param, QString data, QString accessible_description);
    void setDoserDoseWeight(QString data, QString accessible_name, QString accessible_description);
    void setDoserDoseFault(QString data, QString accessible_name, QString accessible_description);
    void setDoserProductivity(QString data, QString accessible_name,
                              QString accessible_description);
    void setDoserUploadPeriod(QString data, QString accessible_name,
                              QString accessible_description);
    void setDoserUploadTime(QString data, QString accessible_name, QString accessible_description);
    void setDoserDownloadTemp(QString data, QString accessible_name,
                              QString accessible_description);
    void setDoserMode(QString data, QString accessible_name, QString accessible_description);
    void setDoserProductivityControl(QString data, QString accessible_name,
                                     QString accessible_description);
    void startDoserWork(QString accessible_name, QString accessible_description);
    void stopDoserWork(QString accessible_name, QString accessible_description);
    void setDoserAlgorithm(QString accessible_name, QString accessible_description);
    void startDoserNewBatch(QString accessible_name, QString accessible_description);

private:
    friend class DoserLineTest;
    void showDoserAlarmLine(int doserIndex, const QString& text);
    QLabel* doserStateLabel(int doserIndex) const;
    // Index of the doser whose device number is the description, or -1.
    int findDoserByNumber(const QString& accessible_description) const;
    void queueDoserParameterWithLog(uint code, const QString& data,
                                    const QString& accessible_description, uint digits,
                                    const std::function<QString(const QString&, int)>& logText);
    // The weight-history step of one doser (run by processDosers).
    void doserHistoryStep(int doserIndex);

    SqliteDatabase* historyDatabase = nullptr;
    SqliteDatabase* eventLogDatabase = nullptr;

    // ---- reports and test window ----
    velk21testgui* testWindow = nullptr;
    Reports* reportsWindow = nullptr;
    SqliteDatabase* userDatabase = nullptr;
    void initUserDatabase();
};
