/*
 * Presents the data of video codec modules in categories the user steps through, and turns keys
 * into commands for the microcode. A refresh stores the incoming answer under its kind in
 * m_Answers, with the RAM window and the command history also unpacked into members, then requests
 * the next kind wanted and draws the current category from what is stored. Labels are drawn only
 * after a clear but values at each refresh, so the rows and columns of the two have to agree.
 * V_Key leaves the command number in outgoing word 0 and the category in word 1, while arguments
 * are written by the code that handles the key.
 */
#include "UCodeDebugScreenCodVModule.h"
#include "UCodeDebugGrid.h"

#include <Debug.h>

#include <cstring>
#include <string>
#include <vector>

using namespace UCodeDebugGrid;

// Being static, the type outlives a screen object, so a new screen starts with the labels of the
// type seen last.
std::uint32_t CUCodeDebugScreenCodVModule::S_ModuleType = 0;

// An entry is a name, an offset and a length in bytes. Its place in the table is the number shown
// beside it and decides its group of sixteen, so reordering changes both. The offset is sent by
// the jump command, and offset and length pick the cells drawn bright: LCODREQ marks offsets 12
// and 13.
const CUCodeDebugScreenCodVModule::Bookmark CUCodeDebugScreenCodVModule::S_pGlobalMonitoringBookmarks_X[Bookmarks] = {
    {"LCODREQ", 12, 2},     {"LCODREAL", 14, 2},    {"LCODMAX", 996, 2},    {"QY", 8, 1},
    {"QC", 9, 1},           {"64P/32P", 28, 1},     {"SOFT RPT", 20, 1},    {"HARD RPT", 21, 1},
    {"PVID ERR", 1006, 1},  {"CRC ERR", 1007, 1},   {"VSTA", 1011, 1},      {"CTRL", 5, 1},
    {"FSYN", 29, 1},        {"VPHASE", 6, 2},       {"HPHASE", 16, 2},      {"EMR", 992, 1},
    {"CODECMODE", 993, 1},  {"HARDCOUNT", 948, 4},  {"LR VTAG", 904, 1},    {"LR VSIZE", 900, 1},
    {"LR ATAG", 906, 1},    {"LR ASIZE", 905, 1},   {"TCCONF", 994, 1},     {"VANC", 11, 1},
    {"TSF CTRL", 18, 1},    {"OUT CTRL", 19, 1},    {"INTERP", 10, 1},      {"INOUTMODE", 995, 1},
    {"JX SEL", 2, 1},       {"COLOR CTRL", 932, 1}, {"COLOR VAL", 933, 1},  {"XDCAM FLAG", 907, 1},
    {"XDCAM SIZE", 908, 2}, {"XDCAM INF0", 910, 1}, {"XDCAM INF1", 911, 1}, {"DCOPF", 998, 1},
    {"DCOSDP", 999, 2},     {"DCOPEAK", 1022, 1},   {"MIX CURSOR", 24, 2},  {"MW CTRL", 30, 1},
    {"WIPE P", 26, 2},      {"WIPE B", 31, 1},      {"WIPE REFY", 1008, 1}, {"WIPE REFU", 1009, 1},
    {"WIPE REFV", 1010, 1}, {"IAUD", 1012, 1},      {"IASTA1", 1014, 1},    {"AIM", 1, 1},
    {"INBAGR1", 1020, 1},   {"INBAGR2", 1021, 1},   {"OAUD", 1013, 1},      {"OAUDEXT", 1015, 1},
    {"MIN SF", 1016, 2},    {"NBCHV", 1018, 1},     {"NBCHA", 1019, 1}};

namespace {
// Room for 32 rows of 8 bytes in the monitoring dump.
constexpr unsigned GlobalBytes = 256;
const char* const HelpCategory = "c/C: Category";
} // namespace

CUCodeDebugScreenCodVModule::CUCodeDebugScreenCodVModule() : CUCodeDebugScreen(4) {}

CUCodeDebugScreenCodVModule::~CUCodeDebugScreenCodVModule()
{
    // The lock is shared with the rest of the program, so it must not stay set after a screen that
    // was still editing.
    if (m_Editing)
        CDebug::m_bLockedKey = false;
}

// ---------------------------------------------------------------- answers

