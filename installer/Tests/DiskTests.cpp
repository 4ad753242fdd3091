/*
 * Checks the disk tools and disk queries on image files: partition tables are really written and
 * read back, while mounts and external commands are mostly just recorded. The DiskImage fixture
 * supplies an image, a root directory named by QRV_ROOT with its own etc/mtab, and a
 * RecordingRunner. Its tests change something through DiskTools, then look at it through
 * DiskDiagnostics or the recorded calls. What a test writes to etc/mtab decides what counts as
 * mounted, and that steers unmounting, formatting and deleting. Tests outside the fixture make
 * what they need themselves, and one of them also scripts the answers of udevadm.
 */
#include "TestSupport.h"

#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <gtest/gtest.h>
#include <parted/parted.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DiskTestsCases {

using namespace Qrv::ZoltLinuxTools;
using namespace InstallerTest;

namespace {

constexpr long long kTwoAndAHalfGiB = 2684354560LL; // 5,242,880 sectors

// Writes a fresh table of the given type with the given partitions
// (type, start, end) straight through libparted.
void MakeTable(const std::string& image, const char* tableType,
               const std::vector<std::tuple<PedPartitionType, PedSector, PedSector>>& parts)
{
    // The ASSERT macros return from the function they stand in, so this helper has to return void,
    // and a failure ends the helper but not the calling test.
    PedDevice* dev = ped_device_get(image.c_str());
    ASSERT_NE(dev, nullptr);
    // The fresh table lives in memory until the commit below and ignores what the image held,
    // which lets one test replace a GPT table by an msdos one.
    PedDisk* disk = ped_disk_new_fresh(dev, ped_disk_type_get(tableType));
    ASSERT_NE(disk, nullptr);
    for (const auto& [type, start, end] : parts) {
        // An extended partition is a container without a file system, hence the null type. The
        // list has to name it before its logical partitions, since those are placed inside an
        // extended partition that already exists.
        PedPartition* p = ped_partition_new(disk, type, type == PED_PARTITION_EXTENDED ? nullptr : ped_file_system_type_get("ext4"), start, end);
        ASSERT_NE(p, nullptr);
        // An exact constraint keeps libparted from moving the start or end to an alignment it
        // prefers, so a start of 63 stays 63. The constraint belongs to the caller and is freed
        // after use, while the added partition goes with the disk.
        PedConstraint* c = ped_constraint_exact(&p->geom);
        ASSERT_TRUE(ped_disk_add_partition(disk, p, c));
        ped_constraint_destroy(c);
    }
    ASSERT_TRUE(ped_disk_commit_to_dev(disk));
    ped_disk_destroy(disk);
    ped_device_destroy(dev);
}

// Probes the file from sector 0 over its full length, as one unpartitioned volume, and returns
// libparted's name for what it finds, such as "ext4". A file that cannot be opened and one whose
// content is not recognised give the same empty result.
std::string FsOnFile(const std::string& path)
{
    PedDevice* dev = ped_device_get(path.c_str());
    if (dev == nullptr) {
        return "";
    }
    std::string name;
    if (ped_device_open(dev)) {
        PedGeometry* geom = ped_geometry_new(dev, 0, dev->length);
        if (const PedFileSystemType* t = ped_file_system_probe(geom)) {
            name = t->name;
        }
        ped_geometry_destroy(geom);
        ped_device_close(dev);
    }
    ped_device_destroy(dev);
    return name;
}

// Members are built in the order of their declaration and destroyed in reverse: rec has to stand
// before scope, which is built from it, and scope and env are destroyed before the temporary
// directories.
class DiskImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = tmp / "disk.img";
        MakeImage(image, kTwoAndAHalfGiB);
        env = std::make_unique<ScopedEnv>("QRV_ROOT", root.Path());
        // An empty mount table says that nothing is mounted, which differs from having no table:
        // UnmountNeedsAMountTable shows that unmounting and formatting refuse when there is none.
        root.Write("etc/mtab", "");
    }

    TempDir tmp;
    TempDir root;
    std::string image;
    std::unique_ptr<ScopedEnv> env;
    std::shared_ptr<RecordingRunner> rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope {rec};
};

} // namespace

