// The hub's "PTP" screen (the genlock registers, the genlock's PTP clock and
// the codec module's synchronization metadata) and its "Morb Monitoring"
// screen (the remote-access server's clients and UDP event counters); and the
// helpers the screens share.
#include "Glb.h"
#include "GlbScreenHelpers.h"

#include <BrzBase.h>
#include <BrzMonitoring.h>
#include <Conio.h>
#include <DeviceClock.h>
#include <HwOsBase/GlobalIntLock.h>
#include <IoGlk.h>
#include <MorbServer.h>
#include <Screen/ScreenWrappers.h>
#include <ZoltLinuxTools.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

using QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas;
namespace Scr = Qrv::Tavrolix::Screen;
using Scr::Color;

namespace GlbScreens {

// The lock covers only the copying. The ordering afterwards compares 32,640 pairs, too long to
// hold back the real-time thread, and it works purely on the caller's copy, so the figures and
// their order always belong together.
void TakeCommandTimings(CommandTimings& timings)
{
    // All eight figures are copied in one locked section. Split over two sections, a command sent
    // in between could leave a maximum that does not match its line or its sent count.
    ZoltDisableInterrupt(__FILE__, __LINE__);
    std::memcpy(timings.current, cBrzBase::S_mpCommandsProcessTime_U32, sizeof timings.current);
    std::memcpy(timings.maximum, cBrzBase::S_mpCommandsProcessTimeMax_U32, sizeof timings.maximum);
    std::memcpy(timings.maximumLine, cBrzBase::S_mpCommandsProcessTimeMaxLine_S16, sizeof timings.maximumLine);
    std::memcpy(timings.sent, cBrzBase::S_mpCommandsProcessCounter_U32, sizeof timings.sent);
    timings.all = cBrzBase::S_mCommandsGlobalProcessTime_U32;
    timings.allMaximum = cBrzBase::S_mCommandsGlobalProcessTimeMax_U32;
    timings.perIt = cBrzBase::S_mCommandsPerItTask_U32;
    timings.maximumPerIt = cBrzBase::S_mCommandsMaxPerItTask_U32;
    ZoltEnableInterrupt(__FILE__, __LINE__);

    unsigned* order = timings.order;
    for (unsigned i = 0; i < 256; ++i)
        order[i] = i;
    const std::uint32_t* maximum = timings.maximum;
    // Pass i leaves the smallest maximum of positions 0 to i at position i, so the order is fixed
    // from the back. With maxima 5, 9, 7 for commands 0, 1, 2, the first pass turns 0,1,2 into
    // 2,1,0 and the second gives 1,2,0, that is 9, 7, 5. Only command numbers are exchanged; the
    // timing arrays stay indexed by command.
    for (unsigned i = 255; i >= 1; --i)
        for (unsigned j = 0; j < i; ++j)
            if (maximum[order[j]] < maximum[order[i]])
                std::swap(order[j], order[i]);
}

// A parameter that is stored as 0 comes back as 0. The fallback replaces only a missing store or a
// read that does not return CFG_RC_OK, in which case whatever the read left in the local value is
// ignored.
unsigned Param(CONFIGPARAM id, unsigned fallback)
{
    const CConfig* config = GL_pConfig_O;
    unsigned value = 0;
    if (config == nullptr || config->GetParamValue(id, value) != CFG_RC_OK)
        return fallback;
    return value;
}

void Append(char* text, unsigned size, unsigned& used, const char* format, ...)
{
    // The test for a size of 0 must come before size - 1 is computed, which would otherwise wrap
    // to a huge limit. Once the buffer is full, further calls do nothing, so callers can chain
    // appends without checking each one.
    if (text == nullptr || size == 0 || used >= size - 1)
        return;
    va_list args;
    va_start(args, format);
    // The result is the length the whole text would have had, not what was stored, hence the limit
    // below. With size 10 and used 6, an 8-character text gets 4 bytes: 3 characters and the
    // terminator are stored, 8 is returned, and used becomes 9 rather than 14. A negative result
    // leaves used as it was.
    const int n = std::vsnprintf(text + used, size - used, format, args);
    va_end(args);
    if (n > 0)
        used = std::min(size - 1, used + static_cast<unsigned>(n));
}

void FormatPtpTime(std::uint64_t ns, char* text, unsigned size)
{
    if (text == nullptr || size == 0)
        return;
    const std::uint64_t seconds = ns / 1000000000u;
    const std::uint64_t fraction = ns % 1000000000u;
    const std::uint64_t days = seconds / 86400u;
    const unsigned daySeconds = static_cast<unsigned>(seconds % 86400u);
    // Civil date of a day count from 1970-01-01, in eras of 400 years
    // (146,097 days) counted from 0000-03-01.
    const std::uint64_t z = days + 719468u;
    // The day count is unsigned and never before 1970, so the era needs no handling of negative
    // values. For 1970-01-01, z is 719468, the era is 4 and the day within the era is 135080.
    const std::uint64_t era = z / 146097u;
    const std::uint64_t doe = z - era * 146097u;
    // Taking the leap days out of the day count first makes each year 365 days long for the
    // division. For day 135080 this is (135080 - 92 + 3 - 0) / 365 = 369. The last term matters
    // only on day 146096, the final day of an era, which would otherwise fall into a year 400.
    const std::uint64_t yoe = (doe - doe / 1460u + doe / 36524u - doe / 146096u) / 365u;
    // Years start on 1 March here, so a leap day is the last day of its year and shifts no other
    // date. In the example, 135080 - 134774 gives day 306.
    const std::uint64_t doy = doe - (365u * yoe + yoe / 4u - yoe / 100u);
    // Months are counted from March as 0. Any five months in a row from March or August have 153
    // days, which lets one division replace a table of month lengths. Day 306 gives 1532 / 153 =
    // 10, which is January.
    const std::uint64_t mp = (5u * doy + 2u) / 153u;
    const unsigned day = static_cast<unsigned>(doy - (153u * mp + 2u) / 5u + 1u);
    const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began in March, so they belong to the next civil
    // year. The example ends as 369 + 1600 + 1 = 1970.
    const std::uint64_t year = yoe + era * 400u + (month <= 2 ? 1u : 0u);
    // The fraction is below 1,000,000,000 and so has at most nine digits; the ten-digit field
    // therefore always starts with a 0. The largest 64-bit time falls in the year 2554, so the
    // text is always 30 characters long and fits the 48-byte buffers used by PtpText.
    std::snprintf(text, size, "%04" PRIu64 "-%02u-%02u %02u:%02u:%02u,%010" PRIu64, year, month, day,
                  daySeconds / 3600u, daySeconds / 60u % 60u, daySeconds % 60u, fraction);
}

namespace {

const char* LockingStatusName(unsigned status)
{
    switch (status) {
    case 1:
        return "internal";
    case 2:
        return "cold_locking";
    case 3:
        return "warm_locking";
    case 4:
        return "externaly_locked";
    default:
        return "unavailable";
    }
}

// Seconds, as the metadata keeps its times, to nanoseconds (wrapping as the
// 64-bit product does).
std::uint64_t SecondsToNs(std::uint64_t s)
{
    return s * 1000000000u;
}

} // namespace

void PtpText(CIOGlk* glk, const PTPClockGrabber* clock, const SynchronizationMetadatas& metadata, bool valid,
             bool pcie, char* text, unsigned size)
{
    if (text == nullptr || size == 0)
        return;
    // The text is terminated before anything is appended, so it is a valid empty string even when
    // the buffer has room for only one byte.
    text[0] = '\0';
    unsigned used = 0;
    char time[48];

    // On this branch glk is not touched at all, even when it is given.
    if (pcie) {
        Append(text, size, used, "Ptp registers: Unavailable on WM4 as we remove genlock io register access from user space\r\n");
    } else {
        Append(text, size, used, "Genlock registers\r\n");
        Append(text, size, used, "     00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\r\n");
        if (glk != nullptr) {
            // Two rows of sixteen registers, 0x00 to 0x0f and 0x10 to 0x1f; the row label is the
            // number of its first register. Every draw reads all 32 registers again.
            for (unsigned base = 0; base < 32; base += 16) {
                Append(text, size, used, "0x%2.2x", base);
                for (unsigned r = 0; r < 16; ++r)
                    Append(text, size, used, " %2.2x", glk->ReadReg(base + r));
                Append(text, size, used, "\r\n");
            }
        }
    }

    const std::uint64_t genlockTime = clock != nullptr ? clock->GenlockTime() : 0;
    const long deduced = clock != nullptr ? clock->GenlockPhaseDeducedFromGenlockTime() : 0;
    const long requested = clock != nullptr ? clock->GenlockPhaseRequested() : 0;
    Append(text, size, used, "\r\nPTP clock\r\n");
    // The precision pads with zeros and the phase always shows its sign, so the line keeps its
    // length from one draw to the next and new figures cover the old ones.
    Append(text, size, used, "%20.20lld ns since PTP epoch (GLK phase deduced: %+10.10ld)\r\n", static_cast<long long>(genlockTime),
        deduced);
    Append(text, size, used, "                                        (GLK phase applied: %+10.10ld)\r\n", requested);
    // The one time buffer serves every date in this text, so each formatted time has to be
    // appended before the next one is formatted.
    FormatPtpTime(genlockTime, time, sizeof time);
    Append(text, size, used, "  TAI: %s\r\n", time);

    // Without valid metadata none of its getters is called. The same labels are printed with
    // dashes, which keeps each row in the place it has when values are present.
    if (!valid) {
        Append(text, size, used, "Local: ____-__-__ __:__:__,__________\r\n\r\n");
        Append(text, size, used, "PTP synchronization metadata\r\n");
        for (const char* name : {"default system frame rate(N)", "default system frame rate(D)",
                                 "       master locking status", "          time address flags",
                                 "        current local offset", "                jump seconds",
                                 "           time of next jump", "            time of next jam",
                                 "        time of previous jam", "   previous jam local offset",
                                 "             daylight saving", "            leap second jump"})
            Append(text, size, used, "%s: -\r\n", name);
    } else {
        // The offset is in seconds and may be negative. It is widened to 64 bits before the
        // product, because even 3 seconds in nanoseconds exceed a 32-bit integer. Added as an
        // unsigned number, a negative offset subtracts through the 64-bit wrap: -18000 moves the
        // local time back by five hours.
        const std::int64_t offsetNs = static_cast<std::int64_t>(metadata.getCurrentLocalOffset()) * 1000000000;
        FormatPtpTime(genlockTime + static_cast<std::uint64_t>(offsetNs), time, sizeof time);
        Append(text, size, used, "Local: %s\r\n\r\n", time);
        Append(text, size, used, "PTP synchronization metadata\r\n");
        Append(text, size, used, "default system frame rate(N): %12.12ld\r\n", static_cast<long>(metadata.getDefaultSystemFrameRate().numerator));
        Append(text, size, used, "default system frame rate(D): %12.12ld\r\n",
            static_cast<long>(metadata.getDefaultSystemFrameRate().denominator));
        Append(text, size, used, "       master locking status: %s\r\n", LockingStatusName(metadata.getMasterLockingStatus()));
        Append(text, size, used, "          time address flags: %3.3d\r\n", static_cast<int>(metadata.getTimeAddressFlags()));
        Append(text, size, used, "        current local offset: %12.12ld\r\n", static_cast<long>(metadata.getCurrentLocalOffset()));
        Append(text, size, used, "                jump seconds: %12.12ld\r\n", static_cast<long>(metadata.getJumpSeconds()));
        FormatPtpTime(SecondsToNs(metadata.getTimeOfNextJump()), time, sizeof time);
        Append(text, size, used, "           time of next jump: %s\r\n", time);
        FormatPtpTime(SecondsToNs(metadata.getTimeOfNextJam()), time, sizeof time);
        Append(text, size, used, "            time of next jam: %s\r\n", time);
        FormatPtpTime(SecondsToNs(metadata.getTimeOfPreviousJam()), time, sizeof time);
        Append(text, size, used, "        time of previous jam: %s\r\n", time);
        Append(text, size, used, "   previous jam local offset: %12.12ld\r\n", static_cast<long>(metadata.getPreviousJamLocalOffset()));
        Append(text, size, used, "             daylight saving: %3.3d\r\n", static_cast<int>(metadata.getDaylightSaving()));
        Append(text, size, used, "            leap second jump: %3.3d\r\n", static_cast<int>(metadata.getLeapSecondJump()));
    }
    // The custom offset comes from the clock and not from the metadata, so these lines also appear
    // when the metadata is not valid.
    if (clock != nullptr && clock->UsingCustomOffset()) {
        Append(text, size, used, "Using custom PTP offset\r\n");
        Append(text, size, used, " custom current local offset: %12.12ld\r\n", static_cast<long>(clock->CurrentLocalCustomOffset()));
    }
}

} // namespace GlbScreens

