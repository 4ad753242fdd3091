#pragma once

#include "Core/System/IO/FileMode.hpp"
#include "Core/System/IO/FileSystemInfo.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Up.hpp"

namespace Jvx::System::Collections::Generic {
template <class T>
class IEnumerable;
}

namespace Jvx::System::Text {
class Encoding;
}

namespace Jvx::System::IO {

class FileStream;
class StreamReader;
class StreamWriter;

// Whole-file operations on paths.
class File {
public:
    File() = delete;

    // Never throws: false for anything that is not an existing file.
    static bool Exists(String const& path);
    static void Delete(String const& path);
    static void Copy(String const& source, String const& destination);
    static void Copy(String const& source, String const& destination, bool overwrite);
    static void Move(String const& source, String const& destination);
    static int GetAttributes(String const& path);
    static Up<FileStream> Open(String const& path, FileMode mode, FileAccess access);
    static Up<FileStream> OpenRead(String const& path);
    static Up<FileStream> OpenWrite(String const& path);
    static Up<StreamReader> OpenText(String const& path);
    static Up<StreamWriter> CreateText(String const& path);
    static Up<StreamWriter> AppendText(String const& path);
    static String ReadAllText(String const& path);
    static Up<Array<String, 1>> ReadAllLines(String const& path);
    static void WriteAllText(String const& path, String const& contents);
    static void AppendAllText(String const& path, String const& contents);
    static void WriteAllLines(String const& path, Array<String, 1> const& lines);
    static void WriteAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines);
    static void AppendAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines);
    // The same with a given encoding (no byte-order mark is written); no
    // encoding: ArgumentNullException.
    static String ReadAllText(String const& path, Sp<Text::Encoding> const& encoding);
    static Up<Array<String, 1>> ReadAllLines(String const& path, Sp<Text::Encoding> const& encoding);
    static void WriteAllText(String const& path, String const& contents, Sp<Text::Encoding> const& encoding);
    static void AppendAllText(String const& path, String const& contents, Sp<Text::Encoding> const& encoding);
    static void WriteAllLines(String const& path, Array<String, 1> const& lines, Sp<Text::Encoding> const& encoding);
    static void WriteAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines,
                              Sp<Text::Encoding> const& encoding);
    static void AppendAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines,
                               Sp<Text::Encoding> const& encoding);
};

// Directory operations on paths.
class Directory {
public:
    Directory() = delete;

    static String GetCurrentDirectory();
    // Never throws: false for anything that is not an existing directory.
    static bool Exists(String const& path);
    // Makes the directory and every missing ancestor.
    static DirectoryInfo CreateDirectory(String const& path);
    static void Delete(String const& path);
    static void Delete(String const& path, bool recursive);
    static DirectoryInfo GetParent(String const& path);
    // The times of DirectoryInfo(path), in local time but the last one.
    static DateTime GetCreationTime(String const& path);
    static DateTime GetLastAccessTime(String const& path);
    static DateTime GetLastWriteTime(String const& path);
    static DateTime GetCreationTimeUtc(String const& path);
    // A directory moves as a directory, anything else as a file.
    static void Move(String const& source, String const& destination);
};

} // namespace Jvx::System::IO
