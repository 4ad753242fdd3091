/*
 * Backs the key writer's drive functions with one process-wide DriveLayer and adds checks and file
 * copies of its own. The plain drive calls fetch the current layer and forward to it. The checks
 * compare the drive found now with the one the user was asked about, and an image file with the
 * drive it is used with; they answer with a message, or an empty string when nothing stands in the
 * way. The copies onto the key make each file exclusively and leave the cause of a failure in a
 * per-thread text, to be read on the thread that failed.
 */
#include "DriveOperations.h"

#include "DriveLayer.h"
#include "LinuxDriveLayer.h"
#include "ReplacedFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Guards the pointer currentLayer, not the layer behind it: calls on the layer run outside this
// lock and may overlap between threads.
std::mutex layerMutex;
std::shared_ptr<DriveLayer> currentLayer;
// One text per thread: a worker's failure has to be fetched on the worker, as another thread sees
// only its own text.
thread_local std::string lastErrorText;

} // namespace

std::shared_ptr<DriveLayer> driveLayer()
{
    std::lock_guard<std::mutex> lock(layerMutex);
    // Made on first use, so a layer installed earlier is kept; after setDriveLayer with a null
    // pointer the next call makes the default one again.
    if (!currentLayer)
        currentLayer = std::make_shared<LinuxDriveLayer>(LinuxDriveSettings{});
    // The caller gets its own share of the layer, which stays alive through a running operation
    // even when setDriveLayer replaces it meanwhile.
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
    // The line breaks keep the fields apart. Without them, model "1" with size 20 and an empty
    // model with size 120 would both end in "120" and pass for the same drive. This string has
    // another form than the one getDriveIdentity gives on Linux, so the two must not be compared.
    return device + '\n' + vendorModel + '\n' + std::to_string(size);
}