void CUCodeDebugScreenCodVModule::TakeAnswer()
{
    // Word 0 gives the kind of answer and word 1 the module it concerns. Filing answers by kind
    // lets a category go on showing its last data while other kinds are fetched.
    const CDebugBlockReader in = DebugIn();
    const std::uint32_t kind = in.Word(0);
    // Noted before the checks below, so the rotation in WantedSubPage goes on even while answers
    // are frozen.
    m_HeldKind = kind;
    // The kind is an index into m_Answers, hence the limit of 15, and a block shorter than the
    // full size is refused before the fixed-size copy.
    if (!m_Taking || kind > 15 || in.Size() < UCODE_DEBUG_BUFFER_IN_SIZE)
        return;
    Answer& answer = m_Answers[kind];
    std::memcpy(answer.Bytes, S_mpDebugInfosFromWZ_U8, sizeof answer.Bytes);
    answer.Held = true;
    m_Module = in.Word(1);
    if (kind == 2) {
        // A zero at byte 8 blanks the copy from byte 12 on. The type is therefore read from the
        // copy, where it has become 0, and not from the incoming block.
        if (in.U32(8) == 0)
            std::memset(answer.Bytes + 12, 0, sizeof answer.Bytes - 12);
        const std::uint32_t type = answer.Reader().U32(12);
        if (type != S_ModuleType) {
            S_ModuleType = type;
            m_Redraw = true;
        }
    } else if (kind == 3) {
        // A zero at byte 8 gives a full window of zeros at address 0 instead of an empty one, so
        // the grid and the edit cursor still have bytes to work on.
        if (in.U32(8) == 0) {
            m_WindowAddress = 0;
            m_WindowLength = WindowSize;
            std::memset(m_Window, 0, sizeof m_Window);
        } else {
            m_WindowAddress = in.U32(12);
            // The window holds 256 bytes: a longer answer is cut to them.
            m_WindowLength = in.U32(272) > WindowSize ? WindowSize : in.U32(272);
            for (unsigned i = 0; i < WindowSize; ++i)
                m_Window[i] = in.U8(16 + i);
        }
        // Brings the edit cursor back inside a window that has moved. With 256 bytes at 0x100, a
        // cursor at 0x80 goes to 0x100 and one at 0x305 to 0x1FF. The test for a zero length keeps
        // the last assignment from giving an address below the window.
        if (m_EditCursor < m_WindowAddress)
            m_EditCursor = m_WindowAddress;
        else if (m_WindowLength != 0 && m_EditCursor - m_WindowAddress >= m_WindowLength)
            m_EditCursor = m_WindowAddress + m_WindowLength - 1;
    } else if (kind == 4) {
        m_HistoryEnabled = in.U32(12) != 0;
        // Four records of 44 bytes follow from byte 16, holding element number, module, 32
        // argument bytes and time: record 1 starts at 60 and has its time at 100.
        for (unsigned r = 0; r < 4; ++r) {
            const unsigned o = 16 + 44 * r;
            const std::uint32_t element = in.U32(o);
            const std::uint32_t timeRef = in.U32(o + 40);
            // A record whose time is 0 is skipped and the stored one kept; the element test guards
            // the index into m_History.
            if (element >= HistoryElements || timeRef == 0)
                continue;
            HistoryRecord& h = m_History[element];
            h.Module = in.U32(o + 4);
            for (unsigned i = 0; i < 32; ++i)
                h.Args[i] = in.U8(o + 8 + i);
            h.TimeRef = timeRef;
        }
    }
}

void CUCodeDebugScreenCodVModule::WantedSubPage()
{
    // Categories 0 to 5 ask for the kind of the same number. Categories 6 and 7 spread their data
    // over four kinds and ask for the one after the last received: 6, 7, 8, 9, then 6 again. Until
    // that answer comes, the same kind is requested at each refresh. A held kind from elsewhere
    // starts the round at its first.
    std::uint32_t wanted = m_Category;
    if (m_Category == 6)
        wanted = m_HeldKind >= 6 && m_HeldKind <= 8 ? m_HeldKind + 1 : 6;
    else if (m_Category == 7)
        wanted = m_HeldKind >= 10 && m_HeldKind <= 12 ? m_HeldKind + 1 : 10;
    else if (m_Category == 8)
        wanted = 14;
    else if (m_Category == 9)
        wanted = 15;
    PutOutWord(1, wanted);
}

// ---------------------------------------------------------------- drawing

