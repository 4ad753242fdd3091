// Parameter data and availability: the limits and default that apply to a
// parameter in the current configuration.

#include <algorithm>

#include "ParameterStore/BitrateCapabilities.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/StorageCapabilities.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChannelsControllersValidator.h"
#include "Validation/ParameterValidator.h"


namespace {

using Qrv::Tavrolix::Configuration::Validators::ChannelsConfigurationValidator;
using Qrv::Tavrolix::Configuration::Validators::ChannelsControllersValidator;

// Index of `id` in the run of `count` identifiers from `first`, or -1.
int InRun(CONFIGPARAM id, CONFIGPARAM first, unsigned count)
{
    // The upper bound is exclusive: with a count of 18, first + 17 gives 17 and first + 18 gives
    // -1. Callers therefore test for >= 0, because index 0 is a valid match.
    return id >= first && id < first + count ? static_cast<int>(id - first) : -1;
}

// A negative limit wraps modulo 2^32 with a 32-bit unsigned, so -400 is stored as 4294966896. Code
// that compares such a limit has to turn it back into an int first, or the minimum looks larger
// than the maximum.
constexpr unsigned Signed(int value) { return static_cast<unsigned>(value); }

// Sets both ends of a range that may be negative. The default is left alone, so a case that needs
// another default has to assign it separately.
void Limits(PARAMDESCRIPTOR& d, int minimum, int maximum)
{
    d.minimum = Signed(minimum);
    d.maximum = Signed(maximum);
}

// The screen's first grid cell when `id` is one of its 18 grid values.
CONFIGPARAM GridScreenFirst(CONFIGPARAM id)
{
    // Returning the first cell rather than a flag lets the caller subtract it from the identifier
    // to get the cell number within that screen.
    for (CONFIGPARAM const first :
         {CFG_PARAM_QS_GRIDVALUE_1, CFG_PARAM_QS2_GRIDVALUE_1, CFG_PARAM_QS3_GRIDVALUE_1, CFG_PARAM_QS4_GRIDVALUE_1})
        if (InRun(id, first, 18) >= 0)
            return first;
    // CFG_PARAM_NONE is the no-match marker that GetParamData tests before it treats the result as
    // the start of a grid.
    return CFG_PARAM_NONE;
}

} // namespace

namespace {

// Ties together the identifiers that belong to one screen, so that a grid cell can be judged
// against the layout stored for its own screen.
struct MultiviewerScreen
{
    CONFIGPARAM layout, firstValue, audioValue, audioLeftRight;
};

// The position in this array is the screen number. IsMultiviewerParameterAvailable compares it
// with the number of multiviewers, so the rows have to stay in screen order.
constexpr MultiviewerScreen Screens[] = {
    {CFG_PARAM_QS_GRIDLAYOUT, CFG_PARAM_QS_GRIDVALUE_1, CFG_PARAM_QS_AUDIOMONITORINGVALUE,
     CFG_PARAM_QS_AUDIOMONITORINGLEFTRIGHT},
    {CFG_PARAM_QS2_GRIDLAYOUT, CFG_PARAM_QS2_GRIDVALUE_1, CFG_PARAM_QS2_AUDIOMONITORINGVALUE,
     CFG_PARAM_QS2_AUDIOMONITORINGLEFTRIGHT},
    {CFG_PARAM_QS3_GRIDLAYOUT, CFG_PARAM_QS3_GRIDVALUE_1, CFG_PARAM_QS3_AUDIOMONITORINGVALUE,
     CFG_PARAM_QS3_AUDIOMONITORINGLEFTRIGHT},
    {CFG_PARAM_QS4_GRIDLAYOUT, CFG_PARAM_QS4_GRIDVALUE_1, CFG_PARAM_QS4_AUDIOMONITORINGVALUE,
     CFG_PARAM_QS4_AUDIOMONITORINGLEFTRIGHT},
};

// The screen (0 to 3) a multiviewer parameter belongs to, or -1 when `id`
// is not a multiviewer parameter.
int MultiviewerScreenOf(CONFIGPARAM id)
{
    // The bound has to match the number of rows in Screens; a further row would not be searched
    // without raising it.
    for (int s = 0; s < 4; ++s) {
        const MultiviewerScreen& screen = Screens[s];
        if (id == screen.layout || InRun(id, screen.firstValue, 18) >= 0 || id == screen.audioValue ||
            id == screen.audioLeftRight)
            return s;
    }
    // Identifiers in this range count as screen 0. The test relies on the enumerators staying
    // contiguous and in order, and it runs after the table so that a table match on another screen
    // wins.
    if (id >= CFG_PARAM_QS_ASPECTRATIODOWNCONVERT && id <= CFG_PARAM_QS_REDUCRATIO)
        return 0;
    return -1;
}

} // namespace

