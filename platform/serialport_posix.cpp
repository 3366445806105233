// termios backend of the serial port: raw 8N1, time-outs by poll(), RS-485
// direction by the driver when it offers it, else RTS raised around each
// write. A pseudo-terminal has no modem lines and no RS-485 mode (it answers
// ENOTTY): it runs without RTS control.
#include "platform/serialbackend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#ifdef __linux__
#include <linux/serial.h>
#endif

namespace
{

using Clock = std::chrono::steady_clock;

// Pairs a bit rate with its termios speed constant; the table below holds the only rates accepted.
struct RateCode {
    int rate;
    speed_t code;
};

// 460800 and 921600 are listed only where the platform defines their constants, so setRate(460800)
// fails elsewhere.
const RateCode rateCodes[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

bool rateToCode(int rate, speed_t& code)
{
    // Returns the first match; code is left untouched when no entry matches.
    for (const RateCode& rc : rateCodes)
        if (rc.rate == rate) {
            code = rc.code;
            return true;
        }
    return false;
}

int codeToRate(speed_t code)
{
    for (const RateCode& rc : rateCodes)
        if (rc.code == code)
            return rc.rate;
    return 0;
}

// Milliseconds left until deadline, at least 0.
int msLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Negative remainders clamp to 0, so poll() never gets a negative, that is endless, time-out.
    return left > 0 ? int(left) : 0;
}

// The "no such function on this device" answers of tty ioctls.
bool notSupported(int err)
{
    // setUpDirection() takes these as "feature absent" rather than failure, which lets a
    // pseudo-terminal through.
    return err == ENOTTY || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// The answers of a device that is no longer there: a hung-up line, a removed
// adapter.
bool goneError(int err)
{
    // read() and write() set m_gone from this, so deviceGone() can tell a vanished adapter from a
    // passing error.
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF || err == EPIPE;
}

// Holds one descriptor opened non-blocking and builds time-outs from poll() around each transfer.
// It keeps the termios found at open (m_saved), the termios in effect (m_current) and the RS-485
// settings found, so restoreAndPurge() can put the device back. m_fd < 0 means nothing is held.
class PosixSerialBackend final : public SerialBackend
{
public:
    // A held port is restored before it is closed, so the next user finds the line as it was.
    ~PosixSerialBackend() override
    {
        if (m_fd >= 0) {
            restoreAndPurge();
            closeHandle();
        }
    }

    OpenResult open(const std::string& name, const Settings& settings) override
    {
        // A second open is refused without touching the held port.
        if (m_fd >= 0)
            return fail("already open"), OpenResult::ConfigFailed;
        const std::string device = serialDeviceFor(name);
        // O_NOCTTY keeps the port from becoming the controlling terminal; O_NONBLOCK keeps open()
        // from waiting for carrier and makes later reads and writes return at once.
        m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            fail("open " + device);
            return OpenResult::NotOpened;
        }
        // No sharing: one holder per device, within this process and across.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // LOCK_NB makes a second holder fail at once instead of waiting; the descriptor is
            // closed, so nothing is held on NotOpened.
            fail("lock " + device);
            ::close(m_fd);
            m_fd = -1;
            return OpenResult::NotOpened;
        }
        // On failure m_fd stays open, possibly half configured, for the caller's abandon() to
        // restore and close.
        if (!configure(settings))
            return OpenResult::ConfigFailed;
        return OpenResult::Ok;
    }

    void abandon() override
    {
        if (m_fd < 0)
            return;
        restoreAndPurge();
        closeHandle();
    }

    void restoreAndPurge() override
    {
        if (m_fd < 0)
            return;
        // Each part is written back only if it was read at open, so a failure midway through
        // configure() writes back no zeroed settings.
        if (m_haveSaved)
            ::tcsetattr(m_fd, TCSANOW, &m_saved);
#ifdef __linux__
        if (m_haveSavedRs485)
            ::ioctl(m_fd, TIOCSRS485, &m_savedRs485);
#endif
        // In manual mode RTS is dropped, so the transmitter does not keep driving the line.
        if (m_rtsMode == RtsMode::Manual)
            setRts(false);
        ::ioctl(m_fd, TIOCNXCL);
        ::tcflush(m_fd, TCIOFLUSH);
    }

