#pragma once
// Removable volumes (USB sticks, memory cards) that an export can go to.
//
// mounted() asks QStorageInfo for the mounted volumes and keeps the ones the
// system marks as removable: on Linux the block device's "removable" flag or
// a USB bus in its sysfs path, or a mount point under /media or /run/media
// (where the desktop mounts sticks). The station writes into a folder named
// after itself on the volume, see stationFolderName().
//
// Thread affinity: none; plain functions.
#include <QList>
#include <QString>

struct ExportVolume {
    QString rootPath; // mount point
    QString name;     // what the operator sees (label, else the mount point)
    bool readOnly = false;
};

namespace ExportVolumes
{

QList<ExportVolume> mounted();

// The station's folder name on a stick: the host name, made safe for a file
// name ("line-station" when the host has none).
QString stationFolderName();

} // namespace ExportVolumes
