/*
 * Runs real threads through starting, joining, suspending, interrupting and aborting, and checks
 * the text and parsing of their state and priority values. The thread bodies are plain functions,
 * so they talk to the cases through the globals ahead of them; the cases therefore cannot run at
 * the same time. States are sets of bits and are tested with masks. Time limits are chosen below
 * the length of a sleep where the test has to prove that the sleep was cut short.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <unistd.h>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Environment.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/TimeSpan.hpp"
#include "Core/System/Threading/Thread.hpp"
#include "Core/System/Threading/ThreadInterruptedException.hpp"
#include "Core/System/Threading/ThreadStateException.hpp"
#include "Core/System/Threading/WaitHandle.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ThreadTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Threading;
using namespace std::chrono_literals;

namespace {

std::atomic<int> runs{0};
std::atomic<int> interrupted{0};
// Not atomic and without a lock: the cases read it only after joining the thread that wrote it.
std::string seen;
// Points to an event local to the running case. It has to be set before the thread starts and may
// be cleared only after the join, because WaitGate reads it on the thread.
ManualResetEvent* gate = nullptr;

void CountRun() { ++runs; }
void WithObject(Object& o) { seen = "mutable " + std::string(o.ToString().c_str()); }
void WithConstObject(Object const& o) { seen = "const " + std::string(o.ToString().c_str()); }
// Counts only a sleep that was interrupted; one that runs its full five seconds leaves the counter
// alone.
void SleepLong()
{
    try {
        Thread::Sleep(5000);
    } catch (ThreadInterruptedException const&) {
        ++interrupted;
    }
}
void WaitGate() { gate->WaitOne(3000); }
std::atomic<int> managedId{0};
void ReadManagedId() { managedId = Environment::CurrentManagedThreadId(); }
std::atomic<bool> regionEntered{false};
// The flag is raised after the region has begun, so whoever sees it knows that an abort will now
// find the thread inside.
void CriticalSleep()
{
    Thread::BeginCriticalRegion();
    regionEntered = true;
    Thread::Sleep(3000);
    Thread::EndCriticalRegion();
}

} // namespace

TEST(ThreadStateTest, TextValidityAndParsing)
{
    struct Case {
        int value;
        char const* text;
        bool valid;
    };
    // The value 36 is 4 for Background plus 32 for WaitSleepJoin. One unknown bit spoils the whole
    // text: 516 is 512 + 4, yet it prints as a number and not as Background with a rest.
    Case const cases[] = {{0, "Running", true}, {36, "Background, WaitSleepJoin", true}, {3, "StopRequested, SuspendRequested", true},
                          {512, "512", false}, {516, "516", false}};
    for (Case const& c : cases) {
        EXPECT_STREQ(c.text, ThreadState(c.value).ToString().c_str());
        EXPECT_EQ(c.valid, ThreadState(c.value).IsValid());
    }
    EXPECT_STREQ("Normal", ThreadPriority(2).ToString().c_str());
    // Priorities are not combined from bits, so an unknown value simply prints as its number.
    EXPECT_STREQ("7", ThreadPriority(7).ToString().c_str());
    EXPECT_FALSE(ThreadPriority(7).IsValid());

    struct Parse {
        char const* text;
        bool ignoreCase;
        bool ok;
        int value;
    };
    // The values of the names are added up: 4 + 16 gives 20, and Background twice gives 8. After a
    // failure the result keeps the sum of the parts before the bad one, so Background, Foo leaves
    // 4. A number is accepted alone but not within a list.
    Parse const parses[] = {
        {"Background, WaitSleepJoin", false, true, 36}, {" Background , Stopped ", false, true, 20},
        {"background", true, true, 4},                  {"background", false, false, 0},
        {"Background, Foo", false, false, 4},           {"12", false, true, 12},
        {"Stopped, 8", false, false, 16},               {"Background, Background", false, true, 8},
    };
    for (Parse const& p : parses) {
        ThreadState result;
        EXPECT_EQ(p.ok, ThreadState::TryParse(String(p.text), p.ignoreCase, result)) << p.text;
        EXPECT_EQ(p.value, static_cast<int>(result)) << p.text;
    }
}

TEST(ThreadTest, StartRunsTheDelegateOnce)
{
    runs = 0;
    Thread t{ThreadStart(Jvx::Fp<void>::Function(&CountRun))};
    EXPECT_EQ(ThreadState::Unstarted, static_cast<int>(t.GetState()));
    // Priority and Join both need a started thread, though a priority may be set beforehand, as
    // JoinAndStates does.
    EXPECT_THROW(t.GetPriority(), ThreadStateException);
    EXPECT_THROW(t.Join(10), ThreadStateException);
    t.Start();
    // A thread object can be started once, no matter whether its function has already ended.
    EXPECT_THROW(t.Start(), ThreadStateException);
    EXPECT_TRUE(t.Join(3000));
    EXPECT_EQ(1, runs.load());
    EXPECT_NE(0, static_cast<int>(t.GetState()) & ThreadState::Stopped);
    EXPECT_FALSE(t.IsAlive());

    // The thread function receives a reference, so the argument is kept in scope until after the
    // join.
    String arg("arg");
    Thread c{ConstParameterizedThreadStart(Jvx::Fp<void, Object const&>::Function(&WithConstObject))};
    c.Start(arg);
    EXPECT_TRUE(c.Join(3000));
    EXPECT_EQ("const arg", seen);
    Thread m{ParameterizedThreadStart(Jvx::Fp<void, Object&>::Function(&WithObject))};
    String mutableArg("m");
    m.Start(mutableArg);
    m.Join();
    EXPECT_EQ("mutable m", seen);
}

TEST(ThreadTest, JoinAndStates)
{
    ManualResetEvent open(false);
    gate = &open;
    Thread t{ThreadStart(Jvx::Fp<void>::Function(&WaitGate))};
    t.SetPriority(ThreadPriority::Normal);
    EXPECT_EQ(nullptr, t.GetHandle().ToPointer());
    t.Start();
    EXPECT_NE(nullptr, t.GetHandle().ToPointer());
    // A limit of 0 only asks whether the thread has ended; it cannot have, since the gate is still
    // shut.
    EXPECT_FALSE(t.Join(0));
    EXPECT_EQ(0, static_cast<int>(t.GetState()) & ThreadState::Stopped);
    EXPECT_TRUE(t.IsAlive());
    EXPECT_STREQ("Normal", t.GetPriority().ToString().c_str());
    // Resume is an error without a Suspend before it.
    EXPECT_THROW(t.Resume(), ThreadStateException);
    t.Suspend();
    t.Resume();
    // After the pair neither the state nor a leftover request may remain.
    EXPECT_EQ(0, static_cast<int>(t.GetState()) & (ThreadState::Suspended | ThreadState::SuspendRequested));
    open.Set();
    EXPECT_TRUE(t.Join(3000));
    EXPECT_NE(0, static_cast<int>(t.GetState()) & ThreadState::Stopped);
    gate = nullptr;

    t.SetName(String("first"));
    // The name can be given once, and the refused second call leaves the first name in place.
    EXPECT_THROW(t.SetName(String("second")), InvalidOperationException);
    EXPECT_STREQ("first", t.GetName().c_str());
    EXPECT_THROW(Thread::Sleep(-2), ArgumentException);
    EXPECT_THROW(t.Join(-2), ArgumentException);
    // A millisecond has 10000 ticks, so this is -1 ms, which is accepted, and the ended thread
    // lets it return at once. With -20000 ticks it is -2 ms, refused like the plain -2 above.
    EXPECT_TRUE(t.Join(TimeSpan(-10000)));
    EXPECT_TRUE(t.Join(TimeSpan(0)));
    EXPECT_THROW(t.Join(TimeSpan(-20000)), ArgumentException);
    EXPECT_THROW(Thread::Sleep(TimeSpan(-20000)), ArgumentException);
    auto slept = std::chrono::steady_clock::now();
    Thread::Sleep(TimeSpan(20 * TimeSpan::TicksPerMillisecond));
    EXPECT_GE(std::chrono::steady_clock::now() - slept, std::chrono::milliseconds(20));

    Jvx::Up<Thread> main1 = Thread::GetCurrentThread();
    Jvx::Up<Thread> main2 = Thread::GetCurrentThread();
    // Two separate objects for the same thread must compare equal.
    EXPECT_TRUE(main1->Equals(main2.ToObject()));
    // A thread the library did not start still gets a Thread object, but one that reads as
    // Unstarted and has no handle.
    std::thread foreign([] {
        Jvx::Up<Thread> mine = Thread::GetCurrentThread();
        EXPECT_NE(0, static_cast<int>(mine->GetState()) & ThreadState::Unstarted);
        EXPECT_EQ(nullptr, mine->GetHandle().ToPointer());
    });
    foreign.join();

    // Starts at -1 so that the expected 0 can only come from the thread itself.
    std::atomic<int> managed{-1};
    std::thread unregistered([&] { managed = Environment::CurrentManagedThreadId(); });
    unregistered.join();
    EXPECT_EQ(0, managed.load());
    Thread started{ThreadStart(Jvx::Fp<void>::Function(&ReadManagedId))};
    started.Start();
    EXPECT_TRUE(started.Join(3000));
    EXPECT_NE(0, managedId.load());
}

TEST(ThreadTest, InterruptWakesTheSleeper)
{
    interrupted = 0;
    Thread t{ThreadStart(Jvx::Fp<void>::Function(&SleepLong))};
    auto start = std::chrono::steady_clock::now();
    t.Start();
    // Whether the interrupt comes before or during the sleep, the sleep ends.
    std::this_thread::sleep_for(20ms);
    t.Interrupt();
    EXPECT_TRUE(t.Join(3000));
    // The sleep lasts 5000 ms, so ending within 3000 shows that it was interrupted.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
    EXPECT_EQ(1, interrupted.load());

    // An interrupt of a thread that is not waiting is delivered by its next sleep.
    Jvx::Up<Thread> self = Thread::GetCurrentThread();
    self->Interrupt();
    EXPECT_THROW(Thread::Sleep(2000), ThreadInterruptedException);
    // Would throw if the interrupt were still pending after the sleep before it.
    Thread::Sleep(0); // delivered once

    // A wait handle's WaitOne is interruptible the same way.
    AutoResetEvent never(false);
    self->Interrupt();
    // The event is never set and the wait has no limit, so only the interrupt requested beforehand
    // can end it.
    EXPECT_THROW(never.WaitOne(), ThreadInterruptedException);
}

TEST(ThreadTest, AbortOutsideACriticalRegionDoesNothing)
{
    ManualResetEvent open(false);
    gate = &open;
    Thread t{ThreadStart(Jvx::Fp<void>::Function(&WaitGate))};
    t.Start();
    // WaitGate never enters a critical region, so whether the abort comes before or during its
    // wait, the thread goes on until the gate opens.
    t.Abort();
    EXPECT_EQ(0, static_cast<int>(t.GetState()) & (ThreadState::AbortRequested | ThreadState::Aborted));
    open.Set();
    EXPECT_TRUE(t.Join(3000));
    gate = nullptr;
}

TEST(ThreadTest, AbortInACriticalRegionEndsTheThreadAtItsWait)
{
    regionEntered = false;
    Thread t{ThreadStart(Jvx::Fp<void>::Function(&CriticalSleep))};
    auto start = std::chrono::steady_clock::now();
    t.Start();
    // Waits at most 300 times 5 ms, about 1.5 seconds, for the region; an abort sent earlier would
    // have no effect.
    for (int i = 0; i < 300 && !regionEntered; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(regionEntered.load());
    t.Abort();
    // The limit is shorter than the 3000 ms sleep, so a join in time means the abort ended it.
    EXPECT_TRUE(t.Join(2500));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    EXPECT_NE(0, static_cast<int>(t.GetState()) & ThreadState::Aborted);
    // The request bit is cleared once the abort has been carried out.
    EXPECT_EQ(0, static_cast<int>(t.GetState()) & ThreadState::AbortRequested);
}

TEST(ThreadTest, MainThreadRegisteredEvenWhenAForeignThreadWaitsFirst)
{
    // Run in a fresh process, so that the foreign thread really is the first
    // to reach the library.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports by its exit code alone: 0 if the main thread does not read as
    // Unstarted, as a foreign one would, and its own interrupt reaches it.
    EXPECT_EXIT(
        {
            std::thread foreign([] {
                Thread::Sleep(0);
                AutoResetEvent ready(true);
                // The event starts out set, so this returns at once; what counts is that a foreign
                // thread waits first.
                ready.WaitOne(100);
            });
            foreign.join();
            Jvx::Up<Thread> self = Thread::GetCurrentThread();
            bool ok = (static_cast<int>(self->GetState()) & ThreadState::Unstarted) == 0;
            self->Interrupt();
            try {
                // The interrupt is already pending, so this must throw; sleeping to the end means
                // it was lost.
                Thread::Sleep(2000);
                ok = false;
            } catch (ThreadInterruptedException const&) {
            }
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace ThreadTestCases
}  // namespace
