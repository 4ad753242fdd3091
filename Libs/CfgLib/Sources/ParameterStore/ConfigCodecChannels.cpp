// The server configuration's codec channel mapping: what a codec channel
// carries, the embedded audio groups and the audio transfer slots of a
// module, the phases of a recorder.
//
// Stream counts come in 12-entry arrays and group masks in 4-entry arrays;
// no count read from the configuration takes an index beyond them.

#include <algorithm>
#include <cstdint>

#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/Config.h"

namespace {

// Stands for "not there" where 0 is a real codec, channel or gain offset. It has to be tested
// before any arithmetic: doubled, it would wrap to 0xFFFFFFFE and pass for a channel number.
constexpr unsigned None = 0xFFFFFFFFu;
// Length of the per-recorder stream arrays. Recorder counts read from the configuration are cut to
// it before they bound a loop over such an array.
constexpr unsigned StreamSlots = 12;
constexpr unsigned RecorderBitmapWords = 16;
constexpr unsigned SomGainSize = 348;

// The range test comes first because shifting a 32-bit value by 32 or more is undefined in C++.
// Bits past the mask simply read as clear.
bool HasBit(unsigned mask, unsigned bit)
{
    return bit < 32 && (mask >> bit & 1u) != 0;
}

// A recorder beyond the array counts as having no streams, so callers can pass an index they have
// not checked.
unsigned StreamsOf(const unsigned* streams, unsigned recorder)
{
    return recorder < StreamSlots ? streams[recorder] : 0;
}

// One slot stands for four transfers: 96 gives 24 and 192 gives 48. Other counts give 0, which
// both GetXferForModule methods turn into -1.
unsigned TransferSlots(unsigned audioTransfers)
{
    return audioTransfers == 96 ? 24 : audioTransfers == 192 ? 48 : 0;
}

} // namespace

// Falls back to 1 when the parameter is unavailable or cannot be read. The fallback matters
// because 0 is a case of its own below: it gives each player a whole codec on Gv4.
unsigned int CConfig::PlayerResolution() const
{
    unsigned value = 1;
    if (!IsParamAvailable(CFG_PARAM_VIDEO_PLAYER_RESOLUTION) ||
        GetParamValue(CFG_PARAM_VIDEO_PLAYER_RESOLUTION, value) != CFG_RC_OK)
        return 1;
    return value;
}

