/*
 * Checks who deletes an object, and when, for the shared pointer Sp, the sole owner Up and the
 * non-owning Ref, and then the atomic steps of Interlocked. Tracked objects raise and lower a
 * counter in the test, so the counter shows the moment of each deletion. The global operator new
 * and delete are replaced for the whole program, so that one test can make the allocation of a
 * share count fail. Several tests run threads against one count or one variable to show that no
 * step is lost or seen twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "Core/System/Object.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/Interlocked.hpp"
#include "Core/System/Up.hpp"

using Jvx::Ref;
using Jvx::Sp;
using Jvx::Up;
using Jvx::Osa::Threading::Interlocked;
using namespace Jvx::System;

namespace {

// Counts live instances.
class Tracked : public Object {
public:
    // The counter belongs to the test and must outlive the object; the tests declare it before
    // their pointers, so it is destroyed after them. It is a plain int, so objects must not be
    // created or destroyed in two threads at once.
    explicit Tracked(int* live) : live_(live) { ++*live_; }
    ~Tracked() override { --*live_; }

    Sp<Tracked> child; // an Sp that lives inside the object it may release

private:
    int* live_;
};

// Shares only the base class with Tracked, so that ChangeType has a type it must refuse.
class Other : public Object {};

bool failNextCount = false;

} // namespace

// The count allocation is the only plain `new int` in these tests; make the
// next one fail on request.
void* operator new(std::size_t size)
{
    // Matches by size alone, so no other allocation of sizeof(int) bytes may come between setting
    // the flag and the call under test. The flag is cleared before the throw, so exactly one
    // allocation fails.
    if (failNextCount && size == sizeof(int)) {
        failNextCount = false;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a lack of memory, so a size of zero asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// Replaced together with operator new: memory from malloc has to go back through free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form, which the compiler may call when it knows the size; it has to match the same
// malloc.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(SpTest, CountsFollowCopiesAndResets)
{
    int live = 0;
    {
        Sp<Tracked> first;
        EXPECT_EQ(0, first.UseCount());
        first.Reset(new Tracked(&live));
        EXPECT_EQ(1, first.UseCount());
        {
            Sp<Tracked> copy(first);
            EXPECT_EQ(2, first.UseCount());
            EXPECT_EQ(&copy.ToObject(), &first.ToObject());
        }
        EXPECT_EQ(1, first.UseCount());
        EXPECT_EQ(1, live);
    }
    EXPECT_EQ(0, live);
}

TEST(SpTest, ResetToNullDeletesAndEmpties)
{
    int live = 0;
    Sp<Tracked> p(new Tracked(&live));
    // The cast selects the raw pointer form of Reset.
    p.Reset(static_cast<Tracked*>(nullptr));
    EXPECT_EQ(0, live);
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_THROW(p.ToObject(), std::exception);
    EXPECT_THROW(p.ToPointer(), std::exception);
    EXPECT_THROW(*p, std::exception);
}

TEST(SpTest, ChangeTypeSharesTheCount)
{
    int live = 0;
    Sp<Object> base(new Tracked(&live));
    Sp<Tracked> derived = base.ChangeType<Tracked>();
    EXPECT_EQ(2, base.UseCount());
    EXPECT_EQ(&derived.ToObject(), &base.ToObject());
    // A refused conversion must not leave a share behind, so the count is still 2 afterwards.
    EXPECT_THROW(base.ChangeType<Other>(), std::exception);
    EXPECT_EQ(2, base.UseCount());
    Sp<Object> empty;
    EXPECT_THROW(empty.ChangeType<Tracked>(), std::exception);
}

// Resetting from an Sp that lives inside the released object
// must take the new share before releasing the old one.
TEST(SpTest, ResetFromAMemberOfTheReleasedObject)
{
    int live = 0;
    Sp<Tracked> outer(new Tracked(&live));
    outer->child.Reset(new Tracked(&live));
    Tracked* inner = outer->child.ToPointer();
    // The inner object's count goes from 1 to 2 when outer takes its share, then back to 1 when
    // the old outer object dies together with its child member.
    outer.Reset(outer->child); // releases the outer object, whose member is the argument
    EXPECT_EQ(inner, outer.ToPointer());
    EXPECT_EQ(1, outer.UseCount());
    EXPECT_EQ(1, live);
}

TEST(SpTest, SelfResetKeepsTheObject)
{
    int live = 0;
    Sp<Tracked> p(new Tracked(&live));
    p.Reset(p);
    EXPECT_EQ(1, live);
    EXPECT_EQ(1, p.UseCount());
    // Starting a second count for an object already held would delete it twice, so this Reset must
    // leave the count at 1.
    p.Reset(p.ToPointer()); // the object it already holds
    EXPECT_EQ(1, live);
    EXPECT_EQ(1, p.UseCount());
}

// When the count cannot be allocated, the new object is
// deleted (no leak) and the former object stays.
TEST(SpTest, FailedCountAllocationKeepsTheOldObject)
{
    int live = 0;
    Sp<Tracked> p(new Tracked(&live));
    Tracked* old = p.ToPointer();
    Tracked* fresh = new Tracked(&live);
    EXPECT_EQ(2, live);
    // Set after both objects exist, so the allocation that fails is the count for fresh. The live
    // counter then falls from 2 to 1, because Reset took over fresh and deletes it on failure.
    failNextCount = true;
    EXPECT_THROW(p.Reset(fresh), std::bad_alloc);
    EXPECT_EQ(1, live);
    EXPECT_EQ(old, p.ToPointer());
    EXPECT_EQ(1, p.UseCount());
}

TEST(SpTest, SharedAcrossThreadsDeletesOnce)
{
    int live = 0;
    Sp<Tracked> shared(new Tracked(&live));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Captured by value, so each thread owns a share and all four raise and lower the same
        // count. Once they are joined, only the share of the test remains.
        threads.emplace_back([shared] {
            for (int i = 0; i < 2000; ++i) {
                Sp<Tracked> copy(shared);
                Sp<Tracked> again;
                again.Reset(copy);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(1, shared.UseCount());
    shared.Reset(static_cast<Tracked*>(nullptr));
    EXPECT_EQ(0, live);
}

TEST(UpTest, OwnsAlone)
{
    int live = 0;
    {
        Up<Tracked> u(new Tracked(&live));
        // The cast to an rvalue does what std::move does; it leaves u empty.
        Up<Tracked> moved(static_cast<Up<Tracked>&&>(u));
        EXPECT_TRUE(u.IsEmpty());
        EXPECT_THROW(u.ToObject(), std::exception);
        EXPECT_EQ(1, live);
        // The live counter rises to 2 for the new object and returns to 1 when Reset deletes the
        // former one.
        moved.Reset(new Tracked(&live));
        EXPECT_EQ(1, live);
        Sp<Tracked> shared(static_cast<Up<Tracked>&&>(moved));
        EXPECT_TRUE(moved.IsEmpty());
        EXPECT_EQ(1, shared.UseCount());
    }
    EXPECT_EQ(0, live);
}

TEST(UpTest, ArrayFormAndByteView)
{
    Up<char[]> bytes(new char[3]{'\x80', 'a', 0});
    // Where char is signed, this byte reads as -128; the unsigned view gives 0x80, that is 128.
    EXPECT_EQ(0x80, bytes.ToPointer<unsigned char>()[0]);
    EXPECT_EQ('a', bytes[1]);
    Up<char[]> empty;
    EXPECT_THROW(empty.ToPointer<unsigned char>(), std::exception);
    // The array is released with delete[]: AddressSanitizer reports a mismatch otherwise.
    Up<String[]> strings(new String[2]);
    strings[0] = "x";
    EXPECT_EQ(1, strings[0].Length());
}

TEST(RefTest, OwnsNothing)
{
    int live = 0;
    {
        // Lives on the stack, so a Ref that deleted it would break the program; the counter must
        // still be 1 after the Ref is gone.
        Tracked object(&live);
        {
            Ref<Tracked> r(object);
            EXPECT_EQ(&object, r.ToPointer());
        }
        EXPECT_EQ(1, live);
    }
    Ref<Tracked> empty;
    EXPECT_THROW(empty.ToObject(), std::exception);
}

TEST(InterlockedTest, ResultsAreThoseOfTheStep)
{
    int i = 2147483647;
    // Overflow wraps round: the largest int plus one gives the smallest. That is written as
    // -2147483647 - 1, because 2147483648 does not fit an int literal.
    EXPECT_EQ(-2147483647 - 1, Interlocked::Increment(&i));
    long long l = -9223372036854775807LL - 1;
    EXPECT_EQ(9223372036854775807LL, Interlocked::Decrement(&l));
    int a = 10;
    // Add returns the new value, 10 - 3 = 7, whereas Exchange and CompareExchange return the old
    // one.
    EXPECT_EQ(7, Interlocked::Add(&a, -3));
    EXPECT_EQ(7, Interlocked::Add(&a, 0));
    int c = 5;
    // The order is location, new value, expected value. The variable holds 5 and not 4, so nothing
    // is stored and 5 comes back.
    EXPECT_EQ(5, Interlocked::CompareExchange(&c, 9, 4));
    EXPECT_EQ(5, c);
    EXPECT_EQ(5, Interlocked::CompareExchange(&c, 9, 5));
    EXPECT_EQ(9, c);
    double d = 0.0;
    // 0.0 and -0.0 are equal under == but differ in their sign bit. The variable stays 0.0, so the
    // comparison goes by bits; otherwise it would now be 1.0.
    Interlocked::CompareExchange(&d, 1.0, -0.0);
    EXPECT_EQ(0.0, d);
    EXPECT_EQ(0.0, Interlocked::Exchange(&d, 2.5));
    EXPECT_EQ(2.5, d);
    float f = 1.5f;
    EXPECT_EQ(1.5f, Interlocked::CompareExchange(&f, 3.0f, 1.5f));
    EXPECT_EQ(3.0f, f);
    int x = 1;
    void* p = &x;
    EXPECT_EQ(&x, Interlocked::Exchange(&p, nullptr));
    EXPECT_EQ(nullptr, p);
}

// From 2, one thread must get 1 and the other 0. A shared count depends on this to delete its
// object once.
TEST(InterlockedTest, ExactlyOneDecrementSeesZero)
{
    for (int round = 0; round < 200; ++round) {
        int count = 2;
        std::atomic<int> zeros{0};
        std::atomic<bool> go{false};
        auto worker = [&] {
            // Both threads spin here until the flag is set, so their decrements fall close
            // together.
            while (!go.load()) {
            }
            if (Interlocked::Decrement(&count) == 0) {
                ++zeros;
            }
        };
        std::thread t1(worker);
        std::thread t2(worker);
        go = true;
        t1.join();
        t2.join();
        ASSERT_EQ(1, zeros.load());
    }
}

TEST(InterlockedTest, EveryExchangedValueIsSeenOnce)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    long long location = -1;
    std::vector<std::vector<long long>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each value is written once: thread 3, for example, stores 6000 to 7999. Each
                // thread appends only to its own vector, so no lock is needed.
                seen[static_cast<std::size_t>(t)].push_back(
                    Interlocked::Exchange(&location, static_cast<long long>(t) * kPerThread + i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each exchange returns the value stored before it, and the last one stays in the variable.
    // The start value -1 and the 16000 stored values thus make 16001, and after sorting position i
    // holds i - 1.
    std::vector<long long> all{location};
    for (auto const& part : seen) {
        all.insert(all.end(), part.begin(), part.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(static_cast<std::size_t>(kThreads * kPerThread + 1), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(static_cast<long long>(i) - 1, all[i]);
    }
}
