// The recorder side of the channel layout: which input channels of the codec
// modules carry the streams of each recorder.
//
// The walk hands channels out from the top down, recorder after recorder,
// until it reaches the target. Counts and bounds may come from a damaged
// store: the stream count table (12 recorders) and the bitmap table (16
// streams) are never indexed out of range, and a target beyond the 12
// recorders a server can have is refused.

#include "ParameterStore/ChannelsConfiguration.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Qrv::Tavrolix::Channels::Assignment {

namespace {

// Works out which codec input channels carry each recorder's streams and turns them into bitmaps
// or module and input pairs. GetCodecChnlForRecorder derives a channel range and walk options from
// the configuration; SearchCodecCnlBmpForRec then replays the hand-out up to the target recorder,
// through SearchGv3 for the older codecs and Gv4Walk for the newer. 4K on Gv4 is computed
// directly, without a walk. The getters at the end go through RecorderBitmap, so every call
// repeats the whole calculation. The search record is the only state handed along, and Gv4Walk
// modifies it.
std::uint32_t Bit(std::int64_t channel)
{
    return channel >= 0 && channel < 32 ? (1u << channel) : 0u;
}

// Ors the channel in, so one stream can collect several channels. A stream index of 16 or more is
// dropped, and a channel outside 0 to 31 adds no bit.
void AddBit(std::uint32_t* bitmaps, std::uint64_t index, std::int64_t channel)
{
    if (index < MaxStreams)
        bitmaps[index] |= Bit(channel);
}

// Streams of recorder m in the walk.
std::uint32_t StreamsOf(std::uint32_t m, const SearchCodecChnlParams& p, const std::uint32_t* counts, bool gv3)
{
    // Recorders after the cameras are ordinary ones and take a single stream.
    if (m >= p.spyvRecorderCount)
        return 1;
    // On Gv3 one 3G link brings two phases on one channel, so a camera of factor 6 takes 3 steps
    // of the walk. Gv4 passes false for `gv3` and uses the count table instead.
    if (gv3 && p.factorOn3G != 0)
        return p.factorOn3G / 2u;
    return m < MaxRecorders ? counts[m] : 0;
}

// Steps down two channels at a time: first the even channels, one per module, then the odd ones if
// `wrapAround` allows a second pass. With channels 10 to 15 the order is 14, 12, 10, 15, 13, 11.
// The first loop only moves `cur` past the recorders before T; the second writes the target's
// bits.
bool SearchGv3(std::uint32_t T, SearchCodecChnlParams& p, const std::uint32_t* counts, std::uint32_t* bitmaps,
               std::uint8_t* factorOut)
{
    std::int64_t const low = p.lowestChannel, high = p.highestChannel;
    // Each pass starts at the highest channel of its parity within the range: 15 gives 14 and 15,
    // while 14 gives 14 and 13.
    std::int64_t const evenStart = (high & 1) ? high - 1 : high;
    std::int64_t const oddStart = (high & 1) ? high : high - 1;
    std::int64_t cur = evenStart;
    bool wrapped = false;

    std::uint32_t m = p.firstRecorder;
    for (; m < T; ++m) {
        if (cur < low)
            return false;
        std::uint32_t const n = StreamsOf(m, p, counts, true);
        for (std::uint32_t s = 0; s < n && cur >= low; ++s) {
            for (std::uint32_t c = 0; c < p.channelsPerStream; ++c) {
                cur -= 2;
                if (cur < low) {
                    // The switch to the odd channels happens once. If the range holds no odd
                    // channel, `cur` is still below `low` and the walk ends.
                    if (p.wrapAround && !wrapped) {
                        cur = oddStart;
                        wrapped = true;
                    }
                    if (cur < low || !p.wrapAround)
                        break;
                }
            }
        }
    }

    std::uint32_t const n = StreamsOf(m, p, counts, true);
    // `m` equals T here unless the walk was started beyond the target, which makes the search
    // fail.
    if (n == 0 || cur < low)
        return m == T;
    bool const spyv3G = m < p.spyvRecorderCount && p.factorOn3G != 0;
    for (std::uint32_t s = 0; s < n; ++s) {
        for (std::uint32_t c = 0; c < p.channelsPerStream; ++c) {
            if (spyv3G) {
                // Two phases share the link, so both stream entries get the same channel: link 1
                // fills entries 2 and 3.
                if (2 * std::uint64_t{s} + 1 < MaxStreams)
                    bitmaps[2 * s] = bitmaps[2 * s + 1] = Bit(cur);
                if (factorOut != nullptr)
                    *factorOut = p.factorOn3G;
            } else {
                AddBit(bitmaps, s, cur);
                // `cur` is even when channels are paired, since pairing is only set without a
                // second pass. The stream then owns both channels of its module: 14 also sets 15.
                if (p.pairedChannels)
                    AddBit(bitmaps, s, cur + 1);
            }
            if (cur - 2 >= low) {
                cur -= 2;
                continue;
            }
            if (!p.wrapAround || wrapped)
                return m == T;
            cur = oddStart;
            wrapped = true;
            // Moving to the odd pass after the very last channel needs no further work, so the
            // walk can stop here.
            bool const lastOfAll = s + 1 == n && c + 1 == p.channelsPerStream;
            if (lastOfAll || oddStart < low)
                return m == T;
        }
    }
    return m == T;
}

// Rounds down to channel 0 of the module. The remainder is normalised because C++ truncates
// towards zero: -1 must give -4, not 0, so that positions under the first module still compare as
// below the range.
std::int64_t ModuleStart(std::int64_t x)
{
    return x - (((x % 4) + 4) % 4);
}

// Holds the position of the newer generation's walk. `o_` is the next channel to hand out, and
// Below() tells that it has left the range. A step may move `o_` out of range, so callers test it
// before using the channel. Changes to the bounds go through `p_` into the caller's record.
class Gv4Walk
{
public:
    // The walk starts at channel 0 of the module that holds the highest channel: 23 gives 20.
    Gv4Walk(SearchCodecChnlParams& p, const std::uint32_t* counts, const ChannelsConfiguration& cfg)
        : p_(p), counts_(counts), cfg_(cfg), o_(ModuleStart(p.highestChannel)),
          large_(cfg.codecCount >= 5 || cfg.chassis == 13), shv8k_(Helpers::IsShv8K(cfg.resolution))
    {
    }

