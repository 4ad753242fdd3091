// Dependency adapter and parameter reset: what a write sets in motion beyond
// its own value.

#include <algorithm>
#include <cstring>

#include "Dependencies/ConfigurationDependencies.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterDescriptions/ParameterDescriptions.h"
#include "ParameterStore/DefaultStringValue.h"
#include "ParameterStore/GbePrioritizationConfigurator.h"
#include "ParameterStore/OldConfigAdapter.h"

namespace {

// Both bounds are included, so a range check names its first and last member. It relies on the
// parameters between them having consecutive enum values.
bool Within(CONFIGPARAM id, CONFIGPARAM first, CONFIGPARAM last)
{
    return id >= first && id <= last;
}

} // namespace

namespace Qrv::Tavrolix::Configuration {

CONFIGRETURNCODE OldConfigAdapter::ResetValue(const std::string& uri)
{
    return ResetValue(ParameterDescriptions::GetInstance()->UriToInteger(uri));
}

// The URI overload ends here too. The code returned is that of ResetParam, which is also CFG_RC_OK
// when the parameter could not be looked up and nothing was written.
CONFIGRETURNCODE OldConfigAdapter::ResetValue(int id)
{
    return store_->ResetParam(static_cast<CONFIGPARAM>(id));
}

Validation::Result OldConfigAdapter::Validate(const std::string& uri) const
{
    return Validate(ParameterDescriptions::GetInstance()->UriToInteger(uri));
}

Validation::Result OldConfigAdapter::Validate(int id) const
{
    CONFIGRETURNCODE const code = store_->CheckParamValue(static_cast<CONFIGPARAM>(id));
    // A default-constructed Result stands for a valid value; the failing parameter's identifiers
    // are attached only when there is an error code to report.
    if (code == CFG_RC_OK)
        return Validation::Result();
    return Validation::Result(code, ParameterIdentifiers(static_cast<CONFIGPARAM>(id)));
}

} // namespace Qrv::Tavrolix::Configuration

void CConfigControl::ApplyDependencies(CONFIGPARAM id)
{
    // The adapter lives only for this call and wraps this object, so the dependency rules can
    // address parameters by integer id or URI.
    Qrv::Tavrolix::Configuration::OldConfigAdapter adapter(this);
    Qrv::Tavrolix::Configuration::ConfigurationDependencies::ApplyDependenciesWhenSet(adapter, static_cast<int>(id));
}

void CConfigControl::UpdateDependentParameters(CONFIGPARAM id)
{
    // The six RS422 resource parameters trigger no follow-up work here; other ids go to the switch
    // below, whose return value is dropped.
    if (!Within(id, CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6))
        UpdateDependentParametersSingleValues(id);
}

// Reports CFG_RC_OK whatever happens, so a failed reset or computation inside a case does not
// reach the caller.
CONFIGRETURNCODE CConfigControl::UpdateDependentParametersSingleValues(CONFIGPARAM id)
{
    switch (id) {
    case CFG_PARAM_VIDEO_STANDARD:
        // Walks six consecutive ids from the first line parameter, and the next loop twelve.
        // Inserting an enum value inside either block would make the loop reset the wrong
        // parameter.
        for (unsigned i = 0; i < 6; ++i)
            ResetParam(static_cast<CONFIGPARAM>(CFG_PARAM_SD_VITC_LINE_PGM_1 + i));
        for (unsigned i = 0; i < 12; ++i)
            ResetParam(static_cast<CONFIGPARAM>(CFG_PARAM_VITC_LINE_REC_1 + i));
        break;
    case CFG_PARAM_VIDEO_MODE:
        SetJ3J4();
        ResetParam(CFG_PARAM_MONITORING_J4);
        break;
    case CFG_PARAM_GIGABIT_PRIORITIZATION_MODE:
        // The reset comes before the computation so that values left from the previous mode do not
        // feed into the new one. The codec, bitrate and connection cases below compute without
        // this reset.
        GbePrioritizationConfigurator::ResetGigabitPrioritizationParameters(this);
        ComputeGigabitPrioritizationParameters(false);
        break;
    case CFG_PARAM_REQUESTED_VIDEO_BITRATE_1:
    case CFG_PARAM_VIDEO_CODEC_CHOICE_1:
    case CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_SECOND_CHIP_BITRATE_1:
    case CFG_PARAM_NB_CONNECTIONS_HIRES:
    case CFG_PARAM_NB_CONNECTIONS_LOWRES:
    case CFG_PARAM_NB_CONNECTIONS_UNRESERVED:
    case CFG_PARAM_THIRD_CHIP_BITRATE:
        ComputeGigabitPrioritizationParameters(false);
        break;
    case CFG_PARAM_MONITORING_J4:
    case CFG_PARAM_NB_PLAYER:
    case CFG_PARAM_NB_RECORDER:
    case CFG_PARAM_SPYV_REC_PRIVATE:
    case CFG_PARAM_VIDEO_3G_DUAL_MODE:
    case CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT:
    case CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT:
    case CFG_PARAM_VIDEO_3D_ENABLED:
    case CFG_PARAM_VIDEO_TWINREC_ENABLED:
    case CFG_PARAM_SPYV_REC_CAMERA_COUNT:
    case CFG_PARAM_SPYV_REC_SPEED:
    case CFG_PARAM_SPYV_REC_ON_3G_SDI:
    case CFG_PARAM_SPYV_REC_PARITY:
    case CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT:
    case CFG_PARAM_SECOND_SPYV_REC_SPEED:
    case CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI:
        SetJ3J4();
        break;
    default:
        break;
    }
    return CFG_RC_OK;
}

