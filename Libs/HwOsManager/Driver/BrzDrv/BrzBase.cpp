// The synchronous mailbox exchange and the module list.
#include "BrzBase.h"
#include "GivenUpPosts.h"

#include <ComramDriverApi.h>
#include <NqzTimer.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <atomic>
#include <cstring>

namespace {
std::atomic<cBrzBase::VideoLineSource> g_videoLineSource{nullptr};
}

cBrzBase* cBrzBase::pFst = nullptr;
// Serves as the next instance number and as the test for first and last module. Numbers can
// repeat: build two modules (0 and 1), destroy the first, and the next one is 1 again.
std::uint16_t cBrzBase::NbInst = 0;
cBuf<unsigned short>* cBrzBase::pErrBuff = nullptr;
cBuf<unsigned short>* cBrzBase::pCmdSend = nullptr;
std::uint32_t cBrzBase::NbCmdSnd = 0;
std::uint8_t cBrzBase::Ver[6] = {};
std::uint16_t cBrzBase::Info = 0;
volatile std::uint8_t* cBrzBase::pInfDiv = nullptr;
CTscTimer* cBrzBase::m_pTimer = nullptr;
// The tables have 256 entries, so a command byte is always a valid index.
std::uint32_t cBrzBase::S_mpCommandsProcessCounter_U32[256] = {};
std::uint32_t cBrzBase::S_mpCommandsProcessTime_U32[256] = {};
std::uint32_t cBrzBase::S_mpCommandsProcessTimeMax_U32[256] = {};
std::int16_t cBrzBase::S_mpCommandsProcessTimeMaxLine_S16[256] = {};
std::uint32_t cBrzBase::S_mCommandsGlobalProcessTime_U32 = 0;
std::uint32_t cBrzBase::S_mCommandsGlobalProcessTimeMax_U32 = 0;
std::uint32_t cBrzBase::S_mCommandsPerItTask_U32 = 0;
std::uint32_t cBrzBase::S_mCommandsMaxPerItTask_U32 = 0;

namespace {

constexpr std::uint16_t RingCapacity = 8;
constexpr unsigned CalibrationMs = 2000;

// Returns null without a front end or when it reports an error; the modules then find no window
// and stay inert. The const_cast only strips volatile for the void pointer.
void* FrontEndWindow()
{
    ComramDriverApi* comram = GL_FeskoInterface_X.pComramDriverApi_O;
    if (comram == nullptr)
        return nullptr;
    _MMAP_COMRAM volatile* window = nullptr;
    if (comram->GetComramPointer(0, &window) != 0)
        return nullptr;
    return const_cast<_MMAP_COMRAM*>(window);
}

} // namespace

// A given address takes precedence. The front end is asked just once, at construction, so one
// installed later does not reach modules that already exist.
CBrzCommunicator::CBrzCommunicator(void* address)
    : m_comRam(static_cast<_MMAP_COMRAM*>(address != nullptr ? address : FrontEndWindow()))
{
}

cBrzBase::cBrzBase() : CBrzCommunicator(nullptr), m_instance(NbInst)
{
    if (!HasWindow())
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(
            ErrorChannel, 1, 0, 0, 0, "[BrzDrv] Inst[%03u] no shared RAM window, module inert\r\n", m_instance);
    // The first module creates what all modules share. The rings come before GetVersion because
    // SendCmd writes to them, and would skip those records while they are null.
    if (NbInst == 0) {
        pErrBuff = new cBuf<unsigned short>(RingCapacity);
        pCmdSend = new cBuf<unsigned short>(RingCapacity);
        std::memset(Ver, 0, sizeof Ver);
        m_pTimer = new CTscTimer(CalibrationMs);
        m_pTimer->reset(0);
        if (HasWindow()) {
            GetVersion();
            Info = 0;
            GetInfo();
            pInfDiv = Mailbox() + InfoBlockOffset;
        } else {
            Info = 0;
        }
    }
    // New modules go to the front, so passes visit them in reverse order of construction: A, B, C
    // is walked as C, B, A. The links are plain pointers, so modules must not come or go while a
    // pass walks the list.
    m_next = pFst;
    if (pFst != nullptr)
        pFst->m_prev = this;
    pFst = this;
    ++NbInst;
}

cBrzBase::~cBrzBase()
{
    if (NbInst == 0)
        LogFault("~cBrzBase", __LINE__);
    // Without a predecessor the module is either the head or not in the list; the second test
    // keeps pFst intact in the latter case.
    if (m_prev != nullptr)
        m_prev->m_next = m_next;
    else if (pFst == this)
        pFst = m_next;
    if (m_next != nullptr)
        m_next->m_prev = m_prev;
    m_prev = m_next = nullptr;
    const std::uint16_t before = NbInst;
    // At zero the count is not lowered, as the 16-bit value would wrap to 65,535. The shared
    // objects are freed only on the step from 1 to 0.
    if (NbInst != 0)
        --NbInst;
    if (before == 1) {
        delete m_pTimer;
        delete pErrBuff;
        delete pCmdSend;
        m_pTimer = nullptr;
        pErrBuff = nullptr;
        pCmdSend = nullptr;
    }
}

