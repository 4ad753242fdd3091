/*
 * Draws the storage pages of the text-mode debug screen and moves between trays, spares, bad
 * drives, the command mailbox and the profilers. A key changes the current page, tray, sub page,
 * selection or histogram mode, and the next refresh draws from that state. Drive figures are read
 * straight from the live cBrzDisk records, the status line and profiler times from the incoming
 * debug block, and the mailbox bytes from a window that is filled on request. The drawing methods
 * use the disk pointer without testing it, so they rely on V_Refresh having tested it and chosen
 * the window first.
 */
#include "UCodeDebugScreenStorage.h"

#include "UCodeDebugStatRows.h"

#include <BrzDisk.h>
#include <HwOsBase/GlobalReference.h>
#include <NqzTimer.h>
#include <Screen.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace L = StorageRecordLayout;

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276, KeyCtrlUp = 0x210D, KeyCtrlDown = 0x210E, KeyCtrlLeft = 0x210F,
                   KeyCtrlRight = 0x2110;
// The values follow the browsing order: page down leaves a page with m_Page + 1 and page up with
// m_Page - 1, so a page inserted or renumbered here also changes the navigation.
enum Pages : unsigned { TrayPage = 0, SparePage = 1, BadPage = 2, MailboxPage = 3, ProfilerPage = 4 };

std::uint8_t Color(unsigned fore, unsigned back) { return static_cast<std::uint8_t>(CScreen::color(fore, back)); }

CScreen& Screen() { return CScreen::getInstance(); }

// Reads a big-endian value byte by byte, so neither alignment nor the PC's own byte order matters:
// 00 00 01 2C gives 300. The casts come before the shifts because a byte of 0x80 or more shifted
// by 24 would otherwise reach the sign bit of an int.
std::uint32_t Be32(const std::uint8_t* p, unsigned offset)
{
    return (std::uint32_t(p[offset]) << 24) | (std::uint32_t(p[offset + 1]) << 16) | (std::uint32_t(p[offset + 2]) << 8) |
           p[offset + 3];
}
std::uint16_t Be16(const std::uint8_t* p, unsigned offset)
{
    return static_cast<std::uint16_t>((p[offset] << 8) | p[offset + 1]);
}
std::uint64_t Be64(const std::uint8_t* p, unsigned offset)
{
    return (std::uint64_t(Be32(p, offset)) << 32) | Be32(p, offset + 4);
}

// The records are read as they stand, without a lock: every read stays
// inside its record, so a torn update shows a mixed value, never a fault.
static_assert(L::WriteFailed + 4 <= cBrzDisk::SlotSize);
static_assert(L::TrayWriteFailures + 4 <= cBrzDisk::TraySize);
static_assert(L::GlobalBucketWidth + 2 <= cBrzDisk::Global1Size);
// A one-byte field needs just an offset below the record size, while the checks above add the
// field's width of 4 or 2 bytes.
static_assert(L::FirmwareYear < cBrzDisk::Global2Size);
static_assert(L::HistWritePercent < cBrzDisk::EntrySize);

// Returns either a literal or, for an unlisted code, its decimal value written into the caller's
// buffer, so the result must not outlive that buffer. Code 0x2A gives an empty text and leaves the
// state blank on the drive box.
const char* StateText(std::uint8_t code, char* buffer, unsigned size)
{
    switch (code) {
    case 0x25: return "Unusable";
    case 0x26: return "Not a disk";
    case 0x27: return "Disconnected";
    case 0x29: return "Replaced";
    case 0x2A: return "";
    case 0x2C: return "Not present";
    default: std::snprintf(buffer, size, "%d", code); return buffer;
    }
}
} // namespace

// The position in this table is the record number in the debug block: DisplayProfilerInfo pairs
// name p with record p, so entries can't be reordered or dropped on their own.
const char* const CUCodeDebugScreenStorage::S_pProfilerNames_c[14] = {
    "V_BackgroundProcess", "SendCommands",   "CheckResponse",      "CheckForTicketsTO",    "CheckForCmdTO",
    "CommandIsDone",       "Irq Handler",    "SendLogs",           "Read STRV info",       "Report STRV info",
    "Time to send cmd",    "Time to get ticket", "Time to complete cmd", "Time to notify cmd"};

// Both pointers may be null. Without a disk, V_Refresh draws nothing; without a window, it asks
// DebugComramWindow for one at each refresh.
CUCodeDebugScreenStorage::CUCodeDebugScreenStorage(cBrzDisk* disk, volatile std::uint8_t* window)
    : CUCodeDebugScreen(3), m_pDisk(disk), m_pGivenWindow(window)
{
}

