// The dosers of the line: their creation, the status record's reply values
// and the full update after a restored connection. GUI thread only.
#include "app/line.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "devices/b358.h"
#include "devices/velk21device.h"
#include "ui/controllerpanel.h"
#include "ui_lineclass.h"

namespace
{
// The doser's cyclic reads: (code, param) of the fast list (every pass) and
// of the slow list (one entry every second pass), in reading order.
struct PollPair {
    int code;
    int param;
};
constexpr PollPair doserFastPoll[] = {{0, 0}, {0, 6}};
constexpr PollPair doserSlowPoll[] = {{0, 5},  {0, 8},  {32, 0}, {44, 0}, {54, 0}, {60, 0}, {64, 0},
                                      {65, 0}, {88, 0}, {33, 0}, {61, 0}, {63, 0}, {80, 0}};

QString doserIdOf(int a0, int a1, int a2, int a3)
{
    return QStringLiteral("%1%2%3%4").arg(a0).arg(a1).arg(a2).arg(a3);
}

// Milliseconds of a clock that never goes back (not the wall clock).
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

double clampedDouble(const QString& text)
{
    const double v = text.toDouble();
    return v < 0 ? 0.0 : v;
}
} // namespace

void Line::setupDosers()
{
    for (int j = 0; j < doserCount; ++j) {
        auto* doser = new B358(&m_port, j + 1, 0, 0, 0, false, true, true, this);
        doser->setNoAnswerLimit(doserNoAnswerLimit);
        doser->setFastPollInterval(doserPollIntervalMs);
        doser->setCheckPollInterval(doserPollIntervalMs);
        // The controller's panel sits on the doser tab.
        auto* panel = new ControllerPanel(doser, ui->doser_tab);
        panel->move(10, 10);
        controllerPanelList.append(panel);
        doser->setDeviceName(tr("дозатор %1").arg(j + 1));

        doserPanelList.append(doser);
        deviceList.append(doser);
        doserList.append(doser);

        doserInfo[j].address = doser->deviceNumber();
        doserInfo[j].doserId =
            doserIdOf(doser->address0(), doser->address1(), doser->address2(), doser->address3());

        connect(doser, &VELK21Device::hasConnectionOkMes, this, &Line::hasB358ConnectionOkMes);
        connect(doser, &VELK21Device::hasGotDeviceAnswerEx, this, &Line::hasB358AnswerEx);
        connectDoserAlarms(doser);

        for (const PollPair& p : doserFastPoll)
            enqueueCommand(fastPollList, doser, p.code, p.param, QString(), 0);
        for (const PollPair& p : doserSlowPoll)
            enqueueCommand(slowPollList, doser, p.code, p.param, QString(), 0);
    }

    connectOperatorCommands();

    connect(kernelTimer, &QTimer::timeout, this, &Line::mainKernelLoop, Qt::UniqueConnection);
    if (!kernelTimer->isActive())
        kernelTimer->start(kernelPeriodMs);
}

int Line::findDoser(int address0, int address1, int address2, int address3) const
{
    const QString id = doserIdOf(address0, address1, address2, address3);
    for (int i = 0; i < doserList.size(); ++i) {
        const VELK21Device* d = doserList.at(i);
        if (doserIdOf(d->address0(), d->address1(), d->address2(), d->address3()) == id)
            return i;
    }
    return -1;
}

void Line::hasB358AnswerEx(VELK21DataPacket packet, QString value, int address0, int address1,
                           int address2, int address3)
{
    const int i = findDoser(address0, address1, address2, address3);
    if (packet.packetOrigin != Velk21::OriginNoAnswer && i >= 0 && i < doserCount) {
        DoserInfo& info = doserInfo[i];
        const int code = packet.code;
        const int param = packet.index;
        switch (code) {
        case 0:
            if (param == 0)
                info.weight = value.toDouble();
            else if (param == 5)
                info.totalDoses = value.toUInt(nullptr, 10);
            else if (param == 6) {
                bool ok = false;
                const quint32 c = value.toUInt(&ok, 10);
                if (ok) {
                    info.totalWeightCounter = c;
                    info.counterRead = true;
                    info.counterReadMs = monotonicMs();
                }
            } else if (param == 8)
                info.measuredProductivity = clampedDouble(value);
            break;
        case 32:
            info.doseWeight = clampedDouble(value);
            break;
        case 33:
            info.doseFault = clampedDouble(value);
            break;
        case 44:
            info.productivity = clampedDouble(value);
            break;
        case 54:
            info.algorithm = value.toInt();
            break;
        case 60:
            info.throughWeightMode = value.toInt();
            break;
        case 61:
            info.productivityControl = value.toInt();
            break;
        case 63:
            info.downloadTemp = value.toInt();
            break;
        case 64:
            if (param == 0) {
                info.decimalDigits = value.toInt();
                info.decimalDigitsRead = true;
            }
            break;
        case 65:
            if (param == 0) {
                info.weightUnit = value.toInt();
                info.weightUnitRead = true;
            }
            break;
        case 80:
            info.uploadTime = clampedDouble(value);
            break;
        case 88:
            info.uploadPeriod = clampedDouble(value);
            break;
        default:
            break;
        }
    }
    // Ends the kernel loop's wait for the current request, whatever came.
    setLinkIdle();
}

void Line::hasB358ConnectionOkMes(QString text, int address0, int address1, int address2,
                                  int address3)
{
    const int i = findDoser(address0, address1, address2, address3);
    if (i < 0 || i >= doserCount)
        return;
    VELK21Device* doser = doserList.at(i);
    // Acted on only while the connection is not confirmed yet (and not by
    // the replies of the full update itself).
    if (!doser->needsChecking() || doser->fullUpdateRunning())
        return;
    doserInfo[i].needTaskResum = true;

    // The full update runs on the device's replies; the kernel passes stay
    // out until it has finished, and the restored connection is shown then.
    connect(
        doser, &VELK21Device::fullUpdateFinished, this,
        [this, i, text](bool) {
            --fullUpdatesRunning;
            noFullUpdateRunning = fullUpdatesRunning <= 0;
            fullUpdateWait.wakeAll();
            waitDialog->hide();
            waitProgress->show();
            showConnectionRestored(i, text);
        },
        Qt::SingleShotConnection);
    if (!doser->startFullUpdate(false)) {
        disconnect(doser, &VELK21Device::fullUpdateFinished, this, nullptr);
        return;
    }
    ++fullUpdatesRunning;
    noFullUpdateRunning = false;
    waitLabel->setText(tr("опрос параметров: %1").arg(doser->getDeviceName()));
    waitProgress->hide();
    waitDialog->show();
}
