// The thumbnail handler on a recording runner: the program it starts, the
// order and spacing of the recorders' pipes, the boost, the files it keeps,
// write errors and broken pipes, the bounded close and the daily restart,
// with the tick timer and the system clock driven by the test.
#include "ProbeHub.h"
#include "RecordingRunner.h"

#include <FileRelease.h>
#include <ThumbnailHandler.h>

#include <Sim/ClockPort.h>
#include <SysLogCapture.h>
#include <SysLogMessage.h>
#include <SystemClock.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ThumbnailHandlerTestsCases {

namespace {

namespace fs = std::filesystem;
using HubTest::ProbeTicks;
using HubTest::RecordingRunner;
using Reader = RecordingRunner::Reader;

long CountOf(const std::vector<std::string>& lines, const std::string& part)
{
    long n = 0;
    for (const std::string& l : lines)
        n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// The handler's lines logged from now on; with `part`, until `count` lines
// hold it (a bounded wait: the log server's task may still hold a line).
std::vector<std::string> LoggedThumbnailLines(const std::string& part = std::string(), long count = 0)
{
    std::vector<std::string> out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        for (auto& [channel, text] : SysLogCapture::DrainLog())
            if (channel == 65 && text.find("[Thumbnails]") != std::string::npos)
                out.push_back(text);
        if (CountOf(out, part) >= count || std::chrono::steady_clock::now() > until)
            return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The folder's entries once the files removed so far are freed (their
// second names gone).
std::set<std::string> FilesIn(const std::string& folder)
{
    EXPECT_TRUE(QrvPlatform::FileRelease::WaitReleased(30000)) << "the removed files not freed within 30 s";
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::signal(SIGPIPE, SIG_IGN);
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        const char* was = std::getenv("QRV_ROOT");
        savedRoot = was != nullptr ? std::make_unique<std::string>(was) : nullptr;
        ::setenv("QRV_ROOT", root.c_str(), 1);
        fs::create_directories(root + "/tmp");
        GL_NqzTimer_O.SetTickGenerator(&ticks);
        QrvPlatform::InstallCommandRunner(&runner);
        ThumbnailHandler::ProcessSettings() = ThumbnailSettings{};
        ThumbnailHandler::ProcessSettings().WriteLimitMs = 100;
        ThumbnailHandler::ProcessSettings().CloseLimitMs = 300;
        LoggedThumbnailLines();
    }
    void TearDown() override
    {
        if (handler)
            handler->Stop();
        handler.reset();
        QrvPlatform::InstallCommandRunner(nullptr);
        GL_NqzTimer_O.SetTickGenerator(nullptr);
        Qrv::Tavrolix::Clock::SystemClock().SetPort(nullptr);
        ThumbnailHandler::ProcessSettings() = ThumbnailSettings{};
        if (savedRoot)
            ::setenv("QRV_ROOT", savedRoot->c_str(), 1);
        else
            ::unsetenv("QRV_ROOT");
    }

    ThumbnailHandler& Make(bool lowRes = false, std::string directory = "", bool autoRestart = false,
                           std::uint8_t hour = 0, std::uint8_t minute = 0, std::uint32_t days = 1)
    {
        handler = std::make_unique<ThumbnailHandler>(autoRestart, hour, minute, days, lowRes, directory);
        return *handler;
    }
    // Started with `count` recorders, each pipe opened (time moves on 0.5 s
    // between them).
    ThumbnailHandler& Started(unsigned count, bool lowRes = false)
    {
        ThumbnailHandler& h = Make(lowRes);
        h.Start(count);
        for (int i = 0; i < 20 && !h.IsStarted(); ++i) {
            h.ProcessPipeInitialization(count);
            ticks.AdvanceSeconds(1);
        }
        EXPECT_TRUE(h.IsStarted());
        return h;
    }
    // The passes of the background task until every boost is in (a bounded
    // wait: the reader takes what a pass wrote as it is scheduled).
    static void PassUntilBoosted(ThumbnailHandler& h)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto left = [&] {
            std::uint32_t n = 0;
            for (std::uint32_t r = 0; r < ThumbnailHandler::MaxRecorders; ++r)
                n += h.BoostCopiesLeft(r);
            return n;
        };
        while (left() != 0 && std::chrono::steady_clock::now() < until) {
            h.ContinueBoosts();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(left(), 0u) << "the boosts not in within 60 s";
    }
    std::string RecorderFolder(unsigned recorder, const char* base = "/tmp/Thumbnails/") const
    {
        return root + base + "/rec" + std::to_string(recorder) + "/";
    }
    static void Touch(const std::string& path, time_t modified)
    {
        std::ofstream(path) << "x";
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    QrvTest::TempFolder rootFolder{"qrv-thumbs-"};
    std::string root;
    std::unique_ptr<std::string> savedRoot;
    ProbeTicks ticks;
    RecordingRunner runner;
    std::unique_ptr<ThumbnailHandler> handler;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(1000, 0xAB);
};

TEST_F(Thumbnails, FfmpegStartsAsAnArgumentVectorWithTheRecorderFolder)
{
    ThumbnailHandler& h = Started(1);
    const std::string folder = RecorderFolder(0);
    EXPECT_STREQ(h.RecorderDirectory(0), folder.c_str());
    EXPECT_TRUE(fs::is_directory(folder));
    const std::vector<std::string> expected = {"taskset", "0xfffffffD", "ffmpeg", "-i",      "pipe:0", "-qscale:v",
                                               "3",       "-s",         "192x108", "-f", "image2", folder + "%05d.jpeg"};
    ASSERT_EQ(runner.Piped().size(), 1u);
    EXPECT_EQ(runner.Piped()[0], expected);
    EXPECT_TRUE(runner.Commands().empty()); // nothing through a plain run
    EXPECT_TRUE(h.PipeOpen(0));
    EXPECT_EQ(h.Stats().PopenAttempts_S32, 1);
    EXPECT_EQ(h.Stats().RecorderStarts_S32, 1);
}

TEST_F(Thumbnails, ThreeRecordersOpenOneEveryHalfSecondThenProcessingStarts)
{
    ThumbnailHandler& h = Make();
    h.Start(3);
    EXPECT_TRUE(h.IsStarting());
    h.ProcessPipeInitialization(3); // recorder 0 at once
    EXPECT_EQ(runner.Piped().size(), 1u);
    h.ProcessPipeInitialization(3); // too early for recorder 1
    EXPECT_EQ(runner.Piped().size(), 1u);
    EXPECT_TRUE(h.IsStarting());
    ticks.AdvanceSeconds(1);
    h.ProcessPipeInitialization(3);
    EXPECT_EQ(runner.Piped().size(), 2u);
    EXPECT_TRUE(h.IsStarting());
    ticks.AdvanceSeconds(1);
    h.ProcessPipeInitialization(3);
    EXPECT_EQ(runner.Piped().size(), 3u);
    EXPECT_TRUE(h.IsStarted());

    const std::vector<std::string> lines = LoggedThumbnailLines("#Stats# WrErr[", 1);
    for (const char* line : {
             "[Thumbnails] AutoRestart disabled",
             "[Thumbnails] Pipe processing starting...",
             "[Thumbnails] Open pipe for recorder 0",
             "[Thumbnails] Open pipe for recorder 1",
             "[Thumbnails] Open pipe for recorder 2",
             "[Thumbnails] Pipe processing started",
             "[Thumbnails] #Stats# startRec[3] stopRec[0] autoRestart[0] popen[3/0] pclose[0/0] ",
             "[Thumbnails] #Stats# WrErr[0,0,0,0,0,0,0,0,0,0,0,0]",
         })
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(line)), 1) << line;
    for (unsigned r = 0; r < 3; ++r)
        EXPECT_TRUE(fs::is_directory(RecorderFolder(r))) << r;
}

TEST_F(Thumbnails, ACountOfZeroStartsAtOnceWithoutAPipe)
{
    ThumbnailHandler& h = Make();
    h.Start(0);
    h.ProcessPipeInitialization(0);
    EXPECT_TRUE(h.IsStarted());
    EXPECT_TRUE(runner.Piped().empty());
}

TEST_F(Thumbnails, TheFirstFrameIsBoostedAndBoostsOfOtherRecordersAreASecondApart)
{
    ThumbnailHandler& h = Started(3);
    const unsigned long long size = frame.size();
    auto bytes = [&](unsigned r) {
        // The reader thread may still be reading what was written: bounded wait.
        return h.PipePid(r);
    };
    auto readBy = [&](unsigned r, unsigned long long want) {
        for (int i = 0; i < 500 && runner.BytesRead(bytes(r)) < want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return runner.BytesRead(bytes(r));
    };
    h.Transcode(0, 1, static_cast<unsigned>(size), frame.data());
    PassUntilBoosted(h);
    EXPECT_EQ(readBy(0, 100 * size), 100 * size);
    h.Transcode(0, 2, static_cast<unsigned>(size), frame.data());
    EXPECT_EQ(readBy(0, 101 * size), 101 * size);

    // Within a second of recorder 0's boost: recorder 1 gets one write, its boost waits.
    h.Transcode(1, 1, static_cast<unsigned>(size), frame.data());
    EXPECT_EQ(readBy(1, size), size);
    ticks.AdvanceSeconds(1);
    h.Transcode(1, 2, static_cast<unsigned>(size), frame.data());
    PassUntilBoosted(h);
    EXPECT_EQ(readBy(1, 101 * size), 101 * size);
    h.Transcode(2, 1, static_cast<unsigned>(size), frame.data()); // right after recorder 1's
    EXPECT_EQ(readBy(2, size), size);
    EXPECT_EQ(CountOf(LoggedThumbnailLines("Boost generation for recorder", 2), "Boost generation for recorder"), 2);
}

TEST_F(Thumbnails, FramesOfNoRecorderWithoutBytesOrDataAreIgnored)
{
    ThumbnailHandler& h = Started(1);
    const int pid = h.PipePid(0);
    h.Transcode(12, 1, 10, frame.data());
    h.Transcode(0, 1, 0, frame.data());
    h.Transcode(0, 1, 10, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runner.BytesRead(pid), 0u);
    EXPECT_EQ(CountOf(LoggedThumbnailLines(), "Boost"), 0);
}

TEST_F(Thumbnails, OnlyTheFourNewestFilesStayAndStopEmptiesTheFolders)
{
    ThumbnailHandler& h = Started(2);
    const std::string folder = RecorderFolder(1);
    for (int i = 1; i <= 7; ++i)
        Touch(folder + "0000" + std::to_string(i) + ".jpeg", 1000000 + i * 10);
    fs::create_directory(folder + "sub"); // not a file: left alone
    h.Transcode(1, 1, static_cast<unsigned>(frame.size()), frame.data());
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"00004.jpeg", "00005.jpeg", "00006.jpeg", "00007.jpeg", "sub"}));
    Touch(RecorderFolder(0) + "00001.jpeg", 5);
    h.Stop();
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"sub"});
    EXPECT_TRUE(FilesIn(RecorderFolder(0)).empty());
    EXPECT_FALSE(h.IsStarted());
    EXPECT_EQ(runner.OpenPipes(), 0u);
    EXPECT_EQ(h.Stats().RecorderStops_S32, 12);
    EXPECT_EQ(h.Stats().Pcloses_S32, 2);
    EXPECT_EQ(CountOf(LoggedThumbnailLines("Pipe processing stopped", 1), "[Thumbnails] Pipe processing stopped"), 1);
}

