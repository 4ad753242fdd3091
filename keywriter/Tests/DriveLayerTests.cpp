#include "CommandRunner.h"
#include "DriveLayer.h"
#include "DriveOperations.h"
#include "LinuxDriveLayer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Report
{
    std::string message;
    int progress;
};

// A root with an empty mount table, an image file offered through the
// allow-list and a recording runner.
class ImageDrive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(root / "proc/mounts", "");
        runner->mountTable = root / "proc/mounts";
        image = root / "images/key.img";
        makeSparseFile(image, 64ull << 20);
        LinuxDriveSettings settings;
        settings.allowList = {image};
        settings.runner = runner;
        settings.mbrFile = root / "usr/lib/syslinux/mbr/mbr.bin";
        layer = std::make_shared<LinuxDriveLayer>(settings);
        setDriveLayer(layer);
        const std::vector<std::string> volumes = layer->listVolumes();
        ASSERT_EQ(volumes.size(), 1u);
        volume = volumes[0];
        ASSERT_EQ(volume.rfind(root.path() + "/mnt/stickwriter/key.img-", 0), 0u) << volume;
    }
    void TearDown() override { setDriveLayer(nullptr); }

    ProgressCallback collect()
    {
        return [this](const std::string& m, int p) { reports.push_back({m, p}); };
    }

    TempDir root;
    RootGuard guard{root.path()};
    std::shared_ptr<RecordingCommandRunner> runner = std::make_shared<RecordingCommandRunner>();
    std::shared_ptr<LinuxDriveLayer> layer;
    std::string image;
    std::string volume;
    std::vector<Report> reports;
};

} // namespace

TEST(FileRootTest, FoldWhiteSpaceTrimsAndFolds)
{
    EXPECT_EQ(foldWhiteSpace("  a \r\n\t b  c\n"), "a b c");
    EXPECT_EQ(foldWhiteSpace("\n\n"), "");
    EXPECT_EQ(foldWhiteSpace("abc"), "abc");
}

TEST(SysBlockListing, OnlyWritableRemovableUsbDrivesWithMediumAreListed)
{
    TempDir root;
    RootGuard guard(root.path());
    struct Fake
    {
        const char* name;
        const char* removable;
        const char* ro;
        const char* size;
        bool usb;
    } fakes[] = {
        {"sdb", "1", "0", "30031872", true},  // a key
        {"sdc", "0", "0", "30031872", false}, // internal disk
        {"sdd", "1", "1", "30031872", true},  // write-protected key
        {"sde", "1", "0", "0", true},         // card reader without card
        {"sdf", "1", "0", "30031872", false}, // removable, not on USB
        {"sdg", "1", "0", "30031872", true},  // holds the running system
    };
    for (const Fake& f : fakes) {
        const std::string device = root.path() + (f.usb ? "/sys/devices/pci0000:00/usb1/1-1/block/" : "/sys/devices/pci0000:00/ata1/block/") + f.name;
        writeFile(device + "/removable", std::string(f.removable) + "\n");
        writeFile(device + "/ro", std::string(f.ro) + "\n");
        writeFile(device + "/size", std::string(f.size) + "\n");
        fs::create_directories(root / "sys/block");
        fs::create_symlink(device, root / ("sys/block/" + std::string(f.name)));
    }
    writeFile(root / "proc/mounts", root.path() + "/dev/sdg1 / ext4 rw 0 0\n/dev/sda1 /boot ext4 rw 0 0\n");

    LinuxDriveLayer layer(LinuxDriveSettings{});
    EXPECT_EQ(layer.listVolumes(), std::vector<std::string>{root.path() + "/mnt/stickwriter/sdb/"});
    std::string physical;
    ASSERT_TRUE(layer.physicalDrivePath(root.path() + "/mnt/stickwriter/sdb", physical));
    EXPECT_EQ(physical, root.path() + "/dev/sdb");
    EXPECT_FALSE(layer.physicalDrivePath(root.path() + "/mnt/stickwriter/sdc/", physical));

    // Not mounted: no size. Mounted by the desktop: the size of its file system.
    EXPECT_EQ(layer.volumeCapacity(root.path() + "/mnt/stickwriter/sdb/"), 0u);
    fs::create_directories(root / "media/MY KEY");
    std::ofstream(root / "proc/mounts", std::ios::app) << root.path() << "/dev/sdb1 " << root.path()
                                                       << "/media/MY\\040KEY vfat rw 0 0\n";
    EXPECT_GT(layer.volumeCapacity(root.path() + "/mnt/stickwriter/sdb/"), 0u);
}

