/*
 * Shows disk transfer statistics or a paged list of transfers, both taken from blocks the
 * microcode supplies. V_Refresh redraws the labels if needed, then lets Store decode the current
 * block into members, and draws the chosen category from those, so values persist between blocks.
 * Keys and the test mode command mostly just change view state and set m_Redraw where fixed text
 * must be drawn again. Resets and simulated errors go out as a number in output word 0.
 */
#include "UCodeDebugScreenDiskSched.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr unsigned KeyTab = 9, KeyShiftTab = 0x4009, KeyPgUp = 274, KeyPgDn = 276;
const char* const Sites[2] = {"LOC", "NET"};
const char* const Directions[2] = {"READ ", "WRITE"};
const char* const States[3] = {"SCHEDULED  ", "IN PROGRESS", "PROCESSED  "};
constexpr unsigned ErrorColumns[6] = {33, 43, 53, 63, 73, 83};

// Turns the selected error cell into an event number: cells 0 to 8 give 2 to 10, leaving 1 for the
// reset key, and later cells give 0. Cell 7, the second error of LOC WRITE, gives 9.
std::uint32_t SimulationEvent(unsigned index) { return index <= 8 ? index + 2 : 0; }
} // namespace

CUCodeDebugScreenDiskSched::CUCodeDebugScreenDiskSched() : CUCodeDebugScreen(17), m_Table(Tickets) {}

// Word 0 tells which kind of block is present. A block fills only its own members, and other kinds
// change nothing, so the last values stay on show.
void CUCodeDebugScreenDiskSched::Store()
{
    const CDebugBlockReader in = DebugIn();
    const std::uint32_t kind = in.Word(0);
    if (kind == 1) {
        for (unsigned s = 0; s < 2; ++s) {
            for (unsigned d = 0; d < 2; ++d) {
                // Each site and direction pair takes 20 bytes, so NET WRITE (s = 1, d = 1) has b =
                // 60 and its minimum timing at byte 68. The bandwidth group repeats this spacing
                // from byte 84.
                const unsigned b = 40 * s + 20 * d;
                Statistics& st = m_Stats[s * 2 + d];
                st.TimingMin = in.U32(b + 8);
                st.TimingMax = in.U32(b + 12);
                st.TimingMean = in.U32(b + 16);
                st.TimingHits = in.U32(b + 20);
                st.BandwidthCurrent = in.U32(b + 84);
                st.BandwidthMin = in.U32(b + 88);
                st.BandwidthMax = in.U32(b + 92);
                st.BandwidthMean = in.U32(b + 96);
                st.BandwidthSamples = in.U32(b + 100);
                for (unsigned i = 0; i < 6; ++i) {
                    // Errors are stored as pairs, the count followed by its flag. For NET READ,
                    // error 2, k is 34, which gives words 69 and 70, or bytes 276 and 280.
                    const unsigned k = 12 * s + 6 * d + 20 + i;
                    st.Errors[i] = in.U32(4 * (2 * k + 1));
                    st.ErrorFlags[i] = in.U32(4 * (2 * k + 2));
                }
                st.Scheduled = in.U32(4 * (2 * s + d + 89));
                st.Pending = in.U32(4 * (2 * s + d + 93));
            }
        }
    } else if (kind == 2) {
        for (unsigned r = 0; r < 16; ++r) {
            // Sixteen records of six words follow the kind word, so they start at words 1, 7, 13
            // and so on up to 91.
            const unsigned w = 1 + 6 * r;
            const std::uint32_t ticket = in.Word(w);
            // The ticket indexes the table directly, so a number outside it has to be dropped
            // before the access.
            if (ticket >= Tickets)
                continue;
            Transfer& t = m_Table[ticket];
            t.Ticket = ticket;
            t.Direction = in.Word(w + 1);
            t.Site = in.Word(w + 2);
            t.Bd = in.Word(w + 3);
            t.Age = in.Word(w + 4);
            t.State = in.Word(w + 5);
        }
        // A block brings at most 16 records, but the list is rebuilt from the whole table, so
        // transfers from earlier blocks remain listed. Only entries with direction 0 or 1 are
        // taken.
        m_List.clear();
        for (std::uint32_t i = 0; i < Tickets; ++i)
            if (m_Table[i].Direction == 0 || m_Table[i].Direction == 1)
                m_List.push_back(i);
        // Highest age first; the stable sort keeps equal ages in ticket order, so rows do not swap
        // places between refreshes.
        std::stable_sort(m_List.begin(), m_List.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return m_Table[a].Age > m_Table[b].Age; });
    }
}

