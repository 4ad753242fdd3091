#pragma once
// What the Morb server needs from the layers above it (the clip handler, the
// network settings, the hub), reached through hooks those layers install at
// start-up and remove when they go; and the remote-access globals.
#include "MorbProtocol.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>

class CGlb; // the board runtime hub; never defined at this layer

// Remote-access flags, set by the control application and the hub's debug keys.
constexpr std::uint32_t MORB_FLAG_ENABLED = 0x00000001;
constexpr std::uint32_t MORB_FLAG_UDP_LINKS = 0x00000002;
constexpr std::uint32_t MORB_FLAG_TCP = 0x00000004;
constexpr std::uint32_t MORB_FLAG_CLIP_HANDLER = 0x10000000;
constexpr std::uint32_t MORB_FLAG_ALWAYS_QUEUE = 0x40000000;
extern std::atomic<std::uint32_t> GL_MorbFlag_U32;

// The "snmp" shared memory mapped by the hub (65,814 bytes), null when not mapped.
constexpr unsigned int MORB_SNMP_SIZE = 65814;
constexpr unsigned int MORB_SNMP_PORT_TABLE_OFFSET = 64754;
constexpr unsigned int MORB_SNMP_PORT_ENTRY_SIZE = 64;
static_assert(MORB_SNMP_PORT_TABLE_OFFSET + MORB_NB_LINK * MORB_SNMP_PORT_ENTRY_SIZE <= MORB_SNMP_SIZE);
extern std::atomic<const std::uint8_t*> GL_pSnmpVarLayout_X;

struct MORBSERVERPARAM {
    std::uint32_t Flag_U32;
    CGlb* pGlb_O;
    std::uint32_t Sts_U32;
};

// ---- Clip operations: posts one record to the microcode, writes its ticket
// into bytes 2 and 3; 0 posted, 2 ring full, 4 bad size, 6 disabled. ----
using MORB_CLIP_SENDER = std::uint32_t (*)(void* record);
void MorbSetClipSender(MORB_CLIP_SENDER sender);
// Whether a sender is installed, and the call; none installed: no action, 0.
bool MorbHasClipSender();
std::uint32_t MorbSendClipOperation(void* record);

// ---- PC LAN settings: the two interfaces, addresses and netmasks in the
// byte order of a sockaddr_in, and the dual PC LAN mode. ----
struct MORB_PCLAN_SETTINGS {
    std::uint32_t pAddress_U32[2];
    std::uint32_t pNetmask_U32[2];
    bool DualPcLan_B;
};
using MORB_PCLAN_PROVIDER = void (*)(MORB_PCLAN_SETTINGS* settings);
void MorbSetPcLanProvider(MORB_PCLAN_PROVIDER provider);
// None installed: both interfaces unset (0) and the single mode.
MORB_PCLAN_SETTINGS MorbGetPcLanSettings();

// ---- The hub's notice of a TCP client that went away. ----
using MORB_TCP_DISCONNECTED_HOOK = void (*)(CGlb* hub, const MORB_IPADDRESS& address);
void MorbSetTcpClientDisconnectedHook(MORB_TCP_DISCONNECTED_HOOK hook);
void MorbNotifyTcpClientDisconnected(CGlb* hub, const MORB_IPADDRESS& address);

// The control PC's own address on the network of a client: the first PC LAN
// interface whose network holds the client, else the second. An interface
// without an address never matches. False (own unchanged) when none does.
bool GetZoltAddressBasedOnClient(const sockaddr_in& client, sockaddr_in& own);
