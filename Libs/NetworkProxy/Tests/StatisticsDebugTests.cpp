// Messaging statistics and the network debug records.
#include "KlvFixture.h"

#include <QRV/Tevo/DataModel/Debug.h>
#include <QRV/Tevo/DataModel/MessagingStats.h>

#include <gtest/gtest.h>

#include <limits>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StatisticsDebugTestsCases {

using namespace QRV::Tevo::DataModel;
using namespace KlvTest;
using std::chrono::nanoseconds;
using namespace std::chrono_literals;

namespace {
// Takes raw nanosecond counts in the order min, mean, max, followed by the sample count, so that
// the tables below can use plain integers.
RttInfo Rtt(std::int64_t min, std::int64_t mean, std::int64_t max, std::uint64_t count)
{
    return RttInfo(nanoseconds(min), nanoseconds(mean), nanoseconds(max), count);
}

// Two samples made with different names differ only in the id of their first peer. The second peer
// brings a negative minimum and an all-zero receive record into the encodings and comparisons that
// use the sample.
ServiceInfo SampleService(const char* peer)
{
    ServiceInfo s;
    s.SetBwInfo(MessageBandwidthInfo(10_Bs, 20_Bs, 3));
    s.SetPeers({RttInfos(peer, Rtt(1, 2, 3, 4), Rtt(5, 6, 7, 8)), RttInfos("p2", Rtt(-1, 0, 1, 1), Rtt(0, 0, 0, 0))});
    return s;
}
} // namespace

TEST(MessagingStatistics, MinMeanMaxOverPeers)
{
    // Without peers there is nothing to take a minimum or divide by, and the result is 0 for the
    // transmit side (true) as well as the receive side (false).
    EXPECT_EQ(ServiceInfo().GetMinRTT(true), 0ns);
    EXPECT_EQ(ServiceInfo().GetMeanRTT(false), 0ns);
    EXPECT_EQ(ServiceInfo().GetMaxRTT(true), 0ns);

    struct Case {
        const char* what;
        std::vector<RttInfo> tx; // one peer per entry
        std::int64_t min, mean, max;
    };
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    // In the first row the peer with count 0 would win both the minimum (1'000'000) and the
    // maximum (99) if it took part. Means: (1 + 2) / 2 gives 1; (-3 + 0) / 2 is -1.5 and gives -1,
    // where rounding down would give -2. In the last row the sum of big and big - 1 does not fit
    // in 64 signed bits, yet the mean must come out as big - 0.5 cut to big - 1.
    const Case cases[] = {
        {"a count of 0 is skipped", {Rtt(3'000'000, 5, 9, 5), Rtt(1'000'000, 1, 99, 0)}, 3'000'000, 5, 9},
        {"mean truncates", {Rtt(0, 1, 0, 1), Rtt(0, 2, 0, 100)}, 0, 1, 0},
        {"toward zero", {Rtt(-3, -3, -3, 1), Rtt(0, 0, 0, 1)}, -3, -1, 0},
        {"no peer takes part", {Rtt(1, 1, 1, 0)}, 0, 0, 0},
        {"no overflow of the sum", {Rtt(0, big, big, 1), Rtt(0, big - 1, 0, 1)}, 0, big - 1, big},
    };
    for (const Case& c : cases) {
        std::vector<RttInfos> peers;
        // All peers share the id "p", so the figures have to come from the list entries and not
        // from distinct ids. Only the transmit side is filled.
        for (const RttInfo& r : c.tx)
            peers.emplace_back("p", r, RttInfo());
        ServiceInfo s;
        s.SetPeers(peers);
        EXPECT_EQ(s.GetMinRTT(true).count(), c.min) << c.what;
        EXPECT_EQ(s.GetMeanRTT(true).count(), c.mean) << c.what;
        EXPECT_EQ(s.GetMaxRTT(true).count(), c.max) << c.what;
        EXPECT_EQ(s.GetMeanRTT(false).count(), 0) << c.what; // the receive side is empty
    }
}

