/*
 * Draws the priority screen, id 34, for two microcode engines that lay their data out differently.
 * In the older one the microcode picks the page, and readers or writers arrive a few at a time, so
 * each refresh files the part it got in a cache and draws from that. In the current one the screen
 * picks the page itself, runs the chunk exchange at the start of every refresh and draws from the
 * buffer. In both, keys go to the microcode first and then change scroll, display mode or page,
 * which the next refresh puts on screen. Block offsets and screen columns are fixed numbers that
 * must agree between the methods.
 */
#include "UCodeDebugScreenPriority.h"

#include <cstring>

using namespace PriorityKeys;

// Each name is padded to nine characters, so a shorter one fully covers a longer one printed
// before it at the same place. The number comes straight from the microcode's data, so 8 and above
// must give a text instead of an index past the table.
const char* GetPriorityStr(PRIORITY_TYPE type)
{
    static const char* const Names[8] = {"PLAY DIFF", "PLAY EDIT", "PRELOAD  ", "BROWSE   ",
                                         "BACKUP   ", "RESTORE  ", "RAW IO   ", "RECORD   "};
    return type < 8 ? Names[type] : "UNKNOWN  ";
}

// Padded to eight characters for the same reason as the priority names; sources from 4 up print as
// unknown.
const char* GetSourceStr(PRIORITY_SOURCE source)
{
    static const char* const Names[4] = {"LOCAL   ", "GBE     ", "SDTI OUT", "SDTI IN "};
    return source < 4 ? Names[source] : "UNKNOWN ";
}

const char* GetEssenceStr(PRIORITY_ESSENCE_TYPE essence)
{
    static const char* const Names[3] = {"INTRA   ", "LONG GOP", "PROXY   "};
    return essence < 3 ? Names[essence] : "UNKNOWN ";
}

// The current engine gets its site from the page number, page 3 giving site 0 and page 4 giving
// site 1.
const char* GetSiteStr(DATA_TRANSFER_SITE site)
{
    return site == DATA_TRANSFER_SITE_LOCAL ? "LOCAL   " : site == DATA_TRANSFER_SITE_SDTI ? "SDTI    " : "UNKNOWN ";
}

namespace {
// These three take the raw numbers read from the block. The casts check nothing; the range test
// sits in the functions they call.
const char* Class(unsigned value) { return GetPriorityStr(static_cast<PRIORITY_TYPE>(value)); }
const char* Source(unsigned value) { return GetSourceStr(static_cast<PRIORITY_SOURCE>(value)); }
const char* Essence(unsigned value) { return GetEssenceStr(static_cast<PRIORITY_ESSENCE_TYPE>(value)); }

// The list's first entry once the count is known: a scroll that leaves
// rows empty at the end is pulled back.
unsigned ClampOlderScroll(unsigned scroll, unsigned count, unsigned limit)
{
    // The list has 16 rows. With 20 entries a scroll of 10 would fill only ten of them, so it
    // becomes 20 - 16 = 4 and entries 4 to 19 show. With fewer than 16 entries the difference is
    // negative and the list starts at 0, as it does when the result lies past the cache size.
    if (scroll != 0 && count < scroll + 16) {
        const long back = static_cast<long>(count) - 16;
        scroll = back < 0 || back > static_cast<long>(limit) ? 0 : static_cast<unsigned>(back);
    }
    return scroll;
}
} // namespace

// ===================================================== older engine

CUCodeDebugScreenPriority::CUCodeDebugScreenPriority() : CUCodeDebugScreen(34) {}

