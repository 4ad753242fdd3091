// Pages 240 to 244: configuration, shared RAM, the microcontroller's server
// and session, and the co-processor's server (state, drivers, file system,
// TCP/IP stack and ARP table). Every value is read from the answered block
// (or a copy of the area) into locals; the block is never written.
#include "BrzPgGbe.h"
#include "BrzPgGbeDraw.h"

#include <Conio.h>
#include <DataFormatter.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace GbeDraw;

namespace {

// Draws a configuration page and a shared RAM page in two passes that must agree: a Labels method
// prints the fixed texts of a sub-page, and the matching Values method prints numbers on the same
// rows. Page 240 reads its fields from the block by byte offset, page 241 from a private copy of
// the shared area. The constant tables hold row, kind and text of the labels and go through
// DrawLines. Stats and History rebuild Pwe records from the block bytes after offset 4 and pass
// them to the display methods; History also keeps the last record of each store in the object.
struct Line {
    unsigned char row;
    char kind; // 'T' title, 'H' heading, 'L' label
    const char* text;
};

// N comes from the array itself, so a table can grow without a count to update. A kind other than
// 'T' or 'H' is drawn as a label. The text goes through "%s", so a percent sign in it stays a
// plain character.
template <std::size_t N> void DrawLines(const Line (&lines)[N])
{
    for (const Line& l : lines)
        At(LabelColumn, l.row, l.kind == 'T' ? Title : l.kind == 'H' ? Heading : Label, "%s", l.text);
}

// ---- Page 240 ----
const Line P240S0[] = {{3, 'T', "Version and Ip Address"},
                       {5, 'L', "Magic number:"},
                       {6, 'L', "Pwe version:"},
                       {7, 'L', "Pwe channel:"},
                       {8, 'L', "Gbe version:"},
                       {9, 'L', "Gbe interface:"}};
const Line P240S1[] = {{3, 'T', "Filesystem and Database configuration"},
                       {5, 'H', "File System"},
                       {6, 'L', "Disk id:"},
                       {7, 'L', "Ram disk size:"},
                       {8, 'L', "Ram file size:"},
                       {9, 'H', "Database"},
                       {10, 'L', "Capacity:"},
                       {11, 'L', "Index:"}};
const Line P240S2[] = {{3, 'T', "Http server configuration"}, {5, 'H', "Port"},          {6, 'L', "Listen:"},
                       {7, 'H', "Timeout"},                   {8, 'L', "Command:"},      {9, 'H', "Communication"},
                       {10, 'L', "Max connection:"},          {11, 'L', "Network Int:"}};
// Row numbers are the only link between these labels and case 3 of Values240: moving a row here
// means moving the VAt call of the same row there.
const Line P240S3[] = {{3, 'T', "Ftp server configuration (1/2)"},
                       {5, 'H', "Port"},
                       {6, 'L', "Listen:"},
                       {7, 'L', "Streaming:"},
                       {8, 'L', "Broadcast:"},
                       {9, 'L', "ListenCmd:"},
                       {10, 'L', "UdpCmd:"},
                       {11, 'L', "SessionCmd:"},
                       {12, 'H', "Timeout"},
                       {13, 'L', "Command:"},
                       {14, 'L', "Tcp:"},
                       {15, 'L', "Broadcast:"},
                       {16, 'H', "Communication"},
                       {17, 'L', "Tftp mode:"},
                       {18, 'L', "Max connection:"},
                       {19, 'L', "Network Int:"}};
// Row 8 is a column header, spaced 13 characters apart to match the "%-12s %-12s %08X" rows that
// Values240 prints from row 9 on.
const Line P240S4[] = {{3, 'T', "Ftp server configuration (2/2)"},
                       {5, 'H', "User"},
                       {6, 'L', "Nb user:"},
                       {8, 'L', "Name         Password     Security"}};
const Line P240S5[] = {{3, 'T', "Telnet server configuration"},
                       {5, 'H', "Port"},
                       {6, 'L', "Listen port:"},
                       {7, 'H', "Timeout"},
                       {8, 'L', "Command:"},
                       {9, 'H', "User"},
                       {10, 'L', "Anonymous login:"},
                       {11, 'L', "Nb user:"},
                       {12, 'L', " Name:"},
                       {13, 'L', " Password:"},
                       {14, 'L', " Security:"},
                       {15, 'H', "Communication"},
                       {16, 'L', "Max connection:"},
                       {17, 'L', "Network Int:"}};
const Line P240S6[] = {{3, 'T', "Tftp configuration"}, {5, 'H', "Port"}, {6, 'L', "Listen:"}};

// Stored passwords are never shown: a fixed mask stands in their column.
constexpr const char* PasswordMask = "********";

} // namespace

