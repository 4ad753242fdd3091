// Rebuilding the user configuration from the controllers of the channels,
// the edit-recorder ports, and the numbering of the codec modules' network
// ports.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "Dependencies/ServerHardware.h"
#include "ParameterStore/ConfigControl.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UserResetTestsCases {

using StoreTestSupport::Put;

namespace {

// Counts on the numbered parameters of a family having consecutive enum values. The index is
// zero-based, so index 2 on CFG_PARAM_RS422_RESOURCE_1 has to yield CFG_PARAM_RS422_RESOURCE_3.
CONFIGPARAM Member(CONFIGPARAM first, unsigned index)
{
    return static_cast<CONFIGPARAM>(first + index);
}

// First parameter of each per-user family. Start fills eight slots from each entry, so a family
// added here is also preset with leftovers and checked by the test that expects cleared slots.
constexpr CONFIGPARAM SlotFamilies[] = {CFG_PARAM_PLAY_USER_1,    CFG_PARAM_CTRL_PLAY_USER_1,
                                        CFG_PARAM_REC_USER_1,     CFG_PARAM_CTRL_REC_USER_1,
                                        CFG_PARAM_RES_USER_1,     CFG_PARAM_COM_USER_1,
                                        CFG_PARAM_HXQ_MODE_USER_1, CFG_PARAM_NB_CTRL_PLAY_USER_1};

// A store with no controller on any channel or port, every user slot
// holding leftovers of an earlier layout, and the given mode and counts.
struct UserLayout : ::testing::Test
{
    // Call this before Player, Recorder or Ports, because it writes 0 over the controllers and
    // port resources they set. It leaves the channels' port parameters alone, so a port number
    // only has a known value once Player or Recorder has written it.
    void Start(unsigned baseConfig, unsigned players, unsigned recorders)
    {
        Put(store, {{CFG_PARAM_BASE_CONFIG, baseConfig},
                    {CFG_PARAM_NB_PLAYER, players},
                    {CFG_PARAM_NB_RECORDER, recorders},
                    {CFG_PARAM_DUAL_PYV_ENABLED, 0},
                    {CFG_PARAM_CTRL_PYV_ZUB, 0},
                    {CFG_PARAM_HXQ_ONOFF, 0},
                    {CFG_PARAM_HXQ_ARKUVANE_ONLY, 0},
                    {CFG_PARAM_NB_HXQ_REMOTE, 0}});
        for (unsigned i = 0; i < 6; ++i)
            Put(store, {{Member(CFG_PARAM_PLAY_CTRL_1, i), 0},
                        {Member(CFG_PARAM_PLAY_SECONDARY_CTRL_1, i), 0},
                        {Member(CFG_PARAM_RS422_RESOURCE_1, i), 0}});
        for (unsigned j = 0; j < 12; ++j)
            Put(store, {{Member(CFG_PARAM_REC_CTRL_1, j), 0}, {Member(CFG_PARAM_REC_SECONDARY_CTRL_1, j), 0}});
        // The value 5 goes into all eight slots of each family, so a slot later read as 0 shows
        // that the rebuild cleared it rather than that it was never written.
        for (CONFIGPARAM family : SlotFamilies)
            for (unsigned u = 0; u < 8; ++u)
                Put(store, {{Member(family, u), 5}});
    }
    // The player number counts from 1 while the port counts from 0: Player(1, 3, 2) writes the
    // first player's parameters and means the port whose resource is CFG_PARAM_RS422_RESOURCE_3. A
    // number of 0 would wrap the unsigned subtraction.
    void Player(unsigned number, unsigned type, unsigned port)
    {
        Put(store, {{Member(CFG_PARAM_PLAY_CTRL_1, number - 1), type}, {Member(CFG_PARAM_PLAY_PORT_1, number - 1), port}});
    }
    void Recorder(unsigned number, unsigned type, unsigned port)
    {
        Put(store, {{Member(CFG_PARAM_REC_CTRL_1, number - 1), type}, {Member(CFG_PARAM_REC_PORT_1, number - 1), port}});
    }
    // Fills the resources from the first port onwards. A list shorter than six leaves the
    // remaining ports as they were, and one longer than six would write past the RS-422 family.
    void Ports(std::initializer_list<unsigned> resources)
    {
        unsigned port = 0;
        for (unsigned r : resources)
            Put(store, {{Member(CFG_PARAM_RS422_RESOURCE_1, port++), r}});
    }
    unsigned Get(CONFIGPARAM id) const { return store.GetIntegerParameterValue(id); }
    // Users count from 1 here, unlike the index Member takes, so Slot(family, 8) reads the last
    // slot.
    unsigned Slot(CONFIGPARAM family, unsigned user) const { return Get(Member(family, user - 1)); }
    // The reset is given a second store, and the tests read the results from the first. The two
    // are expected to agree afterwards, which the first test checks with Equals.
    void Rebuild() { store.ResetUserConfiguration(candidate); }

