// A package file opened for libarchive, read by one rule whichever tool reads
// it. libarchive alone neither verifies a gzip member's trailer (CRC-32 and
// length), nor tells a tar cut at an entry's end from a whole one, nor
// compares a zip's local headers with its central directory, and it skips a
// tar header that fails its checksum with no more than a status a caller may
// take for a warning. Here:
// - a Linux package is a gzip-compressed tar, its gzip members decoded by
//   zlib and each checked whole; a file that is not gzip is refused;
// - every status but ARCHIVE_OK is damage, save the warnings named harmless
//   in one place (PackageReader.cpp);
// - a tar ends with its two end-of-archive blocks and nothing but zeros
//   after them;
// - a zip reads as one archive to libarchive and to unzip alike (ZipHeaders)
//   before libarchive reads any of it, and an entry's CRC-32 mismatch is
//   damage;
// - every entry keeps the entry rules (PackageEntryRules), and those of a
//   FAT file system where it goes onto one: every entry of a zip (a DOS
//   package is unpacked onto the FAT partition, the system archive onto the
//   installation key), and the microcode of a Linux package (it goes onto
//   the key).
#pragma once

#include "PackageEntryRules.h"
#include "PackageFile.h"
#include "ZipHeaders.h"

#include <archive.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

// What is wrong with a package file's bytes, as far as they were read.
enum class PackageDamage {
    None,
    // A gzip member or a zip entry does not match its CRC-32 or length, or
    // its compressed data cannot be decoded.
    Checksum,
    // The file ends inside a gzip member.
    Truncated,
    // The archive cannot be read to its end: a header that fails its
    // checksum, a tar without its end-of-archive blocks, a zip without its
    // central directory, an entry whose data cannot be read.
    Unreadable,
    // Bytes after the last gzip member that are neither one nor padding, or
    // anything but zeros after the tar's end.
    TrailingData,
    // The file could not be read (an input/output error).
    ReadError,
    // No archive of its kind is recognised in the file.
    NotAnArchive,
    // A Linux package that is not gzip compressed (a plain tar carries no
    // checksum of its data).
    NotGzip,
    // A zip local header that does not agree with its central directory.
    Headers,
    // Zip entries that share bytes, or reach into the central directory.
    Layout,
    // A zip entry that readers take for different things, or cannot read
    // (DamageText names it and says why).
    ZipEntry,
    // An entry that breaks the entry rules (DamageText names it).
    Entry,
    // The bytes read are not those the package's check read.
    Changed,
};

class PackageReader {
public:
    // Opens `path` as a zip archive, or as a gzip-compressed tar archive.
    PackageReader(const std::string& path, bool zip);
    // The same, reading the file through its open descriptor.
    PackageReader(const PackageFile& file, bool zip);
    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    // The file opened and its archive format was recognised.
    bool Opened() const { return opened_; }
    archive* Get() const { return archive_; }
    const std::string& Path() const { return file_->Path(); }

    // The next entry: ARCHIVE_OK with an entry that keeps the entry rules,
    // ARCHIVE_EOF at the archive's end, otherwise ARCHIVE_FATAL and
    // Damage() says what is wrong.
    int NextHeader(struct archive_entry** entry);
    // One data block of the current entry, as archive_read_data_block:
    // ARCHIVE_OK, ARCHIVE_EOF at the entry's end, otherwise ARCHIVE_FATAL
    // and Damage() says what is wrong.
    int ReadDataBlock(const void** block, size_t* size, la_int64_t* offset);
    // Up to `size` bytes of the current entry, as archive_read_data: their
    // count, 0 at the entry's end, -1 when the package is damaged.
    la_ssize_t ReadData(void* buffer, size_t size);

    // Reads what is left of the compressed stream once the archive has
    // ended (or failed, to learn whether the file is damaged), checks every
    // gzip member met and, when the archive ended, what follows its end.
    // True when nothing is damaged.
    bool ReadToEnd();

    // The digest a reading of the whole file must end with: another one is
    // damage (PackageDamage::Changed). Set before anything is read.
    void ExpectDigest(const PackageDigest& digest);
    // The digest of the whole file, once a tar package was read to its end.
    std::optional<PackageDigest> Digest() const;

    PackageDamage Damage() const;
    // The damage as the words that follow the file's name ("is damaged
    // (its checksum does not match)"); empty when there is none.
    std::string DamageText() const;
    // Bytes of the file consumed so far, and its size (0 when unknown).
    uint64_t BytesRead() const;
    uint64_t FileSize() const { return fileSize_; }

    class Stream;
    class ZipSource;

private:
    void Open(bool zip);
    // Notes damage found by the reader itself (the stream's comes first).
    void Fail(PackageDamage damage, std::string detail = {});
    // A failing libarchive status as damage: the stream's, or `otherwise`.
    int Failed(PackageDamage otherwise);
    // Gives the zip entry in hand the name the central directory holds;
    // false when it is not the entry the directory lists next.
    bool TakeZipName(archive_entry* entry);

    std::unique_ptr<PackageFile> ownFile_; // when opened by path
    const PackageFile* file_ = nullptr;
    archive* archive_ = nullptr;
    std::unique_ptr<Stream> stream_;     // the gzip tar; null for zip
    std::unique_ptr<ZipSource> zipSource_;
    bool opened_ = false;
    bool zip_ = false;
    // A header was handed out and its data may be left unread.
    bool inEntry_ = false;
    // The size the entry in hand gives itself (-1: none).
    la_int64_t entrySize_ = -1;
    // The tar's end was met, at this offset of the decoded stream.
    bool ended_ = false;
    uint64_t archiveEnd_ = 0;
    PackageDamage damage_ = PackageDamage::None;
    std::string damageDetail_;
    uint64_t fileSize_ = 0;
    PackageEntryRules rules_;
    // A zip's entries as its central directory lists them, in the order
    // libarchive hands them out, and the next one.
    std::vector<ZipEntryName> zipEntries_;
    size_t nextZipEntry_ = 0;
};

} // namespace Qrv::Tavrolix::InstallerLib
