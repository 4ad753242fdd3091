// Who controls which channel: handing channels over, driving tests,
// secondary controllers, the users' ports and the remote counts.

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "ParameterStore/Config.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigControllersTestsCases {

using StoreTestSupport::Put;

namespace {

CONFIGPARAM P(CONFIGPARAM first, unsigned index)
{
    return static_cast<CONFIGPARAM>(first + index);
}

// Eight users with nothing played, driven or assigned.
struct Controllers : ::testing::Test
{
    void SetUp() override
    {
        for (unsigned u = 0; u < 8; ++u)
            Put(c, {{P(CFG_PARAM_PLAY_USER_1, u), 0}, {P(CFG_PARAM_CTRL_PLAY_USER_1, u), 0},
                    {P(CFG_PARAM_REC_USER_1, u), 0}, {P(CFG_PARAM_CTRL_REC_USER_1, u), 0},
                    {P(CFG_PARAM_RES_USER_1, u), 0}, {P(CFG_PARAM_COM_USER_1, u), 0}});
        for (unsigned k = 0; k < 6; ++k)
            Put(c, {{P(CFG_PARAM_RS422_RESOURCE_1, k), 0}, {P(CFG_PARAM_PLAY_CTRL_1, k), 0},
                    {P(CFG_PARAM_PLAY_SECONDARY_CTRL_1, k), 0}, {P(CFG_PARAM_REMOTE_CTRL_PLAY_1, k), 3},
                    {P(CFG_PARAM_REVERSIBILITY_CHANNEL_1, k), 0}});
        Put(c, {{CFG_PARAM_RS232_RESOURCE_1, 0}, {CFG_PARAM_RS232_RESOURCE_2, 0}, {CFG_PARAM_HXQ_ONOFF, 0},
                {CFG_PARAM_HXQ_ARKUVANE_ONLY, 0}});
    }
    unsigned V(CONFIGPARAM id) const { return c.GetIntegerParameterValue(id); }
    CConfig c;
};

} // namespace

TEST_F(Controllers, SwitchHandsAPlayerOrARecorderBetweenTwoUsers)
{
    // Player 2 played by users 1 and 3.
    Put(c, {{P(CFG_PARAM_PLAY_USER_1, 1), 0x4}, {P(CFG_PARAM_PLAY_USER_1, 3), 0x6},
            {P(CFG_PARAM_CTRL_PLAY_USER_1, 1), 0x4}, {P(CFG_PARAM_CTRL_PLAY_USER_1, 3), 0x2}});
    EXPECT_EQ(c.SwitchCtrl(2), 0);
    EXPECT_EQ(V(P(CFG_PARAM_CTRL_PLAY_USER_1, 1)), 0x0u);
    EXPECT_EQ(V(P(CFG_PARAM_CTRL_PLAY_USER_1, 3)), 0x6u);
    // Player 1 played by user 3 only: nothing written.
    EXPECT_EQ(c.SwitchCtrl(1), 1);
    EXPECT_EQ(V(P(CFG_PARAM_CTRL_PLAY_USER_1, 3)), 0x6u);

    // Highest played player bit 3 (P = 4): channel 5 is recorder 1.
    Put(c, {{P(CFG_PARAM_PLAY_USER_1, 3), 0xE}, {P(CFG_PARAM_REC_USER_1, 0), 0x2}, {P(CFG_PARAM_REC_USER_1, 6), 0x3},
            {P(CFG_PARAM_CTRL_REC_USER_1, 0), 0x2}, {P(CFG_PARAM_CTRL_REC_USER_1, 6), 0x1}});
    EXPECT_EQ(c.SwitchCtrl(5), 0);
    EXPECT_EQ(V(P(CFG_PARAM_CTRL_REC_USER_1, 0)), 0x0u);
    EXPECT_EQ(V(P(CFG_PARAM_CTRL_REC_USER_1, 6)), 0x3u);
    // Recorder 2 has one user only.
    EXPECT_EQ(c.SwitchCtrl(6), 1);

    // Shifts outside the word are refused, whatever they would reach.
    for (unsigned char channel : {32, 36, 200, 255})
        EXPECT_EQ(c.SwitchCtrl(channel), 1) << int(channel);
    // Every user plays up to bit 7 (P = 8): channel 3 lies before the
    // recorders, and with no second user it is not handed over.
    Put(c, {{P(CFG_PARAM_PLAY_USER_1, 7), 0x80}});
    EXPECT_EQ(c.SwitchCtrl(3), 1);
}

