// What one wake-up of a sleeping thread costs on this machine, as the
// station's threads wake: a thread sleeps in poll() on an eventfd, another
// one (also sleeping in between) writes to it at a fixed rate, the woken one
// reads it and sleeps again. Prints the CPU time of both threads per
// wake-up (scheduler accounting) for a few rates: the floor under any
// design that wakes a thread per bus transaction. Usage: bench_wakeup
// [seconds per rate, default 10]. Linux only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/wakeupfloor.h"

namespace
{
constexpr int defaultSeconds = 10;
constexpr int rates[] = {20, 50, 100, 200};
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultSeconds;
    std::printf("wake-up bench: %d s per rate; CPU of the woken and the waking thread\n", seconds);
    for (const int rate : rates) {
        const WakeupFloor::Cost c = WakeupFloor::measure(rate, seconds * 1000);
        std::printf("  %4d/s: woken thread %.1f us, waking thread (timer sleep + write) %.1f us "
                    "per wake-up; both %.2f %% of one core\n",
                    rate, c.wokenNs / 1000.0, c.wakingNs / 1000.0,
                    (c.wokenNs + c.wakingNs) * double(c.cycles) / (seconds * 1e9) * 100.0);
    }
    return 0;
}
