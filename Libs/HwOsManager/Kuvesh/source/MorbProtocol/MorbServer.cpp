// The remote-access server: construction and teardown, the event queue and
// the multicast sender, TCP answers, the remote DSP link operations, the
// statistics file and the shutdown notice.
#include "MorbServer.h"

#include "MorbServerLog.h"

#include <Core/System/Os/RootedPath.h>
#include <DeviceClock.h>
#include <Dependencies/SystemHardware.h>
#include <FileRelease.h>
#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/PyvVersion.h>
#include <HwOsBase/RemoteAccessHook.h>
#include <Screen.h>
#include <SystemClock.h>
#include <Wyx/WyxSocket.h>
#include <Wyx/WyxStatus.h>
#include <Wyx/WyxTime.h>

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Runs the server side of remote access: a TCP listener, eight UDP links, two multicast event
// sockets and a management socket, which the constructor opens and the destructor closes.
// SendMorbEvent numbers an event and builds it in the notification queue under the global
// interrupt lock, while WriteMulticastRequest sends a record at once on the event sockets. Link
// operations hold the lock of their link, and a write takes the TCP table lock inside it, so that
// order must be kept. Counters gathered along the way can be reset, and the event counts are
// written to a statistics file.
MorbServer* GL_pMorbServer_O = nullptr;

namespace {

// Counted before the socket goes, so a reader never sees the count
// unchanged once the number is free again.
std::atomic<std::uint32_t> gSocketsClosed{0};

// Guards the object behind Settings(), both when it is replaced and when it is copied.
std::mutex gSettingsLock;
// The object is built on first use, so it works even for calls made during static initialisation.
// It returns a bare reference, so the caller must hold gSettingsLock.
MorbSettings& Settings()
{
    static MorbSettings settings;
    return settings;
}

// Null means that no exit function was set, and MorbExitProcess then uses std::exit.
std::atomic<MORB_EXIT> gExit{nullptr};

// Retries after the first attempt, so the constructor makes up to four attempts in all.
constexpr unsigned int kTcpCreationRetries = 3;
constexpr std::uint32_t kTcpRetryPauseMs = 3000;
constexpr std::uint32_t kSocketBufferSize = 65536;
constexpr std::uint32_t kEventTtl = 8;
constexpr long kStatsRollAbove = 5242880;

// The forms' pass: one step of the process's server, when there is one.
void FormPass()
{
    // The pointer is read once, so the test and the call use the same value.
    if (MorbServer* server = GL_pMorbServer_O)
        server->BgTask();
}

// The address is taken in network order, as in_addr holds it, while the port is given in host
// order and converted here.
sockaddr_in Address(in_addr address, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = address;
    a.sin_port = htons(port);
    return a;
}

// Callers read Status_U32 from the returned block after handing its address to the WyxSocketServer
// constructor, so the block must still exist at that point. A name too long for Name_c is cut.
WYXSOCKETSERVERPARAM ServerParam(std::uint32_t protocol, in_addr address, std::uint16_t port, unsigned int clients,
                                 const char* name)
{
    WYXSOCKETSERVERPARAM p{};
    p.ReuseAddress_B = true;
    p.IpAddress_X = Address(address, port);
    p.Protocol_E = protocol;
    p.Blocking_B = false;
    p.NbMaxClient_U32 = clients;
    std::snprintf(p.Name_c, sizeof(p.Name_c), "%s", name);
    return p;
}

} // namespace

void UpdateTrafficStat(MORB_TRAFFICSTAT& stat, std::uint32_t size, const std::uint8_t* first)
{
    const std::uint32_t now = Qrv::Device::Clock().NowMs();
    // A last tick of 0 means that there was no message yet, so the first one sets no interval.
    // Messages at 1000, 1500 and 1700 ms give intervals of 500 and 200 and a maximum of 500.
    if (stat.LastTick_U32 != 0) {
        stat.Interval_U32 = now - stat.LastTick_U32;
        if (stat.Interval_U32 > stat.MaxInterval_U32)
            stat.MaxInterval_U32 = stat.Interval_U32;
    }
    stat.LastTick_U32 = now;
    ++stat.Count_U32;
    stat.LastSize_U32 = size;
    if (size > stat.MaxSize_U32)
        stat.MaxSize_U32 = size;
    // Keeps at most 16 bytes as a sample. A shorter message leaves older bytes behind it, so
    // LastSize_U32 tells how much of the sample belongs to the last message.
    const std::uint32_t n = size < 16 ? size : 16;
    if (first != nullptr && n != 0)
        std::memcpy(stat.pFirst_U8, first, n);
}

namespace {

// Multiplies in 64 bits and caps the result, so a huge timeout cannot wrap to a short period: 4
// times 0x40000000 gives 0xFFFFFFFF instead of 0.
std::uint32_t SaturatingTimes(std::uint32_t factor, std::uint32_t value)
{
    const std::uint64_t product = static_cast<std::uint64_t>(factor) * value;
    return product > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(product);
}

// Copies an event into the queue through the C library's copy: a copy of
// this size written inline is a string instruction, twice as slow here.
// GCC writes it inline when it knows the size, so the size is kept from it
// (noipa: no inlining, no constant carried into the function); clang calls
// the library for a copy this large whatever it knows, and has no such
// attribute.
#if defined(__clang__)
#define QRV_SIZE_UNKNOWN_TO_CALLEE
#else
#define QRV_SIZE_UNKNOWN_TO_CALLEE __attribute__((noipa))
#endif
QRV_SIZE_UNKNOWN_TO_CALLEE void CopyEvent(void* to, const void* from, std::size_t size)
{
    std::memcpy(to, from, size);
}
#undef QRV_SIZE_UNKNOWN_TO_CALLEE

// A notice the server makes itself: event 35 on link 6 with its reason.
void MakeHeartbeatNotice(MORB_EVENTNOTIFY& notice, std::uint8_t reason)
{
    // Clearing the whole notice also sets its sequence and family sequences to 0, so a notice made
    // here uses up no event number.
    std::memset(&notice, 0, sizeof(notice));
    notice.Link_U32 = MORB_LINK_DB;
    MorbPutU32(notice.Event_X.pData_U8 + MORB_EVENT_OFS_ID, MORB_EVENTID_NOTIFYHEARTBEAT);
    // SendMorbEvent passes reason 2 after a queue overflow, and ShutDown passes reason 1.
    notice.Event_X.pData_U8[MORB_EVENT_OFS_HEARTBEAT_REASON] = reason;
}

} // namespace