// The page tested here is the one last drawn by V_Refresh, because the microcode, not this screen,
// decides which page is up.
void CUCodeDebugScreenPriority::V_Key(unsigned key)
{
    PutOutWord(0, key);
    switch (key) {
    case ShiftLeft:
    case ShiftRight:
        if (m_LastPage == 0) {
            m_DisplayMode = m_DisplayMode == 0 ? 1 : 0;
            // The two modes use different columns, and a row is blanked only up to column 78
            // before it is rewritten. Without a full redraw the end of the second count, in
            // columns 79 and 80, would stay visible in the other mode.
            m_Redraw = 1;
        }
        break;
    case ShiftPgUp:
        if (m_LastPage == 0 && m_ReaderScroll > 0)
            --m_ReaderScroll;
        else if (m_LastPage == 1 && m_WriterScroll > 0)
            --m_WriterScroll;
        break;
    case ShiftPgDn:
        if (m_LastPage == 0)
            ++m_ReaderScroll;
        else if (m_LastPage == 1)
            ++m_WriterScroll;
        break;
    default: break;
    }
}

void CUCodeDebugScreenPriority::V_Refresh(int full)
{
    // The request is kept in the member, not acted on at once, so that it survives the return
    // below when the block has nothing to show yet.
    if (full)
        m_Redraw = 1;
    const CDebugBlockReader in = DebugIn();
    if (in.U32(0) == 0)
        return;
    const std::uint8_t page = in.U8(4);
    // The fixed texts are drawn only on a page change or a requested redraw; other refreshes
    // overwrite just the figures. A page number above 2 leaves the screen cleared.
    if (page != m_LastPage || m_Redraw) {
        m_LastPage = page;
        m_Redraw = 0;
        ClearScreen();
        if (page == 0 || page == 1)
            BackgroundPageReaderWriter();
        else if (page == 2)
            BackgroundPageElement();
    }
    if (page == 0 || page == 1)
        RefreshPageReaderWriter(page == 0);
    else if (page == 2)
        RefreshPageElement();
}

// The gaps in these texts are where RefreshPageReaderWriter puts its figures: the slash in column
// 19, for example, stands between the counts printed at 17 and 20. Move a text and its figures
// must move too.
void CUCodeDebugScreenPriority::BackgroundPageReaderWriter()
{
    SetColor(15, 0);
    PrintAt(2, 1, "Readers/Writers   /   (    /     =      MB/s)   Total pending requests");
    SetColor(7, 0);
    PrintAt(20, 1, "Number of register requests");
    PrintAt(20, 41, "Number of unregister requests");
}

void CUCodeDebugScreenPriority::BackgroundPageElement()
{
    SetColor(7, 0);
    for (unsigned k = 0; k < 8; ++k) {
        PrintAt(3 + k, 1, "%s", Class(k));
        PrintAt(3 + k, 13, "Pending             Max             Total");
    }
}

// The block carries up to ten readers, starting at the list position in word 723. Each goes to its
// own place in m_Readers, so the whole list builds up over several refreshes, and entries not
// carried this time keep their last values.
void CUCodeDebugScreenPriority::CollectReaderData()
{
    const CDebugBlockReader in = DebugIn();
    const std::uint32_t first = in.U32(723);
    // Ten records of 47 bytes from 253 end exactly at 723, where the position word begins. A
    // larger count would read that word and what follows as reader data.
    const std::uint32_t carried = in.U32(727) < 10 ? in.U32(727) : 10;
    for (unsigned j = 0; j < carried; ++j) {
        // Added in 64 bits so that a very large start position cannot wrap round to 0 and
        // overwrite the first entries; it fails the cache test instead.
        const std::uint64_t n = std::uint64_t(first) + j;
        if (n >= ReaderCache)
            continue;
        const unsigned at = 253 + 47 * j;
        Reader& r = m_Readers[n];
        r.Id = in.U32(at);
        r.RangeA = in.U32(at + 4);
        r.RangeB = in.U32(at + 8);
        r.RangeC = in.U32(at + 12);
        r.Minus = in.U32(at + 16);
        r.Plus = in.U32(at + 20);
        // Speeds are signed 16-bit values: 0xFFFF must show as -1, not 65535.
        r.SpeedA = static_cast<std::int16_t>(in.U16(at + 24));
        r.SpeedB = static_cast<std::int16_t>(in.U16(at + 26));
        r.Hidden = in.U32(at + 28);
        r.CountA = in.U32(at + 32);
        r.CountB = in.U32(at + 36);
        r.Class = in.U8(at + 40);
        r.Source = in.U8(at + 41);
        r.Essence = in.U8(at + 42);
        r.Bandwidth = in.U32(at + 43);
    }
}

