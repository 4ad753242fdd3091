// Every record reads all or nothing; the small records, the statistic, the
// orchestrator and log channels, and the transfer requests.
#include "KlvBytes.h"

#include <QRV/STRV/Data/Orchestrator.h>
#include <QRV/STRV/Data/Partition.h>
#include <QRV/STRV/Data/Records.h>
#include <QRV/STRV/Data/SgList.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RecordTestsCases {

using namespace QRV::STRV;
using namespace QRV::STRV::Data;
using namespace StorageTest;

namespace {

// Sets a few fields in several nested parts, enough for the stream to differ from that of a
// cleared record. The lists have different lengths, two SFPs, two fans and one PSU, and just the
// second SFP carries a value, so a mix-up between entries would show.
OrchestratorImpl::Orchestrator SampleOrchestrator()
{
    OrchestratorImpl::Orchestrator o;
    o.Brz.Stats.Read = {};
    o.Brz.Stats.Read.Bandwidth = 100;
    o.DiskInfo.Stats.Rebuild.UsageRatio = 7;
    o.CacheInfo.Used = 3;
    o.SystemInfo.UpTime = 55;
    o.OperationEnabled = true;
    o.NbNotifInQueue = 4;
    o.Zuq.SFPs.resize(2);
    o.Zuq.SFPs[1].PauseCoutner = 9;
    o.Zuq.FpgaTemperature = 45000;
    o.Timeout = 100;
    o.DefaultTimeout = 200;
    Expander::ExpanderInfo e;
    e.Id = 1;
    e.Fans = {true, false};
    e.Psus = {true};
    e.Vendor = "V";
    o.Expanders.push_back(e);
    return o;
}

Partition SamplePartition()
{
    Partition p;
    p.SetId(2);
    p.SetRaidSize(6);
    p.SetRaidParity(2);
    p.SetBlockSize(4194304);
    p.SetMaxNumberOfTrays(8);
    p.AddSpare(0x500);
    p.AddDiscarded(0x600);
    TrayImpl::BaseInfo info;
    // The 0 in the middle is an empty slot. It has to survive the round trip, or the third disk
    // would move to another place.
    info.SetDisksWWN({1, 0, 3});
    info.SetCapacityInBytes(5);
    TrayImpl::Stats stats;
    stats.SetNbBlocksToRebuild(12);
    p.AddTray(TrayImpl::Tray(info, stats));
    return p;
}

DiskImpl::Disk SampleDisk()
{
    DiskImpl::BaseInfo b;
    b.SetWorldWideNumber(0x5000c500aabbccddull);
    b.SetVendor("SEAGATE");
    b.SetLBASize(512);
    b.GetTemperature().current = 33;
    b.SetState(DiskImpl::Ok);
    DiskImpl::Stats s;
    // One good read and one failed write, so both directions carry figures. The failed one raises
    // the operation and failure counts but adds no bytes.
    s.AddOperation(4096, 100, true, true);
    s.AddOperation(8192, 200, false, false);
    s.SetNbInQueue(2);
    return DiskImpl::Disk(b, s);
}

ReadWriteRequest SampleRequest()
{
    SgList list;
    list.GetItems().emplace_back(0x100000000ull, 16u);
    // The cast selects the constructor that takes a pointer. The address belongs to a local
    // variable and is dead after the return, so it may be stored and compared but not followed. It
    // can also change from call to call, so a comparison has to use one written stream and not
    // call this function again.
    list.GetItems().emplace_back(static_cast<void*>(&list), 32u);
    return ReadWriteRequest(1, true, 2, 3, 4, list, 5, 6);
}

// A filled record of each kind and a way to read bytes into a fresh one and
// write it back.
struct Kind {
    const char* name;
    std::function<Bytes()> sample;
    std::function<Bytes()> cleared;
    // Gives the result of the read together with the record written out afterwards, so a caller
    // can see what a failed read left behind.
    std::function<std::pair<bool, Bytes>(const Bytes&)> readBack;
};

// Hides the record type behind three functions, so one test can loop over unrelated types. T needs
// a default constructor, ToKLV and FromKLV.
template <typename T>
Kind MakeKind(const char* name, std::function<T()> make)
{
    return Kind{name, [make] { return make().ToKLV(); }, [] { return T().ToKLV(); },
                [](const Bytes& b) {
                    // A new record for each call, so nothing from an earlier read can reach the
                    // next result.
                    T t = T();
                    const bool ok = t.FromKLV(b);
                    return std::make_pair(ok, t.ToKLV());
                }};
}

std::vector<Kind> Kinds()
{
    return {
        MakeKind<Version>("Version", [] { return Version(3, 1, 4, "rc"); }),
        MakeKind<Features>("Features",
                           [] {
                               Features f;
                               f.SetTestVersion(true);
                               return f;
                           }),
        MakeKind<SystemReady>("SystemReady", [] { return SystemReady(true, true); }),
        MakeKind<PartitionConfig>("PartitionConfig", [] { return PartitionConfig(1, 5, 1, 8388608, 8); }),
        MakeKind<Helpers::Stat<>>("Stat",
                                  [] {
                                      // Two different values keep the figures apart: minimum 5,
                                      // maximum 9, average 7. With a single value, swapped fields
                                      // would go unnoticed.
                                      Helpers::Stat<> s;
                                      s.Add(5);
                                      s.Add(9);
                                      return s;
                                  }),
        MakeKind<Collection<PartitionConfig>>("Collection<PartitionConfig>",
                                              [] {
                                                  Collection<PartitionConfig> c;
                                                  c.GetItems().emplace_back(1, 5, 1, 8, 8);
                                                  c.GetItems().emplace_back(2, 6, 2, 8, 8);
                                                  return c;
                                              }),
        MakeKind<Partition>("Partition", SamplePartition),
        MakeKind<TrayImpl::Tray>("Tray", [] { return SamplePartition().GetTrays()[0]; }),
        MakeKind<Collection<DiskImpl::Disk>>("Collection<Disk>",
                                             [] {
                                                 Collection<DiskImpl::Disk> c;
                                                 c.GetItems().push_back(SampleDisk());
                                                 // A default drive follows the filled one, so the
                                                 // list also has to carry an entry with nothing set.
                                                 c.GetItems().emplace_back();
                                                 return c;
                                             }),
        MakeKind<OrchestratorImpl::Orchestrator>("Orchestrator", SampleOrchestrator),
        MakeKind<Collection<LogChannel>>("Collection<LogChannel>",
                                         [] {
                                             Collection<LogChannel> c;
                                             c.GetItems().emplace_back("main", 2);
                                             c.GetItems().emplace_back("scsi", 7);
                                             return c;
                                         }),
        MakeKind<SgListItem>("SgListItem", [] { return SgListItem(0x1234ull, 8u); }),
        MakeKind<ReadWriteRequest>("ReadWriteRequest", SampleRequest),
        MakeKind<ReadWriteResponse>("ReadWriteResponse",
                                    [] { return ReadWriteResponse(1, 2, ReadWriteResponse::Aborted, 3); }),
    };
}

} // namespace

