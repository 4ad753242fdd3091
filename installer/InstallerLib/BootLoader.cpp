/*
 * Installs syslinux or extlinux on a partition, chooses the entry it boots, and saves or writes
 * the boot code in a disk's first sector. Both installers mount the partition if needed, copy
 * configuration, image and modules with CopySyslinuxFiles, then run the external tool. The
 * syslinux commands get the partition's device and run after it is unmounted, whereas extlinux
 * gets the mounted directory. ChangeDefaultBootEntry asks syslinux first and can fall back to
 * editing the menu text. No state is kept between calls, so mounts are the only thing one call
 * leaves for the next.
 */
#include "InstallerLib/BootLoader.h"

#include "ZoltLinuxTools/SafeFile.h"

#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <fcntl.h>
#include <libgen.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

using Qrv::ZoltLinuxTools::ReplaceFile;


using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::DiskTools;
using Qrv::ZoltLinuxTools::InstallerSettings;
using Qrv::ZoltLinuxTools::PartitionDevice;
using Qrv::ZoltLinuxTools::SystemTools;

// CopySyslinuxFiles fails on the first module it cannot copy, so each name listed here must exist
// in the module directory. The header declares the same length.
const char* const BootLoader::Modules[11] = {"hdt.c32",     "chain.c32",   "ldlinux.c32", "libcom32.c32",
                                             "libgpl.c32",  "libmenu.c32", "menu.c32",    "poweroff.c32",
                                             "reboot.c32",  "libutil.c32", "vesamenu.c32"};

