#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Qrv::Monitoring {
class MonitoringEditor;
class MonitoringWatcher;
} // namespace Qrv::Monitoring

namespace Qrv::Tavrolix::Monitoring {

class MonitoringPartialFollower;

// Where the rest of the program reaches the monitoring document: the one
// process-wide editor, new watchers and new followers of chosen keys. Each
// reaches the service with a reply time-out of 500 ms.
class ServerMonitoring {
public:
    static std::shared_ptr<Qrv::Monitoring::MonitoringEditor> GetMonitoringEditor();
    static std::unique_ptr<Qrv::Monitoring::MonitoringWatcher> CreateMonitoringWatcher();
    static std::unique_ptr<MonitoringPartialFollower> CreatePartialFollower(std::vector<std::string>& keys);
};

} // namespace Qrv::Tavrolix::Monitoring