// For every record: the written stream reads back the same, whatever the order
// of its items; without any one of its items, or with any one item cut short,
// the read fails and leaves the record cleared.
TEST(StorageRecords, ReadAllOrNothing)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const Bytes written = kind.sample();
        // Without this, a read that kept its values and a read that cleared them could give the
        // same bytes, and the checks below would prove nothing.
        ASSERT_NE(written, kind.cleared()) << "the sample must differ from a cleared record";
        auto [ok, back] = kind.readBack(written);
        EXPECT_TRUE(ok);
        EXPECT_EQ(back, written);

        std::vector<Bytes> items = SplitItems(written);
        // Items are found by key and not by place, so the reversed stream must read the same.
        // Writing it out again gives the normal order, which is why the comparison is with the
        // original bytes.
        std::reverse(items.begin(), items.end());
        std::tie(ok, back) = kind.readBack(Join(items));
        EXPECT_TRUE(ok) << "items in reverse order";
        EXPECT_EQ(back, written);
        // Put back in written order, so that the item numbers in the messages below match the
        // stream.
        std::reverse(items.begin(), items.end());

        // The list is copied for each step, so one damaged item never adds to the damage of
        // another.
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::vector<Bytes> without = items;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            std::tie(ok, back) = kind.readBack(Join(without));
            EXPECT_FALSE(ok) << "without item " << i;
            EXPECT_EQ(back, kind.cleared()) << "without item " << i;

            // The same item one byte longer, carrying one byte more.
            std::vector<Bytes> longer = items;
            Bytes& item = longer[i];
            item.push_back(0);
            // Byte 4 is the lowest byte of the length. Raising it by one, without a carry, keeps
            // header and value in step as long as that byte is below 0xFF, so the stream stays
            // well formed and just this item has an unexpected size.
            ++item[4];
            std::tie(ok, back) = kind.readBack(Join(longer));
            // Success is allowed here, because a text has no fixed length and can take one byte
            // more. When the read does fail, the record must be cleared as before.
            if (!ok) {
                EXPECT_EQ(back, kind.cleared()) << "item " << i << " one byte longer";
            }
        }
        std::tie(ok, back) = kind.readBack(Bytes{});
        EXPECT_FALSE(ok) << "empty stream";
    }
}

