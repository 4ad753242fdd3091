// The server configuration's audio routing: default routing of recorder
// tracks and player outputs, switching whole channels to one input or output
// kind, the track maxima and the AES pairs that carry Dolby audio.

#include <algorithm>
#include <cstring>

#include "ParameterStore/Config.h"

// The two tables are inverse permutations: AES 2 maps to 4 here and entry 4 of
// S_mpLutAesFromSim_U8 gives 2 back, so a change to one needs the matching change in the other.
// Both keep an even number and the odd one after it together, which GetDigitalDolbyPlay relies on
// when it marks a whole pair.
const std::uint8_t CConfig::S_mpLutAesToSim_U8[16] = {0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15};
const std::uint8_t CConfig::S_mpLutAesFromSim_U8[16] = {0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15};
const std::uint8_t CConfig::S_mpLutAes4U_U8[16] = {0, 1, 8, 9, 4, 5, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Written to every track that gets assigned and to the monitoring outputs; a cleared track gets
// gain 0 instead.
constexpr unsigned DefaultGain = 104;
// Upper bound of the track loops, whatever GetNbAudioMono returns, so that track offsets stay
// below the step of 100 between two channels' parameters.
constexpr unsigned MaxTracks = 32;

// Track parameters of a recorder.
enum class Track { Value, Type, Gain };

// Computes the parameter id instead of looking it up: recorders 0 to 5 and 6 to 11 lie in two
// separate id blocks, 100 ids apart per recorder. Recorder 7, track 3 is the recorder 7 base + 100
// * 1 + 3. The track is not checked, and track 100 of recorder 0 would name track 0 of recorder 1.
CONFIGPARAM RecorderTrack(unsigned recorder, unsigned track, Track what)
{
    if (recorder >= CConfig::RecorderSlots)
        return CFG_PARAM_NONE;
    // The columns follow the order of enum Track (Value, Type, Gain), because the enumerator is
    // used as the index; reordering one without the other mixes up the parameters.
    static constexpr unsigned Low[3] = {CFG_PARAM_AUDIO_RECORDER1_MONO_1, CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1,
                                        CFG_PARAM_AUDIO_RECORDER1_GAIN_MONO_1};
    static constexpr unsigned High[3] = {CFG_PARAM_AUDIO_RECORDER7_MONO_1, CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1,
                                         CFG_PARAM_AUDIO_RECORDER7_GAIN_MONO_1};
    auto const w = static_cast<unsigned>(what);
    unsigned const base = recorder < 6 ? Low[w] + 100 * recorder : High[w] + 100 * (recorder - 6);
    return static_cast<CONFIGPARAM>(base + track);
}

// Output families of a player: 0 embedded, 1 digital (AES), 2 analog, 3 MADI.
CONFIGPARAM PlayerTrack(unsigned family, unsigned player, unsigned track, Track what)
{
    // Rows are the output family, columns follow enum Track. Neither family nor player is checked
    // here: callers pass a family of 0 to 3 and keep the player below PlayerSlots through Channels
    // or their own limit.
    static constexpr unsigned Bases[4][3] = {
        {CFG_PARAM_AUDIO_PLAYER1_OUT1_MONO_1, CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT1_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT1_GAIN_MONO_1},
        {CFG_PARAM_AUDIO_PLAYER1_OUT2_MONO_1, CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT2_GAIN_MONO_1},
        {CFG_PARAM_AUDIO_PLAYER1_OUT3_MONO_1, CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT3_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT3_GAIN_MONO_1},
        {CFG_PARAM_AUDIO_PLAYER1_OUT4_MONO_1, CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT4_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT4_GAIN_MONO_1},
    };
    return static_cast<CONFIGPARAM>(Bases[family][static_cast<unsigned>(what)] + 100 * player + track);
}

} // namespace

CONFIGPARAM CfgAudioHelper::GetParamInputMonoType(unsigned int recorder, unsigned int track)
{
    return RecorderTrack(recorder, track, Track::Type);
}

CONFIGPARAM CfgAudioHelper::GetParamInputMonoValue(unsigned int recorder, unsigned int track)
{
    return RecorderTrack(recorder, track, Track::Value);
}

CONFIGPARAM CfgAudioHelper::GetParamInputGainValue(unsigned int recorder, unsigned int track)
{
    return RecorderTrack(recorder, track, Track::Gain);
}

