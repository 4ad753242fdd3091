#pragma once

#include "Core/System/IO/FileMode.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Up.hpp"

namespace Jvx::System {
class DateTime;
template <class T, int Rank>
class Array;
}

namespace Jvx::System::IO {

class FileStream;
class DirectoryInfo;

// A file or directory named by its full path. Nothing is cached: every
// query asks the file system again.
class FileSystemInfo : public Object {
public:
    ~FileSystemInfo() override;

    virtual bool Exists() const = 0;
    virtual String FullName() const { return fullPath_; }
    virtual String Name() const = 0;
    virtual void Delete() = 0;
    virtual String GetFullName() const { return FullName(); }
    virtual String GetName() const { return Name(); }

    // The attribute word of the operating-system layer; IOException when
    // the path cannot be queried.
    int Attributes() const;
    String Extension() const;
    // Local times of the last status change, access and modification, to
    // the second; IOException when the path cannot be queried.
    DateTime CreationTime() const;
    DateTime GetCreationTime() const;
    DateTime LastAccessTime() const;
    DateTime GetLastAccessTime() const;
    DateTime LastWriteTime() const;
    DateTime GetLastWriteTime() const;
    static bool IsNullOrEmpty(FileSystemInfo const& info);

protected:
    FileSystemInfo() = default;
    explicit FileSystemInfo(String const& fullPath) : fullPath_(fullPath) {}
    FileSystemInfo(FileSystemInfo const&) = default;
    FileSystemInfo& operator=(FileSystemInfo const&) = default;

    String fullPath_;
};

class FileInfo : public FileSystemInfo {
public:
    FileInfo() = default;
    explicit FileInfo(String const& path);
    FileInfo(FileInfo const&) = default;
    FileInfo& operator=(FileInfo const&) = default;
    ~FileInfo() override;

    bool Equals(Object const& other) const override;
    bool Equals(FileInfo const& other) const;
    bool operator==(FileInfo const& other) const { return Equals(other); }
    String ToString() const override { return FullName(); }

    // Exists and is not a directory.
    bool Exists() const override;
    String Name() const override;
    // SecurityException when the file cannot be removed.
    void Delete() override;

    // Size in bytes; 0 when it cannot be read.
    long long GetLength() const;
    String DirectoryName() const;
    String GetDirectoryName() const { return DirectoryName(); }
    DirectoryInfo Directory() const;
    DirectoryInfo GetDirectory() const;

    // The source must exist (FileNotFoundException) and the destination must
    // not (IOException); a failed copy leaves no partial file (IOException).
    FileInfo CopyTo(String const& destination) const;
    // With overwrite, an existing destination is replaced only once the copy
    // is complete.
    FileInfo CopyTo(String const& destination, bool overwrite) const;
    // Renames the file; an existing destination is refused with IOException.
    void MoveTo(String const& destination);

    Up<FileStream> Open(FileMode mode, FileAccess access) const;
    Up<FileStream> OpenRead() const;
    Up<FileStream> OpenWrite() const;
};

class DirectoryInfo : public FileSystemInfo {
public:
    DirectoryInfo() = default;
    explicit DirectoryInfo(String const& path);
    DirectoryInfo(DirectoryInfo const&) = default;
    DirectoryInfo& operator=(DirectoryInfo const&) = default;
    ~DirectoryInfo() override;

    bool Equals(Object const& other) const override;
    bool Equals(DirectoryInfo const& other) const;
    bool operator==(DirectoryInfo const& other) const { return Equals(other); }
    String ToString() const override { return Name(); }

    bool Exists() const override;
    String Name() const override;
    // Removes the empty directory: SecurityException when it is missing,
    // IOException when it cannot be removed.
    void Delete() override;
    // With recursive, removes the content first. Symbolic links are removed
    // themselves, never followed.
    void Delete(bool recursive);

    DirectoryInfo Parent() const;
    DirectoryInfo Root() const;
    void Create();
    DirectoryInfo CreateSubdirectory(String const& path);
    // Moves the directory with all its content under `destination`, which
    // must not exist yet, keeping its own name.
    void MoveTo(String const& destination);
    Up<Array<FileInfo, 1>> GetFiles(String const& searchPattern) const;
    Up<Array<DirectoryInfo, 1>> GetDirectories(String const& searchPattern) const;

    static bool IsDots(String const& name);
};

} // namespace Jvx::System::IO
