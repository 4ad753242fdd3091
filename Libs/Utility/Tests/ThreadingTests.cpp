/*
 * Exercises the locks, events, thread helpers and mutex monitor by running real threads against
 * them. Short sleeps give a waiter time to block before the test signals or destroys an event, and
 * flags set by the threads are judged after join. Tests that rename, reschedule or pin a thread do
 * so on a temporary one, so the changes end with it. The last test uses a probe that returns an
 * empty string when a lock raises its holder's priority.
 */
#include <QRV/Generic/Threading.h>
#include <Qrv/Tavrolix/Concurrency/Mutex.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace QRV::Generic;
using namespace std::chrono_literals;

TEST(Mutex, LocksMovesAndRecurses)
{
    Mutex m;
    {
        std::lock_guard<Mutex> g(m);
        EXPECT_FALSE(m.try_lock());
    }
    // The guard's scope has closed by now, so m is unlocked when it is moved from.
    Mutex moved(std::move(m));
    moved.lock();
    moved.unlock();
    RecursiveMutex r;
    r.lock();
    // The owner may lock again, and each successful lock or try_lock needs its own unlock, hence
    // two below.
    EXPECT_TRUE(r.try_lock());
    r.unlock();
    r.unlock();
    pthread_mutex_t probe;
    (void)probe;
}

