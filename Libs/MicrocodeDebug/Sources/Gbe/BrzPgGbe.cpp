/*
 * Draws the gigabit debug pages on a text console and turns keys into navigation state and request
 * bits. Key changes the sub-page, identifier, index, freeze flag and request bits; ShowDbgPg then
 * draws the labels on a redraw and the values once a block arrives whose first byte matches the
 * chosen sub-page. Drawing goes through the GbeDraw helpers, which set colour and cursor before
 * printing. The Pwe display helpers convert big-endian records in place, so each record must be
 * handed over once, unconverted. Transaction histories are kept across blocks in four stores that
 * live as long as the object.
 */
#include "BrzPgGbe.h"

#include "BrzPgGbeDraw.h"

#include <BrzGbe.h>
#include <ParameterStore/Config.h>
#include <Conio.h>
#include <Debug.h>
#include <HwOsBase/BrzToolBox.h>
#include <Wyx/WyxString.h>
#include <ZgnCmdReboot.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace GbeDraw;

// ---- Drawing helpers ------------------------------------------------------

namespace GbeDraw {

// Formats first and prints the result through "%s", so a percent sign in the finished text is not
// read as a format again. Text beyond 4,095 characters is cut. The cursor stays behind the text,
// which lets Footer and HintAfter go on from there.
void At(unsigned x, unsigned y, int attribute, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    textattr(attribute);
    gotoxy(static_cast<int>(x), static_cast<int>(y));
    cprintf("%s", text);
}

void VAt(unsigned x, unsigned y, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    At(x, y, Value, "%s", text);
}

void TitleF(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    At(LabelColumn, 3, Title, "%s", text);
}

// Has no position of its own: it continues where the last print left the cursor, so it must
// directly follow the text it belongs to.
void HintAfter(const char* hint)
{
    textattr(Hint);
    cprintf("%s", hint);
}

void Lab(unsigned row, const char* text) { At(LabelColumn, row, Label, "%s", text); }

// Puts the texts on consecutive rows: three texts from row 5 fill rows 5, 6 and 7.
void Labs(unsigned row, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        Lab(row++, t);
}

void Head(unsigned row, const char* text) { At(LabelColumn, row, Heading, "%s", text); }

// Needs width + 1 bytes in `out`, since the terminator follows up to `width` characters. Copying
// stops at the first zero byte, and null input gives an empty string. Control characters become
// '?', because a line feed or the like would move the cursor and spoil the page.
void Text(const std::uint8_t* bytes, unsigned width, char* out)
{
    unsigned n = 0;
    if (bytes != nullptr) {
        for (; n < width && bytes[n] != 0; ++n)
            out[n] = bytes[n] < 0x20 ? '?' : static_cast<char>(bytes[n]);
    }
    out[n] = '\0';
}

void Text(const CDebugBlockReader& in, unsigned offset, unsigned width, char* out)
{
    in.Text(offset, width, out, width + 1);
    // The cast matters where char is signed: without it bytes from 0x80 up would be negative,
    // compare below 0x20 and turn into '?'.
    for (char* p = out; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20)
            *p = '?';
}

// The table is indexed only below `count`, so a value from the board that has no name shows the
// fallback.
const char* Name(const char* const* table, unsigned count, std::uint32_t value, const char* fallback)
{
    return value < count ? table[value] : fallback;
}

// Fills exactly 13 bytes: twelve characters and the terminator. Whole days are dropped:
// 90,061,001,000,000 ns is 90,061 s, which leaves 3,661 s of the day and 1 ms, so the text is
// 01:01:01:001. A negative time gives dashes of the same width.
void TimeOfDay(std::int64_t nanoseconds, char out[13])
{
    if (nanoseconds < 0) {
        std::memcpy(out, "--:--:--:---", 13);
        return;
    }
    const std::int64_t seconds = nanoseconds / 1000000000;
    const std::int64_t ns = nanoseconds % 1000000000;
    const std::int64_t ofDay = seconds % 86400;
    std::snprintf(out, 13, "%02d:%02d:%02d:%03d", static_cast<int>(ofDay / 3600), static_cast<int>(ofDay % 3600 / 60),
                  static_cast<int>(ofDay % 60), static_cast<int>(ns / 1000000));
}

} // namespace GbeDraw

