/*
 * Calls the operations of CConfigControl and its helpers with ordinary, boundary and out-of-range
 * arguments and folds the answers into a running hash. RunStoreQueries takes a store it may
 * change: it asks the general queries, then passes the store to RunChannelQueries and last to
 * RunSpyvQueries, whose setters write to it. RunWholeConfigurationQueries reads its store as const
 * and applies changes to copies; run after RunStoreQueries, it sees the values those setters left.
 * Answers are not compared with expected ones: trouble shows as a crash, an escaping exception or
 * a sanitizer report, and only the codes of Validate and SetConfig are checked.
 */
#pragma once
// Runs the controller's derived queries over whatever the store holds, for
// the random-blob property test and the StoreQueriesFuzz target: a query may
// answer anything, but must not read or write outside its tables and
// buffers. Operations that are not built yet are passed over.

#include <cstring>
#include <stdexcept>

#include "ParameterStore/BitrateCapabilities.h"
#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/GbePrioritizationConfigurator.h"
#include "ParameterStore/StorageCapabilities.h"
#include "Qrv/Tavrolix/Data/Servers/ProxyStreamingInfo.h"

namespace Qrv::Tavrolix::Configuration::Testing {

// Calls `query`; a "not built yet" refusal counts as an answer.
template <class Query>
void Ask(Query&& query)
{
    // Exceptions outside the std::logic_error family pass straight through. Its subclasses, such
    // as std::out_of_range, do enter the handler, and leave it again unless their text holds the
    // marker.
    try {
        query();
    } catch (const std::logic_error& e) {
        // The refusal is recognised by its wording alone, so changing that message where it is
        // thrown turns a tolerated refusal into a failure here. The bare throw passes on the
        // original exception with its type intact.
        if (std::strstr(e.what(), "not built yet") == nullptr)
            throw;
    }
}

// The channel layout of the store: the snapshot and every layout function
// on it, for every recorder, player and codec a bitmap can name (and one
// beyond).
inline unsigned RunChannelQueries(const CConfigControl& s)
{
    namespace A = Qrv::Tavrolix::Channels::Assignment;
    using Qrv::Tavrolix::Configuration::Helpers::ChannelsAssignment;
    unsigned sum = 0;
    // Unsigned arithmetic wraps without undefined behaviour, and the multiplication makes the
    // order count: adding 2 and then 3 gives 2 * 31 + 3 = 65, while 3 and then 2 gives 95.
    auto add = [&sum](unsigned v) { sum = sum * 31u + v; };
    // The snapshot is taken once. The functions of namespace A below work on it, while the
    // ChannelsAssignment calls and the channel search further down go to the store itself.
    Qrv::Tavrolix::Channels::ChannelsConfiguration const cfg = s.CreateChannelsConfiguration();
    std::uint32_t spyv = 0, extra = 0;
    // Exactly 12 entries, so that a write beyond them is caught.
    auto* streams = new std::uint32_t[12];
    bool hd = false, flag = false;
    std::uint8_t factor = 0;
    add(A::GetRecInfos(cfg.recorderCount, cfg, spyv, streams, extra, hd, factor));
    // The second call replaces the store's own recorder count with 12, the length of the streams
    // array, so the full count is tried whatever the store holds.
    add(A::GetRecInfos(12, cfg, spyv, streams, extra, hd, factor));
    delete[] streams;
    add(A::IsCodecCfgDualChannel(&flag, cfg));
    std::uint32_t r = 0, g = 0, p = 0, rl = 0, pl = 0;
    A::GetNbVideoStreamInUse(&r, &g, &p, &rl, &pl, cfg);
    add(r + g + p + rl + pl);
    // The list mixes low indices, the store's own codec count, which is one past the last index,
    // and the None marker. The elements of such a braced list must share one type, hence the u
    // suffixes.
    for (std::uint32_t codec : {0u, 1u, 3u, 7u, 15u, cfg.codecCount, A::None}) {
        bool d1 = false, d2 = false, d3 = false;
        std::uint32_t f1 = 0, f2 = 0, f3 = 0;
        add(A::GetCodecCfgDualRecOrPlay(codec, &d1, &d2, &d3, &f1, &f2, &f3, cfg));
        // The exclusive or merely makes use of the outputs; equal values cancel out, so a result
        // of 0 does not mean that they were zero.
        add(f1 ^ f2 ^ f3 ^ d1 ^ d2 ^ d3);
    }
    // Runs to 33, while a 32-bit bitmap has bits 0 to 31, so the last two indices have no bit of
    // their own.
    for (std::uint32_t i = 0; i < 34; ++i) {
        std::uint32_t bitmap = 0;
        bool quad = false;
        add(static_cast<unsigned>(A::GetCodecChnlForPlayerModuleOut(i, &bitmap, &quad, cfg)) + bitmap);
    }
    for (std::uint32_t player = 0; player < 18; ++player) {
        add(static_cast<unsigned>(A::GetModuleOfPlayer(cfg, player)));
        add(A::GetAudioCodecPlayer(cfg, player, 3).GetOutput());
        add(A::GetVideoCodecQuadPlayer(cfg, player, 2).GetModule());
    }
    // Recorder 12 is one past the last index of a twelve-entry table.
    for (std::uint32_t recorder = 0; recorder < 13; ++recorder) {
        // Exactly 16 bitmaps.
        auto* bitmaps = new std::uint32_t[16];
        bool d1 = false, d2 = false, d3 = false;
        add(A::GetCodecChnlForRecorder(recorder, bitmaps, &d1, &d2, &d3, &factor, cfg));
        // The array was allocated without initial values, so this loop relies on
        // GetCodecChnlForRecorder having filled all 16 entries, for recorder 12 as well. A path
        // that returns early without clearing them would make this read indeterminate memory.
        for (int i = 0; i < 16; ++i)
            add(bitmaps[i]);
        delete[] bitmaps;
        add(static_cast<unsigned>(A::GetModuleOfRecorder(cfg, recorder)));
        add(A::GetAudioCodecRecorder(cfg, recorder, 3).GetInput());
        add(A::GetVideoCodecSPYVQuadRecorder(cfg, recorder, 3, 15).GetModule());
    }
    // These two helpers take the store instead of the snapshot, so they also exercise their own
    // reading of the layout.
    add(static_cast<unsigned>(ChannelsAssignment::GetModuleOfRecorder(s, 0)));
    add(ChannelsAssignment::GetVideoCodecPlayer(s, 0).module);
    // The walk with whatever record a caller hands in.
    std::uint32_t counts[12] = {1, 16, 3, 4, 255, 1, 1, 1, 1, 1, 1, 1};
    // With the lower bound set to a quarter of the upper one, the windows are 0 to 0, 1 to 7, 3 to
    // 15, 7 to 31 and 15 to 63. The last reaches past the 32 bits of a bitmap entry.
    for (std::int32_t high : {0, 7, 15, 31, 63}) {
        SEARCH_CODEC_CHNL_PARAMS params;
        params.spyvRecorderCount = cfg.recorderCount;
        // The record is filled from counts that have nothing to do with its fields, to get varied
        // values. The cast keeps the low eight bits, so a player count of 257 arrives as 1.
        params.factorOn3G = static_cast<std::uint8_t>(cfg.playerCount);
        // The remainder limits this to 0 to 4; zero is among the values the search has to cope
        // with.
        params.channelsPerStream = cfg.codecCount % 5;
        params.wrapAround = true;
        params.highestChannel = high;
        params.lowestChannel = high / 4;
        for (std::uint32_t target = 0; target < 13; ++target) {
            std::uint32_t bitmaps[16] = {};
            // A new copy for each target, so that whatever the search does to its record cannot
            // reach the next target. The counts array and factor, in contrast, are shared by all
            // the calls.
            SEARCH_CODEC_CHNL_PARAMS walk = params;
            add(s.SearchCodecCnlBmpForRec(target, walk, counts, bitmaps, &factor));
        }
    }
    return sum;
}

// Super-slow-motion recorders and the codec configuration.
inline unsigned RunSpyvQueries(CConfigControl& s)
{
    unsigned sum = 0;
    auto add = [&sum](unsigned v) { sum = sum * 31u + v; };
    // The weights 1, 2, 4 and 8 pack four flags into one number without overlap: the first and
    // third set give 1 + 4 = 5. The same packing is used for the other groups of flags below.
    add(s.IsSPYV_2X_NotOn3G() + s.IsSPYV_4X_NotOn3G() * 2 + s.IsSPYV_6X_NotOn3G() * 4 + s.IsSPYV_8X_NotOn3G() * 8);
    add(s.IsSPYV_10X_NotOn3G() + s.IsSPYV_16X_NotOn3G() * 2 + s.IsSPYV_2X_On3G() * 4 + s.IsSPYV_4X_On3G() * 8);
    add(s.IsSPYV_6X_On3G() + s.IsSPYV_8X_On3G() * 2 + s.IsSPYV_16X_On3G() * 4 + s.IsSPYV_UltraMotion() * 8);
    add(s.IsSPYV_On3G() + s.IsSecondarySPYV_On3G() * 2 + s.IsSPYVDisabled() * 4);
    for (unsigned value : {0u, 4u, 13u, 40u, 41u, 0xFFFFFFFFu}) {
        add(CConfigControl::IsSPYV_SD(value));
        add(s.IsSPYV_HD(value));
        add(s.GetRecType(value, 0));
    }
    // Goes to recorder 13, two past the last index of a twelve-entry table.
    for (unsigned recorder = 0; recorder < 14; ++recorder) {
        add(s.IsSPYVRecorder(recorder) + s.IsPrimarySPYVRecorder(recorder) * 2 +
            s.IsSecondarySPYVRecorder(recorder) * 4);
        add(s.GetRecType(recorder));
        unsigned module = 0;
        add(s.RecRequiresMonitoringOnThirdChannel(recorder, module));
    }
    add(s.ConvertSpeedToInteger(CFG_PARAM_SPYV_REC_SPEED));
    add(s.ConvertSpeedToInteger(0xFFFFFFFFu));
    add(s.GetRecorderCount());
    add(s.IsTwinChannelEnabled());
    for (unsigned channel : {0u, 2u, 5u, 0xFFFFFFFFu})
        add(s.IsCodecCfgDualRecStd(channel) + s.IsCodecCfgDualRecSPyvOn3G(channel) * 2 +
            s.IsCodecCfgDualRec(channel) * 4 + s.IsCodecCfgDualPlay(channel) * 8);
    add(s.GetExtraCableCount(s.GetRecorderCount()));
    add(s.GetExtraCableCount(13));
    for (unsigned module : {0u, 3u, 7u, 8u})
        add(s.IsAllGv4ModuleChannelsActiveForSPYVRecorders(module, 1));
    // The elements are written as short so that the list has that type; -1 and 300 stand for
    // values below and far above the ordinary module numbers.
    for (short module : {short(-1), short(0), short(5), short(7), short(300)})
        add(s.IsModules12_5G(module));

    // Embedded audio, codec modes and mixes.
    for (unsigned i = 0; i < 14; ++i) {
        add(s.GetIdxFirstEmbInputForRecorder(i));
        add(s.GetIdxFirstEmbOutputForRecorder(i));
        add(s.GetIdxFirstEmbOutputForPlayer(i));
    }
    add(s.GetIdxFirstEmbOutputForPlayer(0xFFFFFFFFu));
    for (unsigned essence = 0; essence < 4; ++essence)
        add(s.GetAudioMonoCount(static_cast<ESSENCEID>(essence)));
    for (unsigned module : {0u, 1u, 3u, 5u, 7u, 8u, 0xFFFFFFFFu}) {
        // Declared without a value and read after the call, so GetCodecMode has to set it on every
        // path, including the one for module 0xFFFFFFFF.
        AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed;
        unsigned factor = 0;
        bool pingPong = false, dual = false, uhd = false;
        add(static_cast<unsigned>(s.GetCodecMode(module, allowed, factor, pingPong, dual, uhd)));
        add(static_cast<unsigned>(allowed) + factor + pingPong + dual + uhd);
        add(s.GetNumberOfActivePlayerChannelsForGv4Module(module));
    }
    add(s.IsPlayerCodecModePingPong());
    bool within = false, across = false;
    add(s.CheckMixAllowedByPlayerCodecMode(within, across) + within + across);
    // Pairs each player with its next neighbour, so the last round asks about players 7 and 8. The
    // sum player + 1 is computed as int and therefore needs the cast back.
    for (unsigned char player = 0; player < 8; ++player) {
        AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact;
        add(s.CheckMixAllowedForPlayer(player, impact) + static_cast<unsigned>(impact));
        for (unsigned char kind = 0; kind < 3; ++kind)
            add(s.CheckPlayersCodecSharing(player, static_cast<unsigned char>(player + 1), kind));
    }
    AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact;
    add(s.CheckMixAllowedForPlayer(255, impact));

    // Remotes and operators.
    unsigned first = 0;
    add(s.GetRemoteCount(first) + first);
    add(s.GetRemoteCountInPorts());
    for (unsigned remote : {0u, 3u, 5u, 6u, 0xFFFFFFFFu})
        add(s.GetPortOfRemote(remote));
    add(s.GetActiveRemoteCountBoundedByPlayerCount());
    add(s.GetHxqRemoteCount() + s.IsArkuvaneOnly() * 2 + s.IsPYVZUBCtrlEnabled() * 4 + s.IsWXNZUBCtrlEnabled() * 8);
    // The running sum serves as an argument here and in several calls below. It depends on the
    // store and on the queries made so far, so inserting or moving a query changes the arguments
    // of the later ones.
    add(CConfigControl::ConvertResToCtrl(sum));
    // Four tables of 6 by 13 bytes in one block, zeroed so that the entry folded below is defined
    // even if the call leaves it alone. Because the tables adjoin, a write just past one of the
    // first three lands in the next instead of outside the block.
    unsigned char tables[4][6][13] = {};
    unsigned type11 = 0, players = 0, recorders = 0;
    s.GetControllerPortAssociations(s.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER),
                                    s.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), tables[0], tables[1],
                                    tables[2], tables[3], first, type11, players, recorders);
    add(type11 + players + recorders + tables[0][0][1]);
    add(s.IsDualPyvEnabled());
    // The smallest short, -32768, has no positive counterpart in that type, which matters to code
    // that negates the remote number to tell operators apart.
    for (short remote : {short(-1), short(0), short(1), short(2), short(3), short(4), short(6), short(-32768)}) {
        add(s.IsMainDualOpRemote(remote) + s.IsActiveDualOpRemote(remote) * 2 + s.IsStandbyDualOpRemote(remote) * 4);
        add(s.GetOperatorConfigType(remote));
        add(s.GetDualOpRecorderCount(remote));
        add(s.GetDualOpFirstShortcut(remote));
        add(s.GetPostrollDuration(remote));
    }
    add(s.GetTimelineFirstUser());
    add(s.IsTimelineAvailable());
    unsigned minimum = 0, maximum = 0, def = 0;
    s.GetTimelineMonoPerTrackMetadata(s.GetIntegerParameterValue(CFG_PARAM_AUDIO_MONO_COUNT), minimum, maximum, def);
    add(minimum + maximum + def);
    add(CConfigControl::GetRecorderNumberFromQuadChannel(sum) + CConfigControl::IsRecorderGridValue(sum));
    add(CConfigControl::IsRecorderGpiInValue(sum) + CConfigControl::GetRecorderNumberFromGpiControlValue(sum));
    // The add sits inside the lambda, so a refusal leaves the sum as it was and the run goes on
    // with the next query.
    Ask([&] { add(s.IsControllerDefinedOnAnyRs422Port(static_cast<CFG_VALUE_CTRL>(1))); });

    // Bit-rate capabilities.
    Qrv::Tavrolix::Configuration::Capabilities::Bitrate bitrate(&s);
    // Value-initialised, so its fields can be read even where a call does not fill them. One
    // record serves the three channels and may still hold the previous channel's values.
    HARDWARE_DEBIT_INFO info{};
    for (unsigned channel : {0u, 11u, 12u})
        add(static_cast<unsigned>(bitrate.GetHardwareDebitsForCurrentConfig(channel, &info)) + info.withinLimits +
            info.maxFrameBytes + info.streamDiskShare);
    add(bitrate.GetDebitMax());
    // Seven choices, six modes and two standards make 84 combinations, many of which no real
    // configuration would use; the look-up must answer each of them, with an error code if need
    // be.
    for (unsigned choice : {0u, 7u, 8u, 19u, 28u, 29u, 0xFFFFFFFFu})
        for (unsigned mode : {0u, 1u, 3u, 4u, 5u, 6u})
            for (unsigned standard : {0u, 1u}) {
                auto const data = bitrate.GetBitRateData(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(choice),
                                                         static_cast<CFG_VALUE_VIDEO_MODE>(mode),
                                                         static_cast<CFG_VALUE_VIDEO_STANDARD>(standard));
                add(data.minimum + data.maximum + data.defaultValue + data.errorCode);
            }

    // Storage distribution and block sizes.
    Qrv::Tavrolix::Configuration::Capabilities::RecorderStorageDistribution const shares(
        s.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER));
    // Index 11 is read even when the store has fewer recorders, and 0xFFFFFFFF lies beyond any
    // table, so the index operator has to check its argument itself.
    add(shares[0] + shares[11] + shares[0xFFFFFFFFu]);
    for (unsigned essence = 0; essence < 4; ++essence)
        for (unsigned kind : {0u, 5u, 11u, 12u, 0xFFFFFFFFu}) {
            bool ok = false;
            add(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(essence), kind, ok) + ok);
        }

    // Codec, bit-rate and monitoring settings, then the setters that keep
    // them consistent (they write the store).
    add(s.GetBoundedVideoBitRate(sum, sum % 31));
    bool v0 = false, v1 = false, v2 = false;
    s.GetJ4ValidValues(v0, v1, v2);
    add(v0 + v1 * 2 + v2 * 4 + s.GetJ4HighestValidValue());
    s.GetJ3PlayerCharOUTValidValues(v0, v1);
    s.GetJ3RecorderCharOUTValidValues(v1, v2);
    add(v0 + v1 * 2 + v2 * 4 + s.GetJ3PlayerFormatValidValue() + s.GetJ3RecorderFormatValidValue());
    // From here on the store is modified, so the readings above belong to the store as it came in
    // and those below to the adjusted one.
    s.SetJ3J4();
    // The raw sum goes in without being bounded first, so the setter meets bit rates far outside
    // the usual range.
    s.SetVideoBitRate(sum);
    // If the refresh is refused, the run simply continues with SetCodec.
    Ask([&] { s.RefreshCodec(true); });
    s.SetCodec(sum, sum, false);
    // Reads two settings back so that the effect of the setters enters the sum.
    add(s.GetIntegerParameterValue(CFG_PARAM_MONITORING_J4) + s.GetIntegerParameterValue(CFG_PARAM_VIDEO_BITRATE_1));

    // Gigabit prioritization: the const form, then both writing forms.
    GbePrioritizationConfigurator const gigabit;
    // Comes before the two writing forms, so it still computes from the connection settings they
    // have not yet touched.
    add(gigabit.ComputeGigabitPrioritizationParameters(&s));
    add(s.ComputeGigabitPrioritizationParameters(true));
    add(s.ComputeGigabitPrioritizationParameters(false));
    add(s.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_TOTAL));

    // Audio matrices: the input matrix, then the output matrix that reads it.
    add(static_cast<unsigned>(s.ExportToSim().GetCode()));
    add(static_cast<unsigned>(s.ExportToSom().GetCode()));
    return sum;
}

