// The disk choice and partitioning steps on sparse image files, with the
// real partitioning and formatting tools acting on the images only.
#include "CursesFixture.h"
#include "ImageRunner.h"
#include "TestSupport.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/BootLoader.h"
#include "InstallerLib/InstallPackage.h"
#include "InstallerWizard/DiskSteps.h"
#include "InstallerWizard/InstallWizard.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <parted/parted.h>

#include <filesystem>
#include <functional>
#include <memory>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DiskStepTestsCases {

using namespace Qrv::Tavrolix::InstallerWizard;
using namespace InstallerTest;
using Qrv::Tavrolix::InstallerLib::BoardIdentityReader;
using Qrv::Tavrolix::InstallerLib::InstallPackage;
using Qrv::ZoltLinuxTools::Disk;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::DiskTools;
using Qrv::ZoltLinuxTools::InstallerSettings;
using Qrv::ZoltLinuxTools::Partition;

namespace {

// Lengths below are given in sectors and multiplied by this for image sizes: 9437184 * 512 is
// 4831838208 bytes, or 4.5 GiB.
constexpr long long kSector = 512;

// Adds to the curses screen and work folder of its base the files a format needs, a server
// identity that can be chosen, and disks that are image files. A test makes its image first, then
// hands the matching disk to a step, types the keys and runs the step.
class DiskSteps : public CursesSteps {
protected:
    void SetUp() override
    {
        // Must come first: the base class starts the screen, enters the work folder and writes the
        // empty mount table that the steps rely on.
        CursesSteps::SetUp();
        // A format is refused when a file it needs is absent, so each test starts with a complete
        // set and takes away what it wants to be missing.
        root.Write("mnt/USB/data/bootLinux.config", "DEFAULT TavrolixLinux\n");
        root.Write("mnt/USB/data/bootDosLinux.config", "DEFAULT TavrolixDos\n");
        root.Write("mnt/USB/data/QRVTavrolix.jpg", "jpg");
        root.MakeDir("mnt/DOS");
        // Boot loader files of this test alone.
        for (const char* module : Qrv::Tavrolix::InstallerLib::BootLoader::Modules) {
            root.Write(std::string("modules/") + module, module);
        }
        // Exactly the 440 bytes of boot code that a master boot record has room for.
        root.Write("mbr.bin", std::string(440, '\x33'));
        InstallerSettings::SetSyslinuxModuleDirectory(root / "modules");
        InstallerSettings::SetSyslinuxMbrImage(root / "mbr.bin");
        BoardIdentityReader::ResetForTests();
    }
    void TearDown() override
    {
        // The settings and the identity reader belong to the process, not to the fixture, so they
        // are reset here. The base class comes last because it leaves the work folder and closes
        // the screen.
        InstallerSettings::SetDeviceAllowList({"/nonexistent/installer-test-device"});
        BoardIdentityReader::ResetForTests();
        CursesSteps::TearDown();
    }

