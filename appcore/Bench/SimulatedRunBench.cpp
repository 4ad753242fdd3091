// The simulated server as a remote controller and an operator see it:
// `appcore --simulate` on a pseudo-terminal of its own, its remote-access
// server on a board network of its own on loopback (QRV_BOARD_NET), a
// private root.
//   RemoteKeepAlive: a keep-alive sent and its answer read, as
//     `morb-client keepalive` does it, at random moments of the field: on a
//     new connection each time (connection, command, answer) and on one
//     held connection. Median, 99th percentile and maximum, in microseconds.
//     Beside them the 1-minute load at the start and the end, and, as for
//     every round, the time the virtual machine's host held the cores the
//     run may use (steal, QrvBench/HostSteal.h): on a loaded host a thread
//     woken for a command may wait milliseconds for its core to run at all,
//     which the tail then shows. Each is measured in five rounds, the two kinds in
//     turns ("round:1" of each, "round:2", ...), so that the rounds spread
//     over a minute of the machine's load; the table takes the least
//     round's 99th percentile: other work beside the run only ever adds to
//     the tail, and the least held round is the nearest to the server's own.
//   IdleProcessCpu: first, on the settled run before any load: the
//     processor time with the menu shown and no client, in percent of one
//     core, split into the product's own threads, the stand-ins' threads
//     (named "sim-...") and the run's children (the thumbnails' encoders),
//     each thread's share beside them (threads of the same name summed), and
//     wake-ups a second. Beside the product's figure, in the same time, the
//     floor of its periods: threads of this program that do nothing but
//     sleep at the product's own fixed periods (IdleFloor below). It is
//     measured in five windows of 4 s one after the other ("pair:1" to
//     "pair:5"), each the product and its floor side by side; the table's
//     ratio is the median of the windows' ratios, so that a burst of other
//     work in one window does not move it.
// Every wait is bounded; the run is ended by SIGTERM (its orderly quit), then
// SIGKILL if it has not gone within 30 s. QRV_APPCORE runs another build of
// appcore, QRV_BENCH_ROOT keeps the run's root (and its logs) there.
#include <MorbClient/MorbClient.h>
#include <QrvBench/HostSteal.h>
#include <Sim/RunFigures.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint16_t MorbPort = 50000;
// From the first answer to the first measure.
constexpr int SettleSeconds = 30;

// A board network 127.0.N nobody serves now (127.0.0 is ./dev.sh run's).
std::string FreeBoardNetwork()
{
    const int n = Sim::Morb::FreeBoardNetwork(16, 224);
    return "127.0." + std::to_string(n < 0 ? 250 : n);
}

class SimulatedRun {
public:
    bool Start(std::string& error)
    {
        net_ = FreeBoardNetwork();
        const char* given = std::getenv("QRV_APPCORE");
        const std::string program = given != nullptr && *given != '\0' ? given : QRV_APPCORE_PATH;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            error = "forkpty failed";
            return false;
        }
        if (pid_ == 0) {
            ::setenv("QRV_BOARD_NET", net_.c_str(), 1);
            // A private root, unless QRV_BENCH_ROOT names one to keep (its logs).
            if (const char* kept = std::getenv("QRV_BENCH_ROOT"); kept != nullptr && *kept != '\0')
                ::setenv("QRV_ROOT", kept, 1);
            else
                ::unsetenv("QRV_ROOT");
            ::setenv("TERM", "xterm", 1);
            ::execl(program.c_str(), program.c_str(), "--simulate", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The screen is read and thrown away, so the console never blocks.
        drain_ = std::thread([this] {
            char buffer[4096];
            while (!stop_) {
                pollfd item{master_, POLLIN, 0};
                if (::poll(&item, 1, 100) > 0 && ::read(master_, buffer, sizeof buffer) <= 0)
                    break;
            }
        });
        // Ready once a keep-alive is answered (bounded).
        const auto deadline = Clock::now() + 180s;
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error = "appcore ended during its start";
                return false;
            }
            Sim::Morb::Client client;
            if (client.Connect(Server(), 500) && client.Send(MORB_CMDID_KEEPALIVE) == 0) {
                auto answer = std::make_unique<MORB_CMD>();
                if (client.ReadAnswer(answer.get(), 2000) == 0) {
                    // The start-up's own work (the thumbnails' encoders started
                    // one recorder after the other, each fed its first frames
                    // at once) is over before anything is measured.
                    std::this_thread::sleep_for(std::chrono::seconds(SettleSeconds));
                    return true;
                }
            }
            std::this_thread::sleep_for(200ms);
        }
        error = "the remote-access server never answered";
        return false;
    }

    ~SimulatedRun()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            const auto deadline = Clock::now() + 30s;
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
            if (Clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        stop_ = true;
        if (drain_.joinable())
            drain_.join();
        if (master_ >= 0)
            ::close(master_);
    }

    sockaddr_in Server() const { return Sim::Morb::Endpoint((net_ + ".1").c_str(), MorbPort); }
    pid_t Pid() const { return pid_; }

