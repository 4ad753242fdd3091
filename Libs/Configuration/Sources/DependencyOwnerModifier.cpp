/*
 * Marks and unmarks a node as the owner of one kind of dependency. Each class pairs a set and a
 * clear that pass true and false to the same setter of Node, and the classes differ only in which
 * setter that is. The dependency builders choose one and hand it to Expand, so code that uses the
 * modifier need not know the kind.
 */
#include "Qrv/Configuration/DependencyOwnerModifier.hpp"

#include "Qrv/Configuration/Node.hpp"

namespace Qrv::Configuration {

void ResetDependencyOwnerModifier::SetDependencyOwner(Node& node) { node.SetResetDependencyOwner(true); }
void ResetDependencyOwnerModifier::ClearDependencyOwner(Node& node) { node.SetResetDependencyOwner(false); }

void DynamicMetadataDependencyOwnerModifier::SetDependencyOwner(Node& node)
{
    node.SetDynamicMetadataDependencyOwner(true);
}
void DynamicMetadataDependencyOwnerModifier::ClearDependencyOwner(Node& node)
{
    node.SetDynamicMetadataDependencyOwner(false);
}

void InterParameterDependencyOwnerModifier::SetDependencyOwner(Node& node)
{
    node.SetInterParameterDependencyOwner(true);
}
void InterParameterDependencyOwnerModifier::ClearDependencyOwner(Node& node)
{
    node.SetInterParameterDependencyOwner(false);
}

// Integer and enumeration nodes run their parameter rules in Validate only when they are parameter
// dependency owners.
void ParameterDependencyOwnerModifier::SetDependencyOwner(Node& node) { node.SetParameterDependencyOwner(true); }
void ParameterDependencyOwnerModifier::ClearDependencyOwner(Node& node) { node.SetParameterDependencyOwner(false); }

void CommonMetadataDependencyOwnerModifer::SetDependencyOwner(Node& node)
{
    node.SetCommonMetadataDependencyOwner(true);
}
void CommonMetadataDependencyOwnerModifer::ClearDependencyOwner(Node& node)
{
    node.SetCommonMetadataDependencyOwner(false);
}

} // namespace Qrv::Configuration
