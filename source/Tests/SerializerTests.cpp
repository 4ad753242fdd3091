/*
 * Drives the byte-order conversions of CSerializer through a table of values, one for each tested
 * overload, and then through single cases for failure behaviour. Each table row carries the
 * expected image in both orders plus closures that call ToByte and FromByte, so one loop can
 * exercise different types alike. Results are judged by the returned byte count, where 0 means
 * failure, and by the bytes left in guarded buffers. A HookRecorder collects the file and line
 * that the serializer reports on misuse, and each Take is compared with an exact list.
 */
#include "HookRecorder.h"

#include <Serializer.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SerializerTestsCases {

namespace {

using Bytes = std::vector<unsigned char>;
// Must equal the file name in each hook report character for character; it carries no extension.
const std::string kFile = "source/Serializer";

// One value of each overload, its image in both orders, and the hook lines
// of its width.
struct ValueCase
{
    const char* name;
    Bytes big;
    Bytes little;
    std::function<unsigned(const CSerializer&, unsigned, unsigned char*, unsigned)> write;
    // Reads into a fresh value and tells whether it equals the written one.
    std::function<unsigned(CSerializer&, unsigned, const unsigned char*, unsigned, bool&)> read;
    // Reads with a null destination.
    std::function<unsigned(CSerializer&, const unsigned char*, unsigned)> readNull;
    // Line reported when ToByte gets a null buffer. It is compared exactly, so a moved report
    // needs a new number in the table.
    int toLine;
    // Index 0 is the line reported for a null source buffer, index 1 the line for a null
    // destination.
    int fromLines[2];
};

// Builds a row from the big-endian image alone. The closures capture the value by copy, so they
// stay valid after this function returns.
template <typename T>
ValueCase Case(const char* name, T value, Bytes big, int toLine, int fromBuffer, int fromDestination)
{
    // Reversing gives the other order: {0x12, 0x34} becomes {0x34, 0x12}, and a one-byte image
    // stays as it is.
    Bytes little(big.rbegin(), big.rend());
    return ValueCase{
        name, big, little,
        [value](const CSerializer& s, unsigned offset, unsigned char* buffer, unsigned size) { return s.ToByte(value, offset, buffer, size); },
        [value](CSerializer& s, unsigned offset, const unsigned char* buffer, unsigned size, bool& equal) {
            T read{};
            const unsigned n = s.FromByte(&read, offset, buffer, size, 0);
            // Comparing memory rather than using == makes the float case demand the exact bit
            // pattern.
            equal = std::memcmp(&read, &value, sizeof(T)) == 0;
            return n;
        },
        [](CSerializer& s, const unsigned char* buffer, unsigned size) { return s.FromByte(static_cast<T*>(nullptr), 0, buffer, size, 0); },
        toLine,
        {fromBuffer, fromDestination}};
}

// The explicit template argument picks the overload, since a literal such as -3 would otherwise be
// an int. Signed rows expect two's complement, so -40 as an int is FF FF FF D8. Rows of equal
// width share the same three report lines.
std::vector<ValueCase> Cases()
{
    return {
        Case<unsigned char>("unsigned char", 0xA5, {0xA5}, 301, 630, 631),
        Case<signed char>("signed char", -3, {0xFD}, 301, 630, 631),
        Case<char>("char", 'Q', {'Q'}, 301, 630, 631),
        Case<bool>("bool", true, {0x01}, 301, 630, 631),
        Case<unsigned short>("unsigned short", 0x1234, {0x12, 0x34}, 364, 695, 696),
        Case<short>("short", -2, {0xFF, 0xFE}, 364, 695, 696),
        Case<unsigned int>("unsigned int", 0x01020304u, {0x01, 0x02, 0x03, 0x04}, 427, 760, 761),
        Case<int>("int", -40, {0xFF, 0xFF, 0xFF, 0xD8}, 427, 760, 761),
        Case<float>("float", 1.0f, {0x3F, 0x80, 0x00, 0x00}, 427, 760, 761),
        Case<unsigned long long>("unsigned long long", 0x0102030405060708ull, {1, 2, 3, 4, 5, 6, 7, 8}, 490, 825, 826),
        Case<long long>("long long", -2LL, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 490, 825, 826),
    };
}

TEST(CSerializer, EveryOverloadWritesAndReadsItsImageInBothOrders)
{
    for (const ValueCase& c : Cases()) {
        for (STREAM_ENDIANNESS order : {STREAM_BIG_ENDIAN, STREAM_LITTLE_ENDIAN}) {
            SCOPED_TRACE(std::string(c.name) + (order == STREAM_BIG_ENDIAN ? " big" : " little"));
            CSerializer s(order);
            const Bytes& image = order == STREAM_BIG_ENDIAN ? c.big : c.little;
            const unsigned width = static_cast<unsigned>(image.size());

            // At offset 1 in a buffer that just holds it, with guard bytes.
            Bytes buffer(width + 2, 0xEE);
            // The stated size is width + 1, so offset 1 fits exactly. For an int, bytes 1 to 4 of
            // a six-byte buffer are written with size 5, and bytes 0 and 5 must keep 0xEE.
            EXPECT_EQ(c.write(s, 1, buffer.data(), width + 1), width);
            EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.begin() + 1 + width), image);
            EXPECT_EQ(buffer.front(), 0xEE);
            EXPECT_EQ(buffer.back(), 0xEE);

            bool equal = false;
            EXPECT_EQ(c.read(s, 1, buffer.data(), width + 1, equal), width);
            EXPECT_TRUE(equal);

            // One byte short: nothing written, nothing read.
            Bytes untouched(width + 2, 0xEE);
            // Offset 2 plus the width passes the stated size by one, although the vector itself is
            // large enough; only the size argument can stop the write.
            EXPECT_EQ(c.write(s, 2, untouched.data(), width + 1), 0u);
            EXPECT_EQ(untouched, Bytes(width + 2, 0xEE));
            EXPECT_EQ(c.read(s, 2, buffer.data(), width + 1, equal), 0u);
        }
    }
}