// Get supplies the value and the descriptor, and this method then overwrites those descriptor
// fields that depend on other parameters. Single identifiers are settled in the switch, numbered
// families in the chain of run tests after it. A field that no rule touches keeps what Get
// delivered.
CONFIGRETURNCODE CConfigControl::GetParamData(PARAM_DATA& data) const
{
    // The adjustments below build on what Get put into data, so a failed read is passed on before
    // they run.
    CONFIGRETURNCODE const code = Get(data);
    if (code != CFG_RC_OK)
        return code;
    // A descriptor whose dynamicLimits is anything but 1 has fixed limits and is returned exactly
    // as read.
    if (data.descriptor.dynamicLimits != 1)
        return CFG_RC_OK;

    PARAMDESCRIPTOR& d = data.descriptor;
    CONFIGPARAM const id = d.id;
    unsigned const P = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned const R = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    // Video standard 0 selects the first number of each pair below. Many of the pairs keep a 5 to
    // 6 ratio, such as 250 and 300 or 720000 and 864000, but not all do, so one number can't be
    // derived from the other in general.
    bool const pal = GetIntegerParameterValue(CFG_PARAM_VIDEO_STANDARD) == 0;
    unsigned const M = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    auto const value = [this](CONFIGPARAM p) { return GetIntegerParameterValue(p); };
    // Shared by the run tests below. Each test overwrites it, so inside a branch it holds the
    // zero-based index within the run that matched.
    int n = -1;

    switch (id) {
    case CFG_PARAM_VIDEO_MODE:
        d.defaultValue = 2;
        return CFG_RC_OK;
    case CFG_PARAM_MONITORING_J3_PLAYER_FORMAT:
        d.defaultValue = GetJ3PlayerFormatValidValue();
        return CFG_RC_OK;
    case CFG_PARAM_MONITORING_J4:
        d.defaultValue = GetJ4HighestValidValue();
        return CFG_RC_OK;
    case CFG_PARAM_MONITORING_J3_RECORDER_FORMAT:
        d.defaultValue = GetJ3RecorderFormatValidValue();
        return CFG_RC_OK;
    case CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT:
    case CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT: {
        bool first = false, second = false;
        if (id == CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT)
            GetJ3PlayerCharOUTValidValues(first, second);
        else
            GetJ3RecorderCharOUTValidValues(first, second);
        // The second flag decides alone: when it is true the default is 0, otherwise 1.
        d.defaultValue = second ? 0 : 1;
        return CFG_RC_OK;
    }
    case CFG_PARAM_HORIZONTAL_FINE_PHASE:
        // The range follows the phase type and includes negative numbers, hence Limits instead of
        // plain assignments.
        value(CFG_PARAM_PHASE_TYPE) == 1 ? Limits(d, -1000, 1000) : Limits(d, -400, 400);
        return CFG_RC_OK;
    case CFG_PARAM_HORIZONTAL_PHASE:
        value(CFG_PARAM_PHASE_TYPE) == 1 ? Limits(d, -12000, 15000) : Limits(d, -30000, 32000);
        return CFG_RC_OK;
    case CFG_PARAM_VIDEO_CODEC_CHOICE_1:
        // The order matters. Modes 5 and 4 are settled first, so the dual recorder test can only
        // affect the remaining modes. In mode 4, codec type 2 gives 18 and any other type gives 7.
        // When nothing applies, the default comes from slot 2 of the table for mode 0 and from
        // slot 3 otherwise.
        if (M == 5)
            d.defaultValue = 18;
        else if (M == 4)
            d.defaultValue = GetCodecType() == 2 ? 18 : 7;
        else if ((M == 3 && IsSPYV_6X_NotOn3G()) || IsCodecCfgDualRecSPyvOn3G(0xFFFFFFFFu))
            d.defaultValue = 7;
        else
            d.defaultValue = mpDefaultParamValues_U32[M == 0 ? 2 : 3];
        return CFG_RC_OK;
    case CFG_PARAM_HORIZONTAL_FILTER_1:
        GetHorizontalFilterParamData(data, 0);
        return CFG_RC_OK;
    case CFG_PARAM_BASE_CONFIG:
        d.defaultValue = mpDefaultParamValues_U32[0];
        return CFG_RC_OK;
    case CFG_PARAM_SPYV_REC_PRIVATE:
        d.defaultValue = GetSPYVRecDefaultValue();
        return CFG_RC_OK;
    case CFG_PARAM_VIDEO_3G_DUAL_MODE:
        // Picks a default by video mode first; for example mode 3 gives 5 with codec type 2 and 4
        // with other types, and modes below 3 give 0.
        d.defaultValue = M == 4   ? (HasXIPInterface() ? 6 : 5)
                         : M == 5 ? 6
                         : M == 3 ? (GetCodecType() == 2 ? 5 : 4)
                                  : 0;
        // Has to come after the choice by mode because it overrides it: with twin recording
        // enabled, mode 5 ends with 2 instead of 6.
        if (IsTrue(CFG_PARAM_VIDEO_3D_ENABLED) || IsTrue(CFG_PARAM_VIDEO_TWINREC_ENABLED))
            d.defaultValue = 2;
        return CFG_RC_OK;
    case CFG_PARAM_RS422_RESOURCE_1:
    case CFG_PARAM_RS422_RESOURCE_2:
    case CFG_PARAM_RS422_RESOURCE_3:
        // The three resources occupy slots 4 to 6 of the default table, so
        // CFG_PARAM_RS422_RESOURCE_2 reads slot 5. This needs consecutive identifiers. Slot 4 is
        // also the starting point for the controller defaults further down.
        d.defaultValue = mpDefaultParamValues_U32[4 + (id - CFG_PARAM_RS422_RESOURCE_1)];
        return CFG_RC_OK;
    case CFG_PARAM_HXQ_PREROLL:
        d.maximum = pal ? 125 : 150;
        return CFG_RC_OK;
    case CFG_PARAM_DEFAULT_GUARBAND_DURATION:
    case CFG_PARAM_OPERATOR1_DEFAULT_GUARBAND_DURATION:
    case CFG_PARAM_OPERATOR2_DEFAULT_GUARBAND_DURATION:
        d.defaultValue = pal ? 250 : 300;
        d.maximum = pal ? 3000 : 3600;
        return CFG_RC_OK;
    case CFG_PARAM_DEFAULT_CLIP_DURATION:
    case CFG_PARAM_OPERATOR1_DEFAULT_CLIP_DURATION:
    case CFG_PARAM_OPERATOR2_DEFAULT_CLIP_DURATION:
        d.defaultValue = pal ? 200 : 240;
        d.maximum = pal ? 720000 : 864000;
        return CFG_RC_OK;
    case CFG_PARAM_PREROLL_DURATION:
        d.maximum = pal ? 250 : 300;
        return CFG_RC_OK;
    case CFG_PARAM_POSTROLL_DURATION:
        d.defaultValue = pal ? 100 : 120;
        d.maximum = pal ? 30000 : 36000;
        return CFG_RC_OK;
    case CFG_PARAM_KEYWORD_FILENAME_POS_IN_LIST:
        // 0xFFFFFFFF marks an unknown number of keyword files, and the maximum then stays as read.
        // Otherwise positions count from zero, so 5 files give a maximum of 4.
        if (mNbKeywordFile_U32 != 0xFFFFFFFFu)
            d.maximum = mNbKeywordFile_U32 - 1u;
        return CFG_RC_OK;
    case CFG_PARAM_PUSH_TARGET:
    case CFG_PARAM_DEFAULT_COPY_MOVE:
        // The comparison result is itself the default: 1 when value 0 is refused and value 1 is
        // accepted, and 0 in the other cases, including when both are refused. Without a validator
        // both values are accepted, which also gives 0.
        d.defaultValue = GetParamValueAvailability(id, 0) != CFG_RC_OK && GetParamValueAvailability(id, 1) == CFG_RC_OK;
        return CFG_RC_OK;
    case CFG_PARAM_TIMELINE_MONO_PER_TRACK:
        // Both limits and the default are handed over together, since they depend jointly on the
        // number of mono channels.
        GetTimelineMonoPerTrackMetadata(value(CFG_PARAM_AUDIO_MONO_COUNT), d.minimum, d.maximum, d.defaultValue);
        return CFG_RC_OK;
    case CFG_PARAM_AUDIO_FX_DURATION:
    case CFG_PARAM_EFFECT_DURATION_FOR_TAKE:
    case CFG_PARAM_OPERATOR1_AUDIO_EFFECT_DURATION:
    case CFG_PARAM_OPERATOR2_AUDIO_EFFECT_DURATION:
    case CFG_PARAM_OPERATOR1_TAKE_EFFECT_DURATION:
    case CFG_PARAM_OPERATOR2_TAKE_EFFECT_DURATION:
        d.maximum = pal ? 1000 : 1200;
        return CFG_RC_OK;
    case CFG_PARAM_SWAP_AUDIO_MODE:
        // With other mono counts the default from the descriptor stands.
        if (IsEqual(CFG_PARAM_AUDIO_MONO_COUNT, 3) || IsEqual(CFG_PARAM_AUDIO_MONO_COUNT, 4))
            d.defaultValue = 1;
        return CFG_RC_OK;
    case CFG_PARAM_LIPSYNC_VALUE:
        pal ? Limits(d, -1990, 578) : Limits(d, -1662, 470);
        return CFG_RC_OK;
    case CFG_PARAM_PGM_PRV_MODE:
        d.defaultValue = IsEqual(CFG_PARAM_BASE_CONFIG, 2) ? 0 : 1;
        return CFG_RC_OK;
    case CFG_PARAM_HXQ_RECORDER:
        // The zero test keeps the unsigned subtraction from wrapping when there is no recorder.
        // With 4 recorders the default is 3, the last zero-based index. The maximum is fixed at 11
        // and doesn't follow the recorder count.
        d.defaultValue = R == 0 ? 0 : R - 1;
        d.maximum = 11;
        return CFG_RC_OK;
    case CFG_PARAM_GPI_TALLY_GUARBAND:
        d.maximum = pal ? 12500 : 18000;
        return CFG_RC_OK;
    case CFG_PARAM_FX_TRANSITION:
        d.maximum = pal ? 250 : 300;
        return CFG_RC_OK;
    case CFG_PARAM_EDIT_REC_LIST_RMT_CAM: {
        unsigned net = 0;
        // Get is used here instead of the value helper because it reports failure, and the failure
        // is passed to the caller. The data has already been filled by then, so the return code
        // has to be checked before the default is used.
        CONFIGRETURNCODE const read = Get(CFG_PARAM_NET_NUMBER, net);
        if (read != CFG_RC_OK)
            return read;
        d.defaultValue = net;
        return CFG_RC_OK;
    }
    case CFG_PARAM_EDIT_REC1_START_TC:
    case CFG_PARAM_EDIT_REC2_START_TC:
        d.defaultValue = pal ? 180000 : 215784;
        return CFG_RC_OK;
    case CFG_PARAM_EDIT_REC1_PREROLL:
    case CFG_PARAM_EDIT_REC2_PREROLL:
        d.defaultValue = pal ? 500 : 600;
        return CFG_RC_OK;
    case CFG_PARAM_EDIT_REC1_INSERT_BLACK_AT_TC:
    case CFG_PARAM_EDIT_REC1_DELETE_CONTENT_AT_TC:
    case CFG_PARAM_EDIT_REC2_INSERT_BLACK_AT_TC:
    case CFG_PARAM_EDIT_REC2_DELETE_CONTENT_AT_TC:
        d.defaultValue = pal ? 500 : 600;
        d.maximum = pal ? 179998 : 215998;
        return CFG_RC_OK;
    case CFG_PARAM_QS_GRIDLAYOUT:
    case CFG_PARAM_QS3_GRIDLAYOUT:
    case CFG_PARAM_QS4_GRIDLAYOUT:
        GetQuadGridLayoutParamData(d);
        return CFG_RC_OK;
    case CFG_PARAM_QS2_GRIDLAYOUT:
        GetQuadGridLayoutParamData(d);
        // Applied after the general layout rule, whose result it replaces when GetMultiviewer
        // gives 1 and the first screen uses layout 4.
        if (GetMultiviewer() == 1 && IsEqual(CFG_PARAM_QS_GRIDLAYOUT, 4))
            d.defaultValue = 1;
        return CFG_RC_OK;
    case CFG_PARAM_QS_AUDIOMONITORINGVALUE:
    case CFG_PARAM_QS2_AUDIOMONITORINGVALUE:
    case CFG_PARAM_QS3_AUDIOMONITORINGVALUE:
    case CFG_PARAM_QS4_AUDIOMONITORINGVALUE:
        // These are the numbers that GetQuadGridCellParamData gives to the first recorder (0) and
        // the first player (6), so without recorders the default moves to the player side.
        d.defaultValue = R == 0 ? 6 : 0;
        return CFG_RC_OK;
    case CFG_PARAM_HXQ_PROTOCOL:
        d.defaultValue = IsEqual(CFG_PARAM_HXQ_PORT, 7) ? 2 : 0;
        return CFG_RC_OK;
    case CFG_PARAM_NB_CONNECTIONS_HIRES:
        // The maximum is what this pool already holds plus what remains free: a value of 4 with 3
        // remaining gives 7. Using the remainder alone would put the current value itself out of
        // range.
        d.maximum = data.value + value(CFG_PARAM_REMAIN_CONNECTIONS_HIRES);
        return CFG_RC_OK;
    case CFG_PARAM_NB_CONNECTIONS_LONGGOP:
        d.maximum = data.value + value(CFG_PARAM_REMAIN_CONNECTIONS_LONGGOP);
        return CFG_RC_OK;
    case CFG_PARAM_NB_CONNECTIONS_LOWRES:
        d.maximum = data.value + value(CFG_PARAM_REMAIN_CONNECTIONS_LOWRES);
        return CFG_RC_OK;
    case CFG_PARAM_NB_CONNECTIONS_UNRESERVED:
        d.minimum = 6;
        d.defaultValue = 6;
        // The floor keeps the maximum from dropping below the minimum of 6: a value of 2 with 1
        // remaining would give 3, and 6 is used instead.
        d.maximum = std::max(6u, data.value + value(CFG_PARAM_REMAIN_CONNECTIONS_UNRESERVED));
        return CFG_RC_OK;
    case CFG_PARAM_GIGABIT_PHICAL_INTERFACE:
        GetGbePhysicalInterfaceParamData(data);
        return CFG_RC_OK;
    case CFG_PARAM_DORAM_MODE:
        d.defaultValue = 0;
        return CFG_RC_OK;
    case CFG_PARAM_OPERATOR2_AUTOMAKECLIP_CAMA:
        d.defaultValue = 0;
        return CFG_RC_OK;
    case CFG_PARAM_LOOP_BUTTON_BEHAVIOR:
    case CFG_PARAM_OPERATOR1_LOOP_BUTTON_BEHAVIOR: {
        unsigned const chassis = value(CFG_PARAM_CHASSIS_TYPE);
        d.defaultValue = chassis >= 14 && chassis <= 18 ? 2 : 1;
        return CFG_RC_OK;
    }
    case CFG_PARAM_GENLOCK_PHASE:
        d.defaultValue = 0;
        pal ? Limits(d, -5400000, 5400000) : Limits(d, -4504500, 4504500);
        return CFG_RC_OK;
    case CFG_PARAM_OPERATOR1_INPUT_COUNT:
        // With dual operation enabled the limits follow the recorder count R; otherwise the fixed
        // range 0 to 12 applies.
        if (IsEqual(CFG_PARAM_DUAL_PYV_ENABLED, 1)) {
            if (R < 2) {
                // With 0 or 1 recorder there is nothing to divide, so minimum, maximum and default
                // collapse to R. This also keeps R - 1 below from wrapping.
                d.minimum = d.maximum = d.defaultValue = R;
            } else {
                // The range 1 to R - 1 leaves at least one recorder for each operator, and the
                // default gives the odd one to operator 1. With 5 recorders the range is 1 to 4
                // and the default is 3.
                d.minimum = 1;
                d.maximum = R - 1;
                d.defaultValue = (R + 1) / 2;
            }
        } else {
            d.minimum = 0;
            d.maximum = 12;
            d.defaultValue = 1;
        }
        return CFG_RC_OK;
    case CFG_PARAM_COLOR_GAMUT:
        d.minimum = 0;
        d.maximum = 3;
        d.defaultValue = M == 0 ? 2 : 0;
        return CFG_RC_OK;
    case CFG_PARAM_THIRD_CHIP_BITRATE: {
        // A codec choice other than 0 or 1 leaves the limits and the default as read.
        unsigned const choice = value(CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1);
        if (choice == 0) {
            d.defaultValue = 3000;
            d.minimum = 3000;
            d.maximum = 5000;
        } else if (choice == 1) {
            d.defaultValue = 1500;
            d.minimum = 1000;
            d.maximum = 4000;
        }
        return CFG_RC_OK;
    }
    // Identifiers handled above have already returned, so the run tests below see only the rest. A
    // single member of a family can thus have its own case above and override the family rule.
    default:
        break;
    }

    // The default is looked up from codec choice 1, the video mode and the standard for whichever
    // of the 12 entries is asked, so they share one default. Any nonzero standard is passed on as
    // 1.
    if ((n = InRun(id, CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, 12)) >= 0) {
        d.minimum = 0;
        d.maximum = 1768;
        d.defaultValue = Qrv::Tavrolix::Configuration::Capabilities::Bitrate(this)
                             .GetBitRateData(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(
                                                 value(CFG_PARAM_VIDEO_CODEC_CHOICE_1)),
                                             static_cast<CFG_VALUE_VIDEO_MODE>(M),
                                             static_cast<CFG_VALUE_VIDEO_STANDARD>(pal ? 0u : 1u))
                             .defaultValue;
    } else if ((n = InRun(id, CFG_PARAM_RECORDED_VIDEO_LINES_1, 12)) >= 0) {
        // Codec choices not listed for the active standard keep the default from the descriptor.
        unsigned const c = value(CFG_PARAM_VIDEO_CODEC_CHOICE_1);
        if (pal) {
            if (c == 0 || c == 1 || c == 3)
                d.defaultValue = 4;
            else if (c == 2)
                d.defaultValue = 6;
        } else {
            if (c == 0 || c == 1)
                d.defaultValue = 2;
            else if (c == 2)
                d.defaultValue = 3;
            else if (c == 3)
                d.defaultValue = 1;
        }
    } else if ((n = InRun(id, CFG_PARAM_PLAY_CTRL_1, 6)) >= 0 || (n = InRun(id, CFG_PARAM_REC_CTRL_1, 12)) >= 0) {
        // Indexed by the resource number, so resource 2 proposes controller 5. Entry 0 is a filler
        // that keeps the index equal to the resource; the range test below does not let it be
        // read.
        static constexpr unsigned ControllerOfResource[] = {0, 1, 5, 6, 7, 9, 2, 4, 12, 3};
        unsigned const resource = mpDefaultParamValues_U32[4];
        if (resource >= 1 && resource <= 9)
            d.defaultValue = ControllerOfResource[resource];
        // Tells the two families apart by identifier order, which requires the player controllers
        // to be numbered below CFG_PARAM_REC_CTRL_1.
        bool const player = id < CFG_PARAM_REC_CTRL_1;
        auto const rule = player ? &ChannelsControllersValidator::ValidatePlayerController
                                 : &ChannelsControllersValidator::ValidateRecorderController;
        // The proposal is the same for each channel, so it is checked against the channel's own
        // rule. A nonzero result is a refusal and the default falls back to 0.
        if (rule(*this, static_cast<unsigned>(n), d.defaultValue) != 0)
            d.defaultValue = 0;
    } else if (InRun(id, CFG_PARAM_PLAY_PORT_1, 6) >= 0) {
        d.defaultValue = GetDefaultControllerPortValue(id, CFG_PARAM_PLAY_PORT_1, CFG_PARAM_PLAY_CTRL_1);
    } else if (InRun(id, CFG_PARAM_REC_PORT_1, 12) >= 0) {
        d.defaultValue = GetDefaultControllerPortValue(id, CFG_PARAM_REC_PORT_1, CFG_PARAM_REC_CTRL_1);
    } else if (InRun(id, CFG_PARAM_PLAY_SECONDARY_PORT_1, 6) >= 0 || InRun(id, CFG_PARAM_REC_SECONDARY_PORT_1, 12) >= 0) {
        // The controller that owns a secondary port has an identifier exactly 100 lower.
        // IsParamAvailable relies on the same distance, so renumbering one family without the
        // other breaks both methods.
        d.defaultValue = GetControllerPortDefaultValue(static_cast<CONFIGPARAM>(id - 100));
    } else if ((n = InRun(id, CFG_PARAM_REC_DISKUSE_1, 12)) >= 0) {
        d.minimum = 0;
        d.maximum = 100;
        // The distribution is worked out for the current recorder count and then indexed by this
        // entry's position, which can run from 0 to 11, so the result has to be indexable over
        // that span.
        d.defaultValue = Qrv::Tavrolix::Configuration::Capabilities::RecorderStorageDistribution(R)[n];
    } else if ((n = InRun(id, DEPRECATED_CFG_PARAM_REC_TYPE_1, 12)) >= 0) {
        d.defaultValue = GetRecType(value(CFG_PARAM_SPYV_REC_PRIVATE), static_cast<unsigned>(n));
    } else if ((n = InRun(id, CFG_PARAM_MIX_ON_ONE_CHANNEL_1, 6)) >= 0) {
        // Asks the validator whether value 1 would be accepted on this channel. A result of 0
        // means accepted, and mixing then becomes the default.
        d.defaultValue =
            ChannelsConfigurationValidator::ValidateMixOnOneChannel(*this, static_cast<unsigned>(n), 1) != 0 ? 0 : 1;
    } else if ((n = InRun(id, CFG_PARAM_EDITREC_REC_CONTROL_PGM_1, 6)) >= 0) {
        // Starts from the descriptor's default, so that default survives when the helper doesn't
        // write a new one.
        unsigned def = d.defaultValue;
        GetDefaultValueForEditRecCtl(id, static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + n),
                                     static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_SECONDARY_CTRL_1 + n), def);
        d.defaultValue = def;
        d.maximum = R;
    } else if ((n = InRun(id, CFG_PARAM_DEVICE_GPI_IN_1, 8)) >= 0) {
        // Defaults 0 to 3 need a player count above them. With 2 players a default of 1 stays,
        // while a default of 2 becomes 23.
        if (d.defaultValue <= 3 && P <= d.defaultValue)
            d.defaultValue = 23;
    } else if ((n = InRun(id, CFG_PARAM_PORT_GPI_IN_1, 8)) >= 0) {
        unsigned device = 0;
        // The port default depends on the device stored at the same position, so input 3 reads
        // device 3. Devices 10 to 16 give 1 and others 0; a failed read is returned to the caller.
        CONFIGRETURNCODE const read = Get(static_cast<CONFIGPARAM>(CFG_PARAM_DEVICE_GPI_IN_1 + n), device);
        if (read != CFG_RC_OK)
            return read;
        d.defaultValue = device >= 10 && device <= 16 ? 1 : 0;
    } else if (InRun(id, CFG_PARAM_DELAY_GPI_IN_1, 8) >= 0 || InRun(id, CFG_PARAM_ADVANCE_GPI_OUT_1, 8) >= 0 ||
               InRun(id, CFG_PARAM_OUT_PULSE_GPI_IN_1, 8) >= 0) {
        d.maximum = pal ? 100 : 120;
    } else if (InRun(id, CFG_PARAM_SD_VITC_TC_PGM_1, 6) >= 0) {
        if (M == 0) {
            d.maximum = 4;
        } else {
            // Outside mode 0 the maximum shrinks from 4 to 1. A stored value of 3 is then out of
            // range, and only in that situation is the default forced to 1; a stored 0 or 1 leaves
            // the default alone.
            d.maximum = 1;
            if (data.value > 1)
                d.defaultValue = 1;
        }
    } else if (InRun(id, CFG_PARAM_SD_VITC_LINE_PGM_1, 6) >= 0 || InRun(id, CFG_PARAM_VITC_LINE_REC_1, 12) >= 0) {
        d.defaultValue = pal ? 19 : 14;
        pal ? Limits(d, 6, 20) : Limits(d, 10, 18);
    } else if (InRun(id, CFG_PARAM_USERDEF_TC_REC_1, 12) >= 0) {
        d.defaultValue = M != 0 ? 1 : 0;
    } else if (CONFIGPARAM const first = GridScreenFirst(id); first != CFG_PARAM_NONE) {
        // The start of the matched screen is passed along, because the cell number is the distance
        // from it.
        GetQuadGridCellParamData(first, d);
    } else if (InRun(id, CFG_PARAM_AUDIO_MONITORING_TYPE_1, 4) >= 0) {
        d.defaultValue = P > 0 ? 0 : 256;
    } else if ((n = InRun(id, CFG_PARAM_OPERATOR1_AUTOMAKECLIP_CAMA, 8)) >= 0) {
        unsigned const k = static_cast<unsigned>(n);
        // Operator 1 has the first inputs, and the last recorder is left at 0 by the k + 1 test.
        // With an input count of 3, 4 recorders give 1 for indexes 0 to 2, but 3 recorders give 1
        // only for 0 and 1.
        d.defaultValue = value(CFG_PARAM_OPERATOR1_INPUT_COUNT) > k && R > k + 1 ? 1 : 0;
    } else if ((n = InRun(id, CFG_PARAM_OPERATOR2_AUTOMAKECLIP_CAMA, 8)) >= 1) {
        unsigned const k = static_cast<unsigned>(n);
        // The complement for operator 2: inputs from operator 1's count up to the last recorder.
        // With a count of 2 and 4 recorders, indexes 2 and 3 get 1. Index 0 was already settled in
        // the switch, which is why the run test starts at 1.
        d.defaultValue = value(CFG_PARAM_OPERATOR1_INPUT_COUNT) <= k && R >= k + 1 ? 1 : 0;
    }
    // An identifier that matches no rule still succeeds, with the descriptor as Get delivered it.
    return CFG_RC_OK;
}

