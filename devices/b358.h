#pragma once
// B358: the device class of the dosing controller and, at the same time, its
// configuration and service panel (a VELK21Device, so a QWidget placed on the
// main window's doser tab).
//
// Device side (devices/b358.cpp): the controller's command table and the
// device's own poll lists, the error and work-phase texts, the re-typing of
// the weight commands when the controller reports its weight decimals
// (command 64) and the weight-unit bookkeeping of command 65.
// Panel side (devices/b358panel.cpp, devices/b358uiclass.ui): the form, the
// page navigation, the hand-mode buttons and the panel's reactions to
// replies. The device side calls the panel through the hooks declared in the
// marked section below and never touches the form itself.
//
// Thread affinity: GUI thread only. Ownership: as VELK21Device; the panel's
// form and the entry warning box belong to the panel section.
#include <QString>

#include "devices/velk21device.h"

class QEvent;
class QLabel;
class QMessageBox;
namespace Ui
{
class B358UiClass;
}

class B358 : public VELK21Device
{
    Q_OBJECT
public:
    // Weight-unit texts by the index the controller reports (command 65).
    static QString weightUnitText(int unit);
    // Accessible name of the panel labels that show the weight unit.
    static constexpr const char* weightUnitLabelName = "weight_label";

    B358(SerialPort* port, int address0, int address1, int address2, int address3,
         bool routedAddressing, bool active, bool needsChecking, QWidget* parent = nullptr);
    ~B358() override;

    void createCommands() override;
    // Fills the error and work-phase texts (translated in the context B358).
    void fillErrorAndStateTexts();

    // The box that tells the operator why a panel entry was not written.
    QMessageBox* entryWarningBox() const { return m_entryBox; }

    int weightUnit() const { return m_weightUnit; }
    int totalsUnit() const { return m_totalsUnit; }
    int weightDigits() const { return m_weightDigits; }
    int totalsDigits() const { return m_totalsDigits; }

protected:
    void replyHook(const VELK21DataPacket& packet, quint32 replyNumber,
                   quint32 repliesExpected) override;
    void changeEvent(QEvent* event) override;

private:
    // Every command whose data type is not 4 and whose code is not a time
    // (80..89) or a conveyor setting (92..95) gets `digits` as its data type
    // (1, 2 or 3; any other count gives 0).
    void retypeWeightCommands(int digits);
    void showWeightUnit(int unit);

    int m_weightUnit = -1;
    int m_totalsUnit = -1;
    int m_weightDigits = -1;
    int m_totalsDigits = -1;

    // ====================================================================
    // Controller panel: members and hooks of the panel side
    // (devices/b358panel.cpp, devices/b358uiclass.ui). The device side
    // calls exactly these hooks, in this order at construction:
    //   setupPanel()   builds the form on the panel (before the commands);
    //   finishPanel()  after the commands, the child-widget list and the
    //                  texts exist: page layout, connections (including the
    //                  form widgets' commandEntered to setDeviceData), page 0;
    // and for every reply of a known command panelReplyHook() (before the
    // device side's digit and unit rules); on a language change
    // retranslatePanel() (before the texts are refilled).
    // ====================================================================
private:
    void setupPanel();
    void finishPanel();
    void panelReplyHook(const VELK21DataPacket& packet, quint32 replyNumber,
                        quint32 repliesExpected);
    void retranslatePanel();
    // ---- panel members below this line ----
    // The panel's form, its pages, page headers, hand mode and the reactions
    // to replies. GUI thread only; the form's widgets are children of the
    // panel, the form object and the bunker timer are owned members.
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

    int currentPage() const;
    // Translated title of a page, as in its header "name - title".
    static QString pageTitle(int page);
    // Header label of a page.
    QLabel* pageHeader(int page) const;
    const QTimer& bunkerTimer() const { return m_bunkerTimer; }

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
    void b358DownloadDose();
    void b358UploadDose();
    void b358DoCycle();
    void b358StopButton();
    void b358ErrorReset();
    void uploadBunker();
    void stopUploadBunker();
    void uploadBunkerPressed();
    void uploadBunkerReleased();
    void changeB358Name(QString name);

private:
    // Connects the form's command-bound widgets to setDeviceData.
    void connectPanelCommands();
    void showPage(int index, void (B358::*slot)(), bool synchronise);
    void writeHandCommand(quint8 code, const QString& data);
    // A panel entry: written at once when the command's data type carries the
    // value, otherwise refused with a message and nothing is sent.
    void writePanelEntry(const Command* cmd, QString data);
    void setWorkLabel(const QString& text, const QColor& color);
    void applyOutputKey(bool triac4, int value);

    struct PanelFormDeleter {
        void operator()(Ui::B358UiClass* form) const;
    };
    std::unique_ptr<Ui::B358UiClass, PanelFormDeleter> m_ui;
    QPalette m_workLabelPalette;
    QTimer m_bunkerTimer;
    int m_mainPageIndex = 0;
    QMessageBox* m_entryBox = nullptr;
};
