/*
 * Implements the two-state parameter of the tree. SetValue and ResetValue are the checked path:
 * they consult the effective metadata first and report the impacted parameters. ForceValue and
 * ForceResetValue skip that check and return nothing. On both paths a changed value is stored and
 * noted before dependencies are applied, so these already find the new value in the node.
 */
#include "Qrv/Configuration/BooleanParameterNode.hpp"

#include "Qrv/Configuration/NodeLookups.hpp"

namespace Qrv::Configuration {

BooleanParameterNode::BooleanParameterNode(const URI::NodeID& name, bool defaultValue,
                                           const std::shared_ptr<const Permission>& permission)
    : ParameterNode(name, permission), metadata_{defaultValue}, value_(defaultValue)
{
}

BooleanParameterNode::BooleanParameterNode(const URI::NodeID& name, bool defaultValue)
    : BooleanParameterNode(name, defaultValue, nullptr)
{
}

BooleanParameterNode::BooleanParameterNode(const BooleanParameterNode& other, Node* parent)
    : ParameterNode(other, parent), metadata_(other.metadata_), value_(other.value_)
{
}

std::unique_ptr<Node> BooleanParameterNode::clone(Node* parent) const
{
    return FinishClone(std::unique_ptr<Node>(new BooleanParameterNode(*this, parent)));
}

ParameterMetadata<BooleanValueMetadata> BooleanParameterNode::GetMetadata() const
{
    return EffectiveMetadata(metadata_);
}

SetValueResult BooleanParameterNode::SetValue(const bool& value)
{
    return SetValue(value, GetMetadata());
}

SetValueResult BooleanParameterNode::SetValue(const bool& value, const ParameterMetadata<BooleanValueMetadata>& metadata)
{
    // This test comes before the comparison, so a hidden or read-only parameter refuses even the
    // value it already has.
    if (!metadata.IsVisible() || !metadata.IsEditable())
        return NotEditable();
    if (value == value_)
        return SetValueResult(ImpactedParameters());
    value_ = value;
    NoteChange();
    return SetValueResult(ApplyDependencies(*this));
}

SetValueResult BooleanParameterNode::ResetValue()
{
    // Fetched once, so that the default and the permission to set it come from the same metadata.
    const ParameterMetadata<BooleanValueMetadata> metadata = GetMetadata();
    return SetValue(metadata.GetValueMetadata().defaultValue, metadata);
}

void BooleanParameterNode::ForceValue(bool value, bool applyDependencies)
{
    if (value == value_)
        return;
    value_ = value;
    NoteChange();
    if (applyDependencies)
        ApplyResetDependencies(*this);
}

void BooleanParameterNode::ForceResetValue(bool applyDependencies)
{
    WithValueMetadata(metadata_, [&](const BooleanValueMetadata& m) { ForceValue(m.defaultValue, applyDependencies); });
}

ValidationResults BooleanParameterNode::Validate(bool value) const
{
    // Both values of a bool are acceptable in themselves, so only a dependency can object; the
    // empty set returned otherwise counts as valid.
    if (IsParameterDependencyOwner())
        return ValidateParameter<bool>(*this, value);
    return ValidationResults();
}

ValidationResults BooleanParameterNode::Validate() const
{
    return Validate(value_);
}

bool BooleanParameterNode::IsParameterValueEqual(const ParameterNode* other) const
{
    const auto* flag = dynamic_cast<const BooleanParameterNode*>(other);
    return flag != nullptr && flag->value_ == value_;
}

void BooleanParameterNode::CopyParameterValue(const ParameterNode* other)
{
    // A node of another type, or null, changes nothing. No dependencies are applied here.
    if (const auto* flag = dynamic_cast<const BooleanParameterNode*>(other)) {
        value_ = flag->value_;
        NoteChange();
    }
}

} // namespace Qrv::Configuration
