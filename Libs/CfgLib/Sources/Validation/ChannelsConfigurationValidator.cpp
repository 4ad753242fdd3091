/*
 * Judges the channel settings held by a CConfigControl: counts, storage shares, formats, audio
 * tracks and port use. The array and parameter rules are handed a candidate value and return a
 * code, 0 to accept, while the configuration rules read stored values and return a Result that
 * carries the blamed parameters. Within a rule the first failing test returns, so the order of the
 * tests decides which code the caller sees. The helpers at the top hold store reads and hardware
 * limits, several of them shared between rules.
 */
#include "Validation/ChannelsConfigurationValidator.h"

#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = ChannelsConfigurationValidator::RuleCode;
using Validation::Result;

constexpr unsigned int AllChannels = ~0u;


unsigned int Players(const CConfigControl& store) { return Value(store, CFG_PARAM_NB_PLAYER); }
unsigned int Recorders(const CConfigControl& store) { return Value(store, CFG_PARAM_NB_RECORDER); }
unsigned int VideoMode(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_MODE); }
// CFG_PARAM_CHASSIS_TYPE numbering (3 to 18), not the hardware models.
unsigned int ChassisType(const CConfigControl& store) { return Value(store, CFG_PARAM_CHASSIS_TYPE); }

bool IsHdVideoMode(unsigned int mode) { return mode == 1 || mode == 2; }

Result Pass() { return Result(); }


// Both limits are inclusive: six channels of 16 tracks make 96 and need no test, a seventh makes
// 112 and does. 32 tracks per channel need it whatever the total.
bool NeedsHardwareTest(unsigned int tracksPerChannel, unsigned int totalTracks)
{
    return tracksPerChannel > 16 || totalTracks > 96;
}

bool ChassisCarriesManyTracks(const CConfigControl& store)
{
    unsigned int const chassis = ChassisType(store);
    return chassis == 7 || chassis == 8 || chassis == 9 || (chassis >= 11 && chassis <= 18);
}

bool CodecBoardCarriesManyTracks(const CConfigControl& store)
{
    return store.IsKj3() || store.IsKj3p() || store.IsKj4();
}

// A recorder weighs twice a player, and the weight is multiplied by the groups of four tracks.
// With 16 tracks, 4 players and 6 recorders give (4 + 12) * 4 = 64 and fit; a fifth player gives
// 68 and does not.
bool TransfersFit(const CConfigControl& store, unsigned int tracksPerChannel, unsigned int players,
                  unsigned int recorders)
{
    // The limit applies only when both low bits of the codec bitmap are set; otherwise any count
    // passes.
    if ((store.GetBitmapCodec() & 3u) != 3u)
        return true;
    return (static_cast<unsigned long long>(players) + 2ull * recorders) * (tracksPerChannel / 4) <= 64;
}

} // namespace

// --- array rules ---

RuleCode ChannelsConfigurationValidator::ValidateMixOnOneChannel(const CConfigControl& store, unsigned int player,
                                                                 unsigned int value)
{
    // Only switching the mix on for a configured player is judged, so a value left over on a
    // player beyond the count is not refused here.
    if (player >= Players(store) || value != 1)
        return 0;
    unsigned int const mode = VideoMode(store);
    if (store.IsGv3() && mode == 3)
        return 15206;
    if (store.IsEqual(CFG_PARAM_VIDEO_3D_ENABLED, 1))
        return 15209;
    AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed{};
    unsigned int factor = 0;
    bool pingPong = false, dual = false, uhd = false;
    store.GetCodecMode(0, allowed, factor, pingPong, dual, uhd);
    // Of the values GetCodecMode fills in, only the first matters here. It starts at zero, so it
    // must be set to 1 or 2 for the mix to be allowed.
    if (static_cast<unsigned>(allowed) != 1 && static_cast<unsigned>(allowed) != 2)
        return 15202;
    if (mode == 4 || mode == 5)
        return 15202;
    return 0;
}

RuleCode ChannelsConfigurationValidator::ValidatePortSettings(const CConfigControl&, unsigned int, unsigned int value)
{
    return value == 10 ? 15136 : 0;
}

