// Genlock and video I/O settings on both board generations.
#include "IoGlk.h"

#include <GenlockDriverApi.h>
#include <PortIo.h>
#include <WzDriverApi.h>

#include <HwOsBase/GlobalIntLock.h>

#include <algorithm>
#include <cstring>

using Qrv::Device::ZoltInPortByte;
using Qrv::Device::ZoltOutPortByte;

namespace Qrv::IoDrv {
// Holds the global interrupt lock for the life of the object, so that an index write and the data
// access that follows stay together. The destructor gives it back on every way out of the scope,
// early returns included.
LockedSequence::LockedSequence(const char* file, unsigned line) : m_file(file), m_line(line)
{
    ZoltDisableInterrupt(m_file, m_line);
}

LockedSequence::~LockedSequence()
{
    ZoltEnableInterrupt(m_file, m_line);
}
} // namespace Qrv::IoDrv

namespace {
// Registers 0 and 1 differ by direction: SetSdPhase writes the phase remainder to them, while
// reads give the line count, the interrupt flag and the field parity.
constexpr std::uint8_t RegLineLow = 0;
constexpr std::uint8_t RegLineHigh = 1;
constexpr std::uint8_t RegReference = 2;
constexpr std::uint8_t RegStandard = 3;
constexpr std::uint8_t RegStandardReadBack = 4;
constexpr std::uint8_t RegHdPhaseLow = 6;
constexpr std::uint8_t RegHdPhaseHigh = 7;
constexpr std::uint8_t RegReferenceType = 0x0C;
// Type 4 boards keep the reference type at this index and under another mask, 0x06 instead of
// 0x03.
constexpr std::uint8_t RegReferenceTypePcie = 0x12;
constexpr std::uint8_t RegExtendedControl = 0x7F;
// Bounds the retries in GetVcnt, so a count that never reads the same twice cannot hold the
// interrupt lock for good.
constexpr unsigned VcntRounds = 100;

template <typename T>
T Clamp(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}

// May be null, so callers test the pointer before use.
GenlockDriverApi* GenlockFrontEnd()
{
    return GL_FeskoInterface_X.pGenlockDriverApi_O;
}
} // namespace

// ------------------------------------------------------------- CIOBase

std::uint8_t CIOBase::S_Standard_U8 = 0;
// 0 picks the 1080 phase bases, bit 0 sets 0x04 in the standard register, and bit 1 is SD mode,
// which drops the HD reference.
std::uint8_t CIOBase::S_HdMd_U8 = 0;
std::uint8_t CIOBase::S_MdEncod_U8 = 0;
std::uint8_t CIOBase::S_TeleTextOn_U8 = 0;
std::uint8_t CIOBase::S_BlkShortOn_U8 = 1;
std::uint8_t CIOBase::S_SynchroInput_U8 = 1;
// Data port of the register pair; CIOGlk takes the port above it, 0x301, as the index port.
std::uint16_t CIOBase::S_AdrGlk_U16 = 0x300;
std::uint16_t CIOBase::S_pTabAdrOut_U16[6] = {0x30C, 0x30E, 0x324, 0x326, 0x32C, 0x32E};
std::uint16_t CIOBase::S_pTabAdrIn_U16[6] = {0x30A, 0x308, 0x322, 0x320, 0x32A, 0x328};

// Stores the shared value only, 0 being the 625-line standard; CIOGlk::ChgStd also rewrites the
// registers.
void CIOBase::ChgStd(std::uint8_t standard)
{
    if (S_Standard_U8 != standard)
        S_Standard_U8 = standard;
}
void CIOBase::ChgMdEnc(std::uint8_t mode)
{
    if (S_MdEncod_U8 != mode)
        S_MdEncod_U8 = mode;
}
void CIOBase::TeleText(std::uint8_t on)
{
    if (S_TeleTextOn_U8 != on)
        S_TeleTextOn_U8 = on;
}
void CIOBase::BlkShort(std::uint8_t on)
{
    if (S_BlkShortOn_U8 != on)
        S_BlkShortOn_U8 = on;
}
void CIOBase::SynchronisedInput(std::uint8_t on)
{
    if (S_SynchroInput_U8 != on)
        S_SynchroInput_U8 = on;
}
void CIOBase::HdMode(std::uint8_t mode)
{
    if (S_HdMd_U8 != mode)
        S_HdMd_U8 = mode;
}

// ----------------------------------------------------------- CIODetect

