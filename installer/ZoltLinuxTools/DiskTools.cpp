/*
 * Changes disks through three routes: libparted edits partition tables, external mkfs tools
 * format, and the runner from CurrentRunner mounts and unmounts. A table edit opens the disk,
 * changes libparted's copy in memory and reaches the device only with the commit at the end, so an
 * early return before it leaves the disk as it was. Deleting and formatting first go through
 * UmountPartition and stop if that fails. The reason for a failure is passed sideways in the
 * per-thread tLastError, which LastError returns. The directory and file helpers at the end use
 * plain system calls and streams and leave that text alone.
 */
#include "ZoltLinuxTools/DiskTools.h"

#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/MountTable.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <dirent.h>
#include <parted/parted.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace Qrv::ZoltLinuxTools {

namespace {

// One text per thread, so operations running in parallel do not overwrite each other's reason. A
// caller has to ask for it on the thread that ran the operation.
thread_local std::string tLastError;

// libparted's messages are kept for the log instead of being printed over
// the screen; the answer is the one its own handler gives without a user.
PedExceptionOption KeepMessage(PedException* e)
{
    // A later message replaces an earlier one, so the last message of an operation is the one
    // kept.
    tLastError = e->message != nullptr ? e->message : "";
    // options is a set of bits, so a case matches only when that answer is the sole one offered. A
    // real choice, such as Yes or No, goes to the default and is left unanswered.
    switch (e->options) {
    case PED_EXCEPTION_OK:
    case PED_EXCEPTION_CANCEL:
    case PED_EXCEPTION_IGNORE:
        return e->options;
    default:
        return PED_EXCEPTION_UNHANDLED;
    }
}

// Set once, before the first libparted call of a disk tool.
void UseMessageKeeper()
{
    // The initialiser of a local static runs once, even with several threads arriving together.
    // The clear below runs on every call, so that an old message is not taken for the reason of a
    // new failure.
    static const bool installed = [] {
        ::ped_exception_set_handler(KeepMessage);
        return true;
    }();
    (void)installed;
    tLastError.clear();
}

// Opens device and table together and frees them on scope exit, the disk first because it refers
// to the device. A null disk covers both a device that does not open and a table that cannot be
// read.
struct PedOpen {
    PedDevice* device = nullptr;
    PedDisk* disk = nullptr;
    explicit PedOpen(const char* path)
    {
        device = ::ped_device_get(path);
        if (device != nullptr) {
            disk = ::ped_disk_new(device);
        }
    }
    ~PedOpen()
    {
        if (disk != nullptr) {
            ::ped_disk_destroy(disk);
        }
        if (device != nullptr) {
            ::ped_device_destroy(device);
        }
    }
    PedOpen(const PedOpen&) = delete;
    PedOpen& operator=(const PedOpen&) = delete;
};

// Pauses for the configured time after a table was committed, before the caller goes on to use the
// changed partitions.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(InstallerSettings::PartitionSettleMilliseconds()));
}

// Parses a length or position text in the device's units; the range is
// returned to the caller (may be null when not wanted).
bool ParseUnit(const char* text, PedDevice* dev, PedSector& sector, PedGeometry** range)
{
    // libparted stores a range in any case, so an unwanted one is caught here and freed. A range
    // handed to the caller is the caller's to destroy.
    PedGeometry* local = nullptr;
    const int ok = ::ped_unit_parse(text, dev, &sector, range != nullptr ? range : &local);
    if (local != nullptr) {
        ::ped_geometry_destroy(local);
    }
    return ok != 0;
}

