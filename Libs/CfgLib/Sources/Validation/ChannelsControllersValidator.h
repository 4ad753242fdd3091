#pragma once
// Rules about the controllers that drive each player and recorder: main and
// secondary controller, their RS-422 ports, the on-screen-display control
// and the second super-slow-motion group. The store calls the two
// main-controller rules directly to compute the default controller of a
// channel.

#include "Validation/Rules.h"

enum CFG_VALUE_CTRL : std::uint32_t;
enum CFG_VALUE_SECONDARY_MODE : std::uint32_t;
enum CFG_VALUE_PLAY_SECONDARY_MODE : std::uint32_t;
enum CFG_VALUE_REC_SECONDARY_MODE : std::uint32_t;

namespace Qrv::Tavrolix::Configuration::Validators {

class ChannelsControllersValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    // The RS-422 ports and controller types the per-port tables count.
    static constexpr unsigned int PortCount = 6;
    static constexpr unsigned int ControllerTypes = 13;
    // The remote as main controller outside Pyv mode, and after a player
    // that is not on the remote.
    static constexpr RuleCode RemoteInTrundel = 13069;
    static constexpr RuleCode RemoteNotChained = 13070;

    // Array rules; the position is the channel index from 0.
    static RuleCode ValidatePlayerController(const CConfigControl& store, unsigned int player, unsigned int value);
    static RuleCode ValidatePlayerSecondaryController(const CConfigControl& store, unsigned int player,
                                                      unsigned int value);
    static RuleCode ValidateRecorderController(const CConfigControl& store, unsigned int recorder, unsigned int value);
    static RuleCode ValidateRecorderSecondaryController(const CConfigControl& store, unsigned int recorder,
                                                        unsigned int value);
    static RuleCode ValidateUHDTV4KConstraints(const CConfigControl& store, unsigned int position, unsigned int value);
    static RuleCode ValidatePlayerControllerPortNumber(const CConfigControl& store, unsigned int player,
                                                       unsigned int port);
    static RuleCode ValidatePlayerSecondaryControllerPortNumber(const CConfigControl& store, unsigned int player,
                                                                unsigned int port);
    static RuleCode ValidateRecorderControllerPortNumber(const CConfigControl& store, unsigned int recorder,
                                                         unsigned int port);
    static RuleCode ValidateRecorderSecondaryControllerPortNumber(const CConfigControl& store, unsigned int recorder,
                                                                  unsigned int port);
    static RuleCode ValidateOsdControl(const CConfigControl& store, unsigned int player, unsigned int value);

