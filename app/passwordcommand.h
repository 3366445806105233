#pragma once
// The command-line way to set the site's passwords without a screen, for the
// installer (debconf, postinst) and the first start on site:
//   line-station --set-password adjuster|technologist|master
// reads the new password from the first line of standard input (the line
// break is not part of it) and stores its salted hash: the adjuster's and the
// technologist's in the user database ("<home>/data/user.sqlite", made when
// missing), the master password in "<home>/settings/access.ini"; an empty
// line switches the master password off (and is refused for the other two).
// The change is written to the event log ("<home>/data/log.sqlite"), never
// the password. The password never appears on any output. Once the station
// has run here, a hand edit of a site file made before the command is
// logged by it, and its own write of access.ini is not taken for one.
//   line-station --password-status
// prints, one per line, "adjuster set|not set", "technologist set|not set",
// "master set|off".
//
// Runs before the GUI application exists (no display needed); it makes a
// short-lived core application so that the home folder is the program's.
// Plain functions; own nothing.
#include <QString>

#include <cstdio>

namespace PasswordCommand
{
// Exit status: 0 done, 1 failed (reason on standard error), 2 unknown level.
int setPassword(const QString& level, std::FILE* in, int argc, char** argv);
int status(int argc, char** argv);
// The longest password accepted on standard input, in bytes.
inline constexpr int kMaxPasswordBytes = 1024;
} // namespace PasswordCommand