// The first partition starts at sector 63, a later one right behind the last, and the size is
// added to the start to give the end. The end sector belongs to the partition, so the length is
// one more than the size asked for: 63 + 4096512 = 4096575, and 4096575 - 63 + 1 = 4096513.
TEST_F(DiskImage, AppendsPrimaryPartitionsBehindEachOther)
{
    QRV_REQUIRE_ROOT();
    ASSERT_TRUE(DiskTools::CreateMsdosPartitionTable(image.c_str()));
    EXPECT_TRUE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str()));
    EXPECT_EQ(DiskDiagnostics::GetNbPrimaryPartitions(image.c_str()), 0);

    std::unique_ptr<Partition> p1(DiskTools::AppendPrimaryPartition(image.c_str(), "fat16", "4096512s"));
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->number, 1);
    EXPECT_EQ(p1->start, 63);
    EXPECT_EQ(p1->end, 4096575);
    EXPECT_EQ(p1->length, 4096513);
    EXPECT_EQ(p1->size, 4096513LL * 512);
    EXPECT_EQ(p1->fileSystem, ""); // not formatted yet
    EXPECT_FALSE(p1->mounted);

    std::unique_ptr<Partition> p2(DiskTools::AppendPrimaryPartition(image.c_str(), "ext4", "1000000"));
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->number, 2);
    EXPECT_EQ(p2->start, 4096576);
    // A size without "s" counts sectors as well, so this partition ends at 5096576.
    EXPECT_EQ(p2->end, 4096576 + 1000000);

    std::unique_ptr<Partition> p3(DiskTools::AppendPrimaryPartition(image.c_str(), "linux-swap(v1)", "100000s"));
    ASSERT_NE(p3, nullptr);
    // Reaching past the disk's end: cut at its last sector.
    std::unique_ptr<Partition> p4(DiskTools::AppendPrimaryPartition(image.c_str(), "ext4", "1000000s"));
    // The third partition covers 5096577 to 5196577, so this one starts at 5196578 and would end
    // at 6196578. The last sector is 5242880 - 1 = 5242879, which leaves it 46302 sectors.
    ASSERT_NE(p4, nullptr);
    EXPECT_EQ(p4->end, kTwoAndAHalfGiB / 512 - 1);

    // An msdos table holds at most four primary partitions, so a fifth is refused with a null
    // pointer.
    EXPECT_EQ(DiskTools::AppendPrimaryPartition(image.c_str(), "ext4", "10s"), nullptr);
    EXPECT_EQ(DiskDiagnostics::GetNbPrimaryPartitions(image.c_str()), 4);
    EXPECT_EQ(DiskTools::AppendPrimaryPartition(image.c_str(), "nosuchfs", "10s"), nullptr);

    std::unique_ptr<std::vector<Partition>> parts(DiskDiagnostics::GetPartitions(image.c_str()));
    ASSERT_EQ(parts->size(), 4U);
    EXPECT_EQ((*parts)[2].start, p2->end + 1);
    // The value is what lies behind the last partition: 5242880 - 5242879 = 1 sector of 512 bytes.
    // The 63 sectors ahead of the first partition are not counted.
    EXPECT_EQ(DiskDiagnostics::GetFreeSpace(image.c_str()), 512);

    // Partitions 1 and 4 only: the next one would start at 63 and overlap.
    ASSERT_TRUE(DiskTools::DeletePrimaryPartition(image.c_str(), 2));
    ASSERT_TRUE(DiskTools::DeletePrimaryPartition(image.c_str(), 3));
    EXPECT_EQ(DiskDiagnostics::GetNbPrimaryPartitions(image.c_str()), 2);
    EXPECT_EQ(DiskDiagnostics::GetPartition(image.c_str(), 2).number, -1);
    EXPECT_EQ(DiskTools::AppendPrimaryPartition(image.c_str(), "ext4", "10s"), nullptr);
}