    // Parameter rules of the second super-slow-motion group.
    static RuleCode ValidateSecondarySPYVCount(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateSecondarySPYVSpeed(const CConfigControl& store, unsigned int value);

    // Configuration rules.
    static Result ValidateVDCPMixControllers(const CConfigControl& store);
    static Result ValidateChannelControllersAreDefinedOnPorts(const CConfigControl& store);
    static Result ValidateAtLeastOnePlayerAndOneRecorderAreControlled(const CConfigControl& store);
    static Result ValidateNoDifferentControllersOnSamePort(const CConfigControl& store);
    // Which controller types may share a port, and in which roles; then the
    // super-slow-motion and Pyv constraints of the recorders' controllers.
    static Result ValidateControllersCombinations(const CConfigControl& store);
    // The same on ready per-port tables (port 0 to 5, controller type 0 to 12).
    static Result ValidateControllersCombinations(const CConfigControl& store, unsigned int players,
                                                  unsigned int recorders, unsigned char (*playerMain)[13],
                                                  unsigned char (*recorderMain)[13],
                                                  unsigned char (*playerSecondary)[13],
                                                  unsigned char (*recorderSecondary)[13], bool pyvMode);
    // Each channel's main and secondary pair, fill-and-key and mix pairs,
    // the single port of type 4, remote-controlled players first and the
    // dual-Pyv player counts, channel by channel (players first).
    static Result ValidateControllersConfiguration(const CConfigControl& store);

    // 0 when `secondary` may back up `main` in the mode (0 exclusive, else
    // parallel) on a player or recorder; 13056 otherwise. No secondary is 0.
    static RuleCode CheckController(const CConfigControl& store, CFG_VALUE_CTRL main, CFG_VALUE_CTRL secondary,
                                    CFG_VALUE_SECONDARY_MODE mode, bool player);
    static RuleCode CheckPlayController(const CConfigControl& store, CFG_VALUE_CTRL main, CFG_VALUE_CTRL secondary,
                                        CFG_VALUE_PLAY_SECONDARY_MODE mode);
    static RuleCode CheckRecController(const CConfigControl& store, CFG_VALUE_CTRL main, CFG_VALUE_CTRL secondary,
                                       CFG_VALUE_REC_SECONDARY_MODE mode);
    static RuleCode CheckControllerExclusiveMode(const CConfigControl& store, CFG_VALUE_CTRL main,
                                                 CFG_VALUE_CTRL secondary, bool player);
    static RuleCode CheckPlayControllerParallelMode(const CConfigControl& store, CFG_VALUE_CTRL main,
                                                    CFG_VALUE_CTRL secondary);
    static RuleCode CheckRecControllerParallelMode(const CConfigControl& store, CFG_VALUE_CTRL main,
                                                   CFG_VALUE_CTRL secondary);

    // 0 for no controller and the remote; else 15107 unless the port carries
    // the controller's resource. `portRun` is not used.
    static RuleCode ValidateControllerPortNumber(const CConfigControl& store, unsigned int position,
                                                 unsigned int port, CONFIGPARAM controllerRun, CONFIGPARAM portRun);
    // Fill-and-key controllers (types 8 and 10) and base configurations (5, 6).
    static bool IsFillAndKeyController(unsigned int controller);
    static bool IsFillAndKeyBaseConfig(const CConfigControl& store);
    static CONFIGPARAM Add(CONFIGPARAM first, unsigned int offset);
    // The RS-422 resource a controller type needs on its port (0 above 12).
    static unsigned int ResourceOfController(unsigned int controller);

    // The parameters that select a controller of `type` (on `port`), over
    // the first `count` channels, in ascending channel order.
    static ParameterIdentifiers GetPlayerParametersControllingMain(const CConfigControl& store, unsigned int count,
                                                                   CFG_VALUE_CTRL type);
    static ParameterIdentifiers GetPlayerParametersControllingMain(const CConfigControl& store, unsigned int count,
                                                                   CFG_VALUE_CTRL type, unsigned int port);
    static ParameterIdentifiers GetPlayerParametersControllingSecondary(const CConfigControl& store,
                                                                        unsigned int count, CFG_VALUE_CTRL type);
    static ParameterIdentifiers GetPlayerParametersControllingSecondary(const CConfigControl& store,
                                                                        unsigned int count, CFG_VALUE_CTRL type,
                                                                        unsigned int port);
    static ParameterIdentifiers GetRecorderParametersControllingMain(const CConfigControl& store, unsigned int count,
                                                                     CFG_VALUE_CTRL type);
    static ParameterIdentifiers GetRecorderParametersControllingMain(const CConfigControl& store, unsigned int count,
                                                                     CFG_VALUE_CTRL type, unsigned int port);
    static ParameterIdentifiers GetRecorderParametersControllingSecondary(const CConfigControl& store,
                                                                          unsigned int count, CFG_VALUE_CTRL type);
    static ParameterIdentifiers GetRecorderParametersControllingSecondary(const CConfigControl& store,
                                                                          unsigned int count, CFG_VALUE_CTRL type,
                                                                          unsigned int port);
    static ParameterIdentifiers GetPlayerParametersControlling(const CConfigControl& store, unsigned int count,
                                                               CFG_VALUE_CTRL type);
    static ParameterIdentifiers GetPlayerParametersControlling(const CConfigControl& store, unsigned int count,
                                                               CFG_VALUE_CTRL type, unsigned int port);
    static ParameterIdentifiers GetRecorderParametersControlling(const CConfigControl& store, unsigned int count,
                                                                 CFG_VALUE_CTRL type);
    static ParameterIdentifiers GetRecorderParametersControlling(const CConfigControl& store, unsigned int count,
                                                                 CFG_VALUE_CTRL type, unsigned int port);
    static ParameterIdentifiers GetParametersControlling(const CConfigControl& store, unsigned int recorders,
                                                         unsigned int players, CFG_VALUE_CTRL type, unsigned int port);
    static ParameterIdentifiers GetParametersControlling(const CConfigControl& store, unsigned int recorders,
                                                             unsigned int players, CFG_VALUE_CTRL type);
    // Every controller parameter (main, then secondary; players, then
    // recorders) whose port parameter equals `port`.
    static ParameterIdentifiers GetParametersControlling(const CConfigControl& store, unsigned int recorders,
                                                         unsigned int players, unsigned int port);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
