// b358-sim: a simulated B358 dosing controller on a serial line.
#include "buildinfo.h"
#include "sim/simcontrol.h"
#include "sim/simline.h"
#include "sim/simserver.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace
{

// The text is built from its fixed parts plus the command help of SimControl, SimServer and
// SimLine. The exit status 2 it names for wrong arguments is the value usageError returns.
QString helpText()
{
    return QStringLiteral(
               "Usage: b358-sim [--link PATH | --port DEVICE] [--wire-time] [--control FIFO]\n"
               "                [--stdin | --no-stdin] [--address A.B.C.D]... [--verbose]\n"
               "\n"
               "A simulated B358 dosing controller, or a line of up to 8 of them on one port.\n"
               "Each answers the station's bus requests addressed to it (default address\n"
               "1.0.0.0) with one reply each, stores written values and runs a dosing model\n"
               "behind the action commands (17 reset error, 36/37 fill, 38 upload, 40 cycle,\n"
               "43 stop, 45 start, 47 tare, 73/74 calibration, 99 empty the bunker).\n"
               "\n"
               "Status bits of every reply: 0 last hand task done, 1 working, 2 automatic\n"
               "work (45), 4 hopper empty, 7 error; ntxt is the error number while bit 7 is\n"
               "set, else the work phase. Weights answer with the weight decimals (64,0);\n"
               "the shift and total weight counters (0,3) and (0,6) count in the totals\n"
               "unit and decimals (65,1) and (64,1); at first power-up both are kg with one\n"
               "decimal.\n"
               "\n"
               "Without --port it creates a pseudo-terminal and prints the path of its slave\n"
               "side as the first line of standard output; point the station at it, for\n"
               "example LINE_STATION_COM1=<path>. The simulator keeps the slave open itself,\n"
               "so the station may close and reopen the port at will.\n"
               "\n"
               "Options:\n"
               "  --link PATH        also make a symbolic link PATH to the pseudo-terminal\n"
               "                     (an existing link is replaced, any other file is not;\n"
               "                     the link is removed at exit)\n"
               "  --port DEVICE      serve an existing serial device (115200 8N1 raw)\n"
               "                     instead of a pseudo-terminal\n"
               "  --wire-time        delay every reply so that request and reply take the\n"
               "                     time of 30 bytes at 115200 bit/s (2.6 ms)\n"
               "  --control FIFO     read commands from the named pipe FIFO (made when\n"
               "                     missing, removed at exit if made), e.g.\n"
               "                     echo 'fault silence' > FIFO\n"
               "  --stdin            read commands from standard input; the simulator ends\n"
               "                     when standard input ends\n"
               "  --no-stdin         never read standard input\n"
               "                     (default: read it only when it is a terminal with the\n"
               "                     simulator in the foreground; a background run, a pipe,\n"
               "                     /dev/null or a file is not read)\n"
               "  --address A.B.C.D  the controller's four address levels, 0..31 each; given\n"
               "                     several times (up to 8, all different), several\n"
               "                     controllers share the line, each with its own\n"
               "                     settings, counters, faults and figures\n"
               "  --verbose          trace every received and sent byte on standard error\n"
               "  --help             print this text\n"
               "  --version          print the version\n"
               "\n"
               "Commands (one per line; each answers on standard output, one line except\n"
               "'help' and, with several controllers, a command without @):\n") +
           B358Sim::SimControl::commandHelp() + B358Sim::SimServer::lineCommandHelp() +
           B358Sim::SimLine::targetHelp() +
           QStringLiteral("\n"
                          "It ends cleanly on SIGINT, SIGTERM, SIGHUP, 'quit', and at the end of\n"
                          "standard input when that is read for commands. Exit status: 0 after a\n"
                          "clean end, 1 when the line or the control FIFO cannot be set up, 2 for\n"
                          "wrong arguments.\n");
}

// Every argument error ends here: one message on standard error with a pointer to --help, and
// status 2, which main returns unchanged.
int usageError(const QString& message)
{
    std::fprintf(stderr, "b358-sim: %s\nTry 'b358-sim --help'.\n", message.toUtf8().constData());
    return 2;
}

} // namespace

// Arguments are read strictly left to right and the first wrong one ends the run. So --help or
// --version exits with 0 only if no earlier argument failed, and arguments after them are never
// examined.
int main(int argc, char** argv)
{
    B358Sim::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        // Each argument is decoded with the local 8-bit encoding and compared whole. Abbreviations
        // and --option=value forms are not accepted and fall through to the unknown-argument
        // error.
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // This takes the next argument as the option's value and moves i past it. It fails when
        // there is no next argument, and an empty value counts as missing, so --port "" is
        // refused.
        auto value = [&](QString* out) {
            if (i + 1 >= argc)
                return false;
            *out = QString::fromLocal8Bit(argv[++i]);
            return !out->isEmpty();
        };
        // -h is accepted as a short form of --help.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            const QByteArray text = helpText().toUtf8();
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            return 0;
        } else if (arg == QLatin1String("--version")) {
            std::printf("b358-sim %s\n", LINE_STATION_VERSION);
            return 0;
        } else if (arg == QLatin1String("--link")) {
            if (!value(&options.link))
                return usageError(QStringLiteral("--link needs a path"));
        } else if (arg == QLatin1String("--port")) {
            if (!value(&options.port))
                return usageError(QStringLiteral("--port needs a device"));
        } else if (arg == QLatin1String("--control")) {
            if (!value(&options.controlFifo))
                return usageError(QStringLiteral("--control needs a path"));
        } else if (arg == QLatin1String("--address")) {
            QString text;
            B358Sim::SimAddress address;
            // A missing value and one that parseSimAddress rejects give the same message.
            if (!value(&text) || !B358Sim::parseSimAddress(text, &address))
                return usageError(QStringLiteral("--address needs A.B.C.D with levels 0..31"));
            // The duplicate check comes before the count check, so an address beyond the limit
            // that repeats an earlier one is reported as a duplicate.
            if (options.addresses.contains(address))
                return usageError(
                    QStringLiteral("--address %1 is given twice; every controller on the line "
                                   "needs its own address")
                        .arg(B358Sim::simAddressText(address)));
            // The address is refused once the list already holds MaxLineControllers entries.
            // Addresses that are accepted keep the order in which they were given.
            if (options.addresses.size() >= B358Sim::MaxLineControllers)
                return usageError(QStringLiteral("at most %1 controllers on one line (%1 "
                                                 "--address options)")
                                      .arg(B358Sim::MaxLineControllers));
            options.addresses.append(address);
        } else if (arg == QLatin1String("--wire-time")) {
            // Flags take no value, and repeating one has no further effect.
            options.wireTime = true;
        } else if (arg == QLatin1String("--stdin")) {
            // --stdin and --no-stdin may both be given, and the later one wins. With neither,
            // stdinControl keeps the value it has in ServerOptions.
            options.stdinControl = B358Sim::ServerOptions::Stdin::On;
        } else if (arg == QLatin1String("--no-stdin")) {
            options.stdinControl = B358Sim::ServerOptions::Stdin::Off;
        } else if (arg == QLatin1String("--verbose")) {
            options.verbose = true;
        } else {
            return usageError(QStringLiteral("unknown argument '%1'").arg(arg));
        }
    }
    // This is checked only after all arguments are read, so --port and --link conflict in either
    // order, and an earlier argument error is reported first.
    if (!options.port.isEmpty() && !options.link.isEmpty())
        return usageError(QStringLiteral("--link applies to a pseudo-terminal, not to --port"));

    // The process exits with whatever run() returns once the server ends.
    B358Sim::SimServer server(options);
    return server.run();
}
