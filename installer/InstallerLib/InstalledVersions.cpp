// The versions installed on the server disk: listing, the current one,
// switching and removing.
#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/InstallPackage.h"
#include "ZoltLinuxTools/SafeFile.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace Qrv::Tavrolix::InstallerLib {



using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::RootedPath;
using Qrv::ZoltLinuxTools::SystemTools;

namespace {

// Joins the mount point and the folder before mapping, so RootedPath receives the whole
// "/mnt/SYS/Versions" and not its parts.
std::string SystemVersionsDir()
{
    return RootedPath(std::string(InstallPackage::SystemMountPoint) + InstallPackage::VersionsPath);
}

std::string DosVersionsDir()
{
    return RootedPath(std::string(InstallPackage::DosMountPoint) + InstallPackage::VersionsPath);
}

// Reads the manifest of a version directory ("Version.json", or when that
// does not open "Version.txt"); false when neither opens.
bool ReadManifest(const std::string& dir, PackageVersion& version)
{
    std::ifstream js(dir + "/" + InstallPackage::ManifestFilenameJs);
    if (js.is_open()) {
        // Opening alone decides: once Version.json opens, true is returned whatever the parsing
        // gave, and Version.txt is not consulted.
        version = PackageVersion::ParseJs(js);
        return true;
    }
    std::ifstream txt(dir + "/" + InstallPackage::ManifestFilenameTxt);
    if (txt.is_open()) {
        version = PackageVersion::ParseTxt(txt);
        return true;
    }
    return false;
}

// Empty when the path does not resolve, as for a missing file or a dangling link; callers test for
// that before they compare or use the result.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

void SortNewestFirst(PackageVersionList& list)
{
    std::stable_sort(list.begin(), list.end(), std::greater<PackageVersion>());
}

// Two ways to match. The resolved directory settles it for an installed version; comparing
// versions also catches one whose path is empty or names something else, such as a package file. A
// DOS version never matches, since the "current" link concerns Linux versions only.
bool IsCurrent(const PackageVersion& version, const std::string& currentDir, const PackageVersion& current)
{
    if (version.IsDos()) {
        return false;
    }
    if (!currentDir.empty() && RealPath(version.GetPath()) == currentDir) {
        return true;
    }
    return !current.IsEmpty() && version == current;
}

} // namespace

std::unique_ptr<PackageVersionList> InstallPackage::GetInstalledPackages(const char* versionsDirectory)
{
    // The list is never null: a null, missing or unreadable directory gives an empty one, which
    // lets callers dereference the result unchecked.
    auto list = std::make_unique<PackageVersionList>();
    if (versionsDirectory == nullptr) {
        return list;
    }
    DIR* dir = ::opendir(versionsDirectory);
    if (dir == nullptr) {
        return list;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = std::string(versionsDirectory) + "/" + name;
        // Links are skipped so that the version behind "current" is not listed twice, once under
        // its own directory and once through the link.
        if (DiskDiagnostics::IsLink(path.c_str()) || !DiskDiagnostics::IsDirectory(path.c_str())) {
            continue;
        }
        const std::string js = path + "/" + ManifestFilenameJs;
        const std::string txt = path + "/" + ManifestFilenameTxt;
        // One source describes each directory: Version.json, else Version.txt, else the presence
        // of img.zip. A directory with none of them is not listed.
        if (DiskDiagnostics::IsFile(js.c_str())) {
            std::ifstream in(js);
            if (in.is_open()) {
                PackageVersion v = PackageVersion::ParseJs(in);
                // The path is the version's directory; removal and the "current" link later use it
                // as their target.
                v.SetPath(path.c_str());
                list->push_back(v);
            }
        } else if (DiskDiagnostics::IsFile(txt.c_str())) {
            std::ifstream in(txt);
            if (in.is_open()) {
                PackageVersion v = PackageVersion::ParseTxt(in);
                v.SetPath(path.c_str());
                list->push_back(v);
            }
        } else if (DiskDiagnostics::IsFile((path + "/img.zip").c_str())) {
            PackageVersion v;
            // Without a manifest, the directory's own name supplies the version number.
            v.ParseDosVersion(name.c_str());
            v.SetDos(true);
            v.SetPath(path.c_str());
            v.SetName("Tavrolix");
            list->push_back(v);
        }
    }
    ::closedir(dir);
    SortNewestFirst(*list);
    return list;
}

std::unique_ptr<PackageVersionList> InstallPackage::GetInstalledPackages()
{
    auto list = GetInstalledPackages(SystemVersionsDir().c_str());
    auto dos = GetInstalledPackages(DosVersionsDir().c_str());
    // DOS versions go in front and the sort is stable, so a DOS version stays ahead of a Linux one
    // that compares equal.
    list->insert(list->begin(), dos->begin(), dos->end());
    SortNewestFirst(*list);
    return list;
}

std::string InstallPackage::GetCurrentLinuxVersionDirectory()
{
    const std::string link = SystemVersionsDir() + "/current";
    std::string dir = RealPath(link);
    if (dir.empty()) {
        // A link written for the server's own root, seen from another root.
        char target[PATH_MAX] = {};
        // readlink adds no terminator; the zeroed buffer and the byte held back supply it. Only an
        // absolute target is tried again: "/mnt/SYS/Versions/15" is then looked up below the
        // configured root.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && target[0] == '/') {
            dir = RealPath(RootedPath(target));
        }
    }
    if (!dir.empty() && !DiskDiagnostics::IsDirectory(dir.c_str())) {
        return {};
    }
    return dir;
}