// Tests run from specific to general: exact identifiers in the switch, then ranges and runs, then
// a final answer of available. A range may therefore cover an identifier that has its own case,
// and the case wins. Moving a range test above the switch would change that.
bool CConfigControl::IsParamAvailable(CONFIGPARAM id) const
{
    if (!IsParameterIdentifierValid(id))
        return false;

    auto const value = [this](CONFIGPARAM p) { return GetIntegerParameterValue(p); };
    // The fallback of a rule that does not hold: a stored value that fails
    // its check keeps the parameter in view so that it can be corrected.
    auto const F = [this](CONFIGPARAM p) { return CheckParamValue(p) != CFG_RC_OK; };
    // The stored value is checked only when the rule itself fails. Cases that return a plain
    // condition lack this fallback, so a stored value that fails its check doesn't bring those
    // parameters back into view.
    auto const orF = [&](bool holds) { return holds || F(id); };
    unsigned const M = value(CFG_PARAM_VIDEO_MODE);
    unsigned const K = value(CFG_PARAM_CHASSIS_TYPE);
    unsigned const R = value(CFG_PARAM_NB_RECORDER);
    unsigned const P = value(CFG_PARAM_NB_PLAYER);
    bool const D = IsEqual(CFG_PARAM_DUAL_PYV_ENABLED, 1);
    // Value 7 of the dual mode parameter gates the network address groups at the end of this
    // method.
    bool const IP = IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7);
    auto const G1 = [this] { return GetCodecType() == 1; };
    auto const G2 = [this] { return GetCodecType() == 2; };
    auto const K1617 = [K] { return K == 16 || K == 17; };
    unsigned const base = value(CFG_PARAM_BASE_CONFIG);
    bool const automakeBase = base == 0 || base == 1 || base == 2 || base == 5;
    auto const dhcp = [this](unsigned mode) { return IsEqual(CFG_PARAM_NETWORK_PORT_DHCP_MODE, mode); };
    // The two flags are separate comparisons. If the stored value is neither 0 nor 1 both are
    // false, and the address groups that depend on them are hidden.
    bool const nat = IsEqual(CFG_PARAM_NETWORK_PORT_NATING_ENABLED, 1);
    bool const noNat = IsEqual(CFG_PARAM_NETWORK_PORT_NATING_ENABLED, 0);
    // With long GOP playout the count stays visible while it is nonzero, so that it can still be
    // set back to 0.
    auto const spyvCount = [&](CONFIGPARAM count) {
        return !IsPlayoutLongGop() || value(count) != 0;
    };
    // With long GOP playout the speed is shown only when the stored camera count fails its check.
    auto const spyvSpeed = [&](CONFIGPARAM count) { return !IsPlayoutLongGop() || F(count); };
    // Three steps in order: a failing 3G setting is shown whatever else holds; long GOP playout
    // then hides it unless the camera count fails its check; what is left needs video mode 1 or 2
    // and a chassis type other than 5.
    auto const spyvOn3G = [&](CONFIGPARAM on3G, CONFIGPARAM count) {
        if (F(on3G))
            return true;
        if (IsPlayoutLongGop() && !F(count))
            return false;
        return (M == 1 || M == 2) && K != 5;
    };
    // Taken from the hardware object, not from the chassis type parameter used for K. It hides the
    // whole second camera group on chassis 13, even when a stored value fails its check.
    bool const notChassis13 = Hardware().GetChassis() != 13;
    int n = -1;

    switch (id) {
    case CFG_PARAM_ASPECT_RATIO:
        return orF(G1() && M != 0);
    case CFG_PARAM_MONITORING_J1:
    case CFG_PARAM_MONITORING_J3_PLAYER_FORMAT:
    case CFG_PARAM_MONITORING_J4:
    case CFG_PARAM_EDGE_ENHANCER:
    case CFG_PARAM_MONITORING_J3_RECORDER_FORMAT:
    case CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT:
    case CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT:
        return orF(G1());
    case CFG_PARAM_HORIZONTAL_FINE_PHASE:
        return M != 0 && !G2();
    case CFG_PARAM_PHASE_TYPE:
    case CFG_PARAM_HORIZONTAL_PHASE:
    case CFG_PARAM_SPLIT_SCREEN_TRACKING:
        return !G2();
    case CFG_PARAM_AUDIO_FULL_SCALE:
        return G1();
    case CFG_PARAM_REC_AUTOSTART:
        return !(IsModePyv() && IsTrue(CFG_PARAM_REC_AUTOSTART));
    case CFG_PARAM_SAMPLE_RATE_CONVERTER:
        return !IsEqual(CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 0);
    case CFG_PARAM_VIDEO_3G_DUAL_MODE:
        return Is3GDualCablingAvailable();
    case CFG_PARAM_DEFAULT_GUARBAND_DURATION:
    case CFG_PARAM_DEFAULT_CLIP_DURATION:
    case CFG_PARAM_CUE_POINT_MODE:
    case CFG_PARAM_FREEZE_ON_CUE_POINT:
    case CFG_PARAM_CONFIRM_DELETE:
    case CFG_PARAM_AUTONAME_CLIP:
    case CFG_PARAM_RECALL_CLIP_TOGGLE:
    case CFG_PARAM_LOOP_BUTTON_BEHAVIOR:
    case CFG_PARAM_BROWSE_BUTTON_FUNCTION:
    case CFG_PARAM_ADV_AUDIO_EDITING_ENABLE:
    case CFG_PARAM_PLAYLIST_LOOP:
    case CFG_PARAM_SECOND_LEVER_RANGE:
        // Counterpart of the operator parameters below that use the same fallback with D. Normally
        // either the common setting or the operator ones are shown, but a stored value that fails
        // its check stays visible in both states.
        return orF(!D);
    case CFG_PARAM_INTERNAL_LOOP_MODE:
        return K < 14 || K > 18;
    case CFG_PARAM_PUSH_SERIAL_1:
    case CFG_PARAM_PUSH_SERIAL_2:
    case CFG_PARAM_VIDEO_FX_DURATION:
    case CFG_PARAM_AUDIO_FX_LOCK_TO_VIDEO:
    case CFG_PARAM_DEFAULT_PLST_SPEED:
    case CFG_PARAM_INSERT_IN_PLAYLIST_MODE:
    case CFG_PARAM_LOAD_PLAYLIST_MODE:
    case CFG_PARAM_NATIVE_SPYV_SPEED_INSERTION:
    case CFG_PARAM_DEFAULT_EXTEND_SPLIT_DURATION:
    case CFG_PARAM_EFFECT_DURATION_FOR_TAKE:
    case CFG_PARAM_LEVER_ENGAGE_MODE:
        return !D;
    case CFG_PARAM_TIMELINE_RECEIVE_PAGE:
        return IsTimelineAvailable();
    case CFG_PARAM_TIMELINE_MONO_PER_TRACK:
        return orF(IsTimelineAvailable());
    case CFG_PARAM_AUDIO_FX_DURATION:
        // A duration locked to the video effect can't be set on its own, so the lock hides it. The
        // operator versions below follow the same pattern with their own lock.
        return !D && !IsEqual(CFG_PARAM_AUDIO_FX_LOCK_TO_VIDEO, 1);
    case CFG_PARAM_HXQ_PROTOCOL:
        return orF(!IsPlayoutLongGop());
    case CFG_PARAM_DOWNCONVERTED_OUTPUT:
        return IsPaintTargetOSDMonitoringAvailable();
    case CFG_PARAM_DORAM_IP_ADDRESS:
    case CFG_PARAM_DORAM_AUTOMARK:
        return !IsEqual(CFG_PARAM_DORAM_MODE, 3);
    case CFG_PARAM_DORAM_DEFAULT_TOOL:
        return !IsEqual(CFG_PARAM_DORAM_MODE, 2) && !IsEqual(CFG_PARAM_DORAM_MODE, 3);
    case CFG_PARAM_PUSH_TARGET_CODEC:
    case CFG_PARAM_COPY_TARGET_CODEC:
        return IsTrue(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1);
    case CFG_PARAM_NB_CONNECTIONS_HIRES:
        return IsGbeBoardDetected();
    case CFG_PARAM_NB_CONNECTIONS_LOWRES:
    case CFG_PARAM_NB_CONNECTIONS_UNRESERVED:
    case CFG_PARAM_GIGABIT_PRIORITIZATION_MODE:
        // Without the board the parameter remains visible as long as it differs from its default,
        // so it can be reset.
        return IsGbeBoardDetected() || !IsEqualToDefaultValue(id);
    case CFG_PARAM_GIGABIT_PHICAL_INTERFACE:
        // Shown for a nonzero revision, or when the validator refuses the value stored now.
        return !IsEqual(CFG_PARAM_KJX_REVISION, 0) || GetParamValueAvailability(id, value(id)) != CFG_RC_OK;
    case CFG_PARAM_VIDEO_TWINREC_ENABLED: {
        // An enabled setting stays visible even if the configuration no longer supports it;
        // otherwise it could not be switched off. The remaining conditions matter only while it is
        // 0.
        if (value(id) != 0)
            return true;
        unsigned const codecs = value(CFG_PARAM_NB_PHYSICAL_CODEC);
        return K != 3 && (codecs == 4 || codecs == 6) && base == 4 && !IsPlayoutLongGop();
    }
    case CFG_PARAM_SD_AUTOSENSE_ENABLED: {
        if (value(id) != 0)
            return true;
        unsigned const revision = value(CFG_PARAM_KJX_REVISION);
        return G1() && (revision == 1 || revision == 2) && K != 5 && K != 10 && (M == 1 || M == 2);
    }
    case CFG_PARAM_GIGABIT_LINK_AGGREGATION:
        return orF(K != 5 && K != 10);
    case CFG_PARAM_OPERATOR1_VIDEO_EFFECT_DURATION:
    case CFG_PARAM_OPERATOR1_TAKE_EFFECT_DURATION:
    case CFG_PARAM_OPERATOR2_VIDEO_EFFECT_DURATION:
    case CFG_PARAM_OPERATOR2_TAKE_EFFECT_DURATION:
    case CFG_PARAM_OPERATOR1_AUDIO_EFFECT_LOCKED_TO_VIDEO:
    case CFG_PARAM_OPERATOR2_AUDIO_EFFECT_LOCKED_TO_VIDEO:
    case CFG_PARAM_OPERATOR1_DEFAULT_PLAYLIST_SPEED:
    case CFG_PARAM_OPERATOR1_PLAYLIST_INSERT_MODE:
    case CFG_PARAM_OPERATOR1_PLAYLIST_LOAD_MODE:
    case CFG_PARAM_OPERATOR2_DEFAULT_PLAYLIST_SPEED:
    case CFG_PARAM_OPERATOR2_PLAYLIST_INSERT_MODE:
    case CFG_PARAM_OPERATOR2_PLAYLIST_LOAD_MODE:
    case CFG_PARAM_OPERATOR1_NATIVE_SPYV_SPEED_INSERTION:
    case CFG_PARAM_OPERATOR2_NATIVE_SPYV_SPEED_INSERTION:
    case CFG_PARAM_OPERATOR1_EXTEND_SPLIT_DURATION:
    case CFG_PARAM_OPERATOR2_EXTEND_SPLIT_DURATION:
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_1:
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_2:
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_1:
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_2:
    case CFG_PARAM_OPERATOR1_LEVER_ENGAGE_MODE:
    case CFG_PARAM_OPERATOR2_LEVER_ENGAGE_MODE:
    case CFG_PARAM_OPERATOR1_INPUT_COUNT:
        return D;
    case CFG_PARAM_OPERATOR1_AUDIO_EFFECT_DURATION:
        return D && !IsEqual(CFG_PARAM_OPERATOR1_AUDIO_EFFECT_LOCKED_TO_VIDEO, 1);
    case CFG_PARAM_OPERATOR2_AUDIO_EFFECT_DURATION:
        return D && !IsEqual(CFG_PARAM_OPERATOR2_AUDIO_EFFECT_LOCKED_TO_VIDEO, 1);
    case CFG_PARAM_OPERATOR1_ADVANCED_AUDIO_EDITING_ENABLED:
    case CFG_PARAM_OPERATOR2_ADVANCED_AUDIO_EDITING_ENABLED:
    case CFG_PARAM_OPERATOR1_MARK_CUE_POINT_MODE:
    case CFG_PARAM_OPERATOR1_FREEZE_ON_CUE_POINT:
    case CFG_PARAM_OPERATOR2_RECALL_CLIP_TOGGLE:
    case CFG_PARAM_OPERATOR1_CONFIRM_DELETE:
    case CFG_PARAM_OPERATOR2_CONFIRM_DELETE:
    case CFG_PARAM_OPERATOR1_SECOND_LEVER_RANGE:
    case CFG_PARAM_OPERATOR2_SECOND_LEVER_RANGE:
    case CFG_PARAM_OPERATOR1_PLAYLIST_LOOP:
    case CFG_PARAM_OPERATOR2_PLAYLIST_LOOP:
    case CFG_PARAM_OPERATOR1_BROWSE_BUTTON_FUNCTION:
    case CFG_PARAM_OPERATOR2_BROWSE_BUTTON_FUNCTION:
        return orF(D);
    case CFG_PARAM_TIMELINE_OPERATOR:
        return D && IsTimelineAvailable();
    case CFG_PARAM_DUAL_PYV_ENABLED:
        // Both halves have to hold. The base configuration has to be 0 or 2, or the stored value
        // has to fail its check. An enabled PYVZUB control hides the parameter unless it is
        // already nonzero, so that it can still be turned off.
        return (base == 0 || base == 2 || F(id)) && (!IsPYVZUBCtrlEnabled() || value(id) != 0);
    case CFG_PARAM_SPYV_REC_CAMERA_COUNT:
        return spyvCount(id);
    case CFG_PARAM_SPYV_REC_SPEED:
        return spyvSpeed(CFG_PARAM_SPYV_REC_CAMERA_COUNT);
    case CFG_PARAM_SPYV_REC_ON_3G_SDI:
        return spyvOn3G(id, CFG_PARAM_SPYV_REC_CAMERA_COUNT);
    case CFG_PARAM_SPYV_REC_PARITY:
        // A failing camera count lifts the long GOP restriction but not the mode rule: the parity
        // is still shown in mode 0 only.
        if (IsPlayoutLongGop() && !F(CFG_PARAM_SPYV_REC_CAMERA_COUNT))
            return false;
        return M == 0;
    case CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT:
        return notChassis13 && spyvCount(id);
    case CFG_PARAM_SECOND_SPYV_REC_SPEED:
        return notChassis13 && spyvSpeed(CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT);
    case CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI:
        return notChassis13 && spyvOn3G(id, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT);
    case CFG_PARAM_GENLOCK_INPUT:
    case CFG_PARAM_GENLOCK_PHASE:
    case CFG_PARAM_MONITORING_CHAROUT:
        return orF(G2());
    case CFG_PARAM_UHD_FORMAT:
        return G2() && (M == 4 || M == 5 || IsUpscalingPlayerUHD4KOn1080PConfig());
    case CFG_PARAM_SHV_FORMAT:
        return M == 5 && G2();
    case CFG_PARAM_EXTERNAL_OSD_PROTOCOL:
        return GetFeatures().IsExternalOSDLumDexAvailable();
    case CFG_PARAM_EXTERNAL_OSD_LUM_DEX_MULTICAST_ADDRESS:
    case CFG_PARAM_EXTERNAL_OSD_LUM_DEX_STARTING_PORT:
        // The address and port have a meaning only once protocol 1 is selected, so selecting
        // another protocol hides them.
        return GetFeatures().IsExternalOSDLumDexAvailable() && IsEqual(CFG_PARAM_EXTERNAL_OSD_PROTOCOL, 1);
    case CFG_PARAM_VIDEO_PLAYER_RESOLUTION:
        return UsingVideoPlayerResolutionAvailable();
    case CFG_PARAM_UTC_OFFSET_TIME:
    case CFG_PARAM_UTC_OFFSET_ENABLED:
    case CFG_PARAM_TIMECODE_SOURCE:
        return IsEqual(CFG_PARAM_GENLOCK_INPUT, 5);
    case CFG_PARAM_NETWORK_PORT_NATING_ENABLED:
        return Hardware().YondIPConnected();
    case CFG_PARAM_NETWORK_PORT_DHCP_MODE:
        return IP && K >= 14 && K <= 18;
    case CFG_PARAM_TEVO_INTERFACE_A1_IP_ADDRESS:
    case CFG_PARAM_TEVO_INTERFACE_A1_MASK_ADDRESS:
        return GetFeatures().AreA1PortsIPConfigAvailable() && K1617();
    case CFG_PARAM_TEVO_INTERFACE_B2_IP_ADDRESS:
    case CFG_PARAM_TEVO_INTERFACE_B2_MASK_ADDRESS:
        return GetFeatures().AreB2PortsIPConfigAvailable() && K1617();
    case CFG_PARAM_QS_ASPECTRATIODOWNCONVERT:
    case CFG_PARAM_TEVO_INTERFACE_B2_GATEWAY_ADDRESS:
        return false;
    default:
        break;
    }

    // Range tests like this one depend on the order of the enumerators. An identifier inserted
    // between the two ends takes on the rule unless it has its own case in the switch.
    if (id >= CFG_PARAM_HXQ_ONOFF && id <= CFG_PARAM_HXQ_DIAL_SPEED)
        return orF(!IsPlayoutLongGop());
    if (id >= CFG_PARAM_OPERATOR1_RECALL_CLIP_TOGGLE && id <= CFG_PARAM_OPERATOR2_FREEZE_ON_CUE_POINT)
        return orF(D);
    if (id >= CFG_PARAM_OPERATOR1_LOOP_BUTTON_BEHAVIOR && id <= CFG_PARAM_OPERATOR2_AUTONAME_CLIP)
        return orF(D);
    if (id >= CFG_PARAM_TEVO_INTERFACE_A1_GATEWAY_ADDRESS && id <= CFG_PARAM_TEVO_INTERFACE_B1_GATEWAY_ADDRESS)
        return false;
    if (InRun(id, CFG_PARAM_SD_VITC_TC_PGM_1, 6) >= 0 || InRun(id, CFG_PARAM_SD_VITC_UB_PGM_1, 6) >= 0 ||
        InRun(id, CFG_PARAM_SD_VITC_LINE_PGM_1, 6) >= 0 || InRun(id, CFG_PARAM_SD_VITC_CLEANVBI_PGM_1, 6) >= 0 ||
        InRun(id, CFG_PARAM_SMPTE334_SD_OUT_PGM_1, 6) >= 0)
        return G1();
    if (InRun(id, CFG_PARAM_PLAY_PORT_1, 6) >= 0 || InRun(id, CFG_PARAM_PLAY_SECONDARY_PORT_1, 6) >= 0 ||
        InRun(id, CFG_PARAM_REC_PORT_1, 12) >= 0 || InRun(id, CFG_PARAM_REC_SECONDARY_PORT_1, 12) >= 0)
        return value(static_cast<CONFIGPARAM>(id - 100)) > 1;
    if (InRun(id, CFG_PARAM_MIX_ON_ONE_CHANNEL_1, 6) >= 0) {
        // A failing value is shown before any other rule is tried. After that, mode 3 with codec
        // type 1 hides the parameter, even when mixing is switched on with an accepted value.
        if (F(id))
            return true;
        if (M == 3 && G1())
            return false;
        AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed{};
        unsigned factor = 0;
        bool pingPong = false, dual = false, uhd = false;
        // Several results come back together, but only the allowed mix module is used here. Values
        // 1 and 2 show the parameter, and a setting that is already on stays visible.
        GetCodecMode(0, allowed, factor, pingPong, dual, uhd);
        unsigned const mix = static_cast<unsigned>(allowed);
        return mix == 1 || mix == 2 || value(id) != 0;
    }
    // One entry per recorder: with 4 recorders, indexes 0 to 3 are shown. The common family needs
    // dual operation off, and the operator families below need it on.
    if ((n = InRun(id, CFG_PARAM_AUTOMAKECLIP_CAMA, 12)) >= 0)
        return static_cast<unsigned>(n) < R && automakeBase && !D;
    if ((n = InRun(id, CFG_PARAM_OPERATOR1_AUTOMAKECLIP_CAMA, 12)) >= 0 ||
        (n = InRun(id, CFG_PARAM_OPERATOR2_AUTOMAKECLIP_CAMA, 12)) >= 0)
        return static_cast<unsigned>(n) < R && automakeBase && D;
    // Placed after the switch, so a multiviewer identifier with its own case doesn't get here.
    if (MultiviewerScreenOf(id) >= 0)
        return IsMultiviewerParameterAvailable(id);
    // On an intra-only configuration an entry is shown only while it differs from its default.
    if (InRun(id, CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 6) >= 0)
        return !IsIntraOnly() || !IsEqualToDefaultValue(id);
    // The six entries are judged by the check of the first one, so they appear and disappear
    // together.
    if (InRun(id, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 6) >= 0)
        return F(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1);
    if (InRun(id, CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 6) >= 0)
        return IsLowResAvailable();
    if ((n = InRun(id, CFG_PARAM_TALLY_UMD_OVERWRITE_ENABLED_FOR_PLAYER_1, 6)) >= 0)
        return static_cast<unsigned>(n) < P;
    if ((n = InRun(id, CFG_PARAM_TALLY_UMD_OVERWRITE_ENABLED_FOR_RECORDER_1, 12)) >= 0)
        return static_cast<unsigned>(n) < R;
    if ((n = InRun(id, CFG_PARAM_TALLY_UMD_OVERWRITE_ENABLED_FOR_EXTERNAL_1, 2)) >= 0)
        return static_cast<unsigned>(n) < GetMultiviewerExternalInputCount();
    if (InRun(id, CFG_PARAM_MULTIVIEWER_SDR_CONVERSION_1, 4) >= 0)
        return MultiviewerSDRConversionAvailable();

    // IP interfaces of the video network modules: six parameters per module.
    auto const moduleOf = [id](CONFIGPARAM firstOf1to4, CONFIGPARAM firstOf5) -> int {
        // Each block holds 4 modules of 6 parameters. Offset 13 in the first block gives 1 + 13 /
        // 6 = module 3, and the same offset in the second block gives module 7.
        if (id >= firstOf1to4 && id < firstOf1to4 + 24)
            return 1 + static_cast<int>((id - firstOf1to4) / 6);
        if (id >= firstOf5 && id < firstOf5 + 24)
            return 5 + static_cast<int>((id - firstOf5) / 6);
        // Modules are numbered from 1, so 0 can mean no match, and the callers can use the result
        // directly as a condition.
        return 0;
    };
    auto const moduleAvailable = [&](int module) {
        // Availability narrows as the module number rises: 1 to 4 have no extra condition, 5 and 6
        // need chassis 16 or 17, and 7 needs chassis 16 in mode 5.
        if (module <= 4)
            return true;
        if (module <= 6)
            return K1617();
        if (module == 7)
            return K == 16 && M == 5;
        // Reached for module 8, which needs chassis 16 to 18 together with either mode 5 or a
        // GetMultiviewer result of 3.
        return K >= 16 && K <= 18 && (M == 5 || GetMultiviewer() == 3);
    };
    // This group and the three after it are mutually exclusive, since each needs a different pair
    // of DHCP mode and address translation setting. With DHCP mode 0 and translation off, only
    // these fixed module addresses can be shown.
    if (int const module = moduleOf(CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS,
                                    CFG_PARAM_VIDEO_NETWORK_PORT_MODULE5_PORT1_IPADDRESS))
        return IP && dhcp(0) && noNat && moduleAvailable(module);
    if (int const module = moduleOf(CFG_PARAM_NETWORK_PORT_DHCP_MODULE1_PORT1_IPADDRESS,
                                    CFG_PARAM_NETWORK_PORT_DHCP_MODULE5_PORT1_IPADDRESS))
        return IP && dhcp(1) && noNat && moduleAvailable(module);
    if (id >= CFG_PARAM_NETWORK_DHCP_QSFP_MODULE1_PORT1_IPADDRESS &&
        id <= CFG_PARAM_NETWORK_DHCP_QSFP_MODULE1_PORT2_DEFGATEWAY)
        return IP && dhcp(1) && nat;
    if (id >= CFG_PARAM_NETWORK_QSFP_MODULE1_PORT1_IPADDRESS && id <= CFG_PARAM_NETWORK_QSFP_MODULE1_PORT2_DEFGATEWAY)
        return IP && dhcp(0) && nat;
    // Availability is the default, so a new identifier is visible until a rule above restricts it.
    return true;
}

