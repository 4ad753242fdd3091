// The bandwidth value and the per-machine and storage bandwidth records.
#include "KlvFixture.h"

#include <QRV/Tevo/DataModel/BandwidthInfo.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BandwidthTestsCases {

using namespace QRV::Tevo::DataModel;
using namespace KlvTest;

TEST(Bandwidth, UnitsAndConversions)
{
    // A megabyte here is 1048576 bytes, but a megabit is 1000000 bits, which is 125000 bytes. So 1
    // MB/s is more than 8 Mbit/s, which is only 1000000 bytes per second.
    EXPECT_EQ(Bandwidth(), 0_Bs);
    EXPECT_EQ(Bandwidth(Mbs(0)), 0_Bs);
    EXPECT_EQ((1_MBs).AsBytePerSecond().Get(), 1048576u);
    EXPECT_EQ((1_Mbps).AsBytePerSecond().Get(), 125000u);
    EXPECT_GT(Bandwidth(Mbs(1)), Bandwidth(Mbps(8)));

    struct Case {
        std::uint64_t rate;
        std::uint32_t mbs;
        std::uint32_t mbps;
    };
    // Conversions round down. 1048575 is one byte short of 1 MB/s and gives 0, yet it holds 8
    // whole megabits (8.39); 124999 is one byte short of the first megabit.
    const Case cases[] = {
        {1048575, 0, 8}, {1048576, 1, 8}, {124999, 0, 0}, {125000, 0, 1}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        const Bandwidth b{BytePerSecond(c.rate)};
        EXPECT_EQ(b.AsMBs().Get(), c.mbs) << c.rate;
        EXPECT_EQ(b.AsMbps().Get(), c.mbps) << c.rate;
    }
}

TEST(Bandwidth, LargeCountsDoNotWrapAt32Bits)
{
    // 4096 MB/s and 5000 Mbit/s no longer fit in 32 bits as bytes per second.
    EXPECT_EQ(Bandwidth(Mbs(4096)).AsBytePerSecond().Get(), 4096ull * 1048576ull);
    // The largest 32-bit count: the multiplication has to be done in 64 bits, where the product
    // still fits.
    EXPECT_EQ(Bandwidth(Mbps(0xFFFFFFFFu)).AsBytePerSecond().Get(), 0xFFFFFFFFull * 125000ull);
    // The literals keep only the low 32 bits of the literal.
    EXPECT_EQ((0x100000001_MBs).AsBytePerSecond().Get(), 1048576u);
    // Cut to 32 bits the literal is 2, and 2 times 125000 is 250000.
    EXPECT_EQ((0x100000002_Mbps).AsBytePerSecond().Get(), 250000u);
}

TEST(Bandwidth, ArithmeticWrapsModulo2To64)
{
    // The largest rate, one step below the wrap to 0.
    const Bandwidth max{BytePerSecond(~0ull)};
    Bandwidth b = max;
    EXPECT_EQ(++b, 0_Bs);
    EXPECT_EQ(b, 0_Bs);
    b = max;
    // The postfix forms return the value from before the step, the prefix forms above the value
    // after it.
    EXPECT_EQ(b++, max);
    EXPECT_EQ(b, 0_Bs);
    EXPECT_EQ(--b, max);
    EXPECT_EQ(b--, max);

    // 5 - 7 is -2, which wraps to 2^64 - 2; there is no clamping to 0.
    EXPECT_EQ(5_Bs - 7_Bs, Bandwidth(BytePerSecond(~0ull - 1)));
    EXPECT_EQ(1000ull - 3_Bs, 997_Bs);
    EXPECT_EQ(7_Bs / 2ull, 3_Bs);
    EXPECT_EQ(7_Bs % 4_Bs, 3_Bs);
    EXPECT_EQ(3ull * 4_Bs, 12_Bs);
    // Plain numbers and rates mix as operands. Step by step: 10, 15, 30, 29, 9 (29 / 3 rounded
    // down), and 9 % 4 leaves 1.
    Bandwidth c = 10_Bs;
    c += 5ull;
    c *= 2_Bs;
    c -= 1_Bs;
    c /= 3ull;
    c %= 4ull;
    EXPECT_EQ(c, ((10ull + 5) * 2 - 1) / 3 % 4 * 1_Bs);
}

