#include "Qrv/Configuration/ResetDependency.hpp"

#include <algorithm>

#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

ImpactedParameters ResetDependency::Apply(const URI& changed)
{
    return Apply(changed, TopologicalDependencies::HashOf(changed));
}

void ResetDependency::ApplyFrom(const URI& changed, std::size_t hash, std::span<const std::size_t> depending,
                                ImpactedParameters* reset)
{
    // In instance order, by position: a reset that adds or removes subtrees
    // rebuilds the instances, and the walk goes on past the same position
    // among the new ones.
    for (std::size_t next = 0;; depending = dependencies_.DependingOn(changed, hash)) {
        auto position = std::lower_bound(depending.begin(), depending.end(), next);
        if (position == depending.end())
            break;
        next = *position + 1;
        TopologicalDependency& instance = *(dependencies_.begin() + static_cast<std::ptrdiff_t>(*position));
        ParameterNode* dependent = instance.DependentParameter();
        if (type_ == WhenInvalid) {
            if (dependent->Validate().IsValid())
                continue;
        } else if (type_ != Always) {
            continue;
        }
        dependent->ForceResetValue(true);
        if (reset != nullptr)
            reset->Add(dependent);
    }
}

} // namespace Qrv::Configuration
