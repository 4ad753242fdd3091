#include "ZipHeaders.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr uint64_t kEndSize = 22;
constexpr uint64_t kMaxComment = 0xffff;
constexpr uint64_t kZip64LocatorSize = 20;
constexpr uint64_t kZip64EndSize = 56;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kLongestDescriptor = 24;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint16_t kDescriptorFlag = 0x0008;
constexpr uint32_t kAllOnes32 = 0xffffffff;

uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const unsigned char* p)
{
    return static_cast<uint32_t>(U16(p)) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

uint64_t U64(const unsigned char* p)
{
    return static_cast<uint64_t>(U32(p)) | static_cast<uint64_t>(U32(p + 4)) << 32;
}

// `size` bytes of the file at `offset`; empty when they cannot all be read.
std::optional<std::vector<unsigned char>> ReadRange(const PackageFile& file, uint64_t offset, uint64_t size)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = file.ReadAt(bytes.data() + done, bytes.size() - done, offset + done);
        if (n <= 0) {
            return std::nullopt;
        }
        done += static_cast<size_t>(n);
    }
    return bytes;
}

// What an entry's header says of its data.
struct EntryFacts {
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint64_t localOffset = 0;
};

// The fields a local header and a directory entry share, laid out alike
// from the version needed to extract on (bytes 4 and 6 of each).
EntryFacts SharedFields(const unsigned char* versionNeeded)
{
    const unsigned char* p = versionNeeded;
    EntryFacts facts;
    facts.method = U16(p + 4);
    facts.crc = U32(p + 10);
    facts.compressed = U32(p + 14);
    facts.uncompressed = U32(p + 18);
    facts.nameLength = U16(p + 22);
    facts.extraLength = U16(p + 24);
    return facts;
}

// The ZIP64 extra field holds the 64-bit values of the fields whose 32-bit
// value is all ones, in this order. False when it is missing or too short.
bool ApplyZip64(const unsigned char* extra, size_t length, bool local, uint32_t compressed32, uint32_t uncompressed32,
                uint32_t offset32, EntryFacts& facts)
{
    const bool wantUncompressed = uncompressed32 == kAllOnes32;
    const bool wantCompressed = compressed32 == kAllOnes32;
    const bool wantOffset = !local && offset32 == kAllOnes32;
    if (!wantUncompressed && !wantCompressed && !wantOffset) {
        return true;
    }
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t id = U16(extra + at);
        const uint16_t size = U16(extra + at + 2);
        if (at + 4 + size > length) {
            return false;
        }
        if (id == kZip64Extra) {
            const unsigned char* p = extra + at + 4;
            size_t left = size;
            for (auto [wanted, field] : {std::pair {wantUncompressed, &facts.uncompressed},
                                         std::pair {wantCompressed, &facts.compressed},
                                         std::pair {wantOffset, &facts.localOffset}}) {
                if (!wanted) {
                    continue;
                }
                if (left < 8) {
                    return false;
                }
                *field = U64(p);
                p += 8;
                left -= 8;
            }
            return true;
        }
        at += 4 + size;
    }
    return false;
}

// Whether the data descriptor after an entry's data (with or without its
// signature, with 32- or 64-bit sizes) gives the directory's values.
bool DescriptorAgrees(const std::vector<unsigned char>& d, const EntryFacts& central)
{
    for (const size_t start : {size_t {4}, size_t {0}}) {
        if (start == 4 && (d.size() < 4 || U32(d.data()) != kDescriptorSignature)) {
            continue;
        }
        if (d.size() >= start + 12 && U32(&d[start]) == central.crc && U32(&d[start + 4]) == central.compressed &&
            U32(&d[start + 8]) == central.uncompressed) {
            return true;
        }
        if (d.size() >= start + 20 && U32(&d[start]) == central.crc && U64(&d[start + 4]) == central.compressed &&
            U64(&d[start + 12]) == central.uncompressed) {
            return true;
        }
    }
    return false;
}

ZipHeaders LocalAgrees(const PackageFile& file, const unsigned char* name, size_t nameLength, const EntryFacts& central,
                       uint64_t directoryOffset)
{
    if (central.localOffset > directoryOffset || directoryOffset - central.localOffset < kLocalSize) {
        return ZipHeaders::Disagree;
    }
    const auto fixed = ReadRange(file, central.localOffset, kLocalSize);
    if (!fixed) {
        return ZipHeaders::ReadError;
    }
    const unsigned char* h = fixed->data();
    if (U32(h) != kLocalSignature) {
        return ZipHeaders::Disagree;
    }
    const uint16_t flags = U16(h + 6);
    EntryFacts local = SharedFields(h + 4);
    const uint16_t localNameLength = local.nameLength;
    const uint16_t extraLength = local.extraLength;
    const uint64_t dataStart = central.localOffset + kLocalSize + localNameLength + extraLength;
    if (localNameLength != nameLength || dataStart > directoryOffset || central.compressed > directoryOffset - dataStart) {
        return ZipHeaders::Disagree;
    }
    const auto variable = ReadRange(file, central.localOffset + kLocalSize, localNameLength + extraLength);
    if (!variable) {
        return ZipHeaders::ReadError;
    }
    if (std::memcmp(variable->data(), name, nameLength) != 0 || local.method != central.method ||
        !ApplyZip64(variable->data() + nameLength, extraLength, true, U32(h + 18), U32(h + 22), 0, local)) {
        return ZipHeaders::Disagree;
    }
    if ((flags & kDescriptorFlag) == 0) {
        const bool same = local.crc == central.crc && local.compressed == central.compressed &&
                          local.uncompressed == central.uncompressed;
        return same ? ZipHeaders::Agree : ZipHeaders::Disagree;
    }
    // With a data descriptor the local header may leave the values out
    // (zeros); those it gives must match, and so must the descriptor.
    if ((local.crc != 0 && local.crc != central.crc) || (local.compressed != 0 && local.compressed != central.compressed) ||
        (local.uncompressed != 0 && local.uncompressed != central.uncompressed)) {
        return ZipHeaders::Disagree;
    }
    const uint64_t descriptorAt = dataStart + central.compressed;
    const auto descriptor =
        ReadRange(file, descriptorAt, std::min<uint64_t>(kLongestDescriptor, directoryOffset - descriptorAt));
    if (!descriptor) {
        return ZipHeaders::ReadError;
    }
    return DescriptorAgrees(*descriptor, central) ? ZipHeaders::Agree : ZipHeaders::Disagree;
}

} // namespace

