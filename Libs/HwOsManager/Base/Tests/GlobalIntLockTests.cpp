// The global interrupt-exclusion lock: nesting, the observers and exclusion
// between threads.
#include <HwOsBase/GlobalIntLock.h>

#include <gtest/gtest.h>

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

}  // namespace GlobalIntLockTestsCases
}  // namespace
