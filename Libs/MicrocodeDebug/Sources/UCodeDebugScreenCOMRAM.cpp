/*
 * Shows the shared RAM window as a paged hex and character dump. V_Key only moves the page offset,
 * and V_Refresh copies the page found there, formats it and prints it. Without a window, a full
 * refresh draws just the title and help line.
 */
#include "UCodeDebugScreenCOMRAM.h"

#include "UCodeDebugStatRows.h"

#include <ComramDriverApi.h>
#include <DataFormatter.h>
#include <HwOsBase/ComRam.h>
#include <WzDriverApi.h>

#include <cstring>

namespace {
constexpr unsigned KeyHome = 273, KeyPgUp = 274, KeyEnd = 275, KeyPgDn = 276;

const volatile std::uint8_t* FindWindow() { return DebugComramWindow(); }
} // namespace

CUCodeDebugScreenCOMRAM::CUCodeDebugScreenCOMRAM(const volatile std::uint8_t* window)
    : CUCodeDebugScreen(10), m_pWindow(window != nullptr ? window : FindWindow())
{
}

void CUCodeDebugScreenCOMRAM::V_Refresh(int full)
{
    SetColor(7, 0);
    if (full) {
        ClearScreen();
        SetColor(7, 0);
        PrintAt(3, 1, "COMRAM contents");
        SetColor(15, 0);
        PrintAt(25, 1, "PG UP/DOWN: Page");
        SetColor(7, 0);
    }
    if (m_pWindow == nullptr)
        return;
    // The window is volatile, so the formatter works on a local copy of the page.
    std::uint8_t page[PageSize];
    for (std::uint32_t i = 0; i < PageSize; ++i)
        page[i] = m_pWindow[m_Offset + i];
    char dump[2048];
    DATA_FORMATTER_OPERATION op{};
    op.pData = page;
    op.Count_U32 = PageSize;
    op.pOutput = dump;
    op.OutputSize_U32 = sizeof dump;
    op.Kind_S32 = 0;
    op.PerLine_U32 = 16;
    op.Grid.Address_U8 = 1;
    op.Grid.Characters_U8 = 1;
    op.BaseAddress_U32 = m_Offset;
    if (CDataFormatter::S_Format(&op) == 0)
        return;
    const char* line = dump;
    // The dump is read as consecutive null-terminated lines closed by an empty one. The row limit
    // allows 256 / 16 = 16 lines, on rows 5 to 20.
    for (unsigned row = 5; row < 5 + PageSize / 16 && *line != '\0'; ++row) {
        PrintAt(row, 3, "%.78s", line);
        line += std::strlen(line) + 1;
    }
}

void CUCodeDebugScreenCOMRAM::V_Key(unsigned key)
{
    // The offset stays a multiple of 256 between 0 and 0x7F00.
    switch (key) {
    case KeyHome: m_Offset = 0; break;
    case KeyEnd: m_Offset = LastPage; break;
    case KeyPgUp:
        if (m_Offset > 0)
            m_Offset -= PageSize;
        break;
    case KeyPgDn:
        if (m_Offset < LastPage)
            m_Offset += PageSize;
        break;
    default: break;
    }
}
