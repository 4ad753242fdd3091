// Byte ring of whole elements.
#include <Wyx/WyxCircularBuffer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CircularBufferTestsCases {

namespace {
// The structure is filled by position, so the values follow its field order and not the order of
// these parameters: lock goes first, then size. With slots left at 0 the ring counts bytes and
// takes elements of varying length; a nonzero count splits it into equal slots. Callers keep the
// result in a named variable because the constructor takes its address and reports through
// Status_U32.
WYXRAWCIRCULARBUFFERPARAM Param(std::uint32_t size, std::uint32_t slots = 0, bool lock = false,
                                std::uint8_t* data = nullptr)
{
    return WYXRAWCIRCULARBUFFERPARAM{lock, size, slots, data, 0xFFFFFFFFu};
}
// Consecutive values make a shifted or reordered byte visible: Bytes(5, 100) gives 100 to 104. The
// counter is an unsigned char, so after 255 it goes on at 0 and Bytes(1000) repeats its pattern
// every 256 bytes.
std::vector<unsigned char> Bytes(unsigned int n, unsigned char first = 0)
{
    std::vector<unsigned char> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}
} // namespace

TEST(WyxRawCircularBuffer, VariableModeRoomAndFull)
{
    auto p = Param(1024);
    WyxRawCircularBuffer ring(&p);
    ASSERT_EQ(p.Status_U32, WYX_ERR_NO_ERROR);
    const auto big = Bytes(1000);
    // Each element costs its payload plus a 4 byte header. 1000 bytes take 1004 of the 1024, which
    // leaves 20, and GetNbFreeElement takes off the next header to report 16. A push of 17 would
    // need 21 bytes and fails, while 16 fills the ring to the last byte.
    ASSERT_EQ(ring.PushBuffer(1000, big.data()), WYX_ERR_NO_ERROR);
    EXPECT_EQ(ring.GetNbFreeElement(), 16u);
    const auto more = Bytes(17);
    EXPECT_EQ(ring.PushBuffer(17, more.data()), WYX_ERR_FULL);
    EXPECT_EQ(ring.PushBuffer(16, more.data()), WYX_ERR_NO_ERROR);
    EXPECT_EQ(ring.GetNbFreeElement(), 0u);
    // The ring is full here, yet these calls return EINVAL and not FULL, so bad arguments are told
    // apart from lack of room. The huge size must be refused before any copy, as the source holds
    // only 17 bytes.
    EXPECT_EQ(ring.PushBuffer(0, more.data()), WYX_ERR_EINVAL);
    EXPECT_EQ(ring.PushBuffer(0x80000000u, more.data()), WYX_ERR_EINVAL);
    EXPECT_EQ(ring.PushBuffer(1, nullptr), WYX_ERR_EINVAL);
    // In this mode the peak is in bytes and includes the headers: 1004 + 20 = 1024.
    EXPECT_EQ(ring.GetPeak(), 1024u);
}

TEST(WyxRawCircularBuffer, ElementsCrossingTheEndPopIntact)
{
    auto p = Param(64);
    WyxRawCircularBuffer ring(&p);
    unsigned char out[64];
    // Walk the write position around the ring several times with odd sizes so
    // that headers and payloads are split at every possible place.
    for (unsigned int round = 0; round < 200; ++round) {
        // Lengths run from 1 to 23, so a round moves the positions by 5 to 27 bytes. Each element
        // is popped before the next push, so the 64 byte ring has room every time and a failed
        // push means wrong accounting.
        const unsigned int n = 1 + round % 23;
        const auto data = Bytes(n, static_cast<unsigned char>(round));
        ASSERT_EQ(ring.PushBuffer(n, data.data()), WYX_ERR_NO_ERROR) << round;
        // The size goes in as the capacity of out and comes back as the element's length, so it
        // has to be set again before each pop.
        unsigned int size = sizeof(out);
        ASSERT_EQ(ring.PopBuffer(&size, out), WYX_ERR_NO_ERROR);
        ASSERT_EQ(size, n);
        ASSERT_TRUE(std::equal(data.begin(), data.end(), out)) << round;
    }
    unsigned int size = sizeof(out);
    // An empty ring also writes the size: it falls from 64 to 0.
    EXPECT_EQ(ring.PopBuffer(&size, out), WYX_ERR_EMPTY);
    EXPECT_EQ(size, 0u);
}

