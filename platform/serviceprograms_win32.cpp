// Service programs on Windows: the system's own programs at fixed paths.
#include "platform/serviceprograms.h"

#include <QFileInfo>

namespace ServicePrograms
{

namespace
{
const char* const oskPath = "C:\\WINDOWS\\system32\\osk.exe";
const char* const taskMgrPath = "C:\\WINDOWS\\system32\\taskmgr.exe";
const char* const calibrationPath = "C:\\Program Files\\PenMount Universal Driver\\DMCCtrl.exe";
const char* const cmdPath = "C:\\WINDOWS\\system32\\cmd.exe";
} // namespace

QString displayName(Program program)
{
    switch (program) {
    case Program::ScreenKeyboard:
        return QStringLiteral("экранная клавиатура");
    case Program::TaskManager:
        return QStringLiteral("диспетчер задач");
    case Program::TouchCalibration:
        return QStringLiteral("калибровка экрана");
    case Program::DiskCheck:
        return QStringLiteral("проверка диска D:");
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
        return {QString::fromLatin1(cmdPath)};
    }
    return {};
}

Command find(Program program)
{
    Command c;
    const QString path = candidates(program).value(0);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return c;
    c.program = path;
    if (program == Program::DiskCheck) {
        // A console window of its own that stays open with the result.
        c.arguments = {QStringLiteral("/k"), QStringLiteral("chkdsk.exe"), QStringLiteral("d:"),
                       QStringLiteral("/f"), QStringLiteral("/x")};
    } else {
        c.arguments = {QString()};
    }
    return c;
}

} // namespace ServicePrograms
