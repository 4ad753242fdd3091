/*
 * Exercises the process-wide events, mutexes and threads of Jvx::Os through their void* handles,
 * where a failure comes back as null, false or an error code. Creating or opening by name adds a
 * reference to a shared object, so the tests pair these calls with Close, either through
 * EventHandles or by hand where the result of Close is itself under test. Thread tests hand a Job
 * on the test's stack to RunJob, so the thread has to end before the test returns. Timing checks
 * use a lower bound slightly under the time asked and a generous upper bound to tolerate a busy
 * machine.
 */
#include "Core/System/Os/Event.h"
#include "Core/System/Os/Mutex.h"
#include "Core/System/Os/Thread.h"

#include "OsTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OsThreadingTestCases {

using Jvx::Os::Event;
using Jvx::Os::Mutex;
using Jvx::Os::Thread;
using namespace std::chrono;

namespace {

// The steady clock does not jump when the system time is changed. The cast drops fractions, so
// 149.9 ms reads as 149; the lower bounds in the tests leave room for that.
auto Elapsed(steady_clock::time_point start)
{
    return duration_cast<milliseconds>(steady_clock::now() - start);
}

// Closes handles at the end of a test, whatever happened.
struct EventHandles
{
    // One entry per reference, not per event: a handle that was created once and opened once
    // stands here twice and is closed twice.
    std::vector<void*> handles;
    void* Add(void* h)
    {
        // Null is left out, so a Create or Open that may fail can be wrapped directly.
        if (h != nullptr)
            handles.push_back(h);
        return h;
    }
    ~EventHandles()
    {
        // Close answers false while other references remain, so its result says nothing about
        // failure here and is ignored.
        for (void* h : handles)
            Event::Close(h);
    }
};

} // namespace

// Follows one name through Create, a second Create and Open. Each of the three successful calls
// adds a reference, so the same handle goes into the list three times.
TEST(OsEvent, SameNameReachesTheSameEvent)
{
    EventHandles owned;
    std::string name = OsTest::UniqueName("ev.same");
    int error = -1;
    void* first = owned.Add(Event::Create(false, false, name.c_str(), &error));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(error, Event::ErrorNone);

    // The second Create keeps the automatic reset, tells it did not create,
    // and its initial state sets the shared event.
    void* second = owned.Add(Event::Create(true, true, name.c_str(), &error));
    EXPECT_EQ(second, first);
    EXPECT_EQ(error, Event::ErrorExisting);
    EXPECT_TRUE(Event::Wait(first, 0));
    EXPECT_FALSE(Event::Wait(first, 0)); // automatic reset consumed it

    void* opened = owned.Add(Event::Open(name.c_str(), &error));
    EXPECT_EQ(opened, first);
    EXPECT_EQ(error, Event::ErrorNone);
    // Open does not create: an unknown name gives null and ErrorResources, which leaves no
    // reference to hand back.
    EXPECT_EQ(Event::Open("no-such-event-name", &error), nullptr);
    EXPECT_EQ(error, Event::ErrorResources);

    // Unnamed events are always new.
    void* a = owned.Add(Event::Create(false, false, nullptr, &error));
    void* b = owned.Add(Event::Create(false, false, "", &error));
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
}

TEST(OsEvent, NameLengthLimit)
{
    EventHandles owned;
    // 128 characters is the longest name accepted and 129 the first refused, so the pair fixes the
    // limit from both sides.
    std::string ok(128, 'e');
    std::string tooLong(129, 'e');
    int error = -1;
    EXPECT_NE(owned.Add(Event::Create(false, false, ok.c_str(), &error)), nullptr);
    EXPECT_EQ(error, Event::ErrorNone);
    EXPECT_EQ(Event::Create(false, false, tooLong.c_str(), &error), nullptr);
    EXPECT_EQ(error, Event::ErrorName);
    EXPECT_EQ(Event::Open(tooLong.c_str(), &error), nullptr);
    EXPECT_EQ(error, Event::ErrorName);

    unsigned int merror = 99;
    // The event with this very name is still open. ErrorNone instead of ErrorExisting shows that
    // mutex names and event names are kept apart.
    void* m = Mutex::Create(false, ok.c_str(), &merror);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(merror, Mutex::ErrorNone);
    EXPECT_EQ(Mutex::Create(false, tooLong.c_str(), &merror), nullptr);
    EXPECT_EQ(merror, Mutex::ErrorName);
    // Closed by hand, because EventHandles would pass the handle to Event::Close.
    EXPECT_TRUE(Mutex::Close(m));
}

