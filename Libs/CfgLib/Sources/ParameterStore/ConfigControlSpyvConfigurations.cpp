// Super-slow-motion recording configurations: the private enumerator that
// the split parameters describe.

#include "Dependencies/SPYVConfigurations.h"
#include "ParameterStore/ConfigControl.h"

// Encodes the primary recorder's split parameters into one private enumerator, with video mode 0
// passed as the standard-definition flag and the 3G-SDI parameter counting as on when it equals 1;
// a combination the lookup rejects gives 0.
unsigned int CConfigControl::GetSPYVRecDefaultValue() const
{
    unsigned int mode = 0, cameras = 0, speed = 0, parity = 0, on3G = 0;
    Get(CFG_PARAM_VIDEO_MODE, mode);
    Get(CFG_PARAM_SPYV_REC_CAMERA_COUNT, cameras);
    Get(CFG_PARAM_SPYV_REC_SPEED, speed);
    Get(CFG_PARAM_SPYV_REC_PARITY, parity);
    Get(CFG_PARAM_SPYV_REC_ON_3G_SDI, on3G);
    unsigned int value = 0;
    if (!Qrv::Tavrolix::Configuration::Configurations::GetSPYVConfigurations()->SPYVConfigurationToPrivateEnum(
            mode == 0, cameras, speed, parity, on3G == 1, value))
        return 0;
    return value;
}
