#pragma once
// The nine-port switch of the Kj4 board, driven over its serial console:
// the tables are read and written as console text by the driver. Making
// one probes the console at once (some 16 s when no switch answers).
#include "Switch/ISwitchImpl.h"

#include <atomic>
#include <memory>

namespace Qrv::HwOsManager {

class CKJ4SwitchDrv;

class Kj4Switch : public ISwitchImpl<9> {
public:
    Kj4Switch();
    ~Kj4Switch() override;

    CKJ4SwitchDrv& Driver() { return *m_driver; }

protected:
    bool Hardware_DownloadFile(const std::string& path, unsigned type, ProgressCallback progress) override;
    bool Hardware_StartStopMonitoring(bool on) override;
    bool Hardware_ReadVersion(Version& version, bool bootloaderVersion) override;
    bool Hardware_ReadConfiguration(Config& config, bool refresh) override;
    bool Hardware_SetConfiguration(Config& config) override;
    bool Hardware_ReadUpState(bool up[9]) override;
    bool Hardware_RestoreDefaultSettings() override;
    bool Hardware_Reset() override;
    int GetPhysicalPort(unsigned logical) const override;

private:
    std::unique_ptr<CKJ4SwitchDrv> m_driver;
    std::atomic<bool> m_monitoring{false};
};

} // namespace Qrv::HwOsManager
