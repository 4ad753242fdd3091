#include "PackageReader.h"

#include "PackageContents.h"
#include "ZipHeaders.h"

#include <archive_entry.h>
#include <zlib.h>

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

constexpr size_t kInputSize = 64 * 1024;
constexpr size_t kOutputSize = 64 * 1024;
constexpr size_t kZipBlockSize = 10240;
constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;
// A tar archive ends with two blocks of zeros.
constexpr uint64_t kTarEndBlocks = 2 * 512;

// libarchive's warning that a name cannot be given in the character set
// names are read in (below): the name it gives, if any, is not the one the
// archive holds.
bool IsNameWarning(archive* a)
{
    const char* text = archive_error_string(a);
    return text != nullptr && std::strstr(text, " be converted from ") != nullptr;
}

// libarchive gives names in the calling thread's character set, converted
// from the UTF-8 that a pax header or a zip entry marked so holds, and in
// the C locale it gives none for a name beyond ASCII. A package is read
// under one character set whatever the program's locale is: UTF-8, which
// holds every name such an archive can hold, so that a name is judged and
// written the same by every tool. Where it is missing, every such name is
// one that cannot be read, and refused.
class NamesInUtf8 {
public:
    NamesInUtf8()
    {
        static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (utf8 != static_cast<locale_t>(nullptr)) {
            previous_ = ::uselocale(utf8);
        }
    }
    ~NamesInUtf8()
    {
        if (previous_ != static_cast<locale_t>(nullptr)) {
            ::uselocale(previous_);
        }
    }
    NamesInUtf8(const NamesInUtf8&) = delete;
    NamesInUtf8& operator=(const NamesInUtf8&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// The bytes of a tar package as libarchive reads them: the gzip members
// decoded one after the other, each checked by zlib against its trailer.
// Besides, what the archive's end is judged by: the count of decoded bytes
// and where the last one that is not zero ends; and the digest of the file.
class PackageReader::Stream {
public:
    explicit Stream(const PackageFile& file) : file_(file) {}
    ~Stream()
    {
        if (inflating_) {
            inflateEnd(&z_);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool Open()
    {
        if (!file_.Opened()) {
            Fail(PackageDamage::ReadError, file_.OpenError());
            return false;
        }
        if (!Fill()) {
            return false;
        }
        if (z_.avail_in < 2 || z_.next_in[0] != kGzipMagic0 || z_.next_in[1] != kGzipMagic1) {
            Fail(PackageDamage::NotGzip, 0);
            return false;
        }
        // 16 + the largest window: a gzip member, its header and trailer checked.
        if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
            Fail(PackageDamage::ReadError, ENOMEM);
            return false;
        }
        inflating_ = true;
        return true;
    }

    // The next decoded bytes: their count, 0 at the stream's end, -1 once
    // Damage() is set.
    la_ssize_t Next(const void** buffer)
    {
        if (damage_ != PackageDamage::None) {
            return -1;
        }
        if (finished_) {
            return 0;
        }
        for (;;) {
            if (z_.avail_in == 0 && !eof_ && !Fill()) {
                return -1;
            }
            if (betweenMembers_) {
                if (!StartNextMember()) {
                    return -1;
                }
                if (finished_) {
                    return 0;
                }
            }
            z_.next_out = output_.data();
            z_.avail_out = static_cast<uInt>(output_.size());
            const int rc = inflate(&z_, Z_NO_FLUSH);
            const size_t produced = output_.size() - z_.avail_out;
            if (rc == Z_STREAM_END) {
                // zlib has compared the member's CRC-32 and length with its trailer.
                betweenMembers_ = true;
            } else if (rc == Z_MEM_ERROR) {
                Fail(PackageDamage::ReadError, ENOMEM);
                return -1;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                Fail(PackageDamage::Checksum, 0);
                return -1;
            } else if (produced == 0 && z_.avail_in == 0 && eof_) {
                Fail(PackageDamage::Truncated, 0);
                return -1;
            }
            if (produced > 0) {
                Decoded(output_.data(), produced);
                *buffer = output_.data();
                return static_cast<la_ssize_t>(produced);
            }
        }
    }

    bool Drain()
    {
        const void* ignored = nullptr;
        while (Next(&ignored) > 0) {
        }
        return damage_ == PackageDamage::None;
    }

    void Expect(const PackageDigest& digest) { expected_ = digest; }
    std::optional<PackageDigest> Digest() const
    {
        return eof_ && damage_ == PackageDamage::None ? std::optional<PackageDigest>(digester_.Digest()) : std::nullopt;
    }
    PackageDamage Damage() const { return damage_; }
    int Errno() const { return errno_; }
    uint64_t Consumed() const { return read_ - z_.avail_in; }
    uint64_t DecodedBytes() const { return decoded_; }
    uint64_t LastNonZeroEnd() const { return lastNonZeroEnd_; }

private:
    // Reads more of the file once the input is used up; false on a read error.
    bool Fill()
    {
        if (eof_) {
            return true;
        }
        const ssize_t n = file_.ReadAt(input_.data(), input_.size(), read_);
        if (n < 0) {
            Fail(PackageDamage::ReadError, errno);
            return false;
        }
        digester_.Add(input_.data(), static_cast<size_t>(n));
        eof_ = n == 0;
        read_ += static_cast<uint64_t>(n);
        z_.next_in = input_.data();
        z_.avail_in = static_cast<uInt>(n);
        if (eof_ && expected_.has_value() && digester_.Digest() != *expected_) {
            Fail(PackageDamage::Changed, 0);
            return false;
        }
        return true;
    }

    void Decoded(const unsigned char* bytes, size_t size)
    {
        for (size_t i = size; i > 0; --i) {
            if (bytes[i - 1] != 0) {
                lastNonZeroEnd_ = decoded_ + i;
                break;
            }
        }
        decoded_ += size;
    }

    // After a member's end: the file ends (zero padding allowed, as gzip
    // takes it), or another member follows; anything else is damage.
    bool StartNextMember()
    {
        bool padding = false;
        for (;;) {
            while (z_.avail_in > 0 && *z_.next_in == 0) {
                ++z_.next_in;
                --z_.avail_in;
                padding = true;
            }
            if (z_.avail_in > 0) {
                break;
            }
            if (eof_) {
                finished_ = true;
                return true;
            }
            if (!Fill()) {
                return false;
            }
        }
        if (padding || *z_.next_in != kGzipMagic0) {
            Fail(PackageDamage::TrailingData, 0);
            return false;
        }
        inflateReset(&z_);
        betweenMembers_ = false;
        return true;
    }

    void Fail(PackageDamage damage, int error)
    {
        if (damage_ == PackageDamage::None) {
            damage_ = damage;
            errno_ = error;
        }
    }

    const PackageFile& file_;
    uint64_t read_ = 0;
    uint64_t decoded_ = 0;
    uint64_t lastNonZeroEnd_ = 0;
    bool eof_ = false;
    bool inflating_ = false;
    bool betweenMembers_ = false;
    bool finished_ = false;
    PackageDamage damage_ = PackageDamage::None;
    int errno_ = 0;
    PackageDigester digester_;
    std::optional<PackageDigest> expected_;
    z_stream z_ {};
    std::vector<unsigned char> input_ = std::vector<unsigned char>(kInputSize);
    std::vector<unsigned char> output_ = std::vector<unsigned char>(kOutputSize);
};

// The bytes of a zip package as libarchive's seekable zip reader asks for
// them, through the file's descriptor from an offset of its own.
class PackageReader::ZipSource {
public:
    explicit ZipSource(const PackageFile& file) : file_(file), size_(file.Size()) {}

    static la_ssize_t Read(archive* a, void* data, const void** buffer)
    {
        auto* self = static_cast<ZipSource*>(data);
        const ssize_t n = self->file_.ReadAt(self->block_.data(), self->block_.size(), self->offset_);
        if (n < 0) {
            archive_set_error(a, errno, "the package cannot be read");
            return -1;
        }
        self->offset_ += static_cast<uint64_t>(n);
        *buffer = self->block_.data();
        return n;
    }
    static la_int64_t Skip(archive*, void* data, la_int64_t request)
    {
        auto* self = static_cast<ZipSource*>(data);
        const uint64_t left = self->size_ > self->offset_ ? self->size_ - self->offset_ : 0;
        const auto skipped = std::min<uint64_t>(left, request > 0 ? static_cast<uint64_t>(request) : 0);
        self->offset_ += skipped;
        return static_cast<la_int64_t>(skipped);
    }
    static la_int64_t Seek(archive*, void* data, la_int64_t offset, int whence)
    {
        auto* self = static_cast<ZipSource*>(data);
        la_int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = static_cast<la_int64_t>(self->offset_);
        } else if (whence == SEEK_END) {
            base = static_cast<la_int64_t>(self->size_);
        }
        const la_int64_t target = base + offset;
        if (target < 0) {
            return ARCHIVE_FATAL;
        }
        self->offset_ = static_cast<uint64_t>(target);
        return target;
    }

private:
    const PackageFile& file_;
    uint64_t size_ = 0;
    uint64_t offset_ = 0;
    std::vector<char> block_ = std::vector<char>(kZipBlockSize);
};

namespace {

la_ssize_t ReadStream(archive* a, void* data, const void** buffer)
{
    auto* stream = static_cast<PackageReader::Stream*>(data);
    const la_ssize_t n = stream->Next(buffer);
    if (n < 0) {
        archive_set_error(a, EIO, "the package's compressed data is damaged or cannot be read");
    }
    return n;
}

} // namespace

PackageReader::PackageReader(const std::string& path, bool zip)
    : ownFile_(std::make_unique<PackageFile>(path)), file_(ownFile_.get())
{
    Open(zip);
}

PackageReader::PackageReader(const PackageFile& file, bool zip) : file_(&file)
{
    Open(zip);
}

void PackageReader::Open(bool zip)
{
    const NamesInUtf8 names;
    archive_ = archive_read_new();
    zip_ = zip;
    fileSize_ = file_->Size();
    if (zip) {
        if (!file_->Opened()) {
            Fail(PackageDamage::ReadError);
            return;
        }
        // Nothing of the file goes to libarchive before it was found to read
        // as one archive whichever reader takes it; a zip found damaged
        // counts as opened, its damage said by whoever reads it.
        ZipCheck check = CheckZipHeaders(*file_);
        const std::string& name = check.entry;
        switch (check.verdict) {
        case ZipHeaders::Agree:
            break;
        case ZipHeaders::NoEndRecord:
            Fail(PackageDamage::NotAnArchive);
            return;
        case ZipHeaders::EndRecord:
            Fail(PackageDamage::ZipEntry,
                 "is damaged: its end record is not the one every reader takes (another follows it, or its comment "
                 "does not end the file)");
            break;
        case ZipHeaders::Count:
            Fail(PackageDamage::ZipEntry, "is damaged: its end record does not count the entries of its central directory");
            break;
        case ZipHeaders::Unaccounted:
            Fail(PackageDamage::ZipEntry, "is damaged: it holds bytes before its central directory that no entry accounts for");
            break;
        case ZipHeaders::Disagree:
            Fail(PackageDamage::Headers);
            break;
        case ZipHeaders::Overlap:
            Fail(PackageDamage::Layout);
            break;
        case ZipHeaders::FolderByAttributes:
            Fail(PackageDamage::ZipEntry, "is damaged: its entry " + name + " is a folder by its attributes and a file by its name");
            break;
        case ZipHeaders::FolderWithData:
            Fail(PackageDamage::ZipEntry, "is damaged: its folder " + name + " carries data");
            break;
        case ZipHeaders::NulInName:
            Fail(PackageDamage::ZipEntry, "is damaged: the name of its entry " + name + " goes on past a NUL byte");
            break;
        case ZipHeaders::NameNotUtf8:
            Fail(PackageDamage::ZipEntry, "holds the entry " + name +
                                              ", whose name is not ASCII and not marked as UTF-8: its readers spell it "
                                              "differently");
            break;
        case ZipHeaders::NameRewritten:
            Fail(PackageDamage::ZipEntry, "holds the entry " + name +
                                              ", whose name unzip writes otherwise (without its control characters or "
                                              "its version number after \";\", or a file \".\" as \"_\")");
            break;
        case ZipHeaders::SecondName:
            Fail(PackageDamage::ZipEntry,
                 "holds the entry " + name + " with a second name in its extra field, which readers take or not");
            break;
        case ZipHeaders::Link:
            // Every entry of a zip goes onto FAT, in the entry rules' words.
            Fail(PackageDamage::ZipEntry,
                 "holds the link " + PackageEntryName(name.c_str()) + ", which a FAT file system cannot hold");
            break;
        case ZipHeaders::Encrypted:
            Fail(PackageDamage::ZipEntry, "holds an encrypted entry " + name + ", which cannot be read");
            break;
        case ZipHeaders::Unsupported:
            Fail(PackageDamage::ZipEntry, "holds the entry " + name +
                                              " in a form of zip that cannot be read (stored or deflated entries, up "
                                              "to version 4.6 of the format, are read)");
            break;
        case ZipHeaders::NoDirectory:
            Fail(PackageDamage::Unreadable);
            break;
        case ZipHeaders::ReadError:
            Fail(PackageDamage::ReadError);
            break;
        }
        if (damage_ != PackageDamage::None) {
            opened_ = true;
            return;
        }
        zipEntries_ = std::move(check.entries);
        // The seekable reader only: it lists the entries from the central
        // directory, which a cut file has lost.
        archive_read_support_format_zip_seekable(archive_);
        zipSource_ = std::make_unique<ZipSource>(*file_);
        archive_read_set_read_callback(archive_, &ZipSource::Read);
        archive_read_set_skip_callback(archive_, &ZipSource::Skip);
        archive_read_set_seek_callback(archive_, &ZipSource::Seek);
        archive_read_set_callback_data(archive_, zipSource_.get());
        opened_ = archive_read_open1(archive_) == ARCHIVE_OK;
        if (!opened_) {
            Fail(PackageDamage::NotAnArchive);
        }
        rules_.OnFat(PackageEntryRules::EveryEntry);
        return;
    }
    // The microcode goes onto the installation key's FAT file system.
    rules_.OnFat(MicrocodePrefix);
    archive_read_support_format_tar(archive_);
    stream_ = std::make_unique<Stream>(*file_);
    if (stream_->Open()) {
        opened_ = archive_read_open(archive_, stream_.get(), nullptr, ReadStream, nullptr) == ARCHIVE_OK;
        if (!opened_) {
            Fail(PackageDamage::NotAnArchive);
        }
    }
}

PackageReader::~PackageReader()
{
    archive_read_close(archive_);
    archive_read_free(archive_);
}

void PackageReader::Fail(PackageDamage damage, std::string detail)
{
    if (damage_ == PackageDamage::None) {
        damage_ = damage;
        damageDetail_ = std::move(detail);
    }
}

int PackageReader::Failed(PackageDamage otherwise)
{
    Fail(otherwise);
    return ARCHIVE_FATAL;
}

int PackageReader::NextHeader(archive_entry** entry)
{
    if (Damage() != PackageDamage::None || !opened_) {
        return ARCHIVE_FATAL;
    }
    if (ended_) {
        return ARCHIVE_EOF;
    }
    if (!zip_ && inEntry_) {
        // The rest of the entry is passed over first, so that the position
        // below is where the next header starts.
        const int skipped = archive_read_data_skip(archive_);
        if (skipped != ARCHIVE_OK) {
            return Failed(PackageDamage::Unreadable);
        }
    }
    const la_int64_t position = zip_ ? 0 : archive_filter_bytes(archive_, 0);
    const NamesInUtf8 names;
    int r = archive_read_next_header(archive_, entry);
    // A zip entry's name is the directory's, whatever libarchive made of it.
    if (r == ARCHIVE_WARN && IsNameWarning(archive_)) {
        if (!zip_) {
            Fail(PackageDamage::Entry, "holds an entry whose name, or the name it links to, is not the UTF-8 its archive says it is");
            return ARCHIVE_FATAL;
        }
        r = ARCHIVE_OK;
    }
    if (r == ARCHIVE_EOF) {
        // libarchive handed out every entry of the directory.
        if (zip_ && nextZipEntry_ != zipEntries_.size()) {
            return Failed(PackageDamage::Headers);
        }
        ended_ = true;
        inEntry_ = false;
        archiveEnd_ = position > 0 ? static_cast<uint64_t>(position) : 0;
        return ARCHIVE_EOF;
    }
    if (r != ARCHIVE_OK) {
        return Failed(PackageDamage::Unreadable);
    }
    if (zip_ && !TakeZipName(*entry)) {
        return Failed(PackageDamage::Headers);
    }
    if (archive_entry_pathname(*entry) == nullptr) {
        Fail(PackageDamage::Entry, "holds an entry whose name cannot be read");
        return ARCHIVE_FATAL;
    }
    inEntry_ = true;
    entrySize_ = archive_entry_size_is_set(*entry) ? archive_entry_size(*entry) : -1;
    if (std::string refusal = rules_.Refusal(*entry); !refusal.empty()) {
        Fail(PackageDamage::Entry, std::move(refusal));
        return ARCHIVE_FATAL;
    }
    return ARCHIVE_OK;
}

bool PackageReader::TakeZipName(archive_entry* entry)
{
    // libarchive hands the entries out in the order of their local headers,
    // as the check placed them. The one in hand is the next of them, by its
    // size and, where no character set can change it, by its name.
    if (nextZipEntry_ >= zipEntries_.size()) {
        return false;
    }
    const ZipEntryName& listed = zipEntries_[nextZipEntry_++];
    const char* given = archive_entry_pathname(entry);
    if (archive_entry_size(entry) != static_cast<la_int64_t>(listed.size) ||
        (IsAscii(listed.name) && (given == nullptr || listed.name != given))) {
        return false;
    }
    // libarchive gives a name beyond ASCII in a normalised form of its own
    // (a letter and its accent as one character): unzip, and the FAT file
    // system, take the bytes the archive holds.
    archive_entry_copy_pathname(entry, listed.name.c_str());
    return true;
}

int PackageReader::ReadDataBlock(const void** block, size_t* size, la_int64_t* offset)
{
    if (Damage() != PackageDamage::None) {
        return ARCHIVE_FATAL;
    }
    const int r = archive_read_data_block(archive_, block, size, offset);
    if (r == ARCHIVE_EOF) {
        return r;
    }
    if (r == ARCHIVE_OK) {
        // Data past the entry's own size is no entry's.
        if (entrySize_ >= 0 && (*offset < 0 || *offset > entrySize_ || static_cast<la_int64_t>(*size) > entrySize_ - *offset)) {
            return Failed(PackageDamage::Unreadable);
        }
        return r;
    }
    if (!zip_) {
        return Failed(PackageDamage::Unreadable);
    }
    // libarchive warns, and goes on, when a zip entry's data does not match
    // its CRC-32 or its sizes; deflated data that cannot be decoded fails
    // the entry. Either way the entry is damaged.
    const char* error = archive_error_string(archive_);
    const bool checksum = r == ARCHIVE_WARN || (error != nullptr && std::strncmp(error, "ZIP decompression failed", 24) == 0);
    return Failed(checksum ? PackageDamage::Checksum : PackageDamage::Unreadable);
}

la_ssize_t PackageReader::ReadData(void* buffer, size_t size)
{
    auto* out = static_cast<char*>(buffer);
    size_t filled = 0;
    while (filled < size) {
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        const int r = ReadDataBlock(&block, &length, &offset);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK) {
            return -1;
        }
        // Sparse data: the holes read as zeros.
        if (offset < 0 || static_cast<uint64_t>(offset) >= size) {
            continue;
        }
        const auto at = static_cast<size_t>(offset);
        const size_t n = std::min(length, size - at);
        if (at > filled) {
            std::memset(out + filled, 0, at - filled);
        }
        std::memcpy(out + at, block, n);
        filled = std::max(filled, at + n);
    }
    return static_cast<la_ssize_t>(filled);
}

bool PackageReader::ReadToEnd()
{
    if (zip_) {
        return Damage() == PackageDamage::None;
    }
    if (!stream_->Drain()) {
        return false;
    }
    // The tar's end: its two blocks of zeros, then nothing but zeros (the
    // rest of its last record). Without them the archive was cut at an
    // entry's end; anything else there is data that no entry holds.
    if (ended_) {
        if (stream_->LastNonZeroEnd() > archiveEnd_) {
            Fail(PackageDamage::TrailingData);
        } else if (stream_->DecodedBytes() - archiveEnd_ < kTarEndBlocks) {
            Fail(PackageDamage::Unreadable);
        }
    }
    return Damage() == PackageDamage::None;
}

void PackageReader::ExpectDigest(const PackageDigest& digest)
{
    if (stream_) {
        stream_->Expect(digest);
    }
}

std::optional<PackageDigest> PackageReader::Digest() const
{
    return stream_ ? stream_->Digest() : std::nullopt;
}

PackageDamage PackageReader::Damage() const
{
    if (stream_ && stream_->Damage() != PackageDamage::None) {
        return stream_->Damage();
    }
    return damage_;
}

uint64_t PackageReader::BytesRead() const
{
    if (zip_) {
        const la_int64_t n = archive_filter_bytes(archive_, -1);
        return n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    return stream_->Consumed();
}

std::string PackageReader::DamageText() const
{
    switch (Damage()) {
    case PackageDamage::None:
        return {};
    case PackageDamage::Checksum:
        return "is damaged (its checksum does not match)";
    case PackageDamage::Truncated:
    case PackageDamage::Unreadable:
        return "is damaged: it cannot be read to its end";
    case PackageDamage::TrailingData:
        return "is damaged: it holds data past its end";
    case PackageDamage::ReadError: {
        if (!file_->Opened()) {
            return file_->Problem();
        }
        const int error = stream_ && stream_->Damage() == PackageDamage::ReadError ? stream_->Errno() : EIO;
        return std::string("cannot be read: ") + std::strerror(error);
    }
    case PackageDamage::NotAnArchive:
        return "cannot be opened: it is damaged or not a package";
    case PackageDamage::NotGzip:
        return "is not a gzip-compressed tar archive";
    case PackageDamage::Headers:
        return "is damaged: its local headers do not match its central directory";
    case PackageDamage::Layout:
        return "is damaged: its entries overlap one another or its central directory";
    case PackageDamage::Entry:
    case PackageDamage::ZipEntry:
        return damageDetail_;
    case PackageDamage::Changed:
        return "changed since it was checked";
    }
    return {};
}

} // namespace Qrv::Tavrolix::InstallerLib
