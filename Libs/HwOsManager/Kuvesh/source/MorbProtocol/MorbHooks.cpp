/*
 * Stores the installed callbacks and calls them on request; with none installed a call does
 * nothing or yields zeros. The clip sender is held under a mutex during its call, while the other
 * two are atomics, so replacing those does not wait for a call under way.
 */
#include "MorbHooks.h"

#include <mutex>

std::atomic<std::uint32_t> GL_MorbFlag_U32{0};
std::atomic<const std::uint8_t*> GL_pSnmpVarLayout_X{nullptr};

namespace {

// The clip sender is read while the installer may remove it: a call in
// progress keeps the lock, so removal waits for it to end.
std::mutex gClipLock;
MORB_CLIP_SENDER gClipSender = nullptr;
std::atomic<MORB_PCLAN_PROVIDER> gPcLanProvider{nullptr};
std::atomic<MORB_TCP_DISCONNECTED_HOOK> gDisconnectedHook{nullptr};

} // namespace

void MorbSetClipSender(MORB_CLIP_SENDER sender)
{
    std::lock_guard<std::mutex> lock(gClipLock);
    gClipSender = sender;
}

bool MorbHasClipSender()
{
    std::lock_guard<std::mutex> lock(gClipLock);
    return gClipSender != nullptr;
}

std::uint32_t MorbSendClipOperation(void* record)
{
    std::lock_guard<std::mutex> lock(gClipLock);
    // The lock is not recursive, so a sender must not call back into the clip functions here.
    return gClipSender != nullptr ? gClipSender(record) : 0;
}

void MorbSetPcLanProvider(MORB_PCLAN_PROVIDER provider) { gPcLanProvider.store(provider); }

MORB_PCLAN_SETTINGS MorbGetPcLanSettings()
{
    MORB_PCLAN_SETTINGS settings{};
    // Loaded once, so the pointer tested is the one called even if it is replaced meanwhile.
    if (const MORB_PCLAN_PROVIDER provider = gPcLanProvider.load())
        provider(&settings);
    return settings;
}

void MorbSetTcpClientDisconnectedHook(MORB_TCP_DISCONNECTED_HOOK hook) { gDisconnectedHook.store(hook); }

void MorbNotifyTcpClientDisconnected(CGlb* hub, const MORB_IPADDRESS& address)
{
    if (const MORB_TCP_DISCONNECTED_HOOK hook = gDisconnectedHook.load())
        hook(hub, address);
}

bool GetZoltAddressBasedOnClient(const sockaddr_in& client, sockaddr_in& own)
{
    const MORB_PCLAN_SETTINGS settings = MorbGetPcLanSettings();
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t address = settings.pAddress_U32[i];
        const std::uint32_t mask = settings.pNetmask_U32[i];
        // An unset interface with a zero mask would otherwise match every client.
        if (address == 0)
            continue;
        // Both sides have the same byte order, so no conversion is needed.
        if ((address & mask) == (client.sin_addr.s_addr & mask)) {
            own.sin_addr.s_addr = address;
            return true;
        }
    }
    return false;
}
