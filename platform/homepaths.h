#pragma once
// Where the station keeps its files: the home folder holds data/, export/
// and settings/. The home folder is, in this order:
//  1. LINE_STATION_HOME when it is set and not empty;
//  2. the installed home (/var/lib/line-station for a /usr install) when the
//     program runs from the folder it is installed to (/usr/bin);
//  3. the folder of the program (a run from the build folder).
// Plain functions, callable from any thread.
#include <QString>

namespace HomePaths
{
// The rule above as a pure function of its inputs. envHome is the value of
// LINE_STATION_HOME (empty when unset), programDir the folder of the running
// program, installedBinDir the folder an installed program lives in and
// installedHome that program's home. The result has no trailing slash.
QString resolveHome(const QString& envHome, const QString& programDir,
                    const QString& installedBinDir, const QString& installedHome);
// The folder an installed program lives in, and its home (compiled in).
QString installedBinDir();
QString installedHome();
// The home folder of this process, without a trailing slash.
QString home();
// "<home>/data/", "<home>/export/", "<home>/settings/" (with trailing slash).
// None of them is created here.
QString dataDir();
QString exportDir();
QString settingsDir();
// Makes the folder (and parents) when missing; true when it exists afterwards.
bool ensureDir(const QString& path);
} // namespace HomePaths