// SetPartitionBootable reports whether it changed something, not whether the flag now has the
// wanted value. Setting a flag that is already set returns false, and so does naming partition 3,
// which does not exist.
TEST_F(DiskImage, BootFlagChangesOnlyWhenDifferent)
{
    QRV_REQUIRE_ROOT();
    ASSERT_TRUE(DiskTools::CreateMsdosPartitionTable(image.c_str()));
    std::unique_ptr<Partition> p1(DiskTools::AppendPrimaryPartition(image.c_str(), "fat16", "20000s"));
    ASSERT_NE(p1, nullptr);
    EXPECT_FALSE(p1->bootable);
    EXPECT_TRUE(DiskTools::SetPartitionBootable(image.c_str(), 1, true));
    EXPECT_TRUE(DiskDiagnostics::GetPartition(image.c_str(), 1).bootable);
    EXPECT_FALSE(DiskTools::SetPartitionBootable(image.c_str(), 1, true));
    EXPECT_FALSE(DiskTools::SetPartitionBootable(image.c_str(), 3, true));
    EXPECT_TRUE(DiskTools::SetPartitionBootable(image.c_str(), 1, false));
    EXPECT_FALSE(DiskDiagnostics::GetPartition(image.c_str(), 1).bootable);
}

// Takes one image through three states: no table, a GPT table, then an msdos table with logical
// partitions. The first checks need the image as SetUp left it, and each MakeTable call replaces
// the table before it.
TEST_F(DiskImage, ReadsOtherTablesAndMissingOnes)
{
    QRV_REQUIRE_ROOT();
    // No table at all.
    EXPECT_FALSE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str()));
    // With no table the count is -1, whereas a fresh msdos table counts 0, so the two states stay
    // distinct.
    EXPECT_EQ(DiskDiagnostics::GetNbPrimaryPartitions(image.c_str()), -1);
    Disk bare;
    PedDevice* dev = ped_device_get(image.c_str());
    ASSERT_NE(dev, nullptr);
    ConvertPedDisk(*dev, bare);
    ped_device_destroy(dev);
    EXPECT_EQ(bare.partitionTableType, "");
    EXPECT_EQ(bare.type, DiskType::File);
    EXPECT_EQ(bare.length, kTwoAndAHalfGiB / 512);
    EXPECT_EQ(bare.size, kTwoAndAHalfGiB);

    MakeTable(image, "gpt", {{PED_PARTITION_NORMAL, 2048, 4095}});
    EXPECT_FALSE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str()));
    Disk gpt;
    dev = ped_device_get(image.c_str());
    ConvertPedDisk(*dev, gpt);
    ped_device_destroy(dev);
    EXPECT_EQ(gpt.partitionTableType, "gpt");

    // A logical partition is described by a boot record that lies ahead of it inside the extended
    // one. The starts 10100 and 20100 leave room for it: sectors 10000 to 10099, and 20000 to
    // 20099.
    MakeTable(image, "msdos",
              {{PED_PARTITION_NORMAL, 63, 9999},
               {PED_PARTITION_EXTENDED, 10000, 99999},
               {PED_PARTITION_LOGICAL, 10100, 19999},
               {PED_PARTITION_LOGICAL, 20100, 29999}});
    std::unique_ptr<std::vector<Partition>> parts(DiskDiagnostics::GetPartitions(image.c_str()));
    std::vector<int> numbers;
    for (const auto& p : *parts) {
        numbers.push_back(p.number);
    }
    // Numbers 1 to 4 are kept for the table's own entries and logical partitions count from 5. The
    // extended partition is listed too, as number 2, while 3 and 4 are unused.
    EXPECT_EQ(numbers, (std::vector<int> {1, 2, 5, 6}));
    const Partition missing = DiskDiagnostics::GetPartition(image.c_str(), 3);
    EXPECT_EQ(missing.number, -1);
    EXPECT_EQ(missing.start, -1);
    EXPECT_EQ(missing.size, -1);
    EXPECT_FALSE(missing.bootable);
}

