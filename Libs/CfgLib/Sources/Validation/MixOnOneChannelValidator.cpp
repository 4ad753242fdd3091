/*
 * Checks the mix-on-one-channel option of the players against the rest of the configuration. Five
 * rules look for a condition that excludes the option and then hand over to one shared helper,
 * which refuses only if some player really has it enabled. The long-GOP rule works the other way
 * round and names the players whose option is off. An empty Result means the rule is satisfied or
 * does not apply. The rules hold no state and can run in any order.
 */
#include "Validation/MixOnOneChannelValidator.h"

#include <algorithm>

#include "ParameterStore/ConfigControl.h"
#include "Validation/AudioConfigurationValidator.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using Validation::Result;

// Upper bound on the player index in the loops below, whatever player count the store holds.
constexpr unsigned int MixPlayers = 6;

unsigned int Players(const CConfigControl& store)
{
    return store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
}

// Refuses the option on every configured player that has it.
Result RefuseEnabled(const CConfigControl& store, std::int32_t code)
{
    // The identifiers collected here do double duty: an empty list means there is nothing to
    // refuse, a filled one tells the caller which parameters to point at.
    ParameterIdentifiers enabled =
        AudioConfigurationValidator::GetEnabledMixOnOneChannelParametersForPlayers(store, Players(store));
    if (enabled.Empty())
        return {};
    return Result(code, std::move(enabled));
}

} // namespace

Result MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSomeUhdtv4KOn4StreamsConfigurations(
    const CConfigControl& store)
{
    if (!store.IsUHdTv4KOn4Stream())
        return {};
    unsigned int const chassis = store.GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE);
    // Chassis 7 excludes the option outright, chassis 8 only outside the single setup below, and
    // other chassis types are not restricted.
    bool applies = chassis == 7;
    if (chassis == 8) {
        // One recorder and one player without super-slow motion fit.
        bool const single = store.IsEqual(CFG_PARAM_NB_RECORDER, 1) && store.IsEqual(CFG_PARAM_NB_PLAYER, 1) &&
                            store.IsEqual(CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0);
        applies = !single;
    }
    return applies ? RefuseEnabled(store, 15201) : Result();
}

Result MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDualPlayConfiguration(const CConfigControl& store)
{
    // No more players than a server has are asked about.
    unsigned int const players = std::min(Players(store), MixPlayers);
    // One dual-play player is enough: the refusal then covers every player with the option
    // enabled, not just player p.
    for (unsigned int p = 0; p < players; ++p)
        if (store.IsCodecCfgDualPlay(p))
            return RefuseEnabled(store, 15252);
    return {};
}

Result MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSHV8K(const CConfigControl& store)
{
    return store.IsShv8K() ? RefuseEnabled(store, 15296) : Result();
}

Result MixOnOneChannelValidator::ValidateMixOnOneChannelEnabledWithLongGopPlayout(const CConfigControl& store)
{
    // The rule applies only with the first chip codec flag at 0 and the second at 1; any other
    // pair leaves the option free.
    if (!store.IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0) || !store.IsEqual(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1))
        return {};
    ParameterIdentifiers disabled;
    for (unsigned int p = 0; p < std::min(Players(store), MixPlayers); ++p) {
        // The players' parameters are consecutive, so p = 2 gives the third player's identifier.
        CONFIGPARAM const mix = AudioConfigurationValidator::Add(CFG_PARAM_MIX_ON_ONE_CHANNEL_1, p);
        if (!store.IsEqual(mix, 1))
            disabled.Add(mix);
    }
    if (disabled.Empty())
        return {};
    return Result(15189, std::move(disabled));
}

Result MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDoramLive(const CConfigControl& store)
{
    return store.IsDoramLiveModeEnabled() ? RefuseEnabled(store, 15167) : Result();
}

Result MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithGv41080pAndBitrateAbove250Mbps(
    const CConfigControl& store)
{
    return store.IsWZ4KOrOlder() && store.IsGV41080pAndBitrateAbove250Mbps() ? RefuseEnabled(store, 15290)
                                                                             : Result();
}

} // namespace Qrv::Tavrolix::Configuration::Validators
