#include "ZoltLinuxTools/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace Qrv::ZoltLinuxTools {

bool WriteTempFile(const std::string& path, const std::string& content, std::string& tempPath)
{
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    tempPath = name.data();
    bool ok = ::fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
    return ok;
}

bool CommitTempFile(const std::string& tempPath, const std::string& path)
{
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    return true;
}

void DiscardTempFile(const std::string& tempPath)
{
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
    }
}

bool ReplaceFile(const std::string& path, const std::string& content)
{
    std::string temp;
    return WriteTempFile(path, content, temp) && CommitTempFile(temp, path);
}

} // namespace Qrv::ZoltLinuxTools
