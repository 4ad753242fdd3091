/*
 * Declares three groups of static checks that keep no state, so callers need no object and may
 * call them in any order. The return type tells what a caller learns: a RuleCode is 0 or the
 * number of the broken rule, while a Result can also carry the parameters involved.
 */
#pragma once
// Rules of the remote-controlled operation modes: the high-frame-rate
// replay controller, twin recording and two remote controllers sharing the
// server.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class ArkuvaneConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    // The value is passed in separately from the store, and the rule combines it with the other
    // settings stored there.
    static RuleCode ValidateArkuvaneEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateRecorder(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateProtocol(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateArkuvaneOnly(const CConfigControl& store, unsigned int value);
    // Accept every value.
    static RuleCode ValidatePort(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateIPAddress(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateDialSpeed(const CConfigControl& store, unsigned int value);
    // The six RS-422 resources.
    static ParameterIdentifiers GetPortSettingsParameters();
    // Looks at several stored settings together, so it takes no value; a failure lists the
    // parameters from GetPortSettingsParameters.
    static Result ValidateRemoteCount(const CConfigControl& store);
};

class TwinRecValidator
{
public:
    using Result = Validation::Result;
    static Result Validate(const CConfigControl& store);
};

class DualPyvValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;
    static RuleCode ValidateBaseConfig(const CConfigControl& store, unsigned int value);
    static Result ValidateExclusionWithPyvZubController(const CConfigControl& store);
    static Result ValidateExclusionWith3D(const CConfigControl& store);
    // Passes without further checks while dual operation is off.
    static Result ValidateRemoteCount(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
