#pragma once

#include "ProgressCallback.h"

#include <cstdint>
#include <string>

// Raw copies between a key's whole drive and an image file, moved in chunks.
inline constexpr uint64_t ImageChunkSize = 524288;

// Saves the whole length of the drive that holds the volume into the image
// file; a read error fails the save. The file appears only when complete.
bool createDriveImage(const std::string& volume, const std::string& imagePath, ProgressCallback callback);

// Writes the image file onto the drive that holds the volume, from byte 0,
// the last partial chunk included.
bool restoreDriveImage(const std::string& imagePath, const std::string& volume, ProgressCallback callback);
