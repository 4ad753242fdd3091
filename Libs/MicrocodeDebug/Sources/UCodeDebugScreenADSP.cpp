/*
 * Draws two audio processor screens: one with processor counters, feeds and cells, and one with
 * three command lists and a status line. Both work the same way: V_Refresh copies the answered
 * block into members and then draws from those members. The copies have to persist because one
 * block carries only part of what is shown, such as 16 records or a single list. V_Key puts the
 * key into word 0 of the buffer out and changes view state only; the next V_Refresh makes the
 * change visible. In the first screen, byte 0 of the processor copy also picks between the NIOS
 * and C6713 layouts.
 */
#include "UCodeDebugScreenADSP.h"

#include "UCodeDebugStatRows.h"

#include <cstring>

namespace {
constexpr unsigned KeyTab = 9, KeyPgUp = 274, KeyPgDn = 276, KeyCtrlPgUp = 0x2112, KeyCtrlPgDn = 0x2114;
// Both texts are three characters wide, so one fully covers the other when values are redrawn
// without clearing the screen.
const char* YesNo(std::uint32_t v) { return v != 0 ? "yes" : "no "; }

// Each byte is widened before its shift so that a top byte of 0x80 or more doesn't run into the
// sign bit of int. Bytes 00 00 01 02 give 258. The caller guarantees four readable bytes.
std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
} // namespace

CUCodeDebugScreenADSP::CUCodeDebugScreenADSP() : CUCodeDebugScreen(7) {}

// The data starts at byte 4, behind the selector word that FetchDatas tests. The NIOS layout reads
// three records of 183 bytes from this copy, so m_Processor has to hold at least 549 bytes.
void CUCodeDebugScreenADSP::FetchProcessorDebug()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned i = 0; i < sizeof m_Processor; ++i)
        m_Processor[i] = in.U8(4 + i);
}

// Merges up to 16 records into the table. Entries whose id is not in this block keep their earlier
// content, so the table fills up over several answers. The table must have at least count entries.
void CUCodeDebugScreenADSP::FetchRecords(Record* table, unsigned count)
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned r = 0; r < 16; ++r) {
        // A record is 13 big-endian words, 52 bytes, and its first word is the id: record 2 starts
        // at byte 108.
        const unsigned b = 4 + 52 * r;
        const std::uint32_t id = in.U32(b);
        // The id comes from the block and is used as an index, so this test is what keeps the
        // writes inside the table.
        if (id >= count)
            continue;
        for (unsigned w = 0; w < 13; ++w)
            table[id].Words[w] = in.U32(b + 4 * w);
        table[id].Valid = true;
    }
}

void CUCodeDebugScreenADSP::FetchInputs() { FetchRecords(m_Feeds, Feeds); }
void CUCodeDebugScreenADSP::FetchOutputs() { FetchRecords(m_Cells, Cells); }

void CUCodeDebugScreenADSP::FetchDatas()
{
    // Word 0 tells which kind of data the block carries. Any other value leaves all the copies as
    // they were.
    switch (DebugIn().Word(0)) {
    case 0: FetchProcessorDebug(); break;
    case 1: FetchInputs(); break;
    case 2: FetchOutputs(); break;
    default: break;
    }
}

std::uint32_t CUCodeDebugScreenADSP::Nios(unsigned chip, unsigned offset) const
{
    // The processors' own words, shown as they are stored.
    std::uint32_t v = 0;
    // Records are 183 bytes apart, so chip 2 with offset 86 reads at byte 452. Such addresses need
    // not be aligned, hence the memcpy. A read that would pass the end of the copy gives 0.
    const unsigned at = 183 * chip + offset;
    if (at + 4 <= sizeof m_Processor)
        std::memcpy(&v, m_Processor + at, 4);
    return v;
}

