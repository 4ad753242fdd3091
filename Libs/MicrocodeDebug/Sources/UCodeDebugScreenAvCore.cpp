/*
 * Draws three text screens, for a reader interface, a samples cache and a preload engine, on top
 * of a shared refresh routine and shared profile helpers. A refresh calls the screen's own
 * fetch_datas, which decodes the current block by its kind word, and then one of two layouts
 * chosen by m_View. Keys write a request number to outgoing word 0, and the view keys also adjust
 * m_View. The kind received and the view drawn are separate, so a layout shows whatever was
 * decoded last.
 */
#include "UCodeDebugScreenAvCore.h"

#include <string>

namespace {
// Profiles carry no names in the block and are matched by position, so these two lists must keep
// the order in which the microcode sends them.
const char* const InterfaceFunctions[4] = {"seek", "read", "set_prio", "set_speed"};
const char* const CacheFunctions[12] = {"allocate_storage",
                                        "deallocate_storage",
                                        "add_sample",
                                        "add_samples_pack",
                                        "add_samples",
                                        "lock_sample",
                                        "remove_lock_on_locked_sample",
                                        "lookup_locked_sample",
                                        "lookup_sample",
                                        "deallocate_storage_safe",
                                        "evict_safe_oldest",
                                        "evict_safe_specific"};

// Distances from a window's bounds to the hot spot; both 0 when the hot
// spot lies outside [lower, upper[.
void Distances(std::uint32_t lower, std::uint32_t upper, std::uint32_t hot, unsigned& backward, unsigned& forward)
{
    // The upper bound is exclusive. With lower 100, upper 110 and hot 103 the result is 3 backward
    // and 7 forward; with hot 110 both are 0.
    backward = forward = 0;
    if (lower < upper && hot >= lower && hot < upper) {
        backward = hot - lower;
        forward = upper - hot;
    }
}

// Unprintable bytes become a space, so a raw status byte can't upset the row.
char Printable(std::uint8_t c) { return c >= 32 && c < 127 ? static_cast<char>(c) : ' '; }
} // namespace

// ------------------------------------------------------------ shared part

void CUCodeDebugScreenAvCore::V_Refresh(int full)
{
    // After a view change the old view's text must go, so m_Redraw forces a clear and a new
    // template just as a full refresh does.
    const bool scratch = full != 0 || m_Redraw;
    if (scratch) {
        ClearScreen();
        m_Redraw = false;
    }
    SetColor(7, 0);
    fetch_datas();
    SetColor(7, 0);
    // View 0 is the general one; any other value leads to the profiling layout.
    if (m_View == 0)
        layout_general_infos(scratch);
    else
        layout_profiling_infos(scratch);
}

// Reads count records of five consecutive words from the given word on. The values fill Profile in
// the order its fields are declared, so reordering those fields would mix up the columns.
void CUCodeDebugScreenAvCore::FetchProfiles(Profile* profiles, unsigned count, unsigned word)
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned f = 0; f < count; ++f) {
        const unsigned w = word + 5 * f;
        profiles[f] = {in.Word(w), in.Word(w + 1), in.Word(w + 2), in.Word(w + 3), in.Word(w + 4)};
    }
}

void CUCodeDebugScreenAvCore::LayoutProfiles(bool full, const char* const* names, const Profile* profiles,
                                             unsigned count, int nameWidth)
{
    if (full) {
        PrintAt(4, 1, "%-*s MIN    MEAN   MAX    CUR    HITS    ", nameWidth, "FUNC");
        for (unsigned f = 0; f < count; ++f)
            PrintAt(5 + f, 1, "%s 000000 000000 000000 000000 00000000", std::string(nameWidth, '-').c_str());
    }
    for (unsigned f = 0; f < count; ++f) {
        const Profile& p = profiles[f];
        // Width and precision are both nameWidth, so short names are padded and long ones cut.
        // This keeps the numbers under their headings, and nameWidth has to be the same in the
        // template and here.
        PrintAt(5 + f, 1, "%*.*s %6.6u %6.6u %6.6u %6.6u %8.8u", nameWidth, nameWidth, names[f], p.Min, p.Mean, p.Max,
                p.Current, p.Hits);
    }
}

// ------------------------------------------------------------ reader interface

