#pragma once

#include <memory>
#include <string>

namespace Qrv::Common::Messaging {
class EndPoint;
namespace Client {
class AsyncMessenger;
class Subscription;
} // namespace Client
} // namespace Qrv::Common::Messaging

namespace Qrv::Configuration {

// Builds the messaging objects of the configuration client, all with one set
// of options: the shared context "Qrv.Configuration", queues of 100 messages.
class MessengerBuilder {
public:
    static Common::Messaging::Client::AsyncMessenger BuildMessenger(const Common::Messaging::EndPoint& endPoint);
    static Common::Messaging::Client::AsyncMessenger* BuildMessengerAddr(
        const Common::Messaging::EndPoint& endPoint);
    static std::unique_ptr<Common::Messaging::Client::Subscription> BuildSubscription(
        const Common::Messaging::EndPoint& endPoint, const std::string& topic);
};

} // namespace Qrv::Configuration
