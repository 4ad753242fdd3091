#include "ImageRunner.h"
#include "StepTree.h"
#include "TestSupport.h"

#include "InstallerLib/InstallPackage.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/NetworkTools.h"
#include "ZoltLinuxTools/RecordingSystemRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sstream>
#include <utility>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PackageInstallTestsCases {

using namespace Qrv::Tavrolix::InstallerLib;
using namespace InstallerTest;
using Qrv::ZoltLinuxTools::NetworkTools;
using Qrv::ZoltLinuxTools::ScopedRunner;

namespace {

// An install script that writes each argument on a line of "args" in the
// working directory and makes the version directory in the versions
// directory given last.
const char* const kRecordingScript = "#!/bin/sh\n"
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args\n"
                                     "mkdir -p \"$4/$3\"\n"
                                     "printf '{\"name\":\"%s\",\"version\":\"15.02.01\",\"revision\":\"4567\"}' \"$2\" > \"$4/$3/Version.json\"\n";

class PackageInstall : public ::testing::Test, public ImageTree {
protected:
    void SetUp() override
    {
        NetworkTools::ResetAccessors();
        root.Write("etc/mtab", "");
        root.MakeDir("mnt");
        ::mkdir((work / "pkgs with 'quotes'").c_str(), 0755);
    }
    void TearDown() override { NetworkTools::ResetAccessors(); }