// Works as CollectReaderData does, with up to fifty records of 11 bytes: 253 + 550 = 803, where
// the start position of this list lies.
void CUCodeDebugScreenPriority::CollectWriterData()
{
    const CDebugBlockReader in = DebugIn();
    const std::uint32_t first = in.U32(803);
    const std::uint32_t carried = in.U32(807) < 50 ? in.U32(807) : 50;
    for (unsigned j = 0; j < carried; ++j) {
        const std::uint64_t n = std::uint64_t(first) + j;
        if (n >= WriterCache)
            continue;
        const unsigned at = 253 + 11 * j;
        Writer& w = m_Writers[n];
        w.Id = in.U32(at);
        w.Class = in.U8(at + 4);
        w.Source = in.U8(at + 5);
        w.Essence = in.U8(at + 6);
        w.Bandwidth = in.U32(at + 7);
    }
}

// Draws 16 entries from the cache in rows 3 to 18. The count is the microcode's total, which may
// exceed the cache, so the loop checks both limits.
void CUCodeDebugScreenPriority::DisplayReaderData(unsigned count)
{
    m_ReaderScroll = ClampOlderScroll(m_ReaderScroll, count, ReaderCache);
    if (m_DisplayMode > 1)
        m_DisplayMode = 0;
    unsigned row = 3;
    for (unsigned n = m_ReaderScroll; n < count && n < ReaderCache && row <= 18; ++n, ++row) {
        const Reader& r = m_Readers[n];
        PrintAt(row, 1, "%78s", "");
        PrintAt(row, 1, "%08X", r.Id);
        PrintAt(row, 10, "%s", Class(r.Class));
        if (m_DisplayMode == 0) {
            // The third value is printed between the two ends of the range, hence the order A, C,
            // B.
            PrintAt(row, 20, "[%08X-%08X-%08X[", r.RangeA, r.RangeC, r.RangeB);
            PrintAt(row, 49, "(-%-3d +%-3d)", static_cast<int>(r.Plus), static_cast<int>(r.Minus));
            PrintAt(row, 61, "%6d/%5d", r.SpeedA, r.SpeedB);
            PrintAt(row, 74, "%3d %3d", static_cast<int>(r.CountA), static_cast<int>(r.CountB));
        } else {
            PrintAt(row, 20, "%s", Source(r.Source));
            PrintAt(row, 29, "%s", Essence(r.Essence));
            PrintAt(row, 38, "%4d MB/s", static_cast<int>(r.Bandwidth));
        }
    }
    // Clears the rows below the last entry, which may still show entries from a longer list.
    for (; row <= 18; ++row)
        PrintAt(row, 1, "%80s", "");
}

void CUCodeDebugScreenPriority::DisplayWriterData(unsigned count)
{
    m_WriterScroll = ClampOlderScroll(m_WriterScroll, count, WriterCache);
    unsigned row = 3;
    for (unsigned n = m_WriterScroll; n < count && n < WriterCache && row <= 18; ++n, ++row) {
        const Writer& w = m_Writers[n];
        PrintAt(row, 1, "%78s", "");
        PrintAt(row, 1, "%08X", w.Id);
        PrintAt(row, 10, "%s", Class(w.Class));
        PrintAt(row, 20, "%s", Source(w.Source));
        PrintAt(row, 29, "%s", Essence(w.Essence));
        PrintAt(row, 38, "%4d MB/s", static_cast<int>(w.Bandwidth));
    }
    for (; row <= 18; ++row)
        PrintAt(row, 1, "%80s", "");
}

