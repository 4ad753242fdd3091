// A disk slow to free what is replaced and removed (ext4 discarding the
// freed blocks as it frees them): while freeing waits, the remote controllers
// are answered as ever, the data save completes, and the operator's report
// is written and moved aside; once the disk frees again, the old files go.
#include "AppcoreRun.h"

#include <FileRelease.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SlowDiskTestCases {

using namespace AppcoreIt;

// The entries of a folder that are second names of files waiting to be freed.
std::vector<std::string> SecondNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (QrvPlatform::FileRelease::IsSecondName(entry->d_name)) {
                names.push_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// The saved tables' folder.
constexpr char BoardFolder[] = "/mnt/APPS/data/board";

// appcore started with freeing held while the file it names (returned)
// exists, over what an earlier run left: the external data of the last save,
// which the first save replaces.
std::string StartWithFreeingHeld(AppcoreRun& run)
{
    run.program = QRV_SLOW_RELEASE_APPCORE_PATH;
    const std::string board = run.root + BoardFolder;
    std::filesystem::create_directories(board);
    std::ofstream(board + "/extdata.bin") << "the last save's external data";
    const std::string hold = run.folder + "/hold";
    std::ofstream(hold) << "freeing waits while this file exists\n";
    run.Start("--hold-releases=" + hold);
    return hold;
}

TEST(AppcoreSlowDisk, TheRemoteControllersAreAnsweredWhileFreeingAReplacedFileWaits)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    AppcoreRun run;
    // What an earlier run left: a full report with its backup (the
    // operator's next report moves it aside and removes the backup).
    const std::string logs = run.root + "/mnt/APPS/data/log";
    std::filesystem::create_directories(logs);
    std::ofstream(logs + "/monitoring.bak") << "the report before the last";
    {
        std::ofstream report(logs + "/monitoring.log");
        const std::string line(99, 'r');
        for (int i = 0; i < 53000; ++i) {
            report << line << '\n';
        }
    }
    const std::string board = run.root + BoardFolder;
    const std::string hold = StartWithFreeingHeld(run);
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();

    // The operator's report, asked for on the supervisor's page: it moves
    // the full report aside, over the backup, on the thread that serves the
    // remote controllers.
    run.Keys({"1", "F", "E"});
    ASSERT_TRUE(run.WaitForScreen(" IRQ Blk       (us) :")) << run.Screen();
    run.Keys({"E"});
    ASSERT_TRUE(WaitUntil([&] { return !SecondNames(logs).empty(); }, 60)) << "the old backup kept to be freed";
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(hold + ".held"); }, 60)) << "a free waits";
    EXPECT_EQ(Slurp(logs + "/monitoring.bak").rfind(std::string(99, 'r'), 0), 0u) << "the full report moved aside";

    // Meanwhile every keep-alive is answered within the client's wait, and
    // the next save (1,000 fields after the first, which replaced the
    // external data file at the start) completes.
    const std::string host = "127.0." + std::to_string(run.net) + ".1";
    int answered = 0;
    const bool saved = WaitUntil(
        [&] {
            int status = -1;
            const std::string out = RunProgram({QRV_MORB_CLIENT_PATH, "--host", host, "keepalive"}, &status, true);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
            answered += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
            return run.AllLogs().find("Save Complete (2)") != std::string::npos;
        },
        120, 200);
    ASSERT_TRUE(saved) << run.AllLogs();
    EXPECT_GE(answered, 1);
    EXPECT_EQ(Slurp(board + "/extdata.bin"), "") << "the save's external data (none on this server)";
    EXPECT_GE(SecondNames(board).size(), 2u) << "the files the saves replaced kept to be freed";
    EXPECT_TRUE(std::filesystem::exists(hold + ".held"));

    // The disk frees again: the old files go, and the run quits as ever.
    std::filesystem::remove(hold);
    EXPECT_TRUE(WaitUntil([&] { return SecondNames(board).empty() && SecondNames(logs).empty(); }, 60))
        << SecondNames(board).size() << " " << SecondNames(logs).size();
    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
}

// A quit while freeing a replaced file waits for the disk (far longer than
// the quit may take): the quit ends within its bound and says what it left,
// and the second name stays for a later run to free.
TEST(AppcoreSlowDisk, AQuitWhileFreeingWaitsEndsWithinItsBound)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    AppcoreRun run;
    const std::string board = run.root + BoardFolder;
    const std::string hold = StartWithFreeingHeld(run);
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(hold + ".held"); }, 120)) << "a free waits";

    // Each held free waits up to 120 s: a quit that waited for it would not
    // end within the 60 s given here.
    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(60), "0\n") << run.Screen();
    const std::string logs = run.AllLogs();
    EXPECT_NE(logs.find("were not freed within 10000 ms"), std::string::npos) << logs;
    EXPECT_NE(logs.find("the releasing thread ends with the process"), std::string::npos);
    EXPECT_FALSE(SecondNames(board).empty()) << "the old file kept for a later run to free";
    std::filesystem::remove(hold);
    ExpectNothingLeft(run);
}

} // namespace SlowDiskTestCases
} // namespace
