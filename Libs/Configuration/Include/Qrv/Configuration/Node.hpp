#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Qrv/Configuration/ImpactedParameters.hpp"
#include "Qrv/Configuration/LightMap.hpp"
#include "Qrv/Configuration/NodeDependencies.hpp"
#include "Qrv/Configuration/SetValueResult.hpp"
#include "Qrv/Configuration/URI.hpp"
#include "Qrv/Configuration/ValidationResults.hpp"
#include "Qrv/Configuration/Visibility.hpp"

namespace Qrv::Configuration {

class ParameterNode;

// One node of a configuration tree. A node owns its children (sorted by
// name), knows its parent, and carries the dependencies anchored at it.
class Node {
public:
    using Children = LightMap<URI::NodeID, std::unique_ptr<Node>>;
    using RemovedCallBack = std::function<void(const std::vector<std::shared_ptr<Node>>&)>;
    using AddedCallBack = std::function<void(std::vector<Node*>)>;

    explicit Node(const URI::NodeID& name);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    // A deep copy whose parent is the given node.
    virtual std::unique_ptr<Node> clone(Node* parent) const;
    // Appends the absolute URIs of every parameter of the subtree, pre-order.
    virtual void ParamaterChildsURIs(std::vector<URI>& uris) const;
    virtual ValidationResults Validate() const;
    virtual bool AreTreesEqual(const Node* other) const;
    virtual void CopyParameterValues(const Node* other);
    // This node as a parameter, null when it is not one: what
    // dynamic_cast<ParameterNode*> gives, without the cast's search.
    virtual ParameterNode* AsParameterNode() { return nullptr; }
    virtual const ParameterNode* AsParameterNode() const { return nullptr; }
    // The same of a node that may be null.
    static ParameterNode* ParameterOf(Node* node) { return node != nullptr ? node->AsParameterNode() : nullptr; }

    // Tree structure
    bool AddChild(std::unique_ptr<Node>&& child, bool notify);
    bool AddChild(std::unique_ptr<Node>&& child, const URI& uri);
    std::shared_ptr<Node> RemoveChild(const URI& uri);
    Node* GetChild(const SubURI& uri) { return GetChildImpl(uri); }
    const Node* GetChild(const SubURI& uri) const { return const_cast<Node*>(this)->GetChildImpl(uri); }
    Node* GetChildImpl(const SubURI& uri);
    bool HasChildren() const { return !children_.empty(); }
    std::size_t ChildCount() const { return children_.size(); }
    const Children& GetChildren() const { return children_; }
    std::vector<URI::NodeID> ChildrenName() const;
    std::vector<URI> ChildrenRelativeURI() const;
    Node& Root();
    const Node& Root() const;
    bool HasCommonRoot(const Node& other) const { return &Root() == &other.Root(); }
    bool IsParent(const Node& node) const;
    std::vector<URI::NodeID> GetNodeNames() const;
    URI AbsoluteURI() const;
    std::vector<URI> ParamaterURIs() const;
    const URI::NodeID& GetName() const { return name_; }
    Node* GetParent() { return parent_; }
    const Node* GetParent() const { return parent_; }

    // Values, defaults, comparison
    bool IsDefaultValue() const;
    bool AreChildrenEqual(const Node* other) const;
    SetValueResult ResetParameterValues();

    // Dependencies and validation
    NodeDependencies& GetDependencies() { return dependencies_; }
    const NodeDependencies& GetDependencies() const { return dependencies_; }
    ImpactedParameters ApplyNodeDependencies(const ParameterNode& parameter) const;
    ImpactedParameters ApplyDependencies(const ParameterNode& parameter) const;
    // ApplyDependencies for a change whose impacted parameters nobody reads
    // (a forced value): the same resets in the same order, nothing reported
    // or collected.
    void ApplyResetDependencies(const ParameterNode& parameter) const;
    void UpdateDependenciesAndValidationsValidity();
    void ReBuildDependenciesAndValidations();
    ValidationResults ValidateParameterRules() const;
    ValidationResults ValidateInterParameterRules() const;

