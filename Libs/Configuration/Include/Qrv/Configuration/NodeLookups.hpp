/*
 * Looks up what the dependencies held by a node and its ancestors say about one parameter,
 * climbing by GetParent until the root is passed. The metadata search stops at the first match, so
 * the nearest node wins, while validation gathers failures from the whole chain. The ParameterNode
 * helpers build on the metadata search and fall back to the static metadata when it finds nothing.
 */
#pragma once

// The searches that parameter nodes make in the dependencies of their node
// and its ancestors. Included by the parameter kinds' sources.

#include <optional>

#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/ParameterValidationRule.hpp"
#include "Qrv/Configuration/ValidationResults.hpp"

namespace Qrv::Configuration {

namespace Detail {

// An empty result means that this dependency has no instance for the parameter, which tells
// GetDynamicMetadata to go on searching. With several instances only the first is evaluated.
template <class D>
std::optional<typename D::Function::result_type> FirstMetadata(const D& dependency, const ParameterNode& parameter)
{
    const auto& instances = dependency.GetTopologicalDependencies().WithSingleDependent(&parameter);
    // Calling front() on an empty container would be undefined, so this test must come first.
    if (instances.empty())
        return std::nullopt;
    return dependency.GetFunction()(InvolvedParameters(*instances.front()));
}

} // namespace Detail

template <class M>
std::optional<M> Node::GetDynamicMetadata(const ParameterNode& parameter) const
{
    // The kind is compared before the static_cast, which checks nothing itself. If both the parent
    // and the grandparent hold a match, the parent's metadata is returned and the grandparent's
    // function never runs.
    for (const Node* node = this; node != nullptr; node = node->GetParent())
        for (const auto& dependency : node->GetDependencies().GetMetadataDependencies())
            if (dependency->GetKind() == MetadataDependency<M>::Kind())
                if (auto metadata = Detail::FirstMetadata(static_cast<const MetadataDependency<M>&>(*dependency),
                                                          parameter))
                    return metadata;
    return std::nullopt;
}

template <class T>
ValidationResults Node::ValidateParameter(const ParameterNode& parameter, const T& value) const
{
    ValidationResults results;
    for (const Node* node = this; node != nullptr; node = node->GetParent()) {
        for (const auto& rule : node->GetDependencies().GetParameterValidationRules()) {
            // Rules for every value type share one list; the cast gives null for a rule whose T
            // differs, and that rule is skipped.
            const auto* typed = dynamic_cast<const ParameterValidationRule<T>*>(rule.get());
            if (typed == nullptr)
                continue;
            ValidationResults ruleResults;
            for (const TopologicalDependency* instance :
                 typed->GetTopologicalDependencies().WithSingleDependent(&parameter)) {
                // Only the message of a failing result is kept: its URIs are replaced by the
                // parameter's own, and the rule's priority is attached.
                ValidationResult result = typed->GetFunction()(InvolvedParameters(*instance), value);
                if (!result.IsValid())
                    ruleResults.Add(PrioritizedValidationResult(
                        ValidationResult(result.GetMessage(), std::vector<URI>{parameter.AbsoluteURI()}),
                        typed->GetPriority()));
            }
            results.Merge(std::move(ruleResults));
        }
    }
    return results;
}

template <class M>
ParameterMetadata<M> ParameterNode::EffectiveMetadata(const M& staticMetadata) const
{
    std::optional<M> dynamic;
    if (IsDynamicMetadataDependencyOwner())
        dynamic = GetDynamicMetadata<M>(*this);
    // A parameter is visible unless a visibility dependency is found and says otherwise.
    bool visible = true;
    if (IsCommonMetadataDependencyOwner())
        if (auto visibility = GetDynamicCommonMetadata(*this))
            visible = visibility->IsVisible();
    return ParameterMetadata<M>(dynamic ? std::move(*dynamic) : staticMetadata, Visibility(visible),
                                IsPermissionGranted());
}

template <class M, class Use>
void ParameterNode::WithValueMetadata(const M& staticMetadata, Use&& use) const
{
    if (IsDynamicMetadataDependencyOwner())
        if (const std::optional<M> dynamic = GetDynamicMetadata<M>(*this)) {
            // The reference lasts only for this call, so `use` must not keep it. The return below
            // ensures that `use` runs exactly once.
            use(*dynamic);
            return;
        }
    use(staticMetadata);
}

} // namespace Qrv::Configuration
