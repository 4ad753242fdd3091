/*
 * Offers file and directory operations as static calls that take a path. Most build a short-lived
 * FileInfo or DirectoryInfo and pass the work on, so the checks and exceptions come from there.
 * The text calls open a StreamReader or StreamWriter for one whole read or write. CreateDirectory
 * and Move hold logic of their own: the first makes missing parents, the second chooses between
 * the file and the directory rules.
 */
#include "Core/System/IO/File.hpp"

#include <vector>

#include "Core/System/Array.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/Collections/Generic/IEnumerable.hpp"
#include "Core/System/Environment.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/IO/FileStream.hpp"
#include "Core/System/IO/Path.hpp"
#include "Core/System/IO/TextReader.hpp"
#include "Core/System/IO/TextWriter.hpp"
#include "Core/System/Os/Directory.h"

namespace Jvx::System::IO {

namespace {

// A template, so that arrays and IEnumerable sources share one loop. Each line, the last included,
// is followed by a line end. The writer is closed here and cannot be used by the caller
// afterwards.
template <class Lines>
void WriteLines(StreamWriter& writer, Lines const& lines)
{
    for (String const& line : lines) {
        writer.Write(line);
        writer.WriteLine();
    }
    writer.Close(); // a failed final flush is reported, not lost
}

} // namespace

// ---- File

bool File::Exists(String const& path)
{
    // An exception while the path is being examined means "no" here, so callers can ask about any
    // text without a handler of their own.
    try {
        return FileInfo(path).Exists();
    } catch (Exception const&) {
        return false;
    }
}

void File::Delete(String const& path)
{
    FileInfo(path).Delete();
}

void File::Copy(String const& source, String const& destination)
{
    // Without the overwrite argument, an existing destination file makes CopyTo throw an
    // IOException.
    FileInfo(source).CopyTo(destination);
}

void File::Copy(String const& source, String const& destination, bool overwrite)
{
    FileInfo(source).CopyTo(destination, overwrite);
}

void File::Move(String const& source, String const& destination)
{
    FileInfo(source).MoveTo(destination);
}

int File::GetAttributes(String const& path)
{
    // Throws an IOException when the path cannot be queried; Exists answers false instead.
    return FileInfo(path).Attributes();
}

Up<FileStream> File::Open(String const& path, FileMode mode, FileAccess access)
{
    return Up<FileStream>(new FileStream(path, mode, access, FileShare(FileShare::None)));
}

Up<FileStream> File::OpenRead(String const& path)
{
    return FileInfo(path).OpenRead();
}

Up<FileStream> File::OpenWrite(String const& path)
{
    return FileInfo(path).OpenWrite();
}

Up<StreamReader> File::OpenText(String const& path)
{
    return Up<StreamReader>(new StreamReader(path));
}

Up<StreamWriter> File::CreateText(String const& path)
{
    // This flag is what separates the two calls: false here, true in AppendText to add to the
    // file.
    return Up<StreamWriter>(new StreamWriter(path, false));
}

Up<StreamWriter> File::AppendText(String const& path)
{
    return Up<StreamWriter>(new StreamWriter(path, true));
}

String File::ReadAllText(String const& path)
{
    StreamReader reader(path);
    return reader.ReadToEnd();
}

namespace {

Up<Array<String, 1>> LinesOf(StreamReader& reader)
{
    // The number of lines is known only at the end of the stream, while the array needs its size
    // at construction, so the lines are collected first. A reader already at its end gives an
    // array of length zero.
    std::vector<String> lines;
    while (!reader.EndOfStream()) {
        lines.push_back(reader.ReadLine());
    }
    Up<Array<String, 1>> result(new Array<String, 1>(static_cast<int>(lines.size())));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        result.ToObject()[static_cast<int>(i)] = lines[i];
    }
    return result;
}

} // namespace

Up<Array<String, 1>> File::ReadAllLines(String const& path)
{
    StreamReader reader(path);
    return LinesOf(reader);
}

String File::ReadAllText(String const& path, Sp<Text::Encoding> const& encoding)
{
    StreamReader reader(path, encoding);
    return reader.ReadToEnd();
}

Up<Array<String, 1>> File::ReadAllLines(String const& path, Sp<Text::Encoding> const& encoding)
{
    StreamReader reader(path, encoding);
    return LinesOf(reader);
}