// Assigns a track with three separate writes whose return codes are dropped, so one refused write
// does not stop the other two.
void CConfig::SetTrack(CONFIGPARAM type, CONFIGPARAM value, CONFIGPARAM gain, unsigned int typeValue,
                       unsigned int number)
{
    SetParamValue(type, typeValue);
    SetParamValue(value, number);
    SetParamValue(gain, DefaultGain);
}

// Only type and gain go to 0; the track keeps its old number. Readers therefore have to test the
// type before they use the number, as GetDigitalDolbyPlay does.
void CConfig::ClearTrack(CONFIGPARAM type, CONFIGPARAM gain)
{
    SetParamValue(type, 0u);
    SetParamValue(gain, 0u);
}

namespace {

// A half-open range: `end` is not included, and begin equal to end means nothing to do.
struct Span
{
    unsigned begin, end;
};

// Channels from `first` to the smaller of first + count and the channel
// count, itself bounded by the parameter families.
Span Channels(unsigned first, unsigned count, unsigned channels, unsigned slots)
{
    // `count` is capped before the addition so that a very large count cannot wrap the sum. With
    // first 4, count 20, 8 channels and 12 slots this is min(4 + 12, 8, 12) = 8, giving channels 4
    // to 7.
    unsigned const last = std::min({first + std::min(count, slots), channels, slots});
    // A `first` past the last channel gives an empty range, never one that runs backwards.
    return {first, std::max(first, last)};
}

Span Tracks(unsigned firstTrack, unsigned trackCount, unsigned tracks)
{
    unsigned const last = std::min({firstTrack + std::min(trackCount, MaxTracks), tracks, MaxTracks});
    return {firstTrack, std::max(firstTrack, last)};
}

} // namespace

// Gives each recorder its own block of `perRecorder` consecutive embedded inputs (type 3, as mode
// 'E' of SetAudioInputs writes) and clears the tracks beyond the block. With 16 per recorder,
// track 5 of recorder 2 gets number 2 * 16 + 5 = 37.
void CConfig::ResetAudioInputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                        unsigned int trackCount, unsigned int perRecorder)
{
    Span const recorders =
        Channels(first, count, GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), RecorderSlots);
    Span const tracks = Tracks(firstTrack, trackCount, GetNbAudioMono());
    // Starting at the block of `first` gives a recorder the same numbers whether it is reset alone
    // or with all the others.
    unsigned e = first * perRecorder;
    for (unsigned r = recorders.begin; r < recorders.end; ++r) {
        for (unsigned k = tracks.begin; k < tracks.end; ++k) {
            if (k < perRecorder)
                SetTrack(RecorderTrack(r, k, Track::Type), RecorderTrack(r, k, Track::Value),
                         RecorderTrack(r, k, Track::Gain), 3, e + k);
            else
                ClearTrack(RecorderTrack(r, k, Track::Type), RecorderTrack(r, k, Track::Gain));
        }
        e += perRecorder;
    }
}

// The same block scheme as for the recorder inputs, on output family 0 and with type 1. The number
// comes from player and track alone, and no total limits it.
void CConfig::ResetAudioEmbeddedOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                                 unsigned int trackCount, unsigned int perPlayer)
{
    Span const players = Channels(first, count, GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), PlayerSlots);
    Span const tracks = Tracks(firstTrack, trackCount, GetNbAudioMono());
    unsigned e = first * perPlayer;
    for (unsigned p = players.begin; p < players.end; ++p) {
        for (unsigned k = tracks.begin; k < tracks.end; ++k) {
            if (k < perPlayer)
                SetTrack(PlayerTrack(0, p, k, Track::Type), PlayerTrack(0, p, k, Track::Value),
                         PlayerTrack(0, p, k, Track::Gain), 1, e + k);
            else
                ClearTrack(PlayerTrack(0, p, k, Track::Type), PlayerTrack(0, p, k, Track::Gain));
        }
        e += perPlayer;
    }
}

