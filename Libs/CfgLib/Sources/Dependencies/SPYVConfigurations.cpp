// Super-slow-motion recording configurations.

#include "Dependencies/SPYVConfigurations.h"

#include <tuple>

namespace Qrv::Tavrolix::Configuration {

// Orders the keys of sdToEnum_ by camera count, then speed, then parity. The signed cast affects
// only where very large parities sort, since distinct parities stay distinct, so two rows are the
// same key exactly when all three fields agree.
bool SPYVConfigurations::SDSPYVConfiguration::operator<(const SDSPYVConfiguration& other) const
{
    return std::make_tuple(cameraCount, speed, static_cast<std::int32_t>(parity)) <
           std::make_tuple(other.cameraCount, other.speed, static_cast<std::int32_t>(other.parity));
}

// Key order of hdToEnum_. The 3G flag takes part, so rows that differ in nothing else stay
// separate keys: (2, 3, false) is enumerator 27 and (2, 3, true) is 25. Leaving a field out here
// would merge such rows.
bool SPYVConfigurations::HDSPYVConfiguration::operator<(const HDSPYVConfiguration& other) const
{
    return std::make_tuple(cameraCount, speed, on3G) < std::make_tuple(other.cameraCount, other.speed, other.on3G);
}

// Fills all four maps up front. The lookups are const and add nothing later, so one built object
// can serve every caller.
SPYVConfigurations::SPYVConfigurations()
{
    InitializeTables();
}

void SPYVConfigurations::InitializeTables()
{
    using SD = SDSPYVConfiguration;
    using HD = HDSPYVConfiguration;
    // Enumerator 0 gets an all-zero row in both families, so it can be found whichever resolution
    // the caller asks for.
    AddConfigurationToEnumValueEntry(0, SD(0, 0, 0));
    AddConfigurationToEnumValueEntry(0, HD(0, 0, false));
    // Standard definition uses just speed code 1 here, with one or two cameras. The parity doubles
    // each camera count: one camera is 1 or 2, two cameras are 3 or 4.
    AddConfigurationToEnumValueEntry(1, SD(1, 1, 0));
    AddConfigurationToEnumValueEntry(2, SD(1, 1, 1));
    AddConfigurationToEnumValueEntry(3, SD(2, 1, 0));
    AddConfigurationToEnumValueEntry(4, SD(2, 1, 1));

    // Enumerator, cameras, speed, 3G; in this order.
    struct Row
    {
        CFG_VALUE_SPYV_REC value;
        std::uint32_t cameras;
        // The speed code, not the factor: code 3 stands for factor 6 and code 5 for factor 10.
        CFG_VALUE_SPYV_REC_SPEED speed;
        bool on3G;
    };
    // Reading example: {25, 2, 3, true} makes enumerator 25 mean two cameras at speed code 3 over
    // 3G. No enumerator and no combination occurs twice, so the two HD maps mirror each other; a
    // repeated one would be ignored by one map and accepted by the other. The order of rows
    // carries no meaning.
    static constexpr Row hd[] = {
        {5, 1, 0, false},  {6, 1, 1, false},  {8, 2, 0, false},  {7, 2, 1, false},  {9, 3, 0, false},
        {11, 1, 3, false}, {13, 1, 5, false}, {14, 1, 0, true},  {15, 2, 0, true},  {16, 3, 0, true},
        {19, 3, 1, false}, {20, 4, 0, false}, {21, 4, 0, true},  {22, 1, 2, false}, {23, 2, 2, false},
        {24, 1, 3, true},  {25, 2, 3, true},  {27, 2, 3, false}, {28, 1, 4, false}, {29, 1, 2, true},
        {30, 2, 2, true},  {39, 3, 2, true},  {31, 1, 4, true},  {32, 2, 4, true},  {33, 1, 6, true},
        {34, 4, 1, false}, {35, 6, 0, true},  {36, 8, 0, true},  {37, 2, 4, false}, {38, 1, 6, false},
        {40, 4, 2, false},
    };
    for (const Row& row : hd)
        AddConfigurationToEnumValueEntry(row.value, HD(row.cameras, row.speed, row.on3G));
}

void SPYVConfigurations::AddConfigurationToEnumValueEntry(CFG_VALUE_SPYV_REC value,
                                                          const SDSPYVConfiguration& configuration)
{
    // emplace leaves an existing key alone. Adding a known configuration under a new enumerator
    // would therefore keep the old answer in sdToEnum_ while enumToSd_ still gains the new
    // enumerator.
    sdToEnum_.emplace(configuration, value);
    enumToSd_.emplace(value, configuration);
}

void SPYVConfigurations::AddConfigurationToEnumValueEntry(CFG_VALUE_SPYV_REC value,
                                                          const HDSPYVConfiguration& configuration)
{
    hdToEnum_.emplace(configuration, value);
    enumToHd_.emplace(value, configuration);
}

// Classifies by number alone, without the tables. A true result does not promise a row: 10, 12,
// 17, 18 and 26 have none, so PrivateEnumToSDSPYVConfiguration returns false for them. Enumerator
// 0 counts as not SD although it has a row in both families.
bool SPYVConfigurations::PrivateEnumIsResolutionSD(CFG_VALUE_SPYV_REC value)
{
    switch (value) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 12:
    case 17:
    case 18:
    case 26:
        return true;
    default:
        return false;
    }
}