    CConfigControl store;
    CConfigControl candidate;
};

// Base configurations used by the tests. With 0 the remotes are expected to become users of their
// own; with 4 the remote settings are expected to be cleared.
constexpr unsigned RemoteMode = 0;
constexpr unsigned NoRemoteMode = 4;

} // namespace

TEST_F(UserLayout, OnePlayerOnAnEditController)
{
    Start(NoRemoteMode, 1, 1);
    Player(1, 3, 2);
    Rebuild();
    // Port 2 is zero-based, so the third resource changes. Controller type 3 maps to resource 9,
    // as in the table of ControllerFlagsOfEveryType.
    EXPECT_EQ(Get(CFG_PARAM_RS422_RESOURCE_3), 9u);
    // Combines 0x1, the flag of controller type 3, with 0x38, which the first user gets on top.
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 1), 0x39u);
    // The low bits mark the port: port 2 gives 1 << 2 = 0x4. The added 0x40 is expected on the
    // first user and is absent from the later users checked in this file.
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 1), 0x44u);
    // This slot is a bit mask of players with player 1 in bit 0, whereas the NB_CTRL_PLAY slot
    // below holds their count.
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 1), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_PLAY_USER_1, 1), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_NB_CTRL_PLAY_USER_1, 1), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 1), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_REC_USER_1, 1), 0u);
    EXPECT_EQ(Get(CFG_PARAM_PLAY_CTRLED_BY_1), 0u);
    EXPECT_EQ(Get(CFG_PARAM_NB_USER), 1u);
    EXPECT_EQ(Get(CFG_PARAM_MINIMUM_NB_USER), 1u);
    EXPECT_EQ(Get(CFG_PARAM_MAXIMUM_NB_USER), 1u);
    // The rest of the slots are cleared; 7 and 8 keep all recorders.
    for (unsigned u = 2; u <= 6; ++u) {
        EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, u), 0u) << u;
        EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, u), 0u) << u;
    }
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 7), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 8), 1u);
    // Both stores end up with the same configuration.
    EXPECT_TRUE(store.Equals(candidate));
}

TEST_F(UserLayout, ARecorderOnlyControllerIsAnUncountedUser)
{
    Start(NoRemoteMode, 1, 1);
    Recorder(1, 5, 1);
    Rebuild();
    EXPECT_EQ(Get(CFG_PARAM_RS422_RESOURCE_2), 2u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 1), 0u);
    EXPECT_EQ(Slot(CFG_PARAM_NB_CTRL_PLAY_USER_1, 1), 0u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_REC_USER_1, 1), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 1), 0x4u | 0x38u);
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 1), 0x2u | 0x40u);
    // The user appears in the maximum but not in the minimum, because its controller drives a
    // recorder and no player.
    EXPECT_EQ(Get(CFG_PARAM_MINIMUM_NB_USER), 0u);
    EXPECT_EQ(Get(CFG_PARAM_MAXIMUM_NB_USER), 1u);
}

TEST_F(UserLayout, NoPlayerAndNoRecorderClearsEverySlot)
{
    Start(NoRemoteMode, 0, 0);
    Rebuild();
    for (unsigned u = 1; u <= 6; ++u)
        for (CONFIGPARAM family : SlotFamilies) {
            // The count family is left out of the check, so this test makes no statement about
            // what the reset leaves there.
            if (family != CFG_PARAM_NB_CTRL_PLAY_USER_1) {
                EXPECT_EQ(Slot(family, u), 0u) << family << " user " << u;
            }
        }
    EXPECT_EQ(Get(CFG_PARAM_MAXIMUM_NB_USER), 0u);
    EXPECT_EQ(Get(CFG_PARAM_MINIMUM_NB_USER), 0u);
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 7), 0u);
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 8), 0u);
    // Slots 7 and 8 are expected to keep resource 1 even when their recorder mask is empty, so
    // they differ from the six slots cleared above.
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 7), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 8), 1u);
}

