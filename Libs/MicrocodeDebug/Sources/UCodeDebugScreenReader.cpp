/*
 * Turns the microcode's debug blocks into local tables and draws one category of them at a time.
 * Each refresh decodes the incoming block by the kind in its word 1, merges it into the member
 * tables and then draws from those tables, so a category keeps its last values while blocks of
 * other kinds arrive. Keys either change m_Category and m_Cursor here or leave a command number in
 * outgoing word 0. m_Cursor is the selected window element in category 0 and the first profiling
 * row shown in the others, so a change of category sets it back to 0. m_Redraw makes the next
 * refresh clear the screen and print the labels again.
 */
#include "UCodeDebugScreenReader.h"

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
// As wide as an element row drawn from column 38 (10+1+10+1+4+1+4+1+4+1+4 = 41 characters), so
// live values cover it exactly while the last four fit two hex digits.
constexpr const char* ElementPlaceholder = "0x00000000 0x00000000 0x00 0x00 0x00 0x00";
} // namespace

// The position of a name is the item number that a block carries, so moving an entry would put its
// label beside another item's counters. The two tables below follow the same rule.
const char* const CUCodeDebugScreenReader::S_mpReaderProfilingItemsDesc_c[ReaderItems] = {
    "Open",
    "Close",
    "Seek",
    "Seek(abs)",
    "Read field total",
    "Read field get r env",
    "Read field get c env",
    "Read block",
    "Read cache total",
    "Read cache vhr",
    "Read cache ahr",
    "Read cache thr",
    "Read cache vlr",
    "Read cache alr",
    "Read cache tlr",
    "Read writer",
    "Background",
    "Preloader",
    "Report file update",
    "Report seeked block",
    "Check activity",
    "Get status vars",
    "Set speed",
    "Set priority",
    "Get priority",
    "Get state",
    "Get file id",
    "Get machine id",
    "Get read head",
    "Get file field in",
    "Get file field out",
    "Get file field bounds",
    "Get file datas in",
    "Get file datas out",
    "Get file datas bounds",
    "Get file datas out ondsk",
    "Get file global ref",
    "Get in cache bounds",
    "Set nb blocks to preload",
    "Get nb blocks to preload"};
const char* const CUCodeDebugScreenReader::S_mpPreloaderProfilingItemsDesc_c[PreloaderItems] = {
    "Init",         "Seek",           "Background",     "Get incache window", "Update incache context",
    "Update incache env", "Fetch new read head", "Get preload limits", "Compute deploy params", "Deploy window",
    "Window process", "Shutdown"};
const char* const CUCodeDebugScreenReader::S_mpWindowProfilingItemsDesc_c[WindowItems] = {
    "Init",         "Deploy", "Background", "Update context", "Forget blocks", "Get preload directives",
    "Flush context", "Get micro block disk", "Init new elem", "Shutdown"};

CUCodeDebugScreenReader::CUCodeDebugScreenReader() : CUCodeDebugScreen(18) {}

// ------------------------------------------------------------------ storing

void CUCodeDebugScreenReader::FetchDatas()
{
    const CDebugBlockReader in = DebugIn();
    m_Opened = in.Word(0);
    // Word 0 is taken from each block whatever its kind, while the rest is read according to word
    // 1. A kind above 5 leaves the tables as they were.
    switch (in.Word(1)) {
    case 0: FetchReaderVars(); break;
    case 1: FetchProfiling(m_Reader[0], m_Reader[1], ReaderItems); break;
    case 2: FetchPreloaderVars(); break;
    case 3: FetchProfiling(m_Preloader[0], m_Preloader[1], PreloaderItems); break;
    case 4: FetchWindowVars(); break;
    case 5: FetchProfiling(m_Window[0], m_Window[1], WindowItems); break;
    default: break;
    }
}

void CUCodeDebugScreenReader::FetchReaderVars()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned i = 0; i < 9; ++i)
        m_ReaderVars[i] = in.Word(2 + i);
}

void CUCodeDebugScreenReader::FetchPreloaderVars()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned i = 0; i < 10; ++i)
        m_PreloaderVars[i] = in.Word(2 + i);
}

