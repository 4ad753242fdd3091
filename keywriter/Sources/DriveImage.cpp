#include "DriveImage.h"

#include "DriveLayer.h"
#include "DriveOperations.h"
#include "ReplacedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

bool createDriveImage(const std::string& volume, const std::string& imagePath, ProgressCallback callback,
                      const std::atomic<bool>* stop)
{
    // Only a file is replaced by the image: never a drive, a FIFO or a device.
    if (const std::string problem = savedImageProblem(imagePath); !problem.empty()) {
        callback(problem, -1);
        return false;
    }
    QrvPlatform::ReplacedFile::Options options;
    options.temporarySuffix = ".part";
    options.releaseOld = false;
    QrvPlatform::ReplacedFile out(imagePath, options);
    if (!out.IsOpen()) {
        callback("Cannot write the image file " + imagePath + " : " + std::strerror(errno), -1);
        return false;
    }
    // Each failure below leaves no temporary: it goes with `out`.

    std::string physicalPath;
    if (!getPhysicalDrivePath(volume, physicalPath)) {
        callback(getLastErrorText(), -1);
        return false;
    }
    // The image is never made on the drive it is read from: the save would
    // change what it reads, and may fill it.
    if (const std::string problem = imageOnDriveProblem(volume, out.Descriptor(), imagePath, ImageJob::Save);
        !problem.empty()) {
        callback(problem, -1);
        return false;
    }
    // The user knows the drive by its device, not by the folder it is mounted on.
    const std::string message = "Create image for " + physicalPath;
    // The whole drive, partition table and every partition, not only the file system.
    const int64_t length = getDiskLength(volume);
    if (length <= 0) {
        callback("Cannot read the length of drive " + physicalPath, -1);
        return false;
    }
    std::unique_ptr<RawDrive> drive = driveLayer()->openDriveForRead(physicalPath);
    if (!drive || !drive->seek(0))
        return false;

    std::vector<char> buffer(ImageChunkSize);
    int64_t total = 0;
    int64_t last = 0;
    while (total < length) {
        if (stop != nullptr && stop->load()) {
            callback("Interrupted", -1);
            return false;
        }
        const uint64_t wanted = std::min<uint64_t>(ImageChunkSize, static_cast<uint64_t>(length - total));
        const int64_t got = drive->read(buffer.data(), wanted);
        if (got <= 0) {
            callback("Error reading drive : " + (got < 0 ? getLastErrorText() : std::string("unexpected end")), -1);
            return false;
        }
        if (!out.Write(buffer.data(), static_cast<size_t>(got))) {
            callback("Error writing image : " + std::string(std::strerror(errno)), -1);
            return false;
        }
        total += got;
        const int64_t percentage = total * 100 / length;
        if (percentage != last)
            callback(message, static_cast<int>(percentage));
        last = percentage;
    }
    drive.reset();
    return out.Commit();
}

bool restoreDriveImage(const std::string& imagePath, const std::string& volume, WriteTarget& target,
                       ProgressCallback callback, const std::atomic<bool>* stop)
{
    // Opened without waiting: a FIFO is refused below, not waited on.
    const int in = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) {
        callback("Cannot read the image file " + imagePath + " : " + std::strerror(errno), -1);
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};

    std::string physicalPath;
    if (!getPhysicalDrivePath(volume, physicalPath)) {
        callback(getLastErrorText(), -1);
        return false;
    }
    const std::string message = "Restore image on " + physicalPath;
    // The drive is overwritten from its first byte: an image read from it
    // would be destroyed while it is read.
    // So would be a block device that is the drive, one of its partitions,
    // or a loop device or a mapping over them; what is neither a regular
    // file nor a block device is no image.
    if (const std::string problem = imageOnDriveProblem(volume, in, imagePath, ImageJob::Restore); !problem.empty()) {
        callback(problem, -1);
        return false;
    }
    const int flags = ::fcntl(in, F_GETFL);
    if (flags < 0 || ::fcntl(in, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        callback("Cannot read the image file " + imagePath + " : " + std::strerror(errno), -1);
        return false;
    }
    const int64_t length = getDiskLength(volume);
    const off_t imageSize = ::lseek(in, 0, SEEK_END);
    if (imageSize < 0 || ::lseek(in, 0, SEEK_SET) != 0)
        return false;
    if (length < static_cast<int64_t>(imageSize)) {
        callback("Drive " + physicalPath + " too small to restore image", -1);
        return false;
    }

    std::unique_ptr<RawDrive> lock = driveLayer()->lockVolumeForRawWrite(volume);
    if (!lock)
        return false;
    std::unique_ptr<RawDrive> drive = driveLayer()->openDriveForRawWrite(physicalPath);
    if (!drive)
        return false;
    // Taking the volume out of use may take seconds: the drive is compared
    // now, on the descriptor that is written, with the one the user was asked
    // about.
    if (const std::string problem = writeTargetProblem(physicalPath, drive->identity(), target.identity); !problem.empty()) {
        callback(problem, -1);
        return false;
    }
    target.written = true;

    std::vector<char> buffer(ImageChunkSize);
    int64_t total = 0;
    int64_t last = 0;
    bool ok = true;
    for (;;) {
        if (stop != nullptr && stop->load()) {
            callback("Interrupted: the drive is partly written", -1);
            ok = false;
            break;
        }
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            callback("Error reading image : " + std::string(std::strerror(errno)), -1);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // Every chunk read is written, the last partial one included.
        uint64_t written = 0;
        while (written < static_cast<uint64_t>(got)) {
            const int64_t n = drive->write(buffer.data() + written, static_cast<uint64_t>(got) - written);
            if (n <= 0) {
                callback("Error writing image : " + getLastErrorText(), -1);
                ok = false;
                break;
            }
            written += static_cast<uint64_t>(n);
        }
        if (!ok)
            break;
        total += got;
        // An empty image has no percentage to compute.
        const int64_t percentage = imageSize > 0 ? total * 100 / imageSize : 100;
        if (percentage != last)
            callback(message, static_cast<int>(percentage));
        last = percentage;
    }
    if (ok && !drive->flush()) {
        callback("Error writing image : " + getLastErrorText(), -1);
        ok = false;
    }
    drive.reset();
    lock.reset();
    return ok;
}
