/*
 * Shows the pages held for one channel, one area at a time, and lets bytes of areas 1 and 2 be
 * overwritten. A refresh redraws the labels if needed, files the latest answer in m_Pages,
 * requests the current area again and draws from m_Pages, so pages that came earlier stay visible.
 * Keys change the screen's state or leave a command and its arguments in the outgoing block. Edit
 * mode also holds the shared flag CDebug::m_bLockedKey, which has to be given back on the way out.
 */
#include "UCodeDebugScreenCodVChannel.h"
#include "UCodeDebugGrid.h"

#include <Debug.h>

#include <string>
#include <vector>

using namespace UCodeDebugGrid;

namespace {
constexpr unsigned KeyCtrlShiftD = 0x6044, KeyCtrlShiftM = 0x604D;
// 64 pages of 32 bytes make 2048, so page addresses and the cursor run from 0 to 2047.
constexpr unsigned AreaSize = CUCodeDebugScreenCodVChannel::Pages * CUCodeDebugScreenCodVChannel::PageSize;
// The rows the pages take: five of them, page 0 with its header line, each
// followed by a blank row.
constexpr unsigned FirstPageRow = 5, LastPageRow = 20;
} // namespace

CUCodeDebugScreenCodVChannel::CUCodeDebugScreenCodVChannel() : CUCodeDebugScreen(5) {}

CUCodeDebugScreenCodVChannel::~CUCodeDebugScreenCodVChannel()
{
    // A screen destroyed in the middle of an edit would otherwise leave the shared key lock set.
    if (m_Editing)
        CDebug::m_bLockedKey = false;
}

// Freezing the screen with 'f' skips the answer but not the request at the end, which goes out at
// each refresh.
void CUCodeDebugScreenCodVChannel::TakeAnswer()
{
    if (m_Taking) {
        const CDebugBlockReader in = DebugIn();
        m_Channel = in.U32(0);
        m_CacheValid = in.U32(4);
        m_Filtering = in.U32(8);
        in.Text(12, 15, m_Filter, sizeof m_Filter);
        const std::uint32_t area = in.U32(28);
        if (area < Areas) {
            for (unsigned p = 0; p < 5; ++p) {
                // A page record is 36 bytes, a 4-byte address and then 32 data bytes: record 2
                // starts at 32 + 72 = 104 and its data at 108.
                const unsigned o = 32 + 36 * p;
                const std::uint32_t address = in.U32(o);
                // Only 64 pages of 32 bytes per area: a page past them is ignored.
                if (address >= AreaSize)
                    continue;
                const unsigned index = address / PageSize;
                Page& page = m_Pages[area][index];
                page.Received = true;
                for (unsigned i = 0; i < PageSize; ++i)
                    page.Bytes[i] = in.U8(o + 4 + i);
                // Drawing starts at the page of the first record; if that record's address is out
                // of range, the former start is kept.
                if (p == 0)
                    m_FirstPage = index;
            }
        }
    }
    PutOutWord(1, m_Area);
}

void CUCodeDebugScreenCodVChannel::DrawLabels()
{
    SetColor(7, 0);
    const char* mode = m_Editing ? "leave" : "enter";
    if (m_Area == 0)
        PrintAt(3, 3, "VCodec channel #xx DPRAM pages (cache) (f)iltering:");
    else if (m_Area == 1)
        PrintAt(3, 3, "VCodec channel #xx DPRAM pulldowns pages (CTRL + E to %s edit mode)", mode);
    else
        PrintAt(3, 3, "VCodec channel #xx DPRAM pullups pages (CTRL + E to %s edit mode)", mode);
    if (m_Editing) {
        PrintAt(23, 3, "Value to write: 0x__ ('0'..'9','a'..'f' keys to edit and 'space' to commit)");
    } else {
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Channel");
        SetColor(7, 0);
    }
}

void CUCodeDebugScreenCodVChannel::DrawArea()
{
    SetColor(7, 0);
    PrintAt(3, 19, "%2.2ld", static_cast<long>(m_Channel));
    if (m_Area == 0)
        PrintAt(3, 55, "%16.16s", m_Filtering != 0 ? m_Filter : "disabled");
    // The pages drawn take the place of those drawn before, whose rows may
    // lie elsewhere (a header line, fewer pages): every other row of the
    // pages' place is blanked.
    unsigned row = FirstPageRow, drawn = 0;
    // Walks up from the first page, over gaps, until five received pages are drawn, so pages from
    // older answers can fill the remaining places.
    for (unsigned index = m_FirstPage; index < Pages && drawn < 5; ++index) {
        Page& page = m_Pages[m_Area][index];
        if (!page.Received)
            continue;
        // An invalid cache clears the stored bytes themselves, not just the display, so the zeros
        // stay until a later answer brings the page again.
        if (m_CacheValid == 0)
            for (auto& b : page.Bytes)
                b = 0;
        const std::vector<std::string> lines =
            HexLines(page.Bytes, PageSize, index * PageSize, index == 0, true, true);
        std::size_t first = 0;
        if (index == 0 && !lines.empty()) {
            PrintAt(row++, 3, "%s", lines[0].c_str());
            first = 1;
        }
        for (std::size_t i = first; i < lines.size(); ++i)
            PrintAt(row++, 3, "%s", lines[i].c_str());
        if (m_Editing && m_Area != 0 && m_Cursor / PageSize == index) {
            const unsigned markRow = 3 * drawn + (m_Cursor % PageSize) / 16 + 6;
            SetColor(10, 0);
            PrintAt(markRow, 3 * (m_Cursor % 16) + 13, "<");
            PrintAt(markRow, 3 * (m_Cursor % 16) + 16, ">");
            SetColor(7, 0);
        }
        PrintAt(row++, 1, "%80s", "");
        ++drawn;
    }
    while (row <= LastPageRow)
        PrintAt(row++, 1, "%80s", "");
    if (m_Editing && m_Area != 0) {
        SetColor(10, 0);
        PrintAt(23, 21, "%2.2X", m_Value);
        SetColor(7, 0);
    }
}

