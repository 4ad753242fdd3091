/*
 * Draws the cells, lists and tables that several screens share, reading them straight from the
 * microcode's current block. A screen calls TakePage first: it tells whether the block holds data,
 * which page it is for and whether the console was just cleared, so that labels are needed again.
 * Most offset arguments are byte positions in that block, and each drawing method reads the block
 * anew rather than keeping values. Because the console is not cleared between refreshes of the
 * same page, the methods pad or blank cells to remove older text.
 */
#include "UCodeDebugScreenMedia.h"

#include <ParameterStore/Config.h>
#include <Qrv/TimePoints/TcConverter.h>
#include <Qrv/TimePoints/TimePoint.h>

#include <cstdio>
#include <ctime>

// A missing store or a failed read also gives false, so the caller then works as for a standard
// that is not 60 Hz.
bool CUCodeDebugScreenMedia::VideoIs60Hz()
{
    unsigned value = 0;
    if (GL_pConfig_O == nullptr || GL_pConfig_O->GetParamValue(CFG_PARAM_VIDEO_STANDARD, value) != CFG_RC_OK)
        return false;
    return value != 0;
}

std::string CUCodeDebugScreenMedia::TimecodeCell(std::uint32_t count, bool is60Hz)
{
    const bool nonDrop = (count & 0x80000000u) != 0;
    // Drop-frame counting applies only at 60 Hz with bit 31 clear. The bit is only a mark and is
    // masked off before the conversion: 0x80000064 is 100 fields, non-drop.
    const TcConverter converter(is60Hz, is60Hz && !nonDrop);
    const sHMSF t = converter.irq2hmsf(count & 0x7FFFFFFFu);
    char text[32];
    // A comma before the frames marks a drop-frame timecode, a full stop any other. The last
    // character is a full stop on the second field and a space on the first, so the cell keeps its
    // width.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d%c", t.hour, t.minute, t.second,
                  nonDrop || !is60Hz ? '.' : ',', t.frame, t.field != 0 ? '.' : ' ');
    return text;
}

