#pragma once
// The remote-access server: the TCP command server and its 30 client slots,
// the eight UDP servers of the remote DSP serial links, the two event
// sockets, the management socket, the event notification queue, and the
// traffic and event statistics. The hub builds it, runs BgTask on every
// background pass and ProcessRT on every field; the serial thread carries
// DSP serial ports over the links through the link operations.
#include "MorbHooks.h"
#include "MorbProtocol.h"

#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class WyxSocket;
class WyxSocketServer;

// Where the server binds and sends. The defaults are the server's own; tests
// bind 127.0.0.1 with port 0 and send events to a unicast loopback listener.
struct MorbSettings {
    in_addr BindAddress{}; // any local address
    std::uint16_t TcpPort = MORB_TCP_PORT;
    std::uint16_t MgtPort = MORB_MGT_PORT;
    std::uint16_t LinkPort[MORB_NB_LINK] = {50100, 50101, 50102, 50103, 50104, 50105, 50106, 50107};
    in_addr EventGroup{htonl(0xE1000040)}; // 225.0.0.64
    std::uint16_t EventPort = MORB_EVENT_PORT;
    std::string EventInterface[2] = {"pc_lan_1", "pc_lan_2"};
};
// The settings the next server is built with (process-wide).
void MorbSetSettings(const MorbSettings& settings);
MorbSettings MorbGetSettings();

// Status codes of the server beyond the framing ones.
constexpr std::uint32_t MORB_ERR_LINK = 0xC0090223;        // link not open, connection broken
constexpr std::uint32_t MORB_ERR_BAD_SIZE = 0xC0090102;    // gathered write above 1,024 bytes
constexpr std::uint32_t MORB_ERR_QUEUE_FULL = 0xC009010B;  // queue refused a push
constexpr std::uint32_t MORB_ANSWER_BAD_LINK = 0xC0090112; // OPENDSPPORT: link above 7 or no peer
constexpr std::uint32_t MORB_ANSWER_REFUSED = 0xC0090215;  // OPENDSPPORT refused
constexpr std::uint32_t MORB_ANSWER_BAD_CLOSE = 0xC0090220; // CLOSEDSPPORT: link above 7

constexpr unsigned int MORB_QUEUE_CAPACITY = 1500;
constexpr unsigned int MORB_EVENTS_PER_STEP = 20;
constexpr std::uint32_t MORB_TCP_HEARTBEAT_MS = 3000;
constexpr unsigned int MORB_LINK_BUFFER_SIZE = 1024;
constexpr unsigned int MORB_SERVERPARAM_SIZE = 1698;
constexpr unsigned int MORB_CONSOLE_SIZE = 4000;
// The largest payload a reader accepts: what a database answer may carry.
constexpr unsigned int MORB_DATABASE_CAPACITY = MORB_CMD_MAX_PAYLOAD;
constexpr unsigned int MORB_LINK_DB = 6;
constexpr unsigned int MORB_LINK_MGT = 7;

#pragma pack(push, 1)
// What the database callback is asked for (12 bytes).
struct DatabaseReaderInputs {
    std::uint8_t IsCmd7_U8;
    std::uint8_t Arg1Low_U8;
    std::uint16_t Arg1Low_U16;
    std::uint32_t Arg1High_U32;
    std::uint16_t Arg1High_U16;
    std::uint16_t Arg2Low_U16;
};
#pragma pack(pop)
static_assert(sizeof(DatabaseReaderInputs) == 12);

struct MORB_TRAFFICSTAT {
    std::uint32_t LastTick_U32;
    std::uint32_t Interval_U32;
    std::uint32_t MaxInterval_U32;
    std::uint32_t Count_U32;
    std::uint32_t MaxSize_U32;
    std::uint32_t LastSize_U32;
    std::uint8_t pFirst_U8[16];
};

struct MORB_EVENTHISTORY {
    std::uint32_t EventId_U32;
    std::uint32_t WordA_U32;
    std::uint32_t WordB_U32;
    std::uint8_t Flag_U8;
    std::uint8_t pReserved_U8[3];
    std::uint32_t Result_U32;
    std::uint32_t Sequence_U32;
};
static_assert(sizeof(MORB_EVENTHISTORY) == MORB_EVENT_HISTORY_ENTRY_SIZE);