// Labels are drawn only with the frame; the values are written over their placeholders on each
// refresh. Bytes 1 to 12 are the counters in label order, followed by two big-endian words at 13
// and 17.
void CUCodeDebugScreenADSP::LayoutC6713ProcessorDebug(bool frame)
{
    static const char* const Labels[12] = {"NewCCB", "MovePCM", "MoveDBY", "PlayVar", "PlayVar100", "ShiftDBY",
                                           "Mute",   "Rephase", "MixPCM",  "MixDBY",  "FifoPld",    "Overflow"};
    SetColor(7, 0);
    if (frame) {
        PrintAt(3, 1, "Audio processor debug infos");
        for (unsigned i = 0; i < 12; ++i)
            PrintAt(5 + i, 1, "%-21s: 000", Labels[i]);
        PrintAt(17, 1, "Current process time : ");
        PrintAt(18, 1, "Maximum process time : ");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category");
        SetColor(7, 0);
    }
    // The label is padded to 21 characters and followed by a colon and a blank, which puts the
    // value at column 24.
    for (unsigned i = 0; i < 12; ++i)
        PrintAt(5 + i, 24, "%3.3d", m_Processor[1 + i]);
    // Left-aligned and padded to six, so a shorter number wipes the digits of a longer one.
    PrintAt(17, 24, "%-6d", static_cast<int>(Be32(m_Processor + 13)));
    PrintAt(18, 24, "%-6d", static_cast<int>(Be32(m_Processor + 17)));
}

// Shows three chips side by side. The version, active mailbox and processed mailboxes rows are
// common to the pages, and m_NiosPage picks the counters below them. The label rows in the frame
// part and the value rows in the chip loop must stay in step, as each is placed by its own
// PrintAt.
void CUCodeDebugScreenADSP::LayoutNIOSProcessorDebug(bool frame)
{
    static const char* const Jobs[4] = {"  IDLE", "  Mono", "  Mix", "  Nothing to do"};
    static const char* const Errors[8] = {"  Job too long", "  DMA IN TIMEOUT", "  DMA OUT TIMEOUT", "  DMA BAD DATA",
                                          "  Job Muted",    "  No fields",      "  Bad Mix status",   "  Bad job"};
    static const char* const Types[12] = {"  Move",        "  Playvar",     "  Playvar100",          "  Move_Playvar",
                                          "  Move_Playvar100", "  Playvar_Playvar100", "  DolbyE Mute", "  DolbyE Move",
                                          "  DolbyE Shift", "  Rephase",     "  Rephase1",            "  Rephase2"};
    SetColor(7, 0);
    if (frame) {
        PrintAt(3, 1, "Audio processors debug infos");
        PrintAt(5, 1, "                      CHIP0       CHIP1       CHIP2");
        PrintAt(7, 1, "Nios version        : 0           0           0");
        PrintAt(8, 1, "Active mailbox      : 0x00        0x00        0x00");
        PrintAt(9, 1, "Processed mailboxes : 0x00000000  0x00000000  0x00000000");
        if (m_NiosPage == 0) {
            PrintAt(11, 1, "Job Counters:");
            for (unsigned i = 0; i < 4; ++i)
                PrintAt(12 + i, 1, "%s", Jobs[i]);
            PrintAt(17, 1, "Error Status:");
            // This page has room for the first five error counters; page 1 lists all eight from
            // the same offset 86.
            for (unsigned i = 0; i < 5; ++i)
                PrintAt(18 + i, 1, "%s", Errors[i]);
        } else if (m_NiosPage == 1) {
            PrintAt(11, 1, "Error Status:");
            for (unsigned i = 0; i < 8; ++i)
                PrintAt(12 + i, 1, "%s", Errors[i]);
        } else if (m_NiosPage == 2) {
            PrintAt(11, 1, "Job type Counters:");
            for (unsigned i = 0; i < 12; ++i)
                PrintAt(12 + i, 1, "%s", Types[i]);
        }
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page");
        SetColor(7, 0);
    }
    for (unsigned c = 0; c < 3; ++c) {
        // Columns 23, 35 and 47. A value such as 0x00000000 takes ten of the twelve places, so
        // neighbours never touch.
        const unsigned column = 23 + 12 * c;
        char version[10];
        // The version fills the last nine bytes of a 183-byte record; the tenth byte of the buffer
        // is for the terminator.
        BoundedText(m_Processor + 183 * c + 174, 9, version, sizeof version);
        PrintAt(7, column, "%s", version);
        PrintAt(8, column, "0x%2.2x", m_Processor[183 * c + 1]);
        PrintAt(9, column, "0x%8.8x", Nios(c, 2));
        if (m_NiosPage == 0) {
            // Within a record, the job counters take bytes 6 to 21, the job types 22 to 69 and the
            // errors 86 to 117. The third job counter of chip 1 is therefore Nios(1, 14), read at
            // byte 197 of the copy.
            for (unsigned i = 0; i < 4; ++i)
                PrintAt(12 + i, column, "0x%8.8x", Nios(c, 6 + 4 * i));
            for (unsigned i = 0; i < 5; ++i)
                PrintAt(18 + i, column, "0x%8.8x", Nios(c, 86 + 4 * i));
        } else if (m_NiosPage == 1) {
            for (unsigned i = 0; i < 8; ++i)
                PrintAt(12 + i, column, "0x%8.8x", Nios(c, 86 + 4 * i));
        } else if (m_NiosPage == 2) {
            for (unsigned i = 0; i < 12; ++i)
                PrintAt(12 + i, column, "0x%8.8x", Nios(c, 22 + 4 * i));
        }
    }
}