// The tray count comes from a live record, so it is capped at the number of tray records that
// exist. Without a disk it is 0, and OnKeyPressed then takes tray 0 as the last one.
unsigned CUCodeDebugScreenStorage::Trays() const
{
    const unsigned trays = m_pDisk != nullptr ? m_pDisk->Global1()[L::GlobalTrays] : 0;
    return trays < cBrzDisk::Trays ? trays : cBrzDisk::Trays;
}

// Gives the drives per sub page and the total for the current page; either pointer may be null.
// Both results are 0 without a disk and on the mailbox and profiler pages, which list no drives.
// The 4 and 5 must agree with the rows DisplayDriveInfo can fill.
void CUCodeDebugScreenStorage::GetNbDisks(unsigned* perPage, unsigned* count) const
{
    unsigned per = 0, n = 0;
    if (m_pDisk != nullptr) {
        switch (m_Page) {
        case TrayPage:
            per = 4;
            n = m_pDisk->Tray(m_Tray < cBrzDisk::Trays ? m_Tray : 0)[L::TrayDrives];
            break;
        case SparePage:
            per = 5;
            n = m_pDisk->GetNbSpares();
            break;
        case BadPage:
            per = 5;
            n = Be32(m_pDisk->Global1(), L::GlobalBadDrives);
            break;
        default: break;
        }
    }
    if (perPage != nullptr)
        *perPage = per;
    if (count != nullptr)
        *count = n;
}

// Drive pages are counted by rounding up: 9 drives at 4 per page give (9 + 3) / 4 = 3. An empty
// list still counts as one page, so the last sub page, count - 1, can't fall below 0.
unsigned CUCodeDebugScreenStorage::GetMaxSubPage() const
{
    if (m_Page == MailboxPage)
        return 3;
    if (m_Page == ProfilerPage)
        return 1;
    unsigned per = 0, count = 0;
    GetNbDisks(&per, &count);
    const unsigned pages = per == 0 ? 0 : (count + per - 1) / per;
    return pages == 0 ? 1 : pages;
}

// Navigation uses this count. The mailbox has four sub pages, 0 to 3, of 256 bytes each, where
// GetMaxSubPage gives 3.
unsigned CUCodeDebugScreenStorage::SubPageCount() const
{
    return m_Page == MailboxPage ? 4 : GetMaxSubPage();
}

// Spares and bad drives are told apart by special tray numbers, because DisplayDriveInfo picks its
// drives by comparing their tray number with m_Tray. The mailbox and profiler pages leave m_Tray
// as it was.
void CUCodeDebugScreenStorage::GoTo(unsigned page, unsigned tray, bool lastSubPage)
{
    m_Page = page;
    if (page == SparePage)
        m_Tray = L::Spare;
    else if (page == BadPage)
        m_Tray = L::Bad;
    else if (page == TrayPage)
        m_Tray = tray;
    m_SubPage = 0;
    // This has to come after the page and tray are set, since SubPageCount works from both:
    // entering a tray of 9 drives from behind lands on sub page 2.
    if (lastSubPage)
        m_SubPage = SubPageCount() - 1;
}

// The key goes into the outgoing block before it is handled here, including keys that OnKeyPressed
// ignores.
void CUCodeDebugScreenStorage::V_Key(unsigned key)
{
    PutOutWord(0, key);
    OnKeyPressed(key);
}

void CUCodeDebugScreenStorage::OnKeyPressed(unsigned key)
{
    const unsigned lastTray = Trays() == 0 ? 0 : Trays() - 1;
    switch (key) {
    case KeyPgDn:
        if (m_Page == ProfilerPage)
            return;
        // Page down first uses up the sub pages, then the remaining trays, and then moves to the
        // next page. From the last sub page of the last tray it therefore reaches the spares. The
        // profiler page ends the chain and returned above.
        if (m_SubPage + 1 < SubPageCount()) {
            ++m_SubPage;
        } else if (m_Page == TrayPage && m_Tray < lastTray) {
            GoTo(TrayPage, m_Tray + 1, false);
        } else {
            GoTo(m_Page + 1, 0, false);
        }
        return;
    case KeyPgUp:
        if (m_SubPage > 0) {
            --m_SubPage;
            return;
        }
        // Reached on the first sub page. Going back from the spares opens the last tray at its
        // last sub page, and the later pages likewise open their predecessor at its end; tray 0
        // has nothing before it.
        switch (m_Page) {
        case TrayPage:
            if (m_Tray > 0 && m_Tray <= lastTray)
                GoTo(TrayPage, m_Tray - 1, false);
            return;
        case SparePage: GoTo(TrayPage, lastTray, true); return;
        case ProfilerPage: GoTo(MailboxPage, 0, true); return;
        default: GoTo(m_Page - 1, 0, true); return;
        }
    case KeyCtrlUp:
        if (m_Selected > 0)
            --m_Selected;
        return;
    // The selection is a position within the sub page, limited here by the page's capacity alone.
    // DisplayDriveInfo lowers it further when fewer drives are shown. On pages without drives the
    // capacity is 0 and the key does nothing.
    case KeyCtrlDown: {
        unsigned per = 0;
        GetNbDisks(&per, nullptr);
        if (m_Selected + 1 < per)
            ++m_Selected;
        return;
    }
    case KeyCtrlLeft: m_Mode = (m_Mode - 1u) % 5; return; // unsigned: mode 0 stays 0
    case KeyCtrlRight: m_Mode = (m_Mode + 1) % 5; return;
    // This just starts the download. DisplayHeaderAndFooter shows its progress, replacing the
    // status text with the byte count while the download state is not 0.
    case KeyStartLogDownload:
        if (m_pDisk != nullptr)
            m_pDisk->StartLogDownload();
        return;
    default: return;
    }
}

