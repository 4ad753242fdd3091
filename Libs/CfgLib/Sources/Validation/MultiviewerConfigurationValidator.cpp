/*
 * Judges the settings of up to four multiviewer screens against the multiviewer type, the video
 * mode and the channels the server has. The numbered methods are thin entry points: each passes
 * its screen's parameter to Gate, which runs the common rule only if that parameter is available
 * and otherwise accepts the value. The common rules return 0 for an accepted value or the code of
 * the refusal. The cell-count rule differs in reading both layouts from the store and returning a
 * Result that names the parameter to change.
 */
#include "Validation/MultiviewerConfigurationValidator.h"

#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = Validation::RuleCode;
using Validation::Result;
using V = MultiviewerConfigurationValidator;


// A recorder or player value that names a channel the server does not have.
bool NamesMissingChannel(const CConfigControl& store, unsigned int value)
{
    // Recorder numbers count from 0, so a number equal to the recorder count is already one too
    // many.
    if (CConfigControl::IsRecorderGridValue(value))
        return CConfigControl::GetRecorderNumberFromQuadChannel(value) >= Value(store, CFG_PARAM_NB_RECORDER);
    // Values 6 to 11 stand for players 0 to 5. With two players, 7 is the last one present and 8
    // gives 8 - 6 = 2, which is missing.
    if (value >= 6 && value <= 11)
        return value - 6 >= Value(store, CFG_PARAM_NB_PLAYER);
    return false;
}

// The rule is a template argument, so one gate serves layouts, cells and audio alike. A parameter
// that is not available yields 0 whatever the value, because the setting has no effect to judge.
template <RuleCode (*Rule)(const CConfigControl&, unsigned int)>
RuleCode Gate(const CConfigControl& store, CONFIGPARAM parameter, unsigned int value)
{
    return store.IsMultiviewerParameterAvailable(parameter) ? Rule(store, value) : 0;
}

} // namespace

CONFIGPARAM MultiviewerConfigurationValidator::Add(CONFIGPARAM base, unsigned int offset)
{
    return static_cast<CONFIGPARAM>(static_cast<std::uint32_t>(base) + offset);
}

RuleCode MultiviewerConfigurationValidator::ValidateLayoutSupportByHardware(const CConfigControl& store,
                                                                            unsigned int layout)
{
    unsigned int const type = store.GetMultiviewer();
    // Only types 1 and 2 are limited to layouts 1 to 5; other types get 0 here for any layout.
    return (type == 1 || type == 2) && (layout < 1 || layout > 5) ? 15217 : 0;
}

// Runs from the general to the particular, and the first match decides the code. On type 1 without
// Gv4, layout 5 passes only in video mode 4, while layout 3 in that mode gives 15208. Whatever
// survives the mode checks still has to pass the hardware limit at the end.
RuleCode MultiviewerConfigurationValidator::ValidateLayout(const CConfigControl& store, unsigned int layout)
{
    unsigned int const type = store.GetMultiviewer();
    if (type == 0)
        return 0;
    // These layouts are refused on every multiviewer type, before the mode is looked at.
    switch (layout) {
    case 6: case 7: case 10: case 11: case 12: case 13: case 14: case 19:
        return 15217;
    default:
        break;
    }
    unsigned int const mode = Value(store, CFG_PARAM_VIDEO_MODE);
    if (!store.IsGv4()) {
        if (type == 1 && layout == 5)
            return mode == 4 ? 0 : 15217;
        // Returning here keeps layout 5 clear of the mode 4 refusal below, which is meant for the
        // other layouts.
        if (layout == 5)
            return ValidateLayoutSupportByHardware(store, layout);
        if (mode == 4)
            return 15208;
    }
    // Reached by Gv4 in any mode and by the others outside mode 4; in mode 5 layout 5 is the only
    // one left.
    if (layout != 5 && mode == 5)
        return 15295;
    return ValidateLayoutSupportByHardware(store, layout);
}

RuleCode V::ValidateLayout1(const CConfigControl& s, unsigned int v) { return Gate<ValidateLayout>(s, CFG_PARAM_QS_GRIDLAYOUT, v); }
RuleCode V::ValidateLayout2(const CConfigControl& s, unsigned int v) { return Gate<ValidateLayout>(s, CFG_PARAM_QS2_GRIDLAYOUT, v); }
RuleCode V::ValidateLayout3(const CConfigControl& s, unsigned int v) { return Gate<ValidateLayout>(s, CFG_PARAM_QS3_GRIDLAYOUT, v); }
RuleCode V::ValidateLayout4(const CConfigControl& s, unsigned int v) { return Gate<ValidateLayout>(s, CFG_PARAM_QS4_GRIDLAYOUT, v); }

RuleCode MultiviewerConfigurationValidator::ValidateLayoutForMultiviewer2(const CConfigControl& store,
                                                                          unsigned int value)
{
    // Concerns layout 4 on the second screen only, and makes its own availability test since it
    // does not go through Gate.
    if (value != 4 || !store.IsMultiviewerParameterAvailable(CFG_PARAM_QS2_GRIDLAYOUT))
        return 0;
    return store.GetMultiviewer() == 1 || store.IsMultiviewerIsoFunctionalVp4Mode() ? 15239 : 0;
}

RuleCode MultiviewerConfigurationValidator::ValidateGridCell(const CConfigControl& store, unsigned int value)
{
    if (NamesMissingChannel(store, value))
        return 15145;
    unsigned int const external = store.GetMultiviewerExternalInputCount();
    // Value 19 needs at least one external input and 20 needs two. With a count of 1, 19 passes
    // and 20 is refused.
    if ((value == 19 && external == 0) || (value == 20 && external <= 1))
        return 15145;
    return 0;
}

