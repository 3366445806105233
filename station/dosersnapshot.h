#pragma once
// DoserSnapshot: what a screen shows of one doser, copied by the station on
// its own thread at the moment it announces a change, so that the screen
// never reads the station's records while the station writes them. A plain
// value.
#include <QMetaType>

#include "station/doserfreshness.h"
#include "station/doserinfo.h"

struct DoserSnapshot {
    DoserInfo record;
    DoserFreshness freshness;
};

Q_DECLARE_METATYPE(DoserSnapshot)
