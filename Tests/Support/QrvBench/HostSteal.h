#pragma once
// The host's hold on the processors while a benchmark runs. On a virtual
// machine the host may run other work on the cores this machine counts as
// its own; the time it held them so ("steal" in /proc/stat) is time in which
// the benchmark's threads could not run however ready they were, and a wall
// time measured meanwhile tells more of the host than of the code. Every pair
// and every round of the benchmark table records it during its run, as the
// counter "steal_percent" (RegisterWithSteal), and the table sets aside the
// wall-time pairs and rounds during which the host took more than 1 %
// (tools/bench-summary).
//
// The processors counted are all those the program may run on: its threads,
// and the stand-ins' and the processes it starts (which inherit them), move
// among them as the scheduler likes, and what a wall time waits for may run on
// any of them. Run on every processor of the machine (./dev.sh bench), that is
// the machine's own total line, whose ticks are rounded once for all the
// processors: over the shortest run of the table (0.15 s on 15 processors) a
// tick is 0.45 % of their time, where the sum of fifteen lines, each rounded
// on its own, may be off by fifteen. Started on some processors only
// (taskset), it is the sum of their own lines.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace QrvBench {

class HostSteal {
public:
    HostSteal() : start_(std::chrono::steady_clock::now()), ticks_(Ticks(cpus_)) {}

    // Percent of the counted processors' time since construction, or a
    // negative value when it cannot be told (no /proc/stat, a line without a
    // steal column, processors that came or went meanwhile).
    double Percent() const
    {
        int cpus = 0;
        const long long now = Ticks(cpus);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const long tick = ::sysconf(_SC_CLK_TCK);
        if (now < 0 || ticks_ < 0 || now < ticks_ || cpus != cpus_ || cpus_ <= 0 || tick <= 0 || seconds <= 0)
            return -1;
        return 100.0 * static_cast<double>(now - ticks_) / static_cast<double>(tick) / seconds / cpus_;
    }

private:
    // The steal ticks of the processors counted, and how many they are; -1
    // when they cannot be read.
    static long long Ticks(int& cpus)
    {
        cpus = 0;
        cpu_set_t allowed;
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return -1;
        std::ifstream in("/proc/stat");
        if (!in)
            return -1;
        long long total = -1, sum = 0;
        int lines = 0, counted = 0;
        std::string line;
        while (std::getline(in, line)) {
            // "cpu  user nice system idle iowait irq softirq steal ..." for the
            // machine, then "cpuN ..." for each processor.
            if (line.compare(0, 3, "cpu") != 0)
                continue;
            const char* at = line.c_str() + 3;
            long cpu = -1;
            if (*at != ' ') {
                char* end = nullptr;
                cpu = std::strtol(at, &end, 10);
                if (end == at || *end != ' ' || cpu < 0)
                    return -1;
                at = end;
            }
            long long steal = -1;
            for (int column = 1; column <= 8; ++column) {
                char* end = nullptr;
                const long long value = std::strtoll(at, &end, 10);
                if (end == at || value < 0)
                    return -1;
                at = end;
                steal = value;
            }
            if (cpu < 0) {
                total = steal;
                continue;
            }
            ++lines;
            if (cpu < CPU_SETSIZE && CPU_ISSET(static_cast<int>(cpu), &allowed)) {
                ++counted;
                sum += steal;
            }
        }
        if (counted == 0)
            return -1;
        cpus = counted;
        return counted == lines && total >= 0 ? total : sum;
    }

    std::chrono::steady_clock::time_point start_;
    int cpus_ = 0;
    long long ticks_;
};

// Registers `function` (called with the state and `args`) as the benchmark
// `name`, each of whose runs records the host's steal during it as the
// counter "steal_percent" (none when it cannot be told). Every pair and round
// of the benchmark table is registered so, by RegisterInterleaved or by its
// program.
template <class Function, class... Args>
benchmark::internal::Benchmark* RegisterWithSteal(const std::string& name, Function function, Args... args)
{
    return benchmark::RegisterBenchmark(name.c_str(), [function, args...](benchmark::State& state) {
        const HostSteal steal;
        function(state, args...);
        if (const double percent = steal.Percent(); percent >= 0)
            state.counters["steal_percent"] = percent;
    });
}

} // namespace QrvBench
