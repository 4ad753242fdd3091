// The channel layout rule on real stores of each chassis, and the decisions
// of the layout searches.

#include <gtest/gtest.h>

#include "Dependencies/SPYVConfigurations.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/Tests/StoreTestSupport.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChassisLayoutTables.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelLayoutRuleTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::Validators;
using Qrv::Tavrolix::Configuration::Validation::Result;
using StoreTestSupport::Put;
using StoreTestSupport::SetCodecType;

namespace {

using Ids = std::vector<CONFIGPARAM>;
// Blamed whenever the channel counts are refused, players before recorders. Check compares the
// lists element by element, so this order is part of the expectation.
Ids const Counts{CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER};
// Blamed alone, with code 15104: the counts have a layout, but it is not offered in the chosen
// base configuration.
Ids const Base{CFG_PARAM_BASE_CONFIG};

// A super-slow-motion group: cameras, speed enumerator (0 is 2x, 1 is 3x, 2
// is 4x, 3 is 6x, 4 is 8x, 5 is 10x, 6 is 16x) and 3G-SDI.
struct Group
{
    // Zero cameras means no group. {2, 0, true} is two 2x cameras on 3G-SDI.
    unsigned cameras = 0, speed = 0;
    bool on3G = false;
};

// The store values of a server: chassis (store value), codec generation
// (1 GV3, 2 GV4), codec modules, video mode, channels, base configuration.
struct Server
{
    // The cases fill this struct by position, so a member added or moved here silently changes the
    // meaning of their rows. {8, 1, 6, 2, 6, 4, 0, true} is chassis 8, GV3, six modules, video
    // mode 2, six recorders, four players, base configuration 0 and dual Pyv on. The recorder
    // count includes the super-slow-motion cameras: six recorders with one camera leave five plain
    // ones.
    unsigned chassis, codecType, codecs, mode, recorders, players, base = 0;
    bool dualPyv = false;
    // The default of 1 keeps rows that omit it off the upscaled tables. On a Wz-Zub in 1080p, one
    // recorder and one player pass with 1 and get 15310 with 0.
    unsigned playerResolution = 1; // 0: players upscaled to UHD
    Group first{}, second{};
    bool twin = false;

    // Returns a new store for each case, so no setting carries over from the row before. Both
    // groups are written even when absent, which keeps the result independent of the store's
    // defaults for them.
    CConfigControl Build() const
    {
        CConfigControl s;
        SetCodecType(s, codecType);
        std::uint32_t privateValue = 0;
        // Only the first group has a private value to derive; the second is described by its three
        // plain parameters alone. Without a first group the private value stays 0.
        if (first.cameras != 0) {
            // A combination that the configuration list does not know would make the case test
            // something else, so it is reported here. It has to be an EXPECT: a fatal assertion
            // returns without a value and cannot be used in a function that returns a store.
            EXPECT_TRUE(Configurations::GetSPYVConfigurations()->SPYVConfigurationToPrivateEnum(
                false, first.cameras, first.speed, 0, first.on3G, privateValue))
                << "no such super-slow-motion configuration";
        }
        // The 3G dual mode and 3D are off in every case, so nothing here exercises them.
        Put(s, {{CFG_PARAM_CHASSIS_TYPE, chassis},
                {CFG_PARAM_NB_PHYSICAL_CODEC, codecs},
                {CFG_PARAM_VIDEO_MODE, mode},
                {CFG_PARAM_VIDEO_3G_DUAL_MODE, 0},
                {CFG_PARAM_NB_RECORDER, recorders},
                {CFG_PARAM_NB_PLAYER, players},
                {CFG_PARAM_BASE_CONFIG, base},
                {CFG_PARAM_DUAL_PYV_ENABLED, dualPyv ? 1u : 0u},
                {CFG_PARAM_VIDEO_PLAYER_RESOLUTION, playerResolution},
                {CFG_PARAM_VIDEO_3D_ENABLED, 0},
                {CFG_PARAM_VIDEO_TWINREC_ENABLED, twin ? 1u : 0u},
                {CFG_PARAM_SPYV_REC_PRIVATE, privateValue},
                {CFG_PARAM_SPYV_REC_CAMERA_COUNT, first.cameras},
                {CFG_PARAM_SPYV_REC_SPEED, first.speed},
                {CFG_PARAM_SPYV_REC_ON_3G_SDI, first.on3G ? 1u : 0u},
                {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, second.cameras},
                {CFG_PARAM_SECOND_SPYV_REC_SPEED, second.speed},
                {CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, second.on3G ? 1u : 0u}});
        return s;
    }
};

// One request and its verdict. Code 0 means accepted and goes with an empty blamed list; a refusal
// must match in both its code and its parameters.
struct Case
{
    const char* name;
    Server server;
    std::int32_t code;
    Ids blamed;
};

// Runs the whole rule on a freshly built store, unlike the search tests below, which call single
// table lookups. Both expectations are non-fatal, so a wrong code does not hide a wrong blame
// list, and the trace names the row that failed.
void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    CConfigControl const s = c.server.Build();
    Result const r = ChannelsConfigurationValidator::ValidateChannelsConfiguration(s);
    EXPECT_EQ(r.GetCode(), c.code);
    EXPECT_EQ(r.GetParameters().identifiers, c.blamed);
}

} // namespace

