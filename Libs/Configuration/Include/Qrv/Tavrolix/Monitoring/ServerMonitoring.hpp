#pragma once

#include <memory>
#include <mutex>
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
    // The editor and its data have no lock of their own: every user of the
    // process-wide editor (publishers in the background task, debug screens
    // on the display thread) holds this mutex around its sets, commits and
    // updates.
    static std::mutex& EditorMutex();
    static std::unique_ptr<Qrv::Monitoring::MonitoringWatcher> CreateMonitoringWatcher();
    static std::unique_ptr<MonitoringPartialFollower> CreatePartialFollower(std::vector<std::string>& keys);
};

} // namespace Qrv::Tavrolix::Monitoring
