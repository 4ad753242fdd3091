#pragma once

#include <ios>
#include <iosfwd>
#include <memory>

#include "Core/System/IO/FileMode.hpp"
#include "Core/System/IO/Stream.hpp"
#include "Core/System/String.hpp"

namespace Jvx::System::IO {

// A stream over a file, opened by mode and access. Create and Truncate empty
// an existing file; reaching the end of the file never blocks later seeks or
// writes; a failed flush is reported as IOException.
class FileStream : public Stream {
public:
    FileStream(String const& path, FileMode mode);
    FileStream(String const& path, FileMode mode, FileAccess access);
    FileStream(String const& path, FileMode mode, FileAccess access, FileShare const& share);
    FileStream(String const& path, FileMode mode, int bufferSize);
    FileStream(String const& path, FileMode mode, FileAccess access, int bufferSize);
    FileStream(String const& path, FileMode mode, FileAccess access, FileShare const& share, int bufferSize);
    FileStream(FileStream const&) = delete;
    // Changes nothing.
    FileStream& operator=(FileStream const&) { return *this; }
    ~FileStream() override;

    bool Equals(Object const&) const override { return false; }
    bool Equals(FileStream const&) const { return false; }
    String ToString() const override { return String(); }

    bool CanRead() const override;
    bool CanSeek() const override { return true; }
    bool CanWrite() const override;
    long long Length() const override;
    // ArgumentOutOfRangeException below 0, else NotSupportedException.
    void Length(long long value) override;
    long long Position() const override;
    void Position(long long value) override;
    void Close() override;
    void Flush() override;
    bool IsClosed() const override;
    int Read(byte* buffer, int bufferLength, int offset, int count) override;
    // As Read of one byte: -1 at the end, ObjectClosedException once closed.
    int ReadByte() override;
    long long Seek(long long offset, SeekOrigin origin) override;
    void Write(byte const* buffer, int bufferLength, int offset, int count) override;
    // Opens a closed stream again, at the end for writing and at the
    // remembered position for reading; never empties the file.
    virtual void Open();

    String const& Name() const noexcept { return name_; }

private:
    void Init(String const& path, FileMode mode, FileAccess access);
    void CheckTransfer(void const* buffer, int bufferLength, int offset, int count, bool reading) const;

    FileAccess access_ = FileAccess::ReadWrite;
    FileMode mode_ = FileMode::Open;
    String name_;
    std::unique_ptr<std::fstream> file_;
    std::ios_base::openmode openFlags_{};
    long long savedReadPosition_ = 0;
};

} // namespace Jvx::System::IO
