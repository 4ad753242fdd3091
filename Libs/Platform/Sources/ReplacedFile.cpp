#include "ReplacedFile.h"

#include "FileRelease.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace QrvPlatform {

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ReplacedFile::ReplacedFile(std::string path) : ReplacedFile(std::move(path), Options()) {}

ReplacedFile::ReplacedFile(std::string path, const Options& options) : m_path(std::move(path)), m_options(options)
{
    if (m_options.temporarySuffix != nullptr) {
        m_temporary = m_path + m_options.temporarySuffix;
        // A link left at the temporary's name is not followed: the bytes go
        // nowhere but beside the file.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, m_options.mode);
    } else {
        m_temporary = m_path + ".XXXXXX";
        m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
        if (m_fd >= 0 && ::fchmod(m_fd, m_options.mode) != 0)
            m_failed = true;
    }
    if (m_fd < 0)
        m_temporary.clear(); // none made: nothing of ours to remove
}

ReplacedFile::~ReplacedFile() { Abandon(); }

bool ReplacedFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!WriteAll(m_fd, data, size))
        m_failed = true;
    return !m_failed;
}

bool ReplacedFile::Commit()
{
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && (!m_options.flush || ::fsync(m_fd) == 0);
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (ok) {
        const int renamed = m_options.releaseOld ? FileRelease::Rename(m_temporary.c_str(), m_path.c_str())
                                                 : ::rename(m_temporary.c_str(), m_path.c_str());
        if (renamed == 0) {
            m_temporary.clear();
            return true;
        }
    }
    m_failed = true;
    Abandon();
    return false;
}

void ReplacedFile::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        const int error = errno;
        ::unlink(m_temporary.c_str());
        errno = error;
    }
    m_temporary.clear();
}

} // namespace QrvPlatform
