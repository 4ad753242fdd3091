// Pages 242 to 244: the microcontroller's server and session, and the
// co-processor's server (state, drivers, file system, TCP/IP stack, ARP).
#include "BrzPgGbe.h"
#include "BrzPgGbeDraw.h"

#include <Conio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace GbeDraw;

namespace {

// Prints three diagnostic pages, each through a Labels method for the fixed texts and a Values
// method for the fields of the answered block. Both methods of a page split on the same `sub`
// number, so their ranges and rows must change together. Fields are found by byte offset, and
// repeated records by a start and a stride. For the Pwe statistics and history the labels pass
// hands over an empty reader and the values pass the real block. Page 242 also prints and then
// clears mRequest_U8, and page 243 takes its session number from the object. Low32 cuts 64-bit
// fields down to eight hex digits.
std::uint32_t Low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

} // namespace

// ---- Page 242 -------------------------------------------------------------

void BrzPgGbe::Labels242(unsigned sub)
{
    // Sub-pages of 242: 0 state, 1 statistics, 2 history, 3 and 4 lock operations, 5 to 7 live
    // stream, 8 to 10 streamer status, and from 11 on the proxy. Values242 tests the same limits
    // in the same order.
    if (sub == 0) {
        TitleF("uC server state");
        HintAfter("   [r] Resync PPC database");
        Head(5, "Alive signal");
        Labs(6, {"Task:", "GbeCon (UnRes):", "Zgn counter:", "Status uC/Gbe:"});
        Head(10, "Resync");
        Labs(11, {"Resync PpcDb:", "Nb Clip:", "Train indx:Timer:", "Last Valid Size:"});
        // From column 3 the two direction titles land on columns 22 and 34, where Values242 prints
        // the two directions.
        Head(15, "Database           UC->ZGN     ZGN->UC");
        Labs(16, {"Nb Req Executed:", "Nb Pendig Req:", "Last Db Protect:", "Last Db Op:", "Last Db Sts:"});
    } else if (sub == 1) {
        // The reader over a null pointer is fine here because Stats reads the block only when its
        // labels argument is 0. History follows the same rule.
        Stats(1, 1, CDebugBlockReader(nullptr, 0), 3, 3);
    } else if (sub == 2) {
        // History store 0 belongs to this page; page 243 uses store 1, so their merged
        // transactions stay apart.
        History(1, 1, CDebugBlockReader(nullptr, 0), 0, 3, 3);
    } else if (sub <= 4) {
        TitleF("uC server Gbe Lock op state (%u/2)", sub - 2);
        HintAfter("   [r] Clear lock");
        Lab(5, "Ix Seq  Op     Pn Sts  Pyv");
    } else if (sub <= 7) {
        TitleF("uC server Gbe live stream (%u/6)", sub - 4);
        At(38, 4, Hint, "[chg '<'/'>' 1:Vid 2:Aud 3:Both]");
        Head(5, "Live stream");
        Labs(6, {"Tgt Zgn/Uc Fifo/Mx", "Fpga Streamer Ip", "Zgn Streamer Ip", "NbRead/NbSkp/IntPndg", "Schedul Igmp/time",
                 "Schedul Session/time", "Busy/time", "Gap Mask/ToGet"});
        Lab(15, "VideoSiz VideoAdd AudioSiz AudioAdd Id Nb Sts  Tc       Irq      TimePoint");
    } else if (sub <= 10) {
        // The numbering goes on from the branch above: sub-pages 5 to 7 are 1/6 to 3/6, and 8 to
        // 10 are 4/6 to 6/6.
        TitleF("uC server Gbe live stream (%u/6)", sub - 4);
        Head(5, "Fpga streamer status");
        Labs(6, {"Crc Error", "Overflow Error", "Gen Error", "Packet Counter", "Pause Counter", "Link Status",
                 "Mac Address"});
        Head(14, "Live stream");
        Lab(15, "Field    In       Out      AOff FrBr Tc APId  NbFr Sz");
    } else {
        TitleF("ucode proxy (%u/2)", sub - 10);
        Head(5, "Ip access point");
        Labs(6, {"Session", "Ip"});
        Lab(9, "Seq  ViSz VideoAdd AuSz AudioAdd AnSz AncAdd   Tc       Field    TimePoint");
    }
}

