/*
 * Draws the pages of a player debug screen out of a binary debug block. V_Refresh gets the page
 * from TakePage, prints the fixed labels when a page starts from scratch, then prints values read
 * at fixed byte offsets through DebugIn(), so label texts and value columns have to be changed
 * together. The meaning of an offset depends on the page: 143 is the priority on page 0 and the
 * number of channels on page 2. Pages 2 and 3 redraw most labels with their values, because their
 * number of rows depends on the data. V_Key moves two scroll offsets, which pages 4, 7 and 9 apply
 * at their next refresh.
 */
#include "UCodeDebugScreenPlayer.h"

#include <algorithm>
#include <cstdio>

namespace {
// Turns the state byte of the block into text for pages 0 and 1. The longest name has 26
// characters, which is the width both pages reserve for it.
const char* StateName(std::uint8_t state)
{
    static const char* const Names[14] = {"Off",
                                          "Unknown",
                                          "Waiting for query response",
                                          "Query done",
                                          "Query failed",
                                          "Opening",
                                          "Waiting for open",
                                          "Waiting for open LG",
                                          "Open done",
                                          "Calculate Setpoint",
                                          "Waiting for first seek",
                                          "Waiting for seek",
                                          "Ready",
                                          "Shutting down"};
    // The byte comes straight from the block, so it is checked before it indexes the table: 14 and
    // above give the same text as state 1.
    return state < 14 ? Names[state] : "Unknown";
}

// Page 1 knows fewer states.
const char* ShortStateName(std::uint8_t state)
{
    // States 9 and 13 have a name in the table but are hidden here. State 12, "Ready", is the
    // highest one passed on to StateName.
    if (state == 1 || state == 9 || state > 12)
        return "Unknown";
    return StateName(state);
}

// Returns either a literal or `text` filled with the hex value, so the result is valid only as
// long as the caller's buffer, which must hold at least 8 bytes. TimecodeBlock prints each result
// before it hands the same buffer in again.
const char* RegenSource(std::uint8_t value, char* text)
{
    static const char* const Names[4] = {"None", "Clip", "PLst", "User"};
    if (value < 4)
        return Names[value];
    std::snprintf(text, 8, "0x%02X", value);
    return text;
}

// Works like RegenSource, with one more known value: 4 gives "Zero", 5 gives "0x05".
const char* RegenMode(std::uint8_t value, char* text)
{
    // The names are padded to four characters, the length of the hex form as well, so a new value
    // covers the old one completely.
    static const char* const Names[5] = {"None", "In  ", "ToD ", "User", "Zero"};
    if (value < 5)
        return Names[value];
    std::snprintf(text, 8, "0x%02X", value);
    return text;
}

// The texts are nine characters wide, the distance between two entries in TransferRing. Type 3 and
// types above 10 give an empty text.
const char* TransferType(std::uint8_t type)
{
    switch (type) {
    case 0: return "Current  ";
    case 1: return "Previous ";
    case 2: return "PWFB+CFB ";
    case 4: return "P+C      ";
    case 5: return "PFast+C  ";
    case 6: return "P Fast   ";
    case 7: return "I Only   ";
    case 8: return "Skip B   ";
    case 9: return "Dec1stB  ";
    case 10: return "-------- ";
    default: return "";
    }
}

// Row labels of page 6, handed to its layout with the count 10, which matches the loop over
// records 0 to 9. The indentation shows which step belongs under which.
const char* const Page6Names[10] = {"RecPlay - Rec  ", "  Time critical", "  End RT       ", "RecPlay - Play ",
                                    "  Time critical", "    Process RT ", "    Rep. COMRAM", "  End RT       ",
                                    "  Physical RT  ", "  DSP RT       "};
// Row labels of page 7. Page 7 leaves out empty records but still passes the record number, so the
// order here has to follow the records in the block, not the rows on the screen.
const char* const Page7Names[20] = {"Play RT critical     ", " Critsect Enter      ", " Bounds command      ",
                                    " Priority command    ", " Speed command       ", " Step command        ",
                                    " Speed handling      ", " Jump sync           ", " Association         ",
                                    " Setpoint calculation", "   Get Reader bounds ", " Reading             ",
                                    "   Seek              ", "   Read              ", "Play RT post         ",
                                    " Playout XDCAM       ", " Playout HiRes       ", " Ph.Channels program.",
                                    " Timecodes           ", " Audio               "};
// Row labels of page 9. Their number, 13, is also the limit that RefreshPage9 applies to the first
// word of a record, so both change together.
const char* const Page9Names[13] = {" Add PGM Video    ", " Add PGM Audio    ", " Process Video PGM", " Process Anc   PGM",
                                    " Process Audio PGM", " Add REC Video    ", " Add REC Audio    ", " Process Video REC",
                                    " Process Anc   REC", " Process Audio REC", " Process Streaming", " Process Str PGM  ",
                                    " Process Str REC  "};

// Entries of a ring of 8 with `count` so far: the oldest shown first.
unsigned RingFirst(std::uint32_t count) { return count <= 8 ? 0 : count % 8; }
// Used together with RingFirst: a loop over RingShown entries reads (first + i) % 8. With a count
// of 5 it reads slots 0 to 4; with 11 the oldest is slot 11 % 8 = 3, and the order is 3 to 7, then
// 0 to 2. A count of 0 reads nothing.
unsigned RingShown(std::uint32_t count) { return count <= 8 ? count : 8; }
} // namespace

CUCodeDebugScreenPlayer::CUCodeDebugScreenPlayer() : CUCodeDebugScreenMedia(31) {}

// '+' and '-' move the text of page 4 sideways, Ctrl+Up and Ctrl+Down move the first record of
// pages 7 and 9. Nothing is drawn here; a new offset shows at the next refresh.
void CUCodeDebugScreenPlayer::V_Key(unsigned key)
{
    // Comes before the switch, so the scroll keys are put out as well as the keys the switch
    // ignores.
    PutOutWord(0, key);
    switch (key) {
    case '+': ++m_HorizontalScroll; break;
    case '-':
        if (m_HorizontalScroll > 0)
            --m_HorizontalScroll;
        break;
    case KeyCtrlUp:
        // The counter is unsigned: a decrement at 0 would wrap to a huge offset, and page 7 would
        // start beyond its last record and show nothing.
        if (m_VerticalScroll > 0)
            --m_VerticalScroll;
        break;
    // No upper limit is kept here, so the pages that use the offset have to cope: page 7 ends its
    // loop at record 20, page 9 limits the offset itself.
    case KeyCtrlDown: ++m_VerticalScroll; break;
    default: break;
    }
}

// Labels come first and values second, since many values are printed over placeholders in the
// label texts. On a refresh that is not from scratch the labels are taken to be on the screen
// still.
void CUCodeDebugScreenPlayer::V_Refresh(int full)
{
    std::uint8_t page = 0;
    bool scratch = false;
    // `page` and `scratch` are filled in by this call; when it returns false, nothing is drawn and
    // no member changes here.
    if (!TakePage(full, page, scratch))
        return;
    // Has to be set before a page is drawn: the timecode cells and the rate conversion on page 0
    // read it.
    m_Is60Hz = VideoIs60Hz();
    if (scratch) {
        switch (page) {
        case 0: BackgroundPage0(); break;
        case 1: BackgroundPage1(); break;
        case 2: BackgroundPage2(); break;
        case 3: BackgroundPage3(); break;
        case 4: BackgroundPage4(); break;
        case 5: BackgroundPage5(); break;
        case 6:
        case 7:
            BackgroundPage6();
            // Pages 6 and 7 share one background, and both start again at the first record when
            // drawn from scratch. Page 6 itself does not use the offset.
            m_VerticalScroll = 0;
            break;
        case 9: BackgroundPage9(); break;
        case 10: BackgroundPage10(); break;
        default: break;
        }
    }
    switch (page) {
    case 0: RefreshPage0(); break;
    case 1: RefreshPage1(); break;
    case 2: RefreshPage2(); break;
    case 3: RefreshPage3(); break;
    case 4: RefreshPage4(); break;
    case 5: RefreshPage5(); break;
    case 6: RefreshPage6(); break;
    case 7: RefreshPage7(); break;
    case 9: RefreshPage9(); break;
    // Page 10 ends up here: its table is drawn with the background, so it has no values of its own
    // to refresh.
    default: break;
    }
}