void BrzPgGbe::Labels240(unsigned sub)
{
    switch (sub) {
    case 0:
        DrawLines(P240S0);
        for (unsigned i = 0; i < 2; ++i) {
            // Gives heading rows 11 and 18, so the names fall on rows 12 and 19, the rows
            // Values240 computes as 12 + 7 * i. Both interfaces get their labels even when the
            // block reports fewer.
            const unsigned row = 11 + 7 * i;
            At(LabelColumn, row, Heading, "Interface %u", i + 1);
            At(LabelColumn, row + 1, Label, "Name:");
            At(LabelColumn, row + 2, Label, "Ip address:");
            At(LabelColumn, row + 3, Label, "Gw address:");
            At(LabelColumn, row + 4, Label, "Ip mask:");
            At(LabelColumn, row + 5, Label, "Mac address:");
        }
        break;
    case 1: DrawLines(P240S1); break;
    case 2: DrawLines(P240S2); break;
    case 3: DrawLines(P240S3); break;
    case 4: DrawLines(P240S4); break;
    case 5: DrawLines(P240S5); break;
    case 6: DrawLines(P240S6); break;
    default: break;
    }
}

// Offsets count from the start of the block. The three server sub-pages (2, 3 and 5) share a
// common start: maximum connections at 20, network interface at 24, listen port at 28 and command
// timeout at 32.
void BrzPgGbe::Values240(unsigned sub, const CDebugBlockReader& in)
{
    switch (sub) {
    case 0: {
        VAt(ValueColumn, 5, "0x%08X", in.U32(4));
        VAt(ValueColumn, 6, "0x%08X", in.U32(12));
        VAt(ValueColumn, 7, "%02d", S32(in.U32(8)));
        VAt(ValueColumn, 8, "0x%08X", in.U32(16));
        VAt(ValueColumn, 9, "%02d", S32(in.U32(20)));
        // Row 9 shows the count as the board sent it, but the loop is held to the two interfaces
        // the screen has room for. The comparison is unsigned, so 0xFFFFFFFF also gives 2.
        const std::uint32_t count = in.U32(20) < 2 ? in.U32(20) : 2;
        for (unsigned i = 0; i < count; ++i) {
            // An interface record takes 52 bytes, so the two start at 24 and 76. It holds a
            // 16-byte name, then three 4-byte addresses at +16, +20 and +24, then the six Mac
            // bytes from +28.
            const unsigned r = 24 + 52 * i, row = 12 + 7 * i;
            char name[17];
            Text(in, r, 16, name);
            VAt(ValueColumn, row, "'%16.16s'", name);
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned a = r + 16 + 4 * k;
                VAt(ValueColumn, row + 1 + k, "%03d.%03d.%03d.%03d", in.U8(a), in.U8(a + 1), in.U8(a + 2), in.U8(a + 3));
            }
            // The byte at +35 is printed in front of the Mac address, though it lies behind it in
            // the record.
            VAt(ValueColumn, row + 4, "%02d: %02X.%02X.%02X.%02X.%02X.%02X", in.U8(r + 35), in.U8(r + 28), in.U8(r + 29), in.U8(r + 30),
              in.U8(r + 31), in.U8(r + 32), in.U8(r + 33));
        }
        break;
    }
    case 1:
        VAt(ValueColumn, 6, "%c:", Char(in.U8(56)));
        VAt(ValueColumn, 7, "%d bytes", S32(in.U32(36)));
        // The count at 44 is printed before the size at 40, to fit the sentence; the offsets are
        // not swapped by accident.
        VAt(ValueColumn, 8, "%d files of %d bytes", S32(in.U32(44)), S32(in.U32(40)));
        VAt(ValueColumn, 10, "%06d", S32(in.U32(24)));
        VAt(ValueColumn, 11, "%02d", S32(in.U32(28)));
        break;
    case 2:
        VAt(ValueColumn, 6, "%04d", in.U16(28));
        VAt(ValueColumn, 8, "%06d ms", S32(in.U32(32)));
        VAt(ValueColumn, 10, "%02d", S32(in.U32(20)));
        VAt(ValueColumn, 11, "%d", S32(in.U32(24)));
        break;
    case 3:
        VAt(ValueColumn, 6, "%06d", in.U16(28));
        VAt(ValueColumn, 7, "%06d", in.U16(30));
        VAt(ValueColumn, 8, "%06d", in.U16(40));
        VAt(ValueColumn, 9, "%06d", in.U16(252));
        VAt(ValueColumn, 10, "%06d", in.U16(42));
        VAt(ValueColumn, 11, "%06d", in.U16(254));
        VAt(ValueColumn, 13, "%06d", S32(in.U32(32)));
        VAt(ValueColumn, 14, "%06d", S32(in.U32(36)));
        VAt(ValueColumn, 15, "%06d", S32(in.U32(44)));
        VAt(ValueColumn, 17, "%s", Bool(in.U32(248)));
        VAt(ValueColumn, 18, "%02d", S32(in.U32(20)));
        VAt(ValueColumn, 19, "%d", S32(in.U32(24)));
        break;
    case 4: {
        VAt(ValueColumn, 6, "%02d", S32(in.U32(56)));
        // At most seven users are drawn, on rows 9 to 15. Records of 24 bytes start at 60, with
        // the name at +0 and the security word at +20; the bytes between them are not read.
        const std::uint32_t count = in.U32(56) < 7 ? in.U32(56) : 7;
        for (unsigned k = 0; k < count; ++k) {
            const unsigned r = 60 + 24 * k;
            char name[13];
            Text(in, r, 12, name);
            At(LabelColumn, 9 + k, Value, "%-12s %-12s %08X", name, PasswordMask, in.U32(r + 20));
        }
        break;
    }
    case 5: {
        VAt(ValueColumn, 6, "%04d", in.U16(28));
        VAt(ValueColumn, 8, "%06d ms", S32(in.U32(32)));
        VAt(ValueColumn, 10, "%s", Bool(in.U32(36)));
        VAt(ValueColumn, 11, "%02d", S32(in.U32(40)));
        // One user is shown whatever the count on row 11 says. Its record has the shape used in
        // case 4: name at 44 and security word at 44 + 20 = 64.
        char name[13];
        Text(in, 44, 12, name);
        VAt(ValueColumn, 12, "'%s'", name);
        VAt(ValueColumn, 13, "'%s'", PasswordMask);
        VAt(ValueColumn, 14, "0x%08X", in.U32(64));
        VAt(ValueColumn, 16, "%02d", S32(in.U32(20)));
        VAt(ValueColumn, 17, "%d", S32(in.U32(24)));
        break;
    }
    case 6: VAt(ValueColumn, 6, "%d", in.U16(20)); break;
    default: break;
    }
}

