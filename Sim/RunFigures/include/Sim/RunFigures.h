#pragma once
// The processor time of a simulated run (appcore --simulate), read from
// /proc, in three parts: the product's own threads; the stand-ins' threads
// (the boards and services a real control PC does not run: each stand-in
// names its threads "sim-..."); and the run's child processes (the
// thumbnails' encoders). Threads are told apart by their names only: the
// messaging library's own threads ("ZMQbg/...") count as the product's,
// whichever context made them.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace Sim::RunFigures {

// The name of every thread a stand-in starts begins with this.
inline constexpr const char* StandInPrefix = "sim-";
bool IsStandIn(const std::string& threadName);

struct ThreadTimes {
    std::string name;
    // Time on a processor (schedstat), and the voluntary switches: each one
    // a sleep that ended in a wake-up.
    std::uint64_t cpuNs = 0;
    std::uint64_t wakeUps = 0;
};

struct Sample {
    // CLOCK_MONOTONIC, when taken; the process (its main thread has its id).
    std::int64_t atNs = 0;
    int pid = 0;
    std::map<int, ThreadTimes> threads;
    // Every descendant process: its processor time (all its threads).
    std::map<int, std::uint64_t> childrenNs;
};

// The figures of process `pid` now; false when it cannot be read (it ended).
bool Take(pid_t pid, Sample& sample);

struct Usage {
    // Percent of one core, and wake-ups a second (threads only).
    double percent = 0;
    double wakeUpsPerSecond = 0;
};

struct Shares {
    double seconds = 0;
    Usage product;
    Usage standIns;
    Usage children;
    // Threads of the same name summed; the main thread also on its own, as
    // "(main)".
    std::map<std::string, Usage> byName;
    double WholePercent() const { return product.percent + standIns.percent + children.percent; }
};

// What was used between two samples of one process. A thread or child that
// came meanwhile counts from zero; one that ended meanwhile is not counted.
Shares Between(const Sample& before, const Sample& after);

// "product threads 4.1 % (880 wake-ups/s), stand-ins 3.2 % (1,400/s),
// children 0.4 %, whole 7.7 %".
std::string Describe(const Shares& shares);

} // namespace Sim::RunFigures
