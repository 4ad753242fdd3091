/*
 * Asks the network daemon, through a lease held for that one call, to restart the network; without
 * a lease it reports failure.
 */
#include "Qrv/Tavrolix/SystemTools/Net/Interfaces.h"

#include "DaemonAccess.h"

namespace Qrv::Tavrolix::SystemTools::Net {

struct Interfaces::Impl
{
};

Interfaces::Interfaces() : impl(std::make_unique<Impl>()) {}
Interfaces::~Interfaces() = default;

bool Interfaces::RestartNetwork()
{
    Detail::DaemonLease daemon("[Interfaces::RestartNetwork]");
    return daemon && daemon->Config_NetworkRestart();
}

} // namespace Qrv::Tavrolix::SystemTools::Net
