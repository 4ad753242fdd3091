// The on-screen display engine of one output board.
#include "DorvOsd.h"

#include <IoGlk.h>
#include <PortIo.h>
#include <SysLogServer.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

using Qrv::Device::ZoltInPortByte;
using Qrv::Device::ZoltOutPortByte;

OSD_PERF_INFO GL_OsdPerfInfoFromDorvOsd_X = {};

// Slots point at live engines without owning them: the constructor fills the next one and the
// destructor sets it back to null.
cDorvOsd* cDorvOsd::S_pTabInstances_O[cDorvOsd::MaxInstances] = {};
std::uint32_t cDorvOsd::S_NbInstances_U32 = 0;
std::uint8_t cDorvOsd::S_VDebugCharOutStatus = 1;
std::uint32_t cDorvOsd::S_VDebugSignalVideoProcess = 0;

namespace {
constexpr unsigned LogChannel = 185;

// Register offsets inside a bank.
constexpr std::uint8_t RegGridTop = 0;
constexpr std::uint8_t RegGridLeft = 2;
constexpr std::uint8_t RegGridRows = 4;
constexpr std::uint8_t RegGridColumns = 5;
constexpr std::uint8_t RegBoxWidth = 6;
constexpr std::uint8_t RegBoxHeight = 7;
constexpr std::uint8_t RegZone = 8;
constexpr std::uint8_t RegCharAddress = 12;
constexpr std::uint8_t RegCellCount = 14;
constexpr std::uint8_t RegCommand = 16;
constexpr std::uint8_t RegControl = 17;
constexpr std::uint8_t RegLuma = 24;
constexpr std::uint8_t RegChroma = 26;
constexpr std::uint8_t RegAttributes = 28;
constexpr std::uint8_t RegLayerEnable = 30;
// Bitmap load, outside the banks.
constexpr std::uint8_t RegBitmapData = 0x60;
constexpr std::uint8_t RegBitmapChar = 0x61;
constexpr std::uint8_t RegBitmapMode = 0x62;
constexpr std::uint8_t BitmapModeNormal = 0, BitmapModeLoad = 1, BitmapModeMultiBank = 2;

// Physical row of each of the 12 logical rows, for standard 0. Rows 1 and 11 of the 14-row SD grid
// are passed over.
constexpr std::uint8_t SdRows625[12] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13};
// The same for the 16-row 1080 grid, where rows 1 and 11 to 13 stay unused.
constexpr std::uint8_t HdRows1080[12] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15};

// The first three values index Presets, so both must keep the same order. FormatNone is the bound
// that Preset tests against.
enum Format : unsigned { FormatSd, Format1080, Format720, FormatNone };

struct PresetValues {
    std::uint8_t zone[4];
    std::int16_t top, left;
    std::uint8_t rows, columns;
    std::uint8_t boxWidth, boxHeight;
    std::uint8_t control;
};
constexpr PresetValues Presets[3] = {
    {{0, 17, 24, 35}, 18, 24, 14, 24, 18, 13, 2},  // rows: 12 at 525/59.94
    {{0, 31, 0, 23}, 14, 184, 16, 24, 32, 24, 2},
    {{0, 55, 0, 15}, 18, 122, 12, 24, 56, 16, 1},
};

// The preset of an engine HD mode: 0 SD, 1 1080, 2 720.
unsigned FormatOfHdMode(std::uint32_t hdMode)
{
    switch (hdMode) {
    case 0:
        return FormatSd;
    case 1:
        return Format1080;
    case 2:
        return Format720;
    default:
        return FormatNone;
    }
}

// The unit depends on the platform, processor cycles on x86 and steady clock ticks elsewhere, so
// only differences taken on one machine can be compared.
std::uint64_t Ticks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

std::uint8_t Clamp8(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 16, 240));
}
} // namespace

// --------------------------------------------------------------- pixels

