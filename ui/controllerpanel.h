#pragma once
// ControllerPanel: the configuration and service panel of one B358 dosing
// controller, placed on the main window's doser tab. It is given its device
// and binds to the device's signals: values of replies go into the widgets
// bound to the same command (a key -> widgets table built once from the
// form), status and configuration replies show or hide parts of the form, the
// name and the weight unit go into the headers and unit labels. Entries in
// the command widgets are looked up in the device's table and written at
// once. The panel also holds the page navigation (the main pages follow each
// other on every panel), the hand-mode buttons with the hold-to-run bunker
// button and the entry warning box.
//
// The panel follows the device's replies only while it is on screen; when it
// comes on screen it first shows what the device read meanwhile (the latest
// value of each command, the status and configuration), so hidden fields are
// not laid out anew on every poll and a hidden panel costs the screen
// nothing. While the panel is on screen the station's poll loop reads the
// device's own lists in its passes (the window tells the station).
//
// The values read from the controller are not current from a lost
// connection (and from the start) until the device's next complete full
// update: meanwhile they are struck through and greyed (StaleMark) and a line
// in the header row says since when the connection is lost and how old the
// values are. In the station the line's rule decides (setFreshness: also
// values without a fresh reading for 2 s are not current), the same rule as
// the main page's; the panel's own rule above serves a panel without a line.
//
// While the connection is lost (until the full update after its return) an
// entry or a hand command is not sent: the panel says "нет связи: команда не
// отправлена" at once. After a write the panel reads back what the write can
// change (readBackAfterWrite), so that it shows what the controller holds.
//
// Every entry written to the controller leaves one audit line (auditLine:
// the device, the parameter's caption, the value last read from the
// controller, the new value and the access level of the session given with
// setAccessSession). The dosing method (command 54) is changed only by a
// level that may change it, never while the doser works, and only after a
// question; a refused or unconfirmed change puts the list back.
//
// Thread affinity: GUI thread only. The device may live on another thread
// (the line's): its signals arrive queued, and the panel reaches it only
// through ThreadCall (a call that waits for a value, a post for a write).
// Ownership: owns its form (the form's
// widgets are children of the panel), the bunker timer and the entry warning
// box; the device is not owned (a QPointer: a deleted device leaves the panel
// inert), and the values waiting for the panel to be shown.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "devices/b358.h"
#include "station/doserfreshness.h"
#include "station/parameterranges.h"

class AccessSession;
class CommandComboBox;
class CommandLineEdit;
class QLabel;
class QMessageBox;
namespace Ui
{
class B358UiClass;
}

class ControllerPanel : public QWidget
{
    Q_OBJECT
public:
    // Size of the panel on the doser tab.
    static constexpr int panelWidth = 751;
    static constexpr int panelHeight = 545;
    // Repeat period of "разгрузить бункер" while the button is held.
    static constexpr int bunkerRepeatInterval = 300;

    // Pages of the form's tab widget.
    enum Page {
        PageMain = 0,
        PageConfiguration = 1,
        PageWorkParameters = 2,
        PageCalibration = 3,
        PageService = 4,
        PageBlind = 5,
        PageThroughWeigher = 6,
        PageAgitator = 7,
        PageCoarseFilling = 8,
        PageTechOperation = 9,
        PageCount = 10
    };
    // Accessible name of the panel labels that show the weight unit.
    static constexpr const char* weightUnitLabelName = "weight_label";

    explicit ControllerPanel(B358* device, QWidget* parent = nullptr);
    ~ControllerPanel() override;

    B358* device() const { return m_device; }
    // The session whose level the audit lines name and whose permissions
    // decide the dosing method (not owned; null: no level, method refused).
    void setAccessSession(AccessSession* session);
    int currentPage() const;
    // Translated title of a page, as in its header "name - title".
    static QString pageTitle(int page);

    // The commands read back after a write of (code, param), as (code,
    // param) pairs in the controller table's order: the written command
    // itself, and, after the dosing method, a configuration output, the
    // weight decimals or the weight unit, whose meaning the other
    // parameters follow, every parameter the controller keeps (the rows of
    // the full update that are no action). An action is read back as
    // nothing.
    static QList<QPair<quint8, quint8>> readBackAfterWrite(quint8 code, quint8 param);
    // Header label of a page.
    QLabel* pageHeader(int page) const;
    const QTimer& bunkerTimer() const { return m_bunkerTimer; }
    // The box that tells the operator why a panel entry was not written.
    QMessageBox* entryWarningBox() const { return m_entryBox; }

    // The form's widgets bound to a command key that show its replies.
    QList<CommandLineEdit*> editsFor(int key) const { return m_editsByKey.values(key); }
    QList<CommandComboBox*> boxesFor(int key) const { return m_boxesByKey.values(key); }

