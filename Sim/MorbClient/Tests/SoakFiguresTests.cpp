// What a soak reads of a run: the figures file taken only while it moves,
// the failures told in time order.
#include "MorbClient/SoakFigures.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

} // namespace SoakFiguresTestsCases
} // namespace
