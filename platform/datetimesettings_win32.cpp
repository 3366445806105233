#include "platform/datetimesettings.h"

// The date and time control panel. Split the way the system's own command line
// "rundll32.exe shell32.dll,Control_RunDLL timedate.cpl, ,0" is, so that the
// process's joined command line is exactly that text.
DateTimeSettingsCommand dateTimeSettingsCommand()
{
    return {QStringLiteral("C:\\WINDOWS\\system32\\rundll32.exe"),
            {QStringLiteral("shell32.dll,Control_RunDLL"), QStringLiteral("timedate.cpl,"),
             QStringLiteral(",0")}};
}
