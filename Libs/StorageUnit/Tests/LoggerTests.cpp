// Text reports of the storage records, as golden texts.
#include <QRV/STRV/Data/Logger.h>

#include <gtest/gtest.h>

#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace LoggerTestsCases {

using namespace QRV::STRV::Data;

namespace {

// Vendor, model and revision stay empty, which is why the expected lines for these drives have
// runs of blanks: the separators are printed even around empty texts.
DiskImpl::Disk Drive(std::uint64_t wwn, std::uint32_t position, const std::string& serial,
                     DiskImpl::State state = DiskImpl::Ok, DiskImpl::DeviceType type = DiskImpl::DirectAccess)
{
    DiskImpl::BaseInfo b;
    b.SetWorldWideNumber(wwn);
    b.SetPosition(position);
    b.SetSerialNumber(serial);
    b.SetState(state);
    b.SetDeviceType(type);
    return DiskImpl::Disk(b, DiskImpl::Stats());
}

// A drive with its printed fields filled. The temperature 38 is set in the base record and in the
// statistics, and Print shows it once on the position line and once on the lifetime line.
DiskImpl::Disk DriveA()
{
    DiskImpl::BaseInfo b;
    b.SetWorldWideNumber(0xAA);
    b.SetVendor("V");
    b.SetModel("M");
    b.SetSerialNumber("SA");
    b.SetRevision("R");
    b.SetLBASize(512);
    b.SetCapacityInLba(1953525168ull);
    b.SetPowerOnTime(61);
    b.SetWeekOfManufacture("12");
    b.SetYearOfManufacture("2020");
    b.SetPosition(1);
    b.SetPrimaryDefect(4);
    b.SetGrownDefect(5);
    b.GetTemperature().current = 38;
    b.SetState(DiskImpl::Ok);
    DiskImpl::Stats s;
    s.SetTemperature(38);
    s.SetMinLifeTimeTemperature(20);
    s.SetMaxLifeTimeTemperature(51);
    return DiskImpl::Disk(b, s);
}

// A WWN of 0 marks a slot without a disk. The number of slots printed follows this list, not the
// RAID size of the partition.
TrayImpl::Tray MakeTray(std::vector<std::uint64_t> wwns, std::uint32_t parity, std::uint64_t rebuild = 0,
                        bool disconnect = false)
{
    TrayImpl::BaseInfo b;
    b.SetDisksWWN(std::move(wwns));
    b.SetParity(parity);
    b.SetShouldDisconnectMandatoryDrive(disconnect);
    TrayImpl::Stats s;
    s.SetNbBlocksToRebuild(rebuild);
    return TrayImpl::Tray(b, s);
}

} // namespace

