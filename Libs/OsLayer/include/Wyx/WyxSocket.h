/*
 * Holds what is needed to open, use and track an IPv4 socket, and to serve several clients from
 * one listener. A WYXSOCKETPARAM goes in through a constructor or InitializeSocket, and the object
 * holds settings of its own in mSocketParam_X. Its Protocol_E decides whether the socket counts as
 * UDP, which has its own private read and write paths. A second record of the same type, in a
 * static pool shared by the sockets, serves the debug screens. The server class holds a listening
 * WyxSocket and a fixed table of client pointers, with a recursive mutex beside it.
 */
#pragma once
// IPv4 TCP and UDP sockets of the Wyx layer, the socket server with its client
// table and the UDP text handshake, and the address and interface helpers.
#include <Wyx/WyxComChannel.h>
#include <Wyx/WyxPot.h>

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Values start at 1, so a zero-filled WYXSOCKETPARAM names neither protocol and must have
// Protocol_E set explicitly.
enum WYX_SOCKET_PROTOCOL : std::uint32_t {
    WYX_SOCKET_TCP = 1,
    WYX_SOCKET_UDP = 2,
};

// A WyxPot with this capacity hands out 128 records, then returns null until one is released.
constexpr unsigned int WYX_SOCKET_POT_SIZE = 128;
// This is the length of the server's pointer table, so NbMaxClient_U32 cannot usefully exceed it.
constexpr unsigned int WYX_SOCKET_SERVER_MAX_CLIENT = 100;
// The largest UDP payload of one IPv4 datagram.
constexpr unsigned int WYX_UDP_MAX_DATAGRAM = 65507;
constexpr unsigned int WYX_HANDSHAKE_MAX = 1024;
extern const char* const WYX_UDP_DEFAULT_CONNECT_TEXT;  // "XMR_COM_CON_0100"
extern const char* const WYX_UDP_SERVER_CONNECT_FORMAT; // "WYX_UDP_CONNECT_XMR_01:%s"

// WyxPot clears and copies these records as raw bytes and asserts that the type is trivially
// copyable, so a member such as std::string would not compile here. The assertions below also pin
// the layout: inserting or reordering a field breaks the build.
struct WYXSOCKETPARAM {
    WYXCOMCHANNELPARAM Head_X;
    bool Broadcast_B;
    std::uint16_t BroadcastPort_U16;
    bool MulticastSender_B;
    bool MulticastLoop_B;
    std::uint32_t Ttl_U32;
    sockaddr_in MulticastAddress_X;
    sockaddr_in IpAddress_X;
    std::uint32_t Protocol_E;
    bool KeepAlive_B;
    bool ReuseAddress_B;
    bool NoDelay_B;
    sockaddr_in RemoteAddress_X;
};
static_assert(sizeof(sockaddr_in) == 16);
static_assert(sizeof(WYXSOCKETPARAM) == 152);
static_assert(offsetof(WYXSOCKETPARAM, BroadcastPort_U16) == 86);
static_assert(offsetof(WYXSOCKETPARAM, Ttl_U32) == 92);
static_assert(offsetof(WYXSOCKETPARAM, IpAddress_X) == 112);
static_assert(offsetof(WYXSOCKETPARAM, Protocol_E) == 128);
// Protocol_E fills bytes 128 to 131 and the three flags 132 to 134. One padding byte then aligns
// the address at 136, and its 16 bytes end the record at 152.
static_assert(offsetof(WYXSOCKETPARAM, RemoteAddress_X) == 136);

struct WYXSOCKETSERVERPARAM {
    bool ReuseAddress_B;
    sockaddr_in IpAddress_X;
    std::uint32_t Protocol_E;
    bool Blocking_B;
    std::uint32_t NbMaxClient_U32;
    bool Trace_B;
    char Name_c[19];
    std::uint32_t Status_U32;
};
static_assert(sizeof(WYXSOCKETSERVERPARAM) == 56);
static_assert(offsetof(WYXSOCKETSERVERPARAM, Protocol_E) == 20);
static_assert(offsetof(WYXSOCKETSERVERPARAM, Name_c) == 33);
// Name_c starts at 33, straight after Trace_B, and its 19 bytes end at 52, which is already
// aligned for this field. A longer name would move the status.
static_assert(offsetof(WYXSOCKETSERVERPARAM, Status_U32) == 52);

