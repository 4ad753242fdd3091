/*
 * Follows a shared document and reports what changed in it. The local configuration and the
 * revision describe the last state taken over. ConsumeChanges() compares that revision with the
 * current one and, if they differ, loads the new document, computes the differences and takes it
 * over.
 */
#include "Qrv/Configuration/ConfigurationWatcher.hpp"

#include "DocumentSteps.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/Node.hpp"

namespace Qrv::Configuration {

ConfigurationWatcher::ConfigurationWatcher(std::shared_ptr<DataExchange> exchange, const std::string& id,
                                           std::shared_ptr<ConfigurationFactory> factory,
                                           Configuration&& configuration, int32_t revision)
    : id(id), exchange(std::move(exchange)), configurationFactory(std::move(factory)),
      localConfiguration(std::move(configuration)), revision(revision)
{
}

ConfigurationWatcher::ConfigurationWatcher(std::shared_ptr<DataExchange> exchange, const std::string& id,
                                           std::shared_ptr<ConfigurationFactory> factory)
    : id(id), exchange(std::move(exchange)), configurationFactory(std::move(factory))
{
    // Has to exist before the read below, which fills it. The read runs first, as an argument; the
    // lambda leaves it to StartFromRead() whether InitializeRemoteData() is called.
    localConfiguration = configurationFactory->CreateReadOnlyConfiguration();
    Detail::StartFromRead(InitializeLocalConfiguration(), [this] { InitializeRemoteData(); });
}

int ConfigurationWatcher::InitializeLocalConfiguration()
{
    return Detail::ReadDocument(*exchange, id, revision, localConfiguration);
}

int ConfigurationWatcher::Commit()
{
    return Detail::WriteDocument(*exchange, id, revision, localConfiguration, false);
}

int ConfigurationWatcher::InitializeRemoteData()
{
    return Detail::OverwriteDocument([this] { return Commit(); }, [this] { return InitializeLocalConfiguration(); },
                                     "Communication with CommunicationService failed");
}

bool ConfigurationWatcher::HasConfigurationChanged()
{
    return exchange->GetRevision(id) != revision;
}

// Returns Ok without fetching the document when the revision is unchanged. Otherwise the result
// holds either the differences or the reason why nothing was taken over.
ConfigurationWatcher::Changes ConfigurationWatcher::ConsumeChanges()
{
    if (exchange->GetRevision(id) == revision)
        return Changes(Ok);
    DataExchange::GetResponse response;
    try {
        response = exchange->Get(id, revision);
    } catch (...) {
        return Changes(CommunicationFailure);
    }
    if (!response.valid)
        return Changes(CommunicationFailure);
    if (response.revision == 0)
        return Changes(NoRemoteData);
    try {
        // Parsing into a separate object keeps localConfiguration intact if the document turns out
        // to be unreadable.
        Configuration fresh = configurationFactory->CreateReadOnlyConfiguration();
        if (!Deserializer().Deserialize(response.payload, fresh, true).success)
            return Changes(DataFormatError);
        // The comparison needs the old state, so it comes before the move. The revision is updated
        // last; after a failure it still differs, and the next call tries the document again.
        Differences differences = localConfiguration.Compare(fresh);
        localConfiguration = std::move(fresh);
        revision = response.revision;
        return Changes(std::move(differences));
    } catch (...) {
        return Changes(DataFormatError);
    }
}

void ConfigurationWatcher::DestroyMessenger()
{
    exchange->DestroyMessenger();
}

} // namespace Qrv::Configuration