void CUCodeDebugScreenCodVModule::DrawModuleNumber(unsigned row, unsigned column)
{
    SetColor(7, 0);
    PrintAt(row, column, "%2.2ld", static_cast<long>(m_Module));
}

void CUCodeDebugScreenCodVModule::DrawLabels()
{
    SetColor(7, 0);
    switch (m_Category) {
    case 0: LabelsGlobalMonitoring(); break;
    case 1:
        PrintAt(3, 1, "Module|Channel|   Hard    |   Soft    |   Time    | Encoder 1 | Encoder 2");
        PrintAt(4, 1, "      |       |         Repeat        |   Out     |         Usage        ");
        break;
    case 2: LabelsCharacteristics(); break;
    case 3: LabelsDpram(); break;
    case 4:
        PrintAt(3, 1, "Commands History");
        PrintAt(5, 1, "HIST MODULE  TIME REF(ms):");
        PrintAt(6, 1, "             ARGS");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - e/E: history Element - PG UP/DOWN: Page");
        break;
    case 5:
        PrintAt(3, 1, "Jobs processor");
        PrintAt(5, 1, "pending requests:");
        PrintAt(6, 1, "    max requests:");
        SetColor(15, 0);
        PrintAt(25, 1, "%s", HelpCategory);
        break;
    case 6: LabelsSettings(); break;
    case 7: LabelsStatus(); break;
    case 8: LabelsPtp(); break;
    default: LabelsMonitoring(); break;
    }
    SetColor(7, 0);
}

// The branches draw from stored answers, so a category just opened shows what was held before
// until its own answer arrives.
void CUCodeDebugScreenCodVModule::DrawCategory()
{
    switch (m_Category) {
    case 0: DrawGlobalMonitoring(); break;
    case 1: DrawStatistics(); break;
    case 2: DrawCharacteristics(); break;
    case 3: DrawDpram(); break;
    case 4: DrawHistory(); break;
    case 5: {
        const CDebugBlockReader in = m_Answers[5].Reader();
        SetColor(7, 0);
        PrintAt(5, 19, "%3.3u", in.U32(12));
        PrintAt(6, 19, "%3.3u", in.U32(16));
        break;
    }
    case 6: DrawSettings(); break;
    case 7: DrawStatus(); break;
    case 8: DrawPtp(); break;
    default: DrawMonitoring(); break;
    }
    SetColor(7, 0);
}

// The order matters: the answer is taken before WantedSubPage, which steps on from the kind just
// received, and the values come last because ClearScreen would wipe them.
void CUCodeDebugScreenCodVModule::V_Refresh(int full)
{
    if (full || m_Redraw) {
        ClearScreen();
        m_Redraw = false;
        DrawLabels();
    }
    TakeAnswer();
    // A characteristics answer of another module type changes the labels.
    if (m_Redraw) {
        ClearScreen();
        m_Redraw = false;
        DrawLabels();
    }
    WantedSubPage();
    DrawCategory();
}

// -------------------------------------------------- category 0: monitoring

void CUCodeDebugScreenCodVModule::LabelsGlobalMonitoring()
{
    PrintAt(3, 1, "Ofst  M/CH 00 01 02 03 04 05 06 07   M/CH 00 01 02 03 04 05 06 07  Bookmarks");
    PrintAt(4, 68, "...");
    // The list shows the group of sixteen around the cursor: cursor 20 gives entries 16 to 31. The
    // last group can be shorter, so the closing dots go below the last entry drawn.
    const unsigned group = m_BookmarkCursor / 16;
    unsigned row = 5;
    for (unsigned b = 16 * group; b < 16 * group + 16 && b < Bookmarks; ++b, ++row) {
        // Two separate marks: the bright colour is the bookmark last jumped to, the '>' is where
        // the b and B keys stand.
        SetColor(static_cast<int>(b) == m_SelectedBookmark ? 15 : 7, 0);
        PrintAt(row, 68, "%2.2d %s", b, S_pGlobalMonitoringBookmarks_X[b].Name);
        if (b == m_BookmarkCursor) {
            SetColor(15, 0);
            PrintAt(row, 67, ">");
        }
    }
    SetColor(7, 0);
    PrintAt(row, 68, "...");
    SetColor(15, 0);
    PrintAt(25, 1, "c/C: Category - PG UP/DOWN: page - b/B: bookmark nav - space: jump to bookmark");
}