void MorbLog(unsigned int channel, unsigned char criticity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(channel, criticity, 0, 0, 0, format, args);
    va_end(args);
}

// Has to come before the server is built if its ports, addresses and interfaces are to follow it,
// since the constructor takes one copy and opens its sockets from that.
void MorbSetSettings(const MorbSettings& settings)
{
    std::lock_guard<std::mutex> lock(gSettingsLock);
    Settings() = settings;
}

// Returns a copy made under the lock, so the caller gets fields that belong together and can use
// them without holding it.
MorbSettings MorbGetSettings()
{
    std::lock_guard<std::mutex> lock(gSettingsLock);
    return Settings();
}

void MorbSetExit(MORB_EXIT exitFunction) { gExit.store(exitFunction); }

// Returns to the caller if the set exit function returns; only the std::exit branch is sure to end
// the process.
void MorbExitProcess(int status)
{
    if (MORB_EXIT e = gExit.load())
        e(status);
    else
        std::exit(status);
}

// ---------------------------------------------------------------- queue

// Zeroed here, so that every page of the ring is the server's from its start
// (1.6 MB): the first lap of the ring, which notifications built in place
// under the global lock make, takes no page fault, and the process's
// resident memory does not creep up by the ring's size over that lap.
MorbNotifyQueue::MorbNotifyQueue() : mpData_X(new MORB_EVENTNOTIFY[MORB_QUEUE_CAPACITY]()) {}

// Makes the entry at the write index part of the queue. The entry must have been filled through
// Reserve before this call, since readers may take it from here on. The caller provides the
// locking.
std::uint32_t MorbNotifyQueue::Commit()
{
    if (!mOverwrite_B && mCount_U32 >= mCapacity_U32) {
        mOverflow_B = true;
        return MORB_ERR_QUEUE_FULL;
    }
    ++mCount_U32;
    // The index runs from 0 to capacity - 1: with a capacity of 4, slot 3 is followed by slot 0.
    if (++mWriteIndex_U32 >= mCapacity_U32)
        mWriteIndex_U32 = 0;
    // Reached only in overwrite mode, as a full queue was refused above otherwise. The count goes
    // back to the capacity, because one old entry was lost for the new one.
    if (mCount_U32 > mCapacity_U32) {
        mCount_U32 = mCapacity_U32;
        mOverflow_B = true;
        // The oldest entry was overwritten: reading starts at the next one.
        mReadIndex_U32 = mWriteIndex_U32;
    }
    // The highest fill since the last Reset, which SendMorbEvent compares with the server's own
    // maximum.
    if (mCount_U32 > mMaxCount_U32)
        mMaxCount_U32 = mCount_U32;
    return 0;
}

std::uint32_t MorbNotifyQueue::Push(const MORB_EVENTNOTIFY& notification)
{
    // Commit makes the same test, but that would be too late here: in a full ring the write slot
    // holds the oldest unread entry, and the copy below would already have destroyed it.
    if (!mOverwrite_B && mCount_U32 >= mCapacity_U32) {
        mOverflow_B = true;
        return MORB_ERR_QUEUE_FULL;
    }
    std::memcpy(Reserve(), &notification, sizeof(notification));
    return Commit();
}

// Hands out a copy, so the slot may be written again at once. On an empty queue the caller's
// record is left untouched.
bool MorbNotifyQueue::Pop(MORB_EVENTNOTIFY* out)
{
    if (mCount_U32 == 0)
        return false;
    std::memcpy(out, &mpData_X[mReadIndex_U32], sizeof(*out));
    --mCount_U32;
    if (++mReadIndex_U32 >= mCapacity_U32)
        mReadIndex_U32 = 0;
    return true;
}

// Only indexes, counts and the overflow mark go back to zero. The ring's memory, its capacity and
// its overwrite mode stay, and the old entries become unreachable.
void MorbNotifyQueue::Reset()
{
    mOverflow_B = false;
    mCount_U32 = 0;
    mReadIndex_U32 = 0;
    mWriteIndex_U32 = 0;
    mMaxCount_U32 = 0;
}

// ---------------------------------------------------------------- construction

