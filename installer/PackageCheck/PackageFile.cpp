/*
 * Holds a package open on one descriptor and computes SHA-256 digests with OpenSSL. The
 * constructor settles whether there is a usable descriptor, and the later calls test that state
 * rather than open the path again. DigestOf joins the two halves: it feeds ReadAt's blocks to a
 * PackageDigester in file order. Reads carry their own offset, so they share no file position and
 * can be interleaved.
 */
#include "PackageFile.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<uint64_t>(st.st_size);
    id.modifiedSeconds = st.st_mtim.tv_sec;
    id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    id.changedSeconds = st.st_ctim.tv_sec;
    id.changedNanoseconds = st.st_ctim.tv_nsec;
    return id;
}

} // namespace

struct PackageDigester::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

PackageDigester::PackageDigester() : context_(std::make_unique<Context>())
{
    // When this throws, context_ is already built, so its destructor still frees the OpenSSL
    // context.
    if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
}

PackageDigester::~PackageDigester() = default;

void PackageDigester::Add(const void* bytes, size_t size)
{
    if (size == 0) {
        return;
    }
    if (EVP_DigestUpdate(context_->md, bytes, size) != 1) {
        throw std::bad_alloc();
    }
    // Counted only after the hash took the bytes, so length and SHA-256 describe the same input.
    length_ += size;
}

PackageDigest PackageDigester::Digest() const
{
    // Finished on a copy, so that more bytes may follow.
    Context copy;
    unsigned int size = 0;
    PackageDigest digest;
    if (copy.md == nullptr || EVP_MD_CTX_copy_ex(copy.md, context_->md) != 1 ||
        EVP_DigestFinal_ex(copy.md, digest.sha256.data(), &size) != 1 || size != digest.sha256.size()) {
        throw std::bad_alloc();
    }
    digest.length = length_;
    return digest;
}

namespace {

// What a file that is no regular file is, for the words that refuse it.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "no regular file";
}

} // namespace

PackageFile::PackageFile(std::string path) : path_(std::move(path))
{
    // Not blocked by a FIFO with no writer nor by a device, and never made
    // the controlling terminal: what it is, is known only once it is open.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        openError_ = errno;
        return;
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so the file judged is the one that was opened even if
    // the path is replaced in between.
    if (::fstat(fd_, &st) != 0) {
        openError_ = errno;
    } else if (!S_ISREG(st.st_mode)) {
        openError_ = EINVAL;
        notRegular_ = KindOf(st.st_mode);
    } else {
        // The only way out that keeps the descriptor; both failures above fall through to the
        // close, with errno already saved.
        return;
    }
    ::close(fd_);
    // Marks the file as not opened, and keeps the destructor from closing the same number again.
    fd_ = -1;
}

std::string PackageFile::Problem() const
{
    if (fd_ >= 0) {
        return {};
    }
    // Tested first because openError_ is then just EINVAL, whose system text would not say what
    // the path named.
    if (notRegular_ != nullptr) {
        return std::string("is ") + notRegular_ + ", not a package file: a package is read from a regular file";
    }
    return std::string("cannot be read: ") + std::strerror(openError_);
}

PackageFile::~PackageFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

uint64_t PackageFile::Size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

ssize_t PackageFile::ReadAt(void* buffer, size_t size, uint64_t offset) const
{
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    // A larger offset would turn negative as off_t; no file reaches that far, so it reads as the
    // end.
    if (offset > static_cast<uint64_t>(LLONG_MAX)) {
        return 0;
    }
    ssize_t n = 0;
    do {
        n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

std::optional<FileIdentity> PackageFile::Identity() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return std::nullopt;
    }
    return IdentityOf(st);
}

bool PackageFile::PathNamesIt() const
{
    struct stat named {};
    struct stat open {};
    // An inode number is unique only within its device, so both must match. stat follows symbolic
    // links, so a link to the open file counts as naming it.
    return fd_ >= 0 && ::stat(path_.c_str(), &named) == 0 && ::fstat(fd_, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

std::optional<PackageDigest> DigestOf(const PackageFile& file)
{
    if (!file.Opened()) {
        return std::nullopt;
    }
    PackageDigester digester;
    std::vector<unsigned char> buffer(64 * 1024);
    // Advances by what was really read, so short reads leave no gap: 100000 bytes may come as
    // 65536, then 34464, then 0, which ends it. An empty file gives a digest of length 0, not
    // nullopt.
    for (uint64_t offset = 0;;) {
        const ssize_t n = file.ReadAt(buffer.data(), buffer.size(), offset);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return digester.Digest();
        }
        digester.Add(buffer.data(), static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
}

} // namespace Qrv::Tavrolix::InstallerLib
