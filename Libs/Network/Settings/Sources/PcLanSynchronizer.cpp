/*
 * Keeps the path of a marker file behind a mutex and, when asked, creates that file empty or cuts
 * an existing one to nothing. Setter and getter hold the lock only while they copy the path, so
 * the file work runs on a private copy.
 */
#include "Qrv/Tavrolix/SystemTools/Net/PcLanSynchronizer.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "QRV/Generic/Threading.h"

namespace Qrv::Tavrolix::SystemTools::Net {

struct PcLanSynchronizer::Impl
{
    mutable QRV::Generic::Mutex lock;
    std::string path;
};

PcLanSynchronizer::PcLanSynchronizer() : impl(std::make_unique<Impl>()) {}
PcLanSynchronizer::~PcLanSynchronizer() = default;

bool PcLanSynchronizer::SetFilePath(const char* path)
{
    // Checked first, since assigning a null pointer to a std::string is undefined; the stored path
    // stays as it was.
    if (path == nullptr)
        return false;
    std::lock_guard<QRV::Generic::Mutex> guard(impl->lock);
    impl->path = path;
    return true;
}

std::string PcLanSynchronizer::GetFilePath() const
{
    std::lock_guard<QRV::Generic::Mutex> guard(impl->lock);
    return impl->path;
}

bool PcLanSynchronizer::SynchronizationDone() const
{
    std::string const path = GetFilePath();
    if (path.empty())
        return false;
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

} // namespace Qrv::Tavrolix::SystemTools::Net
