// Wake-up lateness of the hub's real-time wait on the simulated board's
// genlock: a thread at the hub's real-time policy (SCHED_FIFO 90 where the
// process may) waits for lines 6 and 85 in turn, as the real-time thread
// does, through the genlock node of the board started on real time; the
// lateness of a wake-up is the time it returned past its line's due time.
// Beside it, in the same run, the bare baseline: a thread of the same
// policy sleeping with clock_nanosleep to the same absolute deadlines (the
// due times of lines 6 and 85 of the board's field clock), nothing else.
// Each reports the median, the 99th percentile and the maximum in
// microseconds, the run's policy and the machine's load; the genlock's
// 99th percentile is also given as a multiple of the baseline's. Goal: at
// most 2x the baseline's 99th percentile, the maximum under 1 ms (a field
// lasts 20 ms).
#include <HwOsBase/ProcessRT.h>
#include <Sim/Board.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned Fields = 3000;
constexpr unsigned Lines[2] = {CProcessRT::BlankingLine, CProcessRT::CommandLine};

std::int64_t NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The calling thread at the hub's real-time policy; false when refused.
bool HubPolicy()
{
    sched_param param{};
    param.sched_priority = CProcessRT::Priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures Summarise(std::vector<double> us)
{
    Figures f;
    if (us.empty())
        return f;
    std::sort(us.begin(), us.end());
    f.median = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    f.max = us.back();
    return f;
}

// The deadlines of lines 6 and 85 of `fields` fields from the field after
// next, on the board's own field clock.
std::vector<std::int64_t> Deadlines(Sim::Board& board, unsigned fields)
{
    const std::uint64_t lpf = board.LinesPerField();
    const std::uint64_t first = (board.AbsoluteLine() / lpf + 2) * lpf;
    std::vector<std::int64_t> due;
    for (unsigned field = 0; field < fields; ++field)
        for (unsigned line : Lines)
            due.push_back(board.LineDueNs(first + field * lpf + line));
    return due;
}

// The bare baseline's block: the board's threads stopped, one thread
// sleeping to the deadlines its clock gives.
void BareBlock(Sim::Board& board, unsigned fields, std::vector<double>& lateness, bool& fifo)
{
    const std::vector<std::int64_t> due = Deadlines(board, fields);
    std::thread sleeper([&] {
        fifo = HubPolicy();
        for (const std::int64_t deadline : due) {
            const timespec t{static_cast<time_t>(deadline / 1'000'000'000),
                             static_cast<long>(deadline % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
            }
            lateness.push_back(static_cast<double>(NowNs() - deadline) / 1000.0);
        }
    });
    sleeper.join();
}

// The hub's block: the board on real time, one thread waiting for the
// lines through its genlock node.
void HubBlock(Sim::Board& board, int fd, unsigned fields, std::vector<double>& lateness, unsigned& missed,
              bool& fifo)
{
    board.Start(true);
    std::thread waiter([&] {
        fifo = HubPolicy();
        const std::uint64_t lpf = board.LinesPerField();
        // From a field start, as the hub's first wait after its start.
        GENLOCK_WAITFORINTERRUPT_IOCTL first{CProcessRT::WaitLimit50HzMs, 0};
        board.Ioctl(fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &first);
        for (unsigned k = 0; k < 2 * fields; ++k) {
            const unsigned line = Lines[k % 2];
            GENLOCK_WAITFORINTERRUPT_IOCTL wait{CProcessRT::WaitLimit50HzMs, line};
            if (board.Ioctl(fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &wait) != 0) {
                ++missed;
                continue;
            }
            const std::int64_t woken = NowNs();
            // The line it was woken for: the last one of that number the
            // counter passed.
            const std::uint64_t at = board.AbsoluteLine();
            std::uint64_t target = at - at % lpf + line;
            if (target > at)
                target -= lpf;
            lateness.push_back(static_cast<double>(woken - board.LineDueNs(target)) / 1000.0);
        }
    });
    waiter.join();
    board.Stop();
}

// Both in alternating blocks of a second, so that the machine's load of
// the moment weighs on both alike.
void GenlockWakeLateness(benchmark::State& state)
{
    constexpr unsigned BlockFields = 50;
    for (auto _ : state) {
        Sim::Board board;
        board.LoadModule("kmd_genlock");
        const int fd = board.Open("/dev/genlock0", O_RDWR);
        std::vector<double> bare, hub;
        bare.reserve(2 * Fields);
        hub.reserve(2 * Fields);
        unsigned missed = 0;
        bool bareFifo = false, hubFifo = false;
        const double loadBefore = LoadAverage();
        for (unsigned done = 0; done < Fields; done += BlockFields) {
            HubBlock(board, fd, BlockFields, hub, missed, hubFifo);
            BareBlock(board, BlockFields, bare, bareFifo);
        }
        board.Close(fd);
        const Figures b = Summarise(bare);
        const Figures h = Summarise(hub);
        state.counters["bare_median_us"] = b.median;
        state.counters["bare_p99_us"] = b.p99;
        state.counters["bare_max_us"] = b.max;
        state.counters["hub_median_us"] = h.median;
        state.counters["hub_p99_us"] = h.p99;
        state.counters["hub_max_us"] = h.max;
        state.counters["p99_x_bare"] = b.p99 > 0 ? h.p99 / b.p99 : 0;
        state.counters["wakeups"] = static_cast<double>(hub.size());
        state.counters["missed"] = missed;
        state.counters["load1"] = (loadBefore + LoadAverage()) / 2;
        state.SetLabel(hubFifo && bareFifo ? "SCHED_FIFO 90" : "normal priority (SCHED_FIFO refused)");
    }
}
BENCHMARK(GenlockWakeLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
