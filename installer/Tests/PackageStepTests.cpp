// The package, version, hardware, BIOS, configuration-line and tool steps,
// driven with keys in a curses screen, on temporary trees.
#include "CursesFixture.h"
#include "ImageRunner.h"
#include "TestSupport.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/NetworkStep.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/NetworkTools.h"
#include "InstallerWizard/PackageSteps.h"
#include "InstallerWizard/SystemSteps.h"
#include "InstallerWizard/TextSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PackageStepTestsCases {

using namespace Qrv::Tavrolix::InstallerWizard;
using namespace InstallerTest;
using Qrv::Tavrolix::InstallerLib::InstallPackage;
using Qrv::Tavrolix::InstallerLib::PackageVersion;
using Qrv::ZoltLinuxTools::Disk;
using Qrv::ZoltLinuxTools::ScopedRunner;

namespace {

class Steps : public CursesSteps {
protected:
    void SetUp() override
    {
        CursesSteps::SetUp();
        for (const char* v : {"15.02.01.4567", "15.03.00.1", "14.00.00.9"}) {
            const std::string full = v;
            const size_t dot = full.rfind('.');
            root.Write("mnt/SYS/Versions/" + full + "/Version.json",
                       R"({"name":"Tavrolix","version":")" + full.substr(0, dot) + R"(","revision":")" + full.substr(dot + 1) +
                           "\"}");
        }
        root.MakeDir("mnt/DOS");
        root.MakeDir("mnt/SYS/Versions/boot/syslinux");
        std::filesystem::create_directory_symlink("15.02.01.4567", root / "mnt/SYS/Versions/current");
        disk->path = "/tmp/not-a-device/disk.img";
    }
    static PackageVersion Version(const char* full)
    {
        PackageVersion v;
        v.SetName("Tavrolix");
        v.ParseFullVersion(full);
        return v;
    }

    DiskPtr disk = std::make_shared<Disk>();
};

TEST_F(Steps, PackageChoice)
{
    PackageStep step;
    // No package: said, then back to the menu.
    LastKeys("\n");
    EXPECT_FALSE(step.Run());
    EXPECT_FALSE(step.package);
    EXPECT_NE(Log().find("No package found in " + root.Path() + "/mnt/SYS/Packages"), std::string::npos) << Log();
}

TEST_F(Steps, PackageChoiceWithAndWithoutEscape)
{
    root.MakeDir("mnt/SYS/Packages");
    for (const char* name : {"Tavrolix_15.03.00.1.tar.gz", "Tavrolix_15.02.01.4567.tar.gz", "notes.tar.gz"}) {
        MakeArchive(root / (std::string("mnt/SYS/Packages/") + name), false, {{"./Version.json", "{}", "", -1}, {"./Install.sh", "#!/bin/sh\n", "", -1}});
    }
    // The oldest one is damaged: it is chosen, then refused before anything is done with it.
    root.Write("mnt/SYS/Packages/Tavrolix_14.00.00.1.tar.gz", "x");
    PackageStep step;
    Keys("\x1b");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("No package selected!"), std::string::npos);
    // Escape does nothing when it is not allowed.
    step.escapeAllowed = false;
    Keys("\x1b" + Down() + "\n");
    EXPECT_TRUE(step.Run());
    ASSERT_TRUE(step.package);
    EXPECT_STREQ(step.package->GetPackageVersion().GetVersion(true), "15.02.01.4567");
    EXPECT_NE(Log().find("Selected package: Tavrolix 15.02.01.4567"), std::string::npos) << Log();

    Keys(Down() + Down() + "\n\n");
    EXPECT_FALSE(step.Run());
    EXPECT_FALSE(step.package);
    EXPECT_NE(Log().find("The package " + root.Path() + "/mnt/SYS/Packages/Tavrolix_14.00.00.1.tar.gz"), std::string::npos)
        << Log();

    // For a format the packages come from the key alone: without it, nothing is offered.
    step.keyOnly = true;
    Keys("\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("The installation key is not mounted on /mnt/USB"), std::string::npos) << Log();
}