    bool closeHandle() override
    {
        if (m_fd < 0)
            return true;
        if (::close(m_fd) != 0 && errno != EINTR) {
            // POSIX leaves the descriptor unspecified after EIO; Linux always
            // frees it, so it is forgotten in any case.
            fail("close");
        }
        m_fd = -1;
        m_gone = false;
        m_haveSaved = false;
        m_haveSavedRs485 = false;
        m_rtsMode = RtsMode::None;
        return true;
    }

    bool isHeld() const override
    {
        return m_fd >= 0;
    }

    int read(unsigned char* buffer, int count) override
    {
        // No port, a negative count, or a null buffer with bytes wanted are failures (-1), not
        // silence.
        if (m_fd < 0 || count < 0 || (!buffer && count > 0))
            return -1;
        // Line errors are reported before anything is read; the bytes stay queued for the next
        // call.
        if (takeLineErrors())
            return -1;
        m_gone = false;
        // The deadline covers the whole call: with readTimeoutMs 100 and 10 of 20 bytes there at
        // once, the rest gets only what is left of the 100 ms.
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_settings.readTimeoutMs);
        int got = 0;
        while (got < count) {
            const ssize_t n = ::read(m_fd, buffer + got, size_t(count - got));
            if (n > 0) {
                got += int(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                m_gone = goneError(errno);
                fail("read");
                // Bytes already read are returned rather than lost; the failure stays in
                // lastError() and deviceGone().
                return got > 0 ? got : -1;
            }
            // With VMIN 1 an empty non-blocking read answers EAGAIN; 0 is
            // end of file: the line was hung up.
            if (n == 0) {
                m_gone = true;
                return got > 0 ? got : -1;
            }
            const int wait = msLeft(deadline);
            if (wait <= 0)
                break;
            pollfd p{m_fd, POLLIN, 0};
            const int r = ::poll(&p, 1, wait);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                fail("poll");
                return got > 0 ? got : -1;
            }
            if (r == 0)
                break;
            // A hang-up or error with nothing to read means the device is gone; with POLLIN set,
            // the next read() collects the data first.
            if (!(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                m_gone = true;
                return got > 0 ? got : -1;
            }
        }
        return got;
    }