TEST(StorageRecords, VersionAndFeatures)
{
    // Equal major numbers are enough: 3.1.0 and 3.9.2 go together although minor, patch and
    // revision differ.
    EXPECT_TRUE(Version(3, 1, 0, "a").IsCompatible(Version(3, 9, 2, "b")));
    EXPECT_FALSE(Version(3, 1, 0, "a").IsCompatible(Version(4, 1, 0, "a")));

    // Starting from 9, 9, 9 makes the check strict. Afterwards the major number must be 0, neither
    // the old 9 nor the 1 that the incomplete stream carried.
    Version v(9, 9, 9, "x");
    EXPECT_FALSE(v.FromKLV(Klv().U32("Major", 1).U32("Minor", 2).U32("Patch", 3).bytes)) << "no Revision";
    EXPECT_EQ(v.GetMajor(), 0u);
    EXPECT_EQ(v.GetRevision(), "");

    Features f;
    // The key is given as a number instead of a name, so a change of the key in the record fails
    // here even if writer and reader change together.
    ASSERT_TRUE(f.FromKLV(Klv().Raw(0x98d78525u, {1}).bytes));
    EXPECT_TRUE(f.IsTestVersion());
    EXPECT_FALSE(f.FromKLV({}));
    EXPECT_FALSE(f.IsTestVersion());
}

TEST(StorageRecords, SystemReadyFlags)
{
    struct Case {
        const char* what;
        Bytes stream;
        bool ok, ready;
    };
    // A flag takes one byte, and a value other than 1, such as 7, also reads as true. A 4-byte
    // Ready is refused although its first byte is 1.
    const Case cases[] = {
        {"written order", Klv().U8("Ready", 1).U8("Multiple", 0).bytes, true, true},
        {"other order", Klv().U8("Multiple", 0).U8("Ready", 1).bytes, true, true},
        {"Ready holding 7", Klv().U8("Ready", 7).U8("Multiple", 0).bytes, true, true},
        {"Ready of length 4", Klv().U32("Ready", 1).U8("Multiple", 0).bytes, false, false},
    };
    for (const auto& c : cases) {
        // Both flags start as true, so the false expected in the last row shows that the failed
        // read cleared the record.
        SystemReady r(true, true);
        EXPECT_EQ(r.FromKLV(c.stream), c.ok) << c.what;
        EXPECT_EQ(r.IsReady(), c.ready) << c.what;
    }
}

