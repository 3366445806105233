#pragma once
// A disk that loses power, for the power-cut harness (test-only).
//
// Everything the station writes goes through here: SQLite through the VFS
// "powercut" (a wrapper of the default VFS, registered as the default), the
// settings files through a DurableFile::Disk. Writes reach the real files at
// once, but the model keeps what a disk would still hold after a power cut:
// per file the content of every sector written since its last sync (its
// durable content) and its durable size; per folder which names were made
// durable by a folder sync (a new file, a rename, a removal). Syncs are not
// passed to the real disk: the model is what counts, and the run stays fast.
//
// Every write, sync, truncation, removal and rename is one operation. At the
// operation chosen by arm() the power goes off: that operation and every one
// after it fails. cut() then rewrites the files as the disk would hold them:
//  - Drop: every unsynced write and every name change not made durable is
//    lost;
//  - Tear: each unsynced sector is kept or lost at random (a lost sector
//    past the durable size reads as zeros), the size is the old or the new
//    one, and each name change not made durable is kept or lost at random.
// The caller closes every database connection before cut().
//
// SQLite's unix VFS syncs the folder on the first sync of a journal or WAL
// file it opened; the model does the same (it sees the open and the sync).
// The -shm file of a WAL database is memory, never synced: SQLite rebuilds it
// from the WAL when the first connection opens the database.
//
// Files written behind the model's back (a writer that bypasses the VFS and
// DurableFile, e.g. QSettings writing in place) are found at the cut by
// comparing the folder with the model: their new content counts as never
// synced, so a torn or lost file shows them up.
//
// Thread affinity: one thread (the harness runs the station's storage on
// its main thread). Owns the model; the registered VFS lives as long as the
// process.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>

namespace PowerCut
{
enum class CutMode { Drop, Tear };

// Registers the VFS as SQLite's default (once) and puts the settings disk
// into DurableFile. watchedFolders are the folders whose plain files the
// model follows (the settings folder).
void install(const QStringList& watchedFolders);

// Starts a new power period on the files as they are now: everything on disk
// counts as durable, the operation count starts at 0, the power is on and no
// cut is armed.
void powerOn();
// The power goes off at the op-th operation from now (1 = the next one);
// with onlyFiles at the op-th write, sync or rename of a plain file (the
// settings files are written far less often than the databases), or after
// a few thousand operations of any kind when no plain-file operation comes.
void arm(std::int64_t op, CutMode mode, std::uint64_t seed, bool onlyFiles = false);
bool isOff();
// What the power failed at: "db write", "db sync", "db truncate", "db
// delete", "file write", "file sync", "file rename" or "folder sync".
QString cutKind();
// Operations since powerOn().
std::int64_t operations();
// Rewrites the files as the disk holds them after the cut (see above). The
// caller has closed every database connection.
void cut();
} // namespace PowerCut