TEST_F(UserLayout, PlayerDefaultRecorders)
{
    Start(NoRemoteMode, 4, 2);
    Rebuild();
    std::vector<unsigned> defaults;
    for (unsigned i = 0; i < 4; ++i)
        defaults.push_back(Get(Member(CFG_PARAM_PLAY_DEFAULT_REC_1, i)));
    // Default recorders are zero-based and stop at the last one: with two recorders, player 1 gets
    // 0, player 2 gets 1, and players 3 and 4 stay at 1 instead of pointing past the end.
    EXPECT_EQ(defaults, (std::vector<unsigned>{0, 1, 1, 1}));
}

TEST_F(UserLayout, FourRemotePlayersAreSpreadOverTwoRemotes)
{
    Start(RemoteMode, 4, 2);
    Ports({1, 1, 0, 0, 0, 0});
    Put(store, {{CFG_PARAM_NB_REMOTE, 2}, {CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 0}, {CFG_PARAM_VIDEO_MODE, 3}});
    for (unsigned p = 1; p <= 4; ++p)
        Player(p, 1, 0);
    Rebuild();
    // The masks below assume an even split of two players per remote. If the rebuild left 1 here
    // the split would be another one, so the test stops instead of reporting misleading mask
    // failures.
    ASSERT_NE(Get(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 1), 0x3u);
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 1), 0x1u | 0x40u);
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 1), 0x2u | 0x38u);
    // 0xC is bits 2 and 3, so players 3 and 4 belong to the second remote, while 0x3 above gives
    // players 1 and 2 to the first.
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 2), 0xCu);
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 2), 0x2u);
    // The second user gets 0x20 beside the remote's flag 0x2, where the first user gets the whole
    // 0x38.
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 2), 0x2u | 0x20u);
    EXPECT_EQ(Get(CFG_PARAM_MINIMUM_NB_USER), 2u);
    EXPECT_EQ(Get(CFG_PARAM_NB_USER), 2u);
    // The loop runs past the four configured players to make sure that the last two entries hold
    // 0.
    for (unsigned p = 0; p < 6; ++p)
        EXPECT_EQ(Get(Member(CFG_PARAM_REMOTE_CTRL_PLAY_1, p)), p < 4 ? 3u : 0u) << p;
}

TEST_F(UserLayout, ASingleRemoteDrivesAtMostTheFirstThreePlayers)
{
    Start(RemoteMode, 4, 1);
    Ports({1, 0, 0, 0, 0, 0});
    Put(store, {{CFG_PARAM_NB_REMOTE, 1}});
    // Only players 3 and 4 are given controller type 1; Start left players 1 and 2 at 0. The
    // expected mask 0x7 nevertheless covers players 1 to 3, so it does not simply mirror the
    // channels' controller types, and player 4 stays out.
    Player(3, 1, 0);
    Player(4, 1, 0);
    Rebuild();
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 1), 0x7u);
    EXPECT_EQ(Slot(CFG_PARAM_NB_CTRL_PLAY_USER_1, 1), 3u);
}

TEST_F(UserLayout, OutsideRemoteModeTheRemoteSettingsAreCleared)
{
    Start(NoRemoteMode, 2, 1);
    // Preset to a non-zero value so that reading 0 afterwards proves the reset wrote these
    // parameters.
    Put(store, {{CFG_PARAM_REMOTE_CTRL_PLAY_1, 3}, {CFG_PARAM_REMOTE_CTRL_PLAY_2, 3}});
    Player(1, 1, 0);
    Rebuild();
    EXPECT_EQ(Get(CFG_PARAM_REMOTE_CTRL_PLAY_1), 0u);
    EXPECT_EQ(Get(CFG_PARAM_REMOTE_CTRL_PLAY_2), 0u);
    // No remote pass: the player of type 1 is a user of pass 2's kind only
    // if it has recorders; alone it creates none.
    EXPECT_EQ(Get(CFG_PARAM_MAXIMUM_NB_USER), 0u);
}

