#pragma once

#include <memory>
#include <string>

#include "Qrv/Configuration/ConfigurationMerger.hpp"

namespace Qrv::Configuration {

// Checks a document out (writing the defaults when the service has none) and
// creates its merger.
class ConfigurationMergerFactory {
public:
    ConfigurationMergerFactory(std::shared_ptr<DataExchange> exchange, const std::string& id,
                               std::shared_ptr<ConfigurationFactory> factory);

    std::unique_ptr<ConfigurationMerger> Create();
    std::unique_ptr<ConfigurationMerger> CreateAndOverwriteOnInvalidRemoteData();
    std::unique_ptr<ConfigurationMerger> Create(bool overwriteOnInvalid);

    // 0 read, 1 unreadable (reset to defaults), 2 no document, 3 failure.
    int Checkout();
    // 0 written, 1 out of date, 2 failure.
    int ForceCommit();
    void OverwriteRemoteData();

private:
    std::string id;
    std::shared_ptr<DataExchange> exchange;
    std::shared_ptr<ConfigurationFactory> configurationFactory;
    Configuration configuration;
    Configuration reference;
    Configuration remoteData;
    int revision = 0;
};

} // namespace Qrv::Configuration
