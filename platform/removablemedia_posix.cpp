/*
 * Implements the POSIX side of stick handling: syncVolume() flushes the file system holding a path
 * with syncfs(), and eject() talks to the eject service over a Unix stream socket. eject() sends
 * the mount point as one newline-terminated line and half-closes its side. It then polls until a
 * newline arrives, the peer closes, the answer passes 4096 bytes or kEjectTimeoutMs runs out. The
 * Descriptor guard closes each descriptor on every return path.
 */
#include "platform/removablemedia.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

QString systemError(const char* what)
{
    // Reads errno as it stands, so it must be called right after the failing call.
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Closes the descriptor when it leaves the scope.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

namespace RemovableMedia
{

QString ejectSocketPath()
{
    const QString path = qEnvironmentVariable("LINE_STATION_EJECT_SOCKET");
    return path.isEmpty() ? QString::fromLatin1(kEjectSocketPath) : path;
}

bool syncVolume(const QString& path, QString* error)
{
    const Descriptor dir{
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
        *error = systemError("open");
        return false;
    }
    if (::syncfs(dir.fd) != 0) {
        *error = systemError("syncfs");
        return false;
    }
    return true;
}

bool eject(const QString& mountPoint, QString* error)
{
    const QByteArray socketPath = QFile::encodeName(ejectSocketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The check leaves at least one zero byte after the path in the zero-initialised address.
    if (size_t(socketPath.size()) >= sizeof address.sun_path) {
        *error = QStringLiteral("socket path too long");
        return false;
    }
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const Descriptor s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (s.fd < 0) {
        *error = systemError("socket");
        return false;
    }
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = systemError("connect") + QStringLiteral(" (") + QFile::decodeName(socketPath) +
                 QLatin1Char(')');
        return false;
    }
    const QByteArray request = QFile::encodeName(mountPoint) + '\n';
    // A line break inside the mount point would end the request early, so only the appended one
    // may be present.
    if (request.indexOf('\n') != request.size() - 1) {
        *error = QStringLiteral("mount point with a line break");
        return false;
    }
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(s.fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = systemError("send");
            return false;
        }
        sent += n;
    }
    ::shutdown(s.fd, SHUT_WR);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kEjectTimeoutMs);
    QByteArray answer;
    while (!answer.contains('\n')) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            *error = QStringLiteral("no answer from the eject service");
            return false;
        }
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            *error = systemError("poll");
            return false;
        }
        // A poll time-out loops back, and the deadline check above then produces the error.
        if (ready == 0)
            continue;
        char buffer[256];
        const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = systemError("recv");
            return false;
        }
        // The peer closed: whatever arrived so far, even without a newline, is judged below.
        if (n == 0)
            break;
        answer.append(buffer, n);
        if (answer.size() > 4096)
            break;
    }
    // Only the first line counts; trimming removes a carriage return or spaces around "ok".
    const QString line = QString::fromUtf8(answer.left(answer.indexOf('\n'))).trimmed();
    if (line == QLatin1String("ok"))
        return true;
    *error = line.isEmpty() ? QStringLiteral("the eject service gave no answer") : line;
    return false;
}

} // namespace RemovableMedia