// Works out from the configured counts which player or recorder uses channel c. Players fill the
// channels from 0 upwards and recorders from the top downwards. On return 0, kind is 2 for a
// player, 1 for a recorder and 0 for a channel nobody uses, so callers must test both. Errors are
// -1 for a null kind, index or stream, -2 for neither Gv3 nor Gv4 and -3 for a channel out of
// range. The quadrant and flag pointers may be null.
int CConfig::GetRecPlayInfosForCodecChnl(unsigned int c, unsigned char* kind, unsigned char* index,
                                         unsigned char* stream, unsigned char* quadrant, bool* flag) const
{
    unsigned const N = GetPhysicalCodecCount();
    unsigned const R = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned const P = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    if (kind == nullptr || index == nullptr || stream == nullptr)
        return -1;
    *kind = *index = *stream = 0;
    if (quadrant != nullptr)
        *quadrant = 0;
    if (flag != nullptr)
        *flag = false;
    bool const gv3 = IsGv3();
    bool const gv4 = IsGv4();
    // A physical codec has two channels on Gv3 and four on Gv4, so with N = 6 the last valid
    // channel is 11 or 23.
    if ((gv3 && c >= 2 * N) || (gv4 && c >= 4 * N))
        return -3;
    if (!gv3 && !gv4)
        return -2;

    bool const dual = IsCodecCfgDualChannel(nullptr);
    unsigned streams[StreamSlots] = {};
    unsigned spyv = 0, extra = 0;
    bool isHd = false;
    unsigned char factor3G = 0;
    // The count is cut to the array length because the call receives the fixed 12-entry array.
    GetRecInfos(std::min(R, StreamSlots), spyv, streams, extra, isHd, factor3G);
    SEARCH_CODEC_CHNL_PARAMS params;
    params.recorderCount = R;
    params.spyvRecorderCount = spyv;
    params.factorOn3G = factor3G;
    unsigned p = P;

    if (gv3) {
        bool const uhd4 = IsUHdTv4KOn4Stream();
        unsigned r = 0, h = 0;
        // Recorders below spyv are counted apart from the ordinary ones here. The comparison keeps
        // R - spyv from wrapping when fewer recorders are configured than spyv.
        if (spyv != 0 && factor3G != 0) {
            r = R >= spyv ? R - spyv : R;
            h = R >= spyv ? spyv + extra : extra;
        } else {
            r = R + extra;
            if (uhd4) {
                r *= 4;
                p *= 4;
            }
        }
        params.channelsPerStream = uhd4 ? 4 : 1;
        // p, h and r are needs in codecs. Example with N = 6, two players, three recorders and no
        // extras: 2 + 0 + 3 fits, so channels 0 to 3 belong to the players, 6 to 11 to the
        // recorders, and 4 and 5 stay idle.
        if (N >= p + h + r) {
            // Every stream has a channel of its own.
            if (c < 2 * p) {
                *kind = 2;
                *index = static_cast<unsigned char>(c / 2);
                return 0;
            }
            // A channel in the gap between the players and the recorders returns 0 with kind still
            // 0.
            if (N == 0 || 2 * N < 2 * (h + r) || c < 2 * (N - r - h))
                return 0;
            params.wrapAround = false;
            // When pairing is on, both channels of a codec answer for the same recorder; otherwise
            // the odd one finds no match in this layout.
            params.pairedChannels = dual && !Is3GDualMode3G();
            params.firstRecorder = 0;
            params.lowestChannel = static_cast<std::int32_t>(2 * p);
            params.highestChannel = static_cast<std::int32_t>(2 * N - 1);
            if (SearchRecInfosForCodecChnl(c, params, streams, index, stream, flag))
                *kind = 1;
            return 0;
        }

        bool dualRecorders = false, dual3G = false, dualPlayers = false;
        unsigned firstRecorder = None, first3G = None, lastPlayer = None;
        // From here on codecs have to be shared, and this call tells where the recorder and player
        // areas begin and end.
        if (!GetCodecCfgDualRecOrPlay(None, &dualRecorders, &dual3G, &dualPlayers, &firstRecorder, &first3G,
                                      &lastPlayer))
            return 0;
        // Turns codec numbers into channel numbers: a and b are the even first channel of their
        // codec, z the odd last channel of the last player codec. None is carried over by hand
        // because doubling would destroy it.
        unsigned const a = firstRecorder == None ? None : 2 * firstRecorder;
        unsigned const b = first3G == None ? None : 2 * first3G;
        unsigned const z = lastPlayer == None ? None : 2 * lastPlayer + 1;
        // The recorder area is decided first, so a channel at or above a is not taken for a
        // player's even when it also lies below b.
        bool const recorderArea = a != None && c >= a;
        bool const playerArea = !recorderArea && (b == None || c < b);
        unsigned const perStream = params.channelsPerStream;
        if (playerArea) {
            if (z == None || c > z)
                return 0;
            if (!dualPlayers) {
                *kind = 2;
                *index = static_cast<unsigned char>((c / 2) / perStream);
                if (uhd4 && quadrant != nullptr && N == 6)
                    *quadrant = static_cast<unsigned char>(c / 2);
                return 0;
            }
            // With two players on a codec, the even channels number the first half of the players
            // and the odd channels the second. Example with one channel per stream and z = 3:
            // channels 0, 1, 2, 3 give players 0, 2, 1, 3.
            auto const i = static_cast<unsigned char>(((c & 1u) != 0 ? c / 2 + (z + 1) / 2 : c / 2) / perStream);
            // With an odd number of players the last odd channel is spare. For three players in
            // the example above, channel 3 would give index 3 and is reported as unused.
            if (i >= P) {
                *index = 0;
                return 0;
            }
            *kind = 2;
            *index = i;
            if (uhd4 && quadrant != nullptr) {
                bool const odd = (c & 1u) != 0;
                // With recorders present, the odd channels carry on where the even ones stop:
                // channels 0 and 2 give quarters 0 and 1, channels 1 and 3 give quarters 2 and 3.
                if (N == 4)
                    *quadrant = static_cast<unsigned char>(c / 2 + (odd && R != 0 ? 2 : 0));
                else if (N == 6)
                    *quadrant = static_cast<unsigned char>((c / 2 + (odd && (P == 1 || R == 0) ? 2 : 0)) % 4);
            }
            return 0;
        }
        if ((a != None && a >= 2 * N) || (b != None && b >= 2 * N))
            return 0;
        // Recorders sharing codecs use the even channels first and then the odd ones, so pairing
        // must be off: an odd channel now belongs to a different stream than its even neighbour.
        params.wrapAround = true;
        params.pairedChannels = false;
        if (!recorderArea) {
            params.firstRecorder = 0;
            params.lowestChannel = static_cast<std::int32_t>(b);
            params.highestChannel = static_cast<std::int32_t>(2 * N - 1);
        } else if (b == None) {
            params.firstRecorder = 0;
            params.lowestChannel = static_cast<std::int32_t>(a);
            params.highestChannel = static_cast<std::int32_t>(2 * N - 1);
        } else {
            params.firstRecorder = spyv;
            params.lowestChannel = static_cast<std::int32_t>(a);
            params.highestChannel = static_cast<std::int32_t>(b) - 1;
        }
        if (SearchRecInfosForCodecChnl(c, params, streams, index, stream, flag)) {
            *kind = 1;
            if (uhd4 && quadrant != nullptr) {
                bool const odd = (c & 1u) != 0;
                // Quarters count down from the top, as the recorders do. With players present,
                // channels 6 and 4 give quarters 0 and 1, channels 7 and 5 give 2 and 3. Without
                // players the even channels 6, 4, 2, 0 hold all four.
                if (N == 4) {
                    *quadrant = static_cast<unsigned char>(static_cast<std::uint8_t>(7 - c) / 2 +
                                                           (odd && P != 0 ? 2 : 0));
                } else if (N == 6) {
                    bool const plus = odd && (P == 0 || (R == 1 && streams[0] == 1));
                    *quadrant = static_cast<unsigned char>(
                        (static_cast<std::uint8_t>(11 - c) / 2 + (plus ? 2 : 0)) % 4);
                }
            }
        }
        return 0;
    }

    // Newer modules.
    unsigned const v = PlayerResolution();
    bool const uhd = IsUHdTv4K();
    bool const shv = IsShv8K();
    // g is the channel distance between player positions and l the first channel after the player
    // area. In the plain case two players share a codec, hence a distance of 2.
    unsigned g = 2, k = 0;
    if (uhd || v == 0) {
        g = 4;
    } else if (shv) {
        p = 4 * P;
        g = 4;
        k = 4;
    }
    unsigned const l = g * p;
    if (c < l) {
        unsigned const o = c / g;
        unsigned const t = c % 4;
        // Wide pictures use just the first channel of a codec, so the other three return with kind
        // 0.
        if (uhd || shv || v == 0) {
            if (o >= p || t != 0)
                return 0;
            *kind = 2;
            *index = static_cast<unsigned char>(o);
            if (N == 8 && quadrant != nullptr && IsSHV8KOn4Stream())
                *quadrant = static_cast<unsigned char>((c / 4) % 4);
        } else {
            // Players sit on the lower two channels of each codec. Channels 0, 1, 4, 5 give
            // players 0, 1, 2, 3, while 2 and 3 are free; with three players channel 5 is free as
            // well.
            if (t > 1 || o + t >= p)
                return 0;
            *kind = 2;
            *index = static_cast<unsigned char>(o + t);
        }
        return 0;
    }
    // The players already fill the modules, so there is no range left to search for recorders.
    if (l >= 4 * N)
        return 0;
    params.channelsPerStream = k;
    params.wrapAround = true;
    params.pairedChannels = false;
    params.firstRecorder = 0;
    params.lowestChannel = static_cast<std::int32_t>(l);
    params.highestChannel = static_cast<std::int32_t>(4 * N - 1);
    if (SearchRecInfosForCodecChnl(c, params, streams, index, stream, flag)) {
        *kind = 1;
        // Recorder quarters run downwards by codec: channel 28 gives quarter 0, 24 gives 1, 20
        // gives 2 and 16 gives 3.
        if (N == 8 && quadrant != nullptr && IsSHV8KOn4Stream())
            *quadrant = static_cast<unsigned char>((static_cast<std::uint8_t>(31 - c) / 4) % 4);
    }
    return 0;
}