// Names are padded to four characters, so one printed over another covers it fully.
const char* const GL_pDbOperation_c[8] = {"NONE", "ADD ", "UPDT", "DEL ", "READ", "WRT ", "STS ", "MAX "};
const char* const GL_pComRamCmd_c[10] = {"IDLE     ", "SETZWPARM", "SETCONFIG", "GETCONFIG", "TC2FIELD",
                                         "FIELD2TC",  "RESTART1",  "RESTART2",  "PCI IO",    "FTPCLIENT"};
const char* const GL_pHbufTrfState_c[7] = {"IDLE        ", "RELEASEBLOCK", "GETBLKFIELD ", "GETBLCKCACHE",
                                           "RESERVEBLOCK", "WAITDATA    ", "SNDPWERES   "};
const char* const GL_pBgTrfState_c[5] = {"IDLE ", "W_CON", "CNCTD", "W_EOT", "T_MAX"};
const char* const GL_pEssenceId_c[3] = {"MAIN ", "AUX  ", "LORES"};
const char* const BrzPgGbe::S_pArpState_c[4] = {"nul", "Pnd", "Ok ", "Exp"};
const char* const BrzPgGbe::S_pTpUser_c[5] = {"STD ", "RT  ", "GOP ", "LR  ", "LIVE"};
const char* const BrzPgGbe::S_pFtpClientState_c[39] = {
    "IDLE       ", "CONNECT    ", "CMDUSER    ", "CMDPASS    ", "CMDSITE    ", "WEO_SITE   ", "CMDCWD     ",
    "WEO_CWD1   ", "WEO_CWD2   ", "CONNECTED  ", "CMDCMSK    ", "WEO_CMSK   ", "CMDDIRF    ", "WEO_DIRF1  ",
    "WEO_DIRF2  ", "CMDPASV    ", "WEO_PASV   ", "WEO_PASVCON", "CMDWRT     ", "WEO_WRT1   ", "WEO_WRT2   ",
    "WEO_WRT3   ", "CMDREAD    ", "WEO_READ1  ", "WEO_READ2  ", "WEO_READ3  ", "CMDLIST    ", "WEO_LIST1  ",
    "WEO_LIST2  ", "WEO_LIST3  ", "CMDDELETE  ", "WEO_DEL    ", "FIRSTDISCO ", "WEO_FDISCO ", "CMDQUIT    ",
    "WEO_QUIT   ", "DISCON     ", "WEO_DISCON ", "WAIT_STATUS"};

// ---- Tables ---------------------------------------------------------------

const std::uint8_t BrzPgGbe::S_pNbSubPage_U8[PageCount] = {7, 3, 13, 9, 22, 4, 9, 1, 2, 2, 1, 0, 5, 1, 0, 0};

// Entries 0 to 9 are the commands of a nonzero channel, 10 to 17 those of channel 0. The short
// table below keeps the same order, and the display helpers rely on that split.
const char* const BrzPgGbe::S_pLongPweCmd_c[18] = {
    "GETCONFIG", "SETCONFIG", "SETZWTKPR", "GETREAD1 ", "PUTRES1  ", "PUTWRITE1", "DBSRVC1  ", "RPC1     ", "FTPCLT1  ",
    "PLAYER1  ", "GETREAD2 ", "PUTRES2  ", "PUTWRITE2", "DBSRVC2  ", "CHGCONFIG", "RPC2     ", "FTPCLT2  ", "PLAYER2  "};
const char* const BrzPgGbe::S_pShortPweCmd_c[18] = {"GCFG", "SCFG", "SZWP", "GRD1", "PRS1", "PWR1",
                                                    "DBS1", "RPC ", "FTP ", "PLY1", "GRD2", "PRS2",
                                                    "PWR2", "DBS2", "CCFG", "RPC ", "FTP ", "PLY2"};

