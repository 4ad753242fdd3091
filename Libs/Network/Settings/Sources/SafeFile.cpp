/*
 * Carries one ok flag through write, flush, close and rename, so a failed step skips the rename
 * but still closes the descriptor and removes the temporary.
 */
#include "SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Qrv::Tavrolix::SystemTools::Net::Detail {

bool ReplaceFile(const std::string& path, const std::string& text)
{
    if (path.empty())
        return false;
    std::string const temporary = path + ".tmp";
    int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t written = 0;
    // write may take only part of the text, so the loop goes on from the offset; a call
    // interrupted by a signal is simply repeated.
    while (ok && written < text.size()) {
        ssize_t const n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that after a crash the name cannot point at contents that
    // never reached the disk.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace Qrv::Tavrolix::SystemTools::Net::Detail