TEST(StorageRecords, IdAndIDAreDifferentKeys)
{
    const Bytes config = PartitionConfig(1, 5, 1, 8, 8).ToKLV();
    Bytes renamed = config;
    // Keys are hashes of the exact spelling, so a change of case gives another key. The loop
    // overwrites the first four bytes of the stream, the key of its first item, low byte first;
    // length and value stay valid, so the key alone causes the failure.
    const std::uint32_t ID = QRV::Generic::Hash::Crc32_Runtime("ID");
    for (int i = 0; i < 4; ++i)
        renamed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ID >> (8 * i));
    EXPECT_FALSE(PartitionConfig().FromKLV(renamed));
    // KeyOf looks at the first four bytes, so it also gives the key of the first item of a whole
    // stream.
    EXPECT_EQ(KeyOf(config), 0x2abd43f2u);

    const Bytes partition = SamplePartition().ToKLV();
    EXPECT_EQ(KeyOf(partition), 0x11d3633au);
    // The reverse attempt: the partition is given the key that PartitionConfig uses for its first
    // item, and must refuse it. The two records are not interchangeable there.
    Bytes p = partition;
    for (int i = 0; i < 4; ++i)
        p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x2abd43f2u >> (8 * i));
    EXPECT_FALSE(Partition().FromKLV(p));

    std::ostringstream os;
    os << PartitionConfig(1, 5, 1, 8388608, 8);
    // The RAID size 5 is printed as data plus parity, 4+1, and 8388608 bytes as 8 MB, that is 8 *
    // 2^20.
    EXPECT_EQ(os.str(), "  ID 1 : 8 x (4+1) 8 MB");
}

TEST(StorageRecords, CollectionLists)
{
    Collection<PartitionConfig> empty;
    // An empty list still writes its count. A stream of no bytes is therefore a failed read, while
    // a count of 0 is a good one.
    EXPECT_EQ(empty.ToKLV(), Klv().U32("Items_Count", 0).bytes);
    EXPECT_TRUE(empty.FromKLV(empty.ToKLV()));

    const PartitionConfig one(1, 5, 1, 8, 8);
    Collection<PartitionConfig> c;
    c.GetItems() = {one, one, one};
    std::vector<Bytes> items = SplitItems(c.ToKLV());
    // The count still says 3 while two entries follow. The list held three entries before the read
    // and must end up empty, not with the two that could be read.
    items.pop_back(); // Items_3
    EXPECT_FALSE(c.FromKLV(Join(items)));
    EXPECT_TRUE(c.GetItems().empty());
}

TEST(StorageRecords, StatisticFields)
{
    Helpers::Stat<> s;
    EXPECT_EQ(s.GetMin(), 0u) << "no figure before the first value";
    EXPECT_EQ(s.GetMax(), 0u);
    s.Add(4);
    s.Clear();
    // The stored minimum starts at the largest 32-bit value so that the first value added always
    // replaces it or equals it. GetMin hides this and returns 0 while the statistic is empty, but
    // the stream carries the stored value.
    EXPECT_EQ(s.ToKLV(), Klv()
                             .U32("Current", 0)
                             .U32("Max", 0)
                             .U32("Min", 0xFFFFFFFFu)
                             .U32("Average", 0)
                             .U64("Count", 0)
                             .U64("CountForAcc", 0)
                             .U64("Accumulated", 0)
                             .bytes);

    // Restored whole from a stream; the running sum goes on from there.
    Helpers::Stat<> r;
    ASSERT_TRUE(r.FromKLV(Klv()
                              .U32("Current", 7)
                              .U32("Max", 9)
                              .U32("Min", 2)
                              .U32("Average", 5)
                              .U64("Count", 4)
                              .U64("CountForAcc", 4)
                              .U64("Accumulated", 20)
                              .bytes));
    // The sum goes from 20 to 30 and the samples from 4 to 5, so the mean is 6. The average of 5
    // in the stream is not what the new mean is built on.
    r.Add(10);
    EXPECT_EQ(r.GetMean(), 6u);
    EXPECT_EQ(r.GetCount(), 5u);
    EXPECT_EQ(r.GetMax(), 10u);
    EXPECT_EQ(r.GetMin(), 2u);

    // The running sum restarts only when 64 bits would overflow, not at 2^32 - 1.
    Helpers::Stat<> big;
    ASSERT_TRUE(big.FromKLV(Klv()
                                .U32("Current", 1000)
                                .U32("Max", 1000)
                                .U32("Min", 1000)
                                .U32("Average", 1000)
                                .U64("Count", 4294967)
                                .U64("CountForAcc", 4294967)
                                .U64("Accumulated", 4294967000ull)
                                .bytes));
    // The sum was 295 below 2^32 - 1, so this value takes it past 32 bits, to 4294968000. Had the
    // sum restarted, the sample count would not read 4294968.
    big.Add(1000);
    EXPECT_EQ(big.GetSum(), 4294968000ull);
    EXPECT_EQ(big.GetSamples(), 4294968u);
    EXPECT_EQ(big.GetMean(), 1000u);

    // Equality: an empty statistic has maximum and minimum 0.
    Helpers::Stat<> a, b;
    EXPECT_TRUE(a == b);
    a.Add(3);
    EXPECT_FALSE(a == b);
    b.Add(3);
    EXPECT_TRUE(a == b);
    // Maximum, minimum and mean stay at 3, so the count has to be part of the comparison.
    b.Add(3);
    EXPECT_FALSE(a == b) << "counts differ";
}

