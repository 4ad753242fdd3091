// One step of the remote-access server: the event queue towards the
// listeners, the management channel, the remote DSP links and the TCP
// clients. Every socket call is made with no wait.
#include "MorbServer.h"

#include "MorbServerLog.h"

#include <DeviceClock.h>
#include <HwOsBase/GlobalIntLock.h>
#include <Wyx/WyxSocket.h>
#include <Wyx/WyxStatus.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint32_t kSocketBufferSize = 65536;
// With no field elapsed and no request, the step still runs on the 50th call, since the counter is
// raised before it is compared.
constexpr std::uint16_t kStepEvery = 50;
// A gap between two calls that a remote controller notices: its answers
// come later than it usually waits (2 s).
constexpr std::uint32_t kHeldLogMs = 2000;
// The larger of the two layouts in SendClipOperation: an added clip has its data from byte 12, a
// removed one from byte 10.
constexpr unsigned int kClipRecordSize = 12 + MORB_EVENT_MAX_DATA;

// Ticks elapsed from `since` to `now` on the wrapping counter.
std::uint32_t Elapsed(std::uint32_t since, std::uint32_t now) { return now - since; }

} // namespace

// Runs one step at most, under mStepLock from start to end, so the Serve methods and the buffers
// they share (mLook, mpCmd_X) are used by one thread at a time. A caller that finds the lock taken
// returns at once instead of waiting.
void MorbServer::BgTask()
{
    std::unique_lock<std::mutex> step(mStepLock, std::try_to_lock);
    if (!step.owns_lock())
        return; // a step is running on another thread
    // Connections are taken and commands answered here only: while the
    // background task is held, they wait (the listening socket keeps its
    // queue) and a controller may give up. A hold that long is said.
    const std::uint32_t now = Qrv::Device::Clock().NowMs();
    // A last tick of 0 stands for no earlier call, so the first call is not reported as a hold.
    // The unsigned difference stays right when the counter wraps.
    if (mLastCallTick_U32 != 0 && now - mLastCallTick_U32 >= kHeldLogMs)
        MorbLog(221, 1, "[MORB] Not served for %u ms (the background task was held): connections and commands waited",
                now - mLastCallTick_U32);
    mLastCallTick_U32 = now;
    ++mNoBgTaskCounter_U16;
    // A host that saw a socket of the server ready asks for the step at once:
    // a remote command is answered within the pass, not at the next field.
    const bool requested = mStepRequested_B.exchange(0, std::memory_order_relaxed) != 0;
    // Said of this call only, whether the step runs or not; a step asked for
    // because a socket was seen ready asks every socket.
    const bool quiet = mSocketsQuiet_B.exchange(0, std::memory_order_relaxed) != 0;
    // Both flags were taken and cleared above, before the early return, so a quiet mark left for
    // one call cannot silence a later one. A request wins over the mark: with both set, the
    // sockets are asked.
    mQuietStep_B = quiet && !requested;
    if (mFieldElapsed_B.load(std::memory_order_relaxed) == 0 && !requested && mNoBgTaskCounter_U16 < kStepEvery)
        return;
    mFieldElapsed_B.store(0, std::memory_order_relaxed);
    mNoBgTaskCounter_U16 = 0;
    // Cleared at the start of each step and set by ServeTcpClients, so it tells whether the latest
    // step accepted a TCP client.
    mTookConnection_B.store(0, std::memory_order_relaxed);
    mFieldTick_U32.store(Qrv::Device::Clock().NowMs(), std::memory_order_relaxed);

    // The flags are read once and this copy is used for the tests below, so a change made during
    // the step cannot switch a part on halfway through.
    const std::uint32_t global = GL_MorbFlag_U32.load(std::memory_order_relaxed);
    if (global != mFlag_U32.load(std::memory_order_relaxed))
        mFlag_U32.store(global, std::memory_order_relaxed);

    if ((global & MORB_FLAG_ENABLED) != 0 && mpMorbNotifyEvent_O != nullptr)
        DrainEvents(global);
    // Must come before the Serve calls: MayHaveWork answers them from the poll results gathered
    // here, and would otherwise use those of an earlier step.
    LookAtListeners();
    if ((global & MORB_FLAG_ENABLED) != 0 && mpMgtSocket_O != nullptr && MayHaveWork(mpMgtSocket_O->GetDescriptor()))
        ServeManagement();
    if (mServerOk_B == 0)
        return;
    if ((global & MORB_FLAG_UDP_LINKS) != 0)
        ServeLinks();
    if ((global & MORB_FLAG_TCP) != 0)
        ServeTcpClients();
}