TEST(OsEvent, AutomaticResetReleasesOneWaiterPerSet)
{
    EventHandles owned;
    int error = 0;
    void* ev = owned.Add(Event::Create(false, false, nullptr, &error));
    ASSERT_NE(ev, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            // The limit of 3 s lets the joins below finish even when a Set wakes nobody.
            if (Event::Wait(ev, 3000))
                ++released;
        });
    // Gives the three threads time to block before the first Set.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(Event::Set(ev));
    // The pause gives a wrongly released second waiter time to show up in the count before it is
    // compared with 1.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(released.load(), 1);
    // Sets do not count: each is consumed by one waiter before the next.
    for (int expected = 2; expected <= 3; ++expected) {
        EXPECT_TRUE(Event::Set(ev));
        // Polls for up to 300 x 10 ms = 3 s but leaves as soon as the count is reached. Setting
        // again before the earlier signal was consumed could merge two sets into one and strand a
        // waiter.
        for (int i = 0; i < 300 && released.load() < expected; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(released.load(), expected);
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 3);
}

TEST(OsEvent, ManualResetReleasesAllAndStaysSignalled)
{
    EventHandles owned;
    int error = 0;
    void* ev = owned.Add(Event::Create(true, false, nullptr, &error));
    ASSERT_NE(ev, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            // A timeout of -1 waits without limit, so a waiter that is not released shows as a
            // hanging join rather than a failed check.
            if (Event::Wait(ev, -1))
                ++released;
        });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(Event::Set(ev));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 3);
    // Three waits have already passed, yet the event is still set: with manual reset a wait
    // consumes nothing, and only Reset clears the signal.
    EXPECT_TRUE(Event::Wait(ev, 0));
    EXPECT_TRUE(Event::Reset(ev));
    EXPECT_FALSE(Event::Wait(ev, 0));
}

TEST(OsEvent, TimedWaitsAndBadArguments)
{
    EventHandles owned;
    int error = 0;
    void* ev = owned.Add(Event::Create(false, false, nullptr, &error));
    auto start = steady_clock::now();
    EXPECT_FALSE(Event::Wait(ev, 0));
    EXPECT_LT(Elapsed(start), milliseconds(500));
    start = steady_clock::now();
    EXPECT_FALSE(Event::Wait(ev, 150));
    // Asked for 150 ms and checked against 140, which leaves 10 ms for rounding and timer
    // differences.
    EXPECT_GE(Elapsed(start), milliseconds(140));
    // Only -1 means no limit; another negative value is refused at once, or this unset event would
    // block the test.
    EXPECT_FALSE(Event::Wait(ev, -2));
    EXPECT_FALSE(Event::Wait(nullptr, 0));
    EXPECT_FALSE(Event::Set(nullptr));
    EXPECT_FALSE(Event::Reset(nullptr));
    EXPECT_FALSE(Event::Close(nullptr));
    // A non-null pointer that did not come from Create must be refused as well, so Set has to
    // check a handle before using it.
    int notAHandle = 0;
    EXPECT_FALSE(Event::Set(&notAHandle));
}

TEST(OsEvent, CloseFreesOnTheLastReference)
{
    std::string name = OsTest::UniqueName("ev.close");
    int error = 0;
    // No EventHandles here, since the result of each Close is what the test looks at. Create and
    // Open give two references to one slot.
    void* a = Event::Create(true, false, name.c_str(), &error);
    void* b = Event::Open(name.c_str(), &error);
    ASSERT_EQ(a, b);
    EXPECT_FALSE(Event::Close(b)); // a reference remains
    EXPECT_TRUE(Event::Close(a));  // this one frees the slot
    EXPECT_FALSE(Event::Close(a)); // already free
    EXPECT_EQ(Event::Open(name.c_str(), &error), nullptr);
    void* again = Event::Create(false, false, name.c_str(), &error);
    EXPECT_EQ(error, Event::ErrorNone); // the name can be taken again
    EXPECT_TRUE(Event::Close(again));
}

TEST(OsEvent, TableHoldsAtMost2048Events)
{
    std::vector<void*> made;
    int error = 0;
    // Fills the table until Create gives null. The size check inside stops the loop at entry 2049,
    // so a missing limit fails the test instead of running on.
    for (;;) {
        void* h = Event::Create(false, false, nullptr, &error);
        if (h == nullptr)
            break;
        made.push_back(h);
        ASSERT_LE(made.size(), 2048u);
    }
    EXPECT_EQ(error, Event::ErrorResources);
    EXPECT_GE(made.size(), 2000u); // other tests of this process may hold a few
    // One Close has to make room for one more Create, which shows that freed slots are used again.
    EXPECT_TRUE(Event::Close(made.back()));
    made.pop_back();
    void* h = Event::Create(false, false, nullptr, &error);
    EXPECT_NE(h, nullptr);
    made.push_back(h);
    for (void* e : made)
        Event::Close(e);
}

