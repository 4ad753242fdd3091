// The clip operation mailbox: requests and results through the two rings of
// the clip area, tickets, admission, progress tracking and the debug screen.
#include "BrzClipHandler.h"

#include <ComramDriverApi.h>
#include <MorbHooks.h>
#include <NqzTimer.h>
#include <Screen.h>
#include <SysLogServer.h>
#include <WzDriverApi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The handler most recently constructed, null before the first one and once that one is destroyed.
// ClipSender reads it on each call, so clip requests from the remote-access server reach whichever
// handler is current.
CBrzClipHandler* CBrzClipHandler::S_mpBrzClipHandlerInstance_O = nullptr;
// Longest time in microseconds that handling one accepted code 4 request took, lock waiting
// excluded. SendClipOperation raises it under m_pLock and sets it back to 0 on a code 13 request,
// so each recycle starts a new measurement.
std::uint32_t CBrzClipHandler::maxUpdateExecTime_U32 = 0;

namespace {

// Retry limit shared by ReadRegisters and WriteRegisters. It counts from the first failed attempt
// and is checked only after a further attempt has failed, so at least two attempts are made before
// giving up.
constexpr unsigned RegisterBudgetUs = 100;

// The field is put together byte by byte because record fields also lie at odd offsets, where a
// direct 16-bit read would be misaligned. The bytes 0x34 0x12 give 0x1234.
std::uint16_t Le16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Le32(const unsigned char* at)
{
    // Each byte is widened before its shift: a plain byte would be promoted to signed int, and
    // shifting a value of 0x80 or more left by 24 would not fit in one.
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

// Counterpart of Le16 for the microcode's order, in which the high byte comes first: 0x12 0x34
// gives 0x1234. Ring positions and most numeric fields of the results are read this way.
std::uint16_t Be16(const unsigned char* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

std::uint32_t Be32(const unsigned char* at)
{
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

void PutLe16(unsigned char* at, std::uint16_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* at, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutBe16(unsigned char* at, std::uint16_t v)
{
    at[0] = static_cast<unsigned char>(v >> 8);
    at[1] = static_cast<unsigned char>(v);
}

void PutBe32(unsigned char* at, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Little-endian field of the caller's order converted to big-endian in place.
void SwapToBe16(unsigned char* at)
{
    // The value is read completely as the argument before PutBe16 writes its first byte, which is
    // what allows source and target to be the same two bytes. 0x1234, stored as 34 12, becomes 12
    // 34.
    PutBe16(at, Le16(at));
}

void SwapToBe32(unsigned char* at)
{
    PutBe32(at, Le32(at));
}

// Big-endian field of a result converted to the PC's order in place.
void SwapFromBe16(unsigned char* at)
{
    PutLe16(at, Be16(at));
}

void SwapFromBe32(unsigned char* at)
{
    PutLe32(at, Be32(at));
}

// Plain function handed to the remote-access server, since a member function cannot be registered
// as such. Without a current handler the caller gets the same result as from a handler that is
// shut down.
std::uint32_t ClipSender(void* record)
{
    CBrzClipHandler* handler = CBrzClipHandler::S_mpBrzClipHandlerInstance_O;
    return handler != nullptr ? static_cast<std::uint32_t>(handler->SendClipOperation(record))
                              : static_cast<std::uint32_t>(CBrzClipHandler::ShutDownResult);
}

} // namespace

CBrzClipHandler::CBrzClipHandler()
{
    S_mpBrzClipHandlerInstance_O = this;
    _MMAP_COMRAM volatile* window = nullptr;
    ComramDriverApi* comram = GL_FeskoInterface_X.pComramDriverApi_O;
    // The pointer counts only when the call reports 0. In any other case it is set back to null,
    // so that Init takes its path without a window instead of using a half-valid address.
    if (comram == nullptr || comram->GetComramPointer(0, &window) != 0)
        window = nullptr;
    Init(window);
    // The remote-access server posts its clip updates and deletes here.
    MorbSetClipSender(&ClipSender);
}

// Only the current handler withdraws the registration; when a later handler has taken over, its
// pointer and its sender stay in place. The list and the queue go before the record array that
// their entries point into.
CBrzClipHandler::~CBrzClipHandler()
{
    if (S_mpBrzClipHandlerInstance_O == this) {
        S_mpBrzClipHandlerInstance_O = nullptr;
        MorbSetClipSender(nullptr);
    }
    delete m_pTracked;
    delete m_pFreePercent;
    delete[] m_pPercentRecords;
    delete m_pTickets;
    if (m_pListLock != nullptr)
        CritSectDestroy(m_pListLock);
    if (m_pLock != nullptr)
        CritSectDestroy(m_pLock);
}

// Takes a printf-style format. The code is cut to a short, so callers with a 32-bit error pass its
// low 16 bits here and print the full value in the text.
void CBrzClipHandler::Log(unsigned criticity, unsigned code, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(LogChannel, static_cast<unsigned char>(criticity),
                                                              static_cast<short>(code), 1, 1, format, args);
    va_end(args);
}

std::uint64_t CBrzClipHandler::Now() const
{
    return GL_NqzTimer_O.GetCurrentTick();
}

// Microseconds since a tick taken with Now(), held at 0xFFFFFFFF instead of wrapping. That limit
// is reached after about 71 minutes; a wrapped value would make a very long interval look short.
std::uint32_t CBrzClipHandler::ElapsedUs(std::uint64_t start) const
{
    const unsigned long long us = GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(start, Now()), 1000000);
    return us > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(us);
}

// The same in milliseconds, where the limit lies at about 49 days. It serves the blocked times,
// which can last far longer than one call.
std::uint32_t CBrzClipHandler::ElapsedMs(std::uint64_t start) const
{
    const unsigned long long ms = GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(start, Now()), 1000);
    return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}

// Can be called again with another window: the locks are created once and kept, while indexes,
// statistics, tickets and progress records start anew. The queues and the list are replaced
// without a lock held, so no other thread may be using the handler meanwhile.
void CBrzClipHandler::Init(_MMAP_COMRAM volatile* window)
{
    if (m_pLock == nullptr)
        m_pLock = CritSectCreate();
    if (m_pListLock == nullptr)
        m_pListLock = CritSectCreate();
    m_pWindow = reinterpret_cast<volatile std::uint8_t*>(const_cast<_MMAP_COMRAM*>(window));
    m_pArea = m_pWindow != nullptr ? m_pWindow + AreaOffset : nullptr;
    m_pNextArea = m_pWindow != nullptr ? m_pWindow + NextAreaOffset : nullptr;
    if (m_pArea == nullptr) {
        // No window: the handler behaves as shut down.
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(185, 1, 0, 0, 0,
                                                                 "[BrzDrv] clip handler: no shared RAM window\r\n");
    } else {
        Hold hold(m_pLock);
        // The microcode's indexes must be known first, because the PC's read position is set from
        // its write position a few lines below.
        AdoptUcodeRegisters();
        PROTECTED_REGISTERS pc{};
        ReadRegisters(AreaOffset + PcRegisters, &pc);
        // The write position is taken over from the window instead of starting at 0, so a
        // restarted program goes on writing where the earlier run stopped and both sides still
        // agree on the place in the request ring.
        m_PcWrite_U16 = static_cast<std::uint16_t>(Be16(reinterpret_cast<unsigned char*>(&pc.writePosition)) % RingSize);
        m_PcRead_U16 = m_UcWrite_U16; // results of an earlier run are skipped
        PublishPcRegisters();
    }
    m_BatchLength_U32 = m_ParsePosition_U32 = 0;
    m_OutstandingPercent_U32 = 0;
    m_LastPurgeTick_U64 = 0;
    m_ShutDown_U32.store(0);
    m_MaxSendUs_U32.store(0);
    m_MaxCollectUs_U32.store(0);
    m_Stats = Statistics{};
    if (m_pArea != nullptr)
        for (unsigned i = 0; i < RingSize; ++i)
            m_pArea[RequestRing + i] = 0;
    std::memset(m_Batch, 0, sizeof m_Batch);

    delete m_pTickets;
    // The tickets are the numbers from FirstTicket to FirstTicket + TicketCount - 1, each once. A
    // request takes one out and its answer puts it back, so a number is not reused while its
    // request is still open.
    m_pTickets = new CQueue<unsigned short>(TicketCount);
    for (unsigned t = 0; t < TicketCount; ++t)
        m_pTickets->Enqueue(static_cast<unsigned short>(FirstTicket + t));
    delete m_pTracked;
    delete m_pFreePercent;
    delete[] m_pPercentRecords;
    m_pFreePercent = new CQueue<CLIP_HANDLER_PERCENT*>(TrackedCount);
    m_pTracked = new CList<CLIP_HANDLER_PERCENT*>(TrackedCount, false);
    // All progress records live in this one array, which the handler owns. The free queue and the
    // tracked list hold only pointers into it, and a record moves between the two without being
    // allocated or freed.
    m_pPercentRecords = new CLIP_HANDLER_PERCENT[TrackedCount]();
    for (unsigned i = 0; i < TrackedCount; ++i)
        m_pFreePercent->Enqueue(&m_pPercentRecords[i]);
    NewAddDebugScreen(1, 0, 3, "BrzClipHandler");
}

// ---------------------------------------------------------------- registers

int CBrzClipHandler::WriteRegisters(unsigned offset, PROTECTED_REGISTERS* in)
{
    if (in == nullptr || m_pWindow == nullptr || offset + sizeof(PROTECTED_REGISTERS) > COMRAM_SIZE)
        return 0;
    volatile std::uint8_t* at = m_pWindow + offset;
    in->lock = 1;
    const auto* pos = reinterpret_cast<const unsigned char*>(&in->readPosition);
    // The clock is read only once a first attempt has failed.
    std::uint64_t start = 0;
    for (bool first = true;; first = false) {
        // The lock goes up before the positions change and comes down only after they have been
        // read back correctly, so a reader that respects it does not take one new and one old
        // position.
        at[0] = in->lock;
        for (unsigned i = 0; i < 4; ++i)
            at[2 + i] = pos[i];
        bool same = at[0] == in->lock;
        for (unsigned i = 0; i < 4 && same; ++i)
            same = at[2 + i] == pos[i];
        if (same) {
            at[0] = 0;
            in->lock = 0;
            return 1;
        }
        if (first)
            start = Now();
        else if (GL_NqzTimer_O.IsTimeElapsed(start, GL_NqzTimer_O.TimeToTick(RegisterBudgetUs, 1000000))) {
            Log(1, 0, "WriteRegisters timed out");
            return 0;
        }
    }
}

// Reads a register block twice and accepts it when the lock byte is 0 both times and the four
// position bytes agree. The positions stay in the microcode's byte order. After a timeout the
// output holds the last, unconfirmed read, so the return value has to be checked before it is
// used.
int CBrzClipHandler::ReadRegisters(unsigned offset, PROTECTED_REGISTERS* out)
{
    if (out == nullptr || m_pWindow == nullptr || offset + sizeof(PROTECTED_REGISTERS) > COMRAM_SIZE)
        return 0;
    volatile std::uint8_t* at = m_pWindow + offset;
    std::uint64_t start = 0;
    for (bool once = true;; once = false) {
        unsigned char first[6], second[6];
        for (unsigned i = 0; i < 6; ++i)
            first[i] = at[i];
        for (unsigned i = 0; i < 6; ++i)
            second[i] = at[i];
        std::memcpy(out, second, sizeof second);
        if (first[0] == 0 && second[0] == 0 && std::memcmp(first + 2, second + 2, 4) == 0)
            return 1;
        if (once)
            start = Now();
        else if (GL_NqzTimer_O.IsTimeElapsed(start, GL_NqzTimer_O.TimeToTick(RegisterBudgetUs, 1000000))) {
            Log(1, 0, "ReadRegisters timed out");
            return 0;
        }
    }
}

// Reads a little-endian 16-bit value that the other side may be changing, and accepts it when two
// reads in a row agree. Three attempts are made without waiting. On 0 the output still receives
// the last value read, unless the arguments were rejected.
int CBrzClipHandler::ReadStable_16(unsigned offset, unsigned short* out)
{
    if (out == nullptr || m_pWindow == nullptr || offset + 2 > COMRAM_SIZE)
        return 0;
    volatile std::uint8_t* at = m_pWindow + offset;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const unsigned short first = static_cast<unsigned short>(at[0] | (at[1] << 8));
        const unsigned short second = static_cast<unsigned short>(at[0] | (at[1] << 8));
        *out = second;
        if (first == second)
            return 1;
    }
    return 0;
}

// Refreshes the microcode's read position in the request ring and its write position in the return
// ring. Callers hold m_pLock, because the free space and the pending results are worked out from
// these members.
void CBrzClipHandler::AdoptUcodeRegisters()
{
    PROTECTED_REGISTERS uc{};
    if (ReadRegisters(AreaOffset + UcodeRegisters, &uc) == 0)
        return; // the last known indexes stay in use
    // An index outside the ring is the microcode's fault; it is taken modulo
    // the ring so that no access leaves the area.
    m_UcRead_U16 = static_cast<std::uint16_t>(Be16(reinterpret_cast<unsigned char*>(&uc.readPosition)) % RingSize);
    m_UcWrite_U16 = static_cast<std::uint16_t>(Be16(reinterpret_cast<unsigned char*>(&uc.writePosition)) % RingSize);
}

// Hands both PC positions to the microcode in one block, in big-endian order. It must follow the
// data it announces: request bytes are in the ring before the write position moves, and results
// are copied out before the read position moves. Callers hold m_pLock.
void CBrzClipHandler::PublishPcRegisters()
{
    PROTECTED_REGISTERS pc{};
    PutBe16(reinterpret_cast<unsigned char*>(&pc.readPosition), m_PcRead_U16);
    PutBe16(reinterpret_cast<unsigned char*>(&pc.writePosition), m_PcWrite_U16);
    WriteRegisters(AreaOffset + PcRegisters, &pc);
}

// ---------------------------------------------------------------- sending

int CBrzClipHandler::GetRequestDataSize(void* request)
{
    if (request == nullptr)
        return -1;
    const auto* r = static_cast<const unsigned char*>(request);
    switch (r[0]) {
    case 1:
        return 18;
    case 4:
        return 12 + Le16(r + 10);
    case 6:
        return 10 + Le16(r + 8);
    case 8:
    case 9:
        return 1;
    case 11:
    case 17:
        return 6;
    case 13:
        return 7;
    case 15:
        return 16;
    case 22:
        return 4;
    default:
        return -1;
    }
}

bool CBrzClipHandler::CanIPostInMailbox(unsigned size) const
{
    // The comparison is strict, so a request as large as the whole free space is refused. Only the
    // low 16 bits of the size count: 12 + 0xFFFF = 0x1000B would pass as 11, which is why
    // SendClipOperation checks the data length against MaxData beforehand.
    return (size & 0xFFFFu) < RequestFree();
}

// Admission by what is still unanswered and by which kinds were refused and not posted since. It
// weighs the request kinds against each other and does not look at ring space, which
// CanIPostInMailbox decides. Call it with m_pLock held, on a request that is not null.
bool CBrzClipHandler::IsRequestAccepted(void* request) const
{
    const auto* r = static_cast<const unsigned char*>(request);
    // A blocked tick other than 0 means that a request of that kind has been refused and none has
    // been posted since. Refuse sets it and Unblock clears it.
    const bool updatesBlocked = m_Stats.updateBlockedTick != 0;
    const bool makesBlocked = m_Stats.makeBlockedTick != 0;
    switch (r[0]) {
    case 1:
    case 4:
        if (m_Stats.pendingMakes == 0 || m_Stats.pendingUpdates != 0)
            return true;
        return !updatesBlocked;
    case 6:
        // Deletes enter without further conditions while at most two are unanswered, so the third
        // is still let in. From the fourth on, a blocked update with no update pending holds
        // deletes back, and so does a blocked make with no make pending.
        if (m_Stats.pendingDeletes <= 2)
            return true;
        if (m_Stats.pendingUpdates == 0 && updatesBlocked)
            return false;
        if (m_Stats.pendingMakes != 0)
            return true;
        return !makesBlocked;
    default:
        return true;
    }
}

// Copies a request into the request ring and announces it. The bytes must already be in the
// microcode's order, and m_pLock must be held because the write position is read and then
// advanced.
int CBrzClipHandler::PostInMailbox(unsigned char* bytes, unsigned size)
{
    if (!CanIPostInMailbox(size) || m_pArea == nullptr)
        return Refused;
    size &= 0xFFFFu;
    // A request that reaches the end of the ring is split. With 10 bytes left before the end and a
    // size of 18, 10 bytes go to the end and 8 to the start, and the new write position is 8.
    const unsigned first = size < RingSize - m_PcWrite_U16 ? size : RingSize - m_PcWrite_U16;
    for (unsigned i = 0; i < first; ++i)
        m_pArea[RequestRing + m_PcWrite_U16 + i] = bytes[i];
    for (unsigned i = first; i < size; ++i)
        m_pArea[RequestRing + (i - first)] = bytes[i];
    m_PcWrite_U16 = static_cast<std::uint16_t>((m_PcWrite_U16 + size) % RingSize);
    PublishPcRegisters();
    return Posted;
}

// Counts a refused request and, for codes 1, 4 and 6, starts the clock of the blocked time.
// Further refusals leave the start tick alone, so the time runs from the first one until Unblock.
void CBrzClipHandler::Refuse(std::uint8_t code)
{
    ++m_Stats.refusals;
    m_Stats.lastRefusedCode = code;
    const std::uint64_t now = Now();
    auto block = [now](std::uint32_t& refusals, std::uint64_t& tick) {
        ++refusals;
        // 0 stands for not blocked, so a clock that happens to read 0 is stored as 1.
        if (tick == 0)
            tick = now != 0 ? now : 1;
    };
    if (code == 1)
        block(m_Stats.makeRefusals, m_Stats.makeBlockedTick);
    else if (code == 4)
        block(m_Stats.updateRefusals, m_Stats.updateBlockedTick);
    else if (code == 6)
        block(m_Stats.deleteRefusals, m_Stats.deleteBlockedTick);
}

// Ends a blocked period after a successful post: its length becomes the latest value and, when
// larger, the longest. Without a preceding refusal nothing changes, so the latest value keeps
// describing the last real blockage.
void CBrzClipHandler::Unblock(std::uint64_t& blockedTick, std::uint32_t& latest, std::uint32_t& longest)
{
    if (blockedTick == 0)
        return;
    latest = ElapsedMs(blockedTick);
    if (latest > longest)
        longest = latest;
    blockedTick = 0;
}

// Posts one request: size check, admission, ticket, byte swap, ring. The caller's buffer must be
// writable, as the ticket is stored in it and remains there in the PC's order. Takes m_pLock, so
// it must not be called with m_pLock or m_pListLock held.
int CBrzClipHandler::SendClipOperation(void* request)
{
    if (IsShutDown())
        return ShutDownResult;
    const std::uint64_t start = Now();
    const int size = GetRequestDataSize(request);
    if (size < 0)
        return BadRequest;
    auto* r = static_cast<unsigned char*>(request);
    const std::uint8_t code = r[0];
    // Data beyond what the working copy holds is a bad request, refused
    // before anything is counted.
    if ((code == 4 && Le16(r + 10) > MaxData) || (code == 6 && Le16(r + 8) > MaxData))
        return BadRequest;
    int result = Posted;
    {
        Hold hold(m_pLock);
        ++m_Stats.requests;
        if (!IsRequestAccepted(request) || !CanIPostInMailbox(static_cast<unsigned>(size))) {
            Refuse(code);
            result = Refused;
        } else {
            const std::uint64_t stepStart = code == 4 ? Now() : 0;
            // Codes 8 and 9 are a single byte long and have no room for a ticket.
            const bool ticketed = code != 8 && code != 9;
            unsigned short ticket = 0;
            if (ticketed) {
                // An empty queue does not stop the request, which then goes out with ticket 0.
                if (!m_pTickets->Dequeue(&ticket))
                    ticket = 0;
                // The ticket sits at byte 2 in codes 4 and 6 and at byte 1 in the others. It is
                // left out of the swaps below, and ReturnTicket likewise reads it little-endian
                // from the answer.
                PutLe16(r + (code == 4 || code == 6 ? 2 : 1), ticket);
            }
            if (code == 11)
                ++m_OutstandingPercent_U32;
            unsigned char* post = r;
            // The swap is done on a copy, so the caller's request keeps the PC's byte order and
            // the log lines below can still read it with Le16 and Le32. Codes 8, 9, 15 and 22 are
            // posted as they are. Data behind the head of codes 4 and 6 is not swapped either.
            if (code != 8 && code != 9 && code != 15 && code != 22) {
                std::memcpy(m_Work, r, static_cast<std::size_t>(size));
                post = m_Work;
                switch (code) {
                case 1:
                    SwapToBe32(post + 3);
                    SwapToBe16(post + 7);
                    SwapToBe32(post + 9);
                    SwapToBe32(post + 13);
                    break;
                case 4:
                    SwapToBe16(post + 4);
                    SwapToBe32(post + 6);
                    SwapToBe16(post + 10);
                    break;
                case 6:
                    SwapToBe16(post + 4);
                    SwapToBe16(post + 8);
                    break;
                default: // 11, 13, 17
                    SwapToBe16(post + 3);
                    break;
                }
            }
            // When the post fails, the ticket and the count of outstanding percent queries are
            // taken back, since no answer will come to do it.
            if (PostInMailbox(post, static_cast<unsigned>(size)) != Posted) {
                if (ticketed) {
                    m_pTickets->Enqueue(ticket);
                    if (code != 22)
                        ++m_Stats.accessErrors;
                }
                if (code == 11 && m_OutstandingPercent_U32 > 0)
                    --m_OutstandingPercent_U32;
                result = Refused;
            } else {
                switch (code) {
                case 1:
                    // The pending counts are raised here and lowered by ParseRecord when the
                    // answer arrives. IsRequestAccepted decides by them, so they may count only
                    // requests that really went into the ring.
                    ++m_Stats.pendingMakes;
                    ++m_Stats.makes;
                    Unblock(m_Stats.makeBlockedTick, m_Stats.makeBlockedMs, m_Stats.makeBlockedMaxMs);
                    Log(3, 0, "=>MakeClip        Tck=0x%X Src=%d [%X-%X[", ticket, Le16(r + 7), Le32(r + 9),
                        Le32(r + 13));
                    break;
                case 4:
                    ++m_Stats.pendingUpdates;
                    ++m_Stats.updates;
                    Unblock(m_Stats.updateBlockedTick, m_Stats.updateBlockedMs, m_Stats.updateBlockedMaxMs);
                    Log(3, 0, "=>UpdateClip      Tck=0x%X Seq=0x%X Out=0x%X DataSize=%d", ticket, Le16(r + 4),
                        Le32(r + 6), Le16(r + 10));
                    break;
                case 6:
                    ++m_Stats.pendingDeletes;
                    ++m_Stats.deletes;
                    Unblock(m_Stats.deleteBlockedTick, m_Stats.deleteBlockedMs, m_Stats.deleteBlockedMaxMs);
                    Log(3, 0, "=>DeleteClip      Tck=0x%X Seq=0x%X", ticket, Le16(r + 4));
                    break;
                case 8:
                    ++m_Stats.getFirst;
                    Log(3, 0, "=>GetDbFirst");
                    break;
                case 9:
                    ++m_Stats.getNext;
                    Log(3, 0, "=>GetDbNext");
                    break;
                case 11:
                    ++m_Stats.percentRequests;
                    break;
                case 13:
                    ++m_Stats.recycles;
                    Log(3, 0, "=>Recycle      Tck=0x%X Seq=0x%X Pool=0x%X", ticket, Le16(r + 3), r[5]);
                    break;
                case 15:
                    ++m_Stats.flushes;
                    Log(3, 0, "=>Record pool flush  Tck=0x%X Nb=%d", ticket, r[15]);
                    break;
                case 17:
                    ++m_Stats.checks;
                    Log(3, 0, "=>Check sequence  Tck=0x%X Seq=0x%X Essence=0x%X", ticket, Le16(r + 3), r[5]);
                    break;
                case 22:
                    Log(3, 0, "=>ChangeTaskPriority %d", r[3]);
                    break;
                default:
                    break;
                }
            }
            if (code == 4) {
                const std::uint32_t us = ElapsedUs(stepStart);
                if (us > maxUpdateExecTime_U32) {
                    maxUpdateExecTime_U32 = us;
                    Log(1, 0, "Maximum UpdateOp execution time %dus (0x%02X-0x%X)\r\n", static_cast<int>(us), 4,
                        result);
                }
            }
        }
        if (code == 13)
            maxUpdateExecTime_U32 = 0;
    }
    const std::uint32_t us = ElapsedUs(start);
    // Measured from entry, so waiting for m_pLock is included. The maximum is atomic because it is
    // read and written after the lock has been released.
    if (us > m_MaxSendUs_U32.load()) {
        m_MaxSendUs_U32.store(us);
        Log(1, 0, "Maximum SendClipOperation execution time %dus (0x%02X-0x%X)\r\n", static_cast<int>(us), code,
            result);
    }
    return result;
}

// ---------------------------------------------------------------- results

int CBrzClipHandler::GetClipOperationResult(unsigned char& code, void* out, unsigned len)
{
    const int result = GetClipOperationResult(out, len);
    if (result == Posted)
        code = static_cast<unsigned char*>(out)[0];
    return result;
}

// Hands out one record per call. All bytes waiting in the return ring are copied into m_Batch at
// once, and later calls are served from there until it is used up. Percent answers and records
// that cannot be framed are passed over within the same call.
int CBrzClipHandler::GetClipOperationResult(void* out, unsigned len)
{
    if (out == nullptr || len == 0 || IsShutDown())
        return NothingPending;
    const std::uint64_t start = Now();
    int result = Posted;
    {
        Hold hold(m_pLock);
        ++m_Stats.getResults;
        AdoptUcodeRegisters();
        auto* to = static_cast<unsigned char*>(out);
        for (;;) {
            if (m_ParsePosition_U32 < m_BatchLength_U32) {
                // False means the record was used internally or the batch was dropped, so the loop
                // looks again; true means that something was delivered and the result is set.
                if (ParseRecord(to, len, result))
                    break;
                continue;
            }
            // Equal positions mean an empty ring. The test comes only once the batch is used up,
            // because the read position has already moved past records that are still waiting in
            // m_Batch.
            if (m_PcRead_U16 == m_UcWrite_U16) {
                result = NothingPending;
                break;
            }
            const unsigned pending = Used(m_UcWrite_U16, m_PcRead_U16);
            // The copy is complete before the read position is published, as from then on the
            // microcode may write over that part of the ring. The modulo carries the read across
            // the ring's end.
            for (unsigned i = 0; i < pending; ++i)
                m_Batch[i] = m_pArea[ReturnRing + (m_PcRead_U16 + i) % RingSize];
            m_BatchLength_U32 = pending;
            m_ParsePosition_U32 = 0;
            m_PcRead_U16 = m_UcWrite_U16;
            PublishPcRegisters();
        }
    }
    const std::uint32_t us = ElapsedUs(start);
    if (us > m_MaxCollectUs_U32.load()) {
        m_MaxCollectUs_U32.store(us);
        Log(1, 0, "Maximum GetClipOperationResult execution time %dus\r\n", static_cast<int>(us));
    }
    return result;
}

void CBrzClipHandler::DropBatch(const char* why, unsigned code, unsigned size)
{
    // The rest of the batch cannot be framed: it is dropped, and collection
    // goes on with what the microcode writes next.
    ++m_Stats.accessErrors;
    if (why == nullptr)
        Log(1, 0, "<=Unknown return code 0x%X\r\n", code);
    else
        Log(1, 0, "<=Cut return record code 0x%X size %u\r\n", code, size);
    m_ParsePosition_U32 = m_BatchLength_U32;
}

void CBrzClipHandler::ReturnTicket(const unsigned char* at)
{
    m_pTickets->Enqueue(Le16(at));
}

// A buffer that is too small receives the first bytes of the record and the result becomes
// TooSmall. The callers advance past the record either way, so the rest cannot be fetched by a
// second call with a larger buffer.
void CBrzClipHandler::Deliver(const unsigned char* record, unsigned size, unsigned char* out, unsigned len,
                              int& result)
{
    if (len >= size) {
        std::memcpy(out, record, size);
    } else {
        std::memcpy(out, record, len);
        Log(1, 5, "Buffer is too small for operation %d (size:%d  bufsize:%d pos:%d)", record[0], size, len,
            m_ParsePosition_U32);
        result = TooSmall;
    }
}

// Takes the next record from the batch: finds its size by code, converts its numbers to the PC's
// order in place, updates the counts, delivers it and gives its ticket back. It runs with m_pLock
// held and needs at least one unread byte in the batch.
bool CBrzClipHandler::ParseRecord(unsigned char* out, unsigned len, int& result)
{
    unsigned char* rec = m_Batch + m_ParsePosition_U32;
    const unsigned left = m_BatchLength_U32 - m_ParsePosition_U32;
    const std::uint8_t code = rec[0];
    unsigned size = 0;
    switch (code) {
    case 2:
        size = 10;
        break;
    case 3:
        size = 28;
        break;
    case 5:
    case 7:
        size = 9;
        break;
    case 12:
        size = 11;
        break;
    case 14:
    case 16:
    case 18:
    case 23:
        size = 7;
        break;
    case 10:
        // The data length is read only when the 51-byte head is really there; otherwise the size
        // stays 51 and the check below rejects the record. With 60 bytes left and a length of 20,
        // the size is 71, and the record is dropped as cut.
        size = left >= 51 ? 51u + Be16(rec + 49) : 51u;
        break;
    case 19:
    case 20:
    case 21:
        size = left >= 8 ? 8u + Be16(rec + 6) : 8u;
        break;
    default:
        DropBatch(nullptr, code, 0);
        return false;
    }
    // A record must lie whole within one batch: its beginning is not kept and joined to the next
    // one. The microcode therefore has to publish its write position only after complete records.
    if (size > left) {
        DropBatch("cut", code, size);
        return false;
    }
    ++m_Stats.parsed;
    switch (code) {
    case 12: {
        if (m_OutstandingPercent_U32 > 0)
            --m_OutstandingPercent_U32;
        ++m_Stats.percentAnswers;
        SwapFromBe16(rec + 3);
        SwapFromBe32(rec + 5);
        m_ParsePosition_U32 += size;
        ReturnTicket(rec + 1);
        CLIP_HANDLER_RETURN_PERCENT answer;
        std::memcpy(&answer, rec, sizeof answer);
        // Takes m_pListLock while m_pLock is held, which fixes the order of the two locks. Code
        // that holds m_pListLock must release it before anything that takes m_pLock, or two
        // threads can wait for each other forever.
        SetSeqPercent(&answer);
        return false; // never handed on
    }
    case 10:
        SwapFromBe32(rec + 1);
        SwapFromBe16(rec + 5);
        SwapFromBe32(rec + 7);
        SwapFromBe32(rec + 11);
        SwapFromBe16(rec + 49);
        ++m_Stats.dbElements;
        Deliver(rec, size, out, len, result);
        Log(3, 0, "<=Return Db elem  Seq=0x%X Size=%d\r\n", Le16(rec + 5), Le16(rec + 49));
        m_ParsePosition_U32 += size;
        return true;
    case 19:
    case 20:
    case 21:
        ++(code == 19 ? m_Stats.makeNotices : code == 20 ? m_Stats.updateNotices : m_Stats.deleteNotices);
        // The length at byte 6 is swapped only now, after the size was worked out from its
        // big-endian form. These notices carry no ticket and answer no counted request, so no
        // pending count changes.
        SwapFromBe16(rec + 2);
        SwapFromBe16(rec + 6);
        Deliver(rec, size, out, len, result);
        m_ParsePosition_U32 += size;
        return true;
    default:
        break;
    }
    // The fixed-size answers and the finished notification.
    std::uint32_t error = 0;
    const unsigned char* ticketAt = nullptr;
    switch (code) {
    case 2:
        SwapFromBe16(rec + 3);
        SwapFromBe32(rec + 6);
        error = Le32(rec + 6);
        ticketAt = rec + 1;
        // The test keeps the unsigned count from wrapping to 0xFFFFFFFF when an answer arrives
        // with no make counted as pending. A wrapped count would upset IsRequestAccepted for good.
        if (m_Stats.pendingMakes > 0)
            --m_Stats.pendingMakes;
        ++m_Stats.makeAnswers;
        if (error != 0) {
            ++m_Stats.makeErrors;
            m_Stats.makeLastError = error;
        }
        break;
    case 3:
        SwapFromBe16(rec + 3);
        SwapFromBe16(rec + 5);
        SwapFromBe32(rec + 7);
        SwapFromBe32(rec + 11);
        SwapFromBe32(rec + 15);
        error = Le32(rec + 15);
        ++m_Stats.finished;
        if (error != 0) {
            ++m_Stats.finishedErrors;
            m_Stats.finishedLastError = error;
        }
        // No ticket is returned here: that of a make already came back with its code 2 answer, and
        // this notice has none of its own.
        break;
    case 5:
    case 7:
        SwapFromBe16(rec + 1);
        SwapFromBe32(rec + 5);
        error = Le32(rec + 5);
        // In codes 5 and 7 the ticket follows the field at byte 1, while the other ticketed
        // answers have it directly behind the code.
        ticketAt = rec + 3;
        if (code == 5) {
            if (m_Stats.pendingUpdates > 0)
                --m_Stats.pendingUpdates;
            ++m_Stats.updateAnswers;
            if (error != 0) {
                ++m_Stats.updateErrors;
                m_Stats.updateLastError = error;
            }
        } else {
            if (m_Stats.pendingDeletes > 0)
                --m_Stats.pendingDeletes;
            ++m_Stats.deleteAnswers;
            if (error != 0) {
                ++m_Stats.deleteErrors;
                m_Stats.deleteLastError = error;
            }
        }
        break;
    // These four share one layout: ticket at byte 1, error at byte 3. Code 23 has no counters and
    // shows up in the log alone.
    default: // 14, 16, 18, 23
        SwapFromBe32(rec + 3);
        error = Le32(rec + 3);
        ticketAt = rec + 1;
        if (code == 14) {
            ++m_Stats.recycleAnswers;
            if (error != 0) {
                ++m_Stats.recycleErrors;
                m_Stats.recycleLastError = error;
            }
        } else if (code == 16) {
            ++m_Stats.flushAnswers;
            if (error != 0) {
                ++m_Stats.flushErrors;
                m_Stats.flushLastError = error;
            }
        } else if (code == 18) {
            ++m_Stats.checkAnswers;
            if (error != 0) {
                ++m_Stats.checkErrors;
                m_Stats.checkLastError = error;
            }
        }
        break;
    }
    // Delivery follows the swaps, so the caller sees numbers in the PC's order. The ticket is then
    // read from the batch and not from the caller's buffer, which may hold only part of the
    // record.
    Deliver(rec, size, out, len, result);
    m_ParsePosition_U32 += size;
    if (ticketAt != nullptr)
        ReturnTicket(ticketAt);
    const unsigned logCode = error & 0xFFFFu;
    switch (code) {
    case 2:
        Log(3, logCode, "<=Return sequence Tck=0x%X Seq=0x%X Err=0x%X OnDisk=0x%X", Le16(rec + 1), Le16(rec + 3),
            error, rec[5]);
        break;
    case 3:
        Log(3, logCode, "<=Finished        Seq=0x%X Err=0x%X OnDisk=0x%X [%X-%X[", Le16(rec + 3), error, rec[19],
            Le32(rec + 7), Le32(rec + 11));
        break;
    case 5:
        Log(3, logCode, "<=Return update   Tck=0x%X Err=0x%X", Le16(rec + 3), error);
        break;
    case 7:
        Log(3, logCode, "<=Return delete   Tck=0x%X Err=0x%X", Le16(rec + 3), error);
        break;
    case 14:
        Log(3, logCode, "<=Return recycle   Tck=0x%X Err=0x%X", Le16(rec + 1), error);
        break;
    case 16:
        Log(3, logCode, "<=Return record pool flush   Tck=0x%X Err=0x%X", Le16(rec + 1), error);
        break;
    case 18:
        Log(3, logCode, "<=Return check sequence   Tck=0x%X Err=0x%X", Le16(rec + 1), error);
        break;
    default:
        Log(3, logCode, "<=Return change task priority   Tck=0x%X Err=0x%X", Le16(rec + 1), error);
        break;
    }
    return true;
}

// ---------------------------------------------------------------- progress

int CBrzClipHandler::CompareForPercentBySequence(const void* a, const void* b)
{
    const CLIP_HANDLER_PERCENT* x = *static_cast<CLIP_HANDLER_PERCENT* const*>(a);
    const CLIP_HANDLER_PERCENT* y = *static_cast<CLIP_HANDLER_PERCENT* const*>(b);
    if (x->sequence != y->sequence)
        return x->sequence < y->sequence ? -1 : 1;
    if (x->essence != y->essence)
        return x->essence < y->essence ? -1 : 1;
    return 0;
}

// Puts the record whose query went out longest ago first, and those never asked for, with tick 0,
// before all others. The ticks are compared and not subtracted, because a 64-bit difference need
// not fit in an int.
int CBrzClipHandler::CompareForPercentByTimeLastSent(const void* a, const void* b)
{
    const CLIP_HANDLER_PERCENT* x = *static_cast<CLIP_HANDLER_PERCENT* const*>(a);
    const CLIP_HANDLER_PERCENT* y = *static_cast<CLIP_HANDLER_PERCENT* const*>(b);
    const std::uint64_t tx = x->lastSentTick, ty = y->lastSentTick;
    return tx < ty ? -1 : tx > ty ? 1 : 0;
}

// Answers from the tracked record without asking the microcode. The first query for a pair returns
// 0 and starts tracking it; BgTask then sends the requests and SetSeqPercent stores the answers
// for later queries. A sequence of 0xFFFF or an essence of 0 leaves the query as it was.
void CBrzClipHandler::GetSeqPercent(CLIP_HANDLER_RETURN_PERCENT* query)
{
    if (query == nullptr || query->sequence == 0xFFFF || query->essence == 0)
        return;
    Hold hold(m_pListLock);
    CLIP_HANDLER_PERCENT key{};
    key.sequence = query->sequence;
    key.essence = query->essence;
    CLIP_HANDLER_PERCENT* keyPointer = &key;
    CListNode<CLIP_HANDLER_PERCENT*>* node = m_pTracked->Find(&keyPointer, &CompareForPercentBySequence);
    if (node != nullptr) {
        query->percent = node->Value->percent;
        query->value = node->Value->value;
        // Each query renews the record's life. BgTask drops records nobody has asked about for a
        // while, so a caller keeps its progress tracked simply by polling.
        node->Value->lastQueryTick = Now();
        return;
    }
    query->percent = 0;
    query->value = 0;
    CLIP_HANDLER_PERCENT* record = nullptr;
    // With all records in use the caller gets 0 and the pair stays untracked until a later query
    // finds a free one.
    if (!m_pFreePercent->Dequeue(&record) || record == nullptr)
        return;
    *record = CLIP_HANDLER_PERCENT{};
    record->sequence = query->sequence;
    record->essence = query->essence;
    record->lastQueryTick = Now();
    // A record that did not get into the list goes straight back to the free queue, otherwise it
    // would be lost to both.
    if (!m_pTracked->AddLast(&record))
        m_pFreePercent->Enqueue(record);
}

// Stores a percent answer in its tracked record. An answer whose record has been purged in the
// meantime is ignored, so a late one does not start tracking again.
void CBrzClipHandler::SetSeqPercent(CLIP_HANDLER_RETURN_PERCENT* answer)
{
    if (answer == nullptr)
        return;
    Hold hold(m_pListLock);
    CLIP_HANDLER_PERCENT key{};
    key.sequence = answer->sequence;
    key.essence = answer->essence;
    CLIP_HANDLER_PERCENT* keyPointer = &key;
    CListNode<CLIP_HANDLER_PERCENT*>* node = m_pTracked->Find(&keyPointer, &CompareForPercentBySequence);
    if (node == nullptr)
        return;
    node->Value->percent = answer->percent;
    node->Value->value = answer->value;
}

// Periodic work: drops idle progress records, then sends percent queries to the microcode, longest
// waiting first. Only one thread may run it, because it keeps a list node across sections without
// the lock. GetSeqPercent merely appends, and nodes are removed here alone.
void CBrzClipHandler::BgTask()
{
    const std::uint64_t now = Now();
    if (m_LastPurgeTick_U64 == 0 || GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(m_LastPurgeTick_U64, now), 1000) > 500) {
        m_LastPurgeTick_U64 = now != 0 ? now : 1;
        Hold hold(m_pListLock);
        for (CListNode<CLIP_HANDLER_PERCENT*>* node = m_pTracked->GetHead(); node != nullptr;) {
            // The successor is fetched before Remove, after which the node can no longer be relied
            // on.
            CListNode<CLIP_HANDLER_PERCENT*>* next = node->pNext;
            CLIP_HANDLER_PERCENT* record = node->Value;
            const unsigned long long idleMs =
                GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(record->lastQueryTick, now), 1000);
            // A record goes after 3 seconds without a query, or after 1 second when it has reached
            // 100. One at 100 last queried 1500 ms ago is dropped, one at 50 is kept.
            if (idleMs > 3000 || (record->percent >= 100 && idleMs > 1000)) {
                m_pTracked->Remove(node);
                m_pFreePercent->Enqueue(record);
            }
            node = next;
        }
    }
    {
        Hold hold(m_pListLock);
        m_pTracked->Sort(&CompareForPercentByTimeLastSent);
    }
    // Percent queries are sent without the list's lock; the walk picks the
    // next record under it each time.
    CListNode<CLIP_HANDLER_PERCENT*>* node;
    {
        Hold hold(m_pListLock);
        node = m_pTracked->GetHead();
    }
    while (node != nullptr) {
        std::uint16_t sequence;
        std::uint8_t essence;
        std::uint32_t outstanding;
        {
            // The count is copied under m_pLock and that lock released before the list's lock is
            // taken, so the two are not nested here.
            Hold hold(m_pLock);
            outstanding = m_OutstandingPercent_U32;
        }
        {
            Hold hold(m_pListLock);
            CLIP_HANDLER_PERCENT* record = node->Value;
            if (record->percent >= 100) {
                // A finished record needs no further query. Marking it as just sent moves it to
                // the back at the next sort, and the walk goes on to the next one.
                record->lastSentTick = Now();
                node = node->pNext;
                continue;
            }
            // At most two queries are open at once. Starting from 0, the first two passes send one
            // each and the third sees 2 and stops.
            if (outstanding > 1)
                return;
            // The list is sorted by send time, so when this record was asked for within the last
            // 600 ms, those behind it were too, and the walk can end. A tick of 0, never sent, is
            // due at once.
            if (record->lastSentTick != 0 &&
                GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(record->lastSentTick, Now()), 1000) <= 600)
                return;
            sequence = record->sequence;
            essence = record->essence;
        }
        // Bytes 1 and 2 are left for the ticket, which SendClipOperation fills in; the sequence
        // follows in the PC's order and is swapped there.
        unsigned char query[6] = {11, 0, 0, 0, 0, essence};
        PutLe16(query + 3, sequence);
        // The list's lock is not held here, since sending takes m_pLock. After a refusal the send
        // tick stays unchanged, so this record is again among the first next time.
        if (SendClipOperation(query) != Posted)
            return;
        Hold hold(m_pListLock);
        node->Value->lastSentTick = Now();
        node = node->pNext;
    }
}

