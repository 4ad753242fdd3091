// The storage snapshot and its views against the stand-in management service.
#include <QRV/STRV/Api/System.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>

#include <gtest/gtest.h>

#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SystemTestsCases {

namespace {

using namespace QRV::STRV;
using namespace std::chrono_literals;
using Api::Management::Cmd;
using Api::Management::Disk;
using Api::Management::Partition;
using Api::Management::System;
using Api::Management::Tray;
using Sim::PeerBoards::StorageUnitBoard;

// One number identifies the drive throughout: it is the world wide number, the serial number's
// suffix and the position. Passing 0 makes a drive that the views treat as not valid.
Data::DiskImpl::Disk MakeDrive(std::uint64_t wwn, Data::DiskImpl::State state = Data::DiskImpl::Ok,
                               std::uint8_t temperature = 40,
                               Data::DiskImpl::DeviceType type = Data::DiskImpl::DirectAccess)
{
    Data::DiskImpl::BaseInfo info;
    info.SetWorldWideNumber(wwn);
    info.SetSerialNumber("SN" + std::to_string(wwn));
    info.SetVendor("VEND");
    info.SetModel("M1");
    info.SetRevision("R1");
    info.SetCapacityInLba(2000000000ull);
    info.SetLBASize(512);
    info.SetPowerOnTime(61);
    info.SetPosition(static_cast<std::uint32_t>(wwn));
    info.SetState(state);
    info.SetDeviceType(type);
    info.GetTemperature().current = temperature;
    return Data::DiskImpl::Disk(info, Data::DiskImpl::Stats());
}

// A 0 among the numbers stands for an empty slot. The parity is fixed at 1, whatever parity the
// partition around the tray is given. The default 1500000000 bytes are deliberately no whole
// number of gigabytes, which the sums over several trays rely on.
Data::TrayImpl::Tray MakeTray(std::vector<std::uint64_t> wwns, std::uint64_t toRebuild = 0,
                              std::uint64_t avBlocks = 1000, std::uint64_t bytes = 1500000000ull)
{
    Data::TrayImpl::BaseInfo info;
    info.SetDisksWWN(std::move(wwns));
    info.SetAVCapacityInBlocks(avBlocks);
    info.SetCapacityInBytes(bytes);
    info.SetAVCapacityInBytes(bytes);
    info.SetParity(1);
    info.SetBlockSize(8u << 20);
    Data::TrayImpl::Stats stats;
    stats.SetNbBlocksToRebuild(toRebuild);
    return Data::TrayImpl::Tray(info, stats);
}

// The defaults describe trays of three drives, one of them parity, and at most two trays, printed
// as "2 x (2+1)". Trays are taken by value and moved into the partition, so callers can pass
// temporaries.
Data::Partition MakePartition(std::uint32_t id, std::vector<Data::TrayImpl::Tray> trays,
                              std::vector<std::uint64_t> spares = {}, std::uint32_t raidSize = 3,
                              std::uint32_t parity = 1)
{
    Data::Partition p;
    p.SetId(id);
    p.SetRaidSize(raidSize);
    p.SetRaidParity(parity);
    p.SetBlockSize(8u << 20);
    p.SetMaxNumberOfTrays(2);
    for (auto& t : trays)
        p.AddTray(std::move(t));
    for (auto s : spares)
        p.AddSpare(s);
    return p;
}

// Gives each test its own running board and a System connected to it. Tests set up what the board
// reports, refresh, and then query the snapshot, which does not see a change on the board before
// the next refresh.
class Snapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The board has to be running before its endpoint is handed to the System. A failed
        // assertion here makes the test framework skip the test body, so no test runs with a null
        // system.
        ASSERT_GT(board.Start(), 0);
        system = std::make_unique<System>(board.Endpoint());
        system->GetChannel().SetDefaultTimeout(2000);
    }

    // Declared before system and so destroyed after it: the board outlives the client connected to
    // it.
    StorageUnitBoard board;
    std::unique_ptr<System> system;
};

