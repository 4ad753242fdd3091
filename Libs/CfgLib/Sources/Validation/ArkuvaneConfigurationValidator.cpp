/*
 * Checks settings of the replay controller, twin recording and dual remote operation against the
 * rest of the configuration. Rules that receive a value judge it against the other settings in the
 * store and return a bare code, with 0 meaning accepted. Rules that receive only the store return
 * a Result, which on failure also names the parameters to correct. The functions only read the
 * store and share no state, so they can run in any order; inside a function the order of the tests
 * decides which code is reported.
 */
#include "Validation/ArkuvaneConfigurationValidator.h"

#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = Validation::RuleCode;
using Validation::Result;



// The network port value of the controller (no RS-422 port).
constexpr unsigned int NetworkPort = 7;

} // namespace

RuleCode ArkuvaneConfigurationValidator::ValidateArkuvaneEnabled(const CConfigControl& store, unsigned int value)
{
    return value == 1 && store.IsEqual(CFG_PARAM_NB_PLAYER, 5) ? 12853 : 0;
}

RuleCode ArkuvaneConfigurationValidator::ValidateRecorder(const CConfigControl& store, unsigned int value)
{
    unsigned int const recorders = Value(store, CFG_PARAM_NB_RECORDER);
    if (!store.IsEqual(CFG_PARAM_HXQ_ONOFF, 1) || recorders == 0)
        return 0;
    // The value is a zero-based recorder index: with four recorders 0 to 3 pass and 4 fails. The
    // early return above also accepts every value when there is no recorder to choose.
    return value >= recorders ? 15175 : 0;
}

RuleCode ArkuvaneConfigurationValidator::ValidateProtocol(const CConfigControl& store, unsigned int value)
{
    bool const network = store.IsEqual(CFG_PARAM_HXQ_PORT, NetworkPort);
    // Protocols 0 and 1 exclude the network port and 2 to 4 require it. A value above 4 falls
    // through both tests and is accepted.
    if ((value == 0 || value == 1) && network)
        return 15166;
    if (value >= 2 && value <= 4 && !network)
        return 15166;
    return 0;
}

RuleCode ArkuvaneConfigurationValidator::ValidateArkuvaneOnly(const CConfigControl& store, unsigned int value)
{
    // Fails only when all four conditions hold; a third remote, for instance, is enough to accept
    // the value.
    if (value == 1 && store.IsDualPyvEnabled() && store.GetRemoteCount() <= 2 && store.IsEqual(CFG_PARAM_HXQ_ONOFF, 1))
        return 12546;
    return 0;
}

RuleCode ArkuvaneConfigurationValidator::ValidatePort(const CConfigControl&, unsigned int) { return 0; }
RuleCode ArkuvaneConfigurationValidator::ValidateIPAddress(const CConfigControl&, unsigned int) { return 0; }
RuleCode ArkuvaneConfigurationValidator::ValidateDialSpeed(const CConfigControl&, unsigned int) { return 0; }

ParameterIdentifiers ArkuvaneConfigurationValidator::GetPortSettingsParameters()
{
    ParameterIdentifiers list;
    for (unsigned int k = 0; k < 6; ++k)
        list.Add(At(CFG_PARAM_RS422_RESOURCE_1, k));
    return list;
}

Result ArkuvaneConfigurationValidator::ValidateRemoteCount(const CConfigControl& store)
{
    // Both switches must be on, otherwise the number of remotes is not restricted here.
    if (!store.IsTrue(CFG_PARAM_HXQ_ONOFF) || !store.IsTrue(CFG_PARAM_HXQ_ARKUVANE_ONLY))
        return Result();
    unsigned int const players = Value(store, CFG_PARAM_NB_PLAYER);
    unsigned int remotePlayers = 0;
    // The second bound keeps the offset within the six player controller parameters when the store
    // holds a larger player count.
    for (unsigned int i = 0; i < players && i < 6; ++i)
        if (store.IsEqual(At(CFG_PARAM_PLAY_CTRL_1, i), 1))
            ++remotePlayers;
    unsigned int const ports = store.GetRemoteCountInPorts();
    // Two ports are the minimum even with no remote player. A fourth remote player raises it to
    // three, so four players on two ports fail with 15279.
    unsigned int const needed = remotePlayers <= 3 ? 2 : 3;
    if (ports < needed)
        return Result(15279, GetPortSettingsParameters());
    return Result();
}