// Shared by the digital and analog resets. Numbers come from a running counter and stop at
// `total`: with 4 per player and a total of 8, player 0 gets 0 to 3, player 1 gets 4 to 7, and
// player 2 is cleared.
void CConfig::ResetAudioOutputsWithLimit(unsigned int family, unsigned int first, unsigned int count,
                                         unsigned int firstTrack, unsigned int trackCount, unsigned int total,
                                         unsigned int perPlayer)
{
    Span const players = Channels(first, count, GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), PlayerSlots);
    Span const tracks = Tracks(firstTrack, trackCount, GetNbAudioMono());
    unsigned f = first * perPlayer;
    for (unsigned p = players.begin; p < players.end; ++p) {
        // Skips the numbers that belong to the tracks below `firstTrack`, so with 8 per player and
        // firstTrack 4, track 4 of player 0 gets number 4 and not 0.
        f += firstTrack;
        for (unsigned k = tracks.begin; k < tracks.end; ++k) {
            // A track is cleared either because the player has used its share or because the
            // outputs have run out. The counter moves only on an assignment.
            if (k < perPlayer && f < total) {
                SetTrack(PlayerTrack(family, p, k, Track::Type), PlayerTrack(family, p, k, Track::Value),
                         PlayerTrack(family, p, k, Track::Gain), 1, f);
                ++f;
            } else {
                ClearTrack(PlayerTrack(family, p, k, Track::Type), PlayerTrack(family, p, k, Track::Gain));
            }
        }
    }
}

void CConfig::ResetAudioDigitalOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                                unsigned int trackCount, unsigned int total, unsigned int perPlayer)
{
    ResetAudioOutputsWithLimit(1, first, count, firstTrack, trackCount, total, perPlayer);
}

void CConfig::ResetAudioAnalogOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                               unsigned int trackCount, unsigned int total, unsigned int perPlayer)
{
    ResetAudioOutputsWithLimit(2, first, count, firstTrack, trackCount, total, perPlayer);
}

// A player's share here is the full number of tracks per channel, so only `total` limits the
// assignment. With 16 tracks and a total of 64, player 3 gets 48 to 63 and player 4 is cleared.
void CConfig::ResetAudioMadiOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                             unsigned int trackCount, unsigned int total)
{
    unsigned const N = GetNbAudioMono();
    Span const players = Channels(first, count, GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), PlayerSlots);
    Span const tracks = Tracks(firstTrack, trackCount, N);
    unsigned m = N * first;
    for (unsigned p = players.begin; p < players.end; ++p) {
        m += firstTrack;
        for (unsigned k = tracks.begin; k < tracks.end; ++k) {
            if (m < total) {
                SetTrack(PlayerTrack(3, p, k, Track::Type), PlayerTrack(3, p, k, Track::Value),
                         PlayerTrack(3, p, k, Track::Gain), 1, m);
                ++m;
            } else {
                ClearTrack(PlayerTrack(3, p, k, Track::Type), PlayerTrack(3, p, k, Track::Gain));
            }
        }
    }
}

// Points the four monitoring outputs at numbers 0 to 3. Without any player the type written is 256
// instead of 0; number and gain are the same in both cases.
void CConfig::ResetAudioOutputMonitoring()
{
    bool const noPlayer = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) == 0;
    for (unsigned i = 0; i < 4; ++i) {
        SetParamValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_TYPE_1 + i), noPlayer ? 256u : 0u);
        SetParamValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_MONO_1 + i), i);
        SetParamValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_GAIN_1 + i), DefaultGain);
    }
}

namespace {

// Digital tracks per channel.
unsigned DigitalPerChannel(unsigned tracks, unsigned digitalInputs)
{
    // Eight tracks per channel only when channels have exactly 8 tracks and the digital count is
    // not 8. So 8 tracks with 16 digital give 8, while 8 tracks with 8 digital give 4, which lets
    // two channels share them.
    return tracks == 8 && digitalInputs != 8 ? 8 : 4;
}

} // namespace

void CConfig::ResetAudioToDefault()
{
    unsigned const R = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned const P = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned const N = GetNbAudioMono();
    // The input counts also serve as the output totals below. With 8 tracks and 16 digital inputs,
    // players 0 and 1 get digital outputs 0 to 15 and later players have theirs cleared.
    AudioInputsConfiguration const inputs = GetAudioInputsConfiguration();
    ResetAudioInputsToDefault(0, R, 0, N, 16);
    ResetAudioEmbeddedOutputsToDefault(0, P, 0, N, 16);
    ResetAudioDigitalOutputsToDefault(0, P, 0, N, inputs.digital, DigitalPerChannel(N, inputs.digital));
    ResetAudioAnalogOutputsToDefault(0, P, 0, N, inputs.analog, 4);
    ResetAudioMadiOutputsToDefault(0, P, 0, N, inputs.madi);
    ResetAudioOutputMonitoring();
}

