// Limits, defaults and availability that follow the configuration.

#include <gtest/gtest.h>

#include <cstring>

#include "ParameterStore/ConfigControl.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ParameterDataTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using StoreTestSupport::Put;
using StoreTestSupport::SetCodecType;

namespace {

// Only the id goes in; the limits and default that come back are worked out from what s holds at
// that moment, so call this again after a change. Because it returns a value it can't use
// ASSERT_*, and after a failed query the caller carries on.
PARAMDESCRIPTOR DataOf(const CConfigControl& s, CONFIGPARAM id)
{
    PARAM_DATA data{};
    data.descriptor.id = id;
    EXPECT_EQ(s.GetParamData(data), CFG_RC_OK) << id;
    return data.descriptor;
}

} // namespace

TEST(ParameterData, RowsWithoutDynamicLimitsAreAnsweredByTheRow)
{
    CConfigControl s;
    for (CONFIGPARAM const id : {CFG_PARAM_BROWSE_BUTTON_FUNCTION, CFG_PARAM_VGA_REMOTE_SYNCHRONIZED}) {
        PARAMDESCRIPTOR const row = CConfigModel::Definitions().Row(id);
        // Guards the premise of the byte comparison below: with dynamic limits the store's answer
        // may rightly differ from the row.
        ASSERT_EQ(row.dynamicLimits, 0u);
        PARAMDESCRIPTOR const d = DataOf(s, id);
        EXPECT_EQ(std::memcmp(&d, &row, sizeof row), 0) << id;
    }
    PARAM_DATA unknown{};
    // No row has the identifier 85, so the query is refused. DataOf doesn't fit here because it
    // expects CFG_RC_OK.
    unknown.descriptor.id = static_cast<CONFIGPARAM>(85);
    EXPECT_EQ(s.GetParamData(unknown), CFG_RC_INVALID_ARGUMENT);
}

TEST(ParameterData, LimitsFollowTheVideoStandardAndPhaseType)
{
    CConfigControl s;
    struct Case
    {
        CONFIGPARAM id;
        unsigned standard;
        // Bounds are kept as unsigned, so a negative minimum is stored as its two's complement
        // pattern: -5400000 becomes 4289567296. Without the casts in the table the braces would
        // reject the narrowing conversion.
        unsigned defaultValue, minimum, maximum;
    };
    const Case cases[] = {
        {CFG_PARAM_DEFAULT_CLIP_DURATION, 0, 200, 0, 720000},
        {CFG_PARAM_DEFAULT_CLIP_DURATION, 1, 240, 0, 864000},
        {CFG_PARAM_GENLOCK_PHASE, 0, 0, static_cast<unsigned>(-5400000), 5400000},
        {CFG_PARAM_GENLOCK_PHASE, 1, 0, static_cast<unsigned>(-4504500), 4504500},
    };
    for (const Case& c : cases) {
        // The standard must be stored before the query, since the limits are computed from it.
        // Going from 0 to 1 moves the clip duration's default from 200 to 240 and its maximum from
        // 720000 to 864000, 3600 times the default in both cases.
        Put(s, {{CFG_PARAM_VIDEO_STANDARD, c.standard}});
        PARAMDESCRIPTOR const d = DataOf(s, c.id);
        EXPECT_EQ(d.defaultValue, c.defaultValue) << c.id << " " << c.standard;
        EXPECT_EQ(d.minimum, c.minimum) << c.id << " " << c.standard;
        EXPECT_EQ(d.maximum, c.maximum) << c.id << " " << c.standard;
    }
    // A range that crosses zero: the bounds test compares signed.
    Put(s, {{CFG_PARAM_PHASE_TYPE, 1}});
    // Read as signed, 0xFFFFFC18 is -1000 and 0xFFFFFC17 is -1001, so the four calls pin an
    // inclusive range of -1000 to 1000. Compared as unsigned, the minimum would exceed the maximum
    // and even 0 would fail.
    EXPECT_TRUE(s.IsIntegerValueInBounds(CFG_PARAM_HORIZONTAL_FINE_PHASE, 0xFFFFFC18u));
    EXPECT_FALSE(s.IsIntegerValueInBounds(CFG_PARAM_HORIZONTAL_FINE_PHASE, 0xFFFFFC17u));
    EXPECT_TRUE(s.IsIntegerValueInBounds(CFG_PARAM_HORIZONTAL_FINE_PHASE, 1000u));
    EXPECT_FALSE(s.IsIntegerValueInBounds(CFG_PARAM_HORIZONTAL_FINE_PHASE, 1001u));
}