    std::string Image(const std::string& name, long long bytes)
    {
        const std::string path = work / name;
        MakeImage(path, bytes);
        // The list grows with each call and is set again as a whole, so images made earlier in the
        // test remain on offer; the menu test needs both of its disks.
        images_.push_back(path);
        InstallerSettings::SetDeviceAllowList(images_);
        return path;
    }
    // The server chassis: an older one keeps the FAT partition.
    void Chassis(const char* model)
    {
        root.Write("sys/class/dmi/id/bios_vendor", "American Megatrends Inc.\n");
        // This is the file the identity member is told to read. The models used below are padded
        // with spaces to six characters, inside the quotes.
        root.Write("identity", std::string("serial=1234\nchassis=\"") + model + "\"\n");
        // Reset after the files are written, so that an identity read earlier is not used in place
        // of the new one.
        BoardIdentityReader::ResetForTests();
    }
    // Finds the image in the disk list, which depends on the allow list, so Image must have been
    // called before. The result is a copy because the list is freed on return; an image that is
    // not listed gives a null pointer.
    static DiskPtr DiskOf(const std::string& image)
    {
        std::unique_ptr<std::vector<Disk>> disks(DiskDiagnostics::GetDisks());
        for (const auto& d : *disks) {
            if (d.path == image) {
                return std::make_shared<Disk>(d);
            }
        }
        return nullptr;
    }
    // Partitions made and formatted as a server disk has them: (file system
    // of the table, length in sectors, format type), in order.
    void Layout(const std::string& image, const std::vector<std::tuple<const char*, long long, const char*>>& parts)
    {
        // A new table drops the partitions of the previous call, so one image can take several
        // layouts in turn.
        ASSERT_TRUE(DiskTools::CreateMsdosPartitionTable(image.c_str()));
        for (const auto& [type, length, format] : parts) {
            // The size argument is one less than the number of sectors: a length of 2097152 is
            // passed as "2097151s", and the analysis then reports 2097152 again.
            std::unique_ptr<Partition> p(
                DiskTools::AppendPrimaryPartition(image.c_str(), type, (std::to_string(length - 1) + "s").c_str()));
            ASSERT_NE(p, nullptr) << type;
            const std::string fs = format;
            // FAT32 is made by calling mkfs.fat directly, on the image path followed by the
            // partition number. Other types go through FormatPartition, and an empty type leaves
            // the partition without a file system.
            if (fs == "fat32") {
                std::stringstream out;
                ASSERT_TRUE(runner->Run({"mkfs.fat", "-F", "32", image + std::to_string(p->number)}, out, false)) << out.str();
            } else if (!fs.empty()) {
                ASSERT_TRUE(DiskTools::FormatPartition(image.c_str(), p->number, format, "X")) << format;
            }
        }
    }
    // The first two paths do not exist, so the identity can come only from the file that Chassis
    // writes under the root.
    BoardIdentityReader identity {"/nonexistent/drivers/", "/nonexistent/ucode/", "/identity"};
    std::vector<std::string> images_;
};

TEST_F(DiskSteps, OneDiskIsChosenWithoutAMenu)
{
    QRV_REQUIRE_ROOT();
    // A disk of exactly the minimum size is accepted; the size limit test takes one sector less
    // and is refused.
    const std::string image = Image("only.img", SelectDiskStep::MinimumDiskSize);
    SelectDiskStep step;
    // No key is sent and the input is closed, so a menu shown by mistake would read end-of-input
    // instead of waiting.
    LastKeys("");
    EXPECT_TRUE(step.Run());
    ASSERT_TRUE(step.GetDisk());
    EXPECT_EQ(step.GetDisk()->path, image);
    EXPECT_NE(Log().find("Selected disk: " + image), std::string::npos);
}

TEST_F(DiskSteps, NoDiskFoundIsSaid)
{
    QRV_REQUIRE_ROOT();
    // The list names a file that is never made, which leaves no disk to offer.
    InstallerSettings::SetDeviceAllowList({work / "missing.img"});
    SelectDiskStep step;
    LastKeys("\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("No disk found"), std::string::npos) << Log();
}

TEST_F(DiskSteps, MenuChoiceAndEscapeKeepTheLastChoice)
{
    QRV_REQUIRE_ROOT();
    Image("a.img", 3LL << 30);
    const std::string b = Image("b.img", 3LL << 30);
    SelectDiskStep step;
    // Keys leaves the pipe open because the step runs a second time. One step down moves from
    // a.img to b.img.
    Keys(Down() + "\n");
    EXPECT_TRUE(step.Run());
    ASSERT_TRUE(step.GetDisk());
    EXPECT_EQ(step.GetDisk()->path, b);
    // The x chooses nothing and Escape leaves the menu. Run reports false but GetDisk still
    // returns the earlier choice, so a caller must look at the result of Run and not only at the
    // disk.
    LastKeys("x\x1b");
    EXPECT_FALSE(step.Run());
    ASSERT_TRUE(step.GetDisk());
    EXPECT_EQ(step.GetDisk()->path, b);
    EXPECT_NE(Log().find("No disk selected"), std::string::npos);
}

TEST_F(DiskSteps, DiskSizeLimit)
{
    QRV_REQUIRE_ROOT();
    // One sector under the minimum, the largest whole-sector size that must be refused.
    const std::string small = Image("small.img", SelectDiskStep::MinimumDiskSize - kSector);
    SelectDiskStep step;
    LastKeys("x\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("\t|\t3\t|\tThe disk " + small + " is too small for Tavrolix installation"), std::string::npos)
        << Log();
}

TEST_F(DiskSteps, AnalysisOfTheTable)
{
    QRV_REQUIRE_ROOT();
    const std::string image = Image("disk.img", 9437184LL * kSector);
    PartitionStep step(identity);
    step.SetDisk(DiskOf(image));

    // No table at all, then a GPT table: a fresh msdos table is needed.
    for (bool gpt : {false, true}) {
        // The first pass sees a blank image; the second writes the GPT table straight through
        // libparted. The PedDisk is destroyed before the PedDevice it refers to.
        if (gpt) {
            PedDevice* dev = ped_device_get(image.c_str());
            PedDisk* disk = ped_disk_new_fresh(dev, ped_disk_type_get("gpt"));
            ASSERT_TRUE(ped_disk_commit_to_dev(disk));
            ped_disk_destroy(disk);
            ped_device_destroy(dev);
        }
        EXPECT_FALSE(step.AnalyzePartitions());
        EXPECT_TRUE(step.createPartitionTable && step.createFatPartition && step.setFatBootable &&
                    step.createLinuxPartition && step.createSwapPartition);
        // A fresh table removes whatever was there, so no single partition needs to be deleted.
        EXPECT_FALSE(step.deletePartition1 || step.deletePartition2 || step.deletePartition3 || step.deletePartition4);
    }

    // A FAT32 partition of exactly 1 GiB and a swap of exactly 256 MiB pass;
    // only the boot flag is missing.
    Layout(image, {{"fat32", 2097152, "fat32"}, {"ext4", 2097153, "ext4"}, {"linux-swap(v1)", 524288, "linux-swap"}});
    // A missing boot flag is noted as work to do, yet the analysis still returns true: the
    // partitions can be used as they are.
    EXPECT_TRUE(step.AnalyzePartitions());
    EXPECT_TRUE(step.setFatBootable);
    EXPECT_FALSE(step.createPartitionTable);
    EXPECT_EQ(step.keptLength1, 2097152);
    EXPECT_EQ(step.keptLength3, 524288);

    // One sector less for partition 1: it and everything behind it go.
    Layout(image, {{"fat32", 2097151, "fat32"}, {"ext4", 2097153, "ext4"}, {"linux-swap(v1)", 524288, "linux-swap"}});
    EXPECT_FALSE(step.AnalyzePartitions());
    // Partitions 2 and 3 have the same lengths as in the layout that passed; they go only because
    // partition 1 has to be made again. No fourth one exists, so none is marked.
    EXPECT_TRUE(step.deletePartition1 && step.deletePartition2 && step.deletePartition3);
    EXPECT_FALSE(step.deletePartition4);
    EXPECT_TRUE(step.createFatPartition && step.createLinuxPartition && step.createSwapPartition);

    // Two good partitions: only the swap is missing.
    Layout(image, {{"fat16", 4096513, "fat16"}, {"ext4", 2097153, "ext4"}});
    EXPECT_FALSE(step.AnalyzePartitions());
    EXPECT_TRUE(step.createSwapPartition);
    // Work that is missing at the end of the disk must not touch the good partitions before it.
    EXPECT_FALSE(step.createLinuxPartition || step.createFatPartition || step.deletePartition2);
}

TEST_F(DiskSteps, FormatAndInstallOnAnEmptyDisk)
{
    QRV_REQUIRE_ROOT();
    // With this chassis the FAT partition is made anew; the test with a fourth partition shows the
    // other kind, which keeps it.
    Chassis("QX-9  ");
    const std::string image = Image("disk.img", 9437184LL * kSector);
    PartitionStep step(identity);
    step.SetDisk(DiskOf(image));
    step.SetFormatRequested(true);
    // The x is no answer to the format question and is passed over; only the y starts the format.
    LastKeys("xy");
    ASSERT_TRUE(step.Run()) << Log() << Journal();
    const std::string log = Log();
    for (const char* line : {"TODO : Create a msdos partitions table", "TODO : Create a FAT16 partition",
                             "TODO : Set the FAT16 partition bootable", "TODO : Create a EXT4 partition",
                             "TODO : Create a Linux Swap partition", "Perform a format and install"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // There is nothing to delete on a blank disk, so the logged plan may hold creation steps only.
    EXPECT_EQ(log.find("TODO : Delete"), std::string::npos) << log;

    // The layout of an empty disk of L sectors, with real file systems.
    const long long L = 9437184;
    std::unique_ptr<std::vector<Partition>> parts(DiskDiagnostics::GetPartitions(image.c_str()));
    ASSERT_EQ(parts->size(), 3U);
    EXPECT_EQ((*parts)[0].start, 63);
    // From sector 63 to 4096575 is 4096513 sectors, the number taken from the disk length in the
    // next formula.
    EXPECT_EQ((*parts)[0].end, 4096575);
    EXPECT_EQ((*parts)[0].fileSystem, "fat16");
    EXPECT_TRUE((*parts)[0].bootable);
    EXPECT_EQ((*parts)[1].start, 4096576);
    // Half of what is left, rounded down: (9437184 - 4096513) / 2 = 2670335, so partition 2 ends
    // at 6766911 and the swap takes the rest up to the last sector, 9437183.
    EXPECT_EQ((*parts)[1].end, 4096576 + (L - 4096513) / 2);
    EXPECT_EQ((*parts)[1].fileSystem, "ext4");
    EXPECT_EQ((*parts)[2].end, L - 1);
    EXPECT_EQ((*parts)[2].fileSystem, "linux-swap(v1)");
    // The boot loader: files on the FAT mount point, syslinux on the image,
    // then the boot code in the master boot record.
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/DOS/boot/syslinux/syslinux.cfg"));
    EXPECT_NE(Journal().find("run root syslinux -i -d /boot/syslinux " + image + "1"), std::string::npos) << Journal();

    // A plain installation now finds the disk ready, without a question.
    step.SetFormatRequested(false);
    // The input was closed by LastKeys, so this run can succeed only if it needs no key. It also
    // shows that the analysis accepts the layout the format has just made.
    EXPECT_TRUE(step.Run());
}

// A format that fails once it has written says that the disk was partly
// formatted and holds no installation (here its last tool fails).
TEST_F(DiskSteps, AFormatThatFailsOnceItWroteSaysTheDiskHoldsNoInstallation)
{
    QRV_REQUIRE_ROOT();
    Chassis("QX-9  ");
    const std::string image = Image("failing.img", 9437184LL * kSector);
    // Stands in for the tool that formats the swap, the last of the three file systems, so the
    // table and two partitions are already written when it fails.
    work.Write("bin/mkswap", "#!/bin/sh\necho 'mkswap: cannot write the swap area' >&2\nexit 1\n");
    // Without the execute bit the search through PATH would pass over this script and find the
    // real tool.
    ASSERT_EQ(::chmod((work / "bin/mkswap").c_str(), 0755), 0);
    // Puts the folder in front of PATH and restores the old value on destruction, also when an
    // ASSERT leaves the test early. The member is initialized before the constructor body runs, so
    // it holds the value from before the change.
    struct Path {
        std::string before = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/sbin:/usr/bin:/sbin:/bin";
        explicit Path(const std::string& first) { ::setenv("PATH", (first + ":" + before).c_str(), 1); }
        ~Path() { ::setenv("PATH", before.c_str(), 1); }
    } path(work / "bin");
    PartitionStep step(identity);
    step.SetDisk(DiskOf(image));
    step.SetFormatRequested(true);
    LastKeys("y");
    EXPECT_FALSE(step.Run());
    EXPECT_TRUE(step.DiskWritten());
    const std::string log = Log();
    EXPECT_NE(log.find("Fail create Swap partition"), std::string::npos) << log;
    EXPECT_NE(log.find("The disk " + image + " was partly formatted and holds no installation."), std::string::npos)
        << log;
    // Nothing is rolled back after the failure: the new table stays on the disk, which is why the
    // message has to say that there is no installation.
    EXPECT_TRUE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str()));
}

TEST_F(DiskSteps, TheSmallestDiskIsRefusedBeforeAnythingIsWritten)
{
    QRV_REQUIRE_ROOT();
    // 4,718,592 sectors: large enough for the disk choice, but a format
    // would leave partitions 2 and 3 too small for any later installation.
    const std::string image = Image("min.img", SelectDiskStep::MinimumDiskSize);
    // By the layout formula, 4718592 sectors give partition 2 only 311040 sectors. At 8290814 it
    // would get 2097151, one less than 1 GiB, and at 8290815 it gets exactly 2097152, which is the
    // first size accepted.
    EXPECT_FALSE(PartitionStep::FreshLayoutAcceptable(4718592, 512));
    EXPECT_FALSE(PartitionStep::FreshLayoutAcceptable(8290814, 512));
    EXPECT_TRUE(PartitionStep::FreshLayoutAcceptable(8290815, 512));
    PartitionStep step(identity);
    step.SetDisk(DiskOf(image));
    step.SetFormatRequested(true);
    LastKeys("y\x1b");
    EXPECT_FALSE(step.Run());
    // The y must have no effect: the refusal comes before the table is written and before a
    // formatting tool runs.
    EXPECT_FALSE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str()));
    EXPECT_EQ(Journal().find("mkfs"), std::string::npos) << Journal();
    EXPECT_NE(Log().find("The disk " + image + " is too small for Tavrolix installation"), std::string::npos) << Log();
}

TEST_F(DiskSteps, AFullFormatAlsoRemovesAFourthPartition)
{
    QRV_REQUIRE_ROOT();
    struct Case {
        const char* chassis;
        bool keepsFat;
    };
    // The two chassis differ in whether the FAT partition is deleted and made again or kept and
    // only cleaned.
    for (const Case c : {Case {"QX-9  ", false}, Case {"JQ-4U ", true}}) {
        Chassis(c.chassis);
        const std::string image = Image(std::string("four-") + (c.keepsFat ? "old" : "new") + ".img", 9437184LL * kSector);
        // The FAT partition has the length a fresh layout would give it, so it can be kept. The
        // fourth has no file system, as it is only there to be deleted.
        Layout(image, {{"fat16", 4096513, "fat16"}, {"ext4", 2200000, "ext4"}, {"linux-swap(v1)", 600000, "linux-swap"},
                       {"ext4", 100000, ""}});
        // This file lies in the folder used as mount point, not in the image. A kept partition has
        // its configuration lines cleared there; a partition made anew is formatted in the image,
        // so the file stays.
        root.Write("mnt/DOS/pyvce/data/setup/line1.lin", "x");
        PartitionStep step(identity);
        step.SetDisk(DiskOf(image));
        step.SetFormatRequested(true);
        Keys("y\x1b"); // Escape only leaves a failure screen
        ASSERT_TRUE(step.Run()) << c.chassis << "\n" << Log();
        EXPECT_TRUE(step.deletePartition4);
        EXPECT_EQ(step.deletePartition1, !c.keepsFat);
        EXPECT_EQ(step.clearConfigurationLines, c.keepsFat);
        EXPECT_EQ(DiskDiagnostics::GetNbPrimaryPartitions(image.c_str()), 3);
        EXPECT_EQ(std::filesystem::exists(root / "mnt/DOS/pyvce/data/setup/line1.lin"), !c.keepsFat) << c.chassis;
        EXPECT_NE(Log().find("TODO : Delete the primary partition 4"), std::string::npos);
        // The log is closed before it is removed, so that the next round opens a new file and its
        // searches find only its own lines.
        InstallWizard::CloseLog();
        std::filesystem::remove(work / "installer.log");
    }
}

TEST_F(DiskSteps, AFormatIsRefusedBeforeItsQuestionWhenAnythingItNeedsIsMissing)
{
    QRV_REQUIRE_ROOT();
    const std::string image = Image("refused.img", 9437184LL * kSector);
    const struct {
        const char* missing; // a file under the root, removed for the case
        const char* check;   // or the problem the wizard's own check names
        const char* said;
    } cases[] = {
        {"mnt/USB/data/bootLinux.config", "", "mnt/USB/data/bootLinux.config is missing."},
        {"mnt/USB/data/QRVTavrolix.jpg", "", "mnt/USB/data/QRVTavrolix.jpg is missing."},
        {"modules/ldlinux.c32", "", "modules/ldlinux.c32 is missing."},
        {"mbr.bin", "", "mbr.bin is missing."},
        {"", "The package P is damaged.", "The package P is damaged."},
    };
    for (const auto& c : cases) {
        // The content is kept so that it can be put back at the end of the round; each case must
        // have only its own file missing.
        const std::string saved = *c.missing ? root.Read(c.missing) : std::string();
        if (*c.missing) {
            std::filesystem::remove(root / c.missing);
        }
        PartitionStep step(identity);
        step.SetDisk(DiskOf(image));
        step.SetFormatRequested(true);
        if (*c.check) {
            // Captures the case by reference, which holds because the step is gone before the
            // round ends.
            step.formatCheck = [&] { return std::string(c.check); };
        }
        Keys("y\n"); // a "yes" typed ahead is not taken for an answer
        EXPECT_FALSE(step.Run()) << c.said;
        const std::string log = Log();
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        // The question must not even be logged: the check comes before it, so the user is not
        // asked about a format that cannot be done.
        EXPECT_EQ(log.find("Format question"), std::string::npos) << log;
        EXPECT_EQ(log.find("Perform a format"), std::string::npos) << log;
        EXPECT_FALSE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str())) << c.said;
        EXPECT_EQ(Journal().find("mkfs"), std::string::npos) << Journal();
        // The refusal must also come before any mount, not only before the formatting.
        EXPECT_EQ(Journal().find("mount"), std::string::npos) << Journal();
        if (*c.missing) {
            root.Write(c.missing, saved);
        }
        InstallWizard::CloseLog();
        std::filesystem::remove(work / "installer.log");
    }
}

