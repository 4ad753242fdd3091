/*
 * Shows and edits the tables of an audio codec board on nine pages, from board characteristics to
 * chip status. At each refresh TakeAnswer files the current answer into the member tables by its
 * code, and DrawPage draws the chosen page from those tables, so a page can show entries gathered
 * over many answers. V_Key changes page and window or, in edit mode, moves the cursor and collects
 * digits that Commit sends as a command. The cursor and the typed text are shared by the editable
 * pages, and edit mode also holds the global key lock in CDebug.
 */
#include "UCodeDebugScreenCodA.h"
#include "UCodeDebugGrid.h"

#include <Debug.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace UCodeDebugGrid;

namespace {
// Count limits what is drawn and written, PerPage is the paging distance and Step the width of one
// screen column. Zeros mean that the page has no windows to turn. Page 1 has 344 entries, so its
// last window starts at 320 and holds 24 of them.
struct PageRow {
    unsigned Count, PerPage, Step;
};
// Entries, entries per window and column step of pages 0 to 8.
constexpr PageRow PageRows[9] = {{0, 0, 0},     {344, 64, 14}, {192, 64, 16}, {192, 16, 0}, {348, 64, 16},
                                 {348, 64, 15}, {552, 64, 15}, {0, 0, 0},     {8, 1, 0}};
const char* const OperatingModes[6] = {
    "ACODEC_BOARD_OPERATING_MODE_1 ( 24 -  6 x  4)", "ACODEC_BOARD_OPERATING_MODE_2 ( 64 -  8 x  8)",
    "ACODEC_BOARD_OPERATING_MODE_3 ( 64 -  4 x 16)", "ACODEC_BOARD_OPERATING_MODE_4 ( 96 -  6 x 16)",
    "ACODEC_BOARD_OPERATING_MODE_5 (192 - 12 x 16)", "ACODEC_BOARD_OPERATING_MODE_6 (192 -  6 x 32)"};
// These are the pages for which Commit has a command; a new editable page needs an entry in both
// places.
bool EditablePage(unsigned page) { return page == 1 || page == 2 || page == 4 || page == 5 || page == 7; }
} // namespace

CUCodeDebugScreenCodA::CUCodeDebugScreenCodA() : CUCodeDebugScreen(6) {}

// The key lock is static and outlives the screen, so it has to be released if the screen goes away
// during an edit.
CUCodeDebugScreenCodA::~CUCodeDebugScreenCodA()
{
    if (m_Editing)
        CDebug::m_bLockedKey = false;
}

// Sums the embedded, analog, digital and MADI inputs. Word 17, the internal buffers, is not part
// of the total.
std::uint32_t CUCodeDebugScreenCodA::InputTotal() const
{
    return Char(13) + Char(14) + Char(15) + Char(16);
}

std::uint32_t CUCodeDebugScreenCodA::OutputTotal() const
{
    return Char(18) + Char(19) + Char(20) + Char(21);
}