TEST(ParameterData, OperatorInputCountWithDualOperators)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_NB_RECORDER, 7}});
    PARAMDESCRIPTOR d = DataOf(s, CFG_PARAM_OPERATOR1_INPUT_COUNT);
    EXPECT_EQ(d.minimum, 1u);
    // Of seven recorders operator 1 can take at most six, which leaves one for operator 2. The
    // default of 4 is half of seven, rounded up.
    EXPECT_EQ(d.maximum, 6u);
    EXPECT_EQ(d.defaultValue, 4u);
    Put(s, {{CFG_PARAM_NB_RECORDER, 1}});
    d = DataOf(s, CFG_PARAM_OPERATOR1_INPUT_COUNT);
    EXPECT_EQ(d.minimum, 1u);
    // Holding one recorder back here would give a maximum of 0, below the minimum, so it stays at
    // 1.
    EXPECT_EQ(d.maximum, 1u);
    EXPECT_EQ(d.defaultValue, 1u);
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}});
    d = DataOf(s, CFG_PARAM_OPERATOR1_INPUT_COUNT);
    EXPECT_EQ(d.maximum, 12u);
    EXPECT_EQ(d.defaultValue, 1u);
}

TEST(ParameterData, MultiviewerGridDefaults)
{
    CConfigControl s;
    // Two recorders, six players and one external input.
    unsigned const expected[18] = {0, 1, 6, 7, 8, 9, 10, 11, 19, 12, 12, 12, 12, 12, 12, 12, 12, 12};
    for (unsigned k = 0; k < 18; ++k) {
        PARAMDESCRIPTOR d{};
        d.id = static_cast<CONFIGPARAM>(CFG_PARAM_QS_GRIDVALUE_1 + k);
        // The source counts come in as arguments, not settings. Cells fill in order: recorders as
        // 0 and 1, players as 6 to 11, the external input as 19, then 12 in each cell left over.
        s.GetQuadGridCellParamData(CFG_PARAM_QS_GRIDVALUE_1, d, 0, 2, 0, 6, 1);
        EXPECT_EQ(d.defaultValue, expected[k]) << k;
    }
    // Recorders beyond the sixth skip the player values.
    PARAMDESCRIPTOR d{};
    d.id = static_cast<CONFIGPARAM>(CFG_PARAM_QS_GRIDVALUE_1 + 6);
    s.GetQuadGridCellParamData(CFG_PARAM_QS_GRIDVALUE_1, d, 0, 8, 0, 0, 0);
    EXPECT_EQ(d.defaultValue, 13u);

    // Two operators sharing four recorders and four players, operator 1
    // owning three inputs: screen 2 shows one recorder and two players.
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1},
            {CFG_PARAM_NB_RECORDER, 4},
            {CFG_PARAM_NB_PLAYER, 4},
            {CFG_PARAM_OPERATOR1_INPUT_COUNT, 3},
            {CFG_PARAM_VIDEO_MODE, 2}});
    EXPECT_EQ(DataOf(s, CFG_PARAM_QS2_GRIDLAYOUT).defaultValue, 1u);
    // Operator 1's three inputs are recorders 0 to 2, so recorder 3 is left for screen 2. The four
    // players split evenly: values 6 and 7 go to screen 1, 8 and 9 to screen 2.
    unsigned const screen2[3] = {3, 8, 9};
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(DataOf(s, static_cast<CONFIGPARAM>(CFG_PARAM_QS2_GRIDVALUE_1 + k)).defaultValue, screen2[k]) << k;
    unsigned const screen1[5] = {0, 1, 2, 6, 7};
    for (unsigned k = 0; k < 5; ++k)
        EXPECT_EQ(DataOf(s, static_cast<CONFIGPARAM>(CFG_PARAM_QS_GRIDVALUE_1 + k)).defaultValue, screen1[k]) << k;
}

