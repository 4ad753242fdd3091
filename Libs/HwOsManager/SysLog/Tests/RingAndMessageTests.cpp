// Message records and the ring of variable-length elements.
#include "RingBuffer.h"
#include "SysLogMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RingAndMessageTestsCases {

TEST(SysLogMessage, MakeMessageCopiesAndCuts)
{
    struct Case {
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {std::string(250, 'x'), std::string(199, 'x')},
        {"line\r\n", "line"},
        {"line\n", "line\n"},
        {"100%s done", "100%s done"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CSysLogMessage message;
        const unsigned n = message.MakeMessage(7, 2, 0x1234, 3, 4, 5, 6, c.text.c_str());
        EXPECT_EQ(std::string(message.GetText()), c.stored);
        EXPECT_EQ(n, c.stored.size());
        EXPECT_EQ(+message.mTextLength_U8, c.stored.size());
    }
}

namespace {
std::vector<unsigned char> Bytes(unsigned length, unsigned char fill)
{
    return std::vector<unsigned char>(length, fill);
}
} // namespace

TEST(RingBuffer, WrapsElementsAcrossTheEnd)
{
    unsigned char area[64];
    CRingBuffer ring(area, 66); // capacity rounds down to 64
    EXPECT_EQ(ring.Capacity(), 64u);
    unsigned length = 99;
    EXPECT_FALSE(ring.Pop(nullptr, &length));
    EXPECT_EQ(length, 0u);

    // 3 elements of 16 + 4 bytes leave 4 bytes at the end: the next length word
    // takes exactly the last 4 bytes and its payload runs on from the start.
    for (unsigned char i = 0; i < 3; ++i) {
        auto bytes = Bytes(16, i);
        ASSERT_TRUE(ring.Push(bytes.data(), 16));
    }
    unsigned char out[64];
    ASSERT_TRUE(ring.Pop(out, &length));
    EXPECT_EQ(length, 16u);
    auto wrapped = Bytes(13, 0xAB);
    ASSERT_TRUE(ring.Push(wrapped.data(), 13));
    ASSERT_TRUE(ring.Pop(out, &length));
    ASSERT_TRUE(ring.Pop(out, &length));
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(ring.GetNextElemSize(), 13u);
    ASSERT_TRUE(ring.Pop(out, &length));
    EXPECT_EQ(length, 13u);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 13), wrapped);
    EXPECT_EQ(ring.NbElems(), 0u);
    EXPECT_EQ(ring.Used(), 0u);
    EXPECT_FALSE(ring.IsCorrupt());
}

TEST(RingBuffer, FullRingDropsOldestOrRefusesWhenLocked)
{
    unsigned char area[64];
    CRingBuffer ring(area, sizeof area);
    auto big = Bytes(60, 1);
    EXPECT_FALSE(ring.Push(big.data(), 60)); // an element never takes the whole ring
    for (unsigned char i = 0; i < 4; ++i) {
        auto bytes = Bytes(12, i);
        ASSERT_TRUE(ring.Push(bytes.data(), 12));
    }
    ring.Lock(true);
    auto more = Bytes(12, 9);
    EXPECT_FALSE(ring.Push(more.data(), 12));
    EXPECT_EQ(ring.NbElems(), 4u);
    ring.Lock(false);
    EXPECT_TRUE(ring.Push(more.data(), 12));
    EXPECT_EQ(ring.NbElems(), 4u);
    unsigned char out[64];
    unsigned length = 0;
    ASSERT_TRUE(ring.Head(out, &length));
    EXPECT_EQ(out[0], 1); // element 0 was dropped
    ring.Empty();
    EXPECT_EQ(ring.NbElems(), 0u);
    EXPECT_FALSE(ring.Pop(out, &length));
}

TEST(RingBuffer, PopIntoSmallerRoomSkipsTheRest)
{
    unsigned char area[64];
    CRingBuffer ring(area, sizeof area);
    auto bytes = Bytes(20, 7);
    ASSERT_TRUE(ring.Push(bytes.data(), 20));
    unsigned char out[8] = {};
    unsigned length = 0;
    ASSERT_TRUE(ring.Pop(out, &length, sizeof out));
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(ring.Used(), 0u);
}

}  // namespace RingAndMessageTestsCases
}  // namespace