    // A Linux package also gets a manifest unless `manifest` is false.
    std::string Package(const std::string& name, std::vector<Entry> entries, bool zip = false, bool manifest = true)
    {
        const std::string path = work / ("pkgs with 'quotes'/" + name);
        if (!zip && manifest) {
            entries.insert(entries.begin(), Entry{"./Version.json", "{}", "", -1});
        }
        MakeArchive(path, zip, entries);
        return path;
    }
    const std::string disk = "/tmp/not-a-device/disk.img";
};

TEST(AvailablePackages, NewestFirstAndOnlyValidNames)
{
    TempDir dir;
    EXPECT_TRUE(InstallPackage::GetAvailablePackages((dir / "missing").c_str())->empty());
    dir.Write("readme.txt", "x");
    dir.Write("notes.tar.gz", "x");
    EXPECT_TRUE(InstallPackage::GetAvailablePackages(dir.Path().c_str())->empty());
    dir.Write("Tavrolix_15.02.01.4567.tar.gz", "x");
    dir.Write("Tavrolix_15.03.00.1.tar.gz", "x");
    dir.Write("Tavrolix_15.02.01.999.tar.gz", "x");
    dir.Write("140300.zip", "x");
    // Not six characters: "14", ".0", and no third field.
    dir.Write("14.01.zip", "x");
    const auto list = InstallPackage::GetAvailablePackages(dir.Path().c_str());
    std::vector<std::string> versions;
    for (const auto& p : *list) {
        versions.push_back(p.GetPackageVersion().GetVersion(true));
        EXPECT_TRUE(p.IsValid());
    }
    EXPECT_EQ(versions,
              (std::vector<std::string> {"15.03.00.1", "15.02.01.4567", "15.02.01.999", "14.03.00", "14..0.00"}));
    EXPECT_TRUE(list->back().GetPackageVersion().IsDos());
}

TEST_F(PackageInstall, LinuxPackageRunsItsInstallScriptWithItsArguments)
{
    const std::string pkg =
        Package("Tavrolix_15.02.01.4567.tar.gz", {{"./Install.sh", kRecordingScript, "", -1}});
    InstallPackage p(pkg.c_str());
    ASSERT_TRUE(p.IsValid());
    std::stringstream out;
    InDirectory(work.Path(), [&] { EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InstallSucceeded) << out.str(); });
    const std::string versions = root.Path() + "/mnt/SYS/Versions";
    EXPECT_EQ(work.Read("args"), pkg + "\nTavrolix\n15.02.01.4567\n" + versions + "\n");
    EXPECT_FALSE(std::filesystem::exists(work / "Install.sh"));
    EXPECT_TRUE(std::filesystem::is_directory(versions + "/15.02.01.4567"));
    // Both partitions at their mount points, then the script as root.
    const std::string journal = Journal();
    EXPECT_NE(journal.find("mount " + disk + "2 " + root.Path() + "/mnt/SYS ext4\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("mount " + disk + "1 " + root.Path() + "/mnt/DOS vfat\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("run root ./Install.sh " + pkg + " Tavrolix 15.02.01.4567 " + versions + "\n"), std::string::npos)
        << journal;
    // Installed now: the same version is found on the disk.
    EXPECT_TRUE(p.IsInstalled(disk.c_str()));
    InstallPackage other(Package("Tavrolix_15.03.00.1.tar.gz", {{"./Install.sh", kRecordingScript, "", -1}}).c_str());
    EXPECT_FALSE(other.IsInstalled(disk.c_str()));
}

TEST_F(PackageInstall, AFailingOrMissingScriptFailsTheInstallation)
{
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        InstallPackage::InstallStatus status;
        const char* said;
    };
    // A package without its script is refused before anything is run. A
    // script that failed stays in the working folder; the next installation
    // writes its own in its place.
    const Case cases[] = {
        {"Tavrolix_15.02.01.1.tar.gz", {{"./Install.sh", "#!/bin/sh\ntouch first-ran\necho broken\nexit 3\n", "", -1}},
         InstallPackage::InstallFailed,
         "broken\n\nInstallation failed!\nPlease reboot the server and retry installation of Tavrolix\n"
         "Possible cause : USB key disconnected from the server.\n"},
        {"Tavrolix_15.02.01.2.tar.gz", {{"./apps/readme", "x", "", -1}}, InstallPackage::InvalidPackage,
         "holds no Install.sh: it is not a Tavrolix package.\n"},
        // A script that ends well but makes no version has installed nothing:
        // that is its cause, not the key.
        {"Tavrolix_15.02.01.3.tar.gz", {{"./Install.sh", "#!/bin/sh\necho done\n", "", -1}},
         InstallPackage::InstallFailed,
         "done\nInstall.sh ended without an error but made no version directory /mnt/SYS/Versions/15.02.01.3.\n"
         "\nInstallation failed!\nPlease reboot the server and retry installation of Tavrolix\n"},
        // A script killed: the signal is its cause.
        {"Tavrolix_15.02.01.4.tar.gz", {{"./Install.sh", "#!/bin/sh\necho starts\nkill -KILL $$\n", "", -1}},
         InstallPackage::InstallFailed,
         "starts\n\nInstallation failed!\nPlease reboot the server and retry installation of Tavrolix\n"
         "Cause : Install.sh was ended by the signal SIGKILL.\n"},
    };
    std::string kept; // the script the last failure left
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallPackage p(Package(c.name, c.entries).c_str());
        std::stringstream out;
        InDirectory(work.Path(), [&] { EXPECT_EQ(p.Install(disk.c_str(), out), c.status); });
        EXPECT_NE(out.str().find(c.said), std::string::npos) << out.str();
        // Only a script that ended with an error may have lost its key.
        EXPECT_EQ(out.str().find("Possible cause") != std::string::npos, c.name == cases[0].name) << out.str();
        if (c.status == InstallPackage::InstallFailed) {
            kept = c.entries.front().content;
        }
        // The script left is the last one that failed; a script left from
        // an earlier run is never run in place of a missing one.
        EXPECT_EQ(work.Read("Install.sh"), kept);
        EXPECT_EQ(std::filesystem::exists(work / "first-ran"), c.name == cases[0].name);
        std::filesystem::remove(work / "first-ran");
    }
}