// Drawing runs between VirtualScreenOn and VirtualScreenOff, so a return added in the middle would
// leave the virtual screen on.
void CUCodeDebugScreenPriority::RefreshPageReaderWriter(bool readers)
{
    const CDebugBlockReader in = DebugIn();
    VirtualScreenOn();
    SetColor(14, 0);
    const std::uint32_t a = in.U32(165), b = in.U32(169);
    PrintAt(2, 17, "%2d", static_cast<int>(in.U32(141)));
    PrintAt(2, 20, "%2d", static_cast<int>(in.U32(145)));
    PrintAt(2, 24, "%4d", static_cast<int>(a));
    PrintAt(2, 29, "%4d", static_cast<int>(b));
    PrintAt(2, 36, "%4d", static_cast<int>(a + b));
    PrintAt(2, 73, "%3d %3d", static_cast<int>(in.U32(157)), static_cast<int>(in.U32(161)));
    // Reader and writer records share the bytes from 253 on, so only the list that belongs to the
    // current page may be collected. Collecting comes before displaying so that what has just
    // arrived shows in the same refresh.
    if (readers) {
        CollectReaderData();
        DisplayReaderData(in.U32(141));
    } else {
        CollectWriterData();
        DisplayWriterData(in.U32(145));
    }
    const std::uint32_t registers = in.U32(149), unregisters = in.U32(153);
    PrintAt(20, 31, "%-9d", static_cast<int>(registers));
    PrintAt(20, 71, "%-9d", static_cast<int>(unregisters));
    for (unsigned row = 21; row <= 25; ++row)
        PrintAt(row, 1, "%80s", "");
    // The totals may be larger than the ten ids the block holds of each kind: register ids fill
    // 173 to 212, unregister ids 213 to 252, and the records start at 253.
    const unsigned shownRegisters = registers < 10 ? registers : 10;
    const unsigned shownUnregisters = unregisters < 10 ? unregisters : 10;
    // Two columns of five: id 7 goes to row 21 + 7 % 5 = 23, column 13. The unregister ids below
    // follow the same pattern 40 columns further right.
    for (unsigned i = 0; i < shownRegisters; ++i)
        PrintAt(21 + i % 5, i < 5 ? 3 : 13, "%08X", in.U32(173 + 4 * i));
    for (unsigned i = 0; i < shownUnregisters; ++i)
        PrintAt(21 + i % 5, i < 5 ? 43 : 53, "%08X", in.U32(213 + 4 * i));
    VirtualScreenOff();
}

// The figures are stored as four separate runs of eight words, one word per class. Class 2 thus
// takes words 21, 53, 85 and 117 and is drawn in row 5.
void CUCodeDebugScreenPriority::RefreshPageElement()
{
    const CDebugBlockReader in = DebugIn();
    SetColor(14, 0);
    PrintAt(2, 1, "%-10d  %10d", static_cast<int>(in.U32(5)), static_cast<int>(in.U32(9)));
    for (unsigned k = 0; k < 8; ++k) {
        PrintAt(3 + k, 21, "%-10d", static_cast<int>(in.U32(13 + 4 * k)));
        PrintAt(3 + k, 37, "%-10d", static_cast<int>(in.U32(45 + 4 * k)));
        PrintAt(3 + k, 55, "%-10d", static_cast<int>(in.U32(77 + 4 * k)));
        PrintAt(3 + k, 67, "%10dus", static_cast<int>(in.U32(109 + 4 * k)));
    }
    for (unsigned row = 11; row <= 25; ++row)
        PrintAt(row, 1, "%80s", "");
}

// ===================================================== current engine

CUCodeDebugScreenPriority2::CUCodeDebugScreenPriority2() : CUCodeDebugScreen(34) {}

// Returns before touching m_FirstCall if a buffer is absent, so the one-time wipe still happens at
// the first call that has both.
CDebugChunkExchange::Step CUCodeDebugScreenPriority2::GetDataFromUcode(unsigned char* in, unsigned char* out)
{
    if (in == nullptr || out == nullptr)
        return CDebugChunkExchange::Step::None;
    // Whatever the buffer holds at the first call is no chunk of ours: the
    // reading starts again from chunk 0.
    if (m_FirstCall) {
        m_FirstCall = false;
        std::memset(in, 0, UCODE_DEBUG_BUFFER_IN_SIZE);
    }
    return m_Exchange.Handle(in, out);
}

