/*
 * Draws three text screens of SDTI state, two of which are split into pages chosen by byte 0 of
 * the block they receive. Each refresh first runs one exchange step through ChunkStep, which feeds
 * a local record, and then draws numbers read from fixed byte offsets in that record. On the paged
 * screens the fixed text is laid down on a forced repaint or a page change, and the values are
 * then written over its placeholders, so that order must hold. Keys are sent out with PutOutWord.
 * The first two screens keep their record, last page and first-step flag in file statics that
 * ResetStatics clears together, while the transfer screen keeps its own in members.
 */
#include "UCodeDebugScreenSDTI.h"

#include "DebugChunkExchange.h"
#include "UCodeDebugStatRows.h"

#include <Conio.h>
#include <HwOsBase/BrzToolBox.h>
#include <Screen.h>
#include <UcodeApiAudioSdtiRecords.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Holds the block that the exchange fills and that the page functions of the first screen read by
// absolute offset. Byte 0 is the page number; while the buffer is still zeroed, page 0 is shown
// with zero values.
std::uint8_t GL_SdtiDbg_X[SDTI_DEBUG_BLOCK_SIZE];

namespace {
// The page whose frame is on the screen. Scrn24 compares it with byte 0 of the block to decide
// whether the fixed text must be drawn again.
std::uint8_t S_Page_U8 = 0;
// True until the first step that has both buffers; ChunkStep then clears the incoming buffer once
// and sets this to false.
bool S_Init_B = true;

// The SDTI user record and the page it showed last.
std::uint8_t S_SdtiUser_X[SDTI_USER_RECORD_SIZE];
std::uint8_t S_UserPage_U8 = 0;
// Separate from S_Init_B, since each record has its own first step and its own clearing of the
// incoming buffer.
bool S_UserInit_B = true;


// Any nonzero byte counts as YES. The two words differ in length, so callers print them through a
// three-character format; otherwise NO written over YES would leave a stray letter.
const char* Flag(std::uint8_t v) { return v != 0 ? "YES" : "NO"; }

// The word at SDTI_INFOS + 18 lies off a 4-byte boundary: it is read byte by
// byte, until two reads in a row agree (a bounded number of times).
std::uint32_t ReadStableUnaligned32(const volatile std::uint8_t* p)
{
    // The source is volatile, so every call fetches the four bytes again. memcpy then joins them
    // in the machine's own byte order without a 32-bit access to an unaligned address.
    auto once = [p] {
        std::uint8_t b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = p[i];
        std::uint32_t v;
        std::memcpy(&v, b, 4);
        return v;
    };
    // At most 17 copies are made, the first and up to 16 more. Copies A, B, B end the loop at the
    // third and give B. If no two neighbours agree, the last copy is returned as it stands, so a
    // word that changes all the time cannot hold up the screen.
    std::uint32_t last = once();
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t next = once();
        if (next == last)
            break;
        last = next;
    }
    return last;
}

// The column of the n-th value place of a frame line: a run of X (with a
// decimal point inside), from its "0x" when it has one.
int Slot(const char* line, unsigned n)
{
    // Counts the runs from the left and returns a screen column starting at 1. In "A : XXX - B :
    // 0xXX", place 0 is column 5 and place 1 is column 15, where the 0 of "0x" stands, so a value
    // printed with its own "0x" covers the whole placeholder. An n beyond the last run gives
    // column 1.
    const int length = static_cast<int>(std::strlen(line));
    unsigned found = 0;
    for (int i = 0; i < length; ++i) {
        if (line[i] != 'X')
            continue;
        int start = i;
        if (start >= 2 && line[start - 1] == 'x' && line[start - 2] == '0')
            start -= 2;
        // A point belongs to the run only when another X follows it, so XXX.XX is one place and
        // not two. The loop stops on the first character after the run, and the outer ++i steps
        // over that character.
        while (i < length && (line[i] == 'X' || (line[i] == '.' && i + 1 < length && line[i + 1] == 'X')))
            ++i;
        if (found++ == n)
            return start + 1;
    }
    return 1;
}

// ---- The network block --------------------------------------------------

const char* const Page0[24] = {
    "                        ---------- Hardware ----------                          ",
    "Msg Transmitter Full  : XXX - Need to be reset : XXX - Nb Reset : 0xXX          ",
    "Msg Receiver    Empty : XXX - Need to be reset : XXX - Nb Reset : 0xXX          ",
    "",
    "Is Net OK  : XXX - Is In Network         : XXX  - Is 2 Receivers  capable : XXX ",
    "Is Master  : XXX - Is isolated by HUB    : XXX  - Is 16 transmit. capable : XXX ",
    "Is Removed : XXX - Is isolated by switch : XXX  - Is 8MB block supported  : XXX ",
    "Is dispatch broadcast to sender capable  : XXX  - Is block size valid     : XXX ",
    "Is global bandwidth repartition          : XXX  - Irq mask                : 0xXX",
    "",
    "Machine number : XX - Tables: 0xXXXXXXXX/0xXXXXXXXX - Speed : 0xXX - Lk E : 0xXX",
    "Ring ID        : 0xXXXX - Prev Ring ID : 0xXXXX     - XCTL  : 0xXX - Rev  : 0xXX",
    "Global Ref     : 0xXXXXXXXX - Locked   : XXX     - Bad CRC  : 0xXXXX            ",
    "Genlock Phase  : 0xXX (XXX) - Check in Net : XXX - Topology : XXX - Std : XXXXX ",
    "Nb Free packets             : 0xXX - Nb Missed broadcast messages : 0xXX        ",
    "Nb Transfers for priority 0 : 0xXX - Nb Transfers for priority 1  : 0xXX        ",
    "Receptor bandwidth usage                              : XXX.XX (MB/s) (XXX %)  ",
    "Total available bandwidth                             : XXX.XX (MB/s)           ",
    "Total available bandwidth for transfers of priority 0 : XXX.XX (MB/s)           ",
    "Total available bandwidth for transfers of priority 1 : XXX.XX (MB/s)           ",
    "Single packet transfer time (us) : XXX.XX - Packet IRQs packed by : XXX         ",
    "Scheduling   Min : XXX.XX - Mean : XXX.XX - Max : XXX.XX - Count : XXXXXXXXXX   ",
    "Is Net OK (SW) : XXX   - Is Master (SW) : XXX - Is Slave (SW) : XXX             ",
    "Master SN : 0xXXXXXXXX - Info Server    : 0xXXXX                               ",
};

