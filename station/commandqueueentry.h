#pragma once
// One queued bus command of the kernel loop: the target device, code,
// parameter, the value of a write (0 for a read) and the decimal digits the
// value was rounded to when it was queued. The value is the operator's entry
// read once (CommandWrite::readEntry) when it was queued; it is coded for the
// command's data type only when it is sent. A plain value; the device is not
// owned.
#include <QList>

class VELK21Device;

struct CommandQueueEntry {
    VELK21Device* device = nullptr; // never null in a queue
    int code = 0;
    int param = 0;
    double value = 0;
    int digits = 0;

    // Equal when code, param, value and digits are equal and both devices
    // have the same name.
    bool operator==(const CommandQueueEntry& other) const;
};

// Appends entry unless an equal one is already in the list; true when added.
bool addCommandQueueEntry(QList<CommandQueueEntry>& list, const CommandQueueEntry& entry);
