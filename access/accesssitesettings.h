#pragma once
// The site's access settings in "<home>/settings/station.ini":
//   [access]
//   idle_logout_minutes = minutes without a touch before the station returns
//                         to the operator level (default 10; 0: never)
// A value that is not a whole number from 0 to kMaxIdleLogoutMinutes gives
// the default and a one-line problem text for the event log.
//
// Plain functions without state; any thread.
#include <QString>

namespace AccessSiteSettings
{
inline constexpr int kMaxIdleLogoutMinutes = 24 * 60;

struct Setting {
    int idleLogoutMinutes = 10;
    QString problem;
};
Setting read(const QString& iniPath);
} // namespace AccessSiteSettings
