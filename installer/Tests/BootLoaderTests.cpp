/*
 * Checks the boot loader functions against disk images and temporary folders. A fixture points
 * QRV_ROOT at a temporary folder and puts a recorder in place of the command runner; a test then
 * makes a call and compares the bytes, files and recorded commands it left with the expected ones.
 * Work on the master boot record goes to an image that must first be on the device allow list.
 * That list is a setting of the whole process, so the tests set it themselves and the fixture
 * resets it afterwards.
 */
#include "TestSupport.h"

#include "InstallerLib/BootLoader.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"

#include <gtest/gtest.h>

#include <QrvTest/LeftBeside.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BootLoaderTestsCases {

using namespace Qrv::Tavrolix::InstallerLib;
using namespace Qrv::ZoltLinuxTools;
using namespace InstallerTest;

namespace {

// Gives at most the first n bytes. The string is cut to the count really read, so a shorter file
// gives a shorter string and one that cannot be opened gives an empty string, rather than padding
// zeros that could pass for content.
std::string ReadHead(const std::string& path, size_t n)
{
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

// Members are destroyed in reverse order of declaration: the runner scope first, then the recorder
// and the environment variable, the folders last. Keep that order, since QRV_ROOT names a folder
// that must outlive it and the scope is built from the recorder.
class Boot : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<ScopedEnv>("QRV_ROOT", root.Path());
        root.Write("etc/mtab", "");
        // Each module holds its own name, so that a copied file can be checked by its content.
        for (const char* m : BootLoader::Modules) {
            tmp.Write(std::string("modules/") + m, std::string("module ") + m);
        }
        tmp.Write("syslinux.cfg", "MENU TITLE test\n");
        tmp.Write("splash.png", "PNG");
        // InstallSyslinux and InstallExtlinux are not passed a module folder, unlike
        // CopySyslinuxFiles; they depend on this setting.
        InstallerSettings::SetSyslinuxModuleDirectory(tmp / "modules");
    }
    // The allow list outlives the test, so it is left naming a path that does not exist instead of
    // an image of this test.
    void TearDown() override { InstallerSettings::SetDeviceAllowList({"/nonexistent/installer-test-device"}); }

