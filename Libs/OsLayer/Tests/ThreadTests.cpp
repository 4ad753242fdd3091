// Worker threads, priorities, the tracking pool and the handle interface.
#include "TestSupport.h"

#include <Wyx/WyxFile.h>
#include <Wyx/WyxThread.h>
#include <Wyx/WyxTime.h>

#include <QrvTest/Cancellation.h>
#include <QrvTest/OtherThread.h>
#include <QrvTest/ThreadFaults.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ThreadTestsCases {

namespace {

// Drives WyxThread through small subclasses whose callbacks record what they see in atomics or
// under a mutex, while the test thread polls with WaitUntil, which gives up after about five
// seconds by default. A typical case fills a WYXTHREADPARAM with Param, hands it to
// InitializeThread, which writes its own changes back into it, then calls StartThread and
// StopThread in that order. The tracking pool is shared by the whole process, so the cases that
// count its records rely on earlier threads being destroyed. The handle cases at the end run
// HandleFunction, which ends once the shared g_release is set.
bool WaitUntil(const std::function<bool()>& done, unsigned int timeoutMs = 5000)
{
    const std::uint32_t start = Wyx_GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps. The condition is tested
        // before the time, so it gets at least one try even with a timeout of 0.
        if (Wyx_GetTickCount() - start > timeoutMs)
            return false;
        Wyx_Sleep(1);
    }
    return true;
}

// Counts the create and stop callbacks and keeps the result code of each processing call in order,
// for the test thread to read while the worker runs.
class RecordingThread : public WyxThread {
public:
    using WyxThread::WyxThread;
    // The stop has to happen here, while the mutex, the vector and the overrides still exist; by
    // the time the base destructor runs they are gone, and a running worker could still call them.
    ~RecordingThread() override { StopThread(); }
    int V_OnCreate() override
    {
        ++created;
        return 0;
    }
    int V_OnProcessing(unsigned int result) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // The code arrives unsigned; as an int, a negative one such as -5 can be compared
        // directly.
        results.push_back(static_cast<int>(result));
        return 0;
    }
    int V_OnStop() override
    {
        ++stopped;
        return 0;
    }
    // Returns a copy made under the lock, so the caller can go through it while the worker keeps
    // adding.
    std::vector<int> Results()
    {
        std::lock_guard<std::mutex> guard(lock);
        return results;
    }
    std::atomic<int> created{0};
    std::atomic<int> stopped{0};
    std::mutex lock;
    std::vector<int> results;
};

// Fills a zeroed parameter block with the normal scheduling policy and a two second start/stop
// limit. A wakeUp of 0 means no periodic wake-up. Names too long for their fields are cut by
// snprintf, so a case that needs an overlong name writes the field itself.
WYXTHREADPARAM Param(const char* name, unsigned int wakeUp, unsigned int nbEvent = 0, const char* base = "")
{
    WYXTHREADPARAM p{};
    std::snprintf(p.Name_c, sizeof(p.Name_c), "%s", name);
    p.Policy_S32 = SCHED_OTHER;
    p.StartStopTimeoutInMs_U32 = 2000;
    p.WakeUpIntervalInMs_U32 = wakeUp;
    p.NbEvent_U32 = nbEvent;
    std::snprintf(p.EventBaseName_c, sizeof(p.EventBaseName_c), "%s", base);
    return p;
}

} // namespace

