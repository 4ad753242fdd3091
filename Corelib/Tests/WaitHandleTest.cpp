/*
 * Exercises events, mutexes and the static waits over several handles, using real threads and
 * clocks. Timeouts are in milliseconds, and 0 only polls, which the cases use to ask whether a
 * signal is still there. A successful wait on an auto-reset event uses up its signal, so the order
 * of signals and waits inside a case matters. Timed checks test a lower bound and, at most, a
 * generous upper one, so a slow machine does not fail them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/TimeSpan.hpp"
#include "Core/System/Threading/AbandonedMutexException.hpp"
#include "Core/System/Threading/WaitHandle.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace WaitHandleTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Threading;
using Jvx::Sp;
using Jvx::System::Collections::Generic::List;

namespace {

// Named handles can be seen by other processes, so the process id keeps parallel runs apart. The
// same stem gives the same name throughout one process.
String Unique(char const* stem)
{
    return String(std::string(stem) + "." + std::to_string(getpid()));
}

} // namespace

TEST(WaitHandleTest, ArgumentsAndMissingHandles)
{
    AutoResetEvent e(false);
    // Of the negative timeouts -1 has a meaning, so -2 is the nearest value that must be refused.
    EXPECT_THROW(e.WaitOne(-2), ArgumentException);
    EXPECT_THROW(e.Wait(-2), ArgumentOutOfRangeException);
    Threading::Mutex m;
    EXPECT_THROW(m.Wait(-2), ArgumentOutOfRangeException);

    EventWaitHandle none;
    EXPECT_THROW(none.Signal(), AbandonedMutexException);
    EXPECT_THROW(none.Wait(5), AbandonedMutexException);
    EXPECT_THROW(none.WaitOne(5), std::exception);
    // Here the holder exists and contains a null pointer; for the mutex below the holder itself is
    // empty. The two give different exceptions.
    EventWaitHandle nullHandle(Sp<IntPtr>(new IntPtr(nullptr)));
    EXPECT_THROW(nullHandle.WaitOne(5), AbandonedMutexException);
    Threading::Mutex emptyMutex{Sp<IntPtr>()};
    EXPECT_THROW(emptyMutex.Wait(5), IO::IOException);

    EXPECT_THROW(EventWaitHandle::OpenExisting(Unique("WaitHandleTest.never")), IO::IOException);
    // A name of 200 characters is refused as an argument, not reported as a name that was not
    // found.
    EXPECT_THROW(EventWaitHandle::OpenExisting(String(std::string(200, 'n'))), ArgumentException);
    EXPECT_THROW(Threading::Mutex::OpenExisting(String()), ArgumentNullException);
}

TEST(WaitHandleTest, AutoAndManualReset)
{
    for (EventResetMode mode : {EventResetMode::AutoReset, EventResetMode::ManualReset}) {
        EventWaitHandle e(false, mode);
        std::atomic<int> passed{0};
        auto waiter = [&] {
            if (e.WaitOne(1500)) {
                ++passed;
            }
        };
        std::thread a(waiter);
        std::thread b(waiter);
        // Gives both threads time to block before the event is set. A late thread would not change
        // the result, since the signal stays until a wait takes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        e.Set();
        a.join();
        b.join();
        // One waiter takes the signal and the other runs out its 1500 ms, so this round lasts
        // about that long.
        if (mode == EventResetMode::AutoReset) {
            EXPECT_EQ(1, passed.load());
            EXPECT_FALSE(e.WaitOne(0));
        } else {
            EXPECT_EQ(2, passed.load());
            EXPECT_TRUE(e.WaitOne(0)); // stays set
            e.Reset();
            EXPECT_FALSE(e.WaitOne(0));
        }
    }
}

TEST(WaitHandleTest, NamesAndSharing)
{
    String name = Unique("WaitHandleTest.shared");
    bool createdNew = false;
    EventWaitHandle first(false, EventResetMode::AutoReset, name, createdNew);
    EXPECT_TRUE(createdNew);
    // The same name leads to the same event, so a Set through one object releases a wait on the
    // other.
    EventWaitHandle second(false, EventResetMode::AutoReset, name, createdNew);
    EXPECT_FALSE(createdNew); // an existing event is not new
    second.Set();
    EXPECT_TRUE(first.WaitOne(1000));
    Jvx::Up<EventWaitHandle> opened = EventWaitHandle::OpenExisting(name);
    opened.ToObject().Set();
    EXPECT_TRUE(first.WaitOne(1000));

    // Copies share one holder; closing one leaves the event to the other.
    EventWaitHandle copy(first);
    // Equality follows the shared holder: second refers to the same named event but has its own
    // holder, so it is not equal.
    EXPECT_TRUE(copy.Equals(first));
    EXPECT_FALSE(copy.Equals(second));
    AutoResetEvent autoEvent(false);
    // Sharing is not enough either: a base-class copy of an AutoResetEvent is unequal to it, so
    // the type counts as well.
    EXPECT_FALSE(autoEvent.Equals(static_cast<Object const&>(EventWaitHandle(autoEvent))));
    first.Close();
    copy.Set();
    EXPECT_TRUE(copy.WaitOne(1000));

    String mutexName = Unique("WaitHandleTest.mutex");
    Threading::Mutex m1(false, mutexName, createdNew);
    EXPECT_TRUE(createdNew);
    Threading::Mutex m2(false, mutexName, createdNew);
    EXPECT_FALSE(createdNew);
    EXPECT_TRUE(m1.WaitOne(0));
    // The main thread holds the mutex through m1, so a wait on m2 from another thread runs out
    // after 20 ms.
    std::thread other([&] { EXPECT_FALSE(m2.WaitOne(20)); });
    other.join();
    // Released by the thread that took it; after this m2 can be taken at once.
    m1.ReleaseMutex();
    EXPECT_TRUE(m2.WaitOne(0));
    m2.ReleaseMutex();
    EXPECT_FALSE(m1.Equals(m2));
    Threading::Mutex m3(m1);
    EXPECT_TRUE(m3.Equals(static_cast<Object const&>(m1)));
}

TEST(WaitHandleTest, WaitAnyAndAll)
{
    List<Sp<WaitHandle>> events;
    for (int i = 0; i < 3; ++i) {
        events.Add(Sp<WaitHandle>(new AutoResetEvent(false)));
    }
    EXPECT_EQ(WaitHandle::WaitTimeout, WaitHandle::WaitAny(events, 0));
    events[1].ToObject().Signal();
    // WaitAny returns the index of the handle that was set and resets it, so the loop below has to
    // signal all three again.
    EXPECT_EQ(1, WaitHandle::WaitAny(events, 0));

    for (int i = 0; i < 3; ++i) {
        events[i].ToObject().Signal();
    }
    // Success resets all three events, which leaves event 2 unset for the timed wait that follows.
    EXPECT_TRUE(WaitHandle::WaitAll(events, 0));

    events[0].ToObject().Signal();
    events[1].ToObject().Signal();
    auto start = std::chrono::steady_clock::now();
    // Event 2 is not set, so the wait lasts its full 50 ms. The signals of events 0 and 1 are not
    // given back on failure.
    EXPECT_FALSE(WaitHandle::WaitAll(events, 50));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
    EXPECT_FALSE(events[0].ToObject().WaitOne(0)); // consumed by the pass
    EXPECT_FALSE(events[1].ToObject().WaitOne(0));

    List<Sp<WaitHandle>> empty;
    EXPECT_THROW(WaitHandle::WaitAny(empty, 0), ArgumentNullException);
    EXPECT_THROW(WaitHandle::WaitAny(events, -2), ArgumentException);
    // One empty pointer makes the whole list invalid, even with a zero timeout.
    events.Add(Sp<WaitHandle>());
    EXPECT_THROW(WaitHandle::WaitAll(events, 0), ArgumentNullException);
}

TEST(WaitHandleTest, SignalAndWait)
{
    // The constructing thread owns the mutex from the start, so the other thread blocks until
    // SignalAndWait lets go of it.
    Threading::Mutex mutex(true);
    AutoResetEvent done(false);
    std::atomic<bool> took{false};
    std::thread other([&] {
        took = mutex.WaitOne(2000);
        done.Set();
        // The thread that took the mutex must also release it.
        mutex.ReleaseMutex();
    });
    // Signalling a mutex means releasing it, which needs the calling thread to be its owner. The
    // other thread then gets it and sets done, which ends this wait.
    EXPECT_TRUE(WaitHandle::SignalAndWait(mutex, done, 2000));
    other.join();
    EXPECT_TRUE(took.load());
}

TEST(WaitHandleTest, TimeSpanFormsTakeRoundedMilliseconds)
{
    // A manual-reset event survives any number of waits, and the other one is never set, so the
    // table rows do not disturb each other.
    ManualResetEvent open(true);
    AutoResetEvent closed(false);
    // Ticks to milliseconds: nearest integer; -1 ms waits without limit.
    struct Case {
        // A tick is 100 ns, so 10000 ticks make one millisecond.
        long long ticks;
        bool signalled;
        bool expected;
    };
    Case const cases[] = {
        {0, true, true},           {0, false, false},
        {4999, false, false},      // 0.4999 ms rounds to 0: no wait
        {200000, false, false},    // 20 ms
        {-10000, true, true},      // without limit, already set
        {-5000, true, true},       // -0.5 ms rounds to 0 (to even)
    };
    for (Case const& c : cases) {
        // The two events differ in type, so one operand is cast to the common base to give the
        // conditional a single type.
        WaitHandle const& h = c.signalled ? static_cast<WaitHandle const&>(open) : closed;
        EXPECT_EQ(c.expected, h.WaitOne(TimeSpan(c.ticks))) << c.ticks;
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(closed.WaitOne(TimeSpan(30 * TimeSpan::TicksPerMillisecond)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_THROW(closed.WaitOne(TimeSpan(-20000)), ArgumentException);
    // 3000000000 ms exceeds 2147483647, the largest 32-bit int.
    EXPECT_THROW(closed.WaitOne(TimeSpan(3000000000LL * TimeSpan::TicksPerMillisecond)), OverflowException);

    List<Sp<WaitHandle>> handles;
    handles.Add(Sp<WaitHandle>(new AutoResetEvent(false)));
    handles.Add(Sp<WaitHandle>(new ManualResetEvent(true)));
    EXPECT_EQ(1, WaitHandle::WaitAny(handles, TimeSpan(10 * TimeSpan::TicksPerMillisecond)));
    EXPECT_FALSE(WaitHandle::WaitAll(handles, TimeSpan(10 * TimeSpan::TicksPerMillisecond)));
    handles[0]->Signal();
    // -1 ms sets no limit, so this returns only because both handles are set by now; otherwise the
    // test would hang.
    EXPECT_TRUE(WaitHandle::WaitAll(handles, TimeSpan(-TimeSpan::TicksPerMillisecond)));
    EXPECT_THROW(WaitHandle::WaitAny(handles, TimeSpan(-2 * TimeSpan::TicksPerMillisecond)), ArgumentException);

    AutoResetEvent toSignal(false);
    EXPECT_TRUE(WaitHandle::SignalAndWait(toSignal, open, TimeSpan(0)));
    // The poll succeeds only if SignalAndWait really set the first event.
    EXPECT_TRUE(toSignal.WaitOne(0));
    EXPECT_FALSE(WaitHandle::SignalAndWait(toSignal, closed, TimeSpan(10 * TimeSpan::TicksPerMillisecond)));
    // Unlike WaitOne, this form refuses -1 ms, and for 2147483648 ms, one past the int range, it
    // reports an argument out of range and not an overflow.
    EXPECT_THROW(WaitHandle::SignalAndWait(toSignal, open, TimeSpan(-TimeSpan::TicksPerMillisecond)),
                 ArgumentOutOfRangeException);
    EXPECT_THROW(WaitHandle::SignalAndWait(toSignal, open, TimeSpan(2147483648LL * TimeSpan::TicksPerMillisecond)),
                 ArgumentOutOfRangeException);
}

}  // namespace WaitHandleTestCases
}  // namespace
