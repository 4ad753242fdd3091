// What a soak reads of a run: the figures file taken only while it moves,
// the log lines only from the files the run still writes, the failures told
// in time order.
#include "MorbClient/SoakFigures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SoakFiguresTestsCases {

using Sim::Morb::RunFiguresFile;
using Why = RunFiguresFile::Why;

// A file read again after each change: a figure only when the fields moved
// since the last reading that had them.
TEST(SoakFigures, AFigureIsTakenOnlyFromAFileWhoseFieldsMoved)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qrv-soak-figures-" + std::to_string(::getpid()))).string();
    std::remove(path.c_str());
    struct Step {
        const char* name;
        const char* text; // null: no file
        long tooLate;
        Why why;
        const char* says; // in the reason
    };
    const std::vector<Step> steps = {
        {"no file", nullptr, -1, Why::NoFile, "no figures file"},
        {"a first reading", "fields 10\ntoo-late 1 2\n", -1, Why::FirstReading, "first reading"},
        {"the same file", "fields 10\ntoo-late 1 2\n", -1, Why::NotMoved, "did not move since the last reading (fields 10)"},
        {"fields moved", "fields 60\ntoo-late 1 2\n", 3, Why::Taken, ""},
        {"moved, no too-late line", "fields 110\n", -1, Why::NoTooLateLine, "no \"too-late\" line"},
        {"no fields line", "too-late 1 2\n", -1, Why::NoFieldsLine, "no \"fields\" line"},
        {"a fields line that is no number", "fields 12x\ntoo-late 1 2\n", -1, Why::NoFieldsLine, "no \"fields\" line"},
        {"moved from the last fields read", "fields 160\ntoo-late 4 0\n", 4, Why::Taken, ""},
        {"the file gone", nullptr, -1, Why::NoFile, "no figures file"},
        {"back, as it was", "fields 160\ntoo-late 9 9\n", -1, Why::NotMoved, "(fields 160)"},
    };
    RunFiguresFile figures(path);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.text != nullptr) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << step.text;
        } else {
            std::remove(path.c_str());
        }
        const RunFiguresFile::Reading r = figures.Read();
        EXPECT_EQ(r.tooLate, step.tooLate);
        EXPECT_EQ(r.why, step.why);
        EXPECT_NE(r.reason.find(step.says), std::string::npos) << r.reason;
        EXPECT_EQ(r.reason.empty(), step.why == Why::Taken) << r.reason;
    }
    std::remove(path.c_str());
}

