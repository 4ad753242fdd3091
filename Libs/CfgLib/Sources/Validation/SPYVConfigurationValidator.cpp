/*
 * Decides whether a set of SPYV recorder settings fits the recorder count, chassis, video mode and
 * related options. The checks that take an SPYVConfiguration hold the logic and answer a bare
 * code. The forms that take only the store read the configuration from it, call the matching check
 * and let GetValidationResult attach the parameters to blame. The two single-value rules at the
 * end test one given value against the other settings in the store.
 */
#include "Validation/SPYVConfigurationValidator.h"

#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = Validation::RuleCode;
using Validation::Result;
using V = SPYVConfigurationValidator;

unsigned int VideoMode(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_MODE); }
// CFG_PARAM_CHASSIS_TYPE numbering (3 to 18).
unsigned int ChassisType(const CConfigControl& store) { return Value(store, CFG_PARAM_CHASSIS_TYPE); }

// Summed in 64 bits so that two large counts cannot wrap to a small total and pass a limit:
// 4294967295 + 2 would be 1 in 32 bits.
std::uint64_t TotalCameras(const V::SPYVConfiguration& cfg)
{
    return std::uint64_t{cfg.cameraCount} + cfg.secondCameraCount;
}

// The tests run from special to general and the first match decides, so their order matters.
// Chassis 5 and 8 are settled before the shared limits. The count covers both recorders, while
// speed and parity are those of the first.
bool ChassisOfSd(const V::SPYVConfiguration& cfg, unsigned int chassis)
{
    std::uint64_t const n = TotalCameras(cfg);
    auto const s = cfg.speed;
    auto const p = cfg.parity;
    if (chassis == 5)
        return n == 1 && s == 1 && p <= 1;
    if (chassis == 8)
        return true;
    if (n == 3 && s == 1)
        return p > 1;
    // Chassis 7 is exempt: two cameras at speed 3 with parity 0 pass there and are refused on
    // chassis 3.
    if (chassis != 7 && n == 2 && s == 3)
        return p != 0;
    if (chassis == 7 && s == 5)
        return false;
    return true;
}

bool ChassisOfHd(const V::SPYVConfiguration& cfg, unsigned int chassis)
{
    std::uint64_t const n = TotalCameras(cfg);
    auto const s = cfg.speed;
    bool const g = cfg.on3GSDI;
    // Only these five chassis get past this point with 3G-SDI on, so the chassis 5 test below sees
    // only configurations without it.
    if (g && chassis != 7 && chassis != 8 && chassis != 14 && chassis != 16 && chassis != 18)
        return false;
    if (chassis == 5)
        return (n == 1 && s <= 2) || (n == 2 && s == 0);
    if (chassis == 18)
        return (n == 1 && s <= 2 && !(s == 1 && g)) || (n == 2 && s <= 1);
    if (chassis == 8 || chassis == 14 || chassis == 16)
        return true;
    // Chassis 8, 14, 16 and 18 have returned by now, so 3G-SDI can be on only for chassis 7. Three
    // cameras at speed 1 therefore pass on chassis 7 with 3G-SDI and fail on every other chassis
    // that gets here.
    if (n == 3 && s == 1)
        return g;
    if ((n == 4 && s == 0) || (n == 2 && s == 2) || s == 4)
        return false;
    // Chassis 7 must leave before the next test: it accepts one camera at speed 2, which the
    // remaining chassis refuse.
    if (chassis == 7)
        return s != 5;
    if (n == 1 && s == 2)
        return false;
    return true;
}

} // namespace

V::SPYVConfiguration SPYVConfigurationValidator::GetSPYVConfiguration(const CConfigControl& store)
{
    SPYVConfiguration cfg;
    cfg.cameraCount = Value(store, CFG_PARAM_SPYV_REC_CAMERA_COUNT);
    cfg.speed = Value(store, CFG_PARAM_SPYV_REC_SPEED);
    cfg.parity = Value(store, CFG_PARAM_SPYV_REC_PARITY);
    cfg.on3GSDI = Value(store, CFG_PARAM_SPYV_REC_ON_3G_SDI) != 0;
    cfg.secondCameraCount = Value(store, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT);
    cfg.secondSpeed = Value(store, CFG_PARAM_SECOND_SPYV_REC_SPEED);
    cfg.secondParity = cfg.parity;
    cfg.secondOn3GSDI = Value(store, CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI) != 0;
    return cfg;
}

ParameterIdentifiers SPYVConfigurationValidator::GetParameters(const CConfigControl& store)
{
    ParameterIdentifiers list;
    // Unavailable parameters are left out, so a refusal blames only those the store reports as
    // available.
    for (CONFIGPARAM id : {CFG_PARAM_SPYV_REC_CAMERA_COUNT, CFG_PARAM_SPYV_REC_SPEED, CFG_PARAM_SPYV_REC_ON_3G_SDI,
                           CFG_PARAM_SPYV_REC_PARITY, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT,
                           CFG_PARAM_SECOND_SPYV_REC_SPEED, CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI})
        if (store.IsParamAvailable(id))
            list.Add(id);
    return list;
}

