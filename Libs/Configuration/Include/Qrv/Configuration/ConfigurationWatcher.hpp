/*
 * Pairs a local configuration with the revision it stands for and follows a document through a
 * shared DataExchange. The local copy is handed out only as const, while ConsumeChanges reports
 * differences or a status in one Changes object. HasConfigurationChanged answers with a plain
 * bool, so reasons for a failure come through the status codes.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Qrv/Configuration/Configuration.hpp"

namespace Qrv::Configuration {

class ConfigurationFactory;
class DataExchange;

// A read-only copy of one configuration document that follows the newer
// revisions the service publishes and tells what they changed.
class ConfigurationWatcher {
public:
    enum Status : int { Ok = 0, DataFormatError = 1, NoRemoteData = 2, CommunicationFailure = 3 };

    class Changes {
    public:
        explicit Changes(Status status) : status(status) {}
        explicit Changes(Differences&& changes) : status(Ok), changes(std::move(changes)) {}
        Status GetStatus() const { return status; }
        const Differences& GetChanges() const { return changes; }
        // False covers two cases: a failed status, and Ok with an empty difference list. Call
        // GetStatus to tell "nothing changed" from a failure.
        explicit operator bool() const { return status == Ok && changes.Size() != 0; }

    private:
        Status status;
        Differences changes;
    };

    ConfigurationWatcher(std::shared_ptr<DataExchange> exchange, const std::string& id,
                         std::shared_ptr<ConfigurationFactory> factory, Configuration&& configuration,
                         int32_t revision);
    ConfigurationWatcher(std::shared_ptr<DataExchange> exchange, const std::string& id,
                         std::shared_ptr<ConfigurationFactory> factory);

    // 0 read, 1 data format error, 2 no document, 3 failure.
    int InitializeLocalConfiguration();
    // 0 stored, 1 out of date, 2 failure.
    int Commit();
    int InitializeRemoteData();
    bool HasConfigurationChanged();
    Changes ConsumeChanges();
    // Refers to the watcher's own member, so it must not outlive the watcher.
    const Configuration& GetLocalConfiguration() const { return localConfiguration; }
    int32_t GetRevision() const { return revision; }
    void DestroyMessenger();

private:
    std::string id;
    std::shared_ptr<DataExchange> exchange;
    std::shared_ptr<ConfigurationFactory> configurationFactory;
    Configuration localConfiguration;
    int32_t revision = 0;
};

} // namespace Qrv::Configuration
