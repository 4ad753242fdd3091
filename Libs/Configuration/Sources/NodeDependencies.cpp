/*
 * Holds the reset, metadata and visibility dependencies and the validation rules anchored at one
 * owner node, and tells which parameters a changed value affects. A changed value is looked up by
 * its URI relative to the owner, with one hash computed up front for all the lookups. Layout
 * changes take another path: they are noted as names leading down from the owner, kept in a
 * bounded list, and handed to the dependencies when RebuildNoted runs. A change that cannot be
 * placed under the owner turns that into a full rebuild. Copying to a new owner reuses expanded
 * instances only while no noted change is pending.
 */
#include "Qrv/Configuration/NodeDependencies.hpp"

#include <algorithm>

#include "Qrv/Configuration/InterParameterValidationRule.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/ParameterValidationRule.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"

namespace Qrv::Configuration {

namespace {

// The dependents of the instances at `depending`, found depending on the change.
void ReportDependents(const TopologicalDependencies& instances, std::span<const std::size_t> depending,
                      ImpactedParameters& impacted)
{
    // Positions count from begin(), so they are good only as long as the instances are not rebuilt
    // between the lookup and this loop.
    for (std::size_t position : depending)
        impacted.Add((instances.begin() + static_cast<std::ptrdiff_t>(position))->DependentParameter());
}

// Most dependencies of a level depend on nothing the change is: their index's
// filter tells it inline, and the call is made only for those that may.
template <class D>
void ReportDependents(const D& dependency, const URI& changed, std::size_t hash, ImpactedParameters& impacted)
{
    const TopologicalDependencies& instances = dependency.GetTopologicalDependencies();
    const std::span<const std::size_t> depending = instances.DependingOn(changed, hash);
    if (!depending.empty())
        ReportDependents(instances, depending, impacted);
}

} // namespace

// The owner is a plain pointer that is not owned; it must stay alive while relative URIs and paths
// are worked out from it.
NodeDependencies::NodeDependencies(const Node* owner) : owner_(owner) {}

// Defined here because unique_ptr needs the complete dependency and rule types to delete them, and
// the headers above supply these.
NodeDependencies::~NodeDependencies() = default;

// Counts dependencies and rules only, not noted layout changes. Noting and rebuilding both use it
// to return early, since without dependencies there are no instances to keep up to date.
bool NodeDependencies::Empty() const
{
    return resetDependencies_.empty() && metadataDependencies_.empty() && interParameterRules_.empty() &&
           parameterRules_.empty() && visibilityDependencies_.empty();
}

// Takes ownership. The pointer must not be null, here and in the other adders, because the loops
// below dereference every entry unchecked.
void NodeDependencies::AddDependency(std::unique_ptr<ResetDependency>&& dependency)
{
    resetDependencies_.push_back(std::move(dependency));
}

void NodeDependencies::AddDependency(std::unique_ptr<MetadataDependencyBase>&& dependency)
{
    metadataDependencies_.push_back(std::move(dependency));
}

void NodeDependencies::AddDependency(std::unique_ptr<MetadataDependency<Visibility>>&& dependency)
{
    visibilityDependencies_.push_back(std::move(dependency));
}

void NodeDependencies::AddInterParameterValidationRule(std::unique_ptr<InterParameterValidationRule>&& rule)
{
    interParameterRules_.push_back(std::move(rule));
}

void NodeDependencies::AddParameterValidationRule(std::unique_ptr<ParameterValidationRuleBase>&& rule)
{
    parameterRules_.push_back(std::move(rule));
}

// Rebases the parameter's absolute URI onto the owner, the form the other overload looks up. A
// null parameter impacts nothing.
ImpactedParameters NodeDependencies::ApplyDependencies(const ParameterNode* parameter) const
{
    ImpactedParameters impacted;
    if (parameter == nullptr)
        return impacted;
    return ApplyDependencies(parameter->AbsoluteURI().RelativeURIFrom(owner_->AbsoluteURI()));
}

// Metadata dependents are gathered first, then the resets run, and visibility is looked up only
// afterwards, so it is read from the instances as the resets left them. Reset results wait in a
// separate set and are merged last, which keeps them behind the metadata and visibility results.
ImpactedParameters NodeDependencies::ApplyDependencies(const URI& changed) const
{
    ImpactedParameters impacted;
    const std::size_t hash = TopologicalDependencies::HashOf(changed);
    for (const auto& dependency : metadataDependencies_)
        ReportDependents(*dependency, changed, hash, impacted);
    ImpactedParameters reset;
    // By index: a reset that changes the tree's shape may rebuild this list's instances.
    for (std::size_t i = 0; i < resetDependencies_.size(); ++i)
        reset.Merge(resetDependencies_[i]->Apply(changed, hash));
    for (const auto& dependency : visibilityDependencies_)
        ReportDependents(*dependency, changed, hash, impacted);
    impacted.Merge(std::move(reset));
    return impacted;
}

// Runs the resets alone and reports nothing back, for callers that do not need the impacted
// parameters. The early return saves hashing the URI when there is nothing to run.
void NodeDependencies::ApplyResetDependencies(const URI& changed) const
{
    if (resetDependencies_.empty())
        return;
    const std::size_t hash = TopologicalDependencies::HashOf(changed);
    // By index, as ApplyDependencies.
    for (std::size_t i = 0; i < resetDependencies_.size(); ++i)
        resetDependencies_[i]->ApplyUncollected(changed, hash);
}

// Climbs from the node to the owner collecting names, then reverses them into top-down order. For
// a node b under a under the owner, the climb gives b, a and the result is a, b; the owner itself
// gives an empty path. When the climb passes the root without meeting the owner it returns false,
// and the path is then not relative to the owner.
bool NodeDependencies::PathFromOwner(const Node& node, std::vector<URI::NodeID>& path) const
{
    path.clear();
    const Node* current = &node;
    for (; current != nullptr && current != owner_; current = current->GetParent())
        path.push_back(current->GetName());
    std::reverse(path.begin(), path.end());
    return current == owner_;
}

// Only records the change; instances stay as they are until a later OnLayoutChanged or
// RebuildNoted. A null child list stands for any child of the changed node.
void NodeDependencies::NoteUnreportedChange(const Node& changed)
{
    Note(changed, nullptr);
}

// Narrower than the overload above: only what goes through this one child counts as changed.
void NodeDependencies::NoteUnreportedChange(const Node& changed, const URI::NodeID& child)
{
    const std::vector<URI::NodeID> children{child};
    Note(changed, &children);
}

// Adds one change to the list, trying in turn to extend an entry with the same path, to append a
// new entry, and to fold it into the closest entry. Each step may widen what counts as changed but
// must not drop a change, or instances would stay stale after RebuildNoted.
void NodeDependencies::Note(const Node& changed, const std::vector<URI::NodeID>* children)
{
    // With nothing anchored here, a dependency added later is built on the
    // tree as it is then.
    if (Empty() || allUnreported_)
        return;
    std::vector<URI::NodeID> path;
    if (!PathFromOwner(changed, path)) {
        // One change that cannot be placed makes the whole list pointless: the flag asks for a
        // full rebuild, and further notes are ignored until that has happened.
        allUnreported_ = true;
        unreported_.clear();
        return;
    }
    auto addChildren = [children](LayoutChange& change) {
        // An entry that already stands for any child covers whatever names would be added.
        if (change.anyChild)
            return;
        // A null list and an empty one mean the same, so a caller that cannot name the children
        // passes either.
        if (children == nullptr || children->empty()) {
            change.anyChild = true;
            change.children.clear();
            return;
        }
        change.children.insert(change.children.end(), children->begin(), children->end());
    };
    for (LayoutChange& change : unreported_)
        if (change.path == path) {
            addChildren(change);
            return;
        }
    // The bound keeps the search above and the later rebuild short, however many changes are noted
    // before a report.
    if (unreported_.size() < 16) {
        unreported_.push_back(LayoutChange{std::move(path), {}, false});
        addChildren(unreported_.back());
        return;
    }
    // Past a handful, the path joins the one it shares most with: their
    // common part stands for both, with the children through which each
    // goes on from it (whatever goes through either goes through one of
    // them), or any child when one of the two ends there.
    std::size_t best = 0;
    std::size_t bestShared = 0;
    for (std::size_t i = 0; i < unreported_.size(); ++i) {
        const auto& other = unreported_[i].path;
        const auto mismatch = std::mismatch(other.begin(), other.end(), path.begin(), path.end());
        const auto shared = static_cast<std::size_t>(mismatch.first - other.begin());
        // The comparison lets the later entry win a tie. With nothing shared at all, the last
        // entry is chosen and its path shrinks to the owner itself.
        if (shared >= bestShared) {
            best = i;
            bestShared = shared;
        }
    }
    LayoutChange& joined = unreported_[best];
    // The entry goes deeper than the shared part, so it is cut back and its old children, which
    // belonged to the deeper node, give way to the one name it went through. With entry a, b, c
    // and new path a, b, d, two names are shared: the entry becomes a, b with child c, and d is
    // added below.
    if (joined.path.size() > bestShared) {
        // Copied before the erase, which destroys the element.
        const URI::NodeID through = joined.path[bestShared];
        joined.path.erase(joined.path.begin() + static_cast<std::ptrdiff_t>(bestShared), joined.path.end());
        joined.children.assign(1, through);
        joined.anyChild = false;
    }
    // The new path goes on from the shared part, so its next name joins the children, unless any
    // child is already covered.
    if (path.size() > bestShared) {
        if (!joined.anyChild)
            joined.children.push_back(path[bestShared]);
    } else {
        // The new path ends at the shared node, so its own children are added there. Both paths
        // cannot end here, as equal ones were merged earlier.
        addChildren(joined);
    }
}

// Serves both the added nodes, held by raw pointer, and the removed ones, held by shared_ptr.
template <class Nodes>
void NodeDependencies::OnLayoutChangedOf(const Node& changed, const Nodes& nodes)
{
    if (Empty())
        return;
    std::vector<URI::NodeID> children;
    children.reserve(nodes.size());
    for (const auto& node : nodes) {
        // Names are usable only if every node is a direct child of the changed one. A single null
        // or a node with another parent clears the list, which Note then reads as any child.
        // Removed nodes must therefore still point to their old parent to get the narrower
        // rebuild.
        if (node == nullptr || node->GetParent() != &changed) {
            children.clear();
            break;
        }
        children.push_back(node->GetName());
    }
    Note(changed, &children);
    RebuildNoted();
}

void NodeDependencies::OnLayoutChanged(const Node& changed, const std::vector<Node*>& added)
{
    OnLayoutChangedOf(changed, added);
}

void NodeDependencies::OnLayoutChanged(const Node& changed, const std::vector<std::shared_ptr<Node>>& removed)
{
    OnLayoutChangedOf(changed, removed);
}

// Without a list of nodes, any child of the changed node counts as affected.
void NodeDependencies::OnLayoutChanged(const Node& changed)
{
    Note(changed, nullptr);
    RebuildNoted();
}

// Uses up the noted changes, including those recorded earlier by NoteUnreportedChange, so one
// report covers them all.
void NodeDependencies::RebuildNoted()
{
    if (Empty())
        return;
    if (allUnreported_) {
        ReBuildDependenciesAndValidations();
        return;
    }
    std::vector<LayoutChange> changes;
    // Swapped out first, so the member list is already empty while the dependencies rebuild.
    changes.swap(unreported_);
    for (LayoutChange& change : changes)
        change.Settle();
    auto rebuild = [this, &changes](TopologicalDependencies& dependencies) {
        // The noted paths start at this owner and mean nothing to instances rooted at another
        // node, so those are rebuilt in full.
        if (dependencies.Root() != owner_)
            dependencies.ReBuild();
        else
            dependencies.ReBuild(changes);
    };
    // The same order as a full rebuild.
    for (auto& dependency : resetDependencies_)
        rebuild(dependency->GetTopologicalDependencies());
    for (auto& dependency : metadataDependencies_)
        rebuild(dependency->GetTopologicalDependencies());
    for (auto& dependency : visibilityDependencies_)
        rebuild(dependency->GetTopologicalDependencies());
    for (auto& rule : interParameterRules_)
        rebuild(rule->GetTopologicalDependencies());
    for (auto& rule : parameterRules_)
        rebuild(rule->GetTopologicalDependencies());
}

// Expands everything again from the current tree, so the pending notes are covered and are dropped
// first.
void NodeDependencies::ReBuildDependenciesAndValidations()
{
    unreported_.clear();
    allUnreported_ = false;
    for (auto& dependency : resetDependencies_)
        dependency->GetTopologicalDependencies().ReBuild();
    for (auto& dependency : metadataDependencies_)
        dependency->GetTopologicalDependencies().ReBuild();
    for (auto& dependency : visibilityDependencies_)
        dependency->GetTopologicalDependencies().ReBuild();
    for (auto& rule : interParameterRules_)
        rule->GetTopologicalDependencies().ReBuild();
    for (auto& rule : parameterRules_)
        rule->GetTopologicalDependencies().ReBuild();
}

// Leaves the noted layout changes in place, so a later RebuildNoted still has them to work from.
void NodeDependencies::UpdateDependenciesAndValidationsValidity()
{
    for (auto& dependency : resetDependencies_)
        dependency->GetTopologicalDependencies().UpdateValidity();
    for (auto& dependency : metadataDependencies_)
        dependency->GetTopologicalDependencies().UpdateValidity();
    for (auto& dependency : visibilityDependencies_)
        dependency->GetTopologicalDependencies().ReBuild();
    for (auto& rule : interParameterRules_)
        rule->GetTopologicalDependencies().UpdateValidity();
    for (auto& rule : parameterRules_)
        rule->GetTopologicalDependencies().UpdateValidity();
}

// Replaces what this object held with clones bound to the new owner. Old notes are dropped, as
// they described instances that are about to go.
void NodeDependencies::copy(Node* newOwner, const NodeDependencies& other)
{
    unreported_.clear();
    allUnreported_ = false;
    // The new owner's tree is a copy of the other's: with no layout change
    // of it waiting for its report, the other's instances are what an
    // expansion over the copy makes, and are copied instead.
    const bool upToDate = !other.allUnreported_ && other.unreported_.empty();
    // Copying also needs the instances to be rooted at the other's owner; those rooted elsewhere
    // are expanded anew, even when nothing is pending.
    auto instances = [&other, upToDate](const auto& dependency) {
        return upToDate && dependency.GetTopologicalDependencies().Root() == other.owner_
                   ? TopologicalDependencies::CloneInstances::Copy
                   : TopologicalDependencies::CloneInstances::Expand;
    };
    resetDependencies_.clear();
    for (const auto& dependency : other.resetDependencies_)
        resetDependencies_.push_back(std::make_unique<ResetDependency>(
            dependency->GetTopologicalDependencies().clone(newOwner, instances(*dependency)), dependency->GetType()));
    metadataDependencies_.clear();
    for (const auto& dependency : other.metadataDependencies_)
        metadataDependencies_.push_back(dependency->clone(newOwner, instances(*dependency)));
    interParameterRules_.clear();
    for (const auto& rule : other.interParameterRules_)
        interParameterRules_.push_back(rule->clone(newOwner, instances(*rule)));
    parameterRules_.clear();
    for (const auto& rule : other.parameterRules_)
        parameterRules_.push_back(rule->clone(newOwner, instances(*rule)));
    visibilityDependencies_.clear();
    for (const auto& dependency : other.visibilityDependencies_)
        visibilityDependencies_.push_back(dependency->CloneTyped(newOwner, instances(*dependency)));
}

// Covers the reset dependencies only. The pointers refer to instances still owned by them, so they
// must not be kept across a rebuild or the removal of a dependency.
std::vector<const TopologicalDependency*> NodeDependencies::GetTopologicalDependencies() const
{
    std::vector<const TopologicalDependency*> instances;
    for (const auto& dependency : resetDependencies_)
        for (const TopologicalDependency& instance : dependency->GetTopologicalDependencies())
            instances.push_back(&instance);
    return instances;
}

} // namespace Qrv::Configuration
