#pragma once
// Rules about the controllers that drive each player and recorder. The store
// calls the two main-controller rules directly to compute the default
// controller of a channel.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class ChannelsControllersValidator
{
public:
    using RuleCode = Validation::RuleCode;

    // Array rules of CFG_PARAM_PLAY_CTRL_n and CFG_PARAM_REC_CTRL_n; the
    // position is the channel index from 0.
    static RuleCode ValidatePlayerController(const CConfigControl& store, unsigned int player, unsigned int value);
    static RuleCode ValidateRecorderController(const CConfigControl& store, unsigned int recorder, unsigned int value);
    // Fill-and-key controllers (types 8 and 10) and base configurations (5, 6).
    static bool IsFillAndKeyController(unsigned int controller);
    static bool IsFillAndKeyBaseConfig(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