// Draws the frame, title, usage, status line and version for any page, plus the counter block in
// rows 3 to 6 on a tray page. That block is why V_Refresh starts the tray's drives at row 8 and
// those of the other lists at row 3.
void CUCodeDebugScreenStorage::DisplayHeaderAndFooter()
{
    CScreen& s = Screen();
    const std::uint8_t* g1 = m_pDisk->Global1();
    const std::uint8_t* g2 = m_pDisk->Global2();
    s.box(2, 1, 24, 80, Color(4, 0), false, false);
    char title[40];
    switch (m_Page) {
    case TrayPage: std::snprintf(title, sizeof title, "Tray %d/%d", m_Tray, Trays()); break;
    case SparePage: std::snprintf(title, sizeof title, "Spare (%ld)", static_cast<long>(m_pDisk->GetNbSpares())); break;
    case BadPage:
        std::snprintf(title, sizeof title, "Bad (%ld)", static_cast<long>(static_cast<std::int32_t>(Be32(g1, L::GlobalBadDrives))));
        break;
    case MailboxPage: std::snprintf(title, sizeof title, "Mailbox"); break;
    case ProfilerPage: std::snprintf(title, sizeof title, "Profilers"); break;
    default: std::snprintf(title, sizeof title, "Unknown (%d)", m_Page); break;
    }
    s.say(2, 3, title, Color(15, 2));
    const unsigned board = g1[L::GlobalBoardUsage], disks = g1[L::GlobalDiskUsage];
    s.sayVar(2, 55, board >= 95 || disks >= 95 ? Color(15, 4) : Color(2, 0), "BRZ/Disk usage %3d%%/%3d%%", board, disks);

    const CDebugBlockReader in = DebugIn();
    const std::uint32_t level = in.U32(32);
    const std::uint8_t statusColor = level == 1 ? Color(4, 7) : level == 2 ? Color(2, 0) : Color(4, 0);
    if (m_pDisk->LogDownloadState() != 0) {
        s.sayVar(24, 3, statusColor, "%d", static_cast<int>(m_pDisk->LogBytes()));
    } else {
        // The status field is 16 bytes wide, so the buffer has one more for the terminator.
        char status[17];
        in.Text(16, 16, status, sizeof status);
        s.sayVar(24, 3, statusColor, std::strlen(status) > 15 ? "%-16.16s" : "%s", status);
    }

    if (m_Page == TrayPage) {
        // m_Tray can hold a number beyond the tray records, so an index out of range falls back to
        // tray 0 instead of reading past them.
        const std::uint8_t* t = m_pDisk->Tray(m_Tray < cBrzDisk::Trays ? m_Tray : 0);
        const std::uint8_t label = Color(15, 1), value = Color(14, 1);
        s.clear(3, 2, 6, 79, label);
        s.say(3, 3, "#disks   /      #BD             #BD Size ", label);
        s.say(4, 3, "#BD to rebuild          (   %)  #rebuilt         #rebuilt on read ", label);
        s.say(5, 3, "#reads            #read retries           #read failed", label);
        s.say(6, 3, "#writes           #write retries          #write failed", label);
        const std::uint32_t bds = Be32(t, L::TrayBlockDevices), rebuild = Be32(t, L::TrayToRebuild);
        s.sayVar(3, 10, value, "%2d", t[L::TrayDrives]);
        s.sayVar(3, 13, value, "%-2d", g1[L::GlobalSecond]);
        s.sayVar(3, 23, value, "%-8d", static_cast<int>(bds));
        s.sayVar(3, 44, value, "%-8d", static_cast<int>(Be32(g1, L::GlobalBlockDeviceSize)));
        s.sayVar(4, 18, value, "%-8d", static_cast<int>(rebuild));
        // A tray without block devices skips the percentage, which would divide by zero. The
        // product is taken in 64 bits because rebuild * 100 overflows 32 bits above 42,949,672; 50
        // of 200 gives 25.
        if (bds != 0)
            s.sayVar(4, 28, value, "%3d", static_cast<int>(static_cast<std::uint64_t>(rebuild) * 100 / bds));
        s.sayVar(4, 44, value, "%-8d", static_cast<int>(Be32(t, L::TrayRebuilt)));
        s.sayVar(4, 69, value, "%-8d", static_cast<int>(Be32(t, L::TrayRebuiltOnRead)));
        const unsigned columns[3] = {11, 36, 59};
        const unsigned reads[3] = {L::TrayReads, L::TrayReadRetries, L::TrayReadFailures};
        const unsigned writes[3] = {L::TrayWrites, L::TrayWriteRetries, L::TrayWriteFailures};
        for (unsigned i = 0; i < 3; ++i) {
            s.sayVar(5, static_cast<short>(columns[i]), value, "%-8d", static_cast<int>(Be32(t, reads[i])));
            s.sayVar(6, static_cast<short>(columns[i]), value, "%-8d", static_cast<int>(Be32(t, writes[i])));
        }
        s.line(7, 1, 7, 80, Color(4, 0), false, false);
    }
    s.clear(25, 1, 25, 80, Color(14, 5));
    s.sayVar(25, 1, Color(14, 5), "SAS Version %02d.%02d  %02d/%02d/%02d", g2[L::FirmwareMajor], g2[L::FirmwareMinor],
             g2[L::FirmwareDay], g2[L::FirmwareMonth], g2[L::FirmwareYear]);
}

