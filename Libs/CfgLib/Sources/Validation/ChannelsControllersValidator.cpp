/*
 * Checks the controller, port and related settings of player and recorder channels held in a
 * configuration store. The checks come in two shapes: some judge one candidate value and return a
 * rule code, where 0 means accepted, while the configuration-wide ones read the stored values and
 * return a Result, which on failure carries a code and the parameters involved. Channel parameters
 * lie in consecutive runs, so a channel's setting is addressed as the run's first identifier plus
 * a zero-based position. Nothing is kept between calls; the port tables some checks need are
 * rebuilt from the store each time.
 */
#include "Validation/ChannelsControllersValidator.h"

#include <array>
#include <cstring>
#include <optional>

#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = ChannelsControllersValidator::RuleCode;
using Validation::Result;
using V = ChannelsControllersValidator;

// Shared by the single-value rules and by the configuration-wide port check, so the same number
// can reach a caller either as a bare code or inside a Result.
constexpr RuleCode NotOnAnyPort = 15107;
constexpr RuleCode NotAllowedInConfiguration = 13058;
constexpr RuleCode PyvRecorderController = 13067;
constexpr RuleCode OneRemotePortOnly = 13097;

unsigned int Players(const CConfigControl& store) { return Value(store, CFG_PARAM_NB_PLAYER); }
unsigned int Recorders(const CConfigControl& store) { return Value(store, CFG_PARAM_NB_RECORDER); }

bool OnAnyPort(const CConfigControl& store, unsigned int value)
{
    return store.IsControllerDefinedOnAnyRs422Port(static_cast<CFG_VALUE_CTRL>(value));
}

// Common rule for the secondary controller of players and recorders; the caller supplies the count
// that fits its kind of channel. The order of tests matters: value 1 is refused before the
// position is looked at, so with a count of 4, position 7 and value 1 give 13058, while position 7
// and value 8 give 0.
RuleCode ValidateSecondary(const CConfigControl& store, unsigned int position, unsigned int value, unsigned int count)
{
    if (value == 1)
        return NotAllowedInConfiguration;
    // Positions past the configured count are not in use, and 0 stands for no secondary
    // controller, so neither needs a port.
    if (position >= count || value == 0)
        return 0;
    if (!OnAnyPort(store, value))
        return NotOnAnyPort;
    if (V::IsFillAndKeyController(value) && V::IsFillAndKeyBaseConfig(store))
        return NotAllowedInConfiguration;
    return 0;
}

// Shared by the four port-number rules, which differ only in the parameter runs and the count they
// pass. It bounds the position before Add turns it into an identifier.
RuleCode ValidatePortOf(const CConfigControl& store, unsigned int position, unsigned int port, CONFIGPARAM controllerRun,
                        CONFIGPARAM portRun, unsigned int count)
{
    if (position >= count)
        return 0;
    // When the controller setting itself does not check out, the port is not judged as well, so
    // one wrong controller does not also produce a port error here.
    if (store.CheckParamValue(V::Add(controllerRun, position)) != 0)
        return 0;
    return V::ValidateControllerPortNumber(store, position, port, controllerRun, portRun);
}

// Channels n < count whose type parameter equals `type` and, when given,
// whose port parameter equals `port`.
ParameterIdentifiers Controlling(const CConfigControl& store, unsigned int count, unsigned int members,
                                 CONFIGPARAM typeRun, CONFIGPARAM portRun, CFG_VALUE_CTRL type,
                                 std::optional<unsigned int> port)
{
    ParameterIdentifiers list;
    // The members limit is the length of the parameter run (6 for players, 12 for recorders). It
    // keeps typeRun + n inside the run even if the caller's count is larger.
    for (unsigned int n = 0; n < count && n < members; ++n) {
        if (!store.IsEqual(V::Add(typeRun, n), static_cast<unsigned int>(type)))
            continue;
        if (port && !store.IsEqual(V::Add(portRun, n), *port))
            continue;
        // The identifier of the type parameter is collected even when the port was part of the
        // match, so callers get controller settings and not port settings.
        list.Add(V::Add(typeRun, n));
    }
    return list;
}

