#pragma once

// Reading the aggregated lists of a rule instance.

#include <string>
#include <vector>

#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Rules {

using Parameters = std::vector<const ::Qrv::Configuration::Parameter*>;

// The parameters of a dependent alias, in URI order.
inline Parameters Dependents(const ::Qrv::Configuration::InvolvedParameters& involved, const std::string& alias)
{
    Parameters list;
    const auto end = involved.GetAggregatedDependentParameterCEnd(alias);
    for (auto it = involved.GetAggregatedDependentParameterCBegin(alias); it != end; ++it)
        list.push_back(&*it);
    return list;
}

inline bool Flag(const ::Qrv::Configuration::Parameter* parameter)
{
    return parameter->AsBoolean().GetValue();
}

inline const std::string& Text(const ::Qrv::Configuration::InvolvedParameters& involved, const std::string& alias)
{
    return involved.GetDependorParameter(alias).AsEnumeration().GetValue();
}

inline bool Dependor(const ::Qrv::Configuration::InvolvedParameters& involved, const std::string& alias)
{
    return involved.GetDependorParameter(alias).AsBoolean().GetValue();
}

} // namespace Qrv::Tavrolix::Configuration::Rules
