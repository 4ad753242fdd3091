#include "ZipHeaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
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
// The zip64 end record's own size field counts what follows its first 12 bytes.
constexpr uint64_t kZip64EndLead = 12;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
// A directory entry with the longest name, extra field and comment.
constexpr uint64_t kLongestCentral = kCentralSize + 3 * 0xffff;
constexpr uint64_t kLongestDescriptor = 24;
constexpr uint16_t kZip64Extra = 0x0001;
// Info-ZIP's Unicode path field: a second name, in UTF-8.
constexpr uint16_t kUnicodePathExtra = 0x7075;
// The ASi Unix field: a mode, which unzip reads when the attributes give none.
constexpr uint16_t kAsiUnixExtra = 0x756e;
constexpr size_t kAsiModeAt = 4;
constexpr uint16_t kEncryptedFlag = 0x0001;
constexpr uint16_t kDescriptorFlag = 0x0008;
constexpr uint16_t kStrongEncryptionFlag = 0x0040;
constexpr uint16_t kUtf8Flag = 0x0800;
// The flags that change how an entry is read: readers take them from
// either header, so both must give them alike.
constexpr uint16_t kReadingFlags = kEncryptedFlag | kDescriptorFlag | kStrongEncryptionFlag | kUtf8Flag;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kAesMethod = 99;
// unzip 6.00 reads entries that need version 4.6 of the format or less.
constexpr unsigned kNewestVersionRead = 46;
constexpr unsigned kUnixHost = 3;
constexpr uint32_t kDosFolderAttribute = 0x10;
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixFolder = 0040000;
constexpr uint32_t kUnixLink = 0120000;
constexpr uint32_t kAllOnes32 = 0xffffffff;
constexpr uint16_t kAllOnes16 = 0xffff;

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

