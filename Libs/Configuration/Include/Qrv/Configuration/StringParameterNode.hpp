/*
 * Holds one text value together with its metadata and offers it both as a node of the tree and
 * through the StringParameter interface. Callers reach the typed side through AsString(), and the
 * ValidateValue calls forward to the Validate overloads. Those are const, so checking a text
 * leaves the stored one as it was.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/StringValueMetadata.hpp"

namespace Qrv::Configuration {

// Free text bounded by a maximum length and, optionally, a format check.
class StringParameterNode : public ParameterNode, public StringParameter {
public:
    using Format = std::function<bool(const std::string&)>;

    StringParameterNode(const URI::NodeID& name, const std::string& defaultValue, unsigned maximumLength,
                        Format format, const std::shared_ptr<const Permission>& permission);
    // A bare nullptr as fourth argument is ambiguous between this overload and the one taking a
    // Format.
    StringParameterNode(const URI::NodeID& name, const std::string& defaultValue, unsigned maximumLength,
                        const std::shared_ptr<const Permission>& permission);
    StringParameterNode(const URI::NodeID& name, const std::string& defaultValue, unsigned maximumLength,
                        Format format);
    StringParameterNode(const URI::NodeID& name, const std::string& defaultValue, unsigned maximumLength);

    // The caller owns the copy; the parent is passed as a plain pointer.
    std::unique_ptr<Node> clone(Node* parent) const override;
    ValidationResults Validate() const override;
    SetValueResult ResetValue() override;
    void ForceResetValue(bool applyDependencies) override;
    bool IsParameterValueEqual(const ParameterNode* other) const override;
    void CopyParameterValue(const ParameterNode* other) override;

    ParameterMetadata<StringValueMetadata> GetMetadata() const override;
    // Refers to the stored text itself: copy it to keep a value across a later change.
    const std::string& GetValue() const override { return value_; }
    SetValueResult SetValue(const std::string& value) override;
    bool IsString() const override { return true; }
    const StringParameter& AsString() const override { return *this; }
    ValidationResults ValidateValue() override { return Validate(); }
    ValidationResults ValidateValue(const std::string& value) override { return Validate(value); }

    // Returns nothing, so unlike SetValue it gives the caller neither a refusal nor the impacted
    // parameters.
    void ForceValue(const std::string& value, bool applyDependencies);
    SetValueResult SetValue(const std::string& value, const ParameterMetadata<StringValueMetadata>& metadata);
    ValidationResults Validate(const std::string& value) const;
    ValidationResults Validate(const std::string& value, const StringValueMetadata& metadata) const;
    const StringValueMetadata& GetStaticMetadata() const { return metadata_; }

    std::string GetValueTooLongErrorMessage(unsigned length, const StringValueMetadata& metadata) const;

private:
    StringParameterNode(const StringParameterNode& other, Node* parent);

    // The maximum counts bytes: with 4, "abcd" fits, but only two "é" in UTF-8.
    StringValueMetadata metadata_;
    std::string value_;
};

} // namespace Qrv::Configuration
