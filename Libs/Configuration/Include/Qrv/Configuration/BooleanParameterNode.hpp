/*
 * Joins a tree node and a typed boolean parameter in one object, so tree code can clone, compare,
 * reset and validate it through the node interface while typed callers read and set the flag. Both
 * sides work on the same value and metadata.
 */
#pragma once

#include <memory>

#include "Qrv/Configuration/BooleanValueMetadata.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

// A flag.
class BooleanParameterNode : public ParameterNode, public BooleanParameter {
public:
    BooleanParameterNode(const URI::NodeID& name, bool defaultValue,
                         const std::shared_ptr<const Permission>& permission);
    BooleanParameterNode(const URI::NodeID& name, bool defaultValue);

    std::unique_ptr<Node> clone(Node* parent) const override;
    ValidationResults Validate() const override;
    SetValueResult ResetValue() override;
    void ForceResetValue(bool applyDependencies) override;
    bool IsParameterValueEqual(const ParameterNode* other) const override;
    void CopyParameterValue(const ParameterNode* other) override;

    ParameterMetadata<BooleanValueMetadata> GetMetadata() const override;
    // The reference points into the node, so it shows later changes and dangles once the node is
    // destroyed.
    const bool& GetValue() const override { return value_; }
    SetValueResult SetValue(const bool& value) override;
    bool IsBoolean() const override { return true; }
    const BooleanParameter& AsBoolean() const override { return *this; }
    ValidationResults ValidateValue() override { return Validate(); }
    // Checks a candidate without storing it, while the form without an argument checks the value
    // held now.
    ValidationResults ValidateValue(const bool& value) override { return Validate(value); }

    // Returns nothing, so unlike SetValue it cannot tell the caller about a refusal.
    void ForceValue(bool value, bool applyDependencies);
    SetValueResult SetValue(const bool& value, const ParameterMetadata<BooleanValueMetadata>& metadata);
    ValidationResults Validate(bool value) const;
    const BooleanValueMetadata& GetStaticMetadata() const { return metadata_; }

    static bool IsValid(bool) { return true; }

private:
    // Private, so outside code copies a node through clone, which also names the parent of the
    // copy.
    BooleanParameterNode(const BooleanParameterNode& other, Node* parent);

    BooleanValueMetadata metadata_;
    bool value_;
};

} // namespace Qrv::Configuration
