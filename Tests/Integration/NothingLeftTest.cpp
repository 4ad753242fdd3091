// What a run leaves behind however it ends. A private run killed outright
// is cleaned up by the next start (its shared memories, semaphores and
// folder), never a root a live run holds. A run ended by an exception of any
// kind, from a late step of the start, from a background pass or from a
// thread of the simulated board, says it in one line, undoes every step and
// exits with status 1.
#include "AppcoreRun.h"

#include "../../appcore/HostRoot.h"

#include <Core/System/Os/IpcName.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NothingLeftTestCases {

using namespace AppcoreIt;

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The one private root of `run` not in `others`, "" when there is none.
std::string NewPrivateRoot(const AppcoreRun& run, const std::vector<std::string>& others)
{
    for (const std::string& root : run.PrivateRoots()) {
        if (std::find(others.begin(), others.end(), root) == others.end()) {
            return root;
        }
    }
    return {};
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

TEST(AppcoreNothingLeft, AKilledPrivateRunIsCleanedUpByTheNextStart)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    // The run to be killed, with everything of a running server made.
    AppcoreRun killed(80, 25, "-");
    killed.Start();
    ASSERT_TRUE(killed.WaitForScreen("Select level :")) << killed.Screen();
    killed.root = NewPrivateRoot(killed, {});
    ASSERT_FALSE(killed.root.empty());
    ASSERT_FALSE(IpcObjectsOf(killed.root).empty());

    // A live run beside it, on the same TMPDIR: its root is never touched.
    AppcoreRun live(80, 25, "-");
    live.tmpdir = killed.tmpdir;
    live.Start();
    ASSERT_TRUE(live.WaitForScreen("Select level :")) << live.Screen();
    live.root = NewPrivateRoot(live, {killed.root});
    ASSERT_FALSE(live.root.empty());
    const std::vector<std::string> liveObjects = IpcObjectsOf(live.root);
    ASSERT_FALSE(liveObjects.empty());

    // Folders named alike but not a private run's are kept too: one a caller
    // chose as its root (its lock says no "private"), one with no lock.
    const std::string chosen = killed.tmpdir + "/qrv-sim-chosen";
    const std::string plain = killed.tmpdir + "/qrv-sim-plains";
    for (const std::string& folder : {chosen, plain}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
    }
    std::ofstream(chosen + "/appcore.lock") << "12345\n";

    ASSERT_EQ(::kill(killed.Pid(), SIGKILL), 0);
    // Should the next start fail to remove them, the killed run's objects
    // are still removed here: they carry no test run's tag.
    struct RemovedAtEnd {
        std::string prefix;
        ~RemovedAtEnd() { Jvx::Os::RemoveIpcObjects(prefix); }
    } killedObjects{HostRoot::PrefixForRoot(killed.root)};
    ASSERT_TRUE(WaitGone(killed.Pid()));
    // Its thumbnail encoders outlive it until they have read and written
    // what was left in their pipes, in its root: the run is gone once they are.
    ASSERT_TRUE(WaitUntil([&] { return ThumbnailProcessesOf(killed.root).empty(); }, 30, 50))
        << "the killed run's encoders";
    EXPECT_TRUE(IsFolder(killed.root)) << "a killed run leaves its root";
    EXPECT_FALSE(IpcObjectsOf(killed.root).empty()) << "a killed run leaves its shared memories";

    // The next start (and its quit) removes what the killed run left.
    AppcoreRun next(80, 25, "-");
    next.tmpdir = killed.tmpdir;
    next.Start();
    ASSERT_TRUE(next.WaitForScreen("Select level :")) << next.Screen();
    next.root = NewPrivateRoot(next, {killed.root, live.root, chosen, plain});
    next.Keys({"C-c"});
    EXPECT_EQ(next.WaitForExit(), "0\n") << next.Screen();
    ExpectNothingLeft(next);

    EXPECT_FALSE(IsFolder(killed.root)) << "the killed run's root is removed";
    EXPECT_EQ(IpcObjectsOf(killed.root), std::vector<std::string>{}) << "the killed run's objects are removed";
    EXPECT_TRUE(IsFolder(live.root)) << "a live run's root is kept";
    EXPECT_EQ(IpcObjectsOf(live.root), liveObjects) << "a live run's objects are kept";
    EXPECT_TRUE(IsFolder(chosen)) << "a root a caller chose is kept";
    EXPECT_TRUE(IsFolder(plain)) << "a folder without a lock is kept";

    // The live run goes on and quits as ever.
    live.Keys({"C-c"});
    EXPECT_EQ(live.WaitForExit(), "0\n") << live.Screen();
    ExpectNothingLeft(live);
    EXPECT_FALSE(IsFolder(live.root));
    std::vector<std::string> left = live.PrivateRoots();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{chosen, plain})) << "only the folders that were no private run's";
}

TEST(AppcoreNothingLeft, AnExceptionEndsTheRunInOrderWithOneLine)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    struct Case {
        const char* name;
        std::string where; // the faulting program's --throw= (":" then the trigger file when it has one)
        std::string line;  // on the terminal, once in the run's log
        bool afterStart;   // the fault comes once the console is up
    };
    const std::vector<Case> cases = {
        {"a late step", "step", "appcore: a test's fault in a late step", false},
        {"the background pass", "pass", "appcore: a test's fault in the background pass", true},
        {"a thread of the simulated board", "thread",
         "appcore: the thread sim-genlock stopped: a test's fault in the genlock", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppcoreRun run;
        run.program = QRV_FAULTING_APPCORE_PATH;
        const std::string trigger = run.folder + "/fault";
        run.Start("--throw=" + c.where + (c.afterStart ? ":" + trigger : std::string()));
        if (c.afterStart) {
            ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
            ASSERT_TRUE(run.WaitForLogs("appcore: started in")) << run.AllLogs();
            std::ofstream(trigger) << "now\n";
        }
        EXPECT_EQ(run.WaitForExit(120), "1\n") << run.Screen();
        EXPECT_EQ(Count(run.Screen(), c.line), 1u) << run.Screen();
        const std::string logs = run.AllLogs();
        EXPECT_EQ(Count(logs, c.line), 1u) << logs;
        // Steps were done before the fault: the drivers opened.
        EXPECT_NE(logs.find("In ComramDriverApi() - modprobe -s kmd_comram"), std::string::npos) << logs;
        ExpectNothingLeft(run);
    }
}

} // namespace NothingLeftTestCases
} // namespace