TEST_F(UserLayout, ANinthUserIsDroppedAndNotCounted)
{
    // Six players each on its own port and controller, and three recorders
    // on other controllers of the first three ports: nine users.
    Start(NoRemoteMode, 6, 3);
    // The types differ from each other and from the recorders' types 2, 4 and 10 below. Port 0,
    // for example, carries player type 3 and recorder type 2, so the two cannot merge into one
    // user.
    unsigned const playerTypes[6] = {3, 5, 6, 7, 9, 12};
    for (unsigned p = 1; p <= 6; ++p)
        Player(p, playerTypes[p - 1], p - 1);
    Recorder(1, 2, 0);
    Recorder(2, 4, 1);
    Recorder(3, 10, 2);
    Rebuild();
    // Nine candidates meet eight slots, so the counts must stop at 8 rather than report a user
    // that has no slot.
    EXPECT_EQ(Get(CFG_PARAM_MAXIMUM_NB_USER), 8u);
    EXPECT_EQ(Get(CFG_PARAM_MINIMUM_NB_USER), 8u);
    EXPECT_EQ(Get(CFG_PARAM_NB_USER), 8u);
    // Users 7 and 8 are the first two recorder-only controllers.
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_REC_USER_1, 7), 0x1u);
    // The mask 0x2 is recorder 2, and the port mask 0x2 below is its port 1. The third recorder's
    // controller is the one that finds no slot.
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_REC_USER_1, 8), 0x2u);
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 8), 0x2u);
}

TEST_F(UserLayout, EmptyAndExtraUsers)
{
    // Port 2 is declared for a controller with no channel on it: an empty
    // user. Port 1 holds a controller of resource 6 no user took: an extra,
    // uncounted slot after the users.
    Start(RemoteMode, 1, 12);
    Ports({0, 6, 7, 0, 0, 0});
    Rebuild();
    // The empty user comes first although its port has the higher number. Resource 7 gives flag
    // 0x400 and port 2 gives mask 0x4.
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 1), 0x400u);
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 1), 0x4u);
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 1), 0u);
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 2), 0x80u);
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 2), 0x2u);
    // The extra slot is given all twelve recorders, one bit each, whereas the empty user above has
    // none.
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 2), 0xFFFu);
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 3), 0u);
    // Two slots are filled but both counts stay at 1, because the extra slot is not counted.
    EXPECT_EQ(Get(CFG_PARAM_MINIMUM_NB_USER), 1u);
    EXPECT_EQ(Get(CFG_PARAM_MAXIMUM_NB_USER), 1u);
    // Twelve recorders: all of them for users 7 and 8.
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 7), 0xFFFu);
    EXPECT_EQ(Slot(CFG_PARAM_REC_USER_1, 8), 0xFFFu);
}

TEST_F(UserLayout, ControllerFlagsOfEveryType)
{
    // One player on port 3 for each controller type: the port's resource
    // and the user's flags (0x38 for the first user).
    const unsigned resources[13] = {0, 1, 6, 9, 7, 2, 3, 4, 4, 5, 5, 5, 8};
    const unsigned flags[13] = {0, 0x2, 0x80, 0x1, 0x400, 0x4, 0x40, 0x200, 0x2000, 0x100, 0x1000, 0x4000, 0x800};
    for (unsigned type = 2; type <= 12; ++type) {
        // The same stores serve all the rounds, so the layout is set up afresh to keep the
        // previous type's controller and slots out of the next round.
        Start(NoRemoteMode, 1, 1);
        Player(1, type, 3);
        Rebuild();
        EXPECT_EQ(Get(CFG_PARAM_RS422_RESOURCE_4), resources[type]) << type;
        EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 1), flags[type] | 0x38u) << type;
        // Port 3 gives 1 << 3 = 0x8, and the first user's 0x40 is added. The value does not depend
        // on the controller type.
        EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 1), 0x48u) << type;
    }
}