// The answer code in word 0 equals the number of the page that shows the data. An answer carries
// only part of the larger tables, each entry with its own index, and entries it does not name keep
// their old values. An unknown code changes nothing.
void CUCodeDebugScreenCodA::TakeAnswer()
{
    const CDebugBlockReader in = DebugIn();
    switch (in.Word(0)) {
    case 0:
        for (unsigned w = 1; w <= 21; ++w)
            m_Chars[w] = in.Word(w);
        break;
    case 1:
    case 5:
    case 6: {
        const std::uint32_t kind = in.Word(0);
        std::uint32_t* table = kind == 1 ? m_InputGains : kind == 5 ? m_OutputGains : m_Meters;
        const unsigned size = kind == 1 ? InputGains : kind == 5 ? OutputGains : Meters;
        // 32 pairs of index and value, 8 bytes each from byte 4 on, so the last pair starts at
        // 252. An index outside the table is skipped, which keeps the write inside the array.
        for (unsigned i = 0; i < 32; ++i) {
            const std::uint32_t index = in.U32(4 + 8 * i);
            if (index < size)
                table[index] = in.U32(8 + 8 * i);
        }
        break;
    }
    case 2:
    case 4: {
        const bool input = in.Word(0) == 2;
        MatrixEntry* table = input ? m_InputMatrix : m_OutputMatrix;
        const unsigned size = input ? InputMatrix : OutputMatrix;
        for (unsigned i = 0; i < 32; ++i) {
            const std::uint32_t index = in.U32(4 + 12 * i);
            if (index < size)
                table[index] = {in.U32(8 + 12 * i), in.U32(12 + 12 * i)};
        }
        break;
    }
    case 3:
        // Seven words per buffer: the index and six values. Buffer entry 1 starts at byte 4 + 28 =
        // 32.
        for (unsigned i = 0; i < 32; ++i) {
            const unsigned o = 4 + 28 * i;
            const std::uint32_t index = in.U32(o);
            if (index < Buffers)
                m_Buffers[index] = {in.U32(o + 4),  in.U32(o + 8),  in.U32(o + 12),
                                    in.U32(o + 16), in.U32(o + 20), in.U32(o + 24)};
        }
        break;
    case 7:
        m_WindowAddress = in.U32(4);
        // The window holds 256 bytes: a longer answer is cut to them.
        m_WindowLength = in.U32(264) > WindowSize ? WindowSize : in.U32(264);
        // All 256 bytes are copied whatever the length says; DrawWindow passes the length on to
        // limit what is shown.
        for (unsigned i = 0; i < WindowSize; ++i)
            m_Window[i] = in.U8(8 + i);
        break;
    case 8:
        // Two chips per answer, 14 words each. Word 0 is the chip number itself and is stored too,
        // so the values shown start at Words[1].
        for (unsigned i = 0; i < 2; ++i) {
            const unsigned o = 4 + 56 * i;
            const std::uint32_t chip = in.U32(o);
            if (chip < AesChips)
                for (unsigned w = 0; w < 14; ++w)
                    m_Aes[chip].Words[w] = in.U32(o + 4 * w);
        }
        break;
    default: break;
    }
}

// Runs only on a redraw, after the screen was cleared. The value columns used by the drawing
// methods depend on the label widths here, so both have to change together.
void CUCodeDebugScreenCodA::DrawLabels()
{
    SetColor(7, 0);
    const char* help = "c/C: Category - PG UP/DOWN: Page";
    switch (m_Page) {
    case 0: {
        PrintAt(3, 1, "ACodec Board Characteristics");
        static const char* const Labels[13] = {
            "IDs:                           ", "BoardType:                     ", "OperatingMode:                 ",
            "Embedded signals routing:      ", "Nb Input signals (embedded):   ", "Nb Input signals (analog):     ",
            "Nb Input signals (digital):    ", "Nb Input signals (MADI):       ", "Nb Internal buffers:           ",
            "Nb Output signals (embedded):  ", "Nb Output signals (analog):    ", "Nb Output signals (digital):   ",
            "Nb Output signals (MADI):      "};
        for (unsigned i = 0; i < 13; ++i)
            PrintAt(5 + i, 1, "%s", Labels[i]);
        help = "c/C: Category";
        break;
    }
    case 1:
        PrintAt(3, 1, "Input Gains");
        PrintAt(5, 1, "Input Gain    Input Gain    Input Gain    Input Gain");
        break;
    case 2:
        PrintAt(3, 1, "Switcher Input Matrix (SIM)");
        PrintAt(5, 1, "Entry Val type  Entry Val type  Entry Val type  Entry Val type");
        break;
    case 3:
        PrintAt(3, 1, "ACodec Board buffers regulation");
        PrintAt(5, 1, "Buffer ID  Level  Elastic  Regulation state  Correction  Counters(corr/reset)");
        break;
    case 4:
        PrintAt(3, 1, "Switcher Output Matrix (SOM)");
        PrintAt(5, 1, "Entry Val Type  Entry Val Type  Entry Val Type  Entry Val Type");
        break;
    case 5:
        PrintAt(3, 1, "Output Gains");
        PrintAt(5, 1, "Output Gain    Output Gain    Output Gain    Output Gain");
        break;
    case 6:
        PrintAt(3, 1, "Audio meters");
        PrintAt(5, 1, "Signal value   Signal value   Signal value   Signal value");
        break;
    case 7: PrintAt(3, 3, "ACodec board DPRAM cache contents"); break;
    default: {
        PrintAt(3, 1, "AES Chips Informations");
        static const std::pair<unsigned, const char*> Labels[] = {
            {5, "CHIP #xx status        "}, {6, "ID:                    "}, {7, "Version:               "},
            {8, "IRQ1 sts register:     "}, {9, "IRQ2 sts register:     "}, {10, "Receiver CS data:      "},
            {11, "Receiver errors:       "}, {12, "Sample rate:           "}, {13, "Signal Presence        "},
            {14, "Signal Valid           "}, {15, "Signal Type            "}, {17, "Config (from PC)       "},
            {18, "Sample rate converter: "}, {20, "Config (sent to chip)  "}, {21, "Sample rate converter: "},
            {22, "Output data flag:      "}};
        for (const auto& [row, text] : Labels)
            PrintAt(row, 1, "%s", text);
        help = "c/C: Category";
        break;
    }
    }
    SetColor(15, 0);
    PrintAt(25, 1, "%s", help);
    SetColor(7, 0);
}

