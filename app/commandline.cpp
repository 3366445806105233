/*
 * Turns the program's arguments into one action and, in handle(), carries it out before any
 * application object exists. parse() checks the two password commands first, because each must
 * stand alone, then walks the remaining arguments, where help and version compete and anything
 * else ends in an error. The Result's text holds the output, the error message or the password
 * level. handle() prints it, or hands it with the raw argv to PasswordCommand, and returns the
 * exit status, or -1 to start the window.
 */
#include "app/commandline.h"

#include "app/passwordcommand.h"

#include "buildinfo.h"
#include "platform/homepaths.h"

#include <cstdio>

namespace CommandLine
{

Result parse(const QStringList& arguments)
{
    // The first of --help/--version wins, like most tools; any other
    // argument anywhere is an error and nothing starts.
    Result result;
    // The password commands stand alone.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--set-password")) {
        // Exactly one argument after it is accepted; the level text is not checked here.
        if (arguments.size() == 2)
            return {Action::SetPassword, arguments.at(1)};
        // Both a missing level and extra arguments end here with the usage error.
        return {Action::Error, QStringLiteral("line-station: --set-password takes one level "
                                              "(adjuster, technologist or master)\n"
                                              "Try 'line-station --help'.\n")};
    }
    // Only this exact one-argument list matches; with anything else, --password-status falls into
    // the loop below and is reported as an unknown option.
    if (arguments == QStringList{QStringLiteral("--password-status")})
        return {Action::PasswordStatus, QString()};
    // Example: [--version, --help] gives Version, while [--help, -x] gives an error, because an
    // unknown argument ends the parse wherever it stands; an empty list leaves Run.
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            if (result.action == Action::Run)
                result = {Action::Help, helpText()};
        } else if (arg == QLatin1String("--version")) {
            if (result.action == Action::Run)
                result = {Action::Version, versionText()};
        } else {
            // The leading dash only changes the wording; both cases are the same error.
            const QString what = arg.startsWith(QLatin1Char('-'))
                                     ? QStringLiteral("unknown option")
                                     : QStringLiteral("unexpected argument");
            return {Action::Error, QStringLiteral("line-station: %1 '%2'\n"
                                                  "Try 'line-station --help'.\n")
                                       .arg(what, arg)};
        }
    }
    return result;
}

QString versionText()
{
    // The version comes from the build's LINE_STATION_VERSION macro.
    return QStringLiteral("line-station %1\n").arg(QLatin1String(LINE_STATION_VERSION));
}

QString helpText()
{
    // %1 and %2 are filled by the .arg() at the end with the installed home and program folders.
    return QStringLiteral(
               "Usage: line-station [--help | --version]\n"
               "       line-station --set-password adjuster|technologist|master\n"
               "       line-station --password-status\n"
               "\n"
               "Operator station of a weighing and dosing line: a full-screen (1024 x 600)\n"
               "window that polls the line's B358 dosing controller on the serial port COM1\n"
               "and keeps the weight history, event log and users in SQLite databases.\n"
               "Started without arguments it opens its window; any other argument (also\n"
               "Qt's own, such as -platform) is refused with exit status 2.\n"
               "\n"
               "Options:\n"
               "  -h, --help   print this text\n"
               "  --version    print the version\n"
               "  --set-password LEVEL\n"
               "               store the password of LEVEL (adjuster, technologist or\n"
               "               master), read from the first line of standard input;\n"
               "               an empty line switches the master password off.\n"
               "               No level above the operator opens before its password\n"
               "               is set (here, or on the screen at the first login).\n"
               "  --password-status\n"
               "               print which passwords are set\n"
               "\n"
               "Environment:\n"
               "  LINE_STATION_HOME   the home folder (see Files); when unset or empty:\n"
               "                      %1 for the program installed in\n"
               "                      %2, else the program's own folder\n"
               "  LINE_STATION_COMn   the device that the port name COMn stands for\n"
               "                      (COM1 is the controller's port); default /dev/ttyS(n-1)\n"
               "  QT_QPA_PLATFORM     Qt's display back end: xcb (X11), linuxfb (frame\n"
               "                      buffer, no X), offscreen (no screen at all)\n"
               "  QT_NO_GLIB          set to 1 (Qt's own event loop) unless set already;\n"
               "                      empty for the GLib event loop\n"
               "  QT_LOGGING_RULES    which log lines go to standard error; the debug\n"
               "                      lines of the station's categories (line.*) are off\n"
               "                      unless this or QT_LOGGING_CONF is set, e.g.\n"
               "                      QT_LOGGING_RULES=\"line.*.debug=true\" (all of them)\n"
               "                      or \"line.bus.debug=true\" (the serial bus only)\n"
               "\n"
               "Files (<home> is the home folder):\n"
               "  <home>/data/data.sqlite        weight history\n"
               "  <home>/data/log.sqlite         event log\n"
               "  <home>/data/site-files.json    fingerprints of the settings files\n"
               "  <home>/data/user.sqlite        users\n"
               "  <home>/export/                 CSV reports\n"
               "  <home>/settings/access.ini     master password (hash; none by default)\n"
               "  <home>/settings/devices.db     device parameters\n"
               "  <home>/settings/line.ini       dosers on the bus: [line] dosers=1.0.0.0, ...\n"
               "  <home>/settings/station.ini    screen language: [ui] language=ru|en;\n"
               "                                 [access] idle_logout_minutes=10 (0: never)\n"
               "  /etc/default/line-station      environment of the line-station service\n"
               "\n"
               "Signals: SIGTERM (systemctl stop) and SIGINT (Ctrl+C) close the window\n"
               "as its own close does; a second one ends the program at once.\n"
               "\n"
               "Exit status: the window's when it closes (0 also after SIGTERM or\n"
               "SIGINT); 0 after --help or --version or a stored password; 1 when a\n"
               "password cannot be stored; 2 for a wrong command line.\n")
        .arg(HomePaths::installedHome(), HomePaths::installedBinDir());
}

int handle(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to skip the program name; each argument is decoded with the local 8-bit
    // encoding.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Result result = parse(arguments);
    const QByteArray text = result.text.toLocal8Bit();
    switch (result.action) {
    case Action::Run:
        // -1 is not an exit status; it tells the caller to go on and start the station.
        return -1;
    case Action::Help:
    case Action::Version:
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        // A failed flush of standard output, for example into a closed pipe, gives exit status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::SetPassword:
        // The level from Result.text, standard input for the password and the raw argv go to
        // PasswordCommand, whose return value becomes the exit status.
        return PasswordCommand::setPassword(result.text, stdin, argc, argv);
    case Action::PasswordStatus:
        return PasswordCommand::status(argc, argv);
    case Action::Error:
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return kUsageExitCode;
    }
    // Reached only for a value outside the enum.
    return kUsageExitCode;
}

} // namespace CommandLine