// Keeps the order of the first list and appends what is new in the second: {a, b} merged with {b,
// c} gives {a, b, c}. The first list is taken by value, so the caller's copy stays unchanged.
ParameterIdentifiers Merge(ParameterIdentifiers first, const ParameterIdentifiers& second)
{
    for (CONFIGPARAM id : second)
        if (!first.Contains(id))
            first.Add(id);
    return first;
}

Result Fail(RuleCode code, ParameterIdentifiers list) { return Result(code, std::move(list)); }

// Snapshot of how controllers are spread over the ports, filled by one store call in the
// constructor. The tables are indexed by port and then by controller type, and a non-zero cell
// means that the type is present on that port. Later changes to the store are not reflected.
struct PortTables
{
    unsigned char playerMain[V::PortCount][V::ControllerTypes] = {};
    unsigned char recorderMain[V::PortCount][V::ControllerTypes] = {};
    unsigned char playerSecondary[V::PortCount][V::ControllerTypes] = {};
    unsigned char recorderSecondary[V::PortCount][V::ControllerTypes] = {};
    // Bit mask in which bit n stands for player n; ValidateVDCPMixControllers tests it bit by bit.
    unsigned int type11Players = 0;
    unsigned int controlledPlayers = 0;
    unsigned int controlledRecorders = 0;

    explicit PortTables(const CConfigControl& store)
    {
        // Starts outside the range of port numbers, so it cannot be mistaken for port 0.
        // GetRemoteCount has to run before the next call, which takes the port as input; the count
        // it returns is not needed here.
        unsigned int remotePort = ~0u;
        store.GetRemoteCount(remotePort);
        store.GetControllerPortAssociations(Players(store), Recorders(store), playerMain, recorderMain,
                                            playerSecondary, recorderSecondary, remotePort, type11Players,
                                            controlledPlayers, controlledRecorders);
    }
};

} // namespace

bool ChannelsControllersValidator::IsFillAndKeyController(unsigned int controller)
{
    return controller == 8 || controller == 10;
}

// Used together with IsFillAndKeyController: controllers 8 and 10 are refused only while the base
// configuration is 5 or 6, and either condition alone is acceptable.
bool ChannelsControllersValidator::IsFillAndKeyBaseConfig(const CConfigControl& store)
{
    unsigned int const base = Value(store, CFG_PARAM_BASE_CONFIG);
    return base == 5 || base == 6;
}

// Goes through an integer to step along a run of consecutive parameters. It does no range check,
// so the caller must keep the offset within the run or the result names an unrelated parameter.
CONFIGPARAM ChannelsControllersValidator::Add(CONFIGPARAM first, unsigned int offset)
{
    return static_cast<CONFIGPARAM>(static_cast<std::uint32_t>(first) + offset);
}

// Maps a controller type to the resource value its port must carry, with the type as the index.
// Several types share one resource: 7 and 8 both give 4, and 9, 10 and 11 all give 5. A matching
// resource therefore does not prove that two channels use the same type. Types from 13 up give 0.
unsigned int ChannelsControllersValidator::ResourceOfController(unsigned int controller)
{
    static constexpr std::array<unsigned int, 13> resources{0, 1, 6, 9, 7, 2, 3, 4, 4, 5, 5, 5, 8};
    return controller < resources.size() ? resources[controller] : 0;
}

// --- array rules ---