// A file of the user's at the script's name in the working folder is never
// written over or removed: the installation is refused, saying which file is
// in the way, and nothing of the package runs. That includes a script an
// earlier installation left which has been changed since.
TEST_F(PackageInstall, AFileOfTheUsersAtTheScriptsNameIsLeftAsItIs)
{
    const std::string pkg = Package("Tavrolix_15.02.01.4567.tar.gz", {{"./Install.sh", kRecordingScript, "", -1}});
    // The script a failed installation left (its record stays with it).
    {
        InstallPackage failing(Package("Tavrolix_15.02.01.1.tar.gz", {{"./Install.sh", "#!/bin/sh\nexit 1\n", "", -1}}).c_str());
        std::stringstream out;
        InDirectory(work.Path(), [&] { EXPECT_EQ(failing.Install(disk.c_str(), out), InstallPackage::InstallFailed); });
    }
    const std::string left = work.Read("Install.sh");
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a file", [&] { work.Write("Install.sh", "MINE"); }},
        {"a link", [&] { ::symlink("mine.txt", (work / "Install.sh").c_str()); }},
        {"a folder", [&] { work.MakeDir("Install.sh"); }},
        {"the script left, changed since", [&] { work.Write("Install.sh", left + "# changed\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(work / "Install.sh");
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat((work / "Install.sh").c_str(), &before), 0);
        InstallPackage p(pkg.c_str());
        std::stringstream out;
        InDirectory(work.Path(), [&] { EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InvalidPackage); });
        EXPECT_NE(out.str().find(work.Path() + "/Install.sh is there already, and it is not a script an earlier "
                                               "installation left: it was left as it is"),
                  std::string::npos)
            << out.str();
        struct stat after {};
        ASSERT_EQ(::lstat((work / "Install.sh").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        EXPECT_FALSE(std::filesystem::exists(work / "args"));
        std::filesystem::remove_all(work / "Install.sh");
    }
    // With the name free, the same package installs, and leaves nothing there.
    InstallPackage p(pkg.c_str());
    std::stringstream out;
    InDirectory(work.Path(), [&] { EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InstallSucceeded) << out.str(); });
    EXPECT_FALSE(std::filesystem::exists(work / "Install.sh"));
    EXPECT_FALSE(std::filesystem::exists(work / ".Install.sh.setupwizard"));
}

// A package that does not match its checksums is refused with its name
// before anything is run, and its own extraction of the install script
// refuses it too, leaving no script behind.
TEST_F(PackageInstall, ADamagedPackageRunsNothing)
{
    // More than one read of the decoded stream: the scripts are written
    // before the damage at the end is seen.
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    const std::string pkg = Package("Tavrolix_15.02.01.4567.tar.gz", {{"./Install.sh", kRecordingScript, "", -1},
                                                                      {"./tools/Install.sh", kRecordingScript, "", -1},
                                                                      {"./apps/readme", text, "", -1}});
    std::string bytes = ReadFile(pkg);
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x04); // the trailer's CRC-32
    WriteFile(pkg, bytes);
    // A file of the installer's folder that the package would write over.
    work.Write("tools/Install.sh", "MINE");
    InstallPackage p(pkg.c_str());
    EXPECT_EQ(p.Problem(), "The package " + pkg + " is damaged (its checksum does not match).");
    std::stringstream out;
    InDirectory(work.Path(), [&] { EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InvalidPackage); });
    EXPECT_NE(out.str().find("is damaged (its checksum does not match)."), std::string::npos) << out.str();
    // Refused before the disk is mounted: nothing is made on it.
    EXPECT_EQ(Journal(), "");
    EXPECT_FALSE(std::filesystem::exists(work / "args"));
    // The extraction on its own: both scripts are written, then removed
    // once the package's end shows the damage, and the file the second was
    // written over is back; it says why in the check's words.
    InDirectory(work.Path(), [&] { EXPECT_FALSE(p.ExtractFileFomTar("Install.sh")); });
    EXPECT_FALSE(std::filesystem::exists(work / "Install.sh"));
    EXPECT_EQ(work.Read("tools/Install.sh"), "MINE");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work / "tools"), std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(p.ExtractionProblem(), p.Problem());
    InDirectory(work.Path(), [&] { EXPECT_EQ(p.InstallLinuxPackage(out), InstallPackage::InvalidPackage); });
    EXPECT_NE(out.str().find("Its Install.sh was not run."), std::string::npos) << out.str();
    EXPECT_EQ(Journal().find("Install.sh"), std::string::npos) << Journal();
}

