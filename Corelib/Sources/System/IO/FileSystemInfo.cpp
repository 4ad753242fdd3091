/*
 * Implements the objects that stand for one file or one directory, both built around a full path
 * in fullPath_. Nothing about the disk is cached: each question goes through Query, FileTime or
 * another system call at that moment, so answers can change between calls. Changes go through the
 * Os::Directory functions, whose error codes become exceptions here. The MoveTo methods also
 * replace fullPath_, so the object follows what it moved. Search feeds the listings and the
 * recursive delete.
 */
#include "Core/System/IO/FileSystemInfo.hpp"

#include <string>
#include <vector>

#include <sys/stat.h>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/IO/DirectoryNotFoundException.hpp"
#include "Core/System/IO/File.hpp"
#include "Core/System/IO/FileNotFoundException.hpp"
#include "Core/System/IO/FileStream.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/IO/Path.hpp"
#include "Core/System/Os/Directory.h"
#include "Core/System/Security/SecurityException.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/TimeSpan.hpp"

namespace Jvx::System::IO {

namespace {

// Returns false for an empty or invalid path as well as for a failed system call. The attributes
// mean something only after true.
bool Query(String const& path, int& attributes)
{
    return !path.IsEmpty() && Path::IsPathValid(path) &&
           Os::Directory::FileAttributes(path.c_str(), &attributes) == 0;
}

struct Entry {
    String name;
    int attributes;
};

// The entries of a directory search, gathered first so that no search
// handle stays open while the caller works on them (or recurses).
std::vector<Entry> Search(String const& pattern)
{
    std::vector<Entry> entries;
    std::vector<char> name(2048);
    int attributes = 0;
    void* handle = Os::Directory::FindFirst(pattern.c_str(), name.data(), static_cast<int>(name.size()), &attributes);
    // A search that cannot start gives an empty list, not an exception, so callers cannot tell it
    // from a directory without matches.
    if (handle == Os::Directory::InvalidHandle()) {
        return entries;
    }
    // FindFirst has already delivered an entry, so it is stored before FindNext overwrites the
    // buffer.
    do {
        entries.push_back(Entry{String(name.data()), attributes});
    } while (Os::Directory::FindNext(handle, name.data(), static_cast<int>(name.size()), &attributes) == 0);
    Os::Directory::FindClose(handle);
    return entries;
}

bool IsLink(String const& path)
{
    struct stat status;
    // lstat looks at the link itself, where stat would follow it to its target. A path that does
    // not exist is not a link.
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The values serve as indexes into the array in FileTime, so their order must match the order in
// which GetFileTime fills it.
enum class Stamp { Creation, LastAccess, LastWrite };

// One of the file's times: whole seconds since 1970 UTC, given in local time.
DateTime FileTime(String const& path, Stamp which)
{
    long long stamps[3] = {0, 0, 0};
    if (path.IsEmpty() || !Path::IsPathValid(path) ||
        Os::Directory::GetFileTime(path.c_str(), &stamps[0], &stamps[1], &stamps[2]) != 0) {
        JVX_THROW(IOException);
    }
    long long const seconds = stamps[static_cast<int>(which)];
    // The seconds are scaled to ticks and added to the ticks of 1970: 86400 gives midnight UTC on
    // 2 January 1970. The Utc mark tells ToLocalTime which way to convert.
    return DateTime(DateTime::UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc).ToLocalTime();
}

// "/a/b" gives "b", a text without a slash is returned whole, and "/" gives an empty name.
String AfterLastSlash(String const& path)
{
    std::string const& bytes = path.Text().bytes();
    std::size_t slash = bytes.rfind('/');
    return String(slash == std::string::npos ? bytes : bytes.substr(slash + 1));
}

} // namespace

// ---- FileSystemInfo

FileSystemInfo::~FileSystemInfo() = default;

int FileSystemInfo::Attributes() const
{
    int attributes = 0;
    if (!Query(fullPath_, attributes)) {
        JVX_THROW(IOException);
    }
    return attributes;
}

DateTime FileSystemInfo::CreationTime() const
{
    return FileTime(fullPath_, Stamp::Creation);
}

DateTime FileSystemInfo::GetCreationTime() const
{
    return CreationTime();
}

DateTime FileSystemInfo::LastAccessTime() const
{
    return FileTime(fullPath_, Stamp::LastAccess);
}

DateTime FileSystemInfo::GetLastAccessTime() const
{
    return LastAccessTime();
}

DateTime FileSystemInfo::LastWriteTime() const
{
    return FileTime(fullPath_, Stamp::LastWrite);
}

DateTime FileSystemInfo::GetLastWriteTime() const
{
    return LastWriteTime();
}

String FileSystemInfo::Extension() const
{
    return Path::GetExtension(fullPath_);
}

bool FileSystemInfo::IsNullOrEmpty(FileSystemInfo const& info)
{
    // The null test must come first, as the path of a null reference cannot be read. The empty
    // case is how callers recognise the missing parent of a root.
    return IsNullRef(info) || info.fullPath_.IsEmpty();
}

// ---- FileInfo

FileInfo::FileInfo(String const& path) : FileSystemInfo(Path::GetFullPath(path)) {}

FileInfo::~FileInfo() = default;

bool FileInfo::Equals(Object const& other) const
{
    // The cast keeps types apart: a DirectoryInfo with the same path is not equal to a FileInfo.
    auto const* info = IsNullRef(other) ? nullptr : dynamic_cast<FileInfo const*>(&other);
    return info != nullptr && Equals(*info);
}

bool FileInfo::Equals(FileInfo const& other) const
{
    // Only the stored full paths are compared; whether the file exists plays no part.
    return !IsNullRef(other) && fullPath_ == other.fullPath_;
}

bool FileInfo::Exists() const
{
    int attributes = 0;
    // A directory at this path does not count as a file; DirectoryInfo::Exists makes the opposite
    // test.
    return Query(fullPath_, attributes) && (attributes & Os::Directory::AttributeDirectory) == 0;
}

String FileInfo::Name() const
{
    return Path::GetFileName(fullPath_);
}

void FileInfo::Delete()
{
    // Every failed removal becomes a SecurityException, whatever its cause.
    if (Os::Directory::RemoveFile(fullPath_.c_str()) != 0) {
        JVX_THROW(Security::SecurityException);
    }
}

long long FileInfo::GetLength() const
{
    long long size = 0;
    // A size that cannot be read is given as 0, so 0 alone does not prove that the file exists and
    // is empty.
    if (Os::Directory::GetFileSize(fullPath_.c_str(), &size) != 0) {
        return 0;
    }
    return size;
}

String FileInfo::DirectoryName() const
{
    return Path::Combine(Path::GetPathRoot(fullPath_), Path::GetDirectoryName(fullPath_));
}

DirectoryInfo FileInfo::Directory() const
{
    return DirectoryInfo(DirectoryName());
}

DirectoryInfo FileInfo::GetDirectory() const
{
    return Directory();
}

FileInfo FileInfo::CopyTo(String const& destination) const
{
    return CopyTo(destination, false);
}

// The result describes the copy, while this object goes on standing for the source.
FileInfo FileInfo::CopyTo(String const& destination, bool overwrite) const
{
    if (!Exists()) {
        JVX_THROW(FileNotFoundException);
    }
    FileInfo target(destination);
    if (!overwrite && File::Exists(target.fullPath_)) {
        JVX_THROW(IOException);
    }
    // The copy goes to a temporary file that replaces the destination only
    // when complete; read and write errors are reported.
    if (Os::Directory::Copy(fullPath_.c_str(), target.fullPath_.c_str()) != 0) {
        JVX_THROW(IOException);
    }
    return target;
}

void FileInfo::MoveTo(String const& destination)
{
    // The second test lets a symbolic link be moved even when Exists finds no file behind it.
    if (!Exists() && !IsLink(fullPath_)) {
        JVX_THROW(FileNotFoundException);
    }
    String target = Path::GetFullPath(destination);
    if (Os::Directory::Rename(fullPath_.c_str(), target.c_str()) != 0) {
        JVX_THROW(IOException);
    }
    // Changed only after the rename has succeeded, so after an exception the object still names
    // the old place.
    fullPath_ = target;
}

Up<FileStream> FileInfo::Open(FileMode mode, FileAccess access) const
{
    return Up<FileStream>(new FileStream(fullPath_, mode, access, FileShare(FileShare::None)));
}

Up<FileStream> FileInfo::OpenRead() const
{
    return Up<FileStream>(new FileStream(fullPath_, FileMode::Open, FileAccess::Read, FileShare(FileShare::Read)));
}

Up<FileStream> FileInfo::OpenWrite() const
{
    // OpenOrCreate does not empty the file. Writing 4 bytes at the start of a 10-byte file leaves
    // the last 6 as they were.
    return Up<FileStream>(new FileStream(fullPath_, FileMode::OpenOrCreate, FileAccess::Write, FileShare(FileShare::None)));
}

// ---- DirectoryInfo

DirectoryInfo::DirectoryInfo(String const& path) : FileSystemInfo(Path::GetFullPath(path)) {}

DirectoryInfo::~DirectoryInfo() = default;

bool DirectoryInfo::Equals(Object const& other) const
{
    auto const* info = IsNullRef(other) ? nullptr : dynamic_cast<DirectoryInfo const*>(&other);
    return info != nullptr && Equals(*info);
}

bool DirectoryInfo::Equals(DirectoryInfo const& other) const
{
    return !IsNullRef(other) && fullPath_ == other.fullPath_;
}

bool DirectoryInfo::Exists() const
{
    int attributes = 0;
    return Query(fullPath_, attributes) && (attributes & Os::Directory::AttributeDirectory) != 0;
}

String DirectoryInfo::Name() const
{
    return AfterLastSlash(fullPath_);
}

void DirectoryInfo::Delete()
{
    // A missing directory and a failed removal raise different exceptions; the recursive form ends
    // here as well.
    if (!Exists()) {
        JVX_THROW(Security::SecurityException);
    }
    if (Os::Directory::RemoveDir(fullPath_.c_str()) != 0) {
        JVX_THROW(IOException);
    }
}

// Deletes the content first and the directory last, through the plain Delete. An exception on the
// way stops the work, and what was removed before it stays removed.
void DirectoryInfo::Delete(bool recursive)
{
    if (recursive) {
        if (IsLink(fullPath_)) {
            // A link to a directory goes alone; what it points to stays.
            if (Os::Directory::RemoveFile(fullPath_.c_str()) != 0) {
                JVX_THROW(IOException);
            }
            return;
        }
        for (Entry const& entry : Search(Path::Combine(fullPath_, String("*")))) {
            String child = Path::Combine(fullPath_, entry.name);
            bool link = (entry.attributes & Os::Directory::AttributeReparsePoint) != 0;
            // A link that points to a directory may carry both attributes. Testing for the link
            // first sends it to File::Delete, so the walk does not enter the target.
            if (!link && (entry.attributes & Os::Directory::AttributeDirectory) != 0) {
                // Without this test the walk would enter "." and "..", that is, this directory
                // again and its parent.
                if (!IsDots(entry.name)) {
                    // Leads back into this method with a new DirectoryInfo for the child, one
                    // level deeper.
                    IO::Directory::Delete(child, true);
                }
            } else {
                File::Delete(child);
            }
        }
    }
    Delete();
}

DirectoryInfo DirectoryInfo::Parent() const
{
    if (fullPath_ == Path::GetPathRoot(fullPath_)) {
        // The root gets an info without a path, which IsNullOrEmpty recognises;
        // Directory::CreateDirectory relies on this to stop.
        return DirectoryInfo();
    }
    // The constructor turns the joined path into a full one, so /a/b becomes /a/b/.. and then /a.
    return DirectoryInfo(Path::Combine(fullPath_, String("..")));
}

DirectoryInfo DirectoryInfo::Root() const
{
    return DirectoryInfo(Path::GetPathRoot(fullPath_));
}

// Makes this one directory only and fails if MakeDir does, whereas Directory::CreateDirectory
// first makes the missing parents.
void DirectoryInfo::Create()
{
    if (Os::Directory::MakeDir(fullPath_.c_str()) != 0) {
        JVX_THROW(IOException);
    }
}

DirectoryInfo DirectoryInfo::CreateSubdirectory(String const& path)
{
    DirectoryInfo d(Path::Combine(fullPath_, path));
    // An existing subdirectory is returned as it is, without an error.
    if (!d.Exists()) {
        d.Create();
    }
    return d;
}

// Moves the directory into destination under its own name: /a/x moved to /b becomes /b/x. The
// destination must not exist yet and must have the same root.
void DirectoryInfo::MoveTo(String const& destination)
{
    DirectoryInfo target(destination);
    if (destination.IsEmpty() || target.Exists() || target.Equals(*this) ||
        Path::GetPathRoot(target.fullPath_) != Path::GetPathRoot(FullName())) {
        JVX_THROW(IOException);
    }
    if (!Exists()) {
        JVX_THROW(DirectoryNotFoundException);
    }
    std::string const& own = fullPath_.Text().bytes();
    std::string const& to = target.fullPath_.Text().bytes();
    // The added slash limits the match to whole names. For /a/b, the target /a/b/c is refused,
    // while /a/bc is allowed.
    if (to.compare(0, own.size() + 1, own + "/") == 0) {
        JVX_THROW(IOException); // not into its own tree
    }
    String location = Path::GetFullPath(Path::Combine(destination, AfterLastSlash(fullPath_)));
    // The rename needs the new parent directory in place, so this has to come first. All checks
    // are done by now, so a refused move creates nothing.
    IO::Directory::CreateDirectory(target.fullPath_);
    // One rename carries the whole tree, subdirectories included, and
    // either happens completely or not at all.
    if (Os::Directory::Rename(fullPath_.c_str(), location.c_str()) != 0) {
        JVX_THROW(IOException);
    }
    // From here on the object stands for the directory at its new place, not for destination
    // itself.
    fullPath_ = location;
}

// Looks at one level only. Search returns bare names, so each is joined to this directory's path
// again. Matches are collected first because the array needs its size when it is made.
Up<Array<FileInfo, 1>> DirectoryInfo::GetFiles(String const& searchPattern) const
{
    std::vector<FileInfo> found;
    for (Entry const& entry : Search(Path::Combine(fullPath_, searchPattern))) {
        if ((entry.attributes & Os::Directory::AttributeDirectory) == 0) {
            found.emplace_back(Path::Combine(fullPath_, entry.name));
        }
    }
    Up<Array<FileInfo, 1>> result(new Array<FileInfo, 1>(static_cast<int>(found.size())));
    for (std::size_t i = 0; i < found.size(); ++i) {
        result.ToObject()[static_cast<int>(i)] = found[i];
    }
    return result;
}

Up<Array<DirectoryInfo, 1>> DirectoryInfo::GetDirectories(String const& searchPattern) const
{
    std::vector<DirectoryInfo> found;
    for (Entry const& entry : Search(Path::Combine(fullPath_, searchPattern))) {
        // "." and ".." are directories too and would otherwise appear among the results for a
        // pattern such as "*".
        if ((entry.attributes & Os::Directory::AttributeDirectory) != 0 && !IsDots(entry.name)) {
            found.emplace_back(Path::Combine(fullPath_, entry.name));
        }
    }
    Up<Array<DirectoryInfo, 1>> result(new Array<DirectoryInfo, 1>(static_cast<int>(found.size())));
    for (std::size_t i = 0; i < found.size(); ++i) {
        result.ToObject()[static_cast<int>(i)] = found[i];
    }
    return result;
}

bool DirectoryInfo::IsDots(String const& name)
{
    // Exactly these two names count; "..." or ".git" is an ordinary name, and a null reference
    // gives false.
    return !IsNullRef(name) && (name == String(".") || name == String(".."));
}

} // namespace Jvx::System::IO
