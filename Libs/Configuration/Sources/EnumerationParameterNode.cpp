/*
 * Holds one text value out of a known set. SetValue and ResetValue are the checked path: they test
 * visibility, editability and the effective metadata, then apply dependencies and report the
 * impacted parameters. ForceValue and its callers skip the visibility and editability tests and
 * know only the node's own set of values. Both paths call NoteChange after a real change and do
 * nothing when the value stays the same.
 */
#include "Qrv/Configuration/EnumerationParameterNode.hpp"

#include "Qrv/Configuration/NodeLookups.hpp"

namespace Qrv::Configuration {

// value_ is taken from metadata_ because defaultValue has been moved away by then. This needs
// metadata_ to be declared before value_. A default outside the values throws from the metadata
// constructor.
EnumerationParameterNode::EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values,
                                                   std::string&& defaultValue,
                                                   std::map<std::string, std::string>&& displayTexts,
                                                   const std::shared_ptr<const Permission>& permission)
    : ParameterNode(name, permission),
      metadata_(std::move(values), std::move(defaultValue), std::move(displayTexts)),
      value_(metadata_.GetDefaultValue())
{
}

// With no display texts given, the metadata uses each value as its own text.
EnumerationParameterNode::EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values,
                                                   std::string&& defaultValue,
                                                   const std::shared_ptr<const Permission>& permission)
    : EnumerationParameterNode(name, std::move(values), std::move(defaultValue), {}, permission)
{
}

EnumerationParameterNode::EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values,
                                                   std::string&& defaultValue,
                                                   std::map<std::string, std::string>&& displayTexts)
    : EnumerationParameterNode(name, std::move(values), std::move(defaultValue), std::move(displayTexts), nullptr)
{
}

EnumerationParameterNode::EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values,
                                                   std::string&& defaultValue)
    : EnumerationParameterNode(name, std::move(values), std::move(defaultValue), {}, nullptr)
{
}

// The copy starts with the current value of `other`, not with the default.
EnumerationParameterNode::EnumerationParameterNode(const EnumerationParameterNode& other, Node* parent)
    : ParameterNode(other, parent), metadata_(other.metadata_), value_(other.value_)
{
}

std::unique_ptr<Node> EnumerationParameterNode::clone(Node* parent) const
{
    return FinishClone(std::unique_ptr<Node>(new EnumerationParameterNode(*this, parent)));
}

std::string EnumerationParameterNode::GetUnknownValueErrorMessage(const std::string& value) const
{
    return "Value (" + value + ") in unknown";
}

ParameterMetadata<EnumerationValueMetadata> EnumerationParameterNode::GetMetadata() const
{
    return EffectiveMetadata(metadata_);
}

SetValueResult EnumerationParameterNode::SetValue(const std::string& value)
{
    return SetValue(value, GetMetadata());
}

// Takes the metadata as an argument so that ResetValue can work it out once and use it both for
// the default and for the checks. A refused value leaves value_ untouched.
SetValueResult EnumerationParameterNode::SetValue(const std::string& value,
                                                  const ParameterMetadata<EnumerationValueMetadata>& metadata)
{
    if (!metadata.IsVisible() || !metadata.IsEditable())
        return NotEditable();
    if (!metadata.GetValueMetadata().IsKnownValue(value))
        return SetValueResult(Failure(GetUnknownValueErrorMessage(value)));
    // Setting the same value succeeds with an empty list of impacted parameters, and no dependency
    // runs.
    if (value == value_)
        return SetValueResult(ImpactedParameters());
    // The new value must be stored before ApplyDependencies, which is handed this node.
    value_ = value;
    NoteChange();
    return SetValueResult(ApplyDependencies(*this));
}

// Goes through SetValue, so a hidden or read-only parameter refuses a reset too.
SetValueResult EnumerationParameterNode::ResetValue()
{
    const ParameterMetadata<EnumerationValueMetadata> metadata = GetMetadata();
    return SetValue(metadata.GetValueMetadata().GetDefaultValue(), metadata);
}

void EnumerationParameterNode::ForceValue(const std::string& value, bool applyDependencies)
{
    // Tests against metadata_, not the effective metadata from GetMetadata. An unknown value is
    // dropped without any report.
    if (!metadata_.IsKnownValue(value) || value == value_)
        return;
    value_ = value;
    NoteChange();
    if (applyDependencies)
        ApplyResetDependencies(*this);
}

// The default comes from the metadata passed to the lambda, and ForceValue still drops it if
// metadata_ does not know it.
void EnumerationParameterNode::ForceResetValue(bool applyDependencies)
{
    WithValueMetadata(metadata_, [&](const EnumerationValueMetadata& m) { ForceValue(m.GetDefaultValue(), applyDependencies); });
}

ValidationResults EnumerationParameterNode::Validate(const std::string& value) const
{
    if (!GetMetadata().GetValueMetadata().IsKnownValue(value))
        return Failure(GetUnknownValueErrorMessage(value));
    // Parameter rules run only for a known value, and only on a node marked as owner of such a
    // rule.
    if (IsParameterDependencyOwner())
        return ValidateParameter<std::string>(*this, value);
    return ValidationResults();
}

ValidationResults EnumerationParameterNode::Validate() const
{
    return Validate(value_);
}

// dynamic_cast gives null both for a null `other` and for another kind of parameter, so either
// compares as unequal.
bool EnumerationParameterNode::IsParameterValueEqual(const ParameterNode* other) const
{
    const auto* enumeration = dynamic_cast<const EnumerationParameterNode*>(other);
    return enumeration != nullptr && enumeration->value_ == value_;
}

void EnumerationParameterNode::CopyParameterValue(const ParameterNode* other)
{
    // Copies through ForceValue, so a value that this node does not know is not taken over.
    if (const auto* enumeration = dynamic_cast<const EnumerationParameterNode*>(other))
        ForceValue(enumeration->value_, false);
}

} // namespace Qrv::Configuration
