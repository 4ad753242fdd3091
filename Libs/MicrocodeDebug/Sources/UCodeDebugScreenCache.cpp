/*
 * Draws the six pages of the block cache screen and turns keys into page changes or command
 * numbers. Each refresh writes the wanted sub-page to word 0 of the buffer out, decodes whatever
 * block is present into the members for its kind, and draws the chosen page from those members.
 * Decoding and drawing are thus independent: a page shows the last data held for it until a
 * matching block arrives. V_Key hands pages 0 to 3 and pages 4 and 5 to separate dispatchers,
 * since their command numbers differ.
 */
#include "UCodeDebugScreenCache.h"
#include "UCodeDebugGrid.h"

using namespace UCodeDebugGrid;

// Row labels matched by index to the 14 records of a kind 2 block, so their order must follow the
// block's.
const char* const CUCodeDebugScreenCache::S_mpBlockLoadSteps_c[14] = {
    "to reach scheduler", "to reach physical layer", "to be physically processed", "to notify IO completion",
    "to request DS",      "to reach DS process",     "to read bootstrap",          "to decode bootstrap",
    "to read header",     "to decode header",        "to be seen valid",           "Total time",
    "Total time from physical layer", "Delay between 2 blocks avail."};

namespace {
// Indexed by page number. The values are also the block kinds Decode switches on, so page 4 asks
// for 32 and is filled by case 32.
constexpr std::uint32_t SubPages[6] = {0, 1, 2, 3, 32, 33};
// Indexed by the class in a state byte. The first four colours must agree with the legend in
// DrawLabels: 10 for 2MB, 11 for 8MB, 3 for 16MB and 9 for 32MB.
constexpr unsigned ClassForeground[5] = {10, 11, 3, 9, 8};
// The shift drops any part below a whole megabyte: 0x800000 gives 8, and 0x80000 gives 0.
long Mb(std::uint32_t bytes) { return static_cast<long>(bytes >> 20); }
long Quotient(std::uint32_t a, std::uint32_t b) { return b != 0 ? static_cast<long>(a / b) : 0; }
} // namespace

CUCodeDebugScreenCache::CUCodeDebugScreenCache() : CUCodeDebugScreen(16) {}

// The layout is chosen by the block's own kind word, not by the current page, so a block for
// another page lands in its own members. An unknown kind changes nothing. Offsets passed to U8 to
// U64 count bytes.
void CUCodeDebugScreenCache::Decode()
{
    const CDebugBlockReader in = DebugIn();
    switch (in.Word(0)) {
    case 0: {
        Characteristics& c = m_Chars;
        c.Base = in.U64(4);
        c.Size = in.U32(12);
        c.Fragmentation = in.U32(16);
        // The state array holds 512 blocks: a larger count is cut to it.
        c.Count = in.U32(20) > MacroBlocks ? MacroBlocks : in.U32(20);
        c.Free = in.U32(24);
        c.MinFree = in.U32(28);
        for (unsigned i = 0; i < 4; ++i) {
            // Four records of three 16-bit counters, 6 bytes apart. For i = 3 they lie at 50, 52
            // and 54, ahead of the states at 64. The block puts pending first, while the screen
            // prints it last.
            c.Pending[i] = in.U16(32 + 6 * i);
            c.Loads[i] = in.U16(34 + 6 * i);
            c.Saves[i] = in.U16(36 + 6 * i);
        }
        for (unsigned i = 0; i < MacroBlocks; ++i)
            c.States[i] = in.U8(64 + i);
        break;
    }
    case 1:
        for (unsigned r = 0; r < 16; ++r) {
            // Records are packed in 26 bytes without padding, so the one-byte flag at 4 leaves
            // Size at the odd offset 5. The fields are therefore read one by one by offset.
            const unsigned o = 4 + 26 * r;
            MicroBlock& m = m_Micro[r];
            m.Id = in.U32(o);
            m.Valid = in.U8(o + 4);
            m.Size = in.U32(o + 5);
            m.In = in.U32(o + 9);
            m.Out = in.U32(o + 13);
            m.DescriptorValid = in.U8(o + 17);
            m.DescriptorId = in.U32(o + 18);
            m.Owner = in.U32(o + 22);
        }
        break;
    case 2:
        for (unsigned r = 0; r < 14; ++r) {
            const unsigned o = 4 + 20 * r;
            // The values fill LoadStep in declaration order, so reordering its members would
            // silently mix up the columns.
            m_Steps[r] = {in.U32(o), in.U32(o + 4), in.U32(o + 8), in.U32(o + 12), in.U32(o + 16)};
        }
        break;
    case 3:
        for (unsigned r = 0; r < 16; ++r) {
            // Records are 51 bytes long: Entry starts at 47 and ends the record. Bytes 38 to 45
            // are not read.
            const unsigned o = 4 + 51 * r;
            RemoteBlock& b = m_Remote[r];
            b.Machine = in.U32(o);
            b.IdHigh = in.U32(o + 4);
            b.IdLow = in.U32(o + 8);
            b.FieldIn = in.U32(o + 12);
            b.FieldOut = in.U32(o + 16);
            b.Sequence = in.U16(o + 20);
            b.TimeStamp = in.U64(o + 22);
            b.Hbuf = in.U64(o + 30);
            b.Loaded = in.U8(o + 46);
            b.Entry = in.U32(o + 47);
        }
        break;
    case 32:
        // Filled in NewCache's declaration order, which must stay in step with these offsets.
        m_New = {in.U64(4),      in.U32(12),     in.U32(16),     in.U32(20), in.U32(24),
                 in.U32(28),     in.U32(32),     in.U32(36),     in.U32(40)};
        break;
    case 33:
        // Each word keeps its own index, so Stat can take byte offsets: Stat(188) reads word 188 /
        // 4 = 47, the last one stored.
        for (unsigned w = 1; w <= 47; ++w)
            m_NewStats[w] = in.Word(w);
        break;
    default: break;
    }
}