// Asks whether a value would be accepted in the current configuration, without storing it. The
// validator receives this object, so the answer may change when other parameters change.
CONFIGRETURNCODE CConfigControl::GetParamValueAvailability(CONFIGPARAM id, unsigned int value) const
{
    // Without a validator each value counts as accepted, and callers that look for a refusal will
    // not find one.
    if (parameterValidator == nullptr)
        return CFG_RC_OK;
    return parameterValidator->Validate(*this, id, value).GetReturnCode();
}

// Accepts exactly 1, 3 and 5 and reports anything else as out of bounds. The value is taken by
// reference but isn't changed, and no stored parameter is consulted.
CONFIGRETURNCODE CConfigControl::GetSecondLeverRangeValueAvailabilityForQuorra(unsigned int& value) const
{
    return value == 1 || value == 3 || value == 5 ? CFG_RC_OK : CFG_RC_OUT_OF_BOUNDS;
}

void CConfigControl::GetGbePhysicalInterfaceParamData(PARAM_DATA& data) const
{
    // Capability 1 is asked first and wins when both are supported, giving 3. Capability 0 alone
    // gives 2, and neither gives 4.
    data.descriptor.defaultValue = IsZgnCapabilitySupported(1) ? 3 : IsZgnCapabilitySupported(0) ? 2 : 4;
}