void cBrzBase::LogFault(const char* function, int line)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(ErrorChannel, 1, 0, 1, 1, "%s (%s - line %d)", "BrzDrv",
                                                             function, line);
}

void cBrzBase::LogConstruction(const char* className, int unit) const
{
    auto& source = CSysLogServer::GetInstance().mTavrolixSource;
    if (unit < 0)
        source.LogMessage(LogChannel, 1, 0, 0, 0, "[BrzDrv] Inst[%03u] Module[%s]", m_instance, className);
    else
        source.LogMessage(LogChannel, 1, 0, 0, 0, "[BrzDrv] Inst[%03u] Module[%s] Nm[%03d]", m_instance, className,
                          unit);
}

void cBrzBase::SetVideoLineSource(VideoLineSource source) { g_videoLineSource.store(source, std::memory_order_release); }

// The time limit runs from the caller's start tick, so time spent since the post counts too. On a
// timeout it returns false, but status still receives the last byte read.
bool cBrzBase::AwaitFinalStatus(unsigned long long start, std::uint8_t& status) const
{
    volatile std::uint8_t* box = Mailbox();
    const unsigned long long limit = GL_NqzTimer_O.TimeToTick(MailboxTimeoutMs, 1000);
    for (;;) {
        // Two reads in a row go to Decide, which judges them as a pair together with the elapsed
        // time.
        const std::uint8_t first = box[1];
        const std::uint8_t second = box[1];
        const auto outcome = MailboxPoll::Decide(first, second, GL_NqzTimer_O.IsTimeElapsed(start, limit));
        if (outcome != MailboxPoll::Outcome::Again) {
            status = first;
            return outcome == MailboxPoll::Outcome::Final;
        }
    }
}

bool cBrzBase::ClaimMailbox() const
{
    std::uint8_t standing = 0;
    return ClaimMailbox(standing);
}

bool cBrzBase::ClaimMailbox(std::uint8_t& standing) const
{
    if (!HasWindow())
        return false;
    // Only a post given up earlier makes a claim wait. Its command may still be using the mailbox,
    // so new parameters must not be written over it yet.
    if (!CGivenUpPosts::Marked(0))
        return true;
    volatile std::uint8_t* box = Mailbox();
    const std::uint8_t first = box[1];
    const std::uint8_t second = box[1];
    // A first look without a deadline passes an already settled mailbox straight away. In that
    // case standing is not written.
    if (MailboxPoll::Decide(first, second, false) != MailboxPoll::Outcome::Final &&
        !AwaitFinalStatus(GL_NqzTimer_O.GetCurrentTick(), standing))
        return false;
    // Cleared only after a final status, so a failed claim leaves the mark and the next caller
    // waits again.
    CGivenUpPosts::Clear(0);
    return true;
}

void cBrzBase::RecordFailure(unsigned char cmd, std::uint8_t status)
{
    if (pErrBuff == nullptr)
        return;
    // Two ring entries per failure, told apart by their high byte: command 68 with status 0x80
    // writes 0x1044 and then 0x1180.
    pErrBuff->Write(static_cast<unsigned short>(0x1000 | cmd));
    pErrBuff->Write(static_cast<unsigned short>(0x1100 | status));
}

