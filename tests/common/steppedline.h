#pragma once
// Test helper: the site's line (LINE_STATION_HOME as set at the call) run on
// the test's own thread instead of the line's thread, for the window tests
// that step passes, deliver replies by hand and read the station's records
// directly. The tests of the line on its own thread use LineConfig::site().
#include "line/lineconfig.h"

inline LineConfig steppedLine()
{
    LineConfig config = LineConfig::site();
    config.ownThread = false;
    return config;
}
