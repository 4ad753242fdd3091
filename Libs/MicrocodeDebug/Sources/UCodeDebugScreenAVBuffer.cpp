/*
 * Decodes debug blocks sent by the microcode into tables and draws them as text for two screens,
 * one for the audio-video buffer and one for a block writer. On each refresh the kind word of the
 * incoming block picks a fetch method, which fills its own table, and then the layout for the
 * chosen category draws from the tables. A history, area or profiling block carries four or eight
 * entries, so the tables are filled piece by piece over several refreshes and must persist between
 * them. Keys and typed commands change the view state or write request words to the outgoing
 * block.
 */
#include "UCodeDebugScreenAVBuffer.h"

#include "UCodeDebugStatRows.h"

#include <DataFormatter.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
} // namespace

// Indexed by area id, so the order must match the ids that arrive in area blocks. LayoutAreas
// draws exactly these 16.
const char* const CUCodeDebugScreenAVBuffer::S_mpAreasNames_c[16] = {
    "AV Caches",      "ROMDISK Buffer", "MAPDISK Buffer",    "Trash",        "GBE Buffer",       "SDTI User In",
    "SDTI User Out",  "Dummy H264 GOP", "Dummy 334M Packet", "Mute Samples", "Sinewave Samples", "ADSP Results (1)",
    "ADSP Results (2)", "ADSP Results (3)", "Color Clip",    "LoRes PGM"};

// Filter puts at most Entries pointers in the vector, so this one reservation spares it from
// reallocating during refreshes.
CUCodeDebugScreenAVBuffer::CUCodeDebugScreenAVBuffer() : CUCodeDebugScreen(2) { m_Sorted.reserve(Entries); }

// A block holds four records of 48 bytes from byte 8 on, so record 2 starts at byte 104. The id
// inside a record, not its place in the block, selects the table slot.
void CUCodeDebugScreenAVBuffer::FetchIOs()
{
    const CDebugBlockReader in = DebugIn();
    // The count is taken even while the data is frozen; only the records below wait for
    // m_TakeData.
    m_TransferCount = in.Word(1);
    if (!m_TakeData)
        return;
    for (unsigned e = 0; e < 4; ++e) {
        const unsigned b = 8 + 48 * e;
        const std::uint32_t id = in.U32(b);
        // The id is used as an array index, so one of 256 or more must be dropped before the slot
        // is touched.
        if (id >= Entries)
            continue;
        Transfer& t = m_Transfers[id];
        t.Id = id;
        t.Order = in.U32(b + 4);
        t.Direction = in.U32(b + 8);
        t.Source = in.U64(b + 12);
        t.Destination = in.U64(b + 20);
        t.Size = in.U32(b + 28);
        t.Priority = in.U32(b + 40);
        t.ProcessTime = in.U32(b + 44);
    }
}

// Works like FetchIOs but with records of 20 bytes: a 32-bit id, then a 64-bit start and a 64-bit
// size. The fourth record starts at byte 68.
void CUCodeDebugScreenAVBuffer::FetchAreas()
{
    const CDebugBlockReader in = DebugIn();
    m_AreaCount = in.Word(1);
    if (!m_TakeData)
        return;
    for (unsigned e = 0; e < 4; ++e) {
        const unsigned b = 8 + 20 * e;
        const std::uint32_t id = in.U32(b);
        if (id >= Entries)
            continue;
        m_Areas[id].Id = id;
        m_Areas[id].Start = in.U64(b + 4);
        m_Areas[id].Size = in.U64(b + 12);
    }
}

// Takes one window of memory: the address at byte 4, the data from byte 12, and the length at byte
// 268, just after the 256 data bytes. While frozen, the old address, length and bytes stay
// together as one consistent set.
void CUCodeDebugScreenAVBuffer::FetchRAM()
{
    if (!m_TakeData)
        return;
    const CDebugBlockReader in = DebugIn();
    m_Address = in.U64(4);
    // The cap keeps the copy inside m_Contents whatever length the block states.
    m_ContentsLength = std::min<std::uint32_t>(in.U32(268), ContentsMax);
    for (unsigned i = 0; i < m_ContentsLength; ++i)
        m_Contents[i] = in.U8(12 + i);
}

