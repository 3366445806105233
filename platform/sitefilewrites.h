#pragma once
// The station's own writes of its site files (settings the site may also
// edit by hand), kept for the watcher that logs the changes made outside the
// station (SiteFileWatcher): a file that is watched has every replacement
// the station makes noted here, with the content it replaced and the
// content it wrote, so the watcher can tell the station's writes from a
// hand edit, also a hand edit made just before the station rewrote the file.
//
// DurableFile::replace() (and so DurableFile::updateIni()) notes its writes
// by itself; a writer that changes a watched file in another way notes the
// write with an OwnWrite around it.
//
// The writer's rename and the watcher's read of a file are serialised by
// one process-wide lock, so the watcher never reads the station's new
// content without its note.
//
// Plain functions and a scoped object; any thread. Owns the notes until the
// watcher takes them. Paths are compared after QDir::cleanPath of their
// absolute form.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace SiteFileWrites
{
// One replacement by the station.
struct Write {
    bool existedBefore = false;
    QByteArray before;
    QByteArray after;
};

// At most this many notes wait per file; older ones are dropped (the
// watcher then reports the difference as an outside change, never hides
// one).
inline constexpr int kMaxNotesPerFile = 64;

// The files whose writes are noted. watch() starts noting path's writes
// (notes already waiting stay), unwatch() stops it and drops its notes once
// every watch() of the path has had its unwatch().
void watch(const QString& path);
void unwatch(const QString& path);
bool isWatched(const QString& path);

// A write of the station around which the lock is held: construct it right
// before the file is replaced (it reads the content being replaced when the
// file is watched), call done() with the written content once the new file
// is in place; without done() nothing is noted. Keep the scope short: the
// watcher waits for it. A write made before the watcher exists (at program
// start) is noted with evenUnwatched; the note waits for the watcher.
class OwnWrite
{
public:
    explicit OwnWrite(const QString& path, bool evenUnwatched = false);
    ~OwnWrite();
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;
    void done(const QByteArray& written);

private:
    QString m_path;
    bool m_watched = false;
    Write m_write;
};

// What the watcher reads of one file, under the lock: the station's writes
// since the last reading, oldest first, and the file as it is now.
struct Reading {
    QList<Write> writes;
    bool exists = false;
    bool readable = true;
    QByteArray content;
};
Reading read(const QString& path);
} // namespace SiteFileWrites