// A store is 32 transactions of 12 bytes, 384 bytes or 96 words; a change to the record or to
// either constant stops the build here.
static_assert(sizeof(PWECMDTRANSACTION) * BrzPgGbe::StoreEntries == BrzPgGbe::StoreWords * 4);

// ---- Life -----------------------------------------------------------------

BrzPgGbe::BrzPgGbe()
{
    // The trailing parentheses zero the entries. HistoryValues depends on this, as a Time of 0
    // marks a predecessor from which no delta can be taken.
    for (PWECMDTRANSACTION*& store : mpTransaction_X)
        store = new PWECMDTRANSACTION[StoreEntries]();
}

BrzPgGbe::~BrzPgGbe()
{
    for (PWECMDTRANSACTION* store : mpTransaction_X)
        delete[] store;
}

// Empties stores 1 and 3 and leaves 0 and 2 with their history. The memory is zeroed, not freed,
// so the pointers stay valid.
void BrzPgGbe::ClearSessionStores()
{
    for (unsigned s : {1u, 3u})
        if (mpTransaction_X[s] != nullptr)
            std::memset(static_cast<void*>(mpTransaction_X[s]), 0, sizeof(PWECMDTRANSACTION) * StoreEntries);
}

// ---- Frame ----------------------------------------------------------------

namespace {
// Indexes the table without a check, so the page must already be known to lie in 240 to 255.
bool EmptyPage(unsigned page) { return BrzPgGbe::S_pNbSubPage_U8[page - BrzPgGbe::FirstPage] == 0; }
// Page 241 takes its values from the shared area and page 250 takes no data, so neither has to
// wait for a matching block.
bool ReadsNoBlock(unsigned page) { return page == 241 || page == 250; }
void FreezeNotice() { At(50, 2, Hint, "HOME: Screen Refresh Stopped"); }
} // namespace

void BrzPgGbe::Footer(unsigned page, unsigned sub)
{
    // The attribute is qualified because the plain name means this method here.
    At(1, 25, GbeDraw::Footer, " [<-/->] Pg  [PgDw/PgUp] SubPg  [HOME] Frz  [R] Rst [P/M] Chg Id (");
    textattr(FooterId);
    // Identifier and sub-page count from 0 inside and from 1 on the screen: identifier 0 shows as
    // 01/26.
    cprintf("%02u", mId_U32 + 1);
    textattr(GbeDraw::Footer);
    cprintf("/%02u)  %02u/%02u", IdCount, sub + 1, static_cast<unsigned>(S_pNbSubPage_U8[page - FirstPage]));
}

int BrzPgGbe::ShowDbgPg(unsigned page, void* data, BRZXGBECOMRAM* area, int redraw)
{
    if (page < FirstPage || page >= FirstPage + PageCount)
        return 1;
    const unsigned sub = mpSubPage_U8[page - FirstPage];
    const auto* block = static_cast<const std::uint8_t*>(data);
    // Byte 0 tells which sub-page the block answers. After a sub-page change a block for the
    // former one may still be at hand, and its values would land under the wrong labels.
    const bool matches = block != nullptr && block[0] == sub;

    if (redraw != 0) {
        // Tested before the screen is cleared: a frozen page must keep its picture, so a redraw
        // adds at most the notice.
        if (mFreeze_U32 != 0) {
            if (matches || ReadsNoBlock(page))
                FreezeNotice();
            return 1;
        }
        textattr(Title);
        clrscr();
        Footer(page, sub);
        textattr(Label);
        if (EmptyPage(page)) {
            At(LabelColumn, 3, Label, "Empty !");
            return 0;
        }
        // The sub-page array is public, so a number past the page's count can turn up; then
        // neither labels nor values are drawn.
        if (sub < S_pNbSubPage_U8[page - FirstPage])
            Labels(page, sub);
    }
    if (!matches && !ReadsNoBlock(page))
        return 1;
    if (mFreeze_U32 != 0) {
        FreezeNotice();
        return 1;
    }
    if (EmptyPage(page))
        return 0;
    if (sub < S_pNbSubPage_U8[page - FirstPage]) {
        // Pages 241 and 250 can get here with no block; the reader is then given length 0.
        const CDebugBlockReader in(block, block != nullptr ? BlockSize : 0);
        Values(page, sub, in, reinterpret_cast<const std::uint8_t*>(area));
    }
    return 1;
}

