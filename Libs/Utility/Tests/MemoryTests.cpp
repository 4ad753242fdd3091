/*
 * Tests the fragment lists and the frames that build on them. A descriptor is a pointer with a
 * size, a list holds descriptors in order, and a frame is a list that can also be written at any
 * offset. The array and vector frames keep one contiguous block, while the mixed frame joins
 * copied bytes with references to the caller's memory. The tests compare the joined payload, and
 * where it matters also the number of fragments and their addresses. A randomised run at the end
 * checks the mixed frame against a plain vector.
 */
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Generic/Memory/SgList.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MemoryTestsCases {

using namespace QRV::Generic::Memory;

namespace {
// Joins the fragments into one string, so that a test can compare content however it is split.
// Building it from iterators keeps embedded zero bytes.
std::string Payload(const ISgList& l)
{
    auto v = l.ToBytes();
    return std::string(v.begin(), v.end());
}
} // namespace

TEST(Descriptor, DefaultAndOrder)
{
    Descriptor empty;
    EXPECT_EQ(empty.GetPointer(), nullptr);
    EXPECT_EQ(empty.GetSize(), 0u);
    char buf[16];
    EXPECT_LT(Descriptor(buf, 4), Descriptor(buf, 8));
    // The pointer is compared first and the size only breaks ties, so 100 bytes at buf sort before
    // 1 byte at buf + 1.
    EXPECT_LT(Descriptor(buf, 100), Descriptor(buf + 1, 1));
    EXPECT_EQ(Descriptor(buf, 4), Descriptor(buf, 4));
    EXPECT_GE(Descriptor(buf, 8), Descriptor(buf, 4));
}

TEST(SgList, FragmentsPayloadAndCapacity)
{
    const char abc[] = "abc";
    SgList<2> l;
    l.Add(Descriptor(abc, 3));
    // Index 1 is within the capacity but unused and 7 is beyond it; both give an empty descriptor.
    EXPECT_EQ(l.GetFragment(1), Descriptor());
    EXPECT_EQ(l.GetFragment(7), Descriptor());
    EXPECT_EQ(l.GetPayloadSize(), 3u);

    SgList<100> big;
    for (int i = 0; i < 98; ++i)
        big.Add(Descriptor(abc, 1));
    SgList<3> three;
    for (int i = 0; i < 3; ++i)
        three.Add(Descriptor(abc, 1));
    // With 98 of 100 slots taken, three more do not fit and none are added.
    big.Add(three);
    EXPECT_EQ(big.GetNbFragments(), 98u) << "a list is never cut in part";
    big.Add(Descriptor(abc, 1));
    big.Add(Descriptor(abc, 1));
    // The two adds before this one fill the last slots, so these 2 bytes are dropped and the
    // payload stays at 100.
    big.Add(Descriptor(abc, 2));
    EXPECT_EQ(big.GetNbFragments(), 100u);
    EXPECT_EQ(big.GetPayloadSize(), 100u);
}

TEST(SgList, ToBytes)
{
    SgList<2> l;
    EXPECT_TRUE(l.ToBytes().empty());
    l.Add(Descriptor("ab", 2));
    l.Add(Descriptor("cd", 2));
    EXPECT_EQ(Payload(l), "abcd");
}

TEST(ArrayFrame, Bounds)
{
    ArrayFrame<5> f;
    const char d[] = "wxyz";
    EXPECT_TRUE(f.WriteAt(1, d, 4));
    EXPECT_EQ(f.GetPayloadSize(), 5u);
    EXPECT_FALSE(f.WriteAt(5, d, 1));
    // The final false asks to refer to the caller's bytes instead of copying them. A frame with
    // its own array cannot do that, except for a length of zero, where nothing is stored.
    EXPECT_FALSE(f.WriteAt(0, d, 1, false));
    EXPECT_TRUE(f.WriteAt(0, d, 0, false));
    // Offset plus length wraps to 1 in 32 bits, so a plain comparison of the sum with the capacity
    // would let this through.
    EXPECT_FALSE(f.WriteAt(0xFFFFFFFF, d, 2));
    EXPECT_EQ(f.GetNbFragments(), 1u);
    EXPECT_EQ(Payload(f), std::string("\0wxyz", 5));
}

TEST(VectorFrame, GapsAreZeroAndMoveInvalidates)
{
    VectorFrame f;
    EXPECT_TRUE(f.WriteAt(4, "ab", 2));
    EXPECT_EQ(Payload(f), std::string("\0\0\0\0ab", 6));
    VectorFrame g(std::move(f));
    // A moved-from frame has no fragment at all, whereas a valid empty one still reports one, as
    // shown below.
    EXPECT_EQ(f.GetNbFragments(), 0u);
    EXPECT_EQ(f.GetPayloadSize(), 0u);
    EXPECT_FALSE(f.Add("x", 1));
    EXPECT_EQ(g.GetPayloadSize(), 6u);
    VectorFrame copy(g);
    copy.WriteAt(0, "Z", 1);
    EXPECT_EQ(g.Bytes()[0], 0);
    EXPECT_EQ(copy.Bytes()[0], 'Z');

    std::vector<std::uint8_t> external;
    // Works directly on the caller's vector, so the changes made through impl are seen in
    // external.
    VectorFrameImpl impl(&external);
    EXPECT_EQ(impl.GetNbFragments(), 1u) << "valid even when empty";
    EXPECT_FALSE(impl.Add("x", 1, false));
    impl.Add("hello", 5);
    impl.Clear();
    EXPECT_EQ(external.size(), 0u);
    EXPECT_GE(impl.GetCapacity(), 5u);
    impl.Invalidate();
    EXPECT_FALSE(impl.Reserve(10));
}

TEST(MixedFrame, MergesAdjacentCopiesAndKeepsReferences)
{
    MixedFrame f(64);
    f.Add("abc", 3);
    f.Add("de", 2);
    EXPECT_EQ(f.GetNbFragments(), 1u);
    EXPECT_EQ(Payload(f), "abcde");

    MixedFrame g;
    const char caller[] = "xyz";
    // Only the address is kept, so the caller's array has to outlive the frame's use of it.
    g.Add(caller, 3, false);
    g.Add("12", 2);
    ASSERT_EQ(g.GetNbFragments(), 2u);
    EXPECT_EQ(g.GetFragment(0).GetPointer(), reinterpret_cast<const std::uint8_t*>(caller));
}

TEST(MixedFrame, OverwriteInsideCallerMemorySplices)
{
    char letters[] = "abcdef";
    MixedFrame f;
    f.Add(letters, 6, false);
    // The reference is split around the copied bytes into ab, XY and ef. The last part points 4
    // bytes into the caller's array, which itself is not changed.
    EXPECT_TRUE(f.WriteAt(2, "XY", 2));
    ASSERT_EQ(f.GetNbFragments(), 3u);
    EXPECT_EQ(Payload(f), "abXYef");
    EXPECT_STREQ(letters, "abcdef");
    EXPECT_EQ(f.GetFragment(0).GetPointer(), reinterpret_cast<std::uint8_t*>(letters));
    EXPECT_EQ(f.GetFragment(2).GetPointer(), reinterpret_cast<std::uint8_t*>(letters + 4));
    // Straddling write: inside then append.
    EXPECT_TRUE(f.WriteAt(5, "QRS", 3));
    // Offset 5 is the last byte: Q replaces f, while R and S extend the payload to 8 bytes.
    EXPECT_EQ(Payload(f), "abXYeQRS");
    // Write starting at offset 0 of a fragment, shorter than it.
    EXPECT_TRUE(f.WriteAt(0, "A", 1));
    EXPECT_EQ(Payload(f), "AbXYeQRS");
}

TEST(MixedFrame, GapIsZeroFilled)
{
    MixedFrame f;
    f.Add("abc", 3);
    EXPECT_TRUE(f.WriteAt(5, "z", 1));
    EXPECT_EQ(Payload(f), std::string("abc\0\0z", 6));
    EXPECT_FALSE(f.Add(nullptr, 1));
}

TEST(MixedFrame, GrowthRebasesInternalFragments)
{
    // Starts small so that the copied digits, 490 bytes in all, force the storage to grow.
    // Fragments pointing into the frame's own storage must follow it when it moves, while those
    // pointing at the caller's bar must stay put.
    MixedFrame f(1, 1);
    const char caller[] = "|";
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string field = std::to_string(i);
        f.Add(field.data(), static_cast<std::uint32_t>(field.size()));
        f.Add(caller, 1, false);
        expected += field + "|";
    }
    EXPECT_EQ(Payload(f), expected);
}

