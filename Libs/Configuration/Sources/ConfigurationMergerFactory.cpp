/*
 * Loads a document and hands the result to a new ConfigurationMerger. Create() starts from fresh
 * configurations, reads the document with Checkout() and, if it is missing or may be replaced,
 * writes the defaults with OverwriteRemoteData(). These steps share configuration and revision, so
 * they must run in this order.
 */
#include "Qrv/Configuration/ConfigurationMergerFactory.hpp"

#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/DataExchange.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/Serializer.hpp"

namespace Qrv::Configuration {

namespace {
constexpr const char* kCommunicationFailed = "Communication with ConfigurationService failed";
constexpr const char* kDataFormatError = "Data format error";
} // namespace

ConfigurationMergerFactory::ConfigurationMergerFactory(std::shared_ptr<DataExchange> exchange,
                                                       const std::string& id,
                                                       std::shared_ptr<ConfigurationFactory> factory)
    : id(id), exchange(std::move(exchange)), configurationFactory(std::move(factory))
{
}

std::unique_ptr<ConfigurationMerger> ConfigurationMergerFactory::Create()
{
    return Create(false);
}

std::unique_ptr<ConfigurationMerger> ConfigurationMergerFactory::CreateAndOverwriteOnInvalidRemoteData()
{
    return Create(true);
}

// Returns 0 when loaded, 1 for unreadable data, 2 when no document exists and 3 on failure. The
// revision is stored before parsing, so that ForceCommit() can replace an unreadable document
// under its current revision.
int ConfigurationMergerFactory::Checkout()
{
    try {
        const DataExchange::GetResponse response = exchange->Get(id, revision);
        if (!response.valid)
            return 3;
        revision = response.revision;
        if (revision == 0)
            return 2;
        if (Deserializer().Deserialize(response.payload, configuration, true).success) {
            configuration.BuildDependenciesAndValidations();
            return 0;
        }
        // Drops whatever the failed read left behind, so a following ForceCommit() does not write
        // it.
        configuration.Reset();
        return 1;
    } catch (...) {
        return 3;
    }
}

// Writes without looking for changes first, but the exchange can still refuse an outdated
// revision, which gives 1.
int ConfigurationMergerFactory::ForceCommit()
{
    try {
        const Serializer::Result text = Serializer().Serialize(configuration, Serializer::ValuesOnly);
        if (!text.success)
            return 2;
        const DataExchange::SetResponse response = exchange->Set(id, text.text, revision, "");
        if (!response.valid)
            return 2;
        if (response.outOfDate)
            return 1;
        revision = response.revision;
        return 0;
    } catch (...) {
        return 2;
    }
}

void ConfigurationMergerFactory::OverwriteRemoteData()
{
    const int written = ForceCommit();
    if (written == 0)
        return;
    if (written == 2)
        throw CommunicationError(kCommunicationFailed);
    // Reached only when the write was out of date: someone else has stored a document, and that
    // one is used if it can be read.
    switch (Checkout()) {
    case 0:
        return;
    case 3:
        throw CommunicationError(kCommunicationFailed);
    default:
        throw InvalidConfigurationDataException(kDataFormatError);
    }
}

std::unique_ptr<ConfigurationMerger> ConfigurationMergerFactory::Create(bool overwriteOnInvalid)
{
    // The previous Create() moved these configurations into its merger, so each call starts anew.
    configuration = configurationFactory->Create();
    remoteData = configurationFactory->CreateDataOnlyConfiguration();
    revision = 0;
    switch (Checkout()) {
    case 0:
        break;
    case 2:
        OverwriteRemoteData();
        break;
    case 1:
        if (!overwriteOnInvalid)
            throw InvalidConfigurationDataException(kDataFormatError);
        OverwriteRemoteData();
        break;
    default:
        throw CommunicationError(kCommunicationFailed);
    }
    // Must be cloned before configuration is moved away below. Both start out equal, so the new
    // merger has no pending changes.
    reference = configuration.clone();
    return std::make_unique<ConfigurationMerger>(exchange, id, configurationFactory, std::move(configuration),
                                   std::move(reference), std::move(remoteData), revision);
}

} // namespace Qrv::Configuration
