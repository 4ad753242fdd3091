// Pages 245 to 253: the co-processor's FTP server and sessions, the clip
// record, RPC, Telnet and HTTP, the system reset, performance and
// temperature pages.
#include "BrzPgGbe.h"
#include "BrzPgGbeDraw.h"

#include <BrzGbe.h>
#include <Conio.h>
#include <Qrv/Tavrolix/Data/Clips/Clip.h>
#include <Qrv/Tavrolix/Data/Clips/Serializer.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace GbeDraw;

namespace {

// Where the two words differ in length, callers often pad the shorter one, as in "Backward" and
// "Forward ", so that printing it on a later refresh covers the longer one.
const char* YesNo(std::uint8_t v, const char* yes, const char* no) { return v != 0 ? yes : no; }
// Reinterprets the bits and does not convert the number: 0x3F800000 gives 1.0f, not 1065353216.
// The memcpy keeps this clear of the aliasing rules that a pointer cast would break.
float FloatOf(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// ---- Page 245 -------------------------------------------------------------

void BrzPgGbe::Labels245(unsigned sub)
{
    // Captions and values are drawn in separate passes and share nothing but row numbers. A
    // caption moved here needs the matching VAt row in Values245 moved too, or values will stand
    // beside the wrong text.
    switch (sub) {
    case 0:
        TitleF("Zgn FTP server state 1/2");
        textattr(Hint);
        cprintf("   [r] Reset FTP server");
        Head(5, "Alive signal");
        Lab(6, "Task:");
        Head(7, "Session/ZwConfig");
        Lab(8, "GbeCon (UnRes):");
        Head(9, "Time");
        Lab(10, "Last Broadcast:");
        Head(11, "Database");
        // Labs puts its list on consecutive rows from the given one, so these four take rows 12 to
        // 15 and the heading after them has to be row 16.
        Labs(12, {"Nb Clip:", "Pndg DbService:", "Last Db Op:", "NbRamFile:"});
        Head(16, "LIVE Stream");
        Labs(17, {"Index/Mask/DataSz:", "Beacon Id: Time/To:", "Igmp Ip: Time/To:", "LiveGap/AutoInc:"});
        break;
    case 1:
        TitleF("Zgn FTP server state 2/2");
        Labs(5, {"Ver Zw uC:", "Sn TpMach TpSdti NumMach/user:", "TpCfg Gb PushPg:", "EssMsk VidStd TpCodec:",
                 "AudMode ChnlBmp IntraBr NbRem:", "AuxCodec AuxBitRate:", "LowCodec LowBitRate:", "Ip Zolt Gbe1 Gbe2:",
                 "FacilityName:"});
        Lab(15, "Tp   Con Max BwMin BwMax");
        break;
    // The label pass has no debug block at hand, so it passes an empty reader and 1 as the second
    // argument. Values245 makes the matching call with 0 and the real block.
    case 2: Stats(0, 1, CDebugBlockReader(nullptr, 0), 3, 3); break;
    case 3: History(0, 1, CDebugBlockReader(nullptr, 0), 2, 3, 3); break;
    default: break;
    }
}

// Reads fields by fixed byte offset from the block, with the width given by U8, U16 or U32. The
// offsets are the layout contract with whatever fills the block: a field that moves or changes
// width there must be changed here by hand, since no shared structure would make the compiler
// notice.
void BrzPgGbe::Values245(unsigned sub, const CDebugBlockReader& in)
{
    if (sub == 0) {
        const unsigned c = 24;
        VAt(c, 6, "0x%08X", in.U32(4));
        VAt(c, 8, "%03d (%03d)", in.U8(364), in.U8(365));
        VAt(c, 10, "0x%08X", in.U32(8));
        VAt(c, 12, "%08d", S32(in.U32(16)));
        VAt(c, 13, "%08d", S32(in.U32(12)));
        VAt(c, 14, "%s", Name(GL_pDbOperation_c, 8, in.U32(20), "????"));
        VAt(c, 15, "0x%08X", in.U32(366));
        // The value at 54 is 16 bits wide and goes through a cast, because a variadic call gives
        // the compiler no parameter type to convert to.
        VAt(c, 17, "%02d,0x%04X -> %08X", S32(in.U32(24)), static_cast<unsigned>(in.U16(54)), in.U32(60));
        VAt(c, 18, "0x%08X: 0x%08X/%06d", in.U32(32), in.U32(28), S32(in.U32(36)));
        // The address is held as four separate bytes at 40 to 43 and its port at 52.
        // BuildIpPortAddress turns them into text in the local buffer, which has to stay alive
        // until the VAt below.
        unsigned char ip[4] = {in.U8(40), in.U8(41), in.U8(42), in.U8(43)};
        char address[64];
        BuildIpPortAddress(ip, in.U16(52), sizeof address, address);
        VAt(c, 19, "%s: 0x%08X/%06d", address, in.U32(44), S32(in.U32(48)));
        // The second number is cast to a signed 16-bit type so that 0xFFFF shows as -1 and not
        // 65535. The first stays unsigned.
        VAt(c, 20, "%d/%d", in.U16(56), static_cast<std::int16_t>(in.U16(58)));
    } else if (sub == 1) {
        const unsigned c = 34;
        VAt(c, 5, "0x%08X 0x%08X 0x%08X", in.U32(112), in.U32(116), in.U32(120));
        // The offsets follow the order of the words in the caption, not their order in the block,
        // hence 208, 212, 204, 200.
        VAt(c, 6, "%06d %03d %03d %03d/%03d", S32(in.U32(100)), S32(in.U32(208)), S32(in.U32(212)), S32(in.U32(204)),
            S32(in.U32(200)));
        VAt(c, 7, "%06d %03d", S32(in.U32(228)), S32(in.U32(104)));
        VAt(c, 8, "0x%02X      0x%08X 0x%08X", in.U8(110), in.U32(216), in.U32(224));
        VAt(c, 9, "0x%08X 0x%08X %d %d", in.U32(220), in.U32(260), S32(in.U32(232)), S32(in.U32(240)));
        VAt(c, 10, "0x%08X %d", in.U32(244), S32(in.U32(248)));
        VAt(c, 11, "0x%08X %d", in.U32(252), S32(in.U32(256)));
        // Three buffers are needed because one VAt prints all three addresses; a single buffer
        // would show the last one three times.
        char addresses[3][64];
        for (unsigned k = 0; k < 3; ++k) {
            // The addresses lie back to back at 188, 192 and 196 with no port between them, so 0
            // is passed as the port.
            const unsigned o = 188 + 4 * k;
            unsigned char ip[4] = {in.U8(o), in.U8(o + 1), in.U8(o + 2), in.U8(o + 3)};
            BuildIpPortAddress(ip, 0, sizeof addresses[k], addresses[k]);
        }
        VAt(c, 12, "%s %s %s", addresses[0], addresses[1], addresses[2]);
        // The field is 32 bytes, 68 to 99, and the buffer has one more for the terminator.
        char facility[33];
        Text(in, 68, 32, facility);
        VAt(c, 13, "%s", facility);
        // Five records of 12 bytes, two 16-bit and two 32-bit values each, run from 128 to 187 and
        // end where the addresses start. For k = 2 the record is at 152 and goes to row 18.
        for (unsigned k = 0; k < 5; ++k) {
            const unsigned o = 128 + 12 * k;
            VAt(LabelColumn, 16 + k, "%s  %03d %03d  %03d   %03d", S_pTpUser_c[k], in.U16(o), in.U16(o + 2),
                S32(in.U32(o + 4)), S32(in.U32(o + 8)));
        }
        // The total is a field of its own at 124, read and not summed from the five rows above. It
        // may therefore differ from their sum if the block was changing while it was captured.
        VAt(LabelColumn, 21, "Tot                   %03d", S32(in.U32(124)));
    } else if (sub == 2) {
        Stats(0, 0, in, 3, 6);
    } else if (sub == 3) {
        History(0, 0, in, 2, 25, 5);
    }
}

// ---- Page 246 -------------------------------------------------------------

void BrzPgGbe::Labels246(unsigned sub)
{
    // Ids count from 0 and titles from 1, so id 0 is shown as session 1.
    const unsigned session = mId_U32 + 1;
    switch (sub) {
    case 0:
        TitleF("Zgn ftp session %u state (1/4)   PPC <e>/<E> Simulate error", session);
        Head(5, "Alive signal");
        Lab(6, "Task:");
        Head(7, "Login");
        // Twelve captions fill rows 8 to 19, right up to the heading on row 20. Adding one pushes
        // the later ones down, while the rows in Values246 are plain numbers and do not follow.
        Labs(8, {"Session Type:", "Inline:", "Prv->Usr (Sec):", "Login time:", "Last Cmd Time:", "Last Io Time:",
                 "CfVersion:", "Data", "Passive mode:", "Port Remote Ip:", "Ctrl Remote Ip:", "Data Remote Ip:"});
        Head(20, "Misc");
        Labs(21, {"AddConUserDone:", "FileListed:"});
        break;
    case 1:
        TitleF("Zgn ftp session %u state (2/4)", session);
        Head(5, "Stream");
        Labs(6, {"Direction:", "Mss Ctrl/Data:", "RxPck/TxBuf Sz:", "NbByteToMemcpy:", "SndQ Ctrl/Data:"});
        Head(11, "Session");
        Labs(12, {"Ftp mode/Io:", "Ftp Cmd:", "Crt directory:", "Rename:", "Last Cmd:", "Last Reply:", "Limit:",
                  "GnFn Cam:", "Last Db Op Sts:", "FsEsseId/GnFnMsk:"});
        break;
    case 2:
        TitleF("Zgn ftp session %u state (3/4)", session);
        Head(5, "Performance");
        Labs(6, {"KB/s - Dma Png:", "Dma Delta/Time:", "Tcp Delta/Time:", "Pwe Delta/Time/Io:"});
        Head(10, "Terminate:");
        Labs(11, {"Caller:", "Flag/State:", "SeqGrowing:"});
        Head(14, "Tcp");
        Labs(15, {"Ack Strt/Lst/Dlt/Sts:", "Snt Time/Nxt/Dlt/Sts:", "EndOfData/IoRunning:", "NbRtr/TtlRtr/DefRto:",
                  "Rtime/Rto/RtoMax:", "Sa/Sv:", "Window:", "DupAck/SndLen/Persi:"});
        break;
    case 3:
        TitleF("Zgn ftp session %u state (4/4)", session);
        Head(5, "Thumbnail");
        Labs(6, {"In:Period", "NbBlockProcessed:", "SeekOnlyForOneBlock:"});
        Head(10, "Partial Reader");
        Labs(11, {"Skip BavdVideo Mask", "Skip Audio Mask"});
        Head(14, "Streaming");
        Labs(15, {"Mode", "Timer:Pts/PtsInc", "FldId,IndxBlk", "UdpOpn Flag Flush"});
        break;
    case 4:
        TitleF("Zgn Tftp session %u state", session);
        Labs(5, {"Tx:", "BlockSize:", "WaitAck:", "AckRcv:", "ReSend:", "Ack To/Timer:", "Retry:", "BlockNumber:",
                 "Src/Dst Port:", "Fn:", "tsize:", "LastBlock State:", "NbByte in Prv Trf:"});
        break;
    case 5:
        TitleF("Zgn Ftp Client session %u state", session);
        Labs(5, {"SessionTicket:", "Interface/Ip:", "Time/TimeOut:", "Disc Exec Time/To:", "TrfTp/Stp/CltSts:",
                 "St Lst Crt Nxt:", "Ess:Src/Dst:", "In/Out:", "Short In/Out:", "OffsetTc:", "Tc:", "LastSts:",
                 "ClientCmd:", "ClientReply:"});
        break;
    case 6: Stats(0, 1, CDebugBlockReader(nullptr, 0), 3, 3); break;
    case 7: History(0, 1, CDebugBlockReader(nullptr, 0), 3, 3, 3); break;
    case 8:
        // This sub has no title, so its 18 captions start at row 3 and end at row 20.
        // Values246Clip prints to these same rows.
        Labs(3, {"Size/Version:", "Status/Archive:", "Name:", "Seq: I/O Si/So:", "Offset Tc/Userbit:", "F&K type/data:",
                 "Index Key:", "Clip id:", "IdPyv NumMach/Src:", "Lock user:", "Id material:", "Offset ref:",
                 "AR/Video fmt:", "Type Tc User:", "VComp type/rate:", "Status Archive:", "Nb channel:",
                 "Var id size/data:"});
        break;
    default: break;
    }
}

// Subs 0 to 3 are four views of one session layout, so an offset means the same in all of them;
// 392, for example, is read in both sub 1 and sub 2. Subs 4 and 5 have layouts of their own where
// the same offsets hold other fields. Sub 8 is decoded as a clip record.
void BrzPgGbe::Values246(unsigned sub, const CDebugBlockReader& in)
{
    // The address and its port are passed as separate offsets because they are not adjacent in
    // these layouts. The order of the four bytes is kept as stored.
    auto address = [&](unsigned ipAt, unsigned portAt, char* out, unsigned size) {
        unsigned char ip[4] = {in.U8(ipAt), in.U8(ipAt + 1), in.U8(ipAt + 2), in.U8(ipAt + 3)};
        BuildIpPortAddress(ip, in.U16(portAt), size, out);
    };
    // 64 characters is the widest text field read below, plus a terminator. There are two buffers
    // because some rows print two strings in one call.
    char text[65], other[65];
    switch (sub) {
    case 0: {
        const unsigned c = ValueColumn;
        // This number comes from the page object, not from the block, and shares the title row at
        // the far right.
        VAt(75, 3, "%d", mIndex_U8);
        VAt(c, 6, "0x%08X", in.U32(4));
        VAt(c, 8, "%02X", in.U8(433));
        VAt(c, 9, "%s on %d", Bool(in.U8(431)), in.U8(460));
        VAt(c, 10, "%d->%d (0x%08X)", S32(in.U32(16)), S32(in.U32(8)), in.U32(168));
        VAt(c, 11, "0x%08X", in.U32(172));
        VAt(c, 12, "0x%08X", in.U32(176));
        VAt(c, 13, "0x%08X", in.U32(180));
        VAt(c, 14, "0x%08X", in.U32(208));
        VAt(c, 15, "0x%02X (%c)", in.U8(461), Char(in.U8(461)));
        VAt(c, 16, "%s", Bool(in.U8(434)));
        // Addresses and ports sit in two parallel arrays, four bytes and two bytes per entry. For
        // k = 1 the address is at 188, the port at 396 and the row is 18. The arrays end at 195
        // and 399, just before the command word at 196 and the value at 400.
        for (unsigned k = 0; k < 3; ++k) {
            char ip[4096];
            address(184 + 4 * k, 394 + 2 * k, ip, sizeof ip);
            VAt(c, 17 + k, "%s", ip);
        }
        VAt(c, 21, "%s", in.U8(438) != 0 ? "TRUE" : "FALSE");
        VAt(c, 22, "%d", S32(in.U32(340)));
        break;
    }
    case 1: {
        const unsigned c = ValueColumn;
        VAt(c, 6, "%s", YesNo(in.U8(437), "Backward", "Forward "));
        // Both numbers are shown twice, in hex and in decimal, which is why each offset is read
        // two times.
        VAt(c, 7, "0x%04X(%06d)/0x%04X(%06d)", in.U16(384), in.U16(384), in.U16(386), in.U16(386));
        VAt(c, 8, "0x%04X(%06d)", in.U16(380), in.U16(380));
        VAt(c, 9, "0x%04X(%06d)", in.U16(388), in.U16(388));
        VAt(c, 10, "%06d/%06d", in.U16(390), in.U16(392));
        VAt(c, 12, "%s: %s", YesNo(in.U8(435), "TFTP", "FTP "), YesNo(in.U8(436), "TFTP", "FTP"));
        // The command word's four characters, as they lie in host memory.
        const std::uint32_t word = in.U32(196);
        std::uint8_t chars[4];
        // Copying the word gives its bytes in host order, so on a little-endian machine 0x41424344
        // appears as "DCBA" beside the hex value.
        std::memcpy(chars, &word, sizeof chars);
        char command[5];
        Text(chars, 4, command);
        VAt(c, 13, "0x%08X %s", word, command);
        // The text fields follow each other without gaps: 24 bytes at 32, 56 and 80, then 32 bytes
        // at 104 and 136. The buffer is reused, so each field must be printed before the next is
        // read into it.
        Text(in, 32, 24, text);
        VAt(c, 14, "'%s'", text);
        Text(in, 56, 24, text);
        Text(in, 80, 24, other);
        VAt(c, 15, "'%s'->'%s'", text, other);
        Text(in, 104, 32, text);
        // The fixed width of 32 pads a short string with blanks, so it wipes what a longer one
        // left on this row.
        VAt(c, 16, "'%32.32s'", text);
        Text(in, 136, 32, text);
        VAt(c, 17, "'%32.32s'", text);
        VAt(c, 18, "0x%08X/0x%08X", in.U32(200), in.U32(204));
        Text(in, 463, 8, text);
        VAt(c, 19, "%8.8s", text);
        VAt(c, 20, "Op %s on Seq 0x%04X (0x%08X)", Name(GL_pDbOperation_c, 8, in.U8(440), "????"), in.U32(400), in.U32(320));
        VAt(c, 21, "0x%02X", in.U8(445));
        break;
    }
    case 2: {
        const unsigned c = 25;
        VAt(c, 6, "%04d KB/s in %06d ms - %04d/%04d", S32(in.U32(312)), S32(in.U32(308)), in.U8(441), in.U8(442));
        VAt(c, 7, "%06d/%06d", S32(in.U32(248)), S32(in.U32(256)));
        VAt(c, 8, "%06d/%06d", S32(in.U32(264)), S32(in.U32(272)));
        VAt(c, 9, "%06d/%06d/%06d", S32(in.U32(280)), S32(in.U32(288)), S32(in.U32(296)));
        Text(in, 20, 12, text);
        VAt(c, 11, "%s", text);
        VAt(c, 12, "0x%08X/0x%02X/%d", in.U32(328), in.U8(439), in.U8(444));
        VAt(c, 13, "%02d", in.U8(432));
        // The three sequence numbers are stored as last, next, start. The differences below are
        // unsigned and stay right when the sequence wraps: a start of FFFFFFF0 and a last of
        // 00000010 give 00000020.
        const std::uint32_t start = in.U32(236), last = in.U32(228), next = in.U32(232);
        VAt(c, 15, "%08X %08X %08X %s   ", start, last, last - start, Bool(in.U8(454)));
        VAt(c, 16, "%05d ms %08X %08X %s Max %05d ms ", S32(in.U32(240)), next, next - start, Bool(in.U8(453)),
            S32(in.U32(352)));
        VAt(c, 17, "%s %s", Bool(in.U8(443)), Bool(in.U8(446)));
        VAt(c, 18, "%06d - %06d - %06d ", in.U16(404), in.U16(406), in.U16(414));
        // A running count above the timeout is shown as 0. This also catches 0xFFFF, which is how
        // a signed -1 reads here, for any smaller timeout: 3 against 4 stays 3, while 0xFFFF
        // against 4 becomes 0.
        const unsigned rto = in.U16(410), rtime = rto < in.U16(408) ? 0 : in.U16(408);
        // The counters are scaled by 500 for display, so a count of 3 reads 001500. The largest,
        // 65535 * 500 = 32767500, needs eight digits and not six; the trailing blanks clear what
        // such a wide line leaves behind.
        VAt(c, 19, "%06u/%06u/%06u       ", rtime * 500, rto * 500, in.U16(412) * 500u);
        VAt(c, 20, "0x%04X/0x%04X", in.U16(416), in.U16(418));
        VAt(c, 21, "0x%04X/0x%04X/0x%04X", in.U16(420), in.U16(422), in.U16(424));
        VAt(c, 22, "%03d/%04d/%03d", in.U8(455), in.U16(392), in.U8(456));
        break;
    }
    case 3: {
        const unsigned c = 25;
        // The period is signed, so it is cast to a 16-bit signed type before the variadic call
        // widens it.
        VAt(c, 6, "0x%08X:%d", in.U32(348), static_cast<std::int16_t>(in.U16(382)));
        VAt(c, 7, "0x%08X", in.U32(344));
        VAt(c, 8, "%s", Bool(in.U8(449)));
        VAt(c, 11, "%s", Bool(in.U8(451)));
        // The 64-bit mask starts at the odd offset 477, so it has to be fetched through the reader
        // and not through an aligned pointer into the block.
        VAt(c, 12, "0x%016llX", static_cast<unsigned long long>(in.U64(477)));
        VAt(c, 15, "%d", in.U8(459));
        // The two increments are stored as raw float bits in 32-bit words. Passing the words
        // straight to %f would be undefined, hence FloatOf and then double.
        VAt(c, 16, "0x%08X:%f/%f", in.U32(356), static_cast<double>(FloatOf(in.U32(360))),
            static_cast<double>(FloatOf(in.U32(364))));
        VAt(c, 17, "0x%08X,0x%08X", in.U32(368), in.U32(372));
        VAt(c, 18, "%s 0x%02X %s", Bool(in.U8(452)), in.U8(457), Bool(in.U8(458)));
        break;
    }
    case 4: {
        const unsigned c = ValueColumn;
        VAt(c, 5, "%s: %06d", YesNo(in.U8(123), "TX ", "OPT"), S32(in.U32(24)));
        VAt(c, 6, "%06d", S32(in.U32(4)));
        VAt(c, 7, "%s", YesNo(in.U8(120), "WAIT", "IDLE"));
        VAt(c, 8, "%s", YesNo(in.U8(121), "GOT ", "WAIT"));
        VAt(c, 9, "%s", YesNo(in.U8(122), "YES", "NO "));
        VAt(c, 10, "%06d/0x%08X", S32(in.U32(8)), in.U32(20));
        VAt(c, 11, "%06d/%06d", S32(in.U32(16)), S32(in.U32(12)));
        VAt(c, 12, "0x%04X", in.U16(32));
        char ip[4096];
        address(28, 34, ip, sizeof ip);
        VAt(c, 13, "%06d->%s", in.U16(36), ip);
        Text(in, 40, 64, text);
        VAt(c, 14, "%s", text);
        // The field is 64 bits wide but just its low 32 bits are shown: 0x100000010 would appear
        // as 0x10.
        VAt(c, 15, "0x%X", static_cast<std::uint32_t>(in.U64(104)));
        VAt(c, 16, "0x%08X", in.U32(112));
        VAt(c, 17, "0x%08X", in.U32(116));
        break;
    }
    case 5: {
        const unsigned c = ValueColumn;
        VAt(c, 5, "0x%08X", in.U32(4));
        char ip[4096];
        address(24, 20, ip, sizeof ip);
        VAt(c, 6, "%d -> %s,%d", S32(in.U32(8)), ip, in.U16(62));
        VAt(c, 7, "0x%08X/%06d", in.U32(12), S32(in.U32(16)));
        VAt(c, 8, "0x%08X/%06d", in.U32(196), S32(in.U32(200)));
        VAt(c, 9, "%d/%d/%d", in.U8(35), in.U8(39), in.U8(31));
        // The block stores current, last and next at 28, 29 and 30, while the row reads last ->
        // current -> next, so 29 is printed first. Numbers outside the 39 names give question
        // marks of a fixed width.
        VAt(c, 10, "%s -> %s -> %s", Name(S_pFtpClientState_c, 39, in.U8(29), "??????????"),
            Name(S_pFtpClientState_c, 39, in.U8(28), "??????????"),
            Name(S_pFtpClientState_c, 39, in.U8(30), "??????????"));
        // The fields are 9 and 13 bytes, at 40 to 48 and 49 to 61, and end just before the 16-bit
        // value at 62 that row 6 prints.
        Text(in, 40, 9, text);
        Text(in, 49, 13, other);
        // After the leading number the row shows source and destination in the same form: a
        // four-digit number, a letter, an underscore and the text.
        VAt(c, 11, "%d:%04d%c_%s->%04d%c_%s", in.U8(22), in.U16(32), Char(in.U8(34)), text, in.U16(36), Char(in.U8(38)),
            other);
        VAt(c, 12, "0x%08X/0x%08X", in.U32(204), in.U32(208));
        VAt(c, 13, "0x%08X/0x%08X", in.U32(216), in.U32(220));
        VAt(c, 14, "0x%08X", in.U32(212));
        VAt(c, 15, "0x%08X/0x%08X", static_cast<std::uint32_t>(in.U64(224)), static_cast<std::uint32_t>(in.U64(232)));
        VAt(c, 16, "%d", S32(in.U32(192)));
        Text(in, 64, 64, text);
        // Of the 64 characters read, the first 57 are shown, left aligned and padded, so the
        // closing quote stays in one place.
        VAt(c, 17, "'%-57.57s'", text);
        Text(in, 128, 64, text);
        VAt(c, 18, "'%-57.57s'", text);
        break;
    }
    case 6: Stats(0, 0, in, 3, 6); break;
    case 7: History(0, 0, in, 3, 25, 5); break;
    case 8: Values246Clip(in); break;
    default: break;
    }
}

// Unlike the other subs, this one does not pick fields by offset. It copies the raw record out of
// the block, has the clip serializer decode it into a Clip and prints from that object, so a
// change in the record's layout is a matter for the serializer, and for RecordSize if the length
// changes.
void BrzPgGbe::Values246Clip(const CDebugBlockReader& in)
{
    namespace Clips = Qrv::Tavrolix::Data::Clips;
    constexpr unsigned RecordSize = 315;
    unsigned char record[RecordSize];
    // The record begins after the first four bytes of the block, so it covers 4 to 318. It is
    // gathered through the reader because the serializer wants a plain contiguous buffer.
    for (unsigned k = 0; k < RecordSize; ++k)
        record[k] = in.U8(4 + k);
    Clips::Clip clip;
    // The three essences are cleared, each with its index as type, before the load. Doing this
    // afterwards would wipe what the serializer had filled in.
    for (int k = 0; k < 3; ++k)
        clip.essences[k].Clear(static_cast<Clips::Essences::Type>(k));
    Clips::Serializer::LoadFromUCodeBuffer(record, RecordSize, clip, false);

    const Clips::Clip::Essence* e = clip.essences;
    // Narrows enums and signed characters to a byte before widening them, so that a stored -1
    // prints as FF under %02X and not as FFFFFFFF.
    auto b = [](auto v) { return static_cast<unsigned>(static_cast<std::uint8_t>(v)); };
    // Text works on single bytes, so a UTF-16 field is replaced by a fixed word. The 8 bytes
    // copied are its seven letters and the terminator; out must hold at least that, and width + 1
    // otherwise.
    auto text = [](const unsigned char* bytes, unsigned width, bool utf16, char* out) {
        if (utf16)
            std::memcpy(out, "UNICODE", 8);
        else
            Text(bytes, width, out);
    };
    // The identifiers are arrays of 9 characters of which the first 8 are shown. Taking the array
    // by reference makes the compiler reject a field of another size.
    auto id = [](const char (&field)[9], char* out) { Text(reinterpret_cast<const std::uint8_t*>(field), 8, out); };
    const unsigned c = ValueColumn;
    // Sized for the widest field, the 32 characters of varId, plus a terminator. It is refilled
    // before most rows, so each VAt must come before the next fill.
    char t[33];
    // This row shows a constant; nothing from the decoded record goes into it.
    VAt(c, 3, "0x%04X", 0x0700u);
    // Of the archive states, this row shows that of the first essence. Row 18 lists all three.
    VAt(c, 4, "%02X %02X %02X %02X %02X %02X/%02X", b(clip.trainStatus), b(clip.attribute4), b(clip.attribute5),
        b(e[0].recordingStatus), b(e[1].recordingStatus), b(e[2].recordingStatus), b(e[0].archiveStatus));
    text(clip.name.text, 24, clip.name.IsUtf16(), t);
    VAt(c, 5, "'%24.24s'", t);
    // The outward bracket marks half-open ranges: the in bound belongs to the range and the out
    // bound does not. The sequence number is cut to 16 bits and the bounds to 32 to fit the hex
    // widths.
    VAt(c, 6, "0x%04X [0x%08X,0x%08X[  [0x%08X,0x%08X[", clip.sequenceNumber & 0xFFFFu,
        static_cast<std::uint32_t>(clip.inBound), static_cast<std::uint32_t>(clip.outBound),
        static_cast<std::uint32_t>(clip.shortInBound), static_cast<std::uint32_t>(clip.shortOutBound));
    const unsigned char* u = clip.userBits;
    VAt(c, 7, "0x%08X/0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X", clip.offsetTimecode, u[0], u[1], u[2],
        u[3], u[4], u[5], u[6], u[7]);
    id(clip.fillAndKeyId, t);
    VAt(c, 8, "0x%02X/'%8.8s'", b(clip.fillAndKeyType), t);
    // One call prints all five keywords, so each has a buffer of its own. Twelve characters are
    // decoded but ten are shown, which keeps the row to 5 * 10 + 4 = 54 columns.
    char keywords[5][13];
    for (int k = 0; k < 5; ++k)
        text(clip.keywords[k].text, 12, clip.keywords[k].IsUtf16(), keywords[k]);
    VAt(c, 9, "%10.10s %10.10s %10.10s %10.10s %10.10s", keywords[0], keywords[1], keywords[2], keywords[3], keywords[4]);
    id(clip.umId, t);
    VAt(c, 10, "'%8.8s'", t);
    VAt(c, 11, "%06u%c", clip.pyvIdPosition, Char(static_cast<std::uint8_t>(Clips::ToCameraSymbol(clip.camera))));
    VAt(c, 12, "0x%08X", static_cast<std::uint32_t>(clip.lockUser));
    id(clip.materialId, t);
    VAt(c, 13, "'%8.8s'", t);
    VAt(c, 14, "0x%08X", clip.offsetReference);
    VAt(c, 15, "0x%02X/0x%02X", b(clip.aspectRatio), b(clip.videoFormat));
    VAt(c, 16, "0x%02X", b(clip.userTimecodeType));
    // The compression types are bytes and the rates are masked to 16 bits, so the hex widths hold
    // whatever type the Clip fields have.
    VAt(c, 17, "0x%02X 0x%02X 0x%02X/0x%04X 0x%04X 0x%04X", b(e[0].videoCompressionType), b(e[1].videoCompressionType),
        b(e[2].videoCompressionType), e[0].compressionRate & 0xFFFFu, e[1].compressionRate & 0xFFFFu,
        e[2].compressionRate & 0xFFFFu);
    VAt(c, 18, "0x%02X 0x%02X 0x%02X", b(e[0].archiveStatus), b(e[1].archiveStatus), b(e[2].archiveStatus));
    VAt(c, 19, "0x%02X", clip.channelCount & 0xFFu);
    text(clip.varId.text, 32, clip.varId.IsUtf16(), t);
    VAt(c, 20, "'%32.32s'", t);
}

// ---- Pages 247 to 249 -----------------------------------------------------

void BrzPgGbe::Labels247to249(unsigned page, unsigned sub)
{
    const unsigned session = mId_U32 + 1;
    if (page == 247) {
        // Page 247 has sub 0 alone. Values247to249 has the same test, so other subs get neither
        // captions nor values.
        if (sub != 0)
            return;
        TitleF("Zgn Rpc session %u state", session);
        Labs(5, {"Max Stack/Str/Ctrl Sz:", "NbRpcFunction/Use Cs:", "Cmd Timer/Timeout:", "FctId:", "RpcRts:",
                 "RpcStackLen:", "TimeOut", "Tag", "Flag"});
        const char* const right[4] = {"Flag:", "GbeCmd:", "Sts:", "Fifo:"};
        // A second column of captions goes on rows 15 to 18, to the right of the hex dump. Its
        // values are printed at column 70.
        for (unsigned k = 0; k < 4; ++k)
            At(61, 15 + k, Label, "%s", right[k]);
        return;
    }
    // From here a page other than 248 gets the HTTP captions, while Values247to249 tests for 249
    // and treats the rest as Telnet. The two agree just for 248 and 249, so callers must keep to
    // 247 to 249.
    const bool telnet = page == 248;
    if (sub == 0) {
        TitleF("%s", telnet ? "Zgn Telnet server state" : "Zgn Http server state");
        if (telnet) {
            textattr(Hint);
            cprintf("   [r] Reset TELNET server");
        }
        Head(5, "Alive signal");
        Lab(6, "Task:");
        Head(7, "Session");
        Lab(8, telnet ? "NbTelnetSession:" : "NbHttpSession:");
    } else if (sub == 1) {
        // Both format strings take one unsigned argument; a new variant must do the same, because
        // the session number is passed to whichever is chosen.
        TitleF(telnet ? "Zgn Telnet session %u state" : "Zgn Http session %u state", session);
        Head(5, "Alive signal");
        Lab(6, "Task:");
        Head(7, "Session");
        if (telnet)
            Labs(8, {"NetInterfaceId:", "Inline:", "UserId:", "SecurityFlag:", "LoginTime:", "LastCommandTime:",
                     "NegociatedFlag:", "InputState:", "Cmd:", "Process Arg/Cnt:", "pDebug[0-3]:", "pDebug[4-7]:"});
        else
            Labs(8, {"NetInterfaceId:", "Inline:", "LastCommandTime:"});
    }
}

// Takes two sources: the captured block, and area, a pointer to bytes read directly for three
// fields of page 247. That pointer may be null, and then those three fields are left out.
void BrzPgGbe::Values247to249(unsigned page, unsigned sub, const CDebugBlockReader& in, const std::uint8_t* area)
{
    const unsigned c = ValueColumn;
    if (page == 247) {
        if (sub != 0)
            return;
        VAt(27, 5, "%08d/%08d/%08d", S32(in.U32(4)), S32(in.U32(16)), S32(in.U32(8)));
        VAt(27, 6, "%08d/%08d", S32(in.U32(20)), S32(in.U32(12)));
        VAt(27, 7, "0x%08X: %08d", in.U32(208), S32(in.U32(204)));
        // Rows 8 to 13 pair two records with the same fields. The left one starts at 24 and the
        // right at 108, 84 bytes apart, as far as offsets 36 and 120. From 40 and 132 on the gap
        // is 92, because the right one has two extra words at 124 and 128, which row 18 prints.
        VAt(27, 8, "0x%08X/0x%08X", in.U32(24), in.U32(108));
        VAt(27, 9, "0x%08X/0x%08X", in.U32(28), in.U32(112));
        VAt(27, 10, "  %08d/  %08d", S32(in.U32(32)), S32(in.U32(116)));
        VAt(27, 11, "  %08d/  %08d", S32(in.U32(36)), S32(in.U32(120)));
        VAt(27, 12, "0x%04X    /0x%04X", in.U16(40), in.U16(132));
        VAt(27, 13, "0x%04X    /0x%04X", in.U16(42), in.U16(134));
        // Dumps 64 bytes of each record side by side, eight per row, from 44 on the left and 136
        // on the right. For k = 2 the row is labelled 0x10 and begins at 60 and 152.
        for (unsigned k = 0; k < 8; ++k) {
            // A full row takes 6 + 24 + 3 + 24 = 57 characters, so n stays below the 80 bytes and
            // the remaining size passed to snprintf cannot wrap. Recheck this before adding bytes
            // to a row.
            char line[80];
            int n = std::snprintf(line, sizeof line, "0x%02X: ", 8 * k);
            for (unsigned i = 0; i < 8; ++i)
                n += std::snprintf(line + n, sizeof line - n, "%02X ", in.U8(44 + 8 * k + i));
            n += std::snprintf(line + n, sizeof line - n, " | ");
            for (unsigned i = 0; i < 8; ++i)
                n += std::snprintf(line + n, sizeof line - n, "%02X ", in.U8(136 + 8 * k + i));
            VAt(LabelColumn, 15 + k, "%s", line);
        }
        if (area != nullptr) {
            // Volatile makes each of the three reads really happen on every refresh. Each byte is
            // read once into a local.
            const volatile std::uint8_t* a = area;
            const std::uint8_t flag = a[564], command = a[565], status = a[566];
            VAt(70, 15, "0x%02X", flag);
            VAt(70, 16, "0x%02X", command);
            VAt(70, 17, "0x%02X", status);
        }
        VAt(70, 18, "%03d/%03d", S32(in.U32(124)), S32(in.U32(128)));
        return;
    }
    if (sub == 0) {
        VAt(c, 6, "0x%08X", in.U32(4));
        VAt(c, 8, "0x%08X", in.U32(8));
        return;
    }
    if (sub != 1)
        return;
    // The first two rows are the same for both session types. After them the layouts part: offset
    // 16 goes to row 10 on the HTTP page and to row 11 on the Telnet page.
    VAt(c, 6, "0x%08X", in.U32(4));
    VAt(c, 8, "0x%08X", in.U32(8));
    if (page == 249) {
        VAt(c, 9, "0x%08X (0x%08X)", in.U32(20), in.U32(12));
        VAt(c, 10, "0x%08X", in.U32(16));
        return;
    }
    VAt(c, 9, "0x%08X", in.U32(80));
    VAt(c, 10, "0x%08X", in.U32(12));
    VAt(c, 11, "0x%08X", in.U32(16));
    VAt(c, 12, "0x%08X", in.U32(20));
    VAt(c, 13, "0x%08X", in.U32(24));
    VAt(c, 14, "0x%08X", in.U32(28));
    VAt(c, 15, "%d", S32(in.U32(32)));
    VAt(c, 16, "%d", S32(in.U32(36)));
    VAt(c, 17, "%d/%d", S32(in.U32(40)), S32(in.U32(44)));
    // Eight debug words, 48 to 79, are spread over two rows of four.
    VAt(c, 18, "%08X %08X %08X %08X", in.U32(48), in.U32(52), in.U32(56), in.U32(60));
    VAt(c, 19, "%08X %08X %08X %08X", in.U32(64), in.U32(68), in.U32(72), in.U32(76));
}

// ---- Page 250 -------------------------------------------------------------

void BrzPgGbe::Labels250()
{
    At(LabelColumn, 3, Hint, "!!! Use with extreme caution !!!");
    At(LabelColumn, 5, Title, "Downloader:");
    At(LabelColumn, 6, Title, "Reset count:");
    At(LabelColumn, 8, Watchdog, "Press 'W' to trigger watchdog");
}

// This page asks the downloader object on the host and reads no debug block, so it can still
// report while the co-processor is being reset or loaded. Without a downloader the captions stay
// with no values.
void BrzPgGbe::Values250()
{
    const CBrzGbeDownloader* downloader = GL_pTheGbeDownloader_O;
    if (downloader == nullptr)
        return;
    // Both results have a defined start value, so the switch below never works on an uninitialised
    // state.
    GBE_DOWNLOADER_STATE state = GBE_DOWNLOADER_IDLE;
    std::uint32_t completion = 0;
    downloader->GetStateAndCompletion(&state, &completion);
    // Capping at 100 keeps the figure to the three digits that %3.3u prints, with 7 shown as 007.
    if (completion > 100)
        completion = 100;
    const unsigned c = ValueColumn;
    // All texts go to one row, and several end in blanks to cover a longer one printed before. An
    // unknown state prints nothing and leaves the previous text standing.
    switch (state) {
    case 0: VAt(c, 5, "IDLE ('R' to Reset GBE)    "); break;
    case 1: VAt(c, 5, "RESET                          "); break;
    case 2: VAt(c, 5, "DOWNLOADING UCODE (%3.3u%%)", completion); break;
    case 3: VAt(c, 5, "DOWNLOADING FPGA (%3.3u%%) ", completion); break;
    case 4: VAt(c, 5, "POST RESTART"); break;
    case 5: VAt(c, 5, "ERROR                    "); break;
    default: break;
    }
    VAt(c, 6, "0x%8.8x", downloader->GetResetCount());
}

// ---- Page 252 -------------------------------------------------------------

namespace {
// Describes one line of the performance tables. The order on screen differs from the order in the
// block, so each line names its record, and Labels252 and Values252 walk the same table to stay in
// step.
struct StatRow {
    const char* label;
    // Index of the 32-byte record within its half of the block, not a byte offset.
    unsigned record;
    // Selects the divisor in Values252: 10000 for a bandwidth, 1000 for a time.
    bool bandwidth;
};
// The seven lines use records 0 to 6 once each. The count 7 is repeated in Labels252 and
// Values252, and the start of the second half, 228, follows from it.
const StatRow ReadRows[7] = {{"[TCP] Packet BW (MB/s)           :", 3, true},
                             {"[TCP] Inter packet idle time (ms):", 4, false},
                             {"[TCP] Overall BW (MB/s)          :", 5, true},
                             {"[DMA] Inter trf idle time (ms)   :", 2, false},
                             {"[DMA] HBUF Overall BW (MB/s)     :", 1, true},
                             {"[DMA] PPC Overall BW (MB/s)      :", 6, true},
                             {"[PWE] Preload data (ms)          :", 0, false}};
// The eight lines use records 0 to 7 once each. Records do not have the meaning they have in
// ReadRows: record 3 is a TCP bandwidth there and a DMA idle time here.
const StatRow WriteRows[8] = {{"[TCP] Inter packet idle time (ms):", 4, false},
                              {"[TCP] Overall block BW (MB/s)    :", 5, true},
                              {"[PPC] Inter packet idle time (ms):", 7, false},
                              {"[PPC] Overall BW (MB/s)          :", 6, true},
                              {"[DMA] Inter trf idle time (ms)   :", 3, false},
                              {"[DMA] HBUF Overall BW (MB/s)     :", 2, true},
                              {"[PWE] Reserve block (ms)         :", 0, false},
                              {"[PWE] Write block (ms)           :", 1, false}};
constexpr const char* StatHeader = "                                       Min      Mean       Max        Count";
const char* const SessionUser[5] = {"STANDARD", "REALTIME", "  GOP   ", " LOWRES ", "LIVE"};
const char* const RpcName[9] = {"IDLE",      "TC2FIELD",         "FIELD2TC", "SEQINOUT", "ESSENCESEQINOUT",
                                "CAPACITY",  "SEQSTATUS",        "ESSENCESEQSTATUS", "MAX"};
// Maps an RPC number to its line in the two tables of sub 4. The -1 at both ends hides IDLE and
// MAX, which are not real calls; the array must keep as many entries as RpcName.
constexpr int RpcLine[9] = {-1, 0, 1, 2, 3, 4, 5, 6, -1};
// The position in this list is the number of the measurement point, so an entry put in the middle
// renames all points after it. The bound 113 is written again in Values252.
const char* const PointName[113] = {
    "Main loop", "TcpIpStack::GetTcpIpDescriptor", "TcpIpStack::ReleaseTcpIpDescriptor1",
    "TcpIpStack::ReleaseTcpIpDescriptor2", "TcpIpStack::ReleaseTcpIpDescriptor3", "TcpIpStack::GetTcpIpDescriptorOfPcb",
    "TcpIpStack::Reset", "TcpIpStack::BgTask", "TcpIpStack::BgTask_DmaTransferTask", "TcpIpStack::BgTask_DhcpFineTmr",
    "TcpIpStack::BgTask_DhcpCoarseTmr", "TcpIpStack::BgTask_DelayedProcessDma", "TcpIpStack::BgTask_TcpFastTmr",
    "TcpIpStack::BgTask_TcpSlowTmr", "TcpIpStack::BgTask_EtharpTmr", "TcpIpStack::BgTask_InterfaceRxService",
    "TcpIpStack::BgTask_TcpActivity", "TcpIpStack::SetupHbufDma", "TcpIpStack::SetupPpcDma",
    "TcpIpStack::GetTcpDriverState", "TcpIpStack::BuildIpPortAddress1", "TcpIpStack::BuildIpPortAddress2",
    "TcpIpStack::ClosePcb", "TcpIpStack::CloseUdpPcb", "TcpIpStack::DisconnectUdp", "TcpIpStack::ConnectUdp",
    "TcpIpStack::SetupUdp", "TcpIpStack::SetupConnect", "TcpIpStack::SetupListen", "TcpIpStack::SetupError",
    "TcpIpStack::SetupSent", "TcpIpStack::SetupReceive", "WyxFtpServer::BgTask", "WyxFtpServer::ClearActiveConnections",
    "WyxFtpServer::GetNbActiveConnections", "WyxFtpServer::MaxAllowableBandwidth", "WyxFtpServer::MinAllowableBandwidth",
    "WyxFtpServer::GetActiveFtpSession", "WyxFtpServer::SetActiveFtpSession", "WyxFtpServer::AllocateBandwidth",
    "WyxFtpServer::AllocateExtraBandwidth", "WyxFtpServer::PushPweDbService", "WyxFtpServer::PweCmdReceive",
    "WyxFtpServer::PweCmdDone", "WyxFtpServer::GetFreeFtpSession", "WyxFtpServer::CloseFtpSession",
    "WyxFtpServer::FtpClientBgTask", "WyxFtpServer::DecodeServerBroadcastCommand",
    "WyxFtpServer::SendServerBroadcastCommand", "WyxFtpServer::OpenFtpClientSession",
    "WyxFtpServer::LaunchFtpClientSession", "WyxFtpServer::GetFtpClientSession", "WyxFtpServer::GetFtpClientNumClipPyv",
    "WyxFtpServer::PassiveConnect", "WyxFtpServer::ActiveConnect", "WyxFtpServer::CloseFtpClientSession",
    "WyxFtpServer::StackAccept", "WyxFtpServer::StackConnect", "WyxFtpServer::StackUdpReceive",
    "WyxFtpSession::ResetFtpTransferControlParam", "WyxFtpSession::ResetSessionVariable",
    "WyxFtpSession::TerminateTransfer", "WyxFtpSession::BgTask", "WyxFtpSession::UpdateInstantaneousBandwidth",
    "WyxFtpSession::ProcessTcpDataTransfer", "WyxFtpSession::|->TCP_WRITE", "WyxFtpSession::ComputeKbs",
    "WyxFtpSession::BgTaskListFile", "WyxFtpSession::BgTaskGetFile", "WyxFtpSession::BgTaskPutFile",
    "WyxFtpSession::|->Socket->V_Read", "WyxFtpSession::BgTaskRead", "WyxFtpSession::PostTavrolixDatabaseCommand",
    "WyxFtpSession::TavrolixDatabaseCommandEvent", "WyxFtpSession::OpenFtpSession", "WyxFtpSession::CloseSession",
    "WyxFtpSession::UdpConnectToClient", "WyxFtpSession::ConnectToClient", "WyxFtpSession::PassiveConnect",
    "WyxFtpSession::ActiveConnect", "WyxFtpSession::GetFtpCommandId", "WyxFtpSession::GetSessionPriorityInfo",
    "WyxFtpSession::Interpreter", "WyxFtpSession::SetFtpCommandStatus", "WyxFtpSession::GetFtpCommandStatus",
    "WyxFtpSession::SetCrtFtpCommandStatus", "WyxFtpSession::GetCrtFtpCommandStatus", "WyxFtpSession::SendFtpReplyCode",
    "WyxFtpSession::TcpIpStackSent", "WyxFtpSession::CheckCtrlPbuf", "WyxFtpSession::TcpIpStackReceive",
    "WyxFtpSession::TcpIpStackHbufDmaDone", "WyxFtpSession::TcpIpStackPpcDmaDone", "WyxFtpSession::TcpIpStackError",
    "WyxFtpSession::SetupTcpDataIo", "WyxFtpSession::TcpIpStackConnect", "WyxFtpSession::TcpIpStackAccept",
    "WyxFtpSession::TcpIpStackUdpReceive", "WyxFtpSession::PweCmdReceive", "WyxFtpSession::PweCmdDone",
    "WyxFtpSession::GetTftpBinaryOption", "WyxFtpSession::GetTftpStringOption", "WyxFtpSession::ComputePercentage",
    "LwipStack::eth_input", "LwipStack::etharp_ip_input", "LwipStack::ip_input", "LwipStack::tcp_input",
    "LwipStack::tcp_process", "LwipStack::tcp_output", "LwipStack::ip_reass", "LwipStack::pbuf_realloc",
    "LwipStack::TCP_EVENT_SENT", "LwipStack::TCP_EVENT_RECV"};

// Float holds about seven significant digits, so very large counts are rounded, which is enough
// for the two decimals shown.
float Scaled(std::uint64_t value, float divisor) { return static_cast<float>(static_cast<float>(value) / divisor); }
} // namespace

void BrzPgGbe::Labels252(unsigned sub)
{
    switch (sub) {
    case 0:
    case 1: {
        const bool read = sub == 0;
        const StatRow* rows = read ? ReadRows : WriteRows;
        const unsigned count = read ? 7 : 8;
        // Two tables of the same form, with titles on rows 3 and 14. The header comes one row
        // below and the lines start two below, on rows 5 and 16, as Values252 expects. With eight
        // lines the upper table ends on row 12.
        for (unsigned half = 0; half < 2; ++half) {
            const unsigned top = half == 0 ? 3 : 14;
            At(LabelColumn, top, Title, "%s %s session perfs", half == 0 ? "Global" : "Current", read ? "read" : "write");
            Lab(top + 1, StatHeader);
            for (unsigned k = 0; k < count; ++k)
                Lab(top + 2 + k, rows[k].label);
        }
        break;
    }
    case 2:
        TitleF("Active sessions");
        Lab(4, "  User     Access    Allocated BW (MB/s)    Current BW (MB/s)  Data Transfer");
        break;
    case 3:
        TitleF("Measurement points (in us)");
        Lab(4, "DESCRIPTION                                  MIN    MEAN     MAX      COUNT");
        break;
    case 4:
        // Two tables over the same RPC lines: times from row 6 and drop counts from row 16.
        TitleF("RPC Stats (in ms)");
        Lab(4, "                          GBE(OVERALL/PWE)                  UCODE/TAVROLIX");
        Lab(5, "DESCRIPTION            MIN      MEAN       MAX        MIN      MEAN      MAX  ");
        Lab(14, "                      DROPS");
        Lab(15, "DESCRIPTION          TCP PWE  FAILED TIMEOUT  LONG PROCESS     COUNT");
        break;
    default: break;
    }
}

void BrzPgGbe::Values252(unsigned sub, const CDebugBlockReader& in)
{
    if (sub <= 1) {
        const bool read = sub == 0;
        const StatRow* rows = read ? ReadRows : WriteRows;
        const unsigned count = read ? 7 : 8;
        for (unsigned half = 0; half < 2; ++half) {
            // The first half starts at 4 and the second right after it: 4 + 7 * 32 = 228 for reads
            // and 4 + 8 * 32 = 260 for writes. A change in the number of records means changing
            // these too.
            const unsigned base = half == 0 ? 4 : (read ? 228 : 260), top = half == 0 ? 5 : 16;
            for (unsigned k = 0; k < count; ++k) {
                PPC_STATS s;
                // The structure is filled byte by byte from the block, so its layout on the host
                // has to match the stored one. Records are 32 bytes apart; a larger PPC_STATS
                // would read into the next one.
                auto* raw = reinterpret_cast<std::uint8_t*>(&s);
                for (unsigned i = 0; i < sizeof s; ++i)
                    raw[i] = in.U8(base + 32 * rows[k].record + i);
                CleanStat(&s);
                // A raw 1234567 shows as 123.46 for a bandwidth and as 1234.57 for a time.
                const float divisor = rows[k].bandwidth ? 10000.0f : 1000.0f;
                VAt(40, top + k, "%06.2f   %07.2f    %07.2f   0x%08X", static_cast<double>(Scaled(s.Minimum, divisor)),
                    static_cast<double>(Scaled(s.Mean, divisor)), static_cast<double>(Scaled(s.Maximum, divisor)),
                    static_cast<std::uint32_t>(s.Count));
            }
        }
    } else if (sub == 2) {
        const std::uint32_t sessions = in.U32(4);
        unsigned total = 0;
        float current = 0;
        // All 19 rows are written on every refresh, and those beyond the session count are blanked
        // so that closed sessions disappear. If the block reports more than 19, the rest are
        // neither listed nor added to the totals.
        for (unsigned k = 0; k < 19; ++k) {
            if (k >= sessions) {
                VAt(1, 5 + k, "%81s", "");
                continue;
            }
            const unsigned e = 8 + 20 * k;
            const std::uint32_t access = in.U32(e + 4), allocated = in.U32(e + 8);
            const float bandwidth = static_cast<float>(static_cast<float>(in.U32(e + 12)) / 10000.0f);
            const bool running = in.U8(e + 16) != 0;
            // The allocated bandwidth is shown between the bytes at 17 and 18 of the record, its
            // lower and upper limits. An access value other than 0 or 1 gives question marks.
            VAt(1, 5 + k, " %s    %s      %03d <=%03d <=%03d           %06.2f            %s",
                Name(SessionUser, 5, in.U32(e), "????????"), access == 0 ? " READ" : access == 1 ? "WRITE" : "?????",
                in.U8(e + 17), S32(allocated), in.U8(e + 18), static_cast<double>(bandwidth), running ? "YES" : " NO");
            // The allocation of every listed session counts towards the total, but the current
            // bandwidth counts only while the transfer flag is set. The second total can therefore
            // be less than the sum of its column.
            total += allocated;
            if (running)
                current += bandwidth;
        }
        VAt(1, 24, "TOTAL                       %03d                   %06.2f", S32(total), static_cast<double>(current));
    } else if (sub == 3) {
        // The block holds a window of 20 points, and this is the number of the first one.
        const std::uint32_t first = in.U32(4);
        for (unsigned r = 0; r < 20; ++r) {
            // Widened to 64 bits so that the sum cannot wrap: a first of 0xFFFFFFFF with r = 1
            // would give 0 in 32 bits and pass for the main loop. Here it stays above 113 and the
            // row is blanked.
            const std::uint64_t index = static_cast<std::uint64_t>(first) + r;
            if (index >= 113) {
                VAt(1, 5 + r, "%79s", "");
                continue;
            }
            // Records are found by their place in the window, r, whereas names are found by index.
            // With first = 40 and r = 2, the name is entry 42 and the record is at 40.
            const unsigned e = 8 + 16 * r;
            const std::uint32_t n = in.U32(e + 12);
            // A point that has not been hit yet shows zeros in place of whatever the minimum, mean
            // and maximum fields hold.
            VAt(1, 5 + r, "%-41.41s    %06d  %06d  %06d  %010d", PointName[index], n != 0 ? S32(in.U32(e)) : 0,
                n != 0 ? S32(in.U32(e + 4)) : 0, n != 0 ? S32(in.U32(e + 8)) : 0, S32(n));
        }
    } else if (sub == 4) {
        std::uint32_t index = in.U32(4);
        // The block holds five records for consecutive RPC numbers, wrapping after 7: a start of 6
        // gives 6, 7, 0, 1, 2. The step is taken at the top of the loop so that the continue below
        // cannot skip it.
        for (unsigned k = 0; k < 5; ++k) {
            if (k > 0)
                index = (index + 1) % 8;
            // The start number comes unchecked from the block, so it is tested before it indexes
            // RpcLine. 8 is allowed through because the table has an entry for it, which is then
            // rejected as negative.
            if (index > 8 || RpcLine[index] < 0)
                continue;
            // The record follows k but the screen line follows the RPC number, so a call keeps its
            // line as the window moves on. Lines outside the present window are not touched and
            // keep what was last printed.
            const unsigned e = 8 + 84 * k, line = static_cast<unsigned>(RpcLine[index]);
            // Four groups of minimum, mean, maximum and count, 16 bytes each. Groups 0 and 1 are
            // the two figures under the GBE heading, 2 and 3 those under the other one. A group
            // with a zero count is shown as zeros.
            std::int32_t v[4][3];
            for (unsigned g = 0; g < 4; ++g) {
                const bool counted = in.U32(e + 16 * g + 12) != 0;
                for (unsigned i = 0; i < 3; ++i)
                    v[g][i] = counted ? S32(in.U32(e + 16 * g + 4 * i)) : 0;
            }
            VAt(1, 6 + line, "%02u %-16.16s %4d/%4d %4d/%4d %4d/%4d  %4d/%4d %4d/%4d %4d/%4d", index, RpcName[index],
                v[0][0], v[1][0], v[0][1], v[1][1], v[0][2], v[1][2], v[2][0], v[3][0], v[2][1], v[3][1], v[2][2], v[3][2]);
            // The five words at 64 to 80 complete the 84-byte record. The last column is the count
            // of group 0, taken from offset 12.
            VAt(1, 16 + line, "%02u %-16.16s  %3d %3d  %6d  %5d    %10d\t %10d", index, RpcName[index], S32(in.U32(e + 64)),
                S32(in.U32(e + 68)), S32(in.U32(e + 72)), S32(in.U32(e + 76)), S32(in.U32(e + 80)), S32(in.U32(e + 12)));
        }
    }
}

// ---- Page 253 -------------------------------------------------------------

void BrzPgGbe::Labels253(unsigned sub)
{
    if (sub != 0)
        return;
    TitleF("Temperature (in C)");
    Lab(4, "SOURCE            VALUE");
}

void BrzPgGbe::Values253(unsigned sub, const CDebugBlockReader& in)
{
    if (sub != 0)
        return;
    // Ten records of four bytes: the source, a flag that a reading exists, and the temperature.
    // For k = 3 the record is at 16 and the row is 8.
    for (unsigned k = 0; k < 10; ++k) {
        const unsigned e = 4 + 4 * k;
        const std::uint8_t source = in.U8(e);
        // Unknown sources are filtered out and their row blanked first, so the tests below can
        // take any source but 0 to be the SODIMM.
        if (source >= 2)
            VAt(2, 5 + k, "%79s", "");
        else if (in.U8(e + 1) != 0)
            VAt(2, 5 + k, "%-17.17s  %3d", source == 0 ? "ZGN CPU" : "ZGN SODIMM", in.U8(e + 2));
        else
            VAt(2, 5 + k, "%-17.17s  Not available", source == 0 ? "ZGN CPU" : "ZGN SODIMM");
    }
}
