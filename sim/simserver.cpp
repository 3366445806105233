/*
 * Runs the simulator process. It opens the bus line (a new pseudo-terminal or a given serial
 * device), optionally links it under a fixed path, opens a control FIFO if asked, and then serves
 * everything from one ppoll loop. Bytes read from the line go to the SimLine; its replies wait in
 * m_scheduled, ordered by due time, move to m_pending when due, and are written as the line
 * accepts them. Control lines from standard input or the FIFO are answered on standard output:
 * unplug and replug are handled here and everything else goes to SimLine. The loop ends on a stop
 * signal, the end of standard input, "quit" or a line failure, and cleanUp then undoes the link,
 * the FIFO, the terminal settings and the descriptors.
 */
#include "sim/simserver.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace B358Sim
{

namespace
{

// Set by the handler to the received signal number and tested once per loop pass; volatile
// sig_atomic_t is the type a handler may write for the main flow to read.
volatile sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signal)
{
    g_stopSignal = signal;
}

void installSignalHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: ppoll() returns with EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Writing to a reader that has gone then fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    // Moved to the background of a terminal, it keeps serving the line
    // instead of being stopped.
    signal(SIGTTIN, SIG_IGN);
    // Because SIGTTIN is ignored, a background read of the terminal fails with EIO, which
    // handleControlInput turns into no longer reading standard input.
    signal(SIGTTOU, SIG_IGN);
}

bool setRaw115200(int fd)
{
    struct termios tio;
    if (tcgetattr(fd, &tio) != 0)
        return false;
    // cfmakeraw turns off echo, line editing and character translation. CLOCAL ignores the modem
    // status lines and CREAD enables the receiver. Clearing CSTOPB, PARENB and CRTSCTS gives one
    // stop bit, no parity and no hardware flow control.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // With VMIN and VTIME both 0, a read returns at once with whatever is there, matching the
    // loop's non-blocking reads.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

void printLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed at once so a program reading the answers through a pipe sees each line as it is
    // printed.
    std::fflush(stdout);
}

void printError(const QString& line)
{
    const QByteArray bytes = "b358-sim: " + line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

qint64 monotonicUs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // CLOCK_MONOTONIC does not jump with wall-clock changes; 2 s and 500000 ns give 2000500 µs.
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

namespace
{

QList<SimAddress> lineAddresses(const ServerOptions& options)
{
    if (options.addresses.isEmpty())
        return {SimAddress{1, 0, 0, 0}};
    return options.addresses;
}

} // namespace

SimServer::SimServer(const ServerOptions& options)
    : m_options(options), m_line(lineAddresses(options))
{
    m_line.setWireTime(options.wireTime);
}

SimServer::~SimServer()
{
    cleanUp();
}

bool SimServer::openPseudoTerminal()
{
    // The master side is the bus end read and written here. If a later step fails, the descriptors
    // already opened stay in the members, and cleanUp closes them.
    m_busFd = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_busFd < 0 || grantpt(m_busFd) != 0 || unlockpt(m_busFd) != 0) {
        printError(QStringLiteral("cannot create a pseudo-terminal: ") + errnoText());
        return false;
    }
    char name[256];
    if (ptsname_r(m_busFd, name, sizeof name) != 0) {
        printError(QStringLiteral("cannot name the pseudo-terminal: ") + errnoText());
        return false;
    }
    m_linePath = QString::fromLocal8Bit(name);
    // The simulator keeps a slave descriptor of its own, which handleBusInput relies on when it
    // treats a failed read as "all read".
    m_slaveFd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slaveFd < 0) {
        printError(QStringLiteral("cannot open %1: %2").arg(m_linePath, errnoText()));
        return false;
    }
    // Raw 8N1 without echo; the station's own settings replace these while it
    // has the port open and are restored when it closes it.
    if (!setRaw115200(m_slaveFd)) {
        printError(
            QStringLiteral("cannot set the line mode of %1: %2").arg(m_linePath, errnoText()));
        return false;
    }
    // The master becomes non-blocking only here, so the read and write loops end with EAGAIN
    // instead of waiting.
    fcntl(m_busFd, F_SETFL, fcntl(m_busFd, F_GETFL) | O_NONBLOCK);
    return true;
}

bool SimServer::openSerialDevice()
{
    const QByteArray path = m_options.port.toLocal8Bit();
    m_busFd = open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_busFd < 0) {
        printError(QStringLiteral("cannot open %1: %2").arg(m_options.port, errnoText()));
        return false;
    }
    struct termios saved;
    if (tcgetattr(m_busFd, &saved) == 0) {
        // The settings found are kept as raw bytes so cleanUp can put them back; if tcgetattr
        // fails, nothing is restored later.
        m_savedTermiosBytes = QByteArray(reinterpret_cast<const char*>(&saved), sizeof saved);
        m_savedTermios = true;
    }
    if (!setRaw115200(m_busFd)) {
        printError(
            QStringLiteral("cannot set the line mode of %1: %2").arg(m_options.port, errnoText()));
        return false;
    }
    m_linePath = m_options.port;
    return true;
}