RuleCode ChannelsControllersValidator::ValidatePlayerController(const CConfigControl& store, unsigned int player,
                                                                unsigned int value)
{
    // An unused player position is accepted whatever its value, and 0 is accepted as no
    // controller.
    if (player >= Players(store) || value == 0)
        return 0;
    if (!OnAnyPort(store, value))
        return NotOnAnyPort;
    if (value == 1) {
        if (store.IsBaseConfigTrundel())
            return RemoteInTrundel;
        // In this mode value 1 must be assigned without gaps from the first player on: position 2
        // may hold 1 only if position 1 already holds it. Position 0 has no predecessor and is
        // exempt, which also keeps player - 1 from wrapping around.
        if (store.IsModePyv() && player > 0) {
            if (!store.IsEqual(Add(CFG_PARAM_PLAY_CTRL_1, player - 1), 1))
                return RemoteNotChained;
            // Only the returned count matters; the variable is there because the call needs an
            // argument. With one remote, positions 0 to 2 pass and position 3 gets 13097; with two
            // remotes position 3 passes.
            unsigned int first = 0;
            if (player > 2 && store.GetRemoteCount(first) == 1)
                return OneRemotePortOnly;
        }
        return 0;
    }
    // Value 1 has already returned above, so this applies to the remaining controller types.
    if (IsFillAndKeyController(value) && IsFillAndKeyBaseConfig(store))
        return NotAllowedInConfiguration;
    return 0;
}

RuleCode ChannelsControllersValidator::ValidatePlayerSecondaryController(const CConfigControl& store,
                                                                         unsigned int player, unsigned int value)
{
    return ValidateSecondary(store, player, value, Players(store));
}

RuleCode ChannelsControllersValidator::ValidateRecorderController(const CConfigControl& store, unsigned int recorder,
                                                                  unsigned int value)
{
    if (recorder >= Recorders(store))
        return 0;
    // Unlike a player, a recorder may not be left without a controller in this mode. Together with
    // the later mode test, this means that a recorder in use can pass there only with value 1.
    if (value == 0)
        return store.IsModePyv() ? PyvRecorderController : 0;
    if (!OnAnyPort(store, value))
        return NotOnAnyPort;
    if (value == 1)
        return store.IsBaseConfigTrundel() ? RemoteInTrundel : 0;
    // Must stay below the branch for value 1, otherwise it would also refuse the one value this
    // mode accepts.
    if (store.IsModePyv())
        return PyvRecorderController;
    if (IsFillAndKeyController(value) && IsFillAndKeyBaseConfig(store))
        return NotAllowedInConfiguration;
    return 0;
}

RuleCode ChannelsControllersValidator::ValidateRecorderSecondaryController(const CConfigControl& store,
                                                                           unsigned int recorder, unsigned int value)
{
    return ValidateSecondary(store, recorder, value, Recorders(store));
}

// The && binds tighter than the conditional operator, so 15213 needs both video mode 4 and value
// 12. The position is ignored, so the outcome is the same for any channel.
RuleCode ChannelsControllersValidator::ValidateUHDTV4KConstraints(const CConfigControl& store, unsigned int,
                                                                  unsigned int value)
{
    return store.IsEqual(CFG_PARAM_VIDEO_MODE, 4) && value == 12 ? 15213 : 0;
}

RuleCode ChannelsControllersValidator::ValidatePlayerControllerPortNumber(const CConfigControl& store,
                                                                          unsigned int player, unsigned int port)
{
    return ValidatePortOf(store, player, port, CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_PORT_1, Players(store));
}

RuleCode ChannelsControllersValidator::ValidatePlayerSecondaryControllerPortNumber(const CConfigControl& store,
                                                                                   unsigned int player,
                                                                                   unsigned int port)
{
    return ValidatePortOf(store, player, port, CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_PORT_1,
                          Players(store));
}

RuleCode ChannelsControllersValidator::ValidateRecorderControllerPortNumber(const CConfigControl& store,
                                                                            unsigned int recorder, unsigned int port)
{
    return ValidatePortOf(store, recorder, port, CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_PORT_1, Recorders(store));
}