bool GetBodyPixel(const std::uint8_t* bitmap, unsigned row, unsigned column)
{
    // The body plane starts at bit 36 of a row, lowest bit first. Row 2, column 5 is bit 41, which
    // is byte 2 * 9 + 5 = 23, bit 1.
    const unsigned bit = 36 + column;
    return (bitmap[row * OsdBitmapRowBytes + bit / 8] >> (bit % 8)) & 1;
}

void SetBorderPixel(std::uint8_t* bitmap, unsigned row, unsigned column, bool on)
{
    // The border plane starts at bit 0, so 24 columns fill bytes 0 to 2 of the row and never touch
    // the body bits from 36 on. SetBorder relies on this to read and write one buffer.
    std::uint8_t& byte = bitmap[row * OsdBitmapRowBytes + column / 8];
    const auto mask = static_cast<std::uint8_t>(1u << (column % 8));
    byte = on ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

// ------------------------------------------------------ construction

cDorvOsd::cDorvOsd(int boardIndex, std::uint32_t standard, std::uint32_t hdMode, std::uint32_t variant,
                   std::uint32_t outputCount)
    : m_Instance_U32(S_NbInstances_U32),
      m_Standard_U32(standard),
      m_HdMode_U32(hdMode),
      m_Variant_U32(variant),
      m_OutputCount_U32(outputCount)
{
    // m_Instance_U32 already took the count before this increment, so it equals the slot index.
    // With the table full the engine still works, but it is not listed.
    if (S_NbInstances_U32 < MaxInstances) {
        S_pTabInstances_O[S_NbInstances_U32++] = this;
        m_InTable = true;
    } else {
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(
            LogChannel, 1, 0, 0, 0, "cDorvOsd: instance table full, board %d left out", boardIndex);
    }
    // The ports must be chosen before the first register write; until then the members hold the
    // default pair 0x306 and 0x307.
    TargetBoard(boardIndex);
    StandardConfig();
    SignalVideoProcess(40, 40);
    for (unsigned a = 0; a < NbAttributes; ++a) {
        // Three colour bytes and a mode for each of the four entries. The table has to be filled
        // before StoreAttrib sends it.
        const std::uint8_t entries[4][4] = {{16, 128, 128, 0}, {16, 128, 128, 0}, {22, 128, 128, 2}, {240, 128, 128, 2}};
        std::memcpy(m_Attributes[a], entries, sizeof entries);
    }
    StoreAttrib();
    SetAttrib(0);
    SetRealCursorPos(0);
    // Writes character 0 to each mapped position so that the screen starts from a known content.
    // The cursor ends at 288, just past the mapped rows.
    WriteCar(0, MappedPositions);
    // Drops the clearing pass from the counts. GL_OsdPerfInfoFromDorvOsd_X is shared, so building
    // an engine restarts the statistics of the others too.
    m_WriteCalls_U16 = 0;
    GL_OsdPerfInfoFromDorvOsd_X = {};
}

cDorvOsd::~cDorvOsd()
{
    if (!m_InTable)
        return;
    // Only this engine's slot is emptied. The count stays, so a freed slot is not reused while
    // another listed engine lives and the instance numbers remain unique.
    for (auto& slot : S_pTabInstances_O)
        if (slot == this)
            slot = nullptr;
    // A rebuilt stack numbers its engines from 0 again.
    if (std::all_of(std::begin(S_pTabInstances_O), std::end(S_pTabInstances_O), [](cDorvOsd* p) { return p == nullptr; }))
        S_NbInstances_U32 = 0;
}

// ----------------------------------------------------------- registers

void cDorvOsd::WriteRegUnlocked(std::uint8_t reg, std::uint8_t value)
{
    // The address port selects the register that the data port then writes, so nothing else may
    // use the pair between these two lines.
    ZoltOutPortByte(m_AddressPort_U16, reg);
    ZoltOutPortByte(m_DataPort_U16, value);
}

void cDorvOsd::WriteReg(std::uint8_t reg, std::uint8_t value)
{
    IODRV_LOCKED_SEQUENCE(lock);
    WriteRegUnlocked(reg, value);
}

void cDorvOsd::Stream(std::uint8_t reg, const std::uint8_t* bytes, unsigned length)
{
    // The register is selected once and each byte then goes to the same data port. Another
    // register write in between would send the rest of the table elsewhere.
    ZoltOutPortByte(m_AddressPort_U16, reg);
    for (unsigned i = 0; i < length; ++i)
        ZoltOutPortByte(m_DataPort_U16, bytes[i]);
}

// Reads back the selected register so that a caller who borrows the port pair can put it back with
// RestoreAdp.
std::uint8_t cDorvOsd::SaveAdp()
{
    return ZoltInPortByte(m_AddressPort_U16);
}

void cDorvOsd::RestoreAdp(std::uint8_t value)
{
    ZoltOutPortByte(m_AddressPort_U16, value);
}

void cDorvOsd::TargetBoard(int index)
{
    // Two neighbouring indices share a port pair, or four when there are more than 12 outputs.
    // Index 7 gives 7 / 2 = 3 and port 0x322 with 12 outputs, but 3 / 2 = 1 and port 0x30A with
    // 16.
    if (m_OutputCount_U32 > 12)
        index /= 2;
    static constexpr std::uint16_t DataPorts[6] = {0x308, 0x30A, 0x320, 0x322, 0x328, 0x32A};
    if (index >= 0 && index < 12)
        m_DataPort_U16 = DataPorts[index / 2];
    else
        m_DataPort_U16 = 0x306;
    // The address port is the one right above the data port, so both must be changed together.
    m_AddressPort_U16 = static_cast<std::uint16_t>(m_DataPort_U16 + 1);
}

void cDorvOsd::TargetOsd(int a, int b)
{
    if (m_Variant_U32 != 1)
        return;
    // Zero selects a layer here: b == 0 takes bank 0x40, otherwise a == 0 takes 0x20. With both
    // nonzero the bank is 0, which EnableOsd treats as both layers.
    if (b == 0)
        m_Bank_U8 = 0x40;
    else
        m_Bank_U8 = a == 0 ? 0x20 : 0;
}

void cDorvOsd::setIndependantChannelMode(bool on)
{
    // The channel base is added to the bank for the video tables, attributes and commands. Nothing
    // is sent to the board here, so tables written earlier are not moved and must be stored again
    // under the new base.
    if (m_Variant_U32 <= 1) {
        m_Independent_U32 = 0;
        m_ChannelBase_U8 = 0;
    } else if (m_Variant_U32 <= 3) {
        m_Independent_U32 = on;
        m_ChannelBase_U8 = on ? ((m_Instance_U32 & 1) ? 64 : 32) : 0;
    } else {
        static constexpr std::uint8_t Bases[4] = {32, 64, 128, 160};
        m_Independent_U32 = on;
        // Engines take the four bases in turn: instance 6 gives 6 % 4 = 2 and base 128.
        m_ChannelBase_U8 = on ? Bases[m_Instance_U32 % 4] : 0;
    }
}

void cDorvOsd::EnableOsdMS(int a, int b)
{
    if (m_Variant_U32 != 1)
        return;
    WriteReg(static_cast<std::uint8_t>(m_Bank_U8 + RegLayerEnable), (b != 0 ? 2 : 0) | (a != 0 ? 1 : 0));
}

void cDorvOsd::EnableOsd(int on)
{
    if (m_Variant_U32 != 1)
        return;
    auto hdLayer = [&] { WriteReg(0x20 + RegLayerEnable, on ? 1 : 0); };
    auto sdLayer = [&] { WriteReg(0x40 + RegLayerEnable, on ? (m_HdMode_U32 == 0 ? 1 : 2) : 0); };
    // The bank picks the layer to switch: 0x20 for HD, 0x40 for SD and 0 for both. Callers that
    // want one layer must set m_Bank_U8 first, as StandardConfig does.
    switch (m_Bank_U8) {
    case 0x20:
        hdLayer();
        break;
    case 0x40:
        sdLayer();
        break;
    case 0:
        m_Bank_U8 = 0x20;
        hdLayer();
        m_Bank_U8 = 0x40;
        sdLayer();
        m_Bank_U8 = 0;
        break;
    default:
        break;
    }
}

void cDorvOsd::EnableOSDs(int hd, int sd)
{
    if (m_Variant_U32 <= 1)
        return;
    // From variant 4 on, only independent mode writes anything here, and only from hd; the sd
    // argument has no effect.
    if (m_Variant_U32 >= 4) {
        if (m_Independent_U32 != 0)
            WriteReg(static_cast<std::uint8_t>(m_ChannelBase_U8 + m_Bank_U8 + RegLayerEnable), hd != 0 ? 1 : 0);
        return;
    }
    const std::uint8_t hdValue = hd != 0 ? 5 : 4;
    IODRV_LOCKED_SEQUENCE(lock);
    // Multi-bank mode must be on before the bank writes and off again after them, all in one
    // locked section, so that no other sequence runs in the changed mode.
    WriteRegUnlocked(RegBitmapMode, BitmapModeMultiBank);
    if (m_Independent_U32 == 0) {
        WriteRegUnlocked(RegLayerEnable, hdValue);
        WriteRegUnlocked(0x20 + RegLayerEnable, hdValue);
    } else {
        // In independent mode an odd instance switches bank 0x20 and an even one bank 0, leaving
        // the other HD bank alone. The SD bank is written in either mode.
        WriteRegUnlocked((m_Instance_U32 & 1) ? 0x20 + RegLayerEnable : RegLayerEnable, hdValue);
    }
    WriteRegUnlocked(0x40 + RegLayerEnable, sd != 0 ? 7 : 4);
    WriteRegUnlocked(RegBitmapMode, BitmapModeNormal);
    m_Bank_U8 = 0;
}

// ------------------------------------------------------------- presets

void cDorvOsd::Preset(std::uint8_t bank, unsigned format, bool withBase, std::uint8_t controlBank)
{
    // An unknown HD mode arrives here as FormatNone; the board then keeps its present grid, and
    // Presets is not read past its end.
    if (format >= FormatNone)
        return;
    const PresetValues& p = Presets[format];
    const std::uint8_t rows = (format == FormatSd && m_Standard_U32 != 0) ? 12 : p.rows;
    // The channel base moves the zone, grid and box registers only. The control register goes to
    // controlBank exactly as passed.
    const auto at = static_cast<std::uint8_t>(bank + (withBase ? m_ChannelBase_U8 : 0));
    BitmapZone(at, p.zone[0], p.zone[1], p.zone[2], p.zone[3]);
    DefGrid(at, p.top, p.left, rows, p.columns);
    DefBox(at, p.boxWidth, p.boxHeight);
    SetCtlrReg(controlBank, p.control);
}

void cDorvOsd::StandardConfig()
{
    // Modes other than 1 and 2 load no preset on these variants.
    if (m_Variant_U32 >= 4) {
        EnableOSDs(1, 1);
        if (m_HdMode_U32 == 1 || m_HdMode_U32 == 2)
            Preset(0, FormatOfHdMode(m_HdMode_U32), false, 0);
        return;
    }
    if (m_Variant_U32 <= 1) {
        // The bank has to be set before EnableOsd, which reads it to choose the layer. Variant 1
        // does SD through 0x40, then HD through 0x20, and ends on 0.
        if (m_Variant_U32 == 1)
            m_Bank_U8 = 0x40;
        Preset(m_Bank_U8, FormatSd, false, m_Bank_U8);
        EnableOsd(1);
        if (m_Variant_U32 == 1)
            m_Bank_U8 = 0x20;
        Preset(m_Bank_U8, m_HdMode_U32 == 1 ? Format1080 : Format720, false, m_Bank_U8);
        EnableOsd(1);
        if (m_Variant_U32 == 1)
            m_Bank_U8 = 0;
        return;
    }
    EnableOSDs(1, 1);
    // EnableOSDs has put the mode back to normal, so it must be selected again for the three
    // presets.
    WriteReg(RegBitmapMode, BitmapModeMultiBank);
    const unsigned hdFormat = FormatOfHdMode(m_HdMode_U32);
    Preset(0, hdFormat, true, 0);
    Preset(0x20, hdFormat, true, 0x20);
    Preset(0x40, FormatSd, true, 0x40);
    WriteReg(RegBitmapMode, BitmapModeNormal);
    m_Bank_U8 = 0;
}

void cDorvOsd::ChgStd(int standard)
{
    m_Standard_U32 = static_cast<std::uint32_t>(standard);
    // Reloads the grids but not the cursor address. That is enough for new text, since PutChar
    // programs the address through the current row map before each character.
    StandardConfig();
}

void cDorvOsd::ChgHdMd(int hdMode)
{
    m_HdMode_U32 = static_cast<std::uint32_t>(hdMode);
    StandardConfig();
}

void cDorvOsd::DefGrid(std::uint8_t bank, std::int16_t top, std::int16_t left, std::uint8_t rows,
                       std::uint8_t columns)
{
    // The position registers take the preset plus a fixed offset, split into a low byte and high
    // bits: 9 bits for the top and 11 for the left. For 1080, left 184 becomes 192.
    const int t = top + 2;
    const int l = left + 8;
    // Rows, columns and cells are stored as the last index, not the count. A 16 by 24 grid gives
    // 383, written as 0x7F and 1.
    const int cells = rows * columns - 1;
    IODRV_LOCKED_SEQUENCE(lock);
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegGridTop), static_cast<std::uint8_t>(t & 0xFF));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegGridTop + 1), static_cast<std::uint8_t>((t >> 8) & 1));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegGridLeft), static_cast<std::uint8_t>(l & 0xFF));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegGridLeft + 1), static_cast<std::uint8_t>((l >> 8) & 7));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegGridRows), static_cast<std::uint8_t>((rows - 1) & 0x1F));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegGridColumns), static_cast<std::uint8_t>((columns - 1) & 0x7F));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegCellCount), static_cast<std::uint8_t>(cells & 0xFF));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegCellCount + 1), static_cast<std::uint8_t>((cells >> 8) & 0xFF));
}

