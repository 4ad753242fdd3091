/*
 * Shows the file system's general figures, one block store, or one of two profiler tables,
 * depending on m_Category. Each refresh runs StoreBlock, which files the incoming block by its
 * kind in word 0 whether or not that kind is on display, and then draws the current category from
 * the stored copies. A category therefore shows the last data received for it. Keys change the
 * category, store or view and request new labels, or send a value in output word 0.
 */
#include "UCodeDebugScreenFileSystem.h"

#include <DataFormatter.h>

#include <algorithm>

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
// The position is the item number carried in the profiler records, so the order must not change.
const char* const ProfilerItems[7] = {"update stats",  "check stock",       "check flush",     "serialize block",
                                      "serialize file", "deserialize block", "deserialize file"};
} // namespace

CUCodeDebugScreenFileSystem::CUCodeDebugScreenFileSystem(unsigned rateFlag) : CUCodeDebugScreen(25), m_RateFlag(rateFlag)
{
}

void CUCodeDebugScreenFileSystem::StoreBlock()
{
    const CDebugBlockReader in = DebugIn();
    switch (in.Word(0)) {
    case 0:
        // Words keep their block positions, so m_General[5] is word 5; word 0 is the kind and is
        // not copied.
        for (unsigned i = 1; i < 15; ++i)
            m_General[i] = in.Word(i);
        break;
    case 1: {
        const std::uint32_t n = in.Word(1);
        // The store number comes from the block and is checked before it serves as an array index.
        if (n >= Stores)
            break;
        BlockStore& s = m_Stores[n];
        // Words 0 and 1 are copied too, so that the indices used in DrawStore equal word numbers
        // in the block.
        for (unsigned i = 0; i < 43; ++i)
            s.W[i] = in.Word(i);
        // The clamped copy is what DrawStore compares with; the raw count remains in W[30] and is
        // printed as received.
        s.Members = std::min<std::uint32_t>(s.W[30], MaxMembers);
        break;
    }
    case 2:
        // Eight records of six words start at word 1: profiler, item, then four values. Those with
        // a number outside the table are skipped.
        for (unsigned r = 0; r < 8; ++r) {
            const unsigned w = 1 + 6 * r;
            const std::uint32_t profiler = in.Word(w), item = in.Word(w + 1);
            if (profiler > 1 || item > 6)
                continue;
            for (unsigned i = 0; i < 4; ++i)
                m_Profilers[profiler][item][i] = in.Word(w + 2 + i);
        }
        break;
    default: break;
    }
}

// Fields per block arrive as a whole part and thousandths, so 12 and 500 mean 12.5. At a rate of
// 25 and a block size of 1000000 bytes that gives 25 * 80000 * 8 / 1000000 = 16 Mbps. Zero fields,
// as before the store's first block, give 0 instead of a division by zero.
double CUCodeDebugScreenFileSystem::Bitrate(const BlockStore& store) const
{
    const unsigned w = m_Theoretical ? 9 : 7;
    const double fields = store.W[w] + store.W[w + 1] / 1000.0;
    if (fields == 0)
        return 0;
    return Rate() * (m_General[5] / fields) * 8 / 1000000.0;
}

void CUCodeDebugScreenFileSystem::DrawLabels()
{
    SetColor(7, 0);
    const char* footer = "";
    switch (m_Category) {
    case 0: {
        PrintAt(3, 1, "FileSystem Characteristics");
        const char* const labels[6] = {"Partition ID:",     "First Block:", "NbBlocks (total):", "NbBlocks (invisible):",
                                       "Block size:",       "Record pools management policy:"};
        // Padding to 33 characters ends each label just before column 34, where DrawGeneral prints
        // the values.
        for (unsigned i = 0; i < 6; ++i)
            PrintAt(5 + i, 1, "%-33s", labels[i]);
        PrintAt(12, 1, "%-33s", "Macro blocks");
        PrintAt(13, 1, "%-33s", "handles total:");
        PrintAt(14, 1, "%-33s", "handles free:");
        PrintAt(16, 1, "%-33s", "Micro blocks");
        const char* const micro[6] = {"handles total:",         "handles free:",
                                      "macro block ref total:", "macro block ref free:",
                                      "macro block mirrors total:", "macro block mirrors free:"};
        for (unsigned i = 0; i < 6; ++i)
            PrintAt(17 + i, 1, "%-33s", micro[i]);
        footer = "c/C: Category";
        break;
    }
    case 1: {
        // The store number and the chosen view are part of the labels, so changing either needs a
        // full redraw and not just new values.
        PrintAt(2, 1, "BlockStore #%2.2ld Characteristics", static_cast<long>(m_Store));
        PrintAt(4, 1, "ID:");
        PrintAt(4, 58, "Collector Preferences");
        const char* const labels[18] = {"Stock size:",
                                        "Stock minimum:",
                                        "Stock management policy:",
                                        m_Theoretical ? "Fields/Block theoretical:" : "Fields/Block effective:  ",
                                        "Blocks (free):",
                                        "Blocks (total):",
                                        "Blocks (system):",
                                        "RecTimeAbs          (total): ",
                                        "RecTimeAbs           (free): ",
                                        "RecTimeAbsCumulated (total): ",
                                        "RecTimeAbsCumulated  (free): ",
                                        "RecTimeCurCumulated (total): ",
                                        "RecTimeCurCumulated  (free): ",
                                        "Generosity:",
                                        "Allowed record capacity:",
                                        "Members count:",
                                        "RemainingTimeInitial:",
                                        "RemainingTime:"};
        for (unsigned i = 0; i < 18; ++i)
            PrintAt(5 + i, 1, "%s", labels[i]);
        footer = "c/C: Category - PG UP/DOWN: BlockStore selection - v: toggle view";
        break;
    }
    default:
        PrintAt(3, 1, "Writer Profilers (%s) (unit: micro Seconds)", m_Category == 2 ? "absolute" : "exectime");
        PrintAt(5, 1, "                 profiler min      mean     max      hits");
        for (unsigned i = 0; i < 7; ++i)
            PrintAt(6 + i, 1, "%25.25s 00000000 00000000 00000000 00000000", ProfilerItems[i]);
        footer = "c/C: Category - i/I: Instance - PG UP/DOWN: Page - r: reset";
        break;
    }
    SetColor(15, 0);
    PrintAt(25, 1, "%s", footer);
    SetColor(7, 0);
}