// ---- PTP -------------------------------------------------------------------------

void CGlb::PTPDebugInfo(SynchronizationMetadatas& metadata, bool valid, char* text, unsigned size)
{
    // Board type 1 is the one whose genlock registers are reported as unavailable instead of being
    // read.
    GlbScreens::PtpText(m_pIOGlk_O, PTPClockGrabber::Instance(), metadata, valid,
                        Qrv::ZoltLinuxTools::GetZoltBoardType() == 1, text, size);
}

void CGlb::PTPDebugScreen(bool repaint)
{
    SynchronizationMetadatas metadata;
    const PTPSynchronizationMetadatasGrabber* grabber = PTPSynchronizationMetadatasGrabber::Instance();
    // A missing grabber and a failed read are treated alike: valid is false, and PtpText then
    // leaves the metadata object alone.
    const bool valid = grabber != nullptr && grabber->GetMetadatas(metadata);
    // Only a repaint clears the screen. Other calls write over the previous text in place, which
    // avoids flicker.
    if (repaint)
        clrscr();
    char text[2000];
    PTPDebugInfo(metadata, valid, text, sizeof text);
    textattr(15);
    gotoxy(1, 2);
    // The text goes through "%s" so that a percent sign in it could not be taken for a conversion.
    cprintf("%s", text);
}