RuleCode ChannelsControllersValidator::ValidateRecorderSecondaryControllerPortNumber(const CConfigControl& store,
                                                                                     unsigned int recorder,
                                                                                     unsigned int port)
{
    return ValidatePortOf(store, recorder, port, CFG_PARAM_REC_SECONDARY_CTRL_1, CFG_PARAM_REC_SECONDARY_PORT_1,
                          Recorders(store));
}

// Judges a port against the controller type stored at the same position, not against a type passed
// in. The position is not bounded here; ValidatePortOf does that before calling.
RuleCode ChannelsControllersValidator::ValidateControllerPortNumber(const CConfigControl& store,
                                                                    unsigned int position, unsigned int port,
                                                                    CONFIGPARAM controllerRun, CONFIGPARAM)
{
    unsigned int const type = Value(store, Add(controllerRun, position));
    // No controller needs no port, and type 1 is not tied to the channel's port number;
    // ValidateChannelControllersAreDefinedOnPorts likewise judges it by the remote count alone.
    if (type == 0 || type == 1)
        return 0;
    return store.IsControllerDefinedOnRs422Port(static_cast<CFG_VALUE_CTRL>(type), port) ? 0 : NotOnAnyPort;
}

// Value 1 is refused with 12546 only if the player has a secondary controller and its secondary
// mode is 0. The player position is not compared with the player count, so the caller has to pass
// one inside the run.
RuleCode ChannelsControllersValidator::ValidateOsdControl(const CConfigControl& store, unsigned int player,
                                                          unsigned int value)
{
    if (Value(store, Add(CFG_PARAM_PLAY_SECONDARY_CTRL_1, player)) == 0)
        return 0;
    return Value(store, Add(CFG_PARAM_PLAY_SECONDARY_MODE_1, player)) == 0 && value == 1 ? 12546 : 0;
}

// --- parameter rules ---

RuleCode ChannelsControllersValidator::ValidateSecondarySPYVCount(const CConfigControl& store, unsigned int value)
{
    // A non-zero secondary count requires a non-zero primary camera count; 0 is accepted in either
    // case.
    return value != 0 && Value(store, CFG_PARAM_SPYV_REC_CAMERA_COUNT) == 0 ? 15323 : 0;
}

// The secondary speed may equal but not exceed the primary one: with a primary speed of 3, value 3
// passes and 4 gives 15322. Without secondary cameras the speed has no effect on the outcome.
RuleCode ChannelsControllersValidator::ValidateSecondarySPYVSpeed(const CConfigControl& store, unsigned int value)
{
    if (Value(store, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT) == 0)
        return 0;
    return Value(store, CFG_PARAM_SPYV_REC_SPEED) < value ? 15322 : 0;
}

// --- configuration rules ---

Result ChannelsControllersValidator::ValidateVDCPMixControllers(const CConfigControl& store)
{
    unsigned int const players = Players(store);
    PortTables const tables(store);
    bool failed = false;
    // The limit of 32 matches the width of the player mask, since shifting a 32-bit value by 32 or
    // more is undefined. The loop stops at the first failure.
    for (unsigned int n = 0; n < players && n < 32 && !failed; ++n) {
        if ((tables.type11Players & (1u << n)) == 0)
            continue;
        AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact{};
        store.CheckMixAllowedForPlayer(static_cast<unsigned char>(n), impact);
        switch (static_cast<unsigned int>(impact)) {
        case 1:
            break;
        // Impact 2 makes the player depend on its right-hand neighbour, which must be in the mask
        // too. With players 0 and 1 set and impact 2 for player 0, the pair passes and the extra
        // increment skips player 1, so checking resumes at player 2. The test on n + 1 guards the
        // shift for player 31.
        case 2:
            if (n + 1 >= 32 || (tables.type11Players & (1u << (n + 1))) == 0)
                failed = true;
            ++n;
            break;
        // Also catches impact 0, the value the variable starts with, so an impact that was left
        // unset counts as a failure.
        default:
            failed = true;
            break;
        }
    }
    if (!failed)
        return Result();
    // The loop does not record which player failed, so the five related settings of every
    // configured player are reported.
    ParameterIdentifiers list;
    for (unsigned int m = 0; m < players; ++m) {
        list.Add(Add(CFG_PARAM_PLAY_CTRL_1, m));
        list.Add(Add(CFG_PARAM_PLAY_PORT_1, m));
        list.Add(Add(CFG_PARAM_PLAY_SECONDARY_MODE_1, m));
        list.Add(Add(CFG_PARAM_PLAY_SECONDARY_CTRL_1, m));
        list.Add(Add(CFG_PARAM_PLAY_SECONDARY_PORT_1, m));
    }
    return Fail(13065, list);
}