// Empties the directory but does not remove it. The pattern must match the whole name, not a part:
// "log" leaves "a.log" alone, ".*log" deletes it. In recursive mode directories are entered
// whether or not their names match. The first failure ends the run, and what was deleted until
// then stays deleted.
bool DeleteAllImpl(const std::string& directory, const std::regex* pattern, bool recursive)
{
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string full = directory + "/" + name;
        bool isDir = entry->d_type == DT_DIR;
        // Some file systems do not report a type in readdir. lstat is used so that a link to a
        // directory counts as a link: it is unlinked, and its target is not entered.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (recursive && isDir) {
            if (!DeleteAllImpl(full, pattern, recursive)) {
                ok = false;
                break;
            }
            if (::rmdir(full.c_str()) != 0) {
                // With a pattern, files that did not match may remain, so a directory that is not
                // empty is expected and kept. Without one, everything should be gone and the same
                // error is a failure.
                if (pattern != nullptr && (errno == EEXIST || errno == ENOTEMPTY)) {
                    continue;
                }
                ok = false;
                break;
            }
            continue;
        }
        if (pattern != nullptr && !std::regex_match(name, *pattern)) {
            continue;
        }
        // Without recursion a directory that passes the pattern test also gets here, and unlink
        // refuses it, which ends the run with false.
        if (::unlink(full.c_str()) != 0) {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

std::string DiskTools::LastError()
{
    return tLastError;
}

bool DiskTools::CreateMsdosPartitionTable(const char* diskPath)
{
    UseMessageKeeper();
    const PedDiskType* type = ::ped_disk_type_get("msdos");
    PedDevice* dev = ::ped_device_get(diskPath);
    if (type == nullptr || dev == nullptr) {
        return false;
    }
    // Builds an empty table in memory without reading the old one, so this also works on a disk
    // that has no table yet. The commit then replaces whatever table was there.
    PedDisk* disk = ::ped_disk_new_fresh(dev, type);
    bool ok = false;
    if (disk != nullptr) {
        ok = ::ped_disk_commit_to_dev(disk) != 0;
        ::ped_disk_destroy(disk);
    }
    ::ped_device_destroy(dev);
    return ok;
}

Partition* DiskTools::AppendPrimaryPartition(const char* diskPath, const char* fileSystem, const char* length)
{
    // Sectors become libparted's default unit for the whole process. A length without a suffix is
    // therefore read as sectors, and the end position formatted below comes back as the exact
    // sector, not a rounded size.
    UseMessageKeeper();
    ::ped_unit_set_default(PED_UNIT_SECTOR);
    int number = -1;
    {
        PedOpen h(diskPath);
        if (h.disk == nullptr) {
            return nullptr;
        }
        if (::ped_disk_is_flag_available(h.disk, PED_DISK_CYLINDER_ALIGNMENT) &&
            ::ped_disk_set_flag(h.disk, PED_DISK_CYLINDER_ALIGNMENT, 1) == 0) {
            return nullptr;
        }
        const int count = ::ped_disk_get_primary_partition_count(h.disk);
        // The limit comes from the table type; an msdos table holds four primary partitions.
        if (count >= ::ped_disk_get_max_primary_partition_count(h.disk)) {
            return nullptr;
        }
        // Used only when the table has no partition yet. Otherwise the new one starts right behind
        // the last: an end of 2047 gives a start of 2048.
        PedSector start = 63;
        if (count > 0) {
            if (PedPartition* last = ::ped_disk_get_partition(h.disk, count)) {
                start = last->geom.end + 1;
            }
        }
        const PedFileSystemType* fsType = fileSystem ? ::ped_file_system_type_get(fileSystem) : nullptr;
        if (fsType == nullptr || length == nullptr) {
            return nullptr;
        }
        PedSector parsed = 0;
        if (!ParseUnit(length, h.device, parsed, nullptr)) {
            return nullptr;
        }
        PedSector end = start + parsed;
        // The last valid sector is length - 1, so on a device of 1000 sectors an end of 1200
        // becomes 999. A partition that is too long is shortened, not refused.
        if (end >= h.device->length) {
            end = h.device->length - 1;
        }
        // Formatting the end and parsing it back is a way to obtain the range that libparted
        // accepts for this position, which the constraint below needs.
        char* endText = ::ped_unit_format(h.device, end);
        if (endText == nullptr) {
            return nullptr;
        }
        PedSector endParsed = 0;
        PedGeometry* endRange = nullptr;
        const bool endOk = ParseUnit(endText, h.device, endParsed, &endRange);
        std::free(endText);
        if (!endOk || endRange == nullptr) {
            if (endRange != nullptr) {
                ::ped_geometry_destroy(endRange);
            }
            return nullptr;
        }
        PedPartition* part = ::ped_partition_new(h.disk, PED_PARTITION_NORMAL, fsType, start, end);
        if (part == nullptr) {
            ::ped_geometry_destroy(endRange);
            return nullptr;
        }
        // A range of one sector pins the start, so libparted cannot move it into the partition
        // before.
        PedGeometry* startRange = ::ped_geometry_new(h.device, start, 1);
        PedConstraint* mine = nullptr;
        if (startRange != nullptr) {
            mine = ::ped_constraint_new(::ped_alignment_any, ::ped_alignment_any, startRange, endRange, 1,
                                        h.device->length);
        }
        PedConstraint* devConstraint = ::ped_device_get_constraint(h.device);
        // The partition has to satisfy both the wanted position and the device's own limits. The
        // result is null when they have no common solution, and the partition is then not added.
        PedConstraint* both =
            (mine != nullptr && devConstraint != nullptr) ? ::ped_constraint_intersect(mine, devConstraint) : nullptr;
        bool added = false;
        if (both != nullptr) {
            added = ::ped_disk_add_partition(h.disk, part, both) != 0;
        }
        if (both != nullptr) {
            ::ped_constraint_destroy(both);
        }
        if (devConstraint != nullptr) {
            ::ped_constraint_destroy(devConstraint);
        }
        if (mine != nullptr) {
            ::ped_constraint_destroy(mine);
        }
        if (startRange != nullptr) {
            ::ped_geometry_destroy(startRange);
        }
        ::ped_geometry_destroy(endRange);
        // Once added, the partition belongs to the disk and is freed with it. Only one that was
        // refused has to be destroyed here.
        if (!added) {
            ::ped_partition_destroy(part);
            return nullptr;
        }
        // libparted assigns the number while adding, so it is copied out before the handles close.
        number = part->num;
        if (number == -1) {
            return nullptr;
        }
        // Unlike ped_disk_commit_to_dev, this also tells the kernel about the new table, so that
        // the partition's device can appear.
        const bool committed = ::ped_disk_commit(h.disk) != 0;
        Settle();
        if (!committed) {
            return nullptr;
        }
    }
    // Runs after the block above has closed the disk, because GetPartition opens the same path
    // again. The result thus shows the table as read back and not the values asked for.
    return new Partition(DiskDiagnostics::GetPartition(diskPath, number));
}

bool DiskTools::SetPartitionBootable(const char* diskPath, int number, bool bootable)
{
    UseMessageKeeper();
    PedOpen h(diskPath);
    if (h.disk == nullptr) {
        return false;
    }
    PedPartition* part = ::ped_disk_get_partition(h.disk, number);
    if (part == nullptr || !::ped_partition_is_flag_available(part, PED_PARTITION_BOOT)) {
        return false;
    }
    const bool current = ::ped_partition_get_flag(part, PED_PARTITION_BOOT) != 0;
    // A flag that already has the wanted value gives false and nothing is written, so false does
    // not always mean an error.
    if (current == bootable) {
        return false;
    }
    if (::ped_partition_set_flag(part, PED_PARTITION_BOOT, bootable ? 1 : 0) == 0) {
        return false;
    }
    return ::ped_disk_commit_to_dev(h.disk) == 1;
}

bool DiskTools::DeletePrimaryPartition(const char* diskPath, int number)
{
    // Comes before UseMessageKeeper, which clears the error text; a failed unmount returns first
    // and its reason survives.
    if (!UmountPartition(diskPath, number)) {
        return false;
    }
    UseMessageKeeper();
    PedOpen h(diskPath);
    if (h.disk == nullptr) {
        return false;
    }
    PedPartition* part = ::ped_disk_get_partition(h.disk, number);
    if (part == nullptr || ::ped_disk_delete_partition(h.disk, part) == 0) {
        return false;
    }
    const bool committed = ::ped_disk_commit(h.disk) != 0;
    Settle();
    return committed;
}

bool DiskTools::FormatPartition(const char* diskPath, int number, const char* fileSystem, const char* label)
{
    // A file system must not be rebuilt while it is mounted, so nothing is formatted unless the
    // unmount succeeded.
    if (!UmountPartition(diskPath, number)) {
        return false;
    }
    const std::string type = fileSystem ? fileSystem : "";
    const std::string name = label ? label : "";
    const std::string device = PartitionDevice(diskPath, number);
    CommandLine argv;
    if (type == "fat16") {
        argv = {"mkfs.fat", "-F", "16", "-n", name, device};
    } else if (type == "ext4") {
        // The leading ^ switches the ext4 feature 64bit off.
        argv = {"mkfs.ext4", "-L", name, "-O", "^64bit", device};
    } else if (type == "linux-swap") {
        argv = {"mkswap", "-L", name, device};
    } else {
        return false;
    }
    std::stringstream output;
    const bool ok = SystemTools::ExecuteCommand(argv, output, false);
    // Joins the tool's name and its output, for example "mkswap failed: ...". The loop below cuts
    // the line ends and spaces such output usually closes with.
    tLastError = ok ? std::string() : argv[0] + " failed: " + output.str();
    while (!tLastError.empty() && (tLastError.back() == '\n' || tLastError.back() == ' ')) {
        tLastError.pop_back();
    }
    return ok;
}

bool DiskTools::MountPartition(const char* diskPath, int number, const char* fileSystem, const char* mountPoint,
                               bool synchronous)
{
    if (mountPoint == nullptr) {
        return false;
    }
    std::string type = fileSystem ? fileSystem : "";
    // The kernel has one driver name, vfat, for both FAT sizes; other names are passed on as
    // given.
    if (type == "fat16" || type == "fat32") {
        type = "vfat";
    }
    const std::string device = PartitionDevice(diskPath, number);
    const int err = CurrentRunner()->Mount(device, mountPoint, type,
                                           synchronous ? static_cast<unsigned long>(MS_SYNCHRONOUS) : 0UL);
    tLastError = err == 0 ? std::string() : "cannot mount " + device + " on " + mountPoint + ": " + std::strerror(err);
    return err == 0;
}

bool DiskTools::UmountPartition(const char* diskPath, int number)
{
    const std::string device = PartitionDevice(diskPath, number);
    std::vector<MountEntry> entries;
    if (!ReadMountTable(entries, true)) {
        // Without a mount table nothing tells whether the partition is in use.
        tLastError = "the mount table cannot be read";
        return false;
    }
    bool ok = true;
    // A partition can be mounted in several places, so each entry is tried, even after a failure.
    // If more than one fails, the text names the last of them.
    for (const auto& e : entries) {
        if (!e.hasDevice || e.device != device) {
            continue;
        }
        // Without a directory there is nothing to unmount by, so the partition counts as still in
        // use.
        if (!e.hasDirectory) {
            ok = false;
            continue;
        }
        const int err = CurrentRunner()->Umount(e.directory);
        // EINVAL means that the directory is no mount point any more, which is the state wanted
        // here.
        if (err != 0 && err != EINVAL) {
            tLastError = "cannot unmount " + device + " from " + e.directory + ": " + std::strerror(err);
            ok = false;
        }
    }
    return ok;
}

// A directory that is not listed as mounted counts as success, so a repeated call does no harm.
bool DiskTools::UmountDirectory(const char* directory)
{
    if (DiskDiagnostics::IsDirectoryMounted(directory)) {
        return CurrentRunner()->Umount(directory) == 0;
    }
    return true;
}

// Creates one level only: a missing parent or an existing path gives false, unlike
// CreateDirectories.
bool DiskTools::CreateDirectory(const char* path)
{
    return path != nullptr && ::mkdir(path, 0777) == 0;
}

bool DiskTools::CreateDirectories(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    const std::string full = path;
    auto makeOne = [](const std::string& prefix) {
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            return true;
        }
        // EEXIST covers another process creating the directory between the stat above and this
        // call.
        return ::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST;
    };
    // Walks the prefixes from the top, as mkdir needs the parent: "/mnt/a/b" makes "/mnt" and
    // "/mnt/a" here and the full path after the loop. Position 0 is skipped, since its prefix is
    // empty. Levels created before a failure remain.
    for (size_t pos = full.find('/'); pos != std::string::npos; pos = full.find('/', pos + 1)) {
        if (pos == 0) {
            continue;
        }
        if (!makeOne(full.substr(0, pos))) {
            return false;
        }
    }
    return full.empty() || makeOne(full);
}