void cDorvOsd::DefBox(std::uint8_t bank, std::uint8_t width, std::uint8_t height)
{
    IODRV_LOCKED_SEQUENCE(lock);
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegBoxWidth), static_cast<std::uint8_t>((width - 1) & 0x7F));
    // Width is stored less one but height less two, so 18 by 13 becomes 17 and 11. A height below
    // 2 would wrap to a large value under the mask.
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegBoxHeight), static_cast<std::uint8_t>((height - 2) & 0x3F));
}

void cDorvOsd::BitmapZone(std::uint8_t bank, std::uint8_t z0, std::uint8_t z1, std::uint8_t z2, std::uint8_t z3)
{
    const std::uint8_t zone[4] = {z0, z1, z2, z3};
    IODRV_LOCKED_SEQUENCE(lock);
    // Six bits are kept, so zone values must stay below 64.
    for (unsigned i = 0; i < 4; ++i)
        WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegZone + i), zone[i] & 0x3F);
}

void cDorvOsd::SetCtlrReg(std::uint8_t bank, std::uint8_t value)
{
    WriteReg(static_cast<std::uint8_t>(bank + RegControl), value);
}

void cDorvOsd::SignalVideoProcess(std::int16_t lumaPercent, std::int16_t chromaPercent)
{
    std::uint8_t luma[256], chroma[256];
    for (int k = 0; k < 256; ++k) {
        // The percentage is the amount removed: luma shrinks towards 16 and chroma towards 128. At
        // 40, luma 235 gives 16 + 219 * 60 / 100 = 147 and chroma 240 gives 128 + 67 = 195. At 100
        // both tables are flat.
        luma[k] = Clamp8(16 + (k - 16) * (100 - lumaPercent) / 100);
        chroma[k] = Clamp8(128 + (k - 128) * (100 - chromaPercent) / 100);
    }
    // The tables go to the bank and channel selected now, so those must be set before the call.
    const auto base = static_cast<std::uint8_t>(m_ChannelBase_U8 + m_Bank_U8);
    IODRV_LOCKED_SEQUENCE(lock);
    WriteRegUnlocked(static_cast<std::uint8_t>(base + RegLuma + 1), 0xFF);
    Stream(static_cast<std::uint8_t>(base + RegLuma), luma, 256);
    WriteRegUnlocked(static_cast<std::uint8_t>(base + RegChroma + 1), 0xFF);
    Stream(static_cast<std::uint8_t>(base + RegChroma), chroma, 256);
}

