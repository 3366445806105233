/*
 * Reads the idle-logout minutes from the station's INI file, falling back to the session's default
 * and describing a bad value in a problem text for the event log.
 */
#include "access/accesssitesettings.h"

#include "access/accesssession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace AccessSiteSettings
{

Setting read(const QString& iniPath)
{
    Setting s;
    s.idleLogoutMinutes = AccessSession::kDefaultIdleLogoutMinutes;
    // A missing file or key gives the default with no problem text.
    if (!QFileInfo::exists(iniPath))
        return s;
    const QSettings file(iniPath, QSettings::IniFormat);
    const QString key = QStringLiteral("access/idle_logout_minutes");
    if (!file.contains(key))
        return s;
    const QString text = file.value(key).toString().trimmed();
    bool ok = false;
    const int minutes = text.toInt(&ok);
    // Example: " 15 " gives 15; "-5", "1441" or "ten" give the default and a problem text.
    if (ok && minutes >= 0 && minutes <= kMaxIdleLogoutMinutes) {
        s.idleLogoutMinutes = minutes;
        return s;
    }
    s.problem = QCoreApplication::translate(
                    "AccessSiteSettings",
                    "%1: неверное значение [access] idle_logout_minutes \"%2\", принято %3 мин")
                    .arg(QFileInfo(iniPath).fileName(), text)
                    .arg(s.idleLogoutMinutes);
    return s;
}

} // namespace AccessSiteSettings
