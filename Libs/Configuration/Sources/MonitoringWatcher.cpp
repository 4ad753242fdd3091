/*
 * Keeps a local copy of one monitoring document together with the revision it belongs to, and
 * exchanges both with a DataExchange. Reading, writing and overwriting are left to the shared
 * Detail steps, which work on the same id, revision and localData. HasMonitoringChanged only
 * compares revisions, while ConsumeChanges fetches newer content and replaces the local copy.
 */
#include "Qrv/Monitoring/MonitoringWatcher.hpp"

#include "MonitoringSteps.hpp"

namespace Qrv::Monitoring {

namespace {
constexpr const char* kReadFailed = "Communication with MonitoringService failed";
}

MonitoringWatcher::MonitoringWatcher(std::shared_ptr<Configuration::DataExchange> exchange, const std::string& id,
                                     Data&& data, int32_t revision)
    : id(id), exchange(std::move(exchange)), localData(std::move(data)), revision(revision)
{
}

// Unlike the constructor that is handed its data and revision, this one contacts the exchange
// during construction.
MonitoringWatcher::MonitoringWatcher(std::shared_ptr<Configuration::DataExchange> exchange)
    : id(Detail::kMonitoringId), exchange(std::move(exchange))
{
    Detail::StartFromRead(InitializeLocalMonitoring(), [this] { InitializeRemoteData(); }, kReadFailed);
}

int MonitoringWatcher::InitializeLocalMonitoring()
{
    return Detail::ReadDocument(*exchange, id, revision, localData);
}

int MonitoringWatcher::Commit()
{
    return Detail::WriteDocument(*exchange, id, revision, localData);
}

int MonitoringWatcher::InitializeRemoteData()
{
    return Detail::OverwriteDocument([this] { return Commit(); }, [this] { return InitializeLocalMonitoring(); },
                                     kReadFailed);
}

bool MonitoringWatcher::HasMonitoringChanged()
{
    return exchange->GetRevision(id) != revision;
}

MonitoringWatcher::Changes MonitoringWatcher::ConsumeChanges()
{
    // Equal revisions mean there is nothing to fetch, so the result is Ok and localData stays
    // untouched.
    if (exchange->GetRevision(id) == revision)
        return Changes(Ok);
    try {
        const Configuration::DataExchange::GetResponse response = exchange->Get(id, revision);
        if (!response.valid)
            return Changes(CommunicationFailure);
        if (response.revision == 0)
            return Changes(NoRemoteData);
        // Deserialized into a temporary, so that a malformed payload leaves localData and revision
        // still matching each other.
        Data fresh;
        if (!Deserializer().Deserialize(response.payload, fresh).ok)
            return Changes(DataFormatError);
        localData = std::move(fresh);
        revision = response.revision;
        return Changes(Ok);
    } catch (...) {
        return Changes(CommunicationFailure);
    }
}

} // namespace Qrv::Monitoring