// Unlike the older engine, the page is kept here and wraps round within 0 to 4. The S, + and -
// keys named at the bottom of the screen have no case of their own; sending every key on is what
// makes them reach the microcode.
void CUCodeDebugScreenPriority2::V_Key(unsigned key)
{
    PutOutWord(0, key);
    switch (key) {
    case PgUp:
        m_Page = m_Page == 0 ? 4 : m_Page - 1;
        m_Redraw = true;
        break;
    case PgDn:
        m_Page = m_Page == 4 ? 0 : m_Page + 1;
        m_Redraw = true;
        break;
    case ShiftLeft:
    case ShiftRight:
        if (m_Page == 0) {
            m_DisplayMode = m_DisplayMode == 0 ? 1 : 0;
            m_Redraw = true;
        }
        break;
    case ShiftPgUp:
        if (m_Page == 0 && m_ReaderScroll > 0)
            --m_ReaderScroll;
        else if (m_Page == 1 && m_WriterScroll > 0)
            --m_WriterScroll;
        else if (m_Page == 2 && m_AllocationScroll > 0)
            --m_AllocationScroll;
        break;
    case ShiftPgDn:
        // Grows without limit here; the method that draws the list corrects it once it reaches the
        // number of entries.
        if (m_Page == 0)
            ++m_ReaderScroll;
        else if (m_Page == 1)
            ++m_WriterScroll;
        else if (m_Page == 2)
            ++m_AllocationScroll;
        break;
    default: break;
    }
}

void CUCodeDebugScreenPriority2::V_Refresh(int full)
{
    // Must run on every refresh, whatever the page, since this is the only place that moves the
    // exchange forward.
    GetDataFromUcode(S_mpDebugInfosFromWZ_U8, S_mpDebugInfosToWZ_U8);
    if (full || m_Redraw) {
        m_Redraw = false;
        ClearScreen();
        // Pages 0 to 2 share header and footer texts. Pages 3 and 4 are the same statistics page
        // for site 0 and site 1.
        if (m_Page <= 2)
            BackgroundPageReaderWriter();
        else
            BackgroundPageElement(static_cast<DATA_TRANSFER_SITE>(m_Page - 3));
    }
    switch (m_Page) {
    case 0: RefreshPageReaderWriter(true); break;
    case 1: RefreshPageReaderWriter(false); break;
    case 2: RefreshPageTevoAllocation(); break;
    default: RefreshPageElement(static_cast<DATA_TRANSFER_SITE>(m_Page - 3)); break;
    }
}

// Rows 2 and 3 are the header and rows 20 to 24 the footer, whose gaps PrintDefaultHeader and
// PrintDefaultFooter fill by column. The lists must keep to the rows between.
void CUCodeDebugScreenPriority2::BackgroundPageReaderWriter()
{
    SetColor(15, 0);
    PrintAt(2, 1, "Readers/Writers   /   (    /     =      MB/s)   Pending requests     Total    ");
    PrintAt(3, 1, "                SDTI  (    /     =      MB/s)   Pending requests    ");
    PrintAt(20, 1, "Storage         Bandwidth      (     +    ) MB/s Sensed      MB/s (   ) ");
    PrintAt(21, 1, "SDTI            Bandwidth      (     +    ) MB/s Sensed      MB/s (   ) ");
    PrintAt(22, 1, "Nominal Intra   Bandwidth      Mbps   Nb Storage  operations (R     W    )");
    PrintAt(23, 1, "Nominal LongGop Bandwidth      Mbps   Nb SDTI     operations (R     W    )");
    PrintAt(24, 1, "Nominal LoRes   Bandwidth      Mbps   Nb Priority operations (           )");
    SetColor(3, 0);
    PrintAt(25, 1, "S : Toggle RAID auto-sense +/- : Increase/decrease nominal RAID bandwidth");
}

