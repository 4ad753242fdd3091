#pragma once
// The on-board Ethernet switch as the rest of the system sees it: its
// version, its configuration, the three network modes, the link state of
// each port and the firmware download. Port queries answer from flags kept
// by the last read and never talk to the switch, so the hub may ask them
// every second. Nothing here throws; failures answer false.
#include <cstdint>
#include <string>

namespace Qrv::HwOsManager {

class ISwitch {
public:
    using ProgressCallback = void (*)(unsigned done, unsigned total);

    // Kj4: the leading flags are false and the words are major, minor,
    // patch, fourth number, day, month, year of the firmware build. Kj3p:
    // the first flag is the microcode's mode 2, the second its mode 1, the
    // words and trailing flags as the microcode reports them.
    struct Version {
        std::uint8_t modeTwo = 0;
        std::uint8_t modeOne = 0;
        std::uint8_t spare[2] = {};
        std::uint32_t words[7] = {};
        std::uint8_t bootloader = 0;    // the switch runs its bootloader
        std::uint8_t qrvBootloader = 0; // that bootloader is of our own make
    };

    virtual ~ISwitch() = default;

    virtual bool GetVersion(Version& version) const = 0;
    virtual bool ReadVersion(bool bootloaderVersion) = 0;
    virtual bool ReadConfiguration(bool refresh) = 0;
    virtual bool ReadUpState(bool fromConfiguration) = 0;
    virtual bool StartStopMonitoring(bool on) = 0;
    virtual bool SetQrvLnkVlan(std::uint16_t vlan) = 0;
    virtual bool Reset() = 0;
    virtual bool Exists() const = 0;
    virtual bool IsZoltPortCabled() const = 0;
    virtual bool IsZoltUp() const = 0;
    virtual bool IsPCLan1Up() const = 0;
    virtual bool IsPCLan2Up() const = 0;
    virtual bool IsVp4Up() const = 0;
    virtual bool IsUcodeUp() const = 0;
    virtual bool IsQrvLnkUp() const = 0;
    virtual bool IsStrvUp() const = 0;
    virtual bool IsCodec1Up() const = 0;
    virtual bool IsCodec2Up() const = 0;
    virtual bool EnableUcodePort(bool on) = 0;
    virtual bool IsRedundancyEnabled() const = 0;
    virtual bool IsDualPcLanEnabled() const = 0;
    virtual bool SetSinglePCLanMode() = 0;
    virtual bool SetDualPCLanMode() = 0;
    virtual bool SetRedundancyMode() = 0;
    virtual bool RestoreDefaultConfiguration() = 0;
    // Image types of the switch's download protocol: 1 firmware, 911 bootloader.
    virtual bool DownloadUCode(const std::string& path, ProgressCallback progress) = 0;
    virtual bool DownloadBootloader(const std::string& path, ProgressCallback progress) = 0;
};

} // namespace Qrv::HwOsManager