// As with Page0, entry i is screen row i + 2, and DrawPage1 finds its columns by counting the runs
// of X in the row. Adding, removing or reordering a placeholder therefore means changing the slot
// numbers there too.
const char* const Page1[24] = {
    "                       ---------- Resources ----------                          ",
    "SDTI Messages       Free : XXX - Received   : XXX - S/R : 0xXXXXXXXX-0xXXXXXXXX ",
    "Generic Messages    Free : XXX - To send    : XXX - S/R : 0xXXXXXXXX-0xXXXXXXXX ",
    "In Generic          Send : XXX - Received   : XXX - Out of messages: 0xXXXXXXXX ",
    "In Index            Send : XXX - Received   : XXX                               ",
    "In Index (Generic)  Send : XXX - Received   : XXX                               ",
    "Indexes             Free : XXX - Reception  : XXX - Emission : XXX              ",
    "Transmitters        Free : XXX - Used       : XXX                               ",
    "Receptors           Free : XXX - Used       : XXX                               ",
    "Out data transfer   Free : XXX - To process : XXX - Pending  : XXX - Done : XXX ",
    "In  data transfer   Free : XXX - To process : XXX - Pending  : XXX - Done : XXX ",
    "",
    "               ---------- Time to send data (ms) ----------                     ",
    "Out data      Min : XXX.XX - Mean : XXX.XX - Max : XXX.XX - Count : XXXXXXXXXX  ",
    "",
    "                  ---------- IRQ timings (us) ----------                        ",
    "  Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX Source 0xXX ",
    "1 Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX             ",
    "2 Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX             ",
    "3 Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX             ",
    "4 Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX             ",
    "5 Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX             ",
    "6 Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX             ",
    "7 Min XXXXXXXXXX Mean XXXXXXXXXX Max XXXXXXXXXX  Count XXXXXXXXXXXX             ",
};

// The order matches the timing records that DrawPage5 reads: entry i labels the record at 950 + 64
// * i, and for the transmitter list below the one at 1526 + 64 * i.
const char* const ReceptorSteps[9] = {"01 : Delta to send seek",
                                      "02 : Delta to get seek reply",
                                      "03 : Delta to push transfer",
                                      "04 : Delta to send transfer",
                                      "05 : Delta to get first packet",
                                      "06 : Delta to get last packet",
                                      "07 : Delta to detect trf is complete",
                                      "08 : Delta to block deserialized",
                                      "09 : Total time"};
const char* const TransmitterSteps[5] = {"01 : Delta to report seek block", "02 : Delta to send seek reply",
                                         "03 : Delta to get transfer request", "04 : Delta to program transfer",
                                         "05 : Total time"};
constexpr const char* TimingHeader = "                                          Min    Mean     Max      Count        ";
constexpr const char* DiscoverHeader =
    "ID      SN    Prev ID  ID    Checksum  ID      SN    Prev ID  ID    Checksum    ";
// The widths are tied to DrawPage4, which writes its 35 characters at column 4 for the left half
// and column 43 for the right half, just after each two-digit number and its space.
constexpr const char* DiscoverRow = "%02d 0xXXXXXXXX 0xXXXX 0xXXXX 0xXXXXXXXX %02d 0xXXXXXXXX 0xXXXX 0xXXXX 0xXXXXXXXX  ";

CDebugBlockReader Block() { return CDebugBlockReader(GL_SdtiDbg_X, SDTI_DEBUG_BLOCK_SIZE); }

void Centred(int row, const char* text)
{
    // On an 80-column row a 16-character title starts at (80 - 16) / 2 + 1 = column 33.
    const int length = static_cast<int>(std::strlen(text));
    ConioAt(row, (80 - length) / 2 + 1, "%s", text);
}

// A timing record: minimum, maximum, mean and count, in microseconds.
struct Timing {
    std::uint64_t Min, Max, Mean, Count;
};
// Reads a record by its offset in the SDTI block and converts its three times with the tick
// frequency stored at offset 869. The record holds minimum, maximum and mean in that order, then
// the count at +48, whereas the pages show the mean before the maximum.
Timing ReadTiming(unsigned offset)
{
    const CDebugBlockReader b = Block();
    const std::uint64_t frequency = b.U64(869);
    Timing t{b.U64(offset), b.U64(offset + 8), b.U64(offset + 16), b.U64(offset + 48)};
    // With no sample counted, the stored minimum is not shown and 0 takes its place. The maximum
    // and mean are converted as they are.
    if (t.Count == 0)
        t.Min = 0;
    t.Min = SdtiTicksToMicroseconds(t.Min, frequency);
    t.Max = SdtiTicksToMicroseconds(t.Max, frequency);
    t.Mean = SdtiTicksToMicroseconds(t.Mean, frequency);
    return t;
}

