// The kernel loop of the main window: the operator's queued writes, the
// cyclic reads of the dosers and the wait for each answer. GUI thread only.
//
// Every request is followed by waitForLinkIdle(): the GUI thread blocks in a
// local QEventLoop (replies, timers and the screen keep running) until the
// doser's answer handler sets linkIdle or replyWaitTimeout runs out.
#include "app/line.h"

#include <QTimer>

#include "bus/serialschedule.h"
#include "devices/velk21device.h"
#include "station/dosertexts.h"
#include "ui/controllerpanel.h"
#include "ui_lineclass.h"

bool Line::enqueueCommand(QList<CommandQueueEntry>& list, VELK21Device* device, int code, int param,
                          const QString& data, int digits)
{
    if (!device)
        return false;
    CommandQueueEntry entry;
    entry.m_pDevice = device;
    entry.code = code;
    entry.param = param;
    entry.data = data;
    entry.digits = digits;
    return addCommandQueueEntry(list, entry);
}

void Line::setLinkIdle()
{
    linkIdle = true;
    // Every wait blocked on the link ends; nested waits return as soon as
    // control comes back to them.
    linkIdleWait.wakeAll();
}

bool Line::waitForLinkIdle()
{
    linkIdleWait.wait(linkIdle, replyWaitTimeout());
    if (linkIdle)
        return true;
    // No answer handled in time: the link is taken as idle anyway.
    ++linkWaitTimeoutCount;
    linkIdle = true;
    return false;
}

void Line::mainKernelLoop()
{
    // While the operator works on the controller panel the device polls
    // itself; the kernel stays out of its way.
    if (ui->doser_tab->isVisible())
        return;
    // A doser's full update owns the bus until it has finished.
    if (kernelBusy || fullUpdatesRunning > 0)
        return;
    kernelBusy = true;
    processUserWriteCommands();
    processSystemReadCommands();
    processDosers();
    kernelBusy = false;
}

void Line::processUserWriteCommands()
{
    if (!linkIdle)
        waitForLinkIdle();
    // Every entry queued when the pass starts is executed in this pass, in
    // queue order; entries queued during the pass's waits wait for the next.
    const QList<CommandQueueEntry> pass = userWriteQueue;
    for (const CommandQueueEntry& entry : pass) {
        const int at = userWriteQueue.indexOf(entry);
        if (at < 0)
            continue;
        userWriteQueue.removeAt(at);
        // "12,5" is 12.5; an entry that is still no number is not sent (it
        // would reach the controller as 0)
        const std::optional<double> value = DoserTexts::entryValue(entry.data);
        if (!value)
            continue;
        writeCommand(entry.m_pDevice, entry.code, entry.param, *value, entry.digits);
    }
}

void Line::processSystemReadCommands()
{
    if (!linkIdle)
        waitForLinkIdle();
    const QList<CommandQueueEntry> fast = fastPollList;
    for (const CommandQueueEntry& entry : fast)
        readCommand(entry.m_pDevice, entry.code, entry.param);

    slowPollToggle = !slowPollToggle;
    if (slowPollToggle)
        return; // turned from false to true: no slow read on this pass
    if (slowPollIndex < slowPollList.size()) {
        const CommandQueueEntry entry = slowPollList.at(slowPollIndex);
        ++slowPollIndex;
        readCommand(entry.m_pDevice, entry.code, entry.param);
    } else {
        slowPollIndex = 0;
    }
}

void Line::writeCommand(VELK21Device* device, int code, int param, double value, int digits)
{
    waitForFullUpdates();
    if (!device || !device->isActive())
        return;
    const VELK21Command key = VELK21Command::keyOnly(quint8(code), quint8(param));
    const QString text = QStringLiteral("%1").arg(value, 0, 'f', digits);
    // The device refuses a value its command cannot carry (the data type may
    // have changed since the entry was queued); then no answer will come.
    if (const Command* command = device->command(quint8(code), quint8(param)))
        if (!Command::rangeError(command->dataType(), text, text.toDouble()).isEmpty())
            return;
    linkIdle = false;
    device->setDeviceData(&key, text, 0, 0);
    waitForLinkIdle();
}

void Line::waitForFullUpdates()
{
    if (fullUpdatesRunning > 0)
        fullUpdateWait.wait(noFullUpdateRunning, fullUpdateWaitLimitMs);
}

void Line::readCommand(VELK21Device* device, int code, int param)
{
    waitForFullUpdates();
    if (!device || !device->isActive())
        return;
    linkIdle = false;
    device->getDeviceData(quint8(code), quint8(param), 0, 0);
    waitForLinkIdle();
}

int Line::replyWaitTimeout()
{
    const int ms = SerialSchedule::replyWaitTimeout();
    return ms > 0 ? ms : defaultReplyWaitTimeoutMs;
}

void Line::stopBusTraffic()
{
    for (Device* d : std::as_const(deviceList))
        d->setDeviceActive(false);
    if (kernelTimer)
        kernelTimer->stop();
    if (!linkIdle)
        waitForLinkIdle();
}

void Line::deleteDevices()
{
    // Deleting a device deletes its link, which stops the link's thread.
    const QList<Device*> devices = deviceList;
    const QList<ControllerPanel*> panels = controllerPanelList;
    deviceList.clear();
    doserPanelList.clear();
    controllerPanelList.clear();
    fullUpdatesRunning = 0;
    noFullUpdateRunning = true;
    fullUpdateWait.wakeAll();
    doserList.clear();
    fastPollList.clear();
    slowPollList.clear();
    userWriteQueue.clear();
    qDeleteAll(panels);
    qDeleteAll(devices);
}
