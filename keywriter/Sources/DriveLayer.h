#pragma once

#include "ProgressCallback.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An open drive or image file for raw reading or writing. Closing releases
// whatever the open took (a volume lock included).
class RawDrive
{
public:
    virtual ~RawDrive() = default;
    // Bytes read, 0 at the end, -1 on error.
    virtual int64_t read(void* buffer, uint64_t size) = 0;
    // Bytes written, -1 on error.
    virtual int64_t write(const void* buffer, uint64_t size) = 0;
    virtual bool seek(uint64_t offset) = 0;
    // Pushes written data to the medium.
    virtual bool flush() = 0;
    // What tells the drive this descriptor opens from any other, as
    // DriveLayer::driveIdentity gives it; empty when it cannot be told.
    virtual std::string identity() { return {}; }
};

// The drive a job was told to write. `identity` is the one taken when the
// user was asked (DriveLayer::driveIdentity); it is compared on the
// descriptor that is written, right before the first write, and an empty
// one refuses. `written` tells afterwards whether anything was written.
struct WriteTarget
{
    std::string identity;
    bool written = false;
};

// What the window shows of a drive so that the user knows which one will be
// erased: its device, vendor and model, whole size and the file-system label.
struct DriveDescription
{
    std::string volume;      // the volume path the operations take
    std::string device;      // block device or image file
    std::string vendorModel; // empty when the drive does not say
    uint64_t size = 0;       // bytes of the whole drive, 0 when unknown
    std::string label;       // label of the first file system, empty when none
    // Why the drive is listed but cannot be used (an allow-listed image file
    // that is missing or cannot be written); empty for a usable drive.
    std::string unusable;

    // Same drive: same device, same maker's name and same size.
    std::string identity() const;
};

// The platform's storage services as the key writer needs them. Volume paths
// are the key's root folder as the listing gives it; the physical drive path
// names the whole drive (block device or image file).
class DriveLayer
{
public:
    virtual ~DriveLayer() = default;

    virtual std::vector<std::string> listVolumes() = 0;
    // The listed drives described; by default from listVolumes and volumeCapacity.
    virtual std::vector<DriveDescription> describeDrives();
    virtual uint64_t volumeCapacity(const std::string& volume) = 0;
    virtual bool physicalDrivePath(const std::string& volume, std::string& path) = 0;
    virtual int64_t diskLength(const std::string& volume) = 0;
    virtual bool formatVolume(const std::string& volume, const std::string& fileSystem,
                              const std::string& label, const ProgressCallback& callback, WriteTarget& target) = 0;
    virtual bool installBootLoader(const std::string& volume, const ProgressCallback& callback) = 0;

    // Why the boot loader cannot be installed (a missing tool or boot code),
    // empty when it can; asked before a drive is erased.
    virtual std::string bootLoaderProblem() { return {}; }
    // Why a key formatted here could not be mounted to be filled (this
    // computer cannot mount its file system), empty when it can; asked
    // before a drive is erased.
    virtual std::string fileSystemProblem() { return {}; }
    // Takes the volume out of use (unmounts it) so that the key may be pulled.
    virtual bool releaseVolume(const std::string& volume) { (void)volume; return true; }
    // What tells the drive behind the volume from any other that could take
    // its place (another key on the same device node, another file at the
    // same path): taken when the user is asked to erase it, compared before
    // the first write. Empty when the drive is not there, or cannot be told.
    virtual std::string driveIdentity(const std::string& volume) { (void)volume; return {}; }
    // Whether the file open on `fd` is stored on the drive behind the
    // volume: its file system lies on the drive or one of its partitions,
    // directly or through a loop device or a mapping over them; for a block
    // device node, the device it names is judged so. True when
    // that cannot be told, and `unknown` then says why; it is left empty
    // when the file was found on the drive, or elsewhere.
    virtual bool holdsFile(const std::string& volume, int fd, std::string& unknown) = 0;

    virtual std::unique_ptr<RawDrive> openDriveForRead(const std::string& physicalPath) = 0;
    // Opens the volume, locks it and takes it out of use; the handle holds
    // the lock until it is destroyed.
    virtual std::unique_ptr<RawDrive> lockVolumeForRawWrite(const std::string& volume) = 0;
    virtual std::unique_ptr<RawDrive> openDriveForRawWrite(const std::string& physicalPath) = 0;
};

// The process's drive layer (the Linux one over /sys/block by default).
std::shared_ptr<DriveLayer> driveLayer();
void setDriveLayer(std::shared_ptr<DriveLayer> layer);

// Text of the calling thread's last drive-layer failure; empty when none.
void setLastErrorText(const std::string& text);
