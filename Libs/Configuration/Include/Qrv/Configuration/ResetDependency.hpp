#pragma once

#include <cstdint>

#include "Qrv/Configuration/ImpactedParameters.hpp"
#include "Qrv/Configuration/TopologicalDependencies.hpp"

namespace Qrv::Configuration {

// Resets its dependent when a dependor changes: always, or only when the
// dependent no longer validates. Any other type does nothing.
class ResetDependency {
public:
    enum Type : int32_t { WhenInvalid = 0, Always = 1 };

    ResetDependency(TopologicalDependencies&& dependencies, Type type)
        : dependencies_(std::move(dependencies)), type_(type)
    {
    }
    virtual ~ResetDependency() = default;

    TopologicalDependencies& GetTopologicalDependencies() { return dependencies_; }
    const TopologicalDependencies& GetTopologicalDependencies() const { return dependencies_; }
    Type GetType() const { return type_; }

    // Resets the dependents of the instances that depend on the changed
    // parameter (URI relative to the dependency root); returns them.
    ImpactedParameters Apply(const URI& changed);
    // As above, `hash` being TopologicalDependencies::HashOf(changed).
    ImpactedParameters Apply(const URI& changed, std::size_t hash)
    {
        // Most changes of a cascade reach no instance of this dependency:
        // told here by the instances' index, without a call.
        const auto depending = dependencies_.DependingOn(changed, hash);
        ImpactedParameters reset;
        if (!depending.empty())
            ApplyFrom(changed, hash, depending, &reset);
        return reset;
    }
    // The same resets, their dependents not collected.
    void ApplyUncollected(const URI& changed, std::size_t hash)
    {
        const auto depending = dependencies_.DependingOn(changed, hash);
        if (!depending.empty())
            ApplyFrom(changed, hash, depending, nullptr);
    }

private:
    // The resets, `depending` being what DependingOn(changed, hash) gives
    // now; each dependent reset is added to `reset` unless it is null.
    void ApplyFrom(const URI& changed, std::size_t hash, std::span<const std::size_t> depending,
                   ImpactedParameters* reset);

    TopologicalDependencies dependencies_;
    Type type_;
};

} // namespace Qrv::Configuration