// A block describes just one element, named by word 9, so the table fills over several refreshes.
// Word 8 is the element count and serves to mark the unused ones.
void CUCodeDebugScreenReader::FetchWindowVars()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned i = 0; i < 6; ++i)
        m_WindowVars[i] = in.Word(2 + i);
    const std::uint32_t count = in.Word(8);
    const std::uint32_t index = in.Word(9);
    if (index < Elements) {
        Element& e = m_Elements[index];
        e.Index = static_cast<std::int32_t>(index);
        e.In = in.Word(10);
        e.Out = in.Word(11);
        e.Valid = in.Word(12);
        // The count is kept as received, even above 4, but only four chunks are stored. They take
        // words 13 to 28, four words each, which ends just before the count in word 29.
        e.ChunkCount = in.Word(29);
        e.Load = in.Word(30);
        e.Reload = in.Word(31);
        const unsigned chunks = e.ChunkCount < 4 ? e.ChunkCount : 4;
        for (unsigned k = 0; k < chunks; ++k) {
            const unsigned w = 13 + 4 * k;
            e.Chunks[k].In = in.Word(w);
            e.Chunks[k].Out = in.Word(w + 1);
            // The high word comes first: words 1 and 2 give 0x100000002. The cast before the shift
            // is needed, since shifting a 32-bit value by 32 is undefined.
            e.Chunks[k].Address = (std::uint64_t(in.Word(w + 2)) << 32) | in.Word(w + 3);
        }
    }
    // With a count of 3, elements 3 to 13 become absent; with 14 or more none does. This runs
    // after the store above, so an element whose index is not below the count ends up absent too.
    if (count <= 13)
        for (unsigned e = count; e < Elements; ++e)
            m_Elements[e].Index = -1;
}

// A block holds five entries of seven words from word 2 on, so the last one covers words 30 to 36.
// An entry with an unknown kind or a number outside the table is skipped without ending the loop,
// so those after it are still taken.
void CUCodeDebugScreenReader::FetchProfiling(Item* absolute, Item* exectime, unsigned items)
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned entry = 0; entry < 5; ++entry) {
        const unsigned w = 2 + 7 * entry;
        const std::uint32_t kind = in.Word(w);
        const std::uint32_t number = in.Word(w + 1);
        if (kind > 1 || number >= items)
            continue;
        Item& item = (kind == 0 ? absolute : exectime)[number];
        item.Number = number;
        item.Value = in.Word(w + 2);
        item.Min = in.Word(w + 3);
        item.Max = in.Word(w + 4);
        item.Mean = in.Word(w + 5);
        item.Hits = in.Word(w + 6);
    }
}

// ------------------------------------------------------------------ drawing

void CUCodeDebugScreenReader::V_Refresh(int full)
{
    const bool scratch = full != 0 || m_Redraw;
    if (scratch) {
        ClearScreen();
        m_Redraw = false;
    }
    // The block is decoded before drawing, so data that has just arrived shows in the same
    // refresh.
    FetchDatas();
    DrawCategory(scratch);
}

void CUCodeDebugScreenReader::DrawCategory(bool full)
{
    // Odd categories show the absolute counters and even ones the exectime counters. Category 4,
    // for example, gives m_Preloader[1] and profiler type 1. The default case relies on V_Key
    // keeping m_Category within 0 to 6, which leaves 5 and 6 for it.
    switch (m_Category) {
    case 0: LayoutDebugVars(full); break;
    case 1:
    case 2:
        LayoutProfilers(full, "Reader", S_mpReaderProfilingItemsDesc_c, m_Reader[m_Category - 1], ReaderItems,
                        static_cast<AVDATAREADER_DEBUG_PROFILER_TYPE>(m_Category - 1));
        break;
    case 3:
    case 4:
        LayoutProfilers(full, "Preloader", S_mpPreloaderProfilingItemsDesc_c, m_Preloader[m_Category - 3],
                        PreloaderItems, static_cast<AVDATAREADER_DEBUG_PROFILER_TYPE>(m_Category - 3));
        break;
    default:
        LayoutProfilers(full, "Window", S_mpWindowProfilingItemsDesc_c, m_Window[m_Category - 5], WindowItems,
                        static_cast<AVDATAREADER_DEBUG_PROFILER_TYPE>(m_Category - 5));
        break;
    }
}

