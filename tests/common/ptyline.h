#pragma once
// Test helper: the station's end of a simulated line, a raw non-blocking
// descriptor on the pseudo-terminal, with bounded reads. Lives on the test's
// thread; owns the descriptor.
#include "common/simprocess.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace SimTest
{

// Limit of the wait for one reply (never asserted as a timing).
constexpr int kPtyReplyTimeoutMs = 1000;

class PtyLine
{
public:
    explicit PtyLine(const QString& path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0)
            makeRaw(m_fd);
    }
    explicit PtyLine(int fd) : m_fd(fd) { makeRaw(m_fd); }
    ~PtyLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    static void makeRaw(int fd)
    {
        struct termios tio;
        if (tcgetattr(fd, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(fd, TCSANOW, &tio);
        }
    }

    void write(const QByteArray& bytes)
    {
        const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        QCOMPARE(n, ssize_t(bytes.size()));
    }

    // Reads until `count` bytes came or `timeoutMs` passed.
    QByteArray read(int count, int timeoutMs)
    {
        QByteArray out;
        const qint64 end = nowMs() + timeoutMs;
        while (out.size() < count) {
            const qint64 left = end - nowMs();
            if (left <= 0)
                break;
            struct pollfd pfd = {m_fd, POLLIN, 0};
            if (poll(&pfd, 1, int(left)) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, int(n));
        }
        return out;
    }

    QByteArray transact(const QByteArray& req, int count = 12, int timeoutMs = kPtyReplyTimeoutMs)
    {
        write(req);
        return read(count, timeoutMs);
    }

private:
    int m_fd = -1;
};

} // namespace SimTest