CUCodeDebugScreenReaderInterface::CUCodeDebugScreenReaderInterface() : CUCodeDebugScreenAvCore(28) {}

// The two view keys send a request and move m_View at once, without waiting for a block of the new
// kind. The views form a ring of three: left from 0 goes to 2, and right from 2 goes to 0.
void CUCodeDebugScreenReaderInterface::V_Key(unsigned key)
{
    switch (key) {
    case 'r':
        PutOutWord(0, 5);
        m_Redraw = true;
        break;
    // Sends a request and changes nothing on this side, as do the two paging keys below.
    case 'f': PutOutWord(0, 6); break;
    case KeyPgUp: PutOutWord(0, 2); break;
    case KeyPgDn: PutOutWord(0, 1); break;
    case KeyCtrlLeft:
        PutOutWord(0, 4);
        m_View = m_View == 0 ? 2 : m_View - 1;
        m_Redraw = true;
        break;
    case KeyCtrlRight:
        PutOutWord(0, 3);
        m_View = m_View == 2 ? 0 : m_View + 1;
        m_Redraw = true;
        break;
    default: break;
    }
}

// Kinds 1 and 2 fill the same m_Profiles, so it holds whichever of the two came last. Any other
// kind leaves all values as they were.
void CUCodeDebugScreenReaderInterface::fetch_datas()
{
    const std::uint32_t kind = DebugIn().Word(0);
    if (kind == 0)
        fetch_general_infos();
    else if (kind == 1 || kind == 2)
        fetch_profiling_infos();
}

// Ten words take bytes 0 to 39, then come the channel records of 41 bytes each. With the 17 rows
// of the template they end at 40 + 17 * 41 = 737, where m_MissAll follows. A change in record size
// or channel count moves that offset too.
void CUCodeDebugScreenReaderInterface::fetch_general_infos()
{
    const CDebugBlockReader in = DebugIn();
    m_Inst = in.Word(1);
    m_Rid = in.Word(2);
    m_Mach = in.Word(3);
    m_Track = in.Word(4);
    m_Lower = in.Word(5);
    m_Upper = in.Word(6);
    m_MissMe = in.Word(7);
    m_HotSpot = in.Word(8);
    m_Mask = in.Word(9);
    m_MissAll = in.U32(737);
    m_Fbr[0] = in.U8(741);
    m_Fbr[1] = in.U8(742);
    for (unsigned c = 0; c < Channels; ++c) {
        // A record is packed and 41 bytes long, so most fields are not on word boundaries and are
        // read by byte offset.
        const unsigned at = 40 + 41 * c;
        Channel& ch = m_Channels[c];
        ch.E = in.U8(at);
        ch.TrackIn = in.U32(at + 1);
        ch.TrackOut = in.U32(at + 5);
        ch.Lower = in.U32(at + 9);
        ch.Upper = in.U32(at + 13);
        ch.S = in.U8(at + 17);
        ch.D = in.U8(at + 18);
        ch.TO = in.U8(at + 19);
        ch.UR = in.U8(at + 20);
        ch.Active = in.U32(at + 21) != 0;
        ch.PTag = in.U32(at + 25);
        ch.PFlags = in.U32(at + 29);
        ch.AFlags = in.U64(at + 33);
    }
}

void CUCodeDebugScreenReaderInterface::fetch_profiling_infos() { FetchProfiles(m_Profiles, 4, 1); }