// Replays the allocation of recorder streams from the top of the range downwards until the cursor
// meets the wanted channel. Returns false and leaves the outputs alone when no stream lands on it.
// The Gv4 walk may change the limits in params, so a caller must fill them again before another
// search.
bool CConfig::SearchRecInfosForCodecChnl(unsigned int channel, SEARCH_CODEC_CHNL_PARAMS& params,
                                         const unsigned int* streams, unsigned char* recorder, unsigned char* stream,
                                         bool* flag) const
{
    if (recorder == nullptr || stream == nullptr || streams == nullptr)
        return false;
    // The limits are signed so that the cursor can drop below 0 and end the walk. An unsigned None
    // stored in one of them shows up as negative and is refused here.
    if (params.lowestChannel < 0 || params.highestChannel < 0 || params.lowestChannel > params.highestChannel)
        return false;
    int const c = static_cast<int>(channel);
    unsigned const spyv = params.spyvRecorderCount;
    unsigned const f3 = params.factorOn3G;
    auto const match = [&](unsigned m, unsigned s, bool setFlag) {
        *recorder = static_cast<unsigned char>(m);
        *stream = static_cast<unsigned char>(s);
        if (flag != nullptr && setFlag)
            *flag = true;
        return true;
    };

    if (IsGv3()) {
        unsigned const lastRecorder = std::min(params.recorderCount, StreamSlots);
        int const high = params.highestChannel;
        // Starts on the even channel of the top codec: a highest channel of 11 gives 10.
        int cursor = high - (high % 2 != 0 ? 1 : 0);
        bool wrapped = false;
        for (unsigned m = params.firstRecorder; m < lastRecorder; ++m) {
            // Recorders below spyv take several channels, from the 3G factor if set and otherwise
            // from their stream count. The others take one stream.
            unsigned const n = m < spyv ? (f3 != 0 ? f3 / 2 : StreamsOf(streams, m)) : 1;
            for (unsigned s = 0; s < n; ++s) {
                if (cursor < params.lowestChannel)
                    return false;
                // One stream may span several codecs. Each of its slots matches the same recorder
                // and stream, and the quadrant is worked out by the caller.
                for (unsigned slot = 0; slot < params.channelsPerStream; ++slot) {
                    // With a 3G factor the loop runs over half as many entries, and each stands
                    // for two streams, so the stream number reported goes 0, 2, 4.
                    if (c == cursor || (params.pairedChannels && c == cursor + 1))
                        return match(m, f3 != 0 ? 2 * s : s, true);
                    cursor -= 2;
                    // Once the even channels are used up the walk restarts on the odd ones. For
                    // the range 0 to 7 the order is 6, 4, 2, 0, 7, 5, 3, 1. The wrapped mark
                    // allows a single restart, otherwise channels would be handed out twice.
                    if (cursor < params.lowestChannel && params.wrapAround && !wrapped) {
                        cursor = high - (high % 2 == 0 ? 1 : 0);
                        wrapped = true;
                    }
                    if (cursor < params.lowestChannel)
                        return false;
                }
            }
        }
        return false;
    }
    if (!IsGv4())
        return false;

    if (IsUHdTv4K() || IsShv8K()) {
        unsigned const last = std::min(IsShv8K() && !IsUHdTv4K() ? params.channelsPerStream : params.recorderCount,
                                       StreamSlots);
        int const high = params.highestChannel;
        // Each stream takes a whole codec, so the cursor moves over first channels in steps of
        // four. The lower limit is not tested here; the caller has already dealt with the player
        // channels.
        int cursor = high % 4 != 0 ? high - high % 4 : 0;
        for (unsigned m = params.firstRecorder; m < last; ++m) {
            unsigned const n = m < spyv ? StreamsOf(streams, m) : 1;
            for (unsigned j = 0; j < n; ++j) {
                if (c == cursor)
                    return match(m, j, true);
                cursor -= 4;
            }
        }
        return false;
    }

    unsigned const lastRecorder = std::min(params.recorderCount, StreamSlots);
    // Codecs are taken from the top down, but the channels inside one from the bottom up. A
    // highest channel of 31 starts at 28.
    int cursor = params.highestChannel - params.highestChannel % 4;
    bool wrapped = false;
    for (unsigned m = params.firstRecorder; m < lastRecorder; ++m) {
        bool const spyvRecorder = m < spyv;
        bool const spyvOn3G = spyvRecorder && f3 != 0;
        unsigned const n = spyvRecorder ? StreamsOf(streams, m) : 1;
        int const modulus = spyvOn3G ? 4 : 2;
        // The first ordinary recorder must not share a codec with the 3G streams. With the cursor
        // at 26 it moves to 20, and the highest channel becomes 23 so that a later second pass
        // also starts below the 3G codecs.
        if (!spyvRecorder && m == spyv && spyv != 0 && f3 != 0 && cursor % 4 != 0) {
            int const start = cursor - cursor % 4;
            cursor = start - 4;
            params.highestChannel = start - 1;
        }
        // A recorder without streams is skipped before the range test, so it cannot end the search
        // for those after it.
        if (n == 0)
            continue;
        if (cursor < params.lowestChannel)
            return false;
        for (unsigned j = 0; j < n; ++j) {
            if (c == cursor) {
                // Among 3G streams, the first channel of a codec sets the flag. The second does
                // too, except for the last two streams of the last recorder below spyv. The third
                // and fourth do not.
                bool const noFlag =
                    spyvOn3G && c % 4 != 0 && (c % 4 != 1 || (j + 2 >= n && spyv <= m + 1));
                return match(m, j, !noFlag);
            }
            // Ordinary streams leave a codec after two channels, 3G streams after four: 28, 29,
            // 24, 25 against 28, 29, 30, 31, 24.
            if ((cursor + 1) % modulus == 0)
                cursor = cursor - cursor % 4 - (wrapped ? 2 : 4);
            else
                cursor += 1;
            if (cursor < params.lowestChannel && !spyvOn3G && params.wrapAround && !wrapped) {
                // The second pass takes the upper two channels of each codec, for example 30, 31,
                // 26, 27. That is why the step down is 2 instead of 4 once wrapped is set.
                cursor = params.highestChannel - params.highestChannel % 4 + 2;
                params.lowestChannel = 8;
                wrapped = true;
            }
        }
    }
    return false;
}

