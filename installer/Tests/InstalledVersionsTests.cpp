/*
 * Checks how installed versions are listed, switched and removed, and how board identity, BIOS
 * settings and DOS files are handled, on directory trees below a temporary root that QRV_ROOT
 * names. VersionsTree builds Linux and DOS versions with a "current" link; its tests pass versions
 * to InstallPackage and compare the recorded commands, the boot configuration and the link. Apart
 * from "ln", its commands are recorded and not run, so a version that was "removed" is still there
 * afterwards. Board resets the identity reader around each test, because what was read is kept for
 * the whole process.
 */
#include "TestSupport.h"
#include "ZoltLinuxTools/InstallerSettings.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/InstallPackage.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace InstalledVersionsTestsCases {

using namespace Qrv::Tavrolix::InstallerLib;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::ScopedRunner;
using namespace InstallerTest;

namespace {

// The tree mixes a JSON manifest, a text manifest with CR LF line ends and one that cannot be
// parsed. "boot", "plainfile" and "140000", which has no img.zip, are there to be left out of the
// list. Many tests expect exact commands and order, so an added version changes their expected
// results.
class VersionsTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<ScopedEnv>("QRV_ROOT", root.Path());
        sys = root / "mnt/SYS/Versions";
        dos = root / "mnt/DOS/Versions";
        root.Write("mnt/SYS/Versions/15.02.01.4567/Version.json",
                   R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})");
        root.Write("mnt/SYS/Versions/15.02.01.999/Version.txt", "Tavrolix\r\n15.02.01.999\r\n");
        // The presence of this file is what makes removing this version start with chattr.
        root.Write("mnt/SYS/Versions/15.02.01.999/boot/syslinux/ldlinux.sys", "L");
        root.Write("mnt/SYS/Versions/16.00.00.1/Version.json",
                   R"({"name":"Tavrolix","version":"16.00.00","revision":"1"})");
        root.Write("mnt/SYS/Versions/broken/Version.json", "{ not json");
        root.Write("mnt/SYS/Versions/boot/syslinux/syslinux.cfg", "OLD CONFIG\n");
        root.Write("mnt/SYS/Versions/plainfile", "x");
        root.Write("mnt/DOS/Versions/150201/img.zip", "IMG");
        root.Write("mnt/DOS/Versions/140000/other", "x");
        LinkCurrent(sys + "/15.02.01.4567");
        // Link changes have to happen for real, since CurrentTarget reads the link back from the
        // disk.
        rec->RunForReal("ln");
    }

    void LinkCurrent(const std::string& target)
    {
        // symlink fails when the name exists, so the old link goes first. remove acts on the link
        // and not on the directory it points to, and a missing link is no error.
        std::filesystem::remove(sys + "/current");
        ASSERT_EQ(::symlink(target.c_str(), (sys + "/current").c_str()), 0);
    }

    // Returns the link's own text, even when its target does not exist, and an empty string when
    // there is no link. readlink does not end its result with a zero byte, so the string is built
    // from the returned length.
    std::string CurrentTarget() const
    {
        char buf[4096] = {};
        const ssize_t n = ::readlink((sys + "/current").c_str(), buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    // Lists the versions anew at each call and returns a copy, which outlives the list. An unknown
    // name marks the test as failed and gives a default version, since a function that returns a
    // value cannot use the ASSERT macros.
    PackageVersion Find(const std::string& dirName) const
    {
        auto list = InstallPackage::GetInstalledPackages();
        for (const auto& v : *list) {
            if (std::filesystem::path(v.GetPath()).filename() == dirName) {
                return v;
            }
        }
        ADD_FAILURE() << "no version " << dirName;
        return {};
    }

    // Collects names with ".cfg." inside, as a temporary file beside the configuration would have.
    // "syslinux.cfg" itself has no second dot and does not count.
    std::vector<std::string> Leftovers(const std::string& dir) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.find(".cfg.") != std::string::npos) {
                names.push_back(n);
            }
        }
        return names;
    }

    TempDir root;
    std::unique_ptr<ScopedEnv> env;
    std::string sys;
    std::string dos;
    std::shared_ptr<RecordingRunner> rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope {rec};
};

} // namespace

