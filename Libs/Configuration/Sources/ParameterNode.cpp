/*
 * Joins the tree side of a node to its parameter side: listing URIs, comparing and copying deal
 * with the node's own value first and then go on to the children.
 */
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

ParameterNode::ParameterNode(const URI::NodeID& name, std::shared_ptr<const Permission> permission)
    : Node(name), permission_(std::move(permission))
{
}

// The permission is shared, not duplicated, so a later change to it shows in both nodes.
ParameterNode::ParameterNode(const ParameterNode& other, Node* parent)
    : Node(other.GetName(), parent), Parameter(), permission_(other.permission_)
{
}

void ParameterNode::ParamaterChildsURIs(std::vector<URI>& uris) const
{
    uris.push_back(AbsoluteURI());
    Node::ParamaterChildsURIs(uris);
}

bool ParameterNode::AreTreesEqual(const Node* other) const
{
    // The cast yields null when the other node is null or no parameter, so the value comparison
    // must accept null; CopyParameterValue must too.
    return IsParameterValueEqual(dynamic_cast<const ParameterNode*>(other)) && AreChildrenEqual(other);
}

void ParameterNode::CopyParameterValues(const Node* other)
{
    CopyParameterValue(dynamic_cast<const ParameterNode*>(other));
    Node::CopyParameterValues(other);
}

ValidationResults ParameterNode::Failure(const std::string& message) const
{
    return ValidationResults(PrioritizedValidationResult(ValidationResult(message, std::vector<URI>{AbsoluteURI()}), 0));
}

SetValueResult ParameterNode::NotEditable() const
{
    return SetValueResult(Failure("Parameter value is not editable"));
}

std::unique_ptr<Node> ParameterNode::FinishClone(std::unique_ptr<Node> clone) const
{
    copy(clone.get());
    return clone;
}

} // namespace Qrv::Configuration
