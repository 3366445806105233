#pragma once
// The station's command line: --help, --version, --set-password LEVEL and
// --password-status (see PasswordCommand), nothing else. Runs before the
// application object exists (no display needed). Plain
// functions, callable from any thread; they own nothing.
#include <QString>
#include <QStringList>

namespace CommandLine
{

enum class Action { Run, Help, Version, SetPassword, PasswordStatus, Error };

struct Result {
    Action action = Action::Run;
    // What to print: the help or version text, or the error message; the
    // level for SetPassword.
    QString text;
};

// Exit status for a wrong command line.
constexpr int kUsageExitCode = 2;

// Reads the arguments after the program name.
Result parse(const QStringList& arguments);
QString helpText();
QString versionText();

// Parses argv; prints help or version on standard output (exit 0) or the
// error on standard error (exit kUsageExitCode). Returns -1 when the station
// is to start.
int handle(int argc, char** argv);

} // namespace CommandLine