// Revisions compare as numbers: 4567 comes before 999, which text order would reverse. The DOS
// version has no revision and sorts behind the Linux versions of the same number. The version with
// the unreadable manifest stays in the list, at its end, so it can still be removed.
TEST_F(VersionsTree, ListsVersionsNewestFirst)
{
    auto list = InstallPackage::GetInstalledPackages();
    std::vector<std::string> shown;
    for (const auto& v : *list) {
        shown.push_back(std::string(v.GetName()) + "|" + v.GetVersion(true) + "|" + (v.IsDos() ? "dos" : "linux") +
                        "|" + std::filesystem::path(v.GetPath()).filename().string());
    }
    const std::vector<std::string> expected = {
        "Tavrolix|16.00.00.1|linux|16.00.00.1",      "Tavrolix|15.02.01.4567|linux|15.02.01.4567",
        "Tavrolix|15.02.01.999|linux|15.02.01.999", "Tavrolix|15.02.01|dos|150201",
        "||linux|broken",
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(InstallPackage::GetInstalledPackages((root / "nothing").c_str())->empty());
    EXPECT_STREQ((*list)[3].GetDosVersion(), "150201");
}

TEST_F(VersionsTree, CurrentVersionFollowsTheLink)
{
    const PackageVersion cur = InstallPackage::GetCurrentLinuxVersion();
    EXPECT_STREQ(cur.GetVersion(true), "15.02.01.4567");
    EXPECT_STREQ(cur.GetPath(), "");
    // A link whose target is gone gives the same result as no link at all: an empty version.
    LinkCurrent(sys + "/gone");
    EXPECT_TRUE(InstallPackage::GetCurrentLinuxVersion().IsEmpty());
    EXPECT_EQ(InstallPackage::GetCurrentLinuxVersionDirectory(), "");
    std::filesystem::remove(sys + "/current");
    EXPECT_TRUE(InstallPackage::GetCurrentLinuxVersion().IsEmpty());
    // A link written for the server's own root resolves below the test root.
    LinkCurrent("/mnt/SYS/Versions/16.00.00.1");
    EXPECT_STREQ(InstallPackage::GetCurrentLinuxVersion().GetVersion(true), "16.00.00.1");
}

// The order of the commands matters: extlinux runs first and the link is replaced after it, so a
// failed boot loader step leaves "current" alone.
TEST_F(VersionsTree, ChangingTheCurrentVersion)
{
    const PackageVersion target = Find("15.02.01.999");
    std::ostringstream out;
    ASSERT_TRUE(InstallPackage::ChangeCurrentVersion(target, out));
    // The path starts at /Versions because the boot loader sees the partition mounted at /mnt/SYS
    // as its own root.
    EXPECT_EQ(root.Read("mnt/SYS/Versions/boot/syslinux/syslinux.cfg"),
              "DEFAULT Tavrolix\nLABEL Tavrolix\n  CONFIG /Versions/15.02.01.999/boot/syslinux/syslinux.cfg\n");
    EXPECT_EQ(CurrentTarget(), sys + "/15.02.01.999");
    // With -n and -T, ln treats "current" as the name to replace. Without them it would follow the
    // link and put the new one inside the old version's directory.
    const std::vector<std::string> expected = {
        "extlinux -i " + sys + "/boot/syslinux",
        "ln -sfnT " + sys + "/15.02.01.999 " + sys + "/current",
    };
    EXPECT_EQ(rec->RunLines(), expected);
    for (const auto& c : rec->Calls()) {
        EXPECT_TRUE(c.asRoot);
    }
    EXPECT_TRUE(Leftovers(sys + "/boot/syslinux").empty());

    // The current one again: refused, nothing written.
    auto again = std::make_shared<RecordingRunner>();
    ScopedRunner s(again);
    EXPECT_FALSE(InstallPackage::ChangeCurrentVersion(target, out));
    EXPECT_TRUE(again->Calls().empty());
}

// Either command can fail, and in both cases the old configuration and link have to remain; when
// "ln" fails, extlinux has already run. The failed command's output reaches the caller's stream.
TEST_F(VersionsTree, AFailedChangeKeepsConfigurationAndLink)
{
    for (const char* failing : {"extlinux", "ln"}) {
        auto r = std::make_shared<RecordingRunner>();
        r->RunForReal("ln");
        // This comes after RunForReal, so in the "ln" round the failure takes effect and the link
        // is not replaced.
        r->Fail(failing, "boom\n");
        ScopedRunner s(r);
        std::ostringstream out;
        EXPECT_FALSE(InstallPackage::ChangeCurrentVersion(Find("16.00.00.1"), out)) << failing;
        EXPECT_EQ(out.str(), "boom\n");
        EXPECT_EQ(root.Read("mnt/SYS/Versions/boot/syslinux/syslinux.cfg"), "OLD CONFIG\n") << failing;
        EXPECT_EQ(CurrentTarget(), sys + "/15.02.01.4567") << failing;
        EXPECT_TRUE(Leftovers(sys + "/boot/syslinux").empty()) << failing;
    }
    // No boot directory: the configuration cannot be written, nothing runs.
    std::filesystem::remove_all(sys + "/boot");
    std::ostringstream out;
    EXPECT_FALSE(InstallPackage::ChangeCurrentVersion(Find("16.00.00.1"), out));
    // The rounds above had recorders of their own, so rec would show calls of this last attempt
    // alone.
    EXPECT_TRUE(rec->Calls().empty());
}

// A DOS version is not selected through the link: the change writes preboot.bat on the DOS side,
// runs no command and leaves "current" where it was.
TEST_F(VersionsTree, ChangingToADosVersionWritesThePrebootBatch)
{
    std::ostringstream out;
    EXPECT_TRUE(InstallPackage::ChangeCurrentVersion(Find("150201"), out));
    const std::string batch = root.Read("mnt/DOS/preboot.bat");
    EXPECT_NE(batch.find("set SOURCE_DRIVE=c:\\versions\\150201\r\n"), std::string::npos);
    EXPECT_TRUE(rec->Calls().empty());
    EXPECT_EQ(CurrentTarget(), sys + "/15.02.01.4567");
}

TEST_F(VersionsTree, RemovingOneVersion)
{
    std::ostringstream out;
    // The current version stays.
    EXPECT_FALSE(InstallPackage::UninstallPackageVersion(Find("15.02.01.4567"), out));
    EXPECT_TRUE(rec->Calls().empty());

    EXPECT_TRUE(InstallPackage::UninstallPackageVersion(Find("15.02.01.999"), out));
    EXPECT_TRUE(InstallPackage::UninstallPackageVersion(Find("150201"), out));
    // extlinux marks ldlinux.sys as immutable, and even root cannot delete such a file, so chattr
    // -i has to come before rm. The DOS version has no such file and needs rm alone.
    const std::vector<std::string> expected = {
        "chattr -i " + sys + "/15.02.01.999/boot/syslinux/ldlinux.sys",
        "rm -R " + sys + "/15.02.01.999",
        "rm -R " + dos + "/150201",
    };
    EXPECT_EQ(rec->RunLines(), expected);

    auto r = std::make_shared<RecordingRunner>();
    r->Fail("chattr");
    ScopedRunner s(r);
    // When chattr fails, rm is not tried, so one command is recorded. Find still sees this version
    // because the rm above was recorded and not run.
    EXPECT_FALSE(InstallPackage::UninstallPackageVersion(Find("15.02.01.999"), out));
    EXPECT_EQ(r->RunLines().size(), 1U);
}

// Removal follows the order of the list, newest first, and leaves out the current 15.02.01.4567.
// "140000" is not listed and therefore not removed either.
TEST_F(VersionsTree, RemovingAllUnusedVersions)
{
    std::ostringstream out;
    EXPECT_TRUE(InstallPackage::UninstallAllPackageVersions(out));
    const std::vector<std::string> expected = {
        "rm -R " + sys + "/16.00.00.1",
        "chattr -i " + sys + "/15.02.01.999/boot/syslinux/ldlinux.sys",
        "rm -R " + sys + "/15.02.01.999",
        "rm -R " + dos + "/150201",
        "rm -R " + sys + "/broken",
    };
    EXPECT_EQ(rec->RunLines(), expected);
}

TEST_F(VersionsTree, RemoveAllKeepsACurrentVersionWithAnUnreadableManifest)
{
    // The current version has to be recognised by its directory here, as an unreadable manifest
    // gives no name or number to compare.
    LinkCurrent(sys + "/broken");
    std::ostringstream out;
    EXPECT_TRUE(InstallPackage::UninstallAllPackageVersions(out));
    for (const auto& line : rec->RunLines()) {
        EXPECT_EQ(line.find("broken"), std::string::npos) << line;
    }
    EXPECT_EQ(rec->RunLines().size(), 5U);
}

// Without a link that leads to a version, nothing says which one is in use, so the removal is
// refused before a command runs.
TEST_F(VersionsTree, RemoveAllRefusesWithoutAKnownCurrentVersion)
{
    for (const char* how : {"dangling", "missing"}) {
        if (std::string(how) == "dangling") {
            LinkCurrent(sys + "/gone");
        } else {
            std::filesystem::remove(sys + "/current");
        }
        std::ostringstream out;
        EXPECT_FALSE(InstallPackage::UninstallAllPackageVersions(out)) << how;
        EXPECT_TRUE(rec->Calls().empty()) << how;
    }
}

// The answer goes by directory: a full version is looked up under mnt/SYS and a six-digit DOS
// version under mnt/DOS. With the whole Linux tree gone the result is a plain false.
TEST_F(VersionsTree, InstalledTest)
{
    PackageVersion v;
    v.SetName("Tavrolix");
    v.ParseFullVersion("15.02.01.999");
    EXPECT_TRUE(InstallPackage::IsPackageInstalled(v));
    v.ParseFullVersion("15.02.01.998");
    EXPECT_FALSE(InstallPackage::IsPackageInstalled(v));
    PackageVersion d;
    d.ParseDosVersion("150201");
    EXPECT_TRUE(InstallPackage::IsPackageInstalled(d));
    d.ParseDosVersion("990101");
    EXPECT_FALSE(InstallPackage::IsPackageInstalled(d));
    // "140000" has no image but is a directory of that name.
    d.ParseDosVersion("140000");
    EXPECT_TRUE(InstallPackage::IsPackageInstalled(d));
    std::filesystem::remove_all(root / "mnt/SYS");
    v.ParseFullVersion("15.02.01.999");
    EXPECT_FALSE(InstallPackage::IsPackageInstalled(v));
}

// ---- board identity, BIOS and DOS files ----

namespace {

class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        BoardIdentityReader::ResetForTests();
        env = std::make_unique<ScopedEnv>("QRV_ROOT", root.Path());
    }
    // Runs also after a failed assertion, so an identity cached by this test does not reach a
    // later one.
    void TearDown() override { BoardIdentityReader::ResetForTests(); }

    TempDir root;
    std::unique_ptr<ScopedEnv> env;
    std::shared_ptr<RecordingRunner> rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope {rec};
};

} // namespace

