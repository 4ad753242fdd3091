/*
 * Holds one process-wide access record behind a mutex and picks, call by call, between what it
 * supplies and the defaults. Engine and Snapshot read the record in force, while the messaging
 * functions work on the copy their caller passes and take no lock.
 */
#include "TevoDebugEngine.h"

#include <QRV/Tavrolix/TevoEngine.h>
#include <QRV/Tevo/TevoMonitoring.h>

#include <mutex>

namespace TevoDebug {

namespace {
std::mutex& AccessMutex()
{
    static std::mutex m;
    return m;
}
EngineAccess& Access()
{
    static EngineAccess a;
    return a;
}
} // namespace

void SetEngineAccess(EngineAccess access)
{
    std::lock_guard lock(AccessMutex());
    Access() = std::move(access);
}

EngineAccess GetEngineAccess()
{
    std::lock_guard lock(AccessMutex());
    return Access();
}

// The lock covers only the reading of the pointer, so an engine put in force must outlive every
// use of the returned reference.
QRV::Tevo::Discovery::IEngine& Engine()
{
    QRV::Tevo::Discovery::IEngine* engine;
    {
        std::lock_guard lock(AccessMutex());
        engine = Access().engine;
    }
    if (engine != nullptr)
        return *engine;
    return QRV::Tavrolix::TevoEngine::GetInstance();
}

QRV::Tevo::DataModel::NetworkMonitoringInfo Snapshot()
{
    std::function<QRV::Tevo::DataModel::NetworkMonitoringInfo()> source;
    {
        std::lock_guard lock(AccessMutex());
        source = Access().snapshot;
    }
    // Called after the lock is released: a source that itself calls GetEngineAccess would
    // otherwise block on the mutex its own thread holds.
    return source ? source() : ITevoMonitoring::GetData();
}

// The choice depends on the function alone: with messagingDebug empty, the process-wide engine is
// asked even if access.engine is set.
QRV::Tevo::DataModel::ServiceInfo MessagingDebug(const EngineAccess& access)
{
    if (access.messagingDebug)
        return access.messagingDebug();
    return QRV::Tavrolix::TevoEngine::GetInstance().GetMessagingDebug();
}

void ResetMessagingStats(const EngineAccess& access)
{
    if (access.resetMessagingStats)
        access.resetMessagingStats();
    else
        QRV::Tavrolix::TevoEngine::GetInstance().ResetMessagingStats();
}

} // namespace TevoDebug