// A file lies on a listed key when its file system is the key or one of its
// partitions, directly or through a mapping or a loop device over them, as
// the kernel's block devices tell. The fake kernel tree gives the numbers of
// the test folder's own file system to one device after the other. A file
// system that gives its files no device number of its own (fuse, btrfs) is
// known by the block device its mount names: the kernel's own files (of no
// device) stand for one, with a mount table that names its type and source.
// Where the device under the file cannot be told (a list or a "dev" file
// that cannot be read, a device the kernel does not list, a mount that names
// no block device), the file counts as held, and the cause is said; only a
// file system in memory or of the kernel lies on no drive.
TEST(SysBlockListing, AFileOnTheKeyOrItsPartitionsIsHeldByIt)
{
    TempDir root;
    RootGuard guard(root.path());
    const std::string numbers = fileSystemNumberOf(root.path());
    const std::string file = root / "image.img";
    writeFile(file, "image");
    writeFile(root / "proc/mounts", "");
    const std::string unnumbered = "/proc/version";
    struct statx kernelFile{};
    ASSERT_EQ(::statx(AT_FDCWD, unnumbered.c_str(), 0, STATX_MNT_ID, &kernelFile), 0);
    ASSERT_EQ(kernelFile.stx_dev_major, 0u);
    ASSERT_TRUE(kernelFile.stx_mask & STATX_MNT_ID);
    const std::string mountId = std::to_string(kernelFile.stx_mnt_id);
    // A block device node of another disk's partition, for a mount to name.
    const std::string otherPartition = root / "dev/sda1";
    fs::create_directories(root / "dev");
    const bool nodeMade = ::mknod(otherPartition.c_str(), S_IFBLK | 0600, makedev(8, 1)) == 0;
    const std::vector<std::pair<std::string, std::string>> otherDisk{
        {"ata1/block/sda/dev", "8:0"}, {"ata1/block/sda/sda1/dev", "8:1"}, {"ata1/block/sda/sda1/partition", "1"}};
    const auto with = [](std::vector<std::pair<std::string, std::string>> tree,
                         const std::vector<std::pair<std::string, std::string>>& more) {
        tree.insert(tree.end(), more.begin(), more.end());
        return tree;
    };
    const std::vector<std::pair<std::string, std::string>> loopKey{{"usb1/1-1/block/sdz/dev", "7:0"},
                                                                   {"usb1/1-1/block/sdz/sdz1/dev", "259:0"},
                                                                   {"usb1/1-1/block/sdz/sdz1/partition", "1"}};
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> tree; // file below sys/devices, its content
        bool held;
        // Words of the cause when it cannot be told; empty when it can.
        std::string unknown;
        // The line of the file's mount for a file of no device number, "-"
        // for the file in the test folder.
        std::string mount = "-";
        // Whether sys/block can be read (if not, the key is an image file
        // of the allow-list).
        bool listed = true;
        bool needsNode = false;
        // The numbers of a block device node (made in the test folder) given
        // as the file: it is judged by the device it names, not by the file
        // system it lies on.
        std::string node = {};
    } cases[] = {
        {"the key itself", {{"usb1/1-1/block/sdz/dev", "@"}}, true, ""},
        {"its partition", {{"usb1/1-1/block/sdz/sdz1/dev", "@"}, {"usb1/1-1/block/sdz/sdz1/partition", "1"}}, true, ""},
        {"a mapping over its partition",
         {{"usb1/1-1/block/sdz/sdz1/dev", "8:241"}, {"usb1/1-1/block/sdz/sdz1/partition", "1"},
          {"virtual/block/dm-3/dev", "@"}, {"virtual/block/dm-3/slaves/sdz1/dev", "8:241"}},
         true, ""},
        {"a loop device whose file is gone", {{"virtual/block/loop7/dev", "@"}, {"virtual/block/loop7/loop/backing_file", "/gone.img (deleted)"}},
         true, "it lies on the loop device loop7, whose file /gone.img (deleted) is gone"},
        {"another disk's partition",
         {{"ata1/block/sda/dev", "8:0"}, {"ata1/block/sda/sda1/dev", "@"}, {"ata1/block/sda/sda1/partition", "1"},
          {"usb1/1-1/block/sdz/sdz1/dev", "8:241"}},
         false, ""},
        {"a mapping over another disk", with(otherDisk, {{"virtual/block/dm-3/dev", "@"}, {"virtual/block/dm-3/slaves/sda1/dev", "8:1"}}),
         false, ""},
        {"a device the kernel does not list", {}, true, "its device " + numbers + " is not among the kernel's block devices in "},
        {"a list the kernel's devices cannot be read from", {}, true, "/sys/block cannot be read", "-", false},
        {"a device number that cannot be read", {{"ata1/block/sda/dev", ""}, {"ata1/block/sda/sda1/dev", "@"}}, true,
         "/sys/block/sda/dev cannot be read"},
        {"a mapping whose devices cannot be read", {{"virtual/block/dm-3/dev", "@"}, {"virtual/block/dm-3/slaves", "not a folder"}},
         true, "/sys/block/dm-3/slaves cannot be read"},
        {"a mount of the key's partition", {}, true, "",
         mountId + " 1 0:99 / /media/k rw - fuseblk " + root.path() + "/dev/sdz1 rw"},
        {"a mount of another disk's partition", otherDisk, false, "",
         mountId + " 1 0:99 / /media/k rw - fuseblk " + otherPartition + " rw", true, true},
        {"a network share", {}, true, "its file system (nfs4, mounted from server:/export) names no block device it lies on",
         mountId + " 1 0:99 / /media/k rw - nfs4 server:/export rw"},
        {"an overlay over folders", {}, true, "its file system (overlay, mounted from " + root.path() + ")",
         mountId + " 1 0:99 / /media/k rw - overlay " + root.path() + " rw,upperdir=" + root.path()},
        {"a FUSE file system over a file", {}, true, "its file system (fuse.fusefat, mounted from " + file + ")",
         mountId + " 1 0:99 / /media/k rw - fuse.fusefat " + file + " rw"},
        {"a file system in memory", {}, false, "", mountId + " 1 0:99 / /run rw - tmpfs tmpfs rw"},
        {"the kernel's own", {}, false, "", mountId + " 1 0:99 / /proc rw - proc proc rw"},
        {"a mount the table does not list", {}, true, "its mount is not listed in " + root / "mountinfo",
         "1 0 0:99 / /media/k rw - fuseblk " + root.path() + "/dev/sda1 rw"},
        // The key's numbers are a loop device's and its partition's.
        {"the node of the key", loopKey, true, "", "-", true, true, "7:0"},
        {"the node of its partition", loopKey, true, "", "-", true, true, "259:0"},
        {"the node of a mapping over its partition",
         with(loopKey, {{"virtual/block/dm-3/dev", "254:3"}, {"virtual/block/dm-3/slaves/sdz1/dev", "259:0"}}), true, "",
         "-", true, true, "254:3"},
        {"the node of another disk's partition", with(loopKey, otherDisk), false, "", "-", true, true, "8:1"},
        {"the node of a device the kernel does not list", loopKey, true,
         "its device 8:99 is not among the kernel's block devices in ", "-", true, true, "8:99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNode && !nodeMade) {
            std::cout << "[ SKIPPED  ] " << c.what << ": a block device node cannot be made here\n";
            continue;
        }
        fs::remove_all(root / "sys");
        // The key, listed as a removable USB drive with a medium.
        const std::string key = root / "sys/devices/usb1/1-1/block/sdz";
        writeFile(key + "/removable", "1\n");
        writeFile(key + "/ro", "0\n");
        writeFile(key + "/size", "30031872\n");
        writeFile(key + "/dev", "8:240\n"); // unless the case gives it the folder's numbers
        for (const auto& [path, content] : c.tree)
            writeFile(root / ("sys/devices/" + path), (content == "@" ? numbers : content) + "\n");
        fs::create_directories(root / "sys/block");
        for (const char* folder : {"usb1/1-1/block/sdz", "ata1/block/sda", "virtual/block/dm-3", "virtual/block/loop7"})
            if (fs::is_directory(root / ("sys/devices/" + std::string(folder))))
                fs::create_symlink(root / ("sys/devices/" + std::string(folder)),
                                   root / ("sys/block/" + fs::path(folder).filename().string()));
        LinuxDriveSettings settings;
        settings.mountInfo = root / "mountinfo";
        writeFile(settings.mountInfo, c.mount == "-" ? std::string() : c.mount + "\n");
        std::string device = root / "dev/sdz";
        if (!c.listed) {
            fs::remove_all(root / "sys");
            writeFile(root / "sys/block", "not a folder\n");
            device = root / "keys/sdz.img";
            makeSparseFile(device, 8 << 20);
            settings.allowList = {device};
        }
        auto layer = std::make_shared<LinuxDriveLayer>(settings);
        setDriveLayer(layer);
        const std::vector<std::string> volumes = driveLayer()->listVolumes();
        ASSERT_EQ(volumes.size(), 1u);
        const std::string volume = volumes[0];
        std::string path = c.mount == "-" ? file : unnumbered;
        if (!c.node.empty()) {
            path = root / ("dev/node-" + c.node);
            unsigned high = 0;
            unsigned low = 0;
            ASSERT_EQ(std::sscanf(c.node.c_str(), "%u:%u", &high, &low), 2);
            fs::remove(path);
            if (::mknod(path.c_str(), S_IFBLK | 0600, makedev(high, low)) != 0) {
                std::cout << "[ SKIPPED  ] " << c.what << ": a block device node cannot be made here\n";
                continue;
            }
        }
        // A node is not opened for reading: its device need not be there.
        const int fd = ::open(path.c_str(), (c.node.empty() ? O_RDONLY : O_PATH) | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string unknown = "from before";
        EXPECT_EQ(layer->holdsFile(volume, fd, unknown), c.held);
        if (c.unknown.empty())
            EXPECT_EQ(unknown, "");
        else
            EXPECT_NE(unknown.find(c.unknown), std::string::npos) << unknown;
        // Said to the user: why, and what to do.
        const std::string said = imageOnDriveProblem(volume, fd, path, ImageJob::Restore);
        ::close(fd);
        if (!c.held)
            EXPECT_EQ(said, "");
        else if (c.unknown.empty())
            EXPECT_EQ(said, "The image file " + path + " lies on the USB drive " + device
                                + ": an image is never restored onto the drive it is read from.");
        else
            EXPECT_EQ(said, "Where the image file " + path + " lies cannot be told: " + unknown
                                + ". It could lie on the USB drive " + device
                                + ", which the restore overwrites: copy the image to a local disk first.");
        setDriveLayer(nullptr);
    }
}

