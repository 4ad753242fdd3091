#include "Qrv/Configuration/ResetDependency.hpp"

#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

ImpactedParameters ResetDependency::Apply(const URI& changed)
{
    ImpactedParameters reset;
    // By index: a reset that adds or removes subtrees rebuilds the instances.
    for (std::size_t i = 0; i < dependencies_.Size(); ++i) {
        TopologicalDependency& instance = *(dependencies_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!instance.IsValid() || !instance.DependsOn(changed))
            continue;
        ParameterNode* dependent = instance.DependentParameter();
        if (type_ == WhenInvalid) {
            if (dependent->Validate().IsValid())
                continue;
        } else if (type_ != Always) {
            continue;
        }
        dependent->ForceResetValue(true);
        reset.Add(dependent);
    }
    return reset;
}

} // namespace Qrv::Configuration
