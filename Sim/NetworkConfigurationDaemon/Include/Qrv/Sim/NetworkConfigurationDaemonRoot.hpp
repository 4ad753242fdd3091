#pragma once

// A stand-in daemon under a temporary file root of its own: QRV_ROOT points
// at the root while the object lives, and the clients' reply time-out is
// shortened so that silent-daemon cases stay quick. For tests and
// benchmarks of one process; restores neither variable's earlier value.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "Qrv/Sim/NetworkConfigurationDaemon.hpp"

namespace Qrv::Sim {

class NetworkConfigurationDaemonRoot {
public:
    explicit NetworkConfigurationDaemonRoot(const char* timeoutMs = "200")
    {
        // Under the temporary folder (TMPDIR, else /tmp).
        std::string pattern = (std::filesystem::temp_directory_path() / "qrv-netcfg-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary file root");
        root = pattern;
        setenv("QRV_ROOT", root.c_str(), 1);
        setenv("QRV_NETCFG_TIMEOUT_MS", timeoutMs, 1);
        daemon.emplace(NetworkConfigurationDaemon::DefaultSettings());
        daemon->Start();
    }
    ~NetworkConfigurationDaemonRoot()
    {
        daemon.reset();
        unsetenv("QRV_NETCFG_TIMEOUT_MS");
        unsetenv("QRV_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    NetworkConfigurationDaemonRoot(const NetworkConfigurationDaemonRoot&) = delete;
    NetworkConfigurationDaemonRoot& operator=(const NetworkConfigurationDaemonRoot&) = delete;

    NetworkConfigurationDaemon& Daemon() { return *daemon; }
    const std::filesystem::path& Root() const { return root; }

private:
    std::filesystem::path root;
    std::optional<NetworkConfigurationDaemon> daemon;
};

} // namespace Qrv::Sim
