// Refresh of the text screen after changing one cell, one line and the whole
// screen, against one write of the same bytes to the same pseudo-terminal;
// and the positional formatter against snprintf for the same output.
#include "Screen.h"

#include <CString.h>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// A pseudo-terminal whose output is read away so writes never block.
struct Terminal {
    Terminal()
    {
        char name[128] = {};
        openpty(&master, &slave, name, nullptr, nullptr);
        path = name;
        drain = std::thread([this] {
            char buffer[65536];
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 10) > 0 && read(master, buffer, sizeof buffer) <= 0) {
                    break;
                }
            }
        });
    }
    ~Terminal()
    {
        stop = true;
        drain.join();
        close(master);
        close(slave);
    }
    int master = -1;
    int slave = -1;
    std::string path;
    std::atomic<bool> stop{false};
    std::thread drain;
};

// Changes one cell, one line (80 cells) or the whole screen (2000 cells)
// with a character that differs from the last round.
void Change(CScreen& screen, int cells, int round)
{
    const char c = static_cast<char>('a' + round % 26);
    if (cells == 1) {
        screen.directOutput(12, 40, c);
        return;
    }
    const std::string text(static_cast<size_t>(cells), c);
    screen.virtualScreenOn();
    screen.say(cells == 80 ? 12 : 1, 1, text.c_str());
    screen.virtualScreenOff();
}

std::string ReadAll(int fd)
{
    std::string out;
    char buffer[65536];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// The bytes one refresh of that change sends, captured on a pty of its own.
std::string RefreshBytes(int cells)
{
    int master = -1;
    int slave = -1;
    char name[128] = {};
    openpty(&master, &slave, name, nullptr, nullptr);
    CScreen screen;
    screen.openScreen(name, false);
    ReadAll(master);
    Change(screen, cells, 1);
    const std::string bytes = ReadAll(master);
    screen.closeScreen();
    ReadAll(master);
    close(master);
    close(slave);
    return bytes;
}

void BM_Refresh(benchmark::State& state)
{
    Terminal terminal;
    CScreen screen;
    screen.openScreen(terminal.path.c_str(), false);
    const int cells = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        Change(screen, cells, ++round);
    }
    screen.closeScreen();
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_Refresh)->Arg(1)->Arg(80)->Arg(2000);

void BM_RefreshBaselineWrite(benchmark::State& state)
{
    const std::string bytes = RefreshBytes(static_cast<int>(state.range(0)));
    Terminal terminal;
    for (auto _ : state) {
        const ssize_t n = write(terminal.slave, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(n);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshBaselineWrite)->Arg(1)->Arg(80)->Arg(2000);

void BM_SafeFormat(benchmark::State& state)
{
    char buffer[128];
    unsigned value = 0;
    for (auto _ : state) {
        const int n = Qrv::Tavrolix::CString::SafeFormat(buffer, sizeof buffer, "{0:d2}/{1:d2}/{2:d4} {3,5} 0x{4:X8}",
                                                         5, 3, 2024, value, value * 7);
        benchmark::DoNotOptimize(n);
        ++value;
    }
}
BENCHMARK(BM_SafeFormat);

void BM_SafeFormatBaselineSnprintf(benchmark::State& state)
{
    char buffer[128];
    unsigned value = 0;
    for (auto _ : state) {
        const int n = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %5u 0x%08X", 5, 3, 2024, value, value * 7);
        benchmark::DoNotOptimize(n);
        ++value;
    }
}
BENCHMARK(BM_SafeFormatBaselineSnprintf);

} // namespace

BENCHMARK_MAIN();
