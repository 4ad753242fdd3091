/*
 * Limits how many enabled streams may share one SFP port, and how many multiviewer outputs may run
 * in total. Each validation reads settings such as resolution and format, counts streams per port,
 * and then gathers the parameters behind an overloaded port so that the result can name them. A
 * default ValidationResult is returned when a rule does not apply or nothing exceeds its limit.
 * The two registration functions bind paths to the tags that the validations look up by text, so a
 * tag must be changed in both places together.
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
using Helpers::PortCounts;

namespace {

constexpr const char* kTooMany = "Too many streams on the same SFP port";

// Adds to the counts it is given, so calling it for several pairs with the same PortCounts totals
// them per port.
void CountPair(const Cfg::InvolvedParameters& involved, const char* ports, const char* enabled, PortCounts& counts)
{
    Helpers::CountSFPModuleEnabledDependentForValidations(ports, enabled, involved, counts);
}

// Appends the parameters of one pair that belong to the port named by key; earlier entries stay in
// the list.
void CollectPair(const Cfg::InvolvedParameters& involved, const char* ports, const char* enabled,
                 const std::string& key, ConcernedParameters& concerned)
{
    Helpers::AddInvalidSFPEnabledByTextDisplayForValidations(ports, enabled, involved, key, concerned);
}

// Program and monitoring outputs of the players share one count per port.
ValidationResult PlayerOutputsPerPort(const Cfg::InvolvedParameters& involved)
{
    const std::string resolution = Rules::Text(involved, "resolution");
    // Other resolutions have no player limit here, so 1080i passes whatever the ports carry.
    if (resolution != "1080p" && resolution != "UHD-4K")
        return ValidationResult();
    const std::string format = Rules::Text(involved, "format");
    const bool redundancies = Rules::Dependor(involved, "redundancies");
    PortCounts counts;
    CountPair(involved, "physicalports", "enabled", counts);
    CountPair(involved, "monitoringPhysicalports", "monitoringEnabled", counts);
    // Copies are counted only while redundancies are on, so enabled flags left on copies do not
    // use up a port's limit when they are off.
    if (redundancies) {
        CountPair(involved, "redundancyPhysicalports", "redundancyEnabled", counts);
        CountPair(involved, "monitoringRedundancyPhysicalports", "monitoringRedundancyEnabled", counts);
    }
    // SingleStream allows 1 stream per port, even with yond set. Otherwise the limit is 4, except
    // for format "Unknown" without yond, where it is 3. So one program and one monitoring stream
    // on the same port already fail for SingleStream.
    const int limit = format == "SingleStream" ? 1 : (format != "Unknown" || Rules::Dependor(involved, "yond")) ? 4 : 3;
    ConcernedParameters concerned;
    for (const auto& [key, count] : counts) {
        if (count <= limit)
            continue;
        // The overload comes from the combined count, so the parameters of every counted pair are
        // gathered, not just those of one kind.
        CollectPair(involved, "physicalports", "enabled", key, concerned);
        CollectPair(involved, "monitoringPhysicalports", "monitoringEnabled", key, concerned);
        if (redundancies) {
            CollectPair(involved, "redundancyPhysicalports", "redundancyEnabled", key, concerned);
            CollectPair(involved, "monitoringRedundancyPhysicalports", "monitoringRedundancyEnabled", key, concerned);
        }
    }
    if (concerned.empty())
        return ValidationResult();
    // Only the two resolutions accepted above reach this point, which leaves kTooMany for 1080p
    // with format "Unknown".
    const bool uhd = resolution == "UHD-4K" || (resolution == "1080p" && format != "Unknown");
    return ValidationResult(uhd ? "In UHD-4K the monitoring of the PGM cannot be on the same SFP" : kTooMany,
                            std::move(concerned));
}

// Shared condition of both multiviewer rules: they apply only to an enabled multiviewer at 1080p
// without yond.
bool MultiviewerLimited(const Cfg::InvolvedParameters& involved)
{
    return Rules::Dependor(involved, "multiviewerEnabled") && Rules::Text(involved, "resolution") == "1080p" &&
           !Rules::Dependor(involved, "yond");
}

ValidationResult MultiviewerOutputsPerPort(const Cfg::InvolvedParameters& involved)
{
    if (!MultiviewerLimited(involved))
        return ValidationResult();
    PortCounts counts;
    CountPair(involved, "physicalports", "enabled", counts);
    ConcernedParameters concerned;
    for (const auto& [key, count] : counts)
        if (count > 3)
            CollectPair(involved, "physicalports", "enabled", key, concerned);
    if (concerned.empty())
        return ValidationResult();
    return ValidationResult(kTooMany, std::move(concerned));
}

ValidationResult MultiviewerOutputCount(const Cfg::InvolvedParameters& involved)
{
    if (!MultiviewerLimited(involved))
        return ValidationResult();
    // The list doubles as the counter: each enabled output adds one entry, so its size is the
    // number of active streams.
    ConcernedParameters concerned;
    for (const Cfg::Parameter* flag : Rules::Dependents(involved, "enabled"))
        if (Rules::Flag(flag))
            concerned.emplace_back(*flag);
    // Active copies count towards the same total, so 4 outputs with 3 active copies make 7 and
    // fail.
    if (Rules::Dependor(involved, "redundancies"))
        for (const Cfg::Parameter* flag : Rules::Dependents(involved, "redundancyEnabled"))
            if (Rules::Flag(flag))
                concerned.emplace_back(*flag);
    // Six entries pass; from seven on, all the enabled flags are reported, since switching off any
    // of them lowers the total.
    if (concerned.size() < 7)
        return ValidationResult();
    return ValidationResult("The number of multiviewer output streams cannot exceed 6. Please deactivate some outputs",
                            std::move(concerned));
}

bool RecorderPortOverloaded(const std::string& resolution, const std::string& format, int count)
{
    // Must come before the next test, which also matches UHD-4K and would let SingleStream have 3
    // streams per port instead of 1.
    if (resolution == "UHD-4K" && format == "SingleStream")
        return count > 1;
    if (resolution == "1080p" || resolution == "UHD-4K")
        return count > 3;
    if (resolution == "1080i")
        return count > 5;
    // A resolution not named above has no limit.
    return false;
}

// Input video and input monitoring streams, each on a count of its own.
ValidationResult RecorderInputsPerPort(const Cfg::InvolvedParameters& involved)
{
    // For the recorder yond lifts the check altogether, whereas for the players it can only raise
    // the limit from 3 to 4.
    if (Rules::Dependor(involved, "yond"))
        return ValidationResult();
    const std::string resolution = Rules::Text(involved, "resolution");
    const std::string format = Rules::Text(involved, "format");
    const bool redundancies = Rules::Dependor(involved, "redundancies");
    ConcernedParameters concerned;
    // Runs one count for a kind of stream together with its copies. Because counts is local, 3
    // video and 3 monitoring streams on one port pass at 1080p, while 4 of either kind fail.
    auto check = [&](const char* ports, const char* enabled, const char* copyPorts, const char* copyEnabled) {
        PortCounts counts;
        CountPair(involved, ports, enabled, counts);
        if (redundancies)
            CountPair(involved, copyPorts, copyEnabled, counts);
        for (const auto& [key, count] : counts) {
            if (!RecorderPortOverloaded(resolution, format, count))
                continue;
            CollectPair(involved, ports, enabled, key, concerned);
            if (redundancies)
                CollectPair(involved, copyPorts, copyEnabled, key, concerned);
        }
    };
    // Both calls append to the same list, so one result covers overloads of either kind.
    check("physicalports", "enabled", "redundancyPhysicalports", "redundancyEnabled");
    check("monitoringPhysicalports", "monitoringEnabled", "monitoringPhysicalportsRedundancie",
          "monitoringEnabledRedundancie");
    if (concerned.empty())
        return ValidationResult();
    return ValidationResult(kTooMany, std::move(concerned));
}

} // namespace

// In each rule the first list holds the per-stream parameters and the second the single settings.
// A physicalports path and its enabled path share their bracketed letters, which keeps the two
// halves of a pair alike.
void PlayerBandwidthValidation(Builder& builder)
{
    builder.AddInterParameterValidationRule(
        {{"/channels/outs/[l]/video/[c]/streams/[f]/physicalports", "physicalports"},
         {"/channels/outs/[l]/video/[c]/streams/[f]/enabled", "enabled"},
         {"/channels/outs/[b]/video/[e]/streams/[h]/redundancies/[o]/physicalports", "redundancyPhysicalports"},
         {"/channels/outs/[b]/video/[e]/streams/[h]/redundancies/[o]/enabled", "redundancyEnabled"},
         {"/channels/outs/[a]/monitoring/[d]/streams/[g]/physicalports", "monitoringPhysicalports"},
         {"/channels/outs/[a]/monitoring/[d]/streams/[g]/enabled", "monitoringEnabled"},
         {"/channels/outs/[r]/monitoring/[m]/streams/[n]/redundancies/[o]/physicalports",
          "monitoringRedundancyPhysicalports"},
         {"/channels/outs/[r]/monitoring/[m]/streams/[n]/redundancies/[o]/enabled", "monitoringRedundancyEnabled"}},
        {{"/video/resolution", "resolution"},
         {"/liveip/format", "format"},
         {"/liveip/redundancies", "redundancies"},
         {"/hardware/yondzub/enabled", "yond"}},
        PlayerOutputsPerPort);
    // The multiviewer has its own resolution setting, so this rule does not follow
    // "/video/resolution".
    builder.AddInterParameterValidationRule(
        {{"/multiviewers/outs/[i]/video/[j]/streams/[k]/physicalports", "physicalports"},
         {"/multiviewers/outs/[i]/video/[j]/streams/[k]/enabled", "enabled"}},
        {{"/multiviewers/resolution", "resolution"},
         {"/hardware/yondzub/enabled", "yond"},
         {"/multiviewers/enabled", "multiviewerEnabled"}},
        MultiviewerOutputsPerPort);
    // Needs no port paths, because the total is limited regardless of how the outputs are spread
    // over ports.
    builder.AddInterParameterValidationRule(
        {{"/multiviewers/outs/[i]/video/[j]/streams/[k]/enabled", "enabled"},
         {"/multiviewers/outs/[i]/video/[j]/streams/[k]/redundancies/[o]/enabled", "redundancyEnabled"}},
        {{"/multiviewers/resolution", "resolution"},
         {"/liveip/redundancies", "redundancies"},
         {"/hardware/yondzub/enabled", "yond"},
         {"/multiviewers/enabled", "multiviewerEnabled"}},
        MultiviewerOutputCount);
}

// The tags for the monitoring copies are spelled differently from the player's, ending in
// "Redundancie"; RecorderInputsPerPort looks them up in exactly this form.
void RecorderBandwidthValidation(Builder& builder)
{
    builder.AddInterParameterValidationRule(
        {{"/channels/ins/[l]/video/[c]/streams/[f]/physicalports", "physicalports"},
         {"/channels/ins/[l]/video/[c]/streams/[f]/enabled", "enabled"},
         {"/channels/ins/[b]/video/[e]/streams/[h]/redundancies/[o]/physicalports", "redundancyPhysicalports"},
         {"/channels/ins/[b]/video/[e]/streams/[h]/redundancies/[o]/enabled", "redundancyEnabled"},
         {"/channels/ins/[a]/monitoring/[d]/streams/[g]/physicalports", "monitoringPhysicalports"},
         {"/channels/ins/[a]/monitoring/[d]/streams/[g]/enabled", "monitoringEnabled"},
         {"/channels/ins/[i]/monitoring/[j]/streams/[k]/redundancies/[s]/physicalports",
          "monitoringPhysicalportsRedundancie"},
         {"/channels/ins/[i]/monitoring/[j]/streams/[k]/redundancies/[s]/enabled", "monitoringEnabledRedundancie"}},
        {{"/video/resolution", "resolution"},
         {"/liveip/format", "format"},
         {"/liveip/redundancies", "redundancies"},
         {"/hardware/yondzub/enabled", "yond"}},
        RecorderInputsPerPort);
}

} // namespace Qrv::Tavrolix::Configuration::Families
