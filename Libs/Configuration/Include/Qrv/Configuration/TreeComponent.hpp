#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ParameterProxy.hpp"
#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Node;

// A navigation handle on one node of a configuration: walks down by
// relative URI, name or index, tells the node's kind and converts it to the
// typed proxy of that kind. TreeComponent works on a changeable
// configuration, ConstTreeComponent on one seen as const. When a subtree
// holding the node is removed, every operation but the kind tests throws
// "Parameter is null (...)".
template <bool IsConst>
class BasicTreeComponent {
public:
    using NodeType = std::conditional_t<IsConst, const Node, Node>;
    using ConfigurationType = std::conditional_t<IsConst, const Configuration, Configuration>;
    using Proxy = ParameterProxy<NodeType>;

    BasicTreeComponent(std::unique_ptr<Proxy>&& proxy, ConfigurationType* configuration)
        : proxy_(std::move(proxy)), configuration_(configuration)
    {
    }
    BasicTreeComponent(BasicTreeComponent&& other) noexcept = default;
    BasicTreeComponent(const BasicTreeComponent&) = delete;
    BasicTreeComponent& operator=(const BasicTreeComponent&) = delete;
    virtual ~BasicTreeComponent() = default;

    // Null when the path leads to no node.
    std::unique_ptr<BasicTreeComponent> operator[](const URI& relative) const;
    std::unique_ptr<BasicTreeComponent> operator[](const std::string& relative) const;
    std::unique_ptr<BasicTreeComponent> operator[](const char* relative) const { return (*this)[std::string(relative)]; }
    // Null past the last child. Children come in key order ("10" before "2").
    std::unique_ptr<BasicTreeComponent> operator[](unsigned int index) const;

    const URI::NodeID& Name() const;
    unsigned int GetChildrenCount() const;
    std::vector<URI::NodeID> GetChildNames() const;
    URI AbsoluteURI() const;

    bool IsIntegerParameter() const;
    bool IsBooleanParameter() const;
    bool IsStringParameter() const;
    bool IsEnumerationParameter() const;
    bool IsListParameter() const;
    bool IsUnionParameter() const;

    ParameterProxy<IntegerParameter> AsIntegerParameter() const;
    ParameterProxy<BooleanParameter> AsBooleanParameter() const;
    ParameterProxy<StringParameter> AsStringParameter() const;
    ParameterProxy<EnumerationParameter> AsEnumerationParameter() const;
    ParameterProxy<ListParameter> AsListParameter() const;
    ParameterProxy<UnionParameter> AsUnionParameter() const;

private:
    NodeType* CheckedNode() const;
    int Kind() const;
    template <class P>
    ParameterProxy<P> Checked(ParameterProxy<P>&& proxy) const;

    std::unique_ptr<Proxy> proxy_;
    ConfigurationType* configuration_;
};

extern template class BasicTreeComponent<false>;
extern template class BasicTreeComponent<true>;

} // namespace Qrv::Configuration
