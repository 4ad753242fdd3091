/*
 * Tests the string and file helpers, the path prefix taken from QRV_ROOT, and the parsers for the
 * Linux /proc stat and status texts. Most cases feed fixed text so that each parsed field has a
 * known value, and a few read the running process's own entries to check the parsers against the
 * real kernel format. The tick rate is set on the stat parser's class, not on an object, so tests
 * that check durations set it before parsing. Tests that touch files or the environment clean up
 * after themselves.
 */
#include <QRV/Generic/ProcParsers.h>
#include <QRV/Generic/StringHelpers.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StringProcTestsCases {

using namespace QRV::Generic;

TEST(StringHelpers, TrimReplaceCase)
{
    EXPECT_EQ(Trim(" \tx y \r\n"), "x y");
    EXPECT_EQ(Trim("\n\n"), "");
    // Form feed and vertical tab do not count as space here.
    EXPECT_EQ(Trim("\fx\v"), "\fx\v");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    std::string s = "aaa";
    // The inserted text is not searched again, otherwise replacing a with aa would never end.
    ReplaceAll(s, "a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    std::string t = "abc";
    // An empty search text matches nothing and leaves the string alone.
    ReplaceAll(t, "", "x");
    EXPECT_EQ(t, "abc");
    EXPECT_EQ(AsciiToUpper("abZ\xe9"), "ABZ\xe9");
    EXPECT_EQ(AsciiToLower("ABz"), "abz");
    EXPECT_EQ(StripUnprintable("a\tb\xc3\xa9"), "ab");
}

TEST(StringHelpers, Split)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(Split(",a", ','), (V{"", "a"}));
    // A final empty piece is dropped, while leading and middle ones are kept.
    EXPECT_EQ(Split("a,", ','), (V{"a"}));
    EXPECT_EQ(Split("", ','), V{});
    // Lines are split at the newline only, so the carriage return stays with its line.
    EXPECT_EQ(SplitLines("x\r\ny"), (V{"x\r", "y"}));
}

TEST(StringHelpers, HexAndPrint)
{
    // The width follows the type, two digits per byte, with leading zeros.
    EXPECT_EQ(ToHexString<unsigned char>(0x0A), "0a");
    EXPECT_EQ(ToHexString<unsigned int>(0xBEEF), "0000beef");
    EXPECT_EQ(ToHexString<unsigned long long>(1), "0000000000000001");
    // A negative char gives its own byte, not a sign-extended ffffffff.
    EXPECT_EQ(ToHexString<char>(static_cast<char>(-1)), "ff");
    const unsigned char b[] = {0x0A, 0xFF};
    EXPECT_EQ(ArrayToString(b, 2), "{ 0x0a, 0xff }");
    testing::internal::CaptureStdout();
    Print_Vector({0x0A, 0xFF});
    Print_Vector({});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "std::vector<uint8_t>{ 0x0a, 0xff }\nstd::vector<uint8_t>{  }\n");
}

TEST(StringHelpers, Files)
{
    // The process id in the name keeps runs in parallel from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("qrv-util-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string f = (dir / "t.txt").string();
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // the reads below.
    std::ofstream(f) << "a\n\nb\n";
    // Reading as text drops the final newline but keeps the empty line; the binary read returns
    // all 5 bytes.
    EXPECT_EQ(ReadTextFile(f), "a\n\nb");
    EXPECT_EQ(ReadBinaryFile(f).size(), 5u);
    // The stamp is in nanoseconds, so this bound is a billion seconds after the epoch. The next
    // check shows that it is cut to whole seconds.
    EXPECT_GT(GetLastModifiedTimeStamp(f), 1000000000LL * 1000000000LL);
    EXPECT_EQ(GetLastModifiedTimeStamp(f) % 1000000000LL, 0);
    EXPECT_EQ(ReadTextFile((dir / "missing").string()), "");
    EXPECT_TRUE(ReadBinaryFile((dir / "missing").string()).empty());
    EXPECT_EQ(GetLastModifiedTimeStamp((dir / "missing").string()), 0);
    std::filesystem::remove_all(dir);
}

