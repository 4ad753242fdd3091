/*
 * Browses file groups in windows of 32, showing 16 rows and the alias, metadata and members of the
 * selected group. DrawValues calls StoreBlock, which publishes the window, then copies counters
 * and up to two group records per block into m_Groups, so a window fills over several refreshes.
 * Keys and the goto command move the selection, and those that change the layout or page set
 * m_Redraw, which makes the next refresh draw labels instead of values.
 */
#include "UCodeDebugScreenFileGroup.h"

#include <DataFormatter.h>

#include <algorithm>
#include <cctype>
#include <cstring>

long long CUCodeDebugScreenFileGroup::S_mLastWindow = -1;

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
} // namespace

CUCodeDebugScreenFileGroup::CUCodeDebugScreenFileGroup() : CUCodeDebugScreen(26) {}

bool CUCodeDebugScreenFileGroup::ParseGoto(const char* line, std::uint32_t& item)
{
    // Six characters are the least that leave something to read at index 5; the character at index
    // 4 is not examined.
    if (line == nullptr || std::strncmp(line, "goto", 4) != 0 || std::strlen(line) < 6)
        return false;
    const char* p = line + 5;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    unsigned long long value = 0;
    unsigned digits = 0;
    for (; *p != '\0'; ++p) {
        // tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        const int c = std::tolower(static_cast<unsigned char>(*p));
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        // Clamping at each digit keeps the next multiplication within 64 bits however long the
        // text is. Once at the limit, further digits leave it there.
        value = std::min<unsigned long long>(value * base + static_cast<unsigned>(d), 0xFFFFFFFFull);
        ++digits;
    }
    // The clamped value counts as out of range, so 0xFFFFFFFE is the largest number accepted.
    // "goto 0x" fails for want of digits, and item stays untouched on failure.
    if (digits == 0 || value == 0xFFFFFFFFull)
        return false;
    item = static_cast<std::uint32_t>(value);
    return true;
}

void CUCodeDebugScreenFileGroup::StoreBlock()
{
    const std::uint32_t first = WindowFirst();
    PutOutWord(0, first);
    PutOutWord(1, first + Window);
    // Slots are emptied when the window moves, even while reading is paused; they then show as not
    // valid until reading resumes.
    if (S_mLastWindow != first) {
        for (unsigned i = 0; i < Window; ++i) {
            m_Groups[i] = Group{};
            m_Groups[i].Index = first + i;
        }
        S_mLastWindow = first;
    }
    const CDebugBlockReader in = DebugIn();
    for (unsigned i = 1; i <= 8; ++i)
        m_Counts[i] = in.Word(i);
    // The pause holds back the group records but not the counters above, of which m_Counts[1]
    // limits page down.
    if (!m_Reading)
        return;
    // The two records of 69 words start at words 9 and 78. Text and U8 take byte offsets, hence
    // the factor 4: the first alias begins at byte 48.
    for (unsigned r = 0; r < 2; ++r) {
        const unsigned w = 9 + 69 * r;
        const std::uint32_t index = in.Word(w);
        if (index < first || index - first >= Window)
            continue;
        Group& g = m_Groups[index - first];
        g.Index = index;
        g.Valid = in.Word(w + 1) != 0;
        g.PendingJob = in.Word(w + 2);
        in.Text(4 * (w + 3), 32, g.Alias, sizeof g.Alias);
        for (unsigned b = 0; b < 160; ++b)
            g.Metadata[b] = in.U8(4 * (w + 11) + b);
        g.MetadataSize = in.Word(w + 51);
        for (unsigned m = 0; m < MaxMembers; ++m)
            g.Members[m] = in.Word(w + 52 + m);
        // Keeps the count within the Members array; a reported 20 is stored and shown as 16.
        g.MembersCount = std::min<std::uint32_t>(in.Word(w + 68), MaxMembers);
    }
}

void CUCodeDebugScreenFileGroup::DrawLabels()
{
    SetColor(7, 0);
    PrintAt(3, 1, "ID     VALID    DETAILS");
    PrintAt(4, 17, "Alias         : '--------------------------------'");
    PrintAt(5, 17, "Pending JOB   : 0x--------");
    PrintAt(6, 17, "MetaDatas size: 0x--------");
    for (unsigned r = 8; r <= 15; ++r)
        PrintAt(r, 17, "%64s", "");
    PrintAt(17, 17, "Members count : 0x--------");
    PrintAt(18, 17, "0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000");
    PrintAt(19, 17, "0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000 0x0000");
    PrintAt(21, 1, "HANDLES    MAX          FREE         CREATED(TOT) NAMED        TO BE DELETED");
    PrintAt(22, 1, "FileGroups ------------ ------------ ------------ ------------ ------------");
    PrintAt(23, 1, "Aliases    ------------ ------------ ------------");
    SetColor(15, 0);
    PrintAt(25, 1, "PG UP/DOWN: Page - g/G Group selection - v: View mode(hex/dec)");
    SetColor(7, 0);
}

