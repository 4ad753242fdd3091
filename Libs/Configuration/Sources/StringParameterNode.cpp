/*
 * Implements a configuration parameter that holds a text with a maximum length and an optional
 * format check. SetValue is the checked way in: it tests visibility and editability, validates,
 * stores the value and then applies dependencies. ForceValue skips those checks and serves resets
 * and copying. Both ways record a change only when the value really differs.
 */
#include "Qrv/Configuration/StringParameterNode.hpp"

#include <stdexcept>

#include "Qrv/Configuration/NodeLookups.hpp"

namespace Qrv::Configuration {

namespace {

bool AcceptAll(const std::string&)
{
    return true;
}

} // namespace

StringParameterNode::StringParameterNode(const URI::NodeID& name, const std::string& defaultValue,
                                         unsigned maximumLength, Format format,
                                         const std::shared_ptr<const Permission>& permission)
    : ParameterNode(name, permission), metadata_(defaultValue, maximumLength, std::move(format))
{
    // The other public constructors delegate to this one, so its checks hold for them too. A
    // length of zero is refused even with an empty default.
    if (metadata_.maximumLength == 0)
        throw std::runtime_error("Invalid maximum length");
    // Reads the format from metadata_, because the parameter has been moved from. With a maximum
    // length of 4, the default abcde has size 5 and throws.
    if (defaultValue.size() > metadata_.maximumLength || (metadata_.format && !metadata_.format(defaultValue)))
        throw std::runtime_error("Default value is not valid");
    value_ = defaultValue;
}

StringParameterNode::StringParameterNode(const URI::NodeID& name, const std::string& defaultValue,
                                         unsigned maximumLength, const std::shared_ptr<const Permission>& permission)
    : StringParameterNode(name, defaultValue, maximumLength, &AcceptAll, permission)
{
}

StringParameterNode::StringParameterNode(const URI::NodeID& name, const std::string& defaultValue,
                                         unsigned maximumLength, Format format)
    : StringParameterNode(name, defaultValue, maximumLength, std::move(format), nullptr)
{
}

StringParameterNode::StringParameterNode(const URI::NodeID& name, const std::string& defaultValue,
                                         unsigned maximumLength)
    : StringParameterNode(name, defaultValue, maximumLength, &AcceptAll, nullptr)
{
}

StringParameterNode::StringParameterNode(const StringParameterNode& other, Node* parent)
    : ParameterNode(other, parent), metadata_(other.metadata_), value_(other.value_)
{
}

std::unique_ptr<Node> StringParameterNode::clone(Node* parent) const
{
    return FinishClone(std::unique_ptr<Node>(new StringParameterNode(*this, parent)));
}

std::string StringParameterNode::GetValueTooLongErrorMessage(unsigned length, const StringValueMetadata& metadata) const
{
    return "Value length (" + std::to_string(length) + ") exceeds maximum length (" +
           std::to_string(metadata.maximumLength) + ")";
}

// Validation and SetValue work with what EffectiveMetadata makes of metadata_, while the
// constructor checks the default against metadata_ itself.
ParameterMetadata<StringValueMetadata> StringParameterNode::GetMetadata() const
{
    return EffectiveMetadata(metadata_);
}

// Cheap local checks come first, and the first failure ends the validation. Parameter dependencies
// are asked last, and only if this node owns some. The length is counted in bytes, not characters,
// so a UTF-8 text with accents reaches the limit sooner.
ValidationResults StringParameterNode::Validate(const std::string& value, const StringValueMetadata& metadata) const
{
    if (value.size() > metadata.maximumLength)
        return Failure(GetValueTooLongErrorMessage(static_cast<unsigned>(value.size()), metadata));
    if (metadata.format && !metadata.format(value))
        return Failure("Bad format");
    if (IsParameterDependencyOwner())
        return ValidateParameter<std::string>(*this, value);
    return ValidationResults();
}

ValidationResults StringParameterNode::Validate(const std::string& value) const
{
    return Validate(value, GetMetadata().GetValueMetadata());
}

// Checks the stored value again, which can fail after ForceValue or when the effective metadata
// has changed.
ValidationResults StringParameterNode::Validate() const
{
    return Validate(value_);
}

SetValueResult StringParameterNode::SetValue(const std::string& value)
{
    return SetValue(value, GetMetadata());
}

SetValueResult StringParameterNode::SetValue(const std::string& value,
                                             const ParameterMetadata<StringValueMetadata>& metadata)
{
    // Tested before validation, so a locked parameter reports that it is not editable even for a
    // bad value.
    if (!metadata.IsVisible() || !metadata.IsEditable())
        return NotEditable();
    ValidationResults results = Validate(value, metadata.GetValueMetadata());
    if (!results.IsValid())
        return SetValueResult(std::move(results));
    // Setting the current value again succeeds without noting a change or running dependencies,
    // and reports no impacted parameters.
    if (value == value_)
        return SetValueResult(ImpactedParameters());
    // Stored before the dependencies run, so that they see the new value.
    value_ = value;
    NoteChange();
    return SetValueResult(ApplyDependencies(*this));
}

// Goes through SetValue with the same metadata, so a hidden or locked parameter refuses this
// reset; ForceResetValue does not.
SetValueResult StringParameterNode::ResetValue()
{
    const ParameterMetadata<StringValueMetadata> metadata = GetMetadata();
    return SetValue(metadata.GetValueMetadata().defaultValue, metadata);
}

// The caller answers for the value, as neither length nor format is checked. Without
// applyDependencies the dependents stay as they are.
void StringParameterNode::ForceValue(const std::string& value, bool applyDependencies)
{
    if (value == value_)
        return;
    value_ = value;
    NoteChange();
    if (applyDependencies)
        ApplyResetDependencies(*this);
}

void StringParameterNode::ForceResetValue(bool applyDependencies)
{
    WithValueMetadata(metadata_, [&](const StringValueMetadata& m) { ForceValue(m.defaultValue, applyDependencies); });
}

// A null pointer or a parameter of another type fails the cast and counts as different.
bool StringParameterNode::IsParameterValueEqual(const ParameterNode* other) const
{
    const auto* text = dynamic_cast<const StringParameterNode*>(other);
    return text != nullptr && text->value_ == value_;
}

void StringParameterNode::CopyParameterValue(const ParameterNode* other)
{
    // Copies without applying reset dependencies, so copying one parameter does not reset others.
    // A parameter of another type is ignored.
    if (const auto* text = dynamic_cast<const StringParameterNode*>(other))
        ForceValue(text->value_, false);
}

} // namespace Qrv::Configuration
