#pragma once
// The station's main window. It builds the screen and wires it to the line
// (LineCore: the port, the devices, the DoserStation with the doser logic,
// the databases and the plant feed, built from a LineConfig), binds
// each doser widget to (doser index, role) once when it builds the screen,
// shows what the station's signals say, passes the operator's input to the
// station's methods and shows the message boxes, the wait dialog and the
// reports and test windows.
//
// Thread affinity: GUI thread only. The link threads are reached only
// through the devices; replies come back as queued signals. Ownership: owns
// the line (LineCore), the controller panels, the reports and test windows,
// the shift chart and its model and the message boxes.
//
// Implemented in app/mainwindow.cpp (life cycle, boxes) and
// app/doserscreen.cpp (the doser widgets: binding, refresh, operator input).
#include <QHash>
#include <QList>
#include <QWidget>
#include <atomic>
#include <memory>

#include "app/doserroles.h"
#include "app/doserstateshown.h"
#include "line/lineconfig.h"
#include "platform/uilanguage.h"
#include "station/doserstation.h"
#include "storage/sqlitedatabase.h"
#include "storage/accesslevel.h"

class B358;
class LineCore;
class PlantFeed;
class SerialPort;
class ControllerPanel;
class Device;
class PortKeeper;
class SqliteDatabase;
class VELK21Device;
class QCloseEvent;
class QDialog;
class QLabel;
class QMessageBox;
class QProgressBar;
class QVBoxLayout;
class ProtocolTestWindow;
class Reports;
class ShiftChartModel;
class ShiftChartPage;
class LineOverview;
class CommandTabButton;

namespace Ui
{
class MainWindowForm;
}