// ---------------------------------------------------------- attributes

void cDorvOsd::DefAttrib(std::uint8_t attribute, std::uint8_t entry, std::uint8_t mode, std::uint8_t c0,
                         std::uint8_t c1, std::uint8_t c2)
{
    // The stored flag falls even when the entry is then refused. The change stays in memory until
    // StoreAttrib sends the table.
    m_AttribStored_U32 = 0;
    if (entry > 3)
        return;
    std::uint8_t* e = m_Attributes[attribute & 0x1F][entry];
    e[0] = c0;
    e[1] = c1;
    e[2] = c2;
    // A mode above 2 leaves the entry's old mode in place while the colours still change.
    if (mode <= 2)
        e[3] = mode;
}

void cDorvOsd::StoreAttrib()
{
    const auto base = static_cast<std::uint8_t>(m_ChannelBase_U8 + m_Bank_U8);
    IODRV_LOCKED_SEQUENCE(lock);
    WriteRegUnlocked(static_cast<std::uint8_t>(base + RegAttributes + 1), 0xFF);
    // Sends the whole table, 32 * 4 * 4 = 512 bytes, in memory order. The array layout is
    // therefore the order the board receives and must not be rearranged.
    Stream(static_cast<std::uint8_t>(base + RegAttributes), &m_Attributes[0][0][0], sizeof m_Attributes);
    m_AttribStored_U32 = 1;
}

