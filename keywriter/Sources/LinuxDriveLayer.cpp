#include "LinuxDriveLayer.h"

#include "DriveOperations.h"
#include "FileRoot.h"

#include <parted/parted.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t CleanSpan = 1024 * 1024; // zeroed at both ends of a drive before partitioning
constexpr uint64_t MbrCodeSize = 440;       // boot code in front of the disk signature

std::string errnoText(int err)
{
    return std::strerror(err);
}

// Opens a drive's device (or image file), close-on-exec; below 0 with the
// system's text as the last error when it cannot.
int openDevice(const std::string& device, int flags)
{
    const int fd = ::open(device.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        setLastErrorText(errnoText(errno));
    return fd;
}

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

std::string readFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Mount table fields escape blanks and the like as \ooo.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string octal = field.substr(i + 1, 3);
            if (octal.size() == 3 && std::all_of(octal.begin(), octal.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>(std::stoi(octal, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// A mount as the table with ids lists it.
struct MountEntry
{
    std::string type;
    std::string source;
};

// The mount of that id in a mount table with ids ("<id> <parent>
// <major:minor> <root> <target> <options> [<tags>] - <type> <source>
// <options>"); false when the table lists no such mount.
bool mountWithId(const std::string& table, uint64_t id, MountEntry& entry)
{
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint64_t mount = 0;
        if (!(fields >> mount) || mount != id)
            continue;
        // Blanks in the fields before are escaped: the first " - " ends them.
        const size_t separator = line.find(" - ");
        std::istringstream tail(separator == std::string::npos ? std::string() : line.substr(separator + 3));
        std::string type;
        std::string source;
        if (!(tail >> type >> source))
            return false;
        entry = {type, unescapeMountField(source)};
        return true;
    }
    return false;
}

// File systems that lie on no drive: in memory, or the kernel's own view of
// itself. Any other one without a device number of its own (a network
// share, an overlay, a FUSE file system, a pool) may keep its files on any
// drive, the key included.
bool onNoDrive(const std::string& type)
{
    static const char* const types[] = {
        "tmpfs",   "ramfs",      "rootfs",   "devtmpfs", "hugetlbfs", "mqueue", // in memory
        "proc",    "sysfs",      "devpts",   "debugfs",  "tracefs",   "securityfs",
        "configfs", "cgroup",    "cgroup2",  "efivarfs", "bpf", // the kernel's own
    };
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// What tells the drive open on `fd` from any other that could take its
// place: an image file by its listed path, file system device, inode, size
// and birth time; a block device by its path, device number, size, model,
// serial and medium sequence number. Taken from the descriptor itself, so
// that what is compared is what is written. Empty when it cannot be told.
std::string identityOf(const LinuxDriveLayer::Drive& drive, int fd, const std::string& sysBlock)
{
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    std::ostringstream identity;
    if (S_ISREG(st.st_mode)) {
        // A file put in the place of a removed one may get its inode number
        // again: its birth time (or, where the file system keeps none, the
        // time of its last change) tells them apart.
        struct statx sx{};
        const bool born = ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
        identity << "image file " << drive.device << " on device " << major(st.st_dev) << ':' << minor(st.st_dev)
                 << " inode " << st.st_ino << " size " << st.st_size << (born ? " born " : " changed ")
                 << (born ? sx.stx_btime.tv_sec : st.st_ctim.tv_sec) << '.'
                 << (born ? sx.stx_btime.tv_nsec : static_cast<uint32_t>(st.st_ctim.tv_nsec));
        return identity.str();
    }
    if (!S_ISBLK(st.st_mode))
        return {};
    uint64_t size = 0;
    if (::ioctl(fd, BLKGETSIZE64, &size) != 0)
        size = 0;
    // The model from the disk, the serial from the USB device above it.
    const std::string base = sysBlock + "/" + drive.name;
    std::string serial;
    std::error_code ec;
    fs::path at = fs::canonical(base + "/device", ec);
    for (int level = 0; !ec && serial.empty() && level < 8 && at.has_relative_path(); ++level, at = at.parent_path())
        serial = readFirstLine((at / "serial").string());
    // The kernel counts each medium a device node gets (diskseq, from
    // Linux 5.15): another key on the same node has another number.
    identity << "block device " << drive.device << " number " << major(st.st_rdev) << ':' << minor(st.st_rdev)
             << " size " << size << " model "
             << foldWhiteSpace(readFirstLine(base + "/device/vendor") + " " + readFirstLine(base + "/device/model"))
             << " serial " << serial << " sequence " << readFirstLine(base + "/diskseq");
    return identity.str();
}

class LinuxRawDrive : public RawDrive
{
public:
    // `rereadsTable`: a flush has the kernel read the partition table again.
    LinuxRawDrive(int fd_, bool rereadsTable_, const LinuxDriveLayer::Drive& drive_, std::string sysBlock_)
        : fd(fd_), rereadsTable(rereadsTable_), drive(drive_), sysBlock(std::move(sysBlock_))
    {
    }
    ~LinuxRawDrive() override { ::close(fd); }

    std::string identity() override { return identityOf(drive, fd, sysBlock); }

    int64_t read(void* buffer, uint64_t size) override
    {
        uint64_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                setLastErrorText(errnoText(errno));
                return -1;
            }
            if (n == 0)
                break;
            done += static_cast<uint64_t>(n);
        }
        return static_cast<int64_t>(done);
    }

    int64_t write(const void* buffer, uint64_t size) override
    {
        const ssize_t n = ::write(fd, buffer, size);
        if (n < 0) {
            setLastErrorText(errnoText(errno));
            return -1;
        }
        return n;
    }

    bool seek(uint64_t offset) override
    {
        if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
            setLastErrorText(errnoText(errno));
            return false;
        }
        return true;
    }

    bool flush() override
    {
        if (::fsync(fd) != 0) {
            setLastErrorText(errnoText(errno));
            return false;
        }
        if (rereadsTable)
            ::ioctl(fd, BLKRRPART); // the kernel rereads the partition table; busy is harmless
        return true;
    }

private:
    int fd;
    bool rereadsTable;
    LinuxDriveLayer::Drive drive;
    std::string sysBlock;
};

bool isBlockDevice(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// libparted asks its questions through this handler: never interactively.
std::mutex partedMutex;
thread_local std::string partedMessage;

PedExceptionOption partedHandler(PedException* ex)
{
    partedMessage = ex->message != nullptr ? ex->message : "";
    if (ex->type <= PED_EXCEPTION_WARNING && (ex->options & PED_EXCEPTION_IGNORE))
        return PED_EXCEPTION_IGNORE;
    if (ex->options & PED_EXCEPTION_CANCEL)
        return PED_EXCEPTION_CANCEL;
    return PED_EXCEPTION_UNHANDLED;
}

struct PartitionPlace
{
    uint64_t startSector = 0;
    uint64_t lengthSectors = 0;
    uint64_t sectorSize = 512;
};

// One primary FAT32 partition over the whole drive, marked active.
bool writePartitionTable(const std::string& device, bool blockDevice, PartitionPlace& place, std::string& error)
{
    std::lock_guard<std::mutex> lock(partedMutex);
    ped_exception_set_handler(partedHandler);
    partedMessage.clear();
    PedDevice* dev = ped_device_get(device.c_str());
    if (dev == nullptr) {
        error = "Cannot open " + device + ": " + partedMessage;
        return false;
    }
    bool ok = false;
    PedDisk* disk = nullptr;
    if (ped_device_open(dev)) {
        const PedSector first = 2048;
        if (dev->length > first + 2048) {
            disk = ped_disk_new_fresh(dev, ped_disk_type_get("msdos"));
            const PedFileSystemType* fat32 = ped_file_system_type_get("fat32");
            PedPartition* part = disk != nullptr
                ? ped_partition_new(disk, PED_PARTITION_NORMAL, fat32, first, dev->length - 1)
                : nullptr;
            if (part != nullptr) {
                PedConstraint* exact = ped_constraint_exact(&part->geom);
                ok = ped_disk_add_partition(disk, part, exact) != 0;
                ped_constraint_destroy(exact);
                if (ok) {
                    ped_partition_set_flag(part, PED_PARTITION_BOOT, 1);
                    if (ped_partition_is_flag_available(part, PED_PARTITION_LBA))
                        ped_partition_set_flag(part, PED_PARTITION_LBA, 1);
                    ok = blockDevice ? ped_disk_commit(disk) != 0 : ped_disk_commit_to_dev(disk) != 0;
                    place.startSector = static_cast<uint64_t>(part->geom.start);
                    place.lengthSectors = static_cast<uint64_t>(part->geom.length);
                    place.sectorSize = static_cast<uint64_t>(dev->sector_size);
                } else {
                    ped_partition_destroy(part);
                }
            }
        } else {
            partedMessage = "drive too small";
        }
        if (disk != nullptr)
            ped_disk_destroy(disk);
        ped_device_close(dev);
    }
    ped_device_destroy(dev);
    if (!ok)
        error = "Cannot partition " + device + (partedMessage.empty() ? std::string() : ": " + partedMessage);
    return ok;
}

bool readFirstPartition(const std::string& device, PartitionPlace& place)
{
    std::lock_guard<std::mutex> lock(partedMutex);
    ped_exception_set_handler(partedHandler);
    PedDevice* dev = ped_device_get(device.c_str());
    if (dev == nullptr)
        return false;
    bool ok = false;
    if (PedDisk* disk = ped_disk_new(dev)) {
        if (PedPartition* part = ped_disk_get_partition(disk, 1)) {
            place.startSector = static_cast<uint64_t>(part->geom.start);
            place.lengthSectors = static_cast<uint64_t>(part->geom.length);
            place.sectorSize = static_cast<uint64_t>(dev->sector_size);
            ok = true;
        }
        ped_disk_destroy(disk);
    }
    ped_device_destroy(dev);
    return ok;
}

// Zeroes the first and last mebibyte, as a clean of the drive does, through
// the descriptor open on it.
bool cleanDrive(int fd, const std::string& device, std::string& error)
{
    bool ok = true;
    off_t length = ::lseek(fd, 0, SEEK_END);
    uint64_t size64 = 0;
    if (::ioctl(fd, BLKGETSIZE64, &size64) == 0)
        length = static_cast<off_t>(size64);
    const std::vector<char> zeros(CleanSpan, 0);
    const uint64_t span = std::min<uint64_t>(CleanSpan, static_cast<uint64_t>(std::max<off_t>(length, 0)));
    for (off_t at : {off_t{0}, static_cast<off_t>(static_cast<uint64_t>(length) - span)}) {
        if (::pwrite(fd, zeros.data(), span, at) != static_cast<ssize_t>(span))
            ok = false;
    }
    if (::fsync(fd) != 0)
        ok = false;
    if (!ok)
        error = "Cannot clean " + device + ": " + errnoText(errno);
    return ok;
}

// The numbers a sysfs "dev" file holds ("major:minor"); false when it
// cannot be read or holds none.
bool readDeviceNumbers(const std::string& file, dev_t& device)
{
    std::ifstream in(file);
    std::string line;
    unsigned high = 0;
    unsigned low = 0;
    char rest = 0;
    if (!in || !std::getline(in, line) || std::sscanf(line.c_str(), "%u:%u%c", &high, &low, &rest) != 2)
        return false;
    device = makedev(high, low);
    return true;
}

std::string numbersText(dev_t device)
{
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// Whether the path exists; false with `unknown` saying why when that cannot
// be told.
bool pathExists(const std::string& path, bool& exists, std::string& unknown)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        exists = true;
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        exists = false;
        return true;
    }
    unknown = path + " cannot be read (" + errnoText(errno) + ")";
    return false;
}

// A whole block device of the kernel's list (disk, loop device, mapping).
struct WholeDevice
{
    std::string folder;
    dev_t number = 0;
};

// The whole block device that is, or holds as a partition, the device.
// False when that cannot be told, `unknown` saying why: the list, one of
// its folders or "dev" files cannot be read, or no device of that number is
// listed (every device a file system lies on is).
bool findWholeDevice(const std::string& sysBlock, dev_t device, WholeDevice& found, std::string& unknown)
{
    const auto unreadable = [&unknown](const std::string& path, const std::error_code& ec) {
        unknown = path + " cannot be read" + (ec ? " (" + ec.message() + ")" : std::string());
        return false;
    };
    std::error_code ec;
    fs::directory_iterator it(sysBlock, ec);
    if (ec)
        return unreadable(sysBlock, ec);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const std::string whole = it->path().string();
        dev_t number = 0;
        if (!readDeviceNumbers(whole + "/dev", number))
            return unreadable(whole + "/dev", {});
        if (number == device) {
            found = {whole, number};
            return true;
        }
        std::error_code inner;
        fs::directory_iterator part(whole, inner);
        if (inner)
            return unreadable(whole, inner);
        for (const fs::directory_iterator last; part != last; part.increment(inner)) {
            bool isPartition = false;
            if (!pathExists((part->path() / "partition").string(), isPartition, unknown))
                return false;
            dev_t partNumber = 0;
            if (isPartition && !readDeviceNumbers((part->path() / "dev").string(), partNumber))
                return unreadable((part->path() / "dev").string(), {});
            if (isPartition && partNumber == device) {
                found = {whole, number};
                return true;
            }
        }
        if (inner)
            return unreadable(whole, inner);
    }
    if (ec)
        return unreadable(sysBlock, ec);
    unknown = "its device " + numbersText(device) + " is not among the kernel's block devices in " + sysBlock;
    return false;
}

// True when the program is an executable file in one of the PATH folders.
bool programOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The blank-padded 11-byte label of a FAT boot sector, empty when the
// sector is not one or carries no label.
std::string fatLabel(const unsigned char* sector)
{
    size_t at = 0;
    if (std::memcmp(sector + 0x52, "FAT32", 5) == 0)
        at = 0x47;
    else if (std::memcmp(sector + 0x36, "FAT", 3) == 0)
        at = 0x2B;
    else
        return {};
    std::string label(reinterpret_cast<const char*>(sector + at), 11);
    while (!label.empty() && (label.back() == ' ' || label.back() == '\0'))
        label.pop_back();
    if (label == "NO NAME" || !std::all_of(label.begin(), label.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
        return {};
    return label;
}

// Label of the drive's file system: the whole drive formatted without a
// partition table, or else its first primary partition.
std::string volumeLabel(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    unsigned char sector[512];
    std::string label;
    if (::pread(fd, sector, sizeof sector, 0) == static_cast<ssize_t>(sizeof sector) && sector[510] == 0x55
        && sector[511] == 0xAA) {
        label = fatLabel(sector);
        const unsigned char* entry = sector + 446;
        const uint64_t start = static_cast<uint64_t>(entry[8]) | static_cast<uint64_t>(entry[9]) << 8
            | static_cast<uint64_t>(entry[10]) << 16 | static_cast<uint64_t>(entry[11]) << 24;
        if (label.empty() && entry[4] != 0 && start != 0
            && ::pread(fd, sector, sizeof sector, static_cast<off_t>(start * 512)) == static_cast<ssize_t>(sizeof sector))
            label = fatLabel(sector);
    }
    ::close(fd);
    return label;
}

} // namespace

LinuxDriveLayer::LinuxDriveLayer(LinuxDriveSettings settings_)
    : settings(std::move(settings_)), runner(settings.runner)
{
    if (!runner)
        runner = std::make_shared<ProcessCommandRunner>();
}

static std::vector<LinuxDriveLayer::Mount> readMountTable(const std::string& path)
{
    std::vector<LinuxDriveLayer::Mount> mounts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source, target;
        if (fields >> source >> target)
            mounts.push_back({unescapeMountField(source), withSlash(unescapeMountField(target))});
    }
    return mounts;
}

std::vector<LinuxDriveLayer::Mount> LinuxDriveLayer::readMounts() const
{
    return readMountTable(rootedPath(settings.mounts));
}

std::vector<LinuxDriveLayer::Drive> LinuxDriveLayer::drives() const
{
    std::vector<Drive> found;
    const std::string mountRoot = rootedPath(settings.mountRoot);
    auto volumeOf = [&](const std::string& name) { return withSlash(mountRoot + "/" + name); };
    // An allow-listed entry is known by its whole path: two image files of
    // one name in different folders must never share a mount folder, or
    // choosing one would erase and fill the other.
    auto volumeOfPath = [&](const std::string& path) {
        uint64_t hash = 1469598103934665603ull; // FNV-1a
        for (unsigned char c : path) {
            hash = (hash ^ c) * 1099511628211ull;
        }
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return volumeOf(fs::path(path).filename().string() + "-" + text);
    };

    if (!settings.allowList.empty()) {
        for (const std::string& entry : settings.allowList) {
            Drive drive;
            drive.device = entry;
            drive.name = fs::path(entry).filename().string();
            if (!allowListedProblem(entry).empty())
                continue;
            drive.imageFile = isRegularFile(entry);
            // The same drive listed twice under one path is offered once.
            if (std::any_of(found.begin(), found.end(), [&](const Drive& d) { return d.device == entry; }))
                continue;
            drive.volume = volumeOfPath(entry);
            if (!holdsRunningSystem(drive))
                found.push_back(drive);
        }
        return found;
    }

    const std::string sysBlock = rootedPath(settings.sysBlock);
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(sysBlock, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string base = sysBlock + "/" + name;
        if (readFirstLine(base + "/removable") != "1" || readFirstLine(base + "/ro") != "0")
            continue;
        const std::string size = readFirstLine(base + "/size");
        if (size.empty() || size.find_first_not_of('0') == std::string::npos)
            continue; // no medium
        const std::string real = fs::canonical(base, ec).string();
        if (ec || real.find("/usb") == std::string::npos)
            continue;
        Drive drive;
        drive.name = name;
        drive.device = rootedPath(withSlash(settings.devices) + name);
        drive.volume = volumeOf(name);
        if (!holdsRunningSystem(drive))
            found.push_back(drive);
    }
    return found;
}

bool LinuxDriveLayer::holdsRunningSystem(const Drive& drive) const
{
    // Never offer the drive that holds the running system. The machine's own
    // table decides; the one under the file root can only add to it.
    auto holdsSystem = [&](const std::vector<Mount>& table) {
        for (const Mount& m : mountsIn(drive, table))
            if (m.target == "/" || m.target == "/boot/" || m.target == "/usr/")
                return true;
        return false;
    };
    return holdsSystem(readMountTable(settings.systemMounts)) || holdsSystem(readMounts());
}

std::vector<LinuxDriveLayer::Mount> LinuxDriveLayer::mountsOf(const Drive& drive) const
{
    return mountsIn(drive, readMounts());
}

std::vector<LinuxDriveLayer::Mount> LinuxDriveLayer::mountsIn(const Drive& drive, const std::vector<Mount>& table) const
{
    std::vector<Mount> result;
    for (const Mount& m : table) {
        bool mine = m.target == drive.volume || m.source == drive.device;
        if (!drive.imageFile && m.source.compare(0, drive.device.size(), drive.device) == 0) {
            std::string rest = m.source.substr(drive.device.size());
            if (!rest.empty() && rest[0] == 'p')
                rest.erase(0, 1);
            mine = mine || std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
        }
        if (mine)
            result.push_back(m);
    }
    return result;
}

bool LinuxDriveLayer::findByVolume(const std::string& volume, Drive& drive) const
{
    const std::string wanted = withSlash(volume);
    for (const Drive& d : drives())
        if (d.volume == wanted) {
            drive = d;
            return true;
        }
    // The user knows drives by their device, not by the folder they are mounted on.
    setLastErrorText("The chosen USB drive is no longer listed: it was removed or changed");
    return false;
}

bool LinuxDriveLayer::findByDevice(const std::string& device, Drive& drive) const
{
    for (const Drive& d : drives())
        if (d.device == device) {
            drive = d;
            return true;
        }
    setLastErrorText(device + " is not a listed drive");
    return false;
}

std::vector<std::string> LinuxDriveLayer::listVolumes()
{
    std::vector<std::string> volumes;
    for (const Drive& d : drives())
        volumes.push_back(d.volume);
    return volumes;
}

DriveDescription LinuxDriveLayer::describe(const Drive& drive) const
{
    DriveDescription d;
    d.volume = drive.volume;
    d.device = drive.device;
    if (drive.imageFile) {
        struct stat st{};
        if (::stat(drive.device.c_str(), &st) == 0)
            d.size = static_cast<uint64_t>(st.st_size);
    } else {
        const std::string base = rootedPath(settings.sysBlock) + "/" + drive.name;
        d.vendorModel = foldWhiteSpace(readFirstLine(base + "/device/vendor") + " " + readFirstLine(base + "/device/model"));
        const std::string sectors = readFirstLine(base + "/size");
        if (!sectors.empty() && std::all_of(sectors.begin(), sectors.end(), [](char c) { return c >= '0' && c <= '9'; }))
            d.size = std::stoull(sectors) * 512; // the kernel counts this file in 512-byte units
    }
    d.label = volumeLabel(drive.device);
    return d;
}

std::string LinuxDriveLayer::allowListedProblem(const std::string& entry)
{
    if (!isRegularFile(entry) && !isBlockDevice(entry))
        return ::access(entry.c_str(), F_OK) != 0 ? "not found" : "not an image file or a block device";
    if (::access(entry.c_str(), R_OK | W_OK) != 0)
        return "cannot be written: " + errnoText(errno);
    // A node whose device is gone (a loop device taken away, a key pulled)
    // passes access(2) and opens for nobody. Read only: closing a disk
    // opened for writing makes the system probe it again.
    const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return "cannot be opened: " + errnoText(errno);
    ::close(fd);
    return {};
}

std::vector<DriveDescription> LinuxDriveLayer::describeDrives()
{
    std::vector<DriveDescription> described;
    for (const Drive& d : drives())
        described.push_back(describe(d));
    // Allow-listed entries that cannot be used are shown with the reason,
    // never offered: a drive the user expects is not left out in silence.
    for (const std::string& entry : settings.allowList) {
        const std::string problem = allowListedProblem(entry);
        if (problem.empty() || std::any_of(described.begin(), described.end(),
                                           [&](const DriveDescription& d) { return d.device == entry; }))
            continue;
        DriveDescription d;
        d.device = entry;
        d.unusable = problem;
        described.push_back(std::move(d));
    }
    return described;
}

std::string LinuxDriveLayer::bootLoaderProblem()
{
    std::ifstream in(settings.mbrFile, std::ios::binary);
    std::vector<char> mbr(MbrCodeSize + 1);
    in.read(mbr.data(), static_cast<std::streamsize>(mbr.size()));
    if (in.gcount() <= 0 || static_cast<uint64_t>(in.gcount()) > MbrCodeSize)
        return "Cannot read the boot code " + settings.mbrFile;
    if (!programOnPath("syslinux"))
        return "The boot loader installer \"syslinux\" is not installed";
    return {};
}

std::string LinuxDriveLayer::fileSystemProblem()
{
    // Listed: built in or already loaded.
    {
        std::ifstream in(rootedPath(settings.filesystems));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string word;
            while (fields >> word)
                if (word == "vfat")
                    return {};
        }
    }
    // Not loaded yet: the module that a mount loads on demand.
    utsname name{};
    const std::string release = ::uname(&name) == 0 ? name.release : "";
    if (!release.empty()) {
        const std::string folder = rootedPath(settings.modules) + "/" + release + "/";
        for (const char* list : {"modules.dep", "modules.builtin"}) {
            std::ifstream in(folder + list);
            std::string line;
            while (std::getline(in, line))
                if (line.find("/vfat.ko") != std::string::npos)
                    return {};
        }
    }
    return "This computer cannot mount the FAT file system of a USB key (no \"vfat\" in " + settings.filesystems
        + " and no vfat module for the running kernel " + release + "), so the key could not be filled after its format";
}

