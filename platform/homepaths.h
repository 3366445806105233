#pragma once
// Where the station keeps its files: the home folder holds data/, export/
// and settings/. LINE_STATION_HOME overrides the home folder; otherwise it is
// the folder of the program. Plain functions, callable from any thread.
#include <QString>

namespace HomePaths {
// The home folder, without a trailing slash.
QString home();
// "<home>/data/", "<home>/export/", "<home>/settings/" (with trailing slash).
// None of them is created here.
QString dataDir();
QString exportDir();
QString settingsDir();
// Makes the folder (and parents) when missing; true when it exists afterwards.
bool ensureDir(const QString& path);
} // namespace HomePaths
