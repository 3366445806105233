#pragma once
// The last sequence number the broker acknowledged, per stream, kept in
// "<home>/settings/plant-acked.json" ({"doses":N, "events":N,
// "periods_open":N, "periods_close":N}). The file is replaced atomically
// and durably (DurableFile), so a crash or a power cut leaves the old or the
// new numbers, never a mix.
//
// Plain functions, callable from any thread; the publisher's worker is the
// only writer.
#include <QMap>
#include <QString>

namespace PlantSeqStore
{
inline constexpr const char* kFileName = "plant-acked.json";
inline constexpr const char* kDoses = "doses";
inline constexpr const char* kEvents = "events";
inline constexpr const char* kPeriodsOpen = "periods_open";
inline constexpr const char* kPeriodsClose = "periods_close";

// Numbers by stream; a missing file gives an empty map. *error (when given)
// is set when the file exists but cannot be read or is not ours.
QMap<QString, qint64> load(const QString& path, QString* error = nullptr);
// Writes the numbers; false (with *error) when the file could not be written.
bool save(const QString& path, const QMap<QString, qint64>& seqs, QString* error = nullptr);
} // namespace PlantSeqStore