    int readAvailable(unsigned char* buffer, int count) override
    {
        if (m_fd < 0 || count < 0 || (!buffer && count > 0))
            return -1;
        if (takeLineErrors())
            return -1;
        m_gone = false;
        if (count == 0)
            return 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_settings.readTimeoutMs);
        for (;;) {
            // Waiting first: a burst that is already there costs one poll()
            // and one read().
            const int wait = msLeft(deadline);
            pollfd p{m_fd, POLLIN, 0};
            const int r = ::poll(&p, 1, wait);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                fail("poll");
                return -1;
            }
            if (r == 0)
                return 0;
            if (!(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                m_gone = true;
                return -1;
            }
            const ssize_t n = ::read(m_fd, buffer, size_t(count));
            if (n > 0)
                return int(n);
            // poll() may report readable while read() finds nothing; the loop then polls again for
            // what is left of the deadline.
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (msLeft(deadline) <= 0)
                    return 0;
                continue;
            }
            if (n == 0) {
                m_gone = true; // end of file: the line was hung up
                return -1;
            }
            m_gone = goneError(errno);
            fail("read");
            return -1;
        }
    }

    int write(const unsigned char* buffer, int count) override
    {
        if (m_fd < 0 || count < 0 || (!buffer && count > 0))
            return -1;
        if (takeLineErrors())
            return -1;
        m_gone = false;
        // In manual mode the same deadline also bounds the wait for the last byte, so the call,
        // RTS included, ends near writeTimeoutMs.
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_settings.writeTimeoutMs);
        // RTS goes up before the first byte, so the line is driven when transmission starts.
        if (m_rtsMode == RtsMode::Manual)
            setRts(true);
        int put = 0;
        bool failed = false;
        while (put < count) {
            const ssize_t n = ::write(m_fd, buffer + put, size_t(count - put));
            if (n > 0) {
                put += int(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                failed = true;
                m_gone = goneError(errno);
                fail("write");
                break;
            }
            // The kernel buffer is full: wait until it takes more or the deadline passes.
            const int wait = msLeft(deadline);
            if (wait <= 0)
                break;
            pollfd p{m_fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, wait);
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0)
                break; // time-out: return what was accepted
            if (r < 0 || (!(p.revents & POLLOUT) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))) {
                failed = true;
                // m_gone is set only for a hang-up or error seen by poll(), not for a failing
                // poll() itself.
                m_gone = r > 0;
                break;
            }
        }
        // RTS is dropped on every path, after a failure too, once the queue has drained or the
        // deadline has passed.
        if (m_rtsMode == RtsMode::Manual) {
            waitTransmitted(deadline);
            setRts(false);
        }
        // Bytes accepted before a failure count as written; -1 only when none went out.
        if (failed && put == 0)
            return -1;
        return put;
    }

    bool deviceGone() const override
    {
        return m_gone;
    }

    bool clearBuffers() override
    {
        if (m_fd < 0)
            return false;
        // Before every request: usually both queues are empty, and asking is
        // cheaper than flushing (a flush on a pseudo-terminal also wakes the
        // other end). Whatever cannot be asked is flushed.
        int unread = 0;
        // A failed query counts as "something may be there"; unread input flushes both directions
        // at once.
        if (::ioctl(m_fd, FIONREAD, &unread) != 0 || unread > 0)
            return ::tcflush(m_fd, TCIOFLUSH) == 0;
        int unsent = 0;
        // With nothing unread, only the transmit queue is flushed, and only when it holds bytes.
        if (::ioctl(m_fd, TIOCOUTQ, &unsent) != 0 || unsent > 0)
            ::tcflush(m_fd, TCOFLUSH);
        return true;
    }

    bool setRate(int bitsPerSecond) override
    {
        speed_t code;
        if (m_fd < 0 || !rateToCode(bitsPerSecond, code))
            return false;
        // Starts from m_current, the settings read back, so all other flags stay as configure()
        // left them.
        termios t = m_current;
        if (::cfsetispeed(&t, code) != 0 || ::cfsetospeed(&t, code) != 0)
            return false;
        if (!apply(t))
            return false;
        m_settings.rate = bitsPerSecond;
        return true;
    }

    bool setReadTimeout(int ms) override
    {
        if (m_fd < 0 || ms < 0)
            return false;
        // Time-outs are not port settings: they only bound the poll() waits of later transfers, so
        // no device call is needed.
        m_settings.readTimeoutMs = ms;
        return true;
    }

    bool setWriteTimeout(int ms) override
    {
        if (m_fd < 0 || ms < 0)
            return false;
        m_settings.writeTimeoutMs = ms;
        return true;
    }

    int rate() const override
    {
        return m_fd >= 0 ? codeToRate(::cfgetospeed(&m_current)) : 0;
    }
    int readTimeout() const override
    {
        return m_settings.readTimeoutMs;
    }
    int writeTimeout() const override
    {
        return m_settings.writeTimeoutMs;
    }
    RtsMode rtsMode() const override
    {
        return m_rtsMode;
    }
    std::string lastError() const override
    {
        return m_lastError;
    }

private:
    void fail(const std::string& what)
    {
        // Uses errno as it stands, so failures that are not system calls set errno themselves, as
        // configure() does with EINVAL.
        m_lastError = what + ": " + std::strerror(errno);
    }

    bool configure(const Settings& settings)
    {
        speed_t code;
        // Checked before the device is touched, so a bad rate leaves it as found, with m_haveSaved
        // still false.
        if (settings.readTimeoutMs < 0 || settings.writeTimeoutMs < 0) {
            errno = EINVAL;
            fail("time-out");
            return false;
        }
        if (!rateToCode(settings.rate, code)) {
            errno = EINVAL;
            fail("rate");
            return false;
        }
        if (::tcgetattr(m_fd, &m_saved) != 0) {
            fail("tcgetattr");
            return false;
        }
        m_haveSaved = true;
        ::ioctl(m_fd, TIOCEXCL);
        ::tcflush(m_fd, TCIOFLUSH);

        // cfmakeraw() turns off echo, canonical input and output processing. The lines below clear
        // parity, extra stop bit and hardware flow control, and drop HUPCL so closing does not
        // lower the modem lines.
        termios t = m_saved;
        ::cfmakeraw(&t);
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL);
#ifdef CRTSCTS
        t.c_cflag &= ~CRTSCTS;
