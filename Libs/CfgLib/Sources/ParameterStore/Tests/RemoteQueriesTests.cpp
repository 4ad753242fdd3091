/*
 * Checks the answers the store derives about remotes, operators, timeline, postroll and controller
 * ports. Each test writes raw settings through Put and SetPorts, then asks the query methods,
 * which work from those stored values; the static number conversions need no store. Which ports
 * carry resource 1 decides how many remotes exist, and most operator and shortcut answers build on
 * that count, so ports are set before the queries. Remotes, ports and users are numbered from 0,
 * and 0xFFFFFFFF stands for no port.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RemoteQueriesTestsCases {

namespace {

// Values are written in list order. ASSERT_EQ returns from this helper only, so after a refusal
// the rest stay unwritten while the calling test runs on.
void Put(CConfigControl& s, std::initializer_list<std::pair<CONFIGPARAM, unsigned>> values)
{
    for (const auto& [id, value] : values)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
}

void SetPorts(CConfigControl& s, std::initializer_list<unsigned> resources)
{
    unsigned port = 0;
    // Resources go to consecutive ports from the first; a list shorter than six would leave the
    // later ports as they were.
    for (unsigned r : resources)
        ASSERT_EQ(s.Set(static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + port++), r), CFG_RC_OK);
}

} // namespace

TEST(RemoteQueries, PortsAndCounts)
{
    CConfigControl s;
    SetPorts(s, {0, 1, 3, 1, 1, 0});
    unsigned first = 0;
    // Resource 1 sits on ports 1, 3 and 4, so there are three remotes, the first on port 1 and
    // remote 2 on port 4. Port 2 carries another resource and isn't counted.
    EXPECT_EQ(s.GetRemoteCount(first), 3u);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(s.GetPortOfRemote(2), 4u);
    EXPECT_EQ(s.GetPortOfRemote(3), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetPortOfRemote(6), 0xFFFFFFFFu);
    SetPorts(s, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(s.GetRemoteCount(first), 0u);
    // The output is overwritten even when nothing is found, so the 1 from the earlier call doesn't
    // linger.
    EXPECT_EQ(first, 0xFFFFFFFFu);

    EXPECT_EQ(CConfigControl::ConvertResToCtrl(8), 12u);
    EXPECT_EQ(CConfigControl::ConvertResToCtrl(10), 0u);
    EXPECT_EQ(CConfigControl::ConvertResToCtrl(1), 1u);

    Put(s, {{CFG_PARAM_HXQ_ONOFF, 1}, {CFG_PARAM_HXQ_ARKUVANE_ONLY, 1}, {CFG_PARAM_NB_HXQ_REMOTE, 1},
            {CFG_PARAM_NB_PLAYER, 5}});
    EXPECT_EQ(s.GetHxqRemoteCount(), 0u);
    Put(s, {{CFG_PARAM_NB_PLAYER, 4}, {CFG_PARAM_NB_REMOTE, 6}});
    EXPECT_EQ(s.GetHxqRemoteCount(), 1u);
    EXPECT_TRUE(s.IsArkuvaneOnly());
    EXPECT_EQ(s.GetActiveRemoteCountBoundedByPlayerCount(), 4u);
}

TEST(RemoteQueries, TwoOperatorLayout)
{
    struct Case
    {
        const char* name;
        std::initializer_list<unsigned> ports;
        bool arkuvane;
        bool main[4], active[4], standby[4];
        unsigned type[4];
    };
    // With four remotes each operator gets a pair, 0 and 1 or 2 and 3, whose first is the main
    // one. Operator 1 uses one remote, so remote 1 is on standby; operator 2 uses two, so remote 3
    // is active. Type 1 is also the answer for a remote that belongs to neither operator, as in
    // the last row.
    Case const cases[] = {
        {"four remotes", {1, 1, 1, 1, 0, 0}, false,
         {true, false, true, false}, {true, false, true, true}, {false, true, false, false}, {1, 1, 2, 2}},
        {"four remotes, Hxq", {1, 1, 1, 1, 0, 0}, true,
         {true, false, true, false}, {true, false, true, false}, {false, true, false, false}, {1, 1, 2, 1}},
        {"three remotes, Hxq", {1, 1, 1, 0, 0, 0}, true,
         {true, true, false, false}, {true, true, false, false}, {false, false, false, false}, {1, 2, 1, 1}},
        {"one remote", {1, 0, 0, 0, 0, 0}, false,
         {false, false, false, false}, {false, false, false, false}, {false, false, false, false}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfigControl s;
        SetPorts(s, c.ports);
        Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1},
                {CFG_PARAM_OPERATOR1_NB_REMOTE, 1},
                {CFG_PARAM_OPERATOR2_NB_REMOTE, 2},
                {CFG_PARAM_HXQ_ONOFF, c.arkuvane},
                {CFG_PARAM_HXQ_ARKUVANE_ONLY, c.arkuvane}});
        for (short r = 0; r < 4; ++r) {
            EXPECT_EQ(s.IsMainDualOpRemote(r), c.main[r]) << r;
            EXPECT_EQ(s.IsActiveDualOpRemote(r), c.active[r]) << r;
            EXPECT_EQ(s.IsStandbyDualOpRemote(r), c.standby[r]) << r;
            EXPECT_EQ(s.GetOperatorConfigType(r), c.type[r]) << r;
        }
        EXPECT_FALSE(s.IsMainDualOpRemote(-1));
        Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}});
        // Type 0 is kept for a server without dual operators, where no remote is a main one
        // either.
        EXPECT_EQ(s.GetOperatorConfigType(0), 0u);
        EXPECT_FALSE(s.IsMainDualOpRemote(0));
    }

    // Recorders per operator; more given to operator 1 than exist leaves none.
    CConfigControl s;
    SetPorts(s, {1, 1, 1, 0, 0, 0});
    Put(s, {{CFG_PARAM_HXQ_ONOFF, 1}, {CFG_PARAM_HXQ_ARKUVANE_ONLY, 1}, {CFG_PARAM_NB_RECORDER, 8},
            {CFG_PARAM_OPERATOR1_INPUT_COUNT, 3}});
    EXPECT_EQ(s.GetDualOpRecorderCount(0), 3u);
    EXPECT_EQ(s.GetDualOpRecorderCount(1), 5u);
    Put(s, {{CFG_PARAM_NB_RECORDER, 2}});
    // 2 - 3 in unsigned arithmetic would wrap to a huge count, so the result is held at 0.
    EXPECT_EQ(s.GetDualOpRecorderCount(1), 0u);
}

TEST(RemoteQueries, ShortcutsAndTimelineUser)
{
    struct Case
    {
        std::initializer_list<unsigned> ports;
        unsigned recorders, players;
        short remote;
        unsigned shortcut, timelineUser;
    };
    // Rows are best read in pairs that differ in one input. Rows one and three: five players or
    // four, shortcut 2 or 1. Rows four and five: four recorders or five, shortcut 1 or 0. Rows
    // four and six: three ports or two, which also moves the timeline user from 2 to 1.
    Case const cases[] = {
        {{1, 1, 1, 1, 0, 0}, 6, 5, 1, 2, 2},
        {{1, 1, 1, 1, 0, 0}, 6, 5, 2, 0, 2},
        {{1, 1, 1, 1, 0, 0}, 6, 4, 1, 1, 2},
        {{1, 1, 1, 0, 0, 0}, 4, 2, 1, 1, 2},
        {{1, 1, 1, 0, 0, 0}, 5, 2, 1, 0, 2},
        {{1, 1, 0, 0, 0, 0}, 4, 2, 1, 0, 1},
        {{0, 0, 0, 0, 0, 0}, 4, 2, 1, 0, 1},
    };
    for (const Case& c : cases) {
        CConfigControl s;
        SetPorts(s, c.ports);
        Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1},
                {CFG_PARAM_TIMELINE_OPERATOR, 2},
                {CFG_PARAM_NB_RECORDER, c.recorders},
                {CFG_PARAM_NB_PLAYER, c.players}});
        EXPECT_EQ(s.GetDualOpFirstShortcut(c.remote), c.shortcut) << c.recorders << "/" << c.remote;
        EXPECT_EQ(s.GetTimelineFirstUser(), c.timelineUser);
    }
    // An Hxq remote on a server without remote ports counts no remote below zero.
    CConfigControl s;
    SetPorts(s, {0, 0, 0, 0, 0, 0});
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_HXQ_ONOFF, 1},
            {CFG_PARAM_HXQ_ARKUVANE_ONLY, 1}, {CFG_PARAM_NB_HXQ_REMOTE, 1}, {CFG_PARAM_NB_RECORDER, 4}});
    ASSERT_EQ(s.GetHxqRemoteCount(), 1u);
    EXPECT_EQ(s.GetDualOpFirstShortcut(1), 0u);
}

TEST(RemoteQueries, TimelinePostrollAndNumbering)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_AUDIO_MONO_COUNT, 4}, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1}});
    EXPECT_TRUE(s.IsTimelineAvailable());
    Put(s, {{CFG_PARAM_AUDIO_MONO_COUNT, 5}});  // 24 tracks
    EXPECT_FALSE(s.IsTimelineAvailable());
    // The mono count goes back to 4, so the move from the first chip to the second is all that
    // differs from the setup that passed.
    Put(s, {{CFG_PARAM_AUDIO_MONO_COUNT, 4}, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0},
            {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1}});
    EXPECT_FALSE(s.IsTimelineAvailable());
    unsigned minimum = 0, maximum = 0, def = 0;
    s.GetTimelineMonoPerTrackMetadata(3, minimum, maximum, def);
    // Packs three one-digit results into one number: 363 means minimum 3, maximum 6, default 3. A
    // result of 10 or more would spill into the next digit.
    EXPECT_EQ(minimum + maximum * 10 + def * 100, 363u);
    s.GetTimelineMonoPerTrackMetadata(9, minimum, maximum, def);
    EXPECT_EQ(minimum + maximum * 10 + def * 100, 222u);

    Put(s, {{CFG_PARAM_POSTROLL_DURATION, 40}, {CFG_PARAM_POSTROLL_ACTIVE_USER_3, 1}});
    // The parameter names count users from 1 and the query from 0, so POSTROLL_ACTIVE_USER_3 is
    // user 2. Indexes outside the range, 8 and -1, give 0.
    EXPECT_EQ(s.GetPostrollDuration(2), 40u);
    EXPECT_EQ(s.GetPostrollDuration(1), 0u);
    EXPECT_EQ(s.GetPostrollDuration(8), 0u);
    EXPECT_EQ(s.GetPostrollDuration(-1), 0u);

    // Channel values 6 to 12 are not recorders, so recorder 6 continues at 13.
    EXPECT_EQ(CConfigControl::GetRecorderNumberFromQuadChannel(13), 6u);
    EXPECT_EQ(CConfigControl::GetRecorderNumberFromQuadChannel(5), 5u);
    EXPECT_EQ(CConfigControl::GetRecorderNumberFromGpiControlValue(24), 6u);
    EXPECT_EQ(CConfigControl::GetRecorderNumberFromGpiControlValue(17), 0u);
    EXPECT_FALSE(CConfigControl::IsRecorderGpiInValue(23));
    EXPECT_TRUE(CConfigControl::IsRecorderGridValue(18));
    EXPECT_FALSE(CConfigControl::IsRecorderGridValue(6));
}

TEST(RemoteQueries, ControllerTallies)
{
    CConfigControl s;
    // The default configuration drives every channel; only these two
    // players and this recorder have a controller here.
    for (unsigned p = 0; p < 6; ++p)
        Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + p), 0},
                {static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_SECONDARY_CTRL_1 + p), 0}});
    for (unsigned r = 0; r < 12; ++r)
        Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_REC_CTRL_1 + r), 0},
                {static_cast<CONFIGPARAM>(CFG_PARAM_REC_SECONDARY_CTRL_1 + r), 0}});
    Put(s, {{CFG_PARAM_PLAY_CTRL_1, 1},
            {CFG_PARAM_PLAY_CTRL_2, 11},
            {CFG_PARAM_PLAY_PORT_2, 3},
            {CFG_PARAM_PLAY_SECONDARY_CTRL_2, 5},
            {CFG_PARAM_PLAY_SECONDARY_PORT_2, 4},
            {CFG_PARAM_PLAY_SECONDARY_MODE_2, 0},
            {CFG_PARAM_REC_CTRL_1, 7},
            {CFG_PARAM_REC_PORT_1, 9},  // no such port: counted, not booked
            {CFG_PARAM_REC_SECONDARY_CTRL_1, 0}});
    unsigned char playPrimary[6][13] = {}, recPrimary[6][13] = {}, playSecondary[6][13] = {},
                  recSecondary[6][13] = {};
    unsigned type11 = 0, players = 0, recorders = 0;
    // Tables are indexed by port, then controller. The 2 after the tables is the port used for
    // remotes, so player 1 lands in [2][1], while player 2 uses its own port 3 and lands in
    // [3][11].
    s.GetControllerPortAssociations(2, 1, playPrimary, recPrimary, playSecondary, recSecondary, 2, type11, players,
                                    recorders);
    EXPECT_EQ(playPrimary[2][1], 1);
    EXPECT_EQ(playPrimary[3][11], 1);
    EXPECT_EQ(playSecondary[4][5], 1);
    EXPECT_EQ(type11, 2u);
    EXPECT_EQ(players, 2u);
    EXPECT_EQ(recorders, 1u);
    // The tables have six port rows, so port 9 has no cell; summing the whole table shows that it
    // wasn't booked under another port.
    unsigned booked = 0;
    for (auto& row : recPrimary)
        for (unsigned char cell : row)
            booked += cell;
    EXPECT_EQ(booked, 0u);

    // No remote port: the remote-controlled player counts in no table. More
    // channels than the families hold are not read.
    unsigned char fresh[6][13] = {};
    // Cleared so that the counts checked below come from the second call alone.
    players = recorders = type11 = 0;
    s.GetControllerPortAssociations(40, 40, fresh, recPrimary, playSecondary, recSecondary, 0xFFFFFFFF, type11,
                                    players, recorders);
    EXPECT_EQ(fresh[2][1], 0);
    EXPECT_EQ(players, 2u);
}

}  // namespace RemoteQueriesTestsCases
}  // namespace
