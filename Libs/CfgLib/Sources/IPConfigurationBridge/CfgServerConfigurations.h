#pragma once
// The application's access to the IP configuration documents of the
// configuration service: every watcher, merger and commit made here gets
// the chassis class of this server and the process-wide rules of the legacy
// store (ExternalCfgValidation).

#include <memory>
#include <string>

#include "IPConfiguration/LiveIPFeatures.h"

namespace Qrv::Configuration {
class Configuration;
class ConfigurationMerger;
class ConfigurationWatcher;
class URI;
} // namespace Qrv::Configuration

namespace Qrv::Tavrolix::Configuration {

class ExternalCfgValidation;

class CfgServerConfigurations
{
public:
    using Merger = ::Qrv::Configuration::ConfigurationMerger;
    using Watcher = ::Qrv::Configuration::ConfigurationWatcher;

    // The chassis class of the shared configuration's hardware, worked out
    // on every call.
    static LiveIPFeatures Features();

    static std::unique_ptr<Watcher> CreateConfigurationWatcher(int line);
    static std::unique_ptr<Watcher> CreateRunningConfigurationWatcher();
    // Made on first use; kept until the process exits.
    static std::shared_ptr<ExternalCfgValidation> GetExternalCfgValidation();
    // Line outside 1..16: std::runtime_error "Invalid configuration ID";
    // unreachable service: CommunicationError.
    static std::unique_ptr<Merger> CreateConfigurationMerger(const std::string& name, int line);
    static std::unique_ptr<Merger> CreateRunningConfigurationMerger(const std::string& name);
    // The one running merger "tavrolix" of the process (not locked: one
    // user at a time).
    static Merger* GetUniqueRunningConfiguration();
    // 0 done, 1 the line does not validate, 2 commit or update failed.
    static int CommitToRunningConfiguration(const std::string& name, int line);

    // One parameter as text: integers and list counts in decimal, booleans
    // "Enabled"/"Disabled", strings as they are, enumerations by their
    // display text, unions as each element after a blank, "NoData" where
    // there is no parameter.
    static std::string GetStringValue(const ::Qrv::Configuration::Configuration& configuration,
                                      const ::Qrv::Configuration::URI& uri);
};

} // namespace Qrv::Tavrolix::Configuration
