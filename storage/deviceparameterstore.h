#pragma once
// DeviceParameterStore: the bus devices' parameter database "devices.db" in
// the settings folder. The file is opened (folder and file created when
// missing) once at program start and stays open until the program ends; no
// statement is run on it yet, so it holds no tables of its own.
// The empty file made here is noted as the station's own (SiteFileWrites),
// so the watcher of hand-edited site files does not report it. Access goes
// through SqliteDatabase (statements with bound parameters only).
//
// Thread affinity: GUI thread (opened by a start-up function, closed by a
// post routine of the application object). Ownership: the store owns the one
// SqliteDatabase connection of the process.
#include <QString>

class SqliteDatabase;

class DeviceParameterStore
{
public:
    // File name of the database inside the settings folder.
    static constexpr const char* fileName = "devices.db";

    // "D:/settings/" on Windows when it can be made there, otherwise the
    // home folder's "settings/" (with trailing slash).
    static QString settingsFolder();
    static QString filePath();

    // Opens the database when it is not open yet; true when open. A failure
    // is written to the standard error stream as "\nCan't open database:\n"
    // followed by SQLite's message, and nothing stays open.
    static bool open();
    static bool isOpen();
    // The open connection, or null.
    static SqliteDatabase* database();
    // Closes the connection (also done at program exit).
    static void close();
};
