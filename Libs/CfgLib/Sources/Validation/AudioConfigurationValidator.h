#pragma once
// Rules on the audio of the channels: the player count against the tracks
// per channel, the inputs the recorder tracks take, equal gains for one
// input recorded twice, and audio slow motion on large configurations.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class AudioConfigurationValidator
{
public:
    using Result = Validation::Result;

    static CONFIGPARAM Add(CONFIGPARAM base, unsigned int offset);
    // The mix-on-one-channel parameters set to 1 among players 0 up to the
    // smaller of `players` and 6, in player order.
    static ParameterIdentifiers GetEnabledMixOnOneChannelParametersForPlayers(const CConfigControl& store,
                                                                            unsigned int players);

    static Result ValidatePlayerCountAndMixOnOneChannelConstraint(const CConfigControl& store);
    static Result ValidatePlayerCount(const CConfigControl& store);
    static Result ValidateRecordersAudioTracks(const CConfigControl& store);
    static Result ValidateSlomoConstraint(const CConfigControl& store);
    static Result ValidateAudioGainsOnReplicatedOutputs(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
