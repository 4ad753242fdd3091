// Tray and partition records, and the tray-building simulation.
#include "KlvBytes.h"

#include <QRV/STRV/Data/Partition.h>

#include <gtest/gtest.h>

#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TrayTestsCases {

using namespace QRV::STRV::Data;
using namespace QRV::STRV::Data::TrayImpl;
using namespace StorageTest;

namespace {

// Builds a tray's base record with one slot per entry, where a WWN of 0 stands for an empty slot
// that still counts towards the maximum.
TrayImpl::BaseInfo Slots(std::vector<std::uint64_t> wwns, std::uint32_t parity)
{
    TrayImpl::BaseInfo b;
    b.SetDisksWWN(std::move(wwns));
    b.SetParity(parity);
    return b;
}

// Raid groups of 10 with 2 parity drives, blocks of 32 KiB: 4096 bytes, or 8
// logical blocks of 512 bytes, on each drive.
const PartitionConfig kConfig(1, 10, 2, 32768, 4);
// 300 MiB held back on each drive, here 614400 sectors of 512 bytes.
constexpr std::uint64_t kReserveLba = 314572800 / 512;

// Adds the reserve to 8 sectors per wanted block, so with 512-byte sectors the drive offers
// exactly that many blocks of kConfig. The sector count does not follow lbaSize: with 4096-byte
// sectors the same 622400 sectors make a larger drive.
DiskImpl::Disk DriveOfBlocks(std::uint64_t blocks, std::uint32_t lbaSize = 512)
{
    DiskImpl::BaseInfo b;
    b.SetLBASize(lbaSize);
    b.SetCapacityInLba(kReserveLba + blocks * 8);
    return DiskImpl::Disk(b, DiskImpl::Stats());
}

// Each pair is a count and a size in blocks. Drives are appended in the order given, so {{9,
// 1000}, {1, 3000}} puts the large drive last.
Collection<DiskImpl::Disk> Drives(std::initializer_list<std::pair<int, std::uint64_t>> groups)
{
    Collection<DiskImpl::Disk> c;
    for (auto [count, blocks] : groups)
        for (int i = 0; i < count; ++i)
            c.GetItems().push_back(DriveOfBlocks(blocks));
    return c;
}

} // namespace

// The minimum holds when the filled slots reach the slots less the parity: {11, 0, 13} with parity
// 1 needs 3 - 1 = 2 and has 2. A tray with no slots is neither complete nor usable, although 0 of
// 0 are filled.
TEST(TrayRecords, CompletenessAndMinimumDrives)
{
    struct Case {
        std::vector<std::uint64_t> wwns;
        std::uint32_t parity;
        std::uint32_t nb, max;
        bool complete, minimum;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, false, false},
        {{11, 0, 13}, 1, 2, 3, false, true},
        {{11, 0, 0}, 1, 1, 3, false, false},
        {{11, 12, 13}, 0, 3, 3, true, true},
        {{0, 0}, 2, 0, 2, false, true},
        {{11, 0}, 5, 1, 2, false, false}, // a parity above the slots wraps to false
    };
    for (const auto& c : cases) {
        const auto b = Slots(c.wwns, c.parity);
        EXPECT_EQ(b.GetNbDisk(), c.nb);
        EXPECT_EQ(b.GetMaxNbDisk(), c.max);
        EXPECT_EQ(b.IsComplete(), c.complete);
        EXPECT_EQ(b.HasMinimumDriveAvailable(), c.minimum);
    }
}