// Dispatches on the kind in word 0, not on m_Category. A block of the former category that arrives
// after a switch therefore still lands in its own table.
void CUCodeDebugScreenAVBuffer::FetchDatas()
{
    switch (DebugIn().Word(0)) {
    case 0: FetchIOs(); break;
    case 1: FetchAreas(); break;
    case 2: FetchRAM(); break;
    default: break;
    }
}

// Rebuilds the history order from slots 0 to n - 1, highest Order first. It has to run after each
// fetch, because new records overwrite slots in place and change their Order. Slots not yet
// received have Order 0 and sink to the end.
void CUCodeDebugScreenAVBuffer::Filter()
{
    m_Sorted.clear();
    // The count comes straight from the block and may exceed the table, so it is limited before it
    // bounds the loop.
    const unsigned n = std::min<std::uint32_t>(m_TransferCount, Entries);
    for (unsigned i = 0; i < n; ++i)
        m_Sorted.push_back(&m_Transfers[i]);
    // A stable sort keeps equal Order values in slot order, so tied rows don't swap places between
    // refreshes.
    std::stable_sort(m_Sorted.begin(), m_Sorted.end(),
                     [](const Transfer* a, const Transfer* b) { return a->Order > b->Order; });
}

// Draws 16 history rows from m_FirstRow on, on screen rows 6 to 21. The HIST column is the
// position in the sorted list, so 0 is the transfer with the highest Order.
void CUCodeDebugScreenAVBuffer::LayoutIOs(bool frame)
{
    SetColor(7, 0);
    if (frame) {
        PrintAt(3, 1, "IOs History");
        PrintAt(5, 1, "HIST TYPE  SOURCE       DEST         SIZE       PRIO PTIME(us)");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page");
        SetColor(7, 0);
    }
    for (unsigned r = 0; r < 16; ++r) {
        const unsigned position = m_FirstRow + r;
        if (position >= m_Sorted.size()) {
            // The whole width of a row, so nothing of an earlier row stays.
            PrintAt(6 + r, 1, "%61s", "");
            continue;
        }
        const Transfer& t = *m_Sorted[position];
        // A Direction of 0 reads as READ and any other value as WRITE; Priority is treated the
        // same way with LOW and HIGH. The cast to 32 bits signed makes a time with its top bit set
        // print as negative, whatever the width of long.
        PrintAt(6 + r, 1, "%4.4ld %5.5s 0x%010llx 0x%010llx 0x%8.8x %4.4s %8.8ld", static_cast<long>(position),
                t.Direction == 0 ? "READ " : "WRITE", static_cast<unsigned long long>(t.Source),
                static_cast<unsigned long long>(t.Destination), t.Size, t.Priority == 0 ? "LOW " : "HIGH",
                static_cast<long>(static_cast<std::int32_t>(t.ProcessTime)));
    }
}

void CUCodeDebugScreenAVBuffer::LayoutAreas(bool frame)
{
    SetColor(7, 0);
    if (frame) {
        PrintAt(3, 1, "Areas locations");
        PrintAt(5, 1, "         AREA NAME START        SIZE");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category");
        SetColor(7, 0);
    }
    // The fixed limit of 16 keeps the name lookup inside its table even if m_AreaCount is larger.
    // Unused rows are blanked over 44 columns, the width of a filled row: 18 + 1 + 12 + 1 + 12.
    for (unsigned a = 0; a < 16; ++a) {
        if (a >= m_AreaCount) {
            PrintAt(6 + a, 1, "%44s", "");
            continue;
        }
        PrintAt(6 + a, 1, "%18.18s 0x%010llx 0x%010llx", S_mpAreasNames_c[a],
                static_cast<unsigned long long>(m_Areas[a].Start), static_cast<unsigned long long>(m_Areas[a].Size));
    }
}