TEST_F(UserLayout, HighFrameRateUserComesAfterTheRemotes)
{
    Start(RemoteMode, 4, 1);
    Ports({1, 1, 1, 0, 0, 0});
    Put(store, {{CFG_PARAM_NB_REMOTE, 3},
                {CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 0},
                {CFG_PARAM_VIDEO_MODE, 3},
                {CFG_PARAM_HXQ_ONOFF, 1},
                {CFG_PARAM_HXQ_ARKUVANE_ONLY, 1},
                {CFG_PARAM_NB_HXQ_REMOTE, 1}});
    for (unsigned p = 1; p <= 4; ++p)
        Player(p, 1, 0);
    Rebuild();
    // One of the three remotes serves the high frame rate.
    EXPECT_EQ(Get(CFG_PARAM_NB_REMOTE), 2u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 1), 0x3u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 2), 0xCu);
    EXPECT_EQ(Slot(CFG_PARAM_RES_USER_1, 3), 2u);
    // The two remaining remotes come first, so the third port with resource 1 goes to user 3, with
    // port mask 1 << 2 = 0x4 and no players.
    EXPECT_EQ(Slot(CFG_PARAM_COM_USER_1, 3), 0x4u);
    EXPECT_EQ(Slot(CFG_PARAM_HXQ_MODE_USER_1, 3), 1u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 3), 0u);
    EXPECT_EQ(Get(CFG_PARAM_MINIMUM_NB_USER), 3u);
    // The high frame rate user counts towards the minimum and maximum but not here, so the value
    // matches the two ordinary remotes.
    EXPECT_EQ(Get(CFG_PARAM_NB_USER), 2u);
    EXPECT_EQ(Get(CFG_PARAM_MAXIMUM_NB_USER), 3u);
}

TEST_F(UserLayout, AnEditRecorderControllerDrivesItsRecorder)
{
    Start(RemoteMode, 2, 4);
    Player(1, 12, 3);
    Player(2, 12, 3);
    // The second program names recorder 3, which must become bit 2, 0x4, in the user's recorder
    // mask. The 0 of the first program adds no recorder.
    Put(store, {{CFG_PARAM_EDITREC_REC_CONTROL_PGM_1, 0}, {CFG_PARAM_EDITREC_REC_CONTROL_PGM_2, 3}});
    Rebuild();
    // Both players have the same controller type on the same port, so they share one user with
    // mask 0x3 instead of taking a slot each.
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_PLAY_USER_1, 1), 0x3u);
    EXPECT_EQ(Slot(CFG_PARAM_CTRL_REC_USER_1, 1), 0x4u);
    EXPECT_EQ(candidate.GetIntegerParameterValue(CFG_PARAM_CTRL_REC_USER_1), 0x4u);
    EXPECT_EQ(Get(CFG_PARAM_RS422_RESOURCE_4), 8u);
}

TEST_F(UserLayout, RemoteCountsOfTheTwoOperatorLayout)
{
    struct Case
    {
        // Number of ports given resource 1, followed by the flag that reserves one of them; the
        // last three fields are the counts expected after the rebuild.
        unsigned remotes;
        bool highFrameRateOnly;
        unsigned nbRemote, onSecond, hxq;
    };
    // Four players.
    const Case cases[] = {
        {2, false, 2, 2, 0}, {3, true, 2, 2, 1}, {3, false, 3, 2, 0}, {4, true, 3, 1, 1},
        {4, false, 4, 1, 0}, {5, true, 4, 1, 1}, {5, false, 4, 1, 0}, {6, false, 4, 1, 0},
    };
    for (const Case& c : cases) {
        Start(RemoteMode, 4, 1);
        for (unsigned port = 0; port < 6; ++port)
            Put(store, {{Member(CFG_PARAM_RS422_RESOURCE_1, port), port < c.remotes ? 1u : 0u}});
        // The presets 1, 0 and 5 differ from the expected values in every case, so a match can
        // only come from the rebuild. With five remote ports and the flag set, one goes to high
        // frame rate and four remain; without the flag, five and six ports are both held at four.
        Put(store, {{CFG_PARAM_DUAL_PYV_ENABLED, 1},
                    {CFG_PARAM_HXQ_ONOFF, c.highFrameRateOnly ? 1u : 0u},
                    {CFG_PARAM_HXQ_ARKUVANE_ONLY, c.highFrameRateOnly ? 1u : 0u},
                    {CFG_PARAM_NB_REMOTE, 1},
                    {CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 0},
                    {CFG_PARAM_NB_HXQ_REMOTE, 5}});
        Rebuild();
        EXPECT_EQ(Get(CFG_PARAM_NB_REMOTE), c.nbRemote) << c.remotes << c.highFrameRateOnly;
        EXPECT_EQ(Get(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE), c.onSecond) << c.remotes << c.highFrameRateOnly;
        EXPECT_EQ(Get(CFG_PARAM_NB_HXQ_REMOTE), c.hxq) << c.remotes << c.highFrameRateOnly;
    }
}

