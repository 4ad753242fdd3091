// The whole-configuration controller rules: which controllers may share a
// port, and each channel's pair of main and secondary controller.

#include <array>
#include <optional>

#include "ParameterStore/ConfigControl.h"
#include "Validation/ChannelsControllersValidator.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = ChannelsControllersValidator::RuleCode;
using Validation::Result;
using V = ChannelsControllersValidator;

// Judges controllers in two separate passes. The combinations rule takes counts of main and
// secondary controllers by port and type, checks the limits of each port, and then looks at the
// recorders one by one. The configuration rule walks players, then recorders, carrying an open
// pair, the port of type 4 and a running code from channel to channel, so its result depends on
// channel order. There a channel's main and secondary type go to CheckController, which consults
// one of four bit tables. A code of 0 means permitted, and codes from this constant upwards stop
// the walk.
constexpr RuleCode Refused = 12544;
constexpr RuleCode PairNotAllowed = 13056;
constexpr RuleCode FillAndKeyPair = 13059;
constexpr RuleCode MixPairOnTwoPorts = 13065;
constexpr RuleCode Type4OnTwoPorts = 13094;
constexpr RuleCode MainlessSecondary = 13073;

// Upper limits of the channel walks: channels beyond them are not looked at, whatever count the
// store gives.
constexpr unsigned int MaxPlayers = 6;
constexpr unsigned int MaxRecorders = 12;

// Permitted secondary types per main type, one bit per type.
using Permitted = std::array<std::uint16_t, V::ControllerTypes>;

// Type t becomes bit t, so {2, 3} gives 4 + 8 = 12. Types have to stay below 16, or the cast back
// to 16 bits would drop them.
constexpr std::uint16_t Bits(std::initializer_list<unsigned int> types)
{
    std::uint16_t bits = 0;
    for (unsigned int t : types)
        bits = static_cast<std::uint16_t>(bits | (1u << t));
    return bits;
}

// The index is the main type. Entries left out are 0 and permit no secondary, so in exclusive mode
// only player mains 1 and 4 can have one.
constexpr Permitted PlayerExclusive{0, Bits({2, 3, 4, 5, 6, 7, 9, 12}), 0, 0, Bits({2, 3, 5, 6, 7, 9, 11})};
// The relation is not symmetric: main 4 permits secondary 3, but main 3 permits only 5. Both
// orders have to be considered when a type is added.
constexpr Permitted PlayerParallel{0,
                                   Bits({3, 4, 5, 6, 7, 9}),
                                   Bits({5}),
                                   Bits({5}),
                                   Bits({3, 5, 6, 7, 9, 11, 12}),
                                   Bits({2, 3, 4, 6, 7, 9, 12}),
                                   Bits({4, 5}),
                                   Bits({4, 5}),
                                   0,
                                   Bits({4, 5}),
                                   0,
                                   Bits({4}),
                                   Bits({4, 5})};
// Main type 4 is the only one with permitted secondaries for recorders in exclusive mode.
constexpr Permitted RecorderExclusive{0, 0, 0, 0, Bits({2, 3, 5, 9})};
// Secondary type 12 is permitted for a recorder only here, under main type 1, which agrees with
// the combinations rule refusing it in mode 0.
constexpr Permitted RecorderParallel{
    0, Bits({12}), Bits({5}), Bits({5}), Bits({3, 5, 7}), Bits({2, 3, 4, 6, 7, 9}), Bits({5}), Bits({4, 5}), 0,
    Bits({5})};

// The range check comes first because the numbers can be any store value and would otherwise index
// past the table or shift too far. Player main 5 with secondary 12 gives 0 in parallel mode, where
// bit 12 is set, but 13056 in exclusive mode, where entry 5 is 0.
RuleCode Lookup(const Permitted& table, CFG_VALUE_CTRL main, CFG_VALUE_CTRL secondary)
{
    auto const m = static_cast<unsigned int>(main);
    auto const s = static_cast<unsigned int>(secondary);
    if (m >= V::ControllerTypes || s >= V::ControllerTypes)
        return PairNotAllowed;
    return (table[m] & (1u << s)) != 0 ? 0 : PairNotAllowed;
}

