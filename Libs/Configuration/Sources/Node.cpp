/*
 * Implements the tree that configuration parameters hang in: each node owns its children and
 * points back to its parent. Changes to the children are noted on the node, passed to the
 * dependencies of the node and its ancestors, and, when reported, announced through callbacks.
 * Parameter values, equality, validation and resets are handled by recursion, with plain nodes
 * mostly delegating to their children. Dependencies may sit at any level, so lookups for a changed
 * parameter climb from a node to the root.
 */
#include "Qrv/Configuration/Node.hpp"

#include <algorithm>
#include <atomic>

#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/InterParameterValidationRule.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/NodeLookups.hpp"
#include "Qrv/Configuration/StringParameterNode.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

namespace Qrv::Configuration {

// A new node counts as a change: what was computed about a node that has
// gone must not be taken for one made since at the same address.
Node::Node(const URI::NodeID& name) : name_(name), dependencies_(this)
{
    NoteChange();
}

Node::Node(const URI::NodeID& name, Node* parent) : name_(name), parent_(parent), dependencies_(this)
{
    NoteChange();
}

Node::~Node() = default;

// The clone gets its parent pointer here but is not entered among the parent's children; the
// caller does that, as copy() does.
std::unique_ptr<Node> Node::clone(Node* parent) const
{
    std::unique_ptr<Node> node(new Node(name_, parent));
    copy(node.get());
    return node;
}

// A plain node adds no URI of its own. The vector is appended to, not cleared, so one vector
// gathers the whole subtree.
void Node::ParamaterChildsURIs(std::vector<URI>& uris) const
{
    for (const auto& child : children_)
        child.second->ParamaterChildsURIs(uris);
}

ValidationResults Node::Validate() const
{
    return ValidationResults();
}

// The names of the two top nodes are not compared: AreChildrenEqual checks names from the children
// down.
bool Node::AreTreesEqual(const Node* other) const
{
    return AreChildrenEqual(other);
}

// Children are paired by position, not looked up by name. With children A, B, C here and A, C, D
// there, only A is copied, because C stands at different places.
void Node::CopyParameterValues(const Node* other)
{
    // The equal sizes also keep the second iterator from running past its end in the loop below.
    if (other == nullptr || children_.size() != other->children_.size() || children_.empty())
        return;
    auto theirs = other->children_.begin();
    for (auto& mine : children_) {
        if (mine.first == theirs->first)
            mine.second->CopyParameterValues(theirs->second.get());
        ++theirs;
    }
}

// Refuses a null child, this node itself, one of its ancestors (which would close a cycle), a
// child that already has a parent, and a name already taken. On refusal the pointer has not been
// moved from, so the caller still owns the child.
bool Node::AddChild(std::unique_ptr<Node>&& child, bool notify)
{
    if (!child || child.get() == this || IsParent(*child) || child->parent_ != nullptr ||
        children_.contains(child->name_))
        return false;
    // Taken before the move below, which leaves child empty.
    Node* added = child.get();
    added->parent_ = this;
    children_[added->name_] = std::move(child);
    NoteChange();
    // Either way the ancestors' dependencies hear of the change; without notify the added
    // callbacks are not called.
    if (notify)
        OnNodeAdded({added});
    else
        NoteUnreportedChange(added->name_);
    return true;
}

// Adds the child below the node that uri leads to, and returns false when no such node exists.
bool Node::AddChild(std::unique_ptr<Node>&& child, const URI& uri)
{
    Node* node = GetChildImpl(SubURI(uri));
    return node != nullptr && node->AddChild(std::move(child), true);
}

// Descends one name per call, so the removal is done and reported by the direct parent. For the
// names A, B, C, this node passes B, C to A, which passes C to B, and B removes C. An empty or
// unknown URI gives null and changes nothing.
std::shared_ptr<Node> Node::RemoveChild(const URI& uri)
{
    if (uri.Empty())
        return nullptr;
    auto it = children_.find(*uri.cbegin());
    if (it == children_.end())
        return nullptr;
    if (uri.Size() > 1)
        return it->second->RemoveChild(uri.WithoutPrefix());
    // Ownership is released first, so that erasing the entry does not destroy the node.
    std::shared_ptr<Node> removed(it->second.release());
    children_.erase(it);
    NoteChange();
    // Reported while it still knows its place, so that observers receive its
    // absolute URI; detached from its parent afterwards.
    OnNodeRemoved({removed});
    removed->parent_ = nullptr;
    return removed;
}

// Takes a direct child only and calls no removed callbacks, unlike RemoveChild; the dependencies
// up the tree are still told.
std::shared_ptr<Node> Node::DetachChild(const URI::NodeID& name)
{
    auto it = children_.find(name);
    if (it == children_.end())
        return nullptr;
    std::shared_ptr<Node> detached(it->second.release());
    children_.erase(it);
    NoteChange();
    // The name is read from the detached node, since the parameter may refer to the key of the
    // entry just erased.
    NoteUnreportedChange(detached->name_);
    return detached;
}

namespace {

// The child of that name, as Children::find finds it. Names are interned, so
// the child is the one whose name has the same address: a few children are
// scanned comparing addresses, more are searched in their text order, where
// the first letters settle most comparisons.
Node* FindChild(const Node::Children& children, const URI::NodeID& name)
{
    if (children.size() <= 16) {
        for (const auto& child : children)
            if (child.first == name)
                return child.second.get();
        return nullptr;
    }
    const std::string& text = name.ToString();
    // The second argument is ignored because the searched text is captured once, outside the
    // comparisons.
    auto less = [&text](const Node::Children::value_type& child, const URI::NodeID&) {
        const std::string& other = child.first.ToString();
        if (&other == &text)
            return false;
        // Letters are compared as unsigned, which is how std::string orders them, so this shortcut
        // agrees with the full comparison. As signed values, a byte such as 0xC3 would sort before
        // 'a' instead of after it.
        if (!other.empty() && !text.empty() && other.front() != text.front())
            return static_cast<unsigned char>(other.front()) < static_cast<unsigned char>(text.front());
        return other.compare(text) < 0;
    };
    auto it = std::lower_bound(children.begin(), children.end(), name, less);
    // The search yields the first name not less than the wanted one, which may be a different
    // name, hence the equality test.
    return it != children.end() && it->first == name ? it->second.get() : nullptr;
}

} // namespace

// Follows the names one level at a time and gives null at the first one missing. An empty path
// gives this node itself.
Node* Node::GetChildImpl(const SubURI& uri)
{
    Node* node = this;
    for (const URI::NodeID& name : uri) {
        node = FindChild(node->children_, name);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

std::vector<URI::NodeID> Node::ChildrenName() const
{
    std::vector<URI::NodeID> names;
    names.reserve(children_.size());
    for (const auto& child : children_)
        names.push_back(child.first);
    return names;
}

// Each URI holds a single name, so it is relative to this node and not to the root.
std::vector<URI> Node::ChildrenRelativeURI() const
{
    std::vector<URI> uris;
    uris.reserve(children_.size());
    for (const auto& child : children_)
        uris.emplace_back(std::vector<URI::NodeID>{child.first});
    return uris;
}

Node& Node::Root()
{
    Node* node = this;
    while (node->parent_ != nullptr)
        node = node->parent_;
    return *node;
}

// The cast only lets the other overload be reused: it modifies nothing, and its result is returned
// as const again.
const Node& Node::Root() const
{
    return const_cast<Node*>(this)->Root();
}

// True for an ancestor at any height, not just the direct parent. The node itself does not count
// as its own ancestor.
bool Node::IsParent(const Node& node) const
{
    for (const Node* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_)
        if (ancestor == &node)
            return true;
    return false;
}

// Names run from the root down to this node, both included. For B under A under root R, depth is 3
// and the slots are filled as 2 = B, 1 = A, 0 = R.
std::vector<URI::NodeID> Node::GetNodeNames() const
{
    std::size_t depth = 0;
    for (const Node* node = this; node != nullptr; node = node->parent_)
        ++depth;
    // Filled from the end: one allocation, no reversal.
    std::vector<URI::NodeID> names(depth, name_);
    for (const Node* node = this; node != nullptr; node = node->parent_)
        names[--depth] = node->name_;
    return names;
}

URI Node::AbsoluteURI() const
{
    return URI(GetNodeNames());
}

std::vector<URI> Node::ParamaterURIs() const
{
    std::vector<URI> uris;
    ParamaterChildsURIs(uris);
    return uris;
}

// A parameter of one of the types tested below is judged by its own value alone, so a union's
// answer depends on its selection and not on its children. Other nodes are at default when all
// their children are, which makes a node without children count as default.
bool Node::IsDefaultValue() const
{
    if (const auto* integer = dynamic_cast<const IntegerParameterNode*>(this))
        return integer->GetValue() == integer->GetMetadata().GetValueMetadata().defaultValue;
    if (const auto* flag = dynamic_cast<const BooleanParameterNode*>(this))
        return flag->GetValue() == flag->GetMetadata().GetValueMetadata().defaultValue;
    if (const auto* text = dynamic_cast<const StringParameterNode*>(this))
        return text->GetValue() == text->GetMetadata().GetValueMetadata().defaultValue;
    if (const auto* enumeration = dynamic_cast<const EnumerationParameterNode*>(this))
        return enumeration->GetValue() == enumeration->GetMetadata().GetValueMetadata().GetDefaultValue();
    if (const auto* selection = dynamic_cast<const UnionParameterNode*>(this))
        return selection->GetValue() == selection->GetMetadata().GetValueMetadata().GetDefaultValues();
    return std::all_of(children_.begin(), children_.end(),
                       [](const auto& child) { return child.second->IsDefaultValue(); });
}

bool Node::AreChildrenEqual(const Node* other) const
{
    // Besides settling the answer early, the size test keeps both iterators in range, as they
    // advance together.
    if (other == nullptr || children_.size() != other->children_.size())
        return false;
    auto theirs = other->children_.begin();
    for (const auto& mine : children_) {
        if (mine.first != theirs->first || !mine.second->AreTreesEqual(theirs->second.get()))
            return false;
        ++theirs;
    }
    return true;
}

// Resets this node's own value first, then its children. The first failure ends the walk and is
// returned as it is: values reset before it are not restored, and the impacts gathered so far are
// dropped.
SetValueResult Node::ResetParameterValues()
{
    ImpactedParameters impacted;
    if (auto* parameter = AsParameterNode()) {
        SetValueResult result = parameter->ResetValue();
        if (!result)
            return result;
        impacted.Merge(result.GetImpactedParameters());
    }
    // By index: a reset may add or remove children of this node.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        // The iterator is made anew from begin() on each pass, as one kept across a reset could be
        // invalidated when children change.
        SetValueResult result = (children_.begin() + static_cast<std::ptrdiff_t>(i))->second->ResetParameterValues();
        if (!result)
            return result;
        impacted.Merge(result.GetImpactedParameters());
    }
    return SetValueResult(std::move(impacted));
}

// Covers the dependencies of this node only; ApplyDependencies also climbs through the ancestors.
ImpactedParameters Node::ApplyNodeDependencies(const ParameterNode& parameter) const
{
    if (dependencies_.Empty())
        return ImpactedParameters();
    return dependencies_.ApplyDependencies(&parameter);
}

namespace {

// Calls apply(dependencies, changed) for `from` and each of its ancestors
// that has dependencies, `changed` being the parameter's URI relative to
// that node. When `from` is an ancestor of the parameter (or the parameter
// itself), the paths are the tails of the parameter's absolute path: made
// once for the whole walk, not twice per level.
template <class Apply>
void WalkDependencies(const Node& from, const ParameterNode& parameter, Apply&& apply)
{
    // For a parameter with the path R, A, B, P and `from` at A, names has 4 entries and depth
    // becomes 2.
    const std::vector<URI::NodeID> names = parameter.GetNodeNames();
    std::size_t depth = 0;
    for (const Node* node = &from; node != nullptr; node = node->GetParent())
        ++depth;
    const Node* below = &parameter;
    // Climbs from the parameter by the difference in depth, here two steps from P to A. Arriving
    // exactly at `from` proves that it lies on the parameter's path, which equal depth alone would
    // not.
    for (std::size_t step = depth; below != nullptr && step < names.size(); ++step)
        below = below->GetParent();
    const bool ancestor = depth <= names.size() && below == &from;
    // The depth falls with each step up, including the steps skipped by continue, so it stays the
    // index where the tail begins: B, P at A, then A, B, P at R. When `from` is the parameter
    // itself, the first tail is empty.
    for (const Node* node = &from; node != nullptr; node = node->GetParent(), --depth) {
        const NodeDependencies& dependencies = node->GetDependencies();
        if (dependencies.Empty())
            continue;
        if (!ancestor) {
            apply(dependencies, parameter.AbsoluteURI().RelativeURIFrom(node->AbsoluteURI()));
            continue;
        }
        apply(dependencies, URI(std::vector<URI::NodeID>(names.begin() + static_cast<std::ptrdiff_t>(depth), names.end())));
    }
}

} // namespace

// Goes from this node up to the root, merging the impacts of each level into one result.
ImpactedParameters Node::ApplyDependencies(const ParameterNode& parameter) const
{
    ImpactedParameters impacted;
    WalkDependencies(*this, parameter, [&impacted](const NodeDependencies& dependencies, const URI& changed) {
        impacted.Merge(dependencies.ApplyDependencies(changed));
    });
    return impacted;
}

void Node::ApplyResetDependencies(const ParameterNode& parameter) const
{
    // What ApplyDependencies does at each level, less what only adds to the
    // impacted parameters: the metadata and visibility dependents' reports.
    WalkDependencies(*this, parameter, [](const NodeDependencies& dependencies, const URI& changed) {
        dependencies.ApplyResetDependencies(changed);
    });
}

// Works from the top down: a node's own dependencies are updated before those of its children.
void Node::UpdateDependenciesAndValidationsValidity()
{
    NoteChange();
    dependencies_.UpdateDependenciesAndValidationsValidity();
    for (auto& child : children_)
        child.second->UpdateDependenciesAndValidationsValidity();
}

void Node::ReBuildDependenciesAndValidations()
{
    NoteChange();
    dependencies_.ReBuildDependenciesAndValidations();
    for (auto& child : children_)
        child.second->ReBuildDependenciesAndValidations();
}

// Condenses each subtree to its highest priority failure, so a parent holds at most one result per
// child plus one of its own. With three children of which two have failures, two results are added
// however many failures lie below them.
ValidationResults Node::ValidateParameterRules() const
{
    ValidationResults results;
    ValidationResults own = Validate();
    if (!own.IsValid())
        results.Add(PrioritizedValidationResult(own.HighestPriorityValidationResult()));
    for (const auto& child : children_) {
        ValidationResults subtree = child.second->ValidateParameterRules();
        if (!subtree.IsValid())
            results.Add(PrioritizedValidationResult(subtree.HighestPriorityValidationResult()));
    }
    return results;
}

// Runs each rule anchored at this node once per valid instance, then keeps one result per failing
// rule, the one of highest priority. Children are condensed in the same way as in
// ValidateParameterRules.
ValidationResults Node::ValidateInterParameterRules() const
{
    ValidationResults results;
    for (const auto& rule : dependencies_.GetInterParameterValidationRules()) {
        ValidationResults ruleResults;
        for (const TopologicalDependency& instance : rule->GetTopologicalDependencies()) {
            // An instance that is not valid is passed over: the rule's function is not called for
            // it and it adds no result.
            if (!instance.IsValid())
                continue;
            ruleResults.Add(
                PrioritizedValidationResult(rule->GetFunction()(InvolvedParameters(instance)), rule->GetPriority()));
        }
        if (!ruleResults.IsValid())
            results.Add(PrioritizedValidationResult(ruleResults.HighestPriorityValidationResult()));
    }
    for (const auto& child : children_) {
        ValidationResults subtree = child.second->ValidateInterParameterRules();
        if (!subtree.IsValid())
            results.Add(PrioritizedValidationResult(subtree.HighestPriorityValidationResult()));
    }
    return results;
}

// The search starts at this node and climbs, so a visibility given by a nearer node wins over one
// from farther up. Without a match the result is empty, leaving the choice to the caller.
std::optional<Visibility> Node::GetDynamicCommonMetadata(const ParameterNode& parameter) const
{
    for (const Node* node = this; node != nullptr; node = node->parent_)
        for (const auto& dependency : node->dependencies_.GetVisibilityDependencies())
            if (auto visibility = Detail::FirstMetadata(*dependency, parameter))
                return visibility;
    return std::nullopt;
}

// The callback must be callable: the flag is set whatever is passed, and ReportRemoved tests only
// the flag before the call.
void Node::SetOnNodeRemovedCallBack(RemovedCallBack callBack)
{
    removedCallBack_ = std::move(callBack);
    hasRemovedCallBack_ = true;
}

void Node::SetOnNodeAddedCallBack(AddedCallBack callBack)
{
    addedCallBack_ = std::move(callBack);
    hasAddedCallBack_ = true;
}

void Node::OnNodeRemoved(const std::vector<std::shared_ptr<Node>>& nodes)
{
    ReportRemoved(nodes, *this);
}

void Node::OnNodeAdded(const std::vector<Node*>& nodes)
{
    ReportAdded(nodes, *this);
}

// The recursion comes before the callback, so the dependencies are updated upwards first and the
// callbacks then run downwards. For a change at B under A under R, the layout updates go B, A, R
// and the callbacks R, A, B. A callback therefore finds every level already updated. `changed`
// remains the node whose children changed.
void Node::ReportRemoved(const std::vector<std::shared_ptr<Node>>& nodes, const Node& changed)
{
    dependencies_.OnLayoutChanged(changed, nodes);
    NoteChange();
    if (parent_ != nullptr)
        parent_->ReportRemoved(nodes, changed);
    if (hasRemovedCallBack_)
        removedCallBack_(nodes);
}

// Keeps the same order as ReportRemoved: dependencies up to the root first, callbacks on the way
// back.
void Node::ReportAdded(const std::vector<Node*>& nodes, const Node& changed)
{
    dependencies_.OnLayoutChanged(changed, nodes);
    NoteChange();
    if (parent_ != nullptr)
        parent_->ReportAdded(nodes, changed);
    if (hasAddedCallBack_)
        addedCallBack_(nodes);
}

// Tells the dependencies of this node and of each ancestor, always naming this node as the place
// of the change. No callback is involved.
void Node::NoteUnreportedChange(const URI::NodeID& child)
{
    for (Node* node = this; node != nullptr; node = node->parent_)
        node->dependencies_.NoteUnreportedChange(*this, child);
}

// Fills destination with clones of the children, then with the dependencies and callbacks.
Node* Node::copy(Node* destination) const
{
    for (const auto& child : children_) {
        std::unique_ptr<Node> clone = child.second->clone(destination);
        // A child that destination already has under this name is kept, and the clone just made is
        // discarded.
        if (!destination->children_.contains(child.first))
            destination->children_[child.first] = std::move(clone);
    }
    // Comes after the children, so that destination has its subtree in place when it receives the
    // dependencies.
    destination->dependencies_.copy(destination, dependencies_);
    destination->resetDependencyOwner_ = resetDependencyOwner_;
    destination->dynamicMetadataDependencyOwner_ = dynamicMetadataDependencyOwner_;
    destination->interParameterDependencyOwner_ = interParameterDependencyOwner_;
    destination->parameterDependencyOwner_ = parameterDependencyOwner_;
    destination->commonMetadataDependencyOwner_ = commonMetadataDependencyOwner_;
    // The callbacks are copied too, so changes reported in the copy reach the same observers as
    // those in the source.
    destination->hasRemovedCallBack_ = hasRemovedCallBack_;
    destination->removedCallBack_ = removedCallBack_;
    destination->hasAddedCallBack_ = hasAddedCallBack_;
    destination->addedCallBack_ = addedCallBack_;
    NoteChange();
    return destination;
}

} // namespace Qrv::Configuration
