// The typed reads and boolean tests of the controller are the board
// runtime's hot path: they must not allocate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "ParameterStore/ConfigControl.h"

namespace {

// Both variables are thread-local, so an allocation made by another thread while the loop runs
// does not disturb the count.
thread_local bool counting = false;
thread_local unsigned allocations = 0;

} // namespace

void* operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    // A request for zero bytes asks malloc for one, because malloc(0) may return null and would
    // then be taken for exhausted memory.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // Forwarding to the single form counts an array allocation once, under the same flag.
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(HotPath, TypedReadsAndBooleanTestsDoNotAllocate)
{
    CConfigControl const store;
    unsigned int value = 0;
    char text[128];
    std::uint8_t raw[1024];
    unsigned sum = 0;
    allocations = 0;
    // The store and the buffers exist before counting starts, so the loop measures the reads
    // alone.
    counting = true;
    for (int i = 0; i < 1000; ++i) {
        sum += store.GetParamValue(CFG_PARAM_NB_AUDIO_XFER_CODA, value);
        sum += store.GetParamValue(CFG_PARAM_CONFIG_NAME, text, 128u);
        sum += store.GetParamValue(CFG_PARAM_SOM, static_cast<void*>(raw), 1024u);
        // Identifier 85 belongs to no parameter, so the refusal path is measured too.
        sum += store.GetParamValue(static_cast<CONFIGPARAM>(85), value);
        sum += store.IsTrue(CFG_PARAM_REC_DISKUSE_1) ? 1 : 0;
        sum += store.IsEqual(CFG_PARAM_NB_PLAYER, 1) ? 1 : 0;
        sum += store.IsMask(CFG_PARAM_QRV_LINE, 3) ? 1 : 0;
        sum += store.IsInMask(CFG_PARAM_QRV_LINE, 3) ? 1 : 0;
        sum += store.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    }
    // Counting ends before the EXPECT macros, which may allocate for their own messages.
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(sum, 0u);
    // The counter does count.
    counting = true;
    delete new int(1);
    counting = false;
    EXPECT_EQ(allocations, 1u);
}
