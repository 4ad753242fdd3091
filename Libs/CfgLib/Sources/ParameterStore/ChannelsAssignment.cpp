// Codec layout of the channels: stream counts, which codecs serve players,
// recorders and 3G super-slow-motion streams, and the output channels of
// players.
//
// Counts come from the store and may hold anything (a configuration loaded
// without validation, a blob written by another process): every index into
// a table or a bitmap is checked, sums are formed in 64 bits and
// subtractions never wrap.

#include "ParameterStore/ChannelsConfiguration.h"

#include <algorithm>
#include <iterator>

namespace Qrv::Tavrolix::Channels {

namespace {

using Assignment::None;

// The bit of channel `index`, or no bit for a channel beyond the word.
std::uint32_t Bit(std::uint64_t index)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so the index is tested before the
    // shift.
    return index < 32 ? (1u << index) : 0u;
}

std::uint32_t EvenUp(std::uint32_t v)
{
    return v + (v & 1u);
}

// a - b, or 0 when b is larger.
std::uint32_t Minus(std::uint64_t a, std::uint64_t b)
{
    return a > b ? static_cast<std::uint32_t>(a - b) : 0u;
}

// ceil(x / 2) of an unsigned x.
std::uint32_t HalfUp(std::uint32_t x)
{
    // The addition is done in 64 bits because x + 1 would wrap to 0 for the largest 32-bit x.
    return x == 0 ? 0 : static_cast<std::uint32_t>((std::uint64_t{x} + 1) / 2);
}

} // namespace

// Takes a table index, not a factor: speed 2 gives 4. An index past the table gives 0.
std::uint8_t SpeedFactorOf(std::uint32_t speed)
{
    static constexpr std::uint8_t factors[] = {2, 3, 4, 6, 8, 10, 16};
    return speed < std::size(factors) ? factors[speed] : 0;
}

// A camera at factor f needs f - 1 inputs beyond its own; on 3G, half of all c * f streams are
// saved. Two cameras at factor 3 need (3 - 1) * 2 = 4 extra inputs, or 4 - 6 / 2 = 1 on 3G. The
// work is signed because factor 0 makes the product negative, which is then raised to 0.
std::uint32_t ExtraInputCountOf(std::uint32_t cameras, std::uint32_t factor, bool on3GSdi)
{
    std::int64_t const c = cameras, f = factor;
    std::int64_t const e = (f - 1) * c;
    if (!on3GSdi)
        return static_cast<std::uint32_t>(std::max<std::int64_t>(e, 0));
    if (e == 0)
        return 0;
    return static_cast<std::uint32_t>(std::max<std::int64_t>(e - (c * f) / 2, 0));
}

namespace Helpers {
bool IsGv3(const CodecType& type) { return type == CodecType::Gv3; }
bool IsGv4(const CodecType& type) { return type == CodecType::Gv4; }
bool IsUHdTv4K(const Resolution& resolution) { return resolution == Resolution::UhdTv4K; }
bool IsUHDTV4KOn4Streams(const Resolution& resolution, const CodecType& type)
{
    return resolution == Resolution::UhdTv4K && type == CodecType::Gv3;
}
bool IsShv8K(const Resolution& resolution) { return resolution == Resolution::Shv8K; }
bool IsSHV8KOn4Streams(const Resolution& resolution, const CodecType& type)
{
    return resolution == Resolution::Shv8K && type == CodecType::Gv4;
}
bool Is1080p(const Resolution& resolution) { return resolution == Resolution::Hd1080p; }
} // namespace Helpers