// Covers, for each chassis, the ways a request can end. Refusals for the codec generation (15282)
// or the module count (15271) use one recorder and one player, so that the counts themselves are
// not the cause. Larger requests then probe the codec budget, the layout tables, and whether the
// matched row is offered in the base configuration.
TEST(ChannelLayoutRule, EachChassis)
{
    // The base configuration after the counts picks which offer of a row is read. Six recorders on
    // a Wz3-4U match "r6 p0 T", so 4 and 6 pass and 0 gives 15104. Twelve recorders on a Jq-6U
    // match "r12 p0 T", but that table takes only 4 as Trundel, so 6 is refused as well. Where the
    // budget alone decides, two and two fit four modules and three and two give 15144.
    Case const cases[] = {
        // Wznano: four GV3 modules, its own SD/HD table.
        {"Wznano within budget", {5, 1, 4, 2, 2, 2}, 0, {}},
        {"Wznano four plus one, in the table", {5, 1, 4, 1, 4, 1}, 0, {}},
        {"Wznano five plus one", {5, 1, 4, 1, 5, 1}, 15144, Counts},
        {"Wznano in 1080p is not searched", {5, 1, 4, 3, 4, 1}, 15144, Counts},
        {"Wznano on GV4", {5, 2, 4, 2, 1, 1}, 15282, Counts},
        // Wz3-4U.
        {"Wz3-4U four players", {7, 1, 4, 2, 0, 4}, 0, {}},
        {"Wz3-4U six recorders, Trundel", {7, 1, 4, 1, 6, 0, 4}, 0, {}},
        {"Wz3-4U six recorders, Trundel 6", {7, 1, 4, 1, 6, 0, 6}, 0, {}},
        {"Wz3-4U six recorders, Pyv", {7, 1, 4, 1, 6, 0, 0}, 15104, Base},
        {"Wz3-4U 1080p table", {7, 1, 4, 3, 5, 1}, 0, {}},
        {"Wz3-4U 1080p miss", {7, 1, 4, 3, 4, 1}, 15144, Counts},
        {"Wz3-4U six modules over budget", {7, 1, 6, 2, 6, 2}, 15144, Counts},
        {"Wz3-4U on GV4", {7, 2, 4, 2, 1, 1}, 15282, Counts},
        // Wz3-6U.
        {"Wz3-6U within budget", {8, 1, 6, 2, 3, 3, 0}, 0, {}},
        {"Wz3-6U within budget, dual Pyv", {8, 1, 6, 2, 3, 3, 2, true}, 15274, Counts},
        {"Wz3-6U within budget, dual Pyv off Pyv", {8, 1, 6, 2, 3, 3, 4, true}, 0, {}},
        {"Wz3-6U eight recorders, Trundel", {8, 1, 6, 2, 8, 0, 4}, 0, {}},
        {"Wz3-6U eight recorders, Pyv", {8, 1, 6, 2, 8, 0, 0}, 15104, Base},
        {"Wz3-6U six and six in 1080p", {8, 1, 6, 3, 6, 6, 0}, 0, {}},
        {"Wz3-6U six and six, dual Pyv", {8, 1, 6, 3, 6, 6, 0, true}, 15274, Counts},
        {"Wz3-6U twin recording reads the 1080p table", {8, 1, 6, 2, 6, 6, 0, false, 1, {}, {}, true}, 0, {}},
        {"Wz3-6U miss", {8, 1, 6, 2, 7, 6}, 15144, Counts},
        {"Wz3-6U on GV4", {8, 2, 6, 2, 1, 1}, 15282, Counts},
        // Jq-6U.
        {"Jq-6U ten plus one", {9, 1, 6, 2, 10, 1}, 0, {}},
        {"Jq-6U twelve recorders, Pyv", {9, 1, 6, 2, 12, 0, 0}, 15104, Base},
        {"Jq-6U twelve recorders, Trundel 6 reads N", {9, 1, 6, 2, 12, 0, 6}, 15104, Base},
        {"Jq-6U twelve recorders, Trundel 4", {9, 1, 6, 2, 12, 0, 4}, 0, {}},
        {"Jq-6U in 1080p", {9, 1, 6, 3, 10, 1}, 15144, Counts},
        {"Jq-6U on GV4", {9, 2, 6, 2, 1, 1}, 15282, Counts},
        // Jq3-6U and Jq3-4U: always looked up.
        {"Jq3-6U twelve recorders, Trundel", {12, 1, 6, 2, 12, 0, 4}, 0, {}},
        {"Jq3-6U one recorder, Pyv", {12, 1, 6, 2, 1, 0, 0}, 15104, Base},
        {"Jq3-6U UHD", {12, 1, 6, 4, 2, 1}, 0, {}},
        {"Jq3-6U miss", {12, 1, 6, 2, 7, 6}, 15144, Counts},
        {"Jq3-6U four modules", {12, 1, 4, 2, 1, 1}, 15271, Counts},
        {"Jq3-6U on GV4", {12, 2, 6, 2, 1, 1}, 15282, Counts},
        {"Jq3-4U UHD", {13, 1, 4, 4, 1, 1}, 0, {}},
        {"Jq3-4U 1080p", {13, 1, 4, 3, 4, 4}, 0, {}},
        {"Jq3-4U 1080p not offered with six players", {13, 1, 4, 3, 2, 6}, 15144, Counts},
        {"Jq3-4U six modules", {13, 1, 6, 2, 1, 1}, 15271, Counts},
        // Wz-4K.
        {"Wz-4K 1080p six and four with dual Pyv", {14, 2, 8, 3, 6, 4, 0, true}, 0, {}},
        {"Wz-4K 1080p four and six with dual Pyv", {14, 2, 8, 3, 4, 6, 0, true}, 15274, Counts},
        {"Wz-4K 1080p four and six", {14, 2, 8, 3, 4, 6, 0}, 0, {}},
        {"Wz-4K 1080p four and six, Trundel", {14, 2, 8, 3, 4, 6, 4}, 15104, Base},
        {"Wz-4K UHD", {14, 2, 4, 4, 2, 2}, 0, {}},
        {"Wz-4K UHD over budget", {14, 2, 4, 4, 3, 2}, 15144, Counts},
        {"Wz-4K on GV3", {14, 1, 8, 2, 1, 1}, 15282, Counts},
        // Jq-4K.
        {"Jq-4K eight and four", {15, 2, 8, 2, 8, 4}, 0, {}},
        {"Jq-4K twelve recorders, Pyv", {15, 2, 8, 2, 12, 0}, 15104, Base},
        {"Jq-4K UHD miss", {15, 2, 8, 4, 3, 3}, 15144, Counts},
        {"Jq-4K on GV3", {15, 1, 8, 2, 1, 1}, 15282, Counts},
        // Wz-Zub.
        {"Wz-Zub SHV", {16, 2, 8, 5, 1, 1}, 0, {}},
        {"Wz-Zub SHV, Trundel", {16, 2, 8, 5, 1, 1, 4}, 15104, Base},
        {"Wz-Zub SHV, dual Pyv", {16, 2, 8, 5, 1, 1, 2, true}, 15274, Counts},
        {"Wz-Zub SHV, two players", {16, 2, 8, 5, 1, 2}, 15144, Counts},
        {"Wz-Zub SHV over budget", {16, 2, 1, 5, 1, 1}, 15144, Counts},
        {"Wz-Zub 1080p upscaled", {16, 2, 8, 3, 2, 2, 0, false, 0}, 0, {}},
        {"Wz-Zub 1080p upscaled miss", {16, 2, 8, 3, 1, 1, 0, false, 0}, 15310, Counts},
        {"Wz-Zub 1080p", {16, 2, 8, 3, 1, 1}, 0, {}},
        {"Wz-Zub UHD", {16, 2, 8, 4, 6, 0, 4}, 0, {}},
        {"Wz-Zub on GV3", {16, 1, 8, 2, 1, 1}, 15282, Counts},
        // Jq-Zub.
        {"Jq-Zub 1080p reads the SD and HD table", {17, 2, 8, 3, 12, 0, 4}, 0, {}},
        {"Jq-Zub 1080p upscaled", {17, 2, 8, 3, 4, 4, 0, false, 0}, 0, {}},
        {"Jq-Zub 1080p upscaled miss", {17, 2, 8, 3, 1, 1, 0, false, 0}, 15310, Counts},
        {"Jq-Zub UHD with dual Pyv ignores it", {17, 2, 8, 4, 1, 1, 2, true}, 0, {}},
        {"Jq-Zub UHD, one recorder, Pyv", {17, 2, 8, 4, 1, 0, 0}, 15104, Base},
        {"Jq-Zub on GV3", {17, 1, 8, 2, 1, 1}, 15282, Counts},
        // Wz-GO.
        {"Wz-GO 1080p", {18, 2, 4, 3, 4, 4}, 0, {}},
        {"Wz-GO 1080p upscaled", {18, 2, 4, 3, 1, 1, 0, false, 0}, 15310, Counts},
        {"Wz-GO SD eight recorders, Trundel 6 reads N", {18, 2, 4, 0, 8, 0, 6}, 15104, Base},
        {"Wz-GO UHD over budget", {18, 2, 4, 4, 4, 1}, 15144, Counts},
        {"Wz-GO on GV3", {18, 1, 4, 2, 1, 1}, 15282, Counts},
        // Any other chassis: the budget alone.
        {"Jq-5U within budget", {3, 1, 4, 2, 2, 2}, 0, {}},
        {"Jq-5U over budget", {3, 1, 4, 2, 3, 2}, 15144, Counts},
        {"no chassis", {0, 2, 8, 2, 9, 0}, 15144, Counts},
    };
    for (const Case& c : cases)
        Check(c);
}