// Draws the text that stays put while a page is shown. It runs only after the screen is cleared;
// the page's draw method then writes the values over it.
void CUCodeDebugScreenCache::DrawLabels()
{
    SetColor(7, 0);
    const char* help = "";
    switch (m_Category) {
    case 0:
        PrintAt(2, 1, "Characteristics");
        {
            static const char* const Labels[8] = {"  base address:", "          size:", " fragmentation:",
                                                  "    free space:", "block IOs  2MB:", "block IOs  8MB:",
                                                  "block IOs 16MB:", "block IOs 32MB:"};
            for (unsigned i = 0; i < 8; ++i)
                PrintAt(3 + i, 1, "%s", Labels[i]);
        }
        PrintAt(12, 1, "macro blocks (fragmentation: ");
        SetColor(10, 0);
        PrintAt(12, 30, "#");
        SetColor(7, 0);
        PrintAt(12, 31, "2MB");
        SetColor(11, 0);
        PrintAt(12, 35, "#");
        SetColor(7, 0);
        PrintAt(12, 36, "8MB");
        SetColor(3, 0);
        PrintAt(12, 40, "#");
        SetColor(7, 0);
        PrintAt(12, 41, "16MB");
        SetColor(9, 0);
        PrintAt(12, 46, "#");
        SetColor(7, 0);
        PrintAt(12, 47, "32MB)");
        help = "c/C: Category - x: invalidate - l: lock";
        break;
    // DrawMicroBlocks prints this page's title and headings itself, so only the help line is set
    // here.
    case 1: help = "c/C: Category - PG UP/DOWN: Page"; break;
    case 2:
        PrintAt(2, 1, "Blocks load statistics (unit: micro-seconds) ('r' to reset)");
        PrintAt(3, 1, "                       LATENCY CUR       MIN       MEAN      MAX       HITS");
        help = "c/C: Category - i/I: Instance - r: reset";
        break;
    case 3:
        PrintAt(2, 1, "Remote blocks location ('r' to reset - PG UP/DOWN to scroll)");
        PrintAt(4, 1, "  #  Block IDs   Field In  Field Out   HBUF      Mach  Seq Loaded     Time stamp");
        help = "c/C: Category - PG UP/DOWN: Page - r: reset";
        break;
    case 4:
        PrintAt(2, 1, "NEW cache characteristics");
        // The x's and zeros are placeholders that DrawNewCache overwrites at fixed columns, such
        // as the count at column 10. Changing this text means moving those columns too.
        PrintAt(4, 1, "Cache:   xxxx Blocks of xxMB starting @ 0x00000000 (unlocked)");
        PrintAt(5, 1, "free (cur/min)  : xxxx/xxxx -- IOs (load/save) : 0x00000000/0x00000000");
        PrintAt(7, 1, "BCID  USE    STATE   IN         OUT        BDID       FRAG SID");
        help = "c/C: Category - x: invalidate - l: lock";
        break;
    default:
        PrintAt(2, 1, "NEW cache statistics");
        help = "c/C: Category - L: dump LRU";
        break;
    }
    SetColor(15, 0);
    PrintAt(25, 1, "%s", help);
    SetColor(7, 0);
}

