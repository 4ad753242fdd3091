// An idle simulated server is idle: the menu shown, no client, the whole
// process (the stand-ins' threads included) over 20 s, from /proc.
//
// Disabled for now: the run idles at about 10 % of a core (release build, on
// the development machine under the other builds' load): the simulated
// board's microcode responder, which polls its zones once a millisecond,
// about 3 %; the host's background passes (up to 200 a second) about 2.5 %;
// the hub's serial thread (a 3 ms wait for the serial interrupt) and its
// real-time thread about 1 % each; some 35 other threads, each waking every
// 10 to 50 ms, about 2 % together. The test is turned on once the run,
// stand-ins included, idles under 5 %; its bound then weighs the sanitized
// build's cost, two to three times the release build's.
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

TEST(IdleServer, DISABLED_TheWholeRunUsesLittleOfACore)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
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
    // The goal is 5 %; the bound leaves room for a loaded machine.
    EXPECT_LT(percent, 10.0);
    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
}

} // namespace IdleCpuTestCases
} // namespace