namespace Assignment {

// Decodes the lowest set bit: bit 5 is module 2, output 1 with two channels per module, but module
// 1, output 1 with four. An empty bitmap gives (0, 0), the same answer as bit 0.
PhysicalOutput GetOutputVideoCodec(std::uint32_t bitmap, bool twoPerModule)
{
    for (unsigned i = 0; i < 32; ++i) {
        if (bitmap & (1u << i)) {
            unsigned const per = twoPerModule ? 2 : 4;
            return PhysicalOutput(static_cast<std::uint8_t>(i / per), static_cast<std::uint8_t>(i % per));
        }
    }
    return PhysicalOutput(0, 0);
}

// Covers eight modules, so with two channels per module only bits 0 to 15 are looked at. As for
// outputs, no bit found reads the same as bit 0.
PhysicalInput GetInputVideoCodec(std::uint32_t bitmap, bool twoPerModule)
{
    unsigned const per = twoPerModule ? 2 : 4;
    for (unsigned m = 0; m < 8; ++m) {
        for (unsigned i = 0; i < per; ++i) {
            if (bitmap & (1u << (per * m + i)))
                return PhysicalInput(static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(i));
        }
    }
    return PhysicalInput(0, 0);
}

// Each module owns two neighbouring bits and the lowest module with a bit set wins. Unlike the
// codec lookups above, an empty bitmap can be told apart, by -1.
int GetModuleGV3FromBitmap(std::uint32_t bitmap)
{
    for (int m = 0; m < 6; ++m)
        if (bitmap & (0x3u << (2 * m)))
            return m;
    return -1;
}

int GetModuleGV4FromBitmap(std::uint32_t bitmap)
{
    for (int m = 0; m < 6; ++m)
        if (bitmap & (0xFu << (4 * m)))
            return m;
    return -1;
}

// Writes the stream count of each recorder and returns the sum over the first n. Recorders of the
// first group come first, then the second group, then ordinary ones with one stream each.
// `streams` must have room for MaxRecorders entries. When n is too large or `streams` is null, 0
// is returned and no output is written, so callers set their variables beforehand.
std::uint32_t GetRecInfos(std::uint32_t n, const ChannelsConfiguration& cfg, std::uint32_t& spyvRecorderCount,
                          std::uint32_t* streams, std::uint32_t& extraInputs, bool& isHd, std::uint8_t& factorOn3G)
{
    if (n > MaxRecorders || streams == nullptr)
        return 0;
    std::fill(streams, streams + MaxRecorders, 0u);
    spyvRecorderCount = 0;
    extraInputs = 0;
    isHd = false;
    factorOn3G = 0;
    // Clips to the array, so a stored camera count larger than MaxRecorders cannot write past its
    // end.
    auto fill = [streams](std::uint64_t from, std::uint64_t to, std::uint32_t value) {
        for (std::uint64_t i = from; i < to && i < MaxRecorders; ++i)
            streams[i] = value;
    };

    // Running count of extra inputs over both groups, kept signed because a speed factor of 0
    // makes a group's share negative.
    std::int64_t a = 0;
    SpyvGroup const& g1 = cfg.firstSpyv;
    std::int64_t const c1 = g1.cameraCount, f1 = g1.speedFactor;
    if (c1 != 0) {
        spyvRecorderCount = g1.cameraCount;
        fill(0, c1, g1.speedFactor);
        a = (f1 - 1) * c1;
        if (g1.on3GSdi) {
            factorOn3G = g1.speedFactor;
            if (a != 0)
                a -= (c1 * f1) / 2;
        }
        extraInputs = static_cast<std::uint32_t>(std::max<std::int64_t>(a, 0));
        isHd = !g1.standardDefinition;
    }
    // The second group adds to the running count of the first, so its 3G reduction is taken from
    // the sum. `isHd` and `factorOn3G` hold one value for both groups, and here the later group
    // overwrites the earlier.
    SpyvGroup const& g2 = cfg.secondSpyv;
    std::int64_t const c2 = g2.cameraCount, f2 = g2.speedFactor;
    if (c2 != 0) {
        spyvRecorderCount += g2.cameraCount;
        fill(c1, c1 + c2, g2.speedFactor);
        a += (f2 - 1) * c2;
        if (g2.on3GSdi) {
            factorOn3G = g2.speedFactor;
            extraInputs = a == 0 ? 0 : static_cast<std::uint32_t>(std::max<std::int64_t>(a - (c2 * f2) / 2, 0));
        } else {
            extraInputs = static_cast<std::uint32_t>(std::max<std::int64_t>(a, 0));
        }
        isHd = !g2.standardDefinition;
    }
    // With n = 4 and one group of two cameras at factor 3, the array reads 3, 3, 1, 1 and the
    // total is 8, which equals n plus the 4 extra inputs without 3G.
    fill(spyvRecorderCount, n, 1);
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        total += streams[i];
    return total;
}

// Modes 2 and 3 are dual regardless of load. Modes 1, 4 and 5 are dual only below UHD and while
// recorders, players and extra inputs together do not exceed the codec count. `is1080p` is set
// only along with a dual result, so false does not mean another resolution.
bool IsCodecCfgDualChannel(bool* is1080p, const ChannelsConfiguration& cfg)
{
    if (is1080p != nullptr)
        *is1080p = false;
    if (cfg.codecType != CodecType::Gv3)
        return false;
    bool dual = false;
    switch (cfg.dualMode) {
    case 2:
    case 3:
        dual = true;
        break;
    case 1:
    case 4:
    case 5:
        if (cfg.resolution != Resolution::UhdTv4K) {
            std::uint32_t spyv = 0, extra = 0, streams[MaxRecorders];
            bool hd = false;
            std::uint8_t factor = 0;
            GetRecInfos(cfg.recorderCount, cfg, spyv, streams, extra, hd, factor);
            dual = std::uint64_t{cfg.recorderCount} + cfg.playerCount + extra <= cfg.codecCount;
        }
        break;
    default:
        break;
    }
    if (dual && is1080p != nullptr)
        *is1080p = Helpers::Is1080p(cfg.resolution);
    return dual;
}

// Counts streams for the layout functions and loads for capacity sums; any output pointer may be
// null. With a 3G group present, neither dual channel mode nor resolution multiplies the counts.
void GetNbVideoStreamInUse(std::uint32_t* recorderStreams, std::uint32_t* spyv3GStreams,
                           std::uint32_t* playerStreams, std::uint32_t* recorderLoad, std::uint32_t* playerLoad,
                           const ChannelsConfiguration& cfg)
{
    std::uint32_t const R = cfg.recorderCount, P = cfg.playerCount;
    SpyvGroup const* groups[] = {&cfg.firstSpyv, &cfg.secondSpyv};
    bool any3G = false;
    std::uint32_t k = 0;
    for (SpyvGroup const* g : groups) {
        if (g->cameraCount != 0 && g->on3GSdi) {
            any3G = true;
            k += g->cameraCount;
        }
    }
    std::uint32_t rec = 0, s3g = 0, play = P, recLoad = 0, playLoad = 0;
    bool is1080p = false;
    // The cameras of 3G groups move from the ordinary to the 3G count. If fewer recorders than
    // such cameras are configured, all stay ordinary, since R - k would wrap.
    if (any3G) {
        if (R >= k) {
            rec = R - k;
            s3g = k;
        } else {
            rec = R;
        }
        for (SpyvGroup const* g : groups)
            (g->on3GSdi ? s3g : rec) += g->extraInputCount;
        // A 3G stream weighs two. Four recorders, two of them 3G cameras at factor 3 with one
        // extra input, give 2 ordinary and 3 3G streams, so the load is 2 + 2 * 3 = 8.
        recLoad = rec + 2 * s3g;
    } else {
        std::uint32_t spyv = 0, extra = 0, streams[MaxRecorders];
        bool hd = false;
        std::uint8_t factor = 0;
        GetRecInfos(R, cfg, spyv, streams, extra, hd, factor);
        rec = R + extra;
        if (IsCodecCfgDualChannel(&is1080p, cfg)) {
            rec *= 2;
            play *= 2;
        }
        // Comes after the dual doubling, so both multipliers can apply to the same configuration.
        if (Helpers::IsUHDTV4KOn4Streams(cfg.resolution, cfg.codecType) || Helpers::IsShv8K(cfg.resolution)) {
            rec *= 4;
            play *= 4;
        }
        recLoad = rec;
    }
    playLoad = play;
    // Undoes the dual doubling for the loads only; the stream counts stay doubled because
    // Gv3Layout halves them itself.
    if (is1080p) {
        recLoad /= 2;
        playLoad /= 2;
    }
    if (recorderStreams != nullptr)
        *recorderStreams = rec;
    if (spyv3GStreams != nullptr)
        *spyv3GStreams = s3g;
    if (playerStreams != nullptr)
        *playerStreams = play;
    if (recorderLoad != nullptr)
        *recorderLoad = recLoad;
    if (playerLoad != nullptr)
        *playerLoad = playLoad;
}

namespace {

// Players fill codecs from 0 up to `lastPlayerCodec`, so that field is an upper end while the two
// recorder fields are lower ends. None marks a kind with no codec.
struct Layout
{
    bool dualRecorders = false;
    bool dualSpyv3G = false;
    bool dualPlayers = false;
    std::uint32_t firstRecorderCodec = None;
    std::uint32_t firstSpyv3GCodec = None;
    std::uint32_t lastPlayerCodec = None;
};

// Players from codec 0 upward, 3G streams on the top codecs, recorders just
// below them, one stream per codec.
Layout PlainLayout(std::uint64_t N, std::uint64_t R, std::uint64_t S, std::uint64_t P)
{
    // Six codecs with two recorders, one 3G stream and two players give the 3G stream codec 5,
    // recorders 3 and 4, players 0 and 1. Callers check first that the sum fits, which keeps the
    // players clear of the recorders.
    Layout l;
    l.firstSpyv3GCodec = (S == 0 || S > N) ? None : static_cast<std::uint32_t>(N - S);
    l.firstRecorderCodec = (R == 0 || S + R > N) ? None : static_cast<std::uint32_t>(N - S - R);
    l.lastPlayerCodec = P == 0 ? None : static_cast<std::uint32_t>(P - 1);
    return l;
}

// Tries one stream per codec, then dual channel mode, then two streams per codec. Returns false
// when nothing fits. With a codec other than None, the dual flags are narrowed to that codec at
// the end.
bool Gv3Layout(std::uint32_t codec, const ChannelsConfiguration& cfg, std::uint32_t R, std::uint32_t S,
               std::uint32_t P, Layout& l)
{
    std::uint64_t const N = cfg.codecCount;
    if (std::uint64_t{R} + S + P <= N) {
        l = PlainLayout(N, R, S, P);
        return true;
    }
    if (IsCodecCfgDualChannel(nullptr, cfg)) {
        if (S != 0)
            return false;
        // R and P arrive doubled from GetNbVideoStreamInUse, so half of each is the number of
        // codecs. Two recorders and one player on four codecs arrive as 4 and 2: recorders start
        // at codec 2, the player is on codec 0.
        std::uint32_t const r = R / 2, p = P / 2;
        if (std::uint64_t{r} + p > N)
            return false;
        l = Layout{};
        l.firstRecorderCodec = (R == 0 || r > N) ? None : static_cast<std::uint32_t>(N - r);
        l.lastPlayerCodec = (P != 0 && p != 0 && p <= N) ? p - 1 : None;
        return true;
    }
    // Rounding each kind up to even keeps two kinds from sharing a codec: three recorders and
    // three players count as 4 + 4 and need four codecs.
    std::uint64_t const R2 = EvenUp(R), S2 = EvenUp(S), P2 = EvenUp(P);
    if (R2 + S2 + P2 > 2 * N)
        return false;
    std::uint64_t const r = R2 / 2;
    std::uint64_t s = S, p = P;
    bool packing = false;
    l = Layout{};
    // Pairing is introduced only as far as needed: recorders first, then players, and 3G streams
    // last.
    if (r + S + P <= N) {
        l.dualRecorders = R != 0;
    } else {
        p = P2 / 2;
        if (r + S + p > N) {
            l.dualSpyv3G = S != 0;
            l.dualPlayers = P != 0;
            s = S2 / 2;
            l.dualRecorders = R != 0;
            packing = (l.dualPlayers && l.dualRecorders) || (P != 0 && R == 0);
        } else if (P == 0) {
            l.dualRecorders = R != 0;
        } else {
            l.dualPlayers = true;
            l.dualRecorders = R != 0;
            packing = true;
        }
    }
    l.firstSpyv3GCodec = (S == 0 || s > N) ? None : static_cast<std::uint32_t>(N - s);

    std::uint32_t const f = l.firstSpyv3GCodec;
    if (P == 0) {
        l.lastPlayerCodec = None;
    } else if (packing) {
        // Players may use the codecs left below the paired recorders and the 3G streams. If they
        // fit there singly, pairing is dropped. With N = 4, R = 2, S = 4, P = 1, pairing puts 3G
        // at codec 2, one codec goes to recorders, and the player keeps codec 0 alone.
        std::uint64_t const top = f != None ? f : N;
        std::uint64_t room = 0;
        l.lastPlayerCodec = None;
        if (r < top) {
            l.lastPlayerCodec = static_cast<std::uint32_t>(top - r - 1);
            room = top - r;
        }
        if (P <= room) {
            l.dualPlayers = false;
            l.lastPlayerCodec = P - 1;
        }
    } else {
        l.lastPlayerCodec = (p == 0 || p > N) ? None : static_cast<std::uint32_t>(p - 1);
    }

    // Recorders are spread one per codec, ending right below the 3G streams or the top, when the
    // gap above the players is wide enough. Otherwise they start right after the last player. With
    // N = 4, R = 3, P = 3, players take codecs 0 and 1, and 1 + 1 + 3 > 4, so recorders start at
    // 2.
    std::uint32_t const last = l.lastPlayerCodec;
    if (R == 0) {
        l.firstRecorderCodec = None;
    } else if (f != None) {
        if (last == None)
            l.firstRecorderCodec = R <= f ? f - R : 0;
        else
            l.firstRecorderCodec = (f > last && R < f - last) ? f - R : last + 1;
    } else if (last != None) {
        l.firstRecorderCodec = (R > N || std::uint64_t{last} + 1 + R > N) ? last + 1 : static_cast<std::uint32_t>(N - R);
    } else {
        l.firstRecorderCodec = R <= N ? static_cast<std::uint32_t>(N - R) : 0;
    }

    // For a single codec, a dual flag survives only if the codec lies in the range of that kind.
    if (codec != None) {
        if (f != None && codec < f)
            l.dualSpyv3G = false;
        if (last != None && codec > last)
            l.dualPlayers = false;
        if (l.firstRecorderCodec != None && !(codec >= l.firstRecorderCodec && (f == None || codec < f)))
            l.dualRecorders = false;
    }
    return true;
}

// Counts in quarters of a codec: a recorder or 3G stream needs at least one, a player two, or four
// when upscaled. UHD and 8K streams take a whole codec each and use the plain layout.
bool Gv4Layout(std::uint32_t codec, const ChannelsConfiguration& cfg, std::uint32_t R, std::uint32_t S,
               std::uint32_t P, Layout& l)
{
    std::uint64_t const N = cfg.codecCount;
    l = Layout{};
    if (cfg.resolution == Resolution::UhdTv4K || cfg.resolution == Resolution::Shv8K) {
        if (std::uint64_t{R} + S + P > N)
            return false;
        l = PlainLayout(N, R, S, P);
        return true;
    }
    std::uint64_t const R2 = EvenUp(R), S2 = EvenUp(S);
    // Player demand is rounded up to whole codecs so that no recorder shares one with a player:
    // three players need 6 quarters, rounded to 8, hence two codecs.
    std::uint64_t const D = cfg.playersUpscaledToUhd ? 4 * std::uint64_t{P} : (2 * std::uint64_t{P} + 3) / 4 * 4;
    if (R2 + S2 + D > 4 * N)
        return false;
    std::uint64_t const q = D / 4, s = S2 / 2;
    SpyvGroup const& g1 = cfg.firstSpyv;
    SpyvGroup const& g2 = cfg.secondSpyv;
    std::uint64_t const c1 = g1.cameraCount, f1 = g1.speedFactor, c2 = g2.cameraCount, f2 = g2.speedFactor;
    bool const bothGroups = c1 != 0 && c2 != 0;
    bool const secondOnlyOn3G = bothGroups && !g1.on3GSdi && g2.on3GSdi;

    std::uint64_t r = 0, v = 0, w = 0;
    std::uint32_t t = None;
    // Two recorders per codec is the normal density. Only when that overflows do some codecs take
    // four; `t` becomes the first of those codecs, and `v` and `w` count codecs taken out of the
    // normal share.
    if (R != 0 && 2 * (R2 + S2) + D > 4 * N) {
        r = std::min<std::uint64_t>(R2 / 2, N);
        if (!bothGroups) {
            // One codec at four and the other m - 1 free ones at two hold 2m + 2 recorders; beyond
            // that, two codecs must take four. With N = 3, no 3G and one player, m is 2: six
            // recorders fit with t = 2, eight need t = 1.
            if (s < 2 && R2 >= 4) {
                v = R2 <= 7 ? 1 : 2 - s;
                // N - s - q never goes below zero here: S2 + D fit in 4N.
                t = (2 * Minus(N, s + q) + 2 < R2) ? Minus(N, 2) : Minus(N, s + 1);
            }
        } else {
            for (SpyvGroup const* g : {&g1, &g2}) {
                if (g->on3GSdi)
                    continue;
                // From factor 3 up, the group's streams are packed four to a codec, rounded up:
                // two cameras at factor 3 take (6 + 3) / 4 = 2 codecs. Below that, each camera
                // takes one codec.
                if (g->speedFactor >= 3)
                    v += (std::uint64_t{g->speedFactor} * g->cameraCount + 3) / 4;
                else
                    w += g->cameraCount;
            }
            t = (!g1.on3GSdi && !g2.on3GSdi) ? Minus(N, v) : Minus(N, s + v);
        }
        r = Minus(r, v + w);
        l.dualRecorders = true;
    } else {
        r = R2 / 2;
    }

    // The 3G streams normally sit on the top codecs. When only the second group is on 3G, they
    // move down to leave the top to the first group.
    std::uint32_t f = None;
    if (S != 0 && s <= N)
        f = secondOnlyOn3G ? Minus(N, 1 + (f1 * c1) / 4 + s) : static_cast<std::uint32_t>(N - s);
    l.firstSpyv3GCodec = f;
    std::uint32_t const last = (P == 0 || q > N) ? None : static_cast<std::uint32_t>(q - 1);
    l.lastPlayerCodec = last;

    if (R == 0) {
        l.firstRecorderCodec = None;
    } else if (f == None && last == None) {
        l.firstRecorderCodec = (!l.dualRecorders && r <= N) ? static_cast<std::uint32_t>(N - r) : 0;
    } else if (f == None) {
        // With both groups off 3G, ordinary recorders go below the group codecs, two per codec.
        // For N = 4, one player, four recorders and two single-camera groups at factor 3, R is 8
        // and v is 2; the 2 streams left need one codec, so recorders start at 4 - (2 + 0 + 0 + 1)
        // = 1.
        if (q + r > N || l.dualRecorders) {
            if (!bothGroups)
                l.firstRecorderCodec = last + 1;
            else
                l.firstRecorderCodec = Minus(N, v + w + last + HalfUp(Minus(R2, c1 * f1 + c2 * f2)));
        } else {
            l.firstRecorderCodec = static_cast<std::uint32_t>(N - r);
        }
    } else if (last == None) {
        l.firstRecorderCodec = r <= f ? static_cast<std::uint32_t>(f - r) : 0;
    } else if (secondOnlyOn3G) {
        // Takes the first group's streams, rounded up by one for an odd factor, out of the
        // recorder count, and places the rest in pairs directly below the 3G codecs.
        l.firstRecorderCodec = Minus(f, HalfUp(Minus(R2, f1 * c1 + (f1 & 1))));
    } else {
        l.firstRecorderCodec = (f > last && r < f - last) ? static_cast<std::uint32_t>(f - r) : last + 1;
    }

    // For a single codec the flag holds only from `t` up to the 3G streams, and never for codecs 0
    // and 1. Without a `t` it stays as computed for the whole layout.
    if (codec != None && t != None && l.dualRecorders)
        l.dualRecorders = codec < f && t <= codec && codec > 1;
    return true;
}

} // namespace

// Pass None as codec for the whole layout, or an index below the codec count for flags of that
// codec. Each output pointer may be null. Returns false for an unknown codec type or a load that
// does not fit.
bool GetCodecCfgDualRecOrPlay(std::uint32_t codec, bool* dualRecorders, bool* dualSpyv3G, bool* dualPlayers,
                              std::uint32_t* firstRecorderCodec, std::uint32_t* firstSpyv3GCodec,
                              std::uint32_t* lastPlayerCodec, const ChannelsConfiguration& cfg)
{
    auto write = [&](const Layout& l) {
        if (dualRecorders != nullptr)
            *dualRecorders = l.dualRecorders;
        if (dualSpyv3G != nullptr)
            *dualSpyv3G = l.dualSpyv3G;
        if (dualPlayers != nullptr)
            *dualPlayers = l.dualPlayers;
        if (firstRecorderCodec != nullptr)
            *firstRecorderCodec = l.firstRecorderCodec;
        if (firstSpyv3GCodec != nullptr)
            *firstSpyv3GCodec = l.firstSpyv3GCodec;
        if (lastPlayerCodec != nullptr)
            *lastPlayerCodec = l.lastPlayerCodec;
    };
    // Defaults are written before any check, so a failed call leaves false and None in the outputs
    // instead of old values.
    write(Layout{});
    if (codec != None && codec >= cfg.codecCount)
        return false;
    std::uint32_t R = 0, S = 0, P = 0;
    GetNbVideoStreamInUse(&R, &S, &P, nullptr, nullptr, cfg);
    Layout l;
    bool ok = false;
    if (cfg.codecType == CodecType::Gv3)
        ok = Gv3Layout(codec, cfg, R, S, P, l);
    else if (cfg.codecType == CodecType::Gv4)
        ok = Gv4Layout(codec, cfg, R, S, P, l);
    if (ok)
        write(l);
    return ok;
}

namespace {

// The UHD player outputs of the older codec, one stream on four channels of
// four modules; only the layouts below exist.
void Gv3UhdPlayerOutput(std::uint32_t o, std::uint32_t& bitmap, bool& quad, const ChannelsConfiguration& cfg)
{
    std::uint32_t const N = cfg.codecCount, P = cfg.playerCount, R = cfg.recorderCount;
    SpyvGroup const& g1 = cfg.firstSpyv;
    // Sets `quad` even when `o` is not in the list; the bitmap then stays 0.
    auto pick = [&](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> outputs) {
        quad = true;
        for (const auto& [output, bits] : outputs)
            if (o == output)
                bitmap = bits;
    };
    if (N == 4) {
        if (P == 1 && R == 1)
            pick({{0, 0x0F}});
        else if (P == 2 && R == 0)
            pick({{0, 0x55}, {2, 0xAA}});
        return;
    }
    if (N != 6)
        return;
    if (g1.cameraCount != 0) {
        if (P == 1 && R == 1 && g1.cameraCount == 1 && g1.speedFactor == 2 && !g1.on3GSdi && !g1.standardDefinition)
            pick({{0, 0x0F}});
        return;
    }
    // Here the one player drives both its outputs, each on its own set of channels. `pick` has set
    // `quad`, so it must be cleared afterwards.
    if (P == 1 && R == 1) {
        pick({{0, 0x55}, {1, 0xAA}});
        quad = false;
    } else if (R == 2 && P == 1) {
        pick({{0, 0x0F}});
    } else if (P == 2 && R == 1) {
        pick({{0, 0x55}, {2, 0xAA}});
    } else if (R == 0 && (P == 2 || P == 3)) {
        // The three masks share no bit and together cover all twelve channels of the six modules.
        pick({{0, 0x55}, {2, 0x50A}, {4, 0xAA0}});
    }
}

} // namespace

// Player p owns outputs 2p and 2p + 1. A refused call returns -1 without touching the outputs. A
// non-negative result alone does not prove a channel was found: the UHD and 8K branches return 4
// even with an empty bitmap.
int GetCodecChnlForPlayerModuleOut(std::uint32_t o, std::uint32_t* bitmap, bool* quad,
                                   const ChannelsConfiguration& cfg)
{
    if (o >= 2 * std::uint64_t{cfg.playerCount} || bitmap == nullptr)
        return -1;
    *bitmap = 0;
    bool q = false;
    int result = -1;
    if (cfg.codecType == CodecType::Gv3) {
        if (IsCodecCfgDualChannel(nullptr, cfg)) {
            if ((o & 1u) == 0) {
                *bitmap = Bit(o) | Bit(std::uint64_t{o} + 1);
                result = 2;
            }
        } else if (Helpers::IsUHDTV4KOn4Streams(cfg.resolution, cfg.codecType)) {
            Gv3UhdPlayerOutput(o, *bitmap, q, cfg);
            result = 4;
        } else {
            Layout l;
            bool const ok = GetCodecCfgDualRecOrPlay(None, &l.dualRecorders, &l.dualSpyv3G, &l.dualPlayers,
                                                     &l.firstRecorderCodec, &l.firstSpyv3GCodec,
                                                     &l.lastPlayerCodec, cfg);
            q = l.dualPlayers;
            std::uint64_t const L = l.lastPlayerCodec;
            if (ok && L != None) {
                result = 1;
                // Paired players first take the first channel of each codec, then wrap to the
                // second channels. With L = 1, outputs 0 and 2 give bits 0 and 2, while output 4
                // gives 4 % 4 + 1 = bit 1, back on codec 0.
                if (!l.dualPlayers)
                    *bitmap = Bit(o);
                else if ((o & 1u) == 0)
                    *bitmap = Bit(o > 2 * L + 1 ? (o % (2 * L + 2)) + 1 : o);
            }
        }
    } else if (cfg.codecType == CodecType::Gv4) {
        if (cfg.resolution == Resolution::UhdTv4K || cfg.playersUpscaledToUhd) {
            if ((o & 1u) == 0) {
                *bitmap = Bit(2 * std::uint64_t{o});
                result = 1;
            }
        } else if (cfg.resolution == Resolution::Shv8K) {
            if (cfg.playerCount == 1 && cfg.recorderCount == 1 && o == 0)
                *bitmap = 0x1111;
            result = 4;
        } else {
            // Swaps the middle two of each four outputs, so outputs 0, 1, 2, 3 map to bits 0, 2,
            // 1, 3. The even outputs of players 0 and 1 thus land side by side on bits 0 and 1 of
            // one module.
            std::uint32_t const m = o % 4;
            *bitmap = Bit(m == 1 ? std::uint64_t{o} + 1 : m == 2 ? o - 1 : o);
            result = 1;
        }
    }
    if (quad != nullptr)
        *quad = q;
    return result;
}

namespace {

// Asks for the first output of the player. The limit keeps 2 * player from wrapping onto a lower
// player, and a failed lookup leaves the bitmap at 0.
std::uint32_t PlayerBitmap(const ChannelsConfiguration& cfg, std::uint32_t player)
{
    std::uint32_t bitmap = 0;
    if (player < 0x80000000u)
        GetCodecChnlForPlayerModuleOut(2 * player, &bitmap, nullptr, cfg);
    return bitmap;
}

} // namespace

// Gives -1 for a player without a channel, which GetVideoCodecPlayer reports as (0, 0).
int GetModuleOfPlayer(const ChannelsConfiguration& cfg, std::uint32_t player)
{
    std::uint32_t const bitmap = PlayerBitmap(cfg, player);
    return Helpers::IsGv3(cfg.codecType) ? GetModuleGV3FromBitmap(bitmap) : GetModuleGV4FromBitmap(bitmap);
}

PhysicalOutput GetVideoCodecPlayer(const ChannelsConfiguration& cfg, std::uint32_t player)
{
    return GetOutputVideoCodec(PlayerBitmap(cfg, player), Helpers::IsGv3(cfg.codecType));
}

PhysicalOutput GetAudioCodecPlayer(const ChannelsConfiguration& cfg, std::uint32_t player, std::uint32_t audio)
{
    PhysicalOutput out = GetVideoCodecPlayer(cfg, player);
    // Each video output has four consecutive audio outputs: audio 2 of video output 1 is 2 + 4 * 1
    // = 6.
    return out.SetOutput(static_cast<std::uint8_t>(audio + 4u * out.GetOutput()));
}

PhysicalOutput GetVideoCodecQuadPlayer(const ChannelsConfiguration& cfg, std::uint32_t player, std::uint8_t quarter)
{
    // Keeps the module of the player's lowest channel and replaces only the output with the
    // quarter.
    return GetVideoCodecPlayer(cfg, player).SetOutput(quarter);
}

} // namespace Assignment
} // namespace Qrv::Tavrolix::Channels
