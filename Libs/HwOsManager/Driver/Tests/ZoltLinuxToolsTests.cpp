// Priorities of the drivers' threads, found by pid or by name in the
// board's process table, and the process's identities.
#include "DeviceFixture.h"

#include <ProcExplorer.h>
#include <ZoltLinuxTools.h>

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ZoltLinuxToolsTestsCases {

using namespace Qrv::ZoltLinuxTools;

namespace {

// Each test starts with a new fixture and the genlock module loaded on the simulated board; the
// tests find that module's thread in the process table as "(irq/11-genlock)".
class PriorityTest : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        board.LoadModule("kmd_genlock");
    }
};

TEST_F(PriorityTest, SettersCheckTheirBoundsBeforeAnySystemCall)
{
    const int pid = board.PidOf("(irq/11-genlock)");
    ASSERT_GT(pid, 0);
    struct Case {
        const char* what;
        std::function<int()> call;
        int expected;
        bool reachesScheduler;
    };
    const Case cases[] = {
        {"pid, 99", [&] { return SetPriorityFromPid(pid, 99); }, 0, true},
        {"pid, 100", [&] { return SetPriorityFromPid(pid, 100); }, -1, false},
        {"negative pid", [&] { return SetPriorityFromPid(-3, 50); }, -1, false},
        {"name, 97", [&] { return SetPriorityFromName("(irq/11-genlock)", 97); }, 0, true},
        {"name without parentheses", [&] { return SetPriorityFromName("irq/11-genlock", 97); }, -1, false},
        {"name, 100", [&] { return SetPriorityFromName("(irq/11-genlock)", 100); }, -1, false},
        {"null name", [&] { return SetPriorityFromName(nullptr, 97); }, -1, false},
    };
    for (const Case& c : cases) {
        board.ClearCommands();
        const auto before = board.SchedulingCalls();
        EXPECT_EQ(c.call(), c.expected) << c.what;
        const auto after = board.SchedulingCalls();
        if (!c.reachesScheduler) {
            EXPECT_EQ(after.size(), before.size()) << c.what;
        }
    }
    // The fourth row was the last one accepted, so the thread's record must still hold its 97: it
    // replaced the first row's 99, and a later 100 that slipped through would show here.
    EXPECT_EQ(board.SchedulingCalls().at(pid).priority, 97);
    EXPECT_EQ(board.SchedulingCalls().at(pid).policy, SCHED_FIFO);
}

