#pragma once

#include "Core/System/String.hpp"

namespace Jvx::System {
template <class T, int Rank>
class Array;
}

namespace Jvx::System::IO {

// Text operations on Linux paths: separators, validity, the split into root,
// directory, file name and extension, full paths, combination and a
// directory test. Paths reach the operating system as their UTF-8 bytes.
class Path {
public:
    Path() = delete;

    static String const& DirectorySeparatorChar();
    static String const& AltDirectorySeparatorChar();
    static String const& VolumeSeparatorChar();
    static String const& PathSeparator();
    // The double quote, "<", ">", "|" and the control characters 1 to 31.
    static Array<char32, 1> const& GetInvalidPathChars();
    static Array<char32, 1> const& InvalidPathChars();

    // False for a reference to no String and for a path holding an invalid
    // character (or a NUL, which would cut the path short).
    static bool IsPathValid(String const& path);
    static String GetDirectoryName(String const& path);
    static String GetExtension(String const& path);
    static bool HasExtension(String const& path);
    static String GetFileNameWithoutExtension(String const& path);
    static String GetFileName(String const& path);
    static String GetPathRoot(String const& path);
    static bool IsPathRooted(String const& path);
    static String GetFullPath(String const& path);
    static String Combine(String const& path1, String const& path2);
    // True when the path names an existing directory; never throws.
    static bool Exists(String const& path);
};

} // namespace Jvx::System::IO