TEST(OsMutex, ExistingNameIsOpenedNotTaken)
{
    std::string name = OsTest::UniqueName("mx.same");
    unsigned int error = 99;
    // The first argument asks for ownership at once, so this thread holds the mutex from here
    // until ReleaseMutex.
    void* m = Mutex::Create(true, name.c_str(), &error);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(error, Mutex::ErrorNone);
    // Held by this thread; a second Create must not try to take it (that
    // would wait for itself).
    void* again = Mutex::Create(true, name.c_str(), &error);
    EXPECT_EQ(again, m);
    EXPECT_EQ(error, Mutex::ErrorExisting);
    // Open adds the third reference, after the two Create calls; this is why three Close calls
    // succeed below.
    EXPECT_EQ(Mutex::Open(name.c_str(), &error), m);
    EXPECT_EQ(error, Mutex::ErrorNone);
    EXPECT_EQ(Mutex::Open("no-such-mutex-name", &error), nullptr);
    EXPECT_EQ(error, Mutex::ErrorResources);

    // Starts as true, so the false expected below can only come from the other thread's Wait. The
    // immediate join makes reading the variable afterwards free of a race.
    bool other = true;
    std::thread([&] { other = Mutex::Wait(m, 0); }).join();
    EXPECT_FALSE(other);
    // One release is enough although Create asked for ownership twice, because the second call
    // only opened the mutex.
    EXPECT_TRUE(Mutex::ReleaseMutex(m));
    std::thread([&] {
        other = Mutex::Wait(m, 0);
        Mutex::ReleaseMutex(m);
    }).join();
    EXPECT_TRUE(other);

    // Unlike Event::Close, which answers false while references remain, Mutex::Close answers true
    // for each reference it gives back.
    EXPECT_TRUE(Mutex::Close(m)); // references remain: true
    EXPECT_TRUE(Mutex::Close(m));
    EXPECT_TRUE(Mutex::Close(m)); // the last one destroys it
    EXPECT_FALSE(Mutex::Close(m));
    EXPECT_EQ(Mutex::Open(name.c_str(), &error), nullptr);
}

TEST(OsMutex, TimedWaitPollsUntilTheDeadline)
{
    unsigned int error = 0;
    void* m = Mutex::Create(false, nullptr, &error);
    ASSERT_NE(m, nullptr);
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread holder([&] {
        Mutex::Wait(m, -1);
        // Set only after Wait has returned, so once the loop below ends the mutex is known to be
        // taken and the timed wait really meets a holder.
        held = true;
        while (!done)
            std::this_thread::sleep_for(milliseconds(5));
        Mutex::ReleaseMutex(m);
    });
    while (!held)
        std::this_thread::sleep_for(milliseconds(1));
    auto start = steady_clock::now();
    EXPECT_FALSE(Mutex::Wait(m, 100));
    auto waited = Elapsed(start);
    EXPECT_GE(waited, milliseconds(95));
    EXPECT_LT(waited, milliseconds(2000));
    EXPECT_FALSE(Mutex::Wait(m, 0));
    // Must come before the join: the holder loops until it sees this flag, and only then releases
    // the mutex.
    done = true;
    holder.join();
    EXPECT_TRUE(Mutex::Wait(m, 1000));
    EXPECT_TRUE(Mutex::ReleaseMutex(m));
    // The mutex is free at this point, so the false comes from the negative timeout and not from
    // another holder.
    EXPECT_FALSE(Mutex::Wait(m, -5));
    EXPECT_FALSE(Mutex::Wait(nullptr, 0));
    EXPECT_FALSE(Mutex::ReleaseMutex(nullptr));
    EXPECT_TRUE(Mutex::Close(m));
}

namespace {

// Passed to the thread by address, so it must outlive it. sleepMs is set before the thread starts;
// ran is atomic because the thread writes it while the test may read it.
struct Job
{
    int sleepMs = 0;
    std::atomic<bool> ran{false};
};

void RunJob(void* argument)
{
    auto* job = static_cast<Job*>(argument);
    Thread::Sleep(job->sleepMs);
    // Set after the sleep, so true means that the body reached its end, not just that it started.
    job->ran = true;
}

// Sleeps in short steps so that a termination request meets a sleep about every 10 ms.
void SleepForever(void*)
{
    for (int i = 0; i < 10000; ++i) // bounded: 100 s at most
        Thread::Sleep(10);
}

} // namespace

