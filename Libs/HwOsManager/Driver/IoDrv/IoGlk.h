#pragma once
// Genlock and video I/O settings: the video settings every output object
// shares (CIOBase), the I/O board detection (CIODetect), the settings front
// (CIOGlb) and the genlock (CIOGlk) on both board generations. On the older
// genlock board every setting is a register behind an index/data port pair;
// on the PCIe board the standard and phases go to the genlock driver.
#include <cstdint>

#include <HwOsBase/RelaxedFigure.h>
#include <wzd_ioctl.h>

// The genlock driver's mode values.
typedef std::uint32_t KMD_VIDEO_MODE;
typedef std::uint32_t KMD_GENLOCK_MODE;
// 0: the custom (Gennum) sync detector, 1: the board's own.
typedef std::uint32_t IOGLK_SYNC_DETECTOR;

constexpr KMD_GENLOCK_MODE KMD_GENLOCK_MODE_PTP = 5;

namespace Qrv::IoDrv {
// One register sequence under the global interrupt-exclusion lock, taken
// with the caller's file and line.
class LockedSequence {
public:
    LockedSequence(const char* file, unsigned line);
    ~LockedSequence();
    LockedSequence(const LockedSequence&) = delete;
    LockedSequence& operator=(const LockedSequence&) = delete;

private:
    const char* m_file;
    unsigned m_line;
};
} // namespace Qrv::IoDrv

#define IODRV_LOCKED_SEQUENCE(name) ::Qrv::IoDrv::LockedSequence name(__FILE__, __LINE__)

class CIOBase {
public:
    virtual ~CIOBase() = default;

    static void ChgStd(std::uint8_t standard);
    static void ChgMdEnc(std::uint8_t mode);
    static void TeleText(std::uint8_t on);
    static void BlkShort(std::uint8_t on);
    static void SynchronisedInput(std::uint8_t on);
    static void HdMode(std::uint8_t mode);

    static std::uint8_t S_Standard_U8;     // 0: 625/50, else 525/59.94
    static std::uint8_t S_HdMd_U8;         // 0: 1080 (and UHD), 1: 720p, 2: SD
    static std::uint8_t S_MdEncod_U8;
    static std::uint8_t S_TeleTextOn_U8;
    static std::uint8_t S_BlkShortOn_U8;
    static std::uint8_t S_SynchroInput_U8;
    static std::uint16_t S_AdrGlk_U16;     // data port; the index port follows
    static std::uint16_t S_pTabAdrOut_U16[6];
    static std::uint16_t S_pTabAdrIn_U16[6];
};

class CIODetect {
public:
    static constexpr std::uint16_t RevisionPort = 0x303;
    static constexpr std::uint16_t BootPort = 0x302;

    CIODetect();
    virtual ~CIODetect();
    CIODetect(const CIODetect&) = delete;
    CIODetect& operator=(const CIODetect&) = delete;

    static std::uint8_t ReadRevReg(std::uint16_t port);
    static bool DorvBootOk(std::uint16_t port);

    static std::uint16_t S_NbIODetectInstance_U16;
    static std::uint8_t S_pTabRev_U8[3];
    static std::uint8_t S_Typ_U8;               // 0, 3 (older board) or 4 (PCIe board)
    static std::uint8_t S_BoardOk_U8;
    static std::uint8_t S_GlkBoardPresent_U8;
    static std::uint8_t S_OutOk_U8;
    static std::uint8_t S_InOk_U8;

private:
    static void Detect();
};

class CIOGlb : public CIODetect, public CIOBase {
public:
    CIOGlb(std::uint8_t standard, std::uint8_t hdMode, std::uint8_t encoding);
};

// Configuration values to the genlock driver's modes.
KMD_VIDEO_MODE Config2DriverVideoMode(std::uint32_t value);
KMD_GENLOCK_MODE GenlockConfig2DriverGenlockMode(std::uint32_t value);
KMD_VIDEO_MODE CodecConfig2DriverVideoMode(std::uint32_t index);
// Sends the standard and phases to the genlock driver (device 0); returns the
// driver's result, 9 when no genlock front end is published.
int SetupGenlockSubsystem(bool is50Hz, int hdPhase, KMD_VIDEO_MODE videoMode, KMD_GENLOCK_MODE genlockMode,
                          std::uint8_t ptpMaster);