    bool Run(std::uint32_t T, std::uint32_t* bitmaps, std::uint8_t* factorOut);

private:
    enum class Step { InRange, Wrapped, Exhausted };

    std::uint32_t Streams(std::uint32_t m) const { return StreamsOf(m, p_, counts_, false); }
    bool Below() const { return o_ < p_.lowestChannel; }
    bool AtModuleStart() const { return o_ == ModuleStart(o_); }

    // Leaves the rest of the current module unused. From channel 14 the walk goes to 8 and
    // `highestChannel` becomes 11, so a later second pass starts in that lower module too.
    void NextModule()
    {
        std::int64_t const q = ModuleStart(o_);
        o_ = q - 4;
        p_.highestChannel = static_cast<std::int32_t>(q - 1);
    }

    // Channels 0, 2, 1, 3 of a module in 1080p or for 3G cameras, else in
    // order; then down to channel 0 of the module below.
    void Step3G(bool move = true)
    {
        if (move) {
            // From channel 12 this gives 14, 13, 15, then 16, which the test below turns into 8.
            if (Helpers::Is1080p(cfg_.resolution) || p_.factorOn3G != 0) {
                static constexpr int moves[4] = {2, 2, -1, 1};
                o_ += moves[((o_ % 4) + 4) % 4];
            } else {
                o_ += 1;
            }
        }
        // The step past channel 3 lands on the start of the module above; minus 8 brings it to the
        // module under the one just filled.
        if (((o_ % 4) + 4) % 4 == 0)
            o_ -= 8;
    }

