#pragma once
// Platform layer: the program that opens the system's date and time settings.
// The command is fixed per platform and never built from outside input.
// Qt Core only; callable from any thread (it only looks at the file system).
#include <QString>
#include <QStringList>

struct DateTimeSettingsCommand {
    QString program; // absolute path; empty when the system has no such program
    QStringList arguments;
    bool isValid() const { return !program.isEmpty(); }
};

// Windows: the date and time control panel through rundll32. POSIX: the first
// installed of the usual desktop date-and-time tools; invalid when none is.
DateTimeSettingsCommand dateTimeSettingsCommand();