// ---- Page 241 -------------------------------------------------------------

namespace {
// Rows 16 and 20 have no label because TwoRows may continue the message and the warning there.
const Line P241S0[] = {{3, 'T', "PC to uC ComRam Info"}, {5, 'H', "Alive signal"}, {6, 'L', "uC Status:"},
                       {7, 'L', "Zgn Status:"},          {8, 'L', "GbeCon (UnRes):"}, {9, 'H', "Debug"},
                       {10, 'L', "uC:"},                 {11, 'L', "Ppc:"},           {12, 'H', "Crash"},
                       {13, 'L', "Code:"},               {14, 'L', "NbMessage:"},     {15, 'L', "Message:"},
                       {18, 'L', "NbWarning:"},          {19, 'L', "Warning:"}};

// A text of the area over two rows: `half` characters on each.
void TwoRows(unsigned row, const char* text, unsigned half)
{
    const std::size_t length = std::strlen(text);
    // An empty text prints nothing, not even the quotes.
    if (length == 0)
        return;
    // Width and precision are both `half`, so a short text is padded and a long one is cut. With
    // half = 40, a text of 55 characters gives 40 here and the other 15, padded to 40, on the next
    // row. The second row is printed only when the text is longer than `half`, which keeps text +
    // half inside the string.
    VAt(ValueColumn, row, "'%-*.*s'", static_cast<int>(half), static_cast<int>(half), text);
    if (length > half)
        VAt(ValueColumn, row + 1, "'%-*.*s'", static_cast<int>(half), static_cast<int>(half), text + half);
}
} // namespace

void BrzPgGbe::Labels241(unsigned sub)
{
    if (sub == 0) {
        DrawLines(P241S0);
    } else {
        At(LabelColumn, 3, Title, "%s", sub == 1 ? "PC to uC ComRam Gbe Cmd" : "uC to Pc ComRam Gbe Cmd");
        At(LabelColumn, 5, Label, "Flag:        Command:                 Status:");
    }
}