TEST(MixedFrame, CopyOwnsItsBytes)
{
    MixedFrame a;
    a.Add("hello", 5);
    MixedFrame b(a);
    b.WriteAt(0, "J", 1);
    EXPECT_EQ(Payload(a), "hello");
    EXPECT_EQ(Payload(b), "Jello");
    MixedFrame c(std::move(b));
    EXPECT_EQ(b.GetNbFragments(), 0u);
    EXPECT_EQ(Payload(c), "Jello");
    c.Clear();
    EXPECT_EQ(c.GetPayloadSize(), 0u);
}

// Random writes against a flat model: the frame's payload always equals it.
TEST(MixedFrame, MatchesFlatModel)
{
    std::uint32_t seed = 12345;
    // A fixed seed makes each run repeat the same steps. The shift drops the low bits, which have
    // short periods in a generator of this kind.
    auto rnd = [&seed](std::uint32_t n) { seed = seed * 1103515245 + 12345; return (seed >> 8) % n; };
    static std::uint8_t callerBytes[256];
    for (int i = 0; i < 256; ++i)
        callerBytes[i] = static_cast<std::uint8_t>(i);
    for (int round = 0; round < 50; ++round) {
        MixedFrame f;
        std::vector<std::uint8_t> model;
        for (int step = 0; step < 40; ++step) {
            const std::uint32_t pos = rnd(static_cast<std::uint32_t>(model.size()) + 8);
            const std::uint32_t len = 1 + rnd(12);
            const bool copy = rnd(2);
            std::uint8_t local[16];
            // At most 199 + 12 bytes in, so the source stays within the 256.
            const std::uint8_t* src = callerBytes + rnd(200);
            // Only copied writes may use local, because its contents are gone by the next step;
            // referenced bytes come from the static array.
            if (copy) {
                for (std::uint32_t i = 0; i < len; ++i) local[i] = static_cast<std::uint8_t>(rnd(256));
                src = local;
            }
            ASSERT_TRUE(f.WriteAt(pos, src, len, copy));
            // Growing with zeros mirrors the frame's zero-filled gaps, which arise when pos lies
            // up to 7 past the end.
            if (model.size() < pos + len)
                model.resize(pos + len, 0);
            std::memcpy(model.data() + pos, src, len);
            ASSERT_EQ(f.ToBytes(), model) << "round " << round << " step " << step;
        }
    }
}

}  // namespace MemoryTestsCases
}  // namespace