// Collects the slots that belong to the current tray number, then draws one sub page of them as
// boxes four rows high from firstRow down. The list is rebuilt from the slot records at each call,
// so drives that move or vanish shift the later ones up.
void CUCodeDebugScreenStorage::DisplayDriveInfo(unsigned firstRow)
{
    CScreen& s = Screen();
    unsigned per = 0;
    GetNbDisks(&per, nullptr);
    // The drives of the page, in record order.
    unsigned drives[cBrzDisk::Slots];
    unsigned count = 0;
    for (unsigned i = 0; i < cBrzDisk::Slots; ++i) {
        const std::uint8_t* d = m_pDisk->Slot(i);
        // A low identifier word of 0 marks a slot to skip. The array has room for every slot, so
        // count can't run past its end.
        if (Be32(d, L::IdLow) != 0 && d[L::TrayNumber] == m_Tray)
            drives[count++] = i;
    }
    const unsigned first = m_SubPage * per;
    unsigned shown = 0;
    // A box may start no lower than row 21. From row 8 the starts are 8, 12, 16 and 20, which
    // gives 4 drives; from row 3 they are 3, 7, 11, 15 and 19, which gives 5. If the list has
    // shrunk below first, nothing is shown.
    for (unsigned k = first; k < count && firstRow + 4 * (k - first) <= 21; ++k)
        ++shown;
    // Keeps the highlight on a drive that is really drawn: with selection 3 and two drives shown,
    // it becomes 1. With none shown it is left alone, which also avoids 0 - 1.
    if (shown > 0 && m_Selected >= shown)
        m_Selected = shown - 1;
    const std::uint32_t width = Be16(m_pDisk->Global1(), L::GlobalBucketWidth);
    for (unsigned n = 0; n < shown; ++n) {
        const unsigned index = drives[first + n];
        const std::uint8_t* d = m_pDisk->Slot(index);
        const short a = static_cast<short>(firstRow + 4 * n);
        const bool selected = n == m_Selected;
        s.box(a, 2, static_cast<short>(a + 3), 24, Color(6, 0), false, false);
        // Tray drives carry their slot number. Spares and bad drives are numbered through the
        // whole list, so the first one on the second sub page shows 5 + 0 + 1 = 6.
        if (m_Page == TrayPage)
            s.sayVar(a, 2, selected ? Color(15, 5) : Color(14, 4), "%d", d[L::SlotNumber]);
        else
            s.sayVar(a, 2, selected ? Color(15, 5) : Color(14, 4), "%ld", static_cast<long>(first + n + 1));
        // Reports the highlighted drive in the outgoing block as three adjacent 4-byte values:
        // slot index, tray number and slot number. If no drive is drawn, these are not rewritten.
        if (selected) {
            DebugPutBe32(S_mpDebugInfosToWZ_U8, UCODE_DEBUG_BUFFER_OUT_SIZE, 9, index);
            DebugPutBe32(S_mpDebugInfosToWZ_U8, UCODE_DEBUG_BUFFER_OUT_SIZE, 13, m_Tray);
            DebugPutBe32(S_mpDebugInfosToWZ_U8, UCODE_DEBUG_BUFFER_OUT_SIZE, 17, d[L::SlotNumber]);
        }
        s.sayVar(a, 22, Color(14, 0), "%d", d[L::Small1]);
        s.sayVar(static_cast<short>(a + 3), 22, Color(14, 0), "%d", d[L::Small2]);
        char vendor[L::VendorWidth + 1], product[L::ProductWidth + 1], revision[L::RevisionWidth + 1],
            serial[L::SerialWidth + 1];
        BoundedText(d + L::Vendor, L::VendorWidth, vendor, sizeof vendor);
        BoundedText(d + L::Product, L::ProductWidth, product, sizeof product);
        BoundedText(d + L::Revision, L::RevisionWidth, revision, sizeof revision);
        BoundedText(d + L::Serial, L::SerialWidth, serial, sizeof serial);
        s.clear(static_cast<short>(a + 1), 3, static_cast<short>(a + 2), 23, Color(0, 7));
        s.sayVar(static_cast<short>(a + 1), 3, Color(0, 7), "%-.8s %12.12s", vendor, serial);
        s.sayVar(static_cast<short>(a + 2), 3, Color(0, 7), "%-.16s %4.4s", product, revision);
        // Eight bytes hold the longest number StateText can write, three digits and the
        // terminator.
        char number[8];
        s.say(static_cast<short>(a + 3), 7, StateText(d[L::State], number, sizeof number), Color(4, 0));

        char first0[80];
        // The identifier prints as 16 hex digits from two 32-bit halves. Shifting the capacity
        // right by 30 divides it by 1,073,741,824, so 2^40 shows as 1024.
        std::snprintf(first0, sizeof first0, "%.8lX%.8lX %4ldGB P%-6ld G%-5ld R%-3d Temp. %2d/%-2d",
                      static_cast<unsigned long>(Be32(d, L::IdHigh)), static_cast<unsigned long>(Be32(d, L::IdLow)),
                      static_cast<long>(Be64(d, L::Capacity) >> 30), static_cast<long>(static_cast<std::int32_t>(Be32(d, L::P))),
                      static_cast<long>(static_cast<std::int32_t>(Be32(d, L::G))), d[L::R], d[L::TempCurrent],
                      d[L::TempMax]);
        // A bad drive gets this one line whatever the mode, and the loop goes on before any
        // counters or histograms are drawn.
        if (m_Page == BadPage) {
            s.say(static_cast<short>(a + 1), 25, first0, Color(7, 0));
            continue;
        }
        const std::uint8_t area = Color(14, n % 2 == 0 ? 3 : 2);
        s.clear(a, 25, static_cast<short>(a + 3), 79, area);
        if (m_Mode == 0) {
            s.say(a, 25, first0, area);
            for (int w = 0; w < 2; ++w) {
                const unsigned count0 = w == 0 ? L::ReadCount : L::WriteCount;
                const unsigned timings = w == 0 ? L::ReadTimings : L::WriteTimings;
                const unsigned last = w == 0 ? L::ReadAborted : L::WriteFailed;
                unsigned t[4];
                // The four timings are stored in tenths, so 123 is split into 12 and 3 and printed
                // as 12.3 without floating point. The read and write formats must keep the same
                // conversions in the same order, as they share one argument list.
                for (int i = 0; i < 4; ++i)
                    t[i] = Be16(d, timings + 2 * i);
                s.sayVar(static_cast<short>(a + 1 + w), 25, area,
                         w == 0 ? "Read  %-8ld %4d.%d %4d.%d/%4d.%d/%4d.%d Ab. %-8ld"
                                : "Write %-8ld %4d.%d %4d.%d/%4d.%d/%4d.%d Fa. %-8ld",
                         static_cast<long>(static_cast<std::int32_t>(Be32(d, count0))), t[0] / 10, t[0] % 10, t[1] / 10,
                         t[1] % 10, t[2] / 10, t[2] % 10, t[3] / 10, t[3] % 10,
                         static_cast<long>(static_cast<std::int32_t>(Be32(d, last))));
            }
            // Overall usage is derived from the idle share: 30 percent idle shows as 70. The other
            // lists leave this row blank.
            if (m_Page == TrayPage)
                s.sayVar(static_cast<short>(a + 3), 25, area, "Usage -> Overall %3d%% Read %3d%% Write %3d%% Rebuild %3d%%",
                         100 - d[L::UsageIdle], d[L::UsageRead], d[L::UsageWrite], d[L::UsageRebuild]);
            continue;
        }
        // Modes 1 and 2 show the read histogram and 3 and 4 the write histogram; the even modes
        // show buckets 8 to 15, the odd ones 0 to 7.
        const bool write = m_Mode >= 3;
        const unsigned firstBucket = (m_Mode == 2 || m_Mode == 4) ? 8 : 0;
        s.say(a, 25, write ? "Write" : "Read ", area);
        for (unsigned j = 0; j < 8; ++j) {
            const unsigned b = firstBucket + j;
            // Each slot owns 16 consecutive entries, so bucket 9 of slot 2 is entry 41. The eight
            // buckets form two rows of four, each taking two screen lines. With a width of 50,
            // bucket 9 is labelled [450; 500[.
            const std::uint8_t* e = m_pDisk->Entry(index * 16 + b);
            const short row = static_cast<short>(a + 2 * (j / 4));
            const short column = static_cast<short>(30 + 13 * (j % 4));
            s.sayVar(row, column, area, "[%3d; %3d[", static_cast<int>(b * width), static_cast<int>((b + 1) * width));
            // Capped at 99 when printed, so that the figure keeps to its two-digit column.
            const unsigned percent = e[write ? L::HistWritePercent : L::HistReadPercent];
            s.sayVar(static_cast<short>(row + 1), column, area, "%7d(%2d%%)",
                     static_cast<int>(Be32(e, write ? L::HistWriteCount : L::HistReadCount)), percent > 99 ? 99 : percent);
        }
        // Overwrites the upper bound of bucket 15, which has no limit to show: with a width of 50,
        // "[750; 800[" becomes "[750; +++[". It must follow the loop, or the label would cover it.
        if (firstBucket == 8)
            s.say(static_cast<short>(a + 2), 75, "+++", area);
    }
}

