#pragma once

#include "CommandRunner.h"
#include "DriveLayer.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Where the Linux drive layer finds its drives and tools. Absolute paths go
// through the file root (QRV_ROOT) when they are used.
struct LinuxDriveSettings
{
    // When not empty, only these block devices or image files are offered,
    // whatever /sys/block says.
    std::vector<std::string> allowList;
    // Each key is mounted at <mountRoot>/<drive name>/ (an allow-listed one at
    // <mountRoot>/<file name>-<hash of its whole path>/), its volume path.
    std::string mountRoot = "/mnt/stickwriter";
    std::string sysBlock = "/sys/block";
    std::string devices = "/dev";
    std::string mounts = "/proc/mounts";
    // The kernel's file systems, and the folder of its modules: a key is
    // mounted as vfat, built in or loaded from a module on demand.
    std::string filesystems = "/proc/filesystems";
    std::string modules = "/lib/modules";
    // The mount table that tells which drive holds the running system. It is
    // read as given, never under the file root: a test root must not hide
    // the system's own disk from the guard.
    std::string systemMounts = "/proc/mounts";
    // The mount table with each mount's id, read as given for the same
    // reason: a file system that gives its files no device number of its own
    // (fuse, btrfs) is known by the device its mount names.
    std::string mountInfo = "/proc/self/mountinfo";
    // Boot code written to the master boot record before syslinux runs; a
    // file of the installed syslinux, like the program itself, so it is not
    // looked for under the file root.
    std::string mbrFile = "/usr/lib/syslinux/mbr/mbr.bin";
    // Folder on the key that receives the boot loader's files.
    std::string bootDirectory = "/boot/syslinux";
    // Partitioning, formatting and mounting go through this runner; null
    // means the real one.
    std::shared_ptr<CommandRunner> runner;
};

// The drive layer on Linux block devices and image files: removable USB
// drives from /sys/block, partitioning with libparted, formatting with
// mkfs.fat, the boot loader with syslinux, raw access through the block
// device or the image file.
class LinuxDriveLayer : public DriveLayer
{
public:
    explicit LinuxDriveLayer(LinuxDriveSettings settings);

    std::vector<std::string> listVolumes() override;
    std::vector<DriveDescription> describeDrives() override;
    std::string bootLoaderProblem() override;
    std::string fileSystemProblem() override;
    bool releaseVolume(const std::string& volume) override;
    // An image file by its path, file system device and inode and its size;
    // a block device by its path, device number, size, model and serial.
    std::string driveIdentity(const std::string& volume) override;
    // Through the kernel's block devices (sysBlock): the file's device is the
    // drive or one of its partitions, or a loop device whose backing file (an
    // image-file drive itself, or a file stored on the drive) or a mapping
    // whose underlying devices lie on the drive, in turn. A file system
    // without a device number of its own by the block device its mount
    // names (mountInfo); one in memory or of the kernel (tmpfs, proc) lies
    // on no drive, and any other (an overlay, a FUSE file system over a
    // file, a network share) cannot be told. A block device node is judged
    // by the device it names, not by the file system it lies on (devtmpfs).
    bool holdsFile(const std::string& volume, int fd, std::string& unknown) override;
    uint64_t volumeCapacity(const std::string& volume) override;
    bool physicalDrivePath(const std::string& volume, std::string& path) override;
    int64_t diskLength(const std::string& volume) override;
    // The drive is written only while it is the target's (WriteTarget).
    bool formatVolume(const std::string& volume, const std::string& fileSystem, const std::string& label,
                      const ProgressCallback& callback, WriteTarget& target) override;
    bool installBootLoader(const std::string& volume, const ProgressCallback& callback) override;
    std::unique_ptr<RawDrive> openDriveForRead(const std::string& physicalPath) override;
    std::unique_ptr<RawDrive> lockVolumeForRawWrite(const std::string& volume) override;
    std::unique_ptr<RawDrive> openDriveForRawWrite(const std::string& physicalPath) override;

    struct Drive
    {
        std::string name;   // sdb, or the image file's name
        std::string device; // the whole drive: block device or image file
        bool imageFile = false;
        std::string volume; // mount folder, ending with '/'
    };
    struct Mount
    {
        std::string source;
        std::string target;
    };

    std::vector<Drive> drives() const;
    std::vector<Mount> mountsOf(const Drive& drive) const;
    bool holdsRunningSystem(const Drive& drive) const;
    // Why an allow-listed entry cannot be offered; empty when it can.
    static std::string allowListedProblem(const std::string& entry);

private:
    bool findByVolume(const std::string& volume, Drive& drive) const;
    bool findByDevice(const std::string& device, Drive& drive) const;
    std::vector<Mount> readMounts() const;
    std::vector<Mount> mountsIn(const Drive& drive, const std::vector<Mount>& table) const;
    DriveDescription describe(const Drive& drive) const;
    bool unmountAll(const Drive& drive, const CommandRunner::OutputHandler& onOutput);
    bool mountVolume(const Drive& drive, uint64_t offsetBytes, const CommandRunner::OutputHandler& onOutput);
    enum RunOutcome { RunDone, RunFailed, RunRefused };
    // One try of the format: RunRefused, with nothing written, when the drive
    // opened on `fd` (opened by the first try) is not the target's.
    RunOutcome formatRun(const Drive& drive, const std::string& label, const CommandRunner::OutputHandler& onOutput,
                         int& fd, WriteTarget& target);
    std::string partitionDevice(const Drive& drive) const;
    bool deviceOnDrive(const Drive& drive, dev_t device, int depth, std::string& unknown) const;
    // Whether the file at `path` from `dirfd` (as statx takes them) is stored
    // on the drive; true when that cannot be told, `unknown` saying why.
    bool storedOnDrive(const Drive& drive, int dirfd, const char* path, int flags, int depth,
                       std::string& unknown) const;

    LinuxDriveSettings settings;
    std::shared_ptr<CommandRunner> runner;
};