void cDorvOsd::SetAttrib(std::uint8_t attribute)
{
    m_CurrentAttr_U32 = attribute;
    // Bit 7 tells an attribute from a character, since PutChar writes 7-bit codes to the same
    // register.
    WriteReg(static_cast<std::uint8_t>(m_ChannelBase_U8 + m_Bank_U8 + RegCommand),
             static_cast<std::uint8_t>((attribute & 0x1F) | 0x80));
}

// -------------------------------------------------------------- cursor

std::optional<std::uint16_t> cDorvOsd::SdAddress(std::uint32_t standard, std::uint32_t position)
{
    // The position test also protects the row table, which has 12 entries.
    if (position >= MappedPositions || standard > 2)
        return std::nullopt;
    const unsigned row = position / Columns;
    const unsigned physical = standard == 0 ? SdRows625[row] : row;
    // With standard 0, position 30 is row 1, column 6; row 1 maps to physical row 2, giving 6 + 24
    // * 2 = 54.
    return static_cast<std::uint16_t>(position % Columns + Columns * physical);
}

std::optional<std::uint16_t> cDorvOsd::HdAddress(std::uint32_t standard, std::uint32_t hdMode, std::uint32_t position)
{
    if (position >= MappedPositions)
        return std::nullopt;
    switch (hdMode) {
    case 0:
        return SdAddress(standard, position);
    case 1:
        // Position 264 is the start of logical row 11, which maps to physical row 15 and address
        // 360.
        return static_cast<std::uint16_t>(position % Columns + Columns * HdRows1080[position / Columns]);
    case 2:
        // The 720 grid has exactly 12 rows, so logical and physical rows are the same.
        return static_cast<std::uint16_t>(position);
    default:
        return std::nullopt;
    }
}

