// An idle simulated server is idle: the menu shown, no client, the whole
// process (the stand-ins' threads included) over 20 s, from /proc.
//
// What it costs here (release build): about 10 % of a core. On this kind of
// machine every wake-up of a sleeping thread costs 20 to 50 us of processor
// time by itself, and the run wakes some 2,400 times a second: the simulated
// board's microcode responder, which polls its zones once a millisecond,
// about 3 %; the host's background passes (up to 200 a second) about 2.5 %;
// the hub's serial thread (a 3 ms wait for the serial interrupt) and its
// real-time thread about 1 % each; some 35 other threads, each waking every
// 10 to 50 ms, about 2.5 % together. The sanitized build costs about three
// times as much (its code unoptimised and checked).
//
// The bounds are generous, a loaded machine's room above those figures: what
// they catch is a thread that no longer sleeps (a wait that returns at once,
// a poll without a time-out, a responder left spinning), which takes most of
// a core by itself.
#include "AppcoreRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IdleCpuTestCases {

using namespace AppcoreIt;

// utime + stime of the process, in clock ticks; false when unreadable.
bool CpuTicks(int pid, unsigned long long& ticks)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return false;
    }
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // After the name: the state is field 3, utime field 14, stime field 15.
    for (int i = 3; i < 14 && rest >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    if (!(rest >> user >> system)) {
        return false;
    }
    ticks = user + system;
    return true;
}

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

TEST(IdleServer, TheWholeRunUsesLittleOfACore)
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
    unsigned long long before = 0, after = 0;
    ASSERT_TRUE(CpuTicks(pid, before));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    ASSERT_TRUE(CpuTicks(pid, after));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double percent = 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("idle simulated run: %.1f %% of a core over %.1f s\n", percent, seconds);
    EXPECT_LT(percent, Bound);
    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
}

} // namespace IdleCpuTestCases
} // namespace