void CUCodeDebugScreenCache::DrawCharacteristics(bool)
{
    const Characteristics& c = m_Chars;
    SetColor(7, 0);
    PrintAt(3, 16, "0x%16.16llx", static_cast<unsigned long long>(c.Base));
    PrintAt(4, 16, "%6.6ldMB (%5.5ld macro blocks of %2.2ldMB)", static_cast<long>(c.Count) * Mb(c.Size),
            static_cast<long>(c.Count), Mb(c.Size));
    // The smallest block is the macro block size divided by the fragmentation: 32MB with 16 gives
    // 2MB. A zero fragmentation shows 0 instead of dividing.
    PrintAt(5, 16, "%2.2ld (minimum block size: %2.2ldMB)", static_cast<long>(c.Fragmentation),
            c.Fragmentation != 0 ? Mb(c.Size) / static_cast<long>(c.Fragmentation) : 0L);
    PrintAt(6, 16, "%6.6ldMB (%6.6ldMB min)", static_cast<long>(c.Free) * Mb(c.Size),
            static_cast<long>(c.MinFree) * Mb(c.Size));
    for (unsigned i = 0; i < 4; ++i)
        PrintAt(7 + i, 16, "%5.5u loads - %5.5u saves - %5.5u pending", c.Loads[i], c.Saves[i], c.Pending[i]);
    // Rounded up to whole rows of 64: 100 blocks take 2 rows, with columns 37 to 64 of the second
    // left over. The limit of 512 blocks gives at most 8 rows, 13 to 20.
    const unsigned rows = (c.Count + 63) / 64;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned column = 1; column <= 64; ++column) {
            const unsigned block = r * 64 + column - 1;
            if (block < c.Count) {
                const std::uint8_t state = c.States[block];
                // Classes 5 to 7 have no colour of their own: drawn as class 4.
                const unsigned klass = (state & 7u) > 4 ? 4 : (state & 7u);
                // The low three bits pick the foreground and bit 3 switches the background to 4.
                // State 0x0A is class 2, drawn in colour 3 on 4.
                SetColor(ClassForeground[klass], (state & 8u) != 0 ? 4 : 0);
            } else {
                // Leftover cells are printed in colour 0 on 0, so that the '#' doesn't show.
                SetColor(0, 0);
            }
            PrintAt(13 + r, column, "#");
        }
    }
    SetColor(7, 0);
}

void CUCodeDebugScreenCache::DrawMicroBlocks()
{
    SetColor(7, 0);
    PrintAt(2, 1, "Micro blocks browser");
    PrintAt(4, 1, "ID   BCSZ BCIN       BC OUT     BDID       BDOWNER");
    for (unsigned r = 0; r < 16; ++r) {
        const MicroBlock& m = m_Micro[r];
        PrintAt(5 + r, 1, "%4.4lu", static_cast<unsigned long>(m.Id));
        // The two valid flags are tested separately, so one half of a row can be dashes while the
        // other has values. The dashes are as wide as the text they replace, because the screen
        // isn't cleared between refreshes.
        if (m.Valid)
            PrintAt(5 + r, 6, "%2.2luMB 0x%8.8lx 0x%8.8lx", static_cast<unsigned long>(m.Size >> 20),
                    static_cast<unsigned long>(m.In), static_cast<unsigned long>(m.Out));
        else
            PrintAt(5 + r, 6, "---- ---------- ----------");
        if (m.DescriptorValid)
            PrintAt(5 + r, 33, "0x%8.8lx 0x%4.4lx", static_cast<unsigned long>(m.DescriptorId),
                    static_cast<unsigned long>(m.Owner));
        else
            PrintAt(5 + r, 33, "---------- ------");
    }
}

