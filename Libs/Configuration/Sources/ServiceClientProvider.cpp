#include "Qrv/Configuration/ServiceClientProvider.hpp"

#include <syslog.h>

#include <map>
#include <mutex>
#include <string>

#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/MessengerBuilder.hpp"
#include "Qrv/Configuration/ServiceClient.hpp"

namespace Qrv::Configuration {

std::shared_ptr<ServiceClient> ServiceClientProvider::GetClient(const Common::Messaging::EndPoint& endPoint)
{
    static std::mutex mutex;
    // Destroyed when the process ends, which stops every client and joins
    // its reception thread.
    static std::map<std::string, std::shared_ptr<ServiceClient>> table;
    auto* clients = &table;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string key = endPoint.GetConnectionString();
    auto found = clients->find(key);
    if (found != clients->end()) {
        if (!found->second)
            throw ClientException("ServiceClientProvider: failed to create ServiceClient for " + key);
        if (!found->second->IsStopped())
            return found->second;
        // A client stopped by a transport error stays stopped: the next user
        // gets a new one, which reaches a service that restarted. Holders of
        // the stopped one keep it until they ask again.
        syslog(LOG_WARNING, "Configuration service client of %s was stopped; a new one is made", key.c_str());
        found->second = std::make_shared<ServiceClient>(MessengerBuilder::BuildMessengerAddr(endPoint));
        return found->second;
    }
    auto client = std::make_shared<ServiceClient>(MessengerBuilder::BuildMessengerAddr(endPoint));
    clients->emplace(key, client);
    return client;
}

} // namespace Qrv::Configuration
