#pragma once

#include "ProgressCallback.h"

#include <cstdint>
#include <string>
#include <vector>

// The drive operations of the key writer, on the process's drive layer.

struct DriveDescription;
struct WriteTarget;

// The listed drives with what identifies each to the user.
std::vector<DriveDescription> describeUsbDrives();
// Why the boot loader cannot be installed; empty when it can.
std::string bootLoaderProblem();
// Why a formatted key could not be mounted here; empty when it can.
std::string fileSystemProblem();
// Unmounts the volume so that the key may be pulled.
bool releaseVolume(const std::string& volume);
// The identity of the drive behind the volume (DriveLayer::driveIdentity).
std::string getDriveIdentity(const std::string& volume);
// Why the drive of `device`, found to be `found`, is not the one the user
// was asked about (`asked`): "<device>: the drive changed while the question
// was open: nothing was written.", or when `asked` is empty (the drive could
// not be told when it was asked about) "<device>: the drive could not be
// identified when the question was asked: nothing was written."; empty
// when both are the same drive.
std::string writeTargetProblem(const std::string& device, const std::string& found, const std::string& asked);
// The same for the drive now behind the volume, found by its path.
std::string driveChangeProblem(const std::string& volume, const std::string& identity);
// What an image file is to a drive: saved from it (-c) or restored onto it (-r).
enum class ImageJob { Save, Restore };
// Why the image file `image`, open on `fd`, may not be used with the drive
// behind the volume: it lies on that drive ("The image file <image> lies on
// the USB drive <device>: an image is never restored onto the drive it is
// read from.", "saved onto" for a save), or where it lies cannot be told
// (DriveLayer::holdsFile), which is said with its cause and what to do; a
// block device is judged by the device it names. An image to restore that
// is neither a regular file nor a block device is refused as such ("The
// image file <image> is a FIFO: an image is read from a file or a drive.").
// Empty when it lies elsewhere.
std::string imageOnDriveProblem(const std::string& volume, int fd, const std::string& image, ImageJob job);
// The same by path: a save looks at the folder its file is made in (and at
// the file, savedImageProblem), a restore at the file, neither opening it
// for reading (a FIFO never blocks). Empty when that cannot be opened (the
// job itself then fails with the cause).
std::string imageOnDriveProblem(const std::string& volume, const std::string& image, ImageJob job);
// Why a save may not replace what is at `image`: it is there and not a
// regular file (a drive, a folder, a FIFO, a device). Empty when it may.
std::string savedImageProblem(const std::string& image);
// The length of the image file or block device at `image`, opened without
// waiting (a FIFO is no image); -1 when it cannot be read.
int64_t imageLength(const std::string& image);
bool listUsbVolumes(std::vector<std::string>& volumes);
uint64_t getVolumeCapacity(const std::string& volume);
bool getPhysicalDrivePath(const std::string& volume, std::string& physicalPath);
int64_t getDiskLength(const std::string& volume);
std::string getLastErrorText();
// Formats the drive of the volume, written only when it is still the one of
// the target's identity (WriteTarget).
bool formatVolume(const std::string& volume, const std::string& fileSystem, const std::string& label,
                  ProgressCallback callback, WriteTarget& target);
bool installBootLoader(const std::string& volume, ProgressCallback callback);
// Copies the tree of `source` (its hidden entries left out) into the folder
// `destination` on the key. Every file and folder is made there exclusively
// (keyNameProblem): a file there already under its very name is replaced
// only with `overwrite` (else kept), a folder there under its very name is
// taken, and a name the key's file system holds as one with another that
// is there fails the copy. False with the cause as the last error text.
bool copyDirectory(const std::string& source, const std::string& destination, bool overwrite);

// What is made on the key is made exclusively (O_EXCL): a FAT file system
// holds two names as one when they differ in case, or when one is the other's
// short name, and what is written under the second must never land in the
// first. Whether the entry at `path` is in its folder under exactly this name,
// and not only through such a folding; false when the folder cannot be read.
bool listedUnderItsName(const std::string& path);
// Why nothing may be made at `path` on the key: something is there already,
// under this very name or under another one the file system holds as the
// same. With `folder`, a folder there under its very name may be taken.
// Empty when nothing is there (or such a folder).
std::string keyNameProblem(const std::string& path, bool folder);
// Makes the folder `below` (a relative path) and those above it below
// `root`, each exclusively as keyNameProblem says. False with the cause as
// the last error text.
bool makeKeyFolders(const std::string& root, const std::string& below);
bool saveBootSector(const std::string& volume, const std::string& outputPath);

// Leading and trailing white space removed, inner runs folded to one blank.
std::string foldWhiteSpace(const std::string& text);
