#pragma once
// Drives: "/" for the root file system and "/media/<name>" for a volume
// mounted under "/media". The paths are the system's own and are resolved
// under the file root. Nothing throws.

namespace Jvx::Os {

class Drive
{
public:
    static constexpr int Unknown = 0;
    static constexpr int Removable = 2;
    static constexpr int Fixed = 3;

    static bool GetAvailableFreeSpace(const char* path, long long* freeForCaller, long long* total,
                                      long long* totalFree);
    static int GetDriveType(const char* path);
    // "/", then "/media/<name>" for each mounted volume, each terminated, and
    // a final empty string; returns the length including every terminator.
    static int GetLogicalDriveStrings(char* buffer, int size);
    static bool GetVolumeInformation(const char* path, char* volumeName, int volumeNameSize,
                                     char* fileSystemName, int fileSystemNameSize);
    static bool SetVolumeLabel(const char*, const char*);

    // Name of a file-system type number as statfs reports it.
    static const char* FileSystemName(unsigned int type);
};

} // namespace Jvx::Os