// The image runner, with a change made to the package at the first mount:
// after the installation's check of the package, before its use.
class ChangeAtMount : public Qrv::ZoltLinuxTools::SystemRunner {
public:
    ChangeAtMount(std::shared_ptr<ImageRunner> runner, std::function<void()> change)
        : runner_(std::move(runner)), change_(std::move(change))
    {
    }
    bool Run(const Qrv::ZoltLinuxTools::CommandLine& argv, std::ostream& out, bool asRoot) override
    {
        return runner_->Run(argv, out, asRoot);
    }
    int Start(const Qrv::ZoltLinuxTools::CommandLine& argv, bool asRoot) override { return runner_->Start(argv, asRoot); }
    int Mount(const std::string& source, const std::string& target, const std::string& type, unsigned long flags) override
    {
        if (change_) {
            std::exchange(change_, nullptr)();
        }
        return runner_->Mount(source, target, type, flags);
    }
    int Umount(const std::string& target) override { return runner_->Umount(target); }
    bool Reboot() override { return runner_->Reboot(); }

private:
    std::shared_ptr<ImageRunner> runner_;
    std::function<void()> change_;
};

// The install script run is the one of the package checked, and it reads the
// package by its path: a package put at that path once it was checked
// (renamed over it, or written over it in place, with the same length and
// CRC-32 too) is refused before the first write when the change comes before
// the installation, and before its script runs when it comes after the
// installation's own reading; one that changes while the script runs fails
// the installation.
TEST_F(PackageInstall, TheScriptRunIsThatOfThePackageChecked)
{
    // Scripts of one length (a twin differs in its script alone).
    const auto sized = [](std::string body) { return body + std::string(95 - body.size(), '#') + "\n"; };
    const std::string script = sized("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args; mkdir -p \"$4/$3\" ");
    const std::string otherScript = sized("#!/bin/sh\ntouch other-ran; mkdir -p \"$4/$3\" ");
    // Renames the other package over the checked one while it runs.
    const std::string swapping = sized("#!/bin/sh\nmv ../other.tar.gz \"$1\"; echo x > args; mkdir -p \"$4/$3\" ");
    enum When { BeforeTheInstallation, AtTheFirstMount, WhileTheScriptRuns };
    enum Change { Renamed, Rewritten, Twin };
    const std::string changed = " changed since it was checked";
    const struct {
        const char* what;
        When when;
        Change change;
        bool formatted; // the disk was formatted for this installation
        InstallPackage::InstallStatus status;
        std::string said;
    } cases[] = {
        {"another package renamed over it under the question", BeforeTheInstallation, Renamed, false,
         InstallPackage::InvalidPackage, changed + ": the disk was not touched.\n"},
        {"a package of its length and CRC-32 written over it under the question", BeforeTheInstallation, Twin, false,
         InstallPackage::InvalidPackage, changed + ": the disk was not touched.\n"},
        {"another package renamed over it on a formatted disk", BeforeTheInstallation, Renamed, true,
         InstallPackage::InvalidPackage, changed + ".\n"},
        {"another package renamed over it at the first mount", AtTheFirstMount, Renamed, false,
         InstallPackage::InvalidPackage, changed + ". Its Install.sh was not run.\n"},
        {"another package written over it at the first mount", AtTheFirstMount, Rewritten, false,
         InstallPackage::InvalidPackage, changed + ". Its Install.sh was not run.\n"},
        {"a package of its length and CRC-32 written over it at the first mount", AtTheFirstMount, Twin, false,
         InstallPackage::InvalidPackage, changed + ". Its Install.sh was not run.\n"},
        {"another package renamed over it while its script runs", WhileTheScriptRuns, Renamed, false,
         InstallPackage::InstallFailed,
         " changed while its Install.sh ran: what it installed is not known to be the package checked.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root / "mnt/SYS");
        root.Write("etc/mtab", "");
        const std::string pkg = work / "pkgs with 'quotes'/Tavrolix_15.02.01.4567.tar.gz";
        const std::string other = work / "other.tar.gz";
        const std::string mine = c.when == WhileTheScriptRuns ? swapping : script;
        ASSERT_NO_FATAL_FAILURE(MakeTwinPackages(pkg, other, mine, otherScript));
        if (c.change != Twin) {
            MakeArchive(other, false, {{"./Version.json", "{}", "", -1}, {"./Install.sh", otherScript, "", -1}});
        }
        const auto change = [&] {
            if (c.change == Renamed) {
                std::filesystem::rename(other, pkg);
            } else {
                WriteFile(pkg, ReadFile(other)); // truncated and written again: the same file
            }
        };
        auto changing =
            std::make_shared<ChangeAtMount>(runner, c.when == AtTheFirstMount ? std::function<void()>(change) : nullptr);
        ScopedRunner scoped(changing);
        InstallPackage p(pkg.c_str());
        // The check before the question.
        ASSERT_EQ(p.Problem(), "");
        if (c.when == BeforeTheInstallation) {
            change();
        }
        std::stringstream out;
        InDirectory(work / "pkgs with 'quotes'",
                    [&] { EXPECT_EQ(p.Install(disk.c_str(), out, c.formatted), c.status); });
        EXPECT_NE(out.str().find("The package " + pkg + c.said), std::string::npos) << out.str();
        EXPECT_FALSE(std::filesystem::exists(work / "pkgs with 'quotes'/other-ran"));
        // A script that failed stays, as it does whenever an installation fails.
        EXPECT_EQ(std::filesystem::exists(work / "pkgs with 'quotes'/Install.sh"), c.when == WhileTheScriptRuns);
        EXPECT_EQ(std::filesystem::exists(work / "pkgs with 'quotes'/args"), c.when == WhileTheScriptRuns);
        // Refused before the first write: the disk was not even mounted.
        EXPECT_EQ(Journal().find("mount") == std::string::npos, c.when == BeforeTheInstallation) << Journal();
        std::filesystem::remove(work / "pkgs with 'quotes'/args");
        std::filesystem::remove(work / "pkgs with 'quotes'/Install.sh");
        std::filesystem::remove(work / "journal");
    }
}

// A dry run only writes the install script's command into its journal: the
// installation fails, and says that it ran nothing, not that the script made
// no version.
TEST_F(PackageInstall, ADryRunSaysItRanNothing)
{
    InstallPackage p(Package("Tavrolix_15.02.01.4567.tar.gz", {{"./Install.sh", kRecordingScript, "", -1}}).c_str());
    ScopedRunner dry(std::make_shared<Qrv::ZoltLinuxTools::RecordingSystemRunner>(work / "dry-journal"));
    std::stringstream out;
    InDirectory(work.Path(), [&] { EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InstallFailed); });
    EXPECT_NE(
        out.str().find("This is a dry run: Install.sh was not run, so nothing was installed.\n\nInstallation failed!\n"),
        std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("made no version"), std::string::npos) << out.str();
    // Nothing was run: no key can have been lost by it.
    EXPECT_EQ(out.str().find("Possible cause"), std::string::npos) << out.str();
    EXPECT_NE(work.Read("dry-journal").find("./Install.sh"), std::string::npos) << work.Read("dry-journal");
    EXPECT_FALSE(std::filesystem::exists(work / "args"));
}

