/*
 * Keeps a note of writes made through OwnWrite to watched files, with the file's content before
 * and after, so that read can return those notes with the file's current content. Paths are turned
 * into clean absolute keys; watch and unwatch count the watchers of each path, and the last
 * unwatch drops that path's notes. An OwnWrite holds the shared mutex from construction to
 * destruction, records the content before the write, and done appends a note, dropping the oldest
 * once a file has more than kMaxNotesPerFile. read hands out and clears the notes and reads the
 * file under the same lock, so it cannot interleave with a write in an OwnWrite's scope.
 */
#include "platform/sitefilewrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcSiteFileWrites, "line.sitefilewrites")

namespace SiteFileWrites
{
namespace
{
struct State {
    QMutex mutex;
    // the watched paths, with the number of watchers of each
    QHash<QString, int> watched;
    // path -> its notes, oldest first
    QHash<QString, QList<Write>> notes;
};

State& state()
{
    // A function-local static, constructed once on first use.
    static State s;
    return s;
}

QString key(const QString& path)
{
    // With working directory "/srv", "data/../site.ini" becomes "/srv/site.ini".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The file's content; exists false when there is no file, readable false
// when it is there but cannot be read.
void readFile(const QString& path, bool* exists, bool* readable, QByteArray* content)
{
    content->clear();
    *readable = true;
    *exists = QFileInfo::exists(path);
    if (!*exists)
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *readable = false;
        return;
    }
    *content = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *readable = false;
        content->clear();
    }
}
} // namespace

void watch(const QString& path)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    // The first watch inserts 0 and raises it to 1.
    ++s.watched[key(path)];
}

void unwatch(const QString& path)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    const QString k = key(path);
    auto it = s.watched.find(k);
    // Unknown paths are ignored; the entry stays while other watchers remain.
    if (it == s.watched.end() || --*it > 0)
        return;
    s.watched.erase(it);
    s.notes.remove(k);
}

bool isWatched(const QString& path)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.watched.contains(key(path));
}

OwnWrite::OwnWrite(const QString& path, bool evenUnwatched) : m_path(key(path))
{
    // Released only in the destructor; calling watch, read or another OwnWrite on this thread
    // while it lives would block on the mutex.
    state().mutex.lock();
    m_watched = evenUnwatched || state().watched.contains(m_path);
    if (m_watched) {
        bool readable = true;
        // An unreadable file is recorded as having existed, with empty content.
        readFile(m_path, &m_write.existedBefore, &readable, &m_write.before);
    }
}

OwnWrite::~OwnWrite()
{
    state().mutex.unlock();
}

void OwnWrite::done(const QByteArray& written)
{
    if (!m_watched)
        return;
    m_write.after = written;
    QList<Write>& list = state().notes[m_path];
    list.append(m_write);
    if (list.size() > kMaxNotesPerFile) {
        list.removeFirst();
        qCWarning(lcSiteFileWrites) << "too many writes of" << m_path << "waiting; oldest dropped";
    }
}

Reading read(const QString& path)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    Reading r;
    const QString k = key(path);
    auto it = s.notes.find(k);
    if (it != s.notes.end()) {
        // The key stays with an empty list; only unwatch removes it.
        r.writes = *it;
        it->clear();
    }
    readFile(k, &r.exists, &r.readable, &r.content);
    return r;
}

} // namespace SiteFileWrites
