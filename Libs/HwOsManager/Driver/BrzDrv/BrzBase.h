#pragma once
// The microcode command mailbox and the module framework every microcode
// module derives from: the shared RAM window, the process-wide module list
// the hub walks every field, the sent and failed command rings and the
// per-command timing statistics.
#include "cBuf.h"

#include <HwOsBase/ComRam.h>

#include <cstdint>

class CTscTimer;

class CBrzCommunicator {
public:
    // Null asks the shared RAM front end for the window of device 0.
    explicit CBrzCommunicator(void* address = nullptr);
    ~CBrzCommunicator() = default;
    void SetComRamAddress(void* address) { m_comRam = static_cast<_MMAP_COMRAM*>(address); }
    _MMAP_COMRAM* ComRam() const { return m_comRam; }

private:
    _MMAP_COMRAM* m_comRam;
};

// One poll of the mailbox status: two reads in a row, and whether the time
// is up. Final when both reads agree on a value that is not work in progress.
struct MailboxPoll {
    enum class Outcome { Again, Final, TimedOut };
    static Outcome Decide(std::uint8_t first, std::uint8_t second, bool elapsed)
    {
        if (first == second && first != 0x80 && first != 0xFF)
            return Outcome::Final;
        return elapsed ? Outcome::TimedOut : Outcome::Again;
    }
};

class cBrzBase : public CBrzCommunicator {
public:
    // The microcode's answer limit of a mailbox command: 100 ms. A build with
    // the thread checker (tests only, never a server) runs every thread, the
    // simulated microcode's among them, several times slower, and waits its
    // limit ten times as long; the tests read the limit here.
#if defined(__SANITIZE_THREAD__)
    static constexpr std::uint32_t MailboxTimeoutMs = 1000;
#else
    static constexpr std::uint32_t MailboxTimeoutMs = 100;
#endif
    static constexpr std::size_t DoorbellOffset = 0x7FFF;
    static constexpr std::size_t InfoBlockOffset = 0x100;
    static constexpr unsigned LogChannel = 65;
    static constexpr unsigned ErrorChannel = 185;

    cBrzBase();
    virtual ~cBrzBase();
    cBrzBase(const cBrzBase&) = delete;
    cBrzBase& operator=(const cBrzBase&) = delete;

    virtual void ItSendMdlCmd() {}
    virtual void MdlBgTask() {}
    virtual void ItGrabMdlInf() {}

    bool SendCmd(unsigned char cmd, bool flag);
    int GetVersion();
    std::uint16_t GetInfo();
    static bool CheckVersion();
    bool IsRegistered(const cBrzBase* module) const;
    // False when the front end gave no window: the module stays inert.
    bool HasWindow() const { return ComRam() != nullptr; }
    std::uint32_t InstanceNumber() const { return m_instance; }

    // Where a new maximum processing time records the video line it ended
    // at (the hub installs its genlock's vertical counter); null records 0.
    using VideoLineSource = int (*)();
    static void SetVideoLineSource(VideoLineSource source);

    static void ItSendAllCmd();
    static void ItGrabAllInf();
    static void AllBgTask();

    // Byte access to the window for the modules' parameters and answers.
    volatile std::uint8_t* Mailbox() const { return reinterpret_cast<volatile std::uint8_t*>(ComRam()); }

    static cBrzBase* pFst;
    static std::uint16_t NbInst;
    static cBuf<unsigned short>* pErrBuff;
    static cBuf<unsigned short>* pCmdSend;
    static std::uint32_t NbCmdSnd;
    static std::uint8_t Ver[6];
    static std::uint16_t Info;
    static volatile std::uint8_t* pInfDiv;
    static CTscTimer* m_pTimer;

    static std::uint32_t S_mpCommandsProcessCounter_U32[256];
    static std::uint32_t S_mpCommandsProcessTime_U32[256];
    static std::uint32_t S_mpCommandsProcessTimeMax_U32[256];
    static std::int16_t S_mpCommandsProcessTimeMaxLine_S16[256];
    static std::uint32_t S_mCommandsGlobalProcessTime_U32;
    static std::uint32_t S_mCommandsGlobalProcessTimeMax_U32;
    static std::uint32_t S_mCommandsPerItTask_U32;
    static std::uint32_t S_mCommandsMaxPerItTask_U32;

protected:
    // Parameters in the PC's byte order from a mailbox offset.
    void Put8(std::size_t offset, std::uint8_t v) const { Mailbox()[offset] = v; }
    void Put16(std::size_t offset, std::uint16_t v) const
    {
        Mailbox()[offset] = static_cast<std::uint8_t>(v);
        Mailbox()[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void Put32(std::size_t offset, std::uint32_t v) const
    {
        for (unsigned i = 0; i < 4; ++i)
            Mailbox()[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Before a command's parameters go into the mailbox: while a post given
    // up on it may still be taken or answered by the microcode, waits for its
    // status to be final, as the exchange waits for its answer and for as
    // long. False (nothing may be written then, and the command is not sent)
    // when it is not, or without a window.
    bool ClaimMailbox() const;
    // A numbered unit's command: claims the mailbox and writes the unit
    // number at 4; false (nothing touched) for a unit beyond the microcode's
    // range, without a window or when the mailbox could not be claimed.
    bool BeginUnit(std::uint8_t num, unsigned maxUnit) const
    {
        if (num > maxUnit || !ClaimMailbox())
            return false;
        Put8(4, num);
        return true;
    }
    // "%s (%s - line %d)" on channel 185 for a fault met in a function.
    static void LogFault(const char* function, int line);

    // The module's construction line on channel 65; unit < 0 for modules
    // without a unit number.
    void LogConstruction(const char* className, int unit = -1) const;

private:
    // The exchange's wait on the status from `start`: true with the final
    // status, false with the first read of the last poll once the time is up.
    bool AwaitFinalStatus(unsigned long long start, std::uint8_t& status) const;
    // The claim, with the status left standing when it fails.
    bool ClaimMailbox(std::uint8_t& standing) const;
    // A failed command in the error ring: 0x1000 | cmd, then 0x1100 | status.
    static void RecordFailure(unsigned char cmd, std::uint8_t status);

    cBrzBase* m_prev = nullptr;
    cBrzBase* m_next = nullptr;
    std::uint32_t m_instance = 0;
};