void CUCodeDebugScreenPriority2::BackgroundPageElement(DATA_TRANSFER_SITE site)
{
    SetColor(15, 0);
    PrintAt(3, 1, "Statistics for %s", GetSiteStr(site));
    SetColor(7, 0);
    for (unsigned k = 0; k < 8; ++k) {
        PrintAt(7 + k, 1, "%s", Class(k));
        PrintAt(7 + k, 13, "Pending             Max             Total");
    }
}

// Figures come in pairs of words, the first for row 2 and the second for the SDTI row: 326 and
// 330, 334 and 338, 34 and 38. The total at the end of row 2 adds the pending requests of both.
void CUCodeDebugScreenPriority2::PrintDefaultHeader()
{
    const CDebugBlockReader b = Buffer();
    SetColor(14, 0);
    PrintAt(2, 17, "%2d", static_cast<int>(b.U32(342)));
    PrintAt(2, 20, "%2d", static_cast<int>(b.U32(346)));
    PrintAt(2, 24, "%4d", static_cast<int>(b.U32(326)));
    PrintAt(2, 29, "%4d", static_cast<int>(b.U32(334)));
    PrintAt(2, 36, "%4d", static_cast<int>(b.U32(326) + b.U32(334)));
    PrintAt(2, 66, "%3d", static_cast<int>(b.U32(34)));
    PrintAt(2, 76, "%4d", static_cast<int>(b.U32(34) + b.U32(38)));
    PrintAt(3, 24, "%4d", static_cast<int>(b.U32(330)));
    PrintAt(3, 29, "%4d", static_cast<int>(b.U32(338)));
    PrintAt(3, 36, "%4d", static_cast<int>(b.U32(330) + b.U32(338)));
    PrintAt(3, 66, "%3d", static_cast<int>(b.U32(38)));
}

void CUCodeDebugScreenPriority2::PrintDefaultFooter()
{
    const CDebugBlockReader b = Buffer();
    SetColor(14, 0);
    // Pass 0 fills the storage row and pass 1 the SDTI row, each value lying one word after that
    // of the other row; the yes/no flags at 32 and 33 are single bytes.
    for (unsigned s = 0; s < 2; ++s) {
        const unsigned row = 20 + s;
        const std::int32_t adjustment = b.S32(24 + 4 * s);
        PrintAt(row, 27, "%4d", static_cast<int>(b.U32(4 * s)));
        PrintAt(row, 33, "%4d", static_cast<int>(b.U32(8 + 4 * s)));
        // The sign replaces the plus of the background text and the amount follows without one, so
        // -5 shows as a minus, then 5.
        PrintAt(row, 38, "%c", adjustment < 0 ? '-' : '+');
        // Widened before the sign is changed, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        PrintAt(row, 40, "%3lld", adjustment < 0 ? -static_cast<long long>(adjustment) : static_cast<long long>(adjustment));
        PrintAt(row, 57, "%4d", static_cast<int>(b.U32(16 + 4 * s)));
        PrintAt(row, 68, "%s", b.U8(32 + s) != 0 ? "Yes" : " No");
    }
    for (unsigned i = 0; i < 3; ++i)
        PrintAt(22 + i, 27, "%4d", static_cast<int>(b.U32(42 + 4 * i)));
    PrintAt(22, 65, "%3d", static_cast<int>(b.U32(54)));
    PrintAt(22, 71, "%3d", static_cast<int>(b.U32(58)));
    PrintAt(23, 65, "%3d", static_cast<int>(b.U32(62)));
    PrintAt(23, 71, "%3d", static_cast<int>(b.U32(66)));
    PrintAt(24, 65, "%3d", static_cast<int>(b.U32(34) + b.U32(38)));
}