// Follows the cameras from the store into the layout key. On the Wz3-6U, six recorders less one 2x
// camera give "1×2 G1 r5 p4 D". That row is offered with dual Pyv only, so the same request
// without it gets 15275, not the 15274 of a row that lacks the dual Pyv offer.
TEST(ChannelLayoutRule, SuperSlowMotionLayouts)
{
    // One camera, not two: the name refers to its 2x speed.
    Group const twoOn3G{1, 0, true};
    // The Wz-Zub rows turn on the group flag. One 3x camera, two 2x cameras and two plain
    // recorders make up the five recorders of "1×3+2×2 G2 r2 p4 ND". With the first group on
    // 3G-SDI, or both, the flag no longer equals 2 and the request misses with 15144.
    Case const cases[] = {
        // One 2x camera on 3G-SDI, five plain recorders and four players on
        // a Wz3-6U: offered only with dual Pyv.
        {"only with dual Pyv", {8, 1, 6, 2, 6, 4, 0, false, 1, twoOn3G}, 15275, Counts},
        {"with dual Pyv", {8, 1, 6, 2, 6, 4, 0, true, 1, twoOn3G}, 0, {}},
        {"Trundel", {8, 1, 6, 2, 6, 4, 4, false, 1, twoOn3G}, 15104, Base},
        // Wz-Zub in SD and HD tells the groups apart: a 3x camera and two 2x
        // cameras of the second group on 3G-SDI.
        {"second group on 3G", {16, 2, 8, 2, 5, 4, 0, false, 1, {1, 1}, {2, 0, true}}, 0, {}},
        // The same cameras the other way round: two 2x cameras of the first
        // group on 3G-SDI and a 3x camera of the second.
        {"first group on 3G instead", {16, 2, 8, 2, 5, 4, 0, false, 1, {2, 0, true}, {1, 1}}, 15144, Counts},
        {"both groups on 3G", {16, 2, 8, 2, 5, 4, 0, false, 1, {2, 0, true}, {1, 1, true}}, 15144, Counts},
        // Elsewhere any group on 3G-SDI matches: three 2x cameras on 3G-SDI
        // on a Wz3-4U are offered in Trundel, not off 3G-SDI.
        {"Wz3-4U, first group on 3G", {7, 1, 4, 1, 3, 0, 4, false, 1, {3, 0, true}}, 0, {}},
        {"Wz3-4U, second group on 3G", {7, 1, 4, 1, 3, 0, 4, false, 1, {}, {3, 0, true}}, 0, {}},
        {"Wz3-4U, not on 3G", {7, 1, 4, 1, 3, 0, 4, false, 1, {3, 0}}, 15144, Counts},
    };
    for (const Case& c : cases)
        Check(c);
}