// Lays down fixed text only; the page functions fill in the numbers at each refresh. Page numbers
// above 5 draw nothing, which leaves the cleared screen blank.
void DrawFrame(unsigned page)
{
    switch (page) {
    case 0:
        for (int r = 0; r < 24; ++r)
            ConioAt(2 + r, 1, "%s", Page0[r]);
        break;
    case 1:
        for (int r = 0; r < 24; ++r)
            ConioAt(2 + r, 1, "%s", Page1[r]);
        break;
    case 2:
    // Only the title is fixed here, because DrawTopology clears rows 3 to 25 and draws the whole
    // ring again at each refresh.
    case 3: Centred(2, "Network topology"); break;
    case 4:
        Centred(2, "Network discover");
        ConioAt(4, 1, "%s", DiscoverHeader);
        for (int r = 0; r < 16; ++r)
            ConioAt(5 + r, 1, DiscoverRow, r, r + 16);
        ConioAt(22, 1, "%s", "Table checksum 0xXXXXXXXX (Valid XXX)                                          ");
        break;
    case 5:
        Centred(2, "Transfer workflow timing");
        ConioAt(3, 1, "%s", " Receptor side (ms)");
        ConioAt(4, 1, "%s", TimingHeader);
        for (int s = 0; s < 9; ++s)
            ConioAt(5 + s, 1, "%s", ReceptorSteps[s]);
        ConioAt(14, 1, "%s", " Transmitter side (ms)");
        ConioAt(15, 1, "%s", TimingHeader);
        for (int s = 0; s < 5; ++s)
            ConioAt(16 + s, 1, "%s", TransmitterSteps[s]);
        ConioAt(24, 1, "%s", "Stats are active : XXX (M to Toggle)                                            ");
        break;
    default: break;
    }
}