// ------------------------------------------------------------ common parts

void CUCodeDebugScreenPlayer::CodecBanner(bool debugForms)
{
    // Picks the title and its background colour from the codec type: 0 is Intra on 2, 2 is XDCAM
    // on 3, anything else is shown as a number on 4. The texts are all 29 characters long, like
    // the dashes the backgrounds print at the same place, so a change of codec leaves no remains.
    const CDebugBlockReader in = DebugIn();
    const std::uint32_t type = in.U32(13);
    // Page 4 passes false and so shows the plain title even when the debug byte is set.
    const bool debug = debugForms && in.U8(12) != 0;
    char text[40];
    unsigned background = 2;
    if (type == 0) {
        std::snprintf(text, sizeof text, "%s", debug ? "            Intra (Debug)    " : "            Intra            ");
    } else if (type == 2) {
        background = 3;
        std::snprintf(text, sizeof text, "%s", debug ? "            XDCAM (Debug)    " : "            XDCAM            ");
    } else {
        background = 4;
        // A type of 0xFFFFFFFF gets no debug mark. The mask keeps the number at two digits and the
        // title at its fixed width: type 0x105 is shown as 0x05.
        if (debug && type != 0xFFFFFFFFu)
            std::snprintf(text, sizeof text, "       ----- (0x%02X) (Debug)  ", type & 0xFF);
        else
            std::snprintf(text, sizeof text, "       ----- (0x%02X)          ", type & 0xFF);
    }
    Banner(2, 27, text, background);
}

void CUCodeDebugScreenPlayer::PlayerLine(unsigned column, bool running)
{
    // Leaves the value colours selected. RefreshPage0 and RefreshPage1 print right after this call
    // without choosing colours themselves, so the Values() call has to stay. Page 2 turns the
    // running field off because it uses row 4 for other contents.
    const CDebugBlockReader in = DebugIn();
    Values();
    LogicalNumber(3, column);
    if (running)
        PrintAt(4, 35, "%s", in.U8(8) != 0 ? "Yes" : "No ");
}

void CUCodeDebugScreenPlayer::MessageLine(unsigned row)
{
    // Room for 80 characters and the terminator. The print below pads to 80, so a shorter or empty
    // message wipes the one before it.
    char text[81];
    DebugIn().Text(62, 80, text, sizeof text);
    Values();
    PrintAt(row, 1, "%-80.80s", text);
}

// The six rows of timecodes of page 2 (layout A from column 1, layout C
// from column 5).
void CUCodeDebugScreenPlayer::TimecodeBlock(unsigned row, bool layoutA)
{
    // Prints the six label rows with dummy values first, then puts the real values over them. Both
    // layouts share the column numbers of layout A, and `shift` moves them for layout C.
    const CDebugBlockReader in = DebugIn();
    const unsigned shift = layoutA ? 0 : 4;
    const unsigned at = 1 + shift;
    // Layout A pads its rows to the full 80 columns and so clears what stood there. Layout C
    // starts at column 5, where 80 characters would run beyond the row.
    const char* width = layoutA ? "%-80s" : "%s";
    Labels();
    PrintAt(row, at, width,
            layoutA ? "   Regen VITC NONE Mode NONE   LTC NONE Mode NONE  Ref 0  Train 0"
                    : "   Regen VITC NONE Mode NONE   LTC NONE Mode NONE  Ref 0   Train 0");
    PrintAt(row + 1, at, width, "   AVITC 00:00:00:00.  ALTC  00:00:00:00.   Output");
    PrintAt(row + 2, at, width, "   AVITC 00:00:00:00.  ALTC  00:00:00:00.");
    PrintAt(row + 3, at, width, "    LTC  00:00:00:00.  TCTOD 00:00:00:00.   Offset TOD 0x00000000");
    PrintAt(row + 4, at, width, "   REFTC 00:00:00:00.  TCUSR 00:00:00:00.   Offset USR 0x00000000");
    PrintAt(row + 5, at, width, "   Regen Clip 00:00:00:00.  Regen PLst 00:00:00:00.");
    Values();
    // Two buffers are enough for four calls, because each text is printed before its buffer is
    // used again.
    char a[8], b[8];
    PrintAt(row, 15 + shift, "%s", RegenSource(in.U8(457), a));
    PrintAt(row, 25 + shift, "%s", RegenMode(in.U8(469), b));
    PrintAt(row, 36 + shift, "%s", RegenSource(in.U8(481), a));
    PrintAt(row, 46 + shift, "%s", RegenMode(in.U8(493), b));
    PrintAt(row, 56 + shift, "%d", in.U8(184));
    // The label of layout C has one more blank before "Train", so its digit stands at 66 + 4 = 70
    // and not at 65 + 4.
    PrintAt(row, (layoutA ? 65 : 70), "%d", in.U8(602));
    // Offsets of the left and right timecode for the four rows below the first. They do not rise
    // with the rows: the second pair starts at 607, the third at 603.
    const unsigned cells[4][2] = {{505, 553}, {607, 611}, {603, 619}, {615, 623}};
    for (unsigned i = 0; i < 4; ++i) {
        PrintAt(row + 1 + i, 10 + shift, "%s", TimecodeCell(in.U32(cells[i][0]), m_Is60Hz).c_str());
        PrintAt(row + 1 + i, 30 + shift, "%s", TimecodeCell(in.U32(cells[i][1]), m_Is60Hz).c_str());
    }
    // Left-aligned without leading zeros; the padding wipes the zeros of the placeholder. 0x1A
    // appears as "0x1A" followed by six blanks.
    PrintAt(row + 3, 56 + shift, "0x%-8X", in.U32(627));
    PrintAt(row + 4, 56 + shift, "0x%-8X", in.U32(631));
    PrintAt(row + 5, 15 + shift, "%s", TimecodeCell(in.U32(635), m_Is60Hz).c_str());
    PrintAt(row + 5, 40 + shift, "%s", TimecodeCell(in.U32(639), m_Is60Hz).c_str());
}