TEST(TrayRecords, ReadAndClearRules)
{
    DiskImpl::Stats session;
    session.SetTemperature(40);
    TrayImpl::Stats stats;
    stats.SetNbBlocksToRebuild(7);
    stats.SetSessionStats(session);

    // Clear resets the counter only.
    TrayImpl::Stats cleared = stats;
    cleared.Clear();
    EXPECT_EQ(cleared.GetNbBlocksToRebuild(), 0u);
    EXPECT_EQ(cleared.GetSession().GetTemperature(), 40);

    // Without its session item the read fails, and the session keeps its values.
    TrayImpl::Stats partial = stats;
    // The counter falls from 7 to 0 rather than becoming 9: a failed read leaves the counter
    // cleared, not half read.
    EXPECT_FALSE(partial.FromKLV(Klv().U64("NbBlockstoRebuild", 9).bytes));
    EXPECT_EQ(partial.GetNbBlocksToRebuild(), 0u);
    EXPECT_EQ(partial.GetSession().GetTemperature(), 40);
    EXPECT_FALSE(partial.FromKLV(Klv().U64("NbBlocksToRebuild", 9).Item("SessionStats", session.ToKLV()).bytes))
        << "the key is spelt with a lower-case 'to'";
    ASSERT_TRUE(partial.FromKLV(Klv().U64("NbBlockstoRebuild", 9).Item("SessionStats", session.ToKLV()).bytes));
    EXPECT_EQ(partial.GetNbBlocksToRebuild(), 9u);

    // A tray without its statistics item is cleared whole.
    Tray tray(Slots({1, 2}, 1), stats);
    // The session temperature goes to 0 here, which Stats::Clear alone would not do, so the tray
    // has to replace its statistics and not just clear them.
    EXPECT_FALSE(tray.FromKLV(Klv().Item("BaseInfo", Slots({1, 2}, 1).ToKLV()).bytes));
    EXPECT_EQ(tray.GetBaseInfo().GetMaxNbDisk(), 0u);
    EXPECT_EQ(tray.GetStats().GetSession().GetTemperature(), 0);

    Tray back;
    // The 0 in the middle has to survive the round trip, since dropping it would shift the third
    // drive to another slot.
    ASSERT_TRUE(back.FromKLV(Tray(Slots({1, 0, 3}, 1), stats).ToKLV()));
    EXPECT_EQ(back.GetBaseInfo().GetDisksWWN(), (std::vector<std::uint64_t>{1, 0, 3}));
    EXPECT_EQ(back.GetStats().GetSession().GetTemperature(), 40);
}

