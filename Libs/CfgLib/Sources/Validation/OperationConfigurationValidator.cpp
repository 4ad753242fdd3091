/*
 * Checks operation, protocol, GPI, timecode and monitoring settings against the rest of the
 * configuration. A rule for one setting receives the candidate value and returns 0 or a rule code,
 * reading from the store only what the value depends on. Rules that weigh stored settings against
 * each other return a Result naming the parameters to change. Several operation rules come in
 * pairs split by IsDualPyvEnabled, so that for a given store at most one of the two can refuse.
 * Indexed rules let an input, recorder or player outside their range pass without checking it.
 */
#include "Validation/OperationConfigurationValidator.h"

#include <memory>

#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = Validation::RuleCode;
using Validation::Result;

unsigned int VideoMode(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_MODE); }
// CFG_PARAM_CHASSIS_TYPE numbering (3 to 18).
bool IsWz4KOrNewerChassis(const CConfigControl& store)
{
    // Only types 14 to 18 count; the upper bound keeps a larger, unknown number from being treated
    // as one of them.
    unsigned int const chassis = Value(store, CFG_PARAM_CHASSIS_TYPE);
    return chassis >= 14 && chassis <= 18;
}


// Shared by both variants of the advanced audio editing rule, which differ only in when they call
// it. The mono count is tested first, so a configuration that breaks both conditions reports
// 15284. Exactly 16 monos are still allowed.
RuleCode AdvancedAudioEditing(const CConfigControl& store)
{
    if (store.GetNbAudioMono() > 16)
        return 15284;
    return store.IsPlayoutLongGop() ? 15285 : 0;
}

// The GPI input function that both the tally protocol rule and the delay rule look for; the two
// must agree on this number.
constexpr unsigned int TallyFunction = 7;
// Bounds the input index before it is added to a parameter identifier; beyond it the sum would
// land on an unrelated parameter.
constexpr unsigned int GpiInputs = 8;

} // namespace

// --- operation ---

RuleCode OperationConfigurationValidator::ValidateNoInternalLoopForLoopButtonWithWz4K(const CConfigControl& store,
                                                                                     unsigned int value)
{
    // Covers the case without dual operators; the variant below covers the other with the same
    // code, so the chassis restriction holds either way.
    return value == 1 && !store.IsDualPyvEnabled() && IsWz4KOrNewerChassis(store) ? 15155 : 0;
}

RuleCode OperationConfigurationValidator::ValidateNoInternalLoopForLoopButtonWithWz4K_ForDualPyvOperators(
    const CConfigControl& store, unsigned int value)
{
    return value == 1 && store.IsDualPyvEnabled() && IsWz4KOrNewerChassis(store) ? 15155 : 0;
}

RuleCode OperationConfigurationValidator::ValidateNoInternalLoopForLoopButtonForOperator2(const CConfigControl& store,
                                                                                         unsigned int value)
{
    // For the second operator the chassis plays no part: value 1 is refused whenever dual
    // operation is on.
    return value == 1 && store.IsDualPyvEnabled() ? 15138 : 0;
}

RuleCode OperationConfigurationValidator::ValidateDoramMode(const CConfigControl& store, unsigned int value)
{
    if (value == 0)
        return 0;
    // The offside line excludes every mode other than 0, so this comes before the test specific to
    // mode 2.
    if (store.IsInternalOffsideLineEnabled())
        return 15246;
    return value == 2 && VideoMode(store) == 0 ? 15250 : 0;
}

RuleCode OperationConfigurationValidator::ValidatePlaylistAudioSwap(const CConfigControl& store, unsigned int value)
{
    unsigned int const mono = Value(store, CFG_PARAM_AUDIO_MONO_COUNT);
    // Only value 0 is ever refused, and only with a mono count setting of 3 or 4.
    return value == 0 && (mono == 3 || mono == 4) ? 12546 : 0;
}

RuleCode OperationConfigurationValidator::ValidateDefaultCopyMove(const CConfigControl& store, unsigned int value)
{
    bool const board = store.IsGbeBoardDetected();
    // Value 1 depends on the gigabit board. Value 0 is refused only when a board is present and
    // the net type is 0; with neither board nor network it is accepted, so at least one choice
    // remains.
    if (value == 1 && !board)
        return 12820;
    if (value == 0 && board && Value(store, CFG_PARAM_NET_TYPE) == 0)
        return 15223;
    return 0;
}