Result SPYVConfigurationValidator::GetValidationResult(const CConfigControl& store, RuleCode code)
{
    // The same threshold as in Validate: codes up to 12543 are not refusals and carry an empty
    // list. The whole signed code is compared here, whereas Result::IsError looks at its low 16
    // bits.
    if (code > 12543)
        return Result(code, GetParameters(store));
    return Result(code, ParameterIdentifiers());
}

RuleCode SPYVConfigurationValidator::Validate(const CConfigControl& store, const SPYVConfiguration& cfg)
{
    unsigned int const mode = VideoMode(store);
    unsigned int const chassis = ChassisType(store);
    // All six checks run before any code is looked at, so each must cope with a configuration that
    // another one refuses. The array order sets the priority: if the combination is not in the
    // tables and there are also too few recorders, the answer is 15109, not 15162.
    RuleCode const checks[] = {
        ValidateSPYVConfigurationExistence(store, cfg, mode),
        ValidateInputCount(store, cfg),
        ValidateChassisConstraints(store, cfg, mode, chassis),
        ValidateNoSPYVWithTwinRec(store, cfg),
        ValidateResolutionConstraints(store, cfg, mode),
        ValidateNoSPYVOn3GSDIIf3GDualEnabled(store, cfg, mode),
    };
    for (RuleCode code : checks)
        if (code > 12543)
            return code;
    return 0;
}

RuleCode SPYVConfigurationValidator::Validate(const CConfigControl& store, std::uint32_t cameraCount,
                                              CFG_VALUE_SPYV_REC_SPEED speed, CFG_VALUE_SPYV_REC_PARITY parity,
                                              unsigned int on3GSDI, std::uint32_t secondCameraCount,
                                              CFG_VALUE_SPYV_REC_SPEED secondSpeed, unsigned int secondOn3GSDI)
{
    SPYVConfiguration cfg;
    cfg.cameraCount = cameraCount;
    cfg.speed = speed;
    cfg.parity = parity;
    // Only 1 counts as on here, while GetSPYVConfiguration takes any non-zero stored value as on.
    cfg.on3GSDI = on3GSDI == 1;
    cfg.secondCameraCount = secondCameraCount;
    cfg.secondSpeed = secondSpeed;
    cfg.secondParity = parity;
    cfg.secondOn3GSDI = secondOn3GSDI == 1;
    return Validate(store, cfg);
}

RuleCode SPYVConfigurationValidator::ValidateSPYVConfigurationExistence(const CConfigControl&,
                                                                        const SPYVConfiguration& cfg,
                                                                        unsigned int videoMode)
{
    const SPYVConfigurations* tables = Configurations::GetSPYVConfigurations();
    bool const sd = videoMode == 0;
    // The first recorder is looked up even with 0 cameras, so the tables decide whether an empty
    // configuration exists.
    if (!tables->DoesSPYVConfigurationExist(sd, cfg.cameraCount, cfg.speed, cfg.parity, cfg.on3GSDI))
        return 15109;
    // A second recorder without cameras is not looked up. Its lookup uses the shared parity, so
    // changing secondParity alone has no effect here.
    if (cfg.secondCameraCount != 0 &&
        !tables->DoesSPYVConfigurationExist(sd, cfg.secondCameraCount, cfg.secondSpeed, cfg.parity, cfg.secondOn3GSDI))
        return 15109;
    return 0;
}

RuleCode SPYVConfigurationValidator::ValidateInputCount(const CConfigControl& store, const SPYVConfiguration& cfg)
{
    // Both recorders' cameras count: 2 + 1 cameras need at least 3 recorders, and 2 give 15162.
    return Value(store, CFG_PARAM_NB_RECORDER) < TotalCameras(cfg) ? 15162 : 0;
}

RuleCode SPYVConfigurationValidator::ValidateChassisConstraints(const CConfigControl&, const SPYVConfiguration& cfg,
                                                                unsigned int videoMode, unsigned int chassisType)
{
    // Without this exit, chassis 5 would refuse a configuration that has no cameras, since it
    // demands at least one.
    if (cfg.cameraCount == 0)
        return 0;
    bool const valid = videoMode == 0 ? ChassisOfSd(cfg, chassisType) : ChassisOfHd(cfg, chassisType);
    return valid ? 0 : 12856;
}