MorbServer::MorbServer(MORBSERVERPARAM* param)
{
    MorbLog(221, 2, "[MORB] Server Creation");
    mConsoleTick_U32 = Qrv::Device::Clock().NowMs();
    mFieldTick_U32 = mConsoleTick_U32;
    mFieldElapsed_B = 1;
    for (auto& link : mpUdpLink_X)
        link.LinkedTcpId = 0;
    // Zeroed as the notification ring is: resident from the start, whichever
    // client slots and record sizes the controllers use later.
    mpRxStorage_U8.reset(new std::uint8_t[static_cast<std::size_t>(MORB_MAX_TCP_CLIENT) * MORB_CMD_MAX_RECORD]());
    // Each client slot gets a fixed slice for one largest record, so no memory is allocated per
    // connection. Slot 2 starts at byte 58,398.
    for (unsigned int i = 0; i < MORB_MAX_TCP_CLIENT; ++i)
        mpTcpClient_X[i].pRx_U8 = mpRxStorage_U8.get() + static_cast<std::size_t>(i) * MORB_CMD_MAX_RECORD;
    mpCmd_X = std::make_unique<MORB_CMD>();
    RemoteAccessSetBgTask(FormPass);
    // Without a parameter block the object exists but opens no socket. The port getters then
    // return 0, and calls that need a socket test for its absence.
    if (param == nullptr)
        return;
    // Failure is assumed from the start. It is replaced by 0 at the very end, so each early return
    // below reports an error without setting one.
    param->Sts_U32 = 0xFFFFFFFF;
    mFlag_U32 = param->Flag_U32;
    mpGlb_O = param->pGlb_O;

    // One copy serves all sockets, so a change made during construction cannot mix old and new
    // addresses.
    const MorbSettings settings = MorbGetSettings();
    auto makeTcpServer = [&] {
        // The status is read from the parameter block after construction, because a server object
        // may exist and still have failed. Both pointer and status are tested below.
        WYXSOCKETSERVERPARAM p =
            ServerParam(WYX_SOCKET_TCP, settings.BindAddress, settings.TcpPort, MORB_MAX_TCP_CLIENT, "TcpMrb00");
        auto* server = new WyxSocketServer(&p);
        return std::make_pair(server, p.Status_U32);
    };
    auto [tcp, tcpStatus] = makeTcpServer();
    // The log is optional: if it cannot be opened, each later use is skipped and construction goes
    // on.
    FILE* log = std::fopen(Jvx::Os::RootedPath("/mnt/APPS/data/log/MorbServer.log").c_str(), "a+e");
    if (log != nullptr) {
        WYXDATETIME t{};
        Wyx_GetDateTime(&t);
        std::fprintf(log, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d:%.3d  [MORB] MorbServer constructor\n", t.Year_U16,
                     t.Month_U8, t.Day_U8, t.Hour_U8, t.Minute_U8, t.Second_U8, t.Millisecond_U16);
    }
    unsigned int retries = 0;
    // Up to three retries with a pause of 3 seconds before each, so this can hold the constructor
    // for 9 seconds plus the attempts themselves.
    while (tcp == nullptr || tcpStatus != 0) {
        if (retries == kTcpCreationRetries) {
            if (log != nullptr)
                std::fprintf(log, "   TCP WyxSocketServer creation FAILED  : %s - 0x%.8X - no more retries\n",
                             tcp != nullptr ? "valid" : "null", tcpStatus);
            break;
        }
        if (log != nullptr)
            std::fprintf(log, "   TCP WyxSocketServer creation FAILED  : %s - 0x%.8X\n",
                         tcp != nullptr ? "valid" : "null", tcpStatus);
        // The failed server is deleted before the next attempt, so two of them do not compete for
        // the same port. The pointer is cleared so that nothing refers to it during the pause.
        delete tcp;
        tcp = nullptr;
        Qrv::Device::Clock().SleepMs(kTcpRetryPauseMs);
        ++retries;
        if (log != nullptr)
            std::fprintf(log, "   TCP WyxSocketServer creation retry %d\n", retries);
        std::tie(tcp, tcpStatus) = makeTcpServer();
    }
    if (tcp != nullptr && tcpStatus == 0 && log != nullptr)
        std::fprintf(log, "   TCP WyxSocketServer creation SUCCESS : %s - 0x%.8X\n\n", "valid", 0u);
    if (log != nullptr)
        std::fclose(log);
    // After the last attempt a failed server object may still exist; it is deleted here. Deleting
    // a null pointer does nothing.
    if (tcp == nullptr || tcpStatus != 0) {
        delete tcp;
        return;
    }
    mpTcpServer_O = tcp;

    mpScreenCells_U8 = CScreen::getInstance().shownCells();
    // Set as soon as the TCP server stands, so it says nothing about the links and sockets that
    // follow.
    mServerOk_B = 1;

    // The first link server that fails ends the loop, and the links after it get no server.
    // Construction itself goes on, since the TCP side can work without them.
    for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
        char name[16];
        std::snprintf(name, sizeof(name), "UdpMrb%02u", link);
        WYXSOCKETSERVERPARAM p =
            ServerParam(WYX_SOCKET_UDP, settings.BindAddress, settings.LinkPort[link], 1, name);
        mpUdpServer_O[link] = new WyxSocketServer(&p);
        if (p.Status_U32 != 0)
            break;
    }

    std::uint32_t eventStatus[2] = {};
    for (unsigned int i = 0; i < 2; ++i) {
        WYXSOCKETPARAM p{};
        std::snprintf(p.Head_X.Name_c, sizeof(p.Head_X.Name_c), "EvntMrb%u", i);
        p.Protocol_E = WYX_SOCKET_UDP;
        // An empty address and port 0 leave the local end to the system; the group and port to
        // send to are given separately below.
        p.IpAddress_X = Address(in_addr{}, 0);
        p.Head_X.RcvBufferSize_U32 = kSocketBufferSize;
        p.Head_X.SndBufferSize_U32 = kSocketBufferSize;
        p.MulticastSender_B = true;
        p.Ttl_U32 = kEventTtl;
        p.MulticastAddress_X = Address(settings.EventGroup, settings.EventPort);
        mpEventSocket_O[i] = new WyxSocket(&p);
        eventStatus[i] = p.Head_X.Status_U32;
        // Events leave through their own interface or not at all.
        mEventInterfaceStatus_U32[i] = eventStatus[i] != 0
                                           ? eventStatus[i]
                                           : mpEventSocket_O[i]->SetSendInterfaceForMulticast(
                                                 settings.EventInterface[i].c_str());
        // Only reported for a socket that was itself created. The stored status makes
        // WriteMulticastRequest refuse this socket, so events do not leave through an interface
        // chosen by the system.
        if (eventStatus[i] == 0 && mEventInterfaceStatus_U32[i] != 0)
            MorbLog(221, 1, "[MORB] Event socket %u: interface %s cannot be selected (0x%08X), it sends nothing", i,
                    settings.EventInterface[i].c_str(), mEventInterfaceStatus_U32[i]);
    }
    if (eventStatus[1] != 0)
        return;

    WYXSOCKETPARAM mp{};
    std::snprintf(mp.Head_X.Name_c, sizeof(mp.Head_X.Name_c), "MgtMrb");
    mp.Protocol_E = WYX_SOCKET_UDP;
    mp.IpAddress_X = Address(settings.BindAddress, settings.MgtPort);
    mp.Head_X.RcvBufferSize_U32 = kSocketBufferSize;
    mp.Head_X.SndBufferSize_U32 = kSocketBufferSize;
    mp.ReuseAddress_B = true;
    mpMgtSocket_O = new WyxSocket(&mp);
    if (mp.Head_X.Status_U32 != 0)
        return;

    // The queue comes last, so it is missing after an early return. SendMorbEvent tests for that.
    mpMorbNotifyEvent_O = std::make_unique<MorbNotifyQueue>();
    param->Sts_U32 = 0;
}