void BrzPgGbe::Labels(unsigned page, unsigned sub)
{
    switch (page) {
    case 240: Labels240(sub); break;
    case 241: Labels241(sub); break;
    case 242: Labels242(sub); break;
    case 243: Labels243(sub); break;
    case 244: Labels244(sub); break;
    case 245: Labels245(sub); break;
    case 246: Labels246(sub); break;
    case 247:
    case 248:
    case 249: Labels247to249(page, sub); break;
    case 250: Labels250(); break;
    case 252: Labels252(sub); break;
    case 253: Labels253(sub); break;
    default: break;
    }
}

void BrzPgGbe::Values(unsigned page, unsigned sub, const CDebugBlockReader& in, const std::uint8_t* area)
{
    switch (page) {
    case 240: Values240(sub, in); break;
    case 241: Values241(sub, area); break;
    case 242: Values242(sub, in); break;
    case 243: Values243(sub, in); break;
    case 244: Values244(sub, in); break;
    case 245: Values245(sub, in); break;
    case 246: Values246(sub, in); break;
    case 247:
    case 248:
    case 249: Values247to249(page, sub, in, area); break;
    case 250: Values250(); break;
    case 252: Values252(sub, in); break;
    case 253: Values253(sub, in); break;
    default: break;
    }
}

// ---- Keys -----------------------------------------------------------------

int BrzPgGbe::Key(unsigned page, unsigned key)
{
    if (page < FirstPage || page >= FirstPage + PageCount)
        return 0;
    // Page 250 has its own keys and returns here, so freeze, paging and identifier keys do nothing
    // on it. Its R reboots or reloads, while its W sets the reset bit without clearing the stores.
    if (page == 250) {
        if (key == 'R' || key == 'r')
            RebootOrReload();
        else if (key == 'W' || key == 'w')
            mRequest_U8 |= RequestReset;
        return 1;
    }
    const unsigned count = S_pNbSubPage_U8[page - FirstPage];
    // Also protects the paging below, where count - 1 would wrap for a page without sub-pages.
    if (count == 0)
        return 1;
    std::uint8_t& sub = mpSubPage_U8[page - FirstPage];
    switch (key) {
    // The index runs round 0 to 15: '<' at 0 gives 15 and '>' at 15 gives 0.
    case '<': mIndex_U8 = static_cast<std::uint8_t>(mIndex_U8 == 0 ? IndexCount - 1 : mIndex_U8 - 1); break;
    case '>': mIndex_U8 = static_cast<std::uint8_t>(mIndex_U8 + 1u >= IndexCount ? 0 : mIndex_U8 + 1); break;
    case 'E':
    case 'e':
        if (page == 242)
            mRequest_U8 |= RequestSizeError;
        break;
    case 'M':
    case 'm':
    case 'P':
    case 'p':
        if (key == 'M' || key == 'm')
            mId_U32 = mId_U32 == 0 || mId_U32 >= IdCount ? IdCount - 1 : mId_U32 - 1;
        else
            mId_U32 = mId_U32 + 1 >= IdCount ? 0 : mId_U32 + 1;
        // Without this, transactions of the former identifier would stay in the list beside those
        // of the new one.
        ClearSessionStores();
        CDebug::m_Decor = true;
        CDebug::m_bShiftF1 = false;
        break;
    case 'N':
    // The two mode bits hold one value, so the old one is cleared before the new one goes in: 0x82
    // becomes 0x81, with the reset bit kept. U sets both bits and needs no clearing.
    case 'n': mRequest_U8 = static_cast<std::uint8_t>((mRequest_U8 & ~RequestModeMask) | 1); break;
    case 'Y':
    case 'y': mRequest_U8 = static_cast<std::uint8_t>((mRequest_U8 & ~RequestModeMask) | 2); break;
    case 'U':
    case 'u': mRequest_U8 = static_cast<std::uint8_t>(mRequest_U8 | 3); break;
    case 'R':
    case 'r':
        mRequest_U8 |= RequestReset;
        ClearSessionStores();
        break;
    case KeyHome: mFreeze_U32 = mFreeze_U32 != 0 ? 0 : 1; break;
    // Page up goes forward and page down back, both wrapping: with 7 sub-pages, up from 6 gives 0
    // and down from 0 gives 6.
    case KeyPageUp: sub = static_cast<std::uint8_t>(sub + 1u >= count ? 0 : sub + 1); break;
    case KeyPageDown: sub = static_cast<std::uint8_t>(sub == 0 || sub >= count ? count - 1 : sub - 1); break;
    default: break;
    }
    return 1;
}

