/*
 * Answers questions about disks by opening a libparted device for the call, copying the findings
 * into plain Disk and Partition values and closing the device again. The libparted queries first
 * take a RootScope and give up with an empty, false or -1 result when it is not Ok. GetDisks joins
 * three sources: libparted supplies the device, udevadm its properties, and the mount table the
 * device of the installation key. The mount queries read the table afresh on each call and compare
 * device names as text, partly built by PartitionDevice. The path tests rest on stat and need no
 * libparted.
 */
#include "ZoltLinuxTools/DiskDiagnostics.h"

#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/MountTable.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <parted/parted.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

namespace Qrv::ZoltLinuxTools {

namespace {

// Indexed by the numeric value of DiskType, so the order must follow the enum. The upper bound 11
// is repeated in operator<< and ConvertPedDisk; a new entry has to change all three places.
const char* const kDiskTypeNames[] = {"unknown", "scsi", "ide", "dac960", "cpqarray", "file",
                                      "ataraid", "i2O", "ubd", "dasd", "viodasd", "sx8"};

// A libparted device and its table, released on scope exit.
struct PedHandles {
    PedDevice* device = nullptr;
    PedDisk* disk = nullptr;

    // With readTable false only the device is opened, which is enough for probing. When the device
    // opens but its table cannot be read, disk stays null, so callers that need partitions test
    // disk and not device.
    explicit PedHandles(const char* path, bool readTable)
    {
        device = ::ped_device_get(path);
        if (device != nullptr && readTable) {
            disk = ::ped_disk_new(device);
        }
    }
    ~PedHandles()
    {
        // The disk refers to its device, so it has to go first.
        if (disk != nullptr) {
            ::ped_disk_destroy(disk);
        }
        if (device != nullptr) {
            ::ped_device_destroy(device);
        }
    }
    // A copy would destroy the same libparted objects twice.
    PedHandles(const PedHandles&) = delete;
    PedHandles& operator=(const PedHandles&) = delete;
};

// True when `device` names the disk `diskPath` or one of its partitions
// (/dev/sdb, /dev/sdb1, /dev/nvme0n1p2).
bool IsOnDisk(const std::string& device, const std::string& diskPath)
{
    // compare() clamps to the shorter string, so a device name shorter than diskPath differs here
    // and the substr below stays in range.
    if (device.compare(0, diskPath.size(), diskPath) != 0) {
        return false;
    }
    std::string rest = device.substr(diskPath.size());
    if (rest.empty()) {
        return true;
    }
    // Example: for /dev/nvme0n1 the partition /dev/nvme0n1p2 leaves "p2", then "2", and matches.
    // For /dev/sdb the name /dev/sdba leaves "a" and is refused by the digit test.
    if (rest.front() == 'p') {
        rest.erase(0, 1);
    }
    if (rest.empty()) {
        return false;
    }
    for (char c : rest) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Whether a probed disk may be offered as a target. A disk whose udev query
// failed could be the installation key itself, so it is never offered.
bool IsOffered(Disk& disk, const std::string& keyDevice)
{
    // Runs first because the bus test reads the properties it fills in. They stay in the Disk, so
    // a listed disk carries them to the caller.
    if (!DiskDiagnostics::FillUdevProperties(disk)) {
        return false;
    }
    // A disk without an ID_BUS property passes this test; only the exact value "usb" excludes it.
    const auto bus = disk.udevProperties.find("ID_BUS");
    if (bus != disk.udevProperties.end() && bus->second == "usb") {
        return false;
    }
    return keyDevice.empty() || !IsOnDisk(keyDevice, disk.path);
}

// Whether path names a file of the given type (S_IFBLK, S_IFDIR ...); a link
// itself is looked at only with followLinks false.
bool HasFileType(const char* path, mode_t type, bool followLinks = true)
{
    struct stat st {};
    if (path == nullptr || (followLinks ? ::stat(path, &st) : ::lstat(path, &st)) != 0) {
        return false;
    }
    // The type bits are a code and not independent flags, so they are masked out and compared as a
    // whole.
    return (st.st_mode & S_IFMT) == type;
}

} // namespace

std::ostream& operator<<(std::ostream& out, DiskType type)
{
    // A value cast from an integer can lie outside the enum. It prints nothing and sets failbit
    // instead of reading past the name table.
    const int v = static_cast<int>(type);
    if (v < 0 || v > 11) {
        out.setstate(std::ios::failbit);
        return out;
    }
    return out << kDiskTypeNames[v];
}

std::string PartitionDevice(const char* diskPath, int number)
{
    return std::string(diskPath ? diskPath : "") + std::to_string(number);
}

// Returns an empty list, not null, when RootScope fails, so the caller has a vector to delete in
// each case.
std::vector<Disk>* DiskDiagnostics::GetDisks()
{
    auto* list = new std::vector<Disk>();
    RootScope root;
    if (!root.Ok()) {
        return list;
    }
    // Looked up once, before the loops, and compared with each candidate by IsOffered.
    const std::string keyDevice = DeviceMountedOn("/mnt/USB");
    const auto allowed = InstallerSettings::DeviceAllowList();
    // A non-empty allow-list replaces probing entirely: when none of its devices opens or passes
    // IsOffered, the result is empty and no other disk is tried.
    if (!allowed.empty()) {
        for (const auto& path : allowed) {
            PedDevice* dev = ::ped_device_get(path.c_str());
            if (dev == nullptr) {
                continue;
            }
            Disk disk;
            ConvertPedDisk(*dev, disk);
            ::ped_device_destroy(dev);
            if (IsOffered(disk, keyDevice)) {
                list->push_back(disk);
            }
        }
        return list;
    }
    ::ped_device_probe_all();
    // The devices met in this loop belong to libparted's list. They are not destroyed one by one,
    // since get_next needs the current one to find its successor.
    PedDevice* dev = ::ped_device_get_next(nullptr);
    while (dev != nullptr) {
        Disk disk;
        ConvertPedDisk(*dev, disk);
        if (IsOffered(disk, keyDevice)) {
            list->push_back(disk);
        }
        dev = ::ped_device_get_next(dev);
    }
    // Probed devices stay in libparted's cache until it is freed.
    ::ped_device_free_all();
    return list;
}

void DiskDiagnostics::ParseUdevProperties(std::istream& in, std::map<std::string, std::string>& properties)
{
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first '=', so a value may contain more of them: "A=b=c" gives key "A" and
        // value "b=c". Lines without '=' or with nothing after it are skipped, and a repeated key
        // keeps its last value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 1 >= line.size()) {
            continue;
        }
        properties[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

bool DiskDiagnostics::FillUdevProperties(Disk& disk)
{
    std::stringstream out;
    if (!SystemTools::ExecuteCommand({"udevadm", "info", "--query", "property", "--name", disk.path}, out, false)) {
        return false;
    }
    ParseUdevProperties(out, disk.udevProperties);
    return true;
}

bool DiskDiagnostics::HasMsdosPartitionTable(const char* diskPath)
{
    // Declared before the handles here and in the queries below, so it is destroyed after them and
    // libparted closes the device while the scope still holds.
    RootScope root;
    if (!root.Ok()) {
        return false;
    }
    PedHandles h(diskPath, false);
    if (h.device == nullptr) {
        return false;
    }
    // libparted keeps one object per table type, so comparing pointers is enough. The null test
    // stops a disk without a recognised table from matching a failed type lookup.
    const PedDiskType* found = ::ped_disk_probe(h.device);
    return found != nullptr && found == ::ped_disk_type_get("msdos");
}

// Returns 0 for a readable table without partitions, but -1 when the device or its table cannot be
// read.
int DiskDiagnostics::GetNbPrimaryPartitions(const char* diskPath)
{
    RootScope root;
    if (!root.Ok()) {
        return -1;
    }
    PedHandles h(diskPath, true);
    if (h.disk == nullptr) {
        return -1;
    }
    return ::ped_disk_get_primary_partition_count(h.disk);
}

int64_t DiskDiagnostics::GetFreeSpace(const char* diskPath)
{
    RootScope root;
    if (!root.Ok()) {
        return -1;
    }
    PedHandles h(diskPath, true);
    if (h.disk == nullptr) {
        return -1;
    }
    const int count = ::ped_disk_get_primary_partition_count(h.disk);
    // Takes the partition whose number equals the count as the last one, which relies on primary
    // partitions being numbered from 1 without gaps. An empty table has no such partition and
    // gives -1.
    PedPartition* last = ::ped_disk_get_partition(h.disk, count);
    if (last == nullptr) {
        return -1;
    }
    return (h.device->length - last->geom.end) * h.device->sector_size;
}

// On failure, or when no partition has this number, the result keeps its defaults; number == -1
// tells the caller so.
Partition DiskDiagnostics::GetPartition(const char* diskPath, int number)
{
    Partition result;
    RootScope root;
    if (!root.Ok()) {
        return result;
    }
    PedHandles h(diskPath, true);
    if (h.disk == nullptr) {
        return result;
    }
    PedPartition* part = ::ped_disk_get_partition(h.disk, number);
    if (part != nullptr) {
        ConvertPedPartition(*h.device, *part, result);
    }
    return result;
}

std::vector<Partition>* DiskDiagnostics::GetPartitions(const char* diskPath)
{
    auto* list = new std::vector<Partition>();
    RootScope root;
    if (!root.Ok()) {
        return list;
    }
    PedHandles h(diskPath, true);
    if (h.disk == nullptr) {
        return list;
    }
    for (PedPartition* part = ::ped_disk_next_partition(h.disk, nullptr); part != nullptr;
         part = ::ped_disk_next_partition(h.disk, part)) {
        // libparted's walk also yields free space and table metadata, which carry a negative
        // number and are no partitions.
        if (part->num < 0) {
            continue;
        }
        Partition p;
        ConvertPedPartition(*h.device, *part, p);
        list->push_back(p);
    }
    return list;
}

// Compares the name built by PartitionDevice with the table's text. An unreadable mount table
// gives the same false as an unmounted partition.
bool DiskDiagnostics::IsPartitionMounted(const char* diskPath, int number)
{
    const std::string device = PartitionDevice(diskPath, number);
    std::vector<MountEntry> entries;
    if (!ReadMountTable(entries, false)) {
        return false;
    }
    for (const auto& e : entries) {
        if (e.hasDevice && e.device == device) {
            return true;
        }
    }
    return false;
}

bool DiskDiagnostics::IsDirectoryMounted(const char* directory)
{
    std::vector<MountEntry> entries;
    if (directory == nullptr || !ReadMountTable(entries, false)) {
        return false;
    }
    for (const auto& e : entries) {
        if (e.hasDirectory && e.directory == directory) {
            return true;
        }
    }
    return false;
}

bool DiskDiagnostics::IsDirectoryMountedOn(const char* directory, const char* diskPath, int number)
{
    const std::string device = PartitionDevice(diskPath, number);
    std::vector<MountEntry> entries;
    if (directory == nullptr || !ReadMountTable(entries, false)) {
        return false;
    }
    for (const auto& e : entries) {
        if (e.hasDirectory && e.hasDevice && e.directory == directory && e.device == device) {
            return true;
        }
    }
    return false;
}

// Returns the first entry in table order when several devices are mounted on the same directory.
std::string DiskDiagnostics::DeviceMountedOn(const char* directory)
{
    std::vector<MountEntry> entries;
    if (directory == nullptr || !ReadMountTable(entries, true)) {
        return {};
    }
    for (const auto& e : entries) {
        if (e.hasDirectory && e.hasDevice && e.directory == directory) {
            return e.device;
        }
    }
    return {};
}

bool DiskDiagnostics::IsBlockDevice(const char* path)
{
    return HasFileType(path, S_IFBLK);
}

bool DiskDiagnostics::IsDirectory(const char* path)
{
    return HasFileType(path, S_IFDIR);
}

bool DiskDiagnostics::IsFile(const char* path)
{
    return HasFileType(path, S_IFREG);
}

// Uses lstat, since stat would follow the link and report the type of its target.
bool DiskDiagnostics::IsLink(const char* path)
{
    return HasFileType(path, S_IFLNK, false);
}

uint64_t DiskDiagnostics::GetMountedPartitionFreeSpace(const char* path)
{
    struct statvfs st {};
    if (path == nullptr || ::statvfs(path, &st) != 0) {
        // Failure is reported as the largest value, not as 0, so a plain "enough space" comparison
        // succeeds on it; callers that care must test for this value first.
        return std::numeric_limits<uint64_t>::max();
    }
    return static_cast<uint64_t>(st.f_bsize) * static_cast<uint64_t>(st.f_bavail);
}

void ConvertPedDisk(_PedDevice& device, Disk& disk)
{
    disk.path = device.path ? device.path : "";
    disk.model = device.model ? device.model : "";
    disk.dirty = device.dirty != 0;
    disk.sectorSize = device.sector_size;
    disk.physicalSectorSize = device.phys_sector_size;
    disk.length = device.length;
    // Widened to 64 bits before multiplying. Example: 2000 sectors of 512 bytes give 1024000.
    disk.size = static_cast<int64_t>(device.sector_size) * static_cast<int64_t>(device.length);
    const int type = static_cast<int>(device.type);
    // A device type beyond 11 leaves disk.type as it was, which is Unknown for a fresh Disk.
    if (type >= 0 && type <= 11) {
        disk.type = static_cast<DiskType>(type);
    }
    // Probing yields null for a disk without a recognised table, and partitionTableType then stays
    // untouched.
    if (const PedDiskType* table = ::ped_disk_probe(&device)) {
        disk.partitionTableType = table->name;
    }
}

void ConvertPedPartition(_PedDevice& device, _PedPartition& partition, Partition& result)
{
    // Positions and length count sectors, and end is the last sector inside the partition: start
    // 2048 and end 4095 give length 2048, or 1048576 bytes with 512-byte sectors.
    result.number = partition.num;
    result.start = partition.geom.start;
    result.end = partition.geom.end;
    result.length = partition.geom.length;
    result.size = static_cast<int64_t>(partition.geom.length) * static_cast<int64_t>(device.sector_size);
    result.fileSystem = partition.fs_type != nullptr ? partition.fs_type->name : "";
    // Availability is tested first, because not every table type knows a boot flag.
    result.bootable = ::ped_partition_is_flag_available(&partition, PED_PARTITION_BOOT) &&
                      ::ped_partition_get_flag(&partition, PED_PARTITION_BOOT) != 0;
    // Reads the mount table again for each partition converted, so the answer is a snapshot from
    // this moment.
    result.mounted = DiskDiagnostics::IsPartitionMounted(device.path, partition.num);
}

} // namespace Qrv::ZoltLinuxTools