// FormatPartition takes its own set of type names: "linux-swap(v1)" works for
// AppendPrimaryPartition and "fat32" for MountPartition, yet both are refused here before a
// command runs. Disk and number are joined to the device name, so "/dev/sdz" and 1 give
// "/dev/sdz1".
TEST_F(DiskImage, FormattingCommands)
{
    struct Case {
        const char* type;
        const char* expected; // empty: nothing runs
        bool ok;
    };
    const Case cases[] = {
        {"fat16", "mkfs.fat -F 16 -n DOS /dev/sdz1", true},
        {"ext4", "mkfs.ext4 -L DOS -O ^64bit /dev/sdz1", true},
        {"linux-swap", "mkswap -L DOS /dev/sdz1", true},
        {"linux-swap(v1)", "", false},
        {"fat32", "", false},
    };
    for (const auto& c : cases) {
        // A recorder for each case keeps the calls of earlier cases out of the counts.
        auto r = std::make_shared<RecordingRunner>();
        ScopedRunner s(r);
        EXPECT_EQ(DiskTools::FormatPartition("/dev/sdz", 1, c.type, "DOS"), c.ok) << c.type;
        const auto lines = r->RunLines();
        if (*c.expected == '\0') {
            EXPECT_TRUE(lines.empty()) << c.type;
        } else {
            ASSERT_EQ(lines.size(), 1U) << c.type;
            EXPECT_EQ(lines[0], c.expected);
            EXPECT_FALSE(r->Calls()[0].asRoot);
        }
    }
    // A label with shell characters stays one argument.
    auto r = std::make_shared<RecordingRunner>();
    ScopedRunner s(r);
    EXPECT_TRUE(DiskTools::FormatPartition("/dev/sdz", 2, "ext4", "L; rm -rf /"));
    ASSERT_EQ(r->Calls().size(), 1U);
    // The arguments are the program, "-L", then the label, hence index 2. A joined command line
    // would not show whether the blanks had split the label.
    EXPECT_EQ(r->Calls()[0].argv[2], "L; rm -rf /");
    r->Fail("mkfs.ext4", "error");
    EXPECT_FALSE(DiskTools::FormatPartition("/dev/sdz", 2, "ext4", "LINUX"));
}

TEST_F(DiskImage, RealFormattingOnPartitionImages)
{
    // The partition device of disk "<tmp>/part.img" number 1 is the file
    // "<tmp>/part.img1": the real tools only ever see these files.
    const std::string disk = tmp / "part.img";
    MakeImage(disk + "1", 64LL << 20);
    MakeImage(disk + "2", 32LL << 20);
    // Lets the two named programs really run; otherwise no file system would be written and
    // FsOnFile would find nothing.
    rec->RunForReal("mkfs.fat");
    rec->RunForReal("mkfs.ext4");
    EXPECT_TRUE(DiskTools::FormatPartition(disk.c_str(), 1, "fat16", "DOS"));
    EXPECT_TRUE(DiskTools::FormatPartition(disk.c_str(), 2, "ext4", "LINUX"));
    EXPECT_EQ(FsOnFile(disk + "1"), "fat16");
    EXPECT_EQ(FsOnFile(disk + "2"), "ext4");
}