// Formats the value first, then places it at the n-th placeholder of the frame text that belongs
// to the row. Row 2 is frame[0], so the row must lie between 2 and 25 for the 24-line frames. The
// attribute lets the compiler check the arguments from the fifth on against the format, which is
// the fourth.
void Value(int row, const char* const* frame, unsigned n, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Value(int row, const char* const* frame, unsigned n, const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gotoxy(Slot(frame[row - 2], n), row);
    cprintf("%s", text);
}

void DrawPage0(const volatile SDTI_INFOS* infos)
{
    const CDebugBlockReader b = Block();
    const char* const* f = Page0;
    Value(3, f, 0, "%3.3s", Flag(b.U8(1)));
    Value(3, f, 1, "%3.3s", Flag(b.U8(3)));
    Value(3, f, 2, "0x%02X", b.U8(9));
    Value(4, f, 0, "%3.3s", Flag(b.U8(2)));
    Value(4, f, 1, "%3.3s", Flag(b.U8(5)));
    Value(4, f, 2, "0x%02X", b.U8(10));
    // Each line lists the block offsets of the flags on screen rows 6 to 9, from left to right.
    // Row 9 has only two flags, so its third entry is filler and the inner loop stops at 2.
    const unsigned flags[4][3] = {{7, 32, 35}, {4, 33, 36}, {6, 34, 37}, {38, 40, 0}};
    for (int r = 0; r < 4; ++r)
        for (unsigned k = 0; k < (r == 3 ? 2u : 3u); ++k)
            Value(6 + r, f, k, "%3.3s", Flag(b.U8(flags[r][k])));
    Value(10, f, 0, "%3.3s", Flag(b.U8(26)));
    Value(10, f, 1, "0x%02X", b.U8(42));
    Value(12, f, 0, "%02d", b.U8(11));
    Value(12, f, 1, "0x%08X", b.U32(12));
    Value(12, f, 2, "0x%08X", b.U32(16));
    Value(12, f, 3, "0x%02X", b.U8(25));
    Value(12, f, 4, "0x%02X", b.U8(24));
    Value(13, f, 0, "0x%04X", b.U16(20));
    Value(13, f, 1, "0x%04X", b.U16(22));
    Value(13, f, 2, "0x%02X", b.U8(27));
    Value(13, f, 3, "0x%02X", b.U8(41));
    // These four values come straight from the live SDTI_INFOS structure and not from the received
    // block, hence the repeated stable reads. Without the structure their places keep the X
    // placeholders while the rest of the page is still drawn.
    if (infos != nullptr) {
        const auto* base = reinterpret_cast<const volatile std::uint8_t*>(infos);
        Value(14, f, 0, "0x%08X", ReadStableUnaligned32(base + 18));
        Value(14, f, 1, "0x%-3.3s", Flag(CBrzToolBox::S_ReadStableTo_8(base + 26)));
        Value(15, f, 0, "0x%02X", CBrzToolBox::S_ReadStableTo_8(base + 27));
        Value(15, f, 1, "%s", CBrzToolBox::S_ReadStableTo_8(base + 28) != 0 ? " OK" : "BAD");
    }
    Value(14, f, 2, "0x%04X", b.U16(43));
    Value(15, f, 2, "%3.3s", Flag(b.U8(54)));
    Value(15, f, 3, "%-3.3s", b.U8(59) != 0 ? " OK" : "BAD");
    Value(15, f, 4, "%-5.5s", b.U8(8) != 0 ? "59.94" : "50");
    Value(16, f, 0, "0x%02X", b.U8(28));
    Value(16, f, 1, "0x%02X", b.U8(29));
    Value(17, f, 0, "0x%02X", b.U8(30));
    Value(17, f, 1, "0x%02X", b.U8(31));
    // The bandwidths and the packet time are stored in hundredths: 12345 is shown as 123.45.
    Value(18, f, 0, "%6.2f", b.U32(712) / 100.0);
    Value(18, f, 1, "%3d", b.U8(716));
    Value(19, f, 0, "%6.2f", b.U32(708) / 100.0);
    Value(20, f, 0, "%6.2f", b.U32(717) / 100.0);
    Value(21, f, 0, "%6.2f", b.U32(721) / 100.0);
    Value(22, f, 0, "%6.2f", b.U32(725) / 100.0);
    Value(22, f, 1, "%03d", static_cast<int>(b.U32(729)));
    // These offsets follow the layout ReadTiming uses, with minimum at 885, maximum at 893, mean
    // at 901 and count at 885 + 48 = 933. The times are only divided by 1000 here, without the
    // tick conversion.
    Value(23, f, 0, "%6.2f", static_cast<double>(b.U64(885)) / 1000.0);
    Value(23, f, 1, "%6.2f", static_cast<double>(b.U64(901)) / 1000.0);
    Value(23, f, 2, "%6.2f", static_cast<double>(b.U64(893)) / 1000.0);
    Value(23, f, 3, "%010d", static_cast<int>(static_cast<std::uint32_t>(b.U64(933))));
    Value(24, f, 0, "%3.3s", Flag(b.U8(45)));
    Value(24, f, 1, "%3.3s", Flag(b.U8(47)));
    Value(24, f, 2, "%3.3s", Flag(b.U8(46)));
    Value(25, f, 0, "0x%08X", b.U32(48));
    Value(25, f, 1, "0x%04X", b.U16(52));
}

void DrawPage1()
{
    const CDebugBlockReader b = Block();
    const char* const* f = Page1;
    auto count = [&b](unsigned offset) { return static_cast<int>(b.U32(offset)); };
    // Line r holds the block offsets of the counters on screen row 3 + r, from left to right. A 0
    // ends the line early; it can serve as the end mark because offset 0 is the page number and
    // never a counter.
    const unsigned rows[10][4] = {{733, 793, 0, 0},   {737, 785, 0, 0},   {761, 765, 0, 0}, {769, 773, 0, 0},
                                  {777, 781, 0, 0},   {741, 829, 833, 0}, {745, 861, 0, 0}, {749, 865, 0, 0},
                                  {753, 837, 841, 845}, {757, 849, 853, 857}};
    for (int r = 0; r < 10; ++r)
        for (unsigned k = 0; k < 4 && rows[r][k] != 0; ++k)
            Value(3 + r, f, k, "%03d", count(rows[r][k]));
    // The stored values are 64 bits wide but the places have eight hexadecimal digits, so only the
    // low 32 bits are shown.
    Value(3, f, 2, "0x%08X", static_cast<std::uint32_t>(b.U64(797)));
    Value(3, f, 3, "0x%08X", static_cast<std::uint32_t>(b.U64(805)));
    Value(4, f, 2, "0x%08X", static_cast<std::uint32_t>(b.U64(813)));
    Value(4, f, 3, "0x%08X", static_cast<std::uint32_t>(b.U64(821)));
    Value(5, f, 2, "0x%08X", b.U32(55));
    Value(15, f, 0, "%6.2f", 0.0);
    Value(15, f, 1, "%6.2f", 0.0);
    Value(15, f, 2, "%6.2f", 0.0);
    Value(15, f, 3, "%010d", 0);
    // The global IRQ timing shares row 18 with source 0's record, which is
    // drawn over it.
    Value(18, f, 4, "0x%02X", static_cast<unsigned>(b.U32(1902) & 0xFF));
    // Records are 64 bytes apart and each source has its own row: source 3 is read at 1914 + 192 =
    // 2106 and drawn on row 21. ReadTiming already gives microseconds, the unit named in the
    // heading, so nothing more is scaled.
    for (unsigned s = 0; s < 8; ++s) {
        const Timing t = ReadTiming(1914 + 64 * s);
        const int row = 18 + static_cast<int>(s);
        Value(row, f, 0, "%010d", static_cast<int>(static_cast<std::uint32_t>(t.Min)));
        Value(row, f, 1, "%010d", static_cast<int>(static_cast<std::uint32_t>(t.Mean)));
        Value(row, f, 2, "%010d", static_cast<int>(static_cast<std::uint32_t>(t.Max)));
        Value(row, f, 3, "%012d", static_cast<int>(static_cast<std::uint32_t>(t.Count)));
    }
}

void DrawTopology(unsigned page)
{
    const CDebugBlockReader b = Block();
    CScreen& screen = CScreen::getInstance();
    screen.virtualScreenOn();
    // The number of boxes can change between refreshes without a page change, so the area is wiped
    // each time; otherwise boxes of machines that have left the ring would stay.
    screen.clear(3, 1, 25, 80);
    std::uint32_t machines = b.U32(60);
    // The table runs from 64 to 64 + 8 * 32 = 320, where the discover table of page 4 begins. A
    // larger count would make page 3 read discover entries as machines.
    if (machines > 32)
        machines = 32; // the ring table holds 32 machines
    const unsigned first = page * 28 - 55; // 1 on page 2, 29 on page 3
    const std::uint8_t attribute = static_cast<std::uint8_t>(CScreen::color(3, 0));
    for (unsigned k = first, slot = 0; k <= machines && slot < 28; ++k, ++slot) {
        // Boxes stand four to a row, 19 columns and 3 rows apart, and 28 of them fill rows 3 to
        // 23. Slot 5 gives top 6 and left 20, so its box covers rows 6 to 8 and columns 20 to 36.
        const short top = static_cast<short>(3 + 3 * (slot / 4));
        const short left = static_cast<short>(1 + 19 * (slot % 4));
        screen.box(top, left, static_cast<short>(top + 2), static_cast<short>(left + 16), attribute, false, false);
        const unsigned entry = 64 + 8 * (k - 1);
        // The entry has the ring number first and the serial number at +4. The serial is stored in
        // tens, so 1234 is shown as 012340.
        ConioAt(top + 1, left + 1, "SN %06d (%02d)", static_cast<int>(b.U32(entry + 4) * 10u),
           static_cast<int>(b.U32(entry)));
        // The last machine has nothing after it, so no connector is drawn.
        if (k == machines)
            continue;
        // Within a row the link fills the two columns between neighbouring boxes. After the fourth
        // box it runs down column 79 to the middle of the next row instead, except at slot 27,
        // which has no row below it on this page.
        if (slot % 4 != 3)
            screen.line(static_cast<short>(top + 1), static_cast<short>(left + 17), static_cast<short>(top + 1),
                        static_cast<short>(left + 18), attribute, false, false);
        else if (slot + 1 < 28)
            screen.line(static_cast<short>(top + 1), 79, static_cast<short>(top + 4), 79, attribute, false, false);
    }
    screen.virtualScreenOff();
}

void DrawPage4()
{
    const CDebugBlockReader b = Block();
    for (unsigned e = 0; e < 32; ++e) {
        // Entries are 12 bytes long: 0 to 15 go to the left half and 16 to 31 to the right half of
        // the same rows. The two 16-bit fields are printed in swapped order, +6 before +4, to
        // match the heading, where the previous ID comes before the ID.
        const unsigned o = 320 + 12 * e;
        const int row = 5 + static_cast<int>(e % 16);
        const int column = e < 16 ? 4 : 43;
        ConioAt(row, column, "0x%08X 0x%04X 0x%04X 0x%08X", b.U32(o), b.U16(o + 6), b.U16(o + 4), b.U32(o + 8));
    }
    ConioAt(22, 16, "0x%08X", b.U32(704));
    ConioAt(22, 34, "%-3.3s", b.U8(59) != 0 ? " OK" : "BAD");
}

void DrawPage5()
{
    // Draws one row from a timing record. ReadTiming returns microseconds and this page is in
    // milliseconds, hence the division by 1000: 2500 is shown as 2.50.
    auto step = [](int row, unsigned offset) {
        const Timing t = ReadTiming(offset);
        ConioAt(row, 41, "%6.2f", static_cast<float>(t.Min) / 1000.0f);
        ConioAt(row, 49, "%6.2f", static_cast<float>(t.Mean) / 1000.0f);
        ConioAt(row, 57, "%6.2f", static_cast<float>(t.Max) / 1000.0f);
        ConioAt(row, 65, "%010d", static_cast<int>(static_cast<std::uint32_t>(t.Count)));
    };
    // The nine receptor records end at 950 + 64 * 9 = 1526, exactly where the five transmitter
    // records start, so a step added to the first table would run into the second.
    for (unsigned i = 0; i < 9; ++i)
        step(5 + static_cast<int>(i), 950 + 64 * i);
    for (unsigned i = 0; i < 5; ++i)
        step(16 + static_cast<int>(i), 1526 + 64 * i);
    ConioAt(24, 20, "%3.3s", Flag(Block().U8(941)));
}
} // namespace