// Requests that cannot be turned into a layout get 15162, before any question of budget or table.
// The last case has a valid recorder count but a huge player count: 1 + 0xFFFFFFFF wraps to 0 in
// 32 bits and would fit any budget, so 15144 shows that the sum is not taken that way.
TEST(ChannelLayoutRule, CannotBeLaidOut)
{
    // More cameras than recorders.
    Check({"cameras beyond the recorders", {8, 1, 6, 2, 1, 1, 0, false, 1, {}, {3, 0}}, 15162, Counts});
    // More recorders than the weight list has slots.
    Check({"thirteen recorders", {8, 1, 6, 2, 13, 0}, 15162, Counts});
    // Far over the budget too, yet the answer is 15162 and not 15144: the recorder limit takes
    // precedence.
    Check({"a huge recorder count", {0, 2, 8, 2, 0xFFFFFFFFu, 0xFFFFFFFFu}, 15162, Counts});
    // Huge player counts do not wrap the codec units.
    Check({"a huge player count", {0, 2, 8, 2, 1, 0xFFFFFFFFu}, 15144, Counts});
}

// Calls the searches directly, without the budget, codec and module checks in front of them. The
// base configuration is passed as an argument, and dual Pyv is the only parameter the test puts in
// the store.
TEST(ChannelLayoutSearch, Decisions)
{
    CConfigControl s;
    // The store is shared by all rows, so dual Pyv is written on every call; otherwise a row would
    // inherit the setting of the one before.
    auto code = [&](auto member, TargetChannelsConfig t, unsigned base, bool dualPyv) {
        Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, dualPyv ? 1u : 0u}});
        // A marker that no decision returns. A search that finds no row leaves the code alone, so
        // 777 means a miss, while 0 means a row was found and is offered.
        Validation::RuleCode c = 777;
        member(s, t, base, c);
        return c;
    };
    // Leaves the weights and the 3G flag at their defaults, for layouts without super-slow-motion
    // cameras.
    auto target = [](unsigned recorders, unsigned players) {
        TargetChannelsConfig t;
        t.plainRecorders = recorders;
        t.players = players;
        return t;
    };
    using V = ChannelsConfigurationValidator;
    // Hides the outer Case. A search reports only a code, so there is no blamed list here.
    struct Case
    {
        const char* name;
        void (*member)(const CConfigControl&, const TargetChannelsConfig&, unsigned, Validation::RuleCode&);
        TargetChannelsConfig target;
        unsigned base;
        bool dualPyv;
        std::int32_t code;
    };
    // One 2x camera of the second group on 3G-SDI, two plain recorders and one player. Flag 2 is
    // chosen because the Wz3-4U rows hold only 0 or 1: the match shows that the flag is compared
    // by truth, not by value.
    TargetChannelsConfig twoOn3G = target(2, 1);
    twoOn3G.weight2 = 1;
    twoOn3G.flag3G = 2;
    // The same cameras off 3G-SDI. Flag 0 must miss the row that flag 2 finds.
    TargetChannelsConfig const twoNotOn3G = [&] {
        TargetChannelsConfig t = twoOn3G;
        t.flag3G = 0;
        return t;
    }();
    // Two targets that differ only in the flag. The Wz-Zub table in SD and HD compares flags
    // exactly, so 1 finds the G1 row and 2 leaves 777.
    TargetChannelsConfig zubG1 = target(0, 1);
    zubG1.weight2 = 1;
    zubG1.flag3G = 1;
    TargetChannelsConfig zubG2 = zubG1;
    zubG2.flag3G = 2;
    // The letters name the decision kinds of the layout tables. For D, follow four recorders and
    // six players, offered as N only: base 0 passes, dual Pyv turns bases 0 and 2 into 15274, and
    // base 1 passes even with dual Pyv on. S and D' do not look at dual Pyv.
    Case const cases[] = {
        // S: T for base configurations 4 and 6, else N.
        {"S, T row, base 4", &V::SearchConfigWz34U_SDHD, target(6, 0), 4, false, 0},
        {"S, T row, base 6", &V::SearchConfigWz34U_SDHD, target(6, 0), 6, false, 0},
        {"S, T row, base 0", &V::SearchConfigWz34U_SDHD, target(6, 0), 0, false, 15104},
        {"S, NT row, base 1, dual Pyv ignored", &V::SearchConfigWz34U_SDHD, target(4, 1), 1, true, 0},
        // S4: only base configuration 4 reads T.
        {"S4, N row, base 6", &V::SearchConfigNano4U_SDHD, [&] { auto t = target(2, 1); t.weight2 = 1; return t; }(),
         6, false, 0},
        {"S4, N row, base 4", &V::SearchConfigNano4U_SDHD, [&] { auto t = target(2, 1); t.weight2 = 1; return t; }(),
         4, false, 15104},
        // D.
        {"D, N only, base 0", &V::SearchConfigWz4K_1080p, target(4, 6), 0, false, 0},
        {"D, N only, base 0 dual Pyv", &V::SearchConfigWz4K_1080p, target(4, 6), 0, true, 15274},
        {"D, N only, base 2 dual Pyv", &V::SearchConfigWz4K_1080p, target(4, 6), 2, true, 15274},
        {"D, N only, base 1 dual Pyv", &V::SearchConfigWz4K_1080p, target(4, 6), 1, true, 0},
        {"D, N only, base 4", &V::SearchConfigWz4K_1080p, target(4, 6), 4, true, 15104},
        {"D, NTD, base 0 dual Pyv", &V::SearchConfigWz4K_1080p, target(6, 4), 0, true, 0},
        {"D, T only, base 1", &V::SearchConfigWz4K_1080p, target(11, 0), 1, false, 15104},
        {"D, T only, base 6", &V::SearchConfigWz4K_1080p, target(11, 0), 6, false, 0},
        {"D, ND, base 4", &V::SearchConfigWz4K_1080p, target(8, 4), 4, false, 0},
        // D': no dual Pyv branch.
        {"D', T row, base 0 dual Pyv", &V::SearchConfigJqZub_UHD, target(1, 0), 0, true, 15104},
        {"D', NT row, base 2 dual Pyv", &V::SearchConfigJqZub_UHD, target(1, 1), 2, true, 0},
        // 3G flag by truth: any non-zero flag matches G1 rows, 0 does not.
        {"G1 row, flag 2", &V::SearchConfigWz34U_SDHD, twoOn3G, 0, false, 0},
        // Wz-Zub in SD and HD: equal flags only.
        {"Wz-Zub G1 row, flag 1", &V::SearchConfigWzZub_SDHD, zubG1, 0, false, 0},
        {"Wz-Zub G1 row, flag 2", &V::SearchConfigWzZub_SDHD, zubG2, 0, false, 777},
        // No row: the code stays.
        {"miss", &V::SearchConfigJq34U_UHD, target(5, 5), 0, false, 777},
        {"miss, flag 0 against G1 rows", &V::SearchConfigWz34U_SDHD, twoNotOn3G, 0, false, 777},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.member, c.target, c.base, c.dualPyv), c.code) << c.name;
}