// Derives the filter range from the codec choice and the video mode. Where minimum and maximum are
// equal, one value is allowed. The index argument is ignored: the parameters of the first entry
// are read whatever is passed.
void CConfigControl::GetHorizontalFilterParamData(PARAM_DATA& data, unsigned int) const
{
    PARAMDESCRIPTOR& d = data.descriptor;
    // The default is the middle argument, between the two limits.
    auto const set = [&d](unsigned minimum, unsigned def, unsigned maximum) {
        d.minimum = minimum;
        d.defaultValue = def;
        d.maximum = maximum;
    };
    // An inactive first codec gives the wide range 1 to 14 with default 2, and the codec choice
    // and video mode are then not looked at.
    if (IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0)) {
        set(1, 2, 14);
        return;
    }
    unsigned const c = GetIntegerParameterValue(CFG_PARAM_VIDEO_CODEC_CHOICE_1);
    bool const pal = IsEqual(CFG_PARAM_VIDEO_STANDARD, 0);
    switch (GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE)) {
    case 1:
        // In mode 1, codec 5 gives the range 1 to 6 with default 6, while codec 14 pins the filter
        // to 3.
        if (c >= 4 && c <= 6)
            set(1, 6, 6);
        else if (c == 14 || c == 15)
            set(3, 3, 3);
        else
            set(6, 6, 6);
        break;
    case 2:
        // Codec 14 is the one choice here that depends on the standard: it is pinned to 8 for
        // standard 0 and to 6 otherwise.
        if (c >= 4 && c <= 6)
            set(3, 11, 11);
        else if (c == 14)
            pal ? set(8, 8, 8) : set(6, 6, 6);
        else if (c == 15)
            set(8, 8, 8);
        else
            set(11, 11, 11);
        break;
    case 3:
        c == 15 ? set(8, 8, 8) : set(11, 11, 11);
        break;
    case 4:
        set(12, 12, 12);
        break;
    case 5:
        set(13, 13, 13);
        break;
    default:
        break; // SD and unknown modes keep the row's values
    }
}