std::vector<DriveDescription> DriveLayer::describeDrives()
{
    // Fallback for a layer that knows only its volumes: the volume path stands in for the device,
    // and the empty `unusable` marks each drive as usable. LinuxDriveLayer overrides it with the
    // real device, model and label.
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
    // An empty `found` differs from the non-empty `asked`, so a drive that is gone or cannot be
    // told now is refused here as well.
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

namespace {

// What a file that is neither a regular file nor a block device is, in
// words; empty for those two.
std::string otherKind(mode_t mode)
{
    if (S_ISREG(mode) || S_ISBLK(mode))
        return {};
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

} // namespace

std::string savedImageProblem(const std::string& image)
{
    struct stat st{};
    // stat follows links, so a link to a drive is judged as the drive. A path that cannot be
    // examined raises no objection, because a new image normally does not exist yet.
    if (::stat(image.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISBLK(st.st_mode))
        return "The image file " + image + " is a drive: an image is never saved over a drive.";
    if (S_ISDIR(st.st_mode))
        return "The image file " + image + " is a folder: name a file in it.";
    return "The image file " + image + " is " + otherKind(st.st_mode) + ": an image is saved into a file.";
}

int64_t imageLength(const std::string& image)
{
    // O_NONBLOCK lets the open of a FIFO return without a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st{};
    int64_t length = -1;
    // A block device has no useful st_size, so its length is the offset of its end. When fstat
    // fails, the zeroed mode matches neither kind and -1 remains.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        length = st.st_size;
    else if (S_ISBLK(st.st_mode))
        length = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return length;
}

std::string imageOnDriveProblem(const std::string& volume, int fd, const std::string& image, ImageJob job)
{
    // The kind is checked for a restore only: for a save, the path overload below passes the
    // folder the file will be made in, which otherKind would reject.
    if (job == ImageJob::Restore) {
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            return "The image file " + image + " cannot be examined: " + std::strerror(errno);
        if (const std::string kind = otherKind(st.st_mode); !kind.empty())
            return "The image file " + image + " is " + kind + ": an image is read from a file or a drive.";
    }
    std::string unknown;
    // False is the one answer that lets the job go on. The layer also says true when it cannot
    // tell, and `unknown` then selects the second message.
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
    // Neither is opened for reading here: a FIFO would wait for a writer,
    // and a device node's own driver is not woken.
    std::string opened = image;
    int flags = O_PATH | O_CLOEXEC;
    if (job == ImageJob::Save) {
        if (std::string problem = savedImageProblem(image); !problem.empty())
            return problem;
        const fs::path folder = fs::path(image).parent_path();
        // A bare name such as "key.img" has no parent path, so the current folder is judged.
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
    // Volumes are appended and the result looks at the whole vector, so it tells about this
    // listing only when the caller passes an empty one.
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
    // The layer fills a local, so the caller's string keeps its value when the lookup fails.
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
        // The cast is needed because isspace is undefined for the negative values that bytes above
        // 0x7f have in a signed char.
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A blank is only noted here and written before the next visible character, so
            // trailing ones vanish; leading ones are never noted, as `folded` is still empty. "  a
            // \t b " becomes "a b".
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

std::string systemText(int error)
{
    return std::strerror(error);
}

// Copies the file `source` to `target`, which is made exclusively; nothing
// is left at `target` when the copy fails.
bool copyFileExclusively(const fs::path& source, const fs::path& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) {
        setLastErrorText("Cannot read " + source.string() + ": " + systemText(errno));
        return false;
    }
    // O_EXCL makes a name that FAT folds onto an existing one fail with EEXIST instead of opening
    // and overwriting that other file.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        // Kept at once, since the close and the calls inside keyNameProblem can change errno.
        const int error = errno;
        ::close(in);
        const std::string taken = error == EEXIST ? keyNameProblem(target.string(), false) : std::string();
        setLastErrorText(!taken.empty() ? taken : "Cannot write " + target.string() + ": " + systemText(error));
        return false;
    }
    std::vector<char> buffer(1 << 20);
    std::string failure;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = "Cannot read " + source.string() + ": " + systemText(errno);
            break;
        }
        if (n == 0)
            break;
        if (!QrvPlatform::WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            failure = "Cannot write " + target.string() + ": " + systemText(errno);
            break;
        }
    }
    // A delayed write error may first show at close, so it fails the copy too, but it does not
    // replace an earlier cause.
    if (::close(out) != 0 && failure.empty())
        failure = "Cannot write " + target.string() + ": " + systemText(errno);
    ::close(in);
    // From here the partial target is removed; O_EXCL made it in this call, so it is not a file
    // that was on the key before.
    if (failure.empty())
        return true;
    ::unlink(target.c_str());
    setLastErrorText(failure);
    return false;
}

// Makes one folder on the key exclusively, or takes the one there under its
// very name.
bool makeKeyFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    const int error = errno;
    const std::string taken = error == EEXIST ? keyNameProblem(folder.string(), true) : std::string();
    // On FAT, mkdir reports EEXIST for "Boot" when "BOOT" is there. keyNameProblem tells that
    // clash from the wanted folder itself, which is accepted as if just made.
    if (error == EEXIST && taken.empty())
        return true;
    setLastErrorText(!taken.empty() ? taken : "Cannot make the folder " + folder.string() + ": " + systemText(error));
    return false;
}

} // namespace

bool listedUnderItsName(const std::string& path)
{
    const fs::path whole(path);
    const std::string name = whole.filename().string();
    const std::string folder = whole.has_parent_path() ? whole.parent_path().string() : std::string(".");
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool listed = false;
    while (const dirent* entry = ::readdir(dir)) {
        // Looking a name up would find "README.TXT" for "readme.txt" on FAT; the listing shows the
        // name as stored, so the bytes are compared here.
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    }
    ::closedir(dir);
    return listed;
}

