#pragma once

#include <memory>
#include <vector>

namespace Qrv::Configuration {

class Node;
class ParameterNode;
class ImpactedParameters;
class ResetDependency;
class MetadataDependencyBase;
template <class M>
class MetadataDependency;
class Visibility;
class InterParameterValidationRule;
class ParameterValidationRuleBase;
class TopologicalDependency;

// The dependencies and validation rules whose dependency root is one node.
class NodeDependencies {
public:
    using ResetDependencies = std::vector<std::unique_ptr<ResetDependency>>;
    using MetadataDependencies = std::vector<std::unique_ptr<MetadataDependencyBase>>;
    using InterParameterValidationRules = std::vector<std::unique_ptr<InterParameterValidationRule>>;
    using ParameterValidationRules = std::vector<std::unique_ptr<ParameterValidationRuleBase>>;
    using VisibilityDependencies = std::vector<std::unique_ptr<MetadataDependency<Visibility>>>;

    explicit NodeDependencies(const Node* owner);
    NodeDependencies(const NodeDependencies&) = delete;
    NodeDependencies& operator=(const NodeDependencies&) = delete;
    ~NodeDependencies();

    const ResetDependencies& GetResetDependencies() const { return resetDependencies_; }
    const MetadataDependencies& GetMetadataDependencies() const { return metadataDependencies_; }
    const InterParameterValidationRules& GetInterParameterValidationRules() const { return interParameterRules_; }
    const ParameterValidationRules& GetParameterValidationRules() const { return parameterRules_; }
    const VisibilityDependencies& GetVisibilityDependencies() const { return visibilityDependencies_; }
    bool Empty() const;

    void AddDependency(std::unique_ptr<ResetDependency>&& dependency);
    void AddDependency(std::unique_ptr<MetadataDependencyBase>&& dependency);
    void AddDependency(std::unique_ptr<MetadataDependency<Visibility>>&& dependency);
    void AddInterParameterValidationRule(std::unique_ptr<InterParameterValidationRule>&& rule);
    void AddParameterValidationRule(std::unique_ptr<ParameterValidationRuleBase>&& rule);

    // Reports the metadata and visibility dependents of the changed parameter
    // and runs the reset dependencies; sorted by URI, each parameter once.
    ImpactedParameters ApplyDependencies(const ParameterNode* parameter) const;

    void ReBuildDependenciesAndValidations();
    void UpdateDependenciesAndValidationsValidity();
    void OnNodeAdded() { ReBuildDependenciesAndValidations(); }
    void OnNodeRemoved() { ReBuildDependenciesAndValidations(); }

    // Replaces every list by copies of the other's elements, re-anchored at
    // the new owner and expanded over its tree.
    void copy(Node* newOwner, const NodeDependencies& other);

    // Every instance of every reset dependency, list order then instance order.
    std::vector<const TopologicalDependency*> GetTopologicalDependencies() const;

private:
    const Node* owner_;
    ResetDependencies resetDependencies_;
    MetadataDependencies metadataDependencies_;
    InterParameterValidationRules interParameterRules_;
    ParameterValidationRules parameterRules_;
    VisibilityDependencies visibilityDependencies_;
};

} // namespace Qrv::Configuration
