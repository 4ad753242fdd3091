/*
 * Tests the memory pool, its node list, the logger, the running statistics and the profiler. The
 * global allocation functions are replaced with counting ones, so that a pool test can show that
 * no memory is allocated once the pool has warmed up. Other pool tests cover running out, growing
 * up to the limit, chunks that outlive their pool and use from several threads. The logger is
 * observed through a sink that stores its messages.
 */
#include <QRV/Generic/Logger.h>
#include <QRV/Generic/Memory/MemoryPool.h>
#include <QRV/Generic/Profiler/Profiler.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// Counts every allocation of this test program.
static std::atomic<std::uint64_t> g_allocations{0};
// A size of 0 is raised to 1, because malloc(0) may return null and that would be taken for a
// failure.
void* operator new(std::size_t n)
{
    // Atomic, as the threaded tests allocate from several threads at once.
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Has to release with free, to match the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace QRV::Generic;
using namespace QRV::Generic::Memory;

TEST(MemoryPool, CreateTwiceFails)
{
    MemoryPool pool;
    EXPECT_TRUE(pool.CreatePool(64, 4, false));
    EXPECT_FALSE(pool.CreatePool(64, 4, false));
    // Four chunks of 64 bytes; the refused second call adds nothing.
    EXPECT_EQ(pool.GetTotalSizeInBytes(), 256u);
    EXPECT_EQ(pool.GetTotalSizeLimit(), 0xFFFFFFFFu);
}

TEST(MemoryPool, ExhaustReleaseAndFallThrough)
{
    MemoryPool pool;
    pool.CreatePool(64, 2, false);
    auto a = pool.GetChunk(10);
    auto b = pool.GetChunk(10);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(pool.GetChunk(10));
    a->assign(5, 1);
    // Dropping the chunk hands its buffer back, and that is the only one free for c. It arrives
    // empty although five bytes had been put in it.
    a.reset();
    auto c = pool.GetChunk(10);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->empty());
    EXPECT_GE(c->capacity(), 64u);

    pool.CreatePool(128, 1, false);
    auto d = pool.GetChunk(10);
    ASSERT_TRUE(d);
    EXPECT_GE(d->capacity(), 128u) << "served by the next larger sub-pool";
    pool.CreatePool(65536, 1, true);
    // Growth adds more chunks of the configured size, never larger ones, so a request above the
    // largest sub-pool fails even when that sub-pool may grow.
    EXPECT_FALSE(pool.GetChunk(100000));
}

TEST(MemoryPool, GrowthStopsAtLimit)
{
    MemoryPool pool;
    pool.CreatePool(64, 1, true);
    // Room for two 64-byte chunks: the one made up front and one more by growth.
    pool.SetTotalSizeLimit(128);
    auto a = pool.GetChunk(1);
    auto b = pool.GetChunk(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool.GetTotalSizeInBytes(), 128u);
    EXPECT_FALSE(pool.GetChunk(1)) << "no node is created at the limit";
    const auto infos = pool.GetDebugInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].Owned, 2u);
    EXPECT_EQ(infos[0].Free, 0u);
    EXPECT_TRUE(infos[0].MayGrow);
}

TEST(MemoryPool, ChunkOutlivesPool)
{
    auto* pool = new MemoryPool;
    pool->CreatePool(32, 1, false);
    auto chunk = pool->GetChunk(8);
    ASSERT_TRUE(chunk);
    // The pool goes first on purpose: the chunk must remain writable, and its release must cope
    // with the pool being gone.
    delete pool;
    chunk->push_back(1);
    chunk.reset();
}

TEST(MemoryPool, SteadyStateAllocatesNothing)
{
    MemoryPool pool;
    for (std::uint32_t s : {32u, 64u, 128u, 1024u})
        pool.CreatePool(s, 4, true);
    // Runs a few requests first, so that one-time allocations fall before the count is taken.
    for (int warm = 0; warm < 2; ++warm) {
        auto x = pool.GetChunk(100);
        x->resize(100);
    }
    const std::uint64_t before = g_allocations.load();
    for (int i = 0; i < 1000; ++i) {
        auto x = pool.GetChunk(static_cast<std::uint32_t>(i % 1000));
        ASSERT_TRUE(x);
        // The request covers this size, at most 999 bytes, so the resize stays within the chunk's
        // capacity and allocates nothing itself.
        x->resize(i % 1000);
        auto y = pool.GetChunk(20);
        y->push_back(1);
    }
    EXPECT_EQ(g_allocations.load(), before);
}

