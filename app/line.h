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
// dosing/*.cpp (doser status, overview, commands, history, event log).
#include <QList>
#include <QWidget>

#include "access/accesslevel.h"
#include "link/serialport.h"

class QCheckBox;
class QCloseEvent;
class QDialog;
class QGroupBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace Ui {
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

    explicit Line(QWidget* parent = nullptr);
    ~Line() override;

    // Runs once after the window is shown: opens the port and creates the
    // doser, the test window, the databases and the reports window.
    void initAfterShow();

    static QString getCurrentTime();
    static QString getCurrentDate();

    SerialPort& serialPort() { return m_port; }
    Ui::LineClass* form() const { return ui; }

    // Message boxes of the window. Both run modally; tests answer them by
    // closing the active modal widget.
    void showWarning(const QString& text);
    bool askQuestion(const QString& text);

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

    // ---- kernel loop and doser setup (devices) ----

    // ---- doser status, overview, commands, history, event log (dosing) ----

    // ---- reports and test window ----
};