TEST_F(UserLayout, OneRemoteControllerOfTheCompactChassis)
{
    struct Case
    {
        unsigned players, nbRemote, onSecond;
    };
    // Only the player count varies, and Start leaves no resource on the ports. Three players need
    // one remote, while four or six give two. The presets 4 and 0 match none of the expected
    // results.
    const Case cases[] = {{3, 1, 1}, {4, 2, 1}, {6, 2, 3}};
    for (const Case& c : cases) {
        Start(RemoteMode, c.players, 1);
        Put(store, {{CFG_PARAM_CTRL_PYV_ZUB, 1}, {CFG_PARAM_NB_REMOTE, 4}, {CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 0}});
        Rebuild();
        EXPECT_EQ(Get(CFG_PARAM_NB_REMOTE), c.nbRemote) << c.players;
        EXPECT_EQ(Get(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE), c.onSecond) << c.players;
    }
}

TEST_F(UserLayout, EditRecorderPortsFollowTheResources)
{
    Start(NoRemoteMode, 1, 1);
    // Read before the parameter is overwritten, because this is the value expected back once no
    // port has resource 8.
    unsigned const rec1 = store.GetIntegerParameterValue(CFG_PARAM_EDIT_REC1_RS422);
    Put(store, {{CFG_PARAM_EDIT_REC1_RS422, 4}, {CFG_PARAM_EDIT_REC2_RS422, 4}});
    Ports({8, 0, 8, 0, 8, 0});
    store.UpdateEditRecRS422Ports();
    // Resource 8 sits on the first, third and fifth ports. Counting from 1, the first edit
    // recorder takes port 1 and the second takes port 5, so the middle one is passed over.
    EXPECT_EQ(Get(CFG_PARAM_EDIT_REC1_RS422), 1u);
    EXPECT_EQ(Get(CFG_PARAM_EDIT_REC2_RS422), 5u);
    Ports({0, 0, 0, 0, 0, 0});
    store.UpdateEditRecRS422Ports();
    EXPECT_EQ(Get(CFG_PARAM_EDIT_REC1_RS422), rec1);
}

namespace {

// Only the last constructor argument varies; it selects one or two addresses per module and so the
// step between modules.
Qrv::Tavrolix::Hardware::ServerHardware HardwareWithSingleIp(bool single)
{
    using SH = Qrv::Tavrolix::Hardware::ServerHardware;
    using Qrv::Tavrolix::Hardware::MultiviewerBoard;
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ3_6U, SH::REDUNDANT,
              MultiviewerBoard{0, MultiviewerBoard::NONE}, false, false, false, SH::GBE_ZGN,
              std::make_shared<Qrv::Tavrolix::Hardware::GV3>(), SH::QP873, SH::USB, 171, true, SH::ZGN_10GB, SH::STRV,
              SH::RAM_1GB, 0, single);
}

// The first argument ends up in the lowest byte and the fourth in the highest, which is why the
// test below takes the last byte with address >> 24 and the other three with the mask 0xFFFFFF.
unsigned Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return Qrv::Tavrolix::Configuration::Helpers::IpConverter::MakeIpAddress(
        static_cast<unsigned char>(a), static_cast<unsigned char>(b), static_cast<unsigned char>(c),
        static_cast<unsigned char>(d));
}

// The address, mask and gateway parameters of a module's port (1 or 2).
CONFIGPARAM ModulePort(unsigned module, unsigned port, unsigned which)
{
    CONFIGPARAM const first = module <= 4 ? CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS
                                          : CFG_PARAM_VIDEO_NETWORK_PORT_MODULE5_PORT1_IPADDRESS;
    // Each module has six consecutive parameters, three per port, and modules 5 to 8 start again
    // from their own base. Module 6, port 2, mask (which = 1) is 6 * 1 + 3 * 1 + 1 = 10 past the
    // module 5 base.
    return static_cast<CONFIGPARAM>(first + 6 * ((module - 1) % 4) + 3 * (port - 1) + which);
}

} // namespace