// ---------------------------------------------------------------- area access

unsigned short CBrzClipHandler::GetMaxNbSeq()
{
    if (m_pArea == nullptr)
        return 0;
    // The first two bytes of the clip area, high byte first, or 0 without a window. They are
    // copied out because Be16 does not take a volatile pointer. GetCurrentNbSeq does the same with
    // the next two.
    const unsigned char bytes[2] = {m_pArea[0], m_pArea[1]};
    return Be16(bytes);
}

unsigned short CBrzClipHandler::GetCurrentNbSeq()
{
    if (m_pArea == nullptr)
        return 0;
    const unsigned char bytes[2] = {m_pArea[2], m_pArea[3]};
    return Be16(bytes);
}

// Returns a pointer straight into the shared window, not a copy, so reads and writes through it go
// to the shared RAM. Null without a window or for an index of DbStateCount or more.
volatile GBEDBOPERATIONSTATE* CBrzClipHandler::GbeGetDbOperationState(unsigned index)
{
    if (m_pWindow == nullptr || index >= DbStateCount)
        return nullptr;
    return reinterpret_cast<volatile GBEDBOPERATIONSTATE*>(m_pWindow + DbStatesOffset + sizeof(GBEDBOPERATIONSTATE) * index);
}

int CBrzClipHandler::GbeSetDbOperationState(unsigned index, GBEDBOPERATIONSTATE* state)
{
    volatile GBEDBOPERATIONSTATE* entry = GbeGetDbOperationState(index);
    if (entry == nullptr || state == nullptr)
        return -1;
    // Copied field by field, as a structure's implicit assignment does not work on a volatile
    // target. The values go in as given, without a byte swap.
    entry->f0 = state->f0;
    entry->f4 = state->f4;
    entry->f8 = state->f8;
    return 0;
}