TEST(RootedPath, PrefixesAbsolutePathsOnly)
{
    const char* old = std::getenv("QRV_ROOT");
    // Copied at once, because setenv and unsetenv may invalidate the text that getenv returned.
    // Afterwards old is only tested for null.
    const std::string saved = old ? old : "";
    unsetenv("QRV_ROOT");
    EXPECT_EQ(RootedPath("/proc/1/stat"), "/proc/1/stat");
    setenv("QRV_ROOT", "/tmp/fake/", 1);
    // The slash ending the root and the one starting the path become a single one.
    EXPECT_EQ(RootedPath("/proc/1/stat"), "/tmp/fake/proc/1/stat");
    EXPECT_EQ(RootedPath("rel/x"), "rel/x");
    setenv("QRV_ROOT", "", 1);
    EXPECT_EQ(RootedPath("/sys"), "/sys");
    // An unset variable is unset again, not set to empty, so the process is left as it was found.
    if (old) setenv("QRV_ROOT", saved.c_str(), 1); else unsetenv("QRV_ROOT");
}

namespace {
// A full line of 52 fields. The name contains a space, so splitting at spaces alone would shift
// the later fields, and some values are negative to check the signed ones.
const std::string kStatLine =
    "4242 (my thread) S 1 4242 4242 0 -1 4194560 1500 0 2 0 5 7 -3 0 20 0 4 0 "
    "123456 10485760 -200 18446744073709551615 4194304 4198400 140737488347136 0 0 0 0 0 0 "
    "0 0 0 17 3 0 0 9 11 -12 4210688 4211000 4220000 140737488350000 140737488350100 "
    "140737488350200 140737488350300 0";
}

TEST(PidStatParser, ParsesAllFields)
{
    PidStatParser::SetTicksPerSeconds(100);
    PidStatParser p;
    ASSERT_TRUE(p.Parse(kStatLine));
    EXPECT_EQ(p.GetPid().Get(), 4242u);
    EXPECT_EQ(p.GetName(), "my thread");
    EXPECT_EQ(p.GetState(), 'S');
    EXPECT_EQ(p.GetParentPid().Get(), 1u);
    EXPECT_EQ(p.GetProcessGroupOfTerminal(), -1);
    EXPECT_EQ(p.GetMinorPageFault(), 1500u);
    // At 100 ticks per second a tick is 10 ms, so 5 ticks are 50,000,000 ns and the -3 below gives
    // -30,000,000.
    EXPECT_EQ(p.GetTimeSpentRunningInUserMode(), std::chrono::nanoseconds(50000000));
    EXPECT_EQ(p.GetTimeSpentWaitingInUserMode(), std::chrono::nanoseconds(-30000000));
    EXPECT_EQ(p.GetPriority(), 20);
    EXPECT_EQ(p.GetNumberOfThreads(), 4);
    // 123456 ticks are 1234.56 seconds.
    EXPECT_EQ(p.GetStartTimeAfterSystemBoot(), std::chrono::seconds(1234) + std::chrono::milliseconds(560));
    EXPECT_EQ(p.GetVirtualMemoryInBytes(), 10485760u);
    EXPECT_EQ(p.GetResidentSetSize(), -200);
    EXPECT_EQ(p.GetResidentSetSizeLimits(), 18446744073709551615ull);
    EXPECT_EQ(p.GetStartOfStack(), 140737488347136ull);
    EXPECT_EQ(p.GetExitSignal(), 17);
    EXPECT_EQ(p.GetLastExecutionProcessor(), 3);
    EXPECT_EQ(p.GetAggregatedBlockIODelays(), std::chrono::milliseconds(90));
    EXPECT_EQ(p.GetChildrenGuestTime(), std::chrono::milliseconds(-120));
    EXPECT_EQ(p.GetEnvEnd(), 140737488350300ull);
    EXPECT_EQ(p.GetExitCode(), 0);
}

