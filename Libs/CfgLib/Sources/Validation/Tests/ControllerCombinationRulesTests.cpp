// The whole-configuration controller rules: controller pairs, per-port
// combinations and the channel-by-channel walk.

#include <gtest/gtest.h>

#include "Validation/ChannelsControllersValidator.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ControllerCombinationRulesTestsCases {

using Qrv::Tavrolix::Configuration::Validators::ChannelsControllersValidator;
using Qrv::Tavrolix::Configuration::Validation::Result;
using namespace ValidationTestSupport;
using V = ChannelsControllersValidator;

namespace {

// Lets the tables use plain numbers, including 13, which the pair check has to refuse as an
// unknown type.
CFG_VALUE_CTRL Ctrl(unsigned type) { return static_cast<CFG_VALUE_CTRL>(type); }

std::vector<CONFIGPARAM> Ids(const Result& r) { return r.GetParameters().identifiers; }

// A main controller (type, port) of player or recorder n.
Settings Play(unsigned n, unsigned type, unsigned port = 0)
{
    // The channel number counts from 0, so Play(0, ...) sets the parameters ending in _1. A type
    // of 0 means no controller, which is how Prepare clears a channel.
    return {{At(CFG_PARAM_PLAY_CTRL_1, n), type}, {At(CFG_PARAM_PLAY_PORT_1, n), port}};
}
Settings Rec(unsigned n, unsigned type, unsigned port = 0)
{
    // Same layout as Play, on the recorder parameters; the port is 0 where a case does not name
    // one.
    return {{At(CFG_PARAM_REC_CTRL_1, n), type}, {At(CFG_PARAM_REC_PORT_1, n), port}};
}
// The mode takes part in the verdict and not just the type: the pair table below accepts or
// refuses types 1 and 12 according to it.
Settings PlaySecondary(unsigned n, unsigned type, unsigned port, unsigned mode)
{
    return {{At(CFG_PARAM_PLAY_SECONDARY_CTRL_1, n), type},
            {At(CFG_PARAM_PLAY_SECONDARY_PORT_1, n), port},
            {At(CFG_PARAM_PLAY_SECONDARY_MODE_1, n), mode}};
}
Settings RecSecondary(unsigned n, unsigned type, unsigned port, unsigned mode)
{
    return {{At(CFG_PARAM_REC_SECONDARY_CTRL_1, n), type},
            {At(CFG_PARAM_REC_SECONDARY_PORT_1, n), port},
            {At(CFG_PARAM_REC_SECONDARY_MODE_1, n), mode}};
}
// Strings the parts together in the order given and keeps repeated parameters, so a part meant to
// replace an earlier value has to come after it.
Settings Join(std::initializer_list<Settings> parts)
{
    Settings all;
    for (const Settings& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Every controller cleared; base configuration 4 (outside Pyv mode) unless
// the case sets another; the given channel counts.
void Prepare(CConfigControl& s, unsigned players, unsigned recorders, const Settings& settings)
{
    // The channel counts are set apart from the controllers, so a case can configure a channel
    // that lies beyond its count.
    Settings base{{CFG_PARAM_BASE_CONFIG, 4}, {CFG_PARAM_NB_PLAYER, players}, {CFG_PARAM_NB_RECORDER, recorders}};
    // Clears all 6 players and 12 recorders whatever the counts are, so that a refusal can only
    // come from controllers the case itself sets.
    for (unsigned n = 0; n < 6; ++n)
        base = Join({base, Play(n, 0), PlaySecondary(n, 0, 0, 0)});
    for (unsigned n = 0; n < 12; ++n)
        base = Join({base, Rec(n, 0), RecSecondary(n, 0, 0, 0)});
    Apply(s, base);
    // Has to come after the base settings: a case that sets base configuration 0 for Pyv mode
    // replaces the 4 applied just before.
    Apply(s, settings);
}

// Names a parameter by the first number of its run and a channel counted from 0: P(1300, 1) is
// 1301, the one blamed when the second player's controller is refused.
constexpr CONFIGPARAM P(unsigned run, unsigned n) { return static_cast<CONFIGPARAM>(run + n); }

} // namespace

// Checks single pairs through the function itself, with no channels set up, so only the two types,
// the mode and the kind of channel count.
TEST(ControllerPairs, PermittedSecondaryControllers)
{
    CConfigControl s;
    struct Case
    {
        unsigned main, secondary, mode;
        bool player;
        int expected;
    };
    // The verdict hangs on all four inputs. Types 4 and 11 in mode 0 pass for a player and give
    // 13056 for a recorder; types 1 and 12 pass for a player in mode 0 and for a recorder in mode
    // 1, and fail the other way round. If either type is 0 the answer is 0.
    for (const Case& c : std::vector<Case>{
             {4, 11, 0, true, 0},          // a player may back type 4 with a mix controller
             {4, 11, 0, false, 13056},     // a recorder may not
             {4, 9, 0, false, 0},
             {1, 12, 0, true, 0},
             {1, 12, 1, true, 13056},      // parallel lists differ from exclusive ones
             {1, 12, 1, false, 0},
             {1, 12, 0, false, 13056},
             {5, 2, 1, true, 0},
             {5, 5, 1, true, 13056},       // the same type twice
             {1, 8, 0, true, 13056},       // fill and key never as secondary
             {5, 10, 1, true, 13056},
             {8, 2, 1, true, 13056},       // fill and key never has a secondary
             {11, 4, 1, true, 0},
             {11, 5, 1, true, 13056},
             {5, 13, 1, true, 13056},      // unknown types are refused, not indexed
             {13, 5, 1, false, 13056},
             {0, 5, 1, true, 0},           // no pair to judge
             {5, 0, 1, true, 0},
         }) {
        EXPECT_EQ(V::CheckController(s, Ctrl(c.main), Ctrl(c.secondary),
                                     static_cast<CFG_VALUE_SECONDARY_MODE>(c.mode), c.player),
                  c.expected)
            << c.main << "/" << c.secondary << " mode " << c.mode << (c.player ? " player" : " recorder");
    }
    // The two wrappers stand for the player and recorder flag, so the same pair must give the
    // answers of the first two rows above.
    EXPECT_EQ(V::CheckPlayController(s, Ctrl(4), Ctrl(11), static_cast<CFG_VALUE_PLAY_SECONDARY_MODE>(0)), 0);
    EXPECT_EQ(V::CheckRecController(s, Ctrl(4), Ctrl(11), static_cast<CFG_VALUE_REC_SECONDARY_MODE>(0)), 13056);
}

// The per-port combination steps, on ready tables and an empty store (so
// the blamed lists are empty): each row puts counts on port 3.
TEST(ControllerCombinations, PerPortSteps)
{
    // The values index the first dimension of the count table below: main controllers of players
    // and recorders, then secondary controllers of players and recorders.
    enum Table { PM, RM, PS, RS };
    // One count to place on port 3: how many channels of that kind use that controller type there.
    struct Cell
    {
        Table table;
        unsigned type, count;
    };
    struct Case
    {
        const char* name;
        std::vector<Cell> cells;
        bool pyv;
        int expected;
    };
    CConfigControl s;
    // No players, no recorders and no controllers in the store, so the verdict rests on the
    // hand-made counts alone.
    Prepare(s, 0, 0, {});
    // Many rows come in pairs around a limit. Type 8 needs exactly a pair of main players: a count
    // of 2 passes, 1 gives 13080, and 2 on recorders gives 13080 too. The mode can reverse a
    // verdict: two type-12 recorders pass outside Pyv mode and give 13092 in it, while main and
    // secondary type-4 players give 13091 outside and pass inside.
    for (const Case& c : std::vector<Case>{
             {"nothing", {}, false, 0},
             {"two type-5 recorders", {{RM, 5, 2}}, false, 13076},
             {"type-5 recorder and secondary", {{RM, 5, 1}, {RS, 5, 1}}, false, 13077},
             {"type-7 player and recorder", {{PS, 7, 1}, {RM, 7, 1}}, false, 13095},
             {"type-7 main and secondary player", {{PM, 7, 1}, {PS, 7, 1}}, false, 13078},
             {"type-7 recorder secondary", {{RS, 7, 1}}, false, 13079},
             {"fill and key pair", {{PM, 8, 2}}, false, 0},
             {"fill alone", {{PM, 8, 1}}, false, 13080},
             {"fill on a recorder", {{RM, 8, 2}}, false, 13080},
             {"type-9 main and secondary", {{PM, 9, 1}, {PS, 9, 1}}, false, 13081},
             {"key pair", {{PM, 10, 2}}, false, 0},
             {"three key players", {{PM, 10, 3}}, false, 13082},
             {"mix pair", {{PM, 11, 2}}, false, 0},
             {"mix on a recorder", {{RM, 11, 1}}, false, 13083},
             {"mix with type 9", {{PM, 11, 1}, {PS, 9, 1}}, false, 13084},
             {"two type-6 recorders", {{RM, 6, 2}}, false, 13086},
             {"type-6 player and recorder", {{PM, 6, 1}, {RM, 6, 1}}, false, 13087},
             {"two type-6 players", {{PM, 6, 1}, {PS, 6, 1}}, false, 13085},
             {"type-6 recorder secondary", {{RS, 6, 1}}, false, 13086},
             {"type-2 main and secondary", {{RM, 2, 1}, {RS, 2, 1}}, false, 13088},
             {"type-4 main and secondary player", {{PM, 4, 1}, {PS, 4, 1}}, false, 13091},
             {"same in Pyv mode", {{PM, 4, 1}, {PS, 4, 1}}, true, 0},
             {"type-4 recorder in Pyv mode", {{RM, 4, 1}}, true, 13090},
             {"type 12: two recorders", {{RM, 12, 2}}, false, 0},
             {"type 12: recorder and player", {{RM, 12, 1}, {PM, 12, 1}}, false, 0},
             {"type 12: a player alone", {{PM, 12, 1}}, false, 13092},
             {"type 12: two players", {{PM, 12, 2}}, false, 13092},
             {"type 12: recorder secondary", {{RS, 12, 1}}, false, 13092},
             {"type 12 in Pyv mode: recorder and player", {{RM, 12, 1}, {PS, 12, 1}}, true, 0},
             {"type 12 in Pyv mode: two recorders", {{RM, 12, 2}}, true, 13092},
         }) {
        // Indexed by table, port and type: six ports, 0 to 5, and thirteen types, 0 to 12. It is
        // made anew and zeroed for each case, so no counts leak from one row into the next.
        unsigned char t[4][6][13] = {};
        // Counts are assigned, not added, so a case must not list the same table and type twice.
        for (const Cell& cell : c.cells)
            t[cell.table][3][cell.type] = static_cast<unsigned char>(cell.count);
        // All four tables have the same type, so the compiler would not notice if two were
        // swapped; their order must follow the rule's parameters.
        Result const r = V::ValidateControllersCombinations(s, 0, 0, t[PM], t[RM], t[PS], t[RS], c.pyv);
        EXPECT_EQ(r.GetCode(), c.expected) << c.name;
    }
}

// One whole-store case. The codec type comes last with a default of 0, meaning the store keeps its
// own, so only the cases that depend on it need to name one.
struct StoreCase
{
    const char* name;
    unsigned players, recorders;
    Settings settings;
    int expected;
    std::vector<CONFIGPARAM> blamed;
    std::uint32_t codecType = 0;
};

// Builds a fresh store for each case and runs a rule on it. The pointer's signature also picks the
// overload, as ValidateControllersCombinations exists both for ready tables and for a store.
void RunStoreTable(Result (*rule)(const CConfigControl&), const std::vector<StoreCase>& cases)
{
    for (const StoreCase& c : cases) {
        CConfigControl s;
        if (c.codecType != 0)
            StoreTestSupport::SetCodecType(s, c.codecType);
        Prepare(s, c.players, c.recorders, c.settings);
        Result const r = rule(s);
        EXPECT_EQ(r.GetCode(), c.expected) << c.name;
        // Below 12544 the result is no refusal and the blamed list is not compared, so the empty
        // lists in accepted rows are only placeholders.
        if (c.expected >= 12544) {
            EXPECT_EQ(Ids(r), c.blamed) << c.name;
        }
    }
}

// Here the rule counts the controllers from the store itself, which adds what the ready tables
// cannot show: which channels are blamed, in which order, and which ports are counted.
TEST(ControllerCombinations, StoreCases)
{
    // The order of the blamed list is part of the check: with type 9 on the first player and type
    // 11 on the second, 13084 names the second player first. Type 12 passes with two recorders on
    // one port, but spread over ports 0, 1 and 2 it gives 13060 and names all six recorders. Two
    // type-5 recorders give 13076 on port 5 and pass on port 6.
    RunStoreTable(&V::ValidateControllersCombinations,
                  {
                      {"fill and key on one port", 2, 0, Join({Play(0, 8, 2), Play(1, 8, 2)}), 0, {}},
                      {"fill alone", 1, 0, Play(0, 8, 2), 13080, {P(1300, 0)}},
                      {"type 12: two recorders on one port", 0, 2, Join({Rec(0, 12, 1), Rec(1, 12, 1)}), 0, {}},
                      {"type 12: recorder and player", 1, 1, Join({Play(0, 12, 1), Rec(0, 12, 1)}), 0, {}},
                      {"type 12: a player alone", 1, 0, Play(0, 12, 1), 13092, {P(1300, 0)}},
                      {"type 12 on three ports", 0, 6,
                       Join({Rec(0, 12, 0), Rec(1, 12, 0), Rec(2, 12, 1), Rec(3, 12, 1), Rec(4, 12, 2), Rec(5, 12, 2)}),
                       13060, {P(2200, 0), P(2200, 1), P(2200, 2), P(2200, 3), P(2200, 4), P(2200, 5)}},
                      {"mix and type 9 list mix first", 2, 0, Join({Play(0, 9, 4), Play(1, 11, 4)}), 13084,
                       {P(1300, 1), P(1300, 0)}},
                      {"type-12 recorder secondary outside Pyv mode", 0, 1,
                       Join({Rec(0, 5, 0), RecSecondary(0, 12, 3, 1)}), 13092, {P(2400, 0)}},
                      // Pyv mode (base configuration 0)
                      {"Pyv: recorder not on the remote", 1, 1,
                       Join({{{CFG_PARAM_BASE_CONFIG, 0}}, Play(0, 1), Rec(0, 5, 1)}), 13067, {P(2200, 0)}},
                      {"Pyv: remote recorder with a secondary", 1, 1,
                       Join({{{CFG_PARAM_BASE_CONFIG, 0}}, Play(0, 1), Rec(0, 1), RecSecondary(0, 5, 1, 0)}), 13068,
                       {CFG_PARAM_SPYV_REC_CAMERA_COUNT}},
                      {"Pyv: first player not on the remote", 1, 1,
                       Join({{{CFG_PARAM_BASE_CONFIG, 0}}, Play(0, 5, 1), Rec(0, 1)}), 13072, {P(1300, 0)}},
                      {"Pyv: type-12 secondary without mode", 1, 1,
                       Join({{{CFG_PARAM_BASE_CONFIG, 0}}, Play(0, 1), Rec(0, 1), RecSecondary(0, 12, 3, 0)}), 13071,
                       {P(2600, 0)}},
                      // The tables hold ports 0 to 5 only: two type-5 recorders
                      // on a port beyond them are not counted.
                      {"port beyond the six", 0, 2, Join({Rec(0, 5, 6), Rec(1, 5, 6)}), 0, {}},
                      {"the same on port 5", 0, 2, Join({Rec(0, 5, 5), Rec(1, 5, 5)}), 13076, {P(2200, 0), P(2200, 1)}},
                      {"Pyv: all on the remote", 1, 1, Join({{{CFG_PARAM_BASE_CONFIG, 0}}, Play(0, 1), Rec(0, 1)}), 0,
                       {}},
                  });
}

// This rule goes through the channels in order and remembers an open pair, so the same controllers
// in another order can get another answer.
TEST(ControllerConfiguration, ChannelWalk)
{
    // Replaces the base configuration 4 that Prepare sets, which switches a case into Pyv mode.
    Settings const pyv{{CFG_PARAM_BASE_CONFIG, 0}};
    Settings const dual{{CFG_PARAM_DUAL_PYV_ENABLED, 1}};
    // A first player of type 8 opens a pair that the next must close with the same type and port.
    // Type 8 on port 2, then on port 3, gives 13059 and blames the second player; an open type 11
    // followed by type 5 is let through. In Pyv mode type 1 has to come before other types: 1, 1,
    // 5 passes and 5, 1 gives 13070. With the dual setting, type 2 allows two controlled players
    // and blames the third with 15319, while type 1 already refuses the second with 15272.
    RunStoreTable(&V::ValidateControllersConfiguration,
                  {
                      {"no channels", 0, 0, {}, 0, {}},
                      {"fill and key on one port", 2, 0, Join({Play(0, 8, 2), Play(1, 8, 2)}), 0, {}},
                      {"fill and key of two kinds", 2, 0, Join({Play(0, 8, 2), Play(1, 10, 2)}), 13059,
                       {P(1300, 1), P(1400, 1)}},
                      {"fill and key on two ports", 2, 0, Join({Play(0, 8, 2), Play(1, 8, 3)}), 13059,
                       {P(1300, 1), P(1400, 1)}},
                      {"fill then another controller", 2, 0, Join({Play(0, 8, 2), Play(1, 5, 1)}), 13059,
                       {P(1300, 1), P(1400, 1)}},
                      {"mix pair on two ports", 2, 0, Join({Play(0, 11, 4), Play(1, 11, 5)}), 13065,
                       {P(1300, 1), P(1400, 1)}},
                      // One pair is open at a time, whatever its kind.
                      {"mix after an open fill", 2, 0, Join({Play(0, 8, 2), Play(1, 11, 2)}), 13059,
                       {P(1300, 1), P(1400, 1)}},
                      {"fill after an open mix", 2, 0, Join({Play(0, 11, 2), Play(1, 8, 2)}), 13059,
                       {P(1300, 1), P(1400, 1)}},
                      {"mix left open, then another controller", 2, 0, Join({Play(0, 11, 2), Play(1, 5, 1)}), 0,
                       {}},
                      {"fill pair, then key pair", 4, 0,
                       Join({Play(0, 8, 2), Play(1, 8, 2), Play(2, 10, 3), Play(3, 10, 3)}), 0, {}},
                      {"type 4 on two ports", 2, 0, Join({Play(0, 4, 1), Play(1, 4, 2)}), 13094, {P(1300, 1)}},
                      {"type-4 secondary on another port", 1, 0, Join({Play(0, 5, 1), PlaySecondary(0, 4, 2, 1),
                                                                      Play(1, 4, 1)}),
                       0, {}},
                      {"remote outside Pyv mode", 1, 0, Play(0, 1), 13069, {P(1300, 0)}},
                      {"Pyv: remotes first", 3, 0, Join({pyv, Play(0, 1), Play(1, 1), Play(2, 5, 1)}), 0, {}},
                      {"Pyv: remote after another", 2, 0, Join({pyv, Play(0, 5, 1), Play(1, 1)}), 13070,
                       {P(1300, 1)}},
                      {"player pair permitted", 1, 0, Join({Play(0, 4, 1), PlaySecondary(0, 11, 3, 0)}), 0, {}},
                      {"recorder pair refused", 0, 1, Join({Rec(0, 4, 1), RecSecondary(0, 11, 3, 0)}), 13056,
                       {P(2200, 0), P(2400, 0), P(2600, 0)}},
                      {"recorder secondary without main", 0, 2, Join({Rec(0, 5, 1), RecSecondary(1, 5, 1, 0)}),
                       13073, {P(2200, 1), P(2400, 1)}},
                      {"recorder on the remote outside Pyv mode", 0, 1, Rec(0, 1), 13069, {P(2200, 0)}},
                      {"dual Pyv, Gv4: three controlled players", 3, 0,
                       Join({dual, Play(0, 5, 1), Play(1, 5, 1), Play(2, 5, 1)}), 15319, {P(1300, 2)}, 2},
                      {"dual Pyv, Gv4: two controlled players", 2, 0, Join({dual, Play(0, 5, 1), Play(1, 5, 1)}), 0,
                       {}, 2},
                      {"dual Pyv without Gv4", 2, 0, Join({dual, Play(0, 5, 1), Play(1, 5, 1)}), 15272,
                       {P(1300, 1)}, 1},
                  });
}

}  // namespace ControllerCombinationRulesTestsCases
}  // namespace
