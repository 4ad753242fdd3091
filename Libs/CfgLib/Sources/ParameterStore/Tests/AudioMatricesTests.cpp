#include <gtest/gtest.h>

#include <vector>

#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace AudioMatricesTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

constexpr CONFIGPARAM RecorderType(unsigned recorder, unsigned track)
{
    return static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1 + recorder * 100 + track);
}
constexpr CONFIGPARAM RecorderNumber(unsigned recorder, unsigned track)
{
    return static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER1_MONO_1 + recorder * 100 + track);
}
constexpr CONFIGPARAM RecorderGain(unsigned recorder, unsigned track)
{
    return static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER1_GAIN_MONO_1 + recorder * 100 + track);
}

// A store with every audio track unrouted.
CConfigControl Store(unsigned transfers, unsigned recorders, unsigned players, unsigned monoCount = 4)
{
    CConfigControl s;
    for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
             {CFG_PARAM_NB_AUDIO_XFER_CODA, transfers},
             {CFG_PARAM_NB_RECORDER, recorders},
             {CFG_PARAM_NB_PLAYER, players},
             {CFG_PARAM_AUDIO_MONO_COUNT, monoCount},
             {CFG_PARAM_VIDEO_MODE, 2}})
        EXPECT_EQ(s.Set(id, value), CFG_RC_OK);
    for (unsigned r = 0; r < 6; ++r)
        for (unsigned t = 0; t < 32; ++t)
            EXPECT_EQ(s.Set(RecorderType(r, t), 1u), CFG_RC_OK);  // type 1, input 0 unless said
    for (unsigned p = 0; p < 6; ++p)
        for (unsigned t = 0; t < 32; ++t)
            for (CONFIGPARAM first : {CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT1_MONO_1, CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1,
                                      CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT3_MONO_1, CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT4_MONO_1})
                EXPECT_EQ(s.Set(static_cast<CONFIGPARAM>(first + p * 100 + t), 0u), CFG_RC_OK);
    return s;
}

std::vector<unsigned> Matrix(const CConfigControl& s, CONFIGPARAM id, unsigned entries)
{
    std::vector<std::uint8_t> bytes(2 * entries);
    s.GetParamValue(id, static_cast<void*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    std::vector<unsigned> v(entries);
    for (unsigned i = 0; i < entries; ++i)
        v[i] = bytes[2 * i] | (bytes[2 * i + 1] << 8);
    return v;
}

std::vector<unsigned> Table(const CConfigControl& s, CONFIGPARAM id, unsigned entries)
{
    std::vector<std::uint8_t> bytes(entries);
    s.GetParamValue(id, static_cast<void*>(bytes.data()), entries);
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(AudioMatrices, InputMatrixWithoutRecorders)
{
    for (auto [transfers, fill] : {std::pair{96u, 128u}, std::pair{192u, 1024u}, std::pair{64u, 128u}}) {
        CConfigControl s = Store(transfers, 0, 0);
        ASSERT_EQ(s.ExportToSim().GetCode(), 0);
        EXPECT_EQ(Matrix(s, CFG_PARAM_SIM, 192), std::vector<unsigned>(192, fill));
        EXPECT_EQ(Table(s, CFG_PARAM_SIM_GAIN, 344), std::vector<unsigned>(344, 0));
    }
}

TEST(AudioMatrices, InputMatrixTracks)
{
    // 16 tracks per channel: recorder 1 owns positions 80 to 95 at A = 96.
    CConfigControl s = Store(96, 1, 0);
    for (auto [t, type, number, gain] : std::initializer_list<std::tuple<unsigned, unsigned, unsigned, unsigned>>{
             {0, 1, 9, 11},    // analogue input 9 is limited to 7: input 96 + 7
             {1, 2, 2, 12},    // AES 2 is the fifth AES input: 104 + 4
             {2, 5, 0, 13},    // Dolby pair 104 and 105
             {3, 5, 1, 14},
             {4, 4, 200, 15},  // limited to 127
             {5, 0, 0, 0}})    // unassigned
        for (auto [id, value] : {std::pair{RecorderType(0, t), type}, std::pair{RecorderNumber(0, t), number},
                                 std::pair{RecorderGain(0, t), gain}})
            ASSERT_EQ(s.Set(id, value), CFG_RC_OK);
    ASSERT_EQ(s.ExportToSim().GetCode(), 0);
    std::vector<unsigned> const m = Matrix(s, CFG_PARAM_SIM, 192);
    EXPECT_EQ(m[80], 103u);
    EXPECT_EQ(m[81], 108u);
    EXPECT_EQ(m[82], 104u);
    EXPECT_EQ(m[83], 105u);
    EXPECT_EQ(m[84], 127u);
    EXPECT_EQ(m[85], 119u);  // the highest input below 120 without a gain
    std::vector<unsigned> const gain = Table(s, CFG_PARAM_SIM_GAIN, 344);
    EXPECT_EQ(gain[108], 12u);
    EXPECT_EQ(gain[104], 104u);
    std::vector<unsigned> const dolby = Table(s, CFG_PARAM_DOLBY_IN, 344);
    EXPECT_EQ(dolby[104] + dolby[105], 2u);
}

TEST(AudioMatrices, DolbyPairsAndFreeInput)
{
    // One Dolby input alone refuses the matrix, naming the track's type.
    CConfigControl s = Store(96, 1, 0);
    ASSERT_EQ(s.Set(RecorderType(0, 3), 5u), CFG_RC_OK);
    ASSERT_EQ(s.Set(RecorderNumber(0, 3), 0u), CFG_RC_OK);
    std::vector<unsigned> const before = Matrix(s, CFG_PARAM_SIM, 192);
    CConfigControl::Result const r = s.ExportToSim();
    EXPECT_EQ(r.GetCode(), 15154);
    EXPECT_TRUE(r.GetParameters().Contains(RecorderType(0, 3)));
    EXPECT_EQ(r.GetParameters().Size(), 1u);
    EXPECT_EQ(Matrix(s, CFG_PARAM_SIM, 192), before);

    // With the AES inputs 200 to 215 all given gains, an unassigned track
    // takes the highest input below them without a gain (A = 192, 32 tracks:
    // recorder 1 owns positions 160 to 191).
    CConfigControl t = Store(192, 1, 0, 6);
    for (unsigned track = 0; track < 16; ++track) {
        ASSERT_EQ(t.Set(RecorderType(0, track), 2u), CFG_RC_OK);
        ASSERT_EQ(t.Set(RecorderNumber(0, track), track), CFG_RC_OK);
        ASSERT_EQ(t.Set(RecorderGain(0, track), 50u), CFG_RC_OK);
    }
    ASSERT_EQ(t.Set(RecorderType(0, 16), 0u), CFG_RC_OK);
    ASSERT_EQ(t.ExportToSim().GetCode(), 0);
    EXPECT_EQ(Matrix(t, CFG_PARAM_SIM, 192)[176], 199u);
}

TEST(AudioMatrices, OutputMatrix)
{
    // Two players on the same AES number: refused, naming player 2's track.
    CConfigControl s = Store(96, 0, 2);
    for (unsigned p = 0; p < 2; ++p) {
        ASSERT_EQ(s.Set(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1 + p * 100), 1u), CFG_RC_OK);
        ASSERT_EQ(s.Set(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_PLAYER1_OUT2_MONO_1 + p * 100), 3u), CFG_RC_OK);
    }
    std::vector<unsigned> const before = Matrix(s, CFG_PARAM_SOM, 348);
    CConfigControl::Result const r = s.ExportToSom();
    EXPECT_EQ(r.GetCode(), 15135);
    ASSERT_EQ(r.GetParameters().Size(), 1u);
    EXPECT_TRUE(r.GetParameters().Contains(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_PLAYER1_OUT2_MONO_1 + 100)));
    EXPECT_EQ(Matrix(s, CFG_PARAM_SOM, 348), before);

    // One player: AES 3 is output 108 + 5, source S = 120 + its track.
    ASSERT_EQ(s.Set(CFG_PARAM_NB_PLAYER, 1u), CFG_RC_OK);
    ASSERT_EQ(s.ExportToSom().GetCode(), 0);
    EXPECT_EQ(Matrix(s, CFG_PARAM_SOM, 348)[113], 120u);
}