TEST(WyxRawCircularBuffer, PopTooSmallPeekAndSkip)
{
    auto p = Param(256);
    WyxRawCircularBuffer ring(&p);
    const auto a = Bytes(20, 1);
    const auto b = Bytes(5, 100);
    ring.PushBuffer(20, a.data());
    ring.PushBuffer(5, b.data());
    unsigned char out[32];
    unsigned int size = 10;
    // A pop into too small a buffer reports the needed length, 20, and leaves the element queued,
    // so a caller can retry with a larger buffer. The count of 2 proves that nothing was removed.
    EXPECT_EQ(ring.PopBuffer(&size, out), WYX_ERR_TOO_SMALL);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(ring.GetNbElement(), 2u);
    size = 3;
    // Peek counts from the oldest element, so index 1 is b. Unlike a pop it accepts a short
    // buffer, copies the first 3 of the 5 bytes and still returns no error.
    EXPECT_EQ(ring.Peek(1, &size, out), WYX_ERR_NO_ERROR);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out[0], 100);
    size = 32;
    EXPECT_EQ(ring.Peek(2, &size, out), WYX_ERR_EMPTY);
    // Skip drops a, the oldest element, without copying it, which is why the next pop returns the
    // 5 bytes of b.
    EXPECT_EQ(ring.Skip(), WYX_ERR_NO_ERROR);
    size = 32;
    EXPECT_EQ(ring.PopBuffer(&size, out), WYX_ERR_NO_ERROR);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(ring.Skip(), WYX_ERR_EMPTY);
    ring.PushBuffer(5, b.data());
    // Reset clears the recorded peak as well as the content, so a peak read later covers only the
    // time since the reset.
    EXPECT_EQ(ring.Reset(), WYX_ERR_NO_ERROR);
    EXPECT_EQ(ring.GetNbElement(), 0u);
    EXPECT_EQ(ring.GetPeak(), 0u);
}

TEST(WyxRawCircularBuffer, FixedModeSlots)
{
    // 400 bytes in 4 slots give 100 bytes of payload each; the headers are not taken out of this
    // size. An element above 100 bytes gets FULL even while the ring is empty.
    auto p = Param(400, 4);
    WyxRawCircularBuffer ring(&p);
    ASSERT_EQ(p.Status_U32, WYX_ERR_NO_ERROR);
    const auto data = Bytes(101);
    EXPECT_EQ(ring.PushBuffer(101, data.data()), WYX_ERR_FULL);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ring.PushBuffer(static_cast<unsigned int>(10 + i), data.data()), WYX_ERR_NO_ERROR);
    EXPECT_EQ(ring.PushBuffer(1, data.data()), WYX_ERR_FULL);
    // Peak and free room count slots here, not bytes: four short elements fill the ring though
    // they hold only 10 + 11 + 12 + 13 = 46 bytes.
    EXPECT_EQ(ring.GetPeak(), 4u);
    EXPECT_EQ(ring.GetNbFreeElement(), 0u);
    unsigned char out[100];
    unsigned int size = sizeof(out);
    EXPECT_EQ(ring.PopBuffer(&size, out), WYX_ERR_NO_ERROR);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(ring.GetNbFreeElement(), 1u);
    EXPECT_EQ(ring.PushBuffer(100, data.data()), WYX_ERR_NO_ERROR);
    size = sizeof(out);
    // The queue now holds lengths 11, 12, 13 and 100, so index 3 is the newest element, stored
    // after the pop freed a slot.
    EXPECT_EQ(ring.Peek(3, &size, out), WYX_ERR_NO_ERROR);
    EXPECT_EQ(size, 100u);
}

