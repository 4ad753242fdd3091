// Audio input and output matrices derived from the track settings of the
// recorders and players. A track number or channel count that would reach
// outside a table (a configuration loaded without validation, a blob written
// elsewhere) leaves that track unrouted instead.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ParameterStore/ConfigControl.h"

namespace {

// Returned by ExportToSim when only one input of an even and odd pair is marked as Dolby.
constexpr std::int32_t DolbyPairRefused = 15154;
// Returned by ExportToSom when two player tracks claim the same output.
constexpr std::int32_t OutputTaken = 15135;
constexpr unsigned int InputPositions = 192;   // CFG_PARAM_SIM entries
constexpr unsigned int InputNumbers = 344;     // CFG_PARAM_SIM_GAIN, CFG_PARAM_DOLBY_IN
constexpr unsigned int OutputNumbers = 348;    // CFG_PARAM_SOM entries and its tables
// Stored in place of the track's own gain for Dolby signals. ExportToSom also gives it to outputs
// that copy the input matrix.
constexpr unsigned int DolbyGain = 104;
constexpr unsigned int Recorders = 12;
constexpr unsigned int Players = 6;
constexpr unsigned int TracksPerChannel = 32;
constexpr unsigned int NoIndex = 0xFFFFFFFFu;

// AES numbers in the order of the AES inputs and outputs.
unsigned int AesOrder(unsigned int x)
{
    // The number selects the slot: 2 gives 4 and 8 gives 2. Anything above 15 is treated as 15.
    static constexpr unsigned int order[16] = {0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15};
    return order[std::min(x, 15u)];
}

// The three parameter identifiers that describe one audio track.
struct Family
{
    CONFIGPARAM type, number, gain;
};

// Relies on the identifiers of successive channels lying 100 apart: channel 2, track 5 is the
// first identifier plus 205. Renumbering the parameters would break this silently.
Family Track(const Family& first, unsigned int channel, unsigned int track)
{
    auto id = [&](CONFIGPARAM base) { return static_cast<CONFIGPARAM>(base + channel * 100 + track); };
    return {id(first.type), id(first.number), id(first.gain)};
}

// Recorders count from 0 and are split over two identifier families of six. Recorder 7 therefore
// uses the second family as channel 1.
Family RecorderTrack(unsigned int recorder, unsigned int track)
{
    if (recorder < 6)
        return Track({CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1, CFG_PARAM_AUDIO_RECORDER1_MONO_1,
                      CFG_PARAM_AUDIO_RECORDER1_GAIN_MONO_1},
                     recorder, track);
    return Track({CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1, CFG_PARAM_AUDIO_RECORDER7_MONO_1,
                  CFG_PARAM_AUDIO_RECORDER7_GAIN_MONO_1},
                 recorder - 6, track);
}

// The layout shared by both matrices.
struct Layout
{
    // A is the configured width and E the size of the embedded zone, which is 0 unless A is 96 or
    // 192. N is the number of tracks per channel and G the number of groups of four that hold
    // them.
    unsigned int A, E, N, G;

    explicit Layout(const CConfigControl& s)
    {
        A = s.GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA);
        E = (A == 96 || A == 192) ? A : 0;
        N = std::min(s.GetNbAudioMono(), TracksPerChannel);
        if (A == 96)
            N = std::min(N, 16u);
        // Rounds up to whole groups: 6 tracks give (6 + 3) / 4 = 2 groups, so a block of 8
        // positions of which the last two stay unused.
        G = (N + 3) / 4;
        if (A == 96)
            G = std::min(G, 4u);
    }
    unsigned int Block() const { return 4 * G; }
};