TEST(MessagingStatistics, GetPeer)
{
    ServiceInfo s;
    // "a" occurs twice and the first entry wins, hence 1ns and not 2ns below. "ab" begins with
    // "a", so a lookup that compared only a prefix would return the wrong peer. An unknown id
    // yields a default record.
    s.SetPeers({RttInfos("a", Rtt(1, 1, 1, 1), RttInfo()), RttInfos("ab"), RttInfos("a", Rtt(2, 2, 2, 2), RttInfo())});
    EXPECT_EQ(s.GetPeer("a").GetTx().GetMin(), 1ns);
    EXPECT_EQ(s.GetPeer("ab").GetMachineId(), "ab");
    EXPECT_EQ(s.GetPeer("x"), RttInfos());
}

TEST(MessagingStatistics, RoundTripsAndImages)
{
    CheckRoundTrip(Rtt(-1, 2, 3, 4), Rtt(5, 6, 7, 8));
    CheckRoundTrip(RttInfos("peer", Rtt(1, 2, 3, 4), Rtt(5, 6, 7, 8)), RttInfos("x", Rtt(0, 0, 0, 1), Rtt(0, 0, 0, 2)));
    CheckRoundTrip(MessageBandwidthInfo(1_Bs, 2_Bs, 3), MessageBandwidthInfo(4_Bs, 5_Bs, 6));
    CheckRoundTrip(SampleService("peer"), ServiceInfo());
    // The two services have different first peers, so exchanging them would give an unequal value.
    CheckRoundTrip(MessagingInfo(SampleService("a"), SampleService("b")), MessagingInfo());
    CheckRoundTrip(TavrolixInfo(SampleService("a"), 42), TavrolixInfo(ServiceInfo(), 7));

    for (endian order : Orders) {
        // A nested RttInfo has length 64 and a nested Bandwidth 16.
        const auto bytes = Encode(RttInfos("", RttInfo(), RttInfo()), order);
        // The three items are the id, the transmit record and the receive record. An item is a
        // 4-byte key, a 4-byte length and the value; four 8-byte values make a nested RttInfo 4 *
        // (8 + 8) = 64 bytes long.
        const auto items = SplitItems(bytes, order);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[1].size(), 8u + 64u);
        // Two nested bandwidths of 8 + 16 bytes each, plus 8 + 4 for the 32-bit queue count, make
        // 60 bytes.
        EXPECT_EQ(Encode(MessageBandwidthInfo(), order).size(), 2 * (8u + 16u) + 12u);
        // No peers: "BwInfo" and one count item holding 0.
        ServiceInfo empty;
        const auto s = Encode(empty, order);
        EXPECT_EQ(SplitItems(s, order).size(), 2u);
        // The target starts with two peers, so the empty list afterwards shows that decoding
        // replaces the old entries and does not add to them.
        ServiceInfo back = SampleService("x");
        EXPECT_TRUE(Decode(back, s, order));
        EXPECT_TRUE(back.GetPeers().empty());
    }
}

TEST(MessagingStatistics, Orderings)
{
    // The minimum is compared first, so the larger 9s that follow do not matter. As unsigned
    // numbers -1 would be the largest value and the order would flip.
    EXPECT_LT(Rtt(-1, 9, 9, 9), Rtt(0, 0, 0, 0)); // signed durations
    EXPECT_LT(Rtt(0, 0, 0, 1), Rtt(0, 0, 0, ~0ull)); // unsigned count
    const char e9[] = {static_cast<char>(0xE9), 0};
    // The byte 0xE9 is 233 unsigned but -23 as a signed char, and 'A' is 65. The expected order
    // therefore needs ids compared as signed characters.
    EXPECT_LT(RttInfos(e9), RttInfos("A"));
    EXPECT_LT(MessageBandwidthInfo(1_Bs, 9_Bs, 9), MessageBandwidthInfo(2_Bs, 0_Bs, 0));
    // A list that is a prefix of another sorts before it when the bandwidth parts are equal.
    ServiceInfo a, b;
    a.SetPeers({RttInfos("a")});
    b.SetPeers({RttInfos("a"), RttInfos("b")});
    EXPECT_LT(a, b);
    // The number decides ahead of the service: 1 < 2, although the left service holds peers and
    // the right one is empty.
    EXPECT_LT(TavrolixInfo(SampleService("z"), 1), TavrolixInfo(ServiceInfo(), 2));
    // The first service decides; the second is larger on the left and must not be reached.
    EXPECT_LT(MessagingInfo(ServiceInfo(), SampleService("z")), MessagingInfo(SampleService("a"), ServiceInfo()));
}