// Judges a module by its first channel: 0 if the module does not exist or that channel is unused,
// otherwise 1, or 2 on Gv3 when the codec works in dual mode.
unsigned int CConfig::GetChannelToSetOnJ3(unsigned int module) const
{
    if (module >= GetPhysicalCodecCount())
        return 0;
    bool const gv4 = IsGv4();
    unsigned char kind = 0, index = 0, stream = 0;
    if (GetRecPlayInfosForCodecChnl(gv4 ? 4 * module : 2 * module, &kind, &index, &stream, nullptr, nullptr) != 0 ||
        kind == 0)
        return 0;
    if (gv4)
        return 1;
    if (Is3GDualModeDual() || (kind == 1 && IsCodecCfgDualRec(module)) || (kind == 2 && IsCodecCfgDualPlay(module)))
        return 2;
    return 1;
}

namespace {

// The first channel of `bitmap` that carries quarter 0 of a picture of the
// given kind.
unsigned TopLeftQuadrant(const CConfig& c, unsigned bitmap, unsigned channels, unsigned char wanted)
{
    // The lookup clears quadrant before it works, so a layout for which it computes no quarter
    // reads as quarter 0 and the first channel of the right kind wins. A result of 0 can mean
    // channel 0 or nothing found.
    for (unsigned i = 0; i < channels; ++i) {
        if (!HasBit(bitmap, i))
            continue;
        unsigned char kind = 0, index = 0, stream = 0, quadrant = 0xFF;
        if (c.GetRecPlayInfosForCodecChnl(i, &kind, &index, &stream, &quadrant, nullptr) == 0 && kind == wanted &&
            quadrant == 0)
            return i;
    }
    return 0;
}

// Number of channels to scan, enough for the largest layouts with quarters: 6 codecs of two
// channels, or 8 of four. On smaller machines the surplus channels are refused by the lookup and
// skipped.
unsigned QuadrantChannels(const CConfig& c)
{
    if (c.IsUHdTv4KOn4Stream())
        return 12;
    if (c.IsSHV8KOn4Stream())
        return 32;
    return 0;
}

} // namespace

