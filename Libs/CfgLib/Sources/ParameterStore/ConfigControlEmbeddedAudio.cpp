// Embedded audio indexes of recorders and players, codec modes of the codec
// modules, and the mixes the players may make.

#include <algorithm>
#include <bit>

#include "ParameterStore/ApplicableSettings.h"
#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/ConfigControl.h"

namespace Assignment = Qrv::Tavrolix::Channels::Assignment;
using Qrv::Tavrolix::Configuration::Detail::PlayerResolution;

namespace {

// Serves both as the "no index" result and as the unit PerTransfer returns for an unknown rate,
// which Scaled then hands on.
constexpr unsigned int NoIndex = 0xFFFFFFFFu;
constexpr unsigned int None = Assignment::None;
// Players whose outputs fit a channel bitmap (two outputs per player).
constexpr unsigned int MaxPlayerLookups = 16;
// Players that have their own mix and reversibility parameters.
constexpr unsigned int PlayerParameterCount = 6;

// Bits from 32 upwards read as clear; shifting a 32-bit value that far would be undefined.
bool BitSet(unsigned int bitmap, unsigned int bit)
{
    return bit < 32 && (bitmap >> bit) & 1u;
}

// Transfer channels per codec channel, and the rates they know.
unsigned int PerTransfer(unsigned int transfers, unsigned int at96, unsigned int at192)
{
    return transfers == 96 ? at96 : transfers == 192 ? at192 : NoIndex;
}

// Multiplies in 64 bits so that a large count cannot wrap into a plausible index. A product that
// does not fit below NoIndex becomes NoIndex.
unsigned int Scaled(std::uint64_t count, unsigned int unit)
{
    if (unit == NoIndex)
        return NoIndex;
    std::uint64_t const v = count * unit;
    return v < NoIndex ? static_cast<unsigned int>(v) : NoIndex;
}

} // namespace

// ---- Embedded audio indexes -------------------------------------------------