TEST(WyxThread, WakeUpIntervalAndSignal)
{
    RecordingThread thread;
    WYXTHREADPARAM p = Param("wake", 40);
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    EXPECT_EQ(p.NbEvent_U32, 1u); // the wake-up adds event 0
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    EXPECT_TRUE(thread.IsThreadRunning());
    // Read without a wait: the create callback is expected to have run by the time StartThread
    // returns.
    EXPECT_EQ(thread.created.load(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !thread.Results().empty(); }));
    // -5 is the code of a wake-up whose interval passed without a signal; a signalled event gives
    // its index instead.
    EXPECT_EQ(thread.Results().front(), -5);
    // Wake-ups go on adding -5 every 40 ms or so, therefore the search for the signal's 0 starts
    // at the results already there and goes through all the later ones.
    const std::size_t before = thread.Results().size();
    EXPECT_EQ(thread.SignalEvent(0), 0);
    ASSERT_TRUE(WaitUntil([&] {
        const auto r = thread.Results();
        for (std::size_t i = before; i < r.size(); ++i)
            if (r[i] == 0)
                return true;
        return false;
    }));
    thread.StopThread();
    EXPECT_FALSE(thread.IsThreadRunning());
    EXPECT_EQ(thread.stopped.load(), 1);
}

// With neither a wake-up nor events there is nothing to wait for: the work runs once with code 0,
// then the thread stops by itself, and the later StopThread finds it already finished.
TEST(WyxThread, NoEventsRunsProcessingOnce)
{
    RecordingThread thread;
    WYXTHREADPARAM p = Param("once", 0);
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return thread.stopped.load() == 1; }));
    EXPECT_EQ(thread.Results(), std::vector<int>{0});
    thread.StopThread();
}

TEST(WyxThread, InitialisationErrors)
{
    RecordingThread thread;
    // Starting before a successful InitializeThread is refused.
    EXPECT_EQ(thread.StartThread(false, 0), static_cast<int>(WYX_ERR_BAD_STATE));
    WYXTHREADPARAM tooMany = Param("many", 0, 16, "ev");
    EXPECT_EQ(thread.InitializeThread(&tooMany), static_cast<int>(WYX_ERR_TOO_BIG));
    WYXTHREADPARAM longName = Param("long", 0, 1);
    // Sixteen letters and a terminator, written straight into the field; that length is already
    // too long for a base name.
    std::memset(longName.EventBaseName_c, 'a', 16);
    longName.EventBaseName_c[16] = '\0';
    EXPECT_EQ(thread.InitializeThread(&longName), static_cast<int>(WYX_ERR_TOO_BIG));
    WYXTHREADPARAM ok = Param("ok", 0);
    // The two refusals above leave the object as it was, so it can still be initialised; only
    // after this success is another attempt a bad state.
    EXPECT_EQ(thread.InitializeThread(&ok), 0);
    EXPECT_EQ(thread.InitializeThread(&ok), static_cast<int>(WYX_ERR_BAD_STATE));
    EXPECT_EQ(thread.SuspendThread(), static_cast<int>(WYX_ERR_NOT_SUPPORTED));
    EXPECT_EQ(thread.ResumeThread(), static_cast<int>(WYX_ERR_NOT_SUPPORTED));
}

TEST(WyxThread, SignalEventSetsEventZeroToo)
{
    // Several events are named after the base name; their key files go to the
    // working directory, here a private one.
    TempDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The working directory belongs to the whole process, so it is saved above and put back as
    // soon as the key files have been checked.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    RecordingThread thread;
    WYXTHREADPARAM p = Param("three", 0, 3, "WyxT");
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    EXPECT_EQ(p.NbEvent_U32, 3u);
    // The base name comes back as a pattern with the event's index, so events 0 to 2 are WyxT_0 to
    // WyxT_2, and the file of the last one is looked for below.
    EXPECT_STREQ(p.EventBaseName_c, "WyxT_%d");
    EXPECT_TRUE(Wyx_IsFileExist("WyxT_2"));
    // A single wake-up event takes the base name as it is.
    RecordingThread single;
    // No events are asked for; the 40 ms wake-up alone brings the count to 1.
    WYXTHREADPARAM w = Param("single", 40, 0, "WyxW");
    ASSERT_EQ(single.InitializeThread(&w), 0);
    EXPECT_EQ(w.NbEvent_U32, 1u);
    EXPECT_TRUE(Wyx_IsFileExist("WyxW"));
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    EXPECT_EQ(thread.SignalEvent(2), 0);
    // One signal must give one processing call. Results are only added, so if a second came before
    // the poll saw the first, the size would pass 1 and the wait would fail.
    ASSERT_TRUE(WaitUntil([&] { return thread.Results().size() == 1; }));
    // Three events have the indexes 0 to 2, so 3 is just past the end.
    EXPECT_EQ(thread.SignalEvent(3), static_cast<int>(WYX_ERR_EINVAL));
    thread.StopThread();

    // Several anonymous events cannot be made.
    RecordingThread anonymous;
    WYXTHREADPARAM q = Param("anon", 0, 3, "");
    EXPECT_EQ(anonymous.InitializeThread(&q), static_cast<int>(WYX_ERR_CREATE));
    // The failure is also recorded in the caller's parameter block, not just returned.
    EXPECT_EQ(q.Status_U32, WYX_ERR_CREATE);
}

