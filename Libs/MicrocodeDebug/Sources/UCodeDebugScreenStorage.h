#pragma once
// The main board's internal disk storage (screen id 3, "HAL - Storage",
// data id 3, without the external storage unit): the drives tray by tray,
// the spare and bad drives, the storage controller's command blocks read
// through the shared RAM, and the storage driver's profilers.
#include "UCodeDebugScreen.h"

#include <cstdint>

class cBrzDisk;

// Where the screen finds its fields in the disk module's records (the
// payloads the storage microcode reports, big-endian).
namespace StorageRecordLayout {
// Drive record (cBrzDisk::SlotSize bytes, byte 0 the module's flags).
constexpr unsigned Vendor = 1, VendorWidth = 8, Product = 9, ProductWidth = 16, Revision = 25, RevisionWidth = 4,
                   Serial = 29, SerialWidth = 12, IdHigh = 41, IdLow = 45, P = 49, R = 53, Capacity = 54,
                   TempCurrent = 62, TempMax = 63, SlotNumber = 64, State = 65, TrayNumber = 66, Small1 = 67,
                   Small2 = 68, UsageIdle = 69, UsageRead = 70, UsageWrite = 71, UsageRebuild = 72, G = 73,
                   ReadCount = 83, ReadTimings = 87, ReadAborted = 95, WriteCount = 99, WriteTimings = 103,
                   WriteFailed = 111;
// Tray record (cBrzDisk::TraySize bytes): the drive count, then u32 values.
constexpr unsigned TrayDrives = 1, TrayBlockDevices = 2, TrayToRebuild = 6, TrayRebuilt = 10, TrayRebuiltOnRead = 14,
                   TrayReads = 18, TrayReadRetries = 22, TrayReadFailures = 26, TrayWrites = 30,
                   TrayWriteRetries = 34, TrayWriteFailures = 38;
// Global record 1 (cBrzDisk::Global1Size bytes).
constexpr unsigned GlobalTrays = 0, GlobalSecond = 1, GlobalBlockDeviceSize = 2, GlobalBoardUsage = 6,
                   GlobalDiskUsage = 7, GlobalBadDrives = 8, GlobalBucketWidth = 12;
// Global record 2 (cBrzDisk::Global2Size bytes).
constexpr unsigned FirmwareMajor = 0, FirmwareMinor = 1, FirmwareDay = 2, FirmwareMonth = 3, FirmwareYear = 4;
// Histogram bucket b of drive d: entry d x 16 + b.
constexpr unsigned HistReadCount = 3, HistReadPercent = 7, HistWriteCount = 8, HistWritePercent = 12;
constexpr unsigned Spare = 254, Bad = 255;
} // namespace StorageRecordLayout

class CUCodeDebugScreenStorage : public CUCodeDebugScreen {
public:
    // The storage controller's command-block window in the shared RAM.
    static constexpr unsigned WindowOffset = 0x31E4, WindowZero = 0x31E6, WindowCode = 0x31E7,
                              WindowFlag = 0x31E8, WindowData = 0x32E4, WindowBytes = 256;
    static constexpr std::uint8_t Ask = 0x55, Answered = 0xAA;
    static constexpr unsigned WaitFields = 50, WaitMs = 1000;
    static constexpr std::uint32_t KeyStartLogDownload = 0xFFFFFFFE;
    static const char* const S_pProfilerNames_c[14];

    // The window is found through the shared RAM driver unless given.
    explicit CUCodeDebugScreenStorage(cBrzDisk* disk, volatile std::uint8_t* window = nullptr);
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    void GetNbDisks(unsigned* perPage, unsigned* count) const;
    unsigned GetMaxSubPage() const;
    void DisplayHeaderAndFooter();
    void DisplayDriveInfo(unsigned firstRow);
    void DisplayCCBInfo();
    void DisplayProfilerInfo();

    unsigned Page() const { return m_Page; }
    unsigned SubPage() const { return m_SubPage; }
    unsigned TrayShown() const { return m_Tray; }
    unsigned Selected() const { return m_Selected; }
    unsigned Mode() const { return m_Mode; }

private:
    void OnKeyPressed(unsigned key);
    unsigned Trays() const;
    unsigned SubPageCount() const;
    void GoTo(unsigned page, unsigned tray, bool lastSubPage);
    static const char* CommandText(const std::uint8_t* block, char* text, unsigned size);
    static const char* ControllerText(const std::uint8_t* block, char* text, unsigned size);

    cBrzDisk* m_pDisk;
    volatile std::uint8_t* m_pGivenWindow;
    volatile std::uint8_t* m_pWindow = nullptr;
    unsigned m_Page = 0, m_SubPage = 0, m_Tray = 0, m_Selected = 0, m_Mode = 0;
};
