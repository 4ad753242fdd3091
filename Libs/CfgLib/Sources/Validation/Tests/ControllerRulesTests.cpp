// Controller rules on real stores.

#include <gtest/gtest.h>

#include "ParameterStore/Tests/StoreTestSupport.h"
#include "Validation/ChannelsControllersValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ControllerRulesTestsCases {

using Qrv::Tavrolix::Configuration::Validators::ChannelsControllersValidator;
using StoreTestSupport::Put;
using V = ChannelsControllersValidator;

namespace {

// Positions count from zero while the parameter names count from one, so At(CFG_PARAM_PLAY_CTRL_1,
// 1) names the second player's controller.
CONFIGPARAM At(CONFIGPARAM first, unsigned n) { return V::Add(first, n); }
CFG_VALUE_CTRL Ctrl(unsigned type) { return static_cast<CFG_VALUE_CTRL>(type); }

// Trundel base configuration, two players and two recorders; port 0 carries
// resource 6 (controller type 2), port 1 resource 9 (type 3), the others none.
struct TrundelStore : ::testing::Test
{
    // googletest builds a new fixture for every TEST_F, so a case may overwrite the store without
    // undoing it for the next. The slots the rules read are written explicitly, zeros included, so
    // that cases do not lean on the defaults of a new store.
    void SetUp() override
    {
        Put(s, {{CFG_PARAM_BASE_CONFIG, 4}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 2}});
        for (unsigned k = 0; k < 6; ++k)
            Put(s, {{At(CFG_PARAM_RS422_RESOURCE_1, k), 0}});
        // Must follow the loop above, which would otherwise set both resources back to 0.
        Put(s, {{At(CFG_PARAM_RS422_RESOURCE_1, 0), 6}, {At(CFG_PARAM_RS422_RESOURCE_1, 1), 9}});
        // Six player slots and, below, twelve recorder slots are filled although only two of each
        // are configured, because some cases ask about positions beyond the configured count.
        for (unsigned n = 0; n < 6; ++n)
            Put(s, {{At(CFG_PARAM_PLAY_CTRL_1, n), 0}, {At(CFG_PARAM_PLAY_SECONDARY_CTRL_1, n), 0}});
        for (unsigned n = 0; n < 12; ++n)
            Put(s, {{At(CFG_PARAM_REC_CTRL_1, n), 0}, {At(CFG_PARAM_REC_SECONDARY_CTRL_1, n), 0}});
    }
    // Stores a controller type and its port as a pair. typeRun is the first identifier of a main
    // or secondary controller run, for players or recorders, and n is the zero-based channel in
    // it.
    void Controller(CONFIGPARAM typeRun, unsigned n, unsigned type, unsigned port)
    {
        // Relies on each port identifier lying 100 after its controller identifier: for
        // CFG_PARAM_PLAY_CTRL_1 and n = 1 the type goes to offset 1 and the port to offset 101.
        // Renumbering the parameters would break this helper and the expectations that use n +
        // 100.
        Put(s, {{At(typeRun, n), type}, {At(typeRun, n + 100), port}});
    }
    CConfigControl s;
};

// Type 4 gives 15107 at player 0, since neither resource 6 nor 9 serves it, but 0 at position 5,
// which lies beyond the two players. Type 1 is refused with 13058 before the position matters.
TEST_F(TrundelStore, SecondaryControllers)
{
    struct Case
    {
        // Player and recorder rules share one signature, so a function pointer lets a single table
        // drive both.
        V::RuleCode (*rule)(const CConfigControl&, unsigned, unsigned);
        unsigned position, value;
        int expected;
    };
    for (const Case& c : std::vector<Case>{
             {&V::ValidatePlayerSecondaryController, 5, 1, 13058},  // the remote, even beyond the players
             {&V::ValidatePlayerSecondaryController, 5, 4, 0},
             {&V::ValidatePlayerSecondaryController, 0, 0, 0},
             {&V::ValidatePlayerSecondaryController, 0, 2, 0},
             {&V::ValidatePlayerSecondaryController, 0, 4, 15107},
             {&V::ValidateRecorderSecondaryController, 11, 1, 13058},
             {&V::ValidateRecorderSecondaryController, 1, 3, 0},
             {&V::ValidateRecorderSecondaryController, 1, 12, 15107},
         })
        EXPECT_EQ(c.rule(s, c.position, c.value), c.expected) << c.position << " " << c.value;
    // Fill and key on a fill-and-key base configuration.
    Put(s, {{CFG_PARAM_BASE_CONFIG, 6}, {At(CFG_PARAM_RS422_RESOURCE_1, 2), 4}});
    // The ports set up by the fixture stay in place; only port 2 gains resource 4. Type 8 is
    // refused with 13058 here, whereas type 7 passes for the recorder.
    EXPECT_EQ(V::ValidatePlayerSecondaryController(s, 0, 8), 13058);
    EXPECT_EQ(V::ValidateRecorderSecondaryController(s, 0, 7), 0);
}

