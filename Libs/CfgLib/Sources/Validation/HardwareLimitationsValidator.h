#pragma once
// Rules that hold a configuration to the limits of the installed hardware:
// dual recording and playback against the power capability, long GOP plus
// low resolution against the boards, and the intra bit rate against the
// stream count and the hardware data rate.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class HardwareLimitationsValidator
{
public:
    using Result = Validation::Result;

    static Result ValidateNoDualRecStd1080pWithoutDualPower(const CConfigControl& store);
    static Result ValidateNoDualPlay1080pWithoutDualPower(const CConfigControl& store);
    static Result ValidateHardwareForLongGOPPlusLoResConfiguration(const CConfigControl& store);
    static Result ValidateIntraBitrateUpTo250MbpsForGv4_1080pConfigsAbove8Channels(const CConfigControl& store);
    static Result ValidateIntraBitrateForGv4_1080pConfigsOnZubAndGoChassis(const CConfigControl& store);
    static Result ValidateBitrate(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
