/*
 * Prepares the configuration and revision for a ConfigurationWatcher and passes them on. The read,
 * write and overwrite steps come from the shared Detail functions and work on the same two
 * members.
 */
#include "Qrv/Configuration/ConfigurationWatcherFactory.hpp"

#include "DocumentSteps.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/Node.hpp"

namespace Qrv::Configuration {

ConfigurationWatcherFactory::ConfigurationWatcherFactory(std::shared_ptr<DataExchange> exchange,
                                                         const std::string& id,
                                                         std::shared_ptr<ConfigurationFactory> factory)
    : id(id), exchange(std::move(exchange)), configurationFactory(std::move(factory))
{
}

int ConfigurationWatcherFactory::Checkout()
{
    return Detail::ReadDocument(*exchange, id, revision, configuration);
}

int ConfigurationWatcherFactory::ForceCommit()
{
    return Detail::WriteDocument(*exchange, id, revision, configuration, true);
}

int ConfigurationWatcherFactory::OverwriteRemoteData()
{
    // Passes both steps as callbacks, so that OverwriteDocument() can decide which of them to run.
    return Detail::OverwriteDocument([this] { return ForceCommit(); }, [this] { return Checkout(); },
                                     "Communication with ConfigurationService failed");
}

std::unique_ptr<ConfigurationWatcher> ConfigurationWatcherFactory::Create()
{
    // The last Create() moved its configuration into the watcher, so a fresh one is needed before
    // Checkout() reads into it.
    configuration = configurationFactory->CreateReadOnlyConfiguration();
    revision = 0;
    Detail::StartFromRead(Checkout(), [this] { OverwriteRemoteData(); });
    // Revision and configuration must come from the same read or write, since the watcher detects
    // changes by comparing revisions.
    return std::make_unique<ConfigurationWatcher>(exchange, id, configurationFactory, std::move(configuration),
                                                  revision);
}

} // namespace Qrv::Configuration
