#include "IPConfiguration/Helpers.h"

#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Helpers {

namespace Cfg = ::Qrv::Configuration;

namespace {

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
    const Cfg::EnumerationParameter& enumeration = port.AsEnumeration();
    return enumeration.GetMetadata().GetValueMetadata().DisplayText(enumeration.GetValue());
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
