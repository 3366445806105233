/*
 * Fills the dosing controller's command table, poll lists and error and phase texts from
 * B358CommandTable, and reacts to each reply in replyHook. On each reply it stores and signals the
 * status bits and keeps the latest value of each configuration command. On weight-decimal and
 * weight-unit replies it updates the stored values and, for changed weight decimals, re-types the
 * weight commands. The constructor names the device, then fills the commands, then the texts.
 * fillErrorAndStateTexts may run again later, for example after a language change.
 */
#include "devices/b358.h"

#include <algorithm>

#include <QCoreApplication>

#include "devices/deviceslog.h"
#include "protocol/b358commandtable.h"

using namespace B358CommandTable;

B358::B358(SerialPort* port, int address0, int address1, int address2, int address3,
           bool routedAddressing, bool active, bool needsChecking, QObject* parent)
    : VELK21Device(port, address0, address1, address2, address3, routedAddressing, active,
                   needsChecking, parent)
{
    setDeviceName(tr("Дозатор"));
    createCommands();
    fillErrorAndStateTexts();
}

B358::~B358() = default;

QString B358::weightUnitText(int unit)
{
    switch (unit) {
    case UNIT_GRAM:
        return tr("г");
    case UNIT_KILOGRAM:
        return tr("кг");
    case UNIT_TONNE:
        return tr("т");
    default:
        // An unknown unit index gives an empty text.
        return QString();
    }
}

void B358::createCommands()
{
    // Clearing first lets a repeated call rebuild the table without duplicates. Poll lists refer
    // to commands by commandKey(code, param).
    clearCommands();
    for (const B358CommandTable::Row& row : B358CommandTable::rows()) {
        VELK21Command* c =
            addCommand(row.code, row.param, int(row.dataType), VELK21Command::UNCNOWNCOMANDTYPE,
                       QCoreApplication::translate("B358", row.description));
        c->setFullUpdate(row.fullUpdate);
    }
    for (const B358CommandTable::PollEntry& e : B358CommandTable::permanentPollList())
        addToPermanentList(::commandKey(e.code, e.param));
    for (const B358CommandTable::PollEntry& e : B358CommandTable::checkPollList())
        addToCheckList(::commandKey(e.code, e.param));
}

void B358::fillErrorAndStateTexts()
{
    // An error already announced stays announced: new texts (a language
    // change) must not report it, and so log it, a second time.
    QList<int> announcedErrors;
    for (auto it = errorTexts().cbegin(); it != errorTexts().cend(); ++it)
        if (!errorMark(it.key()))
            announcedErrors << it.key();
    clearErrorAndStateTexts();
    // Numbering restarts at 0 for each list, so a text's number is its position in the table.
    int n = 0;
    for (const char* text : B358CommandTable::errorTexts())
        setErrorText(n++, QCoreApplication::translate("B358", text));
    n = 0;
    for (const char* text : B358CommandTable::phaseTexts())
        setStateText(n++, QCoreApplication::translate("B358", text));
    // Puts back the marks that clearErrorAndStateTexts dropped, for the errors collected above.
    for (int number : std::as_const(announcedErrors))
        setErrorMark(number, false);
}

void B358::replyHook(const VELK21DataPacket& packet, quint32 replyNumber, quint32 repliesExpected)
{
    Q_UNUSED(replyNumber)
    Q_UNUSED(repliesExpected)
    const bool noAnswer = packet.packetOrigin == Velk21::OriginNoAnswer;
    // Every packet sets the status bits, including no-answer packets, whose status comes from
    // noAnswerPacket.
    m_latestStatus.hasStatus = true;
    m_latestStatus.working = (packet.status & STATUS_WORKING) != 0;
    m_latestStatus.hopperEmpty = (packet.status & STATUS_HOPPER_EMPTY) != 0;
    emit statusReceived(m_latestStatus.working, m_latestStatus.hopperEmpty);
    if (packet.index == PARAM_VALUE) {
        switch (packet.code) {
        case codeTriac1:
        case codeTriac3:
        case codeTriac4:
        case codeTriac5:
        case codeAlgorithm:
        {
            // The no-answer packet carries no value: 0 is announced.
            const int value = noAnswer ? 0 : int(Velk21::integerValue(packet));
            QList<QPair<quint8, int>>& config = m_latestStatus.configuration;
            // One entry per code: the old entry is removed and the new one is appended. For
            // example, [(A,1),(B,2)] with a new A=5 becomes [(B,2),(A,5)].
            config.erase(std::remove_if(config.begin(), config.end(),
                                        [&](const auto& c) { return c.first == packet.code; }),
                         config.end());
            config.append({packet.code, value});
            emit configurationReceived(packet.code, value);
            break;
        }
        default:
            break;
        }
    }

    // The digit and unit rules take only real replies.
    if (noAnswer)
        return;
    // Decoded once, for both the digit rule and the unit rule.
    const int v = int(Velk21::integerValue(packet));
    if (packet.code == CODE_DECIMAL_DIGITS) {
        if (packet.index == PARAM_OF_TOTALS) {
            // Totals values are only stored. Weight values act only on a change: reporting 2
            // decimals twice re-types and signals once.
            m_totalsDigits = v;
        } else if (packet.index == PARAM_OF_WEIGHTS && v != m_weightDigits) {
            m_weightDigits = v;
            retypeWeightCommands(v);
            emit weightDigitsChanged(v);
        }
    } else if (packet.code == CODE_WEIGHT_UNIT) {
        if (packet.index == PARAM_OF_TOTALS) {
            m_totalsUnit = v;
        } else if (packet.index == PARAM_OF_WEIGHTS && v != m_weightUnit) {
            m_weightUnit = v;
            emit weightUnitChanged(v);
        }
    }
}

void B358::retypeWeightCommands(int digits)
{
    // For example, 2 digits gives type 2, while 0 or 4 digits gives type 0.
    const int type = (digits >= 1 && digits <= 3) ? digits : 0;
    for (Command* entry : commands()) {
        auto* c = dynamic_cast<VELK21Command*>(entry);
        if (!c) {
            // Entries that are not VELK21Command are skipped with a warning.
            qCWarning(lcDevices, "ADC::replyPacketReceived dynamic_cast<const VELK21Command *> "
                                 "VELK21command ERROR");
            continue;
        }
        // UNSIGNED_INT32 commands keep their type, as do time and conveyor commands below.
        if (c->dataType() == Command_Types::UNSIGNED_INT32)
            continue;
        if (isTimeCode(c->code()) || isConveyorCode(c->code()))
            continue;
        c->setDataType(type);
    }
}