// Folds every answer into one value so that nothing is optimised away.
inline unsigned RunStoreQueries(CConfigControl& s)
{
    unsigned sum = 0;
    auto add = [&sum](unsigned v) { sum = sum * 31u + v; };

    // Mode, board and feature queries.
    add(s.IsCurrentModeSd());
    add(s.IsCurrentModeHd());
    add(s.IsHdMode720P());
    add(s.IsHdMode1080());
    add(s.IsHdMode1080I());
    add(s.IsHdMode1080P());
    add(s.IsUHdTv4K());
    add(s.IsShv8K());
    add(s.IsUHdTv4KOn4Stream());
    add(s.IsUHdTv4K2SI());
    add(s.IsSHV8KOn4Stream());
    add(s.Is3GDualMode3G());
    add(s.Is3GDualMode3G(sum));
    add(s.Is3GDualMode3GLevelA());
    add(s.Is3GDualMode3GLevelB());
    add(s.Is3GDualModeDual());
    add(s.Is3GDualModeDual(sum));
    add(s.IsCodecCfgDualFile());
    add(s.GetCodecType());
    add(s.IsGv3());
    add(s.IsGv4());
    add(s.GetPhysicalCodecCount());
    add(s.IsBrzx());
    add(s.IsKj3());
    add(s.IsKj3p());
    add(s.IsKj4());
    add(s.IsNf3());
    add(s.IsHardwareXDCamCapable());
    add(s.IsHardwareDualPowerCapable());
    add(s.HasXIPInterface());
    add(s.Has12GSDIInterface());
    add(s.IsWZ4KOrOlder());
    add(s.UseCustomGLKSyncDetector());
    add(s.IsGbeBoardDetected());
    add(s.IsKj3GbeDetected());
    add(s.IsLankorDetected());
    add(s.IsZgnDetected());
    add(s.IsZgnCapabilitySupported(sum));
    add(s.IsZgn1GbeCapable());
    add(s.IsZgn10GbeCapable());
    add(s.GetBitmapCodec());
    add(s.IsPlayoutLongGop());
    add(s.IsLongGopOnly());
    // These three may refuse as not built yet; the sum then skips them, which also shifts the
    // sum-based arguments further down.
    Ask([&] { add(s.IsLowResAvailable()); });
    Ask([&] { add(s.IsLongOpAvailable()); });
    Ask([&] { add(s.IsIntraOnly()); });
    add(CConfigControl::IsAnHDCodec(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(sum)));
    for (unsigned channel = 0; channel < 14; ++channel)
        add(s.Is10BitEncoding(channel));
    add(s.Is10BitEncoding(0xFFFFFFFFu));
    add(s.IsGV41080pAndBitrateAbove250Mbps());
    add(s.UsingVideoPlayerResolutionAvailable());
    add(s.IsUpscalingPlayerUHD4KOn1080PConfig());
    add(s.GetMultiviewer());
    add(s.HasMultiviewerHardware());
    add(s.IsVP4Multiviewer());
    add(s.IsMultiviewerVp4Mode());
    add(s.IsMultiviewerIsoFunctionalVp4Mode());
    add(s.GetMultiviewerCount());
    add(s.GetMultiviewerExternalInputCount());
    add(s.MultiviewerSDRConversionAvailable());
    add(s.IsModePyv());
    add(s.IsBaseConfigTrundel());
    add(CConfigControl::IsBaseConfigTrundel(sum));
    add(CConfigControl::IsAutomakeClipsAvailable(static_cast<CFG_VALUE_BASE_CONFIG>(sum)));
    add(s.IsBitrateConfigurationExtended());
    add(s.AreNewCodecsAvailable());
    add(s.HasLiveToTape());
    add(s.IsInternalOffsideLineEnabled());
    add(s.IsDoramLiveModeEnabled());
    add(s.IsDoramZoomModeEnabled());
    add(s.IsDoramProtocolModeEnabled());
    add(s.IsAnDoramModeEnabled());
    add(s.HasTevoVisibility());
    add(s.IsEligibleServer());
    add(s.IsEligibleServerAtStartUp());
    add(s.HasCustomOffset());
    add(static_cast<unsigned>(s.GetCurrentOffsetToSecond()));
    add(s.GetNbAudioMono());
    add(s.GetNbXferPerChannel());
    AudioInputsConfiguration const inputs = s.GetAudioInputsConfiguration();
    add(inputs.madi + inputs.digital + inputs.analog);
    add(CConfigControl::GetSameJ3FormatValueAsJ4(static_cast<CFG_VALUE_MONITORING_J4>(sum)));
    unsigned pairs = 0, converters = 0;
    add(s.GetDolbyRecStatus(pairs, converters));
    add(pairs + converters);
    // The function takes a pointer to unsigned int but a size in bytes. Sizes that are no multiple
    // of four test the tail: 13 bytes hold three four-byte words and one byte more, and a fourth
    // whole word would run past the end.
    for (unsigned size : {0u, 1u, 3u, 4u, 12u, 13u, 32u}) {
        // Exactly `size` bytes, so that a write beyond them is caught.
        auto* bits = new unsigned char[size ? size : 1];
        s.GetDolbyPlayStatus(reinterpret_cast<unsigned int*>(bits), size);
        // Reads bytes that were never initialised here, so GetDolbyPlayStatus must have set all
        // size of them, odd tails included.
        for (unsigned i = 0; i < size; ++i)
            add(bits[i]);
        delete[] bits;
    }
    // A null buffer with a nonzero size: the size alone must not lead to a write.
    s.GetDolbyPlayStatus(nullptr, 12);
    add(s.GetHorizontalFilter());
    // The second argument is the lowest bit of the sum, so it is 0 or 1.
    add(CConfigControl::BitrateToBytes(sum, static_cast<int>(sum & 1)));
    // The largest 32-bit value, where a multiplication inside the conversion is most likely to
    // wrap.
    add(CConfigControl::BitrateToBytes(0xFFFFFFFFu, 1));
    Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels recorders, players;
    s.FeedProxyStreamingData(recorders, players);
    add(static_cast<unsigned>(recorders.Size() + players.Size()));
    add(s.GetSPYVRecDefaultValue());
    add(RunChannelQueries(s));
    // Kept last because it calls setters: the queries above then answer for the store before those
    // writes. The caller gets the store back changed.
    add(RunSpyvQueries(s));
    return sum;
}

