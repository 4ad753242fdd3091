#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Qrv/Monitoring/MonitoringWatcher.hpp"

namespace Qrv::Monitoring {

// Reads the monitoring document (storing an empty one when the service has
// none) and creates a watcher.
class MonitoringWatcherFactory {
public:
    explicit MonitoringWatcherFactory(std::shared_ptr<Configuration::DataExchange> exchange);

    int Checkout();
    int ForceCommit();
    int OverwriteRemoteData();
    std::unique_ptr<MonitoringWatcher> Create();

private:
    std::string id;
    std::shared_ptr<Configuration::DataExchange> exchange;
    Data data;
    int32_t revision = 0;
};

} // namespace Qrv::Monitoring
