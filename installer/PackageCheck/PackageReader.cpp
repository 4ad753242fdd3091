#include "PackageReader.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

constexpr size_t kInputSize = 64 * 1024;
constexpr size_t kOutputSize = 64 * 1024;
constexpr size_t kZipBlockSize = 10240;
constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;

} // namespace

// The bytes of a tar package as libarchive reads them: the gzip members
// decoded one after the other, each checked by zlib against its trailer,
// or the file's own bytes when it is not gzip compressed.
class PackageReader::Stream {
public:
    explicit Stream(const std::string& path) : path_(path) {}
    ~Stream()
    {
        if (inflating_) {
            inflateEnd(&z_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool Open()
    {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            Fail(PackageDamage::ReadError, errno);
            return false;
        }
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<uint64_t>(st.st_size);
        }
        if (!Fill()) {
            return false;
        }
        gzip_ = z_.avail_in >= 2 && z_.next_in[0] == kGzipMagic0 && z_.next_in[1] == kGzipMagic1;
        if (gzip_) {
            // 16 + the largest window: a gzip member, its header and trailer checked.
            if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
                Fail(PackageDamage::ReadError, ENOMEM);
                return false;
            }
            inflating_ = true;
        }
        return true;
    }

    // The next decoded bytes: their count, 0 at the stream's end, -1 once
    // damage() is set.
    la_ssize_t Next(const void** buffer)
    {
        if (damage_ != PackageDamage::None) {
            return -1;
        }
        if (finished_) {
            return 0;
        }
        if (!gzip_) {
            if (z_.avail_in == 0 && !Fill()) {
                return -1;
            }
            if (z_.avail_in == 0) {
                finished_ = true;
                return 0;
            }
            *buffer = z_.next_in;
            const auto n = static_cast<la_ssize_t>(z_.avail_in);
            z_.next_in += z_.avail_in;
            z_.avail_in = 0;
            return n;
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

    PackageDamage Damage() const { return damage_; }
    int Errno() const { return errno_; }
    uint64_t Consumed() const { return read_ - z_.avail_in; }
    uint64_t Size() const { return size_; }

private:
    // Reads more of the file once the input is used up; false on a read error.
    bool Fill()
    {
        if (eof_) {
            return true;
        }
        ssize_t n = 0;
        do {
            n = ::read(fd_, input_.data(), input_.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            Fail(PackageDamage::ReadError, errno);
            return false;
        }
        eof_ = n == 0;
        read_ += static_cast<uint64_t>(n);
        z_.next_in = input_.data();
        z_.avail_in = static_cast<uInt>(n);
        return true;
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

    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t read_ = 0;
    bool eof_ = false;
    bool gzip_ = false;
    bool inflating_ = false;
    bool betweenMembers_ = false;
    bool finished_ = false;
    PackageDamage damage_ = PackageDamage::None;
    int errno_ = 0;
    z_stream z_ {};
    std::vector<unsigned char> input_ = std::vector<unsigned char>(kInputSize);
    std::vector<unsigned char> output_ = std::vector<unsigned char>(kOutputSize);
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

PackageReader::PackageReader(const std::string& path, bool zip) : archive_(archive_read_new()), zip_(zip)
{
    if (zip) {
        archive_read_support_format_zip(archive_);
        opened_ = archive_read_open_filename(archive_, path.c_str(), kZipBlockSize) == ARCHIVE_OK;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            fileSize_ = static_cast<uint64_t>(st.st_size);
        }
        return;
    }
    archive_read_support_format_tar(archive_);
    stream_ = std::make_unique<Stream>(path);
    if (stream_->Open()) {
        opened_ = archive_read_open(archive_, stream_.get(), nullptr, ReadStream, nullptr) == ARCHIVE_OK;
    }
    fileSize_ = stream_->Size();
}

PackageReader::~PackageReader()
{
    archive_read_close(archive_);
    archive_read_free(archive_);
}

int PackageReader::ReadDataBlock(const void** block, size_t* size, la_int64_t* offset)
{
    const int r = archive_read_data_block(archive_, block, size, offset);
    if (!zip_ || r >= ARCHIVE_OK) {
        return r;
    }
    // libarchive warns, and goes on, when a zip entry's data does not match
    // its CRC-32 or its sizes; deflated data that cannot be decoded fails
    // the entry. Either way the entry is damaged.
    const char* error = archive_error_string(archive_);
    if (r == ARCHIVE_WARN || (error != nullptr && std::strncmp(error, "ZIP decompression failed", 24) == 0)) {
        zipDamage_ = PackageDamage::Checksum;
        return ARCHIVE_FATAL;
    }
    return r;
}

bool PackageReader::ReadToEnd()
{
    if (zip_) {
        return zipDamage_ == PackageDamage::None;
    }
    return stream_->Drain();
}

PackageDamage PackageReader::Damage() const
{
    return zip_ ? zipDamage_ : stream_->Damage();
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
        return "is damaged: it cannot be read to its end";
    case PackageDamage::TrailingData:
        return "is damaged: it holds data past its end";
    case PackageDamage::ReadError:
        return std::string("cannot be read: ") + std::strerror(zip_ ? EIO : stream_->Errno());
    }
    return {};
}

} // namespace Qrv::Tavrolix::InstallerLib