void CUCodeDebugScreenCodA::DrawCharacteristics()
{
    SetColor(7, 0);
    // Words 1 to 3 are printed in order, words 4 to 9 from the highest down.
    PrintAt(5, 32, "0x%2.2X/0x%2.2X/0x%2.2X - 0x%2.2X/0x%2.2X/0x%2.2X/0x%2.2X/0x%2.2X/0x%2.2X", Char(1), Char(2),
            Char(3), Char(9), Char(8), Char(7), Char(6), Char(5), Char(4));
    PrintAt(6, 32, "%ld", static_cast<long>(Char(10)));
    PrintAt(7, 32, "%ld", static_cast<long>(Char(11)));
    // The mode indexes a table of six names; a higher number is shown without a name.
    if (Char(11) < 6)
        PrintAt(7, 35, "%s", OperatingModes[Char(11)]);
    // Words 12 to 21 go to rows 8 to 17, next to the labels from the signal routing down to the
    // MADI outputs.
    for (unsigned i = 0; i < 10; ++i)
        PrintAt(8 + i, 32, "%ld", static_cast<long>(Char(12 + i)));
}

// Fills four columns of 16 rows, going down before going right. With a window starting at 64 on
// page 1, column 2 and row 3 give index 64 + 32 + 3 = 99, drawn at row 9, column 29.
void CUCodeDebugScreenCodA::DrawColumns()
{
    const unsigned first = WindowFirst();
    const std::uint32_t e = Char(13), a = Char(14), d = Char(15), m = Char(16), b = Char(17);
    const std::uint32_t oe = Char(18), oa = Char(19), od = Char(20), om = Char(21);
    // The limits add up in the order embedded, analog, digital, MADI. With 16 embedded and 8
    // analog outputs, 20 lies between 16 and 24 and gets the analog colour 13; anything past the
    // last group gets 7.
    auto outputColour = [&](std::uint32_t v) -> unsigned {
        return v < oe ? 10 : v < oe + oa ? 13 : v < oe + oa + od ? 11 : v < oe + oa + od + om ? 12 : 7;
    };
    for (unsigned c = 0; c < 4; ++c) {
        for (unsigned r = 0; r < 16; ++r) {
            const unsigned index = first + 16 * c + r;
            const unsigned row = 6 + r, column = 1 + PageRows[m_Page].Step * c;
            // Rows past the end of the table show dashes, as in the last window of page 1 from
            // index 344 on.
            if (index >= m_Count) {
                SetColor(7, 0);
                static const char* const Placeholders[7] = {"", "----  ----- ", "----  ---- -", "",
                                                            "----  --- ---", "----   ----- ", "----   -----"};
                PrintAt(row, column, "%s", Placeholders[m_Page]);
                continue;
            }
            switch (m_Page) {
            case 1:
                // In this numbering the internal buffers lie between the digital and the MADI
                // inputs, so the MADI range starts only after them.
                SetColor(index < e                 ? 10
                         : index < e + a           ? 13
                         : index < e + a + d       ? 11
                         : index < e + a + d + b   ? 7
                         : index < e + a + d + b + m ? 12
                                                     : 7,
                         0);
                PrintAt(row, column, "%4.4ld  %5.5ld ", static_cast<long>(index), static_cast<long>(m_InputGains[index]));
                break;
            case 2: {
                const std::uint32_t v = m_InputMatrix[index].Value;
                // Matrix values number the MADI inputs from 512 on instead of right after the
                // digital ones: with 64 of them, 512 to 575 get colour 12.
                SetColor(v < e ? 10 : v < e + a ? 13 : v < e + a + d ? 11 : (v >= 512 && v < 512 + m) ? 12 : 7, 0);
                PrintAt(row, column, "%4.4ld  %4.4ld %1.1ld", static_cast<long>(index), static_cast<long>(v),
                        static_cast<long>(m_InputMatrix[index].Type));
                break;
            }
            case 4: {
                const std::uint32_t v = m_OutputMatrix[index].Value;
                SetColor(outputColour(v), 0);
                PrintAt(row, column, "%4.4ld  %3.3ld %3.3ld", static_cast<long>(index), static_cast<long>(v),
                        static_cast<long>(m_OutputMatrix[index].Type));
                break;
            }
            case 5:
                SetColor(outputColour(index), 0);
                PrintAt(row, column, "%4.4ld   %5.5ld ", static_cast<long>(index), static_cast<long>(m_OutputGains[index]));
                break;
            default:
                SetColor(index < e                   ? 10
                         : index < e + a             ? 13
                         : index < e + a + d         ? 11
                         : index < e + a + d + b     ? 14
                         : index < e + a + d + b + m ? 12
                                                     : 14,
                         0);
                PrintAt(row, column, "%4.4ld   %5.5ld", static_cast<long>(index), static_cast<long>(m_Meters[index]));
                break;
            }
        }
    }
    SetColor(7, 0);
}