// `in` must be the answer to this same sub-page, since one offset holds different fields on
// different ones: 4 is the task word on sub-page 0 and a byte of flags on 5 to 7.
void BrzPgGbe::Values242(unsigned sub, const CDebugBlockReader& in)
{
    const unsigned c = ValueColumn;
    if (sub == 0) {
        VAt(c, 6, "0x%08X", in.U32(4));
        VAt(c, 7, "%03d (%03d) /%03d", in.U8(56), in.U8(57), S32(in.U32(52)));
        VAt(c, 8, "0x%08X/0x%08X", in.U32(8), in.U32(12));
        VAt(c, 9, "0x%02X/0x%02X", in.U8(62), in.U8(61));
        VAt(c, 11, "%s %s", Bool(in.U8(60)), Bool(in.U8(59)));
        VAt(c, 12, "%06d", S32(in.U32(16)));
        VAt(c, 13, "%d: 0x%08X", in.U8(58), in.U32(44));
        VAt(c, 14, "%06d", S32(in.U32(48)));
        // Each direction has a 12-byte record, at 20 and at 32: two words, a 16-bit value at +8,
        // the operation at +10 and the status at +11. The 16-bit value is printed with eight
        // digits to line up with the words above it.
        for (unsigned d = 0; d < 2; ++d) {
            const unsigned r = d == 0 ? 20 : 32, col = d == 0 ? 22 : 34;
            VAt(col, 16, "0x%08X", in.U32(r));
            VAt(col, 17, "0x%08X", in.U32(r + 4));
            VAt(col, 18, "0x%08X", static_cast<unsigned>(in.U16(r + 8)));
            VAt(col, 19, "%s", Name(GL_pDbOperation_c, 8, in.U8(r + 10), "????"));
            VAt(col, 20, "0x%02X", in.U8(r + 11));
        }
    } else if (sub == 1) {
        Stats(1, 0, in, 3, 6);
    } else if (sub == 2) {
        History(1, 0, in, 0, 25, 5);
    } else if (sub <= 4) {
        for (unsigned line = 0; line < 13; ++line) {
            // The 26 entries of 12 bytes are split over two sub-pages, 13 each. On sub-page 4 the
            // first line is entry 13, read at 4 + 12 * 13 = 160.
            const unsigned n = (sub - 3) * 13 + line, r = 4 + 12 * n;
            const std::uint8_t op = in.U8(r + 2);
            // The top bit of the operation byte only selects the sign, so it is masked off before
            // the name lookup: 0x83 prints '+' and name 3. Unmasked, it would be 131 and fall past
            // the table.
            VAt(LabelColumn, 6 + line, "%02u %04X %c:%s %02X %04X %03d%c     ", n, in.U16(r), (op & 0x80) != 0 ? '+' : '-',
                Name(GL_pDbOperation_c, 8, op & 0x7Fu, "????"), in.U8(r + 3), in.U16(r + 4), in.U16(r + 8),
                Char(in.U8(r + 7)));
        }
    } else if (sub <= 7) {
        // Printed before it is cleared on the next line, so a request number shows in one draw and
        // reads 000 in the following one unless it is set again.
        VAt(38, 3, "'e': sim sz err %03d (%03d)", mIndex_U8, mRequest_U8);
        mRequest_U8 = 0;
        const unsigned v = 25;
        const std::uint8_t flags = in.U8(4);
        VAt(v, 6, "%s/%s %06d/%06d", Bool(flags & 1u), Bool(flags & 2u), in.U16(8), in.U16(10));
        // The numbers have no fixed width, so the trailing blanks wipe what a longer address left
        // on the row in the draw before.
        VAt(v, 7, "%d.%d.%d.%d:%d->%d                ", in.U8(36), in.U8(37), in.U8(38), in.U8(39), in.U16(32),
            in.U16(34));
        VAt(v, 8, "%d.%d.%d.%d:%d->%d                ", in.U8(44), in.U8(45), in.U8(46), in.U8(47), in.U16(40),
            in.U16(42));
        VAt(v, 9, "%03d %06d %02d", in.U8(5), S32(in.U32(28)), in.U8(7));
        VAt(v, 10, "%08X %06d", static_cast<unsigned>(in.U16(16)), in.U16(22));
        VAt(v, 11, "%08X %06d", static_cast<unsigned>(in.U16(18)), in.U16(20));
        VAt(v, 12, "%08X %06d", static_cast<unsigned>(in.U16(24)), in.U16(26));
        VAt(v, 13, "%04d  0x%04X", in.U16(14), static_cast<unsigned>(in.U16(12)));
        for (unsigned k = 0; k < 4; ++k) {
            // Four records of 96 bytes from 112 on. The offset does not depend on `sub`, so the
            // answer itself decides which four records each of the three sub-pages shows.
            const unsigned r = 112 + 96 * k;
            char time[13];
            // The signed cast matters: a field with its top bit set becomes negative and is shown
            // as dashes instead of a time.
            TimeOfDay(static_cast<std::int64_t>(in.U64(r + 88)), time);
            // Arguments follow the column titles, not the record: the size at +8 comes before the
            // address at +0, and the size at +20 before the address at +12. Only the low half of
            // an address is shown, so 0x0000000123456789 prints as 23456789.
            VAt(LabelColumn, 16 + k, "%08X %08X %08X %08X %02X %02X %04X %08X %08X %s", in.U32(r + 8), Low32(in.U64(r)),
                in.U32(r + 20), Low32(in.U64(r + 12)), in.U8(r + 28), in.U8(r + 29),
                static_cast<unsigned>(in.U16(r + 30)), in.U32(r + 48), in.U32(r + 56), time);
        }
    } else if (sub <= 10) {
        for (unsigned s = 0; s < 2; ++s) {
            // Two status records of 32 bytes, at 48 and 80, are drawn side by side: six words, two
            // bytes that are not shown, then the Mac address from +26.
            const unsigned r = s == 0 ? 48 : 80, col = s == 0 ? 25 : 45;
            for (unsigned k = 0; k < 6; ++k)
                VAt(col, 6 + k, "%08X", in.U32(r + 4 * k));
            VAt(col, 12, "%02X.%02X.%02X.%02X.%02X.%02X", in.U8(r + 26), in.U8(r + 27), in.U8(r + 28), in.U8(r + 29),
                in.U8(r + 30), in.U8(r + 31));
        }
        for (unsigned k = 0; k < 4; ++k) {
            // The stride is the 96 bytes of sub-pages 5 to 7, but the start lies 64 bytes further
            // on, between the word at +56 and the time point at +88 printed there.
            const unsigned r = 176 + 96 * k;
            // A negative offset shows sign-extended, as eight digits.
            const auto aoff = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(in.U16(r + 12))));
            // "%04X" is a minimum width: an offset of 0xFFFF prints as FFFFFFFF and pushes the
            // rest of the row four columns right. The five trailing blanks wipe those columns when
            // a shorter value follows.
            VAt(LabelColumn, 16 + k, "%08X %08X %08X %04X %03d  %02d %05d %03d  %04X     ", in.U32(r), in.U32(r + 4),
                in.U32(r + 8), aoff, in.U16(r + 16), in.U8(r + 18), in.U16(r + 14), in.U8(r + 19),
                static_cast<unsigned>(in.U16(r + 20)));
        }
    } else {
        VAt(27, 6, "%d/%d  ", in.U8(6), in.U8(7));
        VAt(27, 7, "%d.%d.%d.%d:%d", in.U8(8), in.U8(9), in.U8(10), in.U8(11), in.U16(4));
        for (unsigned k = 0; k < 6; ++k) {
            // Six records of 60 bytes start at 12. As above, the arguments follow the titles: each
            // size (+24, +28, +32) is printed in front of its address (+36, +44, +52).
            const unsigned r = 12 + 60 * k;
            char time[13];
            TimeOfDay(static_cast<std::int64_t>(in.U64(r + 4)), time);
            VAt(LabelColumn, 10 + k, "%04X %04X %08X %04X %08X %04X %08X %08X %08X %s", static_cast<unsigned>(in.U16(r)),
                in.U32(r + 24), Low32(in.U64(r + 36)), in.U32(r + 28), Low32(in.U64(r + 44)), in.U32(r + 32),
                Low32(in.U64(r + 52)), Low32(in.U64(r + 12)), in.U32(r + 20), time);
        }
    }
}