// The refusal needs both halves: type 12 fails only under video mode 4, type 11 passes under that
// mode, and type 12 passes again once the mode is 3.
TEST_F(TrundelStore, UhdConstraint)
{
    Put(s, {{CFG_PARAM_VIDEO_MODE, 4}});
    EXPECT_EQ(V::ValidateUHDTV4KConstraints(s, 0, 12), 15213);
    EXPECT_EQ(V::ValidateUHDTV4KConstraints(s, 0, 11), 0);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 3}});
    EXPECT_EQ(V::ValidateUHDTV4KConstraints(s, 0, 12), 0);
}

TEST_F(TrundelStore, ControllerPorts)
{
    // The port rules look up the stored controller type and test the proposed port against it, so
    // the controllers must be in the store first. Type 2 needs resource 6, which only port 0
    // carries; port 1 is therefore refused with 15107, as is 255, which is no port at all.
    Controller(CFG_PARAM_PLAY_CTRL_1, 0, 2, 0);
    Controller(CFG_PARAM_REC_CTRL_1, 1, 3, 1);
    struct Case
    {
        V::RuleCode (*rule)(const CConfigControl&, unsigned, unsigned);
        unsigned position, port;
        int expected;
    };
    for (const Case& c : std::vector<Case>{
             {&V::ValidatePlayerControllerPortNumber, 0, 0, 0},
             {&V::ValidatePlayerControllerPortNumber, 0, 1, 15107},
             {&V::ValidatePlayerControllerPortNumber, 0, 255, 15107},
             {&V::ValidatePlayerControllerPortNumber, 1, 5, 0},  // no controller: port never checked
             {&V::ValidatePlayerControllerPortNumber, 2, 5, 0},  // beyond the players
             {&V::ValidateRecorderControllerPortNumber, 1, 1, 0},
             {&V::ValidateRecorderControllerPortNumber, 1, 0, 15107},
             {&V::ValidatePlayerSecondaryControllerPortNumber, 0, 3, 0},
             {&V::ValidateRecorderSecondaryControllerPortNumber, 0, 3, 0},
         })
        EXPECT_EQ(c.rule(s, c.position, c.port), c.expected) << c.position << " " << c.port;
    // The remote's port is never checked either.
    EXPECT_EQ(V::ValidateControllerPortNumber(s, 0, 5, CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_PORT_1), 0);
}

// Value 1 is refused with 12546 only while a secondary controller is set and its mode is 0.
// Removing the controller, asking for value 0 or changing the mode to 1 each makes the rule pass.
TEST_F(TrundelStore, OsdControl)
{
    EXPECT_EQ(V::ValidateOsdControl(s, 0, 1), 0);  // no secondary controller
    Put(s, {{CFG_PARAM_PLAY_SECONDARY_CTRL_1, 2}, {CFG_PARAM_PLAY_SECONDARY_MODE_1, 0}});
    EXPECT_EQ(V::ValidateOsdControl(s, 0, 1), 12546);
    EXPECT_EQ(V::ValidateOsdControl(s, 0, 0), 0);
    Put(s, {{CFG_PARAM_PLAY_SECONDARY_MODE_1, 1}});
    EXPECT_EQ(V::ValidateOsdControl(s, 0, 1), 0);
}

// The second group depends on the first: a count of 2 is refused with 15323 while the first group
// has no camera and accepted once it has two.
TEST(ControllerRules, SecondSpyvGroup)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0}, {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0}});
    EXPECT_EQ(V::ValidateSecondarySPYVCount(s, 2), 15323);
    EXPECT_EQ(V::ValidateSecondarySPYVCount(s, 0), 0);
    EXPECT_EQ(V::ValidateSecondarySPYVSpeed(s, 6), 0);  // no camera in the second group
    Put(s, {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 2}, {CFG_PARAM_SPYV_REC_SPEED, 2}});
    EXPECT_EQ(V::ValidateSecondarySPYVCount(s, 2), 0);
    // The speed rule applies only from here on, as the second group now has a camera. Against the
    // first group's speed of 2, speed 2 passes and speed 3 gives 15322.
    Put(s, {{CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 1}});
    EXPECT_EQ(V::ValidateSecondarySPYVSpeed(s, 2), 0);
    EXPECT_EQ(V::ValidateSecondarySPYVSpeed(s, 3), 15322);
}

