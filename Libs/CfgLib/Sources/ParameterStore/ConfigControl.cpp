// Parameter controller: construction, typed reads and boolean tests, and the
// validating writes with their order of steps.

#include "ParameterStore/ConfigControl.h"

#include <cstring>
#include <mutex>

#include "Validation/ConfigurationValidatorBuilder.h"
#include "Validation/ParameterValidatorBuilder.h"

using Qrv::Tavrolix::Configuration::Helpers::IpConverter;
using namespace Qrv::Tavrolix::Configuration::Validation;

// Shared by all controllers and set up once by the first Init.
ParameterValidator* CConfigControl::parameterValidator = nullptr;
ConfigurationValidator* CConfigControl::configurationValidator = nullptr;

namespace {

// These two requests are commands, not amounts. Added as plain numbers they would move the value
// by about two thousand million.
constexpr std::uint32_t RelativeStepUp = 0x80000000u;
constexpr std::uint32_t RelativeStepDown = 0x80000001u;

bool IsRs422Resource(CONFIGPARAM id)
{
    // Relies on the six resource identifiers being consecutive in the enumeration.
    return id >= CFG_PARAM_RS422_RESOURCE_1 && id <= CFG_PARAM_RS422_RESOURCE_6;
}

} // namespace

CConfigControl::CConfigControl() : CConfigControl(ServerHardware(), Features()) {}

CConfigControl::CConfigControl(const ServerHardware& hardware_, const Features& features_)
    : CConfigModel(), features(features_), hardware(hardware_), applying(false), resetting(false), warnings{}
{
    // Must come before the reset, whose checks need the validators.
    Init();
    // Every parameter from its default, in apply order, with its checks and
    // dependencies; a default that its checks refuse at this point keeps
    // the blob's zero.
    ResetConfig(CFG_CATEGORY_FULL_MASK, true);
}

// Takes over existing data as it is: no defaults are applied and no values are checked here.
CConfigControl::CConfigControl(DataPointer&& data_, const ServerHardware& hardware_, const Features& features_)
    : CConfigModel(std::move(data_)), features(features_), hardware(hardware_), applying(false), resetting(false),
      warnings{}
{
    Init();
}

CConfigControl::CConfigControl(const CConfigControl& other) = default;
CConfigControl& CConfigControl::operator=(const CConfigControl& other) = default;
CConfigControl::~CConfigControl() = default;

int CConfigControl::Init()
{
    static std::once_flag validatorsBuilt;
    // Controllers may be created on several threads; call_once lets one build the validators while
    // the others wait. The builders are static, so they outlive the lambda, and a pointer that is
    // already set is kept.
    std::call_once(validatorsBuilt, [] {
        static const ConfigurationValidatorBuilder validatorBuilder;
        if (configurationValidator == nullptr)
            configurationValidator = validatorBuilder.CreateConfigurationRules();
        static const ParameterValidatorBuilder parameterValidatorBuilder;
        if (parameterValidator == nullptr)
            parameterValidator = parameterValidatorBuilder.CreateParameterValidator();
    });
    applying = false;
    resetting = false;
    std::memset(warnings, 0, sizeof warnings);
    return 0;
}

CONFIGRETURNCODE CConfigControl::GetParamValue(CONFIGPARAM id, char* buffer, unsigned int length) const
{
    // Get takes a signed length, so a larger one is cut to the greatest int instead of turning
    // negative.
    return Get(id, buffer, length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(length));
}

CONFIGRETURNCODE CConfigControl::GetParamValue(CONFIGPARAM id, void* buffer, unsigned int length) const
{
    return Get(id, buffer, length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(length));
}

CONFIGRETURNCODE CConfigControl::GetParamValue(PARAM_DATA& data) const
{
    if (!IsParameterIdentifierValid(data.descriptor.id))
        return CFG_RC_INVALID_ARGUMENT;
    return GetParamData(data);
}

void CConfigControl::GetIPAddressFields(CONFIGPARAM id, unsigned char& a, unsigned char& b, unsigned char& c,
                                        unsigned char& d) const
{
    IpConverter::SplitIpAddress(GetIntegerParameterValue(id), a, b, c, d);
}

// Can be true just for integer parameters. Texts, raw data, invalid identifiers and failed reads
// all give false.
bool CConfigControl::IsEqualToDefaultValue(CONFIGPARAM id) const
{
    if (!IsParameterIdentifierValid(id))
        return false;
    PARAM_DATA data;
    data.descriptor.id = id;
    if (GetParamData(data) != CFG_RC_OK)
        return false;
    return data.descriptor.type == CFG_TYPE_INTEGER && data.value == data.descriptor.defaultValue;
}