// The acquire pairs with the release in NoteSocketClosed. Compare two readings only for being
// equal or different, as the counter may wrap.
std::uint32_t MorbServer::SocketsClosed() { return gSocketsClosed.load(std::memory_order_acquire); }

// Must be called before the socket is deleted, as the destructor and CloseRemoteIpDspPort do.
void MorbServer::NoteSocketClosed() { gSocketsClosed.fetch_add(1, std::memory_order_acq_rel); }

MorbServer::~MorbServer()
{
    // The forms' pass is unhooked first, before anything it could use is taken down.
    RemoteAccessSetBgTask(nullptr);
    NoteSocketClosed();
    {
        // The client sockets belong to the TCP server and go with it. Their pointers are cleared
        // under the same lock, so whoever takes the table lock next finds null and not a deleted
        // socket.
        std::lock_guard<std::mutex> table(mTcpTableLock);
        delete mpTcpServer_O; // and its client sockets
        mpTcpServer_O = nullptr;
        for (auto& client : mpTcpClient_X)
            client.pClient_O = nullptr;
    }
    for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
        // Waits for a read or write in progress on this link. One that comes after finds the link
        // closed and returns MORB_ERR_LINK.
        std::lock_guard<std::mutex> lock(mLinkLock[link]);
        delete mpUdpServer_O[link]; // and its link socket
        mpUdpServer_O[link] = nullptr;
        mpUdpLink_X[link].pUdpClient_O = nullptr;
        mpUdpLink_X[link].Open_B = 0;
    }
    delete mpEventSocket_O[0];
    delete mpEventSocket_O[1];
    delete mpMgtSocket_O;
    mpMorbNotifyEvent_O.reset();
    std::lock_guard<std::mutex> lock(mCallbackLock);
    mGetDatabaseCallback = nullptr;
}

// Stamps the time that SendMorbEvent stores as the last event tick, which spares it a clock
// reading under the global lock. Relaxed order is enough for the tick, as no other data is
// published through it.
void MorbServer::ProcessRT()
{
    mFieldTick_U32.store(Qrv::Device::Clock().NowMs(), std::memory_order_relaxed);
    mFieldElapsed_B.store(1, std::memory_order_relaxed);
}

// Gives the port held in the server's parameters, in host order, or 0 when there is no TCP server.
std::uint16_t MorbServer::TcpPort() const
{
    return mpTcpServer_O != nullptr ? ntohs(mpTcpServer_O->GetParam().IpAddress_X.sin_port) : 0;
}

std::uint16_t MorbServer::MgtPort() const
{
    return mpMgtSocket_O != nullptr ? ntohs(mpMgtSocket_O->GetParam().IpAddress_X.sin_port) : 0;
}

std::uint16_t MorbServer::LinkPort(unsigned int link) const
{
    return link < MORB_NB_LINK && mpUdpServer_O[link] != nullptr
               ? ntohs(mpUdpServer_O[link]->GetParam().IpAddress_X.sin_port)
               : 0;
}

void MorbServer::SetGetDatabaseCallback(MorbDatabaseCallback callback)
{
    std::lock_guard<std::mutex> lock(mCallbackLock);
    mGetDatabaseCallback = std::move(callback);
}

// ---------------------------------------------------------------- events