unsigned int CConfigControl::GetIdxFirstEmbInputForRecorder(unsigned int recorder) const
{
    unsigned int const P = GetIntegerParameterValue(CFG_PARAM_NB_PHYSICAL_CODEC);
    unsigned int const R = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned int const X = GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA);
    unsigned int const M = GetIntegerParameterValue(CFG_PARAM_AUDIO_MONO_COUNT);
    // Avoids wrapping to a huge module number when there are no physical codecs.
    unsigned int const last = P != 0 ? P - 1 : 0;
    if (recorder >= R)
        return NoIndex;
    unsigned int bitmaps[Assignment::MaxStreams] = {};
    bool dualRecorders = false, dualSpyv3G = false;
    // Only the first stream's bitmap decides the index, so an empty one means there is none.
    if (GetCodecChnlForRecorder(recorder, bitmaps, &dualRecorders, &dualSpyv3G, nullptr, nullptr) == 0 ||
        bitmaps[0] == 0)
        return NoIndex;
    unsigned int const B = bitmaps[0];
    unsigned int spyv = 0, streams[Assignment::MaxRecorders] = {}, extra = 0;
    bool hd = false;
    unsigned char factor3G = 0;
    GetRecInfos(R, spyv, streams, extra, hd, factor3G);
    // Codec modules counted from the last one; a module beyond it has no index.
    auto fromLast = [last](unsigned int module, unsigned int unit, unsigned int odd) -> unsigned int {
        if (module > last || unit == NoIndex)
            return NoIndex;
        // With six modules last is 5: module 5 starts at 0, and module 4 with unit 32 and an odd
        // offset of 16 gives 48.
        return (last - module) * unit + odd;
    };

    unsigned int const type = GetCodecType();
    if (type == 1) {
        if (dualRecorders || dualSpyv3G) {
            // Type 1 has two channels per module, so twelve bits cover six modules. The even bit
            // is a module's first channel, the odd bit its second.
            unsigned int const low12 = B & 0xFFFu;
            if (low12 == 0)
                return NoIndex;
            unsigned int b = 31u - static_cast<unsigned int>(std::countl_zero(low12));
            // An odd highest bit gives way to the highest even bit below it, if there is one. For
            // 0x00B the highest bit is 3, the only even bit below is 0, and so b becomes 0; for
            // 0x00A it stays 3.
            if (b & 1u) {
                unsigned int const evenBelow = low12 & 0x555u & ((1u << b) - 1);
                if (evenBelow != 0)
                    b = 31u - static_cast<unsigned int>(std::countl_zero(evenBelow));
            }
            unsigned int const module = b / 2;
            bool const odd = b & 1u;
            if (X == 192)
                return fromLast(module, 32, odd ? 16 : 0);
            return M <= 3 ? fromLast(module, 16, odd ? 8 : 0) : NoIndex;
        }
        // Counts the codec channels taken by the recorders before this one. The first spyv
        // recorders count their streams, halved when factor3G is set, and later ones count one
        // each. One such recorder with 4 halved streams plus one ordinary recorder gives 3, so
        // index 48 at 96 transfers.
        std::uint64_t d = 0;
        for (unsigned int i = 0; i < recorder && i < Assignment::MaxRecorders; ++i) {
            if (i >= spyv)
                d += 1;
            else
                d += factor3G != 0 ? streams[i] / 2 : streams[i];
        }
        return Scaled(d, PerTransfer(X, 16, 32));
    }
    if (type == 2) {
        unsigned int result = NoIndex;
        unsigned int const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
        if (mode == 4 || mode == 5) {
            std::uint64_t d = 0;
            for (unsigned int i = 0; i < recorder && i < Assignment::MaxRecorders; ++i)
                d += streams[i];
            result = X == 192 ? Scaled(d, 32) : NoIndex;
        } else if (X == 192) {
            // Type 2 has four channels per module, so 24 bits cover six modules. The zero test is
            // needed because 31 minus a leading-zero count of 32 would wrap.
            unsigned int const low24 = B & 0xFFFFFFu;
            unsigned int const h = low24 == 0 ? 0 : 31u - static_cast<unsigned int>(std::countl_zero(low24));
            unsigned int const module = h / 4, position = h % 4;
            bool const kj4 = IsEqual(CFG_PARAM_KJX_REVISION, 3);
            // The upper two positions of modules 2 and above use fixed bases instead of counting
            // from the last module, unless the revision is 3. Bit 15 is module 3, position 3,
            // giving 128 + 16 = 144.
            if (position >= 2 && module >= 2 && !kj4)
                result = (module == 3 ? 128 : 160) + (position & 1u ? 16 : 0);
            else
                result = fromLast(module, 32, position % (kj4 ? 4 : 2) != 0 ? 16 : 0);
        }
        // NoIndex must be kept out of this shift: adding 64 to it would wrap to 63 and look like a
        // real index.
        if (result != NoIndex && hardware.GetChassis() == Qrv::Tavrolix::Hardware::ServerHardware::WZ_GO)
            result += 64;
        return result;
    }
    return NoIndex;
}

// Counts upwards from module 0, whereas the input index counts down from the last module.
unsigned int CConfigControl::GetIdxFirstEmbOutputForRecorder(unsigned int recorder) const
{
    unsigned int const X = GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA);
    unsigned int bitmaps[Assignment::MaxStreams] = {};
    if (GetCodecChnlForRecorder(recorder, bitmaps, nullptr, nullptr, nullptr, nullptr) == 0 || bitmaps[0] == 0)
        return NoIndex;
    unsigned int const B = bitmaps[0];
    unsigned int const type = GetCodecType();
    if (type == 1) {
        unsigned int const even = B & 0x555u, odd = B & 0xAAAu;
        // Even bits win over odd ones, and the highest of the chosen group is taken. For 0x30 that
        // is bit 4, giving 64 at 192 transfers and 32 otherwise.
        unsigned int const pick = even != 0 ? even : odd;
        if (pick == 0)
            return NoIndex;
        unsigned int const e = 31u - static_cast<unsigned int>(std::countl_zero(pick));
        return e * (X == 192 ? 16 : 8);
    }
    if (type != 2)
        return NoIndex;
    unsigned int spyv = 0, streams[Assignment::MaxRecorders] = {}, extra = 0;
    bool hd = false;
    unsigned char factor3G = 0;
    GetRecInfos(0, spyv, streams, extra, hd, factor3G);
    unsigned int e = NoIndex;
    // Callers test that the mask hits a set bit first, so the count of trailing zeros is a real
    // bit position.
    auto lowestOf = [B](unsigned int mask) { return static_cast<unsigned int>(std::countr_zero(B & mask)); };
    // For these recorders the highest module in use decides, and the lowest of its four bits is
    // taken.
    if (recorder < spyv && spyv != 0 && factor3G != 0) {
        for (int m = 5; m >= 0 && e == NoIndex; --m)
            if (B & (0xFu << (4 * m)))
                e = lowestOf(0xFu << (4 * m));
    } else {
        // The lower pair of every module is searched before any upper pair. With 0xC03, module 0's
        // lower pair wins over module 2's upper pair, so e is 0.
        for (int m = 5; m >= 0 && e == NoIndex; --m)
            if (B & (0x3u << (4 * m)))
                e = lowestOf(0x3u << (4 * m));
        for (int m = 5; m >= 0 && e == NoIndex; --m)
            if (B & (0xCu << (4 * m)))
                e = lowestOf(0xCu << (4 * m));
    }
    if (e == NoIndex || X != 192)
        return NoIndex;
    unsigned int const module = e / 4, position = e % 4;
    // Each module spans 32 indexes here, with its second channel 16 further on: bit 5 gives (2 +
    // 1) * 16 = 48.
    if (IsEqual(CFG_PARAM_KJX_REVISION, 3) || position <= 1 || module <= 1)
        return (e / 2 + e % 2) * 16;
    // Module 2 has base 128 and the modules above it 160; on the input side it is module 3 that
    // has base 128.
    return (module == 2 ? 128 : 160) + (e & 1u ? 16 : 0);
}

