/*
 * Keeps one process-wide list of whole-configuration rules and builds validators from the part of
 * it that a URI selects. The first constructor call fills the list through InitRules, which tags
 * each rule with the URIs it concerns; later builders find it filled. CreateConfigurationRules
 * walks the list in order and passes the rules that IsRuleInSet accepts to a new validator. The
 * other Create methods only choose the URI and the flag for that walk.
 */
#include "Validation/ConfigurationValidatorBuilder.h"

#include "Validation/ArkuvaneConfigurationValidator.h"
#include "Validation/AudioConfigurationValidator.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChannelsControllersValidator.h"
#include "Validation/HardwareLimitationsValidator.h"
#include "Validation/MixOnOneChannelValidator.h"
#include "Validation/MultiviewerConfigurationValidator.h"
#include "Validation/NetworkConfigurationValidator.h"
#include "Validation/OperationConfigurationValidator.h"
#include "Validation/ResolutionValidators.h"
#include "Validation/SPYVConfigurationValidator.h"
#include "Validation/ScopeSelection.h"
#include "Validation/VideoConfigurationValidator.h"

namespace Qrv::Tavrolix::Configuration::Validation {

namespace {

// The scope URIs that InitRules tags its rows with. The paths nest: CS lies under CI, CI and CO
// under C, and PT under P, so a deeper label names a narrower part of the configuration.
struct Labels
{
    Uri V{"/production/video"};
    Uri C{"/production/channels"};
    Uri CI{"/production/channels/inputs"};
    Uri CS{"/production/channels/inputs/spyvrec"};
    Uri CO{"/production/channels/outputs"};
    Uri MV{"/production/monitoring/multiviewer"};
    Uri N{"/production/network"};
    Uri O{"/production/operation"};
    Uri P{"/production/protocol"};
    Uri PT{"/production/protocol/tally"};
    Uri G{"/production/gpi"};
    Uri H{"/hardware"};
};

} // namespace

// Being empty is the only sign that InitRules still has to run. AddRule is static, so a rule added
// before the first builder exists makes the list non-empty and keeps the built-in rows out;
// construct a builder first.
std::vector<ScopedRule> ConfigurationValidatorBuilder::rules;

ConfigurationValidatorBuilder::ConfigurationValidatorBuilder()
{
    // Without this test each new builder would append all the rows again, as InitRules neither
    // clears the list nor looks for duplicates.
    if (rules.empty())
        InitRules();
}

void ConfigurationValidatorBuilder::AddRule(ConfigurationRuleFunction const& function, const Scope& scope)
{
    // The other two overloads end here. Rows go to the back because validators keep this order,
    // and no duplicate is dropped, so a function added twice can run twice in one validation.
    rules.emplace_back(scope, Rule{function});
}

void ConfigurationValidatorBuilder::AddRule(ConfigurationRuleFunction const& function, const Uri& scope)
{
    // The explicit Scope matters: passing the Uri itself would choose this same overload again and
    // recurse without end.
    AddRule(function, Scope(scope));
}

void ConfigurationValidatorBuilder::AddRule(ConfigurationRuleFunction const& function, const std::vector<Uri>& scope)
{
    AddRule(function, Scope(scope));
}

bool ConfigurationValidatorBuilder::IsRuleInSet(const ScopedRule& rule, const Uri* uri, bool inScope) const
{
    // A null uri is passed on as it is, so what it selects is decided by IsScopeSelected and not
    // here.
    return IsScopeSelected(rule.scope, uri, inScope);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRules(const Uri* uri, bool inScope) const
{
    // The validator copies this list, so rules added later do not reach a validator that already
    // exists. If nothing is selected the list stays empty, and the validator returns a default
    // Result for every store.
    std::vector<Rule> selected;
    for (const ScopedRule& entry : rules)
        if (IsRuleInSet(entry, uri, inScope))
            selected.push_back(entry.rule);
    return new ConfigurationValidator(selected);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRules() const
{
    // Null means that no URI was given. The two scoped variants pass the address of their
    // argument, so they do not send null.
    return CreateConfigurationRules(nullptr, true);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRulesInScope(const Uri& uri) const
{
    // The pointer serves only to select rules during this call; the validator holds no URI, so the
    // argument may be a temporary.
    return CreateConfigurationRules(&uri, true);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRulesOutsideScope(const Uri& uri) const
{
    return CreateConfigurationRules(&uri, false);
}

// Registration order is evaluation order: when several rules refuse a
// configuration, the earliest row decides the code and the parameters.
void ConfigurationValidatorBuilder::InitRules()
{
    using namespace Validators;
    // Built before the first AddRule because Uri refuses malformed text with an exception. At this
    // point the registry is still empty, so a later builder would start again instead of finding
    // only some of the rows.
    Labels const u;
    AddRule(&SPYVConfigurationValidator::ValidateSPYVConfigurationExistence, {u.V, u.CS});
    // A single label picks the Uri overload of AddRule, a braced list of labels the vector one.
    AddRule(&SPYVConfigurationValidator::ValidateInputCount, u.CS);
    AddRule(&SPYVConfigurationValidator::ValidateChassisConstraints, {u.CS, u.V, u.H});
    AddRule(&SPYVConfigurationValidator::ValidateNoSPYVWithTwinRec, u.C);
    AddRule(&SPYVConfigurationValidator::ValidateResolutionConstraints, {u.CS, u.V});
    AddRule(&VideoConfigurationValidator::ValidateIntraCodec_WithSPYVRecorders, {u.V, u.CS});
    AddRule(&SPYVConfigurationValidator::ValidateNoSPYVOn3GSDIIf3GDualEnabled, u.C);
    AddRule(&UHDTV4KResolutionValidator::ValidateChassisAndCodecCount, {u.H, u.V});
    AddRule(&UHDTV4KResolutionValidator::ValidateRecorderCount, {u.H, u.V, u.C});
    AddRule(&UHDTV4KResolutionValidator::ValidatePlayerCount, {u.H, u.V, u.C});
    AddRule(&UHDTV4KResolutionValidator::ValidateRecorderAndPlayerCount, {u.H, u.V, u.C});
    AddRule(&SHV8KResolutionValidator::ValidateRecorderAndPlayerCount, {u.H, u.V, u.C});
    AddRule(&SHV8KResolutionValidator::ValidateChassisAndCodecCount, {u.H, u.V});
    AddRule(&TwinRecValidator::Validate, u.C);
    AddRule(&MultiviewerConfigurationValidator::ValidateCellCount, {u.MV, u.H});
    AddRule(&ChannelsConfigurationValidator::ValidateChannelsConfiguration, {u.H, u.V, u.C});
    AddRule(&DualPyvValidator::ValidateRemoteCount, {u.C, u.O});
    AddRule(&DualPyvValidator::ValidateExclusionWith3D, u.C);
    AddRule(&DualPyvValidator::ValidateExclusionWithPyvZubController, u.C);
    AddRule(&ChannelsConfigurationValidator::ValidateChannelCount, u.C);
    AddRule(&ChannelsConfigurationValidator::Validate3DEnabled, {u.C, u.V});
    AddRule(&ChannelsConfigurationValidator::ValidateChannelCountForDualChannelCodecs, {u.C, u.V, u.H});
    AddRule(&NetworkConfigurationValidator::ValidateGigabitIPConfiguration, {u.N, u.H});
    AddRule(&NetworkConfigurationValidator::ValidateGigabitPrioritization, {u.N, u.V});
    AddRule(&HardwareLimitationsValidator::ValidateHardwareForLongGOPPlusLoResConfiguration, {u.V, u.H});
    AddRule(&VideoConfigurationValidator::ValidateNoDualPlayWithPlayoutLongGOP, {u.V, u.CO, u.H});
    AddRule(&MixOnOneChannelValidator::ValidateMixOnOneChannelEnabledWithLongGopPlayout, {u.V, u.C});
    AddRule(&MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSomeUhdtv4KOn4StreamsConfigurations, {u.V, u.C, u.H});
    AddRule(&MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDualPlayConfiguration, {u.C, u.H});
    AddRule(&AudioConfigurationValidator::ValidateRecordersAudioTracks, u.C);
    AddRule(&AudioConfigurationValidator::ValidatePlayerCount, u.C);
    AddRule(&AudioConfigurationValidator::ValidatePlayerCountAndMixOnOneChannelConstraint, u.C);
    AddRule(&AudioConfigurationValidator::ValidateSlomoConstraint, {u.C, u.O});
    AddRule(&VideoConfigurationValidator::ValidateAtLeastIntraOrLongGOPCodecIsEnabled, u.V);
    AddRule(&VideoConfigurationValidator::ValidateNoSDWithLongGOP, u.V);
    AddRule(&VideoConfigurationValidator::ValidateNoIntraPlusLongGOPOnJqNano, {u.V, u.H});
    AddRule(&VideoConfigurationValidator::ValidateNoIntraPlusLongGOPWithDualRecSPYVOn3G, {u.V, u.C, u.H});
    AddRule(&VideoConfigurationValidator::ValideGenlockPTP, {u.V, u.C, u.H, u.P});
    AddRule(&VideoConfigurationValidator::ValidateNoTripleEncoding, u.V);
    AddRule(&ChannelsConfigurationValidator::ValidateLoopRecordingAndRecordAutostartEnabledWithPyv, u.C);
    // A configuration that fails both this row and a controller row below gets the code of this
    // one, so moving it changes which error is reported.
    AddRule(&ChannelsControllersValidator::ValidateChannelControllersAreDefinedOnPorts, u.C);
    AddRule(&ChannelsControllersValidator::ValidateControllersConfiguration, u.C);
    AddRule(&ChannelsControllersValidator::ValidateNoDifferentControllersOnSamePort, u.C);
    AddRule(&ChannelsControllersValidator::ValidateVDCPMixControllers, {u.C, u.V, u.H});
    // The function has a second overload on ready tables; the one-argument signature of
    // ConfigurationRuleFunction picks the version that takes only the store.
    AddRule(&ChannelsControllersValidator::ValidateControllersCombinations, u.C);
    AddRule(&ChannelsConfigurationValidator::ValidateTotalRecorderStorageAllocation, u.CI);
    // This row and the next both fail with 15259. If recorders and players break the limit
    // together, this one wins and the result names CFG_PARAM_NB_RECORDER.
    AddRule(&HardwareLimitationsValidator::ValidateNoDualRecStd1080pWithoutDualPower, {u.CI, u.V, u.H});
    AddRule(&HardwareLimitationsValidator::ValidateNoDualPlay1080pWithoutDualPower, {u.CO, u.V, u.H});
    AddRule(&ChannelsControllersValidator::ValidateAtLeastOnePlayerAndOneRecorderAreControlled, u.C);
    // Precedes the two GV4 limits, so a bitrate that breaks the general hardware limit as well
    // gives 15134 and not 15291, 15303 or 15304.
    AddRule(&HardwareLimitationsValidator::ValidateBitrate, {u.C, u.V, u.H});
    AddRule(&HardwareLimitationsValidator::ValidateIntraBitrateUpTo250MbpsForGv4_1080pConfigsAbove8Channels, {u.C, u.V, u.H});
    AddRule(&HardwareLimitationsValidator::ValidateIntraBitrateForGv4_1080pConfigsOnZubAndGoChassis, {u.C, u.V, u.H});
    AddRule(&VideoConfigurationValidator::ValidateLoResBitrate, u.V);
    AddRule(&MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDoramLive, {u.C, u.O});
    AddRule(&MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithGv41080pAndBitrateAbove250Mbps, {u.C, u.V, u.H});
    AddRule(&MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSHV8K, {u.C, u.V, u.H});
    AddRule(&OperationConfigurationValidator::ValidateNoInternalOffsideLineWithSDAutoSense, {u.C, u.O});
    AddRule(&ArkuvaneConfigurationValidator::ValidateRemoteCount, {u.O, u.C});
    AddRule(&ProtocolsConfigurationValidator::ValidateNoTallyProtocolAndTallyGpiAtTheSameTime, {u.P, u.G});
    AddRule(&VideoNetworkInterfaceIPAddressesValidator::ValidateInterfaceIPAdresses, {u.C, u.V, u.H});
    AddRule(&VideoConfigurationValidator::ValidateIntraCodecForUpscalingPlayerUHD4KOn1080PConfig, u.V);
    AddRule(&ProtocolsConfigurationValidator::ValidateZubControl, {u.C, u.V, u.P});
    // Being last, this row decides the result only when every selected row above it has passed.
    AddRule(&ProtocolsConfigurationValidator::ValidateTallyFirstDisplayIndex, {u.PT, u.C, u.H});
}

} // namespace Qrv::Tavrolix::Configuration::Validation