TEST_F(Controllers, DrivingAndSecondaryControllers)
{
    Put(c, {{P(CFG_PARAM_PLAY_USER_1, 2), 0x3}, {P(CFG_PARAM_CTRL_PLAY_USER_1, 2), 0x2},
            {P(CFG_PARAM_RES_USER_1, 2), 0x2}, {P(CFG_PARAM_PLAY_USER_1, 4), 0x4},
            {P(CFG_PARAM_CTRL_PLAY_USER_1, 4), 0x4}, {P(CFG_PARAM_RES_USER_1, 4), 0x1}});
    EXPECT_TRUE(c.IsCtrlOnRemote(1));
    EXPECT_FALSE(c.IsCtrlOnRemote(0));
    EXPECT_FALSE(c.IsCtrlOnRemote(2));
    EXPECT_TRUE(c.IsCtrlOnRes(2, 0x1));
    EXPECT_TRUE(c.IsCtrlOnPlayer(2));
    EXPECT_FALSE(c.IsCtrlOnPlayer(3));
    EXPECT_FALSE(c.IsCtrlOnPlayer(200));
    EXPECT_TRUE(c.IsPlayerOnRemote(0));
    EXPECT_FALSE(c.IsPlayerOnRemote(2));
    EXPECT_FALSE(c.IsPlayerOnRemote(5));
    EXPECT_FALSE(c.IsUserCtrlOnRes(8, 1, 0x2));
    // Player 0 is played by user 2 but not driven by it.
    EXPECT_TRUE(c.IsSecondaryCtrlOnAny(0x1));
    EXPECT_FALSE(c.IsSecondaryCtrlOnAny(0x6));

    // Player 1: controller on port 0, secondary controller on port 3.
    Put(c, {{P(CFG_PARAM_PLAY_CTRL_1, 1), 1}, {P(CFG_PARAM_PLAY_SECONDARY_CTRL_1, 1), 4},
            {P(CFG_PARAM_PLAY_PORT_1, 1), 0}, {P(CFG_PARAM_PLAY_SECONDARY_PORT_1, 1), 3}});
    unsigned char primary = 0, secondary = 0;
    EXPECT_FALSE(c.IsSecondaryCtrlOnPGM(1, primary, secondary));  // port 3 belongs to nobody
    EXPECT_EQ(primary, 0);
    Put(c, {{P(CFG_PARAM_COM_USER_1, 5), 0x8}});
    EXPECT_TRUE(c.IsSecondaryCtrlOnPGM(1, primary, secondary));
    EXPECT_EQ(primary, 2);  // the remote user that plays player 1
    EXPECT_EQ(secondary, 5);
    Put(c, {{P(CFG_PARAM_COM_USER_1, 6), 0x1}, {P(CFG_PARAM_COM_USER_1, 7), 0x8}});
    EXPECT_TRUE(c.IsSecondaryCtrlOnPGM(1));
    EXPECT_TRUE(c.IsSecondaryCtrlOnPGM(1, primary, secondary));
    EXPECT_EQ(primary, 6);  // the last user that matched
    EXPECT_EQ(secondary, 7);
    Put(c, {{P(CFG_PARAM_PLAY_SECONDARY_CTRL_1, 1), 0}});
    EXPECT_FALSE(c.IsSecondaryCtrlOnPGM(1));
    EXPECT_FALSE(c.IsSecondaryCtrlOnPGM(6));

    // Recorder 11, the last one, with its secondary port held by user 0.
    Put(c, {{P(CFG_PARAM_REC_CTRL_1, 11), 1}, {P(CFG_PARAM_REC_SECONDARY_CTRL_1, 11), 2},
            {P(CFG_PARAM_REC_PORT_1, 11), 31}, {P(CFG_PARAM_REC_SECONDARY_PORT_1, 11), 40}});
    EXPECT_FALSE(c.IsSecondaryCtrlOnREC(11, primary, secondary));  // port 40 is no bit
    Put(c, {{P(CFG_PARAM_REC_SECONDARY_PORT_1, 11), 4}, {P(CFG_PARAM_COM_USER_1, 0), 0x10}});
    primary = secondary = 0;
    EXPECT_TRUE(c.IsSecondaryCtrlOnREC(11, primary, secondary));
    EXPECT_EQ(primary, 255);
    EXPECT_EQ(secondary, 0);
    EXPECT_FALSE(c.IsSecondaryCtrlOnREC(12, primary, secondary));
}