// The recorder mounts nothing, so neither mounting nor unmounting alters the etc/mtab text. That
// is why partition 1 still counts as mounted in the error cases at the end.
TEST_F(DiskImage, MountAndUnmount)
{
    EXPECT_TRUE(DiskTools::MountPartition("/dev/sdz", 1, "fat32", "/mnt/DOS", true));
    EXPECT_TRUE(DiskTools::MountPartition("/dev/sdz", 2, "ext4", "/mnt/SYS", false));
    rec->mountError = EBUSY;
    EXPECT_FALSE(DiskTools::MountPartition("/dev/sdz", 2, "ext4", "/mnt/SYS", false));
    auto calls = rec->Calls();
    // The mount that failed with EBUSY is recorded too, hence three calls.
    ASSERT_EQ(calls.size(), 3U);
    // A recorded mount lists device, directory and file system type. "fat32" becomes "vfat", the
    // name Linux mounts it by, while "ext4" stays as it is; the last argument of MountPartition
    // decides about MS_SYNCHRONOUS.
    EXPECT_EQ(calls[0].argv, (CommandLine {"/dev/sdz1", "/mnt/DOS", "vfat"}));
    EXPECT_EQ(calls[0].flags, static_cast<unsigned long>(MS_SYNCHRONOUS));
    EXPECT_EQ(calls[1].argv, (CommandLine {"/dev/sdz2", "/mnt/SYS", "ext4"}));
    EXPECT_EQ(calls[1].flags, 0UL);

    // Partition 1 is mounted twice, so unmounting it takes two calls. "/dev/sdz11" begins with
    // "/dev/sdz1": a comparison by prefix would unmount /mnt/eleven as well.
    root.Write("etc/mtab", "/dev/sdz1 /mnt/DOS vfat rw 0 0\n"
                           "/dev/sdz2 /mnt/SYS ext4 rw 0 0\n"
                           "/dev/sdz1 /mnt/other vfat rw 0 0\n"
                           "/dev/sdz11 /mnt/eleven vfat rw 0 0\n");
    EXPECT_TRUE(DiskDiagnostics::IsPartitionMounted("/dev/sdz", 1));
    EXPECT_FALSE(DiskDiagnostics::IsPartitionMounted("/dev/sdz", 3));
    EXPECT_TRUE(DiskDiagnostics::IsDirectoryMounted("/mnt/SYS"));
    EXPECT_FALSE(DiskDiagnostics::IsDirectoryMounted("/mnt/USB"));
    EXPECT_TRUE(DiskDiagnostics::IsDirectoryMountedOn("/mnt/DOS", "/dev/sdz", 1));
    EXPECT_FALSE(DiskDiagnostics::IsDirectoryMountedOn("/mnt/DOS", "/dev/sdz", 2));
    EXPECT_FALSE(DiskDiagnostics::IsDirectoryMountedOn("/mnt/SYS", "/dev/sdz", 1));

    auto r = std::make_shared<RecordingRunner>();
    {
        ScopedRunner s(r);
        EXPECT_TRUE(DiskTools::UmountPartition("/dev/sdz", 1));
        EXPECT_TRUE(DiskTools::UmountDirectory("/mnt/SYS"));
        // A directory that is not mounted counts as success without an unmount call, so it is
        // absent from the targets below.
        EXPECT_TRUE(DiskTools::UmountDirectory("/mnt/not-mounted"));
    }
    std::vector<std::string> targets;
    for (const auto& c : r->Calls()) {
        targets.push_back(c.argv[0]);
    }
    EXPECT_EQ(targets, (std::vector<std::string> {"/mnt/DOS", "/mnt/other", "/mnt/SYS"}));

    struct Case {
        int error;
        bool ok;
    };
    // EINVAL from an unmount says that the target is no mount point, so the wanted state is
    // already reached. EBUSY means it is still in use and stays a failure.
    for (const Case c : {Case {EINVAL, true}, Case {EBUSY, false}}) {
        auto f = std::make_shared<RecordingRunner>();
        f->umountError = c.error;
        ScopedRunner s(f);
        EXPECT_EQ(DiskTools::UmountPartition("/dev/sdz", 1), c.ok) << c.error;
    }
}

TEST_F(DiskImage, UnmountNeedsAMountTable)
{
    std::remove((root / "etc/mtab").c_str());
    // Neither "/etc/mtab" nor the kernel's list: nothing can tell.
    EXPECT_FALSE(DiskTools::UmountPartition("/dev/sdz", 1));
    EXPECT_FALSE(DiskTools::FormatPartition("/dev/sdz", 1, "ext4", "LINUX"));
    EXPECT_TRUE(rec->Calls().empty());
    // The kernel's list serves when "/etc/mtab" is missing.
    root.Write("proc/self/mounts", "/dev/sdz1 /mnt/DOS vfat rw 0 0\n");
    EXPECT_TRUE(DiskTools::UmountPartition("/dev/sdz", 1));
    ASSERT_EQ(rec->Calls().size(), 1U);
    EXPECT_EQ(rec->Calls()[0].argv[0], "/mnt/DOS");
}

