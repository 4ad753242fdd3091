/*
 * Reads the processor time of a process from /proc and turns two readings into shares of one core.
 * Take lists the threads in the process's task folder, reads each one, then walks down through its
 * child processes. Between subtracts an earlier sample from a later one, thread by thread and
 * child by child, and Describe puts the result into one line. The kernel's counters are running
 * totals, so the figures come from two samples of the same process, the earlier passed first.
 * Nothing is kept here between calls: the caller holds the samples.
 */
#include <Sim/RunFigures.h>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace Sim::RunFigures {

namespace {

std::int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::vector<int> Numbers(const std::string& folder)
{
    std::vector<int> numbers;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list; through it Take learns that the process
    // has ended.
    if (dir == nullptr)
        return numbers;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            numbers.push_back(std::atoi(entry->d_name));
    }
    ::closedir(dir);
    return numbers;
}

// The name in a stat line, "pid (name) state ...", and the fields after it.
bool SplitStat(const std::string& line, std::string& name, std::istringstream& rest)
{
    const auto open = line.find('(');
    // The last bracket closes the name, since a name may hold brackets itself: "12 (a) (b) S"
    // gives the name "a) (b" and leaves "S" for the fields.
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 > line.size())
        return false;
    name = line.substr(open + 1, close - open - 1);
    rest.str(line.substr(close + 2));
    return true;
}

bool ReadThread(const std::string& folder, ThreadTimes& times)
{
    std::ifstream stat(folder + "/stat");
    std::string line;
    std::istringstream rest;
    if (!std::getline(stat, line) || !SplitStat(line, times.name, rest))
        return false;
    std::ifstream schedstat(folder + "/schedstat");
    if (!(schedstat >> times.cpuNs))
        return false;
    std::ifstream status(folder + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(status, line)) {
        // Matching from the start of the line keeps "nonvoluntary_ctxt_switches:" out. Without a
        // match wakeUps stays 0 and the thread still counts.
        if (line.compare(0, key.size(), key) == 0) {
            times.wakeUps = std::strtoull(line.c_str() + key.size(), nullptr, 10);
            break;
        }
    }
    return true;
}

// utime + stime of a whole process, in nanoseconds.
bool ProcessNs(int pid, std::uint64_t& ns)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line, name, field;
    std::istringstream rest;
    if (!std::getline(stat, line) || !SplitStat(line, name, rest))
        return false;
    // After the name: the state is field 3, utime field 14, stime field 15.
    for (int i = 3; i < 14 && rest >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    if (!(rest >> user >> system))
        return false;
    // The kernel counts these times in clock ticks: at 100 ticks a second, 5 + 2 ticks become
    // 70,000,000 ns.
    ns = (user + system) * 1'000'000'000ull / static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK));
    return true;
}

// The children of every thread of `pid`, then theirs.
void AddDescendants(int pid, std::map<int, std::uint64_t>& children)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const int tid : Numbers(tasks)) {
        std::ifstream in(tasks + "/" + std::to_string(tid) + "/children");
        int child = 0;
        while (in >> child) {
            std::uint64_t ns = 0;
            // A child already in the map is neither read again nor descended into, so the
            // recursion ends even if a process id turns up twice.
            if (children.count(child) == 0 && ProcessNs(child, ns)) {
                children[child] = ns;
                AddDescendants(child, children);
            }
        }
    }
}

// 30,000,000 ns over 0.5 s is 6 percent. An interval of zero or less gives 0 instead of a division
// by zero.
double Percent(std::uint64_t ns, double seconds) { return seconds > 0 ? 100.0 * static_cast<double>(ns) / 1e9 / seconds : 0; }

} // namespace

bool IsStandIn(const std::string& threadName) { return threadName.rfind(StandInPrefix, 0) == 0; }

bool Take(pid_t pid, Sample& sample)
{
    sample = Sample();
    sample.atNs = MonotonicNs();
    sample.pid = pid;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const int tid : Numbers(tasks)) {
        ThreadTimes times;
        if (ReadThread(tasks + "/" + std::to_string(tid), times))
            sample.threads[tid] = times;
    }
    // A thread that ends between the listing and its reading is just left out; no readable thread
    // at all means no sample.
    if (sample.threads.empty())
        return false;
    AddDescendants(pid, sample.childrenNs);
    return true;
}

Shares Between(const Sample& before, const Sample& after)
{
    Shares shares;
    shares.seconds = static_cast<double>(after.atNs - before.atNs) / 1e9;
    std::uint64_t productNs = 0, standInNs = 0, productWakeUps = 0, standInWakeUps = 0;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> byName;
    for (const auto& [tid, now] : after.threads) {
        const auto was = before.threads.find(tid);
        std::uint64_t ns = now.cpuNs, wakeUps = now.wakeUps;
        if (was != before.threads.end()) {
            // The subtraction is capped at the present value: should a thread id be reused by a
            // newer thread with a smaller total, the difference is 0 and does not wrap round to a
            // huge unsigned number.
            ns -= std::min(was->second.cpuNs, ns);
            wakeUps -= std::min(was->second.wakeUps, wakeUps);
        }
        (IsStandIn(now.name) ? standInNs : productNs) += ns;
        (IsStandIn(now.name) ? standInWakeUps : productWakeUps) += wakeUps;
        // The main thread is entered twice, under its own name and as "(main)", so the byName
        // figures add up to more than the totals.
        for (const std::string& name : {now.name, std::string(tid == after.pid ? "(main)" : "")}) {
            if (!name.empty()) {
                byName[name].first += ns;
                byName[name].second += wakeUps;
            }
        }
    }
    std::uint64_t childrenNs = 0;
    for (const auto& [pid, now] : after.childrenNs) {
        const auto was = before.childrenNs.find(pid);
        childrenNs += now - (was != before.childrenNs.end() ? std::min(was->second, now) : 0);
    }
    const double s = shares.seconds;
    shares.product = {Percent(productNs, s), s > 0 ? static_cast<double>(productWakeUps) / s : 0};
    shares.standIns = {Percent(standInNs, s), s > 0 ? static_cast<double>(standInWakeUps) / s : 0};
    shares.children = {Percent(childrenNs, s), 0};
    for (const auto& [name, used] : byName)
        shares.byName[name] = {Percent(used.first, s), s > 0 ? static_cast<double>(used.second) / s : 0};
    return shares;
}

std::string Describe(const Shares& shares)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "product threads %.2f %% (%.0f wake-ups/s), stand-ins %.2f %% (%.0f/s), children %.2f %%, "
                  "whole %.2f %% of a core over %.1f s",
                  shares.product.percent, shares.product.wakeUpsPerSecond, shares.standIns.percent,
                  shares.standIns.wakeUpsPerSecond, shares.children.percent, shares.WholePercent(), shares.seconds);
    return text;
}

} // namespace Sim::RunFigures