TEST(Event, SetBeforeWaitIsConsumedOnce)
{
    Event e;
    e.Set();
    EXPECT_TRUE(e.Wait(1s));
    const auto t0 = std::chrono::steady_clock::now();
    // The first Wait used up the signal, so this one must run to its timeout; the 25ms bound
    // leaves 5ms of tolerance.
    EXPECT_FALSE(e.Wait(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 25ms);
}

TEST(Event, OneSetWakesOneWaiter)
{
    Event e;
    std::atomic<int> woken{0}, done{0};
    // done rises on wake-up and on timeout alike, so woken 1 with done 2 means one waiter was
    // signalled and the other timed out.
    auto waiter = [&] { if (e.Wait(300ms)) ++woken; ++done; };
    std::thread a(waiter), b(waiter);
    std::this_thread::sleep_for(50ms);
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(done, 2);
}

TEST(Event, DestructorReleasesWaiter)
{
    auto* e = new Event;
    std::atomic<bool> back{false};
    std::thread w([&] { e->Wait(std::chrono::nanoseconds::max()); back = true; });
    // Gives w time to enter Wait; deleting the event first would leave w calling into a destroyed
    // object.
    std::this_thread::sleep_for(30ms);
    const auto t0 = std::chrono::steady_clock::now();
    delete e;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    w.join();
    EXPECT_TRUE(back);
}

TEST(ThreadHelpers, NamesAndScheduling)
{
    std::thread t([] {
        const auto self = GetCurrentThreadNativeHandle();
        // Linux keeps 16 bytes for a thread name with its terminator, so these 20 letters are cut
        // to 15, ending at O.
        EXPECT_TRUE(SetThreadName(self, "ABCDEFGHIJKLMNOPQRST"));
        EXPECT_EQ(GetThreadName(self), "ABCDEFGHIJKLMNO");
        int policy = -1, prio = -1;
        EXPECT_TRUE(GetThreadSchedParam(self, policy, prio));
        EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_EQ(GetThreadPriority(self), 0);
        EXPECT_TRUE(SetThreadSchedParam(self, SCHED_OTHER, 0));
        // SCHED_OTHER accepts only static priority 0 on Linux.
        EXPECT_FALSE(SetThreadSchedParam(self, SCHED_OTHER, 50));
    });
    t.join();
    EXPECT_EQ(GetCurrentProcessId().Get(), static_cast<std::uint32_t>(getpid()));
}

TEST(ThreadHelpers, AffinityIgnoresLargeNumbers)
{
    std::thread t([] {
        const Tid self = GetCurrentThreadId();
        ASSERT_TRUE(SetAffinity(self, {CpuId(0), CpuId(2000)}));
        std::vector<CpuId> cpus;
        ASSERT_TRUE(GetAffinity(self, cpus));
        ASSERT_EQ(cpus.size(), 1u);
        EXPECT_EQ(cpus[0].Get(), 0u);
        EXPECT_FALSE(SetAffinity(self, {CpuId(2000)})) << "an empty set is refused";
    });
    t.join();
}

TEST(ThreadHelpers, ThreadsAndInfoFromProc)
{
    const auto threads = GetThreadsOfProcess(GetCurrentProcessId());
    const Tid self = GetCurrentThreadId();
    EXPECT_NE(std::find(threads.begin(), threads.end(), self), threads.end());
    // This id lies above the largest pid Linux hands out, so no such process can exist.
    EXPECT_TRUE(GetThreadsOfProcess(Pid(0x7FFFFFF0)).empty());
    ThreadInfo info = GetThreadInfo(GetCurrentProcessId(), self);
    ASSERT_NE(info.GetStats(), nullptr);
    ASSERT_NE(info.GetStatus(), nullptr);
    EXPECT_EQ(info.GetStats()->GetPid().Get(), self.Get());
    ThreadInfo none = GetThreadInfo(Pid(0x7FFFFFF0), Tid(1));
    EXPECT_EQ(none.GetStats(), nullptr);
}

using namespace Qrv::Tavrolix::Concurrency;

TEST(MutexMonitor, FortyEntries)
{
    MutexMonitor m;
    EXPECT_EQ(m.Count(), 0u);
    for (unsigned i = 0; i < 40; ++i) {
        auto [ok, idx] = m.AcquireId(i == 0 ? std::string(70, 'n').c_str() : "lock");
        EXPECT_TRUE(ok);
        EXPECT_EQ(idx, i);
    }
    EXPECT_FALSE(m.AcquireId("x").first);
    // The refused request is counted too: 40 entries plus one refusal give 41, while end() stays
    // at 40.
    EXPECT_EQ(m.Count(), 41u);
    EXPECT_EQ(std::string(m.begin()->Name), std::string(63, 'n'));
    m.Post(3, 1ns, 77ns, 0);
    // Index 40 is one past the last slot, and entry 3 must keep its 77.
    m.Post(40, 1ns, 99ns, 0);
    EXPECT_EQ((m.begin() + 3)->Duration, 77);
    EXPECT_EQ(m.end() - m.begin(), 40);
    EXPECT_EQ(&GlobalMutexMonitor(), &GlobalMutexMonitor());
    MutexMonitor* other = nullptr;
    std::thread([&] { other = &GlobalMutexMonitor(); }).join();
    EXPECT_EQ(other, &GlobalMutexMonitor());
    // Both using directives bring in a Mutex, so the unqualified name would be ambiguous.
    Qrv::Tavrolix::Concurrency::Mutex mx;
    EXPECT_EQ(mx.lock(), 0);
    EXPECT_EQ(mx.unlock(), 0);
}

#include "PriorityInheritance.h"

TEST(PriorityInheritance, MutexesRaiseTheirHolder)
{
    QRV::Generic::Mutex m;
    QRV::Generic::RecursiveMutex r;
    Qrv::Tavrolix::Concurrency::Mutex t;
    // The list is built first, so all three probes have run before the first result is examined.
    for (auto [name, result] : {
             std::pair{"Mutex", PiProbe::Probe([&] { m.lock(); }, [&] { m.unlock(); })},
             std::pair{"RecursiveMutex", PiProbe::Probe([&] { r.lock(); }, [&] { r.unlock(); })},
             std::pair{"Concurrency::Mutex", PiProbe::Probe([&] { t.lock(); }, [&] { t.unlock(); })},
         }) {
        // A result starting with "skip" ends the whole test, including the plain mutex check
        // below.
        if (result.rfind("skip", 0) == 0)
            GTEST_SKIP() << result;
        EXPECT_EQ(result, "") << name;
    }
    // The probe itself: a plain mutex does not raise its holder.
    std::mutex plain;
    EXPECT_NE(PiProbe::Probe([&] { plain.lock(); }, [&] { plain.unlock(); }), "");
}