Result ChannelsControllersValidator::ValidateChannelControllersAreDefinedOnPorts(const CConfigControl& store)
{
    unsigned int const players = Players(store);
    unsigned int const recorders = Recorders(store);
    unsigned int remoteCount = 0;
    {
        unsigned int first = 0;
        remoteCount = store.GetRemoteCount(first);
    }
    // Main controllers of all channels are checked before any secondary one, and the first failure
    // ends the search, so at most one channel is reported.
    for (bool secondary : {false, true}) {
        for (unsigned int i = 0; i < players + recorders; ++i) {
            // One index covers players and then recorders: with 4 players, i = 5 is the recorder
            // at position 1.
            CONFIGPARAM const typeParam =
                i < players ? Add(secondary ? CFG_PARAM_PLAY_SECONDARY_CTRL_1 : CFG_PARAM_PLAY_CTRL_1, i)
                            : Add(secondary ? CFG_PARAM_REC_SECONDARY_CTRL_1 : CFG_PARAM_REC_CTRL_1, i - players);
            // Relies on the identifiers being numbered so that each port parameter lies 100 above
            // its controller parameter, in all four runs. Renumbering one run would make this read
            // an unrelated setting.
            CONFIGPARAM const portParam = Add(typeParam, 100);
            unsigned int const type = Value(store, typeParam);
            bool ok = true;
            if (type == 0)
                continue;
            // Type 1 is satisfied by a remote on any port, so the channel's own port value is not
            // consulted.
            if (type == 1) {
                ok = remoteCount != 0;
            } else {
                // A port value beyond the six ports carries no resource.
                unsigned int const port = Value(store, portParam);
                unsigned int const resource =
                    port < PortCount ? Value(store, Add(CFG_PARAM_RS422_RESOURCE_1, port)) : 0;
                // For example, type 5 on port 2 requires the third resource parameter to hold 2.
                ok = resource == ResourceOfController(type);
            }
            if (!ok) {
                ParameterIdentifiers list(typeParam);
                list.Add(portParam);
                return Fail(NotOnAnyPort, list);
            }
        }
    }
    return Result();
}

// Each test is skipped when no channel of that kind is configured. Players come first, so if both
// kinds lack control only 13074 is reported. The fault belongs to no single channel, so the first
// controller parameter of the kind stands for it.
Result ChannelsControllersValidator::ValidateAtLeastOnePlayerAndOneRecorderAreControlled(const CConfigControl& store)
{
    PortTables const tables(store);
    if (Players(store) != 0 && tables.controlledPlayers == 0)
        return Fail(13074, ParameterIdentifiers(CFG_PARAM_PLAY_CTRL_1));
    if (Recorders(store) != 0 && tables.controlledRecorders == 0)
        return Fail(13075, ParameterIdentifiers(CFG_PARAM_REC_CTRL_1));
    return Result();
}