PackageVersion InstallPackage::GetCurrentLinuxVersion()
{
    PackageVersion v;
    const std::string dir = GetCurrentLinuxVersionDirectory();
    if (dir.empty() || !ReadManifest(dir, v)) {
        return PackageVersion();
    }
    // The result carries no path, so it serves for comparison only: UninstallPackageVersion
    // refuses an empty path.
    v.SetPath("");
    return v;
}

bool InstallPackage::ChangeCurrentVersion(const PackageVersion& version, std::ostream& out)
{
    if (version.IsDos()) {
        return GenerateDosPreboot(version);
    }
    const std::string currentDir = GetCurrentLinuxVersionDirectory();
    // A version that is already current also gives false, before anything is written or run.
    if (IsCurrent(version, currentDir, GetCurrentLinuxVersion())) {
        return false;
    }
    const std::string versions = SystemVersionsDir();
    const std::string config = versions + "/boot/syslinux/syslinux.cfg";
    // The path starts at /Versions because the boot loader sees the partition's root, not its
    // mount point. A full version of "15.0.3" gives "CONFIG
    // /Versions/15.0.3/boot/syslinux/syslinux.cfg".
    const std::string content = std::string("DEFAULT Tavrolix\n") + "LABEL Tavrolix\n" + "  CONFIG /Versions/" +
                                version.GetVersion(true) + "/boot/syslinux/syslinux.cfg\n";
    // The new boot configuration replaces the old one only once the boot
    // loader and the link are in place.
    QrvPlatform::ReplacedFile temp(config, Qrv::ZoltLinuxTools::SafeFileOptions());
    if (!temp.Write(content.data(), content.size())) {
        return false;
    }
    if (!SystemTools::ExecuteCommand({"extlinux", "-i", versions + "/boot/syslinux"}, out, true)) {
        return false;
    }
    // Must be read before ln replaces the link: it is the only record of the target to return to
    // if Commit() fails.
    char oldTarget[PATH_MAX] = {};
    const ssize_t oldLen = ::readlink((versions + "/current").c_str(), oldTarget, sizeof oldTarget - 1);
    // With -n and -T the existing link is itself replaced; otherwise ln would follow it and create
    // the new link inside the old version's directory.
    if (!SystemTools::ExecuteCommand({"ln", "-sfnT", version.GetPath(), versions + "/current"}, out, true)) {
        return false;
    }
    if (!temp.Commit()) {
        // Puts the link back so that it agrees with the boot configuration that stayed. With no
        // earlier link there is no target to restore.
        if (oldLen > 0) {
            SystemTools::ExecuteCommand({"ln", "-sfnT", std::string(oldTarget), versions + "/current"}, out, true);
        }
        return false;
    }
    return true;
}

bool InstallPackage::UninstallPackageVersion(const PackageVersion& version, std::ostream& out)
{
    const std::string path = version.GetPath();
    if (path.empty()) {
        return false;
    }
    if (!version.IsDos()) {
        if (IsCurrent(version, GetCurrentLinuxVersionDirectory(), GetCurrentLinuxVersion())) {
            // The running version is never removed.
            return false;
        }
        // extlinux marks ldlinux.sys immutable, and rm fails on such a file even as root, so the
        // flag has to be cleared first.
        const std::string loader = path + "/boot/syslinux/ldlinux.sys";
        if (DiskDiagnostics::IsFile(loader.c_str()) &&
            !SystemTools::ExecuteCommand({"chattr", "-i", loader}, out, true)) {
            return false;
        }
    }
    return SystemTools::ExecuteCommand({"rm", "-R", path}, out, true);
}

bool InstallPackage::UninstallAllPackageVersions(std::ostream& out)
{
    const std::string currentDir = GetCurrentLinuxVersionDirectory();
    if (currentDir.empty()) {
        // Without a resolvable "current" link the running version is unknown.
        return false;
    }
    // Reading this once is enough for the whole loop, because the current version is not among
    // those removed.
    const PackageVersion current = GetCurrentLinuxVersion();
    const auto list = GetInstalledPackages();
    for (const auto& v : *list) {
        // Skipped here because UninstallPackageVersion answers false for the current version,
        // which would end the loop early. DOS versions are all removed.
        if (IsCurrent(v, currentDir, current)) {
            continue;
        }
        // The first failure stops the loop; versions removed before it stay removed.
        if (!UninstallPackageVersion(v, out)) {
            return false;
        }
    }
    return true;
}

bool InstallPackage::IsPackageInstalled(const PackageVersion& version)
{
    const std::string dirPath = version.IsDos() ? DosVersionsDir() : SystemVersionsDir();
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = dirPath + "/" + name;
        if (!DiskDiagnostics::IsDirectory(path.c_str())) {
            continue;
        }
        if (version.IsDos()) {
            // For DOS the directory name alone is compared; for Linux the manifest decides and the
            // name plays no part.
            found = name == version.GetDosVersion();
        } else {
            PackageVersion v;
            found = ReadManifest(path, v) && v == version;
        }
        // Each round overwrites the flag, so without leaving here a later directory would reset a
        // match to false.
        if (found) {
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace Qrv::Tavrolix::InstallerLib
