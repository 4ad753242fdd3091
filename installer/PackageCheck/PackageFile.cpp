#include "PackageFile.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace Qrv::Tavrolix::InstallerLib {

PackageFile::PackageFile(std::string path) : path_(std::move(path))
{
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        openError_ = errno;
    }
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
    if (offset > static_cast<uint64_t>(LLONG_MAX)) {
        return 0;
    }
    ssize_t n = 0;
    do {
        n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

void AddToDigest(PackageDigest& digest, const void* bytes, size_t size)
{
    const auto* p = static_cast<const Bytef*>(bytes);
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
        digest.crc = static_cast<uint32_t>(::crc32(digest.crc, p, chunk));
        digest.length += chunk;
        p += chunk;
        size -= chunk;
    }
}

} // namespace Qrv::Tavrolix::InstallerLib
