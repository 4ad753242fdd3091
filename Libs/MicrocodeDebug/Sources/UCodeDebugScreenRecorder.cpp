/*
 * Draws the recorder's debug pages from the microcode's block and, on one key, reconfigures
 * recorders 6 to 11 on the board. A refresh asks TakePage which page to draw and whether to start
 * from scratch; the Background methods then print the labels and the Refresh methods print values
 * read from fixed byte offsets of the block. The two sides are tied only by row and column
 * numbers, so a label and its value must be moved together. V_Key passes keys on through outgoing
 * word 0, while Reconfigure works directly on the board's command mailbox and memory window.
 */
#include "UCodeDebugScreenRecorder.h"

#include <HwOsBase/BrzToolBox.h>
#include <HwOsBase/GlobalIntLock.h>
#include <ParameterStore/Config.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Gives null for the gaps at 10, 21 and 23 and for modes of 25 and above. The caller then prints
// the number in hex, so a null must be tested before use.
const char* RecordMode(std::uint8_t mode)
{
    static const char* const Names[25] = {"1 fld / 2",
                                          "PYV Standard",
                                          "2 File PYV",
                                          "Dual PYV",
                                          "2 File Dual PYV",
                                          "Quad PYV Standard",
                                          "Super PYV 2x",
                                          "2 File Super PYV 2x",
                                          "Dual Super PYV 2x",
                                          "2 File Dual Super PYV 2x",
                                          nullptr,
                                          "Super PYV 3x",
                                          "2 File Super PYV 3x",
                                          "Dual Super PYV 3x",
                                          "2 File Dual Super PYV 3x",
                                          "Super PYV 4x",
                                          "2 File Super PYV 4x",
                                          "Dual Super PYV 4x",
                                          "Super PYV 6x",
                                          "2 File Super PYV 6x",
                                          "Dual Super PYV 6x",
                                          nullptr,
                                          "Super PYV 10x",
                                          nullptr,
                                          "Unknown"};
    return mode < 25 ? Names[mode] : nullptr;
}

// The position of a name is the profiling row it labels, and the leading spaces show which rows
// belong under which. The names of a table are padded to one width so that the values beside them
// line up.
const char* const Page5Names[10] = {"RecPlay - Rec  ", "  Time critical", "  End RT       ", "RecPlay - Play ",
                                    "  Time critical", "    Process RT ", "    Rep. COMRAM", "  End RT       ",
                                    "  Physical RT  ", "  DSP RT       "};
const char* const Page6Names[19] = {"OpenStartStop    ", "  TP1            ", "  TP2            ", "  TP3            ",
                                    "  TP4            ", "  TP5            ", "  TP6            ", "  TP7            ",
                                    "  TP8            ", "Time critical    ", "  TP1            ", "  TP2            ",
                                    "  TP3            ", "  TP4            ", "  TP5            ", "  TP6            ",
                                    "  TP7            ", "  TP8            ", "End              "};

// Returns 0 both for a parameter whose value is 0 and for one that could not be read, so a caller
// cannot tell the two apart. Without a configuration object the recorder count is 0, which is
// enough to make Reconfigure do nothing.
unsigned Parameter(CONFIGPARAM id)
{
    unsigned value = 0;
    if (GL_pConfig_O == nullptr || GL_pConfig_O->GetParamValue(id, value) != CFG_RC_OK)
        return 0;
    return value;
}
} // namespace

CUCodeDebugScreenRecorder::CUCodeDebugScreenRecorder() : CUCodeDebugScreenMedia(32) {}

void CUCodeDebugScreenRecorder::V_Key(unsigned key)
{
    // The key is passed on before it is examined, so Ctrl-F also reaches the outgoing block as an
    // ordinary key.
    PutOutWord(0, key);
    if (key == KeyCtrlF)
        Reconfigure();
}