TEST(ParameterData, GridLayoutCells)
{
    CConfigControl s;
    struct Case
    {
        unsigned layout, cells;
    };
    const Case cases[] = {{0, 0}, {1, 4}, {5, 1}, {6, 3}, {13, 9}, {16, 2}, {20, 14}, {22, 7}, {23, 8}, {24, 0}};
    // Cell indexes start at 0, so a layout of n cells must accept n - 1 and refuse n: layout 13
    // has nine cells, so 8 passes and 9 fails.
    for (const Case& c : cases) {
        auto const layout = static_cast<CFG_VALUE_QS_GRIDLAYOUT>(c.layout);
        // A layout without cells has no last cell to test, and 0 - 1 in unsigned arithmetic would
        // wrap to 4294967295.
        if (c.cells > 0) {
            EXPECT_TRUE(s.IsMultiviewerGridCellAvailable(c.cells - 1, layout)) << c.layout;
        }
        EXPECT_FALSE(s.IsMultiviewerGridCellAvailable(c.cells, layout)) << c.layout;
    }
}

// The steps share one store and build on each other, so their order matters: each default is
// computed from the ports and controllers as the previous writes left them.
TEST(ParameterData, DefaultsComputedWithTheChannelRules)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_CHASSIS_TYPE, 0}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 4}});
    s.SetDefaultParameterValues();
    // Resource 1 (the remote) on the first port by default: the remote
    // controller, accepted for a player when a port carries it.
    Put(s, {{CFG_PARAM_RS422_RESOURCE_1, 1}, {CFG_PARAM_BASE_CONFIG, 0}});
    EXPECT_EQ(DataOf(s, CFG_PARAM_RS422_RESOURCE_1).defaultValue, 1u);
    EXPECT_EQ(DataOf(s, CFG_PARAM_PLAY_CTRL_1).defaultValue, 1u);
    // Player 2 on the remote while player 1 is not: refused, so no controller.
    Put(s, {{CFG_PARAM_PLAY_CTRL_1, 0}});
    EXPECT_EQ(DataOf(s, static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + 1)).defaultValue, 0u);
    // No port carries the remote (the reset put it on a later port too):
    // refused for players and recorders.
    for (unsigned port = 0; port < 6; ++port)
        Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + port), 0}});
    EXPECT_EQ(DataOf(s, CFG_PARAM_PLAY_CTRL_1).defaultValue, 0u);
    EXPECT_EQ(DataOf(s, CFG_PARAM_REC_CTRL_1).defaultValue, 0u);
    Put(s, {{CFG_PARAM_RS422_RESOURCE_1, 1}});
    EXPECT_EQ(DataOf(s, CFG_PARAM_REC_CTRL_1).defaultValue, 1u);
    // Mix on one channel: refused with 3D on, and for a player that does
    // not exist the rule accepts.
    Put(s, {{CFG_PARAM_VIDEO_3D_ENABLED, 1}});
    EXPECT_EQ(DataOf(s, CFG_PARAM_MIX_ON_ONE_CHANNEL_1).defaultValue, 0u);
    EXPECT_EQ(DataOf(s, static_cast<CONFIGPARAM>(CFG_PARAM_MIX_ON_ONE_CHANNEL_1 + 5)).defaultValue, 1u);
}

TEST(Availability, OperatorSettingsFollowTheDualOperatorSwitch)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1}});
    EXPECT_FALSE(s.IsParamAvailable(CFG_PARAM_DEFAULT_PLST_SPEED));
    EXPECT_TRUE(s.IsParamAvailable(CFG_PARAM_OPERATOR1_DEFAULT_PLAYLIST_SPEED));
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}});
    EXPECT_TRUE(s.IsParamAvailable(CFG_PARAM_DEFAULT_PLST_SPEED));
    EXPECT_FALSE(s.IsParamAvailable(CFG_PARAM_OPERATOR1_DEFAULT_PLAYLIST_SPEED));
    EXPECT_FALSE(s.IsParamAvailable(static_cast<CONFIGPARAM>(85)));
    EXPECT_FALSE(s.IsParamAvailable(static_cast<CONFIGPARAM>(25618)));
    EXPECT_TRUE(s.IsParamAvailable(CFG_PARAM_NB_USER)); // not named by any rule
}