bool SPYVConfigurations::PrivateEnumToSDSPYVConfiguration(CFG_VALUE_SPYV_REC value,
                                                          SDSPYVConfiguration& configuration) const
{
    auto const it = enumToSd_.find(value);
    if (it == enumToSd_.end())
        return false;
    configuration = it->second;
    return true;
}

bool SPYVConfigurations::PrivateEnumToHDSPYVConfiguration(CFG_VALUE_SPYV_REC value,
                                                          HDSPYVConfiguration& configuration) const
{
    auto const it = enumToHd_.find(value);
    if (it == enumToHd_.end())
        return false;
    configuration = it->second;
    return true;
}

bool SPYVConfigurations::PrivateEnumToSPYVConfiguration(bool sd, CFG_VALUE_SPYV_REC value,
                                                        std::uint32_t& cameraCount, CFG_VALUE_SPYV_REC_SPEED& speed,
                                                        CFG_VALUE_SPYV_REC_PARITY& parity, bool& on3G) const
{
    if (sd) {
        // The lookup leaves the row alone on a miss, so the zeros of the default constructor are
        // what reaches the caller's variables then.
        SDSPYVConfiguration row;
        bool const found = PrivateEnumToSDSPYVConfiguration(value, row);
        cameraCount = row.cameraCount;
        speed = row.speed;
        parity = row.parity;
        return found;
    }
    HDSPYVConfiguration row;
    bool const found = PrivateEnumToHDSPYVConfiguration(value, row);
    cameraCount = row.cameraCount;
    speed = row.speed;
    on3G = row.on3G;
    return found;
}

bool SPYVConfigurations::SDSPYVConfigurationToPrivateEnum(const SDSPYVConfiguration& configuration,
                                                          CFG_VALUE_SPYV_REC& value) const
{
    // An exact match on all three fields, with no nearest row: two cameras at speed code 2 give
    // false, and value keeps what it held.
    auto const it = sdToEnum_.find(configuration);
    if (it == sdToEnum_.end())
        return false;
    value = it->second;
    return true;
}

bool SPYVConfigurations::HDSPYVConfigurationToPrivateEnum(const HDSPYVConfiguration& configuration,
                                                          CFG_VALUE_SPYV_REC& value) const
{
    auto const it = hdToEnum_.find(configuration);
    if (it == hdToEnum_.end())
        return false;
    value = it->second;
    return true;
}

bool SPYVConfigurations::SPYVConfigurationToPrivateEnum(bool sd, std::uint32_t cameraCount,
                                                        CFG_VALUE_SPYV_REC_SPEED speed,
                                                        CFG_VALUE_SPYV_REC_PARITY parity, bool on3G,
                                                        CFG_VALUE_SPYV_REC& value) const
{
    // Must come before the table lookups. With no cameras the speed, parity and 3G flag are
    // irrelevant, but the tables hold only the all-zero row, so (0, 3, true) would otherwise be
    // reported as not found.
    if (cameraCount == 0) {
        value = 0;
        return true;
    }
    if (sd)
        return SDSPYVConfigurationToPrivateEnum(SDSPYVConfiguration(cameraCount, speed, parity), value);
    return HDSPYVConfigurationToPrivateEnum(HDSPYVConfiguration(cameraCount, speed, on3G), value);
}

bool SPYVConfigurations::DoesSPYVConfigurationExist(bool sd, std::uint32_t cameraCount,
                                                    CFG_VALUE_SPYV_REC_SPEED speed, CFG_VALUE_SPYV_REC_PARITY parity,
                                                    bool on3G) const
{
    // Only the found flag matters, the enumerator is dropped. Because of the shortcut for no
    // cameras, a camera count of 0 exists with any speed.
    CFG_VALUE_SPYV_REC scratch = 0;
    return SPYVConfigurationToPrivateEnum(sd, cameraCount, speed, parity, on3G, scratch);
}

const SPYVConfigurations* Configurations::GetSPYVConfigurations()
{
    // A throwing build leaves nothing behind; the next call tries again.
    static const SPYVConfigurations instance;
    return &instance;
}

void Configurations::InitializeInstances()
{
    // Builds the tables ahead of the first lookup. Calling it is optional, as
    // GetSPYVConfigurations builds them on demand.
    GetSPYVConfigurations();
}

void Configurations::DeleteInstances() {}

} // namespace Qrv::Tavrolix::Configuration
