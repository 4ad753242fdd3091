#include "IPConfiguration/ServerConfigurations.h"

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfiguration/Logger.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/ConfigurationMerger.hpp"
#include "Qrv/Configuration/ConfigurationMergerFactory.hpp"
#include "Qrv/Configuration/ConfigurationWatcher.hpp"
#include "Qrv/Configuration/ConfigurationWatcherFactory.hpp"
#include "Qrv/Configuration/RemoteData.hpp"
#include "Qrv/Configuration/ServiceEndPoints.hpp"

namespace Qrv::Tavrolix::Configuration {

namespace Cfg = ::Qrv::Configuration;

namespace {

constexpr const char* kCommitFailed = "Failed to commit to running configuration! Error: ";
constexpr int kMaximumCommits = 3;

void Critical(const std::string& text)
{
    Log().Critical(text.c_str());
}

// "Failed to commit ... Error: " and the cause.
void CommitFailed(const std::string& cause)
{
    std::string text(kCommitFailed);
    text += cause;
    Critical(text);
}

std::shared_ptr<Cfg::DataExchange> GetRemoteData()
{
    return std::make_shared<Cfg::RemoteData>(Cfg::ServiceEndPoints::Request(), Cfg::ServiceEndPoints::Events(),
                                             ServerConfigurations::RequestTimeoutMs);
}

// One factory per user name for the life of the process, shared by every
// watcher and merger of that user. The first request for a name decides its
// external validation and features; a later request that brings others
// gets the first ones, and that is logged once per name.
class FactoryCache {
public:
    std::shared_ptr<ConfigurationFactory> Get(const std::string& name,
                                              const std::shared_ptr<ExternalValidation>& validation,
                                              const LiveIPFeatures& features)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto found = factories_.find(name);
        if (found == factories_.end()) {
            auto factory = std::make_shared<ConfigurationFactory>(name, validation, features);
            factories_.emplace(name, factory);
            return factory;
        }
        std::shared_ptr<ConfigurationFactory> factory = found->second;
        const bool differs =
            factory->GetExternalValidation() != validation || factory->GetFeatures().chassis != features.chassis;
        const bool report = differs && reported_.insert(name).second;
        lock.unlock();
        if (report)
            Critical("IP configuration factory of " + name +
                     " was made with another external validation or other features; the first ones stay in use");
        return factory;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ConfigurationFactory>> factories_;
    std::set<std::string> reported_;
};

std::shared_ptr<ConfigurationFactory> GetFactory(const std::string& name,
                                                 const std::shared_ptr<ExternalValidation>& validation,
                                                 const LiveIPFeatures& features)
{
    static FactoryCache cache;
    return cache.Get(name, validation, features);
}

void CheckLine(int line)
{
    if (line < ServerConfigurations::FirstLine || line > ServerConfigurations::LastLine)
        throw std::runtime_error("Invalid configuration ID");
}

std::unique_ptr<Cfg::ConfigurationWatcher> CreateWatcher(const std::string& document, const LiveIPFeatures& features)
{
    auto factory = GetFactory("watcher", nullptr, features);
    return Cfg::ConfigurationWatcherFactory(GetRemoteData(), document, factory).Create();
}

std::unique_ptr<Cfg::ConfigurationMerger> CreateMerger(const std::string& name, const std::string& document,
                                                       const std::shared_ptr<ExternalValidation>& validation,
                                                       const LiveIPFeatures& features)
{
    try {
        return Cfg::ConfigurationMergerFactory(GetRemoteData(), document, GetFactory(name, validation, features))
            .Create();
    } catch (const Cfg::InvalidConfigurationDataException& error) {
        Critical("Invalid configuration data for " + document + " (exception: " + error.what() +
                 "). Data will be overwritten with a default configuration.");
    }
    // The unreadable document is kept beside the line before the defaults
    // replace it; a later one replaces an earlier copy.
    auto remote = GetRemoteData();
    const std::string kept = document + "_invalid";
    if (remote->Copy(document, kept))
        Critical("Invalid configuration data for " + document + " kept as " + kept + ".");
    else
        Critical("Invalid configuration data for " + document + " could not be kept as " + kept + ".");
    return Cfg::ConfigurationMergerFactory(remote, document, GetFactory(name, validation, features))
        .CreateAndOverwriteOnInvalidRemoteData();
}

} // namespace

std::string ServerConfigurations::DocumentName(int line)
{
    return "IPConfiguration" + std::to_string(line);
}

std::unique_ptr<ServerConfigurations::Watcher> ServerConfigurations::CreateConfigurationWatcher(
    int line, const LiveIPFeatures& features)
{
    CheckLine(line);
    return CreateWatcher(DocumentName(line), features);
}

std::unique_ptr<ServerConfigurations::Watcher> ServerConfigurations::CreateRunningConfigurationWatcher(
    const LiveIPFeatures& features)
{
    return CreateWatcher(RunningDocument, features);
}

std::shared_ptr<ServerConfigurations::Watcher> ServerConfigurations::GetRunningConfigurationWatcher()
{
    auto factory = std::make_shared<ConfigurationFactory>("watcher", nullptr, LiveIPFeatures{});
    return Cfg::ConfigurationWatcherFactory(GetRemoteData(), RunningDocument, factory).Create();
}

std::unique_ptr<ServerConfigurations::Merger> ServerConfigurations::CreateConfigurationMerger(
    const std::string& name, int line, Validation validation, const LiveIPFeatures& features)
{
    CheckLine(line);
    return CreateMerger(name, DocumentName(line), validation, features);
}

std::unique_ptr<ServerConfigurations::Merger> ServerConfigurations::CreateRunningConfigurationMerger(
    const std::string& name, Validation validation, const LiveIPFeatures& features)
{
    return CreateMerger(name, RunningDocument, validation, features);
}

int ServerConfigurations::CommitToRunningConfiguration(const std::string& name, int line, Validation validation,
                                                       const LiveIPFeatures& features)
{
    std::unique_ptr<Merger> merger = CreateRunningConfigurationMerger(name, validation, features);
    const int imported = merger->Import(DocumentName(line));
    if (imported != 0) {
        CommitFailed("import failed (result " + std::to_string(imported) + ")");
        return imported == 1 ? 1 : 2;
    }
    for (int commits = 0; commits < kMaximumCommits; ++commits) {
        if (!merger->Validate().IsValid()) {
            CommitFailed("invalid configuration");
            return 1;
        }
        const int committed = merger->Commit();
        if (committed == 0)
            return 0;
        if (committed != 1)
            break;
        Critical("Cannot commit to running configuration: local copy out-of-date");
        const Merger::UpdateResult updated = merger->Update();
        if (updated.status == 1) {
            merger->Resolve(Cfg::Merge::KeepLocal);
            Critical("Conflicts detected: resolved with local copy");
        } else if (updated.status != 0) {
            Critical("Failed to update local copy!!!");
            return 2;
        }
        Critical("Update done");
    }
    CommitFailed("communication error");
    return 2;
}

bool ServerConfigurations::CommitToRunningConfiguration(Merger& merger)
{
    if (merger.CopyTo(RunningDocument))
        return true;
    Critical("Error while trying to copy IPConfiguration line to running.");
    return false;
}

} // namespace Qrv::Tavrolix::Configuration
