// Dependency adapter and parameter reset: what a write sets in motion beyond
// its own value.

#include "Dependencies/ConfigurationDependencies.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

namespace {

bool Within(CONFIGPARAM id, CONFIGPARAM first, CONFIGPARAM last)
{
    return id >= first && id <= last;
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
    // A write of a parameter that is no source of the dependency table has
    // no dependent to reset or re-validate.
    if (Qrv::Tavrolix::Configuration::ConfigurationDependencies::GetInstance()->GetDependencies().count(
            static_cast<int>(id)) != 0)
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
