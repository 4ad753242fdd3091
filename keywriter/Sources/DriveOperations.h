#pragma once

#include "ProgressCallback.h"

#include <cstdint>
#include <string>
#include <vector>

// The drive operations of the key writer, on the process's drive layer.

struct DriveDescription;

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
// "<device>: the drive changed while the question was open: nothing was
// written." when the drive behind the volume is no longer the one of
// `identity` (an empty identity is not compared); empty when it is.
std::string driveChangeProblem(const std::string& volume, const std::string& identity);
bool listUsbVolumes(std::vector<std::string>& volumes);
uint64_t getVolumeCapacity(const std::string& volume);
bool getPhysicalDrivePath(const std::string& volume, std::string& physicalPath);
int64_t getDiskLength(const std::string& volume);
std::string getLastErrorText();
bool formatVolume(const std::string& volume, const std::string& fileSystem, const std::string& label,
                  ProgressCallback callback);
bool installBootLoader(const std::string& volume, ProgressCallback callback);
bool copyDirectory(const std::string& source, const std::string& destination, bool overwrite);
bool saveBootSector(const std::string& volume, const std::string& outputPath);

// Leading and trailing white space removed, inner runs folded to one blank.
std::string foldWhiteSpace(const std::string& text);
