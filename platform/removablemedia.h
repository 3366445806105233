#pragma once
// RemovableMedia: what the station does with a USB stick after it wrote to
// it.
//
// syncVolume() writes everything the system still holds for the volume that
// path is on to the stick (syncfs), so that the files, their folder entries
// and the file allocation table are all on it before anybody may pull it.
//
// eject() asks the package's eject service to unmount a stick mounted for the
// station (the service user may not unmount by itself): it connects to the
// socket of line-station-eject.socket, sends the mount point on one line and
// reads one line back, "ok" or "error: <reason>". The socket is
// kEjectSocketPath unless LINE_STATION_EJECT_SOCKET names another (tests).
//
// Thread affinity: none; both block (eject() up to kEjectTimeoutMs), so the
// screens call them from a worker thread.
#include <QString>

namespace RemovableMedia
{

inline constexpr char kEjectSocketPath[] = "/run/line-station-eject.sock";
// Longest wait for the eject service's answer: the unmount writes back what
// is left, which on a slow stick takes a while.
inline constexpr int kEjectTimeoutMs = 60000;

QString ejectSocketPath();

// True when the volume holding path is synced; else false and *error says why.
bool syncVolume(const QString& path, QString* error);

// True when the eject service unmounted mountPoint; else false and *error
// says why (its answer, or that it could not be reached).
bool eject(const QString& mountPoint, QString* error);

} // namespace RemovableMedia