// The vendor text has to begin with the first entry's name to mean the one board; any other text
// in the table means the other, even if the name occurs later in the line. Without the file both
// answers are false, so "not the one" does not imply "the other".
TEST_F(Board, BoardFromBiosVendor)
{
    struct Case {
        const char* vendor; // null: no file
        bool qp873;
        bool wm4;
    };
    const Case cases[] = {
        {"Phoenix Technologies LTD\n", true, false},
        {"Phoenix Technologies", true, false},
        {"American Megatrends Inc.\n", false, true},
        {"Board by Phoenix Technologies\n", false, true},
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        // The file of the round before has to go, or the case without a file would still find it.
        std::filesystem::remove(root / "sys/class/dmi/id/bios_vendor");
        if (c.vendor != nullptr) {
            root.Write("sys/class/dmi/id/bios_vendor", c.vendor);
        }
        EXPECT_EQ(Bios::IsQp873(), c.qp873) << (c.vendor ? c.vendor : "(none)");
        EXPECT_EQ(Bios::IsWM4(), c.wm4) << (c.vendor ? c.vendor : "(none)");
    }
}

TEST_F(Board, LoadsModulesThenReadsTheIdentityOnce)
{
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    root.Write("etc/qrv/board-identity", "serial=SN 0042\nchassis=\"JQ-4U \"\n# comment\n");
    BoardIdentityReader reader("/lib/modules/6.1/extra/", "/mnt/USB/data/zolt/");
    const EepromInfo* info = reader.Read();
    EXPECT_EQ(info->serialNumber, "SN 0042");
    // The quotes keep the blank at the end of the model, which matters because
    // IsTavrolix14AndLessCompatible tells "JQ-4U " from "JQ-4U".
    EXPECT_EQ(info->chassisModel, "JQ-4U ");
    EXPECT_TRUE(info->IsTavrolix14AndLessCompatible());
    // The reader's first argument is put directly before the module names, so it has to end in a
    // slash; the second becomes a parameter of the first module.
    const std::vector<std::string> expected = {
        "insmod /lib/modules/6.1/extra/kmd_timecode.ko ucodeZoltPath=/mnt/USB/data/zolt/",
        "insmod /lib/modules/6.1/extra/kmd_comram.ko",
    };
    EXPECT_EQ(rec->RunLines(), expected);
    for (const auto& c : rec->Calls()) {
        EXPECT_TRUE(c.asRoot);
    }
    // Cached for the whole process, in every reader.
    root.Write("etc/qrv/board-identity", "serial=OTHER\n");
    BoardIdentityReader second("/x/", "/y/");
    EXPECT_EQ(second.Read()->serialNumber, "SN 0042");
    EXPECT_EQ(rec->RunLines().size(), 2U);
}