TEST_F(DiskImage, DeletingUnmountsEveryMountFirst)
{
    QRV_REQUIRE_ROOT();
    ASSERT_TRUE(DiskTools::CreateMsdosPartitionTable(image.c_str()));
    std::unique_ptr<Partition> p(DiskTools::AppendPrimaryPartition(image.c_str(), "ext4", "20000s"));
    ASSERT_NE(p, nullptr);
    // The device name of partition 1 is the image path with "1" behind it. It is listed at two
    // directories, and the one delete call has to unmount both.
    root.Write("etc/mtab", image + "1 /mnt/a ext4 rw 0 0\n" + image + "1 /mnt/b ext4 rw 0 0\n");
    EXPECT_TRUE(DiskTools::DeletePrimaryPartition(image.c_str(), 1));
    ASSERT_EQ(rec->Calls().size(), 2U);
    EXPECT_EQ(rec->Calls()[1].argv[0], "/mnt/b");
    EXPECT_EQ(DiskDiagnostics::GetNbPrimaryPartitions(image.c_str()), 0);
    EXPECT_FALSE(DiskTools::DeletePrimaryPartition(image.c_str(), 1));
}

// Of six allowed paths two remain, in the order of the list. The others drop out for a different
// reason each: a USB bus, being the disk mounted at /mnt/USB, a failed udevadm call, and a file
// that does not exist.
TEST(DiskDiscovery, OffersOnlyInternalDisksWithAUdevRecord)
{
    QRV_REQUIRE_ROOT();
    TempDir tmp;
    TempDir root;
    ScopedEnv env("QRV_ROOT", root.Path());
    const std::string internal = tmp / "internal.img";
    const std::string usb = tmp / "usb.img";
    const std::string key = tmp / "key.img";
    const std::string noUdev = tmp / "noudev.img";
    const std::string second = tmp / "second.img";
    for (const auto& p : {internal, usb, key, noUdev, second}) {
        MakeImage(p, 16LL << 20);
    }
    ASSERT_TRUE(DiskTools::CreateMsdosPartitionTable(internal.c_str()));
    // The installation key reports an ATA bus, but it is the disk of /mnt/USB.
    root.Write("etc/mtab", key + "1 /mnt/USB vfat ro 0 0\n");

    auto rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope(rec);
    rec->On("udevadm", [&](const CommandLine& argv, std::ostream& out) {
        // The device name is the last argument of the udevadm command, and returning false makes
        // the command fail for that device.
        const std::string& dev = argv.back();
        if (dev == noUdev) {
            return false;
        }
        out << "DEVNAME=" << dev << "\nID_BUS=" << (dev == usb ? "usb" : "ata") << "\nID_SERIAL=abc=def\n";
        return true;
    });
    InstallerSettings::SetDeviceAllowList({internal, usb, key, noUdev, tmp / "missing.img", second});
    std::unique_ptr<std::vector<Disk>> disks(DiskDiagnostics::GetDisks());
    // The allow list is not tied to an object of this test and would outlast it. It is replaced
    // before the next assertion, because a failing ASSERT leaves the function at once.
    InstallerSettings::SetDeviceAllowList({"/nonexistent/installer-test-device"});

    ASSERT_EQ(disks->size(), 2U);
    EXPECT_EQ((*disks)[0].path, internal);
    EXPECT_EQ((*disks)[0].partitionTableType, "msdos");
    EXPECT_EQ((*disks)[0].udevProperties.at("ID_SERIAL"), "abc=def");
    EXPECT_EQ((*disks)[0].size, 16LL << 20);
    EXPECT_EQ((*disks)[1].path, second);
    EXPECT_EQ((*disks)[1].partitionTableType, "");
    const auto lines = rec->RunLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "udevadm info --query property --name " + internal);
}

