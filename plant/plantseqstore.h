#pragma once
// The last sequence number the broker acknowledged, per stream, kept in
// "<home>/settings/plant-acked.json":
//
//   {"doses":N, "events":N, "periods_open":N, "periods_close":N,
//    "periods_close_scanned":N, "periods_close_waiting":[ids],
//    "databases":{"data.sqlite":{"identity":"…","newest":{"Task":N,"Batch":N}},
//                 "log.sqlite":{"identity":"…","newest":{"Log":N}}}}
//
// "periods_close": every period up to it is closed and its close
// acknowledged; "periods_close_scanned": every period up to it has had its
// close acknowledged except those in "periods_close_waiting" (still open, or
// their close not yet acknowledged). "databases": the identity of each
// database the numbers belong to (a random id the station keeps in it) and
// the newest row id seen per table, so that a database replaced by another
// or restored from a backup is noticed.
//
// The file is replaced atomically and durably (DurableFile), so a crash or a
// power cut leaves the old or the new numbers, never a mix.
//
// Plain functions, callable from any thread; the publisher's worker is the
// only writer.
#include <QList>
#include <QMap>
#include <QString>

namespace PlantSeqStore
{
inline constexpr const char* kFileName = "plant-acked.json";
inline constexpr const char* kDoses = "doses";
inline constexpr const char* kEvents = "events";
inline constexpr const char* kPeriodsOpen = "periods_open";
inline constexpr const char* kPeriodsClose = "periods_close";
inline constexpr const char* kPeriodsCloseScanned = "periods_close_scanned";
inline constexpr const char* kPeriodsCloseWaiting = "periods_close_waiting";
inline constexpr const char* kDatabases = "databases";

struct Database {
    QString identity;             // empty: not known
    QMap<QString, qint64> newest; // newest row id seen, by table
};

struct State {
    QMap<QString, qint64> seqs; // acknowledged, by stream key
    qint64 closesScanned = -1;  // -1: not stored
    QList<qint64> closesWaiting;
    QMap<QString, Database> databases; // by database file name
};

// Numbers by stream; a missing file gives an empty map. *error (when given)
// is set when the file exists but cannot be read or is not ours.
QMap<QString, qint64> load(const QString& path, QString* error = nullptr);
// Everything stored; a missing file gives an empty state.
State loadState(const QString& path, QString* error = nullptr);
// Writes the numbers; false (with *error) when the file could not be written.
bool save(const QString& path, const QMap<QString, qint64>& seqs, QString* error = nullptr);
bool saveState(const QString& path, const State& state, QString* error = nullptr);
} // namespace PlantSeqStore