unsigned int CConfigControl::GetIdxFirstEmbOutputForPlayer(unsigned int player) const
{
    unsigned int const P = GetIntegerParameterValue(CFG_PARAM_NB_PHYSICAL_CODEC);
    unsigned int const N = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    // The second test keeps 2 * player, the number of the player's first output, from wrapping.
    if (player >= N || player >= 0x80000000u)
        return NoIndex;
    unsigned int const X = GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA);
    unsigned int const M = GetIntegerParameterValue(CFG_PARAM_AUDIO_MONO_COUNT);
    unsigned int B = 0;
    bool dual = false;
    GetCodecChnlForPlayerModuleOut(2 * player, &B, &dual);
    unsigned int const type = GetCodecType();
    if (type == 1) {
        // Without dual channels the players simply follow one another, each taking one full unit.
        if (!dual)
            return Scaled(player, PerTransfer(X, 16, 32));
        if ((M > 3 && X != 192) || P == 0)
            return NoIndex;
        unsigned int e = NoIndex;
        // Searches the even bits upwards first, then the odd ones, within the two bits per
        // physical module. For bitmap 0x6 and two modules, bit 2 is found before bit 1, giving 16
        // at 96 transfers and 32 at 192.
        for (std::uint64_t i = 0; i + 2 <= 2 * std::uint64_t{P} && i < 32 && e == NoIndex; i += 2)
            if (BitSet(B, static_cast<unsigned int>(i)))
                e = static_cast<unsigned int>(i);
        for (std::uint64_t i = 1; i + 1 <= 2 * std::uint64_t{P} && i < 32 && e == NoIndex; i += 2)
            if (BitSet(B, static_cast<unsigned int>(i)))
                e = static_cast<unsigned int>(i);
        if (e == NoIndex)
            return NoIndex;
        return Scaled(e, PerTransfer(X, 8, 16));
    }
    if (type == 2) {
        if (X != 192)
            return NoIndex;
        unsigned int const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
        // Wide players take 32 indexes each and the others 16, so player 2 starts at 64 or at 32.
        bool const wide = mode == 4 || mode == 5 || PlayerResolution(*this) == 0;
        return Scaled(player, wide ? 32 : 16);
    }
    return NoIndex;
}

unsigned int CConfigControl::GetAudioMonoCount(ESSENCEID essence) const
{
    unsigned int const M = GetIntegerParameterValue(CFG_PARAM_AUDIO_MONO_COUNT);
    if (essence == 0 || essence == 1 || GetCodecType() == 2)
        return M;
    // Type 1 caps the count for the remaining essences: a setting of 8 yields 3 with dual channels
    // and 4 without, while a setting of 2 stays 2.
    return std::min(M, IsCodecCfgDualChannel(nullptr) ? 3u : 4u);
}

