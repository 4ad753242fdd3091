/*
 * Registers with a configuration builder the checks that tie an IP configuration tree to the
 * legacy store and the chassis. CreateValidation adds rules that return either an empty result or
 * a message with the parameters concerned; CreateDependencies adds the matching boolean metadata
 * and resets. Both hand the builder lambdas that hold a pointer to the store, so store values are
 * looked up when a lambda runs, not when it is registered. The bandwidth rule weighs recorders and
 * players through LoadFits, while the audio rules and the stream visibility share
 * AudioStreamLimited, which rests on the per-module channel count at the end.
 */
#include "IPConfigurationBridge/ExternalCfgValidation.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "IPConfiguration/RuleLists.h"
#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/SharedConfiguration.h"
#include "Qrv/Configuration/BooleanValueMetadata.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/ValidationResults.hpp"

namespace Qrv::Tavrolix::Configuration {

namespace Cfg = ::Qrv::Configuration;
using Cfg::ValidationResult;
using Concerned = std::vector<std::reference_wrapper<const Cfg::Parameter>>;

namespace {

constexpr const char* UhdRedundancy = "2022-7 is not supported in UHD-4K";
constexpr const char* Bandwidth = "Due to bandwidth limitation, this configuration is not supported with 2022-7 ";
constexpr const char* SixteenAudio = "16 audio are not supported in this configuration with ST 2022-7. Please reduce "
                                     "the number of audio tracks or deactivate ST 2022-7";
constexpr const char* TwoAudioStreams =
    "When working in ST 2022-7, the number of AES67 audio streams is limited to 2 for this config.";
constexpr const char* BothOff = "334M packets encoding and Timecode insertion settings for the outputs has to be "
                                "activated in the Tavrolix configuration";
constexpr const char* TimecodeOff =
    "Timecode insertion settings for the outputs has to be activated in the Tavrolix configuration";
constexpr const char* Smpte334Off = "334M packets encoding has to be activated in the Tavrolix configuration";

unsigned Value(const CConfigControl& control, CONFIGPARAM id)
{
    // GetParamValue's outcome is not checked, so the start value of 0 is what callers get if the
    // call leaves the variable untouched.
    unsigned value = 0;
    control.GetParamValue(id, value);
    return value;
}

unsigned IfAvailable(const CConfigControl& control, CONFIGPARAM id)
{
    // An unavailable camera count reads as 0, which drops that recorder group out of the load sum
    // and the module count.
    return control.IsParamAvailable(id) ? Value(control, id) : 0;
}

bool RedundancyOn(const Cfg::InvolvedParameters& involved)
{
    return involved.GetDependentParameter("redundancies").AsBoolean().GetValue();
}

ValidationResult ConcernsRedundancies(const Cfg::InvolvedParameters& involved, const char* message)
{
    // Only the redundancies parameter is named as concerned, even when a resolution or audio count
    // helped trigger the refusal. The result refers to the tree's own parameter through std::cref.
    return ValidationResult(message, Concerned{std::cref(involved.GetDependentParameter("redundancies"))});
}

// The number of a templated segment of the instance; 0 when it is not a
// plain decimal number.
long Instance(const Cfg::InvolvedParameters& involved, const char* segment)
{
    const std::string text = involved.GetInstantiatedTemplatedNode(segment);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol must have consumed the whole text: "3" gives 3, while "3a" stops at the letter and
    // gives 0. Callers rely on 0 being harmless: it fails the output range check of 1 to 6 and
    // never exceeds stream 2.
    return end != nullptr && *end == '\0' && !text.empty() ? value : 0;
}

// Audio streams above the second are refused, or hidden, when 2022-7 is
// on an older chassis whose codec modules carry more than two channels.
bool AudioStreamLimited(const CConfigControl& control, bool redundancy, long stream)
{
    // The helper returns true when every module stays within two channels, hence the negation.
    // Streams 1 and 2 are never limited; with the other conditions met, stream 3 is the first one
    // affected.
    return control.IsWZ4KOrOlder() && redundancy && stream > 2
           && !HelpersExternalCfg::HasMore2LogicalChannelsByModules(control);
}

// The load of the recorders and players on the network of an older chassis
// with 2022-7 at 1080p; false when it is too much.
bool LoadFits(const CConfigControl& control)
{
    const unsigned c1 = IfAvailable(control, CFG_PARAM_SPYV_REC_CAMERA_COUNT);
    const unsigned c2 = IfAvailable(control, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT);
    const unsigned s1 = Value(control, CFG_PARAM_SPYV_REC_SPEED);
    const unsigned s2 = Value(control, CFG_PARAM_SECOND_SPYV_REC_SPEED);
    // Newer chassis skip the sum below. There the load is refused only when the first group has
    // cameras and its speed index is above 1: one camera at index 1 fits, one at index 2 does not.
    if (!control.IsWZ4KOrOlder())
        return !(c1 != 0 && s1 > 1);
    const unsigned players = Value(control, CFG_PARAM_NB_PLAYER);
    const unsigned recorders = Value(control, CFG_PARAM_NB_RECORDER);
    // GetIntSPYV never returns less than 2, so the unsigned f1 - 1 and f2 - 1 below cannot wrap.
    // ConvertSPYVSpeedToInteger gives 0 for an index above 6, which would wrap to a huge load.
    const unsigned f1 = HelpersExternalCfg::GetIntSPYV(s1);
    const unsigned f2 = HelpersExternalCfg::GetIntSPYV(s2);
    // Every recorder counts once and each super-slow-motion camera adds its extra streams; the
    // halving rounds down. With 4 recorders and one camera at index 1 (3 streams), this is (4 + 2)
    // / 2 = 3. The operands are widened first so that large store values don't overflow 32 bits.
    const unsigned long long load =
        (static_cast<unsigned long long>(recorders) + static_cast<unsigned long long>(f1 - 1) * c1
         + static_cast<unsigned long long>(f2 - 1) * c2)
        / 2;
    // Players are rounded up: 2 players give ceil(0.95) = 1, 3 give ceil(1.43) = 2. With a
    // recorder load of 3, two players just reach the limit of 4 and a third is refused.
    const auto playersLoad = static_cast<unsigned long long>(std::ceil(players / 2.1));
    return load + playersLoad <= 4;
}

ValidationResult RedundanciesValidation(const CConfigControl& control, const Cfg::InvolvedParameters& involved)
{
    // The store's load is computed last, only once redundancy, 1080p and the hardware condition
    // all hold. UHD-4K is left to the chassis rule.
    if (RedundancyOn(involved) && Rules::Text(involved, "resolution") == "1080p"
        && !control.Hardware().YondIPConnected() && !LoadFits(control))
        return ConcernsRedundancies(involved, Bandwidth);
    return ValidationResult();
}

} // namespace

ExternalCfgValidation::ExternalCfgValidation() : control_(&System::Configuration().GetConfiguration()) {}

ExternalCfgValidation::ExternalCfgValidation(const CConfigControl& control) : control_(&control) {}

void ExternalCfgValidation::CreateExternalValidation(Cfg::ConfigurationBuilder& builder) const
{
    CreateValidation(builder);
}

void ExternalCfgValidation::CreateExternalDependencies(Cfg::ConfigurationBuilder& builder) const
{
    CreateDependencies(builder);
}

void ExternalCfgValidation::CreateValidation(Cfg::ConfigurationBuilder& builder) const
{
    // The lambdas capture this local by value, so they hold the store pointer and not the object.
    // In the rules below, names in the first list are fetched as dependent parameters and names in
    // the second through the Rules helpers; each alias must match the string used inside its
    // lambda.
    const CConfigControl* control = control_;

    // RedundanciesValidationChassis
    builder.AddInterParameterValidationRule(
        {{"/liveip/redundancies", "redundancies"}}, {{"/video/resolution", "resolution"}},
        [control](const Cfg::InvolvedParameters& involved) {
            const auto chassis = control->Hardware().GetChassis();
            using SH = Hardware::ServerHardware;
            // UHD-4K with redundancy is refused on every chassis except these two.
            if (RedundancyOn(involved) && Rules::Text(involved, "resolution") == "UHD-4K" && chassis != SH::WZ_ZUB
                && chassis != SH::JQ_ZUB)
                return ConcernsRedundancies(involved, UhdRedundancy);
            return ValidationResult();
        });

    // AncillaryDataContentActivateValidation
    builder.AddInterParameterValidationRule(
        {{"/channels/outs/{i}/ancillary/streams/1/enabled", "ancillaryenabled"},
         {"/channels/outs/{i}/ancillary/streams/1/content", "ancillarycontent"}},
        {}, [control](const Cfg::InvolvedParameters& involved) {
            const long output = Instance(involved, "i");
            // This check also guards the parameter id arithmetic below, which is meant for outputs
            // 1 to 6 only.
            if (output < 1 || output > 6)
                return ValidationResult();
            const auto offset = static_cast<int>(output);
            // The ids of the outputs are taken as consecutive: output 1 gives the PGM_1 id itself,
            // output 3 the id two further on. Timecode counts as off only when both the LTC and
            // the VITC settings are 0; either one is enough to allow it.
            const bool timecodeOff = Value(*control, static_cast<CONFIGPARAM>(CFG_PARAM_HD_LTC_TC_PGM_1 - 1 + offset)) == 0
                                     && Value(*control, static_cast<CONFIGPARAM>(CFG_PARAM_HD_VITC_TC_PGM_1 - 1 + offset))
                                            == 0;
            const bool smpte334Off =
                !control->IsTrue(static_cast<CONFIGPARAM>(CFG_PARAM_SMPTE334_ENCODING_PGM_1 - 1 + offset));
            Concerned both, timecode, smpte334;
            auto enabled = involved.GetAggregatedDependentParameterCBegin("ancillaryenabled");
            const auto enabledEnd = involved.GetAggregatedDependentParameterCEnd("ancillaryenabled");
            auto content = involved.GetAggregatedDependentParameterCBegin("ancillarycontent");
            const auto contentEnd = involved.GetAggregatedDependentParameterCEnd("ancillarycontent");
            // The two ranges are walked in step, so an enabled flag is matched with its content by
            // position, and the walk ends with the shorter range.
            for (; enabled != enabledEnd && content != contentEnd; ++enabled, ++content) {
                if (!enabled->AsBoolean().GetValue())
                    continue;
                const std::string& kind = content->AsEnumeration().GetValue();
                // A stream carrying "both" is refused as soon as either setting is off, whereas
                // "timecode" and "334M" depend only on their own setting. With timecode off and
                // 334M encoding on, a "334M" stream passes.
                if (timecodeOff) {
                    if (kind == "timecode")
                        timecode.push_back(std::cref(*enabled));
                    else if (kind == "both")
                        both.push_back(std::cref(*enabled));
                }
                if (smpte334Off) {
                    if (kind == "334M")
                        smpte334.push_back(std::cref(*enabled));
                    else if (kind == "both")
                        both.push_back(std::cref(*enabled));
                }
            }
            // One result is returned per run, so the order sets the priority: streams with both
            // contents first, then timecode, then 334M. A lower list is reported only once the
            // ones before it are empty.
            if (!both.empty())
                return ValidationResult(BothOff, std::move(both));
            if (!timecode.empty())
                return ValidationResult(TimecodeOff, std::move(timecode));
            if (!smpte334.empty())
                return ValidationResult(Smpte334Off, std::move(smpte334));
            return ValidationResult();
        });

    // RedundanciesValidation
    builder.AddInterParameterValidationRule(
        {{"/liveip/redundancies", "redundancies"}}, {{"/video/resolution", "resolution"}},
        [control](const Cfg::InvolvedParameters& involved) { return RedundanciesValidation(*control, involved); });

    // RedundanciesValidationAudio
    builder.AddInterParameterValidationRule(
        {{"/liveip/redundancies", "redundancies"}}, {{"/video/monocountperchannel", "monocountperchannel"}},
        [control](const Cfg::InvolvedParameters& involved) {
            // This concerns the 16 mono setting as a whole; the limit on single streams is the
            // audio rule below.
            if (RedundancyOn(involved) && control->IsWZ4KOrOlder()
                && Rules::Text(involved, "monocountperchannel") == "16"
                && !HelpersExternalCfg::HasMore2LogicalChannelsByModules(*control))
                return ConcernsRedundancies(involved, SixteenAudio);
            return ValidationResult();
        });

    // AudioValidationWithRedundancies, outputs then inputs
    const auto audio = [control](const Cfg::InvolvedParameters& involved) {
        const Cfg::Parameter& enabled = involved.GetDependentParameter("enabled");
        // A disabled stream always passes, so switching the stream off is enough to satisfy the
        // rule. The number tested is the {n} segment, not the channel's {i}.
        if (AudioStreamLimited(*control, Rules::Dependor(involved, "redundancies"), Instance(involved, "n"))
            && enabled.AsBoolean().GetValue())
            return ValidationResult(TwoAudioStreams, Concerned{std::cref(enabled)});
        return ValidationResult();
    };
    // One lambda serves outputs and inputs, since both paths use the same aliases and the same {n}
    // segment.
    builder.AddInterParameterValidationRule({{"/channels/outs/{i}/audio/streams/{n}/enabled", "enabled"}},
                                            {{"/liveip/redundancies", "redundancies"}}, audio);
    builder.AddInterParameterValidationRule({{"/channels/ins/{i}/audio/streams/{n}/enabled", "enabled"}},
                                            {{"/liveip/redundancies", "redundancies"}}, audio);
}

void ExternalCfgValidation::CreateDependencies(Cfg::ConfigurationBuilder& builder) const
{
    const CConfigControl* control = control_;

    // MultiviewerEnabledDependencies
    builder.AddBooleanValueMetadataDependency(
        "/multiviewers/enabled", {{"/liveip/transport", "transport"}},
        [control](const Cfg::InvolvedParameters& involved) {
            return Cfg::BooleanValueMetadata{Rules::Text(involved, "transport") == "2110-20"
                                             && control->GetMultiviewer() == 3};
        });
    builder.AddResetDependency("/multiviewers/enabled", {{"/liveip/transport", "transport"}},
                               Cfg::ResetDependency::Always);

    // AudioStreamVisibilityDependencies
    for (const char* visibility :
         {"/channels/outs/{i}/audio/streams/{n}/visibility", "/channels/ins/{i}/audio/streams/{n}/visibility"}) {
        builder.AddBooleanValueMetadataDependency(
            visibility,
            {{"/liveip/redundancies", "redundancies"}, {"/channels/outs", "outs"}, {"/channels/ins", "ins"}},
            [control](const Cfg::InvolvedParameters& involved) {
                // The exact negation of the test in the audio rule, so the streams hidden here are
                // those that rule refuses when enabled. Change both together through
                // AudioStreamLimited. The lambda reads only redundancies and {n}; outs and ins are
                // listed purely as sources.
                return Cfg::BooleanValueMetadata{
                    !AudioStreamLimited(*control, Rules::Dependor(involved, "redundancies"), Instance(involved, "n"))};
            });
        // Lists the same three sources as the metadata dependency above; keep the two lists in
        // step.
        builder.AddResetDependency(
            visibility, {{"/liveip/redundancies", "redundancies"}, {"/channels/outs", "outs"}, {"/channels/ins", "ins"}},
            Cfg::ResetDependency::Always);
    }
}

namespace HelpersExternalCfg {

unsigned ConvertSPYVSpeedToInteger(unsigned speed)
{
    static constexpr unsigned factors[] = {2, 3, 4, 6, 8, 10, 16};
    return speed <= 6 ? factors[speed] : 0;
}

unsigned GetIntSPYV(unsigned speed)
{
    // Index 0 gives 2 either way; the difference is above 6, where 2 replaces 0.
    return speed >= 1 && speed <= 6 ? ConvertSPYVSpeedToInteger(speed) : 2;
}

namespace {

void CountModules(const Channels::ChannelsConfiguration& channels, unsigned recorder, unsigned stream,
                  std::map<unsigned short, unsigned short>& modules)
{
    // Keeps the index inside words. The speed table ends at 16 streams, so the loops in
    // HasMore2LogicalChannelsByModules stay within 0 to 15, but GetVideoCodecInput passes on
    // whatever stream its caller gives.
    if (stream >= 16)
        return;
    // Zeroed so that a stream the call does not fill in counts for no module.
    std::uint32_t words[16] = {};
    Channels::Assignment::GetCodecChnlForRecorder(recorder, words, nullptr, nullptr, nullptr, nullptr, channels);
    // Each stream's word holds eight 4-bit fields, one per module, and only whether a field is
    // non-zero matters. A word of 0x210 adds 1 to modules 1 and 2 and nothing to module 0. Modules
    // without a channel get no map entry.
    for (unsigned short k = 0; k < 8; ++k)
        if (((words[stream] >> (4 * k)) & 0xFu) != 0)
            ++modules[k];
}

} // namespace

void GetVideoCodecInput(const CConfigControl& control, unsigned recorder, unsigned stream,
                        std::map<unsigned short, unsigned short>& modules)
{
    // Builds the channel layout anew on each call and adds to the counts already in the map, so a
    // caller wanting fresh counts must pass an empty map.
    CountModules(control.CreateChannelsConfiguration(), recorder, stream, modules);
}

bool HasMore2LogicalChannelsByModules(const CConfigControl& control)
{
    const unsigned c1 = IfAvailable(control, CFG_PARAM_SPYV_REC_CAMERA_COUNT);
    const unsigned c2 = IfAvailable(control, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT);
    // Unlike LoadFits, this uses the plain conversion: an index above 6 gives 0 streams, and the
    // recorders of that group then add nothing to the counts.
    const unsigned f1 = ConvertSPYVSpeedToInteger(Value(control, CFG_PARAM_SPYV_REC_SPEED));
    const unsigned f2 = ConvertSPYVSpeedToInteger(Value(control, CFG_PARAM_SECOND_SPYV_REC_SPEED));
    const unsigned recorders = Value(control, CFG_PARAM_NB_RECORDER);
    // The layout is taken once for every recorder and stream counted.
    const Channels::ChannelsConfiguration channels = control.CreateChannelsConfiguration();
    std::map<unsigned short, unsigned short> modules;
    // Recorders are numbered with the first camera group at the front, then the second, then the
    // ordinary ones. With c1 = 1, c2 = 1 and 4 recorders, recorder 0 counts f1 streams, recorder 1
    // counts f2, and recorders 2 and 3 count one each.
    for (unsigned r = 0; r < c1; ++r)
        for (unsigned s = 0; s < f1; ++s)
            CountModules(channels, r, s, modules);
    for (unsigned r = c1; r < c1 + c2; ++r)
        for (unsigned s = 0; s < f2; ++s)
            CountModules(channels, r, s, modules);
    // Ordinary recorders use stream 0 only. The loop is empty when the two camera groups already
    // reach the recorder count.
    for (unsigned r = c1 + c2; r < recorders; ++r)
        CountModules(channels, r, 0, modules);
    // Two channels on a module still pass; a third makes the result false, which lets the audio
    // limits apply. With no channels counted the map is empty and the result is true.
    for (const auto& [module, count] : modules)
        if (count > 2)
            return false;
    return true;
}

} // namespace HelpersExternalCfg

} // namespace Qrv::Tavrolix::Configuration