RuleCode V::ValidateGridCellForMultiviewer1(const CConfigControl& s, unsigned int cell, unsigned int v)
{
    // The cell is a zero-based offset from the first cell's parameter and is not bounded here, so
    // the caller must keep it within the screen's grid.
    return Gate<ValidateGridCell>(s, Add(CFG_PARAM_QS_GRIDVALUE_1, cell), v);
}
RuleCode V::ValidateGridCellForMultiviewer2(const CConfigControl& s, unsigned int cell, unsigned int v)
{
    return Gate<ValidateGridCell>(s, Add(CFG_PARAM_QS2_GRIDVALUE_1, cell), v);
}
RuleCode V::ValidateGridCellForMultiviewer3(const CConfigControl& s, unsigned int cell, unsigned int v)
{
    return Gate<ValidateGridCell>(s, Add(CFG_PARAM_QS3_GRIDVALUE_1, cell), v);
}
RuleCode V::ValidateGridCellForMultiviewer4(const CConfigControl& s, unsigned int cell, unsigned int v)
{
    return Gate<ValidateGridCell>(s, Add(CFG_PARAM_QS4_GRIDVALUE_1, cell), v);
}

RuleCode MultiviewerConfigurationValidator::ValidateAudioMonitoring(const CConfigControl& store, unsigned int value)
{
    if (!store.HasMultiviewerHardware())
        return 0;
    // Values 19 and 20 are refused here even when the external inputs exist, unlike in a grid
    // cell, where the input count decides.
    if (value == 19 || value == 20 || NamesMissingChannel(store, value))
        return 15242;
    return 0;
}

RuleCode V::ValidateAudioMonitoring1(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoring>(s, CFG_PARAM_QS_AUDIOMONITORINGVALUE, v); }
RuleCode V::ValidateAudioMonitoring2(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoring>(s, CFG_PARAM_QS2_AUDIOMONITORINGVALUE, v); }
RuleCode V::ValidateAudioMonitoring3(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoring>(s, CFG_PARAM_QS3_AUDIOMONITORINGVALUE, v); }
RuleCode V::ValidateAudioMonitoring4(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoring>(s, CFG_PARAM_QS4_AUDIOMONITORINGVALUE, v); }

RuleCode MultiviewerConfigurationValidator::ValidateAudioMonitoringLeftRightTracks(const CConfigControl& store,
                                                                                   unsigned int value)
{
    if (!store.HasMultiviewerHardware())
        return 0;
    // The limit is exclusive and follows the mono count setting: 3 gives a limit of 4, so 0 to 3
    // pass and 4 is refused. A setting not listed leaves only 0.
    unsigned int limit = 1;  // only 0
    switch (Value(store, CFG_PARAM_AUDIO_MONO_COUNT)) {
    case 2: limit = 2; break;
    case 3: limit = 4; break;
    case 4: case 5: case 6: limit = 8; break;
    default: break;
    }
    return value < limit ? 0 : 15146;
}

RuleCode V::ValidateAudioMonitoringLeftRightTracks1(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoringLeftRightTracks>(s, CFG_PARAM_QS_AUDIOMONITORINGLEFTRIGHT, v); }
RuleCode V::ValidateAudioMonitoringLeftRightTracks2(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoringLeftRightTracks>(s, CFG_PARAM_QS2_AUDIOMONITORINGLEFTRIGHT, v); }
RuleCode V::ValidateAudioMonitoringLeftRightTracks3(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoringLeftRightTracks>(s, CFG_PARAM_QS3_AUDIOMONITORINGLEFTRIGHT, v); }
RuleCode V::ValidateAudioMonitoringLeftRightTracks4(const CConfigControl& s, unsigned int v) { return Gate<ValidateAudioMonitoringLeftRightTracks>(s, CFG_PARAM_QS4_AUDIOMONITORINGLEFTRIGHT, v); }

RuleCode MultiviewerConfigurationValidator::ValidateHDOutputFormat(const CConfigControl& store, unsigned int value)
{
    // Type 1 accepts nothing but 1 and 2, whereas types 2 and 3 refuse just 1. Other types are not
    // checked.
    switch (store.GetMultiviewer()) {
    case 1: return value == 1 || value == 2 ? 0 : 15278;
    case 2:
    case 3: return value == 1 ? 15278 : 0;
    default: return 0;
    }
}

RuleCode MultiviewerConfigurationValidator::ValidateDB15Output(const CConfigControl& store, unsigned int value)
{
    // Only value 1 can be refused, and only when all the conditions hold together; if the
    // parameter is not available, the value is let through.
    if (value == 1 && store.HasMultiviewerHardware() && (store.IsGv3() || store.IsGv4()) &&
        store.IsParamAvailable(CFG_PARAM_QS_DB15OUTPUT))
        return 15241;
    return 0;
}

Result MultiviewerConfigurationValidator::ValidateCellCount(const CConfigControl& store)
{
    if (store.IsMultiviewerVp4Mode())
        return Result();
    unsigned int const second = Value(store, CFG_PARAM_QS2_GRIDLAYOUT);
    // The two layouts are judged as a pair: 4 on the first screen excludes 2 and 3 on the second.
    // The second screen's parameter is the one named, so that is where the user is sent to correct
    // it.
    if (store.IsEqual(CFG_PARAM_QS_GRIDLAYOUT, 4) && (second == 2 || second == 3))
        return Result(15240, ParameterIdentifiers(CFG_PARAM_QS2_GRIDLAYOUT));
    return Result();
}

} // namespace Qrv::Tavrolix::Configuration::Validators
