#pragma once
// The dosers of the line on site: "<home>/settings/line.ini".
//
//   [line]
//   dosers=1.0.0.0, 2.0.0.0, 3.0.0.0, 4.0.0.0
//
// 1 to kMaxDosers bus addresses in doser order (doser k is the k-th
// address), each four levels 0..kMaxLevel written a.b.c.d, addressed
// directly. No file, or a file without the key: the one doser at 1.0.0.0.
// A bad file (a key other than dosers, a value that is no address list, an
// address not of the form a.b.c.d, a level out of range, an address given
// twice, an empty list or entry, more than kMaxDosers addresses, a file that
// cannot be read) is an error: Result::reason tells what is wrong, and
// Result::error is the line for the event log and the screen; the caller
// then polls nothing.
//
// The file is read with QSettings (INI format): an unquoted value with
// commas comes back as a list of trimmed items, a quoted one as one text;
// both are taken.
//
// Plain functions, callable from any thread; nothing is kept between calls.
#include <QList>
#include <QString>
#include <QVariant>

#include "protocol/busaddress.h"

namespace LineIni
{
inline constexpr const char* kFileName = "line.ini";
// The key of the address list: "dosers" in the section "line".
inline constexpr const char* kDosersKey = "line/dosers";
inline constexpr int kMaxDosers = 8;
inline constexpr int kMaxLevel = 31;

struct Result {
    // In doser order; the default line's one doser unless the file names
    // others. Empty when the file is bad.
    QList<BusAddress> dosers;
    // Empty when the file is good or absent; otherwise what is wrong.
    QString reason;
    // Empty when the file is good or absent; otherwise the one line for the
    // event log and the screen (it names the file and holds the reason).
    QString error;

    bool ok() const { return reason.isEmpty(); }
};

// The line without line.ini: one doser at 1.0.0.0.
QList<BusAddress> defaultDosers();
// Checks the value of "dosers" as QSettings returns it: a QString (one
// address, or a quoted list) or a QStringList (an unquoted list).
Result parseDosers(const QVariant& value);
// Checks the value as written after "dosers=".
Result parseDosers(const QString& text);
// Reads and checks the file at path; no file: the default line.
Result load(const QString& path);
// "<settingsDir>/line.ini".
QString filePath(const QString& settingsDir);
// load(filePath(settingsDir)).
Result read(const QString& settingsDir);
// The event-log and screen line for reason.
QString errorLine(const QString& reason);
} // namespace LineIni