void CUCodeDebugScreenCodVModule::DrawGlobalMonitoring()
{
    const Answer& a = m_Answers[0];
    const CDebugBlockReader in = a.Reader();
    const std::uint32_t base = in.U32(12), blocks = in.U32(16), rows = in.U32(20);
    SetColor(15, 0);
    // The column heads follow bit 3 of the base address: 0x3E8 has it set and gets 08 to 0F.
    PrintAt(3, 12, "%s",
            (base & 8u) != 0 ? "08 09 0A 0B 0C 0D 0E 0F   M/CH 08 09 0A 0B 0C 0D 0E 0F"
                             : "00 01 02 03 04 05 06 07   M/CH 00 01 02 03 04 05 06 07");
    // With no rows the byte limit in the loop condition would stay at 0, and the loop would run
    // through however many blocks the answer claims.
    if (rows == 0)
        return;
    const Bookmark* selected =
        m_SelectedBookmark >= 0 ? &S_pGlobalMonitoringBookmarks_X[m_SelectedBookmark] : nullptr;
    // Only the 256 bytes copied: a row whose 8 bytes pass them is not drawn.
    for (std::uint64_t i = 0; i < blocks && 8ull * i * rows < GlobalBytes; ++i) {
        for (std::uint64_t j = 0; j < rows; ++j) {
            // The rows of a block lie together: with 4 rows per block, block 3, row 2 is at 8 * 14
            // = 112, which is byte 136 of the answer. The 64-bit counters keep large counts from
            // wrapping past the limit.
            const std::uint64_t index = 8ull * (i * rows + j);
            if (index + 8 > GlobalBytes)
                break;
            // Even blocks go on the left and odd ones on the right, and each pair starts five
            // screen rows below the one before: block 3, row 2 is on row 5 + 2 + 4 = 11.
            const unsigned row = static_cast<unsigned>(5 * (i / 2) + j + 4);
            const bool even = i % 2 == 0;
            SetColor(15, 0);
            if (even)
                PrintAt(row, 1, "%4.4X %2.2d/%2.2d", static_cast<unsigned>(base + 2048 * j), static_cast<int>(i),
                        static_cast<int>(j));
            else
                PrintAt(row, 37, "%2.2d/%2.2d", static_cast<int>(i), static_cast<int>(j));
            for (unsigned k = 0; k < 8; ++k) {
                // The 2048 per row is left out of this address, so a bookmark lights the same
                // columns in each row. With base 8, a bookmark at offset 12 of length 2 marks
                // columns 4 and 5.
                const std::uint64_t address = std::uint64_t(base) + k;
                const bool marked = selected != nullptr && address >= selected->Offset &&
                                    address < std::uint64_t(selected->Offset) + selected->Length;
                SetColor(marked ? 15 : 7, 0);
                PrintAt(row, (even ? 12 : 43) + 3 * k, "%2.2X", in.U8(static_cast<unsigned>(24 + index + k)));
            }
        }
    }
}

// -------------------------------------------------- category 1: statistics

void CUCodeDebugScreenCodVModule::DrawStatistics()
{
    const CDebugBlockReader in = m_Answers[1].Reader();
    // The arrays hold 32 channels: at most 8 modules of 4 channels.
    const std::uint32_t modules = in.U32(12) > MaxModules ? MaxModules : in.U32(12);
    const std::uint32_t channels = in.U32(16) > MaxChannelsPerModule ? MaxChannelsPerModule : in.U32(16);
    // Five arrays of 32 four-byte values lie end to end from byte 20: array 2, channel 5 is at 20
    // + 256 + 20 = 296.
    auto value = [&in](unsigned array, unsigned channel) { return static_cast<long>(in.U32(20 + 128 * array + 4 * channel)); };
    SetColor(15, 0);
    unsigned row = 6;
    m_RowsRemain = false;
    for (unsigned m = m_FirstModule; m < modules; ++m) {
        for (unsigned k = 0; k < channels; ++k) {
            // Numbering steps by 4 per module even when fewer channels are reported, so module 2
            // starts at channel 8.
            const unsigned channel = 4 * m + k;
            // The first two channels of a module get a row even when idle; the third and fourth
            // are left out while all five values are zero.
            if (k >= 2 && value(0, channel) == 0 && value(1, channel) == 0 && value(2, channel) == 0 &&
                value(3, channel) == 0 && value(4, channel) == 0)
                continue;
            // Rows 6 to 24 give 19 lines. The flag records that something did not fit, and
            // KeyBasic lets Page Down move on only when it is set.
            if (row > 24) {
                m_RowsRemain = true;
                break;
            }
            PrintAt(row++, 1, "  %ld   |   %2ld  |%10ld |%10ld |%10ld |%10ld |%10ld", static_cast<long>(m),
                    static_cast<long>(channel), value(0, channel), value(1, channel), value(2, channel),
                    value(3, channel), value(4, channel));
        }
        // The break above leaves just the channel loop, so the module loop needs its own.
        if (m_RowsRemain)
            break;
    }
    // The number of rows can shrink without the screen being cleared, so the rest are blanked
    // here.
    for (; row <= 24; ++row)
        PrintAt(row, 1, "%79s", "");
    PrintAt(25, 1, "%s", HelpCategory);
}