void cDorvOsd::WriteAddress(std::uint8_t bank, std::uint16_t address)
{
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegCharAddress), static_cast<std::uint8_t>(address & 0xFF));
    WriteRegUnlocked(static_cast<std::uint8_t>(bank + RegCharAddress + 1), static_cast<std::uint8_t>(address >> 8));
}

bool cDorvOsd::Mapped(std::uint32_t position) const
{
    // Variants 0 to 3 program an SD address as well and need both maps to cover the position;
    // later ones write the HD address alone.
    const bool needsSd = m_Variant_U32 <= 3;
    return HdAddress(m_Standard_U32, m_HdMode_U32, position) && (!needsSd || SdAddress(m_Standard_U32, position));
}

bool cDorvOsd::ProgramCursor(std::uint32_t position)
{
    if (!Mapped(position))
        return false; // no row map covers it: nothing is programmed
    // The fallback 0 can only arise from variant 4 on, where the SD address is not written. Mapped
    // has already ensured that the HD address exists.
    const std::uint16_t sdAddress = SdAddress(m_Standard_U32, position).value_or(0);
    const std::uint16_t hdAddress = *HdAddress(m_Standard_U32, m_HdMode_U32, position);
    const std::optional<std::uint16_t> sd = sdAddress, hd = hdAddress;
    IODRV_LOCKED_SEQUENCE(lock);
    if (m_Variant_U32 >= 4) {
        for (std::uint8_t bank : {0x20, 0x40, 0x80, 0xA0})
            WriteAddress(bank, *hd);
        // Leaving the bank at 0 matters to PutChar, which adds it to the command register's
        // address right after this call.
        m_Bank_U8 = 0;
    } else if (m_Variant_U32 == 1) {
        WriteAddress(0x40, *sd);
        WriteAddress(0x20, *hd);
        m_Bank_U8 = 0;
    } else if (m_Variant_U32 == 0) {
        WriteAddress(m_Bank_U8, *sd);
        WriteAddress(m_Bank_U8, *hd);
    } else {
        WriteRegUnlocked(RegBitmapMode, BitmapModeMultiBank);
        WriteAddress(0, *hd);
        WriteAddress(0x20, *hd);
        WriteAddress(0x40, *sd);
        WriteRegUnlocked(RegBitmapMode, BitmapModeNormal);
        m_Bank_U8 = 0;
    }
    return true;
}