TEST(WyxRawCircularBuffer, ConstructionErrors)
{
    auto zero = Param(0);
    WyxRawCircularBuffer a(&zero);
    EXPECT_EQ(zero.Status_U32, WYX_ERR_TOO_SMALL);
    // 1000 does not divide by 3, and slots must be of equal size. The object still exists after
    // the failure, and its pushes return EINVAL.
    auto uneven = Param(1000, 3);
    WyxRawCircularBuffer b(&uneven);
    EXPECT_EQ(uneven.Status_U32, WYX_ERR_BAD_SIZE);
    unsigned char b1 = 0;
    EXPECT_EQ(b.PushBuffer(1, &b1), WYX_ERR_EINVAL);
    // With storage from the caller the headers lie inside it: 3 headers of 4 bytes plus 3 payloads
    // of 50 make 162 bytes. The usable slot is therefore 50 and not 162 / 3 = 54, so 51 bytes are
    // refused. The vector is declared before the ring and so outlives it.
    std::vector<std::uint8_t> storage(4 * 3 + 3 * 50);
    auto external = Param(static_cast<std::uint32_t>(storage.size()), 3, false, storage.data());
    WyxRawCircularBuffer c(&external);
    EXPECT_EQ(external.Status_U32, WYX_ERR_NO_ERROR);
    const auto data = Bytes(50);
    EXPECT_EQ(c.PushBuffer(50, data.data()), WYX_ERR_NO_ERROR);
    EXPECT_EQ(c.PushBuffer(51, data.data()), WYX_ERR_FULL);
    WyxRawCircularBuffer none(nullptr);
    EXPECT_EQ(none.PushBuffer(1, &b1), WYX_ERR_EINVAL);
}

TEST(WyxRawCircularBuffer, ReservedElementBlocksUntilUnlocked)
{
    auto p = Param(32);
    WyxRawCircularBuffer ring(&p);
    // Move the write position so that the reservation wraps.
    const auto filler = Bytes(18);
    ring.PushBuffer(18, filler.data());
    unsigned char out[32];
    unsigned int size = sizeof(out);
    ring.PopBuffer(&size, out); // positions now at 22
    unsigned int size1 = 0;
    unsigned int size2 = 0;
    unsigned char* data1 = nullptr;
    unsigned char* data2 = nullptr;
    EXPECT_EQ(ring.LockBuffer(0, &size1, &data1, &size2, &data2), WYX_ERR_EINVAL);
    EXPECT_EQ(ring.LockBuffer(40, &size1, &data1, &size2, &data2), WYX_ERR_EINVAL);
    // The header takes offsets 22 to 25 and the payload starts at 26. Only 6 bytes remain before
    // the end at 32, so the caller gets two pieces, 6 bytes at the end and 6 at the start, and
    // must fill both in that order.
    ASSERT_EQ(ring.LockBuffer(12, &size1, &data1, &size2, &data2), WYX_ERR_NO_ERROR);
    EXPECT_EQ(size1, 6u);
    EXPECT_EQ(size2, 6u);
    ASSERT_NE(data2, nullptr);
    for (unsigned int i = 0; i < size1; ++i)
        data1[i] = static_cast<unsigned char>(i);
    for (unsigned int i = 0; i < size2; ++i)
        data2[i] = static_cast<unsigned char>(size1 + i);
    size = sizeof(out);
    // A reservation still being written holds its place in the queue. Pop, Skip and Peek all stop
    // at it with BAD_HEADER, so a reader can't see a half written element.
    EXPECT_EQ(ring.PopBuffer(&size, out), WYX_ERR_BAD_HEADER);
    EXPECT_EQ(ring.Skip(), WYX_ERR_BAD_HEADER);
    size = sizeof(out);
    EXPECT_EQ(ring.Peek(0, &size, out), WYX_ERR_BAD_HEADER);
    // A length above the reserved 12 is refused and leaves the element locked, so the correct
    // unlock after it still works. Unlocking twice is an error, and an address outside the ring is
    // refused.
    EXPECT_EQ(ring.UnlockBuffer(data1, 13), WYX_ERR_OVERFLOW);
    EXPECT_EQ(ring.UnlockBuffer(data1, 12), WYX_ERR_NO_ERROR);
    EXPECT_EQ(ring.UnlockBuffer(data1, 12), WYX_ERR_BAD_HEADER);
    unsigned char foreign = 0;
    EXPECT_EQ(ring.UnlockBuffer(&foreign, 1), WYX_ERR_EINVAL);
    size = sizeof(out);
    ASSERT_EQ(ring.PopBuffer(&size, out), WYX_ERR_NO_ERROR);
    ASSERT_EQ(size, 12u);
    for (unsigned int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], i);
}

