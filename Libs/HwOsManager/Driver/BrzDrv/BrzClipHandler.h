#pragma once
// The PC side of the microcode's clip operation area: two byte rings of
// 1,144 bytes in the shared RAM window (requests to the microcode, results
// and notifications back), each side publishing its ring indexes in a
// lock-protected register pair. The handler tickets and posts requests under
// an admission rule, collects results in batches and hands them on one at a
// time, and tracks the progress of up to 256 sequences for the application.
#include "CQueue.h"
#include "GbeDbOperationState.h"

#include <CList.h>
#include <Debug.h>
#include <HwOsBase/ComRam.h>
#include <UcodeApiSharedRamRecords.h>

#include <atomic>
#include <cstdint>

#pragma pack(push, 1)
// A percent answer (result code 12), and the application's progress query.
struct CLIP_HANDLER_RETURN_PERCENT {
    std::uint8_t code;
    std::uint16_t ticket;
    std::uint16_t sequence;
    std::uint32_t value;
    std::uint8_t percent;
    std::uint8_t essence;
};
// One tracked sequence.
struct CLIP_HANDLER_PERCENT {
    std::uint16_t sequence;
    std::uint64_t lastQueryTick;
    std::uint64_t lastSentTick; // 0: never asked
    std::uint8_t essence;
    std::uint8_t percent;       // 100: finished
    std::uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(CLIP_HANDLER_RETURN_PERCENT) == 11);
static_assert(sizeof(CLIP_HANDLER_PERCENT) == 24);


class CBrzClipHandler : public CDebug {
public:
    static constexpr std::size_t AreaOffset = 0x33E4;
    static constexpr std::size_t NextAreaOffset = 0x3CE4;
    static constexpr std::size_t DbStatesOffset = 0x4040;
    static constexpr unsigned DbStateCount = 26;
    static constexpr unsigned RingSize = 1144;
    static constexpr unsigned PcRegisters = 4;     // offsets in the area
    static constexpr unsigned UcodeRegisters = 10;
    static constexpr unsigned ReturnRing = 16;
    static constexpr unsigned RequestRing = 1160;
    static constexpr unsigned MaxData = 1024;
    static constexpr unsigned MaxRequest = 12 + MaxData;
    static constexpr unsigned TicketCount = 4096;
    static constexpr std::uint16_t FirstTicket = 256;
    static constexpr unsigned TrackedCount = 256;
    static constexpr unsigned LogChannel = 222;

    // Results of SendClipOperation and GetClipOperationResult.
    enum : int { Posted = 0, NothingPending = 1, Refused = 2, BadRequest = 4, TooSmall = 5, ShutDownResult = 6 };

    struct Statistics {
        std::uint32_t requests, getResults, parsed;
        std::uint32_t getFirst, getNext, makes, updates, deletes, recycles;
        std::uint32_t pendingMakes, pendingUpdates, pendingDeletes; // not cleared by a reset
        std::uint32_t flushes, checks;
        std::uint32_t makeAnswers, updateAnswers, deleteAnswers, recycleAnswers, flushAnswers, checkAnswers;
        std::uint32_t makeErrors, updateErrors, deleteErrors, recycleErrors, flushErrors, checkErrors;
        std::uint32_t makeLastError, updateLastError, deleteLastError, recycleLastError, checkLastError;
        std::uint32_t makeRefusals, updateRefusals, deleteRefusals;
        std::uint32_t flushLastError;
        std::uint32_t percentRequests, percentAnswers, dbElements;
        std::uint32_t finished, finishedErrors, finishedLastError;
        std::uint32_t refusals;
        std::uint32_t makeNotices, updateNotices, deleteNotices;
        std::uint64_t makeBlockedTick, updateBlockedTick, deleteBlockedTick; // 0: not blocked
        std::uint32_t makeBlockedMs, updateBlockedMs, deleteBlockedMs;
        std::uint32_t makeBlockedMaxMs, updateBlockedMaxMs, deleteBlockedMaxMs;
        std::uint8_t lastRefusedCode;
        std::uint32_t accessErrors;
    };

    static CBrzClipHandler* S_mpBrzClipHandlerInstance_O;
    static std::uint32_t maxUpdateExecTime_U32;

    CBrzClipHandler();
    ~CBrzClipHandler() override;
    CBrzClipHandler(const CBrzClipHandler&) = delete;
    CBrzClipHandler& operator=(const CBrzClipHandler&) = delete;