// Cancellation is the last resort: a body that never returns is cancelled at a
// cancellation point (deferred), joined within a bound, and StopThread returns.
class StuckThread : public WyxThread {
public:
    using WyxThread::WyxThread;
    int V_OnProcessing(unsigned int) override
    {
        // The sleep is where the cancellation takes effect; a loop without such a point would not
        // react to a deferred cancel.
        for (;;)
            Wyx_Sleep(1);
        return 0;
    }
};

TEST(WyxThread, StopCancelsALoopThatNeverReturns)
{
    StuckThread thread;
    WYXTHREADPARAM p = Param("stuck", 0);
    // A short limit, as StopThread waits it out before it cancels.
    p.StartStopTimeoutInMs_U32 = 100;
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    const std::uint32_t start = Wyx_GetTickCount();
    thread.StopThread();
    const std::uint32_t elapsed = Wyx_GetTickCount() - start;
    // At least the 100 ms of grace, less one for tick rounding; the upper limit shows that the
    // join after the cancel is bounded too.
    EXPECT_GE(elapsed, 99u);
    EXPECT_LT(elapsed, 3000u);
    EXPECT_FALSE(thread.IsThreadRunning());
}

// True when another thread takes and gives back the thread's own critical
// section within a bound.
bool AnotherThreadTakesItsSection(WyxThread& thread)
{
    // The attempt has to come from another thread, because a section that lets its holder enter
    // again would not show that it is still held.
    return QrvTest::EndsOnAnotherThread([&thread] {
        thread.LockCriticalSection();
        thread.UnlockCriticalSection();
    });
}

// A work cancelled by its stop (it outlived its grace) while it holds the
// thread's own critical section gives the section back as it unwinds.
TEST(WyxThread, WorkCancelledByItsStopGivesItsCriticalSectionBack)
{
    // Blocks inside its work until it is cancelled, so the stop finds it with the critical section
    // held.
    class HoldingThread : public WyxThread {
    public:
        using WyxThread::WyxThread;
        ~HoldingThread() override { StopThread(); }
        int V_OnProcessing(unsigned int) override
        {
            // Tells the test that the work has begun and the section is taken.
            inside = true;
            QrvTest::WaitForCancellation();
            return 0;
        }
        std::atomic<bool> inside{false};
    };
    HoldingThread thread;
    // A 1 ms wake-up brings the first processing call almost at once.
    WYXTHREADPARAM p = Param("holding", 1);
    // Makes the worker hold its own critical section around each processing call.
    p.CriticalSection_B = true;
    p.StartStopTimeoutInMs_U32 = 1000;
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    // Stopping earlier could end the thread between two works, and then no cancellation would take
    // place.
    ASSERT_TRUE(WaitUntil([&] { return thread.inside.load(); }));
    thread.StopThread();
    EXPECT_FALSE(thread.IsThreadRunning());
    EXPECT_TRUE(AnotherThreadTakesItsSection(thread)) << "the thread's critical section is still held";
}