void CUCodeDebugScreenCodVChannel::V_Refresh(int full)
{
    if (full || m_Redraw) {
        ClearScreen();
        m_Redraw = false;
        DrawLabels();
    }
    TakeAnswer();
    DrawArea();
}

void CUCodeDebugScreenCodVChannel::LeaveEditMode()
{
    m_Editing = false;
    m_Redraw = true;
    CDebug::m_bLockedKey = false;
}

// Edit mode is tested first because 'c' and 'f' are hex digits there but category and freeze keys
// outside it. Word 0 is written for each key, as 0 when the key carries no command.
void CUCodeDebugScreenCodVChannel::V_Key(unsigned key)
{
    std::uint32_t command = 0;
    if (m_Editing) {
        const int digit = LowerHexDigit(key);
        if (digit >= 0) {
            // Digits shift in from the right and the last two count: typing 1, 2, 3 gives 0x01,
            // 0x12, 0x23.
            m_Value = (m_Value * 16 + static_cast<unsigned>(digit)) % 256;
        } else {
            switch (key) {
            case ' ':
                // Edit mode cannot be entered in area 0, so whatever is not area 1 is area 2 here.
                // The target goes out as page and offset: cursor 70 is page 2, offset 6.
                command = m_Area == 1 ? 5 : 6;
                PutOutWord(2, m_Cursor / PageSize);
                PutOutWord(3, m_Cursor % PageSize);
                PutOutByte(16, static_cast<std::uint8_t>(m_Value));
                break;
            case KeyLeft: CursorLeft(); break;
            case KeyRight: CursorRight(); break;
            case KeyUp: CursorUp(); break;
            case KeyDown: CursorDown(); break;
            case KeyCtrlE: LeaveEditMode(); break;
            default: break;
            }
        }
    } else {
        switch (key) {
        case 'C':
            m_Area = (m_Area + 1) % Areas;
            m_Redraw = true;
            break;
        case 'c':
            m_Area = m_Area == 0 ? Areas - 1 : m_Area - 1;
            m_Redraw = true;
            break;
        case 'f':
            m_Taking = !m_Taking;
            m_Redraw = true;
            break;
        case KeyPgDn: command = 1; m_Redraw = true; break;
        case KeyPgUp: command = 2; m_Redraw = true; break;
        case 'P': command = 3; m_Redraw = true; break;
        case 'p': command = 4; m_Redraw = true; break;
        case KeyCtrlF: command = 7; m_Redraw = true; break;
        case 'a': command = 8; m_Redraw = true; break;
        case KeyCtrlShiftD: command = 9; m_Redraw = true; break;
        case KeyCtrlShiftM: command = 10; m_Redraw = true; break;
        case KeyCtrlE:
            if (m_Area != 0) {
                m_Editing = true;
                m_Redraw = true;
                CDebug::m_bLockedKey = true;
            }
            break;
        default: break;
        }
    }
    PutOutWord(0, command);
    PutOutWord(1, m_Area);
}

void CUCodeDebugScreenCodVChannel::CursorLeft()
{
    if (m_Cursor == 0)
        return;
    if (m_Cursor % PageSize != 0) {
        --m_Cursor;
        return;
    }
    // Leaving a page downwards lands on the last byte of the nearest lower page received: from 96,
    // with page 2 absent and page 1 present, the cursor goes to 63. If there is none it stays put.
    for (unsigned index = m_Cursor / PageSize; index-- > 0;) {
        if (m_Pages[m_Area][index].Received) {
            m_Cursor = index * PageSize + PageSize - 1;
            return;
        }
    }
}

void CUCodeDebugScreenCodVChannel::CursorRight()
{
    if (m_Cursor > AreaSize - 2)
        return;
    if (m_Cursor % PageSize != PageSize - 1) {
        ++m_Cursor;
        return;
    }
    for (unsigned index = m_Cursor / PageSize + 1; index < Pages; ++index) {
        if (m_Pages[m_Area][index].Received) {
            m_Cursor = index * PageSize;
            return;
        }
    }
}

// Sixteen single steps instead of a subtraction let the move skip absent pages and keep its column
// across them. When no lower page is left it ends on the first byte: from 5 on page 0, Up gives 0.
void CUCodeDebugScreenCodVChannel::CursorUp()
{
    for (int i = 0; i < 16; ++i)
        CursorLeft();
}

void CUCodeDebugScreenCodVChannel::CursorDown()
{
    for (int i = 0; i < 16; ++i)
        CursorRight();
}
