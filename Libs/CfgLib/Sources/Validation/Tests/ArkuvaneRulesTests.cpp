// Replay controller, twin-rec and dual-operator rules on real stores.

#include <gtest/gtest.h>

#include "Validation/ArkuvaneConfigurationValidator.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ArkuvaneRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;
using A = ArkuvaneConfigurationValidator;

namespace {

// `count` ports carry the remote (resource 1), the others nothing.
Settings RemotePorts(unsigned count)
{
    // Settings are built for all six ports, with an explicit 0 for the ones past `count`.
    // RemotePorts(2) gives 1, 1, 0, 0, 0, 0, so applying it to a store that held three remotes
    // also takes the third one away.
    Settings s;
    for (unsigned k = 0; k < 6; ++k)
        s.push_back({At(CFG_PARAM_RS422_RESOURCE_1, k), k < count ? 1u : 0u});
    return s;
}

// The rules here are given a proposed value together with the settings it is judged against. The
// number that closes a row is the expected code, 0 meaning accepted.
TEST(ArkuvaneRules, ParameterRules)
{
    // The player limit lies between 4 and 5, and it counts only when the controller is being
    // switched on: the value 0 passes even with five players.
    RunTable(&A::ValidateArkuvaneEnabled,
             {{"5 players", {{CFG_PARAM_NB_PLAYER, 5}}, 1, 12853}, {"4 players", {{CFG_PARAM_NB_PLAYER, 4}}, 1, 0},
              {"off", {{CFG_PARAM_NB_PLAYER, 5}}, 0, 0}});
    // The recorder value is a zero-based index, so with four recorders 3 is the last good value
    // and 4 is refused. With no recorder at all, or with the controller off, the index is not held
    // against the count, and even 9 passes.
    RunTable(&A::ValidateRecorder, {{"recorder 4 of 4", {{CFG_PARAM_HXQ_ONOFF, 1}, {CFG_PARAM_NB_RECORDER, 4}}, 4, 15175},
                                    {"recorder 3 of 4", {{CFG_PARAM_HXQ_ONOFF, 1}, {CFG_PARAM_NB_RECORDER, 4}}, 3, 0},
                                    {"no recorder", {{CFG_PARAM_HXQ_ONOFF, 1}, {CFG_PARAM_NB_RECORDER, 0}}, 4, 0},
                                    {"off", {{CFG_PARAM_HXQ_ONOFF, 0}, {CFG_PARAM_NB_RECORDER, 4}}, 9, 0}});
    // Port value 7 stands for the network. Protocol 3 is accepted there and refused on port 6,
    // while protocol 1 is refused on the network.
    RunTable(&A::ValidateProtocol, {{"3 on port 6", {{CFG_PARAM_HXQ_PORT, 6}}, 3, 15166},
                                    {"3 on the network", {{CFG_PARAM_HXQ_PORT, 7}}, 3, 0},
                                    {"1 on the network", {{CFG_PARAM_HXQ_PORT, 7}}, 1, 15166},
                                    {"0 on port 2", {{CFG_PARAM_HXQ_PORT, 2}}, 0, 0},
                                    {"5 on the network", {{CFG_PARAM_HXQ_PORT, 7}}, 5, 0}});
    // Two remotes are too few only while the dual mode is on. The last row keeps the same two
    // remotes and passes because that mode is off.
    RunTable(&A::ValidateArkuvaneOnly,
             {{"dual, 2 remotes", With(RemotePorts(2), {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_HXQ_ONOFF, 1}}), 1, 12546},
              {"dual, 3 remotes", With(RemotePorts(3), {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_HXQ_ONOFF, 1}}), 1, 0},
              {"single", With(RemotePorts(2), {{CFG_PARAM_DUAL_PYV_ENABLED, 0}, {CFG_PARAM_HXQ_ONOFF, 1}}), 1, 0}});
    // The braced list compiles only because the three rules share one signature. The largest
    // unsigned value and no settings show that they accept even an extreme input.
    for (auto rule : {&A::ValidatePort, &A::ValidateIPAddress, &A::ValidateDialSpeed})
        RunTable(rule, {{"any", {}, 0xFFFFFFFFu, 0}});
}