// Work that lets an exception out ends its thread as a stop does: the fault
// told once under the thread's name, its stop callback run, its critical
// section given back, and StopThread returns at once.
TEST(WyxThread, WorkThatThrowsEndsTheThreadAsAStop)
{
    // Records the call first and then throws on the second one, so the result list also shows
    // whether any work ran after the fault.
    class FaultyThread : public RecordingThread {
    public:
        int V_OnProcessing(unsigned int result) override
        {
            RecordingThread::V_OnProcessing(result);
            // Results takes the same mutex as the base class call, which gave it back on
            // returning; calling it while that lock was held would deadlock.
            if (Results().size() == 2)
                throw std::runtime_error("the board is gone");
            return 0;
        }
    };
    // Declared before the thread, so it is collecting when the fault happens and is destroyed
    // after the thread.
    const QrvTest::ThreadFaults faults;
    FaultyThread thread;
    WYXTHREADPARAM p = Param("faulty", 1);
    p.CriticalSection_B = true;
    // A long limit on purpose: a stop that waited for it would take 10 seconds and fail the 5
    // second check at the end.
    p.StartStopTimeoutInMs_U32 = 10000;
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    // The stop callback runs without any call to StopThread; the exception alone brings it about.
    ASSERT_TRUE(WaitUntil([&] { return thread.stopped.load() == 1; }));
    EXPECT_FALSE(thread.IsThreadRunning());
    EXPECT_EQ(thread.Results().size(), 2u) << "no work after the fault";
    // One entry, made of the thread's name from Param and the text of the exception.
    EXPECT_EQ(faults.Faults(), std::vector<std::string>{"faulty: the board is gone"});
    EXPECT_TRUE(AnotherThreadTakesItsSection(thread)) << "the thread's critical section is still held";
    const std::uint32_t start = Wyx_GetTickCount();
    thread.StopThread();
    EXPECT_LT(Wyx_GetTickCount() - start, 5000u) << "a stop that waited for its limit";
}

// A thread that cannot apply its settings is an error, never a running thread,
// even with a start/stop timeout of 0.
TEST(WyxThread, ThreadThatFailsToStartIsAnError)
{
    RecordingThread thread;
    WYXTHREADPARAM p = Param("badpol", 0, 1, "");
    p.StartStopTimeoutInMs_U32 = 0;
    p.Policy_S32 = 77; // no such policy
    // The policy is not checked here; it fails only when the thread is started. A single event may
    // have an empty base name, unlike several.
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    EXPECT_EQ(thread.StartThread(false, 0), static_cast<int>(WYX_ERR_CREATE));
    EXPECT_FALSE(thread.IsThreadRunning());
    // The create callback must not run in a thread that could not take its settings.
    EXPECT_EQ(thread.created.load(), 0);

    RecordingThread tinyStack;
    WYXTHREADPARAM q = Param("stack", 0);
    ASSERT_EQ(tinyStack.InitializeThread(&q), 0);
    // 100 bytes is far below the smallest stack the system accepts, so the thread cannot be
    // created.
    EXPECT_EQ(tinyStack.StartThread(false, 100), static_cast<int>(WYX_ERR_CREATE));
    EXPECT_EQ(tinyStack.created.load(), 0);
}

// Thread-local data of the process beyond the stack a thread asks for, as a
// program that links many libraries has: the size asked is still the room
// for the thread's frames, never eaten by that data.
thread_local unsigned char g_threadLocalBlock[256 * 1024];

