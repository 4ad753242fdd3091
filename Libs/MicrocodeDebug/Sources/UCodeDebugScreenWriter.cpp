/*
 * Turns a writer's debug blocks into text pages and its key presses into command words. On each
 * refresh Store first copies one block into the members, then the layout method of the current
 * category draws from those members and not from the block. A block carries one kind of data,
 * named by its word 1, so the other values keep what an earlier block left. Keys that change the
 * page set m_Redraw, and the next refresh clears the screen and draws the fixed text again.
 */
#include "UCodeDebugScreenWriter.h"

#include "UCodeDebugStatRows.h"

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
// Must keep the column widths of the history format in LayoutDebugVars, since live values are
// printed over it without clearing the row.
constexpr const char* HistoryPlaceholder = "0x0000 0x00000000 0    0x00000000 0x00000000 ";
const char* const VariableLabels[12] = {"State:",
                                        "BackgroundState:",
                                        "LastError:",
                                        "FileID:",
                                        "NbAllocatedBlocksDisk:",
                                        "NbAllocatedBlocksCache:",
                                        "NbFreeAllocations:",
                                        "NbPendingAllocations:",
                                        "NbFullAllocations:",
                                        "CacheDepth:",
                                        "FieldsReserve:",
                                        "VideoSpaceLocked:"};
} // namespace

// The position in this table is the item number that arrives in the block, so the order must not
// change. With fewer than ProfilingItems texts the remaining entries would be null and still be
// passed to a %s.
const char* const CUCodeDebugScreenWriter::S_mpProfilingItemsDesc_c[ProfilingItems] = {
    "Open",
    "Check ready",
    "Get status",
    "Close",
    "RT Process_all",
    "RT Process_new_cache_blk",
    "Background_all",
    "Background_fetch_allocs",
    "Background_fill_bd_stock",
    "Background_fill_bd",
    "Background_link_bc_to_bd",
    "Background_save_bc",
    "Background_history_add",
    "Allocate_all",
    "Allocate_gethandle",
    "Allocate_initalloc",
    "Allocate_sparecache",
    "Allocate_initcacheelem",
    "Allocate_allocprocess",
    "Allocate_allocenqueue",
    "Close Alloc",
    "Cache depth",
    "Cache spare",
    "Known period",
    "Read",
};

// A full call draws only labels and placeholders and returns; the values appear with the next call
// that is not full. The two passes must agree on columns: a 23-character label puts the value at
// column 24, and its 10 characters plus two spaces put the history at column 36.
void CUCodeDebugScreenWriter::LayoutDebugVars(int full)
{
    SetColor(7, 0);
    if (full) {
        PrintAt(2, 1, "                                                           Opened writers: 0000 ");
        PrintAt(3, 1, "WRITER(i/I to select instance)     HISTORY                                      ");
        PrintAt(4, 1, "Address:               0x00000000  BCID   BDID       FRAG IN         OUT        ");
        for (unsigned r = 0; r < 12; ++r)
            PrintAt(5 + r, 1, "%-23s0x00000000  %s", VariableLabels[r], HistoryPlaceholder);
        for (unsigned r = 17; r <= 24; ++r)
            PrintAt(r, 1, "%35s%s", "", HistoryPlaceholder);
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - i/I: Instance");
        SetColor(7, 0);
        return;
    }
    PrintAt(2, 76, "%4.4ld", static_cast<long>(static_cast<std::int32_t>(m_OpenedWriters)));
    // The order follows the screen rows, not the order in the block: the address goes on row 4,
    // then one value beside each of the 12 labels on rows 5 to 16.
    const std::uint32_t values[13] = {m_Address,          m_State,
                                      m_BackgroundState,  m_LastError,
                                      m_FileId,           m_AllocatedBlocksDisk,
                                      m_AllocatedBlocksCache, m_FreeAllocations,
                                      m_PendingAllocations, m_FullAllocations,
                                      m_CacheDepth,       m_FieldsReserve,
                                      m_VideoSpaceLocked};
    for (unsigned i = 0; i < 13; ++i)
        PrintAt(4 + i, 24, "0x%8.8x", values[i]);
    for (unsigned k = 0; k < HistoryEntries; ++k) {
        const History& h = m_History[k];
        PrintAt(5 + k, 36, "0x%4.4x 0x%8.8x %2.2d   0x%8.8x 0x%8.8x", h.Bcid, h.Bdid, static_cast<int>(h.Frag), h.In,
                h.Out);
    }
}