TEST(MessagingStatistics, MalformedInput)
{
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        // "Count" of length 4: false, the count kept, the rest read.
        RttInfo r = Rtt(0, 0, 0, 77);
        EXPECT_FALSE(Decode(r, Klv(order).Scalar(Keys::Min, std::int64_t(1)).Scalar(Keys::Mean, std::int64_t(2))
                                   .Scalar(Keys::Max, std::int64_t(3)).Scalar(Keys::Count, std::uint32_t(4)).Get(), order));
        // The count field is 8 bytes wide, so the 4-byte item is refused. 77 instead of 4 shows
        // that the field was left untouched while the three durations were taken.
        EXPECT_EQ(r, Rtt(1, 2, 3, 77));

        // Items in the order "InQueue", "RxBw", "TxBw".
        Klv bw(order);
        bw.Scalar(Bandwidth::KeyValue, std::uint64_t(9));
        MessageBandwidthInfo m;
        // Items are found by key, not by position, so this order decodes fully.
        EXPECT_TRUE(Decode(m, Klv(order).Scalar(Keys::InQueue, std::uint32_t(3)).Nested(Keys::RxBw, bw).Nested(Keys::TxBw, bw).Get(), order));
        EXPECT_EQ(m, MessageBandwidthInfo(9_Bs, 9_Bs, 3));

        // Peer count 3 with items 1 and 3: three entries, the second default, false.
        Klv entry(order);
        entry.Append(Encode(RttInfos("p", Rtt(1, 1, 1, 1), Rtt(1, 1, 1, 1)), order));
        Klv bwInfo(order);
        bwInfo.Append(Encode(MessageBandwidthInfo(), order));
        ServiceInfo s;
        // Entry numbers start at 1: items 1 and 3 land at indexes 0 and 2, and the missing item 2
        // leaves a default record at index 1.
        EXPECT_FALSE(Decode(s, Klv(order).Nested(Keys::BwInfo, bwInfo).Count(Keys::Peers, 3).Entry(Keys::Peers, 1, entry)
                                   .Entry(Keys::Peers, 3, entry).Get(), order));
        // The size must be asserted, not just expected, because the next checks index the list.
        ASSERT_EQ(s.GetPeers().size(), 3u);
        EXPECT_EQ(s.GetPeers()[1], RttInfos());
        EXPECT_EQ(s.GetPeers()[2].GetMachineId(), "p");

        // No count item: an empty list and false; a huge count: the same, nothing reserved.
        s = SampleService("x");
        EXPECT_FALSE(Decode(s, Klv(order).Nested(Keys::BwInfo, bwInfo).Get(), order));
        EXPECT_TRUE(s.GetPeers().empty());
        // Filled again because the previous decode emptied the list; otherwise the check below
        // would pass without the second decode doing anything.
        s = SampleService("x");
        EXPECT_FALSE(Decode(s, Klv(order).Nested(Keys::BwInfo, bwInfo).Count(Keys::Peers, 0xFFFFFFFF).Get(), order));
        EXPECT_TRUE(s.GetPeers().empty());

        // An "Id" of 17 bytes inside the record: empty id, false, no exception.
        RttInfos p("old");
        // The old id does not survive an over-long text, unlike the count above, which keeps its
        // value when the item has the wrong length.
        EXPECT_FALSE(Decode(p, Klv(order).Text(Keys::Id, std::string(17, 'x')).Get(), order));
        EXPECT_TRUE(p.GetMachineId().empty());

        // A nested record that runs past the enclosing bytes.
        Klv rtt(order);
        rtt.Append(Encode(Rtt(1, 2, 3, 4), order));
        p = RttInfos("old");
        // The header announces 65 bytes but only the 64 of the encoded record follow, so the
        // transmit record stays at its default.
        EXPECT_FALSE(Decode(p, Klv(order).Text(Keys::Id, "n").Header(Keys::Tx, 65).Append(rtt.Get()).Get(), order));
        EXPECT_EQ(p.GetTx(), RttInfo());
    }
}

