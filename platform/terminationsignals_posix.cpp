/*
 * Turns SIGTERM and SIGINT into the received() signal through a self-pipe. The constructor opens
 * the pipe, watches its read end with a QSocketNotifier and installs one handler for both signals.
 * The handler writes the signal's number as one byte, and readPipe() turns each byte into an emit
 * from the event loop. Only the object that opened the pipe tears it down.
 */
#include "platform/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// The self-pipe: [0] read by the notifier, [1] written by the handler.
int s_pipe[2] = {-1, -1};

const int kSignals[] = {SIGTERM, SIGINT};

extern "C" void onTerminationSignal(int signalNumber)
{
    // write() may change errno; it is put back so the interrupted code sees its own value.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal to handle; nothing else to do.
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

void restoreDefaults()
{
    for (int sig : kSignals)
        std::signal(sig, SIG_DFL);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // If the pipe is already open, another object owns it, and this one stays without a notifier
    // and with installed() false. The non-blocking ends keep the handler from blocking on a full
    // pipe and let readPipe() stop once the pipe is empty.
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    m_installed = true;
    // installed() stays true only if both sigaction calls succeed; each signal is still tried.
    for (int sig : kSignals)
        m_installed = ::sigaction(sig, &action, nullptr) == 0 && m_installed;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return; // another object owns the pipe
    restoreDefaults();
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    // Several signals that arrive between wakeups each give one emit.
    while (::read(s_pipe[0], &byte, 1) == 1)
        emit received(int(byte));
}

QString TerminationSignals::name(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QString::number(signalNumber);
    }
}
