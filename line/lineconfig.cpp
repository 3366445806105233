#include "line/lineconfig.h"

#include "platform/homepaths.h"

LineConfig LineConfig::site()
{
    LineConfig config;
    config.dataDir = HomePaths::dataDir();
    config.settingsDir = HomePaths::settingsDir();
    config.ownThread = true;
    return config;
}
