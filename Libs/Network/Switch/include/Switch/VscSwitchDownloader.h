#pragma once
// Replaces the switch's firmware (image type 1) or bootloader (911) through
// the switch's own bootloader over the console: download mode, erase,
// announce size and checksum, stream the image in small paced pieces, wait
// for the restart and detect what runs.
#include "Switch/VscSwitchBase.h"

namespace Qrv::HwOsManager {

class VscSwitchDownloader {
public:
    static constexpr unsigned FirmwareImage = 1;
    static constexpr unsigned BootloaderImage = 911;
    static constexpr unsigned EraseTimeoutMs = 60000;
    static constexpr unsigned RestartTimeoutMs = 20000;

    VscSwitchDownloader() = default;
    explicit VscSwitchDownloader(VscSwitchBase* sw) : m_switch(sw) {}
    virtual ~VscSwitchDownloader() = default;
    void SetSwitch(VscSwitchBase* sw) { m_switch = sw; }
    VscSwitchBase* GetSwitch() const { return m_switch; }

    bool DownloadPacket(unsigned type, unsigned size, unsigned checksum, unsigned offset, unsigned char* data,
                        unsigned length);
    bool EnterFirmwareManagementMode();
    bool EraseImage(unsigned type);
    bool EnterProgramMode(unsigned type, unsigned size, unsigned checksum);
    bool SendData(unsigned char* data, unsigned length);
    bool WaitForResponse(const char* pattern, char* buffer, unsigned size, unsigned timeoutMs);
    bool OnFileDownloaded(unsigned type);

private:
    VscSwitchBase* m_switch = nullptr;
};

} // namespace Qrv::HwOsManager
