/*
 * Draws how physical video and audio channels are shared out among recorders and players, from a
 * table that arrives in chunks. V_Refresh paints the fixed template when a redraw is due, lets
 * FetchDatas take one chunk, then fills the cells from the full table. Chunks go into the next
 * table, and a new chunk at offset 0 makes that table the full one, so the display stays one table
 * behind the one arriving. V_Key changes only the page, the physical half and the redraw flag; the
 * next refresh shows the result.
 */
#include "UCodeDebugScreenChannelManager.h"
#include "UCodeDebugGrid.h"

#include <HwOsBase/BrzToolBox.h>
#include <ParameterStore/Config.h>

#include <cstring>
#include <string>
#include <utility>

using namespace UCodeDebugGrid;

// The two buffers change roles through the pointers below, so finishing a table costs no copy and
// the drawing code does not read the buffer being filled.
std::uint8_t CUCodeDebugScreenChannelManager::S_Tables[2][TableSize];
std::uint8_t* CUCodeDebugScreenChannelManager::S_pFullDebugDatas_X = S_Tables[0];
std::uint8_t* CUCodeDebugScreenChannelManager::S_pNextDebugDatas_X = S_Tables[1];
bool CUCodeDebugScreenChannelManager::S_LastTaken = false;
std::uint32_t CUCodeDebugScreenChannelManager::S_LastOffset = 0;
std::uint32_t CUCodeDebugScreenChannelManager::S_LastLength = 0;

namespace {
// Offsets in the channel table.
constexpr unsigned VideoChannels = 0, Physical = 64, Recorders = 352, Players = 640;
// The blocks fill the table exactly: 32 video entries of 2 bytes end at 64, 48 physical ones of 6
// at 352, 12 recorders of 24 at 640 and 24 players of 68 at 2272, which is TableSize. Changing one
// size moves every block behind it.
constexpr unsigned RecorderSize = 24, PlayerSize = 68, PhysicalSize = 6;
constexpr unsigned PlayerCount = 24, PlayerTracksShown = 18;

std::string Repeat(const char* text, unsigned count)
{
    std::string s;
    for (unsigned i = 0; i < count; ++i)
        s += text;
    return s;
}
std::string Pad80(std::string s)
{
    s.resize(80, ' ');
    return s;
}
bool Shv8K() { return GL_pConfig_O != nullptr && GL_pConfig_O->IsShv8K(); }
bool Gv3() { return GL_pConfig_O != nullptr && GL_pConfig_O->IsGv3(); }
} // namespace

// Clears the shared state, so a new instance also empties the tables for the others. The last
// offset and length need no reset because they count only while S_LastTaken is true.
CUCodeDebugScreenChannelManager::CUCodeDebugScreenChannelManager() : CUCodeDebugScreen(38)
{
    std::memset(S_Tables, 0, sizeof S_Tables);
    S_pFullDebugDatas_X = S_Tables[0];
    S_pNextDebugDatas_X = S_Tables[1];
    S_LastTaken = false;
}

// Byte 0 of the input is a state byte, the offset starts at byte 1, the data at byte 5 and the
// length at byte 261, right behind 256 data bytes. Without a buffer, or while byte 0 reads 1, the
// tables and the output are left untouched.
void CUCodeDebugScreenChannelManager::FetchDatas()
{
    const std::uint8_t* in = S_mpDebugInfosFromWZ_U8;
    if (in == nullptr)
        return;
    if (CBrzToolBox::S_ReadStableTo_8(in) == 1)
        return;
    // Output byte 0 stays 1 until the copy is over and returns to 0 even when the chunk is
    // refused.
    PutOutByte(0, 1);
    const CDebugBlockReader block = DebugIn();
    const std::uint32_t offset = block.U32(1);
    // The test below checks the offset before subtracting it, as the unsigned difference could
    // wrap otherwise. At offset 2048 a length of 224 just fits, since 2048 + 224 = 2272; 225 is
    // refused.
    const std::uint32_t length = block.U32(261);
    // A chunk that would pass the table or its own 256 bytes is not taken.
    if (length <= ChunkMax && offset <= TableSize && length <= TableSize - offset) {
        // The first start after construction only exchanges two zeroed tables, so received data
        // shows from the second start on. The buffer now being filled keeps its older bytes until
        // chunks overwrite them.
        if (offset == 0 && !(S_LastTaken && S_LastOffset == 0 && S_LastLength == length))
            std::swap(S_pFullDebugDatas_X, S_pNextDebugDatas_X);
        std::memcpy(S_pNextDebugDatas_X + offset, in + 5, length);
        S_LastTaken = true;
        S_LastOffset = offset;
        S_LastLength = length;
    }
    PutOutByte(0, 0);
    (void)CBrzToolBox::S_ReadStableTo_8(in);
}

void CUCodeDebugScreenChannelManager::Empty(unsigned row, unsigned column)
{
    SetColor(7, 0);
    PrintAt(row, column, "  ");
}