void CUCodeDebugScreenAVBuffer::LayoutRAM(bool frame)
{
    SetColor(7, 0);
    if (frame) {
        PrintAt(3, 1, "AVBuffer contents");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page");
    }
    SetColor(9, 0);
    // The formatter takes a 32-bit base address, so the upper half is shown apart above the grid.
    // For 0x123456789A this line shows 0x00000012 and the grid counts from 0x3456789A.
    PrintAt(4, 3, "0x%08X", static_cast<unsigned>(m_Address >> 32));
    SetColor(7, 0);
    char grid[2000];
    DATA_FORMATTER_OPERATION op{};
    op.pData = m_Contents;
    op.Count_U32 = m_ContentsLength;
    op.pOutput = grid;
    op.OutputSize_U32 = sizeof grid;
    op.Kind_S32 = 0;
    op.PerLine_U32 = 16;
    op.Grid.Header_U8 = 1;
    op.Grid.Address_U8 = 1;
    op.Grid.Characters_U8 = 1;
    op.Grid.CrLf_U8 = 0;
    op.BaseAddress_U32 = static_cast<std::uint32_t>(m_Address);
    if (m_ContentsLength == 0 || CDataFormatter::S_Format(&op) == 0)
        return;
    // Without CR LF every line of the grid ends with a zero byte.
    const unsigned lines = (m_ContentsLength + 15) / 16 + 1;
    const char* line = grid;
    // One header line precedes the data lines, and a partly filled last line counts as a whole
    // one: 17 bytes give 3 lines, 256 bytes give 17. The second test stops the walk at the end of
    // the buffer.
    for (unsigned k = 0; k < lines && line < grid + sizeof grid; ++k) {
        PrintAt(5 + k, 3, "%s", line);
        line += std::strlen(line) + 1;
    }
}

// The order matters: fetch fills the tables, Filter sorts them, and only then does the layout read
// them. The fixed texts are drawn only when the frame is, either on a full refresh or after a key
// has set m_Redraw.
void CUCodeDebugScreenAVBuffer::V_Refresh(int full)
{
    const bool frame = full || m_Redraw;
    if (frame) {
        ClearScreen();
        m_Redraw = false;
    }
    FetchDatas();
    // The category goes out on every refresh, while the command in word 0 is left as it was.
    PutOutWord(1, m_Category);
    Filter();
    switch (m_Category) {
    case 0: LayoutIOs(frame); break;
    case 1: LayoutAreas(frame); break;
    default: LayoutRAM(frame); break;
    }
    char line[CommandLineSize + 1];
    GetInputBuffer(line, sizeof line);
    SetColor(7, 0);
    // Padding to 80 columns wipes the rest of a longer line typed before; anything beyond 80 is
    // cut.
    PrintAt(2, 1, "%80.80s", line);
}

// Writes the category along with the command, so a key that switches category reports the new one
// at once.
void CUCodeDebugScreenAVBuffer::Post(std::uint32_t command)
{
    PutOutWord(1, m_Category);
    PutOutWord(0, command);
}

// Every key ends in Post, with command 0 unless it pages through the memory contents. An unrelated
// key therefore also resets word 0.
void CUCodeDebugScreenAVBuffer::V_Key(unsigned key)
{
    std::uint32_t command = 0;
    switch (key) {
    case 'C':
        m_Category = (m_Category + 1) % 3;
        m_Redraw = true;
        break;
    case 'c':
        // Adding 2 modulo 3 steps back by one without passing below zero: 0 becomes 2, and 2
        // becomes 1.
        m_Category = (m_Category + 2) % 3;
        m_Redraw = true;
        break;
    case 'f':
        m_TakeData = !m_TakeData;
        m_Redraw = true;
        break;
    case KeyPgUp:
        // The history is paged locally, and the test keeps the unsigned row from wrapping below
        // zero. The memory window is paged by request instead: m_Address changes when a block with
        // the new window arrives.
        if (m_Category == 0 && m_FirstRow >= 16)
            m_FirstRow -= 16;
        else if (m_Category == 2)
            command = 2;
        m_Redraw = true;
        break;
    case KeyPgDn:
        // The last page starts at 240, since 240 + 16 is not below 256. The limit is the table
        // size, not the number of transfers received, so later pages can be blank.
        if (m_Category == 0 && m_FirstRow + 16 < Entries)
            m_FirstRow += 16;
        else if (m_Category == 2)
            command = 1;
        m_Redraw = true;
        break;
    default: break;
    }
    Post(command);
}