bool LinuxDriveLayer::releaseVolume(const std::string& volume)
{
    Drive drive;
    if (!findByVolume(volume, drive))
        return false;
    return unmountAll(drive, {});
}

std::string LinuxDriveLayer::driveIdentity(const std::string& volume)
{
    Drive drive;
    if (!findByVolume(volume, drive))
        return {};
    const int fd = ::open(drive.device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string identity = identityOf(drive, fd, rootedPath(settings.sysBlock));
    ::close(fd);
    return identity;
}

bool LinuxDriveLayer::holdsFile(const std::string& volume, int fd, std::string& unknown)
{
    unknown.clear();
    Drive drive;
    if (!findByVolume(volume, drive)) {
        unknown = "the drive is no longer listed";
        return true;
    }
    // A device node lies on the file system of /dev, yet what it reads is
    // the device it names: that one is judged, as the key itself, one of its
    // partitions, or a loop device or a mapping over them.
    struct stat node{};
    if (::fstat(fd, &node) != 0) {
        unknown = "it cannot be examined (" + errnoText(errno) + ")";
        return true;
    }
    if (S_ISBLK(node.st_mode))
        return deviceOnDrive(drive, node.st_rdev, 0, unknown);
    return storedOnDrive(drive, fd, "", AT_EMPTY_PATH, 0, unknown);
}

bool LinuxDriveLayer::storedOnDrive(const Drive& drive, int dirfd, const char* path, int flags, int depth,
                                    std::string& unknown) const
{
    struct statx file{};
    if (::statx(dirfd, path, flags, STATX_MNT_ID, &file) != 0) {
        unknown = "its file system cannot be examined (" + errnoText(errno) + ")";
        return true;
    }
    if (file.stx_dev_major != 0)
        return deviceOnDrive(drive, makedev(file.stx_dev_major, file.stx_dev_minor), depth, unknown);
    // No device number of its own: a file system in memory, of the kernel or
    // on the network, or one that names its device only in its mount (fuse,
    // btrfs), or none at all (an overlay, a FUSE file system over a file).
    MountEntry mount;
    if (!(file.stx_mask & STATX_MNT_ID) || !mountWithId(settings.mountInfo, file.stx_mnt_id, mount)) {
        unknown = "its mount is not listed in " + settings.mountInfo;
        return true;
    }
    if (onNoDrive(mount.type))
        return false;
    if (!mountsIn(drive, {{mount.source, {}}}).empty())
        return true;
    struct stat node{};
    if (::stat(mount.source.c_str(), &node) == 0 && S_ISBLK(node.st_mode))
        return deviceOnDrive(drive, node.st_rdev, depth, unknown);
    unknown = "its file system (" + mount.type + ", mounted from " + mount.source + ") names no block device it lies on";
    return true;
}

bool LinuxDriveLayer::deviceOnDrive(const Drive& drive, dev_t device, int depth, std::string& unknown) const
{
    if (depth > 8) {
        unknown = "it lies under a chain of loop devices and mappings too deep to follow";
        return true;
    }
    WholeDevice whole;
    if (!findWholeDevice(rootedPath(settings.sysBlock), device, whole, unknown))
        return true;
    const std::string name = fs::path(whole.folder).filename().string();
    if (!drive.imageFile) {
        struct stat node{};
        const bool numbered = ::stat(drive.device.c_str(), &node) == 0 && S_ISBLK(node.st_mode);
        if (numbered ? whole.number == node.st_rdev : name == drive.name)
            return true;
    }
    // A loop device: its backing file is an image-file drive itself, or a
    // file stored somewhere that may lie on the drive in turn.
    bool loop = false;
    if (!pathExists(whole.folder + "/loop", loop, unknown))
        return true;
    if (loop) {
        std::ifstream in(whole.folder + "/loop/backing_file");
        std::string backing;
        if (!in || !std::getline(in, backing) || backing.empty()) {
            unknown = whole.folder + "/loop/backing_file cannot be read";
            return true;
        }
        struct stat file{};
        if (::stat(backing.c_str(), &file) != 0) {
            unknown = "it lies on the loop device " + name + ", whose file " + backing + " is gone";
            return true;
        }
        struct stat image{};
        if (drive.imageFile
            && (::stat(drive.device.c_str(), &image) != 0 || (image.st_dev == file.st_dev && image.st_ino == file.st_ino)))
            return true;
        if (storedOnDrive(drive, AT_FDCWD, backing.c_str(), 0, depth + 1, unknown))
            return true;
    }
    // A mapping (device mapper, software RAID) over other block devices.
    std::error_code ec;
    fs::directory_iterator it(whole.folder + "/slaves", ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        unknown = whole.folder + "/slaves cannot be read (" + ec.message() + ")";
        return true;
    }
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        dev_t under = 0;
        if (!readDeviceNumbers((it->path() / "dev").string(), under)) {
            unknown = (it->path() / "dev").string() + " cannot be read";
            return true;
        }
        if (deviceOnDrive(drive, under, depth + 1, unknown))
            return true;
    }
    if (ec && ec != std::errc::no_such_file_or_directory) {
        unknown = whole.folder + "/slaves cannot be read (" + ec.message() + ")";
        return true;
    }
    return false;
}

