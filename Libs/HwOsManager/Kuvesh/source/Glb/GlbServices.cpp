// The hub's services to the control application: the last lo-res frame of
// each recorder and the codec-module information received from the main
// board, the gigabit and global-module pass-through, facts about the control
// PC, the command timing log and the statistics resets.
#include "Glb.h"
#include "GlbScreenHelpers.h"
#include "GlbExchangeMessages.h"

#include <BrzDisk.h>
#include <BrzGbe.h>
#include <BrzGlb.h>
#include <Core/System/Os/RootedPath.h>
#include <DspUartDriverApi.h>
#include <FileHandle.h>
#include <GenlockDriverApi.h>
#include <HwOsBase/BrzToolBox.h>
#include <HwOsBase/GlobalIntLock.h>
#include <IoGlk.h>
#include <Monitoring.h>
#include <MorbHooks.h>
#include <MorbServer.h>
#include <ParameterStore/Config.h>
#include <SysLogServer.h>
#include <TimerManagerInterrupt.h>
#include <WzDriverApi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr const char* InfoIniPath = "/mnt/APPS/data/info.ini";
constexpr const char* TimingsPath = "/mnt/APPS/data/log/timings_uCode.log";
constexpr unsigned InfoLineSize = 512; // lines of up to 511 characters

// The configuration word of the remote-access agent in "snmp".
constexpr std::size_t MorbCfgModeOffset = 45718;
// Checks at build time that the word lies within the block's defined size. GetMorbCfgMode also
// checks the size really mapped, which may be smaller.
static_assert(MorbCfgModeOffset + sizeof(std::uint32_t) <= MORB_SNMP_SIZE);

void Log(unsigned channel, unsigned char criticity, const char* format, auto... args)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(channel, criticity, 0, 0, 0, format, args...);
}

// The value of the last line of "info.ini" holding `key`, read at column
// `column` (1-based). A line too short to reach that column holds no value.
// False when the file cannot be opened.
bool ReadInfoValue(const char* key, std::size_t column, auto&& take)
{
    // The "e" in the mode closes the descriptor when the process starts another program.
    std::FILE* file = std::fopen(Jvx::Os::RootedPath(InfoIniPath).c_str(), "re");
    if (file == nullptr)
        return false;
    char line[InfoLineSize];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const std::size_t length = std::strlen(line);
        const bool whole = length > 0 && line[length - 1] == '\n';
        // The key may stand anywhere in the line, and take runs for every line that matches, so a
        // later one overrides an earlier one. The length test keeps the pointer inside the text.
        // For "ExtendedMemory = 2048", column 18 is index 17, the digit 2, just after the 16
        // characters of the key and one blank.
        if (std::strstr(line, key) != nullptr && length >= column)
            take(line + column - 1);
        // The rest of an overlong line is not a line of its own.
        while (!whole && !std::feof(file)) {
            // Reads on to the line end, so that a key in the tail of a long line cannot match. A
            // last line without a line end normally has the end-of-file mark set already and skips
            // this loop; if it filled the buffer exactly, EOF ends the loop here.
            const int c = std::fgetc(file);
            if (c == '\n' || c == EOF)
                break;
        }
    }
    std::fclose(file);
    return true;
}

} // namespace

// ---- Lo-res frames ----------------------------------------------------------

int CGlb::RequestLastLoResFrame(unsigned mask)
{
    // The mask is sent most significant byte first, whatever the byte order of this machine:
    // 0x00000105 goes out as 00 00 01 05.
    const unsigned char payload[4] = {static_cast<unsigned char>(mask >> 24), static_cast<unsigned char>(mask >> 16),
                                      static_cast<unsigned char>(mask >> 8), static_cast<unsigned char>(mask)};
    // Returns 1 once Send has accepted the request, and 0 without an exchange or when Send
    // refuses. The frames themselves arrive later through OnLoResFrameReceived.
    return m_pUdpExchange_O != nullptr && m_pUdpExchange_O->Send(1, reinterpret_cast<const char*>(payload), sizeof payload) ? 1 : 0;
}