Result ChannelsControllersValidator::ValidateNoDifferentControllersOnSamePort(const CConfigControl& store)
{
    PortTables const tables(store);
    for (unsigned int p = 0; p < PortCount; ++p) {
        unsigned int types = 0;
        // Starts at 2 because types 0 and 1 do not claim a port by number. Distinct types are
        // counted, not channels: two channels of type 5 on one port count once and pass, while
        // types 5 and 7 on it give 13057.
        for (unsigned int t = 2; t < ControllerTypes; ++t) {
            auto const sum = static_cast<unsigned char>(tables.playerMain[p][t] + tables.recorderMain[p][t] +
                                                        tables.playerSecondary[p][t] + tables.recorderSecondary[p][t]);
            if (sum != 0)
                ++types;
        }
        // The unsigned port selects the overload that matches by port alone. Recorders go before
        // players in the arguments; both are plain unsigned counts, so swapping them would compile
        // unnoticed.
        if (types > 1)
            return Fail(13057, GetParametersControlling(store, Recorders(store), Players(store), p));
    }
    return Result();
}

// --- parameter lists ---

ParameterIdentifiers ChannelsControllersValidator::GetPlayerParametersControllingMain(const CConfigControl& store,
                                                                                      unsigned int count,
                                                                                      CFG_VALUE_CTRL type)
{
    // An empty port switches off the port filter, so channels match by type alone; the overload
    // below passes a port and narrows the same search.
    return Controlling(store, count, 6, CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_PORT_1, type, std::nullopt);
}

ParameterIdentifiers ChannelsControllersValidator::GetPlayerParametersControllingMain(const CConfigControl& store,
                                                                                      unsigned int count,
                                                                                      CFG_VALUE_CTRL type,
                                                                                      unsigned int port)
{
    return Controlling(store, count, 6, CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_PORT_1, type, port);
}

ParameterIdentifiers ChannelsControllersValidator::GetPlayerParametersControllingSecondary(
    const CConfigControl& store, unsigned int count, CFG_VALUE_CTRL type)
{
    return Controlling(store, count, 6, CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_PORT_1, type,
                       std::nullopt);
}

ParameterIdentifiers ChannelsControllersValidator::GetPlayerParametersControllingSecondary(
    const CConfigControl& store, unsigned int count, CFG_VALUE_CTRL type, unsigned int port)
{
    return Controlling(store, count, 6, CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_PLAY_SECONDARY_PORT_1, type, port);
}

ParameterIdentifiers ChannelsControllersValidator::GetRecorderParametersControllingMain(const CConfigControl& store,
                                                                                        unsigned int count,
                                                                                        CFG_VALUE_CTRL type)
{
    // Recorder runs have 12 members where player runs have 6, which is the limit passed here.
    return Controlling(store, count, 12, CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_PORT_1, type, std::nullopt);
}

ParameterIdentifiers ChannelsControllersValidator::GetRecorderParametersControllingMain(const CConfigControl& store,
                                                                                        unsigned int count,
                                                                                        CFG_VALUE_CTRL type,
                                                                                        unsigned int port)
{
    return Controlling(store, count, 12, CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_PORT_1, type, port);
}

ParameterIdentifiers ChannelsControllersValidator::GetRecorderParametersControllingSecondary(
    const CConfigControl& store, unsigned int count, CFG_VALUE_CTRL type)
{
    return Controlling(store, count, 12, CFG_PARAM_REC_SECONDARY_CTRL_1, CFG_PARAM_REC_SECONDARY_PORT_1, type,
                       std::nullopt);
}

ParameterIdentifiers ChannelsControllersValidator::GetRecorderParametersControllingSecondary(
    const CConfigControl& store, unsigned int count, CFG_VALUE_CTRL type, unsigned int port)
{
    return Controlling(store, count, 12, CFG_PARAM_REC_SECONDARY_CTRL_1, CFG_PARAM_REC_SECONDARY_PORT_1, type, port);
}

ParameterIdentifiers ChannelsControllersValidator::GetPlayerParametersControlling(const CConfigControl& store,
                                                                                  unsigned int count,
                                                                                  CFG_VALUE_CTRL type)
{
    // Main and secondary settings come from different runs, so a player using the type in both
    // roles contributes two identifiers, the main one first.
    return Merge(GetPlayerParametersControllingMain(store, count, type),
                 GetPlayerParametersControllingSecondary(store, count, type));
}

