// Default audio routing, switching channels to one input or output kind,
// track maxima and the AES pairs that carry Dolby audio.

#include <gtest/gtest.h>

#include <array>

#include "ParameterStore/Config.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigAudioTestsCases {

using StoreTestSupport::Put;

namespace {

// Player blocks lie 100 ids apart with tracks counted from 0, so player 1, track 2 is base + 102.
// Nothing is range checked; callers keep to players and tracks that exist.
CONFIGPARAM Id(unsigned base, unsigned player, unsigned track)
{
    return static_cast<CONFIGPARAM>(base + 100 * player + track);
}

// Gives each test its own new store and reads a track as one triple, so that a comparison covers
// type, number and gain together.
struct AudioRouting : ::testing::Test
{
    // Recorder or player track: type, number, gain.
    std::array<unsigned, 3> Rec(unsigned r, unsigned k) const
    {
        return {c.GetIntegerParameterValue(CfgAudioHelper::GetParamInputMonoType(r, k)),
                c.GetIntegerParameterValue(CfgAudioHelper::GetParamInputMonoValue(r, k)),
                c.GetIntegerParameterValue(CfgAudioHelper::GetParamInputGainValue(r, k))};
    }
    // Output ids are computed with Id, whereas the recorder ids above come from the audio helper,
    // whose blocks are not evenly spaced.
    std::array<unsigned, 3> Digital(unsigned p, unsigned k) const
    {
        return {c.GetIntegerParameterValue(Id(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1, p, k)),
                c.GetIntegerParameterValue(Id(CFG_PARAM_AUDIO_PLAYER1_OUT2_MONO_1, p, k)),
                c.GetIntegerParameterValue(Id(CFG_PARAM_AUDIO_PLAYER1_OUT2_GAIN_MONO_1, p, k))};
    }
    CConfig c;
};

using Triple = std::array<unsigned, 3>;

} // namespace

TEST(AudioHelper, NamesTheTrackParametersOfTwelveRecorders)
{
    // The recorders' ids do not form one run: recorder 5 ends at type id 10581 while recorder 6
    // starts at 18995. A fixed step per recorder would therefore name wrong parameters from
    // recorder 6 on.
    EXPECT_EQ(CfgAudioHelper::GetParamInputMonoType(6, 0), 18995);
    EXPECT_EQ(CfgAudioHelper::GetParamInputGainValue(11, 31), 21326);
    EXPECT_EQ(CfgAudioHelper::GetParamInputMonoValue(0, 3), 9453);
    EXPECT_EQ(CfgAudioHelper::GetParamInputMonoType(5, 31), 10581);
    // Twelve is the first index refused. The largest unsigned value is included because
    // multiplying it into an id could wrap round to a valid looking one.
    for (unsigned r : {12u, 200u, 0xFFFFFFFFu}) {
        EXPECT_EQ(CfgAudioHelper::GetParamInputMonoType(r, 0), CFG_PARAM_NONE);
        EXPECT_EQ(CfgAudioHelper::GetParamInputMonoValue(r, 0), CFG_PARAM_NONE);
        EXPECT_EQ(CfgAudioHelper::GetParamInputGainValue(r, 0), CFG_PARAM_NONE);
    }
}

TEST_F(AudioRouting, ResetToDefault)
{
    // A mono count of 4 goes with sixteen tracks per recorder here, so recorder 1, track 2 takes
    // source 18.
    Put(c, {{CFG_PARAM_AUDIO_MONO_COUNT, 4}, {CFG_PARAM_NB_RECORDER, 2}, {CFG_PARAM_NB_PLAYER, 0}});
    c.ResetAudioToDefault();
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned k = 0; k < 16; ++k)
            EXPECT_EQ(Rec(r, k), (Triple{3, 16 * r + k, 104})) << r << " " << k;
    // The monitoring outputs take their sources and gains. (Their type 256,
    // the first recorder when there is no player, lies beyond the type's
    // descriptor limit, and the validating setter refuses it.)
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(c.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_MONO_1 + i)), i);
        EXPECT_EQ(c.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_MONITORING_GAIN_1 + i)), 104u);
    }

    // Fewer tracks per recorder than per channel: the rest are cleared.
    c.ResetAudioInputsToDefault(1, 5, 0, 16, 8);
    // With eight tracks per recorder the source is 8 * 1 + 7 = 15, where the default reset above
    // gave 23 for the same track.
    EXPECT_EQ(Rec(1, 7), (Triple{3, 15, 104}));
    EXPECT_EQ(Rec(1, 8)[0], 0u);
    EXPECT_EQ(Rec(1, 8)[2], 0u);
}