// Sets the default only; the limits stay as they are. The number chosen is a layout whose cell
// count IsMultiviewerGridCellAvailable knows: 4 cells for layout 1, 6 for 2 and 3, 8 for 4 and 1
// for 5.
void CConfigControl::GetQuadGridLayoutParamData(PARAMDESCRIPTOR& descriptor) const
{
    unsigned const R = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned const P = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    // Comes first because in these configurations the single-cell layout applies regardless of the
    // number of channels.
    if (IsUHdTv4KOn4Stream() || IsEqual(CFG_PARAM_VIDEO_MODE, 5)) {
        descriptor.defaultValue = 5;
        return;
    }
    // Chooses a layout for one operator's share of the sources: up to 4 give layout 1, 5 or 6 give
    // layout 3 with 4 players and 2 otherwise, and more give layout 4.
    auto const layoutFor = [P](unsigned sources) { return sources < 5 ? 1u : sources <= 6 ? (P == 4 ? 3u : 2u) : 4u; };
    // The 2 and 4 split is tested before the general limit of 6, which would otherwise catch it
    // and give layout 2. For example 3 recorders and 3 players give 2, while 2 and 4 give 3.
    if (R + P < 5)
        descriptor.defaultValue = 1;
    else if ((R == 2 && P == 4) || (R == 4 && P == 2))
        descriptor.defaultValue = 3;
    else if (R + P <= 6)
        descriptor.defaultValue = 2;
    else if (IsEqual(CFG_PARAM_DUAL_PYV_ENABLED, 1)) {
        // Reached with more than 6 channels in total. With 6 recorders, 2 players and 4 inputs for
        // operator 1, the second screen has 1 + 6 - 4 = 3 sources and gets layout 1, while the
        // first has 1 + 4 = 5 and gets layout 2.
        unsigned const operator1 = GetIntegerParameterValue(CFG_PARAM_OPERATOR1_INPUT_COUNT);
        unsigned const sources =
            descriptor.id == CFG_PARAM_QS2_GRIDLAYOUT ? P / 2 + R - operator1 : P / 2 + operator1;
        descriptor.defaultValue = layoutFor(sources);
    } else
        descriptor.defaultValue = 4;
}

