// Dependency adapter and parameter reset: what a write sets in motion beyond
// its own value.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

namespace {

bool Within(CONFIGPARAM id, CONFIGPARAM first, CONFIGPARAM last)
{
    return id >= first && id <= last;
}

// The sources of the dependency table: a write of any other parameter has no
// dependent to reset or re-validate.
bool IsDependencySource(CONFIGPARAM id)
{
    switch (id) {
    case CFG_PARAM_VIDEO_STANDARD:
    case CFG_PARAM_VIDEO_MODE:
    case CFG_PARAM_PHASE_TYPE:
    case CFG_PARAM_NET_TYPE:
    case CFG_PARAM_VIDEO_CODEC_CHOICE_1:
    case CFG_PARAM_NB_PLAYER:
    case CFG_PARAM_NB_RECORDER:
    case CFG_PARAM_BASE_CONFIG:
    case CFG_PARAM_AUDIO_MONO_COUNT:
    case CFG_PARAM_VIDEO_3G_DUAL_MODE:
    case CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_VIDEO_3D_ENABLED:
    case CFG_PARAM_VIDEO_TWINREC_ENABLED:
    case CFG_PARAM_DUAL_PYV_ENABLED:
    case CFG_PARAM_SPYV_REC_CAMERA_COUNT:
    case CFG_PARAM_SPYV_REC_SPEED:
    case CFG_PARAM_SPYV_REC_ON_3G_SDI:
    case CFG_PARAM_SPYV_REC_PARITY:
    case CFG_PARAM_VIDEO_PLAYER_RESOLUTION:
        return true;
    default:
        return Within(id, CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_CTRL_6) ||
               Within(id, CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_CTRL_6) ||
               Within(id, CFG_PARAM_PLAY_SECONDARY_MODE_1, CFG_PARAM_PLAY_SECONDARY_MODE_6) ||
               Within(id, CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_CTRL_12) ||
               Within(id, CFG_PARAM_REC_SECONDARY_CTRL_1, CFG_PARAM_REC_SECONDARY_CTRL_12) ||
               Within(id, CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6) ||
               Within(id, CFG_PARAM_NAME_PGM_1, CFG_PARAM_NAME_PGM_6) ||
               Within(id, CFG_PARAM_NAME_REC_1, CFG_PARAM_NAME_REC_12);
    }
}

// The parameters whose write has a single-value follow-up.
bool HasSingleValueFollowUp(CONFIGPARAM id)
{
    switch (id) {
    case CFG_PARAM_VIDEO_STANDARD:
    case CFG_PARAM_VIDEO_MODE:
    case CFG_PARAM_MONITORING_J4:
    case CFG_PARAM_NB_PLAYER:
    case CFG_PARAM_NB_RECORDER:
    case CFG_PARAM_SPYV_REC_PRIVATE:
    case CFG_PARAM_VIDEO_3G_DUAL_MODE:
    case CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT:
    case CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT:
    case CFG_PARAM_VIDEO_3D_ENABLED:
    case CFG_PARAM_VIDEO_TWINREC_ENABLED:
    case CFG_PARAM_SPYV_REC_CAMERA_COUNT:
    case CFG_PARAM_SPYV_REC_SPEED:
    case CFG_PARAM_SPYV_REC_ON_3G_SDI:
    case CFG_PARAM_SPYV_REC_PARITY:
    case CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT:
    case CFG_PARAM_SECOND_SPYV_REC_SPEED:
    case CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI:
    case CFG_PARAM_REQUESTED_VIDEO_BITRATE_1:
    case CFG_PARAM_VIDEO_CODEC_CHOICE_1:
    case CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_SECOND_CHIP_BITRATE_1:
    case CFG_PARAM_NB_CONNECTIONS_HIRES:
    case CFG_PARAM_NB_CONNECTIONS_LOWRES:
    case CFG_PARAM_NB_CONNECTIONS_UNRESERVED:
    case CFG_PARAM_THIRD_CHIP_BITRATE:
    case CFG_PARAM_GIGABIT_PRIORITIZATION_MODE:
        return true;
    default:
        return false;
    }
}

} // namespace

void CConfigControl::ApplyDependencies(CONFIGPARAM id)
{
    if (IsDependencySource(id))
        NotBuiltYet("ApplyDependencies");
}

void CConfigControl::UpdateDependentParameters(CONFIGPARAM id)
{
    if (!Within(id, CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6))
        UpdateDependentParametersSingleValues(id);
}

CONFIGRETURNCODE CConfigControl::UpdateDependentParametersSingleValues(CONFIGPARAM id)
{
    if (HasSingleValueFollowUp(id))
        NotBuiltYet("UpdateDependentParametersSingleValues");
    return CFG_RC_OK;
}

bool CConfigControl::IsUserConfigResetRequiredWhenParameterIsChanged(CONFIGPARAM) const
{
    NotBuiltYet("IsUserConfigResetRequiredWhenParameterIsChanged");
}

CONFIGRETURNCODE CConfigControl::ResetParam(CONFIGPARAM)
{
    NotBuiltYet("ResetParam");
}

CONFIGRETURNCODE CConfigControl::ResetParam(unsigned int id)
{
    return ResetParam(static_cast<CONFIGPARAM>(id));
}
