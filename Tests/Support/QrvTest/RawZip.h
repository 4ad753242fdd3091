#pragma once
// Zip files laid out byte by byte, for the tests and fuzz targets that hold
// a zip's reading against what unzip and libarchive make of it: the fields a
// zip writer library keeps sound (attributes, the system that made an entry,
// flags, where each directory record points) are the caller's here. Entries
// are stored, not compressed. The programs that include this link zlib.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QrvTest {

struct RawZipEntry {
    std::string name;
    std::string data;
    // The system that made the entry (3: Unix, 0: MS-DOS) and its external
    // attributes (a Unix mode in the upper half, MS-DOS attributes below).
    std::uint8_t host = 3;
    std::uint32_t attributes = 0100644u << 16;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint8_t versionNeeded = 20;
    // The extra field, the same in both headers.
    std::string extra {};
};

// The attributes of a Unix folder, as zip programs write them.
inline constexpr std::uint32_t kRawZipFolder = (040755u << 16) | 0x10;

namespace RawZipDetail {

inline void Put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8 & 0xff);
}

inline void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

inline std::uint32_t Crc(const std::string& data)
{
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The fields a local header and a directory record share, from the version
// needed to extract on.
inline void Shared(std::string& out, const RawZipEntry& e)
{
    Put16(out, e.versionNeeded);
    Put16(out, e.flags);
    Put16(out, e.method);
    Put16(out, 0);      // time
    Put16(out, 0x21);   // date: 1980-01-01
    Put32(out, Crc(e.data));
    Put32(out, static_cast<std::uint32_t>(e.data.size()));
    Put32(out, static_cast<std::uint32_t>(e.data.size()));
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, static_cast<std::uint32_t>(e.extra.size()));
}

} // namespace RawZipDetail

// A local header, its name included, for the entry's data.
inline std::string ZipLocalHeader(const RawZipEntry& e)
{
    std::string out;
    RawZipDetail::Put32(out, 0x04034b50);
    RawZipDetail::Shared(out, e);
    return out + e.name + e.extra;
}

// The directory record of the entry whose local header is at `offset`.
inline std::string ZipDirectoryRecord(const RawZipEntry& e, std::uint32_t offset)
{
    std::string out;
    RawZipDetail::Put32(out, 0x02014b50);
    RawZipDetail::Put16(out, static_cast<std::uint32_t>(e.host) << 8 | 20);
    RawZipDetail::Shared(out, e);
    RawZipDetail::Put16(out, 0); // comment
    RawZipDetail::Put16(out, 0); // disk
    RawZipDetail::Put16(out, 0); // internal attributes
    RawZipDetail::Put32(out, e.attributes);
    RawZipDetail::Put32(out, offset);
    return out + e.name + e.extra;
}

// The end-of-directory record of `entries` records, `size` bytes at `offset`,
// claiming a comment of `commentLength` bytes (which the caller appends).
inline std::string ZipEndRecord(std::uint32_t entries, std::uint32_t size, std::uint32_t offset,
                                std::uint16_t commentLength = 0)
{
    std::string out;
    RawZipDetail::Put32(out, 0x06054b50);
    RawZipDetail::Put16(out, 0);
    RawZipDetail::Put16(out, 0);
    RawZipDetail::Put16(out, entries);
    RawZipDetail::Put16(out, entries);
    RawZipDetail::Put32(out, size);
    RawZipDetail::Put32(out, offset);
    RawZipDetail::Put16(out, commentLength);
    return out;
}

// One field of an extra field: its id, its size and its data.
inline std::string ZipExtraField(std::uint16_t id, const std::string& data)
{
    std::string out;
    RawZipDetail::Put16(out, id);
    RawZipDetail::Put16(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

// The end records of a zip64 file whose zip64 end record lies at `at`,
// claiming `entries` records of `size` bytes at `offset`: that record, its
// locator and an end record whose fields all point to them.
inline std::string Zip64EndRecords(std::uint64_t at, std::uint64_t entries, std::uint64_t size, std::uint64_t offset)
{
    const auto put64 = [](std::string& out, std::uint64_t value) {
        RawZipDetail::Put32(out, static_cast<std::uint32_t>(value));
        RawZipDetail::Put32(out, static_cast<std::uint32_t>(value >> 32));
    };
    std::string out;
    RawZipDetail::Put32(out, 0x06064b50);
    put64(out, 44); // the size of what follows
    RawZipDetail::Put16(out, 45);
    RawZipDetail::Put16(out, 45);
    RawZipDetail::Put32(out, 0); // disks
    RawZipDetail::Put32(out, 0);
    put64(out, entries);
    put64(out, entries);
    put64(out, size);
    put64(out, offset);
    RawZipDetail::Put32(out, 0x07064b50);
    RawZipDetail::Put32(out, 0);
    put64(out, at);
    RawZipDetail::Put32(out, 1);
    return out + ZipEndRecord(0xffff, 0xffffffff, 0xffffffff);
}

// A whole zip: each entry's local header and data in turn, then the
// directory and its end record, and the comment.
inline std::string RawZip(const std::vector<RawZipEntry>& entries, const std::string& comment = {})
{
    std::string body;
    std::string directory;
    for (const RawZipEntry& e : entries) {
        directory += ZipDirectoryRecord(e, static_cast<std::uint32_t>(body.size()));
        body += ZipLocalHeader(e) + e.data;
    }
    return body + directory +
           ZipEndRecord(static_cast<std::uint32_t>(entries.size()), static_cast<std::uint32_t>(directory.size()),
                        static_cast<std::uint32_t>(body.size()), static_cast<std::uint16_t>(comment.size())) +
           comment;
}

} // namespace QrvTest
