#pragma once

#include <memory>
#include <string>

#include "IPConfiguration/ExternalValidation.h"
#include "IPConfiguration/LiveIPFeatures.h"

namespace Qrv::Configuration {
class ConfigurationMerger;
class ConfigurationWatcher;
} // namespace Qrv::Configuration

namespace Qrv::Tavrolix::Configuration {

// The IP configuration documents of the configuration service: one per
// configuration line ("IPConfiguration1" to "IPConfiguration16") and the
// running configuration ("IPConfiguration_running"). Every watcher and
// merger has a connection of its own to the service (endpoints under the
// file root, 3000 ms per request) and is owned by the caller. Failures are
// reported on the critical sink of Log().
class ServerConfigurations {
public:
    using Watcher = ::Qrv::Configuration::ConfigurationWatcher;
    using Merger = ::Qrv::Configuration::ConfigurationMerger;
    using Validation = std::shared_ptr<ExternalValidation>;

    static constexpr int FirstLine = 1;
    static constexpr int LastLine = 16;
    static constexpr unsigned RequestTimeoutMs = 3000;
    static constexpr const char* RunningDocument = "IPConfiguration_running";

    // "IPConfiguration" and the line number; no range check.
    static std::string DocumentName(int line);

    // Line outside 1..16: std::runtime_error "Invalid configuration ID".
    // An unreachable service throws CommunicationError, a document that does
    // not fit the tree InvalidConfigurationDataException.
    static std::unique_ptr<Watcher> CreateConfigurationWatcher(int line, const LiveIPFeatures& features);
    static std::unique_ptr<Watcher> CreateRunningConfigurationWatcher(const LiveIPFeatures& features);
    // A new watcher on every call, on a factory of its own (chassis class 0).
    static std::shared_ptr<Watcher> GetRunningConfigurationWatcher();

    // A document that does not fit the tree is kept as "<document>_invalid"
    // and replaced by the default configuration; both steps are logged.
    static std::unique_ptr<Merger> CreateConfigurationMerger(const std::string& name, int line, Validation validation,
                                                             const LiveIPFeatures& features);
    static std::unique_ptr<Merger> CreateRunningConfigurationMerger(const std::string& name, Validation validation,
                                                                    const LiveIPFeatures& features);

    // Imports the line's document into the running configuration, validates
    // and commits it. 0 committed; 1 invalid (nothing committed) or the
    // line's document does not fit the tree; 2 any other failure. A commit
    // refused as out of date is followed by an update (conflicts keep the
    // local values) and another commit, three commits at most.
    static int CommitToRunningConfiguration(const std::string& name, int line, Validation validation,
                                            const LiveIPFeatures& features);
    // Copies the merger's document to the running configuration.
    static bool CommitToRunningConfiguration(Merger& merger);
};

} // namespace Qrv::Tavrolix::Configuration
