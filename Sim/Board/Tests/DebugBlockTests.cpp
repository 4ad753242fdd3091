// The debug block writer: values in big-endian order at their offsets, texts
// whole or cut to their width, and every write that reaches the block's end
// keeping the bytes that fit and dropping the rest.
#include <Sim/DebugBlock.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DebugBlockTestsCases {

using Bytes = std::vector<std::uint8_t>;

// One row of the table: a write, and the bytes it must leave in a block that starts out all zero,
// so a zero in the expected bytes also shows that nothing strayed there.
struct Case {
    const char* what;
    // The generic lambdas in the table take their parameter type from this signature, and the
    // writers chain, so one row can hold several writes.
    std::function<void(Sim::DebugBlock&)> write;
    Bytes expected; // the whole 8-byte block
};

TEST(DebugBlock, WritesInPlaceAndDropsWhatPassesTheEnd)
{
    // The offset counts bytes except in Word, whose index counts 32-bit words: Word(1) fills bytes
    // 4 to 7, and Word(2) would start at byte 8, so it is dropped whole. A cut value keeps its
    // high bytes: Be64 at 3 has room for five, 1 to 5.
    const Case cases[] = {
        {"a byte", [](auto& b) { b.U8(3, 0xAB); }, {0, 0, 0, 0xAB, 0, 0, 0, 0}},
        {"a byte past the end", [](auto& b) { b.U8(8, 0xAB).U8(1000, 1); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"16 bits", [](auto& b) { b.Be16(1, 0x1234); }, {0, 0x12, 0x34, 0, 0, 0, 0, 0}},
        {"16 bits across the end", [](auto& b) { b.Be16(7, 0x1234); }, {0, 0, 0, 0, 0, 0, 0, 0x12}},
        {"32 bits", [](auto& b) { b.Be32(2, 0x01020304); }, {0, 0, 1, 2, 3, 4, 0, 0}},
        {"32 bits across the end", [](auto& b) { b.Be32(6, 0x01020304); }, {0, 0, 0, 0, 0, 0, 1, 2}},
        {"64 bits", [](auto& b) { b.Be64(0, 0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"64 bits across the end", [](auto& b) { b.Be64(3, 0x0102030405060708ull); }, {0, 0, 0, 1, 2, 3, 4, 5}},
        {"words by index", [](auto& b) { b.Word(1, 0xA1B2C3D4).Word(2, 9); }, {0, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4}},
        {"a whole text", [](auto& b) { b.Text(1, "abc"); }, {0, 'a', 'b', 'c', 0, 0, 0, 0}},
        {"a text cut to its width", [](auto& b) { b.Text(0, "abcdef", 2); }, {'a', 'b', 0, 0, 0, 0, 0, 0}},
        {"a text wider than itself", [](auto& b) { b.Text(0, "ab", 6); }, {'a', 'b', 0, 0, 0, 0, 0, 0}},
        {"a text across the end", [](auto& b) { b.Text(5, "abcdef"); }, {0, 0, 0, 0, 0, 'a', 'b', 'c'}},
        {"an address", [](auto& b) { b.Ip(2, 10, 0, 1, 254); }, {0, 0, 10, 0, 1, 254, 0, 0}},
        {"an address across the end", [](auto& b) { b.Ip(6, 192, 168, 1, 2); }, {0, 0, 0, 0, 0, 0, 192, 168}},
        {"raw bytes across the end", [](auto& b) { b.Bytes(5, {1, 2, 3, 4, 5}); }, {0, 0, 0, 0, 0, 1, 2, 3}},
        {"a later write over an earlier one", [](auto& b) { b.Be32(0, 0xFFFFFFFF).Be16(1, 0); },
         {0xFF, 0, 0, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new block for each row, so no bytes carry over from the row before.
        Sim::DebugBlock block(8);
        c.write(block);
        EXPECT_EQ(block.Bytes(), c.expected) << c.what;
    }
}

TEST(DebugBlock, HasTheMailboxSizeAndCopiesWithZerosPastItsEnd)
{
    // Round brackets make this 1240 zeros; braces would ask for a list of two values.
    EXPECT_EQ(Sim::DebugBlock().Bytes(), Bytes(1240, 0));

    Sim::DebugBlock block(3);
    block.U8(0, 1).U8(1, 2).U8(2, 3);
    std::array<unsigned char, 5> wide;
    // The filler is not zero, so the zeros expected in the last two bytes can only come from
    // CopyTo.
    wide.fill(0xEE);
    block.CopyTo(wide.data(), wide.size());
    // The extra brackets keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(Bytes(wide.begin(), wide.end()), (Bytes{1, 2, 3, 0, 0}));
    std::array<unsigned char, 2> narrow;
    narrow.fill(0xEE);
    // The destination is shorter than the block here: the third byte is left out.
    block.CopyTo(narrow.data(), narrow.size());
    EXPECT_EQ(Bytes(narrow.begin(), narrow.end()), (Bytes{1, 2}));
}

} // namespace DebugBlockTestsCases
} // namespace