// Five rows: the decodes, then the decoder, field, CT and type of each
// transfer of the ring of `channel`.
void CUCodeDebugScreenPlayer::TransferRing(unsigned row, unsigned channel, bool first)
{
    // A ring takes 128 bytes: the transfer count at 0, the decode count at 4, eight transfer
    // entries of 14 bytes from 8 and eight decode bytes from 120. Transfers and decodes are
    // counted separately, so the two loops may show a different number of entries.
    const CDebugBlockReader in = DebugIn();
    // Channel 0 starts at 753 and channel 1 at 881. Byte 1009, read by RefreshLayoutA, comes right
    // after the second ring, so `channel` must be 0 or 1.
    const unsigned ring = 753 + 128 * channel;
    Labels();
    if (first) {
        PrintAt(row, 1, "Ch%d TFER: ", channel);
        PrintAt(row + 1, 1, "    DEC : ");
        PrintAt(row + 2, 1, " Fi(0x) : ");
        PrintAt(row + 3, 1, " CT(0x) : ");
        PrintAt(row + 4, 1, "   Type : ");
    } else {
        // The second ring stands on rows that may hold other contents when it is not shown, so its
        // labels are padded to clear the whole row.
        char label[16];
        std::snprintf(label, sizeof label, "Ch%u TFER:", channel);
        PrintAt(row, 1, "%-80s", label);
        PrintAt(row + 1, 1, "%-80s", "    DEC :");
        PrintAt(row + 2, 1, "%-80s", " Fi(0x) :");
        PrintAt(row + 3, 1, "%-80s", " CT(0x) :");
        PrintAt(row + 4, 1, "%-80s", "   Type :");
    }
    Values();
    const std::uint32_t decodes = in.U32(ring + 4);
    for (unsigned i = 0; i < RingShown(decodes); ++i) {
        const unsigned k = (RingFirst(decodes) + i) % 8;
        PrintAt(row, 10 + 9 * i, "%2.2d       ", in.U8(ring + 120 + k));
    }
    const std::uint32_t transfers = in.U32(ring);
    for (unsigned i = 0; i < RingShown(transfers); ++i) {
        const unsigned k = (RingFirst(transfers) + i) % 8;
        // Entry k of the ring. For channel 1 and k = 3 that is 881 + 8 + 42 = 931. Within it stand
        // a flag, the type, two decoder numbers, the field at 4, the CT at 8 and a 16-bit word at
        // 12 that sets the shift.
        const unsigned e = ring + 8 + 14 * k;
        const unsigned column = 10 + 9 * i;
        const std::uint8_t type = in.U8(e + 1);
        const std::uint8_t second = in.U8(e + 3);
        char decoder[16];
        // The second decoder counts only if the flag is set and its number is not 255; otherwise
        // dashes take its place, as in "07 (--)".
        if (in.U8(e) != 0 && second != 255)
            std::snprintf(decoder, sizeof decoder, "%2.2d (%2.2d)  ", in.U8(e + 2), second);
        else
            std::snprintf(decoder, sizeof decoder, "%2.2d (--)  ", in.U8(e + 2));
        // The eighth entry starts at column 10 + 63 = 73, which leaves 81 - 73 = 8 characters up
        // to column 80. For the entries before it the limit is 17 or more and cuts nothing here.
        PrintAt(row + 1, column, "%.*s", static_cast<int>(81 - column), decoder);
        const std::uint32_t field = in.U32(e + 4);
        // Dashes need both conditions: a type 10 entry with another field value still shows that
        // value in hex.
        if (field == 0xFFFFFFFFu && type == 10)
            PrintAt(row + 2, column, "%.*s", static_cast<int>(81 - column), "-------- ");
        else
            PrintAt(row + 2, column, "%.8x", field);
        // The modulo keeps the shift between 0 and 31, since shifting a 32-bit value by 32 or more
        // is undefined. A word of 20 gives (20 + 16) % 32 = 4, and a CT of 0x123 becomes 0x1230; a
        // word of 16 gives no shift.
        const unsigned shift = (in.U16(e + 12) + 16u) % 32u;
        const std::uint32_t ct = static_cast<std::uint32_t>(in.U32(e + 8) << shift);
        // The entries stand 9 columns apart; the last one is cut at the
        // screen's edge rather than run into the next row.
        char text[16];
        // The sign tells the two rings apart: minus for the one drawn first, plus for the other.
        std::snprintf(text, sizeof text, first ? "[-%.8x -]" : "[+%.8x +]", ct);
        PrintAt(row + 3, column, "%.*s", static_cast<int>(81 - column), text);
        PrintAt(row + 4, column, "%.*s", static_cast<int>(81 - column), TransferType(type));
    }
}

// ------------------------------------------------------------------ labels

void CUCodeDebugScreenPlayer::BackgroundPage0()
{
    // Entry i of both columns stands on row 3 + i, and RefreshPage0 prints its values by fixed row
    // numbers, so an entry added or moved here shifts labels against values. The last entry on the
    // left is empty because row 15 has a value only on the right.
    static const char* const Left[13] = {"Logical number", "Running",        "State",           "Priority",
                                         "Audio enabled",  "Audio only",     "Special mode",    "Interpol. mode",
                                         "Interpolator",   "Progressive",    "Phases (0=1F/2)", "In Live",
                                         ""};
    static const char* const Right[13] = {"Mute",
                                          "Physical E2E",
                                          "Down.Osd&GrafxOverlay",
                                          "Internal Rec Play mode",
                                          "Encoder enabled",
                                          "Encoder on down. enabled",
                                          "Association state",
                                          "Relative phase",
                                          "Horizontal phase",
                                          "Vertical phase",
                                          "TC parity error",
                                          "WTF",
                                          "Force Wall Color"};
    // A placeholder that CodecBanner replaces in the refresh that follows.
    Banner(2, 27, "            -----            ");
    Labels();
    for (unsigned i = 0; i < 13; ++i) {
        PrintAt(3 + i, 1, "%s", Left[i]);
        PrintAt(3 + i, 41, "%s", Right[i]);
    }
    PrintAt(16, 1, "Setpoint                                On air");
    PrintAt(17, 1, "Speed");
    PrintAt(18, 1, "Sequence bounds");
    PrintAt(19, 1, "TC ref. source                      TimePoint");
    PrintAt(20, 1, "Legacy TC");
    PrintAt(21, 1, "Analog LTC                                 Ub            Fl      Origin");
    PrintAt(22, 1, "Atc. VITC");
    PrintAt(23, 1, "Atc. LTC");
    PrintAt(24, 1, "Date TC ref.                               Date TC TOD");
}

void CUCodeDebugScreenPlayer::BackgroundPage1()
{
    static const char* const Rows[20] = {"Logical number                          State",
                                         "Running                               Ok Play",
                                         "Sequence Macro-Micro/Machine  Cur.                       Req.",
                                         "Type of bounds",
                                         "Readers Current - Previous",
                                         "          State",
                                         "          Field In-Out",
                                         "          Data  In-Out",
                                         "          Growing",
                                         "          On disk",
                                         "Consigne/Current speed",
                                         "         Instant speed",
                                         "Field  Audio consigne                                    Free",
                                         "       Audio diffusion                                   Freeze (Loc)",
                                         "       Video consigne                                    Freeze (Rem)",
                                         "       Video diffusion",
                                         "Sequence bounds",
                                         "User     bounds",
                                         "",
                                         ""};
    Banner(2, 27, "            -----            ");
    Labels();
    // The last two entries of the table are left out. Rows 21 and 22 get their "In" and "Out"
    // texts from RefreshPage1 together with the values.
    for (unsigned i = 0; i < 18; ++i)
        PrintAt(3 + i, 1, "%s", Rows[i]);
    PrintAt(23, 1, "Anticipated preload readers");
}

void CUCodeDebugScreenPlayer::BackgroundPage2()
{
    Banner(2, 27, "            -----            ");
    Labels();
    PrintAt(3, 1, "Logical number");
    PrintAt(4, 1, "Setpoint                                On air");
    // From row 5 on the contents depend on the codec and the channels, so RefreshPage2 prints
    // labels and values there itself.
    BlankFrom(5);
}

void CUCodeDebugScreenPlayer::BackgroundPage3()
{
    // Labels just the rows with a fixed place. The audio table from row 8 on comes with
    // RefreshPage3, as it exists only when there are audio groups.
    Banner(2, 27, "            -----            ");
    Labels();
    PrintAt(3, 1, "Logical number");
    PrintAt(4, 1, "Running");
    PrintAt(6, 1, "Setpoint                                On air");
}

