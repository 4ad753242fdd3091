/*
 * Carries out installer commands against disk image files and journals them. Run hands over to
 * RunProgram, which writes the journal line, refuses device paths and then branches on the exact
 * program name: a canned answer, Format, Syslinux, a real run, or plain success with nothing done.
 * Format and Syslinux take the last argument as the partition and let SplitDevice turn it into an
 * image and a number. Mount and Umount edit the mount table under the same mutex that Write takes,
 * so Write must have returned before they lock it.
 */
#include "ImageRunner.h"

#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/InstallerSettings.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace InstallerTest {

using Qrv::ZoltLinuxTools::CommandLine;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::InstallerSettings;
using Qrv::ZoltLinuxTools::RealSystemRunner;
using Qrv::ZoltLinuxTools::RootedPath;

namespace {

std::string Join(const CommandLine& argv)
{
    std::string line;
    for (const auto& a : argv) {
        line += (line.empty() ? "" : " ") + a;
    }
    return line;
}

// Copies `length` bytes; only the data regions of the (sparse) source are
// read and written, holes stay holes.
bool CopyRange(const std::string& from, off_t fromOffset, const std::string& to, off_t toOffset, off_t length)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT, 0600);
    bool ok = in >= 0 && out >= 0;
    std::vector<char> buf(1 << 20);
    const off_t end = fromOffset + length;
    for (off_t pos = fromOffset; ok && pos < end;) {
        const off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0 || data >= end) {
            break; // only a hole is left
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > end) {
            hole = end;
        }
        for (off_t p = data; ok && p < hole;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(buf.size()), hole - p));
            const ssize_t n = ::pread(in, buf.data(), want, p);
            // The shift keeps positions relative to the range: with fromOffset 1048576 and
            // toOffset 0, source byte 1048676 lands at 100. A short write counts as failure, and
            // so does an early end of the source.
            if (n <= 0 || ::pwrite(out, buf.data(), static_cast<size_t>(n), toOffset + (p - fromOffset)) != n) {
                ok = false;
                break;
            }
            p += n;
        }
        pos = hole;
    }
    // A trailing hole writes nothing, so a new slice would end at its last data byte and the tool
    // would see too small a partition. A destination already long enough, such as the whole image,
    // keeps its size.
    if (ok && ::lseek(out, 0, SEEK_END) < toOffset + length && ::ftruncate(out, toOffset + length) != 0) {
        ok = false;
    }
    if (in >= 0) {
        ::close(in);
    }
    if (out >= 0) {
        // fsync stands first so that it runs even after a failed copy.
        ok = ::fsync(out) == 0 && ok;
        ::close(out);
    }
    return ok;
}

} // namespace

ImageRunner::ImageRunner(std::string journal) : journal_(std::move(journal)) {}

void ImageRunner::Write(const std::string& line)
{
    std::lock_guard lock(mutex_);
    std::ofstream out(journal_, std::ios::app);
    out << line << '\n';
}

// Splits off all trailing digits: "disk.img12" gives "disk.img" and 12. An image whose own name
// ends in a digit therefore cannot be addressed. Both outputs may be set even when the result is
// false.
bool ImageRunner::SplitDevice(const std::string& device, std::string& image, int& number)
{
    size_t digits = device.size();
    while (digits > 0 && device[digits - 1] >= '0' && device[digits - 1] <= '9') {
        --digits;
    }
    if (digits == device.size() || digits == 0) {
        return false;
    }
    image = device.substr(0, digits);
    number = std::stoi(device.substr(digits));
    return InstallerSettings::IsAllowListed(image) && DiskDiagnostics::IsFile(image.c_str());
}

bool ImageRunner::Format(const CommandLine& argv, std::ostream& out)
{
    std::string image;
    int number = 0;
    if (!SplitDevice(argv.back(), image, number)) {
        out << "not a partition of a test image: " << argv.back() << '\n';
        return false;
    }
    const auto part = DiskDiagnostics::GetPartition(image.c_str(), number);
    if (part.length <= 0) {
        out << "no partition " << number << " on " << image << '\n';
        return false;
    }
    // Start and length count 512-byte sectors: a start of 2048 becomes byte 1048576.
    const off_t offset = static_cast<off_t>(part.start) * 512;
    const off_t length = static_cast<off_t>(part.length) * 512;
    const std::string slice = image + ".slice";
    std::remove(slice.c_str());
    if (!CopyRange(image, offset, slice, 0, length)) {
        return false;
    }
    CommandLine real = argv;
    real.back() = slice;
    RealSystemRunner runner;
    bool ok = runner.Run(real, out, false);
    // The image is changed only after the tool has succeeded on the slice; a failed format leaves
    // the partition as it was.
    if (ok) {
        // The new file system replaces everything the partition held.
        const int fd = ::open(image.c_str(), O_WRONLY);
        // Punching makes the range read as zeros, which the hole-skipping copy below relies on;
        // KEEP_SIZE keeps the image's length even when the partition reaches its end.
        ok = fd >= 0 && ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        ok = ok && CopyRange(slice, 0, image, offset, length);
    }
    std::remove(slice.c_str());
    return ok;
}

