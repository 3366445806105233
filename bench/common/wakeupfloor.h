#pragma once
// What bare thread wake-ups cost on this machine: a thread sleeps in poll()
// on an eventfd, another one (also sleeping on a timer in between) writes to
// it at a fixed rate, the woken one reads it and sleeps again. measure()
// gives the CPU time of both threads (scheduler accounting) per wake-up (two
// a cycle: the timer's and the eventfd's). The floor under any polling
// design: a program that wakes W times a second costs at least W times it.
// Linux only. Any thread; owns nothing once it returns.
#include <atomic>
#include <chrono>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace WakeupFloor
{
inline long long threadCpuNs(pid_t tid)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long ns = 0;
    f >> ns;
    return ns;
}

inline pid_t currentTid()
{
    return pid_t(::syscall(SYS_gettid));
}

struct Cost {
    long long cycles = 0;     // eventfd writes that woke the sleeper
    double wokenNs = 0;       // the woken thread's CPU per cycle
    double wakingNs = 0;      // the waking thread's CPU per cycle (timer sleep + write)
    double perWakeupNs() const { return cycles > 0 ? (wokenNs + wakingNs) / 2.0 : 0; }
};

// `rate` cycles a second for `milliseconds`.
inline Cost measure(int rate, int milliseconds)
{
    Cost cost;
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    if (fd < 0 || rate <= 0)
        return cost;
    std::atomic<bool> stop{false};
    std::atomic<pid_t> sleeperTid{0};
    std::thread sleeper([&] {
        sleeperTid = currentTid();
        pollfd p{fd, POLLIN, 0};
        while (!stop.load()) {
            if (::poll(&p, 1, 100) > 0) {
                unsigned long long v = 0;
                (void)::read(fd, &v, sizeof v);
            }
        }
    });
    while (sleeperTid.load() == 0)
        std::this_thread::yield();
    const pid_t self = currentTid();
    const long long self0 = threadCpuNs(self), sleeper0 = threadCpuNs(sleeperTid);
    const auto period = std::chrono::microseconds(1'000'000 / rate);
    auto next = std::chrono::steady_clock::now();
    const auto end = next + std::chrono::milliseconds(milliseconds);
    while (next < end) {
        next += period;
        std::this_thread::sleep_until(next);
        const unsigned long long one = 1;
        if (::write(fd, &one, sizeof one) == sizeof one)
            ++cost.cycles;
    }
    const long long self1 = threadCpuNs(self), sleeper1 = threadCpuNs(sleeperTid);
    stop = true;
    sleeper.join();
    ::close(fd);
    if (cost.cycles > 0) {
        cost.wokenNs = double(sleeper1 - sleeper0) / double(cost.cycles);
        cost.wakingNs = double(self1 - self0) / double(cost.cycles);
    }
    return cost;
}
} // namespace WakeupFloor
