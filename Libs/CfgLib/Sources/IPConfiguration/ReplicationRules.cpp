/*
 * Registers the rules for ST 2022-7 replication and supplies their checks: which formats allow it,
 * that primary and copy use different ports, and that a primary sits on port 1 while its copy is
 * enabled. Each check reads its parameters by the aliases of its registration and returns an empty
 * ValidationResult when the rule holds, or a message with the parameters concerned. The port
 * checks share Replicating as a gate, so they pass while replication is off or the channel list is
 * at 0.
 */
#include <string>

#include "IPConfiguration/Families.h"
#include "IPConfiguration/Helpers.h"
#include "IPConfiguration/RuleLists.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"

namespace Qrv::Tavrolix::Configuration::Families {

namespace Cfg = ::Qrv::Configuration;
using Cfg::ValidationResult;
using Helpers::ConcernedParameters;

namespace {

// Replication needs ST 2110 and, above 1080p of HD, the aggregation switch.
ValidationResult AllowedFormats(const Cfg::InvolvedParameters& involved)
{
    const Cfg::Parameter& redundancies = involved.GetDependentParameter("redundancies");
    if (!redundancies.AsBoolean().GetValue())
        return ValidationResult();
    if (Rules::Text(involved, "transport") != "2110-20")
        return ValidationResult("2022-7 is only available with ST 2110", {std::cref(redundancies)});
    const std::string resolution = Rules::Text(involved, "resolution");
    if (resolution == "1080i" || resolution == "720p")
        return ValidationResult();
    // 1080p passes here only with the format Unknown; with any other format it needs the yondzub
    // flag, as UHD-4K does.
    if (resolution == "1080p" && Rules::Text(involved, "format") == "Unknown")
        return ValidationResult();
    if (Rules::Dependor(involved, "yondzub"))
        return ValidationResult();
    return ValidationResult("2022-7 only supported in UHD-4K with Yond-Zub IP Aggregator", {std::cref(redundancies)});
}

// A channel list value of 0 counts as not replicating even with the setting on, so the port rules
// do not fail on a configuration without channels.
bool Replicating(const Cfg::InvolvedParameters& involved)
{
    return Rules::Dependor(involved, "redundancies") &&
           involved.GetDependorParameter("channels").AsList().GetValue() != 0;
}

// Only the first stream of the list is compared.
ValidationResult DifferentPorts(const Cfg::InvolvedParameters& involved)
{
    if (!Replicating(involved))
        return ValidationResult();
    const Rules::Parameters primaries = Rules::Dependents(involved, "physicalports");
    const Rules::Parameters copies = Rules::Dependents(involved, "redundanciesPhysicalports");
    // Guards the front() calls below: with no primary or no copy there is nothing to compare.
    if (primaries.empty() || copies.empty())
        return ValidationResult();
    if (primaries.front()->AsEnumeration().GetValue() != copies.front()->AsEnumeration().GetValue())
        return ValidationResult();
    return ValidationResult("Primary and secondary streams have to be defined on different SFP interfaces",
                            {std::cref(*primaries.front()), std::cref(*copies.front())});
}

ValidationResult PrimaryOnFirstPort(const Cfg::InvolvedParameters& involved)
{
    if (!Replicating(involved))
        return ValidationResult();
    const Rules::Parameters primaries = Rules::Dependents(involved, "primary");
    auto secondary = involved.GetAggregatedDependorParameterCBegin("secondaryEnabled");
    const auto secondaryEnd = involved.GetAggregatedDependorParameterCEnd("secondaryEnabled");
    ConcernedParameters concerned;
    // Pairs port and flag by position and stops at the shorter list, so both paths must list the
    // streams in the same order. Ports 1, 2, 2 with flags true, true, false report only the second
    // stream.
    for (std::size_t i = 0; i < primaries.size() && secondary != secondaryEnd; ++i, ++secondary) {
        if (primaries[i]->AsEnumeration().GetValue() != "1" && secondary->AsBoolean().GetValue())
            concerned.emplace_back(*primaries[i]);
    }
    if (concerned.empty())
        return ValidationResult();
    return ValidationResult("When working in ST 2022-7, primary streams have to be defined on the SFP C interface and "
                            "secondary streams on the SFP D interface.",
                            std::move(concerned));
}

// Adds the multiviewer switch as a further gate; the aliases that PrimaryOnFirstPort reads must be
// registered with this rule too.
ValidationResult MultiviewerPrimaryOnFirstPort(const Cfg::InvolvedParameters& involved)
{
    if (!Rules::Dependor(involved, "multiviewerEnabled"))
        return ValidationResult();
    return PrimaryOnFirstPort(involved);
}

// The copies' path is built from the stream path in base, with [o] taking in all redundancies of a
// stream.
void DifferentPortsRule(Builder& builder, const std::string& base, const std::string& channels)
{
    builder.AddInterParameterValidationRule(
        {{base + "/redundancies/[o]/physicalports", "redundanciesPhysicalports"}, {base + "/physicalports", "physicalports"}},
        {{"/liveip/redundancies", "redundancies"}, {channels, "channels"}}, DifferentPorts);
}

void PrimaryOnFirstPortRule(Builder& builder, const std::string& base, const std::string& channels)
{
    // Looks at redundancy 1 alone, which gives one flag per stream and keeps the flags in step
    // with the ports.
    builder.AddInterParameterValidationRule(
        {{base + "/physicalports", "primary"}},
        {{base + "/redundancies/1/enabled", "secondaryEnabled"},
         {"/liveip/redundancies", "redundancies"},
         {channels, "channels"}},
        PrimaryOnFirstPort);
}

} // namespace

void Replication2022_7Validation(Builder& builder)
{
    builder.AddInterParameterValidationRule({{"/liveip/redundancies", "redundancies"}},
                                            {{"/liveip/transport", "transport"},
                                             {"/video/resolution", "resolution"},
                                             {"/liveip/format", "format"},
                                             {"/hardware/yondzub/enabled", "yondzub"}},
                                            AllowedFormats);
    // Each stream path goes with the channel list of its own direction, which decides whether the
    // rule applies.
    const std::pair<const char*, const char*> bases[] = {
        {"/channels/outs/[l]/video/[m]/streams/[n]", "/channels/outs"},
        {"/channels/outs/[l]/audio/streams/[n]", "/channels/outs"},
        {"/channels/outs/[l]/monitoring/[m]/streams/[n]", "/channels/outs"},
        {"/channels/ins/[l]/video/[m]/streams/[n]", "/channels/ins"},
        {"/channels/ins/[l]/audio/streams/[n]", "/channels/ins"},
        {"/channels/ins/[l]/monitoring/[m]/streams/[n]", "/channels/ins"},
    };
    for (const auto& [base, channels] : bases)
        DifferentPortsRule(builder, base, channels);
    for (const auto& [base, channels] : bases)
        PrimaryOnFirstPortRule(builder, base, channels);
    // Ancillary and multiviewer streams get the first-port rule without the comparison of ports,
    // and for ancillary only stream 1 is looked at.
    PrimaryOnFirstPortRule(builder, "/channels/ins/[l]/ancillary/streams/1", "/channels/ins");
    PrimaryOnFirstPortRule(builder, "/channels/outs/[l]/ancillary/streams/1", "/channels/outs");
    PrimaryOnFirstPortRule(builder, "/multiviewers/ins/[l]/video/[m]/streams/[n]", "/channels/ins");
    // Multiviewer outputs are gated by the input channel list and by /multiviewers/enabled, so the
    // dependor list differs from the helper's and is written out.
    builder.AddInterParameterValidationRule(
        {{"/multiviewers/outs/[l]/video/[m]/streams/[n]/physicalports", "primary"}},
        {{"/multiviewers/outs/[l]/video/[m]/streams/[n]/redundancies/1/enabled", "secondaryEnabled"},
         {"/liveip/redundancies", "redundancies"},
         {"/channels/ins", "channels"},
         {"/multiviewers/enabled", "multiviewerEnabled"}},
        MultiviewerPrimaryOnFirstPort);
}

} // namespace Qrv::Tavrolix::Configuration::Families