// Fills the list a host can wait on before asking for a step, with the connected TCP clients
// included. It blocks until a running step ends, and since the lock is not recursive it must not
// be called from within a step.
void MorbServer::WaitDescriptors(std::vector<int>& out)
{
    std::lock_guard<std::mutex> step(mStepLock);
    StepDescriptors(out, true);
}

// Lists the descriptors on which input means work for a step, under the same flags as BgTask. The
// caller holds mStepLock. LookAtListeners passes clients as false and gets the management socket
// and the listeners alone.
void MorbServer::StepDescriptors(std::vector<int>& out, bool clients)
{
    out.clear();
    const std::uint32_t global = GL_MorbFlag_U32.load(std::memory_order_relaxed);
    if ((global & MORB_FLAG_ENABLED) != 0 && mpMgtSocket_O != nullptr)
        out.push_back(mpMgtSocket_O->GetDescriptor());
    if (mServerOk_B == 0)
        return;
    if ((global & MORB_FLAG_UDP_LINKS) != 0) {
        // A connected link's socket is read by the serial thread, not by a step.
        for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
            WyxSocketServer* server = mpUdpServer_O[link];
            if (server == nullptr || server->GetListener() == nullptr)
                continue;
            // The peer pointer is read and written under its link's lock, here as in ServeLinks.
            std::lock_guard<std::mutex> lock(mLinkLock[link]);
            if (mpUdpLink_X[link].pUdpClient_O == nullptr)
                out.push_back(server->GetListener()->GetDescriptor());
        }
    }
    if ((global & MORB_FLAG_TCP) != 0) {
        bool freeSlot = false;
        // One pass both finds out whether a slot is free and, if asked, collects the clients'
        // descriptors.
        for (const MORB_TCPCLIENT& client : mpTcpClient_X) {
            if (client.pClient_O == nullptr)
                freeSlot = true;
            else if (clients)
                out.push_back(client.pClient_O->GetDescriptor());
        }
        // With every slot taken, a waiting connection is no work for a step.
        if (freeSlot && mpTcpServer_O != nullptr && mpTcpServer_O->GetListener() != nullptr &&
            mpTcpServer_O->GetNbConnected() < mpTcpServer_O->GetParam().NbMaxClient_U32)
            out.push_back(mpTcpServer_O->GetListener()->GetDescriptor());
    }
    // Closed sockets may report a negative descriptor; these are dropped so that the list holds
    // usable ones.
    std::erase_if(out, [](int fd) { return fd < 0; });
}

// Polls the listeners and the management socket together with a zero timeout, so that idle sockets
// cost one call for the step rather than one each. Clients are left out, and MayHaveWork therefore
// answers yes for them unless the step is quiet.
void MorbServer::LookAtListeners()
{
    mLook.clear();
    if (mQuietStep_B)
        return;
    StepDescriptors(mLookDescriptors, false);
    for (const int fd : mLookDescriptors)
        mLook.push_back(pollfd{fd, POLLIN, 0});
    int ready;
    // A signal can interrupt poll before it has looked, so that case is tried again rather than
    // taken for a failure.
    do {
        ready = ::poll(mLook.data(), mLook.size(), 0);
    } while (ready < 0 && errno == EINTR);
    // A look that failed tells nothing: every socket is asked in its turn.
    if (ready < 0)
        mLook.clear();
}