Result TwinRecValidator::Validate(const CConfigControl& store)
{
    if (!store.IsTrue(CFG_PARAM_VIDEO_TWINREC_ENABLED))
        return Result();
    // Players are tested first. With one player and five recorders both conditions are broken, but
    // the result names only the player count.
    if (Value(store, CFG_PARAM_NB_PLAYER) != 0)
        return Result(15233, ParameterIdentifiers(CFG_PARAM_NB_PLAYER));
    unsigned int const recorders = Value(store, CFG_PARAM_NB_RECORDER);
    if (recorders != 4 && recorders != 6)
        return Result(15233, ParameterIdentifiers(CFG_PARAM_NB_RECORDER));
    return Result();
}

RuleCode DualPyvValidator::ValidateBaseConfig(const CConfigControl& store, unsigned int value)
{
    unsigned int const base = Value(store, CFG_PARAM_BASE_CONFIG);
    // Only switching on is restricted: value 1 passes with base configuration 0 or 2, and other
    // values pass with any base.
    return value == 1 && base != 0 && base != 2 ? 15273 : 0;
}

Result DualPyvValidator::ValidateExclusionWithPyvZubController(const CConfigControl& store)
{
    if (store.IsDualPyvEnabled() && store.IsPYVZUBCtrlEnabled())
        return Result(15320, ParameterIdentifiers(CFG_PARAM_DUAL_PYV_ENABLED));
    return Result();
}

Result DualPyvValidator::ValidateExclusionWith3D(const CConfigControl& store)
{
    if (store.IsDualPyvEnabled() && store.IsTrue(CFG_PARAM_VIDEO_3D_ENABLED))
        return Result(15257, ParameterIdentifiers(CFG_PARAM_DUAL_PYV_ENABLED));
    return Result();
}

Result DualPyvValidator::ValidateRemoteCount(const CConfigControl& store)
{
    if (!store.IsTrue(CFG_PARAM_DUAL_PYV_ENABLED))
        return Result();
    unsigned int const remotes = store.GetRemoteCount();  // 0 to 6
    // The count doubles as the offset of the parameter to report: no remote points at the first
    // port's resource, one remote at the second's.
    if (remotes < 2)
        return Result(15268, ParameterIdentifiers(At(CFG_PARAM_RS422_RESOURCE_1, remotes)));
    bool const twoPlayers = store.IsEqual(CFG_PARAM_NB_PLAYER, 2);
    if (!store.IsEqual(CFG_PARAM_HXQ_ONOFF, 1)) {
        if (twoPlayers && remotes == 3)
            return Result(15314, ParameterIdentifiers(At(CFG_PARAM_RS422_RESOURCE_1, 2)));
        // Reports the resource at offset remotes - 1, so five remotes name the fifth port. The
        // subtraction cannot wrap, since counts below 2 have already returned.
        if (twoPlayers && remotes >= 4)
            return Result(15313, ParameterIdentifiers(At(CFG_PARAM_RS422_RESOURCE_1, remotes - 1)));
        return Result();
    }
    if (Value(store, CFG_PARAM_HXQ_PORT) < 3)
        return Result(15268, ParameterIdentifiers(CFG_PARAM_HXQ_PORT));
    // With the replay controller on, a third remote already gives 15313; with it off, exactly
    // three give 15314 and 15313 starts at four.
    if (twoPlayers && remotes >= 3)
        return Result(15313, ParameterIdentifiers(At(CFG_PARAM_RS422_RESOURCE_1, remotes - 1)));
    return Result();
}

} // namespace Qrv::Tavrolix::Configuration::Validators
