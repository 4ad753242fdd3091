#pragma once
// The on-screen display engine of one output board: the display
// controller's port pair, its banks (one per OSD layer), character grids and
// boxes, bitmap zones, the dimming tables of the video behind the text, the
// attribute table, the 128 character bitmaps, and characters written at
// cursor positions. Every register sequence is one section of the global
// interrupt-exclusion lock.
#include <cstdint>
#include <optional>

// Character output statistics shown on the hub's debug screen.
struct OSD_PERF_INFO {
    std::uint64_t WriteTicks_U64;   // time spent in WriteCar and WriteStr
    std::uint32_t NbWriteCar_U32;
    std::uint32_t NbWriteStr_U32;
    std::uint32_t NbCharacters_U32;
    std::uint32_t PortTestFlag_U32;
    std::uint32_t PortTestCount_U32;
    std::uint64_t PortTestDuration_U64;
};
extern OSD_PERF_INFO GL_OsdPerfInfoFromDorvOsd_X;

// Bitmap of one character: 64 rows of 9 bytes, four planes per row.
constexpr unsigned OsdBitmapRows = 64;
constexpr unsigned OsdBitmapRowBytes = 9;
constexpr unsigned OsdBitmapSize = OsdBitmapRows * OsdBitmapRowBytes; // 576
constexpr unsigned OsdHdColumns = 24;
constexpr unsigned OsdSdColumns = 12;

bool GetBodyPixel(const std::uint8_t* bitmap, unsigned row, unsigned column);
void SetBorderPixel(std::uint8_t* bitmap, unsigned row, unsigned column, bool on);

class cDorvOsd {
public:
    static constexpr unsigned MaxInstances = 24;
    static constexpr unsigned Columns = 24;
    static constexpr unsigned MappedPositions = 288;  // 12 logical rows
    static constexpr unsigned CursorPositions = 384;
    static constexpr unsigned NbAttributes = 32;
    static constexpr std::uint8_t SpaceAttribute = 8;

    cDorvOsd(int boardIndex, std::uint32_t standard, std::uint32_t hdMode, std::uint32_t variant,
             std::uint32_t outputCount);
    ~cDorvOsd();
    cDorvOsd(const cDorvOsd&) = delete;
    cDorvOsd& operator=(const cDorvOsd&) = delete;

    void TargetBoard(int index);
    void TargetOsd(int a, int b);
    void setIndependantChannelMode(bool on);
    void EnableOsdMS(int a, int b);
    void EnableOsd(int on);
    void EnableOSDs(int hd, int sd);
    void StandardConfig();
    void ChgStd(int standard);
    void ChgHdMd(int hdMode);

    void DefGrid(std::uint8_t bank, std::int16_t top, std::int16_t left, std::uint8_t rows, std::uint8_t columns);
    void DefBox(std::uint8_t bank, std::uint8_t width, std::uint8_t height);
    void BitmapZone(std::uint8_t bank, std::uint8_t z0, std::uint8_t z1, std::uint8_t z2, std::uint8_t z3);
    void SetCtlrReg(std::uint8_t bank, std::uint8_t value);
    void SignalVideoProcess(std::int16_t lumaPercent, std::int16_t chromaPercent);

    void DefAttrib(std::uint8_t attribute, std::uint8_t entry, std::uint8_t mode, std::uint8_t c0, std::uint8_t c1,
                   std::uint8_t c2);
    void StoreAttrib();
    void SetAttrib(std::uint8_t attribute);
    void SetCur(std::uint16_t position);
    void SetRealCursorPos(std::uint32_t position);
    void WriteCar(char c, std::uint16_t count);
    void WriteStr(const char* text);
    void SetBitmap(std::uint8_t n, const std::uint8_t* bitmap);
    static void SetBorder(std::uint8_t* bitmap, std::uint32_t width);
    std::uint8_t SaveAdp();
    void RestoreAdp(std::uint8_t value);

    std::uint32_t Instance() const { return m_Instance_U32; }
    std::uint32_t Variant() const { return m_Variant_U32; }
    std::uint32_t Standard() const { return m_Standard_U32; }
    std::uint32_t HdMd() const { return m_HdMode_U32; }
    std::uint8_t Bank() const { return m_Bank_U8; }
    std::uint8_t ChannelBase() const { return m_ChannelBase_U8; }
    bool IndependentMode() const { return m_Independent_U32 != 0; }
    std::uint16_t DataPort() const { return m_DataPort_U16; }
    std::uint16_t AddressPort() const { return m_AddressPort_U16; }
    std::uint32_t Cursor() const { return m_Cursor_U32; }
    std::uint32_t CurrentAttribute() const { return m_CurrentAttr_U32; }
    std::uint16_t WriteCalls() const { return m_WriteCalls_U16; }
    bool AttributesStored() const { return m_AttribStored_U32 != 0; }
    const std::uint8_t* AttributeEntry(unsigned attribute, unsigned entry) const
    {
        return m_Attributes[attribute % NbAttributes][entry % 4];
    }

    // The character address of a position, when a row map covers it.
    static std::optional<std::uint16_t> SdAddress(std::uint32_t standard, std::uint32_t position);
    static std::optional<std::uint16_t> HdAddress(std::uint32_t standard, std::uint32_t hdMode,
                                                  std::uint32_t position);

    static cDorvOsd* S_pTabInstances_O[MaxInstances];
    static std::uint32_t S_NbInstances_U32;
    static std::uint8_t S_VDebugCharOutStatus;
    static std::uint32_t S_VDebugSignalVideoProcess;

private:
    void WriteReg(std::uint8_t reg, std::uint8_t value);          // one locked sequence
    void WriteRegUnlocked(std::uint8_t reg, std::uint8_t value);  // caller holds the lock
    void Stream(std::uint8_t reg, const std::uint8_t* bytes, unsigned length); // caller holds the lock
    void Preset(std::uint8_t bank, unsigned format, bool withControl, std::uint8_t controlBank);
    void WriteAddress(std::uint8_t bank, std::uint16_t address);
    bool Mapped(std::uint32_t position) const;  // a row map covers the position
    bool ProgramCursor(std::uint32_t position); // false: no row map covers it
    void PutChar(char c);

    std::uint32_t m_Instance_U32;
    std::uint32_t m_Standard_U32;
    std::uint32_t m_HdMode_U32;
    std::uint32_t m_Variant_U32;
    std::uint32_t m_OutputCount_U32;
    std::uint32_t m_Independent_U32 = 0;
    std::uint8_t m_ChannelBase_U8 = 0;
    std::uint16_t m_DataPort_U16 = 0x306;
    std::uint16_t m_AddressPort_U16 = 0x307;
    std::uint8_t m_Bank_U8 = 0;
    std::uint8_t m_Attributes[NbAttributes][4][4] = {};
    std::uint32_t m_AttribStored_U32 = 0;
    std::uint16_t m_WriteCalls_U16 = 0;
    std::uint32_t m_Cursor_U32 = 0;
    std::uint32_t m_CurrentAttr_U32 = 0;
    bool m_InTable = false;
};