TEST_F(ImageDrive, GuardReadsTheMachinesMountTableWhateverTheFileRoot)
{
    // The table under the file root says nothing; the machine's own one says
    // the image holds the running system: it is not offered.
    EXPECT_EQ(LinuxDriveSettings{}.systemMounts, "/proc/mounts");
    const std::string machineTable = root / "machine/mounts";
    writeFile(machineTable, image + " / ext4 rw 0 0\n");
    LinuxDriveSettings settings;
    settings.allowList = {image};
    settings.runner = runner;
    settings.systemMounts = machineTable;
    LinuxDriveLayer guarded(settings);
    EXPECT_TRUE(guarded.listVolumes().empty());
    writeFile(machineTable, image + " /media/key vfat rw 0 0\n");
    EXPECT_EQ(guarded.listVolumes(), std::vector<std::string>{volume});
    // The table under the file root can still add to the guard.
    writeFile(root / "proc/mounts", image + " /boot ext4 rw 0 0\n");
    EXPECT_TRUE(guarded.listVolumes().empty());
}

TEST_F(ImageDrive, TwoFilesOfOneNameAreTwoDrives)
{
    // a/stick.img and b/stick.img: choosing the second changes only the second.
    const std::string first = root / "a/stick.img";
    const std::string second = root / "b/stick.img";
    makeSparseFile(first, 64ull << 20);
    makeSparseFile(second, 64ull << 20);
    LinuxDriveSettings settings;
    settings.allowList = {first, second, second};
    settings.runner = runner;
    setDriveLayer(std::make_shared<LinuxDriveLayer>(settings));
    const std::vector<DriveDescription> drives = describeUsbDrives();
    ASSERT_EQ(drives.size(), 2u); // the second listed twice is one drive
    EXPECT_EQ(drives[0].device, first);
    EXPECT_EQ(drives[1].device, second);
    EXPECT_NE(drives[0].volume, drives[1].volume);
    std::string physical;
    ASSERT_TRUE(getPhysicalDrivePath(drives[1].volume, physical));
    EXPECT_EQ(physical, second);

    ASSERT_TRUE(formatAsked(drives[1].volume, "FAT32", "TVQRINST", collect()));
    auto hasTable = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::string sector(512, '\0');
        in.read(sector.data(), 512);
        return sector[510] == '\x55' && sector[511] == '\xaa';
    };
    EXPECT_FALSE(hasTable(first));
    EXPECT_TRUE(hasTable(second));
    for (const auto& command : runner->calls()) {
        for (const std::string& word : command)
            EXPECT_EQ(word.find(first), std::string::npos) << word;
    }
    const auto mounts = runner->callsOf("mount");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].back(), drives[1].volume);
    EXPECT_EQ(mounts[0][mounts[0].size() - 2], second);
}

