// The global interrupt-exclusion lock: nesting, the observers, exclusion
// between threads, and the held lock given back however its work ends.
#include <HwOsBase/GlobalIntLock.h>
#include <QrvTest/Cancellation.h>
#include <QrvTest/OtherThread.h>
#include <Wyx/WyxThread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace GlobalIntLockTestsCases {

namespace {
int g_entries = 0;
int g_exits = 0;
void Entered(const char*, unsigned) { ++g_entries; }
void Leaving(const char*, unsigned) { ++g_exits; }
} // namespace

TEST(GlobalIntLock, OnlyTheOutermostPairReachesTheObservers)
{
  ZoltSetLockObserver({Entered, Leaving});
  g_entries = g_exits = 0;
  GL_MaxWyxCsRefCount_U32 = 0;
  ZoltDisableInterrupt(__FILE__, __LINE__);
  ZoltDisableInterrupt(__FILE__, __LINE__);
  ZoltDisableInterrupt(__FILE__, __LINE__);
  EXPECT_EQ(GL_WyxCsRefCount_U32, 3u);
  ZoltEnableInterrupt(__FILE__, __LINE__);
  ZoltEnableInterrupt(__FILE__, __LINE__);
  EXPECT_EQ(g_exits, 0);
  ZoltEnableInterrupt(__FILE__, __LINE__);
  EXPECT_EQ(g_entries, 1);
  EXPECT_EQ(g_exits, 1);
  EXPECT_EQ(GL_WyxCsRefCount_U32, 0u);
  EXPECT_EQ(GL_MaxWyxCsRefCount_U32, 3u);
  ZoltSetLockObserver({nullptr, nullptr});
}

TEST(GlobalIntLock, IsCreatedOnceAndExcludesOtherThreads)
{
  EXPECT_EQ(ZoltCreateGlobalLock(), 0u);
  WYX_CRITICAL_SECTION first = GL_WyxCs_X;
  EXPECT_EQ(ZoltCreateGlobalLock(), 0u);
  EXPECT_EQ(GL_WyxCs_X, first);
  unsigned counter = 0; // guarded only by the lock
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i)
      {
        ZoltDisableInterrupt(__FILE__, __LINE__);
        ++counter;
        ZoltEnableInterrupt(__FILE__, __LINE__);
      }
    });
  }
  for (auto& t : threads)
  {
    t.join();
  }
  EXPECT_EQ(counter, 20000u);
}

// Bounded wait for a condition.
bool WaitUntil(const std::function<bool()>& done)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done())
  {
    if (std::chrono::steady_clock::now() >= until)
    {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// True when another thread takes and gives back the lock within the bound.
bool AnotherThreadTakesTheLock()
{
  return QrvTest::EndsOnAnotherThread([] {
    ZoltDisableInterrupt(__FILE__, __LINE__);
    ZoltEnableInterrupt(__FILE__, __LINE__);
  });
}

enum class WayOut
{
  Leave,
  Throw,
  Cancel
};

// A thread whose work holds the lock with its owner mark set and ends the
// way asked; a cancelled one waits at a cancellation point until its stop
// outlives its grace and cancels it.
class LockedWorkThread : public WyxThread
{
public:
  explicit LockedWorkThread(WayOut way) : m_way(way) {}
  ~LockedWorkThread() override { StopThread(); }
  int V_OnProcessing(unsigned int) override
  {
    ZoltHeldLock lock(__FILE__, __LINE__, &mark);
    mark = 1;
    inside = true;
    switch (m_way)
    {
    case WayOut::Leave:
      mark = 0;
      lock.Leave(__FILE__, __LINE__);
      break;
    case WayOut::Throw:
      throw std::runtime_error("fault in the locked work");
    case WayOut::Cancel:
      QrvTest::WaitForCancellation();
    }
    return 0;
  }
  RelaxedFigure<uint32_t> mark{0};
  std::atomic<bool> inside{false};

private:
  WayOut m_way;
};

// A thread ending its locked work by its own exit, by an exception, or
// cancelled inside it by its stop leaves the lock free, its depth back at 0
// and its owner mark cleared.
TEST(GlobalIntLock, AHeldLockIsGivenBackHoweverItsThreadEnds)
{
  const struct
  {
    const char* name;
    WayOut way;
  } cases[] = {
      {"its own exit", WayOut::Leave},
      {"an exception", WayOut::Throw},
      {"a cancellation", WayOut::Cancel},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    LockedWorkThread thread(c.way);
    WYXTHREADPARAM p{};
    std::snprintf(p.Name_c, sizeof p.Name_c, "locked");
    p.StartStopTimeoutInMs_U32 = 1000; // the stop's grace before it cancels
    ASSERT_EQ(thread.InitializeThread(&p), 0);
    ASSERT_EQ(thread.StartThread(false, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return thread.inside.load(); }));
    thread.StopThread();
    EXPECT_FALSE(thread.IsThreadRunning());
    EXPECT_TRUE(AnotherThreadTakesTheLock()) << "the global lock is still held by the ended thread";
    EXPECT_EQ(GL_WyxCsRefCount_U32, 0u);
    EXPECT_EQ(thread.mark, 0u);
  }
}

// Left by its own exit inside an outer hold, the held lock gives back its
// own level only.
TEST(GlobalIntLock, ALeftHoldGivesBackItsOwnLevelOnly)
{
  ZoltDisableInterrupt(__FILE__, __LINE__);
  {
    ZoltHeldLock lock(__FILE__, __LINE__);
    EXPECT_EQ(GL_WyxCsRefCount_U32, 2u);
    lock.Leave(__FILE__, __LINE__);
  }
  EXPECT_EQ(GL_WyxCsRefCount_U32, 1u);
  ZoltEnableInterrupt(__FILE__, __LINE__);
  EXPECT_EQ(GL_WyxCsRefCount_U32, 0u);
  EXPECT_TRUE(AnotherThreadTakesTheLock());
}

}  // namespace GlobalIntLockTestsCases
}  // namespace