unsigned CUCodeDebugScreenWriter::LayoutProfilers(int full, AVDATAWRITER_DEBUG_PROFILER_TYPE type)
{
    // The fallback to 16 keeps the division below from dividing by zero.
    const unsigned perPage = m_RowsPerPage == 0 ? 16 : m_RowsPerPage;
    // Rounds the cursor down to the start of its page: with 16 rows, cursor 20 gives first = 16.
    const unsigned first = (m_Cursor / perPage) * perPage;
    const Profiling* table = m_Profiling[type == AVDATAWRITER_PROFILER_EXECTIME ? 1 : 0];
    SetColor(7, 0);
    if (full) {
        PrintAt(3, 1, "Writer Profilers (%s) (unit: micro Seconds)",
                type == AVDATAWRITER_PROFILER_EXECTIME ? "exectime" : "absolute");
        PrintAt(5, 1, "                 profiler min      mean     max      hits");
        for (unsigned item = first; item < first + perPage && item < ProfilingItems; ++item)
            PrintAt(6 + item - first, 1, "%25.25s 00000000 00000000 00000000 00000000", S_mpProfilingItemsDesc_c[item]);
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - i/I: Instance - PG UP/DOWN: Page - r: reset");
        SetColor(7, 0);
    }
    unsigned item = first;
    for (; item < first + perPage; ++item) {
        const unsigned row = 6 + item - first;
        if (item >= ProfilingItems) {
            // Blanks exactly the width of a statistics row, four 8-digit numbers and three spaces.
            // On the second page items 16 to 24 fill rows 6 to 14, and rows 15 to 21 are blanked.
            PrintAt(row, 27, "%35s", "");
            continue;
        }
        const Profiling& p = table[item];
        PrintStatRow8(*this, row, 27, p.Min, p.Mean, p.Max, p.Hits);
    }
    // Blank rows count too, so the second page returns 32 although there are only 25 items.
    return item;
}

CUCodeDebugScreenWriterFamily::CUCodeDebugScreenWriterFamily(UCODE_DEBUG_SCREEN_ID id, bool highResolution)
    : CUCodeDebugScreenWriter(id), m_HighResolution(highResolution)
{
}

