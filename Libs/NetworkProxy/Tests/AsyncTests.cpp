// The auto-reset event and the owner-supplied asynchronous processor.
#include <QRV/Tevo/Async.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace AsyncTestsCases {

using namespace QRV::Tevo;
using namespace QRV::Tevo::Data;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
// Polls a condition, for at most 10 s.
bool SpinUntil(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + 10s;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}
} // namespace

TEST(AsyncEvent, SignalsDoNotQueue)
{
    AsyncEventImpl e;
    e.Notify();
    e.Notify();
    EXPECT_TRUE(e.Wait()); // at once
    EXPECT_FALSE(e.WaitFor(20ms)); // the second Notify did not queue
    auto later = std::async(std::launch::async, [&] { return e.Wait(); });
    EXPECT_EQ(later.wait_for(50ms), std::future_status::timeout);
    e.Notify();
    ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(later.get());
}

TEST(AsyncEvent, OneNotifyReleasesOneOfTwoWaiters)
{
    AsyncEventImpl e;
    std::atomic<int> released{0};
    std::thread a([&] { e.Wait(); ++released; });
    std::thread b([&] { e.Wait(); ++released; });
    ASSERT_TRUE(SpinUntil([&] { return e.GetNbWaiters() == 2; }));
    e.Notify();
    ASSERT_TRUE(SpinUntil([&] { return released.load() == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(released.load(), 1);
    e.Notify();
    ASSERT_TRUE(SpinUntil([&] { return released.load() == 2; }));
    a.join();
    b.join();
}

TEST(AsyncEvent, WaitForTimesOutOrConsumes)
{
    AsyncEventImpl e;
    auto start = Clock::now();
    EXPECT_FALSE(e.WaitFor(100ms));
    EXPECT_GE(Clock::now() - start, 100ms);

    start = Clock::now();
    std::thread n([&] { std::this_thread::sleep_for(10ms); e.Notify(); });
    EXPECT_TRUE(e.WaitFor(10s));
    EXPECT_LT(Clock::now() - start, 5s);
    n.join();

    // A time-out beyond the clock's range still consumes a set event.
    e.Notify();
    EXPECT_TRUE(e.WaitFor(std::chrono::nanoseconds::max()));

    for (auto timeout : {0ns, -5ns}) {
        EXPECT_FALSE(e.WaitFor(timeout));
        e.Notify();
        EXPECT_TRUE(e.WaitFor(timeout));
        EXPECT_FALSE(e.WaitFor(timeout)); // consumed
    }
}

TEST(AsyncEvent, DestructionReleasesWaiters)
{
    auto e = std::make_unique<AsyncEventImpl>();
    std::atomic<int> released{0};
    std::atomic<int> results{0};
    std::thread a([&] { results += e->Wait() ? 1 : 0; ++released; });
    std::thread b([&] { results += e->WaitFor(60s) ? 1 : 0; ++released; });
    ASSERT_TRUE(SpinUntil([&] { return e->GetNbWaiters() == 2; }));
    e.reset(); // returns only after both have left
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(results.load(), 2);
}

TEST(AsyncEvent, ProcessFunction)
{
    AsyncEventImpl e;
    e.Process(); // nothing set: nothing happens
    int calls = 0;
    e.SetProcessFunc([&] { ++calls; });
    e.Process();
    e.Process();
    EXPECT_EQ(calls, 2);

    // Replacing a function destroys the previous one at that moment.
    auto resource = std::make_shared<int>(1);
    std::weak_ptr<int> watch = resource;
    e.SetProcessFunc([r = std::move(resource)] { (void)r; });
    EXPECT_FALSE(watch.expired());
    e.SetProcessFunc([] {});
    EXPECT_TRUE(watch.expired());
}

TEST(AsyncCustomized, WithoutFunctions)
{
    AsyncCustomized a;
    a.Process();
    a.Notify();
    auto start = Clock::now();
    EXPECT_FALSE(a.Wait());
    EXPECT_LT(Clock::now() - start, 1s);
    start = Clock::now();
    EXPECT_FALSE(a.WaitFor(50ms));
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_FALSE(a.WaitFor(-1s)); // nothing to sleep
}

TEST(AsyncCustomized, DelegatesToItsFunctions)
{
    AsyncCustomized a;
    int processed = 0, notified = 0;
    std::chrono::nanoseconds passed{};
    a.SetProcessFunc([&] { ++processed; });
    a.SetNotifyFunc([&] { ++notified; });
    a.SetWaitFunc([] { return true; });
    a.SetWaitForFunc([&](const std::chrono::nanoseconds& t) { passed = t; return true; });
    a.Process();
    a.Notify();
    EXPECT_TRUE(a.Wait());
    const auto start = Clock::now();
    EXPECT_TRUE(a.WaitFor(30s)); // no sleep of its own
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(passed, 30s);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(notified, 1);

    auto resource = std::make_shared<int>(1);
    std::weak_ptr<int> watch = resource;
    a.SetNotifyFunc([r = std::move(resource)] { (void)r; });
    a.SetNotifyFunc(nullptr);
    EXPECT_TRUE(watch.expired());

    // An exception of a supplied function passes through.
    a.SetWaitFunc([]() -> bool { throw std::runtime_error("boom"); });
    EXPECT_THROW(a.Wait(), std::runtime_error);
}

}  // namespace AsyncTestsCases
}  // namespace