// `size` bytes of the file at `offset` into `bytes`; false when they cannot
// all be read. Every caller asks for a size it has bounded itself.
bool ReadRange(const PackageFile& file, uint64_t offset, size_t size, std::vector<unsigned char>& bytes)
{
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = file.ReadAt(bytes.data() + done, size - done, offset + done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// What an entry's header says of its data.
struct EntryFacts {
    uint16_t flags = 0;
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
    facts.flags = U16(p + 2);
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

// The lengths a data descriptor after an entry's data may have (with or
// without its signature, with 32- or 64-bit sizes) that give the
// directory's values, shortest first; none when no descriptor does. Two
// when the bytes read both ways (a 64-bit one of small sizes).
std::vector<uint64_t> DescriptorLengths(const std::vector<unsigned char>& d, const EntryFacts& central)
{
    std::vector<uint64_t> lengths;
    for (const size_t start : {size_t {4}, size_t {0}}) {
        if (start == 4 && (d.size() < 4 || U32(d.data()) != kDescriptorSignature)) {
            continue;
        }
        if (d.size() >= start + 12 && U32(&d[start]) == central.crc && U32(&d[start + 4]) == central.compressed &&
            U32(&d[start + 8]) == central.uncompressed) {
            lengths.push_back(start + 12);
        }
        if (d.size() >= start + 20 && U32(&d[start]) == central.crc && U64(&d[start + 4]) == central.compressed &&
            U64(&d[start + 12]) == central.uncompressed) {
            lengths.push_back(start + 20);
        }
        if (!lengths.empty()) {
            break;
        }
    }
    return lengths;
}

// Whether an extra field holds a field `id` that `test` takes (given its
// data and their length); false for a field list that does not parse.
template <typename Test>
bool HasExtra(const unsigned char* extra, size_t length, uint16_t id, Test test)
{
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t fieldId = U16(extra + at);
        const uint16_t size = U16(extra + at + 2);
        if (at + 4 + size > length) {
            return false;
        }
        if (fieldId == id && test(extra + at + 4, size)) {
            return true;
        }
        at += 4 + size;
    }
    return false;
}

// What an entry's extra field makes of it besides its headers: a second
// name, or a link's mode; Agree when neither.
ZipHeaders ExtraAgrees(const unsigned char* extra, size_t length)
{
    if (HasExtra(extra, length, kUnicodePathExtra, [](const unsigned char*, size_t) { return true; })) {
        return ZipHeaders::SecondName;
    }
    if (HasExtra(extra, length, kAsiUnixExtra, [](const unsigned char* data, size_t size) {
            return size >= kAsiModeAt + 2 && (U16(data + kAsiModeAt) & kUnixTypeMask) == kUnixLink;
        })) {
        return ZipHeaders::Link;
    }
    return ZipHeaders::Agree;
}

// Where an entry's bytes lie: its local header's start, and where its data
// ends, or its descriptor (each length it may have).
struct Extent {
    uint64_t start = 0;
    std::vector<uint64_t> ends;
};

// Holds an entry's local header against its directory entry; on agreement
// `ends` are where the entry's data (and descriptor) may end.
ZipHeaders LocalAgrees(const PackageFile& file, const std::vector<unsigned char>& name, const EntryFacts& central,
                       uint64_t directoryOffset, std::vector<uint64_t>& ends)
{
    if (central.localOffset > directoryOffset || directoryOffset - central.localOffset < kLocalSize) {
        return ZipHeaders::Overlap;
    }
    std::vector<unsigned char> fixed;
    if (!ReadRange(file, central.localOffset, kLocalSize, fixed)) {
        return ZipHeaders::ReadError;
    }
    const unsigned char* h = fixed.data();
    if (U32(h) != kLocalSignature) {
        return ZipHeaders::Disagree;
    }
    EntryFacts local = SharedFields(h + 4);
    const uint16_t localNameLength = local.nameLength;
    const uint16_t extraLength = local.extraLength;
    const uint64_t dataStart = central.localOffset + kLocalSize + localNameLength + extraLength;
    if (localNameLength != name.size() || (local.flags & kReadingFlags) != (central.flags & kReadingFlags)) {
        return ZipHeaders::Disagree;
    }
    if (dataStart > directoryOffset || central.compressed > directoryOffset - dataStart) {
        return ZipHeaders::Overlap;
    }
    std::vector<unsigned char> variable;
    if (!ReadRange(file, central.localOffset + kLocalSize, localNameLength + extraLength, variable)) {
        return ZipHeaders::ReadError;
    }
    if (!std::equal(name.begin(), name.end(), variable.begin()) || local.method != central.method ||
        !ApplyZip64(variable.data() + name.size(), extraLength, true, U32(h + 18), U32(h + 22), 0, local)) {
        return ZipHeaders::Disagree;
    }
    // A reader of the local header alone finds its extra field there.
    if (const ZipHeaders extra = ExtraAgrees(variable.data() + name.size(), extraLength); extra != ZipHeaders::Agree) {
        return extra;
    }
    const uint64_t dataEnd = dataStart + central.compressed;
    if ((local.flags & kDescriptorFlag) == 0) {
        const bool same = local.crc == central.crc && local.compressed == central.compressed &&
                          local.uncompressed == central.uncompressed;
        ends = {dataEnd};
        return same ? ZipHeaders::Agree : ZipHeaders::Disagree;
    }
    // With a data descriptor the local header may leave the values out
    // (zeros); those it gives must match, and so must the descriptor.
    if ((local.crc != 0 && local.crc != central.crc) || (local.compressed != 0 && local.compressed != central.compressed) ||
        (local.uncompressed != 0 && local.uncompressed != central.uncompressed)) {
        return ZipHeaders::Disagree;
    }
    std::vector<unsigned char> descriptor;
    if (!ReadRange(file, dataEnd, static_cast<size_t>(std::min<uint64_t>(kLongestDescriptor, directoryOffset - dataEnd)),
                   descriptor)) {
        return ZipHeaders::ReadError;
    }
    const std::vector<uint64_t> lengths = DescriptorLengths(descriptor, central);
    if (lengths.empty()) {
        // None that fits before the directory gives its values.
        return ZipHeaders::Disagree;
    }
    ends.clear();
    for (const uint64_t length : lengths) {
        ends.push_back(dataEnd + length);
    }
    return ZipHeaders::Agree;
}

// The kind an entry's directory record gives it, held against its name.
ZipHeaders KindAgrees(const unsigned char* c, const EntryFacts& central, const std::vector<unsigned char>& name)
{
    const unsigned host = c[5];
    const uint32_t external = U32(c + 38);
    const bool folderByName = !name.empty() && name.back() == '/';
    const bool folderByAttributes = (external & kDosFolderAttribute) != 0 ||
                                    (host == kUnixHost && ((external >> 16) & kUnixTypeMask) == kUnixFolder);
    if (folderByAttributes && !folderByName) {
        return ZipHeaders::FolderByAttributes;
    }
    // unzip makes a link of this mode under Unix, VMS, Atari, BeOS and
    // AtheOS, libarchive under Unix: under any system it is one.
    if (((external >> 16) & kUnixTypeMask) == kUnixLink) {
        return ZipHeaders::Link;
    }
    // A folder's data, if any, decodes to nothing (deflate writes two bytes).
    if (folderByName && (central.uncompressed != 0 || (central.method == kStored && central.compressed != 0))) {
        return ZipHeaders::FolderWithData;
    }
    return ZipHeaders::Agree;
}

// Whether unzip writes the name as another: it drops each byte that is
// neither printable ASCII nor one of 128 to 254, and, from a file's name,
// a last ";" followed by digits only; a file named "." it names "_".
bool UnzipRewrites(const std::vector<unsigned char>& name)
{
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f || c == 0xff; })) {
        return true;
    }
    if (name.empty() || name.back() == '/') {
        return false;
    }
    const auto slash = std::find(name.rbegin(), name.rend(), '/');
    if (slash - name.rbegin() == 1 && name.back() == '.') {
        return true;
    }
    const auto semicolon = std::find(name.rbegin(), slash, ';');
    return semicolon != slash && std::all_of(name.rbegin(), semicolon, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

ZipCheck Verdict(ZipHeaders verdict, const std::vector<unsigned char>& name = {})
{
    return ZipCheck {verdict, std::string(name.begin(), name.end()), {}};
}

} // namespace