// Sorts one block into the members by its kind: 0 the variables, 1 history records, 2 profiler
// records. An unknown kind changes nothing. Kinds 1 and 2 hold up to eight records of six words
// from word 2 on, so record 7 starts at word 44.
void CUCodeDebugScreenWriterFamily::Store()
{
    const CDebugBlockReader in = DebugIn();
    switch (in.Word(1)) {
    case 0: {
        m_OpenedWriters = in.Word(0);
        m_Address = in.Word(2);
        m_State = in.Word(3);
        m_LastError = in.Word(4);
        m_BackgroundState = in.Word(5);
        std::uint32_t* counters[9] = {&m_FileId,          &m_AllocatedBlocksDisk, &m_AllocatedBlocksCache,
                                      &m_FreeAllocations, &m_PendingAllocations,  &m_FullAllocations,
                                      &m_CacheDepth,      &m_FieldsReserve,       &m_VideoSpaceLocked};
        // Only the high-resolution block fills the ninth counter, m_VideoSpaceLocked; on the other
        // screens it stays 0.
        const unsigned count = m_HighResolution ? 9 : 8;
        for (unsigned i = 0; i < count; ++i)
            *counters[i] = in.Word(6 + i);
        break;
    }
    case 1:
        for (unsigned r = 0; r < 8; ++r) {
            const unsigned w = 2 + 6 * r;
            const std::uint32_t index = in.Word(w);
            if (index >= HistoryEntries)
                continue; // empty record (0xFFFFFFFF) or out of range
            // Reverses the order: index 0 goes to slot 19, drawn on row 24, and index 19 to slot
            // 0, drawn on row 5. The range check above keeps this subtraction from wrapping.
            History& h = m_History[HistoryEntries - 1 - index];
            h.In = in.Word(w + 1);
            h.Out = in.Word(w + 2);
            h.Bcid = in.Word(w + 3);
            h.Bdid = in.Word(w + 4);
            h.Frag = in.Word(w + 5);
        }
        break;
    case 2:
        for (unsigned r = 0; r < 8; ++r) {
            const unsigned w = 2 + 6 * r;
            const std::uint32_t type = in.Word(w), item = in.Word(w + 1);
            // Both numbers come from the block and index m_Profiling, so they are checked before
            // use; the screens without high resolution accept items 0 and 1 only.
            if (type > 1 || item >= (m_HighResolution ? ProfilingItems : 2u))
                continue;
            Profiling& p = m_Profiling[type][item];
            p.Item = item;
            p.Min = in.Word(w + 2);
            p.Max = in.Word(w + 3);
            p.Mean = in.Word(w + 4);
            if (m_HighResolution)
                p.Hits = in.Word(w + 5);
        }
        break;
    default: break;
    }
}

// Storing comes first so that the page shows the newest block. m_Redraw is cleared here, so one
// key press causes one full drawing.
void CUCodeDebugScreenWriterFamily::V_Refresh(int full)
{
    Store();
    int drawFull = 0;
    if (full || m_Redraw) {
        ClearScreen();
        m_Redraw = false;
        drawFull = 1;
    }
    if (m_Category == 0)
        LayoutDebugVars(drawFull);
    else
        LayoutProfilers(drawFull, m_Category == 1 ? AVDATAWRITER_PROFILER_ABSOLUTE : AVDATAWRITER_PROFILER_EXECTIME);
}

void CUCodeDebugScreenWriterFamily::V_Key(unsigned key)
{
    switch (key) {
    case 'C':
        m_Category = (m_Category + 1) % 3;
        m_Cursor = 0;
        m_Redraw = true;
        return;
    case 'c':
        // Adding 2 modulo 3 steps back by one without going below zero: category 0 becomes 2, and
        // 2 becomes 1.
        m_Category = (m_Category + 2) % 3;
        m_Cursor = 0;
        m_Redraw = true;
        return;
    case 'I': PutOutWord(0, 1); return;
    case 'i': PutOutWord(0, 2); return;
    case 'r':
        PutOutWord(0, 3);
        m_Redraw = true;
        return;
    case KeyPgUp:
        // Without this test the unsigned cursor would wrap around on the first page.
        if (m_Cursor >= m_RowsPerPage)
            m_Cursor -= m_RowsPerPage;
        m_Redraw = true;
        return;
    case KeyPgDn:
        // Stops at the last page: from 0 the cursor moves to 16, but 16 + 16 = 32 is not below 25,
        // so it stays there.
        if (m_Cursor + m_RowsPerPage < ProfilingItems)
            m_Cursor += m_RowsPerPage;
        m_Redraw = true;
        return;
    default: break;
    }
    // The keys below exist only on the high-resolution screen; elsewhere they send no command.
    if (!m_HighResolution)
        return;
    static constexpr struct {
        unsigned Key;
        std::uint32_t Command;
    } Extra[] = {{'-', 4}, {'*', 5}, {'&', 6}, {'@', 7}, {'V', 8}, {'v', 9}};
    for (const auto& e : Extra) {
        if (e.Key == key) {
            PutOutWord(0, e.Command);
            return;
        }
    }
}