TEST(WyxThread, AskedStackIsRoomForFramesWhateverTheThreadLocalData)
{
    // Uses a 64 KB frame on a 128 KB stack while the process has 256 KB of thread-local data,
    // twice the size asked. If that data came out of the stack, there would be no room for the
    // frame.
    class DeepThread : public WyxThread {
    public:
        ~DeepThread() override { StopThread(); }
        int V_OnProcessing(unsigned int) override
        {
            // Volatile, so the writes are really made. One every 512 bytes touches each memory
            // page of the frame.
            volatile unsigned char frame[64 * 1024];
            for (std::size_t i = 0; i < sizeof frame; i += 512)
                frame[i] = static_cast<unsigned char>(i);
            // Uses the far end of the thread-local block as well, so both areas are in use in the
            // same thread.
            g_threadLocalBlock[sizeof g_threadLocalBlock - 1] = frame[512];
            ran = true;
            return 0;
        }
        std::atomic<bool> ran{false};
    };
    DeepThread thread;
    WYXTHREADPARAM p = Param("deep", 0);
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    ASSERT_EQ(thread.StartThread(false, 128 * 1024), 0);
    EXPECT_TRUE(WaitUntil([&] { return thread.ran.load(); }));
    // Whatever is added for the thread-local data stays out of the reported settings.
    EXPECT_EQ(thread.GetParam().StackSize_U32, 128u * 1024u) << "the size shown is the one asked";
    thread.StopThread();
}

TEST(WyxThread, PriorityAboveTheMaximumIsClamped)
{
    RecordingThread thread;
    WYXTHREADPARAM p = Param("clamp", 0, 1, "");
    p.Policy_S32 = SCHED_OTHER;
    // Normal scheduling has 0 as its only priority on Linux, so 150 comes down to 0 and the start
    // succeeds instead of failing.
    p.Priority_S32 = 150;
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    int policy = -1;
    int priority = -1;
    ASSERT_TRUE(thread.GetThreadPriorityLevel(policy, priority));
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_EQ(priority, 0);
    thread.StopThread();
}

// The thread may ask for its own scheduling as soon as it runs: the handle
// and the "created" state are visible to it before its first callback.
class SelfInspectingThread : public WyxThread {
public:
    ~SelfInspectingThread() override { StopThread(); }
    int V_OnCreate() override
    {
        int pol = -1;
        int prio = -1;
        // The call fills plain ints, which are then copied into the atomics the test thread reads.
        seen = GetThreadPriorityLevel(pol, prio);
        policy = pol;
        priority = prio;
        // Set last: once the test sees it, the other three values are in place.
        called = true;
        return 0;
    }
    std::atomic<bool> called{false};
    std::atomic<bool> seen{false};
    std::atomic<int> policy{-1};
    std::atomic<int> priority{-1};
};

TEST(WyxThread, PriorityIsReadableFromTheThreadsFirstCallback)
{
    // The case is about a race between the new thread and the one that starts it, which a single
    // run could easily miss.
    for (int run = 0; run < 50; ++run) {
        SelfInspectingThread thread;
        WYXTHREADPARAM p = Param("self", 0, 1, "");
        ASSERT_EQ(thread.InitializeThread(&p), 0);
        ASSERT_EQ(thread.StartThread(false, 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return thread.called.load(); }));
        EXPECT_TRUE(thread.seen.load()) << "run " << run;
        EXPECT_EQ(thread.policy.load(), SCHED_OTHER) << "run " << run;
        EXPECT_EQ(thread.priority.load(), 0) << "run " << run;
        thread.StopThread();
        // An EXPECT does not leave the loop, so this stops after the first failing run instead of
        // repeating the same failure.
        if (HasFailure())
            break;
    }
}

// The hub's threads set their own scheduling from their first callback
// while the starting thread copies the settings to the tracking pool: both
// reach the settings under the pool's lock (the thread checker shows it),
// the record tracked holds the start's setting or the callback's, and the
// thread runs with the callback's.
class SelfSchedulingThread : public WyxThread {
public:
    ~SelfSchedulingThread() override { StopThread(); }
    int V_OnCreate() override
    {
        // Runs on the new thread, possibly while StartThread has not returned yet in the other
        // one.
        SetThreadPriorityLevel(SCHED_BATCH, 0);
        called = true;
        return 0;
    }
    std::atomic<bool> called{false};
};

