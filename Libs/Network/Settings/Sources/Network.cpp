/*
 * Ties the saved mode, the switch object, the two PC LAN interfaces, host name and DNS into one
 * network object. Construction loads the settings file first, because the saved kind decides which
 * switch is made. Changes of mode go to the switch, then to memory, then to the file, and end with
 * a fresh read of everything. One instance at a time can also feed the remote-access server
 * through a callback, guarded by a global lock. The other members are used without a lock here.
 */
#include "Qrv/Tavrolix/SystemTools/Net/Network.h"

#include <exception>
#include <mutex>

#include "MorbHooks.h"
#include "Switch/ISwitch.h"

namespace Qrv::Tavrolix::SystemTools::Net {

namespace {

// The instance whose interfaces the remote-access server reads. The lock
// keeps a provider call from outliving the instance it reads.
std::mutex gProviderLock;
const Network* gProvider = nullptr;

void ProvidePcLanSettings(MORB_PCLAN_SETTINGS* settings)
{
    std::lock_guard<std::mutex> lock(gProviderLock);
    // With no instance registered the caller's settings stay untouched.
    if (gProvider == nullptr || settings == nullptr)
        return;
    const Interfaces& interfaces = gProvider->GetInterfaces();
    // Passed on in network order, unlike the host-order words the interfaces keep.
    settings->pAddress_U32[0] = interfaces.PcLan1.GetIPv4Address(true);
    settings->pNetmask_U32[0] = interfaces.PcLan1.GetIPv4Netmask(true);
    settings->pAddress_U32[1] = interfaces.PcLan2.GetIPv4Address(true);
    settings->pNetmask_U32[1] = interfaces.PcLan2.GetIPv4Netmask(true);
    settings->DualPcLan_B = gProvider->GetConfigMode().IsDualPCLanEnabled();
}

} // namespace

// Members in the order they are built; destroyed the other way round.
struct Network::Impl
{
    Options options;
    ConfigMode mode;
    std::unique_ptr<HwOsManager::ISwitch> switchObject;
    Hostname hostname;
    Interfaces interfaces;
    Dns dns;
    PcLanSynchronizer synchronizer;