#endif
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
        t.c_iflag |= IGNBRK;
        // With O_NONBLOCK, VMIN 1 makes an empty read answer EAGAIN (VMIN 0
        // would answer 0, which looks like end of file).
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        if (::cfsetispeed(&t, code) != 0 || ::cfsetospeed(&t, code) != 0) {
            fail("cfsetspeed");
            return false;
        }
        if (!apply(t))
            return false;
        if (!setUpDirection())
            return false;
        ::tcflush(m_fd, TCIOFLUSH);
        m_settings = settings;
        int dtr = TIOCM_DTR; // the controller side does not use DTR
        ::ioctl(m_fd, TIOCMBIC, &dtr);
        // The driver's error counters taken now are the baseline, so only errors after open are
        // reported.
        readLineErrorCounts(m_errorCounts);
        return true;
    }

    // tcsetattr succeeds when any part applies; read back to be sure.
    bool apply(const termios& wanted)
    {
        if (::tcsetattr(m_fd, TCSANOW, &wanted) != 0) {
            fail("tcsetattr");
            return false;
        }
        termios got;
        if (::tcgetattr(m_fd, &got) != 0) {
            fail("tcgetattr");
            return false;
        }
        // Only size, parity, stop bits and output speed are compared; a driver that alters other
        // flags is accepted.
        const tcflag_t cmask = CSIZE | PARENB | CSTOPB;
        if ((got.c_cflag & cmask) != (wanted.c_cflag & cmask) ||
            ::cfgetospeed(&got) != ::cfgetospeed(&wanted)) {
            errno = EINVAL;
            fail("settings not taken");
            return false;
        }
        // m_current holds what the driver actually runs with; rate() and setRate() build on it.
        m_current = got;
        return true;
    }

    bool setUpDirection()
    {
        m_rtsMode = RtsMode::None;
#ifdef __linux__
        serial_rs485 rs{};
        // Success means the driver has an RS-485 mode; its present settings are saved for
        // restoreAndPurge() before any change.
        if (::ioctl(m_fd, TIOCGRS485, &rs) == 0) {
            m_savedRs485 = rs;
            m_haveSavedRs485 = true;
            // RTS high while sending and low afterwards, no delays, and no reception during
            // transmission, so the port does not read back its own bytes.
            rs.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
            rs.flags &= ~(SER_RS485_RTS_AFTER_SEND | SER_RS485_RX_DURING_TX);
            rs.delay_rts_before_send = 0;
            rs.delay_rts_after_send = 0;
            if (::ioctl(m_fd, TIOCSRS485, &rs) == 0) {
                m_rtsMode = RtsMode::Driver;
                return true;
            }
            // A driver that has the mode but refuses to enable it falls through to manual RTS only
            // when it answers "not supported".
            if (!notSupported(errno)) {
                fail("TIOCSRS485");
                return false;
            }
        } else if (!notSupported(errno)) {
            fail("TIOCGRS485");
            return false;
        }
#endif
        int lines = 0;
        // Reading the modem lines shows RTS can be driven by hand; it starts low, leaving the line
        // free until the first write.
        if (::ioctl(m_fd, TIOCMGET, &lines) == 0) {
            m_rtsMode = RtsMode::Manual;
            setRts(false);
            return true;
        }
        if (notSupported(errno))
            return true; // no modem lines: nothing to drive
        fail("TIOCMGET");
        return false;
    }

    void setRts(bool on)
    {
        int rts = TIOCM_RTS;
        ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &rts);
    }

    // Manual direction: RTS may drop only once the last stop bit is out.
    void waitTransmitted(Clock::time_point deadline)
    {
        // One 8N1 character is 10 bits: at 9600 bit/s that is 10'000'000 / 9600 = 1041 µs.
        const auto byteTime = std::chrono::microseconds(10'000'000 / std::max(1, m_settings.rate));
        for (;;) {
            int pending = 0;
            // A failed TIOCOUTQ counts as empty, so an unsupported query cannot hold RTS up until
            // the deadline.
            bool empty = ::ioctl(m_fd, TIOCOUTQ, &pending) != 0 || pending == 0;
#ifdef TIOCSERGETLSR
            // An empty queue may still leave a character in the UART; TIOCSER_TEMT tells when the
            // transmitter is empty, and where the driver cannot say, one character time is waited.
            if (empty) {
                unsigned int lsr = 0;
                if (::ioctl(m_fd, TIOCSERGETLSR, &lsr) == 0)
                    empty = (lsr & TIOCSER_TEMT) != 0;
                else
                    std::this_thread::sleep_for(byteTime); // the shift register
            }
#endif
            if (empty || Clock::now() >= deadline)
                return;
            // Sleeps about as long as the queued bytes need, at most 2 ms, then checks again: 100
            // bytes at 9600 bit/s would be 104 ms, so the cap applies.
            std::this_thread::sleep_for(std::min<std::chrono::microseconds>(
                byteTime * std::max(1, pending), std::chrono::microseconds(2000)));
        }
    }

    // valid is false where the driver has no counters; line errors are then never reported.
    struct ErrorCounts {
        bool valid = false;
        int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
        // The defaulted comparison covers every field, so any counter that moved counts as a
        // change.
        bool operator==(const ErrorCounts&) const = default;
    };

    void readLineErrorCounts(ErrorCounts& c)
    {
        c.valid = false;
#if defined(__linux__) && defined(TIOCGICOUNT)
        serial_icounter_struct ic{};
        if (::ioctl(m_fd, TIOCGICOUNT, &ic) == 0) {
            c.valid = true;
            c.frame = ic.frame;
            c.overrun = ic.overrun;
            c.parity = ic.parity;
            c.brk = ic.brk;
            c.bufOverrun = ic.buf_overrun;
        }
#endif
    }

    // True once for line errors (framing, parity, overrun, break) counted by
    // the driver since the last call; the count is then taken as seen.
    bool takeLineErrors()
    {
        if (!m_errorCounts.valid)
            return false;
        ErrorCounts now;
        readLineErrorCounts(now);
        // A count that cannot be read now is not taken as an error, and the old baseline stays.
        if (!now.valid || now == m_errorCounts)
            return false;
        // The new counts become the baseline, so one burst of errors fails one transfer.
        m_errorCounts = now;
        return true;
    }

    int m_fd = -1;
    bool m_gone = false; // the last transfer found the device gone
    Settings m_settings;
    termios m_saved{};
    termios m_current{};
    bool m_haveSaved = false;