TEST(Bandwidth, ValueBytesInBothOrders)
{
    const Bandwidth b{BytePerSecond(0x0102030405060708ull)};
    const auto little = Encode(b, QRV::Generic::Endianness::little);
    const auto big = Encode(b, QRV::Generic::Endianness::big);
    // Eight bytes of key and length come before the eight bytes of the rate. The comparisons below
    // skip the first eight and look only at the byte order of the value.
    ASSERT_EQ(little.size(), 16u);
    ASSERT_EQ(big.size(), 16u);
    EXPECT_EQ(std::vector<std::uint8_t>(little.begin() + 8, little.end()),
              (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(std::vector<std::uint8_t>(big.begin() + 8, big.end()),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    CheckRoundTrip(b, 3_Bs);
}

TEST(Bandwidth, MalformedValueKeepsTheRate)
{
    // Three inputs that must not touch the rate: a value of 4 bytes instead of 8, a header that
    // announces 8 bytes with only 4 behind it, and an item under a foreign key.
    for (endian order : Orders) {
        Bandwidth b = 42_Bs;
        EXPECT_FALSE(Decode(b, Klv(order).Scalar(Bandwidth::KeyValue, std::uint32_t(7)).Get(), order));
        EXPECT_FALSE(Decode(b, Klv(order).Header(Bandwidth::KeyValue, 8).Raw(std::uint32_t(1)).Get(), order));
        EXPECT_FALSE(Decode(b, Klv(order).Text(0x1234, "x").Get(), order));
        EXPECT_EQ(b, 42_Bs);
    }
}

TEST(BandwidthRecords, Ratios)
{
    struct Case {
        std::uint64_t value;
        std::uint64_t base;
        std::uint32_t ratio;
    };
    // A ratio is value * 100 / base, rounded down to a whole percentage: 1 of 3 gives 33 and 2 of
    // 3 gives 66. The last case overflows the result type and keeps the low 32 bits, 2^32 - 100 =
    // 4294967196.
    const Case cases[] = {
        {1, 3, 33},
        {2, 3, 66},
        {250, 100, 250}, // not clamped
        {5, 0, 0},       // no base, no division
        {1ull << 62, 1ull << 62, 100}, // the product needs more than 64 bits
        {~0ull, 1, static_cast<std::uint32_t>((static_cast<unsigned __int128>(~0ull) * 100u))},
    };
    for (const Case& c : cases) {
        // The same value serves as transmit and receive rate, so both ratios are checked against
        // one base.
        BandwidthInfo info("M", Bandwidth(BytePerSecond(c.value)), Bandwidth(BytePerSecond(c.value)),
                           Bandwidth(BytePerSecond(c.base)));
        EXPECT_EQ(info.GetTxRatio(), c.ratio) << c.value << "/" << c.base;
        EXPECT_EQ(info.GetRxRatio(), c.ratio) << c.value << "/" << c.base;
    }

    // Read and write add up before the division: 60 + 50 = 110 against a maximum of 100, so the
    // total ratio may exceed 100.
    const StorageBandwidthInfo storage(60_Bs, 50_Bs, 100_Bs);
    EXPECT_EQ(storage.GetReadRatio(), 60u);
    EXPECT_EQ(storage.GetWriteRatio(), 50u);
    EXPECT_EQ(storage.GetTotalRatio(), 110u);
    EXPECT_EQ(storage.GetTotalBandwidth(), 110_Bs);
}

TEST(BandwidthRecords, ConnectedMachineCounts)
{
    TevoBandwidthInfo info;
    EXPECT_EQ(info.GetNbTx(), 0u);
    // The local machine has traffic both ways but must not count; with it the results would be 3
    // and 2.
    info.SetLocal(BandwidthInfo("Me", 9_Bs, 9_Bs, 0_Bs));
    info.SetConnectedMachines({BandwidthInfo("A", 0_Bs, 1_Bs, 0_Bs), BandwidthInfo("B", 5_Bs, 0_Bs, 0_Bs),
                               BandwidthInfo("C", 7_Bs, 0_Bs, 0_Bs)});
    // Only machines with a rate above zero count: B and C transmit, A alone receives.
    EXPECT_EQ(info.GetNbTx(), 2u);
    EXPECT_EQ(info.GetNbRx(), 1u);
}

TEST(BandwidthRecords, ExactSizes)
{
    for (endian order : Orders) {
        // A rate takes 16 bytes and its enclosing header 8 more, so three nested rates make 72. A
        // machine record adds an 8-byte header and the bytes of the id without padding: 80 when
        // empty, 82 for "AB".
        EXPECT_EQ(Encode(StorageBandwidthInfo(), order).size(), 72u);
        EXPECT_EQ(Encode(BandwidthInfo("AB", 1_Bs, 2_Bs, 3_Bs), order).size(), 82u);
        EXPECT_EQ(Encode(BandwidthInfo(), order).size(), 80u);
    }
}

TEST(BandwidthRecords, Orderings)
{
    // As a signed byte 0xE9 is -23 and sorts before 'A', which is 65. A strcmp would compare
    // unsigned bytes and put it after.
    const char e9[] = {static_cast<char>(0xE9), 0};
    // The id decides before any rate, so "AB" comes first in spite of its higher transmit rate.
    EXPECT_LT(BandwidthInfo("AB", 9_Bs, 0_Bs, 0_Bs), BandwidthInfo("ABC", 0_Bs, 0_Bs, 0_Bs));
    EXPECT_LT(BandwidthInfo(e9, 0_Bs, 0_Bs, 0_Bs), BandwidthInfo("A", 0_Bs, 0_Bs, 0_Bs)); // signed bytes
    // With equal ids the transmit rate decides before the receive rate: 1 against 2 settles it,
    // although 9 is more than 0.
    EXPECT_LT(BandwidthInfo("A", 1_Bs, 9_Bs, 0_Bs), BandwidthInfo("A", 2_Bs, 0_Bs, 0_Bs));
    EXPECT_LT(StorageBandwidthInfo(1_Bs, 9_Bs, 9_Bs), StorageBandwidthInfo(2_Bs, 0_Bs, 0_Bs));
    // Both local records are left at their defaults, so only the lists of connected machines can
    // decide.
    TevoBandwidthInfo a, b;
    a.SetConnectedMachines({BandwidthInfo("A", 0_Bs, 0_Bs, 0_Bs)});
    b.SetConnectedMachines({BandwidthInfo("A", 0_Bs, 0_Bs, 0_Bs), BandwidthInfo()});
    EXPECT_LT(a, b); // a prefix orders first
    EXPECT_GE(b, a);
    EXPECT_NE(a, b);
}

TEST(BandwidthRecords, RoundTrips)
{
    // The two records of each pair differ in every field, so one cannot pass for the other.
    CheckRoundTrip(BandwidthInfo("node-1", 1_Bs, 2_Bs, 3_Bs), BandwidthInfo("x", 4_Bs, 5_Bs, 6_Bs));
    CheckRoundTrip(StorageBandwidthInfo(1_Bs, 2_Bs, 3_Bs), StorageBandwidthInfo(4_Bs, 5_Bs, 6_Bs));
    TevoBandwidthInfo t, u;
    t.SetLocal(BandwidthInfo("me", 1_Bs, 2_Bs, 3_Bs));
    t.SetConnectedMachines({BandwidthInfo("a", 1_Bs, 0_Bs, 0_Bs), BandwidthInfo("b", 0_Bs, 1_Bs, 0_Bs)});
    u.SetLocal(BandwidthInfo("you", 0_Bs, 0_Bs, 0_Bs));
    CheckRoundTrip(t, u);
}

TEST(BandwidthRecords, MalformedInput)
{
    // 17 characters, more than a machine id can hold.
    const std::string longId(17, 'x');
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        // One encoded rate of 5, reused below under each of the three rate keys.
        Klv value(order);
        value.Scalar(Bandwidth::KeyValue, std::uint64_t(5));

        // Missing "MachineId": the rates are read, the id stays.
        BandwidthInfo info("old", 0_Bs, 0_Bs, 0_Bs);
        EXPECT_FALSE(Decode(info,
                            Klv(order).Nested(Keys::TxBandwidth, value).Nested(Keys::RxBandwidth, value)
                                .Nested(Keys::MaxBandwidth, value).Get(),
                            order));
        EXPECT_EQ(info, BandwidthInfo("old", 5_Bs, 5_Bs, 5_Bs));

        // An id over its capacity inside the record: not read, the id empty, no throw.
        info = BandwidthInfo("old", 1_Bs, 1_Bs, 1_Bs);
        Klv over(order);
        // The id comes last and is the only bad item, so the rates before it are read and the
        // failure is due to the id alone.
        over.Nested(Keys::TxBandwidth, value).Nested(Keys::RxBandwidth, value).Nested(Keys::MaxBandwidth, value)
            .Text(Keys::MachineId, longId);
        EXPECT_FALSE(Decode(info, over.Get(), order));
        EXPECT_TRUE(info.GetMachineId().empty());
        EXPECT_EQ(info.GetTxBandwidth(), 5_Bs);

        // An id whose bytes run past the end: not read, the id kept.
        info = BandwidthInfo("old", 1_Bs, 1_Bs, 1_Bs);
        // The header announces 10 bytes and 4 follow. Unlike the over-long id above, which empties
        // the field, this one leaves the old id in place.
        EXPECT_FALSE(Decode(info, Klv(order).Header(Keys::MachineId, 10).Raw(std::uint32_t(0)).Get(), order));
        EXPECT_EQ(info.GetMachineId(), "old");

        // A nested rate whose length runs past the enclosing record.
        info = BandwidthInfo();
        // The header claims 1000 bytes where only the 16 of one rate follow, so the rate must stay
        // at 0.
        EXPECT_FALSE(Decode(info, Klv(order).Header(Keys::TxBandwidth, 1000).Append(value.Get()).Get(), order));
        EXPECT_EQ(info.GetTxBandwidth(), 0_Bs);

        // A record without "Local" still reads its connected machines, and reports false.
        const auto entry = Encode(BandwidthInfo("peer", 1_Bs, 2_Bs, 3_Bs), order);
        Klv entryKlv(order);
        entryKlv.Append(entry);
        TevoBandwidthInfo t;
        EXPECT_FALSE(Decode(t, Klv(order).Count(Keys::ConnectedMachines, 1).Entry(Keys::ConnectedMachines, 1, entryKlv).Get(),
                            order));
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(t.GetConnectedMachines().size(), 1u);
        EXPECT_EQ(t.GetConnectedMachines()[0].GetMachineId(), "peer");
    }
}

}  // namespace BandwidthTestsCases
}  // namespace