struct MORB_TCPCLIENT {
    WyxSocket* pClient_O;
    std::atomic<std::uint32_t> HbTick_U32;
    std::uint32_t HbTimeout_U32;
    MORB_TRAFFICSTAT Rx_X;
    MORB_TRAFFICSTAT Tx_X;
    MORB_IPADDRESS Address_X;
    std::uint32_t NbDbWrite_U32, NbDbWriteErr_U32;
    std::uint32_t NbMgtWrite_U32, NbMgtWriteErr_U32;
    // Bytes of the command being reassembled, in the slot's own buffer.
    std::uint8_t* pRx_U8;
    std::uint32_t RxFill_U32;
};

struct MORB_UDPLINK {
    std::int32_t LinkedTcpId;
    std::uint32_t Open_B;
    WyxSocket* pUdpClient_O;
    std::atomic<std::uint32_t> LastEventTick_U32;
    // The heartbeat period and the idle limit are set by an open (the
    // serial layer's thread) and read by the background pass and the pages.
    std::atomic<std::uint32_t> EventHbPeriod_U32;
    std::atomic<std::uint32_t> ActivityTick_U32;
    std::uint32_t NbHistory_U32;
    MORB_EVENTHISTORY LastEvent_X;
    MORB_EVENTHISTORY pHistory_X[MORB_EVENT_MAX_HISTORY];
    std::atomic<std::uint32_t> IdleLimit_U32;
    std::uint32_t Dbg1_U32, Dbg2_U32;
    // Gathering flag: read by the serial layer outside the link's lock.
    std::atomic<std::uint32_t> Buffering_B;
    std::uint32_t BufferFill_U32;
    std::uint8_t pBuffer_U8[MORB_LINK_BUFFER_SIZE];
    MORB_TRAFFICSTAT Rx_X, Tx_X;
    std::uint32_t pEventCount_U32[MORB_NB_EVENTID];
    std::uint32_t NbOverflow_U32;
    std::uint64_t NbEvent_U64;
    std::uint32_t NbWrite_U32, NbWriteErr_U32;
};

// The notification queue: a ring of 1,500 notifications, storage allocated
// once, overwrite allowed. It has no lock of its own: the server pushes and
// pops under the global interrupt-exclusion lock.
class MorbNotifyQueue {
public:
    MorbNotifyQueue();
    // 0, or 0xC009010B when full and overwriting is off.
    std::uint32_t Push(const MORB_EVENTNOTIFY& notification);
    // The entry the next push writes, for building a notification in place;
    // Commit() then counts it as pushed.
    MORB_EVENTNOTIFY* Reserve() { return &mpData_X[mWriteIndex_U32]; }
    std::uint32_t Commit();
    bool Pop(MORB_EVENTNOTIFY* out);
    void Reset();

    bool mOverwrite_B = true;
    bool mOverflow_B = false;
    std::uint32_t mWriteIndex_U32 = 0;
    std::uint32_t mReadIndex_U32 = 0;
    std::uint32_t mCapacity_U32 = MORB_QUEUE_CAPACITY;
    std::uint32_t mCount_U32 = 0;
    std::uint32_t mMaxCount_U32 = 0;

private:
    std::unique_ptr<MORB_EVENTNOTIFY[]> mpData_X;
};

using MorbDatabaseCallback = std::function<void(DatabaseReaderInputs*, unsigned char*, unsigned short, unsigned short*)>;

class MorbServer {
public:
    explicit MorbServer(MORBSERVERPARAM* param);
    ~MorbServer();
    MorbServer(const MorbServer&) = delete;
    MorbServer& operator=(const MorbServer&) = delete;

    // Also takes the tick of the field, which events sent until the next
    // field or step carry (the caller of SendMorbEvent reads no clock).
    void ProcessRT();
    void BgTask();
    // For a host that waits for work between background passes: the
    // descriptors whose readiness is work for the next step (the TCP
    // listener while a client slot is free, the clients, the management
    // socket, the links still waiting for their peer). Replaces `out`.
    void WaitDescriptors(std::vector<int>& out);
    // How many sockets the servers of the process have closed so far. A host
    // that keeps its own registrations of those descriptors (epoll) makes them
    // anew when the count moved: a socket closed and another opened under the
    // same number within a step leaves the list of descriptors unchanged,
    // while the kernel dropped the old registration with the old socket.
    static std::uint32_t SocketsClosed();
    // The host saw one of them ready: the next BgTask runs a full step even
    // when no field has elapsed since the last one.
    void RequestStep() { mStepRequested_B.store(1, std::memory_order_relaxed); }
    // The host's wait just saw none of them ready: the next BgTask, when it
    // comes before the host's next wait, asks none of them (each call would
    // find nothing; what comes meanwhile ends the host's next wait at once).
    // Holds for that one call only.
    void SocketsSeenQuiet() { mSocketsQuiet_B.store(1, std::memory_order_relaxed); }
    // Whether the last step that ran took a TCP connection (its first command
    // is read by the next step, and has usually come with the connection).
    bool TookConnection() const { return mTookConnection_B.load(std::memory_order_relaxed) != 0; }
    void ShutDown();
    void DropStatsToFile(bool exiting);
    // Zeroes the traffic statistics of the TCP client entries and the UDP
    // links. Runs in the background task's thread, which keeps the TCP
    // entries; each link under its own lock.
    void ResetStatistics();
    // Zeroes the event counters of the eight UDP links (each under its lock).
    void ResetEventCounters();
    void SetGetDatabaseCallback(MorbDatabaseCallback callback);