TEST_F(PriorityTest, PartialNameHandsAnyPriorityToTheScheduler)
{
    // The kernel (here the board) is the only judge of the priority.
    EXPECT_EQ(SetPriorityFromPartialName("genlock", 98), 0);
    EXPECT_EQ(board.SchedulingCalls().at(board.PidOf("(irq/11-genlock)")).priority, 98);
    // Cleared so that EINVAL can come only from the next call. 150 gets through because the
    // partial-name setter has no bound of 100, unlike the other two setters.
    errno = 0;
    EXPECT_EQ(SetPriorityFromPartialName("genlock", 150), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(SetPriorityFromPartialName("nothing-like-this", 50), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(PriorityTest, GettersReadBackAndRefuseNegativePids)
{
    ASSERT_EQ(SetPriorityFromName("(irq/11-genlock)", 97), 0);
    unsigned policy = 1234;
    EXPECT_EQ(GetPriorityFromName("(irq/11-genlock)", &policy), 97);
    EXPECT_EQ(policy, static_cast<unsigned>(SCHED_FIFO));
    EXPECT_EQ(GetPriorityFromPartialName("11-gen", nullptr), 97);
    policy = 1234;
    EXPECT_EQ(GetPriorityFromPid(-5, &policy), -1);
    EXPECT_EQ(policy, 1234u);
    EXPECT_EQ(GetPriorityFromName("(irq/99-none)", &policy), -1);
}

TEST_F(PriorityTest, WithoutPrivilegesTheSetterTakesThemBackAndDropsThemAgain)
{
    identity.effective = 1000; // privileges dropped, root kept as saved id
    EXPECT_EQ(SetPriorityFromName("(irq/11-genlock)", 97), 0);
    // An ASSERT, because front() and back() on an empty list are undefined. Two changes are the
    // least possible: one to take the privileges, one to drop them again.
    ASSERT_GE(identity.changes.size(), 2u);
    EXPECT_EQ(identity.changes.front(), "seteuid " + std::to_string(Permissions::GetInstance().RecordedEffectiveUser()));
    EXPECT_EQ(identity.changes.back(), "seteuid 1000");
    // From here the identity refuses changes, so the setter cannot take root back and returns -1;
    // the record keeps the 97 of the first call, not 50.
    identity.refuse = true;
    identity.effective = 1000;
    board.RefuseScheduling(false);
    EXPECT_EQ(SetPriorityFromName("(irq/11-genlock)", 50), -1);
    EXPECT_EQ(board.SchedulingCalls().at(board.PidOf("(irq/11-genlock)")).priority, 97);
}

// GetZoltBoardType() looks for the node at each call and keeps no result, so the answer changes as
// soon as the board's generation does.
TEST_F(PriorityTest, BoardTypeFollowsTheWm4Node)
{
    EXPECT_EQ(GetZoltBoardType(), 0);
    board.SetGeneration(Sim::Board::Generation::Pcie);
    EXPECT_EQ(GetZoltBoardType(), 1);
}

TEST_F(PriorityTest, RunAsRootRunsAsRootAndGivesRootBack)
{
    EXPECT_EQ(RunAsRoot({"modprobe", "-s", "kmd_timecode"}), 0);
    ASSERT_EQ(board.Commands().size(), 1u);
    EXPECT_EQ(board.Commands()[0].uid, 0);
    EXPECT_EQ(identity.real, static_cast<uid_t>(Permissions::GetInstance().RecordedRealUser()));
    identity.refuse = true;
    identity.effective = 1000;
    EXPECT_EQ(RunAsRoot({"rmmod", "kmd_timecode"}), -1);
    EXPECT_EQ(board.Commands().size(), 1u); // nothing ran
}

TEST(Permissions, DropOnANonSetUidProcessChangesNothing)
{
    Sim::SetUidIdentity identity;
    identity.real = identity.effective = identity.saved = 1000;
    InstallIdentity(&identity);
    // Built after InstallIdentity(), so that the ids it works from are the installed ones; all
    // three are 1000, which leaves no privileges to drop.
    Permissions permissions;
    EXPECT_FALSE(permissions.DropPriveleges());
    EXPECT_TRUE(identity.changes.empty());
    EXPECT_FALSE(permissions.HasPrivileges());
    // The identity is a local of this test, so its address is taken out before it goes out of
    // scope.
    InstallIdentity(nullptr);
}

TEST(Permissions, ChangeRealUserThenRestoreGivesTheRecordedIds)
{
    Sim::SetUidIdentity identity;
    InstallIdentity(&identity);
    Permissions permissions;
    EXPECT_TRUE(permissions.ChangeRealUser(0));
    EXPECT_EQ(identity.real, 0u);
    EXPECT_TRUE(permissions.RestoreRealUser());
    EXPECT_EQ(identity.real, 1000u);
    EXPECT_EQ(identity.effective, 0u);
    EXPECT_EQ(identity.saved, 0u);
    // Without the argument the effective id stays 0; with true it becomes 1000 while the saved id
    // stays 0, which leaves a way back to root.
    EXPECT_TRUE(permissions.RestoreRealUser(true));
    EXPECT_EQ(identity.effective, 1000u);
    EXPECT_EQ(identity.saved, 0u);
    InstallIdentity(nullptr);
}

// The kernel's own calls, in a child that plays the set-user-id install.
TEST(Permissions, KernelIdentityRoundTripInAChild)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to play a set-user-id program; run the tests as root to cover it";
    // The ids belong to the process, so they are changed in a child and the test runner keeps its
    // own. The child leaves through _exit(), skipping the exit handlers and buffered output copied
    // from the parent, and its code from 10 to 15 tells which step failed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Real user 65534 (nobody), effective and saved root.
        if (setresuid(65534, 0, 0) != 0)
            _exit(10);
        Permissions permissions;
        if (permissions.RecordedRealUser() != 65534 || permissions.RecordedEffectiveUser() != 0)
            _exit(11);
        if (!permissions.DropPriveleges() || geteuid() != 65534)
            _exit(12);
        // Works from the dropped state because the saved id is still 0.
        if (!permissions.ChangeRealUser(0) || getuid() != 0)
            _exit(13);
        if (!permissions.RestoreRealUser())
            _exit(14);
        uid_t r, e, s;
        getresuid(&r, &e, &s);
        _exit(r == 65534 && e == 0 && s == 0 ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS() means something only after a normal exit, so a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The real /proc: a thread of this test is found by the name it gave itself.
TEST(ProcessTable, FindsANamedThreadOfThisProcess)
{
    std::atomic<bool> named{false};
    std::atomic<bool> done{false};
    std::atomic<int> tid{0};
    std::thread probe([&] {
        // The kernel's id for this one thread, not the process id; it is what the name search must
        // return.
        tid = static_cast<int>(syscall(SYS_gettid));
        pthread_setname_np(pthread_self(), "qrvprobe38");
        named = true;
        // Keeps the thread alive, as its entry leaves /proc when it ends.
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Waits about five seconds at most, so a thread that does not get its name makes the checks
    // fail instead of hanging the test.
    for (int i = 0; i < 5000 && !named; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    unsigned policy = 0;
    const int priority = GetPriorityFromName("(qrvprobe38)", &policy);
    const int found = QrvHwLGPL::CProcExplorer().GetPidFromName("(qrvprobe38)");
    // The thread is stopped and joined before the checks; destroying a std::thread that is still
    // joinable would end the program.
    done = true;
    probe.join();
    EXPECT_EQ(priority, 0); // an ordinary thread
    EXPECT_EQ(policy, static_cast<unsigned>(SCHED_OTHER));
    EXPECT_EQ(found, tid.load());
}

} // namespace

}  // namespace ZoltLinuxToolsTestsCases
}  // namespace