void CUCodeDebugScreenReader::LayoutDebugVars(bool full)
{
    SetColor(7, 0);
    // The labels contain zeros where values belong. Later refreshes overwrite only those places,
    // so the columns in these strings must agree with the PrintAt calls further down.
    if (full) {
        PrintAt(2, 1, "READER(i/I to select instance)                              Opened readers: 0000");
        PrintAt(3, 1, "Address:       0x00000000            DATAWINDOW ELEMENTS (e/E to browse)");
        PrintAt(4, 1, "%-80s", "State:         0x00000000");
        PrintAt(5, 1, "FileID:        0x00000000            ELEM IN    ELEM OUT   CHNK VLD  LOAD RELOAD");
        static const char* const Reader[6] = {"MachineId:", "ReadHead:", "FileIn:", "FileOut:", "InCacheIn:",
                                              "InCacheOut:"};
        static const char* const Preloader[6] = {"Mode:", "Direction:", "ReadHeads[0]:", "ReadHeads[1]:",
                                                 "ReadHeads[2]:", "Req. HotSpot:"};
        for (unsigned i = 0; i < 6; ++i) {
            PrintAt(6 + i, 1, "%-15s0x00000000            %s", Reader[i], ElementPlaceholder);
            PrintAt(13 + i, 1, "%-15s0x00000000            %s", Preloader[i], ElementPlaceholder);
        }
        PrintAt(12, 1, "%-37s%s", "PRELOADER", ElementPlaceholder);
        PrintAt(19, 1, "ReqBounds:     0x00000000 0x00000000 0x00000000 0x00000000 0x00 0x00 0x00 0x00  ");
        PrintAt(20, 1, "%-80s", "IncBounds:     0x00000000 0x00000000");
        PrintAt(21, 1, "DATAWINDOW                                      CHNK IN    CHNK OUT   CHNK ADDR ");
        PrintAt(22, 1, "Direction:                                      0x00000000 0x00000000 0x00000000");
        PrintAt(23, 1, "Req. Hotspot:  0x00000000                       0x00000000 0x00000000 0x00000000");
        PrintAt(24, 1, "ReqBounds:     0x00000000 0x00000000            0x00000000 0x00000000 0x00000000");
        PrintAt(25, 1, "IncBounds:     0x00000000 0x00000000            0x00000000 0x00000000 0x00000000");
    }
    PrintAt(2, 77, "%4.4ld", static_cast<long>(m_Opened));
    for (unsigned i = 0; i < 9; ++i)
        PrintAt(3 + i, 16, "0x%8.8x", m_ReaderVars[i]);
    // Rows 13-18: Mode, Direction, ReadHeads[0-2], Req. HotSpot.
    const unsigned preloader[6] = {0, 4, 1, 2, 3, 5};
    // The stored order is not the row order: row 14 takes index 4 and rows 15 to 17 take indexes 1
    // to 3.
    for (unsigned i = 0; i < 6; ++i)
        PrintAt(13 + i, 16, "0x%8.8x", m_PreloaderVars[preloader[i]]);
    PrintAt(19, 16, "0x%8.8x 0x%8.8x", m_PreloaderVars[6], m_PreloaderVars[7]);
    PrintAt(20, 16, "0x%8.8x 0x%8.8x", m_PreloaderVars[8], m_PreloaderVars[9]);
    // The window's words are shown from the last to the first: index 5 is on row 22 and indexes 0
    // and 1 are on row 25.
    PrintAt(22, 16, "0x%8.8x", m_WindowVars[5]);
    PrintAt(23, 16, "0x%8.8x", m_WindowVars[4]);
    PrintAt(24, 16, "0x%8.8x 0x%8.8x", m_WindowVars[2], m_WindowVars[3]);
    PrintAt(25, 16, "0x%8.8x 0x%8.8x", m_WindowVars[0], m_WindowVars[1]);
    for (unsigned e = 0; e < Elements; ++e) {
        const Element& el = m_Elements[e];
        // The selected element is drawn in swapped colours. All 14 rows are redrawn at each
        // refresh, so moving the cursor needs no clearing of the screen.
        if (e == m_Cursor)
            SetColor(0, 7);
        else
            SetColor(7, 0);
        if (el.Index == -1)
            PrintAt(6 + e, 38, "---------- ---------- ---- ---- ---- ----");
        else
            PrintAt(6 + e, 38, "0x%8.8x 0x%8.8x 0x%2.2x 0x%2.2x 0x%2.2x 0x%2.2x", el.In, el.Out, el.ChunkCount, el.Valid,
                    el.Load, el.Reload);
    }
    SetColor(7, 0);
    const Element& selected = m_Elements[m_Cursor < Elements ? m_Cursor : 0];
    for (unsigned k = 0; k < 4; ++k) {
        // Dashes fill the unused chunk rows, so chunks of a previously selected element do not
        // stay visible.
        if (k < selected.ChunkCount)
            PrintAt(22 + k, 49, "0x%8.8x 0x%8.8x 0x%010llx", selected.Chunks[k].In, selected.Chunks[k].Out,
                    static_cast<unsigned long long>(selected.Chunks[k].Address));
        else
            PrintAt(22 + k, 49, "---------- ---------- ----------");
    }
}