// Tells a Serve method whether a socket is worth asking. A quiet step says no for all; a socket in
// the look gets its poll result; one that is not in it gets yes, so a missing look costs a call
// but loses no work.
bool MorbServer::MayHaveWork(int fd) const
{
    if (mQuietStep_B)
        return false;
    // Error and hang-up bits count as work too, so that the socket call that follows meets the
    // failure and can report it.
    for (const pollfd& look : mLook) {
        if (look.fd == fd)
            return (look.revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return true;
}

// ---------------------------------------------------------------- events

std::uint32_t MorbServer::SendClipOperation(const MORB_EVENTNOTIFY& notification, std::uint32_t eventId)
{
    // Other events are not sent on this route. The 0 returned here is what DrainEvents stores as
    // the result in the history.
    if ((eventId != MORB_EVENTID_CLIPADDED && eventId != MORB_EVENTID_CLIPREMOVED) || !MorbHasClipSender())
        return 0;
    const std::uint8_t* event = notification.Event_X.pData_U8;
    const std::uint16_t length = MorbGetU16(event + MORB_EVENT_OFS_DATA_LENGTH);
    // A longer length is still written into the record, but its bytes are not copied, which keeps
    // both copies below within the record.
    const bool copy = length <= MORB_EVENT_MAX_DATA;
    std::uint8_t record[kClipRecordSize] = {};
    record[1] = event[MORB_EVENT_OFS_OBJECT_BYTE];
    MorbPutU16(record + 4, MorbGetU16(event + MORB_EVENT_OFS_OBJECT_WORD));
    if (eventId == MORB_EVENTID_CLIPADDED) {
        record[0] = 4;
        MorbPutU32(record + 6, 0xFFFFFFFF);
        MorbPutU16(record + 10, length);
        if (copy)
            std::memcpy(record + 12, event + MORB_EVENT_OFS_DATA, length);
    } else {
        // This layout has its length at byte 8 and its data from byte 10, two bytes earlier than
        // the one above.
        record[0] = 6;
        record[6] = 7;
        record[7] = 0;
        MorbPutU16(record + 8, length);
        if (copy)
            std::memcpy(record + 10, event + MORB_EVENT_OFS_DATA, length);
    }
    return MorbSendClipOperation(record);
}

// Sends what is queued by multicast or, with MORB_FLAG_CLIP_HANDLER, as clip operations, and
// records it in the history of the MORB_LINK_DB link. Whether anyone listens is judged by the
// client and link counts that earlier steps stored.
void MorbServer::DrainEvents(std::uint32_t flags)
{
    MorbNotifyQueue& queue = *mpMorbNotifyEvent_O;
    // The emptiness test and the reset are done in one stretch with interrupts off, so no event
    // can be queued between them and be lost unseen.
    ZoltDisableInterrupt(__FILE__, __LINE__);
    const bool empty = queue.mCount_U32 == 0;
    if (!empty && (flags & MORB_FLAG_ALWAYS_QUEUE) == 0 && mNbTcpClient_U32.load() == 0 && mNbUdpLink_U32.load() == 0) {
        // Nobody listens: what waits is dropped.
        queue.Reset();
        ZoltEnableInterrupt(__FILE__, __LINE__);
        return;
    }
    ZoltEnableInterrupt(__FILE__, __LINE__);
    if (empty)
        return;
    MORB_UDPLINK& db = mpUdpLink_X[MORB_LINK_DB];
    MORB_EVENTNOTIFY notification;
    // The limit keeps a full queue from holding up the sockets; what is left waits for the next
    // step.
    for (unsigned int i = 0; i < MORB_EVENTS_PER_STEP; ++i) {
        // Interrupts are off for the Pop alone. The sending below works on the local copy with
        // them on again.
        ZoltDisableInterrupt(__FILE__, __LINE__);
        const bool popped = queue.Pop(&notification);
        ZoltEnableInterrupt(__FILE__, __LINE__);
        if (!popped)
            break;
        const std::uint32_t id = MorbGetU32(notification.Event_X.pData_U8 + MORB_EVENT_OFS_ID);
        std::uint32_t result;
        if ((flags & MORB_FLAG_CLIP_HANDLER) == 0)
            result = WriteMulticastRequest(UDP_BROADCAST_CMDID_EVENTNOTIFY, sizeof(notification),
                                           reinterpret_cast<std::uint8_t*>(&notification));
        else
            result = SendClipOperation(notification, id);
        // Heartbeats stay out of the history, which they would otherwise fill, and which the
        // heartbeat built in ServeLinks carries itself.
        if (id != MORB_EVENTID_NOTIFYHEARTBEAT) {
            // A full history loses its oldest entry: the rest move down by one and the count drops
            // by one, so the write below lands in the last place. With room for 4, entries 1 to 3
            // move to 0 to 2 and the new one goes to 3.
            if (db.NbHistory_U32 > MORB_EVENT_MAX_HISTORY - 1) {
                std::memmove(&db.pHistory_X[0], &db.pHistory_X[1],
                             sizeof(MORB_EVENTHISTORY) * (MORB_EVENT_MAX_HISTORY - 1));
                db.NbHistory_U32 = MORB_EVENT_MAX_HISTORY - 1;
            }
            MORB_EVENTHISTORY entry{};
            entry.EventId_U32 = id;
            entry.WordA_U32 = MorbGetU32(notification.Event_X.pData_U8 + MORB_EVENT_OFS_HISTORY_WORD0);
            entry.WordB_U32 = MorbGetU32(notification.Event_X.pData_U8 + MORB_EVENT_OFS_HISTORY_WORD1);
            entry.Result_U32 = result;
            entry.Sequence_U32 = notification.Sequence_U32;
            db.pHistory_X[db.NbHistory_U32] = entry;
            db.LastEvent_X = entry;
            ++db.NbHistory_U32;
            // An id out of range is kept in the history but not counted, neither by id nor in the
            // total.
            if (id >= MORB_NB_EVENTID) {
                MorbLog(221, 1, "[MORB] Invalid event id %u", id);
                continue;
            }
        }
        // Heartbeats skip the test above, so the id is checked again before it is used as an
        // index.
        if (id < MORB_NB_EVENTID)
            ++db.pEventCount_U32[id];
        ++db.NbEvent_U64;
    }
}

// ---------------------------------------------------------------- management

void MorbServer::ServeManagement()
{
    // Takes one request per step at most; a non-zero status means there is nothing to answer.
    MORB_BROADCAST_CMD request;
    if (ReadBroadcastUdpRequest(mpMgtSocket_O, 0, &request) != 0)
        return;
    const sockaddr_in sender = mpMgtSocket_O->RemoteAddress();
    // The address is in network byte order, so its bytes in memory are already in dotted order.
    const auto* a = reinterpret_cast<const std::uint8_t*>(&sender.sin_addr.s_addr);
    MorbLog(221, 3, "[MORB] UDP_BROADCAST_CMDID %d from %d.%d.%d.%d", request.CmdId_U32, a[0], a[1], a[2], a[3]);
    // Other commands are logged and get no answer.
    if (request.CmdId_U32 != UDP_BROADCAST_CMDID_GETSERVERCONFIG)
        return;
    MorbLog(221, 3, "[MORB] UDP_BROADCAST_CMDID_GETSERVERCONFIG Rcv->Answer with MORB_SERVERINFO");
    sockaddr_in own{};
    // The address that goes out depends on who asks. If none is found for this sender,
    // mServerInfo_X keeps the one it had and the answer is still sent.
    if (GetZoltAddressBasedOnClient(sender, own)) {
        std::memcpy(mServerInfo_X.pIpAddress_U8, &own.sin_addr.s_addr, 4);
        const std::uint8_t* o = mServerInfo_X.pIpAddress_U8;
        MorbLog(221, 3, "[MORB] GetZoltAddressBasedOnClient Success %d.%d.%d.%d", o[0], o[1], o[2], o[3]);
    }
    const std::uint8_t* o = mServerInfo_X.pIpAddress_U8;
    MorbLog(221, 3,
            "[MORB] Send UDP_BROADCAST_CMDID_GETSERVERCONFIG_RESULT with MORB_SERVERINFO pIpAddress_U8 = %d.%d.%d.%d",
            o[0], o[1], o[2], o[3]);
    WriteBroadcastUdpRequest(mpMgtSocket_O, UDP_BROADCAST_CMDID_GETSERVERCONFIG_RESULT, sizeof(mServerInfo_X),
                             reinterpret_cast<const std::uint8_t*>(&mServerInfo_X));
}

// ---------------------------------------------------------------- links

void MorbServer::ServeLinks()
{
    // Counts the links that had a peer when their turn came. DrainEvents uses the stored count in
    // a later step.
    std::uint32_t connected = 0;
    for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
        WyxSocketServer* server = mpUdpServer_O[link];
        if (server == nullptr)
            continue;
        MORB_UDPLINK& l = mpUdpLink_X[link];
        bool hasPeer;
        {
            // The lock covers the read of the pointer alone and is released before the link may be
            // closed below.
            std::lock_guard<std::mutex> lock(mLinkLock[link]);
            hasPeer = l.pUdpClient_O != nullptr;
        }
        if (hasPeer) {
            ++connected;
            const std::uint32_t elapsed = Elapsed(l.ActivityTick_U32.load(), Qrv::Device::Clock().NowMs());
            const std::uint32_t limit = l.IdleLimit_U32.load();
            // A limit of 0 turns the idle timeout off. With a limit of 5000, a link last active
            // 5000 ms ago stays and one at 5001 ms is closed.
            if (limit != 0 && elapsed > limit) {
                MorbLog(221, 1, "[MORB] Udp %d Tcp %d disconnected by to %d/%d", link, l.LinkedTcpId, elapsed, limit);
                CloseRemoteIpDspPort(link);
            }
            continue;
        }
        if (server->GetListener() != nullptr && !MayHaveWork(server->GetListener()->GetDescriptor()))
            continue;
        // The buffer goes in holding the expected connect text, and text and size are then read
        // for the idle limit. The extra byte starts as zero.
        std::uint8_t text[MORB_CONNECT_MAX_READ + 1] = {};
        std::memcpy(text, MORB_LINK_CONNECT_TEXT, MORB_CONNECT_TEXT_LENGTH);
        unsigned int size = sizeof(text);
        WyxSocket* peer = server->WaitForConnection(0, 1, &size, text);
        if (peer == nullptr)
            continue;
        const std::uint32_t idle = MorbLinkIdleLimitFromConnect(text, size);
        peer->SetSocketBufferSize(kSocketBufferSize, kSocketBufferSize);
        const std::uint32_t now = Qrv::Device::Clock().NowMs();
        {
            // The peer and its timers are set under one lock, so a thread that takes it does not
            // find a new peer with the old peer's ticks and get it closed as idle.
            std::lock_guard<std::mutex> lock(mLinkLock[link]);
            l.pUdpClient_O = peer;
            // No slot has the number -1, so DisconnectTcpClient leaves this link alone until it is
            // tied to a client.
            l.LinkedTcpId = -1;
            l.IdleLimit_U32 = idle;
            l.ActivityTick_U32.store(now);
            // Starting at 0 makes the MORB_LINK_DB heartbeat due at once in most cases: with the
            // clock at 90000 and a period of 1000, 90000 ms seem to have passed.
            l.LastEventTick_U32.store(link == MORB_LINK_DB ? 0 : now);
        }
        MorbLog(221, 3, "[MORB] Udp %d connected start timer up to %d", link, idle);
    }
    mNbUdpLink_U32.store(connected);

    MORB_UDPLINK& db = mpUdpLink_X[MORB_LINK_DB];
    const std::uint32_t heartbeat = db.EventHbPeriod_U32.load();
    // A period of 0 turns the heartbeat off. The test follows the loop, so a link accepted in this
    // step can get its first heartbeat in the same step.
    if (mpUdpServer_O[MORB_LINK_DB] != nullptr && heartbeat != 0 &&
        Elapsed(db.LastEventTick_U32.load(), Qrv::Device::Clock().NowMs()) > heartbeat) {
        MORB_EVENT event{};
        MorbPutU32(event.pData_U8 + MORB_EVENT_OFS_ID, MORB_EVENTID_NOTIFYHEARTBEAT);
        // The count is capped at the size of the history, which bounds the copy two lines below.
        const std::uint32_t count = db.NbHistory_U32 < MORB_EVENT_MAX_HISTORY ? db.NbHistory_U32 : MORB_EVENT_MAX_HISTORY;
        MorbPutU32(event.pData_U8 + MORB_EVENT_OFS_HISTORY_COUNT, count);
        std::memcpy(event.pData_U8 + MORB_EVENT_OFS_HISTORY, db.pHistory_X, count * sizeof(MORB_EVENTHISTORY));
        SendMorbEvent(MORB_LINK_DB, &event);
    }
}

// ---------------------------------------------------------------- TCP clients

namespace {

// Reads what is missing of the first `wanted` bytes of a slot's command,
// with no wait: 0 once they are all in, the broken connection's status, or
// 0xC009010C while some are still to come.
std::uint32_t ReadUpTo(MORB_TCPCLIENT& c, std::uint32_t wanted)
{
    if (c.RxFill_U32 >= wanted)
        return 0;
    // Asks for the missing bytes alone. With 100 wanted and 60 in, it asks for 40; if 25 come, the
    // fill is 85, MORB_ERR_NO_DATA is returned and the next step asks for 15.
    unsigned int size = wanted - c.RxFill_U32;
    const std::uint32_t status = c.pClient_O->V_ReadData(0, &size, c.pRx_U8 + c.RxFill_U32);
    if (status == WYX_ERR_CONNECT)
        return status;
    // Any other failure counts as nothing received yet, so the bytes already in are kept and the
    // slot is tried again.
    if (status != 0)
        return MORB_ERR_NO_DATA;
    c.RxFill_U32 += size;
    return c.RxFill_U32 < wanted ? MORB_ERR_NO_DATA : 0;
}

} // namespace

// Collects one command across as many steps as it takes, with RxFill_U32 remembering how far it
// got, and puts it whole into mpCmd_X. A slow client therefore holds up neither the step nor the
// other slots.
std::uint32_t MorbServer::ReadCommand(unsigned int slot)
{
    MORB_TCPCLIENT& c = mpTcpClient_X[slot];
    // The header first, then exactly the payload it announces: the next
    // command stays in the socket for the next step.
    const bool hadHeader = c.RxFill_U32 >= MORB_CMD_HEADER_SIZE;
    std::uint32_t status = ReadUpTo(c, MORB_CMD_HEADER_SIZE);
    if (status != 0)
        return status;
    const std::uint32_t payload = MorbGetU32(c.pRx_U8 + offsetof(MORB_CMD, PayloadSize_U32));
    // Checked once, in the call that completes the header and before any payload is read, so the
    // announced size cannot take the read past the permitted payload.
    if (!hadHeader && (MorbGetU32(c.pRx_U8) != MORB_CMD_MAGIC || payload > MORB_CMD_MAX_PAYLOAD))
        return MORB_ERR_BAD_RECORD;
    const std::uint32_t total = MORB_CMD_HEADER_SIZE + payload;
    status = ReadUpTo(c, total);
    if (status != 0)
        return status;
    // mpCmd_X is shared by all slots, so the copy is made once the command is complete, and it
    // must be handled before the next slot is read.
    std::memcpy(mpCmd_X.get(), c.pRx_U8, total);
    c.RxFill_U32 = 0;
    return 0;
}

// Ends a slot's connection: tells the owner, frees the socket, then closes the UDP links tied to
// this slot. The caller makes sure that the slot is taken, as pClient_O is used without a test.
void MorbServer::DisconnectTcpClient(unsigned int slot)
{
    MORB_TCPCLIENT& c = mpTcpClient_X[slot];
    MorbLog(221, 1, "[MORB] Tcp %d disconnected->Close TCP client connection", slot);
    if (mpGlb_O != nullptr) {
        MORB_IPADDRESS address{};
        // The address is taken from the socket, so this must come before the delete. The port is
        // passed on in network byte order, as sin_port holds it.
        const sockaddr_in& peer = c.pClient_O->RemoteAddress();
        std::memcpy(address.pIp_U8, &peer.sin_addr.s_addr, 4);
        address.Port_U16 = peer.sin_port;
        MorbNotifyTcpClientDisconnected(mpGlb_O, address);
    }
    {
        // Deleting and clearing under one lock means that a thread which takes it finds either a
        // live socket or null.
        std::lock_guard<std::mutex> table(mTcpTableLock);
        NoteSocketClosed();
        delete c.pClient_O; // leaves the TCP server's table
        c.pClient_O = nullptr;
        c.RxFill_U32 = 0;
    }
    // The socket is gone by now; the slot's own copy of the address, made when the client was
    // accepted, is still there for the log.
    const std::uint8_t* a = c.Address_X.pIp_U8;
    MorbLog(263, 1, "%.3d.%.3d.%.3d.%.3d disconnected from index %d", a[0], a[1], a[2], a[3], slot);
    for (unsigned int link = 0; link < MORB_NB_LINK; ++link) {
        MORB_UDPLINK& l = mpUdpLink_X[link];
        bool close;
        {
            std::lock_guard<std::mutex> lock(mLinkLock[link]);
            MorbLog(221, 3, "[MORB] Tcp %d disconnected->LinkedTcpId[%d]=%d 0x%X Dbg 0x%X 0x%X", slot, link,
                    l.LinkedTcpId, static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(l.pUdpClient_O)),
                    l.Dbg1_U32, l.Dbg2_U32);
            // Decided under the link's lock but acted on after its release, as for the idle links
            // in ServeLinks.
            close = l.LinkedTcpId == static_cast<std::int32_t>(slot) && l.pUdpClient_O != nullptr;
        }
        if (close) {
            MorbLog(221, 3, "[MORB] Tcp %d Check Match->disconnected->Close UDP client connection %d Dbg 0x%X 0x%X",
                    slot, link, l.Dbg1_U32, l.Dbg2_U32);
            CloseRemoteIpDspPort(link);
        }
    }
}

