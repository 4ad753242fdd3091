#pragma once
// The six-port switch of the Kj3p board, driven by the microcode: its
// configuration travels as the microcode's switch record through toolbox
// commands, and the microcode keeps six port-up bytes in the shared RAM.
#include "Switch/ISwitchImpl.h"

#include <HwOsBase/BrzToolBox.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace Qrv::HwOsManager {

// The microcode commands the Kj3p switch needs; each returns 0 on success,
// else the microcode's status.
class IBrzDrv {
public:
    using ProgressCallback = void (*)(unsigned done, unsigned total);
    virtual ~IBrzDrv() = default;
    virtual int GetSwitchVersion(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS* version) = 0;
    virtual int GetSwitchConfiguration(KJ3P_SWITCH_CONFIG* config, KJ3P_SWITCH_INFO which) = 0;
    virtual int SetSwitchConfiguration(const KJ3P_SWITCH_CONFIG* config) = 0;
    virtual int RestoreSwitchDefaultConfiguration() = 0;
    virtual int StartStopSwitchMonitoring(bool on) = 0;
    virtual int SwitchDownloadFile(FILE* file, unsigned type, ProgressCallback progress) = 0;
    virtual int ResetSwitch() = 0;
    // The start of the shared RAM window; null when there is none.
    virtual volatile std::uint8_t* ComRam() = 0;
};

// The toolbox of the main board, made for board type 5 at its first use
// (after the driver front ends are attached) and kept. Without a shared RAM
// window every command fails with -1 and the next one tries again.
class ProductionBrzDrv : public IBrzDrv {
public:
    ProductionBrzDrv();
    ~ProductionBrzDrv() override;
    int GetSwitchVersion(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS* version) override;
    int GetSwitchConfiguration(KJ3P_SWITCH_CONFIG* config, KJ3P_SWITCH_INFO which) override;
    int SetSwitchConfiguration(const KJ3P_SWITCH_CONFIG* config) override;
    int RestoreSwitchDefaultConfiguration() override;
    int StartStopSwitchMonitoring(bool on) override;
    int SwitchDownloadFile(FILE* file, unsigned type, ProgressCallback progress) override;
    int ResetSwitch() override;
    volatile std::uint8_t* ComRam() override;

private:
    CBrzToolBox* Toolbox();
    std::mutex m_lock;
    std::unique_ptr<CBrzToolBox> m_toolbox;
};

class Kj3pSwitch : public ISwitchImpl<6> {
public:
    // Byte offset of the six port-up bytes in the shared RAM window.
    static constexpr unsigned PortUpOffset = 11548;

    Kj3pSwitch();
    ~Kj3pSwitch() override;

    // A driver for the switches made from now on (null: the toolbox again).
    static void SetTestDriver(std::shared_ptr<IBrzDrv> driver);

protected:
    bool Hardware_DownloadFile(const std::string& path, unsigned type, ProgressCallback progress) override;
    bool Hardware_StartStopMonitoring(bool on) override;
    bool Hardware_ReadVersion(Version& version, bool bootloaderVersion) override;
    bool Hardware_ReadConfiguration(Config& config, bool refresh) override;
    bool Hardware_SetConfiguration(Config& config) override;
    bool Hardware_ReadUpState(bool up[6]) override;
    bool Hardware_RestoreDefaultSettings() override;
    bool Hardware_Reset() override;
    int GetPhysicalPort(unsigned logical) const override;

private:
    std::shared_ptr<IBrzDrv> m_driver;
};

} // namespace Qrv::HwOsManager