// Header split across the end: the reservation's header starts 2 bytes before the end.
TEST(WyxRawCircularBuffer, UnlockFindsASplitHeader)
{
    auto p = Param(32);
    WyxRawCircularBuffer ring(&p);
    const auto filler = Bytes(26);
    ring.PushBuffer(26, filler.data());
    unsigned char out[32];
    unsigned int size = sizeof(out);
    ring.PopBuffer(&size, out); // positions now at 30
    unsigned int size1 = 0;
    unsigned int size2 = 0;
    unsigned char* data1 = nullptr;
    unsigned char* data2 = nullptr;
    // The header occupies offsets 30, 31, 0 and 1, so the payload lies in one piece at 2 to 9. To
    // find the header from data1, the unlock has to step back 4 bytes across the start of the
    // ring.
    ASSERT_EQ(ring.LockBuffer(8, &size1, &data1, &size2, &data2), WYX_ERR_NO_ERROR);
    EXPECT_EQ(size1, 8u);
    EXPECT_EQ(ring.UnlockBuffer(data1, 8), WYX_ERR_NO_ERROR);
    size = sizeof(out);
    EXPECT_EQ(ring.PopBuffer(&size, out), WYX_ERR_NO_ERROR);
    EXPECT_EQ(size, 8u);
}

TEST(WyxRawCircularBuffer, ProducerAndConsumerThreads)
{
    // Locking is switched on because two threads use this ring. The 20000 elements take 170000
    // bytes with their headers, about 41 times the ring's size, so both the full and the wrapped
    // state can occur.
    auto p = Param(4096, 0, true);
    WyxRawCircularBuffer ring(&p);
    constexpr unsigned int count = 20000;
    std::thread producer([&] {
        // The counter moves on only after a successful push, so a full ring leads to a retry of
        // the same element and no number is left out.
        for (unsigned int i = 0; i < count;) {
            unsigned char data[8];
            std::memcpy(data, &i, sizeof(i));
            std::memcpy(data + 4, &i, sizeof(i));
            if (ring.PushBuffer(1 + i % 8, data) == WYX_ERR_NO_ERROR)
                ++i;
            else
                std::this_thread::yield();
        }
    });
    unsigned int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < count && std::chrono::steady_clock::now() < deadline) {
        unsigned char out[8];
        unsigned int size = sizeof(out);
        if (ring.PopBuffer(&size, out) == WYX_ERR_NO_ERROR) {
            // Length and first byte both follow from the running number, so a lost, repeated or
            // reordered element shows up at once. The first byte equals the low byte of the number
            // on a little-endian machine.
            ASSERT_EQ(size, 1 + received % 8);
            ASSERT_EQ(out[0], static_cast<unsigned char>(received));
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(received, count);
}

TEST(WyxCircularBuffer, FixedElements)
{
    WyxCircularBuffer<int> ring(3, true);
    EXPECT_TRUE(ring.Push(1));
    EXPECT_TRUE(ring.Push(2));
    EXPECT_TRUE(ring.Push(3));
    // A full ring refuses the new element and keeps the old ones. After one pop the 4 is accepted,
    // and the order 2, 3, 4 shows that it went behind the elements already there.
    EXPECT_FALSE(ring.Push(4));
    int v = 0;
    EXPECT_TRUE(ring.Pop(v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(ring.Push(4));
    EXPECT_EQ(ring.GetCount(), 3u);
    for (int expected : {2, 3, 4}) {
        EXPECT_TRUE(ring.Pop(v));
        EXPECT_EQ(v, expected);
    }
    EXPECT_FALSE(ring.Pop(v));
}

}  // namespace CircularBufferTestsCases
}  // namespace
