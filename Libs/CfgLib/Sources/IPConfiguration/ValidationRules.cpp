/*
 * Holds the rules that check several parameters of the tree against one another, and registers
 * them with the builder when the factory asks for it. A rule finds its parameters under short
 * aliases, reads their values and returns an empty result when all is well, or a message with the
 * parameters concerned. The registrations tie each alias to a URI pattern, so an alias has to be
 * spelled the same in the rule and in its registration. Rules that read several aliases side by
 * side pair them by position and need patterns that run over the same streams.
 */
#include <string>

#include "IPConfiguration/AudioConfigurationHelpers.h"
#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfiguration/Families.h"
#include "IPConfiguration/Helpers.h"
#include "IPConfiguration/RuleLists.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"

namespace Qrv::Tavrolix::Configuration {

namespace Cfg = ::Qrv::Configuration;
using Cfg::ValidationResult;
using Helpers::ConcernedParameters;
using Rules::Dependents;
using Rules::Flag;

namespace {

// The list alone decides: when it is empty the result is valid and the message is dropped. A rule
// can therefore just collect what offends and end with this call. The list is moved from, so the
// caller must not use it afterwards.
ValidationResult Fail(const char* message, ConcernedParameters& concerned)
{
    if (concerned.empty())
        return ValidationResult();
    return ValidationResult(message, std::move(concerned));
}

// The enabled streams of one channel carry at most the mono count per
// channel in all.
ValidationResult MaxMonoPerChannelValidation(const Cfg::InvolvedParameters& involved)
{
    const int maximum = AudioConfigurationHelpers::MonoCountPerChannelFromString(Rules::Text(involved, "maxmono"));
    const Rules::Parameters counts = Dependents(involved, "channelcount");
    const Rules::Parameters enabled = Dependents(involved, "enabled");
    int remaining = maximum;
    ConcernedParameters concerned;
    // The count and the flag at the same index belong to the same stream. Stopping at the shorter
    // list keeps the index within both.
    for (std::size_t i = 0; i < counts.size() && i < enabled.size(); ++i) {
        if (Flag(enabled[i])) {
            remaining -= counts[i]->AsInteger().GetValue();
            // Every enabled count is noted, not just the one that goes over the limit, since
            // lowering any of them would help.
            concerned.emplace_back(*counts[i]);
        }
    }
    // Reaching the limit exactly is allowed. With a maximum of 16, two enabled streams of 8 leave
    // 0 and pass; a third one of 2 leaves -2 and fails with all three counts concerned.
    if (remaining >= 0)
        return ValidationResult();
    return ValidationResult("Too many mono per channel (max: " + std::to_string(maximum) + " for all channels)",
                            std::move(concerned));
}

// Every enabled flag of the alias, when the condition holds.
ValidationResult EnabledStreamsRefused(const Cfg::InvolvedParameters& involved, const char* alias, bool refused,
                                       const char* message)
{
    // The condition is the same for all the streams, so the caller works it out once. Disabled
    // streams are never listed, and the failure goes away when the last enabled one is switched
    // off.
    ConcernedParameters concerned;
    if (refused) {
        for (const Cfg::Parameter* flag : Dependents(involved, alias))
            if (Flag(flag))
                concerned.emplace_back(*flag);
    }
    return Fail(message, concerned);
}

ValidationResult NoAES67When2022_6Validation(const Cfg::InvolvedParameters& involved)
{
    // Only 2022-6 is refused, so audio streams stay allowed under 2110-50.
    return EnabledStreamsRefused(involved, "audioenabled", Rules::Text(involved, "transport") == "2022-6",
                                 "AES-67 are not available with 2022-6 protocol");
}

ValidationResult AncillaryOnlyAvailableIn2110Validation(const Cfg::InvolvedParameters& involved)
{
    // The test runs the other way from the audio one: everything except 2110-20 is refused, which
    // includes 2110-50.
    return EnabledStreamsRefused(involved, "ancillaryenabled", Rules::Text(involved, "transport") != "2110-20",
                                 "Ancillary are only available with 2110 protocol");
}

// ST 2110-31 carries pairs of tracks.
ValidationResult AudioTypeParityValidation(const Cfg::InvolvedParameters& involved)
{
    const Rules::Parameters counts = Dependents(involved, "channelcount");
    // "31" is the alias under which the audio type is registered, not a filter: streams of type 30
    // are in this list too and are sorted out by the value check below.
    const Rules::Parameters types = Dependents(involved, "31");
    ConcernedParameters concerned;
    for (std::size_t i = 0; i < counts.size() && i < types.size(); ++i) {
        // The lowest bit is set for odd counts: type 31 with 3 channels is refused and with 4 it
        // passes, while type 30 may have either.
        if (types[i]->AsEnumeration().GetValue() == "31" && (counts[i]->AsInteger().GetValue() & 1) != 0)
            concerned.emplace_back(*counts[i]);
    }
    return Fail("In ST 2110-31 the number of audio tracks must be an even number", concerned);
}

// A monitoring stream needs its audio stream active.
ValidationResult AudioMonitoringValidation(const Cfg::InvolvedParameters& involved)
{
    const Rules::Parameters enabled = Dependents(involved, "enabled");
    const Rules::Parameters enabledCopies = Dependents(involved, "enabledRedundancies");
    const Rules::Parameters status = Dependents(involved, "status");
    const Rules::Parameters statusCopies = Dependents(involved, "statusRedundancies");
    ConcernedParameters concerned;
    // The four lists describe the same streams in the same order, so all four must reach the index
    // before it is used.
    for (std::size_t i = 0;
         i < enabled.size() && i < enabledCopies.size() && i < status.size() && i < statusCopies.size(); ++i) {
        // The main stream and its copy are judged apart, each against its own status. The enabled
        // flag is the one reported, because that is the side to switch off.
        if (Flag(enabled[i]) && !Flag(status[i]))
            concerned.emplace_back(*enabled[i]);
        if (Flag(enabledCopies[i]) && !Flag(statusCopies[i]))
            concerned.emplace_back(*enabledCopies[i]);
    }
    return Fail("Audio monitoring cannot be activated for inactive audio input streams.", concerned);
}

// The enabled streams come first: every enabled flag after a disabled one
// is refused.
ValidationResult ContiguousEnabledValidation(const Cfg::InvolvedParameters& involved)
{
    // Stays true up to the first disabled flag and never becomes true again. For on, on, off, on
    // the fourth flag is refused; with the first one off, every later enabled flag is. All off
    // passes.
    bool leading = true;
    ConcernedParameters concerned;
    for (const Cfg::Parameter* flag : Dependents(involved, "enabled")) {
        if (leading)
            leading = Flag(flag);
        else if (Flag(flag))
            concerned.emplace_back(*flag);
    }
    return Fail("Enabled AES-67 must contiguous at first place", concerned);
}

ValidationResult OutputAES67ChannelCountValidation(const Cfg::InvolvedParameters& involved)
{
    // Packet times are stored as text in microseconds, either 1000 or 125.
    const bool longPackets = Rules::Text(involved, "packettime") == "1000";
    ConcernedParameters invalid;
    ConcernedParameters sixteen;
    for (const Cfg::Parameter* count : Dependents(involved, "channelcount")) {
        const int value = count->AsInteger().GetValue();
        // The range of the parameter itself lets through values such as 3 or 10, so the allowed
        // counts have to be checked here.
        if (value != 2 && value != 4 && value != 6 && value != 8 && value != 16)
            invalid.emplace_back(*count);
        if (value == 16 && longPackets)
            sixteen.emplace_back(*count);
    }
    // Invalid counts come first and hide the other failure: with counts 3 and 16 at a packet time
    // of 1000 only the 3 is reported, and the 16 shows up once the 3 is corrected.
    if (!invalid.empty())
        return ValidationResult("Invalid value", std::move(invalid));
    return Fail("16 mono tracks are only supported with a packet time of 125us", sixteen);
}

ValidationResult SingleStreamOnlyAvailableIn2110Validation(const Cfg::InvolvedParameters& involved)
{
    // Taken as a parameter and not just as text, because it is also named in the failure. The
    // format is only read and is not among the concerned parameters.
    const Cfg::Parameter& transport = involved.GetDependentParameter("transport");
    if (transport.AsEnumeration().GetValue() != "2110-20" && Rules::Text(involved, "format") == "SingleStream")
        return ValidationResult("UHD-4K on single stream only available in ST 2110", {std::cref(transport)});
    return ValidationResult();
}

} // namespace

namespace Families {

void TreeValidationRules(Builder& builder)
{
    // A part in braces is fixed for one check, while a part in brackets is gathered into it: this
    // rule runs once per channel, over all its streams. The first list holds the parameters that
    // the rules above report as concerned, the second those they only read.
    builder.AddInterParameterValidationRule({{"/channels/{l}/{i}/audio/streams/[j]/channelcount", "channelcount"},
                                             {"/channels/{l}/{i}/audio/streams/[j]/enabled", "enabled"}},
                                            {{"/video/monocountperchannel", "maxmono"}}, MaxMonoPerChannelValidation);
    // With brackets throughout, one check covers the streams of all channels, and a single failure
    // lists every offending one.
    builder.AddInterParameterValidationRule({{"/channels/[l]/[i]/audio/streams/[j]/enabled", "audioenabled"}},
                                            {{"/liveip/transport", "transport"}}, NoAES67When2022_6Validation);
    builder.AddInterParameterValidationRule({{"/channels/[l]/[i]/audio/streams/[j]/channelcount", "channelcount"},
                                             {"/channels/[l]/[i]/audio/streams/[j]/audiotype", "31"}},
                                            {}, AudioTypeParityValidation);
    // All four patterns run over the same channels and streams, and the copy is fixed to number 1,
    // so the lists line up index by index as the rule needs.
    builder.AddInterParameterValidationRule(
        {{"/channels/ins/[i]/audiomonitoring/streams/[j]/enabled", "enabled"},
         {"/channels/ins/[i]/audiomonitoring/streams/[j]/redundancies/1/enabled", "enabledRedundancies"},
         {"/channels/ins/[i]/audiomonitoring/streams/[j]/status", "status"},
         {"/channels/ins/[i]/audiomonitoring/streams/[j]/redundancies/1/status", "statusRedundancies"}},
        {}, AudioMonitoringValidation);
    // The channel must stay in braces. With brackets, a disabled last stream in channel 1 would
    // make every enabled stream of channel 2 count as out of place.
    builder.AddInterParameterValidationRule({{"/channels/ins/{i}/audio/streams/[j]/enabled", "enabled"}}, {},
                                            ContiguousEnabledValidation);
    builder.AddInterParameterValidationRule({{"/channels/outs/{i}/audio/streams/[k]/enabled", "enabled"}}, {},
                                            ContiguousEnabledValidation);
    // The copies form a row of their own, so a gap among them is judged without regard to the main
    // streams.
    builder.AddInterParameterValidationRule(
        {{"/channels/outs/{i}/audio/streams/[k]/redundancies/{m}/enabled", "enabled"}}, {},
        ContiguousEnabledValidation);
    builder.AddInterParameterValidationRule(
        {{"/channels/ins/{i}/audio/streams/[j]/redundancies/{m}/enabled", "enabled"}}, {},
        ContiguousEnabledValidation);
    builder.AddInterParameterValidationRule({{"/channels/[l]/[i]/ancillary/streams/[j]/enabled", "ancillaryenabled"}},
                                            {{"/liveip/transport", "transport"}},
                                            AncillaryOnlyAvailableIn2110Validation);
    PlayerBandwidthValidation(builder);
    RecorderBandwidthValidation(builder);
    builder.AddInterParameterValidationRule({{"/channels/outs/[i]/audio/streams/[j]/channelcount", "channelcount"}},
                                            {{"/liveip/aes67/packettime", "packettime"}},
                                            OutputAES67ChannelCountValidation);
    // The transport stands in the first list because it is the parameter this rule reports.
    builder.AddInterParameterValidationRule({{"/liveip/transport", "transport"}}, {{"/liveip/format", "format"}},
                                            SingleStreamOnlyAvailableIn2110Validation);
    Replication2022_7Validation(builder);
}

} // namespace Families

// The external validation is optional: without it only the rules of the tree are registered. When
// present, it adds its rules to the same builder before them.
void ConfigurationFactory::CreateValidationRules(Builder& builder) const
{
    if (externalValidation_)
        externalValidation_->CreateExternalValidation(builder);
    Families::TreeValidationRules(builder);
}

} // namespace Qrv::Tavrolix::Configuration
