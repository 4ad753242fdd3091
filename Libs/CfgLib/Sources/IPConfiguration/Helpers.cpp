#include "IPConfiguration/Helpers.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Helpers {

namespace Cfg = ::Qrv::Configuration;

namespace {

// A piece read as a decimal number from its start: leading blanks and a
// sign taken, reading stops at the first non-digit. False when no digit
// follows or the number leaves the range of a 32-bit integer.
bool ReadNumber(const std::string& text, std::size_t begin, std::size_t end, int64_t& value)
{
    std::size_t at = begin;
    while (at < end && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < end && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at == end || !std::isdigit(static_cast<unsigned char>(text[at])))
        return false;
    int64_t number = 0;
    for (; at < end && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        number = number * 10 + (text[at] - '0');
        if (number > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    value = negative ? -number : number;
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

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

bool IPv4OrEmptyFormat::operator()(const std::string& text) const
{
    int pieces = 0;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('.', begin);
        if (end == std::string::npos)
            end = text.size();
        if (end > begin) {
            int64_t value = 0;
            if (!ReadNumber(text, begin, end, value) || value < 0 || value > 255)
                return false;
            ++pieces;
        }
        begin = end + 1;
    }
    return pieces == 0 || pieces == 4;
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
