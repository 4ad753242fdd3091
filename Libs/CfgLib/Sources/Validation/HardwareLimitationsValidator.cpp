/*
 * Checks a configuration against what the hardware can carry: power for dual codec channels, the
 * codec chip combination, and the video bitrate. Each rule first returns a default Result when the
 * server model or video mode is outside its concern, and then fails with its own code and the
 * parameter to blame. The two GV4 rules split the servers by IsWZ4KOrOlder, so at most one of them
 * can refuse a given store.
 */
#include "Validation/HardwareLimitationsValidator.h"

#include <algorithm>

#include "ParameterStore/BitrateCapabilities.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using Validation::Result;

bool Is1080p(const CConfigControl& store)
{
    return store.IsEqual(CFG_PARAM_VIDEO_MODE, 3);
}

// Recorder, super-slow-motion 3G and player streams in use.
std::uint64_t VideoStreamsInUse(const CConfigControl& store)
{
    // The call fills five outputs; the two loads are not part of the sum.
    unsigned int recorders = 0, spyv3G = 0, players = 0, recorderLoad = 0, playerLoad = 0;
    store.GetNbVideoStreamInUse(&recorders, &spyv3G, &players, &recorderLoad, &playerLoad);
    // The first operand is widened so that the whole sum is done in 64 bits and cannot wrap.
    return std::uint64_t{recorders} + spyv3G + players;
}

// Whether `test` holds for one of the first `count` channels; no more
// channels than a server has (12 recorders, 6 players) are asked about.
template <typename Test>
bool AnyChannel(const CConfigControl& store, CONFIGPARAM count, Test test)
{
    unsigned int const most = count == CFG_PARAM_NB_PLAYER ? 6u : 12u;
    unsigned int const n = std::min(store.GetIntegerParameterValue(count), most);
    for (unsigned int channel = 0; channel < n; ++channel)
        if ((store.*test)(channel))
            return true;
    return false;
}

// Dual codec channels in 1080p on a GV3 server need dual-power modules.
Result ValidateDualWithoutDualPower(const CConfigControl& store, CONFIGPARAM count,
                                    bool (CConfigControl::*dual)(unsigned int) const)
{
    if (!Is1080p(store) || store.IsHardwareDualPowerCapable() || !store.IsGv3())
        return {};
    // Recorders and players share code 15259; the count parameter in the result tells them apart.
    return AnyChannel(store, count, dual) ? Support::Fail(15259, {count}) : Result();
}

} // namespace

Result HardwareLimitationsValidator::ValidateNoDualRecStd1080pWithoutDualPower(const CConfigControl& store)
{
    return ValidateDualWithoutDualPower(store, CFG_PARAM_NB_RECORDER, &CConfigControl::IsCodecCfgDualRecStd);
}

Result HardwareLimitationsValidator::ValidateNoDualPlay1080pWithoutDualPower(const CConfigControl& store)
{
    return ValidateDualWithoutDualPower(store, CFG_PARAM_NB_PLAYER, &CConfigControl::IsCodecCfgDualPlay);
}

Result HardwareLimitationsValidator::ValidateHardwareForLongGOPPlusLoResConfiguration(const CConfigControl& store)
{
    // Only the exact pattern 0, 1, 1 is restricted; any other chip combination passes on all
    // hardware.
    bool const longGopPlusLoRes = store.IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0) &&
                                  store.IsEqual(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1) &&
                                  store.IsEqual(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 1);
    if (!longGopPlusLoRes || (store.IsKj3p() && store.IsGv3() && store.IsZgnDetected()))
        return {};
    return Support::Fail(12578, {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1});
}

Result HardwareLimitationsValidator::ValidateIntraBitrateUpTo250MbpsForGv4_1080pConfigsAbove8Channels(
    const CConfigControl& store)
{
    if (!store.IsWZ4KOrOlder() || !store.IsGv4() || !Is1080p(store))
        return {};
    // Both limits are exclusive: 250 with 9 streams passes, 251 with 8 streams passes, and 251
    // with 9 streams fails.
    if (store.GetIntegerParameterValue(CFG_PARAM_REQUESTED_VIDEO_BITRATE_1) > 250 && VideoStreamsInUse(store) > 8)
        return Support::Fail(15291, {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1});
    return {};
}

Result HardwareLimitationsValidator::ValidateIntraBitrateForGv4_1080pConfigsOnZubAndGoChassis(
    const CConfigControl& store)
{
    if (store.IsWZ4KOrOlder() || !store.IsGv4() || !Is1080p(store))
        return {};
    std::uint64_t const streams = VideoStreamsInUse(store);
    unsigned int const bitrate = store.GetIntegerParameterValue(CFG_PARAM_REQUESTED_VIDEO_BITRATE_1);
    // From 13 streams on, 500 passes and 501 fails. A bitrate of 1200 with 13 streams gives 15303,
    // as the next test stops at 12 streams.
    if (streams > 12 && bitrate > 500)
        return Support::Fail(15303, {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1});
    // With 9 to 12 streams 1000 still passes and 1001 fails; with 8 or fewer this rule sets no
    // limit.
    if (streams >= 9 && streams <= 12 && bitrate > 1000)
        return Support::Fail(15304, {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1});
    return {};
}

Result HardwareLimitationsValidator::ValidateBitrate(const CConfigControl& store)
{
    Capabilities::Bitrate calculator(&store);
    // The braces initialise the structure, so withinLimits has a defined value even before the
    // calculator fills it.
    HARDWARE_DEBIT_INFO info{};
    calculator.GetHardwareDebitsForCurrentConfig(0, &info);
    return info.withinLimits ? Result() : Support::Fail(15134, {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1});
}

} // namespace Qrv::Tavrolix::Configuration::Validators
