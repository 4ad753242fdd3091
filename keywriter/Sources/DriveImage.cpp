#include "DriveImage.h"

#include "DriveLayer.h"
#include "DriveOperations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

bool writeAll(int fd, const char* data, uint64_t size)
{
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

} // namespace

bool createDriveImage(const std::string& volume, const std::string& imagePath, ProgressCallback callback,
                      const std::atomic<bool>* stop)
{
    const std::string temporary = imagePath + ".part";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        callback("Cannot write the image file " + imagePath + " : " + std::strerror(errno), -1);
        return false;
    }
    auto fail = [&]() {
        ::close(out);
        ::unlink(temporary.c_str());
        return false;
    };

    std::string physicalPath;
    if (!getPhysicalDrivePath(volume, physicalPath)) {
        callback(getLastErrorText(), -1);
        return fail();
    }
    // The image is never made on the drive it is read from: the save would
    // change what it reads, and may fill it.
    if (const std::string problem = imageOnDriveProblem(volume, out, imagePath, ImageJob::Save); !problem.empty()) {
        callback(problem, -1);
        return fail();
    }
    // The user knows the drive by its device, not by the folder it is mounted on.
    const std::string message = "Create image for " + physicalPath;
    // The whole drive, partition table and every partition, not only the file system.
    const int64_t length = getDiskLength(volume);
    if (length <= 0) {
        callback("Cannot read the length of drive " + physicalPath, -1);
        return fail();
    }
    std::unique_ptr<RawDrive> drive = driveLayer()->openDriveForRead(physicalPath);
    if (!drive || !drive->seek(0))
        return fail();

    std::vector<char> buffer(ImageChunkSize);
    int64_t total = 0;
    int64_t last = 0;
    while (total < length) {
        if (stop != nullptr && stop->load()) {
            callback("Interrupted", -1);
            return fail();
        }
        const uint64_t wanted = std::min<uint64_t>(ImageChunkSize, static_cast<uint64_t>(length - total));
        const int64_t got = drive->read(buffer.data(), wanted);
        if (got <= 0) {
            callback("Error reading drive : " + (got < 0 ? getLastErrorText() : std::string("unexpected end")), -1);
            return fail();
        }
        if (!writeAll(out, buffer.data(), static_cast<uint64_t>(got))) {
            callback("Error writing image : " + std::string(std::strerror(errno)), -1);
            return fail();
        }
        total += got;
        const int64_t percentage = total * 100 / length;
        if (percentage != last)
            callback(message, static_cast<int>(percentage));
        last = percentage;
    }
    drive.reset();
    if (::fsync(out) != 0 || ::close(out) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), imagePath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool restoreDriveImage(const std::string& imagePath, const std::string& volume, WriteTarget& target,
                       ProgressCallback callback, const std::atomic<bool>* stop)
{
    const int in = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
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
    if (const std::string problem = imageOnDriveProblem(volume, in, imagePath, ImageJob::Restore); !problem.empty()) {
        callback(problem, -1);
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
