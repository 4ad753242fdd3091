/*
 * Caches the host name under a lock and exchanges it with the network daemon. Set changes the
 * cache alone, and SaveToFile has to follow to pass it on.
 */
#include "Qrv/Tavrolix/SystemTools/Net/Hostname.h"

#include <mutex>

#include "DaemonAccess.h"
#include "QRV/Generic/Threading.h"

namespace Qrv::Tavrolix::SystemTools::Net {

struct Hostname::Impl
{
    mutable QRV::Generic::Mutex lock;
    std::string name;
};

Hostname::Hostname() : impl(std::make_unique<Impl>()) {}
Hostname::~Hostname() = default;

std::string Hostname::Get() const
{
    std::lock_guard<QRV::Generic::Mutex> guard(impl->lock);
    return impl->name;
}

bool Hostname::Set(const char* name)
{
    std::lock_guard<QRV::Generic::Mutex> guard(impl->lock);
    // A null name is stored as the empty text, since a string cannot be built from null.
    impl->name = name != nullptr ? name : "";
    return true;
}

bool Hostname::ReadFromDaemon()
{
    Detail::DaemonLease daemon("[Hostname::ReadFromDaemon]");
    if (!daemon)
        return false;
    char buffer[Detail::AnswerLength] = {};
    int const result = daemon->Config_GetHostName(buffer, sizeof buffer);
    // Result 1 means no name is set and clears the cache; any other nonzero result keeps the old
    // name.
    if (result != 0 && result != 1)
        return false;
    return Set(result == 0 ? buffer : "");
}

bool Hostname::SaveToFile() const
{
    std::string const name = Get();
    Detail::DaemonLease daemon("[Hostname::SaveToFile]");
    return daemon && daemon->Config_SetHostName(name.c_str()) == 0;
}

} // namespace Qrv::Tavrolix::SystemTools::Net
