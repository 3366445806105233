// Service programs on POSIX systems: the usual desktop equivalents when they
// are installed, and a read-only check of the root file system's device.
#include "platform/serviceprograms.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ServicePrograms
{

namespace
{

// Listed in order of preference, since find takes the first one installed.
QStringList names(Program program)
{
    switch (program) {
    case Program::ScreenKeyboard:
        return {QStringLiteral("onboard"), QStringLiteral("florence"),
                QStringLiteral("matchbox-keyboard"), QStringLiteral("xvkbd")};
    case Program::TaskManager:
        return {QStringLiteral("gnome-system-monitor"),
                QStringLiteral("plasma-systemmonitor"),
                QStringLiteral("ksysguard"),
                QStringLiteral("xfce4-taskmanager"),
                QStringLiteral("mate-system-monitor"),
                QStringLiteral("lxtask")};
    case Program::TouchCalibration:
        return {QStringLiteral("xinput_calibrator")};
    case Program::DiskCheck:
        return {QStringLiteral("fsck")};
    }
    return {};
}

// The device mounted on "/", from the kernel's mount table; empty when it is
// not a device node (an overlay, a network root...).
QString rootDevice()
{
    // Each line splits into device, mount point and further fields; "/dev/sda2 / ext4 rw 0 0"
    // yields "/dev/sda2", while an "overlay / ..." line is skipped. The first qualifying line
    // whose device exists wins.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!mounts.atEnd()) {
        const QList<QByteArray> f = mounts.readLine().split(' ');
        if (f.size() >= 2 && f.at(1) == "/" && f.at(0).startsWith("/dev/")) {
            const QString dev = QString::fromLocal8Bit(f.at(0));
            if (QFileInfo::exists(dev))
                return dev;
        }
    }
    return {};
}

// Searches PATH first, then /usr/sbin and /sbin in that order.
QString executable(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) // fsck lives in sbin, which is not always in PATH
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

} // namespace

QString displayName(Program program)
{
    switch (program) {
    case Program::ScreenKeyboard:
        return QCoreApplication::translate("ServicePrograms", "экранная клавиатура");
    case Program::TaskManager:
        return QCoreApplication::translate("ServicePrograms", "диспетчер задач");
    case Program::TouchCalibration:
        return QCoreApplication::translate("ServicePrograms", "калибровка экрана");
    case Program::DiskCheck:
        return QCoreApplication::translate("ServicePrograms", "проверка диска (только чтение)");
    }
    return {};
}

// For the disk check, the translated command description replaces "fsck", since the command also
// needs the root device.
QStringList candidates(Program program)
{
    QStringList list = names(program);
    if (program == Program::DiskCheck)
        list = {QCoreApplication::translate("ServicePrograms",
                                            "fsck -n <устройство корневой файловой системы>")};
    return list;
}

// Takes the first candidate found. The disk check also needs the root device and gets "-n" plus
// that device, with output collected; the other programs get no arguments.
Command find(Program program)
{
    Command c;
    for (const QString& name : names(program)) {
        const QString path = executable(name);
        if (path.isEmpty())
            continue;
        if (program == Program::DiskCheck) {
            const QString dev = rootDevice();
            // With no root device an empty command is returned even though fsck was found.
            if (dev.isEmpty())
                return c;
            c.program = path;
            c.arguments = {QStringLiteral("-n"), dev}; // report only, never repair
            c.collectOutput = true;
            return c;
        }
        c.program = path;
        return c;
    }
    return c;
}

} // namespace ServicePrograms