void CUCodeDebugScreenAVBuffer::V_Command(char* line)
{
    // "goto", one separator, then the address in hexadecimal. A text that
    // stops before the address asks nothing.
    if (line == nullptr || std::strncmp(line, "goto", 4) != 0 || std::strlen(line) < 6)
        return;
    errno = 0;
    // Parsing starts after "goto" and one separator of any kind, so "goto 1F00" gives 0x1F00.
    const unsigned long long address = std::strtoull(line + 5, nullptr, 16);
    if (address == ULLONG_MAX)
        return; // too large for 64 bits
    Post(3);
    // The upper half goes in word 2 and the lower in word 3: 0x123456789A is sent as 0x12 and
    // 0x3456789A.
    PutOutWord(2, static_cast<std::uint32_t>(address >> 32));
    PutOutWord(3, static_cast<std::uint32_t>(address));
}

// ---------------------------------------------------------------------------

const char* const CUCodeDebugScreenBlockWriter::S_mpProfilingItemsDesc_c[Items] = {
    "Open", "Close", "Allocate", "Write", "Background_all", "Background_fill_bc_reserve", "Background_index_and_save"};

CUCodeDebugScreenBlockWriter::CUCodeDebugScreenBlockWriter() : CUCodeDebugScreen(22) {}

// Word 1 holds the block kind, so the variables start at word 2. The writer count in word 0 is
// picked up from this kind of block only.
void CUCodeDebugScreenBlockWriter::FetchVars()
{
    const CDebugBlockReader in = DebugIn();
    m_OpenedWriters = in.Word(0);
    for (unsigned i = 0; i < 10; ++i)
        m_Vars[i] = in.Word(2 + i);
}

// Each block brings eight entries of six words, so filling all 20 slots takes at least three
// blocks.
void CUCodeDebugScreenBlockWriter::FetchHistory()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned e = 0; e < 8; ++e) {
        const unsigned w = 2 + 6 * e;
        const std::uint32_t index = in.Word(w);
        if (index >= HistoryEntries)
            continue;
        // The order is reversed: index 0 goes to slot 19, the bottom row on screen, and index 19
        // to slot 0 at the top.
        History& h = m_History[HistoryEntries - 1 - index];
        h.In = in.Word(w + 1);
        h.Out = in.Word(w + 2);
        h.Bcid = in.Word(w + 3);
        h.Bdid = in.Word(w + 4);
        h.Frag = in.Word(w + 5);
    }
}

void CUCodeDebugScreenBlockWriter::FetchProfiling()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned e = 0; e < 8; ++e) {
        const unsigned w = 2 + 6 * e;
        const std::uint32_t type = in.Word(w), item = in.Word(w + 1);
        // Both values index m_Profiling, so a record outside 2 types by 7 items is skipped.
        if (type > 1 || item >= Items)
            continue;
        Profiling& p = m_Profiling[type][item];
        p.Min = in.Word(w + 2);
        p.Max = in.Word(w + 3);
        p.Mean = in.Word(w + 4);
        p.Hits = in.Word(w + 5);
    }
}

// The kind sits in word 1 here, unlike the buffer screen, which has it in word 0.
void CUCodeDebugScreenBlockWriter::FetchDatas()
{
    switch (DebugIn().Word(1)) {
    case 0: FetchVars(); break;
    case 1: FetchHistory(); break;
    case 2: FetchProfiling(); break;
    default: break;
    }
}

// A frame pass paints only labels and zeros and then returns; the values appear on the next
// refresh. Later passes overwrite just the number fields, so their columns must match the
// template.
void CUCodeDebugScreenBlockWriter::LayoutDebugVars(bool frame)
{
    SetColor(7, 0);
    if (frame) {
        static const char* const Labels[9] = {"State:",
                                              "Priority:",
                                              "LastError:",
                                              "FileID:",
                                              "NbReservedBlocksCache:",
                                              "NbReservedBlocksDisk:",
                                              "NbBCToDeserialize:",
                                              "NbBlocksWritten:",
                                              "LastBlockOut:"};
        PrintAt(2, 1, "                                                           Opened writers: 0000 ");
        PrintAt(3, 1, "WRITER(i/I to select instance)      HISTORY                                     ");
        PrintAt(4, 1, "Address:               0x00000000   BCID  BDID       FRAG IN         OUT        ");
        for (unsigned r = 0; r < 9; ++r)
            PrintAt(5 + r, 1, "%-23s0x00000000   0x000 0x00000000 0    0x00000000 0x00000000 ", Labels[r]);
        // Rows 5 to 13 pair a label with a history entry, and rows 14 to 24 hold history alone: 9
        // + 11 gives the 20 entries.
        for (unsigned r = 14; r <= 24; ++r)
            PrintAt(r, 1, "                                    0x000 0x00000000 0    0x00000000 0x00000000 ");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - i/I: Instance");
        SetColor(7, 0);
        return;
    }
    PrintAt(2, 76, "%4.4ld", static_cast<long>(static_cast<std::int32_t>(m_OpenedWriters)));
    // The first value belongs to the "Address:" row, and the other nine follow the order of
    // Labels. Labels are padded to 23 columns, hence column 24.
    for (unsigned i = 0; i < 10; ++i)
        PrintAt(4 + i, 24, "0x%8.8x", m_Vars[i]);
    for (unsigned s = 0; s < HistoryEntries; ++s) {
        const History& h = m_History[s];
        PrintAt(5 + s, 37, "0x%3.3x 0x%8.8x %1.1d    0x%8.8x 0x%8.8x", h.Bcid, h.Bdid, static_cast<int>(h.Frag), h.In,
                h.Out);
    }
}