std::uint16_t CIODetect::S_NbIODetectInstance_U16 = 0;
std::uint8_t CIODetect::S_pTabRev_U8[3] = {};
std::uint8_t CIODetect::S_Typ_U8 = 0;
std::uint8_t CIODetect::S_BoardOk_U8 = 0;
std::uint8_t CIODetect::S_GlkBoardPresent_U8 = 0;
std::uint8_t CIODetect::S_OutOk_U8 = 0;
std::uint8_t CIODetect::S_InOk_U8 = 0;

// Only the first live instance probes the ports; later ones share its static results. Once the
// count is back at 0, the next instance detects again.
CIODetect::CIODetect()
{
    if (S_NbIODetectInstance_U16++ == 0)
        Detect();
}

CIODetect::~CIODetect()
{
    if (S_NbIODetectInstance_U16 > 0)
        --S_NbIODetectInstance_U16;
}

// The upper half of the revision byte picks the board type: 0xC5 gives type 3, which must also
// have booted, and 0xD2 gives type 4 at once. A type 3 board that has not booted keeps its type
// but leaves the presence flags clear.
void CIODetect::Detect()
{
    // A new detection starts from nothing found.
    S_Typ_U8 = 0;
    // Clears bit 0 alone; the other bits of these two flags survive a new detection.
    S_BoardOk_U8 &= ~1u;
    S_GlkBoardPresent_U8 &= ~1u;
    S_OutOk_U8 = 0;
    S_pTabRev_U8[0] = ReadRevReg(RevisionPort);
    const std::uint8_t family = S_pTabRev_U8[0] >> 4;
    bool found = false;
    if (family == 0xC) {
        S_Typ_U8 = 3;
        found = DorvBootOk(BootPort);
    } else if (family == 0xD) {
        S_Typ_U8 = 4;
        found = true;
    }
    if (found) {
        S_BoardOk_U8 |= 1;
        S_GlkBoardPresent_U8 |= 1;
        S_OutOk_U8 = 0xFF;
    }
}

std::uint8_t CIODetect::ReadRevReg(std::uint16_t port)
{
    return ZoltInPortByte(port);
}

bool CIODetect::DorvBootOk(std::uint16_t port)
{
    // Both low bits must be set: 0x02 does not count as booted.
    return (ZoltInPortByte(port) & 3) == 3;
}

// -------------------------------------------------------------- CIOGlb

CIOGlb::CIOGlb(std::uint8_t standard, std::uint8_t hdMode, std::uint8_t encoding)
{
    // Fills the shared settings without touching a port; a CIOGlk constructed afterwards programs
    // the board from them.
    CIOBase::ChgStd(standard);
    CIOBase::HdMode(hdMode);
    CIOBase::ChgMdEnc(encoding);
}

// ------------------------------------------------- driver conversions

KMD_VIDEO_MODE Config2DriverVideoMode(std::uint32_t value)
{
    // 0 and 5 pass through and anything else becomes 6, so 3 gives 6.
    return value == 0 || value == 5 ? value : 6;
}

KMD_GENLOCK_MODE GenlockConfig2DriverGenlockMode(std::uint32_t value)
{
    return value == 0 || value == 5 ? value : 6;
}

KMD_VIDEO_MODE CodecConfig2DriverVideoMode(std::uint32_t index)
{
    static constexpr KMD_VIDEO_MODE Modes[] = {1, 3, 2, 4, 4};
    // Indexes 3 and 4 share mode 4; an index past the table gives 6 instead of reading beyond it.
    return index < 5 ? Modes[index] : 6;
}

int SetupGenlockSubsystem(bool is50Hz, int hdPhase, KMD_VIDEO_MODE videoMode, KMD_GENLOCK_MODE genlockMode,
                          std::uint8_t ptpMaster)
{
    GENLOCK_SETVIDEOSTANDARD_IOCTL record;
    // Clears padding and unset fields too, so no stack remains reach the driver.
    std::memset(&record, 0, sizeof record);
    record.Is50Hz_U8 = is50Hz ? 1 : 0;
    record.GenlockMode_S32 = static_cast<std::int32_t>(genlockMode);
    record.CodecVideoMode_S32 = static_cast<std::int32_t>(videoMode);
    record.PhaseHd_S32 = hdPhase;
    record.PtpMaster_U8 = ptpMaster;
    GenlockDriverApi* genlock = GenlockFrontEnd();
    if (genlock == nullptr)
        return 9;
    return genlock->SetVideoStandard(0, &record);
}

// -------------------------------------------------------------- CIOGlk