// ---------------------------------------------------------------- debug screen

void CBrzClipHandler::ResetDebugInfos()
{
    Hold hold(m_pLock);
    const std::uint32_t makes = m_Stats.pendingMakes;
    const std::uint32_t updates = m_Stats.pendingUpdates;
    const std::uint32_t deletes = m_Stats.pendingDeletes;
    m_Stats = Statistics{};
    m_Stats.pendingMakes = makes;
    m_Stats.pendingUpdates = updates;
    m_Stats.pendingDeletes = deletes;
}

void CBrzClipHandler::v_key(unsigned short key)
{
    if (key == 'R' || key == 'r')
        ResetDebugInfos();
}

// Draws the handler's state. Labels are drawn only on a full redraw and the values each time,
// left-aligned in fixed-width fields so that a shorter number covers the rest of a longer one. The
// digits in the label rows mark those fields.
void CBrzClipHandler::v_debugScreen(bool full)
{
    CScreen& screen = CScreen::getInstance();
    screen.virtualScreenOn();
    const std::uint8_t labels = CScreen::color(3, 0);
    const std::uint8_t values = CScreen::color(14, 0);
    const std::uint8_t refusals = CScreen::color(12, 0);
    if (full) {
        screen.clear(2, 1, 25, CScreen::Columns, labels);
        const char* rows[] = {
            "Requests posted 1234567890                Pending response Y",
            "Get response requests        1234567890   # responses returned      1234567890",
            "Requests refused (FIFO full) 1234567890   Latest refused operation  123",
            "# COMRAM access errors       123456789",
            "Buffer to uCode free space   123456789    Read 123456789      Write 123456789",
            "Buffer to PC    free space   123456789    Read 123456789      Write 123456789",
            "Operation                    # requests   # responses   # errors    Last error",
            "                 Refusals -> #            Longest (ms)  Latest (ms) Current (ms)",
        };
        for (int i = 0; i < 8; ++i)
            screen.say(static_cast<short>(2 + i), 1, rows[i], labels);
        // The empty names stand for rows 11, 13 and 15, which show the refusals of the kind above
        // them and get their label from the lambda further down.
        const char* names[] = {"Make", nullptr, "Update", nullptr, "Delete", nullptr, "Recycle", "Record pool flush",
                               "Check sequence", "Finished", "Percent", "Get db first", "Get db next",
                               "Make   from uCode", "Update from uCode", "Delete from uCode"};
        for (int i = 0; i < 16; ++i)
            if (names[i] != nullptr)
                screen.say(static_cast<short>(10 + i), 1, names[i], labels);
    }
    Statistics s;
    unsigned requestFree, returnFree, ucRead, pcWrite, pcRead, ucWrite;
    {
        // Everything shown is copied in one go, so the figures belong together, and the drawing
        // happens after the lock is released so that senders need not wait for the screen.
        Hold hold(m_pLock);
        s = m_Stats;
        requestFree = RequestFree();
        returnFree = ReturnFree();
        ucRead = m_UcRead_U16;
        pcWrite = m_PcWrite_U16;
        pcRead = m_PcRead_U16;
        ucWrite = m_UcWrite_U16;
    }
    auto l = [](std::uint32_t v) { return static_cast<long>(v); };
    screen.sayVar(2, 17, values, "%-10ld", l(s.requests));
    // Y while the return ring holds bytes not yet collected, judged by the positions last read
    // from the microcode. Records already copied into m_Batch do not count here.
    screen.sayVar(2, 60, values, "%c", pcRead != ucWrite ? 'Y' : 'N');
    screen.sayVar(3, 30, values, "%-10ld", l(s.getResults));
    screen.sayVar(3, 69, values, "%-10ld", l(s.parsed));
    screen.sayVar(4, 30, values, "%-10ld", l(s.refusals));
    screen.sayVar(4, 69, values, "%-3d", s.lastRefusedCode);
    screen.sayVar(5, 30, values, "%-9ld", l(s.accessErrors));
    screen.sayVar(6, 30, values, "%-9ld", static_cast<long>(requestFree));
    screen.sayVar(6, 48, values, "%-9d", ucRead);
    screen.sayVar(6, 69, values, "%-9d", pcWrite);
    screen.sayVar(7, 30, values, "%-9ld", static_cast<long>(returnFree));
    screen.sayVar(7, 48, values, "%-9d", pcRead);
    screen.sayVar(7, 69, values, "%-9d", ucWrite);
    auto operation = [&](short row, std::uint32_t requests, std::uint32_t answers, std::uint32_t errors,
                         std::uint32_t last) {
        screen.sayVar(row, 30, values, "%-10ld", l(requests));
        screen.sayVar(row, 43, values, "%-10ld", l(answers));
        screen.sayVar(row, 57, values, "%-10ld", l(errors));
        screen.sayVar(row, 69, values, "0x%08X", last);
    };
    // One refusal row: count, longest, latest and current blocked time in milliseconds. The
    // current time runs on from the first refusal and shows 0 when that kind is not blocked.
    auto refused = [&](short row, std::uint32_t count, std::uint32_t longest, std::uint32_t latest,
                       std::uint64_t since) {
        screen.say(row, 21, "Refusals", refusals);
        screen.sayVar(row, 30, refusals, "%-10ld", l(count));
        screen.sayVar(row, 43, refusals, "%-10ld", l(longest));
        screen.sayVar(row, 57, refusals, "%-10ld", l(latest));
        screen.sayVar(row, 69, refusals, "%-10ld", since != 0 ? l(ElapsedMs(since)) : 0L);
    };
    operation(10, s.makes, s.makeAnswers, s.makeErrors, s.makeLastError);
    refused(11, s.makeRefusals, s.makeBlockedMaxMs, s.makeBlockedMs, s.makeBlockedTick);
    operation(12, s.updates, s.updateAnswers, s.updateErrors, s.updateLastError);
    refused(13, s.updateRefusals, s.updateBlockedMaxMs, s.updateBlockedMs, s.updateBlockedTick);
    operation(14, s.deletes, s.deleteAnswers, s.deleteErrors, s.deleteLastError);
    refused(15, s.deleteRefusals, s.deleteBlockedMaxMs, s.deleteBlockedMs, s.deleteBlockedTick);
    operation(16, s.recycles, s.recycleAnswers, s.recycleErrors, s.recycleLastError);
    operation(17, s.flushes, s.flushAnswers, s.flushErrors, s.flushLastError);
    operation(18, s.checks, s.checkAnswers, s.checkErrors, s.checkLastError);
    screen.sayVar(19, 43, values, "%-10ld", l(s.finished));
    screen.sayVar(19, 57, values, "%-10ld", l(s.finishedErrors));
    screen.sayVar(19, 69, values, "0x%08X", s.finishedLastError);
    screen.sayVar(20, 30, values, "%-10ld", l(s.percentRequests));
    screen.sayVar(20, 43, values, "%-10ld", l(s.percentAnswers));
    screen.sayVar(21, 30, values, "%-10ld", l(s.getFirst));
    screen.sayVar(22, 30, values, "%-10ld", l(s.getNext));
    screen.sayVar(22, 43, values, "%-10ld", l(s.dbElements));
    screen.sayVar(23, 30, values, "%-10ld", l(s.makeNotices));
    screen.sayVar(24, 30, values, "%-10ld", l(s.updateNotices));
    screen.sayVar(25, 30, values, "%-10ld", l(s.deleteNotices));
    screen.setColor(7, 0);
    screen.virtualScreenOff();
}