TEST_F(Thumbnails, LowResolutionFramesAreFilesNamedByIdWithTheCodecExtension)
{
    struct Case {
        std::vector<std::uint32_t> codecs;
        const char* extension;
    };
    const Case cases[] = {
        {{}, "thumb"}, {{0}, "jpeg"}, {{1}, "h264"}, {{1, 2}, "h264"}, {{0, 7}, "jpeg"},
    };
    for (const Case& c : cases) {
        ThumbnailHandler& h = Make(true);
        EXPECT_EQ(h.BaseDirectory(), root + "/tmp/Lores/");
        for (std::uint32_t codec : c.codecs)
            h.ComputeExtension(codec);
        EXPECT_EQ(h.Extension(), c.extension);
        h.Start(4);
        for (int i = 0; i < 20 && !h.IsStarted(); ++i, ticks.AdvanceSeconds(1))
            h.ProcessPipeInitialization(4);
        for (std::uint32_t id = 40; id < 46; ++id)
            h.Transcode(3, id, static_cast<unsigned>(frame.size()), frame.data());
        const std::string folder = RecorderFolder(3, "/tmp/Lores/");
        const std::set<std::string> files = FilesIn(folder);
        EXPECT_LE(files.size(), 5u) << c.extension; // four kept before the newest was written
        EXPECT_TRUE(files.count(std::string("45.") + c.extension)) << c.extension;
        EXPECT_EQ(fs::file_size(folder + "45." + c.extension), frame.size());
        EXPECT_TRUE(runner.Piped().empty()); // no process in this mode
        h.Stop();
        EXPECT_TRUE(FilesIn(folder).empty());
    }
    // A folder of the settings, under the file root.
    EXPECT_EQ(Make(true, "/data/lores").BaseDirectory(), root + "/data/lores");
    EXPECT_EQ(Make(false, "/data/lores").BaseDirectory(), root + "/tmp/Thumbnails/");
}

