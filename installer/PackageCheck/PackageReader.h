// A package file opened for libarchive, with its compressed stream checked
// as it is read. libarchive's own gzip reader neither verifies a member's
// trailer (CRC-32 and length) nor reads past the tar archive's end, so a
// package with a flipped bit could pass for a good one: here zlib decodes
// the gzip members and checks each one whole, and a zip entry's CRC-32
// mismatch is a failure, not a warning.
#pragma once

#include <archive.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {

// What is wrong with a package file's bytes, as far as they were read.
enum class PackageDamage {
    None,
    // A gzip member or a zip entry does not match its CRC-32 or length, or
    // its compressed data cannot be decoded.
    Checksum,
    // The file ends inside a gzip member.
    Truncated,
    // Bytes after the last gzip member that are neither one nor padding.
    TrailingData,
    // The file could not be read (an input/output error).
    ReadError,
};

class PackageReader {
public:
    // Opens `path` as a zip archive, or as a tar archive that is gzip
    // compressed (or, as libarchive took it, not compressed at all).
    PackageReader(const std::string& path, bool zip);
    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    // The file opened and its archive format was recognised.
    bool Opened() const { return opened_; }
    archive* Get() const { return archive_; }

    // One data block of the current entry, as archive_read_data_block; a
    // zip entry whose CRC-32 or size does not match gives ARCHIVE_FATAL
    // and Damage() says so.
    int ReadDataBlock(const void** block, size_t* size, la_int64_t* offset);

    // Reads what is left of the compressed stream once the archive has
    // ended (or failed, to learn whether the file is damaged) and checks
    // every gzip member met. True when nothing is damaged.
    bool ReadToEnd();

    PackageDamage Damage() const;
    // The damage as the words that follow the file's name ("is damaged
    // (its checksum does not match)"); empty when there is none.
    std::string DamageText() const;
    // Bytes of the file consumed so far, and its size (0 when unknown).
    uint64_t BytesRead() const;
    uint64_t FileSize() const { return fileSize_; }

    class Stream;

private:
    archive* archive_ = nullptr;
    std::unique_ptr<Stream> stream_; // the gzip or plain tar file; null for zip
    bool opened_ = false;
    bool zip_ = false;
    PackageDamage zipDamage_ = PackageDamage::None;
    uint64_t fileSize_ = 0;
};

} // namespace Qrv::Tavrolix::InstallerLib