// Rewrites complete rows on every pass, so a channel that goes inactive loses its old values
// without a screen clear.
void CUCodeDebugScreenReaderInterface::layout_general_infos(bool full)
{
    if (full) {
        PrintAt(2, 1, "INST RID  MACH  TRACK    BWD HOT_SPOT FWD MISS(ME) MISS(ALL) FBR");
        PrintAt(3, 1, "0000 0000 00000 00000000 000>00000000<000 00000000 00000000  0-0");
        PrintAt(4, 1, "%64s", "");
        PrintAt(5, 1, "CH E TRK IN   TRK OUT  BUFFERING S D TO UR PTAG PFLAGS   AFLAGS ");
        for (unsigned row = 6; row <= 22; ++row)
            PrintAt(row, 1, "-- 0 00000000 00000000 000>H<000 - - 00 00 0000 00000000 0000000000000000");
    }
    unsigned bwd, fwd;
    // The reader has one hot spot. It is measured here against the reader's own window, and below
    // against the window of each active channel.
    Distances(m_Lower, m_Upper, m_HotSpot, bwd, fwd);
    PrintAt(3, 1, "%4.4d %4.4x %5.5d %8.8x %3.3d>%8.8x<%3.3d %8.8x %8.8x  %1.1d-%1.1d", static_cast<int>(m_Inst), m_Rid,
            static_cast<int>(m_Mach), m_Track, bwd, m_HotSpot, fwd, m_MissMe, m_MissAll, m_Fbr[0], m_Fbr[1]);
    for (unsigned c = 0; c < Channels; ++c) {
        const Channel& ch = m_Channels[c];
        const unsigned row = 6 + c;
        // A row has three forms. An active channel shows its values, whatever the mask says. An
        // inactive one with its mask bit set shows its number and empty fields, and the rest show
        // dashes. With mask 0x5 and no active channel, rows 0 and 2 are numbered and row 1 is not.
        if (ch.Active) {
            Distances(ch.Lower, ch.Upper, m_HotSpot, bwd, fwd);
            PrintAt(row, 1, "%2.2d %1.1d %8.8x %8.8x %3.3d>H<%3.3d %c %c %2.2x %2.2x %4.4d %8.8x %16.16llx", c, ch.E,
                    ch.TrackIn, ch.TrackOut, bwd, fwd, Printable(ch.S), Printable(ch.D), ch.TO, ch.UR,
                    static_cast<int>(ch.PTag), ch.PFlags, static_cast<unsigned long long>(ch.AFlags));
        } else if ((m_Mask >> c) & 1u) {
            PrintAt(row, 1, "%2.2d - 00000000 00000000 000>H<000 - - 00 00 0000 00000000 0000000000000000", c);
        } else {
            PrintAt(row, 1, "-- - 00000000 00000000 000>H<000 - - 00 00 0000 00000000 0000000000000000");
        }
    }
}

void CUCodeDebugScreenReaderInterface::layout_profiling_infos(bool full)
{
    // The title is drawn only with the template, which is enough because the keys that change
    // m_View also set m_Redraw.
    if (full)
        PrintAt(2, 1, "PROFILING %s", m_View == 1 ? "(this reader)" : "(global)     ");
    LayoutProfiles(full, InterfaceFunctions, m_Profiles, 4, 10);
}

// ------------------------------------------------------------ samples cache

CUCodeDebugScreenSamplesCache::CUCodeDebugScreenSamplesCache() : CUCodeDebugScreenAvCore(29) {}

// With two views, left and right both toggle m_View, but they still send different requests, 2 and
// 1.
void CUCodeDebugScreenSamplesCache::V_Key(unsigned key)
{
    switch (key) {
    case 'r':
        PutOutWord(0, 3);
        m_Redraw = true;
        break;
    case KeyCtrlLeft:
        PutOutWord(0, 2);
        m_View = m_View == 0 ? 1 : 0;
        m_Redraw = true;
        break;
    case KeyCtrlRight:
        PutOutWord(0, 1);
        m_View = m_View == 0 ? 1 : 0;
        m_Redraw = true;
        break;
    default: break;
    }
}

// Kind 0 refreshes the counters and kind 1 the profiles; other kinds change nothing.
void CUCodeDebugScreenSamplesCache::fetch_datas()
{
    const std::uint32_t kind = DebugIn().Word(0);
    if (kind == 0)
        fetch_general_infos();
    else if (kind == 1)
        fetch_profiling_infos();
}

void CUCodeDebugScreenSamplesCache::fetch_general_infos()
{
    const CDebugBlockReader in = DebugIn();
    m_Items = in.Word(1);
    m_ItemsLocked = in.Word(2);
    m_Max = in.Word(3);
    m_Samples = in.Word(4);
    m_SamplesLocked = in.Word(5);
}

// Twelve records of five words take words 1 to 60, after the kind in word 0.
void CUCodeDebugScreenSamplesCache::fetch_profiling_infos() { FetchProfiles(m_Profiles, 12, 1); }

