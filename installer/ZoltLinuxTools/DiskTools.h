// Operations that change disks and file systems: partition tables,
// formatting, mounts, directories and file copies. Paths are taken as they
// stand: callers resolve the fixed paths through RootedPath.
#pragma once

#include "ZoltLinuxTools/DiskDiagnostics.h"

#include <string>

namespace Qrv::ZoltLinuxTools {

class DiskTools {
public:
    static bool CreateMsdosPartitionTable(const char* diskPath);
    // Appends a primary partition behind the last one; owned by the caller,
    // null on failure.
    static Partition* AppendPrimaryPartition(const char* diskPath, const char* fileSystem, const char* length);
    static bool SetPartitionBootable(const char* diskPath, int number, bool bootable);
    static bool DeletePrimaryPartition(const char* diskPath, int number);
    static bool FormatPartition(const char* diskPath, int number, const char* fileSystem, const char* label);
    static bool MountPartition(const char* diskPath, int number, const char* fileSystem, const char* mountPoint,
                               bool synchronous);
    static bool UmountPartition(const char* diskPath, int number);
    static bool UmountDirectory(const char* directory);
    static bool CreateDirectory(const char* path);
    static bool CreateDirectories(const char* path);
    static bool CopyFile(const char* source, const char* destination);
    static bool DeleteAllFiles(const char* directory, const char* pattern, bool recursive);
    static bool DeleteAllFiles(const char* directory, bool recursive);

    // Why the calling thread's last partitioning, formatting or mount
    // operation failed (libparted's message, the tool's output, the
    // system's error text); empty when it gave none.
    static std::string LastError();
};

} // namespace Qrv::ZoltLinuxTools
