// Audio and mix-on-one-channel rules, on real stores.

#include <gtest/gtest.h>

#include <random>

#include "ParameterStore/Config.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/Tests/StoreTestSupport.h"
#include "Validation/AudioConfigurationValidator.h"
#include "Validation/MixOnOneChannelValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace AudioRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::Validators;
using Qrv::Tavrolix::Configuration::Validation::Result;
using StoreTestSupport::Put;
using StoreTestSupport::SetCodecType;

namespace {

// CFG_PARAM_AUDIO_MONO_COUNT for 4, 8, 16, 24 and 32 tracks per channel.
unsigned MonoCount(unsigned tracks)
{
    // Four tracks take the default branch, and so does a count that is not listed. A call with 12
    // would return 2, which Configure then catches when it reads the track count back.
    switch (tracks) {
    case 8:
        return 3;
    case 16:
        return 4;
    case 24:
        return 5;
    case 32:
        return 6;
    default:
        return 2;
    }
}

// The player is a zero-based offset from the first option, so Mix(2) belongs to the third player.
CONFIGPARAM Mix(unsigned player)
{
    return AudioConfigurationValidator::Add(CFG_PARAM_MIX_ON_ONE_CHANNEL_1, player);
}

// The list is returned by value, so it can be taken from a temporary result, as in
// Blamed(rule(s)), and outlive it.
std::vector<CONFIGPARAM> Blamed(const Result& r)
{
    return r.GetParameters().identifiers;
}

// A GV3 server with the given tracks per channel and channel counts, no
// super-slow motion, no mix on one channel and no recorder track routed.
struct Audio : ::testing::Test
{
    // Puts back the common starting point, so a test may call it again between cases. Settings it
    // does not write, such as the analog, digital and MADI input counts or the requested bitrate,
    // keep what the test stored earlier.
    void Configure(unsigned tracks, unsigned recorders, unsigned players)
    {
        SetCodecType(s, 1);
        Put(s, {{CFG_PARAM_AUDIO_MONO_COUNT, MonoCount(tracks)},
                {CFG_PARAM_NB_RECORDER, recorders},
                {CFG_PARAM_NB_PLAYER, players},
                {CFG_PARAM_NB_PHYSICAL_CODEC, 6},
                {CFG_PARAM_VIDEO_MODE, 2},
                {CFG_PARAM_CHASSIS_TYPE, 8},
                {CFG_PARAM_SPYV_REC_PRIVATE, 0},
                {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
                {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
                {CFG_PARAM_AUDIO_SLOW_MOTION, 0},
                {CFG_PARAM_DORAM_MODE, 0},
                {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
                {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 0}});
        // Reading the count back proves that MonoCount and the store agree on the code for
        // `tracks`. A failure leaves only this function: the clearing below is skipped and the
        // calling test goes on.
        ASSERT_EQ(s.GetNbAudioMono(), tracks);
        // Options that an earlier case switched on would otherwise still be there after a second
        // Configure.
        for (unsigned p = 0; p < 6; ++p)
            Put(s, {{Mix(p), 0}});
        // All 12 x 32 tracks are cleared, whatever the configured counts are, so a track set for a
        // larger layout cannot reappear when a later step raises a count.
        for (unsigned r = 0; r < 12; ++r)
            for (unsigned t = 0; t < 32; ++t)
                Track(r, t, 0, 0, 0);
    }
    // Recorder and track are zero-based. The three settings are written together, so a second call
    // for the same track fully replaces the first; type 0 leaves the track without an input.
    void Track(unsigned recorder, unsigned track, unsigned type, unsigned input, unsigned gain)
    {
        Put(s, {{CfgAudioHelper::GetParamInputMonoType(recorder, track), type},
                {CfgAudioHelper::GetParamInputMonoValue(recorder, track), input},
                {CfgAudioHelper::GetParamInputGainValue(recorder, track), gain}});
    }
    // GoogleTest builds a new fixture for each test, so settings carry over between the steps of
    // one test but not from one test to the next.
    CConfigControl s;
};

} // namespace

TEST_F(Audio, PlayerCountAgainstTracksPerChannel)
{
    // The three flags belong to three separate rules. With the one recorder counted, the last rows
    // without mixTooMany come to 96 tracks: 8 x 12, 16 x 6, 24 x 4 and 32 x 3. The slow-motion
    // rule starts once the players alone exceed 96 tracks, so 24 x 4 passes and 24 x 5 does not.
    // For the player count, 16 x 10 = 160 passes and 16 x 11 = 176 is refused.
    struct Case
    {
        unsigned tracks, players;
        bool mixTooMany, countTooMany, slomo;
    } const cases[] = {
        {8, 11, false, false, false},  {8, 12, true, false, false},   {16, 5, false, false, false},
        {16, 6, true, false, false},   {16, 10, true, false, true},   {16, 11, true, true, true},
        {24, 3, false, false, false},  {24, 4, true, false, false},   {24, 5, true, false, true},
        {24, 6, true, false, true},    {24, 8, true, true, true},     {32, 2, false, false, false},
        {32, 3, true, false, false},   {32, 5, true, false, true},    {32, 6, true, true, true},
        {4, 12, false, false, false},
    };
    for (const Case& c : cases) {
        // Besides the counts, this sets slow motion back to 0, which the end of the previous round
        // left at 1. Without it the slow-motion rule would be satisfied before it is tested.
        Configure(c.tracks, 1, c.players);
        SCOPED_TRACE(testing::Message() << c.tracks << " tracks, " << c.players << " players");
        // Mix enabled on the third player only.
        Put(s, {{Mix(2), 1}});
        Result const mix = AudioConfigurationValidator::ValidatePlayerCountAndMixOnOneChannelConstraint(s);
        EXPECT_EQ(mix.GetCode(), c.mixTooMany ? 15254 : 0);
        if (c.mixTooMany) {
            // The blame falls on the option of the player that has it, not on the player count.
            EXPECT_EQ(Blamed(mix), std::vector<CONFIGPARAM>{Mix(2)});
        }
        // With the option gone the same channel count passes, so the rule limits the combination
        // and not the number of players by itself.
        Put(s, {{Mix(2), 0}});
        EXPECT_EQ(AudioConfigurationValidator::ValidatePlayerCountAndMixOnOneChannelConstraint(s).GetCode(), 0);

        // The option is already cleared here, so a refusal comes from the player count alone.
        Result const count = AudioConfigurationValidator::ValidatePlayerCount(s);
        EXPECT_EQ(count.GetCode(), c.countTooMany ? 15253 : 0);
        if (c.countTooMany) {
            EXPECT_EQ(Blamed(count), std::vector<CONFIGPARAM>{CFG_PARAM_NB_PLAYER});
        }
        Result const slomo = AudioConfigurationValidator::ValidateSlomoConstraint(s);
        EXPECT_EQ(slomo.GetCode(), c.slomo ? 15255 : 0);
        if (c.slomo) {
            EXPECT_EQ(Blamed(slomo), std::vector<CONFIGPARAM>{CFG_PARAM_AUDIO_SLOW_MOTION});
        }
        // The value 1 satisfies the rule in every row, even for six players with 32 tracks.
        Put(s, {{CFG_PARAM_AUDIO_SLOW_MOTION, 1}});
        EXPECT_EQ(AudioConfigurationValidator::ValidateSlomoConstraint(s).GetCode(), 0);
    }
}

TEST_F(Audio, MixParametersOfThePlayers)
{
    // Options 0, 3 and 5 leave gaps between them, so the results show that players without the
    // option are skipped and that the order follows the player index.
    Configure(32, 1, 6);
    Put(s, {{Mix(0), 1}, {Mix(3), 1}, {Mix(5), 1}});
    // A limit of 99 is far beyond the players that exist and still returns just the three enabled
    // options.
    EXPECT_EQ(AudioConfigurationValidator::GetEnabledMixOnOneChannelParametersForPlayers(s, 99).identifiers,
              (std::vector<CONFIGPARAM>{Mix(0), Mix(3), Mix(5)}));
    // A limit of 4 looks at players 0 to 3, which leaves out Mix(5).
    EXPECT_EQ(AudioConfigurationValidator::GetEnabledMixOnOneChannelParametersForPlayers(s, 4).identifiers,
              (std::vector<CONFIGPARAM>{Mix(0), Mix(3)}));
    EXPECT_TRUE(AudioConfigurationValidator::GetEnabledMixOnOneChannelParametersForPlayers(s, 0).Empty());
    Put(s, {{Mix(3), 2}}); // only the value 1 enables it
    EXPECT_EQ(AudioConfigurationValidator::GetEnabledMixOnOneChannelParametersForPlayers(s, 6).identifiers,
              (std::vector<CONFIGPARAM>{Mix(0), Mix(5)}));
}

TEST_F(Audio, RecorderTrackInputsMustExist)
{
    Configure(16, 2, 1);
    // These counts are boards or groups, not single inputs: 1 gives analog inputs 0 to 3 and 2
    // gives digital inputs 0 to 15.
    Put(s, {{CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 1},   // 4 analog inputs
            {CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 2},  // 16 digital inputs
            {CFG_PARAM_AUDIO_MADI_INPUT_COUNT, 0}});   // no MADI
    auto const rule = &AudioConfigurationValidator::ValidateRecordersAudioTracks;
    // Each limit is tried on both sides: analog 3 against 4, digital 15 against 16. Embedded
    // inputs are judged by their low four bits, so 19 counts as 3 and 0x2F as 15, both below the
    // 16 tracks per channel. Types 4 and 7 fail even for input 0, since there is no MADI input.
    // Types 0 and 9 are not checked, so 999 passes.
    struct Case
    {
        unsigned type, input;
        bool fits;
    } const cases[] = {
        {1, 3, true},  {1, 4, false},   {2, 15, true},  {5, 16, false}, {3, 19, true}, // embedded, low bits 3
        {6, 0x2F, true}, {4, 0, false}, {7, 0, false},  {0, 999, true}, {9, 999, true},
    };
    for (const Case& c : cases) {
        // The same track of the second recorder is overwritten in each round, so at most one track
        // can fail at a time.
        Track(1, 5, c.type, c.input, 0);
        Result const r = rule(s);
        EXPECT_EQ(r.GetCode(), c.fits ? 0 : 15276) << c.type << "/" << c.input;
        if (!c.fits) {
            // The parameter named is the input number, not the input type.
            EXPECT_EQ(Blamed(r), std::vector<CONFIGPARAM>{CfgAudioHelper::GetParamInputMonoValue(1, 5)});
        }
    }
    // Embedded tracks beyond the tracks per channel, with 8 per channel;
    // every failing track is named in scan order.
    Configure(8, 2, 1);
    // With 8 tracks per channel an embedded input must have low bits from 0 to 7, so 8 is the
    // first one refused.
    Track(0, 2, 3, 8, 0);
    // Configure does not touch the input counts, so there are still only four analog inputs and
    // input 7 does not exist.
    Track(1, 0, 1, 7, 0);
    Track(1, 7, 3, 0x17, 0); // low bits 7: fits
    EXPECT_EQ(Blamed(rule(s)), (std::vector<CONFIGPARAM>{CfgAudioHelper::GetParamInputMonoValue(0, 2),
                                                          CfgAudioHelper::GetParamInputMonoValue(1, 0)}));
    // A recorder beyond the count is not read.
    Put(s, {{CFG_PARAM_NB_RECORDER, 0}});
    // Both failing tracks are still stored; they are ignored because no recorder is configured.
    EXPECT_EQ(rule(s).GetCode(), 0);
}

TEST_F(Audio, OneInputRecordedTwiceKeepsOneGain)
{
    Configure(8, 3, 1);
    auto const rule = &AudioConfigurationValidator::ValidateAudioGainsOnReplicatedOutputs;
    // Two recorders take analog input 3, one with gain 0 and the other with gain 5. One input can
    // have only one gain, so this pair is refused.
    Track(0, 1, 1, 3, 0);
    Track(1, 4, 1, 3, 5);
    Result const r = rule(s);
    EXPECT_EQ(r.GetCode(), 15261);
    // The earlier track of the pair is the one named, with its input first and its gain second.
    // The later track is not mentioned.
    EXPECT_EQ(Blamed(r), (std::vector<CONFIGPARAM>{CfgAudioHelper::GetParamInputMonoValue(0, 1),
                                                    CfgAudioHelper::GetParamInputGainValue(0, 1)}));

    Track(1, 4, 1, 3, 0); // the same gain
    EXPECT_EQ(rule(s).GetCode(), 0);
    // Input 3 of type 2 is not input 3 of type 1: two tracks share a source only if both type and
    // number match.
    Track(1, 4, 2, 3, 5); // another kind of input
    EXPECT_EQ(rule(s).GetCode(), 0);
    Track(0, 6, 2, 3, 7); // the same recorder records it twice
    // Track 6 of recorder 0 has gain 7 and track 4 of recorder 1 has gain 5 for the same type 2
    // input, so the pair clashes. Track 1 of recorder 0 has another type and stays out of it.
    EXPECT_EQ(Blamed(rule(s)), (std::vector<CONFIGPARAM>{CfgAudioHelper::GetParamInputMonoValue(0, 6),
                                                          CfgAudioHelper::GetParamInputGainValue(0, 6)}));
    // Type 0 takes the track out of the comparison, which leaves track 1 of recorder 0 free to
    // clash with the next one set.
    Track(0, 6, 0, 0, 0);
    Track(2, 7, 1, 3, 9); // a later recorder: the first track is blamed
    EXPECT_EQ(Blamed(rule(s)), (std::vector<CONFIGPARAM>{CfgAudioHelper::GetParamInputMonoValue(0, 1),
                                                          CfgAudioHelper::GetParamInputGainValue(0, 1)}));
    // Recorder index 2 now lies outside the count, so its gain of 9 is no longer compared,
    // although it is still stored.
    Put(s, {{CFG_PARAM_NB_RECORDER, 2}}); // beyond the recorders
    EXPECT_EQ(rule(s).GetCode(), 0);
    // Tracks without an input never conflict.
    Track(0, 0, 0, 11, 1);
    // Number 11 is the same on both tracks and the gains differ, but type 0 means there is no
    // shared source.
    Track(1, 0, 0, 11, 2);
    EXPECT_EQ(rule(s).GetCode(), 0);
}

TEST_F(Audio, MixRefusedWhereTheConfigurationCannotCarryIt)
{
    using Rule = Result (*)(const CConfigControl&);
    struct Case
    {
        const char* name;
        Rule rule;
        std::int32_t code;
        // Brings in the one condition that the rule looks for, on top of the layout from
        // Configure.
        std::function<void(CConfigControl&)> setUp;
    };
    // The bitrate is 251, just above the limit of 250. The 6U row sets no chassis because
    // Configure already stores type 8, whereas the 4U row replaces it with 7.
    Case const cases[] = {
        {"SHV-8K", &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSHV8K, 15296,
         [](CConfigControl& c) { Put(c, {{CFG_PARAM_VIDEO_MODE, 5}}); }},
        {"live mode", &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDoramLive, 15167,
         [](CConfigControl& c) { Put(c, {{CFG_PARAM_DORAM_MODE, 1}}); }},
        {"GV4 1080p above 250", &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithGv41080pAndBitrateAbove250Mbps,
         15290,
         [](CConfigControl& c) {
             SetCodecType(c, 2);
             Put(c, {{CFG_PARAM_VIDEO_MODE, 3}, {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, 251}});
         }},
        {"UHD-4K on four streams, Wz3-4U", &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSomeUhdtv4KOn4StreamsConfigurations,
         15201, [](CConfigControl& c) { Put(c, {{CFG_PARAM_VIDEO_MODE, 4}, {CFG_PARAM_CHASSIS_TYPE, 7}}); }},
        {"UHD-4K on four streams, Wz3-6U", &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSomeUhdtv4KOn4StreamsConfigurations,
         15201, [](CConfigControl& c) { Put(c, {{CFG_PARAM_VIDEO_MODE, 4}}); }},
        {"dual play", &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDualPlayConfiguration, 15252,
         [](CConfigControl& c) { Put(c, {{CFG_PARAM_NB_RECORDER, 6}, {CFG_PARAM_NB_PLAYER, 6}}); }},
    };
    // Every rule goes through the same steps: no condition, the condition without the option, both
    // together, then fewer players. A refusal is expected only once the condition and the option
    // meet.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Video mode, chassis, codec type and channel counts are written again, so the condition
        // of one case does not reach the next.
        Configure(4, 2, 2);
        EXPECT_EQ(c.rule(s).GetCode(), 0) << "before the condition";
        c.setUp(s);
        EXPECT_EQ(c.rule(s).GetCode(), 0) << "no player has the option";
        Put(s, {{Mix(1), 1}});
        Result const r = c.rule(s);
        EXPECT_EQ(r.GetCode(), c.code);
        EXPECT_EQ(Blamed(r), std::vector<CONFIGPARAM>{Mix(1)});
        Put(s, {{CFG_PARAM_NB_PLAYER, 1}}); // the option of a player beyond the count
        // The dual play condition is itself made of channel counts, so lowering the player count
        // changes more than the reach of the option. Its result with one player is therefore not
        // checked here.
        if (c.code != 15252) {
            EXPECT_EQ(c.rule(s).GetCode(), 0);
        }
        // With no player left the option has nobody to apply to, and here dual play is checked as
        // well.
        Put(s, {{CFG_PARAM_NB_PLAYER, 0}});
        EXPECT_EQ(c.rule(s).GetCode(), 0);
    }
}

TEST_F(Audio, MixOnUhd4KNeedsMoreThanTheSmallestSixModuleLayout)
{
    auto const rule = &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSomeUhdtv4KOn4StreamsConfigurations;
    // One recorder and one player on chassis type 8, the value that Configure stores.
    Configure(4, 1, 1);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 4}, {Mix(0), 1}});
    EXPECT_EQ(rule(s).GetCode(), 0); // one recorder, one player, no camera
    // Only the camera count changes, from 0 to 2, and that alone turns the accepted layout into a
    // refused one.
    Put(s, {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 2}});
    EXPECT_EQ(rule(s).GetCode(), 15201);
    Put(s, {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0}, {CFG_PARAM_CHASSIS_TYPE, 12}});
    EXPECT_EQ(rule(s).GetCode(), 0); // no other chassis
    Put(s, {{CFG_PARAM_CHASSIS_TYPE, 7}});
    // Video mode 4 and the option of the first player are still stored here.
    SetCodecType(s, 2); // UHD-4K on GV4 is not on four streams
    EXPECT_EQ(rule(s).GetCode(), 0);
}

