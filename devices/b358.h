#pragma once
// B358: the device class of the dosing controller. It fills the controller's
// command table and the device's own poll lists, the error and work-phase
// texts, re-types the weight commands when the controller reports its weight
// decimals (command 64) and keeps the weight-unit bookkeeping of command 65.
// What a reply means for a panel is announced by signals (statusReceived,
// configurationReceived, weightUnitChanged, weightDigitsChanged, and
// VELK21Device::valueReceived); the panel itself is ControllerPanel (ui/).
//
// Thread affinity: GUI thread only. Ownership: as VELK21Device.
#include <QList>
#include <QPair>
#include <QString>

#include "devices/velk21device.h"
#include "protocol/b358codes.h"

class B358 : public VELK21Device
{
    Q_OBJECT
public:
    // Weight-unit texts by the index the controller reports (command 65).
    static QString weightUnitText(int unit);

    // Controller commands whose replies set up the panel's form (param 0):
    // the drive type of TRIAC1, the use of TRIAC3, TRIAC4 and TRIAC5, and the
    // dosing algorithm.
    enum ConfigurationCode : quint8 {
        codeTriac1 = B358CommandTable::CODE_TRIAC1,
        codeTriac3 = B358CommandTable::CODE_TRIAC3,
        codeTriac4 = B358CommandTable::CODE_TRIAC4,
        codeTriac5 = B358CommandTable::CODE_TRIAC5,
        codeAlgorithm = B358CommandTable::CODE_ALGORITHM,
    };

    B358(SerialPort* port, int address0, int address1, int address2, int address3,
         bool routedAddressing, bool active, bool needsChecking, QObject* parent = nullptr);
    ~B358() override;

    void createCommands() override;
    // Fills the error and work-phase texts (translated in the context B358);
    // called again after a language change.
    void fillErrorAndStateTexts();

    // The status bits and configuration values of the latest replies (see
    // statusReceived, configurationReceived); hasStatus is false before the
    // first reply.
    struct LatestStatus {
        bool hasStatus = false;
        bool working = false;
        bool hopperEmpty = false;
        QList<QPair<quint8, int>> configuration;
    };
    const LatestStatus& latestStatus() const { return m_latestStatus; }

    int weightUnit() const { return m_weightUnit; }
    int totalsUnit() const { return m_totalsUnit; }
    int weightDigits() const { return m_weightDigits; }
    int totalsDigits() const { return m_totalsDigits; }

signals:
    // Every processed reply of a known command (no-answer packets included,
    // whose status says neither): the working and hopper-empty status bits.
    void statusReceived(bool working, bool hopperEmpty);
    // A reply to one of the ConfigurationCode commands, param 0; value 0 for
    // a no-answer packet.
    void configurationReceived(quint8 code, int value);
    // The controller reported another weight unit (65, 0) or weight decimals
    // (64, 0) than before.
    void weightUnitChanged(int unit);
    void weightDigitsChanged(int digits);

protected:
    void replyHook(const VELK21DataPacket& packet, quint32 replyNumber,
                   quint32 repliesExpected) override;

private:
    // Every command whose data type is not 4 and whose code is not a time
    // (80..89) or a conveyor setting (92..95) gets `digits` as its data type
    // (1, 2 or 3; any other count gives 0).
    void retypeWeightCommands(int digits);

    LatestStatus m_latestStatus;
    int m_weightUnit = -1;
    int m_totalsUnit = -1;
    int m_weightDigits = -1;
    int m_totalsDigits = -1;
};