TEST_F(Steps, VersionChoiceSkipsTheCurrentVersion)
{
    AvailableVersionsStep step;
    step.disk = disk;
    // Newest first: 15.03.00.1, the current 15.02.01.4567, 14.00.00.9.
    Keys(Down() + "\n" + Down() + "\n");
    EXPECT_TRUE(step.Run());
    EXPECT_STREQ(step.version.GetVersion(true), "14.00.00.9");
    EXPECT_NE(Log().find("Selected version: Tavrolix 14.00.00.9"), std::string::npos);
    EXPECT_NE(Journal().find("mount " + disk->path + "2 " + root.Path() + "/mnt/SYS ext4"), std::string::npos);

    // A partition that cannot be mounted.
    auto refusing = std::make_shared<RecordingRunner>();
    refusing->mountError = EBUSY;
    ScopedRunner s(refusing);
    root.Write("etc/mtab", "");
    LastKeys("\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("\t|\t3\t|\tCould not read installed version from disk " + disk->path +
                         " in directory /mnt/SYS/Versions"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("The versions on " + disk->path + " cannot be read"), std::string::npos) << Log();
}

TEST_F(Steps, OnlyTheCurrentVersionIsSaidInsteadOfAnEmptyChoice)
{
    std::filesystem::remove_all(root / "mnt/SYS/Versions/15.03.00.1");
    std::filesystem::remove_all(root / "mnt/SYS/Versions/14.00.00.9");
    AvailableVersionsStep step;
    step.disk = disk;
    LastKeys("\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("Only the current version Tavrolix 15.02.01 (Linux) is installed."), std::string::npos) << Log();
}

TEST_F(Steps, RemovingVersions)
{
    RemoveVersionStep step;
    step.disk = disk;
    // The current version is refused.
    step.version = Version("15.02.01.4567");
    step.version.SetPath((root / "mnt/SYS/Versions/15.02.01.4567").c_str());
    Keys("\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("The current version cannot be removed!"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/SYS/Versions/15.02.01.4567"));

    // One version: asked first, naming it; Enter alone is no answer.
    step.version = Version("14.00.00.9");
    step.version.SetPath((root / "mnt/SYS/Versions/14.00.00.9").c_str());
    Keys("\nn\n");
    EXPECT_FALSE(step.Run());
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/SYS/Versions/14.00.00.9"));
    EXPECT_NE(Log().find("Delete question: This version will be deleted:   - Tavrolix 14.00.00 (Linux) Continue ? (y/n)"),
              std::string::npos)
        << Log();
    Keys("y\n");
    EXPECT_TRUE(step.Run());
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/SYS/Versions/14.00.00.9"));
    EXPECT_TRUE(step.version.IsEmpty());

    // All unused versions: a refusal, then yes.
    Keys("xn\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("Cancel remove all version"), std::string::npos);
    EXPECT_NE(Log().find("Delete question: This version will be deleted:   - Tavrolix 15.03.00 (Linux) "
                         "The current version Tavrolix 15.02.01 (Linux) stays. Continue ? (y/n)"),
              std::string::npos)
        << Log();
    Keys("Y\n");
    EXPECT_TRUE(step.Run());
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/SYS/Versions/15.03.00.1"));
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/SYS/Versions/15.02.01.4567"));
    // Only the current one is left: nothing to ask.
    Keys("\n");
    EXPECT_FALSE(step.Run());

    // Without a "current" link nothing tells which version runs.
    root.Write("mnt/SYS/Versions/16.00.00.1/Version.json", R"({"name":"Tavrolix","version":"16.00.00","revision":"1"})");
    std::filesystem::remove(root / "mnt/SYS/Versions/current");
    LastKeys("y\n");
    EXPECT_FALSE(step.Run());
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/SYS/Versions/15.02.01.4567"));
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/SYS/Versions/16.00.00.1"));
}

TEST_F(Steps, InstallingAnInstalledVersionAsksFirst)
{
    MakeArchive(root / "Tavrolix_15.02.01.4567.tar.gz", false, {{"./Version.json", "{}", "", -1}, {"./Install.sh", "#!/bin/sh\nexit 1\n", "", -1}});
    InstallStep step;
    step.disk = disk;
    step.package = std::make_shared<InstallPackage>((root / "Tavrolix_15.02.01.4567.tar.gz").c_str());
    // The question names the version and the disk; "n" is answered in words.
    Keys("n\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("Cancel installation"), std::string::npos);
    // It is the version that runs: said, with what reinstalling it does.
    EXPECT_NE(Log().find("Tavrolix 15.02.01.4567 (Linux) is already installed on " + disk->path +
                         ", and it is the running version: installing it again replaces its settings"),
              std::string::npos)
        << Log();
    EXPECT_EQ(Journal().find("Install.sh"), std::string::npos);
    // Yes: the failing script fails the installation, which waits for Enter.
    LastKeys("y\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("\t|\t3\t|\tInstallation failed!"), std::string::npos) << Log();
}

// An install script that ends well but makes no version directory: the
// installation failed, with its cause in the log, and the boot menu is left
// as it was.
TEST_F(Steps, AnInstallationThatMakesNoVersionFailsAndKeepsTheBootEntry)
{
    MakeArchive(root / "Tavrolix_16.00.00.1.tar.gz", false,
                {{"./Version.json", "{}", "", -1}, {"./Install.sh", "#!/bin/sh\necho copied\n", "", -1}});
    InstallStep step;
    step.disk = disk;
    step.package = std::make_shared<InstallPackage>((root / "Tavrolix_16.00.00.1.tar.gz").c_str());
    LastKeys("\n");
    EXPECT_FALSE(step.Run());
    const std::string log = Log();
    // The cause, then the failure once, then what to do.
    const size_t cause = log.find("\t|\t3\t|\tInstall.sh ended without an error but made no version directory "
                                  "/mnt/SYS/Versions/16.00.00.1.\n");
    const size_t failed = log.find("\t|\t3\t|\tInstallation failed!\n");
    ASSERT_NE(cause, std::string::npos) << log;
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_LT(cause, failed) << log;
    EXPECT_EQ(log.find("Installation failed!"), log.rfind("Installation failed!")) << log;
    EXPECT_LT(failed, log.find("\t|\t3\t|\tPlease reboot the server and retry installation of Tavrolix\n")) << log;
    EXPECT_EQ(log.find("Installation succeed!"), std::string::npos) << log;
    EXPECT_EQ(log.find("Default boot entry"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/DOS/boot/syslinux/syslinux.cfg"));
}

TEST_F(Steps, ChangingTheCurrentVersionRestarts)
{
    ChangeVersionStep step;
    step.disk = disk;
    step.version = Version("15.03.00.1");
    step.version.SetPath((root / "mnt/SYS/Versions/15.03.00.1").c_str());
    // Enter to reboot, then Enter on the failed default-entry change.
    LastKeys("\n\n");
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(std::filesystem::read_symlink(root / "mnt/SYS/Versions/current"), root / "mnt/SYS/Versions/15.03.00.1");
    EXPECT_NE(Log().find("Change current version succeed!"), std::string::npos);
    EXPECT_NE(Log().find("\t|\t3\t|\tSyslinux change default entry -> "), std::string::npos) << Log();
    const std::string journal = Journal();
    EXPECT_NE(journal.find("run root extlinux -i " + root.Path() + "/mnt/SYS/Versions/boot/syslinux"), std::string::npos);
    EXPECT_EQ(journal.substr(journal.size() - 7), "reboot\n");
}

TEST_F(Steps, HardwareCheckWarningsWaitForAKey)
{
    HardwareCheckStep step;
    LastKeys("\n");
    EXPECT_TRUE(step.Run());
    EXPECT_NE(Log().find("Incompatible Zolt board to install Tavrolix"), std::string::npos);
    InstallWizard::CloseLog();
    std::filesystem::remove(work / "installer.log");
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(Log().find("Incompatible"), std::string::npos) << Log();
}

TEST_F(Steps, BiosSettings)
{
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    root.Write("mnt/USB/data/qp873s.bios", "standard");
    root.Write("mnt/USB/data/qp873e.bios", "enhanced");
    root.Write("dev/nvram", "old");
    BiosStep step;
    EXPECT_TRUE(step.IsAvailable());
    // From the start menu Escape writes nothing.
    Keys("\x1b");
    EXPECT_FALSE(step.Run());
    EXPECT_EQ(root.Read("dev/nvram"), "old");
    // '2' writes the enhanced settings, then Enter before the restart.
    Keys("2\n");
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(root.Read("dev/nvram"), "enhanced");
    // Inside an installation Escape is ignored and nothing waits afterwards.
    step.installation = true;
    Keys("\x1b" "1");
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(root.Read("dev/nvram"), "standard");
    // A missing settings file: reported, and waits for Enter.
    std::filesystem::remove(root / "mnt/USB/data/qp873e.bios");
    step.installation = false;
    LastKeys("2\n");
    EXPECT_FALSE(step.Run());
    EXPECT_EQ(root.Read("dev/nvram"), "standard");
    EXPECT_NE(Log().find("\t|\t3\t|\tError writing cmos settings"), std::string::npos);
}

TEST_F(Steps, ClearingConfigurationLines)
{
    for (const char* f : {"PYVCE/DATA/SETUP/line1.lin", "PYVCE/DATA/SETUP/sub/line2.lin", "PYVCE/DATA/SETUP/keep.txt",
                          "PYVCE/DATA/SETUP/my-line.lin"}) {
        root.Write(std::string("mnt/DOS/") + f, "x");
    }
    ConfigurationLinesStep step;
    step.disk = disk;
    // A disk never prepared: said before any question, and nothing deleted.
    Keys("Y\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("The disk " + disk->path + " has no partition table"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Cancel clear configuration lines"), std::string::npos) << Log();
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/DOS/PYVCE/DATA/SETUP/line1.lin"));

    // A prepared disk: an image with its FAT partition 1.
    const std::string image = work / "lines.img";
    MakeImage(image, 64LL << 20);
    Qrv::ZoltLinuxTools::InstallerSettings::SetDeviceAllowList({image});
    ASSERT_TRUE(Qrv::ZoltLinuxTools::DiskTools::CreateMsdosPartitionTable(image.c_str()));
    std::unique_ptr<Qrv::ZoltLinuxTools::Partition> fat(
        Qrv::ZoltLinuxTools::DiskTools::AppendPrimaryPartition(image.c_str(), "fat16", "100000s"));
    ASSERT_TRUE(fat);
    ASSERT_TRUE(Qrv::ZoltLinuxTools::DiskTools::FormatPartition(image.c_str(), 1, "fat16", "DOS")) << Journal();
    disk->path = image;
    // No folder of lines on its DOS partition: nothing to clear, no question
    // and no error.
    const std::string folder = root / "mnt/DOS/PYVCE";
    std::filesystem::rename(folder, root / "mnt/DOS-PYVCE");
    Keys("\n");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("\t|\t0\t|\tThere are no configuration lines on " + image + ": there is nothing to clear."),
              std::string::npos)
        << Log();
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
    std::filesystem::rename(root / "mnt/DOS-PYVCE", folder);
    Keys("N\n"); // "no" is answered in words, confirmed with Enter
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Log().find("Cancel clear configuration lines"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/DOS/PYVCE/DATA/SETUP/line1.lin"));
    // Done is said, and confirmed with Enter.
    LastKeys("xY\n");
    EXPECT_TRUE(step.Run());
    EXPECT_NE(Log().find("Configuration lines deleted"), std::string::npos) << Log();
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/DOS/PYVCE/DATA/SETUP/line1.lin"));
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/DOS/PYVCE/DATA/SETUP/sub/line2.lin"));
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/DOS/PYVCE/DATA/SETUP/keep.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/DOS/PYVCE/DATA/SETUP/my-line.lin")); // not "\\w+"
    EXPECT_NE(Journal().find("mount " + disk->path + "1 " + root.Path() + "/mnt/DOS vfat"), std::string::npos);
}

TEST_F(Steps, MaintenanceToolFile)
{
    struct Case {
        const char* name;
        const char* json;
        size_t tools;
    };
    const Case cases[] = {
        {"other board only", R"([{"board":"WM4","menu":"1","label":"a","executable":"x"}])", 0},
        {"this board", R"(// tools
            [null, 3, {"board":"QP873","menu":"1","label":"a","executable":"x"}, {"menu":"2","label":"b","executable":"y"}])",
         2},
        {"missing label empties all", R"([{"menu":"1","label":"a","executable":"x"},{"menu":"2","executable":"y"}])", 0},
        {"label of another board may be missing", R"([{"board":"WM4","menu":"2"},{"menu":"1","label":"a","executable":"x"}])", 1},
        {"not an array", R"({"menu":"1"})", 0},
        {"broken", "[", 0},
    };
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n"); // QP873
    HWMaintenanceStep step;
    for (const auto& c : cases) {
        std::istringstream in(c.json);
        step.ReadHWMaintenanceTools(in);
        EXPECT_EQ(step.GetTools().size(), c.tools) << c.name;
    }
    std::istringstream in(R"([{"menu":"1","label":"a","executable":"fw tool's","runAsRoot":"true"},
        {"menu":"2","label":"b","executable":"/opt/x","parameters":"-a -b","workingDirectory":"/opt","runAsRoot":true}])");
    ASSERT_TRUE(step.ReadHWMaintenanceTools(in));
    const auto& tools = step.GetTools();
    EXPECT_FALSE(tools[0].runAsRoot);
    EXPECT_TRUE(tools[1].runAsRoot);
    EXPECT_EQ(HWMaintenanceStep::ToolCommand(tools[0]), "'" + root.Path() + "/mnt/USB/fw tool'\\''s' ");
    EXPECT_EQ(HWMaintenanceStep::ToolDirectory(tools[0]), root.Path() + "/mnt/USB/");
    EXPECT_EQ(HWMaintenanceStep::ToolCommand(tools[1]), "'/opt/x' -a -b");
    EXPECT_EQ(HWMaintenanceStep::ToolDirectory(tools[1]), "/opt");
}

TEST_F(Steps, MaintenanceToolsRunFromTheMenu)
{
    root.Write("mnt/USB/HardwareMaintenance/HWMaintenance.json",
               R"([{"menu":"1","label":"Firmware","description":"Updates the firmware","executable":"tools/fw",
                    "parameters":"--all","workingDirectory":"tools","runAsRoot":true}])");
    root.MakeDir("mnt/USB/tools");
    HWMaintenanceStep step;
    ASSERT_EQ(step.GetTools().size(), 1U);
    Keys("1" "\x1b");
    EXPECT_FALSE(step.Run());
    EXPECT_NE(Journal().find("run root /bin/sh -c '" + root.Path() + "/mnt/USB/tools/fw' --all"), std::string::npos)
        << Journal();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(work.Path()));
}

} // namespace