    // Stream k (from 1) of a recorder of n streams.
    Step StandardStep(std::uint32_t k, std::uint32_t n)
    {
        // In 8K a channel step takes a whole module, so the position stays on channel 0 and only
        // the move down changes it.
        o_ += shv8k_ ? 0 : 1;
        bool down = false;
        if (!large_) {
            // Small layouts fill modules in halves: channels 0 and 1 in the first pass, 2 and 3 in
            // the second. Over channels 8 to 15 the order is 12, 13, 8, 9, 14, 15, 10, 11.
            down = (o_ & 1) == 0;
        } else {
            // In large layouts a recorder of three or more streams may run on through all four
            // channels, and its last stream closes the module. Six streams from 12 take 12, 13,
            // 14, 15, 8, 9, and the next recorder starts at 4. This applies only while the layout
            // has cameras.
            bool const keep = o_ <= p_.highestChannel && k != n && k % 4 != 0 && n >= 3 && p_.spyvRecorderCount != 0;
            down = ((o_ % 4) + 4) % 4 != 1 && !keep;
        }
        if (!down)
            return Step::InRange;
        // Outside 8K the step has already moved one on, possibly into the module above, hence the
        // minus 1. The second pass lands on channel 2 of the module below, the first on channel 0.
        o_ = ModuleStart(shv8k_ ? o_ : o_ - 1) - (wrapped_ ? 2 : 4);
        if (!Below())
            return Step::InRange;
        // The second pass restarts at channel 2 of the current top module and stays at channel 8
        // or above. Wrapped doesn't promise a usable position: with `highestChannel` 7 it restarts
        // at 6, so callers check Below() as well.
        if (p_.wrapAround && !wrapped_) {
            o_ = ModuleStart(p_.highestChannel) + 2;
            p_.lowestChannel = 8;
            wrapped_ = true;
            return Step::Wrapped;
        }
        return Step::Exhausted;
    }

    // Skips recorder m with 3G steps, stopping when the channels run out.
    void Skip3G(std::uint32_t m)
    {
        std::uint32_t const n = m < MaxRecorders ? counts_[m] : 0;
        for (std::uint32_t i = 0; i < n && !Below(); ++i)
            Step3G();
    }

    // Replays exactly the steps Run makes for a target recorder, without writing bits. `k` counts
    // from 1 because StandardStep compares it with the stream count to decide when a module is
    // closed.
    void SkipStandard(std::uint32_t m)
    {
        std::uint32_t const n = Streams(m);
        for (std::uint32_t k = 1; k <= n; ++k) {
            for (std::uint32_t c = 0; c < p_.channelsPerStream; ++c) {
                Step const st = StandardStep(k, n);
                if (st == Step::Exhausted)
                    return;
                if (st == Step::Wrapped && Below())
                    return;
            }
        }
    }

    // Recorder numbers run through the first group and then the second, so the second group's
    // range is offset by the first camera count.
    bool Is3GRecorder(std::uint32_t m) const
    {
        std::uint32_t const c1 = cfg_.firstSpyv.cameraCount, c2 = cfg_.secondSpyv.cameraCount;
        return (m < c1 && cfg_.firstSpyv.on3GSdi) || (m >= c1 && m < c1 + c2 && cfg_.secondSpyv.on3GSdi);
    }

