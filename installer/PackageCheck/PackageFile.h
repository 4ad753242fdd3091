// A package file opened once. Every reading of it (its check, an extraction,
// a copy) goes through this one descriptor, each from an offset of its own,
// so all of them read the file that was checked whatever happens to its path
// meanwhile.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {

// What a reading of the whole file saw: its length and the SHA-256 of its
// bytes. A later reading that sees other bytes is not of the file checked.
struct PackageDigest {
    uint64_t length = 0;
    std::array<uint8_t, 32> sha256 {};
    bool operator==(const PackageDigest&) const = default;
};

// Builds the digest of bytes given in their order.
class PackageDigester {
public:
    PackageDigester();
    ~PackageDigester();
    PackageDigester(const PackageDigester&) = delete;
    PackageDigester& operator=(const PackageDigester&) = delete;

    void Add(const void* bytes, size_t size);
    // The digest of what was added so far (more may be added after).
    PackageDigest Digest() const;

private:
    struct Context;
    std::unique_ptr<Context> context_;
    uint64_t length_ = 0;
};

// Which file a name or a descriptor stands for, and the marks that any
// change of its bytes moves: a write sets the modification and change times
// to now, and the change time cannot be set back by a user.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

class PackageFile {
public:
    // Opens `path` for reading, without waiting on what is no regular file
    // (a FIFO, a device), and keeps it open only when it is a regular file;
    // Opened() tells whether it did.
    explicit PackageFile(std::string path);
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    bool Opened() const { return fd_ >= 0; }
    // The open descriptor (-1 when not opened), for a program given the file
    // itself rather than its name.
    int Descriptor() const { return fd_; }
    // Why the file could not be opened (an errno value), 0 when it was;
    // EINVAL when it is no regular file (NotRegular() says what it is).
    int OpenError() const { return openError_; }
    // What the path named when that was no regular file ("a FIFO", "a
    // folder", ...); null when it was one or could not be asked.
    const char* NotRegular() const { return notRegular_; }
    // Why the file cannot be read, as the words that follow its name ("is a
    // FIFO, not a package file: ..."); empty when it was opened.
    std::string Problem() const;
    const std::string& Path() const { return path_; }
    // Its size now (0 when it is no regular file or cannot be asked).
    uint64_t Size() const;
    // Up to `size` bytes at `offset`, as pread (retried on EINTR): their
    // count, 0 at the end, -1 with errno set.
    ssize_t ReadAt(void* buffer, size_t size, uint64_t offset) const;
    // The identity of the open file now; empty when it cannot be asked.
    std::optional<FileIdentity> Identity() const;
    // Whether the path names the open file now (a file renamed over it, or
    // one removed, does not).
    bool PathNamesIt() const;

private:
    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
    const char* notRegular_ = nullptr;
};

// The digest of the whole file, read from its start through its descriptor;
// empty when it cannot be read.
std::optional<PackageDigest> DigestOf(const PackageFile& file);

} // namespace Qrv::Tavrolix::InstallerLib