void CGlb::OnLoResFrameReceived(unsigned char* data, unsigned length, void* header, unsigned headerLength)
{
    GlbExchange::LoResHeader frame;
    // The recorder number comes from the received header and indexes both arrays without another
    // test here, so the decoding has to succeed first.
    if (GlbExchange::DecodeLoResHeader(data, length, header, headerLength, frame))
        GlbExchange::StoreLoResFrame(m_pLoResSlots_X[frame.recorder], m_LoResLock_U8[frame.recorder], frame, data);
}

// On success the recorder's lock stays taken and data points into the slot itself, not to a copy.
// The caller must call ReleaseLastLoResFrame when done with it; until then another call for the
// same recorder returns false. On failure the outputs are 0 and null, and there is nothing to
// release.
bool CGlb::GetLastLoResFrame(unsigned recorder, unsigned& frameId, unsigned& size, unsigned char*& data)
{
    frameId = 0;
    size = 0;
    data = nullptr;
    if (recorder >= LoResRecorders)
        return false;
    // In these locks 0 is free and 1 is taken. There is one attempt and no waiting, so the caller
    // simply tries again later.
    std::uint8_t expected = 0;
    if (!m_LoResLock_U8[recorder].compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return false; // being written
    GLB_LORES_SLOT& slot = m_pLoResSlots_X[recorder];
    // Frame number 0 marks a slot that holds no frame yet. The lock has to be given back before
    // leaving, because a caller that gets false will not release it.
    if (slot.FrameId_U32 == 0) {
        m_LoResLock_U8[recorder].store(0, std::memory_order_release);
        return false;
    }
    frameId = slot.FrameId_U32;
    size = slot.Size_U32;
    data = slot.Data_U8;
    return true;
}

void CGlb::ReleaseLastLoResFrame(unsigned recorder)
{
    if (recorder >= LoResRecorders)
        return;
    // Releasing a lock that is already free changes nothing. The lock does not record who took it,
    // so only a caller whose GetLastLoResFrame returned true may come here. The release order
    // makes its accesses to the slot complete before the next owner starts.
    std::uint8_t expected = 1;
    m_LoResLock_U8[recorder].compare_exchange_strong(expected, 0, std::memory_order_release);
}

bool CGlb::RegisterCallback(ThumbnailCallback callback)
{
    // There is room for one callback: a new registration replaces the earlier one.
    m_ThumbnailCallback = std::move(callback);
    return true;
}

int CGlb::TranscodeThumbnail(unsigned recorder, unsigned frameId, unsigned size, unsigned char* data)
{
    // The result is 0 both for refused input and after a transcode, so it tells the caller nothing
    // about success.
    if (size == 0 || data == nullptr || recorder >= LoResRecorders)
        return 0;
    Log(100, 3, "<%d>Received LoRes frame %X (%d bytes)", static_cast<int>(recorder), frameId, static_cast<int>(size));
    m_ThumbnailHandler.Transcode(recorder, frameId, size, data);
    return 0;
}

// ---- Codec-module information --------------------------------------------------

void CGlb::OnGv4InfoReceived(unsigned char* data, unsigned length, void*, unsigned)
{
    // The block is decoded into a local first. Bad data then leaves the stored information as it
    // was, and the lock is held only for one structure copy.
    GLB_GV4_INFO block;
    if (!GlbExchange::DecodeCodecInfo(data, length, block))
        return;
    // The reader never holds the lock for long: wait for it.
    std::uint8_t expected = 1;
    // This lock works the other way round from the lo-res ones: 1 is free and 0 is taken. A failed
    // exchange writes the value it saw into expected, so it must be set back to 1 before the next
    // try; left at 0, the exchange would match a taken lock and enter beside its owner.
    while (!m_Gv4InfoLock_U8.compare_exchange_weak(expected, 0, std::memory_order_acquire)) {
        expected = 1;
        std::this_thread::yield();
    }
    m_Gv4InfoIn_X = block;
    m_Gv4InfoLock_U8.store(1, std::memory_order_release);
}

// The reader never waits. If the lock is taken, it returns the information copied by an earlier
// call, so a result may be one update old but is never half written by the receiver. The output
// copy is read outside the lock, so calls must not overlap.
GLB_GV4_INFO CGlb::GetGv4Info()
{
    std::uint8_t expected = 1;
    // The strong form matters with a single attempt, because the weak one may fail even when the
    // lock is free.
    if (m_Gv4InfoLock_U8.compare_exchange_strong(expected, 0, std::memory_order_acquire)) {
        m_Gv4InfoOut_X = m_Gv4InfoIn_X;
        m_Gv4InfoLock_U8.store(1, std::memory_order_release);
    }
    return m_Gv4InfoOut_X;
}

// ---- Gigabit co-processor ------------------------------------------------------

int CGlb::GbeSendCommand(unsigned timeLimitMs, GBEPCUCCMD command, unsigned inputLength, void* input,
                         unsigned outputSize, void* output)
{
    // Commands 0 to 9 are accepted. The cast to unsigned also turns a negative value into a large
    // one that is refused. An input length without an input buffer is refused too, while the
    // output pair is passed on as it is.
    if (m_pBrzGbe_O == nullptr || static_cast<unsigned>(command) > 9 || (inputLength != 0 && input == nullptr))
        return CGlb::GbeRefused;
    // Starts at 0, which is also the value for PAL, so without a parameter store the 20 ms field
    // is assumed.
    unsigned standard = 0;
    if (const CConfig* config = GL_pConfig_O)
        config->GetParamValue(CFG_PARAM_VIDEO_STANDARD, standard);
    const bool pal = standard == 0;
    // The co-processor counts its time limit in video fields. A PAL field lasts 20 ms; for the
    // other standards 16 ms stands in for the field time. 100 ms thus becomes 5 fields in PAL and
    // 6 otherwise.
    unsigned fields = pal ? timeLimitMs / 20 : timeLimitMs >> 4;
    // A limit shorter than one field, such as 15 ms, divides to 0 and is raised to one field.
    fields = std::max(fields, 1u);
    return m_pBrzGbe_O->GbeSendCommand(fields, static_cast<std::uint32_t>(command), inputLength, input, outputSize, output);
}

int CGlb::GbeGetAsyncCommandStatus(unsigned* status, unsigned* result)
{
    if (m_pBrzGbe_O == nullptr || status == nullptr || result == nullptr)
        return CGlb::GbeRefused;
    return m_pBrzGbe_O->GbeGetCommandStatus(status, result);
}

int CGlb::GbeSetAsyncCommandStatus(unsigned status, unsigned result)
{
    if (m_pBrzGbe_O == nullptr)
        return CGlb::GbeRefused;
    return m_pBrzGbe_O->GbeSetCommandStatus(status, result);
}

int CGlb::GbeGetRpcRequestFrame(unsigned* size, unsigned char* frame)
{
    // On entry, size must hold the room in the frame buffer, at least 64 bytes; less is refused
    // before anything is read.
    if (m_pBrzGbe_O == nullptr || size == nullptr || frame == nullptr || *size < 64)
        return CGlb::GbeRefused;
    return m_pBrzGbe_O->GbeGetRpcRequestFrame(size, frame);
}

int CGlb::GbeSendRpcAnswerFrame(unsigned size, unsigned char* frame)
{
    if (m_pBrzGbe_O == nullptr || frame == nullptr || size > 64)
        return CGlb::GbeRefused;
    return m_pBrzGbe_O->GbeSendRpcAnswerFrame(size, frame);
}

// ---- Global microcode module ---------------------------------------------------

void CGlb::GetRecordPoolsInfos(UCODE_API_RECORD_POOLS_INFOS* infos)
{
    if (infos == nullptr || m_pBrzGlb_O == nullptr)
        return;
    // When the module has no information to give, the caller's structure is left untouched, so it
    // should be initialised before the call.
    if (const UCODE_API_RECORD_POOLS_INFOS* live = m_pBrzGlb_O->RecordPoolsInfosGet())
        std::memcpy(infos, live, sizeof *infos);
}

void CGlb::TheoreticalBitratesReset()
{
    if (m_pBrzGlb_O == nullptr)
        return;
    // The one-argument form sets the overall figure, and the loop then clears channels 0 to 11 one
    // by one.
    m_pBrzGlb_O->TheoreticalBitrateSet(0u);
    for (unsigned channel = 0; channel < 12; ++channel)
        m_pBrzGlb_O->TheoreticalBitrateSet(channel, 0u);
}

void CGlb::TheoreticalBitrateSet(unsigned bitrate)
{
    if (m_pBrzGlb_O != nullptr)
        m_pBrzGlb_O->TheoreticalBitrateSet(bitrate);
}

void CGlb::TheoreticalBitrateSet(unsigned channel, unsigned bitrate)
{
    if (m_pBrzGlb_O != nullptr)
        m_pBrzGlb_O->TheoreticalBitrateSet(channel, bitrate);
}

void CGlb::TheoreticalBitratesUpdate()
{
    if (m_pBrzGlb_O != nullptr)
        m_pBrzGlb_O->TheoreticalBitratesUpdate();
}

// ---- Control PC and boards -----------------------------------------------------

int CGlb::GetDIMSize()
{
    // -1 stands for a line without a number. It ends up as the same result, 1, as a missing file.
    long long value = -1;
    const bool opened = ReadInfoValue("ExtendedMemory =", 18, [&](const char* text) {
        char* end = nullptr;
        const long long v = std::strtoll(text, &end, 10);
        value = end != text ? v : -1;
    });
    if (!opened)
        return 1;
    // The value is divided by 1024 and rounded up past the whole part: 16000 gives 15 + 1 = 16,
    // and an exact 16384 gives 17. The upper bound of 2^40 keeps the quotient at 2^30, so the
    // result fits an int.
    return static_cast<int>(std::clamp<long long>(value, 0, (1LL << 40)) / 1024 + 1);
}

int CGlb::GetCpuClock()
{
    double value = 0;
    const bool opened = ReadInfoValue("CPUClock =", 12, [&](const char* text) {
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        value = end != text ? v : 0;
    });
    // The range test is written as a negated condition so that a NaN, which strtod can return and
    // which fails every comparison, is refused as well. Converting a number outside the range of
    // an int would be undefined.
    if (!opened || !(value > -2147483648.0 && value < 2147483648.0))
        return 0; // no file, or no number an int holds
    return static_cast<int>(value);
}

int CGlb::GetMorbCfgMode()
{
    const std::uint8_t* snmp = GL_pSnmpVarLayout_X.load();
    // The block may be absent or mapped with a smaller size than the layout defines; both cases
    // give 0, the same as an unknown mode.
    if (snmp == nullptr || CDataSaveGrp::SnmpMappedSize() < MorbCfgModeOffset + sizeof(std::uint32_t))
        return 0;
    // The word is not aligned in the block.
    std::uint32_t word;
    std::memcpy(&word, snmp + MorbCfgModeOffset, sizeof word);
    // Words 3 to 8 become 2 to 7, word 9 becomes 1, and words 10 to 12 become 8 to 10. The
    // irregular place of 9 is why a table is used instead of a subtraction.
    static constexpr int Modes[10] = {2, 3, 4, 5, 6, 7, 1, 8, 9, 10};
    return word >= 3 && word <= 12 ? Modes[word - 3] : 0;
}

void CGlb::UCodeExceptionRaised(OS_EXCEPTION_DEBUG_INFOS* infos)
{
    if (infos != nullptr && m_pBrzToolBox_O != nullptr)
        m_pBrzToolBox_O->ExceptionRaised(infos);
}

int CGlb::getLine()
{
    // Keeps the low nine bits of the counter, so the result lies between 0 and 511; 0 is also the
    // answer without a genlock object.
    return m_pIOGlk_O != nullptr ? (m_pIOGlk_O->GetVcnt() & 0x1FF) : 0;
}

// ---- Statistics ----------------------------------------------------------------

void CGlb::logInfo()
{
    CFileHandle file(Jvx::Os::RootedPath(TimingsPath).c_str());
    // Opening for writing empties the previous log, even when there is no global module and
    // nothing is written after it.
    if (!file.FOpen("w"))
        return;
    if (m_pBrzGlb_O != nullptr) {
        GlbScreens::CommandTimings timings;
        // Works on a copy, so the slow file writes happen without the global lock.
        GlbScreens::TakeCommandTimings(timings);
        const char rule[] = "----------------------------------------------------------";
        static_assert(sizeof rule == 59);
        file.FWriteLine(" uCode commands timings (unit: micro-seconds)");
        file.FWriteLine(rule);
        file.FWriteLine(" CMD   CURRENT      MAX          END VID LINE #sent");
        file.FWriteLine(rule);
        char line[128];
        // Only the first 16 entries of the order are written: the commands with the largest
        // maximum processing time.
        for (unsigned k = 0; k < 16; ++k) {
            const unsigned id = timings.order[k];
            std::snprintf(line, sizeof line, " 0x%3.3x %12.12ld %12.12ld %12d %12.12d", id,
                          static_cast<long>(timings.current[id]), static_cast<long>(timings.maximum[id]),
                          static_cast<int>(timings.maximumLine[id]), static_cast<int>(timings.sent[id]));
            file.FWriteLine(line);
        }
        file.FWriteLine("");
        file.FWriteLine("");
        std::snprintf(line, sizeof line, " ALL   %12.12ld %12.12ld", static_cast<long>(timings.all),
                      static_cast<long>(timings.allMaximum));
        file.FWriteLine(line);
        std::snprintf(line, sizeof line, " #/it  %12.12ld %12.12ld", static_cast<long>(timings.perIt),
                      static_cast<long>(timings.maximumPerIt));
        file.FWriteLine(line);
    }
    file.FClose();
}

// The disk module's information areas: the drive records, the per-tray
// records, the storage units and the global record.
const void* CGlb::GetPointerOnDiskInfos()
{
    // Points at the first drive record in the disk module, or is null without that module. The
    // record type is lost in the const void pointer, so the caller has to know the layout; the
    // same holds for the three methods below.
    return m_pBrzDisk_O != nullptr ? m_pBrzDisk_O->Slot(0) : nullptr;
}

const void* CGlb::GetPointerOnPoolInfos()
{
    return m_pBrzDisk_O != nullptr ? m_pBrzDisk_O->Tray(0) : nullptr;
}

const void* CGlb::GetPointerOnEnclosureInfos()
{
    return m_pBrzDisk_O != nullptr ? m_pBrzDisk_O->Unit(0) : nullptr;
}

const void* CGlb::GetPointerOnMiscInfos()
{
    return m_pBrzDisk_O != nullptr ? m_pBrzDisk_O->Global1() : nullptr;
}

void CGlb::ResetDebugCounters()
{
    // The counters are independent of one another, so relaxed stores are enough. Other threads may
    // go on counting meanwhile, and a figure can already be above 0 again when this method
    // returns.
    constexpr auto relaxed = std::memory_order_relaxed;
    GLB_STATISTICS& s = m_Stats;
    for (unsigned path = 0; path < 2; ++path) {
        s.SerialIoCalls_U32[path].store(0, relaxed);
        s.SerialIoItems_U32[path].store(0, relaxed);
        s.SerialIoGapLast_U32[path].store(0, relaxed);
        s.SerialIoGapMin_U32[path].store(0, relaxed);
        s.SerialIoGapMax_U32[path].store(0, relaxed);
        s.SerialIoGapSum_U64[path].store(0, relaxed);
        s.SerialIoLineLast_U32[path].store(0, relaxed);
        s.SerialIoLineMin_U32[path].store(0, relaxed);
        s.SerialIoLineMax_U32[path].store(0, relaxed);
        s.SerialIoExitLast_U32[path].store(0, relaxed);
        s.SerialIoExitMin_U32[path].store(0, relaxed);
        s.SerialIoExitMax_U32[path].store(0, relaxed);
    }
    for (unsigned k = 0; k < 4; ++k) {
        s.ExclusionErrors_U32[k].store(0, relaxed);
        s.ExclusionLastMark_U32[k].store(0, relaxed);
    }
    s.BgPasses_U32.store(0, relaxed);
    s.BgPassesTotal_U64.store(0, relaxed);
    s.BgMissedTotal_U32.store(0, relaxed);
    s.BgMissedConsecutive_U32.store(0, relaxed);
    s.BgMissedConsecutiveMax_U32.store(0, relaxed);
    s.FieldCounter_U32.store(0, relaxed);
    for (auto& counter : s.DebugCounter_U32)
        counter.store(0, relaxed);
    s.CountersReset_B.store(true, relaxed);

    // The supervisor's field count (counted by the real-time thread in one
    // atomic step) and its per-step line statistics, which the real-time
    // thread adds to under the global lock: cleared under it too, so that
    // no addition that read a figure before the reset stores it back after.
    if (CMonitoring* monitoring = GL_pMonitoring_O) {
        monitoring->fieldCount.AtomicExchange(0);
        // Taken only around the plain arrays. Nothing between here and the matching enable may
        // return early, or the lock would stay held.
        ZoltDisableInterrupt(__FILE__, __LINE__);
        StoreAll(monitoring->stepLineSum);
        StoreAll(monitoring->stepDeltaSum);
        StoreAll(monitoring->line);
        StoreAll(monitoring->meanLine);
        StoreAll(monitoring->maxLine);
        StoreAll(monitoring->delta);
        StoreAll(monitoring->meanDelta);
        StoreAll(monitoring->maxDelta);
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }
}

void CGlb::ResetPerfTracketVariable()
{
    ResetDebugCounters();
    if (m_pBrzGlb_O != nullptr) {
        // The real-time thread writes the command timings under the global
        // lock, as it sends the commands: cleared under it too (the
        // background task clears them once the start-up fields are done).
        ZoltDisableInterrupt(__FILE__, __LINE__);
        // These are true arrays, so sizeof covers all their elements; with pointers it would clear
        // only the first few bytes.
        std::memset(cBrzBase::S_mpCommandsProcessTime_U32, 0, sizeof cBrzBase::S_mpCommandsProcessTime_U32);
        std::memset(cBrzBase::S_mpCommandsProcessTimeMax_U32, 0, sizeof cBrzBase::S_mpCommandsProcessTimeMax_U32);
        std::memset(cBrzBase::S_mpCommandsProcessTimeMaxLine_S16, 0,
                    sizeof cBrzBase::S_mpCommandsProcessTimeMaxLine_S16);
        std::memset(cBrzBase::S_mpCommandsProcessCounter_U32, 0, sizeof cBrzBase::S_mpCommandsProcessCounter_U32);
        cBrzBase::S_mCommandsGlobalProcessTime_U32 = 0;
        cBrzBase::S_mCommandsGlobalProcessTimeMax_U32 = 0;
        cBrzBase::S_mCommandsMaxPerItTask_U32 = 0;
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }
    if (MorbServer* server = GL_pMorbServer_O)
        server->ResetStatistics();
    if (CMonitoring* monitoring = GL_pMonitoring_O)
        monitoring->Reset();
    GL_MaxWyxCsRefCount_U32 = 0;
    if (GenlockDriverApi* genlock = GL_FeskoInterface_X.pGenlockDriverApi_O) {
        GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL info{};
        // The reset request travels with the driver's information call. The other fields start at
        // zero, and the figures returned in the local structure are dropped.
        info.Reset_U8 = 1;
        genlock->GetInfo(0, &info);
    }
    if (DspUartDriverApi* uart = GL_FeskoInterface_X.pDspUartDriverApi_O) {
        DSPUART_GETDRIVERLIVEINFORMATION_IOCTL info{};
        // Every bit of the mask is set, so no group of figures is left out of the reset.
        info.ResetMask_U32 = 0xFFFFFFFFu;
        uart->GetInfo(0, &info);
    }
    TimerManagerInterrupt::S_mNbTimerInterruptSignal_U32 = 0;
    TimerManagerInterrupt::S_mNbTotalTimerInterrupt_U32 = 0;
    for (CTimer* timer : TimerManagerInterrupt::S_mpTimerToCall_O) {
        if (timer == nullptr)
            continue;
        // Taken by reference so that the reset reaches the timer's own entry and not a copy.
        // Entries whose number is -1 are passed over, as are empty places in the timer table.
        for (Chrono& chrono : timer->mpChrono_X)
            if (chrono.mId_S16 != -1)
                chrono.ResetCounter();
    }
}