namespace {

class NetworkForm : public Steps {
protected:
    void SetUp() override
    {
        Steps::SetUp();
        Qrv::ZoltLinuxTools::NetworkTools::ResetAccessors();
        etc = "mnt/SYS/Versions/15.02.01.4567/etc/";
        root.Write(etc + "network/interfaces", "auto pc_lan_1\niface pc_lan_1 inet static\n    address 10.1.2.3\n"
                                               "    netmask 255.255.0.0\n    gateway 10.1.0.1\n");
        root.Write(etc + "hostname", "studio-a\n");
        root.Write(etc + "hosts", "127.0.0.1\tlocalhost\n127.0.1.1\tstudio-a\n");
        root.Write(etc + "resolv.conf", "nameserver 10.1.0.2\n");
        // The installed system's network script (run through the runner).
        root.Write(etc + "init.d/S38UpdateNetworkSettings.sh", "#!/bin/sh\n");
        root.Write("etc/mtab", "/dev/sdz2 " + root.Path() + "/mnt/SYS ext4 rw 0 0\n");
        MakeArchive(root / "Tavrolix_15.02.01.4567.tar.gz", false, {{"./Version.json", "{}", "", -1}, {"./Install.sh", "#!/bin/sh\n", "", -1}});
        // Steps take the screen's size when they are made.
        network = std::make_unique<NetworkStep>(identity);
        network->package = std::make_shared<InstallPackage>((root / "Tavrolix_15.02.01.4567.tar.gz").c_str());
        network->disk = disk;
    }
    void TearDown() override
    {
        network.reset();
        Qrv::ZoltLinuxTools::NetworkTools::ResetAccessors();
        Steps::TearDown();
    }
    std::string File(const std::string& rel) { return root.Read(etc + rel); }