// The whole-configuration side of the store: the data and availability of
// every identifier (and of a few that have no row), the validation of the
// whole, and the store applied onto a default one. Every answer is a code:
// a refusal is fine, a crash, an exception or a code that is neither a
// success nor a warning nor an error is not.
inline bool IsAReturnCode(CONFIGRETURNCODE code)
{
    // A code below the first warning passes only if it is one of the two named; warnings and
    // errors pass through the final comparison, which relies on errors being numbered above the
    // first warning.
    return code == CFG_RC_OK || code == CFG_RC_PROTECTED_CHANGED || code >= CFG_RC_FIRST_WARNING;
}

// Both stores are const, so one set of defaults can serve many runs.
inline unsigned RunWholeConfigurationQueries(const CConfigControl& s, const CConfigControl& defaults)
{
    unsigned sum = 0;
    auto add = [&sum](unsigned v) { sum = sum * 31u + v; };
    // The two extra rounds ask for the identifiers directly after the last row.
    for (std::uint32_t id = 0; id < Data::IdentifierCount + 2; ++id) {
        PARAM_DATA data;
        // The identifier is the key of the look-up and has to be in place before GetParamData is
        // called.
        data.descriptor.id = static_cast<CONFIGPARAM>(id);
        add(s.GetParamData(data));
        add(data.descriptor.minimum ^ data.descriptor.maximum ^ data.descriptor.defaultValue);
        add(s.IsParamAvailable(static_cast<CONFIGPARAM>(id)));
    }
    add(s.IsParamAvailable(static_cast<CONFIGPARAM>(0xFFFFFFFFu)));
    auto const validation = s.Validate();
    // This check is outside Ask, so the exception reaches the caller; its text lacks the marker
    // and would be rethrown by Ask too.
    if (!IsAReturnCode(validation.GetCode()))
        throw std::logic_error("Validate answered no return code");
    add(validation.GetCode());

    // The store as a candidate of its own blob, applied onto the defaults
    // with every category, then only the categories no check covers, with
    // and without the force flag.
    for (auto [mask, force] : {std::pair{CFG_CATEGORY_FULL_MASK, false}, std::pair{std::uint64_t{1} << 42, true}}) {
        // Both rounds start from fresh copies, so the forced second one works on plain defaults
        // and not on what the first left behind.
        CConfigControl target(defaults);
        CConfigControl candidate(s);
        auto const result = target.SetConfig(candidate, mask, SECURITY_LEVEL{1}, force, nullptr);
        if (!IsAReturnCode(result.GetCode()))
            throw std::logic_error("SetConfig answered no return code");
        add(result.GetCode());
        // Read whatever the result was, so the target must remain readable after a refused or
        // failed SetConfig.
        add(target.GetIntegerParameterValue(CFG_PARAM_NB_USER));
    }
    return sum;
}

} // namespace Qrv::Tavrolix::Configuration::Testing
