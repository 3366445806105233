#include "platform/eventdispatcher.h"

#include <QByteArray>
#include <QtGlobal>

void EventDispatcher::chooseBeforeApplication()
{
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
#endif
}