TEST_F(ImageDrive, DrivesAreDescribedByDeviceSizeAndLabel)
{
    std::vector<DriveDescription> drives = layer->describeDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].volume, volume);
    EXPECT_EQ(drives[0].device, image);
    EXPECT_EQ(drives[0].size, 64ull << 20);
    EXPECT_EQ(drives[0].label, "");
    const std::string identity = drives[0].identity();

    // A FAT32 boot sector in the first partition gives the label; the
    // identity does not change with it.
    std::string mbr(512, '\0');
    mbr[446 + 4] = 0x0C;
    mbr[446 + 9] = 0x08; // starts at sector 2048
    mbr[510] = '\x55';
    mbr[511] = '\xAA';
    std::string boot(512, '\0');
    boot.replace(0x47, 11, "TVQRINST   ");
    boot.replace(0x52, 8, "FAT32   ");
    {
        std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
        out.write(mbr.data(), 512);
        out.seekp(2048 * 512);
        out.write(boot.data(), 512);
    }
    drives = layer->describeDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].label, "TVQRINST");
    EXPECT_EQ(drives[0].identity(), identity);
}

TEST(SysBlockListing, DriveIsDescribedByVendorModelAndWholeSize)
{
    TempDir root;
    RootGuard guard(root.path());
    const std::string device = root / "sys/devices/pci0000:00/usb1/1-1/block/sdb";
    writeFile(device + "/removable", "1\n");
    writeFile(device + "/ro", "0\n");
    writeFile(device + "/size", "30031872\n");
    writeFile(device + "/device/vendor", "SanDisk \n");
    writeFile(device + "/device/model", "Cruzer Blade    \n");
    fs::create_directories(root / "sys/block");
    fs::create_symlink(device, root / "sys/block/sdb");
    LinuxDriveLayer layer(LinuxDriveSettings{});
    const std::vector<DriveDescription> drives = layer.describeDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].device, root / "dev/sdb");
    EXPECT_EQ(drives[0].vendorModel, "SanDisk Cruzer Blade");
    EXPECT_EQ(drives[0].size, 30031872ull * 512);
}