CFG_VALUE_CTRL Ctrl(unsigned int type) { return static_cast<CFG_VALUE_CTRL>(type); }

void AddOnce(ParameterIdentifiers& list, CONFIGPARAM id)
{
    if (!list.Contains(id))
        list.Add(id);
}

// Keeps the order of first appearance and drops repeats, so a parameter found by two of the lists
// is named once.
ParameterIdentifiers Merged(std::initializer_list<ParameterIdentifiers> lists)
{
    ParameterIdentifiers merged;
    for (const ParameterIdentifiers& list : lists)
        for (CONFIGPARAM id : list)
            AddOnce(merged, id);
    return merged;
}

Result Fail(RuleCode code, ParameterIdentifiers list) { return Result(code, std::move(list)); }

} // namespace

// --- one channel's pair of controllers ---

RuleCode ChannelsControllersValidator::CheckController(const CConfigControl& store, CFG_VALUE_CTRL main,
                                                       CFG_VALUE_CTRL secondary, CFG_VALUE_SECONDARY_MODE mode,
                                                       bool player)
{
    auto const m = static_cast<unsigned int>(main);
    auto const s = static_cast<unsigned int>(secondary);
    // With one of the two missing there is no pair to judge. A secondary without a main therefore
    // passes here; judgePair catches that before it calls.
    if (m == 0 || s == 0)
        return 0;
    // Holds for players and recorders in both modes, ahead of the tables: a secondary never
    // repeats the main type and is never 8 or 10.
    if (s == m || s == 8 || s == 10)
        return PairNotAllowed;
    // Mode 0 is exclusive, and any other value counts as parallel.
    if (static_cast<unsigned int>(mode) == 0)
        return CheckControllerExclusiveMode(store, main, secondary, player);
    return player ? CheckPlayControllerParallelMode(store, main, secondary)
                  : CheckRecControllerParallelMode(store, main, secondary);
}

// The player and recorder mode types are both cast to the common one, so 0 has to mean exclusive
// in each of them.
RuleCode ChannelsControllersValidator::CheckPlayController(const CConfigControl& store, CFG_VALUE_CTRL main,
                                                           CFG_VALUE_CTRL secondary, CFG_VALUE_PLAY_SECONDARY_MODE mode)
{
    return CheckController(store, main, secondary, static_cast<CFG_VALUE_SECONDARY_MODE>(mode), true);
}

RuleCode ChannelsControllersValidator::CheckRecController(const CConfigControl& store, CFG_VALUE_CTRL main,
                                                          CFG_VALUE_CTRL secondary, CFG_VALUE_REC_SECONDARY_MODE mode)
{
    return CheckController(store, main, secondary, static_cast<CFG_VALUE_SECONDARY_MODE>(mode), false);
}

RuleCode ChannelsControllersValidator::CheckControllerExclusiveMode(const CConfigControl&, CFG_VALUE_CTRL main,
                                                                    CFG_VALUE_CTRL secondary, bool player)
{
    return Lookup(player ? PlayerExclusive : RecorderExclusive, main, secondary);
}

RuleCode ChannelsControllersValidator::CheckPlayControllerParallelMode(const CConfigControl&, CFG_VALUE_CTRL main,
                                                                       CFG_VALUE_CTRL secondary)
{
    return Lookup(PlayerParallel, main, secondary);
}

RuleCode ChannelsControllersValidator::CheckRecControllerParallelMode(const CConfigControl&, CFG_VALUE_CTRL main,
                                                                      CFG_VALUE_CTRL secondary)
{
    return Lookup(RecorderParallel, main, secondary);
}

// --- controller combinations ---