// ---- Codec modes ------------------------------------------------------------

int CConfigControl::GetCodecMode(unsigned int module, AV_CODEC_MODES_MIX_MODULE_ALLOWED& allowed,
                                 unsigned int& factor, bool& pingPong, bool& dualFlag, bool& uhdFlag) const
{
    // Both tables are indexed by the mode computed below, 0 to 16, so a new mode needs an entry in
    // each. CheckMixAllowedByPlayerCodecMode reads the permissions: 1 allows both kinds of mix, 2
    // only within a module, 3 only across modules.
    static constexpr unsigned int permissions[17] = {1, 3, 2, 3, 1, 3, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2};
    static constexpr unsigned int factors[17] = {2, 2, 2, 1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2, 4, 4, 4};
    // The outputs are cleared first because several paths return -1 early. Such a path may still
    // set allowed, so a result of -1 does not by itself rule out mixes.
    allowed = static_cast<AV_CODEC_MODES_MIX_MODULE_ALLOWED>(0);
    factor = 0;
    pingPong = dualFlag = uhdFlag = false;

    unsigned int const P = GetIntegerParameterValue(CFG_PARAM_NB_PHYSICAL_CODEC);
    if (module >= P)
        return -1;
    unsigned int const V = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    unsigned int const D = GetIntegerParameterValue(CFG_PARAM_VIDEO_3G_DUAL_MODE);
    bool dualRecorders = false, dualSpyv3G = false, dualPlayers = false;
    unsigned int T1 = None, T2 = None, T3 = None;
    int mode = -1;
    unsigned int const type = GetCodecType();
    if (type == 1) {
        // Type 1 asks about the configuration as a whole, while type 2 below asks about the given
        // module.
        if (!GetCodecCfgDualRecOrPlay(None, &dualRecorders, &dualSpyv3G, &dualPlayers, &T1, &T2, &T3)) {
            allowed = static_cast<AV_CODEC_MODES_MIX_MODULE_ALLOWED>(3);
            return -1;
        }
        // Dual recorders occupy modules from T1 upwards and dual players modules up to T3; a
        // module in either range gets the dual variant of its mode.
        bool const reaches = (module >= T1 && dualRecorders) || (dualPlayers && module <= T3);
        bool const recordersLow = T1 < P || T1 == None;
        if (V == 3) {
            switch (D) {
            case 1: mode = recordersLow && reaches ? 6 : 4; break;
            case 2: mode = 0; break;
            case 3: mode = 1; break;
            case 4: mode = (T1 >= P && T1 != None) ? 5 : reaches ? 7 : 5; break;
            case 5: mode = recordersLow && reaches ? 2 : 3; break;
            default: mode = -1; break;
            }
        } else if (V == 4) {
            mode = D == 5 ? 2 : D == 4 ? 7 : -1;
        } else if (IsTwinChannelEnabled()) {
            mode = D == 1 ? ((dualRecorders || dualSpyv3G || dualPlayers) ? 6 : 4) : D == 2 ? 0 : -1;
        } else {
            mode = 0;
            // Only modules from T2 upwards leave mode 0, and only if T2 is an existing module.
            if (IsSPYV_On3G() && T2 < P && module >= T2)
                mode = dualSpyv3G ? 6 : 4;
        }
    } else if (type == 2) {
        if (!GetCodecCfgDualRecOrPlay(module, &dualRecorders, &dualSpyv3G, &dualPlayers, &T1, &T2, &T3)) {
            allowed = static_cast<AV_CODEC_MODES_MIX_MODULE_ALLOWED>(3);
            return -1;
        }
        bool const late = T3 != None && module <= T3;
        // A module below both recorder thresholds and outside the player range gets no mode, but
        // mixes within the module stay allowed.
        if (!late && module < T1 && module < T2) {
            allowed = static_cast<AV_CODEC_MODES_MIX_MODULE_ALLOWED>(2);
            return -1;
        }
        bool const h = IsAllGv4ModuleChannelsActiveForSPYVRecorders(module, T1);
        // A taken module gets the second variant of its mode: 16 instead of 12, 15 instead of 11,
        // or 14 instead of 10. In the factor table this raises the factor from 2 to 4.
        bool const taken = late || (dualRecorders && module >= T1) || h;
        if (V == 3) {
            if (late && PlayerResolution(*this) == 0) {
                mode = 9;
            } else {
                int first = -1, second = -1;
                if (D == 4) {
                    first = 12;
                    second = 16;
                } else if (D == 5 || D == 7) {
                    first = 11;
                    second = 15;
                }
                if (first >= 0) {
                    bool const chassis = IsEqual(CFG_PARAM_CHASSIS_TYPE, 14) || IsEqual(CFG_PARAM_CHASSIS_TYPE, 15);
                    // With h and dualRecorders both false, only late can make the module taken.
                    // This exception therefore matters for player modules, which keep the first
                    // variant.
                    if (chassis && IsGV41080pAndBitrateAbove250Mbps() && !h && !dualRecorders)
                        mode = first;
                    else
                        mode = taken ? second : first;
                }
            }
        } else if (V == 4 || V == 5) {
            mode = (IsEqual(CFG_PARAM_UHD_FORMAT, 0) || IsEqual(CFG_PARAM_UHD_FORMAT, 2)) ? 9 : 8;
        } else {
            bool const primary3G = IsSPYV_On3G();
            // When the primary is on 3G, mode 13 covers every module from T2 upwards; when only
            // the secondary is, it covers module T2 alone.
            if ((primary3G || IsSecondarySPYV_On3G()) && module >= T2 && T2 < P && (primary3G || module == T2))
                mode = 13;
            else
                mode = taken ? 14 : 10;
        }
    }
    // Combinations without a mode leave allowed and factor at 0, which callers read as no mixes.
    if (mode < 0)
        return -1;
    allowed = static_cast<AV_CODEC_MODES_MIX_MODULE_ALLOWED>(permissions[mode]);
    factor = factors[mode];
    pingPong = mode == 1 || mode == 3 || mode == 5;
    dualFlag = mode == 2 || mode == 6 || mode == 7;
    uhdFlag = mode == 8 || mode == 9;
    return mode;
}