TEST_F(Thumbnails, APipeThatAcceptsNothingCountsOneErrorAndLeavesAFreshPipe)
{
    runner.NextReader(Reader::Stall);
    ThumbnailHandler& h = Started(1);
    runner.NextReader(Reader::Drain);
    const int stalled = h.PipePid(0);
    std::vector<std::uint8_t> big(204800, 0x11);
    h.Transcode(0, 1, static_cast<unsigned>(big.size()), big.data());
    PassUntilBoosted(h); // the boost gives up at the write limit
    EXPECT_EQ(h.Stats().WriteErrors_S32[0], 1);
    EXPECT_TRUE(h.PipeOpen(0));
    EXPECT_NE(h.PipePid(0), stalled);
    EXPECT_EQ(runner.Piped().size(), 2u);
    const std::vector<std::string> lines = LoggedThumbnailLines("Error writing to ffmpeg", 1);
    EXPECT_EQ(CountOf(lines, "[Thumbnails] Error writing to ffmpeg on recorder 0 (nbwritten = "), 1);
    EXPECT_EQ(CountOf(lines, "frameSize = 204800)"), 1);
    // The fresh pipe takes the next frame.
    h.Transcode(0, 2, static_cast<unsigned>(big.size()), big.data());
    EXPECT_EQ(h.Stats().WriteErrors_S32[0], 1);
}

