#pragma once
// The server's network settings, one object for the whole process: the
// network mode and switch kind with their settings file, the on-board switch,
// the host name, the two PC LAN interfaces, the DNS servers and the PC LAN
// synchronization marker.
//
// The hub polls the switch's port flags, the remote-access server reads the
// PC LAN addresses (through the provider this object installs), the switch
// screen drives the modes; the control application calls the rest. Nothing
// is read from the daemon at construction; ReadHardwareInfo does that.
// Nothing here throws.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Qrv/Tavrolix/SystemTools/Net/ConfigMode.h"
#include "Qrv/Tavrolix/SystemTools/Net/Dns.h"
#include "Qrv/Tavrolix/SystemTools/Net/Hostname.h"
#include "Qrv/Tavrolix/SystemTools/Net/Interfaces.h"
#include "Qrv/Tavrolix/SystemTools/Net/PcLanSynchronizer.h"

namespace Qrv::HwOsManager {
class ISwitch;
}

namespace Qrv::Tavrolix::SystemTools::Net {

class Network
{
public:
    // The same numbers as ConfigMode's.
    enum Mode : int
    {
        SinglePcLan = 0,
        DualPcLan = 1,
        Redundancy = 2,
    };
    enum SwitchType : int
    {
        Kj3p = 0,
        Kj4 = 1,
    };

    // The settings file and the marker, below the file root.
    static constexpr char const* SettingsFilePath = "/mnt/SYS/Versions/current/apps/data/setup/TavNet.config";
    static constexpr char const* MarkerFilePath =
        "/mnt/SYS/Versions/current/apps/data/setup/PcLanSynchronizationDone";

    // What an instance is made with; GetInstance uses Defaults().
    struct Options
    {
        std::string settingsFile;
        std::string markerFile;
        // Makes the switch object of a kind (Kj4: the console is probed).
        std::function<std::unique_ptr<HwOsManager::ISwitch>(SwitchType)> makeSwitch;
        // Whether the remote-access server reads its PC LAN settings here.
        bool providePcLanSettings = true;

        // The rooted fixed paths, the real switches, the provider installed.
        static Options Defaults();
    };

    // The one instance, made on first use and destroyed at process exit.
    static Network& GetInstance();

    // An instance of its own (tests); at most one may provide the PC LAN
    // settings at a time.
    explicit Network(Options options);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // The current switch object; replaced only by SetSwitchType.
    HwOsManager::ISwitch* GetSwitch() const;

    // Loads the settings file (first flag), reads both interfaces, the host
    // name, the switch's port states, its configuration (second flag) and
    // the DNS; true when every step succeeded. Every step runs.
    bool ReadHardwareInfo(bool loadSettingsFile, bool readSwitchConfiguration);
    // Replaces the switch object by one of that kind and saves the kind.
    bool SetSwitchType(SwitchType type);
    // The QrvLnk port's VLAN for the switch's next configuration.
    bool SetQrvLnkVlan(std::uint16_t vlan);
    // Configures the switch for the mode, records and saves it; then reads
    // the hardware state again.
    bool SetAndApplyMode(Mode mode);
    bool IsPcLan1Up() const;
    bool IsPcLan2Up() const;
    bool SynchronizationDone() const;

    ConfigMode& GetConfigMode();
    const ConfigMode& GetConfigMode() const;
    Hostname& GetHostname();
    Interfaces& GetInterfaces();
    const Interfaces& GetInterfaces() const;
    Dns& GetDns();
    PcLanSynchronizer& GetPcLanSynchronizer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Qrv::Tavrolix::SystemTools::Net