unsigned int CConfig::Get4KTLQuadrantChnlIdOfPlayer(unsigned int player) const
{
    unsigned const channels = QuadrantChannels(*this);
    if (channels == 0)
        return 0;
    unsigned bitmap = 0;
    // Module outputs are numbered two per player, so 2 * player is the first output of this one.
    GetCodecChnlForPlayerModuleOut(2 * player, &bitmap, nullptr);
    return TopLeftQuadrant(*this, bitmap, channels, 2);
}

unsigned int CConfig::Get4KTLQuadrantChnlIdOfRecorder(unsigned int recorder) const
{
    unsigned const channels = QuadrantChannels(*this);
    if (channels == 0)
        return 0;
    unsigned bitmaps[RecorderBitmapWords] = {};
    GetCodecChnlForRecorder(recorder, bitmaps, nullptr, nullptr, nullptr, nullptr);
    // The first word covers channels 0 to 31, which is as far as the scan goes.
    return TopLeftQuadrant(*this, bitmaps[0], channels, 1);
}

// Gathers the channels of all recorders in U and fills the group masks for module m, one entry per
// codec channel. Returns false if the module carries no recorder. Both arrays need four entries.
bool CConfig::GetEmbeddedGroupToActivateForCodecModuleIn(unsigned int m, unsigned int* input,
                                                         unsigned int* output) const
{
    unsigned const N = GetPhysicalCodecCount();
    unsigned const R = std::min(GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), StreamSlots);
    unsigned const x = GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA);
    unsigned const a = GetIntegerParameterValue(CFG_PARAM_AUDIO_MONO_COUNT);
    unsigned U = 0;
    bool D1 = false, D2 = false;
    for (unsigned r = 0; r < R; ++r) {
        unsigned bitmaps[RecorderBitmapWords] = {};
        // Cleared on each pass, so after the loop the two dual flags are those of the last
        // recorder.
        D1 = D2 = false;
        GetCodecChnlForRecorder(r, bitmaps, &D1, &D2, nullptr, nullptr);
        U |= bitmaps[0];
    }
    // N == 0 is tested apart because N - 1 would wrap and let every module through. A refusal here
    // leaves the arrays untouched, while later ones leave them zeroed.
    if (input == nullptr || output == nullptr || (N == 0 ? m > 0 : m > N - 1))
        return false;
    std::fill(input, input + 4, 0u);
    std::fill(output, output + 4, 0u);

    bool const gv3 = IsGv3();
    bool const gv4 = IsGv4();
    bool const wide = gv4 && (IsUHdTv4K() || IsShv8K());
    if (gv3) {
        if (!HasBit(U, 2 * m) && !HasBit(U, 2 * m + 1))
            return false;
        // A single recorder gets all four groups in entry 0. Two on one codec get a mask each: two
        // groups at 96 transfers, four at 192, and none if the mono count setting is above the
        // limit tested.
        if (!D1 && !D2) {
            if (x == 96 || x == 192)
                input[0] = 15;
        } else if (x == 96 && a <= 3) {
            input[0] = input[1] = 3;
        } else if (x == 192 && a <= 4) {
            input[0] = input[1] = 15;
        }
    } else if (wide) {
        if (!HasBit(U, 4 * m))
            return false;
        if (x == 192)
            input[0] = 15;
    } else if (gv4) {
        bool any = false;
        for (unsigned j = 0; j < 4; ++j)
            if (HasBit(U, 4 * m + j)) {
                // Here each of the four channels has its own mask, so a module with recorders on
                // channels 0 and 1 gets {15, 15, 0, 0}.
                input[j] = 15;
                any = true;
            }
        if (!any)
            return false;
    }

    unsigned const w = a == 2 ? 1 : a == 3 ? 3 : a == 4 ? 15 : 0;
    if (gv3 && (D1 || D2)) {
        output[0] = output[1] = w;
    } else if (gv3 || wide) {
        // A codec with a single stream also accepts the settings 5 and 6, for which w would be 0.
        output[0] = a == 2 ? 1 : a == 3 ? 3 : (a >= 4 && a <= 6) ? 15 : 0;
    } else if (gv4) {
        for (unsigned j = 0; j < 4; ++j)
            if (HasBit(U, 4 * m + j))
                output[j] = w;
    }
    return true;
}