    // Events.
    std::uint32_t SendMorbEvent(unsigned int link, MORB_EVENT* event);
    std::uint32_t WriteMulticastRequest(UDP_BROADCAST_CMDID id, unsigned int length, std::uint8_t* payload);
    static std::uint32_t GetEventFamFromEvent(std::uint32_t id, std::uint32_t* family);
    static const char* GetEventName(std::uint32_t id, std::uint32_t subId);

    // TCP answers.
    std::uint32_t WriteTcpAnswer(unsigned int client, MORB_CMD* answer);

    // Remote DSP links: link 0..7, client 0..29.
    bool OpenRemoteIpDspPort(unsigned int link, unsigned int timeoutMs);
    bool CloseRemoteIpDspPort(unsigned int link);
    std::uint32_t GetRxRemoteIpDspPortBufferStatus(unsigned int link, std::uint32_t* waiting);
    std::uint32_t ReadRemoteIpDspPortData(unsigned int link, std::uint32_t* ioLength, std::uint8_t* buffer);
    std::uint32_t WriteRemoteIpDspPortData(unsigned int link, unsigned int length, const std::uint8_t* data);
    std::uint32_t StoreInInternalBuffer(unsigned int link, unsigned int length, const std::uint8_t* data);
    bool StopInternalBuffering(unsigned int link);
    bool ResetUdpHeartBeat(unsigned int link, bool alsoTcp);
    bool ResetTcpHeartBeat(unsigned int client, bool alsoLinks);

    // Read access for the hub's pages, the statistics and the tests.
    const MORB_UDPLINK& Link(unsigned int link) const { return mpUdpLink_X[link]; }
    // Whether the link has its peer socket, read under the link's lock (the
    // background task connects it).
    bool IsLinkConnected(unsigned int link)
    {
        if (link >= MORB_NB_LINK)
            return false;
        std::lock_guard<std::mutex> lock(mLinkLock[link]);
        return mpUdpLink_X[link].pUdpClient_O != nullptr;
    }
    const MORB_TCPCLIENT& TcpClient(unsigned int client) const { return mpTcpClient_X[client]; }
    // Whether the slot holds a client, read under the table's lock (the
    // server's thread fills and empties the slots).
    bool IsTcpClientConnected(unsigned int client)
    {
        if (client >= MORB_MAX_TCP_CLIENT)
            return false;
        std::lock_guard<std::mutex> lock(mTcpTableLock);
        return mpTcpClient_X[client].pClient_O != nullptr;
    }
    std::uint32_t NbTcpClient() const { return mNbTcpClient_U32.load(); }
    std::uint32_t NbUdpLink() const { return mNbUdpLink_U32.load(); }
    std::uint32_t Flags() const { return mFlag_U32.load(); }
    bool ServerOk() const { return mServerOk_B != 0; }
    MORB_SERVERINFO& ServerInfo() { return mServerInfo_X; }
    const MorbNotifyQueue* Queue() const { return mpMorbNotifyEvent_O.get(); }
    std::uint32_t ConsoleTick() const { return mConsoleTick_U32; }
    // Bound ports (network order turned to host order), 0 when absent.
    std::uint16_t TcpPort() const;
    std::uint16_t MgtPort() const;
    std::uint16_t LinkPort(unsigned int link) const;
    bool HasEventSocket(unsigned int index) const { return index < 2 && mpEventSocket_O[index] != nullptr; }

private:
    static void NoteSocketClosed();
    // The descriptors of WaitDescriptors, without the step lock (the caller
    // holds it); the TCP clients only when `clients`.
    void StepDescriptors(std::vector<int>& out, bool clients);
    // The step's look at its management socket and listeners, all in one
    // call with no wait: a socket with nothing waiting is then not asked in
    // its own turn (each of those calls would have found nothing).
    void LookAtListeners();
    // False for every socket in a step the host said quiet, else only for a
    // socket that the step's look found with nothing waiting; a socket it did
    // not look at (or a look that failed) is asked.
    bool MayHaveWork(int fd) const;
    // Command loop steps and the TCP handlers.
    void DrainEvents(std::uint32_t flags);
    void ServeManagement();
    void ServeLinks();
    void ServeTcpClients();
    std::uint32_t ReadCommand(unsigned int slot);
    void DisconnectTcpClient(unsigned int slot);
    std::uint32_t SendClipOperation(const MORB_EVENTNOTIFY& notification, std::uint32_t eventId);
    std::uint32_t HandleCommand(unsigned int slot);
    std::uint32_t HandleServerParam(unsigned int slot);
    std::uint32_t HandleConsole(unsigned int slot);
    std::uint32_t HandleOpenDspPort(unsigned int slot);
    std::uint32_t HandleCloseDspPort(unsigned int slot);
    void HandleReboot(unsigned int slot);
    std::uint32_t HandleKeepAlive(unsigned int slot);
    std::uint32_t HandleDatabase(unsigned int slot, std::uint32_t id);
    void ApplyHeartbeatArgument(unsigned int slot);
    std::uint32_t Answer(unsigned int slot, std::uint32_t id, std::uint32_t status, std::uint32_t code,
                         unsigned int payloadSize);

