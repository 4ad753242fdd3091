#include "Validation/ChannelsConfigurationValidator.h"

#include "ParameterStore/ConfigControl.h"

namespace Qrv::Tavrolix::Configuration::Validators {

ChannelsConfigurationValidator::RuleCode ChannelsConfigurationValidator::ValidateMixOnOneChannel(
    const CConfigControl& store, unsigned int player, unsigned int value)
{
    if (player >= store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) || value != 1)
        return 0;
    unsigned int const mode = store.GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    if (store.IsGv3() && mode == 3)
        return 15206;
    if (store.IsEqual(CFG_PARAM_VIDEO_3D_ENABLED, 1))
        return 15209;
    AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed{};
    unsigned int factor = 0;
    bool pingPong = false, dual = false, uhd = false;
    store.GetCodecMode(0, allowed, factor, pingPong, dual, uhd);
    if (static_cast<unsigned>(allowed) != 1 && static_cast<unsigned>(allowed) != 2)
        return 15202;
    if (mode == 4 || mode == 5)
        return 15202;
    return 0;
}

} // namespace Qrv::Tavrolix::Configuration::Validators