TEST(CodecModulePorts, NumberedFromModuleOne)
{
    struct Case
    {
        bool singleIp;
        unsigned firstLastByte;
        std::vector<unsigned> lastBytes; // modules 2 to 8
    };
    // With one address per module the last byte steps by 1 and skips 255;
    // with two it steps by 2. The byte wraps past 255 as numbered.
    const Case cases[] = {
        {true, 250, {251, 252, 253, 254, 1, 2, 3}},
        {false, 10, {12, 14, 16, 18, 20, 22, 24}},
        {false, 243, {245, 247, 249, 251, 253, 1, 3}},
        {false, 242, {244, 246, 248, 250, 252, 254, 0}},
    };
    // In the third case 253 is followed by 1, since 253 + 2 would land on 255; in the fourth 254 +
    // 2 wraps to 0. With a step of 1, 254 is followed by 1.
    for (const Case& c : cases) {
        CConfigControl store(HardwareWithSingleIp(c.singleIp), Qrv::Tavrolix::Configuration::Features());
        Put(store, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7},
                    {CFG_PARAM_CHASSIS_TYPE, 16},
                    {CFG_PARAM_VIDEO_MODE, 5},
                    {CFG_PARAM_NETWORK_PORT_DHCP_MODE, 0},
                    {CFG_PARAM_NETWORK_PORT_NATING_ENABLED, 0}});
        for (unsigned port = 1; port <= 2; ++port) {
            Put(store, {{ModulePort(1, port, 0), Ip(10, 11, 12, c.firstLastByte)},
                        {ModulePort(1, port, 1), Ip(255, 255, 255, 128)},
                        {ModulePort(1, port, 2), Ip(10, 11, 12, 1)}});
            // Masks and gateways start with last bytes 0 and 9, unlike module 1's 128 and 1, so
            // the checks can tell a copied byte from one left alone.
            for (unsigned module = 2; module <= 8; ++module)
                Put(store, {{ModulePort(module, port, 1), Ip(255, 255, 0, 0)}, {ModulePort(module, port, 2), Ip(10, 11, 13, 9)}});
        }
        // Modules that are not available keep their addresses, so the numbering can only be
        // checked up to module 8 if its last port exists in this setup.
        ASSERT_TRUE(store.IsParamAvailable(ModulePort(8, 2, 0)));
        store.IncrementIpIOValue();
        for (unsigned port = 1; port <= 2; ++port) {
            std::vector<unsigned> lastBytes;
            for (unsigned module = 2; module <= 8; ++module) {
                unsigned const address = store.GetIntegerParameterValue(ModulePort(module, port, 0));
                EXPECT_EQ(address & 0xFFFFFFu, Ip(10, 11, 12, 0)) << module;
                lastBytes.push_back(address >> 24);
                // Mask and gateway keep their first three bytes and take
                // module 1's last byte.
                EXPECT_EQ(store.GetIntegerParameterValue(ModulePort(module, port, 1)), Ip(255, 255, 0, 128)) << module;
                EXPECT_EQ(store.GetIntegerParameterValue(ModulePort(module, port, 2)), Ip(10, 11, 13, 1)) << module;
            }
            // Both ports of module 1 start from the same last byte, so each port has to produce
            // the same list independently of the other.
            EXPECT_EQ(lastBytes, c.lastBytes) << "single " << c.singleIp << " port " << port;
        }
    }
}

TEST(CodecModulePorts, ModulesThatAreNotThereKeepTheirAddresses)
{
    CConfigControl store(HardwareWithSingleIp(true), Qrv::Tavrolix::Configuration::Features());
    // Chassis 14: modules 1 to 4 only.
    Put(store, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7},
                {CFG_PARAM_CHASSIS_TYPE, 14},
                {CFG_PARAM_NETWORK_PORT_DHCP_MODE, 0},
                {CFG_PARAM_NETWORK_PORT_NATING_ENABLED, 0},
                {ModulePort(1, 1, 0), Ip(10, 11, 12, 10)},
                {ModulePort(5, 1, 0), Ip(1, 2, 3, 4)}});
    ASSERT_FALSE(store.IsParamAvailable(ModulePort(5, 1, 0)));
    store.IncrementIpIOValue();
    // Module 4 is three steps of 1 after module 1, so 10 becomes 13. It shows that the numbering
    // did run, which gives the unchanged address of module 5 its meaning.
    EXPECT_EQ(store.GetIntegerParameterValue(ModulePort(4, 1, 0)), Ip(10, 11, 12, 13));
    EXPECT_EQ(store.GetIntegerParameterValue(ModulePort(5, 1, 0)), Ip(1, 2, 3, 4));
}

}  // namespace UserResetTestsCases
}  // namespace