void CUCodeDebugScreenChannelManager::Value(unsigned row, unsigned column, unsigned value, unsigned foreground,
                                            unsigned background)
{
    SetColor(foreground, background);
    PrintAt(row, column, "%02u", value);
}

void CUCodeDebugScreenChannelManager::DrawTemplate(bool shv8k)
{
    SetColor(14, 0);
    if (m_Page == 0) {
        PrintAt(2, 1, "%s", "             -------------------- Recorders -------------------                 ");
        PrintAt(3, 1, "%s", "    V0 V1 V2 V3 V4 V5 V6 V7 V8 V9 VA VB VC VD VE VF   A0 A1 A2 A3 A4 A5 A6 A7   ");
        for (unsigned r = 0; r < 12; ++r) {
            char number[8];
            std::snprintf(number, sizeof number, "%-4u", r);
            // 4 + 16 x 3 + 2 + 8 x 3 + 2 = 80 columns. The video cells start at column 5 and the
            // audio cells at 55, the positions DrawPage0 writes to.
            PrintAt(4 + r, 1, "%s", (number + Repeat("xx ", 16) + "  " + Repeat("xx ", 8) + "  ").c_str());
        }
        PrintAt(16, 1, "%s", "             -------- Physical channels (Audio/Video) ---------                 ");
        PrintAt(17, 1, "%s", "DSP     00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 ");
        PrintAt(18, 1, "%s", ("CnlLg 1 " + Repeat("xx ", 24)).c_str());
        PrintAt(19, 1, "%s", ("  #     " + Repeat("xx ", 24)).c_str());
        PrintAt(20, 1, "%s", ("CnlLg 2 " + Repeat("xx ", 24)).c_str());
        PrintAt(21, 1, "%s", ("  #     " + Repeat("xx ", 24)).c_str());
        // Two rows of 16 numbers, or one row of 24 with channels 24 to 31 below it; in that second
        // layout DrawPage0 leaves the dashes of row 25 alone.
        if (shv8k) {
            PrintAt(22, 1, "%s", "Vid Cnl 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15                         ");
            PrintAt(23, 1, "%s", Pad80("CnlLg   " + Repeat("xx ", 16)).c_str());
            PrintAt(24, 1, "%s", "Vid Cnl 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31                         ");
            PrintAt(25, 1, "%s", Pad80("CnlLg   " + Repeat("xx ", 16)).c_str());
        } else {
            PrintAt(22, 1, "%s", "Vid Cnl 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 ");
            PrintAt(23, 1, "%s", ("CnlLg   " + Repeat("xx ", 24)).c_str());
            PrintAt(24, 1, "%s", "Vid Cnl 24 25 26 27 28 29 30 31                                                 ");
            PrintAt(25, 1, "%s", "CnlLg   -- -- -- -- -- -- -- --                                                 ");
        }
        SetColor(14, 7);
        PrintAt(22, 21, "04 05 06 07");
        PrintAt(22, 45, "12 13 14 15");
        if (shv8k) {
            PrintAt(24, 21, "20 21 22 23");
            PrintAt(24, 45, "28 29 30 31");
        } else {
            PrintAt(22, 69, "20 21 22 23");
            PrintAt(24, 21, "28 29 30 31");
        }
    } else {
        PrintAt(2, 1, "%s", "-------------------------------- Players ---------------------------------------");
        PrintAt(3, 1, "%s", "Video 0  1  2  3  Audio 0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 ");
        for (unsigned line = 0; line <= 20; ++line) {
            char number[8];
            std::snprintf(number, sizeof number, "%2u   ", line);
            PrintAt(4 + line, 1, "%s",
                    (number + Repeat("xx ", 4) + std::string(6, ' ') + Repeat("xx ", 16) + std::string(9, ' ')).c_str());
        }
    }
}