TEST_F(TrundelStore, ControllersDefinedOnPorts)
{
    EXPECT_EQ(V::ValidateChannelControllersAreDefinedOnPorts(s).GetCode(), 0);
    // These two valid controllers stay in the store during the loop below, so each refusal there
    // has to come from the row under test.
    Controller(CFG_PARAM_PLAY_CTRL_1, 0, 2, 0);
    Controller(CFG_PARAM_REC_CTRL_1, 0, 3, 1);
    EXPECT_EQ(V::ValidateChannelControllersAreDefinedOnPorts(s).GetCode(), 0);

    struct Case
    {
        CONFIGPARAM typeRun;
        unsigned n, type, port;
    };
    // Wrong resource, no remote port, and port values beyond the six ports:
    // none of them reads past the port resources.
    for (const Case& c : std::vector<Case>{{CFG_PARAM_REC_SECONDARY_CTRL_1, 1, 2, 1},
                                           {CFG_PARAM_PLAY_SECONDARY_CTRL_1, 1, 1, 0},
                                           {CFG_PARAM_REC_CTRL_1, 1, 2, 6},
                                           {CFG_PARAM_REC_CTRL_1, 1, 2, 7},
                                           {CFG_PARAM_REC_CTRL_1, 1, 2, 255},
                                           {CFG_PARAM_REC_CTRL_1, 1, 2, 0xFFFFFFFFu}}) {
        // Port 6 is the first value past ports 0 to 5, and 0xFFFFFFFF is the largest 32-bit value,
        // which would wrap to 0 if one were added to it.
        TrundelStore::Controller(c.typeRun, c.n, c.type, c.port);
        auto const result = V::ValidateChannelControllersAreDefinedOnPorts(s);
        EXPECT_EQ(result.GetCode(), 15107) << c.type << " " << c.port;
        // The result blames the controller parameter first and its port parameter second, and does
        // not mention the valid controllers.
        EXPECT_EQ(result.GetParameters().identifiers,
                  (std::vector<CONFIGPARAM>{At(c.typeRun, c.n), At(c.typeRun, c.n + 100)}));
        // Clears the row again; otherwise the next pass could report this row's parameters instead
        // of its own.
        TrundelStore::Controller(c.typeRun, c.n, 0, 0);
    }
}

// Players are examined before recorders: with neither controlled the code is 13074, and 13075
// appears only once a player has a controller.
TEST_F(TrundelStore, MainControllersPresent)
{
    auto result = V::ValidateAtLeastOnePlayerAndOneRecorderAreControlled(s);
    EXPECT_EQ(result.GetCode(), 13074);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_PLAY_CTRL_1);
    // The second player is used on purpose, to show that any configured player satisfies the rule
    // and not just the first.
    Controller(CFG_PARAM_PLAY_CTRL_1, 1, 2, 0);
    result = V::ValidateAtLeastOnePlayerAndOneRecorderAreControlled(s);
    EXPECT_EQ(result.GetCode(), 13075);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_REC_CTRL_1);
    Controller(CFG_PARAM_REC_CTRL_1, 0, 3, 1);
    EXPECT_EQ(V::ValidateAtLeastOnePlayerAndOneRecorderAreControlled(s).GetCode(), 0);
}

TEST_F(TrundelStore, DifferentControllersOnOnePort)
{
    // Three channels of the same type 2 on port 0 are no conflict; sharing a port is refused only
    // between different types.
    Controller(CFG_PARAM_PLAY_CTRL_1, 0, 2, 0);
    Controller(CFG_PARAM_PLAY_CTRL_1, 1, 2, 0);
    Controller(CFG_PARAM_REC_CTRL_1, 0, 2, 0);
    EXPECT_EQ(V::ValidateNoDifferentControllersOnSamePort(s).GetCode(), 0);
    // Types 9 and 10 share resource 5 but may not share a port.
    Controller(CFG_PARAM_REC_CTRL_1, 0, 0, 0);
    Controller(CFG_PARAM_PLAY_CTRL_1, 0, 0, 0);
    Controller(CFG_PARAM_PLAY_CTRL_1, 1, 9, 3);
    Controller(CFG_PARAM_REC_SECONDARY_CTRL_1, 1, 10, 3);
    // Recorder position 1 has no main controller, yet its main port now also says 3. The expected
    // list names that controller parameter too, between the player's and the recorder's secondary
    // one.
    Put(s, {{CFG_PARAM_REC_PORT_2, 3}});
    auto const result = V::ValidateNoDifferentControllersOnSamePort(s);
    EXPECT_EQ(result.GetCode(), 13057);
    EXPECT_EQ(result.GetParameters().identifiers,
              (std::vector<CONFIGPARAM>{At(CFG_PARAM_PLAY_CTRL_1, 1), At(CFG_PARAM_REC_CTRL_1, 1),
                                        At(CFG_PARAM_REC_SECONDARY_CTRL_1, 1)}));
}