ZipHeaders CheckZipHeaders(const PackageFile& file)
{
    const uint64_t size = file.Size();
    if (size < kEndSize) {
        return ZipHeaders::NoDirectory;
    }
    const uint64_t tailLength = std::min(size, kEndSize + kMaxComment);
    const uint64_t tailStart = size - tailLength;
    const auto tail = ReadRange(file, tailStart, tailLength);
    if (!tail) {
        return ZipHeaders::ReadError;
    }
    // The end record: the last signature whose comment ends the file.
    std::optional<uint64_t> found;
    for (uint64_t i = tailLength - kEndSize + 1; i-- > 0;) {
        const unsigned char* p = tail->data() + i;
        if (U32(p) == kEndSignature && U16(p + 20) == tailLength - i - kEndSize) {
            found = i;
            break;
        }
    }
    if (!found) {
        return ZipHeaders::NoDirectory;
    }
    const uint64_t endAt = tailStart + *found;
    const unsigned char* end = tail->data() + *found;
    uint64_t disk = U16(end + 4);
    uint64_t directoryDisk = U16(end + 6);
    uint64_t entriesHere = U16(end + 8);
    uint64_t entries = U16(end + 10);
    uint64_t directorySize = U32(end + 12);
    uint64_t directoryOffset = U32(end + 16);
    uint64_t directoryLimit = endAt;
    if (entries == 0xffff || entriesHere == 0xffff || directorySize == kAllOnes32 || directoryOffset == kAllOnes32) {
        if (endAt < kZip64LocatorSize) {
            return ZipHeaders::NoDirectory;
        }
        const auto locator = ReadRange(file, endAt - kZip64LocatorSize, kZip64LocatorSize);
        if (!locator || U32(locator->data()) != kZip64LocatorSignature) {
            return locator ? ZipHeaders::NoDirectory : ZipHeaders::ReadError;
        }
        const uint64_t zip64EndAt = U64(locator->data() + 8);
        if (zip64EndAt > endAt - kZip64LocatorSize || endAt - kZip64LocatorSize - zip64EndAt < kZip64EndSize) {
            return ZipHeaders::NoDirectory;
        }
        const auto zip64End = ReadRange(file, zip64EndAt, kZip64EndSize);
        if (!zip64End || U32(zip64End->data()) != kZip64EndSignature) {
            return zip64End ? ZipHeaders::NoDirectory : ZipHeaders::ReadError;
        }
        const unsigned char* z = zip64End->data();
        disk = U32(z + 16);
        directoryDisk = U32(z + 20);
        entriesHere = U64(z + 24);
        entries = U64(z + 32);
        directorySize = U64(z + 40);
        directoryOffset = U64(z + 48);
        directoryLimit = zip64EndAt;
    }
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries || directoryOffset > directoryLimit ||
        directorySize > directoryLimit - directoryOffset || entries > directorySize / kCentralSize) {
        return ZipHeaders::NoDirectory;
    }
    const auto directory = ReadRange(file, directoryOffset, directorySize);
    if (!directory) {
        return ZipHeaders::ReadError;
    }
    const unsigned char* d = directory->data();
    uint64_t at = 0;
    for (uint64_t n = 0; n < entries; ++n) {
        if (directorySize - at < kCentralSize || U32(d + at) != kCentralSignature) {
            return ZipHeaders::Disagree;
        }
        const unsigned char* c = d + at;
        EntryFacts central = SharedFields(c + 6);
        const uint16_t nameLength = central.nameLength;
        const uint16_t extraLength = central.extraLength;
        const uint16_t commentLength = U16(c + 32);
        central.localOffset = U32(c + 42);
        const uint64_t length = kCentralSize + nameLength + extraLength + commentLength;
        if (directorySize - at < length ||
            !ApplyZip64(c + kCentralSize + nameLength, extraLength, false, U32(c + 20), U32(c + 24), U32(c + 42), central)) {
            return ZipHeaders::Disagree;
        }
        if (const ZipHeaders local = LocalAgrees(file, c + kCentralSize, nameLength, central, directoryOffset);
            local != ZipHeaders::Agree) {
            return local;
        }
        at += length;
    }
    // The directory holds its entries and nothing else.
    return at == directorySize ? ZipHeaders::Agree : ZipHeaders::Disagree;
}

} // namespace Qrv::Tavrolix::InstallerLib
