/*
 * Checks how a fixed number of network connections is shared between high-resolution,
 * low-resolution and unreserved use, given the interface and the prioritization mode.
 * Gigabit::Build stores the inputs, the computation runs on that store, and Results reads back
 * what it left there. The computation is reached in two ways: through the store, where a flag
 * chooses between writing and checking only, and through GbePrioritizationConfigurator, which
 * reads a store and writes nothing. The last case checks that applying a new mode to a store
 * triggers the same computation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/GbePrioritizationConfigurator.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace GigabitTestsCases {

namespace {

// The defaults describe a plain setup: interface 1, mode 0, no reserved connections and the third
// chip off. A stored unreserved count of 6 is the resting value, so two extra connections are
// stored as 8.
struct Gigabit
{
    unsigned interface = 1, aggregation = 0, mode = 0;
    unsigned hiRes = 0, loRes = 0, unreserved = 6;
    bool thirdChip = false;
    unsigned thirdChipRate = 3000;

    // Three of the computed parameters are preset to 77, a value that none of the computed results
    // here takes. Finding 77 afterwards proves that the computation left that parameter alone.
    CConfigControl Build() const
    {
        CConfigControl s;
        for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
                 {CFG_PARAM_GIGABIT_PHICAL_INTERFACE, interface},
                 {CFG_PARAM_GIGABIT_LINK_AGGREGATION, aggregation},
                 {CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, mode},
                 {CFG_PARAM_NB_CONNECTIONS_HIRES, hiRes},
                 {CFG_PARAM_NB_CONNECTIONS_LOWRES, loRes},
                 {CFG_PARAM_NB_CONNECTIONS_UNRESERVED, unreserved},
                 {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, 100},
                 {CFG_PARAM_AUDIO_MONO_COUNT, 4},  // 16 tracks
                 {CFG_PARAM_ANCILLARY_MODE, 0},    // 24-bit audio
                 {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
                 {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 0},
                 {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, thirdChip},
                 {CFG_PARAM_THIRD_CHIP_BITRATE, thirdChipRate},
                 {CFG_PARAM_NB_CONNECTIONS_TOTAL, 77},
                 {CFG_PARAM_REMAIN_CONNECTIONS_HIRES, 77},
                 {CFG_PARAM_MAX_CONNECTIONS_UNRESERVED, 77},
             })
            EXPECT_EQ(s.Set(id, value), CFG_RC_OK) << id;
        return s;
    }
};

// Interface 2 with aggregation 1, mode 2: 4 high-resolution, 3 low-resolution
// and 2 unreserved connections, third chip at 3000 kbit/s.
Gigabit Mode2()
{
    Gigabit g;
    g.interface = 2;
    g.aggregation = 1;
    g.mode = 2;
    g.hiRes = 4;
    g.loRes = 3;
    g.unreserved = 8;
    g.thirdChip = true;
    return g;
}

// The order is that of the expected lists in WorkedExamples, so both must change together. The
// last entry is an input as well as a result, because the computation may rewrite the unreserved
// count.
std::vector<unsigned> Results(const CConfigControl& s)
{
    std::vector<unsigned> v;
    for (CONFIGPARAM id : {CFG_PARAM_NB_CONNECTIONS_LONGGOP, CFG_PARAM_REMAIN_CONNECTIONS_HIRES,
                           CFG_PARAM_REMAIN_CONNECTIONS_LOWRES, CFG_PARAM_REMAIN_CONNECTIONS_UNRESERVED,
                           CFG_PARAM_NB_CONNECTIONS_TOTAL, CFG_PARAM_MAX_CONNECTIONS_HIRES,
                           CFG_PARAM_MAX_CONNECTIONS_LOWRES, CFG_PARAM_MAX_CONNECTIONS_UNRESERVED,
                           CFG_PARAM_PERCENTAGE_CONNECTIONS_HIRES, CFG_PARAM_PERCENTAGE_CONNECTIONS_LOWRES,
                           CFG_PARAM_PERCENTAGE_CONNECTIONS_UNRESERVED, CFG_PARAM_NB_CONNECTIONS_UNRESERVED})
        v.push_back(s.GetIntegerParameterValue(id));
    return v;
}

} // namespace

TEST(Gigabit, Rates)
{
    GbePrioritizationConfigurator const c;
    struct Case
    {
        unsigned interface, aggregation, achievable, average;
    };
    // Interface 2 depends on the aggregation, with 880 at 0, 1360 at 3 and nothing at 4. Interface
    // 1 still reaches 2400 with an aggregation of 9. A combination without bandwidth gives 0 for
    // both rates.
    for (Case k : {Case{0, 0, 560, 21}, Case{2, 0, 880, 33}, Case{2, 3, 1360, 51}, Case{1, 9, 2400, 91},
                   Case{3, 0, 2400, 91}, Case{2, 4, 0, 0}, Case{5, 0, 0, 0}}) {
        Gigabit g;
        g.interface = k.interface;
        g.aggregation = k.aggregation;
        CConfigControl const s = g.Build();
        EXPECT_EQ(c.ComputeAchievableBitrate(&s), k.achievable);
        EXPECT_EQ(c.ComputeAverageBitRatePerConnection(&s), k.average);
    }
    CConfigControl s = Gigabit{}.Build();
    EXPECT_EQ(c.ComputeBitRate(&s, 100000, false), 113u);
    EXPECT_EQ(c.ComputeBitRate(&s, 3000, true), 8u);
    // The video rate stays at 100000, so the fall from 113 to 111 comes from the audio alone.
    ASSERT_EQ(s.Set(CFG_PARAM_ANCILLARY_MODE, 1u), CFG_RC_OK);
    EXPECT_EQ(c.ComputeBitRate(&s, 100000, false), 111u);
}

TEST(Gigabit, WorkedExamples)
{
    struct Case
    {
        const char* name;
        Gigabit g;
        bool fits;
        // long-GOP, remaining hi/lo/unres, total, max hi/lo/unres, shares hi/lo/unres, unreserved stored
        std::vector<unsigned> results;
    };
    Gigabit plain;
    Gigabit const mode2 = Mode2();
    Gigabit mode1;
    mode1.interface = 2;
    mode1.mode = 1;
    mode1.loRes = 5;
    mode1.thirdChip = true;
    Gigabit fewUnreserved;
    fewUnreserved.unreserved = 3;
    // In the mode 2 row the total is 4 + 3 + 8 = 15 and the shares 33, 5 and 62 add up to 100. In
    // the mode 1 row 5 of at most 9 low-resolution connections are used, which leaves 4. There the
    // stored unreserved count also rises from 6 to 11, giving a total of 5 + 11 = 16.
    Case const cases[] = {
        {"interface 1, mode 0", plain, true, {0, 19, 0, 19, 6, 0, 0, 25, 0, 0, 100, 6}},
        {"interface 2, aggregation 1, mode 2", mode2, true, {0, 6, 10, 10, 15, 11, 19, 25, 33, 5, 62, 8}},
        {"interface 2, mode 1", mode1, true, {0, 5, 4, 9, 16, 0, 9, 25, 0, 13, 87, 11}},
        {"three unreserved", fewUnreserved, true, {0, 16, 0, 16, 9, 0, 0, 25, 0, 0, 100, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfigControl s = c.g.Build();
        EXPECT_EQ(s.ComputeGigabitPrioritizationParameters(false), c.fits);
        EXPECT_EQ(Results(s), c.results);
    }
}

TEST(Gigabit, ResetsAndCheckOnly)
{
    // Interface 4: the full reset, nothing computed.
    Gigabit four;
    // The nonzero counts are there to be cleared. The unreserved count returns to 6, not to 0,
    // while the computed parameters keep their 77.
    four.interface = 4;
    four.mode = 2;
    four.hiRes = 3;
    four.loRes = 2;
    four.unreserved = 9;
    CConfigControl s = four.Build();
    EXPECT_TRUE(s.ComputeGigabitPrioritizationParameters(false));
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_HIRES), 0u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_LOWRES), 0u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_UNRESERVED), 6u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_TOTAL), 77u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_REMAIN_CONNECTIONS_HIRES), 77u);

    // A mode other than 2 clears the high-resolution count first.
    Gigabit mode0 = four;
    mode0.interface = 1;
    mode0.mode = 0;
    CConfigControl t = mode0.Build();
    // Gives the share a nonzero value first, so that the zero found below must come from the
    // reset.
    ASSERT_EQ(t.Set(CFG_PARAM_PERCENTAGE_CONNECTIONS_HIRES, 40u), CFG_RC_OK);
    // Passing true asks for a check only. The result is ignored because this case looks at what is
    // written.
    t.ComputeGigabitPrioritizationParameters(true);
    EXPECT_EQ(t.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_HIRES), 0u);
    EXPECT_EQ(t.GetIntegerParameterValue(CFG_PARAM_PERCENTAGE_CONNECTIONS_HIRES), 0u);
    // Check only: nothing computed is written, the third chip reset still is.
    EXPECT_EQ(t.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_TOTAL), 77u);
    EXPECT_EQ(t.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_LOWRES), 0u);

    // The const form reads the stored total and writes nothing.
    Gigabit const mode2 = Mode2();
    CConfigControl const u = mode2.Build();
    GbePrioritizationConfigurator const configurator;
    EXPECT_FALSE(configurator.ComputeGigabitPrioritizationParameters(&u));  // stored total 77
    CConfigControl v = mode2.Build();
    // 15 is the true total of this setup, 4 + 3 + 8, so the same counts that failed with a stored
    // total of 77 now fit.
    ASSERT_EQ(v.Set(CFG_PARAM_NB_CONNECTIONS_TOTAL, 15u), CFG_RC_OK);
    EXPECT_TRUE(configurator.ComputeGigabitPrioritizationParameters(&v));
    EXPECT_EQ(v.GetIntegerParameterValue(CFG_PARAM_REMAIN_CONNECTIONS_HIRES), 77u);
}

TEST(Gigabit, CountsAndBandwidthOutOfRange)
{
    // No achievable bandwidth: false, and nothing stored changes.
    for (auto [interface, aggregation] : {std::pair{5u, 0u}, std::pair{2u, 7u}}) {
        Gigabit none;
        none.interface = interface;
        none.aggregation = aggregation;
        none.mode = 0;
        none.hiRes = 3;
        CConfigControl s = none.Build();
        // Taken before the call, so the comparison covers all twelve values, including those that
        // Build does not set.
        std::vector<unsigned> const before = Results(s);
        EXPECT_FALSE(s.ComputeGigabitPrioritizationParameters(false));
        EXPECT_EQ(Results(s), before);
        // Mode 0 would normally clear this count. That it survives shows that the bandwidth is
        // checked before any reset is made.
        EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_NB_CONNECTIONS_HIRES), 3u);
        GbePrioritizationConfigurator const c;
        EXPECT_FALSE(c.ComputeGigabitPrioritizationParameters(&s));
    }

    // More than 19 connections: nothing free, no fit.
    Gigabit many;
    many.interface = 1;
    many.mode = 2;
    many.hiRes = 10;
    // Ten high-resolution connections and twelve beyond the resting 6 make 22, three more than the
    // 19 available. The remainders must stop at 0, since an unsigned subtraction would wrap to a
    // huge number.
    many.unreserved = 6 + 12;
    CConfigControl s = many.Build();
    EXPECT_FALSE(s.ComputeGigabitPrioritizationParameters(false));
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_REMAIN_CONNECTIONS_HIRES), 0u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_REMAIN_CONNECTIONS_UNRESERVED), 0u);

    // Mode 1 with more than 9 low-resolution connections.
    Gigabit loRes;
    loRes.interface = 1;
    loRes.mode = 1;
    // Three more than the maximum of 9, so here too the remainder has to stop at 0 and not wrap.
    loRes.loRes = 12;
    loRes.thirdChip = true;
    CConfigControl t = loRes.Build();
    EXPECT_FALSE(t.ComputeGigabitPrioritizationParameters(false));
    EXPECT_EQ(t.GetIntegerParameterValue(CFG_PARAM_REMAIN_CONNECTIONS_LOWRES), 0u);

    // A third chip at no bit rate with no audio: no division by zero.
    Gigabit silent;
    silent.thirdChip = true;
    silent.thirdChipRate = 0;
    silent.loRes = 2;
    CConfigControl u = silent.Build();
    // With the chip's bit rate at 0 as well, a low-resolution connection needs no bandwidth at
    // all, and the maximum falls back to the full 19.
    ASSERT_EQ(u.Set(CFG_PARAM_AUDIO_MONO_COUNT, 0u), CFG_RC_OK);
    u.ComputeGigabitPrioritizationParameters(false);
    EXPECT_EQ(u.GetIntegerParameterValue(CFG_PARAM_MAX_CONNECTIONS_LOWRES), 19u);
}

TEST(Gigabit, ApplyingAModeRecomputesTheConnections)
{
    // The candidate differs only in the mode (its computed counts are still
    // those of mode 2), so nothing computed is copied: the apply itself
    // recomputes after copying the mode.
    StoreTestSupport::WithoutConfigurationRules const rulesAside;
    // Computed once before the candidate is copied from it, so both stores start with consistent
    // mode 2 results.
    CConfigControl store = Mode2().Build();
    ASSERT_TRUE(store.ComputeGigabitPrioritizationParameters(false));
    // The fixture's raw writes leave a few parameters outside the limits
    // they now have (horizontal filter, timeline tracks): reset those.
    for (int round = 0; round < 4 && store.Validate().GetCode() != 0; ++round) {
        auto const refused = store.Validate().GetParameters();
        for (unsigned i = 0; i < refused.Size(); ++i)
            store.ResetParam(refused[i]);
    }
    ASSERT_EQ(store.Validate().GetCode(), 0);
    CConfigControl candidate(store);
    ASSERT_EQ(candidate.Set(CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, 1u), CFG_RC_OK);
    // A separate copy supplies the reference. The candidate itself must keep its old counts, or
    // the apply could pass by copying them.
    CConfigControl expected(candidate);
    expected.ComputeGigabitPrioritizationParameters(false);
    // Without a difference between the two modes, the final comparison would hold even if nothing
    // were recomputed.
    ASSERT_NE(Results(expected), Results(store));

    // Limits the apply to the mode, so the new counts in the store can come only from a
    // recomputation.
    CConfigControl::ParameterIdentifiers const modeOnly(CFG_PARAM_GIGABIT_PRIORITIZATION_MODE);
    auto const result = store.SetConfig(candidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{1}, false, &modeOnly);
    // Codes below the first error count as success, so a nonzero code alone does not fail the
    // case.
    ASSERT_LT(result.GetCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_GIGABIT_PRIORITIZATION_MODE), 1u);
    EXPECT_EQ(Results(store), Results(expected));
}

}  // namespace GigabitTestsCases
}  // namespace