    WyxSocketServer* mpTcpServer_O = nullptr;
    WyxSocket* mpEventSocket_O[2] = {};
    WyxSocket* mpMgtSocket_O = nullptr;
    WyxSocketServer* mpUdpServer_O[MORB_NB_LINK] = {};
    std::atomic<std::uint32_t> mFlag_U32{0};
    CGlb* mpGlb_O = nullptr;
    std::uint32_t mpFamilySequence_U32[MORB_NB_LINK][MORB_NB_EVENT_FAMILY] = {};
    std::uint32_t mConsoleTick_U32 = 0;
    MORB_SERVERINFO mServerInfo_X{};
    std::uint32_t mServerOk_B = 0;
    const std::uint8_t* mpScreenCells_U8 = nullptr;
    std::atomic<std::uint32_t> mNbTcpClient_U32{0};
    MORB_TCPCLIENT mpTcpClient_X[MORB_MAX_TCP_CLIENT] = {};
    std::atomic<std::uint32_t> mNbUdpLink_U32{0};
    MORB_UDPLINK mpUdpLink_X[MORB_NB_LINK] = {};
    std::unique_ptr<MorbNotifyQueue> mpMorbNotifyEvent_O;
    std::uint32_t mMaxNotifyEventQueued_U32 = 0;
    std::atomic<std::uint8_t> mFieldElapsed_B{1};
    std::atomic<std::uint8_t> mStepRequested_B{0};
    std::atomic<std::uint8_t> mSocketsQuiet_B{0};
    bool mQuietStep_B = false; // the step under way was said quiet
    std::atomic<std::uint8_t> mTookConnection_B{0};
    std::atomic<std::uint32_t> mFieldTick_U32{0};
    MorbDatabaseCallback mGetDatabaseCallback;
    std::mutex mCallbackLock;

    // Status of each event socket's interface selection: 0 when it sends.
    std::uint32_t mEventInterfaceStatus_U32[2] = {};
    // One lock per link, held by every use of its socket (serial thread and
    // background task alike); no socket call under it ever waits.
    std::mutex mLinkLock[MORB_NB_LINK];
    // Guards the client slots' sockets and addresses read by the link writes.
    std::mutex mTcpTableLock;
    // Only one step at a time (the hub's task and a console form may both call).
    std::mutex mStepLock;
    std::uint16_t mNoBgTaskCounter_U16 = 0;
    std::uint32_t mLastCallTick_U32 = 0; // of BgTask, 0 before the first
    // The step's look (LookAtListeners): its descriptors and what it found,
    // kept from step to step so that a step allocates nothing.
    std::vector<int> mLookDescriptors;
    std::vector<pollfd> mLook;

    std::unique_ptr<std::uint8_t[]> mpRxStorage_U8;
    std::unique_ptr<MORB_CMD> mpCmd_X;
};

// The server of the process, set by the hub once built, null before and after.
extern MorbServer* GL_pMorbServer_O;

// How the process ends after a remote reboot was started (std::exit by
// default); tests install their own. Null puts the default back.
using MORB_EXIT = void (*)(int status);
void MorbSetExit(MORB_EXIT exitFunction);