TEST_F(PackageInstall, DestinationAndSpaceFailures)
{
    // Partition 2 cannot be mounted.
    auto refusing = std::make_shared<RecordingRunner>();
    refusing->mountError = EBUSY;
    InstallPackage p(Package("Tavrolix_15.02.01.1.tar.gz", {{"./Install.sh", kRecordingScript, "", -1}}).c_str());
    {
        ScopedRunner s(refusing);
        std::stringstream out;
        EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::DestinationNotReady);
        EXPECT_EQ(out.str(), "Package installation failed!\nDisk " + disk + " not accessible for installation!\n");
    }
    // Without a mounted target the free space is unknown.
    {
        std::stringstream out;
        std::filesystem::remove_all(root / "mnt/SYS");
        EXPECT_FALSE(p.CheckAvailableDiskSpace(out));
        EXPECT_EQ(out.str(), "Package installation failed!\nCannot determine available space for installation of Tavrolix\n");
    }
    // A damaged package is named as such, not as a space problem.
    {
        const std::string damaged = root / "Tavrolix_15.02.01.3.tar.gz";
        root.Write("Tavrolix_15.02.01.3.tar.gz", std::string("\x1f\x8b\x08\0 a gzip header cut short", 29));
        InstallPackage broken(damaged.c_str());
        std::stringstream out;
        EXPECT_FALSE(broken.CheckAvailableDiskSpace(out));
        EXPECT_EQ(out.str(), "Package installation failed!\nThe package " + damaged + " cannot be read: it is damaged.\n");
        // The whole installation says the package, and the log's status is not one of space.
        std::stringstream whole;
        EXPECT_EQ(broken.Install(whole), InstallPackage::InvalidPackage);
        EXPECT_EQ(whole.str().find("space"), std::string::npos) << whole.str();
        EXPECT_NE(whole.str().find("damaged"), std::string::npos) << whole.str();
    }
    // A package far larger than the free space.
    InstallPackage big(Package("Tavrolix_15.02.01.2.tar.gz", {{"./huge", "", "", 1LL << 50}, {"./Install.sh", kRecordingScript, "", -1}}).c_str());
    std::stringstream out;
    InDirectory(work.Path(), [&] { EXPECT_EQ(big.Install(disk.c_str(), out), InstallPackage::NotEnoughSpace); });
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("Package installation failed!\nNot enough space available space for installation of Tavrolix\n", 0), 0U)
        << text;
    EXPECT_NE(text.find(" MB are missing.\nPlease delete unused version and relaunch the installation process\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(std::filesystem::exists(work / "args"));
    EXPECT_EQ(InstallPackage((work / "x.tar.gz").c_str()).Install(disk.c_str(), out), InstallPackage::InvalidPackage);
}

TEST_F(PackageInstall, ProblemsAreReadFromThePackageFile)
{
    const std::string good = Package("Tavrolix_15.02.01.5.tar.gz", {{"./Install.sh", kRecordingScript, "", -1}});
    const std::string noScript = Package("Tavrolix_15.02.01.6.tar.gz", {{"./apps/readme", "x", "", -1}});
    const std::string noManifest = Package("Tavrolix_15.02.01.3.tar.gz", {{"./Install.sh", kRecordingScript, "", -1}}, false, false);
    const std::string nested = Package("Tavrolix_15.02.01.4.tar.gz", {{"./tools/Install.sh", kRecordingScript, "", -1}});
    root.Write("Tavrolix_15.02.01.7.tar.gz", "not a gzip archive at all");
    // A good archive cut in its middle.
    std::ifstream in(good, std::ios::binary);
    const std::string cut((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    root.Write("Tavrolix_15.02.01.8.tar.gz", cut.substr(0, cut.size() / 2));
    const struct {
        std::string path;
        std::string problem; // part of the text; empty: none
    } cases[] = {
        {good, ""},
        {noScript, "holds no Install.sh: it is not a Tavrolix package."},
        // The script is run from the working directory: one in a folder is never found.
        {nested, "holds no Install.sh: it is not a Tavrolix package."},
        {noManifest, "holds no manifest \"Version.json\" or \"Version.txt\": it is not a Tavrolix package."},
        // A plain tar carries no checksum of its data.
        {root / "Tavrolix_15.02.01.7.tar.gz", "is not a gzip-compressed tar archive."},
        {root / "Tavrolix_15.02.01.8.tar.gz", "damaged"},
        {root / "Tavrolix_15.02.01.9.tar.gz", "cannot be read: No such file or directory."},
    };
    for (const auto& c : cases) {
        const std::string problem = InstallPackage(c.path.c_str()).Problem();
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.path;
        } else {
            EXPECT_EQ(problem.rfind("The package " + c.path, 0), 0U) << problem;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

TEST_F(PackageInstall, DosPackage)
{
    const std::string pkg = Package("140300.zip", {{"SCRIPTS/REINSTAL.BAT", "rem\r\n", "", -1}}, true);
    InstallPackage p(pkg.c_str());
    ASSERT_TRUE(p.IsValid());
    std::stringstream out;
    EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::NoDosInstallation);
    EXPECT_NE(out.str().find("No previous installation of Tavrolix 14 or older found!"), std::string::npos);
    EXPECT_EQ(Journal().find("unzip"), std::string::npos);

    for (const char* f : {"COMMAND.COM", "IO.SYS", "MSDOS.SYS"}) {
        root.Write(std::string("mnt/DOS/") + f, "x");
    }
    // The installed Linux system's first PC LAN interface is static.
    root.Write("mnt/SYS/Versions/15.02.01.4567/etc/network/interfaces",
               "auto pc_lan_1\niface pc_lan_1 inet static\n    address 10.1.2.3\n    netmask 255.255.0.0\n    gateway 10.1.0.1\n");
    std::filesystem::create_directory_symlink("15.02.01.4567", root / "mnt/SYS/Versions/current");
    out.str("");
    EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InstallSucceeded) << out.str();
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/DOS/Versions/SCRIPTS/REINSTAL.BAT"));
    EXPECT_NE(root.Read("mnt/DOS/preboot.bat").find("set SOURCE_DRIVE=c:\\versions\\140300"), std::string::npos);
    EXPECT_EQ(root.Read("mnt/DOS/cecfg.bat"), "set NET_IP=10.1.2.3\r\nset NET_MASK=255.255.0.0\r\nset NET_GATEWAY=10.1.0.1\r\n");

    // With DHCP no network batch is written, and the installation succeeds.
    std::filesystem::remove(root / "mnt/DOS/cecfg.bat");
    NetworkTools::ResetAccessors();
    root.Write("mnt/SYS/Versions/15.02.01.4567/etc/network/interfaces", "auto pc_lan_1\niface pc_lan_1 inet dhcp\n");
    EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InstallSucceeded);
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/DOS/cecfg.bat"));
}

// unzip takes the name of its archive as a pattern: "V[1]-14.zip" opens
// "V1-14.zip" when that is there. It is given the file checked itself, so
// what it unpacks is that file, whatever its name holds and whatever lies
// beside it.
TEST_F(PackageInstall, TheDosPackageUnpackedIsTheOneChecked)
{
    const std::string checked = Package("V[1]-14.zip", {{"SCRIPTS/REINSTAL.BAT", "rem\r\n", "", -1}, {"CHECKED.TXT", "x", "", -1}}, true);
    Package("V1-14.zip", {{"SCRIPTS/REINSTAL.BAT", "rem\r\n", "", -1}, {"OTHER.TXT", "x", "", -1}}, true);
    for (const char* f : {"COMMAND.COM", "IO.SYS", "MSDOS.SYS"}) {
        root.Write(std::string("mnt/DOS/") + f, "x");
    }
    InstallPackage p(checked.c_str());
    ASSERT_TRUE(p.IsValid());
    ASSERT_EQ(p.Problem(), "");
    std::stringstream out;
    EXPECT_EQ(p.Install(disk.c_str(), out), InstallPackage::InstallSucceeded) << out.str();
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/DOS/Versions/CHECKED.TXT")) << out.str();
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/DOS/Versions/OTHER.TXT")) << out.str();
    EXPECT_NE(Journal().find("run unzip -o /proc/self/fd/3 -d " + root.Path() + "/mnt/DOS/Versions\n"), std::string::npos)
        << Journal();
}

} // namespace

}  // namespace PackageInstallTestsCases
}  // namespace
