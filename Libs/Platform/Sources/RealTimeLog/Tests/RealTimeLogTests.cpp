/*
 * Exercises the log through real files in a temporary folder: the queue bound, cut lines,
 * rotation, opening, and a rotation that fails. A background thread does the writing, so the tests
 * poll for its effects or close the log before they compare the lines it wrote. Each test declares
 * its folder object before the log, so the log is destroyed first, while the folder object still
 * lives.
 */
#include "RealTimeLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RealTimeLogTestsCases {

namespace fs = std::filesystem;

namespace {
struct TempDir {
    QrvTest::TempFolder made{"rtlog"};
    // Initialised from made, which therefore has to stay declared above it.
    fs::path dir = made.Path();
    std::string File(const char* name) const { return (dir / name).string(); }
};

std::string Read(const std::string& path)
{
    // Binary, so that the sizes compared are the bytes on disk. A file that cannot be opened reads
    // as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits (bounded) until the file holds `size` bytes.
bool WaitForSize(const std::string& path, std::uintmax_t size)
{
    for (int i = 0; i < 500; ++i) {
        std::error_code ec;
        // On an error file_size returns the largest uintmax_t, which would pass the comparison, so
        // ec has to be checked as well.
        if (fs::file_size(path, ec) >= size && !ec)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct HeldLog : CRealTimeLog {
    using CRealTimeLog::CRealTimeLog;
    using CRealTimeLog::m_Lock;
};
} // namespace

TEST(RealTimeLog, QueueBoundWhileWriterIsHeld)
{
    TempDir t;
    const std::string path = t.File("held.log");
    HeldLog log(path.c_str());
    // Holding the lock keeps the writer from taking lines; the lock is
    // recursive, so this thread can still queue.
    log.m_Lock.Enter();
    int queued = 0;
    for (int i = 0; i < 1001; ++i)
        queued += log.Log("%04d\n", i) ? 1 : 0;
    log.m_Lock.Leave();
    EXPECT_EQ(queued, 1000);
    ASSERT_TRUE(WaitForSize(path, 5000));
    log.Close();
    const std::string content = Read(path);
    EXPECT_EQ(content.size(), 5000u);
    EXPECT_EQ(content.substr(0, 10), "0000\n0001\n") << "written in queue order";
    EXPECT_EQ(content.substr(4995), "0999\n");
}

TEST(RealTimeLog, LongLinesAndDatePrefix)
{
    TempDir t;
    const std::string path = t.File("lines.log");
    CRealTimeLog log(path.c_str());
    const std::string big(2000, 'y');
    ASSERT_TRUE(log.Log("%s", big.c_str()));
    ASSERT_TRUE(log.Log(1, "%s", "|dated\n"));
    ASSERT_TRUE(log.Log(1, "%s", big.c_str()));
    log.Close();
    const std::string content = Read(path);
    ASSERT_GE(content.size(), 1023u);
    EXPECT_EQ(content.substr(0, 1023), std::string(1023, 'y'));
    const std::string rest = content.substr(1023);
    static const std::regex dated(R"(^<\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3}> \|dated\n<)");
    EXPECT_TRUE(std::regex_search(rest, dated)) << rest.substr(0, 40);
    // The two angle brackets, 10 characters of date, 12 of time and two spaces. The last line so
    // keeps 1023 - 26 = 997 of its letters, and rest is 26 + 7 + 1023 = 1056 bytes.
    const std::size_t prefix = 26;
    EXPECT_EQ(rest.size(), prefix + 7 + 1023u) << "the prefix shortens the cut line";

    char small[5];
    EXPECT_EQ(CRealTimeLog::MakeDateAndTimeStr(small, sizeof small), 4u);
    EXPECT_EQ(CRealTimeLog::MakeDateAndTimeStr(nullptr, 10), 0u);
}

TEST(RealTimeLog, RotationAtMaximumSize)
{
    TempDir t;
    const std::string path = t.File("rot.log");
    CRealTimeLog log(path.c_str());
    EXPECT_EQ(log.SetMaxFileSize(100), unsigned(CRealTimeLog::DefaultMaxFileSize));
    const std::string sixty(59, 'a');
    ASSERT_TRUE(log.Log("%s\n", sixty.c_str()));
    ASSERT_TRUE(WaitForSize(path, 60));
    // 60 + 60 = 120 bytes pass the maximum of 100, so the file is moved away only after this line.
    ASSERT_TRUE(log.Log("%s\n", sixty.c_str()));
    ASSERT_TRUE(WaitForSize(path + ".bak", 120));
    ASSERT_TRUE(log.Log("next\n"));
    log.Close();
    EXPECT_EQ(Read(path + ".bak").size(), 120u) << "the line passing the maximum stays in the old file";
    EXPECT_EQ(Read(path), "next\n");
}

TEST(RealTimeLog, OpenMovesOversizedFileAndIgnoresSecondOpen)
{
    TempDir t;
    const std::string path = t.File("big.log");
    // The unnamed stream is destroyed at the end of this statement, so its 300 bytes are in the
    // file before Open looks at the size.
    std::ofstream(path) << std::string(300, 'o');
    CRealTimeLog log;
    EXPECT_FALSE(log.Log("no file\n"));
    log.SetMaxFileSize(100);
    EXPECT_EQ(log.Open(path.c_str(), "ab"), 0);
    EXPECT_EQ(Read(path + ".bak").size(), 300u);
    EXPECT_EQ(fs::file_size(path), 0u);
    const std::string other = t.File("other.log");
    EXPECT_EQ(log.Open(other.c_str(), "ab"), 0);
    EXPECT_FALSE(fs::exists(other)) << "already open: nothing done";
    ASSERT_TRUE(log.Log("x\n"));
    EXPECT_EQ(log.Close(), 0);
    EXPECT_EQ(Read(path), "x\n");
    EXPECT_FALSE(log.Log("after close\n"));
    EXPECT_EQ(log.Open(path.c_str(), "ab"), 1) << "a closed object is not reopened";
    EXPECT_EQ(CRealTimeLog().Open(t.File("no/such/dir.log").c_str(), "wb"), 1);
}

TEST(RealTimeLog, FailedRotationDropsLinesUntilOpen)
{
    TempDir t;
    const fs::path sub = t.dir / "sub";
    fs::create_directory(sub);
    const std::string path = (sub / "r.log").string();
    CRealTimeLog log(path.c_str());
    log.SetMaxFileSize(10);
    // The folder goes away: the rename and the new file both fail, while the
    // open handle still writes.
    fs::remove_all(sub);
    // 13 bytes, past the maximum of 10, so writing this line sets off the rotation.
    ASSERT_TRUE(log.Log("0123456789AB\n"));
    bool refused = false;
    // The rotation runs on the writer thread, so lines may still be accepted for a while.
    for (int i = 0; i < 500 && !refused; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        refused = !log.Log("dropped\n");
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(log.GetFileHandle(), nullptr);
    fs::create_directory(sub);
    // Works because the log was never closed; after Close the same call returns 1.
    EXPECT_EQ(log.Open(path.c_str(), "ab"), 0);
    EXPECT_TRUE(log.Log("back\n"));
    log.Close();
    const std::string content = Read(path);
    EXPECT_NE(content.find("back\n"), std::string::npos);
}

}  // namespace RealTimeLogTestsCases
}  // namespace