    SearchCodecChnlParams& p_;
    const std::uint32_t* counts_;
    const ChannelsConfiguration& cfg_;
    std::int64_t o_;
    bool const large_;
    bool const shv8k_;
    bool wrapped_ = false;
};

// Skips the recorders before T, then writes one bitmap per stream of T. It succeeds when all the
// target's streams are placed or when it has none.
bool Gv4Walk::Run(std::uint32_t T, std::uint32_t* bitmaps, std::uint8_t* factorOut)
{
    SpyvGroup const& g1 = cfg_.firstSpyv;
    SpyvGroup const& g2 = cfg_.secondSpyv;
    std::uint32_t const c1 = g1.cameraCount, c2 = g2.cameraCount;
    std::uint32_t m = p_.firstRecorder;

    // Cameras on 3G-SDI come first, on the top modules.
    bool runs = false;
    // `end` is one past the last recorder that the block below may skip with 3G steps; the
    // remaining ones use standard steps.
    std::uint32_t end = 0;
    if (c1 != 0 && !g1.on3GSdi && c2 != 0 && g2.on3GSdi) {
        for (; m < T && m < c1 && !Below(); ++m)
            Skip3G(m);
        if (m == c1 && !Below() && !AtModuleStart())
            NextModule();
        runs = c1 <= m && m < c2;
        end = c1 + c2;
    } else if (c1 != 0 && g1.on3GSdi) {
        bool const second3G = c2 != 0 && g2.on3GSdi;
        runs = m < c1 || (second3G && m < c2);
        end = second3G ? c1 + c2 : c1;
    } else if (c1 == 0 && c2 != 0 && g2.on3GSdi) {
        runs = m < c2;
        end = c2;
    }
    if (runs) {
        if (m < T && m < end && !Below()) {
            for (; m < T && m < end && !Below(); ++m)
                Skip3G(m);
        }
        // The channels ran out just before the target, which is acceptable only if it needs none.
        if (m >= T && Below())
            return m == T && Streams(m) == 0;
        // Ordinary recorders don't share a module with the 3G cameras, so a partly filled module
        // is left behind.
        if (!Below() && m == p_.spyvRecorderCount && !AtModuleStart())
            NextModule();
    }

    while (m < T) {
        SkipStandard(m);
        ++m;
        // Large layouts also start the ordinary recorders on a fresh module after cameras skipped
        // with standard steps.
        if (large_ && !Below() && m == p_.spyvRecorderCount && !AtModuleStart())
            NextModule();
        if (Below() && m < T)
            return false;
    }

    std::uint32_t const n = Streams(m);
    if (n == 0)
        return m == T;
    if (Below())
        return false;
    bool const threeG = Is3GRecorder(m);
    for (std::uint32_t k = 1; k <= n; ++k) {
        for (std::uint32_t c = 0; c < p_.channelsPerStream; ++c) {
            // All channels of a stream go into the same entry. In 8K, with 8 codecs and one
            // player, recorder 0 collects channels 28, 24, 20 and 16 in `bitmaps[0]`.
            AddBit(bitmaps, k - 1, o_);
            bool const last = c + 1 == p_.channelsPerStream;
            if (threeG) {
                if (factorOut != nullptr)
                    *factorOut = p_.factorOn3G;
                Step3G(!shv8k_);
                if (last) {
                    if (k < n && !Below())
                        break;
                    return m == T && k == n;
                }
                if (Below())
                    return m == T && k == n;
                continue;
            }
            Step const st = StandardStep(k, n);
            // Running out on stream `n` is no failure, because its bit is already set; running out
            // with streams left is.
            if (st == Step::Exhausted)
                return m == T && k == n;
            if (st == Step::Wrapped) {
                if (last) {
                    if (k < n && !Below())
                        break;
                    return m == T && k == n;
                }
                if (Below())
                    return m == T && k == n;
                continue;
            }
            if (last) {
                if (k == n)
                    return m == T;
                break;
            }
        }
    }
    return m == T;
}

} // namespace

// Checks the range before either walk relies on it. A missing block reaches this point as a
// negative bound and is refused. On failure, bits set before the channels ran out remain in
// `bitmaps`.
bool SearchCodecCnlBmpForRec(std::uint32_t T, SearchCodecChnlParams& p, const std::uint32_t* counts,
                             std::uint32_t* bitmaps, std::uint8_t* factorOut, const ChannelsConfiguration& cfg)
{
    if (counts == nullptr || bitmaps == nullptr || p.lowestChannel < 0 || p.highestChannel < 0 ||
        p.lowestChannel > p.highestChannel)
        return false;
    // The stream count table covers 12 recorders.
    if (T >= MaxRecorders)
        return false;
    if (cfg.codecType == CodecType::Gv3)
        return SearchGv3(T, p, counts, bitmaps, factorOut);
    return Gv4Walk(p, counts, cfg).Run(T, bitmaps, factorOut);
}