// Turns a 16-byte-row command block into text, using byte 0 as the code and bytes 4 to 7 as a
// big-endian block number. The top two bits of the code tell the stage and the rest the operation:
// 0x01, 0x41 and 0xC1 are a write, in progress, and done. An unlisted code returns null and the
// caller draws no text.
const char* CUCodeDebugScreenStorage::CommandText(const std::uint8_t* block, char* text, unsigned size)
{
    const std::uint8_t code = block[0];
    const unsigned long bd = Be32(block, 4);
    char raw[64] = "";
    switch (code) {
    case 0x00: case 0x03: case 0x04: case 0x05: case 0x40: case 0x43: case 0x44: case 0x45:
    case 0xC0: case 0xC3: case 0xC4: case 0xC5: std::snprintf(raw, sizeof raw, "Nop"); break;
    case 0x01: std::snprintf(raw, sizeof raw, "Write             BD#0x%08lX     ", bd); break;
    case 0x02: std::snprintf(raw, sizeof raw, "Read              BD#0x%08lX", bd); break;
    case 0x06: case 0x46: std::snprintf(raw, sizeof raw, "Retrieving disk temperatures in progress"); break;
    case 0x10: std::snprintf(raw, sizeof raw, "Write sent         BD#0x%08lX   ", bd); break;
    case 0x11: std::snprintf(raw, sizeof raw, "Read  sent         BD#0x%08lX   ", bd); break;
    case 0x41: std::snprintf(raw, sizeof raw, "Write in progress BD#0x%08lX     ", bd); break;
    case 0x42: std::snprintf(raw, sizeof raw, "Read  in progress BD#0x%08lX     ", bd); break;
    case 0x50: std::snprintf(raw, sizeof raw, "Write waiting tck  BD#0x%08lX   ", bd); break;
    case 0x51: std::snprintf(raw, sizeof raw, "Read  waiting tck  BD#0x%08lX   ", bd); break;
    case 0xC1: std::snprintf(raw, sizeof raw, "Write done        LBA#0x%08lX(%X)", bd, block[8]); break;
    case 0xC2: std::snprintf(raw, sizeof raw, "Read  done        LBA#0x%08lX(%X)", bd, block[8]); break;
    case 0xC6: std::snprintf(raw, sizeof raw, "Retrieving disk temperatures done       "); break;
    case 0xD0: std::snprintf(raw, sizeof raw, "Write done                      "); break;
    case 0xD1: std::snprintf(raw, sizeof raw, "Read  done                      "); break;
    default: return nullptr;
    }
    // Codes below 0x80 are padded or cut to exactly 50 characters; the finished ones, from 0xC1
    // up, keep their own length. The caller's buffer of 64 holds both.
    if (code < 0x80)
        std::snprintf(text, size, "%-50.50s", raw);
    else
        std::snprintf(text, size, "%s", raw);
    return text;
}