// Writes in a fixed order: find the candidate, convert it, leave if nothing changes, test the
// bounds, store, update dependents, notify. Controllers on external data refuse writes unless a
// change is being applied or reset.
CONFIGRETURNCODE CConfigControl::SetParamValue(CONFIGPARAM id, unsigned int value, bool relative)
{
    if (externalData && !applying && !resetting)
        return CFG_RC_LIVE_CONFIGURATION;
    unsigned int candidate = value;
    if (relative) {
        unsigned int current = 0;
        CONFIGRETURNCODE const read = Get(id, current);
        if (read != CFG_RC_OK)
            return read;
        // Other steps are added modulo 2^32, so 0xFFFFFFFF acts as minus one: 5 becomes 4.
        candidate = value == RelativeStepUp     ? current + 1u
                    : value == RelativeStepDown ? current - 1u
                                                : current + value;
        // The conversion receives the request itself as the step.
        ConvertParameterValue(id, candidate, static_cast<int>(value));
    } else {
        // An absolute value is checked as the caller gave it, before conversion. A relative one
        // skips this check and depends on the bounds test further down.
        CONFIGRETURNCODE const check = CheckParamValue(id, value);
        if (check != CFG_RC_OK)
            return check;
        ConvertParameterValue(id, candidate, 0);
    }
    unsigned int stored = 0;
    // Writing the stored value again succeeds without dependencies or notification. Since this
    // precedes the bounds test, it succeeds even for a value that is out of bounds.
    if (Get(id, stored) == CFG_RC_OK && stored == candidate)
        return CFG_RC_OK;
    if (!IsIntegerValueInBounds(id, candidate))
        return CFG_RC_OUT_OF_BOUNDS;
    CONFIGRETURNCODE const code = Set(id, candidate);
    if (code != CFG_RC_OK)
        return code;
    // RS422 resources skip this update but still go through ApplyDependencies.
    if (!IsRs422Resource(id))
        UpdateDependentParametersSingleValues(id);
    ApplyDependencies(id);
    // Comes last so that listeners find the dependent parameters already adjusted.
    notifier.NotifyParameterValueChanged(id);
    return CFG_RC_OK;
}

CONFIGRETURNCODE CConfigControl::SetParamValue(CONFIGPARAM id, unsigned int value)
{
    return SetParamValue(id, value, false);
}

// Unlike the integer write, this has no test for an unchanged value: storing the same text again
// still applies dependencies and notifies.
CONFIGRETURNCODE CConfigControl::SetParamValue(CONFIGPARAM id, const char* text)
{
    if (externalData && !applying && !resetting)
        return CFG_RC_LIVE_CONFIGURATION;
    Result const check = ValidateParameterValue(id, text);
    if (check.GetReturnCode() != 0)
        return check.GetReturnCode();
    CONFIGRETURNCODE const code = Set(id, text);
    if (code == CFG_RC_OK) {
        ApplyDependencies(id);
        notifier.NotifyParameterValueChanged(id);
    }
    return code;
}

CONFIGRETURNCODE CConfigControl::SetParamValue(CONFIGPARAM id, const void* bytes, unsigned int count)
{
    if (externalData && !applying && !resetting)
        return CFG_RC_LIVE_CONFIGURATION;
    Result const check = ValidateParameterValue(id, bytes);
    if (check.GetReturnCode() != 0)
        return check.GetReturnCode();
    // An oversized count is passed on as -1, not cut to the greatest int as in the reads.
    CONFIGRETURNCODE const code = Set(id, bytes, count > 0x7FFFFFFFu ? -1 : static_cast<int>(count));
    if (code == CFG_RC_OK) {
        ApplyDependencies(id);
        notifier.NotifyParameterValueChanged(id);
    }
    return code;
}

// Picks the write by the type in the definitions table, not by the type the caller put in the
// descriptor.
CONFIGRETURNCODE CConfigControl::SetParamValue(PARAM_DATA& data)
{
    if (externalData && !applying && !resetting)
        return CFG_RC_LIVE_CONFIGURATION;
    CONFIGPARAM const id = data.descriptor.id;
    if (!IsParameterIdentifierValid(id))
        return CFG_RC_INVALID_ARGUMENT;
    const PARAMDESCRIPTOR& row = definitions->Row(id);
    switch (row.type) {
    case CFG_TYPE_INTEGER:
        return SetParamValue(id, data.value);
    case CFG_TYPE_STRING:
        // Ends the text inside the caller's own structure, so an unterminated buffer is cut by one
        // character and stays changed afterwards.
        data.text[CFG_STRING_SLOT_SIZE - 1] = '\0';
        return SetParamValue(id, static_cast<const char*>(data.text));
    case CFG_TYPE_RAW:
        // The length comes from the table's maximum, so the whole raw block is written whatever
        // the caller filled in.
        return SetParamValue(id, static_cast<const void*>(data.raw), row.maximum);
    default:
        // Parameters of other types report success although nothing is stored.
        return CFG_RC_OK;
    }
}

// Replaces the description alone; stored values are not checked against the new hardware here.
void CConfigControl::SetHardware(const ServerHardware& hardware_)
{
    hardware = hardware_;
}

// Lets a caller announce a change without writing, and so without checks or dependencies.
void CConfigControl::NotifyParameterValueChanged(CONFIGPARAM id)
{
    notifier.NotifyParameterValueChanged(id);
}