// The logs of a run (this process, which holds one of them open) read as
// they change: counts while the folder is the first one read and every file
// the run writes is in it; "?" with the reason once the folder is gone or
// made anew, or a file the run writes was removed.
TEST(SoakFigures, LogLinesAreCountedOnlyFromTheFilesTheRunStillWrites)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("qrv-soak-logs-" + std::to_string(::getpid()));
    fs::remove_all(base);
    const fs::path folder = base / "log";
    using LogWhy = Sim::Morb::RunLogs::Why;
    int held = -1;
    struct Step {
        const char* name;
        void (*change)(const fs::path& folder, int& held);
        LogWhy why;
        std::vector<long> counts;
        const char* says;
    };
    const std::vector<Step> steps = {
        {"no folder yet", [](const fs::path&, int&) {}, LogWhy::NoFolder, {}, "is not there"},
        {"a folder without a log", [](const fs::path& f, int&) { fs::create_directories(f); }, LogWhy::NoLogFile, {},
         "no log file in"},
        {"two logs, one held open by the run",
         [](const fs::path& f, int& fd) {
             std::ofstream(f / "tvq_general.log") << "ALARM one\nSave Complete (1)\nALARM two\n";
             std::ofstream(f / "monitoring.log") << "Save Complete (2)\n";
             std::ofstream(f / "notes.txt") << "ALARM not a log\n";
             fd = ::open((f / "tvq_general.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         },
         LogWhy::Taken, {2, 2}, ""},
        {"a log the run does not hold, removed", [](const fs::path& f, int&) { fs::remove(f / "monitoring.log"); },
         LogWhy::Taken, {2, 1}, ""},
        {"the log the run writes, removed", [](const fs::path& f, int&) { fs::remove(f / "tvq_general.log"); },
         LogWhy::LogRemoved, {}, "tvq_general.log, which was removed"},
        {"the folder removed with its files",
         [](const fs::path& f, int& fd) {
             fs::remove_all(f);
             ::close(fd);
             fd = -1;
         },
         LogWhy::NoFolder, {}, "removed while the run went on"},
        {"a folder of the same name made anew",
         [](const fs::path& f, int&) {
             fs::create_directories(f);
             std::ofstream(f / "tvq_general.log") << "Save Complete (1)\n";
         },
         LogWhy::FolderReplaced, {}, "made anew since the first reading"},
    };
    Sim::Morb::RunLogs logs(folder.string() + "/", {"ALARM", "Save Complete"}, ::getpid());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(folder, held);
        const Sim::Morb::RunLogs::Reading r = logs.Read();
        EXPECT_EQ(r.why, step.why);
        EXPECT_EQ(r.counts, step.counts);
        EXPECT_NE(r.reason.find(step.says), std::string::npos) << r.reason;
        EXPECT_EQ(r.reason.empty(), step.why == LogWhy::Taken) << r.reason;
    }
    if (held >= 0)
        ::close(held);

    // A run whose open files cannot be read (its process gone) cannot tell
    // whether it still writes these logs: no figure.
    fs::create_directories(folder);
    std::ofstream(folder / "tvq_general.log") << "ALARM one\n";
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    Sim::Morb::RunLogs ended(folder.string(), {"ALARM"}, gone);
    const Sim::Morb::RunLogs::Reading r = ended.Read();
    EXPECT_EQ(r.why, LogWhy::WriterUnreadable) << r.reason;
    EXPECT_TRUE(r.counts.empty());
    fs::remove_all(base);
}

// A request that failed after waiting its limit is told after later ones:
// the windows still go from the earliest to the latest, each from its first
// failure to its last.
TEST(SoakFigures, FailureWindowsAreToldInTimeOrder)
{
    const std::vector<Sim::Morb::Failure> told = {
        {736.0, "keepalive: status 0xC0090201"},
        {737.2, "keepalive: status 0xC0090201"},
        {735.2, "link open: no connect reply on the link"},
        {800.0, "probe: connect timed out"},
        {10.0, "keepalive: cannot connect"},
        {802.0, "probe: connect timed out"},
        {804.1, "console: status 0xC0090201"},
    };
    EXPECT_EQ(Sim::Morb::FailureWindows(told, 2.0),
              (std::vector<std::string>{
                  "10.0 s to 10.0 s: 1 failed (1 keepalive: cannot connect)",
                  "735.2 s to 737.2 s: 3 failed (1 link open: no connect reply on the link, 2 keepalive: status "
                  "0xC0090201)",
                  "800.0 s to 802.0 s: 2 failed (2 probe: connect timed out)",
                  "804.1 s to 804.1 s: 1 failed (1 console: status 0xC0090201)",
              }));
    EXPECT_EQ(Sim::Morb::FailureWindows({}, 2.0), std::vector<std::string>{});
}

// The memory's trend after the warm-up: a short run is judged by its slope,
// a long one by whether it stayed flat within the limit (2 MB per hour,
// 0.5 MB over the samples).
TEST(SoakFigures, MemoryIsAFindingWhenItsLineRisesTooSteeplyOrTooFar)
{
    struct Case {
        const char* name;
        double minutes;    // span of the samples, one a minute
        double mbPerHour;  // the line under them
        double noiseMb;    // added and taken away in turn
        bool finding;
    };
    const Case cases[] = {
        {"two flat hours with noise", 120, 0.0, 0.1, false},
        {"the straight line of a ring filling over 42 min", 42, 2.7, 0.0, true},
        {"two hours rising slowly, 0.6 MB in all", 120, 0.3, 0.02, true},
        {"two hours rising within the limit", 120, 0.2, 0.02, false},
        {"ten minutes at 1 MB per hour", 10, 1.0, 0.02, false},
        {"ten minutes at 3 MB per hour", 10, 3.0, 0.0, true},
        {"an hour falling", 60, -1.0, 0.05, false},
    };
    for (const Case& c : cases) {
        std::vector<double> hours, mb;
        for (int m = 0; m <= static_cast<int>(c.minutes); ++m) {
            hours.push_back((2 + m) / 60.0);
            mb.push_back(35.0 + c.mbPerHour * m / 60.0 + (m % 2 == 0 ? c.noiseMb : -c.noiseMb));
        }
        const Sim::Morb::MemoryTrend trend = Sim::Morb::JudgeMemory(hours, mb, 2.0, 0.5);
        EXPECT_EQ(trend.finding, c.finding) << c.name << ": " << trend.mbPerHour << " MB/h, " << trend.growthMb << " MB";
        EXPECT_NEAR(trend.mbPerHour, c.mbPerHour, 0.05 + 60 * c.noiseMb / c.minutes) << c.name;
        EXPECT_NEAR(trend.highMb - trend.lowMb, std::abs(c.mbPerHour) * c.minutes / 60 + 2 * c.noiseMb, 0.02)
            << c.name;
    }
    // One sample has no line.
    const Sim::Morb::MemoryTrend one = Sim::Morb::JudgeMemory({0.05}, {40.0}, 2.0, 0.5);
    EXPECT_FALSE(one.finding);
    EXPECT_EQ(one.mbPerHour, 0.0);
    EXPECT_EQ(one.lowMb, 40.0);
}

} // namespace SoakFiguresTestsCases
} // namespace