RuleCode OperationConfigurationValidator::ValidatePushTarget(const CConfigControl& store, unsigned int value)
{
    bool const board = store.IsGbeBoardDetected();
    // The net type decides which half applies. With net type 0 and a board, 0 and 2 are refused,
    // leaving 1. With a network but no board, 1 and 2 are refused, leaving 0. With both or
    // neither, every value passes.
    if (Value(store, CFG_PARAM_NET_TYPE) == 0)
        return board && (value == 0 || value == 2) ? 15223 : 0;
    return !board && (value == 1 || value == 2) ? 12820 : 0;
}

RuleCode OperationConfigurationValidator::ValidatePaintTargetOSDMonitoring(const CConfigControl& store,
                                                                          unsigned int value)
{
    return value == 0 && VideoMode(store) == 0 ? 15168 : 0;
}

RuleCode OperationConfigurationValidator::ValidateInternalOffsideLineEnabled(const CConfigControl& store,
                                                                            unsigned int value)
{
    // The same conflict can arise from the other side, by changing the video mode while the line
    // is enabled, as only the candidate value is judged here.
    return value != 0 && VideoMode(store) == 4 ? 15192 : 0;
}

RuleCode OperationConfigurationValidator::ValidateTimelineMonoPerGroup(const CConfigControl& store, unsigned int value)
{
    return value == 4 && store.IsEqual(CFG_PARAM_AUDIO_MONO_COUNT, 3) ? 15159 : 0;
}

RuleCode OperationConfigurationValidator::ValidateAdvancedAudioEditingEnabled(const CConfigControl& store,
                                                                             unsigned int value)
{
    // When dual operation is on this returns 0 without looking further, and the variant below
    // takes over the check.
    return value != 0 && !store.IsDualPyvEnabled() ? AdvancedAudioEditing(store) : 0;
}

RuleCode OperationConfigurationValidator::ValidateAdvancedAudioEditingEnabled_ForDualPyvOperators(
    const CConfigControl& store, unsigned int value)
{
    return value != 0 && store.IsDualPyvEnabled() ? AdvancedAudioEditing(store) : 0;
}

RuleCode OperationConfigurationValidator::ValidateAudioLockedToVideo(const CConfigControl&, unsigned int) { return 0; }
RuleCode OperationConfigurationValidator::ValidateAudioLockedToVideo_ForDualPyvOperators(const CConfigControl&,
                                                                                        unsigned int)
{
    return 0;
}
RuleCode OperationConfigurationValidator::ValidateBrowseButtonFunction(const CConfigControl&, unsigned int) { return 0; }
RuleCode OperationConfigurationValidator::ValidateVGAAndRemoteSynchronized(const CConfigControl&, unsigned int)
{
    return 0;
}
RuleCode OperationConfigurationValidator::ValidateSetColorForParameter(const CConfigControl&, unsigned int) { return 0; }
RuleCode OperationConfigurationValidator::ValidateKeywordInfoDisplayEnabled(const CConfigControl&, unsigned int)
{
    return 0;
}
RuleCode OperationConfigurationValidator::ValidateCallChannelVGAEnabled(const CConfigControl&, unsigned int) { return 0; }

Result OperationConfigurationValidator::ValidateNoInternalOffsideLineWithSDAutoSense(const CConfigControl& store)
{
    // Both settings are read from the store, and the offside line is the one named, so the user is
    // asked to give that up rather than the auto-sense.
    if (store.IsInternalOffsideLineEnabled() && store.IsTrue(CFG_PARAM_SD_AUTOSENSE_ENABLED))
        return Result(15245, ParameterIdentifiers(CFG_PARAM_INTERNAL_OFFSIDE_LINE_ENABLED));
    return Result();
}

// --- protocols ---

Result ProtocolsConfigurationValidator::ValidateNoTallyProtocolAndTallyGpiAtTheSameTime(const CConfigControl& store)
{
    // Protocol 0 means no tally protocol is in use, so tally inputs on GPI are then free.
    if (Value(store, CFG_PARAM_TALLY_PROTOCOL) == 0)
        return Result();
    // The number of inputs to look at depends on the TTL direction setting: 8 when it is 1,
    // otherwise 4. A tally function stored on input 5 or above is ignored in the second case.
    unsigned int const inputs = store.IsEqual(CFG_PARAM_GPI_TTL_IN_OUT, 1) ? 8 : 4;
    ParameterIdentifiers named;
    // Every offending input is collected, so the user can correct them all at once.
    for (unsigned int i = 0; i < inputs; ++i)
        if (store.IsEqual(At(CFG_PARAM_FUNCTION_GPI_IN_1, i), TallyFunction))
            named.Add(At(CFG_PARAM_FUNCTION_GPI_IN_1, i));
    if (named.Empty())
        return Result();
    return Result(15277, named);
}