TEST_F(Controllers, PortsOfAUser)
{
    struct Case
    {
        unsigned ports, rs422Resource0, rs232Resource0, remoteFlags;
        int mainCom;
        int forResource1, forResource2, forResource8;
    };
    const Case cases[] = {
        {0x00, 1, 1, 0, -1, -1, -1, -1},
        {0x40, 0, 1, 0, 6, 0, -1, -1},   // only RS-232 port 0
        {0x40, 0, 0, 0, -1, 0, -1, -1},
        {0x01, 1, 0, 2, 0, 0, 0, -1},    // RS-422 port 0, a remote user
        {0x01, 9, 1, 0, -1, 0, -1, 0},   // resource 9 is no main port
        {0x81, 0, 0, 0, -1, 0, -1, -1},
    };
    for (const Case& k : cases) {
        Put(c, {{P(CFG_PARAM_COM_USER_1, 4), k.ports}, {CFG_PARAM_RS422_RESOURCE_1, k.rs422Resource0},
                {CFG_PARAM_RS232_RESOURCE_1, k.rs232Resource0}, {P(CFG_PARAM_RES_USER_1, 4), k.remoteFlags}});
        EXPECT_EQ(c.GetMainComForUser(4), k.mainCom) << k.ports;
        EXPECT_EQ(c.GetUserComForRes(4, 1), k.forResource1) << k.ports;
        EXPECT_EQ(c.GetUserComForRes(4, 16384), k.forResource1) << k.ports;
        EXPECT_EQ(c.GetUserComForRes(4, 2), k.forResource2) << k.ports;
        EXPECT_EQ(c.GetUserComForRes(4, 8), k.forResource8) << k.ports;
        EXPECT_EQ(c.GetUserComForRes(4, 3), -1);
    }
    Put(c, {{P(CFG_PARAM_COM_USER_1, 4), 0x80}});
    EXPECT_EQ(c.GetUserComForRes(4, 4), 1);  // RS-232 port 1
    EXPECT_EQ(c.GetMainPortAndController(4), (std::pair<std::uint8_t, std::uint32_t>{255, 0}));
    Put(c, {{P(CFG_PARAM_COM_USER_1, 4), 0x24}, {P(CFG_PARAM_RS422_RESOURCE_1, 2), 7}});
    EXPECT_EQ(c.GetMainPortAndController(4), (std::pair<std::uint8_t, std::uint32_t>{2, 7}));
    EXPECT_EQ(c.GetUserFromDsp(5), 4);
    EXPECT_EQ(c.GetUserFromDsp(0), -1);
    EXPECT_EQ(c.GetUserFromDsp(200), -1);
    for (unsigned char user : {8, 255}) {
        EXPECT_EQ(c.GetMainComForUser(user), -1);
        EXPECT_EQ(c.GetUserComForRes(user, 1), -1);
        EXPECT_EQ(c.GetMainPortAndController(user).first, 255);
    }
}