TEST(MemoryPool, ConcurrentUse)
{
    MemoryPool pool;
    pool.CreatePool(64, 2, true);
    pool.SetTotalSizeLimit(64 * 16);
    std::vector<std::thread> threads;
    std::atomic<int> served{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (auto c = pool.GetChunk(16)) { c->push_back(1); ++served; }
        });
    for (auto& t : threads)
        t.join();
    // Each thread holds one chunk at a time, so at most 4 of the 16 allowed are in use and no
    // request should be turned away.
    EXPECT_EQ(served, 8000);
    // Leaves room for one extra chunk per thread above the limit.
    EXPECT_LE(pool.GetTotalSizeInBytes(), 64u * 16 + 64u * 4);
}

TEST(DynamicMemoryPool, FreshEachTime)
{
    DynamicMemoryPool pool;
    auto c = pool.GetChunk(500);
    ASSERT_TRUE(c);
    EXPECT_GE(c->capacity(), 500u);
}

TEST(NodeList, ForeignPositionThrows)
{
    NodeList<int> a, b;
    NodeList<int>::Node n1, n2;
    a.push_back(&n1);
    try {
        // The position n1 belongs to list a, so b has to refuse it.
        b.insert(&n1, &n2);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "NodeList[insert] : Invalid iterator");
    }
    // The nodes are declared after the lists and so are destroyed first; n1 is taken out while it
    // still exists.
    a.erase(&n1);
    EXPECT_TRUE(a.empty());
}

namespace {
struct Sink : ILogger {
    std::vector<std::pair<level, std::string>> got;
    void DoLog(level l, const stack_string<256>& m) override { got.emplace_back(l, m.str()); }
};
} // namespace

TEST(Logger, FormatsAndCuts)
{
    Sink s;
    s.Log(ILogger::Info, "[UdpDataExchange]Sent %d Size %d Fragments %d", 1, 2, 3);
    // Without arguments the text is not treated as a format, so the percent sign comes through
    // unchanged.
    s.Log(ILogger::Error, "100% plain");
    // Messages hold 256 characters; the other 44 are cut off.
    s.Log(ILogger::Info, "%s", std::string(300, 'x').c_str());
    ASSERT_EQ(s.got.size(), 3u);
    EXPECT_EQ(s.got[0].second, "[UdpDataExchange]Sent 1 Size 2 Fragments 3");
    EXPECT_EQ(s.got[1].first, ILogger::Error);
    EXPECT_EQ(s.got[1].second, "100% plain");
    EXPECT_EQ(s.got[2].second, std::string(256, 'x'));
}

TEST(Stat, SeriesOfDurations)
{
    using namespace std::chrono;
    Stat<nanoseconds> s;
    EXPECT_FALSE(s.HasValue());
    // Minimum and maximum start at the opposite extremes, so the first value added replaces both.
    EXPECT_EQ(s.GetMin(), nanoseconds::max());
    for (int v : {10, 30, 20})
        s.Add(nanoseconds(v));
    EXPECT_EQ(s.GetLast().count(), 20);
    EXPECT_EQ(s.GetMin().count(), 10);
    EXPECT_EQ(s.GetMax().count(), 30);
    EXPECT_EQ(s.GetMean().count(), 20);
    EXPECT_EQ(s.GetCount(), 3u);
    s.Reset();
    EXPECT_EQ(s.GetCount(), 0u);
    EXPECT_EQ(s.GetMax(), nanoseconds::min());
}

TEST(Stat, SumRestartsFromMeanOnOverflow)
{
    Stat<std::uint32_t> s;
    s.Add(10);
    EXPECT_EQ(s.GetMean(), 10u);
    Stat<std::int64_t> big;
    big.Add(INT64_MAX - 5);
    // Adding 100 to INT64_MAX - 5 would overflow. The count and the last value still take note of
    // it, though the mean does not.
    big.Add(100);
    EXPECT_EQ(big.GetMean(), INT64_MAX - 5) << "the sum restarts from the mean; the value is not added";
    EXPECT_EQ(big.GetCount(), 2u);
    EXPECT_EQ(big.GetLast(), 100);
}

TEST(Profiler, BenchesAndFreshMeasurer)
{
    Profiler::Measurer<std::chrono::steady_clock> m;
    EXPECT_EQ(m.GetCount(), 0u);
    EXPECT_EQ(m.GetMin(), INT64_MAX);
    EXPECT_EQ(m.GetMax(), INT64_MIN);
    Profiler::Profiler<> p(2);
    p.Enter(1);
    p.Leave(1);
    // A second Leave without a new Enter records another measurement, hence the count of 2. Bench
    // 9 is out of range for a profiler of two and is ignored.
    p.Leave(1);
    p.Enter(9);
    p.Leave(9);
    EXPECT_EQ(p.Get(1).elapsed.GetCount(), 2u);
    EXPECT_GE(p.Get(1).elapsed.GetLast(), p.Get(1).elapsed.GetMin());
    EXPECT_EQ(p.Get(1).processor.GetCount(), 2u);
    EXPECT_EQ(p.Get(0).elapsed.GetCount(), 0u);
    EXPECT_GT(Profiler::PerThreadClock::now().time_since_epoch().count(), 0);
}
