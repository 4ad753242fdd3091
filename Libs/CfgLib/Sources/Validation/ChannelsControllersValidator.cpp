#include "Validation/ChannelsControllersValidator.h"

#include "ParameterStore/ConfigControl.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

constexpr ChannelsControllersValidator::RuleCode NotOnAnyPort = 15107;
constexpr ChannelsControllersValidator::RuleCode NotAllowedInConfiguration = 13058;
constexpr ChannelsControllersValidator::RuleCode RemoteInTrundel = 13069;
constexpr ChannelsControllersValidator::RuleCode RemoteNotChained = 13070;
constexpr ChannelsControllersValidator::RuleCode PyvRecorderController = 13067;
constexpr ChannelsControllersValidator::RuleCode OneRemotePortOnly = 13097;

bool OnAnyPort(const CConfigControl& store, unsigned int value)
{
    return store.IsControllerDefinedOnAnyRs422Port(static_cast<CFG_VALUE_CTRL>(value));
}

} // namespace

bool ChannelsControllersValidator::IsFillAndKeyController(unsigned int controller)
{
    return controller == 8 || controller == 10;
}

bool ChannelsControllersValidator::IsFillAndKeyBaseConfig(const CConfigControl& store)
{
    unsigned int const base = store.GetIntegerParameterValue(CFG_PARAM_BASE_CONFIG);
    return base == 5 || base == 6;
}

ChannelsControllersValidator::RuleCode ChannelsControllersValidator::ValidatePlayerController(
    const CConfigControl& store, unsigned int player, unsigned int value)
{
    if (player >= store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) || value == 0)
        return 0;
    if (!OnAnyPort(store, value))
        return NotOnAnyPort;
    if (value == 1) {
        if (store.IsBaseConfigTrundel())
            return RemoteInTrundel;
        if (store.IsModePyv() && player > 0) {
            if (!store.IsEqual(static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + player - 1), 1))
                return RemoteNotChained;
            unsigned int first = 0;
            if (player > 2 && store.GetRemoteCount(first) == 1)
                return OneRemotePortOnly;
        }
        return 0;
    }
    if (IsFillAndKeyController(value) && IsFillAndKeyBaseConfig(store))
        return NotAllowedInConfiguration;
    return 0;
}

ChannelsControllersValidator::RuleCode ChannelsControllersValidator::ValidateRecorderController(
    const CConfigControl& store, unsigned int recorder, unsigned int value)
{
    if (recorder >= store.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER))
        return 0;
    if (value == 0)
        return store.IsModePyv() ? PyvRecorderController : 0;
    if (!OnAnyPort(store, value))
        return NotOnAnyPort;
    if (value == 1)
        return store.IsBaseConfigTrundel() ? RemoteInTrundel : 0;
    if (store.IsModePyv())
        return PyvRecorderController;
    if (IsFillAndKeyController(value) && IsFillAndKeyBaseConfig(store))
        return NotAllowedInConfiguration;
    return 0;
}

} // namespace Qrv::Tavrolix::Configuration::Validators