bool cBrzBase::SendCmd(unsigned char cmd, bool flag)
{
    if (!HasWindow())
        return false;
    // A command without parameters claims the mailbox here; one with them
    // did before it wrote them.
    std::uint8_t standing = 0;
    if (!ClaimMailbox(standing)) {
        RecordFailure(cmd, standing);
        return false;
    }
    volatile std::uint8_t* box = Mailbox();
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    box[0] = cmd;
    // Replaces the status left by the previous command before the doorbell rings, so polling
    // cannot take an old result for the new one.
    box[1] = 0x80;
    box[3] = flag ? 1 : 0;
    // Rung last, when command, status and flag are in place.
    box[DoorbellOffset] = 1;
    std::uint8_t status = 0;
    // A timeout marks the mailbox, which makes the next ClaimMailbox wait. If 0x80 is still
    // standing, it is recorded below as the failure status.
    if (!AwaitFinalStatus(start, status))
        CGivenUpPosts::Mark(0);
    if (status != 0)
        RecordFailure(cmd, status);
    ++NbCmdSnd;
    if (pCmdSend != nullptr)
        pCmdSend->Write(cmd);
    // Converted to microseconds. Failed and timed-out commands are counted too; one refused at the
    // claim has already returned.
    const unsigned long long elapsed =
        GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(start, GL_NqzTimer_O.GetCurrentTick()), 1000000);
    ++S_mpCommandsProcessCounter_U32[cmd];
    S_mpCommandsProcessTime_U32[cmd] = static_cast<std::uint32_t>(elapsed);
    S_mCommandsGlobalProcessTime_U32 += static_cast<std::uint32_t>(elapsed);
    ++S_mCommandsPerItTask_U32;
    if (elapsed > 0xFFFFFFFFull || elapsed > S_mpCommandsProcessTimeMax_U32[cmd]) {
        S_mpCommandsProcessTimeMax_U32[cmd] = static_cast<std::uint32_t>(elapsed);
        // The video line is sampled only for a new maximum, so it tells where on the screen the
        // slowest run ended.
        const VideoLineSource source = g_videoLineSource.load(std::memory_order_acquire);
        S_mpCommandsProcessTimeMaxLine_S16[cmd] = static_cast<std::int16_t>(source != nullptr ? source() : 0);
    }
    return status == 0;
}

int cBrzBase::GetVersion()
{
    if (!SendCmd(1, true))
        return 0;
    // The reply starts at mailbox byte 4. After a failed command Ver keeps its earlier content,
    // zeros for the first module.
    for (int i = 0; i < 6; ++i)
        Ver[i] = Mailbox()[4 + i];
    return 1;
}

std::uint16_t cBrzBase::GetInfo()
{
    if (!SendCmd(4, true))
        return 0;
    volatile std::uint8_t* box = Mailbox();
    // Low byte first: 0x34 then 0x12 gives 0x1234. A failed command returns 0 but leaves Info as
    // it was.
    Info = static_cast<std::uint16_t>(box[4] | (box[5] << 8));
    return Info;
}

bool cBrzBase::CheckVersion()
{
    // True from 16.22 upwards: 16.21 fails, 17.0 passes, and the all-zero version of a failed read
    // fails.
    return Ver[0] > 16 || (Ver[0] == 16 && Ver[1] > 21);
}

bool cBrzBase::IsRegistered(const cBrzBase* module) const
{
    // Compares addresses without dereferencing the argument, so a pointer to a module already gone
    // can be asked about.
    for (const cBrzBase* m = pFst; m != nullptr; m = m->m_next)
        if (m == module)
            return true;
    return false;
}

void cBrzBase::ItSendAllCmd()
{
    if (gpMeasure != nullptr)
        gpMeasure->startInInt("cBrzBase::ItSendAll");
    // SendCmd adds to both totals, so they are reset before the walk and compared with the maxima
    // after it.
    S_mCommandsGlobalProcessTime_U32 = 0;
    S_mCommandsPerItTask_U32 = 0;
    if (pFst != nullptr) {
        for (cBrzBase* m = pFst; m != nullptr; m = m->m_next)
            m->ItSendMdlCmd();
        if (S_mCommandsPerItTask_U32 > S_mCommandsMaxPerItTask_U32)
            S_mCommandsMaxPerItTask_U32 = S_mCommandsPerItTask_U32;
        if (S_mCommandsGlobalProcessTime_U32 > S_mCommandsGlobalProcessTimeMax_U32)
            S_mCommandsGlobalProcessTimeMax_U32 = S_mCommandsGlobalProcessTime_U32;
    }
    if (gpMeasure != nullptr)
        gpMeasure->endInInt();
}

void cBrzBase::ItGrabAllInf()
{
    if (gpMeasure != nullptr)
        gpMeasure->startInInt("cBrzBase::ItGrabAllInf");
    for (cBrzBase* m = pFst; m != nullptr; m = m->m_next)
        m->ItGrabMdlInf();
    if (gpMeasure != nullptr)
        gpMeasure->endInInt();
}

void cBrzBase::AllBgTask()
{
    static std::uint32_t lastNbInstances_U32 = 0;
    if (gpMeasure != nullptr)
        gpMeasure->startBkg("cBrzBase::AllBgTask", false);
    // The static remembers the last count reported, so the log gets a line only when the number of
    // modules has changed.
    if (NbInst != lastNbInstances_U32) {
        lastNbInstances_U32 = NbInst;
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, 0, 0, 0,
                                                                 "[BrzDrv-AllBgTask] NbModules[%d]", NbInst);
    }
    for (cBrzBase* m = pFst; m != nullptr; m = m->m_next)
        m->MdlBgTask();
    if (gpMeasure != nullptr)
        gpMeasure->endBkg();
}