// --------------------------------------------- category 2: characteristics

void CUCodeDebugScreenCodVModule::LabelsCharacteristics()
{
    // Types 0 and 1 add rows of their own, while any other type gets just the common labels. A
    // label moved here needs its value moved in DrawCharacteristics too.
    const std::uint32_t type = S_ModuleType;
    PrintAt(3, 1, "VCodec Module #xx Characteristics");
    PrintAt(5, 1, "System informations");
    PrintAt(6, 1, "Name:                ");
    PrintAt(7, 1, "Version:             ");
    PrintAt(8, 1, "Type:                ");
    PrintAt(9, 1, "HW revisions:        ");
    PrintAt(5, 40, "Internals");
    PrintAt(6, 40, "Video Standard:");
    PrintAt(7, 40, "Module mode:   ");
    PrintAt(8, 40, "Direction:     ");
    PrintAt(9, 40, "Logs:          ");
    if (type == 0 || type == 1) {
        PrintAt(14, 1, "uCode informations");
        PrintAt(15, 1, "SW Revisions:    ");
        PrintAt(16, 1, "Build date:      ");
        PrintAt(17, 1, "Operating mode:  ");
        PrintAt(11, 40, "LoRes Encoder");
    }
    if (type == 0) {
        PrintAt(10, 1, "Components IDs:      ");
        PrintAt(11, 1, "Capabilities:        ");
        PrintAt(12, 1, "FPGAs type (G/M/E):  ");
        static const char* const Left[6] = {"Output mode:     ", "Audio mode:      ", "XDCam control:   ",
                                            "LoRes control:   ", "VStdExtension:   ", "Special features:"};
        for (unsigned i = 0; i < 6; ++i)
            PrintAt(18 + i, 1, "%s", Left[i]);
        static const char* const Right[8] = {"Vertical res idx:      ", "Video bitrate:         ",
                                             "Video error tolerance: ", "Audio bitrate idx:     ",
                                             "Audio source:          ", "Audio source mute mask:",
                                             "NB stereo pairs:       ", "Audio signals selector:"};
        for (unsigned i = 0; i < 8; ++i)
            PrintAt(12 + i, 40, "%s", Right[i]);
    } else if (type == 1) {
        PrintAt(10, 1, "IO Panel IDs:  ");
        PrintAt(11, 1, "IO Panel Codes:");
        PrintAt(12, 1, "IO Panel SFP sts:");
        PrintAt(18, 1, "Standard(REC):   ");
        PrintAt(19, 1, "Standard(PLY):   ");
        PrintAt(20, 1, "Features:        ");
        // The eighth label is a heading for the four hex rows under it, which is why
        // DrawCharacteristics prints seven values in this column.
        static const char* const Right[8] = {"Video bitrate:       ", "Resolution:          ", "Audio codec:         ",
                                             "Audio bitrate:       ", "Nb stereos(encoded): ", "Nb stereos(channel): ",
                                             "Input Mute Mask:     ", "Input signals:"};
        for (unsigned i = 0; i < 8; ++i)
            PrintAt(12 + i, 40, "%s", Right[i]);
        for (unsigned r = 20; r <= 23; ++r)
            PrintAt(r, 40, "0x00000000000000000000000000000000");
    }
    SetColor(15, 0);
    PrintAt(25, 1, "c/C: Category - m/M: Module - l: Toggle codec logs ");
}