void cDorvOsd::SetCur(std::uint16_t position)
{
    SetRealCursorPos(position);
}

void cDorvOsd::SetRealCursorPos(std::uint32_t position)
{
    // The position is kept even when no row map covers it; characters written there are then
    // skipped until the cursor reaches a mapped position.
    m_Cursor_U32 = position;
    ProgramCursor(position);
}

// ---------------------------------------------------------- characters

void cDorvOsd::PutChar(char c)
{
    if (Mapped(m_Cursor_U32)) {
        const bool space = c == ' ';
        // Must be read before SetAttrib, which overwrites m_CurrentAttr_U32. Spaces are drawn with
        // SpaceAttribute and the caller's attribute is put back afterwards.
        const std::uint32_t remembered = m_CurrentAttr_U32;
        if (space)
            SetAttrib(SpaceAttribute);
        ProgramCursor(m_Cursor_U32);
        // The mask keeps bit 7 clear, otherwise the code would be taken as an attribute: 0xC1 is
        // sent as 0x41.
        WriteReg(static_cast<std::uint8_t>(m_ChannelBase_U8 + m_Bank_U8 + RegCommand),
                 static_cast<std::uint8_t>(c & 0x7F));
        if (space)
            SetAttrib(static_cast<std::uint8_t>(remembered));
    }
    // Advances for unmapped positions too, so text running past 287 goes undrawn until position
    // 383 wraps to 0.
    m_Cursor_U32 = (m_Cursor_U32 + 1) % CursorPositions;
}