TEST(WyxThread, SchedulingSetFromTheFirstCallbackMeetsTheTrackingCopy)
{
    for (int run = 0; run < 30; ++run) {
        SelfSchedulingThread thread;
        WYXTHREADPARAM p = Param("self-sched", 0, 1, "");
        ASSERT_EQ(thread.InitializeThread(&p), 0);
        ASSERT_EQ(thread.StartThread(false, 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return thread.called.load(); }));
        std::vector<WYXTHREADPARAM> records(WYX_THREAD_POT_SIZE);
        const unsigned int n = WyxThread::S_CopyTrackedThreads(records.data(), WYX_THREAD_POT_SIZE);
        for (unsigned int i = 0; i < n; ++i) {
            // The pool may hold records of other threads, so only those with this name are
            // checked.
            if (std::strcmp(records[i].Name_c, "self-sched") != 0)
                continue;
            // Either policy is right, as the copy may have been made before or after the callback
            // changed it. The priority is 0 in both cases.
            EXPECT_TRUE(records[i].Policy_S32 == SCHED_OTHER || records[i].Policy_S32 == SCHED_BATCH) << "run " << run;
            EXPECT_EQ(records[i].Priority_S32, 0) << "run " << run;
        }
        int policy = -1;
        int priority = -1;
        ASSERT_TRUE(thread.GetThreadPriorityLevel(policy, priority));
        // The thread itself has no such choice: the callback had finished before this reading, so
        // its policy must be in force.
        EXPECT_EQ(policy, SCHED_BATCH) << "run " << run;
        thread.StopThread();
        if (HasFailure())
            break;
    }
}

TEST(WyxThread, TrackingPoolHoldsTheSettings)
{
    // Held by pointer so that the case can destroy it and then look at the pool again.
    auto thread = std::make_unique<RecordingThread>();
    WYXTHREADPARAM p = Param("tracked", 0, 1, "");
    ASSERT_EQ(thread->InitializeThread(&p), 0);
    ASSERT_EQ(thread->StartThread(false, 0), 0);
    std::vector<WYXTHREADPARAM> records(WYX_THREAD_POT_SIZE);
    const unsigned int n = WyxThread::S_CopyTrackedThreads(records.data(), WYX_THREAD_POT_SIZE);
    bool found = false;
    for (unsigned int i = 0; i < n; ++i)
        if (std::strcmp(records[i].Name_c, "tracked") == 0) {
            found = true;
            EXPECT_TRUE(records[i].Running_B);
        }
    EXPECT_TRUE(found);
    thread.reset();
    // Destroying the thread gives its record back. Zero also requires that no other WyxThread in
    // the process holds one at this point.
    EXPECT_EQ(WyxThread::S_CopyTrackedThreads(records.data(), WYX_THREAD_POT_SIZE), 0u);
}

TEST(WyxThread, ThreadBeyondThePoolRunsUntracked)
{
    std::vector<std::unique_ptr<RecordingThread>> threads;
    for (unsigned int i = 0; i < WYX_THREAD_POT_SIZE; ++i) {
        threads.push_back(std::make_unique<RecordingThread>());
        WYXTHREADPARAM p = Param("pool", 0);
        ASSERT_EQ(threads.back()->InitializeThread(&p), 0);
        // The record is taken by InitializeThread, so these threads fill the pool without ever
        // being started.
        EXPECT_NE(threads.back()->GetTrackingRecord(), nullptr);
    }
    RecordingThread extra;
    WYXTHREADPARAM p = Param("extra", 0);
    ASSERT_EQ(extra.InitializeThread(&p), 0);
    // With the pool full, initialising still succeeds and only the record is missing; the thread
    // must then run and stop as usual.
    EXPECT_EQ(extra.GetTrackingRecord(), nullptr);
    ASSERT_EQ(extra.StartThread(false, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return extra.stopped.load() == 1; }));
}

