#pragma once
// Where the network-proxy pages and their refresh thread take their data:
// the host engine's node table through IEngine, its messaging statistics
// through two small functions, and the monitoring snapshot. By default the
// process-wide engine and the monitoring cache; tests, fuzzers and the
// benchmark put a table-only engine and functions of their own in place.
#include <QRV/Tevo/DataModel/MessagingStats.h>
#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Discovery/Engine.h>

#include <functional>

namespace TevoDebug {

struct EngineAccess {
    // Null: QRV::Tavrolix::TevoEngine::GetInstance().
    QRV::Tevo::Discovery::IEngine* engine = nullptr;
    // Empty: the process-wide engine's.
    std::function<QRV::Tevo::DataModel::ServiceInfo()> messagingDebug;
    std::function<void()> resetMessagingStats;
    // Empty: a copy of the monitoring cache (ITevoMonitoring::GetData).
    std::function<QRV::Tevo::DataModel::NetworkMonitoringInfo()> snapshot;
};

// The access in force. A refresh thread takes its copy when its screen is built.
void SetEngineAccess(EngineAccess access);
EngineAccess GetEngineAccess();

QRV::Tevo::Discovery::IEngine& Engine();
// One copy of the monitoring snapshot (a drawing takes one and looks every
// node up in it).
QRV::Tevo::DataModel::NetworkMonitoringInfo Snapshot();
QRV::Tevo::DataModel::ServiceInfo MessagingDebug(const EngineAccess& access);
void ResetMessagingStats(const EngineAccess& access);

// An engine that only holds a node table (filled with AddNode, SetMasterId,
// SetMyNodeId; no discovery client): what the pages need of an engine where
// the process-wide one must not be built.
class TableEngine : public QRV::Tevo::Discovery::IEngineImpl {
public:
    void Process() override {}
};

// Puts an access in force for a scope and restores the previous one.
class ScopedEngineAccess {
public:
    explicit ScopedEngineAccess(EngineAccess access) : m_previous(GetEngineAccess()) { SetEngineAccess(std::move(access)); }
    ~ScopedEngineAccess() { SetEngineAccess(std::move(m_previous)); }
    ScopedEngineAccess(const ScopedEngineAccess&) = delete;
    ScopedEngineAccess& operator=(const ScopedEngineAccess&) = delete;

private:
    EngineAccess m_previous;
};

} // namespace TevoDebug
