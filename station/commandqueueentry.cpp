#include "station/commandqueueentry.h"

#include "devices/velk21device.h"

bool CommandQueueEntry::operator==(const CommandQueueEntry& other) const
{
    if (code != other.code || param != other.param || data != other.data || digits != other.digits)
        return false;
    if (m_pDevice == other.m_pDevice)
        return true;
    if (!m_pDevice || !other.m_pDevice)
        return false;
    return m_pDevice->getDeviceName() == other.m_pDevice->getDeviceName();
}

bool addCommandQueueEntry(QList<CommandQueueEntry>& list, const CommandQueueEntry& entry)
{
    if (list.contains(entry))
        return false;
    list.append(entry);
    return true;
}