    std::string etc;
    Qrv::Tavrolix::InstallerLib::BoardIdentityReader identity {"/nonexistent/", "/nonexistent/", "/identity"};
    std::unique_ptr<NetworkStep> network;
};

TEST_F(NetworkForm, EditsValidatesAndSaves)
{
    const std::string backspaces(8, '\x7f');
    // To the address: replace it with one written with leading zeros.
    Keys("\t\t" + backspaces + "192.168.001.010");
    // To the primary name server and Enter: a server without a domain is
    // refused, the form stays.
    Keys("\t\t\t\n");
    // To the domain, fill it in, Enter; then Enter on the final message.
    LastKeys("\t\tstudio.example\n\n");
    EXPECT_TRUE(network->Run());
    const std::string interfaces = File("network/interfaces");
    EXPECT_NE(interfaces.find("address 192.168.1.10\n"), std::string::npos) << interfaces;
    EXPECT_NE(interfaces.find("gateway 10.1.0.1"), std::string::npos) << interfaces;
    EXPECT_EQ(File("resolv.conf"), "nameserver 10.1.0.2\nsearch studio.example\n");
    EXPECT_EQ(File("hostname"), "studio-a\n");
    EXPECT_EQ(Log().find("Unable to save"), std::string::npos) << Log();
}

TEST_F(NetworkForm, DhcpHidesTheAddresses)
{
    root.Write(etc + "resolv.conf", "");
    // An address the form would refuse, then the mode field: Space gives
    // "dhcp", and the address is neither checked nor kept.
    root.Write(etc + "network/interfaces", "auto pc_lan_1\niface pc_lan_1 inet static\n    address 10..0.1\n"
                                           "    netmask 255.255.0.0\n    gateway 10.1.0.1\n");
    LastKeys("\t \n\n");
    EXPECT_TRUE(network->Run());
    const std::string interfaces = File("network/interfaces");
    EXPECT_NE(interfaces.find("iface pc_lan_1 inet dhcp"), std::string::npos) << interfaces;
    EXPECT_EQ(interfaces.find("address"), std::string::npos) << interfaces;
    EXPECT_NE(interfaces.find("hostname studio-a"), std::string::npos) << interfaces;
}

TEST_F(NetworkForm, AFailedSaveIsShownBeforeTheRestartMessage)
{
    root.Write(etc + "network/interfaces", "auto lo\niface lo inet loopback\n");
    root.Write(etc + "resolv.conf", "");
    // The settings are typed (there were none to show), the save finds no
    // interface entry: Enter on the failure, Enter on the final message.
    LastKeys("\t\t10.0.0.5\t255.0.0.0\t10.0.0.1\n\n\n");
    EXPECT_TRUE(network->Run());
    EXPECT_NE(Log().find("\t|\t3\t|\tUnable to save network configuration"), std::string::npos) << Log();
}

TEST(NetworkChecks, GatewayInTheSubnetOfTheAddress)
{
    const struct {
        const char* address;
        const char* netmask;
        const char* gateway;
        bool same;
    } cases[] = {
        {"10.1.2.3", "255.255.0.0", "10.1.0.1", true},
        {"10.1.2.3", "255.255.0.0", "10.2.0.1", false},
        {"192.168.1.10", "255.255.255.0", "192.168.1.254", true},
        {"192.168.1.10", "255.255.255.128", "192.168.1.254", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkStep::SameSubnet(c.address, c.netmask, c.gateway), c.same) << c.gateway << "/" << c.netmask;
    }
}

TEST_F(NetworkForm, TypingEditsTheValueInsteadOfReplacingIt)
{
    root.Write(etc + "resolv.conf", "");
    // The form opens with the cursor after the host name: typed keys add to it.
    LastKeys("-b\n\n");
    EXPECT_TRUE(network->Run());
    EXPECT_EQ(File("hostname"), "studio-a-b\n");
}

TEST_F(NetworkForm, GatewayOutsideTheSubnetIsWarnedOnceThenKept)
{
    root.Write(etc + "resolv.conf", "");
    // To the gateway, make it 10.2.0.1: Enter warns, Enter again keeps it.
    const std::string backspaces(8, '\x7f');
    LastKeys("\t\t\t\t" + backspaces + "10.2.0.1\n\n\n");
    EXPECT_TRUE(network->Run());
    EXPECT_NE(Log().find("Gateway outside the subnet: 10.1.2.3/255.255.0.0/10.2.0.1"), std::string::npos) << Log();
    EXPECT_NE(File("network/interfaces").find("gateway 10.2.0.1"), std::string::npos) << File("network/interfaces");
}

// Lines of installer.log whose text is empty.
std::vector<std::string> EmptyLogLines(const std::string& log)
{
    std::vector<std::string> empty;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 3 || line.compare(line.size() - 3, 3, "\t|\t") == 0) {
            empty.push_back(line);
        }
    }
    return empty;
}