// Takes the raw area, not a block reader. Sub-page 0 shows the state fields, 1 the command box at
// offset 16, and other values the box at 564. AreaSize must cover the word at 1184, the last one
// read.
void BrzPgGbe::Values241(unsigned sub, const std::uint8_t* area)
{
    if (area == nullptr)
        return;
    // The board writes the area while we read it: one copy, then all fields from it.
    std::uint8_t copy[AreaSize];
    // The volatile pointer makes the compiler really read each byte from the area, instead of
    // assuming that nothing else changes it.
    const volatile std::uint8_t* source = area;
    for (unsigned i = 0; i < AreaSize; ++i)
        copy[i] = source[i];
    const CDebugBlockReader a(copy, AreaSize);
    if (sub == 0) {
        // The leading bytes run against the row order: this row takes byte 4 and the next one
        // takes byte 3.
        VAt(ValueColumn, 6, "0x%02X: 0x%08X - 0x%08X/0x%08X", a.U8(4), a.U32(8), a.U32(1172), a.U32(1176));
        VAt(ValueColumn, 7, "0x%02X: 0x%08X - 0x%08X/0x%08X", a.U8(3), a.U32(12), a.U32(1180), a.U32(1184));
        VAt(ValueColumn, 8, "%02d (%02d) /%02d", a.U8(0), a.U8(1), a.U8(2));
        // Four digits and a blank make a step of five columns. These eight words fill bytes 824 to
        // 839, and the ten of the next row follow directly at 840.
        for (unsigned k = 0; k < 8; ++k)
            At(ValueColumn + 5 * k, 10, Value, "%04X", a.U16(824 + 2 * k));
        for (unsigned k = 0; k < 10; ++k)
            At(ValueColumn + 5 * k, 11, Value, "%04X", a.U16(840 + 2 * k));
        VAt(ValueColumn, 13, "0x%08X", a.U32(632));
        VAt(ValueColumn, 14, "%d", S32(a.U32(636)));
        // One byte more than the 80 that may be copied, for the closing zero; the warning buffer
        // below follows the same rule.
        char message[81];
        Text(copy + 640, 80, message);
        TwoRows(15, message, 40);
        VAt(ValueColumn, 18, "%d", S32(a.U32(720)));
        char warning[101];
        Text(copy + 724, 100, warning);
        TwoRows(19, warning, 50);
        return;
    }
    // Both command boxes have one layout: flag at +0, command at +1, status at +2 and the dumped
    // data from +4. Only the start differs.
    const unsigned box = sub == 1 ? 16 : 564;
    At(9, 5, Value, "0x%02X", copy[box]);
    At(25, 5, Value, "%s", Name(GL_pComRamCmd_c, 10, copy[box + 1], "?????????"));
    At(50, 5, Value, "0x%02X", copy[box + 2]);
    // The buffer starts zeroed and its last byte is set to zero again after the dump, so the "%s"
    // print below always meets an end within the array.
    char dump[4096] = {};
    CDataFormatter::S_DumpBuffer16(copy + box + 4, 256, 0, dump);
    dump[sizeof dump - 1] = '\0';
    At(1, 7, Value, "%s", dump);
}

// ---- Statistics and history of the Pwe channels ----------------------------

void BrzPgGbe::Stats(int channel, int labels, const CDebugBlockReader& in, unsigned x, unsigned y)
{
    // The bytes are laid straight over the array, so PWECMDSTAT must have exactly the layout the
    // board sends. In the labels pass the array stays zero and `in` is not read, which lets
    // callers pass an empty reader.
    PWECMDSTAT stats[10] = {};
    if (labels == 0)
        for (unsigned k = 0; k < sizeof stats; ++k)
            reinterpret_cast<std::uint8_t*>(stats)[k] = in.U8(4 + k);
    DisplayPweCmdStat(channel, labels, stats, &x, &y);
}

// `store` picks both the transaction list and the saved last answer, so two pages using different
// stores do not mix their histories.
void BrzPgGbe::History(int channel, int labels, const CDebugBlockReader& in, unsigned store, unsigned x, unsigned y)
{
    PWECMDHISTORY history = {};
    auto* raw = reinterpret_cast<std::uint8_t*>(&history);
    // The labels pass leaves before the saved answer is touched; otherwise a zeroed record would
    // replace it and the next redraw would add its transactions twice.
    if (labels != 0) {
        DisplayPweCmdHistory(channel, labels, &history, mpTransaction_X[store], &x, &y);
        return;
    }
    for (unsigned k = 0; k < sizeof history; ++k)
        raw[k] = in.U8(4 + k);
    // A redraw of the answer already merged shows the store without adding
    // its transactions again.
    const bool seen = mHasLastHistory[store] && std::memcmp(mLastHistory_U8[store], raw, sizeof history) == 0;
    // This must come after the comparison, or each answer would equal itself. Only the last answer
    // is kept: for answers A, A, B the transactions are added, only shown, then added. The flag
    // set next keeps the first answer from being compared with a buffer that holds none yet.
    std::memcpy(mLastHistory_U8[store], raw, sizeof history);
    mHasLastHistory[store] = true;
    HistoryValues(channel, &history, mpTransaction_X[store], &x, &y, !seen);
}
