#pragma once
// Small helpers shared by the codec and cache screens: the key codes of the
// console, lower-case hexadecimal digits and the hexadecimal dump of a byte
// window as lines (16 bytes a line) by the data formatter.
#include <DataFormatter.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace UCodeDebugGrid {

constexpr unsigned KeyUp = 269, KeyDown = 270, KeyLeft = 271, KeyRight = 272;
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
constexpr unsigned KeyShiftPgUp = 0x4112, KeyShiftPgDn = 0x4114;
constexpr unsigned KeyCtrlE = 0x2045, KeyCtrlF = 0x2046, KeyCtrlH = 0x2048;

// '0'-'9' and 'a'-'f' as their value; -1 for any other key (upper-case
// letters included).
inline int LowerHexDigit(unsigned key)
{
    if (key >= '0' && key <= '9')
        return static_cast<int>(key - '0');
    if (key >= 'a' && key <= 'f')
        return static_cast<int>(key - 'a' + 10);
    return -1;
}

// The lines of a grid of 16 bytes a line (the column-header line first when
// asked), formatted into `outputSize` bytes as the screens do. Empty when
// the formatter refuses.
inline std::vector<std::string> HexLines(const std::uint8_t* data, std::uint32_t count, std::uint32_t base,
                                         bool header, bool address, bool characters,
                                         std::uint32_t outputSize = 2000)
{
    std::vector<std::string> lines;
    if (data == nullptr || count == 0)
        return lines;
    std::vector<char> text(outputSize, '\0');
    DATA_FORMATTER_OPERATION op{};
    op.pData = data;
    op.Count_U32 = count;
    op.pOutput = text.data();
    op.OutputSize_U32 = outputSize;
    op.Kind_S32 = 0;
    op.PerLine_U32 = 16;
    op.Grid.Header_U8 = header ? 1 : 0;
    op.Grid.Address_U8 = address ? 1 : 0;
    op.Grid.Characters_U8 = characters ? 1 : 0;
    op.BaseAddress_U32 = base;
    if (CDataFormatter::S_Format(&op) == 0)
        return lines;
    const char* line = text.data();
    const char* end = text.data() + text.size();
    for (std::uint32_t i = 0; i < op.Lines_U32 && line < end; ++i) {
        const std::size_t n = strnlen(line, static_cast<std::size_t>(end - line));
        lines.emplace_back(line, n);
        line += n + 1;
    }
    return lines;
}

} // namespace UCodeDebugGrid