// Readers and writers share one table of 65-byte records, told apart by the first byte: nonzero is
// a reader. The table is walked from the start at each refresh, and matching records are counted
// to find where the scroll begins.
void CUCodeDebugScreenPriority2::DisplayReaderData()
{
    const CDebugBlockReader b = Buffer();
    const unsigned count = b.U32(342);
    // Only a scroll at or past the count is moved. With 20 readers, 20 becomes 5, while 19 stays
    // and shows the last reader alone; with fewer than 16 it returns to 0.
    if (m_ReaderScroll >= count)
        m_ReaderScroll = count < 16 ? 0 : count - 15;
    unsigned row = 4, seen = 0, considered = 0;
    for (unsigned r = 0; r < Requesters && row <= 17 && considered < count; ++r) {
        const unsigned at = 350 + 65 * r;
        if (b.U8(at) == 0)
            continue;
        // Readers before the scroll position are counted but take no row: with a scroll of 2 the
        // third reader found is drawn in row 4.
        if (seen++ < m_ReaderScroll)
            continue;
        ++considered;
        SetColor(b.U8(at + 31) == 1 ? 3 : 14, 0);
        PrintAt(row, 1, "%78s", "");
        PrintAt(row, 1, "%08X", b.U32(at + 1));
        PrintAt(row, 10, "%s", Class(b.U8(at + 5)));
        if (m_DisplayMode == 0) {
            PrintAt(row, 20, "[%08X-%08X-%08X[", b.U32(at + 32), b.U32(at + 40), b.U32(at + 36));
            PrintAt(row, 49, "(-%-3d +%-3d)", static_cast<int>(b.U32(at + 48)), static_cast<int>(b.U32(at + 44)));
            PrintAt(row, 61, "%6d/%5d", static_cast<std::int16_t>(b.U16(at + 52)), b.U16(at + 54));
            PrintAt(row, 74, "%3d %3d", static_cast<int>(b.U32(at + 27)), static_cast<int>(b.U32(at + 61)));
        } else {
            PrintAt(row, 20, "%s", Source(b.U8(at + 6)));
            PrintAt(row, 29, "%s", Essence(b.U32(at + 7)));
            PrintAt(row, 38, "%4d/%4d/%4d MB/s", static_cast<int>(b.U32(at + 11)), static_cast<int>(b.U32(at + 15)),
                    static_cast<int>(b.U32(at + 19)));
            const std::uint32_t limit = b.U32(at + 23);
            // All bits set means no limit; printed as a number it would read -1.
            if (limit == 0xFFFFFFFFu)
                PrintAt(row, 58, " < Unlimited");
            else
                PrintAt(row, 58, " < %4d MB/s", static_cast<int>(limit));
            PrintAt(row, 74, "%3d", static_cast<int>(b.U32(at + 27)));
        }
        ++row;
    }
    SetColor(14, 0);
    for (; row <= 17; ++row)
        PrintAt(row, 1, "%80s", "");
}

// Takes the records whose first byte is zero. Rows are not blanked before writing as they are for
// readers, so every column must keep its fixed width to cover the old text.
void CUCodeDebugScreenPriority2::DisplayWriterData()
{
    const CDebugBlockReader b = Buffer();
    const unsigned count = b.U32(346);
    if (m_WriterScroll >= count)
        m_WriterScroll = count < 16 ? 0 : count - 15;
    unsigned row = 4, seen = 0, considered = 0;
    for (unsigned r = 0; r < Requesters && row <= 17 && considered < count; ++r) {
        const unsigned at = 350 + 65 * r;
        if (b.U8(at) != 0)
            continue;
        if (seen++ < m_WriterScroll)
            continue;
        ++considered;
        SetColor(b.U8(at + 31) == 1 ? 3 : 14, 0);
        PrintAt(row, 1, "%08X", b.U32(at + 1));
        PrintAt(row, 10, "%s", Class(b.U8(at + 5)));
        PrintAt(row, 20, "%s", Source(b.U8(at + 6)));
        PrintAt(row, 29, "%s", Essence(b.U32(at + 7)));
        PrintAt(row, 38, "%4d MB/s", static_cast<int>(b.U32(at + 11)));
        const std::uint32_t limit = b.U32(at + 23);
        // Both forms are twelve characters wide for limits of up to four digits, so one fully
        // replaces the other.
        if (limit == 0xFFFFFFFFu)
            PrintAt(row, 48, " < Unlimited");
        else
            PrintAt(row, 48, " < %4d MB/s", static_cast<int>(limit));
        PrintAt(row, 74, "%3d", static_cast<int>(b.U32(at + 27)));
        ++row;
    }
    SetColor(14, 0);
    for (; row <= 17; ++row)
        PrintAt(row, 1, "%80s", "");
}

