/*
 * Holds the process's one connection to the device parameter database in a function-local static.
 * open() creates the folder and file and keeps the connection until close() or program exit;
 * database() and isOpen() read the same static, so they give null and false before open() and
 * after close().
 */
#include "storage/deviceparameterstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "platform/homepaths.h"
#include "platform/sitefilewrites.h"
#include "storage/sqlitedatabase.h"

namespace
{
std::unique_ptr<SqliteDatabase>& connection()
{
    static std::unique_ptr<SqliteDatabase> db;
    return db;
}

void closeAtExit()
{
    DeviceParameterStore::close();
}
} // namespace

QString DeviceParameterStore::settingsFolder()
{
#ifdef Q_OS_WIN
    const QString fixed = QStringLiteral("D:/settings/");
    if (QDir().mkpath(fixed) && QDir(fixed).exists())
        return fixed;
#endif
    return HomePaths::settingsDir();
}

QString DeviceParameterStore::filePath()
{
    return settingsFolder() + QLatin1String(fileName);
}

bool DeviceParameterStore::open()
{
    if (connection())
        return true;
    const QString folder = settingsFolder();
    HomePaths::ensureDir(folder);
    const QString path = folder + QLatin1String(fileName);
    // A file made here is the station's own, not a site's change (the
    // watcher of hand edits starts after this).
    SiteFileWrites::OwnWrite own(path, true);
    // Checked before the constructor so that a file SQLite has just made, still empty, is told
    // apart from an existing one and recorded as the station's own write.
    const bool existed = QFileInfo::exists(path);
    auto db = std::make_unique<SqliteDatabase>(QDir::toNativeSeparators(path));
    if (!existed && QFileInfo(path).exists() && QFileInfo(path).size() == 0)
        own.done(QByteArray());
    if (!db->isOpen()) {
        std::fprintf(stderr, "\nCan't open database:\n%s", sqlite3_errstr(db->lastResult()));
        std::fflush(stderr);
        return false; // the connection closes with db
    }
    connection() = std::move(db);
    static bool routineAdded = false;
    // Registered once, and only when an application object exists to run post routines; a later
    // reopen reuses it.
    if (!routineAdded && QCoreApplication::instance()) {
        qAddPostRoutine(closeAtExit);
        routineAdded = true;
    }
    return true;
}

bool DeviceParameterStore::isOpen()
{
    return connection() != nullptr;
}

SqliteDatabase* DeviceParameterStore::database()
{
    return connection().get();
}

void DeviceParameterStore::close()
{
    connection().reset();
}