// Converts a tick count with a frequency in ticks per second and drops the fraction: 1500 ticks at
// 1000000000 give 1. A frequency of 0, as in a block that has not been filled yet, gives 0 instead
// of a division by zero.
std::uint64_t SdtiTicksToMicroseconds(std::uint64_t ticks, std::uint64_t frequency)
{
    if (frequency == 0)
        return 0;
    // The product needs 128 bits, because ticks times 1000000 passes 64 bits from about 1.8e13
    // ticks on.
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * 1000000u;
    return static_cast<std::uint64_t>(product / frequency);
}

namespace {
// One step of a chunk exchange; the first step clears the first `clear`
// bytes of the buffer in, so no block left from another screen is taken.
void ChunkStep(std::uint8_t* record, unsigned size, bool& first, unsigned clear, std::uint8_t* from, std::uint8_t* to)
{
    // Without both buffers the step is skipped and the record keeps its last content. The first
    // flag is left as it was, so the clearing still happens once the buffers exist.
    if (from == nullptr || to == nullptr)
        return;
    if (first) {
        first = false;
        std::memset(from, 0, clear);
    }
    // The exchange object lives for this one call, so nothing held in the object itself lasts
    // until the next refresh. The caller has to pass the same record each time.
    CDebugChunkExchange(record, size).Handle(from, to);
}
} // namespace

void ReadDataFromUcForPg24(std::uint8_t* from, std::uint8_t* to)
{
    ChunkStep(GL_SdtiDbg_X, SDTI_DEBUG_BLOCK_SIZE, S_Init_B, UCODE_DEBUG_BUFFER_IN_SIZE, from, to);
}

// One refresh of the first screen: take a step of the exchange, redraw the frame if needed, then
// draw the values. The page comes from the received block, so a key that asks for another page
// shows its effect only once a block with the new number has arrived.
void Scrn24(const volatile SDTI_INFOS* infos, std::uint8_t* from, std::uint8_t* to, std::uint8_t repaint)
{
    ReadDataFromUcForPg24(from, to);
    const std::uint8_t page = GL_SdtiDbg_X[0];
    // Clearing comes before the frame and the frame before the values, since the values are
    // written into the frame's placeholders. When the page is unchanged only the values are
    // rewritten.
    if (repaint != 0 || page != S_Page_U8) {
        textattr(15);
        clrscr();
        textattr(3);
        DrawFrame(page);
    }
    S_Page_U8 = page;
    switch (page) {
    case 0: DrawPage0(infos); break;
    case 1: DrawPage1(); break;
    case 2:
    case 3: DrawTopology(page); break;
    case 4: DrawPage4(); break;
    case 5: DrawPage5(); break;
    default: break;
    }
}

