// The monitoring answer: SFP ports, per-machine records and the network record.
#include "KlvFixture.h"

#include <QRV/Tevo/DataModel/Monitoring.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MonitoringTestsCases {

using namespace QRV::Tevo::DataModel;
using namespace KlvTest;
using namespace std::chrono_literals;

namespace {
// Gives each counter its own offset from the base, so two counters that change places no longer
// compare equal. Sfp(5), for instance, has CRC error 6 and link status 12.
SFPInfo Sfp(std::uint32_t base)
{
    SFPInfo s;
    s.SetCrcError(base + 1);
    s.SetOverflowError(base + 2);
    s.SetGenError(base + 3);
    s.SetPacketCounter(base + 4);
    s.SetPauseCounter(base + 5);
    s.SetPacketDropped(base + 6);
    s.SetLinkStatus(base + 7);
    s.SetHpsMacAddress(MacAddress(0x0011223344550000ull + base));
    s.SetFpgaMacAddress(MacAddress(0x00AABBCCDDEE0000ull + base));
    return s;
}

// The id goes in twice, as the machine id of the local bandwidth and as the bully master. The base
// goes into the SFPs, the sync reference, the message bandwidth and the bitmap, so two records
// with one id and different bases still differ.
LocalMonitoringInfo Machine(const char* id, std::uint32_t base)
{
    LocalMonitoringInfo m;
    // With the bases 10 apart, the counters of the two SFPs do not overlap: base + 1 to base + 7,
    // then base + 11 to base + 17.
    m.SetSFPs({Sfp(base), Sfp(base + 10)});
    TevoBandwidthInfo bw;
    bw.SetLocal(BandwidthInfo(id, 1_Bs, 2_Bs, 3_Bs));
    bw.SetConnectedMachines({BandwidthInfo("peer", 4_Bs, 0_Bs, 5_Bs)});
    m.SetLocalBandwidthInfo(bw);
    m.SetStorageBandwidthInfo(StorageBandwidthInfo(6_Bs, 7_Bs, 8_Bs));
    TevoSyncDebug sync;
    sync.SetGlobalReference(base);
    sync.SetState(TevoSyncDebug::Synchronized);
    m.SetSyncInfo(sync);
    m.SetBullyInfo(BullyDebug(BullyDebug::Elected, id));
    ServiceInfo service;
    service.SetBwInfo(MessageBandwidthInfo(1_Bs, 1_Bs, base));
    service.SetPeers({RttInfos("peer", RttInfo(1ns, 2ns, 3ns, 4), RttInfo())});
    m.SetMessagingInfo(MessagingInfo(service, service));
    TevoDataAccessListDebug filter;
    filter.SetFilteringMode(TevoDataAccessListDebug::WhiteList);
    filter.SetMachineBitmap(base);
    m.SetDataAccessFilterList(filter);
    return m;
}
} // namespace

TEST(Monitoring, SfpImage)
{
    for (endian order : Orders) {
        const auto bytes = Encode(SFPInfo(), order);
        // Nine items with an 8-byte header each make 72 bytes, seven 4-byte counters add 28 and
        // two 8-byte MAC addresses 16: 116.
        EXPECT_EQ(bytes.size(), 116u);
        // The target starts with non-default values, so a field the decoder skipped would show in
        // the comparison below.
        SFPInfo back = Sfp(1);
        EXPECT_TRUE(Decode(back, bytes, order));
        EXPECT_EQ(back, SFPInfo());
    }
}

TEST(Monitoring, RoundTrips)
{
    CheckRoundTrip(Sfp(100), Sfp(200));
    CheckRoundTrip(Machine("A", 1), Machine("B", 2));
    NetworkMonitoringInfo n, o;
    n.SetInfos({Machine("A", 1), Machine("B", 2)});
    n.SetDbSize(1234);
    // The duration is signed and has to keep its sign on the way through the bytes.
    n.SetMaxTimeToTransferDbToASingleMachine(-5ns);
    // 99 s is 99,000,000,000 ns, more than 32 bits can hold, so a truncated value would not come
    // back equal.
    n.SetMaxTimeToTransferDbToAllMachines(99s);
    o.SetInfos({Machine("C", 3)});
    o.SetDbSize(1);
    o.SetMaxTimeToTransferDbToASingleMachine(1ns);
    o.SetMaxTimeToTransferDbToAllMachines(2ns);
    CheckRoundTrip(n, o);
}

