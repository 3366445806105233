/*
 * Simulates a disk that loses power, for SQLite and for the plain settings files. A VFS wraps the
 * default one, and a DurableFile::Disk wraps the system disk; both pass writes straight to the
 * real files while a model records what a disk would still hold. Writes, syncs, truncations,
 * database deletes and renames first call g_power.operation(), which counts them and switches the
 * power off at the armed count. powerOn() resets the model from the files as they are, arm()
 * chooses the cut, and cut() rewrites every modelled file to its after-cut image in Drop or Tear
 * mode.
 */
#include "powercut/powercut.h"

#include "platform/durablefile.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cstring>
#include <map>
#include <string>

namespace PowerCut
{
namespace
{

// Sector of the plain files: the smallest unit a disk writes whole.
constexpr qint64 kPlainSector = 512;
// A cut aimed at a plain-file operation comes at the latest after this many
// operations of any kind.
constexpr std::int64_t kBackstopOperations = 3000;

// Power state shared by the SQLite half and the plain-file half; every counted operation goes
// through operation().
struct Power {
    std::int64_t ops = 0;
    // An absolute count, compared with >=, so it is set relative to ops or fileOps by arm().
    std::int64_t cutAt = 0; // 0 = not armed
    bool off = false;
    CutMode mode = CutMode::Drop;
    // Reseeded by arm(); coin() draws happen in the order cutDatabases then cutPlainFiles, so one
    // seed over the same operations gives the same torn files.
    std::mt19937_64 rng{1};
    bool coin() { return (rng() & 1) != 0; }
    const char* cutKind = "";
    // One operation of the given kind; false when the power is off (from
    // this one on).
    std::int64_t fileOps = 0;
    bool onlyFiles = false; // cutAt counts the plain-file operations only
    std::int64_t backstop = 0; // ...and the power goes here at the latest
    // Example: with ops = 5 and cutAt = 6 (not onlyFiles), the next call makes ops 6, turns the
    // power off and fails that very operation. Calls after it return false without counting, so
    // ops stays at the cut.
    bool operation(const char* kind)
    {
        if (off)
            return false;
        ++ops;
        // Kinds beginning with "db " are SQLite operations; every other kind counts as a
        // plain-file one.
        const bool file = std::strncmp(kind, "db ", 3) != 0;
        if (file)
            ++fileOps;
        const std::int64_t count = onlyFiles ? fileOps : ops;
        // With onlyFiles, a database operation never triggers the cut even when fileOps has
        // already reached cutAt.
        const bool due = cutAt != 0 && (!onlyFiles || file) && count >= cutAt;
        // The backstop counts operations of any kind, so a run with no plain-file operation still
        // ends.
        if (due || (backstop != 0 && ops >= backstop)) {
            off = true;
            cutKind = kind;
            return false;
        }
        return true;
    }
};
Power g_power;

// ---------------------------------------------------------------- SQLite --

// What the model knows of one file SQLite opened.
struct Node {
    // False for a file created since powerOn until a folder sync of its folder.
    bool entryDurable = false; // its name survives a cut
    // Set on open from SQLite's flags; cleared after the first sync, so only that sync syncs the
    // folder.
    bool folderSyncOnSync = false; // a journal or WAL: its next sync syncs the folder
    // The size at the last sync, or the real size when the node was first created.
    qint64 durableSize = 0;
    // Refreshed on each open from the real file, and never below 512.
    int sectorSize = 4096;
    // sector -> its durable bytes (shorter than a sector at the durable end;
    // empty past the durable size), for every sector written since the sync
    std::map<qint64, std::string> saved;
};
// Keyed by the path SQLite opens. Entries outlive xClose, so reopening a file keeps its unsynced
// history.
std::map<std::string, Node> g_nodes;
// Files removed while their removal is not durable: their durable image.
std::map<std::string, std::string> g_removed;

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

// base must come first, because SQLite hands back a sqlite3_file* that is cast to File*. szOsFile
// reserves the real file's struct right after it.
struct File {
    sqlite3_file base;
    sqlite3_file* real; // follows this struct in the same allocation
    // Built with placement new in vOpen and destroyed by hand in xClose or on a failed open.
    std::string path;   // empty for SQLite's nameless temporary files
};

// Example: "/a/b/c.db" gives "/a/b"; a name without a slash gives an empty string.
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A folder sync: every name in the folder is durable, every removal too.
void folderSynced(const std::string& folder)
{
    // Every file of that folder in the model gets a durable name, opened since powerOn or not.
    for (auto& [p, n] : g_nodes)
        if (folderOf(p) == folder)
            n.entryDurable = true;
    // A durable removal has nothing left to restore, so it leaves g_removed.
    for (auto it = g_removed.begin(); it != g_removed.end();)
        it = folderOf(it->first) == folder ? g_removed.erase(it) : std::next(it);
}

// Returns empty on a failed open, the same as for an empty file.
std::string readWhole(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

void writeWhole(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes.data(), qint64(bytes.size()));
}

// Keeps the durable bytes of the sectors [offset, offset + length) that were
// not written since the last sync, before they change.
void saveSectors(Node& n, sqlite3_file* real, qint64 offset, qint64 length)
{
    // Also guards truncations to a larger size, where now - size is negative.
    if (length <= 0)
        return;
    // Example: with a sector size of 4096, offset 5000 and length 4000, the sectors are 1
    // (5000/4096) to 2 (8999/4096).
    const qint64 first = offset / n.sectorSize;
    const qint64 last = (offset + length - 1) / n.sectorSize;
    for (qint64 s = first; s <= last; ++s) {
        // Only the first write after a sync saves a sector, so saved always holds the synced
        // bytes, not those of an earlier unsynced write.
        if (n.saved.count(s))
            continue;
        const qint64 at = s * n.sectorSize;
        std::string bytes;
        // A sector wholly past the durable size saves an empty string; at the cut it reads as
        // zeros.
        if (at < n.durableSize) {
            // Example: with a durable size of 6000, sector 1 starts at 4096 and keeps 1904 bytes.
            bytes.resize(size_t(qMin<qint64>(n.sectorSize, n.durableSize - at)));
            // a short read fills with zeros, which is what the disk holds
            real->pMethods->xRead(real, bytes.data(), int(bytes.size()), at);
        }
        n.saved.emplace(s, std::move(bytes));
    }
}

// The file as the disk holds it after a cut: every unsynced sector lost, or
// (tear) each kept or lost at random, and the old or (tear) maybe the new size.
std::string imageAfterCut(const Node& n, const std::string& now, bool tear)
{
    // Drop always goes back to the durable size; Tear picks the old or the current size with one
    // coin.
    const qint64 size = (tear && g_power.coin()) ? qint64(now.size()) : n.durableSize;
    std::string out = now;
    // Growing pads with zeros; shrinking drops the unsynced tail.
    out.resize(size_t(size), '\0');
    // Example: durable size 6000 and now 9000 after writes to sectors 1 and 2. Drop keeps 6000
    // bytes, puts back sector 1's 1904 saved bytes and skips sector 2 (8192 ≥ 6000).
    for (const auto& [s, old] : n.saved) {
        if (tear && g_power.coin())
            continue; // the new sector made it
        const qint64 at = s * n.sectorSize;
        if (at >= size)
            continue;
        const qint64 len = qMin<qint64>(n.sectorSize, size - at);
        for (qint64 i = 0; i < len; ++i)
            out[size_t(at + i)] = i < qint64(old.size()) ? old[size_t(i)] : '\0';
    }
    return out;
}

// The durable image of a file that is being removed.
std::string durableImage(const Node& n, const std::string& path)
{
    // The Drop image, with no coin drawn: what survives if the removal itself is lost.
    return imageAfterCut(n, readWhole(path), false);
}

File* fileOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}
Node* nodeOf(File* f)
{
    // SQLite's nameless temporary files get no node; their writes are not modelled and the cut
    // leaves them alone.
    if (f->path.empty())
        return nullptr;
    auto it = g_nodes.find(f->path);
    return it == g_nodes.end() ? nullptr : &it->second;
}

int xClose(sqlite3_file* f)
{
    File* p = fileOf(f);
    const int rc = p->real->pMethods ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
    // SQLite owns this memory and frees it without running destructors, so the string built in
    // vOpen is destroyed here.
    p->path.~basic_string();
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    // Reads are not counted as operations, but they fail once the power is off.
    if (g_power.off)
        return SQLITE_IOERR_READ;
    File* p = fileOf(f);
    return p->real->pMethods->xRead(p->real, buf, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    File* p = fileOf(f);
    // Read before operation(), which sets off when this write is the one that cuts.
    const bool wasOn = !g_power.off;
    const bool on = g_power.operation("db write");
    // The write the power fails at still reaches the disk in part when the
    // cut tears: it is written and left unsynced.
    const bool partly = wasOn && !on && g_power.mode == CutMode::Tear;
    if (!on && !partly)
        return SQLITE_IOERR_WRITE;
    // The sectors are saved before the real write, so they hold the bytes from before it.
    if (Node* n = nodeOf(p))
        saveSectors(*n, p->real, offset, amount);
    const int rc = p->real->pMethods->xWrite(p->real, buf, amount, offset);
    // A partial write reaches the disk, but SQLite still sees it fail.
    return on ? rc : SQLITE_IOERR_WRITE;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    File* p = fileOf(f);
    if (!g_power.operation("db truncate"))
        return SQLITE_IOERR_TRUNCATE;
    if (Node* n = nodeOf(p)) {
        sqlite3_int64 now = 0;
        p->real->pMethods->xFileSize(p->real, &now);
        // Saves the sectors from the new size up to the old end, so a cut can restore the
        // truncated bytes. Growing saves nothing.
        saveSectors(*n, p->real, size, now - size);
    }
    return p->real->pMethods->xTruncate(p->real, size);
}
int xSync(sqlite3_file* f, int)
{
    File* p = fileOf(f);
    if (!g_power.operation("db sync"))
        return SQLITE_IOERR_FSYNC;
    // Not passed on: what is durable is the model's business.
    if (Node* n = nodeOf(p)) {
        // The current real size becomes durable, and the saved sectors are dropped because their
        // new bytes now count as synced.
        sqlite3_int64 now = 0;
        p->real->pMethods->xFileSize(p->real, &now);
        n->saved.clear();
        n->durableSize = now;
        if (n->folderSyncOnSync) {
            n->folderSyncOnSync = false;
            folderSynced(folderOf(p->path));
        }
    }
    return SQLITE_OK;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    File* p = fileOf(f);
    return p->real->pMethods->xFileSize(p->real, size);
}
int xLock(sqlite3_file* f, int level)
{
    File* p = fileOf(f);
    return p->real->pMethods->xLock(p->real, level);
}
int xUnlock(sqlite3_file* f, int level)
{
    File* p = fileOf(f);
    return p->real->pMethods->xUnlock(p->real, level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    File* p = fileOf(f);
    return p->real->pMethods->xCheckReservedLock(p->real, out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    File* p = fileOf(f);
    return p->real->pMethods->xFileControl(p->real, op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    File* p = fileOf(f);
    return p->real->pMethods->xSectorSize(p->real);
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    File* p = fileOf(f);
    return p->real->pMethods->xDeviceCharacteristics(p->real);
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    File* p = fileOf(f);
    return p->real->pMethods->xShmMap(p->real, page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    File* p = fileOf(f);
    return p->real->pMethods->xShmLock(p->real, offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    File* p = fileOf(f);
    p->real->pMethods->xShmBarrier(p->real);
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    File* p = fileOf(f);
    return p->real->pMethods->xShmUnmap(p->real, deleteFlag);
}

// Version 2: no memory-mapped reads, so every read comes through xRead.
const sqlite3_io_methods g_methods = {
    2,           xClose,       xRead,       xWrite,
    xTruncate,   xSync,        xFileSize,   xLock,
    xUnlock,     xCheckReservedLock, xFileControl, xSectorSize,
    xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
    xShmUnmap,   nullptr,      nullptr};

// pMethods is null before anything can fail, so SQLite does not call xClose on a failed open.
int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* p = fileOf(f);
    p->real = reinterpret_cast<sqlite3_file*>(p + 1);
    // SQLite passes no name for its temporary files.
    new (&p->path) std::string(name ? name : "");
    p->base.pMethods = nullptr;
    // Opening is not counted as an operation, but it fails once the power is off.
    if (g_power.off) {
        p->path.~basic_string();
        return SQLITE_IOERR;
    }
    // Checked before the real open, which may create the file. A file it creates has no durable
    // name until a folder sync.
    const bool existed = name && QFileInfo::exists(QString::fromUtf8(name));
    const int rc = g_real->xOpen(g_real, name, p->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        p->path.~basic_string();
        return rc;
    }
    p->base.pMethods = &g_methods;
    if (!p->path.empty()) {
        // A file reopened since powerOn keeps its model; only a new node takes its state from the
        // disk.
        auto [it, fresh] = g_nodes.try_emplace(p->path);
        Node& n = it->second;
        if (fresh) {
            n.entryDurable = existed;
            sqlite3_int64 size = 0;
            if (existed)
                p->real->pMethods->xFileSize(p->real, &size);
            n.durableSize = size;
        }
        n.sectorSize = qMax(512, p->real->pMethods->xSectorSize(p->real));
        // Journals, WAL files and super-journals sync their folder on their first sync, as the
        // unix VFS does.
        if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL))
            n.folderSyncOnSync = true;
    }
    return SQLITE_OK;
}

int vDelete(sqlite3_vfs*, const char* name, int syncFolder)
{
    if (!g_power.operation("db delete"))
        return SQLITE_IOERR_DELETE;
    const std::string path(name);
    auto it = g_nodes.find(path);
    if (it != g_nodes.end()) {
        // Only the first durable image of a path is kept. A name that was never durable has
        // nothing to come back after a cut.
        if (it->second.entryDurable && !g_removed.count(path))
            g_removed[path] = durableImage(it->second, path);
        g_nodes.erase(it);
    } else if (!g_removed.count(path) && QFileInfo::exists(QString::fromStdString(path))) {
        g_removed[path] = readWhole(path); // there since the power came on
    }
    // The real folder sync is not asked for; the model applies it below.
    const int rc = g_real->xDelete(g_real, name, 0);
    if (syncFolder)
        folderSynced(folderOf(path));
    return rc;
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_real->xAccess(g_real, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name)
{
    return g_real->xDlOpen(g_real, name);
}
void vDlError(sqlite3_vfs*, int n, char* out)
{
    g_real->xDlError(g_real, n, out);
}
void (*vDlSym(sqlite3_vfs*, void* h, const char* sym))(void)
{
    return g_real->xDlSym(g_real, h, sym);
}
void vDlClose(sqlite3_vfs*, void* h)
{
    g_real->xDlClose(g_real, h);
}
int vRandomness(sqlite3_vfs*, int n, char* out)
{
    return g_real->xRandomness(g_real, n, out);
}
int vSleep(sqlite3_vfs*, int us)
{
    return g_real->xSleep(g_real, us);
}
int vCurrentTime(sqlite3_vfs*, double* out)
{
    return g_real->xCurrentTime(g_real, out);
}
int vGetLastError(sqlite3_vfs*, int n, char* out)
{
    return g_real->xGetLastError(g_real, n, out);
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

// All images are read before any file is rewritten, so writing one path cannot change what another
// reads.
void cutDatabases(bool tear)
{
    std::map<std::string, std::string> finals; // path -> content; absent = no file
    std::map<std::string, bool> present;
    for (const auto& [path, n] : g_nodes) {
        // Under Tear, a name that is not durable still survives on a coin.
        const bool keepName = n.entryDurable || (tear && g_power.coin());
        if (keepName) {
            finals[path] = imageAfterCut(n, readWhole(path), tear);
            present[path] = true;
        } else if (g_removed.count(path) && (!tear || g_power.coin())) {
            finals[path] = g_removed[path]; // the old file under that name is back
            present[path] = true;
        } else {
            present[path] = false;
        }
    }
    // Removed paths the model no longer opens: each durable image is restored, under Tear on a
    // coin.
    for (const auto& [path, image] : g_removed) {
        if (present.count(path))
            continue;
        if (!tear || g_power.coin()) {
            finals[path] = image;
            present[path] = true;
        }
    }
    for (const auto& [path, there] : present) {
        if (there)
            writeWhole(path, finals[path]);
        else
            QFile::remove(QString::fromStdString(path));
    }
}

// ------------------------------------------------------------ plain files --

struct Inode {
    // current is the content the name now holds; durable is what a cut keeps under Drop.
    QByteArray current;
    QByteArray durable;
};
// A name change in a folder: name -> inode (or removed when inode < 0), and
// the name a rename took the inode from.
struct NameChange {
    QString name;
    // -1 marks a removal; from is empty unless the change is a rename.
    int inode = -1;
    QString from;
};
// pending holds the changes since the last folder sync, in order; applying them to durable gives
// current.
struct Folder {
    QMap<QString, int> current;
    QMap<QString, int> durable;
    QList<NameChange> pending;
};
// Only watched folders, set up by powerOn; files anywhere else are not modelled.
QMap<QString, Folder> g_folders; // absolute path -> folder
// An inode's number is its index. Inodes are only appended, never removed, until powerOn.
QList<Inode> g_inodes;

QByteArray readPlain(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Null for a path outside the watched folders; name is set only when the folder is found.
Folder* folderOfPlain(const QString& path, QString* name)
{
    const QFileInfo fi(path);
    auto it = g_folders.find(QDir::cleanPath(fi.absolutePath()));
    if (it == g_folders.end())
        return nullptr;
    *name = fi.fileName();
    return &it.value();
}

void applyChange(QMap<QString, int>& names, const NameChange& c)
{
    // A rename drops the old name first, so renaming onto an existing name replaces it.
    if (!c.from.isEmpty())
        names.remove(c.from);
    if (c.inode >= 0)
        names[c.name] = c.inode;
    else
        names.remove(c.name);
}

class SimDisk final : public DurableFile::Disk
{
public:
    // If the real write fails, the model stays as it was. A new inode starts with empty durable
    // content, since none of it is synced yet.
    bool writeNew(const QString& path, const QByteArray& bytes, bool ownerOnly,
                  QString* error) override
    {
        if (!g_power.operation("file write"))
            return powerFailure(error);
        if (!DurableFile::systemDisk().writeNew(path, bytes, ownerOnly, error))
            return false;
        QString name;
        if (Folder* f = folderOfPlain(path, &name)) {
            g_inodes.append(Inode{bytes, QByteArray()});
            const NameChange c{name, int(g_inodes.size() - 1), QString()};
            applyChange(f->current, c);
            f->pending.append(c);
        }
        return true;
    }
    bool syncFile(const QString& path, QString* error) override
    {
        if (!g_power.operation("file sync"))
            return powerFailure(error);
        QString name;
        // Syncing a path the model does not know still counts as an operation, but changes
        // nothing.
        if (Folder* f = folderOfPlain(path, &name); f && f->current.contains(name)) {
            Inode& i = g_inodes[f->current.value(name)];
            i.durable = i.current;
        }
        return true;
    }
    bool rename(const QString& from, const QString& to, QString* error) override
    {
        if (!g_power.operation("file rename"))
            return powerFailure(error);
        if (!DurableFile::systemDisk().rename(from, to, error))
            return false;
        QString fromName;
        QString toName;
        Folder* f = folderOfPlain(from, &fromName);
        // Only renames within one watched folder of a name the model knows are modelled.
        if (f && f == folderOfPlain(to, &toName) && f->current.contains(fromName)) {
            const NameChange c{toName, f->current.value(fromName), fromName};
            applyChange(f->current, c);
            f->pending.append(c);
        }
        return true;
    }
    bool syncFolder(const QString& folder, QString* error) override
    {
        if (!g_power.operation("folder sync"))
            return powerFailure(error);
        auto it = g_folders.find(QDir::cleanPath(QDir(folder).absolutePath()));
        if (it != g_folders.end()) {
            // Every change to the folder's names becomes durable at once.
            it->durable = it->current;
            it->pending.clear();
        }
        return true;
    }
    void remove(const QString& path) override
    {
        // Not counted as an operation; once the power is off it does nothing.
        if (g_power.off)
            return;
        QFile::remove(path);
        QString name;
        if (Folder* f = folderOfPlain(path, &name); f && f->current.contains(name)) {
            const NameChange c{name, -1, QString()};
            applyChange(f->current, c);
            f->pending.append(c);
        }
    }

private:
    // Every counted SimDisk call fails with this message once the power is off.
    static bool powerFailure(QString* error)
    {
        *error = QStringLiteral("power cut");
        return false;
    }
};
SimDisk g_simDisk;

// Example: durable 700 bytes and current 1200. Tear keeps either size, then each 512-byte sector
// is either the current bytes or the durable ones, with zeros past 700.
QByteArray tornPlain(const Inode& i, bool tear)
{
    if (!tear)
        return i.durable;
    const qsizetype size = g_power.coin() ? i.current.size() : i.durable.size();
    // With truncate set, this cuts or zero-pads the current bytes to exactly size.
    QByteArray out = i.current.leftJustified(size, '\0', true);
    for (qsizetype at = 0; at < size; at += kPlainSector) {
        if (g_power.coin())
            continue; // the new sector made it
        for (qsizetype k = at; k < qMin<qsizetype>(size, at + kPlainSector); ++k)
            out[k] = k < i.durable.size() ? i.durable.at(k) : '\0';
    }
    return out;
}

void cutPlainFiles(bool tear)
{
    for (auto it = g_folders.begin(); it != g_folders.end(); ++it) {
        Folder& f = it.value();
        // What others wrote behind the model's back counts as never synced.
        const QStringList real = filesIn(it.key());
        for (const QString& name : real) {
            const QByteArray bytes = readPlain(it.key() + QLatin1Char('/') + name);
            if (f.current.contains(name)) {
                g_inodes[f.current.value(name)].current = bytes;
            } else {
                // A file not known to the model becomes a new, never-synced inode with a pending
                // name.
                g_inodes.append(Inode{bytes, QByteArray()});
                const NameChange c{name, int(g_inodes.size() - 1), QString()};
                applyChange(f.current, c);
                f.pending.append(c);
            }
        }
        // A name in the model with no file on disk becomes a pending removal.
        for (const QString& name : f.current.keys()) {
            if (!real.contains(name)) {
                const NameChange c{name, -1, QString()};
                applyChange(f.current, c);
                f.pending.append(c);
            }
        }
        // The names: the durable ones, and (tear) the first few changes.
        QMap<QString, int> names = f.durable;
        if (tear) {
            // kept lies in 0..pending.size(), and only a prefix of pending is applied, so a later
            // change never survives without the earlier ones.
            const qsizetype kept = qsizetype(g_power.rng() % quint64(f.pending.size() + 1));
            for (qsizetype k = 0; k < kept; ++k)
                applyChange(names, f.pending.at(k));
        }
        // Files whose name is lost by the cut are deleted.
        for (const QString& name : real)
            if (!names.contains(name))
                QFile::remove(it.key() + QLatin1Char('/') + name);
        // Every surviving name is rewritten, Drop with its durable bytes, Tear with torn bytes.
        for (auto n = names.begin(); n != names.end(); ++n) {
            QFile out(it.key() + QLatin1Char('/') + n.key());
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(tornPlain(g_inodes.at(n.value()), tear));
        }
    }
}

// Cleaned absolute paths, so they match the keys folderOfPlain looks up.
QStringList g_watched;

} // namespace

void install(const QStringList& watchedFolders)
{
    // The VFS is registered only once. The watched folders and the DurableFile disk are set again
    // on each call.
    if (!g_real) {
        // The default VFS at the first install; after registration with makeDflt 1, the wrapper
        // becomes the default.
        g_real = sqlite3_vfs_find(nullptr);
        std::memset(&g_vfs, 0, sizeof g_vfs);
        // Version 2 ends at xCurrentTimeInt64, the last method set here.
        g_vfs.iVersion = 2;
        // Room for the File header followed by the real VFS's file struct.
        g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "powercut";
        g_vfs.xOpen = vOpen;
        g_vfs.xDelete = vDelete;
        g_vfs.xAccess = vAccess;
        g_vfs.xFullPathname = vFullPathname;
        g_vfs.xDlOpen = vDlOpen;
        g_vfs.xDlError = vDlError;
        g_vfs.xDlSym = vDlSym;
        g_vfs.xDlClose = vDlClose;
        g_vfs.xRandomness = vRandomness;
        g_vfs.xSleep = vSleep;
        g_vfs.xCurrentTime = vCurrentTime;
        g_vfs.xGetLastError = vGetLastError;
        g_vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
        sqlite3_vfs_register(&g_vfs, 1);
    }
    g_watched.clear();
    for (const QString& f : watchedFolders)
        g_watched.append(QDir::cleanPath(QDir(f).absolutePath()));
    DurableFile::setDiskForTests(&g_simDisk);
}

// Only the counters and the armed cut are reset, not the mode or the rng. Database nodes are
// created when files are opened; watched files become inodes whose durable bytes equal their
// current bytes.
void powerOn()
{
    g_power.ops = 0;
    g_power.fileOps = 0;
    g_power.onlyFiles = false;
    g_power.backstop = 0;
    g_power.cutAt = 0;
    g_power.off = false;
    g_nodes.clear();
    g_removed.clear();
    g_inodes.clear();
    g_folders.clear();
    for (const QString& folder : std::as_const(g_watched)) {
        Folder f;
        for (const QString& name : filesIn(folder)) {
            const QByteArray bytes = readPlain(folder + QLatin1Char('/') + name);
            g_inodes.append(Inode{bytes, bytes});
            f.current[name] = int(g_inodes.size() - 1);
        }
        f.durable = f.current;
        g_folders.insert(folder, f);
    }
}

void arm(std::int64_t op, CutMode mode, std::uint64_t seed, bool onlyFiles)
{
    g_power.onlyFiles = onlyFiles;
    // Example: ops = 40 and op = 3 give cutAt = 43, the third operation from now. An op below 1
    // counts as 1.
    g_power.cutAt = (onlyFiles ? g_power.fileOps : g_power.ops) + qMax<std::int64_t>(1, op);
    // a writer that bypasses the model writes no plain-file operation
    g_power.backstop = onlyFiles ? g_power.ops + kBackstopOperations : 0;
    g_power.mode = mode;
    // Seeding here makes both the tear coins and the kept prefix of names depend only on the seed
    // and the operations.
    g_power.rng.seed(seed);
}

bool isOff()
{
    return g_power.off;
}

QString cutKind()
{
    return QString::fromLatin1(g_power.cutKind);
}

std::int64_t operations()
{
    return g_power.ops;
}

void cut()
{
    // Any call after this fails. Databases are cut before plain files, which sets the order of
    // coin draws.
    g_power.off = true;
    const bool tear = g_power.mode == CutMode::Tear;
    cutDatabases(tear);
    cutPlainFiles(tear);
}

} // namespace PowerCut