TEST_F(Snapshot, RefreshDataRunsFourRefreshesInOrderEvenAfterAFailure)
{
    board.SetVersion(Data::Version(2, 1, 0, "r"));
    board.SetDrives({MakeDrive(1)});
    ASSERT_TRUE(system->RefreshData());
    EXPECT_EQ(board.Served(), (std::vector<int>{0, 5, 4, 14}));

    board.SetFailure(Cmd::IdGetVersion);
    EXPECT_FALSE(system->RefreshData());
    // The board's list goes on growing over both refreshes. The second run of four shows that the
    // failed version request did not keep the other sections from being fetched.
    EXPECT_EQ(board.Served(), (std::vector<int>{0, 5, 4, 14, 0, 5, 4, 14}));
    EXPECT_EQ(system->GetVersion().GetMajor(), 0u);       // emptied
    EXPECT_EQ(system->GetRawDrives().GetItems().size(), 1u); // kept
}

TEST_F(Snapshot, FailedSectionIsEmptiedAndTheNextRefreshReconnects)
{
    board.SetDrives({MakeDrive(1), MakeDrive(2)});
    board.SetLogChannels({Data::LogChannel("raid", 2)});
    ASSERT_TRUE(system->RefreshDisks());
    ASSERT_TRUE(system->RefreshLogInfo());

    system->GetChannel().SetDefaultTimeout(100);
    // The answer takes 300 ms and the caller waits only 100, so this refresh fails by timeout and
    // not by an error reply.
    board.SetDelay(Cmd::IdGetDisksInfo, 300ms);
    EXPECT_FALSE(system->RefreshDisks());
    EXPECT_TRUE(system->GetRawDrives().GetItems().empty());
    // Only the section whose refresh failed is emptied; the log channels fetched earlier stay.
    EXPECT_EQ(system->GetLogs().GetItems().size(), 1u);

    board.ClearFaults();
    system->GetChannel().SetDefaultTimeout(2000);
    // The test makes no call to reconnect after the timeout: the refresh itself has to recover,
    // and must deliver both drives again.
    EXPECT_TRUE(system->RefreshDisks());
    EXPECT_EQ(system->GetRawDrives().GetItems().size(), 2u);
}

TEST_F(Snapshot, CopiesHeldByReadersSurviveARefresh)
{
    board.SetDrives({MakeDrive(1, Data::DiskImpl::Ok, 30)});
    ASSERT_TRUE(system->RefreshDisks());
    // Plain auto makes these values copies even where a getter returns a reference. The refresh
    // below may therefore replace the snapshot's drives while the copy still shows drive 1 at 30
    // degrees.
    const auto drives = system->GetAllDrives();
    const auto raw = system->GetRawDrives();
    board.SetDrives({MakeDrive(7, Data::DiskImpl::Ok, 60), MakeDrive(8)});
    ASSERT_TRUE(system->RefreshDisks());
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].GetWorldWideNumber(), 1u);
    EXPECT_EQ(drives[0].GetTemperature().current, 30);
    EXPECT_EQ(raw.GetItems().size(), 1u);
    EXPECT_EQ(system->GetAllDrives().size(), 2u);
}

TEST_F(Snapshot, QueriesWithoutPartitionOrDrive)
{
    ASSERT_TRUE(system->RefreshData());
    // As long as the snapshot holds no partition, a drive passes as a spare, although the number
    // of spares is 0: the two answers are not derived from each other.
    EXPECT_TRUE(system->IsSpare(Disk(MakeDrive(5))));
    EXPECT_EQ(system->GetNbOfSpares(), 0u);
    EXPECT_EQ(system->GetNbOfIncompleteTrays(), 0u);
    // Both flags are outputs that tell why a system is not viable. Having no partition at all is
    // reported as having no tray, not as missing drives.
    bool noTray = false, missing = false;
    EXPECT_FALSE(system->IsViable(noTray, missing));
    EXPECT_TRUE(noTray);
    EXPECT_FALSE(missing);
    EXPECT_NE(system->PrintSystemState().find("  No partition found !!! \n"), std::string::npos);
    // With no drive to look at, the minimum is 255, the largest 8-bit value, and not 0. Callers
    // must not take it for a reading.
    EXPECT_EQ(system->GetMinTemperature(), 255);
    EXPECT_EQ(system->GetAverageTemperature(), 0);
    EXPECT_EQ(system->GetMaxTemperature(), 0);
}

