/*
 * Exercises the per-object monitor from one thread and from several: entering, timed attempts,
 * handing over on exit and the scoped lock. Where threads compete, the main thread holds the
 * object first, so the others must wait or give up. Timing checks put a firm lower bound on a wait
 * and at most a loose upper one, so a slow machine is unlikely to fail them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/TimeSpan.hpp"
#include "Core/System/Threading/Monitor.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MonitorTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Threading;
using namespace std::chrono_literals;

TEST(MonitorTest, EnterExitAndTable)
{
    Object o;
    EXPECT_FALSE(Monitor::IsEntered(o));
    Monitor::Enter(o);
    EXPECT_TRUE(Monitor::IsEntered(o));
    Monitor::Exit(o);
    EXPECT_FALSE(Monitor::IsEntered(o));
    EXPECT_THROW(Monitor::Exit(o), InvalidOperationException);

    // Starts as true so that the false below must have been written by the call.
    bool taken = true;
    EXPECT_FALSE(Monitor::TryEnter(o, -2, taken));
    EXPECT_FALSE(taken);
    EXPECT_TRUE(Monitor::TryEnter(o, -1, taken));
    EXPECT_TRUE(taken);
    Monitor::Exit(o);

    // Time spans: below -1 ms, however far, is no attempt; -1 ms is no limit.
    EXPECT_FALSE(Monitor::TryEnter(o, TimeSpan(-20000), taken));
    EXPECT_FALSE(taken);
    // About -4.6 * 10^14 ms, far outside an int: narrowing it before the check could turn it into
    // a valid timeout.
    EXPECT_FALSE(Monitor::TryEnter(o, TimeSpan(-(1LL << 62)), taken));
    EXPECT_FALSE(taken);
    EXPECT_TRUE(Monitor::TryEnter(o, TimeSpan(-10000), taken));
    EXPECT_TRUE(taken);
    // The main thread still holds o from the TryEnter above, so a second thread has to sit out the
    // whole 40 ms.
    std::thread other([&] {
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Monitor::TryEnter(o, TimeSpan(40 * TimeSpan::TicksPerMillisecond)));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
    });
    other.join();
    Monitor::Exit(o);
    EXPECT_TRUE(Monitor::TryEnter(o, TimeSpan(0)));
    Monitor::Exit(o);

    // Equal objects still have monitors of their own.
    String a("same");
    String b("same");
    Monitor::Enter(a);
    EXPECT_TRUE(Monitor::TryEnter(b, 0));
    Monitor::Exit(b);
    Monitor::Exit(a);
}

TEST(MonitorTest, TimedEntryAndHandOver)
{
    Object o;
    Monitor::Enter(o);
    std::atomic<bool> result{true};
    // A plain variable is enough, since join() orders the thread's write before the read below.
    std::chrono::steady_clock::duration waited{};
    std::thread b([&] {
        auto start = std::chrono::steady_clock::now();
        result = Monitor::TryEnter(o, 50);
        waited = std::chrono::steady_clock::now() - start;
    });
    b.join();
    EXPECT_FALSE(result.load());
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 2000ms);
    Monitor::Exit(o);
    // The timed-out attempt took its count back: nothing is left behind.
    EXPECT_FALSE(Monitor::IsEntered(o));
    std::thread c([&] {
        result = Monitor::TryEnter(o, 0);
        if (result) {
            Monitor::Exit(o);
        }
    });
    c.join();
    EXPECT_TRUE(result.load());
}

TEST(MonitorTest, ExitsLetOneEntrantInAtATime)
{
    Object o;
    Monitor::Enter(o);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            // A limit instead of an endless wait: if a hand-over is lost, the test fails on done
            // rather than hanging.
            if (!Monitor::TryEnter(o, 3000)) {
                return;
            }
            int now = ++inside;
            int seen = most.load();
            // Raises most to now unless another thread has already gone as high; a failed exchange
            // reloads seen, so the next round compares with the newest value.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(5ms);
            // Both counters change before Exit: afterwards the next entrant could already be in
            // and count 2.
            --inside;
            ++done;
            Monitor::Exit(o);
        });
    }
    // Gives the threads time to queue up; done has to stay 0 while o is held.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(0, done.load());
    Monitor::Exit(o);
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(3, done.load());
    EXPECT_EQ(1, most.load());
    EXPECT_FALSE(Monitor::IsEntered(o));
}

TEST(MonitorTest, ScopedLockExitsOnce)
{
    Object o;
    {
        __lo_ck__ lock(o);
        EXPECT_TRUE(lock.locked());
        EXPECT_TRUE(Monitor::IsEntered(o));
        lock.unlock();
        EXPECT_FALSE(lock.locked());
        EXPECT_FALSE(Monitor::IsEntered(o));
        // A second unlock has to do nothing, and so has the destructor at the end of the block:
        // Monitor::Exit on an object that isn't entered raises InvalidOperationException.
        lock.unlock();
    }
    EXPECT_FALSE(Monitor::IsEntered(o));
}

}  // namespace MonitorTestCases
}  // namespace