// Switches on a group for each block of four gains that holds a non-zero one. Returns false when
// the module carries no player; true with both masks 0 means a player without active groups.
bool CConfig::GetEmbeddedGroupToActivateForCodecModuleOut(unsigned int m, unsigned int& first,
                                                          unsigned int& second) const
{
    unsigned const P = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned const x = GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA);
    unsigned const a = GetIntegerParameterValue(CFG_PARAM_AUDIO_MONO_COUNT);
    // Zeroed beforehand, since the result of the read is not checked: bytes it leaves unwritten
    // switch on no group.
    std::uint8_t gains[SomGainSize] = {};
    GetParamValue(CFG_PARAM_SOM_GAIN, static_cast<void*>(gains), sizeof gains);
    bool const gv3 = IsGv3();
    bool const gv4 = IsGv4();
    first = second = 0;
    if (P == 0)
        return !(gv3 || gv4);

    unsigned U = 0;
    bool D = false;
    for (unsigned o = 0; o < 2 * std::min(P, PlayerSlots); ++o) {
        unsigned bitmap = 0;
        D = false;
        GetCodecChnlForPlayerModuleOut(o, &bitmap, &D);
        U |= bitmap;
    }

    unsigned A = None, B = None;
    if (gv3) {
        if (!HasBit(U, 2 * m))
            return false;
        if (!D) {
            // A and B are the gain offsets of the module's first and second channel. At 192
            // transfers module 2 starts at 64 and its second player at 80; other transfer counts
            // leave both at None.
            A = x == 96 ? 16 * m : x == 192 ? 32 * m : None;
        } else if (x == 96 && a <= 3) {
            A = 16 * m;
            if (HasBit(U, 2 * m + 1))
                B = 16 * m + 8;
        } else if (x == 192 && a <= 4) {
            A = 32 * m;
            if (HasBit(U, 2 * m + 1))
                B = 32 * m + 16;
        }
    } else if (gv4) {
        if (!HasBit(U, 4 * m))
            return false;
        if (x == 192) {
            A = 32 * m;
            // Wide pictures and resolution 0 use one channel per codec, so a second mask would
            // have no player.
            if (!(IsUHdTv4K() || IsShv8K() || PlayerResolution() == 0) && HasBit(U, 4 * m + 1))
                B = 32 * m + 16;
        }
    }
    unsigned const n = GetNbXferPerChannel();
    // Gains 0 to 3 decide bit 0, gains 4 to 7 bit 1. The limit of 32 keeps the shift defined, and
    // the offset tests below keep the read inside the buffer.
    for (unsigned i = 0; i < 4 * n && i / 4 < 32; ++i) {
        if (A != None && A + i < SomGainSize && gains[A + i] != 0)
            first |= 1u << (i / 4);
        if (B != None && B + i < SomGainSize && gains[B + i] != 0)
            second |= 1u << (i / 4);
    }
    return true;
}

