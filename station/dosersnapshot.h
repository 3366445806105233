#pragma once
// DoserSnapshot: what a screen shows of one doser, copied by the station on
// its own thread at the moment it announces a change, so that the screen
// never reads the station's records while the station writes them. A plain
// value.
#include <QDateTime>
#include <QMetaType>

#include <tuple>

#include "station/doserfreshness.h"
#include "station/doserinfo.h"

struct DoserSnapshot {
    DoserInfo record;
    DoserFreshness freshness;

    // What a screen can show is the same in both: every field of the
    // record but the station's own bookkeeping of the counter (when it was
    // read, how the history follows it), and the freshness (its time of the
    // last good reading only while the values are not current, where it is
    // shown). The station announces a doser only when this changes.
    static bool sameOnScreen(const DoserSnapshot& a, const DoserSnapshot& b)
    {
        const auto shown = [](const DoserSnapshot& s) {
            const DoserInfo& r = s.record;
            return std::make_tuple(
                r.batchId, r.address, r.doserId, r.isWorking, r.hasError, r.lastErrorCode,
                r.needTaskResum, r.decimalDigits, r.weightUnit, r.doseWeight, r.tolerancePlus,
                r.toleranceMinus, r.productivity, r.uploadPeriod, r.algorithm,
                r.throughWeightMode, r.weight, r.batchWeight, r.loggedBatchWeight,
                r.totalWeightCounter, r.totalDoses, r.measuredProductivity, r.fillingTempo,
                r.uploadTime, r.productivityControl, r.counterRead, r.decimalDigitsRead,
                r.weightUnitRead, s.freshness.reason(), s.freshness.lostSince(),
                s.freshness.isCurrent() ? QDateTime() : s.freshness.lastGoodReading());
        };
        return shown(a) == shown(b);
    }
};

Q_DECLARE_METATYPE(DoserSnapshot)