// Parameters of one network interface.
struct WYXSOCKETIPPARAM {
    sockaddr_in IpAddress_X;
    sockaddr_in NetMask_X;
    sockaddr_in Gateway_X;
    char InterfaceName_c[260];
    std::int16_t Flags_S16;
    std::int32_t Mtu_S32;
    std::int32_t InterfaceIndex_S32;
    std::uint32_t IpAddress_U32;
    std::uint8_t HwAddressLength_U8;
    std::uint8_t HwAddress_U8[6];
    // Fills the record up to its asserted size: the hardware address ends at byte 331, and 331 + 9
    // = 340.
    std::uint8_t Reserved_U8[9];
};
static_assert(sizeof(WYXSOCKETIPPARAM) == 340);

// Declared early because WyxSocket stores a pointer to the server and returns it before the class
// is defined.
class WyxSocketServer;

class WyxSocket : public WyxComChannel {
public:
    WyxSocket();
    explicit WyxSocket(WYXSOCKETPARAM* param);
    WyxSocket(int descriptor, WYXSOCKETPARAM* param);
    ~WyxSocket() override;

    unsigned int InitializeSocket(WYXSOCKETPARAM* param);

    // Narrows the return type of the base channel's method, so a caller holding a WyxSocket gets a
    // WyxSocket back without a cast.
    WyxSocket* V_Listen(unsigned int timeout, unsigned int flags, unsigned int* size, unsigned char* buffer) override;
    unsigned int V_Connect(unsigned int timeout, void* target, unsigned int length, unsigned char* data) override;
    unsigned int V_ReadData(unsigned int timeout, unsigned int* size, unsigned char* buffer) override;
    unsigned int V_WriteData(unsigned int timeout, unsigned int* size, const unsigned char* buffer) override;
    unsigned int V_GetStatus(WYXCOMCHANNELSTATUS* status) override;
    unsigned int V_PurgeData(unsigned int timeout) override;
    // Tests the end-of-connection flag, not mOpened_B. The flag starts as true, so a new object
    // reports itself dead until the connection code clears it.
    bool V_IsComChannelAlive() override { return !mEndOfConnection_B; }

    unsigned int SetBlockingMode(bool nonBlocking);
    unsigned int SetSocketBufferSize(unsigned int receive, unsigned int send);
    unsigned int DisableNagle();
    unsigned int SetTtl(unsigned int ttl);
    unsigned int SetSendTimeout(unsigned int ms);
    unsigned int SetReceiveTimeout(unsigned int ms);
    unsigned int SetSendInterfaceForMulticast(const char* interfaceName);
    // Does nothing and reports -1 whatever the arguments.
    int SetEventSelect(void*, unsigned int) { return -1; }
    unsigned int GetLocalEndpoint(unsigned char* address, unsigned short* port) const;
    unsigned int GetRemoteEndpoint(std::uint32_t* address, unsigned short* port) const;
    unsigned int SetRemoteEndpoint(const std::uint32_t* address, unsigned short port);

    int GetDescriptor() const { return mSocket_S32; }
    bool IsOpened() const { return mOpened_B; }
    // The stored number is cast unchecked, so a value other than 1 or 2 comes back as it is.
    WYX_SOCKET_PROTOCOL GetProtocol() const { return static_cast<WYX_SOCKET_PROTOCOL>(mSocketParam_X.Protocol_E); }
    const WYXSOCKETPARAM& GetParam() const { return mSocketParam_X; }
    // Gives write access to the live mRemoteAddress_X, which is a different field from
    // RemoteAddress_X inside the parameter record. Changing one does not change the other.
    sockaddr_in& RemoteAddress() { return mRemoteAddress_X; }
    WyxSocketServer* GetServer() const { return mpSocketServer_O; }
    // A socket made by the UDP handshake answers only the peer that completed
    // it: datagrams of any other sender are dropped unread and counted here.
    bool IsPeerFixed() const { return mPeerFixed_B; }
    unsigned int GetForeignDatagramCount() const { return mForeignDatagrams_U32; }

    static unsigned int S_InitializeStack();
    static unsigned int S_CopyTrackedSockets(WYXSOCKETPARAM* out, unsigned int max);

