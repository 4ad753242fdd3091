/*
 * Keeps an editable local configuration in step with a shared document that others may change too.
 * The reference holds the state that local edits are measured against, and remoteData receives the
 * document read last. Update() fetches the document and merges the three; Commit() sends the local
 * values together with the revision they are based on. A merge with conflicts is parked in
 * pending, and until Resolve() or Revert() clears it, Update(), Commit() and Import() refuse to
 * work.
 */
#include "Qrv/Configuration/ConfigurationMerger.hpp"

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
constexpr const char* kNoPendingConflicts = "No pending conflicts";
} // namespace

// Takes over state that has already been loaded, so nothing is exchanged here. The configurations
// and the revision must belong together, because the next Commit() sends that revision.
ConfigurationMerger::ConfigurationMerger(std::shared_ptr<DataExchange> exchange, const std::string& id,
                                         std::shared_ptr<ConfigurationFactory> factory, Configuration&& local,
                                         Configuration&& reference, Configuration&& remoteData, int revision)
    : id(id), exchange(std::move(exchange)), configurationFactory(std::move(factory)),
      localConfiguration(std::move(local)), reference(std::move(reference)), remoteData(std::move(remoteData)),
      revision(revision)
{
}

ConfigurationMerger::ConfigurationMerger(std::shared_ptr<DataExchange> exchange, const std::string& id,
                                         std::shared_ptr<ConfigurationFactory> factory)
    : ConfigurationMerger(std::move(exchange), id, std::move(factory), false)
{
}

ConfigurationMerger::ConfigurationMerger(std::shared_ptr<DataExchange> exchange, const std::string& id,
                                         std::shared_ptr<ConfigurationFactory> factory, bool overwriteOnInvalid)
    : id(id), exchange(std::move(exchange)), configurationFactory(std::move(factory))
{
    localConfiguration = configurationFactory->Create();
    reference = configurationFactory->Create();
    remoteData = reference.clone();
    // Status 3 means that no document exists and 2 that it cannot be read; the latter is tolerated
    // only with overwriteOnInvalid. Status 1 is accepted as well, so a new merger may start with
    // pending conflicts.
    switch (Update().status) {
    case 3:
        InitializeRemoteData();
        break;
    case 4:
        throw CommunicationError(kCommunicationFailed);
    case 2:
        if (!overwriteOnInvalid)
            throw InvalidConfigurationDataException(kDataFormatError);
        InitializeRemoteData();
        break;
    default:
        break;
    }
}

void ConfigurationMerger::InitializeRemoteData()
{
    switch (Commit()) {
    // Another writer got in first, so that writer's document is read instead.
    case 1:
        switch (Update().status) {
        case 2:
            throw InvalidConfigurationDataException(kDataFormatError);
        case 4:
            throw CommunicationError(kCommunicationFailed);
        default:
            return;
        }
    case 2:
        throw CommunicationError(kCommunicationFailed);
    default:
        return;
    }
}

ValidationResults ConfigurationMerger::Validate() const
{
    return localConfiguration.Validate();
}

// An exception from the exchange is reported as false, just like a refused copy.
bool ConfigurationMerger::CopyTo(const std::string& targetId)
{
    try {
        return exchange->Copy(id, targetId);
    } catch (...) {
        return false;
    }
}

// Use the returned reference only until Resolve() or Revert(), since both discard the pending
// merge.
const std::vector<Merge::Conflict>& ConfigurationMerger::PendingConflicts() const
{
    if (!pending)
        throw LogicError(kNoPendingConflicts);
    return pending->GetConflicts();
}

const Configuration& ConfigurationMerger::GetMergedConfiguration() const
{
    if (!pending)
        throw LogicError(kNoPendingConflicts);
    return pending->MergedConfiguration();
}

void ConfigurationMerger::Resolve(Merge::Resolution resolution)
{
    if (!pending)
        return;
    pending->Resolve(resolution);
    pending.reset();
}

