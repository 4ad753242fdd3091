#pragma once

#include <memory>

namespace Qrv::Common::Messaging {
class EndPoint;
}

namespace Qrv::Configuration {

class ServiceClient;

// One service client per endpoint for the whole process; a client that
// stopped (transport error) is replaced by a new one at the next request.
class ServiceClientProvider {
public:
    static std::shared_ptr<ServiceClient> GetClient(const Common::Messaging::EndPoint& endPoint);
};

} // namespace Qrv::Configuration