void File::WriteAllText(String const& path, String const& contents, Sp<Text::Encoding> const& encoding)
{
    StreamWriter writer(path, false, encoding);
    writer.Write(contents);
    // Closed by hand for the same reason as in WriteLines: an error in the last flush must reach
    // the caller. The other text writers below do the same.
    writer.Close();
}

void File::AppendAllText(String const& path, String const& contents, Sp<Text::Encoding> const& encoding)
{
    StreamWriter writer(path, true, encoding);
    writer.Write(contents);
    writer.Close();
}

void File::WriteAllLines(String const& path, Array<String, 1> const& lines, Sp<Text::Encoding> const& encoding)
{
    StreamWriter writer(path, false, encoding);
    WriteLines(writer, lines);
}

void File::WriteAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines,
                         Sp<Text::Encoding> const& encoding)
{
    StreamWriter writer(path, false, encoding);
    WriteLines(writer, lines);
}

void File::AppendAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines,
                          Sp<Text::Encoding> const& encoding)
{
    StreamWriter writer(path, true, encoding);
    WriteLines(writer, lines);
}

void File::WriteAllText(String const& path, String const& contents)
{
    StreamWriter writer(path);
    writer.Write(contents);
    writer.Close();
}

void File::AppendAllText(String const& path, String const& contents)
{
    StreamWriter writer(path, true);
    writer.Write(contents);
    writer.Close();
}

void File::WriteAllLines(String const& path, Array<String, 1> const& lines)
{
    StreamWriter writer(path);
    WriteLines(writer, lines);
}

void File::WriteAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines)
{
    StreamWriter writer(path);
    WriteLines(writer, lines);
}

void File::AppendAllLines(String const& path, Collections::Generic::IEnumerable<String> const& lines)
{
    StreamWriter writer(path, true);
    WriteLines(writer, lines);
}

// ---- Directory

String Directory::GetCurrentDirectory()
{
    return Environment::CurrentDirectory();
}

bool Directory::Exists(String const& path)
{
    try {
        return DirectoryInfo(path).Exists();
    } catch (Exception const&) {
        return false;
    }
}

// Works upwards until it meets a directory that exists, then creates on the way back. For /a/b/c
// with only /a present, the calls go to /a/b and /a, and then /a/b and /a/b/c are made in that
// order. An existing directory is returned unchanged.
DirectoryInfo Directory::CreateDirectory(String const& path)
{
    DirectoryInfo d(path);
    if (!d.Exists()) {
        DirectoryInfo parent = d.Parent();
        // The root has no parent and yields an empty info, which ends the recursion.
        if (!FileSystemInfo::IsNullOrEmpty(parent)) {
            CreateDirectory(parent.FullName());
        }
        d.Create();
    }
    return d;
}

void Directory::Delete(String const& path)
{
    // A missing directory raises a SecurityException, a failed removal an IOException.
    DirectoryInfo(path).Delete();
}

void Directory::Delete(String const& path, bool recursive)
{
    DirectoryInfo(path).Delete(recursive);
}

DirectoryInfo Directory::GetParent(String const& path)
{
    return DirectoryInfo(path).Parent();
}

DateTime Directory::GetCreationTime(String const& path)
{
    return DirectoryInfo(path).CreationTime();
}

DateTime Directory::GetLastAccessTime(String const& path)
{
    return DirectoryInfo(path).LastAccessTime();
}

DateTime Directory::GetLastWriteTime(String const& path)
{
    return DirectoryInfo(path).LastWriteTime();
}

DateTime Directory::GetCreationTimeUtc(String const& path)
{
    // File times are handed out in local time, so they are converted back here.
    return GetCreationTime(path).ToUniversalTime();
}

// The two branches read destination differently. A directory goes inside it under its own name, so
// moving /a/x to /b gives /b/x; for a file, destination is the complete new path. A source that
// does not exist takes the file branch and ends in a FileNotFoundException.
void Directory::Move(String const& source, String const& destination)
{
    DirectoryInfo directory(source);
    if (directory.Exists()) {
        directory.MoveTo(destination);
    } else {
        File::Move(source, destination);
    }
}

} // namespace Jvx::System::IO