RuleCode ChannelsConfigurationValidator::ValidatePortSettingsWithArkuvane(const CConfigControl& store,
                                                                          unsigned int port, unsigned int value)
{
    if (value == 0 || !store.IsTrue(CFG_PARAM_HXQ_ONOFF))
        return 0;
    // Port index 0 means the controller uses no RS-422 port (values 0, 1
    // and 7): then no resource is in its way.
    unsigned int const used = GetPortId(static_cast<CFG_VALUE_HXQ_PORT>(Value(store, CFG_PARAM_HXQ_PORT)));
    // For example, a stored controller value of 3 gives index 2, so only a non-zero setting on
    // port 2 is refused.
    return used != 0 && port == used ? 13096 : 0;
}

RuleCode ChannelsConfigurationValidator::ValidateRecorderStorageAllocation(const CConfigControl& store,
                                                                           unsigned int recorder, unsigned int value)
{
    // With 4 recorders, positions 0 to 3 need a non-zero share and later positions must hold 0.
    // Lowering the recorder count therefore also means clearing the freed shares.
    bool const exists = recorder < Recorders(store);
    if (exists ? value == 0 : value != 0)
        return 12546;
    return 0;
}

// --- parameter rules ---

RuleCode ChannelsConfigurationValidator::Validate3DEnabled(const CConfigControl& store, unsigned int value)
{
    if (value == 0) {
        unsigned int const base = Value(store, CFG_PARAM_BASE_CONFIG);
        return base == 5 || base == 6 ? 15185 : 0;
    }
    // Video mode 0 is not refused here; the configuration rule of the same name does that with
    // 15132.
    unsigned int const mode = VideoMode(store);
    if (mode == 4)
        return 15191;
    if (mode == 3)
        return 15196;
    if (store.IsLongGopOnly())
        return 15260;
    return 0;
}

RuleCode ChannelsConfigurationValidator::ValidateTwinrecEnabled(const CConfigControl& store, unsigned int value)
{
    if (value == 0)
        return 0;
    if (ChassisType(store) == 3)
        return 12873;
    unsigned int const codecs = store.GetPhysicalCodecCount();
    if (codecs != 4 && codecs != 6)
        return 15247;
    if (Value(store, CFG_PARAM_BASE_CONFIG) != 4)
        return 15237;
    if (store.IsTrue(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1))
        return 15231;
    if (store.IsTrue(CFG_PARAM_VIDEO_3D_ENABLED))
        return 15235;
    if (!IsHdVideoMode(VideoMode(store)))
        return 15236;
    return 0;
}

// Accepts every value on its own; whether the base configuration suits the channels is judged by
// ValidateChannelsConfiguration.
RuleCode ChannelsConfigurationValidator::ValidateBaseConfig(const CConfigControl&, unsigned int) { return 0; }

RuleCode ChannelsConfigurationValidator::ValidateLoopRecordingEnabled(const CConfigControl& store, unsigned int value)
{
    return store.IsModePyv() && value != 1 ? 15148 : 0;
}

RuleCode ChannelsConfigurationValidator::ValidateRecordAutostartEnabled(const CConfigControl& store,
                                                                        unsigned int value)
{
    return store.IsModePyv() && value != 1 ? 15149 : 0;
}

RuleCode ChannelsConfigurationValidator::ValidateClipCapacity(const CConfigControl& store, unsigned int value)
{
    return store.IsModePyv() && value != 0 ? 15158 : 0;
}

RuleCode ChannelsConfigurationValidator::ValidateSDAutosenseEnabled(const CConfigControl& store, unsigned int value)
{
    if (value == 0)
        return 0;
    if (!store.IsGv3() || !(store.IsKj3() || store.IsKj3p()))
        return 12874;
    unsigned int const chassis = ChassisType(store);
    if (chassis == 5 || chassis == 10)
        return 12875;
    if (!IsHdVideoMode(VideoMode(store)))
        return 15244;
    return 0;
}

RuleCode ChannelsConfigurationValidator::ValidateAudioMadiInputCount(const CConfigControl& store, unsigned int value)
{
    return value != 0 && Value(store, CFG_PARAM_ACODEC_BOARD_FEATURES) <= 3 ? 15133 : 0;
}