TEST(Availability, AStoredValueThatFailsItsCheckKeepsTheParameterInView)
{
    CConfigControl s;
    SetCodecType(s, 2);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_ASPECT_RATIO, 0}});
    // Codec type 2 with video mode 2 hides the aspect ratio as long as the stored value passes its
    // check, as 0 does.
    EXPECT_FALSE(s.IsParamAvailable(CFG_PARAM_ASPECT_RATIO));
    Put(s, {{CFG_PARAM_ASPECT_RATIO, 256}});
    // 256 fails the check, so the parameter comes into view and the offending value stays within
    // reach.
    EXPECT_TRUE(s.IsParamAvailable(CFG_PARAM_ASPECT_RATIO));
    SetCodecType(s, 1);
    Put(s, {{CFG_PARAM_ASPECT_RATIO, 0}});
    // The same 0 that hid the parameter under codec type 2 leaves it available under type 1.
    EXPECT_TRUE(s.IsParamAvailable(CFG_PARAM_ASPECT_RATIO));
}

TEST(Availability, RulesThatReadOtherSettings)
{
    CConfigControl s;
    struct Case
    {
        const char* what;
        // An initializer_list only refers to its backing array. That array lives as long as the
        // cases table because the table is brace-initialized in place; a Case returned from a
        // function would be left dangling.
        std::initializer_list<std::pair<CONFIGPARAM, unsigned>> setting;
        CONFIGPARAM id;
        bool available;
    };
    const Case cases[] = {
        {"port of a remote", {{CFG_PARAM_PLAY_CTRL_1, 1}}, CFG_PARAM_PLAY_PORT_1, false},
        {"port of an RS-422 controller", {{CFG_PARAM_PLAY_CTRL_1, 2}}, CFG_PARAM_PLAY_PORT_1, true},
        {"tally of a missing player", {{CFG_PARAM_NB_PLAYER, 1}},
         static_cast<CONFIGPARAM>(CFG_PARAM_TALLY_UMD_OVERWRITE_ENABLED_FOR_PLAYER_1 + 1), false},
        {"tally of a player", {{CFG_PARAM_NB_PLAYER, 2}},
         static_cast<CONFIGPARAM>(CFG_PARAM_TALLY_UMD_OVERWRITE_ENABLED_FOR_PLAYER_1 + 1), true},
        {"timecode source off genlock 5", {{CFG_PARAM_GENLOCK_INPUT, 0}}, CFG_PARAM_TIMECODE_SOURCE, false},
        {"timecode source on genlock 5", {{CFG_PARAM_GENLOCK_INPUT, 5}}, CFG_PARAM_TIMECODE_SOURCE, true},
        {"audio effect locked", {{CFG_PARAM_AUDIO_FX_LOCK_TO_VIDEO, 1}}, CFG_PARAM_AUDIO_FX_DURATION, false},
        {"audio effect free", {{CFG_PARAM_AUDIO_FX_LOCK_TO_VIDEO, 0}}, CFG_PARAM_AUDIO_FX_DURATION, true},
        {"gateway", {}, CFG_PARAM_TEVO_INTERFACE_A1_GATEWAY_ADDRESS, false},
        {"down-conversion aspect", {}, CFG_PARAM_QS_ASPECTRATIODOWNCONVERT, false},
    };
    for (const Case& c : cases) {
        // One store serves the whole table, so settings from earlier rows stay in force and a new
        // row must set what it depends on. The last two rows set nothing.
        Put(s, c.setting);
        EXPECT_EQ(s.IsParamAvailable(c.id), c.available) << c.what;
    }
}

// Just 1, 3 and 5 are accepted; 7 and 0 are refused too, so neither oddness nor an upper limit
// alone decides.
TEST(Availability, SecondLeverRangeValues)
{
    CConfigControl s;
    for (unsigned v = 0; v < 8; ++v)
        EXPECT_EQ(s.GetSecondLeverRangeValueAvailabilityForQuorra(v),
                  v == 1 || v == 3 || v == 5 ? CFG_RC_OK : CFG_RC_OUT_OF_BOUNDS)
            << v;
}

}  // namespace ParameterDataTestsCases
}  // namespace
