/*
 * Finds mounted volumes that an export can be written to, and names the station's folder on them.
 * mounted() walks Qt's list of mounted volumes and skips any that are invalid or not ready. It
 * keeps a volume whose mount point lies under /media/ or /run/media/, or whose block device
 * removableDevice() judges removable through sysfs.
 */
#include "ui/exportvolumes.h"

#include "ui/reportcsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>

namespace
{

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    // Reads at most 16 bytes, which is enough for a sysfs flag. A file that does not open gives an
    // empty array, and an empty array never equals "1".
    return f.open(QIODevice::ReadOnly) ? f.read(16).trimmed() : QByteArray();
}

// Linux: /dev/sdb1 -> /sys/class/block/sdb1 -> .../usbN/.../block/sdb/sdb1.
bool removableDevice(const QByteArray& device)
{
    if (!device.startsWith("/dev/"))
        return false;
    const QString name = QFileInfo(QString::fromLocal8Bit(device)).fileName();
    const QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    // A device name with no sysfs entry resolves to an empty path, for example on a system without
    // /sys/class/block, so it counts as not removable.
    if (sys.isEmpty())
        return false;
    if (sys.contains(QLatin1String("/usb")))
        return true;
    // A partition has no flag of its own; its disk is the parent folder.
    for (const QString& dir : {sys, QFileInfo(sys).path()}) {
        if (readSmallFile(dir + QStringLiteral("/removable")) == "1")
            return true;
    }
    return false;
}

} // namespace

namespace ExportVolumes
{

QList<ExportVolume> mounted()
{
    QList<ExportVolume> out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        const QString root = s.rootPath();
        const bool mediaMount = root.startsWith(QLatin1String("/media/")) ||
                                root.startsWith(QLatin1String("/run/media/"));
        if (!mediaMount && !removableDevice(s.device()))
            continue;
        ExportVolume v;
        v.rootPath = root;
        v.name = s.displayName();
        v.readOnly = s.isReadOnly();
        out << v;
    }
    return out;
}

QString stationFolderName()
{
    // Spaces become underscores in the folder name. If the result is empty, the fixed name
    // "line-station" is used instead.
    QString name = ReportCsv::dayPart(QSysInfo::machineHostName());
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("line-station") : name;
}

} // namespace ExportVolumes