void CUCodeDebugScreenDiskSched::DrawLabels()
{
    SetColor(7, 0);
    const char* footer;
    if (m_Category == 0) {
        PrintAt(3, 1, "Statistics ('r' to reset)");
        PrintAt(5, 1, "Timings (unit: mili Seconds)");
        PrintAt(6, 1, "SITE DIR   MIN      MEAN     MAX      HITS");
        for (unsigned r = 7; r <= 10; ++r)
            PrintAt(r, 1, "---  ----- -------- -------- -------- --------");
        PrintAt(12, 1, "BandWidths (unit: Mb/s)");
        PrintAt(13, 1, "SITE DIR   CURRENT  MIN      MEAN     MAX");
        for (unsigned r = 14; r <= 17; ++r)
            PrintAt(r, 1, "---  ----- -------- -------- -------- --------");
        PrintAt(19, 1, "Data transfers monitoring");
        PrintAt(20, 1, "SITE DIR    SCHEDULED PENDING   QFULL     QERR      IOERR");
        for (unsigned r = 21; r <= 24; ++r)
            PrintAt(r, 1, "---  -----  --------  --------  --------  --------  --------");
        footer = m_TestMode ? "c/C: Category - r: reset - tab/shift tab: next/prev err - t: toggle err sim"
                            : "c/C: Category - r: reset                                                   ";
    } else {
        PrintAt(3, 1, "DATA Transfers");
        PrintAt(5, 1, "ID         TICKET     DIR.  SITE BD         AGE(msec)    STATE");
        for (unsigned r = 6; r <= 21; ++r)
            PrintAt(r, 1, "---------- ---------- ----- ---  ---------- ------------ -----------");
        footer = "c/C: Category - PG UP/DOWN: Page";
    }
    SetColor(15, 0);
    PrintAt(25, 1, "%s", footer);
    SetColor(7, 0);
}

void CUCodeDebugScreenDiskSched::DrawStatistics()
{
    SetColor(7, 0);
    // The row number p equals s * 2 + d, the order in which Store fills m_Stats.
    for (unsigned p = 0; p < 4; ++p) {
        const unsigned s = p / 2, d = p % 2;
        const Statistics& st = m_Stats[p];
        // Without hits the timings are shown as 0 whatever the block held; the bandwidths below
        // depend on their sample count in the same way.
        const bool hits = st.TimingHits != 0;
        PrintAt(7 + p, 1, "%3.3s  %5.5s %8.8ld %8.8ld %8.8ld %8.8ld", Sites[s], Directions[d],
                static_cast<long>(hits ? st.TimingMin : 0), static_cast<long>(hits ? st.TimingMean : 0),
                static_cast<long>(hits ? st.TimingMax : 0), static_cast<long>(st.TimingHits));
        const bool samples = st.BandwidthSamples != 0;
        PrintAt(14 + p, 1, "%3.3s  %5.5s %8.8ld %8.8ld %8.8ld %8.8ld", Sites[s], Directions[d],
                static_cast<long>(samples ? st.BandwidthCurrent : 0), static_cast<long>(samples ? st.BandwidthMin : 0),
                static_cast<long>(samples ? st.BandwidthMean : 0), static_cast<long>(samples ? st.BandwidthMax : 0));
        PrintAt(21 + p, 1, "%3.3s  %5.5s  %8.8x  %8.8x", Sites[s], Directions[d], st.Scheduled, st.Pending);
        for (unsigned i = 0; i < 6; ++i) {
            const unsigned column = ErrorColumns[i];
            // The selection counts cells across all four rows: index 15 is 12 + 3, the fourth
            // error of NET READ, drawn on row 23 at column 63.
            const bool selected = m_TestMode && 12 * s + 6 * d + i == m_ErrorIndex;
            SetColor(7, 0);
            // A blank is printed where there is no bracket, which erases the old mark when the
            // selection moves without a full redraw.
            PrintAt(21 + p, column - 1, "%s", m_TestMode && selected ? "[" : " ");
            SetColor(7, st.ErrorFlags[i] != 0 ? 4 : 0);
            PrintAt(21 + p, column, "%8.8x", st.Errors[i]);
            SetColor(7, 0);
            PrintAt(21 + p, column + 8, "%s", selected ? "]" : " ");
        }
    }
}

