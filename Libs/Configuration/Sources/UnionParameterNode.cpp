/*
 * Implements a parameter whose value is a set of chosen names, each standing for a child subtree
 * that exists while its name is chosen. alternatives_ maps each allowed name to a builder, and
 * SetChildren brings the children in line with a new choice by removing and building subtrees.
 * SetValue is the guarded path, which tests the metadata and reports errors, whereas ForceValue
 * does neither. Both return early when the set of names would stay the same.
 */
#include "Qrv/Configuration/UnionParameterNode.hpp"

#include <algorithm>
#include <stdexcept>

#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/NodeLookups.hpp"

namespace Qrv::Configuration {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The names in order, each once.
std::vector<std::string> Unique(const std::vector<std::string>& names)
{
    std::vector<std::string> unique;
    unique.reserve(names.size());
    for (const std::string& name : names)
        if (!Contains(unique, name))
            unique.push_back(name);
    return unique;
}

std::vector<std::string> Keys(const LightMap<std::string, UnionParameterNode::Builder>& alternatives)
{
    std::vector<std::string> keys;
    keys.reserve(alternatives.size());
    for (const auto& alternative : alternatives)
        keys.push_back(alternative.first);
    return keys;
}

std::vector<std::string> CheckedDefaults(const LightMap<std::string, UnionParameterNode::Builder>& alternatives,
                                         const std::vector<std::string>& defaults)
{
    for (const std::string& name : defaults)
        if (!alternatives.contains(name))
            throw std::runtime_error("Default value is not valid");
    return defaults;
}

} // namespace

// Defaults must be among the values, and the values must be distinct. Sorting puts equal names
// side by side, where std::unique can find them; it works on a copy so that values_ keeps the
// given order.
UnionValueMetadata::UnionValueMetadata(std::vector<std::string>&& values, std::vector<std::string>&& defaultValues)
    : values_(std::move(values))
{
    for (const std::string& name : defaultValues)
        if (!Contains(values_, name))
            throw std::runtime_error("Default value shall be a known value");
    defaultValues_ = std::move(defaultValues);
    std::vector<std::string> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    if (std::unique(sorted.begin(), sorted.end()) != sorted.end())
        throw std::runtime_error("Values shall not contain duplicates");
}

// metadata_ is computed from alternatives_, so alternatives_ has to be the member declared first.
// value_ starts out empty, so SetChildren builds a child for each distinct default.
UnionParameterNode::UnionParameterNode(const URI::NodeID& name, std::map<std::string, Builder>&& alternatives,
                                       Names&& defaultValues, const std::shared_ptr<const Permission>& permission)
    : ParameterNode(name, permission), alternatives_(std::move(alternatives)),
      metadata_(Keys(alternatives_), CheckedDefaults(alternatives_, defaultValues))
{
    SetChildren(Unique(defaultValues), false);
}

UnionParameterNode::UnionParameterNode(const URI::NodeID& name, std::map<std::string, Builder>&& alternatives,
                                       Names&& defaultValues)
    : UnionParameterNode(name, std::move(alternatives), std::move(defaultValues), nullptr)
{
}

UnionParameterNode::UnionParameterNode(const UnionParameterNode& other, Node* parent)
    : ParameterNode(other, parent), value_(other.value_), alternatives_(other.alternatives_),
      metadata_(other.metadata_)
{
}

std::unique_ptr<Node> UnionParameterNode::clone(Node* parent) const
{
    return FinishClone(std::unique_ptr<Node>(new UnionParameterNode(*this, parent)));
}

std::string UnionParameterNode::GetUnknownValueErrorMessage(const std::string& name)
{
    return "The child name (" + name + ") is out of the accessible set name";
}

bool UnionParameterNode::DoesChildExist(const std::string& name) const
{
    return alternatives_.contains(name);
}

// The returned pointer refers into names and is usable only while that list lives; null means that
// no name is unknown.
const std::string* UnionParameterNode::FirstUnknown(const Names& names) const
{
    for (const std::string& name : names)
        if (!DoesChildExist(name))
            return &name;
    return nullptr;
}

// Compares as sets, which takes a pass in each direction. With value {a, b}, the names {b, a, a}
// count as equal, {a} differs in the first pass and {a, b, c} in the second.
bool UnionParameterNode::IsValueDifferent(const Names& names) const
{
    for (const std::string& name : value_)
        if (!Contains(names, name))
            return true;
    for (const std::string& name : names)
        if (!Contains(value_, name))
            return true;
    return false;
}

ParameterMetadata<UnionValueMetadata> UnionParameterNode::GetMetadata() const
{
    return EffectiveMetadata(metadata_);
}

// The builder fills the node before it is attached, so an unknown name or a builder that throws
// adds nothing to the tree. The raw pointer is taken before the move gives the node away.
Node* UnionParameterNode::AddChild(const std::string& name)
{
    auto child = std::make_unique<Node>(URI::NodeID(name));
    NodeBuilder builder(child.get());
    auto alternative = alternatives_.find(name);
    if (alternative == alternatives_.end())
        throw std::runtime_error(GetUnknownValueErrorMessage(name));
    alternative->second(builder);
    Node* added = child.get();
    Node::AddChild(std::move(child), false);
    return added;
}