// The value 1 selects the NIOS layout and any other value the C6713 one.
void CUCodeDebugScreenADSP::LayoutProcessorDebug(bool frame)
{
    if (m_Processor[0] == 1)
        LayoutNIOSProcessorDebug(frame);
    else
        LayoutC6713ProcessorDebug(frame);
}

// Prints the values of one feed beside labels that the cell layouts have already drawn. An id
// outside the table means no feed, and dashes as wide as the fields replace the old values. The
// two layouts differ in rows and columns: C6713 uses nine rows from column 9, NIOS eight rows from
// column 8.
void CUCodeDebugScreenADSP::FeedBlock(unsigned row, std::uint32_t id, bool nios)
{
    const unsigned column = nios ? 8 : 9;
    const bool present = id < Feeds;
    // Null for an absent feed; both dash branches return before w is read.
    const std::uint32_t* w = present ? m_Feeds[id].Words : nullptr;
    if (!nios) {
        if (!present) {
            const char* const dashes[9] = {"---", "---------- ---------- ----------", "------", "------", "---",
                                           "---", "--------", "---------", "------------"};
            for (unsigned i = 0; i < 9; ++i)
                PrintAt(row + i, column, "%s", dashes[i]);
            return;
        }
        static const char* const Fades[4] = {"no       ", "fade out ", "fade in  ", "fade out-"};
        PrintAt(row, column, "%3.3ld", static_cast<long>(id));
        PrintAt(row + 1, column, "0x%8.8x 0x%8.8x 0x%8.8x", w[1], w[2], w[3]);
        // The block reader gives unsigned words, so the cast restores the sign: 0xFFFFFFFF prints
        // as -000001.
        PrintAt(row + 2, column, "%6.6ld", static_cast<long>(static_cast<std::int32_t>(w[5])));
        PrintAt(row + 3, column, "%6.6ld", static_cast<long>(static_cast<std::int32_t>(w[6])));
        PrintAt(row + 4, column, "%s", YesNo(w[7]));
        PrintAt(row + 5, column, "%s", w[8] == 1 ? "yes" : "no ");
        PrintAt(row + 6, column, "%s", w[9] == 1 ? "forward " : "backward");
        // An unknown fade keeps its field, blank, so the gain stays on its row.
        PrintAt(row + 7, column, "%s", w[10] < 4 ? Fades[w[10]] : "         ");
        PrintAt(row + 8, column, "%12.12ld", static_cast<long>(static_cast<std::int32_t>(w[11])));
        return;
    }
    if (!present) {
        const char* const dashes[8] = {"---", "---------- ----------", "---------- ----------", "---", "---",
                                       "--------", "----", "------------"};
        for (unsigned i = 0; i < 8; ++i)
            PrintAt(row + i, column, "%s", dashes[i]);
        return;
    }
    static const char* const Fades[3] = {"no  ", "out ", "in  "};
    PrintAt(row, column, "%3.3ld", static_cast<long>(id));
    PrintAt(row + 1, column, "0x%8.8x 0x%8.8x", w[1], w[2]);
    // Here words 1 to 4 are shown as two pairs, while the C6713 branch shows words 1 to 3 in one
    // row and uses words 5 and 6 as well.
    PrintAt(row + 2, column, "0x%8.8x 0x%8.8x", w[3], w[4]);
    PrintAt(row + 3, column, "%s", YesNo(w[7]));
    PrintAt(row + 4, column, "%s", w[8] == 1 ? "yes" : "no ");
    PrintAt(row + 5, column, "%s", w[9] == 1 ? "forward " : "backward");
    // The code is checked before it indexes the names; an unknown one leaves four blanks.
    PrintAt(row + 6, column, "%s", w[10] < 3 ? Fades[w[10]] : "    ");
    PrintAt(row + 7, column, "%12.12ld", static_cast<long>(static_cast<std::int32_t>(w[11])));
}