TEST_F(Snapshot, TemperaturesOverValidDrivesOnly)
{
    // Only drives 1 and 2 count: the third has number 0 and the fourth is an enclosure. Had they
    // counted, the extremes would be 20 and 99. The average of 30 and 45 is 37.5, cut to 37.
    board.SetDrives({MakeDrive(1, Data::DiskImpl::Ok, 30), MakeDrive(2, Data::DiskImpl::Ok, 45),
                     MakeDrive(0, Data::DiskImpl::Ok, 99), MakeDrive(3, Data::DiskImpl::Ok, 20, Data::DiskImpl::EnclosureServices)});
    ASSERT_TRUE(system->RefreshDisks());
    EXPECT_EQ(system->GetMinTemperature(), 30);
    EXPECT_EQ(system->GetAverageTemperature(), 37);
    EXPECT_EQ(system->GetMaxTemperature(), 45);
}

TEST_F(Snapshot, LookupsAndQueries)
{
    board.SetDrives({MakeDrive(1), MakeDrive(2), MakeDrive(3), MakeDrive(4, Data::DiskImpl::Bad), MakeDrive(5),
                     MakeDrive(9, Data::DiskImpl::Ok, 35, Data::DiskImpl::EnclosureServices)});
    // Trays are numbered through all partitions: {1, 2, 3} is 0, {4, 0, 5} is 1 and {5, 5, 5} in
    // partition 2 is 2. Drive 3 is both in a tray of partition 1 and a spare of partition 2.
    board.SetPartitions({MakePartition(1, {MakeTray({1, 2, 3}), MakeTray({4, 0, 5}, 10)}, {}),
                         MakePartition(2, {MakeTray({5, 5, 5}, 0, 7)}, {3})});
    ASSERT_TRUE(system->RefreshData());

    EXPECT_EQ(system->GetAllDrives().size(), 5u);
    EXPECT_EQ(system->GetAllEnclosures().size(), 1u);
    EXPECT_EQ(system->GetAllDrivesAndEnclosures().size(), 6u);
    EXPECT_TRUE(system->IsExpander(system->GetDisk(9)));
    EXPECT_TRUE(system->IsBad(system->GetDisk(4)));
    EXPECT_FALSE(system->IsBad(system->GetDisk(1)));
    // An unknown number gives an empty view to be tested with IsValid, not an error.
    EXPECT_FALSE(system->GetDisk(77).IsValid());

    // Being listed as a spare decides, even though drive 3 also sits in a tray.
    EXPECT_TRUE(system->IsSpare(system->GetDisk(3)));
    EXPECT_FALSE(system->IsSpare(system->GetDisk(1)));
    EXPECT_EQ(system->GetNbOfSpares(), 1u);
    // The tray counted is {4, 0, 5}, with its empty slot and 10 blocks to rebuild.
    EXPECT_EQ(system->GetNbOfIncompleteTrays(), 1u);

    EXPECT_TRUE(system->IsInTray(system->GetDisk(2)));
    EXPECT_FALSE(system->IsInTray(system->GetDisk(9)));
    // A drive without a number matches the first tray with an empty slot.
    EXPECT_TRUE(system->IsInTray(Disk()));
    EXPECT_EQ(system->GetTray(Disk()).GetIndex(), 1);

    EXPECT_EQ(system->GetTray(1, 1).GetIndex(), 1);
    // The arguments are the partition's id and the tray's place within that partition, while
    // GetIndex answers with the number over all partitions: the first tray of partition 2 comes
    // after two others, so it is 2.
    EXPECT_EQ(system->GetTray(2, 0).GetIndex(), 2);
    EXPECT_FALSE(system->GetTray(1, 2).IsValid()); // index equal to the number of trays
    EXPECT_FALSE(system->GetTray(8, 0).IsValid());
    // The tray is looked up by its content; one that equals no tray of the snapshot gives -1.
    EXPECT_EQ(system->GetTrayIndex(Tray(system.get(), MakeTray({6, 6, 6}))), -1);
    // An unknown id gives an empty partition with id 0, so the id has to be checked before the
    // result is used.
    EXPECT_EQ(system->GetPartition(8).GetId(), 0u);
    EXPECT_TRUE(system->GetPartition(8).GetTrays().empty());

    // Slots keep their places: {4, 0, 5} gives three entries with an invalid one in the middle, so
    // the position in the list is the slot number. Drive 4 is in state Bad and still valid, as
    // validity says nothing about health.
    const auto disks = system->GetTray(1, 1).GetDisks();
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_TRUE(disks[0].IsValid());
    EXPECT_FALSE(disks[1].IsValid());
    EXPECT_EQ(system->GetPartition(2).GetSpares()[0].GetWorldWideNumber(), 3u);

    // The configuration is derived from the partitions fetched, so the raid size 3 and the limit
    // of 2 trays are the values MakePartition set.
    const auto config = system->GetCurrentConfig().GetItems();
    ASSERT_EQ(config.size(), 2u);
    EXPECT_EQ(config[1].GetId(), 2u);
    EXPECT_EQ(config[1].GetRaidMaxSize(), 3u);
    EXPECT_EQ(config[1].GetMaxNumberOfTrays(), 2u);

    system->Clear();
    EXPECT_TRUE(system->GetPartitions().empty());
    EXPECT_TRUE(system->GetRawDrives().GetItems().empty());
    EXPECT_TRUE(system->RefreshData()); // the channel reconnects after Clear
}