// ---- Page 243 -------------------------------------------------------------

namespace {
// Indexed by sub - 3, so the order must follow sub-pages 3, 4 and 5 and the three records
// Values243 picks for them.
const char* const TransferCommand[3] = {"PWE_GET_READ_1", "PWE_PUT_RESERVE_1", "PWE_PUT_WRITE_1"};
}

void BrzPgGbe::Labels243(unsigned sub)
{
    // The stored number counts from 0, the title from 1.
    const unsigned session = mId_U32 + 1;
    switch (sub) {
    case 0:
        TitleF("uC session %u state         <e>/<E> Simulate error", session);
        Head(5, "Alive signal");
        Lab(6, "Task:");
        break;
    case 1: Stats(1, 1, CDebugBlockReader(nullptr, 0), 3, 3); break;
    case 2: History(1, 1, CDebugBlockReader(nullptr, 0), 1, 3, 3); break;
    case 3:
    case 4:
    case 5:
        TitleF("uC session %u state for command %s", session, TransferCommand[sub - 3]);
        Head(5, "Control");
        Labs(6, {"Bg Trf state:", "Hbuf trf state:", "Nb pending Ts:", "Process timer:", "Cache timer:",
                 "LastCall timer:", "Seq:", "LimRcv/CancelTrf:", "Last Field Got:", "Cpt Block:"});
        break;
    case 6:
        TitleF("uC session %u state for command PWE_GET_READ_2", session);
        Head(5, "Command");
        Labs(6, {"Flag:", "GbeIoHandle2Rel:", "Field to find:", "End Pos:", "Seq to play:", "Stress:", "Dir:"});
        Head(13, "Result");
        Labs(14, {"Sts:", "Flag:", "GbeIoHandle:", "Block cache:"});
        // Rows 18 to 20 are left without a label because the block cache of row 17 takes four rows
        // of values.
        Labs(21, {"Field In/Out:", "Live I/O/DltFld:", "Protect size:"});
        break;
    case 7:
        TitleF("uC session %u state for command PWE_PUT_RESERVE_2", session);
        Head(5, "Command");
        Labs(6, {"Flag:", "Priority:", "Clip:", "In/Out:", "BlockSize:"});
        Head(11, "Result");
        Labs(12, {"Sts:", "Flag:", "GbeIoHandle:", "Block cache:", "Seq:"});
        break;
    case 8:
        TitleF("uC session %u state for command PWE_PUT_WRITE_2", session);
        Head(5, "Command");
        Labs(6, {"Flag:", "GbeIoHandle:", "FieldOut:", "Closing Reason:"});
        Head(10, "Result");
        Labs(11, {"Sts:", "Flag:", "Protect size:", "In/Out:"});
        break;
    default: break;
    }
}

