/*
 * Creates messengers and subscriptions for an endpoint, all sharing one set of messaging options.
 * The three builders differ only in what they return: a messenger by value, a raw pointer or an
 * owned subscription.
 */
#include "Qrv/Configuration/MessengerBuilder.hpp"

#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Common/Messaging/Client/Subscription.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Options.h"

namespace Qrv::Configuration {

namespace {

const Common::Messaging::Options& GetMessagingOptions()
{
    // Built by the first call and kept for the rest of the process; the language makes this
    // initialisation happen once even when threads race for it.
    static const Common::Messaging::Options options = [] {
        Common::Messaging::Options made;
        made.EnableResourceMutualization("Qrv.Configuration");
        made.SetInboundHighWaterMark(100);
        made.SetOutboundHighWaterMark(100);
        return made;
    }();
    return options;
}

} // namespace

Common::Messaging::Client::AsyncMessenger MessengerBuilder::BuildMessenger(
    const Common::Messaging::EndPoint& endPoint)
{
    return Common::Messaging::Client::AsyncMessenger(endPoint, GetMessagingOptions());
}

Common::Messaging::Client::AsyncMessenger* MessengerBuilder::BuildMessengerAddr(
    const Common::Messaging::EndPoint& endPoint)
{
    // The caller owns the returned messenger and must delete it.
    return new Common::Messaging::Client::AsyncMessenger(endPoint, GetMessagingOptions());
}

std::unique_ptr<Common::Messaging::Client::Subscription> MessengerBuilder::BuildSubscription(
    const Common::Messaging::EndPoint& endPoint, const std::string& topic)
{
    // The subscription takes lists, so the single endpoint and topic are each wrapped in one.
    return std::make_unique<Common::Messaging::Client::Subscription>(
        std::vector<Common::Messaging::EndPoint>{endPoint}, std::vector<std::string>{topic}, GetMessagingOptions());
}

} // namespace Qrv::Configuration
