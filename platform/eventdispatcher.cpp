/*
 * Sets QT_NO_GLIB and QT_XCB_NO_MITSHM to "1" only where they are unset, and does nothing on
 * Windows.
 */
#include "platform/eventdispatcher.h"

#include <QByteArray>
#include <QtGlobal>

void EventDispatcher::chooseBeforeApplication()
{
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
#endif
}