TEST_F(ImageDrive, BootCodeIsNotLookedForUnderTheFileRoot)
{
    // The boot code belongs to the installed syslinux, like the program.
    if (!fs::exists("/usr/lib/syslinux/mbr/mbr.bin") || !fs::exists("/usr/bin/syslinux"))
        GTEST_SKIP() << "syslinux or its MBR is missing";
    EXPECT_EQ(LinuxDriveLayer(LinuxDriveSettings{}).bootLoaderProblem(), "");
    EXPECT_NE(layer->bootLoaderProblem().find("Cannot read the boot code"), std::string::npos);
}

TEST_F(ImageDrive, AllowListOffersExistingImageFilesOnly)
{
    LinuxDriveSettings settings;
    settings.allowList = {image, root / "images/missing.img", root.path()};
    settings.runner = runner;
    setDriveLayer(std::make_shared<LinuxDriveLayer>(settings));
    std::vector<std::string> volumes{"kept"};
    EXPECT_TRUE(listUsbVolumes(volumes));
    EXPECT_EQ(volumes, (std::vector<std::string>{"kept", volume}));

    std::string physical = "untouched";
    EXPECT_FALSE(getPhysicalDrivePath(root / "mnt/stickwriter/other/", physical));
    EXPECT_EQ(physical, "untouched");
    EXPECT_TRUE(getPhysicalDrivePath(volume, physical));
    EXPECT_EQ(physical, image);
    EXPECT_EQ(getDiskLength(volume), int64_t{64} << 20);
    EXPECT_EQ(getDiskLength(root / "mnt/stickwriter/other/"), -1);
    EXPECT_FALSE(getLastErrorText().empty());
    // Not mounted: no file system size to show.
    EXPECT_EQ(getVolumeCapacity(volume), 0u);

    // The entries that cannot be used are described with the reason (the
    // window lists them greyed), never offered as volumes.
    const std::vector<DriveDescription> drives = describeUsbDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].device, image);
    EXPECT_EQ(drives[0].unusable, "");
    EXPECT_EQ(drives[1].device, root / "images/missing.img");
    EXPECT_EQ(drives[1].unusable, "not found");
    EXPECT_EQ(drives[1].volume, "");
    EXPECT_EQ(drives[2].unusable, "not an image file or a block device");
}

// An entry that cannot be used is listed with the reason and never offered:
// an image file that cannot be written (immutable for root, read-only for
// another user), and a device node that cannot be opened (its device gone:
// a number no driver serves).
TEST_F(ImageDrive, AnEntryThatCannotBeWrittenOrOpenedIsListedWithTheReason)
{
    const std::string locked = root / "images/locked.img";
    struct Unlock
    {
        std::string path;
        ~Unlock() { (void)!std::system(("chattr -i '" + path + "' 2>/dev/null").c_str()); }
    } unlock{locked};
    const bool root0 = ::geteuid() == 0;
    const struct
    {
        std::string entry;
        // Makes the entry; false when it cannot be made here.
        std::function<bool()> make;
        std::string reason;
    } cases[] = {
        {locked,
         [&] {
             makeSparseFile(locked, 64ull << 20);
             return root0 ? std::system(("chattr +i '" + locked + "' 2>/dev/null").c_str()) == 0
                          : ::chmod(locked.c_str(), 0444) == 0;
         },
         root0 ? "cannot be written: Operation not permitted" : "cannot be written: Permission denied"},
        // 240: a block major number kept for local use, served by no driver here.
        {root / "images/gone",
         [&] { return ::mknod((root / "images/gone").c_str(), S_IFBLK | 0600, ::makedev(240, 0)) == 0; },
         "cannot be opened: No such device or address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        if (!c.make()) {
            std::cout << "skipped: " << c.entry << " cannot be made here\n";
            continue;
        }
        LinuxDriveSettings settings;
        settings.allowList = {c.entry, image};
        settings.runner = runner;
        setDriveLayer(std::make_shared<LinuxDriveLayer>(settings));
        std::vector<std::string> volumes;
        ASSERT_TRUE(listUsbVolumes(volumes));
        EXPECT_EQ(volumes, (std::vector<std::string>{volume}));
        const std::vector<DriveDescription> drives = describeUsbDrives();
        ASSERT_EQ(drives.size(), 2u);
        EXPECT_EQ(drives[1].device, c.entry);
        EXPECT_EQ(drives[1].unusable, c.reason);
    }
}