// A line is split at its first "=", so the value "abc=def" stays whole. Lines without "=" or
// without a value are dropped, and a later line replaces an earlier one of the same name.
TEST(DiskDiscovery, UdevPropertyLines)
{
    std::istringstream in("ID_SERIAL=abc=def\nNOEQUALS\nEMPTY=\nID_BUS=ata\nID_BUS=usb\n=novalue\n");
    std::map<std::string, std::string> props;
    DiskDiagnostics::ParseUdevProperties(in, props);
    const std::map<std::string, std::string> expected = {{"ID_SERIAL", "abc=def"}, {"ID_BUS", "usb"}, {"", "novalue"}};
    EXPECT_EQ(props, expected);

    auto rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope(rec);
    rec->Fail("udevadm");
    Disk d;
    d.path = "/dev/sdz";
    d.udevProperties["KEEP"] = "1";
    // A failed udevadm call leaves the properties already in the map alone.
    EXPECT_FALSE(DiskDiagnostics::FillUdevProperties(d));
    EXPECT_EQ(d.udevProperties.size(), 1U);
}

TEST(DiskDiscovery, DiskTypeTexts)
{
    // The position in this array is the number of the DiskType value: "file" stands at index 5, so
    // value 5 prints as "file".
    const char* names[] = {"unknown", "scsi", "ide", "dac960", "cpqarray", "file",
                           "ataraid", "i2O", "ubd", "dasd", "viodasd", "sx8"};
    for (int i = 0; i < 12; ++i) {
        std::ostringstream out;
        out << static_cast<DiskType>(i);
        EXPECT_EQ(out.str(), names[i]);
    }
    std::ostringstream bad;
    // 12 is one past the last known value: nothing is written and the stream is put into its fail
    // state.
    bad << static_cast<DiskType>(12);
    EXPECT_TRUE(bad.fail());
    EXPECT_EQ(bad.str(), "");
}

TEST(DiskDiscovery, PathTests)
{
    TempDir tmp;
    tmp.MakeDir("dir");
    tmp.Write("file", "x");
    ASSERT_EQ(::symlink((tmp / "dir").c_str(), (tmp / "link").c_str()), 0);
    struct Case {
        std::string path;
        bool dir, file, link;
    };
    const Case cases[] = {
        {tmp / "dir", true, false, false},
        {tmp / "file", false, true, false},
        {tmp / "link", true, false, true},
        {tmp / "missing", false, false, false},
    };
    for (const auto& c : cases) {
        // IsDirectory follows a symbolic link and IsLink looks at the link itself, so "link"
        // counts as both.
        EXPECT_EQ(DiskDiagnostics::IsDirectory(c.path.c_str()), c.dir) << c.path;
        EXPECT_EQ(DiskDiagnostics::IsFile(c.path.c_str()), c.file) << c.path;
        EXPECT_EQ(DiskDiagnostics::IsLink(c.path.c_str()), c.link) << c.path;
        EXPECT_FALSE(DiskDiagnostics::IsBlockDevice(c.path.c_str())) << c.path;
    }
    EXPECT_GT(DiskDiagnostics::GetMountedPartitionFreeSpace(tmp.Path().c_str()), 0U);
    // A failure gives the largest 64-bit value, not 0. A caller has to test for it before
    // comparing sizes, or a missing directory looks like endless space.
    EXPECT_EQ(DiskDiagnostics::GetMountedPartitionFreeSpace((tmp / "missing").c_str()), ~uint64_t {0});
}