void CUCodeDebugScreenCache::DrawLoadStatistics()
{
    SetColor(7, 0);
    for (unsigned r = 0; r < 14; ++r) {
        const LoadStep& s = m_Steps[r];
        // With no hits the four times are shown as 0, whatever the block carried.
        const bool hits = s.Hits != 0;
        PrintAt(4 + r, 1, "%30.30s %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld", S_mpBlockLoadSteps_c[r],
                hits ? static_cast<long>(s.Current) : 0L, hits ? static_cast<long>(s.Min) : 0L,
                hits ? static_cast<long>(s.Mean) : 0L, hits ? static_cast<long>(s.Max) : 0L,
                static_cast<long>(s.Hits));
    }
}

void CUCodeDebugScreenCache::DrawRemoteBlocks()
{
    SetColor(7, 0);
    for (unsigned r = 0; r < 16; ++r) {
        const RemoteBlock& b = m_Remote[r];
        // The %3.3s pads "NO" to three characters, so it fully covers an earlier "YES".
        PrintAt(5 + r, 1, " %02X %08X %02X  %08X  %08X  %010llX  %04X  %04X  %3.3s %llX", b.Entry, b.IdHigh, b.IdLow,
                b.FieldIn, b.FieldOut, static_cast<unsigned long long>(b.Hbuf), b.Machine, b.Sequence,
                b.Loaded ? "YES" : "NO", static_cast<unsigned long long>(b.TimeStamp));
    }
}

void CUCodeDebugScreenCache::DrawNewCache()
{
    const NewCache& n = m_New;
    SetColor(7, 0);
    PrintAt(4, 10, "%4.4ld", static_cast<long>(n.Count));
    PrintAt(4, 25, "%2.2ld", Mb(n.BlockSize));
    PrintAt(4, 43, "%010llx", static_cast<unsigned long long>(n.Start));
    // Both alternatives here and on the next line have equal width, so the shorter state wipes out
    // the longer one.
    PrintAt(4, 53, "%s", n.Locked ? "  locked" : "unlocked");
    PrintAt(4, 62, "%s", n.Invalidating ? "(invalidating...)" : "                 ");
    // A minimum of 0xFFFFFFFF is not shown as a number; the current free count takes its place.
    PrintAt(5, 19, "%4.4ld/%4.4ld", static_cast<long>(n.Free),
            static_cast<long>(n.MinFree == 0xFFFFFFFFu ? n.Free : n.MinFree));
    PrintAt(5, 50, "0x%8.8x/0x%8.8x", n.Loads, n.Saves);
}

void CUCodeDebugScreenCache::DrawNewStatistics()
{
    SetColor(7, 0);
    auto l = [this](unsigned offset) { return static_cast<long>(Stat(offset)); };
    // Divides one statistic by another in whole numbers: 1000 over 300 gives 3, and a zero divisor
    // gives 0.
    auto q = [this](unsigned a, unsigned b) { return Quotient(Stat(a), Stat(b)); };
    PrintAt(4, 1, "%30.30s %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld", "BlockManager Lock time allocs", l(4), l(8), l(12),
            l(16), l(24));
    PrintAt(5, 1, "%30.30s %9.9ld %9.9ld %9.9ld %9.9ld", "cpu time used", l(44), l(48), l(60), l(52));
    PrintAt(6, 1, "%22.22s %9.9ld %9.9ld %6.6ld %6.6ld %6.6ld %6.6ld %4.4ld", "Alloc Rq Rl GNI mAM Q", l(28), l(32),
            l(108), l(112), q(116, 120), l(124), l(40));
    // The offsets don't rise with the columns: the value under 2 is at byte 72 and the one under 8
    // at 68. The next row swaps 92 and 88 likewise.
    PrintAt(7, 1, "%22.22s %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld", "Capacity 2 8 16 32 R", l(72), l(68), l(76), l(80),
            l(84));
    PrintAt(8, 1, "%22.22s %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld %3.3ld", "Min c 2 8 16 32 R/CSI", l(92), l(88), l(96),
            l(100), l(104), l(64));
    PrintAt(9, 1, "%19.19s %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld", "RTK 2MB mAM 8Mb mAM", l(128), q(136, 132),
            l(140), l(144), q(152, 148), l(156));
    PrintAt(10, 1, "%19.19s %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld %9.9ld", "ATK 2Mb mAM 8Mb mAM", l(160), q(168, 164),
            l(172), l(176), q(184, 180), l(188));
}

