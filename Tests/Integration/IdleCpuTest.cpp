// An idle simulated server is idle: the menu shown, no client, the product's
// own threads over 20 s, from /proc. The stand-ins' threads (the simulated
// boards, their microcode, the configuration service and the network daemon,
// none of which a real control PC runs) and the run's children (the
// thumbnails' encoders) are measured and shown beside them, not bounded.
//
// What it costs here (release build): the product's threads about 3.5 to
// 4 % of a core, some 900 wake-ups a second, near three times what threads
// that only sleep at the product's own periods cost on this machine (1.3 to
// 1.6 %; SimulatedRunBench measures both in one run): the hub's serial
// thread wakes every 3 ms, its real-time thread at two lines a field, the
// host's pass once a field, the file exchange and configuration listeners
// every 10 ms, the log server every 20 ms. Above that floor is their work:
// the host's pass (about 1 %, half of it waiting on the simulated
// microcode's answers to the codec status refresh), the real-time thread's
// field work, the serial thread's task statistics. The sanitized build costs
// two to three times as much (its code unoptimised and checked).
//
// The bounds are generous, a loaded machine's room above those figures: what
// they catch is a product thread that no longer sleeps (a wait that returns at
// once, a poll without a time-out, a loop left spinning), which takes most of
// a core by itself.
#include "AppcoreRun.h"

#include <Sim/RunFigures.h>

#include <chrono>
#include <cstdio>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IdleCpuTestCases {

using namespace AppcoreIt;
namespace Figures = Sim::RunFigures;

// The bound of this build, in % of a core. The thread checker's build runs
// every thread several times slower: it checks races, not this.
#if defined(__SANITIZE_THREAD__)
constexpr bool Measured = false;
constexpr double Bound = 100.0;
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool Measured = true;
constexpr double Bound = 75.0;
#else
constexpr bool Measured = true;
constexpr double Bound = 25.0;
#endif

TEST(IdleServer, TheProductsThreadsUseLittleOfACore)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    if (!Measured) {
        GTEST_SKIP() << "the thread checker runs every thread several times slower";
    }
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    // The start-up's own work (the thumbnails' encoders fed their first
    // frames, the first saves) is over first.
    std::this_thread::sleep_for(std::chrono::seconds(30));
    const int pid = run.Pid();
    ASSERT_GT(pid, 0);
    Figures::Sample before, after;
    ASSERT_TRUE(Figures::Take(pid, before));
    std::this_thread::sleep_for(std::chrono::seconds(20));
    ASSERT_TRUE(Figures::Take(pid, after));
    const Figures::Shares shares = Figures::Between(before, after);
    std::printf("idle simulated run: %s\n", Figures::Describe(shares).c_str());
    for (const auto& [name, part] : shares.byName) {
        if (part.percent >= 0.05) {
            std::printf("  %-16s %5.2f %% %6.0f wake-ups/s%s\n", name.c_str(), part.percent, part.wakeUpsPerSecond,
                        Figures::IsStandIn(name) ? " (stand-in)" : "");
        }
    }
    EXPECT_LT(shares.product.percent, Bound);
    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
}

} // namespace IdleCpuTestCases
} // namespace