void CUCodeDebugScreenRecorder::ReconfigurationImage(unsigned r, unsigned monos, std::uint8_t (&image)[74])
{
    // Index i holds mailbox byte 4 + i.
    std::memset(image, 0, sizeof image);
    // Image bytes 64 to 71 are eight one-byte slots. All start as 0xFF and only one or two are
    // filled below, so the others keep 0xFF.
    std::memset(image + 64, 0xFF, 8);
    // One bit per recorder, two positions apart: r = 6 sets bit 11 (0x800, stored as 00 08 00 00)
    // and r = 11 sets bit 1. r must not exceed 11, because 23 - 2 * r would wrap around and make
    // the shift undefined.
    const std::uint32_t mask = 1u << (23 - 2 * r);
    for (unsigned i = 0; i < 4; ++i)
        image[i] = static_cast<std::uint8_t>(mask >> (8 * i)); // the PC's own byte order
    // With 8 monos a recorder takes two neighbouring numbers, 10 and 11 for r = 6 down to 0 and 1
    // for r = 11. Otherwise it takes a single one, 17 for r = 6 down to 12 for r = 11.
    if (monos == 8) {
        image[64] = static_cast<std::uint8_t>(22 - 2 * r);
        image[65] = static_cast<std::uint8_t>(23 - 2 * r);
    } else {
        image[64] = static_cast<std::uint8_t>(23 - r);
    }
    image[72] = static_cast<std::uint8_t>(r);
    image[73] = 0;
}

// The main command mailbox has a single slot and no lock of its own: the
// real-time thread and the disk module use it under the global
// interrupt-exclusion lock, so each command is written whole and run under
// that lock too (never one command's arguments left for another sender to
// change). Holding it a command at a time lets the real-time work in
// between; a command that is not answered holds it for the toolbox's
// time-out.
void CUCodeDebugScreenRecorder::Reconfigure()
{
    const unsigned players = Parameter(CFG_PARAM_NB_PLAYER);
    const unsigned recorders = Parameter(CFG_PARAM_NB_RECORDER);
    const unsigned monoCount = Parameter(CFG_PARAM_AUDIO_MONO_COUNT);
    // Goes on only with no players, exactly six recorders and a mono parameter of 2 or 3. In all
    // other setups nothing is sent to the board and its memory is left alone.
    if (players != 0 || recorders != 6 || (monoCount != 2 && monoCount != 3))
        return;
    // The parameter is a code and not the number itself: 2 stands for 4 monos and 3 for 8.
    const unsigned monos = monoCount == 2 ? 4 : 8;
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    volatile std::uint8_t* mailbox = toolbox.GetCommandZone();
    volatile std::uint8_t* window = toolbox.Window();
    // Both pointers are tested before the first command, so the work never stops halfway for want
    // of the window that the last step writes to.
    if (mailbox == nullptr || window == nullptr)
        return;
    for (unsigned r = 6; r <= 11; ++r) {
        std::uint8_t image[74];
        // The image is built before interrupts are disabled, which leaves only the copy and the
        // command itself inside the lock.
        ReconfigurationImage(r, monos, image);
        ZoltDisableInterrupt(__FILE__, __LINE__);
        // The lambda puts the image into mailbox bytes 4 to 77. It copies byte by byte because the
        // mailbox is volatile, and memcpy does not accept a volatile pointer.
        toolbox.ExecuteUCodeCommand(ReconfigureCommand, CBrzToolBox::DefaultTimeoutMs, [&] {
            for (unsigned i = 0; i < sizeof image; ++i)
                mailbox[4 + i] = image[i];
        });
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }
    // Byte 20 of record 0 is the model for the same byte in records 6 to 11. Record 0 itself is
    // not written, so one read before the loop is enough.
    const std::uint8_t level = window[RecorderRecords + 20];
    for (unsigned n = 6; n <= 11; ++n) {
        volatile std::uint8_t* record = window + RecorderRecords + RecorderRecordSize * n;
        record[20] = level;
        record[6] = 0xFF;
        record[7] = 0xFF;
        record[21] = 3;
    }
}

