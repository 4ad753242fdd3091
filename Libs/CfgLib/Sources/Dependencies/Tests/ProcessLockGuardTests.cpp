#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/System/Os/IpcName.h"
#include "Dependencies/ProcessLockGuard.h"

using Qrv::Tavrolix::Configuration::System::ProcessLockGuard;
using Clock = std::chrono::steady_clock;

namespace {

// Every test process uses a lock of its own name.
class ProcessLock : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string const prefix = "qrvtest" + std::to_string(getpid()) + "_";
        setenv(Jvx::Os::IpcPrefixVariable, prefix.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        sem_unlink(Jvx::Os::IpcName(ProcessLockGuard::mutexName).c_str());
    }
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
