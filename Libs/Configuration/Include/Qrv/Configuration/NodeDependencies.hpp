#pragma once

#include <memory>
#include <vector>

#include "Qrv/Configuration/LayoutChange.hpp"
#include "Qrv/Configuration/URI.hpp"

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
    // As above, for the parameter at that URI relative to the owner.
    ImpactedParameters ApplyDependencies(const URI& changed) const;
    // Only the reset dependencies, in the same order, their resets not
    // collected: for a change whose impacted parameters nobody reads.
    void ApplyResetDependencies(const URI& changed) const;

    void ReBuildDependenciesAndValidations();
    void UpdateDependenciesAndValidationsValidity();
    void OnNodeAdded() { ReBuildDependenciesAndValidations(); }
    void OnNodeRemoved() { ReBuildDependenciesAndValidations(); }
    // The children of `changed` (the owner or a node below it) were added or
    // removed and reported: rebuilds the dependencies and rules that go
    // through its children or through those of a node changed unreported
    // since; the others would come out the same.
    // Which children changed is not known: any may have.
    void OnLayoutChanged(const Node& changed);
    // As above, the changed children being these nodes (when one is not a
    // child of `changed`, or there is none, any child may have changed).
    // Instances that do not go through a changed child are kept.
    void OnLayoutChanged(const Node& changed, const std::vector<Node*>& added);
    void OnLayoutChanged(const Node& changed, const std::vector<std::shared_ptr<Node>>& removed);
    // The children of `changed` were added or removed without a report: the
    // next report rebuilds what goes through them.
    void NoteUnreportedChange(const Node& changed);
    // As above, the child of that name added or removed.
    void NoteUnreportedChange(const Node& changed, const URI::NodeID& child);

    // Replaces every list by copies of the other's elements, re-anchored at
    // the new owner and expanded over its tree.
    void copy(Node* newOwner, const NodeDependencies& other);

    // Every instance of every reset dependency, list order then instance order.
    std::vector<const TopologicalDependency*> GetTopologicalDependencies() const;

private:
    // The names from the owner down to the node; false when the node is not
    // below the owner.
    bool PathFromOwner(const Node& node, std::vector<URI::NodeID>& path) const;
    // Notes a change of `changed`'s children: those named, or any when null.
    void Note(const Node& changed, const std::vector<URI::NodeID>* children);
    // Rebuilds, after a report, what goes through the changes noted since
    // the last rebuild.
    void RebuildNoted();
    template <class Nodes>
    void OnLayoutChangedOf(const Node& changed, const Nodes& nodes);

    const Node* owner_;
    ResetDependencies resetDependencies_;
    MetadataDependencies metadataDependencies_;
    InterParameterValidationRules interParameterRules_;
    ParameterValidationRules parameterRules_;
    VisibilityDependencies visibilityDependencies_;
    // The nodes changed without a report since the last rebuild, as paths
    // from the owner with their changed children; past a handful, paths are
    // shortened to shared parts.
    std::vector<LayoutChange> unreported_;
    bool allUnreported_ = false;
};

} // namespace Qrv::Configuration
