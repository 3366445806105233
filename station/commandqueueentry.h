#pragma once
// One queued bus command of the kernel loop: the target device, code,
// parameter, the value text of a write (empty for a read) and the decimal
// digits the value is formatted with. A plain value; the device is not owned.
#include <QList>
#include <QString>

class VELK21Device;

struct CommandQueueEntry {
    VELK21Device* device = nullptr; // never null in a queue
    int code = 0;
    int param = 0;
    QString data;
    int digits = 0;

    // Equal when code, param, data and digits are equal and both devices have
    // the same name.
    bool operator==(const CommandQueueEntry& other) const;
};

// Appends entry unless an equal one is already in the list; true when added.
bool addCommandQueueEntry(QList<CommandQueueEntry>& list, const CommandQueueEntry& entry);