// Sub-pages 3 to 5 and sub-page 6 both read from offset 4 but with different layouts, so `in` must
// be the answer to the sub-page being drawn.
void BrzPgGbe::Values243(unsigned sub, const CDebugBlockReader& in)
{
    const unsigned c = ValueColumn;
    switch (sub) {
    case 0:
        VAt(75, 3, "%d", mIndex_U8);
        VAt(c, 6, "0x%08X", in.U32(4));
        break;
    case 1: Stats(1, 0, in, 3, 6); break;
    case 2: History(1, 0, in, 1, 25, 5); break;
    case 3:
    case 4:
    case 5: {
        // The three transfer records have one layout and lie 76 bytes apart: 4, 80 and 156.
        const unsigned r = sub == 3 ? 4 : sub == 4 ? 80 : 156;
        VAt(c, 6, "%s", Name(GL_pBgTrfState_c, 5, in.U32(r), "????????"));
        VAt(c, 7, "%s", Name(GL_pHbufTrfState_c, 7, in.U32(r + 4), "????"));
        VAt(c, 8, "0x%08X/0x%08X", in.U32(r + 8), in.U32(r + 12));
        // The blanks after the plain decimal numbers clear leftover digits when a value gets
        // shorter; the rows below do the same.
        VAt(c, 9, "0x%08X %d/%d      ", in.U32(r + 16), S32(in.U32(r + 20)), S32(in.U32(r + 24)));
        VAt(c, 10, "0x%08X %d   ", in.U32(r + 28), S32(in.U32(r + 32)));
        VAt(c, 11, "0x%08X %d   ", in.U32(r + 36), S32(in.U32(r + 40)));
        VAt(c, 12, "%s 0x%X (0x%X)   ", Name(GL_pEssenceId_c, 3, in.U8(r + 70), "?????"), static_cast<unsigned>(in.U16(r + 68)),
            in.U32(r + 52));
        VAt(c, 13, "%s/%s", Bool(in.U8(r + 71)), Bool(in.U8(r + 73)));
        VAt(c, 14, "0x%08X", in.U32(r + 56));
        VAt(c, 15, "0x%08X", in.U32(r + 60));
        break;
    }
    case 6:
        VAt(c, 6, "0x%08X", in.U32(4));
        VAt(c, 7, "0x%08X", in.U32(8));
        VAt(c, 8, "0x%08X", in.U32(40));
        VAt(c, 9, "0x%08X", in.U32(44));
        VAt(c, 10, "%s 0x%X   ", Name(GL_pEssenceId_c, 3, in.U8(52), "?????"), in.U32(48));
        VAt(c, 11, "%d (%d)", in.U8(56), in.U8(57));
        // Only the top bit of byte 59 gives the direction; its other bits are not shown.
        VAt(c, 12, "%s", (in.U8(59) & 0x80) != 0 ? "BACK" : "FORE");
        VAt(c, 14, "0x%08X", in.U32(60));
        VAt(c, 15, "0x%08X", in.U32(64));
        VAt(c, 16, "0x%08X", in.U32(72));
        // A cache line joins two parallel arrays: 32-bit words from 168 and 64-bit values from
        // 104. For k = 3 these are offsets 180 and 128, printed on row 20.
        for (unsigned k = 0; k < 4; ++k)
            VAt(c, 17 + k, "0x%08X:0x%016llX", in.U32(168 + 4 * k), static_cast<unsigned long long>(in.U64(104 + 8 * k)));
        // The brackets denote a half-open range: the first value belongs to it, the second does
        // not.
        VAt(c, 21, "[0x%08X,0x%08X[", in.U32(200), in.U32(204));
        // The last number is how far the second value lies from the end of the range on row 21.
        // Subtracting unsigned and then reading the result as signed gives a correct negative:
        // 0x10 - 0x12 prints -2.
        VAt(c, 22, "0x%08X/0x%08X => %d       ", in.U32(212), in.U32(216), S32(in.U32(216) - in.U32(204)));
        VAt(c, 23, "%d  ", S32(in.U32(208)));
        break;
    case 7:
        VAt(c, 6, "0x%08X", in.U32(268));
        VAt(c, 7, "0x%02X", in.U8(284));
        VAt(c, 8, "%s %d%c   ", Name(GL_pEssenceId_c, 3, in.U8(285), "?????"), S32(in.U32(272)), Char(in.U8(286)));
        VAt(c, 9, "[0x%08X,0x%08X[", in.U32(276), in.U32(280));
        VAt(c, 10, "%d MB", in.U8(287));
        VAt(c, 12, "0x%08X", in.U32(288));
        VAt(c, 13, "0x%08X", in.U32(292));
        VAt(c, 14, "0x%08X", in.U32(296));
        // One cache pair only, with the 64-bit value stored in front of the word that is printed
        // first.
        VAt(c, 15, "0x%08X:0x%016llX", in.U32(308), static_cast<unsigned long long>(in.U64(300)));
        VAt(c, 16, "0x%04X", static_cast<unsigned>(in.U16(312)));
        break;
    case 8:
        VAt(c, 6, "0x%08X", in.U32(316));
        VAt(c, 7, "0x%08X", in.U32(320));
        VAt(c, 8, "0x%08X", in.U32(324));
        VAt(c, 9, "0x%04X", static_cast<unsigned>(in.U16(328)));
        VAt(c, 11, "0x%08X", in.U32(332));
        VAt(c, 12, "0x%08X", in.U32(336));
        VAt(c, 13, "0x%08X", in.U32(340));
        VAt(c, 14, "[0x%08X,0x%08X[", in.U32(344), in.U32(348));
        break;
    default: break;
    }
}

