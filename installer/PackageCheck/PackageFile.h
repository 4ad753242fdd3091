// A package file opened once. Every reading of it (its check, an extraction,
// a copy) goes through this one descriptor, each from an offset of its own,
// so all of them read the file that was checked whatever happens to its path
// meanwhile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {

// What a reading of the whole file saw: its length and the CRC-32 of its
// bytes. A later reading that sees other bytes is not of the file checked.
struct PackageDigest {
    uint64_t length = 0;
    uint32_t crc = 0;
    bool operator==(const PackageDigest&) const = default;
};

class PackageFile {
public:
    // Opens `path` for reading; Opened() tells whether it did.
    explicit PackageFile(std::string path);
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    bool Opened() const { return fd_ >= 0; }
    // Why the file could not be opened (an errno value), 0 when it was.
    int OpenError() const { return openError_; }
    const std::string& Path() const { return path_; }
    // Its size now (0 when it is no regular file or cannot be asked).
    uint64_t Size() const;
    // Up to `size` bytes at `offset`, as pread (retried on EINTR): their
    // count, 0 at the end, -1 with errno set.
    ssize_t ReadAt(void* buffer, size_t size, uint64_t offset) const;

private:
    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
};

// Adds bytes to a digest that is being built.
void AddToDigest(PackageDigest& digest, const void* bytes, size_t size);

} // namespace Qrv::Tavrolix::InstallerLib