// Shows the selected cell's two feeds on the left and a page of 16 cells on the right. Words 1 and
// 2 of a cell are the ids of its feeds.
void CUCodeDebugScreenADSP::LayoutC6713Cells(bool frame)
{
    SetColor(7, 0);
    if (frame) {
        static const char* const Labels[9] = {"ID:",      "IBufs:  0x00000000 0x00000000 0x00000000",
                                              "uIN:",     "uOUT:", "uResync:", "100:", "Dir:", "Fade:", "Gain:"};
        PrintAt(3, 1, "FEEDS");
        // Ten rows per block leave one blank row between them; FeedBlock is called with the same
        // start rows, 5 and 15.
        for (unsigned b = 0; b < 2; ++b)
            for (unsigned i = 0; i < 9; ++i)
                PrintAt(5 + 10 * b + i, 1, "%s", Labels[i]);
        PrintAt(3, 42, "CELLS");
        PrintAt(5, 42, "ID  Buf Dest       fade   mix   corr d");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page - n/p: item");
        SetColor(7, 0);
    }
    const Cell& sel = m_Cells[m_Selected < Cells ? m_Selected : 0];
    FeedBlock(5, sel.Words[1], false);
    FeedBlock(15, sel.Words[2], false);
    static const char* const Fades[4] = {"no  ", "out", "in  ", "out-"};
    // The page follows from the selection: cell 37 gives first = 32, so cells 32 to 47 are listed
    // and the highlight is on row 11.
    const unsigned first = (m_Selected / 16) * 16;
    for (unsigned r = 0; r < 16 && first + r < Cells; ++r) {
        const unsigned id = first + r;
        const std::uint32_t* w = m_Cells[id].Words;
        // Swapping foreground and background marks the selected cell.
        SetColor(id == m_Selected ? 0 : 7, id == m_Selected ? 7 : 0);
        // A cell counts as empty only when neither id names a feed; with one valid id its row is
        // still shown in full.
        if (w[1] >= Feeds && w[2] >= Feeds) {
            PrintAt(6 + r, 42, "%3.3ld --- ---------- ---- ------- ---- -", static_cast<long>(id));
            continue;
        }
        PrintAt(6 + r, 42, "%3.3ld %s 0x%8.8x %s %3.3d%c%3.3d %+3.3d %d", static_cast<long>(id), YesNo(w[3]), w[4],
                w[6] < 4 ? Fades[w[6]] : "    ", static_cast<int>(w[7]), w[9] != 0 ? '>' : '<', static_cast<int>(w[8]),
                static_cast<int>(w[11]), static_cast<int>(w[12]));
    }
    SetColor(7, 0);
}

// Same arrangement as LayoutC6713Cells, with feed blocks of eight rows starting at rows 3 and 12
// and the cell list starting at row 4.
void CUCodeDebugScreenADSP::LayoutNIOSCells(bool frame)
{
    SetColor(7, 0);
    if (frame) {
        static const char* const Labels[8] = {"ID:",    "IBufs: 0x00000000 0x00000000", "IBufs: 0x00000000 0x00000000",
                                              "Rsync:", "100%:", "Dir:", "Fade:", "Gain:"};
        for (unsigned b = 0; b < 2; ++b)
            for (unsigned i = 0; i < 8; ++i)
                PrintAt(3 + 9 * b + i, 1, "%s", Labels[i]);
        PrintAt(3, 35, "ID  Dest       fade   mix   corr");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page - n/p: item");
        SetColor(7, 0);
    }
    const Cell& sel = m_Cells[m_Selected < Cells ? m_Selected : 0];
    FeedBlock(3, sel.Words[1], true);
    FeedBlock(12, sel.Words[2], true);
    static const char* const Fades[3] = {"no  ", "out ", "in  "};
    const unsigned first = (m_Selected / 16) * 16;
    // The second test ends the list early if the last page holds fewer than 16 cells.
    for (unsigned r = 0; r < 16 && first + r < Cells; ++r) {
        const unsigned id = first + r;
        const std::uint32_t* w = m_Cells[id].Words;
        SetColor(id == m_Selected ? 0 : 7, id == m_Selected ? 7 : 0);
        if (w[1] >= Feeds && w[2] >= Feeds) {
            PrintAt(4 + r, 35, "%3.3ld ---------- ---- ------- ---- ------", static_cast<long>(id));
            continue;
        }
        // The fade, direction and format texts keep a fixed width, so a changed value covers the
        // one before it.
        PrintAt(4 + r, 35, "%3.3ld 0x%8.8x %s %3.3d%c%3.3d %+3.3d %s", static_cast<long>(id), w[4],
                w[6] < 3 ? Fades[w[6]] : "----", static_cast<int>(w[7]), w[9] != 0 ? '>' : '<', static_cast<int>(w[8]),
                static_cast<int>(w[11]), w[12] == 1 ? "DolbyE" : "PCM   ");
    }
    SetColor(7, 0);
}

