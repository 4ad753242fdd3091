/*
 * Holds the two rule tables of the configuration and builds ParameterValidator objects from them.
 * The first builder constructed fills the static tables, InitRules with rules on one parameter and
 * InitArrayRules with rules over a run of consecutive parameters. Each row joins its parameters to
 * a check function and to the area paths it belongs to. A create call filters both tables by path,
 * groups the remaining rows by parameter id in table order and hands the maps to a new validator.
 * Later builders reuse the tables, so the path and the flag alone decide which rules a validator
 * gets.
 */
#include "Validation/ParameterValidatorBuilder.h"

#include "ParameterStore/ConfigControl.h"
#include "Validation/ArkuvaneConfigurationValidator.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChannelsControllersValidator.h"
#include "Validation/MultiviewerConfigurationValidator.h"
#include "Validation/NetworkConfigurationValidator.h"
#include "Validation/OperationConfigurationValidator.h"
#include "Validation/SPYVConfigurationValidator.h"
#include "Validation/ScopeSelection.h"
#include "Validation/VideoConfigurationValidator.h"

namespace Qrv::Tavrolix::Configuration::Validation {

namespace {

// The paths nest: CS lies below CI, which lies below C, and O1 and O2 lie below O. Whether a
// nested path counts as part of its parent is decided by IsScopeSelected, not here, so a row names
// each area it needs explicitly.
struct Labels
{
    Uri R{"/"};
    Uri V{"/production/video"};
    Uri C{"/production/channels"};
    Uri CI{"/production/channels/inputs"};
    Uri CS{"/production/channels/inputs/spyvrec"};
    Uri CO{"/production/channels/outputs"};
    Uri CA{"/production/channels/audio"};
    Uri CR{"/production/channels/rs422"};
    Uri M{"/production/monitoring"};
    Uri MV{"/production/monitoring/multiviewer"};
    Uri N{"/production/network"};
    Uri O{"/production/operation"};
    Uri O1{"/production/operation/operators/1"};
    Uri O2{"/production/operation/operators/2"};
    Uri G{"/production/gpi"};
    Uri H{"/hardware"};
};

// The area paths of the rule tables, built once from their texts.
const Labels& UriLabels()
{
    // A function-local static is built on the first call, so the paths exist before a table row
    // uses them, whatever the order in which globals of other source files are initialised. The
    // returned reference stays valid until the program ends.
    static const Labels labels;
    return labels;
}

} // namespace

// Both tables are shared by all builders and stay empty until the first constructor runs. Rows are
// only appended, so the position in the vector is the order of evaluation.
std::vector<ScopedParameterRule> ParameterValidatorBuilder::rules;
std::vector<ScopedParameterArrayRule> ParameterValidatorBuilder::arrayRules;

ParameterValidatorBuilder::ParameterValidatorBuilder()
{
    // Filling only an empty table keeps a second builder from appending every row again, which
    // would make each rule run twice for a value that passes. The two tables are tested
    // separately, so each is filled on its own.
    if (rules.empty())
        InitRules();
    if (arrayRules.empty())
        InitArrayRules();
}

// The identifiers built here hold just this parameter and are what a failed Result names later. A
// parameter may be registered more than once: each call adds another rule, and the rules run in
// the order of the calls until one fails.
void ParameterValidatorBuilder::AddRule(CONFIGPARAM parameter, ParameterRuleFunction function, const Scope& scope)
{
    rules.emplace_back(scope, ParameterRule{function, parameter, ParameterIdentifiers(parameter)});
}

// A row with several areas is stored once, so its rule runs once in a validator. Repeating the row
// for each area instead would store it twice and run it twice whenever both copies were selected.
void ParameterValidatorBuilder::AddRule(CONFIGPARAM parameter, ParameterRuleFunction function,
                                        const std::vector<Uri>& scope)
{
    AddRule(parameter, function, Scope(scope));
}

void ParameterValidatorBuilder::AddRule(CONFIGPARAM parameter, ParameterRuleFunction function, const Uri& scope)
{
    AddRule(parameter, function, Scope(scope));
}

void ParameterValidatorBuilder::AddArrayRule(CONFIGPARAM first, CONFIGPARAM last, ParameterArrayRuleFunction function,
                                             const Uri& scope)
{
    AddArrayRule(first, last, function, std::vector<Uri>{scope});
}

void ParameterValidatorBuilder::AddArrayRule(CONFIGPARAM first, CONFIGPARAM last, ParameterArrayRuleFunction function,
                                             const std::vector<Uri>& scope)
{
    // A reversed range is dropped without a report, so its rule never takes effect. Equal ends are
    // accepted and give a run of one parameter.
    if (static_cast<std::int32_t>(first) > static_cast<std::int32_t>(last))
        return;
    ParameterIdentifiers run;
    // Counts by numeric id with both ends included, so ids 40 to 45 give six entries. The members
    // of a run therefore have to be numbered consecutively in CONFIGPARAM: an unrelated parameter
    // with an id between first and last would receive the rule as well.
    for (std::uint32_t id = first; id <= last; ++id)
        run.Add(static_cast<CONFIGPARAM>(id));
    arrayRules.emplace_back(Scope(scope), ParameterArrayRule{first, last, function, run});
}

bool ParameterValidatorBuilder::IsRuleInSet(const ScopedParameterRule& rule, const Uri* uri, bool inScope) const
{
    return IsScopeSelected(rule.scope, uri, inScope);
}

bool ParameterValidatorBuilder::IsRuleInSet(const ScopedParameterArrayRule& rule, const Uri* uri, bool inScope) const
{
    return IsScopeSelected(rule.scope, uri, inScope);
}

// The caller owns the returned object and has to delete it. The validator keeps copies of the maps
// but not the path, so uri need only be valid during this call. A parameter whose rows are all
// filtered out gets no map entry, and this validator then accepts any value for it.
ParameterValidator* ParameterValidatorBuilder::CreateParameterValidator(const Uri* uri, bool inScope) const
{
    std::unordered_map<int, ParameterRules> single;
    std::unordered_map<int, std::shared_ptr<ParameterArrayRules>> arrays;
    // Indexing the map creates an empty rule list at the first selected row of a parameter, and
    // later rows join the same list. CFG_PARAM_QS2_GRIDLAYOUT thus holds two rules under one key
    // when both of its rows are selected.
    for (const ScopedParameterRule& entry : rules)
        if (IsRuleInSet(entry, uri, inScope))
            single[static_cast<int>(entry.rule.parameter)].AddRule(entry.rule);
    for (const ScopedParameterArrayRule& entry : arrayRules) {
        if (!IsRuleInSet(entry, uri, inScope))
            continue;
        // Spreads one row over every id of its run, so that validation needs a single lookup by
        // parameter. The rule keeps its original first id, from which the position is computed
        // later: in a run from 40 to 45, the copy stored under 43 still starts at 40 and yields
        // position 3.
        for (std::uint32_t id = entry.rule.first; id <= entry.rule.last; ++id) {
            // The reference matters: indexing creates a null pointer for a new id, and the object
            // made below has to land in the map itself. With a copy the map would keep the null
            // pointer, which ParameterValidator::Validate dereferences without a test. Each id
            // gets its own rule object, since runs that overlap may give neighbouring ids
            // different rules.
            auto& slot = arrays[static_cast<int>(id)];
            if (!slot)
                slot = std::make_shared<ParameterArrayRules>();
            slot->AddRule(entry.rule);
        }
    }
    return new ParameterValidator(single, arrays);
}

// Passes no path at all; which rows that selects is settled by IsScopeSelected.
ParameterValidator* ParameterValidatorBuilder::CreateParameterValidator() const
{
    return CreateParameterValidator(nullptr, true);
}

ParameterValidator* ParameterValidatorBuilder::CreateParameterValidatorInScope(const Uri& uri) const
{
    return CreateParameterValidator(&uri, true);
}

// Selection works on rows, not on parameters, so one parameter can have some rules in the
// validator for a path and others in the one outside it. CFG_PARAM_GENLOCK_INPUT, for example, has
// one row for video and hardware and another for video alone.
ParameterValidator* ParameterValidatorBuilder::CreateParameterValidatorOutsideScope(const Uri& uri) const
{
    return CreateParameterValidator(&uri, false);
}

// The two rule tables, in evaluation order.
void ParameterValidatorBuilder::InitRules()
{
    using namespace Validators;
    // Order matters only among rows of the same parameter, where the first nonzero code is the one
    // reported. Moving a row past rows of other parameters changes nothing, because each parameter
    // has its own list.
    const Labels& u = UriLabels();
    AddRule(CFG_PARAM_VIDEO_MODE, &VideoConfigurationValidator::ValidateResolution, std::vector<Uri>{u.V, u.H});
    AddRule(CFG_PARAM_VIDEO_STANDARD, &VideoConfigurationValidator::ValidateStandard, std::vector<Uri>{u.V, u.H});
    AddRule(CFG_PARAM_COLOR_GAMUT, &VideoConfigurationValidator::ValidateColorGamut, u.V);
    AddRule(CFG_PARAM_VIDEO_ASPECT_RATIO, &VideoConfigurationValidator::ValidateAspectRatio, u.V);
    // The first of two rows for this parameter; the PTP check near the end of the table runs after
    // it when both are selected.
    AddRule(CFG_PARAM_GENLOCK_INPUT, &VideoConfigurationValidator::ValidateGenlockInput, std::vector<Uri>{u.V, u.H});
    AddRule(CFG_PARAM_PHASE_TYPE, &VideoConfigurationValidator::ValidateGv3GenlockType, std::vector<Uri>{u.V, u.H});
    AddRule(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, &VideoConfigurationValidator::ValidateIntraCodecEnabled, u.V);
    AddRule(CFG_PARAM_VIDEO_CODEC_CHOICE_1, &VideoConfigurationValidator::ValidateIntraCodec, std::vector<Uri>{u.V, u.C, u.H});
    AddRule(CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, &VideoConfigurationValidator::ValidateIntraBitrate, std::vector<Uri>{u.V, u.C, u.H});
    AddRule(CFG_PARAM_RECORDED_VIDEO_LINES_1, &VideoConfigurationValidator::ValidateRecordedLines, u.V);
    AddRule(CFG_PARAM_HORIZONTAL_FILTER_1, &VideoConfigurationValidator::ValidateHorizontalResolution, u.V);
    AddRule(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, &VideoConfigurationValidator::ValidateLongGopCodecEnabled, std::vector<Uri>{u.V, u.H});
    AddRule(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, &VideoConfigurationValidator::ValidateLoResCodecEnabled, std::vector<Uri>{u.V, u.H});
    AddRule(CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, &VideoConfigurationValidator::ValidateLoResCodec, std::vector<Uri>{u.V, u.H});
    AddRule(CFG_PARAM_THIRD_CHIP_BITRATE, &VideoConfigurationValidator::ValidateLoResBitrate, u.V);
    AddRule(CFG_PARAM_VIDEO_FX_DURATION, &VideoConfigurationValidator::ValidateVideoEffectDuration, u.V);
    // One function serves both operators' durations. It gets the store and the value but not the
    // parameter, so it cannot tell from its arguments which operator is meant.
    AddRule(CFG_PARAM_OPERATOR1_VIDEO_EFFECT_DURATION, &VideoConfigurationValidator::ValidateVideoEffectDurationDualPyv, u.V);
    AddRule(CFG_PARAM_OPERATOR2_VIDEO_EFFECT_DURATION, &VideoConfigurationValidator::ValidateVideoEffectDurationDualPyv, u.V);
    // Filed under operation although the function belongs to the monitoring validator; the scope
    // given here decides the selection, not the class.
    AddRule(CFG_PARAM_AUDIO_SLOW_MOTION, &MonitoringConfigurationValidator::ValidateAudioSlowMotion, u.O);
    AddRule(CFG_PARAM_VIDEO_3G_DUAL_MODE, &ChannelsInterfaceValidator::ValidateInterface, std::vector<Uri>{u.C, u.V, u.H});
    AddRule(CFG_PARAM_VIDEO_3D_ENABLED, &ChannelsConfigurationValidator::Validate3DEnabled, std::vector<Uri>{u.C, u.V});
    AddRule(CFG_PARAM_VIDEO_TWINREC_ENABLED, &ChannelsConfigurationValidator::ValidateTwinrecEnabled, std::vector<Uri>{u.C, u.V, u.H});
    AddRule(CFG_PARAM_BASE_CONFIG, &ChannelsConfigurationValidator::ValidateBaseConfig, std::vector<Uri>{u.C, u.V, u.H});
    AddRule(CFG_PARAM_DUAL_PYV_ENABLED, &DualPyvValidator::ValidateBaseConfig, u.C);
    AddRule(CFG_PARAM_SPYV_REC_CAMERA_COUNT, &SPYVConfigurationValidator::ValidateCameraCount, u.CS);
    // The first and second spyvrec settings share one function and the same scope, so a change in
    // Validate3GSDI affects both.
    AddRule(CFG_PARAM_SPYV_REC_ON_3G_SDI, &SPYVConfigurationValidator::Validate3GSDI, std::vector<Uri>{u.CS, u.V, u.H});
    AddRule(CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, &SPYVConfigurationValidator::Validate3GSDI, std::vector<Uri>{u.CS, u.V, u.H});
    // A plain rule receives no index, so the multiviewer number is fixed by the choice of
    // function. The parameter and the function have to be paired by hand in each row, because a
    // wrong pairing has the same function type and still compiles.
    AddRule(CFG_PARAM_QS_GRIDLAYOUT, &MultiviewerConfigurationValidator::ValidateLayout1, std::vector<Uri>{u.V, u.MV, u.H});
    AddRule(CFG_PARAM_QS2_GRIDLAYOUT, &MultiviewerConfigurationValidator::ValidateLayout2, std::vector<Uri>{u.V, u.MV, u.H});
    AddRule(CFG_PARAM_QS3_GRIDLAYOUT, &MultiviewerConfigurationValidator::ValidateLayout3, std::vector<Uri>{u.V, u.MV, u.H});
    AddRule(CFG_PARAM_QS4_GRIDLAYOUT, &MultiviewerConfigurationValidator::ValidateLayout4, std::vector<Uri>{u.V, u.MV, u.H});
    // A second rule for the layout of multiviewer 2, reached only if ValidateLayout2 was not
    // selected or returned zero. Its scope leaves out the video path, so the two rows need not be
    // selected together.
    AddRule(CFG_PARAM_QS2_GRIDLAYOUT, &MultiviewerConfigurationValidator::ValidateLayoutForMultiviewer2, std::vector<Uri>{u.MV, u.H});
    // The left and right track rules list the audio path below channels, whereas the monitoring
    // value rules that follow list the channels path itself.
    AddRule(CFG_PARAM_QS_AUDIOMONITORINGLEFTRIGHT, &MultiviewerConfigurationValidator::ValidateAudioMonitoringLeftRightTracks1, std::vector<Uri>{u.MV, u.CA, u.H});
    AddRule(CFG_PARAM_QS2_AUDIOMONITORINGLEFTRIGHT, &MultiviewerConfigurationValidator::ValidateAudioMonitoringLeftRightTracks2, std::vector<Uri>{u.MV, u.CA, u.H});
    AddRule(CFG_PARAM_QS3_AUDIOMONITORINGLEFTRIGHT, &MultiviewerConfigurationValidator::ValidateAudioMonitoringLeftRightTracks3, std::vector<Uri>{u.MV, u.CA, u.H});
    AddRule(CFG_PARAM_QS4_AUDIOMONITORINGLEFTRIGHT, &MultiviewerConfigurationValidator::ValidateAudioMonitoringLeftRightTracks4, std::vector<Uri>{u.MV, u.CA, u.H});
    AddRule(CFG_PARAM_QS_AUDIOMONITORINGVALUE, &MultiviewerConfigurationValidator::ValidateAudioMonitoring1, std::vector<Uri>{u.MV, u.C, u.H});
    AddRule(CFG_PARAM_QS2_AUDIOMONITORINGVALUE, &MultiviewerConfigurationValidator::ValidateAudioMonitoring2, std::vector<Uri>{u.MV, u.C, u.H});
    AddRule(CFG_PARAM_QS3_AUDIOMONITORINGVALUE, &MultiviewerConfigurationValidator::ValidateAudioMonitoring3, std::vector<Uri>{u.MV, u.C, u.H});
    AddRule(CFG_PARAM_QS4_AUDIOMONITORINGVALUE, &MultiviewerConfigurationValidator::ValidateAudioMonitoring4, std::vector<Uri>{u.MV, u.C, u.H});
    AddRule(CFG_PARAM_QS_HD_OUTPUT_FORMAT, &MultiviewerConfigurationValidator::ValidateHDOutputFormat, std::vector<Uri>{u.M, u.H});
    AddRule(CFG_PARAM_QS_DB15OUTPUT, &MultiviewerConfigurationValidator::ValidateDB15Output, std::vector<Uri>{u.M, u.H});
    AddRule(CFG_PARAM_HXQ_ONOFF, &ArkuvaneConfigurationValidator::ValidateArkuvaneEnabled, std::vector<Uri>{u.O, u.C});
    AddRule(CFG_PARAM_HXQ_RECORDER, &ArkuvaneConfigurationValidator::ValidateRecorder, std::vector<Uri>{u.O, u.C});
    AddRule(CFG_PARAM_HXQ_PROTOCOL, &ArkuvaneConfigurationValidator::ValidateProtocol, u.O);
    AddRule(CFG_PARAM_HXQ_ARKUVANE_ONLY, &ArkuvaneConfigurationValidator::ValidateArkuvaneOnly, std::vector<Uri>{u.O, u.C});
    AddRule(CFG_PARAM_HXQ_PORT, &ArkuvaneConfigurationValidator::ValidatePort, u.O);
    AddRule(CFG_PARAM_HXQ_IP_ADDRESS, &ArkuvaneConfigurationValidator::ValidateIPAddress, u.O);
    AddRule(CFG_PARAM_HXQ_DIAL_SPEED, &ArkuvaneConfigurationValidator::ValidateDialSpeed, u.O);
    // The common loop button setting and the two operator settings are separate parameters with
    // separate rows. The operator rows name the path of their own operator instead of the general
    // operation path.
    AddRule(CFG_PARAM_LOOP_BUTTON_BEHAVIOR, &OperationConfigurationValidator::ValidateNoInternalLoopForLoopButtonWithWz4K, std::vector<Uri>{u.O, u.C, u.H});
    AddRule(CFG_PARAM_OPERATOR1_LOOP_BUTTON_BEHAVIOR, &OperationConfigurationValidator::ValidateNoInternalLoopForLoopButtonWithWz4K_ForDualPyvOperators, std::vector<Uri>{u.O1, u.C, u.H});
    AddRule(CFG_PARAM_OPERATOR2_LOOP_BUTTON_BEHAVIOR, &OperationConfigurationValidator::ValidateNoInternalLoopForLoopButtonWithWz4K_ForDualPyvOperators, std::vector<Uri>{u.O2, u.C, u.H});
    // Placed after the Wz4K row for the same parameter, so a value that both reject is reported
    // with the Wz4K code if both are selected. This row does not list the hardware path.
    AddRule(CFG_PARAM_OPERATOR2_LOOP_BUTTON_BEHAVIOR, &OperationConfigurationValidator::ValidateNoInternalLoopForLoopButtonForOperator2, std::vector<Uri>{u.O2, u.C});
    AddRule(CFG_PARAM_AUDIO_FX_LOCK_TO_VIDEO, &OperationConfigurationValidator::ValidateAudioLockedToVideo, std::vector<Uri>{u.O, u.C});
    AddRule(CFG_PARAM_OPERATOR1_AUDIO_EFFECT_LOCKED_TO_VIDEO, &OperationConfigurationValidator::ValidateAudioLockedToVideo_ForDualPyvOperators, std::vector<Uri>{u.O1, u.C});
    AddRule(CFG_PARAM_OPERATOR2_AUDIO_EFFECT_LOCKED_TO_VIDEO, &OperationConfigurationValidator::ValidateAudioLockedToVideo_ForDualPyvOperators, std::vector<Uri>{u.O2, u.C});
    AddRule(CFG_PARAM_SWAP_AUDIO_MODE, &OperationConfigurationValidator::ValidatePlaylistAudioSwap, std::vector<Uri>{u.O, u.C});
    AddRule(CFG_PARAM_DORAM_MODE, &OperationConfigurationValidator::ValidateDoramMode, std::vector<Uri>{u.O, u.V});
    AddRule(CFG_PARAM_NET_TYPE, &NetworkConfigurationValidator::ValidateSDTISpeed, std::vector<Uri>{u.N, u.H});
    AddRule(CFG_PARAM_NET_NUMBER, &NetworkConfigurationValidator::ValidateNetNumber, std::vector<Uri>{u.N, u.H});
    AddRule(CFG_PARAM_MONITORING_J1, &MonitoringConfigurationValidator::ValidateJ1, std::vector<Uri>{u.M, u.H});
    // The J3 rules and J4 list video and channels besides monitoring and hardware, unlike J1
    // above, which lists only the last two.
    AddRule(CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT, &MonitoringConfigurationValidator::ValidateJ3PlayerCharOut, std::vector<Uri>{u.M, u.V, u.C, u.H});
    AddRule(CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT, &MonitoringConfigurationValidator::ValidateJ3RecorderCharOut, std::vector<Uri>{u.M, u.V, u.C, u.H});
    AddRule(CFG_PARAM_MONITORING_J3_PLAYER_FORMAT, &MonitoringConfigurationValidator::ValidateJ3PlayerFormat, std::vector<Uri>{u.M, u.V, u.C, u.H});
    AddRule(CFG_PARAM_MONITORING_J3_RECORDER_FORMAT, &MonitoringConfigurationValidator::ValidateJ3RecorderFormat, std::vector<Uri>{u.M, u.V, u.C, u.H});
    AddRule(CFG_PARAM_MONITORING_J4, &MonitoringConfigurationValidator::ValidateJ4, std::vector<Uri>{u.M, u.V, u.C, u.H});
    AddRule(CFG_PARAM_DEFAULT_COPY_MOVE, &OperationConfigurationValidator::ValidateDefaultCopyMove, std::vector<Uri>{u.O, u.N, u.H});
    AddRule(CFG_PARAM_PUSH_TARGET, &OperationConfigurationValidator::ValidatePushTarget, std::vector<Uri>{u.O, u.N, u.H});
    AddRule(CFG_PARAM_BROWSE_BUTTON_FUNCTION, &OperationConfigurationValidator::ValidateBrowseButtonFunction, std::vector<Uri>{u.O, u.C});
    AddRule(CFG_PARAM_VGA_REMOTE_SYNCHRONIZED, &OperationConfigurationValidator::ValidateVGAAndRemoteSynchronized, u.O);
    AddRule(CFG_PARAM_DOWNCONVERTED_OUTPUT, &OperationConfigurationValidator::ValidatePaintTargetOSDMonitoring, std::vector<Uri>{u.O, u.V, u.H});
    AddRule(CFG_PARAM_GRAPHICS_TO_SET_COLOUR, &OperationConfigurationValidator::ValidateSetColorForParameter, std::vector<Uri>{u.O, u.V, u.H});
    AddRule(CFG_PARAM_INTERNAL_OFFSIDE_LINE_ENABLED, &OperationConfigurationValidator::ValidateInternalOffsideLineEnabled, std::vector<Uri>{u.O, u.V, u.C, u.H});
    AddRule(CFG_PARAM_GLOBAL_LOOP_REC, &ChannelsConfigurationValidator::ValidateLoopRecordingEnabled, u.C);
    AddRule(CFG_PARAM_REC_AUTOSTART, &ChannelsConfigurationValidator::ValidateRecordAutostartEnabled, u.C);
    AddRule(CFG_PARAM_CLIP_CAPACITY, &ChannelsConfigurationValidator::ValidateClipCapacity, u.C);
    AddRule(CFG_PARAM_TIMELINE_MONO_PER_TRACK, &OperationConfigurationValidator::ValidateTimelineMonoPerGroup, std::vector<Uri>{u.C, u.O});
    AddRule(CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, &NetworkConfigurationValidator::ValidateGigabitPrioritizationMode, std::vector<Uri>{u.V, u.N, u.H});
    AddRule(CFG_PARAM_GIGABIT_PHICAL_INTERFACE, &NetworkConfigurationValidator::ValidateGigabitPhysicalInterface, std::vector<Uri>{u.N, u.H});
    AddRule(CFG_PARAM_GIGABIT_LINK_AGGREGATION, &NetworkConfigurationValidator::ValidateGigabitLinkAggregation, u.N);
    AddRule(CFG_PARAM_SD_AUTOSENSE_ENABLED, &ChannelsConfigurationValidator::ValidateSDAutosenseEnabled, std::vector<Uri>{u.V, u.C, u.H});
    AddRule(CFG_PARAM_AUDIO_MADI_INPUT_COUNT, &ChannelsConfigurationValidator::ValidateAudioMadiInputCount, std::vector<Uri>{u.CA, u.H});
    AddRule(CFG_PARAM_AUDIO_MONO_COUNT, &ChannelsConfigurationValidator::ValidateAudioTrackCount, std::vector<Uri>{u.V, u.CA, u.H});
    AddRule(CFG_PARAM_DISPLAY_KEYWORD, &OperationConfigurationValidator::ValidateKeywordInfoDisplayEnabled, u.O);
    AddRule(CFG_PARAM_CALL_CHANNEL, &OperationConfigurationValidator::ValidateCallChannelVGAEnabled, std::vector<Uri>{u.O, u.H});
    AddRule(CFG_PARAM_ADV_AUDIO_EDITING_ENABLE, &OperationConfigurationValidator::ValidateAdvancedAudioEditingEnabled, std::vector<Uri>{u.O, u.C, u.V});
    // As with the loop button, both operators share one function while each row carries its own
    // operator path; the common setting above has a function of its own.
    AddRule(CFG_PARAM_OPERATOR1_ADVANCED_AUDIO_EDITING_ENABLED, &OperationConfigurationValidator::ValidateAdvancedAudioEditingEnabled_ForDualPyvOperators, std::vector<Uri>{u.O1, u.C, u.V});
    AddRule(CFG_PARAM_OPERATOR2_ADVANCED_AUDIO_EDITING_ENABLED, &OperationConfigurationValidator::ValidateAdvancedAudioEditingEnabled_ForDualPyvOperators, std::vector<Uri>{u.O2, u.C, u.V});
    AddRule(CFG_PARAM_UHD_FORMAT, &ChannelsConfigurationValidator::ValidateUHDFormat, std::vector<Uri>{u.H, u.V, u.C});
    AddRule(CFG_PARAM_SHV_FORMAT, &ChannelsConfigurationValidator::ValidateSHVFormat, std::vector<Uri>{u.H, u.V, u.C});
    // Adds to the earlier genlock input row and does not replace it. A value has to pass
    // ValidateGenlockInput first when both rows are selected, so this code appears only for inputs
    // which that check accepted.
    AddRule(CFG_PARAM_GENLOCK_INPUT, &GenlockConfigurationValidator::ValidateGenlockPTP, u.V);
    // Second rule for the UHD format, after ValidateUHDFormat. It is limited to the video path,
    // while the earlier row also lists hardware and channels.
    AddRule(CFG_PARAM_UHD_FORMAT, &VideoConfigurationValidator::ValidateUHD_4kFormat, u.V);
    AddRule(CFG_PARAM_DNS_MODE, &NetworkConfigurationValidator::ValidateDnsModeConfiguration, u.N);
    AddRule(CFG_PARAM_UTC_OFFSET_TIME, &GenlockConfigurationValidator::ValidateOffsetAdvanceValue, u.V);
    // These two come from the controllers validator, whose other functions fill the array table.
    // They stand here because they judge a single parameter and take no position.
    AddRule(CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, &ChannelsControllersValidator::ValidateSecondarySPYVCount, u.C);
    AddRule(CFG_PARAM_SECOND_SPYV_REC_SPEED, &ChannelsControllersValidator::ValidateSecondarySPYVSpeed, u.C);
}

void ParameterValidatorBuilder::InitArrayRules()
{
    using namespace Validators;
    // Rows whose runs overlap add up: an id covered by two rows gets both rules, in table order.
    // An id covered here is looked up only among array rules, so a row for it in the other table
    // would have no effect in a validator that holds both.
    const Labels& u = UriLabels();
    // The one row filed under the root path.
    AddArrayRule(CFG_PARAM_MIX_ON_ONE_CHANNEL_1, CFG_PARAM_MIX_ON_ONE_CHANNEL_6, &ChannelsConfigurationValidator::ValidateMixOnOneChannel, u.R);
    // Two rules cover the same ports. With consecutive ids, port 3 is passed as position 2 to
    // ValidatePortSettings first and, if that returns zero, to the Arkuvane check with the same
    // position. The scopes differ in their second path, video here and operation below.
    AddArrayRule(CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6, &ChannelsConfigurationValidator::ValidatePortSettings, std::vector<Uri>{u.CR, u.V});
    AddArrayRule(CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6, &ChannelsConfigurationValidator::ValidatePortSettingsWithArkuvane, std::vector<Uri>{u.CR, u.O});
    // Twelve recorders give positions 0 to 11, so a function that indexes by position must not
    // treat it as a number counted from 1.
    AddArrayRule(CFG_PARAM_REC_DISKUSE_1, CFG_PARAM_REC_DISKUSE_12, &ChannelsConfigurationValidator::ValidateRecorderStorageAllocation, u.CI);
    // Players and recorders have separate runs of six and twelve, and primary and secondary
    // controllers are separate again. Each position restarts at 0 in its own run.
    AddArrayRule(CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_CTRL_6, &ChannelsControllersValidator::ValidatePlayerController, u.C);
    AddArrayRule(CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_CTRL_6, &ChannelsControllersValidator::ValidatePlayerSecondaryController, u.C);
    AddArrayRule(CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_CTRL_12, &ChannelsControllersValidator::ValidateRecorderController, u.C);
    AddArrayRule(CFG_PARAM_REC_SECONDARY_CTRL_1, CFG_PARAM_REC_SECONDARY_CTRL_12, &ChannelsControllersValidator::ValidateRecorderSecondaryController, u.C);
    // The same function is registered for all four controller runs. Position 2 may thus mean
    // player 3 or recorder 3, primary or secondary, and the arguments do not tell which. These
    // rows come after the specific controller rules, whose code is reported first if both would
    // fail.
    AddArrayRule(CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_CTRL_6, &ChannelsControllersValidator::ValidateUHDTV4KConstraints, std::vector<Uri>{u.C, u.V});
    AddArrayRule(CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_CTRL_12, &ChannelsControllersValidator::ValidateUHDTV4KConstraints, std::vector<Uri>{u.C, u.V});
    AddArrayRule(CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_CTRL_6, &ChannelsControllersValidator::ValidateUHDTV4KConstraints, std::vector<Uri>{u.C, u.V});
    AddArrayRule(CFG_PARAM_REC_SECONDARY_CTRL_1, CFG_PARAM_REC_SECONDARY_CTRL_12, &ChannelsControllersValidator::ValidateUHDTV4KConstraints, std::vector<Uri>{u.C, u.V});
    // Port numbers are parameters apart from the controllers, so these rules run when a port is
    // validated and not when its controller is.
    AddArrayRule(CFG_PARAM_PLAY_PORT_1, CFG_PARAM_PLAY_PORT_6, &ChannelsControllersValidator::ValidatePlayerControllerPortNumber, u.C);
    AddArrayRule(CFG_PARAM_PLAY_SECONDARY_PORT_1, CFG_PARAM_PLAY_SECONDARY_PORT_6, &ChannelsControllersValidator::ValidatePlayerSecondaryControllerPortNumber, u.C);
    AddArrayRule(CFG_PARAM_REC_PORT_1, CFG_PARAM_REC_PORT_12, &ChannelsControllersValidator::ValidateRecorderControllerPortNumber, u.C);
    AddArrayRule(CFG_PARAM_REC_SECONDARY_PORT_1, CFG_PARAM_REC_SECONDARY_PORT_12, &ChannelsControllersValidator::ValidateRecorderSecondaryControllerPortNumber, u.C);
    AddArrayRule(CFG_PARAM_PLAY_OSD_CTRLED_BY_1, CFG_PARAM_PLAY_OSD_CTRLED_BY_6, &ChannelsControllersValidator::ValidateOsdControl, u.CO);
    // Each multiviewer has a run of 18 cells and its own function, as the position names only the
    // cell: the fifth cell is position 4 in all four runs.
    AddArrayRule(CFG_PARAM_QS_GRIDVALUE_1, CFG_PARAM_QS_GRIDVALUE_18, &MultiviewerConfigurationValidator::ValidateGridCellForMultiviewer1, std::vector<Uri>{u.C, u.V, u.H});
    AddArrayRule(CFG_PARAM_QS2_GRIDVALUE_1, CFG_PARAM_QS2_GRIDVALUE_18, &MultiviewerConfigurationValidator::ValidateGridCellForMultiviewer2, std::vector<Uri>{u.C, u.V, u.H});
    AddArrayRule(CFG_PARAM_QS3_GRIDVALUE_1, CFG_PARAM_QS3_GRIDVALUE_18, &MultiviewerConfigurationValidator::ValidateGridCellForMultiviewer3, std::vector<Uri>{u.C, u.V, u.H});
    AddArrayRule(CFG_PARAM_QS4_GRIDVALUE_1, CFG_PARAM_QS4_GRIDVALUE_18, &MultiviewerConfigurationValidator::ValidateGridCellForMultiviewer4, std::vector<Uri>{u.C, u.V, u.H});
    // Delay, function and device are three runs over the same eight inputs, so position 0 means
    // input 1 in each of them.
    AddArrayRule(CFG_PARAM_DELAY_GPI_IN_1, CFG_PARAM_DELAY_GPI_IN_8, &GPIConfigurationValidator::ValidateDelay, u.G);
    AddArrayRule(CFG_PARAM_FUNCTION_GPI_IN_1, CFG_PARAM_FUNCTION_GPI_IN_8, &GPIConfigurationValidator::ValidateGPIFunction, u.G);
    // The device rule also lists the RS422 path, unlike the delay and function rules.
    AddArrayRule(CFG_PARAM_DEVICE_GPI_IN_1, CFG_PARAM_DEVICE_GPI_IN_8, &GPIConfigurationValidator::ValidateGPIDevice, std::vector<Uri>{u.G, u.CR});
    // Twelve entries for recorders here and six for players below; the two positions must not be
    // mixed up, as both functions take a plain unsigned number.
    AddArrayRule(CFG_PARAM_USERDEF_TC_REC_1, CFG_PARAM_USERDEF_TC_REC_12, &TimecodeConfigurationValidator::ValidateUserDefinedTC, std::vector<Uri>{u.V, u.C});
    AddArrayRule(CFG_PARAM_SD_VITC_CLEANVBI_PGM_1, CFG_PARAM_SD_VITC_CLEANVBI_PGM_6, &TimecodeConfigurationValidator::ValidateSDVITCCleanVBI, std::vector<Uri>{u.V, u.C});
}

} // namespace Qrv::Tavrolix::Configuration::Validation
