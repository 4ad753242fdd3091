#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Qrv/Configuration/LightMap.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/UnionValueMetadata.hpp"

namespace Qrv::Configuration {

class NodeBuilder;

// A selection of named alternatives; every selected alternative is a plain
// child node of that name, built by the alternative's builder.
class UnionParameterNode : public ParameterNode, public UnionParameter {
public:
    using Builder = std::function<void(NodeBuilder&)>;
    using Names = std::vector<std::string>;

    // Throws "Default value is not valid" for a default naming no alternative.
    UnionParameterNode(const URI::NodeID& name, std::map<std::string, Builder>&& alternatives, Names&& defaultValues,
                       const std::shared_ptr<const Permission>& permission);
    UnionParameterNode(const URI::NodeID& name, std::map<std::string, Builder>&& alternatives, Names&& defaultValues);

    std::unique_ptr<Node> clone(Node* parent) const override;
    ValidationResults Validate() const override;
    SetValueResult ResetValue() override;
    void ForceResetValue(bool applyDependencies) override;
    bool IsParameterValueEqual(const ParameterNode* other) const override;
    void CopyParameterValue(const ParameterNode* other) override;

    ParameterMetadata<UnionValueMetadata> GetMetadata() const override;
    const Names& GetValue() const override { return value_; }
    SetValueResult SetValue(const Names& names) override;
    ValidationResults ValidateValue() override { return Validate(); }
    ValidationResults ValidateValue(const Names& names) override { return Validate(names); }
    bool IsUnion() const override { return true; }
    const UnionParameter& AsUnion() const override { return *this; }

    // A selection naming one alternative twice is taken with each name once.
    SetValueResult SetValue(const Names& names, const ParameterMetadata<UnionValueMetadata>& metadata);
    // Without checks and reports; a name that is no alternative makes it do nothing.
    void ForceValue(const Names& names, bool applyDependencies);
    ValidationResults Validate(const Names& names) const;
    const UnionValueMetadata& GetStaticMetadata() const { return metadata_; }

    bool IsValueDifferent(const Names& names) const;
    bool DoesChildExist(const std::string& name) const;
    static std::string GetUnknownValueErrorMessage(const std::string& name);

    // Child mechanics. Additions are announced only when notify is set;
    // removals always are, so that no observer or dependency keeps a node
    // that is gone. When a builder throws, the value names exactly the
    // alternatives that have a child, and the exception passes.
    void SetChildren(const Names& names, bool notify);
    Node* AddChild(const std::string& name);
    std::shared_ptr<Node> RemoveChild(const std::string& name);

private:
    UnionParameterNode(const UnionParameterNode& other, Node* parent);
    const std::string* FirstUnknown(const Names& names) const;

    Names value_;
    LightMap<std::string, Builder> alternatives_;
    UnionValueMetadata metadata_;
};

} // namespace Qrv::Configuration