// Super Hi-Vision accepts one plain recorder with one player and nothing else. The base
// configuration is judged before dual Pyv: base 6 with dual Pyv on gives 15104, while base 2 gives
// 15274 and base 1 passes.
TEST(ChannelLayoutSearch, TheOneSuperHiVisionLayout)
{
    CConfigControl s;
    auto shv = [&](TargetChannelsConfig t, unsigned base, bool dualPyv) {
        Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, dualPyv ? 1u : 0u}});
        // Starts from the code the full rule gives for an unsupported layout, which a miss must
        // leave in place.
        Validation::RuleCode c = 15144;
        ChannelsConfigurationValidator::SearchConfigWzZub_SHV(s, t, base, c);
        return c;
    };
    TargetChannelsConfig one;
    one.plainRecorders = 1;
    one.players = 1;
    EXPECT_EQ(shv(one, 0, false), 0);
    EXPECT_EQ(shv(one, 2, true), 15274);
    EXPECT_EQ(shv(one, 1, true), 0);
    EXPECT_EQ(shv(one, 4, false), 15104);
    EXPECT_EQ(shv(one, 6, true), 15104);
    // Each variant starts again from the accepted layout and changes a single field, so a failure
    // points at the comparison of that field.
    TargetChannelsConfig other = one;
    other.players = 0;
    EXPECT_EQ(shv(other, 0, false), 15144);
    other = one;
    other.flag3G = 1;
    EXPECT_EQ(shv(other, 0, false), 15144);
    other = one;
    other.weight2 = 1;
    EXPECT_EQ(shv(other, 0, false), 15144);
}

}  // namespace ChannelLayoutRuleTestsCases
}  // namespace