void CUCodeDebugScreenPlayer::BackgroundPage4()
{
    Banner(2, 27, "            -----            ");
    Labels();
    // A heading is enough here: RefreshPage4 rewrites rows 4 to 25 in full each time.
    PrintAt(3, 32, "Command history");
}

void CUCodeDebugScreenPlayer::BackgroundPage5()
{
    Banner(2, 27, "          Streaming          ");
    Labels();
    PrintAt(3, 1, "Logical number");
    PrintAt(4, 1, "Running");
    PrintAt(5, 1, "IP address");
    PrintAt(6, 1, "CRC errors                 Overflow errors             Gen errors");
    PrintAt(7, 1, "Packet counter             Pause counter               Link status");
    PrintAt(8, 1, "Mac address");
}

// Serves page 7 too, whose columns start at nearly the same places.
void CUCodeDebugScreenPlayer::BackgroundPage6() { ProfilingLabels("         Profiling         ", true); }

void CUCodeDebugScreenPlayer::BackgroundPage9()
{
    ProfilingLabels("         Profiling of FPGA Streaming        ", true);
}

void CUCodeDebugScreenPlayer::BackgroundPage10() { StreamTable(26, 30); }

// ------------------------------------------------------------------ values

void CUCodeDebugScreenPlayer::RefreshPage0()
{
    // The row numbers follow the tables in BackgroundPage0. PlayerLine has to come before the
    // first value, because it selects the colours for the rest of the method.
    const CDebugBlockReader in = DebugIn();
    CodecBanner(true);
    PlayerLine();
    const std::uint8_t state = in.U8(9);
    PrintAt(5, 35, "0x%02X", state);
    // Right-aligned in columns 8 to 33, next to the hex value at 35. The padding lets a short name
    // cover a longer one.
    PrintAt(5, 8, "%26s", StateName(state));
    PrintAt(6, 35, "0x%02X", in.U8(143));
    PrintAt(7, 35, "0x%02X", in.U8(144));
    PrintAt(8, 35, "0x%02X", in.U8(145));
    const std::uint8_t mode = in.U8(146);
    PrintAt(9, 35, "0x%02X", mode);
    static const char* const Modes[4] = {"       Normal mode", "        Image mode", "        Movie mode",
                                         "Stop on frame mode"};
    if (mode < 4)
        PrintAt(9, 15, "%s", Modes[mode]);
    PrintAt(10, 35, "0x%02X", in.U8(147));
    // The sense is reversed: 0 is shown as "On", any other value as "Off".
    PrintAt(11, 35, "%s", in.U8(148) == 0 ? "On " : "Off");
    PrintAt(12, 35, "0x%02X", in.U8(149));
    PrintAt(13, 34, "%2d/%-2d", in.U8(150), in.U8(151));
    // Byte 160 matters only once byte 159 is set: 0 gives "No", set with 160 at 0 gives "Yes",
    // both set give "Delay".
    PrintAt(14, 35, "%s", in.U8(159) == 0 ? "No   " : in.U8(160) != 0 ? "Delay" : "Yes  ");
    for (unsigned i = 0; i < 6; ++i)
        PrintAt(3 + i, 70, "0x%02X", in.U8(152 + i));
    PrintAt(9, 70, "0x%02X", in.U8(158));
    PrintAt(10, 70, "0x%02X", in.U8(163));
    PrintAt(11, 70, "%-8d", in.U16(164));
    PrintAt(12, 70, "%-8d", in.U16(166));
    PrintAt(13, 70, "%-8d", static_cast<int>(in.U32(168)));
    const unsigned count = in.U16(10);
    const unsigned rate = m_Is60Hz ? 60 : 50;
    // Scales a count based on 60 to the video rate, rounding down: 30 stays 30 at 60 Hz and
    // becomes 30 * 50 / 60 = 25 at 50 Hz. Counts of 61 and above are shown as 0.
    PrintAt(14, 70, "%-8d", count >= 61 ? 0 : static_cast<int>(count * rate / 60));
    const std::uint8_t wall = in.U8(162);
    PrintAt(15, 70, "0x%02X %s", in.U8(161), wall == 0 ? "   " : wall == 1 ? "OFF" : "ON ");
    Fraction(16, 20, 50, 54, 58);
    Fraction(16, 48, 38, 42, 58);
    // The numerator is signed, the denominator is not: a raw 0xFFCE is shown as -50.
    PrintAt(17, 20, "%5d/%-5d", static_cast<std::int16_t>(in.U16(180)), in.U16(182));
    PrintAt(17, 41, "%s", in.U8(223) != 0 ? "UpConverted" : "           ");
    PrintAt(18, 20, "[0x%08X-0x%08X[", in.U32(172), in.U32(176));
    PrintAt(19, 20, "%d", in.U8(184));
    PrintAt(19, 47, "%s", TimePointText(in.U64(224)).c_str());
    PrintAt(20, 20, "0x%08X", in.U32(185));
    PrintAt(20, 31, "%s", TimecodeCell(in.U32(185), m_Is60Hz).c_str());
    // Three records of the same form, 10 bytes apart: the timecode, a 32-bit word at 4 and single
    // bytes at 8 and 9. They fill rows 21 to 23.
    const unsigned analog[3] = {189, 199, 209};
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned at = analog[i];
        PrintAt(21 + i, 20, "0x%08X", in.U32(at));
        PrintAt(21 + i, 31, "%s", TimecodeCell(in.U32(at), m_Is60Hz).c_str());
        PrintAt(21 + i, 47, "0x%08X", in.U32(at + 4));
        PrintAt(21 + i, 61, "0x%02X", in.U8(at + 8));
        PrintAt(21 + i, 73, "0x%02X", in.U8(at + 9));
    }
    PrintAt(24, 20, "0x%04X", in.U16(219));
    PrintAt(24, 61, "0x%04X", in.U16(221));
    // Row 25 repeats the two words of row 24, this time as dates, so the raw value and its reading
    // can be compared.
    PrintAt(25, 20, "%s", LocalDate(in.U16(219)).c_str());
    PrintAt(25, 61, "%s", LocalDate(in.U16(221)).c_str());
}