int CConfig::GetXferForModuleIn(unsigned int m, unsigned char* slots) const
{
    unsigned const T = TransferSlots(GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA));
    if (m >= GetIntegerParameterValue(CFG_PARAM_NB_RECORDER) || T == 0)
        return -1;
    unsigned const n = GetNbXferPerChannel();
    // Recorders take their slots from the top: with 48 slots and 4 per channel, module 0 gets 44
    // to 47 and module 1 gets 40 to 43. A null slots pointer just asks for the count.
    auto const firstSlot = static_cast<std::uint8_t>(T - n - m * n);
    if (slots != nullptr)
        for (unsigned i = 0; i < n; ++i)
            slots[i] = static_cast<unsigned char>(firstSlot + i);
    return static_cast<int>(n);
}

int CConfig::GetXferForModuleOut(unsigned int m, unsigned char* slots) const
{
    unsigned const T = TransferSlots(GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA));
    unsigned const R = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned const n = GetNbXferPerChannel();
    // Players take slots from 0 upwards and must end below those of the recorders. With 48 slots,
    // 4 per channel and 4 recorders the limit is 32: module 7 ends at 31 and passes, module 8
    // would end at 35 and gets -1.
    if (T == 0 || !((m + 1) * n - 1 < T - R * n))
        return -1;
    if (slots != nullptr)
        for (unsigned i = 0; i < n; ++i)
            slots[i] = static_cast<unsigned char>(m * n + i);
    return static_cast<int>(n);
}

unsigned int CConfig::GetNbPhasesOfRecorder(unsigned int recorder) const
{
    static constexpr unsigned Phases[11] = {1, 3, 3, 2, 3, 1, 6, 1, 10, 4, 8};
    unsigned const type = GetRecType(recorder);
    // A type outside the table counts as one phase. The bound must change together with the table
    // length.
    return type < 11 ? Phases[type] : 1;
}