TEST_F(Board, IdentitySettingNamesARealFileTheDefaultLiesUnderTheRoot)
{
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    root.Write("etc/qrv/board-identity", "serial=UNDER-ROOT\n");
    TempDir elsewhere;
    elsewhere.Write("identity", "serial=SET\n");
    const struct {
        const char* what;
        std::string setting; // empty: the default
        const char* serial;
    } cases[] = {
        {"default", "", "UNDER-ROOT"},
        {"setting", elsewhere / "identity", "SET"},
    };
    for (const auto& c : cases) {
        // Without this reset the second round would be answered from what the first one read.
        BoardIdentityReader::ResetForTests();
        ScopedEnv setting("QRV_BOARD_IDENTITY", c.setting);
        Qrv::ZoltLinuxTools::InstallerSettings::SetBoardIdentityFile(c.setting);
        // The default lies below QRV_ROOT, while a file set explicitly is taken as the path
        // stands, without the root in front.
        EXPECT_EQ(Qrv::ZoltLinuxTools::InstallerSettings::BoardIdentityFile(),
                  c.setting.empty() ? root / "etc/qrv/board-identity" : c.setting)
            << c.what;
        BoardIdentityReader reader("/x/", "/y/");
        EXPECT_EQ(reader.Read()->serialNumber, c.serial) << c.what;
    }
    // The setting is not tied to the reader or this test, so it is put back to the default for the
    // tests that follow.
    Qrv::ZoltLinuxTools::InstallerSettings::SetBoardIdentityFile("");
}