// Walks the recorders and all their tracks and applies one mode to each track. The types written
// are 1 for analog, 2 for digital, 3 for embedded and 4 for MADI.
void CConfig::SetAudioInputs(unsigned int first, unsigned int count, char mode)
{
    unsigned const N = std::min(GetNbAudioMono(), MaxTracks);
    AudioInputsConfiguration const inputs = GetAudioInputsConfiguration();
    unsigned const A = inputs.analog, D = inputs.digital, M = inputs.madi;
    unsigned const d = DigitalPerChannel(N, D);
    Span const recorders =
        Channels(first, count, GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), RecorderSlots);
    // Each counter starts where the recorders before `first` would have left it, so switching a
    // single recorder gives it the inputs of its own position: with 4 digital tracks per channel,
    // recorder 2 starts at 8.
    unsigned ana = 4 * first, dig = d * first, madi = N * first, emb = 16 * first;
    for (unsigned r = recorders.begin; r < recorders.end; ++r) {
        for (unsigned k = 0; k < N; ++k) {
            CONFIGPARAM const type = RecorderTrack(r, k, Track::Type);
            CONFIGPARAM const value = RecorderTrack(r, k, Track::Value);
            CONFIGPARAM const gain = RecorderTrack(r, k, Track::Gain);
            switch (mode) {
            case '1':
                // Copies the number as well as type and gain, so every recorder in the range takes
                // the same inputs as recorder 0.
                SetParamValue(type, GetIntegerParameterValue(RecorderTrack(0, k, Track::Type)));
                SetParamValue(value, GetIntegerParameterValue(RecorderTrack(0, k, Track::Value)));
                SetParamValue(gain, GetIntegerParameterValue(RecorderTrack(0, k, Track::Gain)));
                break;
            case 'A':
                // With no input of this kind the track is left as it was, not cleared; modes 'D'
                // and 'M' do the same. The break leaves only the switch, and the loop goes on.
                if (A == 0)
                    break;
                // With 8 analog inputs, recorders 0 and 1 get 0 to 3 and 4 to 7; from recorder 2
                // on the counter has reached the count and the tracks are cleared.
                if (ana < A && k < 4)
                    SetTrack(type, value, gain, 1, ana++);
                else
                    ClearTrack(type, gain);
                break;
            case 'D':
                if (D == 0)
                    break;
                if (dig < D && k < d)
                    SetTrack(type, value, gain, 2, dig++);
                else
                    ClearTrack(type, gain);
                break;
            case 'E':
                // There is no test for available inputs here: the number is the recorder's block
                // of 16 plus the track, and tracks from 16 on are cleared.
                if (k <= 15)
                    SetTrack(type, value, gain, 3, emb + k);
                else
                    ClearTrack(type, gain);
                break;
            case 'M':
                if (M == 0)
                    break;
                if (madi < M)
                    SetTrack(type, value, gain, 4, madi++);
                else
                    ClearTrack(type, gain);
                break;
            case 'N':
                ClearTrack(type, gain);
                break;
            case 'Y': {
                unsigned const present = GetIntegerParameterValue(type);
                // Swaps 2 with 5, 3 with 6 and 4 with 7, so applying the mode twice restores the
                // type. Types 0, 1 and those above 7 stay, and number and gain are not touched.
                static constexpr unsigned Alternate[8] = {0, 1, 5, 6, 7, 2, 3, 4};
                if (present >= 2 && present <= 7)
                    SetParamValue(type, Alternate[present]);
                break;
            }
            default:
                // An unknown mode is caught on the first track, before anything has been written.
                return;
            }
        }
        emb += 16;
    }
}

