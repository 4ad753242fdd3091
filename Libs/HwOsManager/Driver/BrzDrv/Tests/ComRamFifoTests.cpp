// The shared RAM message FIFO, checked against the bytes it leaves in the
// record, not only through its own reader.
#include <ComRamFifo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ComRamFifoTestsCases {

namespace {

using QRV::Ucode::Api::Sdti::ComRamFifo;

struct FifoTest : ::testing::Test {
    SDTI_MESSAGE_FIFO area{};
    ComRamFifo fifo;
    std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(&area);
    void SetUp() override
    {
        std::memset(&area, 0xAA, sizeof area);
        ASSERT_TRUE(fifo.Init(&area));
    }
    static std::vector<std::uint8_t> Pattern(unsigned length, std::uint8_t seed)
    {
        std::vector<std::uint8_t> v(length);
        for (unsigned i = 0; i < length; ++i)
            v[i] = static_cast<std::uint8_t>(seed + i);
        return v;
    }
    bool Write(unsigned length, std::uint8_t seed = 1)
    {
        auto data = Pattern(length, seed);
        return fifo.WriteMessage(0x11, 0x22, 0x3344, 0x55, data.data(), length);
    }
};

TEST_F(FifoTest, BindingZeroesTheAreaAndAnEmptyFifoHasNothingToRead)
{
    for (std::size_t i = 0; i < sizeof area; ++i)
        ASSERT_EQ(raw[i], 0) << i;
    EXPECT_EQ(fifo.GetFree(), 15u);
    EXPECT_EQ(fifo.GetUsed(), 0u);
    EXPECT_EQ(fifo.GetLastFree(), 15u);
    std::uint8_t out[54];
    unsigned len = sizeof out;
    std::uint8_t a, b, d;
    std::uint16_t c;
    EXPECT_FALSE(fifo.ReadMessage(a, b, c, d, out, len));
    ComRamFifo unbound;
    EXPECT_FALSE(unbound.Init(nullptr));
    EXPECT_EQ(unbound.GetFree(), 0u);
}

TEST_F(FifoTest, FiftyFourBytesTakeOneBufferAndFiftyFiveTakeTwo)
{
    ASSERT_TRUE(Write(54, 1));
    EXPECT_EQ(raw[0], 1);                                   // write index
    EXPECT_EQ(std::vector<std::uint8_t>(raw + 4, raw + 11), // slot 0
              (std::vector<std::uint8_t>{0x11, 0x22, 0x44, 0x33, 0x55, 1, 0}));
    EXPECT_EQ(raw[132], 1);
    EXPECT_EQ(raw[132 + 53], 54);
    EXPECT_EQ(fifo.GetFree(), 14u);

    ASSERT_TRUE(Write(55, 100));
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[12 + 5], 2); // slot 1: two buffers from buffer 1
    EXPECT_EQ(raw[12 + 6], 1);
    EXPECT_EQ(raw[132 + 54], 100);
    EXPECT_EQ(raw[132 + 108], static_cast<std::uint8_t>(100 + 54));
    EXPECT_EQ(raw[132 + 109], 0); // the rest of the last buffer is left as it was
    EXPECT_EQ(fifo.GetFree(), 12u);
    EXPECT_EQ(fifo.GetUsed(), 3u);
}

TEST_F(FifoTest, RefusalChangesOnlyTheKeptFreeCount)
{
    ASSERT_TRUE(Write(54 * 14, 1));
    EXPECT_EQ(fifo.GetLastFree(), 15u);
    std::vector<std::uint8_t> before(raw, raw + sizeof area);
    EXPECT_FALSE(Write(55, 1));
    EXPECT_EQ(std::vector<std::uint8_t>(raw, raw + sizeof area), before);
    EXPECT_EQ(fifo.GetLastFree(), 1u);
    EXPECT_FALSE(fifo.WriteMessage(1, 2, 3, 4, nullptr, 5));
    std::uint8_t byte = 0;
    EXPECT_FALSE(fifo.WriteMessage(1, 2, 3, 4, &byte, 0));
}

TEST_F(FifoTest, ReadNeedsRoomForWholeBuffersAndLeavesTheMessageOtherwise)
{
    ASSERT_TRUE(Write(10, 7));
    std::uint8_t out[54] = {};
    unsigned len = 53;
    std::uint8_t a = 0, b = 0, d = 0;
    std::uint16_t c = 0;
    EXPECT_FALSE(fifo.ReadMessage(a, b, c, d, out, len));
    EXPECT_EQ(raw[1], 0);
    len = 54;
    ASSERT_TRUE(fifo.ReadMessage(a, b, c, d, out, len));
    EXPECT_EQ(len, 54u);
    EXPECT_EQ(a, 0x11);
    EXPECT_EQ(b, 0x22);
    EXPECT_EQ(c, 0x3344);
    EXPECT_EQ(d, 0x55);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[9], 16);
    EXPECT_EQ(raw[1], 1);
    EXPECT_EQ(fifo.GetFree(), 15u);
}

TEST_F(FifoTest, SlotsWrapAtSixteenAndBuffersAtFifteen)
{
    std::uint8_t out[54 * 15];
    std::uint8_t a, b, d;
    std::uint16_t c;
    for (unsigned i = 0; i < 17; ++i) {
        ASSERT_TRUE(Write(54, static_cast<std::uint8_t>(i))) << i;
        unsigned len = sizeof out;
        ASSERT_TRUE(fifo.ReadMessage(a, b, c, d, out, len)) << i;
        EXPECT_EQ(out[0], static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(raw[0], 1); // wrapped from 15 to 0, then one more
    EXPECT_EQ(raw[1], 1);
    // Slot 0 was rewritten by the 17th message, which took buffer 16 mod 15 = 1.
    EXPECT_EQ(raw[4 + 6], 1);
    EXPECT_EQ(raw[4 + 8 * 15 + 6], 0); // the 16th message wrapped buffers from 14 to 0
    // A two-buffer message from buffer 2 on; then one running from 14 into 0.
    for (unsigned i = 0; i < 12; ++i) {
        ASSERT_TRUE(Write(54, 50));
        unsigned len = sizeof out;
        ASSERT_TRUE(fifo.ReadMessage(a, b, c, d, out, len));
    }
    ASSERT_TRUE(Write(108, 200));
    EXPECT_EQ(raw[132 + 54 * 14], 200);
    EXPECT_EQ(raw[132], static_cast<std::uint8_t>(200 + 54));
    unsigned len = sizeof out;
    ASSERT_TRUE(fifo.ReadMessage(a, b, c, d, out, len));
    EXPECT_EQ(len, 108u);
    EXPECT_EQ(out[54], static_cast<std::uint8_t>(200 + 54));
}

} // namespace

}  // namespace ComRamFifoTestsCases
}  // namespace