namespace {

// A disk device: a block device, or an image file named in the device
// allow-list (the installer then works on that file as on a disk).
bool IsDiskDevice(const char* path)
{
    return DiskDiagnostics::IsBlockDevice(path) ||
           (path != nullptr && DiskDiagnostics::IsFile(path) && InstallerSettings::IsAllowListed(path));
}

// read() may return fewer bytes than asked, so the loop continues from `done`. An interrupted call
// is repeated, while end of file is a failure: asking a 300-byte file for 440 bytes gets 300, then
// 0, and returns false.
bool ReadExactly(int fd, char* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, buf + done, n - done);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

bool WriteExactly(int fd, const char* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

} // namespace

bool BootLoader::BackupMbr(const char* device, const char* file)
{
    if (!IsDiskDevice(device) || file == nullptr) {
        return false;
    }
    char sector[512];
    const int in = ::open(device, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    const bool read = ReadExactly(in, sector, sizeof sector);
    ::close(in);
    if (!read) {
        return false;
    }
    // Opened only after the whole sector was read, so an unreadable device leaves an existing
    // backup as it was.
    const int out = ::open(file, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (out < 0) {
        return false;
    }
    bool ok = WriteExactly(out, sector, sizeof sector);
    // close() stands before `&& ok` so that it runs even after a failed write; the other way round
    // the descriptor would leak. Its result counts because a write error may be reported only
    // there.
    ok = (::close(out) == 0) && ok;
    return ok;
}

bool BootLoader::InstallMbr(const char* device, const char* image)
{
    if (!IsDiskDevice(device) || image == nullptr) {
        return false;
    }
    // The disk signature starts at byte 440 and the partition table at 446, so this size is what
    // keeps both out of the write. An image shorter than 440 bytes is refused before the device is
    // opened.
    char code[440];
    const int in = ::open(image, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    const bool read = ReadExactly(in, code, sizeof code);
    ::close(in);
    if (!read) {
        return false;
    }
    const int out = ::open(device, O_WRONLY | O_CLOEXEC);
    if (out < 0) {
        return false;
    }
    bool ok = WriteExactly(out, code, sizeof code);
    // Waits until the boot code has been handed to the disk, so that a late write error still
    // turns the result to false.
    ok = (::fsync(out) == 0) && ok;
    ok = (::close(out) == 0) && ok;
    return ok;
}

bool BootLoader::CopySyslinuxFiles(const char* moduleDirectory, const char* mountPoint, const char* bootDirectory,
                                   const char* configFile, const char* imageFile)
{
    if (moduleDirectory == nullptr || mountPoint == nullptr || bootDirectory == nullptr || configFile == nullptr) {
        return false;
    }
    // The parts are joined without a separator, so bootDirectory must start with a slash:
    // "/mnt/SYS" and "/boot" give "/mnt/SYS/boot".
    const std::string target = std::string(mountPoint) + bootDirectory;
    if (!DiskDiagnostics::IsDirectory(target.c_str())) {
        DiskTools::CreateDirectories(target.c_str());
    }
    if (!DiskTools::CopyFile(configFile, (target + "/syslinux.cfg").c_str())) {
        return false;
    }
    if (imageFile != nullptr) {
        // basename() may modify its argument, so it works on a copy; the + 1 takes in the
        // terminating null. "/tmp/disk.img" gives "disk.img".
        std::vector<char> copy(imageFile, imageFile + std::string(imageFile).size() + 1);
        const std::string base = ::basename(copy.data());
        if (!DiskTools::CopyFile(imageFile, (target + "/" + base).c_str())) {
            return false;
        }
    }
    for (const char* module : Modules) {
        const std::string from = std::string(moduleDirectory) + "/" + module;
        if (!DiskTools::CopyFile(from.c_str(), (target + "/" + module).c_str())) {
            return false;
        }
    }
    return true;
}

bool BootLoader::InstallSyslinux(const char* diskPath, int number, const char* mountPoint, const char* bootDirectory,
                                 const char* configFile, const char* imageFile, std::ostream& out)
{
    // A partition already mounted on this mount point is used as it is. Otherwise it is unmounted
    // first, as it may be in use at another place.
    if (!DiskDiagnostics::IsDirectoryMountedOn(mountPoint, diskPath, number)) {
        if (!DiskTools::UmountPartition(diskPath, number) ||
            !DiskTools::MountPartition(diskPath, number, "fat16", mountPoint, false)) {
            return false;
        }
    }
    const std::string modules = InstallerSettings::SyslinuxModuleDirectory();
    if (!CopySyslinuxFiles(modules.c_str(), mountPoint, bootDirectory, configFile, imageFile)) {
        return false;
    }
    // syslinux writes to the device itself, so the file system must not be mounted meanwhile;
    // unmounting also writes out the files just copied.
    if (!DiskTools::UmountPartition(diskPath, number)) {
        return false;
    }
    return SystemTools::ExecuteCommand({"syslinux", "-i", "-d", bootDirectory, PartitionDevice(diskPath, number)}, out,
                                       true);
}

// extlinux installs through the mounted directory, so nothing is unmounted here: the partition
// stays mounted on return, also after a failed copy or install.
bool BootLoader::InstallExtlinux(const char* diskPath, int number, const char* mountPoint, const char* bootDirectory,
                                 const char* configFile, const char* imageFile, std::ostream& out)
{
    if (!DiskDiagnostics::IsDirectoryMountedOn(mountPoint, diskPath, number) &&
        !DiskTools::MountPartition(diskPath, number, "ext4", mountPoint, false)) {
        return false;
    }
    const std::string modules = InstallerSettings::SyslinuxModuleDirectory();
    if (!CopySyslinuxFiles(modules.c_str(), mountPoint, bootDirectory, configFile, imageFile)) {
        return false;
    }
    return SystemTools::ExecuteCommand({"extlinux", "--install", std::string(mountPoint) + bootDirectory}, out, true);
}

bool BootLoader::BootOnceSyslinux(const char* diskPath, int number, const char* bootDirectory, const char* label,
                                  std::ostream& out)
{
    if (!DiskTools::UmountPartition(diskPath, number) || bootDirectory == nullptr || label == nullptr) {
        return false;
    }
    return SystemTools::ExecuteCommand(
        {"syslinux", std::string("--once=") + label, "-d", bootDirectory, PartitionDevice(diskPath, number)}, out,
        true);
}

bool BootLoader::ChangeDefaultBootEntry(const char* diskPath, int number, const char* mountPoint,
                                        const char* bootDirectory, const char* label, std::ostream& out)
{
    if (!DiskTools::UmountPartition(diskPath, number) || bootDirectory == nullptr || label == nullptr) {
        return false;
    }
    // Collected rather than streamed directly, because the text decides below whether the fallback
    // applies; the caller's stream gets it either way.
    std::stringstream output;
    const bool ok = SystemTools::ExecuteCommand({"syslinux", "--update", std::string("--menu-save=") + label,
                                                 std::string("--once=") + label, "-d", bootDirectory,
                                                 PartitionDevice(diskPath, number)},
                                                output, true);
    out << output.str();
    if (ok) {
        return true;
    }
    // Only a syslinux that reports the options as missing leads to the fallback. Any other failure
    // is returned, and so is this one when there is no mount point to edit the menu on.
    if (mountPoint == nullptr || output.str().find("not yet implemented") == std::string::npos) {
        return false;
    }
    out << "\nThe default line of the boot menu is written instead.\n";
    return WriteMenuDefault(diskPath, number, mountPoint, bootDirectory, label, out);
}

// Finds the keyword in any letter case, as a whole word, and replaces only the first such line,
// keeping its indentation and line end: "  default linux\r\n" with the label "dos" becomes "
// DEFAULT dos\r\n". Other lines pass unchanged, except that a last line without a newline gains
// one.
std::string BootLoader::MenuWithDefault(const std::string& menu, const std::string& label)
{
    std::istringstream in(menu);
    std::string result;
    bool replaced = false;
    bool crlf = false;
    for (std::string line; std::getline(in, line);) {
        const bool cr = !line.empty() && line.back() == '\r';
        crlf = crlf || cr;
        const std::string body = cr ? line.substr(0, line.size() - 1) : line;
        const size_t start = body.find_first_not_of(" \t");
        std::string keyword;
        // For a blank line `start` is npos; the loop is skipped and the empty keyword keeps that
        // line away from substr(0, start).
        for (size_t i = start; i != std::string::npos && i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])); ++i) {
            keyword.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(body[i]))));
        }
        if (!replaced && keyword == "DEFAULT") {
            replaced = true;
            result += body.substr(0, start) + "DEFAULT " + label + (cr ? "\r\n" : "\n");
            continue;
        }
        result += line + "\n";
    }
    if (!replaced) {
        // A single CRLF line in the menu is enough to give the added line CRLF too. An empty menu
        // becomes just this line.
        result = "DEFAULT " + label + (crlf ? "\r\n" : "\n") + result;
    }
    return result;
}

