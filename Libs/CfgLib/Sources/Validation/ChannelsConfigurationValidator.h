#pragma once
// Rules about how the server's channels are set up: player and recorder
// counts, base configuration, 3D and twin recording, UHD and SHV formats,
// audio tracks, recorder storage shares, mix on one channel and the RS-422
// port settings. The store calls the mix-on-one-channel rule directly to
// compute that parameter's default.

#include "Validation/Rules.h"

enum CFG_VALUE_HXQ_PORT : std::uint32_t;

namespace Qrv::Tavrolix::Configuration::Validators {

class ChannelsConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    // Array rules; the position is the player, recorder or port index from 0.
    static RuleCode ValidateMixOnOneChannel(const CConfigControl& store, unsigned int player, unsigned int value);
    static RuleCode ValidatePortSettings(const CConfigControl& store, unsigned int port, unsigned int value);
    static RuleCode ValidatePortSettingsWithArkuvane(const CConfigControl& store, unsigned int port,
                                                     unsigned int value);
    static RuleCode ValidateRecorderStorageAllocation(const CConfigControl& store, unsigned int recorder,
                                                      unsigned int value);

    // Parameter rules.
    static RuleCode Validate3DEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateTwinrecEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateBaseConfig(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateLoopRecordingEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateRecordAutostartEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateClipCapacity(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateSDAutosenseEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioMadiInputCount(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioTrackCount(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateUHDFormat(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateSHVFormat(const CConfigControl& store, unsigned int value);

    // Configuration rules.
    static Result ValidateChannelCount(const CConfigControl& store);
    static Result Validate3DEnabled(const CConfigControl& store);
    static Result ValidateChannelCountForDualChannelCodecs(const CConfigControl& store);
    static Result ValidateLoopRecordingAndRecordAutostartEnabledWithPyv(const CConfigControl& store);
    static Result ValidateTotalRecorderStorageAllocation(const CConfigControl& store);

    // The RS-422 port index a CFG_PARAM_HXQ_PORT value designates: 2 to 6
    // give 1 to 5, every other value 0 (no RS-422 port).
    static unsigned int GetPortId(CFG_VALUE_HXQ_PORT port);
    // 2900 .. 2900 + count - 1.
    static ParameterIdentifiers GetRecorderAllocationsParameters(unsigned int count);

    // The hardware tests of the audio track rule, one by one.
    static bool ValidateAudioTrackCountChassisConstraint(const CConfigControl& store, unsigned int tracksPerChannel,
                                                         unsigned int totalTracks);
    static bool ValidateAudioTrackCountKjxRevisionConstraint(const CConfigControl& store,
                                                             unsigned int tracksPerChannel, unsigned int totalTracks);
    static bool ValidateAudioTrackCountAudioRevisionConstraint(const CConfigControl& store,
                                                               unsigned int tracksPerChannel, unsigned int totalTracks);
    static bool ValidateAudioTrackCountTransfersConstraint(const CConfigControl& store, unsigned int tracksPerChannel,
                                                           unsigned int players, unsigned int recorders);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