// Reads an integer parameter of the legacy store; false when the store is
// missing or cannot give it.
static bool ReadParameter(CONFIGPARAM id, unsigned& value)
{
    const CConfig* config = GL_pConfig_O;
    unsigned read = 0;
    if (config == nullptr || config->GetParamValue(id, read) != 0)
        return false;
    // Written on success only, so after a failure the caller still has its own starting value.
    value = read;
    return true;
}

void BrzPgGbe::RebootOrReload()
{
    unsigned interface = 0;
    // A failed read must stop here: `interface` would still be 0, the value that selects the
    // download below.
    if (!ReadParameter(CFG_PARAM_GIGABIT_PHICAL_INTERFACE, interface))
        return;
    if (interface == 2 || interface == 3) {
        // Synchronous on the drawing thread, bounded by the toolbox's wait.
        CZgnCmdReboot command;
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
        toolbox.ZgnSendCommand(&command, nullptr, RebootTimeoutMs);
        return;
    }
    CBrzGbeDownloader* downloader = GL_pTheGbeDownloader_O;
    unsigned blockSize = 0;
    // Only interface 0 reloads through the downloader, and only when one exists and the block size
    // can be read. Other values do nothing.
    if (interface == 0 && downloader != nullptr && ReadParameter(CFG_PARAM_DISK_BLOCK_SIZE, blockSize))
        downloader->ResetAndDownloadGbe(blockSize);
}

// ---- Display helpers ------------------------------------------------------

int BrzPgGbe::DisplayPweCmdStat(int channel, int labels, PWECMDSTAT* stats, unsigned* x, unsigned* y)
{
    if (stats == nullptr || x == nullptr || y == nullptr)
        return 0;
    // The label call moves *y to the first value row: a title on row 3 puts the column heads on
    // row 5 and leaves *y at 6.
    if (labels != 0) {
        At(*x, *y, Title, "Pwe protocol command statistics");
        At(*x, *y + 2, Label, "Cmd       Time   Arg      Send Err  Rcv  Err  Done Err  Max    Sts");
        *y += 3;
        return 1;
    }
    // `stats` must hold ten records for a nonzero channel and eight for channel 0, whose names
    // start at entry 10.
    const unsigned count = channel != 0 ? 10 : 8;
    const unsigned first = channel != 0 ? 0 : 10;
    const unsigned top = *y;
    for (unsigned k = 0; k < count; ++k) {
        PWECMDSTAT& s = stats[k];
        // The swap overwrites the record, so showing the same copy a second time would print
        // swapped numbers.
        s.Time = FromBe32(s.Time);
        s.Argument = FromBe32(s.Argument);
        s.Sent = FromBe16(s.Sent);
        s.SendErrors = FromBe16(s.SendErrors);
        s.Received = FromBe16(s.Received);
        s.ReceiveErrors = FromBe16(s.ReceiveErrors);
        s.Done = FromBe16(s.Done);
        s.DoneErrors = FromBe16(s.DoneErrors);
        s.Maximum = FromBe32(s.Maximum);
        At(*x, top + k, Heading, "%s ", S_pLongPweCmd_c[first + k]);
        textattr(Value);
        cprintf("%06X %08X %04X %04X %04X %04X %04X %04X %06X %02X", s.Time, s.Argument, s.Sent, s.SendErrors,
                s.Received, s.ReceiveErrors, s.Done, s.DoneErrors, s.Maximum, s.Status);
    }
    *y = top + count;
    // Blanks what a longer picture may have left below the list. With top 6 and eight commands,
    // rows 14 to 23 are overwritten with 80 spaces.
    for (unsigned row = top + count; row <= top + 17 && row <= 25; ++row)
        At(1, row, Value, "%80s", "");
    return 1;
}

