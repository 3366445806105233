/*
 * Installs the quiet line.* debug rule only when neither logging environment variable is set, and
 * reports whether it did.
 */
#include "platform/logrules.h"

#include <QLoggingCategory>
#include <QString>

namespace LogRules
{

bool applyDefault()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") ||
        qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        return false;
    QLoggingCategory::setFilterRules(QString::fromLatin1(kQuietRules));
    return true;
}

} // namespace LogRules