TEST(OsThread, WaitThreadReturnsWhenTheThreadEnds)
{
    Job job;
    job.sleepMs = 200;
    long long id = 0;
    void* t = Thread::CreateThread(RunJob, &job, &id, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0);
    // The clock starts after the thread does, so part of its 200 ms may already be over; hence the
    // lower bound of 150. The upper bound of 900 lies below the timeout of 1000 and shows that the
    // end of the thread woke the waiter.
    auto start = steady_clock::now();
    EXPECT_TRUE(Thread::WaitThread(t, 1000));
    auto waited = Elapsed(start);
    EXPECT_GE(waited, milliseconds(150));
    EXPECT_LT(waited, milliseconds(900));
    EXPECT_TRUE(job.ran);
    start = steady_clock::now();
    EXPECT_TRUE(Thread::WaitThread(t, 1000)); // stays finished
    EXPECT_TRUE(Thread::WaitThread(t, -1));
    EXPECT_TRUE(Thread::WaitThread(t, 0));
    EXPECT_LT(Elapsed(start), milliseconds(500));
    EXPECT_TRUE(Thread::CloseThread(t));
    EXPECT_FALSE(Thread::CloseThread(t)); // the slot is free
}

TEST(OsThread, WaitThreadTimesOutOnALongThread)
{
    Job job;
    job.sleepMs = 1500;
    void* t = Thread::CreateThread(RunJob, &job, nullptr, 0);
    ASSERT_NE(t, nullptr);
    auto start = steady_clock::now();
    // Waits 300 ms on a job of 1500 ms. Returning before 1400 ms shows that the timeout ended the
    // wait, not the thread.
    EXPECT_FALSE(Thread::WaitThread(t, 300));
    auto waited = Elapsed(start);
    EXPECT_GE(waited, milliseconds(290));
    EXPECT_LT(waited, milliseconds(1400));
    EXPECT_FALSE(Thread::WaitThread(t, -2));
    EXPECT_FALSE(Thread::WaitThread(nullptr, 0));
    // This wait also protects the job on the stack, which RunJob still writes to after its sleep.
    EXPECT_TRUE(Thread::CloseThread(t)); // waits for the end
    EXPECT_TRUE(job.ran);
}

TEST(OsThread, TerminateCancelsAtTheNextSleep)
{
    void* t = Thread::CreateThread(SleepForever, nullptr, nullptr, 0);
    ASSERT_NE(t, nullptr);
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_TRUE(Thread::TerminateThread(t, 0));
    // A true from TerminateThread does not show that the thread has ended, so this wait does. Its
    // 5 s are far below the 100 s the loop could take, so success means the loop was cut short.
    EXPECT_TRUE(Thread::WaitThread(t, 5000));
    EXPECT_TRUE(Thread::CloseThread(t));
    EXPECT_FALSE(Thread::TerminateThread(nullptr, 0));
}