RuleCode ChannelsConfigurationValidator::ValidateAudioTrackCount(const CConfigControl& store, unsigned int value)
{
    // Converts the stored code to tracks per channel: 2, 3, 4 and 6 stand for 4, 8, 16 and 32.
    // Code 5 has no entry and is refused like 0 or 1.
    unsigned int k = 0;
    switch (value) {
    case 2: k = 4; break;
    case 3: k = 8; break;
    case 4: k = 16; break;
    case 6: k = 32; break;
    default: return 15106;
    }
    unsigned int const players = Players(store);
    unsigned int const recorders = Recorders(store);
    // Counts are bounded by their descriptors; widen anyway so a corrupt
    // store cannot wrap the products.
    unsigned long long const channels = static_cast<unsigned long long>(players) + recorders;
    unsigned long long const total = channels * k;
    if (value == 4 && !store.IsNf3() && !store.IsGv4() && store.IsCodecCfgDualRec(AllChannels))
        return 15106;
    if (value == 6) {
        // Tested before the Nf3 requirement, so these chassis report 15150 rather than 15106. Type
        // 16 takes 32 tracks only in video mode 5.
        unsigned int const chassis = ChassisType(store);
        if (chassis == 14 || chassis == 15 || chassis == 17 || (chassis == 16 && VideoMode(store) != 5))
            return 15150;
        if (!store.IsNf3() || store.IsCodecCfgDualRec(AllChannels))
            return 15106;
    }
    // The store must offer at least one transfer for each track of each channel: 6 players and 6
    // recorders at 16 tracks need 192.
    if (Value(store, CFG_PARAM_NB_AUDIO_XFER_CODA) < total)
        return 15106;
    // Code 6 is the only one above 16 tracks, so this is the same threshold as NeedsHardwareTest.
    // The three hardware conditions share one code here; the Constraint functions below test them
    // one at a time.
    if (value == 6 || total > 96) {
        if (!ChassisCarriesManyTracks(store) || !CodecBoardCarriesManyTracks(store) || !store.IsNf3())
            return 15256;
    }
    if (!TransfersFit(store, k, players, recorders))
        return 15262;
    return 0;
}

RuleCode ChannelsConfigurationValidator::ValidateUHDFormat(const CConfigControl& store, unsigned int value)
{
    if (value == 0)
        return 0;
    unsigned int const mode = VideoMode(store);
    // Any non-zero format is refused when video mode 4 or 5 is combined with dual mode 6, but only
    // where the UHD format parameter is available.
    if (store.IsParamAvailable(CFG_PARAM_UHD_FORMAT) && (mode == 4 || mode == 5) &&
        store.IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 6))
        return 15112;
    if (value == 1 && store.IsUpscalingPlayerUHD4KOn1080PConfig())
        return 15311;
    return 0;
}

RuleCode ChannelsConfigurationValidator::ValidateSHVFormat(const CConfigControl& store, unsigned int value)
{
    // Value 1 passes in every configuration. Other values, 0 included, are refused in video mode 5
    // with dual mode 6.
    if (value == 1 || !store.IsParamAvailable(CFG_PARAM_UHD_FORMAT))
        return 0;
    return VideoMode(store) == 5 && store.IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 6) ? 15299 : 0;
}

// --- configuration rules ---

Result ChannelsConfigurationValidator::ValidateChannelCount(const CConfigControl& store)
{
    unsigned int const players = Players(store);
    unsigned int const recorders = Recorders(store);
    if (players == 0 && recorders == 0)
        return Fail(12563, {CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER});
    if (store.IsModePyv() && (players == 0 || recorders == 0))
        return Fail(15105, {CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER});
    return Pass();
}

Result ChannelsConfigurationValidator::Validate3DEnabled(const CConfigControl& store)
{
    if (store.IsTrue(CFG_PARAM_VIDEO_3D_ENABLED) && VideoMode(store) == 0)
        return Fail(15132, {CFG_PARAM_VIDEO_3D_ENABLED});
    return Pass();
}

