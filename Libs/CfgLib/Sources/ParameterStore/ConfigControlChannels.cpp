// The channel layout snapshot, read afresh from the parameters and the
// hardware description for every question.

#include "Dependencies/SPYVConfigurations.h"
#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/ApplicableSettings.h"

namespace Channels = Qrv::Tavrolix::Channels;
using Qrv::Tavrolix::Configuration::Configurations;
using Qrv::Tavrolix::Configuration::SPYVConfigurations;

namespace Qrv::Tavrolix::Configuration::Detail {

// Asks whether the camera count parameter of the chosen group is available, never what it holds.
// SpyvCameraCount depends on this test to tell a stored value that counts from one that must be
// ignored.
bool SpyvCameraCountApplies(const CConfigControl& control, bool secondary)
{
    return control.IsParamAvailable(secondary ? CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT
                                              : CFG_PARAM_SPYV_REC_CAMERA_COUNT);
}

bool SpyvOn3GSdiApplies(const CConfigControl& control, bool secondary)
{
    return control.IsParamAvailable(secondary ? CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI : CFG_PARAM_SPYV_REC_ON_3G_SDI);
}

// An unavailable parameter means no cameras: the result is 0 and the stored value is not read.
unsigned int SpyvCameraCount(const CConfigControl& control, bool secondary)
{
    if (!SpyvCameraCountApplies(control, secondary))
        return 0;
    return control.GetIntegerParameterValue(secondary ? CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT
                                                      : CFG_PARAM_SPYV_REC_CAMERA_COUNT);
}

unsigned int PlayerResolution(const CConfigControl& control)
{
    // An unavailable parameter and a failed read both give 1. CreateChannelsConfiguration takes
    // only 0 as upscaled to UHD, so the fallback leaves upscaling off.
    unsigned int value = 1;
    if (!control.IsParamAvailable(CFG_PARAM_VIDEO_PLAYER_RESOLUTION) ||
        control.GetParamValue(CFG_PARAM_VIDEO_PLAYER_RESOLUTION, value) != CFG_RC_OK)
        return 1;
    return value;
}

} // namespace Qrv::Tavrolix::Configuration::Detail

// A value that fails a range check below is not copied, so that field keeps the default
// ChannelsConfiguration gave it. Callers that need several answers from one state should hold on
// to one returned copy.
Channels::ChannelsConfiguration CConfigControl::CreateChannelsConfiguration() const
{
    Channels::ChannelsConfiguration cfg;

    cfg.playersUpscaledToUhd = Qrv::Tavrolix::Configuration::Detail::PlayerResolution(*this) == 0;

    cfg.codecCount = GetIntegerParameterValue(CFG_PARAM_NB_PHYSICAL_CODEC);
    cfg.recorderCount = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    cfg.playerCount = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);

    unsigned int const privateValue = GetIntegerParameterValue(CFG_PARAM_SPYV_REC_PRIVATE);
    // The first group is packed into one enum value. Whether it is standard definition must be
    // known before decoding, because the decoder takes it as an argument.
    bool const sd = SPYVConfigurations::PrivateEnumIsResolutionSD(privateValue);
    std::uint32_t cameras = 0, speed = 0, parity = 0;
    bool on3G = false;
    Configurations::GetSPYVConfigurations()->PrivateEnumToSPYVConfiguration(sd, privateValue, cameras, speed, parity,
                                                                            on3G);
    Channels::SpyvGroup& first = cfg.firstSpyv;
    // Only the low byte is kept, so a count of 256 would become 0.
    first.cameraCount = static_cast<std::uint8_t>(cameras & 0xFF);
    first.speedFactor = Channels::SpeedFactorOf(speed);
    first.on3GSdi = on3G;
    first.standardDefinition = sd;
    // Derived from the three fields set above, so it has to come after them.
    first.extraInputCount = Channels::ExtraInputCountOf(first.cameraCount, first.speedFactor, first.on3GSdi);

    Channels::SpyvGroup& second = cfg.secondSpyv;
    second.cameraCount = static_cast<std::uint8_t>(GetIntegerParameterValue(CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT) & 0xFF);
    second.speedFactor = Channels::SpeedFactorOf(GetIntegerParameterValue(CFG_PARAM_SECOND_SPYV_REC_SPEED));
    // Availability is tested first, so a stored 1 counts as false while the parameter does not
    // apply.
    second.on3GSdi = Qrv::Tavrolix::Configuration::Detail::SpyvOn3GSdiApplies(*this, true) && IsEqual(CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, 1);
    second.standardDefinition = false;
    second.extraInputCount = Channels::ExtraInputCountOf(second.cameraCount, second.speedFactor, second.on3GSdi);

    cfg.codecType = GetCodecType() == 1 ? Channels::CodecType::Gv3 : Channels::CodecType::Gv4;
    unsigned int mode = 0;
    if (Get(CFG_PARAM_VIDEO_MODE, mode) == CFG_RC_OK && mode <= 6)
        cfg.resolution = static_cast<Channels::Resolution>(mode);
    // Kept signed so that a negative chassis is refused before the cast; -1 would otherwise turn
    // into 4294967295.
    std::int32_t const chassis = hardware.GetChassis();
    if (chassis >= 0 && chassis <= 13)
        cfg.chassis = static_cast<std::uint32_t>(chassis);
    unsigned int dual = 0;
    if (Get(CFG_PARAM_VIDEO_3G_DUAL_MODE, dual) == CFG_RC_OK && dual <= 8)
        cfg.dualMode = dual;
    return cfg;
}
