#pragma once
// Rules about how the server's channels are set up. The store calls the
// mix-on-one-channel rule directly to compute that parameter's default.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class ChannelsConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;

    // Array rule of CFG_PARAM_MIX_ON_ONE_CHANNEL_n; the position is the
    // player index from 0.
    static RuleCode ValidateMixOnOneChannel(const CConfigControl& store, unsigned int player, unsigned int value);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
