#pragma once
// Rules on the per-player mix-on-one-channel option: refused where the
// configuration cannot carry it, required for long-GOP playout.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class MixOnOneChannelValidator
{
public:
    using Result = Validation::Result;

    static Result ValidateNoMixOnOneChannelWithSomeUhdtv4KOn4StreamsConfigurations(const CConfigControl& store);
    static Result ValidateNoMixOnOneChannelWithDualPlayConfiguration(const CConfigControl& store);
    static Result ValidateNoMixOnOneChannelWithSHV8K(const CConfigControl& store);
    static Result ValidateMixOnOneChannelEnabledWithLongGopPlayout(const CConfigControl& store);
    static Result ValidateNoMixOnOneChannelWithDoramLive(const CConfigControl& store);
    static Result ValidateNoMixOnOneChannelWithGv41080pAndBitrateAbove250Mbps(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
