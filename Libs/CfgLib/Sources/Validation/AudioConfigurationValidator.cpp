/*
 * Checks the audio settings: track load against the number of players, the inputs recorder tracks
 * use, and gains of tracks that share an input. The player rules compare the mono track count with
 * fixed limits. The two recorder rules first copy the stored routing into a fixed-size table
 * through ReadRecorderTracks and then work on that copy. An empty Result means the rule holds;
 * otherwise it carries a code and the parameters to correct.
 */
#include "Validation/AudioConfigurationValidator.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "ParameterStore/Config.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using Validation::Result;

constexpr unsigned int MixPlayers = 6;
// Recorder slots and tracks per recorder that have track parameters.
constexpr unsigned int RecorderSlots = 12;
constexpr unsigned int MaxTracks = 32;

// Where a recorder track takes its audio from.
enum class InputKind
{
    None,
    Analog,
    Digital,
    Embedded,
    Madi,
};

// Several stored types share one kind, such as 2 and 5. A type outside 1 to 7 becomes None, which
// the input check lets pass.
InputKind KindOf(unsigned int type)
{
    switch (type) {
    case 1:
        return InputKind::Analog;
    case 2:
    case 5:
        return InputKind::Digital;
    case 3:
    case 6:
        return InputKind::Embedded;
    case 4:
    case 7:
        return InputKind::Madi;
    default:
        return InputKind::None;
    }
}

// The source of one recorder track as stored.
struct TrackSource
{
    unsigned int type = 0;
    unsigned int input = 0;
    unsigned int gain = 0;
    unsigned int recorder = 0;
    unsigned int track = 0;
};

// The tracks of the configured recorders (at most the 12 slots), recorder by
// recorder, track by track.
struct RecorderTracks
{
    std::array<TrackSource, RecorderSlots * MaxTracks> tracks;
    unsigned int count = 0;
};

void ReadRecorderTracks(const CConfigControl& store, RecorderTracks& out)
{
    // Both limits are needed: the table has 12 * 32 = 384 entries and the loops below write
    // without a bounds check.
    unsigned int const recorders = std::min(store.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), RecorderSlots);
    unsigned int const perRecorder = std::min(store.GetNbAudioMono(), MaxTracks);
    out.count = 0;
    for (unsigned int r = 0; r < recorders; ++r)
        for (unsigned int t = 0; t < perRecorder; ++t) {
            // Entries are appended recorder by recorder, so a lower table index also means an
            // earlier track. The gain check relies on this to find the first track.
            TrackSource& s = out.tracks[out.count++];
            s.type = store.GetIntegerParameterValue(CfgAudioHelper::GetParamInputMonoType(r, t));
            s.input = store.GetIntegerParameterValue(CfgAudioHelper::GetParamInputMonoValue(r, t));
            s.gain = store.GetIntegerParameterValue(CfgAudioHelper::GetParamInputGainValue(r, t));
            s.recorder = r;
            s.track = t;
        }
}

} // namespace

CONFIGPARAM AudioConfigurationValidator::Add(CONFIGPARAM base, unsigned int offset)
{
    return Support::At(base, offset);
}

ParameterIdentifiers AudioConfigurationValidator::GetEnabledMixOnOneChannelParametersForPlayers(
    const CConfigControl& store, unsigned int players)
{
    ParameterIdentifiers enabled;
    // The player count comes from the caller and may exceed the six mix parameters, so the offset
    // is capped before it is added to the base.
    for (unsigned int p = 0; p < std::min(players, MixPlayers); ++p) {
        CONFIGPARAM const mix = Add(CFG_PARAM_MIX_ON_ONE_CHANNEL_1, p);
        if (store.IsEqual(mix, 1))
            enabled.Add(mix);
    }
    return enabled;
}

Result AudioConfigurationValidator::ValidatePlayerCountAndMixOnOneChannelConstraint(const CConfigControl& store)
{
    unsigned int const tracks = store.GetNbAudioMono();
    unsigned int const players = store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    // The limit depends on the exact track count: 24 tracks fail from four players on. A track
    // count not listed here never fails.
    bool const tooMany = (tracks == 8 && players >= 12) || (tracks == 16 && players >= 6) ||
                         (tracks == 24 && players >= 4) || (tracks == 32 && players >= 3);
    if (!tooMany)
        return {};
    ParameterIdentifiers enabled = GetEnabledMixOnOneChannelParametersForPlayers(store, players);
    // Too many players alone is no failure in this rule; at least one of them must have the mix
    // switched on.
    if (enabled.Empty())
        return {};
    return Result(15254, std::move(enabled));
}

Result AudioConfigurationValidator::ValidatePlayerCount(const CConfigControl& store)
{
    unsigned int const tracks = store.GetNbAudioMono();
    unsigned int const players = store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    bool const tooMany = (tracks == 16 && players >= 11) || (tracks == 24 && players >= 8) ||
                         (tracks == 32 && players >= 6);
    return tooMany ? Support::Fail(15253, {CFG_PARAM_NB_PLAYER}) : Result();
}