TEST_F(Controllers, RemoteCounts)
{
    struct Case
    {
        unsigned remotePorts, players, remotePlayers;
        bool arkuvane, pyv;
        unsigned withPlayers, withArkuvane, activable;
    };
    const Case cases[] = {
        {3, 2, 2, true, true, 2, 3, 3},
        {3, 2, 2, false, true, 2, 2, 2},
        {6, 6, 6, false, true, 6, 6, 4},
        {6, 6, 6, false, false, 6, 6, 0},
        {2, 0, 0, false, true, 0, 0, 0},
        {6, 6, 3, false, true, 3, 6, 4},
    };
    for (const Case& k : cases) {
        for (unsigned p = 0; p < 6; ++p)
            Put(c, {{P(CFG_PARAM_RS422_RESOURCE_1, p), p < k.remotePorts ? 1u : 3u},
                    {P(CFG_PARAM_PLAY_CTRL_1, p), p < k.remotePlayers ? 1u : 2u}});
        Put(c, {{CFG_PARAM_NB_PLAYER, k.players}, {CFG_PARAM_HXQ_ONOFF, k.arkuvane},
                {CFG_PARAM_HXQ_ARKUVANE_ONLY, k.arkuvane}});
        // Base configuration 4 is outside the PYV mode.
        Put(c, {{CFG_PARAM_BASE_CONFIG, k.pyv ? 0u : 4u}});
        ASSERT_EQ(c.IsModePyv(), k.pyv);
        EXPECT_EQ(c.GetRemoteCountWrtRS422PortsAndPlayers(), k.withPlayers) << k.remotePorts << k.players;
        EXPECT_EQ(c.GetRemoteCountWrtRS422PortsPlayersAndArkuvaneController(), k.withArkuvane);
        EXPECT_EQ(c.GetMaxActivableRemoteCount(), k.activable);
        EXPECT_EQ(c.GetNbPlayAvailableForRemote(), std::min(k.remotePlayers, k.players));
    }
    // A player count beyond the six players of the server reads only those.
    Put(c, {{CFG_PARAM_NB_PLAYER, 200}});
    EXPECT_LE(c.GetNbPlayAvailableForRemote(), 6);
    EXPECT_EQ(c.GetRs422PortCount(), 6u);

    Put(c, {{P(CFG_PARAM_RES_USER_1, 0), 0x2}, {P(CFG_PARAM_RES_USER_1, 7), 0x3}, {P(CFG_PARAM_RES_USER_1, 3), 0x1}});
    EXPECT_EQ(c.GetRemoteCountInResourceUserMask(), 2);
}

TEST_F(Controllers, FirstPlayerOfAUser)
{
    // A remote user that drives player 1, whose remote setting allows play
    // only.
    Put(c, {{P(CFG_PARAM_RES_USER_1, 2), 0x2}, {P(CFG_PARAM_CTRL_PLAY_USER_1, 2), 0x2},
            {P(CFG_PARAM_REMOTE_CTRL_PLAY_1, 1), 2}, {P(CFG_PARAM_PLAY_USER_1, 2), 0x30}});
    EXPECT_EQ(c.GetUserFirstCtrl(8), -1);
    EXPECT_EQ(c.GetUserNumFirstPlay(8), -1);
    EXPECT_EQ(c.GetUserFirstCtrl(2), -2);
    EXPECT_EQ(c.GetUserNumFirstCtrl(2), -2);
    EXPECT_EQ(c.GetUserFirstCtrlPlay(2), 2);
    EXPECT_EQ(c.GetUserNumFirstCtlPlay(2), 1);
    EXPECT_EQ(c.GetUserFirstPlay(2), 0x10);
    EXPECT_EQ(c.GetUserNumFirstPlay(2), 4);
    EXPECT_EQ(c.GetUserCtrl(2), 0);
    // Not a remote user: the remote setting does not matter.
    Put(c, {{P(CFG_PARAM_RES_USER_1, 2), 0x1}});
    EXPECT_EQ(c.GetUserFirstCtrl(2), 2);
    EXPECT_EQ(c.GetUserCtrl(2), 0x2);
    // Bits beyond the six players never qualify.
    Put(c, {{P(CFG_PARAM_CTRL_PLAY_USER_1, 2), 0xC0}, {P(CFG_PARAM_PLAY_USER_1, 2), 0xC0}});
    EXPECT_EQ(c.GetUserFirstCtrl(2), -2);
    EXPECT_EQ(c.GetUserFirstPlay(2), -2);
    EXPECT_EQ(c.GetUserCtrl(2), 0);
    EXPECT_EQ(c.GetUserCtrl(9), 0);
}

TEST_F(Controllers, SplitAndTakeRefusals)
{
    Put(c, {{CFG_PARAM_NB_PLAYER, 4}});
    // Checked before the codec layout is read.
    EXPECT_FALSE(c.CheckTakeAllowedForPlayers(1, 1));
    EXPECT_FALSE(c.CheckTakeAllowedForPlayers(0, 4));
    EXPECT_FALSE(c.CheckTakeAllowedForPlayers(4, 0));
    EXPECT_FALSE(c.CheckSplitAllowedForSuccessivePlayer(3));
    EXPECT_FALSE(c.CheckSplitAllowedForSuccessivePlayer(255));
    // A damaged count never reaches past the six players.
    Put(c, {{CFG_PARAM_NB_PLAYER, 100}});
    EXPECT_FALSE(c.CheckSplitAllowedForSuccessivePlayer(5));
    EXPECT_FALSE(c.CheckTakeAllowedForPlayers(0, 7));
}

}  // namespace ConfigControllersTestsCases
}  // namespace
