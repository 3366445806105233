#include "platform/removablemedia.h"

// Windows writes removable drives through ("quick removal") and the operator
// ejects them from the taskbar: nothing to do here.
namespace RemovableMedia
{

QString ejectSocketPath()
{
    return QString();
}

bool syncVolume(const QString&, QString*)
{
    return true;
}

bool eject(const QString&, QString* error)
{
    *error = QStringLiteral("not available on Windows");
    return false;
}

} // namespace RemovableMedia
