#pragma once
// The service programs the protocol test window starts for the engineer: an
// on-screen keyboard, a system monitor (task manager), the touch-screen
// calibration and a disk check.
//
// Every command is fixed here, never built from input. On Windows they are the
// system's own programs; on other systems the usual equivalents are looked up
// in PATH in a fixed order of preference, and the disk check is a read-only
// check of the device that holds the root file system.
//
// Plain functions, Qt Core only; callable from any thread.
#include <QString>
#include <QStringList>

namespace ServicePrograms
{

enum class Program { ScreenKeyboard, TaskManager, TouchCalibration, DiskCheck };

struct Command {
    QString program;       // absolute path of the executable
    QStringList arguments; // fixed arguments
    // The program writes its result to its output and ends (the disk check
    // on POSIX): its owner collects the output and shows it. Otherwise it is
    // a window of its own, started detached.
    bool collectOutput = false;
};

// Russian name for the window's messages ("экранная клавиатура" ...).
QString displayName(Program program);

// The programs looked for, in order (names or paths), for messages.
QStringList candidates(Program program);

// The command to run, or a command with an empty program when none of the
// candidates is installed (or, for the disk check, the root device is not
// known).
Command find(Program program);

// The Windows disk check for a system directory ("C:\Windows\system32"):
// cmd.exe of that directory keeping its console open over a read-only
// "chkdsk.exe d:" of the same directory, both by absolute path. Empty program
// for an empty directory.
Command windowsDiskCheck(const QString& systemDir);

} // namespace ServicePrograms