TEST(DebugRecords, Texts)
{
    // Values without a name of their own, here 0 and 200, share the word "Unknown" but still show
    // their number.
    const std::pair<int, const char*> sync[] = {
        {0, "Unknown (0)"}, {1, "Out of sync (1)"}, {2, "Waiting shallow sync (2)"}, {3, "Shallow synced (3)"},
        {4, "Waiting to be synced (4)"}, {5, "Synchronized (5)"}, {200, "Unknown (200)"},
    };
    for (const auto& [v, text] : sync)
        EXPECT_EQ(TevoSyncDebug::StateToString(TevoSyncDebug::State(v)), text);
    const std::pair<int, const char*> bully[] = {
        {0, "Unknown (0)"}, {1, "Initialized (1)"}, {2, "Electing (2)"}, {3, "Waiting (3)"}, {4, "Elected (4)"}, {5, "Unknown (5)"},
    };
    for (const auto& [v, text] : bully)
        EXPECT_EQ(BullyDebug::StateToString(BullyDebug::State(v)), text);
    // An unlisted mode such as 7 reads the same as 0, and this text carries no number.
    const std::pair<int, const char*> modes[] = {{0, "No filtering"}, {1, "Black list"}, {2, "White list"}, {7, "No filtering"}};
    for (const auto& [v, text] : modes)
        EXPECT_EQ(TevoDataAccessListDebug::ModeToString(TevoDataAccessListDebug::Mode(v)), text);
}

TEST(DebugRecords, BigEndianSyncImage)
{
    TevoSyncDebug d;
    // 258 is 0x0102, whose two low bytes differ, so the byte order is visible in the image.
    d.SetGlobalReference(258);
    d.SetState(TevoSyncDebug::Synchronized);
    const auto big = Encode(d, QRV::Generic::Endianness::big);
    EXPECT_EQ(big, Klv(QRV::Generic::Endianness::big).Header(Keys::GlobalRef, 4).Raw(std::uint32_t(258))
                       .Header(Keys::MyState, 1).Raw(std::uint8_t(5)).Get());
    // The first item takes bytes 0 to 11 and the second 12 to 20. Both slices skip the 4-byte key
    // and compare length and value against literal bytes, independently of the Klv helper.
    EXPECT_EQ(std::vector<std::uint8_t>(big.begin() + 4, big.begin() + 12), (std::vector<std::uint8_t>{0, 0, 0, 4, 0, 0, 1, 2}));
    EXPECT_EQ(std::vector<std::uint8_t>(big.begin() + 16, big.end()), (std::vector<std::uint8_t>{0, 0, 0, 1, 5}));
    const auto little = Encode(d, QRV::Generic::Endianness::little);
    EXPECT_EQ(std::vector<std::uint8_t>(little.begin() + 8, little.begin() + 12), (std::vector<std::uint8_t>{2, 1, 0, 0}));
    // The state is a single byte at the end of the record, so it looks the same in both byte
    // orders.
    EXPECT_EQ(little.back(), 5u);
}

