#pragma once
// File-system side of the operating-system layer: wildcard search of a
// directory through search handles, file attributes and times, path helpers
// and file operations. Failures are results (0 or -1 in the manner of the
// system calls, a null pointer, the invalid search handle); nothing throws.

namespace Jvx::Os {

class Directory
{
public:
    // File attribute bits.
    static constexpr int AttributeReadOnly = 0x1;
    static constexpr int AttributeSystem = 0x4;
    static constexpr int AttributeDirectory = 0x10;
    static constexpr int AttributeArchive = 0x20;
    static constexpr int AttributeDevice = 0x40;
    static constexpr int AttributeNormal = 0x80;
    // Set by the search for an entry that is a symbolic link (the other bits
    // describe its target, none when it dangles), so that a walk of the tree
    // can tell a link from the directory it points to.
    static constexpr int AttributeReparsePoint = 0x400;

    // Open searches at most.
    static constexpr int SearchHandles = 25;
    static constexpr int MaxPatternLength = 24;
    static constexpr int MaxDirectoryLength = 2047;

    static void* InvalidHandle();

    static void* FindFirst(const char* path, char* name, int size, int* attributes);
    static int FindNext(void* handle, char* name, int size, int* attributes);
    static int FindClose(void* handle);
    // Name against a pattern of '*' (any run) and '?' (any one character),
    // without regard to case.
    static bool PatternCmp(const char* name, const char* pattern);

    // Follows symbolic links.
    static int FileAttributes(const char* path, int* attributes);
    static int GetFileTime(const char* path, long long* creation, long long* lastAccess,
                           long long* lastWrite);
    static int GetFileSize(const char* path, long long* size);
    static char* GetCwd(char* buffer, int size);
    static int ChDir(const char* path);
    static int MakeDir(const char* path);
    static int RemoveDir(const char* path);
    static int RemoveFile(const char* path);
    // -1 when `to` exists: an existing target is never replaced.
    static int Rename(const char* from, const char* to);
    // 0; -1 when `from` cannot be read; -2 when `to` cannot be written;
    // -3 when reading or writing fails part-way (`to` is then left as it was).
    static int Copy(const char* from, const char* to);
    static char* GetExecutablePath(char* buffer, int size);

    static char DirectorySeparatorChar();
    static char AltDirectorySeparatorChar();
    static char VolumeSeparator();
    static char PathSeparator();
    static const char* InvalidPathChars();
    static bool IsPathValid(const char* path);
    // Absolute, normalised form of `path` appended to `result` (a buffer of
    // `size` bytes the caller passes empty); null when it does not fit.
    static char* FullPath(char* result, const char* path, int size);
    // 0; 22 for bad arguments; 34 when a part does not fit (all cleared).
    static int SplitPath(const char* path, char* drive, int driveSize, char* directory,
                         int directorySize, char* name, int nameSize, char* extension,
                         int extensionSize);
    // A new array of 2,048 bytes (release with delete[]).
    static char* GetKnowFolderPath(int folder);
};

} // namespace Jvx::Os
