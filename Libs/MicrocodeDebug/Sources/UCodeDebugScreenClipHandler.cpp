/*
 * Shows a block of counters, flags and ring positions as one fixed text page. V_Refresh reads the
 * debug block, paints the labels if a redraw is pending, and then overwrites the number fields at
 * fixed columns on each pass. Nothing is kept between refreshes except the redraw flag. Keys take
 * the opposite way, through word 0 of the output block.
 */
#include "UCodeDebugScreenClipHandler.h"

#include <Screen.h>

CUCodeDebugScreenClipHandler::CUCodeDebugScreenClipHandler() : CUCodeDebugScreen(35) {}

void CUCodeDebugScreenClipHandler::V_Refresh(int full)
{
    // Remembered before the test of byte 0: if the block has nothing to show yet, the labels are
    // still painted on the first refresh that does. The early return also comes before the virtual
    // screen is switched on, so on and off stay paired.
    if (full)
        m_Redraw = true;
    const CDebugBlockReader in = DebugIn();
    if (in.U8(0) == 0)
        return;
    CScreen& screen = CScreen::getInstance();
    screen.virtualScreenOn();
    if (m_Redraw) {
        m_Redraw = false;
        SetColor(3, 0);
        for (unsigned row = 2; row <= 25; ++row)
            PrintAt(row, 1, "%80s", "");
        // The digits are placeholders that mark the width of each field. Values are printed
        // left-aligned and padded to nine columns, so a short number wipes out the digits of a
        // longer one.
        PrintAt(2, 1, "Requests processed 123456789  Pending operation Y 123  Pending GBE operation Y");
        PrintAt(3, 1, "Latest  GBE refusal duration (ms)    123456789    Longest GBE refusal  123456789");
        PrintAt(4, 1, "Current GBE refusal duration (ms)    123456789    # unknown commands   123456789");
        PrintAt(5, 1, "Number of GBE refusal durations > 3s 123456789    Last unknown command 123");
        PrintAt(6, 1, "Latest delay between 2 calls (ms)    123456789    Longest delay        123456789");
        PrintAt(7, 1, "Number of delay between 2 calls > 1s 123456789    Finished fifo size   123456789");
        PrintAt(8, 1, "Number of COMRAM access errors 123456789  Number of finished FIFO full 123456789");
        PrintAt(9, 1, "Buffer to uCode free space 123456789      Read 123456789  Write 123456789");
        PrintAt(10, 1, "Buffer to PC    free space 123456789      Read 123456789  Write 123456789");
        PrintAt(12, 1, "Operation                    Nb requests                Nb errors  Last error");
    }
    SetColor(14, 0);
    auto counter = [&](unsigned row, unsigned column, long value) { PrintAt(row, column, "%-9ld", value); };
    auto flag = [&](unsigned row, unsigned column, std::uint8_t value) { PrintAt(row, column, "%c", value ? 'Y' : 'N'); };
    counter(2, 20, in.U32(4));
    flag(2, 49, in.U8(2));
    PrintAt(2, 51, "%-3ld", static_cast<long>(in.U8(153)));
    flag(2, 78, in.U8(3));
    counter(3, 38, in.U32(124));
    counter(3, 72, in.U32(128));
    counter(4, 38, in.U32(120));
    counter(4, 72, in.U32(148));
    counter(5, 38, in.U32(132));
    PrintAt(5, 72, "%-3ld", static_cast<long>(in.U8(152)));
    counter(6, 38, in.U32(136));
    counter(6, 72, in.U32(140));
    counter(7, 38, in.U32(144));
    counter(7, 72, in.U32(162));
    counter(8, 32, in.U32(154));
    counter(8, 72, in.U32(158));
    // The ring to the microcode on row 9, the ring to the PC on row 10.
    for (unsigned ring = 0; ring < 2; ++ring) {
        // Each ring has three 16-bit values in a row: free space, read and write. Row 9 takes them
        // from bytes 172, 174 and 176, row 10 from 166, 168 and 170.
        const unsigned base = ring == 0 ? 172 : 166, row = 9 + ring;
        counter(row, 28, in.U16(base));
        counter(row, 48, in.U16(base + 2));
        counter(row, 65, in.U16(base + 4));
    }
    static const char* const Operations[6] = {"Make", "Update", "Delete", "Recycle", "Record pool flush", "Check sequence"};
    for (unsigned i = 0; i < 6; ++i) {
        PrintAt(13 + i, 1, "%s", Operations[i]);
        // Three arrays of six words follow each other. For i = 5 the requests are at 36, the
        // errors at 60 and the last error at 84.
        counter(13 + i, 30, in.U32(16 + 4 * i));
        counter(13 + i, 57, in.U32(40 + 4 * i));
        PrintAt(13 + i, 68, "0x%X", in.U32(64 + 4 * i));
    }
    PrintAt(19, 1, "Finished");
    counter(19, 43, in.U32(96));
    counter(19, 57, in.U32(100));
    PrintAt(19, 68, "0x%X", in.U32(104));
    PrintAt(20, 1, "Percent");
    counter(20, 30, in.U32(88));
    PrintAt(21, 1, "Get db first");
    counter(21, 30, in.U32(8));
    PrintAt(22, 1, "Get db next");
    counter(22, 30, in.U32(12));
    static const char* const FromMicrocode[3] = {"Make   from uCode", "Update from uCode", "Delete from uCode"};
    for (unsigned i = 0; i < 3; ++i) {
        PrintAt(23 + i, 1, "%s", FromMicrocode[i]);
        counter(23 + i, 30, in.U32(108 + 4 * i));
    }
    if (in.U8(1) != 0) {
        SetColor(15, 4);
        PrintAt(25, 57, "  Hi Priority  ");
    } else {
        // Fifteen blanks, the width of the banner, remove it once the flag is back to zero.
        PrintAt(25, 57, "%15s", "");
    }
    SetColor(7, 0);
    screen.virtualScreenOff();
}

void CUCodeDebugScreenClipHandler::V_Key(unsigned key) { PutOutWord(0, key); }