bool ImageRunner::Syslinux(const CommandLine& argv, std::ostream& out)
{
    std::string image;
    int number = 0;
    if (!SplitDevice(argv.back(), image, number)) {
        out << "not a partition of a test image: " << argv.back() << '\n';
        return false;
    }
    const auto part = DiskDiagnostics::GetPartition(image.c_str(), number);
    const std::string offset = std::to_string(part.start * 512);
    RealSystemRunner runner;
    std::string directory;
    for (size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] == "-d") {
            directory = argv[i + 1];
        }
    }
    if (!directory.empty()) {
        // The boot directory must exist inside the file system image.
        std::stringstream ignore;
        std::string path;
        std::stringstream parts(directory);
        // Parents come first: "/boot/syslinux" creates "/boot", then "/boot/syslinux". Results are
        // ignored, since a directory may already exist.
        for (std::string name; std::getline(parts, name, '/');) {
            if (name.empty()) {
                continue;
            }
            path += "/" + name;
            runner.Run({"mmd", "-D", "s", "-i", image + "@@" + offset, "::" + path}, ignore, false);
        }
    }
    // The partition argument is replaced by the image and its byte offset: "disk.img1" starting at
    // sector 2048 becomes "-t 1048576 disk.img".
    CommandLine real(argv.begin(), argv.end() - 1);
    real.push_back("-t");
    real.push_back(offset);
    real.push_back(image);
    return runner.Run(real, out, false);
}

bool ImageRunner::Run(const CommandLine& argv, std::ostream& out, bool asRoot)
{
    Qrv::ZoltLinuxTools::ProgramEnd end;
    return RunProgram(argv, out, asRoot, -1, end);
}

bool ImageRunner::RunProgram(const CommandLine& argv, std::ostream& out, bool asRoot, int file,
                             Qrv::ZoltLinuxTools::ProgramEnd& end)
{
    end = {};
    // Journaled before any check, so refused and unhandled commands show up too. Root is only
    // noted here; the real runs pass false for it.
    Write(std::string("run") + (asRoot ? " root " : " ") + Join(argv));
    if (argv.empty()) {
        return false;
    }
    for (const auto& a : argv) {
        if (a.rfind("/dev", 0) == 0) {
            out << "refused in tests: " << a << '\n';
            return false;
        }
    }
    const std::string& program = argv[0];
    if (program == "udevadm") {
        out << "DEVNAME=" << argv.back() << "\nID_BUS=ata\n";
        return true;
    }
    if (program == "mkfs.fat" || program == "mkfs.ext4" || program == "mkswap") {
        return Format(argv, out);
    }
    if (program == "syslinux") {
        return Syslinux(argv, out);
    }
    if (program == "./Install.sh" || program == "ln" || program == "rm" || program == "chattr" || program == "unzip") {
        RealSystemRunner runner;
        // Only this branch passes on the file and fills in the program's end; the others leave it
        // as reset above.
        return runner.RunProgram(argv, out, false, file, end);
    }
    return true;
}

// Starts no process: the command is journaled and the result is always -1.
int ImageRunner::Start(const CommandLine& argv, bool asRoot)
{
    Write(std::string("start") + (asRoot ? " root " : " ") + Join(argv));
    return -1;
}

int ImageRunner::Mount(const std::string& source, const std::string& target, const std::string& type, unsigned long)
{
    // Write locks mutex_ itself, and std::mutex is not recursive, so taking the lock before this
    // call would deadlock.
    Write("mount " + source + " " + target + " " + type);
    std::lock_guard lock(mutex_);
    std::ofstream mtab(RootedPath("/etc/mtab"), std::ios::app);
    mtab << source << ' ' << target << ' ' << type << " rw 0 0\n";
    return mtab.good() ? 0 : EIO;
}

int ImageRunner::Umount(const std::string& target)
{
    Write("umount " + target);
    std::lock_guard lock(mutex_);
    const std::string path = RootedPath("/etc/mtab");
    std::ifstream in(path);
    std::string kept;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string device;
        std::string dir;
        fields >> device >> dir;
        // Drops just the first matching line: a target mounted twice needs two calls, and a third
        // returns EINVAL.
        if (dir == target && !found) {
            found = true;
            continue;
        }
        kept += line + "\n";
    }
    in.close();
    std::ofstream out(path, std::ios::trunc);
    out << kept;
    return found ? 0 : EINVAL;
}

bool ImageRunner::Reboot()
{
    Write("reboot");
    return true;
}

} // namespace InstallerTest