// A key is mounted as vfat: listed by the kernel (built in or loaded), or a
// module of the running kernel that the mount loads. Otherwise the creation
// is refused before anything is erased.
TEST_F(ImageDrive, FatSupportIsFoundInTheKernelOrItsModules)
{
    utsname name{};
    ASSERT_EQ(::uname(&name), 0);
    const std::string modules = root / ("lib/modules/" + std::string(name.release));
    const struct
    {
        const char* filesystems;
        const char* dep;
        const char* builtin;
        bool mountable;
    } cases[] = {
        {"nodev\tproc\n\tvfat\n", nullptr, nullptr, true},
        {"nodev\tproc\n\text4\n", "kernel/fs/fat/vfat.ko.xz: kernel/fs/fat/fat.ko.xz\n", nullptr, true},
        {"nodev\tproc\n", nullptr, "kernel/fs/fat/vfat.ko\n", true},
        {"nodev\tproc\n\text4\n", "kernel/fs/ext4/ext4.ko: kernel/fs/jbd2/jbd2.ko\n", "kernel/fs/ext4/ext4.ko\n", false},
        {"nodev\tvfatx\n", nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(root / "proc/filesystems");
        fs::remove_all(root / "lib");
        if (c.filesystems != nullptr)
            writeFile(root / "proc/filesystems", c.filesystems);
        if (c.dep != nullptr)
            writeFile(modules + "/modules.dep", c.dep);
        if (c.builtin != nullptr)
            writeFile(modules + "/modules.builtin", c.builtin);
        const std::string problem = layer->fileSystemProblem();
        EXPECT_EQ(problem.empty(), c.mountable) << (c.filesystems ? c.filesystems : "(none)") << problem;
        if (!c.mountable) {
            EXPECT_NE(problem.find("cannot mount the FAT file system"), std::string::npos) << problem;
        }
    }
}

TEST_F(ImageDrive, FormatPartitionsTheImageAndRunsMkfsAndMount)
{
    runner->script("mkfs.fat", {{0, "mkfs.fat 4.2 (2021-01-31)\n"}});
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));

    // One active FAT32 (LBA) partition from sector 2048 to the end.
    const std::string mbr = bytesAt(image, 0, 512);
    EXPECT_EQ(static_cast<unsigned char>(mbr[510]), 0x55);
    EXPECT_EQ(static_cast<unsigned char>(mbr[511]), 0xAA);
    EXPECT_EQ(static_cast<unsigned char>(mbr[446]), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(mbr[446 + 4]), 0x0C);
    uint32_t start = 0;
    std::memcpy(&start, mbr.data() + 446 + 8, 4);
    EXPECT_EQ(start, 2048u);

    const auto mkfs = runner->callsOf("mkfs.fat");
    ASSERT_EQ(mkfs.size(), 1u);
    EXPECT_EQ(mkfs[0], (std::vector<std::string>{"mkfs.fat", "-F", "32", "-n", "TVQRINST", "-h", "2048",
                                                  "--offset=2048", image, std::to_string((64 << 10) - 1024)}));
    const auto mounts = runner->callsOf("mount");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0], (std::vector<std::string>{"mount", "-t", "vfat", "-o", "loop,quiet,offset=1048576", image, volume}));
    EXPECT_TRUE(runner->callsOf("udevadm").empty());

    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0].message, "Format " + image);
    EXPECT_EQ(reports[0].progress, -1);
    // Each new output: its folded text, then the run's progress, 0, 5, 10 ...
    std::vector<int> progress;
    for (const Report& r : reports)
        if (r.progress >= 0) {
            EXPECT_EQ(r.message, "Format " + image);
            progress.push_back(r.progress);
        }
    ASSERT_GE(progress.size(), 2u);
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], static_cast<int>(i) * 5);
    EXPECT_NE(std::find_if(reports.begin(), reports.end(), [](const Report& r) { return r.message == "mkfs.fat 4.2 (2021-01-31)"; }),
              reports.end());

    // A second format first takes the mounted key out of use.
    reports.clear();
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));
    const auto umounts = runner->callsOf("umount");
    ASSERT_EQ(umounts.size(), 1u);
    EXPECT_EQ(umounts[0], (std::vector<std::string>{"umount", volume}));
}