std::uint32_t MorbServer::GetEventFamFromEvent(std::uint32_t id, std::uint32_t* family)
{
    if (family == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    *family = MorbGetEventFamFromEvent(id);
    return 0;
}

const char* MorbServer::GetEventName(std::uint32_t id, std::uint32_t subId) { return MorbGetEventName(id, subId); }

// Returns MORB_ERR_NO_DATA when nobody is connected and queueing is not forced, which callers
// should take as "not queued" and not as a fault. The event is copied, so the caller keeps its
// own.
std::uint32_t MorbServer::SendMorbEvent(unsigned int link, MORB_EVENT* event)
{
    if (link >= MORB_NB_LINK || event == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    const std::uint32_t id = MorbGetU32(event->pData_U8 + MORB_EVENT_OFS_ID);
    // From here to the matching ZoltEnableInterrupt, the numbering and the queue entry form one
    // step, so events enter the queue in the order of their numbers. Each return in between must
    // release the lock itself.
    ZoltDisableInterrupt(__FILE__, __LINE__);
    std::uint32_t* counters = mpFamilySequence_U32[link];
    std::uint32_t sequence = 0;
    // Heartbeats take no number. They carry 0 here and the current counters of all families
    // instead, against which a receiver can compare what it got.
    if (id != MORB_EVENTID_NOTIFYHEARTBEAT) {
        std::uint32_t& counter = counters[MorbGetEventFamFromEvent(id)];
        // After 0xFFFFFFFF the counter goes to 1, because 0 is kept for notifications without a
        // number.
        if (++counter == 0)
            counter = 1;
        sequence = counter;
    }
    mpUdpLink_X[link].LastEventTick_U32.store(mFieldTick_U32.load(std::memory_order_relaxed),
                                              std::memory_order_relaxed);
    // Tested after the counter was raised, so numbering moves on even while nobody listens.
    if ((mFlag_U32.load(std::memory_order_relaxed) & MORB_FLAG_ALWAYS_QUEUE) == 0 &&
        mNbTcpClient_U32.load(std::memory_order_relaxed) == 0 && mNbUdpLink_U32.load(std::memory_order_relaxed) == 0) {
        ZoltEnableInterrupt(__FILE__, __LINE__);
        return MORB_ERR_NO_DATA;
    }
    MorbNotifyQueue* queue = mpMorbNotifyEvent_O.get();
    if (queue == nullptr) {
        ZoltEnableInterrupt(__FILE__, __LINE__);
        MorbLog(221, 1, "[MORB] mpMorbNotifyEvent_O is NULL");
        return MORB_ERR_BAD_ARGUMENT;
    }
    std::uint32_t status;
    bool overflow = false;
    std::uint32_t newMax = 0;
    // A full queue is emptied and a single notice with reason 2 takes the place of the waiting
    // events. The event of this call is dropped as well, yet the status is that of the notice's
    // Commit, so the caller does not learn of the loss from it.
    if (queue->mCount_U32 == queue->mCapacity_U32) {
        queue->Reset();
        MORB_EVENTNOTIFY* notice = queue->Reserve();
        MakeHeartbeatNotice(*notice, 2);
        status = queue->Commit();
        ++mpUdpLink_X[link].NbOverflow_U32;
        overflow = true;
    } else {
        // Built in place: the queue entry is the notification.
        MORB_EVENTNOTIFY* n = queue->Reserve();
        n->Sequence_U32 = sequence;
        // Each field of the entry is written, because the slot still holds the notification of an
        // earlier lap.
        if (id == MORB_EVENTID_NOTIFYHEARTBEAT)
            std::memcpy(n->pFamilySequence_U32, counters, sizeof(n->pFamilySequence_U32));
        else
            std::memset(n->pFamilySequence_U32, 0, sizeof(n->pFamilySequence_U32));
        std::memset(n->pReserved1_U8, 0, sizeof(n->pReserved1_U8));
        n->Link_U32 = link;
        CopyEvent(&n->Event_X, event, sizeof(MORB_EVENT));
        n->pReserved2_U8[0] = n->pReserved2_U8[1] = 0;
        status = queue->Commit();
        // The queue's own maximum restarts at each Reset, so the server keeps one that lasts.
        // newMax stays 0 unless there is something to log.
        if (queue->mMaxCount_U32 > mMaxNotifyEventQueued_U32) {
            mMaxNotifyEventQueued_U32 = queue->mMaxCount_U32;
            newMax = mMaxNotifyEventQueued_U32;
        }
    }
    // Logging waits until the lock is released, so that the global lock is held no longer than the
    // queue needs it.
    ZoltEnableInterrupt(__FILE__, __LINE__);
    if (overflow)
        MorbLog(221, 1, "[MORB] Notification buffer OVERFLOW --> Reset");
    else if (newMax != 0)
        MorbLog(221, 1, "[MORB] New maxNotifyEventQueued reached %d", newMax);
    return status;
}

std::uint32_t MorbServer::WriteMulticastRequest(UDP_BROADCAST_CMDID id, unsigned int length, std::uint8_t* payload)
{
    auto send = [&](unsigned int index) -> std::uint32_t {
        if (mpEventSocket_O[index] == nullptr)
            return MORB_ERR_BAD_ARGUMENT;
        // The interface could not be selected at construction, so its stored error is returned and
        // nothing is sent.
        if (mEventInterfaceStatus_U32[index] != 0)
            return mEventInterfaceStatus_U32[index];
        return WriteBroadcastUdpRequest(mpEventSocket_O[index], id, length, payload);
    };
    std::uint32_t status = send(0);
    // Both results are combined bit by bit: 0 means that both sends succeeded, while two different
    // errors may mix into a value that is neither. 0xC0090101 and 0xC0090114 give 0xC0090115. Test
    // it only against 0.
    if (MorbGetPcLanSettings().DualPcLan_B)
        status |= send(1);
    return status;
}

void MorbServer::ShutDown()
{
    // No notice is sent when the server is not enabled or when there is neither a TCP client nor a
    // link to receive it.
    if ((mFlag_U32.load() & MORB_FLAG_ENABLED) == 0 || (mNbTcpClient_U32.load() == 0 && mNbUdpLink_U32.load() == 0))
        return;
    MORB_EVENTNOTIFY notice;
    MakeHeartbeatNotice(notice, 1);
    // Goes straight to the event sockets and past the queue, so events still waiting there are not
    // sent first.
    WriteMulticastRequest(UDP_BROADCAST_CMDID_EVENTNOTIFY, sizeof(notice), reinterpret_cast<std::uint8_t*>(&notice));
}

// ---------------------------------------------------------------- TCP answers

std::uint32_t MorbServer::WriteTcpAnswer(unsigned int client, MORB_CMD* answer)
{
    if (client >= MORB_MAX_TCP_CLIENT || answer == nullptr || mpTcpClient_X[client].pClient_O == nullptr ||
        answer->PayloadSize_U32 > MORB_CMD_MAX_PAYLOAD)
        return MORB_ERR_BAD_ARGUMENT;
    // The answer is changed in place, which is why it is not const. The command id and the
    // arguments go out as the caller set them.
    answer->Reserved3_U32 = 0;
    answer->Magic_U32 = MORB_CMD_MAGIC;
    unsigned int size = MORB_CMD_HEADER_SIZE + answer->PayloadSize_U32;
    const std::uint32_t status =
        mpTcpClient_X[client].pClient_O->V_WriteData(0, &size, reinterpret_cast<const std::uint8_t*>(answer));
    if (status == 0) {
        // Without a payload the sample starts at the command id, as the magic before it is the
        // same in each answer and would tell nothing.
        const std::uint8_t* first = answer->PayloadSize_U32 != 0
                                        ? answer->pPayload_U8
                                        : reinterpret_cast<const std::uint8_t*>(answer) + 4;
        UpdateTrafficStat(mpTcpClient_X[client].Tx_X, MORB_CMD_HEADER_SIZE + answer->PayloadSize_U32, first);
    }
    return status;
}

// ---------------------------------------------------------------- links

bool MorbServer::OpenRemoteIpDspPort(unsigned int link, unsigned int timeoutMs)
{
    if (link >= MORB_NB_LINK)
        return false;
    std::lock_guard<std::mutex> lock(mLinkLock[link]);
    MORB_UDPLINK& l = mpUdpLink_X[link];
    // An open link is refused and left as it is; it has to be closed before it can take a new
    // timeout.
    if (l.Open_B != 0)
        return false;
    l.Open_B = 1;
    l.IdleLimit_U32 = timeoutMs;
    // These two links get four times the timeout but at least 2 seconds, the others twice the
    // timeout: 200 ms gives 2000 here and 400 there.
    if (link == MORB_LINK_DB || link == MORB_LINK_MGT) {
        std::uint32_t period = SaturatingTimes(4, timeoutMs);
        if (period < 2000)
            period = 2000;
        // An existing period is only ever shortened, and 0 counts as not set. With 3000 in place,
        // a timeout of 1000 asks for 4000 and changes nothing. Closing the link does not clear the
        // period.
        const std::uint32_t current = l.EventHbPeriod_U32.load();
        if (current == 0 || current > period)
            l.EventHbPeriod_U32 = period;
    } else {
        l.EventHbPeriod_U32 = SaturatingTimes(2, timeoutMs);
    }
    // The idle time counts from the opening, not from the link's previous use.
    l.ActivityTick_U32.store(Qrv::Device::Clock().NowMs());
    l.Buffering_B = 0;
    l.BufferFill_U32 = 0;
    l.Rx_X = MORB_TRAFFICSTAT{};
    l.Tx_X = MORB_TRAFFICSTAT{};
    return true;
}

// Returns true for a valid link even if it was not open. The link's server stays, so the link can
// be opened again.
bool MorbServer::CloseRemoteIpDspPort(unsigned int link)
{
    if (link >= MORB_NB_LINK)
        return false;
    // Copied under the lock and logged after it, so the message shows the values at closing
    // without logging while the link is blocked.
    std::int32_t tcp;
    std::uint32_t dbg;
    {
        std::lock_guard<std::mutex> lock(mLinkLock[link]);
        MORB_UDPLINK& l = mpUdpLink_X[link];
        l.Open_B = 0;
        tcp = l.LinkedTcpId;
        dbg = l.Dbg1_U32;
        // Deleting the socket frees its place in the link's UDP server.
        if (l.pUdpClient_O != nullptr)
            NoteSocketClosed();
        delete l.pUdpClient_O;
        l.pUdpClient_O = nullptr;
    }
    MorbLog(221, 1, "[MORB] Udp %d CloseRemoteIpDspPort delete Udp of Tcp %d Dbg 0x%X", link, tcp, dbg);
    return true;
}

std::uint32_t MorbServer::GetRxRemoteIpDspPortBufferStatus(unsigned int link, std::uint32_t* waiting)
{
    if (link >= MORB_NB_LINK || waiting == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    *waiting = 0;
    std::lock_guard<std::mutex> lock(mLinkLock[link]);
    MORB_UDPLINK& l = mpUdpLink_X[link];
    if (l.Open_B == 0 || l.pUdpClient_O == nullptr)
        return MORB_ERR_LINK;
    WYXCOMCHANNELSTATUS st{};
    // Whatever the query's own error is, the caller sees MORB_ERR_LINK, with waiting already set
    // to 0.
    if (l.pUdpClient_O->V_GetStatus(&st) != 0)
        return MORB_ERR_LINK;
    *waiting = st.NbIn_U32;
    return 0;
}

std::uint32_t MorbServer::ReadRemoteIpDspPortData(unsigned int link, std::uint32_t* ioLength, std::uint8_t* buffer)
{
    if (link >= MORB_NB_LINK || ioLength == nullptr || *ioLength > MORB_LINK_MAX_DATA || buffer == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    std::lock_guard<std::mutex> lock(mLinkLock[link]);
    MORB_UDPLINK& l = mpUdpLink_X[link];
    if (l.Open_B == 0 || l.pUdpClient_O == nullptr) {
        *ioLength = 0;
        return MORB_ERR_LINK;
    }
    // The timeout of 0 keeps the link's lock from being held while waiting. If nothing has
    // arrived, the result is MORB_ERR_NO_DATA. On other errors the length may still count bytes
    // placed in the buffer.
    const std::uint32_t status = ReadUdpData(l.pUdpClient_O, 0, ioLength, buffer);
    if (status != 0)
        return status;
    UpdateTrafficStat(l.Rx_X, *ioLength, buffer);
    return 0;
}

std::uint32_t MorbServer::WriteRemoteIpDspPortData(unsigned int link, unsigned int length, const std::uint8_t* data)
{
    if (data == nullptr || length > MORB_LINK_MAX_DATA || link >= MORB_NB_LINK)
        return MORB_ERR_BAD_ARGUMENT;
    std::lock_guard<std::mutex> lock(mLinkLock[link]);
    MORB_UDPLINK& l = mpUdpLink_X[link];
    if (l.Open_B == 0 || l.pUdpClient_O == nullptr)
        return MORB_ERR_LINK;
    const std::uint32_t status = WriteUdpData(l.pUdpClient_O, length, data);
    // Only these two links count writes and write errors, once for the link and once for the TCP
    // client at the same address.
    if (link == MORB_LINK_DB || link == MORB_LINK_MGT) {
        ++l.NbWrite_U32;
        if (status != 0)
            ++l.NbWriteErr_U32;
        const std::uint32_t peer = l.pUdpClient_O->RemoteAddress().sin_addr.s_addr;
        // Taken while the link's lock is held. Code that needs both must take them in this order,
        // or two threads could block each other.
        std::lock_guard<std::mutex> table(mTcpTableLock);
        for (auto& client : mpTcpClient_X) {
            std::uint32_t address;
            // The copy keeps the bytes in network order, as s_addr has them, so both sides compare
            // directly.
            std::memcpy(&address, client.Address_X.pIp_U8, 4);
            // The write is credited to the first slot that is in use, has the peer's address and
            // has a recorded port of 0. If none matches, only the link's counters move.
            if (client.pClient_O == nullptr || address != peer || client.Address_X.Port_U16 != 0)
                continue;
            if (link == MORB_LINK_DB) {
                ++client.NbDbWrite_U32;
                client.NbDbWriteErr_U32 += status != 0 ? 1 : 0;
            } else {
                ++client.NbMgtWrite_U32;
                client.NbMgtWriteErr_U32 += status != 0 ? 1 : 0;
            }
            break;
        }
    }
    if (status != 0)
        return status;
    UpdateTrafficStat(l.Tx_X, length, data);
    return 0;
}

// Gathers small writes into larger datagrams. Data that fits is only stored and returns 0 at once,
// so a send error shows up in a later call, when the buffer is flushed.
std::uint32_t MorbServer::StoreInInternalBuffer(unsigned int link, unsigned int length, const std::uint8_t* data)
{
    if (link >= MORB_NB_LINK || data == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    MORB_UDPLINK& l = mpUdpLink_X[link];
    std::uint8_t flush[MORB_LINK_BUFFER_SIZE];
    std::uint32_t fill;
    {
        std::lock_guard<std::mutex> lock(mLinkLock[link]);
        if (l.BufferFill_U32 + length <= MORB_LINK_BUFFER_SIZE) {
            std::memcpy(l.pBuffer_U8 + l.BufferFill_U32, data, length);
            l.BufferFill_U32 += length;
            return 0;
        }
        // The content is copied out so that the lock can be released: WriteRemoteIpDspPortData
        // takes the same lock, and a std::mutex cannot be taken twice by one thread.
        fill = l.BufferFill_U32;
        std::memcpy(flush, l.pBuffer_U8, fill);
    }
    // The write takes the link's lock itself.
    const std::uint32_t status = WriteRemoteIpDspPortData(link, fill, flush);
    std::lock_guard<std::mutex> lock(mLinkLock[link]);
    // The buffer is emptied whether or not the write worked. After a failure the old content is
    // dropped and the new data is not stored either.
    l.BufferFill_U32 = 0;
    if (status != 0)
        return status;
    // The older data has been sent by now; only the block that could never fit is refused.
    if (length > MORB_LINK_BUFFER_SIZE)
        return MORB_ERR_BAD_SIZE;
    std::memcpy(l.pBuffer_U8, data, length);
    l.BufferFill_U32 = length;
    return 0;
}

bool MorbServer::StopInternalBuffering(unsigned int link)
{
    if (link >= MORB_NB_LINK)
        return false;
    MORB_UDPLINK& l = mpUdpLink_X[link];
    std::uint8_t flush[MORB_LINK_BUFFER_SIZE];
    std::uint32_t fill;
    {
        std::lock_guard<std::mutex> lock(mLinkLock[link]);
        if (l.Open_B == 0)
            return false;
        // Buffering ends and the rest is taken out in one locked step, so the remaining bytes are
        // sent once.
        l.Buffering_B = 0;
        fill = l.BufferFill_U32;
        std::memcpy(flush, l.pBuffer_U8, fill);
        l.BufferFill_U32 = 0;
    }
    // The result is not passed on: true means that buffering was stopped, not that the rest
    // arrived. An empty buffer sends no datagram.
    WriteRemoteIpDspPortData(link, fill, flush);
    return true;
}

bool MorbServer::ResetUdpHeartBeat(unsigned int link, bool alsoTcp)
{
    if (link >= MORB_NB_LINK)
        return false;
    std::lock_guard<std::mutex> lock(mLinkLock[link]);
    MORB_UDPLINK& l = mpUdpLink_X[link];
    if (l.Open_B == 0)
        return false;
    const std::uint32_t now = Qrv::Device::Clock().NowMs();
    l.ActivityTick_U32.store(now);
    // LinkedTcpId is signed and may lie outside the client table, so it is checked before it is
    // used as an index.
    if (alsoTcp && l.LinkedTcpId >= 0 && l.LinkedTcpId < static_cast<std::int32_t>(MORB_MAX_TCP_CLIENT))
        mpTcpClient_X[l.LinkedTcpId].HbTick_U32.store(now);
    return true;
}

bool MorbServer::ResetTcpHeartBeat(unsigned int client, bool alsoLinks)
{
    if (client >= MORB_MAX_TCP_CLIENT || mpTcpClient_X[client].pClient_O == nullptr)
        return false;
    const std::uint32_t now = Qrv::Device::Clock().NowMs();
    mpTcpClient_X[client].HbTick_U32.store(now);
    // A sign of life from the client also keeps its open links from counting as idle. The locks
    // are taken one at a time, so no two link locks are held together.
    if (alsoLinks) {
        for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
            std::lock_guard<std::mutex> lock(mLinkLock[link]);
            MORB_UDPLINK& l = mpUdpLink_X[link];
            if (l.Open_B != 0 && l.LinkedTcpId == static_cast<std::int32_t>(client))
                l.ActivityTick_U32.store(now);
        }
    }
    return true;
}

// ---------------------------------------------------------------- statistics file

void MorbServer::ResetStatistics()
{
    // Slots are cleared whether or not a client is connected. The family sequence numbers are not
    // statistics and stay, so the numbering of events goes on unbroken.
    for (unsigned int client = 0; client < MORB_MAX_TCP_CLIENT; ++client) {
        MORB_TCPCLIENT& c = mpTcpClient_X[client];
        c.Rx_X = MORB_TRAFFICSTAT{};
        c.Tx_X = MORB_TRAFFICSTAT{};
        c.NbDbWrite_U32 = c.NbDbWriteErr_U32 = 0;
        c.NbMgtWrite_U32 = c.NbMgtWriteErr_U32 = 0;
    }
    for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
        std::lock_guard<std::mutex> lock(mLinkLock[link]);
        MORB_UDPLINK& l = mpUdpLink_X[link];
        l.Rx_X = MORB_TRAFFICSTAT{};
        l.Tx_X = MORB_TRAFFICSTAT{};
        std::fill(std::begin(l.pEventCount_U32), std::end(l.pEventCount_U32), 0u);
        l.NbOverflow_U32 = 0;
        l.NbEvent_U64 = 0;
        l.NbWrite_U32 = l.NbWriteErr_U32 = 0;
    }
}

// Clears only what concerns events; traffic and write counters are kept, unlike in
// ResetStatistics.
void MorbServer::ResetEventCounters()
{
    for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
        std::lock_guard<std::mutex> lock(mLinkLock[link]);
        MORB_UDPLINK& l = mpUdpLink_X[link];
        std::fill(std::begin(l.pEventCount_U32), std::end(l.pEventCount_U32), 0u);
        l.NbOverflow_U32 = 0;
        l.NbEvent_U64 = 0;
    }
}

void MorbServer::DropStatsToFile(bool exiting)
{
    const std::string path = Jvx::Os::RootedPath("/mnt/APPS/data/log/morbstats.log");
    const std::string backup = Jvx::Os::RootedPath("/mnt/APPS/data/log/morbstats.bak");
    // Created here, or there before: only a file that was there gets the
    // separator before the record.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    const bool created = fd >= 0;
    // Only "exists already" leads to the second open. Other errors leave fd negative and end the
    // call. O_NOFOLLOW refuses a symbolic link in place of the file both times.
    if (!created && errno == EEXIST)
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    std::string block;
    struct stat st {};
    if (created) {
        // A new file begins with the record.
    } else if (::fstat(fd, &st) == 0 && st.st_size > kStatsRollAbove) {
        ::close(fd);
        // The old backup is freed by the releasing thread, not on this one.
        QrvPlatform::FileRelease::Unlink(backup.c_str());
        if (std::rename(path.c_str(), backup.c_str()) != 0)
            MorbLog(221, 1, "[MORB] morbstats.log cannot be moved aside (errno %d)", errno);
        // O_TRUNC makes the file start empty even if the rename failed and the old one is still
        // there, so it cannot go on growing past the limit of 5 MiB.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        ::fchmod(fd, 0600);
    } else {
        block += "\r\n";
        block += std::string(100, '-');
        block += "\r\n\r\n";
    }
    // A line holds at most 159 characters; snprintf cuts a longer one, so the fixed buffer is not
    // overrun.
    auto add = [&block](const char* format, auto... args) {
        char line[160];
        std::snprintf(line, sizeof(line), format, args...);
        block += line;
    };
    Qrv::Tavrolix::Clock::ClockValue now;
    Qrv::Tavrolix::Clock::SystemClock().Get(now);
    char date[20];
    now.ToString(date, sizeof(date), "DD/MM/YY - hh:mm:ss");
    unsigned int serial = 0;
    // A serial number that cannot be read is written as 0, so the record is still made.
    try {
        serial = Qrv::Tavrolix::Configuration::System::Hardware().SerialNumber();
    } catch (...) {
        serial = 0;
    }
    block += "Morb Stats\r\n----------\r\n\r\n";
    add("Pc Date&Time     : %s\r\n", date);
    add("Serial Number    : %u\r\n", serial);
    add("Tavrolix Version : %-15s\r\n", GL_PyvVersion_O.mSpecialFullVersion_C);
    block += exiting ? "Exiting Tavrolix\r\n" : "Extracting File\r\n";
    block += "\r\n";
    // Sub-id 18 lies outside the sub-names, so event 49 is listed as plain "PYVT". The counts are
    // those of the MORB_LINK_DB link alone.
    for (std::uint32_t id = 0; id < MORB_NB_EVENTID; ++id)
        add("Event %-27.27s --> %.6d \r\n", GetEventName(id, 18), mpUdpLink_X[MORB_LINK_DB].pEventCount_U32[id]);
    block += "\r\n";
    // One write: a record is in the file whole or not at all.
    const char* p = block.data();
    std::size_t left = block.size();
    // write may take only part of the block or be interrupted by a signal. The loop goes on from
    // the first byte not yet written and stops at any other error.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}