Result ChannelsControllersValidator::ValidateControllersCombinations(const CConfigControl& store)
{
    unsigned int const players = Value(store, CFG_PARAM_NB_PLAYER);
    unsigned int const recorders = Value(store, CFG_PARAM_NB_RECORDER);
    unsigned int remotePort = ~0u;
    store.GetRemoteCount(remotePort);
    // Indexed by port, then by type. The four tables have the same type, so the compiler would not
    // notice two of them swapped in the calls below.
    unsigned char pm[PortCount][ControllerTypes] = {};
    unsigned char rm[PortCount][ControllerTypes] = {};
    unsigned char ps[PortCount][ControllerTypes] = {};
    unsigned char rs[PortCount][ControllerTypes] = {};
    unsigned int type11Players = 0;
    unsigned int controlledPlayers = 0;
    unsigned int controlledRecorders = 0;
    store.GetControllerPortAssociations(players, recorders, pm, rm, ps, rs, remotePort, type11Players,
                                        controlledPlayers, controlledRecorders);
    return ValidateControllersCombinations(store, players, recorders, pm, rm, ps, rs, store.IsModePyv());
}

Result ChannelsControllersValidator::ValidateControllersCombinations(
    const CConfigControl& store, unsigned int players, unsigned int recorders, unsigned char (*playerMain)[13],
    unsigned char (*recorderMain)[13], unsigned char (*playerSecondary)[13], unsigned char (*recorderSecondary)[13],
    bool pyvMode)
{
    // The first broken limit on the lowest port ends the rule. The order of the checks thus
    // decides which code is reported, and some checks rely on earlier ones.
    for (unsigned int p = 0; p < PortCount; ++p) {
        // Counts per controller type on port p.
        auto PM = [&](unsigned int t) { return static_cast<unsigned int>(playerMain[p][t]); };
        auto RM = [&](unsigned int t) { return static_cast<unsigned int>(recorderMain[p][t]); };
        auto PS = [&](unsigned int t) { return static_cast<unsigned int>(playerSecondary[p][t]); };
        auto RS = [&](unsigned int t) { return static_cast<unsigned int>(recorderSecondary[p][t]); };
        auto recordersOf = [&](unsigned int t) {
            return GetRecorderParametersControlling(store, recorders, Ctrl(t), p);
        };
        auto playersOf = [&](unsigned int t) { return GetPlayerParametersControlling(store, players, Ctrl(t), p); };
        auto allOf = [&](unsigned int t) { return GetParametersControlling(store, recorders, players, Ctrl(t), p); };

        if (RM(5) > 1)
            return Fail(13076, recordersOf(5));
        // Together with the check above, this leaves at most one recorder use of type 5 on a port,
        // main and secondary added up.
        if (RS(5) > 1 || (RS(5) == 1 && RM(5) == 1))
            return Fail(13077, recordersOf(5));
        // Tested before the counts below, so that players and recorders mixing type 7 on a port
        // are reported as a mix.
        if (PM(7) + PS(7) != 0 && RM(7) != 0)
            return Fail(13095, allOf(7));
        // At most one player use of type 7 per port: one main plus one secondary is already too
        // many.
        if (PM(7) > 1 || PS(7) > 1 || (PM(7) == 1 && PS(7) == 1))
            return Fail(13078, playersOf(7));
        if (RM(7) > 1 || RS(7) != 0)
            return Fail(13079, recordersOf(7));
        // Type 8 is for player mains only, and a port has either none or exactly two, so one or
        // three are refused. Type 10 below follows the same rule.
        if (PS(8) != 0 || RS(8) != 0 || RM(8) != 0 || (PM(8) != 0 && PM(8) != 2))
            return Fail(13080, allOf(8));
        // Several players may share type 9 on a port as long as all of them have it as main or all
        // as secondary.
        if (PM(9) != 0 && PS(9) != 0)
            return Fail(13081, playersOf(9));
        if (PS(10) != 0 || RS(10) != 0 || RM(10) != 0 || (PM(10) != 0 && PM(10) != 2))
            return Fail(13082, allOf(10));
        // Player mains and secondaries are limited separately, so two of each pass on the same
        // port.
        if (RM(11) != 0 || PM(11) > 2 || PS(11) > 2 || RS(11) != 0)
            return Fail(13083, allOf(11));
        // A secondary of type 10 needs no test, as the check on type 10 above has already refused
        // it.
        if ((PM(9) != 0 || PS(9) != 0 || PM(10) != 0) && (PM(11) != 0 || PS(11) != 0))
            return Fail(13084, Merged({playersOf(11), playersOf(9), playersOf(10)}));
        // The four checks on type 6 leave at most one use per port: a player's main or secondary,
        // or a recorder's main. Two recorders next to a player get the mixing code 13087, not
        // 13086.
        if (PM(6) + PS(6) == 0 && RM(6) > 1)
            return Fail(13086, recordersOf(6));
        if (PM(6) + PS(6) != 0 && RM(6) != 0)
            return Fail(13087, allOf(6));
        if (PM(6) + PS(6) > 1)
            return Fail(13085, playersOf(6));
        if (RS(6) != 0)
            return Fail(13086, recordersOf(6));
        // Main and secondary are compared only within the players or within the recorders; a
        // player main next to a recorder secondary of type 2 passes.
        if ((PM(2) != 0 && PS(2) != 0) || (RM(2) != 0 && RS(2) != 0))
            return Fail(13088, allOf(2));
        unsigned int const type12 = RM(12) + PM(12) + PS(12);
        if (!pyvMode) {
            if (PM(4) != 0 && PS(4) != 0)
                return Fail(13091, playersOf(4));
            // Outside pyv mode type 12 comes in twos, at least one of them a recorder main. Two
            // recorder mains pass, as does one with a player, but two players do not.
            if (RS(12) != 0 || (type12 != 0 && type12 != 2) || (RM(12) == 0 && PM(12) + PS(12) != 0))
                return Fail(13092, allOf(12));
        } else {
            if (RM(4) + RS(4) != 0)
                return Fail(13090, recordersOf(4));
            // In pyv mode the two have to be exactly one player use and one recorder main; two
            // recorder mains are refused here.
            if (type12 != 0 && !(PM(12) + PS(12) == 1 && RM(12) == 1))
                return Fail(13092, allOf(12));
        }
    }

    // The continue statements sort out recorders without a secondary of type 12; those that have
    // one go on to the last two checks.
    for (unsigned int r = 0; r < recorders && r < MaxRecorders; ++r) {
        unsigned int const main = Value(store, Add(CFG_PARAM_REC_CTRL_1, r));
        unsigned int const secondary = Value(store, Add(CFG_PARAM_REC_SECONDARY_CTRL_1, r));
        bool const superSlowMotion = store.GetRecType(r) != 0;
        if (main == 1) {
            if (secondary != 12) {
                // In pyv mode a recorder with main type 1 may have no secondary other than type
                // 12.
                if (pyvMode && secondary != 0)
                    return Fail(13068, {CFG_PARAM_SPYV_REC_CAMERA_COUNT});
                continue;
            }
        } else {
            // Pyv mode requires main type 1 on the recorders, so any other value, 0 included, is
            // refused.
            if (pyvMode)
                return Fail(13067, {Add(CFG_PARAM_REC_CTRL_1, r)});
            if (main == 12 && superSlowMotion)
                return Fail(13063, {CFG_PARAM_SPYV_REC_CAMERA_COUNT});
            if (secondary != 12)
                continue;
        }
        if (superSlowMotion)
            return Fail(13063, {Add(CFG_PARAM_REC_SECONDARY_CTRL_1, r)});
        // Mode 0 is exclusive, and secondary type 12 is accepted in parallel mode only.
        if (Value(store, Add(CFG_PARAM_REC_SECONDARY_MODE_1, r)) == 0)
            return Fail(13071, {Add(CFG_PARAM_REC_SECONDARY_MODE_1, r)});
    }

    if (pyvMode && players != 0 && Value(store, CFG_PARAM_PLAY_CTRL_1) != 1)
        return Fail(13072, {CFG_PARAM_PLAY_CTRL_1});

    // Counts ports, not controllers, and looks at mains only: two type 12 mains on one port count
    // once, a secondary not at all.
    unsigned int type12Ports = 0;
    for (unsigned int p = 0; p < PortCount; ++p)
        if (playerMain[p][12] + recorderMain[p][12] != 0)
            ++type12Ports;
    if (type12Ports > 2)
        return Fail(13060, GetParametersControlling(store, recorders, players, Ctrl(12)));
    return Result();
}