TEST_F(ImageDrive, FormatRetriesUpToFourRuns)
{
    const struct
    {
        std::vector<RecordingCommandRunner::Answer> answers;
        bool result;
        size_t runs;
    } cases[] = {
        {{{1, "e1"}, {1, "e2"}, {1, "e3"}, {0, "ok"}}, true, 4},
        {{{1, "e"}}, false, 4},
        {{{1, "e"}, {0, "ok"}}, true, 2},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_shared<RecordingCommandRunner>();
        fresh->script("mkfs.fat", c.answers);
        LinuxDriveSettings settings;
        settings.allowList = {image};
        settings.runner = fresh;
        setDriveLayer(std::make_shared<LinuxDriveLayer>(settings));
        EXPECT_EQ(formatAsked(volume, "FAT32", "TVQRINST", collect()), c.result);
        EXPECT_EQ(fresh->callsOf("mkfs.fat").size(), c.runs);
        EXPECT_EQ(fresh->callsOf("mount").size(), c.result ? 1u : 0u);
    }
}

TEST_F(ImageDrive, FormatThatCannotBePreparedFailsAtOnce)
{
    const struct
    {
        std::string volume;
        std::string fileSystem;
        std::string label;
    } cases[] = {
        {root / "mnt/stickwriter/unknown/", "FAT32", "TVQRINST"},
        {volume, "NTFS", "TVQRINST"},
        {volume, "FAT32", "LABEL-TOO-LONG"},
    };
    const std::string before = bytesAt(image, 0, 512);
    for (const auto& c : cases) {
        reports.clear();
        EXPECT_FALSE(formatAsked(c.volume, c.fileSystem, c.label, collect()));
        // The reason, at once (an unknown drive has no device to name first).
        ASSERT_FALSE(reports.empty());
        ASSERT_LE(reports.size(), 2u);
        EXPECT_EQ(reports.back().progress, -1);
    }
    EXPECT_TRUE(runner->calls().empty());
    EXPECT_EQ(bytesAt(image, 0, 512), before);
}

TEST_F(ImageDrive, RealMkfsAndSyslinuxBuildABootableKeyImage)
{
    if (!fs::exists("/usr/sbin/mkfs.fat") || !fs::exists("/usr/bin/syslinux") || !fs::exists("/usr/bin/mdir")
        || !fs::exists("/usr/lib/syslinux/mbr/mbr.bin"))
        GTEST_SKIP() << "mkfs.fat, syslinux, mtools or the syslinux MBR is missing";
    // Only the image file sees the real tools; mount stays recorded.
    runner->passThrough = {"mkfs.fat", "syslinux"};
    fs::create_directories(root / "usr/lib/syslinux/mbr");
    fs::copy_file("/usr/lib/syslinux/mbr/mbr.bin", root / "usr/lib/syslinux/mbr/mbr.bin");
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));
    const std::string bootSector = bytesAt(image, 1 << 20, 512);
    EXPECT_EQ(bootSector.substr(0x47, 11), "TVQRINST   ");
    EXPECT_EQ(bootSector.substr(0x52, 8), "FAT32   ");

    // The system archive brings the boot loader's folder; mtools makes it here.
    ProcessCommandRunner real(10000);
    ASSERT_EQ(real.run({"mmd", "-i", image + "@@1M", "::/boot", "::/boot/syslinux"}, {}), 0);
    reports.clear();
    ASSERT_TRUE(installBootLoader(volume, collect()));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].message, "Install boot loader");
    EXPECT_EQ(reports[0].progress, -1);
    const auto syslinux = runner->callsOf("syslinux");
    ASSERT_EQ(syslinux.size(), 1u);
    EXPECT_EQ(syslinux[0], (std::vector<std::string>{"syslinux", "--install", "--directory", "/boot/syslinux", "--offset",
                                                     "1048576", image}));
    EXPECT_EQ(bytesAt(image, 0, 440), bytesAt("/usr/lib/syslinux/mbr/mbr.bin", 0, 440));
    std::string listing;
    EXPECT_EQ(real.run({"mdir", "-a", "-i", image + "@@1M", "::/boot/syslinux"}, [&](const std::string& o) { listing += o; }), 0);
    EXPECT_NE(listing.find("ldlinux"), std::string::npos) << listing;
    // The key is taken out of use for syslinux and mounted again.
    EXPECT_EQ(runner->callsOf("umount").size(), 1u);
    EXPECT_EQ(runner->callsOf("mount").size(), 2u);
}