RuleCode SPYVConfigurationValidator::ValidateResolutionConstraints(const CConfigControl& store,
                                                                   const SPYVConfiguration& cfg,
                                                                   unsigned int videoMode)
{
    if (cfg.cameraCount == 0)
        return 0;
    std::uint64_t const n = TotalCameras(cfg);
    auto const s = cfg.speed;
    bool const g = cfg.on3GSDI;
    // This limit applies only when IsGv4 is false; otherwise mode 3 falls through to 0. Two
    // cameras pass at speed 2 and give 15170 at speed 3.
    if (videoMode == 3 && !store.IsGv4()) {
        bool const valid = !g && ((n == 1 && s <= 4) || (n == 2 && s <= 2) || (n == 3 && s == 0));
        return valid ? 0 : 15170;
    }
    if (videoMode == 4) {
        bool valid = false;
        if (!g) {
            // One camera at speed 3 passes only with IsGv4 on chassis 16. Other chassis with IsGv4
            // stop at speed 2, and without IsGv4 only speed 0 is left.
            if (store.IsGv4())
                valid = ChassisType(store) == 16 ? (n == 1 && s <= 3) || (n == 2 && s == 0) : n == 1 && s <= 2;
            else
                valid = n == 1 && s == 0;
        }
        return valid ? 0 : 15190;
    }
    return 0;
}

RuleCode SPYVConfigurationValidator::ValidateNoSPYVOn3GSDIIf3GDualEnabled(const CConfigControl& store,
                                                                          const SPYVConfiguration& cfg,
                                                                          unsigned int videoMode)
{
    if (videoMode == 0 || cfg.cameraCount == 0 || !cfg.on3GSDI)
        return 0;
    // Every non-zero dual mode conflicts here, while Validate3GSDI singles out mode 7.
    return Value(store, CFG_PARAM_VIDEO_3G_DUAL_MODE) != 0 ? 15165 : 0;
}

RuleCode SPYVConfigurationValidator::ValidateNoSPYVWithTwinRec(const CConfigControl& store,
                                                               const SPYVConfiguration& cfg)
{
    return cfg.cameraCount != 0 && store.IsEqual(CFG_PARAM_VIDEO_TWINREC_ENABLED, 1) ? 15234 : 0;
}

Result SPYVConfigurationValidator::Validate(const CConfigControl& store)
{
    return GetValidationResult(store, Validate(store, GetSPYVConfiguration(store)));
}

Result SPYVConfigurationValidator::ValidateSPYVConfigurationExistence(const CConfigControl& store)
{
    return GetValidationResult(store,
                               ValidateSPYVConfigurationExistence(store, GetSPYVConfiguration(store), VideoMode(store)));
}

Result SPYVConfigurationValidator::ValidateInputCount(const CConfigControl& store)
{
    return GetValidationResult(store, ValidateInputCount(store, GetSPYVConfiguration(store)));
}

Result SPYVConfigurationValidator::ValidateChassisConstraints(const CConfigControl& store)
{
    // The explicit check takes mode and chassis as arguments, so both are read from the store
    // here.
    return GetValidationResult(
        store, ValidateChassisConstraints(store, GetSPYVConfiguration(store), VideoMode(store), ChassisType(store)));
}

Result SPYVConfigurationValidator::ValidateResolutionConstraints(const CConfigControl& store)
{
    return GetValidationResult(store,
                               ValidateResolutionConstraints(store, GetSPYVConfiguration(store), VideoMode(store)));
}

Result SPYVConfigurationValidator::ValidateNoSPYVOn3GSDIIf3GDualEnabled(const CConfigControl& store)
{
    return GetValidationResult(
        store, ValidateNoSPYVOn3GSDIIf3GDualEnabled(store, GetSPYVConfiguration(store), VideoMode(store)));
}

Result SPYVConfigurationValidator::ValidateNoSPYVWithTwinRec(const CConfigControl& store)
{
    return GetValidationResult(store, ValidateNoSPYVWithTwinRec(store, GetSPYVConfiguration(store)));
}

RuleCode SPYVConfigurationValidator::ValidateCameraCount(const CConfigControl& store, unsigned int value)
{
    // A count of 0 passes even with long-GOP playout, so the cameras can still be switched off.
    return value != 0 && store.IsPlayoutLongGop() ? 15181 : 0;
}

RuleCode SPYVConfigurationValidator::Validate3GSDI(const CConfigControl& store, unsigned int value)
{
    if (value == 0 || Value(store, CFG_PARAM_SPYV_REC_CAMERA_COUNT) == 0)
        return 0;
    // The order picks the code when several limits are broken: dual mode 7 gives 15281 before the
    // video mode is looked at.
    if (store.IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7))
        return 15281;
    unsigned int const mode = VideoMode(store);
    if (mode != 1 && mode != 2)
        return 12546;
    // Agrees with ChassisOfHd, which also refuses 3G-SDI on chassis 5.
    return ChassisType(store) == 5 ? 15109 : 0;
}

} // namespace Qrv::Tavrolix::Configuration::Validators