// Puts both the first screen and the SDTI user screen back to their state before the first
// exchange, so the next step of each clears the incoming buffer again. Members such as the scroll
// position and the transfer record are not touched.
void CUCodeDebugScreenSDTI::ResetStatics()
{
    S_Page_U8 = 0;
    S_Init_B = true;
    std::memset(GL_SdtiDbg_X, 0, sizeof GL_SdtiDbg_X);
    S_UserPage_U8 = 0;
    S_UserInit_B = true;
    std::memset(S_SdtiUser_X, 0, sizeof S_SdtiUser_X);
}

void CUCodeDebugScreenSDTI::V_Refresh(int full)
{
    Scrn24(m_pInfos, S_mpDebugInfosFromWZ_U8, S_mpDebugInfosToWZ_U8, full ? 1 : 0);
}

void CUCodeDebugScreenSDTI::V_Key(unsigned key) { PutOutWord(0, key); }

// ---- SDTI user ----------------------------------------------------------

namespace {
// Entry e names the 64-byte profiling record at 189 + 64 * e of the user record, so the order must
// not change on its own. UserValues stops at index 21, the last name.
const char* const ProfilerNames[22] = {
    "PcToHbuf::Process",        "PcToHbuf::OnTrfDone",      "PcToHbuf::RequestTrf",    "PcToHbuf::IsTfDone",
    "PcToHbuf::GetHbufDataSize", "HbufToPc::Process",       "HbufToPc::OnTrfDone",     "Watchdog::Process",
    "Watchdog::BgTask",         "SdtiUser::TimeCritical",   "SdtiUser::ProcessTrf",    "SdtiUser::ProcessMsg",
    "SdtiUser::OnMsgReceived",  "SdtiUser::ProcessInMsg",   "SdtiUser::ReportMsgToUser", "SdtiUser::ReportUserMsg",
    "SdtiUser::OnRemoteDataRdy", "SdtiUser::OnInTrfDone",   "SdtiUser::OnLoadDataToHbf", "SdtiUser::OnReleaseHbuf",
    "SdtiUser::ProcessInTrf",   "SdtiUser::ProcessOutTrf"};

CDebugBlockReader User() { return CDebugBlockReader(S_SdtiUser_X, SDTI_USER_RECORD_SIZE); }

void UserFrame(unsigned page)
{
    char line[81];
    switch (page) {
    case 0: {
        // Only the first 18 entries are printed. The six null ones stand for rows 20 to 25, which
        // the loop below builds as the broadcast grid.
        const char* const rows[24] = {
            "                       ---------- Transfers ----------                          ",
            "IN  : State 0xXX Pending 0xXXXXXXXX Cmd 0xXX Src 0xXX Dst 0xXX ReqId 0xXXXX     ",
            "OUT : State 0xXX Pending 0xXXXXXXXX Cmd 0xXX Src 0xXX Dst 0xXX ReqId 0xXXXX     ",
            "",
            "                       ---------- Watchdog ----------                           ",
            "Status 0xXX - Info Server 0xXXXX - Timer 0xXXXX - Trigged 0xXX - Shutdown 0xXX  ",
            "",
            "                       --------- PC to HBUF ---------                           ",
            "State 0xXX - HBUF 0xXXXXXXXXXX/0xXXXXXXXXXX - Size 0xXXXXXXXX-COMRAM 0xXXXXXXXX ",
            "Full  0xXX",
            "                       --------- HBUF to PC ---------                           ",
            "State 0xXX - HBUF 0xXXXXXXXXXX/0xXXXXXXXXXX - Page 0xXXXX/0xXXXXXXXX - OFR 0xXX ",
            "",
            "                       ------------ Misc ------------                           ",
            "In FIFO R : 0xXX - W : 0xXX (XX/XX)  Out FIFO R : 0xXX - W : 0xXX (XX/XX)       ",
            "Nb Msg to report 0xXXXXXXXX - Lost broadcast 0xXXXXXXXX",
            "",
            "                           Last Received broadcast                              ",
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        for (int r = 0; r < 18; ++r)
            ConioAt(2 + r, 1, "%-80.80s", rows[r]);
        // The grid is numbered down the columns, and each cell is 16 characters wide, so five
        // cells give 80 characters and just fit the 81-byte line with its terminator.
        for (int r = 0; r < 6; ++r) {
            int n = 0;
            for (int c = 0; c < 5; ++c)
                n += std::snprintf(line + n, sizeof line - n, "%02d : 0xXXXXXXXX ", c * 6 + r + 1);
            ConioAt(20 + r, 1, "%-80.80s", line);
        }
        break;
    }
    case 1:
        ConioAt(2, 1, "%s", "                        ---------- Messages ----------                          ");
        ConioAt(3, 1, "%s", "##   Src  Dst  Cmd  ReqId  ##   Src  Dst  Cmd  ReqId  ##   Src  Dst  Cmd  ReqId ");
        // The 66 messages run down three columns of 22, so row 4 carries the numbers 1, 23 and 45.
        for (int r = 4; r <= 25; ++r)
            ConioAt(r, 1, "%02d: 0xXX 0xXX 0xXX 0xXXXX  %02d: 0xXX 0xXX 0xXX 0xXXXX  %02d: 0xXX 0xXX 0xXX 0xXXXX ", r - 3,
               r + 19, r + 41);
        break;
    case 2:
        ConioAt(2, 1, "%s", "             ---------- Timings (Profiler : CLASSICAL) ----------               ");
        ConioAt(3, 1, "%s", "                            Min (us)    Mean (us)    Max (us)        Hits       ");
        ConioAt(4, 1, "%s", "XXXXXXXXXXXXXXXXXXXXXXXXX  0000000000  0000000000  000000000000  000000000000   ");
        for (int r = 5; r <= 24; ++r)
            ConioAt(r, 1, "%80s", "");
        ConioAt(25, 1, "%-80.80s", " o : Change profiler - i : scroll down");
        break;
    default: break;
    }
}

// Writes the values of the page at fixed columns that match the text of UserFrame, without the
// placeholder search used by the first screen. A change to that text means counting the columns
// here again.
void UserValues(unsigned page, unsigned scroll)
{
    const CDebugBlockReader u = User();
    switch (page) {
    case 0: {
        // The IN and OUT transfers share one layout, at offsets 1 and 66. Its fields are printed
        // in the order of the labels and not of memory: command at +9, then source at +6 and
        // destination at +5.
        for (int side = 0; side < 2; ++side) {
            const unsigned o = side == 0 ? 1 : 66;
            const int row = 3 + side;
            ConioAt(row, 13, "0x%02X", u.U8(o));
            ConioAt(row, 26, "0x%08X", u.U32(o + 1));
            ConioAt(row, 41, "0x%02X", u.U8(o + 9));
            ConioAt(row, 50, "0x%02X", u.U8(o + 6));
            ConioAt(row, 59, "0x%02X", u.U8(o + 5));
            ConioAt(row, 70, "0x%04X", u.U16(o + 7));
        }
        ConioAt(7, 8, "0x%02X", u.U8(131));
        ConioAt(7, 27, "0x%04X", u.U16(132));
        ConioAt(7, 42, "0x%04X", u.U16(134));
        ConioAt(7, 59, "0x%02X", u.U8(136));
        ConioAt(7, 75, "0x%02X", u.U8(137));
        ConioAt(10, 7, "0x%02X", u.U8(138));
        ConioAt(10, 19, "0x%010llX", static_cast<unsigned long long>(u.U64(139)));
        ConioAt(10, 32, "0x%010llX", static_cast<unsigned long long>(u.U64(147)));
        ConioAt(10, 52, "0x%08X", u.U32(155));
        ConioAt(10, 70, "0x%08X", u.U32(159));
        ConioAt(11, 7, "0x%02X", u.U8(163));
        ConioAt(13, 7, "0x%02X", u.U8(164));
        ConioAt(13, 19, "0x%010llX", static_cast<unsigned long long>(u.U64(179)));
        ConioAt(13, 32, "0x%010llX", static_cast<unsigned long long>(u.U64(167)));
        ConioAt(13, 52, "0x%04X", u.U16(165));
        ConioAt(13, 59, "0x%08X", u.U32(175));
        ConioAt(13, 76, "0x%02X", u.U8(187));
        ConioAt(16, 13, "0x%02X", u.U8(2098));
        ConioAt(16, 24, "0x%02X", u.U8(2097));
        ConioAt(16, 30, "%02d", u.U8(2099));
        ConioAt(16, 33, "%02d", u.U8(2100));
        ConioAt(16, 51, "0x%02X", u.U8(2102));
        ConioAt(16, 62, "0x%02X", u.U8(2101));
        ConioAt(16, 68, "%02d", u.U8(2103));
        ConioAt(16, 71, "%02d", u.U8(2104));
        ConioAt(17, 18, "0x%08X", u.U32(2105));
        ConioAt(17, 46, "0x%08X", u.U32(2109));
        // Word n goes to row 20 + n % 6 and to the column of group n / 6, which follows the grid
        // in UserFrame. Word 7 is read at 2273 and lands on row 21, column 22, after the label 08.
        for (unsigned n = 0; n < 30; ++n)
            ConioAt(20 + static_cast<int>(n % 6), 6 + 16 * static_cast<int>(n / 6), "0x%08X", u.U32(2245 + 4 * n));
        break;
    }
    case 1:
        for (unsigned m = 0; m < 66; ++m) {
            const unsigned o = 1597 + 5 * m;
            const int row = 4 + static_cast<int>(m % 22);
            const int column = m / 22 == 0 ? 5 : (m / 22 == 1 ? 32 : 59);
            // A request ID of 0 marks an unused entry. It is overwritten with 21 blanks, the exact
            // width of a printed message, so that an earlier one disappears.
            if (u.U16(o + 3) == 0)
                ConioAt(row, column, "%21s", "");
            else
                ConioAt(row, column, "0x%02X 0x%02X 0x%02X 0x%04X", u.U8(o), u.U8(o + 1), u.U8(o + 2), u.U16(o + 3));
        }
        break;
    case 2: {
        static const char* const Kinds[3] = {"     NONE", " OS AWARE", "CLASSICAL"};
        const std::uint8_t kind = u.U8(188);
        ConioAt(2, 45, "%9.9s", kind < 3 ? Kinds[kind] : "?????????");
        for (int row = 4; row <= 23; ++row) {
            // Each scroll position shows 20 entries: position 0 shows 0 to 19 and position 1 shows
            // 20 and 21. Scrolling does not redraw the frame, so rows beyond entry 21 are blanked
            // here; the check also keeps the name table and the records within bounds.
            const unsigned e = scroll * 20 + static_cast<unsigned>(row - 4);
            if (e > 21) {
                ConioAt(row, 1, "%80s", "");
                continue;
            }
            const unsigned o = 189 + 64 * e;
            // The hits are at +56, with minimum at +8, maximum at +16 and mean at +24, and the
            // mean is printed before the maximum. With no hits all the times are shown as 0,
            // whatever the record holds.
            const std::uint64_t hits = u.U64(o + 56);
            ConioAt(row, 1, "%25.25s", ProfilerNames[e]);
            gotoxy(28, row);
            char text[64];
            std::snprintf(text, sizeof text, "%10.10lld  %10.10lld  %12.12lld  %12.12lld",
                          static_cast<long long>(hits ? u.U64(o + 8) : 0), static_cast<long long>(hits ? u.U64(o + 24) : 0),
                          static_cast<long long>(hits ? u.U64(o + 16) : 0), static_cast<long long>(hits));
            cprintf("%s", text);
        }
        break;
    }
    default: break;
    }
}
} // namespace

const std::uint8_t* CUCodeDebugScreenSDTIUser::Record() { return S_SdtiUser_X; }
void CUCodeDebugScreenSDTIUser::ResetStatics() { CUCodeDebugScreenSDTI::ResetStatics(); }

void CUCodeDebugScreenSDTIUser::ReadDataFromUcode(std::uint8_t* from, std::uint8_t* to)
{
    ChunkStep(S_SdtiUser_X, SDTI_USER_RECORD_SIZE, S_UserInit_B, UCODE_DEBUG_BUFFER_IN_SIZE, from, to);
}

// Works like Scrn24 but on the user record and its own last page: exchange step, frame on a full
// repaint or page change, then values. The scroll position matters only to the profiler page.
void CUCodeDebugScreenSDTIUser::DisplayScreen(std::uint8_t* from, std::uint8_t* to, int full)
{
    ReadDataFromUcode(from, to);
    const std::uint8_t page = S_SdtiUser_X[0];
    if (full || page != S_UserPage_U8) {
        textattr(15);
        clrscr();
        textattr(3);
        UserFrame(page);
    }
    S_UserPage_U8 = page;
    UserValues(page, m_Scroll);
}

void CUCodeDebugScreenSDTIUser::V_Refresh(int full)
{
    DisplayScreen(S_mpDebugInfosFromWZ_U8, S_mpDebugInfosToWZ_U8, full);
}

void CUCodeDebugScreenSDTIUser::V_Key(unsigned key)
{
    // Flips between the two halves of the profiler list, 0 and 1, so a second press returns to the
    // top. The key is still sent on like any other.
    if (key == 'i')
        m_Scroll ^= 1u;
    PutOutWord(0, key);
}

// ---- SDTI transfers -----------------------------------------------------

void CUCodeDebugScreenSdtiTransfers::ReadDataFromUc(std::uint8_t* from, std::uint8_t* to)
{
    // The record and the first-step flag belong to the object, so each instance makes its own
    // first step and ResetStatics has no effect on them. Only the first 32 bytes of the incoming
    // buffer are cleared here.
    ChunkStep(m_Record, SDTI_TRANSFER_RECORD_SIZE, m_Init, 32, from, to);
}

// This screen has a single page, so its titles are simply rewritten at each refresh and only a
// full refresh clears the screen. Leftovers from longer lists are removed by printing blanks over
// them.
void CUCodeDebugScreenSdtiTransfers::V_Refresh(int full)
{
    ReadDataFromUc(S_mpDebugInfosFromWZ_U8, S_mpDebugInfosToWZ_U8);
    const CDebugBlockReader r(m_Record, SDTI_TRANSFER_RECORD_SIZE);
    if (full) {
        textattr(15);
        clrscr();
    }
    textattr(3);
    ConioAt(2, 1, "%s", "Topology");
    textattr(15);
    gotoxy(1, 4);
    const std::uint32_t nodes = r.U32(524);
    const bool valid = r.U8(784) != 0;
    // Cells follow one another from row 4 without repositioning, so their width has to stay
    // constant: 12 characters for the node and 7 for the link make 19, the same as a blank cell.
    // The loop limit of 32 also bounds a larger node count, and the node table ends at 528 + 256 =
    // 784, where the valid flag lies.
    for (unsigned i = 0; i < 32; ++i) {
        if (i < nodes && valid) {
            const unsigned o = 528 + 8 * i;
            textattr(15);
            cprintf("%06d (%2d) ", static_cast<int>(r.U32(o + 4)), static_cast<int>(r.U32(o)));
            const std::uint8_t link = r.U8(492 + i);
            // The link value picks the colour: white for 0, green for 1 to 3, yellow for 4 to 6
            // and red from 7 up.
            textattr(link == 0 ? 15 : link <= 3 ? 2 : link <= 6 ? 14 : 4);
            cprintf("-x%02d-> ", link);
        } else if (i == 0 && !valid) {
            textattr(15);
            cprintf("%-19s", "Invalid network topology");
        } else {
            textattr(15);
            cprintf("%19s", "");
        }
    }
    textattr(3);
    ConioAt(13, 1, "Pending Transfers (%d - Max %d)         ", static_cast<int>(r.U32(4)), static_cast<int>(r.U32(0)));
    textattr(15);
    const std::uint32_t listed = r.U32(8);
    // Transfers 22 to 29 would fall below row 25: the list shows 0 to 21.
    for (unsigned k = 0; k < 30; ++k) {
        // Transfers fill two columns, left then right: number 5 goes to row 17, column 37. Row 26
        // would be reached at number 22, which ends the loop.
        const int row = 15 + static_cast<int>(k / 2);
        if (row > 25)
            break;
        const int column = k % 2 == 0 ? 1 : 37;
        // Places past the listed count are blanked at every refresh, so transfers that have
        // finished do not stay on the screen.
        if (k >= listed) {
            ConioAt(row, column, "%35s", "");
            continue;
        }
        const unsigned o = 12 + 16 * k;
        ConioAt(row, column, "%02d x %06d -> %06d %s      ", static_cast<int>(r.U32(o)), static_cast<int>(r.U32(o + 4)),
           static_cast<int>(r.U32(o + 8)), r.U8(o + 12) != 0 ? "Critical" : "Non Crit");
    }
}

void CUCodeDebugScreenSdtiTransfers::V_Key(unsigned key) { PutOutWord(0, key); }