    // A folder iterator promises no order, hence the sort before lists are compared. A folder that
    // does not exist gives an empty list.
    std::vector<std::string> BootFiles(const std::string& dir) const
    {
        std::vector<std::string> names;
        if (std::filesystem::is_directory(dir)) {
            for (const auto& e : std::filesystem::directory_iterator(dir)) {
                names.push_back(e.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir tmp;
    TempDir root;
    std::unique_ptr<ScopedEnv> env;
    std::shared_ptr<RecordingRunner> rec = std::make_shared<RecordingRunner>();
    // A test that needs a fresh record, or a failing mount or unmount, creates a second
    // ScopedRunner over this one.
    ScopedRunner scope {rec};
};

} // namespace

TEST_F(Boot, BootSectorBackupAndBootCode)
{
    QRV_REQUIRE_ROOT();
    const std::string disk = tmp / "disk.img";
    MakeImage(disk, 64LL << 20);
    ASSERT_TRUE(DiskTools::CreateMsdosPartitionTable(disk.c_str()));
    std::unique_ptr<Partition> p(DiskTools::AppendPrimaryPartition(disk.c_str(), "fat16", "40000s"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(DiskTools::SetPartitionBootable(disk.c_str(), 1, true));
    // Taken after the table and the boot flag are written, so later comparisons cover the table as
    // well as the boot code.
    const std::string before = ReadHead(disk, 512);

    // A regular file that is not a configured disk is refused.
    const std::string backup = tmp / "mbr.bak";
    EXPECT_FALSE(BootLoader::BackupMbr(disk.c_str(), backup.c_str()));
    EXPECT_FALSE(DiskDiagnostics::IsFile(backup.c_str()));

    InstallerSettings::SetDeviceAllowList({disk});
    // The backup file exists already and is longer than a sector. Its first 512 bytes are replaced
    // and the other 600 - 512 = 88 stay, so an existing file is written in place and not cut.
    tmp.Write("mbr.bak", std::string(600, 'k'));
    EXPECT_TRUE(BootLoader::BackupMbr(disk.c_str(), backup.c_str()));
    const std::string saved = ReadFile(backup);
    ASSERT_EQ(saved.size(), 600U);
    EXPECT_EQ(saved.substr(0, 512), before);
    EXPECT_EQ(saved.substr(512), std::string(88, 'k'));

    // Too short an image writes nothing.
    tmp.Write("short.bin", std::string(439, 'S'));
    // 439 bytes is one short of the 440 bytes of boot code that come before the disk signature and
    // partition table in the sector.
    EXPECT_FALSE(BootLoader::InstallMbr(disk.c_str(), (tmp / "short.bin").c_str()));
    EXPECT_EQ(ReadHead(disk, 512), before);

    std::string code(440, '\0');
    for (size_t i = 0; i < code.size(); ++i) {
        // Starts 1, 8, 15 and repeats only after 256 bytes, since 7 is odd; code written at a
        // shifted offset or only in part would not compare equal.
        code[i] = static_cast<char>(i * 7 + 1);
    }
    // The image is longer than 440 bytes on purpose: if the tail were written too, it would
    // overwrite the partition table, and the comparison from byte 440 on would fail.
    tmp.Write("mbr.bin", code + "tail beyond the boot code");
    std::unique_ptr<std::vector<Partition>> partsBefore(DiskDiagnostics::GetPartitions(disk.c_str()));
    EXPECT_TRUE(BootLoader::InstallMbr(disk.c_str(), (tmp / "mbr.bin").c_str()));
    const std::string after = ReadHead(disk, 512);
    EXPECT_EQ(after.substr(0, 440), code);
    EXPECT_EQ(after.substr(440), before.substr(440));
    std::unique_ptr<std::vector<Partition>> partsAfter(DiskDiagnostics::GetPartitions(disk.c_str()));
    ASSERT_EQ(partsAfter->size(), partsBefore->size());
    EXPECT_EQ((*partsAfter)[0].start, (*partsBefore)[0].start);
    EXPECT_EQ((*partsAfter)[0].end, (*partsBefore)[0].end);
    EXPECT_TRUE((*partsAfter)[0].bootable);
}

// Does the same with the boot code that the settings name on the running system, and is skipped
// where that file is not installed.
TEST_F(Boot, DebianBootCodeKeepsTheTable)
{
    QRV_REQUIRE_ROOT();
    const std::string mbr = InstallerSettings::SyslinuxMbrImage();
    if (!DiskDiagnostics::IsFile(mbr.c_str())) {
        GTEST_SKIP() << "no syslinux boot code at " << mbr;
    }
    const std::string disk = tmp / "disk.img";
    MakeImage(disk, 16LL << 20);
    ASSERT_TRUE(DiskTools::CreateMsdosPartitionTable(disk.c_str()));
    std::unique_ptr<Partition> p(DiskTools::AppendPrimaryPartition(disk.c_str(), "fat16", "20000s"));
    ASSERT_NE(p, nullptr);
    InstallerSettings::SetDeviceAllowList({disk});
    EXPECT_TRUE(BootLoader::InstallMbr(disk.c_str(), mbr.c_str()));
    EXPECT_EQ(ReadHead(disk, 440), ReadFile(mbr).substr(0, 440));
    EXPECT_EQ(DiskDiagnostics::GetPartition(disk.c_str(), 1).end, p->end);
}

TEST_F(Boot, CopiesConfigurationImageAndModules)
{
    const std::string mp = tmp / "mnt";
    EXPECT_TRUE(BootLoader::CopySyslinuxFiles((tmp / "modules").c_str(), mp.c_str(), "/boot/syslinux",
                                              (tmp / "syslinux.cfg").c_str(), nullptr));
    auto files = BootFiles(mp + "/boot/syslinux");
    // Eleven modules and syslinux.cfg. The null picture argument adds no file and is no error.
    EXPECT_EQ(files.size(), 12U);
    EXPECT_EQ(ReadFile(mp + "/boot/syslinux/syslinux.cfg"), "MENU TITLE test\n");
    EXPECT_EQ(ReadFile(mp + "/boot/syslinux/vesamenu.c32"), "module vesamenu.c32");

    // The second copy goes over the files of the first, so existing files must not make it fail.
    EXPECT_TRUE(BootLoader::CopySyslinuxFiles((tmp / "modules").c_str(), mp.c_str(), "/boot/syslinux",
                                              (tmp / "syslinux.cfg").c_str(), (tmp / "splash.png").c_str()));
    EXPECT_EQ(ReadFile(mp + "/boot/syslinux/splash.png"), "PNG");

    std::filesystem::remove(tmp / "modules/libgpl.c32");
    const std::string mp2 = tmp / "mnt2";
    EXPECT_FALSE(BootLoader::CopySyslinuxFiles((tmp / "modules").c_str(), mp2.c_str(), "/boot/syslinux",
                                               (tmp / "syslinux.cfg").c_str(), (tmp / "splash.png").c_str()));
    // The copy stops at the missing module and removes nothing: the configuration, the picture and
    // the modules taken before libgpl.c32 remain. A false result can therefore leave a half-filled
    // folder.
    const std::vector<std::string> partial = {"chain.c32", "hdt.c32", "ldlinux.c32", "libcom32.c32", "splash.png",
                                              "syslinux.cfg"};
    EXPECT_EQ(BootFiles(mp2 + "/boot/syslinux"), partial);
}

TEST_F(Boot, InstallingSyslinuxOnTheFatPartition)
{
    const std::string mp = root / "mnt/DOS";
    root.MakeDir("mnt/DOS");
    // The partition is listed as mounted somewhere else, which is what makes the first recorded
    // call an unmount of /media/elsewhere.
    root.Write("etc/mtab", "/dev/sdz1 /media/elsewhere vfat rw 0 0\n");
    std::ostringstream out;
    EXPECT_TRUE(BootLoader::InstallSyslinux("/dev/sdz", 1, mp.c_str(), "/boot/syslinux",
                                            (tmp / "syslinux.cfg").c_str(), (tmp / "splash.png").c_str(), out));
    const auto calls = rec->Calls();
    // The order matters: the partition is freed, mounted to receive the files, and unmounted again
    // before syslinux writes to the device itself.
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_EQ(calls[0].kind, "umount");
    EXPECT_EQ(calls[0].argv[0], "/media/elsewhere");
    EXPECT_EQ(calls[1].kind, "mount");
    EXPECT_EQ(calls[1].argv, (CommandLine {"/dev/sdz1", mp, "vfat"}));
    EXPECT_EQ(calls[2].kind, "umount");
    EXPECT_EQ(calls[3].kind, "run");
    EXPECT_EQ(calls[3].argv, (CommandLine {"syslinux", "-i", "-d", "/boot/syslinux", "/dev/sdz1"}));
    EXPECT_TRUE(calls[3].asRoot);
    // The mount is only recorded, so the files land in the plain folder and can be counted there:
    // eleven modules, the configuration and the picture.
    EXPECT_EQ(BootFiles(mp + "/boot/syslinux").size(), 13U);

    // The final unmount fails: syslinux does not run.
    auto r = std::make_shared<RecordingRunner>();
    r->umountError = EBUSY;
    root.Write("etc/mtab", "/dev/sdz1 " + mp + " vfat rw 0 0\n");
    ScopedRunner s(r);
    EXPECT_FALSE(BootLoader::InstallSyslinux("/dev/sdz", 1, mp.c_str(), "/boot/syslinux",
                                             (tmp / "syslinux.cfg").c_str(), nullptr, out));
    EXPECT_TRUE(r->RunLines().empty());
}

TEST_F(Boot, InstallingExtlinuxOnTheSystemPartition)
{
    const std::string mp = root / "mnt/SYS";
    std::ostringstream out;
    // The handler plays the tool and writes to the stream it is given; the text must come out in
    // the caller's stream.
    rec->On("extlinux", [](const CommandLine&, std::ostream& o) {
        o << "installed\n";
        return true;
    });
    EXPECT_TRUE(BootLoader::InstallExtlinux("/dev/sdz", 2, mp.c_str(), "/Versions/boot/syslinux",
                                            (tmp / "syslinux.cfg").c_str(), nullptr, out));
    EXPECT_EQ(out.str(), "installed\n");
    const auto calls = rec->Calls();
    // There is no unmount before the tool here, unlike with syslinux: extlinux is given a folder
    // inside the mounted file system, not a device.
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].argv, (CommandLine {"/dev/sdz2", mp, "ext4"}));
    EXPECT_EQ(calls[1].argv, (CommandLine {"extlinux", "--install", mp + "/Versions/boot/syslinux"}));

    auto r = std::make_shared<RecordingRunner>();
    r->mountError = ENODEV;
    ScopedRunner s(r);
    EXPECT_FALSE(BootLoader::InstallExtlinux("/dev/sdz", 2, mp.c_str(), "/Versions/boot/syslinux",
                                             (tmp / "syslinux.cfg").c_str(), nullptr, out));
    // With the mount refused, extlinux must not run, as it would install into the bare mount point
    // folder.
    EXPECT_TRUE(r->RunLines().empty());
}

TEST_F(Boot, DefaultAndOnceEntries)
{
    std::ostringstream out;
    // A quote, a space, a command substitution and backquotes: the label must reach the tool as
    // part of one argument, with no shell to interpret it.
    const char* label = "Tav'rolix $(reboot) `x`";
    EXPECT_TRUE(BootLoader::ChangeDefaultBootEntry("/dev/sdz", 1, nullptr, "/boot/syslinux", label, out));
    EXPECT_TRUE(BootLoader::BootOnceSyslinux("/dev/sdz", 1, "/boot/syslinux", label, out));
    const auto calls = rec->Calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].argv, (CommandLine {"syslinux", "--update", std::string("--menu-save=") + label,
                                           std::string("--once=") + label, "-d", "/boot/syslinux", "/dev/sdz1"}));
    EXPECT_EQ(calls[1].argv,
              (CommandLine {"syslinux", std::string("--once=") + label, "-d", "/boot/syslinux", "/dev/sdz1"}));

    // Without a mount table the call fails before it runs, mounts or unmounts anything.
    std::remove((root / "etc/mtab").c_str());
    auto r = std::make_shared<RecordingRunner>();
    ScopedRunner s(r);
    EXPECT_FALSE(BootLoader::ChangeDefaultBootEntry("/dev/sdz", 1, nullptr, "/boot/syslinux", "x", out));
    EXPECT_TRUE(r->Calls().empty());
}

// Debian's syslinux takes neither --menu-save nor --once: the DEFAULT line
// of the boot menu is written instead, the file replaced whole. Any other
// failure stays one and changes nothing.
TEST_F(Boot, DefaultEntryIsWrittenIntoTheMenuWhereSyslinuxCannotSaveIt)
{
    const std::string mp = root / "mnt/DOS";
    const std::string menu = "mnt/DOS/boot/syslinux/syslinux.cfg";
    root.Write(menu, "UI vesamenu.c32\r\nDEFAULT TavrolixLinux\r\nLABEL TavrolixLinux\r\n  KERNEL x\r\n");
    // This message is what selects the fallback; the other message further down must leave the
    // menu alone.
    rec->Fail("syslinux", "At least one specified option not yet implemented for this installer.\n");
    std::ostringstream out;
    EXPECT_TRUE(BootLoader::ChangeDefaultBootEntry("/dev/sdz", 1, mp.c_str(), "/boot/syslinux", "TavrolixDos", out))
        << out.str();
    EXPECT_EQ(root.Read(menu), "UI vesamenu.c32\r\nDEFAULT TavrolixDos\r\nLABEL TavrolixLinux\r\n  KERNEL x\r\n");
    bool mounted = false;
    for (const auto& call : rec->Calls()) {
        mounted = mounted || (call.kind == "mount" && call.argv == CommandLine {"/dev/sdz1", mp, "vfat"});
    }
    EXPECT_TRUE(mounted);
    // Replacing the file whole must leave no extra file next to the menu.
    EXPECT_EQ(QrvTest::LeftBeside(root / menu), std::vector<std::string>{});

    rec->Fail("syslinux", "syslinux: cannot open device /dev/sdz1\n");
    EXPECT_FALSE(BootLoader::ChangeDefaultBootEntry("/dev/sdz", 1, mp.c_str(), "/boot/syslinux", "TavrolixLinux", out));
    EXPECT_NE(root.Read(menu).find("DEFAULT TavrolixDos"), std::string::npos);
}

TEST(BootMenu, TheDefaultLineNamesTheLabel)
{
    // The first line whose first word is DEFAULT, in either case, is rewritten with its indent
    // kept: "  default a" becomes "  DEFAULT b". "MENU DEFAULT" and "DEFAULTS" do not count, so
    // there a new line goes on top, with the line ending the menu uses. A second DEFAULT line is
    // left as it is.
    const struct {
        const char* menu;
        const char* result;
    } cases[] = {
        {"DEFAULT a\nLABEL a\n", "DEFAULT b\nLABEL a\n"},
        {"  default a\nLABEL b\n", "  DEFAULT b\nLABEL b\n"},
        {"LABEL a\n  MENU DEFAULT\n", "DEFAULT b\nLABEL a\n  MENU DEFAULT\n"},
        {"DEFAULTS x\n", "DEFAULT b\nDEFAULTS x\n"},
        {"LABEL a\r\n", "DEFAULT b\r\nLABEL a\r\n"},
        {"", "DEFAULT b\n"},
        {"DEFAULT a\nDEFAULT c\n", "DEFAULT b\nDEFAULT c\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BootLoader::MenuWithDefault(c.menu, "b"), c.result) << c.menu;
    }
}

TEST_F(Boot, RealSyslinuxOnAPartitionImage)
{
    // Partition 1 of the disk "<tmp>/part.img" is the file "<tmp>/part.img1".
    const std::string disk = tmp / "part.img";
    MakeImage(disk + "1", 64LL << 20);
    // Only these two tools really run; mounting stays recorded, so the copied files go to the
    // folder and not into the image.
    rec->RunForReal("mkfs.fat");
    rec->RunForReal("syslinux");
    ASSERT_TRUE(DiskTools::FormatPartition(disk.c_str(), 1, "fat16", "DOS"));
    const std::string mp = root / "mnt/DOS";
    root.MakeDir("mnt/DOS");
    std::ostringstream out;
    EXPECT_TRUE(BootLoader::InstallSyslinux(disk.c_str(), 1, mp.c_str(), "/boot/syslinux",
                                            (tmp / "syslinux.cfg").c_str(), nullptr, out))
        << out.str();
    // Bytes 3 to 10 of a FAT boot sector hold the system name, 11 - 3 = 8 characters, where
    // syslinux leaves its own name.
    EXPECT_EQ(ReadHead(disk + "1", 11).substr(3), "SYSLINUX");
}

}  // namespace BootLoaderTestsCases
}  // namespace
