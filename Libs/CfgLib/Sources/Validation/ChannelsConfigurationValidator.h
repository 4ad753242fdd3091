/*
 * Declares the channel checks in families that differ in what they take and how they answer. An
 * array rule takes a position and a candidate value, a parameter rule takes the candidate alone,
 * and both return a code where 0 accepts. A configuration rule takes only the store and returns a
 * Result that can name the parameters at fault. The layout searches instead write into a code the
 * caller has already set, which is how a search without a match keeps the caller's refusal.
 */
#pragma once
// Rules about how the server's channels are set up: player and recorder
// counts, base configuration, 3D and twin recording, UHD and SHV formats,
// audio tracks, recorder storage shares, mix on one channel and the RS-422
// port settings. The store calls the mix-on-one-channel rule directly to
// compute that parameter's default.

#include "Validation/Rules.h"

// Declared with its underlying type so that GetPortId can take it by value without the
// enumerators; the definition must name the same type.
enum CFG_VALUE_HXQ_PORT : std::uint32_t;

namespace Qrv::Tavrolix::Configuration::Validators {

// The searches take it by reference, so a declaration is enough here; code that builds a target
// needs the full definition.
struct TargetChannelsConfig;

class ChannelsConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    // Array rules; the position is the player, recorder or port index from 0.
    static RuleCode ValidateMixOnOneChannel(const CConfigControl& store, unsigned int player, unsigned int value);
    // Refuses value 10 with 15136 on every port; neither the store nor the port index plays a
    // part.
    static RuleCode ValidatePortSettings(const CConfigControl& store, unsigned int port, unsigned int value);
    // A non-zero value is refused with 13096 when the controller is switched on and uses that same
    // port.
    static RuleCode ValidatePortSettingsWithArkuvane(const CConfigControl& store, unsigned int port,
                                                     unsigned int value);
    static RuleCode ValidateRecorderStorageAllocation(const CConfigControl& store, unsigned int recorder,
                                                      unsigned int value);

    // Parameter rules.
    static RuleCode Validate3DEnabled(const CConfigControl& store, unsigned int value);
    // Turning it on needs all of these: a chassis type other than 3, 4 or 6 physical codecs, base
    // configuration 4, second chip codec 1 inactive, no 3D, and video mode 1 or 2. Turning it off
    // is accepted at once.
    static RuleCode ValidateTwinrecEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateBaseConfig(const CConfigControl& store, unsigned int value);
    // In Pyv mode only 1 is accepted, here and for record autostart; other modes take any value.
    static RuleCode ValidateLoopRecordingEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateRecordAutostartEnabled(const CConfigControl& store, unsigned int value);
    // The opposite of the two rules above: in Pyv mode only 0 is accepted.
    static RuleCode ValidateClipCapacity(const CConfigControl& store, unsigned int value);
    // Turning it on needs Gv3 with a Kj3 or Kj3p board, a chassis type other than 5 and 10, and
    // video mode 1 or 2.
    static RuleCode ValidateSDAutosenseEnabled(const CConfigControl& store, unsigned int value);
    // Any count but 0 needs a board feature value of at least 4.
    static RuleCode ValidateAudioMadiInputCount(const CConfigControl& store, unsigned int value);
    // The value is a code, not a number of tracks: 4 means 16 tracks per channel. The answer also
    // depends on the stored player and recorder counts, so raising those can make an accepted code
    // fail.
    static RuleCode ValidateAudioTrackCount(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateUHDFormat(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateSHVFormat(const CConfigControl& store, unsigned int value);

    // Configuration rules.
    static Result ValidateChannelCount(const CConfigControl& store);
    // Judges the stored state, where the overload with a value judges a candidate. It refuses 3D
    // together with video mode 0.
    static Result Validate3DEnabled(const CConfigControl& store);
    // Passes outright unless IsCodecCfgDualChannel holds; then players, recorders and the extra
    // count from GetRecInfos may not outnumber the physical codecs.
    static Result ValidateChannelCountForDualChannelCodecs(const CConfigControl& store);
    static Result ValidateLoopRecordingAndRecordAutostartEnabledWithPyv(const CConfigControl& store);
    // Complements ValidateRecorderStorageAllocation, which looks at one share at a time: here they
    // must add up to exactly 100, unless there are no recorders.
    static Result ValidateTotalRecorderStorageAllocation(const CConfigControl& store);

    // The RS-422 port index a CFG_PARAM_HXQ_PORT value designates: 2 to 6
    // give 1 to 5, every other value 0 (no RS-422 port).
    static unsigned int GetPortId(CFG_VALUE_HXQ_PORT port);
    // 2900 .. 2900 + count - 1.
    static ParameterIdentifiers GetRecorderAllocationsParameters(unsigned int count);

    // The hardware tests of the audio track rule, one by one.
    static bool ValidateAudioTrackCountChassisConstraint(const CConfigControl& store, unsigned int tracksPerChannel,
                                                         unsigned int totalTracks);
    // Needs Kj3, Kj3p or Kj4 once a channel has more than 16 tracks or the total passes 96.
    static bool ValidateAudioTrackCountKjxRevisionConstraint(const CConfigControl& store,
                                                             unsigned int tracksPerChannel, unsigned int totalTracks);
    static bool ValidateAudioTrackCountAudioRevisionConstraint(const CConfigControl& store,
                                                               unsigned int tracksPerChannel, unsigned int totalTracks);
    // Takes the counts as arguments instead of reading them from the store, so a planned layout
    // can be tested before it is stored.
    static bool ValidateAudioTrackCountTransfersConstraint(const CConfigControl& store, unsigned int tracksPerChannel,
                                                           unsigned int players, unsigned int recorders);

    // ---- Channel layouts of the chassis (ChannelsConfigurationValidatorLayouts.cpp)

    // Whether the players and recorders fit the chassis, its codec modules
    // and the video mode, and whether the layout is offered in the base
    // configuration.
    static Result ValidateChannelsConfiguration(const CConfigControl& store);

    // Layout searches, one per chassis and resolution family: a found layout
    // sets `code` to 0, 15104, 15274 or 15275; none leaves it unchanged.
    static void SearchConfigNano4U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    // Set the code to a refusal before any of these searches: without a match it stays as it was,
    // so starting from 0 would turn a failed search into an acceptance.
    static void SearchConfigWz34U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    // A found layout can still give a non-zero code, so a match is not the same as an acceptance.
    static void SearchConfigWz34U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz36U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz36U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq6U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq34U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq34U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq34U_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq36U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq36U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq36U_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz4K_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz4K_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz4K_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq4K_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq4K_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    // The bench searches here for 13 plain recorders and 7 players, which no row holds: all 242
    // rows are compared and the starting code 15144 stays.
    static void SearchConfigWzZub_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_1080p_Upscaled_4K(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    // WzZub is the only family here with an SHV search.
    static void SearchConfigWzZub_SHV(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJqZub_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    // JqZub has no plain 1080p search, only this upscaled one beside SDHD and UHD.
    static void SearchConfigJqZub_1080p_Upscaled_4K(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJqZub_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzGO_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzGO_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzGO_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
