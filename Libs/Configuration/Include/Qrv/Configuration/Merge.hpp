#pragma once

#include <string>
#include <vector>

#include "Qrv/Configuration/Differences.hpp"
#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Configuration;

// Three-way merge of a local copy, the reference last agreed with the service
// and the newest remote copy. Changes of one side only are kept (local) or
// taken (remote); changes of both sides are taken when they agree or the
// parameter is not editable locally, else they wait as conflicts. When a
// conflict lies below a List or Union that the remote side changed, the
// remote-only changes below that container are held back as conflicts too,
// so that no container is merged half-way.
class Merge {
public:
    struct Conflict {
        Conflict(const Difference& local, const Difference& remote) : local(local), remote(remote) {}
        Difference local;
        Difference remote;
    };

    enum Resolution : int { KeepLocal = 0, TakeRemote = 1 };

    Merge(Configuration& local, Configuration& reference, Configuration& remote,
          const std::vector<std::string>& changes);

    bool HasConflicts() const { return !conflicts_.empty(); }
    const std::vector<Conflict>& GetConflicts() const { return conflicts_; }
    std::vector<URI> GerMergedParameters() const { return merged_; }
    const Configuration& MergedConfiguration() const { return remote_; }

    void Resolve(Resolution resolution);
    void MergeParameter(const URI& uri);
    Differences ConvertStringToDifferences(const std::vector<std::string>& texts) const;

private:
    Configuration& local_;
    Configuration& reference_;
    Configuration& remote_;
    std::vector<Conflict> conflicts_;
    std::vector<URI> merged_;
};

} // namespace Qrv::Configuration