CIOGlk::CIOGlk(std::int16_t hdReference, std::uint32_t codecVideoMode, std::uint32_t genlockInput,
               std::uint8_t ptpMaster)
    : m_AdrData_U16(S_AdrGlk_U16),
      m_AdrIndex_U16(static_cast<std::uint16_t>(S_AdrGlk_U16 + 1)),
      m_HdRef_S16(hdReference),
      m_DriverVideoMode(CodecConfig2DriverVideoMode(codecVideoMode)),
      m_DriverGenlockMode(GenlockConfig2DriverGenlockMode(genlockInput)),
      m_PtpMaster_U8(ptpMaster)
{
    // Runs before the phase calls because on register boards it zeroes m_HdRef_S16 in SD mode, and
    // that value decides which phase they use.
    SetStdReg();
    m_SdPhaseSdRef_S16 = 0;
    m_SdPhaseHdRef_S16 = 0;
    SetSdPhase();
    m_HdPhaseHdRef_S32 = 0;
    m_HdPhaseSdRef_S16 = 0;
    SetHdPhase();
    m_SyncDetector = 1;
    m_LockStatus_U16 = 0;
    m_PtpStatus_U8 = 0;
}

CIOGlk::~CIOGlk() = default;

// The index must be written before the data. Callers hold a LockedSequence, since another access
// in between could move the index and send the value to the wrong register.
void CIOGlk::WriteReg(std::uint8_t reg, std::uint8_t value)
{
    ZoltOutPortByte(m_AdrIndex_U16, reg);
    ZoltOutPortByte(m_AdrData_U16, value);
}

std::uint8_t CIOGlk::SelectRead(std::uint8_t reg)
{
    ZoltOutPortByte(m_AdrIndex_U16, reg);
    return ZoltInPortByte(m_AdrData_U16);
}

// Type 4 boards get standard, HD phase and modes in one record, so changing one setting sends them
// all. The driver's result is dropped.
void CIOGlk::SendToDriver()
{
    m_HdPhaseHdRef_S32 = Clamp(m_HdPhaseHdRef_S32, HdPhaseMin, HdPhaseMax);
    SetupGenlockSubsystem(S_Standard_U8 == 0, m_HdPhaseHdRef_S32, m_DriverVideoMode, m_DriverGenlockMode,
                          m_PtpMaster_U8);
}

bool CIOGlk::StatusFromDriver(GENLOCK_GETSTATUS_IOCTL& status)
{
    GenlockDriverApi* genlock = GenlockFrontEnd();
    return genlock != nullptr && genlock->GetStatus(0, &status) == 0;
}

// Only stores the modes; on type 4 they reach the driver with the next SetStdReg or SetHdPhase.
void CIOGlk::SetCodecAndVideoMode(std::uint32_t codecVideoMode, std::uint32_t genlockInput)
{
    m_DriverVideoMode = CodecConfig2DriverVideoMode(codecVideoMode);
    m_DriverGenlockMode = GenlockConfig2DriverGenlockMode(genlockInput);
}

void CIOGlk::SetStdReg()
{
    if (S_Typ_U8 == 4) {
        SendToDriver();
        return;
    }
    if (S_HdMd_U8 & 2)
        m_HdRef_S16 = 0; // SD mode has no HD reference
    // The register is rebuilt whole from the stored settings: standard 0, HD mode 0, lamp off and
    // HD reference on give 0x01 | 0x20 = 0x21.
    std::uint8_t value = 0;
    if (S_Standard_U8 == 0)
        value |= 0x01;
    if (m_Lamp_S16 != 0)
        value |= 0x02;
    if (S_HdMd_U8 & 1)
        value |= 0x04;
    if (m_HdRef_S16 != 0)
        value |= 0x20;
    if (S_HdMd_U8 & 2)
        value |= 0x40;
    IODRV_LOCKED_SEQUENCE(lock);
    WriteReg(RegStandard, value);
}