// Item names are drawn with the frame, while the numbers are redrawn on every refresh from column
// 27.
void CUCodeDebugScreenBlockWriter::LayoutProfilers(bool frame, AVDATABLOCKWRITER_DEBUG_PROFILER_TYPE type)
{
    SetColor(7, 0);
    const Profiling* table = m_Profiling[type == AVDATABLOCKWRITER_PROFILER_EXECTIME ? 1 : 0];
    if (frame) {
        PrintAt(3, 1, "Writer Profilers (%s) (unit: micro Seconds)",
                type == AVDATABLOCKWRITER_PROFILER_EXECTIME ? "exectime" : "absolute");
        PrintAt(5, 1, "                 profiler min      mean     max      hits");
        for (unsigned item = m_FirstRow; item < m_FirstRow + m_PageSize && item < Items; ++item)
            PrintAt(6 + item - m_FirstRow, 1, "%25.25s 00000000 00000000 00000000 00000000",
                    S_mpProfilingItemsDesc_c[item]);
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - i/I: Instance - PG UP/DOWN: Page - r: reset");
        SetColor(7, 0);
    }
    for (unsigned r = 0; r < m_PageSize; ++r) {
        const unsigned item = m_FirstRow + r;
        if (item >= Items) {
            // 35 columns cover four fields of 8 digits and the three spaces between them.
            PrintAt(6 + r, 27, "%35s", "");
            continue;
        }
        const Profiling& p = table[item];
        PrintStatRow8(*this, 6 + r, 27, p.Min, p.Mean, p.Max, p.Hits);
    }
}

void CUCodeDebugScreenBlockWriter::V_Refresh(int full)
{
    const bool frame = full || m_Redraw;
    if (frame) {
        ClearScreen();
        m_Redraw = false;
    }
    FetchDatas();
    // Category 0 shows the variables with the history; 1 and 2 share one layout and differ in the
    // table they read.
    if (m_Category == 0)
        LayoutDebugVars(frame);
    else
        LayoutProfilers(frame, m_Category == 1 ? AVDATABLOCKWRITER_PROFILER_ABSOLUTE
                                               : AVDATABLOCKWRITER_PROFILER_EXECTIME);
}

void CUCodeDebugScreenBlockWriter::V_Key(unsigned key)
{
    switch (key) {
    case 'C':
    case 'c':
        // A category change is local and sends no request. The list starts again at its first row.
        m_Category = key == 'C' ? (m_Category + 1) % 3 : (m_Category + 2) % 3;
        m_FirstRow = 0;
        m_Redraw = true;
        break;
    case 'i': PutOutWord(0, 2); break;
    case 'I': PutOutWord(0, 1); break;
    case 'r':
        PutOutWord(0, 3);
        m_Redraw = true;
        break;
    case KeyPgUp:
        if (m_FirstRow >= m_PageSize)
            m_FirstRow -= m_PageSize;
        break;
    case KeyPgDn:
        // Moves only if the next page would hold an item. With pages of 16 and 7 items, 0 + 16 < 7
        // is false, so the first page stays.
        if (m_FirstRow + m_PageSize < Items)
            m_FirstRow += m_PageSize;
        break;
    default: break;
    }
}
