#include "devices/b358.h"

#include <algorithm>

#include <QCoreApplication>

#include "devices/deviceslog.h"
#include "protocol/b358commandtable.h"

namespace
{
// Status bits of a reply that a panel shows.
constexpr quint8 statusWorking = 0x02;
constexpr quint8 statusHopperEmpty = 0x10;
} // namespace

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
    case 0:
        return tr("г");
    case 1:
        return tr("кг");
    case 2:
        return tr("т");
    default:
        return QString();
    }
}

void B358::createCommands()
{
    clearCommands();
    for (const B358CommandTable::Row& row : B358CommandTable::rows()) {
        VELK21Command* c =
            addCommand(row.code, row.param, int(row.dataType), VELK21Command::UNCNOWNCOMANDTYPE,
                       QCoreApplication::translate("B358", row.description));
        c->setFullUpdate(row.fullUpdate);
    }
    for (const B358CommandTable::PollEntry& e : B358CommandTable::permanentPollList())
        addToPermanentList(commandKey(e.code, e.param));
    for (const B358CommandTable::PollEntry& e : B358CommandTable::checkPollList())
        addToCheckList(commandKey(e.code, e.param));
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
    const QString states[] = {
        tr("готов к работе"),
        tr("фиксация тары, вкл/выкл дистанцеров"),
        tr("измерение веса перед дозированием"),
        tr("измерение веса после дозирования"),
        tr("набор дозы"),
        tr("--"),
        tr("открытие шиберной заслонки набора"),
        tr("закрытие шиберной заслонки набора"),
        tr("разгрузка дозы"),
        tr("открытие шиберной заслонки разгрузки"),
        tr("закрытие шиберной заслонки разгрузки"),
        tr("работа остановлена"),
        tr("пауза, нет разрешения работы"),
        tr("ожидание времени периода"),
        tr("конвейер включен"),
        tr("подгрузка продукта"),
        tr("дозирование продукта (жидкость)"),
        tr("доливка продукта (жидкость)"),
        tr("работа по-среднему (жидкость)"),
        tr("открытие шибера"),
        tr("закрытие шибера"),
        tr("разгрузка бункера"),
    };
    int n = 0;
    for (const char* text : B358CommandTable::errorTexts())
        setErrorText(n++, QCoreApplication::translate("B358", text));
    n = 0;
    for (const QString& text : states)
        setStateText(n++, text);
    for (int number : std::as_const(announcedErrors))
        setErrorMark(number, false);
}

void B358::replyHook(const VELK21DataPacket& packet, quint32 replyNumber, quint32 repliesExpected)
{
    Q_UNUSED(replyNumber)
    Q_UNUSED(repliesExpected)
    const bool noAnswer = packet.packetOrigin == Velk21::OriginNoAnswer;
    m_latestStatus.hasStatus = true;
    m_latestStatus.working = (packet.status & statusWorking) != 0;
    m_latestStatus.hopperEmpty = (packet.status & statusHopperEmpty) != 0;
    emit statusReceived(m_latestStatus.working, m_latestStatus.hopperEmpty);
    if (packet.index == 0) {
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
    const int v = int(Velk21::integerValue(packet));
    if (packet.code == B358CommandTable::CODE_DECIMAL_DIGITS) {
        if (packet.index == 1) {
            m_totalsDigits = v;
        } else if (packet.index == 0 && v != m_weightDigits) {
            m_weightDigits = v;
            retypeWeightCommands(v);
            emit weightDigitsChanged(v);
        }
    } else if (packet.code == B358CommandTable::CODE_WEIGHT_UNIT) {
        if (packet.index == 1) {
            m_totalsUnit = v;
        } else if (packet.index == 0 && v != m_weightUnit) {
            m_weightUnit = v;
            emit weightUnitChanged(v);
        }
    }
}

void B358::retypeWeightCommands(int digits)
{
    const int type = (digits >= 1 && digits <= 3) ? digits : 0;
    for (Command* entry : commands()) {
        auto* c = dynamic_cast<VELK21Command*>(entry);
        if (!c) {
            qCWarning(lcDevices, "ADC::replyPacketReceived dynamic_cast<const VELK21Command *> "
                                 "VELK21command ERROR");
            continue;
        }
        if (c->dataType() == Command_Types::UNSIGNED_INT32)
            continue;
        const int code = c->code();
        if ((code >= 80 && code <= 89) || (code >= 92 && code <= 95))
            continue;
        c->setDataType(type);
    }
}