// A drive's share of a block is the block size over the data drives: 32768 / (10 - 2) = 4096. With
// 2 drives and 2 parity there are no data drives, and the share is 0 instead of a division by
// zero.
TEST(TrayRecords, CapacityInBlocks)
{
    EXPECT_EQ(Build::GetSizeOnDiskPerBlock(kConfig), 4096u);
    EXPECT_EQ(Build::GetSizeOnDiskPerBlock(PartitionConfig(1, 2, 2, 32768, 1)), 0u);
    struct Case {
        const char* what;
        DiskImpl::Disk drive;
        PartitionConfig config;
        std::uint64_t blocks;
    };
    DiskImpl::BaseInfo small;
    small.SetLBASize(512);
    small.SetCapacityInLba(1000); // well below the 300 MiB reserve
    // The reserve is fixed in bytes, so its sector count depends on the sector size: 314572800 /
    // 4096 = 76800. A drive smaller than the reserve gives 0, where an unsigned subtraction would
    // wrap to a huge capacity.
    const Case cases[] = {
        {"1000 blocks", DriveOfBlocks(1000), kConfig, 1000},
        {"4 KiB sectors: one per block, 76800 held back", DriveOfBlocks(1000, 4096), kConfig, 622400 - 76800},
        {"no block size", DriveOfBlocks(1000, 0), kConfig, 0},
        {"below the reserve", DiskImpl::Disk(small, DiskImpl::Stats()), kConfig, 0},
        {"a slice of 0", DriveOfBlocks(1000), PartitionConfig(1, 2, 2, 32768, 1), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Build::ComputeCapacityInBlock(c.config, c.drive.GetBaseInfo()), c.blocks) << c.what;
}

// A tray may start short by up to its parity, so kConfig needs at least 8 drives for one.
TEST(TrayRecords, TrayBuildingSimulation)
{
    struct Case {
        const char* what;
        Collection<DiskImpl::Disk> drives;
        PartitionConfig config;
        // Trays built, then usable drives left over.
        std::pair<std::uint32_t, std::uint32_t> result;
    };
    // Seven usable drives are one short of the minimum. If the two without blocks were counted,
    // nine would build a tray.
    Collection<DiskImpl::Disk> withUnusable = Drives({{7, 1000}});
    withUnusable.GetItems().push_back(DriveOfBlocks(1000, 0));
    DiskImpl::BaseInfo small;
    small.SetLBASize(512);
    small.SetCapacityInLba(1000);
    withUnusable.GetItems().emplace_back(small, DiskImpl::Stats());
    // In the second case 19 drives fill two trays of 10 slots, so one of them runs with 9. An
    // impossible group size gives {0, 0}: its 25 drives are not even reported as left over.
    const Case cases[] = {
        {"25 alike: two trays, 5 left", Drives({{25, 1000}}), kConfig, {2, 5}},
        {"9 A, 9 B, 1 C: C joins the first tray", Drives({{9, 1000}, {9, 2000}, {1, 3000}}), kConfig, {2, 0}},
        {"one tray at most", Drives({{20, 1000}}), PartitionConfig(1, 10, 2, 32768, 1), {1, 10}},
        {"leftovers of two sizes build a tray", Drives({{5, 1000}, {5, 2000}}), kConfig, {1, 0}},
        {"drives without blocks take no part", withUnusable, kConfig, {0, 7}},
        {"parity not below the group size", Drives({{25, 1000}}), PartitionConfig(1, 2, 2, 32768, 4), {0, 0}},
        {"group size 0", Drives({{25, 1000}}), PartitionConfig(1, 0, 0, 32768, 4), {0, 0}},
        {"no drives", Collection<DiskImpl::Disk>(), kConfig, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Build::SimulateTrayBuilding(c.drives, c.config), c.result) << c.what;
}

TEST(PartitionRecord, SummaryLineAndLists)
{
    struct Case {
        std::uint32_t id, trays, size, parity, block;
        const char* text;
    };
    // The data drives are the size less the parity, 6 - 2 = 4. The megabytes are rounded down, so
    // one byte below 1 MiB prints as 0MB.
    const Case cases[] = {
        {2, 8, 6, 2, 4194304, "Partition 2 : 8 x (4+2) 4MB"},
        {1, 1, 5, 1, 1048575, "Partition 1 : 1 x (4+1) 0MB"},
    };
    for (const auto& c : cases) {
        Partition p;
        p.SetId(c.id);
        p.SetMaxNumberOfTrays(c.trays);
        p.SetRaidSize(c.size);
        p.SetRaidParity(c.parity);
        p.SetBlockSize(c.block);
        std::ostringstream os;
        os << p;
        EXPECT_EQ(os.str(), c.text);
    }

    Partition p;
    const Bytes empty = p.ToKLV();
    const auto items = SplitItems(empty);
    // Fixes the place of the count as the fifth item. The assertion comes first so that a moved
    // item is reported by its key and not as a byte difference.
    ASSERT_EQ(KeyOf(items[4]), QRV::Generic::Hash::Crc32_Runtime("Spares_Count"));
    EXPECT_EQ(items[4], Klv().U32("Spares_Count", 0).bytes);
    EXPECT_TRUE(p.FromKLV(empty));
    EXPECT_TRUE(p.GetSpares().empty());

    EXPECT_FALSE(p.ShouldDisconnectMandatoryDrive());
    TrayImpl::BaseInfo flagged;
    flagged.SetShouldDisconnectMandatoryDrive(true);
    p.AddTray(Tray());
    p.AddTray(Tray());
    // Only the last of three trays carries the flag, so the partition has to look through all of
    // them.
    p.AddTray(Tray(flagged, TrayImpl::Stats()));
    EXPECT_TRUE(p.ShouldDisconnectMandatoryDrive());
}

// Elements are numbered from 1, so each round removes the last of two and leaves a list shorter
// than was written.
TEST(PartitionRecord, MissingElementsClearThePartition)
{
    Partition p;
    p.SetId(3);
    p.AddSpare(1);
    p.AddSpare(2);
    p.AddTray(Tray(Slots({1}, 0), TrayImpl::Stats()));
    p.AddTray(Tray(Slots({2}, 0), TrayImpl::Stats()));
    const auto items = SplitItems(p.ToKLV());
    for (const char* drop : {"Trays_2", "Spares_2"}) {
        std::vector<Bytes> cut = items;
        std::erase_if(cut, [&](const Bytes& i) { return KeyOf(i) == QRV::Generic::Hash::Crc32_Runtime(drop); });
        // Makes sure exactly one item went. With a wrong key name nothing would be cut and the
        // read would rightly succeed.
        ASSERT_EQ(cut.size() + 1, items.size());
        // Starts from a filled copy, so the empty lists and the id of 0 show that the failed read
        // cleared them.
        Partition back = p;
        EXPECT_FALSE(back.FromKLV(Join(cut))) << drop;
        EXPECT_EQ(back.GetId(), 0u) << drop;
        EXPECT_TRUE(back.GetTrays().empty()) << drop;
        EXPECT_TRUE(back.GetSpares().empty()) << drop;
    }
}

}  // namespace TrayTestsCases
}  // namespace