void CUCodeDebugScreenCodVModule::DrawCharacteristics()
{
    const CDebugBlockReader in = m_Answers[2].Reader();
    const std::uint32_t type = in.U32(12);
    SetColor(7, 0);
    PrintAt(3, 16, "%2.2ld", static_cast<long>(m_Module));
    char name[5], version[5];
    in.Text(16, 4, name, sizeof name);
    in.Text(21, 4, version, sizeof version);
    PrintAt(6, 18, "'%4.4s'", name);
    PrintAt(7, 18, "'%4.4s'", version);
    PrintAt(8, 18, "%ld", static_cast<long>(type));
    PrintAt(9, 18, "0x%2.2x/0x%2.2x", in.U8(26), in.U8(27));
    const unsigned revisionsRow = type <= 1 ? 15 : 11, dateRow = type <= 1 ? 16 : 12;
    PrintAt(revisionsRow, 18, "0x%2.2x/0x%2.2x", in.U32(42), in.U32(46));
    PrintAt(dateRow, 18, "0x%2.2x/0x%2.2x/0x%2.2x", in.U32(50), in.U32(54), in.U32(58));
    if (type == 0) {
        PrintAt(10, 18, "0x%2.2x", in.U8(28));
        PrintAt(11, 18, "0x%4.4x", in.U16(32));
        PrintAt(12, 18, "%c/%c/%c", in.U8(29), in.U8(30), in.U8(31));
    } else if (type == 1) {
        PrintAt(10, 18, "0x%2.2x/0x%2.2x/0x%2.2x", in.U8(28), in.U8(29), in.U8(30));
        PrintAt(11, 18, "0x%2.2x/0x%2.2x/0x%2.2x", in.U8(31), in.U8(32), in.U8(33));
        PrintAt(12, 18, "0x%2.2x/0x%2.2x/0x%2.2x/0x%2.2x", in.U8(34), in.U8(35), in.U8(36), in.U8(37));
        PrintAt(13, 18, "0x%2.2x/0x%2.2x/0x%2.2x/0x%2.2x", in.U8(38), in.U8(39), in.U8(40), in.U8(41));
    }
    if (type <= 1)
        PrintAt(17, 18, "0x%2.2x", in.U32(62));
    if (type == 0)
        for (unsigned i = 0; i < 6; ++i)
            PrintAt(18 + i, 18, "0x%2.2x", in.U32(66 + 4 * i));
    else if (type == 1)
        for (unsigned i = 0; i < 3; ++i)
            PrintAt(18 + i, 18, "0x%8.8x", in.U32(66 + 4 * i));
    PrintAt(6, 56, "0x%2.2x", in.U32(90));
    PrintAt(7, 56, "0x%2.2x", in.U32(94));
    PrintAt(8, 56, "0x%2.2x", in.U32(98));
    PrintAt(9, 56, "%s", in.U32(102) != 0 ? "Enabled " : "Disabled");
    if (type == 0) {
        for (unsigned i = 0; i < 8; ++i)
            PrintAt(12 + i, 64, "0x%4.4x", in.U32(106 + 4 * i));
    } else if (type == 1) {
        // The step from 122 to 190 leaves out bytes 126 to 189, the 64 bytes printed below as four
        // rows of 16.
        const unsigned offsets[7] = {106, 114, 118, 122, 190, 194, 198};
        for (unsigned i = 0; i < 7; ++i)
            PrintAt(12 + i, 64, "0x%8.8x", in.U32(offsets[i]));
        for (unsigned r = 0; r < 4; ++r) {
            PrintAt(20 + r, 40, "0x");
            for (unsigned b = 0; b < 16; ++b)
                PrintAt(20 + r, 42 + 2 * b, "%2.2x", in.U8(126 + 16 * r + b));
        }
    }
}

// -------------------------------------------------- category 3: DPRAM

void CUCodeDebugScreenCodVModule::LabelsDpram()
{
    PrintAt(3, 3, "VCodec module #xx DPRAM contents (CTRL + E to %s edit mode)", m_Editing ? "leave" : "enter");
    if (m_Editing) {
        PrintAt(23, 3, "Value to write: 0x__ ('0'..'9','a'..'f' keys to edit and 'space' to commit)");
    } else {
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - m/M: Module - PG UP/DOWN: Page");
    }
}