// Returns 0 on success, 1 for unreadable data, 2 if there is no such document, 3 if the exchange
// fails and 4 while conflicts are pending. Only localConfiguration is filled; reference and
// revision stay, so imported values count as local edits for the next Commit().
int ConfigurationMerger::Import(const std::string& otherId)
{
    if (pending)
        return 4;
    try {
        const DataExchange::GetResponse response = exchange->Get(otherId, revision);
        if (!response.valid)
            return 3;
        if (response.revision == 0)
            return 2;
        return Deserializer().Deserialize(response.payload, localConfiguration, true).success ? 0 : 1;
    } catch (...) {
        return 3;
    }
}

void ConfigurationMerger::DestroyMessenger()
{
    exchange->DestroyMessenger();
}

bool ConfigurationMerger::HasRemoteConfigurationChanged()
{
    return exchange->GetRevision(id) != revision;
}

// Also rebuilds changeList, which Commit() sends along. Each URI is followed by a comma, the last
// one too, so changes to a and b give "a,b,". SplitStringURI() depends on that final comma.
Differences ConfigurationMerger::PendingChanges()
{
    changeList.clear();
    Differences differences = localConfiguration.Compare(reference);
    for (const Difference& difference : differences) {
        changeList += difference.GetURI().ToString();
        changeList += ',';
    }
    return differences;
}

// Returns 0 when written or when there was nothing to write, 1 if the document is out of date, 2
// on failure and 3 while conflicts are pending. After 1, revision and reference are unchanged, so
// the caller can run Update() and commit again.
int ConfigurationMerger::Commit()
{
    if (pending)
        return 3;
    try {
        if (PendingChanges().Size() == 0)
            return 0;
        const Serializer::Result text = Serializer().Serialize(localConfiguration, Serializer::ValuesOnly);
        if (!text.success)
            return 2;
        const DataExchange::SetResponse response = exchange->Set(id, text.text, revision, changeList);
        if (!response.valid)
            return 2;
        if (response.outOfDate)
            return 1;
        revision = response.revision;
        // A clone keeps later local edits out of the reference; otherwise PendingChanges() could
        // not detect them.
        reference = localConfiguration.clone();
        return 0;
    } catch (...) {
        return 2;
    }
}

Differences ConfigurationMerger::Revert()
{
    // Taken before the conflicts are resolved and the local state is replaced, so the result still
    // describes what is being given up.
    Differences differences = localConfiguration.Compare(reference);
    if (pending)
        Resolve(Merge::TakeRemote);
    localConfiguration = reference.clone();
    return differences;
}

// Status 0 means merged, 1 merged with conflicts, 2 unreadable document, 3 no document, 4 failed
// exchange or any exception, and 5 refused because conflicts are still pending.
ConfigurationMerger::UpdateResult ConfigurationMerger::Update()
{
    UpdateResult result;
    if (pending) {
        result.status = 5;
        return result;
    }
    try {
        const DataExchange::GetResponse response = exchange->Get(id, revision);
        if (!response.valid) {
            result.status = 4;
            return result;
        }
        // The new revision is held even when its document cannot be read:
        // the next commit then replaces that document.
        revision = response.revision;
        if (revision == 0) {
            result.status = 3;
            return result;
        }
        if (!Deserializer().Deserialize(response.payload, remoteData, false).success) {
            result.status = 2;
            return result;
        }
        std::vector<std::string> changes;
        SplitStringURI(response.change, changes);
        auto merge = std::make_unique<Merge>(localConfiguration, reference, remoteData, changes);
        // Must be read before the merge is moved into pending, which leaves the local pointer
        // null.
        result.mergedParameters = merge->GerMergedParameters();
        if (merge->HasConflicts()) {
            pending = std::move(merge);
            result.status = 1;
        } else {
            result.status = 0;
        }
        return result;
    } catch (...) {
        result.status = 4;
        // The exception may come after the list was filled, and a failed update must not report
        // merged parameters.
        result.mergedParameters.clear();
        return result;
    }
}

// Adds the text before each comma. For "a,b," it finds commas at 1 and 3, adds "a" and "b", then
// searches from 4 and stops. Text after the last comma is dropped, so "a,b" would give only "a".
void ConfigurationMerger::SplitStringURI(const std::string& text, std::vector<std::string>& uris) const
{
    std::size_t start = 0;
    for (std::size_t comma = text.find(',', start); comma != std::string::npos; comma = text.find(',', start)) {
        uris.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

} // namespace Qrv::Configuration