// Decodes the controller's command block from the low six bits of byte 0, so 0x42 reads as command
// 2, "Mount Raid". Command 3 is a SCSI command and takes its operation from byte 7. A number not
// in the table returns null.
const char* CUCodeDebugScreenStorage::ControllerText(const std::uint8_t* block, char* text, unsigned size)
{
    static const struct {
        unsigned Number;
        const char* Name;
    } Commands[] = {{1, "Get Version"}, {2, "Mount Raid"}, {5, "Write SCSI buffer"}, {6, "Read SCSI buffer"},
                    {7, "Set Debug Filter"}, {8, "Set AutoTest"}, {9, "Set Sync Speed"}, {10, "Set Sync Offset"},
                    {11, "XOR DPRAM"}, {12, "Flash Management"}, {14, "Write Byte/Short/Long"},
                    {15, "Read Byte/Short/Long"}, {16, "Read Raid Cfg"}, {17, "Write Raid Cfg"}, {19, "Get Disk Info"},
                    {20, "Raid Ready"}, {25, "Soft Reset RCTL"}, {27, "Reconnect Disk(s)"}, {28, "Download Log"},
                    {30, "Set Temporary Disconnection"}, {31, "Get Map for MapDisk"}, {32, "Get Error Counters"},
                    {33, "Simulate Failure"}, {34, "Motor Stop"}, {35, "Get Changed Disk(s)"},
                    {36, "Get Disks Plug Status"}, {39, "Save log"}, {43, "Get disk listing"}, {44, "Save MapDisk"},
                    {45, "Get BD size"}, {46, "Set BD size"}, {47, "Debug"}, {48, "Prevent BMS"},
                    {49, "Simulate tray building"}, {50, "Build trays"}, {51, "Copy BD"}, {52, "SAS raid ready"}};
    // Each format is passed to snprintf as it stands with one string argument, so a new entry
    // needs exactly one %s. An unlisted operation leaves just the "SCSI Select" prefix.
    static const struct {
        unsigned Code;
        const char* Format;
    } Scsi[] = {{0x00, "%s Test Unit Ready"}, {0x03, "%s Request Sense"}, {0x12, "%s Inquiry"},
                {0x15, "%s Mode Select"},     {0x55, "%s Mode Select"},   {0x1A, "%s Mode Sense"},
                {0x5A, "%s Mode Sense"},      {0x1B, "%s Start/Stop unit"}, {0x25, "%s Read Capacity"},
                {0x28, "%s Read"},            {0x2A, "%s Write"},         {0x2F, "%s Verify"},
                {0x4C, "%s Log Select"},      {0x4D, "%s Log Sense"}};
    const unsigned number = block[0] & 0x3F;
    char raw[64] = "";
    if (number == 3) {
        char select[32];
        std::snprintf(select, sizeof select, "SCSI Select (%02X-%02X)", block[5], block[4]);
        std::snprintf(raw, sizeof raw, "%s", select);
        for (const auto& op : Scsi)
            if (op.Code == block[7])
                std::snprintf(raw, sizeof raw, op.Format, select);
    } else {
        const char* name = nullptr;
        for (const auto& c : Commands)
            if (c.Number == number)
                name = c.Name;
        if (name == nullptr)
            return nullptr;
        std::snprintf(raw, sizeof raw, "%s", name);
    }
    std::snprintf(text, size, "%-50.50s", raw);
    return text;
}

