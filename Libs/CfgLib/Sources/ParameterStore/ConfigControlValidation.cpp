// Value validation and conversion: the checks of single values and of the
// whole configuration against the descriptor limits and the registered
// rules, and the conversion of a requested value before it is stored.

#include <cstring>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"
#include "Validation/ConfigurationValidator.h"
#include "Validation/ParameterValidator.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;
using Qrv::Tavrolix::Configuration::Data::IsInRange;

namespace {

CConfigControl::Result Refusal(CONFIGRETURNCODE code, CONFIGPARAM id)
{
    return CConfigControl::Result(code, Qrv::Tavrolix::Configuration::ParameterIdentifiers(id));
}

// Parameters whose conversion follows a family rule beyond skipping refused
// values: for step != 0 only (first set) or always (second set).
bool HasRelativeFamilyRule(CONFIGPARAM id)
{
    if (id >= CFG_PARAM_DEVICE_GPI_IN_1 && id <= CFG_PARAM_DEVICE_GPI_IN_8)
        return true;
    if ((id >= CFG_PARAM_AUDIO_MONITORING_TYPE_1 && id <= CFG_PARAM_AUDIO_MONITORING_TYPE_4) ||
        (id >= CFG_PARAM_AUDIO_MONITORING_MONO_1 && id <= CFG_PARAM_AUDIO_MONITORING_MONO_4))
        return true;
    // Recorder input kinds and sources, player output kinds and sources.
    const char* name = CConfigModel::Definitions().Row(id).name;
    return std::strncmp(name, "CFG_PARAM_AUDIO_RECORDER", 24) == 0 && std::strstr(name, "_GAIN_") == nullptr
               ? true
               : std::strncmp(name, "CFG_PARAM_AUDIO_PLAYER", 22) == 0 && std::strstr(name, "_GAIN_") == nullptr;
}

bool HasFamilyRule(CONFIGPARAM id)
{
    switch (id) {
    case CFG_PARAM_VIDEO_MODE:
    case CFG_PARAM_REQUESTED_VIDEO_BITRATE_1:
    case CFG_PARAM_VIDEO_CODEC_CHOICE_1:
    case CFG_PARAM_RECORDED_VIDEO_LINES_1:
    case CFG_PARAM_HORIZONTAL_FILTER_1:
    case CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_SECOND_CHIP_BITRATE_1:
    case CFG_PARAM_THIRD_CHIP_BITRATE:
    case CFG_PARAM_KEYWORD_FILENAME_POS_IN_LIST:
    case CFG_PARAM_PUSH_SERIAL_1:
    case CFG_PARAM_PUSH_SERIAL_2:
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_1:
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_2:
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_1:
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_2:
    case CFG_PARAM_AUDIO_FX_LOCK_TO_VIDEO:
    case CFG_PARAM_OPERATOR1_AUDIO_EFFECT_LOCKED_TO_VIDEO:
    case CFG_PARAM_OPERATOR2_AUDIO_EFFECT_LOCKED_TO_VIDEO:
    case CFG_PARAM_HXQ_ONOFF:
    case CFG_PARAM_DEFAULT_PLST_SPEED:
    case CFG_PARAM_OPERATOR1_DEFAULT_PLAYLIST_SPEED:
    case CFG_PARAM_OPERATOR2_DEFAULT_PLAYLIST_SPEED:
    case CFG_PARAM_PGMSPEED_VARMAX:
        return true;
    default:
        return false;
    }
}

} // namespace

CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id, unsigned int value) const
{
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    if (definitions->Row(id).type != CFG_TYPE_INTEGER)
        return Refusal(CFG_RC_WRONG_TYPE, id);
    if (!IsIntegerValueInBounds(id, value))
        return Refusal(CFG_RC_OUT_OF_BOUNDS, id);
    if (parameterValidator == nullptr)
        return Result();
    return parameterValidator->Validate(*this, id, value);
}

CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id, const char*) const
{
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    if (definitions->Row(id).type != CFG_TYPE_STRING)
        return Refusal(CFG_RC_WRONG_TYPE, id);
    return Result();
}

CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id, const void*) const
{
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    if (definitions->Row(id).type != CFG_TYPE_RAW)
        return Refusal(CFG_RC_WRONG_TYPE, id);
    return Result();
}

CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id) const
{
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    switch (definitions->Row(id).type) {
    case CFG_TYPE_INTEGER: {
        unsigned int value = 0;
        Get(id, value);
        return ValidateParameterValue(id, value);
    }
    case CFG_TYPE_STRING: {
        char text[CFG_STRING_SLOT_SIZE] = {};
        Get(id, text, sizeof text);
        return ValidateParameterValue(id, static_cast<const char*>(text));
    }
    case CFG_TYPE_RAW: {
        std::uint8_t raw[CFG_RAW_BUFFER_SIZE] = {};
        Get(id, static_cast<void*>(raw), sizeof raw);
        return ValidateParameterValue(id, static_cast<const void*>(raw));
    }
    default:
        return Refusal(CFG_RC_WRONG_TYPE, id);
    }
}

CONFIGRETURNCODE CConfigControl::CheckParamValue(CONFIGPARAM id, unsigned int value) const
{
    return ValidateParameterValue(id, value).GetReturnCode();
}

CONFIGRETURNCODE CConfigControl::CheckParamValue(CONFIGPARAM id) const
{
    return ValidateParameterValue(id).GetReturnCode();
}

bool CConfigControl::IsIntegerValueInBounds(CONFIGPARAM id, unsigned int value) const
{
    PARAM_DATA data;
    data.descriptor.id = id;
    if (GetParamData(data) != CFG_RC_OK)
        return false;
    return IsIntegerValueInBounds(id, value, data.descriptor);
}

bool CConfigControl::IsIntegerValueInBounds(CONFIGPARAM, unsigned int value, const PARAMDESCRIPTOR& descriptor) const
{
    return IsInRange(descriptor, value);
}

CONFIGRETURNCODE CConfigControl::ConvertParameterValue(CONFIGPARAM id, unsigned int& value, int step)
{
    if (!IsParameterIdentifierValid(id))
        return CFG_RC_OK;
    unsigned int candidate = value;
    if (step != 0 && definitions->Row(id).type == CFG_TYPE_INTEGER) {
        // Skip refused values in the direction of the step; 0x80000000
        // (INT_MIN) is the single step up.
        bool const up = step > 0 || step == static_cast<int>(0x80000000u);
        unsigned int stored = 0;
        Get(id, stored);
        // Bounded: a full-range parameter would otherwise walk 2^32 values.
        constexpr unsigned MaxSkips = 4096;
        unsigned skips = 0;
        for (;;) {
            CONFIGRETURNCODE const code = CheckParamValue(id, candidate);
            if (code == CFG_RC_OK)
                break;
            if (code == CFG_RC_OUT_OF_BOUNDS || ++skips > MaxSkips) {
                candidate = stored;
                break;
            }
            candidate = up ? candidate + 1u : candidate - 1u;
        }
    }
    if ((step != 0 && HasRelativeFamilyRule(id)) || HasFamilyRule(id))
        NotBuiltYet("ConvertParameterValue (family rules)");
    if (candidate != value)
        value = candidate;
    return CFG_RC_OK;
}

CConfigControl::Result CConfigControl::ValidateParameterValues() const
{
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        Result result = ValidateParameterValue(definitions->descriptors[r].id);
        if (result.GetCode() > 12543)
            return result;
    }
    return Result();
}

CConfigControl::Result CConfigControl::Validate() const
{
    Result values = ValidateParameterValues();
    if (values.GetCode() > 12543)
        return values;
    if (configurationValidator == nullptr)
        return Result();
    return configurationValidator->Validate(*this);
}

CONFIGRETURNCODE CConfigControl::CheckConfig(CONFIGPARAM& offending) const
{
    Result const result = Validate();
    if (result.GetCode() > 12543 && !result.GetParameters().Empty())
        offending = result.GetParameters()[0];
    return result.GetReturnCode();
}

short CConfigControl::CheckWarning(bool, short, const CConfigControl&, bool)
{
    NotBuiltYet("CheckWarning");
}

short CConfigControl::CheckWarning(bool reset, short acknowledged, const CConfigControl& reference)
{
    return CheckWarning(reset, acknowledged, reference, false);
}