Result ChannelsConfigurationValidator::ValidateChannelCountForDualChannelCodecs(const CConfigControl& store)
{
    if (!store.IsCodecCfgDualChannel(nullptr))
        return Pass();
    unsigned int const recorders = Recorders(store);
    unsigned int spyv = 0, extra = 0;
    unsigned int weights[12] = {};
    bool hd = false;
    unsigned char factor = 0;
    store.GetRecInfos(recorders, spyv, weights, extra, hd, factor);
    // 4 players and 4 recorders with 2 extra need 10 codecs. The sum is widened so that large
    // stored counts cannot wrap below the codec count.
    unsigned long long const needed = static_cast<unsigned long long>(Players(store)) + recorders + extra;
    if (store.GetPhysicalCodecCount() < needed)
        return Fail(15111, {CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER});
    return Pass();
}

Result ChannelsConfigurationValidator::ValidateLoopRecordingAndRecordAutostartEnabledWithPyv(
    const CConfigControl& store)
{
    if (!store.IsModePyv())
        return Pass();
    // Tests the stored values that the two parameter rules test as candidates, with the same
    // codes. Loop recording comes first, so if both are off only it is blamed.
    if (!store.IsTrue(CFG_PARAM_GLOBAL_LOOP_REC))
        return Fail(15148, {CFG_PARAM_GLOBAL_LOOP_REC});
    if (!store.IsTrue(CFG_PARAM_REC_AUTOSTART))
        return Fail(15149, {CFG_PARAM_REC_AUTOSTART});
    return Pass();
}

Result ChannelsConfigurationValidator::ValidateTotalRecorderStorageAllocation(const CConfigControl& store)
{
    unsigned int const recorders = Recorders(store);
    if (recorders == 0)
        return Pass();
    unsigned long long sum = 0;
    // All twelve shares are summed, not just those of the configured recorders, so a share left on
    // an absent recorder also breaks the total. Three recorders at 34, 33 and 33 pass only if the
    // other nine are 0.
    for (unsigned int r = 0; r < 12; ++r)
        sum += Value(store, static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + r));
    // Blames only the configured recorders, even when the excess sits on an absent one;
    // ValidateRecorderStorageAllocation refuses that share itself.
    if (sum != 100)
        return Result(15147, GetRecorderAllocationsParameters(recorders));
    return Pass();
}

// --- support ---

unsigned int ChannelsConfigurationValidator::GetPortId(CFG_VALUE_HXQ_PORT port)
{
    auto const value = static_cast<std::uint32_t>(port);
    return value >= 2 && value <= 6 ? value - 1 : 0;
}

// Relies on the share parameters having consecutive ids. The count is not capped, so the caller
// must keep it to the twelve shares the total rule sums.
ParameterIdentifiers ChannelsConfigurationValidator::GetRecorderAllocationsParameters(unsigned int count)
{
    ParameterIdentifiers list;
    for (unsigned int r = 0; r < count; ++r)
        list.Add(static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + r));
    return list;
}

bool ChannelsConfigurationValidator::ValidateAudioTrackCountChassisConstraint(const CConfigControl& store,
                                                                              unsigned int tracksPerChannel,
                                                                              unsigned int totalTracks)
{
    return !NeedsHardwareTest(tracksPerChannel, totalTracks) || ChassisCarriesManyTracks(store);
}

bool ChannelsConfigurationValidator::ValidateAudioTrackCountKjxRevisionConstraint(const CConfigControl& store,
                                                                                  unsigned int tracksPerChannel,
                                                                                  unsigned int totalTracks)
{
    return !NeedsHardwareTest(tracksPerChannel, totalTracks) || CodecBoardCarriesManyTracks(store);
}

bool ChannelsConfigurationValidator::ValidateAudioTrackCountAudioRevisionConstraint(const CConfigControl& store,
                                                                                    unsigned int tracksPerChannel,
                                                                                    unsigned int totalTracks)
{
    return !NeedsHardwareTest(tracksPerChannel, totalTracks) || store.IsNf3();
}

// Unlike the three tests above, this one has no track threshold: 8 tracks per channel are tested
// as well as 32.
bool ChannelsConfigurationValidator::ValidateAudioTrackCountTransfersConstraint(const CConfigControl& store,
                                                                                unsigned int tracksPerChannel,
                                                                                unsigned int players,
                                                                                unsigned int recorders)
{
    return TransfersFit(store, tracksPerChannel, players, recorders);
}

} // namespace Qrv::Tavrolix::Configuration::Validators