// State 0 prints a fixed inactive line without numbers. States above 4 have no name of their own
// and fall back to the UNKNOWN text. The elastic and correction values are shown as signed
// numbers.
void CUCodeDebugScreenCodA::DrawBuffers()
{
    SetColor(7, 0);
    const unsigned first = WindowFirst();
    static const char* const States[5] = {"UNKNOWN         ", "MONITORING      ", "CORRECTING      ",
                                          "RESETTING       ", "WAITING REFRESH "};
    for (unsigned r = 0; r < 16; ++r) {
        const unsigned index = first + r;
        if (index >= m_Count)
            break;
        const Buffer& b = m_Buffers[index];
        if (b.State == 0)
            PrintAt(6 + r, 1, "%3.3ld        -----  -----    INACTIVE          ---         --------/--------",
                    static_cast<long>(index));
        else
            PrintAt(6 + r, 1, "%3.3ld        %5.5ld  %+5.5d   %s  %+3.3d        %8.8x/%8.8x", static_cast<long>(index),
                    static_cast<long>(b.Level), static_cast<int>(b.Elastic), States[b.State <= 4 ? b.State : 0],
                    static_cast<int>(b.Correction), b.CorrectionCount, b.ResetCount);
    }
}

// The first line is the heading and goes to row 5, data lines follow from row 6. Without this
// early return an empty list would make the size minus one wrap around.
void CUCodeDebugScreenCodA::DrawWindow()
{
    const std::vector<std::string> lines = HexLines(m_Window, m_WindowLength, m_WindowAddress, true, true, true);
    if (lines.empty())
        return;
    SetColor(7, 0);
    PrintAt(5, 3, "%s", lines[0].c_str());
    // Data lines in pairs; an odd last line is left out.
    const std::size_t data = lines.size() - 1;
    for (std::size_t i = 0; i < (data / 2) * 2; ++i) {
        const bool inverse = (i / 2) % 2 == 1;
        SetColor(inverse ? 0 : 7, inverse ? 7 : 0);
        PrintAt(6 + static_cast<unsigned>(i), 3, "%s", lines[1 + i].c_str());
    }
    SetColor(7, 0);
}

