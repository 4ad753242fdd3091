// The output pane of an installation: each line the package's Install.sh
// prints goes to the step's content window through WizardStep::Say, which
// wraps it and keeps it for a resize. Writing 1,000 to 16,000 lines should
// cost the same per line whatever came before (the fit says N). Baseline:
// the same lines written straight into a scrolling curses window of the
// same size, which wraps them itself and keeps nothing.
#include "InstallerWizard/Wizard.h"

#include <QrvBench/HostSteal.h>

#include <benchmark/benchmark.h>

#include <curses.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Qrv::Tavrolix::InstallerWizard::WizardStep;

// A curses screen of 80 x 25 that writes to /dev/null.
class OffscreenTerminal {
public:
    OffscreenTerminal()
    {
        ::setenv("LINES", "25", 1);
        ::setenv("COLUMNS", "80", 1);
        out_ = std::fopen("/dev/null", "w");
        in_ = std::fopen("/dev/null", "r");
        if (out_ != nullptr && in_ != nullptr) {
            screen_ = newterm("xterm", out_, in_);
        }
        if (screen_ != nullptr) {
            set_term(screen_);
            start_color();
        }
    }
    ~OffscreenTerminal()
    {
        if (screen_ != nullptr) {
            endwin();
            delscreen(screen_);
        }
        if (out_ != nullptr) {
            std::fclose(out_);
        }
        if (in_ != nullptr) {
            std::fclose(in_);
        }
    }
    OffscreenTerminal(const OffscreenTerminal&) = delete;
    OffscreenTerminal& operator=(const OffscreenTerminal&) = delete;
    bool Ok() const { return screen_ != nullptr; }

private:
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
};

OffscreenTerminal& Terminal()
{
    static OffscreenTerminal terminal;
    return terminal;
}

// What an install script prints: file names and counts, every seventh line
// long enough to take two rows of the pane.
std::vector<std::string> ScriptOutput(int count)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    char text[200];
    for (int i = 0; i < count; ++i) {
        if (i % 7 == 6) {
            std::snprintf(text, sizeof text,
                          "tar: apps/const/zolt/module_%05d.bin: %d bytes extracted into the versions folder, "
                          "checksum verified against the package manifest",
                          i, 4096 + 37 * i);
        } else {
            std::snprintf(text, sizeof text, "apps/code/lib/part_%05d.so -> /mnt/SYS/Versions/15.02.01.4567 (%d kB)", i,
                          12 + i % 900);
        }
        lines.emplace_back(text);
    }
    return lines;
}

class Pane : public WizardStep {
public:
    Pane() : WizardStep("Install package", "") {}
    bool Run() override { return true; }
};

// The install step's reading: each line said below the one before, the
// window refreshed after each batch the worker handed over.
constexpr int kBatch = 256;

void OutputPane_Say(benchmark::State& state, int count)
{
    if (!Terminal().Ok()) {
        state.SkipWithError("no curses screen (terminfo entry \"xterm\")");
        return;
    }
    const std::vector<std::string> lines = ScriptOutput(count);
    Pane pane;
    for (auto _ : state) {
        pane.CreateWindow();
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(pane.Say(lines[static_cast<size_t>(i)], i == 0 ? 1 : 0));
            if (i % kBatch == kBatch - 1) {
                wrefresh(pane.ContentWindow());
            }
        }
        wrefresh(pane.ContentWindow());
        pane.DestroyWindow();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void OutputPane_RawCursesBaseline(benchmark::State& state, int count)
{
    if (!Terminal().Ok()) {
        state.SkipWithError("no curses screen (terminfo entry \"xterm\")");
        return;
    }
    const std::vector<std::string> lines = ScriptOutput(count);
    Pane frame; // the same window sizes
    for (auto _ : state) {
        frame.CreateWindow();
        WINDOW* win = derwin(frame.ContentWindow(), getmaxy(frame.ContentWindow()), getmaxx(frame.ContentWindow()) - 6, 0, 3);
        scrollok(win, TRUE);
        for (int i = 0; i < count; ++i) {
            waddstr(win, lines[static_cast<size_t>(i)].c_str());
            waddch(win, '\n');
            if (i % kBatch == kBatch - 1) {
                wrefresh(win);
            }
        }
        wrefresh(win);
        delwin(win);
        frame.DestroyWindow();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// 1,000 to 16,000 lines, in 21 rounds of about a second: each
// round runs every count once ("OutputPane_Say/1000/round:1",
// "OutputPane_Say/2000/round:1", ...), and the baseline beside 16,000 lines
// ("OutputPane_RawCursesBaseline/16000/round:1"). Here a stretch of a few
// seconds in which every line costs a third more comes and goes, on a quiet
// machine too: run one count after the other, such a stretch falls on the
// largest counts alone and bends the curve; within one short round it slows
// every count alike, and the fit, on each count's share of its round, does
// not see it. The fit takes the thread's processor time: where other programs
// keep every core busy, the wall time of a fill is mostly its waits for a
// core (lines cost 7 to 100 us instead of 3.4 beside a test run, the host
// stealing a fifth of the cores), which fall on the counts at random.
constexpr int kRounds = 21;
constexpr double kSeconds = 0.1;

[[maybe_unused]] const bool registered = [] {
    for (int round = 1; round <= kRounds; ++round) {
        const std::string index = "/round:" + std::to_string(round);
        for (int count = 1000; count <= 16000; count *= 2) {
            const std::string lines = "/" + std::to_string(count);
            QrvBench::RegisterWithSteal("OutputPane_Say" + lines + index, OutputPane_Say, count)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(kSeconds);
        }
        QrvBench::RegisterWithSteal("OutputPane_RawCursesBaseline/16000" + index, OutputPane_RawCursesBaseline, 16000)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(kSeconds);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