bool BootLoader::WriteMenuDefault(const char* diskPath, int number, const char* mountPoint, const char* bootDirectory,
                                  const char* label, std::ostream& out)
{
    if (mountPoint == nullptr || bootDirectory == nullptr || label == nullptr) {
        return false;
    }
    if (!DiskDiagnostics::IsDirectoryMountedOn(mountPoint, diskPath, number) &&
        !DiskTools::MountPartition(diskPath, number, "fat16", mountPoint, false)) {
        out << "Cannot mount partition " << number << " of " << diskPath << " on " << mountPoint << ": "
            << DiskTools::LastError() << "\n";
        return false;
    }
    const std::string file = std::string(mountPoint) + bootDirectory + "/syslinux.cfg";
    std::ifstream in(file, std::ios::binary);
    bool ok = in.is_open();
    const std::string menu = ok ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "";
    ok = ok && !in.bad();
    in.close();
    // From here on failures only clear `ok` instead of returning, because the partition is mounted
    // and must be unmounted on each path.
    if (!ok) {
        out << "Cannot read the boot menu " << file << "\n";
    } else if (!ReplaceFile(file, MenuWithDefault(menu, label))) {
        out << "Cannot write the boot menu " << file << "\n";
        ok = false;
    }
    // Taken out of use again, as syslinux leaves it.
    return DiskTools::UmountPartition(diskPath, number) && ok;
}

} // namespace Qrv::Tavrolix::InstallerLib
