// The guarded window address: holders exclude one another, and a cleared
// address is seen by every later holder.
#include <HwOsBase/ComramProxy.h>
#include <HwOsBase/GlobalReference.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ComramProxyTestsCases {

TEST(ComramProxy, HoldersExcludeEachOther)
{
    auto window = std::make_unique<_MMAP_COMRAM>();
    ComramProxy proxy(window.get());
    unsigned counter = 0; // guarded only by the proxy's lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                ComramProxy::LockedComram lock(proxy);
                ++counter;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 40000u);
    {
        ComramProxy::LockedComram lock(proxy);
        EXPECT_EQ(lock.Get(), window.get());
        lock.Set(nullptr);
    }
    ComramProxy::LockedComram lock(proxy);
    EXPECT_EQ(lock.Get(), nullptr);
    EXPECT_EQ(GlobalReference.load(), 0u);
}

}  // namespace ComramProxyTestsCases
}  // namespace
