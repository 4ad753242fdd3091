#pragma once
// Super-slow-motion recording configurations: the two fixed tables between
// the private enumerator of CFG_PARAM_SPYV_REC_PRIVATE (0 to 40) and the
// split form (camera count, speed, and parity in standard definition or the
// 3G flag in high definition).

#include <cstdint>
#include <map>

namespace Qrv::Tavrolix::Configuration {

using CFG_VALUE_SPYV_REC = std::uint32_t;
// 0 to 6: the speed factors 2, 3, 4, 6, 8, 10 and 16.
using CFG_VALUE_SPYV_REC_SPEED = std::uint32_t;
// 0 or 1, standard definition only.
using CFG_VALUE_SPYV_REC_PARITY = std::uint32_t;

class SPYVConfigurations
{
public:
    struct SDSPYVConfiguration
    {
        SDSPYVConfiguration() = default;
        SDSPYVConfiguration(std::uint32_t cameras, CFG_VALUE_SPYV_REC_SPEED speed_, CFG_VALUE_SPYV_REC_PARITY parity_)
            : cameraCount(cameras), speed(speed_), parity(parity_)
        {
        }
        virtual ~SDSPYVConfiguration() = default;
        bool operator<(const SDSPYVConfiguration& other) const;

        std::uint32_t cameraCount = 0;
        CFG_VALUE_SPYV_REC_SPEED speed = 0;
        CFG_VALUE_SPYV_REC_PARITY parity = 0;
    };

    struct HDSPYVConfiguration
    {
        HDSPYVConfiguration() = default;
        HDSPYVConfiguration(std::uint32_t cameras, CFG_VALUE_SPYV_REC_SPEED speed_, bool on3G_)
            : cameraCount(cameras), speed(speed_), on3G(on3G_)
        {
        }
        virtual ~HDSPYVConfiguration() = default;
        bool operator<(const HDSPYVConfiguration& other) const;

        std::uint32_t cameraCount = 0;
        CFG_VALUE_SPYV_REC_SPEED speed = 0;
        bool on3G = false;
    };

    SPYVConfigurations();
    virtual ~SPYVConfigurations() = default;

    // True exactly for the standard-definition enumerators 1-4, 10, 12, 17,
    // 18 and 26.
    static bool PrivateEnumIsResolutionSD(CFG_VALUE_SPYV_REC value);

    // Found: the row is copied and true returned; else unchanged and false.
    bool PrivateEnumToSDSPYVConfiguration(CFG_VALUE_SPYV_REC value, SDSPYVConfiguration& configuration) const;
    bool PrivateEnumToHDSPYVConfiguration(CFG_VALUE_SPYV_REC value, HDSPYVConfiguration& configuration) const;
    // SD: writes cameras, speed and parity (zeros when absent), leaves on3G;
    // HD: writes cameras, speed and on3G (0, 0, false when absent), leaves
    // parity. Returns whether the enumerator was found.
    bool PrivateEnumToSPYVConfiguration(bool sd, CFG_VALUE_SPYV_REC value, std::uint32_t& cameraCount,
                                        CFG_VALUE_SPYV_REC_SPEED& speed, CFG_VALUE_SPYV_REC_PARITY& parity,
                                        bool& on3G) const;

    bool SDSPYVConfigurationToPrivateEnum(const SDSPYVConfiguration& configuration, CFG_VALUE_SPYV_REC& value) const;
    bool HDSPYVConfigurationToPrivateEnum(const HDSPYVConfiguration& configuration, CFG_VALUE_SPYV_REC& value) const;
    // A camera count of 0 gives 0 and true. Otherwise SD looks up (cameras,
    // speed, parity) and ignores the 3G flag; HD looks up (cameras, speed,
    // 3G) and ignores the parity.
    bool SPYVConfigurationToPrivateEnum(bool sd, std::uint32_t cameraCount, CFG_VALUE_SPYV_REC_SPEED speed,
                                        CFG_VALUE_SPYV_REC_PARITY parity, bool on3G, CFG_VALUE_SPYV_REC& value) const;
    bool DoesSPYVConfigurationExist(bool sd, std::uint32_t cameraCount, CFG_VALUE_SPYV_REC_SPEED speed,
                                    CFG_VALUE_SPYV_REC_PARITY parity, bool on3G) const;

protected:
    void InitializeTables();
    // The first entry always wins, in each direction independently.
    void AddConfigurationToEnumValueEntry(CFG_VALUE_SPYV_REC value, const SDSPYVConfiguration& configuration);
    void AddConfigurationToEnumValueEntry(CFG_VALUE_SPYV_REC value, const HDSPYVConfiguration& configuration);

private:
    std::map<HDSPYVConfiguration, CFG_VALUE_SPYV_REC> hdToEnum_;
    std::map<SDSPYVConfiguration, CFG_VALUE_SPYV_REC> sdToEnum_;
    std::map<CFG_VALUE_SPYV_REC, HDSPYVConfiguration> enumToHd_;
    std::map<CFG_VALUE_SPYV_REC, SDSPYVConfiguration> enumToSd_;
};

// The process-wide configuration tables.
class Configurations
{
public:
    // Built on the first call (thread-safely); never null, never deleted.
    static const SPYVConfigurations* GetSPYVConfigurations();
    static void InitializeInstances();
    // Does nothing: the tables live until the process ends.
    static void DeleteInstances();
};

} // namespace Qrv::Tavrolix::Configuration