    void Init(_MMAP_COMRAM volatile* window);
    int SendClipOperation(void* request);
    int GetClipOperationResult(void* out, unsigned len);
    int GetClipOperationResult(unsigned char& code, void* out, unsigned len);
    void BgTask();
    void GetSeqPercent(CLIP_HANDLER_RETURN_PERCENT* query);
    void SetSeqPercent(CLIP_HANDLER_RETURN_PERCENT* answer);
    void Shutdown() { m_ShutDown_U32.store(1); }
    bool IsShutDown() const { return m_ShutDown_U32.load() != 0 || m_pArea == nullptr; }
    unsigned short GetMaxNbSeq();
    unsigned short GetCurrentNbSeq();
    volatile GBEDBOPERATIONSTATE* GbeGetDbOperationState(unsigned index);
    int GbeSetDbOperationState(unsigned index, GBEDBOPERATIONSTATE* state);
    bool CanIPostInMailbox(unsigned size) const;
    bool IsRequestAccepted(void* request) const;
    static int GetRequestDataSize(void* request);
    int PostInMailbox(unsigned char* bytes, unsigned size);
    // The register pair at `offset` from the window's start.
    int ReadRegisters(unsigned offset, PROTECTED_REGISTERS* out);
    int WriteRegisters(unsigned offset, PROTECTED_REGISTERS* in);
    int ReadStable_16(unsigned offset, unsigned short* out);
    void ProcessRTSendCmd() {}
    void ProcessClocked() {}
    void ResetDebugInfos();
    void v_key(unsigned short key) override;
    void v_debugScreen(bool full) override;
    static int CompareForPercentBySequence(const void* a, const void* b);
    static int CompareForPercentByTimeLastSent(const void* a, const void* b);

    const Statistics& Stats() const { return m_Stats; }
    std::uint32_t OutstandingPercentQueries() const { return m_OutstandingPercent_U32; }
    std::uint32_t TrackedSequences() const { return m_pTracked->GetCount(); }
    std::uint32_t FreeTickets() const { return m_pTickets->Count(); }
    std::uint32_t LongestSendUs() const { return m_MaxSendUs_U32.load(); }
    std::uint32_t LongestCollectUs() const { return m_MaxCollectUs_U32.load(); }

private:
    struct Hold {
        explicit Hold(CCriticalSection* lock) : m_Lock(lock) { CritSectEnter(m_Lock); }
        ~Hold() { CritSectLeave(m_Lock); }
        CCriticalSection* m_Lock;
    };
    volatile std::uint8_t* Window() const { return m_pWindow; }
    static unsigned Used(unsigned write, unsigned read) { return (write + RingSize - read) % RingSize; }
    unsigned RequestFree() const { return RingSize - Used(m_PcWrite_U16, m_UcRead_U16); }
    unsigned ReturnFree() const { return RingSize - Used(m_UcWrite_U16, m_PcRead_U16); }
    void PublishPcRegisters();
    void AdoptUcodeRegisters();
    void Refuse(std::uint8_t code);
    void Unblock(std::uint64_t& blockedTick, std::uint32_t& latest, std::uint32_t& longest);
    // One record of the batch: true when the call ends with it (result set).
    bool ParseRecord(unsigned char* out, unsigned len, int& result);
    void DropBatch(const char* why, unsigned code, unsigned size);
    void ReturnTicket(const unsigned char* at);
    void Deliver(const unsigned char* record, unsigned size, unsigned char* out, unsigned len, int& result);
    void Log(unsigned criticity, unsigned code, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    std::uint64_t Now() const;
    std::uint32_t ElapsedUs(std::uint64_t start) const;
    std::uint32_t ElapsedMs(std::uint64_t start) const;

    CCriticalSection* m_pLock = nullptr;
    volatile std::uint8_t* m_pWindow = nullptr;
    volatile std::uint8_t* m_pArea = nullptr;
    volatile std::uint8_t* m_pNextArea = nullptr;
    // Read by any caller without the lock.
    std::atomic<std::uint32_t> m_ShutDown_U32{0};
    std::uint16_t m_UcWrite_U16 = 0; // microcode's write index in the return ring
    std::uint16_t m_PcRead_U16 = 0;  // PC's read index in the return ring
    std::uint16_t m_UcRead_U16 = 0;  // microcode's read index in the request ring
    std::uint16_t m_PcWrite_U16 = 0; // PC's write index in the request ring
    std::uint32_t m_BatchLength_U32 = 0;
    std::uint32_t m_ParsePosition_U32 = 0;
    CQueue<unsigned short>* m_pTickets = nullptr;
    // The longest durations are checked after the lock is left.
    std::atomic<std::uint32_t> m_MaxSendUs_U32{0};
    std::atomic<std::uint32_t> m_MaxCollectUs_U32{0};
    CQueue<CLIP_HANDLER_PERCENT*>* m_pFreePercent = nullptr;
    CList<CLIP_HANDLER_PERCENT*>* m_pTracked = nullptr;
    CCriticalSection* m_pListLock = nullptr; // the tracked list's lock
    CLIP_HANDLER_PERCENT* m_pPercentRecords = nullptr;
    std::uint32_t m_OutstandingPercent_U32 = 0;
    std::uint64_t m_LastPurgeTick_U64 = 0;
    unsigned char m_Batch[RingSize] = {};
    unsigned char m_Work[MaxRequest] = {};
    Statistics m_Stats{};
};
