#pragma once
// A pseudo-terminal whose master side the test drives as the bus peer; the
// station side opens the slave path with SerialPort. The peer keeps its own
// slave descriptor open so that the station may close and reopen the port.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class PtyPeer
{
public:
    PtyPeer()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char* name = ::ptsname(m_master);
        if (!name)
            return;
        m_slavePath = QString::fromLocal8Bit(name);
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t;
        if (::tcgetattr(m_master, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_master, TCSANOW, &t);
        }
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPeer()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    int slaveFd() const { return m_slave; }

    bool send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{m_master, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                return false;
            }
        }
        return true;
    }

    // Reads until `count` bytes have come or `timeoutMs` passed.
    QByteArray receive(int count, int timeoutMs)
    {
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (out.size() < count) {
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer,
                                     size_t(qMin<qsizetype>(sizeof buffer, count - out.size())));
            if (n > 0) {
                out.append(buffer, n);
                continue;
            }
            const int left = timeoutMs - int(clock.elapsed());
            if (left <= 0)
                break;
            pollfd p{m_master, POLLIN, 0};
            ::poll(&p, 1, left);
        }
        return out;
    }

    // Returns what is there as soon as anything has come, or nothing after
    // `timeoutMs`.
    QByteArray receiveAny(int timeoutMs)
    {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return QByteArray();
        return receive(4096, 0);
    }

    // Throws away whatever is waiting.
    void drain() { receive(1 << 20, 0); }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