// The output side of SetAudioInputs: the family picks the parameters and the numbering, the action
// picks the type. An unknown family returns before any write.
void CConfig::SetAudioOutputs(unsigned int first, unsigned int count, char family, char action)
{
    unsigned f = 0;
    switch (family) {
    case 'E': f = 0; break;
    case 'D': f = 1; break;
    case 'A': f = 2; break;
    case 'M': f = 3; break;
    default: return;
    }
    unsigned const N = std::min(GetNbAudioMono(), MaxTracks);
    AudioInputsConfiguration const inputs = GetAudioInputsConfiguration();
    unsigned const A = inputs.analog, D = inputs.digital, M = inputs.madi;
    unsigned const d = DigitalPerChannel(N, D);
    Span const players = Channels(first, count, GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), PlayerSlots);
    unsigned ana = 4 * first, dig = d * first, madi = N * first, emb = 16 * first;
    for (unsigned p = players.begin; p < players.end; ++p) {
        unsigned v = 1;
        for (unsigned k = 0; k < N; ++k) {
            CONFIGPARAM const type = PlayerTrack(f, p, k, Track::Type);
            CONFIGPARAM const value = PlayerTrack(f, p, k, Track::Value);
            CONFIGPARAM const gain = PlayerTrack(f, p, k, Track::Gain);
            // Tested before the family's counts, so 'N' clears every track even when the server
            // has no output of that family.
            if (action == 'N') {
                ClearTrack(type, gain);
                continue;
            }
            // The analog family has no swap: there 'Y' acts as a plain assignment with type 1.
            if (family != 'A' && action == 'Y') {
                unsigned const present = GetIntegerParameterValue(type);
                // Exchanges types 1 and 2 and writes any other type back as it was. Unlike mode
                // 'Y' of the inputs, the track then also gets a new number and the default gain,
                // or is cleared when it lies beyond the player's share.
                v = present == 1 ? 2 : present == 2 ? 1 : present;
            }
            switch (family) {
            case 'A':
                // With no analog output at all the tracks are cleared here, whereas SetAudioInputs
                // leaves them alone in that case.
                if (ana < A && k < 4)
                    SetTrack(type, value, gain, v, ana++);
                else
                    ClearTrack(type, gain);
                break;
            case 'D':
                if (dig < D && k < d)
                    SetTrack(type, value, gain, v, dig++);
                else
                    ClearTrack(type, gain);
                break;
            case 'E':
                if (k <= 15)
                    SetTrack(type, value, gain, v, emb + k);
                else
                    ClearTrack(type, gain);
                break;
            // Only 'M' can arrive here, as the first switch has already turned away unknown
            // families.
            default:
                if (madi < M)
                    SetTrack(type, value, gain, v, madi++);
                else
                    ClearTrack(type, gain);
                break;
            }
        }
        emb += 16;
    }
}

void CConfig::GetNbMaxAudioPerChannel(unsigned int tracks, unsigned int digitalInputs, unsigned int* embedded,
                                      unsigned int* digital, unsigned int* analog) const
{
    // One missing output pointer means that none of the three is written, so callers must not read
    // the others either. The 16 and 4 below are the same limits that SetAudioInputs and
    // SetAudioOutputs apply.
    if (embedded == nullptr || digital == nullptr || analog == nullptr)
        return;
    *embedded = 16;
    *digital = DigitalPerChannel(tracks, digitalInputs);
    *analog = 4;
}

// Looks for digital output tracks of type 2 and marks the pair their destination falls in. Entries
// are only ever set to 1 after the initial clearing, so two tracks with the same destination do no
// harm and the order of the walk does not matter.
void CConfig::GetDigitalDolbyPlay(unsigned char* pairs, unsigned int size) const
{
    if (pairs == nullptr || size == 0)
        return;
    std::memset(pairs, 0, size);
    // Players after the sixth read the first player's parameters, which
    // marks nothing new.
    unsigned const players = std::min(GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), PlayerSlots);
    unsigned const N = std::min(GetNbAudioMono(), MaxTracks);
    for (unsigned p = 0; p < players; ++p) {
        for (unsigned k = 0; k < N; ++k) {
            if (!IsEqual(PlayerTrack(1, p, k, Track::Type), 2))
                continue;
            unsigned const destination = GetIntegerParameterValue(PlayerTrack(1, p, k, Track::Value));
            // Keeps the index within the 16 entries of the table.
            if (destination >= 16)
                continue;
            // `pairs` is indexed by the table's numbering, not by the destination itself:
            // destination 9 maps to 3, so entries 2 and 3 are marked.
            unsigned const x = S_mpLutAesToSim_U8[destination];
            if (x < size) {
                unsigned const even = x & ~1u;
                pairs[even] = 1;
                // With an odd `size` the last even entry has no partner in the buffer, and only
                // that entry is set.
                if (even + 1 < size)
                    pairs[even + 1] = 1;
            }
        }
    }
}