// An identity that could not be read is not cached, while the loading of modules is remembered on
// its own. So the one insmod stays the only command through three calls to Read.
TEST_F(Board, PcieBoardAndUnknownIdentity)
{
    root.Write("sys/class/dmi/id/bios_vendor", "American Megatrends Inc.\n");
    BoardIdentityReader reader("/drv/", "/ucode/");
    const EepromInfo* info = reader.Read();
    EXPECT_EQ(info->serialNumber, "");
    EXPECT_EQ(info->chassisModel, "");
    EXPECT_EQ(rec->RunLines(), (std::vector<std::string> {"insmod /drv/wm4pciedrv.ko"}));
    // The identity appears later: read at the next call, modules not loaded again.
    root.Write("etc/qrv/board-identity", "serial=77\nchassis=WZ3\n");
    EXPECT_EQ(reader.Read()->serialNumber, "77");
    // A short model is filled up with blanks to six characters: "WZ3" gets three of them.
    EXPECT_EQ(reader.Read()->chassisModel, "WZ3   ");
    EXPECT_EQ(rec->RunLines().size(), 1U);
}

// With no vendor file the board is unknown: no module is loaded, and the serial number in the
// identity file is not taken over.
TEST_F(Board, UnknownBoardLoadsNothing)
{
    BoardIdentityReader reader("/drv/", "/ucode/");
    root.Write("etc/qrv/board-identity", "serial=1\n");
    EXPECT_EQ(reader.Read()->serialNumber, "");
    EXPECT_EQ(reader.Read()->serialNumber, "");
    EXPECT_TRUE(rec->Calls().empty());
}

