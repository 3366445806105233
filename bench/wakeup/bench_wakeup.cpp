// What one wake-up of a sleeping thread costs on this machine, as the
// station's threads wake: a thread sleeps in poll() on an eventfd, another
// one (also sleeping in between) writes to it at a fixed rate, the woken one
// reads it and sleeps again. Prints the CPU time of both threads per
// wake-up (scheduler accounting) for a few rates: the floor under any
// design that wakes a thread per bus transaction. Usage: bench_wakeup
// [seconds per rate, default 10]. Linux only.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int defaultSeconds = 10;
constexpr int rates[] = {20, 50, 100, 200};

long long threadCpuNs(pid_t tid)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long ns = 0;
    f >> ns;
    return ns;
}

pid_t currentTid()
{
    return pid_t(::syscall(SYS_gettid));
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultSeconds;
    std::printf("wake-up bench: %d s per rate; CPU of the woken and the waking thread\n", seconds);
    for (const int rate : rates) {
        const int fd = ::eventfd(0, EFD_CLOEXEC);
        std::atomic<bool> stop{false};
        std::atomic<pid_t> sleeperTid{0};
        long long woken = 0;
        std::thread sleeper([&] {
            sleeperTid = currentTid();
            pollfd p{fd, POLLIN, 0};
            while (!stop.load()) {
                if (::poll(&p, 1, 100) > 0) {
                    unsigned long long v = 0;
                    if (::read(fd, &v, sizeof v) == sizeof v)
                        woken += 1;
                }
            }
        });
        while (sleeperTid.load() == 0)
            std::this_thread::yield();
        const pid_t self = currentTid();
        const long long self0 = threadCpuNs(self), sleeper0 = threadCpuNs(sleeperTid);
        const auto period = std::chrono::microseconds(1'000'000 / rate);
        auto next = std::chrono::steady_clock::now();
        const auto end = next + std::chrono::seconds(seconds);
        long long sent = 0;
        while (next < end) {
            next += period;
            std::this_thread::sleep_until(next);
            const unsigned long long one = 1;
            if (::write(fd, &one, sizeof one) == sizeof one)
                ++sent;
        }
        const long long self1 = threadCpuNs(self), sleeper1 = threadCpuNs(sleeperTid);
        stop = true;
        sleeper.join();
        ::close(fd);
        const double wokenUs = (sleeper1 - sleeper0) / 1000.0 / double(sent);
        const double wakingUs = (self1 - self0) / 1000.0 / double(sent);
        std::printf("  %4d/s: woken thread %.1f us, waking thread (timer sleep + write) %.1f us "
                    "per wake-up; both %.2f %% of one core\n",
                    rate, wokenUs, wakingUs,
                    (sleeper1 - sleeper0 + self1 - self0) / (seconds * 1e9) * 100.0);
    }
    return 0;
}
