/*
 * Takes path strings apart and joins them, leaving the platform's rules to Os::Directory. The
 * getters for directory, name and extension go through SplitOrThrow(), which checks the path, lets
 * Split() fill fixed buffers and turns failure into ArgumentException. GetPathRoot() calls Split()
 * itself so that a failed split gives an empty root, and IsPathRooted() and Combine() build on
 * that answer. The separator strings and the invalid character list are built on first use and
 * then shared by reference.
 */
#include "Core/System/IO/Path.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Os/Directory.h"
#include "Core/System/Throw.hpp"

namespace Jvx::System::IO {

namespace {

// Both the vectors and the size arguments use this value, so they must change together;
// GetFullPath() relies on it too.
constexpr int kPartSize = 2048;

struct Parts {
    std::string root;
    std::string directory;
    std::string name;
    std::string extension;
};

// The four parts of the operating-system layer's split; false when it fails.
bool Split(String const& path, Parts& parts)
{
    std::vector<char> root(kPartSize), directory(kPartSize), name(kPartSize), extension(kPartSize);
    if (Os::Directory::SplitPath(path.c_str(), root.data(), kPartSize, directory.data(), kPartSize, name.data(),
                                 kPartSize, extension.data(), kPartSize) != 0) {
        return false;
    }
    parts.root = root.data();
    parts.directory = directory.data();
    parts.name = name.data();
    parts.extension = extension.data();
    return true;
}

// Validity is tested first because Split() calls c_str() on the path, which must not happen on a
// null reference.
Parts SplitOrThrow(String const& path)
{
    Parts parts;
    if (!Path::IsPathValid(path) || !Split(path, parts)) {
        JVX_THROW(ArgumentException);
    }
    return parts;
}

} // namespace

String const& Path::DirectorySeparatorChar()
{
    static String const value(std::string(1, Os::Directory::DirectorySeparatorChar()));
    return value;
}

String const& Path::AltDirectorySeparatorChar()
{
    static String const value(std::string(1, Os::Directory::AltDirectorySeparatorChar()));
    return value;
}

String const& Path::VolumeSeparatorChar()
{
    static String const value(std::string(1, Os::Directory::VolumeSeparator()));
    return value;
}

String const& Path::PathSeparator()
{
    static String const value(std::string(1, Os::Directory::PathSeparator()));
    return value;
}

Array<char32, 1> const& Path::GetInvalidPathChars()
{
    // The lambda runs once, on the first call. strlen() stops at the terminator, so NUL is not in
    // the list and IsPathValid() tests for it separately.
    static Array<char32, 1> const chars = [] {
        char const* list = Os::Directory::InvalidPathChars();
        int n = static_cast<int>(std::strlen(list));
        Array<char32, 1> a(n);
        for (int i = 0; i < n; ++i) {
            // Going through unsigned char keeps a byte such as 0x80 at 0x80; a signed char would
            // widen to 0xFFFFFF80.
            a[i] = static_cast<char32>(static_cast<unsigned char>(list[i]));
        }
        return a;
    }();
    return chars;
}

Array<char32, 1> const& Path::InvalidPathChars()
{
    return GetInvalidPathChars();
}

bool Path::IsPathValid(String const& path)
{
    if (IsNullRef(path)) {
        return false;
    }
    std::string const& bytes = path.Text().bytes();
    // c_str() hands over text only up to the first NUL, so "a\0b" would otherwise be judged as
    // "a".
    if (bytes.find('\0') != std::string::npos) {
        return false;
    }
    return Os::Directory::IsPathValid(bytes.c_str());
}

String Path::GetDirectoryName(String const& path)
{
    Parts parts = SplitOrThrow(path);
    // Without a directory part the result is empty even if the path has a root.
    if (parts.directory.empty()) {
        return String();
    }
    return String(parts.root + parts.directory);
}

String Path::GetExtension(String const& path)
{
    return String(SplitOrThrow(path).extension);
}

bool Path::HasExtension(String const& path)
{
    return !SplitOrThrow(path).extension.empty();
}

String Path::GetFileNameWithoutExtension(String const& path)
{
    return String(SplitOrThrow(path).name);
}

String Path::GetFileName(String const& path)
{
    Parts parts = SplitOrThrow(path);
    return String(parts.name + parts.extension);
}

// An invalid path throws, but a valid one that cannot be split or has no root gives an empty
// string, which IsPathRooted() reads as "not rooted".
String Path::GetPathRoot(String const& path)
{
    if (!IsPathValid(path)) {
        JVX_THROW(ArgumentException);
    }
    Parts parts;
    if (!Split(path, parts) || parts.root.empty()) {
        return String();
    }
    // Makes the root end in a slash: "C:" becomes "C:/", while "/" stays as it is.
    if (parts.root.back() != '/') {
        parts.root += '/';
    }
    return String(parts.root);
}

bool Path::IsPathRooted(String const& path)
{
    return !GetPathRoot(path).IsEmpty();
}

String Path::GetFullPath(String const& path)
{
    if (!IsPathValid(path)) {
        JVX_THROW(ArgumentException);
    }
    std::vector<char> buffer(kPartSize, '\0');
    if (Os::Directory::FullPath(buffer.data(), path.c_str(), kPartSize) == nullptr) {
        JVX_THROW(ArgumentException);
    }
    return String(buffer.data());
}

String Path::Combine(String const& path1, String const& path2)
{
    if (!IsPathValid(path1) || !IsPathValid(path2)) {
        JVX_THROW(ArgumentException);
    }
    // Besides giving the other path back unchanged, this guarantees that first.back() below has a
    // character to look at.
    if (path1.IsEmpty()) {
        return path2;
    }
    if (path2.IsEmpty()) {
        return path1;
    }
    // A rooted second path replaces the first: "/a" with "/b" gives "/b".
    if (IsPathRooted(path2)) {
        return path2;
    }
    std::string const& first = path1.Text().bytes();
    // One slash joins the two: "a" and "b" give "a/b", and so do "a/" and "b".
    if (first.back() == '/') {
        return String(first + path2.Text().bytes());
    }
    return String(first + "/" + path2.Text().bytes());
}

// True for directories alone; an ordinary file gives false, as do an invalid path and a failed
// attribute query.
bool Path::Exists(String const& path)
{
    if (!IsPathValid(path)) {
        return false;
    }
    int attributes = 0;
    if (Os::Directory::FileAttributes(path.c_str(), &attributes) != 0) {
        return false;
    }
    return (attributes & Os::Directory::AttributeDirectory) != 0;
}

} // namespace Jvx::System::IO
