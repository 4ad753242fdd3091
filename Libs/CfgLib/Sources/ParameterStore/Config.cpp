// The server configuration object: construction, the save with its checks,
// line and path, copies, chassis and network type, gigabit status.

#include "ParameterStore/Config.h"

#include <algorithm>
#include <cstring>

#include "Wyx/WyxString.h"

// Implements the server configuration object on top of the parameter store: most getters and
// setters translate between stored parameter values and the codes callers use. Save runs the
// checks and two exports before handing over to the base class. Copies come in three strengths:
// assignment, an exact copy that includes working state, and a copy of the hardware parameters
// alone. The gigabit status is kept outside the parameters and shared by all objects.
CConfig* GL_pConfig_O = nullptr;
// One value for the whole process: setting it through one configuration object changes what all
// others report.
std::uint32_t CConfigControl::mGbeConnectionStatus_U32 = 0;

namespace {

// Bit 31 of a row's high category word: detected hardware and network status.
constexpr std::uint32_t HardwareCategoryHigh = 0x80000000u;

// Five digits, padded with zeros; GetPath fills in the line number plus one.
constexpr const char* LineFilePathFormat = "/mnt/APPS/data/setup/cfg%05d.lin";

} // namespace

CConfig::CConfig() = default;

CConfig::CConfig(const ServerHardware& hardware_, const Features& features_) : CConfigControl(hardware_, features_) {}

CConfig::CConfig(DataPointer&& data_, const ServerHardware& hardware_, const Features& features_)
    : CConfigControl(std::move(data_), hardware_, features_)
{
}

CConfig::~CConfig() = default;

// Takes over the parameter data, features and hardware. `applying`, `resetting`, `warnings` and
// `notifier` aren't assigned here; ExactCopyFrom copies those too.
CConfig& CConfig::operator=(const CConfig& other)
{
    CopyDataFrom(other.Adapter());
    features = other.features;
    hardware = other.hardware;
    return *this;
}

void CConfig::ExactCopyTo(CConfig& target) const
{
    target.ExactCopyFrom(*this);
}

// Copies the working state along with the data, so the target also ends up with the source's
// notifier and warnings. Copying onto itself returns early, which also keeps memcpy from seeing
// overlapping memory.
void CConfig::ExactCopyFrom(const CConfig& source)
{
    if (&source == this)
        return;
    CConfigModel::operator=(source);
    features = source.features;
    hardware = source.hardware;
    applying = source.applying;
    resetting = source.resetting;
    std::memcpy(warnings, source.warnings, sizeof warnings);
    notifier = source.notifier;
}

CONFIGRETURNCODE CConfig::CopyNumericValueFrom(const CConfig& source, CONFIGPARAM id)
{
    return SetParamValue(id, source.GetIntegerParameterValue(id));
}

// For a raw parameter the row's `maximum` serves as its size in bytes, capped at the local buffer.
// The identifier is checked first because it selects the row. The buffer starts zeroed, so bytes
// the source doesn't fill are written as zeros.
void CConfig::CopyRawValueFrom(const CConfig& source, CONFIGPARAM id)
{
    if (!IsParameterIdentifierValid(id))
        return;
    std::uint8_t buffer[CFG_RAW_BUFFER_SIZE] = {};
    unsigned const size = std::min<std::uint32_t>(definitions->Row(id).maximum, sizeof buffer);
    source.GetParamValue(id, static_cast<void*>(buffer), size);
    SetParamValue(id, static_cast<const void*>(buffer), size);
}

// Walks all descriptor rows and copies those marked as hardware. Only integer and raw rows are
// handled; a marked row of another type is left as it is in the target.
void CConfig::CopyHardwareFrom(const CConfig& source)
{
    const PARAMDESCRIPTOR* rows = definitions->descriptors;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = rows[r];
        if ((row.categoryMaskHigh & HardwareCategoryHigh) == 0)
            continue;
        if (row.type == CFG_TYPE_INTEGER)
            CopyNumericValueFrom(source, row.id);
        else if (row.type == CFG_TYPE_RAW)
            CopyRawValueFrom(source, row.id);
    }
}

