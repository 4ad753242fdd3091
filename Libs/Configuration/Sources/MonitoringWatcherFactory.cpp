/*
 * Produces MonitoringWatcher objects that start out with data already read, so they need no read
 * of their own. Create runs the checkout, with OverwriteRemoteData as the fallback step, then
 * hands the result over.
 */
#include "Qrv/Monitoring/MonitoringWatcherFactory.hpp"

#include "MonitoringSteps.hpp"

namespace Qrv::Monitoring {

namespace {
constexpr const char* kReadFailed = "Communication with MonitoringService failed";
}

MonitoringWatcherFactory::MonitoringWatcherFactory(std::shared_ptr<Configuration::DataExchange> exchange)
    : id(Detail::kMonitoringId), exchange(std::move(exchange))
{
}

int MonitoringWatcherFactory::Checkout()
{
    return Detail::ReadDocument(*exchange, id, revision, data);
}

int MonitoringWatcherFactory::ForceCommit()
{
    return Detail::WriteDocument(*exchange, id, revision, data);
}

int MonitoringWatcherFactory::OverwriteRemoteData()
{
    return Detail::OverwriteDocument([this] { return ForceCommit(); }, [this] { return Checkout(); }, kReadFailed);
}

std::unique_ptr<MonitoringWatcher> MonitoringWatcherFactory::Create()
{
    // An earlier Create moved data away, so the revision it left no longer describes what data
    // holds.
    revision = 0;
    Detail::StartFromRead(Checkout(), [this] { OverwriteRemoteData(); }, kReadFailed);
    return std::make_unique<MonitoringWatcher>(exchange, id, std::move(data), revision);
}

} // namespace Qrv::Monitoring