void CUCodeDebugScreenPlayer::RefreshPage1()
{
    const CDebugBlockReader in = DebugIn();
    // Prints a speed as a fraction and as a factor with one decimal. The numerator is a signed
    // 16-bit value at `at`, the denominator an unsigned one two bytes on.
    auto speed = [&](unsigned row, unsigned column, unsigned at, const char* tail) {
        const int numerator = static_cast<std::int16_t>(in.U16(at));
        const int denominator = in.U16(at + 2);
        int whole = 0, tenth = 0;
        // A denominator of 0 skips the division and shows 0.0x.
        if (denominator != 0) {
            const int t = numerator * 10 / denominator;
            whole = t / 10;
            // In C++ the remainder takes the sign of the dividend, so it is turned positive for
            // the decimal place: -3/2 gives t = -15, whole -1 and tenth 5, printed as -1.5x.
            tenth = t % 10 < 0 ? -(t % 10) : t % 10;
        }
        PrintAt(row, column, "%8d/%-4d:%5d.%01dx%s", numerator, denominator, whole, tenth, tail);
    };
    CodecBanner(true);
    PlayerLine();
    const std::uint8_t state = in.U8(9);
    PrintAt(3, 47, "0x%02X", state);
    PrintAt(3, 53, "%-26s", ShortStateName(state));
    PrintAt(4, 47, "0x%02X", in.U8(170));
    const std::uint8_t locked = in.U8(169);
    PrintAt(4, 60, "%s", locked == 1 ? "Locked on BI field" : locked == 2 ? "Locked on BI frame" : "                  ");
    // The current reader at 151 and the requested one at 160 have the same form: two 16-bit words
    // and a 32-bit one. Byte 159 between them belongs to the current reader.
    PrintAt(5, 35, "0x%04X-0x%04X/%02d %s", in.U16(151), in.U16(153), static_cast<int>(in.U32(155)),
            in.U8(159) != 0 ? "Train" : "     ");
    PrintAt(5, 63, "0x%04X-0x%04X/%02d", in.U16(160), in.U16(162), static_cast<int>(in.U32(164)));
    static const char* const Bounds[3] = {"Abs.   ", "Rel.IN ", "Rel.OUT"};
    const std::uint8_t bounds = in.U8(171);
    PrintAt(6, 35, "%s", bounds < 3 ? Bounds[bounds] : "Unknown");
    PrintAt(7, 35, "0x%08X - 0x%08X", in.U32(143), in.U32(147));
    PrintAt(8, 35, "0x%02X         0x%08X (%08X)->0x%08X", in.U8(282), in.U32(209), in.U32(217), in.U32(213));
    PrintAt(9, 35, "0x%08X - 0x%08X", in.U32(283), in.U32(287));
    PrintAt(10, 35, "0x%08X - 0x%08X", in.U32(291), in.U32(295));
    PrintAt(11, 35, "%c", in.U8(303) != 0 ? 'Y' : 'N');
    PrintAt(12, 35, "0x%08X", in.U32(304));
    // The three speeds lie four bytes apart, a numerator and a denominator each.
    speed(13, 34, 173, " ");
    speed(13, 59, 177, " ");
    speed(14, 34, 181, " ");
    Fraction(15, 35, 185, 189, 193);
    PrintAt(15, 71, "%d ", in.U8(221));
    Fraction(16, 35, 197, 201, 205);
    PrintAt(16, 71, "%-8d ", static_cast<int>(in.U32(17)));
    Fraction(17, 35, 222, 226, 230);
    PrintAt(17, 71, "%-8d ", static_cast<int>(in.U32(21)));
    Fraction(18, 35, 234, 238, 242);
    PrintAt(18, 58, "%-2d", in.U8(172));
    PrintAt(18, 61, "%-8d ", static_cast<int>(in.U32(299)));
    PrintAt(19, 35, "[0x%08X-0x%08X[", in.U32(246), in.U32(250));
    PrintAt(20, 35, "[0x%08X-0x%08X[ %9d", in.U32(254), in.U32(258), static_cast<int>(in.U32(278)));
    static const char* const InKinds[3] = {"Absolute", "Relative to File In", "Relative to File Out"};
    static const char* const OutKinds[4] = {"Absolute", "Relative to File Out", "Relative to File In",
                                            "Relative to calculated In"};
    const std::uint32_t inKind = in.U32(266), outKind = in.U32(274);
    PrintAt(21, 35, "In  0x%08X       ", in.U32(262));
    // Has to follow the print before it: that text starts at column 35 and with its trailing
    // blanks reaches column 55, so it would wipe the start of this one. Kinds of 3 and above share
    // the "no offset" text, which has exactly 29 characters.
    PrintAt(21, 50, "%-29s", inKind < 3 ? InKinds[inKind] : "Relative to File In no offset");
    PrintAt(22, 35, "Out 0x%08X", in.U32(270));
    PrintAt(22, 50, "%-30s", outKind < 4 ? OutKinds[outKind] : "Relative to File Out no offset");
    PrintAt(23, 35, "0x%08X - 0x%08X", in.U32(308), in.U32(312));
    // The two readers are stored interleaved, not one after the other: the first takes 316, 320
    // and 324, the second 318, 322 and 328. The next row does the same with the bytes 340 and 341
    // and the words 332 and 336.
    PrintAt(24, 35, "0x%04X-0x%04X/%02d   0x%04X-0x%04X/%02d", in.U16(316), in.U16(320), static_cast<int>(in.U32(324)),
            in.U16(318), in.U16(322), static_cast<int>(in.U32(328)));
    PrintAt(25, 35, "0x%02X - 0x%08X  0x%02X - 0x%08X", in.U8(340), in.U32(332), in.U8(341), in.U32(336));
}

void CUCodeDebugScreenPlayer::RefreshPage2()
{
    const CDebugBlockReader in = DebugIn();
    // The drawing below is bracketed by this call and VirtualScreenOff, so a return in between
    // would leave the virtual screen on.
    VirtualScreenOn();
    CodecBanner(true);
    // The running field is left out because row 4 belongs to the layouts, which print their own
    // contents there.
    PlayerLine(35, false);
    const std::uint8_t channels = in.U8(143);
    unsigned next;
    // XDCAM with at least one physical channel gets the decoder view. XDCAM without a channel gets
    // just the count and the message, other codecs get one block per channel.
    if (in.U32(13) == 2 && channels >= 1) {
        next = RefreshLayoutA();
    } else if (in.U32(13) == 2) {
        Labels();
        PrintAt(4, 1, "Number of physical video channels");
        Values();
        PrintAt(4, 35, "%d", channels);
        MessageLine(5);
        next = 6;
    } else {
        next = RefreshLayoutC();
    }
    Values();
    // The layouts differ in length and may change from one refresh to the next, so everything
    // below the last row written is cleared.
    BlankFrom(next);
    VirtualScreenOff();
}

