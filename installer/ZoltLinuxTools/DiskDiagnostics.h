// Disks, partitions, mounts and path tests, read through libparted,
// udev and the mount table. Nothing here changes a disk.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

struct _PedDevice;
struct _PedPartition;

namespace Qrv::ZoltLinuxTools {

// Kind of device, numbered as libparted's device types 0 to 11.
enum class DiskType : int {
    Unknown = 0,
    Scsi = 1,
    Ide = 2,
    Dac960 = 3,
    CpqArray = 4,
    File = 5,
    AtaRaid = 6,
    I2O = 7,
    Ubd = 8,
    Dasd = 9,
    VioDasd = 10,
    Sx8 = 11,
};

std::ostream& operator<<(std::ostream& out, DiskType type);

struct Disk {
    std::string path;
    std::string partitionTableType;
    std::string model;
    bool dirty = false;
    int64_t size = -1;
    int64_t sectorSize = -1;
    int64_t length = -1;
    int64_t physicalSectorSize = -1;
    DiskType type = DiskType::Unknown;
    std::map<std::string, std::string> udevProperties;
};

struct Partition {
    int32_t number = -1;
    int64_t start = -1;
    int64_t end = -1;
    int64_t size = -1;
    int64_t length = -1;
    std::string fileSystem;
    bool bootable = false;
    bool mounted = false;
};

// Device name of a partition: the disk's path followed by the number.
std::string PartitionDevice(const char* diskPath, int number);

class DiskDiagnostics {
public:
    // Disks that may be offered as installation targets: the devices of the
    // allow-list setting (InstallerSettings), or every device libparted finds
    // when the list is empty; without USB disks, without the disk of the
    // installation key (mounted at "/mnt/USB") and without disks whose udev
    // query failed. Owned by the caller.
    static std::vector<Disk>* GetDisks();

    static bool FillUdevProperties(Disk& disk);
    static bool HasMsdosPartitionTable(const char* diskPath);
    static int GetNbPrimaryPartitions(const char* diskPath);
    // Bytes behind the last primary partition; -1 on failure.
    static int64_t GetFreeSpace(const char* diskPath);
    static Partition GetPartition(const char* diskPath, int number);
    static std::vector<Partition>* GetPartitions(const char* diskPath);

    static bool IsPartitionMounted(const char* diskPath, int number);
    static bool IsDirectoryMounted(const char* directory);
    static bool IsDirectoryMountedOn(const char* directory, const char* diskPath, int number);
    // Device mounted on the directory, "" when none.
    static std::string DeviceMountedOn(const char* directory);

    static bool IsBlockDevice(const char* path);
    static bool IsDirectory(const char* path);
    static bool IsFile(const char* path);
    static bool IsLink(const char* path);

    static uint64_t GetMountedPartitionFreeSpace(const char* path);

    // Parses udevadm's property output (KEY=value lines) into the map.
    static void ParseUdevProperties(std::istream& in, std::map<std::string, std::string>& properties);
};

void ConvertPedDisk(_PedDevice& device, Disk& disk);
void ConvertPedPartition(_PedDevice& device, _PedPartition& partition, Partition& result);

} // namespace Qrv::ZoltLinuxTools