TEST(StorageRecords, OrchestratorSizes)
{
    using namespace OrchestratorImpl;
    BrzImpl::ChannelStats channel;
    // The sizes follow from the 8-byte header in front of each value. Three channels of 33 + 8
    // bytes give 123, and wrapping that once more gives 131. Zuq without ports has two 4-byte
    // items, 2 * 12 = 24, and a port adds 72 + 8 = 80. A field added, removed or resized changes
    // these numbers and with them the format.
    EXPECT_EQ(channel.ToKLV().size(), 33u);
    EXPECT_EQ(BrzImpl::Stats().ToKLV().size(), 123u);
    EXPECT_EQ(BrzImpl::Brz().ToKLV().size(), 131u);
    EXPECT_EQ(CacheInfo().ToKLV().size(), 80u);
    EXPECT_EQ(SystemInfo().ToKLV().size(), 62u);
    EXPECT_EQ(ZUQ::XGbe().ToKLV().size(), 72u);
    ZUQ::Zuq zuq;
    EXPECT_EQ(zuq.ToKLV().size(), 24u);
    zuq.SFPs.resize(3);
    EXPECT_EQ(zuq.ToKLV().size(), 24u + 3 * 80u);

    Orchestrator o;
    o.Zuq.FpgaTemperature = 31000;
    const Bytes empty = o.ToKLV();
    EXPECT_EQ(empty.size(), 546u);
    Orchestrator back;
    // Empty lists are valid as long as their counts are there. The temperature shows that values
    // next to them are still read.
    ASSERT_TRUE(back.FromKLV(empty));
    EXPECT_TRUE(back.Zuq.SFPs.empty());
    EXPECT_TRUE(back.Expanders.empty());
    EXPECT_EQ(back.Zuq.FpgaTemperature, 31000);

    // A cleared record carries -1 for the FPGA temperature.
    o.Clear();
    const Bytes cleared = o.ToKLV();
    const Bytes zuqBytes = ZUQ::Zuq().ToKLV();
    // The temperature is the last item written, and -1 is four bytes of 0xFF.
    EXPECT_EQ(Bytes(zuqBytes.end() - 4, zuqBytes.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // Looks for the stream of a fresh Zuq inside that of the cleared orchestrator, which shows
    // that Clear reaches the nested record and does not merely set its fields to zero.
    EXPECT_NE(std::search(cleared.begin(), cleared.end(), zuqBytes.begin(), zuqBytes.end()), cleared.end());

    Expander::ExpanderInfo e;
    e.Fans.assign(4, true);
    e.Psus.assign(2, false);
    EXPECT_EQ(e.ToKLV().size(), 114u);
    o.Expanders = {e};
    EXPECT_EQ(o.ToKLV().size(), 546u + 122u) << "an expander entry takes its stream plus 8";

    // GetTotal adds the three channels: the ratios are summed, not averaged, and kept in 8 bits,
    // while the bandwidths give 1 + 0 + 2 = 3.
    BrzImpl::Stats three;
    three.Read.UsageRatio = 100;
    three.Write.UsageRatio = 100;
    three.Rebuild.UsageRatio = 60;
    three.Read.Bandwidth = 1;
    three.Rebuild.Bandwidth = 2;
    EXPECT_EQ(three.GetTotal().UsageRatio, 4) << "260 modulo 256";
    EXPECT_EQ(three.GetTotal().Bandwidth, 3u);
}

TEST(StorageRecords, OrchestratorRejectsMisspeltAndShortLists)
{
    using namespace OrchestratorImpl;
    const Orchestrator sample = SampleOrchestrator();

    // The SFP counter key as the unit spells it, and the usual spelling.
    ZUQ::XGbe port;
    Bytes portBytes = port.ToKLV();
    const std::uint32_t counter = QRV::Generic::Hash::Crc32_Runtime("PauseCounter");
    // Just the key of the fifth item is replaced further down. Its length and value remain
    // correct, so a refusal can only be due to the spelling. The assertion guards the index in
    // case the written order changes.
    std::vector<Bytes> items = SplitItems(portBytes);
    ASSERT_EQ(KeyOf(items[4]), QRV::Generic::Hash::Crc32_Runtime("PauseCoutner"));
    for (int i = 0; i < 4; ++i)
        items[4][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(counter >> (8 * i));
    Klv zuq;
    zuq.U32("SFPs_Count", 1).Item("SFPs_1", Join(items)).U32("FpgaTemperature", 0);

    std::vector<Bytes> top = SplitItems(sample.ToKLV());
    const std::uint32_t zuqKey = QRV::Generic::Hash::Crc32_Runtime("Zuq");
    // Puts another value into the Zuq item and leaves the rest of the sample as it is. Building
    // the item anew also gives it the right outer length, so the one fault in the stream is the
    // one inside the value.
    auto withZuq = [&](const Bytes& value) {
        std::vector<Bytes> t = top;
        for (auto& item : t)
            if (KeyOf(item) == zuqKey)
                item = Klv().Item("Zuq", value).bytes;
        return Join(t);
    };
    Orchestrator o = sample;
    EXPECT_FALSE(o.FromKLV(withZuq(zuq.bytes))) << "PauseCounter";
    // The record was a filled sample before the read. A fault two levels down has to clear all of
    // it, not just the Zuq part.
    EXPECT_EQ(o.ToKLV(), Orchestrator().ToKLV());

    Klv shortList;
    shortList.U32("SFPs_Count", 2).Item("SFPs_1", portBytes).U32("FpgaTemperature", 0);
    EXPECT_FALSE(o.FromKLV(withZuq(shortList.bytes))) << "two SFPs announced, one sent";

    Klv good;
    good.U32("SFPs_Count", 1).Item("SFPs_1", portBytes).U32("FpgaTemperature", 0);
    // The counterpart to the two refusals: the same construction with a correct port and count is
    // accepted, so those failures do not come from the way the stream is put together.
    EXPECT_TRUE(o.FromKLV(withZuq(good.bytes)));

    // A 4-byte GlobalCpuUsage fails the whole record.
    OrchestratorImpl::SystemInfo si;
    std::vector<Bytes> siItems = SplitItems(si.ToKLV());
    // The index has to follow the order in which SystemInfo writes its items, since the new item
    // takes the place of the old one.
    siItems[2] = Klv().U32("GlobalCpuUsage", 1).bytes;
    const std::uint32_t siKey = QRV::Generic::Hash::Crc32_Runtime("SystemInfo");
    std::vector<Bytes> t = top;
    for (auto& item : t)
        if (KeyOf(item) == siKey)
            item = Klv().Item("SystemInfo", Join(siItems)).bytes;
    EXPECT_FALSE(o.FromKLV(Join(t)));
}

TEST(StorageRecords, LogChannels)
{
    Collection<LogChannel> list;
    list.GetItems().emplace_back("scsi", 7);
    // Level 7 has no name, yet it is neither refused nor changed on reading. LevelName answers
    // with question marks for it.
    ASSERT_TRUE(list.FromKLV(list.ToKLV()));
    EXPECT_EQ(list.GetItems()[0].Level, 7u) << "kept as sent";
    EXPECT_STREQ(LogChannel::LevelName(7), "???????");
    EXPECT_STREQ(LogChannel::LevelName(4), "err");
    // Two headers of 8 bytes, two bytes of name and a 4-byte level make 22. The text is stored
    // without a terminating NUL.
    EXPECT_EQ(LogChannel("ab", 1).ToKLV().size(), 22u);

    Klv noLevel;
    noLevel.Text("Name", "x");
    Klv stream;
    stream.U32("Items_Count", 2).Item("Items_1", LogChannel("a", 1).ToKLV()).Nested("Items_2", noLevel);
    // The first channel is complete, but the second lacks its level. One bad entry fails the list,
    // and the channel it held before is gone too.
    EXPECT_FALSE(list.FromKLV(stream.bytes));
    EXPECT_TRUE(list.GetItems().empty());
}

TEST(StorageRecords, ScatterGatherItems)
{
    const SgListItem item(0x100000000ull, 16u);
    // An address takes 8 bytes, low byte first, so the 1 of 0x100000000 stands in the fifth. The
    // size takes 4 bytes and the pointer flag 1.
    EXPECT_EQ(item.ToKLV(), Klv()
                                .Item("Address", {0, 0, 0, 0, 1, 0, 0, 0})
                                .Item("Size", {0x10, 0, 0, 0})
                                .Item("Pointer", {0})
                                .bytes);

    // A pointer keeps its whole 64-bit value.
    int target = 0;
    SgListItem p(static_cast<void*>(&target), 4u);
    SgListItem back;
    ASSERT_TRUE(back.FromKLV(p.ToKLV()));
    EXPECT_TRUE(back.IsPointer());
    // The pointer travels as a number and is good just within the process that wrote it, as here.
    EXPECT_EQ(back.GetPointer(), &target);
    EXPECT_EQ(back.GetAddress(), reinterpret_cast<std::uintptr_t>(&target));
    SgListItem copy = p;
    // Setting an address turns a pointer item into an address item. It is done on a copy, so p
    // keeps its pointer.
    copy.SetAddress(5);
    EXPECT_TRUE(copy.IsAddress());

    SgList list;
    for (int i = 0; i < 3; ++i)
        list.GetItems().emplace_back(0ull, 0xFFFFFFFFu);
    // Three times 4294967295 needs more than 32 bits, so the total has to be added up in 64.
    EXPECT_EQ(list.GetTotalSize(), 12884901885ull);
    // This list names its count Vector_Count, where Collection uses Items_Count, so the two
    // streams cannot stand in for each other.
    EXPECT_EQ(SgList().ToKLV(), Klv().U32("Vector_Count", 0).bytes);
}

TEST(StorageRecords, ResponseStatusRange)
{
    struct Case {
        std::uint32_t status;
        bool ok;
    };
    // 2 is the highest status accepted. 3 is the first one beyond it, and 0x7FFFFFFF is the
    // largest positive value of a signed 32-bit number.
    for (const Case c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{0x7FFFFFFF, false}}) {
        Klv k;
        k.U32("Ticket", 1).U32("HardwareId", 2).U32("Status", c.status).U32("AdditionalSize", 4);
        ReadWriteResponse r;
        EXPECT_EQ(r.FromKLV(k.bytes), c.ok) << c.status;
        if (!c.ok) {
            // The stream carried ticket 1 ahead of the bad status, so 0 means that the value
            // already read was not kept.
            EXPECT_EQ(r.GetTicketId(), 0u);
        }
    }
    ReadWriteRequest req = SampleRequest();
    std::vector<Bytes> items = SplitItems(req.ToKLV());
    // Makes sure that the item dropped next is the transfer id. The request held partition 1 and
    // two memory entries, and both must be gone after the failed read.
    ASSERT_EQ(KeyOf(items.back()), QRV::Generic::Hash::Crc32_Runtime("KjxTransferId"));
    items.pop_back();
    EXPECT_FALSE(req.FromKLV(Join(items)));
    EXPECT_EQ(req.GetPartitionId(), 0u);
    EXPECT_TRUE(req.GetHbufMemory().GetItems().empty());
}

}  // namespace RecordTestsCases
}  // namespace