void CUCodeDebugScreenFileSystem::DrawGeneral()
{
    const std::uint32_t* g = m_General;
    PrintAt(5, 34, "0x%2.2X", g[1]);
    PrintAt(6, 34, "0x%8.8x(%12.12ld)", g[2], static_cast<long>(g[2]));
    PrintAt(7, 34, "%12.12ld", static_cast<long>(g[3]));
    PrintAt(8, 34, "%12.12ld", static_cast<long>(g[4]));
    PrintAt(9, 34, "%12.12ld bytes", static_cast<long>(g[5]));
    PrintAt(10, 34, "%2.2ld", static_cast<long>(g[6]));
    PrintAt(13, 34, "%12.12ld", static_cast<long>(g[13]));
    PrintAt(14, 34, "%12.12ld", static_cast<long>(g[14]));
    PrintAt(17, 34, "%12.12ld", static_cast<long>(g[7]));
    PrintAt(18, 34, "%12.12ld", static_cast<long>(g[8]));
    PrintAt(19, 34, "%12.12ld", static_cast<long>(g[9]));
    PrintAt(20, 34, "%12.12ld", static_cast<long>(g[10]));
    PrintAt(21, 34, "%12.12ld", static_cast<long>(g[11]));
    PrintAt(22, 34, "%12.12ld", static_cast<long>(g[12]));
}

void CUCodeDebugScreenFileSystem::ValueWithTime(unsigned row, std::uint32_t value)
{
    char time[16] = {};
    CDataFormatter::S_ToTime(value, Rate(), time);
    PrintAt(row, 30, "%12.12ld (%s)", static_cast<long>(value), time);
}

