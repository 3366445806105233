/*
 * Finds a date-and-time settings tool by trying each candidate in order with
 * QStandardPaths::findExecutable(). It returns the first one found, with its arguments, or an
 * invalid command when none is installed.
 */
#include "platform/datetimesettings.h"

#include <QStandardPaths>

namespace
{

struct Candidate {
    const char* program;
    // Up to two arguments per tool; nullptr marks an unused slot and is skipped when the command
    // is built.
    const char* arguments[2];
};

// Desktop date-and-time tools in order of preference, one row per tool; the
// first one installed on PATH is used.
const Candidate candidates[] = {
    {"gnome-control-center", {"datetime", nullptr}},
    {"systemsettings", {"kcm_clock", nullptr}},
    {"systemsettings5", {"clock", nullptr}},
    {"kcmshell6", {"kcm_clock", nullptr}},
    {"kcmshell5", {"clock", nullptr}},
    {"cinnamon-settings", {"calendar", nullptr}},
    {"budgie-control-center", {"datetime", nullptr}},
    {"unity-control-center", {"datetime", nullptr}},
    {"xfce4-datetime-settings", {nullptr, nullptr}},
    {"lxqt-admin-time", {nullptr, nullptr}},
    {"mate-time-admin", {nullptr, nullptr}},
    {"time-admin", {nullptr, nullptr}},
};

} // namespace

DateTimeSettingsCommand dateTimeSettingsCommand()
{
    for (const Candidate& c : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(c.program));
        if (path.isEmpty())
            continue;
        // findExecutable() gives an absolute path, which is what program must hold.
        DateTimeSettingsCommand command{path, {}};
        for (const char* argument : c.arguments)
            if (argument)
                command.arguments << QString::fromLatin1(argument);
        return command;
    }
    // Empty program: isValid() is false.
    return {};
}