// Goes over the slots once: a free one tries to take a waiting connection, and a taken one has one
// command at most read and answered. One busy client thus cannot keep the others from their turn.
void MorbServer::ServeTcpClients()
{
    std::uint32_t occupied = 0;
    bool acceptFailed = false;
    for (unsigned int slot = 0; slot < MORB_MAX_TCP_CLIENT; ++slot) {
        MORB_TCPCLIENT& c = mpTcpClient_X[slot];
        if (c.pClient_O == nullptr) {
            // Once no connection was there to take, the other free slots do not ask again in this
            // step.
            if (acceptFailed)
                continue;
            WyxSocket* client = nullptr;
            if (mpTcpServer_O->GetListener() == nullptr ||
                MayHaveWork(mpTcpServer_O->GetListener()->GetDescriptor()))
                client = mpTcpServer_O->WaitForConnection(0, 0, nullptr, nullptr);
            if (client == nullptr) {
                acceptFailed = true;
                continue;
            }
            {
                // The slot is reset together with its new socket, so nothing of the last client,
                // such as a half-read command, carries over.
                std::lock_guard<std::mutex> table(mTcpTableLock);
                c.pClient_O = client;
                c.HbTimeout_U32 = MORB_TCP_HEARTBEAT_MS;
                c.HbTick_U32.store(Qrv::Device::Clock().NowMs());
                c.Rx_X = MORB_TRAFFICSTAT{};
                c.Tx_X = MORB_TRAFFICSTAT{};
                c.RxFill_U32 = 0;
                c.NbDbWrite_U32 = c.NbDbWriteErr_U32 = c.NbMgtWrite_U32 = c.NbMgtWriteErr_U32 = 0;
                c.Address_X = MORB_IPADDRESS{};
                std::memcpy(c.Address_X.pIp_U8, &client->RemoteAddress().sin_addr.s_addr, 4);
            }
            mTookConnection_B.store(1, std::memory_order_relaxed);
            const std::uint8_t* a = c.Address_X.pIp_U8;
            MorbLog(263, 1, "%.3d.%.3d.%.3d.%.3d connected to index %d", a[0], a[1], a[2], a[3], slot);
            MorbLog(221, 3, "[MORB] Tcp %d connected", slot);
            // The new client is read from the next step on and is not in this step's count.
            continue;
        }
        ++occupied;
        // A client with nothing waiting still has its heartbeat looked after.
        const std::uint32_t status = MayHaveWork(c.pClient_O->GetDescriptor()) ? ReadCommand(slot) : MORB_ERR_NO_DATA;
        // Worked out after the read and acted on just when no whole command came in, so a command
        // that arrives late still keeps its client.
        const bool timedOut =
            c.HbTimeout_U32 != 0 && Elapsed(c.HbTick_U32.load(), Qrv::Device::Clock().NowMs()) > c.HbTimeout_U32;
        if (status == WYX_ERR_CONNECT) {
            MorbLog(221, 1, "[MORB] Tcp %d Read Socket Error", slot);
            if (timedOut)
                MorbLog(221, 1, "[MORB] Tcp %d disconnected by to %d", slot, c.HbTimeout_U32);
            DisconnectTcpClient(slot);
            continue;
        }
        if (status == MORB_ERR_BAD_RECORD) {
            // The stream cannot be followed any more.
            MorbLog(221, 1, "[MORB] Tcp %d bad command header (magic 0x%08X, payload %u)->disconnect", slot,
                    MorbGetU32(c.pRx_U8), MorbGetU32(c.pRx_U8 + offsetof(MORB_CMD, PayloadSize_U32)));
            DisconnectTcpClient(slot);
            continue;
        }
        if (status != 0) {
            if (timedOut) {
                MorbLog(221, 1, "[MORB] Tcp %d disconnected by to %d", slot, c.HbTimeout_U32);
                DisconnectTcpClient(slot);
            }
            continue;
        }
        // A whole command of any kind counts as a sign of life, not just a keep-alive.
        ResetTcpHeartBeat(slot, false);
        MORB_CMD& cmd = *mpCmd_X;
        // With no payload, the statistics get the command from its fifth byte on, past the magic
        // word.
        const std::uint8_t* first = cmd.PayloadSize_U32 != 0 ? cmd.pPayload_U8
                                                             : reinterpret_cast<const std::uint8_t*>(&cmd) + 4;
        UpdateTrafficStat(c.Rx_X, MORB_CMD_HEADER_SIZE + cmd.PayloadSize_U32, first);
        if (cmd.CmdId_U32 != MORB_CMDID_CONSOLE && cmd.CmdId_U32 != MORB_CMDID_KEEPALIVE) {
            const std::uint32_t arg0 = cmd.pArg_U32[0];
            // The argument is a link number for some commands only, so it is checked before it is
            // used as an index for the log.
            const std::uint32_t dbg1 = arg0 < MORB_NB_LINK ? mpUdpLink_X[arg0].Dbg1_U32 : 0;
            const std::uint32_t dbg2 = arg0 < MORB_NB_LINK ? mpUdpLink_X[arg0].Dbg2_U32 : 0;
            MorbLog(221, 3, "[MORB] Tcp %d Dbg 0x%X 0x%X Got Cmd 0x%X arg 0x%X", slot, dbg1, dbg2, cmd.CmdId_U32, arg0);
        }
        // Works on the command that ReadCommand left in mpCmd_X. Answers other than the two below
        // leave the connection open.
        const std::uint32_t answer = HandleCommand(slot);
        if (answer == WYX_ERR_CONNECT || answer == WYX_ERR_TIMEOUT) {
            // A broken connection, or an answer the socket took only in part:
            // never leave half an answer in the stream.
            if (answer == WYX_ERR_TIMEOUT)
                MorbLog(221, 1, "[MORB] Tcp %d answer not sent whole->disconnect", slot);
            DisconnectTcpClient(slot);
        }
    }
    mNbTcpClient_U32.store(occupied);
}
