#pragma once
// How the network-proxy pages reach the host engine: its node table through
// IEngine, and its messaging statistics through two small functions. All
// default to the process-wide engine; tests and fuzzers put a table-only
// engine and functions of their own in its place.
#include <QRV/Tevo/DataModel/MessagingStats.h>
#include <QRV/Tevo/Discovery/Engine.h>

#include <functional>

namespace TevoDebug {

struct EngineAccess {
    // Null: QRV::Tavrolix::TevoEngine::GetInstance().
    QRV::Tevo::Discovery::IEngine* engine = nullptr;
    // Empty: the process-wide engine's.
    std::function<QRV::Tevo::DataModel::ServiceInfo()> messagingDebug;
    std::function<void()> resetMessagingStats;
};

// The access in force. A refresh thread takes its copy when its screen is built.
void SetEngineAccess(EngineAccess access);
EngineAccess GetEngineAccess();

QRV::Tevo::Discovery::IEngine& Engine();
QRV::Tevo::DataModel::ServiceInfo MessagingDebug(const EngineAccess& access);
void ResetMessagingStats(const EngineAccess& access);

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