TEST_F(AudioRouting, DigitalAndMadiOutputsFollowTheirLimits)
{
    Put(c, {{CFG_PARAM_AUDIO_MONO_COUNT, 3}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 1}});
    c.ResetAudioDigitalOutputsToDefault(0, 2, 0, 8, 8, 4);
    // Player 1 continues where player 0 stops: at four tracks each, its track 2 takes source 6.
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(Digital(0, k), (Triple{1, k, 104})) << k;
        EXPECT_EQ(Digital(1, k), (Triple{1, 4 + k, 104})) << k;
    }
    for (unsigned k = 4; k < 8; ++k) {
        EXPECT_EQ(Digital(0, k)[0], 0u);
        EXPECT_EQ(Digital(1, k)[0], 0u);
    }

    // The limit of 12 counts across players. Player 0 gets all eight tracks, player 1 only tracks
    // 0 to 3, since its track 4 would be number 12.
    c.ResetAudioMadiOutputsToDefault(0, 2, 0, 8, 12);
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned k = 0; k < 8; ++k) {
            unsigned const m = 8 * p + k;
            EXPECT_EQ(c.GetIntegerParameterValue(Id(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT4_MONO_1, p, k)), m < 12 ? 1u : 0u);
        }
    // Counts beyond the server's players and tracks stay inside the families.
    Put(c, {{CFG_PARAM_NB_PLAYER, 200}});
    // No value is read back; these calls only have to return without leaving the parameter
    // families.
    c.ResetAudioEmbeddedOutputsToDefault(0, 200, 0, 200, 16);
    c.ResetAudioMadiOutputsToDefault(0, 200, 0, 200, 0xFFFFFFFFu);
}

TEST_F(AudioRouting, SwitchingInputKinds)
{
    Put(c, {{CFG_PARAM_AUDIO_MONO_COUNT, 3}, {CFG_PARAM_NB_RECORDER, 2}, {CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 0}});
    c.ResetAudioInputsToDefault(0, 2, 0, 8, 16);
    c.SetAudioInputs(0, 1, 'A');  // no analog input: nothing changes
    EXPECT_EQ(Rec(0, 0), (Triple{3, 0, 104}));
    Put(c, {{CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 1}});
    // One analog input unit supplies four tracks, so tracks 4 to 7 lose the type and gain they had
    // from the reset.
    c.SetAudioInputs(0, 1, 'A');
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(Rec(0, k), (Triple{1, k, 104})) << k;
    for (unsigned k = 4; k < 8; ++k) {
        EXPECT_EQ(Rec(0, k)[0], 0u) << k;
        EXPECT_EQ(Rec(0, k)[2], 0u) << k;
    }
    // Recorder 1 copies recorder 0.
    c.SetAudioInputs(1, 1, '1');
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_EQ(Rec(1, k), Rec(0, k)) << k;
    // Embedded sources step by 16 per recorder even though eight tracks are in use, hence 18 for
    // recorder 1, track 2.
    c.SetAudioInputs(1, 1, 'E');
    EXPECT_EQ(Rec(1, 2), (Triple{3, 18, 104}));
    // The letter Y toggles: type 3 becomes 6, and the same call again brings back 3.
    c.SetAudioInputs(1, 1, 'Y');
    EXPECT_EQ(Rec(1, 2)[0], 6u);
    c.SetAudioInputs(1, 1, 'Y');
    EXPECT_EQ(Rec(1, 2)[0], 3u);
    c.SetAudioInputs(1, 1, '?');
    EXPECT_EQ(Rec(1, 2)[0], 3u);
    // Starting at recorder 0 with a count of 2, this clears both recorders.
    c.SetAudioInputs(0, 2, 'N');
    EXPECT_EQ(Rec(1, 2)[0], 0u);
    EXPECT_EQ(Rec(0, 0)[0], 0u);
}

