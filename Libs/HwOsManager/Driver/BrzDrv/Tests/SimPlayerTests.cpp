// Players and video outputs against the simulated microcode's player
// family: what each unit received, read through the command's record, and
// the information blocks it publishes.
#include "SimMicrocodeFixture.h"

#include <BrzPly.h>

#include <gtest/gtest.h>

#include <cstring>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SimPlayerTestsCases {

namespace {

using SimPlayerTest = MicrocodeTest::SimMicrocodeFixture;

// The using declaration makes Put8 callable from the tests, which place raw parameter bytes in the
// mailbox and then post a command with SendCmd.
struct Probe : cBrzBase {
    using cBrzBase::Put8;
};

// Two players are driven with different values, so a command filed under the wrong unit shows.
// Each record is looked up by unit and command number and read through the parameter structure of
// that command.
TEST_F(SimPlayerTest, EachUnitKeepsWhatItWasSentInTheRecordsLayout)
{
    cBrzPly two(2);
    cBrzPly five(5);
    const WzMachineId mach(0x01020304u);
    two.Speed(-3, 4);
    five.Speed(7, 8);
    two.Limit(0x100, 0x200, 5, 6);
    two.Step(0x10, 0x20, 0, true);
    two.Live(mach, 0x0506, 0x0708090Au, 0x11121314u);
    // No two arguments of this call are equal, so a field filled from a neighbouring argument
    // cannot pass the checks on the jump record.
    two.JumpPriority(mach, 0x2222, 0x33, 1, 0x44, 0x55, 0x66, 0x77, 8, 9, 10, 3, 4, -5, 0x1414, 0x15151515, 16,
                     0x17171717, 18, 0x19191919, 20);
    two.TcConfig(eTcEmbed(0x11), eTcEmbed(0x22), 7, true, 8, 3);

    const auto speed2 = players.PlayerRecord<PLAYER_SPEED_COMMAND_PARAMS>(2, 51);
    const auto speed5 = players.PlayerRecord<PLAYER_SPEED_COMMAND_PARAMS>(5, 51);
    ASSERT_TRUE(speed2 && speed5);
    // The unary plus hands the macro a promoted copy: no reference is bound to the field itself,
    // and byte-sized fields print as numbers when a check fails.
    EXPECT_EQ(+speed2->channel, 2);
    EXPECT_EQ(+speed2->speedNumerator, -3);
    EXPECT_EQ(+speed2->speedDenominator, 4);
    EXPECT_EQ(+speed5->channel, 5);
    EXPECT_EQ(+speed5->speedNumerator, 7);
    EXPECT_EQ(+speed5->speedDenominator, 8);

    const auto limit = players.PlayerRecord<PLAYER_LIMIT_COMMAND_PARAMS>(2, 54);
    ASSERT_TRUE(limit);
    // The record does not follow the argument order: the last argument, 6, comes first here and
    // the 5 before it goes to type.
    EXPECT_EQ(+limit->bfap, 6);
    EXPECT_EQ(+limit->in, 0x100u);
    EXPECT_EQ(+limit->out, 0x200u);
    EXPECT_EQ(+limit->type, 5);

    const auto step = players.PlayerRecord<PLAYER_STEP_COMMAND_PARAMS>(2, 55);
    ASSERT_TRUE(step);
    // A third argument of 0 is sent as -1, not as 0.
    EXPECT_EQ(+step->dir, -1);
    EXPECT_EQ(+step->dec, 0x20);
    EXPECT_EQ(+step->step, 0x10u);
    EXPECT_EQ(+step->intg, 1);

    const auto live = players.PlayerRecord<PLAYER_LIVE_COMMAND_PARAMS>(2, 52);
    ASSERT_TRUE(live);
    EXPECT_EQ(+live->machine, 0x01020304u);
    EXPECT_EQ(+live->sequence, 0x0506);
    EXPECT_EQ(+live->ess, 0x0708090Au);
    EXPECT_EQ(+live->nnFld, 0x11121314u);

    const auto jump = players.PlayerRecord<PLAYER_JUMP_COMMAND_PARAMS>(2, 53);
    ASSERT_TRUE(jump);
    EXPECT_EQ(+jump->machine, 0x01020304u);
    EXPECT_EQ(+jump->sequence, 0x2222);
    EXPECT_EQ(+jump->f7, 0x33u);
    EXPECT_EQ(+jump->field, 0x44u);
    EXPECT_EQ(+jump->isTrain, 1);
    EXPECT_EQ(+jump->priority, 3);
    EXPECT_EQ(+jump->sdtiPriority, 4);
    EXPECT_EQ(+jump->f29, -5);
    EXPECT_EQ(+jump->f49, 0x19191919u);

    const auto tc = players.PlayerRecord<PLAYER_TC_CONF_COMMAND_PARAMS>(2, 70);
    ASSERT_TRUE(tc);
    EXPECT_EQ(+tc->f1, 8);
    // The last argument goes into the upper four bits: 3 gives 0x30, and this call has 0x04 set
    // beside it. The video output's TcConfig, also called with true, leaves the lower four bits
    // clear (5 gives 0x50).
    EXPECT_EQ(+tc->f2, 0x34);
    EXPECT_EQ(+tc->f3, 7);
    EXPECT_EQ(+tc->embed, 0x11u);
    EXPECT_EQ(+tc->embed2, 0x22u);

    // Player 5 received only its audio set-up and its speed.
    EXPECT_EQ(players.PlayerCommands(5), (std::vector<std::uint8_t>{58, 51}));
    // Limit was called on player 2 alone, so nothing may be kept for player 5 under command 54.
    EXPECT_FALSE(players.PlayerParams(5, 54));
}

TEST_F(SimPlayerTest, ANewPlayerSetsUnityGainOnEveryChannel)
{
    cBrzPly ply(7);
    const auto gains = players.PlayerParams(7, 58);
    ASSERT_TRUE(gains);
    // This Call is filled by hand just to use its readers. Their offsets count from the start of
    // the mailbox, while params begins behind the four header bytes, so U8(4) reads params[0].
    Sim::Microcode::Call call;
    call.params = *gains;
    EXPECT_EQ(call.U8(4), 7);
    // One mask bit per channel: a new player marks all 32 gains as changed.
    EXPECT_EQ(call.U32(8), 0xFFFFFFFFu);
    for (unsigned channel = 0; channel < 32; ++channel)
        EXPECT_EQ(call.U32(12 + 4 * channel), 0x01000000u) << channel;
    // The same gains again send nothing; one changed channel sends its slot.
    unsigned int same[32];
    for (auto& g : same)
        g = 0x01000000u;
    // The player compares with the gains it sent last, so the count of commands 58 stays at the
    // one from construction.
    ply.ScaleAudioChannels(same);
    EXPECT_EQ(microcode.RecordsOf(58).size(), 1u);
    same[5] = 0x00800000u;
    ply.ScaleAudioChannels(same);
    ASSERT_EQ(microcode.RecordsOf(58).size(), 2u);
    // Channel 5 alone changed, so the mask is 1 << 5 = 0x20 and its gain stands at 12 + 4 * 5 =
    // 32.
    EXPECT_EQ(microcode.RecordsOf(58).back().U32(8), 0x20u);
    EXPECT_EQ(microcode.RecordsOf(58).back().U32(32), 0x00800000u);
}

TEST_F(SimPlayerTest, VideoOutputsKeepTheirTimecodeSetUp)
{
    cBrzPh out(31);
    EXPECT_TRUE(out.TcConfig(eTcEmbed(0x41), eTcEmbed(0x42), 9, true, 2, 5));
    const auto tc = players.OutputRecord<PHYSICAL_CHNL_CONFIGURE_TIMECODE_COMMAND_PARAMS>(31, 25);
    ASSERT_TRUE(tc);
    EXPECT_EQ(+tc->channel, 31);
    EXPECT_EQ(+tc->f1, 2);
    EXPECT_EQ(+tc->f2, 0x50);
    EXPECT_EQ(+tc->f3, 9);
    EXPECT_EQ(+tc->embed, 0x41);
    EXPECT_EQ(+tc->embed2, 0x42);
    out.EnableOsd(1, 0, 1);
    const auto osd = players.OutputParams(31, 179);
    ASSERT_TRUE(osd);
    // Index 1 of the parameters is mailbox offset 5, the byte after the unit number.
    EXPECT_EQ((*osd)[1], 2);
}

TEST_F(SimPlayerTest, TheMicrocodeRefusesUnitsBeyondItsRange)
{
    Probe module;
    struct Row {
        std::uint8_t cmd, unit;
        bool accepted;
    } rows[] = {{40, 23, true}, {40, 24, false}, {74, 0xFF, false}, {19, 31, true}, {179, 32, false}};
    // The rows sit on both sides of each limit: command 40 takes player 23 but not 24, and the
    // output commands take 31 but not 32.
    for (const Row& row : rows) {
        module.Put8(4, row.unit);
        EXPECT_EQ(module.SendCmd(row.cmd, false), row.accepted) << int(row.cmd) << "/" << int(row.unit);
        if (!row.accepted) {
            // SendCmd also returns false when no answer comes, so the status byte is checked to
            // show that the unit was the reason.
            EXPECT_EQ(module.Mailbox()[1], Sim::Microcode::UnitOutOfRange);
        }
    }
}

TEST_F(SimPlayerTest, InformationBlocksShowWhatTheMicrocodePublishes)
{
    cBrzPly ply(4);
    cBrzPh out(6);
    LOGICAL_PLAY_CHANNEL_INFOS player{};
    player.f4 = 0x12345678u;
    player.f32 = 3;
    player.f50 = 0x21;
    players.SetPlayerInfo(4, &player);
    PHYSICAL_VIDEO_CHANNEL_INFOS video{};
    video.f1 = 0x22;
    video.f2 = 0xCAFEu;
    players.SetOutputInfo(6, &video);
    // Infos() shows the published values directly, with no grab call between the publishing and
    // the reading.
    EXPECT_EQ(+ply.Infos()->f4, 0x12345678u);
    EXPECT_EQ(+ply.Infos()->f32, 3);
    EXPECT_EQ(+ply.Infos()->f50, 0x21);
    EXPECT_EQ(+out.Infos()->f1, 0x22);
    EXPECT_EQ(+out.Infos()->f2, 0xCAFEu);
}

} // namespace

}  // namespace SimPlayerTestsCases
}  // namespace