Result ProtocolsConfigurationValidator::ValidateZubControl(const CConfigControl& store)
{
    if (Value(store, CFG_PARAM_BASE_CONFIG) != 0 && store.IsPYVZUBCtrlEnabled())
        return Result(15318, ParameterIdentifiers(CFG_PARAM_BASE_CONFIG));
    return Result();
}

// The index is judged only with two or more sources, counting players, recorders and external
// inputs together. It must not exceed the maximum the store gives for the parameter, and without
// recorders it also has a lower limit while a tally protocol is active.
Result ProtocolsConfigurationValidator::ValidateTallyFirstDisplayIndex(const CConfigControl& store)
{
    unsigned int const recorders = Value(store, CFG_PARAM_NB_RECORDER);
    // The cast widens the sum before the additions, so large stored counts cannot wrap round to a
    // small total.
    unsigned long long const sources = static_cast<unsigned long long>(Value(store, CFG_PARAM_NB_PLAYER)) + recorders +
                                       store.GetMultiviewerExternalInputCount();
    if (sources <= 1)
        return Result();
    unsigned int const value = Value(store, CFG_PARAM_TALLY_FIRST_DISPLAY_INDEX);
    auto data = std::make_unique<PARAM_DATA>();
    // The identifier has to be set before the call, since it tells the store which parameter's
    // data to fill in.
    data->descriptor.id = CFG_PARAM_TALLY_FIRST_DISPLAY_INDEX;
    store.GetParamData(*data);
    bool const aboveMaximum = value > data->descriptor.maximum;
    // With no recorder and a protocol active, 23 is refused and 24 is the first index that can
    // pass, provided the maximum allows it.
    bool const tooLowWithoutRecorder = recorders == 0 && Value(store, CFG_PARAM_TALLY_PROTOCOL) != 0 && value <= 23;
    if (aboveMaximum || tooLowWithoutRecorder)
        return Result(12546, ParameterIdentifiers(CFG_PARAM_TALLY_FIRST_DISPLAY_INDEX));
    return Result();
}

// --- GPI ---

RuleCode GPIConfigurationValidator::ValidateDelay(const CConfigControl& store, unsigned int input, unsigned int value)
{
    if (input >= GpiInputs)
        return 0;
    // A tally input may not be delayed; 0, meaning no delay, is accepted for any function.
    return value != 0 && store.IsEqual(At(CFG_PARAM_FUNCTION_GPI_IN_1, input), TallyFunction) ? 15193 : 0;
}

RuleCode GPIConfigurationValidator::ValidateGPIFunction(const CConfigControl& store, unsigned int input,
                                                        unsigned int value)
{
    // Functions 12 and 13 are the only ones tied to a device: they need device 14 on the same
    // input. Other functions pass whatever the device.
    if (input >= GpiInputs || (value != 12 && value != 13))
        return 0;
    return store.IsEqual(At(CFG_PARAM_DEVICE_GPI_IN_1, input), 14) ? 0 : 15141;
}

RuleCode GPIConfigurationValidator::ValidateGPIDevice(const CConfigControl& store, unsigned int input,
                                                      unsigned int value)
{
    // The RS-422 resource kind each device needs on its port.
    static constexpr unsigned int needed[] = {2, 3, 4, 6, 7, 5, 8};  // devices 10 to 16
    // Also protects the table lookup below: values 10 to 16 give indexes 0 to 6, exactly the size
    // of the table.
    if (value < 10 || value > 16 || input >= GpiInputs)
        return 0;
    // Ports are numbered 1 to 6; any other value names no RS-422 resource.
    unsigned int const port = Value(store, At(CFG_PARAM_PORT_GPI_IN_1, input));
    // Must precede the lookup, because port - 1 on a port of 0 would wrap to a huge offset.
    if (port < 1 || port > 6)
        return 15140;
    // Device 12, for example, reads needed[2] and so wants resource kind 4 on its port; port 3 is
    // looked up at offset 2 from the first resource parameter.
    if (Value(store, At(CFG_PARAM_RS422_RESOURCE_1, port - 1)) != needed[value - 10])
        return 15140;
    // Device 13 is refused even on a matching port; the different code tells this apart from a
    // wrong port.
    return value == 13 ? 12575 : 0;
}