// Splits the phase into whole lines, added to the nominal 8, and a remainder within the line. With
// standard 0, HD mode 0, HD reference and phase 0, it is 1692 + 25 = 1717: no extra line,
// remainder 1717.
void CIOGlk::SetSdPhase()
{
    if (S_Typ_U8 == 4)
        return;
    const std::int32_t lineLength = S_Standard_U8 == 0 ? 1728 : 1716;
    std::int32_t phase;
    if (m_HdRef_S16 == 0) {
        m_SdPhaseSdRef_S16 = Clamp(m_SdPhaseSdRef_S16, SdPhaseMin, SdPhaseMax);
        phase = m_SdPhaseSdRef_S16;
    } else {
        m_SdPhaseHdRef_S16 = Clamp(m_SdPhaseHdRef_S16, SdPhaseHdRefMin, SdPhaseHdRefMax);
        std::int32_t base = S_Standard_U8 == 0 ? 1692 : 1660;
        if (S_HdMd_U8 == 0)
            base += 25;
        phase = base + m_SdPhaseHdRef_S16;
    }
    // Floor division: a negative phase takes lines below the nominal 8.
    std::int32_t lines = phase / lineLength;
    // C++ division rounds toward zero: -10 over 1728 gives 0 with remainder -10, so lines becomes
    // -1, count 7 and the final remainder 1718.
    if (phase % lineLength < 0)
        --lines;
    const std::int32_t count = 8 + lines;
    std::int32_t remainder = phase - lines * lineLength;
    // Type 3 takes multiples of three only, so 1718 goes down to 1716.
    if (S_Typ_U8 == 3)
        remainder -= remainder % 3;
    IODRV_LOCKED_SEQUENCE(lock);
    // The remainder stays below 1728 and so fits in 11 bits; the mask of 7 loses nothing.
    WriteReg(RegLineHigh, static_cast<std::uint8_t>((remainder >> 8) & 7));
    WriteReg(RegLineLow, static_cast<std::uint8_t>(remainder & 0xFF));
    WriteReg(RegReference, static_cast<std::uint8_t>(count & 0x0F));
}

void CIOGlk::SetHdPhase()
{
    if (S_Typ_U8 == 4) {
        SendToDriver();
        return;
    }
    const bool is625 = S_Standard_U8 == 0;
    const bool is1080 = S_HdMd_U8 == 0;
    std::int32_t base;
    std::int32_t phase;
    if (m_HdRef_S16 != 0) {
        m_HdPhaseHdRef_S32 = Clamp(m_HdPhaseHdRef_S32, HdPhaseMin, HdPhaseMax);
        phase = m_HdPhaseHdRef_S32;
        base = is625 ? (is1080 ? 31321 + 592 : 31321) : (is1080 ? 30787 - 68 : 30787);
    } else {
        m_HdPhaseSdRef_S16 = Clamp(m_HdPhaseSdRef_S16, HdPhaseSdRefMin, HdPhaseSdRefMax);
        phase = m_HdPhaseSdRef_S16;
        base = is625 ? (is1080 ? 30964 - 68 : 30964) : (is1080 ? 30881 - 68 : 30881);
    }
    // With standard 0, HD mode 0, HD reference and phase 0, the sum is 31321 + 592 = 31913,
    // written as 0x7C and 0xA9.
    const auto sum = static_cast<std::uint16_t>(base + phase);
    IODRV_LOCKED_SEQUENCE(lock);
    WriteReg(RegHdPhaseHigh, static_cast<std::uint8_t>(sum >> 8));
    WriteReg(RegHdPhaseLow, static_cast<std::uint8_t>(sum & 0xFF));
}

void CIOGlk::ChgStd(std::uint8_t standard)
{
    CIOBase::ChgStd(standard);
    SetSdPhase();
    SetHdPhase();
    SetStdReg();
}

void CIOGlk::HdMode(std::uint8_t mode)
{
    CIOBase::HdMode(mode);
    SetStdReg();
}

void CIOGlk::GenHdRef(std::int16_t on)
{
    m_HdRef_S16 = on;
    // Goes first because SD mode may set the reference back to 0, and both phase calls must see
    // the final value.
    SetStdReg();
    SetSdPhase();
    SetHdPhase();
}

void CIOGlk::GenSdPhase(std::int16_t phase)
{
    // Each reference keeps its own phase, so switching the reference brings back the value last
    // set for it.
    if (m_HdRef_S16 != 0)
        m_SdPhaseHdRef_S16 = phase;
    else
        m_SdPhaseSdRef_S16 = phase;
    SetSdPhase();
}

void CIOGlk::GenHdPhase(int phase)
{
    // Type 4 uses the HD-reference field whatever the reference, as SendToDriver sends no other
    // phase.
    if (S_Typ_U8 == 4 || m_HdRef_S16 != 0)
        m_HdPhaseHdRef_S32 = phase;
    else
        m_HdPhaseSdRef_S16 = static_cast<std::int16_t>(Clamp(phase, int{HdPhaseSdRefMin}, int{HdPhaseSdRefMax}));
    SetHdPhase();
}

void CIOGlk::SetGnlkLed(std::int16_t on)
{
    m_Lamp_S16 = on;
    SetStdReg();
}

void CIOGlk::SetSyncDetector(IOGLK_SYNC_DETECTOR detector)
{
    if (S_Typ_U8 == 4)
        return;
    m_SyncDetector = detector;
    SetExtCtrlReg();
}

void CIOGlk::SetExtCtrlReg()
{
    if (S_Typ_U8 == 4)
        return;
    IODRV_LOCKED_SEQUENCE(lock);
    WriteReg(RegExtendedControl, m_SyncDetector != 0 ? 1 : 0);
}