TEST_F(TrundelStore, ParameterLists)
{
    // Type 2 is spread over a main and a secondary player controller on different ports and over
    // the second recorder, so that the type, port and channel count filters can be told apart.
    Controller(CFG_PARAM_PLAY_CTRL_1, 0, 2, 0);
    Controller(CFG_PARAM_PLAY_SECONDARY_CTRL_1, 1, 2, 1);
    Controller(CFG_PARAM_REC_CTRL_1, 1, 2, 0);
    EXPECT_EQ(V::GetPlayerParametersControlling(s, 2, Ctrl(2)).identifiers,
              (std::vector<CONFIGPARAM>{CFG_PARAM_PLAY_CTRL_1, At(CFG_PARAM_PLAY_SECONDARY_CTRL_1, 1)}));
    // The optional last argument keeps only controllers on that port, which drops the secondary
    // one on port 1.
    EXPECT_EQ(V::GetPlayerParametersControlling(s, 2, Ctrl(2), 0).identifiers,
              (std::vector<CONFIGPARAM>{CFG_PARAM_PLAY_CTRL_1}));
    EXPECT_EQ(V::GetPlayerParametersControlling(s, 1, Ctrl(2)).identifiers,
              (std::vector<CONFIGPARAM>{CFG_PARAM_PLAY_CTRL_1}));
    // The combined list puts recorders before players, and the comparison depends on that order.
    EXPECT_EQ(V::GetParametersControlling(s, 2, 2, Ctrl(2)).identifiers,
              (std::vector<CONFIGPARAM>{At(CFG_PARAM_REC_CTRL_1, 1), CFG_PARAM_PLAY_CTRL_1,
                                        At(CFG_PARAM_PLAY_SECONDARY_CTRL_1, 1)}));
    // With a count of 1 only recorder position 0 is searched, and the type 2 controller sits at
    // position 1.
    EXPECT_TRUE(V::GetRecorderParametersControlling(s, 1, Ctrl(2)).Empty());
    EXPECT_EQ(V::ResourceOfController(13), 0u);
    EXPECT_EQ(V::ResourceOfController(10), 5u);
}

} // namespace

namespace {

// A VDCP mix player is checked against what the store allows it to mix; a
// refusal names the five controller parameters of every player.
TEST_F(TrundelStore, VdcpMixControllers)
{
    EXPECT_EQ(V::ValidateVDCPMixControllers(s).GetCode(), 0);  // no VDCP mix player
    // Gives port 2 the resource for type 11, the VDCP mix player stored on the next line.
    Put(s, {{At(CFG_PARAM_RS422_RESOURCE_1, 2), 5}});
    Controller(CFG_PARAM_PLAY_CTRL_1, 0, 11, 2);
    AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact{};
    // The store itself decides what mixing costs this player, so the expected outcome branches on
    // its answer: 1 passes at once, anything else is refused while player 0 is the only mix
    // player.
    s.CheckMixAllowedForPlayer(0, impact);
    auto const result = V::ValidateVDCPMixControllers(s);
    if (static_cast<unsigned>(impact) == 1) {
        EXPECT_EQ(result.GetCode(), 0);
        return;
    }
    // Alone, a player that may not mix, or whose mix takes the next player's
    // codec while that player is no VDCP mix player, is refused.
    EXPECT_EQ(result.GetCode(), 13065);
    std::vector<CONFIGPARAM> expected;
    // The order is player by player, with the five parameters of the first before those of the
    // second.
    for (unsigned m = 0; m < 2; ++m)
        for (CONFIGPARAM first : {CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_PORT_1, CFG_PARAM_PLAY_SECONDARY_MODE_1,
                                  CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_PORT_1})
            expected.push_back(At(first, m));
    EXPECT_EQ(result.GetParameters().identifiers, expected);
    // With an impact of 2 the mix takes the next player's codec, which is acceptable once that
    // player is a VDCP mix player too.
    if (static_cast<unsigned>(impact) == 2) {
        Controller(CFG_PARAM_PLAY_CTRL_1, 1, 11, 2);
        EXPECT_EQ(V::ValidateVDCPMixControllers(s).GetCode(), 0);
    }
}

} // namespace

}  // namespace ControllerRulesTestsCases
}  // namespace
