/*
 * Takes a snapshot of the legacy store's values and later tells whether the store has moved away
 * from it. The constructor reads parameter by parameter through a helper that keeps the default
 * when a read fails, and NeedToBeUpdated compares the same parameters again, stopping at the first
 * difference. A value added to one of the two has to be added to the other, or its changes go
 * unnoticed.
 */
#include "IPConfigurationBridge/CommonData.h"

#include "ParameterStore/ConfigControl.h"

namespace Qrv::Tavrolix::Configuration {

namespace {

void Read(const CConfigControl& control, CONFIGPARAM id, std::uint32_t& field)
{
    // The store writes into a local, so a failed read cannot disturb the field's default.
    unsigned value = 0;
    if (control.GetParamValue(id, value) == 0)
        field = value;
}

} // namespace

CommonData::CommonData(const CConfigControl& control)
{
    Read(control, CFG_PARAM_NB_RECORDER, v.nbRecorder);
    Read(control, CFG_PARAM_NB_PLAYER, v.nbPlayer);
    Read(control, CFG_PARAM_AUDIO_MONO_COUNT, v.nbMono);
    // The count is read when the parameter applies; otherwise it stays 0 and InputStep finds no
    // such cameras.
    if (control.IsParamAvailable(CFG_PARAM_SPYV_REC_CAMERA_COUNT))
        Read(control, CFG_PARAM_SPYV_REC_CAMERA_COUNT, v.nbSPYV);
    if (control.IsParamAvailable(CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT))
        Read(control, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, v.nbSPYVSec);
    Read(control, CFG_PARAM_SPYV_REC_SPEED, v.spyvSpeed);
    Read(control, CFG_PARAM_SECOND_SPYV_REC_SPEED, v.spyvSpeedSec);
    Read(control, CFG_PARAM_VIDEO_MODE, v.resolution);
    Read(control, CFG_PARAM_VIDEO_STANDARD, v.videoStandard);
    Read(control, CFG_PARAM_UHD_FORMAT, v.uhdFormat);
    Read(control, CFG_PARAM_VIDEO_PLAYER_RESOLUTION, v.playerResolution);
    Read(control, CFG_PARAM_QS_HD_OUTPUT_FORMAT, v.resolutionMV);
    v.yondZubDetected = control.Hardware().YondIPConnected();
    Read(control, CFG_PARAM_YOND_QSFP_PRIMARY, v.qsfpPrimaryModule);
    Read(control, CFG_PARAM_YOND_QSFP_SECONDARY, v.qsfpSecondaryModule);
}

bool CommonData::NeedToBeUpdated(const CConfigControl& control) const
{
    const std::pair<CONFIGPARAM, std::uint32_t> compared[] = {
        {CFG_PARAM_NB_RECORDER, v.nbRecorder},
        {CFG_PARAM_NB_PLAYER, v.nbPlayer},
        {CFG_PARAM_AUDIO_MONO_COUNT, v.nbMono},
        {CFG_PARAM_SPYV_REC_CAMERA_COUNT, v.nbSPYV},
        {CFG_PARAM_SPYV_REC_SPEED, v.spyvSpeed},
        {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, v.nbSPYVSec},
        {CFG_PARAM_SECOND_SPYV_REC_SPEED, v.spyvSpeedSec},
        {CFG_PARAM_VIDEO_MODE, v.resolution},
        {CFG_PARAM_VIDEO_STANDARD, v.videoStandard},
        {CFG_PARAM_UHD_FORMAT, v.uhdFormat},
    };
    for (const auto& [id, stored] : compared)
        if (!control.IsEqual(id, stored))
            return true;
    // A differing player resolution counts just while the store says that this setting is in use;
    // otherwise the line is not rebuilt for it.
    if (!control.IsEqual(CFG_PARAM_VIDEO_PLAYER_RESOLUTION, v.playerResolution)
        && control.UsingVideoPlayerResolutionAvailable())
        return true;
    if (!control.IsEqual(CFG_PARAM_QS_HD_OUTPUT_FORMAT, v.resolutionMV))
        return true;
    // The switch is hardware state and not a stored parameter, so it is compared directly, without
    // IsEqual.
    if (control.Hardware().YondIPConnected() != v.yondZubDetected)
        return true;
    return !control.IsEqual(CFG_PARAM_YOND_QSFP_PRIMARY, v.qsfpPrimaryModule)
           || !control.IsEqual(CFG_PARAM_YOND_QSFP_SECONDARY, v.qsfpSecondaryModule);
}

} // namespace Qrv::Tavrolix::Configuration