// This page shows one entry per window, so m_First is the chip number itself. Numbers above 7 get
// dashes in the value fields.
void CUCodeDebugScreenCodA::DrawAes()
{
    SetColor(7, 0);
    if (m_First > 7) {
        PrintAt(5, 7, "--");
        for (unsigned row : {6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 18u, 21u, 22u})
            PrintAt(row, 24, "----------");
        return;
    }
    const Aes& chip = m_Aes[m_First];
    PrintAt(5, 7, "%2.2ld", static_cast<long>(m_First));
    for (unsigned i = 0; i < 6; ++i)
        PrintAt(6 + i, 24, "0x%8.8x", chip.Words[1 + i]);
    PrintAt(12, 24, "%6.6ld", static_cast<long>(chip.Words[7]));
    PrintAt(13, 24, "%s", chip.Words[8] ? "yes" : "no ");
    PrintAt(14, 24, "%s", chip.Words[9] ? "yes" : "no ");
    const std::uint32_t type = chip.Words[10];
    if (type == 0)
        PrintAt(15, 24, "SPDIF");
    else if (type == 1)
        PrintAt(15, 24, "PRO  ");
    else
        PrintAt(15, 24, "%5u", type);
    PrintAt(18, 24, "%s", chip.Words[11] ? "on " : "off");
    PrintAt(21, 24, "%s", chip.Words[12] ? "on " : "off");
    PrintAt(22, 24, "%s", chip.Words[13] ? "on " : "off");
}

// Draws the marks around the entry under the cursor and the text typed so far, or blanks them
// outside edit mode. It must run after the page contents, because those print blanks where the
// marks stand.
void CUCodeDebugScreenCodA::DrawEditMarks()
{
    if (m_Page == 7) {
        // SetPage keeps the cursor, so another page can leave one beyond the 256 bytes, such as
        // 300; it then starts again at 0.
        if (m_Cursor > 255)
            m_Cursor = 0;
        if (!m_Editing && m_Cursor == -1)
            return;
        if (m_Cursor < 0)
            return;
        const unsigned cursor = static_cast<unsigned>(m_Cursor);
        const unsigned row = cursor / 16 + 6, column = 3 * (cursor % 16) + 13;
        if (m_Editing) {
            SetColor(14, (cursor & 32u) != 0 ? 7 : 0);
            PrintAt(row, column, ">");
            PrintAt(row, column + 3, "<");
            SetColor(14, 0);
            PrintAt(23, 12, "0x%s", m_Input + 1);
        } else {
            SetColor(7, 0);
            PrintAt(row, column, " ");
            PrintAt(row, column + 3, " ");
            PrintAt(23, 12, "    ");
        }
        SetColor(7, 0);
        return;
    }
    if (m_Page != 1 && m_Page != 2 && m_Page != 4 && m_Page != 5)
        return;
    const unsigned inputColumn = m_Page == 1 || m_Page == 5 ? 10 : 7;
    SetColor(14, 0);
    if (!m_Editing) {
        SetColor(7, 0);
        PrintAt(23, inputColumn, "   ");
        return;
    }
    const unsigned first = WindowFirst();
    if (m_Cursor >= 0 && static_cast<unsigned>(m_Cursor) >= first && static_cast<unsigned>(m_Cursor) < first + m_PerPage) {
        const unsigned offset = static_cast<unsigned>(m_Cursor) - first;
        const unsigned row = 6 + offset % 16, column = 1 + PageRows[m_Page].Step * (offset / 16);
        // Offsets of the two marks from the start of an entry, by page. They fall on the blanks
        // around the value: on page 1 it fills offsets 6 to 10, so the marks take 5 and 11. A
        // changed print format in DrawColumns needs new offsets here.
        static const unsigned Marks[6][2] = {{0, 0}, {5, 11}, {5, 10}, {0, 0}, {5, 9}, {6, 12}};
        PrintAt(row, column + Marks[m_Page][0], ">");
        PrintAt(row, column + Marks[m_Page][1], "<");
    }
    PrintAt(23, inputColumn, "%s", m_Input);
    SetColor(7, 0);
}