bool CConfigControl::IsPlayerCodecModePingPong() const
{
    if (GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) == 0)
        return false;
    AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed;
    unsigned int factor = 0;
    bool pingPong = false, dual = false, uhd = false;
    // Module 0 is queried on behalf of the players, whose range starts at the low end. If no mode
    // is found, pingPong keeps its cleared value of false.
    GetCodecMode(0, allowed, factor, pingPong, dual, uhd);
    return pingPong;
}

// ---- Mixes ------------------------------------------------------------------

// Whether the player codec mode allows mixes at all, and of which kinds.
bool CConfigControl::CheckMixAllowedByPlayerCodecMode(bool& withinModule, bool& acrossModules) const
{
    withinModule = acrossModules = false;
    if (GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) == 0)
        return false;
    AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed;
    unsigned int factor = 0;
    bool pingPong = false, dual = false, uhd = false;
    GetCodecMode(0, allowed, factor, pingPong, dual, uhd);
    // The decision rests on allowed alone, not on the returned mode, so the early exits of
    // GetCodecMode that set 2 or 3 still permit mixes.
    if (allowed == 0)
        return false;
    withinModule = allowed == 1 || allowed == 2;
    acrossModules = allowed == 1 || allowed == 3;
    return true;
}

// Each channel of player A needs a counterpart in player B at a fixed distance. Kind 0 looks one
// bit up, in the same module; kind 1 looks one module up, which is 2 bits for type 1 and 4 for
// type 2. For type 2, A = 0x1 and B = 0x10 satisfy kind 1.
bool CConfigControl::CheckPlayersCodecSharing(unsigned char playerA, unsigned char playerB, unsigned char kind) const
{
    unsigned int A = 0, B = 0;
    int const kA = GetCodecChnlForPlayerModuleOut(2u * playerA, &A, nullptr);
    int const kB = GetCodecChnlForPlayerModuleOut(2u * playerB, &B, nullptr);
    // Players whose lookups return different values, or 0, cannot be paired.
    if (kA != kB || kA == 0)
        return false;
    unsigned int const type = GetCodecType();
    if (type != 1 && type != 2)
        return false;
    std::uint64_t const P = GetIntegerParameterValue(CFG_PARAM_NB_PHYSICAL_CODEC);
    // Limits the scan to the channels of the physical modules, and to the width of the bitmap.
    std::uint64_t const bits = std::min<std::uint64_t>((type == 1 ? 2 : 4) * P, 32);
    for (unsigned int i = 0; i < bits; ++i) {
        if (!BitSet(A, i))
            continue;
        bool pass = true;
        if (kind == 0)
            pass = type == 1 ? (i % 2 == 0 && BitSet(B, i + 1)) : (i % 4 == 0 && BitSet(B, i + 1));
        else if (kind == 1)
            pass = type == 1 ? (i % 4 <= 1 && BitSet(B, i + 2)) : (i % 8 == 0 && BitSet(B, i + 4));
        if (!pass)
            return false;
    }
    return true;
}

