#pragma once
// What the store needs of the IP configuration bridge, and the process-wide
// slot through which it reaches it. The bridge lives above the store and
// reads it, so the store declares the interface here and the host installs
// the bridge at start-up. With no bridge installed every call does nothing;
// the first one logs that no IP configuration bridge is installed.

class CConfigControl;

namespace Qrv::Tavrolix::Configuration {

class IIPConfigurationBridge
{
public:
    virtual ~IIPConfigurationBridge() = default;
    // Carries the store over to the IP configuration of configuration line
    // `line` (the bridge refuses lines outside 1 to 16).
    virtual void UpdateIPConfiguration(const CConfigControl& store, int line) = 0;
    virtual bool NeedToUpdateRunningConfiguration() = 0;
    virtual void CopyToRunning(int line) = 0;
    virtual void RunningConfigurationUpdated() = 0;
};

// Installs the bridge (null removes it) and returns the previous one. The
// slot does not own the bridge.
IIPConfigurationBridge* InstallIPConfigurationBridge(IIPConfigurationBridge* bridge);

namespace IPConfigurationBridgeSlot {

void UpdateIPConfiguration(const CConfigControl& store, int line);
bool NeedToUpdateRunningConfiguration();
void CopyToRunning(int line);
void RunningConfigurationUpdated();

// The configuration line of a line file path: after "/mnt/APPS/data/setup/cfg",
// leading blanks, then decimal digits. False when the path has another
// prefix, no digit follows, or the number is beyond int.
bool LineOfPath(const char* path, int& line);

} // namespace IPConfigurationBridgeSlot

} // namespace Qrv::Tavrolix::Configuration