void CUCodeDebugScreenDiskSched::DrawTransfers()
{
    SetColor(7, 0);
    for (unsigned r = 0; r < 16; ++r) {
        const unsigned position = m_FirstRow + r;
        if (position < m_List.size()) {
            const Transfer& t = m_Table[m_List[position]];
            // Direction and site are reduced to 0 or 1 and the state is range-checked, so
            // unexpected values cannot index past the name tables.
            PrintAt(6 + r, 1, "0x%8.8x 0x%8.8x %5.5s %3.3s  0x%8.8x %12.12ld %11.11s", position, t.Ticket,
                    Directions[t.Direction & 1], Sites[t.Site != 0 ? 1 : 0], t.Bd, static_cast<long>(t.Age),
                    t.State < 3 ? States[t.State] : "???????????");
        } else {
            // Unused rows are written out in full, so that a shorter list leaves no old entries
            // behind.
            PrintAt(6 + r, 1, "0x%8.8x ---------- ----- ---  ---------- ------------ -----------", position);
        }
    }
}

void CUCodeDebugScreenDiskSched::V_Refresh(int full)
{
    // Clearing and labels come before the values, which are drawn on top of the dashed
    // placeholders.
    if (full || m_Redraw) {
        ClearScreen();
        DrawLabels();
        m_Redraw = false;
    }
    Store();
    if (m_Category == 0)
        DrawStatistics();
    else
        DrawTransfers();
    char line[CommandLineSize];
    GetInputBuffer(line, sizeof line);
    SetColor(7, 0);
    // Padding to 80 columns removes the rest of a longer line typed before.
    PrintAt(2, 1, "%80.80s", line);
}

void CUCodeDebugScreenDiskSched::V_Key(unsigned key)
{
    switch (key) {
    case 'C':
    case 'c':
        m_Category ^= 1;
        m_FirstRow = 0;
        m_Redraw = true;
        break;
    case 'r': PutOutWord(0, 1); break;
    case 't':
        if (m_TestMode)
            PutOutWord(0, SimulationEvent(m_ErrorIndex));
        break;
    case KeyTab:
        if (m_TestMode)
            m_ErrorIndex = (m_ErrorIndex + 1) % ErrorIndices;
        break;
    case KeyShiftTab:
        // Adding ErrorIndices - 1 steps back by one without going below zero, so index 0 wraps to
        // the last cell.
        if (m_TestMode)
            m_ErrorIndex = (m_ErrorIndex + ErrorIndices - 1) % ErrorIndices;
        break;
    case KeyPgUp:
        if (m_FirstRow >= 16) {
            m_FirstRow -= 16;
            m_Redraw = true;
        }
        break;
    case KeyPgDn:
        // The top row moves in steps of 16 and stops at 4080, as 4096 would exceed the limit. The
        // list length is not consulted, so pages beyond its end show dashes.
        if (m_Category == 1 && m_FirstRow + 16 <= 4095) {
            m_FirstRow += 16;
            m_Redraw = true;
        }
        break;
    default: break;
    }
}

void CUCodeDebugScreenDiskSched::V_Command(char* line)
{
    // Only the first eight characters are compared, so text after the word is ignored. The redraw
    // is needed because the footer differs in test mode.
    if (line != nullptr && std::strncmp(line, "testmode", 8) == 0) {
        m_TestMode = !m_TestMode;
        m_ErrorIndex = 0;
        m_Redraw = true;
    }
}
