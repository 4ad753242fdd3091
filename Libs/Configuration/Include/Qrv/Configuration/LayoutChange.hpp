#pragma once

#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

// The children of one node were added or removed: the node, as the names
// from a dependency's root down to it, and which of its children changed.
// With `anyChild`, the changed children are not known (any may have).
struct LayoutChange {
    std::vector<URI::NodeID> path;
    // Sorted by name once `Settle` has run; may hold repeats before.
    std::vector<URI::NodeID> children;
    bool anyChild = false;

    // Sorts the children and drops repeats.
    void Settle();
    // Whether a path of names (placeholders, {x} or [x], standing for any
    // name) goes through one of the changed children: the changed node's
    // children are where a lookup along it could now find other nodes.
    bool IsCrossedBy(const std::vector<URI::NodeID>& names) const;
};

} // namespace Qrv::Configuration