// On the two gain pages a cursor outside the window or beyond the signal total is first brought
// back to the start of the window, so marks and later writes refer to an entry in view.
void CUCodeDebugScreenCodA::DrawPage()
{
    if ((m_Page == 1 || m_Page == 5) && m_Cursor >= 0) {
        const unsigned first = WindowFirst();
        const std::uint32_t total = m_Page == 1 ? InputTotal() : OutputTotal();
        const unsigned cursor = static_cast<unsigned>(m_Cursor);
        if (cursor < first || cursor >= first + m_PerPage || cursor > total)
            m_Cursor = static_cast<int>(first);
    }
    switch (m_Page) {
    case 0: DrawCharacteristics(); break;
    case 3: DrawBuffers(); break;
    case 7: DrawWindow(); break;
    case 8: DrawAes(); break;
    default: DrawColumns(); break;
    }
    DrawEditMarks();
}

// Labels come first because they follow a cleared screen; the answer is taken before drawing so
// that its values show in the same refresh.
void CUCodeDebugScreenCodA::V_Refresh(int full)
{
    if (full || m_Redraw) {
        ClearScreen();
        m_Redraw = false;
        DrawLabels();
    }
    TakeAnswer();
    DrawPage();
}

// The page indexes PageRows unchecked and must be 0 to 8; V_Key wraps it to that range. It changes
// pages only outside edit mode, so the key lock cannot stay behind on a page without editing.
void CUCodeDebugScreenCodA::SetPage(unsigned page)
{
    m_Page = page;
    m_Count = PageRows[page].Count;
    m_PerPage = PageRows[page].PerPage;
    m_First = 0;
    m_Redraw = true;
}

void CUCodeDebugScreenCodA::ToggleEdit()
{
    if (m_Editing) {
        m_Editing = false;
        CDebug::m_bLockedKey = false;
        return;
    }
    m_Editing = true;
    CDebug::m_bLockedKey = true;
    if (m_Page == 7) {
        // One text buffer serves both number formats. A leading blank marks the two hex digits of
        // page 7, three digits mean decimal. On a change of format the text restarts from zero,
        // since a hex digit would spoil a decimal entry; four bytes include the terminator.
        if (m_Input[0] != ' ')
            std::memcpy(m_Input, " 00", 4);
        m_Cursor = 0;
        return;
    }
    if (m_Input[0] == ' ')
        std::memcpy(m_Input, "000", 4);
    // A cursor that is unset or outside the visible window starts at the window's first entry.
    if (m_Cursor == -1 || static_cast<unsigned>(m_Cursor) < m_First ||
        static_cast<unsigned>(m_Cursor) > m_First + m_PerPage - 1)
        m_Cursor = static_cast<int>(m_First);
}

// Checks the typed value and sends it as three words: command, index, value. The command numbers
// differ from the page numbers, for instance page 1 sends 5 and page 5 sends 3. Command 0 means
// that no test passed, and then nothing is sent.
void CUCodeDebugScreenCodA::Commit()
{
    if (m_Cursor < 0)
        return;
    const unsigned cursor = static_cast<unsigned>(m_Cursor);
    std::uint32_t command = 0;
    unsigned long value;
    if (m_Page == 7) {
        value = std::strtoul(m_Input + 1, nullptr, 16);
        // The window carries 256 bytes.
        if (cursor < WindowSize)
            command = 7;
    } else {
        value = std::strtoul(m_Input, nullptr, 10);
        // Only an entry of the board's tables is written.
        if (cursor < m_Count) {
            // Gains must be below 256. An input matrix value must name an existing input or be
            // 999: with 64 inputs, 63 and 999 pass and 64 does not. The output matrix takes any
            // value three digits can give.
            if (m_Page == 1 && value < 256)
                command = 5;
            else if (m_Page == 2 && (value < InputTotal() || value == 999))
                command = 6;
            else if (m_Page == 4)
                command = 4;
            else if (m_Page == 5 && value < 256)
                command = 3;
        }
    }
    if (command == 0)
        return;
    PutOutWord(0, command);
    PutOutWord(1, cursor);
    PutOutWord(2, static_cast<std::uint32_t>(value));
}