TEST(StorageReports, PowerOnTime)
{
    struct Case {
        unsigned long long minutes;
        const char* text;
    };
    // A year has 365 days and a month 30. For 1000000 minutes, one year takes 525600 and leaves
    // 474400; ten months take 432000 and leave 42400; 29 days take 41760 and leave 640, which is
    // 10 h 40 m. In the last row 256 years wrap to 0 and the remaining 61 minutes give 1h1m.
    const Case cases[] = {
        {0, "0Y0M0D0h0m"},
        {525600, "1Y0M0D0h0m"},
        {1000000, "1Y10M29D10h40m"},
        {256ull * 525600 + 61, "0Y0M0D1h1m"}, // years are kept in 8 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(Logger::PrintPowerOnTime(c.minutes), c.text) << c.minutes;
}

TEST(StorageReports, DriveTexts)
{
    const DiskImpl::Disk a = DriveA();
    EXPECT_EQ(Logger::PrintDiskSummary("> ", a.GetBaseInfo()),
              "> WWN 0x00000000000000aa V M SA Fw R (1000 GB LBA 512)");
    std::ostringstream os;
    os << a;
    EXPECT_EQ(os.str(), "WWN 0x00000000000000aa V M SA Fw R (1000 GB LBA 512)");
    EXPECT_EQ(Logger::PrintManufactured("", a.GetBaseInfo()), "12/2020");
    // The prefix opens each of the four lines, and the last one ends without a line break. The
    // transfer texts below do end with one.
    EXPECT_EQ(Logger::Print("> ", a), "> WWN 0x00000000000000aa V M SA Fw R (1000 GB LBA 512)\n"
                                      "> 0Y0M0D1h1m\n"
                                      "> Pos 1 PList 4 GList 5 Temp 38\n"
                                      "> Temp Current 38 Lifetime min 20 max 51");
}

TEST(StorageReports, TransferTexts)
{
    EXPECT_EQ(Logger::Print("L", SgList()), "L : 0 Items\n");

    SgList list;
    list.GetItems().emplace_back(0x100000000ull, 16u);
    // No ticket is passed to this constructor, and the report then shows 0xffffffff. The last
    // argument, 6, does not appear in the text.
    const ReadWriteRequest request(1, true, 2, 3, 4, list, 5, 6);
    EXPECT_EQ(Logger::Print("> ", request),
              "> Op. Write Ticket 0xffffffff Partition 1 BD 0x00000002 Offset 0x00000003 Size 0x00000004 Priority 5 \n"
              "> Mem : 1 Items\n"
              ">  [0] : Add 0x0000000100000000 Size 0x00000010 IsPointer No\n");
    // The two calls differ in one extra bool before the block number. That selects another
    // overload, and the text then says Rebuild instead of Read.
    EXPECT_EQ(Logger::Print("", 7, 1, false, 2, 3, 4, SgList(), 5).substr(0, 28), "Op. Read Ticket 0x00000007 P");
    EXPECT_EQ(Logger::Print("", 7, 1, false, false, 2, 3, 4, SgList(), 5).substr(0, 11), "Op. Rebuild");
}

TEST(StorageReports, SystemReportWithTwoPartitions)
{
    Collection<Partition> partitions;
    Partition p1;
    p1.SetId(1);
    p1.SetRaidSize(3);
    p1.SetRaidParity(1);
    p1.SetBlockSize(1 << 20);
    p1.SetMaxNumberOfTrays(2);
    // One empty slot is within parity 1, so the report says just "Incomplete". 0xF is in no drive
    // record and is printed as not found in the list.
    TrayImpl::Tray t = MakeTray({0xAA, 0, 0xF}, 1);
    // The base record is edited as a copy, and a new tray is built from it and the unchanged
    // statistics.
    TrayImpl::BaseInfo info = t.GetBaseInfo();
    info.SetCapacityInBytes(3000000000ull);
    info.SetAVCapacityInBytes(2000000000ull);
    info.SetAVCapacityInBlocks(100);
    p1.AddTray(TrayImpl::Tray(info, t.GetStats()));
    Partition p2;
    p2.SetId(2);
    p2.SetRaidSize(2);
    p2.SetRaidParity(1);
    p2.SetBlockSize(2 << 20);
    p2.SetMaxNumberOfTrays(1);
    p2.AddTray(MakeTray({0xBB}, 1, 5, true));
    // Two empty slots exceed parity 0, which brings the note about too many missing disks. This is
    // also the second tray of a partition whose maximum is 1: both are printed, while the heading
    // keeps the configured 1.
    p2.AddTray(MakeTray({0, 0}, 0));
    partitions.GetItems() = {p1, p2};

    Collection<DiskImpl::Disk> disks;
    // The drives are handed over out of position order; those outside the trays are expected at
    // positions 0, 2 and 5.
    disks.GetItems() = {Drive(0xEE, 5, "SE", DiskImpl::Ok, DiskImpl::EnclosureServices), Drive(0xBB, 2, "SB"),
                        Drive(0, 0, "SC", DiskImpl::Bad), DriveA()};

    const std::string lineA = "WWN 0x00000000000000aa V M SA Fw R (1000 GB LBA 512) POT 0Y0M0D1h1m - Pos 1 - 12/2020";
    const std::string lineB = "WWN 0x00000000000000bb   SB Fw  (0 GB LBA 0) POT 0Y0M0D0h0m - Pos 2 - /";
    const std::string lineE = "WWN 0x00000000000000ee   SE Fw  (0 GB LBA 0) POT 0Y0M0D0h0m - Pos 5 - /";
    // Drive 0xBB is listed as a spare under partition 1 although a tray of partition 2 holds it,
    // while 0xAA, placed in partition 1, is not repeated under partition 2. Block sizes are
    // printed in units of 2^20 bytes, tray capacities in units of 10^9.
    const std::string want =
        "Current system info: YQ4\n"
        "Partition 1 : 2 x (2+1) 1MB\n"
        "Tray 0 Capacity 3 GB (AV 2 GB) -> 100 BD - Tray is Incomplete - 0 BD to Rebuild \n"
        "[ 0- 0] : " + lineA + "\n"
        "[ 0- 1] : Not present\n"
        "[ 0- 2] : WWN 0x000000000000000f Not found in list of disks\n"
        "[ Bad ] : No info - Pos 0\n"
        "[Spare] : " + lineB + "\n"
        "[Expander] : " + lineE + "\n"
        "Partition 2 : 1 x (1+1) 2MB\n"
        "Tray 0 Capacity 0 GB (AV 0 GB) -> 0 BD - Tray is Complete!! At least 1 disk should have been disconnected !! - 5 BD to Rebuild \n"
        "[ 0- 0] : " + lineB + "\n"
        "Tray 1 Capacity 0 GB (AV 0 GB) -> 0 BD - Tray is Incomplete (Too many bad or missing disks to be operational)  - 0 BD to Rebuild \n"
        "[ 1- 0] : Not present\n"
        "[ 1- 1] : Not present\n"
        "[ Bad ] : No info - Pos 0\n"
        "[Expander] : " + lineE + "\n";
    EXPECT_EQ(Logger::PrintSystemInfo(partitions, disks), want);

    // State marks of drives in no tray.
    struct Case {
        DiskImpl::Disk drive;
        const char* mark;
    };
    // State 2 has no mark, so its line starts directly with the WWN. Device type 5 is marked
    // Unknown even though the state is Ok.
    const Case cases[] = {
        {Drive(1, 0, "", DiskImpl::NotMounted), "[Not Mounted] : "},
        {Drive(1, 0, "", DiskImpl::NoPartition), "[Ok-No Partition] : "},
        {Drive(1, 0, "", DiskImpl::Unknown), "[Unknown] : "},
        {Drive(1, 0, "", static_cast<DiskImpl::State>(2)), ""},
        {Drive(1, 0, "", DiskImpl::Ok, static_cast<DiskImpl::DeviceType>(5)), "[Unknown] : "},
    };
    // Drives are listed below a partition, so one default partition is needed to get a line for
    // them.
    Collection<Partition> one;
    one.GetItems().emplace_back();
    for (const auto& c : cases) {
        Collection<DiskImpl::Disk> d;
        d.GetItems() = {c.drive};
        const std::string text = Logger::PrintSystemInfo(one, d);
        const std::string head = "Current system info: YQ4\nPartition 0 : 0 x (0+0) 0MB\n";
        // This must hold before the next line cuts the text: the mark is whatever stands between
        // the heading and the first "WWN".
        ASSERT_EQ(text.substr(0, head.size()), head);
        EXPECT_EQ(text.substr(head.size(), text.find("WWN") - head.size()), c.mark);
    }
}

}  // namespace LoggerTestsCases
}  // namespace