// The requirement runs the other way from the rules above: here a player is refused for lacking
// the option.
TEST_F(Audio, LongGopPlayoutNeedsMixOnEveryPlayer)
{
    auto const rule = &MixOnOneChannelValidator::ValidateMixOnOneChannelEnabledWithLongGopPlayout;
    Configure(4, 1, 2);
    Put(s, {{Mix(0), 1}});
    EXPECT_EQ(rule(s).GetCode(), 0); // intra codec active
    // The active codec moves from the first chip to the second, and from then on every configured
    // player needs the option.
    Put(s, {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0}, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1}});
    Result const r = rule(s);
    EXPECT_EQ(r.GetCode(), 15189);
    // Player 0 already has the option, so only player 1 is named.
    EXPECT_EQ(Blamed(r), std::vector<CONFIGPARAM>{Mix(1)});
    Put(s, {{Mix(1), 1}});
    EXPECT_EQ(rule(s).GetCode(), 0);
    // Without players there is nobody who could lack the option, so the rule passes.
    Put(s, {{CFG_PARAM_NB_PLAYER, 0}});
    EXPECT_EQ(rule(s).GetCode(), 0);
}

TEST_F(Audio, GainsRuleBlamesTheFirstTrackAnyLaterCopyDisagreesWith)
{
    // Against the plain definition: scan tracks in order, compare each with
    // every later one. Few inputs and gains make clashes frequent.
    Configure(8, 4, 1);
    // A fixed seed repeats the same rounds on every run. The raw engine output is reduced with %
    // because the standard fixes that sequence, whereas the results of its distributions may
    // differ between libraries.
    std::mt19937 random(12);
    int clashes = 0;
    // Odd rounds draw gains from 0 to 1 and even rounds from 0 to 2. In rounds 3, 7, 11 and so on
    // up to 39 the gain is then replaced by the input number, so ten of the forty rounds cannot
    // clash.
    for (int round = 0; round < 40; ++round) {
        struct Source
        {
            unsigned type, input, gain;
        };
        std::vector<Source> sources;
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned t = 0; t < 8; ++t) {
                // Values in a braced list are evaluated from left to right, so type, input and
                // gain take the same random numbers with every compiler.
                Source src{static_cast<unsigned>(random() % 3), static_cast<unsigned>(random() % 4),
                           static_cast<unsigned>(random() % (round % 2 ? 2 : 3))};
                if (round % 4 == 3)
                    src.gain = src.input; // one gain per input: no clash

                // All 4 x 8 tracks are written in each round, so nothing from the round before is
                // left. The local list mirrors the store in scan order.
                Track(r, t, src.type, src.input, src.gain);
                sources.push_back(src);
            }
        std::vector<CONFIGPARAM> expected;
        // The scan ends as soon as a blamed pair is recorded, so only the earliest clashing track
        // counts.
        for (std::size_t i = 0; i < sources.size() && expected.empty(); ++i) {
            if (sources[i].type == 0)
                continue;
            // Starting at i + 1 covers later tracks of the same recorder as well as those of the
            // following recorders.
            for (std::size_t j = i + 1; j < sources.size(); ++j)
                if (sources[j].type == sources[i].type && sources[j].input == sources[i].input &&
                    sources[j].gain != sources[i].gain) {
                    // The flat index is turned back into recorder and track: 13 becomes recorder
                    // 1, track 5. The 8 must match the tracks per channel configured above.
                    auto const r = static_cast<unsigned>(i / 8), t = static_cast<unsigned>(i % 8);
                    expected = {CfgAudioHelper::GetParamInputMonoValue(r, t),
                                CfgAudioHelper::GetParamInputGainValue(r, t)};
                    break;
                }
        }
        Result const got = AudioConfigurationValidator::ValidateAudioGainsOnReplicatedOutputs(s);
        EXPECT_EQ(got.GetCode(), expected.empty() ? 0 : 15261) << "round " << round;
        // When no clash is expected, the list is empty, so an accepted result must not name a
        // parameter either.
        EXPECT_EQ(Blamed(got), expected) << "round " << round;
        clashes += expected.empty() ? 0 : 1;
    }
    // Both bounds keep the random data meaningful: at least one round must clash and at least one
    // must not, or only one outcome would have been tested.
    EXPECT_GT(clashes, 0);
    EXPECT_LT(clashes, 40);
}

}  // namespace AudioRulesTestsCases
}  // namespace
