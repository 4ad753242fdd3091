/*
 * Holds one text value together with the metadata that lists the accepted texts, their display
 * texts and the default. It is both a node of the tree and the typed EnumerationParameter that
 * callers read and set. Checked changes go through SetValue and report a result, while the Force
 * methods return nothing.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

// One text out of a fixed list of values.
class EnumerationParameterNode : public ParameterNode, public EnumerationParameter {
public:
    EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values, std::string&& defaultValue,
                             std::map<std::string, std::string>&& displayTexts,
                             const std::shared_ptr<const Permission>& permission);
    EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values, std::string&& defaultValue,
                             const std::shared_ptr<const Permission>& permission);
    EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values, std::string&& defaultValue,
                             std::map<std::string, std::string>&& displayTexts);
    EnumerationParameterNode(const URI::NodeID& name, std::vector<std::string>&& values, std::string&& defaultValue);

    std::unique_ptr<Node> clone(Node* parent) const override;
    ValidationResults Validate() const override;
    SetValueResult ResetValue() override;
    void ForceResetValue(bool applyDependencies) override;
    bool IsParameterValueEqual(const ParameterNode* other) const override;
    void CopyParameterValue(const ParameterNode* other) override;

    ParameterMetadata<EnumerationValueMetadata> GetMetadata() const override;
    const std::string& GetValue() const override { return value_; }
    SetValueResult SetValue(const std::string& value) override;
    bool IsEnumeration() const override { return true; }
    const EnumerationParameter& AsEnumeration() const override { return *this; }
    // Both ValidateValue forms just pass on to the const Validate overloads, so a change to the
    // checks belongs there.
    ValidationResults ValidateValue() override { return Validate(); }
    ValidationResults ValidateValue(const std::string& value) override { return Validate(value); }

    // Ignored unless the value is one of the node's own (static) values.
    void ForceValue(const std::string& value, bool applyDependencies);
    // The caller supplies the metadata here, so the list that counts can differ from the node's
    // own metadata_.
    SetValueResult SetValue(const std::string& value, const ParameterMetadata<EnumerationValueMetadata>& metadata);
    ValidationResults Validate(const std::string& value) const;
    // A reference to the node's own metadata, whereas GetMetadata builds a ParameterMetadata and
    // returns it by value.
    const EnumerationValueMetadata& GetStaticMetadata() const { return metadata_; }

    std::string GetUnknownValueErrorMessage(const std::string& value) const;

private:
    // Private because a copy needs to be told its new parent; other code copies a node through
    // clone.
    EnumerationParameterNode(const EnumerationParameterNode& other, Node* parent);

    EnumerationValueMetadata metadata_;
    std::string value_;
};

} // namespace Qrv::Configuration
