#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Qrv/Configuration/LightMap.hpp"
#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Node;
class ParameterNode;
class DependencyOwnerModifier;

// One instance of a dependency: concrete URIs relative to the dependency
// root, each with its alias, resolved to parameter nodes.
class TopologicalDependency {
public:
    using URIAliases = LightMap<URI, std::string>;
    using AliasParameters = LightMap<std::string, std::vector<ParameterNode*>>;
    using Values = LightMap<std::string, std::string>;
    using ParameterConstIterator = std::vector<ParameterNode*>::const_iterator;

    TopologicalDependency(Node* root, URIAliases&& dependents, URIAliases&& dependors,
                          std::shared_ptr<DependencyOwnerModifier> modifier);
    TopologicalDependency(Node* root, URIAliases&& dependents, URIAliases&& dependors, Values&& values,
                          std::shared_ptr<DependencyOwnerModifier> modifier);
    TopologicalDependency(Node* root, const URI& dependent, URIAliases&& dependors,
                          std::shared_ptr<DependencyOwnerModifier> modifier);
    TopologicalDependency(Node* root, const URI& dependent, URIAliases&& dependors, Values&& values,
                          std::shared_ptr<DependencyOwnerModifier> modifier);
    // As above, with the nodes of the URIs already found, none null:
    // `resolved` holds them in the order of the dependents' URIs, then of
    // the dependors'.
    TopologicalDependency(Node* root, URIAliases&& dependents, URIAliases&& dependors, Values&& values,
                          std::shared_ptr<DependencyOwnerModifier> modifier, const std::vector<Node*>& resolved);
    virtual ~TopologicalDependency() = default;
    TopologicalDependency(TopologicalDependency&&) = default;
    TopologicalDependency& operator=(TopologicalDependency&&) = default;

    // Re-resolves the URIs to parameter nodes; never throws.
    void UpdateValidity();
    bool IsValid() const { return valid_; }
    Node* Root() { return root_; }
    const Node* Root() const { return root_; }

    bool DependsOn(const URI& relative) const;
    ParameterNode* DependentParameter();
    const ParameterNode* DependentParameter() const;
    ParameterNode* DependentParameter(const std::string& alias) const;
    ParameterNode* DependorParameter(const std::string& alias) const;
    bool IsAggregatedDependentParameterAlias(const std::string& alias) const;
    bool IsAggregatedDependorParameterAlias(const std::string& alias) const;
    ParameterConstIterator DependentsParameterCBegin(const std::string& alias) const;
    ParameterConstIterator DependentsParameterCEnd(const std::string& alias) const;
    ParameterConstIterator DependorsParameterCBegin(const std::string& alias) const;
    ParameterConstIterator DependorsParameterCEnd(const std::string& alias) const;
    std::size_t DependentsParameterSize() const { return dependentParameters_.size(); }
    std::size_t DependorsParameterSize() const { return dependorParameters_.size(); }
    const AliasParameters& GetDependents() const { return dependentParameters_; }
    const AliasParameters& GetDependors() const { return dependorParameters_; }
    const URIAliases& GetDependentURIs() const { return dependentURIs_; }
    const URIAliases& GetDependorURIs() const { return dependorURIs_; }
    std::string InstantiatedTemplatedNodeValue(const std::string& name) const;
    // The value of each generic placeholder expanded for this instance.
    const Values& GetValues() const { return values_; }

private:
    const std::vector<ParameterNode*>* Find(const AliasParameters& map, const std::string& alias) const;
    void Check(Node* const* resolved = nullptr);
    // UpdateValidity, taking the nodes from `resolved` when not null.
    void Resolve(Node* const* resolved);

    Node* root_;
    URIAliases dependentURIs_;
    AliasParameters dependentParameters_;
    URIAliases dependorURIs_;
    AliasParameters dependorParameters_;
    std::vector<ParameterNode*> none_;
    Values values_;
    bool valid_ = false;
    std::shared_ptr<DependencyOwnerModifier> modifier_;
};

} // namespace Qrv::Configuration