// Takes the lock itself; code already inside a locked sequence uses SelectRead instead.
std::uint8_t CIOGlk::ReadReg(std::uint32_t n)
{
    IODRV_LOCKED_SEQUENCE(lock);
    return SelectRead(static_cast<std::uint8_t>(n & 0xFF));
}

std::uint8_t CIOGlk::ReadStdReg()
{
    return ReadReg(RegStandardReadBack);
}

// Joins seven high and two low bits into the line count: high 0x4E and low 1 give 313. 0xFFFF
// means no valid count and cannot be mistaken for a register reading, which ends at 511.
std::uint16_t CIOGlk::GetVcnt()
{
    if (S_Typ_U8 == 4) {
        GENLOCK_GETSTATUS_IOCTL status{};
        return StatusFromDriver(status) ? status.Line_U16 : 0xFFFF;
    }
    IODRV_LOCKED_SEQUENCE(lock);
    for (unsigned round = 0; round < VcntRounds; ++round) {
        const std::uint8_t low1 = SelectRead(RegLineLow) & 0x03;
        const std::uint8_t high1 = SelectRead(RegLineHigh) & 0x7F;
        const std::uint8_t low2 = SelectRead(RegLineLow) & 0x03;
        const std::uint8_t high2 = SelectRead(RegLineHigh) & 0x7F;
        // Two equal readings in a row show that the count did not move between its two halves.
        if (low1 == low2 && high1 == high2)
            return static_cast<std::uint16_t>(high1 << 2 | low1);
    }
    return 0xFFFF;
}

bool CIOGlk::Intr()
{
    IODRV_LOCKED_SEQUENCE(lock);
    m_SavedIndex_U8 = ZoltInPortByte(m_AdrData_U16);
    // Bit 7 shares this register with the two low line bits, which is why GetVcnt masks it off.
    const bool pending = (SelectRead(RegLineLow) & 0x80) != 0;
    ZoltOutPortByte(m_AdrIndex_U16, m_SavedIndex_U8);
    return pending;
}

std::uint8_t CIOGlk::FldParity()
{
    IODRV_LOCKED_SEQUENCE(lock);
    return (SelectRead(RegLineHigh) >> 7) & 1;
}

// Refreshes the lock type, value and status. In the status, bit 0 comes from bit 0x20 of the
// reference register and bit 1 from a lock value above 5, so value 6 with 0x20 set gives 3.
void CIOGlk::ProcessRTBlanking()
{
    if (S_Typ_U8 != 4) {
        IODRV_LOCKED_SEQUENCE(lock);
        m_SavedIndex_U8 = ZoltInPortByte(m_AdrData_U16);
        std::uint16_t status = 0;
        if (SelectRead(RegReference) & 0x20)
            status |= 1;
        m_LockType_U32 = (SelectRead(RegReferenceType) & 0x03) == 0 ? 1 : 2;
        m_LockVal_U8 = SelectRead(RegStandard) & 0x07;
        if (m_LockVal_U8 > 5)
            status |= 2;
        m_LockStatus_U16 = status;
        ZoltOutPortByte(m_AdrIndex_U16, m_SavedIndex_U8);
        return;
    }

    GENLOCK_GETSTATUS_IOCTL record{};
    // A failed status call leaves the previous lock state in place.
    if (!StatusFromDriver(record))
        return;
    if (m_DriverGenlockMode == KMD_GENLOCK_MODE_PTP) {
        m_LockType_U32 = 3;
        m_PtpStatus_U8 = record.Reg6_U8;
        // PTP needs both top bits: 0xC0 reports value 7 and status 3, while 0x80 alone reports no
        // lock.
        if ((record.Reg6_U8 & 0xC0) == 0xC0) {
            m_LockVal_U8 = 7;
            m_LockStatus_U16 = 3;
        } else {
            m_LockVal_U8 = 0;
            m_LockStatus_U16 = 0;
        }
        return;
    }
    {
        // The reference type is read from the ports, not the driver's record; the inner scope
        // frees the lock right after that read.
        IODRV_LOCKED_SEQUENCE(lock);
        m_LockType_U32 = (SelectRead(RegReferenceTypePcie) & 0x06) == 0 ? 1 : 2;
    }
    std::uint16_t status = (record.Reg2_U8 & 0x20) ? 1 : 0;
    m_LockVal_U8 = record.Reg3_U8 & 0x07;
    if (m_LockVal_U8 > 5)
        status |= 2;
    m_LockStatus_U16 = status;
}