namespace {

// A channel bound, or none when it does not fit the record's 32 bits.
bool ToChannel(std::int64_t value, std::int32_t& channel)
{
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    channel = static_cast<std::int32_t>(value);
    return true;
}

// First channel of a codec: codec 5 with four channels per module gives 20. None becomes -1, which
// the callers read as no such block.
std::int64_t Channels(std::uint32_t codec, std::uint32_t perModule)
{
    return codec == None ? -1 : std::int64_t{codec} * perModule;
}

} // namespace

// Chooses the range of channels to search and the recorder at which counting starts, then runs the
// search. Players sit on the lowest modules and recorders are taken from the top. When everything
// fits with separate modules the range follows from the counts; otherwise GetCodecCfgDualRecOrPlay
// supplies the block boundaries.
std::uint32_t GetCodecChnlForRecorder(std::uint32_t r, std::uint32_t* bitmaps, bool* dualRecorders,
                                      bool* dualSpyv3G, bool* dualPlayers, std::uint8_t* factorOut,
                                      const ChannelsConfiguration& cfg)
{
    bool dr = false, d3 = false, dp = false;
    // Every exit goes through here so that the dual flags are always written. They stay false
    // unless the whole layout was asked for.
    auto finish = [&](std::uint32_t result) {
        if (dualRecorders != nullptr)
            *dualRecorders = dr;
        if (dualSpyv3G != nullptr)
            *dualSpyv3G = d3;
        if (dualPlayers != nullptr)
            *dualPlayers = dp;
        return result;
    };
    if (factorOut != nullptr)
        *factorOut = 0;
    if (bitmaps == nullptr)
        return finish(0);
    std::fill(bitmaps, bitmaps + MaxStreams, 0u);
    std::uint64_t const R = cfg.recorderCount, P = cfg.playerCount, N = cfg.codecCount;
    // More than 12 recorders is no configuration of this server.
    if (r >= R || R > MaxRecorders)
        return finish(0);

    bool const dualChannel = IsCodecCfgDualChannel(nullptr, cfg);
    std::uint32_t spyv = 0, counts[MaxRecorders] = {}, extra = 0;
    bool hd = false;
    std::uint8_t factor3G = 0;
    GetRecInfos(cfg.recorderCount, cfg, spyv, counts, extra, hd, factor3G);

    SpyvGroup const& g1 = cfg.firstSpyv;
    SpyvGroup const& g2 = cfg.secondSpyv;
    std::uint64_t const c1 = g1.cameraCount, c2 = g2.cameraCount;
    // `k` counts inputs off 3G and `g` those on it. Six recorders, two of them 3G cameras with 2
    // extra inputs, give k = 4 and g = 4.
    std::uint64_t k = R, g = 0;
    if (c1 != 0) {
        if (!g1.on3GSdi) {
            k = R + g1.extraInputCount;
        } else {
            if (R >= c1) {
                k = R - c1;
                g = c1;
            }
            g += g1.extraInputCount;
        }
    }
    if (c2 != 0) {
        if (!g2.on3GSdi) {
            k += g2.extraInputCount;
        } else {
            if (c2 <= k) {
                k -= c2;
                g += c2;
            }
            g += g2.extraInputCount;
        }
    }

    SearchCodecChnlParams p;
    p.recorderCount = cfg.recorderCount;
    p.spyvRecorderCount = spyv;
    p.factorOn3G = factor3G;
    p.channelsPerStream = 1;

    auto wholeLayout = [&](std::uint32_t& firstRec, std::uint32_t& first3G) {
        std::uint32_t last = None;
        return GetCodecCfgDualRecOrPlay(None, &dr, &d3, &dp, &firstRec, &first3G, &last, cfg);
    };

    if (cfg.codecType == CodecType::Gv3) {
        std::uint64_t players = P;
        if (Helpers::IsUHDTV4KOn4Streams(cfg.resolution, cfg.codecType)) {
            players = 4 * P;
            k *= 4;
            p.channelsPerStream = 4;
        }
        // With a module for each input and output nothing is shared. For 8 codecs, 2 players and 4
        // recorders the range is 4 to 15, and the recorders get 14, 12, 10 and 8.
        if (k + players + g <= N) {
            if (N == 0)
                return finish(0);
            p.wrapAround = false;
            p.pairedChannels = dualChannel;
            p.firstRecorder = 0;
            if (!ToChannel(2 * std::int64_t(N) - 1, p.highestChannel) ||
                !ToChannel(2 * std::int64_t(players), p.lowestChannel))
                return finish(0);
        } else {
            // Paired channels need a module of their own, so a layout that must share modules
            // can't serve them.
            if (dualChannel)
                return finish(0);
            std::uint32_t firstRec = None, first3G = None;
            if (!wholeLayout(firstRec, first3G))
                return finish(0);
            // The 3G block lies above the ordinary recorders. With first codecs 6 for 3G and 4 for
            // recorders, cameras search 12 to 15 and ordinary recorders 8 to 11.
            std::int64_t const a = Channels(firstRec, 2), b = Channels(first3G, 2);
            std::int64_t const top = 2 * std::int64_t(N);
            if ((a < 0 && b < 0) || a >= top || b >= top)
                return finish(0);
            p.wrapAround = true;
            p.pairedChannels = false;
            std::int64_t lowest = 0, highest = top - 1;
            if (r < spyv) {
                p.firstRecorder = 0;
                lowest = b >= 0 ? b : a;
            } else if (b >= 0) {
                p.firstRecorder = spyv;
                highest = b - 1;
                lowest = a;
            } else {
                p.firstRecorder = 0;
                lowest = a;
            }
            if (!ToChannel(highest, p.highestChannel) || !ToChannel(lowest, p.lowestChannel))
                return finish(0);
        }
    } else if (cfg.codecType == CodecType::Gv4) {
        if (Helpers::IsUHdTv4K(cfg.resolution)) {
            if (k + P > N || N == 0)
                return finish(0);
            // Each 4K stream takes channel 0 of its own module, counted down from the last. With 6
            // codecs and one stream per recorder, recorder 1 lands on module 4, channel 16.
            std::int64_t c = std::int64_t(N) - 1;
            for (std::uint32_t i = 0; i < r; ++i)
                c -= counts[i];
            std::uint32_t const n = counts[r];
            for (std::uint32_t i = 0; i < n && i < MaxStreams && c - i >= 0; ++i)
                bitmaps[i] = Bit(4 * (c - i));
            return finish(n);
        }
        std::int64_t const top = 4 * std::int64_t(N);
        if (Helpers::IsShv8K(cfg.resolution)) {
            p.channelsPerStream = 4;
            // An 8K stream spans four modules, so each player reserves 16 channels at the bottom.
            if (g + 4 * P + 4 * k > N || N == 0)
                return finish(0);
            p.wrapAround = false;
            p.pairedChannels = false;
            p.firstRecorder = 0;
            if (!ToChannel(top - 1, p.highestChannel) || !ToChannel(16 * std::int64_t(P), p.lowestChannel))
                return finish(0);
        } else {
            std::uint32_t firstRec = None, first3G = None;
            if (!wholeLayout(firstRec, first3G))
                return finish(0);
            std::int64_t const a = Channels(firstRec, 4), b = Channels(first3G, 4);
            if ((a < 0 && b < 0) || a >= top || b >= top)
                return finish(0);
            p.wrapAround = true;
            p.pairedChannels = false;
            std::int64_t const f1 = g1.speedFactor, f2 = g2.speedFactor;
            // Channels taken by a group, rounded down to whole modules: three-speed with two
            // cameras is 6 streams and gives 4.
            std::int64_t const share1 = ((f1 * std::int64_t(c1)) & ~std::int64_t{3}) & 0xFFFF;
            std::int64_t const share2 = ((f2 * std::int64_t(c2)) & ~std::int64_t{3}) & 0xFFFF;
            std::int64_t lowest = a, highest = top - 1;
            p.firstRecorder = 0;
            if (r < c1 && g1.on3GSdi) {
                lowest = b;
            } else if (r < c1 && c2 != 0 && g2.on3GSdi) {
                // The second group's 3G cameras keep the bottom of the block. With b = 8 and a
                // share of 8, the first group may not go below 16.
                lowest = b + share2;
            } else if (r >= c1 && r < c1 + c2 && g2.on3GSdi && (c1 == 0 || g1.on3GSdi)) {
                lowest = b;
            } else if (r >= c1 && r < c1 + c2 && g2.on3GSdi) {
                p.firstRecorder = static_cast<std::uint32_t>(c1);
                // Counting starts at the second group, so the first group's channels are cut from
                // the top instead. With 32 channels and 6 streams in the first group the search
                // begins at 23, leaving 8 channels above.
                highest = top - 5 - share1;
                lowest = b;
            } else if (b >= 0) {
                // Ordinary recorders start counting after the cameras and search only beneath the
                // 3G block.
                p.firstRecorder = spyv;
                highest = b - 1;
                lowest = a;
            }
            if (!ToChannel(highest, p.highestChannel) || !ToChannel(lowest, p.lowestChannel))
                return finish(0);
        }
    } else {
        return finish(0);
    }

    if (!SearchCodecCnlBmpForRec(r, p, counts, bitmaps, factorOut, cfg))
        return finish(0);
    return finish(counts[r]);
}

