#include "DriveOperations.h"

#include "DriveLayer.h"
#include "LinuxDriveLayer.h"
#include "ReplacedFile.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex layerMutex;
std::shared_ptr<DriveLayer> currentLayer;
thread_local std::string lastErrorText;

} // namespace

std::shared_ptr<DriveLayer> driveLayer()
{
    std::lock_guard<std::mutex> lock(layerMutex);
    if (!currentLayer)
        currentLayer = std::make_shared<LinuxDriveLayer>(LinuxDriveSettings{});
    return currentLayer;
}

void setDriveLayer(std::shared_ptr<DriveLayer> layer)
{
    std::lock_guard<std::mutex> lock(layerMutex);
    currentLayer = std::move(layer);
}

void setLastErrorText(const std::string& text)
{
    lastErrorText = text;
}

std::string getLastErrorText()
{
    return lastErrorText;
}

std::string DriveDescription::identity() const
{
    return device + '\n' + vendorModel + '\n' + std::to_string(size);
}

std::vector<DriveDescription> DriveLayer::describeDrives()
{
    std::vector<DriveDescription> described;
    for (const std::string& volume : listVolumes()) {
        DriveDescription d;
        d.volume = volume;
        d.device = volume;
        d.size = volumeCapacity(volume);
        described.push_back(std::move(d));
    }
    return described;
}

std::vector<DriveDescription> describeUsbDrives()
{
    return driveLayer()->describeDrives();
}

std::string bootLoaderProblem()
{
    return driveLayer()->bootLoaderProblem();
}

std::string fileSystemProblem()
{
    return driveLayer()->fileSystemProblem();
}

std::string getDriveIdentity(const std::string& volume)
{
    return driveLayer()->driveIdentity(volume);
}

std::string writeTargetProblem(const std::string& device, const std::string& found, const std::string& asked)
{
    // Fails closed: a drive that could not be told when the user was asked
    // is never written, nor one that cannot be told now.
    if (asked.empty())
        return device + ": the drive could not be identified when the question was asked: nothing was written.";
    if (found != asked)
        return device + ": the drive changed while the question was open: nothing was written.";
    return {};
}

std::string driveChangeProblem(const std::string& volume, const std::string& identity)
{
    std::string device;
    if (!getPhysicalDrivePath(volume, device))
        device = volume;
    return writeTargetProblem(device, getDriveIdentity(volume), identity);
}

std::string imageOnDriveProblem(const std::string& volume, int fd, const std::string& image, ImageJob job)
{
    std::string unknown;
    if (!driveLayer()->holdsFile(volume, fd, unknown))
        return {};
    std::string device;
    if (!getPhysicalDrivePath(volume, device))
        device = volume;
    const bool save = job == ImageJob::Save;
    if (unknown.empty())
        return "The image file " + image + " lies on the USB drive " + device + ": an image is never "
            + (save ? "saved onto" : "restored onto") + " the drive it is read from.";
    return "Where the image file " + image + (save ? " would lie" : " lies") + " cannot be told: " + unknown
        + ". It could lie on the USB drive " + device
        + (save ? ", which the save reads: choose a file on a local disk."
                : ", which the restore overwrites: copy the image to a local disk first.");
}

std::string imageOnDriveProblem(const std::string& volume, const std::string& image, ImageJob job)
{
    // A save makes its file in the folder named; a restore reads the file.
    std::string opened = image;
    int flags = O_RDONLY | O_CLOEXEC;
    if (job == ImageJob::Save) {
        const fs::path folder = fs::path(image).parent_path();
        opened = folder.empty() ? "." : folder.string();
        flags |= O_DIRECTORY;
    }
    const int fd = ::open(opened.c_str(), flags);
    if (fd < 0)
        return {};
    std::string problem = imageOnDriveProblem(volume, fd, image, job);
    ::close(fd);
    return problem;
}

bool releaseVolume(const std::string& volume)
{
    return driveLayer()->releaseVolume(volume);
}

bool listUsbVolumes(std::vector<std::string>& volumes)
{
    for (std::string& volume : driveLayer()->listVolumes())
        volumes.push_back(std::move(volume));
    return !volumes.empty();
}

uint64_t getVolumeCapacity(const std::string& volume)
{
    return driveLayer()->volumeCapacity(volume);
}

bool getPhysicalDrivePath(const std::string& volume, std::string& physicalPath)
{
    std::string path;
    if (!driveLayer()->physicalDrivePath(volume, path))
        return false;
    physicalPath = path;
    return true;
}

int64_t getDiskLength(const std::string& volume)
{
    return driveLayer()->diskLength(volume);
}

bool formatVolume(const std::string& volume, const std::string& fileSystem, const std::string& label,
                  ProgressCallback callback, WriteTarget& target)
{
    return driveLayer()->formatVolume(volume, fileSystem, label, callback, target);
}

bool installBootLoader(const std::string& volume, ProgressCallback callback)
{
    return driveLayer()->installBootLoader(volume, callback);
}

std::string foldWhiteSpace(const std::string& text)
{
    std::string folded;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !folded.empty();
            continue;
        }
        if (blank)
            folded.push_back(' ');
        blank = false;
        folded.push_back(c);
    }
    return folded;
}

namespace {

bool isHidden(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

} // namespace

bool copyDirectory(const std::string& source, const std::string& destination, bool overwrite)
{
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        return true; // nothing to list
    std::vector<fs::path> files;
    std::vector<fs::path> directories;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (isHidden(it->path()))
            continue;
        std::error_code typeError;
        if (it->is_directory(typeError))
            directories.push_back(it->path());
        else if (it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    if (ec)
        return false;

    for (const fs::path& file : files) {
        const fs::path target = fs::path(destination) / file.filename();
        if (fs::exists(target, ec)) {
            if (!overwrite)
                continue;
            if (!fs::remove(target, ec))
                return false;
        }
        if (!fs::copy_file(file, target, ec))
            return false;
    }
    for (const fs::path& directory : directories) {
        const fs::path target = fs::path(destination) / directory.filename();
        fs::create_directories(target, ec);
        if (ec)
            return false;
        if (!copyDirectory(directory.string(), target.string(), overwrite))
            return false;
    }
    return true;
}

bool saveBootSector(const std::string& volume, const std::string& outputPath)
{
    std::string physicalPath;
    if (!getPhysicalDrivePath(volume, physicalPath))
        return false;
    std::unique_ptr<RawDrive> drive = driveLayer()->openDriveForRead(physicalPath);
    if (!drive || !drive->seek(0))
        return false;
    unsigned char sector[512];
    const int64_t got = drive->read(sector, sizeof sector);
    drive.reset();
    if (got != static_cast<int64_t>(sizeof sector) || sector[510] != 0x55 || sector[511] != 0xAA)
        return false;

    // Written beside the target, flushed and renamed, so neither a failed
    // save nor a crash leaves a torn file for a later restore.
    QrvPlatform::ReplacedFile::Options options;
    options.mode = 0666; // under the umask
    options.temporarySuffix = ".part";
    options.releaseOld = false;
    QrvPlatform::ReplacedFile out(outputPath, options);
    return out.Write(sector, sizeof sector) && out.Commit();
}