private:
    std::string net_;
    pid_t pid_ = -1;
    int master_ = -1;
    std::atomic<bool> stop_{false};
    std::thread drain_;
};

SimulatedRun* TheRun(benchmark::State& state)
{
    static std::unique_ptr<SimulatedRun> run;
    static std::string error;
    if (!run && error.empty()) {
        run = std::make_unique<SimulatedRun>();
        if (!run->Start(error))
            run.reset();
    }
    if (!run)
        state.SkipWithError(error.c_str());
    return run.get();
}

// The 1-minute load average.
double Load()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The floor of the product's own periods: threads that only sleep and wake
// at the periods the product's design fixes for its threads in an idle run
// (each named after the thread it stands for). What the product's threads
// cost above it is their work; on a virtual machine a wake-up alone costs
// tens of microseconds. Traffic-driven threads (the UDP listeners, the
// remote-access server's clients) have no period and no floor.
class IdleFloor {
public:
    IdleFloor()
    {
        using std::chrono::microseconds;
        using std::chrono::milliseconds;
        // Field-locked: the host's pass (ended by the hub's wake-up once a
        // field), the real-time thread's two lines of each 312-line field
        // (6 and 85).
        const auto field = microseconds(20000);
        Locked("floor-host", field, {microseconds(0)});
        Locked("floor-ItRTPrc", field, {field * 6 / 312, field * 85 / 312});
        // Relative: a wait for an event with a time-out, or a sleep.
        Every("floor-DspUart", milliseconds(3));    // the serial thread's wait for its interrupt
        Every("floor-FileXfer", milliseconds(10));  // the file exchange's listener
        Every("floor-cfgreply", milliseconds(10));  // the configuration service's reply reception
        Every("floor-syslog", milliseconds(20));    // the log server's task
        Every("floor-ClkPrc", milliseconds(40));    // the clocked thread
        Every("floor-keyboard", milliseconds(500)); // the terminal's read time-out
        Every("floor-events", milliseconds(1000));  // the configuration events' reception
        Every("floor-storage", milliseconds(1000)); // the storage refresh
    }
    ~IdleFloor()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    static bool Is(const std::string& name) { return name.rfind("floor-", 0) == 0; }

private:
    void Every(const char* name, std::chrono::microseconds period)
    {
        threads_.emplace_back([this, period] {
            while (!stop_.load())
                std::this_thread::sleep_for(period);
        });
        ::pthread_setname_np(threads_.back().native_handle(), name);
    }
    void Locked(const char* name, std::chrono::microseconds period, std::vector<std::chrono::microseconds> offsets)
    {
        threads_.emplace_back([this, period, offsets] {
            for (auto start = Clock::now(); !stop_.load(); start += period)
                for (const auto offset : offsets)
                    std::this_thread::sleep_until(start + offset);
        });
        ::pthread_setname_np(threads_.back().native_handle(), name);
    }

    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

constexpr auto IdleWindow = 4s;
constexpr int IdleWindows = 5;

void IdleProcessCpu(benchmark::State& state)
{
    namespace Figures = Sim::RunFigures;
    SimulatedRun* run = TheRun(state);
    if (run == nullptr)
        return;
    for (auto _ : state) {
        const double loadStart = Load();
        const IdleFloor floor;
        // The floor's threads at their pace first.
        std::this_thread::sleep_for(1s);
        Figures::Sample before, after, floorBefore, floorAfter;
        if (!Figures::Take(run->Pid(), before) || !Figures::Take(::getpid(), floorBefore)) {
            state.SkipWithError("no /proc figures of the run");
            return;
        }
        std::this_thread::sleep_for(IdleWindow);
        if (!Figures::Take(run->Pid(), after) || !Figures::Take(::getpid(), floorAfter)) {
            state.SkipWithError("the run ended while measured");
            return;
        }
        const Figures::Shares shares = Figures::Between(before, after);
        Figures::Usage floorUsage;
        for (const auto& [name, part] : Figures::Between(floorBefore, floorAfter).byName) {
            if (IdleFloor::Is(name)) {
                floorUsage.percent += part.percent;
                floorUsage.wakeUpsPerSecond += part.wakeUpsPerSecond;
                state.counters[name] = part.percent;
            }
        }
        state.counters["product_percent"] = shares.product.percent;
        state.counters["product_wakeups"] = shares.product.wakeUpsPerSecond;
        state.counters["standins_percent"] = shares.standIns.percent;
        state.counters["standins_wakeups"] = shares.standIns.wakeUpsPerSecond;
        state.counters["children_percent"] = shares.children.percent;
        state.counters["whole_percent"] = shares.WholePercent();
        state.counters["floor_percent"] = floorUsage.percent;
        state.counters["floor_wakeups"] = floorUsage.wakeUpsPerSecond;
        state.counters["load_start"] = loadStart;
        state.counters["load_end"] = Load();
        for (const auto& [name, part] : shares.byName) {
            if (part.percent >= 0.01)
                state.counters["thread " + name] = part.percent;
        }
    }
}
// Registered first: it measures the run settled, before any exchange.
[[maybe_unused]] const bool idleWindows = [] {
    for (int window = 1; window <= IdleWindows; ++window)
        QrvBench::RegisterWithSteal("IdleProcessCpu/pair:" + std::to_string(window), IdleProcessCpu)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

void Report(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * (us.size() - 1) + 0.5))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
    state.counters["exchanges"] = static_cast<double>(us.size());
}