TEST(PidStatParser, RejectsBadLines)
{
    PidStatParser p;
    // Cut after field 51.
    EXPECT_FALSE(p.Parse(kStatLine.substr(0, kStatLine.rfind(' '))));
    EXPECT_FALSE(p.Parse(""));
    EXPECT_FALSE(p.Parse("12 (a)b) S 1"));
    EXPECT_FALSE(p.Parse("12 (abcdefghijklmnopq) S"));
    std::string bad = kStatLine;
    // Spoils one number in the middle of a line that is otherwise complete, so the letter alone
    // causes the failure.
    bad.replace(bad.find(" 1500 "), 6, " x500 ");
    EXPECT_FALSE(p.Parse(bad));
}

TEST(PidStatParser, HugeTickCountsSaturate)
{
    PidStatParser::SetTicksPerSeconds(100);
    std::string line = kStatLine;
    // At 10,000,000 ns per tick these counts overflow 64 bits, so the results are clamped to the
    // limits instead of wrapping to the other sign.
    line.replace(line.find(" 5 7 -3 0 "), 10, " 9223372036854775807 7 -9223372036854775807 0 ");
    PidStatParser p;
    ASSERT_TRUE(p.Parse(line));
    EXPECT_EQ(p.GetTimeSpentRunningInUserMode().count(), INT64_MAX);
    EXPECT_EQ(p.GetTimeSpentWaitingInUserMode().count(), INT64_MIN);
}

TEST(PidStatParser, ReadsOwnThread)
{
    PidStatParser p;
    ASSERT_TRUE(p.Parse(ReadTextFile("/proc/self/stat")));
    EXPECT_EQ(p.GetPid().Get(), static_cast<std::uint32_t>(getpid()));
}

TEST(PidStatusParser, FourLinesAndRanges)
{
    PidStatusParser s;
    const std::string text = "Name:\tx\nCpus_allowed_list:\t0-3,8-9\nMems_allowed_list:\t0\n"
                             "voluntary_ctxt_switches:\t15\nnonvoluntary_ctxt_switches:\t4\n";
    ASSERT_TRUE(s.Parse(text));
    EXPECT_EQ(s.GetVoluntaryContextSwitches(), 15);
    EXPECT_EQ(s.GetNonVoluntaryContextSwitches(), 4);
    // Ranges are expanded with both ends included.
    EXPECT_EQ(s.GetAllowedCpus(), (std::vector<int>{0, 1, 2, 3, 8, 9}));
    EXPECT_EQ(s.GetAllowedMemories(), (std::vector<int>{0}));

    PidStatusParser missing;
    // The memory list is absent, so the parse fails as a whole, yet the values that were found are
    // still stored.
    EXPECT_FALSE(missing.Parse("Cpus_allowed_list:\t2\nvoluntary_ctxt_switches:\t1\nnonvoluntary_ctxt_switches:\t2\n"));
    EXPECT_EQ(missing.GetAllowedCpus(), std::vector<int>{2});
    EXPECT_EQ(missing.GetNonVoluntaryContextSwitches(), 2);

    struct Case { const char* list; bool ok; };
    // A trailing comma and surrounding spaces are accepted. Reversed, negative and empty lists are
    // not, nor is a range too long to expand or a number that does not fit an int.
    for (const Case& c : {Case{"", false}, Case{"x", false}, Case{"3-1", false}, Case{"0-99999999", false},
                          Case{"1,", true}, Case{"-1", false}, Case{"99999999999", false}, Case{" 5 ", true}}) {
        std::vector<int> out;
        EXPECT_EQ(PidStatusParser::ParseListOfInt(c.list, out), c.ok) << c.list;
    }
    PidStatusParser empty;
    // A line that is present but has an empty list fails just as a missing one does.
    EXPECT_FALSE(empty.Parse("Cpus_allowed_list:\nMems_allowed_list:\t0\nvoluntary_ctxt_switches:\t1\n"
                             "nonvoluntary_ctxt_switches:\t1\n"));
    PidStatusParser real;
    // The kernel's own text has many other lines, which the parser must pass over.
    EXPECT_TRUE(real.Parse(ReadTextFile("/proc/self/status")));
    EXPECT_FALSE(real.GetAllowedCpus().empty());
}

}  // namespace StringProcTestsCases
}  // namespace