TEST_F(ImageDrive, FormattingAgainErasesTheEarlierKey)
{
    if (!fs::exists("/usr/sbin/mkfs.fat") || !fs::exists("/usr/bin/mcopy") || !fs::exists("/usr/bin/mdir"))
        GTEST_SKIP() << "mkfs.fat or mtools is missing";
    runner->passThrough = {"mkfs.fat"};
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));
    writeFile(root / "old.txt", "from the earlier package");
    ProcessCommandRunner real(10000);
    ASSERT_EQ(real.run({"mcopy", "-i", image + "@@1M", root / "old.txt", "::/old.txt"}, {}), 0);
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));
    std::string listing;
    real.run({"mdir", "-a", "-i", image + "@@1M", "::/"}, [&](const std::string& o) { listing += o; });
    EXPECT_EQ(listing.find("old"), std::string::npos) << listing;
}

TEST_F(ImageDrive, BootLoaderNeedsABootCodeFile)
{
    runner->script("mkfs.fat", {{0, ""}});
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));
    reports.clear();
    EXPECT_FALSE(installBootLoader(volume, collect()));
    EXPECT_TRUE(runner->callsOf("syslinux").empty());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].message, "Install boot loader");
}

TEST_F(ImageDrive, BootLoaderReportsItsOutputAndExitCode)
{
    writeFile(root / "usr/lib/syslinux/mbr/mbr.bin", std::string(440, '\x33'));
    runner->script("mkfs.fat", {{0, ""}});
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));
    const struct
    {
        RecordingCommandRunner::Answer answer;
        bool result;
        size_t reports;
    } cases[] = {
        {{0, ""}, true, 1},
        {{0, "installed\n"}, true, 3},
        {{1, "failed\n"}, false, 3},
    };
    for (const auto& c : cases) {
        runner->script("syslinux", {c.answer});
        reports.clear();
        EXPECT_EQ(installBootLoader(volume, collect()), c.result);
        ASSERT_EQ(reports.size(), c.reports);
        if (c.reports == 3) {
            EXPECT_EQ(reports[1].message, c.answer.output);
            EXPECT_EQ(reports[2].message, "Install boot loader %p%");
            EXPECT_EQ(reports[2].progress, 0);
        }
    }
    EXPECT_EQ(bytesAt(image, 0, 440), std::string(440, '\x33'));
}

TEST(DirectoryCopy, CopiesFilesThenSubFoldersAndHonoursOverwrite)
{
    TempDir dir;
    writeFile(dir / "src/a.txt", "new a");
    writeFile(dir / "src/.hidden", "hidden");
    writeFile(dir / "src/sub/deep/b.txt", "b");
    writeFile(dir / "dst/a.txt", "old a");

    EXPECT_TRUE(copyDirectory(dir / "src", dir / "dst", false));
    EXPECT_EQ(readFile(dir / "dst/a.txt"), "old a");
    EXPECT_EQ(readFile(dir / "dst/sub/deep/b.txt"), "b");
    EXPECT_FALSE(fileExists(dir / "dst/.hidden"));

    EXPECT_TRUE(copyDirectory(dir / "src", dir / "dst", true));
    EXPECT_EQ(readFile(dir / "dst/a.txt"), "new a");

    EXPECT_TRUE(copyDirectory(dir / "nowhere", dir / "dst", true));
    // A destination that cannot be written fails.
    writeFile(dir / "blocked", "a file where a folder should be");
    EXPECT_FALSE(copyDirectory(dir / "src", dir / "blocked", true));
}

TEST_F(ImageDrive, BootSectorIsSavedOnlyWithItsSignature)
{
    const std::string saved = root / "boot.bin";
    EXPECT_FALSE(saveBootSector(volume, saved));
    EXPECT_FALSE(fileExists(saved));

    runner->script("mkfs.fat", {{0, ""}});
    ASSERT_TRUE(formatAsked(volume, "FAT32", "TVQRINST", collect()));
    ASSERT_TRUE(saveBootSector(volume, saved));
    EXPECT_EQ(readFile(saved), bytesAt(image, 0, 512));
}

TEST(ProcessRunner, RunsArgumentVectorsAndReportsOutputAndExitCode)
{
    ProcessCommandRunner runner(5000);
    std::string output;
    EXPECT_EQ(runner.run({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, [&](const std::string& o) { output += o; }), 3);
    EXPECT_NE(output.find("out"), std::string::npos);
    EXPECT_NE(output.find("err"), std::string::npos);
    // The argument is one word, never shell text.
    output.clear();
    EXPECT_EQ(runner.run({"/bin/echo", "a; touch /tmp/never"}, [&](const std::string& o) { output += o; }), 0);
    EXPECT_EQ(output, "a; touch /tmp/never\n");
    EXPECT_EQ(runner.run({"/nonexistent/program"}, {}), -1);
    EXPECT_EQ(runner.run({}, {}), -1);
}

TEST(ProcessRunner, SilentProgramIsKilledAfterTheLimits)
{
    ProcessCommandRunner runner(100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run({"/bin/sleep", "10"}, {}), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
