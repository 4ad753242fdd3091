#pragma once

#include "ProgressCallback.h"

#include <cstdint>
#include <string>
#include <vector>

// The drive operations of the key writer, on the process's drive layer.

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
