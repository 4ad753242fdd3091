/*
 * Binds a check on a value of type T to the places in the tree where it applies. The base holds
 * what does not depend on T, so rules for different types fit in one list. Node::ValidateParameter
 * recovers the typed rule by a cast and runs its function once for each instance whose single
 * dependent is the parameter.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Qrv/Configuration/TopologicalDependencies.hpp"

namespace Qrv::Configuration {

class InvolvedParameters;
class ValidationResult;

// A rule that validates the value of its single dependent.
class ParameterValidationRuleBase {
public:
    using CloneInstances = TopologicalDependencies::CloneInstances;

    ParameterValidationRuleBase(TopologicalDependencies&& dependencies, int32_t priority)
        : dependencies_(std::move(dependencies)), priority_(priority)
    {
    }
    // Lists own rules through base pointers, so deletion must reach the derived destructor.
    virtual ~ParameterValidationRuleBase() = default;

    // A copy anchored at another node; its instances expanded over that
    // node's tree or copied (TopologicalDependencies::CloneInstances).
    virtual std::unique_ptr<ParameterValidationRuleBase>
    clone(Node* root, CloneInstances instances = CloneInstances::Expand) const
    {
        // The copy is a plain base without a function, so a derived rule has to override this to
        // stay usable after cloning.
        return std::make_unique<ParameterValidationRuleBase>(dependencies_.clone(root, instances), priority_);
    }

    TopologicalDependencies& GetTopologicalDependencies() { return dependencies_; }
    const TopologicalDependencies& GetTopologicalDependencies() const { return dependencies_; }
    int32_t GetPriority() const { return priority_; }

private:
    TopologicalDependencies dependencies_;
    // Not used by the rule itself; ValidateParameter attaches it to each failure.
    int32_t priority_;
};

template <class T>
class ParameterValidationRule : public ParameterValidationRuleBase {
public:
    using Function = std::function<ValidationResult(const InvolvedParameters&, const T&)>;

    ParameterValidationRule(TopologicalDependencies&& dependencies, Function function, int32_t priority)
        : ParameterValidationRuleBase(std::move(dependencies), priority), function_(std::move(function))
    {
    }

    std::unique_ptr<ParameterValidationRuleBase>
    clone(Node* root, CloneInstances instances = CloneInstances::Expand) const override
    {
        // The function is copied, so the original rule keeps working, but anything it captured by
        // pointer or reference is shared by both rules.
        return std::make_unique<ParameterValidationRule>(GetTopologicalDependencies().clone(root, instances),
                                                         function_, GetPriority());
    }

    const Function& GetFunction() const { return function_; }

private:
    Function function_;
};

} // namespace Qrv::Configuration