ZipCheck CheckZipHeaders(const PackageFile& file)
{
    const uint64_t size = file.Size();
    if (size < kEndSize) {
        return Verdict(ZipHeaders::NoEndRecord);
    }
    const uint64_t tailLength = std::min(size, kEndSize + kMaxComment);
    const uint64_t tailStart = size - tailLength;
    std::vector<unsigned char> tail;
    if (!ReadRange(file, tailStart, static_cast<size_t>(tailLength), tail)) {
        return Verdict(ZipHeaders::ReadError);
    }
    // The end record: the last signature, which unzip takes whatever it
    // claims. It must be one that libarchive takes too, a whole record
    // whose comment ends the file.
    size_t found = 0;
    bool hasEnd = false;
    for (size_t i = static_cast<size_t>(tailLength - 4) + 1; i-- > 0;) {
        if (U32(tail.data() + i) == kEndSignature) {
            found = i;
            hasEnd = true;
            break;
        }
    }
    if (!hasEnd) {
        return Verdict(ZipHeaders::NoEndRecord);
    }
    if (tailLength - found < kEndSize || U16(tail.data() + found + 20) != tailLength - found - kEndSize) {
        return Verdict(ZipHeaders::EndRecord);
    }
    // Nor may it lie in the comment of an earlier one (another zip's end
    // put in a comment): a reader that takes the earlier would judge
    // another archive. One that its own data holds (an inner zip, stored)
    // claims no comment reaching so far.
    for (size_t i = found; i-- > 0;) {
        if (U32(tail.data() + i) == kEndSignature &&
            (found - i < kEndSize || i + kEndSize + U16(tail.data() + i + 20) > found)) {
            return Verdict(ZipHeaders::EndRecord);
        }
    }
    const uint64_t endAt = tailStart + found;
    const unsigned char* end = tail.data() + found;
    const uint16_t disk16 = U16(end + 4);
    const uint16_t directoryDisk16 = U16(end + 6);
    const uint16_t entriesHere16 = U16(end + 8);
    const uint16_t entries16 = U16(end + 10);
    const uint32_t directorySize32 = U32(end + 12);
    const uint32_t directoryOffset32 = U32(end + 16);
    uint64_t disk = disk16;
    uint64_t directoryDisk = directoryDisk16;
    uint64_t entriesHere = entriesHere16;
    uint64_t entries = entries16;
    uint64_t directorySize = directorySize32;
    uint64_t directoryOffset = directoryOffset32;
    // Where the directory must end: at the first end record.
    uint64_t directoryLimit = endAt;
    std::vector<unsigned char> locator;
    if (endAt >= kZip64LocatorSize && !ReadRange(file, endAt - kZip64LocatorSize, kZip64LocatorSize, locator)) {
        return Verdict(ZipHeaders::ReadError);
    }
    if (!locator.empty() && U32(locator.data()) == kZip64LocatorSignature) {
        // A zip64 end record: readers that see its locator take its values,
        // others the 32-bit ones, so each of those must be all ones or the same.
        const uint64_t zip64EndAt = U64(locator.data() + 8);
        const uint64_t locatorAt = endAt - kZip64LocatorSize;
        if (U32(locator.data() + 4) != 0 || U32(locator.data() + 16) != 1 || zip64EndAt > locatorAt ||
            locatorAt - zip64EndAt < kZip64EndSize) {
            return Verdict(ZipHeaders::NoDirectory);
        }
        std::vector<unsigned char> zip64End;
        if (!ReadRange(file, zip64EndAt, kZip64EndSize, zip64End)) {
            return Verdict(ZipHeaders::ReadError);
        }
        const unsigned char* z = zip64End.data();
        if (U32(z) != kZip64EndSignature || U64(z + 4) != locatorAt - zip64EndAt - kZip64EndLead) {
            return Verdict(ZipHeaders::NoDirectory);
        }
        disk = U32(z + 16);
        directoryDisk = U32(z + 20);
        entriesHere = U64(z + 24);
        entries = U64(z + 32);
        directorySize = U64(z + 40);
        directoryOffset = U64(z + 48);
        directoryLimit = zip64EndAt;
        const auto same16 = [](uint16_t narrow, uint64_t wide) { return narrow == kAllOnes16 || narrow == wide; };
        const auto same32 = [](uint32_t narrow, uint64_t wide) { return narrow == kAllOnes32 || narrow == wide; };
        if (!same16(disk16, disk) || !same16(directoryDisk16, directoryDisk) || !same16(entriesHere16, entriesHere) ||
            !same16(entries16, entries) || !same32(directorySize32, directorySize) ||
            !same32(directoryOffset32, directoryOffset)) {
            return Verdict(ZipHeaders::NoDirectory);
        }
    } else if (entries16 == kAllOnes16 || entriesHere16 == kAllOnes16 || directorySize32 == kAllOnes32 ||
               directoryOffset32 == kAllOnes32) {
        return Verdict(ZipHeaders::NoDirectory);
    }
    // The directory ends where the end records start: a reader that finds
    // a gap takes it for bytes put before the archive and moves every
    // offset by it. And its size is one its count of entries can take.
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries || directoryOffset > directoryLimit ||
        directorySize != directoryLimit - directoryOffset || entries > directorySize / kCentralSize ||
        entries < (directorySize + kLongestCentral - 1) / kLongestCentral) {
        return Verdict(ZipHeaders::NoDirectory);
    }
    // Each entry's header, data and descriptor, as [start, end) of the
    // file, with its name and size.
    struct Placed {
        Extent extent;
        ZipEntryName entry;
    };
    std::vector<Placed> placed;
    std::vector<unsigned char> fixed;
    std::vector<unsigned char> name;
    std::vector<unsigned char> extra;
    uint64_t at = 0;
    for (uint64_t n = 0; n < entries; ++n) {
        // The directory ends before its count of entries.
        if (at == directorySize) {
            return Verdict(ZipHeaders::Count);
        }
        // A record that is none: the directory is not what its end record says.
        if (directorySize - at < kCentralSize) {
            return Verdict(ZipHeaders::NoDirectory);
        }
        if (!ReadRange(file, directoryOffset + at, kCentralSize, fixed)) {
            return Verdict(ZipHeaders::ReadError);
        }
        const unsigned char* c = fixed.data();
        if (U32(c) != kCentralSignature) {
            return Verdict(ZipHeaders::NoDirectory);
        }
        EntryFacts central = SharedFields(c + 6);
        const uint16_t commentLength = U16(c + 32);
        central.localOffset = U32(c + 42);
        const uint64_t length = kCentralSize + central.nameLength + central.extraLength + commentLength;
        if (directorySize - at < length) {
            return Verdict(ZipHeaders::NoDirectory);
        }
        if (!ReadRange(file, directoryOffset + at + kCentralSize, central.nameLength, name) ||
            !ReadRange(file, directoryOffset + at + kCentralSize + central.nameLength, central.extraLength, extra)) {
            return Verdict(ZipHeaders::ReadError);
        }
        if (!ApplyZip64(extra.data(), extra.size(), false, U32(c + 20), U32(c + 24), U32(c + 42), central)) {
            return Verdict(ZipHeaders::NoDirectory);
        }
        if (const auto nul = std::find(name.begin(), name.end(), 0); nul != name.end()) {
            return Verdict(ZipHeaders::NulInName, std::vector<unsigned char>(name.begin(), nul));
        }
        if ((central.flags & kUtf8Flag) == 0 &&
            std::any_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x80; })) {
            return Verdict(ZipHeaders::NameNotUtf8, name);
        }
        if (UnzipRewrites(name)) {
            return Verdict(ZipHeaders::NameRewritten, name);
        }
        if (const ZipHeaders second = ExtraAgrees(extra.data(), extra.size()); second != ZipHeaders::Agree) {
            return Verdict(second, name);
        }
        if ((central.flags & (kEncryptedFlag | kStrongEncryptionFlag)) != 0 || central.method == kAesMethod) {
            return Verdict(ZipHeaders::Encrypted, name);
        }
        if ((central.method != kStored && central.method != kDeflated) || c[6] > kNewestVersionRead) {
            return Verdict(ZipHeaders::Unsupported, name);
        }
        if (const ZipHeaders kind = KindAgrees(c, central, name); kind != ZipHeaders::Agree) {
            return Verdict(kind, name);
        }
        std::vector<uint64_t> ends;
        if (const ZipHeaders local = LocalAgrees(file, name, central, directoryOffset, ends); local != ZipHeaders::Agree) {
            const bool named = local == ZipHeaders::Overlap || local == ZipHeaders::Link || local == ZipHeaders::SecondName;
            return Verdict(local, named ? name : std::vector<unsigned char> {});
        }
        placed.push_back({{central.localOffset, std::move(ends)}, {std::string(name.begin(), name.end()), central.uncompressed}});
        at += length;
    }
    // The directory holds its entries and nothing else.
    if (at != directorySize) {
        return Verdict(ZipHeaders::Count);
    }
    // The entries lie one after the other from the file's start to the
    // directory. No two share a byte: unzip refuses such a file
    // ("overlapped components") once it has written the entries before,
    // and libarchive takes two directory entries of one local header as
    // one entry. And no byte lies between them that no entry holds.
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.extent.start < b.extent.start; });
    uint64_t reached = 0;
    std::vector<uint64_t> reachedOneOf {0};
    for (const Placed& p : placed) {
        if (p.extent.start < reached) {
            return Verdict(ZipHeaders::Overlap);
        }
        if (std::find(reachedOneOf.begin(), reachedOneOf.end(), p.extent.start) == reachedOneOf.end()) {
            return Verdict(ZipHeaders::Unaccounted);
        }
        reached = p.extent.ends.front();
        reachedOneOf = p.extent.ends;
    }
    if (std::find(reachedOneOf.begin(), reachedOneOf.end(), directoryOffset) == reachedOneOf.end()) {
        return Verdict(ZipHeaders::Unaccounted);
    }
    ZipCheck check = Verdict(ZipHeaders::Agree);
    check.entries.reserve(placed.size());
    for (Placed& p : placed) {
        check.entries.push_back(std::move(p.entry));
    }
    return check;
}

} // namespace Qrv::Tavrolix::InstallerLib