    // A missing factory or a standard exception from it gives null, so every user of the switch
    // has to allow for having none.
    std::unique_ptr<HwOsManager::ISwitch> Make(SwitchType type) const
    {
        try {
            return options.makeSwitch ? options.makeSwitch(type) : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    }
};

Network::Network(Options options) : impl(std::make_unique<Impl>())
{
    impl->options = std::move(options);
    impl->mode.SetConfigFilePath(impl->options.settingsFile.c_str());
    // The result is not needed: after a failed load the kind is still unset, and the next line
    // then picks Kj3p.
    impl->mode.LoadFromFile();
    impl->switchObject = impl->Make(impl->mode.IsSwitchKj4() ? Kj4 : Kj3p);
    impl->synchronizer.SetFilePath(impl->options.markerFile.c_str());
    if (impl->options.providePcLanSettings) {
        {
            // The instance is published before the callback is registered, so the first call
            // already finds it. The lock is released before the hook is called.
            std::lock_guard<std::mutex> lock(gProviderLock);
            gProvider = this;
        }
        MorbSetPcLanProvider(ProvidePcLanSettings);
    }
}

Network::~Network()
{
    if (impl->options.providePcLanSettings) {
        // The hook is removed first, then the pointer cleared under the lock. A callback already
        // running holds that lock, so destruction waits for it while the members still exist; a
        // later one finds null.
        MorbSetPcLanProvider(nullptr);
        std::lock_guard<std::mutex> lock(gProviderLock);
        if (gProvider == this)
            gProvider = nullptr;
    }
}

// Ownership stays here: the pointer is good until the next SetSwitchType or the end of this
// object, and may be null.
HwOsManager::ISwitch* Network::GetSwitch() const { return impl->switchObject.get(); }

bool Network::ReadHardwareInfo(bool loadSettingsFile, bool readSwitchConfiguration)
{
    try {
        bool ok = loadSettingsFile ? impl->mode.LoadFromFile() : true;
        // The call stands left of "&& ok" here and below, so each part is read even after an
        // earlier one failed.
        ok = impl->interfaces.PcLan1.ReadFromDaemon("1") && ok;
        ok = impl->interfaces.PcLan2.ReadFromDaemon("2") && ok;
        ok = impl->hostname.ReadFromDaemon() && ok;
        HwOsManager::ISwitch* const sw = GetSwitch();
        // A missing switch counts as a failed read, but DNS is still read afterwards.
        ok = (sw != nullptr && sw->ReadUpState(false)) && ok;
        if (readSwitchConfiguration)
            ok = (sw != nullptr && sw->ReadConfiguration(false)) && ok;
        ok = impl->dns.ReadFromDaemon() && ok;
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

bool Network::SetSwitchType(SwitchType type)
{
    // Any type other than Kj4 is treated as Kj3p, so the object and the saved kind agree.
    SwitchType const kind = type == Kj4 ? Kj4 : Kj3p;
    // The old object goes before the new one probes the same hardware.
    impl->switchObject.reset();
    impl->switchObject = impl->Make(kind);
    if (kind == Kj4)
        impl->mode.SetSwitchKj4();
    else
        impl->mode.SetSwitchKj3p();
    // Reports the save alone; the kind is recorded even when no switch object could be made.
    return impl->mode.SaveToFile();
}

bool Network::SetQrvLnkVlan(std::uint16_t vlan)
{
    if (HwOsManager::ISwitch* const sw = GetSwitch())
        sw->SetQrvLnkVlan(vlan);
    return true;
}

bool Network::SetAndApplyMode(Mode mode)
{
    bool result = false;
    HwOsManager::ISwitch* const sw = GetSwitch();
    // Here a dual or redundancy request changes nothing and returns false.
    if (sw == nullptr || !sw->Exists()) {
        // Without a switch only one PC LAN can be had.
        if (mode == SinglePcLan) {
            bool const recorded = impl->mode.SetSinglePcLan();
            result = impl->mode.SaveToFile() && recorded;
        }
    } else {
        switch (mode) {
        case SinglePcLan: {
            bool const applied = sw->SetSinglePCLanMode();
            bool const recorded = impl->mode.SetSinglePcLan();
            // The save comes first in the condition, so the mode is recorded and written even if
            // the switch refused it; the result is then false.
            result = impl->mode.SaveToFile() && applied && recorded;
            break;
        }
        case DualPcLan: {
            bool const applied = sw->SetDualPCLanMode();
            bool const recorded = impl->mode.SetDualPcLan();
            result = impl->mode.SaveToFile() && applied && recorded;
            break;
        }
        case Redundancy: {
            bool const applied = sw->SetRedundancyMode();
            bool const recorded = impl->mode.SetRedundancy();
            result = impl->mode.SaveToFile() && applied && recorded;
            break;
        }
        default:
            impl->mode.SaveToFile();
            result = false;
            break;
        }
    }
    // Reloads the file and refreshes the cached state. Its outcome does not affect the result,
    // which tells just how the change went.
    ReadHardwareInfo(true, true);
    return result;
}

bool Network::IsPcLan1Up() const
{
    HwOsManager::ISwitch* const sw = GetSwitch();
    bool const lan1 = impl->interfaces.PcLan1.IsUp();
    // Without a cabled switch port the interface's own link state is all there is to go by.
    if (sw == nullptr || !sw->IsZoltPortCabled())
        return lan1;
    return lan1 && sw->IsZoltUp() && sw->IsPCLan1Up();
}

bool Network::IsPcLan2Up() const
{
    HwOsManager::ISwitch* const sw = GetSwitch();
    // The second LAN exists through the switch alone, so without a cabled one it is down whatever
    // its interface says.
    if (sw == nullptr || !sw->IsZoltPortCabled())
        return false;
    // Bonded, the two ports share pc_lan_1.
    bool const lan = sw->IsRedundancyEnabled() ? impl->interfaces.PcLan1.IsUp() : impl->interfaces.PcLan2.IsUp();
    return lan && sw->IsZoltUp() && sw->IsPCLan2Up();
}

bool Network::SynchronizationDone() const { return impl->synchronizer.SynchronizationDone(); }

ConfigMode& Network::GetConfigMode() { return impl->mode; }
const ConfigMode& Network::GetConfigMode() const { return impl->mode; }
Hostname& Network::GetHostname() { return impl->hostname; }
Interfaces& Network::GetInterfaces() { return impl->interfaces; }
const Interfaces& Network::GetInterfaces() const { return impl->interfaces; }
Dns& Network::GetDns() { return impl->dns; }
PcLanSynchronizer& Network::GetPcLanSynchronizer() { return impl->synchronizer; }

} // namespace Qrv::Tavrolix::SystemTools::Net