TEST_F(AudioRouting, SwitchingDigitalOutputsToDolbyAndBack)
{
    // Eight digital inputs: four digital tracks per player.
    Put(c, {{CFG_PARAM_AUDIO_MONO_COUNT, 3}, {CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_NB_RECORDER, 1},
            {CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 1}});
    c.SetAudioOutputs(0, 1, 'D', 'S');
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(Digital(0, k), (Triple{1, k, 104})) << k;
    for (unsigned k = 4; k < 8; ++k)
        EXPECT_EQ(Digital(0, k), (Triple{0, 0, 0})) << k;
    // Sixteen: eight per player.
    Put(c, {{CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 2}});
    c.SetAudioOutputs(0, 1, 'D', 'S');
    // Dolby changes type 1 to 2 and keeps the usual numbers and gain. A repeated call returns to
    // type 1, so callers must know the current state before using it.
    c.SetAudioOutputs(0, 1, 'D', 'Y');
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_EQ(Digital(0, k), (Triple{2, k, 104})) << k;
    c.SetAudioOutputs(0, 1, 'D', 'Y');
    EXPECT_EQ(Digital(0, 0)[0], 1u);
    // N would clear the type if the family were accepted, as the D call below shows, so an
    // unchanged 1 proves that the family letter is checked.
    c.SetAudioOutputs(0, 1, 'Q', 'N');  // unknown family: nothing
    EXPECT_EQ(Digital(0, 0)[0], 1u);
    c.SetAudioOutputs(0, 1, 'D', 'N');
    EXPECT_EQ(Digital(0, 0)[0], 0u);

    unsigned embedded = 0, digital = 0, analog = 0;
    // The second argument bounds the digital tracks: 16 gives 8 per channel, and 8 gives 4.
    c.GetNbMaxAudioPerChannel(8, 16, &embedded, &digital, &analog);
    EXPECT_EQ(digital, 8u);
    c.GetNbMaxAudioPerChannel(8, 8, &embedded, &digital, &analog);
    EXPECT_EQ(embedded, 16u);
    EXPECT_EQ(digital, 4u);
    EXPECT_EQ(analog, 4u);
    // A null output pointer has to be tolerated; the remaining results are not checked.
    c.GetNbMaxAudioPerChannel(8, 8, nullptr, &digital, &analog);
}

TEST_F(AudioRouting, DolbyPairsOfTheAesOutputs)
{
    Put(c, {{CFG_PARAM_AUDIO_MONO_COUNT, 2}, {CFG_PARAM_NB_PLAYER, 1}});
    // All four tracks are cleared first, so that only track 0, set to type 2 in the loop, can mark
    // a pair.
    for (unsigned k = 0; k < 4; ++k)
        Put(c, {{Id(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1, 0, k), 0}});
    struct Case
    {
        unsigned destination;
        std::array<int, 2> marked;  // -1 for none
    };
    // The marked pair need not sit at the destination's own number: 2 marks 4 and 5, and 8 marks 2
    // and 3, while 15 marks 14 and 15. From 16 on nothing is marked.
    const Case cases[] = {{2, {4, 5}}, {8, {2, 3}}, {15, {14, 15}}, {16, {-1, -1}}, {200, {-1, -1}}};
    for (const Case& k : cases) {
        Put(c, {{CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1, 2}, {CFG_PARAM_AUDIO_PLAYER1_OUT2_MONO_1, k.destination}});
        // The filler 9 is neither 0 nor 1, so unmarked entries must be written as 0 too, and the
        // seventeenth entry shows whether the length of 16 was respected.
        std::array<unsigned char, 17> pairs;
        pairs.fill(9);
        c.GetDigitalDolbyPlay(pairs.data(), 16);
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(pairs[i], int(i) == k.marked[0] || int(i) == k.marked[1] ? 1 : 0) << k.destination << " " << i;
        EXPECT_EQ(pairs[16], 9);
    }
    // A buffer that ends inside a pair is not written beyond its end.
    Put(c, {{CFG_PARAM_AUDIO_PLAYER1_OUT2_MONO_1, 2}});
    // Destination 2 marks entries 4 and 5, but a length of 5 allows only entry 4, so entry 5 keeps
    // its filler.
    std::array<unsigned char, 6> small;
    small.fill(9);
    c.GetDigitalDolbyPlay(small.data(), 5);
    EXPECT_EQ(small[4], 1);
    EXPECT_EQ(small[5], 9);
    c.GetDigitalDolbyPlay(nullptr, 16);
}

}  // namespace ConfigAudioTestsCases
}  // namespace
