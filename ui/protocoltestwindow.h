#pragma once
// The engineer's service window for the controller bus: one request filled in
// by hand (address block and data block, in hexadecimal), sent once or
// repeatedly, up to five replies shown field by field with a good or bad
// indicator, the port's rate and read time-out, and buttons that start the
// system's service programs (on-screen keyboard, task manager, touch-screen
// calibration, disk check).
//
// The main window creates it once and hands it its serial port (the line's
// port, polled meanwhile); it saves the port's rate and read time-out before
// showing the window and restores them when closeWasClicked() arrives. The
// window's requests go through the port's bus worker like the line's: they
// take turns with the poll requests, one transaction on the wire at a time,
// and each link gets only the replies to its own requests. When the window
// is shown its rate and time-out controls take the port's settings, so the
// port is left as the line has it; a change of either is announced before
// it is applied (portSettingsChanging) and after (portSettingsChanged), so
// that the main window can pause its polling while the port's settings
// differ from the line's.
//
// Every write request sent (flag 0x01 of the request) leaves one audit line
// (auditLine: the address, the command and its index, the data, the access
// level of the session given with setAccessSession); a repeated send of the
// same request leaves only the first.
//
// Thread affinity: GUI thread. Packets cross to and from the port's bus
// worker thread only through the link's send operation and its queued
// replyPacketReceived signal. Ownership: owns its link, its form, the repeat
// timer and the process object; the serial port belongs to the main window.
#include "protocol/velk21packet.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class AccessSession;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProcess;
class SerialPort;
class VELK21Link;

namespace Ui
{
class ProtocolTestWindowClass;
}

class ProtocolTestWindow : public QDialog
{
    Q_OBJECT
public:
    // Width in normal and in expanded mode, and the height of both: the
    // window fits the station's 1024 x 600 screen in either mode.
    static constexpr int NormalWidth = 700;
    static constexpr int ExpandedWidth = 1011;
    static constexpr int WindowHeight = 575;
    // Check box indicators, spin box buttons and the port's combo boxes are
    // a finger's size (the reply boxes' flags only show the flags and keep
    // their small size).
    static constexpr int TouchTargetPx = 40;
    // Reply boxes.
    static constexpr int ReplyBoxes = 5;
    // Longest wait for a service program to start.
    static constexpr int ProgramStartTimeoutMs = 5000;
    // Lines kept in the message box; older lines drop out.
    static constexpr int MessageLinesMax = 1000;
    // Shortest repeat interval: one request and its reply at the slowest rate
    // must fit in it.
    static constexpr int MinRepeatIntervalMs = 20;

    explicit ProtocolTestWindow(SerialPort* port, QWidget* parent = nullptr);
    ~ProtocolTestWindow() override;

    // The port settings the main window saves before showing the window and
    // restores after closeWasClicked().
    struct PortSettings {
        int rate = 0;
        int readTimeoutMs = 0;
        friend bool operator==(const PortSettings&, const PortSettings&) = default;
    };
    // The port's current rate and read time-out.
    PortSettings portSettings() const;
    // Puts saved settings back through the window's link, which changes the
    // port between two transactions and also brings the time-outs the port's
    // worker derives from the read time-out back (a plain port setter would
    // leave them as the window set them). True when both were applied.
    bool restorePortSettings(const PortSettings& saved);

    // True while no request is being handed to the link (class-wide).
    static bool ready() { return s_ready; }

    Ui::ProtocolTestWindowClass* form() const { return m_ui.get(); }
    VELK21Link* link() const { return m_link; }
    // The last request built by sendCommand().
    const VELK21DataPacket& lastRequest() const { return m_request; }
    // The session whose level the audit lines name (not owned).
    void setAccessSession(AccessSession* session) { m_session = session; }
    bool repeatTimerActive() const { return m_repeatTimer.isActive(); }
    int repeatTimerInterval() const { return m_repeatTimer.interval(); }
    // False while the number in the data entry does not fit the data block;
    // then nothing is sent until the entry or a data byte is corrected.
    bool dataEntryValid() const { return m_dataEntryValid; }

signals:
    void closeWasClicked();
    // The engineer changes the port's rate or read time-out: `next` is what
    // the port will have once the change is applied (emitted before it is).
    void portSettingsChanging(ProtocolTestWindow::PortSettings next);
    // After the change (applied or refused): what the port has now.
    void portSettingsChanged(ProtocolTestWindow::PortSettings now);
    // One event-log line for a write request sent.
    void auditLine(const QString& text);
    void systemMessagePosted(QString message);

public slots:
    void openCOMPort(QString name);
    void setCOMPortRate(QString text);
    void setCOMPortReadTimeout(int ms);
    void showHideAddresses(int state);
    void showHideExpandMdMode(int state);
    void showHideExpandMode(int state);
    void sendCommand();
    void sendTimerCommand();
    // The audit line of the request just sent, when it is a write.
    void auditWrite();
    void startSendCommandTimer();
    void stopSendCommandTimer();
    void setFloatDigits(int digits);
    void convertData(QString arg_str);
    void convertDataOnFly();
    void replyPacketReceived(VELK21DataPacket packet, quint32 number, quint32 count);
    void closeVelk21Test();
    void showScreenKbrd();
    void showTaskMgr();
    void showChkdsk();
    void screenCalibrStart();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    struct ReplyBox {
        QGroupBox* box = nullptr;
        std::array<QCheckBox*, 6> flags{};  // cs, subLData, ic, sd, lg, wts
        std::array<QLineEdit*, 5> fields{}; // ao, ntxt, code, index, status
        std::array<QLineEdit*, 4> data{};
        QLineEdit* uintField = nullptr;
        QLineEdit* fixedField = nullptr;
    };

    // Sets the reply boxes' caption font and the room of their number
    // fields; again whenever the window's font or language changes.
    void applyReplyCaptionFont();
    // Gives the spin boxes the width their finger-sized buttons and their
    // longest value need; again whenever the window's font changes.
    void applyTouchSizes();
    void log(const QString& text);
    // The rate and time-out controls show the port's settings (nothing is
    // applied).
    void showPortSettings();
    // Appends text to the message box as plain text (never read as markup).
    void appendMessage(const QString& text);
    void setControlsEnabled(bool on);
    void writeReply(int box, const VELK21DataPacket& packet);
    void showIndicator(bool good);
    void setAddressFieldsVisible(bool visible);
    // Normal or expanded width; a shown window that would reach past the
    // screen's right edge moves left.
    void setWindowWidth(int width);
    void startProgram(int program);
    void endSession();

    std::unique_ptr<Ui::ProtocolTestWindowClass> m_ui;
    SerialPort* m_port = nullptr;
    VELK21Link* m_link = nullptr;
    QProcess* m_process = nullptr;
    QTimer m_repeatTimer;
    VELK21DataPacket m_request;
    AccessSession* m_session = nullptr;
    // The last write request that left an audit line.
    std::optional<VELK21DataPacket> m_auditedRequest;
    std::array<ReplyBox, ReplyBoxes> m_replies;
    // Reply boxes 2 to 5 and the service programs' buttons: shown only in
    // expanded mode.
    QList<QWidget*> m_expandedColumn;
    bool m_formBuilt = false;
    bool m_sessionEnded = true;
    bool m_dataEntryValid = true;

    static bool s_ready;
};