    // Address and interface helpers.
    static unsigned int S_GetIpAddressFromName(unsigned int index, const char* name, sockaddr_in* address);
    static unsigned int S_GetDefaultIpAddress(sockaddr_in* address, char* hostName, unsigned int hostNameSize = 256);
    static char* S_IpAddressToString(const sockaddr_in* address, unsigned int bufferSize, char* buffer,
                                     bool withPort);
    static unsigned int S_HostnameToIpAddress(const char* text, unsigned int index, unsigned int* count,
                                              sockaddr_in* address);
    static bool S_IsIpAddressEqual(bool compareFamily, bool comparePort, const sockaddr_in* a, const sockaddr_in* b);
    static bool S_IsIpAddressNull(const sockaddr_in* address);
    // Call this overload with an unsigned value such as 0u. A literal 0 converts equally well to a
    // null name, so the compiler rejects the call as ambiguous.
    static unsigned int S_GetIpParameter(unsigned int index, WYXSOCKETIPPARAM* param);
    static unsigned int S_GetIpParameter(const char* interfaceName, WYXSOCKETIPPARAM* param);
    static unsigned int S_GetIpParameterList(unsigned int* count, WYXSOCKETIPPARAM* array);
    static unsigned int S_SetIpParameter(const WYXSOCKETIPPARAM* current, const WYXSOCKETIPPARAM* wanted);

    static std::atomic<bool> S_mStackInitialized_B;

private:
    // Lets the server reach private state that has no public setter, such as mpSocketServer_O and
    // mPeerFixed_B.
    friend class WyxSocketServer;
    unsigned int SetupSocket(bool bind);
    void CloseDescriptor();
    void UpdateTracking();
    unsigned int ReadUdp(unsigned int timeout, unsigned int* size, unsigned char* buffer);
    bool IsFromPeer(const sockaddr_in& from) const;
    void DropForeignDatagram(const sockaddr_in& from);
    unsigned int WriteUdp(unsigned int* size, const unsigned char* buffer);
    // Everything but 2 counts as not UDP, including the 0 of a zero-filled record.
    bool IsUdp() const { return mSocketParam_X.Protocol_E == WYX_SOCKET_UDP; }
    // Inverts the stored flag: the record says blocking, while SetBlockingMode takes true for
    // non-blocking.
    bool IsNonBlocking() const { return !mSocketParam_X.Head_X.Blocking_B; }

    WYXSOCKETPARAM mSocketParam_X{};
    int mSocket_S32 = -1;
    sockaddr_in mRemoteAddress_X{};
    // Starts at the IPv4 limit: 65535 bytes less 20 of IP header and 8 of UDP header.
    std::uint32_t mMaxUdpDatagramSize_U32 = WYX_UDP_MAX_DATAGRAM;
    WyxSocketServer* mpSocketServer_O = nullptr;
    // Points into the shared pool and must go back through Release, not delete. WyxPot::Update
    // ignores null, so a socket without a record needs no test before updating it.
    WYXSOCKETPARAM* mpSocketParamInPot_X = nullptr;
    bool mOpened_B = false;
    bool mEndOfConnection_B = true;
    bool mMulticastJoined_B = false;
    bool mPeerFixed_B = false;
    unsigned int mForeignDatagrams_U32 = 0;

    static WyxPot<WYXSOCKETPARAM>* S_mpPotOfSocketState_X;
};

class WyxSocketServer {
public:
    explicit WyxSocketServer(WYXSOCKETSERVERPARAM* param);
    ~WyxSocketServer();
    WyxSocketServer(const WyxSocketServer&) = delete;
    WyxSocketServer& operator=(const WyxSocketServer&) = delete;

    WyxSocket* WaitForConnection(unsigned int timeout, unsigned int flags, unsigned int* size, unsigned char* buffer);
    WyxSocket* ProcessConnectionRequest(unsigned int timeout, unsigned int* nbConnected, const char* name);
    unsigned int RemoveConnection(WyxSocket* client, bool deleteIt);

    unsigned int GetNbConnected();
    WyxSocket* GetListener() const { return mpListener_O; }
    const WYXSOCKETSERVERPARAM& GetParam() const { return mServerParam_X; }

private:
    WYXSOCKETSERVERPARAM mServerParam_X{};
    WyxSocket* mpListener_O = nullptr;
    unsigned int mNbConnected_U32 = 0;
    WyxSocket* mpClient_O[WYX_SOCKET_SERVER_MAX_CLIENT] = {};
    // Recursive, so a method holding it can call another that takes it on the same thread without
    // deadlocking.
    std::recursive_mutex mTableLock;
};

// Default gateway of an interface through a netlink route dump: 1 found (the
// gateway as dotted text in the buffer), 0 none, -1 error.
int get_gatewayip(const char* interfaceName, char* buffer, unsigned int size, int family);
