#pragma once

#include <string>

namespace Qrv::Common::Messaging {

// Sets how many ZeroMQ I/O threads the context of a resource pool gets the
// next time it is created.
class ResourcePools
{
public:
    static void SetIOThreadsCount(const std::string& resourcePoolId, int count);
};

} // namespace Qrv::Common::Messaging