// ---- Morb Monitoring -------------------------------------------------------------

namespace {

void At(unsigned column, unsigned row)
{
    Scr::SetCursorPosition(column, row);
}

} // namespace

void CGlb::DisplayMorbGlobalMonitoring(bool repaint)
{
    // This is a reference, so a page number outside 0 and 1 is corrected in the stored state as
    // well, where the key handler finds it.
    std::int32_t& page = m_DebugPage_X.MorbPage_S32;
    if (page != 0 && page != 1)
        page = 0;
    MorbServer* server = GL_pMorbServer_O;
    if (server == nullptr) {
        // Nothing to show but that the server is down.
        if (repaint)
            Scr::Clear();
        Scr::SetColor(Color::Blue, Color::LightRed, false);
        At(1, 10);
        Scr::Write("Morb Server is down !!! Check PC LAN cable.");
        return;
    }
    // Titles and labels are drawn only on a repaint; the figures below are drawn at every call, at
    // columns that match these labels. Moving a label means moving its figure too.
    if (repaint) {
        Scr::Clear();
        Scr::SetColor(Color::Blue, Color::LightGrey, false);
        if (page == 0) {
            At(1, 2);
            Scr::Write("                            Page 1 - Connection info                            ");
            At(1, 3);
            Scr::Write("Database connection HB timeout / notif :");
            At(1, 4);
            Scr::Write("Clients list");
            At(1, 5);
            Scr::Write(" TCP/UDP client:       Heartbeat(sec)    #Out/#err  DB:         Mgt:            ");
        } else {
            At(1, 2);
            Scr::Write("                              Page 2 - Event info                               ");
            At(1, 3);
            Scr::Write(" UDP Event count Info Dsp 6 - TotEvents:        - Buf:         Overflows:       ");
        }
    }
    // Set again here because a call without repaint has not chosen any colours yet.
    Scr::SetColor(Color::Blue, Color::LightGrey, false);
    const MORB_UDPLINK& db = server->Link(MORB_LINK_DB);
    const MORB_UDPLINK& mgt = server->Link(MORB_LINK_MGT);
    if (page == 0) {
        At(48, 3);
        Scr::Write("{0:d6} / {1:d6}", db.IdleLimit_U32.load(), db.EventHbPeriod_U32.load());
        At(18, 5);
        Scr::Write("{0,2:d2}/{1,2:d2}", server->NbTcpClient(), server->NbUdpLink());
        At(57, 5);
        Scr::Write("{0,2:d2}/{1,2:d2}", db.NbWrite_U32, db.NbWriteErr_U32);
        At(70, 5);
        Scr::Write("{0,2:d2}/{1,2:d2}", mgt.NbWrite_U32, mgt.NbWriteErr_U32);
        // The server's own clock: the one its heartbeat ticks are taken on.
        const std::uint32_t now = Qrv::Device::Clock().NowMs();
        // Eighteen slots fill rows 6 to 23. One reading of the clock serves them all, so their
        // heartbeat ages can be compared.
        for (unsigned slot = 0; slot < 18; ++slot) {
            const MORB_TCPCLIENT& client = server->TcpClient(slot);
            const unsigned row = 6 + slot;
            At(1, row);
            // The row is blanked before the slot is tested, so a client that has gone does not
            // stay on the screen.
            Scr::Write("                                                                                ");
            if (client.pClient_O == nullptr)
                continue;
            const std::uint8_t* ip = client.Address_X.pIp_U8;
            At(1, row);
            Scr::Write("-{0,3:d3}.{1,3:d3}.{2,3:d3}.{3,3:d3}", ip[0], ip[1], ip[2], ip[3]);
            At(24, row);
            // The unsigned difference stays right when the millisecond counter wraps: a tick at
            // 4294967000 and a clock at 704 are 1000 ms apart and show as 1 second.
            Scr::Write("{0,2:d2}/{1,2:d2}", (now - client.HbTick_U32.load(std::memory_order_relaxed)) / 1000u,
                       client.HbTimeout_U32 / 1000u);
            At(57, row);
            Scr::Write("{0,2:d2}/{1,2:d2}", client.NbDbWrite_U32, client.NbDbWriteErr_U32);
            At(70, row);
            Scr::Write("{0,2:d2}/{1,2:d2}", client.NbMgtWrite_U32, client.NbMgtWriteErr_U32);
        }
    } else {
        At(42, 3);
        // The total is kept in 64 bits, but only its low 32 bits are shown.
        Scr::Write("{0:d6}", static_cast<unsigned>(db.NbEvent_U64));
        At(56, 3);
        Scr::Write("{0:d3}/{1:d3}", db.NbHistory_U32, MORB_EVENT_MAX_HISTORY);
        At(75, 3);
        Scr::Write("{0:d3}", db.NbOverflow_U32);
        for (unsigned id = 0; id < MORB_NB_EVENTID; ++id) {
            // Three events share a row, in columns 27 apart: event 7 goes to row 6, column 28.
            // Rows 4 to 24 have room for events 0 to 62; the loop stops there so that it does not
            // write below the screen.
            const unsigned row = 4 + id / 3;
            if (row > 24)
                break;
            At(1 + 27 * (id % 3), row);
            // A name padded to 19, a blank and six digits make 26 characters, which leaves one
            // blank before the next column.
            Scr::Write("{0,-19} {1:d6}", MorbServer::GetEventName(id, 0), db.pEventCount_U32[id]);
        }
    }
}

void CGlb::ProcessKeyMorbGlobalMonitoring(unsigned short key)
{
    MorbServer* server = GL_pMorbServer_O;
    if (server == nullptr)
        return;
    std::int32_t& page = m_DebugPage_X.MorbPage_S32;
    switch (key) {
    case 'E':
    case 'e':
        server->DropStatsToFile(false);
        break;
    case 'R':
    case 'r':
        // The event counters can be reset only from the page that shows them; on the connection
        // page the key does nothing.
        if (page == 1)
            server->ResetEventCounters();
        break;
    case 274:
    case 276:
        // With two pages, both key codes do the same exchange. The redraw must be a full repaint,
        // since the titles and labels differ between the pages and are not drawn otherwise.
        page = page == 0 ? 1 : 0;
        DisplayMorbGlobalMonitoring(true);
        break;
    default:
        break;
    }
}
