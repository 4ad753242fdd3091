#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

class NodeBuilder;

// A variable number of like subtrees, the items "1" to the count, each a
// plain node filled by the item template.
class ListParameterNode : public ParameterNode, public ListParameter {
public:
    using ChildTemplate = std::function<void(NodeBuilder&)>;

    // Throws "Invalid minimum/maximum counts" or "Default count not in bounds".
    ListParameterNode(const URI::NodeID& name, unsigned int defaultCount, unsigned int minimumCount,
                      unsigned int maximumCount, ChildTemplate childTemplate,
                      const std::shared_ptr<const Permission>& permission);
    ListParameterNode(const URI::NodeID& name, unsigned int defaultCount, unsigned int minimumCount,
                      unsigned int maximumCount, ChildTemplate childTemplate);

    std::unique_ptr<Node> clone(Node* parent) const override;
    ValidationResults Validate() const override;
    SetValueResult ResetValue() override;
    void ForceResetValue(bool applyDependencies) override;
    bool IsParameterValueEqual(const ParameterNode* other) const override;
    void CopyParameterValue(const ParameterNode* other) override;

    ParameterMetadata<ListValueMetadata> GetMetadata() const override;
    const unsigned int& GetValue() const override { return count_; }
    SetValueResult SetValue(const unsigned int& count) override;
    ValidationResults ValidateValue() override { return Validate(); }
    ValidationResults ValidateValue(const unsigned int& count) override { return Validate(count); }
    bool IsList() const override { return true; }
    const ListParameter& AsList() const override { return *this; }

    SetValueResult SetValue(const unsigned int& count, const ParameterMetadata<ListValueMetadata>& metadata);
    // Sets the count without the user checks. A count that is negative or
    // above the static maximum (a damaged or hostile document) is refused:
    // the list stays unchanged and the failure names the list.
    SetValueResult ForceValue(int64_t count, bool applyDependencies);
    ValidationResults Validate(unsigned int count) const;
    const ListValueMetadata& GetStaticMetadata() const { return metadata_; }

    static bool IsChildCountInBounds(unsigned int count, const ListValueMetadata& metadata);
    static std::string GetOutOfRangeErrorMessage(unsigned int count, const ListValueMetadata& metadata);

    // Item mechanics. Additions are announced only when notify is set;
    // removals always are, so that no observer or dependency keeps a node
    // that is gone.
    void SetChildCount(unsigned int count, bool notify);
    Node* AddChild();
    std::shared_ptr<Node> RemoveChild();

private:
    ListParameterNode(const ListParameterNode& other, Node* parent);

    ListValueMetadata metadata_;
    ChildTemplate childTemplate_;
    uint32_t count_ = 0;
};

} // namespace Qrv::Configuration
