// What a bus transaction costs with nothing around it: the floor that any
// poller of a serial line pays on this machine beside its bare wake-ups.
// A peer thread on a pseudo-terminal answers each 18-byte request with 12
// bytes after a short delay (as the controller does at 115200 bit/s); the
// poller wakes on the pass grid (49 requests a second, one wake-up each, as
// the station's line thread does), reads the answer waiting in the port,
// asks both queues of the port whether anything is left (as the station's
// port does before each request) and writes the next request. No framing,
// no records, no event loop. With `touch KB`, each transaction also reads
// that many kilobytes of memory it did not touch since: what a larger code
// and data path costs once the caches went cold during the thread's sleep.
// Prints the poller's CPU per transaction (scheduler accounting) against
// the bare wake-up floor measured in the same run, last line:
// "bench_bare_transaction: touch_kb=… us_per_transaction=… floor_us=… ratio=…".
// Usage: bench_bare_transaction [seconds, default 20] [touch KB, default
// 0 64]. Linux only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/wakeupfloor.h"

namespace
{
constexpr int defaultSeconds = 20;
constexpr int requestsPerSecond = 49;
constexpr int requestSize = 18;
constexpr int replySize = 12;
// The controller's turn-around and the wire time of both packets.
constexpr auto peerDelay = std::chrono::microseconds(2500);
constexpr int readTimeoutMs = 50;
constexpr int floorMeasureMs = 10000;
// Memory walked through by `touch`: far larger than the caches.
constexpr size_t touchArena = size_t(64) << 20;

bool makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

bool readAll(int fd, char* buffer, int size)
{
    int got = 0;
    while (got < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, readTimeoutMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer + got, size_t(size - got));
        if (n <= 0)
            return false;
        got += int(n);
    }
    return true;
}

struct Result {
    long long transactions = 0;
    double usPerTransaction = 0;
};

Result run(int master, int slave, int seconds, int touchKb, std::vector<char>& arena)
{
    Result result;
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        char request[requestSize];
        const char reply[replySize] = {};
        while (!stop.load()) {
            if (!readAll(master, request, requestSize))
                continue;
            std::this_thread::sleep_for(peerDelay);
            (void)::write(master, reply, replySize);
        }
    });
    const pid_t self = WakeupFloor::currentTid();
    const char request[requestSize] = {};
    char reply[replySize];
    size_t offset = 0;
    long long sink = 0;
    const auto period = std::chrono::microseconds(1'000'000 / requestsPerSecond);
    auto next = std::chrono::steady_clock::now();
    (void)::write(slave, request, requestSize);
    const long long cpu0 = WakeupFloor::threadCpuNs(self);
    const long long count = (long long)seconds * requestsPerSecond;
    for (long long i = 0; i < count; ++i) {
        next += period;
        std::this_thread::sleep_until(next);
        if (!readAll(slave, reply, replySize))
            continue;
        for (size_t k = 0; k < size_t(touchKb) * 1024; k += 64)
            sink += arena[(offset + k) % arena.size()]++;
        offset = (offset + size_t(touchKb) * 1024) % arena.size();
        int waiting = 0;
        (void)::ioctl(slave, FIONREAD, &waiting);
        (void)::ioctl(slave, TIOCOUTQ, &waiting);
        if (::write(slave, request, requestSize) == requestSize)
            ++result.transactions;
    }
    const long long cpu1 = WakeupFloor::threadCpuNs(self);
    stop = true;
    (void)::write(slave, request, requestSize); // lets the peer's read end
    peer.join();
    if (result.transactions > 0)
        result.usPerTransaction = double(cpu1 - cpu0) / 1000.0 / double(result.transactions);
    if (sink == 42)
        std::printf(" "); // keeps the walk from being optimised away
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultSeconds;
    std::vector<int> touches;
    for (int i = 2; i < argc; ++i)
        touches.push_back(std::max(0, std::atoi(argv[i])));
    if (touches.empty())
        touches = {0, 64};

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "bench_bare_transaction: no pseudo-terminal\n");
        return 1;
    }
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0 || !makeRaw(master) || !makeRaw(slave)) {
        std::fprintf(stderr, "bench_bare_transaction: cannot set the pseudo-terminal up\n");
        return 1;
    }
    std::vector<char> arena(touchArena, 1);
    std::printf("bare transaction bench: %d s per run, %d requests/s on a pseudo-terminal\n",
                seconds, requestsPerSecond);
    for (const int touchKb : touches) {
        const Result r = run(master, slave, seconds, touchKb, arena);
        // One wake-up per transaction: the floor at the same rate.
        const WakeupFloor::Cost floor =
            WakeupFloor::measure(std::max(1, requestsPerSecond / 2), floorMeasureMs);
        const double floorUs = floor.perWakeupNs() / 1000.0;
        std::printf("bench_bare_transaction: touch_kb=%d us_per_transaction=%.1f floor_us=%.1f "
                    "ratio=%.2f\n",
                    touchKb, r.usPerTransaction, floorUs,
                    floorUs > 0 ? r.usPerTransaction / floorUs : 0.0);
        std::fflush(stdout);
    }
    ::close(slave);
    ::close(master);
    return 0;
}
