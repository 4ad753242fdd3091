#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Qrv/Configuration/ConfigurationWatcher.hpp"

namespace Qrv::Configuration {

// Reads a configuration document once (writing the defaults when the service
// has none) and creates its watcher.
class ConfigurationWatcherFactory {
public:
    ConfigurationWatcherFactory(std::shared_ptr<DataExchange> exchange, const std::string& id,
                                std::shared_ptr<ConfigurationFactory> factory);

    int Checkout();
    int ForceCommit();
    int OverwriteRemoteData();
    std::unique_ptr<ConfigurationWatcher> Create();

private:
    std::string id;
    std::shared_ptr<DataExchange> exchange;
    std::shared_ptr<ConfigurationFactory> configurationFactory;
    Configuration configuration;
    int32_t revision = 0;
};

} // namespace Qrv::Configuration
