/*
 * Holds one integer value with a default and inclusive bounds. SetValue and ResetValue refuse a
 * hidden or read-only parameter and a value out of bounds, then apply dependencies and report what
 * they impacted. The forced calls store a value without those checks, so Validate may find the
 * held value out of range later. Checked calls and Validate use the effective metadata, which
 * GetMetadata derives from the node's own.
 */
#include "Qrv/Configuration/IntegerParameterNode.hpp"

#include <stdexcept>

#include "Qrv/Configuration/NodeLookups.hpp"

namespace Qrv::Configuration {

namespace {

// Runs while the node is being constructed, so bad limits throw before a node exists. Equal bounds
// are allowed: 5 to 5 with default 5 leaves one valid value. The step is stored without a check.
IntegerValueMetadata CheckedMetadata(int defaultValue, int minimum, int maximum, int step)
{
    if (maximum < minimum)
        throw std::runtime_error("At least one value shall be valid");
    if (defaultValue < minimum || defaultValue > maximum)
        throw std::runtime_error("Default value not in bounds");
    return IntegerValueMetadata{defaultValue, minimum, maximum, step};
}

} // namespace

IntegerParameterNode::IntegerParameterNode(const URI::NodeID& name, int defaultValue, int minimum, int maximum,
                                           int step, const std::shared_ptr<const Permission>& permission)
    : ParameterNode(name, permission), metadata_(CheckedMetadata(defaultValue, minimum, maximum, step)),
      value_(defaultValue)
{
}

IntegerParameterNode::IntegerParameterNode(const URI::NodeID& name, int defaultValue, int minimum, int maximum,
                                           int step)
    : IntegerParameterNode(name, defaultValue, minimum, maximum, step, nullptr)
{
}

// Without a step given, 1 is used.
IntegerParameterNode::IntegerParameterNode(const URI::NodeID& name, int defaultValue, int minimum, int maximum)
    : IntegerParameterNode(name, defaultValue, minimum, maximum, 1, nullptr)
{
}

IntegerParameterNode::IntegerParameterNode(const IntegerParameterNode& other, Node* parent)
    : ParameterNode(other, parent), metadata_(other.metadata_), value_(other.value_)
{
}

std::unique_ptr<Node> IntegerParameterNode::clone(Node* parent) const
{
    return FinishClone(std::unique_ptr<Node>(new IntegerParameterNode(*this, parent)));
}

// Both ends belong to the range, and the step plays no part: with 0 to 10 and step 5, the value 3
// is in bounds.
bool IntegerParameterNode::IsValueInBounds(int value, const IntegerValueMetadata& metadata)
{
    return metadata.minimum <= value && value <= metadata.maximum;
}

std::string IntegerParameterNode::GetOutOfRangeErrorMessage(int value, const IntegerValueMetadata& metadata)
{
    return "Value (" + std::to_string(value) + ") is out of range [" + std::to_string(metadata.minimum) + ";" +
           std::to_string(metadata.maximum) + "]";
}

ParameterMetadata<IntegerValueMetadata> IntegerParameterNode::GetMetadata() const
{
    return EffectiveMetadata(metadata_);
}

SetValueResult IntegerParameterNode::SetValue(const int& value)
{
    return SetValue(value, GetMetadata());
}

// Works on the metadata passed in, so ResetValue reads the default and makes the checks from one
// and the same state. The refusals come before any change.
SetValueResult IntegerParameterNode::SetValue(const int& value, const ParameterMetadata<IntegerValueMetadata>& metadata)
{
    if (!metadata.IsVisible() || !metadata.IsEditable())
        return NotEditable();
    if (!IsValueInBounds(value, metadata.GetValueMetadata()))
        return SetValueResult(Failure(GetOutOfRangeErrorMessage(value, metadata.GetValueMetadata())));
    // An unchanged value is a success with nothing impacted, and NoteChange is not called.
    if (value == value_)
        return SetValueResult(ImpactedParameters());
    // Stored first, since ApplyDependencies is handed this node and should find the new value in
    // it.
    value_ = value;
    NoteChange();
    return SetValueResult(ApplyDependencies(*this));
}

// The default is checked like any other value, so the reset fails while the parameter is hidden or
// read-only.
SetValueResult IntegerParameterNode::ResetValue()
{
    const ParameterMetadata<IntegerValueMetadata> metadata = GetMetadata();
    return SetValue(metadata.GetValueMetadata().defaultValue, metadata);
}

// Makes no check of bounds, visibility or editability. With applyDependencies, only reset
// dependencies run, and the caller gets no list of impacted parameters.
void IntegerParameterNode::ForceValue(int value, bool applyDependencies)
{
    if (value == value_)
        return;
    value_ = value;
    NoteChange();
    if (applyDependencies)
        ApplyResetDependencies(*this);
}

// Takes the default from the metadata handed to the lambda rather than straight from metadata_.
void IntegerParameterNode::ForceResetValue(bool applyDependencies)
{
    WithValueMetadata(metadata_, [&](const IntegerValueMetadata& m) { ForceValue(m.defaultValue, applyDependencies); });
}

// A value out of bounds returns at once, so parameter rules see only values within the effective
// range.
ValidationResults IntegerParameterNode::Validate(int value) const
{
    const ParameterMetadata<IntegerValueMetadata> metadata = GetMetadata();
    if (!IsValueInBounds(value, metadata.GetValueMetadata()))
        return Failure(GetOutOfRangeErrorMessage(value, metadata.GetValueMetadata()));
    if (IsParameterDependencyOwner())
        return ValidateParameter<int>(*this, value);
    return ValidationResults();
}

ValidationResults IntegerParameterNode::Validate() const
{
    return Validate(value_);
}

// A null `other` or another kind of parameter is never equal.
bool IntegerParameterNode::IsParameterValueEqual(const ParameterNode* other) const
{
    const auto* integer = dynamic_cast<const IntegerParameterNode*>(other);
    return integer != nullptr && integer->value_ == value_;
}

// Assigns directly instead of through ForceValue, so NoteChange is called even when both values
// are equal. Another kind of parameter leaves this node as it is.
void IntegerParameterNode::CopyParameterValue(const ParameterNode* other)
{
    if (const auto* integer = dynamic_cast<const IntegerParameterNode*>(other)) {
        value_ = integer->value_;
        NoteChange();
    }
}

} // namespace Qrv::Configuration