// What the installed system's network script says is logged a line each,
// and a script that is missing or says nothing leaves no empty line.
TEST_F(NetworkForm, TheScriptsWordsAreLoggedLineByLine)
{
    const std::string script = etc + "init.d/S38UpdateNetworkSettings.sh";
    const struct {
        const char* name;
        bool present;
        const char* says;
        bool succeeds;
        std::vector<std::string> logged;
    } cases[] = {
        {"silent", true, "", true, {}},
        {"two lines", true, "pc_lan_1 updated\n\ndns updated  \r\n", true,
         {"\t|\t0\t|\tpc_lan_1 updated\n", "\t|\t0\t|\tdns updated\n"}},
        {"failed", true, "no board found\n", false, {"\t|\t2\t|\tno board found\n"}},
        {"failed in silence", true, "", false,
         {"\t|\t2\t|\tThe network settings script of the installed system "
          "(/mnt/SYS/Versions/current/etc/init.d/S38UpdateNetworkSettings) is missing or failed without a message\n"}},
        {"missing", false, "", false,
         {"\t|\t2\t|\tThe network settings script of the installed system "
          "(/mnt/SYS/Versions/current/etc/init.d/S38UpdateNetworkSettings) is missing or failed without a message\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Qrv::Tavrolix::InstallerWizard::InstallWizard::CloseLog();
        std::filesystem::remove(work / "installer.log");
        std::filesystem::remove(root / script);
        if (c.present) {
            root.Write(script, "#!/bin/sh\n");
        }
        auto scriptRunner = std::make_shared<RecordingRunner>();
        // Run through the "current" link, as the installed system names it.
        scriptRunner->On(root / "mnt/SYS/Versions/current/etc/init.d/S38UpdateNetworkSettings.sh", [&c](const CommandLine&, std::ostream& out) {
            out << c.says;
            return c.succeeds;
        });
        Qrv::ZoltLinuxTools::ScopedRunner use {scriptRunner};
        EXPECT_TRUE(network->ReadNetworkConfiguration());
        const std::string log = Log();
        EXPECT_EQ(EmptyLogLines(log), std::vector<std::string>()) << log;
        for (const std::string& line : c.logged) {
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        }
        if (c.logged.empty() || c.logged[0].find("without a message") == std::string::npos) {
            EXPECT_EQ(log.find("without a message"), std::string::npos) << log;
        }
    }
}

// The running system's values are shown and kept, never replaced by defaults.
TEST_F(NetworkForm, WithoutItsScriptTheFilesStillGiveTheRunningValues)
{
    root.Write(etc + "network/interfaces", "auto pc_lan_1\niface pc_lan_1 inet static\n    address 10.1.2.50\n"
                                           "    netmask 255.255.0.0\n    gateway 10.1.0.1\n");
    std::filesystem::remove(root / (etc + "init.d/S38UpdateNetworkSettings.sh"));
    root.Write(etc + "resolv.conf", "");
    LastKeys("\n\n");
    EXPECT_TRUE(network->Run());
    const std::string interfaces = File("network/interfaces");
    EXPECT_NE(interfaces.find("address 10.1.2.50"), std::string::npos) << interfaces;
    EXPECT_EQ(interfaces.find("192.168.1"), std::string::npos) << interfaces;
    EXPECT_EQ(Log().find("Unable to save"), std::string::npos) << Log();
}

TEST_F(NetworkForm, SettingsThatCannotBeReadAreKeptUnlessTyped)
{
    const std::string unknown = "auto lo\niface lo inet loopback\n";
    root.Write(etc + "network/interfaces", unknown);
    root.Write(etc + "resolv.conf", "");
    LastKeys("\n\n");
    EXPECT_TRUE(network->Run());
    EXPECT_EQ(File("network/interfaces"), unknown);
    EXPECT_EQ(File("hostname"), "studio-a\n");
    EXPECT_NE(Log().find("PC Lan 1 settings left unchanged"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Unable to save"), std::string::npos) << Log();
}

} // namespace

namespace {

TEST_F(Steps, ExternalCommandOnThePlainTerminal)
{
    root.Write("tool.sh", "#!/bin/sh\n");
    ExternalCommandStep file("Tool", (root / "tool.sh").c_str(), "/", false);
    EXPECT_TRUE(file.CommandIsAFile());
    ExternalCommandStep step("Tool", "echo hello", (root / "missing").c_str(), false);
    EXPECT_FALSE(step.CommandIsAFile());
    EXPECT_TRUE(step.Run());
    EXPECT_NE(Journal().find("run /bin/sh -c echo hello\n"), std::string::npos) << Journal();
    EXPECT_NE(Log().find("\t|\t1\t|\tError changing working directory to : " + root.Path() + "/missing"), std::string::npos)
        << Log();
    // The installer's own working directory is back.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(work.Path()));
}

} // namespace

namespace {

TEST_F(NetworkForm, DosPackageUsesTheBatchFile)
{
    root.Write("mnt/DOS/cecfg.bat", "@echo off\r\nset NET_IP=10.5.5.5\r\nset NET_MASK=255.255.255.0\r\nset NET_GATEWAY=10.5.5.1\r\n");
    network->package = std::make_shared<InstallPackage>((root / "140300.zip").c_str());
    // The form opens on the address; the host name is neither shown nor
    // checked. Over to the netmask and back to the end of the address,
    // change its last digit, Enter, Enter.
    LastKeys(std::string("\t\x1b[Z\x7f") + "9\n\n");
    EXPECT_TRUE(network->Run());
    EXPECT_EQ(root.Read("mnt/DOS/cecfg.bat"), "set NET_IP=10.5.5.9\r\nset NET_MASK=255.255.255.0\r\nset NET_GATEWAY=10.5.5.1\r\n");
    EXPECT_NE(Journal().find("mount " + disk->path + "1 " + root.Path() + "/mnt/DOS vfat"), std::string::npos) << Journal();
    // The Linux system's files are not touched.
    EXPECT_EQ(File("resolv.conf"), "nameserver 10.1.0.2\n");
}

} // namespace

}  // namespace PackageStepTestsCases
}  // namespace