// Decides which channels a screen shows, then leaves the numbering to the longer overload. With
// dual operation screens 1 and 2 split the channels between the operators; other screens, or
// single operation, start from the full set.
void CConfigControl::GetQuadGridCellParamData(CONFIGPARAM firstCell, PARAMDESCRIPTOR& descriptor) const
{
    unsigned const R = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned const P = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned const X = GetMultiviewerExternalInputCount();
    bool const dual = IsEqual(CFG_PARAM_DUAL_PYV_ENABLED, 1);
    if (dual && firstCell == CFG_PARAM_QS_GRIDVALUE_1) {
        unsigned const O = GetIntegerParameterValue(CFG_PARAM_OPERATOR1_INPUT_COUNT);
        // Operator 1 gets the first recorders and the larger half of the players. With 5
        // recorders, 3 players and an input count of 3, that is recorders 0 to 2 and players 0 and
        // 1.
        GetQuadGridCellParamData(firstCell, descriptor, 0, std::min(O, R), 0, (P + 1) / 2, X);
    } else if (dual && firstCell == CFG_PARAM_QS2_GRIDVALUE_1) {
        // Limiting the count to R keeps R - O from wrapping below zero. In the same example the
        // second screen gets recorders 3 and 4 and player 2.
        unsigned const O = std::min(GetIntegerParameterValue(CFG_PARAM_OPERATOR1_INPUT_COUNT), R);
        GetQuadGridCellParamData(firstCell, descriptor, O, R - O, (P + 1) / 2, P / 2, X);
    } else {
        GetQuadGridCellParamData(firstCell, descriptor, 0, R, 0, P, X);
    }
}