void CUCodeDebugScreenCodVModule::DrawDpram()
{
    DrawModuleNumber(3, 18);
    const std::vector<std::string> lines = HexLines(m_Window, m_WindowLength, m_WindowAddress, true, true, true);
    if (!lines.empty()) {
        SetColor(7, 0);
        PrintAt(5, 3, "%s", lines[0].c_str());
        const std::size_t pairs = (lines.size() - 1) / 2;
        for (std::size_t i = 0; i < 2 * pairs; ++i) {
            // Lines alternate two by two, normal and then inverse, after the heading in lines[0].
            const bool inverse = (i / 2) % 2 == 1;
            SetColor(inverse ? 0 : 7, inverse ? 7 : 0);
            PrintAt(6 + static_cast<unsigned>(i), 3, "%s", lines[1 + i].c_str());
        }
    }
    if (m_Editing) {
        const std::uint32_t d = m_EditCursor - m_WindowAddress;
        if (m_EditCursor >= m_WindowAddress && d < m_WindowLength) {
            SetColor(10, ((d / 16) & 2u) != 0 ? 7 : 0);
            PrintAt(d / 16 + 6, 3 * (d % 16) + 13, "<");
            PrintAt(d / 16 + 6, 3 * (d % 16) + 16, ">");
        }
        SetColor(10, 0);
        PrintAt(23, 21, "%2.2X", m_EditValue);
    }
    SetColor(7, 0);
}

// -------------------------------------------------- category 4: history

void CUCodeDebugScreenCodVModule::DrawHistory()
{
    SetColor(7, 0);
    PrintAt(3, 19, "%s", m_HistoryEnabled ? "[enabled]  (CTRL+H to disable)" : "[disabled] (CTRL+H to enable) ");
    // The list shows the sixteen elements around the selected one: element 37 gives 32 to 47, with
    // 37 in inverse.
    const unsigned group = m_HistoryElement / 16;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned element = 16 * group + i;
        const bool selected = element == m_HistoryElement;
        SetColor(selected ? 0 : 7, selected ? 7 : 0);
        // The numeric format ends in a space so that it covers the last letter of an ALL drawn
        // there before.
        if (m_History[element].Module == 255)
            PrintAt(6 + i, 1, "%4.4ld ALL", static_cast<long>(element));
        else
            PrintAt(6 + i, 1, "%4.4ld %2.2ld ", static_cast<long>(element), static_cast<long>(m_History[element].Module));
    }
    const HistoryRecord& h = m_History[m_HistoryElement];
    SetColor(7, 0);
    PrintAt(5, 28, "%12.12ld", static_cast<long>(h.TimeRef));
    const std::vector<std::string> lines = HexLines(h.Args, 32, 32, true, true, false);
    if (!lines.empty()) {
        PrintAt(7, 14, "%s", lines[0].c_str());
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const bool inverse = ((i - 1) / 2) % 2 == 1;
            SetColor(inverse ? 0 : 7, inverse ? 7 : 0);
            PrintAt(7 + static_cast<unsigned>(i), 14, "%s", lines[i].c_str());
        }
    }
    SetColor(7, 0);
}

// ---------------------------------------------------------------- keys

void CUCodeDebugScreenCodVModule::KeyEditing(unsigned key)
{
    std::uint32_t command = 0;
    const int digit = LowerHexDigit(key);
    if (digit >= 0) {
        // Keeps the last two digits typed: 0x12 followed by 3 becomes 0x23.
        m_EditValue = (m_EditValue * 16 + static_cast<unsigned>(digit)) % 256;
    } else {
        // The end is exclusive. With a window of length 0 it equals the start, so a cursor there
        // can neither write nor move right or down.
        const std::uint32_t end = m_WindowAddress + m_WindowLength;
        switch (key) {
        case ' ':
            // Only a byte of the window shown is written.
            if (m_EditCursor >= m_WindowAddress && m_EditCursor < end) {
                // The address is sent whole, not relative to the window, followed by the value at
                // byte 12.
                command = 5;
                PutOutWord(2, m_EditCursor);
                PutOutByte(12, static_cast<std::uint8_t>(m_EditValue));
            }
            break;
        case KeyUp:
            // Up and Down do nothing when the target would fall outside the window, so the column
            // is kept instead of the cursor sliding to the edge.
            if (m_EditCursor >= m_WindowAddress + 16)
                m_EditCursor -= 16;
            break;
        case KeyDown:
            if (m_EditCursor + 16 < end)
                m_EditCursor += 16;
            break;
        case KeyLeft:
            if (m_EditCursor > m_WindowAddress)
                --m_EditCursor;
            break;
        case KeyRight:
            if (m_EditCursor + 1 < end)
                ++m_EditCursor;
            break;
        case KeyCtrlE:
            // The redraw brings back the normal help line in place of the value prompt, and the
            // key lock is released together with the mode.
            m_Editing = false;
            m_Redraw = true;
            CDebug::m_bLockedKey = false;
            break;
        default: break;
        }
    }
    PutOutWord(0, command);
    PutOutWord(1, m_Category);
}