// --- controller configuration, channel by channel ---

Result ChannelsControllersValidator::ValidateControllersConfiguration(const CConfigControl& store)
{
    unsigned int const players = Value(store, CFG_PARAM_NB_PLAYER);
    unsigned int const recorders = Value(store, CFG_PARAM_NB_RECORDER);
    if (players + recorders == 0)
        return Result();
    bool const pyv = store.IsModePyv();
    bool const dualPyv = store.IsDualPyvEnabled();

    // Some checks store their refusal here instead of returning; judgePair then ends the walk at
    // that same channel.
    RuleCode w = 0;
    ParameterIdentifiers list;
    // The pair that the last channels left open (at most one at a time): the
    // kind of its main controller (8, 10 or 11; 0 for none) and its port.
    unsigned int openPair = 0;
    unsigned int openPort = 0;
    // Empty until the first player controller of type 4, main or secondary, fixes the port that
    // later ones have to share.
    std::optional<unsigned int> type4Port;
    // True as long as the players so far all had type 1. Any other value clears it, including 0
    // for no controller.
    bool remoteFirst = true;
    unsigned int dualPlayers = 0;
    unsigned int lastDualPlayer = 0;
    bool stopped = false;

    // A channel's main and secondary pair once its main controller has been
    // judged. True when a secondary controller has no main one (the rule
    // ends at once); stops the walk on any other refusal.
    auto const judgePair = [&](CONFIGPARAM mainId, CONFIGPARAM secondaryId, CONFIGPARAM modeId, bool player) {
        unsigned int const m = Value(store, mainId);
        unsigned int const s = Value(store, secondaryId);
        // Tested before w, so a missing main controller wins over a refusal already noted for this
        // channel.
        if (m == 0 && s != 0) {
            AddOnce(list, mainId);
            AddOnce(list, secondaryId);
            return true;
        }
        // The port or pairing steps have refused already. The tables are not asked, so that their
        // code does not replace the earlier one.
        if (w >= Refused) {
            AddOnce(list, mainId);
            stopped = true;
        } else if (m != 0 && s != 0) {
            w = CheckController(store, Ctrl(m), Ctrl(s), static_cast<CFG_VALUE_SECONDARY_MODE>(Value(store, modeId)),
                                player);
            if (w >= Refused) {
                AddOnce(list, mainId);
                AddOnce(list, secondaryId);
                AddOnce(list, modeId);
                stopped = true;
            }
        }
        return false;
    };

    for (unsigned int n = 0; n < players && n < MaxPlayers && !stopped; ++n) {
        CONFIGPARAM const mainId = Add(CFG_PARAM_PLAY_CTRL_1, n);
        CONFIGPARAM const portId = Add(CFG_PARAM_PLAY_PORT_1, n);
        unsigned int const m = Value(store, mainId);
        unsigned int const q = Value(store, portId);
        auto const pairBroken = [&] { return Fail(FillAndKeyPair, {mainId, portId}); };

        // Counts players with a controller other than type 1, and remembers the last for the check
        // after the walk.
        if (dualPyv && m > 1) {
            ++dualPlayers;
            lastDualPlayer = n;
        }
        bool pairing = true;  // go through the pairing steps
        if (m == 1) {
            if (!pyv)
                return Fail(RemoteInTrundel, {mainId});
            // Type 1 is accepted only on the leading players: 1, 1, 5 passes, while 1, 5, 1 is
            // refused at the third.
            if (!remoteFirst)
                return Fail(RemoteNotChained, {mainId});
            // Skipping the pairing steps is fine, since opening a pair clears remoteFirst and type
            // 1 would have been refused above.
            pairing = false;
        } else if (m == 4) {
            if (type4Port && *type4Port != q) {
                AddOnce(list, mainId);
                w = Type4OnTwoPorts;
                remoteFirst = false;
                pairing = false;
            } else if (!type4Port) {
                type4Port = q;
            }
        }
        if (pairing && w < Refused) {
            // Types 8 and 10 need two adjacent players with the same type and port. The first
            // opens the pair, the second closes it. After type 8 on port 2, a type 10 or a type 8
            // on port 3 returns 13059 at once.
            if (m == 8 || m == 10) {
                if (openPair != 0 && openPair != m)
                    return pairBroken();
                if (openPair == m) {
                    if (openPort != q)
                        return pairBroken();
                    openPair = 0;
                } else {
                    openPair = m;
                    openPort = q;
                }
                remoteFirst = false;
            } else if (m == 11) {
                if (openPair == 8 || openPair == 10)
                    return pairBroken();
                // A type 11 pair split over two ports does not return at once: the code goes to w,
                // and the secondary checks of this player still run.
                if (openPair == 11) {
                    if (openPort != q) {
                        w = MixPairOnTwoPorts;
                        AddOnce(list, mainId);
                        AddOnce(list, portId);
                    }
                    openPair = 0;
                } else {
                    openPair = 11;
                    openPort = q;
                }
                remoteFirst = false;
            } else {
                // An open pair of type 11 survives other controllers in between, so 11, 5, 11 on
                // one port forms a pair. An open 8 or 10 does not, not even across a player
                // without a controller.
                if (openPair == 8 || openPair == 10)
                    return pairBroken();
                remoteFirst = false;
            }
        }

        CONFIGPARAM const secondaryId = Add(CFG_PARAM_PLAY_SECONDARY_CTRL_1, n);
        CONFIGPARAM const modeId = Add(CFG_PARAM_PLAY_SECONDARY_MODE_1, n);
        unsigned int const s = Value(store, secondaryId);
        unsigned int const q2 = Value(store, Add(CFG_PARAM_PLAY_SECONDARY_PORT_1, n));
        // Shares type4Port with the mains: a secondary on port 2 after a main on port 1 gives
        // 13094, replacing any code the pairing steps have set.
        if (s == 4) {
            if (type4Port && *type4Port != q2) {
                AddOnce(list, secondaryId);
                w = Type4OnTwoPorts;
            } else if (!type4Port) {
                type4Port = q2;
            }
        }
        if (judgePair(mainId, secondaryId, modeId, true))
            return Fail(MainlessSecondary, list);
    }

    // Not entered once a player has stopped the walk. Recorders have neither the pairing steps nor
    // the type 4 port rule.
    for (unsigned int r = 0; r < recorders && r < MaxRecorders && !stopped; ++r) {
        CONFIGPARAM const mainId = Add(CFG_PARAM_REC_CTRL_1, r);
        CONFIGPARAM const secondaryId = Add(CFG_PARAM_REC_SECONDARY_CTRL_1, r);
        CONFIGPARAM const modeId = Add(CFG_PARAM_REC_SECONDARY_MODE_1, r);
        unsigned int const m = Value(store, mainId);
        if (!pyv && m == 1)
            return Fail(RemoteInTrundel, {mainId});
        if (judgePair(mainId, secondaryId, modeId, false))
            return Fail(MainlessSecondary, list);
    }

    // These two refusals win over a code left in w by the walk, whose parameters stay in the list.
    if (dualPyv && dualPlayers != 0) {
        CONFIGPARAM const last = Add(CFG_PARAM_PLAY_CTRL_1, lastDualPlayer);
        if (!store.IsGv4()) {
            AddOnce(list, last);
            return Fail(15272, list);
        }
        // The players counted above have to be even in number: 2 pass, 3 give 15319 with the last
        // one named.
        if (dualPlayers % 2 != 0) {
            AddOnce(list, last);
            return Fail(15319, list);
        }
    }
    // Accepted only if no check has noted a code or a parameter; otherwise the collected list goes
    // out with w.
    if (w == 0 && list.Empty())
        return Result();
    return Fail(w, list);
}

} // namespace Qrv::Tavrolix::Configuration::Validators