#ifdef __linux__
    serial_rs485 m_savedRs485{};
#endif
    // Declared outside the #ifdef so restoreAndPurge() and closeHandle() compile everywhere;
    // without Linux it stays false.
    bool m_haveSavedRs485 = false;
    RtsMode m_rtsMode = RtsMode::None;
    ErrorCounts m_errorCounts;
    std::string m_lastError;
};

} // namespace

std::unique_ptr<SerialBackend> createSerialBackend()
{
    return std::make_unique<PosixSerialBackend>();
}

std::string serialDeviceFor(const std::string& name)
{
    // "COM" in any case plus 1 to 6 digits without a leading zero: "com3" qualifies, while
    // "COM03", "COM" and "COM3a" are device paths.
    const bool com =
        name.size() > 3 && (name[0] == 'C' || name[0] == 'c') &&
        (name[1] == 'O' || name[1] == 'o') && (name[2] == 'M' || name[2] == 'm') &&
        name[3] != '0' &&
        std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        name.size() <= 3 + 6;
    if (!com)
        return name;
    const std::string digits = name.substr(3);
    // "COM3" looks up LINE_STATION_COM3, and when that is unset or empty it maps to /dev/ttyS2;
    // six digits keep stol() in range.
    if (const char* env = std::getenv(("LINE_STATION_COM" + digits).c_str()); env && *env)
        return env;
    return "/dev/ttyS" + std::to_string(std::stol(digits) - 1);
}