TEST(WyxPot, GetAndRelease)
{
    WyxPot<WYXTHREADPARAM> pot(true, false, 2);
    WYXTHREADPARAM* a = pot.Get();
    WYXTHREADPARAM* b = pot.Get();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both records are out, so the pool answers null and does not grow.
    EXPECT_EQ(pot.Get(), nullptr);
    WYXTHREADPARAM outside{};
    // Only addresses of the pool's own records are accepted back.
    EXPECT_EQ(pot.Release(&outside), WYX_ERR_EINVAL);
    EXPECT_EQ(pot.Release(nullptr), WYX_ERR_EINVAL);
    EXPECT_EQ(pot.Release(a), WYX_ERR_NO_ERROR);
    // A second release of the same record is refused and must not lower the count again: 2 taken,
    // 1 given back, 1 in use.
    EXPECT_EQ(pot.Release(a), WYX_ERR_EINVAL);
    EXPECT_EQ(pot.GetNbUsed(), 1u);

    // A magic pool marks records by their first word.
    struct Record {
        std::uint32_t magic;
        std::uint32_t value;
    };
    // A pool of one record, with the mark to write as the last argument.
    WyxPot<Record> magic(false, false, 1, 0x55AA55AAu);
    Record* record = magic.Get();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, 0x55AA55AAu);
    EXPECT_EQ(magic.Get(), nullptr);
    EXPECT_EQ(magic.Release(record), WYX_ERR_NO_ERROR);
    // The release clears the mark, so the first word tells a free record from one in use. It
    // belongs to the pool, and users must leave it alone.
    EXPECT_EQ(record->magic, 0u);
}