void CUCodeDebugScreenRecorder::V_Refresh(int full)
{
    std::uint8_t page = 0;
    bool scratch = false;
    // When TakePage returns false nothing is drawn, and page and scratch are not used.
    if (!TakePage(full, page, scratch))
        return;
    if (scratch) {
        switch (page) {
        case 0: BackgroundPage0(); break;
        case 1: BackgroundPage1(); break;
        case 2: BackgroundPage2(); break;
        case 3: BackgroundPage3(); break;
        case 4: BackgroundPage4(); break;
        // Pages 5 and 6 share one background, so their differing row names have to come from the
        // layout tables in RefreshPage5 and RefreshPage6.
        case 5:
        case 6: BackgroundPage5(); break;
        case 7: BackgroundPage7(); break;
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
    default: break;
    }
}

// ------------------------------------------------------------------ labels

void CUCodeDebugScreenRecorder::BackgroundPage0()
{
    // Entry i goes on row 3 + i: "Input selector" is entry 18, so it stands on row 21, where
    // RefreshPage0 prints byte 42. Inserting a name shifts all later labels away from their
    // values. The right-hand list works the same way from row 8.
    static const char* const Left[22] = {"Logical number",
                                         "Record mode",
                                         "Flux",
                                         "Mode",
                                         "State",
                                         "Shutdown",
                                         "Last control (COMRAM)",
                                         "Command",
                                         "Writer status/LR state",
                                         "Stop requested",
                                         "1F/2",
                                         "Synchro start rec state",
                                         "Synchro period",
                                         "Synchro HiRes time",
                                         "Enable HiRes record",
                                         "Association state",
                                         "Record locked in Idle",
                                         "Dual/frame/1080p/PingPong",
                                         "Input selector",
                                         "Line for InLoop Tc ins.",
                                         "Video aspect ratio type",
                                         "Video AFD type"};
    static const char* const Right[16] = {"Max Nb AVCopy",
                                          "Perturbation",
                                          "Perturbation state",
                                          "Hardware Counter",
                                          "Perturbation Counter",
                                          "Genlock Counter",
                                          "Synchro Error Counter",
                                          "Current HiRes time stamp",
                                          "Low latency mode",
                                          "Horizontal filter",
                                          "Sd filter enabled",
                                          "334M/Line A/B enabled",
                                          "Phase is relative",
                                          "Horizontal phase",
                                          "Vertical phase",
                                          "TC parity error"};
    Banner(2, 21, "           General parameters           ");
    Labels();
    for (unsigned i = 0; i < 22; ++i)
        PrintAt(3 + i, 1, "%s", Left[i]);
    for (unsigned i = 0; i < 16; ++i)
        PrintAt(8 + i, 45, "%s", Right[i]);
}

void CUCodeDebugScreenRecorder::BackgroundPage1()
{
    // The title is only a placeholder, because the stream kind is known from the block alone.
    // RefreshPage1 prints the real title over it for kinds 1 and 2.
    Banner(2, 27, "           -----           ");
    Labels();
    PrintAt(3, 1, "Logical number");
    PrintAt(4, 1, "AvDataWriter");
    PrintAt(5, 1, "Interrupt lost counter");
    PrintAt(6, 1, "File Id");
    PrintAt(7, 1, "File field in");
    PrintAt(8, 1, "File field out");
    PrintAt(9, 1, "Requested LastCode/Max");
    PrintAt(11, 1, "Number of physical video channels");
}

void CUCodeDebugScreenRecorder::BackgroundPage2()
{
    // Some strings hold a second label further right, whose value RefreshPage2 prints at column
    // 67. The spaces inside them are therefore part of the layout.
    static const char* const Rows[23] = {"Logical number",
                                         "AvDataWriter",
                                         "File Id",
                                         "Current video id                                          Size",
                                         "Current audio id                                          Size",
                                         "State                                                     Period",
                                         "Fifos size   Video                                        Audio",
                                         "Last video frame",
                                         "Expected video frame",
                                         "Expected video buffer state",
                                         "Expected video associated audio packet",
                                         "Expected video associated audio packet offset",
                                         "Expected video number of audio samples",
                                         "Expected video number of audio buffers",
                                         "Expected video number of audio buffers filled",
                                         "Expected video number of TC",
                                         "Expected video number of TC written",
                                         "Expected video audio packet backward dependency",
                                         "Number of video drops                                     Repeats",
                                         "Last audio packet",
                                         "Expected audio packet",
                                         "Expected audio buffer state",
                                         "Number of audio drops                                     Repeats"};
    Labels();
    for (unsigned i = 0; i < 23; ++i)
        PrintAt(3 + i, 1, "%s", Rows[i]);
}

void CUCodeDebugScreenRecorder::BackgroundPage3()
{
    // The same five labels serve two panels side by side, at columns 1 and 41. RefreshPage3 puts
    // their values 20 columns further right, at 21 and 61.
    static const char* const Panel[5] = {"State", "Reader", "Sequence", "Requested field", "Current field"};
    Banner(2, 27, "         EditRec         ");
    Labels();
    PrintAt(3, 1, "Logical number");
    PrintAt(5, 1, "Nb Tasks");
    PrintAt(5, 41, "Current index");
    for (unsigned i = 0; i < 5; ++i) {
        PrintAt(6 + i, 1, "%s", Panel[i]);
        PrintAt(6 + i, 41, "%s", Panel[i]);
    }
    PrintAt(12, 1, "Task     Launch time    Sequence     Field          Audio In   Audio Out  Source");
}

void CUCodeDebugScreenRecorder::BackgroundPage4()
{
    Banner(2, 27, "         Streaming         ");
    Labels();
    PrintAt(3, 1, "Logical number");
}

void CUCodeDebugScreenRecorder::BackgroundPage5() { ProfilingLabels("         Profiling         ", false); }

void CUCodeDebugScreenRecorder::BackgroundPage7() { StreamTable(13, 17); }

// ------------------------------------------------------------------ values

void CUCodeDebugScreenRecorder::RefreshPage0()
{
    const CDebugBlockReader in = DebugIn();
    // Paired with VirtualScreenOff at the end of the method. There is no return between the two,
    // and a new early exit would have to make that call as well.
    VirtualScreenOn();
    Values();
    LogicalNumber(3, 27);
    // The labels are not reprinted at each refresh, so an empty value is written as blanks of the
    // same width to erase the earlier text. Many values on this page are padded for the same
    // reason.
    PrintAt(3, 42, "%s", in.U8(69) != 0 ? "Upconverted" : "           ");
    const std::uint8_t mode = in.U8(41);
    if (const char* name = RecordMode(mode))
        PrintAt(4, 27, "%-28s", name);
    else
        PrintAt(4, 27, "%02X                          ", mode);

    const std::uint8_t flux = in.U8(17);
    PrintAt(5, 27, "0x%02X", flux);
    // The text varies in length, so its place is blanked first. 20 columns are just enough for all
    // three names together; a flux of 5 gives "HiRes LoRes ".
    PrintAt(5, 32, "%20s", "");
    std::string text;
    if (flux & 1)
        text += "HiRes ";
    if (flux & 2)
        text += "LongGop ";
    if (flux & 4)
        text += "LoRes ";
    PrintAt(5, 32, "%s", text.c_str());

    const std::uint8_t modeBits = in.U8(19);
    PrintAt(6, 27, "0x%02X", modeBits);
    // The first string of each pair holds the bit mask as its only character, and the second the
    // text to add. 0x84 gives "Idle Frame ", and bit 0x02 adds no text. All seven texts together
    // are 49 characters long, the width printed below, which ends at column 80.
    static const char* const Bits[7][2] = {{"\x80", "Idle "},  {"\x40", "Stop "},  {"\x20", "PauseFrame "},
                                           {"\x10", "PauseField "}, {"\x08", "Field "}, {"\x04", "Frame "},
                                           {"\x01", "1F/2 "}};
    text.clear();
    for (const auto& bit : Bits)
        if (modeBits & static_cast<std::uint8_t>(bit[0][0]))
            text += bit[1];
    PrintAt(6, 32, "%-49s", text.c_str());

    const std::uint8_t state = in.U8(20), status = in.U8(21);
    PrintAt(7, 27, "0x%02X/0x%02X", state, status);
    PrintAt(7, 37, "%s", state == 3 ? "RP_LGR_IDLE " : state == 6 ? "RP_LGR_PAUSE" : state == 12 ? "RP_LGR_REC  " : "            ");
    static const char* const Statuses[7] = {"STARTING",    "STOPPING",           "STARTED",
                                            "STOPPED",     "ERROR_NO_MORE_CAPACITY", "ERROR_ALLOCATION_FAILED",
                                            "ERROR_OTHER"};
    // 23 is the length of the longest name, ERROR_ALLOCATION_FAILED, so each status fully replaces
    // the one before. A status of 7 or more prints blanks.
    PrintAt(7, 52, "%-23s", status < 7 ? Statuses[status] : "");

    const std::uint8_t shutdown = in.U8(22);
    PrintAt(8, 27, "0x%02X", shutdown);
    PrintAt(8, 32, "%s", shutdown == 0 ? "Done       " : shutdown == 255 ? "Idle       " : "In progress");
    const std::uint8_t control = in.U8(23);
    PrintAt(9, 27, "0x%02X", control);
    PrintAt(9, 32, "%s", control == 0 ? "Shutdown" : control == 2 ? "Stop    " : control == 3 ? "Start   " : "Idle    ");
    // The command byte uses other codes than the control byte above: 3 is Start there but Shutdown
    // here, and only 2 means Stop in both.
    const std::uint8_t command = in.U8(24);
    PrintAt(10, 27, "0x%02X", command);
    PrintAt(10, 32, "%s", command == 1 ? "Start   " : command == 2 ? "Stop    " : command == 3 ? "Shutdown" : "        ");
    PrintAt(11, 27, "0x%02X", in.U8(13));
    PrintAt(11, 32, "0x%02X", in.U8(14));
    PrintAt(12, 27, "%s", in.U8(8) != 0 ? "Yes" : "No ");
    PrintAt(13, 27, "0x%02X", in.U8(25));
    PrintAt(14, 27, "0x%02X", in.U8(26));
    PrintAt(15, 27, "0x%02X", in.U8(27));
    // The value below is 32 bits wide but padded to two digits only, so it takes 4 to 10
    // characters. Blanking 10 columns removes the rest of a longer one.
    PrintAt(16, 27, "%10s", "");
    PrintAt(16, 27, "0x%02X", in.U32(28));
    PrintAt(16, 39, "%d", in.U8(32));
    for (unsigned i = 0; i < 3; ++i)
        PrintAt(17 + i, 27, "0x%02X", in.U8(34 + i));
    PrintAt(20, 27, "%d/%d/%d/%d", in.U8(37), in.U8(38), in.U8(39), in.U8(40));
    PrintAt(21, 27, "0x%02X", in.U8(42));
    PrintAt(22, 27, "0x%02X", in.U8(43));
    PrintAt(23, 27, "0x%02X", in.U8(65));
    PrintAt(24, 27, "0x%02X", in.U8(66));
    // A detected type names its source at column 41, and a source of 3 or more leaves that place
    // blank. Otherwise the source is always "User", in the same column, and byte 70 decides
    // whether "Forced" stands before it.
    if (in.U8(67) != 0) {
        PrintAt(24, 32, "Detected         ");
        static const char* const Sources[3] = {"Wss ", "AFD ", "User"};
        if (in.U8(68) < 3)
            PrintAt(24, 41, "%s", Sources[in.U8(68)]);
    } else {
        PrintAt(24, 32, "%s", in.U8(70) != 0 ? "Forced   User" : "         User");
    }

    PrintAt(8, 70, "%d", static_cast<int>(in.U32(79)));
    PrintAt(9, 70, "0x%02X", in.U8(16));
    PrintAt(10, 70, "0x%02X", in.U8(15));
    PrintAt(11, 70, "0x%08X", in.U32(71));
    PrintAt(12, 70, "0x%08X", in.U32(75));
    PrintAt(13, 70, "%3.3d", in.U8(64));
    PrintAt(14, 70, "0x%08X", in.U32(60));
    PrintAt(15, 70, "0x%02X", in.U8(33));
    PrintAt(16, 70, "%d", in.U8(44));
    PrintAt(17, 70, "%-6d", in.U16(45));
    PrintAt(18, 70, "%d", in.U8(47));
    PrintAt(19, 70, "%d/%d/%d", in.U8(48), in.U8(49), in.U8(50));
    PrintAt(20, 70, "%d", in.U8(51));
    PrintAt(21, 70, "%-6d", in.U16(52));
    PrintAt(22, 70, "%-6d", in.U16(54));
    PrintAt(23, 70, "%-8d", static_cast<int>(in.U32(56)));
    VirtualScreenOff();
}

void CUCodeDebugScreenRecorder::RefreshPage1()
{
    const CDebugBlockReader in = DebugIn();
    const std::uint8_t kind = in.U8(18);
    const unsigned channels = in.U8(47);
    unsigned first = 3;
    // Kinds 1 and 2 share the header on rows 3 to 11, so their channel list starts on row 12. For
    // other kinds there is no header and the list starts on row 3.
    if (kind == 1 || kind == 2) {
        first = 12;
        if (kind == 1)
            Banner(2, 27, "           HiRes           ", 2);
        else
            Banner(2, 27, "           XDCAM           ", 3);
        const bool hiRes = kind == 1;
        LogicalNumber(3, 25);
        // The two kinds keep the same header fields at different offsets, from 33 for kind 1 and
        // from 256 for kind 2. Only the word at 9 on the next row is common to both.
        PrintAt(4, 25, "0x%08X", in.U32(hiRes ? 33 : 256));
        PrintAt(5, 25, "0x%08X", in.U32(9));
        PrintAt(6, 25, "0x%08X", in.U16(hiRes ? 37 : 260));
        PrintAt(7, 25, "0x%08X", in.U32(hiRes ? 39 : 262));
        PrintAt(8, 25, "0x%08X", in.U32(hiRes ? 43 : 266));
        if (hiRes)
            PrintAt(9, 25, "0x%08X (%8d)/0x%08X (%8d)", in.U32(25), static_cast<int>(in.U32(25)), in.U32(29),
                    static_cast<int>(in.U32(29)));
        else
            PrintAt(9, 25, "%56s", "");
        PrintAt(11, hiRes ? 25 : 35, "%2d", channels);
    }
    Values();
    // The rows below are placed relative to the last channel row, so without channels the rest of
    // the page is blanked and nothing more is drawn.
    if (channels == 0) {
        BlankFrom(first);
        return;
    }
    // One row per channel, down to the last row of the screen.
    unsigned d = first;
    // Ends at row 25, which leaves 14 rows when the list starts at 12. d keeps the last row used
    // and places all that follows: two channels of kind 1 fill rows 12 and 13, the audio count
    // goes on row 15 and the audio types start on row 16.
    for (unsigned i = 0; i < channels && first + i <= 25; ++i) {
        d = first + i;
        Values();
        PrintAt(d, 2, "%2d", in.U8(48 + i));
        Labels();
        if (kind == 1)
            PrintAt(d, 5, "-> A   monos 0x0000000000 V 0x0000000000 LC 0x00000000");
        else if (kind == 2)
            PrintAt(d, 5, "-> A   monos 0x00000000                                        ");
        Values();
        // This byte and the 64-bit value after it do not depend on i, so they are the same on each
        // channel row.
        PrintAt(d, 9, "%2d", in.U8(117));
        PrintAt(d, 18, "0x%010llX", static_cast<unsigned long long>(in.U64(109)));
        if (kind == 1) {
            // The per-channel values lie in separate arrays, one behind the other: ten 8-byte
            // entries from 118 end at 198, where the 4-byte entries begin.
            PrintAt(d, 33, "0x%010llX", static_cast<unsigned long long>(in.U64(118 + 8 * i)));
            const std::uint32_t last = in.U32(198 + 4 * i);
            PrintAt(d, 49, "0x%08X (%8d)", last, static_cast<int>(last));
            PrintAt(d, 71, "%d", in.U8(99 + i));
        } else if (kind == 2) {
            PrintAt(d, 35, "%48s", "");
        }
    }
    Labels();
    PrintAt(d + 2, 1, "Number of physical audio channels    ->");
    Values();
    const unsigned audio = in.U8(58);
    PrintAt(d + 2, 35, "%2d", audio);
    // Each number takes three columns from 41 on, and the list stops at column 80, after at most
    // 14 numbers.
    for (unsigned k = 0; k < audio && 41 + 3 * k <= 80; ++k)
        PrintAt(d + 2, 41 + 3 * k, "%2d", in.U8(59 + k));
    unsigned next = d + 4;
    if (kind == 2) {
        static const char* const Rows[9] = {
            "Perturbation State      Glk   LGTS   HWCNT   HRTS",
            "Allocations",
            "            Audio 0x00000000  Used Count 00",
            "            Video 0x00000000 Queue Count 00 To close 0x00000000 Addr 0x00000000",
            "GOP Infos",
            "            Start 0 End 0 Period 00  Nb Start            Nb End",
            "            Fi 0x00000000 VancSz 0x00000000 VideoSz 0x00000000 AllWr 0 Corr. 0  ",
            "            Written Cnt 00 Byte 0x00000000 Allocation Max 0x00000000",
            "            Biggest GOP Size 0x00000000      GOP Drop Cnt 0x00000000 IRQM 0x00 "};
        Labels();
        for (unsigned i = 0; i < 9; ++i)
            PrintAt(d + 3 + i, 1, "%-80s", Rows[i]);
        Values();
        const unsigned r = d + 3;
        PrintAt(r, 20, "0x%02X", in.U32(271));
        // Four flags are packed one to a byte, the highest byte first, and any nonzero byte is
        // shown as 1. 0x00010001 gives 0 1 0 1, so LGTS and HRTS are set.
        const std::uint32_t glk = in.U32(275);
        PrintAt(r, 29, "%d", (glk >> 24) != 0 ? 1 : 0);
        PrintAt(r, 36, "%d", ((glk >> 16) & 0xFF) != 0 ? 1 : 0);
        PrintAt(r, 44, "%d", ((glk >> 8) & 0xFF) != 0 ? 1 : 0);
        PrintAt(r, 51, "%d", (glk & 0xFF) != 0 ? 1 : 0);
        PrintAt(r + 2, 19, "0x%08X", in.U32(279));
        PrintAt(r + 2, 42, "%02d", static_cast<int>(in.U32(283)));
        PrintAt(r + 3, 19, "0x%08X", in.U32(304));
        PrintAt(r + 3, 42, "%02d", in.U8(287));
        PrintAt(r + 3, 54, "0x%08X", in.U32(300));
        PrintAt(r + 3, 70, "0x%08X", in.U32(308));
        // Here and in the similar lines below, a 32-bit word is reduced to 0 or 1 because the
        // label leaves a single column for it.
        PrintAt(r + 5, 19, "%d", in.U32(334) != 0 ? 1 : 0);
        PrintAt(r + 5, 25, "%d", in.U32(342) != 0 ? 1 : 0);
        PrintAt(r + 5, 34, "%02d", in.U8(324));
        PrintAt(r + 5, 47, "%d", static_cast<int>(in.U32(338)));
        PrintAt(r + 5, 65, "%d", static_cast<int>(in.U32(346)));
        PrintAt(r + 6, 16, "0x%08X", in.U32(316));
        PrintAt(r + 6, 34, "0x%08X", in.U32(366));
        PrintAt(r + 6, 53, "0x%08X", in.U32(362));
        PrintAt(r + 6, 70, "%d", in.U32(330) != 0 ? 1 : 0);
        PrintAt(r + 6, 78, "%d", in.U32(320) != 0 ? 1 : 0);
        PrintAt(r + 7, 25, "%02d", static_cast<int>(in.U32(358)));
        PrintAt(r + 7, 33, "0x%08X", in.U32(350));
        PrintAt(r + 7, 59, "0x%08X", in.U32(370));
        PrintAt(r + 8, 30, "0x%08X", in.U32(374));
        PrintAt(r + 8, 59, "0x%08X", in.U32(354));
        PrintAt(r + 8, 75, "0x%02X", in.U8(325));
        next = r + 9;
    } else {
        unsigned row = d + 3;
        Labels();
        PrintAt(row, 1, "%-80s", "Audio type");
        Values();
        unsigned column = 35;
        for (unsigned k = 0; k < audio && row <= 25; ++k) {
            // Each audio channel has four type bytes, printed two columns apart from column 35. A
            // row holds 21 of them, up to column 75, so six channels fill one row and put the last
            // three on the next. That row is blanked first, because only the first row was cleared
            // by its padded label.
            for (unsigned b = 0; b < 4; ++b) {
                if (column > 76) {
                    column = 35;
                    ++row;
                    Blank(row);
                }
                PrintAt(row, column, "%d", in.U8(67 + 4 * k + b));
                column += 2;
            }
        }
        next = row + 1;
    }
    // The list varies in length with the channel counts and the kind, so the rows below it are
    // cleared of what an earlier refresh left there.
    BlankFrom(next);
}

void CUCodeDebugScreenRecorder::RefreshPage2()
{
    const CDebugBlockReader in = DebugIn();
    // The title is printed at each refresh because BackgroundPage2 prints only the row labels.
    Banner(2, 27, "           LoRes           ");
    LogicalNumber(3, 50);
    PrintAt(4, 50, "0x%08X", in.U32(378));
    PrintAt(5, 50, "0x%04X", in.U16(382));
    // The two values are written as a half-open interval, with the opening bracket here and the
    // closing one in the next call.
    PrintAt(5, 57, "[0x%08X-", in.U32(384));
    PrintAt(5, 69, "0x%08X[", in.U32(388));
    // Rows 6 to 9 do not follow the order of the block: the first two rows take words from 408 on,
    // and the next two go back to 392 and 400.
    const unsigned pairs[4][2] = {{408, 412}, {416, 420}, {392, 396}, {400, 404}};
    for (unsigned i = 0; i < 4; ++i) {
        PrintAt(6 + i, 50, "%3d", static_cast<int>(in.U32(pairs[i][0])));
        PrintAt(6 + i, 67, i < 2 ? "%8d" : "%3d", static_cast<int>(in.U32(pairs[i][1])));
    }
    // From here the block is read straight through in 4-byte words: 424 to 468 for rows 10 to 21,
    // 472 for the second value on row 21, 476 to 488 for rows 22 to 25 and 492 for the second
    // value on row 25.
    for (unsigned row = 10; row <= 21; ++row)
        PrintAt(row, 50, "%8d", static_cast<int>(in.U32(424 + 4 * (row - 10))));
    PrintAt(21, 67, "%8d", static_cast<int>(in.U32(472)));
    for (unsigned row = 22; row <= 25; ++row)
        PrintAt(row, 50, "%8d", static_cast<int>(in.U32(476 + 4 * (row - 22))));
    PrintAt(25, 67, "%8d", static_cast<int>(in.U32(492)));
}

void CUCodeDebugScreenRecorder::RefreshPage3()
{
    const CDebugBlockReader in = DebugIn();
    Values();
    LogicalNumber(3, 21, "%2d/%-2d");
    const std::uint32_t tasks = in.U32(540);
    const std::uint32_t current = in.U32(544);
    PrintAt(5, 21, "%-3d", static_cast<int>(tasks));
    PrintAt(5, 61, "%-2d", static_cast<int>(current));
    for (unsigned p = 0; p < 2; ++p) {
        // The two panels come from 22-byte records at 496 and 518, which end at 540, where the
        // task count starts.
        const unsigned at = 496 + 22 * p;
        const unsigned column = p == 0 ? 21 : 61;
        // The panel whose number equals the current index gets a different background. A current
        // index above 1 highlights neither.
        SetColor(14, current == p ? 7 : 0);
        PrintAt(6, column, "%-2d", in.U8(at));
        PrintAt(7, column, "0x%08X", in.U32(at + 1));
        PrintAt(8, column, "0x%04X/%02d E%d", in.U16(at + 5), in.U16(at + 7), in.U8(at + 11));
        PrintAt(9, column, "0x%08X", in.U32(at + 14));
        PrintAt(10, column, "0x%08X", in.U32(at + 18));
    }
    Values();
    // At most ten tasks are listed, on rows 13 to 22, however many the block reports.
    const unsigned shown = tasks < 10 ? tasks : 10;
    static const char* const Sources[3] = {"CUT ", "MIX ", "FADE"};
    for (unsigned t = 0; t < shown; ++t) {
        const unsigned at = 556 + 29 * t;
        const unsigned row = 13 + t;
        // The row is blanked first because a source code of 3 or more prints no name, and the name
        // from an earlier refresh would otherwise remain.
        Blank(row);
        PrintAt(row, 1, "%d", in.U8(at));
        PrintAt(row, 5, "0x%08X", in.U32(at + 12));
        PrintAt(row, 16, "0x%04X/%2d E%d", in.U16(at + 5), in.U16(at + 1), in.U8(at + 7));
        PrintAt(row, 28, "0x%08X", in.U32(at + 8));
        if (in.U8(at + 28) < 3)
            PrintAt(row, 39, "%s", Sources[in.U8(at + 28)]);
        PrintAt(row, 44, "%8d", static_cast<int>(in.U32(at + 16)));
        PrintAt(row, 53, "%8d", static_cast<int>(in.U32(at + 20)));
        PrintAt(row, 62, "%8d", static_cast<int>(in.U32(at + 24)));
    }
    // With three tasks this clears from row 16 on, so tasks that have gone leave no lines behind.
    BlankFrom(13 + shown);
}

void CUCodeDebugScreenRecorder::RefreshPage4()
{
    const CDebugBlockReader in = DebugIn();
    Values();
    LogicalNumber(3, 21, "%2d/%-2d");
    // With 255 in this byte only the logical number is kept. The page is blanked from row 5 and
    // the link and the stream records are not drawn.
    if (in.U8(13) == 255) {
        BlankFrom(5);
        return;
    }
    StreamingLink(506, 526, 550);
    StreamRecords(10, 14);
}

void CUCodeDebugScreenRecorder::RefreshPage5()
{
    static const ProfilingLayout Layout{17, 10, 6, {22, 34, 46, 58, 70}, Page5Names, 10, false};
    Values();
    LogicalNumber(3, 35);
    for (unsigned r = 0; r < 10; ++r) {
        // Each row is blanked before it is drawn again, so a shorter value leaves no digits of a
        // longer one behind. Row r of the profile is on screen row 6 + r, here and in
        // RefreshPage6.
        Blank(6 + r, 79);
        ProfilingRow(6 + r, Layout, r, false);
    }
}

void CUCodeDebugScreenRecorder::RefreshPage6()
{
    // Differs from page 5 in having 19 rows, on screen rows 6 to 24, and in value columns 11 apart
    // instead of 12. The name table and the row count must change together, or a row would read
    // past the end of the names.
    static const ProfilingLayout Layout{17, 19, 6, {22, 33, 44, 55, 66}, Page6Names, 19, true};
    Values();
    LogicalNumber(3, 35);
    for (unsigned r = 0; r < 19; ++r) {
        Blank(6 + r, 79);
        ProfilingRow(6 + r, Layout, r, false, true);
    }
}