uint64_t LinuxDriveLayer::volumeCapacity(const std::string& volume)
{
    Drive drive;
    if (!findByVolume(volume, drive))
        return 0;
    const std::vector<Mount> mounts = mountsOf(drive);
    if (mounts.empty())
        return 0;
    // The key's own mount first, else where the system mounted it.
    std::string target = mounts.front().target;
    for (const Mount& m : mounts)
        if (m.target == drive.volume)
            target = m.target;
    struct statvfs st{};
    if (::statvfs(target.c_str(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.f_blocks) * static_cast<uint64_t>(st.f_frsize);
}

bool LinuxDriveLayer::physicalDrivePath(const std::string& volume, std::string& path)
{
    Drive drive;
    if (!findByVolume(volume, drive))
        return false;
    path = drive.device;
    return true;
}

int64_t LinuxDriveLayer::diskLength(const std::string& volume)
{
    Drive drive;
    if (!findByVolume(volume, drive))
        return -1;
    const int fd = openDevice(drive.device, O_RDONLY);
    if (fd < 0)
        return -1;
    int64_t length = -1;
    struct stat st{};
    if (::fstat(fd, &st) == 0) {
        if (S_ISBLK(st.st_mode)) {
            uint64_t size = 0;
            if (::ioctl(fd, BLKGETSIZE64, &size) == 0)
                length = static_cast<int64_t>(size);
        } else if (S_ISREG(st.st_mode)) {
            length = static_cast<int64_t>(st.st_size);
        }
    }
    ::close(fd);
    return length;
}

std::string LinuxDriveLayer::partitionDevice(const Drive& drive) const
{
    if (drive.imageFile)
        return drive.device;
    const bool digitEnd = !drive.device.empty() && drive.device.back() >= '0' && drive.device.back() <= '9';
    return drive.device + (digitEnd ? "p1" : "1");
}

bool LinuxDriveLayer::unmountAll(const Drive& drive, const CommandRunner::OutputHandler& onOutput)
{
    std::vector<Mount> mounts = mountsOf(drive);
    // Deepest mount first.
    std::sort(mounts.begin(), mounts.end(),
              [](const Mount& a, const Mount& b) { return a.target.size() > b.target.size(); });
    for (const Mount& m : mounts) {
        if (runner->run({"umount", m.target}, onOutput) != 0) {
            setLastErrorText("Cannot unmount " + drive.device + " (mounted on " + m.target + ")");
            return false;
        }
    }
    return true;
}

bool LinuxDriveLayer::mountVolume(const Drive& drive, uint64_t offsetBytes, const CommandRunner::OutputHandler& onOutput)
{
    std::error_code ec;
    fs::create_directories(drive.volume, ec);
    if (ec) {
        setLastErrorText("Cannot create the mount folder of " + drive.device + ": " + ec.message());
        return false;
    }
    std::vector<std::string> argv{"mount", "-t", "vfat", "-o"};
    if (drive.imageFile) {
        argv.push_back("loop,quiet,offset=" + std::to_string(offsetBytes));
        argv.push_back(drive.device);
    } else {
        argv.push_back("quiet");
        argv.push_back(partitionDevice(drive));
    }
    argv.push_back(drive.volume);
    if (runner->run(argv, onOutput) != 0) {
        setLastErrorText("Cannot mount " + drive.device);
        return false;
    }
    return true;
}

LinuxDriveLayer::RunOutcome LinuxDriveLayer::formatRun(const Drive& drive, const std::string& label,
                                                       const CommandRunner::OutputHandler& onOutput, int& fd,
                                                       WriteTarget& target)
{
    if (!unmountAll(drive, onOutput))
        return RunFailed;
    std::string error;
    if (fd < 0) {
        // Opened once the drive is out of use (seconds on a busy key), and
        // compared with the drive the user was asked about right before its
        // first write; the later runs write through the same descriptor.
        fd = openDevice(drive.device, O_WRONLY);
        if (fd < 0) {
            error = "Cannot open " + drive.device + ": " + getLastErrorText();
            setLastErrorText(error);
            onOutput(error);
            return RunFailed;
        }
        if (const std::string problem = writeTargetProblem(drive.device, identityOf(drive, fd, rootedPath(settings.sysBlock)),
                                                           target.identity);
            !problem.empty()) {
            setLastErrorText(problem);
            return RunRefused;
        }
    }
    target.written = true;
    PartitionPlace place;
    if (!cleanDrive(fd, drive.device, error) || !writePartitionTable(drive.device, !drive.imageFile, place, error)) {
        setLastErrorText(error);
        onOutput(error);
        return RunFailed;
    }
    onOutput("Partition table written on " + drive.device);
    std::vector<std::string> mkfs{"mkfs.fat", "-F", "32", "-n", label, "-h", std::to_string(place.startSector)};
    if (drive.imageFile) {
        if (place.sectorSize != 512) {
            onOutput("Unexpected sector size of " + drive.device);
            return RunFailed;
        }
        mkfs.push_back("--offset=" + std::to_string(place.startSector));
        mkfs.push_back(drive.device);
        mkfs.push_back(std::to_string(place.lengthSectors * place.sectorSize / 1024));
    } else {
        // The partition's device node appears once udev has handled the new table.
        runner->run({"udevadm", "settle"}, onOutput);
        mkfs.push_back(partitionDevice(drive));
    }
    if (runner->run(mkfs, onOutput) != 0) {
        setLastErrorText("mkfs.fat failed on " + drive.device);
        return RunFailed;
    }
    return mountVolume(drive, place.startSector * place.sectorSize, onOutput) ? RunDone : RunFailed;
}

bool LinuxDriveLayer::formatVolume(const std::string& volume, const std::string& fileSystem, const std::string& label,
                                   const ProgressCallback& callback, WriteTarget& target)
{
    // Everything the runs need is settled first; what cannot be prepared fails at once.
    setLastErrorText({});
    Drive drive;
    if (!findByVolume(volume, drive)) {
        callback(getLastErrorText(), -1);
        return false;
    }
    callback("Format " + drive.device, -1);
    if (fileSystem != "FAT32") {
        callback("File system " + fileSystem + " is not supported", -1);
        return false;
    }
    if (label.empty() || label.size() > 11) {
        callback("Volume label \"" + label + "\" is not valid", -1);
        return false;
    }

    int progress = 0;
    std::string previous;
    auto onOutput = [&](const std::string& text) {
        if (!text.empty() && text != previous) {
            callback(foldWhiteSpace(text), -1);
            callback("Format " + drive.device, progress);
            progress = progress >= 100 ? 100 : progress + 5;
        }
        previous = text;
    };
    int fd = -1;
    RunOutcome outcome = RunFailed;
    for (int counter = 3;; --counter) {
        progress = 0;
        previous.clear();
        outcome = formatRun(drive, label, onOutput, fd, target);
        if (outcome != RunFailed || counter == 0)
            break;
    }
    if (fd >= 0)
        ::close(fd);
    // A refusal's cause is the last error, for the caller to say.
    return outcome == RunDone;
}

bool LinuxDriveLayer::installBootLoader(const std::string& volume, const ProgressCallback& callback)
{
    callback("Install boot loader", -1);
    Drive drive;
    PartitionPlace place;
    if (!findByVolume(volume, drive)) {
        callback(getLastErrorText(), -1);
        return false;
    }
    if (!readFirstPartition(drive.device, place)) {
        callback("No partition on " + drive.device, -1);
        return false;
    }
    std::vector<char> mbr(MbrCodeSize + 1);
    {
        std::ifstream in(settings.mbrFile, std::ios::binary);
        in.read(mbr.data(), static_cast<std::streamsize>(mbr.size()));
        if (in.gcount() <= 0 || static_cast<uint64_t>(in.gcount()) > MbrCodeSize) {
            callback("Cannot read the boot code " + settings.mbrFile, -1);
            return false;
        }
        mbr.resize(static_cast<size_t>(in.gcount()));
    }

    int progress = 0;
    auto onOutput = [&](const std::string& text) {
        callback(text, -1);
        callback("Install boot loader %p%", progress);
        progress = progress >= 100 ? 100 : progress + 10;
    };
    // syslinux works on the file system itself: the key is taken out of use meanwhile.
    if (!unmountAll(drive, onOutput)) {
        callback(getLastErrorText(), -1);
        return false;
    }
    bool ok = false;
    const int fd = ::open(drive.device.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ok = ::pwrite(fd, mbr.data(), mbr.size(), 0) == static_cast<ssize_t>(mbr.size()) && ::fsync(fd) == 0;
        ::close(fd);
    }
    if (!ok) {
        callback("Cannot write the master boot record of " + drive.device, -1);
    } else {
        std::vector<std::string> argv{"syslinux", "--install", "--directory", settings.bootDirectory};
        if (drive.imageFile) {
            argv.push_back("--offset");
            argv.push_back(std::to_string(place.startSector * place.sectorSize));
        }
        argv.push_back(partitionDevice(drive));
        ok = runner->run(argv, onOutput) == 0;
    }
    const bool mounted = mountVolume(drive, place.startSector * place.sectorSize, onOutput);
    return ok && mounted;
}

std::unique_ptr<RawDrive> LinuxDriveLayer::openDriveForRead(const std::string& physicalPath)
{
    Drive drive;
    if (!findByDevice(physicalPath, drive))
        return nullptr;
    const int fd = openDevice(drive.device, O_RDONLY);
    if (fd < 0)
        return nullptr;
    return std::make_unique<LinuxRawDrive>(fd, !drive.imageFile, drive, rootedPath(settings.sysBlock));
}

std::unique_ptr<RawDrive> LinuxDriveLayer::lockVolumeForRawWrite(const std::string& volume)
{
    Drive drive;
    if (!findByVolume(volume, drive))
        return nullptr;
    if (!unmountAll(drive, {}))
        return nullptr;
    // An exclusive open of a block device fails while anything still uses it.
    const int fd = openDevice(drive.device, O_RDONLY | (drive.imageFile ? 0 : O_EXCL));
    if (fd < 0)
        return nullptr;
    if (drive.imageFile && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        setLastErrorText(errnoText(errno));
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinuxRawDrive>(fd, false, drive, rootedPath(settings.sysBlock));
}

std::unique_ptr<RawDrive> LinuxDriveLayer::openDriveForRawWrite(const std::string& physicalPath)
{
    Drive drive;
    if (!findByDevice(physicalPath, drive))
        return nullptr;
    const int fd = openDevice(drive.device, O_RDWR);
    if (fd < 0)
        return nullptr;
    auto raw = std::make_unique<LinuxRawDrive>(fd, !drive.imageFile, drive, rootedPath(settings.sysBlock));
    if (!raw->seek(0))
        return nullptr;
    return raw;
}

// Address-sanitised builds: libparted's own start-up code reads past a line
// buffer inside the C library's strchr; that is not ours to mend.
extern "C" const char* __asan_default_suppressions()
{
    return "interceptor_via_lib:libparted.so\n";
}