TEST(DiskFiles, CreateDirectories)
{
    TempDir tmp;
    EXPECT_TRUE(DiskTools::CreateDirectories((tmp / "a/b/c").c_str()));
    EXPECT_TRUE(DiskDiagnostics::IsDirectory((tmp / "a/b/c").c_str()));
    // CreateDirectories accepts a path that already exists, while CreateDirectory returns false
    // for one.
    EXPECT_TRUE(DiskTools::CreateDirectories((tmp / "a/b/c").c_str()));
    EXPECT_FALSE(DiskTools::CreateDirectory((tmp / "a").c_str()));
    EXPECT_TRUE(DiskTools::CreateDirectory((tmp / "d").c_str()));
    tmp.Write("f", "x");
    // errno is cleared so that an old value cannot pass for the result. "f" is a regular file, so
    // nothing can be created below it, and ENOTDIR has to survive until CreateDirectories returns.
    errno = 0;
    EXPECT_FALSE(DiskTools::CreateDirectories((tmp / "f/g/h").c_str()));
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(DiskFiles, CopyFileReportsEveryFailure)
{
    TempDir tmp;
    const std::string big(200000, 'q');
    tmp.Write("src", big);
    tmp.Write("empty", "");
    EXPECT_TRUE(DiskTools::CopyFile((tmp / "src").c_str(), (tmp / "dst").c_str()));
    EXPECT_EQ(tmp.Read("dst"), big);
    // Copying an empty file over the 200000 bytes of the first copy shows that the destination is
    // cut to the new length.
    EXPECT_TRUE(DiskTools::CopyFile((tmp / "empty").c_str(), (tmp / "dst").c_str()));
    EXPECT_EQ(tmp.Read("dst"), "");
    EXPECT_FALSE(DiskTools::CopyFile((tmp / "missing").c_str(), (tmp / "dst2").c_str()));
    EXPECT_FALSE(DiskTools::CopyFile((tmp / "src").c_str(), (tmp / "no/dir/dst").c_str()));
    // A destination that takes no data (the "full disk" device).
    EXPECT_FALSE(DiskTools::CopyFile((tmp / "src").c_str(), "/dev/full"));
}

TEST(DiskFiles, DeleteAllFiles)
{
    auto fill = [](const TempDir& t) {
        t.Write("top/cfg00001.lin", "1");
        t.Write("top/notes.txt", "n");
        t.Write("top/sub/cfg00002.lin", "2");
        t.Write("top/sub/readme.txt", "r");
        t.Write("top/only/cfg00003.lin", "3");
    };
    {
        TempDir t;
        fill(t);
        // top/sub stays because readme.txt does not fit the pattern, while top/only is removed
        // once its one file is gone.
        EXPECT_TRUE(DiskTools::DeleteAllFiles((t / "top").c_str(), "\\w+\\.lin", true));
        EXPECT_FALSE(DiskDiagnostics::IsFile((t / "top/cfg00001.lin").c_str()));
        EXPECT_FALSE(DiskDiagnostics::IsFile((t / "top/sub/cfg00002.lin").c_str()));
        EXPECT_TRUE(DiskDiagnostics::IsFile((t / "top/notes.txt").c_str()));
        EXPECT_TRUE(DiskDiagnostics::IsFile((t / "top/sub/readme.txt").c_str()));
        EXPECT_FALSE(DiskDiagnostics::IsDirectory((t / "top/only").c_str()));
    }
    {
        TempDir t;
        fill(t);
        // Without a pattern everything below the directory goes, but the directory itself stays.
        EXPECT_TRUE(DiskTools::DeleteAllFiles((t / "top").c_str(), true));
        EXPECT_TRUE(DiskDiagnostics::IsDirectory((t / "top").c_str()));
        EXPECT_FALSE(DiskDiagnostics::IsDirectory((t / "top/sub").c_str()));
        EXPECT_FALSE(DiskDiagnostics::IsFile((t / "top/notes.txt").c_str()));
    }
    {
        TempDir t;
        fill(t);
        // Not recursive: a subdirectory cannot be unlinked.
        EXPECT_FALSE(DiskTools::DeleteAllFiles((t / "top").c_str(), false));
        EXPECT_FALSE(DiskTools::DeleteAllFiles((t / "missing").c_str(), true));
    }
}

}  // namespace DiskTestsCases
}  // namespace