// One exchange: a keep-alive written, its answer read; microseconds, or a
// negative value when it failed.
double KeepAlive(Sim::Morb::Client& client, MORB_CMD* answer)
{
    const auto start = Clock::now();
    if (client.Send(MORB_CMDID_KEEPALIVE) != 0 || client.ReadAnswer(answer, 2000) != 0)
        return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// `newConnection`: connection, keep-alive and answer timed together, as
// morb-client does; else one connection held for every exchange.
void RemoteKeepAlive(benchmark::State& state, bool newConnection, int round)
{
    SimulatedRun* run = TheRun(state);
    if (run == nullptr)
        return;
    // Enough that the 99th percentile is not one stolen slice of the host's.
    const int exchanges = newConnection ? 2000 : 1000;
    std::mt19937 random(12345 + round);
    // Gaps of 0 to 7 ms: the exchanges fall on every moment of a 20 ms field.
    std::uniform_int_distribution<int> gapUs(0, 7000);
    auto answer = std::make_unique<MORB_CMD>();
    std::vector<double> us;
    const double loadStart = Load();
    for (auto _ : state) {
        us.clear();
        Sim::Morb::Client held;
        if (!newConnection && !held.Connect(run->Server(), 2000)) {
            state.SkipWithError("no connection");
            return;
        }
        const auto deadline = Clock::now() + 90s;
        for (int i = 0; i < exchanges && Clock::now() < deadline; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
            double took;
            if (newConnection) {
                const auto start = Clock::now();
                Sim::Morb::Client client;
                took = client.Connect(run->Server(), 2000) ? KeepAlive(client, answer.get()) : -1;
                if (took >= 0)
                    took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            } else {
                took = KeepAlive(held, answer.get());
            }
            if (took < 0) {
                static std::string failed;
                failed = "keep-alive " + std::to_string(i) + " was not answered within 2 s";
                state.SkipWithError(failed.c_str());
                return;
            }
            us.push_back(took);
        }
    }
    Report(state, us);
    state.counters["load_start"] = loadStart;
    state.counters["load_end"] = Load();
}
constexpr int KeepAliveRounds = 5;

[[maybe_unused]] const bool keepAliveRounds = [] {
    for (int round = 1; round <= KeepAliveRounds; ++round) {
        const std::string index = "/round:" + std::to_string(round);
        for (const bool newConnection : {true, false}) {
            const std::string name =
                std::string("RemoteKeepAlive/") + (newConnection ? "NewConnection" : "HeldConnection") + index;
            QrvBench::RegisterWithSteal(name, RemoteKeepAlive, newConnection, round)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();


} // namespace

BENCHMARK_MAIN();