int BrzPgGbe::DisplayPweCmdHistory(int channel, int labels, PWECMDHISTORY* history, PWECMDTRANSACTION* store,
                                   unsigned* x, unsigned* y)
{
    if (history == nullptr || x == nullptr || y == nullptr)
        return 0;
    if (labels != 0) {
        At(*x, *y, Title, "Pwe protocol command history");
        At(*x, *y + 2, Label, "Nb transaction:");
        // The value call expects the row of the count, not the *y left here. With a title on row 3
        // the count is on row 5 and the entries start on row 8, three below it.
        At(*x, *y + 4, Label, "Id   Delta    Cmd  Arg        Sts       Id   Delta    Cmd  Arg        Sts");
        *y += 5;
        return 1;
    }
    // Merges at every call, so a fresh copy of a record already merged would add its transactions
    // again.
    return HistoryValues(channel, history, store, x, y, true);
}

// Converts the count, appends the new transactions to the store if `merge` is set, then draws the
// whole store, so older transactions stay visible when a record brings few or none.
int BrzPgGbe::HistoryValues(int channel, PWECMDHISTORY* history, PWECMDTRANSACTION* store, unsigned* x, unsigned* y,
                            bool merge)
{
    history->Count = FromBe32(history->Count);
    At(*x, *y, Value, "%02d", S32(history->Count));
    // The record has room for 31 transactions; a count of 0 or above 31 leaves the store as it
    // was.
    if (merge && store != nullptr && history->Count >= 1 && history->Count <= 31) {
        const unsigned n = history->Count;
        for (unsigned k = 0; k < n; ++k) {
            history->Transaction[k].Time = FromBe32(history->Transaction[k].Time);
            history->Transaction[k].Argument = FromBe32(history->Transaction[k].Argument);
        }
        // Drops the n oldest entries to make room at the end. With n = 3, entries 3 to 31 move to
        // 0 to 28 and the new ones take 29 to 31. The ranges overlap, hence memmove, and the shift
        // must come before the copy.
        std::memmove(static_cast<void*>(store), store + n, sizeof(PWECMDTRANSACTION) * (StoreEntries - n));
        std::memcpy(static_cast<void*>(store + StoreEntries - n), history->Transaction, sizeof(PWECMDTRANSACTION) * n);
    }
    const unsigned top = *y;
    if (store != nullptr) {
        for (unsigned k = 0; k < StoreEntries; ++k) {
            // Two columns of sixteen: entry 20 goes to column 43, on the fifth row.
            const unsigned column = k < 16 ? 3 : 43;
            const unsigned row = top + 3 + k % 16;
            const PWECMDTRANSACTION& t = store[k];
            // The first entry, and one behind an entry with Time 0, show 0. Unsigned subtraction
            // survives a counter wrap: from 0xFFFFFFFE to 3 gives 5.
            const std::uint32_t delta = k == 0 || store[k - 1].Time == 0 ? 0 : t.Time - store[k - 1].Time;
            // Channel 0 codes start at 10: code 12 becomes 2 and is named by entry 12, PWR2. A
            // code below 10 wraps to a large byte, 3 to 249, which fails the limit below and is
            // printed as a number, so the table is not read out of range.
            const unsigned code = static_cast<std::uint8_t>(channel != 0 ? t.Code : t.Code - 10);
            At(column, row, Heading, "%03u: ", k);
            textattr(Value);
            if (code < (channel != 0 ? 10u : 8u))
                cprintf("%06d   %s 0x%08X 0x%02X", S32(delta), S_pShortPweCmd_c[(channel != 0 ? 0 : 10) + code],
                        t.Argument, t.Status);
            else
                cprintf("%06d   %03u  0x%08X 0x%02X", S32(delta), code, t.Argument, t.Status);
        }
    }
    *x = 43;
    *y = top + 3 + 16;
    return 1;
}

