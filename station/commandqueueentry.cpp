/*
 * Compares queued commands field by field and their devices by pointer or else by name;
 * addCommandQueueEntry uses this to keep duplicates out of a list.
 */
#include "station/commandqueueentry.h"

#include "devices/velk21device.h"

bool CommandQueueEntry::operator==(const CommandQueueEntry& other) const
{
    if (code != other.code || param != other.param || value != other.value || digits != other.digits)
        return false;
    // The same pointer, two nulls included, is equal without comparing names.
    if (device == other.device)
        return true;
    if (!device || !other.device)
        return false;
    return device->getDeviceName() == other.device->getDeviceName();
}

bool addCommandQueueEntry(QList<CommandQueueEntry>& list, const CommandQueueEntry& entry)
{
    if (list.contains(entry))
        return false;
    list.append(entry);
    return true;
}
