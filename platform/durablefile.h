#pragma once
// Atomic, durable replacement of the station's small files (settings files,
// the acknowledged sequence numbers): the new content goes into a temporary
// file beside the target, which is synced, renamed over the target, and the
// folder is synced. A power cut at any moment leaves the old or the new file
// whole, never an empty or torn one, and once replace() returned true the new
// content survives a power cut.
//
// QSettings and QSaveFile alone do not give this: the rename they end with is
// not synced to the folder, so a write reported done can come back as the
// old file after a power cut (and a writer that truncates in place leaves an
// empty file behind).
//
// A replacement of a watched site file is noted as the station's own
// (SiteFileWrites), so the watcher of hand edits does not report it.
//
// Every file system call goes through a Disk; tests put their own Disk in
// (a model of a disk that loses what was not synced) with setDiskForTests.
//
// The temporary file is "<name>.new-<random>"; one that a power cut left
// behind is removed by the next replacement of the same file.
//
// Plain functions, callable from any thread, with one writer per file; the
// test hook is process-wide and set before any writer runs.
#include <QByteArray>
#include <QString>

#include <functional>

class QSettings;

namespace DurableFile
{
// The file system calls of a replacement. Paths are absolute or relative to
// the working folder.
class Disk
{
public:
    virtual ~Disk() = default;
    // Creates (or empties) path and writes bytes, without syncing them.
    virtual bool writeNew(const QString& path, const QByteArray& bytes, bool ownerOnly,
                          QString* error) = 0;
    // Makes the content of path durable.
    virtual bool syncFile(const QString& path, QString* error) = 0;
    // Renames from to to, replacing to.
    virtual bool rename(const QString& from, const QString& to, QString* error) = 0;
    // Makes the names in the folder durable (a rename or a removal in it).
    virtual bool syncFolder(const QString& folder, QString* error) = 0;
    // Removes a left-over temporary file; failures are ignored.
    virtual void remove(const QString& path) = 0;
};

// The operating system's disk.
Disk& systemDisk();
// Test hook: the disk used from now on; nullptr goes back to systemDisk().
void setDiskForTests(Disk* disk);

// Replaces the file at path by bytes as described above. The folder must
// exist. ownerOnly makes a new file readable by its owner only (a file that
// exists keeps the permissions it has). False (with the reason in *error)
// leaves the old file as it was, except when only the last folder sync
// failed: the new file is then in place but may not survive a power cut.
bool replace(const QString& path, const QByteArray& bytes, QString* error = nullptr,
             bool ownerOnly = false);

// Changes an INI file the way QSettings writes it, with the atomic
// replacement above: the file's content is copied to a private scratch file,
// edit changes it through QSettings (IniFormat), and the result replaces
// path. A missing file starts empty; a file that exists but cannot be read is
// left alone (false), so keys are never lost to a failed read.
bool updateIni(const QString& path, const std::function<void(QSettings&)>& edit,
               QString* error = nullptr, bool ownerOnly = false);
} // namespace DurableFile