bool CConfigControl::CheckMixAllowedForPlayer(unsigned char player, AV_PLAY_MIX_IMPACTS_ON_PLAYOUT& impact) const
{
    // Keeps the two outputs consistent: a refused mix reports impact 0. Below, 1 goes with the
    // player's own channel and 2 with sharing the next player's.
    auto answer = [&impact](bool result, unsigned int value) {
        impact = static_cast<AV_PLAY_MIX_IMPACTS_ON_PLAYOUT>(result ? value : 0);
        return result;
    };
    impact = static_cast<AV_PLAY_MIX_IMPACTS_ON_PLAYOUT>(0);
    unsigned int const N = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) & 0xFFu;
    if (player >= N)
        return false;
    bool within = false, across = false;
    if (!CheckMixAllowedByPlayerCodecMode(within, across))
        return false;
    bool const sharedChannels =
        IsCodecCfgDualChannel(nullptr) || IsCodecCfgDualPlay(None) || (GetCodecType() == 1 && IsEqual(CFG_PARAM_VIDEO_MODE, 3));
    // The range test must come before the id is formed, as player 6 or above would run past this
    // block into other parameters.
    bool const ownChannel = !sharedChannels && player < PlayerParameterCount &&
                            IsTrue(static_cast<CONFIGPARAM>(CFG_PARAM_MIX_ON_ONE_CHANNEL_1 + player));
    // The last player has no next player to share with, so only its own channel can carry a mix.
    bool const lastPlayer = player + 1u >= N;
    if (lastPlayer)
        return ownChannel ? answer(within, 1) : false;
    // The next player's parameters exist for players 2 to 6 only.
    unsigned int const next = player + 1u;
    bool const nextReversible = next < PlayerParameterCount &&
                                IsTrue(static_cast<CONFIGPARAM>(CFG_PARAM_REVERSIBILITY_CHANNEL_2 + player)) &&
                                !IsEqual(static_cast<CONFIGPARAM>(CFG_PARAM_REVERSIBLE_CHANNEL_DIRECTION_2 + player), 1);
    // A next player that is reversible and not set to direction 1 cannot lend its channel, which
    // leaves the player's own channel as the only way.
    if (nextReversible)
        return answer(ownChannel && within, 1);
    // Sharing inside one module is tried before sharing across modules, and either way needs
    // permission for mixes within a module.
    if (CheckPlayersCodecSharing(player, static_cast<unsigned char>(next), 0))
        return ownChannel ? answer(within, 1) : answer(within, 2);
    if (CheckPlayersCodecSharing(player, static_cast<unsigned char>(next), 1)) {
        // The player's own channel is preferred because it leaves the next player alone; otherwise
        // the mix spans two modules and needs the across permission.
        if (ownChannel && within)
            return answer(true, 1);
        return answer(across, 2);
    }
    return answer(ownChannel && within, 1);
}

unsigned int CConfigControl::GetNumberOfActivePlayerChannelsForGv4Module(unsigned int module) const
{
    // Eight modules of four bits fill the bitmap; a higher module would shift by 32 or more.
    if (module >= 8)
        return 0;
    unsigned int const players = std::min(GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), MaxPlayerLookups);
    unsigned int all = 0;
    for (unsigned int p = 0; p < players; ++p) {
        unsigned int bitmap = 0;
        GetCodecChnlForPlayerModuleOut(2 * p, &bitmap, nullptr);
        // Merging the bitmaps first means that a channel used by several players counts once.
        all |= bitmap;
    }
    // Takes the module's four bits and counts them: 0x30 with module 1 gives 0x3, hence 2
    // channels.
    return static_cast<unsigned int>(std::popcount((all >> (4 * module)) & 0xFu));
}