// The choice rests on the last processor block received, even while the current block carries
// feeds or cells.
void CUCodeDebugScreenADSP::LayoutCells(bool frame)
{
    if (m_Processor[0] == 1)
        LayoutNIOSCells(frame);
    else
        LayoutC6713Cells(frame);
}

void CUCodeDebugScreenADSP::V_Refresh(int full)
{
    // Clearing the screen removes the labels too, so whatever triggers the clear must also have
    // the frame drawn in the same pass. V_Key asks for this through m_Redraw.
    const bool frame = full || m_Redraw;
    if (frame) {
        ClearScreen();
        m_Redraw = false;
    }
    FetchDatas();
    if (m_Category == 1)
        LayoutProcessorDebug(frame);
    else
        LayoutCells(frame);
}

void CUCodeDebugScreenADSP::V_Key(unsigned key)
{
    // The raw key goes out before it is handled here, so keys that the switch ignores are sent as
    // well.
    PutOutWord(0, key);
    switch (key) {
    case 'C':
    case 'c':
        m_Category = m_Category == 0 ? 1 : 0;
        // A limit of 0 outside the cell category keeps 'n' and Page Down from moving the
        // selection.
        m_Limit = m_Category == 0 ? Cells : 0;
        m_PageSize = m_Category == 0 ? 16 : 0;
        m_Redraw = true;
        break;
    case 'n':
        // Adding before comparing avoids the wrap that m_Limit - 1 would give for a limit of 0.
        if (m_Selected + 1 < m_Limit)
            ++m_Selected;
        break;
    case 'p':
        if (m_Selected > 0)
            --m_Selected;
        break;
    case KeyPgDn:
        // Moves by a whole page and keeps the place within it: cell 5 becomes 21 if 21 is below
        // m_Limit, otherwise the selection stays. The same key also advances the NIOS page below,
        // whatever the category.
        if (m_Selected + 16 < m_Limit) {
            m_Selected += 16;
            m_Redraw = true;
        }
        if (m_NiosPage < 3) {
            ++m_NiosPage;
            m_Redraw = true;
        }
        break;
    case KeyPgUp:
        // The test keeps the unsigned index from wrapping; on the first page the selection stays
        // where it is.
        if (m_Selected >= 16) {
            m_Selected -= 16;
            m_Redraw = true;
        }
        if (m_NiosPage > 0) {
            --m_NiosPage;
            m_Redraw = true;
        }
        break;
    case 'V':
    case 'v': m_Redraw = true; break;
    default: break;
    }
}

// ---------------------------------------------------------------------------

namespace {
// Update handles the codes -1, -2 and -3 itself, so they don't reach this table. Other codes from
// 8 up give "Unknown".
const char* EffectName(std::uint8_t code)
{
    static const char* const Names[8] = {"Idle",           "Start Mix",      "Mix wait balance", "Mix running",
                                         "Start Cut Sweet", "End Cut Sweet", "Start Cut Hard",   "End Cut Hard"};
    return code < 8 ? Names[code] : "Unknown";
}
// The names, the fallback included, are five characters wide.
const char* ActionName(std::uint8_t action)
{
    static const char* const Names[5] = {"Mute ", "Start", "Play ", "Stop ", "St/St"};
    return action < 5 ? Names[action] : "Unkn.";
}
} // namespace

CUCodeDebugScreenADSPCommand::CUCodeDebugScreenADSPCommand() : CUCodeDebugScreen(33) {}

// While following, the window sits on the newest entries: 50 entries in 20 rows start at 30 and
// show 30 to 49. Otherwise the stored First is used, which is also the case when the list fits the
// window.
unsigned CUCodeDebugScreenADSPCommand::FirstShown(const List& list, unsigned rows) const
{
    if (list.AutoFollow && list.Count > rows)
        return list.Count - rows;
    return list.First;
}