TEST(WyxPriority, Conversions)
{
    EXPECT_TRUE(Wyx_IsPriorityAvailable(WYX_THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_TRUE(Wyx_IsPriorityAvailable(WYX_THREAD_PRIORITY_HIGHEST));
    // These levels have no counterpart under the current scheduling rules; the cast turns the loop
    // number into a level.
    for (int level = 2; level <= 7; ++level)
        EXPECT_FALSE(Wyx_IsPriorityAvailable(static_cast<WYX_THREAD_PRIORITY>(level))) << level;
    int policy = 0;
    int priority = 0;
    // 8 is past the last level and is refused, as is a null output below.
    EXPECT_FALSE(ConvertWyxPriorityToOsPriority(static_cast<WYX_THREAD_PRIORITY>(8), &policy, &priority));
    EXPECT_FALSE(ConvertWyxPriorityToOsPriority(WYX_THREAD_PRIORITY_NORMAL, nullptr, &priority));
    ASSERT_TRUE(ConvertWyxPriorityToOsPriority(WYX_THREAD_PRIORITY_TIME_CRITICAL, &policy, &priority));
    EXPECT_EQ(policy, SCHED_FIFO);
    // The expected value is asked from the system, not written as a number.
    EXPECT_EQ(priority, sched_get_priority_max(SCHED_FIFO));
    EXPECT_FALSE(ConvertOsPriorityToWyxPriority(nullptr, SCHED_OTHER, 0));
    // Starts at another level, so the check below shows that the conversion wrote its result.
    WYX_THREAD_PRIORITY level = WYX_THREAD_PRIORITY_IDLE;
    EXPECT_TRUE(ConvertOsPriorityToWyxPriority(&level, SCHED_RR, 3));
    EXPECT_EQ(level, WYX_THREAD_PRIORITY_TIME_CRITICAL);
}

namespace {
std::atomic<bool> g_release{false};
// Counts its start through the context pointer, then waits for g_release. The loop is bounded at
// 5000 sleeps of 1 ms, so a case that fails before releasing it leaves a thread that still ends
// after some seconds. 42 is the exit code the cases look for.
int HandleFunction(void* context)
{
    auto* counter = static_cast<std::atomic<int>*>(context);
    ++*counter;
    for (int i = 0; i < 5000 && !g_release.load(); ++i)
        Wyx_Sleep(1);
    return 42;
}
} // namespace

TEST(WyxThreadHandle, RunsFunctionAndReportsExitCode)
{
    std::atomic<int> counter{0};
    // The flag is shared between the cases, so each one sets it before creating its thread.
    g_release = false;
    // The last argument creates the thread suspended, so its name and core can be set before the
    // function runs. The counter is used by that thread and must outlive it.
    WYX_THREAD_HANDLE* handle = Wyx_CreateThread(0, HandleFunction, &counter, true);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Wyx_SetThreadName(handle, "handlethread"), 0);
    EXPECT_EQ(Wyx_SetThreadCpuCoreAffinity(handle, 0, 0), 0);
    EXPECT_EQ(Wyx_SuspendThread(handle), 0);
    int code = 0;
    // -3 means not finished yet: the same answer before the resume and while the function is
    // waiting.
    EXPECT_EQ(Wyx_GetThreadExitCode(handle, &code), -3);
    // The function has not been entered, which shows that the thread really was held back.
    EXPECT_EQ(counter.load(), 0);
    ASSERT_EQ(Wyx_ResumeThread(handle), 0);
    ASSERT_TRUE(WaitUntil([&] { return counter.load() == 1; }));
    EXPECT_EQ(Wyx_GetThreadExitCode(handle, &code), -3);
    WYX_THREAD_PRIORITY level = WYX_THREAD_PRIORITY_IDLE;
    EXPECT_EQ(Wyx_GetThreadPriority(handle, &level), 0);
    EXPECT_EQ(level, WYX_THREAD_PRIORITY_HIGHEST); // SCHED_OTHER's only priority on Linux
    EXPECT_EQ(Wyx_SetThreadPriority(handle, WYX_THREAD_PRIORITY_NORMAL), 0);
    EXPECT_EQ(Wyx_SetThreadPriority(handle, static_cast<WYX_THREAD_PRIORITY>(9)), -1);
    g_release = true;
    // The call returns 0 only once the function has ended, and then fills in its exit code.
    ASSERT_TRUE(WaitUntil([&] { return Wyx_GetThreadExitCode(handle, &code) == 0; }));
    EXPECT_EQ(code, 42);
    EXPECT_EQ(Wyx_ResumeThread(handle), 0); // finished: nothing happens
    EXPECT_EQ(Wyx_CloseThread(handle), 0);

    // A handle whose first field is not the expected one is refused with -1, as null is.
    WYX_THREAD_HANDLE wrong{0x1234, nullptr};
    EXPECT_EQ(Wyx_GetThreadExitCode(&wrong, &code), -1);
    EXPECT_EQ(Wyx_GetThreadExitCode(nullptr, &code), -1);
    EXPECT_EQ(Wyx_CloseThread(&wrong), -1);
    EXPECT_EQ(Wyx_ResumeThread(nullptr), -1);
    // Unlike the calls above, this one reports success for a null handle.
    EXPECT_EQ(Wyx_SetThreadCpuCoreAffinity(nullptr, 0, 0), 0);
}

TEST(WyxThreadHandle, StartedAtOnce)
{
    std::atomic<int> counter{0};
    // Set before the thread exists, so the function leaves its loop at the first test and the case
    // ends quickly.
    g_release = true;
    // Not suspended this time, so the function runs without a resume; it also asks for a stack
    // size of its own instead of 0.
    WYX_THREAD_HANDLE* handle = Wyx_CreateThread(256 * 1024, HandleFunction, &counter, false);
    int code = 0;
    ASSERT_TRUE(WaitUntil([&] { return Wyx_GetThreadExitCode(handle, &code) == 0; }));
    EXPECT_EQ(code, 42);
    EXPECT_EQ(Wyx_CloseThread(handle), 0);
}

}  // namespace ThreadTestsCases
}  // namespace