// One store is changed step by step, so each check depends on the settings left by the steps
// before it. Moving a step changes what the later ones test.
TEST(ArkuvaneRules, RemoteCount)
{
    CConfigControl s;
    Apply(s, With(RemotePorts(2), {{CFG_PARAM_HXQ_ONOFF, 1}, {CFG_PARAM_HXQ_ARKUVANE_ONLY, 1}, {CFG_PARAM_NB_PLAYER, 4}}));
    for (unsigned i = 0; i < 4; ++i)
        Apply(s, {{At(CFG_PARAM_PLAY_CTRL_1, i), 1}});
    // Four players are under remote control and only two ports carry the remote, one fewer than
    // the three that pass further down.
    auto const result = A::ValidateRemoteCount(s);
    EXPECT_EQ(result.GetCode(), 15279);
    EXPECT_EQ(result.GetParameters(), A::GetPortSettingsParameters());
    // First and last entries pin the blamed list to the port settings at offsets 0 to 5, so a list
    // that started late or ran past the sixth port would fail.
    EXPECT_EQ(A::GetPortSettingsParameters().identifiers.front(), CFG_PARAM_RS422_RESOURCE_1);
    EXPECT_EQ(A::GetPortSettingsParameters().identifiers.back(), At(CFG_PARAM_RS422_RESOURCE_1, 5));
    Apply(s, RemotePorts(3));
    EXPECT_EQ(A::ValidateRemoteCount(s).GetCode(), 0);
    Apply(s, RemotePorts(2));
    Apply(s, {{At(CFG_PARAM_PLAY_CTRL_1, 3), 0}});  // three remote players need two ports
    EXPECT_EQ(A::ValidateRemoteCount(s).GetCode(), 0);
    // Three remote players are still set, so one port is short of the two they need.
    Apply(s, RemotePorts(1));
    EXPECT_EQ(A::ValidateRemoteCount(s).GetCode(), 15279);
    // The shortage from the step before is still stored. Only the switch changes, which shows that
    // the rule applies to the controller-only mode alone.
    Apply(s, {{CFG_PARAM_HXQ_ARKUVANE_ONLY, 0}});
    EXPECT_EQ(A::ValidateRemoteCount(s).GetCode(), 0);
}

TEST(TwinRecRules, ChannelCounts)
{
    struct Case
    {
        unsigned twin, players, recorders;
        int expected;
        // Read only when `expected` is not 0; in the accepted rows it merely fills the field.
        CONFIGPARAM named;
    };
    // Five recorders are refused and named, while four and six pass. Two players next to four
    // recorders get the same code but name the player count. The last row has both conditions and
    // passes because twin recording is off.
    for (const Case& c : {Case{1, 0, 5, 15233, CFG_PARAM_NB_RECORDER}, Case{1, 2, 4, 15233, CFG_PARAM_NB_PLAYER},
                          Case{1, 0, 4, 0, CFG_PARAM_NB_PLAYER}, Case{1, 0, 6, 0, CFG_PARAM_NB_PLAYER},
                          Case{0, 2, 5, 0, CFG_PARAM_NB_PLAYER}}) {
        CConfigControl s;
        Apply(s, {{CFG_PARAM_VIDEO_TWINREC_ENABLED, c.twin}, {CFG_PARAM_NB_PLAYER, c.players}, {CFG_PARAM_NB_RECORDER, c.recorders}});
        auto const result = TwinRecValidator::Validate(s);
        EXPECT_EQ(result.GetCode(), c.expected);
        if (c.expected != 0) {
            // A fatal check is needed because the next line indexes the list, which must not
            // happen when it is empty. A failure here leaves the whole test, so later cases do not
            // run.
            ASSERT_EQ(result.GetParameters().Size(), 1u);
            EXPECT_EQ(result.GetParameters()[0], c.named);
        }
    }
}