// XDCAM with a physical channel: the decoder of the current channel. Returns
// the row after the last one written.
unsigned CUCodeDebugScreenPlayer::RefreshLayoutA()
{
    const CDebugBlockReader in = DebugIn();
    Labels();
    // Padded to 75 characters to cover the "Setpoint ... On air" label that the background puts on
    // this row.
    PrintAt(4, 1, "%-75s", "Physical channel");
    Values();
    PrintAt(4, 35, "%d", in.U8(717));
    PrintAt(4, 45, "%s", in.U8(715) != 0 ? "Inverted" : "        ");

    Labels();
    PrintAt(5, 1, "GOP Buffer:      ");
    std::uint8_t buffer;
    // With byte 656 set, the buffer number comes from 657 and its colour tells whether it equals
    // the one at 708: 14 if so, 15 if not. Otherwise the number at 708 is shown in the normal
    // value colours.
    if (in.U8(656) != 0) {
        buffer = in.U8(657);
        SetColor(buffer == in.U8(708) ? 14 : 15, 3);
    } else {
        buffer = in.U8(708);
        Values();
    }
    // The numbers 253 to 255 stand for special buffers. All the forms fill the six columns 12 to
    // 17, up to the next label.
    if (buffer == 254)
        PrintAt(5, 12, " User ");
    else if (buffer == 253)
        PrintAt(5, 12, " Black");
    else if (buffer == 255)
        PrintAt(5, 12, " Error");
    else
        PrintAt(5, 12, "   %3d", buffer);
    Labels();
    PrintAt(5, 18, " Field:             ");
    Values();
    PrintAt(5, 26, "0x%08X  ", in.U32(709));
    Labels();
    PrintAt(5, 37, "Parity:  ");
    Values();
    PrintAt(5, 45, "%d ", in.U8(713) != 0 ? 1 : 0);
    Labels();
    PrintAt(5, 47, "IRQMErr:  ");
    Values();
    PrintAt(5, 56, "%c (%3d)      ", in.U32(683) != 0 ? 'Y' : 'N', in.U8(682));

    Labels();
    PrintAt(6, 1, "Nb Processing:   ");
    PrintAt(6, 19, "Bounds preload:    PplOut:");
    Values();
    PrintAt(6, 16, "%02d ", in.U8(718));
    PrintAt(6, 35, "%d", in.U8(714));
    // The last figure is the distance from the word at 671 to the one at 649. It is subtracted
    // unsigned and then read as signed, so a position before the start comes out negative: 0x100 -
    // 0x110 gives -16.
    PrintAt(6, 45, "%08X %08X %2d -> %-9d", in.U32(671), in.U32(675), in.U8(679),
            static_cast<int>(static_cast<std::int32_t>(in.U32(649) - in.U32(671))));

    Labels();
    PrintAt(7, 1, "State :              NewEnv :    ZeroSpeed :    Freeze :   Pipeline :     ");
    Values();
    static const char* const States[3] = {"Waiting Chg ", "Not Rdy     ", "Ready       "};
    // For a state of 3 or more the cell stays blank, because the label row printed just before
    // holds blanks there.
    if (in.U8(681) < 3)
        PrintAt(7, 9, "%s", States[in.U8(681)]);
    PrintAt(7, 31, "%d", in.U8(666) != 0 ? 1 : 0);
    PrintAt(7, 46, "%d", in.U8(653) != 0 ? 1 : 0);
    PrintAt(7, 58, "%d", in.U8(655) != 0 ? 1 : 0);
    PrintAt(7, 71, "%d", in.U8(654));

    Labels();
    PrintAt(8, 1, "CtxChangedDetect:  ContextChanged:  ForceReload:  NewEnvIsTrain:  Dcnt:");
    Values();
    PrintAt(8, 18, "%d", in.U8(667));
    PrintAt(8, 35, "%d", in.U8(668));
    PrintAt(8, 49, "%d", in.U8(680));
    PrintAt(8, 65, "%d", in.U8(669));
    PrintAt(8, 72, "%d", in.U8(670));

    // The mask limits the number to the two rings in the block and makes 1 - channel the other
    // one. This ring takes rows 9 to 13, so `f`, the next free row, starts at 14.
    const unsigned channel = in.U8(717) & 1;
    TransferRing(9, channel, true);
    unsigned f = 14;
    // The other ring is shown only if it has counted transfers and byte 1009 is set. With the
    // blank row 14 it takes rows up to 19, and the section below moves to row 20.
    if (in.U32(753 + 128 * (1 - channel)) != 0 && in.U8(1009) != 0) {
        Blank(14);
        TransferRing(15, 1 - channel, false);
        f = 20;
    }
    // Chooses what fills the rest: 1 for timecodes, 2 for the load times, anything else for bounds
    // and readers. Each branch ends with the message and returns the row after it.
    const std::uint8_t section = in.U8(1018);
    if (section == 1) {
        // With one ring and byte 1009 at 0, row 14 is left blank and `f` becomes 15: the time
        // point stands on 15, the timecodes on 16 to 21, the message on 22, and 23 is returned.
        if (in.U8(1009) == 0) {
            Blank(f);
            ++f;
        }
        Labels();
        PrintAt(f, 1, "%-80s", "   TimePoint");
        Values();
        PrintAt(f, 14, "%s", TimePointText(in.U64(224)).c_str());
        TimecodeBlock(f + 1, true);
        MessageLine(f + 7);
        return f + 8;
    }
    Blank(f);
    if (section == 2) {
        Labels();
        PrintAt(f + 1, 1, "Cue Up Time: 0x00000000 Max 0x00000000 Min 0x00000000");
        PrintAt(f + 2, 1, "DiskLd Time: 0x00000000 Max 0x00000000 Min 0x00000000");
        Values();
        // In the block the maximum and minimum come before the current value, so the offsets do
        // not rise from left to right. The second row has the same order 12 bytes further on.
        PrintAt(f + 1, 14, "0x%08X", in.U32(1027));
        PrintAt(f + 1, 29, "0x%08X", in.U32(1019));
        PrintAt(f + 1, 44, "0x%08X", in.U32(1023));
        PrintAt(f + 2, 14, "0x%08X", in.U32(1039));
        PrintAt(f + 2, 29, "0x%08X", in.U32(1031));
        PrintAt(f + 2, 44, "0x%08X", in.U32(1035));
        MessageLine(f + 3);
        return f + 4;
    }
    Labels();
    PrintAt(f + 1, 1, "Bounds : In            Out            ReadHead");
    PrintAt(f + 2, 1, "Readers LG Current            (State     ) - Previous");
    PrintAt(f + 3, 1, "Anticipated preload LG readers");
    Values();
    PrintAt(f + 1, 13, "0x%08X", in.U32(658));
    PrintAt(f + 1, 28, "0x%08X", in.U32(662));
    PrintAt(f + 1, 48, "0x%08X", in.U32(696));
    PrintAt(f + 2, 20, "0x%08X", in.U32(687));
    PrintAt(f + 2, 38, "0x%02X", in.U8(695));
    PrintAt(f + 2, 55, "0x%08X", in.U32(691));
    PrintAt(f + 3, 35, "0x%08X - 0x%08X", in.U32(719), in.U32(723));
    // Interleaved like the preload readers on page 1: 727, 731 and 735 for the first, 729, 733 and
    // 739 for the second.
    PrintAt(f + 4, 35, "0x%04X-0x%04X/%02d   0x%04X-0x%04X/%02d", in.U16(727), in.U16(731),
            static_cast<int>(in.U32(735)), in.U16(729), in.U16(733), static_cast<int>(in.U32(739)));
    PrintAt(f + 5, 35, "0x%02X - 0x%08X  0x%02X - 0x%08X", in.U8(751), in.U32(743), in.U8(752), in.U32(747));
    MessageLine(f + 6);
    return f + 7;
}

// Any codec but XDCAM: one block per physical channel, as many as fit.
unsigned CUCodeDebugScreenPlayer::RefreshLayoutC()
{
    // Rows are counted as they are used, since the first channel takes more of them than the
    // others. With no channel at all, the message follows directly on row 6.
    const CDebugBlockReader in = DebugIn();
    Values();
    Fraction(4, 20, 50, 54, 58);
    Fraction(4, 48, 38, 42, 58);
    Labels();
    PrintAt(5, 1, "Number of physical video channels");
    Values();
    const unsigned channels = in.U8(143);
    PrintAt(5, 35, "%d", channels);
    if (in.U8(144) != 0)
        PrintAt(5, 40, "Enhanced");
    unsigned row = 6;
    // The first channel fills rows 6 to 14 and the others one row each from 15, so at most nine
    // channels appear and the message comes on row 23 at the latest.
    for (unsigned i = 0; i < channels && row <= 22; ++i) {
        Values();
        // Clears the row first, since its text differs in length between the two forms below.
        PrintAt(row, 1, "%75s", "");
        PrintAt(row, 2, "%2d", in.U8(145 + i));
        // With byte 25 set, the odd channels are shown as the second half of a pair, without
        // address, code or state.
        if (in.U8(25) != 0 && (i & 1) != 0) {
            Labels();
            PrintAt(row, 5, "-> Ping Pong mode");
        } else {
            Labels();
            PrintAt(row, 5, "-> Video at 0x0000000000 LastCode 0x00000000            State");
            Values();
            // The tables are indexed by channel with different strides: one byte from 145 and from
            // 157, 16 bytes from 169, four bytes from 361. The distances leave room for 12
            // channels, more than the loop can reach.
            PrintAt(row, 17, "0x%010llX", static_cast<unsigned long long>(in.U64(169 + 16 * i)));
            const std::uint32_t last = in.U32(361 + 4 * i);
            PrintAt(row, 39, "0x%04X (%8d)", last, static_cast<int>(last));
            PrintAt(row, 67, "%d", in.U8(157 + i));
        }
        ++row;
        // The time point, the timecodes and the effect are printed once, below the first channel.
        if (i != 0)
            continue;
        Labels();
        PrintAt(row, 5, "   TimePoint");
        Values();
        PrintAt(row, 18, "%s", TimePointText(in.U64(224)).c_str());
        TimecodeBlock(row + 1, false);
        // One row for the time point and the six of TimecodeBlock.
        row += 7;
        Values();
        // The texts are all 23 characters wide and fill columns 5 to 27. The number, the effect
        // and the mix follow without a gap at 28, 33 and 54, so a wider text would be overwritten
        // by its neighbour.
        const std::uint8_t request = in.U8(643);
        if (request == 0)
            PrintAt(row, 5, "   NoFx Requested      ");
        else if (request == 2)
            PrintAt(row, 5, "   WallColor Requested ");
        else if (request == 1 || request == 3)
            PrintAt(row, 5, "   Fx Requested        ");
        else
            PrintAt(row, 5, "   %3d                 ", request);
        PrintAt(row, 28, " %3d ", in.U16(647));
        static const char* const Effects[10] = {"UNKNOWN",
                                                "MIX",
                                                "MIX_2_COLOR",
                                                "KEY_HORIZONTAL",
                                                "KEY_VERTICAL",
                                                "KEY_HORIZONTAL_BORDER",
                                                "KEY_VERTICAL_BORDER",
                                                "WALL_COLOR",
                                                "FORCE_CHANNEL_A",
                                                "FORCE_CHANNEL_B"};
        const std::uint8_t effect = in.U8(644);
        PrintAt(row, 33, "%-21s", effect < 10 ? Effects[effect] : "UNKNOWN");
        static const char* const Mixes[3] = {"EXTERNAL MIX         ", "INTERNAL MIX WITH + 1", "INTERNAL MIX WITH + 2"};
        const std::uint16_t mix = in.U16(645);
        if (mix < 3)
            PrintAt(row, 54, "%s", Mixes[mix]);
        ++row;
    }
    MessageLine(row);
    return row + 1;
}