// Draws the three heading bars, with a different background for the list that has the focus.
void CUCodeDebugScreenADSPCommand::Background()
{
    const std::uint8_t focused = static_cast<std::uint8_t>(CUCodeDebugScreen::S_mpConsole_O != nullptr ? 5 : 5);
    SetColor(15, m_Focus == 0 ? focused : 2);
    PrintAt(2, 1, "  Time OnAir  Effect         Balance      Time OnAir  Effect          Balance   ");
    for (unsigned l = 1; l <= 2; ++l) {
        SetColor(15, m_Focus == l ? 5 : 2);
        const unsigned column = l == 1 ? 1 : 41;
        PrintAt(13, column, "   Time Act.Play.Dir.NbAdr                ");
        // Has to come after the heading, whose trailing blanks would otherwise wipe the length.
        PrintAt(13, l == 1 ? 34 : 75, "Lg %-3d", static_cast<int>(m_Lists[l].Length));
    }
    SetColor(7, 0);
}

// Draws the entries of the three lists and the bottom line from the stored copies only, which is
// why it also works while the display is frozen.
void CUCodeDebugScreenADSPCommand::Update()
{
    SetColor(7, 0);
    const List& effects = m_Lists[0];
    const unsigned firstEffect = FirstShown(effects, 20);
    for (unsigned i = 0; i < 20; ++i) {
        // Twenty effects stand in two columns of ten: i = 13 goes to row 6, column 41.
        const unsigned row = 3 + i % 10, column = i < 10 ? 1 : 41;
        const unsigned e = firstEffect + i;
        // Blanks the half row first, so nothing of a longer or vanished entry remains.
        PrintAt(row, column, "%40s", "");
        if (e >= effects.Count)
            continue;
        const std::uint8_t* p = effects.Entries[e];
        const std::uint32_t time = Be32(p);
        // Byte 5 is read as signed to recognise the special codes: 0xFE is -2, an unlink.
        // Otherwise it is a plain effect code.
        const std::int8_t code = static_cast<std::int8_t>(p[5]);
        // Two big-endian 16-bit values: bytes 01 02 give 258.
        const unsigned a = (p[6] << 8) | p[7], b = (p[8] << 8) | p[9];
        if (code == -1)
            PrintAt(row, column, "%8X Link %d to %d-%d", time, p[4], a, b);
        else if (code == -2)
            PrintAt(row, column, "%8X Unlink %d", time, p[4]);
        else if (code == -3)
            PrintAt(row, column, "%8X Stop %d", time, p[4]);
        else {
            PrintAt(row, column, "%8X %d", time, p[4]);
            PrintAt(row, column + 12, "%s", EffectName(p[5]));
            PrintAt(row, column + 29, "%3d %3d", a, b);
        }
    }
    for (unsigned l = 1; l <= 2; ++l) {
        const List& list = m_Lists[l];
        const unsigned first = FirstShown(list, 11);
        const unsigned column = l == 1 ? 1 : 41;
        for (unsigned i = 0; i < 11; ++i) {
            // Eleven rows from 14 end at row 24, which leaves row 25 for the status line.
            const unsigned row = 14 + i, e = first + i;
            PrintAt(row, column, "%40s", "");
            if (e >= list.Count)
                continue;
            const std::uint8_t* p = list.Entries[e];
            PrintAt(row, column, "%8X", Be32(p));
            // A non-zero second word marks a reset, and the remaining fields of the entry are not
            // shown.
            if (Be32(p + 4) != 0) {
                PrintAt(row, column + 9, "Reset");
                continue;
            }
            const std::uint32_t flags = Be32(p + 20);
            // Signed, because only its sign picks the direction mark: bytes FF 00 give -256 and so
            // '<'.
            const auto speed = static_cast<std::int16_t>((p[24] << 8) | p[25]);
            PrintAt(row, column + 9, "%s", ActionName(p[16]));
            PrintAt(row, column + 15, "%c %c", Be32(p + 12) != 0 ? 'Y' : 'N', speed > 0 ? '>' : speed == 0 ? '-' : '<');
            PrintAt(row, column + 19, "%d", p[26]);
            // After the big-endian read, bits 24 to 29 are the low six bits of byte 20: a byte of
            // 0x03 shows both "->" and "100". Each mark has its own column, so any combination can
            // be shown.
            if (flags & (1u << 24)) PrintAt(row, column + 21, "->");
            if (flags & (1u << 25)) PrintAt(row, column + 23, "100");
            if (flags & (1u << 26)) PrintAt(row, column + 27, "V");
            if (flags & (1u << 28)) PrintAt(row, column + 29, "FI");
            if (flags & (1u << 27)) PrintAt(row, column + 32, "FO");
            if (flags & (1u << 29)) PrintAt(row, column + 35, "I");
            PrintAt(row, column + 37, "%d", p[27]);
        }
    }
    SetColor(15, 4);
    PrintAt(25, 1, "DSP");
    SetColor(7, 0);
    PrintAt(25, 4, "%2d", static_cast<int>(m_Dsp));
    SetColor(15, m_Frozen ? 4 : 0);
    PrintAt(25, 7, "%s", m_Frozen ? "F" : " ");
    SetColor(3, 0);
    const std::uint8_t* s = m_Status;
    // The values for 0 and 1 are partly interleaved: bytes 12 and 14 belong to 0, 13 and 15 to 1.
    // Then 0 takes bytes 24 to 27 and the word at 16, and 1 takes bytes 28 to 31 and the word at
    // 20.
    PrintAt(25, 9, "0=%3d-%-3d [%2d %2d %2d %2d] %08X  1=%3d-%-3d [%2d %2d %2d %2d] %08X", s[12], s[14], s[24], s[25],
            s[26], s[27], Be32(s + 16), s[13], s[15], s[28], s[29], s[30], s[31], Be32(s + 20));
    SetColor(7, 0);
}

