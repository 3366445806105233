/*
 * Finds the station's home folder from the environment, the program's folder and the compiled-in
 * install locations, and builds the data, export and settings paths beneath it. home() gathers the
 * inputs and canonicalises both folders, so a symbolic link to the install folder still matches.
 * It then hands them to resolveHome(), which reads nothing itself.
 */
#include "platform/homepaths.h"

#include "buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace HomePaths
{

namespace
{
QString withoutTrailingSlash(QString dir)
{
    // The size check keeps the root "/" as it is; "/srv/home//" becomes "/srv/home".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// The same folder written differently ("/usr/bin/", "/usr//bin") compares
// equal; symbolic links are resolved by the caller.
bool sameDir(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// The real path of an existing folder, else the cleaned text.
QString canonicalDir(const QString& dir)
{
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist, so the cleaned text is
    // compared instead.
    return canonical.isEmpty() ? QDir::cleanPath(dir) : canonical;
}
} // namespace

QString resolveHome(const QString& envHome, const QString& programDir,
                    const QString& installedBinDir, const QString& installedHome)
{
    if (!envHome.isEmpty())
        return withoutTrailingSlash(envHome);
    if (!installedHome.isEmpty() && sameDir(programDir, installedBinDir))
        return withoutTrailingSlash(installedHome);
    return withoutTrailingSlash(programDir);
}

QString installedBinDir()
{
    return QString::fromUtf8(LINE_STATION_INSTALL_BINDIR);
}
QString installedHome()
{
    return QString::fromUtf8(LINE_STATION_INSTALL_HOME);
}

QString home()
{
    const QString env = QString::fromLocal8Bit(qgetenv("LINE_STATION_HOME"));
    // Without an application object, applicationDirPath() cannot be asked, so the working folder
    // is taken.
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return resolveHome(env, canonicalDir(programDir), canonicalDir(installedBinDir()),
                       installedHome());
}

QString dataDir()
{
    return home() + QStringLiteral("/data/");
}
QString exportDir()
{
    return home() + QStringLiteral("/export/");
}
QString settingsDir()
{
    return home() + QStringLiteral("/settings/");
}

bool ensureDir(const QString& path)
{
    QDir d;
    return d.mkpath(path) && QDir(path).exists();
}

} // namespace HomePaths