// Requests 256 bytes of the mailbox, waits a bounded time for them and draws them as a hex and
// text dump with the decoded commands. Without a window the buffer stays zero, so the dump shows
// zeros and the first sub page decodes them as "Nop".
void CUCodeDebugScreenStorage::DisplayCCBInfo()
{
    CScreen& s = Screen();
    const std::uint8_t back = Color(15, 1);
    s.clear(3, 2, 23, 79, back);
    std::uint8_t bytes[WindowBytes] = {};
    if (m_pWindow != nullptr) {
        volatile std::uint8_t* w = m_pWindow;
        const std::uint16_t offset = static_cast<std::uint16_t>(m_SubPage * 256);
        std::memcpy(const_cast<std::uint8_t*>(w + WindowOffset), &offset, 2); // the PC's byte order
        w[WindowZero] = 0;
        w[WindowCode] = 2;
        // The flag goes last: set earlier, it would announce a request whose offset and code are
        // not written yet.
        w[WindowFlag] = Ask;
        // The controller answers within a field or two. The wait is bounded
        // by the field count and, since the field count stands still while
        // the real-time thread does not run, by the tick clock as well.
        const std::uint32_t startField = GlobalReference.load();
        const unsigned long long startMs = GL_NqzTimer_O.GetCurrentTimeInMs();
        while (w[WindowFlag] != Answered) {
            if (GlobalReference.load() - startField >= WaitFields ||
                GL_NqzTimer_O.GetCurrentTimeInMs() - startMs >= WaitMs)
                break;
            std::this_thread::yield();
        }
        // The bytes are taken before the flag is cleared, which ends the exchange. After a timeout
        // the copy still runs and shows whatever the window holds at that moment.
        for (unsigned i = 0; i < WindowBytes; ++i)
            bytes[i] = w[WindowData + i];
        w[WindowFlag] = 0;
    }
    static const struct {
        unsigned Offset;
        const char* Label;
    } Labels[] = {{0, "CCB1"}, {128, "CCB2"}, {256, "CCB3"}, {384, "CCB4"}, {960, "CCBDebug"}};
    short row = 3;
    for (unsigned line = 0; line < 16; ++line) {
        const unsigned offset = m_SubPage * 256 + 16 * line;
        if (offset == 128 || offset == 384) {
            // The decoded text of the block above, then the gap.
            const unsigned above = offset - 128;
            const std::uint8_t* block = bytes + (above - m_SubPage * 256);
            char text[64];
            const char* decoded = CommandText(block, text, sizeof text);
            if (decoded != nullptr) {
                s.say(static_cast<short>(row + 1), 5, "Last command:", Color(4, 1));
                s.say(static_cast<short>(row + 1), 19, decoded, Color(4, 1));
            }
            row = static_cast<short>(row + 3);
        }
        for (const auto& l : Labels)
            if (l.Offset == offset)
                s.say(row, 2, l.Label, back);
        s.sayVar(row, 11, Color(14, 1), "%04X", offset);
        for (unsigned i = 0; i < 16; ++i) {
            const std::uint8_t b = bytes[16 * line + i];
            // The i / 4 adds a blank column after every four bytes, so byte 4 starts at column 27
            // rather than 26. The text part on the right uses the same grouping.
            s.sayVar(row, static_cast<short>(18 + 2 * i + i / 4), back, "%02X", b);
            const char c = b >= 32 && b <= 122 ? static_cast<char>(b) : '.';
            const char one[2] = {c, 0};
            s.say(row, static_cast<short>(58 + i + i / 4), one, back);
        }
        ++row;
    }
    // The text lands on row 23, the last row cleared above. The block at 128 is a command block on
    // the first sub page but a controller block on the second, hence the two decoders. The last
    // two sub pages have no decoded text.
    if (m_SubPage <= 1) {
        // The block of the second half (CCB2 or CCB4) after the last row.
        const std::uint8_t* block = bytes + 128;
        char text[64];
        const char* decoded =
            m_SubPage == 0 ? CommandText(block, text, sizeof text) : ControllerText(block, text, sizeof text);
        if (decoded != nullptr) {
            s.say(static_cast<short>(row + 1), 5, "Last command:", Color(4, 1));
            s.say(static_cast<short>(row + 1), 19, decoded, Color(4, 1));
        }
    }
}