void CUCodeDebugScreenCodA::MoveCursor(unsigned key)
{
    if (m_Cursor < 0)
        return;
    if (m_Page == 7) {
        // Up and down wrap around the 256 bytes, left and right stop at the ends. Up from 5 gives
        // 5 + 240 = 245; adding 256 first keeps the remainder from going negative.
        int c = m_Cursor;
        if (key == KeyUp)
            c = (c + 256 - 16) % 256;
        else if (key == KeyDown)
            c = (c + 16) % 256;
        else if (key == KeyLeft)
            c = c > 0 ? c - 1 : 0;
        else if (key == KeyRight)
            c = c < 255 ? c + 1 : 255;
        m_Cursor = c;
        return;
    }
    // The movement below stays in the visible window: n is its size, f its first entry and t the
    // signal total of the page.
    const long n = static_cast<long>(m_PerPage), f = static_cast<long>(WindowFirst());
    const long t = static_cast<long>(m_Page <= 2 ? InputTotal() : OutputTotal());
    const long cursor = m_Cursor;
    long target = cursor;
    switch (key) {
    // From entry 0 the cursor jumps to n - 16 = 48, the top of the last column. Elsewhere, leaving
    // the window at the top leads to its end: from 64 to 63 + 64 = 127, or back to 64 if the total
    // is below 127.
    case KeyUp:
        if (cursor == 0) {
            target = n - 16;
        } else {
            target = cursor - 1;
            if (target < f)
                target = target + n > t ? f : target + n;
        }
        break;
    case KeyLeft:
        target = cursor <= 15 ? cursor + n - 16 : cursor - 16;
        if (target < f)
            target = target + n > t ? f : target + n;
        break;
    case KeyDown:
    case KeyRight:
        // A step beyond the total is dropped. A step past the window comes back in at the top:
        // right from 120 gives 136, which becomes 72 in the window from 64 to 127.
        target = cursor + (key == KeyDown ? 1 : 16);
        if (target > t)
            return;
        if (target >= f + n)
            target -= n;
        break;
    default: return;
    }
    m_Cursor = target < 0 ? 0 : static_cast<int>(target);
}

void CUCodeDebugScreenCodA::V_Key(unsigned key)
{
    // Every key first sets the command word to 0, so a command from an earlier key does not stay
    // in place; the branches below may then set a new one.
    PutOutWord(0, 0);
    switch (key) {
    case 'C':
        if (!m_Editing)
            SetPage((m_Page + 1) % 9);
        return;
    case 'c':
        if (!m_Editing)
            SetPage(m_Page == 0 ? 8 : m_Page - 1);
        return;
    case KeyPgUp:
        // The memory window is not paged here: the command word asks for the move, 2 for back and
        // 1 for forward, and the new contents arrive as an answer.
        if (m_Page == 7) {
            PutOutWord(0, 2);
            m_Redraw = true;
        } else if (m_First >= m_PerPage && m_PerPage != 0) {
            m_First -= m_PerPage;
            if (m_Editing)
                m_Cursor = static_cast<int>(m_First);
        }
        return;
    case KeyPgDn:
        if (m_Page == 7) {
            PutOutWord(0, 1);
            m_Redraw = true;
        } else if (m_First + m_PerPage < m_Count) {
            m_First += m_PerPage;
            if (m_Editing)
                m_Cursor = static_cast<int>(m_First);
        }
        return;
    case KeyCtrlE:
        if (EditablePage(m_Page)) {
            ToggleEdit();
            m_Redraw = true;
        }
        return;
    default: break;
    }
    if (!m_Editing)
        return;
    // Space sends the typed value and leaves edit mode on, so further entries can follow.
    if (key == ' ') {
        Commit();
        return;
    }
    if (key == KeyUp || key == KeyDown || key == KeyLeft || key == KeyRight) {
        MoveCursor(key);
        return;
    }
    if (m_Page == 7) {
        // New digits push in from the right: A and then 3 turn 00 into 0A and then A3. The limit
        // of 128 keeps special key codes away from isxdigit, which accepts only character values.
        if (key < 128 && std::isxdigit(static_cast<int>(key))) {
            const char upper = static_cast<char>(std::toupper(static_cast<int>(key)));
            m_Input[1] = m_Input[2];
            m_Input[2] = upper;
            m_Input[0] = ' ';
        }
    } else if (key >= '0' && key <= '9') {
        // Same shift with three decimal digits: 1 and then 2 turn 000 into 001 and then 012, and
        // the oldest digit drops out on the left.
        m_Input[0] = m_Input[1];
        m_Input[1] = m_Input[2];
        m_Input[2] = static_cast<char>(key);
    }
}
