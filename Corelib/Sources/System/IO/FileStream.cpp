/*
 * Wraps a binary std::fstream as a byte stream with modes, access rights and exceptions. Every
 * constructor ends in Init, which checks the request, prepares the file and opens it with the
 * flags that Flags works out. Those flags and the read position are kept, so that Open can resume
 * after Close. The stream's error bits are cleared around the operations, because one failed or
 * short transfer would otherwise block all later ones.
 */
#include "Core/System/IO/FileStream.hpp"

#include <fstream>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/IO/DirectoryNotFoundException.hpp"
#include "Core/System/IO/FileNotFoundException.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/IO/Path.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/ObjectClosedException.hpp"
#include "Core/System/Os/Directory.h"
#include "Core/System/Throw.hpp"

namespace Jvx::System::IO {

namespace {

// A file that exists and is not a directory.
bool FileExists(String const& path)
{
    // The order of the tests matters: the path is checked before the system call, and attributes
    // is read only after that call has filled it.
    int attributes = 0;
    return Path::IsPathValid(path) && Os::Directory::FileAttributes(path.c_str(), &attributes) == 0 &&
           (attributes & Os::Directory::AttributeDirectory) == 0;
}

std::ios_base::openmode Flags(FileMode mode, FileAccess access)
{
    std::ios_base::openmode flags = std::ios_base::binary;
    if (access == FileAccess::Read || access == FileAccess::ReadWrite) {
        flags |= std::ios_base::in;
    }
    if ((mode == FileMode::Open || mode == FileMode::OpenOrCreate) && access == FileAccess::Write) {
        // Writing alone would make fstream empty the file. Adding in keeps the old bytes, but then
        // the file must already exist, which Init sees to.
        flags |= std::ios_base::in | std::ios_base::out;
    } else if (access == FileAccess::Write || access == FileAccess::ReadWrite) {
        // For write access, out alone remains for CreateNew, Create and Truncate, where the file
        // is new or meant to be emptied, and for Append, where app below keeps the content.
        flags |= std::ios_base::out;
    }
    // Create and Truncate empty an existing file, whatever the access:
    // stale bytes past the new end would corrupt it.
    if (mode == FileMode::Create || mode == FileMode::Truncate) {
        flags |= std::ios_base::trunc;
    }
    if (mode == FileMode::Append) {
        flags |= std::ios_base::app;
    }
    return flags;
}

} // namespace

FileStream::FileStream(String const& path, FileMode mode)
{
    // Append is accepted with write access only, so the usual ReadWrite default would be refused
    // by Init.
    Init(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite);
}

FileStream::FileStream(String const& path, FileMode mode, FileAccess access)
{
    Init(path, mode, access);
}

FileStream::FileStream(String const& path, FileMode mode, FileAccess access, FileShare const& share)
{
    // Checked before Init, so that a null share does not create or empty a file.
    if (IsNullRef(share)) {
        JVX_THROW(ArgumentNullException);
    }
    Init(path, mode, access);
}

FileStream::FileStream(String const& path, FileMode mode, int)
{
    Init(path, mode, FileAccess::Write);
}

FileStream::FileStream(String const& path, FileMode mode, FileAccess access, int)
{
    Init(path, mode, access);
}

FileStream::FileStream(String const& path, FileMode mode, FileAccess access, FileShare const& share, int)
{
    if (IsNullRef(share)) {
        JVX_THROW(ArgumentNullException);
    }
    Init(path, mode, access);
}

// Destroying the fstream closes the file but reports no error from the last flush. A caller that
// needs to know calls Close first.
FileStream::~FileStream() = default;

void FileStream::Init(String const& path, FileMode mode, FileAccess access)
{
    if (IsNullRef(path)) {
        JVX_THROW(ArgumentNullException);
    }
    if (path.IsEmpty() || !Path::IsPathValid(path)) {
        JVX_THROW(ArgumentException);
    }
    name_ = Path::GetFullPath(path);
    access_ = access;
    mode_ = mode;
    // Creating a file makes no sense when it can only be read, and appending needs write access
    // alone. Both are refused before the disk is touched.
    if (access == FileAccess::Read && (mode == FileMode::CreateNew || mode == FileMode::Create)) {
        JVX_THROW(ArgumentException);
    }
    if (mode == FileMode::Append && access != FileAccess::Write) {
        JVX_THROW(ArgumentException);
    }
    if (FileExists(name_)) {
        if (access == FileAccess::Read && mode == FileMode::Truncate) {
            JVX_THROW(ArgumentException);
        }
        if (mode == FileMode::CreateNew) {
            JVX_THROW(IOException);
        }
    } else if (mode == FileMode::Truncate || mode == FileMode::Open) {
        // Comes before the directory check, so opening a file in a missing directory reports the
        // file, not the directory.
        JVX_THROW(FileNotFoundException);
    } else if (mode != FileMode::Append) {
        // Creates the empty file in advance, since opening with in does not create one. The append
        // flag keeps the content of a file that appeared after the test above. A failure is not
        // reported here; the directory check and the real opening below catch it.
        std::ofstream(name_.c_str(), std::ios_base::out | std::ios_base::app | std::ios_base::binary);
    }
    String directory = Path::GetDirectoryName(name_);
    // An empty directory name is taken to mean the root.
    if (!Path::Exists(directory.IsEmpty() ? String("/") : directory)) {
        JVX_THROW(DirectoryNotFoundException);
    }
    openFlags_ = Flags(mode, access);
    file_ = std::make_unique<std::fstream>(name_.c_str(), openFlags_);
    if (!file_->is_open() || file_->fail()) {
        file_.reset();
        JVX_THROW(IOException);
    }
}

bool FileStream::CanRead() const
{
    return file_ && file_->is_open() && access_ != FileAccess::Write;
}

bool FileStream::CanWrite() const
{
    return file_ && file_->is_open() && access_ != FileAccess::Read;
}

bool FileStream::IsClosed() const
{
    return !file_ || !file_->is_open();
}

long long FileStream::Length() const
{
    // A closed stream has the length -1 rather than an exception; Seek and Position do likewise.
    if (IsClosed()) {
        return -1;
    }
    // tellg gives -1 while an error bit is set, so the bits go first. The length is the position
    // at the end, after which the old position is restored.
    file_->clear();
    std::streampos here = file_->tellg();
    file_->seekg(0, std::ios_base::end);
    long long length = file_->tellg();
    file_->seekg(here);
    return length;
}

// The length cannot be set. The checks before the last throw only decide which exception a closed
// stream or a negative value gets.
void FileStream::Length(long long value)
{
    if (IsClosed()) {
        JVX_THROW(ObjectClosedException);
    }
    if (value < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    JVX_THROW(NotSupportedException);
}

long long FileStream::Position() const
{
    // Moving by 0 from the current place changes nothing and returns the position; the cast is
    // needed because Seek is not const.
    return const_cast<FileStream*>(this)->Seek(0, SeekOrigin::Current);
}

void FileStream::Position(long long value)
{
    Seek(value, SeekOrigin::Begin);
}

long long FileStream::Seek(long long offset, SeekOrigin origin)
{
    if (IsClosed()) {
        return -1;
    }
    std::ios_base::seekdir dir = origin == SeekOrigin::Begin ? std::ios_base::beg
                                 : origin == SeekOrigin::End ? std::ios_base::end
                                                             : std::ios_base::cur;
    file_->clear(); // the end of the file reached by a read does not block positioning
    // A file stream has one position for reading and writing, so either pair of calls moves it. If
    // the move fails, for example to -5 from the beginning, the tell call returns -1 and nothing
    // is thrown.
    if (access_ == FileAccess::Write) {
        file_->seekp(offset, dir);
        return file_->tellp();
    }
    file_->seekg(offset, dir);
    return file_->tellg();
}

// Shared entry check of Read and Write. Arguments are tested before the state of the stream, so a
// bad buffer is reported even when the stream is closed.
void FileStream::CheckTransfer(void const* buffer, int bufferLength, int offset, int count, bool reading) const
{
    if (buffer == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (count < 0 || offset < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // Added as long long, so that two large ints cannot overflow. A length of 10 with offset 8 and
    // count 3 needs 11 and is refused.
    if (static_cast<long long>(bufferLength) < static_cast<long long>(offset) + count) {
        JVX_THROW(ArgumentException);
    }
    if (IsClosed()) {
        JVX_THROW(ObjectClosedException);
    }
    if (reading ? !CanRead() : !CanWrite()) {
        JVX_THROW(NotSupportedException);
    }
}

int FileStream::Read(byte* buffer, int bufferLength, int offset, int count)
{
    CheckTransfer(buffer, bufferLength, offset, count, true);
    if (count == 0) {
        return 0;
    }
    file_->read(reinterpret_cast<char*>(buffer + offset), count);
    // May be less than count near the end of the file, and is 0 at the end itself.
    int n = static_cast<int>(file_->gcount());
    if (!*file_) {
        file_->clear(); // a short read at the end leaves the stream usable
    }
    return n;
}

int FileStream::ReadByte()
{
    if (IsClosed()) {
        JVX_THROW(ObjectClosedException);
    }
    if (!CanRead()) {
        JVX_THROW(NotSupportedException);
    }
    // Straight from the stream's buffer: no sentry, no state bits at the end.
    int c = file_->rdbuf()->sbumpc();
    if (c == std::char_traits<char>::eof()) {
        return -1;
    }
    // Gives 0 to 255, so the byte 0xFF comes back as 255 and cannot be mistaken for the -1 of the
    // end.
    return static_cast<unsigned char>(c);
}

void FileStream::Write(byte const* buffer, int bufferLength, int offset, int count)
{
    CheckTransfer(buffer, bufferLength, offset, count, false);
    // An error bit left by an earlier seek would make write do nothing. Success here may only mean
    // that the bytes are buffered; Flush and Close report whether they could be passed on.
    file_->clear();
    file_->write(reinterpret_cast<char const*>(buffer + offset), count);
    if (file_->fail()) {
        file_->clear();
        JVX_THROW(IOException);
    }
}

void FileStream::Flush()
{
    if (IsClosed()) {
        return;
    }
    file_->clear();
    file_->flush();
    if (file_->fail()) {
        file_->clear();
        JVX_THROW(IOException);
    }
}

void FileStream::Close()
{
    // Closing twice is harmless, since the second call finds nothing to do.
    if (IsClosed()) {
        return;
    }
    if (access_ != FileAccess::Write) {
        file_->clear();
        // Must be taken before the file closes, because a closed stream has no position. Open uses
        // it to go on reading there.
        savedReadPosition_ = file_->tellg();
    }
    file_->clear();
    file_->close();
    if (file_->fail()) {
        // The last bytes did not reach the file: not a success.
        file_->clear();
        JVX_THROW(IOException);
    }
}

void FileStream::Open()
{
    if (!IsClosed()) {
        return;
    }
    // Create with write access was opened with out and trunc; here it becomes out, in and ate.
    // Dropping trunc is not enough, as out alone would still empty the file. Append streams keep
    // their flags.
    if ((openFlags_ & std::ios_base::out) && !(openFlags_ & std::ios_base::app)) {
        // Opening again never empties the file; output goes on at its end.
        openFlags_ = (openFlags_ & ~std::ios_base::trunc) | std::ios_base::in | std::ios_base::ate;
    }
    if (!file_) {
        file_ = std::make_unique<std::fstream>();
    }
    file_->clear();
    file_->open(name_.c_str(), openFlags_);
    if (!file_->is_open() || file_->fail()) {
        file_->clear();
        file_->close();
        JVX_THROW(IOException);
    }
    // A negative value means that no read position was obtained, so there is none to restore.
    if (access_ != FileAccess::Write && savedReadPosition_ >= 0) {
        file_->seekg(savedReadPosition_);
    }
}

} // namespace Jvx::System::IO