// Here 255 means no channel. A use code other than 0, 1 or 2 draws nothing, so the cell keeps what
// it showed before.
void CUCodeDebugScreenChannelManager::DrawPage0(bool shv8k, bool gv3)
{
    const std::uint8_t* t = S_pFullDebugDatas_X;
    for (unsigned r = 0; r < 12; ++r) {
        const std::uint8_t* rec = t + Recorders + RecorderSize * r;
        for (unsigned k = 0; k < 16; ++k) {
            if (rec[k] == 255) {
                Empty(4 + r, 5 + 3 * k);
            } else {
                SetColor(12, 4);
                PrintAt(4 + r, 5 + 3 * k, "%2u", rec[k]);
            }
        }
        for (unsigned k = 0; k < 8; ++k) {
            if (rec[16 + k] == 255)
                Empty(4 + r, 55 + 3 * k);
            else
                Value(4 + r, 55 + 3 * k, rec[16 + k], 12, 4);
        }
    }
    const unsigned videoShown = shv8k ? 32 : 24;
    for (unsigned i = 0; i < videoShown; ++i) {
        const unsigned row = shv8k && i >= 16 ? 25 : 23;
        const unsigned column = 9 + 3 * (shv8k && i >= 16 ? i - 16 : i);
        const std::uint8_t use = t[VideoChannels + 2 * i], logical = t[VideoChannels + 2 * i + 1];
        if (use == 1) {
            Value(row, column, logical, 12, 4);
        } else if (use == 2) {
            Value(row, column, logical, 10, 2);
        } else if (use == 0) {
            // With gv3 set, unused channels that have bit 1 set, such as 2, 3, 6 and 7, show
            // dashes instead of blanks.
            if (!shv8k && gv3 && (i & 2) != 0) {
                SetColor(7, 0);
                PrintAt(row, column, "--");
            } else {
                Empty(row, column);
            }
        }
    }
    // Written at each refresh because V_Key switches the physical half without asking for a
    // redraw.
    SetColor(14, 0);
    PrintAt(17, 1, "%s",
            m_FirstPhysical == 24
                ? "DSP     24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 "
                : "DSP     00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 ");
    for (unsigned k = 0; k < 24; ++k) {
        const unsigned column = 9 + 3 * k;
        const std::uint8_t* p = t + Physical + PhysicalSize * (m_FirstPhysical + k);
        const std::uint8_t use = p[0], active = p[1];
        if (use == 1) {
            Value(18, column, p[2], 12, 4);
            for (unsigned row = 19; row <= 21; ++row)
                Empty(row, column);
        } else if (use == 2) {
            // Set 0 takes bytes 2 and 4 to rows 18 and 19, set 1 takes bytes 3 and 5 to rows 20
            // and 21. The set named by the active byte is lit, and 255 as the first number blanks
            // both rows of its set.
            for (unsigned set = 0; set < 2; ++set) {
                const unsigned row = 18 + 2 * set;
                if (p[2 + set] == 255) {
                    Empty(row, column);
                    Empty(row + 1, column);
                    continue;
                }
                const bool current = active == set;
                Value(row, column, p[2 + set], current ? 10 : 7, current ? 2 : 0);
                Value(row + 1, column, p[4 + set], current ? 10 : 7, current ? 2 : 0);
            }
        } else if (use == 0) {
            for (unsigned row = 18; row <= 21; ++row)
                Empty(row, column);
        }
    }
}

// Page 1 starts at player 4 + 21 - 25 = 0 and page 2 at player 21. The players end at 23, so rows
// 7 to 24 of page 2 are cleared.
void CUCodeDebugScreenChannelManager::DrawPlayers()
{
    const std::uint8_t* t = S_pFullDebugDatas_X;
    for (unsigned row = 4; row <= 24; ++row) {
        const int player = static_cast<int>(row + 21 * m_Page) - 25;
        if (player < 0 || player >= static_cast<int>(PlayerCount)) {
            SetColor(7, 0);
            PrintAt(row, 1, "%80s", "");
            continue;
        }
        const std::uint8_t* p = t + Players + PlayerSize * static_cast<unsigned>(player);
        SetColor(14, 0);
        PrintAt(row, 1, "%2.2d", player);
        for (unsigned k = 0; k < 4; ++k) {
            if (p[k] == 255)
                Empty(row, 6 + 3 * k);
            else
                Value(row, 6 + 3 * k, p[k], 10, 2);
        }
        for (unsigned k = 0; k < PlayerTracksShown; ++k) {
            const unsigned column = 24 + 3 * k;
            const std::uint8_t channel = p[4 + k], expected = p[36 + k];
            if (channel == 255) {
                Empty(row, column);
            } else if (channel >= PhysicalChannels) {
                // Not a physical channel of the board: no active set to compare.
                Value(row, column, channel, 7, 0);
            } else {
                // Lit when the set active on the physical channel is the one this player expects.
                // For channel 5 the active byte is at 64 + 6 x 5 + 1 = 95.
                const bool current = t[Physical + PhysicalSize * channel + 1] == expected;
                Value(row, column, channel, current ? 10 : 7, current ? 2 : 0);
            }
        }
    }
}

void CUCodeDebugScreenChannelManager::V_Refresh(int full)
{
    const bool shv8k = Shv8K();
    VirtualScreenOn();
    if (full || m_Redraw) {
        m_Redraw = false;
        ClearScreen();
        DrawTemplate(shv8k);
    }
    FetchDatas();
    if (m_Page == 0)
        DrawPage0(shv8k, Gv3());
    else
        DrawPlayers();
    SetColor(7, 0);
    VirtualScreenOff();
}

void CUCodeDebugScreenChannelManager::V_Key(unsigned key)
{
    switch (key) {
    case KeyPgUp:
        if (m_Page > 0)
            --m_Page;
        m_Redraw = true;
        break;
    case KeyPgDn:
        // Pages 0 and 1 give 0 and 21 and may advance; page 2 gives 42 and stays, so the pages run
        // from 0 to 2.
        if (m_Page * 21 <= 23)
            ++m_Page;
        m_Redraw = true;
        break;
    case KeyShiftPgUp:
    case KeyShiftPgDn: m_FirstPhysical = m_FirstPhysical == 0 ? 24 : 0; break;
    default: break;
    }
}