bool SimServer::makeLink()
{
    const QByteArray link = m_options.link.toLocal8Bit();
    struct stat st;
    // lstat looks at the link itself, so a dangling link is still recognised, and a link that
    // points to a regular file is replaced rather than refused.
    if (lstat(link.constData(), &st) == 0) {
        // Replace an old link, never a file or anything else.
        if (!S_ISLNK(st.st_mode)) {
            printError(QStringLiteral("%1 exists and is not a symbolic link").arg(m_options.link));
            return false;
        }
        unlink(link.constData());
    }
    if (symlink(m_linePath.toLocal8Bit().constData(), link.constData()) != 0) {
        printError(QStringLiteral("cannot make the link %1: %2").arg(m_options.link, errnoText()));
        return false;
    }
    // m_linkMade lets cleanUp and unplug remove only a link this process made.
    m_linkMade = true;
    return true;
}

bool SimServer::openControlFifo()
{
    const QByteArray path = m_options.controlFifo.toLocal8Bit();
    struct stat st;
    // An existing FIFO is reused and, because m_fifoMade stays false, left in place afterwards. A
    // missing one is made with owner-only access and removed by cleanUp.
    if (lstat(path.constData(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            printError(QStringLiteral("%1 exists and is not a FIFO").arg(m_options.controlFifo));
            return false;
        }
    } else {
        if (mkfifo(path.constData(), 0600) != 0) {
            printError(QStringLiteral("cannot make the FIFO %1: %2")
                           .arg(m_options.controlFifo, errnoText()));
            return false;
        }
        m_fifoMade = true;
    }
    // Opened for writing too, so that the FIFO never reports an end when a
    // writer closes it.
    m_fifoFd = open(path.constData(), O_RDWR | O_NONBLOCK);
    if (m_fifoFd < 0) {
        printError(
            QStringLiteral("cannot open the FIFO %1: %2").arg(m_options.controlFifo, errnoText()));
        return false;
    }
    return true;
}

bool SimServer::stdinIsControl() const
{
    switch (m_options.stdinControl) {
    case ServerOptions::Stdin::On:
        return true;
    case ServerOptions::Stdin::Off:
        return false;
    case ServerOptions::Stdin::Auto:
        break;
    }
    // A terminal in whose foreground the simulator runs; never a background
    // job's terminal, /dev/null, a file or a pipe (use --stdin for a pipe).
    if (!isatty(STDIN_FILENO))
        return false;
    // The process group matches the terminal's foreground group only when the simulator runs in
    // the foreground.
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

void SimServer::cleanUp()
{
    if (m_linkMade) {
        const QByteArray link = m_options.link.toLocal8Bit();
        char target[512];
        // readlink does not terminate its result, hence the byte kept free and the explicit 0. The
        // link is removed only while it still points at this line's path, so a link repointed
        // since is left alone.
        const ssize_t n = readlink(link.constData(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = 0;
            if (QString::fromLocal8Bit(target) == m_linePath)
                unlink(link.constData());
        }
        // Flags and descriptors are reset as they are released, so a second call, as from the
        // destructor after run, does nothing.
        m_linkMade = false;
    }
    if (m_fifoFd >= 0) {
        close(m_fifoFd);
        m_fifoFd = -1;
    }
    if (m_fifoMade) {
        unlink(m_options.controlFifo.toLocal8Bit().constData());
        m_fifoMade = false;
    }
    if (m_busFd >= 0) {
        // The saved settings must go back before close, while the descriptor is still valid.
        if (m_savedTermios) {
            struct termios saved;
            std::memcpy(&saved, m_savedTermiosBytes.constData(), sizeof saved);
            tcsetattr(m_busFd, TCSANOW, &saved);
        }
        close(m_busFd);
        m_busFd = -1;
    }
    if (m_slaveFd >= 0) {
        close(m_slaveFd);
        m_slaveFd = -1;
    }
}

void SimServer::advanceModel(qint64 nowUs)
{
    // Model time is milliseconds since run started, so 1234567 µs later gives 1234.
    m_line.advanceTo((nowUs - m_startUs) / 1000);
}

void SimServer::trace(const char* direction, const QByteArray& bytes) const
{
    if (!m_options.verbose || bytes.isEmpty())
        return;
    // Each trace line shows the milliseconds since start with three decimals, the direction, and
    // the bytes as space-separated hex.
    const double ms = double(monotonicUs() - m_startUs) / 1000.0;
    std::fprintf(stderr, "%10.3f %s %s\n", ms, direction, bytes.toHex(' ').constData());
    std::fflush(stderr);
}

void SimServer::handleBusInput(qint64 nowUs)
{
    char buffer[512];
    for (;;) {
        // Reads until the non-blocking master has nothing left, handing on each chunk of up to 512
        // bytes as it arrives.
        const ssize_t n = read(m_busFd, buffer, sizeof buffer);
        if (n <= 0)
            return; // EAGAIN: all read; EIO cannot happen while our slave is open
        const QByteArray bytes(buffer, int(n));
        trace("<-", bytes);
        // The models are brought to the present before the responders see the bytes.
        advanceModel(nowUs);
        const QList<B358Responder::Output> outputs = m_line.receive(bytes, nowUs);
        for (const B358Responder::Output& output : outputs) {
            // upper_bound puts the reply after any others with the same due time, keeping their
            // production order: with due times 100, 200 and 200, a new reply due at 200 becomes
            // the fourth.
            auto at = std::upper_bound(
                m_scheduled.begin(), m_scheduled.end(), output.dueUs,
                [](qint64 due, const B358Responder::Output& o) { return due < o.dueUs; });
            m_scheduled.insert(at, output);
        }
    }
}

void SimServer::flushDueOutput(qint64 nowUs)
{
    // All replies due by nowUs move across in due order. A reply that would push the buffer past
    // MaxPendingOutput is dropped whole, never cut, and later ones may still fit.
    while (!m_scheduled.isEmpty() && m_scheduled.front().dueUs <= nowUs) {
        const QByteArray bytes = m_scheduled.takeFirst().bytes;
        trace("->", bytes);
        if (m_pending.size() + bytes.size() > MaxPendingOutput) {
            printError(QStringLiteral("nobody reads the line: reply dropped"));
            continue;
        }
        m_pending.append(bytes);
    }
    writePending();
}

void SimServer::writePending()
{
    while (!m_pending.isEmpty()) {
        // A partial write removes just the written prefix; the rest waits until poll reports
        // POLLOUT.
        const ssize_t n = write(m_busFd, m_pending.constData(), size_t(m_pending.size()));
        if (n <= 0)
            return; // EAGAIN: the line is full; retried when it can take more
        m_pending.remove(0, int(n));
    }
}

bool SimServer::handleControlInput(int fd, QByteArray& buffer, bool* endOfInput)
{
    char chunk[1024];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) {
        *endOfInput = true;
        return true;
    }
    if (n < 0) {
        // A terminal left to a background job answers EIO: stop reading it
        // rather than spin on it.
        if (errno != EAGAIN && errno != EINTR && fd == STDIN_FILENO) {
            printError(
                QStringLiteral("standard input failed (%1): no longer read").arg(errnoText()));
            m_stdinControl = false;
        }
        return true;
    }
    buffer.append(chunk, int(n));
    int newline;
    // Complete lines run in order, and any bytes after the last newline stay in the buffer for the
    // next read.
    while ((newline = buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buffer.left(newline));
        buffer.remove(0, newline + 1);
        advanceModel(monotonicUs());
        bool quit = false;
        // unplug and replug are answered here first. Any other line, an empty one included, goes
        // to the SimLine, and an empty answer prints nothing.
        QString answer = lineCommand(line);
        if (answer.isEmpty())
            answer = m_line.execute(line, &quit);
        if (!answer.isEmpty())
            printLine(answer);
        if (quit)
            return false;
    }
    // A line without end that grows beyond reason is dropped.
    if (buffer.size() > 4096)
        buffer.clear();
    return true;
}

QString SimServer::lineCommandHelp()
{
    return QStringLiteral(
        "  unplug                the pseudo-terminal goes away (the station's side hangs up)\n"
        "                        and the --link link with it\n"
        "  replug                a new pseudo-terminal; the --link link points to it\n");
}

QString SimServer::lineCommand(const QString& line)
{
    const QString command = line.trimmed();
    if (command != QLatin1String("unplug") && command != QLatin1String("replug"))
        return QString();
    // With a serial device, both commands are refused.
    if (!m_options.port.isEmpty())
        return QStringLiteral("error: %1 works on the simulator's own pseudo-terminal")
            .arg(command);
    if (command == QLatin1String("unplug")) {
        if (m_busFd < 0)
            return QStringLiteral("error: the line is unplugged already");
        if (m_linkMade) {
            unlink(m_options.link.toLocal8Bit().constData());
            m_linkMade = false;
        }
        // Closing the master hangs the station's side up.
        close(m_busFd);
        m_busFd = -1;
        if (m_slaveFd >= 0) {
            close(m_slaveFd);
            m_slaveFd = -1;
        }
        // Replies still scheduled or pending belonged to the closed line and are discarded.
        m_scheduled.clear();
        m_pending.clear();
        return QStringLiteral("ok unplug");
    }
    if (m_busFd >= 0)
        return QStringLiteral("error: the line is plugged in");
    // A new pseudo-terminal may get a different path, so the link is remade and the answer names
    // the path.
    if (!openPseudoTerminal() || (!m_options.link.isEmpty() && !makeLink()))
        return QStringLiteral("error: replug failed");
    return QStringLiteral("ok replug ") + m_linePath;
}

int SimServer::run()
{
    // Standard descriptors that were closed get /dev/null, so that the line
    // never takes their numbers.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // open returns the lowest free descriptor, so each closed standard descriptor is filled
        // with /dev/null in turn.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);
    }
    installSignalHandlers();
    const bool opened = m_options.port.isEmpty() ? openPseudoTerminal() : openSerialDevice();
    if (!opened)
        return 1;
    if (!m_options.link.isEmpty() && !makeLink())
        return 1;
    if (!m_options.controlFifo.isEmpty() && !openControlFifo())
        return 1;
    m_stdinControl = stdinIsControl();

    // The line's path is the first thing printed on standard output, before any answer.
    printLine(m_linePath);
    // Model time counts from here.
    m_startUs = monotonicUs();

    int exitCode = 0;
    while (!g_stopSignal) {
        const qint64 nowUs = monotonicUs();
        advanceModel(nowUs);
        flushDueOutput(nowUs);

        // Replies are due to the microsecond (wire-time emulation), so the
        // wait is given in nanoseconds.
        qint64 waitUs = qint64(IdleTickMs) * 1000;
        if (!m_scheduled.isEmpty())
            waitUs = std::clamp<qint64>(m_scheduled.front().dueUs - monotonicUs(), 0, waitUs);
        // For example, 1500000 µs becomes 1 s and 500000000 ns.
        const struct timespec timeout = {time_t(waitUs / 1000000), long(waitUs % 1000000) * 1000};
        struct pollfd fds[3];
        int count = 0;
        // The bus is always fds[0], and POLLOUT is asked for only while bytes are waiting to be
        // written. After unplug its descriptor is -1, which poll ignores, leaving revents at 0.
        fds[count++] = {m_busFd, short(POLLIN | (m_pending.isEmpty() ? 0 : POLLOUT)), 0};
        const int stdinIndex = m_stdinControl ? count : -1;
        if (m_stdinControl)
            fds[count++] = {STDIN_FILENO, POLLIN, 0};
        const int fifoIndex = m_fifoFd >= 0 ? count : -1;
        if (m_fifoFd >= 0)
            fds[count++] = {m_fifoFd, POLLIN, 0};

        const int ready = ppoll(fds, nfds_t(count), &timeout, nullptr);
        if (ready < 0) {
            // A signal interrupts ppoll, and continuing re-tests g_stopSignal at the head of the
            // loop.
            if (errno == EINTR)
                continue;
            printError(QStringLiteral("poll failed: ") + errnoText());
            exitCode = 1;
            break;
        }
        // Input is stamped with the time after the wait, not with nowUs from before it.
        const qint64 readyUs = monotonicUs();
        if (fds[0].revents & POLLIN)
            handleBusInput(readyUs);
        if (fds[0].revents & POLLOUT)
            writePending();
        // A hangup ends the run only for a serial device; on the pseudo-terminal it is not treated
        // as a failure.
        if ((fds[0].revents & (POLLERR | POLLNVAL)) ||
            (!m_options.port.isEmpty() && (fds[0].revents & POLLHUP))) {
            printError(QStringLiteral("the line %1 failed").arg(m_linePath));
            exitCode = 1;
            break;
        }
        if (stdinIndex >= 0 && (fds[stdinIndex].revents & (POLLERR | POLLNVAL)))
            break; // no standard input at all: it has ended
        if (stdinIndex >= 0 && (fds[stdinIndex].revents & (POLLIN | POLLHUP))) {
            bool end = false;
            if (!handleControlInput(STDIN_FILENO, m_stdinBuffer, &end))
                break;
            // The end of standard input ends the run, whereas the FIFO is read on without such a
            // check.
            if (end && m_stdinControl)
                break; // the controlling input ended
        }
        if (fifoIndex >= 0 && (fds[fifoIndex].revents & POLLIN)) {
            bool end = false;
            if (!handleControlInput(m_fifoFd, m_fifoBuffer, &end))
                break;
        }
    }
    // cleanUp runs here whenever the loop is left; the setup failures above return early and leave
    // it to the destructor.
    cleanUp();
    return exitCode;
}

} // namespace B358Sim