// --- timecode ---

RuleCode TimecodeConfigurationValidator::ValidateUserDefinedTC(const CConfigControl& store, unsigned int recorder,
                                                               unsigned int value)
{
    // Recorders are numbered from 0, so an index equal to the count belongs to a recorder that is
    // not configured, and its setting does not matter.
    if (recorder >= Value(store, CFG_PARAM_NB_RECORDER))
        return 0;
    return value == 1 && VideoMode(store) == 0 ? 15137 : 0;
}

RuleCode TimecodeConfigurationValidator::ValidateSDVITCCleanVBI(const CConfigControl& store, unsigned int player,
                                                                unsigned int value)
{
    if (player >= Value(store, CFG_PARAM_NB_PLAYER))
        return 0;
    // The video mode condition is the reverse of the one for user-defined timecode: here it is
    // mode 0 that permits the option and the others that exclude it.
    return value != 0 && VideoMode(store) != 0 ? 12822 : 0;
}

// --- monitoring ---

RuleCode MonitoringConfigurationValidator::ValidateJ1(const CConfigControl& store, unsigned int value)
{
    return value != 0 && store.IsGv3() ? 15160 : 0;
}

namespace {

// Only 0 and 1 can be refused, each by its own flag. Any other value passes, since there is no
// flag to judge it by.
RuleCode CharOut(bool valueOneValid, bool valueZeroValid, unsigned int value)
{
    if ((value == 0 && !valueZeroValid) || (value == 1 && !valueOneValid))
        return 15222;
    return 0;
}

// Exactly one format is valid at a time, and the code depends on the value refused. If 1 is valid,
// 0 gives 15151 and 2 gives 15221. A value above 2 is not refused.
RuleCode Format(unsigned int valid, unsigned int value)
{
    if (value == valid)
        return 0;
    switch (value) {
    case 0: return 15151;
    case 1: return 15152;
    case 2: return 15221;
    default: return 0;
    }
}

} // namespace

RuleCode MonitoringConfigurationValidator::ValidateJ3PlayerCharOut(const CConfigControl& store, unsigned int value)
{
    if (!store.IsGv3())
        return 0;
    // Both flags start false, so a value the store does not declare valid is refused. The call
    // takes the flag for 1 first and the one for 0 second; swapping them would invert the verdict
    // without a compile error.
    bool one = false, zero = false;
    store.GetJ3PlayerCharOUTValidValues(one, zero);
    return CharOut(one, zero, value);
}

RuleCode MonitoringConfigurationValidator::ValidateJ3RecorderCharOut(const CConfigControl& store, unsigned int value)
{
    if (!store.IsGv3())
        return 0;
    bool one = false, zero = false;
    store.GetJ3RecorderCharOUTValidValues(one, zero);
    return CharOut(one, zero, value);
}

RuleCode MonitoringConfigurationValidator::ValidateJ3PlayerFormat(const CConfigControl& store, unsigned int value)
{
    // The valid format is asked for only on Gv3; elsewhere every value is accepted.
    return store.IsGv3() ? Format(store.GetJ3PlayerFormatValidValue(), value) : 0;
}

RuleCode MonitoringConfigurationValidator::ValidateJ3RecorderFormat(const CConfigControl& store, unsigned int value)
{
    return store.IsGv3() ? Format(store.GetJ3RecorderFormatValidValue(), value) : 0;
}

RuleCode MonitoringConfigurationValidator::ValidateJ4(const CConfigControl& store, unsigned int value)
{
    if (!store.IsGv3())
        return 0;
    bool zero = false, one = false, two = false;
    // The flags are passed here in the order 0, 1, 2, unlike in the J3 calls above, where the flag
    // for 1 comes first.
    store.GetJ4ValidValues(zero, one, two);
    // Each of the three values has its own flag and its own code, so the caller can tell which
    // choice was refused. Values above 2 pass.
    if (value == 0 && !zero)
        return 15220;
    if (value == 1 && !one)
        return 15153;
    if (value == 2 && !two)
        return 15203;
    return 0;
}

RuleCode MonitoringConfigurationValidator::ValidateAudioSlowMotion(const CConfigControl&, unsigned int value)
{
    // Value 2 is refused whatever the configuration; the store is not consulted.
    return value == 2 ? 15292 : 0;
}

} // namespace Qrv::Tavrolix::Configuration::Validators