void CUCodeDebugScreenPriority2::RefreshPageReaderWriter(bool readers)
{
    PrintDefaultHeader();
    if (readers)
        DisplayReaderData();
    else
        DisplayWriterData();
    PrintDefaultFooter();
}

// Uses rows 5 to 19 between the shared header and footer. An entry is two words, a serial number
// and a rating, and a serial of 0 marks it as empty.
void CUCodeDebugScreenPriority2::RefreshPageTevoAllocation()
{
    const CDebugBlockReader b = Buffer();
    PrintDefaultHeader();
    SetColor(15, 0);
    PrintAt(4, 1, "Tevo wire regulation");
    unsigned used = 0;
    for (unsigned k = 0; k < AllocationEntries; ++k)
        if (b.U32(8150 + 8 * k) != 0)
            ++used;
    // With 40 entries in use, a scroll that reaches 40 goes back to 25, which leaves 15 rows to
    // fill.
    if (m_AllocationScroll >= used)
        m_AllocationScroll = used > 15 ? used - 15 : 0;
    const std::uint32_t sdti = b.U32(4);
    SetColor(14, 0);
    for (unsigned i = 0; i < 15; ++i) {
        const unsigned k = m_AllocationScroll + i;
        // A scroll near the end can take the window past the table; those positions count as empty
        // and are not read.
        const std::uint32_t serial = k < AllocationEntries ? b.U32(8150 + 8 * k) : 0;
        if (serial == 0) {
            PrintAt(5 + i, 1, "%80s", "");
            continue;
        }
        const std::uint32_t rating = b.U32(8154 + 8 * k);
        // In 32-bit unsigned arithmetic as the microcode's own figures; no
        // SDTI bandwidth known gives no share of it.
        const std::uint32_t percent = sdti == 0 ? 0 : static_cast<std::uint32_t>(rating * 100u) / sdti;
        // The serial is shown times ten, so a stored 1234 prints as 12340. The leading number is
        // the row within the window, not the place in the table, and starts at 00 whatever the
        // scroll.
        PrintAt(5 + i, 1, "%02d: SN %-10d Rating %5d MB/s (%3d%%)", i, static_cast<int>(serial * 10u),
                static_cast<int>(rating), static_cast<int>(percent));
    }
    PrintDefaultFooter();
}

// Any site other than the local one takes the second set of figures.
void CUCodeDebugScreenPriority2::RefreshPageElement(DATA_TRANSFER_SITE site)
{
    const CDebugBlockReader b = Buffer();
    const unsigned s = site == DATA_TRANSFER_SITE_LOCAL ? 0 : 1;
    SetColor(14, 0);
    PrintAt(5, 1, "In Priority %-10d  Physically processed R %-3d W %-3d", static_cast<int>(b.U32(34 + 4 * s)),
            static_cast<int>(b.U32(54 + 8 * s)), static_cast<int>(b.U32(58 + 8 * s)));
    for (unsigned k = 0; k < 8; ++k) {
        // Here a class has its four words together, 16 bytes, and a site has eight classes, 128
        // bytes. Class 2 of the second site starts at 70 + 128 + 32 = 230; both sites end at 326,
        // where the header figures begin.
        const unsigned at = 70 + 128 * s + 16 * k;
        PrintAt(7 + k, 21, "%-10d", static_cast<int>(b.U32(at)));
        PrintAt(7 + k, 37, "%-10d", static_cast<int>(b.U32(at + 4)));
        PrintAt(7 + k, 55, "%-10d", static_cast<int>(b.U32(at + 8)));
        PrintAt(7 + k, 67, "%10dus", static_cast<int>(b.U32(at + 12)));
    }
    SetColor(15, 0);
    for (unsigned row = 15; row <= 25; ++row)
        PrintAt(row, 1, "%80s", "");
}