TEST(Monitoring, MergeAndLookUp)
{
    NetworkMonitoringInfo n;
    n.SetInfos({Machine("A", 1), Machine("B", 2)});
    // The overload for one record searches by node id: a known id has its record replaced, which
    // keeps the size at 2, and a new id is appended at the end.
    n.SetInfos(Machine("A", 9));
    ASSERT_EQ(n.GetInfosOfMachines().size(), 2u);
    EXPECT_EQ(n.GetInfosOfMachines()[0], Machine("A", 9)); // replaced in place
    n.SetInfos(Machine("C", 3));
    ASSERT_EQ(n.GetInfosOfMachines().size(), 3u);
    EXPECT_EQ(n.GetInfosOfMachines()[2].GetNodeId(), "C");
    // An id and its prefix are different machines.
    n.SetInfos(Machine("AB", 4));
    EXPECT_EQ(n.GetInfosOfMachines().size(), 4u);

    EXPECT_EQ(n.GetInfosOfMachine("B"), Machine("B", 2));
    EXPECT_EQ(n.GetInfosOfMachine("AB").GetNodeId(), "AB");
    // An unknown id gives a default record and no error, so a caller has to look at the node id to
    // tell a miss from a hit.
    const LocalMonitoringInfo none = n.GetInfosOfMachine("Z");
    EXPECT_TRUE(none.GetNodeId().empty());
    EXPECT_TRUE(none.GetSFPs().empty());
    EXPECT_EQ(none, LocalMonitoringInfo());
}

TEST(Monitoring, Orderings)
{
    NetworkMonitoringInfo a, b;
    a.SetMaxTimeToTransferDbToASingleMachine(-1ns);
    EXPECT_LT(a, b); // a negative duration is smaller than zero
    b.SetDbSize(1);
    a.SetDbSize(2);
    // The database size outranks the single-machine transfer time: a still holds -1 ns, which
    // alone would make it the smaller one.
    EXPECT_LT(b, a);
    EXPECT_LT(Sfp(1), Sfp(2));
    SFPInfo mac1, mac2;
    // Addresses compare as unsigned numbers. Read as a signed 64-bit value, all ones would be -1
    // and sort below zero.
    mac2.SetFpgaMacAddress(MacAddress(~0ull));
    EXPECT_LT(mac1, mac2);
    // Machine records order by the KLV order: SFPs first, then the local bandwidth.
    LocalMonitoringInfo m1 = Machine("Z", 1), m2 = Machine("A", 1);
    // Sfp(0) is lower in each field than Sfp(1), the first SFP of m2, so the order is settled
    // there and the ids, where "Z" would be the larger, have no say.
    m1.SetSFPs({Sfp(0)});
    EXPECT_LT(m1, m2); // a prefix of the SFP list
    // The same base gives equal SFP lists, so the machine id in the local bandwidth decides.
    EXPECT_LT(Machine("A", 1), Machine("B", 1));
}

