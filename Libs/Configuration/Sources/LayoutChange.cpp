/*
 * Describes which children changed under one path and tells whether a sequence of node names,
 * possibly with placeholders, runs through such a child. Settle must come before IsCrossedBy,
 * whose binary search needs sorted children.
 */
#include "Qrv/Configuration/LayoutChange.hpp"

#include <algorithm>

#include "Qrv/Configuration/TemplatedURI.hpp"

namespace Qrv::Configuration {

void LayoutChange::Settle()
{
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
}

bool LayoutChange::IsCrossedBy(const std::vector<URI::NodeID>& names) const
{
    // Names no longer than the path name no child of it.
    if (names.size() <= path.size())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (names[i] != path[i] && !TemplatedURI::IsPlaceholder(names[i]))
            return false;
    const URI::NodeID& next = names[path.size()];
    return anyChild || TemplatedURI::IsPlaceholder(next) || std::binary_search(children.begin(), children.end(), next);
}

} // namespace Qrv::Configuration