// Handles a key for the current category and returns the command number for V_Key to send, or 0
// when the key only changes what is drawn or means nothing here.
std::uint32_t CUCodeDebugScreenCodVModule::KeyBasic(unsigned key)
{
    switch (m_Category) {
    case 0:
        if (key == ' ') {
            m_SelectedBookmark = static_cast<int>(m_BookmarkCursor);
            m_Redraw = true;
            // V_Key fills only words 0 and 1, so the offset that goes with command 10 has to be
            // written here.
            PutOutWord(2, S_pGlobalMonitoringBookmarks_X[m_BookmarkCursor].Offset);
            return 10;
        }
        if (key == 'B') {
            m_BookmarkCursor = (m_BookmarkCursor + 1) % Bookmarks;
            m_Redraw = true;
        } else if (key == 'b') {
            m_BookmarkCursor = m_BookmarkCursor == 0 ? Bookmarks - 1 : m_BookmarkCursor - 1;
            m_Redraw = true;
        } else if (key == KeyPgDn || key == KeyPgUp) {
            // Paging drops the chosen bookmark, so no cells stay marked on the new page.
            m_SelectedBookmark = -1;
            m_Redraw = true;
            return key == KeyPgDn ? 8 : 9;
        }
        return 0;
    case 1:
        // Two positions are enough: 19 rows hold modules 0 to 3 even with four channels each, so
        // going on from module 4 skips nothing, and the last four modules need at most 16 rows.
        if (key == KeyPgUp)
            m_FirstModule = 0;
        else if (key == KeyPgDn && m_RowsRemain)
            m_FirstModule = 4;
        return 0;
    case 2:
        if (key == 'M' || key == 'm') {
            m_Redraw = true;
            return key == 'M' ? 1 : 2;
        }
        return key == 'l' ? 7 : 0;
    case 3:
        if (key == 'M' || key == 'm') {
            m_Redraw = true;
            return key == 'M' ? 1 : 2;
        }
        if (key == 'f') {
            // TakeAnswer tests this flag for all kinds, so the freeze covers the whole screen and
            // outlasts a change of category.
            m_Taking = !m_Taking;
            m_Redraw = true;
        } else if (key == KeyPgDn || key == KeyPgUp) {
            m_Redraw = true;
            return key == KeyPgDn ? 3 : 4;
        } else if (key == KeyCtrlE) {
            m_Editing = true;
            m_Redraw = true;
            CDebug::m_bLockedKey = true;
        }
        return 0;
    case 4:
        // E and Page Down wrap round at the end, but e and Page Up stop: from element 20 Page Up
        // goes to 4, from 10 it does nothing.
        if (key == 'E')
            m_HistoryElement = (m_HistoryElement + 1) % HistoryElements;
        else if (key == 'e' && m_HistoryElement > 0)
            --m_HistoryElement;
        else if (key == KeyPgDn)
            m_HistoryElement = (m_HistoryElement + 16) % HistoryElements;
        else if (key == KeyPgUp && m_HistoryElement > 15)
            m_HistoryElement -= 16;
        else if (key == KeyCtrlH) {
            m_Redraw = true;
            return 6;
        }
        return 0;
    case 5: return key == 'r' ? 11 : 0;
    default: return KeyIp(key);
    }
}

void CUCodeDebugScreenCodVModule::V_Key(unsigned key)
{
    // Edit mode comes first since 'c' is a hex digit there; the category therefore stays the same
    // until Ctrl+E ends the edit.
    if (m_Editing) {
        KeyEditing(key);
        return;
    }
    std::uint32_t command = 0;
    if (key == 'C') {
        m_Category = (m_Category + 1) % Categories;
        m_Redraw = true;
    } else if (key == 'c') {
        m_Category = m_Category == 0 ? Categories - 1 : m_Category - 1;
        m_Redraw = true;
    } else {
        command = KeyBasic(key);
    }
    // Word 0 is written even when it is 0, so a key without a command replaces one still in the
    // block.
    PutOutWord(0, command);
    PutOutWord(1, m_Category);
}
