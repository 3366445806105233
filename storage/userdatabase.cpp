#include "storage/userdatabase.h"

#include "platform/homepaths.h"
#include "storage/sqlitedatabase.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUserDatabase, "line.users")

namespace UserDatabase
{

SqliteDatabase* open(const QString& dataDir)
{
    HomePaths::ensureDir(dataDir);
    auto* db = new SqliteDatabase(dataDir + QString::fromLatin1(kFileName));
    // WAL as the station's other databases; synchronous=FULL: a changed
    // password the station has confirmed must survive a power cut (the old
    // one would otherwise open the station again), and such writes are rare.
    if (db->isOpen() && !db->isReadOnly() &&
        !db->useWriteAheadLog(SqliteDatabase::Synchronous::Full))
        qCWarning(lcUserDatabase, "%s: no write-ahead log: %s", qUtf8Printable(db->path()),
                  qUtf8Printable(db->lastError()));
    return db;
}

} // namespace UserDatabase