void CUCodeDebugScreenADSPCommand::V_Refresh(int full)
{
    const CDebugBlockReader in = DebugIn();
    // All ones in word 0 marks a block in this screen's format. With any other block, or while
    // frozen, the old copies stay and are drawn again, so the lists can still be scrolled.
    if (in.Word(0) == 0xFFFFFFFFu && !m_Frozen) {
        m_Dsp = in.Word(1);
        const std::uint32_t kind = in.Word(2);
        if (kind <= 2) {
            List& list = m_Lists[kind];
            const std::uint32_t count = in.Word(8);
            // The count comes from the block, so it is capped to what Entries can hold.
            list.Count = count < MaxEntries ? count : MaxEntries;
            // Word 9 holds the length for lists 1 and 2, which moves their entries from byte 36 to
            // 40. Entry 2 of list 1 thus starts at 40 + 2 * 28 = 96.
            const unsigned size = kind == 0 ? 12 : 28, start = kind == 0 ? 36 : 40;
            if (kind != 0)
                list.Length = in.Word(9);
            for (unsigned e = 0; e < list.Count; ++e)
                for (unsigned b = 0; b < size; ++b)
                    list.Entries[e][b] = in.U8(start + size * e + b);
        }
        // Copied from byte 0, so offsets in m_Status equal offsets in the block.
        for (unsigned b = 0; b < sizeof m_Status; ++b)
            m_Status[b] = in.U8(b);
    }
    // On and Off enclose the whole drawing pass; a return added in between would leave the virtual
    // screen on.
    VirtualScreenOn();
    if (full)
        ClearScreen();
    Background();
    Update();
    VirtualScreenOff();
}

void CUCodeDebugScreenADSPCommand::V_Key(unsigned key)
{
    PutOutWord(0, key);
    List& list = m_Lists[m_Focus];
    const unsigned rows = m_Focus == 0 ? 21 : 12;
    switch (key) {
    // Cycles through lists 0, 1, 2 and back to 0; the scroll keys act on the focused list.
    case KeyTab: m_Focus = (m_Focus + 1) % 3; break;
    case 'F':
    case 'f': m_Frozen = !m_Frozen; break;
    case KeyCtrlPgUp:
        // Starts from the window now on display, since First may be out of date while following.
        // With 50 effects the window starts at 30, so First becomes 29 and following stops.
        list.First = FirstShown(list, m_Focus == 0 ? 20 : 11);
        if (list.First > 0)
            --list.First;
        list.AutoFollow = false;
        break;
    case KeyCtrlPgDn:
        if (!list.AutoFollow) {
            // Continuing that example, First goes from 29 to 30, and 30 + 21 reaches the count of
            // 50. Following resumes, and the window starts at 30 again.
            ++list.First;
            if (list.First + rows >= list.Count)
                list.AutoFollow = true;
        }
        break;
    default: break;
    }
}
