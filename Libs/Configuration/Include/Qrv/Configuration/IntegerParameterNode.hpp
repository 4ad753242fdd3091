/*
 * Holds one int together with its default, minimum, maximum and step. It acts as a tree node and
 * as the typed IntegerParameter, with the same split as the enumeration node: SetValue reports a
 * result, ForceValue returns nothing.
 */
#pragma once

#include <memory>
#include <string>

#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

// A 32-bit signed value inside a closed range.
class IntegerParameterNode : public ParameterNode, public IntegerParameter {
public:
    IntegerParameterNode(const URI::NodeID& name, int defaultValue, int minimum, int maximum, int step,
                         const std::shared_ptr<const Permission>& permission);
    IntegerParameterNode(const URI::NodeID& name, int defaultValue, int minimum, int maximum, int step);
    IntegerParameterNode(const URI::NodeID& name, int defaultValue, int minimum, int maximum);

    std::unique_ptr<Node> clone(Node* parent) const override;
    ValidationResults Validate() const override;
    SetValueResult ResetValue() override;
    void ForceResetValue(bool applyDependencies) override;
    bool IsParameterValueEqual(const ParameterNode* other) const override;
    void CopyParameterValue(const ParameterNode* other) override;

    ParameterMetadata<IntegerValueMetadata> GetMetadata() const override;
    // Refers to the live member: if the node holds 3 and is then set to 5, a kept reference reads
    // 5. Copy the int to remember the old value.
    const int& GetValue() const override { return value_; }
    SetValueResult SetValue(const int& value) override;
    ValidationResults ValidateValue() override { return Validate(); }
    ValidationResults ValidateValue(const int& value) override { return Validate(value); }
    bool IsInteger() const override { return true; }
    const IntegerParameter& AsInteger() const override { return *this; }

    void ForceValue(int value, bool applyDependencies);
    SetValueResult SetValue(const int& value, const ParameterMetadata<IntegerValueMetadata>& metadata);
    ValidationResults Validate(int value) const;
    const IntegerValueMetadata& GetStaticMetadata() const { return metadata_; }

    // Static, so the range comes from the argument and not from a node's metadata_. With minimum
    // 0, maximum 10 and step 3, the value 4 is in bounds, since the step plays no part.
    static bool IsValueInBounds(int value, const IntegerValueMetadata& metadata);
    static std::string GetOutOfRangeErrorMessage(int value, const IntegerValueMetadata& metadata);

private:
    IntegerParameterNode(const IntegerParameterNode& other, Node* parent);

    IntegerValueMetadata metadata_;
    // Has no initializer here, so every constructor, the cloning one included, must set it before
    // it is read.
    int value_;
};

} // namespace Qrv::Configuration
