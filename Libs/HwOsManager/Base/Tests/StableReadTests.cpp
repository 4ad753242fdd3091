// The pair loop driven by scripted read sequences, and the plain accesses.
#include <HwOsBase/StableRead.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StableReadTestsCases {

namespace {

using namespace QRV::Ucode::Api;

// Hands out the scripted values in turn, then repeats the last one.
template <typename T>
struct Script {
    std::vector<T> values;
    std::size_t reads = 0;
    T operator()()
    {
        const T v = values[reads < values.size() ? reads : values.size() - 1];
        ++reads;
        return v;
    }
};

TEST(StableReadTest, PairLoopStopsOnAgreementOrAfterTwoHundredPairs)
{
    Script<unsigned char> settles{{1, 2, 3, 3}};
    EXPECT_EQ(ReadStablePairs<unsigned char>(std::ref(settles)), 3);
    EXPECT_EQ(settles.reads, 4u);

    // A byte that changes on every read: 200 pairs, the last pair's first read.
    struct Counter {
        unsigned reads = 0;
        unsigned char operator()() { return static_cast<unsigned char>(reads++); }
    } changing;
    EXPECT_EQ(ReadStablePairs<unsigned char>(std::ref(changing)), static_cast<unsigned char>(398));
    EXPECT_EQ(changing.reads, 400u);
}

TEST(StableReadTest, TwiceGivesTheSecondPairWhenTheFirstDisagrees)
{
    struct Row {
        std::vector<unsigned int> reads;
        bool agreed;
        unsigned int out;
    } rows[] = {
        {{7, 7}, true, 7},
        {{7, 8, 9, 9}, true, 9},   // settles after the first pair
        {{7, 8, 9, 10}, false, 9}, // never more than two pairs
    };
    for (const Row& row : rows) {
        Script<unsigned int> script{row.reads};
        unsigned int out = 0;
        EXPECT_EQ(ReadStableTwice(std::ref(script), out), row.agreed);
        EXPECT_EQ(out, row.out);
        EXPECT_LE(script.reads, 4u);
    }
}

TEST(StableReadTest, SixtyFourBitsAreTwoWordsLowFirst)
{
    alignas(8) std::uint32_t words[2] = {};
    Write_64(words, 0x1122334455667788ull);
    EXPECT_EQ(words[0], 0x55667788u);
    EXPECT_EQ(words[1], 0x11223344u);
    EXPECT_EQ(Read_64(words), 0x1122334455667788ull);
    EXPECT_EQ(ReadStableTo_64(words), 0x1122334455667788ull);
    unsigned long long out = 0;
    EXPECT_TRUE(ReadStable_64(words, out));
    EXPECT_EQ(out, 0x1122334455667788ull);
    std::uint16_t half = 0xBEEF;
    EXPECT_EQ(ReadStableTo_16(&half), 0xBEEF);
    EXPECT_EQ(CBrzToolBox::S_ReadStableTo_32(words), 0x55667788u);
}

TEST(StableReadTest, CopyAndFillTouchExactlyNBytes)
{
    std::uint8_t src[4] = {1, 2, 3, 4};
    std::uint8_t dst[6] = {9, 9, 9, 9, 9, 9};
    CopyBytes(dst + 1, src, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(dst, dst + 6), (std::vector<std::uint8_t>{9, 1, 2, 3, 4, 9}));
    SetBytes(dst + 1, 0, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(dst, dst + 6), (std::vector<std::uint8_t>{9, 0, 0, 0, 4, 9}));
}

} // namespace

}  // namespace StableReadTestsCases
}  // namespace