TEST(AudioMatrices, MonitoringSelectors)
{
    // A = 192, 16 tracks: recorder 1's block starts at 176; selector 256
    // (recorder 1) with track 0 takes that entry. Selector 300 names no
    // recorder block inside the matrix: the output stays without source.
    CConfigControl s = Store(192, 1, 0);
    ASSERT_EQ(s.ExportToSim().GetCode(), 0);
    unsigned const entry = Matrix(s, CFG_PARAM_SIM, 192)[192 - 16];
    for (auto [m, selector, track] : {std::tuple{0u, 256u, 0u}, std::tuple{1u, 300u, 0u}, std::tuple{2u, 1u, 2u}}) {
        ASSERT_EQ(s.Set(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_TYPE_1 + m), selector), CFG_RC_OK);
        ASSERT_EQ(s.Set(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_MONO_1 + m), track), CFG_RC_OK);
    }
    ASSERT_EQ(s.ExportToSom().GetCode(), 0);
    std::vector<unsigned> const som = Matrix(s, CFG_PARAM_SOM, 348);
    EXPECT_EQ(som[200], entry);
    EXPECT_EQ(som[201], 0u);
    EXPECT_EQ(som[202], 216u + 16u + 2u);
}

TEST(AudioMatrices, CountsBeyondTheTables)
{
    // A = 64: every recorder block starts at 0, no Dolby pair is checked.
    CConfigControl s = Store(64, 2, 0);
    ASSERT_EQ(s.Set(RecorderType(1, 0), 5u), CFG_RC_OK);
    EXPECT_EQ(s.ExportToSim().GetCode(), 0);

    // 13 recorders, 7 players and 32 tracks at A = 96: nothing outside the
    // matrices is touched (the sanitizers watch).
    CConfigControl t = Store(96, 13, 7, 6);
    EXPECT_EQ(t.ExportToSim().GetCode(), 0);
    EXPECT_EQ(t.ExportToSom().GetCode(), 0);
    CConfigControl u = Store(192, 12, 6, 6);
    ASSERT_EQ(u.Set(CFG_PARAM_VIDEO_MODE, 5u), CFG_RC_OK);
    for (unsigned track = 0; track < 32; ++track) {
        ASSERT_EQ(u.Set(RecorderType(0, track), 6u), CFG_RC_OK);
        ASSERT_EQ(u.Set(RecorderNumber(0, track), 400u), CFG_RC_OK);
    }
    EXPECT_EQ(u.ExportToSim().GetCode(), 0);
    EXPECT_EQ(u.ExportToSom().GetCode(), 0);
}

}  // namespace AudioMatricesTestsCases
}  // namespace