TEST(CSerializer, NullBufferAndDestinationReportTheirLines)
{
    // Created before the calls so that it sees their reports. The checks rely on Take also
    // clearing the list, as each one expects only what came since the last.
    HookRecorder hook;
    for (const ValueCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CSerializer s(STREAM_BIG_ENDIAN);
        std::array<unsigned char, 8> buffer{};

        // Size 8 holds the widest value, so the null pointer is the only reason to fail.
        EXPECT_EQ(c.write(s, 0, nullptr, 8), 0u);
        EXPECT_EQ(hook.Take(), (std::vector<HookRecorder::Report>{{kFile, c.toLine}}));

        bool equal = false;
        EXPECT_EQ(c.read(s, 0, nullptr, 8, equal), 0u);
        EXPECT_EQ(hook.Take(), (std::vector<HookRecorder::Report>{{kFile, c.fromLines[0]}}));

        EXPECT_EQ(c.readNull(s, buffer.data(), 8), 0u);
        EXPECT_EQ(c.readNull(s, nullptr, 8), 0u);
        if (std::string(c.name) == "bool") {
            // The bool read gives up silently on a null destination.
            EXPECT_TRUE(hook.Take().empty());
        } else {
            // The first call reports only the destination. The second, with both pointers null,
            // reports the source and then the destination, which makes three entries in this
            // order.
            EXPECT_EQ(hook.Take(), (std::vector<HookRecorder::Report>{
                                       {kFile, c.fromLines[1]}, {kFile, c.fromLines[0]}, {kFile, c.fromLines[1]}}));
        }
    }
}

TEST(CSerializer, BoolReadIsTrueForAnyNonZeroByteAndFalseWhenItFails)
{
    CSerializer s(STREAM_BIG_ENDIAN);
    const unsigned char two = 0x02;
    bool value = false;
    EXPECT_EQ(s.FromByte(&value, 0, &two, 1, 0), 1u);
    EXPECT_TRUE(value);
    // The value is true from the read above, so finding false afterwards proves that the failed
    // read wrote it.
    EXPECT_EQ(s.FromByte(&value, 0, &two, 0, 0), 0u);
    EXPECT_FALSE(value);
}

// Unlike the bool read, a failed float read must not touch its destination: three of the four
// bytes of 1.0f are offered and 7.5f stays.
TEST(CSerializer, FailedFloatReadLeavesTheValue)
{
    CSerializer s(STREAM_BIG_ENDIAN);
    const unsigned char image[] = {0x3F, 0x80, 0x00};
    float value = 7.5f;
    EXPECT_EQ(s.FromByte(&value, 0, image, 3, 0), 0u);
    EXPECT_EQ(value, 7.5f);
}

TEST(CSerializer, WriteThatDoesNotFitLeavesTheBuffer)
{
    CSerializer s(STREAM_BIG_ENDIAN);
    unsigned char buffer[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(s.ToByte(7u, 1, buffer, 4), 0u);
    EXPECT_EQ(Bytes(buffer, buffer + 5), Bytes(5, 0xAA));
    EXPECT_EQ(s.ToByte(7u, 1, buffer, 5), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{0xAA, 0, 0, 0, 7}));
    // An offset near the top of the range does not wrap around.
    EXPECT_EQ(s.ToByte(7u, 0xFFFFFFFEu, buffer, 5), 0u);
}

TEST(CSerializer, OrderAboveOneIsReportedAndChangesNothing)
{
    HookRecorder hook;
    CSerializer s(STREAM_BIG_ENDIAN);
    // The setter returns the order in force before the call, here also the one that stays.
    EXPECT_EQ(s.SetStreamEndianness(static_cast<STREAM_ENDIANNESS>(2)), STREAM_BIG_ENDIAN);
    EXPECT_TRUE(s.IsStreamBigEndian());
    EXPECT_EQ(hook.Take(), (std::vector<HookRecorder::Report>{{kFile, 199}}));

    EXPECT_EQ(s.SetStreamEndianness(STREAM_LITTLE_ENDIAN), STREAM_BIG_ENDIAN);
    EXPECT_TRUE(s.IsStreamLittleEndian());
    EXPECT_FALSE(s.IsStreamBigEndian());

    // A serializer built with a bad order reports it and stays little-endian.
    CSerializer bad(static_cast<STREAM_ENDIANNESS>(5));
    // The constructor's report carries the same line as the setter's.
    EXPECT_EQ(bad.GetStreamEndianness(), STREAM_LITTLE_ENDIAN);
    EXPECT_EQ(hook.Take(), (std::vector<HookRecorder::Report>{{kFile, 199}}));
    EXPECT_EQ(CSerializer().GetStreamEndianness(), STREAM_LITTLE_ENDIAN);
}

} // namespace

}  // namespace SerializerTestsCases
}  // namespace
