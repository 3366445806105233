#pragma once
// One doser's live values as published on "doser/<n>/state": a plain value,
// copied across threads.
#include <QDateTime>
#include <QString>

struct PlantDoserState {
    double weightKg = 0;
    double totalKg = 0;
    double perMinuteKg = 0;
    bool working = false;
    int errorCode = 0;
    QString errorText;
    QString stateText;
    bool connectionOk = true;
    // When the values were read; published as ISO 8601 with its UTC offset.
    QDateTime ts;

    // Same values; the time stamp alone is not a change.
    bool sameValues(const PlantDoserState& o) const
    {
        return weightKg == o.weightKg && totalKg == o.totalKg && perMinuteKg == o.perMinuteKg &&
               working == o.working && errorCode == o.errorCode && errorText == o.errorText &&
               stateText == o.stateText && connectionOk == o.connectionOk;
    }
};