void CUCodeDebugScreenPlayer::RefreshPage3()
{
    const CDebugBlockReader in = DebugIn();
    // As on page 2, the matching VirtualScreenOff stands at the end, and the method has no return
    // before it.
    VirtualScreenOn();
    CodecBanner(true);
    PlayerLine();
    Blank(5);
    Fraction(6, 20, 50, 54, 58);
    Fraction(6, 48, 38, 42, 58);
    const std::uint8_t groups = in.U8(400);
    // Without audio groups the message moves up to row 8 and the table is left out.
    unsigned next = 8;
    if (groups != 0) {
        Labels();
        PrintAt(8, 1, "%-22s", "Audio    Nb monos");
        Values();
        PrintAt(8, 20, "%d", groups * 4);
        PrintAt(8, 23, "%s", in.U8(402) != 255 ? " ->" : "  ");
        for (unsigned s = 0; s < 8; ++s) {
            const std::uint8_t slot = in.U8(402 + s);
            // 255 marks an empty slot, which is blanked. For the others the top bit is dropped, so
            // 0x83 is shown as 3.
            if (slot == 255)
                PrintAt(8, 26 + 3 * s, "  ");
            else
                PrintAt(8, 26 + 3 * s, "%2d", slot & 0x7F);
        }
        Labels();
        PrintAt(8, 50, "(Grab address of mono %d)", in.U8(401));
        PrintAt(9, 1, "%-80s", "         Type");
        PrintAt(10, 1, "%-80s", "         Mute");
        PrintAt(11, 1, "%-80s", "         Addresses");
        Values();
        unsigned column = 25;
        for (unsigned g = 0; g < 4; ++g) {
            // An empty slot does not advance the column, so the types close up to the left. With
            // slots 0 and 2 in use, their types start at columns 25 and 33 but come from offsets
            // 410 and 418.
            if (in.U8(402 + g) == 255)
                continue;
            for (unsigned t = 0; t < 4; ++t)
                PrintAt(9, column + 2 * t, "%d", in.U8(410 + 4 * g + t));
            column += 8;
        }
        PrintAt(10, 25, "%d", in.U8(399));
        // Rows are printed for at most four groups, 32 bytes of addresses each. The message
        // follows directly below, on row 16 at the latest.
        const unsigned shown = groups < 4 ? groups : 4;
        for (unsigned g = 0; g < shown; ++g)
            PrintAt(12 + g, 25, "0x%010llX 0x%010llX 0x%010llX 0x%010llX",
                    static_cast<unsigned long long>(in.U64(143 + 32 * g)),
                    static_cast<unsigned long long>(in.U64(151 + 32 * g)),
                    static_cast<unsigned long long>(in.U64(159 + 32 * g)),
                    static_cast<unsigned long long>(in.U64(167 + 32 * g)));
        next = 12 + shown;
    }
    MessageLine(next);
    BlankFrom(next + 1);
    VirtualScreenOff();
}

std::string CUCodeDebugScreenPlayer::HistoryLine(unsigned k)
{
    // Turns record `k` of the command history into one line of text. A record has 25 bytes: a
    // 32-bit stamp, the command code at 4 and from 5 on the parameters, whose form depends on the
    // code. The caller keeps `k` below 22.
    const CDebugBlockReader in = DebugIn();
    const unsigned r = 34 + 25 * k;
    const std::uint32_t stamp = in.U32(r);
    // Starts out empty, so an unknown code returns an empty string and shows as a blank row.
    char text[160] = "";
    // The three readers take offsets relative to the record, so the numbers in the cases below can
    // be compared directly with each other.
    auto u8 = [&](unsigned p) { return unsigned(in.U8(r + p)); };
    auto u16 = [&](unsigned p) { return unsigned(in.U16(r + p)); };
    auto u32 = [&](unsigned p) { return in.U32(r + p); };
    switch (in.U8(r + 4)) {
    case 0: std::snprintf(text, sizeof text, "<%08X>Shutdown", stamp); break;
    case 1:
        std::snprintf(text, sizeof text, "<%08X>Set limits [0x%X:%d-0x%0X:%d[ (bounds LG preload %d)", stamp, u32(5),
                      u8(9), u32(10), u8(14), u8(15));
        break;
    case 2:
        // Both parts of the position are 16 bits wide.
        std::snprintf(text, sizeof text, "<%08X>Cue stop 0x%X.%d/%d", stamp, u32(5), u16(9), u16(11));
        break;
    case 3: std::snprintf(text, sizeof text, "<%08X>TC Regen", stamp); break;
    case 4: std::snprintf(text, sizeof text, "<%08X>Mute %s", stamp, u8(5) != 0 ? "On" : "Off"); break;
    case 5: std::snprintf(text, sizeof text, "<%08X>Set Scaling factors 0x%X", stamp, u32(5)); break;
    case 6: std::snprintf(text, sizeof text, "<%08X>Set Special Mode %d", stamp, u8(5)); break;
    case 7: std::snprintf(text, sizeof text, "<%08X>Set Priority %d", stamp, u8(5)); break;
    case 8: std::snprintf(text, sizeof text, "<%08X>Speed %d/%d", stamp, u16(5), u16(7)); break;
    case 9:
        // The sign is stored apart from the amount: a word of 0 at 11 means backwards. An amount
        // of 2, a fraction part of 5 and that 0 give "Step -2.5".
        std::snprintf(text, sizeof text, "<%08X>Step %c%d.%d %s", stamp, u32(11) != 0 ? '+' : '-',
                      static_cast<int>(u32(5)), u16(9), u32(15) != 0 ? "with integration" : "");
        break;
    case 10:
        // Codes 10 to 16 start alike: a 16-bit word at 5, a 32-bit one at 7 and the essence mask
        // at 11. They differ in what follows from 15 on.
        std::snprintf(text, sizeof text, "<%08X>Request Jump 0x%X/%02d Essence mask 0x%X @ 0x%X  (bounds LG preload %d)",
                      stamp, u16(5), static_cast<int>(u32(7)), u32(11), u32(15), u8(19));
        break;
    case 11:
        std::snprintf(text, sizeof text, "<%08X>Request JumpSync 0x%X/%02d Essence mask 0x%X (bounds LG preload %d)", stamp,
                      u16(5), static_cast<int>(u32(7)), u32(11), u8(19));
        break;
    case 12:
        std::snprintf(text, sizeof text, "<%08X>Request Live 0x%X/%02d Essence mask 0x%X (%d)", stamp, u16(5),
                      static_cast<int>(u32(7)), u32(11), static_cast<int>(u32(15)));
        break;
    case 13:
        std::snprintf(text, sizeof text, "<%08X>Request Next 0x%X/%02d Essence mask 0x%X", stamp, u16(5),
                      static_cast<int>(u32(7)), u32(11));
        break;
    case 14:
        std::snprintf(text, sizeof text, "<%08X>Request Previous 0x%X/%02d Essence mask 0x%X", stamp, u16(5),
                      static_cast<int>(u32(7)), u32(11));
        break;
    case 15:
        std::snprintf(text, sizeof text, "<%08X>Load 0x%X/%02d Essence mask 0x%X %s", stamp, u16(5),
                      static_cast<int>(u32(7)), u32(11), u32(20) != 0 ? "AUDIO ONLY" : " ");
        break;
    case 16:
        std::snprintf(text, sizeof text, "<%08X>Preload 0x%X/%02d Essence mask 0x%X", stamp, u16(5),
                      static_cast<int>(u32(7)), u32(11));
        break;
    case 17: std::snprintf(text, sizeof text, "<%08X>Stop", stamp); break;
    case 18: std::snprintf(text, sizeof text, "<%08X>Audio only %s", stamp, u8(5) != 0 ? "on" : "off"); break;
    default: break;
    }
    return text;
}