// Fills the cells in a fixed order: recorders, then players, then external inputs, then a filler
// value for cells left over. Each source kind has its own number range, so the default identifies
// the source without the counts.
void CConfigControl::GetQuadGridCellParamData(CONFIGPARAM firstCell, PARAMDESCRIPTOR& descriptor,
                                              unsigned int firstRecorder, unsigned int recorderCount,
                                              unsigned int firstPlayer, unsigned int playerCount,
                                              unsigned int externalInputCount) const
{
    // Zero-based cell number. The descriptor has to belong to the screen that starts at firstCell,
    // otherwise the unsigned subtraction gives a meaningless index.
    unsigned const k = descriptor.id - firstCell;
    if (k < recorderCount) {
        unsigned const r = firstRecorder + k;
        // Recorder numbers are not contiguous: 0 to 5 map to themselves, and later ones skip the
        // player values from 6 on and the filler 12. Recorder 6 becomes 13 and recorder 11 becomes
        // 18, just below the external inputs at 19.
        descriptor.defaultValue = r <= 5 ? r : r + 7;
    } else if (k - recorderCount < playerCount) {
        // The subtraction can't wrap, since cells below recorderCount were handled before. With 2
        // recorders and a first player of 2, the third cell has k = 2 and gets 2 + 6 + 0 = 8.
        descriptor.defaultValue = firstPlayer + 6 + (k - recorderCount);
    } else if (k - recorderCount - playerCount < externalInputCount) {
        descriptor.defaultValue = 19 + (k - recorderCount - playerCount);
    } else {
        descriptor.defaultValue = 12;
    }
}

// Compares a zero-based cell with the number of cells in the layout: layout 2 has 6, so cells 0 to
// 5 are available and cell 6 is not. A layout that isn't listed has no cells, which hides the
// whole grid.
bool CConfigControl::IsMultiviewerGridCellAvailable(unsigned int cell, CFG_VALUE_QS_GRIDLAYOUT layout) const
{
    unsigned cells = 0;
    switch (static_cast<unsigned>(layout)) {
    case 1: cells = 4; break;
    case 2: case 3: case 9: case 21: cells = 6; break;
    case 4: case 10: case 23: cells = 8; break;
    case 5: cells = 1; break;
    case 6: cells = 3; break;
    case 7: case 14: case 19: cells = 13; break;
    case 8: case 11: case 17: cells = 10; break;
    case 12: case 15: case 18: cells = 12; break;
    case 13: cells = 9; break;
    case 16: cells = 2; break;
    case 20: cells = 14; break;
    case 22: cells = 7; break;
    default: cells = 0; break;
    }
    return cell < cells;
}


// Called by IsParamAvailable for identifiers that MultiviewerScreenOf recognises. General
// conditions are checked first, then whether the screen exists, and last whether the cell exists
// in that screen's layout.
bool CConfigControl::IsMultiviewerParameterAvailable(CONFIGPARAM id) const
{
    if (GetMultiviewer() == 0)
        return false;
    if (id == CFG_PARAM_QS_ASPECTRATIODOWNCONVERT)
        return false;
    if (id == CFG_PARAM_QS_DB15OUTPUT) {
        unsigned const chassis = GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE);
        return chassis < 11 || chassis > 18;
    }
    // Returns before the screen count is looked at, so these settings depend only on a multiviewer
    // being present.
    if (id >= CFG_PARAM_QS_HD_OUTPUT_FORMAT && id <= CFG_PARAM_QS_REDUCRATIO)
        return true;
    int const screen = MultiviewerScreenOf(id);
    if (screen < 0)
        return true;
    // Screens are numbered from 0, so screen 2 needs a count of at least 3.
    if (GetMultiviewerCount() < static_cast<unsigned>(screen) + 1)
        return false;
    // The layout is read from the cell's own screen. If that layout is 5, which has a single cell,
    // only the first grid value remains available; layout and audio parameters skip this test.
    int const cell = InRun(id, Screens[screen].firstValue, 18);
    if (cell >= 0)
        return IsMultiviewerGridCellAvailable(
            static_cast<unsigned>(cell),
            static_cast<CFG_VALUE_QS_GRIDLAYOUT>(GetIntegerParameterValue(Screens[screen].layout)));
    return true;
}

bool CConfigControl::IsPaintTargetOSDMonitoringAvailable() const
{
    unsigned const chassis = GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE);
    if (chassis == 5 || chassis == 7 || chassis == 8)
        return true;
    // On other chassis types the answer depends on a different parameter: a stored graphics target
    // that fails its check keeps the monitoring setting in view.
    return CheckParamValue(CFG_PARAM_GRAPHICS_TO_SET_COLOUR) != CFG_RC_OK;
}

bool CConfigControl::Is3GDualCablingAvailable() const
{
    // A stored value that fails its check, or a codec type other than 1, makes the choice
    // available at once. The conditions below therefore matter only for codec type 1 with an
    // accepted value; there, mode 1 without 3D or twin recording hides it.
    if (CheckParamValue(CFG_PARAM_VIDEO_3G_DUAL_MODE) != CFG_RC_OK || GetCodecType() != 1)
        return true;
    unsigned const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    return IsTrue(CFG_PARAM_VIDEO_3D_ENABLED) || IsTrue(CFG_PARAM_VIDEO_TWINREC_ENABLED) || mode == 3 || mode == 4 ||
           mode == 5;
}