TEST(Monitoring, MalformedInput)
{
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        // "LinkStatus" before "CrcError": the same as the written order.
        const auto items = SplitItems(Encode(Sfp(5), order), order);
        // Items are numbered from 0 in written order: 6 is the link status and 7 the HPS address.
        // Moving item 6 to the front shows that the decoder finds items by key and not by
        // position.
        std::vector<std::uint8_t> swapped = items[6];
        for (std::size_t i = 0; i < items.size(); ++i)
            if (i != 6)
                swapped.insert(swapped.end(), items[i].begin(), items[i].end());
        SFPInfo s;
        EXPECT_TRUE(Decode(s, swapped, order));
        EXPECT_EQ(s, Sfp(5));

        // "HpsMac" of length 4: false, the address kept, the rest read.
        Klv bad(order);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (i != 7)
                bad.Append(items[i]);
        bad.Scalar(Keys::HpsMac, std::uint32_t(1));
        s = SFPInfo();
        // 77 is neither the default nor the encoded address, so finding it afterwards proves that
        // the field was not touched.
        s.SetHpsMacAddress(MacAddress(77));
        EXPECT_FALSE(Decode(s, bad.Get(), order));
        EXPECT_EQ(s.GetHpsMacAddress().Get(), 77u);
        EXPECT_EQ(s.GetFpgaMacAddress(), Sfp(5).GetFpgaMacAddress());
        EXPECT_EQ(s.GetLinkStatus(), 12u);

        // The machine record without its SFP items, then with "2 with only entry 2".
        const auto machineItems = SplitItems(Encode(Machine("A", 1), order), order);
        Klv rest(order);
        for (const auto& item : machineItems) {
            std::uint32_t key;
            // Copied byte by byte because an item's data need not be aligned for a 32-bit read.
            // The key is in the order under test and is turned into the host's before it is
            // compared.
            std::memcpy(&key, item.data(), 4);
            key = QRV::Generic::Serialization::Detail::ToOrder(key, order);
            // Two SFPs are written as three items, a count and the elements numbered 1 and 2, and
            // all three have to go.
            if (key != QRV::Generic::Serialization::Detail::CollectionCountKey(Keys::SFPs) &&
                key != QRV::Generic::Serialization::Detail::CollectionElementKey(Keys::SFPs, 1) &&
                key != QRV::Generic::Serialization::Detail::CollectionElementKey(Keys::SFPs, 2))
                rest.Append(item);
        }
        // The target starts with two SFPs. A missing count makes the result false and empties the
        // list, but the items after it are still read.
        LocalMonitoringInfo m = Machine("X", 7);
        EXPECT_FALSE(Decode(m, rest.Get(), order));
        EXPECT_TRUE(m.GetSFPs().empty());
        EXPECT_EQ(m.GetNodeId(), "A");
        EXPECT_EQ(m.GetBullyInfo().GetMaster(), "A");

        Klv sfp(order);
        sfp.Append(Encode(Sfp(3), order));
        Klv twoOnlySecond(order);
        // The count alone sets the length of the list. Element 2 goes to index 1, and index 0
        // stays a default SFP.
        twoOnlySecond.Count(Keys::SFPs, 2).Entry(Keys::SFPs, 2, sfp).Append(rest.Get());
        m = LocalMonitoringInfo();
        EXPECT_FALSE(Decode(m, twoOnlySecond.Get(), order));
        ASSERT_EQ(m.GetSFPs().size(), 2u);
        EXPECT_EQ(m.GetSFPs()[0], SFPInfo());
        EXPECT_EQ(m.GetSFPs()[1], Sfp(3));

        // A machine id over 16 bytes deep inside: the item fails, the record reads on.
        Klv longLocal(order);
        longLocal.Append(Encode(BandwidthInfo("", 1_Bs, 1_Bs, 1_Bs), order));
        const auto withoutId = SplitItems(longLocal.Get(), order);
        Klv local(order);
        // Drops the last item, which has to be the machine id for this case to work; the
        // 17-character id then takes its place.
        for (std::size_t i = 0; i + 1 < withoutId.size(); ++i)
            local.Append(withoutId[i]);
        local.Text(Keys::MachineId, std::string(17, 'm'));
        Klv tevoBw(order);
        tevoBw.Nested(Keys::Local, local).Count(Keys::ConnectedMachines, 0);
        // The target has an id beforehand, so the empty id below shows that the oversized one
        // cleared it.
        m = Machine("keep", 1);
        EXPECT_FALSE(Decode(m, Klv(order).Count(Keys::SFPs, 0).Nested(Keys::LocalBw, tevoBw).Get(), order));
        EXPECT_TRUE(m.GetNodeId().empty());
        EXPECT_EQ(m.GetLocalBandwidthInfo().GetLocal().GetTxBandwidth(), 1_Bs);

        // Network record: a huge machine count and a nested length past the end.
        NetworkMonitoringInfo n;
        n.SetInfos({Machine("A", 1)});
        // The count is far beyond what the remaining bytes could hold, so the list ends up empty,
        // and the database size behind it is still read.
        EXPECT_FALSE(Decode(n, Klv(order).Count(Keys::Machines, 0xFFFFFFFF).Scalar(Keys::DbSize, std::uint32_t(3)).Get(), order));
        EXPECT_TRUE(n.GetInfosOfMachines().empty());
        EXPECT_EQ(n.GetDbSize(), 3u);
        Klv machine(order);
        machine.Append(Encode(Machine("A", 1), order));
        Klv cut(order);
        // The header announces one byte more than follows. The element is not read, but the count
        // of 1 stands and leaves one default record.
        cut.Count(Keys::Machines, 1)
            .Header(QRV::Generic::Serialization::Detail::CollectionElementKey(Keys::Machines, 1),
                    static_cast<std::uint32_t>(machine.Get().size() + 1))
            .Append(machine.Get());
        EXPECT_FALSE(Decode(n, cut.Get(), order));
        ASSERT_EQ(n.GetInfosOfMachines().size(), 1u);
        EXPECT_EQ(n.GetInfosOfMachines()[0], LocalMonitoringInfo());
        // The transfer times are 8-byte items.
        n.SetMaxTimeToTransferDbToAllMachines(5ns);
        // A 4-byte value under this key is refused, and the 5 ns set before stay.
        EXPECT_FALSE(Decode(n, Klv(order).Scalar(Keys::MaxTimeToTransferDbToAllMachines, std::uint32_t(1)).Get(), order));
        EXPECT_EQ(n.GetMaxTimeToTransferDbToAllMachines(), 5ns);
    }
}

}  // namespace MonitoringTestsCases
}  // namespace