// Writing single bytes gives low byte first on any host. 300 is stored as 44 and 1, and bits above
// the sixteenth are dropped.
void StoreLe16(std::vector<std::uint8_t>& bytes, unsigned int index, unsigned int value)
{
    bytes[2 * index] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[2 * index + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

} // namespace

// Assigns an input number to each recorder track, gives tracks without a source a free input, then
// checks the Dolby pairs. The three parameters are written at the very end, so a refusal leaves
// the stored matrix as it was.
CConfigControl::Result CConfigControl::ExportToSim()
{
    Layout const L(*this);
    unsigned int const recorders = std::min(GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), Recorders);
    unsigned int const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    // Number ranges for width 96: embedded 0 to 95, eight more inputs up to 103, AES 104 to 119.
    // For width 192 AES covers 200 to 215, and the table slots from 216 to 343 serve types 4 and
    // 7.
    unsigned int const firstAesInput = L.A == 96 ? 104 : L.A == 192 ? 200 : 0;
    unsigned int const checked = L.A == 96 ? 120 : L.A == 192 ? 344 : 0;
    bool const wide = L.A == 192;

    // Positions that no track fills keep this value, 128 or 1024 depending on the width.
    std::vector<unsigned int> matrix(InputPositions, wide ? 1024 : 128);
    std::vector<std::uint8_t> gain(InputNumbers, 0), dolby(InputNumbers, 0);
    std::vector<bool> unassigned(InputPositions, false);
    auto setGain = [&](unsigned int input, unsigned int g) {
        if (input < InputNumbers)
            gain[input] = static_cast<std::uint8_t>(g);
    };
    auto setDolby = [&](unsigned int input) {
        if (input < InputNumbers) {
            dolby[input] = 1;
            gain[input] = DolbyGain;
        }
    };

    for (unsigned int k = 1; k <= recorders; ++k) {
        // Blocks are laid out downwards from the top. With width 96 and blocks of 16, recorder 1
        // starts at 80 and recorder 6 at 0. Recorder 7 would start at -16, hence the signed
        // arithmetic.
        std::int64_t const start = L.E != 0 ? std::int64_t{L.A} - std::int64_t{k} * L.Block() : 0;
        if (start < 0)
            continue;  // the block would start below the matrix
        for (unsigned int t = 0; t < L.N; ++t) {
            std::uint64_t const pos = static_cast<std::uint64_t>(start) + t;
            if (pos >= InputPositions)
                break;
            Family const f = RecorderTrack(k - 1, t);
            unsigned int const type = GetIntegerParameterValue(f.type);
            unsigned int x = GetIntegerParameterValue(f.number);
            unsigned int const g = GetIntegerParameterValue(f.gain);
            unsigned int input = 0;
            switch (type) {
            case 1:
                input = L.E + std::min(x, 7u);
                setGain(input, g);
                break;
            case 2:
            case 5:
                input = firstAesInput + AesOrder(x);
                if (type == 5)
                    setDolby(input);
                else
                    setGain(input, g);
                break;
            case 3:
            case 6:
                if (mode == 5) {
                    if (t < 16) {
                        input = x;
                        setGain(x, type == 6 ? DolbyGain : g);
                    } else {
                        // Tracks from 16 up take their own track number as input and the gain of
                        // the input 16 below, which depends on the lower tracks being handled
                        // first.
                        input = t;
                        setGain(t, gain[t - 16]);
                    }
                    if (type == 6 && x < InputNumbers)
                        dolby[x] = 1;
                } else {
                    if (L.E != 0)
                        x = std::min(x, L.E - 1);
                    // The number splits into a recorder and a place within its 16 inputs: 37 means
                    // recorder index 2, place 5.
                    unsigned int const F = GetIdxFirstEmbInputForRecorder(x / 16);
                    // Testing F alone first matters, because a very large F would wrap in the sum
                    // and look valid.
                    bool const inside = F < L.E && F + x % 16 < L.E;
                    input = inside ? F + x % 16 : 0;
                    if (type == 6)
                        setDolby(input);
                    else
                        setGain(input, g);
                }
                break;
            case 4:
            case 7: {
                x = std::min(x, 127u);
                // In the wide layout the matrix number and the gain slot differ: x = 10 is routed
                // as 522, but its gain sits at 226.
                input = wide ? 512 + x : x;
                unsigned int const gainIndex = wide ? 216 + x : x;
                if (type == 7)
                    setDolby(gainIndex);
                else
                    setGain(gainIndex, g);
                break;
            }
            default:
                // Type 0 and unknown types land here. The free input can be chosen only after all
                // recorders have set their gains.
                unassigned[pos] = true;
                continue;
            }
            // An input number beyond the tables is not routed.
            if (type == 3 || type == 6) {
                if (mode == 5 && input >= InputNumbers) {
                    unassigned[pos] = true;
                    continue;
                }
            }
            matrix[pos] = input;
        }
    }

    if (std::find(unassigned.begin(), unassigned.end(), true) != unassigned.end()) {
        unsigned int const start = firstAesInput + 15;
        unsigned int free = 0;
        if (start < checked) {
            // A gain of 0 marks an input as unused. The search runs down from the last AES input,
            // and the decrement inside the condition lets the unsigned index reach 0 without
            // wrapping. If nothing is free, input 0 is used.
            for (unsigned int i = start + 1; i-- > 0;) {
                if (gain[i] == 0) {
                    free = i;
                    break;
                }
            }
        }
        for (unsigned int pos = 0; pos < std::min(L.A, InputPositions); ++pos)
            if (unassigned[pos])
                matrix[pos] = free;
    }

    // Inputs 0 and 1 form a pair, then 2 and 3, and so on. Both must be marked as Dolby or
    // neither, and the first mismatch ends the export.
    for (unsigned int i = 0; i + 1 < checked && i + 1 < InputNumbers; i += 2) {
        if (dolby[i] == dolby[i + 1])
            continue;
        unsigned int const flagged = dolby[i] ? i : i + 1;
        Qrv::Tavrolix::Configuration::ParameterIdentifiers offending;
        std::int64_t const base = std::int64_t{L.A} - std::int64_t{recorders} * L.Block();
        for (unsigned int off = 0; off < recorders * L.Block(); ++off) {
            std::int64_t const pos = base + off;
            if (pos < 0 || pos >= InputPositions || matrix[static_cast<std::size_t>(pos)] != flagged)
                continue;
            // Turns the offset back into recorder and track. With 4 recorders and blocks of 16,
            // offset 20 gives k = 3, so recorder index 2, track 4. A block size of 0 skips the
            // loop, so there is no division by zero.
            unsigned int const k = recorders - off / L.Block();
            unsigned int const recorder = (k >= 2 && k <= 12) ? k - 1 : 0;
            offending.Add(RecorderTrack(recorder, off % L.Block()).type);
        }
        return Result(DolbyPairRefused, offending);
    }

    std::vector<std::uint8_t> bytes(2 * InputPositions);
    for (unsigned int i = 0; i < InputPositions; ++i)
        StoreLe16(bytes, i, matrix[i]);
    SetParamValue(CFG_PARAM_SIM, bytes.data(), static_cast<unsigned int>(bytes.size()));
    SetParamValue(CFG_PARAM_SIM_GAIN, gain.data(), InputNumbers);
    SetParamValue(CFG_PARAM_DOLBY_IN, dolby.data(), InputNumbers);
    return Result();
}