// A reader busy with what it took (as ffmpeg analysing its first
// megabytes) pauses for less than the write limit each time: however long
// the whole frame takes, it is no write error.
TEST_F(Thumbnails, AReaderThatPausesWithinTheLimitIsNotAStalledOne)
{
    ThumbnailHandler::ProcessSettings().WriteLimitMs = 1000;
    runner.NextReader(Reader::Pauses);
    ThumbnailHandler& h = Started(1);
    const int pid = h.PipePid(0);
    std::vector<std::uint8_t> big(204800, 0x22);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(h.WriteToFfmpegPipe(0, big.data(), static_cast<unsigned>(big.size())));
    const auto took = std::chrono::steady_clock::now() - start;
    // Several pauses: longer than the limit in all.
    EXPECT_GT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(h.Stats().WriteErrors_S32[0], 0);
    EXPECT_EQ(h.PipePid(0), pid) << "the busy reader was not restarted";
    EXPECT_EQ(CountOf(LoggedThumbnailLines(), "Error writing to ffmpeg"), 0);
}

// A reader that takes nothing for longer than the limit but works meanwhile
// (uses the processor) is busy, not stopped; one that works without ever
// reading is taken for a stuck one at the busy limit; an idle one that does
// not read has stopped, at the write limit.
TEST_F(Thumbnails, AReaderAtWorkIsWaitedForUpToTheBusyLimit)
{
    struct Case {
        Reader mode;
        bool written;
        int minMs, maxMs; // the time a failed frame took
    };
    // Each write limit is a window in which the busy reader must be seen at
    // work: a second, so that a loaded machine that holds the reader for a
    // few hundred milliseconds does not make it look stopped. It spins two to
    // three seconds, past two windows, before it reads.
    ThumbnailHandler::ProcessSettings().WriteLimitMs = 1000;
    ThumbnailHandler::ProcessSettings().BusyLimitMs = 8000;
    for (const Case& c : {Case{Reader::Busy, true, 0, 0}, Case{Reader::Spin, false, 8000, 30000},
                          Case{Reader::Ignore, false, 1000, 5000}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        runner.NextReader(c.mode);
        ThumbnailHandler& h = Started(1);
        std::vector<std::uint8_t> big(204800, 0x33);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(h.WriteToFfmpegPipe(0, big.data(), static_cast<unsigned>(big.size())), c.written);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(h.Stats().WriteErrors_S32[0], c.written ? 0 : 1);
        if (!c.written) {
            EXPECT_GE(took, std::chrono::milliseconds(c.minMs));
            EXPECT_LT(took, std::chrono::milliseconds(c.maxMs));
        }
        h.Stop();
        handler.reset();
    }
}

// A boost into a reader that takes nothing for a while holds no call: the
// rest goes in with the next frames (which are not written meanwhile). A
// busy reader takes it all in the end; a stopped one is a write error at the
// write limit, and the boost goes with it.
TEST_F(Thumbnails, ABoostWaitsForItsReaderOverTheNextFrames)
{
    struct Case {
        Reader mode;
        int errors;
    };
    // A write limit long enough that a loaded machine holding the busy
    // reader for a few hundred milliseconds does not make it look stopped.
    ThumbnailHandler::ProcessSettings().WriteLimitMs = 1000;
    for (const Case& c : {Case{Reader::Busy, 0}, Case{Reader::Ignore, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        runner.NextReader(c.mode);
        ThumbnailHandler& h = Started(1);
        runner.NextReader(Reader::Drain);
        const int pid = h.PipePid(0);
        std::vector<std::uint8_t> big(204800, 0x44);
        auto start = std::chrono::steady_clock::now();
        h.Transcode(0, 1, static_cast<unsigned>(big.size()), big.data());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "the call was held";
        EXPECT_GT(h.BoostCopiesLeft(0), 0u);
        // A pass writes what the pipe takes without waiting, about its 64 KB
        // when the reader is no faster than the frames: the 20 MB take some
        // 320 frames, one a field here, and more on a loaded machine; up to
        // 90 s of frames.
        start = std::chrono::steady_clock::now();
        for (std::uint32_t id = 2; id < 5000 && h.BoostCopiesLeft(0) != 0 && h.Stats().WriteErrors_S32[0] == 0 &&
                                   std::chrono::steady_clock::now() - start < std::chrono::seconds(90);
             ++id) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            h.Transcode(0, id, static_cast<unsigned>(big.size()), big.data());
        }
        EXPECT_EQ(h.BoostCopiesLeft(0), 0u);
        EXPECT_EQ(h.Stats().WriteErrors_S32[0], c.errors);
        EXPECT_EQ(h.PipePid(0) == pid, c.errors == 0) << "a stopped reader's ffmpeg is replaced, a busy one kept";
        h.Stop();
        handler.reset();
    }
}

// The background task's thread also serves the remote controllers: a boost
// into a reader that takes everything at once still goes in a slice a pass
// (the 100 copies of the largest frame, 20 MB, in about 80 passes, two
// copies a pass at most), never in one long pass.
TEST_F(Thumbnails, ABoostIntoAReaderThatKeepsUpGoesInASliceAPass)
{
    ThumbnailHandler& h = Started(1);
    std::vector<std::uint8_t> big(204800, 0x55);
    h.Transcode(0, 1, static_cast<unsigned>(big.size()), big.data());
    std::uint32_t left = h.BoostCopiesLeft(0);
    EXPECT_GE(left, ThumbnailHandler::BoostWrites - 2) << "the first pass wrote more than its slice";
    unsigned passes = 1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (left != 0 && std::chrono::steady_clock::now() < until) {
        h.ContinueBoosts();
        ++passes;
        const std::uint32_t now = h.BoostCopiesLeft(0);
        EXPECT_LE(left - now, 2u) << "pass " << passes << " wrote more than its slice";
        left = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(left, 0u);
    const unsigned long long all = ThumbnailHandler::BoostWrites * big.size();
    EXPECT_GE(passes, all / ThumbnailHandler::ProcessSettings().BoostSliceBytes);
    for (int i = 0; i < 500 && runner.BytesRead(h.PipePid(0)) < all; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(runner.BytesRead(h.PipePid(0)), all);
    EXPECT_EQ(h.Stats().WriteErrors_S32[0], 0);
}

// A pass of the background task writes one slice of a boost, the frame it
// hands after its own slice (ContinueBoosts, then Transcode) none more; a
// frame from no pass has a slice of its own. A slice of one frame's bytes
// here: one copy a pass, well within the pipe's room.
TEST_F(Thumbnails, APassWritesOneSliceOfABoostWhateverFrameItHands)
{
    ThumbnailHandler::ProcessSettings().BoostSliceBytes = static_cast<unsigned>(frame.size());
    ThumbnailHandler& h = Started(1);
    const auto size = static_cast<unsigned>(frame.size());
    h.Transcode(0, 1, size, frame.data());
    EXPECT_EQ(h.BoostCopiesLeft(0), ThumbnailHandler::BoostWrites - 1) << "the boost's first slice";
    for (std::uint32_t id = 2; id < 8; ++id) {
        const std::uint32_t before = h.BoostCopiesLeft(0);
        h.ContinueBoosts();
        h.Transcode(0, id, size, frame.data());
        EXPECT_EQ(before - h.BoostCopiesLeft(0), 1u) << "pass " << id;
    }
    const std::uint32_t before = h.BoostCopiesLeft(0);
    h.Transcode(0, 8, size, frame.data());
    EXPECT_EQ(before - h.BoostCopiesLeft(0), 1u) << "a frame from no pass";
    EXPECT_EQ(h.Stats().WriteErrors_S32[0], 0);
}

TEST_F(Thumbnails, ABrokenPipeIsAWriteErrorNotTheEndOfTheProcess)
{
    for (Reader mode : {Reader::Close, Reader::Exit}) {
        runner.NextReader(mode);
        ThumbnailHandler& h = Started(1);
        runner.NextReader(Reader::Drain);
        if (mode == Reader::Exit) {
            // Until the child has gone, its end of the pipe is open (left unreaped for the handler).
            for (int i = 0; i < 1000; ++i) {
                siginfo_t info{};
                if (::waitid(P_PID, static_cast<id_t>(h.PipePid(0)), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                    info.si_pid != 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        h.Transcode(0, 1, static_cast<unsigned>(frame.size()), frame.data());
        EXPECT_EQ(h.Stats().WriteErrors_S32[0], 1) << static_cast<int>(mode);
        EXPECT_TRUE(h.PipeOpen(0));
        h.Stop();
    }
}

TEST_F(Thumbnails, ARecorderCountAbove12IsUsedAs12AndLoggedOnce)
{
    ThumbnailHandler& h = Make();
    h.Start(13);
    for (int i = 0; i < 40 && !h.IsStarted(); ++i, ticks.AdvanceSeconds(1))
        h.ProcessPipeInitialization(13);
    EXPECT_TRUE(h.IsStarted());
    EXPECT_EQ(runner.Piped().size(), 12u);
    h.Restart(13);
    const std::vector<std::string> lines = LoggedThumbnailLines("Pipe processing started", 1);
    EXPECT_EQ(CountOf(lines, "13 recorders asked for, thumbnails made for the first 12"), 1);
    EXPECT_EQ(CountOf(lines, "Open pipe for recorder 11"), 1);
    EXPECT_EQ(CountOf(lines, "recorder 12"), 0);
}

TEST_F(Thumbnails, AChildThatIgnoresItsClosedInputIsKilledWithinTheBound)
{
    runner.NextReader(Reader::Ignore);
    ThumbnailHandler& h = Started(1);
    const int pid = h.PipePid(0);
    ASSERT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    h.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(runner.CloseWaits().back(), 300u); // the setting
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH);
    EXPECT_EQ(h.Stats().PcloseFailures_S32, 1);
    EXPECT_EQ(CountOf(LoggedThumbnailLines("Error stopping", 1), "[Thumbnails] Error stopping ffmpeg on recorder 0 (errno "), 1);
}

TEST_F(Thumbnails, TheDailyRestartComesAtTheSetMinuteFirstThenEveryNDaysAndStarts20sLater)
{
    Sim::ClockPort clockPort(false);
    auto& clock = Qrv::Tavrolix::Clock::SystemClock();
    clock.SetPort(&clockPort);
    ThumbnailHandler& h = Make(false, "", true, 10, 30, 2);
    h.Start(1);
    h.ProcessPipeInitialization(1);
    ASSERT_TRUE(h.IsStarted());
    auto at = [&](int hour, int minute) { ASSERT_TRUE(clock.Set(15, 6, 2031, hour, minute, 5)); };

    at(10, 29);
    h.Restart(1);
    EXPECT_TRUE(h.IsStarted());
    at(10, 30); // the first matching minute restarts, whatever the period
    h.Restart(1);
    EXPECT_FALSE(h.IsStarted());
    EXPECT_EQ(h.Stats().AutomatedRestarts_S32, 1);
    ticks.AdvanceSeconds(19);
    h.Restart(1);
    EXPECT_FALSE(h.IsStarting());
    ticks.AdvanceSeconds(2);
    h.Restart(1);
    EXPECT_TRUE(h.IsStarting());
    h.ProcessPipeInitialization(1);
    ASSERT_TRUE(h.IsStarted());
    // Same minute again, and a day later: the period is two days.
    h.Restart(1);
    ticks.AdvanceSeconds(86400);
    h.Restart(1);
    EXPECT_TRUE(h.IsStarted());
    EXPECT_EQ(h.Stats().AutomatedRestarts_S32, 1);
    ticks.AdvanceSeconds(86400);
    h.Restart(1);
    EXPECT_FALSE(h.IsStarted());
    EXPECT_EQ(h.Stats().AutomatedRestarts_S32, 2);

    const std::vector<std::string> lines = LoggedThumbnailLines("Automated restart...", 2);
    EXPECT_EQ(CountOf(lines, "[Thumbnails] AutoRestart enabled at 10h30 every 2 day(s)"), 1);
    EXPECT_EQ(CountOf(lines, "[Thumbnails] Automated restart..."), 2);
    EXPECT_EQ(CountOf(lines, "[Thumbnails] Automated start..."), 1);
}

TEST_F(Thumbnails, ARefusedStartIsCountedAndLoggedWithTheCommandText)
{
    runner.Refuse(true);
    ThumbnailHandler& h = Started(1);
    EXPECT_FALSE(h.PipeOpen(0));
    EXPECT_EQ(h.Stats().PopenFailures_S32, 1);
    const std::string expected = "[Thumbnails] Error starting ffmpeg on recorder 0 : taskset 0xfffffffD ffmpeg -i pipe:0 "
                                 "-qscale:v 3 -s 192x108 -f image2 " +
                                 RecorderFolder(0) + "%05d.jpeg (errno 2)";
    // A log line keeps the first 199 characters of its text: a long file
    // root cuts the command's end.
    EXPECT_EQ(CountOf(LoggedThumbnailLines("Error starting ffmpeg", 1), expected.substr(0, SysLog::TextSize - 1)), 1);
    // Frames without a pipe go nowhere and are no error.
    h.Transcode(0, 1, static_cast<unsigned>(frame.size()), frame.data());
    EXPECT_EQ(h.Stats().WriteErrors_S32[0], 0);
}

// The width and height of a baseline or progressive JPEG, from its frame
// header; false when the bytes hold none.
bool JpegSize(const std::string& bytes, unsigned& width, unsigned& height)
{
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    std::size_t i = 2;
    while (i + 9 < bytes.size()) {
        if (at(i) != 0xFF)
            return false;
        const unsigned marker = at(i + 1);
        const std::size_t length = (static_cast<std::size_t>(at(i + 2)) << 8) | at(i + 3);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            height = (at(i + 5) << 8) | at(i + 6);
            width = (at(i + 7) << 8) | at(i + 8);
            return true;
        }
        i += 2 + length;
    }
    return false;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Thumbnails, ARealFfmpegTurnsTheFramesInto192x108JpegsAndStopLeavesNothing)
{
    QrvPlatform::ProcessCommandRunner process;
    // Frames of about 60 KB: ffmpeg writes nothing before it has analysed its
    // first 5 MB of input (or 125 frames), which the boost of such frames
    // fills; the board's frames are up to 200 KB.
    const std::string clip = root + "/clip%d.jpeg";
    if (process.Run({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-f", "lavfi", "-i", "testsrc=size=1600x900:rate=5",
                     "-frames:v", "3", "-q:v", "1", clip}) != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    QrvPlatform::InstallCommandRunner(nullptr); // the real runner
    // ffmpeg may take a while to start reading on a busy machine.
    ThumbnailHandler::ProcessSettings().WriteLimitMs = 10000;
    ThumbnailHandler::ProcessSettings().CloseLimitMs = 10000;
    ThumbnailHandler& h = Started(1);
    ASSERT_TRUE(h.PipeOpen(0));
    const int pid = h.PipePid(0);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        std::string frameBytes = ReadAll(root + "/clip" + std::to_string(id) + ".jpeg");
        ASSERT_FALSE(frameBytes.empty());
        h.Transcode(0, id, static_cast<unsigned>(frameBytes.size()), reinterpret_cast<std::uint8_t*>(frameBytes.data()));
    }
    EXPECT_EQ(h.Stats().WriteErrors_S32[0], 0);

    const std::string folder = RecorderFolder(0);
    bool seen = false;
    unsigned width = 0, height = 0;
    for (int i = 0; i < 300 && !seen; ++i) {
        h.ContinueBoosts(); // the background task's pass
        for (const std::string& name : FilesIn(folder))
            if (name.size() == 10 && name.substr(5) == ".jpeg" && JpegSize(ReadAll(folder + name), width, height))
                seen = true;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(seen) << "no JPEG from ffmpeg in " << folder;
    EXPECT_EQ(width, 192u);
    EXPECT_EQ(height, 108u);

    h.Stop();
    EXPECT_TRUE(FilesIn(folder).empty());
    EXPECT_EQ(h.Stats().PcloseFailures_S32, 0);
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "ffmpeg is still there";
}

} // namespace

}  // namespace ThumbnailHandlerTestsCases
}  // namespace
