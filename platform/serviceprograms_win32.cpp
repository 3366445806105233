// Service programs on Windows: the system's own programs at fixed paths;
// the disk check runs from the system directory the system reports.
#include "platform/serviceprograms.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <windows.h>

namespace ServicePrograms
{

namespace
{
// Fixed absolute paths, not looked up; find only checks that the file exists.
const char* const oskPath = "C:\\WINDOWS\\system32\\osk.exe";
const char* const taskMgrPath = "C:\\WINDOWS\\system32\\taskmgr.exe";
const char* const calibrationPath = "C:\\Program Files\\PenMount Universal Driver\\DMCCtrl.exe";

// The Windows system directory ("C:\\Windows\\system32"), empty when the
// system does not tell it.
QString systemDirectory()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    // A result above MAX_PATH is the buffer size the call needed, so it counts as failure; for
    // "C:\Windows\system32" n is 19.
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return QString();
    return QString::fromWCharArray(buffer, int(n));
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
        return QCoreApplication::translate("ServicePrograms", "проверка диска D:");
    }
    return {};
}

QStringList candidates(Program program)
{
    switch (program) {
    case Program::ScreenKeyboard:
        return {QString::fromLatin1(oskPath)};
    case Program::TaskManager:
        return {QString::fromLatin1(taskMgrPath)};
    case Program::TouchCalibration:
        return {QString::fromLatin1(calibrationPath)};
    case Program::DiskCheck:
        // The cmd.exe path, or an empty string when the system directory is unknown.
        return {windowsDiskCheck(systemDirectory()).program};
    }
    return {};
}

Command find(Program program)
{
    if (program == Program::DiskCheck) {
        Command c = windowsDiskCheck(systemDirectory());
        // Both cmd.exe and chkdsk.exe, the second argument, must exist as files; otherwise an
        // empty Command is returned.
        if (c.program.isEmpty() || !QFileInfo(c.program).isFile() ||
            !QFileInfo(c.arguments.value(1)).isFile())
            return Command();
        return c;
    }
    Command c;
    // value(0) gives an empty string if the list is empty, which the check below turns into an
    // empty Command.
    const QString path = candidates(program).value(0);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return c;
    c.program = path;
    c.arguments = {QString()};
    return c;
}

} // namespace ServicePrograms