TEST(BoardIdentity, OlderServerChassis)
{
    struct Case {
        const char* chassis;
        bool older;
    };
    // The whole model counts, its last character included: "WZ3-6U" is older and "WZ3-6" is not.
    const Case cases[] = {{"WZ3-6U", true}, {"WZ3-6", false}, {"JQ-4U ", true}, {"JQ-4U", false},
                          {"", true},       {"JQnano", true}, {"XY-9U ", false}};
    for (const auto& c : cases) {
        EepromInfo info;
        info.chassisModel = c.chassis;
        EXPECT_EQ(info.IsTavrolix14AndLessCompatible(), c.older) << '"' << c.chassis << '"';
    }
}

TEST_F(Board, CmosSettings)
{
    // The length 4 is given because the data holds a zero byte; without it the string would end
    // after three bytes.
    root.Write("dev/nvram", std::string("\x01\x02\x03\x00", 4));
    const std::string saved = root / "saved.bin";
    EXPECT_TRUE(Bios::ReadCmos(saved.c_str()));
    EXPECT_EQ(ReadFile(saved), std::string("\x01\x02\x03\x00", 4));
    root.Write("settings.bin", "NEW");
    // Writing needs a known board and reading does not: without a vendor file the write is refused
    // and the old content stays.
    EXPECT_FALSE(Bios::WriteCmos((root / "settings.bin").c_str()));
    EXPECT_EQ(root.Read("dev/nvram"), std::string("\x01\x02\x03\x00", 4));
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    EXPECT_TRUE(Bios::WriteCmos((root / "settings.bin").c_str()));
    EXPECT_EQ(root.Read("dev/nvram"), "NEW");
    EXPECT_FALSE(Bios::WriteCmos((root / "missing.bin").c_str()));
}

TEST_F(Board, DosFiles)
{
    root.Write("dos/COMMAND.COM", "c");
    root.Write("dos/IO.SYS", "i");
    // Two of the three system files are not enough; the third makes the difference below.
    EXPECT_FALSE(MsDos::IsInstalled((root / "dos").c_str()));
    root.Write("dos/MSDOS.SYS", "m");
    EXPECT_TRUE(MsDos::IsInstalled((root / "dos").c_str()));

    Qrv::ZoltLinuxTools::NetworkInterface iface;
    iface.address = "192.168.1.20";
    iface.netmask = "255.255.255.0";
    iface.gateway = "192.168.1.1";
    iface.method = "static";
    const std::string cecfg = root / "cecfg.bat";
    EXPECT_TRUE(MsDos::SaveNetworkDosConfiguration(iface, cecfg.c_str()));
    EXPECT_EQ(ReadFile(cecfg), "set NET_IP=192.168.1.20\r\nset NET_MASK=255.255.255.0\r\nset NET_GATEWAY=192.168.1.1\r\n");
    iface.method = "dhcp";
    // With "dhcp" the result is false, yet the file has been emptied, so the addresses from the
    // call before do not stay in it.
    EXPECT_FALSE(MsDos::SaveNetworkDosConfiguration(iface, cecfg.c_str()));
    EXPECT_EQ(ReadFile(cecfg), "");

    // No "/mnt/DOS" below the root: the batch cannot be written.
    PackageVersion v;
    v.ParseDosVersion("150201");
    EXPECT_FALSE(GenerateDosPreboot(v));
    root.MakeDir("mnt/DOS");
    EXPECT_TRUE(GenerateDosPreboot(v));
    // The whole batch is compared, CR LF line ends included, so a changed line or order shows up
    // here. The six-digit version becomes the last directory of SOURCE_DRIVE, from which the
    // script named further down is called.
    EXPECT_EQ(root.Read("mnt/DOS/preboot.bat"),
              "path=C:\\;C:\\DOS;C:\\UTILS\r\n\r\ncls\r\nset SOURCE_DRIVE=c:\\versions\\150201\r\n"
              "set DESTINATION_DRIVE=c:\r\nset CURRENT_OS_TYPE=WCE\r\nset INSTALL_ADDONS=YES\r\n\r\n"
              "call %SOURCE_DRIVE%\\SCRIPTS\\REINSTAL.BAT\r\necho.\r\necho System updated.\r\nseconds 1\r\nreset\r\n");
    EXPECT_TRUE(GenerateDosPreboot(PackageVersion()));
    EXPECT_NE(root.Read("mnt/DOS/preboot.bat").find("set SOURCE_DRIVE=c:\\versions\\\r\n"), std::string::npos);
}

}  // namespace InstalledVersionsTestsCases
}  // namespace