Result AudioConfigurationValidator::ValidateSlomoConstraint(const CConfigControl& store)
{
    // The product is formed in 64 bits so that large stored values cannot wrap below the limit.
    // With 32 tracks, three players give 96 and pass, while four give 128 and need a slow motion
    // setting other than 0.
    std::uint64_t const load =
        std::uint64_t{store.GetNbAudioMono()} * store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    if (load > 96 && store.IsEqual(CFG_PARAM_AUDIO_SLOW_MOTION, 0))
        return Support::Fail(15255, {CFG_PARAM_AUDIO_SLOW_MOTION});
    return {};
}

Result AudioConfigurationValidator::ValidateRecordersAudioTracks(const CConfigControl& store)
{
    RecorderTracks all;
    ReadRecorderTracks(store, all);
    AudioInputsConfiguration const inputs = store.GetAudioInputsConfiguration();
    unsigned int const embeddedTracks = std::min(store.GetNbAudioMono(), 16u);
    ParameterIdentifiers failing;
    for (unsigned int i = 0; i < all.count; ++i) {
        const TrackSource& s = all.tracks[i];
        bool fits = true;
        switch (KindOf(s.type)) {
        case InputKind::Analog:
            // Inputs are zero-based, so with 8 analog inputs 7 fits and 8 does not; with none
            // configured, every analog track fails.
            fits = s.input < inputs.analog;
            break;
        case InputKind::Digital:
            fits = s.input < inputs.digital;
            break;
        case InputKind::Madi:
            fits = s.input < inputs.madi;
            break;
        case InputKind::Embedded:
            // Only the low four bits are compared. Input 0x1A gives 10, which fits with 16 tracks
            // but not with 8; from 16 tracks on every embedded input fits.
            fits = (s.input & 0xFu) < embeddedTracks;
            break;
        case InputKind::None:
            break;
        }
        // The scan continues after a failure, so the result lists each track that does not fit, in
        // table order.
        if (!fits)
            failing.Add(CfgAudioHelper::GetParamInputMonoValue(s.recorder, s.track));
    }
    if (failing.Empty())
        return {};
    return Result(15276, std::move(failing));
}

Result AudioConfigurationValidator::ValidateAudioGainsOnReplicatedOutputs(const CConfigControl& store)
{
    // The first track, in scan order, that a later track records from the
    // same input at another gain. Tracks are grouped by input so that each
    // is compared with the gains recorded after it once, not with every
    // later track.
    RecorderTracks all;
    ReadRecorderTracks(store, all);
    std::array<std::uint16_t, RecorderSlots * MaxTracks> order;
    unsigned int routed = 0;
    // Tracks of type 0 stay out, otherwise they would be grouped as if they shared an input.
    for (unsigned int i = 0; i < all.count; ++i)
        if (all.tracks[i].type != 0)
            order[routed++] = static_cast<std::uint16_t>(i);
    // Sorting by type and input puts the tracks of one input side by side. The table index as last
    // key keeps them in scan order inside the group, which the backward walk needs.
    std::sort(order.begin(), order.begin() + routed, [&](std::uint16_t a, std::uint16_t b) {
        const TrackSource& x = all.tracks[a];
        const TrackSource& y = all.tracks[b];
        return std::tie(x.type, x.input, a) < std::tie(y.type, y.input, b);
    });
    // The table size cannot be a valid index, so it stands for no conflict found.
    unsigned int first = all.count;
    for (unsigned int end = routed; end > 0;) {
        // One input: order[begin, end), walked from its last track back.
        const TrackSource& last = all.tracks[order[end - 1]];
        unsigned int begin = end - 1;
        while (begin > 0 && all.tracks[order[begin - 1]].type == last.type &&
               all.tracks[order[begin - 1]].input == last.input)
            --begin;
        unsigned int laterGain = last.gain;
        bool laterGainsDiffer = false;
        for (unsigned int k = end - 1; k > begin; --k) {
            unsigned int const i = order[k - 1];
            unsigned int const gain = all.tracks[i].gain;
            // Once two later gains differ, an earlier track must differ from at least one of them,
            // whatever its own gain. For gains 5, 5, 7 the second track differs from 7 and sets
            // the flag, and the first is then caught although it equals its neighbour.
            if (laterGainsDiffer || gain != laterGain) {
                // Groups are visited in input order, not scan order, so the smallest index over
                // all groups has to be kept.
                first = std::min(first, i);
                laterGainsDiffer = true;
            }
        }
        // The next group ends where this one begins. As begin is always below end, the loop
        // reaches 0.
        end = begin;
    }
    if (first == all.count)
        return {};
    const TrackSource& a = all.tracks[first];
    return Support::Fail(15261, {CfgAudioHelper::GetParamInputMonoValue(a.recorder, a.track),
                                 CfgAudioHelper::GetParamInputGainValue(a.recorder, a.track)});
}

} // namespace Qrv::Tavrolix::Configuration::Validators