// ---- Page 244 -------------------------------------------------------------

namespace {
// Returns either a constant text or the caller's `fallback`, which must hold 16 bytes and outlive
// the use of the result. The blanks in the shorter names wipe a longer name drawn before.
const char* LogMode(std::uint8_t mode, char* fallback)
{
    switch (mode) {
    case 1: return "None         ";
    case 2: return "Memory       ";
    case 3: return "Memory+Uart";
    default: std::snprintf(fallback, 16, "??? (%d)", mode); return fallback;
    }
}
const char* LockType(std::uint8_t flags, char* fallback)
{
    static const char* const names[6] = {"READ  ", "WRITE ", "DELETE", "RENAME", "CREATE", "UPDATE"};
    for (unsigned b = 0; b < 6; ++b)
        if ((flags & (1u << b)) != 0)
            return names[b];
    std::snprintf(fallback, 16, "??%02X??", flags);
    return fallback;
}
// An entry whose first word equals this is drawn in the heading colour. Other entries are still
// printed, in the label colour.
constexpr std::uint32_t ValidLock = 0x1C324ED0;
} // namespace

// Sub-pages of 244: 0 to 2 server state, 3 file system, 4 to 11 lock table, 12 and 13 TCP/IP
// stack, and from 14 on the ARP table. Values244 uses the same limits.
void BrzPgGbe::Labels244(unsigned sub)
{
    if (sub == 0) {
        TitleF("Zgn server state 1/3");
        HintAfter("   [r] Reset TCP stack");
        Head(5, "Alive signal");
        Labs(6, {"Task:", "Flag:"});
        Head(8, "State");
        Labs(9, {"Init state:", "Error code:", "Config Ok:", "Task/s:", "MinTask/s:", "MaxTask/s:", "Tcp Activity:",
                 "Frst Descriptor:", "Nb Descriptor:", "Fpga version:", "Log Channel 0:", "Log Channel 1:"});
        At(LabelColumn, 22, Hint, "Log [N] None [Y] Memory [U] Memory+Uart");
    } else if (sub == 1) {
        TitleF("Zgn server state 2/3");
        Head(5, "Driver");
        Labs(6, {"NbRxInt:", "NbTxInt:", "Phys/Err Int:", "Tx/Rx ErrSync:", "Nb/Src Excp:", "UsedRxBd:", "FreeTxBd:",
                 "pBuf:", "Interface:", "Link status:", "Nb Link:", "DebugInfo:"});
    } else if (sub == 2) {
        TitleF("zgn server state 3/3");
        Head(5, "DebugCsRetry");
        Labs(6, {"CsSrc:", "Address:", "Len:", "NbMisAligned:", "PBuf:", "PBufNext:", "PBufPayload:", "PBufTotLen:",
                 "PBufLen:", "PBufType:", "PBufFlags:", "PBufRef:"});
    } else if (sub == 3) {
        TitleF("Zgn file system state");
        HintAfter("   [r] Reset PPC file system");
        Head(5, "Alive signal");
        Labs(6, {"Task:", "SecurityFlag:", "Nb Ram File:", "Nb Locked files:", "Nb clips:", "Nb Handle:",
                 "Nb Free Cursors:"});
    } else if (sub <= 11) {
        TitleF("Zgn file system state");
        At(LabelColumn, 5, Heading, "Lock Table %u/8", sub - 3);
        Lab(6, "    Magic    Timer      To    Type  NumC Rf Fl Bmp Guid");
    } else if (sub == 12) {
        TitleF("TcpIp Stack State 1/2");
        Head(5, "Protocol");
        // The names stand eight columns apart, the step Values244 uses for its six counter
        // columns.
        At(ValueColumn, 6, Label, "Link    IpFrag  Ip      Icmp    Udp     Tcp");
        Labs(7, {"Tx packets", "Re-Tx packets", "Received packets", "Forwarded packets", "Dropped packets",
                 "Checksum err", "Invalid length err", "Out of memory err", "Routing err", "Protocol err",
                 "Error in options", "Misc error", "Cache hit"});
        Head(20, "Sys");
        Labs(21, {"Semaphore", "Mailbox"});
    } else if (sub == 13) {
        TitleF("TcpIp Stack State 2/2");
        Head(5, "Memory");
        At(ValueColumn, 6, Label, "Avail     Used      Max       Error");
        Labs(7, {"Mem", "PBuf", "Raw Pcb", "Udp Pcb", "Tcp Pcb", "Tcp Listen Pcb", "Tcp Seg", "Net Buf", "Net Con",
                 "Api Msg", "Tcp Msg", "Sys To"});
        Head(19, "PBuf");
        Lab(20, "PBuf");
    } else {
        // Thirty entries a sub-page: sub-page 14 shows 0 to 29 and sub-page 21 shows 210 to 239.
        const unsigned first = 30 * (sub - 14);
        TitleF("Zgn Arp table (%u/8)-> %u->%u", sub - 13, first, first + 29);
        HintAfter("   [r] Reset ARP table");
        At(2, 5, Label, "Mac          Sts Time Ip");
        At(41, 5, Label, "Mac          Sts Time Ip");
        At(2, 22, Label, "Total Entry:");
    }
}