std::string keyNameProblem(const std::string& path, bool folder)
{
    // lstat does not follow links, so a link whose target is missing still counts as something in
    // the way.
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        // Only a missing entry means the name is free; after any other error the place is unknown
        // and is refused.
        if (errno == ENOENT)
            return {};
        return path + " cannot be examined: " + systemText(errno);
    }
    // Asked before the kind, so that a folder reached only through another spelling is not taken
    // for the wanted one.
    if (!listedUnderItsName(path))
        return "The name " + path + " is taken on the key by another one that its FAT file system holds as the same "
               "(in another case, or as its short name): nothing is written over it.";
    if (folder && S_ISDIR(st.st_mode))
        return {};
    return path + " is on the key already: nothing is written over it.";
}

bool makeKeyFolders(const std::string& root, const std::string& below)
{
    fs::path folder(root);
    // Normalising turns "a/./b/../c" into "a/c". In a relative path a ".." that survives stands in
    // front and would climb above the root, so it is refused before any folder is made. `below`
    // has to be relative, as appending an absolute part replaces the whole path.
    for (const fs::path& part : fs::path(below).lexically_normal()) {
        // A trailing slash leaves an empty last part and "a/.." leaves "."; neither names a folder
        // to make.
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            setLastErrorText("The folder " + below + " does not lie below " + root);
            return false;
        }
        folder /= part;
        if (!makeKeyFolder(folder))
            return false;
    }
    return true;
}

bool copyDirectory(const std::string& source, const std::string& destination, bool overwrite)
{
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        return true; // nothing to list
    // The folder is listed in full first, so its listing is closed before the copy goes down into
    // subfolders. `destination` itself must exist already, as only the folders below it are made.
    // The first failure stops the whole copy and leaves what was copied so far.
    std::vector<fs::path> files;
    std::vector<fs::path> directories;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (isHidden(it->path()))
            continue;
        // A separate error code keeps an entry whose type cannot be told from ending the listing.
        // Links are followed here; entries that are neither a folder nor a regular file are left
        // out.
        std::error_code typeError;
        if (it->is_directory(typeError))
            directories.push_back(it->path());
        else if (it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    // Checked before the first copy, so a folder whose listing broke off halfway has none of its
    // entries copied.
    if (ec) {
        setLastErrorText("Cannot read the folder " + source + ": " + ec.message());
        return false;
    }

    for (const fs::path& file : files) {
        const fs::path target = fs::path(destination) / file.filename();
        struct stat st{};
        if (::lstat(target.c_str(), &st) == 0) {
            if (!overwrite)
                continue;
            // Only a file there under its very name is the one replaced.
            if (!S_ISREG(st.st_mode) || !listedUnderItsName(target.string())) {
                const std::string taken = keyNameProblem(target.string(), false);
                setLastErrorText(!taken.empty() ? taken : target.string() + " is not a file: nothing is written over it.");
                return false;
            }
            // The old file has to go first because copyFileExclusively only makes new ones; if
            // that copy then fails, neither the old nor the new file is there.
            if (::unlink(target.c_str()) != 0) {
                setLastErrorText("Cannot replace " + target.string() + ": " + systemText(errno));
                return false;
            }
        }
        if (!copyFileExclusively(file, target))
            return false;
    }
    for (const fs::path& directory : directories) {
        const fs::path target = fs::path(destination) / directory.filename();
        if (!makeKeyFolder(target))
            return false;
        if (!copyDirectory(directory.string(), target.string(), overwrite))
            return false;
    }
    return true;
}

bool saveBootSector(const std::string& volume, const std::string& outputPath)
{
    // The physical path names the whole drive, so the sector read below is the drive's first, not
    // that of a partition on it.
    std::string physicalPath;
    if (!getPhysicalDrivePath(volume, physicalPath))
        return false;
    std::unique_ptr<RawDrive> drive = driveLayer()->openDriveForRead(physicalPath);
    if (!drive || !drive->seek(0))
        return false;
    unsigned char sector[512];
    const int64_t got = drive->read(sector, sizeof sector);
    // Closes the drive before the output file is made; nothing more is read from it.
    drive.reset();
    // A short read and the -1 of an error both differ from 512 and fail. The bytes 0x55 0xAA at
    // the end are the boot signature, so a blank sector is not saved as a boot sector.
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