void CUCodeDebugScreenStorage::DisplayProfilerInfo()
{
    CScreen& s = Screen();
    s.clear(3, 2, 23, 79, Color(7, 0));
    s.say(4, 2, "                            Min (us)    Mean (us)    Max (us)        Hits", Color(7, 0));
    const CDebugBlockReader in = DebugIn();
    for (unsigned p = 0; p < 14; ++p) {
        // Records are 36 bytes long and start at offset 36, so record 1 is at 72 and its minimum
        // at 76. The maximum is stored before the mean, at 12 and 20, but the columns show the
        // mean first. The precision in the format pads with zeros: 42 prints as 0000000042.
        const unsigned o = 36 + 36 * p;
        s.sayVar(static_cast<short>(5 + p), 2, Color(7, 0), "%25.25s  %10.10lld  %10.10lld  %12.12lld  %12.12lld",
                 S_pProfilerNames_c[p], static_cast<long long>(in.U64(o + 4)), static_cast<long long>(in.U64(o + 20)),
                 static_cast<long long>(in.U64(o + 12)), static_cast<long long>(in.U64(o + 28)));
    }
}

void CUCodeDebugScreenStorage::V_Refresh(int)
{
    m_pWindow = m_pGivenWindow != nullptr ? m_pGivenWindow : DebugComramWindow();
    // Leaving here, before the virtual screen is switched on, keeps the on and off calls paired.
    if (m_pDisk == nullptr || m_pDisk->StorageState() <= 3)
        return;
    // These bytes are set before the drawing because DisplayDriveInfo writes its 4-byte slot index
    // from offset 9 on; clearing them afterwards would wipe the upper part of that index.
    PutOutByte(8, 1);
    PutOutByte(9, 0);
    PutOutByte(10, 0);
    PutOutByte(11, 0);
    CScreen& s = Screen();
    s.virtualScreenOn();
    DisplayHeaderAndFooter();
    switch (m_Page) {
    case TrayPage: DisplayDriveInfo(8); break;
    case SparePage:
    case BadPage: DisplayDriveInfo(3); break;
    case MailboxPage: DisplayCCBInfo(); break;
    case ProfilerPage: DisplayProfilerInfo(); break;
    default: break;
    }
    s.setColor(7, 0);
    s.virtualScreenOff();
}