void cDorvOsd::WriteCar(char c, std::uint16_t count)
{
    ++m_WriteCalls_U16;
    ++GL_OsdPerfInfoFromDorvOsd_X.NbWriteCar_U32;
    const std::uint64_t start = Ticks();
    // Characters repeated here are not added to NbCharacters_U32; only WriteStr counts them.
    for (unsigned i = 0; i < count; ++i)
        PutChar(c);
    GL_OsdPerfInfoFromDorvOsd_X.WriteTicks_U64 += Ticks() - start;
}

void cDorvOsd::WriteStr(const char* text)
{
    ++m_WriteCalls_U16;
    ++GL_OsdPerfInfoFromDorvOsd_X.NbWriteStr_U32;
    const std::uint64_t start = Ticks();
    // The text must be non-null and end in a zero byte. Line breaks get no special treatment and
    // are sent as character codes.
    for (; *text != '\0'; ++text) {
        PutChar(*text);
        ++GL_OsdPerfInfoFromDorvOsd_X.NbCharacters_U32;
    }
    GL_OsdPerfInfoFromDorvOsd_X.WriteTicks_U64 += Ticks() - start;
}

// ------------------------------------------------------------- bitmaps

void cDorvOsd::SetBitmap(std::uint8_t n, const std::uint8_t* bitmap)
{
    // One lock covers the whole load, because the mode, the character number and the data depend
    // on each other. The caller must supply all 576 bytes; the number wraps at 128, so 130 loads
    // character 2.
    IODRV_LOCKED_SEQUENCE(lock);
    WriteRegUnlocked(RegBitmapMode, BitmapModeLoad);
    WriteRegUnlocked(RegBitmapChar, n & 0x7F);
    Stream(RegBitmapData, bitmap, OsdBitmapSize);
    WriteRegUnlocked(RegBitmapMode, BitmapModeNormal);
}

void cDorvOsd::SetBorder(std::uint8_t* bitmap, std::uint32_t width)
{
    // The border is the body widened by `width` pixels every way (a square
    // around each body pixel, cut at the glyph's edges): each row's body as
    // a mask, widened along the row by shifts, then ORed with the rows
    // within `width`.
    static_assert(OsdHdColumns < 32);
    constexpr std::uint32_t AllColumns = (1u << OsdHdColumns) - 1;
    // The cap loses nothing, as 64 rows already span the glyph, and it keeps r + w below from
    // overflowing.
    const unsigned w = std::min<std::uint32_t>(width, OsdBitmapRows);
    std::uint32_t wide[OsdBitmapRows];
    for (unsigned r = 0; r < OsdBitmapRows; ++r) {
        std::uint32_t body = 0;
        for (unsigned c = 0; c < OsdHdColumns; ++c)
            body |= static_cast<std::uint32_t>(GetBodyPixel(bitmap, r, c)) << c;
        std::uint32_t row = body;
        // Stopping below 24 keeps the shifts within 32 bits. A body pixel in column 5 with w = 2
        // lights columns 3 to 7.
        for (unsigned shift = 1; shift <= w && shift < OsdHdColumns; ++shift)
            row |= (body << shift) | (body >> shift);
        wide[r] = row & AllColumns;
    }
    // Needs its own pass, because a row also takes in the widened rows below it. Row 1 with w = 3
    // combines rows 0 to 4.
    for (unsigned r = 0; r < OsdBitmapRows; ++r) {
        std::uint32_t lit = 0;
        const unsigned first = r > w ? r - w : 0;
        const unsigned last = std::min(OsdBitmapRows - 1, r + w);
        for (unsigned rr = first; rr <= last; ++rr)
            lit |= wide[rr];
        // Each border column is written, lit or not, which erases an earlier border. The body
        // stays as it was, so calling again with another width starts afresh.
        for (unsigned c = 0; c < OsdHdColumns; ++c)
            SetBorderPixel(bitmap, r, c, ((lit >> c) & 1) != 0);
    }
}