    // Whether the values shown were confirmed on the present connection.
    bool valuesCurrent() const { return m_valuesCurrent; }
    // Wall-clock time of the device's last good reply; invalid before one.
    QDateTime lastGoodReading() const { return m_lastGoodReading.toLocalTime(); }
    // Where the panel's writes go (entries and hand commands: code, param,
    // the value as the command carries it). In the station: the line's
    // write queue, so that its poll loop sends them in its passes. Without
    // one the panel writes through the device at once.
    // readBack: the values to read right behind the write (see
    // readBackAfterWrite).
    using Writer = std::function<void(quint8 code, quint8 param, const QString& data,
                                      const QList<QPair<quint8, quint8>>& readBack)>;
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    // The line's freshness of the device's values; from the first call on
    // it alone decides whether they are current.
    void setFreshness(const DoserFreshness& freshness);
    // When the loss was reported; invalid while the values are current or
    // before any loss was reported.
    QDateTime lostSince() const { return m_lostSince.toLocalTime(); }
    // The header-row line about the values' age.
    QLabel* freshnessLabel() const { return m_freshnessLabel; }

signals:
    // One event-log line for a written entry.
    void auditLine(const QString& text);

public slots:
    void showMain();
    void showB358WorkParam();
    void showB358WorkConf();
    void showB358Calibration();
    void showB358Service();
    void showB358BlindConfiguration();
    void showB358ThroughWeightConfiguration();
    void showB358AttivatoreConfiguration();
    void showB358RoughDownloadConfiguration();
    void showB358TechOperationConfiguration();
    void fillDose();
    void b358UploadDose();
    void b358DoCycle();
    void b358StopButton();
    void b358ErrorReset();
    void uploadBunker();
    void stopUploadBunker();
    void uploadBunkerPressed();
    void uploadBunkerReleased();
    void changeB358Name(const QString& name);

    // Reactions to the device's signals.
    // Shows a reading in the widgets bound to its command: line edits its
    // text, option boxes its number.
    void showValue(const CommandReading& reading);
    void showStatus(bool working, bool hopperEmpty);
    void applyConfiguration(quint8 code, int value);
    void showWeightUnit(int unit);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildCommandTable();
    void connectDevice();
    void connectNavigation();
    void showPage(int index, void (ControllerPanel::*slot)(), bool synchronise);
    // Checks the page button of the open page (the work parameters' button
    // for the pages opened from there) and unchecks the others.
    void markOpenPage(int index);
    void writeHandCommand(quint8 code, const QString& data);
    // A panel entry: written at once when the command's data type carries the
    // value, otherwise refused with a message and nothing is sent.
    void writePanelEntry(int code, int param, const QString& data);
    // Asks the operator (the panel's question box); true for "да".
    bool askQuestion(const QString& text);
    // The limits of the entries' ranges from the values read (capacity, dose).
    ParameterRanges::Context rangeContext() const;
    // The number last read for a command key; none before a reading with a
    // value.
    std::optional<double> readValue(int key) const;
    // False when the dosing method must not change now (the reason shown).
    bool methodChangeAllowed();
    void showEntryMessage(const QString& text);
    // The caption of a command's entry widget, or its table description.
    QString parameterName(int key, const QString& commandDescription) const;
    // The text a widget of the key shows for a reading: an option box its
    // option's text, a line edit the value with the controller's decimals.
    QString shownText(int key, const CommandReading& reading) const;
    // An entry of the key's widget as it shows it (an option box's number
    // as the option's text).
    QString entryText(int key, const QString& data) const;
    void setWorkLabel(const QString& text, const QColor& color);
    // Puts a reading into the widgets bound to the key.
    void applyValue(int key, const CommandReading& reading);
    void applyWaitingValues();
    void applyOutputKey(bool triac4, int value);
    void retranslatePanel();
    bool deviceNeedsChecking() const;
    // The replies followed (on screen) or not; on: what the device read
    // meanwhile is shown first.
    void connectReplies(bool on);
    void buildFreshnessLabel();
    // The widgets whose values the controller's replies set.
    QList<QWidget*> valueWidgets() const;
    void setValuesCurrent(bool current);
    void showFreshness();

    struct FormDeleter {
        void operator()(Ui::B358UiClass* form) const;
    };
    QPointer<B358> m_device;
    std::unique_ptr<Ui::B358UiClass, FormDeleter> m_ui;
    QMultiHash<int, CommandLineEdit*> m_editsByKey;
    QMultiHash<int, CommandComboBox*> m_boxesByKey;
    // A reply's reading kept while the panel is out of sight, by command key.
    QHash<int, CommandReading> m_waitingValues;
    // The last reading of each command bound to a widget, by command key.
    QHash<int, CommandReading> m_readValues;
    QPointer<AccessSession> m_session;
    QMessageBox* m_questionBox = nullptr;
    QList<QLabel*> m_unitLabels;
    QPalette m_workLabelPalette;
    QTimer m_bunkerTimer;
    int m_mainPageIndex = 0;
    QMessageBox* m_entryBox = nullptr;
    bool m_valuesCurrent = false;
    QDateTime m_lastGoodReading;
    QList<QMetaObject::Connection> m_replyConnections;
    bool m_lineFreshness = false; // setFreshness() decides
    Writer m_writer;
    QDateTime m_lostSince;
    // The status whose texts are shown (bit 0 working, bit 1 hopper empty);
    // -1 when they must be set again.
    int m_shownStatus = -1;
    // The doser works, as its last status reply said.
    bool m_working = false;
    QLabel* m_freshnessLabel = nullptr;
};