void CUCodeDebugScreenPlayer::RefreshPage4()
{
    // Shows the history with the oldest command on top. The block keeps the last 22 records in a
    // ring and counts all commands at 30.
    const CDebugBlockReader in = DebugIn();
    CodecBanner(false);
    Values();
    LogicalNumber(3, 60);
    const std::uint32_t count = in.U32(30);
    const unsigned shown = count <= 22 ? count : 22;
    // After more than 22 commands the oldest record is the one written next: a count of 25 starts
    // at record 3 and ends with record 2.
    const unsigned first = count <= 22 ? 0 : count % 22;
    // Runs over all 22 rows, also with fewer commands, so that unused rows are cleared.
    for (unsigned i = 0; i < 22; ++i) {
        std::string line;
        if (i < shown) {
            line = HistoryLine((first + i) % 22);
            // The test is needed because substr throws when the start lies beyond the end of the
            // string; a line scrolled out completely becomes empty.
            line = m_HorizontalScroll < line.size() ? line.substr(m_HorizontalScroll) : std::string();
        }
        PrintAt(4 + i, 1, "%-79.79s", line.c_str());
    }
}

void CUCodeDebugScreenPlayer::RefreshPage5()
{
    const CDebugBlockReader in = DebugIn();
    PlayerLine();
    // Without a running player, or with 255 in byte 26, there is nothing to show from row 5 on.
    if (in.U8(8) == 0 || in.U8(26) == 255) {
        BlankFrom(5);
        return;
    }
    StreamingLink(519, 539, 563);
    Labels();
    PrintAt(9, 1, "Timing   Get LoRes frame  Mean               Min               Max");
    PrintAt(10, 1, " (ms)    Streaming        Mean               Min               Max");
    Values();
    // Listed in the order of the column titles: mean, minimum, maximum. In the block the maximum
    // comes before the minimum, hence 571, 579, 575.
    const unsigned timings[2][3] = {{571, 579, 575}, {583, 591, 587}};
    const unsigned columns[3] = {32, 50, 68};
    for (unsigned r = 0; r < 2; ++r) {
        for (unsigned c = 0; c < 3; ++c) {
            const std::uint32_t us = in.U32(timings[r][c]);
            // Converts to the milliseconds of the label with two decimals, cut and not rounded:
            // 12345 gives 12 and 345 / 10 = 34, shown as 12.34.
            PrintAt(9 + r, columns[c], "%8ld.%02d", static_cast<long>(us / 1000), static_cast<int>(us % 1000 / 10));
        }
    }
    StreamRecords(12, 27);
}

void CUCodeDebugScreenPlayer::RefreshPage6()
{
    static const ProfilingLayout Layout{30, 10, 6, {22, 34, 46, 58, 70}, Page6Names, 10, false};
    PlayerLine();
    // Prints its ten records at fixed rows, empty ones included, unlike pages 7 and 9.
    for (unsigned r = 0; r < 10; ++r) {
        Blank(6 + r, 79);
        ProfilingRow(6 + r, Layout, r, true);
    }
}

void CUCodeDebugScreenPlayer::RefreshPage7()
{
    // The 30 is the offset of the first record, which the loop below also uses directly; the two
    // have to stay equal.
    static const ProfilingLayout Layout{30, 20, 6, {22, 34, 45, 56, 67}, Page7Names, 20, false};
    const CDebugBlockReader in = DebugIn();
    PlayerLine();
    unsigned row = 6;
    // The scroll offset counts records, not visible rows, so scrolling past an empty record
    // changes nothing on the screen. An offset of 20 or more skips the loop and leaves the page
    // blank.
    for (unsigned r = m_VerticalScroll; r < 20 && row <= 25; ++r) {
        // Records are 28 bytes long, and one with 0 in the word at 20 is left out without using a
        // row. For record 2 that word is at 30 + 56 + 20 = 106.
        if (in.U32(30 + 28 * r + 20) == 0)
            continue;
        Blank(row, 79);
        ProfilingRow(row++, Layout, r, true);
    }
    // Clears the rows that an earlier refresh may have filled with more records.
    for (; row <= 25; ++row)
        Blank(row, 79);
}

void CUCodeDebugScreenPlayer::RefreshPage9()
{
    static const ProfilingLayout Layout{30, 15, 6, {22, 34, 45, 56, 67}, Page9Names, 13, false};
    static const char* const Buffers[2] = {" HBUF PGM Tfr ", " HBUF REC Tfr "};
    const CDebugBlockReader in = DebugIn();
    PlayerLine();
    unsigned row = 6;
    // The scroll has no upper bound; past the records there is nothing to read.
    const unsigned scroll = std::min(m_VerticalScroll, 64u);
    // Declared outside the loop because the buffer rows go on from it. With an offset of up to 13
    // the loop ends at r = 13, as its 13 records always fit, and the two buffers take records 13
    // and 14.
    unsigned r = scroll;
    for (; r <= 12 && row <= 25; ++r) {
        const unsigned at = 30 + 28 * r;
        // A record is also skipped when its first word is 13 or more, that is, beyond the 13 names
        // of this page.
        if (in.U32(at + 20) == 0 || in.U32(at) >= 13)
            continue;
        Blank(row, 79);
        ProfilingRow(row++, Layout, r, true);
    }
    // Has the same columns but no names, which is why the loop prints the label of a buffer itself
    // before it calls ProfilingRow.
    const ProfilingLayout buffers{30, 15, 6, {22, 34, 45, 56, 67}, nullptr, 0, false};
    for (unsigned b = 0; b < 2 && row <= 25; ++b) {
        Blank(row, 79);
        Labels();
        PrintAt(row, 1, "%s", Buffers[b]);
        ProfilingRow(row++, buffers, r + b, true);
    }
    for (; row <= 25; ++row)
        Blank(row, 79);
}