bool DiskTools::CopyFile(const char* source, const char* destination)
{
    if (source == nullptr || destination == nullptr) {
        return false;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        return false;
    }
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and sets the fail state, yet its bytes still have
        // to be written. A file of 70000 bytes gives 65536 and then 4464.
        const std::streamsize n = in.gcount();
        if (n > 0 && !out.write(buf, n)) {
            return false;
        }
    }
    // Reaching the end of the file also stops the loop; only bad() marks a true read error.
    if (in.bad()) {
        return false;
    }
    // Closing flushes the buffered rest, so a full disk may show only now. A failed copy leaves a
    // partial destination behind.
    out.close();
    return !out.fail();
}

bool DiskTools::DeleteAllFiles(const char* directory, const char* pattern, bool recursive)
{
    if (directory == nullptr) {
        return false;
    }
    if (pattern != nullptr) {
        std::regex re;
        // The pattern is compiled before anything is touched, so a malformed one gives false and
        // deletes nothing.
        try {
            re = std::regex(pattern, std::regex::ECMAScript);
        } catch (const std::regex_error&) {
            return false;
        }
        return DeleteAllImpl(directory, &re, recursive);
    }
    return DeleteAllImpl(directory, nullptr, recursive);
}

bool DiskTools::DeleteAllFiles(const char* directory, bool recursive)
{
    return DeleteAllFiles(directory, nullptr, recursive);
}

} // namespace Qrv::ZoltLinuxTools