void CUCodeDebugScreenReader::LayoutProfilers(bool full, const char* title, const char* const* names,
                                              const Item* table, unsigned items, AVDATAREADER_DEBUG_PROFILER_TYPE kind)
{
    SetColor(7, 0);
    // The names depend on m_Cursor but are printed only on a full draw, so whoever moves the
    // cursor in these categories must also set m_Redraw.
    if (full) {
        PrintAt(3, 1, "%s Profilers (%s) (unit: micro Seconds)", title,
                kind == AVDATAREADER_PROFILER_ABSOLUTE ? "absolute" : "exectime");
        PrintAt(5, 1, "                 profiler min      mean     max      hits");
        for (unsigned i = 0; i < 16 && m_Cursor + i < items; ++i)
            PrintAt(6 + i, 1, "%25.25s 00000000 00000000 00000000 00000000", names[m_Cursor + i]);
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - i/I: Instance - PG UP/DOWN: Page - r: reset");
        SetColor(7, 0);
    }
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned n = m_Cursor + i;
        if (n >= items) {
            // 35 blanks cover four 8-digit numbers and the three spaces between them.
            PrintAt(6 + i, 27, "%35s", "");
            continue;
        }
        const Item& item = table[n];
        // An item without hits shows 0 for min, mean and max, whatever is stored for them.
        const bool hits = item.Hits != 0;
        PrintAt(6 + i, 27, "%8.8d %8.8d %8.8d %8.8d", hits ? static_cast<int>(item.Min) : 0,
                hits ? static_cast<int>(item.Mean) : 0, hits ? static_cast<int>(item.Max) : 0,
                static_cast<int>(item.Hits));
    }
}

// Gives 0 for category 0, so a caller that subtracts 1 must rule that category out first, as the
// page-down key does.
unsigned CUCodeDebugScreenReader::ItemsOfCategory() const
{
    switch (m_Category) {
    case 1:
    case 2: return ReaderItems;
    case 3:
    case 4: return PreloaderItems;
    case 5:
    case 6: return WindowItems;
    default: return 0;
    }
}

// ------------------------------------------------------------------ keys

void CUCodeDebugScreenReader::V_Key(unsigned key)
{
    switch (key) {
    case 'C':
        m_Category = m_Category == 6 ? 0 : m_Category + 1;
        m_Cursor = 0;
        m_Redraw = true;
        break;
    case 'c':
        m_Category = m_Category == 0 ? 6 : m_Category - 1;
        m_Cursor = 0;
        m_Redraw = true;
        break;
    case 'E':
        // The limits keep the cursor within 0 to 13, so it can index m_Elements directly.
        if (m_Category == 0 && m_Cursor < Elements - 1)
            ++m_Cursor;
        break;
    case 'e':
        if (m_Category == 0 && m_Cursor > 0)
            --m_Cursor;
        break;
    case 'I': PutOutWord(0, 1); break;
    case 'i': PutOutWord(0, 2); break;
    case 'r':
        // Only the command is sent and the screen redrawn; the local counters keep their values
        // until new blocks replace them.
        PutOutWord(0, 3);
        m_Redraw = true;
        break;
    case 'f': PutOutWord(0, 4); break;
    case KeyPgUp:
        if (m_Category != 0 && m_Cursor >= 16) {
            m_Cursor -= 16;
            m_Redraw = true;
        }
        break;
    case KeyPgDn:
        // The cursor moves by whole pages of 16. With 40 reader items it goes 0, 16, 32 and stops,
        // since 48 exceeds 39; with 12 preloader items it stays at 0.
        if (m_Category != 0 && m_Cursor + 16 <= ItemsOfCategory() - 1) {
            m_Cursor += 16;
            m_Redraw = true;
        }
        break;
    default: break;
    }
}