class CIOGlk : public CIODetect, public CIOBase {
public:
    static constexpr std::int16_t SdPhaseMin = -12000, SdPhaseMax = 15000;
    static constexpr std::int16_t SdPhaseHdRefMin = -400, SdPhaseHdRefMax = 400;
    static constexpr std::int32_t HdPhaseMin = -30000, HdPhaseMax = 32000;
    static constexpr std::int16_t HdPhaseSdRefMin = -1000, HdPhaseSdRefMax = 1000;

    CIOGlk(std::int16_t hdReference, std::uint32_t codecVideoMode, std::uint32_t genlockInput, std::uint8_t ptpMaster);
    ~CIOGlk() override;

    void SetCodecAndVideoMode(std::uint32_t codecVideoMode, std::uint32_t genlockInput);
    void SetStdReg();
    void SetSdPhase();
    void SetHdPhase();
    void ChgStd(std::uint8_t standard);
    void HdMode(std::uint8_t mode);
    void GenHdRef(std::int16_t on);
    void GenSdPhase(std::int16_t phase);
    void GenHdPhase(int phase);
    void SetGnlkLed(std::int16_t on);
    void SetSyncDetector(IOGLK_SYNC_DETECTOR detector);
    void SetExtCtrlReg();

    std::uint8_t ReadReg(std::uint32_t n);
    std::uint8_t ReadStdReg();
    std::uint16_t GetVcnt();
    bool Intr();
    std::uint8_t FldParity();
    void ProcessRTBlanking();

    bool GenLockOk() const { return m_LockStatus_U16 == 3; }
    std::uint16_t GetGenLockStatus() const { return m_LockStatus_U16; }
    std::uint8_t GenLockVal() const { return m_LockVal_U8; }
    std::uint32_t GenLockType() const { return m_LockType_U32; }
    std::uint8_t GenLockPTPStatus() const { return m_PtpStatus_U8; }

    // The stored settings, as the phase setters clamped them.
    std::int16_t SdPhaseSdRef() const { return m_SdPhaseSdRef_S16; }
    std::int16_t SdPhaseHdRef() const { return m_SdPhaseHdRef_S16; }
    std::int32_t HdPhaseHdRef() const { return m_HdPhaseHdRef_S32; }
    std::int16_t HdPhaseSdRef() const { return m_HdPhaseSdRef_S16; }
    std::int16_t HdReference() const { return m_HdRef_S16; }
    KMD_VIDEO_MODE DriverVideoMode() const { return m_DriverVideoMode; }
    KMD_GENLOCK_MODE DriverGenlockMode() const { return m_DriverGenlockMode; }
    IOGLK_SYNC_DETECTOR SyncDetector() const { return m_SyncDetector; }

private:
    void WriteReg(std::uint8_t reg, std::uint8_t value);   // caller holds the lock
    std::uint8_t SelectRead(std::uint8_t reg);             // caller holds the lock
    bool StatusFromDriver(GENLOCK_GETSTATUS_IOCTL& status);
    void SendToDriver();

    std::uint16_t m_AdrData_U16;
    std::uint16_t m_AdrIndex_U16;
    std::uint8_t m_SavedIndex_U8 = 0;
    std::int16_t m_HdRef_S16;
    KMD_VIDEO_MODE m_DriverVideoMode;
    KMD_GENLOCK_MODE m_DriverGenlockMode;
    std::uint8_t m_PtpMaster_U8;
    std::int16_t m_SdPhaseSdRef_S16 = 0;
    std::int16_t m_SdPhaseHdRef_S16 = 0;
    std::int32_t m_HdPhaseHdRef_S32 = 0;
    std::int16_t m_HdPhaseSdRef_S16 = 0;
    std::int16_t m_Lamp_S16 = 0;
    IOGLK_SYNC_DETECTOR m_SyncDetector = 1;
    // The genlock's state as the real-time thread's blanking work last read
    // it; the debug pages and the other threads read it meanwhile.
    RelaxedFigure<std::uint32_t> m_LockType_U32 = 0;
    RelaxedFigure<std::uint16_t> m_LockStatus_U16 = 0;
    RelaxedFigure<std::uint8_t> m_LockVal_U8 = 0;
    RelaxedFigure<std::uint8_t> m_PtpStatus_U8 = 0;
};
