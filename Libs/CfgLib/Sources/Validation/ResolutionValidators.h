#pragma once
// Rules that keep a UHD-4K or SHV-8K configuration within what the chassis
// and its codec modules carry.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class UHDTV4KResolutionValidator
{
public:
    using Result = Validation::Result;

    // Each rule answers code 0 outside video mode 4.
    static Result ValidateChassisAndCodecCount(const CConfigControl& store);
    static Result ValidateRecorderCount(const CConfigControl& store);
    static Result ValidatePlayerCount(const CConfigControl& store);
    static Result ValidateRecorderAndPlayerCount(const CConfigControl& store);
};

class SHV8KResolutionValidator
{
public:
    using Result = Validation::Result;

    // Each rule answers code 0 outside video mode 5.
    static Result ValidateChassisAndCodecCount(const CConfigControl& store);
    static Result ValidateRecorderAndPlayerCount(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