class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // Lines kept in the main screen's alarm browser; older lines drop out
    // (the event log keeps every one).
    static constexpr int alarmBrowserMaxLines = 500;
    // The window of the line that config describes (by default the site's
    // line in this station's home, as LINE_STATION_HOME says at the call).
    explicit MainWindow(const LineConfig& config = LineConfig::site(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs once after the window is shown: opens the port and creates the
    // doser, the test window, the databases and the reports window.
    void initAfterShow();

    static QString getCurrentTime();
    static QString getCurrentDate();

    // The line: port, keeper, devices, station, databases, plant feed.
    LineCore* line() const { return m_core.get(); }
    SerialPort& serialPort() const;
    // Closes the port when its device goes away and opens it again when it
    // returns; null until the port opened at start.
    PortKeeper* portKeeper() const;
    ProtocolTestWindow* testGui() const { return testWindow; }
    Reports* reports() const { return reportsWindow; }
    // The shift chart page (a page of the tab widget) and what it shows.
    ShiftChartPage* shiftChart() const { return m_shiftChart; }
    ShiftChartModel* shiftChartModel() const { return m_shiftChartModel; }
    bool isKernelRunning() const;
    Ui::MainWindowForm* form() const { return ui; }
    DoserStation* station() const { return m_station; }
    // The plant network feed; null when plant.ini names no broker (or is bad)
    // or the station did not start.
    PlantFeed* plantFeed() const;

    // Message boxes of the window. Both run modally; tests answer them by
    // closing the active modal widget.
    void showWarning(const QString& text);
    bool askQuestion(const QString& text);
    // Write failures met while polling (history rows, event-log rows): a
    // non-modal box that polling never waits for. It lists the failing
    // writers and goes away by itself when each has written again.
    using WriteSource = DoserStation::WriteSource;
    void showWriteError(WriteSource source, const QString& text);
    void clearWriteError(WriteSource source);
    bool writeErrorShown() const;

    // Creates the dosers (panels on the doser page), hands them to the
    // station, binds the screen and starts polling.
    void setupDosers();
    const QList<B358*>& doserDevices() const;
    // The controller panels on the doser tab, one per doser.
    const QList<ControllerPanel*>& controllerPanels() const { return controllerPanelList; }

    // Open "data.sqlite" and "log.sqlite" under the data folder and create
    // their tables; false on failure (the caller reports it).
    bool initHistoryDatabase();
    bool initEventLogDatabase();
    SqliteDatabase* historyDb() const;
    SqliteDatabase* eventLogDb() const;

    // Refreshes the widgets bound to the doser from a snapshot of its status
    // record, with the enabling by work state and access level. The station's
    // announcements bring their snapshot; showDoserInfo() takes one first.
    void showDoser(int doser, const DoserSnapshot& snapshot);
    void showDoserInfo(int doser);
    // Marks the doser's values as current or not (struck through and greyed,
    // lamps hidden), with the time of the last good reading and, while the
    // connection is lost, since when. Runs on every change only (the
    // station's announcement); showDoserFreshness() takes a snapshot first.
    void showDoserFreshness(int doser);
    void showFreshness(int doser, const DoserFreshness& freshness);

    // An operator's entry in a doser widget of this role (a parameter
    // widget): passed to the station; a refusal is shown.
    void enterDoserValue(int doser, B358Role role, const QString& text);
    // The operator's commands that ask first (the station does the rest).
    void stopDoserWork(int doser);
    void startDoserNewBatch(int doser);
    // The dosing method: asked first, refused below the technologist and
    // while the doser works.
    void changeDosingMethod(int doser);

    // The language of the screens, a site setting (UiLanguage). Read once
    // before the window is shown; a bad value is written to the event log
    // as soon as it is open, and Russian is used.
    void loadLanguageSetting();
    // The adjuster's choice on the doser parameter page: makes the language
    // active (every window retranslates itself), saves the setting and
    // writes the change to the event log. False when the translation could
    // not be loaded (nothing changes) or the setting could not be saved (the
    // language is changed for this run; a message box says so).
    bool setLanguage(UiLanguage::Language language);

    // ---- a line of several dosers (app/lineoverviewscreen.cpp)
    // The overview page, the first page of a line of more than one doser;
    // null with one doser (the screen is then the single doser's page).
    LineOverview* lineOverview() const { return m_overview; }
    // The doser the main page, its controller panel and the shift chart
    // show, and whose commands the main page gives (0 with one doser).
    int chosenDoser() const { return m_chosenDoser; }
    // Binds the main page, the panel and the chart to the doser and shows
    // its main page.
    void chooseDoser(int doser);
    void showLineOverview();
    // The overview's "stop all": technologist and up, asked first; stops
    // every working doser (one event-log line each) and says which could
    // not be stopped.
    void stopAllDosers();

public slots:
    void showVelk21TestGui();
    void hideVelk21TestGui();
    void userLoggedIn(AccessLevelTypes level);
    void reportsShow();
    void clearAllSystemInformation();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class DoserLineTest;

    // One doser widget of the main screen and what it shows or sets.
    struct DoserWidget {
        QWidget* widget;
        int doser;
        B358Role role;
    };
    void buildWaitDialog();
    void buildMessageBoxes();
    void updateWriteErrorBox();
    // The explicit (widget, doser, role) table of the main screen.
    void bindDoserScreen();
    // Connects the bound operator widgets to the station's commands.
    void connectOperatorCommands();
    void connectStation();
    void showDoserAlarmLine(const QString& line);
    // Keeps the snapshot as the doser's last shown; false for an unknown doser.
    bool takeSnapshot(int doser, const DoserSnapshot& snapshot);
    // The doser's widget of the role, or null.
    QWidget* doserWidget(int doser, B358Role role) const;
    // The two lines that say how old the shown values are.
    void buildFreshnessLabels();
    // Devices inactive, polling stopped.
    void stopBusTraffic();
    // The test window's port changes (before and after): polling pauses
    // while the port's rate or read time-out differ from the line's.
    void testWindowPortChanging(int rate, int readTimeoutMs);
    void testWindowPortChanged(int rate, int readTimeoutMs);
    // Polling stopped or started again, with the status line saying so.
    void pausePolling();
    void resumePolling();
    void initUserDatabase();
    // Status line beside the access button (app/statusline.cpp): the
    // controller's connection and the plant network's.
    void buildStatusLine();
    void showControllerConnection(bool ok);
    void showPlantConnection(int connection);
    void showPlantRejected(int count);
    void startPlantFeed();
    // Texts set from code again after a language change.
    void retranslateWindow();
    // The overview page and its button on the main page (several dosers).
    void buildLineOverview();
    void retranslateLineOverview();
    bool showsLine() const { return m_overview != nullptr; }
    void showLanguageChoice();

    std::unique_ptr<LineCore> m_core;
    // The port's rate and read time-out as the line has them, saved when the
    // test window opens and put back when it closes.
    int savedPortRate = 0;
    int savedReadTimeout = 0;

    Ui::MainWindowForm* ui = nullptr;
    DoserStation* m_station = nullptr;
    QList<DoserWidget> doserWidgets;
    // What the screen shows of each doser: the last snapshot received.
    QList<DoserSnapshot> m_shown;
    // The access level for the station's audit lines, read on the line's
    // thread (every level change sets it).
    std::shared_ptr<std::atomic<int>> m_actorLevel =
        std::make_shared<std::atomic<int>>(int(AccessLevel::ACCESS_OPERATOR));
    // The state label of each doser: its state text or its active alarm.
    QHash<int, DoserStateShown> m_stateShown;
    QLabel* lastReadingLabel = nullptr;    // "данные на hh:mm:ss", doser group
    QLabel* connectionLostLabel = nullptr; // "нет связи с hh:mm:ss", alarm group

    QDialog* waitDialog = nullptr;
    QVBoxLayout* waitLayout = nullptr;
    QLabel* waitLabel = nullptr;
    QProgressBar* waitProgress = nullptr;
    QMessageBox* warningBox = nullptr;
    QMessageBox* questionBox = nullptr;
    QMessageBox* writeErrorBox = nullptr;
    QString historyWriteError;
    QString eventLogWriteError;
    // A bad language setting, kept until the event log is open.
    QString pendingLanguageNote;

    QList<ControllerPanel*> controllerPanelList;

    LineOverview* m_overview = nullptr;
    CommandTabButton* m_overviewButton = nullptr;
    int m_chosenDoser = 0;

    ProtocolTestWindow* testWindow = nullptr;
    Reports* reportsWindow = nullptr;
    // The screen's own connections to the weight history and the event log
    // (reports, shift chart); the line's belong to the line's thread.
    std::unique_ptr<SqliteDatabase> m_screenHistory;
    std::unique_ptr<SqliteDatabase> m_screenEventLog;
    SqliteDatabase* userDatabase = nullptr;
    ShiftChartModel* m_shiftChartModel = nullptr;
    ShiftChartPage* m_shiftChart = nullptr;
    QLabel* controllerLamp = nullptr;
    QLabel* controllerStatus = nullptr;
    QLabel* plantLamp = nullptr;
    QLabel* plantStatus = nullptr;
    QLabel* plantRejected = nullptr;
    bool m_controllerOk = false;
    // The protocol test window has set the port to a rate or read time-out
    // other than the line's, so polling is paused until the settings are
    // the line's again or the window closes: the status line says so
    // instead of the link's state.
    bool m_pollingPaused = false;
    int m_plantConnection = 0;
    int m_plantRejected = 0;
};
