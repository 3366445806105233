/*
 * Builds the site's line settings from the station's home folders, and replaces the doser list
 * with the bus addresses read from line.ini in the settings folder.
 */
#include "line/lineconfig.h"

#include "line/lineini.h"
#include "platform/homepaths.h"

LineConfig LineConfig::site()
{
    LineConfig config;
    config.dataDir = HomePaths::dataDir();
    config.settingsDir = HomePaths::settingsDir();
    config.ownThread = true;
    return config;
}

bool LineConfig::readLineIni(QString* error)
{
    const LineIni::Result result = LineIni::read(settingsDir);
    // The list is replaced, not extended: afterwards it holds exactly the dosers LineIni returned.
    dosers.clear();
    for (const BusAddress& address : result.dosers)
        dosers.append(Doser{address});
    if (error)
        *error = result.error;
    return result.ok();
}