namespace {

// Unlike the public function it wraps, it yields a single stream's bitmap; a stream index of 16 or
// more gives 0.
std::uint32_t RecorderBitmap(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint32_t stream)
{
    std::uint32_t bitmaps[MaxStreams] = {};
    GetCodecChnlForRecorder(recorder, bitmaps, nullptr, nullptr, nullptr, nullptr, cfg);
    return stream < MaxStreams ? bitmaps[stream] : 0;
}

} // namespace

// Stream 0 stands for the whole recorder, though its later streams may lie on other modules.
int GetModuleOfRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder)
{
    std::uint32_t const bitmap = RecorderBitmap(cfg, recorder, 0);
    return Helpers::IsGv3(cfg.codecType) ? GetModuleGV3FromBitmap(bitmap) : GetModuleGV4FromBitmap(bitmap);
}

PhysicalInput GetVideoCodecRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder)
{
    return GetInputVideoCodec(RecorderBitmap(cfg, recorder, 0), Helpers::IsGv3(cfg.codecType));
}

PhysicalInput GetAudioCodecRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint32_t audio)
{
    PhysicalInput in = GetVideoCodecRecorder(cfg, recorder);
    // Each video input owns four consecutive audio numbers: audio 2 of video input 3 becomes 14.
    return in.SetInput(static_cast<std::uint8_t>(audio + 4u * in.GetInput()));
}

PhysicalInput GetVideoCodecSPYVRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint32_t stream)
{
    if (stream >= MaxStreams)
        return PhysicalInput(0, 0);
    return GetInputVideoCodec(RecorderBitmap(cfg, recorder, stream), Helpers::IsGv3(cfg.codecType));
}

PhysicalInput GetVideoCodecQuadRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint8_t quarter)
{
    if (quarter > 3)
        return PhysicalInput(0, 0);
    // The module comes from stream 0 and the quarter, 0 to 3, replaces the input found for it.
    return GetVideoCodecRecorder(cfg, recorder).SetInput(quarter);
}

PhysicalInput GetVideoCodecSPYVQuadRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder,
                                            std::uint8_t quarter, int stream)
{
    // `stream` is signed here, so negative values are turned away before the cast to unsigned.
    if (stream < 0 || stream >= static_cast<int>(MaxStreams) || quarter > 3)
        return PhysicalInput(0, 0);
    return GetVideoCodecSPYVRecorder(cfg, recorder, static_cast<std::uint32_t>(stream)).SetInput(quarter);
}

} // namespace Qrv::Tavrolix::Channels::Assignment