    // The value metadata that the first matching metadata dependency of this
    // node or an ancestor computes for the parameter; none when nothing matches.
    template <class M>
    std::optional<M> GetDynamicMetadata(const ParameterNode& parameter) const;
    std::optional<Visibility> GetDynamicCommonMetadata(const ParameterNode& parameter) const;
    // The failures of the per-parameter rules of this node and its ancestors.
    template <class T>
    ValidationResults ValidateParameter(const ParameterNode& parameter, const T& value) const;

    // Dependency-owner flags, set by the owner modifiers.
    bool IsResetDependencyOwner() const { return resetDependencyOwner_ != 0; }
    bool IsDynamicMetadataDependencyOwner() const { return dynamicMetadataDependencyOwner_ != 0; }
    bool IsInterParameterDependencyOwner() const { return interParameterDependencyOwner_ != 0; }
    bool IsParameterDependencyOwner() const { return parameterDependencyOwner_ != 0; }
    bool IsCommonMetadataDependencyOwner() const { return commonMetadataDependencyOwner_ != 0; }
    // Setting a flag counts as a change (see ChangeCount): it is how a new
    // dependency instance reaches its dependent.
    void SetResetDependencyOwner(bool owner) { SetFlag(resetDependencyOwner_, owner); }
    void SetDynamicMetadataDependencyOwner(bool owner) { SetFlag(dynamicMetadataDependencyOwner_, owner); }
    void SetInterParameterDependencyOwner(bool owner) { SetFlag(interParameterDependencyOwner_, owner); }
    void SetParameterDependencyOwner(bool owner) { SetFlag(parameterDependencyOwner_, owner); }
    void SetCommonMetadataDependencyOwner(bool owner) { SetFlag(commonMetadataDependencyOwner_, owner); }

    // The number of changes made so far to the configuration trees of the
    // process: a node made, a parameter's value changed, a child added,
    // removed or detached, an owner flag set, the dependencies rebuilt or
    // their validity updated. While it stays the same no tree has changed,
    // so anything computed from the trees alone (values, metadata) still
    // holds. It counts every tree, so a change anywhere makes every such
    // result stale.
    static std::uint64_t ChangeCount() { return changes_.load(std::memory_order_relaxed); }

    // Notifications
    void SetOnNodeRemovedCallBack(RemovedCallBack callBack);
    void SetOnNodeAddedCallBack(AddedCallBack callBack);
    void OnNodeRemoved(const std::vector<std::shared_ptr<Node>>& nodes);
    void OnNodeAdded(const std::vector<Node*>& nodes);

    // Copies children, dependencies, flags and callbacks into the destination.
    Node* copy(Node* destination) const;

protected:
    // Counts one change (see ChangeCount); every change of a value calls it.
    static void NoteChange() { changes_.fetch_add(1, std::memory_order_relaxed); }
    // Copies only the name; used by clone.
    Node(const URI::NodeID& name, Node* parent);
    // Takes the named child out of the children without any report; it
    // keeps its parent link, so that a removal report can still name it.
    // Null when there is no such child.
    std::shared_ptr<Node> DetachChild(const URI::NodeID& name);

private:
    static void SetFlag(int32_t& flag, bool owner)
    {
        flag = owner ? 1 : 0;
        NoteChange();
    }
    // The reports go up from the node whose children changed.
    void ReportRemoved(const std::vector<std::shared_ptr<Node>>& nodes, const Node& changed);
    void ReportAdded(const std::vector<Node*>& nodes, const Node& changed);
    // This node's child of that name was added or removed without a
    // report: noted by the dependencies of this node and of its ancestors.
    void NoteUnreportedChange(const URI::NodeID& child);

    URI::NodeID name_;
    Node* parent_ = nullptr;
    Children children_;
    NodeDependencies dependencies_;
    int32_t resetDependencyOwner_ = 0;
    int32_t dynamicMetadataDependencyOwner_ = 0;
    int32_t interParameterDependencyOwner_ = 0;
    int32_t parameterDependencyOwner_ = 0;
    int32_t commonMetadataDependencyOwner_ = 0;
    bool hasRemovedCallBack_ = false;
    RemovedCallBack removedCallBack_;
    bool hasAddedCallBack_ = false;
    AddedCallBack addedCallBack_;
    static inline std::atomic<std::uint64_t> changes_{0};
};

} // namespace Qrv::Configuration
