#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fstream>
#include <iterator>

#include <semaphore.h>
#include <sys/mman.h>
#include <syslog.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/System/Os/IpcName.h"
#include "Dependencies/ProcessLockGuard.h"
#include "Dependencies/Tests/LockHolderChild.h"
#include <QrvTest/IpcPrefix.h>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ProcessLockGuardTestsCases {

using Qrv::Tavrolix::Configuration::System::ProcessLockGuard;
using Clock = std::chrono::steady_clock;

namespace {

// Every test process uses a lock of its own name.
class ProcessLock : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QrvTest::UseIpcPrefix("qrvtest"); }
    static void TearDownTestSuite() { QrvTest::RemoveIpcObjects(); }
};

// Copies what syslog writes while it lives: the process log goes to standard
// error as well, and standard error to a file.
class LogCopy
{
public:
    LogCopy()
    {
        path = QrvTest::TempPattern("qrvlock");
        int const fd = mkstemp(path.data());
        saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
        openlog("ProcessLockGuardTests", LOG_PERROR, LOG_USER);
    }
    ~LogCopy()
    {
        Restore();
        unlink(path.c_str());
    }
    std::string Text()
    {
        Restore();
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void Restore()
    {
        if (saved < 0)
            return;
        closelog();
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    std::string path;
    int saved = -1;
};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

TEST_F(ProcessLock, AnotherProcessHoldingTheLockMakesTheGuardGiveUp)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            ProcessLockGuard guard;
            char const state = guard.Good() ? 'y' : 'n';
            if (write(ready[1], &state, 1) != 1)
                _exit(2);
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }  // the guard's end gives the lock back
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    auto start = Clock::now();
    {
        ProcessLockGuard guard;
        EXPECT_FALSE(guard.Good());
        double const waited = SecondsSince(start);
        EXPECT_GE(waited, 1.4);
        EXPECT_LT(waited, 2.0);
    }
    // The failed guard released nothing: the next one still waits for the
    // child to give the lock back.
    start = Clock::now();
    {
        ProcessLockGuard guard;
        EXPECT_TRUE(guard.Good());
        EXPECT_GE(SecondsSince(start), 0.2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(ProcessLock, NestedGuardsKeepTheLockUntilTheOuterEnds)
{
    auto otherThreadGets = [] {
        bool good = false;
        std::thread([&] {
            ProcessLockGuard guard;
            good = guard.Good();
        }).join();
        return good;
    };
    {
        ProcessLockGuard outer;
        ASSERT_TRUE(outer.Good());
        {
            ProcessLockGuard inner;
            EXPECT_TRUE(inner.Good());
        }
        // Another thread of this process waits like another process would.
        auto const start = Clock::now();
        EXPECT_FALSE(otherThreadGets());
        EXPECT_GE(SecondsSince(start), 1.4);
    }
    EXPECT_TRUE(otherThreadGets());
}

// A process killed while holding the lock leaves it taken; the next guard
// takes it over after its three waits, and says which process had it.
TEST_F(ProcessLock, AKilledHolderIsTakenOverAfterTheWaits)
{
    pid_t const child = CfgTest::StartLockHolderUntilKilled();
    ASSERT_GT(child, 0);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    LogCopy log;
    auto const start = Clock::now();
    {
        ProcessLockGuard guard;
        EXPECT_TRUE(guard.Good());
        double const waited = SecondsSince(start);
        EXPECT_GE(waited, 1.4);
        EXPECT_LT(waited, 5.0);
    }
    std::string const text = log.Text();
    EXPECT_NE(text.find("holder process " + std::to_string(child) + " ended"), std::string::npos) << text;

    // Given back as usual: the next guard gets it at once.
    auto const again = Clock::now();
    {
        ProcessLockGuard guard;
        EXPECT_TRUE(guard.Good());
        EXPECT_LT(SecondsSince(again), 0.4);
    }
}

}  // namespace ProcessLockGuardTestsCases
}  // namespace
