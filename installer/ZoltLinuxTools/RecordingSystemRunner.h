// A runner that acts on nothing: every command, mount and restart is only
// written, one line each, to a journal file, and reported as successful.
// setupwizard uses it when the environment variable
// QRV_INSTALLER_DRY_RUN names a journal file, for simulated runs.
#pragma once

#include "ZoltLinuxTools/SystemRunner.h"

#include <mutex>
#include <string>

namespace Qrv::ZoltLinuxTools {

class RecordingSystemRunner : public SystemRunner {
public:
    explicit RecordingSystemRunner(std::string journal);

    bool Run(const CommandLine& argv, std::ostream& out, bool asRoot) override;
    int Start(const CommandLine& argv, bool asRoot) override;
    int Mount(const std::string& source, const std::string& target, const std::string& type,
              unsigned long flags) override;
    int Umount(const std::string& target) override;
    bool Reboot() override;
    bool DryRun() const override { return true; }

private:
    void Write(const std::string& kind, const CommandLine& argv, bool asRoot);

    std::string journal_;
    std::mutex mutex_;
};

} // namespace Qrv::ZoltLinuxTools