ParameterIdentifiers ChannelsControllersValidator::GetPlayerParametersControlling(const CConfigControl& store,
                                                                                  unsigned int count,
                                                                                  CFG_VALUE_CTRL type,
                                                                                  unsigned int port)
{
    return Merge(GetPlayerParametersControllingMain(store, count, type, port),
                 GetPlayerParametersControllingSecondary(store, count, type, port));
}

ParameterIdentifiers ChannelsControllersValidator::GetRecorderParametersControlling(const CConfigControl& store,
                                                                                    unsigned int count,
                                                                                    CFG_VALUE_CTRL type)
{
    return Merge(GetRecorderParametersControllingMain(store, count, type),
                 GetRecorderParametersControllingSecondary(store, count, type));
}

ParameterIdentifiers ChannelsControllersValidator::GetRecorderParametersControlling(const CConfigControl& store,
                                                                                    unsigned int count,
                                                                                    CFG_VALUE_CTRL type,
                                                                                    unsigned int port)
{
    return Merge(GetRecorderParametersControllingMain(store, count, type, port),
                 GetRecorderParametersControllingSecondary(store, count, type, port));
}

// Recorder identifiers come before player identifiers in the result, and a channel must match both
// type and port.
ParameterIdentifiers ChannelsControllersValidator::GetParametersControlling(const CConfigControl& store,
                                                                            unsigned int recorders,
                                                                            unsigned int players,
                                                                            CFG_VALUE_CTRL type, unsigned int port)
{
    return Merge(GetRecorderParametersControlling(store, recorders, type, port),
                 GetPlayerParametersControlling(store, players, type, port));
}

ParameterIdentifiers ChannelsControllersValidator::GetParametersControlling(const CConfigControl& store,
                                                                            unsigned int recorders,
                                                                            unsigned int players,
                                                                            CFG_VALUE_CTRL type)
{
    return Merge(GetRecorderParametersControlling(store, recorders, type),
                 GetPlayerParametersControlling(store, players, type));
}

// Matches on the port setting alone, without looking at the controller type, so a channel whose
// controller is 0 is listed too if its port value is equal. Players come before recorders here,
// the reverse of the overloads that take a type.
ParameterIdentifiers ChannelsControllersValidator::GetParametersControlling(const CConfigControl& store,
                                                                            unsigned int recorders,
                                                                            unsigned int players, unsigned int port)
{
    ParameterIdentifiers list;
    for (unsigned int n = 0; n < players && n < 6; ++n) {
        // The port is compared but the controller parameter is added: if player 1 has secondary
        // port 3 and port is 3, the list receives CFG_PARAM_PLAY_SECONDARY_CTRL_1 + 1. Each
        // setting is visited once, so no duplicate check is needed.
        if (store.IsEqual(Add(CFG_PARAM_PLAY_PORT_1, n), port))
            list.Add(Add(CFG_PARAM_PLAY_CTRL_1, n));
        if (store.IsEqual(Add(CFG_PARAM_PLAY_SECONDARY_PORT_1, n), port))
            list.Add(Add(CFG_PARAM_PLAY_SECONDARY_CTRL_1, n));
    }
    for (unsigned int n = 0; n < recorders && n < 12; ++n) {
        if (store.IsEqual(Add(CFG_PARAM_REC_PORT_1, n), port))
            list.Add(Add(CFG_PARAM_REC_CTRL_1, n));
        if (store.IsEqual(Add(CFG_PARAM_REC_SECONDARY_PORT_1, n), port))
            list.Add(Add(CFG_PARAM_REC_SECONDARY_CTRL_1, n));
    }
    return list;
}

} // namespace Qrv::Tavrolix::Configuration::Validators
