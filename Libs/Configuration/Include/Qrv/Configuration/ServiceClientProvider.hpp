#pragma once

#include <memory>

namespace Qrv::Common::Messaging {
class EndPoint;
}

namespace Qrv::Configuration {

class ServiceClient;

// One service client per endpoint for the whole process.
class ServiceClientProvider {
public:
    static std::shared_ptr<ServiceClient> GetClient(const Common::Messaging::EndPoint& endPoint);
};

} // namespace Qrv::Configuration