// The returned pointer keeps the detached node alive until SetChildren has reported it. A missing
// child means that value_ and the children no longer agree, hence the exception.
std::shared_ptr<Node> UnionParameterNode::RemoveChild(const std::string& name)
{
    std::shared_ptr<Node> removed = DetachChild(URI::NodeID(name));
    if (!removed)
        throw std::runtime_error("A child that is supposed to exist doesn't exist");
    return removed;
}

// Going from value {a, b} to names {b, c}, a is detached, value_ becomes {b}, the removal is
// reported, then c is built and value_ ends as {b, c}. A name in both lists keeps its existing
// subtree.
void UnionParameterNode::SetChildren(const Names& names, bool notify)
{
    NoteChange();
    const Names wanted = Unique(names);
    std::vector<std::shared_ptr<Node>> removed;
    Names kept;
    for (const std::string& name : value_) {
        if (Contains(wanted, name))
            kept.push_back(name);
        else
            removed.push_back(RemoveChild(name));
    }
    // The removed children are reported while they still know their place.
    if (!removed.empty()) {
        value_ = kept;
        OnNodeRemoved(removed);
    }
    std::vector<Node*> added;
    try {
        for (const std::string& name : wanted)
            if (!Contains(value_, name))
                added.push_back(AddChild(name));
    } catch (...) {
        // Keep the value in step with the children that exist.
        for (Node* node : added)
            kept.push_back(node->GetName().ToString());
        // With b kept and c built before a later name failed, value_ becomes {b, c}.
        value_ = std::move(kept);
        throw;
    }
    if (notify && !added.empty())
        OnNodeAdded(added);
    value_ = wanted;
    NoteChange();
}

// A hidden or locked parameter and an unknown name are turned away before any child is touched.
// The result comes from ApplyDependencies, and the resets that follow do not alter it.
SetValueResult UnionParameterNode::SetValue(const Names& names, const ParameterMetadata<UnionValueMetadata>& metadata)
{
    if (!metadata.IsVisible() || !metadata.IsEditable())
        return NotEditable();
    if (const std::string* unknown = FirstUnknown(names))
        return SetValueResult(Failure(GetUnknownValueErrorMessage(*unknown)));
    if (!IsValueDifferent(names))
        return SetValueResult(ImpactedParameters());
    SetChildren(names, true);
    SetValueResult result(ApplyDependencies(*this));
    const URI self = AbsoluteURI();
    // Resets the parameters below this node in the classificator's order, without applying
    // dependencies for each. With self /r/u, the URI /r/u/a/p leads to a lookup of a/p, while /r/u
    // itself and /r/v/p are skipped.
    for (const URI& uri : NodeClassificator(this).OrderParameterForReset()) {
        // The part below this union, looked up in place.
        if (uri.Size() <= self.Size() || !uri.IsRoot(self))
            continue;
        const SubURI relative(uri.cbegin() + static_cast<std::ptrdiff_t>(self.Size()), uri.cend());
        if (auto* parameter = ParameterOf(GetChild(relative)))
            parameter->ForceResetValue(false);
    }
    return result;
}

SetValueResult UnionParameterNode::SetValue(const Names& names)
{
    return SetValue(names, GetMetadata());
}

// Fetches the metadata once, so the defaults and the checks in SetValue rest on the same copy.
SetValueResult UnionParameterNode::ResetValue()
{
    const ParameterMetadata<UnionValueMetadata> metadata = GetMetadata();
    return SetValue(metadata.GetValueMetadata().GetDefaultValues(), metadata);
}

// One unknown name makes the whole call do nothing: {a, z} with z unknown does not select a
// either. The caller gets no sign of this and must validate first if it matters.
void UnionParameterNode::ForceValue(const Names& names, bool applyDependencies)
{
    if (FirstUnknown(names) != nullptr || !IsValueDifferent(names))
        return;
    SetChildren(names, false);
    if (applyDependencies)
        ApplyResetDependencies(*this);
}

// Visibility and editability are not tested, so this also resets a parameter that SetValue would
// refuse.
void UnionParameterNode::ForceResetValue(bool applyDependencies)
{
    WithValueMetadata(metadata_, [&](const UnionValueMetadata& m) { ForceValue(m.GetDefaultValues(), applyDependencies); });
}

// Unknown names are reported first; the dependency checks run only if this parameter is a
// dependency owner.
ValidationResults UnionParameterNode::Validate(const Names& names) const
{
    if (const std::string* unknown = FirstUnknown(names))
        return Failure(GetUnknownValueErrorMessage(*unknown));
    if (IsParameterDependencyOwner())
        return ValidateParameter<std::vector<std::string>>(*this, names);
    return ValidationResults();
}

ValidationResults UnionParameterNode::Validate() const
{
    return Validate(value_);
}

// For null or another parameter class, dynamic_cast gives null and the answer is false.
bool UnionParameterNode::IsParameterValueEqual(const ParameterNode* other) const
{
    const auto* selection = dynamic_cast<const UnionParameterNode*>(other);
    return selection != nullptr && !IsValueDifferent(selection->value_);
}

// Copies the chosen names only, not the values inside the subtrees, and ignores a parameter of
// another class.
void UnionParameterNode::CopyParameterValue(const ParameterNode* other)
{
    if (const auto* selection = dynamic_cast<const UnionParameterNode*>(other))
        ForceValue(selection->value_, false);
}

} // namespace Qrv::Configuration