// What is checked before the format question is checked again after its
// answer, through the file that was checked: a package damaged, removed or
// replaced by another while the question was open leaves the disk as it
// was, and that is said.
TEST_F(DiskSteps, APackageThatChangedUnderTheQuestionLeavesTheDiskUntouched)
{
    QRV_REQUIRE_ROOT();
    root.Write("etc/mtab", "/dev/sdkey1 " + root.Path() + "/mnt/USB vfat ro 0 0\n");
    const std::string image = Image("asked.img", 9437184LL * kSector);
    root.MakeDir("mnt/USB/Packages");
    const std::string package = root / "mnt/USB/Packages/Tavrolix_15.02.01.4567.tar.gz";
    const std::string twin = work / "twin.tar.gz";
    const std::string script = "#!/bin/sh\nmkdir -p \"$4/$3\"\n";
    const std::string changed = "The package " + package + " changed since it was checked: the disk was not touched.";
    const struct {
        const char* what;
        std::function<void()> change;
        std::string said;
    } cases[] = {
        {"a damaged copy written over it",
         [&] {
             std::string bytes = ReadFile(package);
             // Flips one bit in the middle, so the length stays the same and only a check of the
             // content can notice it.
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
             WriteFile(package, bytes);
         },
         changed},
        {"removed", [&] { std::filesystem::remove(package); }, "cannot be read: No such file or directory."},
        // A whole package of another version: its Install.sh would run under
        // the version and the question of the first.
        {"another whole package renamed over it",
         [&] {
             // Built in the work folder and renamed into place, so the path names a package that
             // is whole but is not the one that was checked.
             MakeArchive(work / "other.tar.gz", false,
                         {{"./Version.json", "{\"version\":\"16.00.00\"}", "", -1},
                          {"./Install.sh", "#!/bin/sh\n", "", -1}});
             std::filesystem::rename(work / "other.tar.gz", package);
         },
         changed},
        // Same length, same CRC-32 of the whole file, another Install.sh.
        {"a package of its length and CRC-32 written over it", [&] { WriteFile(package, ReadFile(twin)); }, changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built again for each case because the previous one changed or removed the package. The
        // macro is needed since a fatal failure inside a helper ends only the helper, not the
        // test.
        ASSERT_NO_FATAL_FAILURE(MakeTwinPackages(package, twin, script, "#!/bin/sh\ntouch ran-others\n"));
        // One object serves both checks of a round; it is created while the package is still the
        // original, which gives the second check something to compare with.
        InstallPackage chosen(package.c_str());
        PartitionStep step(identity);
        step.SetDisk(DiskOf(image));
        step.SetFormatRequested(true);
        // The check the wizard makes; the package changes once it passed,
        // before the answer is taken.
        int checks = 0;
        step.formatCheck = [&] {
            const std::string problem = InstallWizard::FormatProblem(&chosen, step.KeepsFatPartition());
            // The problem is worked out before the change, so the first check passes and the
            // question is asked. The count goes up on each call, but the package is changed only
            // once.
            if (++checks == 1 && problem.empty()) {
                c.change();
            }
            return problem;
        };
        Keys("y\n");
        EXPECT_FALSE(step.Run());
        // One check before the question and one after the answer; a single one would mean that the
        // change went unnoticed.
        EXPECT_EQ(checks, 2);
        const std::string log = Log();
        // Shows that the question was answered with yes, so the refusal came from the second check
        // and not from the first.
        EXPECT_NE(log.find("Perform a format and install"), std::string::npos) << log;
        EXPECT_NE(log.find("Format refused before any change: The package " + package), std::string::npos) << log;
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        EXPECT_FALSE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str()));
        EXPECT_EQ(Journal().find("mkfs"), std::string::npos) << Journal();
        EXPECT_EQ(Journal().find("mount"), std::string::npos) << Journal();
        InstallWizard::CloseLog();
        std::filesystem::remove(work / "installer.log");
    }
}

TEST_F(DiskSteps, FormatFromTheDiskItselfIsRefused)
{
    QRV_REQUIRE_ROOT();
    // The kernel was started from a Versions folder, as on an installed disk, where the fixture's
    // default is a plain /boot path. This line alone makes the difference; the disk and the keys
    // would otherwise allow a format.
    root.Write("proc/cmdline", "BOOT_IMAGE=/Versions/15.02.01.4567/boot/vmlinuz\n");
    const std::string image = Image("disk.img", 9437184LL * kSector);
    PartitionStep step(identity);
    step.SetDisk(DiskOf(image));
    step.SetFormatRequested(true);
    LastKeys("y\x1b");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("Format must be executed from the USB key"), std::string::npos);
    EXPECT_FALSE(DiskDiagnostics::HasMsdosPartitionTable(image.c_str()));
}

} // namespace

}  // namespace DiskStepTestsCases
}  // namespace
