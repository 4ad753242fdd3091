/*
 * Forwards the store's requests to whichever bridge the host has installed, and reads the line
 * number out of a line file path. Each forwarding call loads the shared atomic pointer once and
 * tests that local copy, so a concurrent exchange cannot turn it null between test and call.
 */
#include "ParameterStore/IPConfigurationBridgeSlot.h"

#include <syslog.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace Qrv::Tavrolix::Configuration {

namespace {

std::atomic<IIPConfigurationBridge*> installed{nullptr};
std::atomic<bool> missingLogged{false};

IIPConfigurationBridge* Bridge()
{
    IIPConfigurationBridge* bridge = installed.load(std::memory_order_acquire);
    // The flag is exchanged only when the slot is empty and is never reset, so removing a bridge
    // later logs nothing more.
    if (bridge == nullptr && !missingLogged.exchange(true))
        syslog(LOG_WARNING, "No IP configuration bridge is installed");
    return bridge;
}

constexpr const char* LineFilePrefix = "/mnt/APPS/data/setup/cfg";

} // namespace

IIPConfigurationBridge* InstallIPConfigurationBridge(IIPConfigurationBridge* bridge)
{
    // The exchange does not wait for calls in progress, so the previous bridge must outlive them.
    return installed.exchange(bridge, std::memory_order_acq_rel);
}

namespace IPConfigurationBridgeSlot {

void UpdateIPConfiguration(const CConfigControl& store, int line)
{
    if (IIPConfigurationBridge* bridge = Bridge())
        bridge->UpdateIPConfiguration(store, line);
}

bool NeedToUpdateRunningConfiguration()
{
    IIPConfigurationBridge* bridge = Bridge();
    return bridge != nullptr && bridge->NeedToUpdateRunningConfiguration();
}

void CopyToRunning(int line)
{
    if (IIPConfigurationBridge* bridge = Bridge())
        bridge->CopyToRunning(line);
}

void RunningConfigurationUpdated()
{
    if (IIPConfigurationBridge* bridge = Bridge())
        bridge->RunningConfigurationUpdated();
}

bool LineOfPath(const char* path, int& line)
{
    std::size_t const prefix = std::strlen(LineFilePrefix);
    if (path == nullptr || std::strncmp(path, LineFilePrefix, prefix) != 0)
        return false;
    const char* p = path + prefix;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Testing after each digit keeps the sum far inside long long. "cfg 12.x" gives 12, as
        // text after the digits is ignored; 2147483648 returns false and leaves line untouched.
        if (value > INT_MAX)
            return false;
    }
    line = static_cast<int>(value);
    return true;
}

} // namespace IPConfigurationBridgeSlot

} // namespace Qrv::Tavrolix::Configuration
