#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/Parameter.hpp"
#include "Qrv/Configuration/ParameterMetadata.hpp"
#include "Qrv/Configuration/Permission.hpp"

namespace Qrv::Configuration {

// A node that holds one typed value; the common part of the six kinds.
class ParameterNode : public Node, public Parameter {
public:
    ParameterNode(const URI::NodeID& name, std::shared_ptr<const Permission> permission);

    // True without a permission object, else the permission's flag.
    bool IsPermissionGranted() const { return !permission_ || permission_->IsGranted(); }
    const std::shared_ptr<const Permission>& GetPermission() const { return permission_; }

    void ParamaterChildsURIs(std::vector<URI>& uris) const override;
    ParameterNode* AsParameterNode() final { return this; }
    const ParameterNode* AsParameterNode() const final { return this; }
    ValidationResults Validate() const override = 0;
    bool AreTreesEqual(const Node* other) const override;
    void CopyParameterValues(const Node* other) override;

    virtual SetValueResult ResetValue() = 0;
    virtual void ForceResetValue(bool applyDependencies) = 0;
    virtual bool IsParameterValueEqual(const ParameterNode* other) const = 0;
    virtual void CopyParameterValue(const ParameterNode* other) = 0;

protected:
    // The name and the shared permission of another node; for clones.
    ParameterNode(const ParameterNode& other, Node* parent);

    // The effective metadata: the first matching metadata dependency's value
    // metadata (else the static one), the computed visibility, the permission.
    template <class M>
    ParameterMetadata<M> EffectiveMetadata(const M& staticMetadata) const;
    // use(value metadata) with the value metadata EffectiveMetadata would
    // give, without working out the visibility and the permission nor
    // copying the static metadata: what a reset takes its default from.
    template <class M, class Use>
    void WithValueMetadata(const M& staticMetadata, Use&& use) const;

    // A failure about this parameter, at priority 0.
    ValidationResults Failure(const std::string& message) const;
    SetValueResult NotEditable() const;
    // Finishes a clone: children, dependencies, flags and callbacks.
    std::unique_ptr<Node> FinishClone(std::unique_ptr<Node> clone) const;

private:
    std::shared_ptr<const Permission> permission_;
};

} // namespace Qrv::Configuration
