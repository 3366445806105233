#pragma once
// A working shift of the station's storage under power cuts (test-only).
//
// Two dosers with simulated total weight counters (one counting in 0.01 kg,
// one in grams) run passes of the history step (storage/weighthistory) on a
// clock of their own, one second a pass. Between the passes the shift does
// what a station does: alarms into the event log, period changes, password
// changes (user.sqlite and the site's master password in access.ini), a
// language switch (station.ini) and an MQTT outage whose reconnection saves
// the acknowledged sequence numbers (plant-acked.json) several times.
//
// The power goes off at an operation chosen from the seed (PowerCut), the
// disk is cut, the counters go on while the station is down, and the
// station's storage starts again on the same files. After every cut:
//  opened        every database opens and is read, and the station's own
//                opening of each succeeds;
//  integrity_ok  PRAGMA integrity_check says "ok" for every database, and
//                every row the station was told is written (Task and Batch
//                rows, event-log lines, passwords) is there;
//  history_exact after the next complete pass, for every period of every
//                doser the Task sum equals the counter difference, each
//                doser has one open period, no Task row is booked twice and
//                the event log has no duplicate line;
//  settings_whole every settings file is the version the station last wrote
//                successfully or the one it was writing at the cut, never
//                empty, torn or older.
//
// Thread affinity: main thread. Owns the station's database objects of the
// present power period.
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace PowerCutShift
{
enum class Journal { Product, Wal, Delete };

struct Options {
    std::int64_t cuts = 200;
    std::uint64_t seed = 1;
    QString home;                 // empty: a new temporary folder
    Journal journal = Journal::Product;
    std::int64_t maxOpsToCut = 300; // the cut falls in 1..maxOpsToCut operations
    int maxFailuresShown = 20;
};

struct Tally {
    std::int64_t cuts = 0;
    std::int64_t opened = 0;
    std::int64_t integrityOk = 0;
    std::int64_t historyExact = 0;
    std::int64_t settingsWhole = 0;
    std::int64_t passes = 0;
    std::int64_t operations = 0;
    std::int64_t tornCuts = 0;
    QMap<QString, std::int64_t> cutKinds; // what the power failed at, counted
    QStringList failures; // the first few, with the cut they belong to
    bool allGood() const
    {
        return opened == cuts && integrityOk == cuts && historyExact == cuts &&
               settingsWhole == cuts;
    }
};

Tally run(const Options& options);
// "powercut: cuts=N opened=N integrity_ok=N history_exact=N settings_whole=N seed=S"
QString summary(const Tally& tally, std::uint64_t seed);
} // namespace PowerCutShift