void BrzPgGbe::CleanStat(PPC_STATS* stats)
{
    if (stats == nullptr)
        return;
    // Zero reads the same in either byte order, so this test can precede the conversion. The other
    // fields are cleared whatever they held.
    if (stats->Count == 0) {
        *stats = PPC_STATS{};
        return;
    }
    constexpr std::uint64_t Clamp = 9999990;
    stats->Count = FromBe64(stats->Count);
    for (std::uint64_t* v : {&stats->Minimum, &stats->Mean, &stats->Maximum}) {
        *v = FromBe64(*v);
        // Keeps the three times within seven digits; the count is not limited.
        if (*v > Clamp)
            *v = Clamp;
    }
}

// Port 0 means no port and leaves out the colon too. The port is printed as passed, so it must
// already be in host order. With size 0 the buffer is returned unwritten.
const char* BrzPgGbe::BuildIpPortAddress(unsigned char* ip, unsigned short port, unsigned size, char* buf)
{
    if (ip == nullptr || buf == nullptr)
        return nullptr;
    if (size == 0)
        return buf;
    if (port == 0)
        Wyx_Snprintf(buf, size, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    else
        Wyx_Snprintf(buf, size, "%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3], port);
    return buf;
}

unsigned DumpBuffer16(unsigned size, const void* data, unsigned base, char* out, unsigned capacity)
{
    if (data == nullptr || out == nullptr || size == 0 || size % 16 != 0 || capacity == 0)
        return base;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Appending starts at the terminator already in `out`, so the caller must set up the buffer as
    // a string, if only an empty one, before the first call.
    std::size_t used = strnlen(out, capacity);
    if (used == capacity) // not terminated within its capacity: nothing can be appended safely
        return base + size;
    for (unsigned line = 0; line < size; line += 16) {
        char text[17];
        for (unsigned k = 0; k < 16; ++k)
            text[k] = bytes[line + k] < 0x20 ? '?' : static_cast<char>(bytes[line + k]);
        text[16] = '\0';
        char row[128];
        const int n = std::snprintf(
            row, sizeof row, "%08X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %s\r\n",
            base + line, bytes[line], bytes[line + 1], bytes[line + 2], bytes[line + 3], bytes[line + 4], bytes[line + 5],
            bytes[line + 6], bytes[line + 7], bytes[line + 8], bytes[line + 9], bytes[line + 10], bytes[line + 11],
            bytes[line + 12], bytes[line + 13], bytes[line + 14], bytes[line + 15], text);
        // A line is 75 characters, 76 bytes with its terminator. With 100 bytes the first line
        // fits, while the second would need 151 and ends the dump.
        if (n < 0 || used + static_cast<std::size_t>(n) + 1 > capacity)
            break;
        // The terminator is copied along, so `out` is a complete string after each line.
        std::memcpy(out + used, row, static_cast<std::size_t>(n) + 1);
        used += static_cast<std::size_t>(n);
    }
    // Counts lines that did not fit as well, so the offsets of a following call stay true to the
    // data: base 0x100 and 32 bytes give 0x120.
    return base + size;
}