TEST(OsThread, CurrentThreadIsFoundInItsSlot)
{
    struct Probe
    {
        void* self = nullptr;
        long long id = 0;
    } probe;
    long long id = 0;
    // A lambda without captures converts to a plain function pointer, so the probe has to travel
    // through the void* argument. It is read only after WaitThread has confirmed the end of the
    // thread.
    void* t = Thread::CreateThread(
        [](void* p) {
            auto* probe = static_cast<Probe*>(p);
            probe->self = Thread::GetCurrentThread();
            probe->id = Thread::GetCurrentThreadId();
        },
        &probe, &id, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(Thread::WaitThread(t, 5000));
    EXPECT_EQ(probe.self, t);
    EXPECT_EQ(probe.id, id);
    EXPECT_TRUE(Thread::CloseThread(t));
    // The thread that made the first CreateThread call (this one) holds
    // slot 0; a thread started elsewhere has no slot.
    EXPECT_NE(Thread::GetCurrentThread(), nullptr);
    EXPECT_FALSE(Thread::CloseThread(Thread::GetCurrentThread()));
    // Starts non-null, so the null expected below must have been written by the call in the other
    // thread.
    void* foreign = &probe;
    std::thread([&] { foreign = Thread::GetCurrentThread(); }).join();
    EXPECT_EQ(foreign, nullptr);
    // The id is the pthread_t value as a number, which lets the SCHED_FIFO test cast it back to a
    // native handle.
    EXPECT_EQ(Thread::GetCurrentThreadId(), static_cast<long long>(pthread_self()));
    // Suspend and resume answer true even for null, while WaitThread and TerminateThread refuse
    // it.
    EXPECT_TRUE(Thread::SuspendThread(nullptr));
    EXPECT_TRUE(Thread::ResumeThread(nullptr));
}

TEST(OsThread, NormalPolicyKeepsTheLevel)
{
    Job job;
    job.sleepMs = 300;
    void* t = Thread::CreateThread(RunJob, &job, nullptr, 0);
    ASSERT_NE(t, nullptr);
    int level = -1;
    EXPECT_TRUE(Thread::GetThreadPriority(t, &level));
    // A new thread reads back as level 2, the middle of the levels 0 to 4.
    EXPECT_EQ(level, 2);
    EXPECT_TRUE(Thread::SetThreadPriority(t, 4));
    EXPECT_TRUE(Thread::GetThreadPriority(t, &level));
    EXPECT_EQ(level, 4);
    EXPECT_FALSE(Thread::GetThreadPriority(t, nullptr));
    EXPECT_FALSE(Thread::GetThreadPriority(nullptr, &level));
    EXPECT_FALSE(Thread::SetThreadPriority(nullptr, 1));
    EXPECT_TRUE(Thread::CloseThread(t));
}

TEST(OsThread, FifoPolicyMapsLevelsOntoPriorities)
{
    Job job;
    job.sleepMs = 500;
    long long id = 0;
    void* t = Thread::CreateThread(RunJob, &job, &id, 0);
    ASSERT_NE(t, nullptr);
    auto native = static_cast<pthread_t>(id);
    sched_param start{};
    start.sched_priority = 1;
    // Switching to SCHED_FIFO usually needs a privilege. Without it the test closes the thread
    // first, which waits for the job on the stack, and then skips.
    if (pthread_setschedparam(native, SCHED_FIFO, &start) != 0) {
        Thread::CloseThread(t);
        GTEST_SKIP() << "this process may not use SCHED_FIFO";
    }
    // Levels 0 to 4 are spread evenly over priorities 1 to 99, as 1 + level * 24.5 with halves
    // rounded up: level 1 gives 25.5, so 26, and level 3 gives 74.5, so 75.
    int const expected[] = {1, 26, 50, 75, 99};
    for (int level = 0; level <= 4; ++level) {
        ASSERT_TRUE(Thread::SetThreadPriority(t, level)) << level;
        int policy = 0;
        sched_param param{};
        // Asks pthreads directly, so the check does not depend on GetThreadPriority, which must
        // then turn the same priority back into the level.
        ASSERT_EQ(pthread_getschedparam(native, &policy, &param), 0);
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(param.sched_priority, expected[level]) << level;
        int read = -1;
        EXPECT_TRUE(Thread::GetThreadPriority(t, &read));
        EXPECT_EQ(read, level);
    }
    EXPECT_FALSE(Thread::SetThreadPriority(t, 9)); // out of range: refused, logged
    EXPECT_TRUE(Thread::CloseThread(t));
}

TEST(OsThread, SleepWaitsAboutTheTimeAsked)
{
    auto start = steady_clock::now();
    Thread::Sleep(120);
    auto slept = Elapsed(start);
    EXPECT_GE(slept, milliseconds(115));
    EXPECT_LT(slept, milliseconds(1000));
    start = steady_clock::now();
    // Zero and negative times return promptly; a negative value must not turn into a very long
    // sleep.
    Thread::Sleep(0);
    Thread::Sleep(-1);
    EXPECT_LT(Elapsed(start), milliseconds(500));
}

TEST(OsThread, ExitFlushesStandardOutputAndEndsWithTheCode)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Exit ends the whole process, so it runs in a child. RunInChild itself leaves through _exit,
    // which flushes nothing, so the text can reach the pipe only if Exit flushes it.
    int rc = OsTest::RunInChild([&] {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        std::fputs("buffered text", stdout); // not flushed by the caller
        Thread::Exit(7);
        // Reached only if Exit came back; the status would then be 0 instead of 7.
        return 0;
    });
    // The parent must drop its own write end before reading, or a child that wrote nothing would
    // leave read waiting for an end of file that never comes.
    close(pipeFds[1]);
    char buffer[64] = {};
    ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    EXPECT_EQ(rc, 7);
    // A failed read gives -1, which would become a huge length; it is turned into an empty string
    // and fails the comparison instead.
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "buffered text");
}

}  // namespace OsThreadingTestCases
}  // namespace
