// Round trip of one bus transaction through the link: from sendCommandPacket
// on the GUI thread until replyPacketReceived is handled on the GUI thread,
// printed beside a raw termios round trip (write 18 bytes, read 12) on the
// same kind of pseudo-terminal against the same peer, and the difference as
// a fraction of the wire time of one transaction at 115200 bit/s (30 bytes x
// 10 bits = 2.60 ms).
//
// Peers: an answering thread in this process on a pty it creates, and the
// simulated controller b358-sim (LINE_STATION_SIM, or ./b358-sim beside this
// program) when it is there.
//
//   bench_link [iterations]      (default 2000)
#include "bus/serialport.h"
#include "bus/velk21link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Denominator for the overhead percentages in report(); the 10 % target works out to about 260 us.
constexpr double WireTimeUs = 30 * 10 * 1e6 / 115200.0; // 2604 us
// Round trips run at the start of each measured series but are left out of its samples, in both
// rawRoundTrips and linkRoundTrips.
constexpr int WarmUp = 100;

struct Stats {
    double median = 0, p90 = 0, p99 = 0, max = 0;
};

// Takes the samples by value, sorts them and picks the element at index q times the count, capped
// at the last. With 2000 samples the median is index 1000 and p99 is index 1980; an empty vector
// gives all zeros.
Stats stats(std::vector<double> us)
{
    Stats s;
    if (us.empty())
        return s;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    s.median = at(0.5);
    s.p90 = at(0.9);
    s.p99 = at(0.99);
    s.max = us.back();
    return s;
}

// The same request feeds both clients: a device destination whose first address byte is 1, sent
// from the station address, every other field left at its default. EchoPeer never looks at its
// content.
VELK21DataPacket readRequest()
{
    VELK21DataPacket p;
    p.destination.zerobyte = Velk21::DestDevice;
    p.destination.address[0] = 1;
    p.ao = Velk21::StationAddress;
    return p;
}

// A peer on the master side of a pty it creates: answers every 18 bytes with
// a fixed 12-byte reply at once.
class EchoPeer
{
public:
    // The slave end is opened here and held until destruction, so the master keeps a peer while
    // the two clients open and close the path in turn.
    EchoPeer()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(m_master);
        ::unlockpt(m_master);
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        termios t;
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
        // One data reply from address 1 carrying the integer 1234, encoded once into the 12 bytes
        // sent back for every request.
        VELK21DataPacket r;
        r.zerobyte = Velk21::DataReply;
        r.ao = 1;
        Velk21::setIntegerValue(r, 1234);
        Velk21::encodeData(r, m_reply);
        // Started last, so the thread only ever sends a reply that is already encoded.
        m_thread = std::thread([this] { loop(); });
    }
    // The loop sees m_stop within one 20 ms poll timeout; joining before closing the descriptors
    // keeps the thread off closed ones.
    ~EchoPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_slave);
        ::close(m_master);
    }
    QString path() const { return m_path; }

private:
    void loop()
    {
        quint8 buffer[64];
        int have = 0;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            // After each pass of the loop below, fewer than 18 bytes remain, so at least 46 bytes
            // of room are always free for this read.
            const ssize_t n = ::read(m_master, buffer + have, sizeof buffer - size_t(have));
            if (n <= 0)
                continue;
            have += int(n);
            // Each complete 18 bytes gets one reply at once and the rest moves to the front; for
            // example, 40 bytes buffered give two replies and leave 4.
            while (have >= 18) {
                (void)!::write(m_master, m_reply, sizeof m_reply);
                std::copy(buffer + 18, buffer + have, buffer);
                have -= 18;
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    quint8 m_reply[12];
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Raw termios client: write the request, read 12 bytes with poll().
std::vector<double> rawRoundTrips(const QString& path, int iterations)
{
    std::vector<double> out;
    // Non-blocking, with poll() below doing the waiting; the old settings are saved so they can be
    // put back once the series ends.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return out;
    termios t;
    ::tcgetattr(fd, &t);
    const termios saved = t;
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetspeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
    VELK21DataPacket req = readRequest();
    quint8 bytes[18];
    Velk21::encodeRequest(req, bytes);
    for (int i = 0; i < WarmUp + iterations; ++i) {
        ::tcflush(fd, TCIOFLUSH);
        const auto start = std::chrono::steady_clock::now();
        if (::write(fd, bytes, sizeof bytes) != 18)
            break;
        quint8 reply[12];
        int got = 0;
        // A poll that times out after 1 s ends the read with fewer than 12 bytes; the check below
        // then ends the whole series, and the samples so far are returned.
        while (got < 12) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
            const ssize_t n = ::read(fd, reply + got, size_t(12 - got));
            if (n > 0)
                got += int(n);
        }
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        if (got != 12)
            break;
        if (i >= WarmUp)
            out.push_back(us);
    }
    ::tcsetattr(fd, TCSANOW, &saved);
    ::close(fd);
    return out;
}

// Through SerialPort and VELK21Link: send on this (GUI) thread, the reply
// handled by a slot on this thread.
std::vector<double> linkRoundTrips(const QString& path, int iterations, int* noAnswers)
{
    std::vector<double> out;
    SerialPort port(path);
    if (!port.isOpen())
        return out;
    // Passed to SerialPort as its read timeout.
    port.setReadTimeout(50);
    VELK21Link link(&port);
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 endNs = 0;
    *noAnswers = 0;
    // A reply numbered 0 is counted as a no-answer, yet it still stops the wait and its time is
    // kept as a sample.
    QObject::connect(&link, &VELK21Link::replyPacketReceived, &loop,
                     [&](const VELK21DataPacket&, quint32 number, quint32) {
                         endNs = clock.nsecsElapsed();
                         if (number == 0)
                             ++*noAnswers;
                         loop.quit();
                     });
    // If nothing arrives within 2 s, this ends loop.exec() with endNs still -1, which ends the
    // series.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < WarmUp + iterations; ++i) {
        endNs = -1;
        guard.start(2000);
        // Restarted just before sending, so endNs is the time from the send to the slot.
        clock.start();
        if (link.sendCommandPacket(readRequest()) != 1)
            break;
        loop.exec();
        guard.stop();
        if (endNs < 0)
            break;
        if (i >= WarmUp)
            out.push_back(double(endNs) / 1000.0);
    }
    return out;
}

