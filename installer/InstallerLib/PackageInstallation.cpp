// Installing a package on the server disk: the destination mounts, the
// space check, the Linux install script and the DOS archive.
#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/CheckedPackage.h"
#include "InstallerLib/InstallPackage.h"
#include "PackageContents.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/NetworkTools.h"
#include "ZoltLinuxTools/SafeFile.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

namespace Qrv::Tavrolix::InstallerLib {

using Qrv::ZoltLinuxTools::CommandLine;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::DiskTools;
using Qrv::ZoltLinuxTools::NetworkInterface;
using Qrv::ZoltLinuxTools::NetworkTools;
using Qrv::ZoltLinuxTools::ProgramEnd;
using Qrv::ZoltLinuxTools::RootedPath;
using Qrv::ZoltLinuxTools::SystemTools;

namespace {

void Line(std::ostream& out, const char* text)
{
    out << text << '\n';
    out.flush();
}

bool EnsureDirectory(const std::string& path)
{
    return DiskDiagnostics::IsDirectory(path.c_str()) || DiskTools::CreateDirectory(path.c_str());
}

// Mounts partition `number` of the disk at the mount point unless it is
// mounted there already; whatever else is mounted there goes first.
bool EnsureMounted(const char* diskPath, int number, const char* fileSystem, const std::string& mountPoint)
{
    if (DiskDiagnostics::IsDirectoryMountedOn(mountPoint.c_str(), diskPath, number)) {
        return true;
    }
    return DiskTools::UmountDirectory(mountPoint.c_str()) &&
           DiskTools::MountPartition(diskPath, number, fileSystem, mountPoint.c_str(), false);
}

// The record, in the working folder, of the install script an installation
// wrote there and left (a failed script stays, to be looked at): the
// digest of its bytes. The next installation may write its own script in
// its place; any other file named Install.sh there is the user's, and is
// never replaced or removed.
const char kScriptRecord[] = ".Install.sh.setupwizard";

// "sha256 <hex>" of a file's bytes; empty when it cannot be read.
std::string DigestLine(const std::string& path)
{
    const PackageFile file(path);
    const std::optional<PackageDigest> digest = DigestOf(file);
    if (!digest) {
        return {};
    }
    static const char hex[] = "0123456789abcdef";
    std::string line = "sha256 ";
    for (const uint8_t b : digest->sha256) {
        line += hex[b >> 4];
        line += hex[b & 15];
    }
    return line + '\n';
}

// The record's line; empty when there is none.
std::string RecordedScript()
{
    std::string line;
    const int fd = ::open(kScriptRecord, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return line;
    }
    struct stat st {};
    char text[128] = {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        line.assign(text, n > 0 ? static_cast<size_t>(n) : 0);
    }
    ::close(fd);
    return line;
}

std::string WorkingFolder()
{
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string(".");
}

// Why the package's script cannot be written into the working folder:
// something is at its name that no installation left there. A script an
// earlier installation left is removed, with its record. Empty when the
// name is free now.
std::string ScriptInTheWay(const std::string& script)
{
    struct stat st {};
    if (::lstat(script.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        return "The working folder " + WorkingFolder() + " cannot be read (" + std::strerror(errno) +
               "): the package's " + script + " was not written there, nor run.";
    }
    const std::string recorded = RecordedScript();
    if (S_ISREG(st.st_mode) && !recorded.empty() && DigestLine(script) == recorded) {
        if (::unlink(script.c_str()) == 0 || errno == ENOENT) {
            ::unlink(kScriptRecord);
            return {};
        }
    }
    return WorkingFolder() + "/" + script + " is there already, and it is not a script an earlier installation left: " +
           "it was left as it is, and the package's " + script + " was not written there, nor run. Move that file " +
           "away, then install again.";
}

// The script just written is the installation's: recorded, so that the next
// installation may replace it if it stays.
void RecordScript(const std::string& script)
{
    const std::string digest = DigestLine(script);
    if (!digest.empty()) {
        Qrv::ZoltLinuxTools::ReplaceFile(kScriptRecord, digest);
    }
}

// The installation's own script, done with: it goes, with its record.
void RemoveScript(const std::string& script)
{
    ::unlink(script.c_str());
    ::unlink(kScriptRecord);
}

std::string SignalName(int signal)
{
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// A damaged package is said as such, not as a lack of room.
bool PackageReadable(const PackageContents& contents, std::ostream& out)
{
    if (contents.problem.empty()) {
        return true;
    }
    Line(out, "Package installation failed!");
    Line(out, contents.problem.c_str());
    return false;
}

} // namespace

std::unique_ptr<std::vector<InstallPackage>> InstallPackage::GetAvailablePackages(const char* directory)
{
    auto list = std::make_unique<std::vector<InstallPackage>>();
    DIR* dir = directory != nullptr ? ::opendir(directory) : nullptr;
    if (dir == nullptr) {
        return list;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsPackageDosFile(name.c_str()) && !IsPackageLinuxFile(name.c_str())) {
            continue;
        }
        InstallPackage package((std::string(directory) + "/" + name).c_str());
        if (package.IsValid()) {
            list->push_back(package);
        }
    }
    ::closedir(dir);
    std::stable_sort(list->begin(), list->end(), [](const InstallPackage& a, const InstallPackage& b) {
        return a.GetPackageVersion() > b.GetPackageVersion();
    });
    return list;
}

bool InstallPackage::PrepareDestination(const char* diskPath)
{
    const std::string sys = RootedPath(SystemMountPoint);
    const std::string dos = RootedPath(DosMountPoint);
    if (diskPath == nullptr || !EnsureDirectory(sys) || !EnsureDirectory(dos)) {
        return false;
    }
    if (!EnsureMounted(diskPath, 2, "ext4", sys) || !EnsureMounted(diskPath, 1, "fat16", dos)) {
        return false;
    }
    return EnsureDirectory(sys + VersionsPath);
}

bool InstallPackage::CheckAvailableDiskSpace(std::ostream& out)
{
    return CheckAvailableDiskSpace(GetExtractedSize(), out);
}

bool InstallPackage::CheckAvailableDiskSpace(std::optional<uint64_t> size, std::ostream& out)
{
    const bool dos = IsDos();
    const std::string mountPoint = RootedPath(dos ? DosMountPoint : SystemMountPoint);
    const uint64_t free = DiskDiagnostics::GetMountedPartitionFreeSpace(mountPoint.c_str());
    if (!size.has_value()) {
        // Its content cannot be listed: the archive is damaged or no package.
        Line(out, "Package installation failed!");
        Line(out, ("The package " + std::string(GetPackageVersion().GetPath()) + " cannot be read: it is damaged.").c_str());
        return false;
    }
    if (free == std::numeric_limits<uint64_t>::max()) {
        Line(out, "Package installation failed!");
        Line(out, dos ? "Cannot determine available space for installation of Tavrolix 14 or older"
                      : "Cannot determine available space for installation of Tavrolix");
        return false;
    }
    if (*size >= free) {
        Line(out, "Package installation failed!");
        Line(out, dos ? "Not enough space available for installation of Tavrolix 14 or older"
                      : "Not enough space available space for installation of Tavrolix");
        const uint64_t missing = *size - free;
        const double megabytes = static_cast<double>((missing + 1048575) / 1048576);
        out << megabytes << " MB are missing." << '\n';
        out.flush();
        if (dos) {
            Line(out, "Please delete unused version 14 or older and relaunch the installation ");
            Line(out, " process");
        } else {
            Line(out, "Please delete unused version and relaunch the installation process");
        }
        return false;
    }
    return true;
}

InstallPackage::InstallStatus InstallPackage::Install(const char* diskPath, std::ostream& out)
{
    return Install(diskPath, out, false);
}

bool InstallPackage::ReadBeforeInstalling(PackageContents& contents, bool diskFormatted, std::ostream& out)
{
    // Read again now, whatever was said of it before a question, through the
    // file that was checked then: nothing is mounted or made on the disk for
    // a package that cannot be installed, or that is no longer the one
    // checked. The room counted by this reading is the room asked for.
    bool changed = false;
    contents = Checked().Read(changed);
    if (changed) {
        Line(out, "Package installation failed!");
        Line(out, (checked_->ChangedText() + (diskFormatted ? "." : ": the disk was not touched.")).c_str());
        return false;
    }
    return PackageReadable(contents, out);
}

InstallPackage::InstallStatus InstallPackage::Install(const char* diskPath, std::ostream& out, bool diskFormatted)
{
    if (!valid_) {
        return InvalidPackage;
    }
    PackageContents contents;
    if (!ReadBeforeInstalling(contents, diskFormatted, out)) {
        return InvalidPackage;
    }
    if (!PrepareDestination(diskPath)) {
        Line(out, "Package installation failed!");
        out << "Disk " << (diskPath ? diskPath : "") << " not accessible for installation!" << '\n';
        out.flush();
        return DestinationNotReady;
    }
    return InstallChecked(contents, out);
}

InstallPackage::InstallStatus InstallPackage::Install(std::ostream& out)
{
    if (!valid_) {
        return InvalidPackage;
    }
    PackageContents contents;
    if (!ReadBeforeInstalling(contents, false, out)) {
        return InvalidPackage;
    }
    return InstallChecked(contents, out);
}

InstallPackage::InstallStatus InstallPackage::InstallChecked(const PackageContents& contents, std::ostream& out)
{
    if (!CheckAvailableDiskSpace(contents.extractedBytes, out)) {
        return NotEnoughSpace;
    }
    const InstallStatus status = IsDos() ? InstallDosPackage(out) : InstallLinuxPackage(out);
    if (status == InstallFailed) {
        out << '\n';
        Line(out, "Installation failed!");
        Line(out, "Please reboot the server and retry installation of Tavrolix");
        // A command that ended with an error may have lost its key; any
        // other cause is known, and said.
        if (!failureCause_) {
            Line(out, "Possible cause : USB key disconnected from the server.");
        } else if (!failureCause_->empty()) {
            Line(out, ("Cause : " + *failureCause_).c_str());
        }
    }
    return status;
}

void InstallPackage::EndedBySignal(const std::string& program, int signal)
{
    failureCause_ = program + " was ended by the signal " + SignalName(signal) + ".";
}

bool InstallPackage::StillTheFileChecked(const std::string& otherwise, std::ostream& out) const
{
    // A package used without a check before it is refused too.
    if (checked_ && checked_->Recorded() && checked_->Unchanged()) {
        return true;
    }
    Line(out, otherwise.c_str());
    return false;
}

InstallPackage::InstallStatus InstallPackage::InstallLinuxPackage(std::ostream& out)
{
    failureCause_.reset();
    if (IsDos() || !valid_) {
        return InvalidPackage;
    }
    // The script is written where nothing is, or in place of the one an
    // earlier installation left: a file of the user's there stays as it is
    // (and a script left from an earlier run never stands in for this one's).
    if (const std::string inTheWay = ScriptInTheWay(InstallerFilename); !inTheWay.empty()) {
        Line(out, "Package installation failed!");
        Line(out, inTheWay.c_str());
        return InvalidPackage;
    }
    // The extraction checks the package whole again (against the check's
    // reading when there was one) and leaves no script behind when it
    // fails: nothing of a damaged or changed package is run.
    if (!ExtractFileFomTar(InstallerFilename.c_str())) {
        Line(out, "Package installation failed!");
        Line(out, (ExtractionProblem() + " Its Install.sh was not run.").c_str());
        return InvalidPackage;
    }
    RecordScript(InstallerFilename);
    // The script is given the package by its path and reads it from there:
    // that path must still name the file checked, before and after.
    if (!StillTheFileChecked(Checked().ChangedText() + ". Its Install.sh was not run.", out)) {
        RemoveScript(InstallerFilename);
        return InvalidPackage;
    }
    // An argument vector: no character of the path, name or version is
    // taken by a shell.
    const CommandLine argv {"./" + InstallerFilename, path_, version_.GetName(), version_.GetVersion(true),
                            RootedPath(std::string(SystemMountPoint) + VersionsPath)};
    ProgramEnd end;
    if (!SystemTools::ExecuteCommand(argv, out, true, -1, end)) {
        if (end.known && end.signal != 0) {
            EndedBySignal(InstallerFilename, end.signal);
        }
        return InstallFailed;
    }
    // A dry run only writes the command into its journal.
    if (SystemTools::DryRun()) {
        Line(out, ("This is a dry run: " + InstallerFilename + " was not run, so nothing was installed.").c_str());
        failureCause_ = "";
        return InstallFailed;
    }
    if (!StillTheFileChecked("The package " + path_ +
                                 " changed while its Install.sh ran: what it installed is not known to be the package "
                                 "checked.",
                             out)) {
        failureCause_ = "";
        return InstallFailed;
    }
    // The script's status alone does not make a version: the directory named
    // by the full version of the file name must be there now, or nothing was
    // installed that could be made active.
    const std::string made = std::string(SystemMountPoint) + VersionsPath + "/" + version_.GetVersion(true);
    if (!DiskDiagnostics::IsDirectory(RootedPath(made).c_str())) {
        Line(out, (InstallerFilename + " ended without an error but made no version directory " + made + ".").c_str());
        failureCause_ = "";
        return InstallFailed;
    }
    RemoveScript(InstallerFilename);
    return InstallSucceeded;
}

InstallPackage::InstallStatus InstallPackage::InstallDosPackage(std::ostream& out)
{
    failureCause_.reset();
    if (!IsDos() || !valid_) {
        return InvalidPackage;
    }
    const std::string dos = RootedPath(DosMountPoint);
    if (!MsDos::IsInstalled(dos.c_str())) {
        Line(out, "Package installation failed!");
        Line(out, "No previous installation of Tavrolix 14 or older found! Please first install a Tavrolix 14 or "
                  "older with the appropriate USB key");
        return NoDosInstallation;
    }
    if (!StillTheFileChecked(Checked().ChangedText() + ": it was not unpacked.", out)) {
        return InvalidPackage;
    }
    // unzip is given the checked file itself, not its name: it takes a
    // name as a pattern ("V[1]-14.zip" opens "V1-14.zip" when that is
    // there), and a name may come to name another file meanwhile.
    ProgramEnd end;
    if (!SystemTools::ExecuteCommand(CommandLine {"unzip", "-o", Qrv::ZoltLinuxTools::kGivenFilePath, "-d",
                                                  dos + VersionsPath},
                                     out, false, Checked().File().Descriptor(), end)) {
        if (end.known && end.signal != 0) {
            EndedBySignal("unzip", end.signal);
        }
        return InstallFailed;
    }
    // A write into the file while it was unpacked moves its identity.
    if (!StillTheFileChecked("The package " + path_ +
                                 " changed while it was unpacked: what was unpacked is not known to be the package "
                                 "checked.",
                             out)) {
        failureCause_ = "";
        return InstallFailed;
    }
    if (!GenerateDosPreboot(version_)) {
        return InstallFailed;
    }
    NetworkTools tools;
    NetworkInterface iface = tools.GetInterface("pc_lan_1");
    if (!iface.name.empty() && iface.method != "dhcp") {
        MsDos::SaveNetworkDosConfiguration(iface, (dos + "/cecfg.bat").c_str());
    }
    return InstallSucceeded;
}

bool InstallPackage::IsInstalled(const char* diskPath) const
{
    if (diskPath == nullptr) {
        return false;
    }
    const bool dos = IsDos();
    const std::string mountPoint = RootedPath(dos ? DosMountPoint : SystemMountPoint);
    if (!EnsureMounted(diskPath, dos ? 1 : 2, dos ? "fat16" : "ext4", mountPoint)) {
        return false;
    }
    return IsInstalled();
}

bool InstallPackage::IsInstalled() const
{
    return IsPackageInstalled(version_);
}

} // namespace Qrv::Tavrolix::InstallerLib
