#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Qrv/Monitoring/MonitoringWatcher.hpp"

namespace Qrv::Tavrolix::Monitoring {

// Follows a chosen set of keys of the monitoring document and tells which of
// them changed since they were last consumed.
class MonitoringPartialFollower {
public:
    explicit MonitoringPartialFollower(std::vector<std::string>& keys);
    // For tests and callers with a watcher of their own.
    MonitoringPartialFollower(std::unique_ptr<Qrv::Monitoring::MonitoringWatcher> watcher,
                              const std::vector<std::string>& keys);

    bool HasRelevantChange();
    std::vector<std::string> Consumechange();
    const std::map<std::string, std::string>& GetPartialMonitoringData() const { return partialMonitoringData; }
    const Qrv::Monitoring::Data& GetMonitoringData() const { return watcher->GetLocalData(); }

private:
    std::unique_ptr<Qrv::Monitoring::MonitoringWatcher> watcher;
    std::map<std::string, std::string> partialMonitoringData;
};

} // namespace Qrv::Tavrolix::Monitoring