TEST(DebugRecords, RoundTripsAndOrders)
{
    TevoSyncDebug s1, s2;
    s1.SetGlobalReference(1);
    s1.SetState(TevoSyncDebug::OutOfSync);
    s2.SetGlobalReference(2);
    s2.SetState(TevoSyncDebug::Synchronized);
    CheckRoundTrip(s1, s2);
    EXPECT_LT(s1, s2);
    CheckRoundTrip(BullyDebug(BullyDebug::Elected, "master"), BullyDebug(BullyDebug::Waiting, ""));
    // The state is compared before the master: Waiting (3) sorts before Elected (4) even though
    // "z" is greater than "a".
    EXPECT_LT(BullyDebug(BullyDebug::Waiting, "z"), BullyDebug(BullyDebug::Elected, "a"));
    TevoDataAccessListDebug f1, f2;
    f1.SetFilteringMode(TevoDataAccessListDebug::BlackList);
    f1.SetMachineBitmap(5); // machines of network numbers 1 and 3
    f2.SetFilteringMode(TevoDataAccessListDebug::WhiteList);
    f2.SetMachineBitmap(~0ull);
    CheckRoundTrip(f1, f2);
    EXPECT_LT(f1, f2);
    // Network number n uses bit n - 1, so 5 (binary 101) sets the bits for 1 and 3, tested with
    // the masks 1 and 4.
    EXPECT_EQ(f1.GetMachineBitmap() & 1u, 1u);
    EXPECT_EQ(f1.GetMachineBitmap() & 4u, 4u);
}

TEST(DebugRecords, MalformedInput)
{
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        TevoSyncDebug s;
        s.SetState(TevoSyncDebug::ShallowSynced);
        // The state item is absent: decoding reports false, yet it stores the reference it did
        // find and leaves the state alone.
        EXPECT_FALSE(Decode(s, Klv(order).Scalar(Keys::GlobalRef, std::uint32_t(9)).Get(), order));
        EXPECT_EQ(s.GetGlobalReference(), 9u);
        EXPECT_EQ(s.GetState(), TevoSyncDebug::ShallowSynced);
        // The state is one byte wide, so a 4-byte item is refused even though its value 5 would
        // name a state.
        EXPECT_FALSE(Decode(s, Klv(order).Scalar(Keys::GlobalRef, std::uint32_t(1)).Scalar(Keys::MyState, std::uint32_t(5)).Get(), order));
        EXPECT_EQ(s.GetState(), TevoSyncDebug::ShallowSynced);

        BullyDebug b(BullyDebug::Electing, "old");
        EXPECT_FALSE(Decode(b, Klv(order).Text(Keys::Master, "new").Get(), order));
        EXPECT_EQ(b, BullyDebug(BullyDebug::Electing, "new"));
        // The fields are judged separately: state 4 is stored as Elected although the 17-byte
        // master fails and leaves an empty text.
        EXPECT_FALSE(Decode(b, Klv(order).Scalar(Keys::State, std::uint8_t(4)).Text(Keys::Master, std::string(17, 'm')).Get(), order));
        EXPECT_EQ(b, BullyDebug(BullyDebug::Elected, ""));
        // Set back to "old" because the step before emptied the master.
        b = BullyDebug(BullyDebug::Electing, "old");
        // The header promises 3 bytes and none follow. This leaves the old master in place,
        // whereas the over-long text above cleared it.
        EXPECT_FALSE(Decode(b, Klv(order).Scalar(Keys::State, std::uint8_t(4)).Header(Keys::Master, 3).Get(), order));
        EXPECT_EQ(b.GetMaster(), "old");
        // A text of length 0 is valid: decoding succeeds and replaces "old" with an empty master.
        EXPECT_TRUE(Decode(b, Klv(order).Scalar(Keys::State, std::uint8_t(4)).Text(Keys::Master, "").Get(), order));
        EXPECT_TRUE(b.GetMaster().empty());

        TevoDataAccessListDebug f;
        // The bitmap is 64 bits wide, so the 32-bit item is refused and the default 0 remains,
        // while mode 1 is stored.
        EXPECT_FALSE(Decode(f, Klv(order).Scalar(Keys::Mode, std::uint8_t(1)).Scalar(Keys::Bitmap, std::uint32_t(1)).Get(), order));
        EXPECT_EQ(f.GetFilteringMode(), TevoDataAccessListDebug::BlackList);
        EXPECT_EQ(f.GetMachineBitmap(), 0u);
    }
}

}  // namespace StatisticsDebugTestsCases
}  // namespace
