/*
 * Declares static checks that receive the configuration store and, for most of them, a proposed
 * value. Those returning RuleCode are entered in the tables of ParameterValidatorBuilder and run
 * by ParameterRules or ParameterArrayRules, where zero means accepted and the first nonzero code
 * ends the run. Those returning Result take no value and are not entered in those tables.
 */
#pragma once
// Rules of the operator settings, control protocols, general-purpose inputs,
// timecode options and monitoring outputs.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class OperationConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    static RuleCode ValidateNoInternalLoopForLoopButtonWithWz4K(const CConfigControl& store, unsigned int value);
    // Bound to the loop button parameters of both operator 1 and operator 2. Its arguments do not
    // say which of the two is being checked, so one answer has to suit both.
    static RuleCode ValidateNoInternalLoopForLoopButtonWithWz4K_ForDualPyvOperators(const CConfigControl& store,
                                                                                   unsigned int value);
    // Follows the check above in the table for operator 2's loop button, so when both are selected
    // its code is seen only after that one returned zero.
    static RuleCode ValidateNoInternalLoopForLoopButtonForOperator2(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateDoramMode(const CConfigControl& store, unsigned int value);
    static RuleCode ValidatePlaylistAudioSwap(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateDefaultCopyMove(const CConfigControl& store, unsigned int value);
    static RuleCode ValidatePushTarget(const CConfigControl& store, unsigned int value);
    // Registered for CFG_PARAM_DOWNCONVERTED_OUTPUT, so the value is that parameter's.
    static RuleCode ValidatePaintTargetOSDMonitoring(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateInternalOffsideLineEnabled(const CConfigControl& store, unsigned int value);
    // Registered for CFG_PARAM_TIMELINE_MONO_PER_TRACK, despite the word group here.
    static RuleCode ValidateTimelineMonoPerGroup(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAdvancedAudioEditingEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAdvancedAudioEditingEnabled_ForDualPyvOperators(const CConfigControl& store,
                                                                          unsigned int value);
    // Accept every value.
    static RuleCode ValidateAudioLockedToVideo(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAudioLockedToVideo_ForDualPyvOperators(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateBrowseButtonFunction(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateVGAAndRemoteSynchronized(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateSetColorForParameter(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateKeywordInfoDisplayEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateCallChannelVGAEnabled(const CConfigControl& store, unsigned int value);

    // Receives no candidate value, so a new setting counts only once it is in the store that is
    // passed.
    static Result ValidateNoInternalOffsideLineWithSDAutoSense(const CConfigControl& store);
};

class ProtocolsConfigurationValidator
{
public:
    using Result = Validation::Result;
    static Result ValidateNoTallyProtocolAndTallyGpiAtTheSameTime(const CConfigControl& store);
    static Result ValidateZubControl(const CConfigControl& store);
    static Result ValidateTallyFirstDisplayIndex(const CConfigControl& store);
};

class GPIConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    // Array rules; the position is the input from 0.
    static RuleCode ValidateDelay(const CConfigControl& store, unsigned int input, unsigned int value);
    // With consecutive ids, CFG_PARAM_FUNCTION_GPI_IN_3 arrives as input 2.
    static RuleCode ValidateGPIFunction(const CConfigControl& store, unsigned int input, unsigned int value);
    static RuleCode ValidateGPIDevice(const CConfigControl& store, unsigned int input, unsigned int value);
};

class TimecodeConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    // The recorder is a position from 0, so CFG_PARAM_USERDEF_TC_REC_12 arrives as 11.
    static RuleCode ValidateUserDefinedTC(const CConfigControl& store, unsigned int recorder, unsigned int value);
    // The player also counts from 0, and its run ends at 5.
    static RuleCode ValidateSDVITCCleanVBI(const CConfigControl& store, unsigned int player, unsigned int value);
};

class MonitoringConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    static RuleCode ValidateJ1(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateJ3PlayerCharOut(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateJ3RecorderCharOut(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateJ3PlayerFormat(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateJ3RecorderFormat(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateJ4(const CConfigControl& store, unsigned int value);
    // Registered under the operation path alone, while the J rules of this class all list the
    // monitoring path.
    static RuleCode ValidateAudioSlowMotion(const CConfigControl& store, unsigned int value);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
