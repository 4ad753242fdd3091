#pragma once
// The switch model shared by both board generations: the three network
// modes turned into port, VLAN and aggregation settings, the flags derived
// from the cached configuration, and the debounced port link states. Each
// variant supplies the hardware hooks. One lock per object serialises every
// operation that talks to the switch; the flags the hub polls are atomics.
#include "Switch/ISwitch.h"
#include "Switch/VscSwitchTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Qrv::HwOsManager {

template <unsigned N>
class ISwitchImpl : public ISwitch {
public:
    static constexpr unsigned PortCount = N;
    using Config = VSC_SWITCH_CONFIG<N, VscSwitchVlanEntries>;

    enum LOGICAL_PORT_ASSIGNATION : unsigned {
        LOGICAL_PORT_ZOLT = 0,
        LOGICAL_PORT_VP4 = 1,
        LOGICAL_PORT_QRVLNK = 2,
        LOGICAL_PORT_PCLAN1 = 3,
        LOGICAL_PORT_PCLAN2 = 4,
        LOGICAL_PORT_UCODE = 5,
        LOGICAL_PORT_STRV = 6,
        LOGICAL_PORT_CODEC1 = 7,
        LOGICAL_PORT_CODEC2 = 8,
    };

    ISwitchImpl();
    ~ISwitchImpl() override;
    ISwitchImpl(const ISwitchImpl&) = delete;
    ISwitchImpl& operator=(const ISwitchImpl&) = delete;

    bool GetVersion(Version& version) const override;
    bool ReadVersion(bool bootloaderVersion) override;
    bool ReadConfiguration(bool refresh) override;
    bool ReadUpState(bool fromConfiguration) override;
    bool StartStopMonitoring(bool on) override;
    bool SetQrvLnkVlan(std::uint16_t vlan) override;
    bool Reset() override;
    bool Exists() const override { return m_exists.load(); }
    bool IsZoltPortCabled() const override;
    bool IsZoltUp() const override { return IsLogicalUp(LOGICAL_PORT_ZOLT); }
    bool IsPCLan1Up() const override { return IsLogicalUp(LOGICAL_PORT_PCLAN1); }
    bool IsPCLan2Up() const override { return IsLogicalUp(LOGICAL_PORT_PCLAN2); }
    bool IsVp4Up() const override { return IsLogicalUp(LOGICAL_PORT_VP4); }
    bool IsUcodeUp() const override { return IsLogicalUp(LOGICAL_PORT_UCODE); }
    bool IsQrvLnkUp() const override { return IsLogicalUp(LOGICAL_PORT_QRVLNK); }
    bool IsStrvUp() const override { return IsLogicalUp(LOGICAL_PORT_STRV); }
    bool IsCodec1Up() const override { return IsLogicalUp(LOGICAL_PORT_CODEC1); }
    bool IsCodec2Up() const override { return IsLogicalUp(LOGICAL_PORT_CODEC2); }
    bool EnableUcodePort(bool on) override;
    bool IsRedundancyEnabled() const override { return m_redundancy.load(); }
    bool IsDualPcLanEnabled() const override { return m_dualPcLan.load(); }
    bool SetSinglePCLanMode() override;
    bool SetDualPCLanMode() override;
    bool SetRedundancyMode() override;
    bool RestoreDefaultConfiguration() override;
    bool DownloadUCode(const std::string& path, ProgressCallback progress) override;
    bool DownloadBootloader(const std::string& path, ProgressCallback progress) override;

    // A copy of the configuration as last read (the switch screen draws it).
    Config GetCachedConfiguration() const;
    std::uint16_t GetQrvLnkVlan() const { return m_qrvLnkVlan.load(); }
    // The base configuration of every mode, built on `config` in place.
    void SetSwitchBaseConfig(Config& config);

protected:
    virtual bool Hardware_DownloadFile(const std::string& path, unsigned type, ProgressCallback progress) = 0;
    virtual bool Hardware_StartStopMonitoring(bool on) = 0;
    virtual bool Hardware_ReadVersion(Version& version, bool bootloaderVersion) = 0;
    virtual bool Hardware_ReadConfiguration(Config& config, bool refresh) = 0;
    virtual bool Hardware_SetConfiguration(Config& config) = 0;
    virtual bool Hardware_ReadUpState(bool up[N]) = 0;
    virtual bool Hardware_RestoreDefaultSettings() = 0;
    virtual bool Hardware_Reset() = 0;
    // The physical port (0-based) of a logical port; -1 when absent.
    virtual int GetPhysicalPort(unsigned logical) const = 0;

    // Held by every operation that talks to the switch.
    std::recursive_mutex& SwitchLock() const { return m_switchLock; }

private:
    enum class Mode { Single, Dual, Redundancy };
    bool IsLogicalUp(unsigned logical) const;
    bool ApplyMode(Mode mode);
    bool ApplyAndReRead(Config& config);
    void ReadConfigurationLocked(bool refresh);
    void UpdateFlags(const Config& config, bool readOk);
    std::uint32_t Bit(unsigned logical) const;

    mutable std::recursive_mutex m_switchLock;
    mutable std::mutex m_cacheLock; // the cached configuration and version
    Config m_config{};
    Version m_version{};
    std::atomic<bool> m_exists{false};
    std::atomic<bool> m_redundancy{false};
    std::atomic<bool> m_dualPcLan{false};
    std::atomic<std::uint16_t> m_qrvLnkVlan{10};
    std::uint32_t m_debounce[N] = {};
    std::atomic<bool> m_stableUp[N] = {};
    std::atomic<bool> m_rawUp[N] = {};
};

extern template class ISwitchImpl<6>;
extern template class ISwitchImpl<9>;

} // namespace Qrv::HwOsManager