void CUCodeDebugScreenFileGroup::DrawValues()
{
    StoreBlock();
    const std::uint32_t first = WindowFirst();
    const std::uint32_t half = first + (m_Current - first) / 16 * 16;
    for (unsigned i = 0; i < 16; ++i) {
        const Group& g = m_Groups[half - first + i];
        SetColor(g.Index == m_Current ? 0 : 7, g.Index == m_Current ? 7 : 0);
        if (m_Hex)
            PrintAt(4 + i, 1, "0x%4.4x %s", g.Index, g.Valid ? "yes  " : "-----");
        else
            PrintAt(4 + i, 1, "%5.5ld  %s", static_cast<long>(g.Index), g.Valid ? "yes  " : "-----");
    }
    SetColor(7, 0);
    const Group& g = m_Groups[m_Current - first];
    PrintAt(4, 33, "'%32.32s'", g.Alias);
    // The two trailing blanks bring hexadecimal values to the twelve characters of the decimal
    // form.
    const char* valueFormat = m_Hex ? "0x%8.8x  " : "%12.12ld";
    auto value = [&](unsigned row, unsigned column, std::uint32_t v) {
        if (m_Hex)
            PrintAt(row, column, valueFormat, v);
        else
            PrintAt(row, column, valueFormat, static_cast<long>(v));
    };
    value(5, 33, g.PendingJob);
    value(6, 33, g.MetadataSize);
    value(17, 33, g.MembersCount);
    for (unsigned m = 0; m < MaxMembers; ++m) {
        // Eight members to a row, seven columns apart: member 10 lands in row 19, column 31.
        const unsigned row = 18 + m / 8, column = 17 + 7 * (m % 8);
        if (m >= g.MembersCount)
            PrintAt(row, column, "------");
        else if (m_Hex)
            PrintAt(row, column, "0x%4.4x", g.Members[m]);
        else
            PrintAt(row, column, "%5.5ld ", static_cast<long>(g.Members[m]));
    }
    char dump[1024];
    DATA_FORMATTER_OPERATION op{};
    op.pData = g.Metadata;
    op.Count_U32 = sizeof g.Metadata;
    op.pOutput = dump;
    op.OutputSize_U32 = sizeof dump;
    op.Kind_S32 = 0;
    op.PerLine_U32 = 8;
    op.Grid.Characters_U8 = 1;
    if (CDataFormatter::S_Format(&op) != 0) {
        const char* line = dump;
        // The formatted text is walked as consecutive zero-terminated lines, ended by an empty
        // one. Stopping at row 15 keeps the dump clear of the members count in row 17.
        for (unsigned r = 8; r <= 15 && *line != '\0'; ++r) {
            PrintAt(r, 17, "%.64s", line);
            line += std::strlen(line) + 1;
        }
    }
    for (unsigned i = 0; i < 5; ++i) {
        if (m_Hex)
            PrintAt(22, 12 + 13 * i, "0x%8.8x   ", m_Counts[1 + i]);
        else
            PrintAt(22, 12 + 13 * i, "%12.12ld ", static_cast<long>(m_Counts[1 + i]));
    }
    for (unsigned i = 0; i < 3; ++i) {
        if (m_Hex)
            PrintAt(23, 12 + 13 * i, "0x%8.8x   ", m_Counts[6 + i]);
        else
            PrintAt(23, 12 + 13 * i, "%12.12ld ", static_cast<long>(m_Counts[6 + i]));
    }
}

void CUCodeDebugScreenFileGroup::V_Refresh(int full)
{
    // StoreBlock is reached through DrawValues, so a refresh that draws labels neither publishes
    // the window nor reads a block.
    if (full || m_Redraw) {
        ClearScreen();
        DrawLabels();
        m_Redraw = false;
    } else {
        DrawValues();
    }
    char line[CommandLineSize];
    GetInputBuffer(line, sizeof line);
    SetColor(7, 0);
    PrintAt(2, 1, "%80.80s", line);
}

void CUCodeDebugScreenFileGroup::V_Key(unsigned key)
{
    switch (key) {
    case 'G':
        if (m_Current < 0xFFFFFFFEu)
            ++m_Current;
        break;
    case 'g':
        if (m_Current > 0)
            --m_Current;
        break;
    case 'V':
    case 'v':
        m_Hex = !m_Hex;
        m_Redraw = true;
        break;
    case 'F':
    // Needs no redraw, since the pause changes no label.
    case 'f': m_Reading = !m_Reading; break;
    case KeyPgUp:
        if (m_Current >= 16) {
            m_Current -= 16;
            m_Redraw = true;
        }
        break;
    case KeyPgDn:
        // The sum is formed in 64 bits so that it cannot wrap; with 20 groups, 3 moves to 19 and 4
        // stays.
        if (static_cast<unsigned long long>(m_Current) + 16 < m_Counts[1]) {
            m_Current += 16;
            m_Redraw = true;
        }
        break;
    default: break;
    }
}

void CUCodeDebugScreenFileGroup::V_Command(char* line)
{
    std::uint32_t item;
    if (ParseGoto(line, item)) {
        m_Current = item;
        m_Redraw = true;
    }
}
