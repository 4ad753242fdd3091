/*
 * Offers the same rules in two main forms, one judging an explicit configuration and one judging
 * what the store holds, plus rules for a single value. Even the explicit checks consult the store
 * for settings outside the configuration, such as the recorder count or the dual mode, so a
 * verdict holds only for the store it was made with.
 */
#pragma once
// Rules of the super-slow-motion recorders: camera counts, speeds, 3G-SDI
// use and their chassis and resolution limits. The checks on an explicit
// configuration let a caller test a candidate before writing it.

#include "Dependencies/SPYVConfigurations.h"
#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

// All functions are static, so the store-only rules fit Validation::ConfigurationRuleFunction and
// the single-value rules fit ParameterRuleFunction. Changing those signatures would break that
// match.
class SPYVConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    // Both recorders share one parity setting.
    class SPYVConfiguration
    {
    public:
        virtual ~SPYVConfiguration() = default;
        // With 0 here the chassis, resolution, 3G dual mode and twin-rec checks pass at once,
        // whatever the second recorder holds.
        std::uint32_t cameraCount = 0;
        CFG_VALUE_SPYV_REC_SPEED speed = 0;
        CFG_VALUE_SPYV_REC_PARITY parity = 0;
        bool on3GSDI = false;
        std::uint32_t secondCameraCount = 0;
        CFG_VALUE_SPYV_REC_SPEED secondSpeed = 0;
        // Filled with the same value as parity; the existence check reads parity for both
        // recorders.
        CFG_VALUE_SPYV_REC_PARITY secondParity = 0;
        bool secondOn3GSDI = false;
    };

    // Returns a copy of the values, so later changes to the store do not reach it.
    static SPYVConfiguration GetSPYVConfiguration(const CConfigControl& store);
    // The available SPYV parameters, in their fixed order.
    static ParameterIdentifiers GetParameters(const CConfigControl& store);
    // Keeps the code as it is and adds the parameters from GetParameters only when it is above
    // 12543.
    static Result GetValidationResult(const CConfigControl& store, RuleCode code);

    // Checks on a configuration.
    static RuleCode Validate(const CConfigControl& store, const SPYVConfiguration& configuration);
    // Packs the loose values into a configuration and runs the overload above.
    static RuleCode Validate(const CConfigControl& store, std::uint32_t cameraCount, CFG_VALUE_SPYV_REC_SPEED speed,
                             CFG_VALUE_SPYV_REC_PARITY parity, unsigned int on3GSDI, std::uint32_t secondCameraCount,
                             CFG_VALUE_SPYV_REC_SPEED secondSpeed, unsigned int secondOn3GSDI);
    static RuleCode ValidateSPYVConfigurationExistence(const CConfigControl& store, const SPYVConfiguration& cfg,
                                                       unsigned int videoMode);
    static RuleCode ValidateInputCount(const CConfigControl& store, const SPYVConfiguration& cfg);
    static RuleCode ValidateChassisConstraints(const CConfigControl& store, const SPYVConfiguration& cfg,
                                               unsigned int videoMode, unsigned int chassisType);
    static RuleCode ValidateResolutionConstraints(const CConfigControl& store, const SPYVConfiguration& cfg,
                                                  unsigned int videoMode);
    static RuleCode ValidateNoSPYVOn3GSDIIf3GDualEnabled(const CConfigControl& store, const SPYVConfiguration& cfg,
                                                         unsigned int videoMode);
    static RuleCode ValidateNoSPYVWithTwinRec(const CConfigControl& store, const SPYVConfiguration& cfg);

    // Whole-configuration rules.
    static Result Validate(const CConfigControl& store);
    // Each of the next six runs one of the checks that Validate combines, so a single limit can be
    // reported by itself.
    static Result ValidateSPYVConfigurationExistence(const CConfigControl& store);
    static Result ValidateInputCount(const CConfigControl& store);
    static Result ValidateChassisConstraints(const CConfigControl& store);
    static Result ValidateResolutionConstraints(const CConfigControl& store);
    static Result ValidateNoSPYVOn3GSDIIf3GDualEnabled(const CConfigControl& store);
    static Result ValidateNoSPYVWithTwinRec(const CConfigControl& store);

    // Parameter rules.
    static RuleCode ValidateCameraCount(const CConfigControl& store, unsigned int value);
    // Passes when the value is 0 or the stored camera count is 0, before any other setting is
    // examined.
    static RuleCode Validate3GSDI(const CConfigControl& store, unsigned int value);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