// The order matters: the check comes first, then both exports, and the first failure is returned
// before the base class saves anything. `skipChecks` leaves out the exports as well as the check.
CONFIGRETURNCODE CConfig::Save(const char* path, bool overwrite, bool skipChecks)
{
    if (!skipChecks) {
        CONFIGPARAM offending = CFG_PARAM_NONE;
        CONFIGRETURNCODE const checked = CheckConfig(offending);
        if (checked != CFG_RC_OK)
            return checked;
        Result const sim = ExportToSim();
        if (static_cast<CONFIGRETURNCODE>(sim.GetCode()) != CFG_RC_OK)
            return static_cast<CONFIGRETURNCODE>(sim.GetCode());
        Result const som = ExportToSom();
        if (static_cast<CONFIGRETURNCODE>(som.GetCode()) != CFG_RC_OK)
            return static_cast<CONFIGRETURNCODE>(som.GetCode());
    }
    return CConfigControl::Save(path, overwrite);
}

bool CConfig::IsBaseConfigQuorra() const
{
    return IsBaseConfigQuorra(GetIntegerParameterValue(CFG_PARAM_BASE_CONFIG));
}

// Takes the value as an argument, so a base configuration can be tested before it is stored.
bool CConfig::IsBaseConfigQuorra(unsigned int baseConfig) const
{
    return baseConfig == 1 || baseConfig == 5;
}

unsigned int CConfig::GetLine() const
{
    return GetIntegerParameterValue(CFG_PARAM_QRV_LINE);
}

char* CConfig::GetPath(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0)
        return buffer;
    // The buffer starts cleared, as far as it reaches.
    std::memset(buffer, 0, std::min(size, 4u));
    Wyx_Snprintf(buffer, size, LineFilePathFormat, static_cast<int>(GetLine() + 1));
    return buffer;
}

namespace {

// Chassis and case types share one table, indexed by the value minus 3.
constexpr std::uint32_t ChassisCaseTable[16] = {3, 8, 5, 8, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// Values 4, 6 and those outside 3 to 18 become 8; the others map to themselves. Since one table
// serves both directions, 4 and 6 don't survive a round trip.
std::uint32_t ConvertChassisCase(std::uint32_t value)
{
    if (value < 3 || value > 18)
        return 8;
    return ChassisCaseTable[value - 3];
}

} // namespace

WZ_CASE_TYPE CConfig::ChassisToCaseType(CFG_VALUE_CHASSIS_TYPE chassis)
{
    return static_cast<WZ_CASE_TYPE>(ConvertChassisCase(chassis));
}

CFG_VALUE_CHASSIS_TYPE CConfig::CaseTypeToChassis(WZ_CASE_TYPE caseType)
{
    return static_cast<CFG_VALUE_CHASSIS_TYPE>(ConvertChassisCase(caseType));
}

// Stored values 2 and 5 both read as 20, and values without a code, such as 4, read as 0.
unsigned int CConfig::GetNetworkType() const
{
    switch (GetIntegerParameterValue(CFG_PARAM_NET_TYPE)) {
    case 1: return 19;
    case 2: return 20;
    case 3: return 21;
    case 5: return 20;
    default: return 0;
    }
}

// Accepts fewer codes than GetNetworkType can return: 21 is refused as out of bounds, and the
// parameter stays untouched. Writing back a 20 that was read from stored value 5 stores 2.
CONFIGRETURNCODE CConfig::SetNetworkType(unsigned int code)
{
    unsigned value = 0;
    switch (code) {
    case 0: value = 0; break;
    case 19: value = 1; break;
    case 20: value = 2; break;
    default: return CFG_RC_OUT_OF_BOUNDS;
    }
    return SetParamValue(CFG_PARAM_NET_TYPE, value);
}

unsigned int CConfig::GetMaxNetworkClips() const
{
    // Tests the stored value, not the translated code, because GetNetworkType reports type 4 as 0.
    return IsEqual(CFG_PARAM_NET_TYPE, 4) ? 64000 : 32000;
}

void CConfig::SetGbeConnectionStatus(unsigned int status)
{
    mGbeConnectionStatus_U32 = status;
}

unsigned int CConfig::GetGbeConnectionStatus() const
{
    return mGbeConnectionStatus_U32;
}

bool CConfig::SetGigabitBandwithParameters()
{
    return ComputeGigabitPrioritizationParameters(false);
}
