#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <cstdint>
#include <string>

struct WriteTarget;

// Raw copies between a key's whole drive and an image file, moved in chunks.
inline constexpr uint64_t ImageChunkSize = 524288;

// Saves the whole length of the drive that holds the volume into the image
// file; a read error fails the save. The file appears only when complete.
// Reports name the drive by its device. Nothing is saved into a file that
// would lie on that drive, or where that cannot be told. `stop`, when set,
// ends the copy after the chunk in hand (the save then fails and leaves no
// file).
bool createDriveImage(const std::string& volume, const std::string& imagePath, ProgressCallback callback,
                      const std::atomic<bool>* stop = nullptr);

// Writes the image file onto the drive that holds the volume, from byte 0,
// the last partial chunk included; `stop` as above (the drive is then partly
// written, and the restore fails). Nothing is written when the image is
// stored on that drive (or where it is stored cannot be told), or when the
// drive opened for writing is not the target's (WriteTarget).
bool restoreDriveImage(const std::string& imagePath, const std::string& volume, WriteTarget& target,
                       ProgressCallback callback, const std::atomic<bool>* stop = nullptr);
