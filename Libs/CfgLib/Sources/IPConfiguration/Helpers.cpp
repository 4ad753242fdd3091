#include "IPConfiguration/Helpers.h"

#include <cstdint>
#include <unordered_map>

#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Helpers {

namespace Cfg = ::Qrv::Configuration;

namespace {

std::string Label(const Cfg::Parameter& port)
{
    const Cfg::EnumerationParameter& enumeration = port.AsEnumeration();
    return enumeration.GetMetadata().GetValueMetadata().DisplayText(enumeration.GetValue());
}

// The labels already worked out on this thread since the trees last
// changed (Cfg::Node::ChangeCount). A port's label is its value's text in
// its metadata, and the ports' metadata is computed from the trees alone
// (the module, the aggregation switch and its modules, redundancy, the
// port it copies), never from the store: so while no tree changes, a port
// keeps its label. A reset cascade asks every port's label once per
// make-before-break stream it resets; this gives one computation per port.
// A port exists only once a node has been made, so the count is above 0
// then, and the initial 0 matches no state of the trees.
struct Labels {
    std::uint64_t changes = 0;
    std::unordered_map<const Cfg::Parameter*, std::string> byPort;
};

thread_local Labels labels;

template <bool Dependent>
void Count(const std::string& portAlias, const std::string& enabledAlias, const Cfg::InvolvedParameters& involved,
           PortCounts& counts)
{
    auto port = Dependent ? involved.GetAggregatedDependentParameterCBegin(portAlias)
                          : involved.GetAggregatedDependorParameterCBegin(portAlias);
    const auto portEnd = Dependent ? involved.GetAggregatedDependentParameterCEnd(portAlias)
                                   : involved.GetAggregatedDependorParameterCEnd(portAlias);
    auto enabled = Dependent ? involved.GetAggregatedDependentParameterCBegin(enabledAlias)
                             : involved.GetAggregatedDependorParameterCBegin(enabledAlias);
    const auto enabledEnd = Dependent ? involved.GetAggregatedDependentParameterCEnd(enabledAlias)
                                      : involved.GetAggregatedDependorParameterCEnd(enabledAlias);
    for (; port != portEnd && enabled != enabledEnd; ++port, ++enabled) {
        if (enabled->AsBoolean().GetValue())
            ++counts[PortKey(*port)];
    }
}

} // namespace

// The empty text (or dots only), or the lenient four-number form that the
// tree's address parameters check.
bool IPv4OrEmptyFormat::operator()(const std::string& text) const
{
    return text.find_first_not_of('.') == std::string::npos || Cfg::NodeBuilder::IsIPv4Address(text);
}

std::string PortKey(const Cfg::Parameter& port)
{
    const std::uint64_t changes = Cfg::Node::ChangeCount();
    if (labels.changes != changes) {
        labels.byPort.clear();
        labels.changes = changes;
    }
    if (const auto known = labels.byPort.find(&port); known != labels.byPort.end())
        return known->second;
    std::string label = Label(port);
    // Kept only when working it out changed nothing.
    if (Cfg::Node::ChangeCount() == changes)
        labels.byPort.emplace(&port, label);
    return label;
}

void CountSFPModuleEnabledDependentForValidations(const std::string& portAlias, const std::string& enabledAlias,
                                                  const Cfg::InvolvedParameters& involved, PortCounts& counts)
{
    Count<true>(portAlias, enabledAlias, involved, counts);
}

void CountSFPModuleEnabledDependorForValidations(const std::string& portAlias, const std::string& enabledAlias,
                                                 const Cfg::InvolvedParameters& involved, PortCounts& counts)
{
    Count<false>(portAlias, enabledAlias, involved, counts);
}

void AddInvalidSFPEnabledByTextDisplayForValidations(const std::string& portAlias, const std::string& enabledAlias,
                                                     const Cfg::InvolvedParameters& involved, const std::string& key,
                                                     ConcernedParameters& concerned)
{
    auto port = involved.GetAggregatedDependentParameterCBegin(portAlias);
    const auto portEnd = involved.GetAggregatedDependentParameterCEnd(portAlias);
    auto enabled = involved.GetAggregatedDependentParameterCBegin(enabledAlias);
    const auto enabledEnd = involved.GetAggregatedDependentParameterCEnd(enabledAlias);
    for (; port != portEnd && enabled != enabledEnd; ++port, ++enabled) {
        if (enabled->AsBoolean().GetValue() && PortKey(*port) == key)
            concerned.emplace_back(*port);
    }
}

} // namespace Qrv::Tavrolix::Configuration::Helpers