std::string CUCodeDebugScreenMedia::TimePointText(std::uint64_t point)
{
    // Built on the first call and reused by later ones.
    static const Qrv::TimePoints::SimpleStringTimePointFormatter formatter(
        {"Jan", "Feb", "Mar", "Avr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    return formatter.Format(Qrv::TimePoints::TimePoint(static_cast<std::int64_t>(point)));
}

std::string CUCodeDebugScreenMedia::LocalDate(std::uint16_t days)
{
    // Day 365 becomes 31536000 seconds, midnight UTC on 1 January 1971, which is then expressed in
    // the process's time zone. If that conversion fails the text stays empty.
    const std::time_t seconds = static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&seconds, &local) != nullptr)
        std::snprintf(text, sizeof text, "%02d/%02d/%4d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

bool CUCodeDebugScreenMedia::TakePage(int full, std::uint8_t& page, bool& scratch)
{
    // The request is stored before the block is checked, so a full redraw asked for while there is
    // no data is still pending when data arrives. On a false return `page` and `scratch` are not
    // set.
    if (full)
        m_Redraw = 1;
    const CDebugBlockReader in = DebugIn();
    if (in.U32(0) == 0)
        return false;
    page = in.U8(4);
    scratch = page != m_LastPage || m_Redraw != 0;
    m_LastPage = page;
    if (scratch) {
        m_Redraw = 0;
        ClearScreen();
    }
    return true;
}

// Leaves the value colour selected, so a caller that goes on with labels must call Labels()
// itself.
void CUCodeDebugScreenMedia::Banner(unsigned row, unsigned column, const char* text, unsigned background)
{
    SetColor(15, background);
    PrintAt(row, column, "%s", text);
    Values();
}

void CUCodeDebugScreenMedia::BlankFrom(unsigned first, unsigned width)
{
    for (unsigned row = first; row <= 25; ++row)
        Blank(row, width);
}

void CUCodeDebugScreenMedia::Fraction(unsigned row, unsigned column, unsigned field, unsigned numerator,
                                      unsigned denominator)
{
    const CDebugBlockReader in = DebugIn();
    PrintAt(row, column, "0x%08X.%04d/%-4d", in.U32(field), static_cast<int>(in.U32(numerator)),
            static_cast<int>(in.U32(denominator)));
}

// Bytes 5 and 6 of the block follow the page number in byte 4. The format must take exactly two
// integers.
void CUCodeDebugScreenMedia::LogicalNumber(unsigned row, unsigned column, const char* format)
{
    const CDebugBlockReader in = DebugIn();
    PrintAt(row, column, format, in.U8(5), in.U8(6));
}

void CUCodeDebugScreenMedia::StreamingLink(unsigned ip, unsigned counters, unsigned mac)
{
    const CDebugBlockReader in = DebugIn();
    Labels();
    PrintAt(5, 1, "IP address");
    PrintAt(6, 1, "CRC errors                 Overflow errors             Gen errors");
    PrintAt(7, 1, "Packet counter             Pause counter               Link status");
    PrintAt(8, 1, "Mac address");
    Values();
    char text[21];
    in.Text(ip, 20, text, sizeof text);
    PrintAt(5, 16, "%s", text);
    const unsigned columns[3] = {16, 44, 68};
    for (unsigned i = 0; i < 6; ++i)
        PrintAt(6 + i / 3, columns[i % 3], "%-ld", static_cast<long>(in.U32(counters + 4 * i)));
    // The address is the low 48 bits of the value, printed from the highest byte down.
    const std::uint64_t address = in.U64(mac);
    PrintAt(8, 16, "%02X.%02X.%02X.%02X.%02X.%02X", unsigned(address >> 40) & 0xFF, unsigned(address >> 32) & 0xFF,
            unsigned(address >> 24) & 0xFF, unsigned(address >> 16) & 0xFF, unsigned(address >> 8) & 0xFF,
            unsigned(address) & 0xFF);
}

// Handles each record on its own line, where the kind of stream may change from one refresh to the
// next. Both branches therefore write the same cells, with spaces where a kind has no value.
void CUCodeDebugScreenMedia::StreamRecords(unsigned row, unsigned first)
{
    const CDebugBlockReader in = DebugIn();
    Values();
    for (unsigned s = 0; s < 12; ++s) {
        const unsigned r = first + 41 * s;
        const unsigned line = row + s;
        const std::uint32_t id = in.U32(r);
        if (id == 0) {
            Blank(line);
            continue;
        }
        // A record counts as video when either word at 20 or 24 is set; otherwise it is shown as
        // audio, even if its own two values are zero.
        if (in.U32(r + 20) != 0 || in.U32(r + 24) != 0) {
            PrintAt(line, 1, "%08X", id);
            PrintAt(line, 10, "Video + Anc");
            PrintAt(line, 22, "%c", in.U8(r + 40) == 1 ? 'I' : 'P');
            PrintAt(line, 24, "%08X", in.U32(r + 4));
            PrintAt(line, 33, "%4d", static_cast<int>(in.U32(r + 20)));
            PrintAt(line, 38, "%4d", static_cast<int>(in.U32(r + 24)));
            PrintAt(line, 43, "     ");
        } else {
            PrintAt(line, 1, "%08X", id);
            PrintAt(line, 10, "Audio      ");
            PrintAt(line, 22, " ");
            PrintAt(line, 24, "%08X", in.U32(r + 4));
            PrintAt(line, 33, "%4d", static_cast<int>(in.U32(r + 28)));
            PrintAt(line, 38, "    ");
            PrintAt(line, 43, "%4d", static_cast<int>(in.U32(r + 32)));
        }
        PrintAt(line, 50, "%010llX", static_cast<unsigned long long>(in.U64(r + 8)));
        PrintAt(line, 65, "%08X", in.U32(r + 16));
    }
}

void CUCodeDebugScreenMedia::StreamTable(unsigned countOffset, unsigned first)
{
    static const char* const Kinds[4] = {"Vid", "Aud", "Anc", ""};
    const CDebugBlockReader in = DebugIn();
    Banner(2, 27, "          Streaming          ");
    Labels();
    PrintAt(3, 1, "       En Address         Port Src/Dst         En Address         Port Src/Dst");
    Values();
    std::uint32_t count = in.U32(countOffset);
    if (count == 0) {
        PrintAt(4, 1, "NbStream is 0");
        BlankFrom(5, 79);
        return;
    }
    // The block holds room for 36 streams; a larger count shows those.
    if (count > 36)
        count = 36;
    for (unsigned s = 0; s < count; ++s) {
        const unsigned r = first + 12 * s;
        // Bits 7-6 select the kind, bits 5-2 the number and bit 0 the enabled state. 0x4D gives
        // "Aud", number 3, enabled.
        const std::uint8_t flags = in.U8(r);
        const char* kind = Kinds[flags >> 6];
        const unsigned number = (flags >> 2) & 0x0F;
        const bool enabled = (flags & 1) != 0;
        const std::uint32_t address = in.U8(r + 4) | (unsigned(in.U8(r + 5)) << 8) | (unsigned(in.U8(r + 6)) << 16) |
                                      (unsigned(in.U8(r + 7)) << 24);
        const unsigned source = in.U8(r + 8) | (unsigned(in.U8(r + 9)) << 8);
        const unsigned destination = in.U8(r + 10) | (unsigned(in.U8(r + 11)) << 8);
        const bool left = s < 18;
        // Streams 0 to 17 fill rows 4 to 21 on the left, and 18 to 35 the same rows on the right.
        const unsigned row = left ? 4 + s : s - 14;
        const unsigned base = left ? 1 : 41;
        PrintAt(row, base, "%s", kind);
        PrintAt(row, base + 4, "%d", number);
        PrintAt(row, base + 7, "%c", enabled ? 'Y' : 'N');
        if (!enabled) {
            // On the left the 40 blanks reach column 50 and so cover the start of the right half.
            // That works because the right half's streams come later in the loop and write those
            // cells again.
            PrintAt(row, base + 10, "%*s", left ? 40 : 30, "");
        } else if (left) {
            PrintAt(row, 11, "%.3d.%.3d.%.3d.%.3d", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                    address & 0xFF);
            PrintAt(row, 27, "%d", source);
            PrintAt(row, 32, "/%d", destination);
        } else {
            PrintAt(row, 51, "%x", address);
            PrintAt(row, 67, "%d", source);
            PrintAt(row, 72, "/%d", destination);
        }
    }
    // The left half is filled first, so it alone decides how many rows are used: 5 streams blank
    // rows 9 to 25, 20 streams rows 22 to 25.
    const unsigned used = count < 18 ? count : 18;
    for (unsigned row = 4 + used; row <= 25; ++row)
        Blank(row, 79);
}

void CUCodeDebugScreenMedia::ProfilingLabels(const char* banner, bool running)
{
    Banner(2, 27, banner);
    Labels();
    PrintAt(3, 1, "Logical number");
    if (running)
        PrintAt(4, 1, "Running");
    static const unsigned Columns[6] = {1, 25, 37, 49, 61, 73};
    static const char* const Heads[6] = {"Id", "Min", "Mean", "Max", "Current", "Hits"};
    for (unsigned i = 0; i < 6; ++i)
        PrintAt(5, Columns[i], "%s", Heads[i]);
}

// Finds record `r` at 28 bytes each and prints its name and five values. The layout's `count` and
// `row` are not used here, so the caller chooses the rows and keeps `r` in range.
void CUCodeDebugScreenMedia::ProfilingRow(unsigned row, const ProfilingLayout& layout, unsigned r, bool minimumAsZero,
                                          bool blankLarge)
{
    const CDebugBlockReader in = DebugIn();
    const unsigned at = layout.first + 28 * r;
    const std::uint32_t id = in.U32(at);
    Labels();
    if (id < layout.nameCount)
        PrintAt(row, 1, "%s", layout.names[id]);
    Values();
    std::uint32_t minimum = in.U32(at + 8);
    // Tested before the replacement by 0 below, so with both options set a minimum of 0xFFFFFFFF
    // blanks the row. 100000 is still printed, 100001 is not.
    if (blankLarge && minimum >= 100001) {
        for (unsigned i = 0; i < 5; ++i)
            PrintAt(row, layout.columns[i], "%9s", "");
        return;
    }
    if (minimumAsZero && minimum == 0xFFFFFFFFu)
        minimum = 0;
    // The record's order differs from the columns: current, minimum, maximum, mean and hits lie at
    // 4, 8, 12, 16 and 20.
    const std::uint32_t values[5] = {minimum, in.U32(at + 16), in.U32(at + 12), in.U32(at + 4), in.U32(at + 20)};
    for (unsigned i = 0; i < 5; ++i) {
        // Going through a signed 32-bit value makes both formats agree where long has 64 bits:
        // 0xFFFFFFFF prints as -1 in either.
        if (layout.longFormat)
            PrintAt(row, layout.columns[i], "%9ld", static_cast<long>(static_cast<std::int32_t>(values[i])));
        else
            PrintAt(row, layout.columns[i], "%9d", static_cast<int>(values[i]));
    }
}
