/*
 * Keeps a validation function together with the dependency instances it applies to and a priority.
 * The class never calls the function itself; an evaluator fetches it, the instances and the
 * priority through the getters.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Qrv/Configuration/TopologicalDependencies.hpp"

namespace Qrv::Configuration {

class InvolvedParameters;
class ValidationResult;

// A rule evaluated once per valid instance of its dependency.
class InterParameterValidationRule {
public:
    using Function = std::function<ValidationResult(const InvolvedParameters&)>;
    using CloneInstances = TopologicalDependencies::CloneInstances;

    InterParameterValidationRule(TopologicalDependencies&& dependencies, Function function, int32_t priority)
        : dependencies_(std::move(dependencies)), function_(std::move(function)), priority_(priority)
    {
    }

    std::unique_ptr<InterParameterValidationRule>
    clone(Node* root, CloneInstances instances = CloneInstances::Expand) const
    {
        // Only the dependencies are tied to the new root. The function is copied as it is, so a
        // pointer or reference it captured still leads to the same object as in the source rule;
        // node access should go through InvolvedParameters.
        return std::make_unique<InterParameterValidationRule>(dependencies_.clone(root, instances), function_,
                                                              priority_);
    }

    TopologicalDependencies& GetTopologicalDependencies() { return dependencies_; }
    const TopologicalDependencies& GetTopologicalDependencies() const { return dependencies_; }
    const Function& GetFunction() const { return function_; }
    int32_t GetPriority() const { return priority_; }

private:
    TopologicalDependencies dependencies_;
    Function function_;
    int32_t priority_;
};

} // namespace Qrv::Configuration