void CUCodeDebugScreenFileSystem::DrawStore()
{
    const BlockStore& s = m_Stores[m_Store];
    const std::uint32_t* w = s.W;
    // Several values come as neighbouring words, effective first and theoretical second, so v is
    // added to the first word's number.
    const unsigned v = m_Theoretical ? 1 : 0;
    PrintAt(4, 30, "0x%x", w[2]);
    PrintAt(5, 30, "%12.12ld blocks", static_cast<long>(w[3]));
    PrintAt(6, 30, "%12.12ld blocks", static_cast<long>(w[4]));
    PrintAt(7, 30, "%2.2ld", static_cast<long>(w[5]));
    // Fields per block take two words in each view, 7 and 8 or 9 and 10, so v cannot serve as the
    // offset here.
    const unsigned f = m_Theoretical ? 9 : 7;
    PrintAt(8, 30, "%4.4ld.%3.3ld (%4.3fMbps)", static_cast<long>(w[f]), static_cast<long>(w[f + 1]), Bitrate(s));
    PrintAt(9, 30, "%12.12ld", static_cast<long>(w[11]));
    PrintAt(10, 30, "%12.12ld", static_cast<long>(w[12]));
    PrintAt(11, 30, "%12.12ld", static_cast<long>(w[6]));
    // In these pairs the free figure precedes the total in the block, while the screen lists the
    // total first.
    ValueWithTime(12, w[15 + v]);
    ValueWithTime(13, w[13 + v]);
    ValueWithTime(14, w[19 + v]);
    ValueWithTime(15, w[17 + v]);
    ValueWithTime(16, w[22]);
    ValueWithTime(17, w[21]);
    // Generosity: a signed 64-bit value, upper half in word 28.
    const std::int32_t upper = static_cast<std::int32_t>(w[28]);
    const std::int32_t lower = static_cast<std::int32_t>(w[29]);
    std::uint32_t shown = 0;
    // Clears a sign left by the previous refresh, since the branches below print one only when it
    // applies.
    PrintAt(18, 28, "  ");
    if (upper >= 0) {
        PrintAt(18, 29, "+");
        // Only the lower word is printed as the number, so a second plus marks that bit 32 is set:
        // an upper word of 1 and a lower word of 5 show as "++" and 5.
        if (upper & 1)
            PrintAt(18, 28, "+");
        shown = w[29];
    } else if (upper == -1 && w[29] >= 2) {
        PrintAt(18, 29, "-");
        // Negated in 64 bits because the lowest 32-bit value has no positive counterpart in 32
        // bits. A value of -5 has the lower word 0xFFFFFFFB and shows as "-" and 5.
        shown = static_cast<std::uint32_t>(lower < 0 ? -static_cast<std::int64_t>(lower) : lower);
    }
    // The policy in general word 6 decides the unit: the value gets a time beside it when the
    // policy is 0 and stands as a plain number otherwise.
    if (m_General[6] != 0)
        PrintAt(18, 30, "%12.12ld", static_cast<long>(shown));
    else
        ValueWithTime(18, shown);
    PrintAt(19, 30, "%3.3ld%%", static_cast<long>(w[23]));
    PrintAt(20, 30, "%3.3ld", static_cast<long>(w[30]));
    ValueWithTime(21, w[26 + v]);
    ValueWithTime(22, w[24 + v]);
    // Every slot is printed, so dashes overwrite a member that has left the store.
    for (unsigned m = 0; m < MaxMembers; ++m) {
        if (m < s.Members)
            PrintAt(6 + m, 63, "#%2.2ld-0x%8.8x", static_cast<long>(m), w[31 + m]);
        else
            PrintAt(6 + m, 63, "#%2.2ld-----------", static_cast<long>(m));
    }
}

void CUCodeDebugScreenFileSystem::DrawProfilers()
{
    // Category 2 shows profiler 0 and category 3 profiler 1, matching the "absolute" and
    // "exectime" titles.
    const unsigned p = m_Category == 2 ? 0 : 1;
    for (unsigned i = 0; i < 7; ++i) {
        const std::uint32_t* v = m_Profilers[p][i];
        const bool hits = v[3] != 0;
        // The columns run min, mean, max while the stored order is min, max, mean, hence index 2
        // before 1. Without hits the three figures are shown as 0.
        PrintAt(6 + i, 27, "%8.8d %8.8d %8.8d %8.8d", static_cast<int>(hits ? v[0] : 0),
                static_cast<int>(hits ? v[2] : 0), static_cast<int>(hits ? v[1] : 0), static_cast<int>(v[3]));
    }
    for (unsigned r = 13; r <= 21; ++r)
        PrintAt(r, 27, "%54s", "");
}

void CUCodeDebugScreenFileSystem::V_Refresh(int full)
{
    // Labels come first because the profiler page's zero placeholders would otherwise cover the
    // values, which are drawn in the same refresh.
    if (full || m_Redraw) {
        ClearScreen();
        DrawLabels();
        m_Redraw = false;
    }
    StoreBlock();
    SetColor(7, 0);
    switch (m_Category) {
    case 0: DrawGeneral(); break;
    case 1: DrawStore(); break;
    default: DrawProfilers(); break;
    }
}

void CUCodeDebugScreenFileSystem::V_Key(unsigned key)
{
    switch (key) {
    case 'C':
        m_Category = (m_Category + 1) % 4;
        // Entering category 0 or 1 returns to the first store; the profiler categories leave the
        // selection alone.
        if (m_Category <= 1)
            m_Store = 0;
        break;
    case 'c':
        // m_Category is unsigned, so going back from 0 is handled apart and leads to 3.
        if (m_Category == 0) {
            m_Category = 3;
        } else {
            --m_Category;
            if (m_Category <= 1)
                m_Store = 0;
        }
        break;
    // Both instance keys return at once: they send a value but change nothing in the labels.
    case 'I': PutOutWord(0, 1); return;
    case 'i': PutOutWord(0, 2); return;
    case 'v':
        if (m_Category != 1)
            return;
        m_Theoretical = !m_Theoretical;
        break;
    case KeyPgUp:
        if (m_Category != 1)
            return;
        // Adding Stores before subtracting keeps the unsigned value from going below zero; from
        // store 0 this leads to the last one.
        m_Store = (m_Store + Stores - 1) % Stores;
        break;
    case KeyPgDn:
        if (m_Category != 1)
            return;
        m_Store = (m_Store + 1) % Stores;
        break;
    default: return;
    }
    // Reached by the cases that end in break, each of which changed something DrawLabels depends
    // on. Ignored keys have returned before this point.
    m_Redraw = true;
}
