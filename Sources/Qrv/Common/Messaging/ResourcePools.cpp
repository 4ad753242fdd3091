/*
 * Forwards the I/O thread count for a pool id to the ContextFactory instance and keeps no state
 * itself.
 */
#include "Qrv/Common/Messaging/ResourcePools.h"

#include "Qrv/Common/Messaging/ContextFactory.h"

namespace Qrv::Common::Messaging {

void ResourcePools::SetIOThreadsCount(const std::string& resourcePoolId, int count)
{
    ContextFactory::GetInstance().SetContextIOThreadsCount(resourcePoolId, count);
}

} // namespace Qrv::Common::Messaging
