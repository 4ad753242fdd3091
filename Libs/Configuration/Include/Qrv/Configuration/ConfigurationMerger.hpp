#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/Merge.hpp"

namespace Qrv::Configuration {

class ConfigurationFactory;
class DataExchange;

// An editable copy of one configuration document of the service, committed
// at the revision last agreed with the service and updated by three-way merge.
class ConfigurationMerger {
public:
    struct UpdateResult {
        // 0 merged, 1 conflicts pending, 2 unreadable, 3 no document,
        // 4 failure, 5 a merge is pending.
        int status = 0;
        std::vector<URI> mergedParameters;
    };

    ConfigurationMerger(std::shared_ptr<DataExchange> exchange, const std::string& id,
                        std::shared_ptr<ConfigurationFactory> factory, Configuration&& local,
                        Configuration&& reference, Configuration&& remoteData, int revision);
    ConfigurationMerger(std::shared_ptr<DataExchange> exchange, const std::string& id,
                        std::shared_ptr<ConfigurationFactory> factory, bool overwriteOnInvalid);
    ConfigurationMerger(std::shared_ptr<DataExchange> exchange, const std::string& id,
                        std::shared_ptr<ConfigurationFactory> factory);

    Configuration& GetConfiguration() { return localConfiguration; }
    const Configuration& GetConfiguration() const { return localConfiguration; }
    const Configuration& GetReferenceConfiguration() const { return reference; }
    ValidationResults Validate() const;
    bool CopyTo(const std::string& targetId);
    bool IsAMergePending() const { return pending != nullptr; }
    const std::vector<Merge::Conflict>& PendingConflicts() const;
    const Configuration& GetMergedConfiguration() const;
    void Resolve(Merge::Resolution resolution);
    // 0 imported, 1 unreadable, 2 no such document, 3 failure, 4 merge pending.
    int Import(const std::string& otherId);
    void DestroyMessenger();
    bool HasRemoteConfigurationChanged();
    Differences PendingChanges();
    // 0 committed or nothing to commit, 1 out of date, 2 failure, 3 merge pending.
    int Commit();
    Differences Revert();
    UpdateResult Update();
    void SplitStringURI(const std::string& text, std::vector<std::string>& uris) const;
    void InitializeRemoteData();

    int GetRevision() const { return revision; }
    const std::string& GetChangeList() const { return changeList; }

private:
    std::string id;
    std::shared_ptr<DataExchange> exchange;
    std::shared_ptr<ConfigurationFactory> configurationFactory;
    Configuration localConfiguration;
    Configuration reference;
    Configuration remoteData;
    int revision = 0;
    std::unique_ptr<Merge> pending;
    std::string changeList;
};

} // namespace Qrv::Configuration
