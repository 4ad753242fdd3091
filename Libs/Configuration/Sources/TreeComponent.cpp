/*
 * Lets callers walk a configuration tree child by child and turn the node they reach into a typed
 * parameter proxy. Each step wraps the child in a new component with the same configuration_, and
 * a missing child gives null instead of an exception. Navigation goes through CheckedNode, which
 * throws when the component has no proxy, while Kind and the tests built on it answer NoParameter
 * or false. The typed conversions ask the configuration for a proxy again, by URI.
 */
#include "Qrv/Configuration/TreeComponent.hpp"

#include <stdexcept>

#include "Qrv/Configuration/Node.hpp"

namespace Qrv::Configuration {

// Guards only against a missing proxy_; the node itself comes from the proxy's operator->.
template <bool IsConst>
typename BasicTreeComponent<IsConst>::NodeType* BasicTreeComponent<IsConst>::CheckedNode() const
{
    if (!proxy_)
        throw std::runtime_error("Parameter is null ()");
    return proxy_->operator->();
}

// The caller owns the returned component, whose proxy is built from the child's absolute URI as
// well as its pointer.
template <bool IsConst>
std::unique_ptr<BasicTreeComponent<IsConst>> BasicTreeComponent<IsConst>::operator[](const URI& relative) const
{
    NodeType* node = CheckedNode()->GetChild(SubURI(relative));
    if (node == nullptr)
        return nullptr;
    return std::make_unique<BasicTreeComponent>(std::make_unique<Proxy>(configuration_, node->AbsoluteURI(), node),
                                                configuration_);
}

template <bool IsConst>
std::unique_ptr<BasicTreeComponent<IsConst>> BasicTreeComponent<IsConst>::operator[](const std::string& relative) const
{
    return (*this)[URI(relative)];
}

// Turns the position into the child's name and then looks that name up, so the result matches
// indexing by name. An index equal to the child count is already out of range and gives null.
template <bool IsConst>
std::unique_ptr<BasicTreeComponent<IsConst>> BasicTreeComponent<IsConst>::operator[](unsigned int index) const
{
    const NodeType* node = CheckedNode();
    if (index >= node->ChildCount())
        return nullptr;
    return (*this)[URI((node->GetChildren().begin() + index)->first)];
}

template <bool IsConst>
const URI::NodeID& BasicTreeComponent<IsConst>::Name() const
{
    return CheckedNode()->GetName();
}

template <bool IsConst>
unsigned int BasicTreeComponent<IsConst>::GetChildrenCount() const
{
    return static_cast<unsigned int>(CheckedNode()->ChildCount());
}

template <bool IsConst>
std::vector<URI::NodeID> BasicTreeComponent<IsConst>::GetChildNames() const
{
    return CheckedNode()->ChildrenName();
}

template <bool IsConst>
URI BasicTreeComponent<IsConst>::AbsoluteURI() const
{
    return CheckedNode()->AbsoluteURI();
}

template <bool IsConst>
int BasicTreeComponent<IsConst>::Kind() const
{
    // proxy_ is tested first because the other two conditions go through it.
    if (!proxy_ || !proxy_->GetError().empty() || proxy_->GetParameter() == nullptr)
        return Configuration::NoParameter;
    return Configuration::ParameterTypeOf(proxy_->GetParameter());
}

template <bool IsConst>
bool BasicTreeComponent<IsConst>::IsIntegerParameter() const
{
    return Kind() == Configuration::Integer;
}

template <bool IsConst>
bool BasicTreeComponent<IsConst>::IsBooleanParameter() const
{
    return Kind() == Configuration::Boolean;
}

template <bool IsConst>
bool BasicTreeComponent<IsConst>::IsStringParameter() const
{
    return Kind() == Configuration::String;
}

template <bool IsConst>
bool BasicTreeComponent<IsConst>::IsEnumerationParameter() const
{
    return Kind() == Configuration::Enumeration;
}

template <bool IsConst>
bool BasicTreeComponent<IsConst>::IsListParameter() const
{
    return Kind() == Configuration::List;
}

template <bool IsConst>
bool BasicTreeComponent<IsConst>::IsUnionParameter() const
{
    return Kind() == Configuration::Union;
}

// Rethrows the proxy's own error text as an exception, so a proxy that is returned carries no
// error.
template <bool IsConst>
template <class P>
ParameterProxy<P> BasicTreeComponent<IsConst>::Checked(ParameterProxy<P>&& proxy) const
{
    if (!proxy.GetError().empty())
        throw std::runtime_error(proxy.GetError());
    return std::move(proxy);
}

// The first name of the absolute URI is dropped before the getter is called: /root/a/b is
// requested as /a/b. A component without a proxy throws in CheckedNode before configuration_ is
// used.
#define QRV_TREE_COMPONENT_CONVERSION(As, P, Getter)                                                                   \
    template <bool IsConst>                                                                                            \
    ParameterProxy<P> BasicTreeComponent<IsConst>::As() const                                                          \
    {                                                                                                                  \
        const URI uri = CheckedNode()->AbsoluteURI().WithoutPrefix();                                                  \
        return Checked(configuration_->Getter(uri));                                                                   \
    }

QRV_TREE_COMPONENT_CONVERSION(AsIntegerParameter, IntegerParameter, GetIntegerParameter)
QRV_TREE_COMPONENT_CONVERSION(AsBooleanParameter, BooleanParameter, GetBooleanParameter)
QRV_TREE_COMPONENT_CONVERSION(AsStringParameter, StringParameter, GetStringParameter)
QRV_TREE_COMPONENT_CONVERSION(AsEnumerationParameter, EnumerationParameter, GetEnumerationParameter)
QRV_TREE_COMPONENT_CONVERSION(AsListParameter, ListParameter, GetListParameter)
QRV_TREE_COMPONENT_CONVERSION(AsUnionParameter, UnionParameter, GetUnionParameter)

#undef QRV_TREE_COMPONENT_CONVERSION

template class BasicTreeComponent<false>;
// The member templates are defined in this source file, so both forms must be instantiated here
// for other sources to link against them.
template class BasicTreeComponent<true>;

} // namespace Qrv::Configuration