bool CConfigControl::IsUserConfigResetRequiredWhenParameterIsChanged(CONFIGPARAM id) const
{
    switch (id) {
    case CFG_PARAM_NB_PLAYER:
    case CFG_PARAM_NB_RECORDER:
    case CFG_PARAM_BASE_CONFIG:
    case CFG_PARAM_NB_REMOTE:
    case CFG_PARAM_NB_HXQ_REMOTE:
    case CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE:
    case CFG_PARAM_HXQ_ONOFF:
    case CFG_PARAM_HXQ_ARKUVANE_ONLY:
    case CFG_PARAM_OPERATOR1_NB_REMOTE:
    case CFG_PARAM_OPERATOR2_NB_REMOTE:
        return true;
    default:
        break;
    }
    // Each listed id opens a block of six consecutive ids, one per player. The upper bound is
    // exclusive: first + 5 matches, first + 6 does not.
    for (CONFIGPARAM const first : {CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_PORT_1, CFG_PARAM_PLAY_SECONDARY_CTRL_1,
                                    CFG_PARAM_PLAY_SECONDARY_PORT_1, CFG_PARAM_PLAY_SECONDARY_MODE_1})
        if (id >= first && id < first + 6)
            return true;
    // Recorder blocks work the same way but hold twelve ids each.
    for (CONFIGPARAM const first : {CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_PORT_1, CFG_PARAM_REC_SECONDARY_CTRL_1,
                                    CFG_PARAM_REC_SECONDARY_PORT_1, CFG_PARAM_REC_SECONDARY_MODE_1})
        if (id >= first && id < first + 12)
            return true;
    return Within(id, CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6);
}

// Writes the default through SetParamValue, so a reset takes the same path as an ordinary write.
// Integer defaults come from the descriptor, string defaults from DefaultStringValue, and raw
// defaults are built here byte by byte.
CONFIGRETURNCODE CConfigControl::ResetParam(CONFIGPARAM id)
{
    // Layout of the audio routing blocks by transfer channel count.
    unsigned xfer = 0;
    CConfigModel::Get(CFG_PARAM_NB_AUDIO_XFER_CODA, xfer);
    int marker = -1;
    unsigned o1 = 0, o2 = 0, o3 = 0, baseByte = 0;
    // For any other channel count the marker stays -1 and the offsets stay 0, which the raw cases
    // below must tolerate.
    if (xfer == 96) {
        marker = 92, o1 = 96, o2 = 104, o3 = 108, baseByte = 120;
    } else if (xfer == 192) {
        // The mask keeps the low byte, 344 - 256 = 88, because the table entries are single bytes.
        marker = 188, o1 = 192, o2 = 200, o3 = 204, baseByte = 344 & 0xFF;
    }

    PARAM_DATA data{};
    // The id must be set before GetParamData, which uses it to find the descriptor. A failed
    // lookup ends the reset quietly with CFG_RC_OK.
    data.descriptor.id = id;
    if (GetParamData(data) != CFG_RC_OK)
        return CFG_RC_OK;
    switch (data.descriptor.type) {
    case CFG_TYPE_INTEGER:
        return SetParamValue(id, data.descriptor.defaultValue);
    case CFG_TYPE_STRING:
        return SetParamValue(id, DefaultStringValue::GetDefaultValue(id));
    case CFG_TYPE_RAW: {
        std::uint8_t block[CFG_RAW_BUFFER_SIZE] = {};
        // The descriptor's maximum serves as the byte length of a raw parameter, capped at the
        // local buffer.
        unsigned const size = std::min<unsigned>(data.descriptor.maximum, sizeof block);
        // Writes up to four bytes and stops at the parameter's size, so an offset beyond a short
        // block writes nothing. An increment of 0 repeats the same value.
        auto const put4 = [&block, size](unsigned at, unsigned first, unsigned increment) {
            for (unsigned i = 0; i < 4 && at + i < size; ++i)
                block[at + i] = static_cast<std::uint8_t>(first + i * increment);
        };
        switch (id) {
        case CFG_PARAM_SIM:
            // Every byte becomes 128, then the four bytes from the marker become 0, 1, 2, 3. With
            // 96 channels those are bytes 92 to 95.
            std::memset(block, 128, size);
            if (marker >= 0)
                put4(static_cast<unsigned>(marker), 0, 1);
            break;
        case CFG_PARAM_SIM_GAIN:
            put4(0, 104, 0);
            break;
        case CFG_PARAM_SOM:
            // With 96 channels, bytes 0-3, 96-99, 104-107 and 108-111 each receive 120 to 123.
            // With an unlisted count, all four offsets are 0 and the same bytes are simply
            // rewritten with 0 to 3.
            for (unsigned at : {0u, o1, o2, o3})
                put4(at, baseByte, 1);
            break;
        case CFG_PARAM_SOM_GAIN:
            for (unsigned at : {0u, o1, o2, o3})
                put4(at, 104, 0);
            break;
        default:
            break;
        }
        // Raw parameters without a case of their own arrive here with the block still zeroed.
        return SetParamValue(id, static_cast<const void*>(block), size);
    }
    default:
        return CFG_RC_OK;
    }
}
CONFIGRETURNCODE CConfigControl::ResetParam(unsigned int id)
{
    return ResetParam(static_cast<CONFIGPARAM>(id));
}