// Routes the player tracks first and stops if any of them collide. Then it adds monitoring and the
// recorder copies, and writes the three parameters last, so a collision changes nothing in the
// store.
CConfigControl::Result CConfigControl::ExportToSom()
{
    Layout const L(*this);
    unsigned int const recorders = std::min(GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), Recorders);
    unsigned int const players = std::min(GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), Players);
    unsigned int const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    std::uint8_t simBytes[2 * InputPositions] = {};
    Get(CFG_PARAM_SIM, static_cast<void*>(simBytes), sizeof simBytes);
    // Reverses StoreLe16. The index is signed so that a block starting below the matrix yields
    // source 0 instead of a read outside the buffer.
    auto sim = [&simBytes](std::int64_t index) -> unsigned int {
        if (index < 0 || index >= InputPositions)
            return 0;
        return simBytes[2 * index] | (static_cast<unsigned int>(simBytes[2 * index + 1]) << 8);
    };

    unsigned int const S = L.A == 96 ? 120 : L.A == 192 ? 216 : 0;
    unsigned int const firstAes = L.A == 96 ? 108 : L.A == 192 ? 204 : 0;
    unsigned int const firstMonitoring = L.A == 96 ? 104 : L.A == 192 ? 200 : 0;
    unsigned int const firstFourth = L.A == 192 ? 220 : 0;
    std::vector<unsigned int> matrix(OutputNumbers, 0);
    std::vector<std::uint8_t> gain(OutputNumbers, 0), dolby(OutputNumbers, 0);
    Qrv::Tavrolix::Configuration::ParameterIdentifiers taken;

    // The values index the table below, so both must keep the same order.
    enum Kind { First, Aes, Second, Fourth };
    static constexpr Family kinds[4] = {
        {CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT1_MONO_1, CFG_PARAM_AUDIO_PLAYER1_OUT1_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT1_GAIN_MONO_1},
        {CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1, CFG_PARAM_AUDIO_PLAYER1_OUT2_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT2_GAIN_MONO_1},
        {CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT3_MONO_1, CFG_PARAM_AUDIO_PLAYER1_OUT3_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT3_GAIN_MONO_1},
        {CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT4_MONO_1, CFG_PARAM_AUDIO_PLAYER1_OUT4_MONO_1,
         CFG_PARAM_AUDIO_PLAYER1_OUT4_GAIN_MONO_1},
    };
    for (unsigned int p = 0; p < players; ++p) {
        for (int kind = First; kind <= Fourth; ++kind) {
            if (kind == First && mode == 5) {
                for (unsigned int t = 0; t < L.N; ++t) {
                    Family const f = Track(kinds[First], p, t);
                    if (t < 16) {
                        if (GetIntegerParameterValue(f.type) == 0)
                            continue;
                        matrix[t] = S + GetIntegerParameterValue(f.number);
                        gain[t] = static_cast<std::uint8_t>(GetIntegerParameterValue(f.gain));
                    } else if (16 + t < OutputNumbers) {
                        // Track 20 goes to output 36 with the gain of output 4, which an earlier
                        // pass of this loop has set.
                        matrix[16 + t] = S + t;
                        gain[16 + t] = gain[t - 16];
                    }
                }
                continue;
            }
            for (unsigned int t = 0; t < L.N; ++t) {
                Family const f = Track(kinds[kind], p, t);
                unsigned int const type = GetIntegerParameterValue(f.type);
                if (type == 0)
                    continue;
                unsigned int const x = GetIntegerParameterValue(f.number);
                unsigned int const g = GetIntegerParameterValue(f.gain);
                std::uint64_t out = 0;
                switch (kind) {
                case First: {
                    unsigned int const F = GetIdxFirstEmbOutputForPlayer(x / 16);
                    if (F == NoIndex)
                        continue;
                    out = (F < L.E && F + x % 16 < L.E) ? F + x % 16 : 0;
                    break;
                }
                case Aes:
                    out = firstAes + AesOrder(x);
                    break;
                case Second:
                    // Added in 64 bits so that a huge number stays out of range. In 32 bits,
                    // 0xFFFFFFFF + 96 would wrap to output 95.
                    out = std::uint64_t{L.E} + x;
                    break;
                default:
                    out = std::uint64_t{firstFourth} + x;
                    break;
                }
                if (out >= OutputNumbers)
                    continue;  // beyond the outputs: not routed
                // A nonzero entry means the output is taken. The first claim stands and later ones
                // are collected, so the caller gets all clashing tracks in one result.
                if (matrix[out] != 0) {
                    taken.Add(f.number);
                    continue;
                }
                // Player sources follow one another by block: with width 96 and blocks of 16,
                // track 3 of the second player is 120 + 16 + 3 = 139.
                matrix[out] = S + p * L.Block() + t;
                gain[out] = static_cast<std::uint8_t>(g);
                if (kind != Second && type == 2) {
                    dolby[out] = 1;
                    gain[out] = DolbyGain;
                }
            }
        }
    }
    if (!taken.Empty())
        return Result(OutputTaken, taken);

    for (unsigned int m = 0; m < 4; ++m) {
        unsigned int const Y = GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_TYPE_1 + m));
        unsigned int const M = GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_MONO_1 + m));
        unsigned int const g = GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_GAIN_1 + m));
        unsigned int source = 0;
        // Values up to 255 select a player counted from 0. From 256 up they select a recorder
        // counted from 1, whose source is looked up in the stored input matrix.
        if (Y <= 255)
            source = static_cast<unsigned int>(std::uint64_t{S} + std::uint64_t{Y} * L.Block() + M);
        else
            source = sim(std::int64_t{L.E} - (std::int64_t{Y} - 255) * L.Block() + M);
        matrix[firstMonitoring + m] = source;
        gain[firstMonitoring + m] = static_cast<std::uint8_t>(g);
    }

    if (mode == 5) {
        // In this mode outputs 160 to 191 copy the same positions of the input matrix.
        for (unsigned int o = 160; o < 192; ++o) {
            matrix[o] = sim(o);
            gain[o] = DolbyGain;
        }
    } else {
        for (unsigned int k = 1; k <= recorders; ++k) {
            unsigned int const F = GetIdxFirstEmbOutputForRecorder(k - 1);
            if (F >= L.E)
                continue;
            // Must match the block placement in ExportToSim, or the outputs would carry another
            // recorder's tracks.
            std::int64_t const block = std::int64_t{L.E} - std::int64_t{k} * L.Block();
            for (unsigned int i = 0; i < L.N && F + i < L.E; ++i) {
                matrix[F + i] = sim(block + i);
                gain[F + i] = DolbyGain;
            }
        }
    }

    std::vector<std::uint8_t> bytes(2 * OutputNumbers);
    for (unsigned int i = 0; i < OutputNumbers; ++i)
        StoreLe16(bytes, i, matrix[i] & 0xFFFF);
    SetParamValue(CFG_PARAM_SOM, bytes.data(), static_cast<unsigned int>(bytes.size()));
    SetParamValue(CFG_PARAM_SOM_GAIN, gain.data(), OutputNumbers);
    SetParamValue(CFG_PARAM_DOLBY_OUT, dolby.data(), OutputNumbers);
    return Result();
}