TEST(DualPyvRules, Rules)
{
    RunTable(&DualPyvValidator::ValidateBaseConfig, {{"base 1", {{CFG_PARAM_BASE_CONFIG, 1}}, 1, 15273},
                                                     {"base 2", {{CFG_PARAM_BASE_CONFIG, 2}}, 1, 0},
                                                     {"off", {{CFG_PARAM_BASE_CONFIG, 1}}, 0, 0}});
    CConfigControl s;
    // Both excluded options are switched on together with the dual mode, so one store serves the
    // two exclusion rules.
    Apply(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_CTRL_PYV_ZUB, 1}, {CFG_PARAM_VIDEO_3D_ENABLED, 1}});
    EXPECT_EQ(DualPyvValidator::ValidateExclusionWithPyvZubController(s).GetCode(), 15320);
    EXPECT_EQ(DualPyvValidator::ValidateExclusionWith3D(s).GetCode(), 15257);
    EXPECT_EQ(DualPyvValidator::ValidateExclusionWith3D(s).GetParameters()[0], CFG_PARAM_DUAL_PYV_ENABLED);
    // The other two options stay on. Both rules now pass, so it is the dual mode that brings them
    // into play.
    Apply(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}});
    EXPECT_EQ(DualPyvValidator::ValidateExclusionWithPyvZubController(s).GetCode(), 0);
    EXPECT_EQ(DualPyvValidator::ValidateExclusionWith3D(s).GetCode(), 0);
}

TEST(DualPyvRules, RemoteCount)
{
    struct Case
    {
        const char* name;
        unsigned remotes, hxq, hxqPort, players;
        int expected;
        CONFIGPARAM named;
    };
    // Without a controller exactly two remotes pass: too few name the first port that lacks one,
    // such as offset 1 for a single remote, and too many name the last port that has one. A
    // controller on port 2 is itself blamed, while on port 3 the result for three remotes also
    // depends on the player count.
    for (const Case& c : std::vector<Case>{
             {"one remote", 1, 0, 0, 2, 15268, At(CFG_PARAM_RS422_RESOURCE_1, 1)},
             {"no remote", 0, 0, 0, 2, 15268, CFG_PARAM_RS422_RESOURCE_1},
             {"controller on port 2", 3, 1, 2, 2, 15268, CFG_PARAM_HXQ_PORT},
             {"controller on port 3, 3 remotes", 3, 1, 3, 2, 15313, At(CFG_PARAM_RS422_RESOURCE_1, 2)},
             {"controller on port 3, 3 remotes, 4 players", 3, 1, 3, 4, 0, CFG_PARAM_HXQ_PORT},
             {"no controller, 3 remotes", 3, 0, 0, 2, 15314, At(CFG_PARAM_RS422_RESOURCE_1, 2)},
             {"no controller, 4 remotes", 4, 0, 0, 2, 15313, At(CFG_PARAM_RS422_RESOURCE_1, 3)},
             {"no controller, 2 remotes", 2, 0, 0, 2, 0, CFG_PARAM_HXQ_PORT},
         }) {
        CConfigControl s;
        Apply(s, With(RemotePorts(c.remotes), {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_HXQ_ONOFF, c.hxq},
                                               {CFG_PARAM_HXQ_PORT, c.hxqPort}, {CFG_PARAM_NB_PLAYER, c.players}}));
        auto const result = DualPyvValidator::ValidateRemoteCount(s);
        EXPECT_EQ(result.GetCode(), c.expected) << c.name;
        if (c.expected != 0) {
            // Comparing the whole list checks that exactly one parameter is named, and it needs no
            // size check first because nothing is indexed.
            EXPECT_EQ(result.GetParameters().identifiers, std::vector<CONFIGPARAM>{c.named}) << c.name;
        }
    }
}

} // namespace

}  // namespace ArkuvaneRulesTestsCases
}  // namespace