void BrzPgGbe::Values244(unsigned sub, const CDebugBlockReader& in)
{
    const unsigned c = ValueColumn;
    if (sub == 0) {
        VAt(c, 6, "0x%08X", in.U32(4));
        VAt(c, 7, "0x%08X", in.U32(16));
        VAt(c, 9, "0x%08X", in.U32(8));
        VAt(c, 10, "0x%08X", in.U32(12));
        VAt(c, 11, "%s", Bool(in.U32(20)));
        for (unsigned k = 0; k < 3; ++k) {
            const std::uint32_t rate = in.U32(24 + 4 * k);
            // Turns loops per second into microseconds per loop, rounded down: 4000 gives 250. A
            // rate of 0 shows 0 and avoids a division by zero.
            VAt(c, 12 + k, "%06d -> %06d uS/Loop    ", S32(rate), S32(rate != 0 ? 1000000u / rate : 0));
        }
        VAt(c, 15, "0x%08X -> 0x%08X %s", in.U32(36), in.U32(44), in.U32(40) != 0 ? "DONE   " : "PENDING");
        VAt(c, 16, "%04d", S32(in.U32(232)));
        VAt(c, 17, "%04d", S32(in.U32(236)));
        VAt(c, 18, "0x%08X", in.U32(240));
        for (unsigned k = 0; k < 2; ++k) {
            // The top bit of this word selects "WAIT TRAP"; the alternative is nine blanks, so the
            // text is wiped once the bit is clear. The mode comes from a separate byte at 260 + k.
            const std::uint32_t first = in.U32(244 + 4 * k);
            char fallback[16];
            VAt(c, 19 + k, "0x%08X 0x%08X %s %s", first, in.U32(252 + 4 * k),
                (first & 0x80000000u) != 0 ? "WAIT TRAP" : "         ", LogMode(in.U8(260 + k), fallback));
        }
    } else if (sub <= 2) {
        // The two records lie 88 bytes apart and are shown side by side. Sub-pages 1 and 2 print
        // different parts of the same records. In the three helpers below the right-hand value
        // starts 11 characters after the left one, so the column stays straight when the formats
        // change.
        const unsigned a = 56, b = 144;
        auto words = [&](unsigned row, unsigned off) { VAt(c, row, "0x%08X 0x%08X", in.U32(a + off), in.U32(b + off)); };
        auto dec4 = [&](unsigned row, unsigned x, unsigned y) { VAt(c, row, "%04d       %04d", S32(x), S32(y)); };
        auto dec2 = [&](unsigned row, unsigned x, unsigned y) { VAt(c, row, "%02d         %02d", S32(x), S32(y)); };
        if (sub == 1) {
            words(6, 0);
            words(7, 4);
            words(8, 8);
            words(9, 12);
            // Rows follow the labels, not the record: +24 comes here, before +16 and +20 on the
            // next two rows.
            words(10, 24);
            dec4(11, in.U32(a + 16), in.U32(b + 16));
            dec4(12, in.U32(a + 20), in.U32(b + 20));
            dec4(13, in.U32(a + 28), in.U32(b + 28));
            VAt(c, 14, "%s       %s", (in.U8(a + 32) & 1) != 0 ? "Up  " : "Down", (in.U8(b + 32) & 1) != 0 ? "Up  " : "Down");
            VAt(c, 15, "0x%02X       0x%02X", in.U8(a + 54), in.U8(b + 54));
            dec4(16, in.U8(a + 53), in.U8(b + 53));
            // The debug words take rows 17 to 20 under a single label.
            for (unsigned k = 0; k < 4; ++k)
                words(17 + k, 36 + 4 * k);
        } else {
            dec2(6, in.U8(a + 52), in.U8(b + 52));
            for (unsigned k = 0; k < 6; ++k)
                words(7 + k, 56 + 4 * k);
            dec4(13, in.U16(a + 80), in.U16(b + 80));
            dec4(14, in.U16(a + 82), in.U16(b + 82));
            dec2(15, in.U8(a + 84), in.U8(b + 84));
            dec2(16, in.U8(a + 85), in.U8(b + 85));
            dec4(17, in.U16(a + 86), in.U16(b + 86));
        }
    } else if (sub == 3) {
        VAt(c, 6, "0x%08X", in.U32(4));
        VAt(c, 7, "0x%08X", in.U32(8));
        VAt(c, 8, "%08d", S32(in.U32(12)));
        VAt(c, 9, "%08d", S32(in.U32(16)));
        VAt(c, 10, "%08d", S32(in.U32(24)));
        VAt(c, 11, "%08d", S32(in.U32(20)));
        VAt(c, 12, "%08d", S32(in.U32(28)));
    } else if (sub <= 11) {
        // Each answer carries the 16 entries of its own sub-page.
        for (unsigned line = 0; line < 16; ++line) {
            // Entries are 30 bytes long, so from the second one (offset 34) on the words are not
            // aligned to four bytes; they are fetched through the reader by offset, not through a
            // struct pointer.
            const unsigned e = 4 + 30 * line;
            const std::uint32_t magic = in.U32(e);
            const std::uint8_t flags = in.U8(e + 18), letter = in.U8(e + 19);
            // `fallback` has the 16 bytes LockType may write, and `guid` its eight characters and
            // the closing zero.
            char fallback[16], guid[9];
            Text(in, e + 20, 8, guid);
            At(LabelColumn, 7 + line, magic == ValidLock ? Heading : Label, "%03u %08X %08X %06d %s %03d%c %02d %02x %02X  %8.8s",
               (sub - 4) * 16 + line, magic, in.U32(e + 8), S32(in.U32(e + 12)), LockType(flags, fallback),
               S32(in.U32(e + 4)), letter == 0 ? ' ' : Char(letter), in.U8(e + 17), flags, in.U8(e + 16), guid);
        }
    } else if (sub == 12) {
        // Each protocol has 13 counters of 16 bits, 26 bytes in all. They are stored protocol by
        // protocol and drawn as columns, so `p` moves right and `k` moves down.
        for (unsigned p = 0; p < 6; ++p)
            for (unsigned k = 0; k < 13; ++k)
                VAt(c + 8 * p, 7 + k, "%06d", in.U16(4 + 26 * p + 2 * k));
        VAt(c, 21, "%06d  %06d  %06d", in.U16(390), in.U16(392), in.U16(394));
        VAt(c, 22, "%06d  %06d  %06d", in.U16(402), in.U16(404), in.U16(406));
    } else if (sub == 13) {
        for (unsigned p = 0; p < 12; ++p) {
            // Twelve records of 16 bytes run from 186 to 377; the 16-bit numbers of row 20 start
            // right behind them at 378.
            const unsigned r = 186 + 16 * p;
            VAt(c, 7 + p, "%08d  %08d  %08d  %08d", S32(in.U32(r)), S32(in.U32(r + 4)), S32(in.U32(r + 8)),
                S32(in.U32(r + 12)));
        }
        VAt(c, 20, "%08d  %08d  %08d  %08d  %06d   %06d", in.U16(378), in.U16(380), in.U16(382), in.U16(384), in.U16(386),
            in.U16(388));
    } else {
        for (unsigned n = 0; n < 30; ++n) {
            // Left and right halves are one unbroken run of 12-byte entries, as 8 + 12 * 15 = 188.
            // Entry 20 is at 248 by either formula.
            const unsigned e = n < 15 ? 8 + 12 * n : 188 + 12 * (n - 15);
            unsigned char ip[4] = {in.U8(e), in.U8(e + 1), in.U8(e + 2), in.U8(e + 3)};
            char address[4096];
            BuildIpPortAddress(ip, 0, sizeof address, address);
            VAt(n < 15 ? 2 : 41, 6 + n % 15, "%02X%02X%02X%02X%02X%02X %s %04d %s", in.U8(e + 4), in.U8(e + 5), in.U8(e + 6),
                in.U8(e + 7), in.U8(e + 8), in.U8(e + 9), Name(S_pArpState_c, 4, in.U8(e + 10), "???"), in.U8(e + 11) * 5,
                address);
        }
        // The total is the board's own number at offset 4, not a count of the entries drawn here.
        VAt(15, 22, "%d", S32(in.U32(4)));
    }
}