void report(const char* peer, const std::vector<double>& raw, const std::vector<double>& link,
            int noAnswers)
{
    const Stats r = stats(raw);
    const Stats l = stats(link);
    std::printf("\n== peer: %s (%zu raw, %zu link round trips)\n", peer, raw.size(), link.size());
    std::printf("%-28s %10s %10s %10s %10s\n", "", "median us", "p90 us", "p99 us", "max us");
    std::printf("%-28s %10.1f %10.1f %10.1f %10.1f\n", "raw termios 18 -> 12 bytes", r.median,
                r.p90, r.p99, r.max);
    std::printf("%-28s %10.1f %10.1f %10.1f %10.1f\n", "link send -> slot", l.median, l.p90, l.p99,
                l.max);
    // Both overhead lines use the raw median as their base, so the p99 figure includes the raw
    // series' own spread.
    const double overhead = l.median - r.median;
    std::printf("link overhead (median): %.1f us = %.1f %% of the %.0f us wire time "
                "(target <= 10 %%): %s\n",
                overhead, 100.0 * overhead / WireTimeUs, WireTimeUs,
                overhead <= 0.1 * WireTimeUs ? "met" : "NOT met");
    std::printf("link p99 overhead: %.1f us = %.1f %% of the wire time\n", l.p99 - r.median,
                100.0 * (l.p99 - r.median) / WireTimeUs);
    if (noAnswers > 0)
        std::printf("no-answer packets during the link run: %d\n", noAnswers);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // At least 10 measured round trips, on top of the warm-up.
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    {
        // Scoped so the answering thread is stopped and the pty closed before the simulator runs.
        EchoPeer peer;
        const std::vector<double> raw = rawRoundTrips(peer.path(), iterations);
        int noAnswers = 0;
        const std::vector<double> link = linkRoundTrips(peer.path(), iterations, &noAnswers);
        report("answering thread on a pty", raw, link, noAnswers);
    }

    QString sim = qEnvironmentVariable("LINE_STATION_SIM");
    if (sim.isEmpty())
        sim = QCoreApplication::applicationDirPath() + QStringLiteral("/b358-sim");
    if (!QFileInfo(sim).isExecutable()) {
        std::printf("\n(b358-sim not found; set LINE_STATION_SIM to measure against it)\n");
        return 0;
    }
    QProcess process;
    // The first line the simulator prints is read as its pty path, so the wait for readable output
    // also waits for that line.
    process.start(sim, {QStringLiteral("--no-stdin")});
    if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000)) {
        std::printf("\n(b358-sim did not start)\n");
        return 1;
    }
    const QString tty = QString::fromUtf8(process.readLine()).trimmed();
    const std::vector<double> raw = rawRoundTrips(tty, iterations);
    int noAnswers = 0;
    const std::vector<double> link = linkRoundTrips(tty, iterations, &noAnswers);
    report("b358-sim on a pty (no wire-time emulation)", raw, link, noAnswers);
    // Asks the simulator to end and kills it if it has not finished within 5 s, then waits up to 2
    // s more for it to exit.
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(2000);
    return 0;
}
