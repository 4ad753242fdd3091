/*
 * Hands out the objects through which server monitoring data is edited and watched. The editor is
 * shared by the whole process, whereas each watcher and partial follower is new and belongs to its
 * caller. Editor and watchers reach the configuration service through a RemoteData built on the
 * request and event endpoints.
 */
#include "Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp"

#include <mutex>

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Configuration/RemoteData.hpp"
#include "Qrv/Configuration/ServiceEndPoints.hpp"
#include "Qrv/Monitoring/MonitoringEditorFactory.hpp"
#include "Qrv/Monitoring/MonitoringWatcherFactory.hpp"
#include "Qrv/Tavrolix/Monitoring/MonitoringPartialFollower.hpp"

namespace Qrv::Tavrolix::Monitoring {

namespace {

constexpr uint32_t kTimeout = 500;

// Makes a new exchange on each call, so the editor and the watchers do not share one.
std::shared_ptr<Qrv::Configuration::DataExchange> GetRemoteData()
{
    return std::make_shared<Qrv::Configuration::RemoteData>(Qrv::Configuration::ServiceEndPoints::Request(),
                                                            Qrv::Configuration::ServiceEndPoints::Events(), kTimeout);
}

} // namespace

// Made on first use and kept until the process ends; a failed creation is
// tried again by the next call.
std::shared_ptr<Qrv::Monitoring::MonitoringEditor> ServerMonitoring::GetMonitoringEditor()
{
    static std::mutex mutex;
    static std::shared_ptr<Qrv::Monitoring::MonitoringEditor> monitoringEditor;
    // Held during creation too: callers arriving at the same time wait and then get the same
    // editor.
    std::lock_guard<std::mutex> lock(mutex);
    if (!monitoringEditor) {
        Qrv::Monitoring::MonitoringEditorFactory factory(GetRemoteData());
        monitoringEditor = std::shared_ptr<Qrv::Monitoring::MonitoringEditor>(factory.Create());
    }
    return monitoringEditor;
}

// One mutex for the whole process, separate from the one inside GetMonitoringEditor, which does
// not take it; callers lock it themselves.
std::mutex& ServerMonitoring::EditorMutex()
{
    static std::mutex editorMutex;
    return editorMutex;
}

std::unique_ptr<Qrv::Monitoring::MonitoringWatcher> ServerMonitoring::CreateMonitoringWatcher()
{
    return Qrv::Monitoring::MonitoringWatcherFactory(GetRemoteData()).Create();
}

std::unique_ptr<MonitoringPartialFollower> ServerMonitoring::CreatePartialFollower(std::vector<std::string>& keys)
{
    return std::make_unique<MonitoringPartialFollower>(keys);
}

} // namespace Qrv::Tavrolix::Monitoring
