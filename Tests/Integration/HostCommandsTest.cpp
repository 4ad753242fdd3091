// The simulated run's command runner: only the thumbnails' ffmpeg pipe, with
// exactly its argument vector, reaches a real process; every other program,
// run or piped, goes to the board.
#include "../../appcore/HostCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HostCommandsTestCases {

namespace {

using Argv = std::vector<std::string>;

// Stands in for a command runner: it starts nothing, keeps what it was asked to do and reports
// success. The test gives one to the board side and one to the process side, then reads the lists
// to see which was called.
struct Recorder : QrvPlatform::ICommandRunner {
    int Run(const Argv& argv) override
    {
        runs.push_back(argv);
        return 7;
    }
    bool OpenPipe(const Argv& argv, QrvPlatform::ChildPipe& child) override
    {
        pipes.push_back(argv);
        child = QrvPlatform::ChildPipe{-1, nextPid++};
        // The -1 stands where a real descriptor would be, and the pid counts up from firstPid, so
        // a later close can be traced to the recorder that opened the pipe.
        return true;
    }
    int ClosePipe(QrvPlatform::ChildPipe& child, unsigned) override
    {
        // The pid has to be noted before the next line resets the handle.
        closed.push_back(child.pid);
        child = QrvPlatform::ChildPipe{};
        return 0;
    }
    std::vector<Argv> runs, pipes;
    std::vector<int> closed;
    int nextPid;
    explicit Recorder(int firstPid) : nextPid(firstPid) {}
};

const Argv Thumbnail = {"taskset", "0xfffffffD", "ffmpeg", "-i", "pipe:0", "-qscale:v", "3",
                        "-s",      "192x108",    "-f",     "image2", "%05d.jpeg"};

// Only the last word changes: "/r/rec0/" gives "/r/rec0/%05d.jpeg". No separator is added, so the
// folder must end with its slash.
Argv ThumbnailFor(const std::string& folder)
{
    Argv a = Thumbnail;
    a.back() = folder + a.back();
    return a;
}

TEST(HostCommands, OnlyTheThumbnailPipeRunsAsARealProcess)
{
    struct Case {
        const char* what;
        bool piped;
        Argv argv;
        bool toProcess;
    };
    Argv otherFlag = ThumbnailFor("/r/tmp/Thumbnails//rec0/");
    // Index 6 is the "3" that follows "-qscale:v"; the length and output stay valid, so this one
    // word decides the case.
    otherFlag[6] = "1";
    Argv longer = ThumbnailFor("/r/rec0/");
    longer.push_back("-y");
    Argv otherTail = Thumbnail;
    otherTail.back() = "/r/rec0/out.mp4";
    const Case cases[] = {
        {"thumbnail pipe", true, ThumbnailFor("/r/tmp/Thumbnails//rec0/"), true},
        {"thumbnail pipe, folder with blanks", true, ThumbnailFor("/r o o t/rec 1/"), true},
        {"thumbnail vector run, not piped", false, ThumbnailFor("/r/rec0/"), false},
        {"reboot", false, {"reboot"}, false},
        {"module load", false, {"modprobe", "-s", "wzdriver"}, false},
        {"module unload", false, {"rmmod", "wzdriver"}, false},
        {"ffmpeg without taskset", true, Argv(Thumbnail.begin() + 2, Thumbnail.end()), false},
        {"another flag", true, otherFlag, false},
        {"an extra word", true, longer, false},
        {"another output", true, otherTail, false},
        {"a shell", true, {"sh", "-c", "ffmpeg"}, false},
        {"nothing", true, {}, false},
    };
    for (const Case& c : cases) {
        // New recorders for each case keep the counts from adding up, and the distinct first pids,
        // 100 and 200, tell the two sides apart in the closed lists.
        Recorder board(100), process(200);
        HostCommandRunner runner(board, process, Thumbnail);
        QrvPlatform::ChildPipe child;
        if (c.piped) {
            EXPECT_TRUE(runner.OpenPipe(c.argv, child)) << c.what;
            runner.ClosePipe(child, 10);
        } else {
            // Both recorders return 7, so this shows only that the result is passed back; the
            // counts below show who was called.
            EXPECT_EQ(runner.Run(c.argv), 7) << c.what;
        }
        // Runs and pipes are added together so that a command sent to both sides, or forwarded as
        // the wrong kind of call, still counts.
        const std::size_t atProcess = process.runs.size() + process.pipes.size();
        const std::size_t atBoard = board.runs.size() + board.pipes.size();
        EXPECT_EQ(atProcess, c.toProcess ? 1u : 0u) << c.what;
        EXPECT_EQ(atBoard, c.toProcess ? 0u : 1u) << c.what;
        // A pipe is closed by the runner that opened it.
        if (c.piped) {
            EXPECT_EQ(process.closed, c.toProcess ? std::vector<int>{200} : std::vector<int>{}) << c.what;
            EXPECT_EQ(board.closed, c.toProcess ? std::vector<int>{} : std::vector<int>{100}) << c.what;
        }
    }
}

} // namespace

}  // namespace HostCommandsTestCases
}  // namespace