void CUCodeDebugScreenSamplesCache::layout_general_infos(bool full)
{
    if (full) {
        PrintAt(2, 1, "INDEX");
        PrintAt(3, 1, "         MAX    COUNT  LOCKED");
        PrintAt(4, 1, "ITEMS    000000 000000 000000");
        PrintAt(5, 1, "SAMPLES  000000 000000 000000");
    }
    // The block carries a single maximum, so the ITEMS and SAMPLES rows both show m_Max. The
    // printed order also differs from the block, where the item counts come before it.
    PrintAt(4, 10, "%6.6ld %6.6ld %6.6ld", static_cast<long>(m_Max), static_cast<long>(m_Items),
            static_cast<long>(m_ItemsLocked));
    PrintAt(5, 10, "%6.6ld %6.6ld %6.6ld", static_cast<long>(m_Max), static_cast<long>(m_Samples),
            static_cast<long>(m_SamplesLocked));
}

void CUCodeDebugScreenSamplesCache::layout_profiling_infos(bool full)
{
    if (full)
        PrintAt(2, 1, "PROFILING");
    LayoutProfiles(full, CacheFunctions, m_Profiles, 12, 30);
}

// ------------------------------------------------------------ preload engine

CUCodeDebugScreenPreloadEngine::CUCodeDebugScreenPreloadEngine() : CUCodeDebugScreenAvCore(30) {}

// Neither key can raise m_View: left lowers it if it is above 0 and right sets it to 0. Both still
// send their request and force a redraw.
void CUCodeDebugScreenPreloadEngine::V_Key(unsigned key)
{
    switch (key) {
    case 'r':
        PutOutWord(0, 3);
        m_Redraw = true;
        break;
    case KeyCtrlLeft:
        PutOutWord(0, 2);
        if (m_View > 0)
            --m_View;
        m_Redraw = true;
        break;
    case KeyCtrlRight:
        PutOutWord(0, 1);
        m_View = 0;
        m_Redraw = true;
        break;
    default: break;
    }
}

// Kind 0 is the only one decoded; after any other block the previous values stay on screen.
void CUCodeDebugScreenPreloadEngine::fetch_datas()
{
    if (DebugIn().Word(0) == 0)
        fetch_general_infos();
}

// Word 1 is followed by two queues of three words and then four resource counts. For q = 1 and i =
// 2 the index is 2 + 3 + 2 = 7, the last word before the resources at 8.
void CUCodeDebugScreenPreloadEngine::fetch_general_infos()
{
    const CDebugBlockReader in = DebugIn();
    m_Ur = in.Word(1);
    for (unsigned q = 0; q < 2; ++q)
        for (unsigned i = 0; i < 3; ++i)
            m_Queues[q][i] = in.Word(2 + 3 * q + i);
    for (unsigned i = 0; i < 4; ++i)
        m_Resources[i] = in.Word(8 + i);
}

void CUCodeDebugScreenPreloadEngine::layout_general_infos(bool full)
{
    if (full) {
        PrintAt(2, 1, "TASKS PROCESSING (ur: 00000000)");
        PrintAt(4, 1, "QEUE   DEPTH  BEGIN    END");
        PrintAt(5, 1, "ASAPQ  000000 00000000 00000000");
        PrintAt(6, 1, "OTIMQ  000000 00000000 00000000");
        PrintAt(9, 1, "RESSOURCES     FREE");
        PrintAt(10, 1, "FROM_LOCAL_PA  000000");
        PrintAt(11, 1, "FROM_REMOT_PA  000000");
        PrintAt(12, 1, "BUFFERINGS     000000");
        PrintAt(13, 1, "SRP_SLAVES     000000");
    }
    // The numbers overwrite the zeros of the template in place, so each start column follows from
    // its label: "TASKS PROCESSING (ur: " is 22 characters long, hence column 23.
    PrintAt(2, 23, "%8.8x", m_Ur);
    for (unsigned q = 0; q < 2; ++q)
        PrintAt(5 + q, 8, "%6.6ld %8.8x %8.8x", static_cast<long>(m_Queues[q][0]), m_Queues[q][1], m_Queues[q][2]);
    // The rows follow the order of the labels above, so m_Resources[0] is FROM_LOCAL_PA on row 10
    // and m_Resources[3] is SRP_SLAVES on row 13.
    for (unsigned i = 0; i < 4; ++i)
        PrintAt(10 + i, 16, "%6.6ld", static_cast<long>(m_Resources[i]));
}