TEST_F(Snapshot, IsViableCases)
{
    board.SetDrives({MakeDrive(1), MakeDrive(2), MakeDrive(3)});
    struct Case {
        const char* what;
        std::vector<Data::Partition> partitions;
        bool viable;
        bool noTray;
        bool missing;
    };
    // A tray may lack as many drives as its parity covers, here one: {1, 0, 3} passes, {1, 0, 0}
    // does not. Numbers the unit does not report count as lacking too, so {1, 8, 9} is two short.
    // A partition without tray raises its flag but does not spoil the result while another has a
    // complete tray. The last row fails with neither flag set.
    const Case cases[] = {
        {"complete tray", {MakePartition(1, {MakeTray({1, 2, 3})})}, true, false, false},
        {"one slot empty, parity covers it", {MakePartition(1, {MakeTray({1, 0, 3})})}, true, false, false},
        {"two slots empty", {MakePartition(1, {MakeTray({1, 0, 0})})}, false, false, true},
        {"drive unknown to the unit", {MakePartition(1, {MakeTray({1, 8, 9})})}, false, false, true},
        {"partition without tray", {MakePartition(1, {}), MakePartition(2, {MakeTray({1, 2, 3})})}, true, true, false},
        {"trays list no drive", {MakePartition(1, {MakeTray({})}, {}, 1, 1)}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.SetPartitions(c.partitions);
        ASSERT_TRUE(system->RefreshData());
        // Declared inside the loop, so a flag raised in one row cannot carry over into the next.
        bool noTray = false, missing = false;
        EXPECT_EQ(system->IsViable(noTray, missing), c.viable);
        EXPECT_EQ(noTray, c.noTray);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST_F(Snapshot, SetConfigurationAppendsNewIdsAndReplacesInPlace)
{
    board.SetPartitions({MakePartition(1, {}), MakePartition(2, {})});
    ASSERT_TRUE(system->RefreshPartitions());

    // The whole configuration is sent, not just the changed entry: the board ends up with both
    // partitions, id 1 still in first place with its new raid size 6, and id 2 untouched.
    ASSERT_TRUE(system->SetConfiguration(Data::PartitionConfig(1, 6, 2, 4u << 20, 3)));
    auto config = board.Configuration();
    ASSERT_EQ(config.size(), 2u);
    EXPECT_EQ(config[0].GetId(), 1u);
    EXPECT_EQ(config[0].GetRaidMaxSize(), 6u);
    EXPECT_EQ(config[1].GetId(), 2u);

    ASSERT_TRUE(system->SetConfiguration(Data::PartitionConfig(5, 4, 1, 8u << 20, 1)));
    config = board.Configuration();
    ASSERT_EQ(config.size(), 3u);
    EXPECT_EQ(config[2].GetId(), 5u);

    // Clearing the video drives sends the configuration the snapshot knows.
    ASSERT_TRUE(system->ClearVideoDisks());
    // The snapshot was last refreshed when the unit had partitions 1 and 2, and SetConfiguration
    // did not update it. The list sent here therefore has two entries, and id 5 is gone from the
    // board again.
    EXPECT_EQ(board.Configuration().size(), 2u);
    EXPECT_EQ(board.Served().back(), 3);

    ASSERT_TRUE(system->SetTestVersion(true));
    EXPECT_TRUE(board.IsTestVersion());
}

TEST_F(Snapshot, SimulateConfigUsesTheDrivesSection)
{
    const Data::PartitionConfig config(1, 2, 1, 8u << 20, 4);
    EXPECT_EQ(system->SimulateConfig(config).first, 0u); // nothing fetched yet
    board.SetDrives({MakeDrive(1), MakeDrive(2), MakeDrive(3), MakeDrive(4), MakeDrive(5)});
    ASSERT_TRUE(system->RefreshDisks());
    // The expected value comes from calling the tray builder directly on the raw drives, so the
    // check is that the snapshot passes on its own drives section, whatever numbers the builder
    // returns.
    EXPECT_EQ(system->SimulateConfig(config), Data::TrayImpl::Build::SimulateTrayBuilding(system->GetRawDrives(), config));
}

TEST_F(Snapshot, WritesFromTwoThreadsGoOnTheirOwnChannels)
{
    board.SetLogChannels({Data::LogChannel("a", 0), Data::LogChannel("b", 0)});
    // Both writers count into it, hence atomic. The threads only count, and the test's own thread
    // does the checking after the joins.
    std::atomic<int> failures{0};
    // Each thread raises its own log channel from level 1 to 20, so a final level of 20 on both
    // shows that neither writer's last request was lost or overtaken by an older one.
    auto writer = [&](const char* name) {
        for (std::uint32_t level = 1; level <= 20; ++level)
            if (!system->ChangeLogChannel(Data::LogChannel(name, level)))
                ++failures;
    };
    // Until both joins below, use only EXPECT: an ASSERT that fails would return from the test
    // with the threads still joinable, and their destructors would end the process.
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    // The refresher keeps its own channel busy meanwhile.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(system->RefreshLogInfo());
    // The joins must come before the checks, so that all writes are done, and before the function
    // ends, because the lambda refers to its local variables.
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(board.LogChannels()[0].Level, 20u);
    EXPECT_EQ(board.LogChannels()[1].Level, 20u);
}

TEST(SnapshotChannels, TwoSnapshotsInOneThreadUseTheirOwnUnit)
{
    StorageUnitBoard first, second;
    ASSERT_GT(first.Start(), 0);
    ASSERT_GT(second.Start(), 0);
    first.SetLogChannels({Data::LogChannel("a", 0)});
    second.SetLogChannels({Data::LogChannel("a", 0)});
    System one(first.Endpoint()), two(second.Endpoint());
    // Both units have a channel of the same name and are written from one thread. If that thread
    // used a single connection for both snapshots, the first unit would end at level 5 and the
    // second would stay at 0.
    ASSERT_TRUE(one.ChangeLogChannel(Data::LogChannel("a", 3)));
    ASSERT_TRUE(two.ChangeLogChannel(Data::LogChannel("a", 5)));
    EXPECT_EQ(first.LogChannels()[0].Level, 3u);
    EXPECT_EQ(second.LogChannels()[0].Level, 5u);
}

TEST_F(Snapshot, StateReport)
{
    board.SetVersion(Data::Version(2, 1, 3, "r7"));
    board.SetDrives({MakeDrive(1), MakeDrive(2), MakeDrive(3), MakeDrive(4, Data::DiskImpl::Bad)});
    board.SetPartitions({MakePartition(1, {MakeTray({1, 0, 2})}, {3}), MakePartition(2, {})});
    ASSERT_TRUE(system->RefreshData());
    // Follows from MakeDrive: 2000000000 blocks of 512 bytes are 1024 * 10^9 bytes, and 61 minutes
    // of power-on time print as 1h1m.
    const std::string d1 = "WWN 0x0000000000000001 VEND M1 SN1 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m";
    EXPECT_EQ(system->GetDisk(1).Print(), d1);
    // The text is compared as a whole, so spaces and line ends count as well. In "2 x (2+1) 8 MB"
    // stand the tray limit, the data and parity drives, and the block size of 8 << 20 bytes. A
    // label such as [0-1] is tray 0, slot 1, and the empty slot keeps its line.
    const std::string expected = "Storvas Vs 2.1.3.r7\n"
                                 "Current system info\n"
                                 "Partition 1 : 2 x (2+1) 8 MB\n"
                                 " [0-0] : " + d1 + "\n"
                                 " [0-1] : Not present\n"
                                 " [0-2] : WWN 0x0000000000000002 VEND M1 SN2 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m\n"
                                 " [Spare] : WWN 0x0000000000000003 VEND M1 SN3 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m\n"
                                 "[Failed] : WWN 0x0000000000000004 VEND M1 SN4 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m\n"
                                 "Partition 2 : 2 x (2+1) 8 MB\n"
                                 " No tray found !!! \n"
                                 "[OK] : " + d1 + "\n"
                                 "[OK] : WWN 0x0000000000000002 VEND M1 SN2 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m\n"
                                 "[OK] : WWN 0x0000000000000003 VEND M1 SN3 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m\n"
                                 "[Failed] : WWN 0x0000000000000004 VEND M1 SN4 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m\n"
                                 "[Failed] : WWN 0x0000000000000004 VEND M1 SN4 Fw R1 (1024 GB LBA 512) POT 0Y0M0D1h1m\n";
    EXPECT_EQ(system->PrintSystemState(), expected);
}

// --- views ---

TEST(StorageViews, EmptyViewsAndSumsOverNoTray)
{
    EXPECT_FALSE(Disk().IsValid());
    const Tray tray(nullptr);
    EXPECT_FALSE(tray.IsValid());
    EXPECT_TRUE(tray.GetDisks().empty());
    EXPECT_EQ(tray.GetIndex(), -1);
    // The tray has drive numbers but no snapshot to look them up in, so the list is empty instead
    // of holding two invalid drives.
    EXPECT_TRUE(Tray(nullptr, MakeTray({1, 2})).GetDisks().empty()); // unbound

    // The spare 4 cannot be resolved without a snapshot either. The sums need none, as they come
    // from the tray data, and are 0 without trays.
    const Partition partition(nullptr, MakePartition(1, {}, {4}));
    EXPECT_EQ(partition.GetCapacityInBytes(), 0u);
    EXPECT_EQ(partition.GetCapacityInGB(), 0u);
    EXPECT_EQ(partition.GetAVCapacityInBytes(), 0u);
    EXPECT_EQ(partition.GetAVCapacityInGB(), 0u);
    EXPECT_EQ(partition.GetAVCapacityInBlocks(), 0u);
    EXPECT_EQ(partition.GetNbBlocksToRebuild(), 0u);
    EXPECT_TRUE(partition.GetSpares().empty());
}

TEST(StorageViews, SumsAddTheTruncatedPerTrayGigabytes)
{
    // Both trays keep the default 1500000000 bytes; only the blocks differ, 10 and 20 available, 3
    // and 4 to rebuild.
    const Partition partition(nullptr, MakePartition(1, {MakeTray({1}, 3, 10), MakeTray({2}, 4, 20)}));
    EXPECT_EQ(partition.GetCapacityInBytes(), 3000000000u);
    EXPECT_EQ(partition.GetCapacityInGB(), 2u); // 1 + 1, not 3
    EXPECT_EQ(partition.GetAVCapacityInBlocks(), 30u);
    EXPECT_EQ(partition.GetNbBlocksToRebuild(), 7u);
}

TEST(StorageViews, RebuildRatio)
{
    struct Case {
        std::uint64_t toRebuild;
        std::uint64_t avBlocks;
        bool rebuilding;
        unsigned ratio;
    };
    // The ratio is the percentage already done, cut to a whole number: 5 of 1000 blocks left is
    // 99.5 percent and gives 99, so a tray still rebuilding does not show 100. With no available
    // blocks there is nothing to divide by, and the tray counts as complete even with 7 blocks to
    // rebuild.
    const Case cases[] = {
        {0, 1000, false, 100}, {5, 1000, true, 99}, {500, 1000, true, 50}, {1000, 1000, true, 0}, {7, 0, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toRebuild);
        const Tray tray(nullptr, MakeTray({1}, c.toRebuild, c.avBlocks));
        EXPECT_EQ(tray.IsRebuilding(), c.rebuilding);
        EXPECT_EQ(tray.GetRebuildRatio(), c.ratio);
    }
}

TEST(StorageViews, TrayEqualityIgnoresTheBinding)
{
    // Never refreshed in this test; it serves only as a binding that differs from nullptr.
    System snapshot("tcp://127.0.0.1:1");
    const Tray bound(&snapshot, MakeTray({1, 2, 3}, 5));
    EXPECT_TRUE(bound == Tray(nullptr, MakeTray({1, 2, 3}, 5)));
    EXPECT_FALSE(bound == Tray(nullptr, MakeTray({1, 2, 4}, 5)));
    // The statistics take part in the comparison: the same drives with 6 blocks to rebuild instead
    // of 5 make a different tray.
    EXPECT_FALSE(bound == Tray(nullptr, MakeTray({1, 2, 3}, 6)));
    EXPECT_TRUE(bound == MakeTray({1, 2, 3}, 5));
    EXPECT_FALSE(Tray(nullptr) == MakeTray({1}));
}

} // namespace

}  // namespace SystemTestsCases
}  // namespace