void CUCodeDebugScreenCache::V_Refresh(int full)
{
    // A page change sets m_Redraw, so the old page is cleared even when the caller asks for no
    // full refresh.
    if (full || m_Redraw) {
        ClearScreen();
        m_Redraw = false;
        DrawLabels();
    }
    PutOutWord(0, SubPages[m_Category]);
    Decode();
    switch (m_Category) {
    case 0: DrawCharacteristics(true); break;
    case 1: DrawMicroBlocks(); break;
    case 2: DrawLoadStatistics(); break;
    case 3: DrawRemoteBlocks(); break;
    case 4: DrawNewCache(); break;
    default: DrawNewStatistics(); break;
    }
}

// Returns true if the key was a page key, which tells both dispatchers to stop. Going back from
// page 0 is handled apart because the unsigned number would wrap below zero.
bool CUCodeDebugScreenCache::CategoryKey(unsigned key)
{
    if (key == 'C')
        m_Category = (m_Category + 1) % 6;
    else if (key == 'c')
        m_Category = m_Category == 0 ? 5 : m_Category - 1;
    else
        return false;
    m_Redraw = true;
    return true;
}

void CUCodeDebugScreenCache::DispatchKey(unsigned key)
{
    if (CategoryKey(key))
        return;
    if (key >= '1' && key <= '9') {
        // Keys '1' to '9' become commands 9 to 17; '4' sends 12.
        PutOutWord(1, key - '1' + 9);
        return;
    }
    switch (key) {
    case 'l': PutOutWord(1, 8); break;
    case 'x': PutOutWord(1, 7); break;
    // The reset command depends on the page: 18, 19 or 20 for pages 0, 2 and 3. Page 1 sends
    // nothing.
    case 'r':
        if (m_Category == 0)
            PutOutWord(1, 18);
        else if (m_Category == 2)
            PutOutWord(1, 19);
        else if (m_Category == 3)
            PutOutWord(1, 20);
        break;
    // Paging is done by command, not here: only pages 1 and 3 send one, and no position is kept in
    // this class.
    case KeyPgUp:
        if (m_Category == 1)
            PutOutWord(1, 4);
        else if (m_Category == 3)
            PutOutWord(1, 6);
        break;
    case KeyPgDn:
        if (m_Category == 1)
            PutOutWord(1, 3);
        else if (m_Category == 3)
            PutOutWord(1, 5);
        break;
    default: break;
    }
}

void CUCodeDebugScreenCache::DispatchKeyNewCache(unsigned key)
{
    if (CategoryKey(key))
        return;
    if (key >= '1' && key <= '9') {
        // The same digits map to 37 to 45 here, just below the reset commands 46 and 47.
        PutOutWord(1, key - '1' + 37);
        return;
    }
    switch (key) {
    case 'L': PutOutWord(1, 48); break;
    case 'l': PutOutWord(1, 36); break;
    case 'x': PutOutWord(1, 35); break;
    case 'r': PutOutWord(1, m_Category == 4 ? 46 : 47); break;
    default: break;
    }
}

void CUCodeDebugScreenCache::V_Key(unsigned key)
{
    // Both dispatchers try CategoryKey first, so 'c' and 'C' can cross between the two groups of
    // pages.
    if (m_Category < 4)
        DispatchKey(key);
    else
        DispatchKeyNewCache(key);
}
